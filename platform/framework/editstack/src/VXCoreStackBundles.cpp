/*
 * Implements the crop, sharpening, overall settings and film grain bundles of the edit stack. The
 * crop bundle keeps its state in fields and turns it into a chain of mirror, rotation and crop
 * steps; the others keep their values in stack items, and sharpening and overall settings run the
 * filters made from those items in a renderStackItems of their own. Images are reference-counted:
 * the output of a step replaces the one before it in an owner, and the caller receives a reference
 * of its own. Loading, reloading and resetting call the base class first and leave the bundle's
 * own fields alone if that fails.
 */
#include "vx/framework/VXCoreStackBundles.h"

#include "vx/framework/VXCoreStackOrientation.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"

#include <algorithm>
#include <cmath>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

using namespace vxstackcf;

// ---- crop --------------------------------------------------------------------

VXCoreStackBundleCrop::VXCoreStackBundleCrop() = default;

// An unchanged orientation returns before invalidate, so setting it repeatedly does not discard
// rendered results.
void VXCoreStackBundleCrop::setOrientation(int32_t orientation) {
    if (orientation == mCropOrientation) return;
    mCropOrientation = orientation;
    invalidate(2, 2);
}

VXCoreStackCropState VXCoreStackBundleCrop::cropState() const {
    return VXCoreStackCropState{enabled(), mCropAngle, mCropRect};
}

// A disabled state does not switch the bundle off: it sets mShownWhole and leaves the enabled flag
// as it was. The orientation is not part of this state and stays too. Unlike setOrientation and
// setShownWhole, this invalidates even when nothing differs.
void VXCoreStackBundleCrop::setCropState(const VXCoreStackCropState& state) {
    mCropAngle = state.angle;
    mCropRect = state.cropRect;
    // Off only while a crop session shows the whole photo: that leaves the
    // bundle's own state to its settings; a crop that is to show is on.
    if (state.enabled) setEnabled(true);
    mShownWhole = !state.enabled;
    invalidate(2, 2);
}

void VXCoreStackBundleCrop::setShownWhole(bool on) {
    if (on == mShownWhole) return;
    mShownWhole = on;
    invalidate(2, 2);
}

// Each pointer may be null, for a caller that wants just some of the values.
void VXCoreStackBundleCrop::presetInfo(QString* category, int32_t* index, bool* flipped) const {
    if (category) *category = mPresetCategory;
    if (index) *index = mPresetIndex;
    if (flipped) *flipped = mPresetFlipped;
}

// A negative index is raised to 0. Nothing is invalidated, since createFiltersImage does not read
// the preset; it only records where the rectangle came from.
void VXCoreStackBundleCrop::setPresetInfo(const QString& category, int32_t index, bool flipped) {
    mPresetCategory = category;
    mPresetIndex = std::max(0, index);
    mPresetFlipped = flipped;
}

VXCoreStackBundleCrop::SessionState VXCoreStackBundleCrop::sessionState() const {
    // Names the base class's enabled() so that the stored switch is recorded whatever an override
    // would answer; cropState calls enabled() unqualified.
    return SessionState{VXCoreStackBundle::enabled(),
                        mCropOrientation,
                        mCropAngle,
                        mCropRect,
                        mPresetCategory,
                        mPresetIndex,
                        mPresetFlipped};
}

// Puts back what sessionState recorded. mShownWhole is not part of that record and keeps its
// value.
void VXCoreStackBundleCrop::restoreSessionState(const SessionState& state) {
    mCropOrientation = state.orientation;
    mCropAngle = state.angle;
    mCropRect = state.cropRect;
    setPresetInfo(state.presetCategory, state.presetIndex, state.presetFlipped);
    setEnabled(state.enabled);
    invalidate(2, 2);
}

// Carries the crop rectangle along when the image is turned, so it still frames the same content.
// params.width and params.height are the size after the turn. The straighten angle is kept, and an
// empty rectangle, which stands for the whole image, needs no change.
VXResult VXCoreStackBundleCrop::rotate(const VXCoreStackRotateParams& params) {
    const int32_t direction = params.direction;
    if (!mCropRect.isEmpty() && direction != kVXRotateNone) {
        // The crop rectangle lies in the image before the turn, whose size is
        // the turned size with quarter turns undone.
        const bool quarter = direction == kVXRotate90CW || direction == kVXRotate90CCW;
        const float oldW = float(quarter ? params.height : params.width);
        const float oldH = float(quarter ? params.width : params.height);
        const VXRectF r = mCropRect;
        switch (direction) {
        case kVXRotate90CW:
            // With an old image of 400 x 300 and a rectangle at (10, 20) of 100 x 50, params holds
            // 300 x 400, so oldH is 300. The new rectangle is x = 300 - 70 = 230, y = 10, 50 wide
            // and 100 high.
            mCropRect = VXRectF{oldH - r.bottom(), r.x, r.height, r.width};
            break;
        case kVXRotate90CCW:
            // The same rectangle turned the other way uses oldW = 400: x = 20, y = 400 - 110 =
            // 290, 50 wide and 100 high.
            mCropRect = VXRectF{r.y, oldW - r.right(), r.height, r.width};
            break;
        case kVXRotate180:
            // A half turn keeps the size and measures from the opposite corner: the same rectangle
            // moves to x = 290, y = 230.
            mCropRect = VXRectF{oldW - r.right(), oldH - r.bottom(), r.width, r.height};
            break;
        default:
            mCropRect = VXRectF{};
            break; // a mirror: start over with the whole image
        }
    }
    // toOrientation is the final orientation, not a step to add, so it is stored as it comes, also
    // when the rectangle was left alone.
    mCropOrientation = params.toOrientation;
    invalidate(2, 2);
    return kVXNoErr;
}

// Looks at the geometry alone: the enabled switch, the preset and mShownWhole do not count.
bool VXCoreStackBundleCrop::isDefault() const {
    return mCropOrientation == 1 && mCropAngle == 0 && mCropRect.isEmpty();
}

// Applies the steps in a fixed order: mirror, turn to upright, straighten, crop. Once the pointers
// are checked, a failing step returns its error together with the retained input, so the caller
// has an image to release in that case too.
VXResult VXCoreStackBundleCrop::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                   VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXResult err = prepareToCreateImage(params);
    if (err) {
        *outImage = VXCoreRetain(input);
        return err;
    }
    VXCoreImageOwner current(VXCoreRetain(input));
    // The orientation says how the stored pixels lie: they are mirrored (2,
    // 4, 5 and 7) and turned from it back to upright (6 is turned clockwise,
    // 8 counter-clockwise), as the stack shows them when no crop bundle
    // does. That quarter turn keeps the origin; the straighten angle then
    // turns the upright photo about its centre, clockwise on screen (the
    // crop frame is drawn turned the other way over it; the rotation filter
    // turns counter-clockwise for positive angles). The crop rectangle lies
    // in that last frame.
    bool mirror = false;
    // calcShownTurn also sets mirror while this array is being filled, so the test of mirror has
    // to stay below it. With ignoresCrop the orientation still applies but the straighten angle
    // does not: an angle of 3 gives a second turn of -3 normally and 0 then.
    const float turns[2] = {
        VXCoreStackUtils::calcShownTurn(VXMetaDataCalcRotateDirection(mCropOrientation, 1), &mirror),
        params.ignoresCrop() ? 0.0f : -mCropAngle};
    // Mirroring has to come before the quarter turn; done the other way round, the two give a
    // different picture.
    if (mirror) {
        VXCoreImage* mirrored = nullptr;
        if ((err = VXCoreStackUtils::createMirroredImage(current.get(), &mirrored))) {
            *outImage = VXCoreRetain(input);
            return err;
        }
        current.reset(mirrored);
    }
    for (const float angle : turns) {
        // Skipping zero turns lets an upright photo with no angle and no rectangle go out as the
        // input itself, with no filter run.
        if (angle == 0) continue;
        VXCoreFilterOwner rotation(new VXCoreFilterRotationTransform());
        static_cast<VXCoreFilterRotationTransform*>(rotation.get())->setAngle(angle);
        rotation.get()->setScaleFactor(params.completeScaleFactor());
        rotation.get()->setInputImageAtIndex(current.get(), 0);
        VXCoreImage* turned = nullptr;
        if ((err = rotation.get()->outputImage(&turned))) {
            *outImage = VXCoreRetain(input);
            return err;
        }
        current.reset(turned);
    }
    if (!mCropRect.isEmpty() && !params.ignoresCrop()) {
        VXCoreFilterOwner crop(new VXCoreFilterCrop());
        // The rectangle is given as stored, and the render's scale goes to the filter separately,
        // so a small preview and a full-size render use the same stored crop.
        static_cast<VXCoreFilterCrop*>(crop.get())->setCropRect(mCropRect);
        crop.get()->setScaleFactor(params.completeScaleFactor());
        crop.get()->setInputImageAtIndex(current.get(), 0);
        VXCoreImage* cropped = nullptr;
        if ((err = crop.get()->outputImage(&cropped))) {
            *outImage = VXCoreRetain(input);
            return err;
        }
        current.reset(cropped);
    }
    *outImage = current.release();
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrop::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                           CFMutableDictionaryRef info) {
    const VXResult err = VXCoreStackBundle::createInfo(delegate, info);
    if (err) return err;
    setInt(info, "CropOrientation", mCropOrientation);
    setFloat(info, "CropAngle", mCropAngle);
    setRect(info, "CropRect", mCropRect);
    // The preset keys are written as a group and only with a category; readCropKeys reads a
    // missing index as 0 and a missing flip as false.
    if (!mPresetCategory.isEmpty()) {
        setString(info, "CropPresetCategory", mPresetCategory);
        setInt(info, "CropPresetIndex", mPresetIndex);
        setBool(info, "CropPresetFlipped", mPresetFlipped);
    }
    return kVXNoErr;
}

// Shared by loadInfo and reloadInfo. The fields are all assigned, with a default for a missing key
// such as orientation 1 or angle 0, so nothing from the previous settings lingers.
void VXCoreStackBundleCrop::readCropKeys(CFDictionaryRef info) {
    mCropOrientation = toInt(get(info, "CropOrientation"), 1);
    mCropAngle = float(toDouble(get(info, "CropAngle"), 0));
    mCropRect = toRect(get(info, "CropRect"));
    mPresetCategory = toQString(get(info, "CropPresetCategory"));
    mPresetIndex = std::max(0, toInt(get(info, "CropPresetIndex"), 0));
    mPresetFlipped = toBool(get(info, "CropPresetFlipped"), false);
    // Settings put back (an undo step's) are the bundle as recorded: no
    // session's view of the whole photo, which an open session takes again.
    mShownWhole = false;
    invalidate(2, 2);
}

VXResult VXCoreStackBundleCrop::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    const VXResult err = VXCoreStackBundle::loadInfo(delegate, info);
    if (err) return err;
    readCropKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrop::reloadInfo(CFDictionaryRef info) {
    const VXResult err = VXCoreStackBundle::reloadInfo(info);
    if (err) return err;
    readCropKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrop::reset() {
    const VXResult err = VXCoreStackBundle::reset();
    if (err) return err;
    mCropOrientation = 1;
    mCropAngle = 0;
    mCropRect = VXRectF{};
    setPresetInfo(QString(), 0, false);
    invalidate(2, 2);
    return kVXNoErr;
}

// Compares the base state and the geometry. The preset and mShownWhole are left out, so the same
// rectangle drawn by hand or taken from a preset compares equal. Angles are compared exactly.
bool VXCoreStackBundleCrop::operator==(const VXCoreStackBundle& other) const {
    const auto* crop = dynamic_cast<const VXCoreStackBundleCrop*>(&other);
    return crop && VXCoreStackBundle::operator==(other) && mCropOrientation == crop->mCropOrientation &&
           mCropAngle == crop->mCropAngle && mCropRect == crop->mCropRect;
}

// ---- sharpening ----------------------------------------------------------------

VXCoreStackBundleSharpening::VXCoreStackBundleSharpening() {
    for (const char* name : {kVXCoreFilterSharpenHighPass, kVXCoreFilterSharpenProgressive,
                             kVXCoreFilterUnsharpMask, kVXCoreFilterProtectColors})
        insertFilterWithClassNameAtIndex(name, -1);
    setDefaultItemStates();
}

// Starts with progressive sharpening and colour protection on and the other two off. The reset
// below calls this after the base class's reset, so these states win over whatever the base left.
void VXCoreStackBundleSharpening::setDefaultItemStates() {
    if (VXCoreStackItem* item = highPassStackItem()) item->setEnabled(false);
    if (VXCoreStackItem* item = progressiveStackItem()) item->setEnabled(true);
    if (VXCoreStackItem* item = unsharpMaskStackItem()) item->setEnabled(false);
    if (VXCoreStackItem* item = protectColorsStackItem()) item->setEnabled(true);
}

void VXCoreStackBundleSharpening::setHighPassFilterEnabled(bool on) {
    if (VXCoreStackItem* item = highPassStackItem()) item->setEnabled(on);
}
void VXCoreStackBundleSharpening::setProgressiveFilterEnabled(bool on) {
    if (VXCoreStackItem* item = progressiveStackItem()) item->setEnabled(on);
}
void VXCoreStackBundleSharpening::setUnsharpMaskFilterEnabled(bool on) {
    if (VXCoreStackItem* item = unsharpMaskStackItem()) item->setEnabled(on);
}

VXResult VXCoreStackBundleSharpening::reset() {
    const VXResult err = VXCoreStackBundle::reset();
    if (err) return err;
    setDefaultItemStates();
    return kVXNoErr;
}

// The constructor does not insert this item, so renderStackItems has to cope with a null result.
VXCoreStackItem* VXCoreStackBundleSharpening::blendingOptionsStackItem() const {
    return stackItemWithClassID(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass));
}

// Works in up to three stages. The enabled sharpening items run as a chain, each on the result of
// the one before; then colour protection and blending each combine the running result with the
// untouched input. Those two therefore have to be kept out of the chain and run after it.
VXResult VXCoreStackBundleSharpening::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                       VXCoreImage* input, VXCoreImage** outImage) {
    VXCoreImageOwner current(VXCoreRetain(input));
    VXCoreStackItem* protect = protectColorsStackItem();
    VXCoreStackItem* blending = blendingOptionsStackItem();
    for (VXCoreStackItem* item : mItems) {
        if (!item->enabled() || item == protect || item == blending) continue;
        VXCoreFilter* made = nullptr;
        VXResult err = item->createFilter(&made);
        if (err) return err;
        VXCoreFilterOwner filter(made);
        filter.get()->setScaleFactor(params.lengthScaleFactor());
        filter.get()->setInputImageAtIndex(current.get(), 0);
        VXCoreImage* next = nullptr;
        if ((err = filter.get()->outputImage(&next))) return err;
        current.reset(next);
    }
    // current is still input when no sharpener was enabled; there is then no change to hold the
    // colours against, and the stage is skipped. The blending stage below makes the same test.
    if (protect && protect->enabled() && current.get() != input) {
        VXCoreFilter* made = nullptr;
        VXResult err = protect->createFilter(&made);
        if (err) return err;
        VXCoreFilterOwner filter(made);
        filter.get()->setScaleFactor(params.lengthScaleFactor());
        filter.get()->setInputImageAtIndex(current.get(), 0);
        // Input 0 is the sharpened picture and input 1 the picture before sharpening, in this
        // stage and in the next.
        filter.get()->setInputImageAtIndex(input, 1);
        VXCoreImage* next = nullptr;
        if ((err = filter.get()->outputImage(&next))) return err;
        current.reset(next);
    }
    if (blending && blending->enabled() && current.get() != input) {
        VXCoreFilter* made = nullptr;
        VXResult err = blending->createFilter(&made);
        if (err) return err;
        VXCoreFilterOwner filter(made);
        filter.get()->setScaleFactor(params.lengthScaleFactor());
        if (const VXCoreStackCtrlr* ctrlr = stackCtrlr())
            filter.get()->setColorProfile(ctrlr->colorProfile());
        filter.get()->setInputImageAtIndex(current.get(), 0);
        filter.get()->setInputImageAtIndex(input, 1);
        VXCoreImage* next = nullptr;
        if ((err = filter.get()->outputImage(&next))) return err;
        current.reset(next);
    }
    // Runs even if no filter did, so the result goes to the caller by one path.
    return applyOpacity(input, current.get(), outImage);
}

// ---- film grain ------------------------------------------------------------------

VXCoreStackBundleOverallSettings::VXCoreStackBundleOverallSettings() {
    setClassID(QString::fromLatin1(PCModel::kBundleOverallSettings));
    setDisplayName(QStringLiteral("Overall Settings"));
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass), -1);
}

VXCoreStackItem* VXCoreStackBundleOverallSettings::blendingOptionsStackItem() const {
    return stackItemWithClassID(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass));
}

// A missing item or a stored value that is not finite counts as 1; other values are held to 0 ...
// 1.
float VXCoreStackBundleOverallSettings::masterOpacity() const {
    const VXCoreStackItem* item = blendingOptionsStackItem();
    const float o = item ? item->paramFloat("BlendingOptionsOpacity", 1.0f) : 1.0f;
    return std::isfinite(o) ? std::clamp(o, 0.0f, 1.0f) : 1.0f;
}

void VXCoreStackBundleOverallSettings::setMasterOpacity(float opacity) {
    VXCoreStackItem* item = blendingOptionsStackItem();
    // The item is put back if it is missing. A non-zero result means the insert failed and the
    // call gives up; after a successful insert, item points at the new item and can be used below.
    if (!item) {
        if (insertFilterWithClassNameAtIndex(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass), -1,
                                             &item))
            return;
    }
    item->setParamFloat("BlendingOptionsOpacity",
                        std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f);
    invalidate(2, 2);
}

// Blends the edited picture (input 0) with the unedited one (input 1) according to the blending
// options. If the item is missing or off, or the bundle has no controller to ask for the unedited
// photo, the input passes through retained.
VXResult VXCoreStackBundleOverallSettings::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                            VXCoreImage* input, VXCoreImage** outImage) {
    *outImage = nullptr;
    VXCoreStackItem* item = blendingOptionsStackItem();
    VXCoreStackCtrlr* ctrlr = stackCtrlr();
    if (!item || !item->enabled() || !ctrlr) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    // The unedited photo as the stack's render began from it.
    VXCoreImage* base = nullptr;
    // Asked for with this render's own ID and scale, so that the two pictures being blended belong
    // to the same render.
    if (VXResult err = ctrlr->baseImageForMag(params.renderID(), params.completeScaleFactor(), &base))
        return err;
    VXCoreImageOwner baseOwner(base);
    VXCoreFilter* made = nullptr;
    if (VXResult err = item->createFilter(&made)) return err;
    VXCoreFilterOwner filter(made);
    filter.get()->setScaleFactor(params.lengthScaleFactor());
    filter.get()->setColorProfile(ctrlr->colorProfile());
    filter.get()->setInputImageAtIndex(input, 0);
    filter.get()->setInputImageAtIndex(base, 1);
    // The filter's output reference goes straight to the caller, so no owner holds it here.
    return filter.get()->outputImage(outImage);
}

VXCoreStackBundleFilmGrain::VXCoreStackBundleFilmGrain() {
    insertFilterWithClassNameAtIndex(kVXCoreFilterFilmGrain, -1);
}

// The grain setters do nothing if the item is missing; the getters then return 0 or an empty
// string.
void VXCoreStackBundleFilmGrain::setGrainAmount(float amount) {
    if (VXCoreStackItem* item = filmGrainStackItem()) item->setParamFloat("FilmGrainAmount", amount);
}
void VXCoreStackBundleFilmGrain::setGrainSize(float size) {
    if (VXCoreStackItem* item = filmGrainStackItem()) item->setParamFloat("FilmGrainSize", size);
}
void VXCoreStackBundleFilmGrain::setGrainName(const QString& name) {
    if (VXCoreStackItem* item = filmGrainStackItem())
        item->setParamCFString("FilmGrainName", str(name).get());
}
float VXCoreStackBundleFilmGrain::grainAmount() const {
    VXCoreStackItem* item = filmGrainStackItem();
    return item ? item->paramFloat("FilmGrainAmount") : 0;
}
float VXCoreStackBundleFilmGrain::grainSize() const {
    VXCoreStackItem* item = filmGrainStackItem();
    return item ? item->paramFloat("FilmGrainSize") : 0;
}
QString VXCoreStackBundleFilmGrain::grainName() const {
    VXCoreStackItem* item = filmGrainStackItem();
    return item ? item->paramString("FilmGrainName") : QString();
}
