/*
 * Loads a photo into a document, finds the edit settings that belong to it and renders the two
 * into one image. load() takes a handed-over document or decodes the file, brings it to the wanted
 * depth and transparency, then reads the settings; render() works on what the last load() left and
 * fails without it. makeParams() is the lighter path: it resolves a key and packs path, key and
 * settings for a preview job without decoding pixels. Both paths start by clearing earlier results
 * but keep the caller's inputs, so those have to be set beforehand.
 */
#include "vx/framework/VXQtPhotoBuilder.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraRawData.h"

namespace {

// Only 8-bit images are widened: with load16Bit an 8 becomes 16, while a 16 or 32 comes back
// unchanged. Without the flag the image keeps its own depth.
int32_t depthWanted(VXImageRef image, bool load16Bit) {
    const int32_t depth = VXImageGetDepth(image);
    return load16Bit && depth == 8 ? 16 : depth;
}

// The image at the wanted depth, with a transparency plane when asked.
VXResult convertImage(VXImageRef image, int32_t depth, bool addTransparency, VXImageRef* out) {
    // An image that already has a transparency plane takes the plain conversion, so its existing
    // transparency is carried along and no second plane is requested.
    if (addTransparency && VXImageGetTransparency(image) == 0)
        return VXImageConvertToDepthWithTransparency(image, depth, out);
    return VXImageConvertToDepth(image, depth, out);
}

// A null image counts as needing nothing, so callers can pass a layer's or document's image
// without testing it first.
bool needsConversion(VXImageRef image, bool load16Bit, bool addTransparency) {
    return image && (depthWanted(image, load16Bit) != VXImageGetDepth(image) ||
                     (addTransparency && VXImageGetTransparency(image) == 0));
}

// A copy of the document with every layer image (and the composite) widened
// to 16 bits and given transparency as asked; the document itself when
// nothing needs to change. The document library has no depth change in
// place: the copy is built layer by layer, keeping what a layer carries.
// The header-only record of a raw file, in the document's record slot; a
// raw the raw-processing layer cannot parse opens without one.
VXResult attachRawRecord(const VXQtPath& path, VXDocRef doc) {
    VXLumoraRawData* data = nullptr;
    // The file is parsed by name, so the path goes through Qt's file name encoding first. A parse
    // failure ends in success on purpose: the photo's pixels are already decoded and stay usable
    // without the record.
    if (VXLumoraDescribeRaw(QFile::encodeName(path.toString()).toStdString(), &data)) return kVXNoErr;
    // The release function travels with the data, so the record can free it without knowing its
    // type.
    VXDocRawDataRef record = VXDocRawDataCreate(data, VXLumoraReleaseOpaque);
    if (!record) return VX_LOG_EVENT(kVXErrNoMemory);
    VXDocSetRawRecord(doc, record);
    // The document's slot has the record now; this gives up the reference that came from creating
    // it.
    VXDocRawDataRelease(record);
    return kVXNoErr;
}

// The caller gets one reference to release in either case, whether *out is a new copy or doc
// itself. On failure *out stays null and the owner objects drop the half-built copy.
VXResult normalizeDoc(VXDocRef doc, bool load16Bit, bool addTransparency, VXDocRef* out) {
    *out = nullptr;
    // One image that needs work is enough to rebuild the whole document, so the search stops at
    // the first hit. A layer without an image does not trigger a copy.
    bool change = needsConversion(VXDocGetCompositeImage(doc), load16Bit, addTransparency);
    for (int32_t i = 0; i < VXDocGetLayerCount(doc) && !change; ++i)
        change = needsConversion(VXLayerGetImage(VXDocGetLayerAtIndex(doc, i)), load16Bit, addTransparency);
    if (!change) {
        *out = VXDocRetain(doc);
        return kVXNoErr;
    }
    // This is the depth of the document as a whole; each layer below works out its own from its
    // image, so layers of differing depth are judged separately.
    const int32_t depth = load16Bit && VXDocGetDepth(doc) == 8 ? 16 : VXDocGetDepth(doc);
    int32_t planes = VXDocGetPlanes(doc);
    // The plane count grows only when the document has colour planes and nothing more: an RGB
    // document with 3 planes gets 4, one that already has 4 keeps 4.
    const int32_t colorPlanes = VXDocGetColorSpaceType(doc) == kVXColorSpaceRGB ? 3 : 1;
    if (addTransparency && planes == colorPlanes) ++planes;
    VXDocOwner made(VXDocCreateWithParams(VXDocGetBounds(doc), VXDocGetColorSpaceType(doc), depth, planes,
                                          VXDocGetDensityUnit(doc), VXDocGetDensityX(doc),
                                          VXDocGetDensityY(doc)));
    if (!made) return VX_LOG_EVENT(kVXErrNoMemory);
    VXDocSetImageMode(made, VXDocGetImageMode(doc));
    VXDocSetColorProfile(made, VXDocGetColorProfile(doc));
    VXDocSetMetaData(made, VXDocGetMetaData(doc));
    VXDocSetPath(made, VXDocGetPath(doc).c_str());
    VXDocSetName(made, VXDocGetName(doc).c_str());
    VXDocSetOriginalDepth(made, VXDocGetOriginalDepth(doc));
    VXDocSetOptions(made, VXDocGetOptions(doc));
    // An 8-bit file widened to work on keeps its depth for saving and says
    // so in the window's title.
    if (depth == 16 && VXDocGetDepth(doc) == 8) {
        VXDocSetOptions(made, kVXDocOptionSave8Bit);
        // A recorded original depth was copied above and wins; 8 is filled in only when the source
        // had none, that is, zero or less.
        if (VXDocGetOriginalDepth(doc) <= 0) VXDocSetOriginalDepth(made, 8);
    }
    VXDocSetStatus(made, VXDocGetStatus(doc));
    // Remembered as a pointer into the source, to be matched against each source layer in the loop
    // and translated to its copy.
    VXLayerRef target = VXDocGetTargetLayer(doc);
    for (int32_t i = 0; i < VXDocGetLayerCount(doc); ++i) {
        VXLayerRef from = VXDocGetLayerAtIndex(doc, i);
        // The conversion needs an image to read, so a layer without one gets it created first.
        // This happens on the source layer, which means a document handed in by the caller can be
        // changed here.
        if (!VXLayerGetImage(from))
            if (VXResult err = VXLayerCreateImage(from)) return err;
        VXImageRef image = VXLayerGetImage(from);
        VXImageOwner converted;
        if (VXResult err =
                convertImage(image, depthWanted(image, load16Bit), addTransparency, converted.out()))
            return err;
        // Depth and transparency come from the converted image, not from the source layer, so the
        // new layer agrees with the image it is given next.
        VXLayerOwner layer(VXLayerCreateWithParams(
            VXLayerGetName(from).c_str(), VXLayerGetColorSpaceType(from), VXImageGetDepth(converted),
            VXLayerGetBounds(from), VXImageGetTransparency(converted) > 0 ? 1 : 0, 0));
        if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
        if (VXResult err = VXLayerSetImage(layer, converted)) return err;
        VXLayerSetVisible(layer, VXLayerGetVisible(from));
        VXLayerSetOpacity(layer, VXLayerGetOpacity(from));
        VXLayerSetBlend(layer, VXLayerGetBlend(from));
        VXLayerSetClipping(layer, VXLayerGetClipping(from));
        // A mask follows the depth of its layer: when an 8-bit layer becomes 16-bit, its mask is
        // converted to 16 as well. A mask that has no image is not carried over.
        if (VXMaskRef mask = VXLayerGetLayerMask(from); mask && VXMaskGetImage(mask)) {
            VXImageOwner maskImage;
            if (VXResult err =
                    VXImageConvertToDepth(VXMaskGetImage(mask), VXImageGetDepth(converted), maskImage.out()))
                return err;
            if (VXResult err = VXLayerCreateLayerMask2(layer, maskImage)) return err;
        }
        if (VXResult err = VXDocAddLayer(made, layer, -1, 0)) return err;
        // The target has to be the copy, because the source layer belongs to the other document.
        // It is set once the copy has been added.
        if (from == target) VXDocSetTargetLayer(made, layer);
    }
    // The existing composite is converted instead of being flattened anew. A source without one
    // gives a copy without one, and render() then merges the layers itself.
    if (VXImageRef composite = VXDocGetCompositeImage(doc)) {
        VXImageOwner converted;
        if (VXResult err =
                convertImage(composite, depthWanted(composite, load16Bit), addTransparency, converted.out()))
            return err;
        VXDocSetCompositeImage(made, converted);
    }
    *out = made.release();
    return kVXNoErr;
}

// The file of a key: a client key is its own path; a catalog key is looked
// up in the catalog (1063 without one).
VXResult pathOfKey(const VXExploreKey& key, VXQtPath* path) {
    if (key.origin() == VXExploreKey::kOriginClient) {
        *path = VXQtPath(key.value());
        return kVXNoErr;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || catalog->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // A cancel is the user's wish and not an error, so it is passed up without a log entry. The
    // same pattern recurs in the methods below.
    if (VXResult err = catalog->pathForKey(key, path))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

} // namespace

VXQtPhotoBuilder::VXQtPhotoBuilder() = default;

// The results go first, then the inputs. mSettings and mGivenSettings may be the same object, but
// each holds its own reference, so both releases are due.
VXQtPhotoBuilder::~VXQtPhotoBuilder() {
    clearResults();
    VXProgressRelease(mProgress);
    VXDocRelease(mGivenDoc);
    if (mGivenSettings) mGivenSettings->Release();
}

void VXQtPhotoBuilder::setDoc(VXDocRef doc) {
    // Retaining before releasing matters when the same document is set again: the other order
    // could free it in between. Null clears the input and makes load() decode the file.
    VXDocRetain(doc);
    VXDocRelease(std::exchange(mGivenDoc, doc));
}

void VXQtPhotoBuilder::setPhotoSettings(VXNDSettingsWrapper* settings) {
    // The new reference is taken before the old one is dropped, so setting the same object twice
    // is harmless. Null returns the builder to the stored settings.
    if (settings) settings->AddRef();
    if (VXNDSettingsWrapper* old = std::exchange(mGivenSettings, settings)) old->Release();
}

namespace {
// One factory for the whole process. The release store and the acquire load pair up, so a thread
// that sees the pointer also sees what was written before it was set.
std::atomic<VXQtPhotoBuilder::Factory> sFactory{nullptr};
} // namespace

void VXQtPhotoBuilder::setFactory(Factory factory) {
    sFactory.store(factory, std::memory_order_release);
}

// Without a factory the plain builder is made. A factory's result is returned as it is, null
// included.
VXQtPhotoBuilder* VXQtPhotoBuilder::create() {
    if (Factory make = sFactory.load(std::memory_order_acquire)) return make();
    return new VXQtPhotoBuilder;
}

void VXQtPhotoBuilder::setProgress(VXProgress* progress) {
    VXProgressRetain(progress);
    VXProgressRelease(mProgress);
    mProgress = progress;
}

// Drops everything a load produced, and leaves mPath, mKey, the progress and the given inputs
// alone. Each pointer is set to null as its reference is released, so a second call does nothing
// more to them.
void VXQtPhotoBuilder::clearResults() {
    VXDocRelease(std::exchange(mDoc, nullptr));
    VXMetaDataRelease(std::exchange(mMetadata, nullptr));
    if (VXNDSettingsWrapper* settings = std::exchange(mSettings, nullptr)) settings->Release();
    mSettingsResult = kVXNoErr;
    mParser = kParserDefault;
    mGuid.clear();
    mCorrupt = false;
    // Called last, when all the fields above are already back to their empty state.
    resultsCleared();
}

// An empty array means that the last load found no settings.
QByteArray VXQtPhotoBuilder::photoSettingsData() const {
    return mSettings ? mSettings->archive() : QByteArray();
}

const char* VXQtPhotoBuilder::fileParserName(int32_t parser) {
    switch (parser) {
    case kParserLibRaw:
        return "LibRaw";
    case kParserImageIO:
        return "ImageIO";
    case kParserLumora:
        return "VXLumora";
    case kParserDNGSDK:
        return "Adobe DNG SDK";
    // Catches kParserDefault, which clearResults() sets, and any value not listed above.
    default:
        return "Default";
    }
}

VXResult VXQtPhotoBuilder::decodeFile(const VXQtPath& path, VXImageFormatOptionsRef options,
                                      bool mergeComposite, VXDocRef* outDoc) {
    *outDoc = nullptr;
    const QByteArray file = QFile::encodeName(path.toString());
    // Stops a missing path or a folder before the reader is started, with an error that says the
    // file could not be opened.
    if (!QFileInfo(path.toString()).isFile()) return VX_LOG_EVENT(kVXErrFileOpen);
    VXDocOwner doc;
    if (VXResult err = VXImageFormatCreateDocFromFile(file.constData(), options, nullptr, doc.out()))
        return err; // logged by the reader
    const int32_t type = VXImageFormatGetTypeFromPath(file.constData());
    // Layered files can come without a stored composite. It is flattened here from the decoded
    // layers, so that later steps find the whole photo in one image; other formats are left as the
    // reader gave them.
    if (mergeComposite && (type == kVXImageFormatPSD || type == kVXImageFormatPSB) &&
        !VXDocGetCompositeImage(doc)) {
        VXImageOwner merged;
        if (VXResult err = VXDocCreateFlattenedImage(doc, merged.out())) return err;
        if (!merged) return VX_LOG_EVENT(kVXErrNoMemory);
        VXDocSetCompositeImage(doc, merged);
    }
    *outDoc = doc.release();
    return kVXNoErr;
}

VXResult VXQtPhotoBuilder::makeOptions(const VXQtPath& path, const VXExploreKey& key,
                                       VXImageFormatOptionsRef* outOptions) {
    (void)path;
    (void)key;
    VX_SOFT_ASSERT(outOptions, return kVXErrInternal);
    *outOptions = nullptr;
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return err;
    VXImageFormatOptionsSetThreadCount(options, mThreads);
    // Either wish is enough to skip the layers: a caller who wants them removed has no use for
    // decoding them.
    VXImageFormatOptionsSetCompositeOnly(options, mLoadComposite || mRemoveLayers);
    // The layers come with the composite: a caller that takes the layers
    // may still need the photo as a whole.
    VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
    *outOptions = options.release();
    return kVXNoErr;
}

VXResult VXQtPhotoBuilder::loadFromInfo(VXPhotoLocation* location) {
    if (!location || !location->isValid()) {
        // A bad location still clears, so that the results of an earlier photo are not taken for
        // this one.
        clearResults();
        return VX_LOG_EVENT(kVXErrInternal);
    }
    return load(location->path(), location->key());
}

VXResult VXQtPhotoBuilder::load(const VXQtPath& path, const VXExploreKey& key) {
    clearResults();
    // Set before the checks, so it names the requested file even when the load fails.
    // readSettings() and render() rely on it later.
    mPath = path;
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = VXProgressCheck(mProgress)) return err;

    mKey = key;
    const QByteArray file = QFile::encodeName(path.toString());
    // Judged before any decoding, so the parser is already known when a raw fails to decode, and
    // it is also set when the document was handed in.
    if (VXImageFormatGetTypeFromPath(file.constData()) == kVXImageFormatCameraRaw) mParser = kParserLibRaw;

    VXDocOwner decoded;
    if (mGivenDoc) {
        // The extra reference lets decoded release it like a freshly read document while the
        // builder keeps its own, ready for the next load().
        decoded.reset(VXDocRetain(mGivenDoc));
    } else {
        VXImageFormatOptionsOwner options;
        if (VXResult err = makeOptions(path, key, options.out())) return err;
        const VXResult err = decodeFile(path, options, true, decoded.out());
        // Kept apart from the returned error so a caller can still ask afterwards whether the file
        // was damaged. Other failures, a cancel among them, leave it false.
        mCorrupt = err == kVXErrFormatCorrupt;
        if (err) return err;
    }
    if (VXResult cancelled = VXProgressCheck(mProgress)) return cancelled;

    VXDocOwner doc;
    if (VXResult failed = normalizeDoc(decoded, mLoad16Bit, mAddTransparency, doc.out())) return failed;
    // If normalizeDoc() made a copy, a decoded source is freed here before the remaining work, so
    // both sets of pixels are not held longer than needed. If it returned the same document, doc
    // still holds it.
    decoded.reset();
    if (VXResult cancelled = VXProgressCheck(mProgress)) return cancelled;

    // A raw's record (its lens and what the lens database knows of it) comes
    // from the file's headers: the pixels above are the one decode.
    if (path.isRawPhoto() && !mGivenDoc && !VXDocGetRawRecord(doc))
        if (VXResult err = attachRawRecord(path, doc)) return err;

    // Has its own reference, because clearResults() releases the metadata separately from the
    // document.
    mMetadata = VXMetaDataRetain(VXDocGetMetaData(doc));
    // A settings failure does not fail the load: the photo opens without them, and the error is
    // kept in mSettingsResult for the caller to examine.
    mSettingsResult = readSettings(key);
    // A cancel during the settings read drops the settings with the rest.
    if (VXResult cancelled = VXProgressCheck(mProgress)) {
        clearResults();
        return cancelled;
    }
    // Handed over as the very last step, so mDoc is set only after a load that succeeded.
    mDoc = doc.release();
    return kVXNoErr;
}

VXResult VXQtPhotoBuilder::makeParams(const VXExploreKey& key, VXPreviewSvcParams** outParams) {
    VX_SOFT_ASSERT(outParams, return kVXErrInternal);
    *outParams = nullptr;
    clearResults();
    // Emptied first so that a key that cannot be resolved does not leave the path of the previous
    // photo behind.
    mPath = VXQtPath();
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXQtPath path;
    if (VXResult err = pathOfKey(key, &path)) return err;
    mPath = path;
    mKey = key;
    // With mRenderSettings off, neither stored nor given settings are taken up and the GUID stays
    // empty, so the job describes the photo without edits. A read error is only recorded and the
    // parameters are still made.
    mSettingsResult = mRenderSettings ? readSettings(key) : kVXNoErr;
    return makeParamsInternal(path, outParams);
}

// Relies on mKey, mSettings and mGuid, so makeParams() fills them before the call. The new object
// passes to the caller.
VXResult VXQtPhotoBuilder::makeParamsInternal(const VXQtPath& path, VXPreviewSvcParams** outParams) {
    VX_SOFT_ASSERT(outParams, return kVXErrInternal);
    auto* params = new VXPreviewSvcParams;
    params->setUrl(path);
    params->setKey(mKey);
    params->setThreads(mThreads);
    params->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
    // The settings go along in archived form; the job does not share the builder's settings
    // object.
    if (mSettings) params->setPresetData(mSettings->archive());
    if (!mGuid.isEmpty()) params->setPhotoGUID(mGuid);
    *outParams = params;
    return kVXNoErr;
}

// Writes mSettings and mGuid without releasing an older value, so clearResults() has to run first,
// as it does in load() and makeParams(). Having no settings counts as success with mSettings null.
VXResult VXQtPhotoBuilder::readSettings(const VXExploreKey& key) {
    // Settings handed over by the caller stand for the stored ones.
    if (mGivenSettings) {
        // A second reference for mSettings, since clearResults() releases that one while
        // mGivenSettings lives on for the next load. The GUID is not looked up on this path.
        mGivenSettings->AddRef();
        mSettings = mGivenSettings;
        return kVXNoErr;
    }
    VXNDService* settings = VXNDService::sharedInstance();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // Without the services a photo simply has no saved settings.
    if (!settings || !catalog || catalog->isShutDown()) return kVXNoErr;
    VXExploreKey photoKey = key;
    // load() may be given a path without a usable key; the path then serves as a client key, which
    // is why mPath must be set before this call.
    if (!photoKey.isValid()) photoKey = VXExploreKey(mPath.toString(), VXExploreKey::kOriginClient);
    VXResult err = catalog->guidForKey(photoKey, &mGuid);
    if (err == kVXErrNotFound) return kVXNoErr; // not in the catalog: no settings
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (mGuid.isEmpty()) return kVXNoErr;
    return loadPhotoSettings(mGuid, &mSettings);
}

// On success *outSettings may still be null, when the service is absent. Otherwise the caller owns
// the reference and has to release it.
VXResult VXQtPhotoBuilder::loadPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings) {
    VX_SOFT_ASSERT(outSettings, return kVXErrInternal);
    *outSettings = nullptr;
    VXNDService* settings = VXNDService::sharedInstance();
    if (!settings) return kVXNoErr;
    const VXResult err = settings->getSettingForPhotoCopy(guid, outSettings, mSettingsKey, false);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult VXQtPhotoBuilder::mergeLayers(VXDocRef doc, VXImageRef* outImage) {
    VX_SOFT_ASSERT(outImage, return kVXErrInternal);
    *outImage = nullptr;
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    // The library's flatten has logged a failure.
    return VXDocCreateFlattenedImage(doc, outImage);
}

// The progress is asked once, before the flatten starts. The flatten itself is not given it, so a
// cancel that comes later shows only at the caller's next check.
VXResult VXQtPhotoBuilder::mergeLayers(VXDocRef doc, VXProgress* progress, VXImageRef* outImage) {
    VX_SOFT_ASSERT(outImage, return kVXErrInternal);
    *outImage = nullptr;
    if (VXResult err = VXProgressCheck(progress)) return err;
    return mergeLayers(doc, outImage);
}

VXResult VXQtPhotoBuilder::loadWithNimbrel(const VXExploreKey& key, const VXExploreKey& syncKey) {
    (void)key;
    (void)syncKey;
    clearResults();
    static std::atomic<bool> said{false};
    // The exchange lets exactly one caller through, even with several threads arriving together,
    // so the message is logged once per process while every call still returns the error.
    if (!said.exchange(true))
        VXLogWithParams(1, "VXQtPhotoBuilder", kVXErrNotSupported,
                        "VXQtPhotoBuilder::loadWithNimbrel() the cloud-sync service is not available in this "
                        "build");
    return kVXErrNotSupported;
}

VXResult VXQtPhotoBuilder::loadPreviews(const VXExploreKey& key, int32_t size, VXDocRef* outDoc,
                                        VXProgress* progress) {
    VX_SOFT_ASSERT(outDoc, return kVXErrInternal);
    *outDoc = nullptr;
    VXQtPath path;
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = pathOfKey(key, &path)) return err;
    if (!QFileInfo(path.toString()).isFile()) return VX_LOG_EVENT(kVXErrBadArgument);
    // The last cheap point to stop before the file is read. A negative size is passed on as 0.
    if (VXResult err = VXProgressCheck(progress)) return err;
    // The reader logs why a file gave none.
    return VXImageFormatGetPreviews(QFile::encodeName(path.toString()).constData(), std::max(0, size),
                                    kVXPreviewTypeAny, progress, outDoc);
}

// Leaves the builder's results untouched: the GUID and the settings live in locals. Missing
// services or a photo unknown to the catalog give false with success; a failed lookup gives false
// with the error.
VXResult VXQtPhotoBuilder::nonDestructiveSettingsExist(const VXQtPath& path, bool* outExist) {
    VX_SOFT_ASSERT(outExist, return kVXErrInternal);
    *outExist = false;
    VXNDService* settings = VXNDService::sharedInstance();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (path.isEmpty() || !settings || !catalog || catalog->isShutDown()) return kVXNoErr;
    QString guid;
    VXResult err = catalog->guidForKey(VXExploreKey(path.toString(), VXExploreKey::kOriginClient), &guid);
    if (err == kVXErrNotFound || (!err && guid.isEmpty())) return kVXNoErr;
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    VXNDSettingsWrapper* found = nullptr;
    err = loadPhotoSettings(guid, &found);
    *outExist = found != nullptr;
    // Only the presence was asked for, so the reference from loadPhotoSettings() is returned at
    // once.
    if (found) found->Release();
    return err;
}

VXResult VXQtPhotoBuilder::render(VXImageRef* outImage, VXColorProfileRef* outProfile) {
    VX_SOFT_ASSERT(outImage && outProfile, return kVXErrInternal);
    *outImage = nullptr;
    *outProfile = nullptr;
    if (!mDoc) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner composite;
    if (VXImageRef c = VXDocGetCompositeImage(mDoc)) {
        // Retained so that the owner holds one reference on both branches; the release() below
        // then hands the caller an image of its own, whether it was stored or freshly merged.
        composite.reset(VXImageRetain(c));
    } else if (VXResult err = mergeLayers(mDoc, mProgress, composite.out())) {
        return err;
    }
    if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
    VXColorProfileRef profile = VXDocGetColorProfile(mDoc);
    // The service is needed only when there are settings to apply. Without either, the composite
    // goes out unedited and in its own depth.
    VXNDService* service = mSettings ? VXNDService::sharedInstance() : nullptr;
    if (!service) {
        *outImage = composite.release();
        *outProfile = profile ? VXColorProfileRetain(profile) : nullptr;
        return kVXNoErr;
    }
    VXNDApplyParams params;
    // Lent for the call only: composite keeps the reference, and applySync() has finished by the
    // time it goes out of scope.
    params.sourceImage = composite.get();
    params.photoSettings.data = mSettings->archive();
    params.photoSettings.usage = 1;
    params.documentBounds = VXDocGetBounds(mDoc);
    params.colorProfile = profile;
    params.threads = mThreads;
    params.depth = 16;
    params.progress = mProgress;
    params.sourcePath = mPath.toString().toStdString();
    params.lensCorrection = mApplyLensCorrection;
    // On failure *outProfile is still null, as the profile is handed out only together with a
    // rendered image.
    if (VXResult err = service->applySync(&params, outImage))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    *outProfile = profile ? VXColorProfileRetain(profile) : nullptr;
    return kVXNoErr;
}

VXResult VXQtPhotoBuilder::loadRawRefImage(const VXExploreKey& key, int32_t size, VXImageRef* outImage) {
    VX_SOFT_ASSERT(outImage, return kVXErrInternal);
    *outImage = nullptr;
    // The cache is an optional short cut and needs a valid key. Apart from a cancel, a miss or an
    // error there falls through to the previews in the file.
    if (mCachedPreviewReader && key.isValid()) {
        VXImageRef cached = nullptr;
        const VXResult err = mCachedPreviewReader(key, 0, std::max(0, size), &cached);
        if (err == kVXErrCancelled) return err;
        if (!err && cached) {
            *outImage = cached;
            return kVXNoErr;
        }
        // Reached when the reader reported an error but still left an image, which would otherwise
        // leak.
        if (cached) VXImageRelease(cached);
    }
    VXDocOwner previews;
    if (VXResult err = loadPreviews(key, size, previews.out(), mProgress)) return err;
    VXImageRef best = previews ? VXDocGetBestPreview(previews) : nullptr;
    if (!best) return VX_LOG_EVENT(kVXErrNotFound);
    *outImage = VXImageRetain(best);
    return kVXNoErr;
}
