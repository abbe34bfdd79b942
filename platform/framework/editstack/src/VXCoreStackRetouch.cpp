/*
 * Turns a brush stroke into an undoable change of a stack's working pixels, and maps points of a
 * render back onto those pixels. A stroke becomes a rectangle with a coverage value per pixel; the
 * rectangle is cloned, erased or healed in memory, and a command keeps its samples from before and
 * after. Undo and redo write one of the two sets through the same path. Rectangles are kept
 * relative to the photo's top left, and the image's own origin is added when pixels are read or
 * written.
 */
#include "vx/framework/VXCoreStackRetouch.h"

#include "vx/framework/VXCoreStackOrientation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"

namespace {

QString retouchText(int32_t kind) {
    switch (kind) {
    case kVXCoreStackRetouchHeal:
        return QCoreApplication::translate("VXCoreStackRetouch", "Blemish Brush");
    case kVXCoreStackRetouchErase:
        return QCoreApplication::translate("VXCoreStackRetouch", "Erase Retouching");
    default:
        return QCoreApplication::translate("VXCoreStackRetouch", "Clone Brush");
    }
}

// The pixels a stroke works on: the ones renders start from.
VXImageRef workingPixels(VXCoreStackCtrlr* stack) {
    return stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image();
}

// With bounds starting at x 10, a region at x 5 becomes 15; its size stays.
VXRect toVXRect(const VXEffectsRetouchRect& r, const VXRect& bounds) {
    return VXRect{bounds.x + r.x, bounds.y + r.y, r.width, r.height};
}

} // namespace

VXCoreStackCmdRetouch::~VXCoreStackCmdRetouch() {
    if (mStack) mStack->Release();
}

// The tile holds mWidth * mHeight * mPlanes samples. A failed copy or write returns before the
// stack is touched, and mChanged is then not called.
void VXCoreStackCmdRetouch::put(const std::vector<uint16_t>& tile) {
    VXImageRef current = mStack ? workingPixels(mStack) : nullptr;
    if (!current) return;
    // A copy takes the change: the stack's image may be shared with renders
    // and copies of the document.
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(current, copy.out())) {
        VX_LOG_EVENT(err);
        return;
    }
    VXCorePixels px;
    px.width = mWidth;
    px.height = mHeight;
    px.planes = mPlanes;
    px.hasAlpha = VXImageGetTransparency(current) > 0;
    px.samples = tile;
    const VXRect b = VXImageGetBounds(current);
    if (VXResult err = vxWritePixels(copy.get(), VXRect{b.x + mX, b.y + mY, mWidth, mHeight}, px)) return;
    mStack->applyImageToBaseImage(copy.get());
    // The retouched pixels are the working ones: a layered save converts
    // them from the working space.
    mStack->setBaseProfile(mStack->colorProfile());
    mStack->noteRetouched();
    if (mChanged) mChanged();
}

void VXCoreStackCmdRetouch::redo() {
    if (mApplied) {
        mApplied = false; // made applied; later redos put the pixels back
        return;
    }
    put(mAfter);
}

void VXCoreStackCmdRetouch::undo() {
    put(mBefore);
}

// Returns the stroke's result as a command already put into the stack, which the caller takes
// over. kVXErrNotSupported means a stroke that changes nothing or has no usable source; whyNot
// gets a text only where a heal finds nothing around the stroke.
VXResult VXCoreStackApplyRetouch(VXCoreStackCtrlr* stack, const VXCoreStackRetouchStroke& stroke,
                                 VXCoreStackCmdRetouch::Changed changed, VXCoreStackCmdRetouch** outCommand,
                                 QString* whyNot) {
    if (whyNot) whyNot->clear();
    if (!outCommand || !stack) return VX_LOG_EVENT(kVXErrInternal);
    *outCommand = nullptr;
    VXImageRef image = workingPixels(stack);
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    // Colour planes without the transparency plane: 4 planes with alpha give 3.
    const int32_t colour = planes - (VXImageGetTransparency(image) > 0 ? 1 : 0);
    if (colour <= 0) return VX_LOG_EVENT(kVXErrInternal);
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(stroke.dabs, bounds.width, bounds.height);
    if (rect.empty()) return kVXErrNotSupported; // wholly outside the photo
    // Clone has no search to fall back on, so it needs an offset; heal can look for its source
    // itself.
    if (stroke.kind == kVXCoreStackRetouchClone && !stroke.hasOffset) return kVXErrNotSupported;
    if (stroke.kind == kVXCoreStackRetouchErase && !stack->retouchOriginal()) return kVXErrNotSupported;
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(stroke.dabs, rect, &coverage);

    VXCorePixels before;
    if (VXResult err = vxReadPixels(image, toVXRect(rect, bounds), &before)) return err;
    std::vector<uint16_t> after = before.samples;
    int32_t sourceX = stroke.offsetX, sourceY = stroke.offsetY;
    switch (stroke.kind) {
    case kVXCoreStackRetouchClone: {
        // Where the source falls outside the photo nothing is painted.
        VXEffectsRetouchRect from = rect;
        // The source is the stroke plus the offset: a region at x 100 with offsetX -30 is read
        // from x 70. It gets a buffer of its own, so an overlapping source still gives its pixels
        // from before the stroke.
        from.x += stroke.offsetX;
        from.y += stroke.offsetY;
        VXCorePixels source;
        if (VXResult err = vxReadPixels(image, toVXRect(from, bounds), &source)) return err;
        for (int32_t y = 0; y < rect.height; ++y)
            for (int32_t x = 0; x < rect.width; ++x) {
                // Zero coverage, rather than a smaller region, keeps the buffers the same size.
                // With from.x at -5, columns 0 to 4 are dropped and column 5 takes the photo's
                // first column.
                const int32_t sx = from.x + x, sy = from.y + y;
                if (sx < 0 || sy < 0 || sx >= bounds.width || sy >= bounds.height)
                    coverage[size_t(y) * size_t(rect.width) + size_t(x)] = 0.0f;
            }
        if (VXResult err = VXEffectsRetouchBlend(after.data(), source.samples.data(), coverage.data(),
                                                 coverage.size(), planes, colour, stroke.opacity))
            return VX_LOG_EVENT(err);
        break;
    }
    case kVXCoreStackRetouchErase: {
        VXImageRef original = stack->retouchOriginal();
        const VXRect ob = VXImageGetBounds(original);
        VXCorePixels back;
        if (VXResult err =
                vxReadPixels(original, VXRect{ob.x + rect.x, ob.y + rect.y, rect.width, rect.height}, &back))
            return err;
        // The blend walks both buffers with one plane count, so a different count would pair the
        // wrong samples.
        if (back.planes != planes) return VX_LOG_EVENT(kVXErrInternal);
        if (VXResult err = VXEffectsRetouchBlend(after.data(), back.samples.data(), coverage.data(),
                                                 coverage.size(), planes, colour, stroke.opacity))
            return VX_LOG_EVENT(err);
        break;
    }
    // Heal needs the surroundings as well as the stroke, so it works on a window. For a 40 by 20
    // region and a search radius of 50, reach is max(50, 80, 40, 8) + 4 + 40 = 124 pixels past
    // each side.
    case kVXCoreStackRetouchHeal: {
        // A window around the region, wide enough for the search.
        const int32_t reach = std::max({stroke.searchRadius, rect.width * 2, rect.height * 2, 8}) + 4 +
                              std::max(rect.width, rect.height);
        VXEffectsRetouchRect window;
        // Cut off at the photo's edges: a region from x 30, 40 wide, with a reach of 124 starts at
        // 0 instead of -94 and ends at 194 or the photo's width, whichever is less.
        window.x = std::max(0, rect.x - reach);
        window.y = std::max(0, rect.y - reach);
        window.width = std::min(bounds.width, rect.x + rect.width + reach) - window.x;
        window.height = std::min(bounds.height, rect.y + rect.height + reach) - window.y;
        VXCorePixels area;
        if (VXResult err = vxReadPixels(image, toVXRect(window, bounds), &area)) return err;
        VXEffectsRetouchRect local = rect;
        local.x -= window.x;
        local.y -= window.y;
        // An offset given with the stroke is used as it is; the search runs only without one.
        int32_t dx = stroke.offsetX, dy = stroke.offsetY;
        // No source clear of the stroke on the photo: filled from its edge.
        if (!stroke.hasOffset &&
            !VXEffectsHealFindSource(area.samples.data(), window.width, window.height, planes, colour, local,
                                     coverage.data(), stroke.searchRadius, &dx, &dy))
            dx = dy = 0;
        if (VXResult err = VXEffectsHealRegion(area.samples.data(), window.width, window.height, planes,
                                               colour, local, coverage.data(), dx, dy, stroke.opacity)) {
            // kVXErrInternal is taken as a stroke that cannot be healed and becomes a refusal;
            // other errors are logged and passed on. The text is given for a zero offset only,
            // since with a real one the source may be the cause.
            if (err != kVXErrInternal) return VX_LOG_EVENT(err);
            // The stroke covers the photo (or its source left it).
            if (whyNot && dx == 0 && dy == 0)
                *whyNot = QCoreApplication::translate(
                    "VXCoreStackRetouch",
                    "The stroke covers the whole photo, so there is nothing around it to heal it from. Make "
                    "the brush smaller or zoom in, and stroke again.");
            return kVXErrNotSupported;
        }
        // Rows are window.width pixels apart in area but rect.width apart in after. With a window
        // 194 wide, 4 planes and local at (30, 10), the first row starts at sample (10 * 194 + 30)
        // * 4 = 7880.
        for (int32_t y = 0; y < rect.height; ++y)
            std::copy_n(area.samples.begin() +
                            (size_t(local.y + y) * size_t(window.width) + size_t(local.x)) * size_t(planes),
                        size_t(rect.width) * size_t(planes),
                        after.begin() + size_t(y) * size_t(rect.width) * size_t(planes));
        sourceX = dx;
        sourceY = dy;
        break;
    }
    default:
        return VX_LOG_EVENT(kVXErrInternal);
    }
    // A stroke that changes no sample leaves no undo step, and returns before an original is kept.
    if (after == before.samples) return kVXErrNotSupported;
    // The first retouch keeps the pixels as they were for Erase.
    if (!stack->retouchOriginal()) stack->setRetouchOriginal(image);

    auto* cmd = new VXCoreStackCmdRetouch();
    cmd->setText(retouchText(stroke.kind));
    cmd->mStack = VXCoreRetain(stack);
    cmd->mX = rect.x;
    cmd->mY = rect.y;
    cmd->mWidth = rect.width;
    cmd->mHeight = rect.height;
    cmd->mPlanes = planes;
    cmd->mSourceX = sourceX;
    cmd->mSourceY = sourceY;
    cmd->mBefore = std::move(before.samples);
    cmd->mAfter = std::move(after);
    cmd->mChanged = std::move(changed);
    // Comes after the fields are set, as put reads them. mChanged therefore runs before the caller
    // has the command.
    cmd->put(cmd->mAfter);
    *outCommand = cmd;
    return kVXNoErr;
}

// Builds a command from samples the caller already has. With applied true the stack is taken to
// show the after samples and is not written; otherwise they are put at once. The caller owns the
// result, which is null for unusable input.
VXCoreStackCmdRetouch* VXCoreStackMakeRetouchChange(VXCoreStackCtrlr* stack, int32_t x, int32_t y,
                                                    int32_t width, int32_t height,
                                                    std::vector<uint16_t> before, std::vector<uint16_t> after,
                                                    VXCoreStackCmdRetouch::Changed changed, bool applied) {
    VXImageRef image = stack ? workingPixels(stack) : nullptr;
    if (!image || width <= 0 || height <= 0) return nullptr;
    const int32_t planes = VXImageGetNumPlanes(image);
    // Both sets must fill the rectangle exactly: 10 by 4 pixels with 3 planes need 120 samples.
    const size_t n = size_t(width) * size_t(height) * size_t(planes);
    if (before.size() != n || after.size() != n) return nullptr;
    auto* cmd = new VXCoreStackCmdRetouch();
    cmd->mStack = VXCoreRetain(stack);
    cmd->mX = x;
    cmd->mY = y;
    cmd->mWidth = width;
    cmd->mHeight = height;
    cmd->mPlanes = planes;
    cmd->mBefore = std::move(before);
    cmd->mAfter = std::move(after);
    cmd->mChanged = std::move(changed);
    if (!applied) cmd->put(cmd->mAfter);
    return cmd;
}

// The rectangle goes in as asked for and comes back as the part inside the photo. On failure the
// caller's values stay as they were.
VXResult VXCoreStackReadRetouchPixels(VXCoreStackCtrlr* stack, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height, std::vector<uint16_t>* samples, int32_t* planes) {
    if (!stack || !x || !y || !width || !height || !samples) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef image = workingPixels(stack);
    if (!image) return kVXErrNullObject;
    const VXRect b = VXImageGetBounds(image);
    // An x of -5 with a width of 20 gives x0 0 and x1 15, so 15 columns come back.
    const int32_t x0 = std::max(0, *x), y0 = std::max(0, *y);
    const int32_t x1 = std::min(b.width, *x + *width), y1 = std::min(b.height, *y + *height);
    if (x1 <= x0 || y1 <= y0) return kVXErrBadArgument;
    VXCorePixels px;
    if (VXResult err = vxReadPixels(image, VXRect{b.x + x0, b.y + y0, x1 - x0, y1 - y0}, &px)) return err;
    *x = x0;
    *y = y0;
    *width = x1 - x0;
    *height = y1 - y0;
    *samples = std::move(px.samples);
    if (planes) *planes = px.planes;
    return kVXNoErr;
}

// ---- Where the render puts the layer's pixels ------------------------------------------

using H = VXEffectsHomography;

// Builds the map from the layer's base pixels to the render at 100 %, then inverts it. The steps
// must follow the render's order, or strokes land beside where they were drawn.
VXResult VXCoreStackRetouchMapFromRender(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                         VXEffectsHomography* toLayer, QString* reason) {
    if (!doc || !layer || !toLayer) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
    VXImageRef base =
        stack ? (stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image()) : nullptr;
    if (!base) return VX_LOG_EVENT(kVXErrNullObject);
    auto refuse = [&](const QString& why) {
        if (reason) *reason = why;
        return kVXErrNotSupported;
    };
    // The Transform pane's keystone, shift and level warp the photo in
    // ways a stroke is not mapped through.
    for (int32_t g = 0; g < stack->groupCount(); ++g) {
        VXCoreStackGroup* group = stack->groupAtIndex(g);
        for (int32_t b = 0; b < group->bundleCount(); ++b) {
            auto* transform = dynamic_cast<VXCoreStackBundleTransform*>(group->bundleAtIndex(b));
            if (transform && transform->enabled() && !transform->isNeutral())
                return refuse(QCoreApplication::translate(
                    "VXCoreStackRetouch",
                    "Retouching cannot follow the Transform pane's keystone, shift or level. Reset them, "
                    "retouch, and set them again."));
        }
    }
    // Forward: the base, turned as the stack turns it, straightened and
    // cropped as its crop bundle says.
    const VXRect b = VXImageGetBounds(base);
    // The rectangle the picture fills after the steps so far; each step starts from what the one
    // before left here.
    VXRectF extent{float(b.x), float(b.y), float(b.width), float(b.height)};
    // Steps are multiplied on the left, so a point passes through them in the order they are
    // written.
    H forward;
    VXCoreStackBundleCrop* crop = stack->rendersOrientation() ? stack->cropBundle() : nullptr;
    const bool cropping = crop && crop->enabled();
    // A layer that the document crops as a whole renders with its crop
    // bundle's orientation only; the document's crop follows its placing.
    const bool docCrops = doc->rendersCanvas() && !doc->layerCarriesCrop(layer);
    if (stack->rendersOrientation()) {
        const int32_t orientation = cropping ? crop->orientation() : stack->orientation();
        // The mirror sends x to 2 * extent.x + extent.width - x: in an extent from 0, 100 wide, 30
        // goes to 70.
        bool mirror = false;
        const double turn =
            VXCoreStackUtils::calcShownTurn(VXMetaDataCalcRotateDirection(orientation, 1), &mirror);
        // A mirrored orientation: left to right within the extent first.
        if (mirror) forward = H{{-1, 0, 2.0 * extent.x + extent.width, 0, 1, 0, 0, 0, 1}} * forward;
        if (turn != 0) forward = VXCoreStackUtils::turnMap(turn, &extent) * forward;
    }
    // Left out when the document crops, since that crop is applied on the canvas further down and
    // would otherwise count twice.
    if (cropping && !docCrops) {
        const VXCoreStackCropState state = crop->cropState();
        forward = VXCoreStackUtils::cropMap(state.angle, state.cropRect, 1.0, &extent) * forward;
    }
    // The render's top-left is the last extent's.
    forward = H::translation(-extent.x, -extent.y) * forward;
    // A document that renders its canvas places the layer on it.
    if (doc->rendersCanvas()) {
        // Takes the size left after turn and crop, as that is the picture being placed.
        const H place = layer->layerTransform().layerToCanvas(extent.width, extent.height, layer->originX(),
                                                              layer->originY(), 1.0);
        forward = place * forward;
        if (docCrops) forward = doc->canvasToCroppedOutput(1.0) * forward;
    }
    // Fails for a map that flattens the picture, such as a scale of 0, where a render point has no
    // single source pixel.
    if (!forward.inverse(toLayer))
        return refuse(QCoreApplication::translate("VXCoreStackRetouch",
                                                  "Retouching cannot follow how this layer is transformed."));
    return kVXNoErr;
}
