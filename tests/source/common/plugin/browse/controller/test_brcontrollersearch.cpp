// The browse controller's search, filter and sort over a real catalogued
// folder of small JPEGs, opened through the controller's own navigation
// into an offscreen grid, with the filter pane the controller makes at
// start-up: the quick filters narrow the grid and switching the pane off
// shows everything again; typing in the options bar's search field reaches
// the catalog only through the pane (one character never searches, a text
// full of SQL is only a text); a criteria row reports once it settles; a
// new location starts unfiltered; new photos join only when they match and
// never while a location opens; the sort order lives in its three settings
// and the next controller starts with it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "../../../../../../bench/support/benchphoto.h"
#include "brboundsearcheditwidgets.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brfilterpane.h"
#include "brrecentpane.h"
#include "brfiltersearchcriteriaeditor.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// A host with a left pane column, as the window has.
class SearchHost : public brtest::FakeHost {
public:
    SearchHost() { column = new TessolPanes(window.get()); }
    TessolPanes* panes() override { return column; }
    TessolPanes* column = nullptr;
};

// The photos: name, rating, label.
struct Photo {
    const char* name;
    int rating;
    const char* label;
};
const Photo kPhotos[] = {
    {"harbour_1.jpg", 3, ""}, {"harbour_2.jpg", 5, "Red"}, {"meadow_3.jpg", 1, "Red"},
    {"meadow_4.jpg", 0, ""},  {"forest_5.jpg", 4, "Blue"},
};
constexpr int kPhotoCount = int(std::size(kPhotos));
// The folder unfiltered: its photos and the cell of its sub-folder.
constexpr int kCellCount = kPhotoCount + 1;

class BrowseSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folderPath() + "/sub");
        ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/sub/harbour_sub.jpg", 48, 32));
        for (const Photo& p : kPhotos)
            ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/" + p.name, 48, 32));
        bool found = false;
        QList<VXExploreKey> explored;
        ASSERT_EQ(catalog()->explore(VXQtPath(folderPath(), true), kVXExploreOptionRecursive, &explored),
                  kVXNoErr);
        for (const Photo& p : kPhotos)
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(folderPath() + "/" + p.name), &found), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        settings()->setGroupRawPlusJpg(false);
        settings()->setBrowseDoAutoAdvance(false);
        settings()->setBrowseSortType(4);
        settings()->setBrowseSortAscending(true);
        settings()->setBrowseSortSubfolderAtTheTop(true);
        plugin = brtest::makeProcessPlugin();
        start();
        for (const Photo& p : kPhotos) {
            if (p.rating) {
                ASSERT_TRUE(controller->setRating(keyOf(p.name), p.rating)) << p.name;
            }
            if (*p.label) {
                ASSERT_TRUE(controller->setColorLabel(keyOf(p.name), p.label)) << p.name;
            }
        }
        ASSERT_EQ(controller->preview()->openFolder(mFolder, true, false), kVXNoErr);
        ASSERT_EQ(shownNames().size(), kCellCount) << shownNames().join(",").toStdString();
    }
    void start() {
        // The browse grid's own view: it shows the grid's sentences.
        view = std::make_unique<BRGridView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        view->show();
    }
    void stop() {
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
    }
    void TearDown() override {
        stop();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    BRGridController* grid() { return controller->gridController(); }
    BRFilterPane* pane() { return controller->filterPane(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    VXExploreKey keyOf(const QString& name) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(folderPath() + "/" + name), &key);
        return key;
    }
    // The grid's items by file name, in the grid's order.
    QStringList shownNames() {
        QStringList names;
        for (const VXExploreKey& key : grid()->sortedKeys()) {
            VXQtPath path;
            catalog()->pathForKey(key, &path);
            names << QFileInfo(path.toString()).fileName();
        }
        return names;
    }
    QStringList sortedPhotoNames() {
        QStringList names = shownNames();
        names.removeAll("sub");
        names.sort();
        return names;
    }
    // The total the options bar states, whatever the selection.
    int statusTotal() {
        static const QRegularExpression total(QStringLiteral("(\\d+) (?:Items?|Total)$"));
        const QRegularExpressionMatch m = total.match(controller->statusText());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void switchPaneOn() {
        pane()->setOnOffChecked(true);
        ASSERT_TRUE(pane()->isEnabled());
    }
    void click(const char* button) {
        auto* b = pane()->formWidget<QToolButton>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    SearchHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

TEST_F(BrowseSearch, TheFilterPaneIsMadeInTheLeftColumnBoundToTheOptionsBarAndOff) {
    ASSERT_NE(pane(), nullptr);
    // Below the folders pane, which heads the column, the albums pane, the
    // recent pane and the dates pane (shown under the "Catalog" tab only).
    ASSERT_EQ(host.column->paneCount(), 5);
    EXPECT_EQ(host.column->controlsWidgetAtIndex(0), controller->foldersPaneObject());
    EXPECT_EQ(host.column->controlsWidgetAtIndex(1), controller->albumsPaneObject());
    EXPECT_EQ(host.column->controlsWidgetAtIndex(2), controller->recentPane());
    EXPECT_EQ(host.column->controlsWidgetAtIndex(3), controller->smartAlbumsPaneObject());
    EXPECT_EQ(host.column->controlsWidgetAtIndex(4), pane());
    EXPECT_FALSE(pane()->isEnabled());
    EXPECT_FALSE(pane()->isOnOffChecked());
    ASSERT_NE(controller->searchEditWidget(), nullptr);
    EXPECT_EQ(controller->searchEditWidget(), controller->browseOptionsBar()->searchEdit());
    ASSERT_NE(pane()->boundSearchEdits(), nullptr);
    EXPECT_TRUE(pane()->boundSearchEdits()->edits().contains(controller->searchEditWidget()));
    // Its expanded state is the setting's.
    pane()->setExpanded(true);
    EXPECT_TRUE(settings()->browseFilterPaneExpanded());
    pane()->setExpanded(false);
    EXPECT_FALSE(settings()->browseFilterPaneExpanded());
}

// Each quick filter narrows the shown folder's photos; the pane switched
// off shows them all again.
TEST_F(BrowseSearch, QuickFiltersNarrowTheGridAndSwitchingOffShowsAllAgain) {
    struct Row {
        const char* button;
        QStringList expected;
    };
    const Row rows[] = {
        {"star4Button", {"forest_5.jpg", "harbour_2.jpg"}},    // four stars or more
        {"colorRedButton", {"harbour_2.jpg", "meadow_3.jpg"}}, // red labels
        {"colorBlueButton", {"forest_5.jpg"}},                 // blue labels
        {"star3Button", {"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}},
    };
    for (const Row& row : rows) {
        switchPaneOn();
        pane()->resetFilters(false, false);
        click(row.button);
        EXPECT_EQ(sortedPhotoNames(), row.expected) << row.button;
        pane()->setOnOffChecked(false);
        EXPECT_EQ(shownNames().size(), kCellCount) << row.button;
    }
}

TEST_F(BrowseSearch, SearchTextReachesTheCatalogOnlyThroughThePaneAndNeverAsOneCharacter) {
    QLineEdit* bar = controller->searchEditWidget();
    const int before = controller->searchRuns();
    // One character: the pane opens and switches on, and nothing searches.
    bar->setText("h");
    EXPECT_TRUE(pane()->isOnOffChecked());
    ASSERT_TRUE(pane()->textSearchTimer()->isActive());
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return !pane()->textSearchTimer()->isActive(); }));
    scalora_test::pumpFor(50);
    EXPECT_EQ(controller->searchRuns(), before);
    EXPECT_EQ(shownNames().size(), kCellCount);
    // Nothing searched at the keystroke itself: the pane's quiet time first.
    bar->setText("harbour");
    EXPECT_EQ(controller->searchRuns(), before);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > before; }));
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"harbour_1.jpg", "harbour_2.jpg"}));
    // The pane's own field shows the same text.
    EXPECT_EQ(pane()->searchText(), "harbour");
    // Text full of SQL and search syntax is only a text: nothing matches,
    // nothing fails, the catalog still answers.
    for (const char* text : {"x' OR 1=1 --", "\"; DROP TABLE items; --", "harbour*) OR (NEAR"}) {
        const int runs = controller->searchRuns();
        bar->setText(QString::fromUtf8(text));
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > runs; })) << text;
        EXPECT_TRUE(sortedPhotoNames().isEmpty()) << text;
    }
    // Cut back to one character: the search runs once more without text.
    const int runs = controller->searchRuns();
    bar->setText("m");
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > runs; }));
    EXPECT_EQ(shownNames().size(), kCellCount);
}

// The window's search field over a pane switched off with a five-star rule
// in it: the text alone searches (the star rule does not come back out of
// sight), and a filtered grid left empty says which rules emptied it.
TEST_F(BrowseSearch, TheSearchFieldAppliesOnlyWhatShowsAndAnEmptyFilteredGridSaysWhy) {
    switchPaneOn();
    pane()->resetFilters(false, false);
    click("star5Button");
    EXPECT_EQ(sortedPhotoNames(), QStringList{"harbour_2.jpg"});
    pane()->setOnOffChecked(false);
    EXPECT_EQ(shownNames().size(), kCellCount);

    QLineEdit* bar = controller->searchEditWidget();
    int runs = controller->searchRuns();
    bar->setText("harbour");
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > runs; }));
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"harbour_1.jpg", "harbour_2.jpg"}));
    EXPECT_TRUE(pane()->isOnOffChecked());
    EXPECT_EQ(pane()->activeRulesText().toStdString(), "the text \u201Charbour\u201D");
    EXPECT_EQ(controller->gridMessage(), "");

    // Rules in sight that leave nothing: the grid says which.
    runs = controller->searchRuns();
    click("star5Button");
    bar->setText("meadow");
    ASSERT_TRUE(scalora_test::pumpUntil([&] {
        return controller->searchRuns() > runs && shownNames().isEmpty();
    })) << shownNames().join(",").toStdString();
    EXPECT_EQ(controller->gridMessage().toStdString(),
              "No photos match the filter: the text \u201Cmeadow\u201D, 5 stars or more.");
    // Photos again: the sentence goes.
    runs = controller->searchRuns();
    bar->setText("harbour");
    ASSERT_TRUE(
        scalora_test::pumpUntil([&] { return controller->searchRuns() > runs && !shownNames().isEmpty(); }));
    EXPECT_EQ(sortedPhotoNames(), QStringList{"harbour_2.jpg"});
    EXPECT_EQ(controller->gridMessage(), "");
}

// A search the catalog cannot answer (a damaged catalog file, a rule
// naming a folder gone) is no search that matched nothing: the grid shows
// none of the photos of the search before, and says in words that the
// search could not be run, never that no photos match. The next search that
// runs shows its photos and the sentence goes.
TEST_F(BrowseSearch, ASearchThatCannotBeRunSaysSoInsteadOfShowingNoMatch) {
    const struct {
        VXResult code;
        const char* why;
    } rows[] = {
        {kVXErrDatabaseCorrupt, "the catalog file is damaged (error 1070)"},
        {kVXErrNotFound, "a folder or album it names is no longer in the catalog (error 1016)"},
    };
    switchPaneOn();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        pane()->resetFilters(false, true);
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return shownNames().size() == kCellCount; }));
        ASSERT_EQ(controller->gridMessage(), "");
        std::atomic<bool> failing{true};
        std::atomic<int> failed{0};
        catalog()->setFaultHookForTesting([&](const char* operation, const QString&) -> VXResult {
            if (!failing || std::string(operation) != "searchRows") return kVXNoErr;
            ++failed;
            return row.code;
        });
        const int runs = controller->searchRuns();
        click("star3Button");
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > runs && failed > 0; }));
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return !controller->gridMessage().isEmpty(); }))
            << "an empty grid and no word: " << shownNames().join(",").toStdString();
        EXPECT_EQ(controller->gridMessage().toStdString(),
                  std::string("The search could not be run: ") + row.why + ". No photos are shown for it.");
        EXPECT_EQ(shownNames(), QStringList()) << "the photos of the search before are not its result";
        // Mended: the next search shows its photos and no sentence.
        failing = false;
        const int again = controller->searchRuns();
        click("star4Button");
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > again; }));
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return !shownNames().isEmpty(); }));
        EXPECT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_2.jpg"}));
        EXPECT_EQ(controller->gridMessage(), "");
        catalog()->setFaultHookForTesting(nullptr);
    }
}

// The shown search asked again about a photo whose rating changed, and
// about a photo added to the shown folder, and the catalog cannot answer:
// the rated photo stays (it left the grid as if it no longer matched), the
// added one stays out, and the grid says that photos could not be checked.
TEST_F(BrowseSearch, APhotoThatCannotBeCheckedAgainstTheSearchStaysAsItWasAndTheGridSaysWhy) {
    switchPaneOn();
    click("star3Button");
    ASSERT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    std::atomic<int> checks{0};
    catalog()->setFaultHookForTesting([&](const char* operation, const QString&) -> VXResult {
        if (std::string(operation) != "matchesSearchNode") return kVXNoErr;
        ++checks;
        return kVXErrDatabaseCorrupt;
    });
    const std::string sentence =
        "Photos could not be checked against the search: the catalog file is damaged (error 1070). "
        "The grid may lack some photos or show some that no longer match until the search runs again.";
    ASSERT_TRUE(controller->setRating(keyOf("harbour_1.jpg"), 4));
    catalog()->flushMessages();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return checks > 0 && !controller->gridMessage().isEmpty(); }))
        << sortedPhotoNames().join(",").toStdString();
    EXPECT_EQ(controller->gridMessage().toStdString(), sentence);
    scalora_test::pumpFor(100);
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));

    ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/new_five.jpg", 48, 32));
    VXExploreMetadataProperties five;
    five.width = 48;
    five.height = 32;
    five.setRating(5);
    const int before = checks;
    QList<VXExploreKey> added;
    ASSERT_EQ(catalog()->addPhotosWithMetadata({{VXQtPath(folderPath() + "/new_five.jpg"), five}},
                                               QStringLiteral("test"), &added),
              kVXNoErr);
    catalog()->flushMessages();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return checks > before; }));
    scalora_test::pumpFor(100);
    EXPECT_EQ(controller->gridMessage().toStdString(), sentence);
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    catalog()->setFaultHookForTesting(nullptr);
    // The next search runs: the new photo joins and the sentence goes.
    const int runs = controller->searchRuns();
    click("star4Button");
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > runs; }));
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->gridMessage().isEmpty(); }));
    EXPECT_EQ(sortedPhotoNames(),
              (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg", "new_five.jpg"}));
}

// The options bar's total is the grid's own count after each update that
// drops photos from the filtered grid or brings one in: a photo's rating
// lowered below the filter (as the rating keys, or Find Similar's, set it)
// leaves, a matching photo catalogued into the folder joins, two lowered
// at once leave, the last one leaves and the empty grid says why. The bar
// kept the count of the last search ("3 Items" over two photos).
TEST_F(BrowseSearch, TheTotalFollowsThePhotosAnUpdateDropsOrBringsIn) {
    switchPaneOn();
    click("star3Button");
    ASSERT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->statusText() == "3 Items"; }))
        << controller->statusText().toStdString();
    struct Step {
        const char* what;
        std::function<void()> update;
        QStringList shown;
        const char* status;
    };
    const Step steps[] = {
        {"harbour_1 lowered to one star",
         [&] { ASSERT_TRUE(controller->setRating(keyOf("harbour_1.jpg"), 1)); },
         {"forest_5.jpg", "harbour_2.jpg"},
         "2 Items"},
        {"a five-star photo catalogued into the folder",
         [&] {
             ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/new_five.jpg", 48, 32));
             VXExploreMetadataProperties five;
             five.width = 48;
             five.height = 32;
             five.setRating(5);
             QList<VXExploreKey> added;
             ASSERT_EQ(catalog()->addPhotosWithMetadata({{VXQtPath(folderPath() + "/new_five.jpg"), five}},
                                                        QStringLiteral("test"), &added),
                       kVXNoErr);
         },
         {"forest_5.jpg", "harbour_2.jpg", "new_five.jpg"},
         "3 Items"},
        {"forest_5 and new_five lowered to no stars",
         [&] {
             ASSERT_TRUE(controller->setRating(keyOf("forest_5.jpg"), 0));
             ASSERT_TRUE(controller->setRating(keyOf("new_five.jpg"), 0));
         },
         {"harbour_2.jpg"},
         "1 Item"},
        {"the last one lowered",
         [&] { ASSERT_TRUE(controller->setRating(keyOf("harbour_2.jpg"), 2)); },
         {},
         "0 Items"},
    };
    for (const Step& step : steps) {
        step.update();
        catalog()->flushMessages();
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == step.shown; }))
            << step.what << ": " << sortedPhotoNames().join(",").toStdString();
        EXPECT_TRUE(scalora_test::pumpUntil([&] { return controller->statusText() == step.status; }))
            << step.what << ": " << controller->statusText().toStdString();
        EXPECT_EQ(grid()->gridKeysCount(), step.shown.size()) << step.what;
    }
    // The grid the last update emptied says why.
    EXPECT_EQ(controller->gridMessage().toStdString(), "No photos match the filter: 3 stars or more.");
}

// A photo whose rating is raised back into the filter comes back into the
// grid as one lowered below it leaves: the rating menu lowers the selected
// photo and it leaves, the browse undo (Ctrl+Z) raises it again and it
// comes back in its place; a photo the filter never showed, rated up
// through another view (the second window's keys, Find Similar's stars,
// which edit the catalog without this grid), joins; each time the cells
// and the options bar's total follow. The raised photo stayed out until
// the next search.
TEST_F(BrowseSearch, APhotoRaisedBackIntoTheFilterComesBackIntoTheGrid) {
    switchPaneOn();
    click("star3Button");
    const QStringList three{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"};
    ASSERT_EQ(sortedPhotoNames(), three);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->statusText() == "3 Items"; }));
    const int runs = controller->searchRuns();
    struct Step {
        const char* what;
        std::function<void()> update;
        QStringList shown;
        int total;
    };
    const Step steps[] = {
        {"harbour_1 lowered to one star from the rating menu",
         [&] {
             ASSERT_EQ(controller->selectPaths({folderPath() + "/harbour_1.jpg"}), 1);
             ASSERT_TRUE(controller->rateSelectionFromMenu(1));
         },
         {"forest_5.jpg", "harbour_2.jpg"},
         2},
        {"the lowering undone", [&] { ASSERT_TRUE(controller->undoBrowse()); }, three, 3},
        {"the undo redone",
         [&] {
             ASSERT_TRUE(plugin->undoStack()->canRedo());
             plugin->undoStack()->redo();
         },
         {"forest_5.jpg", "harbour_2.jpg"},
         2},
        {"undone again", [&] { ASSERT_TRUE(controller->undoBrowse()); }, three, 3},
        {"meadow_3 raised to four stars elsewhere",
         // The call the second window's rating keys and Find Similar's
         // stars make: the photo is in neither this grid nor its selection.
         [&] { ASSERT_TRUE(controller->setRatingForKeys({keyOf("meadow_3.jpg")}, 4)); },
         {"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg", "meadow_3.jpg"},
         4},
    };
    for (const Step& step : steps) {
        step.update();
        catalog()->flushMessages();
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == step.shown; }))
            << step.what << ": " << sortedPhotoNames().join(",").toStdString();
        // "N Items", or "1 Selected - N Total" with the photo that took the
        // selection on.
        EXPECT_TRUE(scalora_test::pumpUntil([&] { return statusTotal() == step.total; }))
            << step.what << ": " << controller->statusText().toStdString();
        EXPECT_EQ(grid()->gridKeysCount(), step.shown.size()) << step.what;
    }
    EXPECT_EQ(controller->searchRuns(), runs) << "no search ran again";
}

// Photos rated up in one go, only those the shown place holds join: with
// "show subfolders" off neither the sub-folder's photo nor one of another
// folder joins; with it on the sub-folder's does, the other folder's never.
// (The grid rules photos out by their folder before it asks the catalog.)
TEST_F(BrowseSearch, APhotoRaisedIntoTheFilterJoinsOnlyWhereTheShownFolderHoldsIt) {
    const QString elsewhere = mDir.path() + "/elsewhere/far.jpg";
    QDir().mkpath(mDir.path() + "/elsewhere");
    ASSERT_TRUE(benchphoto::writeJpeg(elsewhere, 48, 32));
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(elsewhere), &found), kVXNoErr);
    VXExploreKey far, sub;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(elsewhere), &far), kVXNoErr);
    ASSERT_TRUE(far.isValid());
    // The photo of another folder and the sub-folder's, raised with one
    // that joins: once that one shows, the round that decided them is over.
    sub = keyOf("sub/harbour_sub.jpg");
    ASSERT_TRUE(sub.isValid());
    switchPaneOn();
    click("star3Button");
    ASSERT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    struct Step {
        const char* what;
        bool subfolders;
        QList<VXExploreKey> raised;
        QStringList shown;
    };
    const Step steps[] = {
        {"sub-folders hidden",
         false,
         {far, sub, keyOf("meadow_3.jpg")},
         {"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg", "meadow_3.jpg"}},
        {"sub-folders shown",
         true,
         {far, sub, keyOf("meadow_4.jpg")},
         {"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg", "harbour_sub.jpg", "meadow_3.jpg",
          "meadow_4.jpg"}},
    };
    for (const Step& step : steps) {
        if (step.subfolders) {
            // The sub-folder's photo, rated four by the step before, shows
            // once the search with sub-folders is over; then it goes below
            // the filter again.
            controller->clickShowSubfolders(true);
            QStringList withSub = steps[0].shown;
            withSub << "harbour_sub.jpg";
            withSub.sort();
            ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == withSub; }))
                << sortedPhotoNames().join(",").toStdString();
            ASSERT_TRUE(controller->setRatingForKeys({sub}, 0));
            catalog()->flushMessages();
            ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == steps[0].shown; }))
                << sortedPhotoNames().join(",").toStdString();
        }
        ASSERT_TRUE(controller->setRatingForKeys(step.raised, 4)) << step.what;
        catalog()->flushMessages();
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == step.shown; }))
            << step.what << ": " << sortedPhotoNames().join(",").toStdString();
    }
}

TEST_F(BrowseSearch, ACriteriaRowSearchesOnceItsTextSettles) {
    switchPaneOn();
    ASSERT_FALSE(pane()->criteriaRows().isEmpty());
    BRFilterSearchCriteriaEditor* row = pane()->criteriaRows().first();
    row->selectField(BRSearchCriteriaData::kFileName);
    const int before = controller->searchRuns();
    QLineEdit* edit = row->valueLineEdit();
    ASSERT_NE(edit, nullptr);
    edit->setText("meadow");
    EXPECT_EQ(controller->searchRuns(), before) << "nothing searches at the keystroke";
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return controller->searchRuns() > before; }));
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"meadow_3.jpg", "meadow_4.jpg"}));
}

TEST_F(BrowseSearch, OpeningALocationStartsItUnfilteredWithOneSearch) {
    switchPaneOn();
    click("star5Button");
    ASSERT_EQ(sortedPhotoNames(), QStringList{"harbour_2.jpg"});
    VXExploreKey sub;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath() + "/sub", true), &sub), kVXNoErr);
    const int runs = controller->searchRuns();
    ASSERT_EQ(controller->preview()->openFolder(sub, false, false), kVXNoErr);
    EXPECT_EQ(pane()->rating(), 0);
    EXPECT_EQ(controller->searchRuns(), runs) << "the open runs the source's search, the reset none";
    EXPECT_EQ(sortedPhotoNames(), QStringList{"harbour_sub.jpg"});
}

TEST_F(BrowseSearch, NewPhotosJoinOnlyWhenTheyMatchAndNeverWhileALocationOpens) {
    switchPaneOn();
    click("star5Button");
    ASSERT_EQ(sortedPhotoNames(), QStringList{"harbour_2.jpg"});
    // The search becomes three stars or more while the grid still shows
    // the five-star result: the photos it lacks are new to it.
    {
        const QSignalBlocker quiet(pane());
        click("star3Button");
    }
    VXExploreSearchNode* node = controller->searchNode();
    controller->setSearchNode(node);
    node->Release();
    const VXExploreKey member = keyOf("harbour_1.jpg");  // three stars
    const VXExploreKey stranger = keyOf("meadow_3.jpg"); // one star
    bool matches = false;
    ASSERT_EQ(controller->searchForKey(member, matches), kVXNoErr);
    EXPECT_TRUE(matches);
    ASSERT_EQ(controller->searchForKey(stranger, matches), kVXNoErr);
    EXPECT_FALSE(matches);
    // While a location opens, nothing joins.
    ASSERT_TRUE(controller->pendingKeys().push(mFolder));
    EXPECT_EQ(controller->queueAddResult(member, true), kVXNoErr);
    scalora_test::pumpFor(50);
    EXPECT_FALSE(grid()->resultsContain(member));
    controller->pendingKeys().pop();
    // Otherwise the member joins, from the event loop; the other never.
    EXPECT_EQ(controller->queueAddResult(stranger, true), kVXNoErr);
    EXPECT_EQ(controller->queueAddResult(member, true), kVXNoErr);
    EXPECT_FALSE(grid()->resultsContain(member)) << "not inside the caller's round";
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return grid()->resultsContain(member); }));
    EXPECT_FALSE(grid()->resultsContain(stranger));
    // An unrated photo another program puts into the folder stays out.
    ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/new_photo.jpg", 48, 32));
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(folderPath() + "/new_photo.jpg"), &found), kVXNoErr);
    catalog()->flushMessages();
    scalora_test::pumpFor(300);
    EXPECT_FALSE(grid()->resultsContain(keyOf("new_photo.jpg")));
}

// Photos catalogued a group at a time into the shown folder (as an import
// adds its copies) join the grid when they match the shown search, each
// group told of right after the one before as well; the window reads them
// in lists, never one photo at a time (which held the import's catalog
// writes up once a photo).
TEST_F(BrowseSearch, PhotosCataloguedGroupAfterGroupJoinWhenTheyMatchReadTogether) {
    switchPaneOn();
    click("star3Button");
    ASSERT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    // Single reads of a new photo while it is not in the grid: the
    // membership test reading photos one at a time (the grid's own cells
    // read what they show).
    std::mutex readsLock;
    QHash<QString, VXExploreKey> newPhotos; // by GUID
    QStringList readAlone;
    catalog()->setFaultHookForTesting([&](const char* operation, const QString& guid) {
        std::lock_guard<std::mutex> lock(readsLock);
        const auto photo = newPhotos.constFind(guid);
        if (QLatin1String(operation) == QLatin1String("readCopy") && photo != newPhotos.constEnd() &&
            !grid()->resultsContain(*photo))
            readAlone << guid;
        return kVXNoErr;
    });
    // Each group: name and rating.
    const QList<QList<QPair<QString, int>>> groups = {
        {{"new_a.jpg", 4}, {"new_b.jpg", 1}, {"new_c.jpg", 5}},
        {{"new_d.jpg", 3}, {"new_e.jpg", 0}},
        {{"new_f.jpg", 5}},
    };
    QStringList joining = {"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"};
    for (const auto& group : groups) {
        QList<VXExploreService::NewPhotoRecord> records;
        for (const auto& [name, stars] : group) {
            ASSERT_TRUE(benchphoto::writeJpeg(folderPath() + "/" + name, 48, 32));
            VXExploreMetadataProperties metadata;
            metadata.width = 48;
            metadata.height = 32;
            metadata.setRating(stars);
            records.append({VXQtPath(folderPath() + "/" + name), metadata});
            if (stars >= 3) joining << name;
        }
        QList<VXExploreKey> keys;
        ASSERT_EQ(catalog()->addPhotosWithMetadata(records, QStringLiteral("test"), &keys), kVXNoErr);
        for (const VXExploreKey& key : keys) {
            QString guid;
            ASSERT_EQ(catalog()->guidForKey(key, &guid), kVXNoErr);
            std::lock_guard<std::mutex> lock(readsLock);
            newPhotos.insert(guid, key);
        }
        catalog()->flushMessages();
        // The first group is in before the next is told of; the others
        // come while the window is still taking the first in.
        if (&group == &groups.first())
            ASSERT_TRUE(scalora_test::pumpUntil([&] { return grid()->resultsContain(keys.first()); }));
        else
            QCoreApplication::processEvents();
    }
    joining.sort();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames() == joining; }))
        << sortedPhotoNames().join(",").toStdString();
    scalora_test::pumpFor(300);
    EXPECT_EQ(sortedPhotoNames(), joining) << "the photos of one star or none stay out";
    catalog()->setFaultHookForTesting(nullptr);
    EXPECT_EQ(readAlone.size(), 0) << "the window read new photos one at a time to decide whether they join";
}

// A smart album's members are what its own search finds, whatever the
// model's search holds.
TEST_F(BrowseSearch, ASmartAlbumTestsNewItemsByItsOwnSearch) {
    VXRefOwner<VXExploreSearchNode> meadows(new VXExploreSearchNode());
    meadows->leftParams().addName("meadow", kVXExploreMatchContains);
    VXExploreKey album;
    ASSERT_EQ(catalog()->createSmartAlbum("Meadows", VXExploreKey(), meadows.get(), &album), kVXNoErr);
    catalog()->flushMessages();
    ASSERT_EQ(controller->preview()->openContainer(album, false, false), kVXNoErr);
    ASSERT_EQ(controller->currentViewStrategyType(), kBRViewStrategySmartAlbum);
    VXRefOwner<VXExploreSearchNode> everything(new VXExploreSearchNode());
    controller->setSearchNode(everything.get());
    const struct {
        const char* name;
        bool member;
    } rows[] = {
        {"meadow_3.jpg", true}, {"meadow_4.jpg", true}, {"harbour_1.jpg", false}, {"forest_5.jpg", false}};
    for (const auto& row : rows) {
        bool matches = !row.member;
        ASSERT_EQ(controller->searchForKey(keyOf(row.name), matches), kVXNoErr) << row.name;
        EXPECT_EQ(matches, row.member) << row.name;
    }
}

// A reset clears every criterion and runs the search again, unless asked
// not to.
TEST_F(BrowseSearch, AResetClearsTheFiltersAndSearchesAgainUnlessAskedNot) {
    for (const bool search : {false, true}) {
        switchPaneOn();
        click("star5Button");
        ASSERT_EQ(sortedPhotoNames(), QStringList{"harbour_2.jpg"});
        const int runs = controller->searchRuns();
        if (search) {
            EXPECT_EQ(controller->resetSearchParams(kBRViewStrategyFolder), kVXNoErr);
        } else {
            EXPECT_EQ(controller->resetSearchParams(kBRViewStrategyFolder, false), kVXNoErr);
        }
        EXPECT_EQ(pane()->rating(), 0);
        EXPECT_EQ(controller->searchRuns(), runs + (search ? 1 : 0)) << search;
        EXPECT_EQ(shownNames().size(), search ? kCellCount : 1) << search;
    }
}

// Searching the cataloged folders finds the photos of their sub-folders too
// and shows them as search results; back to the current photos, the
// folder shows again, filtered.
TEST_F(BrowseSearch, SearchingTheCatalogedFoldersReachesIntoSubFoldersAndBack) {
    scalora_test::markCatalogedFolder(catalog(), folderPath());
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), true), kVXNoErr);
    catalog()->flushMessages();
    emit controller->onUpdateFilterSearchTypeSignal();
    auto* scope = pane()->formWidget<QComboBox>("mSearchTypeComboBox");
    ASSERT_NE(scope, nullptr);
    ASSERT_GE(scope->count(), 2);
    controller->searchEditWidget()->setText("harbour");
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return sortedPhotoNames().size() == 2; }));
    scope->setCurrentIndex(1);
    emit scope->activated(1);
    EXPECT_EQ(controller->currentViewStrategyType(), kBRViewStrategySearch);
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"harbour_1.jpg", "harbour_2.jpg", "harbour_sub.jpg"}));
    scope->setCurrentIndex(0);
    emit scope->activated(0);
    EXPECT_EQ(controller->currentViewStrategyType(), kBRViewStrategyFolder);
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"harbour_1.jpg", "harbour_2.jpg"}));
}

TEST_F(BrowseSearch, TheSortOrderLivesInItsThreeSettingsAndTheNextRunStartsWithIt) {
    const QStringList ascending = shownNames();
    QSignalSpy filterChanges(pane(), &BRFilterPane::paramsChanged);
    // The order already set: nothing changes.
    controller->sortOptionsClicked(controller->sortParams());
    controller->setSortOption(9);
    EXPECT_EQ(shownNames(), ascending);
    // Descending.
    controller->setSortOption(10);
    EXPECT_FALSE(settings()->browseSortAscending());
    EXPECT_FALSE(controller->sortParams().ascending());
    QStringList reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    QStringList photosOnly = shownNames();
    photosOnly.removeAll("sub");
    QStringList expected = reversed;
    expected.removeAll("sub");
    EXPECT_EQ(photosOnly, expected);
    // Folders mixed with the photos, then first again.
    controller->setSortFoldersFirst(false);
    EXPECT_FALSE(settings()->browseSortSubfolderAtTheTop());
    EXPECT_TRUE(controller->sortParams().macStyle());
    controller->setSortFoldersFirst(true);
    EXPECT_TRUE(settings()->browseSortSubfolderAtTheTop());
    // A folder has no order of the user's own: the file name order stands
    // in for it.
    controller->setSortOption(7);
    EXPECT_EQ(settings()->browseSortType(), 7);
    controller->setSortOption(8);
    EXPECT_EQ(settings()->browseSortType(), 4);
    EXPECT_EQ(filterChanges.count(), 0) << "sorting runs no search";
    // The next controller's model starts with the stored order.
    controller->setSortOption(3);
    stop();
    start();
    EXPECT_EQ(int(controller->sortParams().sortType()), 3);
    EXPECT_FALSE(controller->sortParams().ascending());
    EXPECT_FALSE(controller->sortParams().macStyle());
}

} // namespace

namespace {

// The folder in the grid under the options bar, the filter pane open in
// the left column beside it, filtering three stars or more; saved as PNG
// where SCALORA_SCREENSHOT_DIR names a folder.
TEST_F(BrowseSearch, Screenshot) {
    QWidget window;
    window.setObjectName("BrowseSearchWindow");
    window.resize(1000, 620);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    host.column->setParent(&window);
    host.column->setFixedWidth(300);
    row->addWidget(host.column, 0, Qt::AlignTop);
    auto* centre = new QVBoxLayout();
    TessolBrowseOptionsBar* bar = controller->browseOptionsBar();
    ASSERT_NE(bar, nullptr);
    centre->addWidget(bar);
    view->setParent(&window);
    centre->addWidget(view.get(), 1);
    row->addLayout(centre, 1);
    pane()->setExpanded(true);
    switchPaneOn();
    click("star3Button");
    pane()->formWidget<TessolAdvancedWidget>("filterAdv")->setExpanded(true);
    window.show();
    scalora_test::pumpFor(1500);
    EXPECT_EQ(sortedPhotoNames(), (QStringList{"forest_5.jpg", "harbour_1.jpg", "harbour_2.jpg"}));
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_TRUE(bar->isVisible());
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(dir + "/browse-filter-pane.png"));
    }
    // The window hands its borrowed widgets back before it goes.
    window.hide();
    view->setParent(nullptr);
    bar->setParent(nullptr);
    host.column->setParent(host.window.get());
}

} // namespace
