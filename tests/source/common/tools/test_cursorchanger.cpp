// The cursor changer: every named cursor is a drawn image with its hot spot,
// a path that names no image gives the arrow, and without a widget the
// cursor is only remembered.
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "SXCursorChanger.h"
#include "vx/widgets/TessolCursors.h"
#include "vx/widgets/TessolIcons.h"

// Takes each setter through a pointer to member, then reads the result back both from the changer
// and from the widget it was given. Qt needs a QApplication to exist before the QWidget is built.
TEST(CursorChanger, EveryNamedCursorIsItsDrawnImageWithItsHotSpot) {
    QWidget widget;
    // Declared after the widget, so it is destroyed first and its pointer stays valid for its
    // whole life.
    SXCursorChanger changer(&widget);
    using Op = void (KMFCursorChanger::*)();
    // Row order matters: the picture comparisons after the loop pick images by row index.
    const struct {
        Op op;
        // Hot spot in pixels from the top left; the pointing hand is the one row that isn't {16,
        // 16}.
        QPoint hot;
    } cases[] = {
        {&KMFCursorChanger::SetPanCursor, {16, 16}},
        {&KMFCursorChanger::SetZoomInCursor, {16, 16}},
        {&KMFCursorChanger::SetZoomOutCursor, {16, 16}},
        {&KMFCursorChanger::SetCropCursor, {16, 16}},
        {&KMFCursorChanger::SetTransformCursor, {16, 16}},
        {&KMFCursorChanger::SetTrimCursor, {16, 16}},
        {&KMFCursorChanger::SetArrows0Cursor, {16, 16}},
        {&KMFCursorChanger::SetArrows45Cursor, {16, 16}},
        {&KMFCursorChanger::SetArrows90Cursor, {16, 16}},
        {&KMFCursorChanger::SetArrows135Cursor, {16, 16}},
        {&KMFCursorChanger::SetHandPointingCursor, {6, 3}},
        {&KMFCursorChanger::SetMaskingBugCursor, {16, 16}},
        {&KMFCursorChanger::SetRightMouthCursor, {16, 16}},
        {&KMFCursorChanger::SetLeftMouthCursor, {16, 16}},
        {&KMFCursorChanger::SetRightEyeCursor, {16, 16}},
        {&KMFCursorChanger::SetLeftEyeCursor, {16, 16}},
        {&KMFCursorChanger::SetLineMaskCursor, {16, 16}},
        {&KMFCursorChanger::SetLineMaskClosePathCursor, {16, 16}},
        {&KMFCursorChanger::SetLineMaskFillPathAddCursor, {16, 16}},
        {&KMFCursorChanger::SetLineMaskFillPathRemoveCursor, {16, 16}},
        {&KMFCursorChanger::SetLineMaskAddPointCursor, {16, 16}},
    };
    QList<QImage> seen;
    for (const auto& c : cases) {
        (changer.*c.op)();
        const QCursor cursor = changer.GetCursor();
        // A failed ASSERT leaves the test at once, so the fixed indices used below can't run past
        // the end of a half-filled list.
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_FALSE(cursor.pixmap().isNull());
        EXPECT_EQ(cursor.hotSpot(), c.hot);
        // The widget must have received a drawn cursor too; just its shape is compared here, not
        // its picture.
        EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
        seen << cursor.pixmap().toImage();
    }
    // Each operation draws its own picture (the same picture twice would be
    // a stand-in), except where two names share a shape on purpose.
    EXPECT_NE(seen[1], seen[2]);   // zoom in and out
    EXPECT_NE(seen[12], seen[13]); // right and left mouth
    // Close path against fill path add.
    EXPECT_NE(seen[17], seen[18]);
    struct Shape {
        void (KMFCursorChanger::*op)();
        Qt::CursorShape shape;
    };
    // These three use Qt's built-in shapes, so the shape alone identifies them and there is no
    // pixmap to check.
    for (const Shape& s : {Shape{&KMFCursorChanger::SetBlankCursor, Qt::BlankCursor},
                           Shape{&KMFCursorChanger::SetArrowCursor, Qt::ArrowCursor},
                           Shape{&KMFCursorChanger::SetCrossCursor, Qt::CrossCursor}}) {
        (changer.*s.op)();
        EXPECT_EQ(changer.GetCursor().shape(), s.shape);
    }
}

TEST(CursorChanger, AMissingImageGivesTheArrowAndNoWidgetOnlyRemembers) {
    SXCursorChanger alone;
    alone.SetBlankCursor();
    EXPECT_EQ(alone.GetCursor().shape(), Qt::BlankCursor);
    alone.SetCropCursor();
    EXPECT_EQ(alone.GetCursor().shape(), Qt::BitmapCursor);
    // A null path, an unknown name under the cursor prefix, and a path outside it. The crop cursor
    // is still set on the first pass, so that pass proves a real change to the arrow; the later
    // ones show it stays.
    for (const QString& path :
         {QString(), QStringLiteral(":/VXWidgets/Cursors/NoSuchCursor.png"), QStringLiteral("/etc/passwd")}) {
        alone.SetCursorImage(path, 2, 2);
        EXPECT_EQ(alone.GetCursor().shape(), Qt::ArrowCursor) << path.toStdString();
    }
}

TEST(CursorChanger, EveryCursorTheToolsNameIsDrawnAtBothRatios) {
    const QStringList named = {
        QStringLiteral(":/VXWidgets/Cursors/TOBMouseOverCursor.png"),
        QStringLiteral(":/VXWidgets/Cursors/Level_Cursor.png"),
        QStringLiteral(":/VXWidgets/Cursors/crosshairs_cursor.png"),
        QStringLiteral(":/VXWidgets/Cursors/TransformRotate.png"),
        QStringLiteral(":/VXWidgets/Cursors/TransformTopLeft.png"),
        QStringLiteral(":/VXWidgets/Cursors/ResizePreset.png"),
    };
    // Checked separately because the loop below walks just what paths() returns, and would pass
    // silently over a name missing from it.
    for (const QString& path : named)
        EXPECT_TRUE(TessolCursors::paths().contains(path)) << path.toStdString();
    for (const QString& path : TessolCursors::paths())
        for (qreal ratio : {1.0, 2.0}) {
            const QImage img = TessolCursors::image(path, ratio);
            ASSERT_FALSE(img.isNull()) << path.toStdString();
            // The size is in device pixels: at ratio 2.0 the image must be twice kSize wide.
            EXPECT_EQ(img.width(), qRound(TessolCursors::kSize * ratio));
            // Something is drawn: black ink and a white halo.
            bool ink = false, halo = false;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    // One qualifying pixel is enough to set a flag for good. Nearly opaque pixels
                    // count, so black at alpha 128 sets neither flag, and nor does an opaque
                    // mid-grey of lightness 128.
                    const QColor c = img.pixelColor(x, y);
                    ink = ink || (c.alpha() > 200 && c.lightness() < 60);
                    halo = halo || (c.alpha() > 200 && c.lightness() > 200);
                }
            EXPECT_TRUE(ink && halo) << path.toStdString();
        }
    // The general pixmap loader must resolve cursor paths as well, not just TessolCursors::image.
    EXPECT_FALSE(VXWidgetsLoadPixmap(QStringLiteral(":/VXWidgets/Cursors/Arrows45.png")).isNull());
}
