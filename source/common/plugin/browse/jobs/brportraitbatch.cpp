/*
 * Takes a folder of photos through automatic portrait retouching or noise reduction and saves a
 * new file for each. The manager gets the parameters from a dialog, runs a job beside the progress
 * loop and reports its summary. The job gathers the source paths first, then handles them one by
 * one; both kinds of batch go through editAndSave() and differ in the edit they hand to it. A
 * photo that fails is recorded and the batch goes on. One atomic flag carries a cancel from the
 * progress to the job.
 */
#include "brportraitbatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>
#include <mutex>
#include <vector>

#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "sximageformatlist.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/document/VXMetaData.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/core/VXThreads.h"

namespace {

// Guards both the setting and the calling of the test hook. As a local static it is built on first
// use, so a hook can be set before there is a job.
std::mutex& hookLock() {
    static std::mutex m;
    return m;
}
BRPortraitBatchJob::PhotoHook& hook() {
    static BRPortraitBatchJob::PhotoHook h;
    return h;
}

// The supported photos directly in a folder, in name order (links are not
// followed; earlier results of the batch, "..._Varnel", are not taken again).
QStringList photosIn(const QString& folder) {
    QStringList paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The marker is looked for anywhere in the base name, so a numbered result such as
    // a_Varnel_1.jpg is left out just like a_Varnel.jpg.
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && SXImageFormatList::isSupportedExtension(entry.suffix()) &&
            !entry.completeBaseName().contains(QLatin1String("_Varnel")))
            paths << entry.absoluteFilePath();
    return paths;
}

using ExportParamsOwner = VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>>;

} // namespace

// An empty function turns the hook off, since create() tests it before calling it.
void BRPortraitBatchJob::setPhotoHookForTesting(PhotoHook h) {
    std::lock_guard<std::mutex> guard(hookLock());
    hook() = std::move(h);
}

BRPortraitBatchJob::BRPortraitBatchJob(const VXBatchSaveParams& params, BRBatchKind kind)
    : mParams(params), mKind(kind) {
    // A stored type the dialog does not offer would give no extension: the
    // default type stands in.
    if (!VXBatchSaveDlg::isOfferedFileType(mParams.fileType)) {
        int32_t count = 0;
        mParams.fileType = VXBatchSaveDlg::fileTypes(&count)[0];
    }
    // A quality out of range falls back to 80 instead of moving to the nearer limit: 0 and 150
    // both give 80.
    if (mParams.jpegQuality < 1 || mParams.jpegQuality > 100) mParams.jpegQuality = 80;
}

// create() works on the paths that gather() collected. An error or a cancel while gathering ends
// the run before the destination folder is made.
VXResult BRPortraitBatchJob::run(IBRBatchHost* host) {
    if (VXResult err = gather(host)) return err;
    return create(host);
}

// Starts from empty lists, so a second run does not add to the first. The host may be null; the
// work then goes on without progress and cannot be cancelled.
VXResult BRPortraitBatchJob::gather(IBRBatchHost* host) {
    mSourcePaths.clear();
    mResults.clear();
    if (mParams.sourcePath.isEmpty() || mParams.destinationPath.isEmpty()) {
        mLog.logStatus(kBRErrEmptyPath,
                       name() + QStringLiteral(": the photos' folder or the save folder is empty"));
        return kBRErrEmptyPath;
    }
    const QFileInfo source(mParams.sourcePath);
    if (!source.isDir()) {
        mLog.logStatus(kVXErrNotFound, name() + QStringLiteral(": no folder %1").arg(mParams.sourcePath));
        return kVXErrNotFound;
    }
    if (host)
        host->beginPhase(mKind == BRBatchKind::kNoise ? QObject::tr("Gathering Noise Batch Work")
                                                      : QObject::tr("Gathering Portrait Batch Work"),
                         0);
    // The source folder comes first, so its own photos precede those of the subfolders. Name order
    // holds within a folder, not across the whole list.
    QStringList folders{source.absoluteFilePath()};
    if (mParams.includeSubfolders) {
        // One level down only; the destination is never read back in.
        const QString destination = QFileInfo(mParams.destinationPath).absoluteFilePath();
        const QFileInfoList subs =
            QDir(source.absoluteFilePath())
                .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        // A destination that is the source folder itself stays in the list; earlier results in it
        // are then left out by photosIn() through their names.
        for (const QFileInfo& sub : subs)
            if (!sub.isSymLink() && sub.absoluteFilePath() != destination) folders << sub.absoluteFilePath();
    }
    for (const QString& folder : folders) {
        if (host && host->isCancelled()) return kVXErrCancelled;
        mSourcePaths << photosIn(folder);
    }
    mLog.logStatus(kVXNoErr,
                   name() + QStringLiteral(": %1 photos in %2%3")
                                .arg(mSourcePaths.size())
                                .arg(mParams.sourcePath, mParams.includeSubfolders
                                                             ? QStringLiteral(" and its sub-folders")
                                                             : QString()));
    // Finding no photos is not an error: create() still makes the destination folder and logs a
    // summary of zeros.
    return kVXNoErr;
}

// Handles the gathered photos in order and adds one result for each photo it begins. The return
// value tells of a missing destination or a cancel, not of single photos that failed.
VXResult BRPortraitBatchJob::create(IBRBatchHost* host) {
    // mkpath() also succeeds when the folder is already there. It has to exist before the loop,
    // which looks for free names in it and saves into it.
    if (!QDir().mkpath(mParams.destinationPath)) {
        mLog.logStatus(kVXErrNotFound,
                       name() +
                           QStringLiteral(": the folder %1 cannot be made").arg(mParams.destinationPath));
        return kVXErrNotFound;
    }
    const QString destination = QFileInfo(mParams.destinationPath).absoluteFilePath();
    if (host)
        host->beginPhase(mKind == BRBatchKind::kNoise ? QObject::tr("Reducing Noise")
                                                      : QObject::tr("Creating Portrait Photos"),
                         int32_t(mSourcePaths.size()));
    VXResult result = kVXNoErr;
    for (int32_t i = 0; i < mSourcePaths.size(); ++i) {
        // The cancel is looked at only before a photo. One under way gets no host and runs to its
        // end, and the results so far are kept.
        if (host && host->isCancelled()) {
            result = kVXErrCancelled;
            break;
        }
        PhotoResult photo;
        photo.source = mSourcePaths.at(i);
        // The free name is chosen after the photos before it have been written. So a.cr2 and a.jpg
        // do not collide: once the first is saved as a_Varnel, the second becomes a_Varnel_1.
        const QString output = outputPathFor(destination, photo.source, mParams.fileType);
        if (host) {
            const int32_t n = int32_t(mSourcePaths.size());
            const QString shown = QFileInfo(photo.source).fileName();
            host->photoBegun(
                mKind == BRBatchKind::kNoise
                    ? QObject::tr("Reducing noise of '%1'\nPhoto %2 of %3").arg(shown).arg(i + 1).arg(n)
                    : QObject::tr("Creating Portrait photo for '%1'\nPhoto %2 of %3")
                          .arg(shown)
                          .arg(i + 1)
                          .arg(n),
                i + 1, n);
        }
        {
            // The hook runs with the lock held, so it must not call setPhotoHookForTesting(),
            // which would wait for the same lock. A status other than kVXNoErr from the hook
            // stands as the photo's result, and the photo is not processed.
            std::lock_guard<std::mutex> guard(hookLock());
            if (hook()) photo.status = hook()(i, photo.source);
        }
        // The number of face retouches the photo had before this run, needed only to decide on the
        // log line below.
        int32_t before = 0;
        bool reduced = true;
        if (photo.status == kVXNoErr)
            photo.status =
                mKind == BRBatchKind::kNoise
                    ? reduceNoisePhoto(photo.source, output, mParams.fileType, mParams.jpegQuality, &reduced)
                    : retouchPhoto(photo.source, output, mParams.fileType, mParams.jpegQuality, &photo.faces,
                                   &before);
        if (photo.status == kVXNoErr) {
            photo.output = output;
            // A photo retouched before and without new faces keeps its
            // retouches: nothing to say about its faces.
            if (mKind == BRBatchKind::kPortrait && photo.faces == 0 && before == 0)
                mLog.logStatus(
                    kVXNoErr,
                    QStringLiteral("Portrait Batch: no faces in %1 (saved as it is)").arg(photo.source));
            if (mKind == BRBatchKind::kNoise && !reduced)
                mLog.logStatus(
                    kVXNoErr,
                    QStringLiteral("Noise Batch: %1 kept its own noise reduction").arg(photo.source));
        } else {
            // result is left alone here, so a failed photo shows in the log and the counts while
            // the batch itself can still end with kVXNoErr.
            mLog.logStatus(photo.status, name() + QStringLiteral(": %1 failed").arg(photo.source));
        }
        // A failed photo is added too, with no output set; the counts and succeededOutputs() are
        // all worked out from this list.
        mResults << photo;
        if (host) host->updatePhase(i + 1);
    }
    mLog.mFailureCount = failureCount();
    mLog.logStatus(result, summary());
    return result;
}

// Only the last suffix is taken off the source name: a.b.cr2 gives a.b_Varnel with the extension
// of the chosen file type.
QString BRPortraitBatchJob::outputPathFor(const QString& folder, const QString& source, int32_t fileType) {
    const QString ext = VXBatchSaveDlg::extensionForFileType(fileType);
    // name_Varnel, then name_Varnel_1, name_Varnel_2 ...: never over a
    // file that is there.
    const QString base = VXQtPathUtils::uniqueBaseName(
        folder, QFileInfo(source).completeBaseName() + QStringLiteral("_Varnel"), {ext}, {}, 1,
        Qt::CaseSensitive, QStringLiteral("_"));
    return QDir(folder).filePath(base + QLatin1Char('.') + ext);
}

namespace {

// One photo through the batch's road: taken into the catalog, built with
// its edit settings as the edit module shows it (upright), changed by
// `edit`, rendered into `output` (through a temporary file beside it: a
// failed or stopped save leaves no partial photo) and its settings stored
// as the photo's edit settings (the original file is not touched).
VXResult editAndSave(const QString& source, const QString& output, int32_t fileType, int32_t jpegQuality,
                     const QString& who, const std::function<VXResult(PCStackCtrlr*)>& edit) {
    if (source.isEmpty() || output.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (QFileInfo::exists(output)) return VX_LOG_EVENT(kVXErrBadArgument); // never written over
    // The change becomes the photo's edit settings: the photo is the
    // catalog's (found again, or taken in, by its path).
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // Both services are required before anything is loaded, because the result must end up as the
    // photo's stored settings and not just as a file.
    VXNDService* settingsService = VXNDService::sharedInstance();
    if (!catalog || catalog->isShutDown() || !settingsService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    const VXQtPath sourcePath(source);
    bool known = false;
    // The photo has to be known to the catalog before a key can be asked for by its path. A cancel
    // is passed up without being logged as an error.
    if (VXResult err = catalog->discoverPhoto(sourcePath, &known))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    VXExploreKey key;
    if (VXResult err = catalog->keyFromPath(sourcePath, &key); err || !key.isValid())
        return VX_LOG_EVENT(err ? err : kVXErrNotFound);

    SXPhotoBuilder builder;
    builder.setLoadComposite(true);
    builder.setLoad16Bit(false);
    // The stored edits are not rendered into the loaded image, since they join it below as an
    // editable stack; rendered here as well, they would count twice.
    builder.setRenderNonDestructiveSettings(false);
    builder.setThreadCount(VXProcessGetNumProcessors());
    if (VXResult err = builder.load(sourcePath, key)) return err; // logged where found
    VXDocRef doc = builder.doc();
    if (!doc || !VXDocGetCompositeOrFirstLayerImage(doc)) return VX_LOG_EVENT(kVXErrUnreadable);

    // The photo's edit settings so far, which the change joins; settings
    // that cannot be read fail the photo rather than being replaced.
    CFDataRef stored = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForKey(key, &stored)) return err; // logged there
    // Null when the photo has no stored settings. That case is valid and is told apart again after
    // the stack has been built.
    CFRef<CFDataRef> existing(stored);
    VXCoreStackDocBuilderOwner stackBuilder(new VXCoreStackDocBuilder());
    stackBuilder.get()->setDoc(doc);
    stackBuilder.get()->setPhotoSettings(existing.get());
    stackBuilder.get()->setKey(key);
    stackBuilder.get()->mThreadCount = std::max(1, VXProcessGetNumProcessors());
    stackBuilder.get()->mMergedComposite = true;
    PCStackDocCtrlr* made = nullptr;
    if (VXResult err = stackBuilder.get()->createDocCtrlr(&made)) return err; // logged by the builder
    PCStackDocCtrlrOwner settings(made);
    // A controller that was made is not proof that the stored settings were read, so their own
    // result is asked for, and only when there were settings to read.
    if (existing && stackBuilder.get()->settingsResult()) return stackBuilder.get()->settingsResult();
    // As the edit module shows the photo: a sideways photo stands upright,
    // and the change is made on it so.
    if (VXResult err = made->orientAsCatalog(VXCoreDocExporter::shownOrientation(key, builder.metadata())))
        return VX_LOG_EVENT(err);
    PCStackCtrlr* stack = made->targetPCStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrInternal);
    // The edit comes after the turn to upright and before both rendering and archiving, so the
    // saved file and the stored settings hold the same change.
    if (VXResult err = edit(stack)) return err;

    ExportParamsOwner params(new VXCoreDocExportParams());
    params.get()->fileType = fileType;
    params.get()->jpegQuality = jpegQuality;
    params.get()->path = VXQtPath(output);
    params.get()->threads = std::max(1, VXProcessGetNumProcessors());
    if (builder.metadata()) params.get()->setMetaData(builder.metadata());
    VXDocOwner rendered;
    // Rendered upright, as the photo shows (the written file says so).
    if (VXResult err =
            VXCoreDocExporter::createDocFromDocCtrlr(made, doc, params.get(), false, nullptr, rendered.out()))
        return err;
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    // The file is written before the settings are stored, so a photo whose rendering or saving
    // fails keeps its earlier settings in the catalog.
    if (VXResult err = VXCoreDocExporter::saveDocument(params.get(), rendered.get(), nullptr)) return err;

    // The photo's settings: what the edit module opens, exports and shows
    // in browse.
    CFDataRef archive = nullptr;
    if (VXResult err = made->createArchive(nullptr, archive)) return VX_LOG_EVENT(err);
    CFRef<CFDataRef> archiveOwner(archive);
    // This QByteArray constructor copies the bytes, so the settings handed on do not depend on the
    // life of the archive.
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                           int(CFDataGetLength(archive)));
    QString guid;
    // Settings are stored under the photo's guid, not under the key used so far. An empty guid
    // counts as not found even when the call itself reports no error.
    if (VXResult err = catalog->guidForKey(key, &guid); err || guid.isEmpty())
        return VX_LOG_EVENT(err ? err : kVXErrNotFound);
    if (VXResult err =
            settingsService->setSettingForPhoto(guid, bytes, SXStackDocBuilder::editSettingsKey(), who))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

} // namespace

// Both counts may be null pointers. faces is the total after the run, with earlier retouches
// included: a photo with two retouches and one newly found face gives facesBefore 2 and faces 3.
VXResult BRPortraitBatchJob::retouchPhoto(const QString& source, const QString& output, int32_t fileType,
                                          int32_t jpegQuality, int32_t* faces, int32_t* facesBefore) {
    if (faces) *faces = 0;
    if (facesBefore) *facesBefore = 0;
    return editAndSave(source, output, fileType, jpegQuality, QStringLiteral("BRPortraitBatchJob"),
                       [&](PCStackCtrlr* stack) -> VXResult {
                           // Counted before any new face is put into the group, or the new
                           // retouches would be taken for earlier ones.
                           if (facesBefore) *facesBefore = stack->faceRetouchCount();
                           if (VXResult err = stack->makePortraitGroup()) return err;
                           VXCoreStackGroupPortrait* group = stack->portraitGroup();
                           if (!group) return VX_LOG_EVENT(kVXErrNotFound);
                           // The faces found that no retouch covers yet (a
                           // face retouched before keeps its retouch and its
                           // settings) each become a retouch, put first in
                           // the group: the last found runs first.
                           if (VXResult err = group->findFaces(stack)) return err;
                           // Takes the first found face until none is left; removing it from the
                           // found faces is what brings the loop to its end. Each goes in at index
                           // 0, so faces found as A, B, C stand as C, B, A.
                           while (VXCoreStackBundlePortrait* face = group->faceAtIndex(0)) {
                               VXCoreStackBundlePortraitOwner held(face);
                               // Gives the owner above a reference of its own to release. It keeps
                               // the face alive between its removal from the found faces and its
                               // insertion as a node, also when one of the two fails.
                               face->AddRef();
                               if (VXResult err = group->removeFace(face)) return VX_LOG_EVENT(err);
                               if (VXResult err = group->insertNodeAtIndex(face, 0)) return err;
                           }
                           if (faces) *faces = stack->faceRetouchCount();
                           return kVXNoErr;
                       });
}

// A photo that already has a denoise bundle is not an error: the edit changes nothing, reduced
// stays false, and the photo is still rendered and saved.
VXResult BRPortraitBatchJob::reduceNoisePhoto(const QString& source, const QString& output, int32_t fileType,
                                              int32_t jpegQuality, bool* reduced) {
    if (reduced) *reduced = false;
    return editAndSave(source, output, fileType, jpegQuality, QStringLiteral("BRNoiseBatchJob"),
                       [&](PCStackCtrlr* stack) -> VXResult {
                           // A reduction the user set (on or off) stays.
                           if (stack->denoiseBundle()) return kVXNoErr;
                           // The base images are made only when neither kind is there yet, and
                           // ahead of the analysis that follows.
                           if (!stack->chromaPixels() && !stack->base100Image())
                               if (VXResult err = stack->primeBaseImages()) return VX_LOG_EVENT(err);
                           // The analysis of the photo's noise and the
                           // automatic amounts it gives, as an opened photo
                           // gets them.
                           if (VXResult err = stack->configureDenoiseAI(nullptr, false, false)) return err;
                           // Set only once the automatic amounts are in place, so a failed
                           // analysis never reports a reduction.
                           if (reduced) *reduced = true;
                           return kVXNoErr;
                       });
}

QStringList BRPortraitBatchJob::succeededOutputs() const {
    QStringList paths;
    for (const PhotoResult& r : mResults)
        if (r.status == kVXNoErr && !r.output.isEmpty()) paths << r.output;
    return paths;
}

int32_t BRPortraitBatchJob::failureCount() const {
    int32_t n = 0;
    for (const PhotoResult& r : mResults)
        if (r.status != kVXNoErr) ++n;
    return n;
}

// Counts among the saved photos only; a photo that failed is in failureCount() instead. As faces
// includes earlier retouches, a photo retouched before is not counted here.
int32_t BRPortraitBatchJob::withoutFacesCount() const {
    int32_t n = 0;
    for (const PhotoResult& r : mResults)
        if (r.status == kVXNoErr && r.faces == 0) ++n;
    return n;
}

QString BRPortraitBatchJob::name() const {
    return mKind == BRBatchKind::kNoise ? QStringLiteral("Noise Batch") : QStringLiteral("Portrait Batch");
}

// The first number is of the photos gathered, the others of those handled. If 10 were gathered and
// a cancel came after 4, one of them failed, a noise batch reads 10 photos, 3 saved, 1 failed. The
// photos without faces are part of the saved ones.
QString BRPortraitBatchJob::summary() const {
    if (mKind == BRBatchKind::kNoise)
        return QStringLiteral("Noise Batch: %1 photos, %2 saved, %3 failed")
            .arg(mSourcePaths.size())
            .arg(succeededOutputs().size())
            .arg(failureCount());
    return QStringLiteral("Portrait Batch: %1 photos, %2 saved, %3 without faces, %4 failed")
        .arg(mSourcePaths.size())
        .arg(succeededOutputs().size())
        .arg(withoutFacesCount())
        .arg(failureCount());
}

// ---------------------------------------------------------------- manager

namespace {

// The job's phases on the shared modal progress.
class ProgressHost : public IBRBatchHost {
public:
    // The flag stays the caller's and must outlive the host. It is atomic because the job reads it
    // while the caller's side may set it.
    explicit ProgressHost(std::atomic<bool>* cancel) : mCancel(cancel) {}
    void beginPhase(const QString& title, int32_t count) override {
        TessolProgressMgr::sharedInstance()->beginStage(0, title, count);
    }
    void updatePhase(int32_t done) override { TessolProgressMgr::sharedInstance()->updateStage(done); }
    // The photo's own line, on a bar of the photos (the one being made is
    // step number - 1 done).
    void photoBegun(const QString& text, int32_t number, int32_t count) override {
        TessolProgressMgr::sharedInstance()->beginStage(0, text, count);
        TessolProgressMgr::sharedInstance()->updateStage(number - 1);
    }
    bool isCancelled() const override { return mCancel->load(); }

private:
    std::atomic<bool>* mCancel;
};

} // namespace

// Both kinds of batch use the same stored values, so folders chosen for one come up in the dialog
// of the other. Without settings the defaults of the structure are returned.
VXBatchSaveParams BRPortraitBatchMgr::storedParams() {
    VXBatchSaveParams p;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return p;
    p.sourcePath = settings->batchSaveSourcePath();
    p.destinationPath = settings->batchSaveDestinationPath();
    p.fileType = settings->batchSaveFileType();
    p.jpegQuality = settings->batchSaveJpegQuality();
    p.includeSubfolders = settings->batchSaveIncludeSubfolders();
    return p;
}

void BRPortraitBatchMgr::storeParams(const VXBatchSaveParams& p) {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    settings->setBatchSaveSourcePath(p.sourcePath);
    settings->setBatchSaveDestinationPath(p.destinationPath);
    settings->setBatchSaveFileType(p.fileType);
    settings->setBatchSaveJpegQuality(p.jpegQuality);
    settings->setBatchSaveIncludeSubfolders(p.includeSubfolders);
}

VXResult BRPortraitBatchMgr::run(QWidget* parent) {
    VXBatchSaveDlg dialog(parent);
    if (mKind == BRBatchKind::kNoise)
        dialog.setCaptions(QObject::tr("Noise Batch"), QObject::tr("Photos to Reduce the Noise Of"),
                           QObject::tr("Save the Photos In"));
    dialog.setParams(storedParams());
    // A dialog that is dismissed counts as a cancel, and the stored values stay as they were.
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    const VXBatchSaveParams params = dialog.params();
    // Stored before the batch starts, so the choices are remembered even if it fails or is
    // cancelled. These are the dialog's values; corrections to type and quality are made in the
    // job's own copy.
    storeParams(params);
    return runWithParams(parent, params);
}

// The results of the last run are cleared first, so an early return for a bad folder does not
// leave them to be taken for this one's.
VXResult BRPortraitBatchMgr::runWithParams(QWidget* parent, const VXBatchSaveParams& params) {
    mSucceeded.clear();
    mSummary.clear();
    const bool noise = mKind == BRBatchKind::kNoise;
    const QString title = noise ? QObject::tr("Noise Batch") : QObject::tr("Portrait Batch");
    const QString errorTitle = noise ? QObject::tr("Noise Batch Error") : QObject::tr("Portrait Batch Error");
    // Trimming also catches a path of nothing but blanks, which the job's own test for an empty
    // path would let through.
    if (params.sourcePath.trimmed().isEmpty() || params.destinationPath.trimmed().isEmpty()) {
        TessolMessageBox::warning(
            parent, errorTitle,
            QObject::tr("Choose the folder of the photos and the folder to save them in."), QMessageBox::Ok);
        return kBRErrEmptyPath;
    }
    if (!QFileInfo(params.sourcePath).isDir()) {
        TessolMessageBox::warning(parent, errorTitle,
                                  QObject::tr("The folder \"%1\" cannot be found.").arg(params.sourcePath),
                                  QMessageBox::Ok);
        return kVXErrNotFound;
    }
    // The job, the flag, the result and the host live in this call and are used by reference from
    // the work below, so they must stay in place until the job has ended.
    BRPortraitBatchJob job(params, mKind);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelButtonVisible(true);
    progress->setCancelEnabled(true);
    progress->setTitle(title);
    progress->setDelay(300);
    std::atomic<bool> cancel{false};
    std::atomic<VXResult> result{kVXNoErr};
    QTimer poll;
    // Copies the progress's cancel state into the atomic flag every 50 ms, so the job need not ask
    // the progress itself. The timer fires only while an event loop runs on this thread.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress->cancelled()) cancel = true;
    });
    poll.start(50);
    ProgressHost host(&cancel);
    // Without a thread to be had the batch runs here, without its loop.
    VXThreads::runBeside(
        "the portrait batch",
        [&] {
            // The result is stored before the progress is ended, so it is already there when the
            // waiting side goes on.
            result = job.run(&host);
            progress->endProgress();
        },
        [&] {
            progress->runProgressIndeterminate(noise ? QObject::tr("Gathering Noise Batch Work")
                                                     : QObject::tr("Gathering Portrait Batch Work"));
        });
    progress->endProgress();
    poll.stop();
    // Read only after the job has ended, as it fills these lists without a lock.
    mSucceeded = job.succeededOutputs();
    mSummary = job.summary();
    VXResult err = result.load();
    // A cancel that comes during the last photo is not seen by the job, which has no further photo
    // to test it before and returns kVXNoErr. It is turned into a cancel here.
    if (cancel.load() && err == kVXNoErr) err = kVXErrCancelled;
    // A cancelled batch shows no message, though its summary is kept. Photos that failed leave err
    // at kVXNoErr, so the user sees them only as a number in the plain summary.
    if (err != kVXErrCancelled) {
        QString text = mSummary;
        if (err != kVXNoErr)
            text = (noise ? QObject::tr("The noise batch stopped (status %1).\n%2")
                          : QObject::tr("The portrait batch stopped (status %1).\n%2"))
                       .arg(err)
                       .arg(mSummary);
        TessolMessageBox::information(parent, title, text, QMessageBox::Ok);
    }
    return err;
}
