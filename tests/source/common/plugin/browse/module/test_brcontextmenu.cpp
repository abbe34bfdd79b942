// The grid's context menu from the facts alone: which entries show and which
// are enabled for the selections that matter (none, one folder, Photoshop
// files only, an album among photos, one photo, the detail and compare
// views), for this product and for the suite, and the source's permissions.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <map>
#include <memory>

#include "brcontextmenu.h"
#include "brviewlocation.h"
#include "ibrviewstrategy.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// A source whose permissions a test chooses (the defaults of a folder).
class FakeStrategy : public IBRViewStrategy {
public:
    BRViewStrategyType type() override { return mType; }
    // Stays true in each test, so where ctxSetPreview is expected to be absent the cause lies in
    // the strategy type, the selection or the sub-folder fact, not in this permission.
    bool canSetPreview() override { return true; }
    bool canRemoveFromAlbum() override { return mRemoveFromAlbum; }
    bool canPaste() override { return mPaste; }
    bool canRename() override { return mRename; }
    // Neither search call does anything here: this one returns false and leaves its output pointer
    // unwritten.
    bool strategyTypeForSearch(VXExploreSearchNode*, int32_t, BRViewStrategyType*) override { return false; }
    void search(VXExploreSearchNode*, int32_t) override {}
    BRViewStrategyType mType = kBRViewStrategyFolder;
    bool mRemoveFromAlbum = false;
    bool mPaste = true;
    bool mRename = true;
};

// -1 absent, 0 disabled, 1 enabled.
std::map<QString, int> entries(const BRContextMenuSurvey& survey, const BRContextMenuFacts& facts) {
    // The menu lives only for this call. The result holds names and numbers, so nothing refers to
    // an action after the menu is destroyed.
    QMenu menu;
    BRContextMenu::populate(&menu, survey, facts);
    std::map<QString, int> out;
    // findChildren descends into sub-menus, so nested entries land in the same flat map. Actions
    // without an object name are skipped, and if two shared a name the later one would win.
    for (QAction* a : menu.findChildren<QAction*>())
        if (!a->objectName().isEmpty()) out[a->objectName()] = a->isEnabled() ? 1 : 0;
    return out;
}
// Keeps "not in the menu" apart from "shown but disabled": a missing name gives -1, where a plain
// map lookup would give 0.
int state(const std::map<QString, int>& m, const char* name) {
    auto it = m.find(QString::fromLatin1(name));
    return it == m.end() ? -1 : it->second;
}

// Builds a selection of n ordinary photos that tests then adjust. The survey's counts and flags
// are set separately, so a test that changes one must keep the others consistent. With n = 0 the
// three flags are false.
BRContextMenuSurvey photos(int n) {
    BRContextMenuSurvey s;
    s.selected = n;
    s.photos = n;
    s.plainPhotos = n;
    s.noContainers = n > 0;
    s.currentIsPhotoLike = n > 0;
    s.settingsLoaded = n > 0;
    return s;
}

struct Scenario {
    const char* name;
    BRContextMenuSurvey survey;
    bool detailOrCompare = false;
};

// The order is a contract with Row::expected, which is indexed by position here: "none" is column
// 0 and "compare" column 6. Adding or moving a scenario means changing the array size and each row
// in both tables.
std::vector<Scenario> scenarios() {
    std::vector<Scenario> out;
    out.push_back({"none", BRContextMenuSurvey()});
    BRContextMenuSurvey folder;
    folder.selected = 1;
    folder.folders = 1;
    folder.singleContainer = true;
    folder.allFolders = true;
    folder.singleFolderSelection = true;
    out.push_back({"folder", folder});
    BRContextMenuSurvey psd = photos(2);
    // Equal to the selected count, so the whole selection is Photoshop files. The rotate entry
    // shows the effect: 0 in this column, 1 for an ordinary photo.
    psd.photoshopFiles = 2;
    out.push_back({"psd", psd});
    BRContextMenuSurvey album = photos(2);
    // Two photos plus one album make three selected. photos(2) had set noContainers, so it has to
    // be cleared below for the mixture to be described correctly.
    album.selected = 3;
    album.albums = 1;
    album.noContainers = false;
    out.push_back({"album", album});
    out.push_back({"photo", photos(1)});
    // Same survey as "photo", so any difference between the two columns comes from the view alone:
    // ctxRotate goes from 1 to -1.
    out.push_back({"detail", photos(1), true});
    out.push_back({"compare", photos(3), true});
    return out;
}

// Rows: entry, then the expected state for each scenario in the order above.
struct Row {
    const char* entry;
    // One state per scenario, in the encoding of entries(). A row with fewer than seven values
    // would be filled up with 0, which reads as "disabled" rather than as an omission.
    int expected[7];
};

TEST(ContextMenu, EntriesOfThisProduct) {
    FakeStrategy strategy;
    const Row rows[] = {
        //                                   none folder psd album photo detail compare
        {"ctxThumbnailViewOptions", {1, 1, 1, 1, 1, 1, 1}},
        {"ctxRating", {0, 0, 1, 1, 1, 1, 1}},
        {"ctxColorLabel", {0, 1, 1, 1, 1, 1, 1}},
        {"ctxLike", {0, 0, 1, 1, 1, 1, 1}},
        {"ctxRotate", {0, 0, 0, 1, 1, -1, -1}},
        {"ctxEditCaptureDate", {0, 0, 1, 1, 1, 1, 1}},
        {"ctxResetSettings", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxCopySettings", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxCreateVersion", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxCopy", {0, 1, 1, 1, 1, 1, 1}},
        {"ctxPaste", {0, 0, 0, 0, 0, 0, 0}},
        {"ctxDuplicate", {0, 1, 1, 1, 1, 1, 1}},
        {"ctxDelete", {0, 1, 1, 1, 1, 1, 1}},
        {"ctxAddSubfolder", {1, 1, 1, 1, 1, 1, 1}},
        {"ctxAddAlbum", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxMakeCatalogedFolder", {0, 1, 0, 0, 0, 0, 0}},
        {"ctxAddToFavorites", {0, 1, 0, 0, 0, 0, 0}},
        {"ctxPublishCloud", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxSetPreview", {-1, -1, 1, 1, 1, 1, 1}},
        {"ctxRevealInFolders", {0, 1, 0, 0, 1, 1, 0}},
        {"ctxAddToAlbum", {0, 0, 1, 0, 1, 1, 1}},
        {"ctxRemoveFromAlbum", {-1, -1, -1, -1, -1, -1, -1}},
        // The product has no layered editing to open them in.
        {"ctxOpenAsLayers", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxCreateHdr", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxCreatePanorama", {-1, -1, -1, -1, -1, -1, -1}},
        {"ctxQuickExport", {0, 0, 0, 0, 1, 1, 0}},
        {"ctxExport", {0, 1, 1, 1, 1, 1, 1}},
        {"ctxPrint", {0, 0, 1, 0, 1, 1, 1}},
    };
    const auto all = scenarios();
    for (size_t i = 0; i < all.size(); ++i) {
        // Fresh facts for each scenario, so nothing carries over. The clipboard fact is left at
        // its default, and ctxPaste is expected disabled in each column although the strategy
        // permits pasting.
        BRContextMenuFacts facts;
        facts.strategy = &strategy;
        facts.resizeProduct = true;
        facts.locationType = BRViewLocation::kFolder;
        facts.detailOrCompare = all[i].detailOrCompare;
        // The menu is built once per scenario and all rows are then checked against that one map.
        // A mismatch does not stop the loop, and its message names the scenario and the entry.
        const auto m = entries(all[i].survey, facts);
        for (const Row& r : rows)
            EXPECT_EQ(state(m, r.entry), r.expected[i]) << all[i].name << " " << r.entry;
    }
}

// Same scenarios with resizeProduct off, which brings in entries that the other product leaves
// out. ctxCreateHdr, for example, is -1 throughout the first table, while here it is 1 for a
// folder, two Photoshop files or three compared photos, and 0 for a single photo.
TEST(ContextMenu, EntriesOfTheSuite) {
    FakeStrategy strategy;
    const Row rows[] = {
        //                                   none folder psd album photo detail compare
        {"ctxResetSettings", {0, 0, 1, 1, 1, 1, 1}},   {"ctxCopySettings", {0, 0, 0, 0, 0, 0, 0}},
        {"ctxPasteSettings", {0, 0, 0, 0, 0, 0, 0}},   {"ctxSyncSettings", {0, 0, 0, 0, 0, 0, 0}},
        {"ctxCreateVersion", {0, 0, 1, 1, 1, 1, 1}},   {"ctxCreatePanorama", {0, 1, 1, 0, 0, 0, 1}},
        {"ctxCreateHdr", {0, 1, 1, 0, 0, 0, 1}},       {"ctxCreateFocusStack", {0, 0, 1, 0, 0, 0, 1}},
        {"ctxCreateTimelapse", {0, 0, 1, 0, 0, 0, 1}}, {"ctxOpenAsLayers", {0, 0, 1, 1, 0, 0, 1}},
    };
    const auto all = scenarios();
    for (size_t i = 0; i < all.size(); ++i) {
        BRContextMenuFacts facts;
        facts.strategy = &strategy;
        facts.resizeProduct = false;
        facts.locationType = BRViewLocation::kFolder;
        facts.detailOrCompare = all[i].detailOrCompare;
        const auto m = entries(all[i].survey, facts);
        for (const Row& r : rows)
            EXPECT_EQ(state(m, r.entry), r.expected[i]) << all[i].name << " " << r.entry;
    }
}

TEST(ContextMenu, SettingsOfTheCurrentPhoto) {
    FakeStrategy strategy;
    BRContextMenuFacts facts;
    facts.strategy = &strategy;
    facts.resizeProduct = false;
    struct Case {
        bool layered, defaults, paste, sync;
        // Expected states, in the encoding of entries(). The first case enables all five. A
        // layered photo loses reset, copy and version but still accepts a paste; default settings
        // disable only the copy among those three.
        int reset, copy, pasteEntry, syncEntry, version;
    };
    for (const Case& c :
         {Case{false, false, true, true, 1, 1, 1, 1, 1}, Case{true, false, true, false, 0, 0, 1, 0, 0},
          Case{false, true, false, false, 1, 0, 0, 0, 1}}) {
        // The survey is rebuilt for each case, while facts is shared between them, so both the
        // paste and the sync fact must be assigned on each pass.
        BRContextMenuSurvey s = photos(1);
        s.currentLayered = c.layered;
        s.settingsAreDefaults = c.defaults;
        facts.canPasteSettings = c.paste;
        facts.canSyncSettings = c.sync;
        const auto m = entries(s, facts);
        EXPECT_EQ(state(m, "ctxResetSettings"), c.reset);
        EXPECT_EQ(state(m, "ctxCopySettings"), c.copy);
        EXPECT_EQ(state(m, "ctxPasteSettings"), c.pasteEntry);
        EXPECT_EQ(state(m, "ctxSyncSettings"), c.syncEntry);
        EXPECT_EQ(state(m, "ctxCreateVersion"), c.version);
    }
    // A busy program pastes nothing.
    facts.busy = true;
    // The last case left this false. Without setting it again, the disabled paste entry below
    // would not show that being busy is what disables it.
    facts.canPasteSettings = true;
    EXPECT_EQ(state(entries(photos(1), facts), "ctxPasteSettings"), 0);
    EXPECT_EQ(state(entries(photos(1), facts), "ctxExport"), 0);
}

TEST(ContextMenu, SourcesPermissionsAndLocations) {
    FakeStrategy album;
    album.mType = kBRViewStrategyAlbum;
    album.mRemoveFromAlbum = true;
    BRContextMenuFacts facts;
    facts.strategy = &album;
    facts.locationType = BRViewLocation::kAlbum;
    // The strategy allows removal and the location is an album, so the remove and add-album
    // entries appear. Both are -1 in the first table, where the source is a folder.
    auto m = entries(photos(2), facts);
    EXPECT_EQ(state(m, "ctxRemoveFromAlbum"), 1);
    EXPECT_EQ(state(m, "ctxAddAlbum"), 1);
    EXPECT_EQ(state(m, "ctxSetPreview"), 1);
    // Search results set no preview; sub-folder contents neither.
    FakeStrategy search;
    search.mType = kBRViewStrategySearch;
    facts.strategy = &search;
    // Back to the folder location, where the first table expects the preview entry to be enabled
    // for photos, so its absence here comes from the search type.
    facts.locationType = BRViewLocation::kFolder;
    EXPECT_EQ(state(entries(photos(2), facts), "ctxSetPreview"), -1);
    FakeStrategy folder;
    facts.strategy = &folder;
    facts.showSubfolders = true;
    EXPECT_EQ(state(entries(photos(2), facts), "ctxSetPreview"), -1);
    // No strategy: nothing the source must allow is enabled.
    facts = BRContextMenuFacts();
    m = entries(photos(1), facts);
    // Two outcomes without a strategy: copy, delete and export stay in the menu but disabled,
    // while print and quick export are left out altogether.
    EXPECT_EQ(state(m, "ctxCopy"), 0);
    EXPECT_EQ(state(m, "ctxDelete"), 0);
    EXPECT_EQ(state(m, "ctxExport"), 0);
    EXPECT_EQ(state(m, "ctxPrint"), -1);
    EXPECT_EQ(state(m, "ctxQuickExport"), -1);
    // Extras never copy; a clipboard with files pastes.
    facts.strategy = &folder;
    // One photo would normally allow copying, as the first table shows; the extras flag alone
    // turns it off. Pasting needs the clipboard fact together with the strategy's permission,
    // which is on by default.
    BRContextMenuSurvey extras = photos(1);
    extras.extras = true;
    facts.clipboardHasFiles = true;
    m = entries(extras, facts);
    EXPECT_EQ(state(m, "ctxCopy"), 0);
    EXPECT_EQ(state(m, "ctxPaste"), 1);
}

TEST(ContextMenu, CloudEntriesFollowTheService) {
    FakeStrategy strategy;
    BRContextMenuFacts facts;
    facts.strategy = &strategy;
    facts.cloudSyncEnabled = true;
    facts.cloudName = QStringLiteral("Cloud");
    BRContextMenuSurvey folder;
    // One cataloged folder. The same survey is used twice, and marking it as published further
    // down swaps the publish entry for the unpublish entry, so the two are never expected
    // together.
    folder.selected = folder.folders = folder.catalogedFolders = 1;
    folder.singleFolderSelection = true;
    auto m = entries(folder, facts);
    EXPECT_EQ(state(m, "ctxPublishCloud"), 1);
    EXPECT_EQ(state(m, "ctxUnpublishCloud"), -1);
    EXPECT_EQ(state(m, "ctxSyncDebugDialog"), -1);
    folder.published = 1;
    facts.syncDebug = true;
    m = entries(folder, facts);
    EXPECT_EQ(state(m, "ctxPublishCloud"), -1);
    EXPECT_EQ(state(m, "ctxUnpublishCloud"), 1);
    EXPECT_EQ(state(m, "ctxSyncDebugDialog"), 1);
    EXPECT_EQ(state(m, "ctxUploadOriginal"), 0); // no network
}

TEST(ContextMenu, LikeChecksAndCommands) {
    FakeStrategy strategy;
    BRContextMenuFacts facts;
    facts.strategy = &strategy;
    BRContextMenuSurvey s = photos(1);
    // The value 2 checks the dislike entry and leaves the like entry unchecked.
    s.singleUserFlag = 2;
    // Built directly instead of through entries(), because the checks and triggers below need live
    // actions and not a map of states.
    QMenu menu;
    BRContextMenu::populate(&menu, s, facts);
    EXPECT_FALSE(menu.findChild<QAction*>("ctxLikeLike")->isChecked());
    EXPECT_TRUE(menu.findChild<QAction*>("ctxLikeDislike")->isChecked());
    QStringList ran;
    BRContextMenu::connectCommands(&menu, [&ran](QAction*, const QString& c) { ran << c; });
    // trigger() does nothing on a disabled action, so both entries must be enabled for their
    // commands to arrive. The second one sits in a sub-menu, which shows that connectCommands
    // reaches nested entries too.
    menu.findChild<QAction*>("ctxExport")->trigger();
    menu.findChild<QAction*>("ctxRotateCW")->trigger();
    // Comparing the whole list checks the order as well, and that each trigger ran its command
    // exactly once.
    EXPECT_EQ(ran, QStringList({"exportSelection", "rotateCW"}));
    // The description lists every entry once, submenus indented.
    const QStringList lines = BRContextMenu::describe(&menu);
    EXPECT_TRUE(lines.contains("  ctxRotateCW 1 Rotate CW"));
    // The anchor excludes indented sub-menu lines, and the trailing space keeps out longer names
    // that begin with ctxExport.
    EXPECT_EQ(lines.filter(QRegularExpression("^ctxExport ")).size(), 1);
}

// Every entry of the suite's menu for a photo, styled as the application
// shows it, stands in one column no wider than a menu's usual width and no
// taller than the screen: Qt spreads a menu taller than the screen into
// columns side by side (the last entries, Print... among them, in a second
// column as wide as the first).
TEST(ContextMenu, TheSuitesMenuStandsInOneColumnOnTheScreen) {
    FakeStrategy strategy;
    BRContextMenuFacts facts;
    facts.strategy = &strategy;
    facts.resizeProduct = false;
    facts.locationType = BRViewLocation::kFolder;
    // These facts bring in optional entries, to make the menu long enough for the column check to
    // mean something; the minimum row count further down guards that.
    facts.canShowInFileBrowser = true;
    facts.exportOffered = true;
    facts.printOffered = true;
    facts.renameText = QStringLiteral("Rename File");
    std::unique_ptr<QMenu> menu(VXWidgetsCreateStyledMenu(QString(), nullptr));
    BRContextMenu::populate(menu.get(), photos(1), facts);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int left = -1, rows = 0, separators = 0;
    for (QAction* a : menu->actions()) {
        // Asking for an action's geometry makes Qt lay the menu out, so positions can be read
        // before it is shown.
        const QRect r = menu->actionGeometry(a);
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        ++rows;
        // The first row that is not a separator fixes the reference edge. A row in a second column
        // would start further right and fail the comparison.
        if (left < 0) left = r.left();
        EXPECT_EQ(r.left(), left) << a->text().toStdString() << " stands in another column";
    }
    // Stops the test if the print entry is missing, since the column check would otherwise pass
    // without having covered it.
    ASSERT_NE(menu->findChild<QAction*>("ctxPrint"), nullptr);
    EXPECT_GE(rows, 35) << "the suite's entries for a photo";
    EXPECT_GE(separators, 10);
    EXPECT_LT(menu->sizeHint().width(), 480);
    // Shown, it stays on the screen (what does not fit scrolls).
    menu->popup(screen.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(screen.contains(menu->geometry())) << menu->geometry().height();
    EXPECT_LT(menu->width(), 480);
    menu->hide();
    // The sub-menus keep their usual rows.
    QMenu* rating = menu->findChild<QMenu*>("ctxRating");
    ASSERT_NE(rating, nullptr);
    // A dynamic property that was never set reads as false, so this holds for a sub-menu that was
    // left untouched.
    EXPECT_FALSE(rating->property("fitsScreen").toBool());
}

} // namespace
