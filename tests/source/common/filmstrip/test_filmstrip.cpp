// The application's filmstrip led by a browse grid under a test owner, over
// a real catalogued folder of small JPEGs and an offscreen strip: the
// selection and its keys, the targets of an edit, ratings, labels and flags
// with auto-advance only while the strip is shown and the preference is on,
// a drag that switches the sort to user order once, deletions through the
// file-operation service with a proxy on the module's undo stack, the
// context menu per product with its enabling, the like shortcuts, and what
// the strip does without a browse controller.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QShortcut>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

#include "../../../../bench/support/benchphoto.h"
#include "brfilmstripleader.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplaingridowner.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxfileopservice.h"
#include "sxfilmstrip.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

// Drives a live SXFilmstrip whose photos come from a browse grid, then reads the outcome back from
// the catalog, the undo stacks or the module's record of calls. The Filmstrip fixture builds the
// chain in order: catalog, synced folder, model, grid, then a strip that follows the grid's
// leader. Tests call the filmstrip directly or emit its controller's signals, so no mouse drag is
// needed. Settings, product configuration, dialog answers and two of the undo stacks are shared by
// the whole process, so SetUp and TearDown put them back between tests.
void PrintTo(const VXExploreKey& key, std::ostream* os) {
    *os << key.show().toStdString();
}

namespace {

using Keys = QList<VXExploreKey>;
using scalora_test::pumpFor;

// The browse grid's owner: a folder location and the sort parameters it is
// given.
class TestOwner : public BRPlainGridOwner {
public:
    // Borrowed, as is the grid: the fixture owns both and fills these pointers in while it sets
    // up, the model before the grid exists and the grid right after.
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    // The owner holds the reference it got from new and gives it up in the destructor.
    BRViewLocation* location = new BRViewLocation();
    // Counts calls of setSortParams() on this owner only. The fixture sets its first sort on the
    // model directly, so a test starts at 0.
    int sortChanges = 0;
    ~TestOwner() override { location->Release(); }
    BRGridController* gridController() override { return grid; }
    BRModelAdaptor* browserModel() override { return model; }
    BRViewLocation* viewLocation() override { return location; }
    void setSortParams(const VXExploreSortParams& params) override {
        ++sortChanges;
        model->setSortParams(params);
    }
    // Ignored: a new order reaches the model through setSortParams() alone.
    void resort(int32_t) override {}
};

// Shows and hides the strip as the main window does.
class StripHost : public KMFHost {
public:
    TessolSortComboBox combo;
    TessolSortComboBox* sortComboBox() override { return &combo; }
    bool visible = true;
    bool isFilmstripVisible() const override { return visible; }
    // Keeps the flag and touches no widget, so a test can "hide" the strip while its window stays
    // shown.
    void setFilmstripVisible(bool shown) override { visible = shown; }
    void setViewMode(KMFViewIndex, bool) override {}
};

// The module the strip works for: enables the menu items it is told to and
// records the commands it receives.
class TestModule : public KMFPluginInterface {
public:
    // Menu item ids as the module's interface numbers them, not the strip's own MenuEntry values.
    // The list is read when states are asked for, so it must be filled before a menu is created.
    QList<VXNDMenuItemId> enabled;
    QStringList calls;
    int pluginInfo(KMFPluginInfo&) override { return 0; }
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& states) override {
        // States are only ever switched on here, never off; the rest keep what the caller put in.
        // An id missing from the map gives a null pointer and is passed over.
        for (VXNDMenuItemId id : enabled)
            if (KMFMenuItemStatus* s = states.value(id)) s->enabled = true;
    }
    void rotate90CW() override { calls << "rotate90CW"; }
    void rotate90CCW() override { calls << "rotate90CCW"; }
    void resetAllPhotoSettings() override { calls << "resetAllPhotoSettings"; }
    // Only records the call. The tests that remove files go through the filmstrip's own
    // deletePhotos() instead.
    void deletePhotos() override { calls << "deletePhotos"; }
};

// Answers the delete confirmation with the given button.
void answerDelete(const QString& button) {
    // The responder stays in place until another is set, so one call answers every later dialog of
    // the test. The label is captured by value because the lambda outlives this function. A label
    // the dialog lacks gives index -1 and is answered as Cancel.
    TessolDialogSeam::setResponder([button](const TessolDialogRequest& r) {
        const int index = int(r.customButtons.indexOf(button));
        return index >= 0 ? TessolDialogSeam::customButtonAnswer(index) : int(QMessageBox::Cancel);
    });
}

// Products by their configuration text.
constexpr const char* kResizeProduct = "<------,07,03,00,------>";
constexpr const char* kSuiteProduct = "<------,01,03,00,------>";
constexpr const char* kNoiseProduct = "<------,18,03,00,------>";

// Fixture with one catalog, grid and strip per test. GoogleTest calls TearDown even when an
// assertion has stopped SetUp halfway, which is why TearDown tests the model and the service for
// null.
class Filmstrip : public ::testing::Test {
protected:
    // Photos are numbered 0 to 4, so keyOf(4) is the last valid one.
    static constexpr int kPhotos = 5;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // The store lies beside the photo folder in the temporary directory, so both vanish with
        // mDir. The catalog has to run before the first use of catalog() below.
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i)
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 48, 32));
        // The folder is synced after the JPEGs are written, so that the catalog knows all five
        // before the grid opens the folder.
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        // The preference is shared by the process. Left on, it would let a rating move the
        // selection to the next photo and upset tests that go on editing the same one.
        SXSettings::sharedInstance()->setBrowseDoAutoAdvance(false);
        BRPlugin::instance();
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        model = std::make_unique<BRModelAdaptor>(catalog(), svc);
        model->setIsBrowser(true);
        // The names p0.jpg to p4.jpg sort in the order of their numbers, so the photo after
        // keyOf(1) is keyOf(2). The auto-advance and reordering tests count on this.
        model->setSortParams(VXExploreSortParams(VXExploreSortParams::kSortFileName, true));
        gridView = std::make_unique<TessolGraphicsView>();
        gridView->setGridMode(1);
        gridView->resize(640, 420);
        owner.model = model.get();
        owner.location->setKey(mFolder);
        BRFilmstripLeader::install();
        BRFilmstripLeader::setOpener([](const VXExploreKey&) { return kVXNoErr; });
        grid = std::make_unique<BRGridController>(&owner, 0, gridView.get(), model.get(), nullptr);
        owner.grid = grid.get();
        grid->initController(false);
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        // Stops here if the grid does not hold the five photos, since the strip takes its items
        // from this grid.
        ASSERT_EQ(grid->gridKeysCount(), kPhotos);
        // Comes last because it asks the finished grid for its leader.
        makeStrip(false);
    }
    void TearDown() override {
        // Thumbnail requests still queued finish before the model stops.
        pumpFor(50);
        TessolDialogSeam::setResponder({});
        // Loads the configuration anew, so that a product a test chose with loadFromText() does
        // not carry over to the next test.
        SXHostConfig::sharedInstance()->load();
        // Users go before what they use: the filmstrip was given the strip, the strip was given
        // the window, and further down the model was given the preview service.
        filmstrip.reset();
        strip.reset();
        window.reset();
        // These two stacks belong to process-wide instances and would otherwise hand their steps
        // on to the next test.
        BRPlugin::instance()->clearUndoStack();
        SXFileOpService::instance()->clearUndoStack();
        BRFilmstripLeader::setOpener(nullptr);
        grid.reset();
        gridView.reset();
        if (model) model->shutdown();
        model.reset();
        if (svc) {
            svc->shutdown();
            svc->Release();
        }
        // The catalog stops last, after the grid and model that read from it. Clearing the shared
        // instance lets the next SetUp start a fresh one on its own directory.
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // A strip over the grid's leader; multi: edits take the whole selection.
    void makeStrip(bool multi) {
        // Safe order for a second call: the old filmstrip and strip are gone before the assignment
        // below destroys their window. A new strip has its own controller, so tests select again
        // after calling this.
        filmstrip.reset();
        strip.reset();
        window = std::make_unique<QWidget>();
        window->resize(700, 140);
        strip = std::make_unique<TessolFilmstrip>(window.get());
        // The strip makes its controller through this factory. The value of multi is fixed at that
        // moment, so switching between one and several edit targets takes a whole new strip.
        ASSERT_EQ(strip->initController([multi](TessolGraphicsView* v, TessolFilmstripModel* m, QObject* p) {
            return new TessolFilmstripController(v, m, multi, p);
        }),
                  kVXNoErr);
        strip->widget()->resize(700, 120);
        window->show();
        filmstrip = std::make_unique<SXFilmstrip>(strip.get(), &host);
        filmstrip->setBrowseControllerSource([this] { return &owner; });
        // The cast yields null if the grid's leader is of another type, and the filmstrip would
        // then have no leader to follow.
        filmstrip->setLeader(dynamic_cast<BRFilmstripLeader*>(grid->filmstripLeader()));
        filmstrip->setModuleContext(&module, &undo, nullptr);
        pumpFor(10);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) {
        VXExploreKey key;
        // The result is not checked: if the path is unknown, the caller gets the key as
        // keyFromPath() left it.
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    TessolFilmstripController* c() { return strip->controller(); }
    // Selects the photos; the first becomes the current one.
    void select(std::initializer_list<int> indices) {
        c()->clearSelectedBrowseItems(false);
        bool first = true;
        for (int i : indices) {
            c()->selectBrowseItem(keyOf(i), true, first ? 1 : 0);
            first = false;
        }
    }
    // Reads the photo's properties from the catalog, not from the strip, so a test sees what an
    // edit really wrote. If the read fails, the result is a default-made set of properties.
    VXExploreMetadataProperties stored(int i) {
        VXExploreMetadataProperties out;
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(keyOf(i), &photo) == kVXNoErr && photo) {
            // The properties are copied out before the copy of the photo is released; the caller
            // holds no reference.
            out = photo->metadata();
            photo->Release();
        }
        return out;
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRModelAdaptor> model;
    std::unique_ptr<TessolGraphicsView> gridView;
    // Declared before the grid, which keeps a pointer to it, so it is destroyed later.
    TestOwner owner;
    std::unique_ptr<BRGridController> grid;
    StripHost host;
    TestModule module;
    // The module's own stack, which takes ratings, labels, flags and keywords. Reordering goes to
    // BRPlugin's stack and deletions to the file-operation service's, with only a proxy here.
    KMFUndoStack undo;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TessolFilmstrip> strip;
    std::unique_ptr<SXFilmstrip> filmstrip;
};

} // namespace

// ---- Selection and keys ---------------------------------------------------------------------

TEST_F(Filmstrip, ShowsTheGridsPhotosAndAnswersItsSelection) {
    EXPECT_TRUE(filmstrip->hasItems());
    EXPECT_TRUE(filmstrip->isAvailable());
    EXPECT_EQ(c()->itemCount(), kPhotos);
    // Without an argument and with no photo selected, the answer is the leader's folder. The
    // overload that takes a key list answers with an invalid key in that case, as the last line of
    // this test shows.
    EXPECT_EQ(filmstrip->currentKey(), mFolder) << "the leader's place";

    filmstrip->selectKey(keyOf(2));
    VXExploreKey current;
    Keys keys;
    filmstrip->selectionKeys(&current, &keys);
    EXPECT_EQ(current, keyOf(2));
    EXPECT_EQ(keys, Keys{keyOf(2)});
    EXPECT_EQ(filmstrip->currentKey(&keys), keyOf(2));
    EXPECT_EQ(filmstrip->mostSelectedKey(), keyOf(2));

    // One selected photo stays; of two, the current one goes.
    filmstrip->deselectMostSelected();
    EXPECT_EQ(filmstrip->sortedSelectionKeys(), Keys{keyOf(2)});
    // Photo 3 is named first and is therefore the current one, so deselecting it leaves photo 1.
    select({3, 1});
    filmstrip->deselectMostSelected();
    EXPECT_EQ(filmstrip->sortedSelectionKeys(), Keys{keyOf(1)});

    filmstrip->selectAll();
    EXPECT_EQ(filmstrip->sortedSelectionKeys().size(), kPhotos);
    filmstrip->selectKey(VXExploreKey()); // an empty key clears
    EXPECT_TRUE(filmstrip->sortedSelectionKeys().isEmpty());
    filmstrip->setKey(keyOf(4)); // the older name
    EXPECT_EQ(filmstrip->mostSelectedKey(), keyOf(4));
    filmstrip->clearSelection();
    EXPECT_FALSE(filmstrip->currentKey(nullptr).isValid());
}

// Clicks the same photo twice, with and without a context, so that the context alone accounts for
// the different outcome.
TEST_F(Filmstrip, AContextKeepsOnePhotoSelected) {
    select({1});
    const int32_t index = c()->getGridItemPosition(keyOf(1));
    filmstrip->setContext("resize");
    // A Ctrl-click on the one selected photo would leave nothing: refused.
    c()->itemClicked(index, Qt::ControlModifier);
    EXPECT_EQ(c()->browserSelectionCount(), 1);
    // Without the context the same click does empty the selection, which shows that the first
    // click was refused and not simply missed.
    filmstrip->setContext(QString());
    c()->itemClicked(index, Qt::ControlModifier);
    EXPECT_EQ(c()->browserSelectionCount(), 0);
}

// The same three photos give one target on a single-edit strip and three on a multi-edit strip.
// The current photo is also part of the selection, so adding it blindly would give four.
TEST_F(Filmstrip, EditTargetsAreTheCurrentPhotoOrTheSelectionWithoutEmptyOrRepeatedKeys) {
    select({1, 2, 3});
    EXPECT_EQ(filmstrip->editTargetKeys(), Keys{keyOf(1)}) << "without multiple selection";
    makeStrip(true);
    select({1, 2, 3});
    const Keys targets = filmstrip->editTargetKeys();
    EXPECT_EQ(targets.size(), 3) << "the current photo is not added twice";
    EXPECT_TRUE(targets.contains(keyOf(1)));
    // With nothing selected the current key is invalid and must not end up in the list as a
    // target.
    c()->clearSelectedBrowseItems(false);
    EXPECT_TRUE(filmstrip->editTargetKeys().isEmpty()) << "no empty key";
}

// ---- Ratings, labels, flags -------------------------------------------------------------------

TEST_F(Filmstrip, RatingLabelAndFlagReachTheCurrentPhotoAsUndoableEdits) {
    select({2, 3});
    EXPECT_EQ(filmstrip->setRating(&undo, 4), kVXNoErr);
    EXPECT_EQ(stored(2).rating, 4);
    EXPECT_EQ(stored(3).rating, 0) << "only the current photo without multiple selection";
    EXPECT_EQ(filmstrip->setLabel(&undo, 3), kVXNoErr);
    EXPECT_EQ(stored(2).label, "Green");
    EXPECT_EQ(filmstrip->setLabel(&undo, 0), kVXNoErr);
    EXPECT_TRUE(stored(2).label.isEmpty()) << "None clears";
    EXPECT_NE(filmstrip->setLabel(&undo, 9), kVXNoErr) << "no such label";
    filmstrip->setUserFlag(&undo, 2);
    EXPECT_EQ(stored(2).userFlag, 2);
    // Rating, label 3, label 0 and flag make four steps. The refused label 9 pushed none.
    EXPECT_EQ(undo.count(), 4);
    undo.undo();
    EXPECT_EQ(stored(2).userFlag, 0);
    // The like setter answers: like, dislike and none are the states there are.
    const struct {
        // Each row starts from the flag the row before left behind: 4, then 2, then the refused 7
        // leaves 2, then 0.
        int32_t flag;
        VXResult result;
        int32_t stored;
    } likes[] = {{4, kVXNoErr, 4}, {2, kVXNoErr, 2}, {7, kVXErrBadArgument, 2}, {0, kVXNoErr, 0}};
    for (const auto& like : likes) {
        SCOPED_TRACE(like.flag);
        // Uses index() and not count(): the flag edit undone above can still be redone, and a push
        // that drops it would leave count() as it was.
        const int steps = undo.index();
        EXPECT_EQ(filmstrip->setLikeState(&undo, like.flag), like.result);
        EXPECT_EQ(stored(2).userFlag, like.stored);
        EXPECT_EQ(undo.index(), steps + (like.result == kVXNoErr ? 1 : 0));
    }

    makeStrip(true);
    select({0, 1});
    EXPECT_EQ(filmstrip->setRating(&undo, 5), kVXNoErr);
    EXPECT_EQ(stored(0).rating, 5);
    EXPECT_EQ(stored(1).rating, 5);
}

// A keyword dragged from the keyword list onto a photo of the strip: the
// strip's edit targets when the photo is one of them, else that photo, as
// one undoable edit; a path the add-keyword dialog refuses tags nothing.
TEST_F(Filmstrip, AKeywordDroppedOnAPhotoTagsItOrTheTargetsItBelongsTo) {
    makeStrip(true);
    select({0, 1});
    // Photo 1 is not the current photo but is among the targets, so photo 0 is tagged too. The
    // path arrives with a closing separator, which is gone in the stored keyword.
    emit c()->keywordDropped("Birds|Owl|", keyOf(1));
    EXPECT_EQ(stored(0).hierarchicalKeywords, QStringList{"Birds|Owl"});
    EXPECT_EQ(stored(1).hierarchicalKeywords, QStringList{"Birds|Owl"});
    EXPECT_TRUE(stored(2).hierarchicalKeywords.isEmpty());
    // Two photos were tagged in one step, so a single undo takes back the whole drop.
    EXPECT_EQ(undo.count(), 1);
    emit c()->keywordDropped("Night", keyOf(3));
    EXPECT_EQ(stored(3).hierarchicalKeywords, QStringList{"Night"});
    EXPECT_EQ(stored(0).hierarchicalKeywords.size(), 1) << "a photo outside the targets is tagged alone";
    // Called directly, since the signal returns no result to check. Empty text, an asterisk, an
    // angle bracket and a line break are each refused, and the step count below stays at 2.
    for (const char* bad : {"", "Wild*", "a<b", "two\nlines"}) {
        EXPECT_EQ(filmstrip->tagWithKeyword(&undo, QString::fromLatin1(bad), keyOf(2)), kVXErrBadArgument)
            << bad;
    }
    EXPECT_TRUE(stored(2).hierarchicalKeywords.isEmpty());
    EXPECT_EQ(undo.count(), 2);
    undo.undo();
    EXPECT_TRUE(stored(3).hierarchicalKeywords.isEmpty());
}

TEST_F(Filmstrip, AnEditAdvancesOnlyWhileTheStripIsShownAndThePreferenceIsOn) {
    // All four combinations of the two conditions; only the last, with both true, moves on.
    struct Case {
        bool shown;
        bool preference;
        bool advances;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& k : cases) {
        host.visible = k.shown;
        SXSettings::sharedInstance()->setBrowseDoAutoAdvance(k.preference);
        // Every round starts from photo 1, and the undo at its end takes the rating back, so
        // setting 3 is a fresh edit each time.
        select({1});
        ASSERT_EQ(filmstrip->setRating(&undo, 3), kVXNoErr);
        EXPECT_EQ(filmstrip->mostSelectedKey(), k.advances ? keyOf(2) : keyOf(1))
            << "shown " << k.shown << " preference " << k.preference;
        // Undoing moves back where it moved on.
        undo.undo();
        EXPECT_EQ(filmstrip->mostSelectedKey(), keyOf(1));
    }
    SXSettings::sharedInstance()->setBrowseDoAutoAdvance(false);
}

// ---- Reordering -------------------------------------------------------------------------------

TEST_F(Filmstrip, ADragSwitchesToUserOrderOnceAndPushesOneCommandEachTime) {
    QUndoStack* browseUndo = BRPlugin::instance()->undoStack();
    // Steps are counted from here, because this stack is shared and not owned by the test.
    const int before = browseUndo->index();
    // Onto one of the moved photos: nothing.
    emit c()->browserItemOrderChange({keyOf(1), keyOf(2)}, keyOf(2), true);
    EXPECT_EQ(browseUndo->index(), before);
    EXPECT_EQ(owner.sortChanges, 0);

    emit c()->browserItemOrderChange({keyOf(3)}, keyOf(0), true); // before the first: the start
    EXPECT_EQ(owner.sortChanges, 1);
    // The switch to user order has to show in three places: the model, the saved setting and the
    // host's sort box.
    EXPECT_EQ(model->sortParams().sortType(), VXExploreSortParams::kSortCustom);
    EXPECT_EQ(SXSettings::sharedInstance()->browseSortType(), int(VXExploreSortParams::kSortCustom));
    EXPECT_EQ(host.combo.currentText(), "Custom") << "the host's sort box shows it";
    EXPECT_EQ(browseUndo->index(), before + 1);

    emit c()->browserItemOrderChange({keyOf(4)}, keyOf(1), false);
    EXPECT_EQ(owner.sortChanges, 1) << "already user order";
    EXPECT_GE(browseUndo->count(), 1);
}

// ---- Deleting ---------------------------------------------------------------------------------

TEST_F(Filmstrip, DeletingGoesThroughTheFileOperationsAndLeavesAProxyOnTheModuleStack) {
    // No current photo: nothing asked, nothing pushed.
    c()->clearSelectedBrowseItems(false);
    // The second argument picks the extent: true deletes the current photo alone, false the whole
    // selection. Further down, with 1 and 2 selected, true removes only photo 1, while false
    // removes both 3 and 4.
    EXPECT_EQ(filmstrip->deletePhotos(&undo, true), kVXNoErr);
    EXPECT_EQ(undo.count(), 0);

    select({1, 2});
    answerDelete("Cancel");
    EXPECT_EQ(filmstrip->deletePhotos(&undo, false), kVXErrCancelled);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(photoPath(1)));

    // This answer stays in force and also confirms the second deletion at the end.
    answerDelete("Delete");
    EXPECT_EQ(filmstrip->deletePhotos(&undo, true), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(photoPath(1))) << "the current photo";
    EXPECT_TRUE(QFileInfo::exists(photoPath(2)));
    ASSERT_EQ(undo.count(), 1);
    // One deletion leaves two entries: the real step on the service's stack and a proxy on the
    // module's. Undoing the proxy brings the file back.
    EXPECT_TRUE(SXFileOpService::instance()->canUndo());
    undo.undo(); // the proxy undoes the service's step
    EXPECT_TRUE(QFileInfo::exists(photoPath(1)));

    select({3, 4});
    EXPECT_EQ(filmstrip->deletePhotos(&undo, false), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(photoPath(3)));
    EXPECT_FALSE(QFileInfo::exists(photoPath(4)));
}

// ---- The context menu -------------------------------------------------------------------------

TEST_F(Filmstrip, TheMenuHoldsTheEntriesOfTheProductWithTheModulesEnabling) {
    using E = SXFilmstrip::MenuEntry;
    // Entries a product lacks are not merely disabled: menuAction() returns null for them.
    struct Case {
        const char* product;
        QList<int32_t> present;
        QList<int32_t> absent;
    } cases[] = {
        {kResizeProduct,
         {E::kEntryEditCaptureDate, E::kEntryRating, E::kEntryColorLabel, E::kEntryLike, E::kEntryRotate},
         {E::kEntryResetAll, E::kEntryCopySettings, E::kEntryDelete, E::kEntryCreateVersion,
          E::kEntryResetCrop}},
        {kSuiteProduct,
         {E::kEntryResetAll,
          E::kEntryResetDevelop,
          E::kEntryResetEffects,
          E::kEntryResetSky,
          E::kEntryResetPortrait,
          E::kEntryResetRetouching,
          E::kEntryResetLocalAdjustments,
          E::kEntryResetCrop,
          E::kEntryResetText,
          E::kEntryCopySettings,
          E::kEntryPasteSettings,
          E::kEntryPasteFromPrevious,
          E::kEntrySyncSettings,
          E::kEntrySyncAllSettings,
          E::kEntryDelete,
          E::kEntryCreateVersion,
          E::kEntryCreatePanorama,
          E::kEntryCreateHDR,
          E::kEntryCreateFocusStack,
          E::kEntryCreateTimelapse,
          E::kEntryEditCaptureDate,
          E::kEntryRating,
          E::kEntryColorLabel,
          E::kEntryLike,
          E::kEntryRotate},
         {}},
    };
    module.enabled = {32};
    select({1});
    for (const Case& k : cases) {
        // The product is taken into account when a menu is created, so it has to be loaded first.
        ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(k.product), 0);
        std::unique_ptr<QMenu> menu(filmstrip->createContextMenu());
        ASSERT_NE(menu, nullptr) << k.product;
        for (int32_t entry : k.present)
            EXPECT_NE(filmstrip->menuAction(entry), nullptr) << k.product << " entry " << entry;
        for (int32_t entry : k.absent)
            EXPECT_EQ(filmstrip->menuAction(entry), nullptr) << k.product << " entry " << entry;
        // Only item 32 is enabled by the module.
        EXPECT_FALSE(filmstrip->menuAction(E::kEntryEditCaptureDate)->isEnabled());
        EXPECT_TRUE(filmstrip->menuAction(E::kEntryRotate)->isEnabled());
        // Rating and like need no consent from the module: they are on because a photo is
        // selected, although only item 32 is in the module's list.
        EXPECT_TRUE(filmstrip->menuAction(E::kEntryRating)->isEnabled());
        EXPECT_TRUE(filmstrip->menuAction(E::kEntryLike)->isEnabled());
        // Null for the first product, which has no such entry, so the check counts only for the
        // second.
        if (QAction* reset = filmstrip->menuAction(E::kEntryResetAll)) {
            EXPECT_FALSE(reset->isEnabled());
        }
    }
    // The module decides: with item 31 the capture date is offered for a
    // photo; with nothing selected the photo entries are off.
    module.enabled = {1, 31, 32};
    std::unique_ptr<QMenu> menu(filmstrip->createContextMenu());
    EXPECT_TRUE(filmstrip->menuAction(E::kEntryEditCaptureDate)->isEnabled());
    EXPECT_TRUE(filmstrip->menuAction(E::kEntryResetAll)->isEnabled());
    filmstrip->menuAction(E::kEntryResetAll)->trigger();
    EXPECT_EQ(module.calls.last(), "resetAllPhotoSettings");
    c()->clearSelectedBrowseItems(false);
    // The menu is built again because enabling is settled at creation. The module still allows
    // items 31 and 32, yet without a photo their entries are off.
    menu.reset(filmstrip->createContextMenu());
    EXPECT_FALSE(filmstrip->menuAction(E::kEntryEditCaptureDate)->isEnabled());
    EXPECT_FALSE(filmstrip->menuAction(E::kEntryRotate)->isEnabled());
    EXPECT_FALSE(filmstrip->menuAction(E::kEntryRating)->isEnabled());
}

TEST_F(Filmstrip, TheMenusSubmenusEditTheTargetsAndShowTheirState) {
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(kResizeProduct), 0);
    select({1});
    filmstrip->setUserFlag(&undo, 4);
    // Needed for the rotate entries below: triggering a disabled QAction does nothing.
    module.enabled = {32};
    std::unique_ptr<QMenu> menu(filmstrip->createContextMenu());
    QMenu* like = filmstrip->menuAction(SXFilmstrip::kEntryLike)->menu();
    ASSERT_NE(like, nullptr);
    ASSERT_EQ(like->actions().size(), 3);
    EXPECT_TRUE(like->actions()[0]->isChecked()) << "liked";
    EXPECT_FALSE(like->actions()[1]->isChecked());
    // The states exclude one another: the photo was liked with 4, and disliking replaces that with
    // 2.
    like->actions()[1]->trigger(); // dislike
    EXPECT_EQ(stored(1).userFlag, 2);
    QMenu* rating = filmstrip->menuAction(SXFilmstrip::kEntryRating)->menu();
    // The position in the submenu equals the number of stars, so entry 3 stores 3.
    rating->actions()[3]->trigger(); // three stars
    EXPECT_EQ(stored(1).rating, 3);
    QMenu* color = filmstrip->menuAction(SXFilmstrip::kEntryColorLabel)->menu();
    color->actions()[1]->trigger(); // Red
    EXPECT_EQ(stored(1).label, "Red");
    QMenu* rotate = filmstrip->menuAction(SXFilmstrip::kEntryRotate)->menu();
    rotate->actions()[0]->trigger();
    rotate->actions()[1]->trigger();
    // Rotation does not edit through the strip; both entries are passed to the module in the order
    // triggered.
    EXPECT_EQ(module.calls, (QStringList{"rotate90CW", "rotate90CCW"}));
}

TEST_F(Filmstrip, TheLikeShortcutsSetTheirFlagAndUnknownSendersChangeNothing) {
    VXShortcutManager::instance()->registerShortcuts(
        {{SXFilmstrip::kLikeShortcutId, QKeySequence("Ctrl+Alt+7")},
         {SXFilmstrip::kDislikeShortcutId, QKeySequence("Ctrl+Alt+8")},
         {SXFilmstrip::kClearLikeShortcutId, QKeySequence("Ctrl+Alt+9")}});
    select({2});
    QWidget parent;
    // The rows build on each other: dislike gives 2, like gives 4, the unregistered Ctrl+Alt+1
    // leaves that 4, and clear gives 0.
    struct Case {
        const char* keys;
        int32_t expected;
    } cases[] = {{"Ctrl+Alt+8", 2}, {"Ctrl+Alt+7", 4}, {"Ctrl+Alt+1", 4}, {"Ctrl+Alt+9", 0}};
    for (const Case& k : cases) {
        QShortcut shortcut(QKeySequence(k.keys), &parent);
        // The slot takes no argument, so the sender is all it has to tell which state is meant.
        // Emitting activated() by hand spares the test a focused window and a real key press.
        QObject::connect(&shortcut, SIGNAL(activated()), filmstrip.get(), SLOT(onMenuUserFlagChanged()));
        emit shortcut.activated();
        EXPECT_EQ(stored(2).userFlag, k.expected) << k.keys;
    }
    // A menu text the like commands do not know leaves the flag as it is.
    filmstrip->setUserFlag(&undo, 4);
    QAction stray(QStringLiteral("Something Else"));
    QObject::connect(&stray, SIGNAL(triggered()), filmstrip.get(), SLOT(onMenuUserFlagChanged()));
    stray.trigger();
    EXPECT_EQ(stored(2).userFlag, 4);
    // Without an undo stack the slots do nothing.
    filmstrip->setModuleContext(&module, nullptr, nullptr);
    // This text is a known command that would set the flag to 0, so the flag staying at 4 is due
    // to the missing stack alone.
    QAction clear(VXMenuText::text(VXMenuText::kLikeMenuClear));
    QObject::connect(&clear, SIGNAL(triggered()), filmstrip.get(), SLOT(onMenuUserFlagChanged()));
    clear.trigger();
    EXPECT_EQ(stored(2).userFlag, 4);
}

// ---- Without a browse controller ------------------------------------------------------------

TEST_F(Filmstrip, WithoutABrowseControllerEditsDoNothingAndNoMenuShows) {
    // The source is set but answers null, unlike the end of this test, where there is no source at
    // all.
    filmstrip->setBrowseControllerSource([]() -> IBRController* { return nullptr; });
    select({1});
    const int browseSteps = BRPlugin::instance()->undoStack()->index();
    // The edits report success though nothing is written or pushed, so the return value does not
    // tell a caller that the edit was skipped.
    EXPECT_EQ(filmstrip->setRating(&undo, 5), kVXNoErr);
    EXPECT_EQ(filmstrip->setLabel(&undo, 1), kVXNoErr);
    filmstrip->setUserFlag(&undo, 4);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(stored(1).rating, 0);
    emit c()->browserItemOrderChange({keyOf(3)}, keyOf(0), true);
    EXPECT_EQ(BRPlugin::instance()->undoStack()->index(), browseSteps);
    EXPECT_EQ(owner.sortChanges, 0);
    EXPECT_EQ(filmstrip->createContextMenu(), nullptr);
    filmstrip->createPhotoVersions({keyOf(1)}, {}); // logged, nothing made
    // The strip's own operations still work.
    filmstrip->refreshThumbnail(keyOf(1));
    filmstrip->selectKey(keyOf(3));
    EXPECT_EQ(filmstrip->mostSelectedKey(), keyOf(3));
    // Nor does a module without a context get a menu.
    filmstrip->setBrowseControllerSource({});
    filmstrip->setModuleContext(nullptr, nullptr, nullptr);
    EXPECT_EQ(filmstrip->createContextMenu(), nullptr);
}

TEST_F(Filmstrip, TheExpansionGoesThroughTheHostAndItsListener) {
    QList<bool> heard;
    filmstrip->setExpansionListener([&heard](bool shown) { heard << shown; });
    // Changes the host's flag but is not reported to the listener: the two values heard below come
    // from the two notifyExpansion() calls.
    filmstrip->setExpanded(false);
    EXPECT_FALSE(host.visible);
    EXPECT_FALSE(filmstrip->isExpanded());
    filmstrip->notifyExpansion(false);
    filmstrip->notifyExpansion(true);
    EXPECT_EQ(heard, (QList<bool>{false, true}));
    // The noise-reduction product's menu needs the light-browse model, which
    // this build does not have: no menu.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(kNoiseProduct), 0);
    EXPECT_EQ(filmstrip->createContextMenu(), nullptr);
}

TEST_F(Filmstrip, TheMenuDrawsWithItsEntriesAndChecks) {
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(kSuiteProduct), 0);
    select({1});
    filmstrip->setRating(&undo, 3);
    filmstrip->setUserFlag(&undo, 4);
    module.enabled = {1, 3, 4, 10, 12, 13, 15, 17, 22, 31, 32};
    std::unique_ptr<QMenu> menu(filmstrip->createContextMenu());
    ASSERT_NE(menu, nullptr);
    menu->adjustSize();
    // grab() renders the menu into a pixmap without popping it up, so the test needs no visible
    // screen.
    const QPixmap picture = menu->grab();
    ASSERT_FALSE(picture.isNull());
    // Where the developer asks for it, the picture is kept for a look.
    const QString folder = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    // Without the variable the test ends with the check that a picture was drawn, and writes no
    // file.
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(folder + "/filmstrip-context-menu.png"));
        QMenu* like = filmstrip->menuAction(SXFilmstrip::kEntryLike)->menu();
        // The submenu was never opened, so it is given its proper size before it is drawn.
        like->adjustSize();
        EXPECT_TRUE(like->grab().save(folder + "/filmstrip-like-submenu.png"));
        QMenu* rating = filmstrip->menuAction(SXFilmstrip::kEntryRating)->menu();
        rating->adjustSize();
        EXPECT_TRUE(rating->grab().save(folder + "/filmstrip-rating-submenu.png"));
    }
}
