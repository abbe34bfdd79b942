// The resize settings dictionary: the document-size, tiling, gallery-wrap and
// crop sections that the resize stack saves with a photo and that a
// ".VXResize" preset carries, and the preset data itself.
//
// Settings and presets come from outside (old photos, preset files from
// other people), so every reader checks what it applies: a real value that
// is not finite, a negative size, a target or resolution beyond the model's
// limits, or a stored rectangle that would divide by zero refuses the whole
// section with 4065 and leaves the model as it was.

#include "vx/moduleframework/KMFSettings.h"
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "MXPrefs.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

// A real value from the dictionary, or the default when the key is missing
// or holds another kind; false when the stored real is not a finite number.
bool finiteReal(CFDictionaryRef d, CFStringRef key, double defaultValue, double* out) {
    *out = MXDictGetDouble(d, key, defaultValue);
    // The value is written to *out even when this returns false, so a caller must look at the
    // result before it uses the number. Infinity and NaN both fail the test; negative and zero
    // values pass and are left to the caller to judge.
    return std::isfinite(*out);
}

// Callers test the CFString for null before they come here. fromStdString reads the bytes as
// UTF-8, and addQString hands out UTF-8 through toStdString on the way back.
QString qstringOf(CFStringRef s) {
    return QString::fromStdString(VXCFStringToStd(s));
}

bool addQString(CFMutableDictionaryRef d, CFStringRef key, const QString& text) {
    return MXDictAddString(d, key, text.toStdString());
}

// The tolerance is absolute, not relative: 0.9995 and 1 count as the same, 1.002 and 1 do not. A
// NaN on either side makes the comparison false, so it is different from everything, itself
// included.
bool sameFloat(float a, float b) {
    return std::fabs(a - b) <= 0.001f;
}

// The scale that fits a stored rectangle onto the current image: the smaller
// of the two, and exactly 1 when both agree on a value within 0.001 of it.
double fitScale(double a, double b) {
    // Two equal scales of 1.0004 give exactly 1, so a rectangle that already fits is not resized
    // by rounding noise. Two equal scales of 2 give 2. The snap needs exact equality first: 1.0004
    // and 1.0003 go on to the minimum and give 1.0003.
    if (a == b) return sameFloat(static_cast<float>(a), 1.0f) ? 1.0 : a;
    return std::min(a, b);
}

// The preference keys that reading a document-size section writes.
const char* const kWrittenPrefs[] = {"UnitsPref", "DocResUnitsPref", "ConstrainPref"};

} // namespace

// Everything a section reader may change, so that a refused section can be
// taken back whole.
struct GXModel::Snapshot {
    MXScene scene;
    double resolution = 0;
    double imageSizeBytes = 0;
    int32_t units = 0, docResUnits = 0, pixelUnits = 0, priority = 0, scalingPreset = 0;
    bool constrain = true;
    // Holds a reference of its own. Reading a document-size section drops the model's size preset
    // as its first step, and this reference keeps the object alive so that restoreState can put it
    // back.
    CFRef<CFDictionaryRef> sizePreset;
    QString sizePresetName;

    bool tilingEnabled = false, tilingUseCount = false;
    double tileWidthInches = 0, tileHeightInches = 0, tileOverlapInches = 0;
    int32_t tileColumns = 0, tileRows = 0, tilingSizeUnits = 0, tilingOverlapUnits = 0, tilingFileType = 0;
    QString tilingFileName;
    double galleryWrapThicknessInches = 0;
    int32_t galleryWrapUnits = 0;
    bool galleryWrapApplyToNewLayer = false;
    GXCropState cropState;

    // Tells whether the engine values below were really captured. Without a data source they stay
    // at their zero defaults, which must not be written into a source that appears later.
    bool hasSource = false;
    bool grainEnabled = false;
    int32_t grainStrength = 0, bias = 0, threshold = 0, smoothness = 0, algorithm = 0, imageType = 0;
    bool dsTiling = false, dsWrap = false;
    int32_t wrapMethod = 0, wrapThickness = 0;
    float red = 0, green = 0, blue = 0, opacity = 0;

    // Runs parallel to kWrittenPrefs: entry i belongs to key i. The size here, the list of keys
    // and the loop bounds of 3 in captureState and restoreState have to change together.
    QVariant prefs[3];
};

// Takes the copy that the guarded readers roll back to. A field that a reader starts to change has
// to be added in three places, the Snapshot type, this method and restoreState; if one is left
// out, a refused section leaves that field altered.
GXModel::Snapshot GXModel::captureState() const {
    Snapshot s;
    s.scene = mScene;
    s.resolution = mResolution;
    s.imageSizeBytes = mImageSizeBytes;
    s.units = mUnits;
    s.docResUnits = mDocResUnits;
    s.pixelUnits = mPixelUnits;
    s.priority = mPriority;
    s.scalingPreset = mScalingPreset;
    s.constrain = mConstrain;
    // Takes an extra reference instead of copying the dictionary; the CFRef gives it back when the
    // snapshot goes out of scope.
    s.sizePreset = CFRef<CFDictionaryRef>::retain(mSizePreset);
    s.sizePresetName = mSizePresetName;
    s.tilingEnabled = mTilingEnabled;
    s.tilingUseCount = mTilingUseCount;
    s.tileWidthInches = mTileWidthInches;
    s.tileHeightInches = mTileHeightInches;
    s.tileOverlapInches = mTileOverlapInches;
    s.tileColumns = mTileColumns;
    s.tileRows = mTileRows;
    s.tilingSizeUnits = tilingSizeUnits;
    s.tilingOverlapUnits = tilingOverlapUnits;
    s.tilingFileType = tilingFileType;
    s.tilingFileName = tilingFileName;
    s.galleryWrapThicknessInches = mGalleryWrapThicknessInches;
    s.galleryWrapUnits = galleryWrapUnits;
    s.galleryWrapApplyToNewLayer = galleryWrapApplyToNewLayer;
    s.cropState = cropState;
    if (mDataSource) {
        s.hasSource = true;
        s.grainEnabled = mDataSource->grainEnabled;
        s.grainStrength = mDataSource->grainStrength;
        s.bias = mDataSource->bias;
        s.threshold = mDataSource->threshold;
        s.smoothness = mDataSource->smoothness;
        s.algorithm = mDataSource->algorithm;
        s.imageType = mDataSource->imageType;
        s.dsTiling = mDataSource->tilingEnabled();
        s.dsWrap = mDataSource->galleryWrapPreview();
        s.wrapMethod = mDataSource->galleryWrapMethod();
        s.wrapThickness = mDataSource->galleryWrapThickness();
        s.red = mDataSource->overlayRed();
        s.green = mDataSource->overlayGreen();
        s.blue = mDataSource->overlayBlue();
        s.opacity = mDataSource->overlayOpacity();
    }
    // For a key that is not stored, QSettings returns an invalid QVariant. restoreState relies on
    // that to tell "was not there" from "had a value".
    if (QSettings* store = MXPrefs::settings())
        for (int i = 0; i < 3; ++i)
            s.prefs[i] = store->value(kWrittenPrefs[i]);
    return s;
}

// Writes the fields straight back instead of going through the model's own setters, so the old
// values return as they were, without new conversions or range checks. The snapshot is left
// untouched and can be restored more than once.
void GXModel::restoreState(const Snapshot& s) {
    mScene = s.scene;
    mResolution = s.resolution;
    mImageSizeBytes = s.imageSizeBytes;
    mUnits = s.units;
    mDocResUnits = s.docResUnits;
    mPixelUnits = s.pixelUnits;
    mPriority = s.priority;
    mScalingPreset = s.scalingPreset;
    mConstrain = s.constrain;
    // The model's reference is given up first. That is sound even when the snapshot holds the same
    // dictionary, because the snapshot has its own reference. The CFRetain that follows gives the
    // model a new one, so both owners release independently.
    if (mSizePreset) CFRelease(mSizePreset);
    mSizePreset = s.sizePreset ? static_cast<CFDictionaryRef>(CFRetain(s.sizePreset.get())) : nullptr;
    mSizePresetName = s.sizePresetName;
    mTilingEnabled = s.tilingEnabled;
    mTilingUseCount = s.tilingUseCount;
    mTileWidthInches = s.tileWidthInches;
    mTileHeightInches = s.tileHeightInches;
    mTileOverlapInches = s.tileOverlapInches;
    mTileColumns = s.tileColumns;
    mTileRows = s.tileRows;
    tilingSizeUnits = s.tilingSizeUnits;
    tilingOverlapUnits = s.tilingOverlapUnits;
    tilingFileType = s.tilingFileType;
    tilingFileName = s.tilingFileName;
    mGalleryWrapThicknessInches = s.galleryWrapThicknessInches;
    galleryWrapUnits = s.galleryWrapUnits;
    galleryWrapApplyToNewLayer = s.galleryWrapApplyToNewLayer;
    cropState = s.cropState;
    // Both sides are needed: a source to write to now, and values that came from a source then. If
    // there was none at capture time, the current source keeps its settings.
    if (mDataSource && s.hasSource) {
        mDataSource->grainEnabled = s.grainEnabled;
        mDataSource->grainStrength = s.grainStrength;
        mDataSource->bias = s.bias;
        mDataSource->threshold = s.threshold;
        mDataSource->smoothness = s.smoothness;
        mDataSource->algorithm = s.algorithm;
        mDataSource->imageType = s.imageType;
        // The seven fields above are assigned directly, so the source is told once, after the last
        // of them, and not while old and new values are mixed. The tiling and wrap values below go
        // through setters instead.
        mDataSource->engineSettingsChanged();
        mDataSource->setTilingEnabled(s.dsTiling);
        mDataSource->setGalleryWrapPreview(s.dsWrap);
        mDataSource->setGalleryWrapMethod(s.wrapMethod);
        mDataSource->setGalleryWrapThickness(s.wrapThickness);
        mDataSource->setGalleryWrapOverlayRed(s.red);
        mDataSource->setGalleryWrapOverlayGreen(s.green);
        mDataSource->setGalleryWrapOverlayBlue(s.blue);
        mDataSource->setGalleryWrapOverlayOpacity(s.opacity);
    }
    if (QSettings* store = MXPrefs::settings()) {
        for (int i = 0; i < 3; ++i) {
            // An invalid value means the key did not exist when the snapshot was taken. It is
            // removed rather than stored empty, so later reads fall back to their defaults as
            // before.
            if (s.prefs[i].isValid())
                store->setValue(kWrittenPrefs[i], s.prefs[i]);
            else
                store->remove(kWrittenPrefs[i]);
        }
        // Writes the restored preferences out at once instead of waiting for QSettings to do it at
        // its next convenient moment.
        store->sync();
    }
}

// Defined here, so code outside sees an incomplete type: it can hold a saved state and hand it
// back but not look inside. The shared_ptr made in saveState remembers how to destroy it, which
// lets holders release it without this definition.
struct GXModel::SavedState {
    Snapshot state;
};

std::shared_ptr<GXModel::SavedState> GXModel::saveState() const {
    auto saved = std::make_shared<SavedState>();
    saved->state = captureState();
    return saved;
}

void GXModel::restoreSavedState(const SavedState& saved) {
    restoreState(saved.state);
}

// ---------------------------------------------------------------- writers

VXResult GXModel::writeDocumentSize(CFMutableDictionaryRef d) const {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const MXScene& s = mScene;
    GXFloatRect unscaled{static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.width),
                         static_cast<float>(s.height)};
    // For a cropped image the unscaled rectangle is the crop overlay, otherwise the scene's own
    // rectangle. writeCropState applies the same rule to the same four keys, so the two sections
    // agree if they are put into one dictionary.
    if (cropState.imageIsCropped) unscaled = cropState.overlayRect;
    std::string presetName = "None";
    if (CFStringRef name = MXDictGetString(mSizePreset, CFSTR("name"))) presetName = VXCFStringToStd(name);
    // These values are stored when there is no data source to ask, so the section has the same
    // keys either way.
    int32_t b = 3, t = 25, sm = 0, a = 0, i = 0;
    if (mDataSource) {
        b = mDataSource->bias;
        t = mDataSource->threshold;
        sm = mDataSource->smoothness;
        a = mDataSource->algorithm;
        i = mDataSource->imageType;
    }
    // The chain stops at the first key that cannot be added and leaves the earlier ones in the
    // dictionary, so a caller must discard the dictionary on an error. The target size is written
    // in the current unit and means nothing without UnitsPref beside it: 10 is ten inches or ten
    // percent depending on that code. The resolution is tied to DocResUnitsPref in the same way.
    bool ok = MXDictAddDouble(d, CFSTR("Version"), mVersion) &&
              MXDictAddDouble(d, CFSTR("TopKeyPref"), scaledTop()) &&
              MXDictAddDouble(d, CFSTR("LeftKeyPref"), scaledLeft()) &&
              MXDictAddDouble(d, CFSTR("WidthPref"), targetWidth(mUnits)) &&
              MXDictAddDouble(d, CFSTR("HeightPref"), targetHeight(mUnits)) &&
              MXDictAddInt(d, CFSTR("UnitsPref"), mUnits) &&
              MXDictAddDouble(d, CFSTR("ResolutionPref"), resolution(mDocResUnits)) &&
              MXDictAddInt(d, CFSTR("DocResUnitsPref"), mDocResUnits) &&
              MXDictAddBool(d, CFSTR("ConstrainPref"), mConstrain) &&
              MXDictAddDouble(d, CFSTR("InitialImageSizeWidth"), mInitialWidth) &&
              MXDictAddDouble(d, CFSTR("InitialImageSizeHeight"), mInitialHeight) &&
              MXDictAddDouble(d, CFSTR("LeftUnscaledPref"), unscaled.x) &&
              MXDictAddDouble(d, CFSTR("TopUnscaledPref"), unscaled.y) &&
              MXDictAddDouble(d, CFSTR("WidthUnscaledPref"), unscaled.width) &&
              MXDictAddDouble(d, CFSTR("HeightUnscaledPref"), unscaled.height) &&
              MXDictAddDouble(d, CFSTR("OriginalWidthPref"), s.width) &&
              MXDictAddDouble(d, CFSTR("OriginalHeightPref"), s.height) &&
              MXDictAddDouble(d, CFSTR("WidthMagPref"), s.scaleX) &&
              MXDictAddDouble(d, CFSTR("HeightMagPref"), s.scaleY) &&
              MXDictAddString(d, CFSTR("DocumentSizePresetPref"), presetName) &&
              MXDictAddInt(d, CFSTR("BiasYPref"), b) && MXDictAddInt(d, CFSTR("ThresholdPref"), t) &&
              MXDictAddInt(d, CFSTR("Smoothness"), sm) && MXDictAddInt(d, CFSTR("Algorithm"), a) &&
              MXDictAddInt(d, CFSTR("ImageType"), i);
    return ok ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// With tiling off the section is just the flag, and the reader stops after that flag too, so the
// tile settings in the model survive.
VXResult GXModel::writeTiling(CFMutableDictionaryRef d) const {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    bool ok = MXDictAddBool(d, CFSTR("TilingEnabled"), mTilingEnabled);
    if (ok && mTilingEnabled) {
        // Columns and rows are stored as 0 when tiles are defined by size. The reader accepts
        // counts from 1 upwards, so it skips the 0 and keeps the counts the model has. Tile sizes
        // and overlap are stored in pixels whatever unit is chosen; the unit codes are stored next
        // to them.
        ok = MXDictAddBool(d, CFSTR("TilingUseCount"), mTilingUseCount) &&
             MXDictAddInt(d, CFSTR("TilingColumns"), mTilingUseCount ? mTileColumns : 0) &&
             MXDictAddInt(d, CFSTR("TilingRows"), mTilingUseCount ? mTileRows : 0) &&
             MXDictAddDouble(d, CFSTR("TilingWidth"), tileWidth(kGXTileUnitPixels)) &&
             MXDictAddDouble(d, CFSTR("TilingHeight"), tileHeight(kGXTileUnitPixels)) &&
             MXDictAddInt(d, CFSTR("TilingSizeUnits"), tilingSizeUnits) &&
             MXDictAddDouble(d, CFSTR("TilingOverlap"), tilingOverlap(kGXTileUnitPixels)) &&
             MXDictAddInt(d, CFSTR("TilingOverlapUnits"), tilingOverlapUnits) &&
             MXDictAddInt(d, CFSTR("TilingFileType"), tilingFileType) &&
             addQString(d, CFSTR("TilingFileName"), tilingFileName);
    }
    return ok ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

VXResult GXModel::writeGalleryWrap(CFMutableDictionaryRef d) const {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Whether the wrap is on is the data source's state, not the model's, so without a source the
    // section says off.
    bool on = mDataSource && mDataSource->galleryWrapPreview();
    bool ok = MXDictAddBool(d, CFSTR("GalleryWrapEnabled"), on);
    if (ok && on) {
        // The thickness is kept in inches and stored in pixels: 1.5 inches at 300 pixels per inch
        // becomes 450. Reading it back therefore depends on the resolution the model has at that
        // moment.
        ok = MXDictAddDouble(d, CFSTR("GalleryWrapThickness"), mGalleryWrapThicknessInches * mResolution) &&
             MXDictAddInt(d, CFSTR("GalleryWrapUnits"), galleryWrapUnits) &&
             MXDictAddInt(d, CFSTR("GalleryWrapMethod"), mDataSource->galleryWrapMethod()) &&
             MXDictAddDouble(d, CFSTR("GalleryWrapOverlayColorR"), mDataSource->overlayRed()) &&
             MXDictAddDouble(d, CFSTR("GalleryWrapOverlayColorG"), mDataSource->overlayGreen()) &&
             MXDictAddDouble(d, CFSTR("GalleryWrapOverlayColorB"), mDataSource->overlayBlue()) &&
             MXDictAddDouble(d, CFSTR("GalleryWrapOverlayColorA"), mDataSource->overlayOpacity()) &&
             MXDictAddBool(d, CFSTR("GalleryWrapApplyToNewLayer"), galleryWrapApplyToNewLayer);
    }
    return ok ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// Joins two owners: the overlay, mode and orientation values come from the model's cropState,
// while the crop angle and crop rectangle come from the bundle passed in. readCropState divides
// them again in the same way.
VXResult GXModel::writeCropState(CFMutableDictionaryRef d, const GXStackBundleCrop* crop) const {
    if (!crop) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const GXCropState& c = cropState;
    GXFloatRect unscaled{static_cast<float>(mScene.left), static_cast<float>(mScene.top),
                         static_cast<float>(mScene.width), static_cast<float>(mScene.height)};
    if (c.imageIsCropped) unscaled = c.overlayRect;
    float angle = 0;
    GXFloatRect info;
    crop->cropInfo(&angle, &info);
    bool ok = MXDictAddBool(d, CFSTR("LockCropPref"), c.lockCrop) &&
              MXDictAddDouble(d, CFSTR("OverlayAnglePref"), c.overlayAngle) &&
              MXDictAddDouble(d, CFSTR("CropActualWidth"), c.cropActualWidth) &&
              MXDictAddDouble(d, CFSTR("CropActualHeight"), c.cropActualHeight) &&
              MXDictAddInt(d, CFSTR("CropMode"), c.cropMode) &&
              MXDictAddInt(d, CFSTR("CropDimensionUnits"), c.cropDimensionUnits) &&
              MXDictAddInt(d, CFSTR("CropResolution"), c.cropResolution) &&
              MXDictAddInt(d, CFSTR("CropResolutionUnits"), c.cropResolutionUnits) &&
              MXDictAddInt(d, CFSTR("CurrentOrientationPref"), c.currentOrientation) &&
              MXDictAddInt(d, CFSTR("NewOrientationPref"), c.newOrientation) &&
              addQString(d, CFSTR("CropPresetCategoryName"), c.cropPresetCategoryName) &&
              MXDictAddInt(d, CFSTR("CropPresetCategoryIndex"), c.cropPresetCategoryIndex) &&
              MXDictAddDouble(d, CFSTR("LeftUnscaledPref"), unscaled.x) &&
              MXDictAddDouble(d, CFSTR("TopUnscaledPref"), unscaled.y) &&
              MXDictAddDouble(d, CFSTR("WidthUnscaledPref"), unscaled.width) &&
              MXDictAddDouble(d, CFSTR("HeightUnscaledPref"), unscaled.height) &&
              MXDictAddDouble(d, CFSTR("OverlayRectOriginXPref"), c.overlayRect.x) &&
              MXDictAddDouble(d, CFSTR("OverlayRectOriginYPref"), c.overlayRect.y) &&
              MXDictAddDouble(d, CFSTR("OverlayRectWidthPref"), c.overlayRect.width) &&
              // The height key is spelled this way in every stored setting.
              MXDictAddDouble(d, CFSTR("OverlayRectHeightv"), c.overlayRect.height) &&
              MXDictAddDouble(d, CFSTR("OverlayStartRectOriginXPref"), c.overlayStartRect.x) &&
              MXDictAddDouble(d, CFSTR("OverlayStartRectOriginYPref"), c.overlayStartRect.y) &&
              MXDictAddDouble(d, CFSTR("OverlayStartRectWidthPref"), c.overlayStartRect.width) &&
              MXDictAddDouble(d, CFSTR("OverlayStartRectHeightPref"), c.overlayStartRect.height) &&
              MXDictAddBool(d, CFSTR("ImageIsCropped"), c.imageIsCropped) &&
              MXDictAddDouble(d, CFSTR("CropAnglePref"), angle) &&
              MXDictAddDouble(d, CFSTR("CropInfoRectOriginXPref"), info.x) &&
              MXDictAddDouble(d, CFSTR("CropInfoRectOriginYPref"), info.y) &&
              MXDictAddDouble(d, CFSTR("CropInfoRectWidthPref"), info.width) &&
              MXDictAddDouble(d, CFSTR("CropInfoRectHeightPref"), info.height);
    return ok ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// The three sections share one flat dictionary, and the first error ends the work. The crop
// section is not among them, so a preset carries the unscaled rectangle of the document-size
// section but no overlay, crop mode or orientation.
VXResult GXModel::writePresetDictionary(CFMutableDictionaryRef d) const {
    VXResult err = writeDocumentSize(d);
    if (err == kVXNoErr) err = writeTiling(d);
    if (err == kVXNoErr) err = writeGalleryWrap(d);
    return err;
}

// ---------------------------------------------------------------- readers

namespace {

// Runs a reader; a refusal or failure puts the model back as it was. An
// unexpected exception becomes 1001.
template <typename F> VXResult guarded(F&& read, const std::function<void()>& rollback) {
    // A returned error and a caught exception both end up in err, so the rollback below runs in
    // one place for either. Running out of memory keeps its own code, apart from the general one.
    VXResult err = kVXNoErr;
    try {
        err = read();
    } catch (const std::bad_alloc&) {
        err = VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    } catch (...) {
        err = VXLogEvent(kVXErrUnknown, __FILE__, __LINE__);
    }
    // The rollback runs after the try block, so an exception thrown while restoring is not turned
    // into an error code but goes on to the caller.
    if (err != kVXNoErr) rollback();
    return err;
}

} // namespace

VXResult GXModel::readDocumentSize(CFDictionaryRef d) {
    // The snapshot has to be taken before the reader starts, because the reader writes to the
    // model as it goes and may refuse the section late. The lambda refers to it by reference;
    // guarded runs and returns while it is still in scope.
    Snapshot before = captureState();
    return guarded([&] { return readDocumentSizeUnguarded(d); }, [&] { restoreState(before); });
}

VXResult GXModel::readTiling(CFDictionaryRef d) {
    Snapshot before = captureState();
    return guarded([&] { return readTilingUnguarded(d); }, [&] { restoreState(before); });
}

VXResult GXModel::readGalleryWrap(CFDictionaryRef d) {
    Snapshot before = captureState();
    return guarded([&] { return readGalleryWrapUnguarded(d); }, [&] { restoreState(before); });
}

// Changes the model step by step and returns at the first refusal without undoing anything, so it
// has to be called inside guarded with a snapshot at hand. The steps depend on their order: units
// and resolution must be in the model before the target size can be converted to pixels, and the
// turn in step 8 must come before sizes are compared in step 9.
VXResult GXModel::readDocumentSizeUnguarded(CFDictionaryRef d) {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!mReference) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXResult refused = kVXErrSizeRefused;

    // 1. The size preset goes; the preset's own name comes.
    applySizePreset(nullptr, false);
    if (CFStringRef name = MXDictGetString(d, CFSTR("presetName"))) mSizePresetName = qstringOf(name);
    double version = 9;
    // A section without a version is taken as version 9, so its unit code is used without the
    // mapping for older settings.
    if (!finiteReal(d, CFSTR("Version"), 9, &version)) return VXLogEvent(refused, __FILE__, __LINE__);

    // 2. The engine's algorithm values, each kept in its range.
    if (mDataSource)
        setAlgorithmValues(MXDictGetInt(d, CFSTR("BiasYPref"), mDataSource->bias),
                           MXDictGetInt(d, CFSTR("ThresholdPref"), mDataSource->threshold),
                           MXDictGetInt(d, CFSTR("Smoothness"), mDataSource->smoothness),
                           MXDictGetInt(d, CFSTR("Algorithm"), mDataSource->algorithm),
                           MXDictGetInt(d, CFSTR("ImageType"), mDataSource->imageType));

    // 3. Units; codes of settings older than version 9 are mapped.
    int32_t storedUnits = MXDictGetInt(d, CFSTR("UnitsPref"), 1);
    // The code is tried out before setUnits gets it: a negative result marks a code with no
    // meaning for that version. A missing key counts as code 1.
    if (unitForVersion(storedUnits, version) < 0) return VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    setUnits(storedUnits, version);
    int32_t resUnits = MXDictGetInt(d, CFSTR("DocResUnitsPref"), 0);
    // Unlike the size unit, this code is not mapped by version; it must be one of the two known
    // units, and a missing key is tested as 0.
    if (resUnits != kMXResPerInch && resUnits != kMXResPerCentimeter)
        return VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    setDocResUnits(resUnits);

    // 4. Resolution; none (or 0) stands for 72 pixels per inch.
    double res = MXDictGetDouble(d, CFSTR("ResolutionPref"), 0);
    // The fallback names its unit explicitly, so a section that says "per centimetre" but stores
    // no resolution still gets 72 per inch. Limits on a stored value are left to setResolution,
    // whose error ends the reading.
    VXResult err =
        res <= 0 ? setResolution(kMXDefaultResolution, kMXResPerInch) : setResolution(res, resUnits);
    if (err != kVXNoErr) return err;

    // 5. The stored rectangle, scales and image size, and the target size.
    double L, T, W, H, sx, sy, IW, IH, widthPref, heightPref;
    bool finite =
        finiteReal(d, CFSTR("LeftUnscaledPref"), 0, &L) && finiteReal(d, CFSTR("TopUnscaledPref"), 0, &T) &&
        finiteReal(d, CFSTR("WidthUnscaledPref"), 0, &W) &&
        finiteReal(d, CFSTR("HeightUnscaledPref"), 0, &H) && finiteReal(d, CFSTR("WidthMagPref"), 0, &sx) &&
        finiteReal(d, CFSTR("HeightMagPref"), 0, &sy) &&
        finiteReal(d, CFSTR("InitialImageSizeWidth"), 0, &IW) &&
        finiteReal(d, CFSTR("InitialImageSizeHeight"), 0, &IH) &&
        finiteReal(d, CFSTR("WidthPref"), 0, &widthPref) &&
        finiteReal(d, CFSTR("HeightPref"), 0, &heightPref);
    // finite must be tested first. The chain above stops at the first bad value and leaves the
    // later variables unset; the short circuit here keeps them from being read. L and T may be
    // negative, sizes and scales may not.
    if (!finite || W < 0 || H < 0 || sx < 0 || sy < 0 || IW < 0 || IH < 0)
        return VXLogEvent(refused, __FILE__, __LINE__);
    // A size in percent is a share of the photo it is applied to (a "200 %"
    // preset doubles any photo); the other units are absolute sizes.
    const bool relative = mUnits == kMXUnitPercent;
    // The base for percent is the whole reference photo, not the possibly cropped scene: 50
    // percent on a photo 6000 pixels wide gives a target of 3000.
    const double baseW = relative ? double(mReference->scene().width) : IW;
    const double baseH = relative ? double(mReference->scene().height) : IH;
    // Uses the unit and the resolution that steps 3 and 4 have just set. Ten inches at 300 pixels
    // per inch becomes 3000 pixels.
    double tw = convertUnits(widthPref, mUnits, kMXUnitPixels, mResolution, baseW);
    double th = convertUnits(heightPref, mUnits, kMXUnitPixels, mResolution, baseH);

    // 6. Settings without a target size carry nothing more to apply.
    if (!(tw > 0) || !(th > 0)) return kVXNoErr;
    // Both target sides are above zero from here on. A section without WidthPref reads it as 0 and
    // has already returned as a success, which keeps the name, algorithm values, units and
    // resolution applied so far.
    double maxSide = mMaxDimension;
    // The rounded size is what has to lie within the limits. The condition is written as "not
    // inside" rather than "outside", so a NaN, for which every comparison is false, is refused as
    // well.
    if (!(roundPixels(tw) >= kMXMinExtent && roundPixels(tw) <= maxSide && roundPixels(th) >= kMXMinExtent &&
          roundPixels(th) <= maxSide))
        return VXLogEvent(refused, __FILE__, __LINE__);

    // 7. Proportions.
    setConstrain(MXDictGetBool(d, CFSTR("ConstrainPref"), true));

    // 8. Settings made for a photo of the other orientation are turned.
    GXCropState& c = cropState;
    // The crop values used from here on are whatever cropState holds at this point, so it matters
    // whether the crop section was read before this one. They are changed in place, and a later
    // refusal relies on the rollback.
    bool storedWide = tw > th;
    bool currentWide = mScene.width > mScene.height;
    // A 3000 x 2000 target on an upright 2000 x 3000 scene differs in orientation and is turned to
    // 2000 x 3000. When the target is square or both already agree, the orientation codes in
    // cropState decide through isQuarterTurn.
    bool turn =
        tw != th && storedWide != currentWide ? true : isQuarterTurn(c.currentOrientation, c.newOrientation);
    if (turn) {
        std::swap(tw, th);
        std::swap(L, T);
        std::swap(W, H);
        std::swap(IW, IH);
        std::swap(c.cropActualWidth, c.cropActualHeight);
        std::swap(c.overlayRect.x, c.overlayRect.y);
        std::swap(c.overlayRect.width, c.overlayRect.height);
        std::swap(c.overlayStartRect.x, c.overlayStartRect.y);
        std::swap(c.overlayStartRect.width, c.overlayStartRect.height);
    }

    // 9. Settings made for a photo of this size apply as they are.
    double RW = static_cast<float>(mReference->scene().width);
    double RH = static_cast<float>(mReference->scene().height);
    if (!(RW > 0) || !(RH > 0)) return VXLogEvent(refused, __FILE__, __LINE__);
    if (!(RW == IW && RH == IH)) {
        // 10. Otherwise the stored crop is mapped onto this photo: it keeps its
        // centre (as a fraction of the photo) and is scaled to fit.
        if (!(IW > 0) || !(IH > 0) || !(W > 0) || !(H > 0)) return VXLogEvent(refused, __FILE__, __LINE__);
        // Positions are carried over as fractions of the photo: x = 1500 on a photo 6000 wide
        // lands at 750 on one 3000 wide. The test above has ruled out a zero IW or IH here, and a
        // zero W or H for the scales below.
        auto mapX = [&](double x) { return x / IW * RW; };
        auto mapY = [&](double y) { return y / IH * RH; };
        double cx, cy;
        // The overlay's centre is preferred when there is one; otherwise the centre of the stored
        // unscaled rectangle is used. Both are still in the coordinates of the old photo and are
        // mapped further down.
        if (!c.overlayRect.isEmpty()) {
            cx = c.overlayRect.x + c.overlayRect.width / 2.0;
            cy = c.overlayRect.y + c.overlayRect.height / 2.0;
        } else {
            cx = L + W / 2;
            cy = T + H / 2;
        }
        if (L == 0 && T == 0 && W == IW && H == IH && c.overlayRect.isEmpty()) {
            // Made on the whole photo: the whole of this one, whatever its
            // proportions (fitting the other photo's proportions would cut
            // a sliver off and leave the size a pixel off).
            W = RW;
            H = RH;
        } else {
            // One factor for both sides keeps the crop's proportions, and the smaller one keeps it
            // within the photo's size. A centred 3000 x 2000 crop of a 6000 x 4000 photo, applied
            // to a 3000 x 2500 one, has scales 1 and 1.25, so k is 1. Its centre maps to (1500,
            // 1250), which puts L at 0 and T at 250.
            double k = fitScale(RW / W, RH / H);
            W *= k;
            H *= k;
            L = mapX(cx) - W / 2;
            T = mapY(cy) - H / 2;
        }
        // The stored scales belonged to the old rectangle. They are worked out again so that the
        // new rectangle still yields the target size: 1500 target pixels from a width of 3000 give
        // 0.5.
        sx = tw / W;
        sy = th / H;
        if (c.imageIsCropped && W > 0 && H > 0) {
            // In crop mode 2 the actual crop size stays as stored. In the other modes it is fitted
            // to the photo by one common factor, and the tests for zero protect the two divisions.
            if (c.cropMode != 2 && c.cropActualWidth > 0 && c.cropActualHeight > 0) {
                float ka = static_cast<float>(fitScale(RW / c.cropActualWidth, RH / c.cropActualHeight));
                c.cropActualWidth *= ka;
                c.cropActualHeight *= ka;
            }
            auto mapRect = [&](GXFloatRect& r) {
                // An empty rectangle has no centre and no size to scale.
                if (r.isEmpty()) return;
                // The centre is taken before width and height change, since it is computed from
                // them; the origin is then set back from the mapped centre by half the new size.
                // Each rectangle gets a fit factor of its own.
                float rcx = static_cast<float>(mapX(r.x + r.width / 2.0f));
                float rcy = static_cast<float>(mapY(r.y + r.height / 2.0f));
                float kr = static_cast<float>(fitScale(RW / r.width, RH / r.height));
                r.width *= kr;
                r.height *= kr;
                r.x = rcx - r.width / 2;
                r.y = rcy - r.height / 2;
            };
            mapRect(c.overlayRect);
            mapRect(c.overlayStartRect);
        }
    }
    // Finite input can still overflow: dividing by a very small stored side may give infinity. The
    // results are therefore tested again before they reach the scene.
    if (!std::isfinite(L) || !std::isfinite(T) || !std::isfinite(sx) || !std::isfinite(sy))
        return VXLogEvent(refused, __FILE__, __LINE__);

    // 11. Apply.
    if (!mConstrain) {
        // The branch follows the section's own choice, because step 7 has already put it into
        // mConstrain. With free proportions the two target sides are set separately.
        setTargetWidth(tw, kMXUnitPixels);
        setTargetHeight(th, kMXUnitPixels);
    } else {
        setScaleX(sx);
        setScaleY(sy);
        setScene(MXScene(sx, sy, L, T, W, H));
        updateImageSizeBytes();
    }
    // The limits are checked on the scene as it finally stands, after the setters have run. A
    // refusal at this point depends on the caller's snapshot to undo the work.
    if (!extentsAllowed(mScene)) return VXLogEvent(refused, __FILE__, __LINE__);
    return kVXNoErr;
}

// Missing keys mostly fall back to the current values, and counts, units or tile sizes out of
// range are skipped without an error. What refuses the section is a size or overlap that is not
// finite.
VXResult GXModel::readTilingUnguarded(CFDictionaryRef d) {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    setTilingEnabled(MXDictGetBool(d, CFSTR("TilingEnabled"), mTilingEnabled));
    if (!mTilingEnabled) return kVXNoErr;
    mTilingUseCount = MXDictGetBool(d, CFSTR("TilingUseCount"), mTilingUseCount);
    // Without a count in use the fallback is 0, which fails the range test below and so leaves the
    // model's count alone.
    int32_t cols = MXDictGetInt(d, CFSTR("TilingColumns"), mTilingUseCount ? mTileColumns : 0);
    if (cols >= 1 && cols <= kGXMaxTileCount) mTileColumns = cols;
    int32_t rows = MXDictGetInt(d, CFSTR("TilingRows"), mTilingUseCount ? mTileRows : 0);
    if (rows >= 1 && rows <= kGXMaxTileCount) mTileRows = rows;
    // The fallback is inches, not the current unit, so a section without this key switches the
    // unit to inches.
    int32_t sizeUnits = MXDictGetInt(d, CFSTR("TilingSizeUnits"), kGXTileUnitInches);
    if (sizeUnits >= kGXTileUnitPixels && sizeUnits <= kGXTileUnitCentimeters) tilingSizeUnits = sizeUnits;
    double w, h, overlap;
    if (!finiteReal(d, CFSTR("TilingWidth"), tileWidth(kGXTileUnitPixels), &w) ||
        !finiteReal(d, CFSTR("TilingHeight"), tileHeight(kGXTileUnitPixels), &h))
        return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    double r = effectiveResolution();
    // Stored pixels become inches through the effective resolution: 600 pixels at 300 per inch are
    // 2 inches. A tile below the minimum, which includes zero and negative sizes, keeps the
    // previous size.
    if (w / r >= kGXMinTileInches) mTileWidthInches = w / r;
    if (h / r >= kGXMinTileInches) mTileHeightInches = h / r;
    int32_t overlapUnits = MXDictGetInt(d, CFSTR("TilingOverlapUnits"), kGXTileUnitInches);
    if (overlapUnits >= kGXTileUnitPixels && overlapUnits <= kGXTileUnitCentimeters)
        tilingOverlapUnits = overlapUnits;
    if (!finiteReal(d, CFSTR("TilingOverlap"), tilingOverlap(kGXTileUnitPixels), &overlap))
        return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    setTilingOverlap(overlap, kGXTileUnitPixels); // too large an overlap keeps the previous one
    tilingFileType = MXDictGetInt(d, CFSTR("TilingFileType"), tilingFileType);
    if (CFStringRef name = MXDictGetString(d, CFSTR("TilingFileName"))) tilingFileName = qstringOf(name);
    return kVXNoErr;
}

VXResult GXModel::readGalleryWrapUnguarded(CFDictionaryRef d) {
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    bool current = mDataSource && mDataSource->galleryWrapPreview();
    bool on = MXDictGetBool(d, CFSTR("GalleryWrapEnabled"), current);
    if (mDataSource) mDataSource->setGalleryWrapPreview(on);
    // Asks the source again instead of using the value just read, so the rest is applied when the
    // source really has the wrap on. Without a source, or with the wrap off, the section ends here
    // as a success.
    if (!mDataSource || !mDataSource->galleryWrapPreview()) return kVXNoErr;
    int32_t units = MXDictGetInt(d, CFSTR("GalleryWrapUnits"), kGXTileUnitInches);
    if (units >= kGXTileUnitPixels && units <= kGXTileUnitCentimeters) galleryWrapUnits = units;
    double thickness, red, green, blue, alpha;
    // All five reals are read and tested before any is applied. The chain stops at the first bad
    // one and the method returns, so the unset variables after it are not used.
    if (!finiteReal(d, CFSTR("GalleryWrapThickness"), galleryWrapThickness(kGXTileUnitPixels), &thickness) ||
        !finiteReal(d, CFSTR("GalleryWrapOverlayColorR"), mDataSource->overlayRed(), &red) ||
        !finiteReal(d, CFSTR("GalleryWrapOverlayColorG"), mDataSource->overlayGreen(), &green) ||
        !finiteReal(d, CFSTR("GalleryWrapOverlayColorB"), mDataSource->overlayBlue(), &blue) ||
        !finiteReal(d, CFSTR("GalleryWrapOverlayColorA"), mDataSource->overlayOpacity(), &alpha))
        return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    setGalleryWrapThickness(thickness, kGXTileUnitPixels); // raised or lowered into range
    mDataSource->setGalleryWrapMethod(
        MXDictGetInt(d, CFSTR("GalleryWrapMethod"), mDataSource->galleryWrapMethod()));
    mDataSource->setGalleryWrapOverlayRed(static_cast<float>(red));
    mDataSource->setGalleryWrapOverlayGreen(static_cast<float>(green));
    mDataSource->setGalleryWrapOverlayBlue(static_cast<float>(blue));
    mDataSource->setGalleryWrapOverlayOpacity(static_cast<float>(alpha));
    galleryWrapApplyToNewLayer =
        MXDictGetBool(d, CFSTR("GalleryWrapApplyToNewLayer"), galleryWrapApplyToNewLayer);
    return kVXNoErr;
}

// Needs no snapshot, unlike the other readers: the model and the bundle are written after the last
// check has passed. Missing keys keep the current values of either.
VXResult GXModel::readCropState(CFDictionaryRef d, GXStackBundleCrop* crop) {
    if (!crop) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!d) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Everything is read into a copy first, so a refused section changes
    // neither the model nor the bundle.
    GXCropState c = cropState;
    // Both the double and the narrowed value are tested, because a finite double can be too large
    // for a float: 1e300 becomes infinity. The write to *out happens either way, which does no
    // harm because it goes to a local copy.
    auto real = [&](CFStringRef key, float current, float* out) {
        double v = MXDictGetDouble(d, key, current);
        *out = static_cast<float>(v);
        return std::isfinite(v) && std::isfinite(*out);
    };
    c.lockCrop = MXDictGetBool(d, CFSTR("LockCropPref"), c.lockCrop);
    bool ok = real(CFSTR("OverlayAnglePref"), c.overlayAngle, &c.overlayAngle);
    c.currentOrientation = MXDictGetInt(d, CFSTR("CurrentOrientationPref"), c.currentOrientation);
    c.newOrientation = MXDictGetInt(d, CFSTR("NewOrientationPref"), c.newOrientation);
    // Once ok is false no further reals are read, while the integers and flags below still are.
    // That makes no difference, since the whole copy is dropped when ok is false at the end.
    ok = ok && real(CFSTR("OverlayRectOriginXPref"), c.overlayRect.x, &c.overlayRect.x) &&
         real(CFSTR("OverlayRectOriginYPref"), c.overlayRect.y, &c.overlayRect.y) &&
         real(CFSTR("OverlayRectWidthPref"), c.overlayRect.width, &c.overlayRect.width) &&
         real(CFSTR("OverlayRectHeightv"), c.overlayRect.height, &c.overlayRect.height) &&
         real(CFSTR("OverlayStartRectOriginXPref"), c.overlayStartRect.x, &c.overlayStartRect.x) &&
         real(CFSTR("OverlayStartRectOriginYPref"), c.overlayStartRect.y, &c.overlayStartRect.y) &&
         real(CFSTR("OverlayStartRectWidthPref"), c.overlayStartRect.width, &c.overlayStartRect.width) &&
         real(CFSTR("OverlayStartRectHeightPref"), c.overlayStartRect.height, &c.overlayStartRect.height) &&
         real(CFSTR("CropActualWidth"), c.cropActualWidth, &c.cropActualWidth) &&
         real(CFSTR("CropActualHeight"), c.cropActualHeight, &c.cropActualHeight);
    c.cropMode = MXDictGetInt(d, CFSTR("CropMode"), c.cropMode);
    c.cropDimensionUnits = MXDictGetInt(d, CFSTR("CropDimensionUnits"), c.cropDimensionUnits);
    c.cropResolution = MXDictGetInt(d, CFSTR("CropResolution"), c.cropResolution);
    c.cropResolutionUnits = MXDictGetInt(d, CFSTR("CropResolutionUnits"), c.cropResolutionUnits);
    c.imageIsCropped = MXDictGetBool(d, CFSTR("ImageIsCropped"), c.imageIsCropped);
    c.cropPresetCategoryIndex = MXDictGetInt(d, CFSTR("CropPresetCategoryIndex"), c.cropPresetCategoryIndex);
    if (CFStringRef name = MXDictGetString(d, CFSTR("CropPresetCategoryName")))
        c.cropPresetCategoryName = qstringOf(name);
    // The bundle's present angle and rectangle are fetched first to serve as defaults, so a
    // section without these keys gives the bundle back its own crop.
    float angle = 0;
    GXFloatRect info;
    crop->cropInfo(&angle, &info);
    ok = ok && real(CFSTR("CropAnglePref"), angle, &angle) &&
         real(CFSTR("CropInfoRectOriginXPref"), info.x, &info.x) &&
         real(CFSTR("CropInfoRectOriginYPref"), info.y, &info.y) &&
         real(CFSTR("CropInfoRectWidthPref"), info.width, &info.width) &&
         real(CFSTR("CropInfoRectHeightPref"), info.height, &info.height);
    if (!ok) return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    // From here on nothing can be refused. The orientations go to the bundle as well as the model,
    // so that the two hold the same codes.
    cropState = c;
    crop->currentOrientation = c.currentOrientation;
    crop->newOrientation = c.newOrientation;
    crop->setCropInfo(angle, info);
    // Any new orientation other than 1 marks the bundle as changed. With 1 the mark is left as it
    // was and not cleared.
    if (c.newOrientation != 1) crop->orientationChanged = true;
    return kVXNoErr;
}

VXResult GXModel::applyPresetDictionary(CFDictionaryRef d) {
    // The null test comes first because CFGetTypeID needs an object to ask.
    if (!d || CFGetTypeID(d) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // One snapshot covers all three sections, which is why the unguarded readers are called here:
    // if the tiling section is refused, the document size applied before it is taken back too.
    Snapshot before = captureState();
    VXResult err = guarded(
        [&] {
            // The document size has to come first, since it sets the resolution with which the
            // wrap thickness, stored in pixels, is turned back into inches.
            VXResult e = readDocumentSizeUnguarded(d);
            if (e == kVXNoErr) e = readTilingUnguarded(d);
            if (e == kVXNoErr) e = readGalleryWrapUnguarded(d);
            return e;
        },
        [&] { restoreState(before); });
    // The reader that refused has usually logged the error already; this adds an entry for the
    // preset as a whole. A cancel is passed on without one.
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult GXModel::applyPresetData(const uint8_t* bytes, size_t length) {
    // The size limit is tested before the bytes are copied and before length is narrowed to the
    // signed CFIndex. Null, empty and oversized data all give the same code as a property list
    // that cannot be parsed.
    if (!bytes || length == 0 || length > static_cast<size_t>(kVXPropertyListMaxBytes))
        return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, bytes, static_cast<CFIndex>(length)));
    if (!data) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // The list is created immutable because the readers just look things up in it. The CFRef owns
    // it and keeps the dictionary alive until applyPresetDictionary has returned.
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr));
    if (!plist) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // The root of a property list may just as well be an array or a string; this test is what
    // makes the cast below valid.
    if (CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    return applyPresetDictionary(static_cast<CFDictionaryRef>(plist.get()));
}

VXResult GXModel::applyPresetFile(const std::string& path) {
    char* bytes = nullptr;
    size_t length = 0;
    // A preset that cannot be read is a failure, not a preset without settings.
    if (!TessolFileUtils::ReadFile(path, &bytes, &length))
        return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
    // Takes over the buffer and frees it with delete[] on every way out from here. An empty file
    // that was read successfully is turned down by the length test in applyPresetData.
    std::unique_ptr<char[]> owned(bytes);
    VXResult err = applyPresetData(reinterpret_cast<const uint8_t*>(bytes), length);
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult GXModel::createPresetData(const char* author, const char* description,
                                   std::vector<uint8_t>* out) const {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Emptied before any work, so after an error the caller finds no bytes instead of those of an
    // earlier preset.
    out->clear();
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!dict) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // A null author or description leaves its key out of the preset.
    if (author && !MXDictAddString(dict, CFSTR("author"), author))
        return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    if (description && !MXDictAddString(dict, CFSTR("description"), description))
        return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    VXResult err = writePresetDictionary(dict);
    if (err != kVXNoErr) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, dict));
    if (!xml) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    const UInt8* p = CFDataGetBytePtr(xml);
    // The bytes are copied out because the pointer belongs to the data object, which is released
    // when this method returns.
    out->assign(p, p + CFDataGetLength(xml));
    return kVXNoErr;
}
