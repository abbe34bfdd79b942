/*
 * Checks the page geometry of the print controller without printing anything. Small builders make
 * settings for a fixed cell size or a contact sheet, and layout() feeds them to the static
 * computeCellLayout(), whose pixel results are compared in points after dividing by kScale. The
 * page set test works on a live printer between beginRun() and endRun(), changing orientation,
 * settings and page range step by step. The last test covers fitting a caption to a width.
 */
#include <gtest/gtest.h>

#include <QPrinter>

#include "vx/framework/VXConfig.h"
#include "vxprintcontroller.h"

namespace {
// Pixels per point at 300 dpi, about 4.167: a cell of 360 points is 1500 pixels wide.
constexpr double kScale = 300.0 / 72.0;

// Unit 0 takes the size as inches, 1 as centimetres. The mode stays at its default.
VXPrintAreaSettings single(double w, double h, int unit = 0) {
    VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
    s.mSize = QSizeF(w, h);
    s.mSizeUnit = unit;
    return s;
}
// A captions value of 1 reserves caption height, 0 reserves none.
VXPrintAreaSettings contact(int columns, uint32_t captions = 1) {
    VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
    s.mMode = kVXPrintAreaModeContact;
    s.mColumns = columns;
    s.mCaptionFlags = captions;
    return s;
}
// Margin and caption go in as points, while the caption height in the result is in pixels.
VXPrintCellLayout layout(const VXPrintAreaSettings& s, double wPt, double hPt, double leftMargin = 18,
                         double caption = 20) {
    const QRectF pt(0, 0, wPt, hPt);
    const QRectF px(0, 0, wPt * kScale, hPt * kScale);
    return VXPrintController::computeCellLayout(s, px, pt, leftMargin, caption);
}
} // namespace

TEST(VXPrintLayout, CellsOfAPage) {
    struct Case {
        const char* what;
        VXPrintAreaSettings settings;
        double w, h, margin;
        // A 0 here means the count is not compared.
        int rows, columns;
        double cellW, cellH; // points
    };
    // Worked example: 5x7 in is 360 x 504 points. On a 756 x 576 area, 756 / 360 = 2.1 gives two
    // columns and 576 / 504 = 1.14 gives one row.
    const Case cases[] = {
        {"5x7 in on 8x10.5 portrait", single(5, 7), 576, 756, 18, 1, 1, 360, 504},
        {"5x7 in on 10.5x8 landscape", single(5, 7), 756, 576, 18, 1, 2, 360, 504},
        {"8x10 in clipped to a 4x5 area", single(8, 10), 288, 360, 18, 1, 1, 288, 360},
        {"12.7 x 17.78 cm is 5x7 in", single(12.7, 17.78, 1), 576, 756, 18, 1, 1, 360, 504},
        {"contact, margin 18", contact(5), 576, 756, 18, 0, 5, 106, 106},
        {"contact, margin 0", contact(5), 576, 756, 0, 0, 5, 111, 111},
        // A stored size of -1 x -1 (never set): the whole printable area.
        {"size not set", single(-1, -1), 576, 756, 18, 1, 1, 576, 756},
        {"zero size", single(0, 7), 576, 756, 18, 1, 1, 576, 756},
        // More columns than points: cells of one point, never zero.
        {"contact, 2000 columns", contact(2000), 576, 756, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const VXPrintCellLayout L = layout(c.settings, c.w, c.h, c.margin);
        EXPECT_NEAR(L.cellSize.width() / kScale, c.cellW, 0.01) << c.what;
        EXPECT_NEAR(L.cellSize.height() / kScale, c.cellH, 0.01) << c.what;
        if (c.rows) {
            EXPECT_EQ(L.rows, c.rows) << c.what;
        }
        if (c.columns) {
            EXPECT_EQ(L.columns, c.columns) << c.what;
        }
        EXPECT_EQ(L.origins.size(), L.rows * L.columns) << c.what;
        EXPECT_GE(L.rows, 1) << c.what;
        // Every cell lies on the page.
        for (const QPointF& o : L.origins) {
            EXPECT_GE(o.x(), 0) << c.what;
            EXPECT_LE(o.x() + L.cellSize.width(), c.w * kScale + 0.01) << c.what;
            EXPECT_LE(o.y() + L.cellSize.height() + L.captionHeight, c.h * kScale + 0.01) << c.what;
        }
    }
}

TEST(VXPrintLayout, CaptionsAndGaps) {
    const VXPrintCellLayout with = layout(contact(5, 1), 576, 756, 18, 20);
    const VXPrintCellLayout without = layout(contact(5, 0), 576, 756, 18, 20);
    EXPECT_NEAR(with.captionHeight, 20 * kScale, 1e-9);
    EXPECT_EQ(without.captionHeight, 0);
    // A captioned row takes 20 + 106 = 126 points, so 756 / 126 gives 6 rows; without captions 756
    // / 106 = 7.1 gives 7. The first quotient is a whole number, so a rounding difference could
    // tip it to 5.
    EXPECT_EQ(with.rows, int(756 * kScale / ((20 + 106) * kScale)));
    EXPECT_EQ(without.rows, int(756 / 106.0));
    // Equal gaps around and between the cells of a row.
    const double gx = with.origins.at(0).x();
    // Five cells of 106 points leave 576 - 530 = 46 points, split into six gaps of about 7.67.
    // Origins run row by row: index 4 ends the first row and index 5 starts the second.
    EXPECT_NEAR(with.origins.at(1).x() - with.origins.at(0).x() - with.cellSize.width(), gx, 1e-6);
    EXPECT_NEAR(576 * kScale - (with.origins.at(4).x() + with.cellSize.width()), gx, 1e-6);
    // Rows are caption + cell + gap apart.
    const double gy = with.origins.at(0).y();
    EXPECT_NEAR(with.origins.at(5).y() - with.origins.at(0).y(),
                with.captionHeight + with.cellSize.height() + gy, 1e-6);
    // A page without printable area has no cells.
    EXPECT_TRUE(
        VXPrintController::computeCellLayout(contact(5), QRectF(), QRectF(), 0, 20).origins.isEmpty());
}

TEST(VXPrintLayout, PageSetsFollowThePrinter) {
    VXPrintController controller;
    // The log channel follows the diagnostics configuration.
    VXConfig::sharedInstance()->setValueInt(QStringLiteral("print"), QStringLiteral("print_log_level"), 3);
    EXPECT_EQ(printLogParams().level, 3);
    VXConfig::sharedInstance()->setValueInt(QStringLiteral("print"), QStringLiteral("print_log_level"), 0);
    EXPECT_EQ(printLogParams().level, 0);
    EXPECT_EQ(controller.photosPerPage(), 1); // without printer
    controller.beginRun();
    QPrinter* printer = controller.printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
    printer->setResolution(300);
    // Letter less quarter-inch margins: 8 x 10.5 in.
    VXPrintAreaSettings s = single(2.5, 3.5);
    // A cell is 180 x 252 points. Portrait, 576 x 756, holds 3 across and exactly 3 down, so 9;
    // landscape, 756 x 576, holds 4 across and 2 down, so 8. The new orientation counts without
    // setting the area again.
    controller.setPrintAreaSettings(s);
    EXPECT_EQ(controller.photosPerPage(), 9);
    printer->setPageOrientation(QPageLayout::Landscape);
    EXPECT_EQ(controller.photosPerPage(), 8);
    // 20 photos at 8 a page fill 2.5 pages, rounded up to 3. With no range set on the printer, the
    // set spans all of them.
    VXPrintPageSet set = controller.pageSet(20);
    EXPECT_EQ(set.pageCount, 3);
    EXPECT_EQ(set.perPage, 8);
    EXPECT_EQ(set.fromPage, 1);
    EXPECT_EQ(set.toPage, 3);
    printer->setFromTo(2, 2);
    set = controller.pageSet(20);
    EXPECT_EQ(set.fromPage, 2);
    EXPECT_EQ(set.toPage, 2);
    // One photo per page: one page per photo whatever the cells.
    s.mPhotoPerPage = true;
    controller.setPrintAreaSettings(s);
    // By cells, three photos would fit on one page of 8; the flag makes it three pages of one.
    set = controller.pageSet(3);
    EXPECT_EQ(set.pageCount, 3);
    EXPECT_EQ(set.perPage, 1);
    EXPECT_TRUE(controller.isOnePhotoPerPage());
    // No items: still one page (an empty one) without one photo per page.
    s.mPhotoPerPage = false;
    controller.setPrintAreaSettings(s);
    EXPECT_EQ(controller.pageSet(0).pageCount, 1);
    controller.endRun();
}

TEST(VXPrintLayout, CaptionsShrinkThenElide) {
    int size = 0;
    const QString shortName = QStringLiteral("a.jpg");
    EXPECT_EQ(VXPrintController::elideCaption(shortName, 300, &size), shortName);
    EXPECT_EQ(size, 9); // measured at 10, drawn one point smaller
    const QString longName = QStringLiteral("a_really_long_file_name_from_a_camera_card_0001.jpg");
    // At width 60 the name is still too long at size 7, so an ellipsis (U+2026) replaces part of
    // its middle and both the start and the file extension stay readable.
    const QString drawn = VXPrintController::elideCaption(longName, 60, &size);
    EXPECT_EQ(size, 7);
    EXPECT_NE(drawn, longName);
    EXPECT_TRUE(drawn.contains(QChar(0x2026)));
    EXPECT_TRUE(drawn.startsWith('a'));
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("jpg")));
}
