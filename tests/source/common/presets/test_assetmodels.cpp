// The item models over a real preset store: asset items and their roles,
// drags, taking presets out of categories; the category tree (loading,
// plug-in filters, creating, finding, renaming, drops, deleting, the store's
// announcements); the preset list, the category-and-preset tree and the
// per-camera model behind its proxy.
#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "log_capture.h"
#include "qt_pump.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vxassetmodelcategory.h"
#include "vxassetmodelcategoryandpreset.h"
#include "vxassetmodelpreset.h"

namespace {

// Kept as a QString because the tests save it, search rows for it and pass it to setData(). The
// name has a special meaning at the top level; nested in another category it is an ordinary name,
// which several cases below rely on.
const QString kFavorites = QString::fromLatin1(VXNDPresetCategory::kFavoritesCategoryName);

// Converted from the CF string constant so it can go into the QStringList of plug-in ids that
// categories are saved with.
QString resizeID() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

// A preset store of its own, installed as the shared one.
struct AssetStore {
    // Declared before the service and so destroyed after the destructor body has run: the database
    // folder is not deleted until the service has been shut down and released.
    QTemporaryDir dir;
    // Reference counted and created with one reference, which the destructor gives back with
    // Release(); it must not be deleted directly.
    VXNDService* service = new VXNDService;
    // Opens the store first and installs it as the shared instance last. The models take no
    // service argument, so an AssetStore has to exist before a model loads; the tests declare it
    // first, which also makes it outlive models on the stack.
    AssetStore() {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        // A non-fatal check, because the fatal ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(kVXNoErr, service->open(params));
        params->Release();
        VXNDService::setSharedInstance(service);
    }
    // The shared pointer is cleared before the shutdown, so that nothing can fetch a service that
    // is already closing. Release() comes last because shutdown() still needs the object.
    ~AssetStore() {
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    // Saves a user category straight into the store, past any model, and returns its id. An empty
    // parent makes it top-level, and the defaults give a category that an unfiltered reload()
    // lists. A refused save is recorded as a failure but does not stop the test.
    QString category(const QString& name, const QString& parent = {}, const QStringList& plugins = {},
                     bool visible = true, int32_t usage = 2) {
        VXNDCategoryOwner c(new VXNDPresetCategory);
        c.get()->setName(name);
        c.get()->setUsage(usage);
        c.get()->setType(QString::fromLatin1(VXNDPresetCategory::kUserCategoryType));
        c.get()->setParentUUID(parent);
        c.get()->setPluginIDs(plugins);
        c.get()->setVisibleToUser(visible);
        EXPECT_EQ(kVXNoErr, service->saveCategory(c.get(), QString())) << name.toStdString();
        // No id is set above, so it is read from the object after the save.
        return c.get()->getUUID();
    }
    // Saves a preset that is a member of all the given categories at once; an empty list is
    // allowed. The content is just bytes built from the name, enough for the store to keep.
    QString preset(const QString& name, const QStringList& categories) {
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("archive of ") + name.toUtf8(), 2));
        p.get()->setName(name);
        p.get()->setCategoryIDs(categories);
        EXPECT_EQ(kVXNoErr, service->savePreset(p.get(), false, QString())) << name.toStdString();
        return p.get()->getUUID();
    }
    // The stored preset's memberships; {"gone"} when it is not stored.
    QStringList membershipsOf(const QString& uuid) {
        VXNDPresetOwner p;
        if (service->getPresetCopy(uuid, p.out()) || !p) return {"gone"};
        QStringList list = p.get()->categories();
        // Ids have no predictable order, so the list is sorted; expected lists with more than one
        // id have to be sorted the same way before they are compared.
        list.sort();
        return list;
    }
    // Asks the store and not a model, so a test can tell whether a move was really saved. The
    // answer "gone" stays distinct from the empty parent id that a top-level category is saved
    // with.
    QString parentOf(const QString& uuid) {
        VXNDCategoryOwner c;
        if (service->getCategoryByUUIDCopy(uuid, c.out()) || !c) return "gone";
        return c.get()->parentUUID();
    }
    // Reads the saved name, to be compared with what the model's row displays.
    QString nameOf(const QString& uuid) {
        VXNDCategoryOwner c;
        if (service->getCategoryByUUIDCopy(uuid, c.out()) || !c) return "gone";
        return c.get()->name();
    }
};

// Lists the direct children in row order. A placeholder row is counted by rowCount() but has no
// valid index, so it comes out as an empty string: an unloaded category gives {""}, while one
// without rows gives {}.
QStringList names(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QStringList out;
    for (int row = 0; row < model.rowCount(parent); ++row)
        out << model.index(row, 0, parent).data().toString();
    return out;
}

// Compares exactly, case included, and looks at direct children without descending. A miss gives
// an invalid index, and as a parent that means the top level, so check the result before using it
// to search further down.
QModelIndex find(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == name) return index;
    }
    return {};
}

// Returns a set, not a sorted list: {"B", "A", "A"} becomes {"A", "B"}. Use it where row order
// does not matter; it cannot show that a row appears twice.
QSet<QString> sorted(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

// ---------------------------------------------------------------- asset items

TEST(VXAssetItem, TreeOperationsAndTheRootItem) {
    // An item built without a record is the root. It has a fixed name and empty ids, and it does
    // not count as top-level itself; that is for its children.
    VXAssetItemCategory root;
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.name(), "root");
    EXPECT_TRUE(root.uuid().isEmpty());
    EXPECT_TRUE(root.parentUUID().isEmpty());
    EXPECT_FALSE(root.isTopLevel());
    EXPECT_FALSE(root.isSameAs(nullptr));
    EXPECT_EQ(VXAssetItemPreset().name(), "root");

    // These records get their ids by hand and are never saved, so this test needs no store.
    VXNDCategoryOwner a(new VXNDPresetCategory), b(new VXNDPresetCategory);
    a.get()->setUUID("a");
    a.get()->setName("A");
    b.get()->setUUID("b");
    b.get()->setName(kFavorites);
    auto* first = new VXAssetItemCategory(a.get());
    auto* second = new VXAssetItemCategory(b.get());
    root.insertChildren(99, {first});  // clamped to the end
    root.insertChildren(-3, {second}); // clamped to the front
    // Row 99 in the empty root becomes 0. Row -3 then also becomes 0 and pushes the first item to
    // row 1, hence the reversed order.
    EXPECT_EQ(root.children(), (QList<VXAssetItem*>{second, first}));
    EXPECT_EQ(first->row(), 1);
    // The items were made without a parent; insertChildren() sets it, and the item parent and the
    // object parent have to agree.
    EXPECT_EQ(first->parentItem(), &root);
    EXPECT_EQ(first->parent(), &root);
    EXPECT_FALSE(first->isRoot());
    EXPECT_TRUE(second->isFavorites());
    EXPECT_FALSE(first->isFavorites());
    EXPECT_EQ(root.child(2), nullptr);
    EXPECT_EQ(root.child(-1), nullptr);

    VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("x"), 2));
    p.get()->setUUID("p");
    p.get()->setName("Preset");
    // Passing a parent to the constructor already adds the item to that parent's children, without
    // a call to insertChildren().
    auto* preset = new VXAssetItemPreset(p.get(), first);
    preset->setParentUUID("a");
    EXPECT_EQ(first->presetChildCount(), 1);
    // Counts direct children that are categories; the preset sits one level deeper, under the
    // first of them.
    EXPECT_EQ(root.categoryChildCount(), 2);
    EXPECT_EQ(preset->parentUUID(), "a");
    EXPECT_FALSE(preset->isTopLevel());
    // A second item over the same category record. isSameAs() compares what the items stand for,
    // not their addresses.
    VXAssetItemCategory sameA(a.get());
    EXPECT_TRUE(first->isSameAs(&sameA));
    EXPECT_FALSE(first->isSameAs(second));

    // An item that is not a child is left alone; children are deleted.
    VXAssetItemCategory stranger;
    // The stranger lives on the stack, so deleting it here would be fatal; it has to be skipped
    // because it is not a child of root. The first item is deleted by this call and must not be
    // used afterwards.
    root.removeChildren({&stranger, first});
    EXPECT_EQ(root.childCount(), 1);
    // An item without a parent reports row 0, not -1.
    EXPECT_EQ(stranger.row(), 0);
}

// Custom roles start at Qt::UserRole, which is 256: 256 gives the id, 257 the same id as a
// VXExploreKey, 258 the parent's id and 259 that id as a key. They are written as numbers here, so
// renumbering the roles breaks this test.
TEST(VXAssetModel, RolesOfCategoryAndPresetRows) {
    AssetStore store;
    const QString top = store.category("Top");
    const QString sub = store.category("Sub", top);
    const QString fav = store.category(kFavorites);
    const QString presetID = store.preset("Warm", {sub});
    VXAssetModelCategory categories;
    categories.reload();
    const QModelIndex topIndex = find(categories, "Top");
    // reload() has already filled in the sub-categories it lists, so no loadChildren() call is
    // needed before searching under Top.
    const QModelIndex subIndex = find(categories, "Sub", topIndex);
    ASSERT_TRUE(subIndex.isValid());
    VXAssetModelPreset presets;
    presets.loadPresets(sub);
    const QModelIndex presetIndex = presets.index(0, 0);

    struct Case {
        const char* what;
        QModelIndex index;
        QString name, uuid, parent;
        // False for a preset: roles 258 and 259 belong to category rows. A top-level category does
        // answer role 258, with an empty string, which is different from the invalid value a
        // preset row gives.
        bool hasParentRoles;
    };
    const Case cases[] = {
        {"top-level category", topIndex, "Top", top, "", true},
        {"sub-category", subIndex, "Sub", sub, top, true},
        {"preset", presetIndex, "Warm", presetID, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.index.data(Qt::DisplayRole).toString(), c.name);
        EXPECT_EQ(c.index.data(Qt::EditRole).toString(), c.name);
        EXPECT_EQ(c.index.data(256).toString(), c.uuid);
        EXPECT_EQ(c.index.data(257).value<VXExploreKey>().value(), c.uuid);
        EXPECT_FALSE(qvariant_cast<QIcon>(c.index.data(Qt::DecorationRole)).isNull());
        EXPECT_EQ(c.index.data(258).isValid(), c.hasParentRoles);
        if (c.hasParentRoles) {
            EXPECT_EQ(c.index.data(258).toString(), c.parent);
            EXPECT_EQ(c.index.data(259).value<VXExploreKey>().value(), c.parent);
        }
        EXPECT_FALSE(c.index.data(Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(categories.uuidForIndex(subIndex), sub);
    EXPECT_EQ(categories.parentUUIDForIndex(subIndex), top);
    EXPECT_TRUE(categories.uuidForIndex(QModelIndex()).isEmpty());
    // The favourites folder is drawn in its own colour.
    const QModelIndex favIndex = find(categories, kFavorites);
    const QIcon favIcon = qvariant_cast<QIcon>(favIndex.data(Qt::DecorationRole));
    // QIcon has no equality operator. Copies of one icon share their cache key, so equal keys show
    // that the model handed out this very icon.
    EXPECT_EQ(favIcon.cacheKey(), categories.favoritesIcon().cacheKey());
    EXPECT_EQ(qvariant_cast<QIcon>(topIndex.data(Qt::DecorationRole)).cacheKey(),
              categories.folderIcon().cacheKey());
    // Another model's index names nothing here.
    EXPECT_FALSE(categories.data(presetIndex, Qt::DisplayRole).isValid());
    EXPECT_EQ(categories.itemForIndex(presetIndex), nullptr);
}

// The placeholder lets a view draw an expander before the children have been read. Its row is
// counted but has no item behind it, so code that walks the rows has to expect an invalid index.
TEST(VXAssetModel, AnUnloadedCategoryWithSubCategoriesShowsOnePlaceholderRow) {
    AssetStore store;
    VXAssetModelCategory model;
    // Reloaded while the store is still empty, so that Parent enters through addTopLevelCategory()
    // as an unloaded item.
    model.reload();
    const QString parent = store.category("Parent");
    store.category("Child", parent);
    model.addTopLevelCategory(parent);
    model.addTopLevelCategory(parent); // announced twice: one row
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex index = model.index(0, 0);
    EXPECT_EQ(model.rowCount(index), 1);
    EXPECT_FALSE(model.index(0, 0, index).isValid());
    EXPECT_TRUE(model.hasChildren(index));
    // Replaces the placeholder with the real rows, so the count stays at 1 but the row now has a
    // valid index.
    model.loadChildren(index);
    EXPECT_EQ(names(model, index), QStringList{"Child"});
    // A nested category announced as new is not a top-level row.
    model.addTopLevelCategory(store.category("Nested", parent));
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(VXAssetModel, DragsCarryTheMarkerOfWhatTheyStartedOn) {
    AssetStore store;
    const QString cat = store.category("Cat");
    store.preset("P", {cat});
    VXAssetModelCategory categories;
    categories.reload();
    VXAssetModelPreset presets;
    presets.loadPresets(cat);
    const QString category = VXAssetModel::kCategoryMimeType;
    const QString preset = VXAssetModel::kPresetMimeType;
    // An empty selection gives no data object at all, so a caller has to check for null.
    EXPECT_EQ(categories.mimeData({}), nullptr);
    struct Case {
        const char* what;
        VXAssetModel* model;
        QModelIndex index;
        QString marker, other;
    };
    const Case cases[] = {
        {"category", &categories, categories.index(0, 0), category, preset},
        {"preset", &presets, presets.index(0, 0), preset, category},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // mimeData() hands the object over to the caller, who has to delete it.
        std::unique_ptr<QMimeData> data(c.model->mimeData({c.index}));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat(c.marker));
        EXPECT_FALSE(data->hasFormat(c.other));
        EXPECT_FALSE(data->data(c.model->mimeTypes().first()).isEmpty());
        // The dragged rows come back as persistent indexes, which follow their row when others are
        // inserted or removed during the drag. They are converted to plain ones for the
        // comparison.
        const QList<QPersistentModelIndex> dragged = VXAssetModel::draggedIndexes(data.get());
        ASSERT_EQ(dragged.size(), 1);
        EXPECT_EQ(QModelIndex(dragged.first()), c.index);
    }
    // An index without an item (another model's) makes no drag.
    EXPECT_EQ(categories.mimeData({presets.index(0, 0)}), nullptr);
    QMimeData foreign;
    EXPECT_TRUE(VXAssetModel::draggedIndexes(&foreign).isEmpty());
}

// A preset is deleted when nothing but the top-level favourites would still hold it. In {"A",
// "Fav"}, leaving A deletes it although Fav lists it; in {"A", "NestedFav"} it survives, because
// that category lies inside B and counts as an ordinary one.
TEST(VXAssetModel, TakingAPresetOutOfACategory) {
    struct Case {
        const char* what;
        QStringList memberships; // names of the categories it is in
        QString from;
        QStringList left; // names left, or {"gone"}
    };
    const Case cases[] = {
        {"last category", {"A"}, "A", {"gone"}},
        {"last but the favourites", {"A", "Fav"}, "A", {"gone"}},
        {"another category holds it", {"A", "B"}, "A", {"B"}},
        {"a nested category named like the favourites", {"A", "NestedFav"}, "A", {"NestedFav"}},
        {"only the favourites, taken from them", {"Fav"}, "Fav", {"gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, since a case may delete its preset and every case uses the
        // same names.
        AssetStore store;
        QMap<QString, QString> ids;
        ids["A"] = store.category("A");
        ids["B"] = store.category("B");
        ids["Fav"] = store.category(kFavorites);
        // The name can be saved twice because names have to differ within one parent, and this one
        // goes under B.
        ids["NestedFav"] = store.category(kFavorites, ids["B"]);
        QStringList memberships;
        for (const QString& name : c.memberships)
            memberships << ids[name];
        const QString uuid = store.preset("P", memberships);
        VXAssetModelPreset model;
        VXNDPresetOwner preset;
        // The model has loaded nothing; removePresetFromCategory() works from the ids in this
        // copy, so the preset does not have to be listed in the model.
        ASSERT_EQ(kVXNoErr, store.service->getPresetCopy(uuid, preset.out()));
        EXPECT_EQ(kVXNoErr, model.removePresetFromCategory(ids[c.from], preset.get()));
        QStringList expected;
        // "gone" is the marker that membershipsOf() returns and passes through unchanged; the
        // other names are turned into the ids of this case's store.
        for (const QString& name : c.left)
            expected << (name == "gone" ? name : ids[name]);
        expected.sort();
        EXPECT_EQ(store.membershipsOf(uuid), expected);
    }
}

// ---------------------------------------------------------------- category model

TEST(VXAssetModelCategory, ReloadLeavesOutTheResizeModulesOwnCategoriesAndLoadChildrenKeepsThem) {
    AssetStore store;
    const QString mine = store.category("Mine");
    // A pane's styles and the filter pane's searches: never a place to save
    // or import presets into.
    store.category("Antique", {}, {"com.other"}, true, kVXNDUsageStyle);
    store.category("Search", {}, {"browse.filter.pane"}, true, 4);
    // A category that belongs to the resize module alone is left out of an unfiltered reload,
    // while "Shared" stays because it names a second plug-in too.
    store.category("Resize only", {}, {resizeID()});
    store.category("Shared", {}, {resizeID(), "com.other"});
    store.category("Resize child", mine, {resizeID()});
    store.category("Hidden from the user", {}, {}, false);
    VXAssetModelCategory model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.reload();
    EXPECT_EQ(inserted.size(), 0); // a reload announces no rows
    EXPECT_EQ(sorted(names(model)), (QSet<QString>{"Mine", "Shared"}));
    const QModelIndex mineIndex = find(model, "Mine");
    // The list is empty and not {""}: after a plain reload the left-out child does not even leave
    // a placeholder row.
    EXPECT_TRUE(names(model, mineIndex).isEmpty());
    model.loadChildren(mineIndex);
    EXPECT_EQ(names(model, mineIndex), QStringList{"Resize child"});
    // Loading again reads again, without doubling the rows.
    model.loadChildren(mineIndex);
    EXPECT_EQ(names(model, mineIndex), QStringList{"Resize child"});

    // With plug-in ids only the categories that share one.
    VXAssetModelCategory resize;
    // The ids have to be set before the reload that should use them. "Mine" then drops out because
    // it names no plug-in at all.
    resize.addPluginIDs({resizeID()});
    resize.reload();
    EXPECT_EQ(sorted(names(resize)), (QSet<QString>{"Resize only", "Shared"}));
    // A null category is accepted and matches no filter.
    EXPECT_TRUE(resize.categoryMatchesPluginFilter(nullptr) == false);

    // The developer's view takes the program's own categories as well.
    VXAssetModelCategory developer;
    developer.setIteratorFlags(true);
    developer.reload();
    EXPECT_TRUE(names(developer).contains("Hidden from the user"));
}

TEST(VXAssetModelCategory, ACategoryWhoseSubCategoriesAreAllHiddenShowsAnExpanderOnlyAfterAFilteredReload) {
    AssetStore store;
    const QString parent = store.category("Parent");
    // Built by hand because AssetStore::category() can set visibleToUser but not userHidden, which
    // is a separate flag.
    VXNDCategoryOwner hidden(new VXNDPresetCategory);
    hidden.get()->setName("Hidden");
    hidden.get()->setUsage(2);
    hidden.get()->setType(QString::fromLatin1(VXNDPresetCategory::kUserCategoryType));
    hidden.get()->setParentUUID(parent);
    hidden.get()->setUserHidden(true);
    ASSERT_EQ(kVXNoErr, store.service->saveCategory(hidden.get(), QString()));
    struct Case {
        const char* what;
        bool filtered;
        int rows; // rows under Parent: a placeholder only after the filtered reload
    };
    for (const Case& c : {Case{"reload", false, 0}, Case{"reloadWithFilter", true, 1}}) {
        SCOPED_TRACE(c.what);
        VXAssetModelCategory model;
        if (c.filtered)
            model.reloadWithFilter([](VXNDPresetCategory*) { return true; });
        else
            model.reload();
        const QModelIndex index = find(model, "Parent");
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(model.rowCount(index), c.rows);
        EXPECT_FALSE(model.index(0, 0, index).isValid());
    }
}

TEST(VXAssetModelCategory, CreatingAndFindingCategories) {
    AssetStore store;
    const QString parent = store.category("Parent");
    store.category("Existing", parent);
    VXAssetModelCategory model;
    // These ids have two effects: categories created through this model are saved with them, and a
    // plain reload() would list matching categories alone. Parent has no ids, so the model is
    // loaded through reloadWithFilter() with a predicate that accepts it.
    model.addPluginIDs({"com.module"});
    model.reloadWithFilter([](VXNDPresetCategory*) { return true; });
    const QModelIndex parentIndex = find(model, "Parent");
    bool creatingSeen = false;
    // The flag is read inside the signal because it is set just while the row is being inserted; a
    // listener can thereby tell a newly created category from one that was loaded.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&] { creatingSeen = model.creatingCategory(); });

    // An invalid parent means the top level, and an empty name is replaced with a default one.
    const VXExploreKey top = model.createCategory(QModelIndex(), QString());
    ASSERT_TRUE(top.isValid());
    EXPECT_TRUE(creatingSeen);
    EXPECT_FALSE(model.creatingCategory());
    // A new category goes to row 0, ahead of Parent, and not to its place in the alphabet.
    EXPECT_EQ(model.index(0, 0).data().toString(), "New Category");
    EXPECT_EQ(store.nameOf(top.value()), "New Category");
    VXNDCategoryOwner stored;
    ASSERT_EQ(kVXNoErr, store.service->getCategoryByUUIDCopy(top.value(), stored.out()));
    EXPECT_EQ(stored.get()->pluginIDs(), QStringList{"com.module"});
    EXPECT_EQ(stored.get()->type(), "User");

    const VXExploreKey nested = model.createCategory(parentIndex, "Web");
    EXPECT_EQ(store.parentOf(nested.value()), parent);
    EXPECT_EQ(model.index(0, 0, find(model, "Parent")).data().toString(), "Web");
    // A name taken in that parent: the store refuses, nothing is inserted.
    const int rows = model.rowCount(find(model, "Parent"));
    // Has to exist before the refused call, so that it catches the store's code.
    scalora_test::LogCapture log;
    EXPECT_FALSE(model.createCategory(find(model, "Parent"), "Web").isValid());
    EXPECT_EQ(model.rowCount(find(model, "Parent")), rows);
    EXPECT_TRUE(log.contains("1005"));

    struct Lookup {
        QModelIndex parent;
        QString name;
        bool found;
    };
    // The search is exact about case and covers one level: "Existing" is found under Parent, but
    // not from the top.
    for (const Lookup& l :
         {Lookup{find(model, "Parent"), "Existing", true}, Lookup{find(model, "Parent"), "existing", false},
          Lookup{QModelIndex(), "Parent", true}, Lookup{QModelIndex(), "Existing", false}}) {
        SCOPED_TRACE(l.name.toStdString());
        EXPECT_EQ(model.findCategory(l.parent, l.name).isValid(), l.found);
    }
}

TEST(VXAssetModelCategory, Renames) {
    AssetStore store;
    const QString top = store.category("Top");
    store.category("Sub", top);
    struct Case {
        const char* what;
        bool nested;
        QString value;
        bool accepted;
        // Otherwise the number of the RenameErrorType expected in the signal: 1 for a blank or
        // overlong name, 3 for the favourites name at the top level.
        int error; // 0: no signal
        QString stored;
    };
    // Names are trimmed before they are checked. The last value is 257 characters long but leaves
    // 255, which is the limit, so it is accepted. "  Top " trims to the current name: setData()
    // answers false, yet no error is signalled because nothing went wrong.
    const Case cases[] = {
        {"same after trimming", false, "  Top ", false, 0, "Top"},
        {"favourites name at the top", false, kFavorites, false, 3, "Top"},
        {"favourites name nested", true, kFavorites, true, 0, kFavorites},
        {"blank", false, "   ", false, 1, "Top"},
        {"256 characters", false, QString(256, 'x'), false, 1, "Top"},
        {"255 characters, trimmed", false, " " + QString(255, 'y') + " ", true, 0, QString(255, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXAssetModelCategory model;
        model.reload();
        QModelIndex index = find(model, "Top");
        // Sub is the single child of Top, so row 0 is enough, and the index keeps working whatever
        // name the row has.
        if (c.nested) index = model.index(0, 0, index);
        const QString uuid = index.data(256).toString();
        const QString before = index.data().toString();
        QSignalSpy errors(&model, &VXAssetModel::renameError);
        EXPECT_EQ(model.setData(index, c.value), c.accepted);
        ASSERT_EQ(errors.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(errors.at(0).at(0).value<VXAssetModel::RenameErrorType>(), c.error);
            // The signal carries the trimmed text, not what was typed.
            EXPECT_EQ(errors.at(0).at(2).toString(), c.value.trimmed());
        }
        EXPECT_EQ(store.nameOf(uuid), c.accepted ? c.stored : before);
        // A refused rename must leave both the store and the row as they were; the index stays
        // usable because a rename does not move the row.
        EXPECT_EQ(index.data().toString(), c.accepted ? c.stored : before);
        // Put the name back for the next case.
        if (c.accepted) model.setData(index, before);
    }
    // The type has to be registered under its qualified name, so that Qt can look it up when the
    // signal's arguments are copied.
    EXPECT_EQ(QMetaType::type("VXAssetModel::RenameErrorType"), qMetaTypeId<VXAssetModel::RenameErrorType>());
}

TEST(VXAssetModelCategory, CategoryDropsAreCheckedAndMoved) {
    AssetStore store;
    const QString a = store.category("A");
    const QString b = store.category("B");
    const QString child = store.category("Child", a);
    const QString grandchild = store.category("Grandchild", child);
    store.category("Fav child", b);
    const QString favNested = store.category(kFavorites, b);
    (void)favNested;
    (void)grandchild;
    VXAssetModelCategory model;
    model.reload();
    // Walks from the top by name and is called afresh for each use, because plain indexes must not
    // be kept across a move.
    auto idx = [&](const QStringList& path) {
        QModelIndex index;
        for (const QString& name : path)
            index = find(model, name, index);
        return index;
    };
    auto drag = [&](const QModelIndex& index) { return std::unique_ptr<QMimeData>(model.mimeData({index})); };

    struct Case {
        const char* what;
        QStringList source, target;
        Qt::DropAction action;
        bool can;
    };
    // A category dropped into its own branch would be cut off from the tree, at any depth, so a
    // grandchild is tested as well as a child. Dropping onto the present parent, or a top-level
    // category onto the top, would change nothing and is refused too.
    const Case cases[] = {
        {"onto itself", {"A"}, {"A"}, Qt::MoveAction, false},
        {"onto its parent", {"A", "Child"}, {"A"}, Qt::MoveAction, false},
        {"onto its child", {"A"}, {"A", "Child"}, Qt::MoveAction, false},
        {"onto a grandchild", {"A"}, {"A", "Child", "Grandchild"}, Qt::MoveAction, false},
        {"favourites name to the top", {"B", kFavorites}, {}, Qt::MoveAction, false},
        {"a top-level category to the top", {"B"}, {}, Qt::MoveAction, false},
        {"copying a category", {"A", "Child"}, {"B"}, Qt::CopyAction, true},
        {"another branch", {"A", "Child"}, {"B"}, Qt::MoveAction, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QModelIndex source = idx(c.source);
        ASSERT_TRUE(source.isValid());
        const auto data = drag(source);
        // Row and column -1 mean a drop directly on the target item, or on the empty area when the
        // target is invalid.
        EXPECT_EQ(model.canDropMimeData(data.get(), c.action, -1, -1, idx(c.target)), c.can);
        if (!c.can) {
            // dropMimeData() has to refuse by itself, since it can be called without
            // canDropMimeData(). Drops that would be accepted are not carried out in this loop, so
            // the tree stays the same for the later cases.
            EXPECT_FALSE(model.dropMimeData(data.get(), c.action, -1, -1, idx(c.target)));
        }
    }
    // Copying passes the check but changes nothing.
    {
        const auto data = drag(idx({"A", "Child"}));
        EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, idx({"B"})));
        EXPECT_EQ(store.parentOf(child), a);
    }
    // Foreign data and another model's indexes are refused.
    {
        QMimeData foreign;
        // Carries both expected formats but no usable indexes: the presence of a format alone must
        // not be enough to accept a drop.
        foreign.setData(model.mimeTypes().first(), QByteArray("junk"));
        foreign.setData(VXAssetModel::kCategoryMimeType, QByteArray());
        EXPECT_FALSE(model.canDropMimeData(&foreign, Qt::MoveAction, -1, -1, idx({"B"})));
        EXPECT_FALSE(model.dropMimeData(&foreign, Qt::MoveAction, -1, -1, idx({"B"})));
        // Lists the same categories from the same store, so names and ids cannot tell the two
        // apart; the model an index belongs to decides. Both the dragged index and the target are
        // checked this way.
        VXAssetModelCategory other;
        other.reload();
        const std::unique_ptr<QMimeData> theirs(other.mimeData({find(other, "A")}));
        EXPECT_FALSE(model.canDropMimeData(theirs.get(), Qt::MoveAction, -1, -1, idx({"B"})));
        const auto ours = drag(idx({"A", "Child"}));
        EXPECT_FALSE(model.canDropMimeData(ours.get(), Qt::MoveAction, -1, -1, find(other, "B")));
        EXPECT_EQ(store.parentOf(child), a);
    }
    // The move: stored under the new parent, the row follows.
    {
        const auto data = drag(idx({"A", "Child"}));
        EXPECT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, idx({"B"})));
        EXPECT_EQ(store.parentOf(child), b);
        EXPECT_FALSE(idx({"A", "Child"}).isValid());
        EXPECT_TRUE(idx({"B", "Child"}).isValid());
        // An ignored action is answered with true ahead of the checks: the category now lies in B,
        // where a move onto its parent would be refused.
        EXPECT_TRUE(model.dropMimeData(data.get(), Qt::IgnoreAction, -1, -1, idx({"B"})));
    }
    // A move the store refuses (the name is taken there): the row stays,
    // the answer is false, the code is logged.
    {
        const QString other = store.category("Fav child", a);
        // The category was saved past the model, so A has to be read again before its row can be
        // dragged. B already holds one of the same name.
        model.loadChildren(idx({"A"}));
        const auto data = drag(idx({"A", "Fav child"}));
        scalora_test::LogCapture log;
        EXPECT_FALSE(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, idx({"B"})));
        EXPECT_TRUE(log.contains("1005"));
        EXPECT_EQ(store.parentOf(other), a);
        EXPECT_TRUE(idx({"A", "Fav child"}).isValid());
        // The item's own parent id has to stay in step with the store after the refusal, not just
        // its place in the tree.
        EXPECT_EQ(idx({"A", "Fav child"}).data(258).toString(), a);
    }
}

TEST(VXAssetModelCategory, PresetDropsMoveOrCopy) {
    AssetStore store;
    const QString source = store.category("Source");
    const QString target = store.category("Target");
    const QString other = store.category("Other");
    const QString moved = store.preset("Moved", {source, other});
    const QString copied = store.preset("Copied", {source});
    VXAssetModelCategory categories;
    categories.reload();
    VXAssetModelPreset presets;
    // Loading from Source matters: the move gives up the membership the preset was listed under.
    // {source, other} becomes {other, target}, and "other" is not touched.
    presets.loadPresets(source);
    const QModelIndex targetIndex = find(categories, "Target");
    QSignalSpy selected(&categories, &VXAssetModelCategory::categorySelect);

    // Onto the empty area: refused.
    const std::unique_ptr<QMimeData> movedData(presets.mimeData({find(presets, "Moved")}));
    EXPECT_FALSE(categories.canDropMimeData(movedData.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    // A move changes the membership it was listed under.
    EXPECT_TRUE(categories.dropMimeData(movedData.get(), Qt::MoveAction, -1, -1, targetIndex));
    QStringList expected{other, target};
    expected.sort();
    EXPECT_EQ(store.membershipsOf(moved), expected);
    // Counted before the copy below, so this shows that the move alone asks for its target to be
    // selected, once.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toModelIndex(), targetIndex);
    // A copy is a new preset in the target; the original stays as it was.
    const std::unique_ptr<QMimeData> copiedData(presets.mimeData({find(presets, "Copied")}));
    EXPECT_TRUE(categories.dropMimeData(copiedData.get(), Qt::CopyAction, -1, -1, targetIndex));
    EXPECT_EQ(store.membershipsOf(copied), QStringList{source});
    // A new model, so that the list comes from the store and not from rows loaded before the
    // drops.
    VXAssetModelPreset inTarget;
    inTarget.loadPresets(target);
    EXPECT_EQ(sorted(names(inTarget)), (QSet<QString>{"Moved", "Copied"}));
    // Equal names but different ids: the copy is a record of its own and not a second membership.
    EXPECT_NE(find(inTarget, "Copied").data(256).toString(), copied);
}

TEST(VXAssetModelCategory, DeletingKeepsPresetsThatOtherCategoriesHold) {
    AssetStore store;
    const QString doomed = store.category("Doomed");
    const QString sub = store.category("Sub", doomed);
    const QString keep = store.category("Keep");
    // Held by the sub-category and by one outside the branch, so deleting the branch takes away
    // one membership and leaves the preset stored.
    const QString shared = store.preset("Shared", {sub, keep});
    const QString alone = store.preset("Alone", {doomed});
    const QString subOnly = store.preset("Sub only", {sub});
    VXAssetModelCategory model;
    model.reload();
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The walk covers the whole branch from the bottom up, because the store refuses to delete a
    // category that still has sub-categories. Presets held nowhere else are deleted along the way.
    EXPECT_TRUE(model.deleteCategory(find(model, "Doomed")));
    EXPECT_EQ(names(model), QStringList{"Keep"});
    EXPECT_EQ(removed.size(), 2); // the sub-category's row, then its own
    EXPECT_EQ(store.nameOf(doomed), "gone");
    EXPECT_EQ(store.nameOf(sub), "gone");
    EXPECT_EQ(store.membershipsOf(shared), QStringList{keep});
    EXPECT_EQ(store.membershipsOf(alone), QStringList{"gone"});
    EXPECT_EQ(store.membershipsOf(subOnly), QStringList{"gone"});
    EXPECT_FALSE(model.deleteCategory(QModelIndex()));
}

TEST(VXAssetModelCategory, ADeleteTheStoreRefusesKeepsTheRow) {
    AssetStore store;
    const QString parent = store.category("Parent");
    // A sub-category of the program's own, which the delete walk does not
    // see: the store will not delete a category that still has one.
    store.category("Program's own", parent, {}, false);
    VXAssetModelCategory model;
    model.reload();
    scalora_test::LogCapture log;
    EXPECT_FALSE(model.deleteCategory(find(model, "Parent")));
    EXPECT_TRUE(log.contains("1005"));
    // The row may go only after the store has agreed, otherwise the model would hide a category
    // that is still stored.
    EXPECT_TRUE(find(model, "Parent").isValid());
    EXPECT_EQ(store.nameOf(parent), "Parent");
}

TEST(VXAssetModelCategory, StoreRecordsReachCategoryChangedQueuedAndStopWithTheModel) {
    AssetStore store;
    // On the heap, so that it can be deleted halfway through while the store goes on.
    auto* model = new VXAssetModelCategory();
    QObject receiver;
    QStringList seen;
    // The queued connection delivers through the event loop, so nothing reaches the list until the
    // test pumps events.
    QObject::connect(
        model, &VXAssetModelCategory::categoryChanged, &receiver,
        [&seen](const QString& uuid) { seen << uuid; }, Qt::QueuedConnection);
    const QString made = store.category("Made");
    VXNDCategoryOwner category;
    ASSERT_EQ(kVXNoErr, store.service->getCategoryByUUIDCopy(made, category.out()));
    ASSERT_EQ(kVXNoErr, store.service->deleteCategory(category.get(), QString()));
    // Would add a third entry if the model passed on records that are not about categories.
    store.preset("Not a category record", {});
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return seen.size() >= 2; }));
    // The wait above ends at the second signal; this gives a surplus one time to arrive before the
    // list is compared.
    scalora_test::pumpFor(50);
    // One entry for the save and one for the delete, both with the same id.
    EXPECT_EQ(seen, (QStringList{made, made}));
    delete model;
    seen.clear();
    // The model has to end its subscription when it is destroyed, or this save would reach a
    // deleted object.
    store.category("After");
    scalora_test::pumpFor(50);
    EXPECT_TRUE(seen.isEmpty());
}

// ---------------------------------------------------------------- preset models

TEST(VXAssetModelPreset, LoadsOneCategorysPresetsInOrder) {
    AssetStore store;
    const QString cat = store.category("Cat");
    for (const char* name : {"Beta", "Alpha", "Gamma"})
        store.preset(name, {cat});
    VXAssetModelPreset model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Saved as Beta, Alpha, Gamma but listed by name. The three rows are announced as one
    // insertion, unlike the category model's reload(), which announces none.
    model.loadPresets(cat);
    EXPECT_EQ(names(model), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(inserted.size(), 1);
    // Presets can be dragged out, but nothing can be dropped on them.
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsDropEnabled));
    EXPECT_FALSE(model.hasChildren(model.index(0, 0)));
    // An empty id clears the list. An unknown one clears it too, but also logs the store's code.
    model.loadPresets(QString());
    EXPECT_EQ(model.rowCount(), 0);
    scalora_test::LogCapture log;
    model.loadPresets("no-such-category");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(log.contains("1016"));
}

TEST(VXAssetModelPreset, DeletesFromTheBottomUpAndKeepsPresetsOfOtherCategories) {
    AssetStore store;
    const QString cat = store.category("Cat");
    const QString other = store.category("Other");
    const QString a = store.preset("A", {cat});
    const QString b = store.preset("B", {cat, other});
    const QString c = store.preset("C", {cat});
    VXAssetModelPreset model;
    model.loadPresets(cat);
    QList<int> rows;
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&rows](const QModelIndex&, int first, int) { rows << first; });
    // Given as rows 0, 2, 1 on purpose. Removal has to go from the highest row down: taking row 0
    // first would shift the others up, and row 2 would no longer exist when its turn came.
    EXPECT_TRUE(model.deletePresets({model.index(0, 0), model.index(2, 0), model.index(1, 0)}));
    EXPECT_EQ(rows, (QList<int>{2, 1, 0}));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(store.membershipsOf(a), QStringList{"gone"});
    // B loses its row like the others, but the store merely drops the membership because another
    // category holds it.
    EXPECT_EQ(store.membershipsOf(b), QStringList{other});
    EXPECT_EQ(store.membershipsOf(c), QStringList{"gone"});
}

TEST(VXAssetModelPreset, ADeleteTheStoreRefusesKeepsTheRow) {
    AssetStore store;
    const QString cat = store.category("Cat");
    const QString p = store.preset("P", {cat});
    VXAssetModelPreset model;
    model.loadPresets(cat);
    // Gone from the store behind the model's back.
    ASSERT_EQ(kVXNoErr, store.service->deletePreset(p, true, QString()));
    scalora_test::LogCapture log;
    // The store's failure makes the answer false and leaves the row in place, even though the
    // preset itself no longer exists.
    EXPECT_FALSE(model.deletePresets({model.index(0, 0)}));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(log.contains("1016"));
}

TEST(VXAssetModelPreset, Renames) {
    AssetStore store;
    const QString cat = store.category("Cat");
    const QString p = store.preset("Mine", {cat});
    store.preset("Taken", {cat});
    struct Case {
        const char* what;
        QString value;
        bool accepted;
        int error;
    };
    // The limits match those for categories: 1 to 255 characters after trimming. A name that
    // another preset in the category has gives error 2, but the comparison heeds case, so "taken"
    // may stand beside "Taken".
    const Case cases[] = {
        {"one character", "x", true, 0},
        {"255 characters", QString(255, 'n'), true, 0},
        {"256 characters", QString(256, 'n'), false, 1},
        {"blank", "  ", false, 1},
        {"another preset's name", "Taken", false, 2},
        {"another preset's name in other case", "taken", true, 0},
        {"same after trimming", " Mine ", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case over one shared store, so names are read again from what the
        // last case left.
        VXAssetModelPreset model;
        model.loadPresets(cat);
        const QModelIndex index = find(model, "Mine");
        QSignalSpy errors(&model, &VXAssetModel::renameError);
        EXPECT_EQ(model.setData(index, c.value), c.accepted);
        ASSERT_EQ(errors.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(errors.at(0).at(0).value<VXAssetModel::RenameErrorType>(), c.error);
        }
        VXNDPresetOwner stored;
        ASSERT_EQ(kVXNoErr, store.service->getPresetCopy(p, stored.out()));
        EXPECT_EQ(stored.get()->name(), c.accepted ? c.value.trimmed() : QString("Mine"));
        // The next case looks its row up as "Mine", so an accepted name has to be undone in the
        // store.
        if (c.accepted) model.setData(index, "Mine");
    }
}

TEST(VXAssetModelCategoryAndPreset, CategoriesListPresetsThenSubCategoriesAndModuleCategoriesStayOut) {
    AssetStore store;
    const QString top = store.category("Top");
    store.category("Sub", top);
    store.category("Module", {}, {"com.module"});
    store.category("Module child", top, {"com.module"});
    store.preset("P2", {top});
    store.preset("P1", {top});
    VXAssetModelCategoryAndPreset model;
    // One reload reads presets and sub-categories together; no loadPresets() or loadChildren()
    // call is needed.
    model.reload();
    EXPECT_EQ(names(model), QStringList{"Top"});
    const QModelIndex topIndex = find(model, "Top");
    // The presets come first, sorted by name, then the sub-categories. "Module child" is missing
    // because this model leaves out categories that name a plug-in, at either level.
    EXPECT_EQ(names(model, topIndex), (QStringList{"P1", "P2", "Sub"}));
    // Italics set category rows apart from the presets listed beside them.
    EXPECT_TRUE(qvariant_cast<QFont>(topIndex.data(Qt::FontRole)).italic());
    EXPECT_FALSE(qvariant_cast<QFont>(model.index(0, 0, topIndex).data(Qt::FontRole)).italic());
    // Sub holds neither presets nor categories, so it must not offer an expander.
    EXPECT_FALSE(model.hasChildren(find(model, "Sub", topIndex)));
}

TEST(VXAssetModelCategoryAndPreset, ABranchTheStoreCannotReadStaysUnloadedAndTheRestStays) {
    AssetStore store;
    const QString top = store.category("Top");
    store.preset("P", {top});
    VXAssetModelCategoryAndPreset model;
    model.reload();
    // An item over a category the store does not hold.
    VXNDCategoryOwner stray(new VXNDPresetCategory);
    stray.get()->setUUID("not-in-the-store");
    stray.get()->setName("Stray");
    // The constructor adds the item to the root, which then owns it, so the test does not delete
    // it.
    auto* item = new VXAssetItemCategory(stray.get(), model.rootItem());
    scalora_test::LogCapture log;
    model.loadItem(item);
    EXPECT_TRUE(log.contains("1016"));
    // A failed read must not mark the item as loaded, or the category would look empty instead of
    // unread.
    EXPECT_FALSE(item->isPopulated());
    // The failure stays within its own branch: Top keeps the rows it had loaded.
    EXPECT_EQ(names(model, find(model, "Top")), QStringList{"P"});
}
