#include "vx/framework/VXCoreStackHealing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/VXCoreImage.h"

namespace {

constexpr const char* kFilterClass = "VXCoreFilterHealingStroke";
constexpr const char* kStrokeKey = "HealingStroke";

bool healFinite(double v) {
    return std::isfinite(v);
}

// Coordinates further out than this are not a stroke on any photo.
constexpr double kMaxCoordinate = 1e6;

bool refuse(const char* why) {
    VXLogWithParams(kVXLogError, "VXCoreStackHealing", kVXErrBadArgument, "heal stroke refused: %s", why);
    return false;
}

} // namespace

// ---- stroke -----------------------------------------------------------------------------

QString VXCoreStackHealStrokeData::toString() const {
    QJsonArray list;
    for (const VXEffectsBrushDab& d : dabs)
        list.append(QJsonArray{d.x, d.y, d.radius, d.feather, d.opacity});
    QJsonObject o;
    o[QStringLiteral("Dabs")] = list;
    o[QStringLiteral("ImageSize")] = QJsonArray{imageSize.width(), imageSize.height()};
    o[QStringLiteral("HealMode")] = healMode;
    o[QStringLiteral("Feather")] = feather;
    o[QStringLiteral("SourceOffset")] = QJsonArray{sourceOffset.x(), sourceOffset.y()};
    o[QStringLiteral("DestOffset")] = QJsonArray{destOffset.x(), destOffset.y()};
    if (order > 0) o[QStringLiteral("Order")] = double(order);
    if (textureSize > 0) o[QStringLiteral("TextureSize")] = textureSize;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool VXCoreStackHealStrokeData::fromString(const QString& text, VXCoreStackHealStrokeData* out) {
    if (!out) return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return refuse("not a stroke");
    const QJsonObject o = doc.object();
    auto pair = [&](const char* key, double* a, double* b) {
        const QJsonArray v = o.value(QLatin1String(key)).toArray();
        if (v.size() != 2 || !v[0].isDouble() || !v[1].isDouble()) return false;
        *a = v[0].toDouble();
        *b = v[1].toDouble();
        return healFinite(*a) && healFinite(*b) && std::fabs(*a) <= kMaxCoordinate &&
               std::fabs(*b) <= kMaxCoordinate;
    };
    VXCoreStackHealStrokeData d;
    double w = 0, h = 0, sx = 0, sy = 0, tx = 0, ty = 0;
    if (!pair("ImageSize", &w, &h) || !(w >= 1) || !(h >= 1)) return refuse("no image size");
    d.imageSize = QSize(int(w), int(h));
    if (!pair("SourceOffset", &sx, &sy) || !pair("DestOffset", &tx, &ty)) return refuse("bad offsets");
    d.sourceOffset = QPointF(sx, sy);
    d.destOffset = QPointF(tx, ty);
    const double mode = o.value(QStringLiteral("HealMode")).toDouble(0);
    if (!healFinite(mode) || mode < kHeal || mode > kClone || mode != std::floor(mode))
        return refuse("a mode out of range");
    d.healMode = int32_t(mode);
    // Whole numbers a double holds exactly.
    constexpr double kMaxOrder = 9007199254740992.0;
    const double order = o.value(QStringLiteral("Order")).toDouble(0);
    if (!healFinite(order) || order < 0 || order > kMaxOrder || order != std::floor(order))
        return refuse("an order out of range");
    d.order = int64_t(order);
    const double texture = o.value(QStringLiteral("TextureSize")).toDouble(0);
    if (!healFinite(texture) || texture < 0 || texture > kMaxCoordinate)
        return refuse("a texture size out of range");
    d.textureSize = int32_t(texture);
    d.feather = o.value(QStringLiteral("Feather")).toDouble(0);
    if (!healFinite(d.feather) || d.feather < 0 || d.feather > 1) return refuse("feather outside 0 ... 1");
    const QJsonArray list = o.value(QStringLiteral("Dabs")).toArray();
    if (list.isEmpty() || size_t(list.size()) > kMaxDabs) return refuse("no dabs or too many");
    for (const QJsonValue& v : list) {
        const QJsonArray a = v.toArray();
        if (a.size() != 5) return refuse("a dab is not five numbers");
        VXEffectsBrushDab dab;
        dab.x = a[0].toDouble(NAN);
        dab.y = a[1].toDouble(NAN);
        dab.radius = a[2].toDouble(NAN);
        dab.feather = a[3].toDouble(NAN);
        dab.opacity = a[4].toDouble(NAN);
        if (!healFinite(dab.x) || !healFinite(dab.y) || !healFinite(dab.radius) || !healFinite(dab.feather) ||
            !healFinite(dab.opacity) || std::fabs(dab.x) > kMaxCoordinate ||
            std::fabs(dab.y) > kMaxCoordinate || !(dab.radius > 0) || dab.radius > kMaxCoordinate ||
            dab.feather < 0 || dab.feather > 1 || dab.opacity < 0 || dab.opacity > 1)
            return refuse("a dab out of range");
        d.dabs.push_back(dab);
    }
    *out = std::move(d);
    return true;
}

bool VXCoreStackHealStrokeData::operator==(const VXCoreStackHealStrokeData& o) const {
    auto same = [](const VXEffectsBrushDab& a, const VXEffectsBrushDab& b) {
        return a.x == b.x && a.y == b.y && a.radius == b.radius && a.feather == b.feather &&
               a.opacity == b.opacity;
    };
    return imageSize == o.imageSize && healMode == o.healMode && feather == o.feather && order == o.order &&
           textureSize == o.textureSize && sourceOffset == o.sourceOffset && destOffset == o.destOffset &&
           opacity == o.opacity && std::equal(dabs.begin(), dabs.end(), o.dabs.begin(), o.dabs.end(), same);
}

VXCoreStackHealStrokeData VXCoreStackHealStrokeData::shownUpright(int32_t orientation) const {
    if (orientation < 2 || orientation > 8) return *this;
    const double w = imageSize.width(), h = imageSize.height();
    // The linear part (for offsets) and the whole map (for points) of each
    // orientation, from stored to shown coordinates.
    auto vec = [&](double x, double y) -> QPointF {
        switch (orientation) {
        case 2:
            return {-x, y};
        case 3:
            return {-x, -y};
        case 4:
            return {x, -y};
        case 5:
            return {y, x};
        case 6:
            return {-y, x};
        case 7:
            return {-y, -x};
        default:
            return {y, -x}; // 8
        }
    };
    auto point = [&](double x, double y) -> QPointF {
        switch (orientation) {
        case 2:
            return {w - x, y};
        case 3:
            return {w - x, h - y};
        case 4:
            return {x, h - y};
        case 5:
            return {y, x};
        case 6:
            return {h - y, x};
        case 7:
            return {h - y, w - x};
        default:
            return {y, w - x}; // 8
        }
    };
    VXCoreStackHealStrokeData out = *this;
    for (VXEffectsBrushDab& d : out.dabs) {
        const QPointF p = point(d.x, d.y);
        d.x = p.x();
        d.y = p.y();
    }
    out.sourceOffset = vec(sourceOffset.x(), sourceOffset.y());
    out.destOffset = vec(destOffset.x(), destOffset.y());
    if (orientation >= 5) out.imageSize = QSize(imageSize.height(), imageSize.width());
    return out;
}

// ---- bundle -----------------------------------------------------------------------------

void VXCoreFilterHealingStrokeRegister() {
    using P = VXCoreFilterParamSpec;
    vxCoreFilterRegisterWithParams(QString::fromLatin1(kFilterClass),
                                   [] { return new VXCoreFilter(QString::fromLatin1(kFilterClass)); },
                                   {P{kStrokeKey, "string", {}, false, 0, 0, ""}});
}

VXCoreStackBundleHealingStroke::VXCoreStackBundleHealingStroke() {
    VXCoreFilterHealingStrokeRegister();
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kFilterClass), -1);
}

VXCoreStackHealStrokeData VXCoreStackBundleHealingStroke::strokeData() const {
    VXCoreStackHealStrokeData d;
    VXCoreStackItem* item = stackItemAtIndex(0);
    const QString text = item ? item->paramString(kStrokeKey) : QString();
    if (!text.isEmpty()) VXCoreStackHealStrokeData::fromString(text, &d);
    if (fixedMode() >= 0) d.healMode = fixedMode();
    d.opacity = std::clamp(double(opacity()), 0.0, 1.0);
    return d;
}

bool VXCoreStackBundleHealingStroke::setStrokeData(const VXCoreStackHealStrokeData& data) {
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return false;
    return item->setParamCFString(kStrokeKey, vxstackcf::str(data.toString()).get());
}

void VXCoreStackBundleHealingStroke::setStrokeFilter(const std::vector<VXEffectsBrushDab>& dabs,
                                                     const QSize& imageSize) {
    VXCoreStackHealStrokeData d = strokeData();
    d.dabs = dabs;
    d.imageSize = imageSize;
    setStrokeData(d);
}

void VXCoreStackBundleHealingStroke::setHealMode(int32_t mode) {
    VXCoreStackHealStrokeData d = strokeData();
    d.healMode = mode >= VXCoreStackHealStrokeData::kHeal && mode <= VXCoreStackHealStrokeData::kClone
                     ? mode
                     : VXCoreStackHealStrokeData::kHeal;
    setStrokeData(d);
}

void VXCoreStackBundleHealingStroke::setOrder(int64_t order) {
    VXCoreStackHealStrokeData d = strokeData();
    d.order = std::max<int64_t>(0, order);
    setStrokeData(d);
}

void VXCoreStackBundleRetouchBlemish::setTextureSize(int32_t pixels) {
    VXCoreStackHealStrokeData d = strokeData();
    d.textureSize = std::clamp(pixels, 0, int32_t(kMaxCoordinate));
    setStrokeData(d);
}

void VXCoreStackBundleRetouchClone::setOffset(const QPointF& offset) {
    VXCoreStackHealStrokeData d = strokeData();
    d.sourceOffset = d.destOffset + offset;
    setStrokeData(d);
}

QPointF VXCoreStackBundleRetouchClone::offset() const {
    const VXCoreStackHealStrokeData d = strokeData();
    return d.sourceOffset - d.destOffset;
}

void VXCoreStackBundleHealingStroke::setFeather(double feather) {
    VXCoreStackHealStrokeData d = strokeData();
    d.feather = healFinite(feather) ? std::clamp(feather, 0.0, 1.0) : 0.0;
    setStrokeData(d);
}

void VXCoreStackBundleHealingStroke::setSourceOffset100(const QPointF& offset) {
    VXCoreStackHealStrokeData d = strokeData();
    d.sourceOffset = offset;
    setStrokeData(d);
}

void VXCoreStackBundleHealingStroke::setDestOffset100(const QPointF& offset) {
    VXCoreStackHealStrokeData d = strokeData();
    d.destOffset = offset;
    setStrokeData(d);
}

VXCoreHierarchicalBorder VXCoreStackBundleHealingStroke::strokeBorder(double scale) const {
    std::vector<VXEffectsBrushDab> dabs = strokeData().dabs;
    for (VXEffectsBrushDab& d : dabs) {
        d.x *= scale;
        d.y *= scale;
        d.radius *= scale;
    }
    return VXCoreHierarchicalBorder(std::move(dabs));
}

VXResult VXCoreStackBundleHealingStroke::createFiltersImage(const VXCoreStackCreateImageParams&,
                                                            VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage || !input) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = VXCoreRetain(input);
    return kVXNoErr;
}

// ---- the heal ---------------------------------------------------------------------------

std::vector<VXEffectsBrushDab> VXCoreStackHealDabs(const VXCoreStackHealStrokeData& stroke) {
    std::vector<VXEffectsBrushDab> dabs = stroke.dabs;
    for (VXEffectsBrushDab& d : dabs)
        d.feather = std::clamp(stroke.feather, 0.0, 1.0);
    return dabs;
}

bool VXCoreStackHealFindSource(VXImageRef pixels, const std::vector<VXEffectsBrushDab>& dabs,
                               int32_t searchRadius, int32_t* outDx, int32_t* outDy) {
    if (!pixels || !outDx || !outDy) return false;
    const VXRect b = VXImageGetBounds(pixels);
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, b.width, b.height);
    if (rect.empty()) return false;
    const int32_t reach =
        std::max({searchRadius, rect.width * 2, rect.height * 2, 8}) + 4 + std::max(rect.width, rect.height);
    VXEffectsRetouchRect window;
    window.x = std::max(0, rect.x - reach);
    window.y = std::max(0, rect.y - reach);
    window.width = std::min(b.width, rect.x + rect.width + reach) - window.x;
    window.height = std::min(b.height, rect.y + rect.height + reach) - window.y;
    VXCorePixels area;
    if (vxReadPixels(pixels, VXRect{b.x + window.x, b.y + window.y, window.width, window.height}, &area))
        return false;
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, rect, &coverage);
    VXEffectsRetouchRect local = rect;
    local.x -= window.x;
    local.y -= window.y;
    return VXEffectsHealFindSource(area.samples.data(), window.width, window.height, area.planes,
                                   area.colorPlanes(), local, coverage.data(), searchRadius, outDx, outDy);
}

namespace {

// Rows a band of a stroke's work holds when it is shared out among the
// effects' workers.
constexpr int32_t kStrokeBandRows = 16;

// The coverage of the heal worked out last, with its dabs and rectangle: a
// heal is worked out more than once on the same pixels (asked whether it
// changes them, then healed in), and the coverage depends on the dabs alone.

struct CoverageMemo {
    std::mutex mutex;
    std::vector<VXEffectsBrushDab> dabs;
    VXEffectsRetouchRect rect;
    std::shared_ptr<const std::vector<float>> coverage;
};

bool sameDabs(const std::vector<VXEffectsBrushDab>& a, const std::vector<VXEffectsBrushDab>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const VXEffectsBrushDab& p, const VXEffectsBrushDab& q) {
                          return p.x == q.x && p.y == q.y && p.radius == q.radius && p.feather == q.feather &&
                                 p.opacity == q.opacity;
                      });
}

std::shared_ptr<const std::vector<float>> strokeCoverage(const std::vector<VXEffectsBrushDab>& dabs,
                                                         const VXEffectsRetouchRect& rect) {
    static CoverageMemo memo;
    {
        std::lock_guard<std::mutex> lock(memo.mutex);
        if (memo.coverage && memo.rect.x == rect.x && memo.rect.y == rect.y &&
            memo.rect.width == rect.width && memo.rect.height == rect.height && sameDabs(memo.dabs, dabs))
            return memo.coverage;
    }
    auto made = std::make_shared<std::vector<float>>(size_t(rect.width) * size_t(rect.height), 0.0f);
    // Bands of rows side by side on the effects' workers (the same values as
    // one pass: each pixel's weights do not depend on the rows asked for).
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    options.tileWidth = 0;
    options.tileHeight = kStrokeBandRows;
    const VXRect rows{0, 0, 1, rect.height};
    VXEffectsRenderTiles(rows, rows, 0, options, [&](const VXRect& band, const VXRect&, int32_t) {
        VXEffectsRetouchCoverageRows(dabs, rect, band.y, band.y + band.height, made->data());
        return kVXNoErr;
    });
    std::lock_guard<std::mutex> lock(memo.mutex);
    memo.dabs = dabs;
    memo.rect = rect;
    memo.coverage = made;
    return made;
}

// Sample buffers of strokes' tiles given back once written, kept for the
// next tiles: a commit and its undo take and drop a few tiles of the same
// size, and a fresh buffer of a megabyte or more costs the system clearing
// its pages. At most kKeptBuffers, kKeptBufferSamples samples in all.
class TileBuffers {
public:
    static TileBuffers& instance() {
        static TileBuffers* kept = new TileBuffers(); // lives as long as the process
        return *kept;
    }
    // An empty buffer with room for `samples` where one is kept.
    std::vector<uint16_t> take(size_t samples) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (size_t i = 0; i < mKept.size(); ++i)
            if (mKept[i].capacity() >= samples && mKept[i].capacity() <= samples * 2) {
                std::vector<uint16_t> found = std::move(mKept[i]);
                mKept.erase(mKept.begin() + std::ptrdiff_t(i));
                mSamples -= found.capacity();
                found.clear();
                return found;
            }
        return {};
    }
    void give(std::vector<uint16_t>&& buffer) {
        const size_t room = buffer.capacity();
        if (room < kLeast) return;
        std::lock_guard<std::mutex> lock(mMutex);
        while (!mKept.empty() && (mKept.size() >= kKeptBuffers || mSamples + room > kKeptBufferSamples)) {
            mSamples -= mKept.front().capacity();
            mKept.erase(mKept.begin());
        }
        if (room > kKeptBufferSamples) return;
        mSamples += room;
        mKept.push_back(std::move(buffer));
    }

private:
    static constexpr size_t kKeptBuffers = 6;
    static constexpr size_t kKeptBufferSamples = size_t(32) << 20;
    static constexpr size_t kLeast = size_t(64) << 10; // smaller ones come cheap
    std::mutex mMutex;
    std::vector<std::vector<uint16_t>> mKept;
    size_t mSamples = 0;
};

// The pixels a copy reads from: straight from the image where its samples
// are 16-bit and interleaved, else read out into a buffer.
class CopySource {
public:
    bool open(VXImageRef image, const VXRect& rect) {
        const uint8_t* first = VXImageGetSamplePointer(image, rect.x, rect.y, 0);
        const int32_t planes = VXImageGetNumPlanes(image);
        if (first && VXImageGetPlaneBytes(image) == 2 && VXImageGetColBytes(image) == size_t(planes) * 2 &&
            (planes == 1 || VXImageGetSamplePointer(image, rect.x, rect.y, 1) == first + 2)) {
            mFirst = first;
            mRowBytes = VXImageGetRowBytes(image);
            return true;
        }
        if (vxReadPixels(image, rect, &mRead)) return false;
        mFirst = reinterpret_cast<const uint8_t*>(mRead.samples.data());
        mRowBytes = size_t(rect.width) * size_t(planes) * 2;
        return true;
    }
    const uint16_t* row(int32_t y) const {
        return reinterpret_cast<const uint16_t*>(mFirst + size_t(y) * mRowBytes);
    }

private:
    const uint8_t* mFirst = nullptr;
    size_t mRowBytes = 0;
    VXCorePixels mRead;
};

// What one stroke writes on `image` (read only): the window it changes and
// that window's pixels before and after. `original` (erase): the pixels
// from before every stroke. False when it misses the pixels or cannot be
// worked out. With `probed`, a heal is not solved: *probed is set and the
// answer is whether the heal may change the window (area left as before).
bool strokeTile(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s, VXRect* outRect,
                VXCorePixels* outArea, std::vector<uint16_t>* outBefore, bool* probed = nullptr) {
    const VXRect b = VXImageGetBounds(image);
    if (s.imageSize.isEmpty()) return false;
    // The strokes were painted on pixels of imageSize; these may be smaller.
    const double k = double(b.width) / double(s.imageSize.width());
    std::vector<VXEffectsBrushDab> dabs = VXCoreStackHealDabs(s);
    for (VXEffectsBrushDab& d : dabs) {
        d.x = (d.x + s.destOffset.x()) * k;
        d.y = (d.y + s.destOffset.y()) * k;
        d.radius = std::max(0.5, d.radius * k);
    }
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, b.width, b.height);
    if (rect.empty()) return false;
    const bool erase = s.healMode == VXCoreStackHealStrokeData::kErase;
    const bool clone = s.healMode == VXCoreStackHealStrokeData::kClone;
    int32_t dx = erase ? 0 : int32_t(std::lround((s.sourceOffset.x() - s.destOffset.x()) * k));
    int32_t dy = erase ? 0 : int32_t(std::lround((s.sourceOffset.y() - s.destOffset.y()) * k));
    if (clone && dx == 0 && dy == 0) return false; // a copy of itself
    // The blend reads a ring of pixels around the destination from the
    // source too. A source dragged to the photo's edge, or one at the edge
    // at 100 % on reduced pixels (the rectangles round outwards), is moved
    // the few pixels that keep that ring on the photo. A clone keeps its
    // offset: what lies beyond the photo is not copied.
    constexpr int32_t kRing = 4;
    if ((dx != 0 || dy != 0) && !clone) {
        const int32_t ax = std::max(0, rect.x - kRing), ay = std::max(0, rect.y - kRing);
        const int32_t aw = std::min(b.width, rect.x + rect.width + kRing) - ax;
        const int32_t ah = std::min(b.height, rect.y + rect.height + kRing) - ay;
        dx = std::clamp(dx, -ax, b.width - aw - ax);
        dy = std::clamp(dy, -ay, b.height - ah - ay);
    }
    // The window holds the destination, the source and a ring around both;
    // a copy reads its source apart and needs no ring.
    const bool copies = erase || clone || (s.healMode == VXCoreStackHealStrokeData::kStamp && (dx || dy));
    const double opacity = std::isfinite(s.opacity) ? std::clamp(s.opacity, 0.0, 1.0) : 0.0;
    // A heal's coverage (a copy works its own out band by band, below).
    const std::shared_ptr<const std::vector<float>> coverage = copies ? nullptr : strokeCoverage(dabs, rect);
    const int32_t ring = copies ? 0 : kRing;
    int32_t x0 = std::max(0, rect.x - ring), y0 = std::max(0, rect.y - ring);
    int32_t x1 = std::min(b.width, rect.x + rect.width + ring);
    int32_t y1 = std::min(b.height, rect.y + rect.height + ring);
    if (!copies) {
        x0 = std::max(0, std::min(rect.x, rect.x + dx) - kRing);
        y0 = std::max(0, std::min(rect.y, rect.y + dy) - kRing);
        x1 = std::min(b.width, std::max(rect.x, rect.x + dx) + rect.width + kRing);
        y1 = std::min(b.height, std::max(rect.y, rect.y + dy) + rect.height + kRing);
    }
    VXCorePixels& area = *outArea;
    const size_t windowSamples = size_t(x1 - x0) * size_t(y1 - y0) * size_t(VXImageGetNumPlanes(image));
    if (area.samples.capacity() < windowSamples) area.samples = TileBuffers::instance().take(windowSamples);
    if (vxReadPixels(image, VXRect{b.x + x0, b.y + y0, x1 - x0, y1 - y0}, &area)) return false;
    if (outBefore) {
        if (outBefore->capacity() < windowSamples) *outBefore = TileBuffers::instance().take(windowSamples);
        *outBefore = area.samples;
    }
    const int32_t ww = x1 - x0, wh = y1 - y0, planes = area.planes, colour = area.colorPlanes();
    VXEffectsRetouchRect local = rect;
    local.x -= x0;
    local.y -= y0;
    if (copies) {
        // The source: the pixels from before every stroke (erase), or the
        // pixels at the offset where they lie on the photo; beyond it
        // nothing is copied.
        VXImageRef from = erase ? original : image;
        if (!from) return false;
        const VXRect fb = VXImageGetBounds(from);
        if (fb.width != b.width || fb.height != b.height || VXImageGetNumPlanes(from) != planes) return false;
        const int32_t sx0 = std::clamp(rect.x + dx, 0, b.width), sy0 = std::clamp(rect.y + dy, 0, b.height);
        const int32_t sx1 = std::clamp(rect.x + dx + rect.width, 0, b.width);
        const int32_t sy1 = std::clamp(rect.y + dy + rect.height, 0, b.height);
        if (sx1 <= sx0 || sy1 <= sy0) return false; // the source is off the photo
        CopySource source;
        if (!source.open(from, VXRect{fb.x + sx0, fb.y + sy0, sx1 - sx0, sy1 - sy0})) return false;
        // The columns whose source lies on the photo.
        const int32_t xFirst = std::max(0, sx0 - (rect.x + dx)),
                      xEnd = std::min(rect.width, sx1 - (rect.x + dx));
        // Bands of rows side by side on the effects' workers, each working
        // out its rows' coverage (the same values as the whole rectangle's:
        // a band spans the rectangle's width) and mixing them while they are
        // in the cache.
        VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
        options.tileWidth = 0;
        options.tileHeight = kStrokeBandRows;
        const VXRect rows{0, 0, 1, rect.height};
        VXEffectsRenderTiles(rows, rows, 0, options, [&](const VXRect& band, const VXRect&, int32_t) {
            thread_local std::vector<float> bandCoverage;
            bandCoverage.assign(size_t(rect.width) * size_t(band.height), 0.0f);
            VXEffectsRetouchRect bandRect = rect;
            bandRect.y += band.y;
            bandRect.height = band.height;
            VXEffectsRetouchCoverageRows(dabs, bandRect, 0, band.height, bandCoverage.data(), opacity);
            for (int32_t y = band.y; y < band.y + band.height; ++y) {
                const int32_t sy = rect.y + y + dy;
                if (sy < sy0 || sy >= sy1) continue;
                uint16_t* d = area.samples.data() +
                              (size_t(local.y + y) * size_t(ww) + size_t(local.x)) * size_t(planes);
                const uint16_t* row = source.row(sy - sy0) + size_t(rect.x + dx - sx0) * size_t(planes);
                VXEffectsRetouchCopyRow(d, row, bandCoverage.data() + size_t(y - band.y) * size_t(rect.width),
                                        xFirst, xEnd, planes, colour, opacity);
            }
            return kVXNoErr;
        });
    } else if (probed) {
        *probed = true;
        *outRect = VXRect{b.x + x0, b.y + y0, ww, wh};
        return !VXEffectsHealLeavesRegion(area.samples.data(), ww, wh, planes, colour, local,
                                          coverage->data(), dx, dy, s.opacity);
    } else if (VXEffectsHealRegion(area.samples.data(), ww, wh, planes, colour, local, coverage->data(), dx,
                                   dy, s.opacity)) {
        return false;
    }
    *outRect = VXRect{b.x + x0, b.y + y0, ww, wh};
    return true;
}

// The tile of the copy stroke told last to change its pixels (the tool asks
// so before it commits the stroke), kept for the render that takes the
// stroke in next: that render writes it instead of working the stroke out
// again on the same pixels. Keyed by the pixels' and the original's ids;
// taken once.
struct TileMemo {
    std::mutex mutex;
    int64_t imageID = 0, originalID = 0;
    VXCoreStackHealStrokeData stroke;
    VXRect rect{};
    VXCorePixels after;
    std::vector<uint16_t> before;
};

// What a stroke's tile depends on besides the pixels it is worked out on:
// an erase reads the pixels from before every stroke.
int64_t originalKey(VXImageRef original, const VXCoreStackHealStrokeData& s) {
    return s.healMode == VXCoreStackHealStrokeData::kErase && original ? VXImageGetID(original) : 0;
}

TileMemo& tileMemo() {
    static TileMemo memo;
    return memo;
}

// Tiles above this size are not kept (a stroke over a large part of a big
// photo is worked out again rather than held twice).
constexpr size_t kMaxKeptTileSamples = size_t(48) << 20;

void keepTile(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s, const VXRect& rect,
              VXCorePixels&& after, std::vector<uint16_t>&& before) {
    if (after.samples.size() > kMaxKeptTileSamples) return;
    TileMemo& memo = tileMemo();
    std::lock_guard<std::mutex> lock(memo.mutex);
    memo.imageID = VXImageGetID(image);
    memo.originalID = originalKey(original, s);
    memo.stroke = s;
    memo.rect = rect;
    TileBuffers::instance().give(std::move(memo.after.samples));
    TileBuffers::instance().give(std::move(memo.before));
    memo.after = std::move(after);
    memo.before = std::move(before);
}

// The kept tile of `s` on these very pixels, taken out of the memo.
bool takeTile(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s, VXRect* outRect,
              VXCorePixels* outAfter, std::vector<uint16_t>* outBefore) {
    TileMemo& memo = tileMemo();
    std::lock_guard<std::mutex> lock(memo.mutex);
    if (memo.imageID == 0 || memo.imageID != VXImageGetID(image) ||
        memo.originalID != originalKey(original, s) || !(memo.stroke == s))
        return false;
    *outRect = memo.rect;
    *outAfter = std::move(memo.after);
    *outBefore = std::move(memo.before);
    memo.imageID = 0;
    memo.stroke = VXCoreStackHealStrokeData();
    return true;
}

// One stroke worked into `image` (in place); false when it changed nothing.
// With `outRect` and `outBefore`, the rectangle written and its pixels before.
// `unwritten`: nothing was written into the image since the stroke's tile may
// have been kept on it, which is then written as it is.
bool healOne(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s,
             VXRect* outRect = nullptr, std::vector<uint16_t>* outBefore = nullptr, bool unwritten = false) {
    VXRect rect{};
    VXCorePixels area;
    std::vector<uint16_t> before;
    const bool keep = outRect && outBefore;
    if (!(unwritten && takeTile(image, original, s, &rect, &area, &before)) &&
        !strokeTile(image, original, s, &rect, &area, keep ? &before : nullptr))
        return false;
    const bool written = vxWritePixels(image, rect, area) == kVXNoErr;
    TileBuffers::instance().give(std::move(area.samples));
    if (!written) return false;
    if (keep) {
        *outRect = rect;
        *outBefore = std::move(before);
    }
    return true;
}

} // namespace

bool VXCoreStackHealStrokeTile(VXImageRef pixels, VXImageRef original,
                               const VXCoreStackHealStrokeData& stroke, VXRect* outRect,
                               std::vector<uint16_t>* outBefore, std::vector<uint16_t>* outAfter) {
    if (!pixels || !outRect || !outBefore || !outAfter) return false;
    VXCorePixels area;
    if (!strokeTile(pixels, original, stroke, outRect, &area, outBefore)) return false;
    if (area.samples == *outBefore) return false;
    *outAfter = std::move(area.samples);
    return true;
}

bool VXCoreStackHealStrokeMayChange(VXImageRef pixels, VXImageRef original,
                                    const VXCoreStackHealStrokeData& stroke) {
    if (!pixels) return false;
    VXRect rect{};
    VXCorePixels area;
    std::vector<uint16_t> before;
    bool probed = false;
    if (!strokeTile(pixels, original, stroke, &rect, &area, &before, &probed)) return false;
    if (probed) return true;
    if (area.samples == before) {
        TileBuffers::instance().give(std::move(area.samples));
        TileBuffers::instance().give(std::move(before));
        return false;
    }
    keepTile(pixels, original, stroke, rect, std::move(area), std::move(before));
    return true;
}

VXResult VXCoreStackHealPixels(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes,
                               VXImageRef* outPixels) {
    if (!pixels || !outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(pixels, copy.out())) return VX_LOG_EVENT(err);
    for (const VXCoreStackHealStrokeData& s : strokes)
        healOne(copy.get(), pixels, s);
    *outPixels = copy.release();
    return kVXNoErr;
}

QString VXCoreStackHealStrokeData::healKey() const {
    return toString() + QLatin1Char('@') + QString::number(opacity, 'g', 17);
}

VXResult VXCoreStackHealCache::update(Healed* healed, VXImageRef original,
                                      const std::vector<VXCoreStackHealStrokeData>& strokes,
                                      const std::vector<QString>& keys) {
    std::vector<Patch>& patches = healed->patches;
    size_t same = 0;
    while (same < patches.size() && same < keys.size() && patches[same].key == keys[same])
        ++same;
    // Newest first, so each write-back finds the pixels its heal read.
    // Nothing written into the image yet: a stroke's tile kept on it may be
    // written as it is.
    bool unwritten = true;
    for (size_t i = patches.size(); i-- > same;) {
        Patch& p = patches[i];
        if (VXRectEmpty(p.rect)) continue;
        VXCorePixels back;
        back.width = p.rect.width;
        back.height = p.rect.height;
        back.planes = p.planes;
        back.hasAlpha = VXImageGetTransparency(healed->image.get()) > 0;
        back.samples = std::move(p.before);
        unwritten = false;
        const VXResult err = vxWritePixels(healed->image.get(), p.rect, back);
        TileBuffers::instance().give(std::move(back.samples));
        if (err) return VX_LOG_EVENT(err);
    }
    patches.resize(same);
    for (size_t i = same; i < strokes.size(); ++i) {
        Patch p;
        p.key = keys[i];
        p.planes = VXImageGetNumPlanes(healed->image.get());
        const bool written =
            healOne(healed->image.get(), original, strokes[i], &p.rect, &p.before, unwritten);
        unwritten = unwritten && !written;
        if (!written) {
            p.rect = VXRect{};
            p.before.clear();
        }
        patches.push_back(std::move(p));
    }
    return kVXNoErr;
}

VXResult VXCoreStackHealCache::healedPixels(VXImageRef pixels,
                                            const std::vector<VXCoreStackHealStrokeData>& strokes,
                                            VXImageRef* outPixels) {
    if (!pixels || !outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    const int64_t from = VXImageGetID(pixels);
    std::vector<QString> keys;
    keys.reserve(strokes.size());
    for (const VXCoreStackHealStrokeData& s : strokes)
        keys.push_back(s.healKey());
    const auto unchanged = [&](const Healed& h) {
        if (!h.image || h.fromID != from || h.patches.size() != keys.size()) return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (h.patches[i].key != keys[i]) return false;
        return true;
    };
    if (unchanged(mCurrent)) {
        *outPixels = VXImageRetain(mCurrent.image.get());
        return kVXNoErr;
    }
    // Renders and caches may still read the pixels handed out: those are
    // changed in place only once this cache holds the last reference.
    const auto reusable = [&](const Healed& h) {
        return h.image && h.fromID == from && VXImageGetRetainCount(h.image.get()) == 1;
    };
    if (reusable(mCurrent)) {
        mSpare = Healed{};
    } else if (reusable(mSpare)) {
        std::swap(mCurrent, mSpare);
    } else {
        Healed fresh;
        if (VXResult err = VXImageCreateCopy(pixels, fresh.image.out())) return VX_LOG_EVENT(err);
        fresh.fromID = from;
        mSpare = mCurrent.fromID == from ? std::move(mCurrent) : Healed{};
        mCurrent = std::move(fresh);
    }
    if (VXResult err = update(&mCurrent, pixels, strokes, keys)) {
        mCurrent = Healed{};
        return err;
    }
    // The pixels changed under the same image: a new id, so that nothing
    // cached under the old one is taken for them.
    VXImageRenewID(mCurrent.image.get());
    *outPixels = VXImageRetain(mCurrent.image.get());
    return kVXNoErr;
}

void VXCoreStackHealCache::clear() {
    mCurrent = Healed{};
    mSpare = Healed{};
}
