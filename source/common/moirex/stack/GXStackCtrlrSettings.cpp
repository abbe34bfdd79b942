// The resize stack and the outside settings formats: the resize settings
// dictionary of batch and preset work, the sharpening and film-grain keys of
// resize presets, the default filter values and the batch controller.
//
// Key names and value types of both dictionaries are fixed by the files
// already written (misspellings such as "SharpeningPrefShadowThresholx"
// included); only the values they carry were mended: the preset reader is
// the exact inverse of the writer.

#include <QByteArray>
#include <QThread>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackCtrlr.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "MXUtils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPreset.h"

// The grain texture fresh film-grain bundles start with, under the name that
// presets and settings from other tools use, so they keep meaning the
// default. The texture shipped under that name is our own (the film-grain
// pane's film list), not a scan of that film.
inline constexpr const char* kGXDefaultGrainName = "Kodak\xC2\xAE T-Max 400.tif";

namespace {

// ---- reading --------------------------------------------------------------------

CFTypeRef valueOf(CFDictionaryRef d, const char* key) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return d && k ? CFDictionaryGetValue(d, k.get()) : nullptr;
}

// An integer key: integers only; anything else, and a missing key, is 0.
int32_t intOf(CFDictionaryRef d, const char* key) {
    CFTypeRef v = valueOf(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || CFNumberIsFloatType(CFNumberRef(v))) return 0;
    int64_t wide = 0;
    CFNumberGetValue(CFNumberRef(v), kCFNumberSInt64Type, &wide);
    return wide < INT32_MIN || wide > INT32_MAX ? 0 : int32_t(wide);
}

// A real key: floating-point numbers only; anything else is 0.
double realOf(CFDictionaryRef d, const char* key) {
    CFTypeRef v = valueOf(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || !CFNumberIsFloatType(CFNumberRef(v))) return 0;
    double value = 0;
    CFNumberGetValue(CFNumberRef(v), kCFNumberDoubleType, &value);
    return value;
}

// A settings-dictionary length: a real number, or an integer written by a
// tool that stored a whole number as one (the value is the same).
double lengthOf(CFDictionaryRef d, const char* key) {
    CFTypeRef v = valueOf(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return 0;
    double value = 0;
    CFNumberGetValue(CFNumberRef(v), kCFNumberDoubleType, &value);
    return value;
}

bool boolOf(CFDictionaryRef d, const char* key) {
    CFTypeRef v = valueOf(d, key);
    if (v && CFGetTypeID(v) == CFBooleanGetTypeID()) return CFBooleanGetValue(CFBooleanRef(v));
    return false;
}

// A flag of the settings dictionary: an integer, non-zero is on.
bool flagOf(CFDictionaryRef d, const char* key) {
    return intOf(d, key) != 0;
}

QString stringOf(CFDictionaryRef d, const char* key, bool* present = nullptr) {
    CFTypeRef v = valueOf(d, key);
    const bool ok = v && CFGetTypeID(v) == CFStringGetTypeID();
    if (present) *present = ok;
    return ok ? QString::fromStdString(VXCFStringToStd(CFStringRef(v))) : QString();
}

// ---- writing (add semantics: a key already present stays) -----------------------

bool addInt(CFMutableDictionaryRef d, const char* key, int32_t v) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return k && MXDictAddInt(d, k.get(), v);
}
bool addReal(CFMutableDictionaryRef d, const char* key, double v) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return k && MXDictAddDouble(d, k.get(), v);
}
bool addBool(CFMutableDictionaryRef d, const char* key, bool v) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return k && MXDictAddBool(d, k.get(), v);
}
bool addString(CFMutableDictionaryRef d, const char* key, const QString& v) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return k && MXDictAddString(d, k.get(), v.toStdString());
}

// A value for an integer key: rounded, not truncated, so that a value the
// reader scales back comes out as it went in (0.29 x 200 is 57.99...).
int32_t rounded(double v) {
    return int32_t(std::lround(v));
}

CFRef<CFDictionaryRef> parseDictionary(CFDataRef data) {
    if (!data) return CFRef<CFDictionaryRef>();
    CFRef<CFTypeRef> plist(CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return CFRef<CFDictionaryRef>();
    return CFRef<CFDictionaryRef>(CFDictionaryRef(plist.release()));
}

bool finitePositive(double v) {
    return std::isfinite(v) && v > 0;
}

// The seven float values of the sharpening keys of the settings dictionary.
struct SharpeningValues {
    int32_t method = 0;
    float halo = 0;
    float amount = 0;
    float detail = 0;
    float threshold = 0;
    float lights = 0;
    float darks = 0;
    float skin = 0;
};

// Enables exactly the filter of `method` and writes its parameters.
VXResult applySharpening(VXCoreStackBundleSharpening* bundle, const SharpeningValues& v, bool presetScale) {
    VXCoreStackItem* highPass = bundle->highPassStackItem();
    VXCoreStackItem* progressive = bundle->progressiveStackItem();
    VXCoreStackItem* unsharp = bundle->unsharpMaskStackItem();
    VXCoreStackItem* protect = bundle->protectColorsStackItem();
    if (!highPass || !progressive || !unsharp || !protect) return VX_LOG_EVENT(kVXErrNotFound);
    bundle->setHighPassFilterEnabled(v.method == 1);
    bundle->setProgressiveFilterEnabled(v.method == 2);
    bundle->setUnsharpMaskFilterEnabled(v.method == 0);
    switch (v.method) {
    case 0:
        unsharp->setParamFloat("UnsharpMaskStrength", v.amount);
        unsharp->setParamFloat("UnsharpMaskRadius", v.halo);
        unsharp->setParamFloat("UnsharpMaskThreshold", v.threshold);
        break;
    case 1:
        highPass->setParamFloat("SharpenHighPassAmount", presetScale ? v.amount * 0.005f : v.amount);
        highPass->setParamInt("SharpenHighPassRadius", int32_t(v.halo));
        break;
    case 2:
        progressive->setParamFloat("SharpenProgressiveAmount", presetScale ? v.amount * 0.005f : v.amount);
        progressive->setParamFloat("SharpenProgressiveDetail", v.detail);
        progressive->setParamFloat("SharpenProgressiveSmoothing", v.threshold);
        break;
    default:
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
    protect->setParamFloat("ProtectColorsProtectDarks", v.darks);
    protect->setParamFloat("ProtectColorsProtectLites", v.lights);
    protect->setParamFloat("ProtectColorsProtectSkin", v.skin);
    return kVXNoErr;
}

} // namespace

// ---- the batch controller ---------------------------------------------------------

GXStackCtrlr* GXStackCtrlr::createStackCtrlrForBatch(const KMFBatchInfo& batch, KMFHost* host,
                                                     bool interactive, VXResult* outResult) {
    VXResult ignored = kVXNoErr;
    VXResult& result = outResult ? *outResult : ignored;
    result = kVXNoErr;
    KMFDoc* doc = batch.document;
    VXDocRef native = doc ? doc->document() : nullptr;
    if (!native) {
        result = VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    GXStackCtrlrOwner ctrlr(new GXStackCtrlr(doc, host, QStringLiteral("Nothing"), nullptr));
    // Without settings a batch controller would render the photo unchanged
    // as if it had been resized: the batch hears of it instead.
    const QByteArray settings = batch.preset ? batch.preset->settingsData() : QByteArray();
    if (settings.isEmpty()) {
        result = VX_LOG_EVENT(kVXErrInternal);
        return nullptr;
    }
    GXStackCtrlr* c = ctrlr.get();
    c->setKeepOriginalImage(true);
    c->setWorkerCount(batch.threads > 0 ? batch.threads : std::max(1, QThread::idealThreadCount()));

    VXImageRef photo = VXDocGetCompositeOrFirstLayerImage(native);
    if (!photo) {
        result = VX_LOG_EVENT(kVXErrNoTargetLayer);
        return nullptr;
    }
    VXCoreStackImageParams params;
    params.setBaseImage(photo);
    params.setColorProfile(VXDocGetColorProfile(native));
    if ((result = c->loadImage(&params))) return nullptr;
    if ((result = c->configure2(nullptr))) return nullptr;
    c->setInteractive(interactive);
    if ((result = c->ensureResizeGroup())) return nullptr;
    if ((result = c->initModelFromDocument(batch.outputFolder))) return nullptr;
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()),
                                       CFIndex(settings.size())));
    result = c->applyResizeSettings(data.get(), doc);
    if (result) {
        if (result == -1) VX_LOG_EVENT(kVXErrUnreadable);
        return nullptr;
    }
    c->setInteractive(interactive);

    GXStackBundleDocumentSize* ds = c->mDocumentSizeBundle;
    if (!ds || !c->mTilingBundle || !c->mGalleryWrapBundle) {
        result = VX_LOG_EVENT(kVXErrNullObject);
        return nullptr;
    }
    // The model's size was set before the bundle took the photo: the
    // bundle takes the photo again and then the model's scene.
    const MXScene scene = c->mModel->scene();
    VXImageOwner source(VXImageRetain(ds->sourceImage()));
    if ((result = ds->updateImage100(source.get()))) return nullptr;
    c->mModel->setScene(scene);
    const float left = std::floor(float(scene.scaleX * scene.left) + 0.5f);
    const float top = std::floor(float(scene.scaleY * scene.top) + 0.5f);
    ds->setTargetRect(VXRectF{left, top,
                              std::floor(float((scene.left + scene.width) * scene.scaleX) + 0.5f) - left,
                              std::floor(float((scene.top + scene.height) * scene.scaleY) + 0.5f) - top});
    if (MXCustomDataSource* source = ds->dataSource()) {
        source->setScaleX(float(scene.scaleX));
        source->setScaleY(float(scene.scaleY));
        source->updateOutputScene();
    }
    // The tiling and gallery-wrap filters run the action's passes at full
    // size: the action takes the document, the model and the photo now.
    if ((result = c->mAction->prepare(doc, host, c->mModel, ds->dataSource(), nullptr))) return nullptr;
    return ctrlr.release();
}

// ---- the resize settings dictionary -----------------------------------------------

VXResult GXStackCtrlr::applyResizeSettings(CFDataRef data, KMFDoc* doc) {
    VXDocRef native = doc ? doc->document() : nullptr;
    if (!mModel) return VX_LOG_EVENT(kVXErrUnreadable);
    CFRef<CFDictionaryRef> dict = parseDictionary(data);
    if (!dict) return -1;
    CFDictionaryRef d = dict.get();

    // Everything is checked before anything changes: a dictionary that
    // cannot be applied whole leaves the stack as it was.
    if (!intOf(d, "Dynamic")) return VX_LOG_EVENT(kVXErrUnreadable);
    const double W = lengthOf(d, "WidthPref"), H = lengthOf(d, "HeightPref");
    const int32_t units = intOf(d, "UnitsPref"), resUnits = intOf(d, "DocResUnitsPref");
    const double resolution = lengthOf(d, "ResolutionPref");
    const int32_t fit = intOf(d, "ResizeToFit");
    const bool sizes = fit >= 1 && fit <= 3;
    if (units < kMXUnitPixels || units > kMXUnitPercent) return VX_LOG_EVENT(kVXErrUnreadable);
    if (resUnits != kMXResPerInch && resUnits != kMXResPerCentimeter) return VX_LOG_EVENT(kVXErrUnreadable);
    if (!finitePositive(resolution)) return VX_LOG_EVENT(kVXErrUnreadable);
    if (sizes && (!finitePositive(H) || (fit == 1 && !finitePositive(W))))
        return VX_LOG_EVENT(kVXErrUnreadable);

    const bool sharpening = flagOf(d, "SharpeningEnabledPref");
    SharpeningValues sv;
    VXCoreStackBundleSharpening* sharpeningBundle = this->sharpeningBundle();
    if (sharpening) {
        sv.method = intOf(d, "SharpeningPrefMethod");
        if (sv.method < 0 || sv.method > 2) return VX_LOG_EVENT(kVXErrUnreadable);
        if (!sharpeningBundle || !sharpeningBundle->progressiveStackItem())
            return VX_LOG_EVENT(kVXErrNotFound);
        sv.halo = float(realOf(d, "SharpeningPrefHalo"));
        sv.amount = float(realOf(d, "SharpeningPrefAmount"));
        sv.detail = float(realOf(d, "SharpeningPrefDetail"));
        sv.threshold = float(realOf(d, "SharpeningPrefThreshold"));
        sv.lights = float(realOf(d, "SharpeningPrefHiliteThreshold"));
        sv.darks = float(realOf(d, "SharpeningPrefShadowThresholx"));
        sv.skin = float(realOf(d, "SharpeningPrefSkinThreshold"));
        for (float v : {sv.halo, sv.amount, sv.detail, sv.threshold, sv.lights, sv.darks, sv.skin})
            if (!std::isfinite(v)) return VX_LOG_EVENT(kVXErrUnreadable);
    }

    const bool tiling = flagOf(d, "TilingEnabled");
    const bool byCount = flagOf(d, "TilingUseCount");
    const int32_t tileSizeUnits = intOf(d, "TilingSizeUnits"), overlapUnits = intOf(d, "TilingOverlapUnits");
    const int32_t fileType = intOf(d, "TilingFileType");
    QString outputFolder = mModel->tilingFolder;
    if (tiling) {
        if (fileType < 0 || fileType > 4) return VX_LOG_EVENT(kVXErrUnreadable);
        if (tileSizeUnits < kGXTileUnitPixels || tileSizeUnits > kGXTileUnitCentimeters ||
            overlapUnits < kGXTileUnitPixels || overlapUnits > kGXTileUnitCentimeters)
            return VX_LOG_EVENT(kVXErrUnreadable);
        if (!byCount &&
            (!finitePositive(lengthOf(d, "TilingWidth")) || !finitePositive(lengthOf(d, "TilingHeight"))))
            return VX_LOG_EVENT(kVXErrUnreadable);
        const double overlap = lengthOf(d, "TilingOverlap");
        if (!std::isfinite(overlap) || overlap < 0) return VX_LOG_EVENT(kVXErrUnreadable);
        if (outputFolder.isEmpty() && mHost) {
            CFRef<CFStringRef> folder(mHost->editedDocumentsFolder());
            if (folder) outputFolder = QString::fromStdString(VXCFStringToStd(folder.get()));
        }
        // Tiles need a place to go: switching tiling off quietly would hand
        // back one big image where tiles were asked for.
        if (outputFolder.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
        if (!mTilingBundle) return VX_LOG_EVENT(kVXErrNullObject);
    }
    const bool wrap = flagOf(d, "GalleryWrapEnabled");
    if (wrap && !std::isfinite(lengthOf(d, "GalleryWrapThickness"))) return VX_LOG_EVENT(kVXErrUnreadable);
    if (!mGalleryWrapBundle) return VX_LOG_EVENT(kVXErrNullObject);

    // The model's part; a setter that still refuses (a size beyond the
    // engine's limit) puts the model back and fails the whole dictionary.
    const std::shared_ptr<GXModel::SavedState> before = mModel->saveState();
    auto fail = [&](VXResult err) {
        mModel->restoreSavedState(*before);
        return err;
    };
    int32_t docWidth = 0, docHeight = 0;
    if (native) {
        const VXRect b = VXDocGetBounds(native);
        docWidth = b.width;
        docHeight = b.height;
    }
    const double r = H > 0 && docHeight > 0 ? double(docWidth) / double(docHeight) : 0;
    if (VXResult err = mModel->setResolution(resolution, resUnits)) return fail(err);
    if (MXCustomDataSource* ds = mModel->dataSource()) {
        ds->imageType = std::clamp(intOf(d, "ImageType"), 0, 5);
        ds->algorithm = std::clamp(intOf(d, "Algorithm"), 0, 1);
        ds->bias = std::clamp(intOf(d, "BiasYPref"), 1, 6);
        ds->threshold = std::clamp(intOf(d, "ThresholdPref"), 10, 100);
        ds->smoothness = std::clamp(intOf(d, "Smoothness"), 0, 100);
        ds->engineSettingsChanged();
    }
    VXResult err = kVXNoErr;
    switch (fit) {
    case 1:
        err = mModel->fitToSize(true, units, W, H, nullptr);
        break;
    case 2: // the long side is H
        if (r >= 1) {
            err = mModel->setTargetWidth(H, units);
            if (!err) err = mModel->setTargetHeight(H / r, units);
        } else {
            err = mModel->setTargetWidth(H * r, units);
            if (!err) err = mModel->setTargetHeight(H, units);
        }
        break;
    case 3: // the short side is H
        if (r >= 1) {
            err = mModel->setTargetWidth(r * H, units);
            if (!err) err = mModel->setTargetHeight(H, units);
        } else {
            err = mModel->setTargetWidth(H, units);
            if (!err) err = mModel->setTargetHeight(H / r, units);
        }
        break;
    default:
        break;
    }
    if (err) return fail(err);
    mModel->setUnits(units, kMXSettingsVersion);

    if (tiling) {
        mModel->setTilingEnabled(true);
        mModel->tilingFileName = stringOf(d, "TilingFileName");
        mModel->tilingFolder = outputFolder;
        mModel->setTilingUseCount(byCount);
        if (byCount) {
            if ((err = mModel->setTileColumns(uint32_t(std::max(0, intOf(d, "TilingColumns"))))))
                return fail(err);
            if ((err = mModel->setTileRows(uint32_t(std::max(0, intOf(d, "TilingRows")))))) return fail(err);
        } else {
            if ((err = mModel->setTileWidth(lengthOf(d, "TilingWidth"), tileSizeUnits))) return fail(err);
            if ((err = mModel->setTileHeight(lengthOf(d, "TilingHeight"), tileSizeUnits))) return fail(err);
            mModel->tilingSizeUnits = tileSizeUnits;
        }
        if ((err = mModel->setTilingOverlap(lengthOf(d, "TilingOverlap"), overlapUnits))) return fail(err);
        mModel->tilingOverlapUnits = overlapUnits;
        mModel->tilingFileType = fileType;
    }
    if (wrap) {
        mModel->setGalleryWrapPreview(true);
        // A thickness the model refuses keeps the previous one; the border
        // is still drawn.
        mModel->setGalleryWrapThickness(lengthOf(d, "GalleryWrapThickness"), intOf(d, "GalleryWrapUnits"));
        if (MXCustomDataSource* ds = mModel->dataSource()) {
            ds->setGalleryWrapMethod(intOf(d, "GalleryWrapMethod"));
            ds->setGalleryWrapOverlayRed(float(lengthOf(d, "GalleryWrapOverlayColorR")));
            ds->setGalleryWrapOverlayGreen(float(lengthOf(d, "GalleryWrapOverlayColorG")));
            ds->setGalleryWrapOverlayBlue(float(lengthOf(d, "GalleryWrapOverlayColorB")));
            ds->setGalleryWrapOverlayOpacity(float(lengthOf(d, "GalleryWrapOverlayColorA")));
        }
    }

    // The bundles' part cannot fail any more: everything it needs was
    // checked above.
    if (sharpening) {
        mSavedSharpeningEnabled = true;
        sharpeningBundle->setEnabled(true);
        applySharpening(sharpeningBundle, sv, false);
    }
    if (tiling) {
        mSavedTilingEnabled = true;
        mTilingBundle->setEnabled(true);
    }
    mSavedGalleryWrapEnabled = true;
    mGalleryWrapBundle->setEnabled(true);
    return kVXNoErr;
}

// ---- resize preset keys -----------------------------------------------------------

VXResult GXStackCtrlr::loadPresetPrefs(CFDataRef data) {
    GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(cropBundle());
    CFRef<CFDictionaryRef> dict = parseDictionary(data);
    if (!dict) return -1;
    if (!mModel) return VX_LOG_EVENT(kVXErrUnreadable);
    if (!crop) return VX_LOG_EVENT(kVXErrNullObject);
    CFDictionaryRef d = dict.get();

    // The sharpening keys are checked before the model reads its keys, so a
    // preset that cannot be applied changes nothing.
    const bool sharpening = boolOf(d, "SharpeningEnabledPref");
    VXCoreStackBundleSharpening* sharpeningBundle = this->sharpeningBundle();
    SharpeningValues sv;
    if (sharpening) {
        if (!sharpeningBundle || !sharpeningBundle->progressiveStackItem())
            return VX_LOG_EVENT(kVXErrNotFound);
        sv.method = intOf(d, "SharpeningPrefMethod");
        if (sv.method < 0 || sv.method > 2) return VX_LOG_EVENT(kVXErrUnreadable);
        // The reader inverts the writer (savePresetPrefs) key by key.
        switch (sv.method) {
        case 0:
            sv.amount = float(intOf(d, "SharpeningPrefAmount"));
            sv.halo = float(intOf(d, "SharpeningPrefRadius"));
            sv.threshold = float(realOf(d, "SharpeningPrefThreshold"));
            break;
        case 1:
            sv.amount = float(intOf(d, "SharpeningPrefAmount")); // x 0.005 in applySharpening
            sv.halo = float(realOf(d, "SharpeningPrefHalo"));
            break;
        default:
            sv.amount = float(intOf(d, "SharpeningPrefAmount"));
            sv.detail = float(realOf(d, "SharpeningPrefDetail"));
            sv.threshold = float(realOf(d, "SharpeningPrefThreshold"));
            break;
        }
        sv.darks = float(intOf(d, "SharpeningPrefShadowThresholx") * 0.01);
        sv.lights = float(intOf(d, "SharpeningPrefHiliteThreshold") * 0.01);
        sv.skin = float(realOf(d, "SharpeningPrefSkinThreshold"));
    }
    const bool grain = boolOf(d, "GrainEnabledPref");
    VXCoreStackBundleFilmGrain* grainBundle = filmGrainBundle();
    if (grain && !grainBundle) return VX_LOG_EVENT(kVXErrNullObject);

    if (VXResult err = mModel->readCropState(d, crop)) return err;
    if (VXResult err = mModel->readDocumentSize(d)) return err;
    if (VXResult err = mModel->readTiling(d)) return err;
    if (VXResult err = mModel->readGalleryWrap(d)) return err;

    if (sharpening) {
        if (VXResult err = applySharpening(sharpeningBundle, sv, sv.method != 0)) return err;
        mSavedSharpeningEnabled = true;
        sharpeningBundle->setEnabled(true);
    }
    if (grain) {
        grainBundle->setGrainAmount(float(intOf(d, "GrainStrengthPref") * 0.01));
        grainBundle->setGrainSize(float(intOf(d, "GrainSizePref")));
        bool present = false;
        const QString name = stringOf(d, "GrainNamePref", &present);
        if (present) grainBundle->setGrainName(name);
        mSavedFilmGrainEnabled = true;
        grainBundle->setEnabled(true);
    }
    if (mModel->tilingEnabled() && mTilingBundle) {
        mSavedTilingEnabled = true;
        mTilingBundle->setEnabled(true);
    }
    if (mModel->dataSource() && mModel->dataSource()->galleryWrapPreview() && mGalleryWrapBundle) {
        mSavedGalleryWrapEnabled = true;
        mGalleryWrapBundle->setEnabled(true);
    }
    return kVXNoErr;
}

VXResult GXStackCtrlr::savePresetPrefs(CFMutableDictionaryRef d) {
    if (!d) return VX_LOG_EVENT(kVXErrInternal);
    if (!mModel) return VX_LOG_EVENT(kVXErrUnreadable);
    GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(cropBundle());
    VXCoreStackBundleSharpening* sharpening = sharpeningBundle();
    VXCoreStackBundleFilmGrain* grain = filmGrainBundle();
    if (!crop || !sharpening || !grain) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = mModel->writeCropState(d, crop)) return err;
    if (VXResult err = mModel->writeDocumentSize(d)) return err;
    if (VXResult err = mModel->writeTiling(d)) return err;
    if (VXResult err = mModel->writeGalleryWrap(d)) return err;

    bool ok = true;
    if (sharpening->enabled()) {
        VXCoreStackItem* protect = sharpening->protectColorsStackItem();
        VXCoreStackItem* highPass = sharpening->highPassStackItem();
        VXCoreStackItem* progressive = sharpening->progressiveStackItem();
        VXCoreStackItem* unsharp = sharpening->unsharpMaskStackItem();
        if (!protect || !highPass || !progressive || !unsharp) return VX_LOG_EVENT(kVXErrNullObject);
        ok = addBool(d, "SharpeningEnabledPref", true);
        // One method is written. With more than one enabled the add rule
        // keeps the first written ("SharpeningPrefMethod" of the first in
        // the order high pass, progressive, unsharp mask), and its values
        // go with it; the reader then enables only that one.
        int32_t method = -1;
        if (highPass->enabled())
            method = 1;
        else if (progressive->enabled())
            method = 2;
        else if (unsharp->enabled())
            method = 0;
        if (method >= 0) ok = ok && addInt(d, "SharpeningPrefMethod", method);
        // The unsharp-mask radius key holds an integer: a fractional radius
        // is rounded.
        const int32_t radius = method == 0 ? rounded(unsharp->paramFloat("UnsharpMaskRadius")) : 2;
        int32_t amount = 25;
        if (method == 1) amount = rounded(highPass->paramFloat("SharpenHighPassAmount") * 200.0);
        if (method == 2) amount = rounded(progressive->paramFloat("SharpenProgressiveAmount") * 200.0);
        if (method == 0) amount = rounded(unsharp->paramFloat("UnsharpMaskStrength"));
        double threshold = 0;
        if (method == 0) threshold = unsharp->paramFloat("UnsharpMaskThreshold");
        if (method == 2) threshold = progressive->paramFloat("SharpenProgressiveSmoothing");
        const double detail = method == 2 ? progressive->paramFloat("SharpenProgressiveDetail") : 0;
        const double halo = method == 1 ? double(highPass->paramInt("SharpenHighPassRadius")) : 0;
        ok = ok && addInt(d, "SharpeningPrefRadius", radius) && addInt(d, "SharpeningPrefAmount", amount) &&
             addInt(d, "SharpeningPrefShadowThresholx",
                    rounded(protect->paramFloat("ProtectColorsProtectDarks") * 100.0)) &&
             addInt(d, "SharpeningPrefHiliteThreshold",
                    rounded(protect->paramFloat("ProtectColorsProtectLites") * 100.0)) &&
             addReal(d, "SharpeningPrefThreshold", threshold) && addReal(d, "SharpeningPrefDetail", detail) &&
             addReal(d, "SharpeningPrefHalo", halo) &&
             addReal(d, "SharpeningPrefSkinThreshold", protect->paramFloat("ProtectColorsProtectSkin"));
    } else {
        ok = addBool(d, "SharpeningEnabledPref", false);
    }
    if (grain->enabled()) {
        // The size key holds an integer: a fractional grain size is rounded.
        ok = ok && addBool(d, "GrainEnabledPref", true) &&
             addInt(d, "GrainStrengthPref", rounded(grain->grainAmount() * 100.0)) &&
             addInt(d, "GrainSizePref", rounded(grain->grainSize())) &&
             addString(d, "GrainNamePref", grain->grainName());
    } else {
        ok = ok && addBool(d, "GrainEnabledPref", false);
    }
    return ok ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXResult GXStackCtrlr::setDefaultSharpeningAndGrain() {
    VXCoreStackBundleSharpening* sharpening = sharpeningBundle();
    VXCoreStackItem* highPass = sharpening ? sharpening->highPassStackItem() : nullptr;
    VXCoreStackItem* progressive = sharpening ? sharpening->progressiveStackItem() : nullptr;
    VXCoreStackItem* unsharp = sharpening ? sharpening->unsharpMaskStackItem() : nullptr;
    VXCoreStackItem* protect = sharpening ? sharpening->protectColorsStackItem() : nullptr;
    if (!highPass || !progressive || !unsharp || !protect) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackBundleFilmGrain* grain = filmGrainBundle();
    VXCoreStackItem* grainItem = grain ? grain->filmGrainStackItem() : nullptr;
    if (!grainItem) return VX_LOG_EVENT(kVXErrNullObject);
    highPass->setParamInt("SharpenHighPassRadius", 2);
    progressive->setParamFloat("SharpenProgressiveDetail", 1.0f);
    progressive->setParamFloat("SharpenProgressiveSmoothing", 0.0f);
    unsharp->setParamFloat("UnsharpMaskThreshold", 4.0f);
    unsharp->setParamFloat("UnsharpMaskRadius", 1.0f);
    grainItem->setParamFloat("FilmGrainSize", 1.0f);
    grainItem->setParamFloats("FilmGrainColor", {0.5f, 0.5f, 0.5f, 1.0f});
    grainItem->setParamFloat("FilmGrainColorOpacity", 0.2f);
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, kGXDefaultGrainName, kCFStringEncodingUTF8));
    grainItem->setParamCFString("FilmGrainName", name.get());
    return kVXNoErr;
}
