// The extras collections: acquire and release by kind, reload in place,
// the flat model and combo helpers, the extras folders, the dialog (not
// there without its runner) and what its closing tells the listeners.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <QCoreApplication>
#include <QTranslator>

#include "sxassetmgr.h"
#include "sxutils.h"
#include "vx/core/VXProduct.h"

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QString supportFolder(bool user, int type) {
    return QString::fromStdString(
        VXProductGetSupportPath(SXAssetMgr::instance()->product(), user ? 1 : 0, type));
}

} // namespace

TEST(AssetMgr, CollectionsLiveWhileHeldAndReloadInPlace) {
    SXAssetMgr* mgr = SXAssetMgr::instance();
    ASSERT_NE(mgr->product(), nullptr);
    const QString borders = supportFolder(true, SXAssetMgr::standardType(KMFAssetKind::kBorders));
    ASSERT_FALSE(borders.isEmpty());
    touch(borders + "/Grunge/edge1.png");

    KMFAssetCollection* a = mgr->borderCollection();
    KMFAssetCollection* b = mgr->borderCollection();
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->assetCount(), 1);
    EXPECT_EQ(a->categories(true), QStringList{"Grunge"});
    mgr->releaseBorderCollection(b);
    EXPECT_EQ(mgr->heldReferences(KMFAssetKind::kBorders), 1) << "one release keeps it live";

    // A reload re-reads the live collection in place and says so.
    touch(borders + "/Grunge/edge2.png");
    QSignalSpy changed(mgr, &KMFAssetMgr::assetsChanged);
    mgr->loadAssets();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(a->assetCount(), 2);
    mgr->releaseBorderCollection(a);
    EXPECT_EQ(mgr->heldReferences(KMFAssetKind::kBorders), 0);

    // The next acquire reads the folder anew.
    touch(borders + "/Grunge/edge3.png");
    KMFAssetCollection* c = mgr->borderCollection();
    EXPECT_EQ(c->assetCount(), 3);
    mgr->releaseBorderCollection(c);

    // Every kind has its folders; all eight can be held at once.
    QList<KMFAssetCollection*> held;
    for (int k = 0; k < int(KMFAssetKind::kCount); ++k) {
        held.append(mgr->copyCollection(KMFAssetKind(k)));
        EXPECT_NE(held.last(), nullptr) << k;
        EXPECT_GT(SXAssetMgr::standardType(KMFAssetKind(k)), 0) << k;
    }
    for (int k = 0; k < int(KMFAssetKind::kCount); ++k)
        mgr->releaseCollection(KMFAssetKind(k), held[k]);
}

TEST(AssetMgr, FlatModelAndComboHelpersRoundTripPaths) {
    SXAssetMgr* mgr = SXAssetMgr::instance();
    const QString mine = supportFolder(true, 22);
    const QString stock = supportFolder(false, 22);
    touch(mine + "/mylogo.png");
    mgr->loadAssets();
    KMFAssetCollection* logos = mgr->watermarkCollection();
    QStandardItemModel model;
    logos->loadFlatStandardItemModel(&model);
    ASSERT_GE(model.rowCount(), 1);
    // The user's logos come after the product's.
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.item(last)->text(), "mylogo");
    EXPECT_TRUE(model.item(last)->data(Qt::UserRole + 1).toBool());

    QComboBox combo;
    combo.setModel(&model);
    QSignalSpy spy(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
    const VXQtPath path(mine + "/mylogo.png");
    EXPECT_TRUE(KMFAssetCollection::setPathForComboBox(&combo, path));
    EXPECT_EQ(KMFAssetCollection::getPathFromComboBox(&combo), path);
    EXPECT_EQ(spy.count(), 0) << "selecting by path emits nothing";
    EXPECT_FALSE(KMFAssetCollection::setPathForComboBox(&combo, VXQtPath(mine + "/gone.png")));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(KMFAssetCollection::getPathFromComboBox(&combo).isEmpty());
    mgr->releaseWatermarkCollection(logos);
    (void)stock;
}

TEST(AssetMgr, ExtrasPathsAndTheDialogThatIsNotBuilt) {
    SXAssetMgr* mgr = SXAssetMgr::instance();
    struct Row {
        QString path;
        bool extras;
    };
    const Row rows[] = {
        {mgr->extrasFolderPath(true).toString(), true},
        {mgr->extrasFolderPath(false).toString() + "/some/file.png", true},
        {supportFolder(true, 22) + "/logo.png", true},
        {supportFolder(false, SXAssetMgr::standardType(KMFAssetKind::kSkies)), true},
        {QDir::homePath() + "/Pictures/photo.jpg", false},
        // A sibling whose name only starts like an extras folder.
        {mgr->extrasFolderPath(true).toString().chopped(1) + "-not/x.png", false},
        {QString(), false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mgr->isExtrasPath(r.path), r.extras) << r.path.toStdString();
    EXPECT_NE(mgr->extrasDisplayName(true), mgr->extrasDisplayName(false));

    QSignalSpy closed(mgr, &KMFAssetMgr::assetsDlgClosed);
    QSignalSpy changed(mgr, &KMFAssetMgr::assetsChanged);
    mgr->showAssetManager(nullptr, 0);
    mgr->runAssetDialog(nullptr, 1);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(changed.count(), 0);
}

// A language with a few of the extras' names translated.
class ExtrasTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        const QString key = QLatin1String(context) + "/" + QLatin1String(source);
        if (key == "KMFAssetNames/Textures") return "Texturen";
        if (key == "SXAssetMgr/My Extras") return "Meine Extras";
        return QString();
    }
};

// Each kind answers for its own folders; the two extras folders are shown by
// the manager's names of them, a category folder inside by its translated
// name, and any other folder has no extras name.
TEST(AssetMgr, ExtrasKindsAndTheShownNamesOfTheirFolders) {
    ExtrasTranslator language;
    QCoreApplication::installTranslator(&language);
    SXAssetMgr* mgr = SXAssetMgr::instance();
    const QString mine = mgr->extrasFolderPath(true).toString();
    const QString theirs = mgr->extrasFolderPath(false).toString();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_TRUE(mgr->isExtrasPath(mine + "/x.png", true));
    EXPECT_FALSE(mgr->isExtrasPath(mine + "/x.png", false));
    EXPECT_TRUE(mgr->isExtrasPath(supportFolder(false, 22) + "/logo.png", false));
    EXPECT_FALSE(mgr->isExtrasPath(supportFolder(false, 22) + "/logo.png", true));
    // The manager tells the shared utilities, for both kinds.
    EXPECT_TRUE(SXUtils::isInExtrasFolder(mine + "/x.png", true));
    EXPECT_FALSE(SXUtils::isExtrasPath(mine + "/x.png"));
    ASSERT_TRUE(QDir().mkpath(mine + "/Textures/Grunge"));
    const struct {
        QString path;
        QString shown;
    } rows[] = {
        {mine, "Meine Extras"},
        {theirs, mgr->extrasDisplayName(false)},
        {mine + "/Textures", "Texturen"},
        {mine + "/Textures/Grunge", "Grunge"},
        {mine + "/Loose", QString()}, // in no category
        {QDir::homePath() + "/Pictures", QString()},
        {QString(), QString()},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mgr->displayNameForExtrasPath(r.path), r.shown) << r.path.toStdString();
    QCoreApplication::removeTranslator(&language);
    QDir(mine + "/Textures").removeRecursively();
}

TEST(AssetMgr, TheDialogsCloseTellsWhatChanged) {
    SXAssetMgr* mgr = SXAssetMgr::instance();
    bool changes = false;
    int runs = 0;
    mgr->setDialogRunner([&](QWidget*, int) {
        ++runs;
        return changes;
    });
    const struct {
        bool changes;
        int closed, changed;
    } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const auto& c : cases) {
        changes = c.changes;
        QSignalSpy closed(mgr, &KMFAssetMgr::assetsDlgClosed);
        QSignalSpy changed(mgr, &KMFAssetMgr::assetsChanged);
        mgr->showAssetManager(nullptr, 12);
        EXPECT_EQ(closed.count(), c.closed) << c.changes;
        EXPECT_EQ(changed.count(), c.changed) << c.changes;
    }
    EXPECT_EQ(runs, 2);
    mgr->setDialogRunner({});

    // With no collection held a reload only says so.
    QSignalSpy changed(mgr, &KMFAssetMgr::assetsChanged);
    mgr->loadAssets();
    EXPECT_EQ(changed.count(), 1);
    for (int k = 0; k < int(KMFAssetKind::kCount); ++k)
        EXPECT_EQ(mgr->heldReferences(KMFAssetKind(k)), 0) << k;

    // A listener removed twice: 0, then -1.
    QObject receiver;
    EXPECT_EQ(mgr->connectAssetsChanged(&receiver, SLOT(deleteLater())), 0);
    EXPECT_EQ(mgr->disconnectAssetsChanged(&receiver, SLOT(deleteLater())), 0);
    EXPECT_EQ(mgr->disconnectAssetsChanged(&receiver, SLOT(deleteLater())), -1);
}

TEST(AssetMgr, AReloadReadsEveryKindAgain) {
    SXAssetMgr* mgr = SXAssetMgr::instance();
    for (int k = 0; k < int(KMFAssetKind::kCount); ++k) {
        const KMFAssetKind kind = KMFAssetKind(k);
        SCOPED_TRACE(k);
        const QString folder = supportFolder(true, SXAssetMgr::standardType(kind));
        const QString ext = kind == KMFAssetKind::kLuts ? "cube" : "png";
        KMFAssetCollection* held = mgr->copyCollection(kind);
        ASSERT_NE(held, nullptr);
        const int before = held->assetCount();
        touch(folder + QStringLiteral("/Reloaded/new%1.").arg(k) + ext);
        mgr->loadAssets();
        EXPECT_EQ(held->assetCount(), before + 1);
        mgr->releaseCollection(kind, held);
    }
}
