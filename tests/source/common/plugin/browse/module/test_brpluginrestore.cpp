// Browse coming back from another module, through the real plug-in and
// controller over a real catalog: the saved location, selection and view
// are put back; a location that cannot open gives the default source; the
// copy a single-photo run made is opened and selected; a save elsewhere is
// catalogued and refreshes the shown folder; the keys a switch takes along;
// the view-mode slots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// The recording host with a real grid view.
class RestoreHost : public brtest::FakeHost {
public:
    RestoreHost() { view.resize(400, 300); }
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &view : nullptr; }
    void setFilmstripVisible(bool visible) override { filmstrip = visible; }
    TessolGraphicsView view;
    bool filmstrip = false;
};

class BrowseRestore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        for (const char* rel : {"shoot/a.jpg", "shoot/b.jpg", "shoot/c.jpg", "other/keep.jpg"})
            writePhoto(rel);
        for (const char* folder : {"shoot", "other"}) {
            VXExploreKey key;
            ASSERT_EQ(catalog()->discoverFolder(VXQtPath(p(folder), true), &key), kVXNoErr);
        }
        for (const char* rel : {"shoot/a.jpg", "shoot/b.jpg", "shoot/c.jpg", "other/keep.jpg"}) {
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p(rel)), &found), kVXNoErr);
        }
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        settings()->setBrowseLastBrowsedLocationData(QByteArray());
        settings()->setBrowseMostSelectedKey(VXExploreKey());
        settings()->setBrowseSelectedKeys({});
        settings()->setBrowseDebug(0);
        ASSERT_EQ(mPlugin.startup(&mHost, nullptr), kVXNoErr);
    }
    void TearDown() override {
        mPlugin.shutdown();
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    void writePhoto(const QString& rel) {
        QDir().mkpath(QFileInfo(p(rel)).path());
        QFile f(p(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    VXExploreKey keyOf(const QString& rel, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &key);
        return key;
    }
    BRController* controller() { return mPlugin.controller(); }
    BRGridController* grid() { return controller()->gridController(); }
    // What leaving browse saves: the location, the most selected key and
    // the selection.
    void saveLocation(int32_t type, const VXExploreKey& key, const QString& path = QString()) {
        BRViewLocation* location = new BRViewLocation();
        location->setKeyAndType(key, type);
        if (!path.isEmpty()) location->setPath(VXQtPath(path, true));
        settings()->setBrowseLastBrowsedLocationData(location->getData());
        location->Release();
    }
    void saveSelection(const QString& most, const QStringList& others) {
        settings()->setBrowseMostSelectedKey(keyOf(most));
        QList<VXExploreKey> keys;
        for (const QString& rel : others)
            keys << keyOf(rel);
        settings()->setBrowseSelectedKeys(keys);
    }
    void activate(KMFPluginTransaction* transaction = nullptr) {
        KMFRunInfo run;
        run.setTransaction(transaction);
        ASSERT_EQ(mPlugin.activate(run), kVXNoErr);
    }
    void deactivate() {
        KMFRunInfo run;
        mPlugin.deactivate(run, KMFExitMode(0));
    }
    QString shownFolder() { return QFileInfo(controller()->currentFolder()).absoluteFilePath(); }

    QTemporaryDir mDir;
    RestoreHost mHost;
    BRPlugin mPlugin;
};

// Leaving browse in a folder with a selection, in the grid or in the detail
// view, and coming back: the folder, the selection (most selected first)
// and the view are back.
TEST_F(BrowseRestore, TheSavedFolderSelectionAndViewComeBack) {
    struct Row {
        const char* what;
        bool detail;
    };
    for (const Row& row : {Row{"grid", false}, Row{"detail", true}}) {
        SCOPED_TRACE(row.what);
        saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
        saveSelection("shoot/b.jpg", {"shoot/c.jpg", "shoot/b.jpg"});
        mPlugin.state()->mWasDetailView = row.detail;
        activate();
        EXPECT_FALSE(mPlugin.restoreOpenedDefaultSource());
        EXPECT_EQ(shownFolder(), QFileInfo(p("shoot")).absoluteFilePath());
        EXPECT_EQ(controller()->currentViewStrategyType(), kBRViewStrategyFolder);
        EXPECT_EQ(grid()->mostSelectedKey(), keyOf("shoot/b.jpg"));
        QList<VXExploreKey> selected = grid()->selectionKeys();
        std::sort(selected.begin(), selected.end());
        QList<VXExploreKey> expected{keyOf("shoot/b.jpg"), keyOf("shoot/c.jpg")};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(controller()->isDetailView(), row.detail);
        mPlugin.setDetailViewShownForTest(false);
        deactivate();
        EXPECT_EQ(mPlugin.state()->mWasDetailView, row.detail) << "leaving again remembers the view";
    }
}

// Leaving browse keeps a copy of its location and its selection (the most
// selected photo marked); when neither the grid nor the settings hold the
// selection any more, coming back puts it back from what was kept. A reset
// keeps only the last browsed tab.
TEST_F(BrowseRestore, WhatLeavingKeptBringsTheFolderAndSelectionBack) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    activate();
    controller()->selectKey(keyOf("shoot/c.jpg"));
    controller()->setSelectedKeys({keyOf("shoot/a.jpg")}, 2, false);
    ASSERT_EQ(grid()->mostSelectedKey(), keyOf("shoot/c.jpg"));
    deactivate();
    BRPluginState* state = mPlugin.state();
    ASSERT_NE(state->mLocation, nullptr);
    EXPECT_NE(state->mLocation, controller()->viewLocation()) << "a copy, not the live location";
    EXPECT_EQ(state->mLocation->key(), keyOf("shoot", true));
    VXExploreKey most;
    EXPECT_EQ(state->selectedKeys(&most), (QList<VXExploreKey>{keyOf("shoot/c.jpg"), keyOf("shoot/a.jpg")}));
    EXPECT_EQ(most, keyOf("shoot/c.jpg"));

    settings()->setBrowseMostSelectedKey(VXExploreKey());
    settings()->setBrowseSelectedKeys({});
    controller()->selectNone();
    activate();
    EXPECT_FALSE(mPlugin.restoreOpenedDefaultSource());
    EXPECT_EQ(shownFolder(), QFileInfo(p("shoot")).absoluteFilePath());
    EXPECT_EQ(grid()->mostSelectedKey(), keyOf("shoot/c.jpg"));
    QList<VXExploreKey> selected = grid()->selectionKeys();
    std::sort(selected.begin(), selected.end());
    QList<VXExploreKey> expected{keyOf("shoot/a.jpg"), keyOf("shoot/c.jpg")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    deactivate();

    state->mLastBrowsedTab = "Browse";
    state->reset();
    EXPECT_EQ(state->mLocation, nullptr);
    EXPECT_TRUE(state->mSelection.isEmpty());
    EXPECT_FALSE(state->mCurrentKey.isValid());
    EXPECT_EQ(state->mLastBrowsedTab, "Browse");
}

// Every saved location the restore cannot open ends in the default source
// and never in a browser left on nothing; a selection whose photos are not
// shown is not put back.
TEST_F(BrowseRestore, LocationsThatCannotOpenGiveTheDefaultSource) {
    ASSERT_TRUE(QDir().mkpath(p("gone")));
    VXExploreKey gone;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(p("gone"), true), &gone), kVXNoErr);
    ASSERT_TRUE(QDir(p("gone")).removeRecursively());
    struct Row {
        const char* what;
        std::function<void()> save;
    };
    const std::vector<Row> rows = {
        {"nothing saved", [] { settings()->setBrowseLastBrowsedLocationData(QByteArray()); }},
        {"unreadable bytes", [] { settings()->setBrowseLastBrowsedLocationData("<plist>no"); }},
        {"a folder gone from the disk", [&] { saveLocation(BRViewLocation::kFolder, gone, p("gone")); }},
        {"a folder without a path", [&] { saveLocation(BRViewLocation::kFolder, VXExploreKey()); }},
        {"a kind this build does not know", [&] { saveLocation(42, keyOf("shoot", true)); }},
        {"an album the catalog does not hold", [&] { saveLocation(BRViewLocation::kAlbum, VXExploreKey()); }},
        {"a smart album whose search cannot be read",
         [&] { saveLocation(BRViewLocation::kSmartAlbum, keyOf("shoot/a.jpg")); }},
        {"a cloud-sync item", [&] { saveLocation(BRViewLocation::kNimbrelItem, keyOf("shoot", true)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.save();
        saveSelection("shoot/a.jpg", {});
        activate();
        EXPECT_TRUE(mPlugin.restoreOpenedDefaultSource());
        EXPECT_FALSE(controller()->isDetailView());
        deactivate();
    }
}

// A single-photo run that wrote a copy into another folder: that folder
// opens in the grid with only the copy selected. A run whose result
// replaced its original keeps the saved folder and selection.
TEST_F(BrowseRestore, ACopyMadeInAnotherFolderIsOpenedAndSelected) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    saveSelection("shoot/a.jpg", {"shoot/b.jpg"});
    writePhoto("resized/a copy.jpg");
    KMFPluginTransaction* run = new KMFPluginTransaction();
    run->addFiles({VXQtPath(p("shoot/a.jpg"))});
    ASSERT_TRUE(run->updateItemCompleted(VXQtPath(p("shoot/a.jpg")), VXQtPath(p("resized/a copy.jpg"))));
    activate(run);
    run->Release();
    EXPECT_EQ(shownFolder(), QFileInfo(p("resized")).absoluteFilePath());
    ASSERT_TRUE(keyOf("resized/a copy.jpg").isValid()) << "the copy is catalogued";
    EXPECT_EQ(grid()->selectionKeys(), QList<VXExploreKey>{keyOf("resized/a copy.jpg")});
    EXPECT_EQ(grid()->mostSelectedKey(), keyOf("resized/a copy.jpg"));
    deactivate();

    // Saved over itself: no copy, the saved place comes back (the grid's
    // own selection would come first; leaving saves it with the location).
    controller()->selectNone();
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    saveSelection("shoot/a.jpg", {});
    run = new KMFPluginTransaction();
    run->addFiles({VXQtPath(p("shoot/a.jpg"))});
    run->updateItemCompleted(VXQtPath(p("shoot/a.jpg")), VXQtPath(p("shoot/a.jpg")));
    activate(run);
    run->Release();
    EXPECT_EQ(shownFolder(), QFileInfo(p("shoot")).absoluteFilePath());
    EXPECT_EQ(grid()->selectionKeys(), QList<VXExploreKey>{keyOf("shoot/a.jpg")});
}

TEST_F(BrowseRestore, OnlyANewFileBesideItsOriginalIsACopy) {
    writePhoto("resized/x.jpg");
    struct Row {
        QString original, result;
        bool copy;
    } rows[] = {
        {p("shoot/a.jpg"), p("resized/x.jpg"), true},
        {p("shoot/a.jpg"), p("shoot/a.jpg"), false},
        {p("shoot/a.jpg"), QString(), false},
        {p("shoot/gone.jpg"), p("resized/x.jpg"), false}, // renamed, not copied
        {p("shoot/a.jpg"), p("resized/never-written.jpg"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BRPlugin::itemMadeCopy(VXQtPath(row.original), VXQtPath(row.result)), row.copy)
            << row.original.toStdString() << " -> " << row.result.toStdString();
}

// A photo saved by another module into the shown folder: the catalog
// learns of it and the next activation refreshes the grid; every save is
// counted, also one that could not be handled.
TEST_F(BrowseRestore, ASaveElsewhereIsCataloguedAndCounted) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    activate();
    writePhoto("shoot/new.jpg");
    KMFDocSaveMsg saved;
    saved.path = p("shoot/new.jpg");
    mPlugin.docDidSave(saved);
    EXPECT_TRUE(keyOf("shoot/new.jpg").isValid());
    EXPECT_TRUE(mPlugin.refreshGridOnActivate());
    // A rotated photo saved upright: the catalog's orientation follows.
    scalora_test::updateCatalogItem(catalog(), keyOf("shoot/a.jpg"), kVXExploreWriteProperties,
                                    [](VXExploreBaseItem* item) {
                                        VXExploreMetadata metadata = item->metadata();
                                        metadata.orientation = 6;
                                        item->setMetadata(metadata);
                                    });
    KMFDocSaveMsg rotated;
    rotated.path = p("shoot/a.jpg");
    mPlugin.docDidSave(rotated);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(keyOf("shoot/a.jpg"), 0, &item), kVXNoErr);
    EXPECT_EQ(item->metadata().orientation, 1);
    item->Release();
    KMFDocSaveMsg empty;
    mPlugin.docDidSave(empty);
    EXPECT_EQ(mPlugin.docSaveCount(), 3u);
    mPlugin.setRefreshGridOnActivate(false);
    KMFDocSaveMsg elsewhere;
    elsewhere.path = p("other/keep.jpg");
    mPlugin.docDidSave(elsewhere);
    EXPECT_FALSE(mPlugin.refreshGridOnActivate()) << "another folder's save leaves the grid";
}

// The keys a switch takes along, with the view they came from.
TEST_F(BrowseRestore, ASwitchTakesTheSelectionAndItsView) {
    QList<VXExploreKey> keys{VXExploreKey()};
    KMFDocContextMap* map = reinterpret_cast<KMFDocContextMap*>(this);
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    activate();
    controller()->selectNone();
    ASSERT_EQ(mPlugin.filesToOpenOnSwitch(keys, map), kVXNoErr);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(map, nullptr);

    controller()->selectKey(keyOf("shoot/c.jpg"));
    ASSERT_EQ(mPlugin.filesToOpenOnSwitch(keys, map), kVXNoErr);
    EXPECT_EQ(keys, QList<VXExploreKey>{keyOf("shoot/c.jpg")});
    ASSERT_NE(map, nullptr);
    KMFDocContext* context = map->context(keys.first().value());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->originatingView(), keyOf("shoot", true).value());
    EXPECT_EQ(context->viewType(), int32_t(kBRViewStrategyFolder));
    map->Release();
}

// Files the host asks browse to show: a folder opens; one photo opens its
// folder with it selected; several photos are selected together.
TEST_F(BrowseRestore, HandedFilesAreShownAndSelected) {
    saveLocation(BRViewLocation::kFolder, keyOf("other", true), p("other"));
    activate();
    mPlugin.handleFiles({});
    EXPECT_EQ(shownFolder(), QFileInfo(p("other")).absoluteFilePath());
    mPlugin.handleFiles({VXQtPath(p("shoot/b.jpg")), VXQtPath(p("shoot/c.jpg"))});
    EXPECT_EQ(shownFolder(), QFileInfo(p("shoot")).absoluteFilePath());
    EXPECT_EQ(grid()->selectionKeys().size(), 2);
    mPlugin.handleFiles({VXQtPath(p("other"), true)});
    EXPECT_EQ(shownFolder(), QFileInfo(p("other")).absoluteFilePath());
    mPlugin.handleFiles({VXQtPath(p("missing/x.jpg"))});
    EXPECT_EQ(shownFolder(), QFileInfo(p("other")).absoluteFilePath()) << "a missing folder changes nothing";
}

// The view-mode slots act only while no modal progress runs.
TEST_F(BrowseRestore, ViewModeSlotsWaitForAModalProgress) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    saveSelection("shoot/a.jpg", {});
    activate();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    ASSERT_NE(progress, nullptr);
    progress->beginProgress(nullptr, 0);
    ASSERT_TRUE(progress->progressRunning());
    mPlugin.onViewModeFilmstripView();
    EXPECT_FALSE(controller()->isDetailView());
    EXPECT_FALSE(mHost.filmstrip);
    progress->endProgress();
    mPlugin.onViewModeFilmstripView();
    EXPECT_TRUE(controller()->isDetailView());
    EXPECT_TRUE(mHost.filmstrip);
    mPlugin.onViewModeGridView();
    EXPECT_FALSE(controller()->isDetailView());
    EXPECT_FALSE(mHost.filmstrip);
}

// Paste puts the clipboard's files into the shown folder, and Undo in
// browse takes them away again.
TEST_F(BrowseRestore, PasteIntoTheShownFolderIsUndoneFromBrowse) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    activate();
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(p("other/keep.jpg"))});
    QApplication::clipboard()->setMimeData(data);
    mPlugin.onPasteMenuSlot();
    EXPECT_TRUE(QFileInfo::exists(p("shoot/keep.jpg")));
    EXPECT_TRUE(QFileInfo::exists(p("other/keep.jpg")));
    ASSERT_EQ(mPlugin.undoCount(), 1);
    mPlugin.onUndoMenuSlot();
    EXPECT_FALSE(QFileInfo::exists(p("shoot/keep.jpg")));
    EXPECT_TRUE(QFileInfo::exists(p("other/keep.jpg")));
    QApplication::clipboard()->clear();
}

// "Browse Directory" starts at the saved location and opens the chosen
// folder in the grid; a cancelled dialog changes nothing.
TEST_F(BrowseRestore, BrowseDirectoryOpensTheChosenFolder) {
    saveLocation(BRViewLocation::kFolder, keyOf("shoot", true), p("shoot"));
    activate();
    QString asked;
    QString answer = p("other");
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        asked = request.initial.toString();
        *value = answer;
        return !answer.isEmpty();
    });
    mPlugin.onBrowseMenuSlot();
    EXPECT_EQ(QFileInfo(asked).absoluteFilePath(), QFileInfo(p("shoot")).absoluteFilePath());
    EXPECT_EQ(shownFolder(), QFileInfo(p("other")).absoluteFilePath());
    answer.clear();
    mPlugin.onBrowseMenuSlot();
    EXPECT_EQ(shownFolder(), QFileInfo(p("other")).absoluteFilePath());
    TessolDialogSeam::setValueResponder({});
}

} // namespace
