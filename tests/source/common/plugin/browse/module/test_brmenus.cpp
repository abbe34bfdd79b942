// The browse menu bar under the browse plug-in and a host with a real menu
// bar: which menus and items this product and the suite get, in which
// order, with which keys; installing again reuses the menus; the refresh
// rules as tables over selection summaries and views; Edit following the
// undo stack while closed; a line edit with the focus; a user's key in
// place of a default; and what removing the menus leaves.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QUndoCommand>
#include <QVBoxLayout>

#include "brcontroller.h"
#include "brfakes.h"
#include "brmenucontroller.h"
#include "brmenuview.h"
#include "brplugin.h"
#include "log_capture.h"
#include "nimbrel_fake.h"
#include "sxhostconfig.h"
#include "sxexportmgr.h"
#include "vx/framework/VXNDService.h"
#include "sxexportparams2.h"
#include "sxsettings.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using V = BRMenuView;

// The fake host with a menu bar of its own in its window.
class MenuHost : public brtest::FakeHost {
public:
    // The base class is constructed first, so the window and its layout already exist here. The
    // bar and the line edit are children of that window and Qt deletes them with it; the two raw
    // pointers below just refer to them.
    MenuHost() {
        bar = new QMenuBar(window.get());
        edit = new QLineEdit(window.get());
        window->layout()->addWidget(edit);
    }
    // Counts calls, not distinct menus, so putting the same menu back raises the count again. The
    // action returned is the menu's own menuAction(), the one removeMenu() takes off the bar.
    QAction* addMenu(QMenu* menu) override {
        ++adds;
        return bar->addMenu(menu);
    }
    // Taking the action off the bar removes the title but leaves the QMenu alive, so a later
    // activation can add the same object again.
    void removeMenu(QMenu* menu) override {
        ++removes;
        bar->removeAction(menu->menuAction());
    }
    // Titles come in bar order, so comparing this list checks the order of the menus as well as
    // their presence.
    QStringList titles() const {
        QStringList out;
        for (QAction* a : bar->actions())
            out << a->text();
        return out;
    }
    QMenuBar* bar = nullptr;
    QLineEdit* edit = nullptr;
    int adds = 0;
    int removes = 0;
};

// Changes nothing in either direction. The tests need just a command on the stack, so that undo
// and redo become possible or impossible.
class MenuStep : public QUndoCommand {
public:
    void redo() override {}
    void undo() override {}
};

// The items of a menu (submenus' items after theirs) as "id:keys".
QStringList itemIds(const V& view, int menuId) {
    // The identifier must belong to a menu the view has, since the walk uses the looked-up pointer
    // unchecked. For the same reason tests ask menus().contains() when they expect a menu to be
    // absent.
    QStringList out;
    // A named std::function, not auto, because the lambda calls itself for submenus. Capturing by
    // reference is fine as it never runs after this function returns.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            const int id = view.idOfAction(a);
            QStringList keys;
            // PortableText spells keys the same on every platform and in every language, so the
            // expected strings can be literals such as "Ctrl+Shift+E".
            for (const QKeySequence& k : a->shortcuts())
                keys << k.toString(QKeySequence::PortableText);
            // An item without keys is just its number, "2". One with several keys joins them with
            // commas: item 62 with two shortcuts becomes "62:Ctrl++,Ctrl+=", so the order of the
            // shortcuts is compared too.
            out << QString::number(id) + (keys.isEmpty() ? QString() : ":" + keys.join(','));
            // The rating and colour submenus, in Photo and in the search part of View, count as
            // one entry each. Any other submenu is walked, and its items come directly after the
            // entry that opens it.
            if (a->menu() && id != V::kPhotoRatingMenu && id != V::kPhotoColorMenu &&
                id != V::kViewSearchByRatingMenu && id != V::kViewSearchByLabelMenu)
                walk(a->menu());
        }
    };
    walk(view.menus().value(menuId));
    return out;
}

// Each test gets its own host, plug-in and menus, already started and activated. What the tests
// share are the process-wide singletons (settings, shortcut manager, host configuration), so a
// test that changes one of these has to put it back.
class BrowseMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before startup because the tests compare English titles and item texts, and one
        // Window item is expected under English. A failed assertion further down in SetUp() keeps
        // the test body from running.
        SXSettings::sharedInstance()->setLanguage(QLocale::English, true);
        ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
        ASSERT_EQ(plugin.activate(run), kVXNoErr);
        ASSERT_NE(plugin.controller()->menuController(), nullptr);
        view = plugin.controller()->menuController()->menuView();
    }
    // Some tests deactivate the plug-in themselves, hence the check that it is still active. The
    // controller is checked for null too, because TearDown() also runs when SetUp() failed half
    // way.
    void TearDown() override {
        if (plugin.controller() && plugin.controller()->isActive()) plugin.deactivate(run, KMFExitMode(0));
    }
    // A missing item answers false just like a disabled one. A true result therefore proves that
    // the item exists and is enabled, while a false one does not tell the two cases apart.
    // checked() below works the same way.
    bool enabled(int id) const { return view->actions().value(id) && view->actions().value(id)->isEnabled(); }
    bool checked(int id) const { return view->actions().value(id) && view->actions().value(id)->isChecked(); }

    // Members are destroyed in reverse order, so the plug-in goes before the host whose window and
    // menu bar it was started with. Keep the host declared first.
    MenuHost host;
    BRPlugin plugin;
    KMFRunInfo run;
    V* view = nullptr;
};

// The fixture chooses no product, so this test depends on the shared host configuration describing
// the Resize product. The suite test at the end of the file loads that configuration again for
// this reason.
TEST_F(BrowseMenus, TheResizeProductsMenuBarInOrderWithItsItemsAndKeys) {
    EXPECT_EQ(host.titles(), (QStringList{"File", "Edit", "Album", "Photo", "View", "Window", "Help"}));
    EXPECT_FALSE(view->menus().contains(V::kMenuPluginService));
    EXPECT_FALSE(view->menus().contains(V::kMenuNimbrel));
    const QStringList file = itemIds(*view, V::kMenuFile);
    // "-1": the external editors' "Send to Other Application..." (their
    // items carry no identifier).
    EXPECT_EQ(file, (QStringList{"1:Ctrl+B", "2", "3", "5", "6", "7", "8", "9:Ctrl+Shift+E", "12", "-1", "14",
                                 "19:Shift+E", "20", "21", "22:Ctrl+P", "24", "23", "25:Ctrl+Q"}))
        << file.join(' ').toStdString();
    EXPECT_EQ(view->actions().value(V::kFileSinglePhoto)->text(), "Resize Single Photo...");
    EXPECT_EQ(itemIds(*view, V::kMenuEdit),
              (QStringList{"26:Ctrl+Z", "27:Ctrl+Shift+Z", "28:Ctrl+A", "29:Ctrl+D", "30:Ctrl+Shift+A",
                           "31:Ctrl+C", "32:Ctrl+V", "33", "34", "35:Del", "36", "37:Ctrl+,", "38"}));
    // Del is Edit > Delete's alone: in an album Backspace removes from it.
    EXPECT_EQ(itemIds(*view, V::kMenuAlbum), (QStringList{"39", "41", "42", "40", "179", "43:Backspace"}));
    EXPECT_EQ(itemIds(*view, V::kMenuPhoto),
              (QStringList{"45", "44", "46", "47:P", "48:X", "49:U", "50", "51:Ctrl+]", "52:Ctrl+[", "53",
                           "54", "55", "56", "57", "58", "59"}));
    const QStringList viewMenu = itemIds(*view, V::kMenuView);
    // The first seven entries are compared in order with their keys. The rest of this long menu is
    // checked by presence alone, so a reordering further down does not fail here.
    EXPECT_EQ(viewMenu.mid(0, 7), (QStringList{"60:+,=", "61:-", "62:Ctrl++,Ctrl+=", "63:Ctrl+-", "64:Ctrl+0",
                                               "65:Ctrl+1", "67"}));
    // Searching the joined text finds the number whatever keys follow it. The list's own
    // contains(), used on the next line, needs the whole entry, so "96:G" fails if the key
    // changes.
    EXPECT_FALSE(viewMenu.join(' ').contains("106")) << "no preset browser submenu in this product";
    EXPECT_TRUE(viewMenu.contains("96:G") && viewMenu.contains("100:M")) << viewMenu.join(' ').toStdString();
    const QStringList window = itemIds(*view, V::kMenuWindow);
    EXPECT_FALSE(window.join(' ').contains("129")) << "no dual mode outside the suite";
    EXPECT_FALSE(window.contains("144:Ctrl+5")) << "no tethered shooting in this product";
    EXPECT_TRUE(window.contains("149")) << "the bumper labels item under English";
    const QStringList help = itemIds(*view, V::kMenuHelp);
    EXPECT_EQ(help.mid(0, 4), (QStringList{"155", "153", "154", "156"}));
    EXPECT_TRUE(help.contains("162"));
    // Zoom items start disabled; Quick Export starts disabled.
    EXPECT_FALSE(enabled(V::kViewZoomIn));
    EXPECT_FALSE(enabled(V::kFileQuickExport));
}

TEST_F(BrowseMenus, InstallingAgainReusesTheSameMenusAndLeavingTakesThemOut) {
    // Keeps the pointers, not the titles, so that the comparison below can tell the same QMenu
    // objects from new ones with equal names.
    const QList<QMenu*> first = view->menus().values();
    EXPECT_EQ(host.adds, 7);
    // The view pointer from SetUp() is used after this, which relies on the menu controller and
    // its view living through a deactivation. Leaving takes the menus off the bar without
    // destroying them.
    ASSERT_EQ(plugin.deactivate(run, KMFExitMode(0)), kVXNoErr);
    EXPECT_TRUE(host.titles().isEmpty());
    EXPECT_EQ(host.removes, 7);
    // Several rounds, because one could not show a slow drift. Each activation must put the same
    // seven menus back in the same order, with the build count still at 1 from the activation in
    // SetUp().
    for (int visit = 0; visit < 3; ++visit) {
        ASSERT_EQ(plugin.activate(run), kVXNoErr);
        EXPECT_EQ(plugin.controller()->menuController()->buildCount(), 1);
        EXPECT_EQ(view->menus().values(), first);
        EXPECT_EQ(host.titles(), (QStringList{"File", "Edit", "Album", "Photo", "View", "Window", "Help"}));
        ASSERT_EQ(plugin.deactivate(run, KMFExitMode(0)), kVXNoErr);
    }
}

// Qt ignores the shortcut of a disabled action. If Undo were refreshed just when the menu opens,
// Ctrl+Z would do nothing after a first change, so the items must follow the stack with the menu
// closed.
TEST_F(BrowseMenus, EditFollowsAPushWhileTheMenuIsClosed) {
    ASSERT_FALSE(view->menus().value(V::kMenuEdit)->isVisible());
    // The one explicit refresh in this test. Every later change of the items has to come from the
    // stack itself.
    view->updateEditMenu();
    EXPECT_FALSE(enabled(V::kEditUndo));
    plugin.pushUndoCommand(new MenuStep());
    // With a single command the two items swap at each step: push gives Undo on and Redo off,
    // undoing gives off and on, redoing gives on and off again, and clearing the stack turns Undo
    // off.
    EXPECT_TRUE(enabled(V::kEditUndo));
    EXPECT_FALSE(enabled(V::kEditRedo));
    // Undo through the menu item: Redo follows at once.
    view->actions().value(V::kEditUndo)->trigger();
    EXPECT_FALSE(enabled(V::kEditUndo));
    EXPECT_TRUE(enabled(V::kEditRedo));
    // Redone elsewhere (a key, another caller): the items follow too.
    plugin.onRedoMenuSlot();
    EXPECT_TRUE(enabled(V::kEditUndo));
    EXPECT_FALSE(enabled(V::kEditRedo));
    plugin.clearUndoStack();
    EXPECT_FALSE(enabled(V::kEditUndo));
}

TEST_F(BrowseMenus, ALineEditWithTheFocusDisablesTheEditingItems) {
    // A widget gets the keyboard focus once its window is shown and active, and the activation
    // arrives as events; hence the show, the activation and the event processing, in this order.
    host.window->show();
    QApplication::setActiveWindow(host.window.get());
    host.edit->setFocus();
    QApplication::processEvents();
    // Some platforms never activate a test window. Skipping leaves the test body here, but
    // TearDown() still runs.
    if (QApplication::focusWidget() != host.edit) GTEST_SKIP() << "the platform gives no focus";
    // Reads the real state to see that the focus is noticed. The test then overwrites the
    // permissions by hand, so nothing except the focus can be what turns the items off.
    V::EditState st = view->editState();
    EXPECT_TRUE(st.lineEditFocus);
    // With everything else allowing them, the focus alone turns them off.
    st.canCopy = st.canPaste = st.canDelete = st.canRename = st.canAddSubfolder = st.canDeselect = true;
    st.clipboardCanPaste = true;
    st.selectedPathCount = 2;
    st.shownItemCount = 10; // two of ten selected: Select All has work
    view->applyEditMenu(st);
    for (int id : {V::kEditSelectAll, V::kEditCopy, V::kEditPaste, V::kEditDuplicate, V::kEditRename,
                   V::kEditDelete, V::kEditAddSubfolder, V::kEditDeselect})
        EXPECT_FALSE(enabled(id)) << id;
    // These three stay on with the focus in the line edit, so the rule covers a fixed group of
    // items and not the whole menu.
    for (int id : {V::kEditSelectNone, V::kEditPreferences, V::kEditKeyboardShortcuts})
        EXPECT_TRUE(enabled(id)) << id;
    // Just this one flag changes between the two rounds, so the items coming back proves that the
    // focus alone had disabled them.
    st.lineEditFocus = false;
    view->applyEditMenu(st);
    for (int id : {V::kEditSelectAll, V::kEditCopy, V::kEditPaste, V::kEditDuplicate, V::kEditRename,
                   V::kEditDelete, V::kEditAddSubfolder, V::kEditDeselect})
        EXPECT_TRUE(enabled(id)) << id;
    host.window->hide();
}

TEST_F(BrowseMenus, EditRulesOverSelections) {
    // Inputs come first, the last three columns are the expected states. Copy goes off for a photo
    // in the extras folder or a source that cannot copy, while Duplicate stays on there; a version
    // is the reverse, Copy on and Duplicate off. Without a path all three are off, even though the
    // state allows deleting.
    struct Row {
        const char* what;
        int paths;
        bool inExtras, version, canCopy;
        bool copy, duplicate, del;
    } rows[] = {
        // Nothing to copy: off, saying why (it copied nothing before).
        {"nothing selected", 0, false, false, true, false, false, false},
        {"two photos", 2, false, false, true, true, true, true},
        {"one version", 1, false, true, true, true, false, true},
        {"a photo in the extras folder", 1, true, false, true, false, true, true},
        {"a source that copies nothing", 1, false, false, false, false, true, true},
        // Copy disabled before must come back once allowed again.
        {"two photos again", 2, false, false, true, true, true, true},
    };
    // The rows run on the same menus, so each refresh has to undo what the previous row left
    // behind. The state itself starts fresh in every round.
    for (const Row& r : rows) {
        V::EditState st;
        st.selectedPathCount = r.paths;
        st.anyPathInExtras = r.inExtras;
        st.singleLocationIsVersion = r.version;
        st.canCopy = r.canCopy;
        st.canPaste = st.canDelete = st.canRename = true;
        st.renameText = V::renameTextFor(0, r.paths);
        view->applyEditMenu(st);
        EXPECT_EQ(enabled(V::kEditCopy), r.copy) << r.what;
        if (r.paths == 0)
            EXPECT_EQ(view->actions().value(V::kEditCopy)->toolTip(), "Select the photos to copy") << r.what;
        EXPECT_EQ(enabled(V::kEditDuplicate), r.duplicate) << r.what;
        EXPECT_EQ(enabled(V::kEditDelete), r.del) << r.what;
    }
    // The arguments are folders first, then files. Only one kind selected names that kind in
    // singular or plural; a mix, as in (1, 1), gives the plain "Rename".
    EXPECT_EQ(V::renameTextFor(1, 0), "Rename Folder");
    EXPECT_EQ(V::renameTextFor(2, 0), "Rename Folders");
    EXPECT_EQ(V::renameTextFor(0, 1), "Rename File");
    EXPECT_EQ(V::renameTextFor(0, 3), "Rename Files");
    EXPECT_EQ(V::renameTextFor(1, 1), "Rename");
    V::EditState folder;
    folder.renameText = V::renameTextFor(1, 0);
    view->applyEditMenu(folder);
    EXPECT_EQ(view->actions().value(V::kEditRename)->text(), "Rename Folder");
}

TEST_F(BrowseMenus, FileRulesOverSelectionsAndHosts) {
    // Quick Export needs the right host, exactly one photo and a valid preview. Export also takes
    // two photos or a folder, but not under an image editor. Print works under either host but
    // needs a photo, so a folder alone leaves it off. A failed preview turns all three off.
    struct Row {
        const char* what;
        bool host;
        int photos, containers;
        bool singleContainer, previewsValid;
        bool quick, exportAll, print;
    } rows[] = {
        {"one photo, alone", true, 1, 0, false, true, true, true, true},
        {"two photos", true, 2, 0, false, true, false, true, true},
        {"one photo from an image editor", false, 1, 0, false, true, false, false, true},
        {"one folder", true, 0, 1, true, true, false, true, false},
        {"one photo whose preview failed", true, 1, 0, false, false, false, false, false},
        {"nothing", true, 0, 0, false, true, false, false, false},
    };
    for (const Row& r : rows) {
        V::FileState st;
        st.standaloneOrCatalogHost = r.host;
        st.s.photoCount = r.photos;
        st.s.containerCount = r.containers;
        // Selected is the sum of photos and containers and all photos count as supported, so no
        // row fails because of counts that contradict each other.
        st.s.selectedCount = r.photos + r.containers;
        st.s.supportedCount = r.photos;
        st.s.singleContainer = r.singleContainer;
        st.s.allPreviewsValid = r.previewsValid;
        view->applyFileMenu(st);
        EXPECT_EQ(enabled(V::kFileQuickExport), r.quick) << r.what;
        EXPECT_EQ(enabled(V::kFileExport), r.exportAll) << r.what;
        EXPECT_EQ(enabled(V::kFilePrint), r.print) << r.what;
    }
    // Everything else keeps its default value, so the check mark follows this setting and does not
    // need a selection.
    V::FileState grouped;
    grouped.groupRawPlusJpg = true;
    view->applyFileMenu(grouped);
    EXPECT_TRUE(checked(V::kFileGroupRawPlusJpg));
}

TEST_F(BrowseMenus, SendToFollowsTheSelectionAndTheSource) {
    QMenu* file = view->menus().value(V::kMenuFile);
    ASSERT_NE(file, nullptr);
    QAction* other = nullptr;
    // The item has no identifier of its own (itemIds() shows it as "-1"), so it cannot be looked
    // up in actions() and is found by its English text.
    for (QAction* a : file->actions())
        if (a->text() == "Send to Other Application...") other = a;
    ASSERT_NE(other, nullptr) << "the external editors' items are in the File menu";
    // On, off and on again: the last round shows that a disabled item recovers when a photo is
    // selected once more.
    for (const bool on : {true, false, true}) {
        V::FileState st;
        st.s.photoCount = on ? 1 : 0;
        st.canSendTo = on;
        view->applyFileMenu(st);
        EXPECT_EQ(other->isEnabled(), on);
    }
    // Refreshed for real with nothing selected: off again.
    view->updateFileMenu();
    EXPECT_FALSE(other->isEnabled());
}

TEST_F(BrowseMenus, AlbumRulesOverViews) {
    // Rename and Delete are on for any kind of album unless it is temporary, and off in a folder.
    // Remove needs at least one supported photo in an ordinary or Nimbrel album and stays off in
    // smart albums. Edit Smart Album needs one that is editable and not temporary.
    struct Row {
        BRViewStrategyType type;
        int supported;
        bool temporary;
        bool editable; // one of the catalog's smart albums shows
        bool renameDelete, remove, edit;
    } rows[] = {
        {kBRViewStrategyFolder, 3, false, false, false, false, false},
        {kBRViewStrategyAlbum, 0, false, false, true, false, false},
        {kBRViewStrategyAlbum, 2, false, false, true, true, false},
        {kBRViewStrategyNimbrelAlbum, 1, false, false, true, true, false},
        {kBRViewStrategySmartAlbum, 2, false, true, true, false, true},
        {kBRViewStrategySmartAlbum, 2, false, false, true, false, false}, // a date album
        {kBRViewStrategySmartAlbum, 2, true, true, false, false, false},
    };
    for (const Row& r : rows) {
        // The braces fill the state by position: view type, supported count, temporary, editable.
        // Reordering the fields of that struct could swap the two flags here without a compile
        // error.
        view->applyAlbumMenu({r.type, r.supported, r.temporary, r.editable});
        EXPECT_EQ(enabled(V::kAlbumRename), r.renameDelete) << r.type;
        EXPECT_EQ(enabled(V::kAlbumDelete), r.renameDelete) << r.type;
        EXPECT_EQ(enabled(V::kAlbumRemoveFrom), r.remove) << r.type;
        EXPECT_EQ(enabled(V::kAlbumEditSmartAlbum), r.edit) << r.type;
        EXPECT_TRUE(enabled(V::kAlbumCreate));
        EXPECT_TRUE(enabled(V::kAlbumNewSmartAlbum));
    }
}

TEST_F(BrowseMenus, PhotoRulesOverSelections) {
    // Each row after the first two isolates one reason for an item to be off: Photoshop files
    // alone stop rotating, a folder in the selection stops the capture date, versions alone stop
    // embedding metadata, and the detail view stops refreshing the preview. Three plain photos
    // allow everything.
    struct Row {
        const char* what;
        int photos, supported, containers, photoshop, versions;
        bool detail;
        bool rating, rotate, captureDate, embed, refresh;
    } rows[] = {
        {"nothing", 0, 0, 0, 0, 0, false, false, false, false, false, false},
        {"three photos", 3, 3, 0, 0, 0, false, true, true, true, true, true},
        {"Photoshop files only", 2, 2, 0, 2, 0, false, true, false, true, true, true},
        {"a photo and a folder", 1, 1, 1, 0, 0, false, true, true, false, true, true},
        {"versions only", 2, 2, 0, 0, 2, false, true, true, true, false, true},
        {"a photo in the detail view", 1, 1, 0, 0, 0, true, true, true, true, true, false},
    };
    for (const Row& r : rows) {
        V::PhotoState st;
        st.s.photoCount = r.photos;
        st.s.supportedCount = r.supported;
        st.s.containerCount = r.containers;
        // Set in every row, so an item that is off here is never off because of a failed preview.
        st.s.allPreviewsValid = true;
        st.photoshopCount = r.photoshop;
        st.type6Count = r.versions;
        st.detailOrCompare = r.detail;
        view->applyPhotoMenu(st);
        EXPECT_EQ(enabled(V::kPhotoRatingMenu), r.rating) << r.what;
        EXPECT_EQ(enabled(V::kPhotoRotateCW), r.rotate) << r.what;
        EXPECT_EQ(enabled(V::kPhotoRotateCCW), r.rotate) << r.what;
        EXPECT_EQ(enabled(V::kPhotoEditCaptureDate), r.captureDate) << r.what;
        EXPECT_EQ(enabled(V::kPhotoEmbedMetadata), r.embed) << r.what;
        EXPECT_EQ(enabled(V::kPhotoRefreshPreview), r.refresh) << r.what;
        // With photos it answers (it says when they carry no GPS); with
        // none it is off, saying why.
        EXPECT_EQ(enabled(V::kPhotoSetLocationFromGps), st.s.photoCount > 0) << r.what;
        if (st.s.photoCount <= 0)
            EXPECT_EQ(view->actions().value(V::kPhotoSetLocationFromGps)->toolTip(),
                      "Select the photos whose location to set")
                << r.what;
    }
}

TEST_F(BrowseMenus, ViewRulesOverViews) {
    // Bigger Thumbnails belongs to the grid. Zoom In needs a photo in the detail or compare view,
    // whereas Zoom Fit stays on in the detail view without one. The last column names the one view
    // mode that must carry the check mark.
    struct Row {
        const char* what;
        bool detail, compare, map;
        int photos, supported;
        bool bigger, zoomIn, fit, masks, photoView;
        int checkedMode;
    } rows[] = {
        {"grid, nothing selected", false, false, false, 0, 0, true, false, false, false, false,
         V::kViewModeThumbnail},
        {"map", false, false, true, 1, 1, false, false, false, false, true, V::kViewModeMap},
        {"detail without a photo", true, false, false, 0, 0, false, false, true, false, false,
         V::kViewModePhoto},
        {"detail with a photo", true, false, false, 1, 1, false, true, true, true, true, V::kViewModePhoto},
        {"compare", false, true, false, 2, 2, false, true, true, true, true, V::kViewModeCompare},
    };
    for (const Row& r : rows) {
        V::ViewState st;
        st.detail = r.detail;
        st.compare = r.compare;
        st.map = r.map;
        st.photoCount = r.photos;
        st.supportedCount = r.supported;
        // Allowed in every row, so Bigger Thumbnails being off in the map, detail and compare rows
        // comes from the view and not from a size limit.
        st.canEnlarge = st.canShrink = true;
        view->applyViewMenu(st);
        EXPECT_EQ(enabled(V::kViewBiggerThumbnails), r.bigger) << r.what;
        EXPECT_EQ(enabled(V::kViewZoomIn), r.zoomIn) << r.what;
        EXPECT_EQ(enabled(V::kViewZoomFit), r.fit) << r.what;
        // This item is hidden where it does not apply, not disabled, so visibility is what has to
        // be asked.
        EXPECT_EQ(view->actions().value(V::kViewShowClipping)->isVisible(), r.masks) << r.what;
        EXPECT_EQ(enabled(V::kViewModePhoto), r.photoView) << r.what;
        // The mode identifiers are consecutive, which the loop relies on. Comparing all of them
        // shows that exactly one mode is checked and that the previous row's mark is gone.
        for (int id = V::kViewModeThumbnail; id <= V::kViewModeMap; ++id)
            EXPECT_EQ(checked(id), id == r.checkedMode) << r.what << " " << id;
    }
    // Search, sort and background marks.
    V::ViewState st;
    st.filterPaneEnabled = true;
    // A rating of 3 with comparison 4 has to mark "greater or equal" and leave "equal" unmarked.
    // The like flag 4 in the next setting is the one for liked photos.
    st.searchRating = 3;
    st.searchRatingComparison = 4;
    st.searchLikeFlags = {4};
    st.hasSortParams = true;
    st.sortType = 3;
    st.sortAscending = false;
    st.customSortAllowed = false;
    // The background mark goes to the entry whose host colour equals the preview background. Here
    // (20, 20, 20) is the second colour, which is Dark Gray.
    st.hostColors[0] = QColor(0, 0, 0);
    st.hostColors[1] = QColor(20, 20, 20);
    st.hostColors[2] = QColor(128, 128, 128);
    st.hostColors[3] = QColor(255, 255, 255);
    st.previewBackground = QColor(20, 20, 20);
    view->applyViewMenu(st);
    // The text names what choosing the item will do, so it reads "Disable" while the search is
    // enabled and "Enable" once it is off.
    EXPECT_EQ(view->actions().value(V::kViewEnableAdvancedSearch)->text(), "Disable Advanced Search");
    EXPECT_TRUE(enabled(V::kViewSearchByRatingMenu));
    EXPECT_TRUE(checked(V::kViewRatingGreaterOrEqual));
    EXPECT_FALSE(checked(V::kViewRatingEqual));
    EXPECT_TRUE(checked(V::kViewLikesLiked));
    EXPECT_FALSE(checked(V::kViewLikesDisliked));
    EXPECT_TRUE(checked(V::kViewSortDateCaptured));
    EXPECT_FALSE(checked(V::kViewSortFileName));
    EXPECT_TRUE(checked(V::kViewSortDescending));
    EXPECT_FALSE(enabled(V::kViewSortCustom));
    EXPECT_TRUE(checked(V::kViewBackgroundDarkGray));
    st.filterPaneEnabled = false;
    // Equal to none of the four host colours. The menu must then show no mark at all, and not the
    // nearest colour; the Dark Gray mark from the refresh above has to disappear.
    st.previewBackground = QColor(1, 2, 3);
    view->applyViewMenu(st);
    EXPECT_EQ(view->actions().value(V::kViewEnableAdvancedSearch)->text(), "Enable Advanced Search");
    EXPECT_FALSE(enabled(V::kViewSearchByLikesMenu));
    EXPECT_FALSE(enabled(V::kViewResetAdvancedSearch));
    for (int id = V::kViewBackgroundBlack; id <= V::kViewBackgroundWhite; ++id)
        EXPECT_FALSE(checked(id)) << id;
}

TEST_F(BrowseMenus, WindowRulesOverSettingsAndPanels) {
    // Durations with an entry of their own mark it, and -1 marks Manual. Seven seconds has no
    // entry, so nothing may be checked, including the mark the row before has set.
    struct Row {
        int duration;
        bool left, right;
        int checkedDuration; // -100: none
    } rows[] = {
        {3, true, true, V::kWindowSlideshow3s},
        {10, false, true, V::kWindowSlideshow10s},
        {-1, false, false, V::kWindowSlideshowManual},
        {7, true, false, -100},
    };
    for (const Row& r : rows) {
        V::WindowState st;
        st.slideDuration = r.duration;
        st.leftPanelExpanded = r.left;
        st.rightPanelExpanded = r.right;
        view->applyWindowMenu(st);
        for (int id = V::kWindowSlideshow3s; id <= V::kWindowSlideshowManual; ++id)
            EXPECT_EQ(checked(id), id == r.checkedDuration) << r.duration;
        EXPECT_EQ(checked(V::kWindowBrowserPanel), r.left);
        EXPECT_EQ(checked(V::kWindowPhotoPanel), r.right);
        // Hide Panels is checked when both panels are collapsed. With one of them still open, as
        // in the second row, it stays unchecked.
        EXPECT_EQ(checked(V::kWindowHidePanels), !r.left && !r.right);
    }
    // The text and the enabled state are separate rules: a running slideshow changes the item to
    // "Stop Slideshow" even when the state also says that none can be started, which disables it.
    V::WindowState running;
    running.detail = true;
    running.slideshowRunning = true;
    running.canStartSlideshow = false;
    view->applyWindowMenu(running);
    EXPECT_EQ(view->actions().value(V::kWindowSlideshowStart)->text(), "Stop Slideshow");
    EXPECT_EQ(view->actions().value(V::kWindowInfo)->text(), "Info/Navigator");
    EXPECT_FALSE(enabled(V::kWindowSlideshowStart));
    V::WindowState unavailable;
    unavailable.slideshowAvailable = false;
    view->applyWindowMenu(unavailable);
    EXPECT_FALSE(enabled(V::kWindowSlideshowMenu));
}

TEST_F(BrowseMenus, HelpRulesOverSelectionAndModalWindows) {
    // Metadata needs exactly one selected key, so both none and two turn it off. About does not
    // look at the selection and is off just while a modal window is open.
    struct Row {
        int keys;
        bool modal;
        bool metadata, about;
    } rows[] = {{0, false, false, true}, {1, false, true, true}, {2, true, false, false}};
    for (const Row& r : rows) {
        view->applyHelpMenu({true, r.keys, r.modal});
        EXPECT_EQ(enabled(V::kHelpAbout), r.about);
        // The metadata items need not be in the menu. Without this question a missing item would
        // read as disabled and the row with one key would fail.
        if (view->hasAction(V::kHelpShowMetadata)) {
            EXPECT_EQ(enabled(V::kHelpShowMetadata), r.metadata);
            EXPECT_EQ(enabled(V::kHelpDumpMetadata), r.metadata);
        }
    }
}

TEST_F(BrowseMenus, AUsersKeyReplacesTheDefault) {
    // The manager is shared by the whole process, so the keys set here would reach later tests if
    // they were not put back at the end.
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    ASSERT_TRUE(shortcuts->isInitialized());
    QAction* rename = view->actions().value(V::kEditRename);
    QAction* thumbnails = view->actions().value(V::kViewModeThumbnail);
    EXPECT_TRUE(rename->shortcut().isEmpty());
    EXPECT_EQ(thumbnails->shortcut(), QKeySequence(Qt::Key_G));
    // No refresh of the menus follows: the actions have to pick up a changed key by themselves.
    shortcuts->setKeySequence(Varnel::kShortcutKeyRename, QKeySequence(Qt::Key_F2));
    shortcuts->setKeySequence(Varnel::kShortcutKeyViewModeThumbnail, QKeySequence(Qt::Key_T));
    EXPECT_EQ(rename->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(thumbnails->shortcut(), QKeySequence(Qt::Key_T));
    // Items keyed by their text follow a user's key for that text.
    shortcuts->setKeySequenceForText("Select All",
                                     QKeySequence(int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_A)));
    EXPECT_EQ(view->actions().value(V::kEditSelectAll)->shortcut(),
              QKeySequence(int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_A)));
    // Resetting by identifier returns to the default, which is no key for Rename and G for the
    // thumbnails. The item keyed by its text gets its default back by setting that sequence
    // explicitly.
    shortcuts->resetKeySequence(Varnel::kShortcutKeyRename);
    shortcuts->resetKeySequence(Varnel::kShortcutKeyViewModeThumbnail);
    shortcuts->setKeySequenceForText("Select All", VXKeySequence::kSelectAll);
    EXPECT_TRUE(rename->shortcut().isEmpty());
    EXPECT_EQ(thumbnails->shortcut(), QKeySequence(Qt::Key_G));
}

TEST_F(BrowseMenus, EveryItemReachesTheCommandItNames) {
    // In a dry run the commands are recorded instead of carried out, so triggering every item
    // opens no dialog and changes no file. The first takeRecorded() throws away whatever was
    // recorded earlier.
    BRMenuCommands::setDryRun(true);
    BRMenuCommands::takeRecorded();
    int routed = 0;
    for (auto it = view->actions().cbegin(); it != view->actions().cend(); ++it) {
        QAction* a = it.value();
        const QString command = a->property("brCommand").toString();
        // Left out are submenu titles, items without a command, those that name a controller slot,
        // and "editIn". The remaining items must record exactly the name they carry.
        if (a->menu() || command.isEmpty() || command.startsWith("BRController::onMenu") ||
            command == "editIn")
            continue;
        a->trigger();
        // A queued command that has not run yet would otherwise be recorded under the next item
        // and fail both.
        QApplication::processEvents(); // the queued ones
        const QStringList got = BRMenuCommands::takeRecorded();
        // Compares the whole list, so an item that runs the wrong command, none, or the right one
        // twice fails.
        EXPECT_EQ(got, QStringList{command}) << it.key();
        ++routed;
    }
    // The switch is static and would keep the commands of later tests from running. The loop uses
    // EXPECT and not ASSERT, so this line is reached even after a mismatch.
    BRMenuCommands::setDryRun(false);
    // Keeps the loop from passing by doing nothing: if the items lost their command names, all of
    // them would be skipped without a failure.
    EXPECT_GT(routed, 80);
}

TEST_F(BrowseMenus, ExportWithPresetListsTheStoredPresetsOnEveryOpening) {
    QMenu* presets = view->subMenus().value(V::kSubMenuExportWithPreset);
    ASSERT_NE(presets, nullptr);
    const auto texts = [&] {
        // The list is filled in answer to this signal, so emitting it stands in for opening the
        // menu, and no popup has to appear.
        emit presets->aboutToShow();
        QStringList out;
        for (QAction* a : presets->actions())
            out << a->text() + (a->isEnabled() ? "" : " (off)");
        return out;
    };
    // A preset store of the test's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VXNDService* previous = VXNDService::sharedInstance();
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    auto* store = new VXNDService();
    ASSERT_EQ(store->open(params), kVXNoErr);
    params->Release();
    VXNDService::setSharedInstance(store);
    // Puts the previous store back on every way out, including a failed assertion. The shared
    // pointer changes before the release, so it never refers to a released store. Being declared
    // after the temporary folder, this runs before the folder is deleted.
    struct Restore {
        VXNDService* previous;
        VXNDService* store;
        ~Restore() {
            VXNDService::setSharedInstance(previous);
            store->Release();
        }
    } restore{previous, store};
    std::vector<SXExportOwner<SXExportParams2>> stored;
    ASSERT_EQ(SXExportMgr::instance()->getExportPresets(&stored), kVXNoErr);
    // An empty list shows that the new store is in use, so the exact lists below cannot be
    // disturbed by presets from elsewhere.
    ASSERT_TRUE(stored.empty());
    EXPECT_EQ(texts(), QStringList{"No Export Presets (off)"});
    // Two presets stored meanwhile (as the export dialog stores them): by
    // name, each naming its preset.
    std::string web, print;
    // Web is stored first but Print is expected first, so the order has to come from the names.
    // Saving writes each preset's identifier into the string, which is then compared with the data
    // of the menu item.
    for (const auto& [name, id] : {std::pair<QString, std::string*>{"Web", &web}, {"Print", &print}}) {
        SXExportOwner<SXExportParams2> preset(new SXExportParams2());
        preset.get()->mName = name;
        ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(preset.get(), id), kVXNoErr);
    }
    EXPECT_EQ(texts(), (QStringList{"Print", "Web"}));
    EXPECT_EQ(presets->actions().value(1)->data().toString().toStdString(), web);
    EXPECT_EQ(texts(), (QStringList{"Print", "Web"})) << "opened again: the same items, not twice";
    ASSERT_EQ(SXExportMgr::instance()->deletePreset(web), kVXNoErr);
    ASSERT_EQ(SXExportMgr::instance()->deletePreset(print), kVXNoErr);
    EXPECT_EQ(texts(), QStringList{"No Export Presets (off)"});
    // Nothing selected: the export is refused, not reported as done.
    EXPECT_EQ(plugin.controller()->exportWithPreset(QString::fromStdString(web)), kVXErrBadArgument);
    EXPECT_EQ(plugin.controller()->exportWithPreset(QString()), kVXErrBadArgument);
}

TEST_F(BrowseMenus, ACommandNotBuiltAnswers1025AndLogsOnce) {
    scalora_test::LogCapture log;
    BRMenuCommandContext context{view, view->actions().value(V::kAlbumCreate), false};
    // Both runs must return the error, while the log gets a single line: the second call stays
    // silent in the log but still fails for its caller.
    EXPECT_EQ(BRMenuCommands::run(BRMenuCommand::NimbrelConfigure, context), kVXErrNotSupported);
    EXPECT_EQ(BRMenuCommands::run(BRMenuCommand::NimbrelConfigure, context), kVXErrNotSupported);
    EXPECT_EQ(log.count("nimbrelConfigure is not available"), 1);
    EXPECT_FALSE(BRMenuCommands::isBuilt(BRMenuCommand::NimbrelConfigure));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::DumpCacheDatabase));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::Sortelle));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::ToggleTetheredPane));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::FireCamera));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::ToggleKeywordsPane));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::ToggleAlbumsPane));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::CreateAlbum));
    EXPECT_TRUE(BRMenuCommands::isBuilt(BRMenuCommand::SelectAll));
}

TEST_F(BrowseMenus, RemovingTwiceOrRefreshingAfterwardsTouchesNothing) {
    // Fetched before the deactivation and used afterwards; the controller stays, and its menus are
    // merely off the bar until removeMenus() drops them.
    BRMenuController* menus = plugin.controller()->menuController();
    ASSERT_EQ(plugin.deactivate(run, KMFExitMode(0)), kVXNoErr);
    scalora_test::LogCapture log;
    EXPECT_EQ(view->menu(42), nullptr);
    // An unknown identifier gives null. Asking twice must leave just one line in the log, so a
    // repeated lookup cannot flood it.
    EXPECT_EQ(view->action(9999), nullptr);
    EXPECT_EQ(view->action(9999), nullptr);
    EXPECT_EQ(log.count("identifier 9999"), 1);
    EXPECT_EQ(menus->removeMenus(), kVXNoErr);
    EXPECT_FALSE(menus->menusBuilt());
    EXPECT_TRUE(view->actions().isEmpty());
    // Removing when nothing is left counts as success, so callers need not ask menusBuilt() first.
    EXPECT_EQ(menus->removeMenus(), kVXNoErr);
    // A push after removal reaches the Edit refresh, which only says so.
    plugin.pushUndoCommand(new MenuStep());
    // With the menus gone these calls must return without touching an action or building anything.
    // The push above and this call both reach the Edit refresh, yet its message is expected once.
    view->updateEditMenu();
    view->updateFileMenu();
    view->updateViewMenu();
    view->updateWindowMenu();
    view->updatePhotoMenu();
    view->updateAlbumMenu();
    view->updateHelpMenu();
    view->applyEditMenu(V::EditState());
    EXPECT_EQ(log.count("updateEditMenu: the browse menus are not built"), 1);
    EXPECT_TRUE(host.titles().isEmpty());
}

// The suite gets its own items, and the cloud-sync menu where the
// service's servers can be reached.
TEST(BrowseMenusSuite, TheSuitesMenuBarHasItsOwnItems) {
    // The product has to be set before the plug-in starts. The fixture starts it in SetUp(), ahead
    // of any test body, so this test stands alone and creates its own host and plug-in.
    SXHostConfig* config = SXHostConfig::sharedInstance();
    ASSERT_EQ(config->loadFromText("<------,01,03,00,------>"), 0);
    {
        // Out of reach: no menu for a service that cannot be used.
        MenuHost host;
        BRPlugin plugin;
        KMFRunInfo run;
        ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
        ASSERT_EQ(plugin.activate(run), kVXNoErr);
        EXPECT_EQ(host.titles(), (QStringList{"File", "Edit", "Album", "Photo", "View", "Window", "Help"}));
        // No TearDown() helps here, so each block deactivates before its locals are destroyed, the
        // plug-in first and then the host.
        plugin.deactivate(run, KMFExitMode(0));
    }
    {
        // Declared first so that the fake service is reachable when the plug-in starts and stays
        // until the plug-in is gone.
        scalora_test::FakeNimbrelScope cloud;
        MenuHost host;
        BRPlugin plugin;
        KMFRunInfo run;
        ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
        ASSERT_EQ(plugin.activate(run), kVXNoErr);
        V* view = plugin.controller()->menuController()->menuView();
        EXPECT_EQ(host.titles(),
                  (QStringList{"File", "Edit", "Album", "Photo", "Varnel Sync", "View", "Window", "Help"}));
        const QStringList file = itemIds(*view, V::kMenuFile);
        // None of these identifiers is in the File list expected for the Resize product above.
        // They are looked up one by one, so the rest of the suite's File menu may change freely.
        for (const char* id : {"0:Ctrl+N", "4", "10", "11", "13:Ctrl+Shift+T", "15", "16", "17", "18"})
            EXPECT_TRUE(file.contains(id)) << id << " in " << file.join(' ').toStdString();
        EXPECT_EQ(view->actions().value(V::kFileSinglePhoto)->text(), "Edit Single Photo...");
        const QStringList window = itemIds(*view, V::kMenuWindow);
        EXPECT_TRUE(window.contains("129") && window.contains("130:F4") && window.contains("144:Ctrl+5"))
            << window.join(' ').toStdString();
        EXPECT_TRUE(itemIds(*view, V::kMenuView).contains("106"));
        EXPECT_EQ(itemIds(*view, V::kMenuNimbrel).first(), "113");
        plugin.deactivate(run, KMFExitMode(0));
    }
    // Goes back to the stored configuration, because the shared object would otherwise leave later
    // tests running as the suite. The next line makes sure that the Resize product is in force
    // again.
    ASSERT_EQ(config->load(), 0);
    EXPECT_TRUE(config->isResizeProduct());
}

} // namespace
