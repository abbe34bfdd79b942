// The asset picker tree: its width is the scroll bar's plus the icon area,
// its height grows with the first four categories and never passes half the
// active main window, and only rows with an icon report a choice.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/VXTheme.h"
#include "vxassettreeview.h"

namespace {

// The pixmap is the icon's only source, so its size is the size the icon can offer. The 64 point
// rows the tests expect rest on this.
QIcon assetIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

// A header row per name (user flag in user + 1), each holding one row of
// `iconsPerHeader` icons of 64 points; with topLevelIcon a first icon row
// of its own at the top level.
VXAssetTreeViewModel* pickerModel(const QStringList& headers, bool topLevelIcon = false,
                                  int iconsPerHeader = 2) {
    // The caller owns the returned model. The tests hold it in a unique_ptr declared after the
    // view, so the model goes first and the view is still there to let go of it.
    auto* model = new VXAssetTreeViewModel();
    // This row pushes the headers down by one: with it, index(0, 0) is the circle and index(1, 0)
    // the first header.
    if (topLevelIcon) {
        auto* circle = new QStandardItem(assetIcon(64), "circle");
        circle->setData(QStringLiteral("circle-data"), Qt::UserRole + 1);
        model->appendRow(circle);
    }
    for (int h = 0; h < headers.size(); ++h) {
        auto* header = new QStandardItem(headers.at(h));
        // Headers alternate, starting with a stock one: for {"Stock", "Mine"}, h = 0 stores false
        // and h = 1 stores true.
        header->setData(h % 2 == 1, Qt::UserRole + 1);
        QList<QStandardItem*> icons;
        for (int i = 0; i < iconsPerHeader; ++i) {
            auto* icon = new QStandardItem(assetIcon(64), QStringLiteral("%1-%2").arg(headers.at(h)).arg(i));
            icon->setData(QStringLiteral("data %1 %2").arg(h).arg(i), Qt::UserRole + 1);
            icons << icon;
        }
        // The list goes in as one row with a column per icon, so index(0, 1, header) is the second
        // icon. More icons make the row wider, not the category higher.
        header->appendRow(icons);
        model->appendRow(header);
    }
    return model;
}

// Measures with the view's own font, because the expected heights have to follow whatever font the
// test machine gives the view.
int headerTextHeight(const VXAssetTreeView& view, const QString& text) {
    return QFontMetrics(view.font()).boundingRect(text).height();
}

} // namespace

TEST(VXAssetTreeView, WidthIsTheScrollBarsPlusTheIconArea) {
    VXAssetTreeView view;
    // Asked once without a model and again with one, since the width must not depend on the
    // contents.
    EXPECT_EQ(view.sizeHint().width(), view.verticalScrollBar()->sizeHint().width() + 256);
    std::unique_ptr<VXAssetTreeViewModel> model(pickerModel({"A", "B"}));
    view.setModel(model.get());
    EXPECT_EQ(view.sizeHint().width(), view.verticalScrollBar()->sizeHint().width() + 256);
    EXPECT_EQ(view.minimumSizeHint(), view.sizeHint());
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Icon3");
}

TEST(VXAssetTreeView, HeightGrowsWithTheFirstFourCategoriesOnly) {
    struct Case {
        int headers;
        int counted; // headers whose rows add to the height
    };
    // The counts lie below the limit of four, on it, just past it and well past it.
    for (const Case c : {Case{1, 1}, Case{4, 4}, Case{5, 4}, Case{7, 4}}) {
        SCOPED_TRACE(c.headers);
        QStringList names;
        for (int i = 0; i < c.headers; ++i)
            names << QStringLiteral("Category %1").arg(i);
        VXAssetTreeView view;
        std::unique_ptr<VXAssetTreeViewModel> model(pickerModel(names));
        view.setModel(model.get());
        // Only the height stops at four categories. The header count goes on, so seven headers are
        // reported as 7.
        EXPECT_EQ(view.measuredHeaderCount(), c.headers);
        // A category adds its header text plus one icon row. With a text height of 17, seven
        // headers give 4 * (17 + 64) = 324. The names differ only in their digit, so the first one
        // stands for the rest.
        EXPECT_EQ(view.measuredHeight(), c.counted * (headerTextHeight(view, names.first()) + 64));
        EXPECT_EQ(view.sizeHint().height(), view.measuredHeight());
        // Headers span the row; every item is open.
        EXPECT_TRUE(view.isFirstColumnSpanned(0, QModelIndex()));
        // The last header is checked because with 5 or 7 categories it lies past the four that are
        // measured, and it must be open all the same.
        EXPECT_TRUE(view.isExpanded(model->index(c.headers - 1, 0)));
    }
}

TEST(VXAssetTreeView, HeightNeverPassesHalfTheActiveWindow) {
    TessolMainWindow window;
    // Only the height matters here: half of 200 is the 100 expected below.
    window.resize(500, 200);
    TessolMainWindow::setActiveWindow(&window);
    ASSERT_EQ(TessolMainWindow::activeWindow(), &window);
    VXAssetTreeView view;
    std::unique_ptr<VXAssetTreeViewModel> model(pickerModel({"A", "B", "C", "D"}));
    view.setModel(model.get());
    // Makes sure there is something to cut: four icon rows alone come to 4 * 64 = 256.
    ASSERT_GT(view.measuredHeight(), 100);
    EXPECT_EQ(view.sizeHint().height(), 100);
    // The active window is state shared beyond this test. It is cleared while the window still
    // exists, so that later size hints are not measured against it.
    TessolMainWindow::setActiveWindow(nullptr);
}

TEST(VXAssetTreeView, OnlyIconRowsReportTheChosenAsset) {
    VXAssetTreeView view;
    std::unique_ptr<VXAssetTreeViewModel> model(pickerModel({"Stock", "Mine"}, true));
    view.setModel(model.get());
    // The spy is made after setModel, so a signal sent while the model is being set does not
    // count.
    QSignalSpy spy(&view, &VXAssetTreeView::currentAssetChanged);
    struct Case {
        const char* what;
        QModelIndex index;
        bool emits;
        QString category;
        bool user;
        QString asset;
        QString data;
    };
    const QModelIndex stock = model->index(1, 0);
    const QModelIndex mine = model->index(2, 0);
    // Each case moves to another index than the one before it. Setting the same index twice would
    // change nothing and so report nothing.
    const Case cases[] = {
        {"header", stock, false, {}, false, {}, {}},
        {"stock icon", model->index(0, 1, stock), true, "Stock", false, "Stock-1", "data 0 1"},
        {"user icon", model->index(0, 0, mine), true, "Mine", true, "Mine-0", "data 1 0"},
        {"other header", mine, false, {}, false, {}, {}},
        {"top-level icon", model->index(0, 0), true, {}, false, "circle", "circle-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spy.clear();
        view.setCurrentIndex(c.index);
        // This has to be an ASSERT, because the checks below read the first recorded signal.
        ASSERT_EQ(spy.size(), c.emits ? 1 : 0);
        if (!c.emits) continue;
        // The category and the user flag come from the header above the icon, the name and data
        // from the icon itself. "user icon" gives "Mine", true, "Mine-0" and "data 1 0". A
        // top-level icon has no header, which leaves the category empty and the flag false.
        EXPECT_EQ(spy.at(0).at(0).toString(), c.category);
        EXPECT_EQ(spy.at(0).at(1).toBool(), c.user);
        EXPECT_EQ(spy.at(0).at(2).toString(), c.asset);
        EXPECT_FALSE(qvariant_cast<QIcon>(spy.at(0).at(3)).isNull());
        EXPECT_EQ(spy.at(0).at(4).value<QVariant>().toString(), c.data);
    }
    // selectFirst makes the top-level first entry current.
    view.setCurrentIndex(stock);
    // Drops the signal of the last case. The current index was moved to a header first, so that
    // selectFirst has a real change to report.
    spy.clear();
    view.selectFirst();
    EXPECT_EQ(view.currentIndex(), model->index(0, 0));
    EXPECT_EQ(spy.size(), 1);
}

TEST(VXAssetTreeViewModel, SizeHintsFollowTheIconOrTheHeaderText) {
    std::unique_ptr<VXAssetTreeViewModel> model(pickerModel({"Header"}, true));
    // A font of its own on the header item shows that the height is taken from the item's font.
    QFont font;
    font.setPointSize(14);
    model->item(1)->setFont(font);
    EXPECT_EQ(model->index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(64, 64));
    const QSize header = model->index(1, 0).data(Qt::SizeHintRole).toSize();
    EXPECT_EQ(header.width(), 64);
    EXPECT_EQ(header.height(), QFontMetrics(font).boundingRect("Header").height());
}

TEST(VXAssetTreeViewItemDelegate, FramesOnlyHoveredOrSelectedIconRows) {
    std::unique_ptr<VXAssetTreeViewModel> model(pickerModel({"Header"}, true));
    VXAssetTreeViewItemDelegate delegate;
    struct Case {
        const char* what;
        QModelIndex index;
        QStyle::State state;
        bool framed;
    };
    const Case cases[] = {
        {"selected icon", model->index(0, 0), QStyle::State_Enabled | QStyle::State_Selected, true},
        {"hovered icon", model->index(0, 0), QStyle::State_Enabled | QStyle::State_MouseOver, true},
        {"plain icon", model->index(0, 0), QStyle::State_Enabled, false},
        {"selected header", model->index(1, 0), QStyle::State_Enabled | QStyle::State_Selected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh black image per case keeps a frame drawn by an earlier case out of the later
        // checks.
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 80, 80);
        option.state = c.state;
        delegate.paint(&painter, option, c.index);
        // Painting has to be finished before the pixels are read.
        painter.end();
        // The frame runs along the edges in the accent colour.
        EXPECT_EQ(image.pixelColor(40, 0) == VXTheme::ACCENT_COLOR, c.framed);
        // (40, 0) is the middle of the top edge and (0, 40) that of the left edge, so both a
        // horizontal and a vertical side are checked.
        EXPECT_EQ(image.pixelColor(0, 40) == VXTheme::ACCENT_COLOR, c.framed);
    }
}
