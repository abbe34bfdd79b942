// The open document's I/O: putting the layers of a decoded file into the
// document, writing it to a file, the export entry point and documents at a
// reduced mip level.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SXFileMode.h"

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

#include "SXDoc.h"
#include "SXEmitter.h"
#include "VXCoreDocExporter.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

// A failure an operation of the document finds itself: one line naming the
// operation. Codes that come back from the calls it makes were logged where
// they were found and are passed up as they are.
VXResult logFoundInIO(VXResult code, const char* literal) {
    VXLogWithParams(kVXLogInitFailure, "SXDoc", code, "%s", literal);
    return code;
}

// A unique, empty temporary file of the application's own kind in a
// folder; the write goes there so the target is only touched by the final
// rename, and a kill leaves nothing the next writer does not remove.
VXResult createTempFileIn(const QString& folder, QString* out) {
    std::string path;
    const int fd = VXFileMgr::createTempFile(QFile::encodeName(folder).toStdString(), std::string(), &path);
    if (fd < 0) return VX_LOG_EVENT(kVXErrFileWrite);
    ::close(fd);
    *out = QFile::decodeName(QByteArray::fromStdString(path));
    return kVXNoErr;
}

// Moves the written file over the target in one step (same folder).
VXResult renameOver(const QString& temp, const QString& target) {
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        return VX_LOG_EVENT(kVXErrFileWrite);
    return kVXNoErr;
}

SXDoc::FileReplacer gReplacer = nullptr;
QString (*sDocEditProfileName)() = nullptr;

VXResult replaceFileWithFile(const QString& temp, const QString& target) {
    SXFileMode::settle(temp, target);
    return gReplacer ? gReplacer(temp, target) : renameOver(temp, target);
}

// What a layer's library mask held before a layered write put the effective
// mask in its place.
struct MaskSwap {
    VXLayerRef layer = nullptr; // not retained (the document holds it)
    VXImageOwner previous;      // null: the mask was made for the write
    bool swapped = false;
};

// The image of a document that is one visible, opaque, normal, unmasked
// layer covering the whole document (retained); null otherwise.
VXImageRef plainSingleLayerImage(VXDocRef doc) {
    if (!doc || VXDocGetLayerCount(doc) != 1) return nullptr;
    VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
    VXImageRef image = VXLayerGetImage(layer);
    if (!image || !VXLayerGetVisible(layer) || VXLayerGetOpacity(layer) != 255 ||
        VXLayerGetBlend(layer) != 0 || VXLayerGetLayerMask(layer))
        return nullptr;
    const VXRect b = VXDocGetBounds(doc);
    const VXRect ib = VXImageGetBounds(image);
    const VXRect lb = VXLayerGetBounds(layer);
    if (ib.x != 0 || ib.y != 0 || ib.width != b.width || ib.height != b.height) return nullptr;
    if (lb.x != 0 || lb.y != 0 || lb.width != b.width || lb.height != b.height) return nullptr;
    if (VXImageGetDepth(image) != VXDocGetDepth(doc) ||
        VXImageGetColorSpaceType(image) != VXDocGetColorSpaceType(doc))
        return nullptr;
    return VXImageRetain(image);
}

} // namespace

void SXDoc::setFileReplacer(FileReplacer replacer) {
    gReplacer = replacer;
}

// --- Loading ------------------------------------------------------------------------------

VXResult SXDoc::loadNativeDoc(VXDocRef source, int32_t mode, int32_t insertIndex, int32_t rawOnly,
                              bool takeComposite) {
    constexpr const char* kLiteral = "SXDoc::loadNativeDoc() ";
    if (!source) return logFoundInIO(kVXErrNullObject, kLiteral);
    VXLayerRef sourceTarget = VXDocGetTargetLayer(source);
    const int32_t sourceTargetIndex = sourceTarget ? VXDocGetIndexOfLayer(source, sourceTarget) : -1;

    // Pixels read anew are as their file stores them.
    if (mode == 0 || mode == 1) mPixelsTurnedAsShown = false;
    if ((mode == 0 || mode == 1) && !mLayers.empty()) {
        const int32_t count = int32_t(mLayers.size());
        SXEmitter::instance()->emitDocModel(SXDocModelMsg(1, mDocId, 0, 0, count));
        for (int32_t i = count - 1; i >= 0; --i)
            removeLayer(mLayers[size_t(i)], i);
        clearTargetLayer();
        SXEmitter::instance()->emitDocModel(SXDocModelMsg(2, mDocId, 0, 0, count));
    }
    const int32_t originalDepth = VXDocGetOriginalDepth(source);
    VXDocOwner normalized;
    VXResult err = VXDocCreateNormalizedDoc(source, 0, normalized.out());
    if (err) return err;
    // A document without a profile is taken as sRGB.
    if (!VXDocGetColorProfile(normalized) && VXDocGetColorSpaceType(normalized) == kVXColorSpaceRGB) {
        VXColorProfileOwner srgb;
        if (VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) == kVXNoErr)
            VXDocSetColorProfile(normalized, srgb);
    }
    int32_t addFlags = 0;
    if (mode == 0) {
        VXDocOwner empty;
        err = VXDocCreateEmptyLayerDoc(normalized, empty.out());
        if (err) return err;
        setDocument(empty);
        // A raw photo's record comes with its photo; renders never read it.
        VXDocSetRawRecord(mDocument, VXDocGetRawRecord(source));
        if (takeComposite) VXDocSetCompositeImage(mDocument, VXDocGetCompositeOrFirstLayerImage(source));
        if (!QFileInfo(QString::fromStdString(VXDocGetPath(mDocument))).suffix().isEmpty()) mUntitled = false;
        mOriginalDepth = originalDepth;
    } else if (mode == 1) {
        addFlags = 1;
    } else {
        err = VXDocConvertColorProfile(normalized, colorProfile(), VXProcessGetNumProcessors());
        if (err) return err;
    }
    VXDocOwner depthDoc;
    err = CreateNormalizedBitDepthDoc(normalized, depthDoc.out());
    if (!err && !(rawOnly == 1 && mRawData)) {
        err = loadLayers(depthDoc, mode, insertIndex, addFlags);
        if (!err && mode == 0) {
            if (sourceTargetIndex >= 0) setTargetLayerIndex(sourceTargetIndex);
            if (!mTargetLayer) {
                VXLayerRef libraryTarget = VXDocGetTargetLayer(mDocument);
                if (libraryTarget) setTargetLayerIndex(VXDocGetIndexOfLayer(mDocument, libraryTarget));
            }
        } else if (!err && mode == 1) {
            VXDocSetBounds(mDocument, VXDocGetBounds(normalized));
        }
    }
    return err;
}

VXResult SXDoc::loadLayers(VXDocRef source, int32_t mode, int32_t insertIndex, int32_t addFlags) {
    if (!source)
        return logFoundInIO(kVXErrNullObject, "SXDoc::loadLayers() There was an issue loading layers");
    if (insertIndex < 0) insertIndex = int32_t(mLayers.size());
    const int32_t count = VXDocGetLayerCount(source);
    int32_t inserted = 0;
    VXResult err = kVXNoErr;
    for (int32_t i = 0; i < count; ++i) {
        SXLayer* layer = new SXLayer();
        err = layer->Initialize(VXDocGetLayerAtIndex(source, i), false);
        if (err) {
            qDebug("    layer->Initialize failed");
            layer->Release();
            break;
        }
        err = insertLayer(layer, insertIndex + i, false, addFlags);
        layer->Release();
        if (err) break;
        ++inserted;
    }
    if (mode == 0 && inserted > 0) mModified = 0;
    return err;
}

VXResult SXDoc::CreateNormalizedBitDepthDoc(VXDocRef source, VXDocRef* out) {
    *out = nullptr;
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t wanted = mDocument ? VXDocGetDepth(mDocument) : VXDocGetDepth(source);
    if (VXDocGetDepth(source) == wanted) {
        *out = VXDocRetain(source);
        return kVXNoErr;
    }
    VXDocOwner doc(VXDocCreateWithParams(VXDocGetBounds(source), VXDocGetColorSpaceType(source), wanted,
                                         VXDocGetPlanes(source), VXDocGetDensityUnit(source),
                                         VXDocGetDensityX(source), VXDocGetDensityY(source)));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXDocSetColorProfile(doc, VXDocGetColorProfile(source));
    VXDocSetMetaData(doc, VXDocGetMetaData(source));
    VXDocSetPath(doc, VXDocGetPath(source).c_str());
    for (int32_t i = 0; i < VXDocGetLayerCount(source); ++i) {
        VXLayerRef from = VXDocGetLayerAtIndex(source, i);
        if (!VXLayerGetImage(from)) VXLayerCreateImage(from);
        VXImageRef image = VXLayerGetImage(from);
        VXLayerOwner layer(VXLayerCreateWithParams(VXLayerGetName(from).c_str(),
                                                   VXDocGetColorSpaceType(source), wanted,
                                                   VXLayerGetBounds(from), 1, 0));
        VXImageOwner converted;
        VXResult err = layer ? VXImageConvertToDepth(image, wanted, converted.out()) : kVXErrNoMemory;
        if (!err) err = VXLayerSetImage(layer, converted);
        converted.reset();
        if (!err) {
            VXLayerSetVisible(layer, VXLayerGetVisible(from));
            VXLayerSetOpacity(layer, VXLayerGetOpacity(from));
            VXLayerSetBlend(layer, VXLayerGetBlend(from));
            VXMaskRef mask = VXLayerGetLayerMask(from);
            if (mask && VXMaskGetImage(mask)) {
                VXImageOwner maskImage;
                err = VXImageConvertToDepth(VXMaskGetImage(mask), wanted, maskImage.out());
                if (!err) err = VXLayerCreateLayerMask2(layer, maskImage);
            }
        }
        if (!err) err = VXDocAddLayer(doc, layer, i, 0);
        if (err) return err;
    }
    *out = doc.release();
    return kVXNoErr;
}

// --- Saving ---------------------------------------------------------------------------------

// The catalog's record of the document's photo: by its source key, else by
// the path it came from. Null (and 0) when there is no catalog or no record.
static VXResult catalogPhotoCopy(const VXExploreKey& sourceKey, const VXQtPath& path,
                                 VXExplorePhoto** photo) {
    *photo = nullptr;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return kVXNoErr;
    VXExploreKey key = sourceKey;
    if (!key.isValid()) {
        if (path.isEmpty()) return kVXNoErr;
        if (service->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) return kVXNoErr; // not catalogued
    }
    if (VXResult err = service->readPhotoCopy(key, photo)) return err;
    return kVXNoErr;
}

VXResult SXDoc::catalogColorProfile(VXColorProfileRef* out) const {
    *out = nullptr;
    VXExplorePhoto* photo = nullptr;
    VXResult err = catalogPhotoCopy(mSourceKey, mSourcePath.isEmpty() ? path() : mSourcePath, &photo);
    if (err) return err;
    const uint32_t code = photo && photo->hasMetadata() ? uint32_t(photo->metadata().colorProfileEnum) : 0;
    if (photo) photo->Release();
    if (code == kVXColorProfileProPhoto22) {
        // The working space stored as a photo's profile is a wrong entry.
        VXLogWithParams(1, "SXDoc", 0, "Color profile for %s is stored wrong in database (ProPhoto 22)",
                        (mSourcePath.isEmpty() ? path() : mSourcePath).filename().toUtf8().constData());
    } else if (code == 1) {
        if (sDocEditProfileName) {
            const QString name = sDocEditProfileName();
            if (!name.isEmpty()) {
                err = VXColorProfileCreateWithName(name.toUtf8().constData(), out);
                return err;
            }
        }
    } else if (code != 0) {
        if (VXColorProfileCreateStandard(code, out) == kVXNoErr && *out) return kVXNoErr;
    }
    return VXColorProfileCreateStandard(kVXColorProfileSRGB, out);
}

VXResult SXDoc::catalogMetadataCopy(VXMetaDataRef* out) const {
    *out = nullptr;
    VXExplorePhoto* photo = nullptr;
    VXResult err = catalogPhotoCopy(mSourceKey, mSourcePath.isEmpty() ? path() : mSourcePath, &photo);
    if (err || !photo) return err;
    if (photo->hasMetadata()) err = VXExploreMetadataCreateVXMetaData(photo->metadata(), out);
    photo->Release();
    return err;
}

VXResult SXDoc::mergeCatalogMetadata(VXDocRef document) const {
    if (!document) return VX_LOG_EVENT(kVXErrBadArgument);
    VXMetaDataOwner catalog;
    if (VXResult err = catalogMetadataCopy(catalog.out())) return err;
    if (!catalog) return kVXNoErr;
    VXMetaDataRef metadata = VXDocGetMetaData(document);
    if (!metadata) {
        VXMetaDataOwner fresh;
        if (VXResult err = VXMetaDataCreate(fresh.out())) return err;
        VXDocSetMetaData(document, fresh);
        metadata = VXDocGetMetaData(document);
    }
    // The camera texts are merged as one group: a text the catalog does not
    // know keeps the file's, so the merge never blanks one.
    std::string make = VXMetaDataGetMakeCopy(catalog), model = VXMetaDataGetModelCopy(catalog),
                lens = VXMetaDataGetLensCopy(catalog);
    if (!make.empty() || !model.empty() || !lens.empty()) {
        if (make.empty()) make = VXMetaDataGetMakeCopy(metadata);
        if (model.empty()) model = VXMetaDataGetModelCopy(metadata);
        if (lens.empty()) lens = VXMetaDataGetLensCopy(metadata);
        VXMetaDataSetCameraTexts(catalog, make, model, lens);
    }
    VXResult err = VXMetaDataMerge(metadata, catalog);
    if (!err && !VXMetaDataGetLensMakeCopy(catalog).empty())
        VXMetaDataSetLensMake(metadata, VXMetaDataGetLensMakeCopy(catalog));
    return err;
}

void SXDoc::setDocEditProfileNameProvider(QString (*provider)()) {
    sDocEditProfileName = provider;
}

VXResult SXDoc::prepareFlatDocument(VXDocRef document) {
    if (!document) return VX_LOG_EVENT(kVXErrBadArgument);
    VXMetaDataRef metadata = VXDocGetMetaData(document);
    if (!metadata) {
        VXMetaDataOwner fresh;
        if (VXMetaDataCreate(fresh.out()) == kVXNoErr) VXDocSetMetaData(document, fresh);
        metadata = VXDocGetMetaData(document);
        if (!metadata) return VX_LOG_EVENT(kVXErrNullObject);
    }
    for (VXLayerRef layer : VXDocGetLayers(document)) {
        VXImageRef image = VXLayerGetImage(layer);
        if (!image) continue;
        const VXRect ib = VXImageGetBounds(image);
        VXRect lb = VXLayerGetBounds(layer);
        if (lb.width != ib.width || lb.height != ib.height) {
            lb.width = ib.width;
            lb.height = ib.height;
            VXLayerSetBounds(layer, lb);
        }
    }
    if (VXImageRef image = VXDocGetCompositeOrFirstLayerImage(document)) {
        const VXRect b = VXImageGetBounds(image);
        VXDocSetBounds(document, VXRect{0, 0, b.width, b.height});
        VXMetaDataSetDimensions(metadata, b.width, b.height);
        VXMetaDataSetOrientation(metadata, 1);
        if (!VXDocGetThumbnail(document)) {
            VXImageOwner thumb;
            if (VXResult err = VXImageFormatCreateThumbnailFromImage(image, 160, 120, thumb.out()))
                return err;
            VXDocSetThumbnail(document, thumb);
            VXMetaDataSetThumbnail(metadata, thumb);
        }
    }
    return kVXNoErr;
}

VXResult SXDoc::updateCatalog(const VXQtPath& path, VXDocRef written) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return kVXNoErr; // no catalog in this run: nothing to tell
    bool found = false;
    if (VXResult err = service->discoverPhoto(path, &found)) return err;
    VXExploreKey key;
    if (!found || service->keyFromPath(path, &key) != kVXNoErr) return VX_LOG_EVENT(kVXErrNoMemory);
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = service->readPhotoCopy(key, &photo)) return err;
    if (!photo) return VX_LOG_EVENT(kVXErrNoMemory);
    // The catalog takes the written file's metadata and size.
    VXExploreMetadata properties = photo->metadata();
    if (written && VXDocGetMetaData(written))
        VXExploreMetadataFromVXMetaData(VXDocGetMetaData(written), &properties);
    const VXRect b = written ? VXDocGetBounds(written) : VXRect{0, 0, 0, 0};
    properties.width = b.width;
    properties.height = b.height;
    photo->setMetadata(properties);
    photo->setDimensions(b.width, b.height);
    VXResult err = service->update(photo, kVXExploreWriteProperties | kVXExploreWriteDimensions, QString());
    photo->Release();
    return err;
}

VXResult SXDoc::applyPreset(const VXNDPresetWrapper& preset, VXImageRef composite, VXImageRef* out,
                            int32_t* photoOrientation) const {
    *out = nullptr;
    *photoOrientation = 1;
    // The catalog knows how the photo is turned; a document outside the
    // catalog says it itself.
    VXMetaDataOwner catalog;
    if (VXResult err = catalogMetadataCopy(catalog.out())) return err;
    VXMetaDataRef metadata = catalog ? catalog.get() : VXDocGetMetaData(mDocument);
    if (metadata) *photoOrientation = std::max(1, VXMetaDataGetOrientation(metadata));
    // Settings that cannot be rendered fail the save: a file written
    // without them would look like the edited photo and is not.
    VXNDService* service = VXNDService::sharedInstanceAddRef();
    if (!service)
        return logFoundInIO(kVXErrCatalogUnavailable,
                            "SXDoc::save() the settings service is not running, so the photo's settings "
                            "cannot be rendered; nothing was written");
    VXNDApplyParams params;
    params.preset = preset.preset();
    params.documentBounds = VXDocGetBounds(mDocument);
    params.orientation = *photoOrientation;
    params.colorProfile = colorProfile();
    params.threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    params.depth = 16;
    params.rawData = VXDocGetRawData(mDocument);
    if (!params.rawData) params.sourceImage = composite;
    VXResult err = service->applySync(&params, out);
    service->Release();
    if (err == kVXErrCancelled) return err;
    if (err)
        return logFoundInIO(err, "SXDoc::save() the photo's settings could not be rendered; nothing was "
                                 "written");
    if (!*out)
        return logFoundInIO(kVXErrNullObject,
                            "SXDoc::save() the render of the photo's settings gave no picture; nothing was "
                            "written");
    return kVXNoErr;
}

VXResult SXDoc::placeOnCanvas(const VXRect& canvas, const char* name, VXImageOwner* pixels) {
    const VXRect layer = VXImageGetBounds(pixels->get());
    if (VXRectEqual(layer, canvas)) return kVXNoErr;
    VXImageOwner placed;
    if (VXResult err = VXImageCreateWithParams2(
            canvas, VXImageGetDepth(pixels->get()), VXImageGetNumPlanes(pixels->get()),
            VXImageGetColorSpaceType(pixels->get()), std::max(1, VXImageGetTransparency(pixels->get())),
            kVXImageInterleaved, placed.out()))
        return err;
    if (name) VXImageSetName(placed.get(), name);
    if (VXResult err = VXImageFill(placed.get(), 0)) return err;
    VXRect common;
    if (VXRectIntersect(canvas, layer, &common))
        if (VXResult err = VXImageBlit(pixels->get(), common, placed.get(), common, 0)) return err;
    *pixels = std::move(placed);
    return kVXNoErr;
}

VXResult SXDoc::turnPixelsAsShown(int32_t* shownOut) {
    if (shownOut) *shownOut = 1;
    VXDocRef native = mDocument;
    if (!native) return VX_LOG_EVENT(kVXErrNullObject);
    // A raw photo's decoder turns its pixels already; a render of saved
    // settings is turned as shown.
    if (mPixelsTurnedAsShown || hasRawData()) return kVXNoErr;
    // A copy made for the edit has no catalog record of its own: the photo
    // it was made from says how it is shown.
    VXExploreKey key = exploreKey();
    if (!key.isValid()) key = sourceKey();
    if (!key.isValid() && !sourcePath().isEmpty())
        key = VXExploreKey(sourcePath().toString(), VXExploreKey::kOriginClient);
    const int32_t shown = VXCoreDocExporter::shownOrientation(key, VXDocGetMetaData(native));
    if (shown == 1) return kVXNoErr;
    const int32_t direction = VXMetaDataCalcRotateDirection(shown, 1);
    const VXRect canvas = bounds();
    const bool quarter = shown >= 5;
    const VXRect upright{0, 0, quarter ? canvas.height : canvas.width,
                         quarter ? canvas.width : canvas.height};

    std::vector<std::pair<int32_t, VXImageOwner>> turnedLayers;
    for (int32_t i = 0; i < layerCount(); ++i) {
        const int32_t id = layerIdAtIndex(i);
        VXImageOwner pixels;
        if (VXResult err = layerPixels(id, 0, kKMFPixelsRead, pixels.out())) return err;
        if (!pixels) return VX_LOG_EVENT(kVXErrNoTargetLayer);
        // A layer off the canvas is placed on it first, so it turns with
        // the canvas.
        if (VXResult err = placeOnCanvas(canvas, nullptr, &pixels)) return err;
        VXImageOwner turned;
        if (VXResult err = VXImageCreateRotatedImage(pixels.get(), direction, turned.out()))
            return VX_LOG_EVENT(err);
        if (!turned) return VX_LOG_EVENT(kVXErrNoMemory);
        turnedLayers.emplace_back(id, std::move(turned));
    }
    VXImageOwner composite;
    if (VXImageRef old = VXDocGetCompositeImage(native))
        if (VXResult err = VXImageCreateRotatedImage(old, direction, composite.out()))
            return VX_LOG_EVENT(err);

    VXDocSetBounds(native, upright);
    for (auto& [id, image] : turnedLayers) {
        if (VXResult err = setLayerImage(id, image.get(), VXImageGetBounds(image.get()))) return err;
        (void)layerChanged(id, VXImageGetBounds(image.get()), kKMFChangeAll);
    }
    VXDocSetCompositeImage(native, composite.get());
    if (VXMetaDataRef metadata = VXDocGetMetaData(native)) {
        VXMetaDataSetOrientation(metadata, 1);
        VXMetaDataSetDimensions(metadata, upright.width, upright.height);
    }
    mPixelsTurnedAsShown = true;
    if (shownOut) *shownOut = shown;
    return kVXNoErr;
}

VXResult SXDoc::applyEditSettings(CFDataRef settings, int32_t threads, bool useGPU, bool layered,
                                  VXProgress* progress) {
    if (!settings) return logFoundInIO(kVXErrBadArgument, "SXDoc::applyEditSettings() ");
    if (!mDocument) return logFoundInIO(kVXErrNullObject, "SXDoc::applyEditSettings() ");
    auto* params = new VXCoreDocExportParams();
    params->threads = std::max(1, threads);
    params->useGPU = useGPU;
    VXDocOwner rendered;
    const VXExploreKey key = exploreKey();
    const VXQtPath source = sourcePath();
    VXResult err = VXCoreDocExporter::createDocWithSettings(mDocument, settings, key, params, layered,
                                                            progress, rendered.out());
    params->Release();
    if (!err) err = loadNativeDoc(rendered.get(), 0, -1, 0, true);
    if (err) return err == kVXErrCancelled ? err : logFoundInIO(err, "SXDoc::applyEditSettings() ");
    mPixelsTurnedAsShown = true;
    setExploreKey(key);
    setSourcePath(source);
    return kVXNoErr;
}

VXResult SXDoc::save(const VXQtPath& path, const SXDocSaveOptions& options, VXProgress* progress) {
    constexpr const char* kLiteral = "SXDoc::save() ";
    // A format-options dialog that was cancelled answers quality -1: that is
    // the user's cancel, not a request for the lowest quality.
    if (options.quality < 0) return kVXErrCancelled;
    if (path.isEmpty()) return logFoundInIO(kVXErrBadArgument, kLiteral);
    if (!mDocument) return logFoundInIO(kVXErrNullObject, kLiteral);
    const QString target = path.toString();
    const QString folder = QFileInfo(target).absolutePath();
    int32_t fileType = options.fileType ? options.fileType
                                        : VXImageFormatGetTypeFromPath(QFile::encodeName(target).constData());
    if (fileType == 0) return logFoundInIO(kVXErrFormatUnknown, kLiteral);
    const bool layered = fileType == kVXImageFormatPSD || fileType == kVXImageFormatPSB;
    // A layered file whose groups, text, adjustments or damaged layers could
    // not be read still holds them; this document does not. Writing over that
    // file would lose them without a word, so the save fails and the user
    // can save the document elsewhere.
    if (VXDocGetStatus(mDocument) == kVXDocStatusUnsupportedElements) {
        const QString original =
            QFileInfo(QString::fromStdString(VXDocGetPath(mDocument))).canonicalFilePath();
        if (!original.isEmpty() && original == QFileInfo(target).canonicalFilePath())
            return logFoundInIO(kVXErrWouldLoseElements,
                                "SXDoc::save() the file holds elements that were not read ");
    }

    // A flattened copy is a new file beside the layered original: written
    // over the file the layers came from it would lose them.
    if (options.flatCopy && mLayers.size() > 1) {
        const QString original =
            QFileInfo(QString::fromStdString(VXDocGetPath(mDocument))).canonicalFilePath();
        if (!original.isEmpty() && original == QFileInfo(target).canonicalFilePath())
            return logFoundInIO(kVXErrWouldLoseElements,
                                "SXDoc::save() a flattened copy would replace its layered original ");
    }

    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    // A single plain layer covering the document is its own composite;
    // anything else is flattened.
    bool compositeShared = false;
    VXImageOwner composite(plainSingleLayerImage(mDocument));
    VXResult err = kVXNoErr;
    if (composite)
        compositeShared = true;
    else
        err = VXDocCreateFlattenedImage(mDocument, composite.out());
    if (!err && !composite) err = logFoundInIO(kVXErrUnreadable, kLiteral);
    if (err) return err;

    QString temp;
    VXImageFormatOptionsOwner formatOptions;
    VXDocOwner written;
    VXColorProfileOwner profile(VXColorProfileRetain(colorProfile()));
    VXColorProfileOwner targetProfile; // set when the file is written in another profile
    std::vector<MaskSwap> swaps;

    // Settings to bake in are rendered by the settings service. A render
    // that fails ends the save before anything is written.
    bool settingsApplied = false;
    if (options.preset) {
        VXImageOwner rendered;
        int32_t photoOrientation = 1;
        err = applyPreset(*options.preset, composite, rendered.out(), &photoOrientation);
        if (!err) {
            composite = std::move(rendered);
            compositeShared = false;
            // The render answers in the profile it was asked for, the
            // photo's own (`profile` already).
            settingsApplied = true;
            if (VXDocGetRawData(mDocument)) {
                // Raw data is rendered upright: a quarter-turned photo has
                // its width and height exchanged.
                if (photoOrientation == 6 || photoOrientation == 8) {
                    const VXRect b = VXDocGetBounds(mDocument);
                    VXDocSetBounds(mDocument, VXRect{b.x, b.y, b.height, b.width});
                }
            }
        }
        if (err) return err;
    }

    err = createTempFileIn(folder, &temp);
    if (!err) err = VXImageFormatOptionsCreate(formatOptions.out());
    if (!err) VXImageFormatOptionsSetJpegQuality(formatOptions, std::max(1, std::min(100, options.quality)));
    // Colour conversion to the profile the photo is kept in.
    if (!err && options.convertProfile) {
        const uint32_t code = VXColorProfileGetStandard(profile);
        if ((code == 1 && keepProfile() == 0) || code == kVXColorProfileProPhoto22 || code == 0 ||
            settingsApplied || options.colorProfile) {
            if (options.colorProfile)
                targetProfile.reset(VXColorProfileRetain(options.colorProfile));
            else
                err = catalogColorProfile(targetProfile.out());
            if (targetProfile && (!profile || VXColorProfileEqual(profile, targetProfile)))
                targetProfile.reset();
        }
    }
    // The conversion applies to what is written, never to the open
    // document: its layers stay in their profile and keep their tag.
    if (!err && targetProfile && (options.flatCopy || !layered)) {
        if (compositeShared) {
            VXImageOwner own;
            err = VXImageCreateCopy(composite, own.out());
            composite = std::move(own);
            compositeShared = false;
        }
        if (!err)
            err = VXColorProfileConvertProfile(profile, targetProfile, composite, composite,
                                               VXImageGetBounds(composite), 2);
    }
    if (!err) VXDocSetCompositeImage(mDocument, composite);
    if (!err) {
        if (options.flatCopy || !layered) {
            err = VXDocCreateNormalizedDoc(mDocument, 1, written.out());
            if (!err && targetProfile) VXDocSetColorProfile(written, targetProfile);
            if (!err) err = mergeCatalogMetadata(written);
            if (!err && options.flatCopy) err = prepareFlatDocument(written);
        } else {
            // The effective mask of each layer goes into its library layer
            // for the time of the write.
            for (SXLayer* layer : mLayers) {
                VXImageOwner maskImage;
                if (VXResult e = layerMaskImage(layer, maskImage.out())) {
                    err = e;
                    break;
                }
                if (!maskImage) continue;
                MaskSwap swap;
                swap.layer = layer->documentLayer();
                VXMaskRef mask = VXLayerGetLayerMask(swap.layer);
                if (mask) {
                    swap.previous.reset(VXImageRetain(VXMaskGetImage(mask)));
                    err = VXMaskSetImage(mask, maskImage);
                } else {
                    err = VXLayerCreateLayerMask2(swap.layer, maskImage);
                }
                swap.swapped = err == kVXNoErr;
                swaps.push_back(std::move(swap));
                if (err) break;
            }
        }
    }
    if (!err && layered && !options.flatCopy) {
        if (targetProfile) {
            // A converted copy (with the masks put in above) is written.
            err = VXDocCreateCopy(mDocument, written.out());
            if (!err) err = VXDocConvertColorProfile(written, targetProfile, VXProcessGetNumProcessors());
        } else {
            written.reset(VXDocRetain(mDocument));
        }
        if (!err) err = mergeCatalogMetadata(written);
    }
    if (!err)
        err = VXImageFormatSaveDoc(QFile::encodeName(temp).constData(), fileType, formatOptions, written,
                                   progress);
    // Masks come out again whether or not the write worked.
    for (MaskSwap& swap : swaps) {
        if (!swap.swapped) continue;
        if (swap.previous)
            VXMaskSetImage(VXLayerGetLayerMask(swap.layer), swap.previous);
        else
            VXLayerRemoveLayerMask(swap.layer);
    }
    swaps.clear();
    // The file goes over the target only once it is complete; the document
    // takes the new path and clean state only once it is there, so a failed
    // move leaves it modified and the old file as it was.
    if (!err) err = replaceFileWithFile(temp, target);
    if (!err) {
        if (!options.flatCopy) {
            setDocumentPath(path);
            // The new file holds all the document holds.
            VXDocSetStatus(mDocument, kVXDocStatusOK);
            mModified = 0;
            mUntitled = false;
            ++mSavedCount;
        }
        // A catalog that cannot take the news was logged by the catalog and
        // does not undo the written file.
        updateCatalog(path, written);
        // A preview cached for the old file would show what is no longer
        // there. An XMP sidecar beside the file is left alone: the file
        // takes only some of its properties (through the catalog), so
        // removing it would lose the rest.
        if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstanceAddRef()) {
            if (!previews->isShutDown()) previews->emptyMemoryCache({target});
            previews->Release();
        }
    }
    VXDocSetCompositeImage(mDocument, nullptr);
    if (!temp.isEmpty()) {
        if (QFileInfo::exists(temp)) QFile::remove(temp);
        VXFileMgr::releaseTemp(QFile::encodeName(temp).toStdString());
    }
    return err;
}

VXResult SXDoc::exportToPath(const VXQtPath& path, SXDocSaveOptions& options, VXProgress* progress) {
    constexpr const char* kLiteral = "SXDoc::exportToPath() ";
    if (path.isEmpty()) return logFoundInIO(kVXErrBadArgument, kLiteral);
    if (!mDocument) return logFoundInIO(kVXErrNullObject, kLiteral);
    if (options.quality < 0) return kVXErrCancelled;
    if (options.directSave) return save(path, options, progress);

    std::lock_guard<std::recursive_mutex> lock(mLayerMutex);
    VXCoreDocLayerStack stack(mDocument);
    stack.setKey(mSourceKey.isValid() ? mSourceKey : mExploreKey);
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->fileType = options.fileType
                           ? options.fileType
                           : VXImageFormatGetTypeFromPath(QFile::encodeName(path.toString()).constData());
    params->jpegQuality = options.quality;
    params->path = path;
    params->saveAs8Bit = VXDocGetOptions(mDocument) == 2;
    params->mergeXMP = true;
    if (VXMetaDataRef md = VXDocGetMetaData(mDocument)) params->setRawXMP(VXMetaDataGetRawXMP(md));
    // Without a requested profile the pixels stay in the document's own.
    params->setColorProfile(options.colorProfile && (options.convertProfile || options.embedProfile)
                                ? options.colorProfile
                                : colorProfile());
    if (!stack.documentKey().isValid()) params->setMetaData(VXDocGetMetaData(mDocument));
    params->useGPU = true;
    VXCoreDocExporter* exporter = new VXCoreDocExporter();
    VXResult err = exporter->exportDocument(&stack, params, progress);
    exporter->Release();
    params->Release();
    return err;
}

// --- Reduced documents -------------------------------------------------------------------------

VXResult SXDoc::createDocAtMipLevel(const QList<int>& layerIds, int32_t level, int32_t flags, VXDocRef* out) {
    constexpr const char* kLiteral = "SXDoc::createDocAtMipLevel() ";
    *out = nullptr;
    if (!mDocument) return logFoundInIO(kVXErrNullObject, kLiteral);
    const double m = std::ldexp(1.0, -std::max(0, level));
    const VXRect b = VXDocGetBounds(mDocument);
    const VXRect scaled{int32_t(b.x * m), int32_t(b.y * m), int32_t(b.width * m), int32_t(b.height * m)};
    VXDocOwner doc(VXDocCreateWithParams(scaled, VXDocGetColorSpaceType(mDocument), VXDocGetDepth(mDocument),
                                         4, VXDocGetDensityUnit(mDocument), VXDocGetDensityX(mDocument),
                                         VXDocGetDensityY(mDocument)));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXDocSetColorProfile(doc, VXDocGetColorProfile(mDocument));
    VXDocSetMetaData(doc, VXDocGetMetaData(mDocument));
    VXResult err = kVXNoErr;
    for (int id : layerIds) {
        SXLayer* layer = layerForId(id);
        if (!layer) {
            err = VX_LOG_EVENT(kVXErrBadLayerID);
            break;
        }
        VXImageOwner image;
        err = layer->imageAtLevel(level, 0, image.out());
        if (err || !image) {
            if (!err) err = VX_LOG_EVENT(kVXErrNullObject);
            break;
        }
        const VXRect lb = VXLayerGetBounds(layer->documentLayer());
        const VXRect ib = VXImageGetBounds(image);
        VXLayerOwner out1(
            VXLayerCreateWithParams("", VXImageGetColorSpaceType(image), VXImageGetDepth(image),
                                    VXRect{int32_t(lb.x * m), int32_t(lb.y * m), ib.width, ib.height},
                                    VXImageGetTransparency(image), 0));
        if (!out1) {
            err = kVXErrNoMemory; // the create call logged why
            break;
        }
        VXLayerSetImage(out1, image);
        image.reset();
        const int32_t percent = int32_t(layer->opacity() / 2.55 + 0.5);
        VXLayerSetOpacity(out1, int32_t(percent * 2.55 + 0.5));
        VXLayerSetBlend(out1, layer->blend());
        VXLayerSetVisible(out1, layer->isVisible());
        if (layer->maskCount() > 0) {
            VXImageOwner maskImage;
            if (layer->maskPreviewImage(level, maskImage.out()) == kVXNoErr && maskImage)
                VXLayerCreateLayerMask2(out1, maskImage);
        }
        err = VXDocAddLayer(doc, out1, -1, 0);
        if (err) break;
    }
    if (!err && !(flags & 0x01)) {
        VXLayerRef back =
            VXDocAddLayerParams(doc, "", VXRect{0, 0, scaled.width, scaled.height}, 1, 1, 0, -1);
        if (!back) {
            err = kVXErrNoMemory; // the document logged why
        } else {
            if (!VXLayerGetImage(back)) VXLayerCreateImage(back);
            VXImageRef image = VXLayerGetImage(back);
            if (flags & 0x02)
                VXImageFill(image, 0);
            else
                VXImageFillCheckerboard(image, 5);
        }
    }
    if (err) return err;
    *out = doc.release();
    return kVXNoErr;
}
