/*
 * Holds a document as an ordered list of reference-counted layers, each pairing an image stack
 * with an origin, a transform and an optional mask, on one shared canvas. One layer can be the
 * target, and image rectangles, archive loading and the main render are forwarded to its stack.
 * Before either kind of render, the canvas rectangle and layer placement are pushed into the
 * stacks, so they follow the current origins and transforms. Turning the document turns the stacks
 * first and only then moves the origins and swaps the canvas sides. Membership decides ownership:
 * inserting a layer takes a reference, and removing it or destroying the document gives that
 * reference back.
 */
#include "vx/framework/VXCoreStackDocCtrlr.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackOrientation.h"

VXCoreStackLayer::VXCoreStackLayer() = default;

VXCoreStackLayer::~VXCoreStackLayer() {
    VXCoreRelease(mImageStackCtrlr);
    VXImageRelease(mLayerMask);
}

// A mask needs exactly one plane and, once the stack has a base image, that image's width and
// height; the bounds' positions are not compared. With no stack or base yet, the size goes
// unchecked. A refused mask leaves the old one in place, and null clears it.
VXResult VXCoreStackLayer::setLayerMask(VXImageRef mask) {
    if (mask) {
        if (VXImageGetNumPlanes(mask) != 1) return VX_LOG_EVENT(kVXErrInternal);
        VXImageRef base = mImageStackCtrlr ? mImageStackCtrlr->base100Image() : nullptr;
        if (base) {
            const VXRect mb = VXImageGetBounds(mask), bb = VXImageGetBounds(base);
            if (mb.width != bb.width || mb.height != bb.height) return VX_LOG_EVENT(kVXErrInternal);
        }
    }
    // Retain comes before release so that setting the mask already held cannot drop its last
    // reference in between. The other setters here keep the same order.
    VXImageRetain(mask);
    VXImageRelease(mLayerMask);
    mLayerMask = mask;
    return kVXNoErr;
}

void VXCoreStackLayer::setImageStackCtrlr(VXCoreStackCtrlr* ctrlr) {
    VXCoreRetain(ctrlr);
    VXCoreRelease(mImageStackCtrlr);
    mImageStackCtrlr = ctrlr;
}

VXCoreStackDocCtrlr::~VXCoreStackDocCtrlr() {
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    VXMetaDataRelease(mDocMetaData);
    VXColorProfileRelease(mDocProfile);
}

void VXCoreStackDocCtrlr::setDocMetaData(VXMetaData* metaData) {
    VXMetaDataRetain(metaData);
    VXMetaDataRelease(mDocMetaData);
    mDocMetaData = metaData;
}

void VXCoreStackDocCtrlr::setDocColorProfile(VXColorProfileRef profile) {
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mDocProfile);
    mDocProfile = profile;
}

// A document without layers cannot be finalized; the flag stays as it was and the error is
// returned.
VXResult VXCoreStackDocCtrlr::finalize() {
    if (mLayers.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    mFinalized = true;
    return kVXNoErr;
}

// Rounds to the nearest whole pixel, so a stored width of 99.6 gives 100. The layer comparisons
// and crop extents below use this rounded size, not the stored floats.
QSize VXCoreStackDocCtrlr::canvasSize() const {
    return QSize(int(std::lround(mCanvasRect.width)), int(std::lround(mCanvasRect.height)));
}

// Counts four planes per layer plus three more, at one byte per sample up to depth 8 and two
// above. A 100 x 50 canvas with two layers at depth 16 gives 5000 * 11 * 2 = 110000 bytes. The
// factors are widened to 64 bits before multiplying, since a large canvas would overflow an int.
uint64_t VXCoreStackDocCtrlr::calcUncompressedSize() const {
    const QSize size = canvasSize();
    const uint64_t pixels = uint64_t(std::max(0, size.width())) * uint64_t(std::max(0, size.height()));
    const uint64_t sampleBytes = mDocDepth > 8 ? 2 : 1;
    const uint64_t planes = uint64_t(mLayers.size()) * 4 + 3;
    return pixels * planes * sampleBytes;
}

// The returned pointer is borrowed: no reference is added. The sign is tested before the cast,
// because a negative index would turn into a huge size_t.
VXCoreStackLayer* VXCoreStackDocCtrlr::layerAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mLayers.size() ? mLayers[size_t(index)] : nullptr;
}

int32_t VXCoreStackDocCtrlr::indexOfLayer(const VXCoreStackLayer* layer) const {
    for (size_t i = 0; i < mLayers.size(); ++i)
        if (mLayers[i] == layer) return int32_t(i);
    return -1;
}

// A layer may be in the list only once, so null and a layer already present are refused. A
// negative index or one at or past the end appends.
VXResult VXCoreStackDocCtrlr::insertLayerAtIndex(VXCoreStackLayer* layer, int32_t index) {
    if (!layer || indexOfLayer(layer) >= 0) return VX_LOG_EVENT(kVXErrInternal);
    layer->AddRef();
    if (index < 0 || size_t(index) >= mLayers.size())
        mLayers.push_back(layer);
    else
        mLayers.insert(mLayers.begin() + index, layer);
    return kVXNoErr;
}

VXResult VXCoreStackDocCtrlr::removeLayer(VXCoreStackLayer* layer) {
    const int32_t index = indexOfLayer(layer);
    if (index < 0) return VX_LOG_EVENT(kVXErrNotFound);
    // The target is a plain pointer without a reference of its own, so it must be cleared before
    // the Release below, which may destroy the layer.
    if (mTargetLayer == layer) mTargetLayer = nullptr;
    mLayers.erase(mLayers.begin() + index);
    layer->Release();
    return kVXNoErr;
}

VXResult VXCoreStackDocCtrlr::replaceLayersWithSingleLayer(const std::vector<VXCoreStackLayer*>& layers,
                                                           VXCoreStackLayer* single, int32_t index) {
    if (!single || indexOfLayer(single) >= 0) return VX_LOG_EVENT(kVXErrInternal);
    // All layers are checked before any is removed, so a stranger or a null in the list fails with
    // the document unchanged.
    for (VXCoreStackLayer* layer : layers)
        if (indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrInternal);
    // Has to be known before the removals, because removeLayer clears the target.
    const bool targeted = std::find(layers.begin(), layers.end(), mTargetLayer) != layers.end();
    // The second membership test lets a layer listed twice pass: its first removal takes it out,
    // and the repeat is skipped by comparing pointers alone.
    for (VXCoreStackLayer* layer : layers)
        if (indexOfLayer(layer) >= 0) removeLayer(layer);
    // The index counts among the layers left after the removals. Replacing B and C of A, B, C, D
    // at index 1 gives A, single, D; index 3 would append after D.
    if (VXResult err = insertLayerAtIndex(single, index)) return err;
    if (targeted || !mTargetLayer) mTargetLayer = single;
    return kVXNoErr;
}

// Null clears the target. A layer that is not in the document is ignored and the previous target
// stays.
void VXCoreStackDocCtrlr::setTargetLayer(VXCoreStackLayer* layer) {
    if (!layer || indexOfLayer(layer) >= 0) mTargetLayer = layer;
}

VXCoreStackCtrlr* VXCoreStackDocCtrlr::targetStackCtrlr() const {
    return mTargetLayer ? mTargetLayer->imageStackCtrlr() : nullptr;
}

namespace {

// The layer's pixels are the canvas: its corner at the canvas's, its size
// the canvas's.
bool coversCanvas(const VXCoreStackLayer* layer, const VXCoreStackCtrlr* stack, const QSize& canvas) {
    return layer->origin().isNull() && stack->modelWidth() == canvas.width() &&
           stack->modelHeight() == canvas.height();
}

} // namespace

// Stricter than coversCanvas alone: the transform must be identity too, and an empty canvas
// matches no layer.
bool VXCoreStackDocCtrlr::isCanvasLayer(const VXCoreStackLayer* layer) const {
    const VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    const QSize canvas = canvasSize();
    return stack && !canvas.isEmpty() && coversCanvas(layer, stack, canvas) &&
           layer->layerTransform().isIdentity();
}

VXCoreStackCropState VXCoreStackDocCtrlr::cropState() {
    VXCoreStackCtrlr* stack = cropStackCtrlr();
    VXCoreStackBundleCrop* crop = stack ? stack->cropBundle() : nullptr;
    if (!crop || !crop->enabled()) return VXCoreStackCropState{};
    return crop->cropState();
}

// When the crop is not taken as a whole, the first layer that uses the crop's stack decides the
// answer.
bool VXCoreStackDocCtrlr::cropLiesOverCanvas() {
    if (cropsAsWhole()) return true;
    VXCoreStackCtrlr* stack = cropStackCtrlr();
    for (VXCoreStackLayer* layer : mLayers)
        if (stack && layer->imageStackCtrlr() == stack) return isCanvasLayer(layer);
    return false;
}

VXEffectsHomography VXCoreStackDocCtrlr::canvasToCroppedOutput(double mag) {
    if (!cropLiesOverCanvas()) return VXEffectsHomography();
    const VXCoreStackCropState state = cropState();
    // Writing the test as !(mag > 0) also catches NaN, which a plain mag <= 0 would let through.
    if (!state.enabled || (state.angle == 0 && state.cropRect.isEmpty()) || !(mag > 0))
        return VXEffectsHomography();
    // The canvas at the magnification, as a layer's render has it.
    const QSize canvas = canvasSize();
    // The extent is rounded to whole pixels: a canvas 1001 wide at 0.5 gives 501, not 500.5.
    VXRectF extent{0, 0, float(std::lround(canvas.width() * mag)), float(std::lround(canvas.height() * mag))};
    return VXCoreStackUtils::cropMap(state.angle, state.cropRect, mag, &extent);
}

void VXCoreStackDocCtrlr::placeCanvasOnLayers() {
    const QSize canvas = canvasSize();
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        if (!stack) continue;
        const bool isCanvas = canvas.isEmpty() || coversCanvas(layer, stack, canvas);
        // The canvas is expressed in the layer's own pixels, hence the negated origin: a layer at
        // (30, -10) sees the canvas start at (-30, 10). An empty rectangle is passed when the
        // layer covers the canvas or the canvas has no size.
        stack->setCanvasRect(isCanvas ? VXRectF{}
                                      : VXRectF{float(-layer->originX()), float(-layer->originY()),
                                                float(canvas.width()), float(canvas.height())});
        // A document of one layer shows that layer's render, transformed
        // within its own frame; a canvas places each layer at its origin.
        stack->setLayerPlacement(layer->layerTransform(), rendersCanvas() ? layer->origin() : QPoint(0, 0));
    }
}

VXResult VXCoreStackDocCtrlr::createImage(const VXCoreStackCreateImageParams& params,
                                          VXCoreImage** outImage) {
    if (outImage) *outImage = nullptr;
    placeCanvasOnLayers();
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    return ctrlr->createImage(params, outImage);
}

// Renders the given layer's stack whatever the target is; the layer must belong to this document.
VXResult VXCoreStackDocCtrlr::createSingleLayerImage(const VXCoreStackCreateImageParams& params,
                                                     VXCoreStackLayer* layer, VXCoreImage** outImage) {
    if (outImage) *outImage = nullptr;
    if (!outImage || !layer || indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackCtrlr* ctrlr = layer->imageStackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    placeCanvasOnLayers();
    return ctrlr->createImage(params, outImage);
}

VXRectF VXCoreStackDocCtrlr::origImageRectAt100() {
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return VXRectF{};
    }
    return ctrlr->origImageRectAt100();
}

VXRectF VXCoreStackDocCtrlr::filteredImageRectAt100() {
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return VXRectF{};
    }
    return ctrlr->filteredImageRectAt100();
}

VXResult VXCoreStackDocCtrlr::loadArchive(CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    return ctrlr->loadArchive(archive);
}

// Stops at the first error, and stacks handled before it are not put back.
VXResult VXCoreStackDocCtrlr::makeUnique() {
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* ctrlr = layer ? layer->imageStackCtrlr() : nullptr;
        if (!ctrlr) continue;
        if (VXResult err = ctrlr->makeUnique()) return err;
    }
    return kVXNoErr;
}

namespace {

// Where a point of a canvas of w x h lands after the pixels turn by
// `direction` (the imaging layer's codes).
QPointF turnedPoint(int32_t direction, double w, double h, double x, double y) {
    // w and h are the size before the turn. Coordinates are pixel edges, not pixel indices, which
    // is why the mirror is w - x and not w - 1 - x.
    switch (direction) {
    case kVXFlipHorizontal:
        return {w - x, y};
    case kVXRotate180:
        return {w - x, h - y};
    case kVXFlipVertical:
        return {x, h - y};
    case kVXTranspose:
        return {y, x};
    case kVXRotate90CW:
        return {h - y, x};
    case kVXTransverse:
        return {h - y, w - x};
    case kVXRotate90CCW:
        return {y, w - x};
    default:
        return {x, y};
    }
}

} // namespace

VXResult VXCoreStackDocCtrlr::rotate(int32_t orientation, bool keepCrop, bool flag) {
    if (orientation < 1 || orientation > 8) return VX_LOG_EVENT(kVXErrInternal);
    // The turn the view makes, as the imaging layer numbers it.
    int32_t direction = kVXRotateNone;
    // Tries each direction code to find the one leading from the current orientation to the
    // requested one; with no match the direction stays at none.
    for (int32_t d = 0; d < 8; ++d)
        if (VXMetaDataCalculateOrientation(mOrientation, d) == orientation) direction = d;
    const double w = mCanvasRect.width, h = mCanvasRect.height;
    // Each layer's place on the canvas, measured before anything turns.
    std::vector<QRectF> placed;
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* ctrlr = layer->imageStackCtrlr();
        const VXRectF r = ctrlr ? ctrlr->origImageRectAt100() : VXRectF{};
        placed.push_back(QRectF(layer->originX(), layer->originY(), r.width, r.height));
    }
    std::vector<std::pair<VXCoreStackCtrlr*, int32_t>> turned;
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* ctrlr = layer->imageStackCtrlr();
        if (!ctrlr) continue;
        const int32_t before = ctrlr->orientation();
        // Each stack may have an orientation of its own, so it gets the same turn relative to
        // that, not the document's target value.
        const int32_t to = VXMetaDataCalculateOrientation(before, direction);
        if (const VXResult err = ctrlr->rotate(to, keepCrop, flag, nullptr)) {
            // The layers turned so far go back: the document never shows
            // half a turn.
            for (auto it = turned.rbegin(); it != turned.rend(); ++it)
                VX_LOG_EVENT(it->first->rotate(it->second, keepCrop, flag, nullptr));
            return err;
        }
        turned.emplace_back(ctrlr, before);
    }
    // Origins and canvas change only after the stacks have all turned, so the error return above
    // leaves them untouched.
    if (direction != kVXRotateNone && w > 0 && h > 0) {
        for (size_t i = 0; i < mLayers.size(); ++i) {
            const QRectF& r = placed[i];
            // Two opposite corners are turned and their minimum is the new top left. On a 400 x
            // 300 canvas turned 90 degrees clockwise, a 100 x 50 layer at (10, 20) has corners
            // going to (280, 10) and (230, 110), so its origin becomes (230, 10).
            const QPointF a = turnedPoint(direction, w, h, r.left(), r.top());
            const QPointF b = turnedPoint(direction, w, h, r.right(), r.bottom());
            mLayers[i]->setOrigin(int32_t(std::lround(std::min(a.x(), b.x()))),
                                  int32_t(std::lround(std::min(a.y(), b.y()))));
        }
        // With a zero-sized canvas only the linear part of the turn remains: (400, 300) becomes
        // (-300, 400) clockwise, and the absolute values give the new 300 x 400 size.
        const QPointF size = turnedPoint(direction, 0, 0, w, h);
        mCanvasRect.width = float(std::fabs(size.x()));
        mCanvasRect.height = float(std::fabs(size.y()));
    }
    if (mOrientation != orientation) ++mLayersRevision;
    mOrientation = orientation;
    return kVXNoErr;
}

VXResult VXCoreStackDocCtrlr::rotateDirection(int32_t direction, bool keepCrop, bool flag) {
    return rotate(VXMetaDataCalculateOrientation(mOrientation, direction), keepCrop, flag);
}

// The new document starts empty: layers, profile, metadata and canvas are not carried over.
VXCoreStackDocCtrlr* VXCoreStackDocCtrlr::makeNewInstance() const {
    return new VXCoreStackDocCtrlr();
}
