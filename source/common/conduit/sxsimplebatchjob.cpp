#include "sxsimplebatchjob.h"

#include <QFileInfo>

#include <algorithm>

#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "SXStackDocBuilder.h"
#include "VXCoreStackDocSave.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProgress.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace {

constexpr const char* kBatchJobSource = "conduit/sxsimplebatchjob";

VXResult batchJobLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kBatchJobSource, line);
    return err;
}

// The file type of a source by its extension: PSD and PSB 4, JPEG 2, TIFF 3,
// PNG 8, DNG 9; 0 for anything else.
int32_t typeOfSource(const VXQtPath& path) {
    const QString ext = QFileInfo(path.toString()).suffix().toLower();
    if (ext == QLatin1String("psd") || ext == QLatin1String("psb")) return kVXImageFormatPSD;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return kVXImageFormatJPEG;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return kVXImageFormatTIFF;
    if (ext == QLatin1String("png")) return kVXImageFormatPNG;
    if (ext == QLatin1String("dng")) return kVXImageFormatDNG;
    return 0;
}

// Settings of the resize module come in two forms: the archive of a whole
// resize stack (its "Groups"), or the settings dictionary the module hands
// back when it is left in a host's run.
bool isStackArchive(const QByteArray& settings) {
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()),
                                       CFIndex(settings.size())));
    CFRef<CFPropertyListRef> root(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    return root && CFGetTypeID(root.get()) == CFDictionaryGetTypeID() &&
           CFDictionaryContainsKey(static_cast<CFDictionaryRef>(root.get()), CFSTR("Groups"));
}

struct ProgressOwner {
    VXProgress* progress = nullptr;
    ~ProgressOwner() {
        if (progress) VXProgressRelease(progress);
    }
};

} // namespace

VXResult SXSimpleBatchJob::buildDocCtrlr(GXStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(mSourcePath);
    if (!location) return batchJobLogged(kVXErrNullObject, __LINE__);
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    GXStackDocBuilder* b = builder.get();
    b->setThreads(std::max(1, VXProcessGetNumProcessors()));
    b->setLoadComposite(true);
    VXResult err = b->loadPhoto(location);
    location->Release();
    if (err) return batchJobLogged(err, __LINE__);
    if (isCancelled()) return kVXErrCancelled;
    // The batch's settings rule, not the ones saved with the photo.
    const bool archive = !mPhotoSettings.isEmpty() && isStackArchive(mPhotoSettings);
    b->setPhotoSettings(archive ? mPhotoSettings : QByteArray());
    GXStackDocCtrlr* made = nullptr;
    err = b->makeDocCtrlr(&made);
    GXStackDocCtrlrOwner doc(made);
    if (err) return batchJobLogged(err, __LINE__);
    if (archive && b->settingsFallback()) return batchJobLogged(b->settingsResult(), __LINE__);
    if (!archive && !mPhotoSettings.isEmpty()) {
        auto* layer = dynamic_cast<GXStackLayer*>(made->targetLayer());
        GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
        if (!stack) return batchJobLogged(kVXErrNullObject, __LINE__);
        CFRef<CFDataRef> data(CFDataCreate(nullptr,
                                           reinterpret_cast<const UInt8*>(mPhotoSettings.constData()),
                                           CFIndex(mPhotoSettings.size())));
        err = stack->loadPresetPrefs(data.get());
        // Settings that cannot be read are a failure of this file: the
        // batch never writes a result without the settings it was asked for.
        if (err == -1) err = kVXErrUnreadable;
        if (err) return batchJobLogged(err, __LINE__);
        if (GXStackBundleDocumentSize* size = stack->documentSizeBundle()) size->updateFromModel();
        made->setCanvasRectAt100(stack->origImageRectAt100());
    }
    *outCtrlr = doc.release();
    return kVXNoErr;
}

VXResult SXSimpleBatchJob::buildEditDocCtrlr(PCStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(mSourcePath);
    if (!location) return batchJobLogged(kVXErrNullObject, __LINE__);
    VXCoreStackDocBuilderOwner builder(new SXStackDocBuilder());
    auto* b = static_cast<SXStackDocBuilder*>(builder.get());
    b->setThreadCount(std::max(1, VXProcessGetNumProcessors()));
    b->setUseSandbox(true);
    VXResult err = b->loadDoc(location, nullptr, false);
    location->Release();
    if (err) return batchJobLogged(err, __LINE__);
    if (isCancelled()) return kVXErrCancelled;
    // The batch's settings rule, not the ones saved with the photo.
    CFRef<CFDataRef> data(mPhotoSettings.isEmpty()
                              ? nullptr
                              : CFDataCreate(nullptr,
                                             reinterpret_cast<const UInt8*>(mPhotoSettings.constData()),
                                             CFIndex(mPhotoSettings.size())));
    b->setPhotoSettings(data.get());
    PCStackDocCtrlr* made = nullptr;
    err = b->createDocCtrlr(&made);
    PCStackDocCtrlrOwner doc(made);
    if (err) return batchJobLogged(err, __LINE__);
    // Settings that cannot be read, or that hold filters this build lacks,
    // fail the file: the batch never writes a result without them.
    if (b->settingsResult()) return batchJobLogged(b->settingsResult(), __LINE__);
    if (VXResult refused = made->checkOutputRenderable()) return refused;
    // Face retouches belong to the faces of the photo they were made on:
    // on this photo they retouch its own faces (none when it shows none).
    PCStackCtrlr* stack = made->targetPCStackCtrlr();
    if (stack && stack->faceRetouchCount() > 0) {
        if (VXResult err = stack->retouchFacesOfPhoto(nullptr, [this](float) { return !isCancelled(); }))
            return batchJobLogged(err, __LINE__);
    }
    *outCtrlr = doc.release();
    return kVXNoErr;
}

VXResult SXSimpleBatchJob::chooseSave(const VXQtPath& source, const VXQtPath& output,
                                      const SXConduitFileOptions& options, const DocTraits& doc,
                                      SaveChoice* choice) {
    const QByteArray sourceText = source.toString().toUtf8();
    const bool raw = VXImageFormatGetTypeFromPath(sourceText.constData()) == kVXImageFormatCameraRaw &&
                     !VXImageFormatIsDNGRaw(sourceText.constData());
    SaveChoice c;
    if (raw || !output.isEmpty()) {
        c.profile = options.colorProfile();
        c.bitDepth = options.mBitDepth;
        c.fileType = options.mFileType;
        c.densityUnit = options.mResolutionUnits;
        c.resolution = options.mResolution;
    } else {
        c.profile = doc.profile ? doc.profile : options.colorProfile();
        c.densityUnit = doc.densityUnit;
        c.resolution = doc.resolution;
        c.bitDepth = doc.depth;
        c.fileType = typeOfSource(source);
        if (!c.fileType) c.fileType = options.mFileType;
    }
    // Type 0 keeps the source's format; a camera raw cannot be written, so
    // it becomes a TIFF.
    if (!c.fileType) c.fileType = raw ? kVXImageFormatTIFF : typeOfSource(source);
    if (!c.fileType) return batchJobLogged(kVXErrFormatUnknown, __LINE__);
    c.smartPhoto =
        options.mSmartPhoto && (c.fileType == kVXImageFormatPSD || c.fileType == kVXImageFormatPSB);

    c.target = output;
    if (c.target.isEmpty()) {
        // Beside the source, with the extension of the type written and a
        // name of its own: the source (or an earlier result) is never
        // overwritten.
        const std::vector<std::string> ext = VXImageFormatDescGetExtensionsByType(c.fileType);
        if (ext.empty()) return batchJobLogged(kVXErrFormatUnknown, __LINE__);
        c.target = VXQtPathUtils::createPathWithUniqueName(
            source.pathOnly().append(source.baseName() + QLatin1Char('.') +
                                     QString::fromStdString(ext.front())),
            true);
        if (c.target.isEmpty()) return batchJobLogged(kVXErrBadArgument, __LINE__);
    }
    *choice = c;
    return kVXNoErr;
}

VXResult SXSimpleBatchJob::save(VXCoreStackDocCtrlr* doc) {
    DocTraits traits;
    traits.depth = doc->docDepth();
    traits.densityUnit = doc->docDensityUnits();
    traits.resolution = doc->docResolutionX();
    traits.profile = doc->docColorProfile();
    SaveChoice choice;
    if (VXResult err = chooseSave(mSourcePath, mOutputPath, mFileOptions, traits, &choice)) return err;
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    VXCoreStackDocSave* s = saver.get();
    s->setFileType(choice.fileType);
    s->setBitDepth(choice.bitDepth);
    s->setDensityUnit(choice.densityUnit);
    s->setResolution(choice.resolution);
    s->setColorProfile(choice.profile);
    // Only an edit document has the settings a smart photo keeps.
    s->mSmartPhoto = choice.smartPhoto && dynamic_cast<PCStackDocCtrlr*>(doc);
    ProgressOwner progress;
    VXProgressCreate(&progress.progress);
    // The saver writes a temporary file beside the target and replaces the
    // target only once it is complete.
    if (VXResult err = s->save(nullptr, choice.target.toString(), doc, progress.progress))
        return batchJobLogged(err, __LINE__);
    mResultPath = choice.target;
    return kVXNoErr;
}

VXResult SXSimpleBatchJob::run() {
    // The edit module's settings open the photo as an edit document, the
    // resize module's as a resize document; no other module's.
    VXCoreStackDocCtrlr* made = nullptr;
    VXResult err = kVXNoErr;
    if (mPluginId == QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDProcess))) {
        PCStackDocCtrlr* edit = nullptr;
        err = buildEditDocCtrlr(&edit);
        made = edit;
    } else if (mPluginId == QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix))) {
        GXStackDocCtrlr* resize = nullptr;
        err = buildDocCtrlr(&resize);
        made = resize;
    } else {
        return kVXErrNotSupported;
    }
    VXCoreStackDocCtrlrOwner doc(made);
    if (!err && isCancelled()) err = kVXErrCancelled;
    if (!err) err = save(made);
    return err;
}

void SXSimpleBatchJob::finished(VXResult result) {
    if (result) {
        ProgressError error;
        error.message = QStringLiteral("Failed");
        error.kind = 3;
        error.code = result;
        mErrors.append(error);
    }
    if (mCompletion) mCompletion(this);
}
