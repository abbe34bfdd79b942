#include "sxwatermarkpreset2.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <mutex>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXTextFontHelper.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/corefoundation/CFData.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsBlend.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// A float cut toward zero into the int32 range (NaN gives 0): sizes and
// places come from presets and may be absurd, never undefined.
int32_t toInt(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    return int32_t(std::trunc(std::clamp(v, lo, hi)));
}

// A JSON number as a whole int32; anything else (text, fractions, numbers
// beyond the range) reads 0.
int32_t jsonInt(const QJsonValue& v) {
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(d);
}

// The blit that puts the part of `logo` falling into `visible`, a part of
// `dest` (where the whole `source` part of the logo would be scaled to),
// there: *from of the logo onto *to. Only whole source pixels can be named,
// so a cut logo's edge may shift by less than one logo pixel. False when
// nothing is to be drawn.
bool visibleBlit(const VXRect& source, const VXRect& dest, const VXRect& visible, VXRect* from, VXRect* to) {
    if (VXRectEmpty(visible) || VXRectEmpty(source) || VXRectEmpty(dest)) return false;
    if (VXRectEqual(visible, dest)) {
        *from = source;
        *to = dest;
        return true;
    }
    const double fx = double(source.width) / dest.width;
    const double fy = double(source.height) / dest.height;
    const double x0 = source.x + (visible.x - dest.x) * fx;
    const double y0 = source.y + (visible.y - dest.y) * fy;
    const double x1 = source.x + (visible.x + visible.width - dest.x) * fx;
    const double y1 = source.y + (visible.y + visible.height - dest.y) * fy;
    VXRect part;
    part.x = std::clamp(toInt(std::floor(x0)), source.x, source.x + source.width - 1);
    part.y = std::clamp(toInt(std::floor(y0)), source.y, source.y + source.height - 1);
    part.width = std::clamp(toInt(std::ceil(x1)) - part.x, 1, source.x + source.width - part.x);
    part.height = std::clamp(toInt(std::ceil(y1)) - part.y, 1, source.y + source.height - part.y);
    *from = part;
    *to = visible;
    return true;
}

// Copies the part of `logo` that falls into `visible` (see visibleBlit).
VXResult blitVisible(VXImageRef logo, const VXRect& source, const VXRect& dest, VXImageRef layer,
                     const VXRect& visible, int32_t mode = kVXBlitAverage) {
    VXRect from, to;
    if (!visibleBlit(source, dest, visible, &from, &to)) return kVXNoErr;
    return VXImageBlit(logo, from, layer, to, mode);
}

// The rows `rows` (whole rows of the picture) of that blit, into a layer
// that holds them: the very samples blitVisible writes there.
VXResult blitVisibleRows(VXImageRef logo, const VXRect& source, const VXRect& dest, VXImageRef layer,
                         const VXRect& visible, const VXRect& rows) {
    VXRect from, to, part;
    if (!visibleBlit(source, dest, visible, &from, &to)) return kVXNoErr;
    if (!VXRectIntersect(to, rows, &part)) return kVXNoErr;
    return VXImageBlitPart(logo, from, to, layer, part, kVXBlitAverage);
}

// The text image (ARGB, not premultiplied) as an image of `colors` colour
// planes and transparency at `bounds`, 8 bits; only its part `part`
// (inside `bounds`) when given.
VXResult imageFromQImage(const QImage& image, const VXRect& bounds, int32_t colors, int32_t colorSpace,
                         VXImageRef* out, const VXRect* part = nullptr) {
    *out = nullptr;
    if (colors != 1 && colors != 3) return VX_LOG_EVENT(kVXErrImageMode);
    const VXRect area = part ? *part : bounds;
    VXImageOwner made;
    if (VXResult err =
            VXImageCreateWithParams2(area, 8, colors + 1, colorSpace, 1, kVXImageInterleaved, made.out()))
        return err; // the create call logged why
    const QImage argb =
        image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const size_t col = VXImageGetColBytes(made);
    for (int32_t y = area.y; y < area.y + area.height; ++y) {
        const QRgb* in =
            reinterpret_cast<const QRgb*>(argb.constScanLine(y - bounds.y)) + (area.x - bounds.x);
        uint8_t* o = VXImageGetSamplePointer(made, area.x, y, 0);
        for (int32_t x = 0; x < area.width; ++x, o += col) {
            const QRgb p = in[x];
            if (colors == 3) {
                o[0] = uint8_t(qRed(p));
                o[1] = uint8_t(qGreen(p));
                o[2] = uint8_t(qBlue(p));
                o[3] = uint8_t(qAlpha(p));
            } else {
                o[0] = uint8_t(qGray(p));
                o[1] = uint8_t(qAlpha(p));
            }
        }
    }
    *out = made.release();
    return kVXNoErr;
}

// The image at the depth asked for (a new reference either way).
VXResult atDepth(VXImageRef image, int32_t depth, VXImageRef* out) {
    if (VXImageGetDepth(image) == depth) {
        *out = VXImageRetain(image);
        return kVXNoErr;
    }
    return VXImageConvertToDepth(image, depth, out); // logged by the conversion
}

} // namespace

// --- Copying and comparing -------------------------------------------------------------

SXWatermarkPreset2::SXWatermarkPreset2() {
    // Text watermarks are drawn on export workers: a preset made on the GUI
    // thread builds the font database there first.
    (void)shippedFontFamily();
}

SXWatermarkPreset2::SXWatermarkPreset2(const SXWatermarkPreset2& other) : CBaseCore() {
    (void)shippedFontFamily();
    *this = other;
}

SXWatermarkPreset2& SXWatermarkPreset2::operator=(const SXWatermarkPreset2& other) {
    if (this == &other) return *this;
    mSize = other.mSize;
    mInset = other.mInset;
    mOpacity = other.mOpacity;
    mLocation = other.mLocation;
    mFile = other.mFile;
    mUserFile = other.mUserFile;
    mStyleID = other.mStyleID;
    return *this;
}

bool SXWatermarkPreset2::operator==(const SXWatermarkPreset2& o) const {
    return mSize == o.mSize && mInset == o.mInset && mOpacity == o.mOpacity && mLocation == o.mLocation &&
           mFile == o.mFile && mUserFile == o.mUserFile;
}

bool SXWatermarkPreset2::operator!=(const SXWatermarkPreset2& o) const {
    return !(*this == o) || mStyleID != o.mStyleID;
}

bool SXWatermarkPreset2::sameFileAndLocation(const SXWatermarkPreset2& o) const {
    return mFile == o.mFile && mLocation == o.mLocation;
}

void SXWatermarkPreset2::reset() {
    mSize = 50;
    mInset = 0;
    mOpacity = 100;
    mLocation = 4;
    mFile.clear();
    mUserFile = true;
    mStyleID.clear();
}

// --- JSON ------------------------------------------------------------------------------------

VXResult SXWatermarkPreset2::toJson(bool withStyleID, QByteArray* out) const {
    VX_SOFT_ASSERT(out, return kVXErrInternal);
    QJsonObject o;
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("image_name"), mFile);
    o.insert(QStringLiteral("user"), mUserFile);
    o.insert(QStringLiteral("opacity"), mOpacity);
    o.insert(QStringLiteral("size"), mSize);
    o.insert(QStringLiteral("inset"), mInset);
    o.insert(QStringLiteral("location"), mLocation);
    if (withStyleID && !mStyleID.isEmpty()) o.insert(QStringLiteral("style_id"), mStyleID);
    *out = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::toData(bool withStyleID, CFDataRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrInternal);
    *out = nullptr;
    QByteArray bytes;
    if (VXResult err = toJson(withStyleID, &bytes)) return err;
    *out = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size());
    if (!*out) return VX_LOG_EVENT(kVXErrNoMemory);
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return VX_LOG_EVENT(kVXErrInternal);
    const QJsonObject o = doc.object();
    // Every key is required and read in this order; members read before a
    // missing key keep their new values.
    auto need = [&](const char* key, QJsonValue* value) {
        const auto it = o.constFind(QLatin1String(key));
        if (it == o.constEnd()) return false;
        *value = it.value();
        return true;
    };
    QJsonValue v;
    if (!need("version", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    if (!need("image_name", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mFile = v.toString();
    if (!need("user", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mUserFile = v.isBool() ? v.toBool() : false;
    if (!need("opacity", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mOpacity = jsonInt(v);
    if (!need("size", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mSize = jsonInt(v);
    if (!need("inset", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mInset = jsonInt(v);
    if (!need("location", &v)) return VX_LOG_EVENT(kVXErrNotFound);
    mLocation = jsonInt(v);
    const auto style = o.constFind(QLatin1String("style_id"));
    if (style != o.constEnd()) mStyleID = style.value().toString();
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::initWithData(CFDataRef data) {
    reset();
    if (!data) return VX_LOG_EVENT(kVXErrInternal);
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    return fromJson(bytes); // logged there
}

// --- Placement ------------------------------------------------------------------------------

QRect SXWatermarkPreset2::computeRect(const QRect& image, bool turned, const QRect& logo) const {
    int32_t location = mLocation;
    if (turned) {
        // The grid turned a quarter turn with the print item.
        static constexpr int32_t kTurned[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};
        location = location >= 0 && location <= 8 ? kTurned[location] : 0;
    }
    const float iw = float(image.width());
    const float ih = float(image.height());
    const float lw = float(logo.width());
    const float lh = float(logo.height());
    if (lw <= 0 || lh <= 0) return QRect();
    const float percent = float(double(mSize) / 100.0);
    const float sx = iw * percent / lw;
    const float sy = ih * percent / lh;
    // A logo smaller than the image either way fits inside; one at least as
    // large both ways fills it.
    const float scale = (lw < iw || lh < ih) ? std::min(sx, sy) : std::max(sx, sy);
    const int32_t w = toInt(std::floor(double(lw * scale)));
    const int32_t h = toInt(std::floor(double(lh * scale)));
    const float dx = iw * float(mInset) / 100.0f;
    const float dy = ih * float(mInset) / 100.0f;
    float x = 0, y = 0;
    if (location >= 0 && location <= 8) {
        switch (location % 3) {
        case 0:
            x = dx;
            break;
        case 1:
            x = (iw - float(w)) * 0.5f;
            break;
        default:
            x = iw - float(w) - dx;
            break;
        }
        switch (location / 3) {
        case 0:
            y = dy;
            break;
        case 1:
            y = (ih - float(h)) * 0.5f;
            break;
        default:
            y = ih - float(h) - dy;
            break;
        }
    }
    return QRect(toInt(x), toInt(y), w, h);
}

// --- Drawing -------------------------------------------------------------------------------------

VXResult SXWatermarkPreset2::applyToImage(VXImageRef photo, VXImageRef logo, const QRect& rect, float opacity,
                                          VXImageRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrInternal);
    *out = nullptr;
    if (!photo || !logo) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner logoAtDepth;
    if (VXResult err = atDepth(logo, VXImageGetDepth(photo), logoAtDepth.out())) return err;
    VXImageOwner result;
    if (VXResult err = VXImageCreateCopy(photo, result.out())) return err;
    const VXRect bounds = VXImageGetBounds(photo);
    if (VXResult err = stampLogoRows(result, bounds, bounds, logoAtDepth, rect, opacity)) return err;
    *out = result.release();
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::stampLogoRows(VXImageRef band, const VXRect& picture, const VXRect& rows,
                                           VXImageRef logo, const QRect& rect, float opacity) const {
    if (!band || !logo) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(band);
    if (VXImageGetDepth(logo) != depth) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect logoBounds = VXImageGetBounds(logo);

    // The placed rectangle in the picture's own coordinates.
    const VXRect placed{picture.x + rect.x(), picture.y + rect.y(), rect.width(), rect.height()};
    // Only the logo's row is touched, from its place to the right edge when
    // it repeats; the layer and the blend cover just that part (the rest of
    // the layer would be transparent and leave the photo as it is), and of
    // it only the rows asked for.
    VXRect area = placed;
    if (mRepeat) area.width = std::max(0, picture.x + picture.width - placed.x);
    VXRect blendRect, here;
    if (VXRectEmpty(placed) || !VXRectIntersect(area, picture, &blendRect) ||
        !VXRectIntersect(blendRect, rows, &here))
        return kVXNoErr;

    VXImageOwner layer;
    if (VXResult err =
            VXImageCreateWithParams2(here, depth, VXImageGetNumPlanes(logo), VXImageGetColorSpaceType(logo),
                                     VXImageGetTransparency(logo), kVXImageInterleaved, layer.out()))
        return err; // logged by the create call
    if (!mRepeat) {
        if (VXResult err = blitVisibleRows(logo, logoBounds, placed, layer, blendRect, here)) return err;
    } else {
        const int32_t right = picture.x + picture.width;
        for (int64_t x = placed.x; x < right; x += placed.width) {
            VXRect dest{int32_t(x), placed.y, placed.width, placed.height};
            VXRect source = logoBounds;
            if (x + placed.width > right) {
                // The last copy is cut at the right edge, and so is the part
                // of the logo it shows.
                dest.width = int32_t(right - x);
                source.width = toInt(double(dest.width) * logoBounds.width / placed.width);
                if (source.width <= 0) break;
            }
            VXRect part;
            if (!VXRectIntersect(dest, blendRect, &part)) continue;
            if (VXResult err = blitVisibleRows(logo, source, dest, layer, part, here)) return err;
        }
    }
    if (VXResult err = VXEffectsBlendImagesWithOpacitiesAndMasks(layer, opacity, nullptr, band, 1.0f, nullptr,
                                                                 here, kVXBlendModeNormal))
        return VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::drawLogo(VXImageRef logo, const VXRect& placed, VXImageRef layer, int32_t mode) {
    if (!logo || !layer) return VX_LOG_EVENT(kVXErrInternal);
    VXRect visible;
    if (VXRectEmpty(placed) || !VXRectIntersect(placed, VXImageGetBounds(layer), &visible)) return kVXNoErr;
    return blitVisible(logo, VXImageGetBounds(logo), placed, layer, visible, mode);
}

QString SXWatermarkPreset2::shippedFontFamily() {
    static std::once_flag resources;
    std::call_once(resources, [] { Q_INIT_RESOURCE(sxwatermarkfonts); });
    VXTextFontHelper::prime();
    QString family = VXTextFontHelper::shippedFamily();
    if (family.isEmpty() && qGuiApp)
        family = VXTextFontHelper::registerShippedFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    return family;
}

VXResult SXWatermarkPreset2::renderTextBox(int32_t W, int32_t H, QRect* box, QImage* image) const {
    *box = QRect();
    *image = QImage();
    // Fonts need the application's font database.
    if (!qGuiApp) return VX_LOG_EVENT(kVXErrNotSupported);
    const int32_t flags = mTextAlignment == 0   ? (Qt::AlignLeft | Qt::AlignVCenter)
                          : mTextAlignment == 1 ? (Qt::AlignHCenter | Qt::AlignVCenter)
                          : mTextAlignment == 2 ? (Qt::AlignRight | Qt::AlignVCenter)
                                                : int32_t(Qt::AlignVCenter);
    const int32_t bw0 = toInt(std::lround(double(float(W) * float(mSize) / 100.0f)));
    const int32_t bh0 = toInt(std::lround(double(float(H) * float(mSize) / 100.0f)));

    // The family asked for when installed ("Arial", which the export presets
    // name, as Liberation Sans), else the one the application ships.
    (void)shippedFontFamily();
    QFont font(VXTextFontHelper::resolveFamily(mFontFamily));
    font.setPixelSize(32);
    font.setBold(mFontStyle & kFontBold);
    font.setItalic(mFontStyle & kFontItalic);
    font.setUnderline(mFontStyle & kFontUnderline);

    QImage probe(1, 1, QImage::Format_ARGB32);
    if (probe.isNull()) return VX_LOG_EVENT(kVXErrNoMemory);
    QSize text = QFontMetrics(font, &probe).size(0, mText);
    if (text.width() > 0) {
        const double factor = double(bw0) / text.width();
        // Cut toward zero; kept within what a font engine can draw.
        const int32_t pixel = toInt(std::min(factor * 32.0, 16384.0));
        if (mLogLevel)
            VXLog("Watermark: Text watermark factor %f. Setting pixel size to %d.\n", factor, int(pixel));
        if (pixel < 1) return kVXNoErr; // too small to draw
        font.setPixelSize(pixel);
        text = QFontMetrics(font, &probe).size(0, mText);
    }
    const int32_t boxH = toInt(std::min(double(text.height()) * 1.05, double(bh0)));
    const int32_t boxW = toInt(std::min(double(text.width()) * 1.05, double(bw0)));
    if (mLogLevel) VXLog("Watermark: Adjusting text box to %dx%d.\n", int(boxW), int(boxH));
    const float dx = float(W) * float(mInset) / 100.0f;
    const float dy = float(H) * float(mInset) / 100.0f;
    int32_t x = 0, y = 0;
    if (mLocation >= 0 && mLocation <= 8) {
        switch (mLocation % 3) {
        case 0:
            x = toInt(dx);
            break;
        case 1:
            x = (W - boxW) / 2;
            break;
        default:
            x = toInt(float(W - boxW) - dx);
            break;
        }
        switch (mLocation / 3) {
        case 0:
            y = toInt(dy);
            break;
        case 1:
            y = (H - boxH) / 2;
            break;
        default:
            y = toInt(float(H - boxH) - dy);
            break;
        }
    }
    const QRect textBox(x, y, boxW, boxH);
    // The text is clipped to its box and everything outside it stays
    // transparent, so only the part of the box inside the canvas is drawn.
    const QRect drawn = textBox.intersected(QRect(0, 0, W, H));
    if (boxW <= 0 || boxH <= 0 || drawn.isEmpty()) return kVXNoErr;

    QImage canvas(drawn.size(), QImage::Format_ARGB32);
    if (canvas.isNull()) return VX_LOG_EVENT(kVXErrNoMemory);
    canvas.fill(0x00FFFFE1u);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.translate(-drawn.x(), -drawn.y());
        painter.setPen(mTextColor);
        painter.setFont(font);
        if (mHasFill) {
            painter.setBackground(QBrush(mFillColor));
            painter.fillRect(textBox, mFillColor);
        }
        QRect bounding;
        painter.drawText(textBox, flags, mText, &bounding);
        if (mLogLevel) VXLog("Watermark: Text box should be %dx%d.\n", bounding.width(), bounding.height());
    }
    *box = drawn;
    *image = canvas;
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::renderText(VXImageRef canvas) const {
    if (!canvas) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect bounds = VXImageGetBounds(canvas);
    QRect box;
    QImage drawn;
    if (VXResult err = renderTextBox(bounds.width, bounds.height, &box, &drawn)) return err;
    if (VXResult err = VXImageFillTransparent(canvas)) return err;
    if (drawn.isNull()) return kVXNoErr;
    const int32_t colors = VXImageGetNumPlanes(canvas) - VXImageGetTransparency(canvas);
    const VXRect at{bounds.x + box.x(), bounds.y + box.y(), box.width(), box.height()};
    VXImageOwner text, converted;
    if (VXResult err = imageFromQImage(drawn, at, colors, VXImageGetColorSpaceType(canvas), text.out()))
        return err;
    if (VXResult err = atDepth(text, VXImageGetDepth(canvas), converted.out())) return err;
    return VXImageBlit(converted, at, canvas, at, kVXBlitCopy);
}

VXResult SXWatermarkPreset2::applyText(VXImageRef photo, float opacity, VXImageRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrInternal);
    *out = nullptr;
    if (!photo) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect bounds = VXImageGetBounds(photo);
    QRect box;
    QImage drawn;
    if (VXResult err = renderTextBox(bounds.width, bounds.height, &box, &drawn)) return err;
    VXImageOwner result;
    if (VXResult err = VXImageCreateCopy(photo, result.out())) return err;
    if (VXResult err = stampTextRows(result, bounds, bounds, box, drawn, opacity)) return err;
    *out = result.release();
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::stampTextRows(VXImageRef band, const VXRect& picture, const VXRect& rows,
                                           const QRect& box, const QImage& drawn, float opacity) {
    if (!band) return VX_LOG_EVENT(kVXErrInternal);
    if (drawn.isNull()) return kVXNoErr;
    // The canvas is transparent outside the text's box: only the box is
    // made and blended, and of it the rows asked for.
    const VXRect at{picture.x + box.x(), picture.y + box.y(), box.width(), box.height()};
    VXRect here;
    if (!VXRectIntersect(at, rows, &here)) return kVXNoErr;
    const int32_t colors = VXImageGetNumPlanes(band) - VXImageGetTransparency(band);
    VXImageOwner text, converted;
    if (VXResult err = imageFromQImage(drawn, at, colors, VXImageGetColorSpaceType(band), text.out(), &here))
        return err;
    if (VXResult err = atDepth(text, VXImageGetDepth(band), converted.out())) return err;
    if (VXResult err = VXEffectsBlendImagesWithOpacitiesAndMasks(converted, opacity, nullptr, band, 1.0f,
                                                                 nullptr, here, kVXBlendModeNormal))
        return VX_LOG_EVENT(err);
    return kVXNoErr;
}

// --- Logo files ------------------------------------------------------------------------------------

VXResult SXWatermarkPreset2::watermarkFolder(bool userFolder, bool create, VXQtPath* path) {
    VX_SOFT_ASSERT(path, return kVXErrInternal);
    *path = VXQtPath();
    VXProductRef product = VXProductGetProduct(SXHostConfig::sharedInstance()->productName(), nullptr);
    if (!product) return VX_LOG_EVENT(kVXErrNullObject);
    const std::string folder = VXProductGetSupportPath(product, userFolder ? 1 : 0, kWatermarkFolderKind);
    if (folder.empty()) return VX_LOG_EVENT(kVXErrNotFound);
    const QString text = QString::fromStdString(folder);
    if (create && !QDir().mkpath(text)) return VX_LOG_EVENT(kVXErrFileWrite);
    *path = VXQtPath(text, true);
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::logoPath(VXQtPath* path) const {
    VX_SOFT_ASSERT(path, return kVXErrInternal);
    *path = VXQtPath();
    // Names come from presets and settings files: a file name, or a
    // category and a file name, inside the folder (a link inside it must
    // not lead out of it either).
    if (mFile.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    VXQtPath folder;
    if (VXResult err = watermarkFolder(mUserFile, false, &folder)) return err;
    const VXQtPath joined = KMFAssetNames::resolveStoredFile(folder, mFile);
    if (joined.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    *path = joined;
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::loadImage(VXImageRef* out) const {
    VX_SOFT_ASSERT(out, return kVXErrInternal);
    *out = nullptr;
    VXQtPath path;
    if (VXResult err = logoPath(&path)) return err;
    const QFileInfo info(path.toString());
    if (!info.isFile()) return VX_LOG_EVENT(kVXErrFileOpen);
    VXDocOwner doc;
    if (VXResult err = VXImageFormatCreateDocFromFile(QFile::encodeName(path.toString()).constData(), nullptr,
                                                      nullptr, doc.out()))
        return err; // the reader logged why
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
    if (!image) return VX_LOG_EVENT(kVXErrUnreadable);
    *out = VXImageRetain(image);
    return kVXNoErr;
}

namespace {

// Copies a logo beside the target first and then renames it over it, so a
// failed copy never leaves half a logo in place of a good one.
bool copyIntoPlace(const QString& source, const QString& target) {
    const QString temp = target + QStringLiteral(".import");
    QFile::remove(temp);
    if (!QFile::copy(source, temp) ||
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

VXResult SXWatermarkPreset2::importFile(const VXQtPath& source) {
    const QFileInfo from(source.toString());
    if (!from.isFile()) return VX_LOG_EVENT(kVXErrFileOpen);
    VXQtPath folder;
    if (VXResult err = watermarkFolder(true, true, &folder)) return err;
    const QString target = folder.append(from.fileName()).toString();
    if (QFileInfo(target).canonicalFilePath() == from.canonicalFilePath()) return kVXNoErr;
    if (!copyIntoPlace(from.filePath(), target)) return VX_LOG_EVENT(kVXErrFileWrite);
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::importFileKeepingExisting(const VXQtPath& source, QString* storedName) {
    VX_SOFT_ASSERT(storedName, return kVXErrInternal);
    const QFileInfo from(source.toString());
    if (!from.isFile()) return VX_LOG_EVENT(kVXErrFileOpen);
    VXQtPath folder;
    if (VXResult err = watermarkFolder(true, true, &folder)) return err;
    const QDir dir(folder.toString());
    auto sameBytes = [](const QString& a, const QString& b) {
        QFile fa(a), fb(b);
        if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
            return false;
        return fa.readAll() == fb.readAll();
    };
    QString name = from.fileName();
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        const QString existing = dir.filePath(name);
        if (QFileInfo(existing).canonicalFilePath() == from.canonicalFilePath() ||
            sameBytes(existing, from.filePath())) {
            // The very logo is there already.
            *storedName = name;
            return kVXNoErr;
        }
        name = from.suffix().isEmpty()
                   ? QStringLiteral("%1 %2").arg(from.completeBaseName()).arg(n)
                   : QStringLiteral("%1 %2.%3").arg(from.completeBaseName()).arg(n).arg(from.suffix());
    }
    const QString target = dir.filePath(name);
    if (!copyIntoPlace(from.filePath(), target)) return VX_LOG_EVENT(kVXErrFileWrite);
    *storedName = name;
    return kVXNoErr;
}

VXResult SXWatermarkPreset2::listFiles(QList<QPair<QString, bool>>* files) {
    VX_SOFT_ASSERT(files, return kVXErrInternal);
    for (bool user : {false, true}) {
        VXQtPath folder;
        if (VXResult err = watermarkFolder(user, false, &folder)) return err;
        const QDir dir(folder.toString());
        if (!dir.exists()) continue;
        for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
            files->append(qMakePair(name, user));
    }
    return kVXNoErr;
}
