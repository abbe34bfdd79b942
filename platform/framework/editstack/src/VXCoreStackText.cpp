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

#include <algorithm>
#include <unordered_map>
#include <cmath>

#include "VXCoreFilterRegistry.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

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
    const double w = imageSize.width(), h = imageSize.height();
    if (!(std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w < 1e6 && h < 1e6))
        imageSize = QSizeF();
}

bool VXCoreStackSettingsForTextElement::operator==(const VXCoreStackSettingsForTextElement& o) const {
    return id == o.id && html == o.html && relativeRect == o.relativeRect && zOrder == o.zOrder &&
           textOpacity == o.textOpacity && backgroundFill == o.backgroundFill &&
           backgroundColor == o.backgroundColor && backgroundOpacity == o.backgroundOpacity;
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

void VXCoreDrawTextElement(const VXCoreStackSettingsForTextElement& element, const QSizeF& imageSize,
                           double scale, const QPointF& origin, QImage* image) {
    if (!image || image->isNull() || !(scale > 0)) return;
    const QRectF frame = element.frameIn(imageSize);
    if (frame.isEmpty()) return;
    std::unique_ptr<QTextDocument> doc(VXCoreNewTextDocument());
    doc->documentLayout()->setPaintDevice(&textLayoutDevice());
    doc->setDefaultFont(VXCoreDefaultTextFont(imageSize.height()));
    doc->setDocumentMargin(0);
    VXCoreSetTextHTML(doc.get(), element.html);
    VXTextFontHelper::resolveFonts(doc.get());
    const double fontScale = element.fontScaleFor(imageSize);
    if (fontScale != 1.0) VXCoreScaleTextFontSizes(doc.get(), fontScale);
    doc->setTextWidth(frame.width());

    QPainter painter(image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(-origin);
    painter.scale(scale, scale);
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

// The part of the image a box covers, its pixels mixed over it: the box
// drawn in sRGB, converted into the image's colour space, then laid over it
// by its coverage.
template <typename T>
void textMixOver(std::vector<T>& pixels, int32_t colors, const std::vector<uint16_t>& text, int32_t count) {
    const double top = sizeof(T) == 1 ? 255.0 : 65535.0;
    for (int32_t i = 0; i < count; ++i) {
        const double a = text[size_t(i) * 4 + 3] / 65535.0;
        if (a <= 0) continue;
        for (int32_t c = 0; c < colors; ++c) {
            const double t = text[size_t(i) * 4 + size_t(c < 3 ? c : 0)] / 65535.0 * top;
            T& v = pixels[size_t(i) * size_t(colors) + size_t(c)];
            v = T(std::lround(std::clamp(v * (1.0 - a) + t * a, 0.0, top)));
        }
    }
}

// The shown pixels of interleaved 16-bit RGBA `text` converted from `from`
// to `to`. A box has few colours (its text's, its background's and the
// blends of its glyphs' edges): each colour is converted once, which gives
// the same samples as converting every pixel, as the conversion works
// pixel by pixel. Transparent pixels are left as they are.
VXResult textToWorkingSpace(VXColorProfileRef from, VXColorProfileRef to, std::vector<uint16_t>* text,
                            int32_t count) {
    std::unordered_map<uint64_t, uint32_t> index;
    std::vector<uint16_t> colours;
    std::vector<uint32_t> of(size_t(count), UINT32_MAX);
    // Runs of one colour are the rule: the last one is looked at first.
    uint64_t lastKey = UINT64_MAX;
    uint32_t last = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t* t = text->data() + size_t(i) * 4;
        if (t[3] == 0) continue;
        const uint64_t key = uint64_t(t[0]) << 32 | uint64_t(t[1]) << 16 | uint64_t(t[2]);
        if (key != lastKey) {
            const auto [at, added] = index.emplace(key, uint32_t(colours.size() / 4));
            if (added) colours.insert(colours.end(), {t[0], t[1], t[2], 65535});
            lastKey = key;
            last = at->second;
        }
        of[size_t(i)] = last;
    }
    if (colours.empty()) return kVXNoErr;
    const int32_t n = int32_t(colours.size() / 4);
    VXImageOwner view;
    if (VXResult err = VXImageCreateMemory(VXRect{0, 0, n, 1}, 16, 4, kVXColorSpaceRGB, 1, colours.data(), 0,
                                           view.out()))
        return err;
    if (VXResult err =
            VXColorProfileConvertProfile2(from, to, view.get(), view.get(), VXRect{0, 0, n, 1}, 1, 0))
        return err;
    for (int32_t i = 0; i < count; ++i) {
        if (of[size_t(i)] == UINT32_MAX) continue;
        const uint16_t* c = colours.data() + size_t(of[size_t(i)]) * 4;
        std::copy_n(c, 3, text->data() + size_t(i) * 4);
    }
    return kVXNoErr;
}

} // namespace

VXResult VXCoreFilterText::render(VXImageRef output, const VXRectF& rect) {
    if (VXResult err = VXCoreFilter::render(output, rect)) return err;
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect in = input->bounds();
    const VXRect out = VXImageGetBounds(output);
    const double scale = scaleFactor() > 0 ? scaleFactor() : 1.0;
    const QSizeF size100(in.width / scale, in.height / scale);
    const VXCoreTextSettingsCollection c =
        VXCoreTextSettingsCollection::fromString(paramString("TextElements"));
    const QStringList hidden = paramString("HiddenTextIDs").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int32_t colors = VXImageGetNumPlanes(output) - VXImageGetTransparency(output);
    const bool sixteen = VXImageGetDepth(output) == 16;
    VXColorProfileOwner srgb, working;
    if (colors == 3) {
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()))
            return VX_LOG_EVENT(err);
        if (colorProfile())
            working.reset(VXColorProfileRetain(colorProfile()));
        else if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()))
            return VX_LOG_EVENT(err);
    }
    for (const VXCoreStackSettingsForTextElement* e : c.inZOrder()) {
        if (hidden.contains(e->id)) continue;
        // The box at this scale, on the output's pixels.
        const QRectF f = e->frameIn(size100);
        const QRectF at(in.x + f.x() * scale, in.y + f.y() * scale, f.width() * scale, f.height() * scale);
        const QRect whole = at.toAlignedRect().intersected(QRect(out.x, out.y, out.width, out.height));
        if (whole.isEmpty()) continue;
        QImage patch(whole.size(), QImage::Format_ARGB32_Premultiplied);
        if (patch.isNull()) return VX_LOG_EVENT(kVXErrNoMemory);
        patch.fill(Qt::transparent);
        VXCoreDrawTextElement(*e, size100, scale, QPointF(whole.x() - in.x, whole.y() - in.y), &patch);
        // Unpremultiplied 16-bit RGBA of the patch.
        const int32_t count = whole.width() * whole.height();
        std::vector<uint16_t> text(size_t(count) * 4);
        for (int32_t y = 0; y < whole.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(patch.constScanLine(y));
            for (int32_t x = 0; x < whole.width(); ++x) {
                const QRgb p = qUnpremultiply(row[x]);
                uint16_t* t = &text[(size_t(y) * size_t(whole.width()) + size_t(x)) * 4];
                t[0] = uint16_t(qRed(p) * 257);
                t[1] = uint16_t(qGreen(p) * 257);
                t[2] = uint16_t(qBlue(p) * 257);
                t[3] = uint16_t(qAlpha(p) * 257);
            }
        }
        const VXRect r{whole.x(), whole.y(), whole.width(), whole.height()};
        if (colors == 3) {
            if (VXResult err = textToWorkingSpace(srgb.get(), working.get(), &text, count))
                return VX_LOG_EVENT(err);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                uint16_t* t = &text[size_t(i) * 4];
                t[0] = uint16_t(std::lround(0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2]));
            }
        }
        if (sixteen) {
            std::vector<uint16_t> pixels(size_t(count) * size_t(colors));
            if (VXResult err = VXImageRead2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                return VX_LOG_EVENT(err);
            textMixOver(pixels, colors, text, count);
            if (VXResult err = VXImageWrite2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                return VX_LOG_EVENT(err);
        } else {
            std::vector<uint8_t> pixels(size_t(count) * size_t(colors));
            if (VXResult err = VXImageRead2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                return VX_LOG_EVENT(err);
            textMixOver(pixels, colors, text, count);
            if (VXResult err = VXImageWrite2(output, r, 0, colors - 1, pixels.data(), 0, 0))
                return VX_LOG_EVENT(err);
        }
    }
    return kVXNoErr;
}

void VXCoreFilterTextRegister() {
    using P = VXCoreFilterParamSpec;
    vxCoreFilterRegisterWithParams(QStringLiteral("VXCoreFilterText"), [] { return new VXCoreFilterText(); },
                                   {P{"TextElements", "string", {}, false, 0, 0, ""},
                                    P{"HiddenTextIDs", "string", {}, false, 0, 0, ""}});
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
}
