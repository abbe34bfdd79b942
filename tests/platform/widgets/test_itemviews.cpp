// The item-view helpers of the widget library: the sorting proxy orders
// names as a person reads them and slides itself between a view and its
// model; tinted and selected icon images keep the shape they were made from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSortFilterProxyModel.h"

namespace {

QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "vx_itemviews_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

QStringList column(const QAbstractItemModel* model) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString();
    return out;
}

// A 16 x 16 icon: a filled square in the middle, transparent around it.
QIcon squareIcon() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            image.setPixelColor(x, y, QColor(90, 90, 90));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TEST(TessolSortFilterProxyModel, SortsNamesNaturallyAndSitsBetweenViewAndModel) {
    ensureApp();
    QStandardItemModel model;
    for (const char* name : {"Style 10", "style 2", "Alpha", "Style 1", "beta"})
        model.appendRow(new QStandardItem(QString::fromLatin1(name)));
    QListView view;
    view.setModel(&model);
    TessolSortFilterProxyModel* proxy = TessolSortFilterProxyModel::setModelAndSort(&view);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(view.model(), proxy);
    EXPECT_EQ(proxy->sourceModel(), &model);
    EXPECT_EQ(proxy->parent(), &view);
    EXPECT_EQ(column(proxy), (QStringList{"Alpha", "beta", "Style 1", "style 2", "Style 10"}));
    // Rows added later take their place.
    model.appendRow(new QStandardItem("Style 3"));
    EXPECT_EQ(column(proxy), (QStringList{"Alpha", "beta", "Style 1", "style 2", "Style 3", "Style 10"}));

    QListView empty;
    EXPECT_EQ(TessolSortFilterProxyModel::setModelAndSort(&empty), nullptr);
    EXPECT_EQ(TessolSortFilterProxyModel::setModelAndSort(nullptr), nullptr);
}

TEST(VXWidgetsIcons, TintedAndSelectedImagesKeepTheShape) {
    ensureApp();
    const QIcon plain = squareIcon();
    struct Case {
        const char* what;
        QIcon icon;
        QIcon::Mode mode;
    };
    const QIcon red = VXWidgetsGenerateColorIcon(plain, QColor(220, 40, 40));
    QIcon selected = plain;
    VXWidgetsGenerateIconSelectedPixmaps(selected);
    const Case cases[] = {
        {"tinted red", red, QIcon::Normal},
        {"selected", selected, QIcon::Selected},
    };
    const QColor original = plain.pixmap(16, 16).toImage().pixelColor(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = c.icon.pixmap(QSize(16, 16), c.mode).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);   // outside stays clear
        EXPECT_EQ(image.pixelColor(8, 8).alpha(), 255); // the square stays
        EXPECT_NE(image.pixelColor(8, 8), original);
    }
    const QColor tinted = red.pixmap(16, 16).toImage().pixelColor(8, 8);
    EXPECT_GT(tinted.red(), tinted.green() + 60);
    const QColor bright = selected.pixmap(QSize(16, 16), QIcon::Selected).toImage().pixelColor(8, 8);
    EXPECT_GT(bright.lightness(), original.lightness());
    // The normal image of the selected icon is the one it had.
    EXPECT_EQ(selected.pixmap(16, 16).toImage().pixelColor(8, 8), original);
    // Nothing to tint: the icon as it was.
    EXPECT_TRUE(VXWidgetsGenerateColorIcon(QIcon(), Qt::red).isNull());
    QIcon none;
    VXWidgetsGenerateIconSelectedPixmaps(none);
    EXPECT_TRUE(none.isNull());
}

TEST(VXWidgetsIcons, PresetResourceHasItsGlyph) {
    ensureApp();
    const QIcon icon = VXWidgetsLoadIcon(":/VXWidgets/Files/VXPreset.png", ":/VXWidgets/Files/VXPreset.png");
    EXPECT_FALSE(icon.isNull());
}
