#include "vx/framework/VXCoreStackHealing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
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
    d.healMode = o.value(QStringLiteral("HealMode")).toInt(0) == 1 ? 1 : 0;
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
    return imageSize == o.imageSize && healMode == o.healMode && feather == o.feather &&
           sourceOffset == o.sourceOffset && destOffset == o.destOffset && opacity == o.opacity &&
           std::equal(dabs.begin(), dabs.end(), o.dabs.begin(), o.dabs.end(), same);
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
    d.healMode = mode == 1 ? 1 : 0;
    setStrokeData(d);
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

std::vector<VXEffectsBrushDab> VXCoreStackBundleHealingStroke::strokeBorder(double scale) const {
    std::vector<VXEffectsBrushDab> dabs = strokeData().dabs;
    for (VXEffectsBrushDab& d : dabs) {
        d.x *= scale;
        d.y *= scale;
        d.radius *= scale;
    }
    return dabs;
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

// One stroke healed into `image` (in place); false when it changed nothing.
// With `outRect` and `outBefore`, the rectangle written and its pixels before.
bool healOne(VXImageRef image, const VXCoreStackHealStrokeData& s, VXRect* outRect = nullptr,
             std::vector<uint16_t>* outBefore = nullptr) {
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
    int32_t dx = int32_t(std::lround((s.sourceOffset.x() - s.destOffset.x()) * k));
    int32_t dy = int32_t(std::lround((s.sourceOffset.y() - s.destOffset.y()) * k));
    // The blend reads a ring of pixels around the destination from the
    // source too. A source dragged to the photo's edge, or one at the edge
    // at 100 % on reduced pixels (the rectangles round outwards), is moved
    // the few pixels that keep that ring on the photo.
    constexpr int32_t kRing = 4;
    if (dx != 0 || dy != 0) {
        const int32_t ax = std::max(0, rect.x - kRing), ay = std::max(0, rect.y - kRing);
        const int32_t aw = std::min(b.width, rect.x + rect.width + kRing) - ax;
        const int32_t ah = std::min(b.height, rect.y + rect.height + kRing) - ay;
        dx = std::clamp(dx, -ax, b.width - aw - ax);
        dy = std::clamp(dy, -ay, b.height - ah - ay);
    }
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, rect, &coverage);
    // The window holds the destination, the source and a ring around both.
    const int32_t x0 = std::max(0, std::min(rect.x, rect.x + dx) - kRing);
    const int32_t y0 = std::max(0, std::min(rect.y, rect.y + dy) - kRing);
    const int32_t x1 = std::min(b.width, std::max(rect.x, rect.x + dx) + rect.width + kRing);
    const int32_t y1 = std::min(b.height, std::max(rect.y, rect.y + dy) + rect.height + kRing);
    VXCorePixels area;
    if (vxReadPixels(image, VXRect{b.x + x0, b.y + y0, x1 - x0, y1 - y0}, &area)) return false;
    std::vector<uint16_t> before;
    if (outRect && outBefore) before = area.samples;
    const int32_t ww = x1 - x0, wh = y1 - y0, planes = area.planes, colour = area.colorPlanes();
    VXEffectsRetouchRect local = rect;
    local.x -= x0;
    local.y -= y0;
    const bool stamp = s.healMode == 1 && (dx != 0 || dy != 0);
    if (stamp) {
        // The source where it lies on the photo; beyond it nothing is copied.
        std::vector<uint16_t> dst(size_t(rect.width) * size_t(rect.height) * size_t(planes));
        std::vector<uint16_t> src(dst.size());
        for (int32_t y = 0; y < rect.height; ++y)
            for (int32_t x = 0; x < rect.width; ++x) {
                const int32_t lx = local.x + x, ly = local.y + y, sx = lx + dx, sy = ly + dy;
                const size_t i = (size_t(y) * size_t(rect.width) + size_t(x)) * size_t(planes);
                const uint16_t* d =
                    area.samples.data() + (size_t(ly) * size_t(ww) + size_t(lx)) * size_t(planes);
                std::copy_n(d, planes, dst.begin() + i);
                if (sx < 0 || sy < 0 || sx >= ww || sy >= wh) {
                    coverage[size_t(y) * size_t(rect.width) + size_t(x)] = 0;
                    std::copy_n(d, planes, src.begin() + i);
                } else {
                    std::copy_n(area.samples.data() + (size_t(sy) * size_t(ww) + size_t(sx)) * size_t(planes),
                                planes, src.begin() + i);
                }
            }
        if (VXEffectsRetouchBlend(dst.data(), src.data(), coverage.data(), coverage.size(), planes, colour,
                                  s.opacity))
            return false;
        for (int32_t y = 0; y < rect.height; ++y)
            std::copy_n(dst.begin() + size_t(y) * size_t(rect.width) * size_t(planes),
                        size_t(rect.width) * size_t(planes),
                        area.samples.begin() +
                            (size_t(local.y + y) * size_t(ww) + size_t(local.x)) * size_t(planes));
    } else if (VXEffectsHealRegion(area.samples.data(), ww, wh, planes, colour, local, coverage.data(), dx,
                                   dy, s.opacity)) {
        return false;
    }
    if (outRect && outBefore) {
        *outRect = VXRect{b.x + x0, b.y + y0, ww, wh};
        *outBefore = std::move(before);
    }
    return vxWritePixels(image, VXRect{b.x + x0, b.y + y0, ww, wh}, area) == kVXNoErr;
}

} // namespace

VXResult VXCoreStackHealPixels(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes,
                               VXImageRef* outPixels) {
    if (!pixels || !outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(pixels, copy.out())) return VX_LOG_EVENT(err);
    for (const VXCoreStackHealStrokeData& s : strokes)
        healOne(copy.get(), s);
    *outPixels = copy.release();
    return kVXNoErr;
}

namespace {

QString healKey(const VXCoreStackHealStrokeData& s) {
    return s.toString() + QLatin1Char('@') + QString::number(s.opacity, 'g', 17);
}

} // namespace

VXResult VXCoreStackHealCache::update(Healed* healed, const std::vector<VXCoreStackHealStrokeData>& strokes,
                                      const std::vector<QString>& keys) {
    std::vector<Patch>& patches = healed->patches;
    size_t same = 0;
    while (same < patches.size() && same < keys.size() && patches[same].key == keys[same])
        ++same;
    // Newest first, so each write-back finds the pixels its heal read.
    for (size_t i = patches.size(); i-- > same;) {
        const Patch& p = patches[i];
        if (VXRectEmpty(p.rect)) continue;
        VXCorePixels back;
        back.width = p.rect.width;
        back.height = p.rect.height;
        back.planes = p.planes;
        back.hasAlpha = VXImageGetTransparency(healed->image.get()) > 0;
        back.samples = p.before;
        if (VXResult err = vxWritePixels(healed->image.get(), p.rect, back)) return VX_LOG_EVENT(err);
    }
    patches.resize(same);
    for (size_t i = same; i < strokes.size(); ++i) {
        Patch p;
        p.key = keys[i];
        p.planes = VXImageGetNumPlanes(healed->image.get());
        if (!healOne(healed->image.get(), strokes[i], &p.rect, &p.before)) {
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
        keys.push_back(healKey(s));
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
    if (VXResult err = update(&mCurrent, strokes, keys)) {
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
