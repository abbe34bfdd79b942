// Asset trees: nodes keep one reference per child and refuse a node in two
// places; paths follow the folder layout <kind>/<category>/<file> with small
// copies in <category>/Small, earlier small copies still found; categories
// and items read from disk in natural order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUuid>

#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetTree.h"

namespace {

QApplication* ensureTreeApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "vx_kmf_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Borders: standard type 6, small type 5.
constexpr int32_t kBorders = 6;
constexpr int32_t kBordersSmall = 5;

class KMFAssetTreeDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTreeApp();
        mOldData = qgetenv("XDG_DATA_HOME");
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        mData = root + "/assettree-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(mData));
        qputenv("XDG_DATA_HOME", mData.toUtf8());
        product = VXQtStringFromCF(kVXProductStratix);
        kind = KMFAssetPath(product, kBorders, kBordersSmall, true);
        kindFolder = kind.standardPath().toString();
        ASSERT_FALSE(kindFolder.isEmpty());
        ASSERT_TRUE(kindFolder.startsWith(mData));
    }
    void TearDown() override {
        QDir(mData).removeRecursively();
        qputenv("XDG_DATA_HOME", mOldData);
    }
    static void writeImage(const QString& path, QColor color, int side) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    static void touch(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QByteArray mOldData;
    QString mData;
    QString product;
    KMFAssetPath kind;
    QString kindFolder;
};

} // namespace

TEST(KMFAssetBase, ChildrenAreCountedAndANodeStandsInOnePlaceOnly) {
    auto* root = new KMFAssetCategory(KMFAssetPath(), "Root", kKMFAssetTypeRoot);
    auto* a = new KMFAssetCategory(KMFAssetPath(), "Grunge");
    auto* b = new KMFAssetCategory(KMFAssetPath(), "grunge");
    auto* item = new KMFAssetItem(KMFAssetPath(), "Edge.Large.png");
    EXPECT_EQ(root->addChild(a), 0);
    EXPECT_EQ(root->addChild(b), 1);
    EXPECT_EQ(root->addChild(item), 2);
    EXPECT_EQ(a->RefCount(), 2); // ours and the parent's
    // Refused: null, a node that has a parent, the node itself.
    struct Refused {
        KMFAssetBase* parent;
        KMFAssetBase* child;
    };
    for (const Refused& r : {Refused{root, nullptr}, Refused{b, a}, Refused{root, root}})
        EXPECT_EQ(r.parent->addChild(r.child), -1);
    EXPECT_EQ(a->parent(), root);
    EXPECT_EQ(root->numChildren(), 3);

    // Names are exact: "grunge" is not "Grunge".
    struct Lookup {
        QString name;
        int row;
    };
    for (const Lookup& l :
         {Lookup{"Grunge", 0}, Lookup{"grunge", 1}, Lookup{"Edge.Large", 2}, Lookup{"GRUNGE", -1}}) {
        EXPECT_EQ(root->indexOfChildWithName(l.name), l.row) << qPrintable(l.name);
        EXPECT_EQ(root->childWithName(l.name), root->childAtIndex(l.row));
    }
    EXPECT_EQ(item->displayName(), "Edge.Large");
    EXPECT_EQ(item->fileName(), "Edge.Large.png");
    EXPECT_EQ(root->categoryNames(), QStringList({"Grunge", "grunge"}));
    EXPECT_EQ(root->indexOfChild(b), 1);
    EXPECT_EQ(root->indexOfChild(root), -1);
    EXPECT_EQ(root->childAtIndex(3), nullptr);
    EXPECT_EQ(root->childAtIndex(-1), nullptr);

    root->removeChildAtIndex(7); // out of range: nothing
    root->removeChildAtIndex(0);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(root->childAtIndex(0), b);
    // A removed node may be placed again.
    EXPECT_EQ(b->addChild(a), 0);
    root->Release(); // gives back b and item
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(a->parent(), b);
    b->Release(); // the last reference: b gives back a
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(a->parent(), nullptr);
    a->Release();
    item->Release();
}

TEST_F(KMFAssetTreeDisk, PathsFollowTheFolderLayoutAndTheRegistry) {
    KMFAssetPath category = kind;
    category.setCategory("Film");
    EXPECT_EQ(category.standardPath().toString(), kindFolder + "/Film");
    EXPECT_EQ(category.smallPath().toString(), kindFolder + "/Film/Small");
    EXPECT_EQ(category.file("edge.png").toString(), kindFolder + "/Film/edge.png");
    EXPECT_EQ(category.file("edge.png", true).toString(), kindFolder + "/Film/Small/edge.png");
    // The registry's small-kind lookup answers the same place.
    EXPECT_EQ(QString::fromStdString(
                  VXProductGetSupportPath(VXProductGetProduct(kVXProductStratix, nullptr), 1, kBorders)),
              kindFolder);
    // A kind without small copies, a path without category or product.
    struct Row {
        KMFAssetPath path;
        bool small;
        bool standardEmpty;
    };
    KMFAssetPath luts(product, 20, 0, true);
    luts.setCategory("Warm");
    const Row rows[] = {
        {luts, false, false},
        {kind, true, false},
        {KMFAssetPath(QString(), kBorders, kBordersSmall, true), true, true},
        {KMFAssetPath("NoSuchProduct", kBorders, kBordersSmall, true), true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.path.hasSmall(), row.path.smallType() != 0);
        EXPECT_TRUE(row.path.smallPath().isEmpty());
        EXPECT_EQ(row.path.standardPath().isEmpty(), row.standardEmpty);
    }
    EXPECT_TRUE(luts.file("a.cube", true).isEmpty());
    EXPECT_FALSE(luts.file("a.cube").isEmpty());
    EXPECT_TRUE(category.file(QString()).isEmpty());
}

TEST_F(KMFAssetTreeDisk, CategoriesAndItemsAreReadInNaturalOrder) {
    for (const char* name : {"img10", "IMG2", "Film", ".hidden"})
        ASSERT_TRUE(QDir().mkpath(kindFolder + "/" + name));
    // A category named "Small" at the kind's level is a category.
    ASSERT_TRUE(QDir().mkpath(kindFolder + "/Small"));
    touch(kindFolder + "/Film/b10.png");
    touch(kindFolder + "/Film/B9.png");
    touch(kindFolder + "/Film/.DS_Store");
    touch(kindFolder + "/Film/Small/b10.png");
    ASSERT_TRUE(QDir().mkpath(kindFolder + "/Film/Nested"));

    auto* tree = new KMFAssetCategory(kind, "Borders");
    tree->loadCategories(false);
    EXPECT_EQ(tree->categoryNames(), QStringList({"Film", "IMG2", "img10", "Small"}));
    KMFAssetBase* film = tree->childWithName("Film");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->assetPath().category(), "Film");
    EXPECT_TRUE(film->user());
    EXPECT_EQ(film->numChildren(), 0); // not recursive

    auto* filmCategory = static_cast<KMFAssetCategory*>(film);
    // Inside a category the small copies' folder is no category.
    filmCategory->loadCategories(false);
    EXPECT_EQ(filmCategory->categoryNames(), QStringList({"Nested"}));
    filmCategory->loadItems();
    ASSERT_EQ(filmCategory->numChildren(), 2);
    EXPECT_EQ(filmCategory->childAtIndex(0)->displayName(), "B9");
    EXPECT_EQ(filmCategory->childAtIndex(1)->displayName(), "b10");
    EXPECT_EQ(filmCategory->childAtIndex(1)->assetType(), kKMFAssetTypeItem);
    // Reading again replaces the children.
    filmCategory->loadItems();
    EXPECT_EQ(filmCategory->numChildren(), 2);

    // A missing folder gives no children.
    KMFAssetPath missing = kind;
    missing.setCategory("Gone");
    auto* gone = new KMFAssetCategory(missing, "Gone");
    gone->loadItems();
    gone->loadCategories(true);
    EXPECT_EQ(gone->numChildren(), 0);
    gone->Release();

    tree->loadCategories(true);
    KMFAssetBase* nested = tree->childWithName("Film")->childWithName("Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->assetPath().category(), "Film/Nested");
    EXPECT_EQ(nested->assetPath().file("x.png", true).toString(), kindFolder + "/Film/Nested/Small/x.png");
    tree->Release();
}

TEST_F(KMFAssetTreeDisk, IconsComeFromTheSmallCopyNewPlaceFirstThenTheEarlierOne) {
    KMFAssetPath category = kind;
    category.setCategory("Film");
    const QString legacyFolder = QString::fromStdString(VXProductGetSupportPath(
                                     VXProductGetProduct(kVXProductStratix, nullptr), 1, kBordersSmall)) +
                                 "/Film";
    writeImage(kindFolder + "/Film/edge.png", Qt::red, 64);
    auto iconSide = [&](const QString& file) {
        auto* item = new KMFAssetItem(category, file);
        const QIcon icon = item->icon();
        const QList<QSize> sizes = icon.availableSizes();
        item->Release();
        return sizes.isEmpty() ? 0 : sizes.first().width();
    };
    // Only the standard file.
    EXPECT_EQ(iconSide("edge.png"), 64);
    // A small copy at the earlier place is still read.
    writeImage(legacyFolder + "/edge.png", Qt::green, 16);
    EXPECT_EQ(iconSide("edge.png"), 16);
    auto* item = new KMFAssetItem(category, "edge.png");
    EXPECT_EQ(item->smallFile().toString(), legacyFolder + "/edge.png");
    // The copy in the category's own Small folder wins.
    writeImage(kindFolder + "/Film/Small/edge.png", Qt::blue, 8);
    EXPECT_EQ(iconSide("edge.png"), 8);
    EXPECT_EQ(item->smallFile().toString(), kindFolder + "/Film/Small/edge.png");
    item->Release();
    // Nothing readable: an empty icon, no crash.
    touch(kindFolder + "/Film/broken.png");
    EXPECT_EQ(iconSide("broken.png"), 0);
    EXPECT_EQ(iconSide("absent.png"), 0);
}
