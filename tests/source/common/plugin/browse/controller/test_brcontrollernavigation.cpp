// The browse controller's navigation over a real catalogued tree (nested
// folders, nested albums, a smart album, a catalogued root) and the real
// opener, strategies and grid, offscreen: each kind of source opens with its
// strategy and is remembered; a photo opens in its folder and then in the
// detail view; going up re-selects the folder left; nested opens do the work
// once; a gone recent item is disabled; a gone folder gives its parent, then
// Pictures; moved folders and the default source.
#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QThread>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QListWidgetItem>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <exiv2/exiv2.hpp>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brfolderspanemodel.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brlocationfollower.h"
#include "brlocalviewstrategies.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// A host with the shared view the detail view draws into, the window's
// sub-folder contents box and its sort box.
class NavHost : public brtest::FakeHost {
public:
    NavHost() {
        view = new VXCoreView(window.get());
        view->resize(640, 420);
        controller.setView(view);
        subfolders = new TessolCheckBox(window.get());
        sort = new TessolSortComboBox(window.get());
    }
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewDetail ? view : brtest::FakeHost::viewForViewIndex(index);
    }
    VXCoreViewController* viewController() override { return &controller; }
    TessolCheckBox* subfolderCheckbox() override { return subfolders; }
    void showSubfolderOption(bool show) override { subfoldersShown = show; }
    TessolSortComboBox* sortComboBox() override { return sort; }
    VXCoreView* view = nullptr;
    VXCoreViewController controller;
    TessolCheckBox* subfolders = nullptr;
    bool subfoldersShown = false;
    TessolSortComboBox* sort = nullptr;
};

class BrowseNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        for (const char* rel :
             {"root/a.jpg", "root/b.jpg", "root/sub/c.jpg", "root/sub/deep/d.jpg", "root/subway/e.jpg"}) {
            QDir().mkpath(QFileInfo(p(rel)).path());
            ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 32, 24));
        }
        ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(p("root"), true), 0));
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root"), true), true), kVXNoErr);
        ASSERT_EQ(catalog()->createAlbum("Trips", VXExploreKey(), {key("root/a.jpg"), key("root/sub/c.jpg")},
                                         &mTrips),
                  kVXNoErr);
        ASSERT_EQ(catalog()->createAlbum("Inner", mTrips, {key("root/b.jpg")}, &mInner), kVXNoErr);
        VXRefOwner<VXExploreSearchNode> named(new VXExploreSearchNode());
        named->leftParams().addName("a", kVXExploreMatchContains);
        ASSERT_EQ(catalog()->createSmartAlbum("Named", VXExploreKey(), named.get(), &mNamed), kVXNoErr);
        catalog()->flushMessages();
        settings()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        ASSERT_NE(controller->gridController(), nullptr);
        controller->activate();
        view->show();
    }
    void TearDown() override {
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXExploreKey key(const QString& rel, bool folder = false) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &k);
        return k;
    }
    VXExploreKey shown() const { return controller->viewLocation()->key(); }
    QList<VXExploreKey> gridKeys() const { return controller->gridController()->resultKeys(); }

    QTemporaryDir mDir;
    VXExploreKey mTrips, mInner, mNamed;
    NavHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

// Every kind of source opens with its strategy and location type, fills
// the grid and is remembered for the next run.
TEST_F(BrowseNavigation, EachSourceOpensWithItsStrategyAndIsRemembered) {
    struct Row {
        const char* name;
        std::function<VXResult()> open;
        BRViewStrategyType strategy;
        int32_t locationType;
        std::function<VXExploreKey()> expectedKey; // null: the top level's own root
        int expectedItems;                         // -1: not checked
    };
    const Row rows[] = {
        {"folder path", [&] { return controller->openPath(VXQtPath(p("root/sub"), true), true, true); },
         kBRViewStrategyFolder, BRViewLocation::kFolder, [&] { return key("root/sub", true); }, -1},
        {"album key", [&] { return controller->openPath(mTrips, true, false); }, kBRViewStrategyAlbum,
         BRViewLocation::kAlbum, [&] { return mTrips; }, -1},
        {"nested album", [&] { return controller->selectAlbum(mInner, false, true); }, kBRViewStrategyAlbum,
         BRViewLocation::kAlbum, [&] { return mInner; }, 1},
        {"smart album", [&] { return controller->openSmartAlbum(mNamed, false); }, kBRViewStrategySmartAlbum,
         BRViewLocation::kSmartAlbum, [&] { return mNamed; }, 1},
        {"catalogued folders", [&] { return controller->openTopCatalogs(true); }, kBRViewStrategyTopCatalogs,
         BRViewLocation::kAllCatalogedFolders, nullptr, 1},
        {"albums", [&] { return controller->openTopAlbums(true); }, kBRViewStrategyTopAlbums,
         BRViewLocation::kAllAlbums, nullptr, -1},
        {"drives", [&] { return controller->openTopDrives(true); }, kBRViewStrategyTopDrives,
         BRViewLocation::kDrives, nullptr, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.open(), kVXNoErr);
        EXPECT_EQ(controller->currentViewStrategyType(), row.strategy);
        const VXExploreKey expected =
            row.expectedKey
                ? row.expectedKey()
                : static_cast<BRTopLevelViewStrategy*>(controller->viewStrategy(row.strategy))->rootKey();
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(controller->viewLocation()->locationType(), row.locationType);
        if (row.expectedItems >= 0) {
            EXPECT_EQ(gridKeys().size(), row.expectedItems);
        }
        // The top levels are stored by their type alone.
        if (row.expectedKey) {
            EXPECT_EQ(settings()->browseLastBrowsedLocation()->key(), expected);
        }
        EXPECT_EQ(settings()->browseLastBrowsedLocation()->locationType(), row.locationType);
        EXPECT_TRUE(controller->pendingKeys().isEmpty());
        EXPECT_FALSE(controller->isOpenInProgress());
    }
    // The shown folder again: nothing happens.
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), false, true), kVXNoErr);
    EXPECT_EQ(controller->openFolder(key("root", true), false), kVXNoErr);
    EXPECT_EQ(shown(), key("root", true));
    // A key no strategy handles, a path that does not exist: a code, the
    // shown folder stays.
    EXPECT_NE(controller->openPath(VXQtPath(p("nowhere"), true), true, true), kVXNoErr);
    EXPECT_EQ(controller->openSmartAlbum(VXExploreKey(), false), kVXErrBadArgument);
    EXPECT_EQ(shown(), key("root", true));
    EXPECT_TRUE(controller->pendingKeys().isEmpty());
}

// A refresh of the grid (a catalog change, or one scheduled while the
// previous source was shown and firing after the next one opened) runs the
// search of the source shown, never the one shown before: a smart album
// opened right after a folder kept showing no photos.
TEST_F(BrowseNavigation, ARefreshRepeatsTheSearchOfTheSourceShown) {
    struct Row {
        const char* name;
        std::function<VXResult()> open;
        int expectedItems;
    };
    const Row rows[] = {
        // Its two photos and the cells of its sub-folders.
        {"folder", [&] { return controller->openPath(VXQtPath(p("root"), true), true, true); }, 4},
        {"smart album after the folder", [&] { return controller->openSmartAlbum(mNamed, false); }, 1},
        {"album", [&] { return controller->selectAlbum(mTrips, true, true); }, -1},
        {"smart album after the album", [&] { return controller->openSmartAlbum(mNamed, false); }, 1},
        {"catalogued folders", [&] { return controller->openTopCatalogs(true); }, 1},
        {"smart album after the top level", [&] { return controller->openSmartAlbum(mNamed, false); }, 1},
        {"sub-folder", [&] { return controller->openPath(VXQtPath(p("root/sub"), true), true, true); }, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.open(), kVXNoErr);
        auto shownKeys = [&] {
            QStringList out;
            for (const VXExploreKey& k : gridKeys())
                out << k.show();
            return out.join('|').toStdString();
        };
        const std::string opened = shownKeys();
        if (row.expectedItems >= 0) {
            EXPECT_EQ(gridKeys().size(), row.expectedItems);
        }
        ASSERT_EQ(controller->refreshShownSource(), kVXNoErr);
        EXPECT_EQ(shownKeys(), opened);
    }
}

// A photo's path or key shows its folder with the photo selected, then the
// photo in the detail view.
TEST_F(BrowseNavigation, APhotoOpensInItsFolderSelectedThenInTheDetailView) {
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(key("root/sub/c.jpg"), "Warm", &version), kVXNoErr);
    catalog()->flushMessages();
    struct Row {
        const char* name;
        std::function<VXResult()> open;
        VXExploreKey photo;
    };
    const Row rows[] = {
        {"path", [&] { return controller->openPath(VXQtPath(p("root/sub/c.jpg")), true, true); },
         key("root/sub/c.jpg")},
        {"key", [&] { return controller->openPath(key("root/sub/c.jpg"), true, true); },
         key("root/sub/c.jpg")},
        {"version", [&] { return controller->openPath(version, true, true); }, version},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->showGridView();
        ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
        ASSERT_EQ(row.open(), kVXNoErr);
        EXPECT_EQ(shown(), key("root/sub", true));
        EXPECT_EQ(controller->viewLocation()->locationType(), BRViewLocation::kFolder);
        EXPECT_EQ(controller->gridController()->mostSelectedKey(), row.photo);
        EXPECT_TRUE(controller->isDetailView());
        EXPECT_EQ(controller->detailCurrentKey(), row.photo);
        EXPECT_TRUE(controller->pendingKeys().isEmpty());
    }
}

// Going up, by key or by breadcrumb, leaves the folder just left selected
// where the grid lists folders; where it lists only photos, an open that
// selects its first photo keeps it.
TEST_F(BrowseNavigation, GoingUpReselectsTheFolderLeft) {
    // firstPhoto: the open selects the first photo (a breadcrumb jump
    // selects nothing of its own).
    const auto expectLeftSelected = [&](const VXExploreKey& left, bool firstPhoto) {
        const VXExploreKey selected = controller->gridController()->mostSelectedKey();
        if (gridKeys().contains(left)) {
            EXPECT_EQ(selected, left);
        } else if (firstPhoto) {
            EXPECT_EQ(selected, gridKeys().value(0));
        }
    };
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->openFolder(key("root", true), true), kVXNoErr);
    EXPECT_EQ(shown(), key("root", true));
    expectLeftSelected(key("root/sub", true), true);
    ASSERT_EQ(controller->openFolder(key("root/sub/deep", true), true), kVXNoErr);
    controller->jumpToDirSlot(key("root/sub", true));
    EXPECT_EQ(shown(), key("root/sub", true));
    expectLeftSelected(key("root/sub/deep", true), false);
    // The test route's step up and its state text.
    ASSERT_EQ(controller->navigateUp(), kVXNoErr);
    EXPECT_EQ(controller->navigationState(), QStringLiteral("2 1 ") + p("root"));
    // A container opened in the grid opens in its place.
    controller->onGridContainerActivated(mTrips);
    EXPECT_EQ(shown(), mTrips);
}

// An open started by a handler of another open does nothing; the outer
// one wins and the nesting stack is empty afterwards.
TEST_F(BrowseNavigation, NestedOpensDoTheWorkOnceAndLeaveTheStack) {
    int inner = -1;
    int opens = 0;
    const QMetaObject::Connection c =
        QObject::connect(controller->preview(), &BRPreview::keyOpen, [&](VXExploreKey) {
            ++opens;
            if (inner < 0) inner = controller->openFolder(key("root/subway", true), false);
            // Every other kind of open nests the same way.
            EXPECT_EQ(controller->openPath(VXQtPath(p("root/subway"), true), true, true), kVXNoErr);
            EXPECT_EQ(controller->openPath(mTrips, true, true), kVXNoErr);
        });
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    QObject::disconnect(c);
    EXPECT_EQ(inner, kVXNoErr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(shown(), key("root/sub", true));
    EXPECT_TRUE(controller->pendingKeys().isEmpty());
    EXPECT_FALSE(controller->isOpenInProgress());
    // The next open works again.
    ASSERT_EQ(controller->openFolder(key("root/subway", true), false), kVXNoErr);
    EXPECT_EQ(shown(), key("root/subway", true));
}

// A recent item whose file is gone is disabled and opens nothing; one whose
// file is there opens its photo.
TEST_F(BrowseNavigation, ARecentItemWhoseFileIsGoneIsDisabled) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    QListWidgetItem gone, there;
    gone.setData(BRController::kRecentItemKeyRole, key("root/subway/e.jpg").toVariant());
    there.setData(BRController::kRecentItemKeyRole, key("root/sub/c.jpg").toVariant());
    ASSERT_TRUE(QFile::remove(p("root/subway/e.jpg")));
    controller->onRecentItemClicked(&gone);
    EXPECT_EQ(gone.flags(), Qt::NoItemFlags);
    EXPECT_EQ(shown(), key("root", true));
    there.setFlags(Qt::NoItemFlags);
    controller->onRecentItemClicked(&there);
    EXPECT_EQ(there.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(shown(), key("root/sub", true));
    EXPECT_EQ(controller->gridController()->mostSelectedKey(), key("root/sub/c.jpg"));
    controller->onRecentItemClicked(nullptr);
}

// The shown folder deleted outside the program: its parent opens; with the
// parent gone too, the Pictures folder; reports of the same folder from
// the catalog and the strategy open once.
TEST_F(BrowseNavigation, AGoneFolderGivesItsParentThenPictures) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub/deep"), true), true, true), kVXNoErr);
    const VXExploreKey deep = key("root/sub/deep", true);
    ASSERT_TRUE(QDir(p("root/sub/deep")).removeRecursively());
    VXExploreServiceChange gone;
    gone.type = kVXExploreChangeGone;
    gone.key = deep;
    controller->onCatalogServiceMessages({gone});
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return shown() == key("root/sub", true); }));
    // The parent gone as well.
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/subway"), true), true, true), kVXNoErr);
    ASSERT_TRUE(QDir(p("root")).removeRecursively());
    controller->onGridViewCurrentPathInvalid(VXQtPath(p("root"), true));
    VXQtPath shownPath;
    ASSERT_EQ(catalog()->pathForKey(shown(), &shownPath), kVXNoErr);
    EXPECT_EQ(QDir::cleanPath(shownPath.toString()), QDir::cleanPath(pictures));
    // A late report of the folder gone opens nothing more.
    const VXExploreKey now = shown();
    controller->onGridViewCurrentPathInvalid(VXQtPath(p("root"), true));
    EXPECT_EQ(shown(), now);
}

// The default source is the first catalogued root that exists; a root gone
// between the listing and the open gives way to the Pictures folder, never
// to a browser without a location.
TEST_F(BrowseNavigation, TheDefaultSourceSkipsWhatCannotBeOpened) {
    controller->selectDefaultSource();
    EXPECT_EQ(shown(), key("root", true));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_EQ(controller->openPath(VXQtPath(pictures, true), true, true), kVXNoErr);
    ASSERT_TRUE(QDir(p("root")).removeRecursively());
    controller->selectDefaultSource();
    EXPECT_TRUE(shown().isValid());
    // The catalogued root is gone: the next candidate is the first volume
    // when the machine lists one, else the Pictures folder.
    const QList<VXQtPath> volumes = controller->foldersModel()->volumePaths();
    const QString next = !volumes.isEmpty() && QFileInfo(volumes.first().toString()).isDir()
                             ? volumes.first().toString()
                             : pictures;
    EXPECT_EQ(QDir::cleanPath(controller->currentFolder()), QDir::cleanPath(next));
    // The shown folder gone with its parent: the Pictures folder.
    ASSERT_TRUE(QDir().mkpath(p("root/sub")));
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    ASSERT_TRUE(QDir(p("root")).removeRecursively());
    controller->selectDefaultSource();
    EXPECT_EQ(QDir::cleanPath(controller->currentFolder()), QDir::cleanPath(pictures));
}

// Nothing at all to open (no catalogued root, no drive, no cloud folder,
// no Pictures folder): the user is asked for a folder and the one picked
// opens; a cancelled dialog opens nothing.
TEST_F(BrowseNavigation, NothingToOpenAsksTheUserForAFolder) {
    struct NoVolumes : IVXVolumeProvider {
        QList<VXVolumeInfo> volumes() override { return {}; }
        VXResult eject(const QString&) override { return kVXErrNotSupported; }
    } none;
    VXVolumes::setProvider(&none);
    controller->foldersModel()->refreshSources();
    ASSERT_TRUE(controller->foldersModel()->volumePaths().isEmpty());
    ASSERT_TRUE(QDir().mkpath(p("elsewhere")));
    ASSERT_EQ(controller->openPath(VXQtPath(p("elsewhere"), true), true, true), kVXNoErr);
    ASSERT_TRUE(QDir(p("root")).removeRecursively());
    QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(p("picked")));
    QStringList titles;
    int button = 1; // Cancel
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        titles << r.title;
        return TessolDialogSeam::customButtonAnswer(button);
    });
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest&, QVariant* value) {
        *value = p("picked");
        return true;
    });
    const VXExploreKey before = shown();
    controller->selectDefaultSource();
    EXPECT_EQ(titles, QStringList{"Select a Folder"});
    EXPECT_EQ(shown(), before);
    button = 0; // Locate
    controller->selectDefaultSource();
    EXPECT_EQ(titles.size(), 2);
    EXPECT_EQ(QDir::cleanPath(controller->currentFolder()), QDir::cleanPath(p("picked")));
    TessolDialogSeam::setResponder({});
    TessolDialogSeam::setValueResponder({});
    VXVolumes::setProvider(nullptr);
}

// A remembered location reopens by its type; an unknown type, a folder
// gone since or an album deleted since gives the default source.
TEST_F(BrowseNavigation, AStoredLocationReopensElseTheDefaultSource) {
    struct Row {
        const char* name;
        int32_t type;
        std::function<VXExploreKey()> key;
        bool reopens;
    };
    VXExploreKey goneAlbum;
    ASSERT_EQ(catalog()->createAlbum("Gone", VXExploreKey(), {}, &goneAlbum), kVXNoErr);
    ASSERT_EQ(catalog()->removeItem(goneAlbum, "test"), kVXNoErr);
    const Row rows[] = {
        {"folder", BRViewLocation::kFolder, [&] { return key("root/sub", true); }, true},
        {"album", BRViewLocation::kAlbum, [&] { return mTrips; }, true},
        {"smart album", BRViewLocation::kSmartAlbum, [&] { return mNamed; }, true},
        {"unknown type", 42, [&] { return key("root/sub", true); }, false},
        {"deleted album", BRViewLocation::kAlbum, [&] { return goneAlbum; }, false},
        {"no location", BRViewLocation::kNone, [&] { return VXExploreKey(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(controller->openPath(VXQtPath(p("root/subway"), true), true, true), kVXNoErr);
        BRViewLocationOwner stored(new BRViewLocation());
        stored.get()->setKeyAndType(row.key(), row.type);
        controller->openStoredLocation(stored.get(), true);
        EXPECT_EQ(shown(), row.reopens ? row.key() : key("root", true));
    }
    // A folder gone since it was stored.
    BRViewLocationOwner stored(new BRViewLocation());
    stored.get()->setKeyAndType(key("root/sub/deep", true), BRViewLocation::kFolder);
    stored.get()->setPath(VXQtPath(p("root/sub/deep"), true));
    ASSERT_TRUE(QDir(p("root/sub/deep")).removeRecursively());
    controller->openStoredLocation(stored.get(), true);
    EXPECT_EQ(shown(), key("root", true));
}

// The albums and smart albums panes' selections open their album (from
// the detail view, back in the grid); an empty or unknown album gives the
// default source; a GUID of another kind opens nothing as a smart album.
TEST_F(BrowseNavigation, AlbumPaneSelectionsOpenTheirAlbums) {
    const auto guid = [&](const VXExploreKey& k) {
        QString g;
        catalog()->guidForKey(k, &g);
        return g;
    };
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub/c.jpg")), true, true), kVXNoErr);
    ASSERT_TRUE(controller->isDetailView());
    controller->onAlbumSelectionChanged(guid(mInner));
    EXPECT_EQ(shown(), mInner);
    EXPECT_FALSE(controller->isDetailView());
    EXPECT_EQ(controller->onSmartAlbumSelectionChanged(guid(mNamed)), kVXNoErr);
    EXPECT_EQ(controller->currentViewStrategyType(), kBRViewStrategySmartAlbum);
    EXPECT_EQ(controller->onSmartAlbumSelectionChanged(guid(mTrips)), kVXNoErr);
    EXPECT_EQ(shown(), mNamed);
    for (const QString& id : {QString(), QStringLiteral("no-such-guid")}) {
        ASSERT_EQ(controller->openPath(VXQtPath(p("root/subway"), true), true, true), kVXNoErr);
        controller->onAlbumSelectionChanged(id);
        EXPECT_EQ(shown(), key("root", true)) << id.toStdString();
    }
}

// A moved folder is followed when it is the shown folder or holds it; a
// folder whose name only starts the same is not ("root/sub" is no parent of
// "root/subway").
TEST_F(BrowseNavigation, AMovedFolderIsComparedByWholePathComponents) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/subway"), true), true, true), kVXNoErr);
    const VXExploreKey subway = shown();
    controller->followRename(VXQtPath(p("root/sub"), true), VXQtPath(p("root/moved"), true));
    EXPECT_EQ(shown(), subway);
    EXPECT_EQ(QDir::cleanPath(controller->currentFolder()), p("root/subway"));

    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub/deep"), true), true, true), kVXNoErr);
    // The shown folder is watched: the watcher holds its report of the
    // rename while the catalog is told of the move, as a file operation's
    // own move would be.
    ASSERT_EQ(catalog()->pauseWatchers(), kVXNoErr);
    ASSERT_TRUE(QDir().rename(p("root/sub"), p("root/moved")));
    ASSERT_EQ(catalog()->moveItem(key("root/sub", true), VXQtPath(p("root/moved"), true), "test"), kVXNoErr);
    ASSERT_EQ(catalog()->resumeWatchers(false), kVXNoErr);
    controller->followRename(VXQtPath(p("root/sub"), true), VXQtPath(p("root/moved"), true));
    EXPECT_EQ(shown(), key("root/moved/deep", true));
    EXPECT_EQ(QDir::cleanPath(settings()->browseLastBrowsedLocation()->path().toString()).toStdString(),
              p("root/moved/deep").toStdString());
}

// The follower of a rename or move: made while the shown folder stands
// where it was, it reports nothing until it is told of a rename; told, the
// stored location follows the folder above the shown one to its new place
// even though the catalog named that place already.
TEST_F(BrowseNavigation, TheLocationFollowerReportsOnlyARenameItWasTold) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub/deep"), true), true, true), kVXNoErr);
    const VXExploreKey deep = shown();
    ASSERT_EQ(catalog()->pauseWatchers(), kVXNoErr);
    ASSERT_TRUE(QDir().rename(p("root/sub"), p("root/moved")));
    ASSERT_EQ(catalog()->moveItem(key("root/sub", true), VXQtPath(p("root/moved"), true), "test"), kVXNoErr);
    ASSERT_EQ(catalog()->resumeWatchers(false), kVXNoErr);
    const QString stored = QDir::cleanPath(settings()->browseLastBrowsedLocation()->path().toString());
    {
        BRLocationFollower follower(controller.get());
        EXPECT_FALSE(follower.currentPath().isEmpty());
    }
    EXPECT_EQ(QDir::cleanPath(settings()->browseLastBrowsedLocation()->path().toString()), stored);
    {
        BRLocationFollower follower(controller.get());
        follower.setRename(VXQtPath(p("root/sub"), true), VXQtPath(p("root/moved"), true));
    }
    EXPECT_EQ(shown(), deep);
    EXPECT_EQ(QDir::cleanPath(controller->viewLocation()->savedPath().toString()), p("root/moved/deep"));
    EXPECT_EQ(QDir::cleanPath(settings()->browseLastBrowsedLocation()->path().toString()),
              p("root/moved/deep"));
    // Without a controller there is nobody to tell.
    BRLocationFollower nobody(nullptr);
    nobody.setRename(VXQtPath(p("root/moved"), true), VXQtPath(p("root/again"), true));
    EXPECT_TRUE(nobody.currentPath().isEmpty());
}

// The key of the shown source is in the view; what lies below it only with
// sub-folder contents shown.
TEST_F(BrowseNavigation, WhatIsInTheViewFollowsSubfolderContents) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    EXPECT_TRUE(controller->isKeyInCurrentView(key("root", true)));
    EXPECT_FALSE(controller->isKeyInCurrentView(key("root/sub/deep", true)));
    EXPECT_FALSE(controller->isKeyInCurrentView(VXExploreKey()));
    // With sub-folder contents: what lies below, not a folder whose name
    // only starts the same.
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->setShowSubfolders(true), kVXNoErr);
    EXPECT_TRUE(controller->isKeyInCurrentView(key("root/sub/deep", true)));
    EXPECT_TRUE(controller->isKeyInCurrentView(key("root/sub/deep/d.jpg")));
    EXPECT_FALSE(controller->isKeyInCurrentView(key("root/subway", true)));
    EXPECT_FALSE(controller->isKeyInCurrentView(key("root/a.jpg")));
    EXPECT_TRUE(gridKeys().contains(key("root/sub/deep/d.jpg")));
}

// The getting-started tiles open their top levels.
TEST_F(BrowseNavigation, GettingStartedTilesOpenTheirLevels) {
    struct Row {
        const char* tile;
        BRViewStrategyType type;
    };
    const Row rows[] = {{"See your cataloged folders", kBRViewStrategyTopCatalogs},
                        {"See your albums", kBRViewStrategyTopAlbums},
                        {"See your local drives", kBRViewStrategyTopDrives},
                        {"Default browse location", kBRViewStrategyFolder}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tile);
        TessolToolButton* tile = nullptr;
        for (TessolToolButton* t : controller->gettingStartedTiles())
            if (t->objectName() == row.tile) tile = t;
        ASSERT_NE(tile, nullptr);
        tile->click();
        EXPECT_EQ(controller->currentViewStrategyType(), row.type);
    }
    EXPECT_EQ(controller->runTileAction("noSuchTile"), kVXErrNotSupported);
}

// The window's box shows what lies below the shown folder: clicking it
// searches again with or without the sub-folders' photos, and the choice is
// remembered for the catalogued root (another folder of that root, and the
// next run, show the same); a folder outside every catalogued root has no
// box; an album's box names sub-albums.
TEST_F(BrowseNavigation, TheSubfolderBoxShowsWhatLiesBelowAndIsRememberedPerRoot) {
    const VXExploreKey deep = key("root/sub/deep/d.jpg");
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    EXPECT_TRUE(host.subfoldersShown);
    EXPECT_EQ(host.subfolders->text(), QStringLiteral("Show Sub-Folder Contents"));
    EXPECT_FALSE(host.subfolders->isChecked());
    EXPECT_FALSE(gridKeys().contains(deep));

    host.subfolders->click();
    EXPECT_TRUE(controller->subfolderContentsShown());
    EXPECT_TRUE(host.subfolders->isChecked());
    EXPECT_TRUE(host.features.contains("BrowseShowSubFolders"));
    EXPECT_TRUE(gridKeys().contains(deep));
    ASSERT_EQ(settings()->subfolderViewRoots().size(), 1);
    EXPECT_EQ(QDir::cleanPath(settings()->subfolderViewRoots().value(0).toString()), p("root"));

    // Another folder of the same root opens with what lies below it.
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    EXPECT_TRUE(host.subfolders->isChecked());
    EXPECT_TRUE(gridKeys().contains(deep));
    EXPECT_TRUE(gridKeys().contains(key("root/subway/e.jpg")));

    // An album: the same box for sub-albums.
    ASSERT_EQ(controller->openPath(mTrips, true, false), kVXNoErr);
    EXPECT_TRUE(host.subfoldersShown);
    EXPECT_EQ(host.subfolders->text(), QStringLiteral("Show Sub-Album Contents"));

    // The next run (a new controller) opens the root's folder the same way.
    controller->shutdown();
    controller = std::make_unique<BRController>(&host);
    ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
    controller->activate();
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    EXPECT_TRUE(controller->subfolderContentsShown());
    EXPECT_TRUE(gridKeys().contains(deep));

    // Off again: the folder's own photos, the root forgotten.
    host.subfolders->click();
    EXPECT_FALSE(controller->subfolderContentsShown());
    EXPECT_FALSE(gridKeys().contains(deep));
    EXPECT_TRUE(gridKeys().contains(key("root/sub/c.jpg")));
    EXPECT_TRUE(settings()->subfolderViewRoots().isEmpty());

    // A source picked in the sources pane is remembered as it was picked:
    // what lies inside it opens with sub-folders, the rest of the
    // catalogued root without.
    controller->setCurrentSource(VXQtPath(p("root/sub"), true), 1, QString());
    host.subfolders->click();
    EXPECT_EQ(QDir::cleanPath(settings()->subfolderViewRoots().value(0).toString()), p("root/sub"));
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    EXPECT_FALSE(controller->subfolderContentsShown());
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub/deep"), true), true, true), kVXNoErr);
    EXPECT_TRUE(controller->subfolderContentsShown());

    // A folder outside every catalogued root: no box, no sub-folders.
    QDir().mkpath(p("loose/inner"));
    ASSERT_TRUE(benchphoto::writeJpeg(p("loose/inner/f.jpg"), 32, 24));
    ASSERT_EQ(controller->openPath(VXQtPath(p("loose"), true), true, true), kVXNoErr);
    EXPECT_FALSE(host.subfoldersShown);
    EXPECT_FALSE(host.subfolders->isChecked());
    EXPECT_FALSE(controller->subfolderContentsShown());
}

// Sub-folder contents have no order of the user's own: turning them on
// while it is the sort gives the capture-date order and takes the box's
// custom entry away; turning them off offers it again.
TEST_F(BrowseNavigation, SubfolderContentsEndTheUsersOwnOrder) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/sub"), true), true, true), kVXNoErr);
    VXExploreSortParams params = controller->sortParams();
    params.setSortType(VXExploreSortParams::kSortCustom);
    controller->setSortParams(params);
    host.sort->setSortType(VXExploreSortParams::kSortCustom);
    ASSERT_TRUE(host.sort->isCustomSortEnabled());
    host.subfolders->click();
    EXPECT_EQ(int(controller->sortParams().sortType()), 4);
    EXPECT_EQ(settings()->browseSortType(), 4);
    EXPECT_FALSE(host.sort->isCustomSortEnabled());
    EXPECT_EQ(host.sort->currentSortType(), 4);
    host.subfolders->click();
    EXPECT_TRUE(host.sort->isCustomSortEnabled());
}

// The window's sort box: each entry names its sort type (the custom one
// only while offered); a choice sorts the grid and is kept in the settings.
TEST_F(BrowseNavigation, TheSortBoxChoosesTheGridsOrder) {
    TessolSortComboBox box;
    const int32_t types[] = {4, 3, 2, 7, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box.sortTypeAt(i), types[i]) << i;
    EXPECT_EQ(box.sortTypeAt(6), -1);
    EXPECT_EQ(box.sortTypeAt(-1), -1);
    box.enableCustomSort(true);
    EXPECT_EQ(box.sortTypeAt(6), VXExploreSortParams::kSortCustom);

    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    EXPECT_EQ(controller->chooseSortComboIndex(5), 6); // file type
    EXPECT_EQ(settings()->browseSortType(), 6);
    EXPECT_EQ(controller->chooseSortComboIndex(1), 3); // capture date
    EXPECT_EQ(int(controller->sortParams().sortType()), 3);
    // An index the box does not hold changes nothing.
    EXPECT_EQ(controller->chooseSortComboIndex(42), -1);
    EXPECT_EQ(settings()->browseSortType(), 3);
}

// Back goes to the location shown before, one step at a time, skipping
// what is gone since; going back up re-selects the folder left; from the
// detail view back lands in the grid; a shown folder gone with nothing to
// go back to gives the default source.
TEST_F(BrowseNavigation, GoingBackWalksTheHistorySkippingWhatIsGone) {
    // Nothing shown yet: back gives the default source, never an empty
    // browser.
    EXPECT_TRUE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root", true));
    const auto open = [&](const char* rel) {
        return controller->openPath(VXQtPath(p(rel), true), true, true);
    };
    ASSERT_EQ(open("root"), kVXNoErr);
    ASSERT_EQ(open("root/sub"), kVXNoErr);
    ASSERT_EQ(controller->openPath(mTrips, true, false), kVXNoErr);
    ASSERT_EQ(open("root/sub/deep"), kVXNoErr);
    ASSERT_EQ(open("root/subway"), kVXNoErr);
    EXPECT_EQ(controller->locationHistoryDepth(), 4);
    ASSERT_TRUE(QDir(p("root/sub/deep")).removeRecursively());
    // The catalog's watcher takes the gone folder out on its own thread; the
    // opens below come after it (an open meeting the removal half way
    // answers 1016).
    scalora_test::pumpUntil([&] { return !key("root/sub/deep", true).isValid(); }, 3000);

    // Back asked inside another open keeps the history for later.
    bool nestedBack = true;
    const QMetaObject::Connection c =
        QObject::connect(controller->preview(), &BRPreview::keyOpen,
                         [&](VXExploreKey) { nestedBack = controller->goBackInHistory(); });
    ASSERT_EQ(open("root/sub"), kVXNoErr);
    QObject::disconnect(c);
    EXPECT_FALSE(nestedBack);
    EXPECT_EQ(controller->locationHistoryDepth(), 5);
    controller->goBack();
    EXPECT_EQ(shown(), key("root/subway", true));
    controller->goBack();
    EXPECT_EQ(shown(), mTrips);
    EXPECT_TRUE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root/sub", true));
    EXPECT_TRUE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root", true));
    if (gridKeys().contains(key("root/sub", true))) {
        EXPECT_EQ(controller->gridController()->mostSelectedKey(), key("root/sub", true));
    }
    EXPECT_FALSE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root", true));
    EXPECT_TRUE(controller->pendingKeys().isEmpty());

    // A photo opened by path: its folder and the detail view; back is the
    // location before, in the grid.
    ASSERT_EQ(controller->openPath(VXQtPath(p("root/subway/e.jpg")), true, true), kVXNoErr);
    ASSERT_TRUE(controller->isDetailView());
    EXPECT_TRUE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root", true));
    EXPECT_TRUE(controller->isGridView());

    // A new run's history: the shown folder deleted with nothing to go
    // back to gives the default source (the catalogued root).
    controller->shutdown();
    controller = std::make_unique<BRController>(&host);
    ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
    controller->activate();
    ASSERT_EQ(open("root/subway"), kVXNoErr);
    ASSERT_TRUE(QDir(p("root/subway")).removeRecursively());
    EXPECT_TRUE(controller->goBackInHistory());
    EXPECT_EQ(shown(), key("root", true));
}

} // namespace

// Create Catalog over a folder with sub-folders, Show Sub-Folder Contents
// ticked while the catalogue is being built, and photos whose large XMP
// packet (a photo editor's document history) makes their metadata arrive
// as updates after they were added: when the catalogue is done every photo
// of the folder is in the grid, and the status total says as many.
TEST_F(BrowseNavigation, ACatalogBuiltWhileSubfolderContentsShowKeepsEveryPhoto) {
    QString ancestors;
    for (int i = 0; i < 1000; ++i)
        ancestors += QStringLiteral("<rdf:li>xmp.did:%1-a1b2-c3d4-e5f6-0123456789ab</rdf:li>")
                         .arg(i, 8, 10, QLatin1Char('0'));
    const QString packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
        "<xmp:CreatorTool>Photo Editor 24.0</xmp:CreatorTool><photoshop:DocumentAncestors><rdf:Bag>" +
        ancestors + "</rdf:Bag></photoshop:DocumentAncestors></rdf:Description></rdf:RDF></x:xmpmeta>";
    QStringList photos;
    for (int i = 0; i < 12; ++i) {
        const char* folders[] = {"shoot", "shoot/a", "shoot/b/c"};
        const QString path =
            p(QStringLiteral("%1/p%2.jpg").arg(folders[i % 3]).arg(i, 2, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(benchphoto::writeJpeg(path, 64, 48));
        if (i % 2 == 0) {
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            image->readMetadata();
            image->setXmpPacket(packet.toStdString());
            image->writeXmpFromPacket(true);
            image->writeMetadata();
        }
        photos << path;
    }
    const VXQtPath shoot(p("shoot"), true);
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(shoot, 0));
    ASSERT_EQ(controller->openPath(shoot, false, false), kVXNoErr);
    // The catalogue is built on a worker while the window shows the folder
    // and the user ticks the box.
    std::atomic<bool> built{false};
    std::thread builder([&] {
        EXPECT_EQ(catalog()->catalogFolderSync(shoot, true), kVXNoErr);
        // The metadata read again from the files: an update for each photo,
        // naming the folder that holds it still.
        for (const QString& path : photos) {
            VXExploreKey k;
            EXPECT_EQ(catalog()->keyFromPath(VXQtPath(path), &k), kVXNoErr);
            EXPECT_EQ(catalog()->readMetadataFromFile(k), kVXNoErr);
        }
        built = true;
    });
    if (!host.subfolders->isChecked()) host.subfolders->click();
    // The tick reaches the controller once the window has taken it (later
    // while the catalogue's worker keeps the machine busy).
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return controller->subfolderContentsShown(); }));
    const bool done = scalora_test::pumpUntil([&] { return built.load(); });
    builder.join();
    ASSERT_TRUE(done);
    auto shownAll = [&] {
        const QList<VXExploreKey> keys = gridKeys();
        for (const QString& path : photos) {
            VXExploreKey k;
            if (catalog()->keyFromPath(VXQtPath(path), &k) != kVXNoErr || !keys.contains(k)) return false;
        }
        return true;
    };
    catalog()->flushMessages();
    ASSERT_TRUE(scalora_test::pumpUntil(shownAll));
    // Once more after the search with the sub-folders' contents showed:
    // each photo's metadata read again is an update naming the folder that
    // still holds it, tested against the search of what is shown.
    for (const QString& path : photos) {
        VXExploreKey k;
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &k), kVXNoErr);
        ASSERT_EQ(catalog()->readMetadataFromFile(k), kVXNoErr);
    }
    catalog()->flushMessages();
    scalora_test::pumpFor(300);
    EXPECT_TRUE(shownAll());
    EXPECT_EQ(controller->gridController()->gridKeysCount(), photos.size());
    EXPECT_TRUE(controller->statusText().startsWith(QStringLiteral("12 Items")))
        << controller->statusText().toStdString();
}
