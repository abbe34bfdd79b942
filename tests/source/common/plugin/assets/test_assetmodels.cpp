// The extras tabs' item models over asset trees: the category tree's
// indexes and parents, its removal and insertion notices, look-ups by kind
// and category name; the item list of one category read from disk, its
// icons (none for colour tables) and the removal of items.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QUuid>

#include "sxassetmodels.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetTree.h"

namespace {

// The cast is deliberate: a plain QCoreApplication would not do, because the models hand out icons
// and those need the GUI application.
QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "sx_assets_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Makes an index of another column, as a view with more columns would.
class ProbeModel : public SXAssetModel {
public:
    // createIndex is protected in Qt's model class, so a subclass is needed to reach it. The node
    // goes in as the index's internal pointer.
    QModelIndex columnIndex(int row, int column, void* node) const { return createIndex(row, column, node); }
};

// Points the user's data folder at a fresh temporary one for each test and puts the old value back
// afterwards. The models work on trees built by addKind or on real files from writeImage.
class AssetModels : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        // The old value is read before it is replaced, because TearDown needs it to restore the
        // environment for later tests in the same process.
        mOldData = qgetenv("XDG_DATA_HOME");
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        mData = root + "/assetmodels-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(mData));
        qputenv("XDG_DATA_HOME", mData.toUtf8());
        product = VXQtStringFromCF(kVXProductStratix);
    }
    void TearDown() override {
        QDir(mData).removeRecursively();
        qputenv("XDG_DATA_HOME", mOldData);
    }

    // A kind node with the named categories (nothing on disk).
    KMFAssetCategory* addKind(SXAssetModel& model, const QString& name, int32_t standard, int32_t small,
                              const QStringList& categories) {
        auto* kind = new KMFAssetCategory(KMFAssetPath(product, standard, small, true), name);
        for (const QString& c : categories) {
            // The category's path starts as a copy of its kind's path, so it has the same types
            // and differs only in the category name.
            KMFAssetPath path = kind->assetPath();
            path.setCategory(c);
            auto* category = new KMFAssetCategory(path, c);
            kind->addChild(category);
            // The parent takes a reference of its own in addChild, so the one from new is given
            // back here. Without this the node would outlive the tree.
            category->Release();
        }
        model.root()->addChild(kind);
        kind->Release();
        // The pointer returned is borrowed: the model's tree holds the reference, so it is valid
        // only while the model lives and the node stays in it.
        return kind;
    }

    static void writeImage(const QString& path) {
        // The category's folder is made on the way, so a test need not create it before writing
        // pictures.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    QByteArray mOldData;
    QString mData;
    QString product;
};

} // namespace

TEST_F(AssetModels, AFreshTreeHasNoRowsAndTheRootNoParent) {
    SXAssetModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_FALSE(model.parent(QModelIndex()).isValid());
    EXPECT_FALSE(model.index(0, 0).isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    // Rows cannot be added through Qt's general call; addCategory is the way in, as it knows the
    // kind and the name.
    EXPECT_FALSE(model.insertRows(0, 1));
    EXPECT_EQ(model.root()->displayName(), "Root");
    EXPECT_EQ(model.root()->assetType(), kKMFAssetTypeRoot);
}

TEST_F(AssetModels, IndexesParentsAndLookUpsFollowTheTree) {
    ProbeModel model;
    addKind(model, "Borders", 6, 5, {"Film", "Grunge"});
    KMFAssetCategory* textures = addKind(model, "Textures", 8, 7, {"Paper"});
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex texturesIndex = model.index(1, 0);
    EXPECT_EQ(model.data(texturesIndex).toString(), "Textures");
    // The root is not shown as a row, so the kinds are top-level rows and their parent is the
    // invalid index.
    EXPECT_FALSE(model.parent(texturesIndex).isValid());
    EXPECT_EQ(model.nodeOf(texturesIndex), textures);
    const QModelIndex paper = model.index(0, 0, texturesIndex);
    EXPECT_EQ(model.data(paper).toString(), "Paper");
    // The parent's row is the kind's place under the root.
    EXPECT_EQ(model.parent(paper), texturesIndex);
    EXPECT_EQ(model.parent(paper).row(), 1);
    EXPECT_EQ(model.flags(paper), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(model.flags(paper) & Qt::ItemIsEditable);
    // Out of range and column 1.
    EXPECT_FALSE(model.index(1, 0, texturesIndex).isValid());
    EXPECT_FALSE(model.index(0, 1, texturesIndex).isValid());
    // In Qt's tree models only column 0 has children. The node behind this index has two, Film and
    // Grunge, yet column 1 must report none.
    EXPECT_EQ(model.rowCount(model.columnIndex(0, 1, model.nodeOf(model.index(0, 0)))), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    EXPECT_FALSE(model.data(paper, Qt::ToolTipRole).isValid());
    // A selected folder shows the same picture as an unselected one.
    const QVariant decoration = model.data(paper, Qt::DecorationRole);
    ASSERT_TRUE(decoration.canConvert<QIcon>());
    const QIcon icon = decoration.value<QIcon>();
    // Qt by default tints an icon drawn as selected, so the two pictures are equal only if the
    // model supplies one for the selected state itself.
    for (const QSize& size : icon.availableSizes())
        EXPECT_EQ(icon.pixmap(size, QIcon::Selected).toImage(), icon.pixmap(size, QIcon::Normal).toImage());

    struct Lookup {
        QString kind, category;
        QString found; // empty: invalid
    };
    // The rows cover a hit, a name that differs only in case, a category that belongs to another
    // kind, and an unknown kind. The last three must give an invalid index.
    for (const Lookup& l : {Lookup{"Borders", "Grunge", "Grunge"}, Lookup{"Borders", "grunge", ""},
                            Lookup{"Borders", "Paper", ""}, Lookup{"Skies", "Film", ""}}) {
        const QModelIndex index = model.categoryIndex(l.kind, l.category);
        EXPECT_EQ(index.isValid() ? model.data(index).toString() : QString(), l.found)
            << qPrintable(l.category);
    }
    EXPECT_EQ(model.categoryIndex("Borders", "Grunge").row(), 1);
    EXPECT_EQ(model.childIndex(1, model.index(0, 0)), model.categoryIndex("Borders", "Grunge"));

    KMFAssetBase* paperNode = model.nodeOf(paper);
    EXPECT_TRUE(model.isKindNode(textures));
    EXPECT_FALSE(model.isKindNode(paperNode));
    EXPECT_FALSE(model.isKindNode(model.root()));
    // kindNodeOf climbs from a category to its kind, returns a kind as it is, and passes null
    // through.
    EXPECT_EQ(model.kindNodeOf(paperNode), textures);
    EXPECT_EQ(model.kindNodeOf(textures), textures);
    EXPECT_EQ(model.kindNodeOf(nullptr), nullptr);
}

TEST_F(AssetModels, RemovingAndAddingRowsIsAnnounced) {
    SXAssetModel model;
    addKind(model, "Borders", 6, 5, {"A", "B", "C", "D"});
    const QModelIndex borders = model.index(0, 0);
    // The spies are attached after the tree is filled, so they count only the changes made below.
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // The second argument is a count but the notice carries the last row: 2 rows from row 1 are
    // rows 1 to 1 + 2 - 1 = 2, which removes B and C.
    ASSERT_TRUE(model.removeRows(1, 2, borders));
    ASSERT_EQ(aboutToRemove.size(), 1);
    EXPECT_EQ(aboutToRemove[0][0].value<QModelIndex>(), borders);
    EXPECT_EQ(aboutToRemove[0][1].toInt(), 1);
    EXPECT_EQ(aboutToRemove[0][2].toInt(), 2);
    EXPECT_EQ(model.root()->childAtIndex(0)->categoryNames(), QStringList({"A", "D"}));
    // Spans that are not there change nothing.
    for (const auto& span : {std::pair{1, 2}, std::pair{-1, 1}, std::pair{0, 0}, std::pair{2, 1}})
        EXPECT_FALSE(model.removeRows(span.first, span.second, borders));
    EXPECT_EQ(aboutToRemove.size(), 1);

    // The new category goes to the end, after A and D, so first and last in the notice are both
    // row 2.
    const QModelIndex added = model.addCategory("Borders", "New");
    ASSERT_TRUE(added.isValid());
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), borders);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(added.row(), 2);
    EXPECT_EQ(model.data(added).toString(), "New");
    KMFAssetBase* node = model.nodeOf(added);
    EXPECT_EQ(node->assetPath().category(), "New");
    EXPECT_EQ(node->assetPath().standardType(), 6);
    EXPECT_EQ(node->RefCount(), 1); // the tree's reference only
    // Nothing is made on disk.
    EXPECT_FALSE(QFileInfo::exists(node->assetPath().standardPath().toString()));
    // An unknown kind gives an invalid index and no insertion notice; the kind is not created.
    EXPECT_FALSE(model.addCategory("Skies", "New").isValid());
    EXPECT_EQ(inserted.size(), 1);
}

TEST_F(AssetModels, TheItemListShowsACategoryReadFromDisk) {
    struct Case {
        int32_t standard, small;
        bool icons;
    };
    // Borders show their pictures, colour tables none.
    for (const Case& c : {Case{6, 5, true}, Case{20, 0, false}}) {
        KMFAssetPath path(product, c.standard, c.small, true);
        path.setCategory("Mine");
        const QString folder = path.standardPath().toString();
        // The file "b" is written before "a", so the order expected below comes from sorting and
        // not from the order of writing.
        writeImage(folder + "/b.png");
        writeImage(folder + "/a.png");
        auto* category = new KMFAssetCategory(path, "Mine");

        SXAssetItemModel model;
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.itemAt(0), nullptr);
        model.setCategory(category);
        // One reference belongs to the test and one to the model.
        EXPECT_EQ(category->RefCount(), 2);
        model.setCategory(nullptr); // refused: the category stays
        EXPECT_EQ(model.category(), category);
        // Setting the category does not fill the list here; the files are read from disk by this
        // separate call.
        model.loadItems();
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.data(model.index(0)).toString(), "a");
        EXPECT_EQ(model.data(model.index(1)).toString(), "b");
        EXPECT_EQ(model.data(model.index(0), Qt::DecorationRole).value<QIcon>().isNull(), !c.icons)
            << c.standard;
        EXPECT_FALSE(model.data(model.index(5)).isValid());
        EXPECT_FALSE(model.data(model.index(0), Qt::EditRole).isValid());

        auto* stranger = new KMFAssetItem(path, "a.png");
        KMFAssetBase* first = model.itemAt(0);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The stranger is not one of the model's items and must be passed over, while the first
        // item goes. The whole call gives a single reset, however many items are named.
        model.removeItems({stranger, first});
        EXPECT_EQ(reset.size(), 1);
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.data(model.index(0)).toString(), "b");
        // The test still holds its own reference to the stranger, which removeItems left alone.
        // The pointer first is not used again after the removal.
        stranger->Release();
        category->Release();
        // The model's own reference keeps the category.
        EXPECT_EQ(model.category()->RefCount(), 1);
        QDir(folder).removeRecursively();
    }
}
