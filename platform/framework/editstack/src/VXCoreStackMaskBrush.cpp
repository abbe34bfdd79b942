#include "vx/framework/VXCoreStackMaskBrush.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"

using namespace vxstackcf;

namespace {

VXRect unite(const VXRect& a, const VXRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return VXRect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

VXResult VXCoreStackReadMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                   VXCoreStackMaskBitmap* out) {
    if (!ctrlr || !bundle || !out) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    const int32_t w = ctrlr->modelWidth(), h = ctrlr->modelHeight();
    if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    out->width = w;
    out->height = h;
    VXCoreStackMaskGroup* group = bundle->maskGroup();
    if (!group) {
        // No mask: the bundle covers everything (a local adjustment nothing).
        out->data.assign(size_t(w) * size_t(h), bundle->maskHidesWhenEmpty() ? 0 : 255);
        return kVXNoErr;
    }
    const std::shared_ptr<const VXEffectsMaskSettings> settings = group->maskSettings();
    if (settings->bitmapWidth == w && settings->bitmapHeight == h && settings->bitmapX == 0 &&
        settings->bitmapY == 0 && settings->bitmapScale == 1 && settings->gradients.empty() &&
        !settings->luminosity && !settings->colorRange && settings->bitmap.size() == size_t(w) * size_t(h)) {
        out->data.assign(settings->bitmap.data(), settings->bitmap.data() + settings->bitmap.size());
        return kVXNoErr;
    }
    // Bugs alone: nothing painted yet (strokes add to what the bugs cover).
    if (settings->bitmap.empty() && settings->gradients.empty() && !settings->bugs.empty()) {
        out->data.assign(size_t(w) * size_t(h), 0);
        return kVXNoErr;
    }
    // The sources (bitmap and gradients) rasterised at 100 %, with the
    // luminosity and colour-range restrictions baked in: strokes work on
    // what the mask covers before its shaping (feather, levels, invert,
    // density), which stays as it was. The restrictions read what the
    // bundle receives, as its render does.
    VXEffectsMaskSettings sources;
    sources.bitmap = settings->bitmap;
    sources.bitmapWidth = settings->bitmapWidth;
    sources.bitmapHeight = settings->bitmapHeight;
    sources.bitmapX = settings->bitmapX;
    sources.bitmapY = settings->bitmapY;
    sources.bitmapScale = settings->bitmapScale;
    sources.gradients = settings->gradients;
    sources.emptyCoversNothing = settings->emptyCoversNothing;
    sources.width100 = w;
    sources.height100 = h;
    VXCoreImageOwner input;
    if (settings->luminosity || settings->colorRange) {
        VXCoreImage* image = nullptr;
        const VXRect model{0, 0, w, h};
        if (ctrlr->createBundleInputImage(bundle, &image) == kVXNoErr && image &&
            VXRectEqual(image->bounds(), model)) {
            input.reset(image);
        } else {
            VXCoreRelease(image);
            VXImageRef shown = nullptr;
            if (ctrlr->createShownBase100Image(&shown) == kVXNoErr && shown &&
                VXRectEqual(VXImageGetBounds(shown), model))
                input.reset(VXCoreImage::imageAdoptingVXImage(shown));
            else if (shown)
                VXImageRelease(shown);
        }
        if (input) {
            sources.luminosity = settings->luminosity;
            sources.colorRange = settings->colorRange;
            std::copy(settings->color, settings->color + 3, sources.color);
            sources.tolerance = settings->tolerance;
        } else {
            VX_LOG_EVENT(kVXErrNotFound); // no image of the model's size: the restrictions cover all
        }
    }
    std::vector<float> coverage;
    if (VXResult err = VXEffectsRenderMaskCoverage(sources, input ? input.get()->vxImage() : nullptr,
                                                   VXRect{0, 0, w, h}, &coverage))
        return VX_LOG_EVENT(err);
    out->data.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i)
        out->data[i] = uint8_t(std::clamp(std::lround(coverage[i] * 255.0f), 0L, 255L));
    return kVXNoErr;
}

VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreStackMaskBitmap& bitmap) {
    VXCoreStackMaskBitmap copy;
    copy.width = bitmap.width;
    copy.height = bitmap.height;
    copy.data = bitmap.data;
    return VXCoreStackWriteMaskBitmap(ctrlr, bundle, std::move(copy));
}

VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    VXCoreStackMaskBitmap&& bitmap) {
    if (!ctrlr || !bundle || bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.data.size() != size_t(bitmap.width) * size_t(bitmap.height))
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = group->createInfo(&info)) return err;
    CFRef<CFMutableDictionaryRef> owner(info);
    CFRef<CFMutableDictionaryRef> entry(newDict());
    setInt(entry.get(), "Width", bitmap.width);
    setInt(entry.get(), "Height", bitmap.height);
    setDouble(entry.get(), "X", 0);
    setDouble(entry.get(), "Y", 0);
    setDouble(entry.get(), "Scale", 1);
    // The settings dictionary, the mask's settings and the undo step's
    // masks share these bytes: none of them copies 24 MB.
    CFRef<CFDataRef> data(
        VXCFDataCreateShared(std::make_shared<const std::vector<uint8_t>>(std::move(bitmap.data))));
    bitmap = VXCoreStackMaskBitmap{};
    set(entry.get(), "Data", data.get());
    set(info, "MaskBitmap", entry.get());
    // The gradients and the restrictions now live in the bitmap.
    for (const char* key : {"MaskGradients", "MaskHasLuminosityMask", "MaskColorRangeColorValid"})
        CFDictionaryRemoveValue(info, str(key).get());
    if (VXResult err = group->loadInfo(info)) return err;
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

VXCoreStackMaskStroke::VXCoreStackMaskStroke() = default;

VXCoreStackMaskStroke::~VXCoreStackMaskStroke() {
    // A stroke still open when its owner goes: its change is kept only
    // with a step, so it is taken back.
    if (active()) cancel();
}

void VXCoreStackMaskStroke::clear() {
    delete mCommand;
    mCommand = nullptr;
    VXCoreRelease(mBundle);
    VXCoreRelease(mCtrlr);
    mBundle = nullptr;
    mCtrlr = nullptr;
    mWorking = VXCoreStackMaskBitmap{};
    mOriginal.clear();
    mTouched = VXRect{};
    mDabs = 0;
    mDirty = false;
    mGuidePixels.clear();
    mGuide = VXEffectsBrushGuide{};
}

void VXCoreStackMaskStroke::setGuide(std::vector<uint8_t> rgb, int32_t width, int32_t height,
                                     double threshold, double transition) {
    mGuide = VXEffectsBrushGuide{};
    mGuidePixels.clear();
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return;
    mGuidePixels = std::move(rgb);
    mGuide.rgb = mGuidePixels.data();
    mGuide.width = width;
    mGuide.height = height;
    mGuide.stride = width * 3;
    mGuide.threshold = std::isfinite(threshold) ? threshold : 4.0;
    mGuide.transition = std::isfinite(transition) ? transition : 10.0;
}

VXResult VXCoreStackMaskStroke::begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind,
                                      uint32_t mode, double amount) {
    if (active()) cancel();
    if (!ctrlr || !bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!std::isfinite(amount) || amount < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap start;
    if (VXResult err = VXCoreStackReadMaskBitmap(ctrlr, bundle, &start)) return err;
    mCtrlr = VXCoreRetain(ctrlr);
    mBundle = VXCoreRetain(bundle);
    mCommand = new VXCoreStackCmdBundleChange(ctrlr, bundle->group(), bundle);
    mCommand->loadOrigInfoFromBundle();
    mCommand->setValueTextBrushStroke(kind);
    mWorking = std::move(start);
    mOriginal = mWorking.data;
    mKind = kind;
    mMode = mode;
    mAmount = amount;
    return kVXNoErr;
}

VXResult VXCoreStackMaskStroke::addDab(const VXEffectsBrushDab& dab) {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    VXRect touched{};
    const VXResult err =
        VXEffectsApplyBrushDab(mWorking.data.data(), mWorking.width, mWorking.height, mKind, mMode, mAmount,
                               dab, mOriginal.data(), &touched, mGuide.valid() ? &mGuide : nullptr);
    if (err) return VX_LOG_EVENT(err);
    ++mDabs;
    if (touched.width > 0) {
        mTouched = unite(mTouched, touched);
        mDirty = true;
    }
    return kVXNoErr;
}

VXResult VXCoreStackMaskStroke::flush() {
    return flush(false);
}

VXResult VXCoreStackMaskStroke::flush(bool last) {
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (!mDirty) return kVXNoErr;
    mDirty = false;
    // The last flush hands the working bitmap over; earlier ones copy it
    // (the dabs still to come change it).
    if (VXResult err = last ? VXCoreStackWriteMaskBitmap(mCtrlr, mBundle, std::move(mWorking))
                            : VXCoreStackWriteMaskBitmap(mCtrlr, mBundle, mWorking))
        return err;
    // The module renders the stack again on its messages (a stroke's own
    // step is pushed as already made and says nothing).
    mCtrlr->stackChanged(false);
    return kVXNoErr;
}

VXResult VXCoreStackMaskStroke::end(VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!active()) return VX_LOG_EVENT(kVXErrInternal);
    if (mTouched.width <= 0) {
        // No pixel changed: nothing was written, nothing to record.
        clear();
        return kVXNoErr;
    }
    VXResult err = outCommand ? flush(true) : kVXNoErr;
    if (err || !outCommand) {
        // The dabs changed the mask but no step can carry it: back to the
        // mask from before the stroke.
        VX_LOG_EVENT(err ? err : kVXErrInternal);
        cancel();
        return err ? err : kVXErrInternal;
    }
    mCommand->loadInfoFromBundle();
    mCommand->setApplied(true);
    mCommand->setValueTextBrushStroke(mKind);
    *outCommand = mCommand;
    mCommand = nullptr;
    clear();
    return kVXNoErr;
}

void VXCoreStackMaskStroke::cancel() {
    if (!active()) return;
    if (mTouched.width > 0 && mCommand) mCommand->undo();
    clear();
}

namespace {

VXResult makeRefinedMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                         double amount, VXCoreStackMaskBitmap* outBitmap) {
    if (!outBitmap) return VX_LOG_EVENT(kVXErrInternal);
    *outBitmap = VXCoreStackMaskBitmap{};
    if (!ctrlr || !bundle) return -1;
    if (!std::isfinite(amount) || amount < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap bitmap;
    if (VXResult err = VXCoreStackReadMaskBitmap(ctrlr, bundle, &bitmap)) return err;
    const VXResult err =
        kind == kVXBrushKindBlur
            ? VXEffectsBlurMaskBitmap(bitmap.data.data(), bitmap.width, bitmap.height, amount)
            : VXEffectsChiselMaskBitmap(bitmap.data.data(), bitmap.width, bitmap.height, amount,
                                        mode != kVXBrushModeIn);
    if (err) return VX_LOG_EVENT(err);
    *outBitmap = std::move(bitmap);
    return kVXNoErr;
}

VXResult refineEntireMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                          double amount, VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!ctrlr || !bundle) return -1;
    if (kind != kVXBrushKindBlur && kind != kVXBrushKindChisel) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskBitmap bitmap;
    if (VXResult err = makeRefinedMask(ctrlr, bundle, kind, mode, amount, &bitmap)) return err;
    auto* command = new VXCoreStackCmdBundleChange(ctrlr, bundle->group(), bundle);
    command->loadOrigInfoFromBundle();
    if (VXResult werr = VXCoreStackWriteMaskBitmap(ctrlr, bundle, bitmap)) {
        command->undo();
        delete command;
        return werr;
    }
    command->loadInfoFromBundle();
    command->setApplied(true);
    if (kind == kVXBrushKindChisel)
        command->setValueTextChiselEntireMask();
    else
        command->setValueTextBlurEntireMask();
    if (outCommand)
        *outCommand = command;
    else
        delete command;
    return kVXNoErr;
}

} // namespace

VXResult VXCoreStackMaskBundleBlur::blurEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                    double amount, VXCoreStackCmd** outCommand) {
    return refineEntireMask(ctrlr, bundle, kVXBrushKindBlur, kVXBrushModeOut, amount, outCommand);
}

VXResult VXCoreStackMaskBundleBlur::makeBlurMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                 double amount, VXCoreStackMaskBitmap* outBitmap) {
    return makeRefinedMask(ctrlr, bundle, kVXBrushKindBlur, kVXBrushModeOut, amount, outBitmap);
}

VXResult VXCoreStackMaskBundleChisel::makeChiselMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                     double amount, uint32_t mode,
                                                     VXCoreStackMaskBitmap* outBitmap) {
    return makeRefinedMask(ctrlr, bundle, kVXBrushKindChisel, mode, amount, outBitmap);
}

VXResult VXCoreStackMaskBundleChisel::chiselEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                                        double amount, uint32_t mode,
                                                        VXCoreStackCmd** outCommand) {
    return refineEntireMask(ctrlr, bundle, kVXBrushKindChisel, mode, amount, outCommand);
}

VXResult VXCoreStackCtrlr::beginStroke(VXCoreStackMaskStroke& stroke, VXCoreStackBundle* bundle, int32_t kind,
                                       uint32_t mode, double amount) {
    return stroke.begin(this, bundle, kind, mode, amount);
}

VXResult VXCoreStackCtrlr::addToStroke(VXCoreStackMaskStroke& stroke, const VXEffectsBrushDab& dab) {
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    return stroke.addDab(dab);
}

VXResult VXCoreStackCtrlr::endStroke(VXCoreStackMaskStroke& stroke, VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (stroke.ctrlr() != this) return VX_LOG_EVENT(kVXErrBadArgument);
    return stroke.end(outCommand);
}
