/*
 * Builds a photo with a border made from its own edges, to be folded round the sides of a canvas.
 * For a preview, one filter fills the border by mapping each outside pixel back to a photo pixel,
 * and the other blurs, tints and creases that result before laying the untouched photo over it.
 * The wrap size, stretch, blur and tint settings are read from the inner filter, which must
 * receive the input and scale factor before it is asked for an extent or picture. The full-size
 * path leaves the border to the action, fed by the data source, and then copies the photo into the
 * middle.
 */
#include "GXFilterGalleryWrap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GXModel.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "MXFilterContext.h"
#include "MXImageTile.h"
#include "MXRectOps.h"
#include "vx/core/VXLog.h"

namespace {

// Full-size pixels added on each side; readers multiply it by the scale factor.
const char* const kWrapSize = "gxGalleryWrapFilterWrapSize";
// A switch: any value but 0 makes the border stretch instead of mirror.
const char* const kWrapStretch = "gxGalleryWrapFilterWrapStretch";
// A switch as well; the blur radius comes from the scale factor, not from this value.
const char* const kSoft = "gxGalleryWrapFilterSoft";
// The order matters: index 3 is the alpha, which decides whether the tint runs at all.
const char* const kColour[4] = {"gxGalleryWrapFilterColorR", "gxGalleryWrapFilterColorG",
                                "gxGalleryWrapFilterColorB", "gxGalleryWrapFilterColorA"};

// A memory image over a tile (whose scene starts at 0, 0) placed at `at`.
VXResult tileImage(MXImageTile& t, const VXRect& at, VXImageRef source, VXImageRef* out) {
    // The bounds start at `at`, not at 0, so the tile can be intersected with other images in
    // shared coordinates.
    return VXImageCreateMemory(VXRect{at.x, at.y, t.pixelWidth(), t.pixelHeight()}, t.bytesPerSample * 8,
                               t.channels, VXImageGetColorSpaceType(source), t.hasAlpha ? 1 : 0, t.data(),
                               size_t(t.rowBytes), out);
}

// Copies the part of the tile (placed at `at`) inside the output's bounds
// into the output.
VXResult writeTile(MXImageTile& t, const VXRect& at, VXImageRef source, VXImageRef output) {
    VXImageOwner image;
    if (VXResult err = tileImage(t, at, source, image.out())) return err;
    VXRect common{};
    // No overlap counts as success and leaves the output as it was. Otherwise one rectangle serves
    // as source and target, since both images use the same coordinates.
    if (!VXRectIntersect(VXImageGetBounds(image.get()), VXImageGetBounds(output), &common)) return kVXNoErr;
    return VXImageBlit(image.get(), common, output, common, kVXBlitCopy);
}

} // namespace

// --- Wings ------------------------------------------------------------------------------------

GXFilterGalleryWrapWings::GXFilterGalleryWrapWings() : GXFilter("GXFilterGalleryWrapWings") {
    // With these defaults there is no border, blur or tint.
    setParamFloat(kWrapSize, 0);
    setParamFloat(kWrapStretch, 0);
    setParamFloat(kSoft, 0);
    for (const char* key : kColour)
        setParamFloat(key, 0);
}

GXFilterGalleryWrapWings* GXFilterGalleryWrapWings::makeCopy() const {
    auto* copy = new GXFilterGalleryWrapWings;
    copy->copyBase(*this);
    return copy;
}

QVariantMap GXFilterGalleryWrapWings::attributes() const {
    return QVariantMap{{QStringLiteral("FilterClass"), QStringLiteral("GXFilterGalleryWrapWings")},
                       {QStringLiteral("FilterDisplayName"), QStringLiteral("Gallery Wrap Component")}};
}

QString GXFilterGalleryWrapWings::description() const {
    const MXRectF& e = mInput.extent;
    return QString::asprintf(
        "GALLERY WRAP COMPONENT filter<%p, inputImage:<%p, extent:(l:%.2f t:%.2f w:%.2f h:%.2f)>>",
        static_cast<const void*>(this), static_cast<const void*>(mInput.image), e.left, e.top, e.width,
        e.height);
}

bool GXFilterGalleryWrapWings::outputExtent(MXRectF* extent) const {
    // A wrap size of 40 at scale 0.5 adds 20 pixels a side, so a 200 x 100 input at (0, 0) becomes
    // 240 x 140 at (-20, -20).
    const MXRectF e = mxRectFOutset(mInput.extent, double(paramFloat(kWrapSize)) * mScaleFactor);
    if (extent) *extent = e;
    return !e.isEmpty() && !mInput.extent.isEmpty();
}

// Takes a position relative to the photo's top left corner and gives the photo pixel to show
// there. Positions inside the photo map to themselves. Both `w` and `h` must be at least 1, or the
// clamp has no valid range.
void GXFilterGalleryWrapWings::wingSource(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* sx,
                                          int32_t* sy) const {
    // Pixel centres; each axis mirrors (or stretches) at its own edge: left
    // and top about 0, right and bottom about the image's far edge. The
    // region tests of the wings reduce to this per axis.
    const double s = paramFloat(kWrapStretch) != 0 ? 0.25 : 1.0;
    // For an extent of 100, mirroring sends -3 to 2 (p = -2.5, q = 2.5) and 100 to 99 (q = 99.5).
    // Stretching sends -20 to 4 (19.5 * 0.25 = 4.875). A mirrored border wider than the photo,
    // such as -150, stops at 99 and repeats that pixel.
    auto axis = [s](int32_t v, int32_t extent) {
        const double p = v + 0.5;
        double q = p;
        if (p < 0)
            q = s * std::fabs(p);
        else if (p > extent)
            q = extent - s * std::fabs(p - extent);
        // The texture clamps at its edges.
        return std::clamp(int32_t(std::floor(q)), 0, extent - 1);
    };
    *sx = axis(x, w);
    *sy = axis(y, h);
}

VXResult GXFilterGalleryWrapWings::renderPreview(VXImageRef output, const MXRectF&) {
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    MXRectF wrapped;
    if (!outputExtent(&wrapped)) return kVXNoErr;
    MXImageTile in;
    if (VXResult err = gxReadImageTile(mInput.image, &in)) return err;
    const VXRect out = mxRectFToRect(wrapped);
    MXImageTile wings;
    // The tile takes the input's channels and sample size, which lets the loop below copy whole
    // pixels as bytes.
    wings.setup(MXScene(1, 1, 0, 0, out.width, out.height), in.channels, in.bytesPerSample, in.hasAlpha);
    if (wings.allocate() != 0) return VX_LOG_EVENT(kVXErrNoMemory);
    const int32_t W = in.pixelWidth(), H = in.pixelHeight();
    const VXRect ib = VXImageGetBounds(mInput.image);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            int32_t sx = 0, sy = 0;
            // Both rectangles are in image coordinates; subtracting the photo's origin makes
            // positions left of or above it negative, as wingSource expects.
            wingSource(out.x + x - ib.x, out.y + y - ib.y, W, H, &sx, &sy);
            // Nearest pixel, alpha included, with no interpolation: when stretching, each photo
            // pixel is repeated up to four times per axis.
            std::memcpy(wings.data() + size_t(y) * wings.rowBytes + size_t(x) * wings.pixelBytes,
                        in.data() + size_t(sy) * in.rowBytes + size_t(sx) * in.pixelBytes,
                        size_t(in.pixelBytes));
        }
    return writeTile(wings, out, mInput.image, output);
}

// --- Gallery wrap ------------------------------------------------------------------------------

GXFilterGalleryWrap::GXFilterGalleryWrap(const GXFilterObjects& objects)
    : GXResizeFilter("GXFilterGalleryWrap", objects), mWings(new GXFilterGalleryWrapWings) {
    setParamFloat("galleryWrapDevicePixelRatioEnabled", 1);
}

GXFilterGalleryWrap::~GXFilterGalleryWrap() {
    // Drops the reference that came with `new` in the constructor.
    if (mWings) mWings->Release();
}

GXFilterGalleryWrap* GXFilterGalleryWrap::makeCopy() const {
    // The constructor retains the shared objects again, so the copy and the original can be
    // released in either order.
    auto* copy = new GXFilterGalleryWrap(mObjects);
    copy->copyBase(*this);
    copy->gpuPreview = gpuPreview;
    return copy;
}

QString GXFilterGalleryWrap::description() const {
    // The filter has no drawing program of its own: its wings have.
    VX_LOG_EVENT(-1);
    return QString();
}

void GXFilterGalleryWrap::setScaleFactor(float factor) {
    GXFilter::setScaleFactor(factor);
    // The inner filter sizes the border with its own factor while this one derives the blur radius
    // from its own, so the two must stay equal.
    if (mWings) mWings->setScaleFactor(factor);
}

bool GXFilterGalleryWrap::outputExtent(MXRectF* extent) const {
    MXRectF e = mInput.extent;
    if (!gpuPreview) {
        const double t = mObjects.model ? mObjects.model->galleryWrapThickness(kGXTileUnitPixels) : 0;
        // Only the size grows; left and top stay. A thickness of 100 at scale 1 turns 3000 x 2000
        // into 3200 x 2200, and applyToCPUImage shifts the photo inwards instead.
        e.width += 2 * t * mScaleFactor;
        e.height += 2 * t * mScaleFactor;
    }
    if (extent) *extent = e;
    return !e.isEmpty();
}

bool GXFilterGalleryWrap::previewExtent(MXRectF* extent) const {
    // Uses the preview's wrap size, not the model's thickness, and this filter's own input, so it
    // works before renderPreview has passed the input on.
    const double wing = mWings ? double(mWings->paramFloat(kWrapSize)) * scaleFactor() : 0;
    const MXRectF e = mxRectFOutset(mInput.extent, wing);
    if (extent) *extent = e;
    return !e.isEmpty() && !mInput.extent.isEmpty();
}

VXResult GXFilterGalleryWrap::renderPreview(VXImageRef output, const MXRectF&) {
    // Cleared first so that an early return doesn't report the previous render's steps.
    mLastBlurred = mLastTinted = false;
    if (!mWings) return VX_LOG_EVENT(kVXErrNullObject);
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    mWings->setInputImage(mInput);
    MXRectF wrapped;
    if (!mWings->outputExtent(&wrapped)) return kVXNoErr;
    const VXRect whole = mxRectFToRect(wrapped);
    // The wings at their own extent, then softened and tinted there.
    VXImageOwner canvas;
    // From here the first error skips the remaining steps and is returned at the end.
    VXResult err =
        VXImageCreateWithParams2(whole, VXImageGetDepth(mInput.image), VXImageGetNumPlanes(mInput.image),
                                 VXImageGetColorSpaceType(mInput.image), VXImageGetTransparency(mInput.image),
                                 kVXImageInterleaved, canvas.out());
    if (!err) err = mWings->renderPreview(canvas.get(), wrapped);
    MXImageTile t;
    if (!err) err = gxReadImageTile(canvas.get(), &t);
    if (!err && mWings->paramFloat(kSoft) != 0) {
        // Truncated: scale 0.5 gives 2, and a scale below 0.2 gives 0, which skips the blur.
        const int32_t radius = int32_t(mScaleFactor * 5);
        if (radius > 0) err = mxBoxBlurTile(MXRect{-radius, -radius, radius, radius}, &t);
        mLastBlurred = true;
    }
    const float alpha = mWings->paramFloat(kColour[3]);
    if (!err && alpha > 0) {
        if (t.bytesPerSample == 1 || t.bytesPerSample == 2)
            err = mxOverlayColorTile(mWings->paramFloat(kColour[0]), mWings->paramFloat(kColour[1]),
                                     mWings->paramFloat(kColour[2]), alpha,
                                     t.bytesPerSample == 1 ? 255.0f : 65535.0f, &t);
        mLastTinted = true;
    }
    // The fold: a band of 2 x the pixel ratio just outside the photo,
    // darkened by half, so the wrapped part reads as the canvas's side.
    if (!err) {
        const float ratio = paramFloat("galleryWrapDevicePixelRatioEnabled", 1);
        const int32_t band = std::max(1, int32_t(std::lround(2 * ratio)));
        const VXRect o = mxRectFToRect(mInput.extent);
        // Alpha is left out, so the fold gets darker without becoming more transparent.
        const int32_t colours = t.hasAlpha ? t.channels - 1 : t.channels;
        for (int32_t y = whole.y; y < whole.y + t.pixelHeight(); ++y)
            for (int32_t x = whole.x; x < whole.x + t.pixelWidth(); ++x) {
                const bool inside = x >= o.x && y >= o.y && x < o.x + o.width && y < o.y + o.height;
                // For a photo spanning 0 to 99 and a band of 2, columns -2, -1, 100 and 101 are
                // darkened. This follows the blur, which would otherwise smear the line.
                const bool nearFold = x >= o.x - band && y >= o.y - band && x < o.x + o.width + band &&
                                      y < o.y + o.height + band;
                if (inside || !nearFold) continue;
                uint8_t* p = t.data() + size_t(y - whole.y) * t.rowBytes + size_t(x - whole.x) * t.pixelBytes;
                for (int32_t c = 0; c < colours; ++c) {
                    if (t.bytesPerSample == 1) {
                        p[c] = uint8_t(p[c] / 2);
                    } else {
                        uint16_t v;
                        // Copied through a local because the pixel pointer is a byte pointer with
                        // no promise of 16-bit alignment.
                        std::memcpy(&v, p + 2 * c, 2);
                        v = uint16_t(v / 2);
                        std::memcpy(p + 2 * c, &v, 2);
                    }
                }
            }
    }
    // Must come before copyInput: the tile's middle is blurred and tinted too, and would cover the
    // photo.
    if (!err) err = writeTile(t, whole, mInput.image, output);
    // The photo itself on top: only the border is softened and tinted.
    if (!err) err = copyInput(output);
    return err;
}

VXResult GXFilterGalleryWrap::applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress*) {
    if (!mObjects.action || !mObjects.dataSource) return VX_LOG_EVENT(kVXErrNullObject);
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect in = mxRectFToRect(mInput.extent), out = mxRectFToRect(rect);
    if (VXRectEmpty(in) || VXRectEmpty(out)) return VX_LOG_EVENT(kVXErrBadArgument);
    const MXRunRecord* run = mObjects.action->runRecord();
    // Without a run record, or with the wrap turned off, the photo is copied with no border.
    if (!run || !run->params.galleryWrapEnabled)
        return VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), output, VXImageGetBounds(output),
                           kVXBlitCopy);
    MXCustomDataSource* ds = mObjects.dataSource;
    if (VXResult err = ds->setImages(in.width, in.height, mObjects.document, mInput.image, output))
        return err;
    // Set before applyGalleryWrap, which works with this source.
    ds->wrapInOutput = true;
    if (VXResult err = mObjects.action->applyGalleryWrap()) return err;
    // The photo goes where the border left room for it: the thickness the
    // pieces were built with.
    const int32_t t = run->params.galleryWrapThickness;
    const VXRect b = VXImageGetBounds(output);
    // With t = 100, a 3000 x 2000 photo lands at (100, 100) in a 3200 x 2200 output, leaving 100
    // pixels on every side.
    const VXRect middle{b.x + t, b.y + t, in.width, in.height};
    return VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), output, middle, kVXBlitCopy);
}
