// The view strategies and the preview opener over a real catalogued tree
// (nested folders, nested albums, smart albums, a catalogued root), driven
// through a test controller.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <atomic>
#include <thread>

#include "qt_pump.h"
#include "brbreadcrumbmgr.h"
#include "brlocalviewstrategies.h"
#include "brpreview.h"
#include "brteststrategycontroller.h"
#include "brviewlocation.h"
#include "brviewstrategycloud.h"
#include "catalog_fixture.h"
#include "nimbrel_fake.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"

namespace {

// The shared instance is looked up at each call instead of being kept, because a new catalog is
// started for each test and TearDown clears the shared pointer. After that, or when SetUp stopped
// early, the result can be null.
VXExploreService* catalog() {
    return VXExploreService::sharedInstance();
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    return scalora_test::pumpUntil(condition, ms);
}

// Fixture tree: root holds a.jpg and b.jpg, root/sub holds c.jpg, root/sub/deep holds d.jpg, and
// other holds e.jpg. Album Trips has a.jpg and c.jpg, with album Inner (b.jpg) nested in it; Named
// and Dated are smart albums at the top. The name lists expected in the tests follow from this, so
// a photo or album added here changes them.
class ViewStrategies : public ::testing::Test {
protected:
    // The ASSERT macros return from SetUp at the first failure. Google Test then skips the test
    // body but still runs TearDown, so TearDown has to cope with a half-built fixture.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // mkpath creates the missing parents, so root/sub/deep also gives root and root/sub. This
        // has to come before the photos, because QFile::copy does not create directories.
        for (const char* folder : {"root/sub/deep", "other"})
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        for (const char* photo :
             {"root/a.jpg", "root/b.jpg", "root/sub/c.jpg", "root/sub/deep/d.jpg", "other/e.jpg"})
            copyPhoto(photo);
        // Only root is entered in the sources model; other is merely synced into the catalog
        // below. Both folders therefore have keys, but the top level of cataloged folders lists
        // root alone, and a matching photo in other does not join shown search results.
        ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(path("root"), true), 0));
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(path("root"), true), true), kVXNoErr);
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(path("other"), true), true), kVXNoErr);
        // The photo keys can be looked up only once the two syncs above have put the files into
        // the catalog. Trips is created first because its key is the parent passed for Inner.
        ASSERT_EQ(catalog()->createAlbum("Trips", VXExploreKey(), {key("root/a.jpg"), key("root/sub/c.jpg")},
                                         &mTrips),
                  kVXNoErr);
        ASSERT_EQ(catalog()->createAlbum("Inner", mTrips, {key("root/b.jpg")}, &mInner), kVXNoErr);
        VXRefOwner<VXExploreSearchNode> named(new VXExploreSearchNode());
        // Of the five photo names only a.jpg contains the letter; the extension has none. Tests
        // that open Named rely on that single match.
        named->leftParams().addName("a", kVXExploreMatchContains);
        ASSERT_EQ(catalog()->createSmartAlbum("Named", VXExploreKey(), named.get(), &mNamed), kVXNoErr);
        VXRefOwner<VXExploreSearchNode> dated(new VXExploreSearchNode());
        // A capture date in the search is what makes Dated a date smart album, which
        // SmartAlbumSortSwitchAndRestore needs. The epoch serves as a lower bound.
        dated->leftParams().captureDateStart = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        ASSERT_EQ(catalog()->createSmartAlbum("Dated", VXExploreKey(), dated.get(), &mDated), kVXNoErr);
        // The messages caused by building the fixture are flushed while no controller exists yet,
        // so that a test starts with its strategies not having to follow the fixture's own
        // changes.
        catalog()->flushMessages();
        // The makers of the cloud-sync strategies have to be registered before the controller is
        // constructed, or the tests that ask it for those types would find no strategy.
        registerNimbrelViewStrategies();
        mController = std::make_unique<BRTestStrategyController>();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The controller goes first, since its strategies work on the catalog that is shut down
        // next. The shared pointer is cleared last, after watch and catalog have been stopped
        // through it.
        mController.reset();
        if (catalog()) {
            catalog()->watchCatalogedFolders(false);
            catalog()->shutdown();
        }
        VXExploreService::setSharedInstance(nullptr);
    }

    QString path(const QString& relative) const { return mDir.path() + "/" + relative; }
    // Photos are copies of one image, so tests tell them apart by name and place only.
    // SCALORA_SOURCE_DIR has to name the source tree; without it the copy fails. The assertion
    // ends this helper alone, and the calling test runs on with a recorded failure.
    void copyPhoto(const QString& relative) {
        const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
        ASSERT_TRUE(QFile::copy(source, path(relative))) << relative.toStdString();
        // QFile::copy carries over the permissions of the source, so a read-only source tree would
        // give read-only photos. The owner's write permission is set explicitly.
        QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner);
    }
    // The result code is dropped, and callers test isValid() instead: startWatching polls it to
    // see when a probe enters and leaves the catalog. The folder flag has to be true for
    // directories, as it is passed on to the path object.
    VXExploreKey key(const QString& relative, bool folder = false) const {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(path(relative), folder), &k);
        return k;
    }
    // The cast is unchecked, so the type must belong to a strategy derived from
    // BRTopLevelViewStrategy, such as the top catalogs or the top albums.
    VXExploreKey rootOf(int32_t type) const {
        return static_cast<BRTopLevelViewStrategy*>(mController->strategy(type))->rootKey();
    }
    // Names are sorted so that comparisons do not depend on the grid's order. The sort is case
    // sensitive, with capitals first: Trips comes before other. A key whose item cannot be read is
    // left out, so tests that count cells use gridKeys() instead.
    QStringList gridNames() const {
        QStringList names;
        for (const VXExploreKey& k : mController->gridKeys()) {
            VXRefOwner<VXExploreBaseItem> item;
            catalog()->readCopy(k, 0, item.out());
            if (item) names << item->name();
        }
        names.sort();
        return names;
    }
    // Starts the catalog's watch of its folders and waits until it follows
    // them (a probe file outside what the tests open is catalogued).
    void startWatching() {
        ASSERT_EQ(catalog()->watchCatalogedFolders(true), kVXNoErr);
        // The watch starts on its own thread: probes are written until one
        // is catalogued.
        QStringList probes;
        bool seen = false;
        // Forty rounds of up to 250 ms give the watch about ten seconds to start. The number in
        // the name is needed because QFile::copy refuses to overwrite an existing file, so
        // repeating one name would fail.
        for (int i = 0; i < 40 && !seen; ++i) {
            probes << QStringLiteral("root/sub/probe%1.jpg").arg(i);
            copyPhoto(probes.last());
            seen = waitFor([&] { return key(probes.last()).isValid(); }, 250);
        }
        ASSERT_TRUE(seen);
        for (const QString& probe : probes)
            QFile::remove(path(probe));
        // Waiting until the probes have lost their keys shows that removals are followed too, and
        // keeps probe names out of the grids that the test opens afterwards in root/sub.
        ASSERT_TRUE(waitFor([&] {
            for (const QString& probe : probes)
                if (key(probe).isValid()) return false;
            return true;
        }));
        settle();
    }
    // Lets the catalog's messages reach the strategies.
    void settle() {
        // Flushing comes first, so that the catalog's messages are handed on before the event loop
        // runs. The second pass is there for events queued by handlers that ran in the first.
        catalog()->flushMessages();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Declared first and so destroyed last: the files and the store stay on disk until the other
    // members are gone.
    QTemporaryDir mDir;
    VXExploreKey mTrips, mInner, mNamed, mDated;
    std::unique_ptr<BRTestStrategyController> mController;
};

// ---- The answers

TEST_F(ViewStrategies, YesNoAnswersOfEveryStrategy) {
    // Rows: the operations from matchOrder to canSetColorLabel; columns: the
    // strategies of types 1 to 12. Answers with notes are asked with nothing
    // selected, in the grid view.
    struct Row {
        const char* name;
        // Answers are returned as int so that one table can hold match orders, types and yes/no
        // answers alike.
        std::function<int(IBRViewStrategy*)> ask;
        // Indexed by type minus one. In the canPaste row, for example, the ones stand at indexes
        // 0, 1, 2 and 10, so types 1, 2, 3 and 11 allow pasting.
        std::array<int, 12> expected;
    };
    // Match orders need not be unique: types 1 and 10 share 40, and types 6 and 12 share 25. A new
    // strategy type needs another column in each row and a higher loop limit below.
    const std::vector<Row> rows = {
        {"matchOrder",
         [](IBRViewStrategy* s) { return s->matchOrder(); },
         {40, 100, 10, 30, 20, 25, 21, 85, 90, 40, 35, 25}},
        {"type", [](IBRViewStrategy* s) { return int(s->type()); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"canSetPreview",
         [](IBRViewStrategy* s) { return int(s->canSetPreview()); },
         {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"canCopy",
         [](IBRViewStrategy* s) { return int(s->canCopy()); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0}},
        {"canPaste",
         [](IBRViewStrategy* s) { return int(s->canPaste()); },
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"canShowSubfolderContents",
         [](IBRViewStrategy* s) { return int(s->canShowSubfolderContents()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"reservedFlag",
         [](IBRViewStrategy* s) { return int(s->reservedFlag()); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"canExport",
         [](IBRViewStrategy* s) { return int(s->canExport()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"canPrint",
         [](IBRViewStrategy* s) { return int(s->canPrint()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"canRevealInFolders",
         [](IBRViewStrategy* s) { return int(s->canRevealInFolders()); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"canShowInFileBrowser",
         [](IBRViewStrategy* s) { return int(s->canShowInFileBrowser()); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"canSendToApplication",
         [](IBRViewStrategy* s) { return int(s->canSendToApplication()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"canEditExternally",
         [](IBRViewStrategy* s) { return int(s->canEditExternally()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"canAddSubfolder",
         [](IBRViewStrategy* s) { return int(s->canAddSubfolder()); },
         {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"canMakeCatalogedFolder",
         [](IBRViewStrategy* s) { return int(s->canMakeCatalogedFolder()); },
         {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"canAddToAlbum",
         [](IBRViewStrategy* s) { return int(s->canAddToAlbum()); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"canRemoveFromAlbum",
         [](IBRViewStrategy* s) { return int(s->canRemoveFromAlbum()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"canQuickExport",
         [](IBRViewStrategy* s) { return int(s->canQuickExport()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"canDelete",
         [](IBRViewStrategy* s) { return int(s->canDelete()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"canRename",
         [](IBRViewStrategy* s) { return int(s->canRename()); },
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"wantsFolderPreviewDiscovery",
         [](IBRViewStrategy* s) { return int(s->wantsFolderPreviewDiscovery()); },
         {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"allowsPreviewPreflight",
         [](IBRViewStrategy* s) { return int(s->allowsPreviewPreflight()); },
         {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}},
        {"canSetColorLabel",
         [](IBRViewStrategy* s) { return int(s->canSetColorLabel()); },
         {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
    };
    for (const Row& row : rows)
        for (int type = 1; type <= 12; ++type) {
            IBRViewStrategy* s = mController->strategy(type);
            // A missing strategy ends the test here, before its answer would be asked through a
            // null pointer. A wrong answer only records a failure, so one run reports the
            // differing cells together.
            ASSERT_NE(s, nullptr) << type;
            EXPECT_EQ(row.ask(s), row.expected[type - 1]) << row.name << " of type " << type;
        }
}

// The two strategies are fetched once and asked again after each change of the controller's
// selection or view. Nothing is opened in between, so the answers have to be worked out from the
// controller's state at the moment of the call.
TEST_F(ViewStrategies, AnswersThatFollowTheSelectionAndTheView) {
    IBRViewStrategy* album = mController->strategy(kBRViewStrategyAlbum);
    IBRViewStrategy* smart = mController->strategy(kBRViewStrategySmartAlbum);
    // An album among the chosen items: no colour label in an album.
    mController->setSelected({mInner});
    EXPECT_FALSE(album->canSetColorLabel());
    mController->setSelected({mNamed});
    EXPECT_FALSE(smart->canSetColorLabel());
    // With a photo chosen both strategies allow the label, which shows that the refusals above
    // came from the chosen items and not from the strategies themselves.
    mController->setSelected({key("root/a.jpg")});
    EXPECT_TRUE(album->canSetColorLabel());
    EXPECT_TRUE(smart->canSetColorLabel());
    // Reveal in Folders from an album only in the grid view.
    mController->gridView = false;
    EXPECT_FALSE(album->canRevealInFolders());
    mController->gridView = true;
    EXPECT_TRUE(album->canRevealInFolders());
}

TEST_F(ViewStrategies, StrategyForASearchFollowsTheFilterAndTheLocation) {
    // Which strategy is asked does not matter here: the same object answers for all rows, and the
    // result varies only with the search, the filter mode and the controller's location.
    IBRViewStrategy* any = mController->strategy(kBRViewStrategyFolder);
    VXRefOwner<VXExploreSearchNode> criteria(new VXExploreSearchNode());
    criteria->leftParams().addName("a", kVXExploreMatchContains);
    VXRefOwner<VXExploreSearchNode> empty(new VXExploreSearchNode());
    struct Row {
        int32_t locationType;
        VXExploreSearchNode* node;
        int32_t filterMode;
        BRViewStrategyType expected;
    };
    // The first three rows vary one input at a time in a folder. Criteria with the catalog filter
    // give a search; an empty search, or the same criteria with the source filter, stays with the
    // folder strategy.
    const std::vector<Row> rows = {
        {BRViewLocation::kFolder, criteria.get(), kBRFilterCatalog, kBRViewStrategySearch},
        {BRViewLocation::kFolder, empty.get(), kBRFilterCatalog, kBRViewStrategyFolder},
        {BRViewLocation::kFolder, criteria.get(), kBRFilterSource, kBRViewStrategyFolder},
        {BRViewLocation::kAlbum, nullptr, kBRFilterOff, kBRViewStrategyAlbum},
        {BRViewLocation::kSmartAlbum, nullptr, kBRFilterOff, kBRViewStrategySmartAlbum},
        {BRViewLocation::kAllCatalogedFolders, nullptr, kBRFilterOff, kBRViewStrategyTopCatalogs},
        {BRViewLocation::kAllAlbums, nullptr, kBRFilterOff, kBRViewStrategyTopAlbums},
        {BRViewLocation::kDrives, nullptr, kBRFilterOff, kBRViewStrategyTopDrives},
        {BRViewLocation::kCloudSource, nullptr, kBRFilterOff, kBRViewStrategyCloudSource},
        {BRViewLocation::kNone, nullptr, kBRFilterOff, kBRViewStrategyNone},
        {8, nullptr, kBRFilterOff, kBRViewStrategyNone},
        // A cloud-sync location whose key is neither a folder nor an album.
        {BRViewLocation::kNimbrelItem, nullptr, kBRFilterOff, kBRViewStrategyNone},
    };
    for (const Row& row : rows) {
        // The key is the same photo's in all rows, so the location type alone has to decide. A
        // photo is neither folder nor album, which is what the last row needs.
        mController->viewLocation()->setKeyAndType(key("root/a.jpg"), row.locationType);
        // Preset to a value that differs from the expected one in all rows but the album's, so an
        // output left unwritten shows up. It also has to be written when the call answers false:
        // those rows expect kBRViewStrategyNone.
        BRViewStrategyType type = kBRViewStrategyAlbum;
        EXPECT_EQ(any->strategyTypeForSearch(row.node, row.filterMode, &type),
                  row.expected != kBRViewStrategyNone)
            << row.locationType;
        EXPECT_EQ(type, row.expected) << row.locationType;
    }
}

TEST_F(ViewStrategies, FactoryTakesFurtherKindsOfSourceWithoutChangingTheBase) {
    // The smallest strategy the base accepts here: it supplies its order, its type and a search
    // that does nothing, and inherits the rest.
    class CloudSyncTop : public BRViewStrategy {
    public:
        using BRViewStrategy::BRViewStrategy;
        int32_t matchOrder() override { return 90; }
        BRViewStrategyType type() override { return kBRViewStrategyTopNimbrel; }
        void search(VXExploreSearchNode*, int32_t) override {}
    };
    BRViewStrategy::addStrategyMaker(kBRViewStrategyTopNimbrel,
                                     [](IBRViewStrategyController* c) { return new CloudSyncTop(c); });
    BRTestStrategyController controller;
    // Makers are registered through a static call and so are not tied to one controller. The local
    // class's maker is therefore withdrawn as soon as the controller is built; the checks below
    // use the strategy that the controller already has.
    BRViewStrategy::addStrategyMaker(kBRViewStrategyTopNimbrel, nullptr);
    ASSERT_NE(controller.strategy(kBRViewStrategyTopNimbrel), nullptr);
    EXPECT_EQ(controller.strategy(kBRViewStrategyTopNimbrel)->matchOrder(), 90);
    for (int type = 1; type <= 8; ++type)
        EXPECT_NE(controller.strategy(type), nullptr) << type;
    // A type for which no maker was registered answers null and does not fall back to another
    // strategy, so callers have to be ready for a null result.
    EXPECT_EQ(controller.strategy(kBRViewStrategyImportVolume), nullptr);
}

// ---- Opening

TEST_F(ViewStrategies, EverySourceOpensThroughTheStrategyOfItsKey) {
    struct Row {
        const char* what;
        VXExploreKey key;
        BRViewStrategyType type;
        int32_t locationType;
        QStringList shown;
    };
    // The rows are opened one after another in the same controller, so each open after the first
    // also leaves the strategy of the row before. Inner is missing from the top-level albums
    // because it is nested in Trips.
    const std::vector<Row> rows = {
        // A folder's sub-folders are cells too.
        {"folder",
         key("root", true),
         kBRViewStrategyFolder,
         BRViewLocation::kFolder,
         {"a.jpg", "b.jpg", "sub"}},
        {"nested folder",
         key("root/sub/deep", true),
         kBRViewStrategyFolder,
         BRViewLocation::kFolder,
         {"d.jpg"}},
        {"album", mTrips, kBRViewStrategyAlbum, BRViewLocation::kAlbum, {"a.jpg", "c.jpg"}},
        {"nested album", mInner, kBRViewStrategyAlbum, BRViewLocation::kAlbum, {"b.jpg"}},
        {"smart album", mNamed, kBRViewStrategySmartAlbum, BRViewLocation::kSmartAlbum, {"a.jpg"}},
        {"cataloged folders",
         rootOf(kBRViewStrategyTopCatalogs),
         kBRViewStrategyTopCatalogs,
         BRViewLocation::kAllCatalogedFolders,
         {"root"}},
        {"albums",
         rootOf(kBRViewStrategyTopAlbums),
         kBRViewStrategyTopAlbums,
         BRViewLocation::kAllAlbums,
         {"Dated", "Named", "Trips"}},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(row.key.isValid()) << row.what;
        int opened = 0;
        BRViewStrategyType signalled = kBRViewStrategyNone;
        // Both connections end when this object is destroyed at the end of the pass. The lambdas
        // hold references to this pass's locals, so without it the signals of later rows would
        // write to variables that no longer exist. It is declared after those variables and
        // therefore goes before them.
        QObject context;
        QObject::connect(mController->preview(), &BRPreview::preViewOpen, &context,
                         [&](BRViewStrategyType t, VXExploreKey) { signalled = t; });
        QObject::connect(mController->preview(), &BRPreview::keyOpen, &context,
                         [&](VXExploreKey) { ++opened; });
        EXPECT_EQ(mController->strategyTypeForKey(row.key), row.type) << row.what;
        EXPECT_EQ(mController->preview()->openFolder(row.key, false, true), kVXNoErr) << row.what;
        EXPECT_EQ(mController->currentViewStrategyType(), row.type) << row.what;
        EXPECT_EQ(signalled, row.type) << row.what;
        // Exactly one signal is expected: listeners would otherwise react twice to one open.
        EXPECT_EQ(opened, 1) << row.what;
        EXPECT_EQ(mController->viewLocation()->locationType(), row.locationType) << row.what;
        EXPECT_EQ(gridNames(), row.shown) << row.what;
        // The first photo is selected when there is one.
        if (row.type == kBRViewStrategyFolder || row.type == kBRViewStrategyAlbum) {
            EXPECT_EQ(mController->selected().size(), 1) << row.what;
        }
    }
    // Opening what is shown does nothing unless forced.
    int opened = 0;
    QObject::connect(mController->preview(), &BRPreview::keyOpen, [&](VXExploreKey) { ++opened; });
    // The last row is the source that the loop left on show. The two calls differ only in their
    // second argument, which forces the open.
    EXPECT_EQ(mController->preview()->openContainer(rows.back().key, false, false), kVXNoErr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(mController->preview()->openContainer(rows.back().key, true, false), kVXNoErr);
    EXPECT_EQ(opened, 1);
}

TEST_F(ViewStrategies, AFolderOpenedWhileTheGridIsBusyIsOpen) {
    // While a file operation's progress runs the grid keeps the container and
    // searches it afterwards: the open succeeded (a caller that took it for
    // a failure opened the next candidate, the first source, over it).
    int opened = 0;
    QObject::connect(mController->preview(), &BRPreview::keyOpen, [&](VXExploreKey) { ++opened; });
    mController->gridBusy = true;
    const VXExploreKey folder = key("root/sub/deep", true);
    // Location, strategy type and the keyOpen signal are all settled when the call returns. Only
    // the selection has to wait, since it depends on the result of the grid's search.
    EXPECT_EQ(mController->preview()->openFolder(folder, false, true), kVXNoErr);
    EXPECT_EQ(mController->viewLocation()->key(), folder);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(mController->selected().isEmpty()) << "nothing to select before the grid has searched";
}

TEST_F(ViewStrategies, FoldersAreScannedBeforeTheyOpenAndOtherSourcesAreNot) {
    // A photo put there outside the program shows at once.
    copyPhoto("root/sub/deep/late.jpg");
    // This test does not start the watch, so late.jpg can reach the grid only through the scan
    // made by the open itself.
    ASSERT_EQ(mController->preview()->openFolder(key("root/sub/deep", true), false, true), kVXNoErr);
    EXPECT_EQ(gridNames(), (QStringList{"d.jpg", "late.jpg"}));
    mController->setShowSubfolders(true);
    ASSERT_EQ(mController->preview()->openFolder(key("root", true), false, true), kVXNoErr);
    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, true), kVXNoErr);
    ASSERT_EQ(mController->preview()->openFolder(mNamed, false, true), kVXNoErr);
    // The scan list shows one entry per opened folder, and a trailing plus marks a scan made with
    // sub-folder contents switched on. The album and the smart album opened last add no entry.
    EXPECT_EQ(mController->scans, (QStringList{path("root/sub/deep"), path("root") + "+"}));
}

TEST_F(ViewStrategies, SearchResultsOpenAsASmartAlbumView) {
    // An invalid key is refused as a bad argument before any source has been opened, which is a
    // different code from the one for a valid key that leads nowhere.
    EXPECT_EQ(mController->preview()->open(VXExploreKey(), false), kVXErrBadArgument);
    int opened = 0;
    QObject::connect(mController->preview(), &BRPreview::keyOpen, [&](VXExploreKey) { ++opened; });
    ASSERT_EQ(mController->preview()->open(mNamed, false), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategySmartAlbum);
    EXPECT_EQ(mController->viewLocation()->locationType(), BRViewLocation::kSmartAlbum);
    EXPECT_EQ(gridNames(), QStringList{"a.jpg"});
    EXPECT_EQ(opened, 1);
    // An empty result with catalogued folders is no cause for a message.
    VXExploreKey none;
    // The key opened here belongs to a real smart album whose search finds nothing. The open has
    // to succeed with an empty grid, unlike the invalid key at the top of the test.
    VXRefOwner<VXExploreSearchNode> nothing(new VXExploreSearchNode());
    nothing->leftParams().addName("no such name", kVXExploreMatchContains);
    ASSERT_EQ(catalog()->createSmartAlbum("Nothing", VXExploreKey(), nothing.get(), &none), kVXNoErr);
    ASSERT_EQ(mController->preview()->open(none, false), kVXNoErr);
    EXPECT_TRUE(gridNames().isEmpty());
    EXPECT_EQ(mController->noCatalogedFoldersMessages, 0);
}

TEST_F(ViewStrategies, RefusedOpensLeaveTheShownSource) {
    const VXExploreKey folder = key("root", true);
    ASSERT_EQ(mController->preview()->openFolder(folder, false, true), kVXNoErr);
    // The names on show are kept as the baseline: after each refusal the strategy, the location
    // and the grid have to be what they were before.
    const QStringList shown = gridNames();
    // An album removed after its key was handed out.
    VXExploreKey gone;
    ASSERT_EQ(catalog()->createAlbum("Gone", VXExploreKey(), {}, &gone), kVXNoErr);
    ASSERT_EQ(catalog()->removeItem(gone, "test"), kVXNoErr);
    // This key claims to be a folder of the catalog, although no item has its GUID. The type
    // carried by a key is therefore not enough to open it; the item has to exist.
    VXExploreKey unknown(QStringLiteral("no-such-guid"), VXExploreKey::kOriginCatalog, kVXExploreItemFolder);
    // Three ways to have nothing to open: an item that exists but is no container, an item that
    // was removed, and a key that never had one. All three give the same code.
    for (const VXExploreKey& k : {key("root/a.jpg"), gone, unknown}) {
        EXPECT_EQ(mController->preview()->openContainer(k, false, true), kBRErrNothingToOpen)
            << k.value().toStdString();
        EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
        EXPECT_EQ(mController->viewLocation()->key(), folder);
        EXPECT_EQ(gridNames(), shown);
    }
    // A catalogued folder whose disk is gone (an offline drive): its scan
    // fails and nothing changes.
    const VXExploreKey offline = key("other", true);
    ASSERT_TRUE(offline.isValid());
    ASSERT_TRUE(QDir(path("other")).removeRecursively());
    EXPECT_NE(mController->preview()->openFolder(offline, false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(mController->viewLocation()->key(), folder);
    EXPECT_EQ(gridNames(), shown);
}

TEST_F(ViewStrategies, HiddenFoldersAreNoSourcesAndAreNotWatched) {
    ASSERT_TRUE(QDir().mkpath(path("root/.hidden")));
    copyPhoto("root/.hidden/h.jpg");
    VXExploreKey hidden;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(path("root/.hidden"), true), &hidden), kVXNoErr);
    const VXExploreKey root = key("root", true);
    // Sub-folder contents are switched on because the watch then covers the whole tree below root.
    // Only so does the check that the hidden folder is not watched mean something.
    mController->setShowSubfolders(true);
    ASSERT_EQ(mController->preview()->openFolder(root, false, true), kVXNoErr);
    EXPECT_FALSE(mController->watchedTexts().contains(path("root/.hidden")));
    const QStringList shown = gridNames();
    // Whether the catalog keeps no item for it or the strategy refuses it:
    // a code, and the folder shown stays.
    EXPECT_NE(mController->preview()->openFolder(hidden, false, true), kVXNoErr);
    EXPECT_NE(mController->preview()->openContainer(hidden, false, true), kVXNoErr);
    EXPECT_EQ(mController->viewLocation()->key(), root);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(gridNames(), shown);
}

TEST_F(ViewStrategies, ItemsVanishingBetweenTwoStepsGiveTheirCodes) {
    // A strategy asked to load an item that went after it was chosen.
    VXExploreKey album, smart;
    ASSERT_EQ(catalog()->createAlbum("Brief", VXExploreKey(), {}, &album), kVXNoErr);
    VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
    ASSERT_EQ(catalog()->createSmartAlbum("Brief smart", VXExploreKey(), node.get(), &smart), kVXNoErr);
    const VXExploreKey folder = key("other", true);
    // The items are removed while the test keeps their keys. The strategies are then called
    // directly, past the lookup in the preview, which would have refused these keys earlier.
    for (const VXExploreKey& k : {album, smart, folder})
        ASSERT_EQ(catalog()->removeItem(k, "test"), kVXNoErr);
    struct Row {
        BRViewStrategyType type;
        VXExploreKey key;
        VXResult expected;
    };
    // The code depends on the strategy: the two album kinds answer not found for a removed item,
    // while the folder strategy answers null object. An empty key is a bad argument for folder and
    // album alike.
    const std::vector<Row> rows = {
        {kBRViewStrategyAlbum, album, kVXErrNotFound},
        {kBRViewStrategySmartAlbum, smart, kVXErrNotFound},
        {kBRViewStrategyFolder, folder, kVXErrNullObject},
        {kBRViewStrategyFolder, VXExploreKey(), kVXErrBadArgument},
        {kBRViewStrategyAlbum, VXExploreKey(), kVXErrBadArgument},
    };
    for (const Row& row : rows) {
        BRViewLocationOwner location(new BRViewLocation());
        location->setKeyAndType(row.key, 1);
        EXPECT_EQ(mController->strategy(row.type)->open(location.get()), row.expected) << row.type;
    }
}

TEST_F(ViewStrategies, SmartAlbumWhoseStoredSearchCannotBeReadIsRefused) {
    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, true), kVXNoErr);
    const QStringList shown = gridNames();
    VXRefOwner<VXExploreSmartAlbum> album;
    ASSERT_EQ(catalog()->readSmartAlbumCopy(mNamed, album.out()), kVXNoErr);
    // The catalog accepts the text without complaint, so the album still exists and its key still
    // leads to the smart album strategy. The open can fail only when that strategy tries to read
    // the search, and Trips has to stay on show.
    album->setQuery(QStringLiteral("{ not a search"));
    ASSERT_EQ(catalog()->update(album.get(), kVXExploreWriteAlbum, "test"), kVXNoErr);
    EXPECT_EQ(mController->preview()->openContainer(mNamed, false, true), kVXErrNotFound);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyAlbum);
    EXPECT_EQ(mController->viewLocation()->key(), mTrips);
    EXPECT_EQ(gridNames(), shown);
}

TEST_F(ViewStrategies, ASmartAlbumKeptOutsideTheCatalogOpensAsASearchResult) {
    // A smart album that lives only with its pane (never written into the
    // catalog): its search shows, a key nobody holds is refused.
    auto* album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
    node->leftParams().addName("d", kVXExploreMatchContains);
    // The types limit the match to photos and versions, because the letter also occurs in names
    // that are no photos, such as the folder deep. Among the photos only d.jpg has it.
    node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion});
    node->leftParams().setCatalog(true);
    album->setSearchNode(node.get());
    album->setVirtual(true);
    // The controller's list holds the album from here on. The raw pointer is used once more below
    // to read the key and must not be released by the test.
    mController->virtualAlbums.emplace_back(album);
    const VXExploreKey held = album->key();
    ASSERT_EQ(mController->preview()->open(held, false), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategySmartAlbum);
    EXPECT_EQ(mController->viewLocation()->key(), held);
    EXPECT_EQ(gridNames(), QStringList{"d.jpg"});

    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, true), kVXNoErr);
    const QStringList shown = gridNames();
    const VXExploreKey unknown(QStringLiteral("00000000-0000-0000-0000-00000000DA7E"));
    EXPECT_NE(mController->preview()->open(unknown, false), kVXNoErr);
    EXPECT_EQ(gridNames(), shown);
}

TEST_F(ViewStrategies, Breadcrumbs) {
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    struct Row {
        BRViewStrategyType type;
        bool built;
        QString text;
    };
    // The false rows are strategies that leave the path bar to others: buildBreadcrumbs reports
    // that it built nothing, and no text is compared for them.
    const std::vector<Row> rows = {
        {kBRViewStrategySearch, true, "Search Results"},
        {kBRViewStrategyTopCatalogs, true, "Cataloged Folders"},
        {kBRViewStrategyTopAlbums, true, "Albums"},
        {kBRViewStrategyTopDrives, true, "Drives"},
        {kBRViewStrategyCloudSource, true, "Cloud Services"},
        {kBRViewStrategyFolder, false, ""},
        {kBRViewStrategyAlbum, false, ""},
        {kBRViewStrategySmartAlbum, false, ""},
    };
    for (const Row& row : rows) {
        // The bar is emptied before each row, so that a crumb left by the row before cannot pass
        // for the result of this one.
        bar.setBreadcrumbs({});
        EXPECT_EQ(mController->strategy(row.type)->buildBreadcrumbs(&crumbs), row.built) << row.type;
        if (!row.built) continue;
        ASSERT_EQ(bar.breadcrumbs().size(), 1) << row.type;
        EXPECT_EQ(bar.breadcrumbs().first().first, row.text);
        EXPECT_FALSE(bar.breadcrumbs().first().second.isValid());
    }
}

TEST_F(ViewStrategies, ShowSubfoldersWatchesTheWholeTree) {
    const VXExploreKey root = key("root", true);
    ASSERT_EQ(mController->preview()->openFolder(root, false, true), kVXNoErr);
    // With sub-folder contents off only the shown folder is watched, although the grid lists sub
    // as a cell.
    EXPECT_EQ(mController->watchedTexts(), QStringList{path("root")});
    mController->setShowSubfolders(true);
    // The open has to be forced: root is already shown, and an unforced open of the shown source
    // does nothing, which would leave the old watch list in place.
    ASSERT_EQ(mController->preview()->openFolder(root, true, true), kVXNoErr);
    EXPECT_EQ(mController->watchedTexts(),
              (QStringList{path("root"), path("root/sub"), path("root/sub/deep")}));
    // With sub-folder contents the grid shows the photos below too.
    EXPECT_EQ(gridNames(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    // An album watches the folders of its members; leaving it unwatches.
    mController->setShowSubfolders(false);
    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, true), kVXNoErr);
    // Trips has a.jpg in root and c.jpg in root/sub, hence these two folders. The folder deep
    // drops out again because no member lies in it.
    EXPECT_EQ(mController->watchedTexts(), (QStringList{path("root"), path("root/sub")}));
    mController->setViewStrategyType(kBRViewStrategyNone, false);
    EXPECT_TRUE(mController->watched().isEmpty());
}

// ---- Following the disk and the catalog

TEST_F(ViewStrategies, PhotosCopiedIntoAShownCataloguedFolderComeAndGo) {
    // The watch has to be running before the files change. Waiting for a probe here means that a
    // later timeout points to the strategy or the grid, not to a watch that was still starting.
    startWatching();
    ASSERT_EQ(mController->preview()->openFolder(key("root", true), false, true), kVXNoErr);
    copyPhoto("root/new.jpg");
    EXPECT_TRUE(waitFor([&] { return gridNames().contains("new.jpg"); }))
        << gridNames().join(',').toStdString();
    ASSERT_TRUE(QFile::remove(path("root/b.jpg")));
    EXPECT_TRUE(waitFor([&] { return !gridNames().contains("b.jpg"); }))
        << gridNames().join(',').toStdString();
    // Comparing the whole list after both changes also catches a photo listed twice or a cell lost
    // on the way, which the two contains checks above would miss.
    EXPECT_EQ(gridNames(), (QStringList{"a.jpg", "new.jpg", "sub"}));
}

TEST_F(ViewStrategies, MatchingPhotosJoinShownSearchResults) {
    startWatching();
    VXRefOwner<VXExploreSearchNode> criteria(new VXExploreSearchNode());
    // No photo of the fixture has this letter in its name, so the results start empty and whatever
    // appears later must have joined while they were shown.
    criteria->leftParams().addName("x", kVXExploreMatchContains);
    mController->setViewStrategyType(kBRViewStrategySearch, false);
    IBRViewStrategy* search = mController->currentStrategy();
    ASSERT_EQ(search->open(mController->viewLocation()), kVXNoErr);
    search->search(criteria.get(), kBRSearchAnew);
    EXPECT_TRUE(gridNames().isEmpty());
    copyPhoto("root/sub/x1.jpg");
    copyPhoto("root/nomatch.jpg");
    copyPhoto("other/x2.jpg"); // not in a catalogued folder
    // The sync makes x2.jpg known to the catalog although its name matches the search. It still
    // has to stay out of the results, because other is not among the catalogued folders of the
    // sources model.
    catalog()->catalogFolderSync(VXQtPath(path("other"), true), false);
    EXPECT_TRUE(waitFor([&] { return gridNames().contains("x1.jpg"); }, 4000))
        << gridNames().join(',').toStdString();
    settle();
    // The waiting keys are added at once instead of at the next timer tick. Had nomatch.jpg or
    // x2.jpg been let through, they would be in the grid now, so the exact comparison does not
    // pass merely because it came too early.
    static_cast<BRSearchViewStrategy*>(search)->addPendingKeys();
    EXPECT_EQ(gridNames(), QStringList{"x1.jpg"});
}

TEST_F(ViewStrategies, ABurstOfChangesIsTakenWholeAndTheRunningSearchIsNotEnteredTwice) {
    mController->setViewStrategyType(kBRViewStrategySearch, false);
    auto* search = mController->strategyOf<BRSearchViewStrategy>(kBRViewStrategySearch);
    ASSERT_EQ(search->open(mController->viewLocation()), kVXNoErr);
    VXRefOwner<VXExploreSearchNode> criteria(new VXExploreSearchNode());
    criteria->leftParams().addName("a", kVXExploreMatchContains);
    // A nested request while the search runs is dropped.
    mController->duringGridSearch = [&] { search->search(criteria.get(), kBRSearchAnew); };
    search->search(criteria.get(), kBRSearchAnew);
    EXPECT_EQ(mController->gridSearchCount(), 1);
    EXPECT_EQ(gridNames(), QStringList{"a.jpg"});
    // 10,000 messages for the same few photos queue each photo once; the
    // tick takes the whole set and leaves it empty. The tick is held while
    // they arrive, so a slow machine cannot take the set half way.
    search->addTimer()->stop();
    std::atomic<bool> stop{false};
    // The writer is not on the controller's thread, so invokeMethod queues the calls and dispatch
    // runs on the controller's own thread. The lambda takes a copy of the change, because the loop
    // overwrites the variable in the next round.
    std::thread writer([&] {
        VXExploreServiceChange change;
        change.type = kVXExploreChangeUpdated;
        change.kind = kVXExploreItemPhoto;
        for (int i = 0; i < 10000 && !stop; ++i) {
            // Odd rounds use b.jpg and even ones c.jpg, so the 10,000 messages carry 5,000 of
            // each, and a set of keys has to end with two entries.
            change.key = i % 2 ? key("root/b.jpg") : key("root/sub/c.jpg");
            QMetaObject::invokeMethod(mController.get(), [this, change] { mController->dispatch({change}); });
        }
    });
    // Joining first means that the whole burst is queued before settle runs the event loop; this
    // thread delivers nothing while it waits.
    writer.join();
    settle();
    EXPECT_EQ(search->pendingCount(), 2);
    search->addPendingKeys();
    EXPECT_EQ(search->pendingCount(), 0);
    // Neither matches the shown search.
    EXPECT_EQ(gridNames(), QStringList{"a.jpg"});
    // Once deactivated, the strategy must not collect keys any more: the added photo dispatched
    // below has to leave the pending set empty.
    search->deactivate();
    VXExploreServiceChange added;
    added.type = kVXExploreChangeAdded;
    added.kind = kVXExploreItemPhoto;
    added.key = key("root/b.jpg");
    mController->dispatch({added});
    EXPECT_EQ(search->pendingCount(), 0);
}

TEST_F(ViewStrategies, SmartAlbumSortSwitchAndRestore) {
    VXExploreSortParams sort;
    // The rating order is the user's choice at the start. It differs from the orders a smart album
    // may switch to, so it can be recognised when it is restored.
    sort.setSortType(VXExploreSortParams::kSortRating);
    mController->setSortParams(sort);
    auto* smart = mController->strategyOf<BRSmartAlbumViewStrategy>(kBRViewStrategySmartAlbum);
    ASSERT_EQ(mController->preview()->openFolder(mDated, false, true), kVXNoErr);
    EXPECT_EQ(mController->sortParams().sortType(), VXExploreSortParams::kSortDateCaptured);
    // Another smart album of the kind keeps what was remembered first.
    VXExploreKey dated2;
    VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
    node->leftParams().captureDateEnd = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(catalog()->createSmartAlbum("Dated 2", VXExploreKey(), node.get(), &dated2), kVXNoErr);
    ASSERT_EQ(mController->preview()->openFolder(dated2, false, true), kVXNoErr);
    // Had the second date album saved the sort anew, the value would now be the capture date and
    // the user's rating order would be lost. The saved value is taken only on the first switch.
    EXPECT_EQ(smart->savedSortType(), VXExploreSortParams::kSortRating);
    // A smart album of another kind restores it.
    ASSERT_EQ(mController->preview()->openFolder(mNamed, false, true), kVXNoErr);
    EXPECT_EQ(mController->sortParams().sortType(), VXExploreSortParams::kSortRating);
    // The user's own order becomes the name order in a smart album.
    sort.setSortType(VXExploreSortParams::kSortCustom);
    mController->setSortParams(sort);
    // Forced, because Named is already shown and the replacement of the custom order happens while
    // opening.
    ASSERT_EQ(mController->preview()->openFolder(mNamed, true, true), kVXNoErr);
    EXPECT_EQ(mController->sortParams().sortType(), VXExploreSortParams::kSortFileName);
    // Leaving a switched smart album restores the sort.
    ASSERT_EQ(mController->preview()->openFolder(mDated, false, true), kVXNoErr);
    // Opening Dated switches again and now remembers the file name order, which replaced the
    // custom one. Leaving for the folder below therefore restores the file name and not the custom
    // order.
    EXPECT_EQ(mController->sortParams().sortType(), VXExploreSortParams::kSortDateCaptured);
    ASSERT_EQ(mController->preview()->openFolder(key("root", true), false, true), kVXNoErr);
    EXPECT_EQ(mController->sortParams().sortType(), VXExploreSortParams::kSortFileName);
    EXPECT_FALSE(smart->sortSwitched());
}

TEST_F(ViewStrategies, TopLevelAlbumsFollowMemberships) {
    ASSERT_EQ(mController->preview()->openFolder(rootOf(kBRViewStrategyTopAlbums), false, true), kVXNoErr);
    EXPECT_EQ(gridNames(), (QStringList{"Dated", "Named", "Trips"}));
    // An empty parent key means the top level, so Inner leaves Trips and has to appear among the
    // albums on show. Moving Named into Trips below is the opposite case.
    ASSERT_EQ(catalog()->moveAlbum(mInner, VXExploreKey()), kVXNoErr);
    settle();
    EXPECT_TRUE(waitFor([&] { return gridNames().contains("Inner"); }))
        << gridNames().join(',').toStdString();
    ASSERT_EQ(catalog()->moveAlbum(mNamed, mTrips), kVXNoErr);
    EXPECT_TRUE(waitFor([&] { return !gridNames().contains("Named"); }))
        << gridNames().join(',').toStdString();
    VXExploreKey fresh;
    ASSERT_EQ(catalog()->createAlbum("Fresh", VXExploreKey(), {}, &fresh), kVXNoErr);
    EXPECT_TRUE(waitFor([&] { return gridNames().contains("Fresh"); }))
        << gridNames().join(',').toStdString();
    ASSERT_EQ(catalog()->removeItem(fresh, "test"), kVXNoErr);
    EXPECT_TRUE(waitFor([&] { return !gridNames().contains("Fresh"); }))
        << gridNames().join(',').toStdString();
    // The sum of the four changes: Inner came, Named went, Fresh came and went, and Dated and
    // Trips were left alone.
    EXPECT_EQ(gridNames(), (QStringList{"Dated", "Inner", "Trips"}));
}

TEST_F(ViewStrategies, DrivesFollowMounts) {
    auto* drives = mController->strategyOf<BRTopDrivesViewStrategy>(kBRViewStrategyTopDrives);
    ASSERT_EQ(mController->preview()->openFolder(drives->rootKey(), false, true), kVXNoErr);
    SXSourcesModel::SourceList volumes;
    SXSourcesModel::instance()->volumeSources(&volumes);
    // Offline drives are not listed.
    QSet<QString> online;
    for (SXSourcesModel::Source* volume : volumes)
        if (SXSourcesModel::instance()->isVolumeOnline(volume->path)) online.insert(volume->path.toString());
    // The model hands out source objects that the caller has to delete. The set holds path strings
    // copied from them, so it stays usable afterwards, and it counts a path once even if two
    // sources should name it.
    SXSourcesModel::deleteSources(&volumes);
    const int mounted = online.size();
    // The set has no order, so this is just one of the online volumes; the test needs only a
    // volume that is mounted. With none mounted the path stays empty and the test is skipped.
    const VXQtPath first = mounted ? VXQtPath(*online.begin(), true) : VXQtPath();
    if (mounted == 0) GTEST_SKIP() << "no volume is mounted";
    EXPECT_EQ(mController->gridKeys().size(), mounted);
    // The mount watch tells of a volume that went and came back.
    drives->volumeOffline(first);
    settle();
    // The search is run again explicitly, so the count reflects the drive list as the strategy
    // holds it now and does not depend on when the grid refreshes.
    mController->performSearch();
    EXPECT_EQ(mController->gridKeys().size(), mounted - 1);
    EXPECT_EQ(drives->volumeOnline(first), kVXNoErr);
    mController->performSearch();
    EXPECT_EQ(mController->gridKeys().size(), mounted);
    // A path that is no mounted volume is no drive.
    EXPECT_EQ(drives->volumeOnline(VXQtPath(path("root"), true)), kVXNoErr);
    mController->performSearch();
    EXPECT_EQ(mController->gridKeys().size(), mounted);
}

// The cloud services' folders in the home folder are listed, but for one
// the user hid and one that is not there; a photo in one opens through it.
TEST_F(ViewStrategies, CloudServicesListTheirFoldersButHiddenOnes) {
    // The home folder and the list of hidden sources belong to the whole process and not to the
    // fixture. Their values are kept here and put back at the end for the tests that follow.
    const QByteArray home = qgetenv("HOME");
    const QStringList hidden = SXSettings::sharedInstance()->sourcesToHide();
    ASSERT_TRUE(QDir().mkpath(path("home/Dropbox/Trip")));
    ASSERT_TRUE(QDir().mkpath(path("home/OneDrive")));
    copyPhoto("home/Dropbox/Trip/a.jpg");
    // The home folder has to point into the temporary tree before the strategy opens, because the
    // services' folders are looked up below it. Otherwise the result would depend on the account
    // running the test.
    qputenv("HOME", QFile::encodeName(path("home")));
    SXSettings::sharedInstance()->setSourcesToHide({QStringLiteral("OneDrive")});
    auto* cloud = mController->strategyOf<BRCloudSourceViewStrategy>(kBRViewStrategyCloudSource);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(mController->preview()->openFolder(cloud->rootKey(), false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyCloudSource);
    EXPECT_EQ(mController->viewLocation()->locationType(), BRViewLocation::kCloudSource);
    EXPECT_EQ(gridNames(), QStringList{"Dropbox"});
    // Shown, the service's folder is a folder like any other.
    const VXExploreKey dropbox = key("home/Dropbox", true);
    ASSERT_TRUE(dropbox.isValid());
    EXPECT_EQ(mController->strategyTypeForKey(dropbox), kBRViewStrategyFolder);
    // Nothing hidden: both are listed.
    SXSettings::sharedInstance()->setSourcesToHide({});
    // The strategy is opened again directly at the location already shown, so that it builds its
    // list with the changed setting; the search then brings the list into the grid.
    EXPECT_EQ(cloud->open(mController->viewLocation()), kVXNoErr);
    mController->performSearch();
    EXPECT_EQ(gridNames(), (QStringList{"Dropbox", "OneDrive"}));
    SXSettings::sharedInstance()->setSourcesToHide(hidden);
    qputenv("HOME", home);
}

// A second volume: a tmpfs mounted in a private mount namespace. The test
// runs itself again under unshare; inside, it mounts the volume and takes it
// away while the drives are shown. Skipped where namespaces are refused.
TEST_F(ViewStrategies, DrivesFollowARealMountInAPrivateNamespace) {
    // The variable tells the two runs apart. Without it this process only starts the child and
    // judges its output; with it the child goes on to the mount below. The child would otherwise
    // start children of its own without end.
    if (qEnvironmentVariableIsEmpty("SCALORA_TEST_MOUNT_NAMESPACE")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SCALORA_TEST_MOUNT_NAMESPACE", "1");
        child.setProcessEnvironment(env);
        // Messages of unshare arrive on the error channel and those of the test on the output.
        // Merged, they can be searched as one text.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Private propagation keeps mounts made by the child from showing up in the parent's
        // namespace. The filter limits the child to this one test.
        child.start("unshare", {"-m", "--propagation", "private", QCoreApplication::applicationFilePath(),
                                "--gtest_filter=ViewStrategies.DrivesFollowARealMountInAPrivateNamespace"});
        if (!child.waitForStarted(5000)) GTEST_SKIP() << "unshare cannot be started";
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        // Looked at before the exit code, because a skipped test also ends the child with code 0
        // and has to count as skipped here as well.
        if (out.contains("unshare failed") || out.contains("unshare:") || out.contains("[  SKIPPED ]"))
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code alone is not enough: Google Test also ends with 0 when its filter matches
        // no test. This text shows that the test really ran, so the filter above has to follow if
        // the test is renamed.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    const QString volume = path("volume");
    ASSERT_TRUE(QDir().mkpath(volume));
    auto* drives = mController->strategyOf<BRTopDrivesViewStrategy>(kBRViewStrategyTopDrives);
    ASSERT_EQ(mController->preview()->openFolder(drives->rootKey(), false, true), kVXNoErr);
    const int before = mController->gridKeys().size();
    // Succeeds only if the program ended by itself within ten seconds with code 0. A program that
    // cannot be started also gives false, so the caller can skip the test.
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", volume}))
        GTEST_SKIP() << "tmpfs cannot be mounted";
    // Looks the volume up by its path rather than by count. The path is normalised first, because
    // a trailing slash would make the comparison with the plain path fail.
    auto listed = [&] {
        for (const VXExploreKey& k : mController->gridKeys()) {
            VXQtPath p;
            if (catalog()->pathForKey(k, &p) == kVXNoErr && QDir::cleanPath(p.toString()) == volume)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(listed, 5000));
    EXPECT_EQ(mController->gridKeys().size(), before + 1);
    ASSERT_TRUE(run("umount", {volume}));
    EXPECT_TRUE(waitFor([&] { return !listed(); }, 5000));
}

TEST_F(ViewStrategies, ShownFolderDeletedOutsideOpensItsParentThenPictures) {
    startWatching();
    ASSERT_EQ(mController->preview()->openFolder(key("root/sub/deep", true), false, true), kVXNoErr);
    ASSERT_TRUE(QDir(path("root/sub/deep")).removeRecursively());
    // The location is polled because the deletion is noticed by the watch and not by a call of the
    // test. The key of root/sub is looked up anew in each round.
    EXPECT_TRUE(waitFor([&] { return mController->viewLocation()->key() == key("root/sub", true); }))
        << mController->viewLocation()->path().toString().toStdString();
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(gridNames(), QStringList{"c.jpg"});
    // With the parent gone too: the Pictures folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(pictures.isEmpty());
    // writableLocation only names the folder, which need not exist for the account running the
    // test. It is created so that the fallback has something to open.
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Called directly, with a path whose parent does not exist either, so that the step to the
    // parent cannot succeed and the last resort is reached.
    mController->preview()->onCurrentPathInvalid(VXQtPath(path("nowhere/at/all"), true));
    EXPECT_EQ(mController->viewLocation()->path().toString(), QDir::cleanPath(pictures));
}

TEST_F(ViewStrategies, RevealInFoldersOpensTheFolderWithThePhotoSelected) {
    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, false), kVXNoErr);
    const VXExploreKey c = key("root/sub/c.jpg");
    // The photo to reveal is also the chosen one, which decides whether it is selected again in
    // the folder. The second half of the test reveals a.jpg while c.jpg is chosen, and the
    // selection has to end up empty.
    mController->setSelected({c});
    EXPECT_EQ(mController->preview()->revealKeyInFolders(c), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(mController->viewLocation()->key(), key("root/sub", true));
    EXPECT_EQ(mController->selected(), QList<VXExploreKey>{c});
    // Another photo than the most selected one: its folder, nothing chosen.
    ASSERT_EQ(mController->preview()->openFolder(mTrips, false, false), kVXNoErr);
    mController->setSelected({c});
    EXPECT_EQ(mController->preview()->revealKeyInFolders(key("root/a.jpg")), kVXNoErr);
    EXPECT_EQ(mController->viewLocation()->key(), key("root", true));
    EXPECT_TRUE(mController->selected().isEmpty());
}

// ---- The cloud-sync views

// Marks a catalogued item as published to the cloud-sync service by a
// client, and answers its key of the service's origin.
VXExploreKey publish(const VXExploreKey& key, const QString& clientGuid, bool syncedRoot = false) {
    VXRefOwner<VXExploreBaseItem> item;
    EXPECT_EQ(catalog()->readCopy(key, 0, item.out()), kVXNoErr);
    if (!item) return VXExploreKey();
    item->setNimbrel(true);
    item->setNimbrelState(kVXExploreNimbrelPublished);
    item->setNimbrelClientGUID(clientGuid);
    item->setNimbrelRoot(syncedRoot);
    EXPECT_EQ(catalog()->update(item.get(), kVXExploreWriteCloud, QString()), kVXNoErr);
    return VXExploreKey(item->guid(), VXExploreKey::kOriginNimbrel, int(item->type()));
}

QStringList crumbTexts(const TessolBrowseOptionsBar& bar) {
    QStringList texts;
    for (const TessolBrowseOptionsBar::Breadcrumb& crumb : bar.breadcrumbs())
        texts << crumb.first;
    return texts;
}

// The service's top level lists one folder per other computer that
// published something, named with the computer's name or, without one, its
// GUID; this computer's items and those of computers the service does not
// know are left out. A computer's folder shows its items; what stops being
// published leaves at the next rebuild. The preview-mode box is disabled
// exactly while a cloud-sync view shows.
TEST_F(ViewStrategies, CloudSyncTopLevelListsTheOtherComputersItems) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    VXRefOwner<VXNimbrelConfig> config(new VXNimbrelConfig());
    // This GUID marks the items that are the computer's own. Inner is published under it below and
    // so must not give a folder at the top level.
    config->setClientGuid(QStringLiteral("this-computer"));
    ASSERT_EQ(cloud.service()->initialize(nullptr, config.get(), nullptr), kVXNoErr);
    cloud.fake().setSignedIn(true);
    cloud.fake().addClient(QStringLiteral("client-2"), QStringLiteral("Studio Mac"));
    // The empty name makes the list fall back to the GUID. A third client GUID, client-unknown, is
    // used below without being added here, so that its item has to be left out.
    cloud.fake().addClient(QStringLiteral("client-3"), QString());
    const VXExploreKey other = publish(key("other", true), "client-2");
    const VXExploreKey trips = publish(mTrips, "client-2");
    const VXExploreKey sub = publish(key("root/sub", true), "client-3");
    const VXExploreKey mine = publish(mInner, "this-computer");
    const VXExploreKey stranger = publish(key("root/sub/deep", true), "client-unknown");
    for (const VXExploreKey& k : {other, trips, sub, mine, stranger})
        cloud.fake().addPublished(k);
    settle();

    auto* top = mController->strategyOf<BRTopNimbrelViewStrategy>(kBRViewStrategyTopNimbrel);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(BRTopNimbrelViewStrategy::topKey(), top->rootKey());
    ASSERT_EQ(mController->preview()->openFolder(top->rootKey(), false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyTopNimbrel);
    EXPECT_EQ(mController->viewLocation()->locationType(), 8);
    EXPECT_EQ(gridNames(), (QStringList{"Studio Mac", "client-3"}));
    ASSERT_FALSE(mController->previewModeStates.isEmpty());
    EXPECT_FALSE(mController->previewModeStates.last());
    ASSERT_FALSE(mController->nimbrelViews.isEmpty());
    EXPECT_TRUE(mController->nimbrelViews.last());

    // A computer's folder opens with the items it published.
    VXExploreKey studio;
    // A computer's folder is stored in the catalog under the client's own GUID, which is how it
    // can be found without going through the grid.
    ASSERT_EQ(catalog()->keyForGuid(QStringLiteral("client-2"), &studio), kVXNoErr);
    EXPECT_EQ(mController->strategyTypeForKey(studio), kBRViewStrategyNimbrelClient);
    ASSERT_EQ(mController->preview()->openFolder(studio, false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyNimbrelClient);
    EXPECT_EQ(mController->viewLocation()->locationType(), 10);
    EXPECT_EQ(gridNames(), (QStringList{"Trips", "other"}));
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    EXPECT_TRUE(mController->currentStrategy()->buildBreadcrumbs(&crumbs));
    EXPECT_EQ(crumbTexts(bar), (QStringList{"Varnel Sync", "Studio Mac"}));

    // The folder stops being published: it leaves its computer's folder;
    // the computer with nothing left leaves the top level.
    cloud.fake().clearPublished();
    // Only Trips is put back, so other leaves the folder of client-2, and client-3, whose single
    // item was root/sub, loses its last one.
    cloud.fake().addPublished(trips);
    ASSERT_EQ(top->rebuild(), kVXNoErr);
    VXRefOwner<VXExploreBaseItem> folder;
    ASSERT_EQ(catalog()->readCopy(studio, 0, folder.out()), kVXNoErr);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->getChildren(), QList<VXExploreKey>{trips});
    EXPECT_EQ(top->rootChildren(), QList<VXExploreKey>{studio});
    // A computer renamed on the account shows its new name once the service
    // tells of it.
    cloud.fake().addClient(QStringLiteral("client-2"), QStringLiteral("Studio"));
    VXExploreServiceChange renamed;
    renamed.type = kVXExploreChangeSyncClient;
    renamed.guid = QStringLiteral("client-2");
    top->catalogChanged(renamed);
    // The item read earlier is a copy and does not follow the catalog, so it has to be read again
    // to see the new name.
    ASSERT_EQ(catalog()->readCopy(studio, 0, folder.out()), kVXNoErr);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name(), QStringLiteral("Studio"));

    // Leaving the cloud-sync views gives the box back.
    ASSERT_EQ(mController->preview()->openFolder(key("root", true), false, true), kVXNoErr);
    EXPECT_TRUE(mController->previewModeStates.last());
    EXPECT_FALSE(mController->nimbrelViews.last());
}

// A published folder or album goes to its cloud strategy before the local
// one, by either of its keys; opening records its usage event; the path
// bar runs up to the synced root (folder) or through the enclosing albums;
// a removed one sends browse to its default source.
TEST_F(ViewStrategies, PublishedItemsOpenThroughTheirCloudStrategyFirst) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    cloud.fake().setSignedIn(true);
    const VXExploreKey subKey = key("root/sub", true);
    const VXExploreKey sub = publish(subKey, "client-2");
    const VXExploreKey inner = publish(mInner, "client-2");
    settle();
    struct Row {
        const char* what;
        VXExploreKey key;
        BRViewStrategyType type;
    };
    // Either key of a published item has to lead to the cloud strategy. The last two rows enclose
    // published items but are not published themselves, and stay with the local strategies.
    const Row rows[] = {
        {"published folder", subKey, kBRViewStrategyNimbrelFolder},
        {"published folder, service key", sub, kBRViewStrategyNimbrelFolder},
        {"published album", mInner, kBRViewStrategyNimbrelAlbum},
        {"published album, service key", inner, kBRViewStrategyNimbrelAlbum},
        {"folder", key("root", true), kBRViewStrategyFolder},
        {"album", mTrips, kBRViewStrategyAlbum},
    };
    for (const Row& row : rows)
        EXPECT_EQ(mController->strategyTypeForKey(row.key), row.type) << row.what;

    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    ASSERT_EQ(mController->preview()->openFolder(sub, false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyNimbrelFolder);
    EXPECT_EQ(mController->features, QStringList{"VarnelSyncBrowseFolder"});
    EXPECT_TRUE(mController->currentStrategy()->buildBreadcrumbs(&crumbs));
    // The folder root is not published, yet it stands in the path: the trail climbs through the
    // parents until it meets a folder marked as synced root, and none is marked so far.
    EXPECT_EQ(crumbTexts(bar), (QStringList{"Varnel Sync", "root", "sub"}));
    // Published again with the root mark, then opened with force because the folder is already on
    // show. The trail now stops at sub, so root drops out of it.
    publish(subKey, "client-2", true); // the root of its synced tree
    ASSERT_EQ(mController->preview()->openFolder(sub, true, true), kVXNoErr);
    EXPECT_TRUE(mController->currentStrategy()->buildBreadcrumbs(&crumbs));
    EXPECT_EQ(crumbTexts(bar), (QStringList{"Varnel Sync", "sub"}));

    ASSERT_EQ(mController->preview()->openFolder(inner, false, true), kVXNoErr);
    EXPECT_EQ(mController->currentViewStrategyType(), kBRViewStrategyNimbrelAlbum);
    EXPECT_EQ(mController->features.last(), QStringLiteral("VarnelSyncBrowseAlbum"));
    EXPECT_TRUE(mController->currentStrategy()->buildBreadcrumbs(&crumbs));
    EXPECT_EQ(crumbTexts(bar), (QStringList{"Varnel Sync", "Trips", "Inner"}));
    EXPECT_FALSE(mController->previewModeStates.last());

    // The shown album is removed: back to the default source.
    const int32_t before = mController->defaultSourceRequests;
    ASSERT_EQ(catalog()->removeItem(mInner, QStringLiteral("test")), kVXNoErr);
    settle();
    EXPECT_EQ(mController->defaultSourceRequests, before + 1);
}

// Selection-dependent answers of the published folder and album: a folder
// deletes versions only; in an album nothing of the service's is pasted,
// renamed, exported quickly, shown in the file browser or revealed, and no
// published photo is deleted.
TEST_F(ViewStrategies, PublishedViewsAnswerByWhatIsChosen) {
    IBRViewStrategy* folder = mController->strategy(kBRViewStrategyNimbrelFolder);
    IBRViewStrategy* album = mController->strategy(kBRViewStrategyNimbrelAlbum);
    VXExploreKey version;
    // A version of b.jpg that is not published, so that the rows can tell the kind of an item
    // apart from its being published.
    ASSERT_EQ(catalog()->createVersion(key("root/b.jpg"), QStringLiteral("v1"), &version), kVXNoErr);
    const VXExploreKey plain = key("root/b.jpg");
    const VXExploreKey cloudPhoto = key("root/a.jpg");
    publish(cloudPhoto, "client-2");
    struct Row {
        const char* what;
        QList<VXExploreKey> chosen;
        bool folderDeletes;
        bool albumAllows; // paste, rename, quick export, file browser, reveal
        bool albumDeletes;
    };
    // One chosen item is enough to refuse. The version alone can be deleted in the folder, but
    // together with its plain photo it cannot; the album, which minds only published photos,
    // allows both cases.
    const Row rows[] = {
        {"nothing", {}, false, true, true},
        {"a version", {version}, true, true, true},
        {"a plain photo", {plain}, false, true, true},
        {"a published photo", {cloudPhoto}, false, false, false},
        {"a version and a photo", {version, plain}, false, true, true},
    };
    for (const Row& row : rows) {
        mController->setSelected(row.chosen);
        EXPECT_EQ(folder->canDelete(), row.folderDeletes) << row.what;
        EXPECT_EQ(album->canPaste(), row.albumAllows) << row.what;
        EXPECT_EQ(album->canRename(), row.albumAllows) << row.what;
        EXPECT_EQ(album->canQuickExport(), row.albumAllows) << row.what;
        EXPECT_EQ(album->canShowInFileBrowser(), row.albumAllows) << row.what;
        EXPECT_EQ(album->canRevealInFolders(), row.albumAllows) << row.what;
        EXPECT_EQ(album->canDelete(), row.albumDeletes) << row.what;
    }
}

// Without the service the cloud-sync views skip what they would ask of it:
// a published folder opens without its item, nothing is recorded, the top
// level shows what its root holds; a location without a key is refused.
TEST_F(ViewStrategies, WithoutTheServiceTheCloudViewsSkipItsSteps) {
    // The precondition of the test: no fake service is set up here, so the strategies have to get
    // by with a null service. Publishing below still works because it only writes marks into the
    // catalog.
    ASSERT_EQ(VXNimbrel::sharedInstance(), nullptr);
    const VXExploreKey sub = publish(key("root/sub", true), "client-2");
    settle();
    ASSERT_EQ(mController->preview()->openFolder(sub, false, true), kVXNoErr);
    auto* folder = mController->strategyOf<BRNimbrelFolderViewStrategy>(kBRViewStrategyNimbrelFolder);
    EXPECT_EQ(folder->item(), nullptr);
    EXPECT_TRUE(mController->features.isEmpty());
    EXPECT_TRUE(mController->nimbrelViews.isEmpty());
    // The preview-mode box is still switched off although the service is missing, while the steps
    // that need the service left no trace in the lists above.
    EXPECT_FALSE(mController->previewModeStates.last());
    auto* top = mController->strategyOf<BRTopNimbrelViewStrategy>(kBRViewStrategyTopNimbrel);
    ASSERT_EQ(mController->preview()->openFolder(top->rootKey(), false, true), kVXNoErr);
    EXPECT_TRUE(top->rootChildren().isEmpty());
    EXPECT_TRUE(mController->nimbrelViews.isEmpty());

    // Created by hand and given back with Release at the end. The checks in between only record
    // failures instead of ending the test, so that the release is reached in either case.
    BRViewLocation* empty = new BRViewLocation();
    for (int32_t type : {kBRViewStrategyNimbrelFolder, kBRViewStrategyNimbrelAlbum})
        EXPECT_EQ(mController->strategy(type)->open(empty), kVXErrBadArgument) << type;
    EXPECT_EQ(mController->strategy(kBRViewStrategyNimbrelFolder)->open(nullptr), kVXErrBadArgument);
    empty->Release();
}

// A computer that left the account takes its folder with it; items it
// published stay in the catalog.
TEST_F(ViewStrategies, AComputerThatLeftTakesItsFolder) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    cloud.fake().setSignedIn(true);
    cloud.fake().addClient(QStringLiteral("client-2"), QStringLiteral("Studio Mac"));
    const VXExploreKey other = publish(key("other", true), "client-2");
    cloud.fake().addPublished(other);
    auto* top = mController->strategyOf<BRTopNimbrelViewStrategy>(kBRViewStrategyTopNimbrel);
    // The rebuild creates the computer's folder in the catalog from what is published. Until then
    // there is no item with the client's GUID to look up.
    ASSERT_EQ(top->rebuild(), kVXNoErr);
    VXExploreKey studio;
    ASSERT_EQ(catalog()->keyForGuid(QStringLiteral("client-2"), &studio), kVXNoErr);
    ASSERT_EQ(top->rootChildren(), QList<VXExploreKey>{studio});
    VXExploreServiceChange left;
    left.type = kBRNimbrelChangeClientRemoved;
    left.guid = QStringLiteral("client-2");
    // The change is handed to the strategy directly, as if the service had told of it. The folder
    // of the computer has to leave both the catalog and the children of the root.
    top->catalogChanged(left);
    EXPECT_EQ(catalog()->exists(studio), kVXErrNotFound);
    EXPECT_TRUE(top->rootChildren().isEmpty());
    // The item is looked up by its catalog key: losing the computer removes the folder that
    // grouped the item, not the item itself.
    EXPECT_EQ(catalog()->exists(key("other", true)), kVXNoErr);
}

} // namespace
