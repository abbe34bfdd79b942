// Text boxes in the edit stack: a box renders as QTextDocument draws the
// same HTML in Liberation Sans; a family that is not installed renders in
// DejaVu Sans; HTML loads no file; boxes being edited are left out; the
// boxes survive an archive and a bundle change undoes to the same pixels;
// boxes on a flipped layer read as on the layer unflipped.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cmath>

#include "StackTestSupport.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackText.h"
#include "vx/imaging/VXColorProfile.h"

using namespace stacktest;

namespace {

constexpr int32_t W = 320, H = 160;

void ensureApp() {
    static int argc = 1;
    static char name[] = "vx_editstack_text_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = qGuiApp ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    VXTextFontHelper::prime();
}

VXCoreStackSettingsForTextElement box(const QString& id, const QString& html, int32_t z = 0) {
    VXCoreStackSettingsForTextElement e;
    e.id = id;
    e.html = html;
    e.relativeRect = QRectF(0.1, 0.2, 0.8, 0.6);
    e.zOrder = z;
    return e;
}

// The filter over a white 8-bit sRGB image of w x h at `scale`, in sRGB.
QImage renderFilterOn(const VXCoreTextSettingsCollection& c, int32_t w, int32_t h, double scale,
                      const QString& hidden = {}) {
    VXImageOwner white;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, white.out());
    VXImageFill(white.get(), 255);
    VXCoreImageOwner input(VXCoreImage::imageAdoptingVXImage(VXImageRetain(white.get())));
    VXCoreFilterTextRegister();
    VXCoreFilter* made = nullptr;
    EXPECT_EQ(VXCoreFilter::createFilterWithClassName("VXCoreFilterText", &made), kVXNoErr);
    VXCoreFilterOwner filter(made);
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    filter.get()->setColorProfile(srgb.get());
    filter.get()->setScaleFactor(float(scale));
    filter.get()->setParamCFString(
        "TextElements", CFRef<CFStringRef>(VXCFStringCreateFromStd(c.toString().toStdString())).get());
    filter.get()->setParamCFString("HiddenTextIDs",
                                   CFRef<CFStringRef>(VXCFStringCreateFromStd(hidden.toStdString())).get());
    filter.get()->setInputImageAtIndex(input.get(), 0);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(filter.get()->outputImage(&out), kVXNoErr);
    VXCoreImageOwner owner(out);
    QImage result(w, h, QImage::Format_RGB888);
    VXImageRead2(out->vxImage(), VXRect{0, 0, w, h}, 0, 2, result.bits(), size_t(result.bytesPerLine()), 0);
    return result;
}

// The filter over the W x H photo at `scale`.
QImage renderFilter(const VXCoreTextSettingsCollection& c, double scale = 1.0, const QString& hidden = {}) {
    return renderFilterOn(c, int32_t(std::lround(W * scale)), int32_t(std::lround(H * scale)), scale, hidden);
}

// The same HTML drawn by QTextDocument directly, 1 pt to the pixel.
QImage golden(const QString& html, const QRectF& frame) {
    QImage out(W, H, QImage::Format_RGB888);
    out.fill(Qt::white);
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(frame.width());
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.translate(frame.topLeft());
    p.setClipRect(QRectF(QPointF(0, 0), frame.size()));
    doc.drawContents(&p, QRectF(QPointF(0, 0), frame.size()));
    return out;
}

// Mean absolute difference per sample (0 ... 255) and the count of dark
// pixels of `a`.
double meanDiff(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (double(a.width()) * a.height() * 3);
}
int darkPixels(const QImage& a, int below = 128) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) < below;
    return n;
}

const QString kHeadline = QStringLiteral("<p style=\"font-family:'%1'; font-size:40pt; font-weight:bold\">"
                                         "Headline</p>");

} // namespace

TEST(StackText, ABoxRendersAsTheSameHtmlDrawnInLiberationSans) {
    ensureApp();
    ASSERT_TRUE(QFontDatabase().hasFamily("Liberation Sans")) << "fonts-liberation2 is missing";
    VXCoreTextSettingsCollection c;
    c.elements.push_back(box("a", kHeadline.arg("Arial")));
    const QImage drawn = renderFilter(c);
    const QImage expected = golden(kHeadline.arg("Liberation Sans"), QRectF(32, 32, 256, 96));
    // Tolerance: under one level on average (edges of antialiased glyphs
    // round differently through the colour conversion).
    EXPECT_LT(meanDiff(drawn, expected), 1.0);
    EXPECT_GT(darkPixels(drawn), 800);
    // At half scale the layout is the same, only smaller.
    const QImage half = renderFilter(c, 0.5);
    EXPECT_NEAR(double(darkPixels(half)) * 4.0, double(darkPixels(drawn)), darkPixels(drawn) * 0.25);
}

// The settings rendered from smaller pixels of the same photo at 100 % (a
// thumbnail of the photo's settings) scale the type with the picture, as
// the frame scales; settings that do not say what size the type was set
// for, or a picture of other proportions, keep the type's sizes.
TEST(StackText, TypeScalesWithAPictureOfThePhotoAtAnotherResolution) {
    ensureApp();
    VXCoreTextSettingsCollection c;
    VXCoreStackSettingsForTextElement e = box("a", kHeadline.arg("Liberation Sans"));
    e.setFrameIn(e.frameIn(QSizeF(W, H)), QSizeF(W, H));
    EXPECT_EQ(e.imageSize, QSizeF(W, H));
    c.elements.push_back(e);
    const int full = darkPixels(renderFilter(c));
    ASSERT_GT(full, 800);
    // The archive keeps the size; nonsense in it is dropped.
    const VXCoreTextSettingsCollection back = VXCoreTextSettingsCollection::fromString(c.toString());
    ASSERT_EQ(back.elements.size(), 1u);
    EXPECT_EQ(back.elements[0].imageSize, QSizeF(W, H));
    QString bogus = c.toString();
    bogus.replace(QStringLiteral("\"ImageSize\":[320,160]"), QStringLiteral("\"ImageSize\":[-3,1e300]"));
    ASSERT_NE(bogus, c.toString());
    EXPECT_TRUE(VXCoreTextSettingsCollection::fromString(bogus).elements[0].imageSize.isEmpty());

    struct Case {
        const char* name;
        bool sized;
        int32_t w, h;
        double expected; // dark pixels against the full render's
    } cases[] = {
        {"half the pixels, sized", true, W / 2, H / 2, 0.25},
        {"a fifth, sized", true, W / 5 + 1, H / 5, 0.04},
        {"older settings", false, W / 2, H / 2, 0.0}, // the type as large as at 100 %
        {"other proportions", true, W / 2, H, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VXCoreTextSettingsCollection one = c;
        if (!k.sized) one.elements[0].imageSize = QSizeF();
        const int dark = darkPixels(renderFilterOn(one, k.w, k.h, 1.0));
        if (k.expected > 0)
            EXPECT_NEAR(double(dark), full * k.expected, full * k.expected * 0.35);
        else
            EXPECT_GT(dark, full * 0.4); // unscaled type, clipped by its smaller frame
    }
}

TEST(StackText, AFamilyThatIsNotInstalledRendersInDejaVuSans) {
    ensureApp();
    VXCoreTextSettingsCollection missing, dejavu, liberation;
    missing.elements.push_back(box("a", kHeadline.arg("No Such Family 7f3a")));
    dejavu.elements.push_back(
        box("a", kHeadline.arg(VXTextFontHelper::resolveFamily("No Such Family 7f3a"))));
    liberation.elements.push_back(box("a", kHeadline.arg("Liberation Sans")));
    EXPECT_TRUE(VXTextFontHelper::resolveFamily("No Such Family 7f3a").startsWith("DejaVu Sans"));
    const QImage a = renderFilter(missing);
    EXPECT_EQ(meanDiff(a, renderFilter(dejavu)), 0.0);
    EXPECT_GT(meanDiff(a, renderFilter(liberation)), 1.0);
}

TEST(StackText, HtmlLoadsNoFileAndTooLongHtmlIsRefused) {
    ensureApp();
    QTemporaryDir dir;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("red.png");
    ASSERT_TRUE(red.save(path));
    VXCoreTextSettingsCollection c;
    c.elements.push_back(box("a", QStringLiteral("<img src=\"%1\" width=40 height=40>"
                                                 "<img src=\"file://%1\" width=40 height=40>")
                                      .arg(path)));
    const QImage drawn = renderFilter(c);
    int reddish = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = drawn.pixel(x, y);
            reddish += qRed(p) > 200 && qGreen(p) < 60;
        }
    EXPECT_EQ(reddish, 0);

    VXCoreStackSettingsForTextElement e = box("b", "kept");
    EXPECT_FALSE(e.setHTML(QString(VXCoreStackSettingsForTextElement::kMaxHTMLBytes + 1, QLatin1Char('x'))));
    EXPECT_EQ(e.html, QString("kept"));
}

TEST(StackText, StoredValuesOutsideTheirRangesAreClampedAndHiddenBoxesLeftOut) {
    ensureApp();
    const QString text =
        QStringLiteral("[{\"ID\":\"a\",\"HTML\":\"<b>x</b>\",\"Frame\":[\"nan\",0,-1,2],\"TextOpacity\":7,"
                       "\"BackgroundOpacity\":-3},{\"HTML\":\"no id\"},{\"ID\":\"a\",\"HTML\":\"twice\"}]");
    const VXCoreTextSettingsCollection c = VXCoreTextSettingsCollection::fromString(text);
    ASSERT_EQ(c.elements.size(), 1u);
    EXPECT_EQ(c.elements[0].textOpacity, 1.0);
    EXPECT_EQ(c.elements[0].backgroundOpacity, 0.0);
    EXPECT_GT(c.elements[0].relativeRect.width(), 0.0);
    EXPECT_TRUE(VXCoreTextSettingsCollection::fromString("not json").elements.empty());

    VXCoreTextSettingsCollection two;
    two.elements.push_back(box("a", kHeadline.arg("Liberation Sans")));
    auto filled = box("b", "", 1);
    filled.backgroundFill = true;
    filled.backgroundColor = QColor(0, 0, 255);
    two.elements.push_back(filled);
    const QImage both = renderFilter(two);
    // The blue background lies over the text (higher z-order).
    EXPECT_EQ(darkPixels(both, 20), 0);
    EXPECT_EQ(qBlue(both.pixel(W / 2, H / 2)), 255);
    const QImage withoutB = renderFilter(two, 1.0, "b");
    EXPECT_GT(darkPixels(withoutB), 800);
    EXPECT_EQ(meanDiff(renderFilter(two, 1.0, "a\nb"), renderFilter({})), 0.0);
}

TEST(StackText, BoxesSurviveAnArchiveAndTheirChangeUndoesToTheSamePixels) {
    ensureApp();
    VXImageOwner image(makeImage(W, H, 3, 0, [](int32_t, int32_t, int32_t) { return 40000; }));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    stack.get()->loadImage(&params);
    stack.get()->configure();
    auto render = [&](PCStackCtrlr* s) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(s->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr);
        VXCoreImageOwner owner(out);
        return samples(out->vxImage());
    };
    const std::vector<uint16_t> before = render(stack.get());
    VXCoreStackBundleText* bundle = nullptr;
    ASSERT_EQ(stack.get()->makeTextBundle(&bundle), kVXNoErr);
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(stack.get()->targetBundle(), bundle);
    auto* cmd = new VXCoreStackCmdBundleChange(stack.get(), bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    VXCoreTextSettingsCollection c;
    c.elements.push_back(box("a", kHeadline.arg("Liberation Sans")));
    // A spaced box too: its spacing is the element's, not the HTML's.
    c.elements.push_back(box("b", kHeadline.arg("Liberation Sans"), 1));
    c.elements.back().relativeRect = QRectF(0.0, 0.7, 1.0, 0.3);
    c.elements.back().characterSpacing = 40;
    EXPECT_TRUE(bundle->setTextSettings(c));
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->redo(); // the push: the change is made already
    const std::vector<uint16_t> with = render(stack.get());
    EXPECT_NE(with, before);

    CFDataRef data = nullptr;
    ASSERT_EQ(stack.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    PCStackCtrlrOwner loaded(new PCStackCtrlr());
    loaded.get()->loadImage(&params);
    loaded.get()->configure();
    ASSERT_EQ(loaded.get()->loadArchive(archive.get()), kVXNoErr);
    ASSERT_NE(loaded.get()->textBundle(), nullptr);
    EXPECT_EQ(loaded.get()->textBundle()->textSettings().toString(), c.toString());
    EXPECT_EQ(render(loaded.get()), with);

    cmd->undo();
    EXPECT_TRUE(stack.get()->textBundle()->textSettings().elements.empty());
    EXPECT_EQ(render(stack.get()), before);
    cmd->redo();
    EXPECT_EQ(render(stack.get()), with);
    delete cmd;
}

// Underline and line spacing travel in the box's HTML, character spacing
// in the element; each shows in the render at every scale as QTextDocument
// lays it out, and settings written before spacing existed read as
// unspaced and render as before.
TEST(StackText, UnderlineLineSpacingAndCharacterSpacingRenderAndSurviveTheSerialForm) {
    ensureApp();
    const QString two = QStringLiteral("<p style=\"font-family:'Liberation Sans'; font-size:24pt\">Ab</p>"
                                       "<p style=\"font-family:'Liberation Sans'; font-size:24pt\">Ab</p>");
    auto inkOf = [](const QImage& image) {
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        return ink;
    };
    VXCoreTextSettingsCollection plain;
    plain.elements.push_back(box("a", two));
    plain.elements[0].relativeRect = QRectF(0.0, 0.0, 1.0, 1.0);
    const QRect base = inkOf(renderFilter(plain));
    ASSERT_FALSE(base.isEmpty());

    // Character spacing: wider ink, as QTextDocument lays out the same
    // spacing, and the same layout at half scale.
    VXCoreTextSettingsCollection spaced = plain;
    spaced.elements[0].characterSpacing = 100;
    const QImage drawn = renderFilter(spaced);
    const QRect wide = inkOf(drawn);
    EXPECT_GT(wide.width(), base.width() * 3 / 2);
    EXPECT_EQ(wide.height(), base.height());
    QImage expected(W, H, QImage::Format_RGB888);
    {
        expected.fill(Qt::white);
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        device.setDotsPerMeterX(2835);
        device.setDotsPerMeterY(2835);
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&device);
        doc.setDocumentMargin(0);
        doc.setHtml(two);
        VXCoreSetTextCharacterSpacing(&doc, 100);
        doc.setTextWidth(W);
        QPainter p(&expected);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        doc.drawContents(&p, QRectF(0, 0, W, H));
    }
    EXPECT_LT(meanDiff(drawn, expected), 1.0);
    const QRect half = inkOf(renderFilter(spaced, 0.5));
    EXPECT_NEAR(half.width() * 2.0, wide.width(), 4.0);

    // Line spacing and underline from the HTML.
    VXCoreTextSettingsCollection tall = plain;
    tall.elements[0].html = QString(two)
                                .replace("font-size:24pt", "font-size:24pt; text-decoration:underline")
                                .replace("<p ", "<p style=\"line-height:200%\" ");
    const QImage tallImage = renderFilter(tall);
    const QRect tallInk = inkOf(tallImage);
    EXPECT_GT(tallInk.height(), base.height() + 20);
    EXPECT_GT(darkPixels(tallImage), darkPixels(renderFilter(plain)) + 2 * 30);

    // The serial form keeps the spacing; older settings without it read as
    // unspaced and render exactly as the unspaced box.
    const VXCoreTextSettingsCollection back = VXCoreTextSettingsCollection::fromString(spaced.toString());
    ASSERT_EQ(back.elements.size(), 1u);
    EXPECT_EQ(back.elements[0].characterSpacing, 100);
    EXPECT_FALSE(plain.toString().contains("CharacterSpacing"));
    const QString older =
        QStringLiteral("[{\"ID\":\"a\",\"HTML\":%1,\"Frame\":[0,0,1,1]}]")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{two}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    const VXCoreTextSettingsCollection old = VXCoreTextSettingsCollection::fromString(older);
    ASSERT_EQ(old.elements.size(), 1u);
    EXPECT_EQ(old.elements[0].characterSpacing, 0);
    EXPECT_EQ(renderFilter(old), renderFilter(plain));
    // Nonsense is brought into range.
    spaced.elements[0].characterSpacing = 100000;
    EXPECT_EQ(VXCoreTextSettingsCollection::fromString(spaced.toString()).elements[0].characterSpacing,
              VXCoreStackSettingsForTextElement::kMaxCharacterSpacing);
}

// Overlapping boxes of several lines (descenders on the last), with
// backgrounds and opacities, render as QPainter draws them bottom first,
// whatever the number of workers the boxes are drawn on.
TEST(StackText, OverlappingBoxesRenderAsQPainterDrawsThemInZOrder) {
    ensureApp();
    VXCoreTextSettingsCollection c;
    for (int i = 0; i < 12; ++i) {
        VXCoreStackSettingsForTextElement e =
            box(QString::number(i),
                QStringLiteral("<p style=\"font-family:'Liberation Sans'; font-size:%1pt; color:#%2\">"
                               "Top line<br>gjpqy gjpqy</p>")
                    .arg(9 + i % 4 * 3)
                    .arg(QString::number(0x102030 + i * 0x0d0b07, 16).right(6)),
                (i * 5) % 12);
        e.relativeRect = QRectF(0.03 + (i % 4) * 0.21, 0.05 + (i / 4) * 0.26, 0.33, 0.4);
        e.backgroundFill = i % 3 == 1;
        e.backgroundColor = QColor(40 + i * 15, 200 - i * 10, 90);
        e.backgroundOpacity = i % 2 ? 1.0 : 0.5;
        e.textOpacity = i % 4 == 3 ? 0.6 : 1.0;
        c.elements.push_back(e);
    }
    QImage expected(W, H, QImage::Format_RGB888);
    expected.fill(Qt::white);
    for (const VXCoreStackSettingsForTextElement* e : c.inZOrder())
        VXCoreDrawTextElement(*e, QSizeF(W, H), 1.0, QPointF(), &expected);
    const QImage drawn = renderFilter(c);
    int off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 3; ++x)
            off += std::abs(int(drawn.constScanLine(y)[x]) - int(expected.constScanLine(y)[x])) > 12;
    EXPECT_LT(meanDiff(drawn, expected), 0.5);
    EXPECT_LT(off, W * H * 3 / 500);
    EXPECT_GT(darkPixels(drawn, 100), 400);

    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    const VXEffectsRenderOptions kept = options;
    options.threads = 1;
    VXEffectsSetDefaultRenderOptions(options);
    const QImage oneWorker = renderFilter(c);
    VXEffectsSetDefaultRenderOptions(kept);
    EXPECT_EQ(oneWorker, drawn);
}

// Boxes are laid out on the photo as it shows: on a layer flipped or turned
// half round (the Transform tool's flips, a turn of 180 degrees) the
// document shows the text where it was placed and reading as it does on
// the layer untransformed (it was drawn into the layer's pixels and came
// out mirrored with them), and the text follows the next change of the
// layer's transform.
TEST(StackText, BoxesOnAFlippedLayerReadAsOnTheLayerUnflipped) {
    ensureApp();
    VXImageOwner grey(makeImage(W, H, 3, 0, [](int32_t, int32_t, int32_t) { return 40000; }));
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    auto* made = new PCStackCtrlr();
    PCStackCtrlrOwner stack(made);
    VXCoreStackImageParams params;
    params.setBaseImage(grey.get());
    made->loadImage(&params);
    made->configure();
    ASSERT_EQ(doc.get()->addLayer("photo", made), kVXNoErr);
    VXCoreStackBundleText* bundle = nullptr;
    ASSERT_EQ(made->makeTextBundle(&bundle), kVXNoErr);
    ASSERT_NE(bundle, nullptr);
    VXCoreTextSettingsCollection c;
    VXCoreStackSettingsForTextElement e = box("a", kHeadline.arg("Liberation Sans"));
    e.relativeRect = QRectF(0.05, 0.1, 0.6, 0.5); // off the middle: a mirror moves it
    c.elements.push_back(e);
    ASSERT_TRUE(bundle->setTextSettings(c));
    // The composite's colour samples (a transformed layer comes with its
    // transparency).
    auto render = [&] {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr);
        VXCoreImageOwner owner(out);
        if (!out) return std::vector<uint16_t>{};
        const std::vector<uint16_t> all = samples(out->vxImage());
        const size_t planes = size_t(VXImageGetNumPlanes(out->vxImage()));
        std::vector<uint16_t> colour;
        for (size_t i = 0; i + planes <= all.size(); i += planes)
            colour.insert(colour.end(), all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i + 3));
        return colour;
    };
    // Mean difference per sample in 8-bit levels, of pictures of W x H.
    auto difference = [](const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
        if (a.size() != b.size() || a.empty()) return 255.0;
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        return sum / double(a.size()) / 257.0;
    };
    // `a` mirrored left to right (planes interleaved).
    auto mirrored = [](const std::vector<uint16_t>& a) {
        const size_t planes = a.size() / (size_t(W) * H);
        std::vector<uint16_t> out(a.size());
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                for (size_t p = 0; p < planes; ++p)
                    out[(size_t(y) * W + x) * planes + p] = a[(size_t(y) * W + (W - 1 - x)) * planes + p];
        return out;
    };
    const std::vector<uint16_t> upright = render();
    const std::vector<uint16_t> plain(upright.size(), upright.empty() ? 0 : upright.back());
    ASSERT_GT(difference(upright, plain), 1.0) << "the box shows";
    const double mirrorApart = difference(mirrored(upright), upright);
    ASSERT_GT(mirrorApart, 1.0);
    struct Case {
        const char* name;
        bool flipH, flipV;
        double rotation;
    } cases[] = {{"flipped left to right", true, false, 0},
                 {"flipped top to bottom", false, true, 0},
                 {"turned half round", false, false, 180}};
    VXCoreStackLayer* layer = doc.get()->layerAtIndex(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VXLayerTransform t;
        t.flipH = k.flipH;
        t.flipV = k.flipV;
        t.rotation = k.rotation;
        layer->setLayerTransform(t);
        const std::vector<uint16_t> shown = render();
        // Glyph edges drawn through a mirror round a little differently.
        EXPECT_LT(difference(shown, upright), 0.2 * mirrorApart);
    }
    layer->setLayerTransform(VXLayerTransform());
    EXPECT_LT(difference(render(), upright), 0.01);
}
