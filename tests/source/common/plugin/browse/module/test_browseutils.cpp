// The browse utilities as tables: like/dislike mapping, number parsing,
// browsable names, label colours and the label options, the search-node
// test, the rating and colour-label menus with their check marks and
// shortcut identifiers, the albums in name order and the browser theme.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QUuid>

#include "brutils.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {

// A photo's metadata copy with a rating, label and like flag.
VXExploreMetadataCopy* propertiesWith(int32_t rating, const QString& label, int32_t userFlag,
                                      const QStringList& keywords = {}) {
    // The item is just a means to get the copy. It is released before returning, so the copy has
    // to stand on its own, and the caller must call Release() on it.
    VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemPhoto);
    VXExploreMetadata m;
    m.rating = rating;
    m.label = label;
    m.userFlag = userFlag;
    m.keywords = keywords;
    item->setMetadata(m);
    VXExploreMetadataCopy* copy = item->metadataCopy();
    item->Release();
    return copy;
}

QString tempFolder(const char* what) {
    // The folder goes under SCALORA_TEST_TMP if that is set, else under the system's temporary
    // folder. The random part of the name gives every call a new, empty folder, so files from an
    // earlier run cannot influence a test.
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/" + what + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

// One entry per action in menu order, so comparing the list also checks the number of items and
// shows any second check mark.
QList<bool> checks(QMenu& menu) {
    QList<bool> out;
    for (QAction* a : menu.actions())
        out.append(a->isChecked());
    return out;
}

} // namespace

TEST(BrowseUtils, LikeStatesAndUserFlagsMapBothWays) {
    // Flag 2 is state 1 and flag 4 is state 2. Anything else, such as 7 or -1, reads as 0. Two
    // functions do this mapping and must agree on every row.
    const struct {
        int32_t flag;
        int32_t state;
    } rows[] = {{0, 0}, {2, 1}, {4, 2}, {7, 0}, {-1, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(BRUtils::userFlagToLikeDislikeState(r.flag), r.state) << r.flag;
        EXPECT_EQ(BRUtils::likeDislikeStateFromUserFlag(r.flag), r.state) << r.flag;
    }
    // The way back: state 1 gives flag 2 and state 2 gives flag 4, while states outside the range,
    // 3 and -1, give 0 and not an error.
    const struct {
        int32_t state;
        int32_t flag;
    } back[] = {{0, 0}, {1, 2}, {2, 4}, {3, 0}, {-1, 0}};
    for (const auto& r : back)
        EXPECT_EQ(BRUtils::likeDislikeStateToUserFlag(r.state), r.flag) << r.state;
}

TEST(BrowseUtils, ParseNumberTakesTheFirstNumberAndReadsADecimalComma) {
    // Parsing starts at the first number and stops where it ends: "1/250 s" gives 1 and not 0.004.
    // A comma counts as the decimal point, so "f/5,6" is 5.6, and an exponent is read, so "2.5e3"
    // is 2500.
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"f/5.6", 5.6},    {"1/250 s", 1.0},   {"ISO 800", 800.0}, {"f/5,6", 5.6},
        {"-0.7 EV", -0.7}, {"no digits", 0.0}, {"", 0.0},          {"2.5e3", 2500.0},
    };
    for (const auto& r : rows) {
        // A start value that no row expects. Text without a number succeeds with 0, and this shows
        // that the 0 was really written.
        double value = -99;
        EXPECT_EQ(BRUtils::parseNumber(QString::fromUtf8(r.text), &value), kVXNoErr);
        EXPECT_DOUBLE_EQ(value, r.value) << r.text;
    }
}

TEST(BrowseUtils, BrowsableNamesLeavePackagesAndHiddenFoldersOut) {
    // Package endings are compared with their case, so "Tools.app" is left out but "Tools.APP"
    // stays. The ending needs its dot, so a folder called just "app" stays too. Names that begin
    // with a dot are left out.
    const struct {
        const char* name;
        bool browsable;
    } rows[] = {
        {"Holiday", true},    {"Tools.app", false},           {"Lib.lrdata", false}, {"x.aplibrary", false},
        {"Setup.pkg", false}, {"Setup.mpkg", false},          {".cache", false},     {".", false},
        {"..", false},        {"Photo Booth Library", false}, {"Tools.APP", true},   {"app", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BRUtils::isBrowsableName(QString::fromUtf8(r.name)), r.browsable) << r.name;
    EXPECT_FALSE(BRUtils::isBrowsablePath(VXQtPath(QStringLiteral("/home/a/.thumbnails"), true)));
}

TEST(BrowseUtils, LabelsHaveTheirColourIconAndKeysAndUnknownNamesAreGrey) {
    const QList<QPair<QString, QString>> items = BRUtils::filterMenuItems();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0].first, QStringLiteral("None"));
    EXPECT_EQ(items[5].first, QStringLiteral("Purple"));
    // This grey is the answer for a name without a colour. The checks below that a colour differs
    // from it therefore mean that the name is really known.
    EXPECT_EQ(BRUtils::colorForLabel(QStringLiteral("Nonsense")), QColor(140, 140, 140, 255));
    EXPECT_TRUE(BRUtils::iconForLabel(QStringLiteral("Nonsense")).isNull());
    EXPECT_TRUE(BRUtils::iconForLabel(QStringLiteral("None")).isNull());
    EXPECT_FALSE(BRUtils::iconForLabel(QStringLiteral("Red")).isNull());
    EXPECT_NE(BRUtils::colorForLabel(QStringLiteral("Red")), QColor(140, 140, 140, 255));
    // Every name the label sets offer needs a colour of its own, so adding a name without one
    // fails here.
    for (const QString& set : BRUtils::labelSetNames())
        EXPECT_NE(BRUtils::colorForLabel(set), QColor(140, 140, 140, 255)) << set.toStdString();
    EXPECT_EQ(BRUtils::shortcutForColorLabel(QStringLiteral("Red")), VXKeySequence::kRed);
    EXPECT_TRUE(BRUtils::shortcutForColorLabel(QStringLiteral("None")).isEmpty());
    EXPECT_TRUE(BRUtils::shortcutForColorLabel(QStringLiteral("Orange")).isEmpty());
}

TEST(BrowseUtils, AnItemMatchesASearchNodeByRatingLabelAndLike) {
    // The node asks for three things at once: a rating of at least 3, the label Red or None, and
    // user flag 4. Each row below sets at most one of these, so a mismatch can be traced to one
    // condition.
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->leftParams().setRating(3, kVXExploreCompareGreaterOrEqual);
    node.get()->leftParams().setLabels({QStringLiteral("Red"), QStringLiteral("None")});
    node.get()->leftParams().setUserFlags({4});
    // The state holds rating, like state and label, where -1 or an invalid QVariant means not
    // known. An unknown value excludes nothing, so the empty state matches. An empty string is a
    // known label and counts as None. The node stores user flags but the state a like state: state
    // 2 is flag 4 and matches, state 1 is flag 2 and does not.
    const struct {
        const char* what;
        BRItemFilterState state;
        bool matches;
    } rows[] = {
        {"nothing known", {}, true},
        {"rating below", {2, -1, QVariant()}, false},
        {"rating enough", {4, -1, QVariant()}, true},
        {"label in list", {-1, -1, QVariant(QStringLiteral("Red"))}, true},
        {"label not in list", {-1, -1, QVariant(QStringLiteral("Blue"))}, false},
        {"empty label is None", {-1, -1, QVariant(QString(""))}, true},
        {"liked", {-1, 2, QVariant()}, true},
        {"disliked", {-1, 1, QVariant()}, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BRUtils::matchesSearchNode(node.get(), r.state), r.matches) << r.what;
    // Without a node there is nothing to filter by, so even an item that fails all three
    // conditions above matches.
    EXPECT_TRUE(BRUtils::matchesSearchNode(nullptr, {0, 1, QVariant(QStringLiteral("Blue"))}));
}

TEST(BrowseUtils, RatingMenusInMenuAndFilterModeAndTheirCheckMarks) {
    VXExploreMetadataCopy* three = propertiesWith(3, QStringLiteral("Green"), 4);
    QMenu menu;
    // The two flags at the end select the mode: both true for a menu with keys and a check mark,
    // both false for the filter further down.
    BRUtils::addRatingMenu(&menu, nullptr, nullptr, three, true, true);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), VXMenuText::text(VXMenuText::kRatingMenuClear));
    // Asks isValid() because toInt() would read 0 from a missing property as well. In menu mode
    // the clearing entry has no "stars" at all, and the others carry their position, so entry 3
    // stands for three stars.
    EXPECT_FALSE(actions[0]->property("stars").isValid());
    EXPECT_FALSE(actions[0]->isCheckable());
    EXPECT_EQ(actions[0]->shortcut(), VXKeySequence::kClearStars);
    EXPECT_EQ(actions[3]->property("stars").toInt(), 3);
    EXPECT_EQ(checks(menu), (QList<bool>{false, false, false, true, false, false}));

    // Menu mode: the items follow the user's key for their identifier.
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    ASSERT_EQ(shortcuts->setKeySequence(176, QKeySequence(QStringLiteral("Ctrl+3"))), kVXNoErr);
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+3")));
    // The shortcut manager is shared, so the changed key must not outlive this test.
    shortcuts->resetKeySequence(176);

    // Filter mode: "None" with stars 0, nothing checked, no keys.
    QMenu filter;
    BRUtils::addRatingMenu(&filter, nullptr, nullptr, three, false, false);
    ASSERT_EQ(filter.actions().size(), 6);
    EXPECT_EQ(filter.actions()[0]->property("stars").toInt(), 0);
    EXPECT_TRUE(filter.actions()[0]->isCheckable());
    EXPECT_TRUE(filter.actions()[1]->shortcut().isEmpty());
    EXPECT_EQ(checks(filter), (QList<bool>{false, false, false, false, false, false}));

    // Check marks follow a new rating; a short menu is refreshed as far as
    // it goes and nothing beyond.
    VXExploreMetadataCopy* five = propertiesWith(5, QString(), 0);
    BRUtils::updateRatingMenuChecks(&menu, five);
    EXPECT_EQ(checks(menu), (QList<bool>{false, false, false, false, false, true}));
    QMenu shortMenu;
    // Three entries cover the ratings 0 to 2. A rating of 2 marks the last one, and the update
    // must not reach for the entries that a full menu of six would have.
    for (int i = 0; i < 3; ++i)
        shortMenu.addAction(QStringLiteral("x"))->setCheckable(true);
    VXExploreMetadataCopy* two = propertiesWith(2, QString(), 0);
    BRUtils::updateRatingMenuChecks(&shortMenu, two);
    EXPECT_EQ(checks(shortMenu), (QList<bool>{false, false, true}));
    two->Release();
    // Without metadata there is no current rating, so the mark left by the five-star photo is
    // cleared and not kept.
    BRUtils::updateRatingMenuChecks(&menu, nullptr);
    EXPECT_EQ(checks(menu), (QList<bool>{false, false, false, false, false, false}));
    three->Release();
    five->Release();
}

TEST(BrowseUtils, ColourLikeAndPreviewSizeMenusCheckTheCurrentValue) {
    // Rating 0, label Green and flag 2, which is a dislike: one copy serves both the label and the
    // like checks below.
    VXExploreMetadataCopy* green = propertiesWith(0, QStringLiteral("Green"), 2);
    QMenu labels;
    BRUtils::addColorLabelMenu(&labels, nullptr, nullptr, green, true, true);
    ASSERT_EQ(labels.actions().size(), 6);
    EXPECT_EQ(labels.actions()[3]->property("label").toString(), QStringLiteral("Green"));
    EXPECT_EQ(checks(labels), (QList<bool>{false, false, false, true, false, false}));
    EXPECT_EQ(labels.actions()[1]->shortcut(), VXKeySequence::kRed);
    BRUtils::updateColorLabelMenuChecks(&labels, nullptr);
    EXPECT_EQ(checks(labels), (QList<bool>{false, false, false, false, false, false}));
    // A translated menu text still checks the stored label's entry.
    labels.actions()[3]->setText(QStringLiteral("Vert"));
    // The entry is found by its "label" property and not by its text, so the mark survives a
    // translation of the menu.
    BRUtils::updateColorLabelMenuChecks(&labels, green);
    EXPECT_EQ(checks(labels), (QList<bool>{false, false, false, true, false, false}));

    QMenu likes;
    // Built by hand in the order Like, Dislike, Clear. User flag 2 therefore has to mark the
    // second entry.
    for (const char* text :
         {VXMenuText::kLikeMenuLike, VXMenuText::kLikeMenuDislike, VXMenuText::kLikeMenuClear})
        likes.addAction(VXMenuText::text(text))->setCheckable(true);
    BRUtils::updateLikeMenuChecks(&likes, green);
    EXPECT_EQ(checks(likes), (QList<bool>{false, true, false}));

    QMenu sizes;
    BRUtils::addPreviewSizeMenu(&sizes, nullptr, nullptr);
    ASSERT_EQ(sizes.actions().size(), 3);
    // Size 2 marks the second of the three entries.
    BRUtils::updatePreviewSizeMenuChecks(&sizes, 2);
    EXPECT_EQ(checks(sizes), (QList<bool>{false, true, false}));
    green->Release();
}

TEST(BrowseUtils, KeywordsAreListedOnceInNaturalOrder) {
    // The keyword "b" is given twice and listed once. Natural order compares digits as numbers, so
    // "a9" comes before "a10", where a plain text comparison would put "a10" first.
    VXExploreMetadataCopy* p = propertiesWith(
        0, QString(), 0,
        {QStringLiteral("b"), QStringLiteral("a10"), QStringLiteral("a9"), QStringLiteral("b")});
    EXPECT_EQ(BRUtils::keywordsText(p), QStringLiteral("a9, a10, b"));
    EXPECT_EQ(BRUtils::keywordsText(nullptr), QString());
    p->Release();
    EXPECT_EQ(BRUtils::ratingFilterText(QStringLiteral("Liked")), QStringLiteral("Liked"));
    EXPECT_EQ(BRUtils::browseCacheFolderName(), QStringLiteral("BrowzelCache"));
    EXPECT_TRUE(BRUtils::confirmCatalogFolderLocation(QStringLiteral("C:/Windows/Fonts"), nullptr));
}

TEST(BrowseUtils, TheLabelOptionsListTheSixItemsAndColourEveryName) {
    // Starts with an entry that must vanish: the provider has to replace the contents of the list,
    // not append to it.
    QList<QPair<QString, QString>> titles = {{"stale", "stale"}};
    QList<QKeySequence> shortcuts;
    QList<QIcon> icons;
    QMap<QString, QColor> colours;
    BRMenuItemsProvider provider;
    // The first call returns a function, which is called at once and fills all four containers.
    // Titles, shortcuts and icons belong together by index, so entry 2 is Yellow in each of them.
    BRUtils::makeMenuItemsProvider(provider)(titles, shortcuts, icons, colours);
    EXPECT_EQ(titles, BRUtils::filterMenuItems());
    ASSERT_EQ(shortcuts.size(), 6);
    ASSERT_EQ(icons.size(), 6);
    EXPECT_EQ(shortcuts[2], VXKeySequence::kYellow);
    EXPECT_TRUE(icons[0].isNull()); // "None" has no colour
    EXPECT_FALSE(icons[1].isNull());
    // The map holds more names than the six menu entries, for example "Trash", so that labels
    // which are not offered in the menu still get their colour.
    EXPECT_EQ(colours.size(), 19);
    EXPECT_EQ(colours.value("Trash"), BRUtils::colorForLabel("Trash"));
}

TEST(BrowseUtils, AlbumsComeInNaturalNameOrder) {
    const QString dir = tempFolder("albums");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(catalog->open(VXQtPath(dir, true), &upgrade), kVXNoErr);
    std::vector<VXExploreAlbum*> albums;
    // The catalog is open but not yet shared, and the function looks for the shared one. It must
    // report an error here instead of an empty list.
    EXPECT_EQ(BRUtils::allAlbumsSorted(&albums), kVXErrCatalogUnavailable); // no shared catalog
    VXExploreService::setSharedInstance(catalog);
    // Created out of order on purpose. Case is ignored, which puts "b" before "Trip 9", and digits
    // compare as numbers, which puts 9 before 10. The smart album created next is sorted in among
    // the others.
    for (const char* name : {"trip 10", "Trip 9", "b"})
        ASSERT_EQ(catalog->createAlbum(name, VXExploreKey(), {}, nullptr), kVXNoErr);
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    ASSERT_EQ(catalog->createSmartAlbum("a smart", VXExploreKey(), node.get(), nullptr), kVXNoErr);
    ASSERT_EQ(BRUtils::allAlbumsSorted(&albums), kVXNoErr);
    QStringList names;
    // The caller gets a reference to every album in the list and has to release each one.
    for (VXExploreAlbum* a : albums) {
        names << a->name();
        a->Release();
    }
    EXPECT_EQ(names, (QStringList{"a smart", "b", "Trip 9", "trip 10"}));
    // The shared pointer is cleared before the catalog is released, so it never refers to a
    // released object.
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
}

TEST(BrowseUtils, TheBrowserThemeComesFromItsFileOrTheDefaultsWithTheSettings) {
    // The folder is a setting for the whole process, hence the reset at the end of the test.
    TessolBrowserThemeFactory::setThemesFolder(tempFolder("themes"));
    // A stored theme unlike the default in every group of values.
    TessolBrowserThemeOwner mine(TessolBrowserThemeFactory::createTheme("Light"));
    mine.get()->setName("Mine");
    mine.get()->setSize(1);
    mine.get()->setLeftLabel(kTessolLabelCaptureDate);
    mine.get()->setShowRightLabel(kTessolLabelShowAlways);
    mine.get()->setShowEditBadges(false);
    QString name;
    ASSERT_EQ(TessolBrowserThemeFactory::saveTheme(mine.get(), &name), kVXNoErr);
    EXPECT_EQ(name, QStringLiteral("Mine"));
    // An assertion in a lambda leaves just the lambda. The file closes when the lambda returns, so
    // its contents are on disk before a theme is loaded.
    auto write = [](const char* file, const QByteArray& data) {
        QFile f(QDir(TessolBrowserThemeFactory::themesFolder()).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // Three ways a file can fail: a value out of range, text that is no JSON, and a version above
    // 1. The first two are reported as a corrupt format, the last as too new.
    write("Broken.json", "{\"version\": 1, \"bottomLabel\": 10}");
    write("Garbage.json", "not json");
    write("Newer.json", "{\"version\": 2}");

    // The selection colours are not taken from a theme file: the selected colour is the accent at
    // half opacity and the stronger one the full accent, whichever theme is loaded.
    QColor selected = VXTheme::ACCENT_COLOR;
    selected.setAlpha(128);
    // The settings are a theme name, the fitting and whether names show. The last two shape the
    // default theme: {"", 1, true} gives fitting 1 with labels that always show. With the stored
    // theme they have no effect.
    const struct {
        const char* what;
        BRBrowserThemeSettings settings;
        VXResult code;
        bool stored; // the stored theme, else the default
        int32_t fitting, bottomShow;
    } rows[] = {
        {"none stored, defaults", {"", 0, false}, kVXNoErr, false, 0, kTessolLabelShowMouseOver},
        {"none stored, fill and names", {"", 1, true}, kVXNoErr, false, 1, kTessolLabelShowAlways},
        {"stored", {"Mine", 1, true}, kVXNoErr, true, 0, kTessolLabelShowMouseOver},
        {"missing file", {"Gone", 0, false}, kVXNoErr, false, 0, kTessolLabelShowMouseOver},
        {"value out of range",
         {"Broken", 0, false},
         kVXErrFormatCorrupt,
         false,
         0,
         kTessolLabelShowMouseOver},
        {"not a theme", {"Garbage", 0, false}, kVXErrFormatCorrupt, false, 0, kTessolLabelShowMouseOver},
        {"newer version", {"Newer", 0, false}, kVXErrDatabaseTooNew, false, 0, kTessolLabelShowMouseOver},
        {"name leaving the folder",
         {"../Mine", 0, false},
         kVXErrBadArgument,
         false,
         0,
         kTessolLabelShowMouseOver},
    };
    for (const auto& r : rows) {
        TessolBrowserTheme* theme = nullptr;
        EXPECT_EQ(BRUtils::loadBrowserTheme(r.settings, &theme), r.code) << r.what;
        // Checked even in the rows that expect an error: a failed load still hands over a usable
        // default theme along with its code.
        ASSERT_NE(theme, nullptr) << r.what;
        EXPECT_EQ(theme->selectedColor(), selected) << r.what;
        EXPECT_EQ(theme->superSelectedColor(), VXTheme::ACCENT_COLOR) << r.what;
        if (r.stored) {
            // The expected theme is the saved one with just the two selection colours replaced, so
            // the comparison shows that every other value came back from the file unchanged.
            TessolBrowserThemeOwner expected(mine.get()->copy());
            expected.get()->setSelectedColor(selected);
            expected.get()->setSuperSelectedColor(VXTheme::ACCENT_COLOR);
            EXPECT_TRUE(*theme == *expected.get()) << r.what;
        } else {
            // The stored theme was made from "Light", so "Dark" tells that the default was used
            // and nothing of a broken file slipped in.
            EXPECT_EQ(theme->subTheme(), QStringLiteral("Dark")) << r.what;
            EXPECT_EQ(theme->fittingType(), r.fitting) << r.what;
            EXPECT_EQ(theme->showBottomLabel(), r.bottomShow) << r.what;
        }
        // Each load hands over a reference of its own, which ends with the round.
        theme->Release();
    }
    TessolBrowserThemeFactory::setThemesFolder(QString());
}

TEST(BrowseUtils, PathsAreInsideAFolderByWholeComponents) {
    // Comparing text alone would put "/x/abc" inside "/x/ab"; the next character has to end the
    // component. A folder is inside itself, a slash at the end of either path makes no difference,
    // the root contains any absolute path, and an empty path or folder never matches.
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/x/ab/c", "/x/ab", true}, {"/x/ab", "/x/ab", true},   {"/x/ab/", "/x/ab", true},
        {"/x/ab", "/x/ab/", true},  {"/x/abc", "/x/ab", false}, {"/x/ab", "/x/abc", false},
        {"/x/a", "/x/ab", false},   {"/x", "/x/ab", false},     {"/anything", "/", true},
        {"", "/x", false},          {"/x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRUtils::isSameOrInsidePath(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
