// The "Add to Album" tree: over a real catalog (nesting, natural order, a
// failing fetch, the cascade a model menu makes of it, a title chosen
// itself) and over albums made in memory for what a catalog cannot hold
// (an album inside two albums, child keys naming nothing, cycles).

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QTest>

#include <vector>

#include "albumstestsupport.h"
#include "bralbummenumodel.h"
#include "vx/widgets/TessolMenus.h"

namespace {

QStringList describeMenu(QMenu* menu, const QString& indent = QString()) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        out << indent + a->text();
        if (a->menu()) out << describeMenu(a->menu(), indent + "  ");
    }
    return out;
}

class AlbumMenuCatalog : public AlbumCatalogTest {};

TEST_F(AlbumMenuCatalog, NestedAlbumsInNaturalOrderAndTheCascadeOfAModelMenu) {
    const VXExploreKey trips = makeAlbum("Trips", VXExploreKey(), {keyOf(0)});
    const VXExploreKey y2023 = makeAlbum("2023", trips, {});
    const VXExploreKey coast = makeAlbum("Coast", y2023, {keyOf(1)});
    makeAlbum("Album 10", VXExploreKey(), {});
    makeAlbum("Album 2", VXExploreKey(), {});
    makeAlbum("album 3", VXExploreKey(), {});
    BRAlbumMenuModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList tree{"Album 2", "album 3", "Album 10", "Trips", "  2023", "    Coast"};
    EXPECT_EQ(describeAlbumTree(model), tree);
    EXPECT_EQ(model.columnCount(), 1);

    // Every index leads back to its album, and to its parent.
    const QModelIndex coastIndex = model.indexForKey(coast);
    ASSERT_TRUE(coastIndex.isValid());
    EXPECT_EQ(model.keyForIndex(coastIndex), coast);
    EXPECT_EQ(model.keyForIndex(coastIndex.parent()), y2023);
    EXPECT_EQ(model.keyForIndex(coastIndex.parent().parent()), trips);
    EXPECT_FALSE(coastIndex.parent().parent().parent().isValid());
    EXPECT_EQ(model.keyForIndex(QModelIndex()), VXExploreKey());
    EXPECT_EQ(model.data(coastIndex, Qt::DecorationRole), QVariant());

    // The menu cascades the same way; a title with sub-albums is an entry
    // of its own when titles can be chosen.
    TessolModelMenu menu;
    menu.setTitleTriggering(true);
    menu.setEntryObjectName("entry");
    menu.setModel(&model);
    EXPECT_EQ(describeMenu(&menu), tree);
    QList<VXExploreKey> chosen;
    QObject::connect(&menu, &TessolModelMenu::activated,
                     [&](const QModelIndex& i) { chosen << model.keyForIndex(i); });
    for (QAction* a : menu.findChildren<QAction*>("entry"))
        if (a->text() == "Coast" || a->text() == "Trips") a->trigger();
    EXPECT_EQ(chosen, (QList<VXExploreKey>{trips, coast}));

    // A click on a title with sub-albums chooses that album and closes the
    // menus, as a click on any entry does.
    chosen.clear();
    menu.popup(QPoint(10, 10));
    QAction* tripsTitle = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Trips") tripsTitle = a;
    ASSERT_TRUE(tripsTitle && tripsTitle->menu());
    const QPoint at = menu.actionGeometry(tripsTitle).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(chosen, QList<VXExploreKey>{trips});
    EXPECT_FALSE(menu.isVisible());
    // Without title triggering the click only opens the sub-menu.
    chosen.clear();
    menu.setTitleTriggering(false);
    menu.popup(QPoint(10, 10));
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                      menu.actionGeometry(menu.actions().last()).center());
    EXPECT_TRUE(chosen.isEmpty());
    menu.hide();

    // A new album shows after the next rebuild, not before.
    makeAlbum("Album 1", VXExploreKey(), {});
    EXPECT_EQ(model.rowCount(), 4);
    model.rebuild();
    EXPECT_EQ(describeAlbumTree(model).first(), "Album 1");
}

TEST_F(AlbumMenuCatalog, AnEmptyCatalogOrAFailedFetchGivesNoRows) {
    BRAlbumMenuModel empty;
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_FALSE(empty.index(0, 0).isValid());

    makeAlbum("Trips", VXExploreKey(), {});
    BRAlbumMenuModel failing(
        [](std::vector<VXExploreAlbum*>* albums) {
            albums->push_back(
                static_cast<VXExploreAlbum*>(VXExploreBaseItem::create(kVXExploreItemStaticAlbum)));
            return kVXErrDiskFull;
        },
        nullptr);
    EXPECT_EQ(failing.rowCount(), 0);
    EXPECT_FALSE(failing.index(0, 0).isValid());
}

// Albums made in memory: name, parent GUID and the child keys as read.
struct MemoryAlbum {
    QString guid;
    QString name;
    QString parent;
    QStringList children;
};

BRAlbumMenuModel::AlbumSource source(const QList<MemoryAlbum>& rows) {
    return [rows](std::vector<VXExploreAlbum*>* albums) {
        for (const MemoryAlbum& row : rows) {
            auto* a =
                static_cast<VXExploreAlbum*>(VXExploreBaseItem::create(kVXExploreItemStaticAlbum, row.guid));
            a->setName(row.name);
            a->setParentGuid(row.parent);
            QList<VXExploreKey> keys;
            for (const QString& c : row.children)
                keys << VXExploreKey(c, 0, kVXExploreItemStaticAlbum);
            a->setChildren(keys);
            albums->push_back(a);
        }
        return kVXNoErr;
    };
}

TEST(AlbumMenuModel, SharedAlbumsUnknownChildrenAndCycles) {
    const QList<MemoryAlbum> rows{
        {"a", "A", "", {"x", "ghost"}},
        {"b", "B", "", {"x"}},
        {"x", "X", "a", {"y"}},
        {"y", "Y", "x", {}},
        // Each inside the other, with no top-level album above them.
        {"c1", "Cycle 1", "c2", {"c2"}},
        {"c2", "Cycle 2", "c1", {"c1"}},
    };
    BRAlbumMenuModel model(source(rows), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(describeAlbumTree(model), (QStringList{"A", "  X", "    Y", "B", "  X", "    Y"}));
    // Each shown place of X answers its own parent.
    for (int top = 0; top < 2; ++top) {
        const QModelIndex parent = model.index(top, 0);
        const QModelIndex x = model.index(0, 0, parent);
        EXPECT_EQ(model.keyForIndex(x).value(), "x");
        EXPECT_EQ(x.parent(), parent) << top;
        EXPECT_EQ(model.index(0, 0, x).parent(), x) << top;
    }
}

} // namespace
