/*
 * Draws a quick mask over the previewer's picture: one bundle lays a loaded mask, in a keep and a
 * drop colour, over its input, and the other shows its own brush strokes in a single colour. Both
 * override createFiltersImage and hand the input on, retained, when the render ID lacks the
 * previewer's prefix, so other renders never carry the overlay. The mask's mips and the stroke
 * colour are shared between setters and renders, each under its own mutex; a render copies what it
 * needs under the lock and then works on the copy. Changes end in invalidateEffectImage, called
 * once the lock is released.
 */
#include "vx/framework/VXCoreStackBundleQuickMaskOverlay.h"

#include <algorithm>
#include <cmath>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreStackParams.h"

namespace {

// Returns the code it was given, so it can wrap a return statement. A cancelled render is an
// ordinary outcome and stays out of the log.
VXResult logged(VXResult err) {
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

} // namespace

VXCoreStackBundleQuickMaskOverlay::VXCoreStackBundleQuickMaskOverlay() {
    setClassID(QString::fromLatin1(kVXCoreStackBundleQuickMaskOverlayClassID));
    setDisplayName(QStringLiteral("Overlay"));
    setFlag(kVXCoreStackFlagResettable, false);
    setFlag(kVXCoreStackFlagFixed, true);
    // The one item inserted here; overlayFilter and createFiltersImage look it up by index 0.
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kVXCoreFilterQuickMaskOverlay), -1);
}

VXCoreFilterQuickMaskOverlay* VXCoreStackBundleQuickMaskOverlay::overlayFilter() const {
    VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->filterAs<VXCoreFilterQuickMaskOverlay>() : nullptr;
}

// Loads the mips before taking the lock, so a render waits for no more than a pointer swap. A null
// mask clears the overlay and returns kVXNoErr. A mask that fails to load clears it as well, so
// the previous mask does not stay on screen, and the error is returned.
VXResult VXCoreStackBundleQuickMaskOverlay::loadMask(VXImageRef mask) {
    std::shared_ptr<VXCoreStackMips> mips;
    VXResult err = kVXNoErr;
    if (mask) {
        mips = std::make_shared<VXCoreStackMips>();
        if ((err = mips->load(mask))) mips.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mMipsMutex);
        mMips = std::move(mips);
    }
    invalidateEffectImage();
    return err;
}

bool VXCoreStackBundleQuickMaskOverlay::hasMask() const {
    std::lock_guard<std::mutex> lock(mMipsMutex);
    return mMips != nullptr;
}

VXResult VXCoreStackBundleQuickMaskOverlay::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                               VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    std::shared_ptr<const VXCoreStackMips> mips;
    {
        std::lock_guard<std::mutex> lock(mMipsMutex);
        // Sharing ownership keeps these mips alive to the end of the render, even if loadMask
        // replaces the member meanwhile.
        mips = mMips;
    }
    if (!mips || !params.renderID().startsWith(QLatin1String(kVXCoreStackPreviewerRenderPrefix))) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return VX_LOG_EVENT(-1);
    VXCoreStackCtrlr* ctrlr = stackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreImage* level = nullptr;
    if (VXResult err = mips->imageForMag(params.renderID(), params.completeScaleFactor(), &level))
        return logged(err);
    // The owners take over the references returned by the mips and the controller, so each early
    // return below releases them.
    VXCoreImageOwner levelOwner(level);
    VXCoreImage* placed = nullptr;
    if (VXResult err = ctrlr->createImageWithTransform(params, level, &placed)) return logged(err);
    VXCoreImageOwner placedOwner(placed);
    // A filter of its own per render (the item's carries the colours), so
    // two renders never share one filter's inputs.
    VXCoreFilter* made = nullptr;
    if (VXResult err = item->createFilter(&made)) return logged(err);
    VXCoreFilterOwner filter(made);
    // Input 0 is the picture, input 1 the mask as placed for this render.
    filter.get()->setInputImageAtIndex(input, 0);
    filter.get()->setInputImageAtIndex(placed, 1);
    VXCoreImage* out = nullptr;
    if (VXResult err = filter.get()->outputImage(&out)) return logged(err);
    *outImage = out;
    return kVXNoErr;
}

void setQuickMaskOverlayColors(VXCoreStackBundleQuickMaskOverlay* bundle, const VXVec4F& keep,
                               const VXVec4F& drop, float opacity) {
    if (!bundle) return;
    VXCoreFilterQuickMaskOverlay* filter = bundle->overlayFilter();
    if (!filter) {
        VX_LOG_EVENT(kVXErrNotFound);
        return;
    }
    // std::clamp hands a NaN back unchanged, so non-finite values are caught first. An opacity of
    // 1.7 becomes 1, NaN becomes 0.5. The result replaces the w of both colours, whatever keep and
    // drop carried there.
    const float a = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.5f;
    filter->setKeepColor(VXVec4F{keep.x, keep.y, keep.z, a});
    filter->setDropColor(VXVec4F{drop.x, drop.y, drop.z, a});
    bundle->invalidateEffectImage();
}

// ---- The Keep and Drop bundles ---------------------------------------------------------

VXCoreStackBundleQuickMaskColor::VXCoreStackBundleQuickMaskColor(const QString& name, int32_t nodeValue,
                                                                 const VXVec4F& color)
    : mColor(color), mNodeValue(nodeValue) {
    setClassID(QString::fromLatin1(kVXCoreStackBundleQuickMaskColorClassID));
    setDisplayName(name);
    setFlag(kVXCoreStackFlagResettable, false);
    setFlag(kVXCoreStackFlagFixed, true);
}

void VXCoreStackBundleQuickMaskColor::setColor(const VXVec4F& color) {
    {
        std::lock_guard<std::mutex> lock(mColorMutex);
        mColor = color;
    }
    invalidateEffectImage();
}

// Finds out by building the strokes' filter and releasing it again, so a call costs that much; a
// null filter means there are no strokes.
bool VXCoreStackBundleQuickMaskColor::hasStrokes() const {
    VXCoreFilterBrushMask* strokes = VXCoreStackCreateBrushStrokes(this);
    const bool has = strokes != nullptr;
    VXCoreRelease(strokes);
    return has;
}

VXResult VXCoreStackBundleQuickMaskColor::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                             VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    // Only the view shows the strokes; a bundle without any passes its
    // input on (its empty mask covers nothing).
    const std::shared_ptr<const VXEffectsMaskSettings> mask = maskGroup() ? maskSettings() : nullptr;
    if (!mask || mask->bitmap.empty() ||
        !params.renderID().startsWith(QLatin1String(kVXCoreStackPreviewerRenderPrefix))) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    VXVec4F color;
    {
        std::lock_guard<std::mutex> lock(mColorMutex);
        color = mColor;
    }
    const VXRect bounds = input->bounds();
    VXCorePixels px;
    if (VXResult err = vxReadPixels(input->vxImage(), bounds, &px)) return logged(err);
    // At most three planes are tinted, and colorPlanes sets the limit below that; further planes
    // keep the values read from the input.
    const int32_t colors = std::min(3, px.colorPlanes());
    // A colour whose w is not finite is laid on at full strength, while a red, green or blue that
    // is not finite counts as 0.
    const float alpha = std::isfinite(color.w) ? std::clamp(color.w, 0.0f, 1.0f) : 1.0f;
    float rgb[3] = {color.x, color.y, color.z};
    for (float& c : rgb)
        c = (std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f) * 65535.0f;
    for (int32_t y = 0; y < px.height; ++y) {
        uint16_t* row = px.row(y);
        for (int32_t x = 0; x < px.width; ++x) {
            uint16_t* p = row + size_t(x) * size_t(px.planes);
            // Mixes in 16-bit units: a sample of 20000 with alpha 0.5 and a full component gives
            // 20000 * 0.5 + 0.5 * 65535 = 42767.5 before vxClamp16. With fewer than three colour
            // planes the red component is used for each of them.
            for (int32_t c = 0; c < colors; ++c)
                p[c] = vxClamp16(p[c] * (1.0f - alpha) + alpha * rgb[colors < 3 ? 0 : c]);
        }
    }
    VXImageOwner filled;
    // The tinted pixels go into an image of their own, because applyOpacity below still needs the
    // untouched input as the other side of the mix.
    if (VXResult err = vxCreateImageLike(input->vxImage(), bounds, filled.out(), false)) return logged(err);
    if (VXResult err = vxWritePixels(filled.get(), bounds, px)) return logged(err);
    VXCoreImageOwner colored(VXCoreImage::imageAdoptingVXImage(filled.release()));
    // The strokes' coverage at the render's scale mixes the colour in.
    mRenderScale = params.completeScaleFactor();
    return applyOpacity(input, colored.get(), outImage);
}
