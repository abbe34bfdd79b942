#include "brportraitbatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "SXPhotoBuilder.h"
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
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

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
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && SXImageFormatList::isSupportedExtension(entry.suffix()) &&
            !entry.completeBaseName().contains(QLatin1String("_Varnel")))
            paths << entry.absoluteFilePath();
    return paths;
}

using ExportParamsOwner = VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>>;

} // namespace

void BRPortraitBatchJob::setPhotoHookForTesting(PhotoHook h) {
    std::lock_guard<std::mutex> guard(hookLock());
    hook() = std::move(h);
}

BRPortraitBatchJob::BRPortraitBatchJob(const VXBatchSaveParams& params) : mParams(params) {
    // A stored type the dialog does not offer would give no extension: the
    // default type stands in.
    if (!VXBatchSaveDlg::isOfferedFileType(mParams.fileType)) {
        int32_t count = 0;
        mParams.fileType = VXBatchSaveDlg::fileTypes(&count)[0];
    }
    if (mParams.jpegQuality < 1 || mParams.jpegQuality > 100) mParams.jpegQuality = 80;
}

VXResult BRPortraitBatchJob::run(IBRBatchHost* host) {
    if (VXResult err = gather(host)) return err;
    return create(host);
}

VXResult BRPortraitBatchJob::gather(IBRBatchHost* host) {
    mSourcePaths.clear();
    mResults.clear();
    if (mParams.sourcePath.isEmpty() || mParams.destinationPath.isEmpty()) {
        mLog.logStatus(kBRErrEmptyPath,
                       QStringLiteral("Portrait Batch: the photos' folder or the save folder is empty"));
        return kBRErrEmptyPath;
    }
    const QFileInfo source(mParams.sourcePath);
    if (!source.isDir()) {
        mLog.logStatus(kVXErrNotFound,
                       QStringLiteral("Portrait Batch: no folder %1").arg(mParams.sourcePath));
        return kVXErrNotFound;
    }
    if (host) host->beginPhase(QObject::tr("Gathering Portrait Batch Work"), 0);
    QStringList folders{source.absoluteFilePath()};
    if (mParams.includeSubfolders) {
        // One level down only; the destination is never read back in.
        const QString destination = QFileInfo(mParams.destinationPath).absoluteFilePath();
        const QFileInfoList subs =
            QDir(source.absoluteFilePath())
                .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& sub : subs)
            if (!sub.isSymLink() && sub.absoluteFilePath() != destination) folders << sub.absoluteFilePath();
    }
    for (const QString& folder : folders) {
        if (host && host->isCancelled()) return kVXErrCancelled;
        mSourcePaths << photosIn(folder);
    }
    mLog.logStatus(kVXNoErr,
                   QStringLiteral("Portrait Batch: %1 photos in %2%3")
                       .arg(mSourcePaths.size())
                       .arg(mParams.sourcePath,
                            mParams.includeSubfolders ? QStringLiteral(" and its sub-folders") : QString()));
    return kVXNoErr;
}

VXResult BRPortraitBatchJob::create(IBRBatchHost* host) {
    if (!QDir().mkpath(mParams.destinationPath)) {
        mLog.logStatus(
            kVXErrNotFound,
            QStringLiteral("Portrait Batch: the folder %1 cannot be made").arg(mParams.destinationPath));
        return kVXErrNotFound;
    }
    const QString destination = QFileInfo(mParams.destinationPath).absoluteFilePath();
    if (host) host->beginPhase(QObject::tr("Creating Portrait Photos"), int32_t(mSourcePaths.size()));
    VXResult result = kVXNoErr;
    for (int32_t i = 0; i < mSourcePaths.size(); ++i) {
        if (host && host->isCancelled()) {
            result = kVXErrCancelled;
            break;
        }
        PhotoResult photo;
        photo.source = mSourcePaths.at(i);
        const QString output = outputPathFor(destination, photo.source, mParams.fileType);
        {
            std::lock_guard<std::mutex> guard(hookLock());
            if (hook()) photo.status = hook()(i, photo.source);
        }
        if (photo.status == kVXNoErr)
            photo.status =
                retouchPhoto(photo.source, output, mParams.fileType, mParams.jpegQuality, &photo.faces);
        if (photo.status == kVXNoErr) {
            photo.output = output;
            if (photo.faces == 0)
                mLog.logStatus(
                    kVXNoErr,
                    QStringLiteral("Portrait Batch: no faces in %1 (saved as it is)").arg(photo.source));
        } else {
            mLog.logStatus(photo.status, QStringLiteral("Portrait Batch: %1 failed").arg(photo.source));
        }
        mResults << photo;
        if (host) host->updatePhase(i + 1);
    }
    mLog.mFailureCount = failureCount();
    mLog.logStatus(result, summary());
    return result;
}

void BRPortraitBatchJob::uprightToStored(int32_t orientation, float width, float height, float* x, float* y) {
    const float u = *x, v = *y;
    switch (orientation) {
    case 2: // mirrored
        *x = width - u;
        break;
    case 3: // turned half round
        *x = width - u;
        *y = height - v;
        break;
    case 4: // mirrored upside down
        *y = height - v;
        break;
    case 5: // transposed
        *x = v;
        *y = u;
        break;
    case 6: // shown turned a quarter clockwise
        *x = v;
        *y = height - u;
        break;
    case 7: // transversed
        *x = width - v;
        *y = height - u;
        break;
    case 8: // shown turned a quarter anticlockwise
        *x = width - v;
        *y = u;
        break;
    default:
        break;
    }
}

VXResult BRPortraitBatchJob::findFacesUpright(VXImageRef image, int32_t orientation,
                                              std::vector<VXEffectsFace>* faces) {
    if (!image || !faces) return VX_LOG_EVENT(kVXErrBadArgument);
    if (orientation < 2 || orientation > 8) return VXEffectsFindFaces(image, faces);
    VXImageRef upright = nullptr;
    if (VXResult err = VXImageFormatOrientImage(image, orientation, &upright)) return VX_LOG_EVENT(err);
    VXImageOwner owned(upright);
    const VXRect uprightBounds = VXImageGetBounds(upright);
    std::vector<VXEffectsFace> found;
    if (VXResult err = VXEffectsFindFaces(upright, &found)) return err;
    const VXRect bounds = VXImageGetBounds(image);
    const float width = float(bounds.width), height = float(bounds.height);
    auto map = [&](float* x, float* y) {
        *x -= float(uprightBounds.x);
        *y -= float(uprightBounds.y);
        uprightToStored(orientation, width, height, x, y);
        *x += float(bounds.x);
        *y += float(bounds.y);
    };
    for (VXEffectsFace& face : found) {
        // The box's corners, the points one by one.
        float x0 = face.x, y0 = face.y, x1 = face.x + face.width, y1 = face.y + face.height;
        map(&x0, &y0);
        map(&x1, &y1);
        face.x = std::min(x0, x1);
        face.y = std::min(y0, y1);
        face.width = std::fabs(x1 - x0);
        face.height = std::fabs(y1 - y0);
        for (VXEffectsFacePoint* p : {&face.leftEye, &face.rightEye, &face.mouthLeft, &face.mouthRight})
            map(&p->x, &p->y);
    }
    *faces = std::move(found);
    return kVXNoErr;
}

QString BRPortraitBatchJob::outputPathFor(const QString& folder, const QString& source, int32_t fileType) {
    const QString ext = VXBatchSaveDlg::extensionForFileType(fileType);
    const QString base = VXQtPathUtils::uniqueBaseName(
        folder, QFileInfo(source).completeBaseName() + QStringLiteral("_Varnel"), {ext});
    return QDir(folder).filePath(base + QLatin1Char('.') + ext);
}

VXResult BRPortraitBatchJob::retouchPhoto(const QString& source, const QString& output, int32_t fileType,
                                          int32_t jpegQuality, int32_t* faces) {
    if (faces) *faces = 0;
    if (source.isEmpty() || output.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (QFileInfo::exists(output)) return VX_LOG_EVENT(kVXErrBadArgument); // never written over
    SXPhotoBuilder builder;
    builder.setLoadComposite(true);
    builder.setLoad16Bit(false);
    builder.setRenderNonDestructiveSettings(false);
    builder.setThreadCount(VXProcessGetNumProcessors());
    if (VXResult err = builder.load(VXQtPath(source), VXExploreKey())) return err; // logged where found
    VXDocRef doc = builder.doc();
    VXImageRef image = doc ? VXDocGetCompositeOrFirstLayerImage(doc) : nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrUnreadable);

    std::vector<VXEffectsFace> found;
    const int32_t orientation = builder.metadata() ? VXMetaDataGetOrientation(builder.metadata()) : 1;
    if (VXResult err = findFacesUpright(image, orientation, &found)) return err;
    if (faces) *faces = int32_t(found.size());

    ExportParamsOwner params(new VXCoreDocExportParams());
    params.get()->fileType = fileType;
    params.get()->jpegQuality = jpegQuality;
    params.get()->path = VXQtPath(output);
    params.get()->threads = std::max(1, VXProcessGetNumProcessors());
    if (builder.metadata()) params.get()->setMetaData(builder.metadata());

    VXDocOwner rendered;
    if (found.empty()) {
        VXCoreDocLayerStack stack(doc);
        if (VXResult err =
                VXCoreDocExporter::createDocFromStack(&stack, params.get(), false, nullptr, rendered.out()))
            return err;
    } else {
        // The photo's new settings: one retouch per face over the photo's
        // own rectangle (the pixels as the file stores them; the file's
        // orientation travels in its metadata).
        PCStackDocCtrlrOwner settings(new PCStackDocCtrlr());
        const VXRect bounds = VXImageGetBounds(image);
        if (VXResult err =
                settings.get()->initializeWithEmptyLayer(VXRect{0, 0, bounds.width, bounds.height}, 1))
            return VX_LOG_EVENT(err);
        PCStackCtrlr* stack = settings.get()->targetPCStackCtrlr();
        if (!stack) return VX_LOG_EVENT(kVXErrInternal);
        if (VXResult err = stack->addFaceRetouches(found, float(bounds.x), float(bounds.y))) return err;
        CFDataRef made = nullptr;
        if (VXResult err = settings.get()->createArchive(nullptr, made)) return VX_LOG_EVENT(err);
        CFRef<CFDataRef> archive(made);
        if (VXResult err = VXCoreDocExporter::createDocWithSettings(
                doc, archive.get(), VXExploreKey(), params.get(), false, nullptr, rendered.out()))
            return err;
    }
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    // The pixels are written as the file stores them, so the file's turn
    // goes with them (the exporter marks what it writes as upright): a
    // sideways photo is shown as its original is, not lying on its side.
    if (orientation >= 2 && orientation <= 8)
        if (VXMetaDataRef md = VXDocGetMetaData(rendered.get())) VXMetaDataSetOrientation(md, orientation);
    // Through a temporary file beside the output: a failed or stopped save
    // leaves no partial photo.
    return VXCoreDocExporter::saveDocument(params.get(), rendered.get(), nullptr);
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

int32_t BRPortraitBatchJob::withoutFacesCount() const {
    int32_t n = 0;
    for (const PhotoResult& r : mResults)
        if (r.status == kVXNoErr && r.faces == 0) ++n;
    return n;
}

QString BRPortraitBatchJob::summary() const {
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
    explicit ProgressHost(std::atomic<bool>* cancel) : mCancel(cancel) {}
    void beginPhase(const QString& title, int32_t count) override {
        TessolProgressMgr::sharedInstance()->beginStage(0, title, count);
    }
    void updatePhase(int32_t done) override { TessolProgressMgr::sharedInstance()->updateStage(done); }
    bool isCancelled() const override { return mCancel->load(); }

private:
    std::atomic<bool>* mCancel;
};

} // namespace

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
    dialog.setParams(storedParams());
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    const VXBatchSaveParams params = dialog.params();
    storeParams(params);
    return runWithParams(parent, params);
}

VXResult BRPortraitBatchMgr::runWithParams(QWidget* parent, const VXBatchSaveParams& params) {
    mSucceeded.clear();
    mSummary.clear();
    const QString title = QObject::tr("Portrait Batch");
    if (params.sourcePath.trimmed().isEmpty() || params.destinationPath.trimmed().isEmpty()) {
        TessolMessageBox::warning(
            parent, QObject::tr("Portrait Batch Error"),
            QObject::tr("Choose the folder of the photos and the folder to save them in."), QMessageBox::Ok);
        return kBRErrEmptyPath;
    }
    if (!QFileInfo(params.sourcePath).isDir()) {
        TessolMessageBox::warning(parent, QObject::tr("Portrait Batch Error"),
                                  QObject::tr("The folder \"%1\" cannot be found.").arg(params.sourcePath),
                                  QMessageBox::Ok);
        return kVXErrNotFound;
    }
    BRPortraitBatchJob job(params);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelButtonVisible(true);
    progress->setCancelEnabled(true);
    progress->setTitle(title);
    progress->setDelay(300);
    std::atomic<bool> cancel{false};
    std::atomic<VXResult> result{kVXNoErr};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress->cancelled()) cancel = true;
    });
    poll.start(50);
    ProgressHost host(&cancel);
    std::thread worker([&] {
        result = job.run(&host);
        progress->endProgress();
    });
    progress->runProgressIndeterminate(QObject::tr("Gathering Portrait Batch Work"));
    progress->endProgress();
    worker.join();
    poll.stop();
    mSucceeded = job.succeededOutputs();
    mSummary = job.summary();
    VXResult err = result.load();
    if (cancel.load() && err == kVXNoErr) err = kVXErrCancelled;
    if (err != kVXErrCancelled) {
        QString text = mSummary;
        if (err != kVXNoErr)
            text = QObject::tr("The portrait batch stopped (status %1).\n%2").arg(err).arg(mSummary);
        TessolMessageBox::information(parent, title, text, QMessageBox::Ok);
    }
    return err;
}
