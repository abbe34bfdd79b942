#include "vx/framework/VXCoreStackText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "VXCoreFilterRegistry.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXLayerTransform.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double textClamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

// Layout device: 72 dots an inch, so a point is one image pixel at 100 %.
QImage& textLayoutDevice() {
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835); // 72 dpi
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

class VXNoResourceTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

// ---- element ----------------------------------------------------------------------------

bool VXCoreStackSettingsForTextElement::setHTML(const QString& text) {
    if (text.toUtf8().size() > kMaxHTMLBytes) {
        VXLogWithParams(kVXLogError, "VXCoreStackText", kVXErrInternal,
                        "setHTML() text of %lld bytes refused (the most is %d)",
                        static_cast<long long>(text.toUtf8().size()), int(kMaxHTMLBytes));
        return false;
    }
    html = text;
    return true;
}

QRectF VXCoreStackSettingsForTextElement::frameIn(const QSizeF& size) const {
    return {relativeRect.x() * size.width(), relativeRect.y() * size.height(),
            relativeRect.width() * size.width(), relativeRect.height() * size.height()};
}

void VXCoreStackSettingsForTextElement::setFrameIn(const QRectF& frame, const QSizeF& size) {
    if (!(size.width() > 0) || !(size.height() > 0)) return;
    relativeRect = QRectF(frame.x() / size.width(), frame.y() / size.height(), frame.width() / size.width(),
                          frame.height() / size.height());
    imageSize = size;
    clamp();
}

double VXCoreStackSettingsForTextElement::fontScaleFor(const QSizeF& size) const {
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0) || !(size.width() > 0) || !(size.height() > 0))
        return 1.0;
    const double aspect = imageSize.width() / imageSize.height();
    const double other = size.width() / size.height();
    // Whole-pixel rounding of a reduced picture moves its proportions a
    // little; a crop moves them more.
    if (std::fabs(other / aspect - 1.0) > 0.02) return 1.0;
    const double factor = size.height() / imageSize.height();
    return std::isfinite(factor) && std::fabs(factor - 1.0) > 1e-6 ? factor : 1.0;
}

void VXCoreStackSettingsForTextElement::clamp() {
    textOpacity = textClamp01(textOpacity);
    backgroundOpacity = textClamp01(backgroundOpacity);
    const QRectF r = relativeRect;
    const bool finite =
        std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
    if (!finite || !(r.width() > 0) || !(r.height() > 0) || r.width() > 100 || r.height() > 100 ||
        std::abs(r.x()) > 100 || std::abs(r.y()) > 100)
        relativeRect = QRectF(0.3, 0.4, 0.4, 0.2);
    if (!backgroundColor.isValid()) backgroundColor = QColor(255, 255, 255);
    characterSpacing = std::clamp(characterSpacing, kMinCharacterSpacing, kMaxCharacterSpacing);
    const double w = imageSize.width(), h = imageSize.height();
    if (!(std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w < 1e6 && h < 1e6))
        imageSize = QSizeF();
}

bool VXCoreStackSettingsForTextElement::operator==(const VXCoreStackSettingsForTextElement& o) const {
    return id == o.id && html == o.html && relativeRect == o.relativeRect && zOrder == o.zOrder &&
           textOpacity == o.textOpacity && backgroundFill == o.backgroundFill &&
           backgroundColor == o.backgroundColor && backgroundOpacity == o.backgroundOpacity &&
           characterSpacing == o.characterSpacing;
}

// ---- collection -------------------------------------------------------------------------

QString VXCoreTextSettingsCollection::toString() const {
    QJsonArray list;
    for (const VXCoreStackSettingsForTextElement& e : elements) {
        QJsonObject o;
        o[QStringLiteral("ID")] = e.id;
        o[QStringLiteral("HTML")] = e.html;
        o[QStringLiteral("Frame")] = QJsonArray{e.relativeRect.x(), e.relativeRect.y(),
                                                e.relativeRect.width(), e.relativeRect.height()};
        o[QStringLiteral("ZOrder")] = e.zOrder;
        o[QStringLiteral("TextOpacity")] = e.textOpacity;
        o[QStringLiteral("BackgroundFill")] = e.backgroundFill;
        o[QStringLiteral("BackgroundColor")] = e.backgroundColor.name(QColor::HexRgb);
        o[QStringLiteral("BackgroundOpacity")] = e.backgroundOpacity;
        if (e.characterSpacing != 0) o[QStringLiteral("CharacterSpacing")] = e.characterSpacing;
        if (!e.imageSize.isEmpty())
            o[QStringLiteral("ImageSize")] = QJsonArray{e.imageSize.width(), e.imageSize.height()};
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

VXCoreTextSettingsCollection VXCoreTextSettingsCollection::fromString(const QString& text) {
    VXCoreTextSettingsCollection out;
    if (text.isEmpty()) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) return out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        VXCoreStackSettingsForTextElement e;
        e.id = o.value(QStringLiteral("ID")).toString();
        if (e.id.isEmpty() || out.find(e.id)) continue;
        if (!e.setHTML(o.value(QStringLiteral("HTML")).toString())) e.html = QStringLiteral("Text");
        const QJsonArray f = o.value(QStringLiteral("Frame")).toArray();
        if (f.size() == 4)
            e.relativeRect = QRectF(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble());
        e.zOrder = o.value(QStringLiteral("ZOrder")).toInt();
        e.textOpacity = o.value(QStringLiteral("TextOpacity")).toDouble(1.0);
        e.backgroundFill = o.value(QStringLiteral("BackgroundFill")).toBool();
        e.backgroundColor = QColor(o.value(QStringLiteral("BackgroundColor")).toString());
        e.backgroundOpacity = o.value(QStringLiteral("BackgroundOpacity")).toDouble(1.0);
        e.characterSpacing = o.value(QStringLiteral("CharacterSpacing")).toInt(0);
        const QJsonArray size = o.value(QStringLiteral("ImageSize")).toArray();
        if (size.size() == 2) e.imageSize = QSizeF(size[0].toDouble(), size[1].toDouble());
        e.clamp();
        out.elements.push_back(e);
    }
    return out;
}

VXCoreStackSettingsForTextElement* VXCoreTextSettingsCollection::find(const QString& id) {
    for (VXCoreStackSettingsForTextElement& e : elements)
        if (e.id == id) return &e;
    return nullptr;
}

const VXCoreStackSettingsForTextElement* VXCoreTextSettingsCollection::find(const QString& id) const {
    return const_cast<VXCoreTextSettingsCollection*>(this)->find(id);
}

std::vector<const VXCoreStackSettingsForTextElement*> VXCoreTextSettingsCollection::inZOrder() const {
    std::vector<const VXCoreStackSettingsForTextElement*> out;
    for (const VXCoreStackSettingsForTextElement& e : elements)
        out.push_back(&e);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->zOrder < b->zOrder; });
    return out;
}

QTextDocument* VXCoreNewTextDocument() {
    return new VXNoResourceTextDocument();
}

void VXCoreSetTextHTML(QTextDocument* document, const QString& html) {
    if (!document) return;
    document->setHtml(html);
    // Back to front, so the positions of what is left stay valid.
    std::vector<std::pair<int, int>> images;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
            QTextCursor cursor(block);
            QTextBlockFormat f = block.blockFormat();
            f.clearProperty(QTextFormat::BackgroundImageUrl);
            cursor.setBlockFormat(f);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.emplace_back(fragment.position(), fragment.length());
        }
    }
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        QTextCursor cursor(document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    if (root.hasProperty(QTextFormat::BackgroundImageUrl)) {
        root.clearProperty(QTextFormat::BackgroundImageUrl);
        document->rootFrame()->setFrameFormat(root);
    }
}

void VXCoreSetTextCharacterSpacing(QTextDocument* document, int32_t spacing) {
    if (!document) return;
    // Proportional to each glyph's advance, so the spacing scales with the
    // type and a render at any scale lays the lines out the same.
    const double percent =
        100.0 + std::clamp(spacing, VXCoreStackSettingsForTextElement::kMinCharacterSpacing,
                           VXCoreStackSettingsForTextElement::kMaxCharacterSpacing);
    QFont base = document->defaultFont();
    base.setLetterSpacing(QFont::PercentageSpacing, percent);
    document->setDefaultFont(base);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextCharFormat change;
    change.setFontLetterSpacingType(QFont::PercentageSpacing);
    change.setFontLetterSpacing(percent);
    cursor.mergeCharFormat(change);
}

QFont VXCoreDefaultTextFont(double imageHeight) {
    QFont base(VXTextFontHelper::resolveFamily(QStringLiteral("Liberation Sans")));
    base.setPointSizeF(std::clamp(imageHeight / 12.0, 1.0, 4000.0));
    return base;
}

void VXCoreScaleTextFontSizes(QTextDocument* document, double factor) {
    if (!document || !(factor > 0) || !std::isfinite(factor)) return;
    auto scaled = [factor](double size) { return std::round(size * factor * 100.0) / 100.0; };
    QFont base = document->defaultFont();
    if (base.pointSizeF() > 0) base.setPointSizeF(std::max(0.01, scaled(base.pointSizeF())));
    document->setDefaultFont(base);
    struct Run {
        int start, length;
        double size;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().fontPointSize() > 0)
                runs.push_back(
                    {fragment.position(), fragment.length(), fragment.charFormat().fontPointSize()});
        }
    for (const Run& run : runs) {
        QTextCursor cursor(document);
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat change;
        change.setFontPointSize(std::max(0.01, scaled(run.size)));
        cursor.mergeCharFormat(change);
    }
}

// ---- drawing ----------------------------------------------------------------------------

namespace {

// A box's document laid out at its frame's width, at 100 %.
std::unique_ptr<QTextDocument> textLaidOut(const VXCoreStackSettingsForTextElement& element,
                                           const QSizeF& imageSize, const QRectF& frame) {
    std::unique_ptr<QTextDocument> doc(VXCoreNewTextDocument());
    doc->documentLayout()->setPaintDevice(&textLayoutDevice());
    doc->setDefaultFont(VXCoreDefaultTextFont(imageSize.height()));
    doc->setDocumentMargin(0);
    VXCoreSetTextHTML(doc.get(), element.html);
    VXTextFontHelper::resolveFonts(doc.get());
    const double fontScale = element.fontScaleFor(imageSize);
    if (fontScale != 1.0) VXCoreScaleTextFontSizes(doc.get(), fontScale);
    // Text without spacing is laid out exactly as before spacing existed.
    if (element.characterSpacing != 0) VXCoreSetTextCharacterSpacing(doc.get(), element.characterSpacing);
    doc->setTextWidth(frame.width());
    return doc;
}

// `place` maps the photo as it shows (where the frame is) to the pixels
// drawn on, both at 100 %.
void textDraw(const VXCoreStackSettingsForTextElement& element, QTextDocument* doc, const QRectF& frame,
              double scale, const QPointF& origin, QImage* image, const QTransform& place = QTransform()) {
    QPainter painter(image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.translate(-origin);
    painter.scale(scale, scale);
    if (!place.isIdentity()) painter.setTransform(place, true);
    painter.translate(frame.topLeft());
    const QRectF local(QPointF(0, 0), frame.size());
    painter.setClipRect(local);
    if (element.backgroundFill) {
        QColor fill = element.backgroundColor;
        fill.setAlphaF(textClamp01(element.backgroundOpacity));
        painter.fillRect(local, fill);
    }
    painter.setOpacity(textClamp01(element.textOpacity));
    doc->drawContents(&painter, local);
}

// How far below its frame's top a box's text can paint (100 %): the laid-out
// height and one more of its tallest lines, for glyphs reaching below their
// line.
double textInkHeight(QTextDocument* doc) {
    double tallest = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout())
            for (int i = 0; i < layout->lineCount(); ++i)
                tallest = std::max(tallest, layout->lineAt(i).height());
    return doc->documentLayout()->documentSize().height() + tallest;
}

} // namespace

void VXCoreDrawTextElement(const VXCoreStackSettingsForTextElement& element, const QSizeF& imageSize,
                           double scale, const QPointF& origin, QImage* image) {
    if (!image || image->isNull() || !(scale > 0)) return;
    const QRectF frame = element.frameIn(imageSize);
    if (frame.isEmpty()) return;
    std::unique_ptr<QTextDocument> doc = textLaidOut(element, imageSize, frame);
    textDraw(element, doc.get(), frame, scale, origin, image);
}

// ---- filter -----------------------------------------------------------------------------

VXCoreFilterText::VXCoreFilterText() : VXCoreFilter(QStringLiteral("VXCoreFilterText")) {}

VXResult VXCoreFilterText::outputImage(VXCoreImage** outImage) {
    const VXCoreTextSettingsCollection c =
        VXCoreTextSettingsCollection::fromString(paramString("TextElements"));
    const QStringList hidden = paramString("HiddenTextIDs").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool any = false;
    for (const VXCoreStackSettingsForTextElement& e : c.elements)
        any = any || !hidden.contains(e.id);
    return outputImageOrInputWhenNeutral(outImage, !any);
}

namespace {

// The "Placement" parameter: the layer's transform and origin as the
// document lays the render ("scaleX scaleY rotation flipH flipV dx dy
// originX originY"); the identity when empty or unreadable.
QString textPlacementString(const VXLayerTransform& t, const QPoint& origin) {
    if (t.isIdentity() && origin.isNull()) return QString();
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(t.scaleX, 0, 'g', 17)
        .arg(t.scaleY, 0, 'g', 17)
        .arg(t.rotation, 0, 'g', 17)
        .arg(t.flipH ? 1 : 0)
        .arg(t.flipV ? 1 : 0)
        .arg(t.dx, 0, 'g', 17)
        .arg(t.dy, 0, 'g', 17)
        .arg(origin.x())
        .arg(origin.y());
}

// From the photo as it shows (at 100 %) to the render's own pixels at 100 %
// of an image `size` at 100 %: the inverse of where the document lays the
// render. The identity for an empty, unreadable or singular placement, and
// for one that only moves the layer by its origin (a canvas' layers then
// keep their boxes where the layer's pixels are).
QTransform textPlacement(const QString& text, const QSizeF& size) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 9 || !(size.width() > 0) || !(size.height() > 0)) return QTransform();
    double v[9];
    for (int i = 0; i < 9; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) return QTransform();
    }
    VXLayerTransform t;
    t.scaleX = v[0];
    t.scaleY = v[1];
    t.rotation = v[2];
    t.flipH = v[3] != 0;
    t.flipV = v[4] != 0;
    t.dx = v[5];
    t.dy = v[6];
    if (!t.isValid() || t.isIdentity()) return QTransform();
    const VXEffectsHomography m = t.layerToCanvas(size.width(), size.height(), v[7], v[8], 1.0);
    // The layer's own origin stays out: the boxes are relative to the
    // layer's pixels, as where the origin puts them.
    const QTransform toCanvas(m.m[0], m.m[3], m.m[1], m.m[4], m.m[2] - v[7], m.m[5] - v[8]);
    bool invertible = false;
    const QTransform back = toCanvas.inverted(&invertible);
    return invertible ? back : QTransform();
}

// Rounds a level at least 0 to the nearest (halves up, as lround).
template <typename T> T textRounded(double v) {
    const int32_t t = int32_t(v);
    return T(t + int32_t(v - double(t) >= 0.5));
}

// The distinct colours of a drawn box (its text's, its background's and the
// blends of its glyphs' edges), each converted once from sRGB into the
// image's space: the same samples as converting every pixel, as the
// conversion works pixel by pixel. Keyed by the premultiplied pixel, which
// fixes its unpremultiplied colour.
class TextColours {
public:
    struct Entry {
        double t[3];     // the converted colour, in output levels
        double a;        // coverage, 0 ... 1
        uint16_t out[3]; // where a is 1: the samples the mix gives (t rounded)
    };

    TextColours() { clear(); }
    void clear() {
        mKeys.assign(256, 0);
        mSlots.assign(256, 0);
        mEntries.clear();
        mPixels.clear();
        mLastKey = 0;
    }
    // Adds a pixel that is not transparent (`p` is not 0).
    void add(QRgb p) {
        if (p == mLastKey) return;
        mLastKey = p;
        size_t i = slot(p);
        if (mKeys[i] == p) return;
        mKeys[i] = p;
        mSlots[i] = uint32_t(mEntries.size());
        mEntries.push_back(Entry{});
        const QRgb u = qUnpremultiply(p);
        mPixels.insert(mPixels.end(), {uint16_t(qRed(u) * 257), uint16_t(qGreen(u) * 257),
                                       uint16_t(qBlue(u) * 257), uint16_t(qAlpha(u) * 257)});
        if (mEntries.size() * 2 > mKeys.size()) grow();
    }
    // The entry of a pixel added before.
    const Entry& find(QRgb p) const { return mEntries[mSlots[slot(p)]]; }
    bool empty() const { return mEntries.empty(); }

    // Converts the colours (`colors` 3: from `from` to `to`; otherwise their
    // luminance) into levels of `top`.
    VXResult convert(int32_t colors, VXColorProfileRef from, VXColorProfileRef to, double top) {
        const int32_t n = int32_t(mEntries.size());
        if (n == 0) return kVXNoErr;
        if (colors == 3) {
            VXImageOwner view;
            if (VXResult err = VXImageCreateMemory(VXRect{0, 0, n, 1}, 16, 4, kVXColorSpaceRGB, 1,
                                                   mPixels.data(), 0, view.out()))
                return err;
            // The conversion reads the colours alone: each goes as opaque.
            std::vector<uint16_t> alpha(static_cast<size_t>(n), 0);
            for (int32_t i = 0; i < n; ++i) {
                alpha[size_t(i)] = mPixels[size_t(i) * 4 + 3];
                mPixels[size_t(i) * 4 + 3] = 65535;
            }
            if (VXResult err =
                    VXColorProfileConvertProfile2(from, to, view.get(), view.get(), VXRect{0, 0, n, 1}, 1, 0))
                return err;
            for (int32_t i = 0; i < n; ++i)
                mPixels[size_t(i) * 4 + 3] = alpha[size_t(i)];
        } else {
            for (int32_t i = 0; i < n; ++i) {
                uint16_t* t = &mPixels[size_t(i) * 4];
                t[0] = uint16_t(std::lround(0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2]));
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t* t = &mPixels[size_t(i) * 4];
            Entry& e = mEntries[size_t(i)];
            for (int32_t c = 0; c < 3; ++c)
                e.t[c] = t[c] / 65535.0 * top;
            e.a = t[3] / 65535.0;
            for (int32_t c = 0; c < 3; ++c)
                e.out[c] = textRounded<uint16_t>(std::clamp(e.t[c], 0.0, top));
        }
        return kVXNoErr;
    }

private:
    size_t slot(QRgb p) const {
        const size_t mask = mKeys.size() - 1;
        size_t i = (size_t(p) * 0x9E3779B1u >> 7) & mask;
        while (mKeys[i] != 0 && mKeys[i] != p)
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<QRgb> keys;
        std::vector<uint32_t> oldSlots;
        keys.swap(mKeys);
        oldSlots.swap(mSlots);
        mKeys.assign(keys.size() * 2, 0);
        mSlots.assign(keys.size() * 2, 0);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i]) {
                const size_t j = slot(keys[i]);
                mKeys[j] = keys[i];
                mSlots[j] = oldSlots[i];
            }
    }

    std::vector<QRgb> mKeys;
    std::vector<uint32_t> mSlots;
    std::vector<Entry> mEntries;
    std::vector<uint16_t> mPixels; // unpremultiplied 16-bit RGBA of each entry
    QRgb mLastKey = 0;
};

// The first pixel from `x` on that is not transparent (`width` when none
// is), four at a time where the processor compares them so.
inline int32_t textNextShown(const QRgb* in, int32_t x, int32_t width) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (x + 4 <= width && _mm_movemask_epi8(_mm_cmpeq_epi32(
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), zero)) == 0xFFFF)
        x += 4;
#endif
    while (x < width && in[x] == 0)
        ++x;
    return x;
}

// The first pixel from `x` on that is not `p` (`width` when none is), four
// at a time where the processor compares them so.
inline int32_t textRunEnd(const QRgb* in, int32_t x, int32_t width, QRgb p) {
#if defined(__SSE2__)
    const __m128i same = _mm_set1_epi32(int32_t(p));
    while (x + 4 <= width && _mm_movemask_epi8(_mm_cmpeq_epi32(
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), same)) == 0xFFFF)
        x += 4;
#endif
    while (x < width && in[x] == p)
        ++x;
    return x;
}

// One row of a drawn box mixed over the output's samples by its coverage:
// `out` the first colour sample of the row's first pixel, `col` the bytes
// from one pixel to the next, `plane` the offsets of the colour planes.
// `N` colour planes (0: `colors` of them).
template <typename T, int N>
void textMixRowOf(const QRgb* in, int32_t width, const TextColours& colours, uint8_t* out, size_t col,
                  const size_t* plane, int32_t colors) {
    const double top = sizeof(T) == 1 ? 255.0 : 65535.0;
    const int32_t n = N > 0 ? N : colors;
    size_t at[4] = {};
    for (int32_t c = 0; c < n && c < 4; ++c)
        at[c] = plane[c];
    int32_t x = 0;
    while (x < width) {
        x = textNextShown(in, x, width);
        if (x >= width) break;
        const QRgb p = in[x];
        // A run of one colour (a background, a glyph's inside).
        const int32_t end = textRunEnd(in, x + 1, width, p);
        const TextColours::Entry& e = colours.find(p);
        uint8_t* px = out + size_t(x) * col;
        if (e.a == 1.0) {
            // v (1 - a) + t a is t itself.
            if constexpr (N == 3) {
                const T o0 = T(e.out[0]), o1 = T(e.out[1]), o2 = T(e.out[2]);
                if (col == 3 * sizeof(T) && at[0] == 0 && at[1] == sizeof(T) && at[2] == 2 * sizeof(T)) {
                    // Packed pixels: four at a time from a pattern of them.
                    T pattern[12];
                    for (int32_t k = 0; k < 4; ++k) {
                        pattern[3 * k] = o0;
                        pattern[3 * k + 1] = o1;
                        pattern[3 * k + 2] = o2;
                    }
                    for (; x + 4 <= end; x += 4, px += 4 * col)
                        std::memcpy(px, pattern, sizeof(pattern));
                }
                for (; x < end; ++x, px += col) {
                    *reinterpret_cast<T*>(px + at[0]) = o0;
                    *reinterpret_cast<T*>(px + at[1]) = o1;
                    *reinterpret_cast<T*>(px + at[2]) = o2;
                }
            } else {
                for (; x < end; ++x, px += col)
                    for (int32_t c = 0; c < n; ++c)
                        *reinterpret_cast<T*>(px + plane[c]) = T(e.out[c < 3 ? c : 0]);
            }
        } else if (e.a > 0) {
            const double a = e.a;
            for (; x < end; ++x, px += col)
                for (int32_t c = 0; c < n; ++c) {
                    T& v = *reinterpret_cast<T*>(px + (N > 0 ? at[c] : plane[c]));
                    v = textRounded<T>(std::clamp(v * (1.0 - a) + e.t[c < 3 ? c : 0] * a, 0.0, top));
                }
        }
        x = end;
    }
}

template <typename T>
void textMixRow(const QRgb* in, int32_t width, const TextColours& colours, uint8_t* out, size_t col,
                const size_t* plane, int32_t colors) {
    if (colors == 3)
        textMixRowOf<T, 3>(in, width, colours, out, col, plane, colors);
    else
        textMixRowOf<T, 0>(in, width, colours, out, col, plane, colors);
}

// The canvases boxes are drawn on, kept between renders: a box's canvas is
// cleared and drawn over anyway, and a fresh one costs the system clearing
// its pages first. At most kPatchPoolBytes are kept, none longer than
// kPatchPoolSeconds after its render.
class PatchPool {
public:
    static PatchPool& instance() {
        static PatchPool* pool = new PatchPool(); // lives as long as the process
        return *pool;
    }
    // A block of at least `pixels` pixels (its size in *capacity); null
    // without memory.
    std::unique_ptr<uint32_t[]> take(size_t pixels, size_t* capacity) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            dropStale();
            size_t best = mKept.size();
            for (size_t i = 0; i < mKept.size(); ++i)
                if (mKept[i].capacity >= pixels && mKept[i].capacity <= pixels * 2 &&
                    (best == mKept.size() || mKept[i].capacity < mKept[best].capacity))
                    best = i;
            if (best < mKept.size()) {
                Kept k = std::move(mKept[best]);
                mKept.erase(mKept.begin() + std::ptrdiff_t(best));
                mBytes -= k.capacity * 4;
                *capacity = k.capacity;
                return std::move(k.block);
            }
        }
        *capacity = pixels;
        return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[pixels]);
    }
    void give(std::unique_ptr<uint32_t[]> block, size_t capacity) {
        if (!block) return;
        std::lock_guard<std::mutex> lock(mMutex);
        dropStale();
        if (mBytes + capacity * 4 > kPatchPoolBytes) return;
        mBytes += capacity * 4;
        mKept.push_back(Kept{std::move(block), capacity, std::chrono::steady_clock::now()});
    }

private:
    static constexpr size_t kPatchPoolBytes = size_t(192) << 20;
    static constexpr auto kPatchPoolSeconds = std::chrono::seconds(10);
    struct Kept {
        std::unique_ptr<uint32_t[]> block;
        size_t capacity = 0;
        std::chrono::steady_clock::time_point at;
    };
    void dropStale() {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = mKept.size(); i-- > 0;)
            if (now - mKept[i].at > kPatchPoolSeconds) {
                mBytes -= mKept[i].capacity * 4;
                mKept.erase(mKept.begin() + std::ptrdiff_t(i));
            }
    }
    std::mutex mMutex;
    std::vector<Kept> mKept;
    size_t mBytes = 0;
};

// One box of a render: laid out, drawn on a transparent canvas of its own
// (premultiplied ARGB32, sRGB) and its colours converted, apart from the
// others; then mixed over the output in z-order.
struct TextBox {
    const VXCoreStackSettingsForTextElement* element = nullptr;
    QRectF frame; // at 100 %
    QRectF at;    // on the output's pixels
    QRect whole;  // the output pixels it covers (empty: none)
    QImage patch; // over `block`
    std::unique_ptr<uint32_t[]> block;
    size_t capacity = 0;
    TextColours colours;
    VXResult err = kVXNoErr;
};

} // namespace

VXResult VXCoreFilterText::render(VXImageRef output, const VXRectF& rect) {
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect in = input->bounds();
    const VXRect out = VXImageGetBounds(output);
    const double scale = scaleFactor() > 0 ? scaleFactor() : 1.0;
    const QSizeF size100(in.width / scale, in.height / scale);
    const VXCoreTextSettingsCollection c =
        VXCoreTextSettingsCollection::fromString(paramString("TextElements"));
    const QStringList hidden = paramString("HiddenTextIDs").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The boxes are laid out on the photo as it shows, after the layer's
    // flip, turn and scale, and drawn through the inverse of that, so that
    // they read upright where they were placed once the document lays the
    // render (drawn straight into the render, a flipped photo showed them
    // mirrored).
    const QTransform place = textPlacement(paramString("Placement"), size100);
    const bool placed = !place.isIdentity();
    const int32_t colors = VXImageGetNumPlanes(output) - VXImageGetTransparency(output);
    const int32_t depth = VXImageGetDepth(output);
    if ((depth != 8 && depth != 16) || colors < 1) return VX_LOG_EVENT(kVXErrInternal);
    const size_t sampleBytes = depth == 16 ? 2 : 1;
    VXColorProfileOwner srgb, working;
    if (colors == 3) {
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()))
            return VX_LOG_EVENT(err);
        if (colorProfile())
            working.reset(VXColorProfileRetain(colorProfile()));
        else if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()))
            return VX_LOG_EVENT(err);
    }
    // The output's samples are reached in place where its layout allows.
    std::vector<size_t> planeOffsets(static_cast<size_t>(colors), 0);
    uint8_t* origin = VXImageGetSamplePointer(output, out.x, out.y, 0);
    for (int32_t p = 0; p < colors && origin; ++p) {
        const uint8_t* at = VXImageGetSamplePointer(output, out.x, out.y, p);
        if (!at || at < origin)
            origin = nullptr;
        else
            planeOffsets[size_t(p)] = size_t(at - origin);
    }
    const size_t colBytes = VXImageGetColBytes(output), rowBytes = VXImageGetRowBytes(output);
    const QRect outRect(out.x, out.y, out.width, out.height);
    // The input's pixels go into the output band by band just before the
    // boxes are mixed over the band, while its rows are in the cache, where
    // the output's samples are reached in place and the input covers it;
    // otherwise whole, first.
    VXImageRef source = inputVXImage(0);
    bool copyPending = origin && source && VXRectContains(VXImageGetBounds(source), out);
    if (!copyPending)
        if (VXResult err = VXCoreFilter::render(output, rect)) return err;

    std::vector<TextBox> boxes;
    for (const VXCoreStackSettingsForTextElement* e : c.inZOrder()) {
        if (hidden.contains(e->id)) continue;
        TextBox box;
        box.element = e;
        box.frame = e->frameIn(size100);
        if (box.frame.isEmpty()) continue;
        const QRectF f = placed ? place.mapRect(box.frame) : box.frame;
        box.at = QRectF(in.x + f.x() * scale, in.y + f.y() * scale, f.width() * scale, f.height() * scale);
        box.whole = box.at.toAlignedRect().intersected(outRect);
        if (!box.whole.isEmpty()) boxes.push_back(std::move(box));
    }
    // One box, laid out and drawn and its colours converted.
    const auto draw = [&](TextBox& box) {
        std::unique_ptr<QTextDocument> doc = textLaidOut(*box.element, size100, box.frame);
        // Without a background only the rows the text can reach are drawn
        // (on a render laid out straight).
        if (!box.element->backgroundFill && !placed) {
            const double bottom = box.at.y() + textInkHeight(doc.get()) * scale;
            box.whole.setBottom(std::min(box.whole.bottom(), int(std::ceil(bottom)) + 1));
            if (box.whole.isEmpty()) return;
        }
        const size_t pixels = size_t(box.whole.width()) * size_t(box.whole.height());
        box.block = PatchPool::instance().take(pixels, &box.capacity);
        if (box.block)
            box.patch =
                QImage(reinterpret_cast<uchar*>(box.block.get()), box.whole.width(), box.whole.height(),
                       box.whole.width() * 4, QImage::Format_ARGB32_Premultiplied);
        if (box.patch.isNull()) {
            box.err = kVXErrNoMemory;
            return;
        }
        box.patch.fill(Qt::transparent);
        textDraw(*box.element, doc.get(), box.frame, scale,
                 QPointF(box.whole.x() - in.x, box.whole.y() - in.y), &box.patch, place);
        box.colours.clear();
        // Transparent pixels and runs of one colour pass by in this loop.
        QRgb last = 0;
        const int32_t width = box.whole.width();
        for (int32_t y = 0; y < box.whole.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(box.patch.constScanLine(y));
            for (int32_t x = textNextShown(row, 0, width); x < width; x = textNextShown(row, x, width)) {
                const QRgb p = row[x];
                // A run of one colour is looked up once.
                x = textRunEnd(row, x + 1, width, p);
                if (p == last) continue;
                last = p;
                box.colours.add(p);
            }
        }
        if (box.colours.empty()) {
            box.whole = QRect();
            box.patch = QImage();
            return;
        }
        box.err = box.colours.convert(colors, srgb.get(), working.get(), depth == 16 ? 65535.0 : 255.0);
    };
    // Rows of a drawn box mixed over samples laid out as `base` (the box's
    // top left pixel), `col`, `row` and `plane` say.
    const auto mix = [&](const TextBox& box, int32_t first, int32_t end, uint8_t* base, size_t col,
                         size_t row, const size_t* plane) {
        for (int32_t y = first; y < end; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(box.patch.constScanLine(y));
            uint8_t* to = base + size_t(y) * row;
            if (depth == 16)
                textMixRow<uint16_t>(line, box.whole.width(), box.colours, to, col, plane, colors);
            else
                textMixRow<uint8_t>(line, box.whole.width(), box.colours, to, col, plane, colors);
        }
    };

    // The boxes are drawn side by side on the effects' workers, a batch of
    // at most kBatchBytes of canvases at a time, then mixed over the output
    // band by band, each band's boxes bottom first.
    constexpr size_t kBatchBytes = size_t(256) << 20;
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    for (size_t first = 0; first < boxes.size();) {
        size_t end = first, bytes = 0;
        while (end < boxes.size() && (end == first || bytes + size_t(boxes[end].whole.width()) *
                                                                  size_t(boxes[end].whole.height()) * 4 <=
                                                          kBatchBytes)) {
            bytes += size_t(boxes[end].whole.width()) * size_t(boxes[end].whole.height()) * 4;
            ++end;
        }
        options.tileWidth = 1;
        options.tileHeight = 1;
        const VXRect list{0, 0, int32_t(end - first), 1};
        VXResult err = VXEffectsRenderTiles(list, list, 0, options,
                                            [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
                                                draw(boxes[first + size_t(tile.x)]);
                                                return kVXNoErr;
                                            });
        if (err) return VX_LOG_EVENT(err);
        QRect covered;
        for (size_t i = first; i < end; ++i) {
            if (boxes[i].err) return VX_LOG_EVENT(boxes[i].err);
            if (!boxes[i].whole.isEmpty()) covered |= boxes[i].whole;
        }
        if ((!covered.isEmpty() || copyPending) && origin) {
            options.tileWidth = 0; // whole rows
            options.tileHeight = 32;
            const VXRect band =
                copyPending ? out : VXRect{covered.x(), covered.y(), covered.width(), covered.height()};
            const bool copies = copyPending;
            copyPending = false;
            err = VXEffectsRenderTiles(
                band, band, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
                    if (copies) {
                        const VXRect rows{out.x, tile.y, out.width, tile.height};
                        if (VXResult e = VXImageBlit(source, rows, output, rows, kVXBlitCopy)) return e;
                    }
                    for (size_t i = first; i < end; ++i) {
                        const TextBox& box = boxes[i];
                        if (box.whole.isEmpty()) continue;
                        const int32_t top = std::max(tile.y, box.whole.y());
                        const int32_t bottom =
                            std::min(tile.y + tile.height, box.whole.y() + box.whole.height());
                        if (top >= bottom) continue;
                        uint8_t* base = origin + size_t(box.whole.y() - out.y) * rowBytes +
                                        size_t(box.whole.x() - out.x) * colBytes;
                        mix(box, top - box.whole.y(), bottom - box.whole.y(), base, colBytes, rowBytes,
                            planeOffsets.data());
                    }
                    return kVXNoErr;
                });
            if (err) return VX_LOG_EVENT(err);
        } else if (!covered.isEmpty()) {
            // Other layouts: each box's rectangle read, mixed and written back.
            std::vector<size_t> packed(static_cast<size_t>(colors), 0);
            for (int32_t p = 0; p < colors; ++p)
                packed[size_t(p)] = size_t(p) * sampleBytes;
            for (size_t i = first; i < end; ++i) {
                const TextBox& box = boxes[i];
                if (box.whole.isEmpty()) continue;
                const VXRect r{box.whole.x(), box.whole.y(), box.whole.width(), box.whole.height()};
                const size_t pixelBytes = size_t(colors) * sampleBytes;
                std::vector<uint8_t> pixels(size_t(r.width) * size_t(r.height) * pixelBytes);
                if (VXResult e = VXImageRead2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                    return VX_LOG_EVENT(e);
                mix(box, 0, r.height, pixels.data(), pixelBytes, size_t(r.width) * pixelBytes, packed.data());
                if (VXResult e = VXImageWrite2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                    return VX_LOG_EVENT(e);
            }
        }
        for (size_t i = first; i < end; ++i) {
            boxes[i].patch = QImage();
            PatchPool::instance().give(std::move(boxes[i].block), boxes[i].capacity);
        }
        first = end;
    }
    // No box was mixed: the input alone.
    if (copyPending)
        if (VXResult err = VXCoreFilter::render(output, rect)) return err;
    return kVXNoErr;
}

void VXCoreFilterTextRegister() {
    using P = VXCoreFilterParamSpec;
    vxCoreFilterRegisterWithParams(QStringLiteral("VXCoreFilterText"), [] { return new VXCoreFilterText(); },
                                   {P{"TextElements", "string", {}, false, 0, 0, ""},
                                    P{"HiddenTextIDs", "string", {}, false, 0, 0, ""},
                                    P{"Placement", "string", {}, false, 0, 0, ""}});
}

// ---- bundle -----------------------------------------------------------------------------

VXCoreStackBundleText::VXCoreStackBundleText() {
    VXCoreFilterTextRegister();
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterText"), -1);
}

VXCoreTextSettingsCollection VXCoreStackBundleText::textSettings() const {
    VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? VXCoreTextSettingsCollection::fromString(item->paramString("TextElements"))
                : VXCoreTextSettingsCollection();
}

bool VXCoreStackBundleText::setTextSettings(const VXCoreTextSettingsCollection& collection) {
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return false;
    return item->setParamCFString("TextElements", vxstackcf::str(collection.toString()).get());
}

void VXCoreStackBundleText::setTextAreaShown(const QString& id, bool shown) {
    {
        std::lock_guard<std::mutex> lock(mHiddenMutex);
        if (shown == !mHidden.contains(id)) return;
        if (shown)
            mHidden.removeAll(id);
        else
            mHidden.append(id);
    }
    invalidate(3, 0);
}

bool VXCoreStackBundleText::isTextAreaShown(const QString& id) const {
    std::lock_guard<std::mutex> lock(mHiddenMutex);
    return !mHidden.contains(id);
}

void VXCoreStackBundleText::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                          VXCoreFilter* filter, VXCoreImage*) {
    QString hidden;
    {
        std::lock_guard<std::mutex> lock(mHiddenMutex);
        hidden = mHidden.join(QLatin1Char('\n'));
    }
    filter->setParamCFString("HiddenTextIDs", vxstackcf::str(hidden).get());
    const VXCoreStackCtrlr* stack = stackCtrlr();
    const QString placement =
        stack ? textPlacementString(stack->layerPlacement(), stack->layerPlacementOrigin()) : QString();
    filter->setParamCFString("Placement", vxstackcf::str(placement).get());
}
