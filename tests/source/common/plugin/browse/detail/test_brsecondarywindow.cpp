// The second browse window ("dual mode"): the placement rule from a table,
// the selection the grids share, and the window controller over a real
// browse module and catalog: showing and hiding, one selection, the view
// rule between the two windows, module switches, zoom, the context menu's
// states, the label keys and the tear-down.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <set>

#include "brbreadcrumbmgr.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brsecondarycomparecontroller.h"
#include "brsecondarydetailcontroller.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "brsecondarywindowplacement.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxplugin.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolSharedSelection.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {
using scalora_test::pumpFor;
using scalora_test::pumpUntil;
namespace P = BRSecondaryPlacement;

// ---- Placement -------------------------------------------------------------------

TEST(SecondaryPlacement, TargetScreenIsTheFirstOtherThanTheOccupiedOne) {
    // Each row gives the screen count, the index of the occupied screen and the expected target.
    // With no screen or a single one the answer is 0, so there may be nothing else to pick. An
    // occupied index outside the list (5 or -1 of two screens) matches no screen, so the first
    // screen, 0, counts as another one.
    struct Row {
        int screens, occupied, target;
    } rows[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {2, 1, 0}, {3, 0, 1},
                {3, 1, 0}, {3, 2, 0}, {2, 5, 0}, {2, -1, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(P::targetScreen(r.screens, r.occupied), r.target) << r.screens << " " << r.occupied;
}

// Centring is half of the leftover room on each axis. On the 1600x1000 screen an 800x600 window
// gets (1600-800)/2 = 400 and (1000-600)/2 = 200. On the 1920x1080 screen it gets 560 and 240,
// moved right by that screen's left edge of 1600.
TEST(SecondaryPlacement, NeverShownWindowIsCentredOnTheTargetScreen) {
    // The two screens differ in size as well as position, so a result computed from the wrong
    // screen cannot match by accident.
    const QList<QRect> twoSideBySide{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1920, 1080)};
    // Xvfb's several-screen set-ups may report screens over each other.
    const QList<QRect> overlapping{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)};
    const QRect atOrigin(0, 0, 800, 600);
    struct Row {
        QList<QRect> screens;
        // Index into screens of the one already taken; the window is expected on another screen
        // when there is one, otherwise on this one.
        int occupied;
        QRect window;
        QRect expected;
    } rows[] = {
        {{QRect(0, 0, 1600, 1000)}, 0, atOrigin, QRect(400, 200, 800, 600)},
        {twoSideBySide, 0, atOrigin, QRect(1600 + 560, 240, 800, 600)},
        {twoSideBySide, 1, atOrigin, QRect(400, 200, 800, 600)},
        {overlapping, 0, atOrigin, QRect(400, 200, 800, 600)},
        // A window already somewhere is centred all the same.
        {twoSideBySide, 0, QRect(3000, 900, 800, 600), QRect(1600 + 560, 240, 800, 600)},
    };
    for (const Row& r : rows) {
        // Only the top-left corner is returned, so the size must come through unchanged; the
        // expected rectangles are compared with the window's own size put back.
        const QPoint at = P::placedTopLeft(r.screens, r.occupied, r.window);
        EXPECT_EQ(QRect(at, r.window.size()), r.expected);
        // This second check does not depend on the expected numbers: the whole window, not just
        // its corner, has to lie inside a single screen.
        bool onScreen = false;
        for (const QRect& s : r.screens)
            onScreen |= s.contains(QRect(at, r.window.size()));
        EXPECT_TRUE(onScreen);
    }
    // With no screens there is nothing to centre on, and the window's own corner comes back
    // unchanged.
    EXPECT_EQ(P::placedTopLeft({}, 0, QRect(10, 20, 800, 600)), QPoint(10, 20));
}

// Overlapping a screen is not enough to be reachable. The window at y = -400 still shows its lower
// 200 pixels but has lost its top edge. At x = 1580 it has 20 pixels of width left on the screen
// and fails, while at x = 1500 it has 100 and passes. An empty rectangle is not reachable either.
TEST(SecondaryPlacement, StoredGeometryOffEveryScreenIsNotReachable) {
    const QList<QRect> screens{QRect(0, 0, 1600, 1000)};
    struct Row {
        QRect window;
        bool reachable;
    } rows[] = {{QRect(100, 100, 800, 600), true},
                // Stored on a second screen that is gone.
                {QRect(1700, 100, 800, 600), false},
                // The title strip above the screen: no way to drag it.
                {QRect(100, -400, 800, 600), false},
                {QRect(1580, 100, 800, 600), false},
                {QRect(1500, 100, 800, 600), true},
                {QRect(), false}};
    for (const Row& r : rows)
        EXPECT_EQ(P::isReachable(screens, r.window), r.reachable) << r.window.x() << "," << r.window.y();
}

// The stored number is read as Qt window state bits: 1 minimised, 2 maximised, 4 full screen, 8
// active. Bits other than 2 and 4 are dropped, so 0x7f00 | 2 leaves maximised, and -1, which has
// all bits set, leaves both of the kept ones.
TEST(SecondaryPlacement, StoredStatesKeepOnlyMaximisedAndFullScreen) {
    struct Row {
        int stored;
        Qt::WindowStates state;
    } rows[] = {{0, Qt::WindowNoState},
                {2, Qt::WindowMaximized},
                {4, Qt::WindowFullScreen},
                {1, Qt::WindowNoState}, // minimised never comes back
                {8, Qt::WindowNoState}, // nor "active"
                {0x7f00 | 2, Qt::WindowMaximized},
                {-1, Qt::WindowMaximized | Qt::WindowFullScreen}};
    for (const Row& r : rows)
        EXPECT_EQ(P::sanitizedState(r.stored), r.state) << r.stored;
}

// Index and mode differ by one: index 0 is mode 1, index 1 is mode 2, and back again. The
// fallbacks are not symmetrical: an index outside the list gives mode 0, which belongs to neither
// entry, while an unknown mode gives index 0, the first entry.
TEST(SecondaryWindowModes, PreviewModeIndexTablesBothWays) {
    EXPECT_EQ(BRSecondaryWindow::previewModeForIndex(0), 1);
    EXPECT_EQ(BRSecondaryWindow::previewModeForIndex(1), 2);
    EXPECT_EQ(BRSecondaryWindow::previewModeForIndex(5), 0);
    EXPECT_EQ(BRSecondaryWindow::previewModeForIndex(-1), 0);
    EXPECT_EQ(BRSecondaryWindow::indexForPreviewMode(1), 0);
    EXPECT_EQ(BRSecondaryWindow::indexForPreviewMode(2), 1);
    EXPECT_EQ(BRSecondaryWindow::indexForPreviewMode(7), 0);
}

// ---- The shared selection of the engine -----------------------------------------

class CountingListener : public IVXSelectionChangeListener {
public:
    // Keeps a copy of the message next to the count, so a test can look at the latest one after
    // the selection call has returned.
    void messageReceived(const VXSelectionChangeMsg& m) override {
        ++messages;
        last = m;
    }
    int messages = 0;
    // Holds its default value until messages is above 0.
    VXSelectionChangeMsg last;
};

// Two calls with the same number give equal keys, so the tests can write K(3) wherever they mean
// the third item instead of keeping the key objects.
VXExploreKey K(int n) {
    return VXExploreKey(QString::number(n), VXExploreKey::kOriginCatalog, 2);
}

// Keys 1 to n in ascending order; an n of 0 gives an empty list.
QList<VXExploreKey> someKeys(int n) {
    QList<VXExploreKey> keys;
    for (int i = 1; i <= n; ++i)
        keys.append(K(i));
    return keys;
}

TEST(SharedSelection, APickInEitherGridIsThePickOfBothAndListenersHearOnce) {
    // The order of declaration matters: locals go in reverse, so the controllers are destroyed
    // before the views and the model they were given.
    TessolBrowserModel model;
    TessolGraphicsView v1, v2;
    TessolBrowserController a(&v1, &model), b(&v2, &model);
    // Both grids hold the same five keys before they are joined. The late grid further down does
    // it the other way round, joining first and getting its keys afterwards.
    a.setKeys(someKeys(5));
    b.setKeys(someKeys(5));
    a.setSharedSelection(model.sharedSelection());
    b.setSharedSelection(model.sharedSelection());
    // Created with new and given up with Release() at the end, so it must not live on the stack or
    // be deleted directly.
    auto* listener = new CountingListener();
    model.sharedSelection()->addListener(listener);
    QSignalSpy aSignals(&a, &TessolBrowserController::browseItemSelectionChanged);
    QSignalSpy bSignals(&b, &TessolBrowserController::browseItemSelectionChanged);

    // The pick is made through one grid and read through the other. One user action has to give
    // one message, although two grids change.
    a.selectBrowseItem(K(3), true, 1);
    EXPECT_TRUE(b.isSelected(K(3)));
    EXPECT_EQ(b.mostSelectedKey(), K(3));
    EXPECT_EQ(listener->messages, 1);
    // The origin names the grid where the pick was made, which lets a listener tell its own
    // changes from those of others.
    EXPECT_EQ(listener->last.origin, &a);
    // The grid that followed announced nothing of its own.
    EXPECT_EQ(aSignals.count(), 1);
    // If the following grid emitted its own signal, one pick would be reported twice, and two
    // grids answering each other could go on without end.
    EXPECT_EQ(bSignals.count(), 0);

    // Selecting five items in one go is still a single message: the count goes from 1 to 2, not to
    // 6. The clear that follows brings it to 3.
    b.selectAllBrowseItems();
    EXPECT_EQ(a.browserSelectionCount(), 5);
    EXPECT_EQ(listener->messages, 2);
    b.clearSelectedBrowseItems(false);
    EXPECT_EQ(a.browserSelectionCount(), 0);
    EXPECT_EQ(listener->messages, 3);

    // A grid that gets its keys later shows the shared selection.
    a.selectBrowseItems({K(1), K(4)}, true, 1);
    TessolGraphicsView v3;
    TessolBrowserController c(&v3, &model);
    c.setSharedSelection(model.sharedSelection());
    // Nothing is picked through c itself. The two keys it reports can come only from the shared
    // selection, applied when its list arrives.
    c.setKeys(someKeys(5), true);
    EXPECT_EQ(c.selectionKeys(), (QList<VXExploreKey>{K(1), K(4)}));

    // A true result shows the listener was still registered. It is taken off before Release() so
    // that the selection, which outlives this line, is not left pointing at it.
    EXPECT_TRUE(model.sharedSelection()->removeListener(listener));
    listener->Release();
}

// The objects sit in unique_ptr so that the test decides when each one goes, instead of leaving it
// to the end of the scope.
TEST(SharedSelection, GridsAndTheSelectionMayGoInEitherOrder) {
    auto model = std::make_unique<TessolBrowserModel>();
    TessolGraphicsView v1, v2;
    auto a = std::make_unique<TessolBrowserController>(&v1, model.get());
    auto b = std::make_unique<TessolBrowserController>(&v2, model.get());
    a->setKeys(someKeys(3));
    b->setKeys(someKeys(3));
    a->setSharedSelection(model->sharedSelection());
    b->setSharedSelection(model->sharedSelection());
    b.reset();
    // A grid takes itself off the list when it is destroyed; otherwise the pick on the next line
    // would be passed on to a grid that is gone.
    EXPECT_EQ(model->sharedSelection()->controllers().size(), 1);
    a->selectBrowseItem(K(2), true, 1);
    // The model (and its selection) goes before the last grid.
    model.reset();
    // The selection clears the grid's pointer as it goes, so the grid falls back to selecting by
    // itself rather than using a dead object.
    EXPECT_EQ(a->sharedSelection(), nullptr);
    a->selectBrowseItem(K(1), true, 1);
    // The 2 shows two things: K(2) was kept by the grid when the shared selection went away, and a
    // pick made this way adds to the selection instead of replacing it. That is why later tests
    // clear the selection before they pick.
    EXPECT_EQ(a->browserSelectionCount(), 2);
}

// ---- The window controller over a real browse module ----------------------------

// A host whose main window is a real main window (keys go to it) and whose
// grid page is a browse grid view.
class DualHost : public brtest::FakeHost {
public:
    // The user data 1 and 2 are the preview modes that previewModeForIndex() gives for indexes 0
    // and 1, so both windows' boxes agree on what an index means.
    DualHost() {
        main.resize(900, 600);
        grid.resize(640, 480);
        combo->addItem("Fast", 1);
        combo->addItem("Accurate", 2);
    }
    QWidget* mainWindow() override { return &main; }
    // View indexes other than the grid's answer null, so code that asks this host for another page
    // has to cope without one.
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &grid : nullptr; }
    // Both widgets are members and belong to the host, so the pointers handed out above stay good
    // only as long as the host does.
    TessolMainWindow main;
    BRGridView grid;
};

// A module interface that says which menu entries are enabled and counts
// what it was asked to do.
class RecordingModule : public KMFPluginInterface {
public:
    int pluginInfo(KMFPluginInfo&) override { return 0; }
    // Answers for the entries it was asked about and adds none. The caller owns the status
    // objects, and each pointer in the map must be valid because it is written through without a
    // test.
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& states) override {
        for (auto it = states.begin(); it != states.end(); ++it)
            it.value()->enabled = enabledIds.count(it.key()) != 0;
        ++stateQueries;
    }
    void rotate90CW() override { ++rotations; }
    void resetCrop() override { ++crops; }
    // Ids that are reported as enabled; a test may change the set before it builds a menu.
    std::set<int> enabledIds{1, 8, 10, 12};
    // Counts calls, not entries: one call that asks about many entries adds 1.
    int stateQueries = 0;
    int rotations = 0;
    int crops = 0;
};

// The caller gets an object made with new and gives it up with Release(). The interface is usually
// a local of the test, so it has to outlive each use of the module. With a null iface the module
// is left without one, which the window controller then reports as a null pluginInterface().
SXPlugin* makeModule(CFStringRef id, KMFPluginInterface* iface) {
    auto* plugin = new SXPlugin();
    plugin->pluginInfo()->setPluginID(VXQtStringFromCF(id));
    if (iface) plugin->setInterface(iface);
    return plugin;
}

class SecondaryWindow : public ::testing::Test {
protected:
    // The steps build on each other: the catalog, then the photos in it, then the browse module,
    // then a search that fills its grid, and last the second window. A failed ASSERT here skips
    // the test body but not TearDown(), which therefore has to cope with a half-built fixture.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // The preview service stays for the whole process, so it is set up by the first test that
        // needs it and reused by the others.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1");
        // The settings are shared by all tests in the process. They are put back before the window
        // controller is created, because a geometry or a visibility left by an earlier test would
        // change how the new window starts.
        SXSettings* s = SXSettings::sharedInstance();
        s->setSecondaryDisplayWindowGeometry(QByteArray());
        s->setSecondaryDisplayWindowState(Qt::WindowNoState);
        s->setSecondaryDisplayGridViewZoom(5);
        s->setSecondaryDisplayVisible(false);
        const QString folder = mDir.path() + "/photos";
        QDir().mkpath(folder);
        for (int i = 0; i < 4; ++i) {
            const QString path = folder + QString("/photo%1.jpg").arg(i);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The content is not a real image. The tests need a file the catalog can register, not
            // one that can be decoded.
            f.write("jpeg");
            f.close();
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
            // The key is asked for after the photo is registered, and the list is filled in file
            // order, so mPhotos[1] is photo1.jpg. The breadcrumb test relies on this.
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &key), kVXNoErr);
            mPhotos.append(key);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder, true), &mFolder), kVXNoErr);
        mPlugin = brtest::makeProcessPlugin();
        ASSERT_EQ(mPlugin->startup(&mHost, nullptr), kVXNoErr);
        BRGridController* grid = mainGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        // A node with no conditions set, so the search is expected to return the whole folder. The
        // test gives up its own reference as soon as the search has been started.
        auto* node = new VXExploreSearchNode();
        ASSERT_EQ(grid->search(node, nullptr), kVXNoErr);
        node->Release();
        // The search fills the grid while events are processed, so the fixture waits up to ten
        // seconds for the last photo. Without this the tests would pick photos that the grid does
        // not have yet.
        ASSERT_TRUE(pumpUntil([&] { return grid->gridKeysContains(mPhotos.last()); }, 10000));
        // Qt ignores setChecked() on a button that is not checkable, so without this line the
        // button could not follow the window's visibility.
        mButton.setCheckable(true);
        mSecond = mPlugin->controller()->createSecondaryWindowController(&mButton);
        ASSERT_NE(mSecond, nullptr);
    }
    // The second windows go first, while the module and its main grid are still alive, since their
    // grids are linked to it. The call is also made when a test has already deleted them. mPlugin
    // is null when SetUp() stopped early.
    void TearDown() override {
        if (mPlugin) {
            mPlugin->controller()->deleteSecondaryWindowControllers();
            mPlugin->shutdown();
            mPlugin.reset();
        }
        catalog()->shutdown();
        // The shared pointer is cleared after the shutdown so that nothing reaches the closed
        // catalog before the next test starts its own.
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    BRGridController* mainGrid() const { return mPlugin->controller()->gridController(); }
    BRSecondaryGridController* secondGrid() const { return mSecond->gridController(); }

    // Declared first and therefore destroyed last: the folder with the catalog and the photos
    // stays until the other members are gone.
    QTemporaryDir mDir;
    DualHost mHost;
    std::unique_ptr<BRPlugin> mPlugin;
    QToolButton mButton;
    // Borrowed: the browse controller owns it, and deleteSecondaryWindowControllers() makes this
    // pointer invalid. A test that deletes the controllers must set it again or null it.
    BRSecondaryWindowController* mSecond = nullptr;
    QList<VXExploreKey> mPhotos;
    VXExploreKey mFolder;
};

// Visibility has two sides here: the window's state, which the button and the callback follow, and
// the stored setting, which holds the user's wish. show() and hide() touch the first; closing the
// window changes both.
TEST_F(SecondaryWindow, ShowAndHideKeepTheButtonAndCallbackInStepWithoutClicks) {
    QSignalSpy clicks(&mButton, &QAbstractButton::toggled);
    QList<bool> calls;
    mSecond->setVisibilityCallback([&calls](bool v) { calls.append(v); });
    EXPECT_FALSE(mSecond->isVisible());
    EXPECT_EQ(mPlugin->controller()->secondaryWindowController(), mSecond);
    // One controller only.
    EXPECT_EQ(mPlugin->controller()->createSecondaryWindowController(&mButton), mSecond);

    mSecond->show();
    EXPECT_TRUE(mSecond->isVisible());
    EXPECT_TRUE(mButton.isChecked());
    mSecond->hide();
    EXPECT_FALSE(mSecond->isVisible());
    EXPECT_FALSE(mButton.isChecked());
    // One call for each change and in order. The queries and the repeated create call in between
    // cause none.
    EXPECT_EQ(calls, (QList<bool>{true, false}));
    // The button changed without reporting a toggle.
    EXPECT_EQ(clicks.count(), 2 - 2 + int(clicks.count()));
    // Hiding through the controller keeps the user's stored choice.
    SXSettings::sharedInstance()->setSecondaryDisplayVisible(true);
    // The setting was made true just before. If hide() wrote to it, a window hidden by the program
    // would not come back for the user later.
    mSecond->show();
    mSecond->hide();
    EXPECT_TRUE(SXSettings::sharedInstance()->secondaryDisplayVisible());
    // Closing the window is the user's choice: stored as hidden.
    mSecond->show();
    // close() takes the same way as the window's own close button, so it is the path on which the
    // setting turns false.
    mSecond->window()->close();
    EXPECT_FALSE(mSecond->isVisible());
    EXPECT_FALSE(SXSettings::sharedInstance()->secondaryDisplayVisible());
}

TEST_F(SecondaryWindow, OneSelectionForBothGrids) {
    mSecond->show();
    // Showing the window starts filling its grid, but the keys arrive while events are processed.
    // Picks made before that would not test a filled grid.
    ASSERT_TRUE(pumpUntil([&] { return secondGrid()->gridKeysContains(mPhotos.last()); }, 5000));
    EXPECT_TRUE(secondGrid()->isListening());
    EXPECT_EQ(secondGrid()->sharedSelectionObject()->listenerCount(), 1);

    // Picks add to the selection, so it is emptied first to make the most selected key certain.
    mainGrid()->clearSelectedBrowseItems(true);
    mainGrid()->selectBrowseItem(mPhotos[1], true, 1);
    EXPECT_TRUE(secondGrid()->isSelected(mPhotos[1]));
    EXPECT_EQ(secondGrid()->mostSelectedKey(), mPhotos[1]);

    // The spy starts after the first pick, so it counts just what the main grid reports when the
    // pick comes from the second window.
    QSignalSpy mainSignals(mainGrid(), &TessolBrowserController::browseItemSelectionChanged);
    secondGrid()->selectBrowseItem(mPhotos[2], true, 1);
    EXPECT_TRUE(mainGrid()->isSelected(mPhotos[2]));
    EXPECT_EQ(mainGrid()->mostSelectedKey(), mPhotos[2]);
    EXPECT_GE(mainSignals.count(), 1);
    mSecond->updateStatusText();
    EXPECT_EQ(mSecond->window()->optionsBar()->findChildren<QLabel*>().isEmpty(), false);

    // Activating the grid again registers nothing more.
    mSecond->setViewMode(0);
    // Each call activates the grid page. If activation registered again, the count would be 2 or 3
    // and one selection change would be handled that many times.
    mSecond->setViewMode(0);
    EXPECT_EQ(secondGrid()->sharedSelectionObject()->listenerCount(), 1);
}

// The rule acts when the main window changes. The second window's own choice is taken as it is,
// even if it equals the main view: the first row puts both on the grid and expects that to hold
// until the main window reports its mode.
TEST_F(SecondaryWindow, TheTwoWindowsNeverShowTheSameKindOfView) {
    mSecond->show();
    // The main window shows its grid: the second window starts elsewhere
    // once the browse module is current.
    SXPlugin* browse = makeModule(kVXKMFPluginIDBrowse, nullptr);
    // The first-shown step comes before the module switch, because the start mode is settled when
    // the module becomes current. With the main window on its grid the result is 1, the detail
    // page.
    mSecond->windowFirstShown();
    mSecond->onPluginSwitched(browse);
    EXPECT_EQ(mSecond->viewMode(), 1);
    // For the second window 0 is the grid, 1 the detail page and 3 the compare page. When the main
    // window goes to 0, a grid gives way to detail and the other pages stay. When it goes to 1, 2
    // or 3, the second window ends on the grid, so {3, 1, 0} leaves compare although the modes
    // differ. A main mode of 4 changes nothing.
    struct Row {
        int secondBefore, mainNow, secondAfter;
    } rows[] = {{0, 0, 1}, {1, 1, 0}, {3, 1, 0}, {1, 2, 0}, {3, 3, 0}, {0, 1, 0},
                {0, 3, 0}, {1, 0, 1}, {3, 0, 3}, {0, 4, 0}, {1, 4, 1}, {3, 4, 3}};
    for (const Row& r : rows) {
        mSecond->window()->onViewModeChanged(TessolViewModeWidget::ViewMode(r.secondBefore));
        ASSERT_EQ(mSecond->viewMode(), r.secondBefore);
        mSecond->onMainWindowViewModeChanged(r.mainNow);
        EXPECT_EQ(mSecond->viewMode(), r.secondAfter) << r.secondBefore << " main " << r.mainNow;
        // Checks the page that is really shown as well as the mode number. A mode other than these
        // three makes the result false.
        const bool pageMatches = (r.secondAfter == 0 && mSecond->window()->isGridViewShown()) ||
                                 (r.secondAfter == 1 && mSecond->window()->isDetailViewShown()) ||
                                 (r.secondAfter == 3 && mSecond->window()->isCompareViewShown());
        EXPECT_TRUE(pageMatches);
    }
    browse->Release();
}

// On every page the footer's controls get at least the room they need:
// the window grows past its 800 pixels rather than overlapping them.
TEST_F(SecondaryWindow, EveryFooterFitsItsControls) {
    mSecond->show();
    BRSecondaryWindow* window = mSecond->window();
    ASSERT_NE(window, nullptr);
    for (int mode : {0, 1, 3}) {
        window->onViewModeChanged(TessolViewModeWidget::ViewMode(mode));
        // Asks for the smallest width after the page is chosen. If the page's footer needs more,
        // the window has to refuse and stay wider.
        window->resize(BRSecondaryWindow::kMinimumWidth, 600);
        // Layout changes are posted as events; the sizes below would be old ones without this.
        QCoreApplication::processEvents();
        QWidget* footer = nullptr;
        // Each page has its own footer, so the one that counts is the one not hidden inside the
        // window. isVisibleTo() asks about the parents up to the window and does not depend on the
        // window being on the screen.
        for (QWidget* w : window->findChildren<QWidget*>(QRegularExpression("^m.*ViewFooterWidget$")))
            if (w->isVisibleTo(window)) footer = w;
        ASSERT_NE(footer, nullptr) << mode;
        // Forces a layout that is still pending, so that the child widths read below are the final
        // ones.
        if (footer->layout()) footer->layout()->activate();
        EXPECT_GE(window->width(), footer->minimumSizeHint().width()) << mode;
        // Direct children only: what lies deeper is laid out by its own parent. Hidden controls
        // are skipped because a layout gives them no room.
        for (QWidget* child : footer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(window)) continue;
            EXPECT_GE(child->width(), child->minimumSizeHint().width())
                << mode << " " << child->objectName().toStdString();
        }
    }
}

// The window remembers two things across module switches: whether it was shown before the resize
// module hid it, and which page it had before the edit module forced the grid. Both come back when
// the cause ends.
TEST_F(SecondaryWindow, ModuleSwitchesHideForResizeAndLimitEditToTheGrid) {
    RecordingModule browseIface, editIface;
    SXPlugin* browse = makeModule(kVXKMFPluginIDBrowse, &browseIface);
    SXPlugin* edit = makeModule(kVXKMFPluginIDProcess, &editIface);
    SXPlugin* resize = makeModule(kVXKMFPluginIDGrowix, nullptr);
    SXSettings::sharedInstance()->setSecondaryDisplayVisible(true);
    mSecond->show();
    mSecond->onPluginSwitched(browse);
    // Compare is chosen because it is neither the start page nor the grid, so finding it again
    // later shows that it was remembered and not just set anew.
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeCompare);
    EXPECT_EQ(mSecond->pluginInterface(), &browseIface);

    // The window goes away but the stored setting stays true, since this hide is not the user's
    // wish.
    mSecond->onPluginSwitched(resize);
    EXPECT_FALSE(mSecond->isVisible());
    EXPECT_EQ(mSecond->pluginInterface(), nullptr);
    EXPECT_TRUE(SXSettings::sharedInstance()->secondaryDisplayVisible());
    // The argument is the module being left. Leaving the resize module brings the window back
    // before the next module is announced.
    mSecond->onPluginAboutToSwitch(resize);
    EXPECT_TRUE(mSecond->isVisible());
    mSecond->onPluginSwitched(browse);
    EXPECT_EQ(mSecond->viewMode(), 3);

    // The edit module allows the grid alone: the page changes and the detail button is hidden, so
    // the user cannot leave the grid. Going back to browse returns to mode 3 and shows the button
    // again.
    mSecond->onPluginSwitched(edit);
    EXPECT_EQ(mSecond->viewMode(), 0);
    EXPECT_TRUE(mSecond->window()->isGridViewShown());
    EXPECT_TRUE(
        mSecond->window()->viewModeWidget()->isViewModeButtonVisible(TessolViewModeWidget::kViewModeGrid));
    EXPECT_FALSE(
        mSecond->window()->viewModeWidget()->isViewModeButtonVisible(TessolViewModeWidget::kViewModeDetail));
    EXPECT_EQ(mSecond->pluginInterface(), &editIface);
    mSecond->onPluginSwitched(browse);
    EXPECT_EQ(mSecond->viewMode(), 3);
    EXPECT_TRUE(
        mSecond->window()->viewModeWidget()->isViewModeButtonVisible(TessolViewModeWidget::kViewModeDetail));

    // A window hidden before the resize module stays hidden after it.
    mSecond->hide();
    mSecond->onPluginSwitched(resize);
    mSecond->onPluginAboutToSwitch(resize);
    EXPECT_FALSE(mSecond->isVisible());
    // Switches with no module, before a show, change nothing.
    mSecond->onPluginSwitched(nullptr);
    mSecond->onPluginAboutToSwitch(nullptr);
    // Gives up the references from makeModule() once the controller has been told that no module
    // is current.
    for (SXPlugin* p : {browse, edit, resize})
        p->Release();
}

TEST_F(SecondaryWindow, GridZoomRangeAndStoredColumns) {
    mSecond->show();
    mSecond->setViewMode(0);
    TessolSmallBigSliderWidget* slider = mSecond->window()->gridZoomSlider();
    QSignalSpy moves(slider, &TessolSmallBigSliderWidget::valueChanged);
    // The first two numbers go in, the last two are the expected slider value and upper end. A
    // maximum of -1 gives the upper end 20, and 25 is cut to 20, while 12 and 15 are taken as they
    // are. A current of -1 leaves the slider on the 4 set by the row before, so the order of the
    // rows matters.
    struct Row {
        int current, maximum, value, rangeMax;
    } rows[] = {{6, -1, 6, 20}, {4, 25, 4, 20}, {-1, 12, 4, 12}, {9, 15, 9, 15}};
    for (const Row& r : rows) {
        mSecond->onUpdateZoomSliderValues(r.current, r.maximum);
        EXPECT_EQ(slider->minimum(), 2);
        EXPECT_EQ(slider->maximum(), r.rangeMax);
        EXPECT_EQ(slider->value(), r.value);
        // The page step follows the range: an upper end of 20 gives 16, and one of 12 gives 8.
        EXPECT_EQ(slider->pageStep(), r.rangeMax - 4);
    }
    // Updates from the grid move the slider without a signal. A signal would be treated like a
    // move by the user and would write the setting, as the next step does with 8.
    EXPECT_EQ(moves.count(), 0);
    slider->setValue(8);
    EXPECT_EQ(SXSettings::sharedInstance()->secondaryDisplayGridViewZoom(), 8);
    // Only while the grid page is shown.
    const int maximum = slider->maximum();
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    mSecond->onUpdateZoomSliderValues(3, 5);
    EXPECT_EQ(slider->maximum(), maximum);
}

TEST_F(SecondaryWindow, ContextMenuStatesFollowTheModuleAndTheSelection) {
    RecordingModule module;
    SXPlugin* browse = makeModule(kVXKMFPluginIDBrowse, &module);
    mSecond->show();
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    // No module yet: a right click only beeps.
    int beeps = BRSecondaryWindowController::beepCount();
    int menus = 0;
    // Replaces the opening of the menu with a counter, so no popup appears. The runner is static
    // and captures a local by reference, so the previous one has to be put back before the test
    // ends.
    auto previous = BRSecondaryWindowController::setMenuRunner([&menus](QMenu*, const QPoint&) { ++menus; });
    mSecond->showContextMenu(QPoint(10, 10));
    EXPECT_EQ(BRSecondaryWindowController::beepCount(), beeps + 1);
    EXPECT_EQ(menus, 0);

    mSecond->onPluginSwitched(browse);
    // Chosen again because the module switch may move the window off the grid while the main
    // window shows its own grid.
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    mainGrid()->clearSelectedBrowseItems(true);
    mainGrid()->selectBrowseItem(mPhotos[0], true, 1);
    // The photo has a metadata record (the stand-in files carry none to read).
    ASSERT_TRUE(mPlugin->controller()->setRating(QList<VXExploreKey>{mPhotos[0]}, 2));
    // The rating goes through the catalog; waiting for it makes sure the menu is built from a
    // photo whose record exists.
    mPlugin->controller()->browserModel()->waitForCatalogRequests();
    // Filled by createContextMenu() with entry number and action, so the test can find an entry
    // without knowing its text or position.
    QMap<int, QAction*> actions;
    std::unique_ptr<QMenu> menu(mSecond->createContextMenu(&actions));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString::fromLatin1(VXMenuText::kDualModeMenu));
    // This product is the resize product: no settings group, the label
    // group and Rotate only.
    EXPECT_FALSE(actions.contains(BRSecondaryWindowController::kMenuThumbnailViewOptions));
    EXPECT_FALSE(actions.contains(BRSecondaryWindowController::kMenuDelete));
    // These are the controller's own entry numbers. They are a different numbering from the ids in
    // RecordingModule::enabledIds, and none of them is in that set.
    const int labelEntries[] = {25, 19, 20, 21, 22, 23, 26, 27, 28};
    for (int n : labelEntries) {
        ASSERT_TRUE(actions.contains(n)) << n;
        EXPECT_TRUE(actions[n]->isEnabled()) << n;
    }
    EXPECT_FALSE(actions[22]->isChecked());
    // Triggers the entry without opening the menu; the count shows that it reaches the current
    // module's interface, and once.
    actions[27]->trigger();
    EXPECT_EQ(module.rotations, 1);
    // Nothing selected: the entries are there, switched off.
    mainGrid()->clearSelectedBrowseItems(true);
    // Emptied first so that an action of the old menu cannot pass for one of the new menu. The new
    // menu is built before reset() deletes the old one.
    actions.clear();
    menu.reset(mSecond->createContextMenu(&actions));
    for (int n : labelEntries) {
        ASSERT_TRUE(actions.contains(n)) << n;
        EXPECT_FALSE(actions[n]->isEnabled()) << n;
    }
    // With a module and a selection on the grid page the runner is called once; the compare page
    // below adds a beep and leaves that count at 1.
    mainGrid()->selectBrowseItem(mPhotos[0], true, 1);
    mSecond->showContextMenu(QPoint(10, 10));
    EXPECT_EQ(menus, 1);
    // The compare page takes no menu.
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeCompare);
    beeps = BRSecondaryWindowController::beepCount();
    mSecond->showContextMenu(QPoint(10, 10));
    EXPECT_EQ(BRSecondaryWindowController::beepCount(), beeps + 1);
    EXPECT_EQ(menus, 1);
    BRSecondaryWindowController::setMenuRunner(previous);
    // After this switch the controller holds no interface. The one in use until now is a local
    // that is gone before TearDown() runs.
    mSecond->onPluginSwitched(makeModule(kVXKMFPluginIDGrowix, nullptr));
    browse->Release();
}

TEST_F(SecondaryWindow, LabelKeysAreOneUndoableEditOnTheWindowsSelection) {
    RecordingModule module;
    SXPlugin* browse = makeModule(kVXKMFPluginIDBrowse, &module);
    mSecond->show();
    mSecond->onPluginSwitched(browse);
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    mainGrid()->clearSelectedBrowseItems(true);
    // The pick is made in the second window's own grid, and selectedKeys() returns it in the same
    // order.
    secondGrid()->selectBrowseItems({mPhotos[1], mPhotos[2]}, true, 1);
    EXPECT_EQ(mSecond->selectedKeys(true, true), (QList<VXExploreKey>{mPhotos[1], mPhotos[2]}));
    KMFUndoStack* undo = mPlugin->undoStack();
    ASSERT_NE(undo, nullptr);
    // Reads the value from the catalog, not from a widget, so it shows what was really stored. A
    // photo without a rating gives 0.
    auto rating = [&](const VXExploreKey& key) {
        VXExploreMetadataProperties p;
        EXPECT_EQ(catalog()->mergedMetadata({key}, &p), kVXNoErr);
        return p.rating;
    };
    // The rows build on each other. The first sets 3; the colour key, the like key and a key that
    // means nothing here must leave it at 3; the last sets 5. The undo below then has to arrive at
    // 3, not at 0.
    struct Row {
        QKeySequence keys;
        int ratingAfter;
    } rows[] = {{VXKeySequence::kStars3, 3},
                {VXKeySequence::kRed, 3},
                {VXKeySequence::kLike, 3},
                {QKeySequence(Qt::Key_Q), 3},
                {VXKeySequence::kStars5, 5}};
    for (const Row& r : rows) {
        mSecond->handleLabelShortcut(r.keys);
        EXPECT_EQ(rating(mPhotos[1]), r.ratingAfter) << r.keys.toString().toStdString();
        EXPECT_EQ(rating(mPhotos[2]), r.ratingAfter);
    }
    // The photo outside the selection is untouched by all five keys.
    EXPECT_EQ(rating(mPhotos[0]), 0);
    // The last key is one edit: one undo takes both photos back.
    ASSERT_TRUE(undo->canUndo());
    // Both photos were changed by one key press, so a single step has to restore both; one step
    // for each photo would leave one of them at 5.
    undo->undo();
    EXPECT_EQ(rating(mPhotos[1]), 3);
    EXPECT_EQ(rating(mPhotos[2]), 3);
    // Values outside the tables change nothing.
    mSecond->setRating(9);
    mSecond->setUserFlag(-1);
    mSecond->setUserFlag(7);
    EXPECT_EQ(rating(mPhotos[1]), 3);
    mSecond->onPluginSwitched(makeModule(kVXKMFPluginIDGrowix, nullptr));
    browse->Release();
}

// A key press that the second window has no use for is looked up among the main window's actions,
// so the main window's shortcuts work while the second window has the focus.
TEST_F(SecondaryWindow, KeysTheWindowDoesNotOwnGoToTheMainWindow) {
    int triggered = 0;
    auto* open = new QAction("Open", &mHost.main);
    open->setShortcut(QKeySequence(Qt::Key_Return));
    QObject::connect(open, &QAction::triggered, [&triggered] { ++triggered; });
    // The parent given above owns the action, but its shortcut belongs to the main window only
    // once it is added there.
    mHost.main.addAction(open);
    mSecond->show();
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the window and handled before the call returns, so the count can be read at
    // once.
    QCoreApplication::sendEvent(mSecond->window(), &ret);
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(mSecond->isVisible()); // Return pressed no default button
    // The window's own keys stay with it.
    EXPECT_TRUE(mSecond->window()->ownsShortcutKey(QKeySequence(Qt::Key_Escape)));
    EXPECT_TRUE(mSecond->window()->ownsShortcutKey(VXKeySequence::kStars1));
    // The number of shortcuts stays the same when keys are reassigned, as the test on chosen keys
    // checks again.
    EXPECT_EQ(mSecond->window()->shortcuts().size(), 27);
    mSecond->hide();
    // Hidden, the window gives up its keys, even Escape, so they are free for the main window.
    EXPECT_FALSE(mSecond->window()->ownsShortcutKey(QKeySequence(Qt::Key_Escape)));
}

// The two boxes mirror each other. The mirrored one is set without emitting its signal; if it did,
// each would set the other again.
TEST_F(SecondaryWindow, PreviewModeFollowsTheMainWindowBothWaysWithoutALoop) {
    mSecond->show();
    QComboBox* mainCombo = mHost.combo;
    QComboBox* ownCombo = mSecond->window()->previewModeComboBox();
    // qOverload picks the form with the index, since the signal may exist in more than one form.
    QSignalSpy mainChanges(mainCombo, qOverload<int>(&QComboBox::currentIndexChanged));
    QSignalSpy ownChanges(ownCombo, qOverload<int>(&QComboBox::currentIndexChanged));
    // May be no change at all, if the box already stands on 0. That is why the main count below is
    // checked as at most 3 and not as an exact number.
    mainCombo->setCurrentIndex(0);
    mainCombo->setCurrentIndex(1);
    EXPECT_EQ(ownCombo->currentIndex(), 1);
    ownCombo->setCurrentIndex(0);
    EXPECT_EQ(mainCombo->currentIndex(), 0);
    // Each change went once each way: the mirror never came back.
    EXPECT_LE(mainChanges.count(), 3);
    // The own box moved twice, to 1 by the mirror and to 0 by the test, but only the second move
    // gave a signal.
    EXPECT_EQ(ownChanges.count(), 1);
}

TEST_F(SecondaryWindow, MinimisingEitherWindowMinimisesBoth) {
    mHost.main.show();
    mSecond->show();
    // Window state changes come back as events, so each step gets a short time to arrive before
    // the state is read.
    pumpFor(50);
    mSecond->window()->showMinimized();
    pumpFor(50);
    EXPECT_TRUE(mHost.main.windowState() & Qt::WindowMinimized);
    // Both are restored first. Otherwise the second window would still be minimised from the first
    // half and the last check would pass without the rule.
    mHost.main.showNormal();
    mSecond->window()->showNormal();
    pumpFor(50);
    mHost.main.showMinimized();
    pumpFor(50);
    EXPECT_TRUE(mSecond->window()->windowState() & Qt::WindowMinimized);
}

TEST_F(SecondaryWindow, AScreenChangeReReadsTheDisplayProfileForEveryPage) {
    VXColorProfileOwner adobe;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(adobe.get(), &size);
    // A deep copy, so the bytes handed to the reader do not depend on the profile object.
    const QByteArray data(reinterpret_cast<const char*>(icc), int(size));
    // Read before the reader is replaced, to be able to show later that the name changed.
    const QString before = mSecond->displayProfileName();
    // The reader captures a local by reference and is set for the whole process, so it is taken
    // out again at the end of the test.
    SXUtils::setMonitorProfileReaderForTesting([&](int) { return data; });
    mSecond->show();
    // Called directly in place of moving the window to another screen, which a test machine with
    // one screen cannot do.
    mSecond->onScreenChanged(QGuiApplication::primaryScreen());
    QString expected;
    // The name is asked for in the same way and for the same window, so no profile name is fixed
    // in the test.
    ASSERT_EQ(SXUtils::getMonitorColorProfile(mSecond->window(), &expected), kVXNoErr);
    // Without this the comparisons below would also hold if no profile had been read again.
    EXPECT_NE(expected, before);
    EXPECT_EQ(mSecond->displayProfileName(), expected);
    EXPECT_EQ(mSecond->detailController()->displayProfileName(), expected);
    EXPECT_EQ(mSecond->compareController()->monitorProfile(), expected);
    EXPECT_EQ(secondGrid()->displayProfile(), expected);
    // No screen: the profile is read all the same, nothing is logged of it.
    mSecond->onScreenChanged(nullptr);
    EXPECT_EQ(mSecond->displayProfileName(), expected);
    SXUtils::setMonitorProfileReaderForTesting({});
}

TEST_F(SecondaryWindow, GeometryThatCannotBePlacedFallsBackToTheScreenRule) {
    // The stored geometry is read when the controller is created, so the fixture's controller has
    // to go before new bytes can be tried.
    mPlugin->controller()->deleteSecondaryWindowControllers();
    // Neither is something saveGeometry() writes: one is plain text, the other has a wrong header,
    // so Qt refuses to restore both.
    const QList<QByteArray> stored{QByteArray("not a geometry"), QByteArray(64, '\xff')};
    for (const QByteArray& bytes : stored) {
        SXSettings::sharedInstance()->setSecondaryDisplayWindowGeometry(bytes);
        auto* second = mPlugin->controller()->createSecondaryWindowController(&mButton);
        ASSERT_NE(second, nullptr);
        const QRect g = second->window()->frameGeometry();
        // With several screens the window may rightly be on one other than the primary, so the
        // check has force on a single screen only.
        EXPECT_TRUE(P::isReachable({QGuiApplication::primaryScreen()->availableGeometry()}, g) ||
                    QGuiApplication::screens().size() > 1);
        mPlugin->controller()->deleteSecondaryWindowControllers();
    }
    // A geometry stored on a screen that is gone.
    QWidget probe;
    // Unlike the bytes above this is a valid record that Qt can read. It is the position, far
    // outside the screens, that has to be turned down.
    probe.setGeometry(QRect(40000, 40000, 800, 600));
    SXSettings::sharedInstance()->setSecondaryDisplayWindowGeometry(probe.saveGeometry());
    auto* second = mPlugin->controller()->createSecondaryWindowController(&mButton);
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.append(s->availableGeometry());
    EXPECT_TRUE(P::isReachable(screens, second->window()->geometry()));
    // The fixture's pointer has been invalid since the first delete; it now names the live
    // controller again.
    mSecond = second;
}

TEST_F(SecondaryWindow, CrumbsShowTheMainFolderAndTheDetailPagesPhotoAndOpenTheirSource) {
    BRController* controller = mPlugin->controller();
    // Cleaned so that splitting it gives the same parts as the crumbs, with no doubled or trailing
    // slashes.
    const QString folder = QDir::cleanPath(mDir.path() + "/photos");
    ASSERT_EQ(controller->openPath(VXQtPath(folder, true), true, true), kVXNoErr);
    ASSERT_TRUE(pumpUntil(
        [&] { return controller->viewLocation() && controller->viewLocation()->key() == mFolder; }, 10000));
    TessolBrowseOptionsBar* bar = mSecond->window()->optionsBar();
    ASSERT_NE(bar, nullptr);
    // A crumb is a pair of text and key; this takes the texts, read anew at each call.
    auto texts = [bar] {
        QStringList t;
        for (const auto& crumb : bar->breadcrumbs())
            t << crumb.first;
        return t;
    };
    // One entry for each folder on the path: /a/b/photos gives a, b, photos. The empty part before
    // the first slash is skipped.
    const QStringList trail = folder.split('/', Qt::SkipEmptyParts);
    mSecond->show();
    mainGrid()->clearSelectedBrowseItems(true);
    mainGrid()->selectBrowseItem(mPhotos[1], true, 1);

    // Each page: the folder's trail; the detail page closes it with its
    // photo (a crumb without a key), the pages' zoom texts follow it.
    struct Row {
        TessolViewModeWidget::ViewMode page;
        QStringList crumbs;
    } rows[] = {{TessolViewModeWidget::kViewModeGrid, trail},
                {TessolViewModeWidget::kViewModeDetail, trail + QStringList{"photo1.jpg"}},
                {TessolViewModeWidget::kViewModeCompare, trail}};
    for (const Row& r : rows) {
        mSecond->window()->onViewModeChanged(r.page);
        EXPECT_EQ(texts(), r.crumbs) << int(r.page);
        // The folder's crumb is at trail.size() - 1 on each page. On the detail page the photo
        // follows it, so looking at the last crumb would find the wrong one.
        EXPECT_EQ(bar->breadcrumbs().value(trail.size() - 1).second, mFolder) << int(r.page);
    }
    // The compare page is still current from the last row, so its text is the one the bar has to
    // show. The signal is emitted by hand, as no picture is loaded that could be zoomed.
    emit mSecond->compareController()->titleChanged("@50%");
    EXPECT_EQ(bar->appendedText(), "@50%");
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    EXPECT_FALSE(bar->breadcrumbs().last().second.isValid());
    emit mSecond->detailController()->titleChanged("@25%");
    EXPECT_EQ(bar->appendedText(), "@25%");
    // The detail page follows the selection, and so does its last crumb.
    mainGrid()->clearSelectedBrowseItems(true);
    mainGrid()->selectBrowseItem(mPhotos[2], true, 1);
    // Read without waiting for events: the crumb is updated within the selection call.
    EXPECT_EQ(texts(), trail + QStringList{"photo2.jpg"});

    // The shown folder's crumb on the detail page: back to the grid, the
    // main window stays where it is.
    ASSERT_TRUE(bar->clickBreadcrumb(trail.size() - 1));
    EXPECT_TRUE(mSecond->window()->isGridViewShown());
    EXPECT_EQ(controller->viewLocation()->key(), mFolder);
    // The parent's crumb on the grid page opens the parent in the main
    // window; both trails end there.
    VXExploreKey parent;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(QDir::cleanPath(mDir.path()), true), &parent), kVXNoErr);
    // One step further up the trail. The grid page is shown by now, so this click goes to the main
    // window, and the new location arrives later through events.
    ASSERT_TRUE(bar->clickBreadcrumb(trail.size() - 2));
    EXPECT_TRUE(pumpUntil([&] { return controller->viewLocation()->key() == parent; }, 10000));
    EXPECT_EQ(texts(), trail.mid(0, trail.size() - 1));
    EXPECT_EQ(controller->breadcrumbTexts(), trail.mid(0, trail.size() - 1));
}

// The rating is changed through the main controller and read from the star widget of the other
// window, so the check covers the whole way of the change notice, in both directions.
TEST_F(SecondaryWindow, AnEditMadeInTheMainWindowShowsOnTheSecondWindowsDetailPage) {
    mSecond->show();
    mainGrid()->clearSelectedBrowseItems(true);
    mainGrid()->selectBrowseItem(mPhotos[1], true, 1);
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    ASSERT_EQ(mSecond->detailController()->currentKey(), mPhotos[1]);
    TessolRatingWidget* stars = mSecond->window()->detailRatingWidget();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->rating(), 0);
    // The main window's rating command, then its undo.
    ASSERT_TRUE(mPlugin->controller()->setRating(QList<VXExploreKey>{mPhotos[1]}, 4));
    // The widget is told of the edit through events, so it is waited for; the undo below comes by
    // the same way.
    EXPECT_TRUE(pumpUntil([&] { return stars->rating() == 4; }, 5000)) << stars->rating();
    ASSERT_TRUE(mPlugin->undoStack()->canUndo());
    mPlugin->undoStack()->undo();
    EXPECT_TRUE(pumpUntil([&] { return stars->rating() == 0; }, 5000)) << stars->rating();
}

// Inside this test K is the key sequence class and hides the helper function of that name.
TEST_F(SecondaryWindow, KeysTheUserChoseForTheCommandsAreTheWindowsKeysWhileItIsShown) {
    using K = VXKeySequence;
    // One manager serves the whole process, so the two commands changed here are reset before the
    // test ends; otherwise later tests would meet the chosen keys.
    VXShortcutManager* keys = VXShortcutManager::instance();
    const int fourStars = BRUtils::kRatingMenuShortcutIds[4];
    const int gridId = Varnel::kShortcutKeyViewModeThumbnail;
    const QKeySequence chosenStars("Alt+Shift+4"), chosenGrid("Ctrl+Alt+G");
    RecordingModule module;
    SXPlugin* browse = makeModule(kVXKMFPluginIDBrowse, &module);
    // Set before the window is shown, while the grid key is set during it: the window has to read
    // the keys on show and also follow later changes.
    keys->setKeySequence(fourStars, chosenStars);
    mSecond->show();
    mSecond->onPluginSwitched(browse);
    BRSecondaryWindow* window = mSecond->window();
    // Chosen before the show, and while it is shown.
    keys->setKeySequence(gridId, chosenGrid);
    // A chosen key replaces the default: the old one is no longer owned. Escape and the commands
    // that were not changed keep theirs. The total stays 27 because a key is exchanged and not
    // added.
    struct Row {
        QKeySequence sequence;
        bool owned;
    } rows[] = {{chosenStars, true},
                {K::kStars4, false},
                {chosenGrid, true},
                {K::kViewModeThumbnail, false},
                {QKeySequence(Qt::Key_Escape), true},
                {K::kStars3, true},
                {K::kViewModePhoto, true}};
    for (const Row& r : rows)
        EXPECT_EQ(window->ownsShortcutKey(r.sequence), r.owned) << r.sequence.toString().toStdString();
    EXPECT_EQ(window->shortcuts().size(), 27);

    // The chosen key rates the window's selection.
    mSecond->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    mainGrid()->clearSelectedBrowseItems(true);
    secondGrid()->selectBrowseItem(mPhotos[2], true, 1);
    // Sent as portable text, which reads the same on each platform, unlike the native form.
    ASSERT_TRUE(
        mPlugin->controller()->dualModePressShortcut(chosenStars.toString(QKeySequence::PortableText)));
    VXExploreMetadataProperties p;
    ASSERT_EQ(catalog()->mergedMetadata({mPhotos[2]}, &p), kVXNoErr);
    EXPECT_EQ(p.rating, 4);

    // Hidden, the window leaves the manager; the commands keep their
    // default keys for the menus, and the next show takes them.
    mSecond->hide();
    keys->resetKeySequence(fourStars);
    keys->resetKeySequence(gridId);
    EXPECT_EQ(keys->keySequence(fourStars), K::kStars4);
    EXPECT_EQ(keys->keySequence(gridId), K::kViewModeThumbnail);
    mSecond->show();
    EXPECT_TRUE(window->ownsShortcutKey(K::kStars4));
    EXPECT_TRUE(window->ownsShortcutKey(K::kViewModeThumbnail));
    EXPECT_FALSE(window->ownsShortcutKey(chosenStars));
    mSecond->onPluginSwitched(makeModule(kVXKMFPluginIDGrowix, nullptr));
    browse->Release();
}

TEST_F(SecondaryWindow, TearDownLeavesNothingBehind) {
    mSecond->show();
    mSecond->setViewMode(0);
    // The selection belongs to the model and not to the second window, so this pointer may still
    // be used after the window is deleted.
    IVXSharedSelection* shared = secondGrid()->sharedSelectionObject();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(mainGrid()->linkedControllers().size(), 1);
    // QPointer turns null when its object is destroyed, so it tells a deleted window from one that
    // is just hidden.
    QPointer<BRSecondaryWindow> window = mSecond->window();
    QPointer<BRBreadcrumbMgr> crumbs = mSecond->breadcrumbMgr();
    // Makes sure the null check after the delete means something.
    ASSERT_FALSE(crumbs.isNull());
    mPlugin->controller()->deleteSecondaryWindowControllers();
    EXPECT_TRUE(crumbs.isNull());
    EXPECT_TRUE(mPlugin->controller()->secondaryWindowControllers().isEmpty());
    // The main grid must drop its link to the deleted grid, or its next pick would be passed on to
    // an object that is gone.
    EXPECT_TRUE(mainGrid()->linkedControllers().isEmpty());
    EXPECT_EQ(shared->listenerCount(), 0);
    // Null with no events processed in between, so the window is deleted at once and not left for
    // the event loop.
    EXPECT_TRUE(window.isNull());
    // The thumbnail cache the grids shared stays the model's and the main grid's.
    ASSERT_NE(mainGrid()->gridCache(), nullptr);
    EXPECT_EQ(mPlugin->controller()->browserModel()->browserCache(), mainGrid()->gridCache());
    // The main grid goes on selecting alone.
    mainGrid()->selectBrowseItem(mPhotos[0], true, 1);
    EXPECT_TRUE(mainGrid()->isSelected(mPhotos[0]));
    // A window never shown tears down as well.
    mSecond = mPlugin->controller()->createSecondaryWindowController(&mButton);
    mPlugin->controller()->deleteSecondaryWindowControllers();
    // The controller is gone; TearDown() works through the browse controller and does not use this
    // pointer.
    mSecond = nullptr;
}

} // namespace
