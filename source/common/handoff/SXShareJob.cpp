/*
 * Renders photos, or the composite of an editing module, into temporary JPEG files for a share
 * service. Images are added first; setService then calls start, which shows progress and blocks
 * its caller while run pushes the images onto one process-wide queue and waits until each is
 * counted off. An image writes into the job's own folder and records the path on success, or puts
 * its photo on the job's failure list. Then imagesReady is emitted, and resultURLs has something
 * to answer. The files live as long as the job unless keepFiles is called before it is destroyed.
 */
#include "SXShareJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vx/framework/VXQtThreads.h"
#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFShareManager.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Built on the first call and shared by every job, so two jobs running at once still go through
// the same queue.
CBaseTaskQueue& shareQueue() {
    static CBaseTaskQueue queue;
    return queue;
}

void releaseLocations(QList<VXPhotoLocation*>& list) {
    for (VXPhotoLocation* l : list)
        l->Release();
    list.clear();
}

} // namespace

// --- One file to share ------------------------------------------------------------------

VXResult SXShareImage::writeJpeg(VXImageRef image, VXColorProfileRef profile, VXMetaDataRef metadata,
                                 const QString& path, int32_t quality) {
    VXDocOwner doc;
    // The profile enters with the image here. An early return is fine at this point because
    // params, which must be released by hand, does not exist yet.
    if (VXResult err = VXCoreDocExporter::createDocFromImage(image, profile, metadata, doc.out())) return err;
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->fileType = 2;
    params->jpegQuality = quality;
    params->path = VXQtPath(path);
    params->setColorProfile(nullptr);
    const VXResult err = VXCoreDocExporter::saveDocument(params, doc.get(), nullptr);
    params->Release();
    return err;
}

SXShareImage::SXShareImage(SXShareJob* job, const QString& outputPath) : mJob(job), mOutputPath(outputPath) {}

SXShareImage::~SXShareImage() {
    // mResultPath is set only after a successful save, so an image that failed or never ran has
    // nothing to remove here.
    if (!mResultPath.isEmpty() && mDeleteOnDestroy && QFileInfo::exists(mResultPath))
        QFile::remove(mResultPath);
    if (mLocation) mLocation->Release();
}

// Only names the folder; callers create it with mkpath before they write into it.
QString SXShareImage::tempShareFolder() {
    return VXQtPathUtils::getUserAppDataPath().append(QStringLiteral("TempShareFolder"), true).toString();
}

void SXShareImage::setLocation(VXPhotoLocation* location) {
    // The new reference is taken before the old one is dropped, so setting the same location again
    // cannot destroy it in between. Null just clears the location.
    if (location) location->AddRef();
    if (mLocation) mLocation->Release();
    mLocation = location;
}

VXResult SXShareImage::Run() {
    // A recorded path means the file is already written, so a second run keeps it instead of
    // rendering again.
    if (!mResultPath.isEmpty()) return kVXNoErr;
    VXResult err = kVXNoErr;
    if (mLocation && mLocation->isValid()) {
        err = renderPhoto();
    } else if (mModule) {
        err = renderModuleImage();
    }
    if (err) {
        // A cancelled render is not logged as an error, but its photo still goes on the failure
        // list below.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        if (mLocation) mJob->addFailedLocation(mLocation);
    }
    return err;
}

// The result is ignored because Run has already recorded a failure. What matters is that the image
// is counted off either way, or run would wait forever.
void SXShareImage::Finished(VXResult) {
    mJob->imageFinished();
}

namespace {

// The photo decoded for sharing and the edit settings the catalog keeps for
// it (none for a photo without a catalog key). Settings of another module
// refuse (1025): shared without them it would pass for the edited photo.
VXResult loadForSharing(VXPhotoLocation* location, VXCoreDocExportParams* params, VXProgress* progress,
                        SXPhotoBuilder* builder, CFRef<CFDataRef>* editSettings) {
    builder->setLoad16Bit(false);
    builder->setLoadComposite(true);
    builder->setThreadCount(VXProcessGetNumProcessors());
    builder->setProgress(progress);
    if (VXResult err = builder->loadFromInfo(location)) return err;
    if (!builder->doc()) return kVXErrNullObject;
    if (location->key().isValid()) {
        CFDataRef found = nullptr;
        if (VXResult err = SXStackDocBuilder::editSettingsForKey(location->key(), &found)) return err;
        editSettings->reset(found);
    }
    // Reached with three outcomes: settings from the catalog win even if the photo carries its
    // own; with neither, the plain photo goes on; with only the photo's own settings, sharing is
    // refused.
    if (!*editSettings && builder->photoSettings()) return kVXErrNotSupported;
    // The metadata travels in params from here, to saveDocument in renderPhoto and to writeJpeg in
    // renderSyncProxy.
    if (builder->metadata()) params->setMetaData(builder->metadata());
    return kVXNoErr;
}

} // namespace

// Builds the edited document when the catalog has settings, else one from the decoded photo as a
// layer stack. The caller must release outDoc, as renderPhoto does.
VXResult SXShareImage::renderDocument(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                      VXProgress* progress, VXDocRef* outDoc) {
    *outDoc = nullptr;
    if (!location || !params) return kVXErrBadArgument;
    SXPhotoBuilder builder;
    CFRef<CFDataRef> editSettings;
    if (VXResult err = loadForSharing(location, params, progress, &builder, &editSettings)) return err;
    if (editSettings)
        return VXCoreDocExporter::createDocWithSettings(builder.doc(), editSettings.get(), location->key(),
                                                        params, false, progress, outDoc);
    VXCoreDocLayerStack stack(builder.doc());
    stack.setKey(location->key());
    return VXCoreDocExporter::createDocFromStack(&stack, params, false, progress, outDoc);
}

VXResult SXShareImage::renderImage(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                   VXProgress* progress, VXImageRef* outImage,
                                   VXColorProfileRef* outProfile) {
    *outImage = nullptr;
    *outProfile = nullptr;
    // Both outputs are already null here, so a caller can release them after any failure. On
    // success the caller owns the image; the profile may still be null if the document has none.
    if (!location || !params) return kVXErrBadArgument;
    SXPhotoBuilder builder;
    CFRef<CFDataRef> editSettings;
    if (VXResult err = loadForSharing(location, params, progress, &builder, &editSettings)) return err;
    VXDocOwner edited;
    if (editSettings) {
        if (VXResult err = VXCoreDocExporter::createDocWithSettings(
                builder.doc(), editSettings.get(), location->key(), params, false, progress, edited.out()))
            return err;
        if (!edited) return kVXErrNullObject;
    }
    // Without edits the decoded photo is the rendering: its pixels as they
    // are, never widened to a working depth the caller would narrow again.
    VXDocRef doc = edited ? edited.get() : builder.doc();
    // The composite belongs to the document, so it is retained; a flattened image is newly created
    // and already ours. Either way the pixels outlive builder and edited, which are destroyed on
    // return.
    VXImageOwner image;
    if (VXImageRef composite = VXDocGetCompositeImage(doc))
        image.reset(VXImageRetain(composite));
    else if (VXResult err = VXDocCreateFlattenedImage(doc, image.out()))
        return err;
    if (!image) return kVXErrNullObject;
    if (VXColorProfileRef profile = VXDocGetColorProfile(doc)) *outProfile = VXColorProfileRetain(profile);
    *outImage = image.release();
    return kVXNoErr;
}

VXResult SXShareImage::renderSyncProxy(const VXExploreKey& key, double scale, int32_t threads,
                                       QByteArray* data) {
    if (data) data->clear();
    // Written as a negated range so that a NaN scale is refused too. A scale of 1 is allowed and
    // means full size; data was cleared first, so a failure never leaves old bytes in it.
    if (!data || !(scale > 0.0 && scale <= 1.0)) return VX_LOG_EVENT(kVXErrBadArgument);
    VXPhotoLocation* made = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &made)) return err;
    const std::unique_ptr<VXPhotoLocation, void (*)(VXPhotoLocation*)> location(
        made, [](VXPhotoLocation* l) { l->Release(); });
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
        new VXCoreDocExportParams());
    params.get()->threads = std::max(1, threads);
    VXImageOwner image;
    VXColorProfileOwner profile;
    if (VXResult err = renderImage(location.get(), params.get(), nullptr, image.out(), profile.out()))
        return err;
    const int32_t w = VXImageGetWidth(image.get()), h = VXImageGetHeight(image.get());
    // Each side is rounded by itself and kept at 1 or more: 6001 x 4000 at 0.5 gives 3001 x 2000,
    // and a side of 300 at 0.001 gives 0, raised to 1.
    const int32_t sw = std::max(1, int32_t(std::lround(w * scale))),
                  sh = std::max(1, int32_t(std::lround(h * scale)));
    // When rounding leaves both sides unchanged the image is not resampled at all.
    if (sw != w || sh != h) {
        VXImageOwner reduced;
        if (VXResult err = VXImageCreateScaledImage2(image.get(), sw, sh, reduced.out()))
            return VX_LOG_EVENT(err);
        image = std::move(reduced);
    }
    // Encoded through the one JPEG writer, into a file of the share folder
    // that goes when the bytes are read.
    QDir().mkpath(tempShareFolder());
    QTemporaryFile file(QDir(tempShareFolder()).filePath(QStringLiteral("proxy-XXXXXX.jpg")));
    if (!file.open()) return VX_LOG_EVENT(kVXErrFileWrite);
    // open picked the unique name. The handle is closed so the writer can fill the file by path;
    // the QTemporaryFile object still removes it when this function returns.
    const QString path = file.fileName();
    file.close();
    if (VXResult err = writeJpeg(image.get(), profile.get(), params.get()->metaData, path, 85)) return err;
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) return VX_LOG_EVENT(kVXErrFileOpen);
    *data = written.readAll();
    return data->isEmpty() ? VX_LOG_EVENT(kVXErrFileOpen) : kVXNoErr;
}

VXResult SXShareImage::renderPhoto() {
    // params and doc are released by hand, so errors fall through to the end instead of returning
    // early.
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->fileType = 2;
    params->path = VXQtPath(mOutputPath);
    params->threads = std::max(1, VXProcessGetNumProcessors());
    VXDocRef doc = nullptr;
    VXResult err = renderDocument(mLocation, params, mJob->progress(), &doc);
    // The file is written without telling the catalog: it is temporary.
    if (!err) err = VXCoreDocExporter::saveDocument(params, doc, mJob->progress());
    if (doc) VXDocRelease(doc);
    params->Release();
    // Set only now, because this path tells Run the work is done and the destructor which file to
    // delete.
    if (!err) mResultPath = mOutputPath;
    return err;
}

VXResult SXShareImage::renderModuleImage() {
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    QSize size;
    VXResult err = mModule->createCompositeImage(false, &image, &profile, size, mJob->progress());
    // Both references go to owners before the error check, so whatever the module handed out is
    // released on every return below.
    VXImageOwner imageOwner(image);
    VXColorProfileOwner profileOwner(profile);
    if (err) return err;
    if (!image) return kVXErrNullObject;
    VXImageOwner eight;
    // JPEG stores 8 bits per channel, so the depth is reduced before the colour conversion.
    if ((err = VXImageConvertToDepthWithTransparency(image, 8, eight.out()))) return err;
    VXColorProfileOwner srgb;
    if ((err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()))) return err;
    // Converts in place: eight is both source and destination. Without a profile the pixel values
    // stay as they are, and the file is still written with the sRGB profile.
    if (profile) {
        const VXRect bounds = VXImageGetBounds(eight.get());
        if ((err = VXColorProfileConvertProfile2(profile, srgb.get(), eight.get(), eight.get(), bounds,
                                                 VXProcessGetNumProcessors(), 0)))
            return err;
    }
    // The module's photo: its metadata and name come from the target document.
    SXDoc* target = SXDocMgr::instance()->targetDocument();
    VXMetaDataRef metadata = target && target->document() ? VXDocGetMetaData(target->document()) : nullptr;
    // Without metadata from the target document nothing is written, even though the pixels are
    // ready.
    if (!metadata) return kVXErrNotFound;
    QString output = mOutputPath;
    if ((err = writeJpeg(eight.get(), srgb.get(), metadata, output, 100))) return err;
    mResultPath = output;
    return kVXNoErr;
}

// --- The job ------------------------------------------------------------------------------

SXShareJob::SXShareJob() {
    VXProgressCreate(mProgress.out());
    // A folder of its own per job: files of two jobs never meet, and the
    // job's end removes exactly what it made.
    const QString root = SXShareImage::tempShareFolder();
    QDir().mkpath(root);
    QTemporaryDir dir(QDir(root).filePath(QStringLiteral("share-XXXXXX")));
    // dir is a local object; with auto-removal on, the folder would vanish at the end of this
    // constructor.
    dir.setAutoRemove(false);
    // If the folder could not be made, mFolder stays empty, which start checks before rendering.
    if (dir.isValid()) mFolder = dir.path();
}

SXShareJob::~SXShareJob() {
    // run walks mImages on its own thread, so it has to end before the images are released.
    if (isRunning()) wait();
    releaseLocations(mFailedLocations);
    bool kept = false;
    for (SXShareImage* image : mImages) {
        // Read before Release, which may destroy the image. One kept file is enough to keep the
        // whole folder.
        kept = kept || !image->deleteOnDestroy();
        image->Release();
    }
    mImages.clear();
    if (mService) mService->Release();
    if (!kept && !mFolder.isEmpty()) QDir(mFolder).removeRecursively();
}

SXShareImage* SXShareJob::createImage(const QString& baseName) {
    QString name = baseName.isEmpty() ? QStringLiteral("Shared") : baseName;
    // mTakenNames holds the names already given out, since those files are not on disk yet and a
    // look in the folder would miss them. Case is ignored, so Beach and beach count as the same
    // name.
    const QString file = VXQtPathUtils::uniqueBaseName(mFolder, name, {QStringLiteral("jpg")}, mTakenNames, 2,
                                                       Qt::CaseInsensitive) +
                         QStringLiteral(".jpg");
    mTakenNames << file;
    auto* image = new SXShareImage(this, QDir(mFolder).filePath(file));
    mImages.append(image);
    return image;
}

void SXShareJob::addLocation(VXPhotoLocation* location) {
    if (!location) return;
    createImage(location->path().baseName())->setLocation(location);
}

void SXShareJob::addModule(KMFPluginInterface* module) {
    SXDoc* target = SXDocMgr::instance()->targetDocument();
    // Without a target document the name is empty and createImage falls back to Shared.
    createImage(target ? target->path().baseName() : QString())->setModule(module);
}

// Also starts the job and returns only when rendering is over, so every image must be added before
// this call.
void SXShareJob::setService(KMFShareService* service) {
    if (service) service->AddRef();
    if (mService) mService->Release();
    mService = service;
    start();
}

void SXShareJob::start() {
    // With nothing to share, imagesReady is not emitted.
    if (mImages.isEmpty()) return;
    if (mFolder.isEmpty()) {
        // Nowhere to write: every photo is reported, nothing is rendered.
        for (SXShareImage* image : mImages)
            if (image->location()) addFailedLocation(image->location());
        mResultsReady = true;
        emit imagesReady();
        return;
    }
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(tr("Share"));
    progress->beginStage(0, tr("Rendering image..."), imageCount());
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(tr("Rendering image..."));
    progress->endProgress();
    // run ends the progress just before it returns; waiting for the thread makes sure it has
    // really finished before the failures are read.
    wait();
    const QStringList failed = failedNames();
    if (!failed.isEmpty()) {
        // A list of names below a whole sentence, not a sentence built of them.
        QString text = tr("Unable to share the following images:") + QLatin1Char('\n');
        for (const QString& name : failed)
            text += name + QLatin1Char('\n');
        KMFShareManager::sharedInstance()->reportFailure(text);
    }
    // Announced on the GUI thread, where the window hands the files over.
    emit imagesReady();
}

void SXShareJob::run() {
    if (!mImages.isEmpty()) {
        // One queue for the whole process, one photo at a time: each render
        // already uses every processor. No limit on waiting tasks, so that
        // every photo of a large share can be pushed at once.
        shareQueue().Initialize("SXShareJob", 0, 1);
        {
            // The count is set before the first push, because an image may finish while others are
            // still being pushed and its decrement would otherwise be overwritten.
            QMutexLocker guard(&mCountMutex);
            mPending = mImages.size();
            mFinished = 0;
        }
        for (SXShareImage* image : mImages)
            if (VXResult err = shareQueue().Push(image)) {
                // Never queued: counted as done and reported.
                if (image->location()) addFailedLocation(image->location());
                (void)err;
                // The queue will not finish an image it refused, so it is counted off here;
                // otherwise the wait below would never end.
                imageFinished();
            }
        // The lock is given up while waiting, so imageFinished can take it. The loop checks the
        // count again after each wake-up, as a wake-up alone does not mean that all are done.
        QMutexLocker guard(&mCountMutex);
        while (mPending > 0)
            mAllDone.wait(&mCountMutex);
    }
    mResultsReady = true;
    TessolProgressMgr::sharedInstance()->endProgress();
}

void SXShareJob::imageFinished() {
    {
        QMutexLocker guard(&mCountMutex);
        --mPending;
        ++mFinished;
    }
    TessolProgressMgr::sharedInstance()->updateStage(mFinished);
    mAllDone.wakeAll();
}

QStringList SXShareJob::resultURLs() const {
    QStringList out;
    // Empty until the job is through, so no path is handed out while files are still being
    // written.
    if (!mResultsReady) return out;
    for (SXShareImage* image : mImages)
        out << image->resultPath();
    return out;
}

// Called from the queue's thread, from run and from start, hence the lock. The list holds its own
// reference, dropped in the job's destructor.
void SXShareJob::addFailedLocation(VXPhotoLocation* location) {
    QMutexLocker guard(&mFailureMutex);
    location->AddRef();
    mFailedLocations.append(location);
}

QStringList SXShareJob::failedNames() const {
    QMutexLocker guard(&mFailureMutex);
    QStringList names;
    for (VXPhotoLocation* l : mFailedLocations)
        names << l->name();
    return names;
}

// Also makes the job's destructor leave the folder in place.
void SXShareJob::keepFiles() {
    for (SXShareImage* image : mImages)
        image->setDeleteOnDestroy(false);
}

#include "moc_SXShareJob.cpp"
