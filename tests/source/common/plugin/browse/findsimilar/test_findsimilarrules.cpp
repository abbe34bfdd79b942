// The rules a find-similar search applies to one pair: similar file names
// (each case in both orders), the location parser and its distance against
// an independent haversine, the dimension rule, and the results' merging,
// sorting and grid scene.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "brfindsimilarparams.h"
#include "brfindsimilarresults.h"
#include "catalog_fixture.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

// Two names and whether the rule accepts them. One accepting order is enough for true; false means
// that both orders refuse.
struct NamesCase {
    const char* r;
    const char* s;
    bool similar; // in either order
};

TEST(FindSimilarNames, SimilarNamesInEitherOrder) {
    const NamesCase cases[] = {
        {"IMG_1234", "IMG_5678", true},      // trailing numbers
        {"photo", "photo copy 2", true},     // copy suffix
        {"photo", "photo - copy (2)", true}, // dash copy suffix
        {"photo", "photo_edited", true},
        {"IMG_0001", "IMG_0001_edit", true},
        {"photo", "photo version 2", true},
        {"photo", "photo_version2", false}, // "version" needs a space before it
        {"DSC01", "dsc01", true},           // names differing in case only
        {"photo V2", "photo", true},
        {"photo", "photo_V10", true},
        {"holiday", "holiday final", true}, // a status word with its separator
        {"beach x", "beach xexport", true},
        {"IMG_1234 (1)", "IMG_1234", false},
        {"ab", "abc", false},
        {"Sunset", "Sunrise", false},
        {"XY_copy", "ab_copy", false}, // the first two letters differ
        {"a", "ab", false},            // one character against two
        {"a", "a", true},
        {"Trip-draft", "Trip-", true},                // a status word
        {"Über 1", "Über 2", true},                   // non-ASCII bytes pass through
        {"butterfly-final", "butterfly-draft", true}, // a status word in each
        {"butterfly final 2", "butterfly 2", true},
        {"sunset", "sunset-lasting", false}, // a word run into another is none
        {"sunset", "sunset-", false},
    };
    for (const NamesCase& c : cases) {
        // similarNames depends on the order of its arguments, so a caller that wants a symmetric
        // answer has to ask both ways, as is done here.
        const bool either =
            BRFindSimilarParams::similarNames(c.r, c.s) || BRFindSimilarParams::similarNames(c.s, c.r);
        EXPECT_EQ(either, c.similar) << c.r << " / " << c.s;
    }
    // Every status word the name rule knows, joined by each separator, makes
    // a variant of the name without it.
    for (const char* word :
         {"final", "completed", "finished", "done", "last", "draft", "export", "exported", "approved"})
        for (const char* separator : {" ", "-", "_", " - "}) {
            // Nine words and four separators give 36 variants, such as "butterfly-final" and
            // "butterfly - final".
            const QString variant = QString("butterfly%1%2").arg(separator, word);
            EXPECT_TRUE(BRFindSimilarParams::similarNames("butterfly", variant) ||
                        BRFindSimilarParams::similarNames(variant, "butterfly"))
                << qPrintable(variant);
            // The same words in capitals, for example "IMG_0042_DRAFT", show that case does not
            // matter. Here the longer name goes first, and that one order must be enough.
            const QString upper = QString("IMG_0042%1%2").arg(separator, QString(word).toUpper());
            EXPECT_TRUE(BRFindSimilarParams::similarNames(upper, "IMG_0042")) << qPrintable(upper);
        }
    // The dash copy suffix applies in the order where the second name holds
    // "copy": in the other order only the first rules speak.
    EXPECT_TRUE(BRFindSimilarParams::similarNames("photo", "photo - copy (2)"));
    EXPECT_FALSE(BRFindSimilarParams::similarNames("photo - copy (2)", "photo"));
}

// The expected values are decimal degrees, with south and west negative. They are only compared
// when parses is true.
struct LocationCase {
    const char* text;
    bool parses;
    double latitude;
    double longitude;
};

// An independent great-circle distance (spherical law of haversines, by
// atan2 rather than asin).
double haversine(double lat1, double lon1, double lat2, double lon2) {
    const double rad = M_PI / 180.0;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    // a is the squared half chord between the points on a unit sphere: 0 for the same point and 1
    // for opposite ones. The angle taken from it is multiplied by a radius in metres, so the
    // tested function must use practically the same radius to agree.
    const double a = std::pow(std::sin(dlat / 2), 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dlon / 2), 2);
    return 6371000.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

TEST(FindSimilarLocations, ParserReadsTheCatalogFormsAndRefusesTheRest) {
    // Degrees, minutes and seconds add up as 48 + 51/60 + 29.9/3600 = 48.858306, and the
    // hemisphere letter gives the sign. The refused rows each break one thing: the form, the
    // letter, a digit or the range.
    const LocationCase cases[] = {
        {"48°51'29.9\"N 2°17'40.2\"E", true, 48.858306, 2.294500},   // the catalog's form
        {"48°51'29.9\" N 2°17'40.2\" E", true, 48.858306, 2.294500}, // with spaces, ten parts
        {"33°52'4.0\"S 151°12'36.0\"E", true, -33.867778, 151.21},
        {"40°42'46.0\"N 74°0'22.0\"W", true, 40.712778, -74.006111},
        {"48.8583, 2.2945", false, 0, 0},             // decimal degrees
        {"48°51'29.9\" N 2°17'40.2\"E", false, 0, 0}, // nine parts: no letter for the tenth
        {"48°51'29.9\"X 2°17'40.2\"E", false, 0, 0},  // no hemisphere
        {"4a°51'29.9\"N 2°17'40.2\"E", false, 0, 0},  // not a number
        {"", false, 0, 0},
        {"95°0'0.0\"N 2°0'0.0\"E", false, 0, 0}, // beyond the pole
    };
    for (const LocationCase& c : cases) {
        double lat = 0, lon = 0;
        // The degree sign takes two bytes in UTF-8, so the text has to be decoded as such to reach
        // the parser as one character.
        EXPECT_EQ(BRFindSimilarParseLocation(QString::fromUtf8(c.text), &lat, &lon), c.parses) << c.text;
        if (c.parses) {
            // One second of arc is about 0.00028 degrees, so a tolerance of 0.0001 still catches
            // an error of a single second.
            EXPECT_NEAR(lat, c.latitude, 1e-4) << c.text;
            EXPECT_NEAR(lon, c.longitude, 1e-4) << c.text;
        }
    }
}

TEST(FindSimilarLocations, DistanceAgreesWithAnIndependentHaversine) {
    // From a few metres to the extreme: a short step east, two cities, opposite hemispheres, the
    // same point twice, and two exactly opposite points, where rounding troubles the formula most.
    const double points[][4] = {{48.858306, 2.2945, 48.858306, 2.294778},
                                {48.858306, 2.2945, 51.5007, -0.1246},
                                {-33.8678, 151.21, 40.7128, -74.0061},
                                {0, 0, 0, 0},
                                {89.9, 10, -89.9, -170}};
    // The tolerance is one millionth of the distance but at least a millionth of a metre, so the
    // pair with distance 0 is not held to exact equality. For the opposite points, some 20,015 km
    // apart, it comes to about 20 m.
    for (const auto& p : points)
        EXPECT_NEAR(BRFindSimilarDistance(p[0], p[1], p[2], p[3]), haversine(p[0], p[1], p[2], p[3]),
                    1e-6 * std::max(1.0, haversine(p[0], p[1], p[2], p[3])));
    // One second of longitude at the Eiffel tower is about 20 m.
    const QString a = QString::fromUtf8("48°51'29.9\"N 2°17'40.2\"E");
    const QString b = QString::fromUtf8("48°51'29.9\"N 2°17'41.2\"E");
    // A second of longitude is about 30.9 m at the equator, and times cos 48.86° that is 20.3 m:
    // inside a limit of 30 and outside one of 10.
    EXPECT_TRUE(locationsWithin(a, b, 30));
    EXPECT_FALSE(locationsWithin(a, b, 10));
    EXPECT_TRUE(locationsWithin(a, a, 1));
    // A photo with no location, or with one the parser refuses, matches nothing, however large the
    // limit.
    EXPECT_FALSE(locationsWithin(a, QString(), 1000000));
    EXPECT_FALSE(locationsWithin(a, "48.8583, 2.2945", 1000000));
}

TEST(FindSimilarDimensions, RulesOnSizeAndShape) {
    struct Case {
        // Rule 1 wants the same width and height, rule 2 the same shape at any scale, and other
        // values such as -1 and 7 accept every pair.
        int rule, w1, h1, w2, h2;
        bool match;
    };
    // Rule 2 allows for rounding to whole pixels: 1000x667 scaled by 1.5 gives 1000.5 rows, so
    // 1500x1000 passes. 4000x3000 scaled to a width of 1600 gives 1200 rows, so 1195 fails. A zero
    // side matches nothing, not even itself, and a turned picture has another shape.
    const Case cases[] = {
        {1, 4000, 3000, 4000, 3000, true},
        {1, 4000, 3000, 3000, 4000, false},
        {1, 4000, 3000, 2000, 1500, false},
        {2, 4000, 3000, 2000, 1500, true},
        {2, 4000, 3000, 3000, 4000, false},
        {2, 4000, 0, 4000, 0, false},
        {2, 0, 0, 0, 0, false},
        {2, 1000, 667, 1500, 1000, true}, // two thirds, rounded to whole pixels
        {2, 400, 267, 240, 160, true},    // 60 %
        {2, 6000, 4000, 1500, 1001, true},
        {2, 1000, 700, 1500, 1000, false},
        {2, 4000, 3000, 4000, 2990, false}, // ten rows cropped
        {2, 4000, 3000, 1600, 1195, false},
        {-1, 1, 2, 3, 4, true},
        {7, 1, 2, 3, 4, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BRFindSimilarParams::dimensionsMatch(c.rule, c.w1, c.h1, c.w2, c.h2), c.match)
            << c.rule << " " << c.w1 << "x" << c.h1 << " " << c.w2 << "x" << c.h2;
        // Swapping the two photos must not change the answer, so each case is asked both ways.
        EXPECT_EQ(BRFindSimilarParams::dimensionsMatch(c.rule, c.w2, c.h2, c.w1, c.h1), c.match);
    }
}

TEST(FindSimilarParamsJson, RoundTripKeepsTheStoredFields) {
    BRFindSimilarParams p;
    p.loggin_level = 2;
    p.match_level = 3;
    p.time_gap = 7;
    p.gps_distance = 40;
    p.algorithm = 4;
    p.dimensions = 1;
    p.source_type = 3;
    p.search_recursive = false;
    p.parent_key = VXExploreKey("folder-guid", VXExploreKey::kOriginCatalog, 1);
    p.photos = {VXExploreKey("a", 0, 2), VXExploreKey("b", 0, 2)};
    const BRFindSimilarParams q = BRFindSimilarParams::fromJson(p.toJson());
    EXPECT_EQ(q.toJson(), p.toJson());
    // Checked apart from the JSON, because a field that toJson left out would be missing on both
    // sides and the comparison above would still pass.
    EXPECT_EQ(q.photos, p.photos);
    EXPECT_EQ(q.parent_key, p.parent_key);
    // Members of another type keep their defaults.
    const BRFindSimilarParams d =
        BRFindSimilarParams::fromJson(QJsonObject{{"time_gap", "x"}, {"automark", 1}});
    // The text "x" is no number and the number 1 is no boolean, so neither is converted. The time
    // gap stays at the record's own default of 1.
    EXPECT_EQ(d.time_gap, 1);
    EXPECT_FALSE(d.automark);
}

// --- Results

VXExploreKey key(const char* name) {
    // Builds a key from a bare name, so grouping can be tested without any catalog behind it.
    return VXExploreKey(name, VXExploreKey::kOriginCatalog, 2);
}

// Builds results with one group for each inner list, in the given order. The caller owns the
// returned object and has to call Release on it.
BRFindSimilarResults* resultsOf(const std::vector<std::vector<const char*>>& groups) {
    auto* results = new BRFindSimilarResults();
    for (const auto& keys : groups) {
        auto* group = new BRFindSimilarResultsGroup();
        for (const char* k : keys)
            group->addKey(key(k));
        results->appendGroup(group);
        // Gives up the reference held since new; the results keep the group alive from here on.
        group->Release();
    }
    return results;
}

// Sorts the keys in each group and then the groups, so that tests can compare who is grouped with
// whom whatever the order. The groups are only borrowed, so they are not released.
std::vector<std::vector<QString>> shape(BRFindSimilarResults* results) {
    std::vector<std::vector<QString>> out;
    for (BRFindSimilarResultsGroup* group : results->groups()) {
        std::vector<QString> keys;
        for (const VXExploreKey& k : group->photoKeys())
            keys.push_back(k.value());
        std::sort(keys.begin(), keys.end());
        out.push_back(keys);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sharing carries over: {A,B} and {C,D} have nothing in common, but {B,C} links them and all four
// photos end in one group.
TEST(FindSimilarResults, ConsolidationMergesEveryGroupThatSharesAPhoto) {
    struct Case {
        std::vector<std::vector<const char*>> groups;
        std::vector<std::vector<QString>> merged;
        // How many groups disappear by merging, not how many are left: three groups that become
        // one count as 2, and five that become three also count as 2.
        int mergedCount;
    };
    const Case cases[] = {
        {{{"A", "B"}, {"C", "D"}, {"B", "C"}}, {{"A", "B", "C", "D"}}, 2},
        {{{"A", "B"}, {"C", "D"}}, {{"A", "B"}, {"C", "D"}}, 0},
        {{}, {}, 0},
        {{{"A", "B"}, {"E", "F"}, {"C", "D"}, {"D", "E"}, {"G", "H"}},
         {{"A", "B"}, {"C", "D", "E", "F"}, {"G", "H"}},
         2},
        {{{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "A"}}, {{"A", "B", "C", "D"}}, 3},
    };
    for (const Case& c : cases) {
        BRFindSimilarResults* results = resultsOf(c.groups);
        // Starts at -1, so the rows expecting 0 prove that the call writes the count even when
        // nothing merges.
        int32_t merged = -1;
        EXPECT_EQ(results->consolidateGroups(nullptr, &merged), c.mergedCount > 0);
        EXPECT_EQ(merged, c.mergedCount);
        EXPECT_EQ(shape(results), c.merged);
        // Afterwards no photo lies in two groups.
        EXPECT_EQ(results->countPhotos(), uint32_t(results->allKeys().size()));
        results->Release();
    }
}

TEST(FindSimilarResults, FirstGroupKeepsItsPlaceAndACancelledMergeChangesNothing) {
    BRFindSimilarResults* results = resultsOf({{"A", "B"}, {"C", "D"}, {"B", "C"}});
    // These pointers hold no references, so after the merge those of absorbed groups may be
    // dangling. Only the first is used, and only to compare its address.
    const QList<BRFindSimilarResultsGroup*> before = results->groups();
    results->consolidateGroups(nullptr);
    ASSERT_EQ(results->countGroups(), 1u);
    EXPECT_EQ(results->groups().first(), before.first());
    EXPECT_EQ(results->groups().first()->photoKeys(),
              (QList<VXExploreKey>{key("A"), key("B"), key("C"), key("D")}));
    results->Release();

    results = resultsOf({{"A", "B"}, {"B", "C"}});
    VXProgress* progress = nullptr;
    VXProgressCreate(&progress);
    // Cancelled before the merge begins, although both groups share B and would otherwise be
    // joined.
    VXProgressCancel(progress);
    int32_t merged = -1;
    EXPECT_FALSE(results->consolidateGroups(progress, &merged));
    EXPECT_EQ(merged, 0);
    EXPECT_EQ(results->countGroups(), 2u);
    VXProgressRelease(progress);
    results->Release();
}

TEST(FindSimilarResults, LookupsCountsAndDefaults) {
    BRFindSimilarResults* results = resultsOf({{"A", "B"}, {"B", "C"}});
    BRFindSimilarResultsGroup* found = results->groupWithKey(key("B"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, results->groups().last()); // the later of the two
    // groupWithKey hands its caller a reference that must be released, whereas the pointers from
    // groups() are borrowed.
    found->Release();
    EXPECT_EQ(results->groupWithKey(key("Z")), nullptr);
    // B lies in both groups, so it counts twice here but appears once in allKeys below.
    EXPECT_EQ(results->countPhotos(), 4u);
    EXPECT_EQ(results->allKeys(), (QList<VXExploreKey>{key("A"), key("B"), key("C")}));
    BRFindSimilarResultsGroup* group = results->groups().first();
    EXPECT_FALSE(group->isMarked(key("A")));
    EXPECT_EQ(group->score(key("A")), 0);
    // Adding a photo that the group already holds leaves it unchanged, so the count stays at 2.
    group->addKey(key("A"));
    EXPECT_EQ(group->keyCount(), 2);
    group->removeKey(key("A"));
    EXPECT_EQ(group->photoKeys(), QList<VXExploreKey>{key("B")});
    results->Release();
}

TEST(FindSimilarResults, SceneHasOneLabelledGroupItemPerGroupWithCheckableFiles) {
    BRFindSimilarResults* results = resultsOf({{"A", "B", "C"}, {"D", "E"}});
    results->groups()[0]->setGroupLabel("Group 1");
    results->groups()[1]->setGroupLabel("Group 2");
    TessolBrowserControllerScene* scene = nullptr;
    // The caller receives a scene it must release, separately from the results it was built from.
    ASSERT_EQ(results->buildScene(&scene), kVXNoErr);
    ASSERT_EQ(scene->count(), 2);
    const int sizes[] = {3, 2};
    for (int g = 0; g < 2; ++g) {
        auto* item = dynamic_cast<TessolBrowserModelItemSimilarGroup*>(scene->itemAt(g));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label(), QString("Group %1").arg(g + 1));
        // Fatal, since the loop below indexes the results' photo keys by the same position.
        ASSERT_EQ(item->childCount(), sizes[g]);
        for (int i = 0; i < item->childCount(); ++i) {
            auto* file = dynamic_cast<TessolBrowserModelItemFile*>(item->childAt(i));
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->isCheckboxEnabled());
            // The files follow the order of the group's photo keys, so position i means the same
            // photo in both.
            EXPECT_EQ(file->key(), results->groups()[g]->photoKeys()[i]);
        }
    }
    scene->Release();
    results->Release();
    // No groups: an empty scene.
    results = resultsOf({});
    // With no groups the call still succeeds and gives a scene, which has to be released like any
    // other.
    ASSERT_EQ(results->createScene(&scene), kVXNoErr);
    EXPECT_EQ(scene->count(), 0);
    scene->Release();
    results->Release();
}

TEST(FindSimilarResults, SortOrdersPhotosByNaturalPathAndGroupsByFirstKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sorting by path needs a running shared catalog to turn keys into paths, unlike the other
    // results tests, which work on bare keys.
    ASSERT_EQ(scalora_test::startSharedCatalog(dir.filePath("store")), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    QDir().mkpath(dir.filePath("photos"));
    QList<VXQtPath> paths;
    // The names are deliberately out of order and mixed in case. Plain text order would put "10"
    // before "2", while natural order compares them as numbers.
    for (const char* name : {"IMG_2.jpg", "img_10.jpg", "IMG_1.jpg"}) {
        QFile f(dir.filePath(QString("photos/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        paths.append(VXQtPath(f.fileName()));
    }
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
    QList<VXExploreKey> keys;
    for (const VXQtPath& p : paths) {
        VXExploreBaseItem* item = nullptr;
        VXExploreKey k;
        ASSERT_EQ(catalog->keyFromPath(p, &k), kVXNoErr);
        ASSERT_EQ(catalog->readCopy(k, 64, &item), kVXNoErr);
        // Uses the key carried by the item that was read, and copies it out before the item is
        // released.
        keys.append(item->key());
        item->Release();
    }
    auto* results = new BRFindSimilarResults();
    auto* group = new BRFindSimilarResultsGroup();
    // No photo in this catalog has this key, so the sort finds no path for it.
    group->addKey(key("unreadable"));
    for (const VXExploreKey& k : keys)
        group->addKey(k);
    results->appendGroup(group);
    group->Release();
    EXPECT_TRUE(results->sortGroups(nullptr));
    // IMG_1, IMG_2, img_10 in natural order ignoring case; the photo the
    // catalog cannot read sorts first.
    EXPECT_EQ(results->groups().first()->photoKeys(),
              (QList<VXExploreKey>{key("unreadable"), keys[2], keys[0], keys[1]}));
    results->Release();
    catalog->shutdown();
    // Cleared after the shutdown so that later tests in the same process do not reach this
    // catalog, whose directory goes away with the test.
    VXExploreService::setSharedInstance(nullptr);
}

} // namespace
