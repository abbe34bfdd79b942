// The browse module as the plug-in manager drives it: its description,
// entering and leaving many times (shortcuts and both undo stacks), the
// state it keeps between visits, its one-command undo stack and the camera
// route it cannot serve.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QUndoCommand>

#include "brcontroller.h"
#include "brndmenucontext.h"
#include "brfakes.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxfileopservice.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXConfig.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"

using brtest::FakeHost;

namespace {

// Appends to a log on redo and removes on undo.
class Step : public QUndoCommand {
public:
    // The log is borrowed. Redo and undo need it alive, but destroying a Step does not touch it,
    // so an undo stack may outlive the log as long as nothing is undone or redone afterwards.
    Step(QStringList* log, QString name) : mLog(log), mName(std::move(name)) {}
    // Pushing a command runs its redo once, so a name is in the log as soon as pushUndoCommand
    // returns.
    void redo() override { mLog->append(mName); }
    // Every entry with this name goes, so commands sharing a log need distinct names for it to
    // mirror what is applied.
    void undo() override { mLog->removeAll(mName); }

private:
    QStringList* mLog;
    QString mName;
};

class BrowsePlugin : public ::testing::Test {
protected:
    // The settings and the file operation service are process-wide, so what an earlier test left
    // in them must be cleared. Starting from "Catalog" also lets a test that expects "Browse"
    // prove that the module wrote it.
    void SetUp() override {
        SXSettings::sharedInstance()->setLastBrowsedTab("Catalog");
        SXFileOpService::instance()->clearUndoStack();
    }
};

TEST_F(BrowsePlugin, DescribesTheHomeModule) {
    // No startup here: the module has to describe itself before it has a host.
    BRPlugin plugin;
    KMFPluginInfo info;
    ASSERT_EQ(plugin.pluginInfo(info), kVXNoErr);
    EXPECT_EQ(info.pluginID(), VXQtStringFromCF(kVXKMFPluginIDBrowse));
    EXPECT_TRUE(info.home());
    EXPECT_FALSE(info.requiresPhoto());
    EXPECT_TRUE(info.wantShutdown());
    EXPECT_TRUE(info.supportHandleFiles());
    EXPECT_EQ(info.cancelText(), "Close");
    EXPECT_EQ(info.applyText(), "Done");
}

TEST_F(BrowsePlugin, EnteringAndLeavingManyTimesLeavesNoShortcutsOrUndoBehind) {
    // Declared before the plugin and so destroyed after it, which keeps the pointer given to
    // startup valid for the plugin's whole life.
    FakeHost host;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    // Both pointers are taken before the first visit so that the loop can check the same objects
    // are still there after each exit.
    BRPluginState* state = plugin.state();
    BRFileOpServiceDelegate* delegate = plugin.fileOpDelegate();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(delegate, nullptr);
    QStringList log;
    for (int visit = 0; visit < 5; ++visit) {
        KMFRunInfo run;
        ASSERT_EQ(plugin.activate(run), kVXNoErr);
        EXPECT_EQ(plugin.shortcutCount(), 4);
        // The window is asked as well as the module's own counter. If one visit left its four
        // shortcuts behind, the next would find eight here even with a correct counter.
        EXPECT_EQ(host.window->findChildren<QShortcut*>().size(), 4);
        EXPECT_TRUE(plugin.controller()->isActive());
        EXPECT_TRUE(delegate->dropsConnected());
        plugin.pushUndoCommand(new Step(&log, QString::number(visit)));
        // One on every visit, not just the first: a step surviving the previous exit would make
        // this two.
        EXPECT_EQ(plugin.undoCount(), 1);
        // The values alternate so that a stale one is noticed: visits 0, 2 and 4 leave with the
        // detail view off and "Browse", visits 1 and 3 with it on and "Catalog".
        plugin.setDetailViewShownForTest(visit % 2 == 1);
        host.selectedTab = visit % 2 ? "Catalog" : "Browse";
        ASSERT_EQ(plugin.deactivate(run, KMFExitMode(0)), kVXNoErr);
        EXPECT_EQ(plugin.shortcutCount(), 0);
        EXPECT_TRUE(host.window->findChildren<QShortcut*>().isEmpty());
        EXPECT_FALSE(plugin.undoStack()->canUndo());
        EXPECT_EQ(plugin.fileOpUndoCount(), 0);
        EXPECT_FALSE(plugin.controller()->isActive());
        EXPECT_EQ(plugin.state(), state) << "made once, at start-up";
        EXPECT_EQ(plugin.fileOpDelegate(), delegate);
        EXPECT_EQ(state->mWasDetailView, visit % 2 == 1);
        // Leaving copies the host's selected tab into the state, where it waits for the next
        // entry.
        EXPECT_EQ(state->mLastBrowsedTab, host.selectedTab);
    }
    // The next entry writes the remembered tab (the last visit's) back.
    KMFRunInfo run;
    plugin.activate(run);
    // The last visit was number 4, an even one, so the remembered tab is "Browse", while SetUp had
    // put "Catalog" in the settings.
    EXPECT_EQ(SXSettings::sharedInstance()->lastBrowsedTab(), "Browse");
    plugin.deactivate(run, KMFExitMode(0));
    EXPECT_EQ(plugin.shutdown(), kVXNoErr);
    // Shutdown marks the controller but does not destroy it, so it can still be asked afterwards.
    EXPECT_TRUE(plugin.controller()->isShuttingDown());
}

// In the resize product there is no edit module for a display setting to
// open in: entering browse hides the navigator's list of them.
TEST_F(BrowsePlugin, EnteringInTheResizeProductHidesTheNavigatorsDisplaySettings) {
    // The expectation below holds for this product only, so a test process configured for another
    // one stops here.
    ASSERT_TRUE(SXHostConfig::sharedInstance()->isResizeProduct());
    FakeHost host;
    scalora_test::RecordingNavigator navigator;
    host.navigator = &navigator;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    // Checked between startup and activate to show that it is the entry, not the start-up, that
    // hides the list.
    EXPECT_FALSE(navigator.displaySettingsHidden);
    KMFRunInfo run;
    ASSERT_EQ(plugin.activate(run), kVXNoErr);
    EXPECT_TRUE(navigator.displaySettingsHidden);
    plugin.deactivate(run, KMFExitMode(0));
    plugin.shutdown();
}

// Each change is a step of its own: undo takes them back newest first,
// redo forward again.
TEST_F(BrowsePlugin, TheUndoStackKeepsEveryStepInOrderAndTellsListeners) {
    // The undo stack works from construction on; no startup or host is needed for it.
    BRPlugin plugin;
    QStringList log;
    QSignalSpy pushed(plugin.undoStack(), &KMFUndoStack::undoCommandPushed);
    plugin.pushUndoCommand(new Step(&log, "first"));
    plugin.pushUndoCommand(new Step(&log, "second"));
    EXPECT_EQ(pushed.count(), 2);
    EXPECT_EQ(log, (QStringList{"first", "second"}));
    plugin.onUndoMenuSlot();
    EXPECT_EQ(log, QStringList{"first"}) << "the second is undone first";
    EXPECT_TRUE(plugin.undoStack()->canUndo());
    plugin.onUndoMenuSlot();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(plugin.undoStack()->canUndo());
    // The first redo brings back "first", the second "second". Because redo appends, a wrong order
    // would show up as a reversed log.
    plugin.onRedoMenuSlot();
    plugin.onRedoMenuSlot();
    EXPECT_EQ(log, (QStringList{"first", "second"}));
    plugin.clearUndoStack();
    EXPECT_EQ(plugin.undoCount(), 0);
}

TEST_F(BrowsePlugin, ShutdownBeforeAnyVisitStillWritesTheTab) {
    FakeHost host;
    BRPlugin plugin;
    plugin.startup(&host, nullptr);
    // Set by hand because no exit has filled it in. It differs from the "Catalog" of SetUp, so
    // finding it in the settings proves that shutdown wrote it.
    plugin.state()->mLastBrowsedTab = "Browse";
    EXPECT_EQ(plugin.shutdown(), kVXNoErr);
    EXPECT_EQ(SXSettings::sharedInstance()->lastBrowsedTab(), "Browse");
    EXPECT_FALSE(plugin.fileOpDelegate()->dropsConnected());
}

TEST_F(BrowsePlugin, TheCameraRouteAnswersWithAnError) {
    BRPlugin plugin;
    VXHttpMessageRef request = VXHttpMessageCreateRequest(CFSTR("camera"), CFSTR("status"));
    VXHttpMessageRef response = VXHttpMessageCreateRequest(CFSTR("camera"), CFSTR("status"));
    EXPECT_EQ(plugin.handleCameraRequest(request, response), kVXErrNotSupported);
    CFDictionaryRef content = VXHttpMessageGetContent(response);
    ASSERT_NE(content, nullptr);
    // CFDictionaryGetValue hands out a borrowed string: it is not released here, and it is
    // converted while the response that holds it is still alive.
    const auto result = static_cast<CFStringRef>(CFDictionaryGetValue(content, CFSTR("result")));
    EXPECT_EQ(VXQtStringFromCF(result), "unsupported");
    VXHttpMessageRelease(request);
    VXHttpMessageRelease(response);
}

TEST_F(BrowsePlugin, TheFirstModuleMadeIsTheProcesssOne) {
    // This needs every module made by earlier tests to be gone already, so a leaked BRPlugin would
    // make it fail.
    EXPECT_EQ(BRPlugin::existingInstance(), nullptr);
    {
        BRPlugin first;
        BRPlugin second;
        // Making the second module does not take the place over from the first.
        EXPECT_EQ(BRPlugin::existingInstance(), &first);
    }
    EXPECT_EQ(BRPlugin::existingInstance(), nullptr);
}

TEST_F(BrowsePlugin, TheDebugMenuSwitchReachesTheSettingWhileRunning) {
    FakeHost host;
    BRPlugin plugin;
    plugin.startup(&host, nullptr);
    VXConfig* config = VXConfig::sharedInstance();
    // Writing 0 first gives a known start, so the later 1 is a real change whatever the
    // configuration held before.
    config->setValueInt("browse", "show_debug_menu", 0);
    // The configuration change reaches the setting through the event loop, not inside setValueInt,
    // so events are pumped until it arrives.
    ASSERT_TRUE(scalora_test::pumpUntil([] { return SXSettings::sharedInstance()->showDebug() == 0; }, 5000));
    EXPECT_FALSE(plugin.showDebugMenu());
    config->setValueInt("browse", "show_debug_menu", 1);
    ASSERT_TRUE(scalora_test::pumpUntil([] { return SXSettings::sharedInstance()->showDebug() == 1; }, 5000));
    EXPECT_TRUE(plugin.showDebugMenu());
    plugin.shutdown();
}

TEST_F(BrowsePlugin, TheSettingsMenuContextSpeaksForBrowse) {
    FakeHost host;
    BRPlugin plugin;
    plugin.startup(&host, nullptr);
    BRNDMenuContext* context = plugin.controller()->ndMenuContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->moduleKind(), 1);
    EXPECT_EQ(context->parentWidget(), host.window.get());
    EXPECT_TRUE(context->selectedPhotoIds().isEmpty()) << "no grid, no selection";
    EXPECT_TRUE(context->currentPhotoId().isEmpty());
    // In this (the resize) product portrait and HDR entries are hidden;
    // entries absent from the map stay absent.
    ASSERT_TRUE(SXHostConfig::sharedInstance()->isResizeProduct());
    // Each entry starts at -1, a value the context is not expected to leave, so an entry it
    // skipped would stand out. Comparing whole maps also catches an added key.
    QMap<int, int32_t> visible{{3, -1}, {7, -1}, {11, -1}, {12, -1}};
    context->menuItemVisibleState(visible);
    EXPECT_EQ(visible, (QMap<int, int32_t>{{3, 0}, {7, 0}, {11, 0}, {12, 1}}));
    QStringList log;
    context->pushUndoCommand(new Step(&log, "via context"));
    // The step has already run once the context's push returns, just as with a push on the plugin
    // itself.
    EXPECT_EQ(log, QStringList{"via context"});
    EXPECT_EQ(plugin.undoCount(), 1) << "onto the browse undo stack";
    plugin.shutdown();
}

// Backspace pressed on the window, through Qt's shortcuts as a user's key
// goes: in an album every press removes the selection from the album (the
// files stay), elsewhere every press deletes. Two shortcuts on the one key
// were ambiguous, and Qt handed each press to one of them in turn: in an
// album every other press reached delete, which does nothing there.
TEST_F(BrowsePlugin, EveryBackspaceInAnAlbumRemovesFromTheAlbumAndNeverDeletes) {
    FakeHost host;
    BRPlugin plugin;
    plugin.startup(&host, nullptr);
    KMFRunInfo run;
    plugin.activate(run);
    QWidget* window = host.mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    // Qt fires a window's shortcuts only while that window is active, so without this and the wait
    // below the key clicks could go unanswered.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto press = [&](int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window, Qt::Key_Backspace);
    };
    {
        // The location alone decides what the key does; the shortcuts themselves are not set up
        // again between the two blocks.
        plugin.controller()->viewLocation()->setAlbumKey(VXExploreKey("album-1"));
        // A capture for each block starts its counts at zero. The evidence is the logged method
        // names, so rewording those messages affects this test.
        scalora_test::LogCapture log;
        // Four presses rather than one: handing them out in turn would give two removals and two
        // deletions, while a single press might reach the right one by luck.
        press(4);
        EXPECT_EQ(log.count("removeSelectionFromAlbum"), 4);
        EXPECT_FALSE(log.contains("onDeleteSelectionClicked"));
    }
    {
        plugin.controller()->viewLocation()->setKey(VXExploreKey("folder-1"));
        scalora_test::LogCapture log;
        press(4);
        EXPECT_EQ(log.count("onDeleteSelectionClicked"), 4);
        EXPECT_FALSE(log.contains("removeSelectionFromAlbum"));
    }
    plugin.deactivate(run, KMFExitMode(0));
    plugin.shutdown();
}

TEST(BrowseOptionsBar, ArrowsAndBreadcrumbsReportWhatWasClicked) {
    TessolBrowseOptionsBar bar;
    QSignalSpy crumbs(&bar, &TessolBrowseOptionsBar::breadcrumbClicked);
    QSignalSpy left(&bar, &TessolBrowseOptionsBar::leftButtonClicked);
    EXPECT_FALSE(bar.isLeftButtonEnabled());
    bar.setNavigationButtonsEnabled(true, false);
    EXPECT_TRUE(bar.isLeftButtonEnabled());
    EXPECT_FALSE(bar.isRightButtonEnabled());
    const VXExploreKey root("root"), shoot("shoot");
    bar.setBreadcrumbs({{"Pictures", root}, {"Shoot", shoot}});
    // Two breadcrumbs have the indexes 0 and 1, so 2 is just past the end: the call is refused and
    // sends no signal, as the count of one below confirms.
    EXPECT_FALSE(bar.clickBreadcrumb(2));
    EXPECT_TRUE(bar.clickBreadcrumb(1));
    ASSERT_EQ(crumbs.count(), 1);
    EXPECT_EQ(crumbs.at(0).at(0).value<VXExploreKey>(), shoot);
    // The arrow is found by its object name, which therefore has to stay as it is. Its click
    // counts only because the left button was enabled above: Qt ignores click() on a disabled
    // button.
    auto* arrow = bar.findChild<QAbstractButton*>("mLeftButton");
    ASSERT_NE(arrow, nullptr);
    arrow->click();
    EXPECT_EQ(left.count(), 1);
    bar.setBreadcrumbs({});
    EXPECT_TRUE(bar.breadcrumbs().isEmpty());
}

} // namespace
