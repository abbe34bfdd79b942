// The browse module and the host's preset browser: the browse menu context
// (what the browser's context menu offers and where its items go), the
// hand-over of listener, context and listing at entering and leaving
// browse (also after another module had the browser), and the view-mode
// commands of the browse menus.

#include <gtest/gtest.h>

#include <QUndoCommand>

#include <memory>

#include "brcontroller.h"
#include "brfakes.h"
#include "brmenucommands.h"
#include "brmenucontroller.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brpresetbrowsermenucontext.h"
#include "sxsettingswrapper.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"

namespace {

// The host's browser as modules see it, recording what they do to it.
class FakeBrowser : public IVXPresetBrowser {
public:
    void retainBrowser() override { ++refs; }
    void releaseBrowser() override { --refs; }
    void setMenuClientContext(IVXPresetBrowserMenuContext* c) override { context = c; }
    IVXPresetBrowserMenuContext* menuClientContext() const override { return context; }
    void addListener(IVXPresetBrowserListener* l) override { listeners.append(l); }
    void removeListener(IVXPresetBrowserListener* l) override { listeners.removeAll(l); }
    QString selectedPresetId() const override { return selected; }
    int32_t viewMode() const override { return mode; }
    void setViewMode(int32_t m) override { mode = m; }
    QStringList getPluginFilter() const override { return filter; }
    void setPluginFilter(const QStringList& ids) override { filter = ids; }
    void setModuleHasSelectionFn(std::function<bool()> fn) override { hasSelection = std::move(fn); }
    void showCategories() override { ++relisted; }
    bool doesBrowserSupportThumbs() const override { return thumbs; }
    void setDoesBrowserSupportThumbs(bool on) override { thumbs = on; }

    int refs = 0;
    IVXPresetBrowserMenuContext* context = nullptr;
    QList<IVXPresetBrowserListener*> listeners;
    QString selected;
    int32_t mode = 0;
    QStringList filter; // the main window's: every module's categories
    bool thumbs = true;
    int relisted = 0;
    std::function<bool()> hasSelection;
};

// Another module's context (the resize module's answers 2).
class OtherContext : public IVXPresetBrowserMenuContext {
public:
    QWidget* parentWidget() override { return nullptr; }
    void pushUndoCommand(QUndoCommand* command) override { delete command; }
    int32_t contextKind() override { return 2; }
    IVXPreferences* settings() override { return nullptr; }
};

class PresetHost : public brtest::FakeHost {
public:
    IVXPresetBrowser* presetBrowser() override { return &browser; }
    IVXPreferences* settingsWrapper() override { return &preferences; }
    void importPresets() override { calls << "import"; }
    void exportPresetCategory(const QString& category, const VXQtPath& target) override {
        calls << "export " + category + " " + target.toString();
    }
    FakeBrowser browser;
    SXSettingsWrapper preferences;
    QStringList calls;
};

class RanStep : public QUndoCommand {
public:
    explicit RanStep(bool* ran) : mRan(ran) {}
    void redo() override { *mRan = true; }
    void undo() override {}

private:
    bool* mRan;
};

class BrowsePresetBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = brtest::makeProcessPlugin();
        ASSERT_EQ(plugin->startup(&host, nullptr), kVXNoErr);
        context = plugin->controller()->presetMenuContext();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        if (plugin && plugin->controller()->isActive()) plugin->deactivate(run, KMFExitMode(0));
        if (plugin) plugin->shutdown();
        plugin.reset();
    }
    IVXPresetBrowserListener* controllerListener() const { return plugin->controller(); }

    PresetHost host;
    std::unique_ptr<BRPlugin> plugin;
    KMFRunInfo run;
    BRPresetBrowserContextMenuContext* context = nullptr;
};

} // namespace

// What the context answers, and where its undoable commands and its
// items' work go.
TEST_F(BrowsePresetBrowser, TheMenuContextSpeaksForBrowse) {
    EXPECT_EQ(context->contextKind(), 1);
    EXPECT_EQ(context->reservedQuery(), 0);
    EXPECT_EQ(context->parentWidget(), host.window.get());
    EXPECT_EQ(context->settings(), &host.preferences);
    EXPECT_EQ(host.browser.refs, 1) << "one reference while the controller lives";
    EXPECT_EQ(host.browser.context, context) << "registered when made";

    // Without a current photo (no grid here) updating a preset is refused;
    // everything else is offered.
    using F = TessolPresetBrowserFacade;
    const struct {
        int32_t action;
        bool allowed;
    } actions[] = {{F::kActionApply, true},  {F::kActionUpdate, false}, {F::kActionRename, true},
                   {F::kActionDelete, true}, {F::kActionImport, true},  {F::kActionExportCategory, true}};
    for (const auto& a : actions)
        EXPECT_EQ(context->allowsAction(a.action), a.allowed) << a.action;
    EXPECT_FALSE(context->applyPresetFunction()) << "browse applies no preset from the menu";
    ASSERT_TRUE(context->updatePresetFunction());

    // Import and export are the host's.
    context->importPresetsFunction()();
    context->exportCategoryFunction()("Looks", VXQtPath("/tmp/looks-out", true));
    EXPECT_EQ(host.calls, (QStringList{"import", "export Looks /tmp/looks-out"}));

    // Commands go onto the browse undo stack, which runs them.
    bool ran = false;
    context->pushUndoCommand(new RanStep(&ran));
    EXPECT_TRUE(ran);
    EXPECT_EQ(plugin->undoCount(), 1);

    // The listener: a double click applies to the selection (an empty
    // identifier, or no photo selected, is nothing to do; the apply itself
    // is tried in the rotate and settings tests).
    EXPECT_EQ(controllerListener()->applyPresetById(QString(), 0), kVXNoErr);
    EXPECT_EQ(controllerListener()->applyPresetById("some-preset", 0), kVXNoErr);
    EXPECT_EQ(plugin->undoCount(), 1) << "nothing pushed";
}

// Entering browse hands listener and context to the browser and restores
// the listing another module left; leaving takes them back; going away
// leaves nothing registered and gives the reference back.
TEST_F(BrowsePresetBrowser, EnteringAndLeavingHandsTheBrowserBackAndForth) {
    FakeBrowser& browser = host.browser;
    OtherContext other;
    for (int visit = 0; visit < 3; ++visit) {
        ASSERT_EQ(plugin->activate(run), kVXNoErr);
        EXPECT_EQ(browser.context, context) << visit;
        EXPECT_EQ(browser.listeners, QList<IVXPresetBrowserListener*>{controllerListener()}) << visit;
        EXPECT_TRUE(browser.filter.isEmpty()) << "every module's categories";
        EXPECT_TRUE(browser.thumbs);
        ASSERT_TRUE(browser.hasSelection);
        EXPECT_FALSE(browser.hasSelection()) << "nothing selected";
        ASSERT_EQ(plugin->deactivate(run, KMFExitMode(0)), kVXNoErr);
        EXPECT_EQ(browser.context, nullptr) << visit;
        EXPECT_TRUE(browser.listeners.isEmpty()) << visit;
        EXPECT_FALSE(browser.hasSelection);
        // Another module takes the browser, narrows its listing and leaves
        // both behind (visit 1: it left its context registered).
        browser.filter = QStringList{"com.example.module"};
        browser.thumbs = false;
        browser.context = visit == 1 ? &other : nullptr;
    }
    const int relisted = browser.relisted;
    ASSERT_EQ(plugin->activate(run), kVXNoErr);
    EXPECT_EQ(browser.context, context);
    EXPECT_TRUE(browser.filter.isEmpty());
    EXPECT_TRUE(browser.thumbs);
    EXPECT_EQ(browser.relisted, relisted + 1) << "listed again under browse's filter";

    // Another module's context registered meanwhile is not taken off.
    browser.context = &other;
    ASSERT_EQ(plugin->deactivate(run, KMFExitMode(0)), kVXNoErr);
    EXPECT_EQ(browser.context, &other);

    // Going away while registered: taken off, reference given back.
    ASSERT_EQ(plugin->activate(run), kVXNoErr);
    plugin->deactivate(run, KMFExitMode(0));
    plugin->activate(run);
    plugin->deactivate(run, KMFExitMode(0));
    browser.context = context; // as made
    plugin->shutdown();
    plugin.reset();
    EXPECT_EQ(browser.context, nullptr);
    EXPECT_EQ(browser.refs, 0);
    EXPECT_TRUE(browser.listeners.isEmpty());
}

// The View menu's preset-browser view modes switch the host's browser.
TEST_F(BrowsePresetBrowser, TheViewModeCommandsSwitchTheBrowser) {
    ASSERT_EQ(plugin->activate(run), kVXNoErr);
    BRMenuView* view = plugin->controller()->menuController()->menuView();
    ASSERT_NE(view, nullptr);
    const struct {
        BRMenuCommand command;
        int32_t mode;
    } steps[] = {{BRMenuCommand::PresetBrowserList, 1},
                 {BRMenuCommand::PresetBrowserList, 1},
                 {BRMenuCommand::PresetBrowserThumbnail, 0},
                 {BRMenuCommand::PresetBrowserList, 1}};
    for (const auto& s : steps) {
        EXPECT_EQ(BRMenuCommands::run(s.command, BRMenuCommandContext{view, nullptr, false}), kVXNoErr);
        EXPECT_EQ(host.browser.viewMode(), s.mode) << BRMenuCommands::name(s.command);
    }
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::PresetBrowserThumbnail));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::PresetBrowserList));
}
