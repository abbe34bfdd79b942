// Asset collections: counted per kind by the manager, filled from category
// folders, answering combos and look-ups; without a manager nothing is
// handed out and the caller hears 1026.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QUuid>

#include "vx/moduleframework/KMFAssetMgr.h"

namespace {

// Qt widgets need a QApplication before the first one is constructed. An existing application is
// reused because a process may hold only one, and the new one is left alive for later tests.
QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    // QApplication keeps references to argc and argv, so they must live as long as it does; locals
    // would dangle once this function returns.
    static int argc = 1;
    static char name[] = "vx_kmf_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Fills each collection with the same three assets whatever its kind, and counts how often it is
// asked. That separates a newly made collection from one handed out again.
class CountingMgr : public KMFAssetMgr {
public:
    int loads = 0;

protected:
    void loadCollection(KMFAssetKind, KMFAssetCollection* c) override {
        ++loads;
        // The order matters to the combo tests: Scratches comes before Dust, and the category with
        // the user mark is last.
        c->addAsset("Grunge", "Scratches", VXQtPath("/assets/Grunge/Scratches.png"), false);
        c->addAsset("Grunge", "Dust", VXQtPath("/assets/Grunge/Dust.png"), false);
        c->addAsset("Mine", "Coffee", VXQtPath("/user/Mine/Coffee.jpg"), true);
    }
};

} // namespace

TEST(KMFAssetMgr, CollectionsAreCreatedOnceAndForgottenWithTheLastReference) {
    CountingMgr mgr;
    KMFAssetCollection* a = mgr.copyBorders();
    KMFAssetCollection* b = mgr.borderCollection(); // the other name of the same operation
    ASSERT_NE(a, nullptr);
    // Both names give the same object and add a reference each, so one load leads to a count of
    // two. The count for skies stays at zero because kinds are tracked separately.
    EXPECT_EQ(a, b);
    EXPECT_EQ(mgr.loads, 1);
    EXPECT_EQ(mgr.heldReferences(KMFAssetKind::kBorders), 2);
    EXPECT_EQ(mgr.heldReferences(KMFAssetKind::kSkies), 0);
    mgr.releaseBorders(a);
    EXPECT_EQ(mgr.heldReferences(KMFAssetKind::kBorders), 1);
    mgr.releaseBorderCollection(b);
    EXPECT_EQ(mgr.heldReferences(KMFAssetKind::kBorders), 0);
    KMFAssetCollection* again = mgr.copyBorders();
    EXPECT_EQ(mgr.loads, 2); // made anew after the last reference went
    mgr.releaseBorders(again);
    mgr.releaseBorders(nullptr); // nothing to give back
}

TEST(KMFAssetMgr, WithoutAManagerNothingIsHandedOut) {
    // A non-null start value that is never dereferenced. It shows that the failing call really
    // clears the output instead of leaving it alone.
    KMFAssetCollection* out = reinterpret_cast<KMFAssetCollection*>(0x1);
    EXPECT_EQ(KMFAssetMgrCopyCollection(nullptr, KMFAssetKind::kLuts, &out), kVXErrNullObject);
    EXPECT_EQ(out, nullptr);
    CountingMgr mgr;
    ASSERT_EQ(KMFAssetMgrCopyCollection(&mgr, KMFAssetKind::kLuts, &out), kVXNoErr);
    ASSERT_NE(out, nullptr);
    mgr.releaseLuts(out);
}

TEST(KMFAssetCollection, CombosAndLookUpsFollowCategoriesAndTheUserMark) {
    ensureApp();
    CountingMgr mgr;
    KMFAssetCollection* c = mgr.copySkies();
    QComboBox categories;
    c->loadCategoryComboWithFileData(&categories, "--- My Skys ---");
    // Two categories give three rows, because the heading passed in is inserted before the user's
    // own.
    ASSERT_EQ(categories.count(), 3);
    EXPECT_EQ(categories.itemText(0), "Grunge");
    EXPECT_EQ(categories.itemText(1), "--- My Skys ---");
    auto* model = qobject_cast<QStandardItemModel*>(categories.model());
    // The heading is a disabled row, so it is visible but cannot be chosen as a category.
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_EQ(categories.itemText(2), "Mine");
    EXPECT_TRUE(categories.itemData(2, Qt::UserRole + 1).toBool());

    QComboBox items;
    c->loadItemComboWithFileData("Grunge", false, &items);
    ASSERT_EQ(items.count(), 2);
    // Items keep the order in which they were added. The visible text drops the extension, and the
    // item data keeps the file name for later look-ups.
    EXPECT_EQ(items.itemText(1), "Dust");
    EXPECT_EQ(items.itemData(1).toString(), "Dust.png");

    struct Case {
        QString category, item;
        bool user;
        QString found; // display name, empty for none
    };
    // An item is found by file name or display name, but only when category and user mark match
    // too: "Dust" in "Grunge" with the mark set finds nothing.
    for (const Case& k : {Case{"Grunge", "Dust.png", false, "Dust"}, Case{"Grunge", "Dust", false, "Dust"},
                          Case{"Grunge", "Dust", true, ""}, Case{"Mine", "Coffee.jpg", true, "Coffee"},
                          Case{"Nowhere", "Dust", false, ""}}) {
        KMFAsset* a = c->itemWithCategoryCopy(k.category, k.item, k.user);
        // A null QString equals an empty one, so no result matches the empty expectation.
        EXPECT_EQ(a ? a->displayName() : QString(), k.found)
            << k.category.toStdString() << "/" << k.item.toStdString();
        // The copy functions hand over a reference, which the caller must release.
        if (a) a->Release();
    }
    KMFAsset* first = c->firstCategoryWithItemCopy();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentDisplayName(), "Grunge");
    EXPECT_FALSE(first->user());
    first->Release();
    mgr.releaseSkies(c);
}

TEST(KMFAssetCollection, LoadsCategoryFoldersAndRefusesAMissingFolder) {
    // The random part of the name keeps repeated or parallel runs out of each other's folders.
    const QString root = QDir::tempPath() + "/assets-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(root + "/Paper");
    // One file qualifies, one has the wrong extension and one lies outside a category folder. All
    // are empty, so being listed depends on name and place, not on image content.
    for (const char* name : {"Paper/a.png", "Paper/b.txt", "loose.png"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CountingMgr mgr;
    KMFAssetCollection* c = mgr.copyTextures();
    // The manager has already added three assets, so the folder must bring the total to four.
    const int before = c->assetCount();
    EXPECT_EQ(c->loadFolder(VXQtPath(root, true), true, {"png"}), kVXNoErr);
    EXPECT_EQ(c->assetCount(), before + 1); // only image files inside a category folder
    EXPECT_EQ(c->categories(true), (QStringList{"Mine", "Paper"}));
    EXPECT_EQ(c->loadFolder(VXQtPath(root + "/absent", true), true, {"png"}), kVXErrNotFound);
    // The failed load leaves the assets gathered so far in place.
    EXPECT_EQ(c->assetCount(), before + 1);
    mgr.releaseTextures(c);
}
