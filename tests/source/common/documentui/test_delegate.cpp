// The trees' item delegate: plain items drawn as the styled delegate draws
// them; a badge and a colour dot drawn at the right; the accent badge on
// selected rows only with more than one icon; badge presses reported (other
// presses reach the base); badge tool tips with the item's as fallback. With
// SCALORA_SCREENSHOT_DIR set, the list is saved as a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>

#include "SXStyledItemDelegate.h"

namespace {

// Checks SXStyledItemDelegate on a real list of four rows. Each test builds its own DelegateView,
// takes a style option for a row from it and asks the delegate's layout for the badge and dot
// rectangles, so that pixel, mouse and help positions follow the layout and are not fixed numbers.
// Painting goes to an off-screen image that shares the viewport's origin, which lets those
// rectangles address pixels directly. Row positions are valid only once the view has been shown
// and its events processed, and the fixture's constructor does both.
QPixmap solid(const QColor& color) {
    QPixmap p(12, 12);
    p.fill(color);
    return p;
}

// The view is the delegate's parent and deletes it, so nothing else may. The member order matters:
// the delegate's initializer needs the view, and the model, declared first, outlives the view that
// shows it.
struct DelegateView {
    QStandardItemModel model;
    QListView view;
    SXStyledItemDelegate* delegate = new SXStyledItemDelegate(&view);

    DelegateView() {
        delegate->setIcon(1, solid(Qt::white));
        // The accent picture for badge 1 is stored under the same id plus the offset. White
        // against blue lets a single pixel tell which of the two was chosen.
        delegate->setIcon(1 + SXStyledItemDelegate::kAccentIdOffset, solid(QColor(0, 120, 255)));
        const struct {
            const char* text;
            int badge;
            const char* badgeTip;
            const char* tip;
            const char* label;
        } rows[] = {
            {"Plain folder", 0, "", "", ""},
            {"Synced folder", 1, "Synced", "A folder", ""},
            {"Labelled", 0, "", "Item tip", "Red"},
            {"Both", 1, "", "Fallback tip", "Green"},
        };
        // Rows 0 to 3 have neither mark, a badge, a label, and both. Row 3's empty badge tip is
        // what the fallback case of the tool tip test relies on.
        for (const auto& r : rows) {
            auto* item = new QStandardItem(QString::fromLatin1(r.text));
            item->setData(r.badge, SXStyledItemDelegate::kBadgeIconRole);
            item->setData(QString::fromLatin1(r.badgeTip), SXStyledItemDelegate::kBadgeToolTipRole);
            item->setData(QString::fromLatin1(r.tip), Qt::ToolTipRole);
            item->setData(QString::fromLatin1(r.label), SXStyledItemDelegate::kColorLabelRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.resize(260, 140);
        view.show();
        QApplication::processEvents();
    }
    // Builds the option a view would pass for this row, with the rectangle in viewport
    // coordinates. Callers that need a selected row add State_Selected themselves.
    QStyleOptionViewItem optionFor(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.widget = &view;
        option.rect = view.visualRect(index);
        option.state |= QStyle::State_Enabled;
        return option;
    }
    QModelIndex row(int r) const { return model.index(r, 0); }
};

QImage paintWith(QStyledItemDelegate* delegate, const QStyleOptionViewItem& option,
                 const QModelIndex& index) {
    // The image reaches from the viewport's origin to the row's bottom right corner: a row at y =
    // 60 that is 20 high gets an image 80 high. Without the added offset, lower rows would be
    // painted outside it.
    QImage image(option.rect.size() + QSize(option.rect.x(), option.rect.y()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    delegate->paint(&painter, option, index);
    return image;
}

} // namespace

TEST(StyledItemDelegate, DrawsPlainItemsAsTheStyledDelegateAndBadgesBeside) {
    DelegateView v;
    QStyledItemDelegate plain;
    const QStyleOptionViewItem option = v.optionFor(v.row(0));
    // Row 0 has no badge and no label, so every pixel must match the base class painting from the
    // same option.
    EXPECT_EQ(paintWith(&plain, option, v.row(0)), paintWith(v.delegate, option, v.row(0)));

    // A badge and a dot: their rectangles lie inside the row at its right,
    // and the text is elided to leave room for them.
    const auto both = v.delegate->layout(v.optionFor(v.row(3)), v.row(3));
    EXPECT_TRUE(both.custom());
    const QRect rowRect = v.view.visualRect(v.row(3));
    EXPECT_TRUE(rowRect.contains(both.badgeRect));
    EXPECT_TRUE(rowRect.contains(both.dotRect));
    // right() is the last column inside a rectangle, so a strict less-than means that the badge
    // and the dot share no column.
    EXPECT_LT(both.badgeRect.right(), both.dotRect.left());
    const QImage drawn = paintWith(v.delegate, v.optionFor(v.row(3)), v.row(3));
    // The centres are sampled because pixels at the edge of a dot may be blended with the
    // background.
    EXPECT_EQ(QColor(Qt::white).rgb(), drawn.pixel(both.badgeRect.center()));
    EXPECT_EQ(SXStyledItemDelegate::colorForLabel(QStringLiteral("Green")).rgb(),
              drawn.pixel(both.dotRect.center()));

    if (!qEnvironmentVariableIsEmpty("SCALORA_SCREENSHOT_DIR")) {
        v.view.setCurrentIndex(v.row(1));
        QApplication::processEvents();
        v.view.grab().save(qEnvironmentVariable("SCALORA_SCREENSHOT_DIR") + QStringLiteral("/delegate.png"));
    }
}

TEST(StyledItemDelegate, SelectedRowsShowTheAccentBadgeOnlyWithMoreThanOneIcon) {
    DelegateView v;
    QStyleOptionViewItem option = v.optionFor(v.row(1));
    option.state |= QStyle::State_Selected;
    EXPECT_EQ(QColor(0, 120, 255).rgb(), v.delegate->layout(option, v.row(1)).badge.toImage().pixel(2, 2));
    // The option and the row stay the same, so the number of registered icons is the only
    // difference from the check above.
    SXStyledItemDelegate single;
    single.setIcon(1, solid(Qt::white));
    EXPECT_EQ(QColor(Qt::white).rgb(), single.layout(option, v.row(1)).badge.toImage().pixel(2, 2));
    // Icons that cannot be loaded are skipped: no entry, no badge.
    const SXStyledItemDelegate::IconEntry table[] = {{":/no/such/icon.png", 7}, {nullptr, 0}};
    single.addIcons(table);
    EXPECT_EQ(1, single.iconCount());
}

TEST(StyledItemDelegate, BadgePressesAreReportedAndOtherPressesReachTheBase) {
    DelegateView v;
    QSignalSpy clicked(v.delegate, &SXStyledItemDelegate::badgeItemClicked);
    const QStyleOptionViewItem option = v.optionFor(v.row(1));
    const QRect badge = v.delegate->layout(option, v.row(1)).badgeRect;
    QMouseEvent onBadge(QEvent::MouseButtonPress, badge.center(), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    EXPECT_TRUE(v.delegate->editorEvent(&onBadge, &v.model, option, v.row(1)));
    ASSERT_EQ(1, clicked.count());
    EXPECT_EQ(v.row(1), clicked.at(0).at(0).toModelIndex());
    EXPECT_EQ(badge.center(), clicked.at(0).at(1).toPoint());
    // Four pixels in from the top left corner is over the text, away from the marks at the right.
    // The base delegate returns false for a press on an item without a check box.
    const QPoint text = v.view.visualRect(v.row(1)).topLeft() + QPoint(4, 4);
    QMouseEvent elsewhere(QEvent::MouseButtonPress, text, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(v.delegate->editorEvent(&elsewhere, &v.model, option, v.row(1)));
    EXPECT_EQ(1, clicked.count());
    // An item without a badge has nothing to press.
    QMouseEvent plain(QEvent::MouseButtonPress,
                      badge.center() +
                          QPoint(0, v.view.visualRect(v.row(0)).top() - v.view.visualRect(v.row(1)).top()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press is row 1's badge centre moved up by the distance between the two rows, so it hits
    // the same spot within row 0.
    EXPECT_FALSE(v.delegate->editorEvent(&plain, &v.model, v.optionFor(v.row(0)), v.row(0)));
    EXPECT_EQ(1, clicked.count());
}

TEST(StyledItemDelegate, BadgeToolTipsFallBackToTheItems) {
    DelegateView v;
    struct Row {
        int row;
        bool overBadge;
        QString tip;
    } rows[] = {
        {1, true, QStringLiteral("Synced")},
        {1, false, QStringLiteral("A folder")},
        {3, true, QStringLiteral("Fallback tip")}, // an empty badge tip
    };
    for (const Row& r : rows) {
        // The trace reads 11, 10 and 31: the row times ten, plus one when over the badge.
        SCOPED_TRACE(r.row * 10 + r.overBadge);
        const QStyleOptionViewItem option = v.optionFor(v.row(r.row));
        const QRect badge = v.delegate->layout(option, v.row(r.row)).badgeRect;
        const QPoint at = r.overBadge ? badge.center() : option.rect.topLeft() + QPoint(3, 3);
        QHelpEvent event(QEvent::ToolTip, at, v.view.viewport()->mapToGlobal(at));
        EXPECT_TRUE(v.delegate->helpEvent(&event, &v.view, option, v.row(r.row)));
        // The tip text is shared by the whole application and could be left over from the previous
        // pass, so neighbouring rows of the table must expect different texts.
        EXPECT_EQ(r.tip, QToolTip::text());
    }
}
