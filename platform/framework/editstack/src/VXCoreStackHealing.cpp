#include "vx/framework/VXCoreStackHealing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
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

namespace {

// A stroke's numbers as its serial form gives them back, before they are
// checked: NaN for one that is missing where it is needed or not a number.
struct StrokeNumbers {
    double width = NAN, height = NAN, sourceX = NAN, sourceY = NAN, destX = NAN, destY = NAN;
    double mode = 0, order = 0, texture = 0, feather = 0;
    std::vector<std::array<double, 5>> dabs;
};

// The stroke those numbers make; false (logged, `out` untouched) where one
// is not finite or out of range.
bool checkedStroke(const StrokeNumbers& n, VXCoreStackHealStrokeData* out) {
    const auto inRange = [](double a, double b) {
        return healFinite(a) && healFinite(b) && std::fabs(a) <= kMaxCoordinate &&
               std::fabs(b) <= kMaxCoordinate;
    };
    VXCoreStackHealStrokeData d;
    if (!inRange(n.width, n.height) || !(n.width >= 1) || !(n.height >= 1)) return refuse("no image size");
    d.imageSize = QSize(int(n.width), int(n.height));
    if (!inRange(n.sourceX, n.sourceY) || !inRange(n.destX, n.destY)) return refuse("bad offsets");
    d.sourceOffset = QPointF(n.sourceX, n.sourceY);
    d.destOffset = QPointF(n.destX, n.destY);
    using D = VXCoreStackHealStrokeData;
    if (!healFinite(n.mode) || n.mode < D::kHeal || n.mode > D::kClone || n.mode != std::floor(n.mode))
        return refuse("a mode out of range");
    d.healMode = int32_t(n.mode);
    // Whole numbers a double holds exactly.
    constexpr double kMaxOrder = 9007199254740992.0;
    if (!healFinite(n.order) || n.order < 0 || n.order > kMaxOrder || n.order != std::floor(n.order))
        return refuse("an order out of range");
    d.order = int64_t(n.order);
    if (!healFinite(n.texture) || n.texture < 0 || n.texture > kMaxCoordinate)
        return refuse("a texture size out of range");
    d.textureSize = int32_t(n.texture);
    d.feather = n.feather;
    if (!healFinite(d.feather) || d.feather < 0 || d.feather > 1) return refuse("feather outside 0 ... 1");
    if (n.dabs.empty() || n.dabs.size() > D::kMaxDabs) return refuse("no dabs or too many");
    d.dabs.reserve(n.dabs.size());
    for (const std::array<double, 5>& a : n.dabs) {
        VXEffectsBrushDab dab;
        dab.x = a[0];
        dab.y = a[1];
        dab.radius = a[2];
        dab.feather = a[3];
        dab.opacity = a[4];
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

// The numbers the serial form of `d` gives back when read, without writing
// and reading it: a finite double comes back as it was (zero without its
// sign), one that is not is written as null, which reads as no number (0
// where a default is taken); what is written only when above 0 reads 0
// otherwise.
StrokeNumbers writtenNumbers(const VXCoreStackHealStrokeData& d) {
    const auto back = [](double v) { return healFinite(v) ? v + 0.0 : NAN; };
    StrokeNumbers n;
    n.width = d.imageSize.width();
    n.height = d.imageSize.height();
    n.sourceX = back(d.sourceOffset.x());
    n.sourceY = back(d.sourceOffset.y());
    n.destX = back(d.destOffset.x());
    n.destY = back(d.destOffset.y());
    n.mode = d.healMode;
    n.order = d.order > 0 ? double(d.order) : 0.0;
    n.texture = d.textureSize > 0 ? d.textureSize : 0;
    n.feather = healFinite(d.feather) ? d.feather + 0.0 : 0.0;
    n.dabs.reserve(d.dabs.size());
    for (const VXEffectsBrushDab& a : d.dabs)
        n.dabs.push_back({back(a.x), back(a.y), back(a.radius), back(a.feather), back(a.opacity)});
    return n;
}

} // namespace

bool VXCoreStackHealStrokeData::fromString(const QString& text, VXCoreStackHealStrokeData* out) {
    if (!out) return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return refuse("not a stroke");
    const QJsonObject o = doc.object();
    auto pair = [&](const char* key, double* a, double* b) {
        const QJsonArray v = o.value(QLatin1String(key)).toArray();
        if (v.size() != 2 || !v[0].isDouble() || !v[1].isDouble()) return;
        *a = v[0].toDouble();
        *b = v[1].toDouble();
    };
    StrokeNumbers n;
    pair("ImageSize", &n.width, &n.height);
    pair("SourceOffset", &n.sourceX, &n.sourceY);
    pair("DestOffset", &n.destX, &n.destY);
    n.mode = o.value(QStringLiteral("HealMode")).toDouble(0);
    n.order = o.value(QStringLiteral("Order")).toDouble(0);
    n.texture = o.value(QStringLiteral("TextureSize")).toDouble(0);
    n.feather = o.value(QStringLiteral("Feather")).toDouble(0);
    const QJsonArray list = o.value(QStringLiteral("Dabs")).toArray();
    if (size_t(list.size()) > kMaxDabs) return refuse("no dabs or too many");
    for (const QJsonValue& v : list) {
        const QJsonArray a = v.toArray();
        if (a.size() != 5) return refuse("a dab is not five numbers");
        n.dabs.push_back({a[0].toDouble(NAN), a[1].toDouble(NAN), a[2].toDouble(NAN), a[3].toDouble(NAN),
                          a[4].toDouble(NAN)});
    }
    return checkedStroke(n, out);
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
    {
        std::lock_guard<std::mutex> lock(mReadMutex);
        if (text != mReadText || text.isNull() != mReadText.isNull()) {
            mRead = VXCoreStackHealStrokeData();
            if (!text.isEmpty()) VXCoreStackHealStrokeData::fromString(text, &mRead);
            mReadText = text;
        }
        d = mRead;
    }
    if (fixedMode() >= 0) d.healMode = fixedMode();
    d.opacity = std::clamp(double(opacity()), 0.0, 1.0);
    return d;
}

bool VXCoreStackBundleHealingStroke::setStrokeData(const VXCoreStackHealStrokeData& data) {
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return false;
    const QString text = data.toString();
    if (!item->setParamCFString(kStrokeKey, vxstackcf::str(text).get())) return false;
    // What reading the text back gives, known without parsing it: the next
    // read (the render's, a moment later) finds it.
    VXCoreStackHealStrokeData read;
    checkedStroke(writtenNumbers(data), &read);
    std::lock_guard<std::mutex> lock(mReadMutex);
    mReadText = text;
    mRead = std::move(read);
    return true;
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
// effects' workers; pixels a band holds at least where each row is quick
// (copies and mixes of rows whose coverage is there: below that, waking the
// workers costs more than they save).
constexpr int32_t kStrokeBandRows = 16;
constexpr int32_t kBandPixels = 1 << 20;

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

// The samples of an image that is 16-bit and interleaved, at (x, y) in its
// own coordinates; null for any other layout.
uint16_t* interleaved16(VXImageRef image, int32_t x, int32_t y) {
    uint8_t* first = image ? VXImageGetSamplePointer(image, x, y, 0) : nullptr;
    const int32_t planes = VXImageGetNumPlanes(image);
    if (!first || VXImageGetPlaneBytes(image) != 2 || VXImageGetColBytes(image) != size_t(planes) * 2 ||
        (planes > 1 && VXImageGetSamplePointer(image, x, y, 1) != first + 2))
        return nullptr;
    return reinterpret_cast<uint16_t*>(first);
}

// The pixels a copy reads from: straight from the image where its samples
// are 16-bit and interleaved, else read out into a buffer.
class CopySource {
public:
    bool open(VXImageRef image, const VXRect& rect) {
        if (const uint16_t* first = interleaved16(image, rect.x, rect.y)) {
            mFirst = reinterpret_cast<const uint8_t*>(first);
            mRowBytes = VXImageGetRowBytes(image);
            return true;
        }
        if (vxReadPixels(image, rect, &mRead)) return false;
        mFirst = reinterpret_cast<const uint8_t*>(mRead.samples.data());
        mRowBytes = size_t(rect.width) * size_t(VXImageGetNumPlanes(image)) * 2;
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

// Where a stroke lies on pixels `image` (possibly smaller than the ones it
// was painted on) and what it reads.
struct StrokePlace {
    std::vector<VXEffectsBrushDab> dabs; // on these pixels
    VXEffectsRetouchRect rect;           // what the dabs reach (pixels' own coordinates from 0)
    int32_t dx = 0, dy = 0;              // the source from the destination
    bool erase = false, clone = false;
    bool copies = false; // clone, erase, or a stamp with a source: a mix towards the source
    double opacity = 0;
};

// False when the stroke misses the pixels or is a clone of itself.
bool placeStroke(VXImageRef image, const VXCoreStackHealStrokeData& s, StrokePlace* p) {
    const VXRect b = VXImageGetBounds(image);
    if (s.imageSize.isEmpty()) return false;
    // The strokes were painted on pixels of imageSize; these may be smaller.
    const double k = double(b.width) / double(s.imageSize.width());
    p->dabs = VXCoreStackHealDabs(s);
    for (VXEffectsBrushDab& d : p->dabs) {
        d.x = (d.x + s.destOffset.x()) * k;
        d.y = (d.y + s.destOffset.y()) * k;
        d.radius = std::max(0.5, d.radius * k);
    }
    p->rect = VXEffectsRetouchBounds(p->dabs, b.width, b.height);
    if (p->rect.empty()) return false;
    const VXEffectsRetouchRect& rect = p->rect;
    p->erase = s.healMode == VXCoreStackHealStrokeData::kErase;
    p->clone = s.healMode == VXCoreStackHealStrokeData::kClone;
    int32_t dx = p->erase ? 0 : int32_t(std::lround((s.sourceOffset.x() - s.destOffset.x()) * k));
    int32_t dy = p->erase ? 0 : int32_t(std::lround((s.sourceOffset.y() - s.destOffset.y()) * k));
    if (p->clone && dx == 0 && dy == 0) return false; // a copy of itself
    // The blend reads a ring of pixels around the destination from the
    // source too. A source dragged to the photo's edge, or one at the edge
    // at 100 % on reduced pixels (the rectangles round outwards), is moved
    // the few pixels that keep that ring on the photo. A clone keeps its
    // offset: what lies beyond the photo is not copied.
    constexpr int32_t kRing = 4;
    if ((dx != 0 || dy != 0) && !p->clone) {
        const int32_t ax = std::max(0, rect.x - kRing), ay = std::max(0, rect.y - kRing);
        const int32_t aw = std::min(b.width, rect.x + rect.width + kRing) - ax;
        const int32_t ah = std::min(b.height, rect.y + rect.height + kRing) - ay;
        dx = std::clamp(dx, -ax, b.width - aw - ax);
        dy = std::clamp(dy, -ay, b.height - ah - ay);
    }
    p->dx = dx;
    p->dy = dy;
    // A copy reads its source apart and needs no ring.
    p->copies = p->erase || p->clone || (s.healMode == VXCoreStackHealStrokeData::kStamp && (dx || dy));
    p->opacity = std::isfinite(s.opacity) ? std::clamp(s.opacity, 0.0, 1.0) : 0.0;
    return true;
}

// What a copy reads: the pixels from before every stroke (erase), or the
// pixels at the offset where they lie on the photo; beyond it nothing is
// copied.
struct CopyRange {
    VXImageRef from = nullptr;
    int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0; // the source on the photo (from 0)
    int32_t xFirst = 0, xEnd = 0;               // the rectangle's columns whose source is on it
};

bool copyRange(VXImageRef image, VXImageRef original, const StrokePlace& p, CopyRange* r) {
    const VXRect b = VXImageGetBounds(image);
    r->from = p.erase ? original : image;
    if (!r->from) return false;
    const VXRect fb = VXImageGetBounds(r->from);
    if (fb.width != b.width || fb.height != b.height ||
        VXImageGetNumPlanes(r->from) != VXImageGetNumPlanes(image))
        return false;
    const VXEffectsRetouchRect& rect = p.rect;
    r->sx0 = std::clamp(rect.x + p.dx, 0, b.width);
    r->sy0 = std::clamp(rect.y + p.dy, 0, b.height);
    r->sx1 = std::clamp(rect.x + p.dx + rect.width, 0, b.width);
    r->sy1 = std::clamp(rect.y + p.dy + rect.height, 0, b.height);
    if (r->sx1 <= r->sx0 || r->sy1 <= r->sy0) return false; // the source is off the photo
    r->xFirst = std::max(0, r->sx0 - (rect.x + p.dx));
    r->xEnd = std::min(rect.width, r->sx1 - (rect.x + p.dx));
    return true;
}

// The coverage a brush worked out while its stroke was painted, handed over
// for the render that takes the stroke in: the last one given.
struct PaintedMemo {
    std::mutex mutex;
    std::shared_ptr<const VXEffectsRetouchCoverageCanvas> canvas;
};

PaintedMemo& paintedMemo() {
    static PaintedMemo memo;
    return memo;
}

// A copy stroke's coverage, row by row: the painted one when it holds these
// very dabs, else worked out band by band.
class CopyCoverage {
public:
    CopyCoverage(const StrokePlace& p) : mPlace(p) {
        PaintedMemo& memo = paintedMemo();
        std::lock_guard<std::mutex> lock(memo.mutex);
        const VXEffectsRetouchCoverageCanvas* c = memo.canvas.get();
        if (!c || !c->complete() || !sameDabs(c->dabs(), p.dabs)) return;
        const VXEffectsRetouchRect& a = c->area();
        const VXEffectsRetouchRect& r = p.rect;
        if (r.x < a.x || r.y < a.y || r.x + r.width > a.x + a.width || r.y + r.height > a.y + a.height)
            return;
        mPainted = memo.canvas;
    }
    bool painted() const { return mPainted != nullptr; }
    // Rows y0 ... y1 - 1 of the rectangle: row y's coverage from the
    // rectangle's left edge is rows + (y - y0) * stride.
    const float* rows(int32_t y0, int32_t y1, std::vector<float>* scratch, size_t* stride) const {
        const VXEffectsRetouchRect& r = mPlace.rect;
        if (mPainted) {
            *stride = size_t(mPainted->area().width);
            return mPainted->row(r.y + y0) + (r.x - mPainted->area().x);
        }
        scratch->assign(size_t(r.width) * size_t(y1 - y0), 0.0f);
        VXEffectsRetouchRect band = r;
        band.y += y0;
        band.height = y1 - y0;
        // A pixel at full strength may keep its coverage: the mix takes
        // the source there either way.
        VXEffectsRetouchCoverageRows(mPlace.dabs, band, 0, band.height, scratch->data(), mPlace.opacity);
        *stride = size_t(r.width);
        return scratch->data();
    }
    // The columns of row y (from the rectangle's left edge) a dab may reach.
    void span(int32_t y, int32_t* first, int32_t* end) const {
        *first = 0;
        *end = mPlace.rect.width;
        if (!mPainted) return;
        int32_t f = 0, e = 0;
        mPainted->span(mPlace.rect.y + y, &f, &e);
        *first = std::max(0, f - mPlace.rect.x);
        *end = std::min(mPlace.rect.width, e - mPlace.rect.x);
    }
    // Columns of row y (from the rectangle's left edge) a mix at the
    // stroke's opacity copies whole from the source (first >= end: none
    // known): the painted coverage's full run at full opacity.
    void fullRun(int32_t y, int32_t* first, int32_t* end) const {
        *first = *end = 0;
        if (!mPainted || mPlace.opacity < 1.0) return;
        int32_t f = 0, e = 0;
        mPainted->fullRun(mPlace.rect.y + y, &f, &e);
        *first = std::max(0, f - mPlace.rect.x);
        *end = std::min(mPlace.rect.width, e - mPlace.rect.x);
    }

private:
    const StrokePlace& mPlace;
    std::shared_ptr<const VXEffectsRetouchCoverageCanvas> mPainted;
};

// The columns of the rectangle's row y (from its left edge) a copy writes:
// where a dab may reach and the source lies on the photo; first >= end for
// none.
void copySpan(const StrokePlace& p, const CopyRange& r, const CopyCoverage& coverage, int32_t y,
              int32_t* first, int32_t* end) {
    const int32_t sy = p.rect.y + y + p.dy;
    if (sy < r.sy0 || sy >= r.sy1) {
        *first = *end = 0;
        return;
    }
    coverage.span(y, first, end);
    *first = std::max(*first, r.xFirst);
    *end = std::min(*end, r.xEnd);
}

// What one stroke writes on `image` (read only): the window it changes and
// that window's pixels before and after. `original` (erase): the pixels
// from before every stroke. False when it misses the pixels or cannot be
// worked out. With `probed`, a heal is not solved: *probed is set and the
// answer is whether the heal may change the window (area left as before).
bool strokeTile(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s, VXRect* outRect,
                VXCorePixels* outArea, std::vector<uint16_t>* outBefore, bool* probed = nullptr) {
    const VXRect b = VXImageGetBounds(image);
    StrokePlace place;
    if (!placeStroke(image, s, &place)) return false;
    const VXEffectsRetouchRect& rect = place.rect;
    const int32_t dx = place.dx, dy = place.dy;
    const bool copies = place.copies;
    constexpr int32_t kRing = 4;
    // A heal's coverage (a copy works its own out band by band, below).
    const std::shared_ptr<const std::vector<float>> coverage =
        copies ? nullptr : strokeCoverage(place.dabs, rect);
    // The window holds the destination, the source and a ring around both.
    int32_t x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    if (!copies) {
        x0 = std::max(0, std::min(rect.x, rect.x + dx) - kRing);
        y0 = std::max(0, std::min(rect.y, rect.y + dy) - kRing);
        x1 = std::min(b.width, std::max(rect.x, rect.x + dx) + rect.width + kRing);
        y1 = std::min(b.height, std::max(rect.y, rect.y + dy) + rect.height + kRing);
    }
    CopyRange range;
    if (copies && !copyRange(image, original, place, &range)) return false;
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
        const VXRect fb = VXImageGetBounds(range.from);
        CopySource source;
        if (!source.open(range.from, VXRect{fb.x + range.sx0, fb.y + range.sy0, range.sx1 - range.sx0,
                                            range.sy1 - range.sy0}))
            return false;
        const CopyCoverage copyCoverage(place);
        // Bands of rows side by side on the effects' workers, each taking
        // its rows' coverage and mixing them while they are in the cache.
        VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
        options.tileWidth = 0;
        options.tileHeight = kStrokeBandRows;
        const VXRect rows{0, 0, 1, rect.height};
        VXEffectsRenderTiles(rows, rows, 0, options, [&](const VXRect& band, const VXRect&, int32_t) {
            thread_local std::vector<float> scratch;
            size_t stride = 0;
            const float* c = copyCoverage.rows(band.y, band.y + band.height, &scratch, &stride);
            for (int32_t y = band.y; y < band.y + band.height; ++y) {
                int32_t first = 0, end = 0;
                copySpan(place, range, copyCoverage, y, &first, &end);
                if (end <= first) continue;
                uint16_t* d = area.samples.data() +
                              (size_t(local.y + y) * size_t(ww) + size_t(local.x)) * size_t(planes);
                const uint16_t* row = source.row(rect.y + y + dy - range.sy0) +
                                      size_t(rect.x + dx - range.sx0) * size_t(planes);
                VXEffectsRetouchCopyRow(d, row, c + size_t(y - band.y) * stride, first, end, planes, colour,
                                        place.opacity);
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

// A copy stroke worked on an image's own samples (16-bit interleaved, its
// source too), span of a row by span of a row, giving the bytes of its tile:
// its undo keeps the spans it writes or, when no stroke before it wrote into
// its rectangle, nothing (the pixels there are the photo's own, `original`'s,
// which stays as it is).
class CopyInPlace {
public:
    using Patch = VXCoreStackHealCache::Patch;

    CopyInPlace(VXImageRef image, VXImageRef original, const StrokePlace& place, const CopyRange& range)
        : mImage(image), mOriginal(original), mPlace(place), mRange(range), mCoverage(place),
          mPlanes(VXImageGetNumPlanes(image)),
          mColour(VXImageGetNumPlanes(image) - (VXImageGetTransparency(image) > 0 ? 1 : 0)) {}

    // Whether the layouts let the copy work in place.
    bool direct() const {
        const VXRect b = VXImageGetBounds(mImage), fb = VXImageGetBounds(mRange.from);
        return mColour > 0 && interleaved16(mImage, b.x, b.y) && interleaved16(mRange.from, fb.x, fb.y);
    }

    // True when the mix changes a pixel; nothing is written, and the rows
    // are looked at only until one changes.
    bool changes() const {
        std::vector<uint16_t> mixed(size_t(mPlace.rect.width) * size_t(mPlanes));
        std::vector<float> scratch;
        for (int32_t y0 = 0; y0 < mPlace.rect.height; y0 += kStrokeBandRows) {
            const int32_t y1 = std::min(mPlace.rect.height, y0 + kStrokeBandRows);
            size_t stride = 0;
            const float* c = mCoverage.rows(y0, y1, &scratch, &stride);
            for (int32_t y = y0; y < y1; ++y) {
                int32_t first = 0, end = 0;
                copySpan(mPlace, mRange, mCoverage, y, &first, &end);
                if (end <= first) continue;
                const uint16_t* d = destination(y);
                const size_t at = size_t(first) * size_t(mPlanes), n = size_t(end - first) * size_t(mPlanes);
                std::copy_n(d + at, n, mixed.data() + at);
                VXEffectsRetouchCopyRow(mixed.data() + at, source(y, first),
                                        c + size_t(y - y0) * stride + first, 0, end - first, mPlanes, mColour,
                                        mPlace.opacity);
                if (!std::equal(d + at, d + at + n, mixed.data() + at)) return true;
            }
        }
        return false;
    }

    // Mixes the stroke into the image; with `patch`, what its undo needs.
    // `earlier`: the strokes written into the image before it.
    void write(Patch* patch, const std::vector<Patch>* earlier) {
        const VXRect b = VXImageGetBounds(mImage);
        const VXEffectsRetouchRect& rect = mPlace.rect;
        const VXRect written{b.x + rect.x, b.y + rect.y, rect.width, rect.height};
        const VXRect ob = VXImageGetBounds(mOriginal);
        // (Without `earlier` that is not known.)
        mPristine = earlier && mOriginal && ob.width == b.width && ob.height == b.height &&
                    VXImageGetNumPlanes(mOriginal) == mPlanes && interleaved16(mOriginal, ob.x, ob.y);
        if (earlier)
            for (const Patch& e : *earlier)
                if (!VXRectEmpty(e.rect) && VXRectIntersect(e.rect, written, nullptr)) mPristine = false;
        // Each row's span and where its samples before lie among the kept.
        mSpans.assign(size_t(rect.height), {0, 0});
        mOffsets.assign(size_t(rect.height) + 1, 0);
        for (int32_t y = 0; y < rect.height; ++y) {
            int32_t first = 0, end = 0;
            copySpan(mPlace, mRange, mCoverage, y, &first, &end);
            if (end > first) mSpans[size_t(y)] = {first, end};
            mOffsets[size_t(y) + 1] =
                mOffsets[size_t(y)] + size_t(std::max(0, end - first)) * size_t(mPlanes);
        }
        // The spans are kept before any is written: a clone's band may read
        // what another band writes.
        const bool keep = !mPristine && (patch || mRange.from == mImage);
        if (keep) {
            mBefore = TileBuffers::instance().take(mOffsets.back());
            mBefore.resize(mOffsets.back());
            inBands(false, [&](int32_t y, const float*) {
                const auto [first, end] = mSpans[size_t(y)];
                if (end > first)
                    std::copy_n(destination(y) + size_t(first) * size_t(mPlanes),
                                size_t(end - first) * size_t(mPlanes), mBefore.data() + mOffsets[size_t(y)]);
            });
        }
        inBands(true, [&](int32_t y, const float* c) {
            const auto [first, end] = mSpans[size_t(y)];
            if (end > first) mixRow(y, c, first, end);
        });
        if (patch) {
            patch->rect = written;
            patch->planes = mPlanes;
            patch->fromOriginal = mPristine;
            patch->spans = std::move(mSpans);
            patch->offsets = std::move(mOffsets);
            if (keep) patch->before = std::move(mBefore);
        }
        TileBuffers::instance().give(std::move(mBefore));
    }

private:
    uint16_t* destination(int32_t y) const {
        const VXRect b = VXImageGetBounds(mImage);
        return interleaved16(mImage, b.x + mPlace.rect.x, b.y + mPlace.rect.y + y);
    }
    // The source of the rectangle's column x in row y, as the image holds
    // it (a column whose source is on the photo).
    const uint16_t* source(int32_t y, int32_t x) const {
        const VXRect fb = VXImageGetBounds(mRange.from);
        return interleaved16(mRange.from, fb.x + mPlace.rect.x + x + mPlace.dx,
                             fb.y + mPlace.rect.y + y + mPlace.dy);
    }
    // Columns first ... end - 1 of row y mixed towards their source. Source
    // pixels that this stroke writes too are read as they were before it:
    // from the photo, or from the spans kept.
    void mixRow(int32_t y, const float* c, int32_t first, int32_t end) const {
        uint16_t* d = destination(y);
        // Pixels at full coverage take their source's samples, all of them
        // colour: copied without their coverage looked at.
        int32_t fullFirst = 0, fullEnd = 0;
        if (mColour == mPlanes) mCoverage.fullRun(y, &fullFirst, &fullEnd);
        const auto blend = [&](const uint16_t* s, int32_t from, int32_t to) {
            if (to <= from) return;
            const size_t at = size_t(from) * size_t(mPlanes);
            VXEffectsRetouchCopyRow(d + at, s, c + from, 0, to - from, mPlanes, mColour, mPlace.opacity);
        };
        // Columns from ... to - 1 from the source s (column from's).
        const auto mix = [&](const uint16_t* s, int32_t from, int32_t to) {
            const int32_t a = std::clamp(fullFirst, from, to), e = std::clamp(fullEnd, a, to);
            if (e <= a) return blend(s, from, to);
            blend(s, from, a);
            std::copy_n(s + size_t(a - from) * size_t(mPlanes), size_t(e - a) * size_t(mPlanes),
                        d + size_t(a) * size_t(mPlanes));
            blend(s + size_t(e - from) * size_t(mPlanes), e, to);
        };
        const int32_t sy = y + mPlace.dy; // the source row among the rectangle's
        if (mRange.from != mImage || sy < 0 || sy >= mPlace.rect.height ||
            mSpans[size_t(sy)].second <= mSpans[size_t(sy)].first) {
            mix(source(y, first), first, end);
            return;
        }
        // The source row's written span, in this row's columns.
        const auto [sf, se] = mSpans[size_t(sy)];
        const int32_t a = std::clamp(sf - mPlace.dx, first, end), e = std::clamp(se - mPlace.dx, first, end);
        if (a > first) mix(source(y, first), first, a);
        if (e > a) {
            const uint16_t* before = nullptr;
            if (mPristine) {
                const VXRect ob = VXImageGetBounds(mOriginal);
                before =
                    interleaved16(mOriginal, ob.x + mPlace.rect.x + a + mPlace.dx, ob.y + mPlace.rect.y + sy);
            } else {
                before = mBefore.data() + mOffsets[size_t(sy)] + size_t(a + mPlace.dx - sf) * size_t(mPlanes);
            }
            mix(before, a, e);
        }
        if (end > e) mix(source(y, e), e, end);
    }
    // `work(y, coverage of row y)` for every row of the rectangle, bands of
    // rows side by side on the effects' workers.
    template <typename Work> void inBands(bool withCoverage, Work&& work) const {
        VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
        options.tileWidth = 0;
        // A band's coverage worked out takes a while; rows whose coverage is
        // there are quick to mix (a stroke of a few hundred thousand pixels
        // is mixed on one thread).
        options.tileHeight =
            withCoverage && !mCoverage.painted()
                ? kStrokeBandRows
                : std::max(kStrokeBandRows, int32_t(kBandPixels / std::max(1, mPlace.rect.width)));
        const VXRect rows{0, 0, 1, mPlace.rect.height};
        VXEffectsRenderTiles(rows, rows, 0, options, [&](const VXRect& band, const VXRect&, int32_t) {
            thread_local std::vector<float> scratch;
            size_t stride = 0;
            const float* c =
                withCoverage ? mCoverage.rows(band.y, band.y + band.height, &scratch, &stride) : nullptr;
            for (int32_t y = band.y; y < band.y + band.height; ++y)
                work(y, c ? c + size_t(y - band.y) * stride : nullptr);
            return kVXNoErr;
        });
    }

    VXImageRef mImage, mOriginal;
    const StrokePlace& mPlace;
    const CopyRange& mRange;
    const CopyCoverage mCoverage;
    const int32_t mPlanes, mColour;
    bool mPristine = false;
    std::vector<std::pair<int32_t, int32_t>> mSpans;
    std::vector<size_t> mOffsets;
    std::vector<uint16_t> mBefore;
};

// Puts back what a stroke written in place overwrote (its spans), as the
// image was before it.
void restoreSpans(VXImageRef image, VXImageRef original, VXCoreStackHealCache::Patch& p) {
    const int32_t rows = int32_t(p.spans.size());
    const VXRect ob = VXImageGetBounds(original);
    const VXRect b = VXImageGetBounds(image);
    // Copies of memory: one thread moves a few megabytes about as fast as
    // several, without waking them.
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    options.tileWidth = 0;
    options.tileHeight = std::max(1, int32_t(kBandPixels / std::max(1, p.rect.width)));
    const VXRect all{0, 0, 1, rows};
    VXEffectsRenderTiles(all, all, 0, options, [&](const VXRect& band, const VXRect&, int32_t) {
        for (int32_t y = band.y; y < band.y + band.height; ++y) {
            const auto [first, end] = p.spans[size_t(y)];
            if (end <= first) continue;
            uint16_t* d = interleaved16(image, p.rect.x + first, p.rect.y + y);
            const uint16_t* s = p.fromOriginal ? interleaved16(original, ob.x + (p.rect.x - b.x) + first,
                                                               ob.y + (p.rect.y - b.y) + y)
                                               : p.before.data() + p.offsets[size_t(y)];
            if (d && s) std::copy_n(s, size_t(end - first) * size_t(p.planes), d);
        }
        return kVXNoErr;
    });
}

// One stroke worked into `image` (in place); false when it changed nothing.
// With `patch`, what its undo puts back; `earlier`: where the strokes before
// it wrote into the image (null: not known).
bool healOne(VXImageRef image, VXImageRef original, const VXCoreStackHealStrokeData& s,
             VXCoreStackHealCache::Patch* patch = nullptr,
             const std::vector<VXCoreStackHealCache::Patch>* earlier = nullptr) {
    StrokePlace place;
    CopyRange range;
    if (!placeStroke(image, s, &place)) return false;
    if (place.copies) {
        if (!copyRange(image, original, place, &range)) return false;
        CopyInPlace copy(image, original, place, range);
        if (copy.direct()) {
            copy.write(patch, earlier);
            return true;
        }
    }
    VXRect rect{};
    VXCorePixels area;
    std::vector<uint16_t> before;
    if (!strokeTile(image, original, s, &rect, &area, patch ? &before : nullptr)) return false;
    const bool written = vxWritePixels(image, rect, area) == kVXNoErr;
    TileBuffers::instance().give(std::move(area.samples));
    if (!written) return false;
    if (patch) {
        patch->rect = rect;
        patch->planes = area.planes;
        patch->before = std::move(before);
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
    // A copy is looked at row by row until one changes.
    StrokePlace place;
    CopyRange range;
    if (!placeStroke(pixels, stroke, &place)) return false;
    if (place.copies) {
        if (!copyRange(pixels, original, place, &range)) return false;
        const CopyInPlace copy(pixels, original, place, range);
        if (copy.direct()) return copy.changes();
    }
    VXRect rect{};
    VXCorePixels area;
    std::vector<uint16_t> before;
    bool probed = false;
    if (!strokeTile(pixels, original, stroke, &rect, &area, &before, &probed)) return false;
    if (probed) return true;
    const bool changed = area.samples != before;
    TileBuffers::instance().give(std::move(area.samples));
    TileBuffers::instance().give(std::move(before));
    return changed;
}

void VXCoreStackHealKeepPaintedCoverage(std::shared_ptr<const VXEffectsRetouchCoverageCanvas> coverage) {
    PaintedMemo& memo = paintedMemo();
    std::lock_guard<std::mutex> lock(memo.mutex);
    memo.canvas = coverage && coverage->complete() ? std::move(coverage) : nullptr;
}

VXResult VXCoreStackHealPixels(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes,
                               VXImageRef* outPixels) {
    if (!pixels || !outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(pixels, copy.out())) return VX_LOG_EVENT(err);
    // Where each stroke wrote (a copy reads the photo's own pixels only
    // where no stroke before it did).
    std::vector<VXCoreStackHealCache::Patch> written;
    for (const VXCoreStackHealStrokeData& s : strokes) {
        VXCoreStackHealCache::Patch p;
        if (!healOne(copy.get(), pixels, s, &p, &written)) continue;
        written.push_back(VXCoreStackHealCache::Patch{});
        written.back().rect = p.rect;
        TileBuffers::instance().give(std::move(p.before));
    }
    *outPixels = copy.release();
    return kVXNoErr;
}

QString VXCoreStackHealStrokeData::healKey() const {
    // Every render asks for the keys of all the photo's strokes, which
    // seldom change: the last few are kept (per thread).
    struct Known {
        VXCoreStackHealStrokeData stroke;
        QString key;
    };
    // At most this many strokes and dabs in all.
    constexpr size_t kKeptStrokes = 64, kKeptDabs = 100000;
    thread_local std::deque<Known> known;
    thread_local size_t dabs = 0;
    for (const Known& k : known)
        if (k.stroke == *this) return k.key;
    const QString key = toString() + QLatin1Char('@') + QString::number(opacity, 'g', 17);
    if (this->dabs.size() > kKeptDabs) return key;
    known.push_back(Known{*this, key});
    dabs += this->dabs.size();
    while (known.size() > kKeptStrokes || dabs > kKeptDabs) {
        dabs -= known.front().stroke.dabs.size();
        known.pop_front();
    }
    return key;
}

VXResult VXCoreStackHealCache::update(Healed* healed, VXImageRef original,
                                      const std::vector<VXCoreStackHealStrokeData>& strokes,
                                      const std::vector<QString>& keys) {
    std::vector<Patch>& patches = healed->patches;
    size_t same = 0;
    while (same < patches.size() && same < keys.size() && patches[same].key == keys[same])
        ++same;
    // Newest first, so each write-back finds the pixels its heal read.
    for (size_t i = patches.size(); i-- > same;) {
        Patch& p = patches[i];
        if (VXRectEmpty(p.rect)) continue;
        if (!p.spans.empty()) {
            restoreSpans(healed->image.get(), original, p);
            continue;
        }
        VXCorePixels back;
        back.width = p.rect.width;
        back.height = p.rect.height;
        back.planes = p.planes;
        back.hasAlpha = VXImageGetTransparency(healed->image.get()) > 0;
        back.samples = std::move(p.before);
        const VXResult err = vxWritePixels(healed->image.get(), p.rect, back);
        TileBuffers::instance().give(std::move(back.samples));
        if (err) return VX_LOG_EVENT(err);
    }
    patches.resize(same);
    for (size_t i = same; i < strokes.size(); ++i) {
        Patch p;
        if (!healOne(healed->image.get(), original, strokes[i], &p, &patches)) p = Patch{};
        p.key = keys[i];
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
