// The framework's module base: a module built on it gets the framework's
// defaults, and its menu handlers reach the application through the module
// host only.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginBase.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

// Stands in for the application: the tests hand it to a TestModule through startup(), call the
// module, and compare the recorded entries with the expected ones. Actions are recorded together
// with their arguments, while plain queries answer without leaving an entry. The module keeps the
// pointer it is given, so the same object has to stay alive while handlers are called.
class PluginRecordingHost : public KMFHost {
public:
    QStringList calls;
    // The two panels start in opposite states, so the toggle cases cover both directions: closing
    // the open left one and opening the closed right one.
    bool left = true;
    bool right = false;

    // Not recorded, because the defaults test asks for the product name and still expects an empty
    // call list.
    QString productDisplayName() override { return QStringLiteral("Product"); }
    void print() override { calls << "print"; }
    int showPreferences(int page) override {
        calls << QStringLiteral("showPreferences:%1").arg(page);
        return 0;
    }
    void checkForUpdates(bool interactive) override {
        calls << QStringLiteral("checkForUpdates:%1").arg(interactive);
    }
    void openUserGuide() override { calls << "openUserGuide"; }
    void openTraining() override { calls << "openTraining"; }
    void openContactSupport() override { calls << "openContactSupport"; }
    void updateAnalyticsPrivacy() override { calls << "updateAnalyticsPrivacy"; }
    int showLogFile() override {
        calls << "showLogFile";
        return 0;
    }
    void showMinimized() override { calls << "showMinimized"; }
    void showMaximized() override { calls << "showMaximized"; }
    void toggleFullScreen() override { calls << "toggleFullScreen"; }
    // The panel queries leave no entry; otherwise the toggle cases would have to list the question
    // as well as the resulting setter call.
    bool isLeftPanelExpanded() override { return left; }
    bool isRightPanelExpanded() override { return right; }
    void setLeftPanelExpanded(bool on) override {
        calls << QStringLiteral("setLeftPanelExpanded:%1").arg(on);
    }
    void setRightPanelExpanded(bool on) override {
        calls << QStringLiteral("setRightPanelExpanded:%1").arg(on);
    }
    void setSidePanelsExpanded(bool on) override {
        calls << QStringLiteral("setSidePanelsExpanded:%1").arg(on);
    }
    void clickGroupButton(int button) override { calls << QStringLiteral("clickGroupButton:%1").arg(button); }
    // No case expects the page widget calls; recording them makes an unexpected one show up in the
    // list comparisons.
    void addCOBPageWidget(QWidget*) override { calls << "addCOBPageWidget"; }
    void removeCOBPageWidget(QWidget*) override { calls << "removeCOBPageWidget"; }
    // Only notes the request, so the crash handlers can run without ending the test process.
    void testCrash() override { calls << "testCrash"; }
};

// A module that only describes itself: everything else is the base's.
class TestModule : public KMFPluginBase {
public:
    // The display name set here is what windowMenuItemString() must return in the defaults test.
    int pluginInfo(KMFPluginInfo& info) override {
        info.setPluginID(QStringLiteral("com.example.test"));
        info.setDisplayName(QStringLiteral("Test Module"));
        return 0;
    }
};

// Walks one module through startup, activate, switch, save and deactivate in that order, checking
// the state after the steps that change it.
TEST(KMFPluginBaseTest, ModuleGetsTheFrameworkDefaults) {
    TestModule module;
    PluginRecordingHost host;
    EXPECT_EQ(module.host(), nullptr);
    // The second argument is the settings store; null is accepted, so the module has to start
    // without one.
    EXPECT_EQ(module.startup(&host, nullptr), 0);
    EXPECT_EQ(module.host(), &host);
    EXPECT_EQ(module.productName(), QStringLiteral("Product"));
    EXPECT_EQ(module.windowMenuItemString(), QStringLiteral("Test Module"));

    KMFRunInfo run;
    run.setPersonalityID(QStringLiteral("p1"));
    EXPECT_EQ(module.activate(run), 0);
    EXPECT_TRUE(module.isActive());
    EXPECT_EQ(module.currentPersonalityID(), QStringLiteral("p1"));
    // Starts as false so that the true checked below can only come from the module.
    bool allowed = false;
    EXPECT_EQ(module.canSwitchPersonality(allowed), 0);
    EXPECT_TRUE(allowed);
    // The same run info is reused with a new ID; the module must follow it on switchPersonality()
    // without a new activate().
    run.setPersonalityID(QStringLiteral("p2"));
    EXPECT_EQ(module.switchPersonality(run), 0);
    EXPECT_EQ(module.currentPersonalityID(), QStringLiteral("p2"));
    EXPECT_EQ(module.save(), 0);
    EXPECT_TRUE(module.shouldDeactivate(run, KMFExitMode(0)));
    EXPECT_EQ(module.deactivate(run, KMFExitMode(0)), 0);
    EXPECT_FALSE(module.isActive());

    // What the base does not have it does not pretend to give.
    CFDataRef data = reinterpret_cast<CFDataRef>(&module);
    // The output starts as a non-null marker that is never dereferenced, so the next check proves
    // that the refusing call clears it. The document output below is tested the same way.
    EXPECT_EQ(module.makeCurrentNonDestructiveSettings(data), kVXErrNotSupported);
    EXPECT_EQ(data, nullptr);
    VXDoc* doc = reinterpret_cast<VXDoc*>(&module);
    EXPECT_EQ(module.createNativeDoc(doc), kVXErrNotSupported);
    EXPECT_EQ(doc, nullptr);
    EXPECT_FALSE(module.canBackgroundExport());
    EXPECT_EQ(module.pixelDensity(), QPointF(72.0, 72.0));
    EXPECT_FALSE(module.needToShowFirstRunDialog());
    // None of the steps above may cause a recorded host action; a default that, say, opened the
    // preferences would be named in the failure text.
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(',').toStdString();
}

TEST(KMFPluginBaseTest, MenuHandlersReachTheHost) {
    struct Case {
        const char* name;
        // Takes the base type, so the handlers have to be callable through KMFPluginBase, and
        // receives the module because each case gets a new one.
        std::function<void(KMFPluginBase&)> run;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"Preferences", [](KMFPluginBase& m) { m.onPreferences(); }, {"showPreferences:-1"}},
        {"Print", [](KMFPluginBase& m) { m.onPrint(); }, {"print"}},
        {"Updates", [](KMFPluginBase& m) { m.onCheckForUpdates(); }, {"checkForUpdates:1"}},
        {"Online help", [](KMFPluginBase& m) { m.onBrowseOnlineHelp(); }, {"openUserGuide"}},
        {"Tutorials", [](KMFPluginBase& m) { m.onVideoTutorials(); }, {"openTraining"}},
        {"Feedback", [](KMFPluginBase& m) { m.onProvideFeedback(); }, {"openContactSupport"}},
        {"Analytics", [](KMFPluginBase& m) { m.onHelpImproveTessolProducts(); }, {"updateAnalyticsPrivacy"}},
        {"Log", [](KMFPluginBase& m) { m.onShowLog(); }, {"showLogFile"}},
        {"Minimize", [](KMFPluginBase& m) { m.toggleMinimizeScreen(); }, {"showMinimized"}},
        {"Zoom", [](KMFPluginBase& m) { m.toggleZoomScreen(); }, {"showMaximized"}},
        {"Full screen", [](KMFPluginBase& m) { m.toggleFullScreen(); }, {"toggleFullScreen"}},
        // The left panel is open and the right one closed.
        {"Left panel", [](KMFPluginBase& m) { m.onShowHideLeftPanel(); }, {"setLeftPanelExpanded:0"}},
        {"Right panel", [](KMFPluginBase& m) { m.onShowHideRightPanel(); }, {"setRightPanelExpanded:1"}},
        {"Both panels",
         [](KMFPluginBase& m) { m.onShowAndHideLeftAndRightPanels(); },
         {"setSidePanelsExpanded:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module and host for each case keep earlier calls out of the list. Only startup()
        // is run, so the handlers must work before activate().
        TestModule module;
        PluginRecordingHost host;
        module.startup(&host, nullptr);
        c.run(module);
        // For "Left panel" the host reports true, the handler passes on the opposite, and the
        // entry is "setLeftPanelExpanded:0". For "Both panels" one is open and one closed, and the
        // result is a single call that closes both.
        EXPECT_EQ(host.calls, c.expected) << host.calls.join(',').toStdString();
    }
}

// startup() is not called, so there is neither a host nor a store. The handlers pass by returning
// without a crash.
TEST(KMFPluginBaseTest, HandlersWithoutAHostDoNothing) {
    TestModule module;
    module.onPreferences();
    module.onPrint();
    module.onShowLog();
    module.onShowAndHideLeftAndRightPanels();
    module.selectLeftGroupButton(TessolGroupButtonsWidget::kPresetsButton);
    module.testCrashReport();
    // The presets button selected above is not kept without a store; the setting still answers the
    // default.
    EXPECT_EQ(module.leftGroupButtonSetting(), TessolGroupButtonsWidget::kBrowseButton);
}

TEST(KMFPluginBaseTest, CrashTestsReachTheHostOnlyInBuildsWithCrashReporting) {
    TestModule module;
    PluginRecordingHost host;
    module.startup(&host, nullptr);
    module.testCrashReport();
    module.testCrashReportThrowStdOverflowError();
    module.testCrashReportVXWidgets();
    module.testCrashReportVXToolbox();
#ifdef NDEBUG
    // With NDEBUG defined the handlers must stay silent even though a host is present, and no menu
    // is made.
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(',').toStdString();
    EXPECT_EQ(module.addTestCrashReportMenu(nullptr), nullptr);
#else
    // Four handlers, four entries: only the number is checked, not which handler made which entry.
    EXPECT_EQ(host.calls.size(), 4);
#endif
}

TEST(KMFPluginBaseTest, LeftGroupButtonIsRememberedAndOnlyAChoiceClicksTheHost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("module.ini"));
    {
        // The inner scope matters: the module and the store it owns are destroyed at its end, and
        // QSettings writes pending changes on destruction, before the file is opened again below.
        TestModule module;
        PluginRecordingHost host;
        // The module owns the store from here on.
        module.startup(&host, new KMFSettings(file, QSettings::IniFormat));
        EXPECT_EQ(module.leftGroupButtonSetting(), TessolGroupButtonsWidget::kBrowseButton);

        // A click on the host's own button is only remembered: clicking it
        // back would loop.
        module.onLeftGroupButtonClicked(TessolGroupButtonsWidget::kLayersButton);
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_EQ(module.leftGroupButtonSetting(), TessolGroupButtonsWidget::kLayersButton);

        module.selectLeftGroupButton(TessolGroupButtonsWidget::kPresetsButton);
        // A choice made through the module is both remembered and passed to the host;
        // kPresetsButton is recorded as 4, the same number read back from the file below.
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("clickGroupButton:4")});

        // Not a button: ignored.
        module.onLeftGroupButtonClicked(3);
        module.selectLeftGroupButton(TessolGroupButtonsWidget::kNoGroupButton);
        // Still the one click from before: neither 3 nor kNoGroupButton reaches the host, and
        // neither replaces the remembered button.
        EXPECT_EQ(host.calls.size(), 1);
        EXPECT_EQ(module.leftGroupButtonSetting(), TessolGroupButtonsWidget::kPresetsButton);
    }
    // A damaged value reads as the default.
    {
        KMFSettings store(file, QSettings::IniFormat);
        EXPECT_EQ(store.value(KMFPluginBase::kLeftGroupButtonKey).toInt(), 4);
        // 77 is not a button, and it is written behind the module's back, so the check has to
        // happen on reading and not only when a button is chosen.
        store.setValue(KMFPluginBase::kLeftGroupButtonKey, 77);
    }
    TestModule module;
    // The store works without a host, so the default below comes from rejecting 77 and not from a
    // missing store.
    module.startup(nullptr, new KMFSettings(file, QSettings::IniFormat));
    EXPECT_EQ(module.leftGroupButtonSetting(), TessolGroupButtonsWidget::kBrowseButton);
}

} // namespace
