// The resize menus: what is built for the module, what the validation
// enables from the module's state, installing again without building again,
// and the soft-proofing submenus over real ICC files.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "gxmenus_fakes.h"
#include "log_capture.h"
#include "vx/framework/VXMenuText.h"
#include "vx/imaging/VXColorProfile.h"

using namespace gxmenutest;

namespace {

// The controller keeps a pointer to the target, so the target is declared first: it is built
// before the controller and destroyed after it.
struct Menus {
    Target target;
    GXMenuController controller{&target};
    GXMenuView* view() { return controller.menuView(); }
    // Null for an entry that was not built, which the tests use to check that it was left out.
    // Check for null before using an id that depends on the configuration.
    QAction* entry(int id) { return view()->entry(id); }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function;
    // the calling test goes on. Target fields that decide what is built must be set before this
    // call, those that validation reads may be set after it.
    void open(bool install = true) {
        ASSERT_EQ(controller.createMenus(), kVXNoErr);
        if (install) {
            ASSERT_EQ(controller.installMenus(), kVXNoErr);
        }
    }
    // Emits the signal a menu sends just before it opens, which runs its validation without
    // putting a window on screen. The menu must have been built, as the pointer is used unchecked.
    void show(int menuId) { emit view()->menu(menuId)->aboutToShow(); }
};

} // namespace

// Runs with the default configuration. Manage Extras is in the expected list although the module
// has no such command: a missing command disables an entry but does not remove it.
TEST(GXMenus, TheSixMenusInTheirOrderWithTheirEntries) {
    Menus m;
    m.open();
    QStringList titles;
    // Read from the host's bar, not from the view's map, since the map also holds submenus and
    // does not show the order of installation.
    for (QMenu* menu : m.target.hostObject.bar)
        titles << menu->title();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Settings", "View", "Window", "Help"}));

    EXPECT_EQ(texts(m.view()->menu(kGXMenuFile)),
              (QStringList{"Done", "Cancel", "-", "Quick Export", "Export...", "> Export with Preset",
                           "Export with Previous", "-", "Manage Extras...", "-", "Exit"}));
    EXPECT_EQ(m.entry(kGXEntryApply)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    EXPECT_EQ(m.entry(kGXEntryExport)->shortcut(), QKeySequence(QStringLiteral("Shift+E")));
    EXPECT_EQ(m.entry(kGXEntryZoomIn)->shortcuts().size(), 2);
    // The photo-name entry closes the Window menu, after its own separator.
    const QList<QAction*> window = m.view()->menu(kGXMenuWindow)->actions();
    EXPECT_EQ(window.last(), m.view()->photoNameEntry());
    EXPECT_TRUE(window[window.size() - 2]->isSeparator());
    EXPECT_EQ(m.entry(kGXEntryMaximize)->text(), VXMenuText::text(VXMenuText::kWindowMenuMaximize));
    // Without automatic updates Help has no Check for Updates.
    EXPECT_EQ(m.entry(kGXEntryCheckForUpdates), nullptr);
    // The soft-proofing submenus are found by id in the view, although the bar checked above holds
    // just the six top-level menus.
    EXPECT_NE(m.view()->menu(kGXMenuProfiles), nullptr);
    EXPECT_NE(m.view()->menu(kGXMenuIntent), nullptr);
}

// The three settings are made before open(), because they decide what is built. Against the
// default File menu, the Export entry, the preset submenu and Export with Previous are gone and a
// Print group is added, with single separators still between the groups.
TEST(GXMenus, ToolModeAndHostConfigurationLeaveEntriesOut) {
    Menus m;
    m.target.tool = true;
    m.target.configuration.softProofing = false;
    m.target.configuration.print = true;
    m.open();
    EXPECT_EQ(texts(m.view()->menu(kGXMenuFile)),
              (QStringList{"Done", "Cancel", "-", "Quick Export", "-", "Print...", "-", "Manage Extras...",
                           "-", "Exit"}));
    for (int id : {kGXEntryExport, kGXEntryExportWithPrevious, kGXEntrySoftProofing, kGXEntryGamutWarning})
        EXPECT_EQ(m.entry(id), nullptr) << id;
    EXPECT_EQ(m.view()->menu(kGXMenuProfiles), nullptr);
    // The File validation passes over what was not built.
    m.show(kGXMenuFile);
    EXPECT_EQ(m.entry(kGXEntryExport), nullptr);
}

// Each row gives the state to set up, then the enabled state expected of undo, redo, zoom and the
// clipping and proofing entries. The last two rows tell the crop flags apart: the crop tool alone
// turns zoom off, while undo and clipping stay on until crop mode is set as well.
TEST(GXMenus, ValidationFollowsTheUndoStackAndCropMode) {
    struct Row {
        bool cropMode, cropTool, undo, redo;
        bool undoOn, redoOn, zoomOn, clippingOn;
    } rows[] = {
        {false, false, false, false, false, false, true, true},
        {false, false, true, false, true, false, true, true},
        {false, false, true, true, true, true, true, true},
        {true, true, true, true, false, false, false, false}, // the crop tool is active
        {false, true, true, false, true, false, false, true}, // crop tool current, stack not in crop mode
    };
    for (const Row& r : rows) {
        // A new set per row, so neither steps on the undo stack nor enabled states carry over from
        // the row before.
        Menus m;
        m.open();
        if (r.undo || r.redo) m.target.undo.push(new Step());
        // For a redo row the stack gets two steps and takes one back: one step is left to undo and
        // one to redo. Such a row therefore has undo set too, as this set-up cannot give redo
        // alone.
        if (r.redo) {
            m.target.undo.push(new Step());
            m.target.undo.undo();
        }
        m.target.cropMode = r.cropMode;
        m.target.cropTool = r.cropTool;
        // The crop flags changed without a signal, so both menus must be opened for their entries
        // to follow.
        m.show(kGXMenuEdit);
        m.show(kGXMenuView);
        const std::string row =
            ::testing::PrintToString(std::vector<bool>{r.cropMode, r.cropTool, r.undo, r.redo});
        EXPECT_EQ(m.entry(kGXEntryUndo)->isEnabled(), r.undoOn) << row;
        EXPECT_EQ(m.entry(kGXEntryRedo)->isEnabled(), r.redoOn) << row;
        // Cut, Copy and Paste stay disabled in every row, whatever the undo stack and crop flags
        // say.
        for (int id : {kGXEntryCut, kGXEntryCopy, kGXEntryPaste})
            EXPECT_FALSE(m.entry(id)->isEnabled()) << row;
        for (int id : {kGXEntryZoomIn, kGXEntryZoomOut, kGXEntryFitToScreen, kGXEntryActualPixels})
            EXPECT_EQ(m.entry(id)->isEnabled(), r.zoomOn) << row << id;
        for (int id :
             {kGXEntryShowClipping, kGXEntrySoftProofing, kGXEntryGamutWarning, kGXEntrySimulatePaperAndInk})
            EXPECT_EQ(m.entry(id)->isEnabled(), r.clippingOn) << row << id;
    }
}

// Export with Previous needs both an allowed export and a preset in these rows, while Quick Export
// and Export need only the permission. In the third row a preset exists but export is not allowed,
// so its entry is listed yet disabled.
TEST(GXMenus, ExportEntriesFollowTheRunAndThePresets) {
    struct Row {
        bool allowed;
        bool presets;
        bool quickOn, previousOn;
    } rows[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, false}};
    for (const Row& r : rows) {
        Menus m;
        if (r.presets) m.target.presets = {{QStringLiteral("p1"), QStringLiteral("Web")}};
        m.open();
        // Set after the menus are built: the permission is asked for at validation, so a change
        // must take effect the next time the File menu opens.
        m.target.exportOK = r.allowed;
        m.show(kGXMenuFile);
        QMenu* presets = m.view()->menu(kGXMenuExportWithPreset);
        // Filled when the File menu opens, so the submenu has entries to
        // open with: the presets, else one disabled line that says so.
        ASSERT_EQ(presets->actions().size(), 1);
        EXPECT_EQ(presets->actions().first()->text(),
                  r.presets ? QStringLiteral("Web") : QStringLiteral("No Export Presets"));
        // Opening the submenu itself must leave the states checked below as they should be, not
        // just opening its parent.
        emit presets->aboutToShow();
        EXPECT_EQ(m.entry(kGXEntryQuickExport)->isEnabled(), r.quickOn);
        EXPECT_EQ(m.entry(kGXEntryExport)->isEnabled(), r.quickOn);
        EXPECT_EQ(m.entry(kGXEntryExportWithPrevious)->isEnabled(), r.previousOn);
        EXPECT_EQ(presets->isEnabled(), r.allowed);
        for (QAction* a : presets->actions())
            EXPECT_EQ(a->isEnabled(), r.allowed && r.presets);
        // The command receives the id "p1", not the visible name "Web".
        if (r.presets && r.allowed) {
            presets->actions().first()->trigger();
            EXPECT_EQ(m.target.commands.presetsExported, QStringList{"p1"});
        }
    }
}

TEST(GXMenus, InstalledAgainWithoutBeingBuiltAgain) {
    Menus m;
    m.open();
    // Copies of the maps from before the rounds. Comparing them at the end compares pointers, so
    // equality means the same menu and action objects are still in use.
    const QMap<int, QMenu*> menus = m.view()->menus();
    const QMap<int, QAction*> entries = m.view()->entries();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(m.controller.removeMenus(), kVXNoErr);
        EXPECT_TRUE(m.target.hostObject.bar.isEmpty());
        // Removed menus keep their entries; their shortcuts are off the bar.
        EXPECT_TRUE(m.entry(kGXEntryZoomIn)->shortcuts().isEmpty());
        EXPECT_FALSE(m.entry(kGXEntryPreferences)->isEnabled());
        // Called on menus that already exist: it must succeed and keep them, not build a second
        // set.
        ASSERT_EQ(m.controller.createMenus(), kVXNoErr);
        ASSERT_EQ(m.controller.installMenus(), kVXNoErr);
    }
    EXPECT_EQ(m.view()->menus(), menus);
    EXPECT_EQ(m.view()->entries(), entries);
    EXPECT_EQ(m.target.hostObject.bar.size(), 6);
    // Three rounds that each take six menus off the bar: 3 x 6 = 18.
    EXPECT_EQ(m.target.hostObject.removals, 18);
    // Zoom In has its two keys again on every return to the module.
    EXPECT_EQ(m.entry(kGXEntryZoomIn)->shortcuts().size(), 2);
    EXPECT_TRUE(m.entry(kGXEntryPreferences)->isEnabled());
}

// With four installations in all, a connection added by each one would run the validation four
// times and ask 8 times instead of 2.
TEST(GXMenus, TheFileMenuValidationIsConnectedOnce) {
    Menus m;
    m.open();
    for (int round = 0; round < 3; ++round) {
        m.controller.removeMenus();
        m.controller.installMenus();
    }
    // Cleared here so that questions asked while opening or installing do not count, only those of
    // the one showing below.
    m.target.exportAllowedAsked = 0;
    m.show(kGXMenuFile);
    // One validation asks twice: the File entries and the preset submenu.
    EXPECT_EQ(m.target.exportAllowedAsked, 2);
}

TEST(GXMenus, PushingACommandValidatesTheEditMenuOnlyWhileInstalled) {
    Menus m;
    m.open();
    EXPECT_FALSE(m.entry(kGXEntryUndo)->isEnabled());
    m.target.undo.push(new Step());
    EXPECT_TRUE(m.entry(kGXEntryUndo)->isEnabled()) << "closed menu follows the stack";
    // The module's own request for validation must agree with the state the entry already has.
    emit m.target.commands.validateEditMenu();
    EXPECT_TRUE(m.entry(kGXEntryUndo)->isEnabled());
    // After the removal the stack is emptied, then given one step that is undone, so a redo is
    // available that the entry does not show yet.
    m.controller.removeMenus();
    m.target.undo.undo();
    m.target.undo.clear();
    m.target.undo.push(new Step());
    m.target.undo.undo();
    // Removed: nothing follows the stack until the next installation.
    EXPECT_FALSE(m.entry(kGXEntryRedo)->isEnabled());
    m.controller.installMenus();
    // Installing validates at once: Redo is right before the Edit menu has been opened.
    EXPECT_TRUE(m.entry(kGXEntryRedo)->isEnabled());
}

// Covers the three destinations of an entry: the module's commands, the view and the host.
TEST(GXMenus, EntriesReachTheModuleAndAMissingCommandIsNeverOffered) {
    Menus m;
    m.open();
    m.entry(kGXEntryQuickExport)->trigger();
    m.entry(kGXEntryUndo)->trigger();
    m.entry(kGXEntryZoomIn)->trigger();
    EXPECT_EQ(m.target.commands.calls["onQuickExport"], 1);
    EXPECT_EQ(m.target.commands.calls["onUndoMenuSlot"], 1);
    EXPECT_EQ(m.target.viewObject.zoomIns, 1);
    // The module here has no onManageExtras: the entry is disabled when it
    // is built and stays so through the File menu's validation and a new
    // installation (which enable the entries they know).
    EXPECT_FALSE(m.entry(kGXEntryManageExtras)->isEnabled());
    m.show(kGXMenuFile);
    EXPECT_FALSE(m.entry(kGXEntryManageExtras)->isEnabled());
    m.controller.removeMenus();
    m.controller.installMenus();
    EXPECT_FALSE(m.entry(kGXEntryManageExtras)->isEnabled());
    EXPECT_TRUE(m.entry(kGXEntryQuickExport)->isEnabled());
    // Host entries go to the host.
    m.entry(kGXEntrySoftProofing)->trigger();
    // Both flags start as false. Soft proofing flips its flag, so true at the end also rules out a
    // double call; the gamut entry has to hand over the new state itself.
    m.entry(kGXEntryGamutWarning)->trigger();
    EXPECT_TRUE(m.target.hostObject.proof);
    EXPECT_TRUE(m.target.hostObject.gamut);
}

TEST(GXMenus, WindowHelpAndBackgroundValidation) {
    // The last colour matches none of the four backgrounds, so no entry may stay checked from the
    // colour before it. The 0 works as "none" because it equals none of the ids compared below.
    struct Colour {
        QColor colour;
        int checked; // entry id, 0 for none
    } colours[] = {{QColor(0, 0, 0), kGXEntryBackgroundBlack},
                   {QColor(20, 20, 20), kGXEntryBackgroundDarkGray},
                   {QColor(128, 128, 128), kGXEntryBackgroundLightGray},
                   {QColor(255, 255, 255), kGXEntryBackgroundWhite},
                   {QColor(1, 2, 3), 0}};
    Menus m;
    m.open();
    for (const Colour& c : colours) {
        m.target.hostObject.background = c.colour;
        m.show(kGXMenuPreviewBackground);
        for (int id : {kGXEntryBackgroundBlack, kGXEntryBackgroundDarkGray, kGXEntryBackgroundLightGray,
                       kGXEntryBackgroundWhite})
            EXPECT_EQ(m.entry(id)->isChecked(), id == c.checked) << c.colour.name().toStdString() << id;
    }
    // With both panels collapsed, the entry that hides the panels is checked and the one for the
    // control panel is not.
    m.target.solo = true;
    m.target.hostObject.left = false;
    m.target.hostObject.right = false;
    m.show(kGXMenuWindow);
    EXPECT_EQ(m.view()->photoNameEntry()->text(), QStringLiteral("beach.jpg"));
    EXPECT_TRUE(m.entry(kGXEntrySoloMode)->isChecked());
    EXPECT_FALSE(m.entry(kGXEntryShowControlPanel)->isChecked());
    EXPECT_TRUE(m.entry(kGXEntryHidePanels)->isChecked());
    m.show(kGXMenuHelp);
    EXPECT_EQ(m.entry(kGXEntryAbout)->text(), QStringLiteral("About Scalora"));
    EXPECT_EQ(m.entry(kGXEntryOnlineHelp)->text(), QStringLiteral("Scalora Online Help..."));
}

// Only intent 1 marks the first entry; 0, 2 and 3 all mark the second. The other entry must not
// even be checkable, which is stricter than being unchecked.
TEST(GXMenus, IntentSubmenuMarksTheCurrentIntent) {
    const struct {
        int intent;
        int marked; // 0 perceptual, 1 relative
    } rows[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}};
    Menus m;
    m.open();
    QMenu* intent = m.view()->menu(kGXMenuIntent);
    for (const auto& r : rows) {
        m.target.hostObject.intent = r.intent;
        emit intent->aboutToShow();
        // Fetched again after each showing, so the checks do not hold actions from an earlier
        // filling of the submenu.
        const QList<QAction*> a = intent->actions();
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(a[r.marked]->isChecked(), true) << r.intent;
        EXPECT_FALSE(a[1 - r.marked]->isCheckable()) << r.intent;
    }
    // The last row left the intent at 3, so the 1 expected next can only come from this click.
    intent->actions().first()->trigger();
    EXPECT_EQ(m.target.hostObject.intent, 1);
}

TEST(GXMenus, ProfilesSubmenuListsTheInstalledProfilesAndACancelledImportChangesNothing) {
    // Two real ICC files in the user's colour folder.
    const std::filesystem::path folder =
        std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "color/icc";
    // XDG_DATA_HOME has to point to a scratch directory, as the whole color/icc folder below it is
    // deleted at the end of the test.
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (uint32_t code : {kVXColorProfileAdobeRGB, kVXColorProfileProPhoto}) {
        VXColorProfileOwner p;
        ASSERT_EQ(VXColorProfileCreateStandard(code, p.out()), kVXNoErr);
        size_t size = 0;
        const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the submenu looks for it.
        std::ofstream(folder / (std::to_string(code) + ".icc"), std::ios::binary)
            .write(reinterpret_cast<const char*>(icc), std::streamsize(size));
        // The display name is what the submenu lists and what the host stores as its profile.
        // names[0] belongs to the first code and names[1] to the second.
        names.push_back(VXColorProfileGetDisplayName(p.get()));
    }
    Menus m;
    m.open();
    m.target.hostObject.profile = QString::fromStdString(names[1]);
    m.target.docEnabled = false;
    QMenu* profiles = m.view()->menu(kGXMenuProfiles);
    emit profiles->aboutToShow();
    QStringList listed = texts(profiles);
    for (const std::string& n : names)
        EXPECT_TRUE(listed.contains(QString::fromStdString(n))) << n;
    // Only the tail is compared exactly; the two profiles are looked up by name above, since the
    // list may hold other entries too.
    EXPECT_EQ(listed.mid(listed.size() - 2), (QStringList{"-", "Import Color Profile..."}));
    int checkedCount = 0;
    for (QAction* a : profiles->actions()) {
        if (a->isChecked()) {
            ++checkedCount;
            EXPECT_EQ(a->text(), QString::fromStdString(names[1]));
        }
        // The import entry, last in the list, is left out of this check, as are the separators.
        if (!a->isSeparator() && a != profiles->actions().last()) {
            EXPECT_FALSE(a->isEnabled()) << "document disabled";
        }
    }
    EXPECT_EQ(checkedCount, 1);

    // Rebuilt at every showing, never doubled.
    emit profiles->aboutToShow();
    EXPECT_EQ(texts(profiles), listed);

    // A cancelled import changes nothing; a finished one is the new profile.
    m.target.importAnswer.clear();
    // Triggered with an empty answer. The import is asked for once, but the host's setter must not
    // be called, not even with the name it already has, which is why profileSets is checked beside
    // the name.
    profiles->actions().last()->trigger();
    EXPECT_EQ(m.target.ran["importColorProfile"], 1);
    EXPECT_EQ(m.target.hostObject.profileSets, 0);
    EXPECT_EQ(m.target.hostObject.profile, QString::fromStdString(names[1]));
    m.target.importAnswer = QStringLiteral("Imported");
    profiles->actions().last()->trigger();
    EXPECT_EQ(m.target.hostObject.profile, QStringLiteral("Imported"));

    // Choosing a listed profile proofs with it.
    for (QAction* a : profiles->actions())
        if (a->text() == QString::fromStdString(names[0])) a->trigger();
    EXPECT_EQ(m.target.hostObject.profile, QString::fromStdString(names[0]));
    std::filesystem::remove_all(folder);
}

TEST(GXMenus, SetMenusEnabledAndDestroy) {
    Menus m;
    m.open();
    m.controller.setMenusEnabled(false);
    // Goes through the view's whole map, so submenus have to be disabled along with the menus on
    // the bar.
    for (QMenu* menu : m.view()->menus())
        EXPECT_FALSE(menu->isEnabled());
    m.controller.setMenusEnabled(true);
    // A QPointer turns null when its menu is deleted, where a plain pointer would dangle. No event
    // loop runs before the check, so destroyMenus() must delete at once and not put it off.
    QPointer<QMenu> file = m.view()->menu(kGXMenuFile);
    ASSERT_EQ(m.controller.destroyMenus(), kVXNoErr);
    EXPECT_TRUE(file.isNull());
    EXPECT_TRUE(m.target.hostObject.bar.isEmpty()) << "destroyed menus are taken off the bar first";
    EXPECT_FALSE(m.controller.isCreated());
}
