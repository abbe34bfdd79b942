// Searches over generated photos in a real catalog: each mode with its
// parameters against the groups expected, the analysis cache, a cancel in
// each stage, OpenCV failures, exceptions in jobs, and the commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "brfindsimilaralgorithm.h"
#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilaranalysis.h"
#include "brfindsimilarcmd.h"
#include "brfindsimilarresults.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "similar_photos.h"
#include "similar_real_photos.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolProgressMgr.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

using scalora_test::SimilarExif;

// One row is one file on disk. The order of rows matters twice: a dated kCopy row is made by
// copying the scene's original file, so that original has to stand in an earlier row, and sKeys is
// filled in the same order, so tests address photos by row, such as sKeys->at(3) for
// scene0_q60.jpg.
struct PhotoSpec {
    const char* name; // relative path
    // Also the seed: the motifs come from 100 + scene, so rows with equal numbers show the same
    // picture, and kNegative rows reuse the motifs of their scene's number.
    int scene;        // drawn from the scene's motifs
    enum Kind { kOriginal, kCopy, kQuality, kScaled, kTurned, kShifted, kBright, kNegative } kind;
    // On a kCopy row an empty date also changes how the file is made: it is encoded again from the
    // pixels and given EXIF without a date, since a byte copy would bring the original's date
    // along.
    const char* date; // empty: none
    int place;        // 0 none, 1 Paris, 2 Paris 20 m east, 3 Sydney
};

// Scenes 0 to 2 with their variants; two photos that share the motifs of
// scenes 0 and 1 in another layout; a burst of three subjects seconds apart.
const PhotoSpec kPhotos[] = {
    {"scene0.jpg", 0, PhotoSpec::kOriginal, "2026:06:01 10:00:00", 1},
    {"sub/scene0.jpg", 0, PhotoSpec::kCopy, "2026:06:01 10:00:00", 1},
    {"scene0 copy.jpg", 0, PhotoSpec::kCopy, "2026:06:01 10:00:00", 1},
    {"scene0_q60.jpg", 0, PhotoSpec::kQuality, "2026:06:01 10:00:00", 1},
    {"scene0_small.jpg", 0, PhotoSpec::kScaled, "2026:06:01 10:00:00", 1},
    {"scene0_turned.jpg", 0, PhotoSpec::kTurned, "2026:06:01 10:00:02", 1},
    {"scene0_shifted.jpg", 0, PhotoSpec::kShifted, "2026:06:01 10:00:04", 1},
    {"scene0_bright.jpg", 0, PhotoSpec::kBright, "2026:06:01 10:00:06", 1},
    {"scene1.jpg", 1, PhotoSpec::kOriginal, "2026:06:01 12:00:00", 2},
    {"scene1_small.jpg", 1, PhotoSpec::kScaled, "2026:06:01 12:00:00", 2},
    {"scene1_bright.jpg", 1, PhotoSpec::kBright, "2026:06:01 12:00:03", 2},
    {"scene2.jpg", 2, PhotoSpec::kOriginal, "2026:06:02 09:00:00", 0},
    {"scene2_nodate.jpg", 2, PhotoSpec::kCopy, "", 0},
    {"neg0.jpg", 0, PhotoSpec::kNegative, "2026:06:03 08:00:00", 0},
    {"neg1.jpg", 1, PhotoSpec::kNegative, "2026:06:03 15:00:00", 0},
    {"burst1.jpg", 10, PhotoSpec::kOriginal, "2026:06:04 18:00:00", 3},
    {"burst2.jpg", 11, PhotoSpec::kOriginal, "2026:06:04 18:00:02", 3},
    {"burst3.jpg", 12, PhotoSpec::kOriginal, "2026:06:04 18:00:05", 3},
};

using Groups = std::set<std::set<std::string>>;

// The mutual matches as OpenCV's matcher finds them: k = 2 both ways with
// NORM_HAMMING2, the 0.7 ratio, the mutual test.
int32_t referenceMutualMatches(const cv::Mat& d1, const cv::Mat& d2, int32_t needed) {
    // Cross-checking stays off because OpenCV allows it for a single neighbour only, while the
    // ratio test below needs the two nearest; the mutual test is done by hand at the end.
    cv::BFMatcher matcher(cv::NORM_HAMMING2, false);
    std::vector<std::vector<cv::DMatch>> forward, backward;
    matcher.knnMatch(d1, d2, forward, 2);
    // knnMatch gives one list per query row, so this compares the number of rows in d1, not of
    // good matches, with needed. Three rows with needed 5 give 0 even if all three would match.
    // The same goes for d2 below, and past both checks needed has no more influence on the count.
    if (int32_t(forward.size()) < needed) return 0;
    matcher.knnMatch(d2, d1, backward, 2);
    if (int32_t(backward.size()) < needed) return 0;
    // Keeps a best match only if it is clearly nearer than the second best. Distances 13 and 20
    // pass, as 20 * 0.7 = 14 is above 13; 15 and 20 do not. The comparison is strict, so two equal
    // distances fail, two zeros included. Against a single train row the list has one entry and is
    // dropped.
    auto ratio = [](const std::vector<std::vector<cv::DMatch>>& lists) {
        std::vector<cv::DMatch> kept;
        for (const auto& l : lists)
            if (l.size() >= 2 && double(l[1].distance) * 0.7 > double(l[0].distance)) kept.push_back(l[0]);
        return kept;
    };
    // In a forward match queryIdx is a row of d1 and trainIdx a row of d2; in a backward match
    // they are the other way round, hence the crossed comparison. A query row has at most one kept
    // match, so after a hit the inner loop can stop and no pair is counted twice.
    int32_t mutual = 0;
    for (const cv::DMatch& g : ratio(forward))
        for (const cv::DMatch& h : ratio(backward))
            if (h.trainIdx == g.queryIdx && h.queryIdx == g.trainIdx) {
                ++mutual;
                break;
            }
    return mutual;
}

TEST(FindSimilarMatches, TheMutualMatchesAreThoseOfOpenCVsMatcher) {
    // Random descriptor sets of 1 to 12 rows, some drawn from few values
    // and some rows repeated, so that equal distances (ties) are common.
    cv::RNG rng(2027);
    // The seeded rng settles the row counts of each round. The bytes come from cv::randu, which
    // draws from OpenCV's own default generator.
    for (int round = 0; round < 400; ++round) {
        // The upper bound of uniform is exclusive, so 13 gives at most 12 rows. Single-row sets
        // are wanted too: they have no second neighbour, so the ratio test can keep nothing.
        const int rows1 = rng.uniform(1, 13), rows2 = rng.uniform(1, 13);
        // ORB descriptors have 32 bytes. Every fifth round uses 7, which is no multiple of a
        // machine word, so a distance computed word by word has a remainder to handle.
        const int cols = round % 5 == 0 ? 7 : 32;
        cv::Mat d1(rows1, cols, CV_8U), d2(rows2, cols, CV_8U);
        // NORM_HAMMING2 counts differing pairs of bits. With bytes from 0 to 3 only the lowest
        // pair can differ, so each byte adds 0 or 1 and a distance over 32 columns is at most 32.
        // That narrow range is what makes ties frequent.
        const int top = round % 3 == 0 ? 4 : 256;
        cv::randu(d1, 0, top);
        cv::randu(d2, 0, top);
        // Plants exact matches at mirrored places, so that a right answer cannot come from
        // comparing equal row numbers. With 12 and 5 rows, rows 0 and 3 of d1 land in rows 4 and 1
        // of d2. The bound on r keeps both indices inside their sets.
        for (int r = 0; r < std::min(rows1, rows2); r += 3)
            d1.row(r).copyTo(d2.row(rows2 - 1 - r));
        // Two identical rows in d2 make both neighbours equally far from a d1 row that is nearest
        // to them, so that row must fail the ratio test.
        if (round % 7 == 0 && rows2 > 1) d2.row(0).copyTo(d2.row(1));
        // The values reach from one that every set satisfies to 5, which small sets miss, so the
        // early return for too few rows is compared as well.
        for (int needed : {1, 2, 3, 5})
            ASSERT_EQ(BRFindSimilarMutualMatches(d1, d2, needed), referenceMutualMatches(d1, d2, needed))
                << "round " << round << " needed " << needed;
    }
}

// The catalog and its photos are built once and shared by all tests of the suite. A test may add
// photos of its own, but the whole-catalog search expects one single pair of equal file names, so
// a file name added twice anywhere in the catalog would break that test.
class FindSimilarSearch : public ::testing::Test {
protected:
    // The order is fixed: the catalog has to run before photos are added, files must be complete
    // with their EXIF before that too, and sNames must exist before makeRealPhotos, which adds to
    // it.
    static void SetUpTestSuite() {
        sDir = new QTemporaryDir();
        ASSERT_TRUE(sDir->isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(sDir->filePath("store")), kVXNoErr);
        const QString root = sDir->filePath("photos");
        QDir().mkpath(root + "/sub");
        // Each scene is drawn once and kept, so all its variants start from identical pixels and
        // differ by their own change alone.
        std::map<int, cv::Mat> scenes;
        for (const PhotoSpec& p : kPhotos) {
            if (!scenes.count(p.scene))
                scenes[p.scene] =
                    scalora_test::drawSimilarScene(scalora_test::similarMotifs(100 + p.scene), p.scene);
            const cv::Mat& scene = scenes[p.scene];
            // This shares the scene's data instead of copying it. The cases below assign a new
            // matrix to pixels, which rebinds this header and leaves the kept scene as it was for
            // later rows.
            cv::Mat pixels = scene;
            int quality = 90;
            switch (p.kind) {
            case PhotoSpec::kQuality:
                quality = 60;
                break;
            case PhotoSpec::kScaled:
                pixels = scalora_test::scaleScene(scene, 0.5);
                break;
            case PhotoSpec::kTurned:
                pixels = scalora_test::transformScene(scene, 3.0, 0, 0, 0);
                break;
            case PhotoSpec::kShifted:
                pixels = scalora_test::transformScene(scene, 0.0, 40, 25, 0);
                break;
            case PhotoSpec::kBright:
                pixels = scalora_test::transformScene(scene, 0.0, 0, 0, 35);
                break;
            case PhotoSpec::kNegative: {
                // The same motifs, laid out again over another ground.
                std::vector<scalora_test::SimilarMotif> motifs = scalora_test::similarMotifs(100 + p.scene);
                // A seed per scene keeps the new layout the same in every run. The grounds 50 and
                // 51 used below differ from every scene number in the table, so a negative has no
                // ground in common with a drawn scene.
                cv::RNG rng(7 + p.scene);
                for (auto& m : motifs)
                    m.at = {rng.uniform(60, 964), rng.uniform(60, 708)};
                pixels = scalora_test::drawSimilarScene(motifs, 50 + p.scene);
                break;
            }
            default:
                break;
            }
            const QString path = root + "/" + p.name;
            // The copied file already holds the original's EXIF, so the writing steps below are
            // skipped. scene2_nodate.jpg has no date and therefore goes past this branch, to be
            // encoded at quality 90 from the same pixels.
            if (p.kind == PhotoSpec::kCopy && p.date[0]) {
                // A copy of the original's bytes.
                ASSERT_TRUE(QFile::copy(root + "/scene" + QString::number(p.scene) + ".jpg", path)) << p.name;
                continue;
            }
            ASSERT_TRUE(scalora_test::writeSimilarJpeg(path, pixels, quality)) << p.name;
            SimilarExif e;
            e.width = pixels.cols;
            e.height = pixels.rows;
            e.date = p.date;
            // Places 1 and 2 differ by one second of longitude, 2° 17' 40.2" against 41.2". At
            // latitude 48° 51' that is about 20 metres, which lies between the 10 and 50 metre
            // limits the place searches use. Rows with place 0 get no GPS data and cannot be
            // grouped by place.
            if (p.place) {
                e.hasGps = true;
                e.latDeg = p.place == 3 ? 33 : 48;
                e.latMin = p.place == 3 ? 52 : 51;
                e.latTenths = p.place == 3 ? 40 : 299;
                e.latRef = p.place == 3 ? 'S' : 'N';
                e.lonDeg = p.place == 3 ? 151 : 2;
                e.lonMin = p.place == 3 ? 12 : 17;
                e.lonTenths = p.place == 3 ? 360 : (p.place == 2 ? 412 : 402);
            }
            ASSERT_TRUE(scalora_test::writeSimilarExif(path, e)) << p.name;
        }
        VXExploreService* catalog = VXExploreService::sharedInstance();
        QList<VXQtPath> paths;
        for (const PhotoSpec& p : kPhotos)
            paths.append(VXQtPath(root + "/" + p.name));
        int32_t added = 0;
        ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
        sKeys = new QList<VXExploreKey>();
        sNames = new QMap<QString, std::string>();
        // The key kept is the one the catalog's item reports, not the one built from the path,
        // because groups are translated to names by key value. readCopy hands over a reference, so
        // each item is released once its key has been taken.
        for (int i = 0; i < paths.size(); ++i) {
            VXExploreKey k;
            ASSERT_EQ(catalog->keyFromPath(paths[i], &k), kVXNoErr);
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(catalog->readCopy(k, 64, &item), kVXNoErr);
            ASSERT_NE(item, nullptr);
            sKeys->append(item->key());
            sNames->insert(item->key().value(), kPhotos[i].name);
            item->Release();
        }
        // This folder holds the generated photos and sub; the real photos lie beside it, so a
        // folder search does not meet them.
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(root, true), &sFolder), kVXNoErr);
        makeRealPhotos();
    }

    // Two real photos with the copies a folder gathers of them, and three
    // unrelated real photos, all taken at one time, in a folder of their
    // own (outside the generated photos' folder).
    static void makeRealPhotos() {
        using scalora_test::RealSimilarVariant;
        const QString root = sDir->filePath("real");
        QDir().mkpath(root);
        // The original must come first, since the kCopy entry copies the file it wrote. Two
        // sources get all nine variants and three get the original alone, which makes 21 photos.
        // The variant names have to agree with the list in the test that searches these photos.
        const RealSimilarVariant variants[] = {
            {RealSimilarVariant::kOriginal, 100, 92},
            {RealSimilarVariant::kCopy, 100},
            {RealSimilarVariant::kResize, 60, 90},
            {RealSimilarVariant::kResize, 25, 90},
            {RealSimilarVariant::kReencode, 100, 65},
            {RealSimilarVariant::kEdit, 0, 90},
            {RealSimilarVariant::kEdit, 1, 90},
            {RealSimilarVariant::kCrop, 96, 90},
            {RealSimilarVariant::kResizeReencode, 50, 55},
        };
        struct Source {
            const char* file;
            const char* name;
            bool copies;
        };
        const Source sources[] = {
            {"images/sky_chelsea.jpg", "chelsea", true},   {"images/sky_coffee.jpg", "coffee", true},
            {"images/sky_rocket.jpg", "rocket", false},    {"images/sky_astronaut.jpg", "astronaut", false},
            {"faces/portrait_man.jpg", "portrait", false},
        };
        QList<VXQtPath> paths;
        QList<std::string> names;
        uint64_t seed = 0;
        for (const Source& source : sources) {
            // One seed per source: all variants of a photo are made with the same seed, and
            // different photos with different ones.
            ++seed;
            const cv::Mat pixels = scalora_test::readFixturePhoto(source.file);
            ASSERT_FALSE(pixels.empty()) << source.file;
            QString original;
            for (const RealSimilarVariant& v : variants) {
                if (!source.copies && v.kind != RealSimilarVariant::kOriginal) continue;
                const std::string name = std::string("real/") + source.name + "_" +
                                         scalora_test::realSimilarVariantName(v) + ".jpg";
                const QString path = sDir->filePath(QString::fromStdString(name));
                if (v.kind == RealSimilarVariant::kCopy) {
                    ASSERT_TRUE(QFile::copy(original, path));
                } else {
                    const cv::Mat px = scalora_test::realSimilarVariantPixels(pixels, v, seed);
                    ASSERT_TRUE(scalora_test::writeSimilarJpeg(path, px, v.quality)) << name;
                    // Size and date are written for every encoded file, with one shared date. The
                    // byte copy takes over its original's EXIF, so it carries the same date
                    // without this step.
                    SimilarExif e;
                    e.width = px.cols;
                    e.height = px.rows;
                    e.date = "2026:07:01 10:00:00";
                    ASSERT_TRUE(scalora_test::writeSimilarExif(path, e)) << name;
                    if (v.kind == RealSimilarVariant::kOriginal) original = path;
                }
                paths.append(VXQtPath(path));
                names.append(name);
            }
        }
        VXExploreService* catalog = VXExploreService::sharedInstance();
        int32_t added = 0;
        ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
        sRealKeys = new QList<VXExploreKey>();
        for (int i = 0; i < paths.size(); ++i) {
            VXExploreKey k;
            ASSERT_EQ(catalog->keyFromPath(paths[i], &k), kVXNoErr);
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(catalog->readCopy(k, 64, &item), kVXNoErr);
            ASSERT_NE(item, nullptr);
            sRealKeys->append(item->key());
            // Real photos share the name map with the generated ones, so groupsOf works for
            // either; the real/ prefix keeps their names apart.
            sNames->insert(item->key().value(), names[i]);
            item->Release();
        }
    }

    // The catalog is shut down before sDir is deleted, because deleting a QTemporaryDir removes
    // the directory in which the catalog has its store.
    static void TearDownTestSuite() {
        VXExploreService::sharedInstance()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        delete sKeys;
        delete sRealKeys;
        delete sNames;
        delete sDir;
    }

    // Zero switches a test off, as the case table shows for time and place. The photo list is that
    // of the generated photos; tests with other photos overwrite it. The remaining fields keep
    // their defaults, among them search_recursive, which the folder test relies on being true.
    static BRFindSimilarParams params(int algorithm, int matchLevel, int timeGap, int gps,
                                      int dimensions = 2) {
        BRFindSimilarParams p;
        p.algorithm = algorithm;
        p.match_level = matchLevel;
        p.time_gap = timeGap;
        p.gps_distance = gps;
        p.dimensions = dimensions;
        p.source_type = BRFindSimilarParams::kSourcePhotos;
        p.photos = *sKeys;
        // At least two threads, so that jobs can overlap even on a machine with one processor.
        p.threadCount = std::max(2, VXProcessGetNumProcessors());
        return p;
    }

    // Turns results into sets of names, so comparisons do not depend on the order of groups or
    // photos. Null results give an empty set, the same as results without groups; a test that must
    // tell them apart has to look at the pointer.
    static Groups groupsOf(BRFindSimilarResults* results) {
        Groups out;
        if (!results) return out;
        for (BRFindSimilarResultsGroup* g : results->groups()) {
            std::set<std::string> names;
            for (const VXExploreKey& k : g->photoKeys())
                names.insert(sNames->value(k.value()));
            out.insert(names);
        }
        return out;
    }

    // Runs a search through the command's body; the caller releases what
    // comes back.
    static VXResult search(const BRFindSimilarParams& p, BRFindSimilarResults** results,
                           BRFindSimilarAlgorithmCache** cache, VXProgress* progress = nullptr,
                           const SXAutoMarkRuleList& rules = {}) {
        // The command lives only for this call, so whatever is handed out needs a reference of its
        // own. Results and cache are passed on whatever the return value, because the cancel test
        // looks at both after a failure.
        auto command = std::make_unique<BRFindSimilarCmd>(p, rules);
        // A filled slot is lent to the command and the caller's pointer stays unchanged. An empty
        // slot receives the command's cache further down. Either way the caller owns one reference
        // and releases it once.
        if (cache && *cache) command->setCache(*cache);
        const VXResult err = command->search(progress);
        if (results) {
            *results = command->results();
            if (*results) (*results)->AddRef();
        }
        if (cache && !*cache && command->cache()) {
            *cache = command->cache();
            (*cache)->AddRef();
        }
        return err;
    }

    // For searches that must succeed: an error is reported here and the groups found, possibly
    // none, still go back to the caller for its own comparison.
    static Groups run(const BRFindSimilarParams& p) {
        BRFindSimilarResults* results = nullptr;
        EXPECT_EQ(search(p, &results, nullptr), kVXNoErr);
        Groups g = groupsOf(results);
        if (results) results->Release();
        return g;
    }

    static QTemporaryDir* sDir;
    // Holds one key per row of kPhotos, in that order; sRealKeys does the same for the real
    // photos, and sNames covers both and what tests add.
    static QList<VXExploreKey>* sKeys;
    static QList<VXExploreKey>* sRealKeys;
    static QMap<QString, std::string>* sNames;
    static VXExploreKey sFolder;
};

QTemporaryDir* FindSimilarSearch::sDir = nullptr;
QList<VXExploreKey>* FindSimilarSearch::sKeys = nullptr;
QList<VXExploreKey>* FindSimilarSearch::sRealKeys = nullptr;
QMap<QString, std::string>* FindSimilarSearch::sNames = nullptr;
VXExploreKey FindSimilarSearch::sFolder;

// The capture times run from 10:00:00 to 10:00:06 with the last three photos 2 seconds apart, so a
// limit of 10 seconds keeps the set whole and a limit of 1 second cuts those three off.
const std::set<std::string> kScene0 = {"scene0.jpg",         "sub/scene0.jpg",   "scene0 copy.jpg",
                                       "scene0_q60.jpg",     "scene0_small.jpg", "scene0_turned.jpg",
                                       "scene0_shifted.jpg", "scene0_bright.jpg"};
const std::set<std::string> kScene1 = {"scene1.jpg", "scene1_small.jpg", "scene1_bright.jpg"};
const std::set<std::string> kBurst = {"burst1.jpg", "burst2.jpg", "burst3.jpg"};

TEST_F(FindSimilarSearch, DuplicatesTimeAndPlaceGiveTheGroupsOfTheirRules) {
    struct Case {
        const char* what;
        BRFindSimilarParams params;
        Groups expected;
    };
    // The five photos taken at exactly 10:00:00. The turned one follows 2 seconds later, beyond a
    // limit of 1 second, and so do the shifted and the bright one, each 2 seconds after the one
    // before.
    std::set<std::string> atTen = {"scene0.jpg", "sub/scene0.jpg", "scene0 copy.jpg", "scene0_q60.jpg",
                                   "scene0_small.jpg"};
    // Scenes 0 and 1 were taken about 20 metres apart, so they merge at 50 metres and stay
    // separate at 10.
    std::set<std::string> paris = kScene0;
    paris.insert(kScene1.begin(), kScene1.end());
    // Time and place group photos regardless of what they show, so the burst's three different
    // subjects form one group. With a 1 second limit the burst disappears, its gaps being 2 and 3
    // seconds, and scene1_bright.jpg drops out at 12:00:03. scene2.jpg is the sole dated photo of
    // its morning and has no place, so it appears nowhere. The equal-sizes case keeps its three
    // files because they are byte copies of one another.
    const Case cases[] = {
        {"same file name", params(1, 1, 1, 0), {{"scene0.jpg", "sub/scene0.jpg"}}},
        {"same base name", params(1, 2, 1, 0), {{"scene0.jpg", "sub/scene0.jpg"}}},
        {"similar names", params(1, 3, 1, 0), {{"scene0.jpg", "sub/scene0.jpg", "scene0 copy.jpg"}}},
        {"similar names, equal sizes",
         params(1, 3, 1, 0, 1),
         {{"scene0.jpg", "sub/scene0.jpg", "scene0 copy.jpg"}}},
        {"no name level", params(1, 4, 1, 0), {}},
        {"ten seconds", params(3, 0, 10, 0), {kScene0, kScene1, kBurst}},
        {"one second", params(3, 0, 1, 0), {atTen, {"scene1.jpg", "scene1_small.jpg"}}},
        {"fifty metres", params(4, 0, 0, 50), {paris, kBurst}},
        {"ten metres", params(4, 0, 0, 10), {kScene0, kScene1, kBurst}},
        {"nothing switched on", params(2, 0, 0, 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.params), c.expected) << c.what;
}

TEST_F(FindSimilarSearch, AppearanceGroupsEachSceneWithItsCopiesAndLeavesLookalikesOut) {
    // Neither time nor place takes part here, so the groups rest on the pictures alone. The
    // turned, shifted and bright variants are left out of the sets below: the test does not demand
    // that they are found.
    const Groups groups = run(params(2, 1, 0, 0));
    // Every photo of a scene that was copied, recompressed or scaled lies in
    // its scene's group; the photos sharing its motifs lie in none of them.
    const std::set<std::string> core0 = {"scene0.jpg", "sub/scene0.jpg", "scene0 copy.jpg", "scene0_q60.jpg",
                                         "scene0_small.jpg"};
    const std::set<std::string> core1 = {"scene1.jpg", "scene1_small.jpg"};
    const std::set<std::string> core2 = {"scene2.jpg", "scene2_nodate.jpg"};
    auto groupOf = [&groups](const std::string& name) {
        for (const auto& g : groups)
            if (g.count(name)) return g;
        return std::set<std::string>{};
    };
    for (const auto* core : {&core0, &core1, &core2})
        for (const std::string& name : *core)
            EXPECT_TRUE(std::includes(groupOf(name).begin(), groupOf(name).end(), core->begin(), core->end()))
                << name;
    // These photos may stand alone, in which case the set is empty and the loop checks nothing, or
    // be grouped with each other. What fails is a member whose name begins with scene; rfind with
    // position 0 matches at the start only.
    for (const char* negative : {"neg0.jpg", "neg1.jpg", "burst1.jpg", "burst2.jpg", "burst3.jpg"}) {
        const std::set<std::string> g = groupOf(negative);
        for (const std::string& member : g)
            EXPECT_TRUE(member == negative || member.rfind("scene", 0) != 0)
                << negative << " with " << member;
    }
    // With the time test as well, the photo without a capture date is never
    // grouped, and only the photos taken at one second stay together.
    const Groups timed = run(params(2, 1, 1, 0));
    for (const auto& g : timed)
        EXPECT_EQ(g.count("scene2_nodate.jpg"), 0u);
    // Here the group must be equal to core0, not merely contain it: the turned, shifted and bright
    // photos were taken 2 seconds or more later, so a limit of 1 second rules them out.
    EXPECT_TRUE(timed.count(core0)) << "copies taken at one time";
    // The results say how many were left out for want of a date, so the
    // window can tell the user why; without the time test none is.
    for (const int gap : {0, 1}) {
        BRFindSimilarAlgorithmCache* cache = nullptr;
        BRFindSimilarResults* results = nullptr;
        ASSERT_EQ(search(params(2, 1, gap, 0), &results, &cache), kVXNoErr);
        // scene2_nodate.jpg is the one undated photo among the 18, hence a count of 1 with the
        // time test and 0 without.
        EXPECT_EQ(results->undatedLeftOut(), gap ? 1 : 0) << "time gap " << gap;
        results->Release();
        if (cache) cache->Release();
    }
}

TEST_F(FindSimilarSearch, AppearanceFindsEveryCopyOfARealPhotoAndGroupsNoUnrelatedOnes) {
    // The search the wizard's "Find Similar Appearance" starts (match level
    // 2, capture times within a minute, the same aspect ratio) over real
    // photos: each with its exact copy, its 60 % and 25 % resizes, a
    // re-encode at quality 65 of the same size, a region painted over, a
    // region blurred, a small crop and a halved re-encode at 55, beside
    // three unrelated photos taken at the same time.
    BRFindSimilarParams p = params(2, 2, 60, 0);
    p.photos = *sRealKeys;
    // Builds the expected file names of one source, for example real/coffee_resize25.jpg. All nine
    // must be in the group, as the whole result is compared below.
    auto family = [](const std::string& name) {
        std::set<std::string> out;
        for (const char* kind :
             {"original", "copy", "resize60", "resize25", "q65", "edit0", "edit1", "crop96", "resize50q55"})
            out.insert("real/" + name + "_" + kind + ".jpg");
        return out;
    };
    // All these photos carry the same capture time, so the time limit separates nothing and the
    // pictures alone must keep the two families apart. The three single photos must appear in no
    // group, since an extra group would make the sets unequal.
    EXPECT_EQ(run(p), (Groups{family("chelsea"), family("coffee")}));
    // So does every level of the window's matching slider.
    for (int level = 1; level <= 4; ++level) {
        p.match_level = level;
        EXPECT_EQ(run(p), (Groups{family("chelsea"), family("coffee")})) << "level " << level;
    }
}

// A JPEG whose EXIF thumbnail is not its picture (the pixels edited by a
// program that left the camera's thumbnail behind) is compared by its
// pixels: it is found with a copy of its pixels, never with the picture its
// thumbnail shows. The thumbnail has the photo's 3:2 shape and the analysis
// size, as a camera's has.
TEST_F(FindSimilarSearch, AJpegIsComparedByItsPixelsNotByAStaleExifThumbnail) {
    const QString root = sDir->filePath("stale");
    QDir().mkpath(root);
    const cv::Mat rocket = scalora_test::readFixturePhoto("images/sky_rocket.jpg");
    const cv::Mat coffee = scalora_test::readFixturePhoto("images/sky_coffee.jpg");
    ASSERT_FALSE(rocket.empty());
    ASSERT_FALSE(coffee.empty());
    cv::Mat large, smaller, thumbnail;
    // 1200 by 801 and the thumbnail's 160 by 107 have nearly the same ratio, 1.498 and 1.495, so
    // the thumbnail cannot be turned down for its shape.
    cv::resize(rocket, large, cv::Size(1200, 801), 0, 0, cv::INTER_CUBIC);
    cv::resize(rocket, smaller, cv::Size(), 0.6, 0.6, cv::INTER_AREA);
    cv::resize(coffee, thumbnail, cv::Size(160, 107), 0, 0, cv::INTER_AREA);
    const QString thumbPath = root + "/thumbnail.jpg";
    ASSERT_TRUE(scalora_test::writeSimilarJpeg(thumbPath, thumbnail, 90));
    struct File {
        const char* name;
        const cv::Mat* pixels;
        int quality;
        bool staleThumbnail;
    };
    // The edited file has rocket's pixels and coffee's thumbnail. Compared by pixels it pairs with
    // rocket_small.jpg; compared by thumbnail it would pair with coffee_whole.jpg. Having both
    // partners in the search tells the two outcomes apart.
    const File files[] = {
        {"stale/rocket_edited.jpg", &large, 92, true},
        {"stale/rocket_small.jpg", &smaller, 80, false},
        {"stale/coffee_whole.jpg", &coffee, 90, false},
    };
    QList<VXQtPath> paths;
    for (const File& f : files) {
        const QString path = sDir->filePath(QString::fromUtf8(f.name));
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(path, *f.pixels, f.quality)) << f.name;
        SimilarExif e;
        e.width = f.pixels->cols;
        e.height = f.pixels->rows;
        e.date = "2026:08:01 10:00:00";
        ASSERT_TRUE(scalora_test::writeSimilarExif(path, e)) << f.name;
        // The thumbnail goes in after the other EXIF data, into the metadata read back from the
        // file, so size and date are kept. setJpegThumbnail changes the data in memory only;
        // writeMetadata puts it into the file.
        if (f.staleThumbnail) {
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            Exiv2::ExifThumb exifThumb(image->exifData());
            exifThumb.setJpegThumbnail(QFile::encodeName(thumbPath).toStdString());
            image->writeMetadata();
        }
        paths.append(VXQtPath(path));
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
    BRFindSimilarParams p = params(2, 2, 60, 0);
    // The search covers these three files alone. thumbnail.jpg lies in the same folder but is not
    // added to the catalog.
    p.photos.clear();
    for (int i = 0; i < paths.size(); ++i) {
        VXExploreKey key;
        ASSERT_EQ(catalog->keyFromPath(paths[i], &key), kVXNoErr);
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog->readCopy(key, 64, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        p.photos.append(item->key());
        // Without this entry groupsOf would turn the key into an empty name. paths was filled in
        // the order of files, so one index serves both.
        sNames->insert(item->key().value(), files[i].name);
        item->Release();
    }
    EXPECT_EQ(run(p), (Groups{{"stale/rocket_edited.jpg", "stale/rocket_small.jpg"}}));
}

TEST_F(FindSimilarSearch, SecondSearchThroughTheCacheAnalysesNothingAndAnotherKindIsReplaced) {
    BRFindSimilarAlgorithmCache* cache = nullptr;
    BRFindSimilarResults* first = nullptr;
    const BRFindSimilarParams p = params(2, 1, 0, 0);
    ASSERT_EQ(search(p, &first, &cache), kVXNoErr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->kind(), BRFindSimilarAlgorithmCache::kApproximate);
    // The cast is valid because the kind was compared with kApproximate just before; the kind is
    // what tells one sort of cache from another.
    auto* approximate = static_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
    EXPECT_EQ(approximate->analysed.size(), sKeys->size());

    // The second run through the same cache: nothing analysed, same groups.
    auto* algorithm = new BRFindSimilarApproximateAlgorithm();
    BRFindSimilarResults* second = nullptr;
    ASSERT_EQ(algorithm->run(p, nullptr, &second, &cache), kVXNoErr);
    EXPECT_EQ(algorithm->counters().analysed.load(), 0);
    EXPECT_EQ(groupsOf(second), groupsOf(first));
    algorithm->Release();
    second->Release();
    first->Release();

    // A duplicates search replaces the approximate cache in the slot.
    BRFindSimilarAlgorithmCache* slot = cache;
    // The slot gets a reference of its own. The run may put another cache there, while cache must
    // stay valid for the comparison and the release at the end.
    slot->AddRef();
    auto* duplicates = new BRFindSimilarDuplicatesAlgorithm();
    BRFindSimilarResults* third = nullptr;
    ASSERT_EQ(duplicates->run(params(1, 1, 1, 0), nullptr, &third, &slot), kVXNoErr);
    ASSERT_NE(slot, cache);
    EXPECT_EQ(slot->kind(), BRFindSimilarAlgorithmCache::kDuplicates);
    duplicates->Release();
    third->Release();
    slot->Release();
    cache->Release();
}

TEST_F(FindSimilarSearch, SearchesOverAFolderAndItsSubfolders) {
    // The list of photos is emptied, so that whatever is found must come from the folder.
    BRFindSimilarParams p = params(1, 1, 1, 0);
    p.source_type = BRFindSimilarParams::kSourceFolder;
    p.photos.clear();
    p.parent_key = sFolder;
    EXPECT_EQ(run(p), (Groups{{"scene0.jpg", "sub/scene0.jpg"}}));
    // Without subfolders sub/scene0.jpg is not read, and scene0.jpg has no partner of the same
    // name. The flag stays off for the catalog search below, which finds the pair all the same.
    p.search_recursive = false;
    EXPECT_EQ(run(p), Groups{});
    // The whole catalog.
    p.source_type = BRFindSimilarParams::kSourceCatalog;
    p.parent_key = VXExploreKey();
    EXPECT_EQ(run(p), (Groups{{"scene0.jpg", "sub/scene0.jpg"}}));
}

// Cancels the progress when a stage of that text begins.
VXProgress* cancelAt(const std::string& stage) {
    VXProgress* progress = nullptr;
    VXProgressCreate(&progress);
    VXProgressStageCallbacks callbacks;
    // The callback keeps its own copy of the stage text, because it is called after this function
    // has returned. The whole text must match: a stage that does not begin leaves the progress
    // uncancelled, and the caller's expectation of kVXErrCancelled then fails. The caller releases
    // the progress.
    callbacks.begin = [progress, stage](const char* text, int64_t) {
        if (stage == text) VXProgressCancel(progress);
    };
    VXProgressSetStageCB(progress, callbacks);
    return progress;
}

TEST_F(FindSimilarSearch, CancelInEachStageGivesCancelledWithWhatTheStageHandsBack) {
    struct Case {
        int algorithm;
        const char* stage;
        bool resultsMade;
    };
    // The last column tells whether results exist when the cancel arrives. An appearance search
    // has none until photos are compared, while a duplicates search already has them in its
    // metadata stage.
    const Case cases[] = {
        {2, "Loading photos", false}, {2, "Analyzing photos", false}, {2, "Comparing photos", true},
        {2, "Merging results", true}, {1, "Getting metadata", true},  {1, "Comparing photos", true},
        {1, "Merging results", true},
    };
    for (const Case& c : cases) {
        VXProgress* progress = cancelAt(c.stage);
        BRFindSimilarResults* results = nullptr;
        // Every case starts with an empty slot, so no analysis from an earlier case can change
        // which stages run.
        BRFindSimilarAlgorithmCache* cache = nullptr;
        EXPECT_EQ(search(params(c.algorithm, 1, 0, 0), &results, &cache, progress), kVXErrCancelled)
            << c.stage;
        EXPECT_EQ(results != nullptr, c.resultsMade) << c.stage;
        // The cache is handed back all the same.
        EXPECT_NE(cache, nullptr) << c.stage;
        if (results) results->Release();
        if (cache) cache->Release();
        VXProgressRelease(progress);
    }
}

TEST_F(FindSimilarSearch, OpenCVFailuresLeaveOutThePhotoOrPairAndTheRestIsGrouped) {
    // A 16-bit matrix to the detector: the photo is left out of the cache,
    // named in the log.
    scalora_test::LogCapture log;
    // ORB accepts 8-bit images only, so a 16-bit one makes the detector throw inside the analysis.
    VXImageRef raw = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 160, 120}, 16, 1, kVXColorSpaceGray, 0,
                                       kVXImageInterleaved, &raw),
              kVXNoErr);
    VXImageOwner deep(raw);
    VXExploreBaseItem* photo = nullptr;
    ASSERT_EQ(VXExploreService::sharedInstance()->readCopy(sKeys->at(0), 64, &photo), kVXNoErr);
    auto* fresh = new BRFindSimilarAlgorithmApproximateCache();
    EXPECT_EQ(analyzePhoto(photo, deep.get(), 8, fresh, nullptr), 1001);
    // Both maps must stay empty: a capture time without descriptors would leave a half-made entry
    // for a photo that could not be analysed.
    EXPECT_TRUE(fresh->descriptors.isEmpty());
    EXPECT_TRUE(fresh->captureTimes.isEmpty());
    EXPECT_TRUE(log.contains("opencv::ORB::detect error:")) << "the detector's failure is logged";
    EXPECT_TRUE(log.contains("on photo scene0.jpg.")) << "the photo is named";
    fresh->Release();
    photo->Release();

    // Descriptors of another width for one photo: its pairs fail in the
    // matcher (logged), the other photos group as before.
    const BRFindSimilarParams p = params(2, 1, 0, 0);
    // The groups with every photo intact, from which the expectation further down is derived.
    const Groups plain = run(p);
    BRFindSimilarAlgorithmCache* cache = nullptr;
    BRFindSimilarResults* results = nullptr;
    ASSERT_EQ(search(p, &results, &cache), kVXNoErr);
    results->Release();
    results = nullptr;
    auto* approximate = static_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
    const VXExploreKey odd = sKeys->at(3); // scene0_q60.jpg
    {
        // The maps of the cache are changed under its mutex, and the block ends the lock before
        // the next search uses the cache.
        QMutexLocker lock(&approximate->mutex);
        // ORB's descriptors are 32 bytes wide and OpenCV's matcher refuses to compare rows of
        // different widths, so 16 columns make each comparison with another photo fail.
        cv::Mat narrow(8, 16, CV_8U);
        cv::randu(narrow, 0, 255);
        approximate->descriptors[odd] = narrow;
        // Without its signature the photo is left to its key points.
        approximate->signatures.remove(odd);
    }
    // The thread count is a setting of the whole process, so a search that changes it for its jobs
    // would slow down or speed up all other OpenCV work unless it puts it back, also after pairs
    // have failed.
    const int threadsBefore = cv::getNumThreads();
    ASSERT_EQ(search(p, &results, &cache), kVXNoErr);
    EXPECT_EQ(cv::getNumThreads(), threadsBefore) << "OpenCV's thread count is left as it was";
    EXPECT_TRUE(log.contains("opencv::knnmatch error"));
    // Every group loses the odd photo, and one left with a single member is no group any more.
    // This supposes that the others are linked without it, which holds for scene 0 because its
    // remaining photos match each other.
    Groups expected;
    for (std::set<std::string> g : plain) {
        g.erase("scene0_q60.jpg");
        if (g.size() > 1) expected.insert(g);
    }
    EXPECT_EQ(groupsOf(results), expected);
    results->Release();
    cache->Release();
}

TEST_F(FindSimilarSearch, AnExceptionInAJobCostsItsPairOnly) {
    scalora_test::LogCapture log;
    const VXExploreKey a = sKeys->at(0), b = sKeys->at(1); // scene0.jpg, sub/scene0.jpg
    // The pair may arrive in either order, so both are tested. The hook is static and would stay
    // in force for later tests, which is why it is cleared as soon as the searches are over.
    BRFindSimilarAlgorithm::setPairHookForTests([a, b](const VXExploreKey& x, const VXExploreKey& y) {
        if ((x == a && y == b) || (x == b && y == a)) throw std::bad_alloc();
    });
    // Duplicates by file name: the only pair is the one that throws.
    EXPECT_EQ(run(params(1, 1, 1, 0)), Groups{});
    // The names level that also groups the renamed copy: the two others
    // still reach the group through it.
    EXPECT_EQ(run(params(1, 3, 1, 0)), (Groups{{"scene0.jpg", "sub/scene0.jpg", "scene0 copy.jpg"}}));
    BRFindSimilarAlgorithm::setPairHookForTests(nullptr);
    EXPECT_TRUE(log.contains("failed: std::bad_alloc"));
}

TEST_F(FindSimilarSearch, WaitForARenderedPreviewEndsOnCancelAndAfterItsBound) {
    // A paused preview service never answers.
    auto* service = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    VXPreviewSvc::setSharedInstance(service);
    VXExploreBaseItem* photo = nullptr;
    ASSERT_EQ(VXExploreService::sharedInstance()->readCopy(sKeys->at(0), 64, &photo), kVXNoErr);
    VXImageRef image = nullptr;
    bool rendered = false;
    // The analysis decodes the photo on its own thread: it never waits for
    // the service.
    ASSERT_EQ(BRFindSimilarAnalysisImage(photo, nullptr, 300, &image, &rendered), kVXNoErr);
    EXPECT_FALSE(rendered);
    EXPECT_EQ(std::max(VXImageGetWidth(image), VXImageGetHeight(image)), 160);
    EXPECT_EQ(VXImageGetDepth(image), 8);
    VXImageRelease(image);
    image = nullptr;
    // A file it cannot decode so is rendered by the service.
    scalora_test::LogCapture log;
    // No cancel is possible without a progress, so only the bound can end this wait, and image
    // must stay null afterwards.
    EXPECT_EQ(BRFindSimilarRenderedAnalysisImage(photo, nullptr, 300, &image), kVXErrTimedOut);
    EXPECT_EQ(image, nullptr);
    // A cancel from another thread wakes the wait (its bound is far off).
    VXProgress* progress = nullptr;
    VXProgressCreate(&progress);
    // The pause lets the wait begin before the cancel comes. The bound is 2000 times the earlier
    // one, so the wait cannot plausibly end by itself first, and the error code shows which of the
    // two ended it. The thread is joined before the progress it uses is released.
    std::thread canceller([progress] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        VXProgressCancel(progress);
    });
    EXPECT_EQ(BRFindSimilarRenderedAnalysisImage(photo, progress, 600000, &image), kVXErrCancelled);
    canceller.join();
    VXProgressRelease(progress);
    // A running service renders it.
    ASSERT_EQ(service->resume(), kVXNoErr);
    // Once the service runs, the same call succeeds. The bound is generous because a real
    // rendering is waited for; it limits the wait and does not delay the answer.
    ASSERT_EQ(BRFindSimilarRenderedAnalysisImage(photo, nullptr, 60000, &image), kVXNoErr);
    EXPECT_LE(std::max(VXImageGetWidth(image), VXImageGetHeight(image)), 160);
    EXPECT_EQ(VXImageGetDepth(image), 8);
    VXImageRelease(image);
    photo->Release();
    // The service is stopped and taken out of the shared slot before its last reference here is
    // given up, so later tests find no service there.
    service->shutdown();
    VXPreviewSvc::setSharedInstance(nullptr);
    service->Release();
}

TEST_F(FindSimilarSearch, FolderWithoutAPathRunsNoAlgorithmAndUnknownModesAreRefused) {
    BRFindSimilarParams p = params(2, 1, 0, 0);
    // The photo list is still filled and would give groups, so the failure can come only from the
    // folder key that leads nowhere.
    p.parent_key = VXExploreKey("no-such-folder", VXExploreKey::kOriginCatalog, 1);
    BRFindSimilarCmd command(p, {});
    EXPECT_NE(command.search(nullptr), kVXNoErr);
    EXPECT_EQ(command.results(), nullptr);
    EXPECT_EQ(command.cache(), nullptr) << "no algorithm ran";
    // The tests use modes 1 to 4; 9 belongs to none of them and must give its own error code, not
    // empty results.
    BRFindSimilarCmd unknown(params(9, 1, 0, 0), {});
    EXPECT_EQ(unknown.search(nullptr), kVXErrNotSupported);
}

TEST_F(FindSimilarSearch, SearchWithRulesMarksTheWeakerPhotosOfEachGroup) {
    // Prefer Largest by pixel size: the scaled copy is the one marked.
    const SXAutoMarkRuleList rules{{1, 4, true, 9}};
    // Grouping by capture time with a limit of 1 second gives two groups, the five photos of
    // 10:00:00 and the two of 12:00:00. Each contains exactly one _small photo, which leads to the
    // 2 marks expected below.
    BRFindSimilarResults* results = nullptr;
    ASSERT_EQ(search(params(3, 0, 1, 0), &results, nullptr, nullptr, rules), kVXNoErr);
    int marked = 0;
    for (BRFindSimilarResultsGroup* g : results->groups()) {
        for (const VXExploreKey& k : g->photoKeys()) {
            const bool small = sNames->value(k.value()).find("_small") != std::string::npos;
            EXPECT_EQ(g->isMarked(k), small) << sNames->value(k.value());
            // The full-size photos of a group are equally large and all get 1, so none of them is
            // marked against another; the scaled one gets 0.
            EXPECT_EQ(g->score(k), small ? 0 : 1);
            marked += g->isMarked(k);
        }
    }
    EXPECT_EQ(marked, 2);
    // Again with no rules, or no groups: nothing changes.
    BRFindSimilarAutomarkCmd none(params(3, 0, 1, 0), {}, results);
    EXPECT_EQ(none.apply(nullptr), kVXNoErr);
    auto* empty = new BRFindSimilarResults();
    BRFindSimilarAutomarkCmd noGroups(params(3, 0, 1, 0), {{1, 8, true, 13}}, empty);
    EXPECT_EQ(noGroups.apply(nullptr), kVXNoErr);
    EXPECT_EQ(empty->countGroups(), 0u);
    empty->Release();
    int after = 0;
    for (BRFindSimilarResultsGroup* g : results->groups())
        for (const VXExploreKey& k : g->photoKeys())
            after += g->isMarked(k);
    EXPECT_EQ(after, marked);
    results->Release();
}

TEST_F(FindSimilarSearch, CommandUnderTheModalProgressCancelsAndKeepsTheCache) {
    // A cancel pressed while the photos are compared.
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    QStringList stages;
    // The slot presses every button of an open progress dialog, as a user would. It waits for the
    // comparing stage so that the analysis is complete and in the cache by the time the search
    // stops.
    auto connection = QObject::connect(mgr, &TessolProgressMgr::stageBegun, [&stages](const QString& text) {
        stages << text;
        if (text != "Comparing photos") return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w))
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    button->click();
    });
    // The first pair waits for the press, so the cancel lands in this stage
    // however fast the machine is.
    BRFindSimilarAlgorithm::setPairHookForTests([mgr](const VXExploreKey&, const VXExploreKey&) {
        // Waits at most 1000 times 10 ms, about 10 seconds, for each pair. If the press is lost
        // the test fails instead of hanging, and once the cancel is seen the remaining pairs pass
        // without waiting.
        for (int i = 0; i < 1000 && !mgr->cancelled(); ++i)
            QThread::msleep(10);
    });
    BRFindSimilarAlgorithmCache* cache = nullptr;
    BRFindSimilarResults* results = nullptr;
    EXPECT_EQ(BRFindSimilarCmd::execute(nullptr, params(2, 1, 0, 0), {}, &cache, &results), kVXErrCancelled);
    // Cleared before the second search, where no cancel comes and every pair would wait out its
    // full 10 seconds.
    BRFindSimilarAlgorithm::setPairHookForTests(nullptr);
    // Unlike search() in this fixture, which hands back results from a cancel in this stage,
    // execute gives none after a cancel; the cache is kept so that the analysis need not be
    // repeated.
    EXPECT_EQ(results, nullptr);
    EXPECT_NE(cache, nullptr) << "an empty slot gets the command's cache";
    EXPECT_TRUE(stages.contains("Analyzing photos"));
    // Left connected, the slot would cancel the next search as well, and it refers to the local
    // list of stages.
    QObject::disconnect(connection);
    // The next search through the slot finishes with the analysis done.
    EXPECT_EQ(BRFindSimilarCmd::execute(nullptr, params(2, 1, 0, 0), {}, &cache, &results), kVXNoErr);
    ASSERT_NE(results, nullptr);
    EXPECT_GT(results->countGroups(), 0u);
    EXPECT_EQ(results->groups().first()->groupLabel(), "Group 1");
    results->Release();
    cache->Release();
    // Jobs may still be winding down in the global pool; waiting here keeps them from running on
    // into the next test or the end of the suite.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
