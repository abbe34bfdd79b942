// The browse controller: catalog batches (queued to the GUI thread, dropped
// during shutdown, only root changes before start-up, whole-component path
// checks), the reprocess lists filled and drained by the settings service
// and worked outside their lock, the preview-mode combo box, tabs, tiles and
// the export button, the disk-full warning and the logged shutdown order.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <thread>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brpreviewgeneratorbridge.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXConfig.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brmodeladapterpreviewthread.h"
#include "brfolderspanemodel.h"
#include "sxsourcesmodel.h"
#include "brfakes.h"
#include "brviewlocation.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/IExplorePreviewBridge.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"
#include "settings_fixture.h"

using brtest::FakeGrid;
using brtest::FakeHost;
using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// Runs browse controllers against a real catalog and settings service kept in a temporary folder,
// with fakes for the host window and, in some tests, the grid. SetUp starts the shared services
// and the test bodies make their own controllers, which are gone again before TearDown stops the
// services they use. Catalog changes are either handed to the controller directly as records, or
// really written and then waited for by running the event loop.
class BrowseController : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // The names matter: "x/a" is a text prefix of "x/ab" without being its parent, which the
        // path comparison test needs, and "x/ab/c" gives "x/ab" a sub-folder beside its own photo.
        for (const char* rel : {"x/a/one.jpg", "x/ab/two.jpg", "x/ab/c/three.jpg"}) {
            const QString path = p(rel);
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("jpeg");
            // Closed before the catalog is told of the file, so the bytes are on disk and not
            // still in QFile's buffer when the path is discovered.
            f.close();
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
        }
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        // TearDown does not take the preview service down, so from the second test of a process on
        // it is there already and must not be initialized again.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        // The settings object is shared by the tests, and some of them change these two values.
        // Setting both here keeps a test from depending on which one ran before it.
        settings()->setShowLegacyBrowseTab(false);
        settings()->setBrowsePreviewMode(2);
    }
    void TearDown() override {
        // The neighbours are static and hold test lambdas that capture locals by reference. They
        // are cleared first, so that nothing later can call into a test body that has ended.
        BRController::setNeighbours({});
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        // The catalog is shut down before its shared pointer is cleared, because catalog() reads
        // that pointer: the other way round there would be nothing left to call shutdown() on.
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    // The lookup's result code is not looked at, so a test that needs a real key has to check
    // isValid() itself. Pass folder = true for a directory, since the path object is built with
    // that flag.
    VXExploreKey keyOf(const QString& rel, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &key);
        return key;
    }
    // The grid works with keys while the reprocess lists hold GUIDs. Tests that compare the two go
    // through this helper.
    QString guidOf(const VXExploreKey& key) {
        QString guid;
        catalog()->guidForKey(key, &guid);
        return guid;
    }
    // Builds a change by hand, so a test can pass it straight to onCatalogServiceMessages() and
    // check the effect at once, without the catalog's queue or the event loop. The guid field is
    // not filled; a test that needs it sets it afterwards.
    static VXExploreServiceChange record(int type, const VXExploreKey& key = VXExploreKey(),
                                         uint32_t flags = 0, const QString& context = QString()) {
        VXExploreServiceChange r;
        r.type = type;
        r.key = key;
        r.flags = flags;
        r.context = context;
        return r;
    }

    // A member, so the folder is deleted only after TearDown has shut down the catalog whose store
    // lies in it.
    QTemporaryDir mDir;
};

// ---- Catalog batches -------------------------------------------------------

// Start-up makes the folders pane's tree over the catalog's roots; shutdown
// takes it down while the catalog is still there.
TEST_F(BrowseController, StartUpMakesTheFoldersTreeOverTheCatalogsRoots) {
    const QString shoots = mDir.filePath("Shoots");
    ASSERT_TRUE(QDir().mkpath(shoots + "/2024"));
    // Cataloged before start-up, so the root has to come from what the catalog holds when the tree
    // is made.
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(shoots, true), 0));
    FakeHost host;
    BRController controller(&host);
    EXPECT_EQ(controller.foldersModel(), nullptr);
    controller.startup(nullptr);
    BRFoldersPaneModel* model = controller.foldersModel();
    ASSERT_NE(model, nullptr);
    QStringList names; // section headers and roots are the tree's top rows
    // rowCount() without a parent counts top-level rows only. Headers are among them, so the check
    // below looks for the name instead of comparing the whole list.
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    EXPECT_TRUE(names.contains("Shoots")) << names.join(", ").toStdString();
    controller.shutdown();
    EXPECT_EQ(controller.foldersModel(), nullptr);
}

// Start-up installs the catalog's preview generator (with its strategy when
// the indexing level is 1, else one that makes nothing); shutdown takes it
// out of the catalog and stops it.
TEST_F(BrowseController, StartUpInstallsTheCatalogsPreviewGeneratorAndShutdownRemovesIt) {
    // A fresh host and controller for each level. The bridge must exist at both; only the strategy
    // differs, being there at 1 and null at 0.
    for (int32_t level : {1, 0}) {
        SCOPED_TRACE(level);
        settings()->setIndexingLevel(level);
        FakeHost host;
        BRController controller(&host);
        controller.startup(nullptr);
        BRPreviewGeneratorBridge* bridge = controller.previewGeneratorBridge();
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(controller.favoritePreviewStrategy() != nullptr, level == 1);
        // The call hands out a counted reference, so it is released below once the pointer has
        // been compared. Without that the generator would be kept alive past the test.
        IExplorePreviewBridge* installed = catalog()->previewGeneratorCopy();
        EXPECT_EQ(installed, bridge);
        if (installed) installed->Release();
        EXPECT_GE(bridge->threadLimit(), 1);
        // A change of the diagnostics switch is followed (3 threads at most
        // the processors).
        const int32_t before = VXConfig::sharedInstance()->valueInt("browse", "catalog_cores", 1);
        VXConfig::sharedInstance()->setValueInt("browse", "catalog_cores", 1);
        EXPECT_EQ(bridge->threadLimit(), 1);
        VXConfig::sharedInstance()->setValueInt("browse", "catalog_cores", 3);
        // With two processors the limit is min(3, 2) = 2, with eight it is 3. The earlier step to
        // 1 makes sure this value comes from the change and was not there from the start.
        EXPECT_EQ(bridge->threadLimit(), std::min(3, VXProcessGetNumProcessors()));
        // The configuration is shared by the whole process, so the value read before is put back
        // for later tests.
        VXConfig::sharedInstance()->setValueInt("browse", "catalog_cores", before);
        controller.pausePreviews(true);
        EXPECT_TRUE(VXPreviewSvc::sharedInstance()->isClientPaused(bridge->clientID()));
        controller.pausePreviews(false);
        // An extra reference keeps the bridge alive through shutdown, when the controller lets go
        // of it. Otherwise isStopped() below could be asked of a deleted object.
        bridge->AddRef();
        controller.shutdown();
        EXPECT_EQ(controller.previewGeneratorBridge(), nullptr);
        EXPECT_EQ(catalog()->previewGeneratorCopy(), nullptr);
        EXPECT_TRUE(bridge->isStopped());
        bridge->Release();
    }
    // The loop ends with level 0 stored in the shared settings; later tests get 1 again.
    settings()->setIndexingLevel(1);
}

// Start-up makes the main grid's model over the controller's services, set
// up from the browse settings; it answers the catalog's photos and its
// fetch thread stops at shutdown, which lets the model go.
TEST_F(BrowseController, StartUpMakesTheGridModelAndShutdownEndsIt) {
    settings()->setBrowseShowFolderPreviews(false);
    FakeHost host;
    BRController controller(&host);
    EXPECT_EQ(controller.browserModel(), nullptr);
    controller.startup(nullptr);
    BRModelAdaptor* model = controller.browserModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->isBrowser());
    EXPECT_EQ(model->sortType(), 2);
    const VXExploreKey key = keyOf("x/a/one.jpg");
    EXPECT_EQ(model->labelForItem(key, kTessolLabelFilename), "one.jpg");
    EXPECT_EQ(model->getTypeByID(key), 2);
    // The first push answers true and the second false although the keys differ, so the answer
    // does not tell whether a key was a duplicate.
    EXPECT_TRUE(controller.pendingKeys().push(key));
    EXPECT_FALSE(controller.pendingKeys().push(keyOf("x/ab/two.jpg")));
    // QPointer turns null when its object is destroyed. The check after shutdown therefore proves
    // that the thread object is gone, not merely that the thread has finished.
    QPointer<QThread> fetch(model->previewThread());
    controller.shutdown();
    EXPECT_EQ(controller.browserModel(), nullptr);
    EXPECT_TRUE(fetch.isNull());
    settings()->setBrowseShowFolderPreviews(true);
}

TEST_F(BrowseController, BeforeStartUpOnlyRootChangesCountAndAfterShutdownNothing) {
    FakeHost host;
    BRController controller(&host);
    QSignalSpy filter(&controller, &BRController::onUpdateFilterSearchTypeSignal);
    QSignalSpy keyword(&controller, &BRController::newKeyword);
    // One batch is used for all three phases, so a different count can only come from the
    // controller's state and not from the records.
    const VXExploreServiceChanges batch = {
        record(kVXExploreChangeKeyword, {}, kVXExploreFlagKeywordCreated, "Alps"),
        record(kVXExploreChangeRootsChanged), record(kVXExploreChangeSmartAlbums)};
    controller.onCatalogServiceMessages(batch);
    EXPECT_EQ(filter.count(), 1) << "only the root change counts before start-up";
    EXPECT_EQ(keyword.count(), 0);

    controller.startup(nullptr);
    controller.onCatalogServiceMessages(batch);
    // The spies count across the phases: 1 from before start-up plus 2 from this batch makes 3.
    // After shutdown the same totals must still stand.
    EXPECT_EQ(filter.count(), 3);
    ASSERT_EQ(keyword.count(), 1);
    EXPECT_EQ(keyword.at(0).at(0).toString(), "Alps");

    controller.shutdown();
    controller.onCatalogServiceMessages(batch);
    EXPECT_EQ(filter.count(), 3) << "a batch during shutdown is dropped whole";
    EXPECT_EQ(keyword.count(), 1);
}

TEST_F(BrowseController, CatalogChangesArriveOnTheGuiThreadAndStopAtShutdown) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    QList<QThread*> threads;
    QStringList keywords;
    // Connected without a receiver object, so the lambda runs directly in whichever thread emits
    // the signal. That is what makes the recorded thread a proof of where the controller handled
    // the change.
    QObject::connect(&controller, &BRController::newKeyword, [&](const QString& k) {
        threads << QThread::currentThread();
        keywords << k;
    });
    // A real change: a keyword no photo had, written from another thread
    // (to a photo of a cataloged folder: a browsed one's keywords stay out
    // of the keyword list).
    scalora_test::markCatalogedFolder(catalog(), p("x"));
    // Sends out what the cataloging itself caused, so that those messages are out of the way
    // before the writer makes its change.
    catalog()->flushMessages();
    const VXExploreKey photo = keyOf("x/a/one.jpg");
    // An ASSERT in here leaves only the lambda, not the test. If reading the photo fails, the test
    // goes on to the wait below, which then runs into its time limit.
    std::thread writer([&] {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(photo, 0, &item), kVXNoErr);
        // A copy of the metadata: the new keyword reaches the item through setMetadata(), and the
        // catalog only through update(). Leaving out either step would change nothing that the
        // controller could hear of.
        VXExploreMetadata m = item->metadata();
        m.keywords << "Glacier";
        item->setMetadata(m);
        EXPECT_EQ(catalog()->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
        catalog()->flushMessages();
    });
    // The writer is finished before the event loop runs, so its change has to wait in the GUI
    // thread's queue and is handled by the pumping that follows.
    writer.join();
    ASSERT_TRUE(pumpUntil([&] { return !keywords.isEmpty(); }, 10000));
    EXPECT_EQ(keywords, QStringList{"Glacier"});
    EXPECT_EQ(threads.value(0), QThread::currentThread()) << "handled on the GUI thread";

    controller.shutdown();
    EXPECT_FALSE(controller.hasSettingsListener());
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(photo, 0, &item), kVXNoErr);
    VXExploreMetadata m = item->metadata();
    m.keywords << "Moraine";
    item->setMetadata(m);
    ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
    item->Release();
    catalog()->flushMessages();
    // There is no condition to wait for when nothing should happen, so the loop runs for a fixed
    // time in which a late message would have arrived.
    pumpFor(200);
    EXPECT_EQ(keywords, QStringList{"Glacier"}) << "nothing reaches a controller that shut down";
}

TEST_F(BrowseController, AGoneFolderIsComparedByWholePathComponents) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    FakeGrid grid;
    controller.setGridLink(&grid);
    QSignalSpy reselect(&controller, &BRController::shownFolderGoneSignal);
    controller.viewLocation()->setKey(keyOf("x/ab/c", true));
    ASSERT_TRUE(controller.viewLocation()->key().isValid());

    // The shown folder is "x/ab/c". Compared as plain text it begins with "x/a" too, so a simple
    // prefix test would wrongly reselect in the first case; comparing component by component, "a"
    // is not "ab".
    struct Case {
        const char* gone;
        bool reselects;
    } cases[] = {
        {"x/a", false},   // a sibling whose name is a prefix of the shown folder's parent
        {"x/ab/c", true}, // the shown folder itself
        {"x/ab", true},   // its parent
    };
    for (const Case& c : cases) {
        // The spy keeps counting over the cases, so each case is judged by the difference and not
        // by the total.
        const int before = reselect.count();
        const VXExploreKey gone = keyOf(c.gone, true);
        ASSERT_TRUE(gone.isValid()) << c.gone;
        controller.onCatalogServiceMessages({record(kVXExploreChangeGone, gone)});
        EXPECT_EQ(reselect.count() - before, c.reselects ? 1 : 0) << c.gone;
    }
}

TEST_F(BrowseController, ChangedPhotosReachTheGridAndTheReprocessList) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    FakeGrid grid;
    grid.changes = true;
    const VXExploreKey one = keyOf("x/a/one.jpg");
    const VXExploreKey two = keyOf("x/ab/two.jpg");
    grid.keys = {one, two};
    grid.selected = {one};
    controller.setGridLink(&grid);
    QSignalSpy metadata(&controller, &BRController::metadataChanged);
    QSignalSpy scheduled(&controller, &BRController::scheduleMetadataUpdate);
    // Stopped so that a timer run cannot empty the list before the test has looked at it.
    controller.reprocessTimer()->stop();

    VXExploreServiceChange userRotate =
        record(kVXExploreChangeUpdated, one, kVXExploreFlagOrientation, "user_rotate");
    VXExploreServiceChange otherRotate =
        record(kVXExploreChangeUpdated, two, kVXExploreFlagOrientation, "sync");
    // Of the two records this one alone carries a GUID, and it is the one expected in the
    // reprocess list. The user's rotation goes to the metadata update instead.
    otherRotate.guid = guidOf(two);
    controller.onCatalogServiceMessages({userRotate, otherRotate});
    // One entry for each record: the grid is told of both, while metadataChanged comes once for
    // the whole batch.
    EXPECT_EQ(grid.handled, (QList<int>{2, 2}));
    EXPECT_EQ(metadata.count(), 1) << "one signal after the batch";
    ASSERT_EQ(scheduled.count(), 1) << "a user rotation of the most selected photo";
    EXPECT_EQ(controller.reprocessList(), QStringList{guidOf(two)});
}

// ---- Settings messages and the reprocess lists -------------------------------

TEST_F(BrowseController, SettingsMessagesFillAndDrainTheReprocessListWithoutDuplicates) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    controller.reprocessTimer()->stop();
    VXNDService* nd = VXNDService::sharedInstance();
    const QString one = guidOf(keyOf("x/a/one.jpg"));
    const QString two = guidOf(keyOf("x/ab/two.jpg"));
    const QString three = guidOf(keyOf("x/ab/c/three.jpg"));

    // Five writes follow for three photos, two of them written twice, once from different origins.
    // The list must hold three GUIDs, in the order in which each photo first appeared.
    ASSERT_EQ(nd->setSettingForPhoto(one, "a", QString(), "VXCoreStackDocSave"), kVXNoErr);
    ASSERT_EQ(nd->setSettingForPhoto(one, "b", QString(), "VXCoreStackDocSave"), kVXNoErr);
    ASSERT_EQ(nd->setSettingForPhoto(two, "c", QString(), "VXCoreStackDocSave"), kVXNoErr);
    ASSERT_EQ(nd->setSettingForPhoto(two, "d", QString(), "HDRCreate"), kVXNoErr);
    // A camera's default preset given to a photo shows in its previews too.
    ASSERT_EQ(nd->setSettingForPhoto(three, "e", QString(), "SXSetPerCameraDefaultsCmd"), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return controller.reprocessList().size() == 3; }, 5000));
    // The wait ends as soon as three entries are there. Running the loop a little longer gives a
    // duplicate that arrives late the chance to show up.
    pumpFor(50);
    EXPECT_EQ(controller.reprocessList(), (QStringList{one, two, three}));

    ASSERT_EQ(nd->removeSettingsForPhoto(one, "deletePhoto"), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return controller.reprocessList() == (QStringList{two, three}); }, 5000));

    // The timer's run empties the list.
    controller.reprocessPhotoPreviews();
    EXPECT_TRUE(controller.reprocessList().isEmpty());
    // The drained GUIDs stay readable here after the list itself is empty, in the order they had
    // in it.
    EXPECT_EQ(controller.lastReprocessed(), (QStringList{two, three}));
}

TEST_F(BrowseController, ReprocessingSkipsProcessedGuidsAndNeverHoldsItsLockWhileWorking) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    controller.reprocessTimer()->stop();
    FakeGrid grid;
    const VXExploreKey one = keyOf("x/a/one.jpg");
    const VXExploreKey two = keyOf("x/ab/two.jpg");
    grid.keys = {one, two};
    controller.setGridLink(&grid);
    // The grid asks for another photo while its preview is made, as a
    // catalog change arriving meanwhile would: with the list's lock held
    // over the work this would hang.
    grid.onProcessPreview = [&](const VXExploreKey& key) {
        // Only the preview of the first photo adds the second one again. Adding on every preview
        // would refill the list during the second run as well.
        if (key == one) controller.addToReprocessList(guidOf(two));
    };
    // The first run meets photo one (added twice), a string that is no GUID and photo two (marked
    // as processed), and makes one preview, of photo one. Meanwhile photo two is added again, so
    // the list ends as [two] and the second run previews it.
    controller.addToReprocessList(guidOf(one));
    controller.addToReprocessList(guidOf(one));
    controller.addToReprocessList("not-a-guid");
    controller.addToReprocessList(guidOf(two));
    controller.addToProcessedList(guidOf(two));
    controller.reprocessPhotoPreviews();
    EXPECT_EQ(grid.previews, QList<VXExploreKey>{one}) << "the processed GUID is skipped";
    EXPECT_EQ(controller.reprocessList(), QStringList{guidOf(two)})
        << "added during the run: kept for the next";
    // A processed mark holds for one run only. If it stayed, the second run would skip photo two
    // again.
    EXPECT_TRUE(controller.processedList().isEmpty());
    controller.reprocessPhotoPreviews();
    EXPECT_EQ(grid.previews, (QList<VXExploreKey>{one, two}));
}

// ---- Layout -----------------------------------------------------------------

TEST_F(BrowseController, PreviewModeComboShowsTheStoredModeAndReportsChangesWhileActive) {
    QStringList calls;
    BRControllerNeighbours n;
    n.changePreviewMode = [&](const QString& from, const QString& to, bool flush) {
        // Records a change as "from>to", with "!" added when a flush is asked for, so one string
        // comparison checks all three arguments.
        calls << from + ">" + to + (flush ? "!" : "");
        return kVXNoErr;
    };
    BRController::setNeighbours(n);
    FakeHost host;
    // Stored before the controller is made, so neither its constructor nor activate() finds a mode
    // that matches an item.
    settings()->setBrowsePreviewMode(7); // no item carries it
    BRController controller(&host);
    ASSERT_EQ(host.combo->count(), 2);
    EXPECT_EQ(host.combo->itemData(0).toInt(), 1);
    EXPECT_EQ(host.combo->itemData(1).toInt(), 2);
    controller.startup(nullptr);
    // Moves the box off the first item before browse is active. Without this, index 0 after
    // activate() could simply be where the box had stood all along.
    host.combo->setCurrentIndex(1);
    controller.activate();
    EXPECT_EQ(host.combo->currentIndex(), 0) << "an unknown stored mode selects the first item";
    EXPECT_TRUE(calls.isEmpty()) << "selecting the stored mode reports nothing";

    host.combo->setCurrentIndex(1);
    EXPECT_EQ(settings()->browsePreviewMode(), 2);
    host.combo->setCurrentIndex(0);
    EXPECT_EQ(settings()->browsePreviewMode(), 1);
    // Item 0 stores mode 1 and is reported as "fast", item 1 stores mode 2 as "accurate". The
    // flush is asked for only on the way to accurate.
    EXPECT_EQ(calls, (QStringList{"fast>accurate!", "accurate>fast"}));

    controller.deactivate();
    // This choice is neither reported nor stored: the setting stays at 1, and the next activate()
    // puts the box back to index 0 from it.
    host.combo->setCurrentIndex(1);
    EXPECT_EQ(calls.size(), 2) << "not connected while browse is left";
    EXPECT_EQ(settings()->browsePreviewMode(), 1);
    controller.activate();
    EXPECT_EQ(host.combo->currentIndex(), 0);
    controller.deactivate();
}

TEST_F(BrowseController, TabsFollowTheLegacySettingAndTilesAreBuiltOnce) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    for (bool legacy : {false, true}) {
        settings()->setShowLegacyBrowseTab(legacy);
        controller.activate();
        EXPECT_TRUE(host.tabVisible["Browse"]);
        EXPECT_EQ(host.tabVisible["Catalog"], !legacy);
        host.selectLeftTab("Browse");
        EXPECT_EQ(controller.leftPanelLayoutIsFull(), legacy) << "smart albums only in the full layout";
        host.selectLeftTab("Catalog");
        EXPECT_TRUE(controller.leftPanelLayoutIsFull());
        EXPECT_EQ(host.currentToolOptions, controller.browseOptionsBar());
        controller.deactivate();
    }
    // Checked after two rounds of activate() and deactivate(), so tiles or button groups built
    // again on each entry would show as larger counts.
    EXPECT_EQ(controller.gettingStartedTiles().size(), 7);
    EXPECT_EQ(host.toolButtonGroupsAdded, 1);
    // Left: the tab signal no longer reaches the controller.
    settings()->setShowLegacyBrowseTab(false);
    // The last pick in the loop left the full layout. With the legacy tab off, "Browse" would
    // switch to the reduced one if the signal still arrived, so an unchanged layout shows that it
    // does not.
    host.selectLeftTab("Browse");
    EXPECT_TRUE(controller.leftPanelLayoutIsFull());
}

TEST_F(BrowseController, ExportButtonExistsOnlyWhileActiveAndFollowsTheSelection) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    FakeGrid grid;
    controller.setGridLink(&grid);
    controller.activate();
    ASSERT_NE(controller.exportButton(), nullptr);
    // The fallback -1 makes a button that was never put in a well fail the comparison, instead of
    // passing as a default-constructed 0.
    EXPECT_EQ(host.wellOfButton.value(controller.exportButton(), -1), int(kKMFToolWellRightBottom));
    EXPECT_TRUE(controller.exportButtonVisible()) << "stand-alone run";
    EXPECT_FALSE(controller.exportButton()->isEnabled()) << "nothing selected";
    grid.selected = {keyOf("x/a/one.jpg")};
    // Setting the fake's selection is a plain field write that announces nothing, so the button's
    // state has to be refreshed by hand.
    controller.updateToolButtons();
    EXPECT_TRUE(controller.exportButton()->isEnabled());
    controller.deactivate();
    EXPECT_EQ(controller.exportButton(), nullptr);
    EXPECT_TRUE(host.wellOfButton.isEmpty());
}

// Browse is left from inside a click of its own tool-well button (a merge
// whose result opens in the edit module): the button outlives its click,
// whose mouse release goes on using it after the handler returns, hidden
// and out of the well, and goes once that event is over. Before, it was
// deleted inside its own click, and the release wrote into freed memory.
TEST_F(BrowseController, AButtonWhoseClickLeavesBrowseOutlivesItsClick) {
    FakeHost host;
    BRController controller(&host);
    controller.startup(nullptr);
    FakeGrid grid;
    controller.setGridLink(&grid);
    controller.activate();
    // The window must be shown, or the button would count as not visible in any case and the check
    // after the click would prove nothing.
    host.window->show();
    QPointer<TessolToolButton> button = controller.exportButton();
    ASSERT_TRUE(button);
    // Nothing is selected, so the button may be disabled, and a disabled button does not emit
    // clicked for a mouse click.
    button->setEnabled(true);
    // What the click's handler does last: browse is left.
    bool aliveAfterLeaving = false;
    // Removes every handler of the signal, so the click runs only the lambda below and not the
    // button's own command.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, [&] {
        controller.deactivate();
        aliveAfterLeaving = !button.isNull();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterLeaving) << "deleted inside its own click";
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(host.wellOfButton.isEmpty());
    EXPECT_EQ(controller.exportButton(), nullptr);
    // Handles pending deleteLater() requests now. Such an event is otherwise left for the event
    // loop, which this test does not run after the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull()) << "gone once its event is over";
}

TEST_F(BrowseController, PaneStateSlotsWriteTheirKeys) {
    FakeHost host;
    BRController controller(&host);
    // The order carries the check: both slots write one key, so the false written second must
    // replace this true.
    controller.setSmartHistoryPaneExpanded(true);
    controller.setPublishPaneExpanded(false);
    EXPECT_FALSE(settings()->browseSmartHistoryPaneExpanded())
        << "the publish pane shares the smart-history key";
    controller.setTetheredShootingPaneExpanded(true);
    EXPECT_TRUE(settings()->browseTetheredShootingPaneExpaned());
    // Written both ways, so the result does not depend on the value stored before the test.
    controller.setFoldersPaneExpanded(false);
    EXPECT_FALSE(settings()->browseSourcesPaneExpanded());
    controller.setFoldersPaneExpanded(true);
    EXPECT_TRUE(settings()->browseSourcesPaneExpanded());
}

// ---- Disk full ------------------------------------------------------------------

TEST_F(BrowseController, DiskFullWarnsOnceMeasuringTheVerifiedFolderAndClosesNormally) {
    QStringList measured, notices;
    int closes = 0;
    // Captured by reference in freeBytes, so changing it between the calls changes what the
    // controller measures next.
    int64_t free = 0;
    BRControllerNeighbours n;
    n.verifiedDiskCacheFolder = [] { return QStringLiteral("/verified/cache"); };
    n.freeBytes = [&](const QString& folder) {
        measured << folder;
        return free;
    };
    n.showDiskFullNotice = [&](QWidget*, const QString& title, const QString& text, const QString& button) {
        notices << title + "|" + button;
        EXPECT_TRUE(text.contains("out of space"));
    };
    n.closeMainWindow = [&](QWidget* window) {
        EXPECT_NE(window, nullptr);
        ++closes;
    };
    BRController::setNeighbours(n);
    // Differs from the verified folder on purpose: measuring the raw setting would put this path
    // in the list instead.
    settings()->setBrowseDiskCacheLocation(VXQtPath("/raw/setting/that/is/gone", true));
    FakeHost host;
    BRController controller(&host);

    // The boundary case: one free byte gives no notice. It must not use up the single warning
    // either, since the call made with 0 bytes still has to show it.
    free = 1;
    controller.onImageCacheWriteError(28);
    EXPECT_TRUE(notices.isEmpty()) << "one free byte is not full";
    free = 0;
    scalora_test::LogCapture log;
    controller.onImageCacheWriteError(28);
    controller.onImageCacheWriteError(28);
    EXPECT_EQ(notices, QStringList{"Out of Disk Space|Quit"});
    EXPECT_EQ(closes, 1) << "the window is asked to close, the application is not quit";
    EXPECT_EQ(measured.value(0), "/verified/cache");
    EXPECT_EQ(log.count("out of space"), 1);
}

// ---- Shutdown --------------------------------------------------------------------

TEST_F(BrowseController, ShutdownLogsItsStepsInOrderOnce) {
    FakeHost host;
    auto controller = std::make_unique<BRController>(&host);
    controller->startup(nullptr);
    controller->activate();
    controller->deactivate();
    // Capturing starts only after start-up and activation, so the log holds what the shutdown
    // writes.
    scalora_test::LogCapture log;
    controller->shutdown();
    // The second call must add no lines; the exact count checked below would fail if any step were
    // logged again.
    controller->shutdown();
    const char* expected[] = {
        "Stop ND Listener.", "Stop Varnel Sync Listener.", "Stop ES Listener.",         "Release ND Service.",
        "Stop PS Listener.", "Stop Preview Bridge.",       "Shutdown Grid Controller.", "Stop FS watchers."};
    std::vector<std::string> lines;
    for (const std::string& e : log.entries())
        if (e.find("BRController::shutdown() ") != std::string::npos) lines.push_back(e);
    // An ASSERT, because the loop below uses one index for both lists and must not run past the
    // shorter one.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    EXPECT_TRUE(controller->isShuttingDown());
    EXPECT_FALSE(controller->reprocessTimer()->isActive());
    controller.reset();
}

// ---- View strategies ---------------------------------------------------------

// Start-up makes one strategy per local kind of source and the opener; a
// folder opens through its strategy into the grid, a key no strategy
// handles is refused and the folder stays, and catalog changes reach the
// strategies after the controller.
TEST_F(BrowseController, OpensSourcesThroughItsStrategiesIntoTheGrid) {
    FakeHost host;
    TessolGraphicsView view;
    view.resize(400, 300);
    BRController controller(&host);
    ASSERT_EQ(controller.startup(&view), kVXNoErr);
    EXPECT_EQ(controller.currentViewStrategy(), nullptr);
    // Walks the enum's values from album to top drives, so each number in between must have a
    // strategy, and the failing number is printed.
    for (int type = kBRViewStrategyAlbum; type <= kBRViewStrategyTopDrives; ++type)
        EXPECT_NE(controller.viewStrategy(type), nullptr) << type;
    ASSERT_NE(controller.preview(), nullptr);
    const VXExploreKey folder = keyOf("x/ab", true);
    ASSERT_EQ(controller.preview()->openFolder(folder, false, true), kVXNoErr);
    ASSERT_NE(controller.currentViewStrategy(), nullptr);
    EXPECT_EQ(controller.currentViewStrategy()->type(), kBRViewStrategyFolder);
    EXPECT_EQ(controller.viewLocation()->key(), folder);
    // Its photo and its sub-folder's cell.
    EXPECT_EQ(controller.gridController()->resultKeys(),
              (QList<VXExploreKey>{keyOf("x/ab/c", true), keyOf("x/ab/two.jpg")}));
    // A photo is not a container, so the call answers 1001. The two checks after it show that the
    // refusal leaves both the strategy and the shown folder as they were.
    EXPECT_EQ(controller.preview()->openContainer(keyOf("x/a/one.jpg"), false, true), 1001);
    EXPECT_EQ(controller.currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(controller.viewLocation()->key(), folder);
    // A photo catalogued into the shown folder joins the grid.
    QFile photo(p("x/ab/four.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("jpeg");
    photo.close();
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p("x/ab/four.jpg")), &found), kVXNoErr);
    catalog()->flushMessages();
    // The controller handles the catalog's news on this thread's event loop, so the photo can join
    // the grid only while the loop is being run.
    EXPECT_TRUE(scalora_test::pumpUntil(
        [&] { return controller.gridController()->resultsContain(keyOf("x/ab/four.jpg")); }));
    controller.shutdown();
    EXPECT_EQ(controller.currentViewStrategy(), nullptr);
}

// A group of photos the catalog tells of in one message (an import's
// copies) joins the shown folder in name order with one layout of the grid,
// not one for each photo.
TEST_F(BrowseController, AGroupOfPhotosCataloguedTogetherJoinsTheGridWithoutALayoutPerPhoto) {
    FakeHost host;
    TessolGraphicsView view;
    view.resize(400, 300);
    BRController controller(&host);
    ASSERT_EQ(controller.startup(&view), kVXNoErr);
    const VXExploreKey folder = keyOf("x/ab", true);
    ASSERT_EQ(controller.preview()->openFolder(folder, false, true), kVXNoErr);
    BRGridController* grid = controller.gridController();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->gridKeysCount(), 2); // c/ and two.jpg
    // Lets the layouts caused by opening the folder finish before counting starts; otherwise they
    // would be added to those of the group.
    scalora_test::pumpFor(50);
    int layouts = 0;
    QObject::connect(grid, &BRGridController::scheduleUpdateGrid, [&](bool) { ++layouts; });
    constexpr int kCopies = 40;
    QList<VXExploreService::NewPhotoRecord> copies;
    // Goes from 40 down to 1, so arrival order is the reverse of name order. The two-digit numbers
    // make text order equal number order: "trip-02" comes before "trip-10", which "trip-2" would
    // not.
    for (int i = kCopies; i > 0; --i) {
        const QString path = p(QStringLiteral("x/ab/trip-%1.jpg").arg(i, 2, 10, QChar('0')));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        copies.append({VXQtPath(path), std::nullopt});
    }
    QList<VXExploreKey> keys;
    QList<bool> added;
    ASSERT_EQ(catalog()->addPhotosWithMetadata(copies, QStringLiteral("import"), &keys, &added), kVXNoErr);
    catalog()->flushMessages();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return grid->gridKeysCount() == kCopies + 2; }))
        << grid->gridKeysCount();
    // The count reaches 42 as soon as the keys are in. The extra time lets a layout that is still
    // queued run and be counted.
    scalora_test::pumpFor(50);
    // One layout for the group; a busy machine may see the catalog's notices
    // in two or three rounds, each one layout. One for each photo (40) was
    // the fault.
    EXPECT_GE(layouts, 1);
    EXPECT_LE(layouts, 4);
    // The grid's order is the set's (by name: trip-01 ... trip-40 as
    // told from trip-40 down).
    EXPECT_EQ(grid->keys(), grid->resultKeys());
    QStringList trips;
    for (const VXExploreKey& key : grid->keys()) {
        VXQtPath path;
        catalog()->pathForKey(key, &path);
        // Leaves out the two entries that were there before, the sub-folder and two.jpg, so only
        // the copies are checked for order.
        if (path.filename().startsWith("trip-")) trips << path.filename();
    }
    // Must hold before first() and last() are called, which need a list that is not empty.
    ASSERT_EQ(trips.size(), kCopies);
    EXPECT_EQ(trips.first(), "trip-01.jpg");
    EXPECT_EQ(trips.last(), "trip-40.jpg");
    EXPECT_TRUE(std::is_sorted(trips.begin(), trips.end()));
    controller.shutdown();
}

} // namespace
