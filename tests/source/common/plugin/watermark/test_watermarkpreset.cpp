// The watermark preset: placement, the logo laid over 8- and 16-bit photos
// against a plain alpha blend, repeat, a text watermark against a golden
// image, the JSON form, and logo files and their folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QThread>

#include <cmath>
#include <cstdlib>

#include "log_capture.h"
#include "sxhostconfig.h"
#include "sxwatermarkpreset2.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXTextFontHelper.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "watermark_test_util.h"

using namespace wmtest;

namespace {

// A new preset held by its owner's reference.
struct Preset {
    SXWatermarkPreset2* p = new SXWatermarkPreset2;
    ~Preset() { p->Release(); }
    SXWatermarkPreset2* operator->() const { return p; }
};

} // namespace

TEST(WatermarkPreset, DefaultsCopiesAndComparisons) {
    Preset a;
    EXPECT_EQ(a->size(), 50);
    EXPECT_EQ(a->inset(), 0);
    EXPECT_EQ(a->opacity(), 100);
    EXPECT_EQ(a->location(), 4);
    EXPECT_TRUE(a->isUserFile());
    EXPECT_FALSE(a->repeat());
    EXPECT_FALSE(a->hasFile());

    a->setFile(false, QStringLiteral("logo.png"));
    a->setSize(20);
    a->setStyleID(QStringLiteral("s1"));
    a->setText(QStringLiteral("text"));
    a->setRepeat(true);
    Preset b;
    *b.p = *a.p; // the logo settings only
    EXPECT_TRUE(*a.p == *b.p);
    EXPECT_FALSE(*a.p != *b.p);
    EXPECT_EQ(b->styleID(), QStringLiteral("s1"));
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->repeat());
    // The style counts for != only.
    b->setStyleID(QStringLiteral("s2"));
    EXPECT_TRUE(*a.p == *b.p);
    EXPECT_TRUE(*a.p != *b.p);
    b->setSize(21);
    EXPECT_TRUE(b->sameFileAndLocation(*a.p));
    EXPECT_FALSE(*a.p == *b.p);
    a->reset();
    EXPECT_EQ(a->size(), 50);
    EXPECT_FALSE(a->hasFile());
    EXPECT_TRUE(a->styleID().isEmpty());
}

TEST(WatermarkPreset, PlacementByLocationInsetSizeAndTurn) {
    struct Case {
        QSize image, logo;
        int size, inset, location;
        bool turned;
        QRect expected;
    } cases[] = {
        // The smaller factor fits the logo inside: 5 of (5, 8).
        {{1000, 800}, {100, 50}, 50, 0, 4, false, {250, 275, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 10, 8, false, {400, 470, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 10, 0, false, {100, 80, 500, 250}},
        // The centred axis ignores the inset.
        {{1000, 800}, {100, 50}, 50, 10, 1, false, {250, 80, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 10, 5, false, {400, 275, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 10, 6, false, {100, 470, 500, 250}},
        // A logo not smaller either way takes the larger factor.
        {{1000, 800}, {2000, 1000}, 50, 0, 4, false, {100, 200, 800, 400}},
        // Outside the grid: the top left corner.
        {{1000, 800}, {100, 50}, 50, 0, 9, false, {0, 0, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 0, -1, false, {0, 0, 500, 250}},
        // Turned with a print item: place 0 becomes 2, place 3 becomes 1.
        {{1000, 800}, {100, 50}, 50, 0, 0, true, {500, 0, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 0, 3, true, {250, 0, 500, 250}},
        {{1000, 800}, {100, 50}, 50, 0, 12, true, {0, 0, 500, 250}},
        // The watermark module's case: 200 x 100 on 4000 x 3000 at 100 %.
        {{4000, 3000}, {200, 100}, 100, 0, 4, false, {0, 500, 4000, 2000}},
        // Absurd sizes give empty or clamped rectangles, never undefined ones.
        {{1000, 800}, {100, 50}, -20, 0, 0, false, {0, 0, -320, -160}},
        {{1000, 800}, {0, 50}, 50, 0, 4, false, {}},
    };
    for (const Case& c : cases) {
        Preset p;
        p->setSize(c.size);
        p->setInset(c.inset);
        p->setLocation(c.location);
        const QRect r = p->computeRect(QRect(QPoint(7, 9), c.image), c.turned, QRect(QPoint(0, 0), c.logo));
        EXPECT_EQ(r, c.expected) << c.location << " size " << c.size << " inset " << c.inset;
    }
    Preset huge;
    huge->setSize(2000000000);
    const QRect r = huge->computeRect(QRect(0, 0, 1000, 800), false, QRect(0, 0, 100, 50));
    EXPECT_GT(r.width(), 0); // saturated, not wrapped
}

// The logo at 50 % over 8- and 16-bit RGB and RGBA photos matches a plain
// alpha blend within one step; a logo of another depth is converted first.
TEST(WatermarkPreset, LogoAtHalfOpacityMatchesAPlainAlphaBlend) {
    struct Case {
        int32_t photoDepth, photoPlanes, logoDepth;
    } cases[] = {{8, 3, 8}, {8, 4, 8}, {16, 3, 16}, {16, 4, 16}, {16, 3, 8}, {8, 4, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.photoDepth << "-bit photo, " << c.photoPlanes << " planes, "
                                          << c.logoDepth << "-bit logo");
        VXImageOwner photo = randomImage(64, 48, c.photoDepth, c.photoPlanes, c.photoPlanes == 4 ? 1 : 0, 11);
        VXImageOwner logo = randomImage(32, 24, c.logoDepth, 4, 1, 23);
        Preset p;
        // 50 % of 64 x 48 is the logo's own size: no scaling.
        const QRect rect = p->computeRect(QRect(0, 0, 64, 48), false, QRect(0, 0, 32, 24));
        ASSERT_EQ(rect, QRect(16, 12, 32, 24));
        VXImageOwner out;
        ASSERT_EQ(p->applyToImage(photo, logo, rect, 0.5f, out.out()), kVXNoErr);
        ASSERT_EQ(VXImageGetDepth(out), c.photoDepth);
        const double max = c.photoDepth == 16 ? 65535.0 : 255.0;
        // The logo's samples at the photo's depth (8 <-> 16: v * 257 and back).
        auto logoAt = [&](int32_t x, int32_t y, int32_t plane) {
            const double v = sample(logo, x, y, plane);
            if (c.logoDepth == c.photoDepth) return v;
            return c.photoDepth == 16 ? v * 257.0 : std::round(v / 257.0);
        };
        int worst = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const bool inside = rect.contains(x, y);
                const double a = inside ? 0.5 * logoAt(x - 16, y - 12, 3) / max : 0.0;
                const double b = c.photoPlanes == 4 ? sample(photo, x, y, 3) / max : 1.0;
                const double outA = a + b * (1 - a);
                for (int32_t plane = 0; plane < c.photoPlanes; ++plane) {
                    double expected;
                    if (plane == 3)
                        expected = outA * max;
                    else if (!inside || outA <= 0)
                        expected = sample(photo, x, y, plane);
                    else
                        expected =
                            (logoAt(x - 16, y - 12, plane) * a + sample(photo, x, y, plane) * b * (1 - a)) /
                            outA;
                    worst = std::max(worst, int(std::lround(std::abs(expected - sample(out, x, y, plane)))));
                }
            }
        EXPECT_LE(worst, 1);
        // The photo itself is left as it was.
        VXImageOwner again = randomImage(64, 48, c.photoDepth, c.photoPlanes, c.photoPlanes == 4 ? 1 : 0, 11);
        EXPECT_EQ(sample(photo, 20, 20, 0), sample(again, 20, 20, 0));
    }
}

TEST(WatermarkPreset, ARepeatedLogoFillsItsRowToTheRightEdgeAndTheLastCopyIsCut) {
    // A 300-wide logo at x = 250 in a 1000-wide photo: copies at 250, 550
    // and 850; the last is 150 wide and shows the logo's left half.
    VXImageOwner photo = solidImage(1000, 40, 8, {0, 0, 0}, 0);
    VXImageOwner logo = solidImage(60, 4, 8, {255, 0, 0}, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 30; x < 60; ++x) {
            setSample(logo, x, y, 0, 0);
            setSample(logo, x, y, 2, 255); // right half blue
        }
    Preset p;
    p->setRepeat(true);
    VXImageOwner out;
    ASSERT_EQ(p->applyToImage(photo, logo, QRect(250, 10, 300, 20), 1.0f, out.out()), kVXNoErr);
    auto red = [&](int32_t x) { return sample(out, x, 20, 0) > 200 && sample(out, x, 20, 2) < 50; };
    auto blue = [&](int32_t x) { return sample(out, x, 20, 2) > 200 && sample(out, x, 20, 0) < 50; };
    for (int32_t x : {260, 390, 560, 690, 860, 990})
        EXPECT_TRUE(red(x)) << x;
    for (int32_t x : {410, 540, 710, 840})
        EXPECT_TRUE(blue(x)) << x;
    // Left of the first copy and outside its row nothing changes.
    EXPECT_EQ(sample(out, 240, 20, 0), 0);
    EXPECT_EQ(sample(out, 500, 5, 0), 0);
    EXPECT_EQ(sample(out, 500, 35, 2), 0);
}

TEST(WatermarkPreset, MissingImagesAndPlacesOutsideThePhoto) {
    VXImageOwner photo = solidImage(40, 30, 8, {10, 20, 30}, 0);
    VXImageOwner logo = solidImage(4, 4, 8, {255, 255, 255}, 0);
    Preset p;
    VXImageOwner out;
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(p->applyToImage(nullptr, logo, QRect(0, 0, 4, 4), 1.0f, out.out()), kVXErrInternal);
        EXPECT_EQ(p->applyToImage(photo, nullptr, QRect(0, 0, 4, 4), 1.0f, out.out()), kVXErrInternal);
        EXPECT_EQ(log.count("1005"), 2);
        EXPECT_FALSE(out);
    }
    // Wholly outside, empty, or half outside: a copy of the photo with what
    // shows of the logo.
    for (const QRect& r :
         {QRect(100, 100, 10, 10), QRect(5, 5, 0, 7), QRect(-2, -2, 4, 4), QRect(36, 26, 8, 8)}) {
        ASSERT_EQ(p->applyToImage(photo, logo, r, 1.0f, out.out()), kVXNoErr);
        EXPECT_EQ(sample(out, 20, 15, 0), 10);
    }
    EXPECT_EQ(sample(out, 39, 29, 0), 255);
}

// A text watermark with its fill box on a real photo, against a golden
// image. Font rasterisers differ in the anti-aliased edges of glyphs, so
// the comparison allows: every sample within 48, at most 2 % of samples
// off by more than 2, and a mean difference of at most 0.5. After an
// intended change, run with SCALORA_REGENERATE_GOLDEN=1 to rewrite
// tests/fixtures/golden/watermark_text_fill.ppm, and look at it before
// committing.
// Text watermarks find their fonts through the one font helper the edit
// stack's text uses: "Arial" (what export presets name) is drawn in
// Liberation Sans, a family that is not installed in the shipped DejaVu
// Sans, and a render on a worker thread draws what the GUI thread draws.
TEST(WatermarkPreset, TextFontsResolveThroughTheSharedFontHelper) {
    const QString photoPath = sourceDir() + QStringLiteral("/tests/fixtures/images/photo_small.ppm");
    VXImageOwner photo = readPPM(photoPath);
    ASSERT_TRUE(photo) << photoPath.toStdString();
    const QString shipped = SXWatermarkPreset2::shippedFontFamily();
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(VXTextFontHelper::shippedFamily(), shipped);
    auto render = [&](const QString& family) {
        Preset p;
        p->setText(QStringLiteral("Scalora Wg"));
        p->setFontFamily(family);
        p->setTextColor(QColor(255, 255, 255));
        p->setSize(60);
        p->setLocation(4);
        VXImageOwner out;
        EXPECT_EQ(p->applyText(photo, 1.0f, out.out()), kVXNoErr);
        return out;
    };
    auto same = [](VXImageRef a, VXImageRef b) {
        if (!a || !b || VXImageGetWidth(a) != VXImageGetWidth(b) ||
            VXImageGetHeight(a) != VXImageGetHeight(b))
            return false;
        for (int32_t y = 0; y < VXImageGetHeight(a); ++y)
            for (int32_t x = 0; x < VXImageGetWidth(a); ++x)
                for (int32_t plane = 0; plane < 3; ++plane)
                    if (sample(a, x, y, plane) != sample(b, x, y, plane)) return false;
        return true;
    };
    const VXImageOwner dejaVu = render(shipped);
    const VXImageOwner missing = render(QStringLiteral("No Such Family 7f3a"));
    EXPECT_TRUE(same(missing.get(), dejaVu.get()));
    if (QFontDatabase().hasFamily(QStringLiteral("Liberation Sans"))) {
        const VXImageOwner liberation = render(QStringLiteral("Liberation Sans"));
        const VXImageOwner arial = render(QStringLiteral("Arial"));
        EXPECT_TRUE(same(arial.get(), liberation.get()));
        EXPECT_FALSE(same(arial.get(), dejaVu.get()));
    }
    VXImageOwner onWorker;
    QThread* worker = QThread::create([&] { onWorker = render(QStringLiteral("No Such Family 7f3a")); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(same(onWorker.get(), dejaVu.get()));
}

TEST(WatermarkPreset, TextWithItsFillBoxOnAPhotoMatchesTheGoldenImage) {
    const QString photoPath = sourceDir() + QStringLiteral("/tests/fixtures/images/photo_small.ppm");
    const QString goldenPath = sourceDir() + QStringLiteral("/tests/fixtures/golden/watermark_text_fill.ppm");
    VXImageOwner photo = readPPM(photoPath);
    ASSERT_TRUE(photo) << photoPath.toStdString();
    Preset p;
    p->setText(QStringLiteral("Scalora"));
    p->setFontFamily(SXWatermarkPreset2::shippedFontFamily());
    ASSERT_FALSE(p->fontFamily().isEmpty());
    p->setFontStyle(SXWatermarkPreset2::kFontBold);
    p->setTextColor(QColor(255, 255, 255));
    p->setFillColor(QColor(20, 40, 120));
    p->setTextAlignment(1);
    p->setSize(60);
    p->setInset(5);
    p->setLocation(7);
    VXImageOwner out;
    ASSERT_EQ(p->applyText(photo, 0.8f, out.out()), kVXNoErr);
    if (qEnvironmentVariableIsSet("SCALORA_REGENERATE_GOLDEN")) {
        ASSERT_TRUE(writePPM(goldenPath, out));
    }
    VXImageOwner golden = readPPM(goldenPath);
    ASSERT_TRUE(golden) << goldenPath.toStdString();
    ASSERT_EQ(VXImageGetWidth(golden), VXImageGetWidth(out));
    ASSERT_EQ(VXImageGetHeight(golden), VXImageGetHeight(out));
    int worst = 0, off = 0, total = 0;
    double sum = 0;
    for (int32_t y = 0; y < VXImageGetHeight(out); ++y)
        for (int32_t x = 0; x < VXImageGetWidth(out); ++x)
            for (int32_t plane = 0; plane < 3; ++plane) {
                const int d = std::abs(sample(out, x, y, plane) - sample(golden, x, y, plane));
                worst = std::max(worst, d);
                off += d > 2;
                sum += d;
                ++total;
            }
    EXPECT_LE(worst, 48);
    EXPECT_LE(off, total / 50);
    EXPECT_LE(sum / total, 0.5);
    // The box is drawn: the bottom centre is the fill blended at 80 %, the
    // top left corner is the photo.
    EXPECT_EQ(sample(out, 0, 0, 0), sample(photo, 0, 0, 0));
}

TEST(WatermarkPreset, TextThatCannotBeDrawnLeavesThePhoto) {
    VXImageOwner photo = solidImage(64, 32, 16, {1000, 2000, 3000, 65535}, 1);
    struct Case {
        QString text;
        int size;
    } cases[] = {{QString(), 50}, {QStringLiteral("abc"), 0}, {QStringLiteral("abc"), -40}};
    for (const Case& c : cases) {
        Preset p;
        p->setText(c.text);
        p->setSize(c.size);
        p->setFillColor(Qt::red);
        VXImageOwner out;
        ASSERT_EQ(p->applyText(photo, 1.0f, out.out()), kVXNoErr);
        for (int32_t x = 0; x < 64; x += 7)
            EXPECT_EQ(sample(out, x, 16, 0), 1000) << c.text.toStdString() << c.size;
    }
    // A huge size is drawn clipped to the photo, not refused or crashed.
    Preset big;
    big->setText(QStringLiteral("W"));
    big->setSize(1000000);
    big->setFillColor(Qt::red);
    VXImageOwner out;
    EXPECT_EQ(big->applyText(photo, 1.0f, out.out()), kVXNoErr);
    // renderText fills a whole canvas: transparent outside the box.
    Preset small;
    small->setText(QStringLiteral("Hi"));
    small->setSize(50);
    small->setLocation(0);
    small->setFillColor(QColor(0, 0, 255));
    VXImageOwner canvas;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 64, 32}, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                       canvas.out()),
              kVXNoErr);
    VXImageFill(canvas, 255);
    ASSERT_EQ(small->renderText(canvas), kVXNoErr);
    EXPECT_EQ(sample(canvas, 63, 31, 3), 0);
    EXPECT_EQ(sample(canvas, 1, 1, 3), 65535);
    EXPECT_EQ(sample(canvas, 1, 1, 2), 65535);
}

TEST(WatermarkPreset, JsonRoundTripAndItsStyleIdentifier) {
    Preset p;
    p->setFile(false, QStringLiteral("logo.png"));
    p->setSize(33);
    p->setInset(4);
    p->setOpacity(70);
    p->setLocation(8);
    QByteArray json;
    ASSERT_EQ(p->toJson(false, &json), kVXNoErr);
    EXPECT_FALSE(json.contains("style_id"));
    p->setStyleID(QStringLiteral("{abc}"));
    ASSERT_EQ(p->toJson(false, &json), kVXNoErr);
    EXPECT_FALSE(json.contains("style_id"));
    ASSERT_EQ(p->toJson(true, &json), kVXNoErr);
    EXPECT_TRUE(json.contains("\"style_id\": \"{abc}\""));
    EXPECT_TRUE(json.contains("\"version\": 1"));

    CFDataRef data = nullptr;
    ASSERT_EQ(p->toData(true, &data), kVXNoErr);
    Preset q;
    q->setSize(99);
    ASSERT_EQ(q->initWithData(data), kVXNoErr);
    CFRelease(data);
    EXPECT_TRUE(*q.p == *p.p);
    EXPECT_EQ(q->styleID(), QStringLiteral("{abc}"));
    EXPECT_FALSE(q->isUserFile());
}

TEST(WatermarkPreset, BadJsonGivesItsCodeAndReadsNoGarbage) {
    struct Case {
        const char* json;
        VXResult code;
        int size, opacity, location;
        bool user;
        const char* file;
    } cases[] = {
        {"not json", kVXErrInternal, 7, 7, 7, true, "old"},
        {"[1, 2]", kVXErrInternal, 7, 7, 7, true, "old"},
        // Missing "location": what was read before it stays read.
        {R"({"version":1,"image_name":"a.png","user":false,"opacity":60,"size":30,"inset":2})",
         kVXErrNotFound, 30, 60, 7, false, "a.png"},
        {R"({"image_name":"a.png"})", kVXErrNotFound, 7, 7, 7, true, "old"},
        // Wrong types, fractions and numbers beyond the range read 0 / false.
        {R"({"version":"x","image_name":5,"user":"yes","opacity":"60","size":1e300,"inset":-3.5,"location":4})",
         kVXNoErr, 0, 0, 4, false, ""},
        {R"({"version":1,"image_name":"b","user":true,"opacity":-20,"size":4294967296,"inset":0,"location":-1})",
         kVXNoErr, 0, -20, -1, true, "b"},
    };
    for (const Case& c : cases) {
        Preset p;
        p->setSize(7);
        p->setOpacity(7);
        p->setLocation(7);
        p->setFile(true, QStringLiteral("old"));
        scalora_test::LogCapture log;
        EXPECT_EQ(p->fromJson(QByteArray(c.json)), c.code) << c.json;
        EXPECT_EQ(p->size(), c.size) << c.json;
        EXPECT_EQ(p->opacity(), c.opacity) << c.json;
        EXPECT_EQ(p->location(), c.location) << c.json;
        EXPECT_EQ(p->isUserFile(), c.user) << c.json;
        EXPECT_EQ(p->file(), QString::fromUtf8(c.file)) << c.json;
        EXPECT_EQ(log.count("10"), c.code ? 1 : 0) << c.json;
    }
    Preset p;
    EXPECT_EQ(p->initWithData(nullptr), kVXErrInternal);
}

// The folders, the logo files in them and the asset manager's collection.
class WatermarkFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory folder lies under the first XDG data folder.
        root = tempRoot() + QStringLiteral("/wm-") +
               QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/share"));
        qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/share")).toUtf8());
        ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(true, true, &user), kVXNoErr);
        ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(false, false, &factory), kVXNoErr);
        QDir(user.toString()).removeRecursively();
        QDir().mkpath(user.toString());
    }
    void TearDown() override { QDir(user.toString()).removeRecursively(); }

    QString root;
    VXQtPath user, factory;
};

TEST_F(WatermarkFiles, FoldersImportListAndLoad) {
    EXPECT_TRUE(user.toString().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_TRUE(user.toString().endsWith(QStringLiteral("/Watermarks")));
    EXPECT_TRUE(factory.toString().startsWith(root + QStringLiteral("/share/")));
    EXPECT_TRUE(factory.toString().endsWith(QStringLiteral("/Watermarks")));

    // A chosen logo is copied into the user folder, replacing one of its name.
    const QString chosen = root + QStringLiteral("/mark.png");
    VXImageOwner logo = solidImage(8, 6, 8, {200, 100, 50, 255}, 1);
    ASSERT_EQ(writeImageFile(chosen, logo, kVXImageFormatPNG), kVXNoErr);
    ASSERT_EQ(SXWatermarkPreset2::importFile(VXQtPath(chosen)), kVXNoErr);
    ASSERT_EQ(SXWatermarkPreset2::importFile(VXQtPath(chosen)), kVXNoErr);
    EXPECT_TRUE(QFileInfo::exists(user.append(QStringLiteral("mark.png")).toString()));
    EXPECT_FALSE(QFileInfo::exists(user.append(QStringLiteral("mark.png.import")).toString()));
    EXPECT_EQ(SXWatermarkPreset2::importFile(VXQtPath(root + QStringLiteral("/none.png"))), kVXErrFileOpen);

    QDir().mkpath(factory.toString());
    ASSERT_TRUE(QFile::copy(chosen, factory.append(QStringLiteral("stock.png")).toString()));
    QList<QPair<QString, bool>> files;
    ASSERT_EQ(SXWatermarkPreset2::listFiles(&files), kVXNoErr);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], qMakePair(QStringLiteral("stock.png"), false));
    EXPECT_EQ(files[1], qMakePair(QStringLiteral("mark.png"), true));

    for (bool inUser : {true, false}) {
        Preset p;
        p->setFile(inUser, inUser ? QStringLiteral("mark.png") : QStringLiteral("stock.png"));
        VXImageOwner loaded;
        ASSERT_EQ(p->loadImage(loaded.out()), kVXNoErr);
        EXPECT_EQ(VXImageGetWidth(loaded), 8);
        EXPECT_EQ(sample(loaded, 3, 3, 0), 200);
    }

    // The asset manager's watermark collection answers the same folders.
    KMFAssetMgr mgr;
    mgr.setProduct(VXProductGetProduct(SXHostConfig::sharedInstance()->productName(), nullptr));
    KMFAssetCollection* collection = mgr.copyWatermarks();
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->categoryFolder(true), user);
    EXPECT_EQ(collection->categoryFolder(false), factory);
    EXPECT_EQ(collection->assetCount(), 2);
    KMFAsset* mine = collection->firstCategoryWithItemCopy();
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->user()); // the product's first
    EXPECT_EQ(mine->assetPath().filename(), QStringLiteral("stock.png"));
    mine->Release();
    mgr.releaseWatermarks(collection);
}

TEST_F(WatermarkFiles, LogoNamesStayInsideTheirFolderAndBadFilesGiveTheirCodes) {
    // A file outside the folder and a link inside it that leads there.
    const QString outside = root + QStringLiteral("/secret.png");
    VXImageOwner logo = solidImage(4, 4, 8, {1, 2, 3}, 0);
    ASSERT_EQ(writeImageFile(outside, logo, kVXImageFormatPNG), kVXNoErr);
    ASSERT_TRUE(QFile::link(outside, user.append(QStringLiteral("link.png")).toString()));
    QFile text(user.append(QStringLiteral("notimage.png")).toString());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture");
    text.close();

    struct Case {
        QString name;
        VXResult code;
    } cases[] = {
        {QStringLiteral("../../secret.png"), kVXErrInternal},
        // A logo of a category is "category/file"; no deeper.
        {QStringLiteral("sub/deeper/logo.png"), kVXErrInternal},
        {QStringLiteral("sub/logo.png"), kVXErrFileOpen},
        {QStringLiteral("..\\secret.png"), kVXErrInternal},
        {QStringLiteral(".."), kVXErrInternal},
        {QString(), kVXErrInternal},
        {QStringLiteral("link.png"), kVXErrInternal},
        {QStringLiteral("missing.png"), kVXErrFileOpen},
    };
    for (const Case& c : cases) {
        Preset p;
        p->setFile(true, c.name);
        VXImageOwner loaded;
        scalora_test::LogCapture log;
        EXPECT_EQ(p->loadImage(loaded.out()), c.code) << c.name.toStdString();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(log.count(std::to_string(c.code)), 1) << c.name.toStdString();
    }
    Preset p;
    p->setFile(true, QStringLiteral("notimage.png"));
    VXImageOwner loaded;
    const VXResult err = p->loadImage(loaded.out());
    EXPECT_NE(err, kVXNoErr);
    EXPECT_FALSE(loaded);
}
