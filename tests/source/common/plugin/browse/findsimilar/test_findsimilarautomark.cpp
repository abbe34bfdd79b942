// Auto-mark: a row per action and per rule type the action reads, against
// a photo's facts and its group's values; then scoring groups of catalogued
// photos (ties, disabled rules, unreadable photos, marks never cleared, the
// log lines).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "brfindsimilarautomark.h"
#include "brfindsimilarresults.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "settings_fixture.h"
#include "sxhostconfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

// Checks the auto-mark rules on three levels: one rule against one photo's facts and its group's
// maxima, the folding of several photos' facts into those maxima, and whole groups scored through
// a catalog. The two table-like tests fill the facts by hand and start no service. The fixture
// starts a shared catalog on a temporary folder for its tests, and photo() has to catalogue a file
// before scoring can read it by its key. The last test also starts the shared settings service,
// because a photo's edits are looked up there.
const QDateTime kEarly(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
// Both times are in UTC, so comparing them does not depend on the time zone of the machine that
// runs the tests.
const QDateTime kLate(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC);

// The rows that pass `none` depend on this baseline: an original with metadata that counts as
// unmarked, but not as raw, edited, labelled or located. A default that changed here would change
// what those rows prove.
BRFindSimilarPhotoFacts facts(const char* path) {
    BRFindSimilarPhotoFacts f;
    f.path = VXQtPath(QString("/photos/") + path);
    f.itemType = kVXExploreItemPhoto;
    f.isPhoto = true;
    f.hasMetadata = true;
    return f;
}

TEST(FindSimilarAutoMark, EachActionAndRuleTypeAgainstItsGroup) {
    // The maxima are set directly and not folded with of(), so a failing row points at the rule
    // itself. The rows then use values just at a maximum or just below it, such as sides of 4000
    // and 3999.
    BRFindSimilarGroupMaxima group;
    group.latestModified = kLate;
    group.earliestModified = kEarly;
    group.latestCreated = kLate;
    group.latestEdit = kLate;
    group.largestSide = 4000;
    group.largestFile = 5000000;
    group.highestRating = 4;

    struct Row {
        const char* what;
        int32_t action;
        // Action and type decide together. Action 8 compares modified dates with type 8, created
        // dates with type 3 and edit dates with type 2; with type 5 it gives no point even to the
        // latest photo.
        int32_t type;
        std::function<void(BRFindSimilarPhotoFacts&)> set;
        bool scores;
    };
    auto none = [](BRFindSimilarPhotoFacts&) {};
    const Row rows[] = {
        {"raw", 1, 1, [](auto& f) { f.photoKind = kVXExplorePhotoKindRaw; }, true},
        {"not raw", 1, 1, none, false},
        {"a raw video is no photo", 1, 1,
         [](auto& f) {
             // The kind is still raw in this row, so only the cleared isPhoto can turn the answer
             // to false.
             f.photoKind = kVXExplorePhotoKindRaw;
             f.isPhoto = false;
         },
         false},
        {"layered", 2, 1, [](auto& f) { f.path = VXQtPath("/p/a.vxphoto"); }, true},
        {"jpeg", 3, 1, [](auto& f) { f.path = VXQtPath("/p/a.JPEG"); }, true},
        {"jpeg is not tiff", 22, 1, [](auto& f) { f.path = VXQtPath("/p/a.jpg"); }, false},
        {"psd", 4, 1, [](auto& f) { f.path = VXQtPath("/p/a.psb"); }, true},
        {"edited", 5, 2,
         [](auto& f) {
             // Both flags are set because a record alone is a different state: the rows below give
             // it no point for action 5 and a point for action 6.
             f.hasEditRecord = true;
             f.edited = true;
         },
         true},
        {"record without edits is not edited", 5, 2, [](auto& f) { f.hasEditRecord = true; }, false},
        {"unedited record", 6, 2, [](auto& f) { f.hasEditRecord = true; }, true},
        {"no record is not unedited", 6, 2, none, false},
        {"original", 7, 1, none, true},
        {"a version is no original", 7, 1, [](auto& f) { f.itemType = kVXExploreItemVersion; }, false},
        {"latest modified", 8, 8, [](auto& f) { f.modified = kLate; }, true},
        {"earlier modified", 8, 8, [](auto& f) { f.modified = kEarly; }, false},
        {"latest created", 8, 3, [](auto& f) { f.created = kLate; }, true},
        {"earlier created", 8, 3, [](auto& f) { f.created = kEarly; }, false},
        {"latest edit", 8, 2,
         [](auto& f) {
             f.edited = true;
             f.editDate = kLate;
         },
         true},
        {"earlier edit", 8, 2,
         [](auto& f) {
             f.edited = true;
             f.editDate = kEarly;
         },
         false},
        {"latest of another type", 8, 5, [](auto& f) { f.modified = kLate; }, false},
        {"largest side", 9, 4, [](auto& f) { f.longerSide = 4000; }, true},
        {"smaller side", 9, 4, [](auto& f) { f.longerSide = 3999; }, false},
        {"largest file", 9, 5, [](auto& f) { f.fileSize = 5000000; }, true},
        {"smaller file", 9, 5, [](auto& f) { f.fileSize = 4999999; }, false},
        {"largest of another type", 9, 8, [](auto& f) { f.fileSize = 5000000; }, false},
        {"most stars", 10, 6, [](auto& f) { f.rating = 4; }, true},
        {"fewer stars", 10, 6, [](auto& f) { f.rating = 3; }, false},
        {"liked", 11, 7, [](auto& f) { f.userFlag = 4; }, true},
        {"disliked", 11, 7, [](auto& f) { f.userFlag = 2; }, false},
        {"liked and unmarked: unmarked", 12, 7, none, true},
        {"liked and unmarked: disliked", 12, 7, [](auto& f) { f.userFlag = 2; }, false},
        {"oldest: the earliest modified", 13, 8, [](auto& f) { f.modified = kEarly; }, true},
        {"oldest: the latest is not", 13, 8, [](auto& f) { f.modified = kLate; }, false},
        {"published", 14, 9, [](auto& f) { f.nimbrelState = 4; }, true},
        {"published of another type", 14, 1, [](auto& f) { f.nimbrelState = 4; }, false},
        {"labelled", 15, 10, [](auto& f) { f.label = "Blue"; }, true},
        {"unlabelled", 15, 10, none, false},
        {"red", 16, 10, [](auto& f) { f.label = "Red"; }, true},
        {"green", 17, 10, [](auto& f) { f.label = "Green"; }, true},
        {"yellow", 18, 10, [](auto& f) { f.label = "Yellow"; }, true},
        {"blue", 19, 10, [](auto& f) { f.label = "Blue"; }, true},
        {"purple", 20, 10, [](auto& f) { f.label = "Purple"; }, true},
        {"purple is not red", 16, 10, [](auto& f) { f.label = "Purple"; }, false},
        {"located", 21, 11, [](auto& f) { f.location = "48°51'29.9\"N 2°17'40.2\"E"; }, true},
        {"not located", 21, 11, none, false},
        {"tiff", 22, 1, [](auto& f) { f.path = VXQtPath("/p/a.tif"); }, true},
        {"unknown action", 23, 1, none, false},
        {"no metadata: no stars", 10, 6,
         [](auto& f) {
             // The rating equals the group's highest, so nothing but the missing metadata can
             // withhold the star point.
             f.rating = 4;
             f.hasMetadata = false;
         },
         false},
    };
    for (const Row& row : rows) {
        // Each row starts from new facts, so what one row sets cannot reach the next.
        BRFindSimilarPhotoFacts f = facts("a.jpg");
        row.set(f);
        // The rule takes the type second and the action last, the other way round than Row. Both
        // are integers, so swapped values would still compile.
        EXPECT_EQ(autoMarkRuleApplies(group, f, SXAutoMarkRule{1, row.type, true, row.action}), row.scores)
            << row.what;
    }
    // Unrated groups give no photo a star point.
    BRFindSimilarGroupMaxima unrated = group;
    // An unrated photo equals a maximum of 0, so without a special case every photo of an unrated
    // group would tie for the most stars.
    unrated.highestRating = 0;
    EXPECT_FALSE(autoMarkRuleApplies(unrated, facts("a.jpg"), SXAutoMarkRule{1, 6, true, 10}));
}

TEST(FindSimilarAutoMark, GroupMaximaAreTheEarliestAndLatestOfTheGroup) {
    BRFindSimilarPhotoFacts a = facts("a.jpg"), b = facts("b.jpg"), c = facts("c.jpg");
    a.modified = kEarly;
    b.modified = kLate;
    a.longerSide = 10;
    b.longerSide = 30;
    c.hasMetadata = false;
    // The largest side of the three, so the 30 expected below fails as soon as photos without
    // metadata are counted.
    c.longerSide = 99; // without metadata it takes no part
    a.rating = 2;
    b.fileSize = 7;
    // The expected values come from different photos: the earliest date and the rating from a, the
    // latest date, the side and the file size from b. Taking over one photo's facts whole would
    // therefore fail.
    const BRFindSimilarGroupMaxima m = BRFindSimilarGroupMaxima::of({a, b, c});
    EXPECT_EQ(m.earliestModified, kEarly);
    EXPECT_EQ(m.latestModified, kLate);
    EXPECT_EQ(m.largestSide, 30);
    EXPECT_EQ(m.highestRating, 2);
    EXPECT_EQ(m.largestFile, 7);
}

class FindSimilarScoring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.filePath("store")), kVXNoErr);
        mCatalog = VXExploreService::sharedInstance();
        // QFile does not create missing folders, so photo() could not open its file without this.
        QDir().mkpath(mDir.filePath("p"));
    }
    void TearDown() override {
        mCatalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // A catalogued photo file of `bytes` bytes with a rating.
    VXExploreKey photo(const char* name, int bytes, int rating) {
        const QString path = mDir.filePath(QString("p/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        // The file is closed before it is catalogued, so all its bytes are on disk by then; the
        // largest-file rule depends on that size.
        f.close();
        int32_t added = 0;
        EXPECT_EQ(mCatalog->addPhotos({VXQtPath(path)}, &added), kVXNoErr);
        VXExploreKey k;
        EXPECT_EQ(mCatalog->keyFromPath(VXQtPath(path), &k), kVXNoErr);
        scalora_test::updateCatalogItem(mCatalog, k, kVXExploreWriteProperties,
                                        [rating](VXExploreBaseItem* item) {
                                            // Starting from the item's present metadata keeps its
                                            // other properties when the rating is written back.
                                            VXExploreMetadataProperties m = item->metadata();
                                            m.rating = rating;
                                            item->setMetadata(m);
                                        });
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(mCatalog->readCopy(k, 64, &item), kVXNoErr);
        // The key is copied out before the item is released, since the item may not outlive that
        // call.
        const VXExploreKey key = item->key();
        item->Release();
        return key;
    }
    // Deleted with its contents when the fixture is destroyed, which is after TearDown has shut
    // the catalog down.
    QTemporaryDir mDir;
    VXExploreService* mCatalog = nullptr;
};

TEST_F(FindSimilarScoring, WeakerPhotosAreMarkedTiesAndUnreadablePhotosAsTheRulesSay) {
    const VXExploreKey a = photo("a.jpg", 300, 5), b = photo("b.tif", 300, 5), c = photo("c.jpg", 100, 1);
    // No file was catalogued under this key, so reading it fails during scoring.
    const VXExploreKey gone("not-in-the-catalog", VXExploreKey::kOriginCatalog, 2);
    auto* results = new BRFindSimilarResults();
    auto* group = new BRFindSimilarResultsGroup();
    for (const VXExploreKey& k : {a, b, c, gone})
        group->addKey(k);
    results->appendGroup(group);
    // A mark set before stays.
    group->setMarked(a, true);
    auto* quiet = new BRFindSimilarResultsGroup();
    quiet->addKey(c);
    results->appendGroup(quiet);

    scalora_test::LogCapture log;
    // More stars and the largest file: a and b tie with 2, c scores 0.
    // A disabled rule (Prefer TIFF) adds nothing.
    const SXAutoMarkRuleList rules{{1, 6, true, 10}, {2, 5, true, 9}, {3, 1, false, 22}};
    // Only a cancelled run is ruled out here; the result may still tell of the photo that could
    // not be read.
    EXPECT_NE(applyAutoMarkRules(results, 2, rules, nullptr), kVXErrCancelled);
    // One point for 5 stars, the group's highest, and one for 300 bytes, its largest file. c has 1
    // star and 100 bytes and gets neither.
    EXPECT_EQ(group->score(a), 2);
    EXPECT_EQ(group->score(b), 2);
    EXPECT_EQ(group->score(c), 0);
    EXPECT_TRUE(group->isMarked(a)) << "marks are never cleared";
    // b ties with a for the best score, and a photo with the best score gets no mark.
    EXPECT_FALSE(group->isMarked(b));
    EXPECT_TRUE(group->isMarked(c));
    EXPECT_TRUE(group->isMarked(gone)) << "an unreadable photo scores 0";
    // One photo, one rule: it is the best of its group and is left alone.
    EXPECT_FALSE(quiet->isMarked(c));
    // Three readable photos in the first group and c in the second make four; the unreadable photo
    // has no such line.
    EXPECT_EQ(log.count("score explanation:"), 4);
    EXPECT_EQ(log.count("Prefer More Stars +1"), 3); // a, b and c alone in its group
    EXPECT_TRUE(log.contains("a.jpg score: 2"));

    // No rule applies: nothing is marked.
    auto* plain = new BRFindSimilarResultsGroup();
    plain->addKey(b);
    plain->addKey(c);
    // Neither photo has a location, so both score 0 and 0 is also the best score. In the group
    // above, a score of 0 was marked because the best there was 2.
    EXPECT_EQ(scoreGroup(plain, {{1, 11, true, 21}}, 0), kVXNoErr);
    EXPECT_FALSE(plain->isMarked(b));
    EXPECT_FALSE(plain->isMarked(c));
    plain->Release();
    group->Release();
    quiet->Release();
    results->Release();
}

} // namespace

// A photo is edited when the product's modules keep settings for it under
// the product's key; settings under another key are not its edits.
TEST_F(FindSimilarScoring, APhotoIsEditedByTheSettingsUnderTheProductsKey) {
    ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.filePath("settings")), kVXNoErr);
    VXNDService* nd = VXNDService::sharedInstance();
    const VXExploreKey k = photo("edited.jpg", 10, 0);
    // Reads the photo anew on each call, since facts are a snapshot and would not show settings
    // stored later. Within this test the name hides the facts(path) helper.
    const auto facts = [&] {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(mCatalog->readCopy(k, 0, &item), kVXNoErr);
        const BRFindSimilarPhotoFacts f = BRFindSimilarReadPhotoFacts(item);
        item->Release();
        return f;
    };
    EXPECT_FALSE(facts().hasEditRecord);
    // The key is held by SXHostConfig for the whole process, so it is kept here and put back at
    // the end for the tests that follow.
    const QString before = SXHostConfig::preferredSettingsKey();
    SXHostConfig::setPreferredSettingsKey("com.tessolsoftware.kmf.processplugin5");
    ASSERT_EQ(nd->setSettingForPhoto(k.value(), "not the product's", QString(), "test"), kVXNoErr);
    EXPECT_FALSE(facts().edited) << "the default key's settings are not the module's";
    // The same photo now has settings under the preferred key, which is the one change that turns
    // `edited` to true.
    ASSERT_EQ(nd->setSettingForPhoto(k.value(), "exposure", "com.tessolsoftware.kmf.processplugin5", "test"),
              kVXNoErr);
    const BRFindSimilarPhotoFacts f = facts();
    EXPECT_TRUE(f.hasEditRecord);
    EXPECT_TRUE(f.edited);
    EXPECT_TRUE(f.editDate.isValid());
    SXHostConfig::setPreferredSettingsKey(before);
    // The service is shut down while the shared pointer still names it; clearing the pointer lets
    // a later test start its own.
    nd->shutdown();
    VXNDService::setSharedInstance(nullptr);
}
