// The browse controller's selection and quick tags over a real catalogued
// folder of small JPEGs, a real (offscreen) grid and the browse undo stack:
// several photos rated in one undoable step, the grouped JPEG taken along,
// auto-advance only from the menu handlers, a photo leaving the filter,
// target keys, the status text's forms, the selection summary, like-menu
// texts the table does not know, and the navigator's widgets bound once.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcommonmetadatacontroller.h"
#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brfullscreenpreviewcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "qt_pump.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolTagWidgets.h"
#include "catalog_fixture.h"

// Keys print as their text in failures.
void PrintTo(const VXExploreKey& key, std::ostream* os) {
    *os << key.show().toStdString();
}

namespace {

// A filmstrip that only names its current photo.
class CurrentKeyFilmstrip : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return {current}; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override { return current; }
    VXExploreKey current;
};

// A host whose navigator has the three quick-tag widgets, with a filmstrip
// and the Reset All button's state.
class TagHost : public brtest::FakeHost {
public:
    void setResetAllEnabled(bool enabled) override { resetAllEnabled = enabled; }
    bool resetAllEnabled = true;
    CurrentKeyFilmstrip strip;
    bool withFilmstrip = false;
    TagHost() {
        rating = new TessolRatingWidget(window.get());
        like = new TessolLikeDislikeWidget(window.get());
        color = new TessolColorButton(window.get());
        // The shared preview view the detail view draws into.
        view = new VXCoreView(window.get());
        view->resize(640, 420);
        controller.setView(view);
    }
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewDetail ? view : brtest::FakeHost::viewForViewIndex(index);
    }
    VXCoreViewController* viewController() override { return &controller; }
    VXCoreView* view = nullptr;
    VXCoreViewController controller;
    TessolRatingWidget* ratingWidget() override { return rating; }
    TessolLikeDislikeWidget* likeDislikeWidget() override { return like; }
    TessolColorButton* colorLabelButton() override { return color; }
    KMFFilmstrip* filmstrip() override { return withFilmstrip ? &strip : nullptr; }
    TessolRatingWidget* rating = nullptr;
    TessolLikeDislikeWidget* like = nullptr;
    TessolColorButton* color = nullptr;
};

class BrowseTags : public ::testing::Test {
protected:
    static constexpr int kPhotos = 6;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 48, 32));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        settings()->setGroupRawPlusJpg(false);
        settings()->setBrowseDoAutoAdvance(false);
        plugin = brtest::makeProcessPlugin();
        ASSERT_EQ(BRPlugin::existingInstance(), plugin.get());
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        ASSERT_NE(controller->gridController(), nullptr);
        controller->activate();
        view->show();
        openFolder(mFolder, kPhotos);
    }
    void TearDown() override {
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    BRGridController* grid() { return controller->gridController(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(const QString& path) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    VXExploreKey keyOf(int i) { return keyOf(photoPath(i)); }
    // Opens the folder with a search (null: every photo in it), as the
    // browse navigation does; the model keeps it as the filter its edits
    // are checked against, grouping RAW and JPEG pairs as the setting says.
    void openFolder(const VXExploreKey& folder, int expected, VXExploreSearchNode* node = nullptr) {
        ASSERT_EQ(grid()->openContainer(folder), kVXNoErr);
        VXExploreSearchNode* search = node ? node : new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid()->search(search, nullptr), kVXNoErr);
        search->Release();
        controller->onGridViewItemsInitialzied(grid()->gridKeysCount());
        ASSERT_EQ(grid()->gridKeysCount(), expected);
    }
    void select(const QList<VXExploreKey>& keys) { controller->setSelectedKeys(keys, 1, true); }
    // The stored metadata of a photo.
    VXExploreMetadataProperties stored(const VXExploreKey& key) {
        VXExploreMetadataProperties out;
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
            out = photo->metadata();
            photo->Release();
        }
        return out;
    }
    int undoSteps() { return plugin->undoStack()->index(); }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    TagHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

TEST_F(BrowseTags, FivePhotosAreRatedInOneStepAndUndoGivesEachItsOwnRating) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(controller->setRating(keyOf(i), i)) << i;
    QList<VXExploreKey> five;
    for (int i = 0; i < 5; ++i)
        five << keyOf(i);
    select(five);
    QSignalSpy pushes(plugin->undoStack(), &QUndoStack::indexChanged);
    EXPECT_TRUE(controller->rateSelectionFromMenu(5));
    EXPECT_EQ(pushes.count(), 1) << "one undo step for the five photos";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored(keyOf(i)).rating, 5) << i;
    // The cells show the new rating at once.
    for (int i = 0; i < 5; ++i) {
        if (BrowserItem* item = grid()->browserItemForKey(keyOf(i))) {
            EXPECT_EQ(item->metadata().rating, 5);
        }
    }
    ASSERT_TRUE(controller->undoBrowse());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored(keyOf(i)).rating, i) << i;
    // A label edit leaves the ratings as they are; "None" clears the label.
    EXPECT_TRUE(controller->setColorLabel(five, "Red"));
    EXPECT_EQ(stored(keyOf(2)).label, "Red");
    EXPECT_EQ(stored(keyOf(2)).rating, 2);
    EXPECT_TRUE(controller->setColorLabel(five, "None"));
    EXPECT_TRUE(stored(keyOf(2)).label.isEmpty());
}

// A catalog write that fails (a read-only catalog file, a full disk) is
// not a rating made: the menu answers false with the write's code, no undo
// step stands for it, the stored values and the cells stay, and the user
// is told once in words for the whole selection. When some photos of a
// selection were stored, the step undoes exactly those.
TEST_F(BrowseTags, AFailedCatalogWriteAnswersItsCodeLeavesNoStepAndIsToldOnce) {
    QStringList told;
    TessolDialogSeam::setResponder([&told](const TessolDialogRequest& r) {
        told << r.text;
        return int(QMessageBox::Ok);
    });
    const QList<VXExploreKey> three{keyOf(0), keyOf(1), keyOf(2)};
    for (const VXExploreKey& key : three)
        ASSERT_TRUE(controller->setRating(key, 1));
    const int steps = plugin->undoStack()->count();
    const int index = undoSteps();
    for (const VXResult code : {kVXErrFileWrite, kVXErrDiskFull}) {
        SCOPED_TRACE(code);
        told.clear();
        catalog()->setFaultHookForTesting([code](const char* operation, const QString&) {
            return std::string(operation) == "update" ? code : kVXNoErr;
        });
        for (const QList<VXExploreKey>& keys : {QList<VXExploreKey>{keyOf(0)}, three}) {
            select(keys);
            EXPECT_FALSE(controller->rateSelectionFromMenu(4));
            EXPECT_EQ(controller->lastEditResult(), code);
            EXPECT_EQ(plugin->undoStack()->count(), steps);
            EXPECT_EQ(undoSteps(), index);
            for (const VXExploreKey& key : keys) {
                EXPECT_EQ(stored(key).rating, 1);
                if (BrowserItem* item = grid()->browserItemForKey(key)) {
                    EXPECT_EQ(item->metadata().rating, 1);
                }
            }
        }
        catalog()->setFaultHookForTesting({});
        ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString(); // one per menu command
        EXPECT_TRUE(told[0].startsWith("The change could not be saved: ")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(code == kVXErrDiskFull ? "full" : "cannot be written"))
            << told[0].toStdString();
    }
    // The second photo alone fails: the first is stored and its step undoes
    // it; the user is still told.
    told.clear();
    const QString second = [&] {
        QString guid;
        catalog()->guidForKey(keyOf(1), &guid);
        return guid;
    }();
    catalog()->setFaultHookForTesting([second](const char* operation, const QString& guid) {
        return std::string(operation) == "update" && guid == second ? kVXErrFileWrite : kVXNoErr;
    });
    select(three);
    EXPECT_FALSE(controller->rateSelectionFromMenu(4));
    catalog()->setFaultHookForTesting({});
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(stored(keyOf(0)).rating, 4);
    EXPECT_EQ(stored(keyOf(1)).rating, 1);
    ASSERT_TRUE(controller->undoBrowse());
    EXPECT_EQ(stored(keyOf(0)).rating, 1);
    EXPECT_EQ(stored(keyOf(1)).rating, 1);
    TessolDialogSeam::setResponder({});
}

TEST_F(BrowseTags, NothingToEditPushesNothing) {
    QSignalSpy pushes(plugin->undoStack(), &QUndoStack::indexChanged);
    // An empty selection: the menus and the list forms do nothing.
    select({});
    EXPECT_FALSE(controller->rateSelectionFromMenu(3));
    EXPECT_FALSE(controller->labelSelectionFromMenu("Red"));
    EXPECT_FALSE(controller->setRating(QList<VXExploreKey>{}, 3));
    EXPECT_FALSE(controller->setRating(VXExploreKey(), 3));
    EXPECT_EQ(controller->editMetadataAndRefresh({}, BItemMetadataParams(), true), kVXErrUnknown);
    // A photo that left the catalog meanwhile.
    const VXExploreKey gone = keyOf(1);
    ASSERT_EQ(catalog()->removeItem(gone, QString()), kVXNoErr);
    EXPECT_FALSE(controller->setRating(QList<VXExploreKey>{gone}, 3));
    EXPECT_EQ(pushes.count(), 0);
}

TEST_F(BrowseTags, TheOneKeyFormTakesTheGroupedJpegAlong) {
    const QString pairs = mDir.path() + "/pairs";
    QDir().mkpath(pairs);
    int32_t added = 0;
    ASSERT_EQ(catalog()->addPhotos({VXQtPath(pairs + "/pair.NEF"), VXQtPath(pairs + "/pair.jpg"),
                                    VXQtPath(pairs + "/single.jpg")},
                                   &added),
              kVXNoErr);
    VXExploreKey folder;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(pairs, true), &folder), kVXNoErr);
    const VXExploreKey raw = keyOf(pairs + "/pair.NEF"), jpg = keyOf(pairs + "/pair.jpg");
    const VXExploreKey single = keyOf(pairs + "/single.jpg");
    settings()->setGroupRawPlusJpg(true);
    auto* node = new VXExploreSearchNode();
    node->leftParams().setGroupRawPlusJpg(true);
    openFolder(folder, 2, node);
    // The model's search follows the setting.
    VXExploreSearchNode* kept = controller->browserModel()->searchNode();
    EXPECT_TRUE(kept->getLeftParams().groupRawPlusJpg);
    kept->Release();

    EXPECT_TRUE(controller->setRating(raw, 4));
    EXPECT_EQ(stored(raw).rating, 4);
    EXPECT_EQ(stored(jpg).rating, 4);
    EXPECT_TRUE(controller->setLikeState(single, kBrowserItemUserFlagLiked));
    EXPECT_EQ(stored(single).userFlag, 4);
    EXPECT_EQ(stored(jpg).userFlag, 0) << "a single photo takes nothing along";

    // Target keys in the grid and compare states.
    select({raw, single});
    struct Row {
        bool compare;
        bool all;
        bool withGroups;
        QList<VXExploreKey> expected;
    };
    const Row rows[] = {
        {false, true, false, {raw, single}},
        {false, true, true, {raw, single, jpg}},
        {false, false, true, {raw, single, jpg}},
        {true, true, false, {raw}}, // compare: the most selected photo
        {true, true, true, {raw, jpg}},
    };
    ASSERT_EQ(grid()->mostSelectedKey(), single);
    grid()->selectBrowseItem(raw, true, 1); // the most selected
    for (const Row& row : rows) {
        controller->setCompareViewShown(row.compare);
        EXPECT_EQ(controller->targetKeys(row.all, row.withGroups), row.expected)
            << row.compare << row.all << row.withGroups;
    }
    controller->setCompareViewShown(false);
    // Without grouping nothing is appended.
    settings()->setGroupRawPlusJpg(false);
    EXPECT_EQ(controller->targetKeys(true, true).size(), 2);
}

TEST_F(BrowseTags, OnlyTheMenuHandlersAdvanceAndOnlyWithTheSetting) {
    struct Row {
        bool setting;
        bool fromMenu;
        int selectedAfter;
    };
    const Row rows[] = {
        {true, true, 2},  // the menu with the setting: on to the next photo
        {false, true, 1}, // without the setting: stays
        {true, false, 1}, // the interface (navigator, other views): stays
    };
    for (const Row& row : rows) {
        settings()->setBrowseDoAutoAdvance(row.setting);
        select({keyOf(1)});
        if (row.fromMenu)
            ASSERT_TRUE(controller->rateSelectionFromMenu(2));
        else
            ASSERT_TRUE(controller->setRating(QList<VXExploreKey>{keyOf(1)}, 2));
        EXPECT_EQ(grid()->mostSelectedKey(), keyOf(row.selectedAfter)) << row.setting << row.fromMenu;
        EXPECT_FALSE(controller->autoAdvanceFlag()) << "lowered after the handler";
    }
    // Undoing an advancing edit steps back.
    settings()->setBrowseDoAutoAdvance(true);
    select({keyOf(3)});
    ASSERT_TRUE(controller->labelSelectionFromMenu("Green"));
    EXPECT_EQ(grid()->mostSelectedKey(), keyOf(4));
    ASSERT_TRUE(controller->undoBrowse());
    EXPECT_EQ(grid()->mostSelectedKey(), keyOf(3));
}

TEST_F(BrowseTags, APhotoThatLeavesTheFilterLeavesTheGridAndTheSelectionMovesOnOnce) {
    // Show unrated photos only.
    auto* node = new VXExploreSearchNode();
    node->leftParams().setRating(0, kVXExploreCompareEqual);
    openFolder(mFolder, kPhotos, node);
    settings()->setBrowseDoAutoAdvance(true);
    select({keyOf(2)});
    ASSERT_TRUE(controller->rateSelectionFromMenu(3));
    EXPECT_FALSE(grid()->gridKeysContains(keyOf(2)));
    EXPECT_EQ(grid()->gridKeysCount(), kPhotos - 1);
    // The grid passed the selection to the next photo; the advance does not
    // skip another one.
    EXPECT_EQ(grid()->mostSelectedKey(), keyOf(3));
    EXPECT_EQ(grid()->browserSelectionCount(), 1);
}

TEST_F(BrowseTags, LikeMenuTextsAndTheirStates) {
    select({keyOf(0), keyOf(1)});
    struct Row {
        const char* text;
        bool edits;
        int userFlag; // stored afterwards
    };
    const Row rows[] = {
        {"Like", true, 4},
        {"Something else", false, 4}, // unknown: changes nothing
        {"Dislike (Reject)", true, 2},
        {"", false, 2},
        {"Clear Like / Dislike", true, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(controller->likeSelectionFromMenu(row.text), row.edits) << row.text;
        EXPECT_EQ(stored(keyOf(0)).userFlag, row.userFlag) << row.text;
        EXPECT_EQ(stored(keyOf(1)).userFlag, row.userFlag) << row.text;
    }
    // The like shortcuts: the user's keys of the three like commands; keys
    // the table does not know change nothing either.
    VXShortcutManager::instance()->registerShortcuts({{185, QKeySequence("Ctrl+Alt+L")},
                                                      {186, QKeySequence("Ctrl+Alt+D")},
                                                      {187, QKeySequence("Ctrl+Alt+0")}});
    struct KeyRow {
        const char* keys;
        int userFlag;
    };
    const KeyRow keyRows[] = {{"Ctrl+Alt+L", 4}, {"Ctrl+F12", 4}, {"Ctrl+Alt+D", 2}, {"Ctrl+Alt+0", 0}};
    for (const KeyRow& row : keyRows) {
        QShortcut shortcut(QKeySequence(row.keys), host.window.get());
        QObject::connect(&shortcut, SIGNAL(activated()), controller.get(), SLOT(onMenuUserFlagChanged()));
        emit shortcut.activated();
        EXPECT_EQ(stored(keyOf(0)).userFlag, row.userFlag) << row.keys;
    }
}

TEST_F(BrowseTags, ResetAllFollowsTheMostSelectedPhoto) {
    // p0 is a layered photo with several layers.
    VXExploreBaseItem* read = nullptr;
    ASSERT_EQ(catalog()->readCopy(keyOf(0), 16, &read), kVXNoErr);
    auto* layered = static_cast<VXExplorePhoto*>(read);
    layered->setPhotoKind(kVXExplorePhotoKindLayered);
    layered->setLayerCount(3);
    ASSERT_EQ(catalog()->update(layered, kVXExploreWriteFileFacts, "test"), kVXNoErr);
    layered->Release();
    struct Row {
        QList<int> selected;
        bool enabled;
    };
    const Row rows[] = {
        {{0}, false},   // one layered photo: nothing to reset as a whole
        {{1, 0}, true}, // two items
        {{2}, true},
        {{}, false}, // nothing selected
    };
    for (const Row& row : rows) {
        QList<VXExploreKey> keys;
        for (int i : row.selected)
            keys << keyOf(i);
        host.resetAllEnabled = !row.enabled;
        select(keys);
        EXPECT_EQ(host.resetAllEnabled, row.enabled) << row.selected.size();
    }
}

TEST_F(BrowseTags, StatusTextForms) {
    using S = BRController::StatusTextState;
    struct Row {
        S state;
        const char* text;
    };
    const Row rows[] = {
        {{BRController::kViewModeGrid, 0, 0, 0, 12, -1}, "12 Items"},
        {{BRController::kViewModeGrid, 0, 0, 0, 1, -1}, "1 Item"},
        {{BRController::kViewModeGrid, 0, 0, 0, 0, -1}, "0 Items"},
        {{BRController::kViewModeGrid, 3, 0, 0, 12, -1}, "3 Selected - 12 Total"},
        // The detail view walking the whole grid with one item selected.
        {{BRController::kViewModeDetail, 1, 12, 5, 12, -1}, "5 of 12"},
        {{BRController::kViewModeDetailFilmstrip, 1, 12, 7, 12, -1}, "7 of 12"},
        // The detail view walking a selection of three, the second current.
        {{BRController::kViewModeDetail, 3, 3, 2, 12, 1}, "2 of 3 Selected - 12 Total"},
        {{BRController::kViewModeCompare, 3, 0, 0, 12, 2}, "3 of 3 Selected - 12 Total"},
        {{BRController::kViewModeCompare, 3, 0, 0, 12, -1}, "3 of 3 Selected - 12 Total"},
        {{BRController::kViewModeMap, 3, 0, 0, 12, -1}, "12 Items"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BRController::statusTextFor(row.state), row.text) << row.text;
    // The options bar follows the grid's selection.
    select({keyOf(0), keyOf(3), keyOf(4)});
    EXPECT_EQ(controller->statusText(), "3 Selected - 6 Total");
    controller->selectNone();
    EXPECT_EQ(controller->statusText(), "6 Items");
    controller->selectAll();
    EXPECT_EQ(controller->selectedCount(), kPhotos);
    controller->selectKey(keyOf(5));
    EXPECT_EQ(controller->statusText(), "1 Selected - 6 Total");
    EXPECT_EQ(controller->detailViewKeys(), QList<VXExploreKey>{keyOf(5)});
}

TEST_F(BrowseTags, SelectionSummary) {
    BRController::SelectionSummary summary;
    controller->selectNone();
    controller->selectionInfo(summary);
    EXPECT_EQ(summary.selectedCount, 0);
    EXPECT_FALSE(summary.allPhotos);
    EXPECT_TRUE(summary.allContainers) << "none of none";

    select({keyOf(1), keyOf(2)});
    QList<VXExploreKey> visited;
    controller->selectionInfo(summary, [&](const VXExploreKey& key) { visited << key; });
    EXPECT_EQ(summary.selectedCount, 2);
    EXPECT_EQ(summary.supportedCount, 2);
    EXPECT_EQ(summary.photoCount, 2);
    EXPECT_EQ(summary.videoCount, 0);
    EXPECT_EQ(summary.containerCount, 0);
    EXPECT_TRUE(summary.allPhotos);
    EXPECT_FALSE(summary.allContainers);
    EXPECT_FALSE(summary.singleContainer);
    EXPECT_EQ(visited.size(), 2);
    // A photo without a preview (not made yet, or dropped from the cache
    // to stay within its budget) is no reason to refuse Export, Quick
    // Export or Print: only a failed preview is.
    EXPECT_TRUE(summary.allPreviewsValid);
    ASSERT_EQ(VXPreviewSvc::sharedInstance()->removePreview(keyOf(1)), kVXNoErr);
    controller->selectionInfo(summary);
    EXPECT_TRUE(summary.allPreviewsValid);
}

TEST_F(BrowseTags, TheNavigatorWidgetsAreBoundOnceAndDoNotAdvance) {
    settings()->setBrowseDoAutoAdvance(true);
    BRCommonMetadataController binding(controller.get());
    binding.connectWidgets();
    binding.connectWidgets();
    EXPECT_TRUE(binding.widgetsConnected());
    select({keyOf(0), keyOf(1)});
    const VXExploreKey current = grid()->mostSelectedKey();
    QSignalSpy pushes(plugin->undoStack(), &QUndoStack::indexChanged);
    host.rating->starButton(3)->click();
    EXPECT_EQ(pushes.count(), 1) << "connected once";
    EXPECT_EQ(stored(keyOf(0)).rating, 3);
    EXPECT_EQ(stored(keyOf(1)).rating, 3);
    EXPECT_EQ(grid()->mostSelectedKey(), current) << "the navigator's stars never advance";
    host.like->dislikeButton()->click();
    EXPECT_EQ(stored(keyOf(1)).userFlag, 2);
    // The colour button without a current photo shows no menu.
    int menus = 0;
    BRCommonMetadataController::setMenuRunner([&](QMenu*) -> QAction* {
        ++menus;
        return nullptr;
    });
    select({});
    emit host.color->pressed();
    EXPECT_EQ(menus, 0);
    select({keyOf(0), keyOf(1)});
    // With a current photo: the label menu shows its current label ticked,
    // and the label chosen goes to the target photos.
    host.withFilmstrip = true;
    host.strip.current = keyOf(0);
    QStringList ticked;
    BRCommonMetadataController::setMenuRunner([&](QMenu* menu) -> QAction* {
        ++menus;
        QAction* red = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isChecked()) ticked << action->property("label").toString();
            if (action->property("label").toString() == "Red") red = action;
        }
        return red;
    });
    emit host.color->pressed();
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(stored(keyOf(0)).label, "Red");
    EXPECT_EQ(stored(keyOf(1)).label, "Red");
    EXPECT_EQ(host.color->checkedColor(), host.color->uncheckedColor());
    EXPECT_TRUE(host.color->checkedColor().isValid());
    ticked.clear();
    emit host.color->pressed();
    EXPECT_EQ(ticked, QStringList{"Red"}) << "the menu ticks the label the photo has now";
    // In the grid there is no filmstrip: the grid's most selected photo is
    // the current one.
    host.withFilmstrip = false;
    ticked.clear();
    emit host.color->pressed();
    EXPECT_EQ(menus, 3);
    EXPECT_EQ(ticked, QStringList{"Red"});
    BRCommonMetadataController::setMenuRunner(nullptr);
    // The widgets show what the refresh says, after the current event.
    emit binding.updateMetadataGUISignal(4, 4, "Red");
    EXPECT_EQ(host.rating->rating(), 3) << "not inside the emitting call";
    QCoreApplication::processEvents();
    EXPECT_EQ(host.rating->rating(), 4);
    EXPECT_EQ(host.like->state(), kBrowserItemUserFlagLiked);
    EXPECT_TRUE(host.color->checkedColor().isValid());
    emit binding.updateMetadataGUISignal(0, 0, "None");
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.color->checkedColor().isValid()) << "no label, no colour";
    // Disconnected, a click edits nothing.
    binding.disconnectWidgets();
    binding.disconnectWidgets();
    const int before = pushes.count();
    host.rating->starButton(5)->click();
    EXPECT_EQ(pushes.count(), before);
    EXPECT_EQ(stored(keyOf(0)).rating, 3);
}

} // namespace

TEST_F(BrowseTags, TheDetailViewOpensOnTheGridsPhotoStepsWithItsIteratorAndLeavesForTheGrid) {
    BRDetailViewController* detail = controller->detailViewController();
    ASSERT_NE(detail, nullptr);
    select({keyOf(2)});
    // Opening a photo in the grid (a double click, Return) shows it.
    emit grid()->itemActivated(keyOf(2));
    ASSERT_TRUE(controller->isDetailView());
    EXPECT_TRUE(detail->isActive());
    EXPECT_EQ(detail->currentKey(), keyOf(2));
    // Commands act on the photo shown.
    EXPECT_EQ(controller->targetKeys(false, false), QList<VXExploreKey>{keyOf(2)});
    controller->detailViewNext();
    EXPECT_EQ(detail->currentKey(), keyOf(3));
    controller->detailViewPrevious();
    controller->detailViewPrevious();
    EXPECT_EQ(detail->currentKey(), keyOf(1));
    int32_t selected = 0, photos = 0;
    controller->selectionInfo(&selected, &photos);
    EXPECT_EQ(photos, selected);
    // Back to the grid: the view lets its photo go.
    controller->showGridView();
    EXPECT_FALSE(controller->isDetailView());
    EXPECT_FALSE(detail->isActive());
    // Opening a folder is navigation: it leaves the grid as it is.
    emit grid()->itemActivated(mFolder);
    EXPECT_FALSE(controller->isDetailView());
}

TEST_F(BrowseTags, TheSlideShowStepsTheDetailViewFromPhotoToPhotoOnceEachIsShown) {
    BRDetailViewController* detail = controller->detailViewController();
    ASSERT_NE(detail, nullptr);
    settings()->setSlideshowDurationInSeconds(1);
    settings()->setSlideshowTransition(0);
    // The application's start-up lets the preview service run.
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    ASSERT_EQ(previews->resume(), kVXNoErr);
    select({keyOf(0)});
    controller->openDetailView();
    ASSERT_EQ(detail->currentKey(), keyOf(0));
    BRFullscreenPreviewController* show = BRFullscreenPreviewController::sharedInstance();
    ASSERT_EQ(show->detailView(), detail);
    show->toggleSlideshow();
    ASSERT_TRUE(show->isSlideshowRunning());
    // Each slide waits for its photo's fit render, then the next one comes.
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return detail->currentKey() == keyOf(1); }, 8000))
        << "zoom " << detail->zoomState() << " level " << detail->loadedLevel();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return detail->currentKey() == keyOf(2); }, 8000));
    show->toggleSlideshow();
    EXPECT_FALSE(show->isSlideshowRunning());
    controller->showGridView();
    previews->pause();
}
