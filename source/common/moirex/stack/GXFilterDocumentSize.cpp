#include "GXFilterDocumentSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GXModel.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "MXFilterContext.h"
#include "MXImageTile.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFDoc.h"

// --- Crop ---------------------------------------------------------------------------

GXFilterCrop::GXFilterCrop() : GXFilter("CropFilter") {
    setCropRect(kDefaultCropRect);
}

GXFilterCrop* GXFilterCrop::makeCopy() const {
    auto* copy = new GXFilterCrop;
    copy->copyBase(*this);
    copy->ignoreCrop = ignoreCrop;
    return copy;
}

QVariantMap GXFilterCrop::attributes() const {
    return QVariantMap{{QStringLiteral("FilterClass"), QStringLiteral("GXFilterCrop")},
                       {QStringLiteral("FilterDisplayName"), QStringLiteral("Crop")}};
}

QString GXFilterCrop::description() const {
    const MXRectF c = cropRect(), e = mInput.extent;
    return QString::asprintf("CROP filter<%p, rect:(l:%.2f t:%.2f w:%.2f h:%.2f), inputImage:<%p, "
                             "extent:(l:%.2f t:%.2f w:%.2f h:%.2f)>>",
                             static_cast<const void*>(this), c.left, c.top, c.width, c.height,
                             static_cast<const void*>(mInput.image), e.left, e.top, e.width, e.height);
}

MXRectF GXFilterCrop::cropRect() const {
    return mxRectFWhole(mxRectFZoom(paramMXRect("CropRect"), double(mScaleFactor)));
}

bool GXFilterCrop::outputExtent(MXRectF* extent) const {
    // The crop never reaches past the input: the default crop rectangle is
    // huge so that it keeps everything.
    MXRectF e = mInput.extent;
    if (!ignoreCrop) {
        const MXRectF c = cropRect();
        const double l = std::max(c.left, e.left), t = std::max(c.top, e.top);
        const double r = std::min(c.right(), e.right()), b = std::min(c.bottom(), e.bottom());
        e = r > l && b > t ? MXRectF{l, t, r - l, b - t} : MXRectF{};
    }
    if (extent) *extent = e;
    return !e.isEmpty();
}

VXResult GXFilterCrop::applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress*) {
    return renderPreview(output, rect);
}

VXResult GXFilterCrop::renderPreview(VXImageRef output, const MXRectF&) {
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    MXRectF e;
    if (!outputExtent(&e)) return kVXNoErr;
    VXRect common{}, visible{};
    if (!VXRectIntersect(VXImageGetBounds(mInput.image), VXImageGetBounds(output), &common)) return kVXNoErr;
    if (!VXRectIntersect(common, mxRectFToRect(e), &visible)) return kVXNoErr;
    return VXImageBlit(mInput.image, visible, output, visible, kVXBlitCopy);
}

// --- Filters that hold the resize objects ------------------------------------------------

GXResizeFilter::GXResizeFilter(const char* name, const GXFilterObjects& objects) : GXFilter(name) {
    holdObjects(objects);
}

GXResizeFilter::~GXResizeFilter() {
    holdObjects(GXFilterObjects{});
}

void GXResizeFilter::holdObjects(const GXFilterObjects& o) {
    if (o.model) o.model->AddRef();
    if (o.action) o.action->AddRef();
    if (o.dataSource) o.dataSource->AddRef();
    if (mObjects.model) mObjects.model->Release();
    if (mObjects.action) mObjects.action->Release();
    if (mObjects.dataSource) mObjects.dataSource->Release();
    mObjects = o;
}

// --- Document size -------------------------------------------------------------------------

GXFilterDocumentSize::GXFilterDocumentSize(const MXRectF& outputExtent, const GXFilterObjects& objects)
    : GXResizeFilter("GXFilterDocumentSize", objects), extent(outputExtent) {}

GXFilterDocumentSize* GXFilterDocumentSize::makeCopy() const {
    auto* copy = new GXFilterDocumentSize(extent, mObjects);
    copy->copyBase(*this);
    return copy;
}

QVariantMap GXFilterDocumentSize::attributes() const {
    return QVariantMap{{QStringLiteral("FilterClass"), QStringLiteral("GXFilterDocumentSize")},
                       {QStringLiteral("FilterDisplayName"), QStringLiteral("Document Size")}};
}

QString GXFilterDocumentSize::description() const {
    const MXRectF& e = mInput.extent;
    return QString::asprintf(
        "DOCUMENT SIZE filter<%p, inputImage:<%p, extent:(l:%.2f t:%.2f w:%.2f h:%.2f)>>",
        static_cast<const void*>(this), static_cast<const void*>(mInput.image), e.left, e.top, e.width,
        e.height);
}

bool GXFilterDocumentSize::outputExtent(MXRectF* e) const {
    if (e) *e = extent;
    return !extent.isEmpty();
}

void GXFilterDocumentSize::setDocumentConversion(VXColorTransformRef conversion, int32_t depth,
                                                 bool rounded) {
    mConversion.reset(VXColorTransformRetain(conversion));
    mConversionDepth = depth;
    mConversionRounded = rounded && depth == 8;
}

bool GXFilterDocumentSize::enlarges(const VXRect& in, const VXRect& out) {
    return out.width > in.width || out.height > in.height;
}

int32_t GXFilterDocumentSize::outputDepth() const {
    return mConversion && enlarges(mxRectFToRect(mInput.extent), mxRectFToRect(extent))
               ? mConversionDepth
               : GXFilter::outputDepth();
}

bool GXFilterDocumentSize::streamsRows() const {
    // Converted bands (8 bits rounded from 16, or 16), or without a
    // conversion the working pixels themselves (a stage after this filter
    // finishes and converts them).
    return mRowSink &&
           (!mConversion || (mConversionDepth == 8 && mConversionRounded) || mConversionDepth == 16) &&
           enlarges(mxRectFToRect(mInput.extent), mxRectFToRect(extent));
}

VXRect GXFilterDocumentSize::outputAllocation(const VXRect& rect) const {
    return streamsRows() ? VXRect{rect.x, rect.y, rect.width, 1} : rect;
}

VXResult GXFilterDocumentSize::applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress) {
    mUsedEngine = false;
    mWroteDocumentPixels = false;
    mRowsHandedOn = false;
    // Nothing to render with: an error, not an untouched output called done.
    if (!mObjects.action || !mObjects.dataSource) return VX_LOG_EVENT(kVXErrNullObject);
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect in = mxRectFToRect(mInput.extent), out = mxRectFToRect(rect);
    if (VXRectEmpty(in) || VXRectEmpty(out)) return VX_LOG_EVENT(kVXErrBadArgument);
    // The data source is attached before the action is prepared: the action
    // takes the document's size from the attached source.
    MXCustomDataSource* ds = mObjects.dataSource;
    if (VXResult err = ds->setImages(in.width, in.height, mObjects.document, mInput.image, output))
        return err;
    if (VXResult err =
            mObjects.action->prepare(mObjects.document, mObjects.host, mObjects.model, ds, progress))
        return err;
    // A reduction (or the same size) is the scaled blit's area average,
    // which is what the engine's reduction scaler gives too. Every
    // enlargement, also the small ones, is the engine's: the algorithm and
    // its values the user chose make the picture, and the blit's bilinear
    // would make it alike (and softer) for every choice. Sharpening and
    // film grain are bundles of their own after this filter, so both roads
    // get them.
    if (!enlarges(in, out))
        return VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), output, VXImageGetBounds(output),
                           kVXBlitSmooth);
    // The engine writes the input's planes, resampled to the output's size,
    // band by band into the output (the same write-back as the size pass).
    mUsedEngine = true;
    MXFilterContext* context = mObjects.action->filterContext();
    const MXRunRecord* run = mObjects.action->runRecord();
    VX_SOFT_ASSERT(context && run, return kVXErrInternal);
    context->refreshDataSource();
    MXLayerRecord record;
    record.layerImage = mInput.image;
    record.destination = output;
    record.scene =
        MXScene(double(out.width) / in.width, double(out.height) / in.height, 0, 0, in.width, in.height);
    record.documentWidth = in.width;
    record.documentHeight = in.height;
    record.engine = run->engine;
    // The whole result at once, as the size pass renders it: on every
    // processor (the run record leaves that to its pass).
    record.engine.multiThreaded = true;
    // An output made in the conversion's depth (outputDepth) takes the
    // converted bands.
    const bool convert = mConversion && VXImageGetDepth(output) == mConversionDepth;
    record.conversion = convert ? mConversion.get() : nullptr;
    record.roundAfterConversion = convert && mConversionRounded;
    // The output made one row by outputAllocation: the bands go to the sink.
    const bool streamed = (convert || !mConversion) && streamsRows() && VXImageGetHeight(output) < out.height;
    record.rowSink = streamed ? mRowSink : nullptr;
    if (VXResult err = context->runLayerSize(&record)) return err;
    mWroteDocumentPixels = convert;
    mRowsHandedOn = streamed;
    return kVXNoErr;
}

VXResult GXFilterDocumentSize::renderPreview(VXImageRef output, const MXRectF&) {
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect target{};
    if (!VXRectIntersect(mxRectFToRect(extent), VXImageGetBounds(output), &target)) return kVXNoErr;
    // The whole input scaled to the whole extent; the output takes its part.
    if (VXRectEqual(target, mxRectFToRect(extent)))
        return VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), output, target, kVXBlitSmooth);
    VXImageOwner scaled;
    if (VXResult err = VXImageCreateWithParams2(
            mxRectFToRect(extent), VXImageGetDepth(mInput.image), VXImageGetNumPlanes(mInput.image),
            VXImageGetColorSpaceType(mInput.image), VXImageGetTransparency(mInput.image), kVXImageInterleaved,
            scaled.out()))
        return err;
    if (VXResult err = VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), scaled.get(),
                                   VXImageGetBounds(scaled.get()), kVXBlitSmooth))
        return err;
    return VXImageBlit(scaled.get(), target, output, target, kVXBlitCopy);
}

// --- Tiling ------------------------------------------------------------------------------------

GXFilterTiling::GXFilterTiling(const GXFilterObjects& objects) : GXResizeFilter("GXFilterTiling", objects) {
    setParamFloat("tilingDevicePixelRatioEnabled", 1);
}

GXFilterTiling* GXFilterTiling::makeCopy() const {
    auto* copy = new GXFilterTiling(mObjects);
    copy->copyBase(*this);
    copy->showGrid = showGrid;
    return copy;
}

QVariantMap GXFilterTiling::attributes() const {
    return QVariantMap{{QStringLiteral("FilterClass"), QStringLiteral("GXFilterTiling")},
                       {QStringLiteral("FilterDisplayName"), QStringLiteral("Tiling")}};
}

QString GXFilterTiling::description() const {
    const MXRectF& e = mInput.extent;
    return QString::asprintf("TILING filter<%p, inputImage:<%p, extent:(l:%.2f t:%.2f w:%.2f h:%.2f)>>",
                             static_cast<const void*>(this), static_cast<const void*>(mInput.image), e.left,
                             e.top, e.width, e.height);
}

bool GXFilterTiling::grid(GXTileGrid* g) const {
    if (!mObjects.model || mInput.extent.isEmpty()) return false;
    const double z = std::clamp(double(mScaleFactor), 0.0, 1.0);
    GXTileGrid out;
    out.tileWidth = mObjects.model->tileWidth(kGXTileUnitPixels) * z;
    out.tileHeight = mObjects.model->tileHeight(kGXTileUnitPixels) * z;
    out.overlap = mObjects.model->tilingOverlap(kGXTileUnitPixels) * z;
    out.rows = mObjects.model->tileRowCount();
    out.columns = mObjects.model->tileColumnCount();
    const float ratio = paramFloat("tilingDevicePixelRatioEnabled", 1);
    out.innerLine = 2 * ratio;
    out.outerLine = 3 * ratio;
    if (!(out.tileWidth > 0) || !(out.tileHeight > 0)) return false;
    if (g) *g = out;
    return true;
}

VXResult GXFilterTiling::applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress*) {
    if (!mObjects.action || !mObjects.dataSource) return VX_LOG_EVENT(kVXErrNullObject);
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect in = mxRectFToRect(mInput.extent), out = mxRectFToRect(rect);
    if (VXRectEmpty(in) || VXRectEmpty(out)) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err =
            mObjects.dataSource->setImages(in.width, in.height, mObjects.document, mInput.image, output))
        return err;
    if (VXResult err = mObjects.action->applyTiling()) return err;
    return VXImageBlit(mInput.image, VXImageGetBounds(mInput.image), output, VXImageGetBounds(output),
                       kVXBlitCopy);
}

namespace {

// Paints the band of `width` pixels just inside the edges of `r` with
// `value` on every colour channel; `r` is in image coordinates and the tile
// holds the image from (x0, y0).
void outline(MXImageTile& t, int32_t x0, int32_t y0, const VXRect& r, int32_t width, uint16_t value) {
    const int32_t colours = t.hasAlpha ? t.channels - 1 : t.channels;
    auto paint = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        left = std::max(left, x0);
        top = std::max(top, y0);
        right = std::min(right, x0 + t.pixelWidth());
        bottom = std::min(bottom, y0 + t.pixelHeight());
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                uint8_t* p = t.data() + size_t(y - y0) * t.rowBytes + size_t(x - x0) * t.pixelBytes;
                for (int32_t c = 0; c < colours; ++c) {
                    if (t.bytesPerSample == 1)
                        p[c] = uint8_t(value >> 8);
                    else
                        std::memcpy(p + 2 * c, &value, 2);
                }
            }
    };
    const int32_t right = r.x + r.width, bottom = r.y + r.height;
    width = std::max(1, std::min({width, r.width, r.height}));
    paint(r.x, r.y, right, r.y + width);
    paint(r.x, bottom - width, right, bottom);
    paint(r.x, r.y, r.x + width, bottom);
    paint(right - width, r.y, right, bottom);
}

} // namespace

VXResult GXFilterTiling::renderPreview(VXImageRef output, const MXRectF&) {
    if (VXResult err = copyInput(output)) return err;
    GXTileGrid g;
    if (!showGrid || !grid(&g)) return kVXNoErr;
    MXImageTile t;
    if (VXResult err = gxReadImageTile(output, &t)) return err;
    const int32_t left = int32_t(std::floor(mInput.extent.left)),
                  top = int32_t(std::floor(mInput.extent.top));
    const int32_t outer = std::max(1, int32_t(std::lround(g.outerLine)));
    const int32_t inner = std::max(1, int32_t(std::lround(g.innerLine)));
    const VXRect image = mxRectFToRect(mInput.extent);
    const VXRect b = VXImageGetBounds(output);
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t r = 0; r < g.rows; ++r)
            for (int32_t c = 0; c < g.columns; ++c) {
                const MXRect m = GXModel::tileRectFor(c, r, g.tileWidth, g.tileHeight, g.overlap);
                VXRect tile{left + m.left, top + m.top, m.right - m.left, m.bottom - m.top}, shown{};
                if (!VXRectIntersect(tile, image, &shown)) continue;
                // A light band under a dark one shows on any picture.
                if (pass == 0)
                    outline(t, b.x, b.y, shown, outer, 0xFFFF);
                else
                    outline(t, b.x, b.y, shown, inner, 0);
            }
    return VXImageWrite2(output, b, 0, t.channels - 1, t.data(), size_t(t.rowBytes), 0);
}
