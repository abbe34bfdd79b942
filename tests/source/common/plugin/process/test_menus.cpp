// The edit module's menus under each host configuration: the menus it
// builds, the order the menu bar takes them in and gives them back, the
// Edit menu following the undo stack only while the menus are installed,
// the validation rules that do not need a photo, and the shared Export
// with Preset, Profiles and Intent submenus.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QUndoCommand>

#include "PCPhotoshopPluginMgr.h"
#include "pccontroller.h"
#include "pcmenus.h"
#include "sxfileopservice.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "installed_profiles.h"
#include "sxutils.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// A filmstrip that records what it is asked to delete. Its current photo
// and the place its photos come from (the leader's key) are two keys, as
// in the window's strip.
class Strip : public KMFFilmstrip {
public:
    bool expanded = false;
    VXExploreKey current;
    QList<VXExploreKey> selected;
    VXExploreKey place{QStringLiteral("folder")};
    int deletes = 0;
    bool currentOnly = true;
    KMFUndoStack* deleteStack = reinterpret_cast<KMFUndoStack*>(1);
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return selected; }
    VXExploreKey currentKey(QList<VXExploreKey>* keys) const override {
        if (keys) *keys = selected;
        return current;
    }
    VXExploreKey currentKey() override { return place; }
    bool isExpanded() const override { return expanded; }
    VXResult deletePhotos(KMFUndoStack* undoStack, bool only) override {
        ++deletes;
        deleteStack = undoStack;
        currentOnly = only;
        return kVXNoErr;
    }
};

// A preset browser that keeps its view, columns and quick-view state.
class Browser : public IVXPresetBrowser {
public:
    int32_t view = 0, columns = 0, state = kQuickViewReady, launches = 0;
    void retainBrowser() override {}
    void releaseBrowser() override {}
    void setMenuClientContext(IVXPresetBrowserMenuContext*) override {}
    void addListener(IVXPresetBrowserListener*) override {}
    void removeListener(IVXPresetBrowserListener*) override {}
    int32_t viewMode() const override { return view; }
    void setViewMode(int32_t mode) override { view = mode; }
    int32_t columnMode() const override { return columns; }
    void setColumnMode(int32_t mode) override { columns = mode; }
    void launchQuickView() override { ++launches; }
    int32_t presetBrowserDisplayState() const override { return state; }
};

class MenuHost : public KMFHost {
public:
    Strip strip;
    Browser presets, filters;
    QString selectedTab = QStringLiteral("Presets");
    IVXPresetBrowser* presetBrowser() override { return &presets; }
    IVXPresetBrowser* filterBrowser() override { return &filters; }
    bool isLeftTabSelected(const QString& name) override { return name == selectedTab; }
    bool soloPanes = false;
    KMFFilmstrip* filmstrip() override { return &strip; }
    void setSoloPaneEnabled(bool on) override { soloPanes = on; }
    QStringList added;
    QStringList removed;
    int intent = 1;
    QAction* addMenu(QMenu* menu) override {
        added << menu->title();
        return menu->menuAction();
    }
    void removeMenu(QMenu* menu) override { removed << menu->title(); }
    int softProofRenderIntent() override { return intent; }
    void setSoftProofRenderIntent(int value) override { intent = value; }
};

class Step : public QUndoCommand {
public:
    void redo() override {}
    void undo() override {}
};

struct Fixture {
    explicit Fixture(const char* config) {
        EXPECT_EQ(SXHostConfig::sharedInstance()->loadFromText(config), 0) << config;
        controller.activate(&host, nullptr, QString()); // the host is what the menus need
        menus = new PCMenuController(&controller, nullptr);
    }
    ~Fixture() { delete menus; }
    MenuHost host;
    KMFUndoStack undo;
    PCController controller{&undo};
    PCMenuController* menus = nullptr;
};

QStringList titlesOf(const QList<int>& ids, PCMenuView* view) {
    QStringList titles;
    for (int id : ids)
        if (QMenu* m = view->menus().value(id)) titles << m->title();
    return titles;
}

} // namespace

TEST(PCMenus, EachConfigurationBuildsItsMenusAndInstallsThemInOrder) {
    const struct {
        const char* config;
        const char* bar;
        bool layerAndMask, filters, skyMask, newCanvas;
    } cases[] = {
        {"<------,01,03,00,------>", "File,Edit,Layer,Photo,Mask,View,Window,Help", true, true, true, true},
        {"<------,03,03,00,------>", "File,Edit,Layer,Photo,Mask,View,Window,Help", true, false, false,
         false},
        {"<------,16,03,00,------>", "File,Edit,Layer,Photo,Mask,View,Window,Help", true, false, false,
         false},
        {"<------,04,03,00,------>", "File,Edit,Photo,View,Window,Help", false, false, false, false},
        {"<------,18,03,00,------>", "File,Edit,Layer,Photo,Mask,View,Window,Help", true, false, false,
         false},
    };
    for (const auto& c : cases) {
        Fixture f(c.config);
        ASSERT_EQ(f.menus->createMenus(), 0) << c.config;
        EXPECT_EQ(f.menus->createMenus(), 0) << "a second call builds nothing";
        PCMenuView* view = f.menus->view();
        EXPECT_EQ(view->menus().contains(kPCMenuLayer), c.layerAndMask) << c.config;
        EXPECT_EQ(f.menus->maskMenu() != nullptr, c.layerAndMask) << c.config;
        EXPECT_EQ(view->menus().contains(kPCMenuFilters), c.filters) << c.config;
        EXPECT_EQ(view->actions().contains(kPCEntrySkyMask), c.skyMask) << c.config;
        EXPECT_EQ(view->actions().contains(kPCEntryNewCanvas), c.newCanvas) << c.config;
        EXPECT_EQ(view->menus().value(kPCMenuHelp)->title(), "Help");

        ASSERT_EQ(f.menus->installMenus(), 0);
        EXPECT_EQ(f.host.added.join(','), QString::fromLatin1(c.bar)) << c.config;
        ASSERT_EQ(f.menus->removeMenus(), 0);
        // Taken off as put on, but View before Settings (no Settings menu here).
        EXPECT_EQ(f.host.removed.join(','), QString::fromLatin1(c.bar)) << c.config;
        // Installed again: the same menus, not rebuilt.
        QMenu* edit = view->menus().value(kPCMenuEdit);
        f.host.added.clear();
        ASSERT_EQ(f.menus->installMenus(), 0);
        EXPECT_EQ(f.host.added.join(','), QString::fromLatin1(c.bar));
        EXPECT_EQ(view->menus().value(kPCMenuEdit), edit);
        EXPECT_EQ(titlesOf(view->installOrder(), view).join(','), QString::fromLatin1(c.bar));
    }
}

TEST(PCMenus, UndoAndRedoFollowTheStackOnlyWhileInstalled) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    const auto state = [&](int id) { return f.menus->itemState(id); };
    ASSERT_EQ(f.menus->installMenus(), 0);
    EXPECT_EQ(state(kPCEntryUndo), "- v");
    f.undo.push(new Step); // the menu is closed
    EXPECT_EQ(state(kPCEntryUndo), "e v");
    EXPECT_EQ(state(kPCEntryRedo), "- v");
    EXPECT_EQ(state(kPCEntryRevert), "e v");
    f.undo.undo();
    EXPECT_EQ(state(kPCEntryUndo), "- v");
    EXPECT_EQ(state(kPCEntryRedo), "e v");
    // Triggering Redo runs the stack.
    EXPECT_TRUE(f.menus->triggerItem(kPCEntryRedo));
    EXPECT_EQ(f.undo.index(), 1);
    // The items name the step they take.
    auto* named = new Step;
    named->setText("Transform Scale 20");
    f.undo.push(named);
    EXPECT_EQ(f.menus->itemText(kPCEntryUndo).remove('&'), "Undo Transform Scale 20");
    f.undo.undo();
    EXPECT_EQ(f.menus->itemText(kPCEntryRedo).remove('&'), "Redo Transform Scale 20");
    EXPECT_EQ(f.menus->itemText(kPCEntryUndo).remove('&'), "Undo");
    // Cut, Copy and Paste are never enabled.
    f.menus->refreshMenu(kPCMenuEdit);
    for (int id : {kPCEntryCut, kPCEntryCopy, kPCEntryPaste})
        EXPECT_EQ(state(id), "- v") << id;

    ASSERT_EQ(f.menus->removeMenus(), 0);
    // Removed: the range 23 and up is disabled, the stack is no longer
    // followed, and the entries below 23 keep their state.
    EXPECT_EQ(state(kPCEntryDeleteLayer), "- v");
    EXPECT_EQ(state(kPCEntryZoomIn), "- v");
    f.undo.setIndex(0);
    EXPECT_EQ(state(kPCEntryUndo), "e v") << "not validated while removed";
    EXPECT_FALSE(f.menus->view()->menus().value(kPCMenuLayer)->isEnabled());
    EXPECT_TRUE(f.menus->view()->menus().value(kPCMenuFile)->isEnabled());
}

// A step that takes the next one of its kind into itself (a slider drag's
// steps): the push leaves the index where it was.
class Merging : public QUndoCommand {
public:
    explicit Merging(int value) : mValue(value) { setText(QStringLiteral("Exposure %1").arg(value)); }
    void redo() override {}
    void undo() override {}
    int id() const override { return 7; }
    bool mergeWith(const QUndoCommand* other) override {
        mValue = static_cast<const Merging*>(other)->mValue;
        setText(QStringLiteral("Exposure %1").arg(mValue));
        return true;
    }

private:
    int mValue;
};

// The Edit menu is brought up to date once per push, when the push is
// done: it still follows a push merged into the step before (the index
// stays), a push inside a group of steps, and an undo or a jump from the
// history (no push).
TEST(PCMenus, UndoFollowsEveryKindOfPushAndAnIndexMovedFromAnywhere) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    ASSERT_EQ(f.menus->installMenus(), 0);
    const auto undoText = [&] { return f.menus->itemText(kPCEntryUndo).remove('&'); };
    f.undo.push(new Merging(1));
    EXPECT_EQ(undoText(), "Undo Exposure 1");
    f.undo.push(new Merging(2));
    EXPECT_EQ(f.undo.index(), 1) << "merged";
    EXPECT_EQ(undoText(), "Undo Exposure 2");
    f.undo.beginMacro("Crop");
    f.undo.push(new Step);
    EXPECT_EQ(f.menus->itemState(kPCEntryUndo), "- v") << "no undo inside a group of steps";
    f.undo.endMacro();
    EXPECT_EQ(undoText(), "Undo Crop");
    f.undo.setIndex(1);
    EXPECT_EQ(undoText(), "Undo Exposure 2");
    EXPECT_EQ(f.menus->itemText(kPCEntryRedo).remove('&'), "Redo Crop");
    ASSERT_EQ(f.menus->removeMenus(), 0);
}

TEST(PCMenus, ValidationWithoutAPhotoDisablesTheDocumentEntries) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    ASSERT_EQ(f.menus->installMenus(), 0);
    f.controller.setDocumentEnabled(false);
    const struct {
        int menu;
        int entry;
        const char* state;
    } rules[] = {
        {kPCMenuFile, kPCEntryExport, "- v"},      {kPCMenuFile, kPCEntryQuickExport, "- v"},
        {kPCMenuFile, kPCEntryCanvasSize, "- v"},  {kPCMenuPhoto, kPCEntryRotateCW, "- v"},
        {kPCMenuPhoto, kPCEntryRotateCCW, "- v"},  {kPCMenuLayer, kPCEntryDuplicateLayer, "- v"},
        {kPCMenuLayer, kPCEntryMergeLayer, "- v"}, {kPCMenuView, kPCEntryZoomIn, "- v"},
        {kPCMenuWindow, kPCEntryNavigator, "- v"}, {kPCMenuMask, kPCEntryInvertMask, "- v"},
        {kPCMenuHelp, kPCEntryShowLog, "- v"}, // no plug-in here: its handlers are missing
    };
    for (const auto& r : rules) {
        f.menus->refreshMenu(r.menu);
        EXPECT_EQ(f.menus->itemState(r.entry), r.state) << r.entry;
    }
    // The View menu itself goes off with no photo to view.
    EXPECT_FALSE(f.menus->view()->menus().value(kPCMenuView)->isEnabled());
    // A document-less module is all disabled; enabling brings the menus back.
    f.menus->setAllMenusEnabled(false);
    for (QMenu* m : f.menus->view()->menus())
        EXPECT_FALSE(m->isEnabled()) << m->title().toStdString();
    f.menus->setAllMenusEnabled(true);
    EXPECT_TRUE(f.menus->view()->menus().value(kPCMenuEdit)->isEnabled());
}

// Edit > Delete sends the filmstrip's selection to the file operations
// (never onto the photo's undo stack), Undo Delete and Redo Delete step the
// file operations' own stack, and Solo Mode and Auto Advance show the
// settings they share with the other modules.
TEST(PCMenus, DeleteUndoDeleteSoloAndAutoAdvanceFollowTheirState) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    ASSERT_EQ(f.menus->installMenus(), 0);
    const auto state = [&](int menu, int id) {
        f.menus->refreshMenu(menu);
        return f.menus->itemState(id);
    };
    // Delete needs the filmstrip shown with a current photo (the place the
    // strip's photos come from is no photo), and no cloud-sync photo
    // (origin 2) among the current and the selected ones.
    const VXExploreKey photo(QStringLiteral("2:photo")), other(QStringLiteral("3:photo"));
    const VXExploreKey synced(QStringLiteral("4:photo"), 2);
    const struct {
        bool expanded;
        VXExploreKey current;
        QList<VXExploreKey> selected;
        const char* state;
    } deletes[] = {
        {false, photo, {photo}, "- v"},       {true, VXExploreKey(), {}, "- v"},
        {true, synced, {synced}, "- v"},      {true, photo, {photo, synced}, "- v"},
        {true, photo, {photo, other}, "e v"}, {true, photo, {photo}, "e v"},
    };
    for (const auto& d : deletes) {
        f.host.strip.expanded = d.expanded;
        f.host.strip.current = d.current;
        f.host.strip.selected = d.selected;
        EXPECT_EQ(state(kPCMenuEdit, kPCEntryDelete), d.state)
            << d.expanded << d.current.value().toStdString() << d.selected.size();
    }
    ASSERT_TRUE(f.menus->triggerItem(kPCEntryDelete));
    EXPECT_EQ(f.host.strip.deletes, 1);
    EXPECT_FALSE(f.host.strip.currentOnly) << "the whole selection";
    EXPECT_EQ(f.host.strip.deleteStack, nullptr);
    EXPECT_EQ(f.undo.count(), 0);
    // Not while a mode other than editing runs.
    f.controller.setMode(1);
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryDelete), "- v");
    f.controller.setMode(0);

    QUndoStack* ops = SXFileOpService::instance()->undoStack();
    ops->clear();
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryUndoDelete), "- v");
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryRedoDelete), "- v");
    ops->push(new Step);
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryUndoDelete), "e v");
    ASSERT_TRUE(f.menus->triggerItem(kPCEntryUndoDelete));
    EXPECT_EQ(ops->index(), 0);
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryUndoDelete), "- v");
    EXPECT_EQ(state(kPCMenuEdit, kPCEntryRedoDelete), "e v");
    ASSERT_TRUE(f.menus->triggerItem(kPCEntryRedoDelete));
    EXPECT_EQ(ops->index(), 1);
    EXPECT_EQ(f.undo.count(), 0) << "the photo's own stack is not touched";
    ops->clear();

    SXSettings* settings = SXSettings::sharedInstance();
    const bool solo = settings->soloMode();
    EXPECT_EQ(state(kPCMenuWindow, kPCEntrySoloMode), solo ? "ecv" : "e-v");
    ASSERT_TRUE(f.menus->triggerItem(kPCEntrySoloMode));
    EXPECT_EQ(settings->soloMode(), !solo);
    EXPECT_EQ(f.host.soloPanes, !solo);
    EXPECT_EQ(state(kPCMenuWindow, kPCEntrySoloMode), !solo ? "ecv" : "e-v");
    ASSERT_TRUE(f.menus->triggerItem(kPCEntrySoloMode));
    EXPECT_EQ(settings->soloMode(), solo);

    // Auto Advance shows browse's setting (changed there too) and flips it.
    const bool advance = settings->browseDoAutoAdvance();
    EXPECT_EQ(state(kPCMenuPhoto, kPCEntryAutoAdvance), advance ? "ecv" : "e-v");
    settings->setBrowseDoAutoAdvance(!advance);
    EXPECT_EQ(state(kPCMenuPhoto, kPCEntryAutoAdvance), !advance ? "ecv" : "e-v");
    ASSERT_TRUE(f.menus->triggerItem(kPCEntryAutoAdvance));
    EXPECT_EQ(settings->browseDoAutoAdvance(), advance);
}

// View > Preset Browser switches both browsers and shows the presets
// browser's state; Window > Open Quick View Browser opens the quick view of
// the browser whose tab is selected, only while that one offers it.
TEST(PCMenus, PresetBrowserViewsAndTheQuickViewFollowTheBrowsers) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    ASSERT_EQ(f.menus->installMenus(), 0);
    f.controller.setDocumentEnabled(true);
    const struct {
        int entry;
        int32_t view, columns;
    } steps[] = {
        {kPCEntryBrowserList, 1, 0},       {kPCEntryBrowserThreeColumns, 1, 3},
        {kPCEntryBrowserTwoColumns, 1, 2}, {kPCEntryBrowserThumbnail, 0, 2},
        {kPCEntryBrowserOneColumn, 0, 1},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(f.menus->triggerItem(step.entry)) << step.entry;
        for (Browser* b : {&f.host.presets, &f.host.filters}) {
            EXPECT_EQ(b->view, step.view) << step.entry;
            EXPECT_EQ(b->columns, step.columns) << step.entry;
        }
    }
    // (Their check marks follow the presets browser once a photo is open:
    // the edit module's application test.)
    PCMenuView* view = f.menus->view();
    // The quick view: the selected tab's browser, ready (1) only.
    const struct {
        const char* tab;
        int32_t presets, filters;
        bool enabled;
    } quick[] = {
        {"Presets", 1, 0, true}, {"Presets", 2, 1, false}, {"Presets", 0, 1, false},
        {"Filters", 0, 1, true}, {"Filters", 1, 2, false},
    };
    for (const auto& q : quick) {
        f.host.selectedTab = QString::fromLatin1(q.tab);
        f.host.presets.state = q.presets;
        f.host.filters.state = q.filters;
        EXPECT_EQ(f.controller.canShowQuickViewBrowser(), q.enabled) << q.tab << q.presets << q.filters;
        view->validateWindowMenu();
        EXPECT_EQ(view->actions().value(kPCEntryOpenQuickViewBrowser)->isEnabled(), q.enabled)
            << q.tab << q.presets << q.filters;
    }
    f.host.filters.state = 1;
    for (const char* tab : {"Filters", "Presets"}) {
        f.host.selectedTab = QString::fromLatin1(tab);
        f.host.presets.state = 1;
        view->validateWindowMenu();
        ASSERT_TRUE(f.menus->triggerItem(kPCEntryOpenQuickViewBrowser)) << tab;
    }
    EXPECT_EQ(f.host.filters.launches, 1);
    EXPECT_EQ(f.host.presets.launches, 1);
}

// After a delete the module moves to the next photo left after the first
// deleted one in browse's order, to the nearest before it when none is left
// after it, nowhere when none is left (keys a to e in order; the deleted ones
// need not be neighbours).
TEST(PCMenus, TheNextPhotoAfterADeleteFollowsBrowsesOrder) {
    QList<VXExploreKey> order;
    for (const char* k : {"a", "b", "c", "d", "e"})
        order << VXExploreKey(QString::fromLatin1(k));
    const struct {
        const char* gone;
        const char* next;
    } cases[] = {{"a", "b"},  {"c", "d"},   {"e", "d"},    {"bd", "c"}, {"bc", "d"},
                 {"de", "c"}, {"ace", "b"}, {"abcde", ""}, {"x", ""},   {"", ""}};
    for (const auto& c : cases) {
        QList<VXExploreKey> gone;
        for (const char* g = c.gone; *g; ++g)
            gone << VXExploreKey(QString(QChar::fromLatin1(*g)));
        EXPECT_EQ(PCController::nextPhotoAfter(order, gone).value(), QString::fromLatin1(c.next)) << c.gone;
    }
}

// A JPEG 2000 proxy is proposed under the photo's name with the quality;
// another compression under the plain name.
TEST(PCMenus, TheProxyIsProposedUnderThePhotosNameAndQuality) {
    EXPECT_EQ(PCController::proxyFileName("IMG_1", PCController::kProxyCompressionJpeg2000, 80),
              "IMG_1-JPEG2000-80");
    EXPECT_EQ(PCController::proxyFileName("IMG_1", 0, 80), "IMG_1");
}

TEST(PCMenus, DestroyingForgetsEveryEntry) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    ASSERT_EQ(f.menus->installMenus(), 0);
    f.menus->destroyMenus();
    EXPECT_TRUE(f.menus->view()->actions().isEmpty());
    EXPECT_TRUE(f.menus->view()->menus().isEmpty());
    // What used to touch deleted entries now finds none.
    f.menus->view()->enableMenuRange(true);
    f.menus->validateEditMenu();
    EXPECT_EQ(f.host.removed.size(), f.host.added.size()) << "destroying took them off the bar first";
    ASSERT_EQ(f.menus->createMenus(), 0);
    EXPECT_FALSE(f.menus->view()->actions().isEmpty());
}

TEST(PCMenus, FiltersProfilesAndIntentAreFilledWhenTheyOpen) {
    Fixture f("<------,01,03,00,------>");
    ASSERT_EQ(f.menus->createMenus(), 0);
    PCMenuView* view = f.menus->view();
    // One entry per category of the filter manager (a submenu of its
    // filters), or one disabled line without filters.
    QMenu* filters = view->menus().value(kPCMenuFilters);
    ASSERT_TRUE(filters);
    emit filters->aboutToShow();
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    if (mgr->hasPlugins()) {
        const QMap<QString, QStringList> byCategory = mgr->filtersByCategory();
        ASSERT_EQ(filters->actions().size(), byCategory.size());
        EXPECT_EQ(filters->actions().first()->text(), byCategory.firstKey());
    } else {
        ASSERT_EQ(filters->actions().size(), 1);
        EXPECT_EQ(filters->actions().first()->text(), "No Filters Found");
        EXPECT_FALSE(filters->actions().first()->isEnabled());
    }
    // Intent: rebuilt on each opening, the host's intent checked.
    QMenu* intent = view->menus().value(kPCMenuIntent);
    for (int round = 0; round < 2; ++round) {
        emit intent->aboutToShow();
        ASSERT_EQ(intent->actions().size(), 2);
    }
    EXPECT_TRUE(intent->actions().at(0)->isChecked());
    intent->actions().at(1)->trigger();
    EXPECT_EQ(f.host.intent, 2);
    emit intent->aboutToShow();
    EXPECT_TRUE(intent->actions().at(1)->isChecked());
    EXPECT_FALSE(intent->actions().at(0)->isChecked());
    // Profiles: opened twice, the same entries once, ending with the import.
    QMenu* profiles = view->menus().value(kPCMenuProfiles);
    emit profiles->aboutToShow();
    const int first = profiles->actions().size();
    emit profiles->aboutToShow();
    EXPECT_EQ(profiles->actions().size(), first);
    EXPECT_EQ(profiles->actions().last()->text(), "Import Color Profile...");
}

// The soft proof's Profiles menu lists a printer profile of the colour
// folders once, among the installed ones; after a separator stand only the
// printer profiles the system's colour manager keeps outside the folders.
TEST(SXUtilsMenus, TheProfilesMenuListsEachPrinterProfileOnce) {
    const QString inFolder = scalora_test::installProfile("FolderPress.icc", kVXColorProfileAdobeRGB, "prtr");
    ASSERT_FALSE(inFolder.isEmpty());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString managed = scalora_test::installProfile("Managed.icc", kVXColorProfileProPhoto, "prtr");
    ASSERT_FALSE(managed.isEmpty());
    const QString managedPath = elsewhere.path() + "/Managed.icc";
    ASSERT_TRUE(QFile::rename(scalora_test::userColorFolder() + "/Managed.icc", managedPath));
    VXColorProfileSetSystemPrinterSource([&] { return std::vector<std::string>{managedPath.toStdString()}; });

    QMenu menu;
    QStringList chosen;
    SXUtils::fillProfilesMenu(
        &menu, inFolder, true, true, [&](const QString& name) { chosen << name; }, nullptr);
    QStringList texts;
    int separators = 0, managedAfterSeparator = 0;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        texts << a->text();
        if (a->text() == managed && separators == 1) ++managedAfterSeparator;
    }
    EXPECT_EQ(texts.count(inFolder), 1) << texts.join(", ").toStdString();
    EXPECT_EQ(texts.count(managed), 1) << texts.join(", ").toStdString();
    EXPECT_EQ(managedAfterSeparator, 1) << "the colour manager's profile stands apart";
    EXPECT_EQ(texts.last(), "Import Color Profile...");
    for (QAction* a : menu.actions())
        if (a->text() == inFolder) {
            EXPECT_TRUE(a->isChecked());
            a->trigger();
        }
    EXPECT_EQ(chosen, QStringList{inFolder});

    VXColorProfileSetSystemPrinterSource(nullptr);
    scalora_test::removeInstalledProfiles();
}

TEST(SXUtilsMenus, ExportWithPresetIsRefilledAndRunsTheChosenPreset) {
    QMenu parent;
    QList<QPair<QString, QString>> presets;
    std::string chosen;
    QMenu* menu = SXUtils::createExportWithPresetMenu(
        &parent, [&] { return presets; }, [&](const std::string& id) { chosen = id; });
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parent(), &parent);
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(menu->actions().first()->isEnabled()) << "no presets: one disabled line";
    presets = {{"id-web", "Web"}, {"id-print", "Print"}};
    EXPECT_TRUE(SXUtils::refillExportWithPresetMenu(menu));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), "Print");
    menu->actions().at(1)->trigger();
    EXPECT_EQ(chosen, "id-print");
    QMenu other;
    EXPECT_FALSE(SXUtils::refillExportWithPresetMenu(&other));
}

// A right-click on a filter's masking options (the pane asks the module
// for its masking context menu) gets the Mask menu itself, made on demand,
// whose entries act on the target filter the pane sets first. The module
// handed the panes nothing, so nothing opened.
TEST(PCMenus, TheMaskingOptionsContextMenuIsTheMaskMenu) {
    Fixture f("<------,01,03,00,------>");
    QMenu* menu = f.controller.menuControllerAction(QPoint(10, 10));
    ASSERT_NE(nullptr, menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    for (const char* entry : {"Invert Mask", "Reset Mask", "Copy Mask", "Paste Mask",
                              "Create Luminosity Mask", "Create Sky Mask", "Show Mask"})
        EXPECT_TRUE(texts.contains(QLatin1String(entry))) << entry << " in " << texts.join('|').toStdString();
    // The same menu each time, the menu bar's own.
    EXPECT_EQ(menu, f.controller.menuControllerAction(QPoint()));
    EXPECT_EQ(menu, f.controller.menuController()->maskMenu());
}
