// Catalog searches against a generated catalog in a real SQLite file: every
// criterion group and sort type checked against the generated values,
// folder and album scopes, RAW+JPEG grouping, the one-item membership test
// against the list for random nodes, smart albums across a restart, stored
// nodes from outside and hostile text.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <ostream>
#include <ostream>
#include <functional>
#include <random>

#include <sqlite3.h>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

#include "log_capture.h"
#include "file_fixture.h"

// Sets print as their sorted texts.
void PrintTo(const QSet<QString>& set, std::ostream* os) {
    // A QSet keeps no fixed order, so the values are sorted first; two nearly equal sets then
    // print in a form that can be compared by eye. The count stands in front because the joined
    // text is cut at 400 characters, and a longer set shows its real size just there.
    QStringList list = set.values();
    list.sort();
    *os << list.size() << " {" << list.join(", ").left(400).toStdString() << "}";
}

namespace {

// What the generator gave one photo; the searches are checked against it.
struct Photo {
    // Taken from the service by path once the photo is in the catalog. Expected and found sets are
    // both built from this key's text.
    VXExploreKey key;
    QString name;
    QString folder; // the folder's path
    VXExploreMetadata m;
    // Stays -1 for a photo without a file on disk, which the file-size sort check turns into a
    // null value.
    qint64 size = -1;
    int ndeSettings = 0;
    bool nimbrel = false;    // the cloud-sync mark, which publishing is not
    bool catalogued = false; // inside the cataloged folder root/a
};

// The generator picks from these lists by photo index modulo list length, so the lengths decide
// which values meet. The lists of three run in step: ISO 400, 1/1000 s and Body Three belong to
// the same photos. Adding an entry changes the combinations and can leave a combined search with
// nothing to find.
const QStringList kLabels = {"", "Red", "Yellow", "Green", "Blue", "Purple"};
// The bar separates the levels of a keyword. Animals is listed by itself as well as with two
// children, so that the exact, the below and the contains searches give different sets.
const QStringList kKeywords = {"Animals|Dogs", "Animals|Cats", "Animals", "Travel|Rome", "Travel", "Food"};
const QStringList kApertures = {"f/2.8", "f/4.0", "f/5.6", "f/8.0"};
const QStringList kIsos = {"ISO 100", "ISO 200", "ISO 400"};
const QStringList kShutters = {"1/60 s", "1/250 s", "1/1000 s"};
const QStringList kCameras = {"Body One", "Body Two", "Body Three"};
const QStringList kLenses = {"Lens 50", "Lens 24-70"};
const QStringList kFocal = {"24 mm", "50 mm", "70 mm", "135 mm"};

// One service and one generated catalog serve the whole suite, so a test sees what earlier tests
// left behind, and an album made in a test is removed before that test ends. A typical check
// builds a node, runs it through found() or search(), and compares that with expected(), which
// applies a plain C++ predicate to the generated values without asking the catalog.
class CatalogSearch : public ::testing::Test {
protected:
    // The steps depend on each other: real files are written before the photos are added, keys are
    // asked for once the photos are in, and metadata is written through those keys. An ASSERT that
    // fails here leaves this function early, and sPhotos is then shorter than the catalog.
    static void SetUpTestSuite() {
        sDir = testfiles::tempRoot("catalog-search-");
        sStore = sDir + "/store";
        QDir().mkpath(sStore);
        sService = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(sService->open(VXQtPath(sStore, true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(sService);
        // Tests pick folders by position: 0 is root/a, 1 is root/a/sub1, 3 is root/ab and 4 is
        // root/b. The order also decides which photo lands where, since photo i goes to folder i %
        // 5.
        sFolders = QStringList{sDir + "/root/a", sDir + "/root/a/sub1", sDir + "/root/a/sub1/deep",
                               sDir + "/root/ab", sDir + "/root/b"};
        // A few real files, so file sizes are known.
        QDir().mkpath(sFolders[4]);
        // Kept in step with named: the entry at one index in both is the same photo, and sPhotos
        // later follows the same order. The 240 generated photos take indexes 0 to 239 and the
        // special names 240 to 246.
        QList<VXQtPath> paths;
        QList<QPair<QString, QString>> named; // folder, name
        for (int i = 0; i < 240; ++i) {
            const QString folder = sFolders[i % sFolders.size()];
            QString name;
            switch (i % 8) {
            case 0:
                // A RAW and the JPEG of its number have neighbouring indexes and so fall into
                // different folders: IMG_0.CR2 (i = 0) goes to root/a and IMG_0.jpg (i = 1) to
                // root/a/sub1. That leaves pair_1 as the one RAW and JPEG sharing both folder and
                // stem.
                name = QString("IMG_%1.CR2").arg(i / 8);
                break;
            case 1:
                name = QString("IMG_%1.jpg").arg((i - 1) / 8); // the RAW's partner only when in its folder
                break;
            case 2:
                name = QString("scan %1.png").arg(i);
                break;
            case 3:
                name = QString("Holiday_%1.JPG").arg(i);
                break;
            default:
                name = QString("photo%1.jpg").arg(i);
                break;
            }
            named.append({folder, name});
        }
        // Names that LIKE or FTS5 would read as syntax.
        named.append({sFolders[0], "50%_off.jpg"});
        named.append({sFolders[0], "under_score.jpg"});
        named.append({sFolders[0], "back\\slash.jpg"});
        named.append({sFolders[0], "quote\"s 'n' OR NOT.jpg"});
        // Letters beyond ASCII, in capitals.
        named.append({sFolders[0], "ÉTÉ À ZÜRICH.jpg"});
        // A RAW and its JPEG side by side.
        named.append({sFolders[1], "pair_1.NEF"});
        named.append({sFolders[1], "pair_1.jpg"});
        for (const auto& n : named) {
            const QString path = n.first + "/" + n.second;
            if (n.first == sFolders[4]) {
                QFile f(path);
                // The length grows with the index, so no two real files share a size and the size
                // sort has a definite answer among them. photo4.jpg is at index 4 and gets 100 + 4
                // * 7 = 128 bytes.
                if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(100 + named.indexOf(n) * 7, 'x'));
            }
            paths.append(VXQtPath(path));
        }
        int32_t added = 0;
        ASSERT_EQ(sService->addPhotos(paths, &added), kVXNoErr);
        // A path refused or taken for a duplicate would make this count fall short, and the later
        // lookups by path would then rest on an incomplete catalog.
        ASSERT_EQ(added, paths.size());
        // root/a is the one cataloged folder (with its subfolders); root/ab
        // and root/b are only browsed.
        {
            VXExploreKey root;
            ASSERT_EQ(sService->keyFromPath(VXQtPath(sFolders[0], true), &root), kVXNoErr);
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(sService->readCopy(root, 0, &item), kVXNoErr);
            // The cast relies on the key having been made from a folder path. The mark is put on
            // root/a alone; its subfolders count as cataloged by lying below it, which is what the
            // catalogued field of each photo records.
            static_cast<VXExploreFolder*>(item)->setCatalog(true);
            ASSERT_EQ(sService->update(item, kVXExploreWriteFolder, QString()), kVXNoErr);
            item->Release();
        }
        for (int i = 0; i < named.size(); ++i) {
            Photo p;
            p.folder = named[i].first;
            p.name = named[i].second;
            ASSERT_EQ(sService->keyFromPath(VXQtPath(p.folder + "/" + p.name), &p.key), kVXNoErr);
            const QFileInfo info(p.folder + "/" + p.name);
            p.size = info.exists() ? info.size() : -1;
            VXExploreMetadata& m = p.m;
            // Ratings run from -1 to 5, where -1 is the rejected mark: photo 0 gets -1, photo 6
            // gets 5 and photo 7 starts over at -1.
            m.rating = i % 7 - 1;
            m.label = kLabels[i % kLabels.size()];
            m.userFlag = QList<int>{0, 2, 4}[i % 3];
            // The second keyword changes every third photo, which yields pairs that the cycle of
            // six alone would not give. Photo 5 is Body Three (5 % 3 = 2) and gets Food plus,
            // through 5 / 3 = 1, Animals|Cats; the search for "Cat Body Thr" depends on such
            // photos.
            m.keywords = QStringList{kKeywords[i % kKeywords.size()], kKeywords[(i / 3) % kKeywords.size()]};
            // Both picks can hit the same entry, as for photo 0, where each gives Animals|Dogs.
            // The repeat is dropped so that the metadata names a keyword once.
            m.keywords.removeDuplicates();
            m.description = QString("Day %1 at the %2").arg(i).arg(i % 2 ? "beach" : "mountain");
            m.apertureString = kApertures[i % kApertures.size()];
            m.iso = kIsos[i % kIsos.size()];
            m.shutterSpeed = kShutters[i % kShutters.size()];
            m.model = kCameras[i % kCameras.size()];
            m.lensModel = kLenses[i % kLenses.size()];
            m.focalLengthString = kFocal[i % kFocal.size()];
            m.width = 1000 + (i % 5) * 500;
            m.height = 1000 + (i % 3) * 500;
            // Orientation 6 means the picture is shown with its sides swapped. Photo 4 is stored
            // as 3000 x 1500 but shown as 1500 x 3000, so it counts as portrait; a search that
            // compared the stored sides would call it landscape.
            m.orientation = i % 4 == 0 ? 6 : 1;
            m.artists = i % 2 ? QStringList{"Ann Author"} : QStringList{"Bob Builder", "Ann Author"};
            // Days stop at 28, so the date is valid in every month. Year and month both follow i:
            // photo 5 was taken on 6 June 2021 at 05:30 UTC.
            m.captureDate =
                QDateTime(QDate(2020 + i % 4, 1 + i % 12, 1 + i % 28), QTime(i % 24, 30), Qt::UTC);
            // Five photos cover develop settings, crop settings, the explicit "none" bit and twice
            // no bit at all. The last two kinds must both answer a search for photos without
            // settings.
            p.ndeSettings = QList<int>{kVXExploreSettingsAny | kVXExploreSettingsDevelop,
                                       kVXExploreSettingsAny | kVXExploreSettingsCrop, kVXExploreSettingsNone,
                                       0, 0}[i % 5];
            p.nimbrel = i % 3 == 0;
            // The slash matters: without it root/ab would pass as lying inside root/a.
            p.catalogued = p.folder == sFolders[0] || p.folder.startsWith(sFolders[0] + "/");
            VXExplorePhoto* item = nullptr;
            ASSERT_EQ(sService->readPhotoCopy(p.key, &item), kVXNoErr);
            ASSERT_NE(item, nullptr);
            // The setters record which parts of the item changed, and update() is given that mask.
            // The check on isChanged() makes sure that there is something to write before the mask
            // is used.
            item->setMetadata(m);
            item->setNdeSettings(p.ndeSettings);
            item->setNimbrel(p.nimbrel);
            ASSERT_EQ(item->isChanged(), true);
            ASSERT_EQ(sService->update(item, item->changedMask(), "test"), kVXNoErr);
            item->Release();
            // Appended after the write went through, so a photo listed here carries the generated
            // values in the catalog too.
            sPhotos.append(p);
        }
    }
    static void TearDownTestSuite() {
        // The shared instance is cleared before the service is released, the same order as in the
        // restart test, so that lookups through it do not reach a service that is gone. The
        // directory goes last, after the service has let go of its database.
        VXExploreService::setSharedInstance(nullptr);
        if (sService) sService->Release();
        sService = nullptr;
        QDir(sDir).removeRecursively();
    }

    // Gives the answer a search ought to have, worked out from sPhotos alone. It returns key
    // texts, so it can be compared directly with found().
    static QSet<QString> expected(const std::function<bool(const Photo&)>& pred) {
        QSet<QString> out;
        for (const Photo& p : sPhotos)
            if (pred(p)) out.insert(p.key.value());
        return out;
    }
    // Returns the keys in the order of the result view, for tests that check sorting. It uses
    // EXPECT rather than ASSERT because an ASSERT cannot leave a function that returns a value; a
    // failed search therefore marks the test as failed and hands back an empty list.
    static QList<VXExploreKey> search(VXExploreSearchNode* node,
                                      const VXExploreSortParams& sort = VXExploreSortParams()) {
        VXExploreResultView* view = nullptr;
        EXPECT_EQ(sService->searchAdvancedSync(node, sort, &view), kVXNoErr);
        if (!view) return {};
        const QList<VXExploreKey> keys = view->keys();
        view->Release();
        return keys;
    }
    // Drops order and repeats, which suits membership checks. A test that cares about position or
    // row count has to call search() instead.
    static QSet<QString> found(VXExploreSearchNode* node) {
        QSet<QString> out;
        for (const VXExploreKey& k : search(node))
            out.insert(k.value());
        return out;
    }
    // Compares whole keys, not just their text. The pointer leads into sPhotos, which no longer
    // grows once the suite is set up; null means the key belongs to no generated photo.
    static const Photo* photoOf(const VXExploreKey& key) {
        for (const Photo& p : sPhotos)
            if (p.key == key) return &p;
        return nullptr;
    }
    // A date the catalog stamped on a photo (created, or the file's).
    static QDateTime storedDate(const Photo& p, bool created) {
        // These dates are set by the catalog and not by the generator, so the expected sort order
        // has to read them back. Each call makes one catalog read.
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(sService->readCopy(p.key, 0, &item), kVXNoErr);
        if (!item) return QDateTime();
        const QDateTime d = created ? item->dateCreated() : item->fileModified();
        item->Release();
        return d;
    }
    // Folder paths are built with true as the second argument and photo paths without it, so a
    // folder key should come from here and not from a bare path.
    static VXExploreKey folderKey(const QString& path) {
        VXExploreKey k;
        EXPECT_EQ(sService->keyFromPath(VXQtPath(path, true), &k), kVXNoErr);
        return k;
    }

    static QString sDir, sStore;
    static QStringList sFolders;
    static VXExploreService* sService;
    // Index i is the generator's i, and tests rely on that when they pick photos by number or by
    // step.
    static QList<Photo> sPhotos;
};

QString CatalogSearch::sDir, CatalogSearch::sStore;
QStringList CatalogSearch::sFolders;
VXExploreService* CatalogSearch::sService = nullptr;
QList<Photo> CatalogSearch::sPhotos;

bool containsNoCase(const QString& hay, const QString& needle) {
    return hay.contains(needle, Qt::CaseInsensitive);
}

// The hour of the capture time where the photo is looked at.
int hourOf(const Photo& p) {
    // Capture times are generated in UTC, while the time-of-day criteria are checked in local
    // time. The expected set therefore depends on the time zone of the machine running the test,
    // and a photo taken at 05:30 UTC counts as morning one hour further east.
    return p.m.captureDate.toLocalTime().time().hour();
}

// A positive sign asks for landscape, a negative one for portrait and 0 for square. EXIF
// orientations 5 to 8 include a quarter turn, so width and height change places before they are
// compared.
bool shownLandscape(const Photo& p, int sign) {
    const bool turned = p.m.orientation >= 5 && p.m.orientation <= 8;
    const int w = turned ? p.m.height : p.m.width;
    const int h = turned ? p.m.width : p.m.height;
    return sign > 0 ? w > h : (sign < 0 ? w < h : w == h);
}

// The keyword itself counts, and so does whatever follows it after a bar. "Animals" accepts
// "Animals" and "Animals|Dogs" but would not accept a longer word that merely begins with the same
// letters.
bool hasKeywordOrBelow(const Photo& p, const QString& k) {
    for (const QString& kw : p.m.keywords)
        if (kw.compare(k, Qt::CaseInsensitive) == 0 || kw.startsWith(k + "|", Qt::CaseInsensitive))
            return true;
    return false;
}

// One row of the criterion table: a label for failure messages, a function that fills in the
// parameters of a fresh node, and the predicate that says which photos that node must find. The
// two functions state the same rule separately, so a change to one needs the matching change to
// the other.
struct CriterionCase {
    const char* what;
    std::function<void(VXExploreSearchParams&)> set;
    std::function<bool(const Photo&)> expect;
};

} // namespace

TEST_F(CatalogSearch, EveryCriterionGroupFindsWhatTheGeneratedValuesSay) {
    // Some predicates below hold this list by reference, so it has to outlive the table. CR2 and
    // NEF are the RAW suffixes the generator uses.
    const QStringList raws = {"cr2", "nef"};
    const std::vector<CriterionCase> cases = {
        {"no criteria: every photo", [](VXExploreSearchParams&) {}, [](const Photo&) { return true; }},
        {"aperture", [](auto& p) { p.aperture = "F/5.6"; },
         [](const Photo& x) { return x.m.apertureString == "f/5.6"; }},
        {"author", [](auto& p) { p.author = "bob builder"; },
         [](const Photo& x) { return x.m.artists.contains("Bob Builder"); }},
        {"camera", [](auto& p) { p.camera = "Body Two"; },
         [](const Photo& x) { return x.m.model == "Body Two"; }},
        {"description", [](auto& p) { p.description = "BEACH"; },
         [](const Photo& x) { return containsNoCase(x.m.description, "beach"); }},
        {"file name contains", [](auto& p) { p.setName("holiday", kVXExploreMatchContains); },
         [](const Photo& x) { return containsNoCase(x.name, "holiday"); }},
        {"file name starts", [](auto& p) { p.setName("img_1", kVXExploreMatchStartsWith); },
         [](const Photo& x) { return x.name.startsWith("IMG_1"); }},
        {"file name ends", [](auto& p) { p.setName(".png", kVXExploreMatchEndsWith); },
         [](const Photo& x) { return x.name.endsWith(".png"); }},
        {"file name equals", [](auto& p) { p.setName("img_3.cr2", kVXExploreMatchEquals); },
         [](const Photo& x) { return x.name == "IMG_3.CR2"; }},
        {"file name does not contain", [](auto& p) { p.setName("photo", kVXExploreMatchNotContains); },
         [](const Photo& x) { return !x.name.contains("photo"); }},
        {"file path", [&](auto& p) { p.setFilePath("/root/ab/", kVXExploreMatchContains); },
         [&](const Photo& x) { return x.folder.endsWith("/root/ab"); }},
        {"file type raw", [](auto& p) { p.fileType = kVXExploreFileTypeRaw; },
         [&](const Photo& x) { return raws.contains(QFileInfo(x.name).suffix().toLower()); }},
        {"file type png", [](auto& p) { p.fileType = 8; },
         [](const Photo& x) { return x.name.endsWith(".png"); }},
        {"focal length", [](auto& p) { p.focalLength = "35 m"; },
         [](const Photo& x) { return x.m.focalLengthString == "135 mm"; }},
        {"height at least",
         [](auto& p) {
             // The number and its comparison are separate fields and have to be set together.
             // Heights are 1000, 1500 and 2000, so this leaves out the photos whose index is
             // divisible by three.
             p.height = 1500;
             p.heightCompare = kVXExploreCompareGreaterOrEqual;
         },
         [](const Photo& x) { return x.m.height >= 1500; }},
        {"width equal",
         [](auto& p) {
             p.width = 2000;
             p.widthCompare = kVXExploreCompareEqual;
         },
         [](const Photo& x) { return x.m.width == 2000; }},
        {"width at most",
         [](auto& p) {
             // Widths go from 1000 to 3000 in steps of 500. The limit itself belongs to the
             // result, so 1000 and 1500 both match.
             p.width = 1500;
             p.widthCompare = kVXExploreCompareLessOrEqual;
         },
         [](const Photo& x) { return x.m.width <= 1500; }},
        {"iso", [](auto& p) { p.iso = "ISO 400"; }, [](const Photo& x) { return x.m.iso == "ISO 400"; }},
        {"keyword or below", [](auto& p) { p.addHierarchicalKeyword("Animals"); },
         [](const Photo& x) { return hasKeywordOrBelow(x, "Animals"); }},
        {"keyword exact",
         [](auto& p) {
             p.addHierarchicalKeyword("Animals");
             p.setHierarchicalKeywordOperator(kVXExploreKeywordExact);
         },
         [](const Photo& x) { return x.m.keywords.contains("Animals"); }},
        {"keyword contains",
         [](auto& p) {
             // The lower-case fragment lies inside the second level of "Travel|Rome", so this
             // operator has to look through the whole keyword text and ignore case.
             p.addHierarchicalKeyword("rom");
             p.setHierarchicalKeywordOperator(kVXExploreKeywordContains);
         },
         [](const Photo& x) { return x.m.keywords.contains("Travel|Rome"); }},
        {"lens", [](auto& p) { p.lens = "lens 24-70"; },
         [](const Photo& x) { return x.m.lensModel == "Lens 24-70"; }},
        {"orientation landscape", [](auto& p) { p.orientation = kVXExploreOrientationLandscape; },
         [](const Photo& x) { return shownLandscape(x, 1); }},
        {"orientation portrait", [](auto& p) { p.orientation = kVXExploreOrientationPortrait; },
         [](const Photo& x) { return shownLandscape(x, -1); }},
        {"orientation square", [](auto& p) { p.orientation = kVXExploreOrientationSquare; },
         [](const Photo& x) { return shownLandscape(x, 0); }},
        {"shutter speed", [](auto& p) { p.shutterSpeed = "1/250 s"; },
         [](const Photo& x) { return x.m.shutterSpeed == "1/250 s"; }},
        // The hours the labels name ("Morning (6:00-11:59am)" ...).
        {"time of day morning", [](auto& p) { p.setTimeOfDay(kVXExploreTimeMorning); },
         [](const Photo& x) { return hourOf(x) >= 6 && hourOf(x) <= 11; }},
        {"time of day afternoon", [](auto& p) { p.setTimeOfDay(kVXExploreTimeAfternoon); },
         [](const Photo& x) { return hourOf(x) >= 12 && hourOf(x) <= 17; }},
        {"time of day evening", [](auto& p) { p.setTimeOfDay(kVXExploreTimeEvening); },
         [](const Photo& x) { return hourOf(x) >= 18; }},
        {"time of day night", [](auto& p) { p.setTimeOfDay(kVXExploreTimeNight); },
         [](const Photo& x) { return hourOf(x) <= 5; }},
        {"file name beyond ASCII, other case",
         [](auto& p) { p.setName("été à zü", kVXExploreMatchContains); },
         [](const Photo& x) { return x.name.startsWith(QString::fromUtf8("ÉTÉ")); }},
        {"file name beyond ASCII, whole",
         [](auto& p) { p.setName("été à zürich.JPG", kVXExploreMatchEquals); },
         [](const Photo& x) { return x.name.startsWith(QString::fromUtf8("ÉTÉ")); }},
        {"object type", [](auto& p) { p.setTypes({kVXExploreItemVideo}); },
         [](const Photo&) { return false; }},
        {"settings none", [](auto& p) { p.setNdeSettings(kVXExploreSettingsNone); },
         [](const Photo& x) { return (x.ndeSettings & kVXExploreSettingsKinds) == 0; }},
        {"settings any", [](auto& p) { p.setNdeSettings(kVXExploreSettingsAny); },
         [](const Photo& x) { return (x.ndeSettings & kVXExploreSettingsKinds) != 0; }},
        {"settings develop", [](auto& p) { p.setNdeSettings(kVXExploreSettingsDevelop); },
         [](const Photo& x) { return (x.ndeSettings & kVXExploreSettingsDevelop) != 0; }},
        {"settings crop", [](auto& p) { p.setNdeSettings(kVXExploreSettingsCrop); },
         [](const Photo& x) { return (x.ndeSettings & kVXExploreSettingsCrop) != 0; }},
        {"settings text", [](auto& p) { p.setNdeSettings(kVXExploreSettingsText); },
         [](const Photo&) { return false; }},
        // Nothing is published yet; the cloud-sync mark is no publishing.
        {"not published", [](auto& p) { p.setPublishedToService(kVXExplorePublishedNot); },
         [](const Photo&) { return true; }},
        {"published to SmugMug", [](auto& p) { p.setPublishedToService(kVXExplorePublishedSmugMug); },
         [](const Photo&) { return false; }},
        // The scope switches: each must hold, or any of them (search type 1).
        // In the catalog: inside a cataloged folder by whole components
        // (root/ab lies beside root/a, not in it).
        {"cataloged photos", [](auto& p) { p.setCatalog(true); },
         [](const Photo& x) { return x.catalogued; }},
        {"cataloged cloud-sync photos",
         [](auto& p) {
             // Two switches with the default search type must both hold. Photo 0 (root/a, synced)
             // qualifies, while photo 1 in root/a/sub1 is cataloged but not synced, and photo 3 in
             // root/ab is synced but not cataloged.
             p.setCatalog(true);
             p.setNimbrelState(kVXExploreNimbrelStateSynced);
         },
         [](const Photo& x) { return x.nimbrel && x.catalogued; }},
        {"cataloged or cloud-sync photos",
         [](auto& p) {
             p.setCatalog(true);
             p.setNimbrelState(kVXExploreNimbrelStateSynced);
             // With search type 1 one of the two switches is enough, so photos 1 and 3, left out
             // of the case before, now belong to the result together with photo 0.
             p.setSearchType(1);
         },
         [](const Photo& x) { return x.nimbrel || x.catalogued; }},
        {"rating equal", [](auto& p) { p.setRating(3, kVXExploreCompareEqual); },
         [](const Photo& x) { return x.m.rating == 3; }},
        {"rating at least", [](auto& p) { p.setRating(4, kVXExploreCompareGreaterOrEqual); },
         [](const Photo& x) { return x.m.rating >= 4; }},
        {"rating at most (rejected)", [](auto& p) { p.setRating(-1, kVXExploreCompareLessOrEqual); },
         [](const Photo& x) { return x.m.rating <= -1; }},
        {"likes",
         [](auto& p) {
             // Flags cycle through 0, 2 and 4, so the list of two leaves out the photos with i % 3
             // == 1. The values are given out of order to show that the list works as a set.
             p.setUserFlags({4, 0});
         },
         [](const Photo& x) { return x.m.userFlag == 4 || x.m.userFlag == 0; }},
        {"labels with none",
         [](auto& p) {
             p.setLabels({"Red", ""});
         },
         [](const Photo& x) { return x.m.label == "Red" || x.m.label.isEmpty(); }},
        {"capture range",
         [](auto& p) {
             // Because year and month both follow the index, 2021 occurs with February, June and
             // October and 2022 with March, July and November. The range therefore takes June and
             // October 2021 and March 2022, and cuts photos off at both ends.
             p.setCaptureDateRange(QDateTime(QDate(2021, 3, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2022, 6, 30), QTime(23, 59), Qt::UTC));
         },
         [](const Photo& x) {
             return x.m.captureDate >= QDateTime(QDate(2021, 3, 1), QTime(0, 0), Qt::UTC) &&
                    x.m.captureDate <= QDateTime(QDate(2022, 6, 30), QTime(23, 59), Qt::UTC);
         }},
        {"everything: a word of the description", [](auto& p) { p.everything = "mountain"; },
         [](const Photo& x) { return x.m.description.contains("mountain"); }},
        {"everything: two words, a prefix", [](auto& p) { p.everything = "Cat Body Thr"; },
         [](const Photo& x) { return x.m.keywords.contains("Animals|Cats") && x.m.model == "Body Three"; }},
    };
    for (const CriterionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each case keeps the criteria of one row from narrowing the next. The
        // owner releases the node when the round ends.
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        c.set(node.get()->leftParams());
        const QSet<QString> want = expected(c.expect);
        EXPECT_EQ(found(node.get()), want) << c.what << ": " << want.size() << " expected";
    }
}

TEST_F(CatalogSearch, ChainsCombineByAllAndAny) {
    VXExploreSearchNodeOwner first(new VXExploreSearchNode());
    VXExploreSearchNodeOwner second(new VXExploreSearchNode());
    // Rating 5 comes with i % 7 == 6 and Blue with i % 6 == 4. Photo 34 has both and is found
    // under "all"; photo 6 has just the rating and photo 4 just the label, so these two appear
    // under "any".
    first.get()->leftParams().setRating(5, kVXExploreCompareEqual);
    second.get()->leftParams().setLabels({"Blue"});
    first.get()->setRightNode(second.get());
    // The operation set on a node joins its own parameters with the node to its right. Changing it
    // on the same chain is enough to turn the answer from the intersection into the union.
    first.get()->setOperation(VXExploreSearchNode::kOperationAll);
    EXPECT_EQ(found(first.get()),
              expected([](const Photo& p) { return p.m.rating == 5 && p.m.label == "Blue"; }));
    first.get()->setOperation(VXExploreSearchNode::kOperationAny);
    EXPECT_EQ(found(first.get()),
              expected([](const Photo& p) { return p.m.rating == 5 || p.m.label == "Blue"; }));
}

TEST_F(CatalogSearch, ALeftNodeIsANestedSearchThatHoldsBesideTheParameters) {
    // rating >= 3 AND (label Blue OR label Red): a group of "any" rows
    // beside criteria that must all hold.
    VXExploreSearchNodeOwner root(new VXExploreSearchNode());
    root.get()->leftParams().setRating(3, kVXExploreCompareGreaterOrEqual);
    VXExploreSearchNodeOwner blue(new VXExploreSearchNode());
    VXExploreSearchNodeOwner red(new VXExploreSearchNode());
    blue.get()->leftParams().setLabels({"Blue"});
    red.get()->leftParams().setLabels({"Red"});
    // The "any" sits on the inner node and joins Blue with Red there; the root joins this group
    // with its own rating criterion. Photo 4 (rating 3, Blue) matches, whereas photo 1 (rating 0,
    // Red) fails on the rating.
    blue.get()->setOperation(VXExploreSearchNode::kOperationAny);
    blue.get()->setRightNode(red.get());
    root.get()->setLeftNode(blue.get());
    const auto want = expected(
        [](const Photo& p) { return p.m.rating >= 3 && (p.m.label == "Blue" || p.m.label == "Red"); });
    EXPECT_EQ(found(root.get()), want);
    EXPECT_FALSE(root.get()->isUserCriteriaEmpty());
    // Its copy and its stored form keep the group.
    VXExploreSearchNodeOwner copy(root.get()->deepCopy());
    // A copy or a stored form that dropped the left node would search by rating alone and return a
    // larger set, so comparing with the same expected set exposes it.
    EXPECT_EQ(found(copy.get()), want);
    VXExploreSearchNodeOwner back(new VXExploreSearchNode());
    ASSERT_EQ(back.get()->loadJson(root.get()->createData()), kVXNoErr);
    EXPECT_TRUE(*back.get() == *root.get());
    EXPECT_EQ(found(back.get()), want);
    // A node cannot hold itself, through either side.
    red.get()->setLeftNode(root.get());
    // The root already reaches red through blue, so accepting the root as red's left node would
    // close a ring, and a walk over the tree would not end. The setter refuses by leaving the slot
    // empty.
    EXPECT_EQ(red.get()->leftNode(), nullptr);
    // Nesting deeper than any real search is refused when read.
    QByteArray deep = R"({"params": {}})";
    // Each pass wraps the previous text in one more node, which puts 201 nodes inside each other.
    // Reading them must stop with an error code before recursion goes that deep.
    for (int i = 0; i < 200; ++i)
        deep = R"({"params": {}, "left": )" + deep + "}";
    VXExploreSearchNodeOwner target(new VXExploreSearchNode());
    EXPECT_EQ(target.get()->loadJson(R"({"version": 1, "node": )" + deep + "}"), kVXErrBadArgument);
}

TEST_F(CatalogSearch, FolderScopesCompareWholeComponents) {
    const QString a = sFolders[0];
    struct Row {
        bool sub;
        std::function<bool(const Photo&)> expect;
    };
    const Row rows[] = {
        {false, [&](const Photo& p) { return p.folder == a; }},
        // "/root/ab" starts with the text "/root/a" but is not below it.
        {true, [&](const Photo& p) { return p.folder == a || p.folder.startsWith(a + "/"); }},
    };
    for (const Row& r : rows) {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        // The scope is set beside the criteria and works with empty ones: a node with nothing but
        // a parent lists the photos in that folder, and the subfolder switch decides whether sub1
        // and sub1/deep join in.
        node.get()->setParent(folderKey(a));
        node.get()->setIncludeSubfolders(r.sub);
        EXPECT_EQ(found(node.get()), expected(r.expect)) << "subfolders " << r.sub;
    }
    // Two parents, and the folders themselves when folders are asked for.
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setParents({folderKey(sFolders[3]), folderKey(sFolders[4])});
    EXPECT_EQ(found(node.get()),
              expected([&](const Photo& p) { return p.folder == sFolders[3] || p.folder == sFolders[4]; }));
    // This replaces the two parents set before. The scope folder is not among its own results, so
    // with subfolders on, two rows remain.
    node.get()->setParents({folderKey(a)});
    node.get()->setIncludeSubfolders(true);
    node.get()->leftParams().setTypes({kVXExploreItemFolder});
    EXPECT_EQ(search(node.get()).size(), 2); // sub1 and deep, not ab
}

TEST_F(CatalogSearch, AlbumScopesWithAndWithoutSubAlbums) {
    // The two lists overlap on purpose: photos 0, 99 and 198 are in both. Of 28 photos in the
    // outer and 23 in the inner album, the union is therefore 48 and not 51.
    QList<VXExploreKey> top, inner;
    for (int i = 0; i < sPhotos.size(); ++i) {
        if (i % 9 == 0) top.append(sPhotos[i].key);
        if (i % 11 == 0) inner.append(sPhotos[i].key);
    }
    VXExploreKey topAlbum, innerAlbum;
    ASSERT_EQ(sService->createAlbum("Top", VXExploreKey(), top, &topAlbum), kVXNoErr);
    ASSERT_EQ(sService->createAlbum("Inner", topAlbum, inner, &innerAlbum), kVXNoErr);
    auto keysOf = [](const QList<VXExploreKey>& keys) {
        QSet<QString> s;
        for (const VXExploreKey& k : keys)
            s.insert(k.value());
        return s;
    };
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setAlbum(topAlbum);
    EXPECT_EQ(found(node.get()), keysOf(top));
    node.get()->setIncludeSubAlbums(true);
    EXPECT_EQ(found(node.get()), keysOf(top) | keysOf(inner));
    // The album's own order under the custom sort.
    node.get()->setIncludeSubAlbums(false);
    // Lists are compared here, not sets, so the photos have to come back in the very order in
    // which createAlbum() received them.
    EXPECT_EQ(search(node.get(), VXExploreSortParams(VXExploreSortParams::kSortCustom, true)), top);
    // The inner album goes first, while its parent still exists, and the shared catalog is left
    // without either for the tests that follow.
    ASSERT_EQ(sService->removeItem(innerAlbum, "test"), kVXNoErr);
    ASSERT_EQ(sService->removeItem(topAlbum, "test"), kVXNoErr);
}

TEST_F(CatalogSearch, EverySortTypeOrdersByItsColumnThenNaturalNameThenId) {
    using S = VXExploreSortParams;
    // Each row pairs a sort type with a function that gives the value the catalog should be
    // sorting by. For the file name it returns one constant, so every pair ties there and the
    // natural comparison of the names decides alone.
    struct Row {
        S::SortType type;
        std::function<QVariant(const Photo&)> value; // null sorts first
    };
    const Row rows[] = {
        {S::kSortLabel,
         [](const Photo& p) { return p.m.label.isEmpty() ? QVariant() : QVariant(p.m.label); }},
        {S::kSortDateCaptured, [](const Photo& p) { return QVariant(p.m.captureDate); }},
        {S::kSortFileName, [](const Photo&) { return QVariant(0); }},
        {S::kSortFileSize, [](const Photo& p) { return p.size < 0 ? QVariant() : QVariant(p.size); }},
        {S::kSortFileType, [](const Photo& p) { return QVariant(QFileInfo(p.name).suffix().toLower()); }},
        {S::kSortRating, [](const Photo& p) { return QVariant(p.m.rating); }},
        {S::kSortDateCreated, [](const Photo& p) { return QVariant(storedDate(p, true)); }},
        {S::kSortDateModified,
         [](const Photo& p) {
             // An invalid date is turned into a null value, so photos without a recorded file time
             // are expected together at the null end of the order rather than at some arbitrary
             // date.
             const QDateTime d = storedDate(p, false);
             return d.isValid() ? QVariant(d) : QVariant();
         }},
    };
    // Compares two column values the way the catalog should: nulls are equal to each other and
    // come before everything else, text ignores case, and the remaining types compare by value.
    // The result is negative, zero or positive, so the caller can reverse it with a minus sign.
    auto cmp = [](const QVariant& a, const QVariant& b) {
        if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
        if (a.type() == QVariant::String)
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        if (a.type() == QVariant::DateTime)
            return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime());
        return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong());
    };
    for (const Row& r : rows) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sort " << r.type << " ascending " << ascending);
            VXExploreSearchNodeOwner node(new VXExploreSearchNode());
            const QList<VXExploreKey> keys = search(node.get(), S(r.type, ascending));
            // Checked before the pairs, because a list with missing rows could still be in perfect
            // order.
            ASSERT_EQ(keys.size(), sPhotos.size());
            for (int i = 1; i < keys.size(); ++i) {
                const Photo* a = photoOf(keys[i - 1]);
                const Photo* b = photoOf(keys[i]);
                ASSERT_TRUE(a && b);
                // Checking neighbours is enough, since an ordering that holds for each adjacent
                // pair holds for the whole list. For a descending sort the complete result is
                // reversed, tie-break by name included, so nulls come last and equal ratings run
                // backwards by name.
                int c = cmp(r.value(*a), r.value(*b));
                if (c == 0) c = VXExploreNaturalCompare(a->name, b->name);
                EXPECT_LE(ascending ? c : -c, 0) << a->name.toStdString() << " / " << b->name.toStdString();
            }
        }
    }
}

TEST(CatalogSearchNames, NaturalOrderCountsDigitsAsNumbers) {
    // The left name must sort before the right one. The pairs fix the finer rules: number runs
    // compare by value (9 before 10), case matters just when nothing else differs ("img_1" before
    // "IMG_2", yet "A" before "a"), and of two equal numbers the one with leading zeros goes
    // first.
    const std::vector<std::pair<const char*, const char*>> ordered = {
        {"IMG_2.jpg", "IMG_10.jpg"},
        {"a9", "a10"},
        {"img_1", "IMG_2"},
        {"x", "x1"},
        {"a01", "a1"},
        {"A", "a"},
        {"file 9b", "file 10a"},
        {"Zebra", "\xc3\xa4pfel"}, // non-ASCII after ASCII letters
        {"\xc3\x84rger 2", "\xc3\xa4rger 10"},
        {"a_b", "a~b"},
    };
    // The UTF-8 form, which orders the catalog's SQL, agrees with the
    // QString form, which orders the views.
    for (const auto& [a, b] : ordered) {
        const QString qa = QString::fromUtf8(a), qb = QString::fromUtf8(b);
        // Both directions are asked, because a comparison that answers "less" whichever way round
        // it is called would confuse a sort while passing a one-way test.
        EXPECT_LT(VXExploreNaturalCompare(qa, qb), 0) << a << " < " << b;
        EXPECT_GT(VXExploreNaturalCompare(qb, qa), 0) << b << " > " << a;
        EXPECT_LT(VXExploreNaturalCompareUtf8(a, b), 0) << a << " < " << b;
        EXPECT_GT(VXExploreNaturalCompareUtf8(b, a), 0) << b << " > " << a;
    }
    EXPECT_EQ(VXExploreNaturalCompare("same", "same"), 0);
    EXPECT_EQ(VXExploreNaturalCompareUtf8("same", "same"), 0);
    // Every pair of names gives the two forms the same answer, however far
    // into the names their first non-ASCII character lies: letters whose
    // folding is ASCII (the Kelvin sign, the long s), digits of another
    // script that carry on a run, accents before and after the difference.
    const std::vector<const char*> names = {
        "k",  "K",       "\u212a",   "s",          "\u017f1",       "IMG_2.jpg", "IMG_10.jpg",
        "12", "1\u0663", "1\u06632", "a1",         "a1\u00e9",      "a10",       "\u00e9",
        "e",  "E\u0301", "x9y",      "x9\u00e9",   "x10",           "",          "0",
        "00", "007",     "7",        "\u00c4rger", "\u00e4rger 10", "~",         "Zebra",
    };
    // The two functions may return different magnitudes for the same verdict, so the results are
    // reduced to -1, 0 or 1 before they are compared.
    auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    // All 28 x 28 = 784 ordered pairs are tried, a name against itself included. If the two forms
    // disagreed on a single pair, rows inserted into a view would not line up with the order the
    // database gave.
    for (const char* x : names)
        for (const char* y : names) {
            const QString qx = QString::fromUtf8(x), qy = QString::fromUtf8(y);
            const std::string ux = qx.toStdString(), uy = qy.toStdString();
            EXPECT_EQ(sign(VXExploreNaturalCompareUtf8(ux, uy)), sign(VXExploreNaturalCompare(qx, qy)))
                << ux << " / " << uy;
        }
}

TEST_F(CatalogSearch, RawAndJpegOfOneFolderAndStemShowOnceThroughTheRaw) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    // pair_1 is the one RAW and JPEG of equal stem in one folder, so the scope is set to where
    // both lie and the grouping has something to act on.
    node.get()->setParent(folderKey(sFolders[1]));
    node.get()->leftParams().setGroupRawPlusJpg(true);
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(sService->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
    VXExploreResultViewOwner owner(view);
    VXExploreKey raw, jpg;
    ASSERT_EQ(sService->keyFromPath(VXQtPath(sFolders[1] + "/pair_1.NEF"), &raw), kVXNoErr);
    ASSERT_EQ(sService->keyFromPath(VXQtPath(sFolders[1] + "/pair_1.jpg"), &jpg), kVXNoErr);
    // The grouped view lists just the RAW but still knows its partner, and can be asked for it
    // from either side.
    EXPECT_TRUE(view->contains(raw));
    EXPECT_FALSE(view->contains(jpg));
    EXPECT_EQ(view->groupedJpgKeyForRawKey(raw).value(), jpg.value());
    EXPECT_EQ(view->groupedRawKeyForJpgKey(jpg), raw);
    // Every JPEG left has no RAW of its stem in its folder; without
    // grouping the JPEG is back.
    const int grouped = view->count();
    // Starts as true, so the check below passes only if the call really wrote false. The
    // membership test has to know about grouping too: the JPEG meets the other criteria and is
    // left out solely because its RAW stands for it.
    bool member = true;
    ASSERT_EQ(sService->matchesSearchNode(node.get(), jpg, &member), kVXNoErr);
    EXPECT_FALSE(member);
    node.get()->leftParams().setGroupRawPlusJpg(false);
    EXPECT_GT(search(node.get()).size(), grouped);
    EXPECT_TRUE(search(node.get()).contains(jpg));
}

TEST_F(CatalogSearch, TheMembershipTestAgreesWithTheListForRandomNodes) {
    // A fixed seed makes a build repeat the same rounds, so a failure can be reproduced. The
    // printed JSON shows the node in question.
    std::mt19937 rng(43);
    // Returns a number from 0 to n - 1; n must be above zero because it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::function<void(VXExploreSearchParams&)>> criteria = {
        [&](auto& p) {
            p.setRating(pick(7) - 1, QList<int>{0, 2, 4}[pick(3)]);
        },
        [&](auto& p) { p.setLabels({kLabels[pick(kLabels.size())]}); },
        [&](auto& p) {
            p.setUserFlags({QList<int>{0, 2, 4}[pick(3)]});
        },
        [&](auto& p) { p.addHierarchicalKeyword(kKeywords[pick(kKeywords.size())]); },
        [&](auto& p) {
            p.everything = QStringList{"beach", "Body", "Rome", "photo1"}[pick(4)];
        },
        [&](auto& p) { p.setName(QString::number(pick(10)), pick(5)); },
        [&](auto& p) { p.orientation = pick(4); },
        [&](auto& p) { p.timeOfDay = pick(5); },
        [&](auto& p) {
            p.fileType = QList<int>{1, 2, 8}[pick(3)];
        },
        [&](auto& p) { p.groupRawPlusJpg = true; },
    };
    for (int round = 0; round < 12; ++round) {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        criteria[static_cast<size_t>(pick(static_cast<int>(criteria.size())))](node.get()->leftParams());
        // About half the rounds chain a second criterion. The right owner leaves its scope before
        // the node is searched, so the chain has to keep that node alive by itself.
        if (pick(2)) {
            VXExploreSearchNodeOwner right(new VXExploreSearchNode());
            criteria[static_cast<size_t>(pick(static_cast<int>(criteria.size())))](right.get()->leftParams());
            node.get()->setRightNode(right.get());
            node.get()->setOperation(pick(2) ? VXExploreSearchNode::kOperationAll
                                             : VXExploreSearchNode::kOperationAny);
        }
        // Roughly one round in three is limited to a folder, with the subfolder switch also left
        // to chance, so criteria and scopes are tried together.
        if (pick(3) == 0) {
            node.get()->setParent(folderKey(sFolders[static_cast<size_t>(pick(sFolders.size()))]));
            node.get()->setIncludeSubfolders(pick(2));
        }
        const QSet<QString> listed = found(node.get());
        // Every third photo is tested to keep the number of single lookups down. Index 246,
        // pair_1.jpg, is among them, so rounds with RAW+JPEG grouping also ask about the JPEG that
        // grouping can hide.
        for (int i = 0; i < sPhotos.size(); i += 3) {
            bool member = false;
            ASSERT_EQ(sService->matchesSearchNode(node.get(), sPhotos[i].key, &member), kVXNoErr);
            EXPECT_EQ(member, listed.contains(sPhotos[i].key.value()))
                << "round " << round << " " << sPhotos[i].name.toStdString() << " "
                << node.get()->createData().toStdString();
        }
    }
}

TEST_F(CatalogSearch, HostileTextIsSearchedAsTextAndNeverFails) {
    const std::vector<const char*> texts = {
        "%",
        "_",
        "\\",
        "50%",
        "under_",
        "'",
        "\"",
        "\"\"",
        "a\"b",
        "OR",
        "NOT",
        "AND",
        "*",
        "(",
        ")",
        "NEAR(a b)",
        "-x",
        "^",
        ":",
        "a",
        "",
        "   ",
        "'; DROP TABLE items; --",
        "col:val",
        "\\%",
        "{}",
        "é",
    };
    // Taken before the texts are tried and compared afterwards, so a text that got through as SQL
    // and changed the table would show up even if the searches themselves looked right.
    const int before = sService->photoCount();
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        using Set = std::function<void(VXExploreSearchParams&)>;
        // Sends the same text through four different fields and pairs each with a plain substring
        // check. "%" shows the difference: as text it is in one name, 50%_off.jpg, whereas as a
        // wildcard it would match all 247.
        const std::vector<std::pair<Set, std::function<bool(const Photo&)>>> fields = {
            {[&](auto& p) { p.setName(text, kVXExploreMatchContains); },
             [&](const Photo& x) { return x.name.contains(text, Qt::CaseInsensitive); }},
            {[&](auto& p) { p.description = text; },
             [&](const Photo& x) { return x.m.description.contains(text, Qt::CaseInsensitive); }},
            {[&](auto& p) {
                 p.addHierarchicalKeyword(text);
                 p.setHierarchicalKeywordOperator(kVXExploreKeywordContains);
             },
             [&](const Photo& x) {
                 // Keyword text is trimmed, and blank text counts as no criterion, so three spaces
                 // find every photo here while the name field looks for three real spaces and
                 // finds none. Joining with a line break keeps a match from running across two
                 // keywords.
                 return text.trimmed().isEmpty() ||
                        x.m.keywords.join('\n').contains(text.trimmed(), Qt::CaseInsensitive);
             }},
            {[&](auto& p) { p.everything = text; }, nullptr},
        };
        for (const auto& f : fields) {
            VXExploreSearchNodeOwner node(new VXExploreSearchNode());
            f.first(node.get()->leftParams());
            VXExploreResultView* view = nullptr;
            EXPECT_EQ(sService->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
            VXExploreResultViewOwner owner(view);
            // The "everything" field has no predicate, because it matches by words and prefixes
            // and not by substring. For that field the test asks just that the search succeeds.
            if (f.second) {
                EXPECT_EQ(found(node.get()), expected(f.second));
            }
        }
    }
    EXPECT_EQ(sService->photoCount(), before);
    // A name with LIKE's wildcards in it is found by exactly that text.
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->leftParams().setName("50%_", kVXExploreMatchStartsWith);
    EXPECT_EQ(found(node.get()).size(), 1);
}

TEST_F(CatalogSearch, ResultViewsInsertInOrderRekeyAndRemove) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setParent(folderKey(sFolders[3]));
    // Seven photos of root/ab have the rating -1 and come first in this order, so the row taken
    // out below is one of them. Raising its rating to 5 later sends it from the front of the view
    // to the back.
    const VXExploreSortParams byRating(VXExploreSortParams::kSortRating, true);
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(sService->searchAdvancedSync(node.get(), byRating, &view), kVXNoErr);
    VXExploreResultViewOwner owner(view);
    const QList<VXExploreKey> before = view->keys();
    ASSERT_GT(before.size(), 3);
    // Taking a row out and adding it back puts it where the search had it.
    const VXExploreKey moved = before[2];
    ASSERT_TRUE(view->remove(moved));
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(sService->readCopy(moved, 0, &item), kVXNoErr);
    bool added = false;
    // Preset to -1, which is also the value expected for a row that was not in the view before.
    // For a row already there, the second add gives a position of 0 or more.
    int32_t displaced = -1;
    // The search's ids order equal rows; a re-added row has a new one, so
    // compare by position among rows of other values only.
    ASSERT_EQ(view->add(item, byRating, &added, &displaced), kVXNoErr);
    EXPECT_TRUE(added);
    EXPECT_EQ(displaced, -1);
    const QList<VXExploreKey> after = view->keys();
    EXPECT_EQ(after.size(), before.size());
    for (int i = 1; i < after.size(); ++i)
        EXPECT_LE(photoOf(after[i - 1])->m.rating, photoOf(after[i])->m.rating);
    // A changed rating moves the row; it is not added twice.
    VXExploreMetadata m = item->metadata();
    m.rating = 5;
    // The new rating is set on this copy and not written to the catalog, so the view has to sort
    // by the item it was handed.
    item->setMetadata(m);
    ASSERT_EQ(view->add(item, byRating, &added, &displaced), kVXNoErr);
    EXPECT_FALSE(added);
    EXPECT_GE(displaced, 0);
    EXPECT_EQ(view->count(), before.size());
    EXPECT_EQ(
        view->indexOf(moved), view->count() - 1 - [&] {
            // Counts the rows that must stay behind the moved one: same rating, later name. The
            // view has 48 rows, so with three such names the expected index is 48 - 1 - 3 = 44.
            // The generated ratings of the other rows still hold, because one row alone was
            // changed.
            int fives = 0;
            for (const VXExploreKey& k : after)
                if (k != moved && photoOf(k)->m.rating == 5 &&
                    VXExploreNaturalCompare(photoOf(k)->name, item->name()) > 0)
                    ++fives;
            return fives;
        }());
    item->Release();
    const VXExploreKey renamed(QStringLiteral("new-key"), VXExploreKey::kOriginCatalog, kVXExploreItemPhoto);
    // The position is noted before the key changes, since a new key must not move the row. Trying
    // the same change again fails because the old key is no longer in the view.
    const int32_t at = view->indexOf(moved);
    EXPECT_TRUE(view->rekey(moved, renamed));
    EXPECT_EQ(view->indexOf(renamed), at);
    EXPECT_FALSE(view->rekey(moved, renamed));
    EXPECT_TRUE(view->remove(renamed));
    EXPECT_FALSE(view->remove(renamed));
    VXExploreBaseItem* copy = nullptr;
    // Valid positions end at count() - 1, so asking for count() itself is the nearest wrong index
    // and must be refused with a code.
    EXPECT_EQ(view->itemAtCopy(view->count(), &copy), kVXErrBadArgument);
    ASSERT_EQ(view->itemAtCopy(0, &copy), kVXNoErr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->key(), view->keyAt(0));
    copy->Release();
}

TEST_F(CatalogSearch, ASmartAlbumKeepsItsNodeAcrossARestart) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    // Rating, keyword and a folder scope together make sure that criteria and scope are both
    // stored. Photo 20 meets them (rating 5, keyword Animals, folder root/a), so the result is not
    // empty and the comparison after the restart means something.
    node.get()->leftParams().setRating(4, kVXExploreCompareGreaterOrEqual);
    node.get()->leftParams().addHierarchicalKeyword("Animals");
    node.get()->setParent(folderKey(sFolders[0]));
    node.get()->setIncludeSubfolders(true);
    VXExploreKey album;
    ASSERT_EQ(sService->createSmartAlbum("Best animals", VXExploreKey(), node.get(), &album), kVXNoErr);
    const QSet<QString> before = found(node.get());
    ASSERT_FALSE(before.isEmpty());

    // A restart: the service closes and another opens the same file.
    VXExploreService::setSharedInstance(nullptr);
    // Shutting down first lets go of the database before the next service opens the same store.
    // Item copies from the old service should not be relied on after this; the search node lives
    // on because the test owns it.
    sService->shutdown();
    sService->Release();
    // The static pointer is replaced, so the remaining tests and the final teardown use the new
    // service.
    sService = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(sService->open(VXQtPath(sStore, true), &upgrade), kVXNoErr);
    VXExploreService::setSharedInstance(sService);

    VXExploreSmartAlbum* smart = nullptr;
    ASSERT_EQ(sService->getSmartAlbumByNameCopy("Best animals", &smart), kVXNoErr);
    ASSERT_NE(smart, nullptr);
    EXPECT_EQ(smart->key(), album);
    VXExploreSearchNodeOwner stored(smart->searchNode());
    ASSERT_TRUE(stored);
    // Equality shows that the node was stored whole, and the search after it shows that the folder
    // key in its scope still names the same folder in the reopened catalog.
    EXPECT_TRUE(*stored.get() == *node.get());
    EXPECT_EQ(found(stored.get()), before);
    // The node's criteria are about photos, so a smart album passed as the item must not match,
    // not even the album that holds the node.
    EXPECT_TRUE(VXExploreFilter::matchAdvanced(stored.get(), smart, true, true, nullptr) == false);
    smart->Release();
    // An unknown name is not an error: the call succeeds and leaves the pointer null. Callers have
    // to check both the code and the pointer.
    VXExploreSmartAlbum* none = nullptr;
    EXPECT_EQ(sService->getSmartAlbumByNameCopy("No such album", &none), kVXNoErr);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(sService->removeItem(album, "test"), kVXNoErr);
}

TEST_F(CatalogSearch, StoredNodesFromOutsideAreRefusedWholeWithACode) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->leftParams().setRating(2, kVXExploreCompareEqual);
    VXExploreKey album;
    ASSERT_EQ(sService->createSmartAlbum("Refusals", VXExploreKey(), node.get(), &album), kVXNoErr);
    // The bytes stored for the album at the start. After each refused row the album's query must
    // still equal them exactly.
    const QByteArray good = node.get()->createData();
    struct Row {
        const char* data;
        VXResult code;
    };
    // Each row breaks one rule. Unknown fields are tried at three levels: "colour" in the
    // parameters, "extra" in the node and "more" at the top. Version 3 is one above the version
    // written today and gets a code of its own, so that a newer catalog can be told from a broken
    // one.
    const Row rows[] = {
        {"", kVXErrBadArgument},
        {"not json", kVXErrBadArgument},
        {"[1, 2]", kVXErrBadArgument},
        {R"({"node": {"params": {}}})", kVXErrBadArgument},
        {R"({"version": 3, "node": {"params": {}}})", kVXErrDatabaseTooNew},
        {R"({"version": 1.5, "node": {"params": {}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"colour": 3}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {}, "extra": true}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {}}, "more": 1})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"rating": [9, 0]}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"rating": [3, 1]}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"names": [{"text": 5, "match": 1}]}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {}, "operation": 7}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {}, "parents": ["garbage"]}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"captureStart": "yesterday"}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {}, "right": {"params": {"bad": 1}}}})", kVXErrBadArgument},
        // Values beyond what a criterion can hold: a comparison, a
        // date-range type, negative sizes, object types other than photo,
        // version, video and smart album (the date albums'), settings that
        // are no bits of the list.
        {R"({"version": 2, "node": {"params": {"width": [100, 3]}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"dateRangeType": 6}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"height": [-1, 4]}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"types": [2, 1]}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"types": [3]}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"ndeSettings": 3}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {"publishedToService": 2}}})", kVXErrBadArgument},
        {R"({"version": 2, "node": {"params": {}, "operation": -1}})", kVXErrBadArgument},
        // Each version knows its own fields only.
        {R"({"version": 2, "node": {"params": {"editSettings": 1}}})", kVXErrBadArgument},
        {R"({"version": 1, "node": {"params": {"ndeSettings": 8}}})", kVXErrBadArgument},
    };
    scalora_test::LogCapture log;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        // The target starts with a rating criterion, so a load that cleared it or filled in some
        // fields before failing would no longer equal the original node.
        VXExploreSearchNodeOwner target(node.get()->deepCopy());
        EXPECT_EQ(target.get()->loadJson(QByteArray(r.data)), r.code);
        EXPECT_TRUE(*target.get() == *node.get());
        // The same data goes through the service as well, which must refuse it with the same code
        // and leave the stored album as it was.
        EXPECT_EQ(sService->setSmartAlbumSearchData(album, QByteArray(r.data)), r.code);
        VXExploreSmartAlbum* smart = nullptr;
        ASSERT_EQ(sService->readSmartAlbumCopy(album, &smart), kVXNoErr);
        ASSERT_NE(smart, nullptr);
        EXPECT_EQ(smart->query().toUtf8(), good);
        smart->Release();
    }
    // A chain deeper than any real search is refused, not followed.
    QByteArray deep = R"({"params": {}})";
    // Here the nodes hang on each other's right side, the path of a long chain of rows, while the
    // earlier depth test nests through the left side. Both paths need their own limit.
    for (int i = 0; i < 200; ++i)
        deep = R"({"params": {}, "operation": 1, "right": )" + deep + "}";
    VXExploreSearchNodeOwner target(new VXExploreSearchNode());
    EXPECT_EQ(target.get()->loadJson(R"({"version": 1, "node": )" + deep + "}"), kVXErrBadArgument);
    // The stored form of a full chain reads back equal.
    VXExploreSearchNodeOwner full(new VXExploreSearchNode());
    // A reference into the node, not a copy, so the settings made through it further down still
    // reach the node after its scope and right side were set.
    VXExploreSearchParams& p = full.get()->leftParams();
    p.setName("a\"b", kVXExploreMatchEndsWith);
    p.setFilePath("/x", kVXExploreMatchStartsWith);
    p.everything = "beach";
    p.aperture = "f/2";
    p.width = 10;
    p.setRating(-1, kVXExploreCompareLessOrEqual);
    p.setLabels({"", "Red"});
    p.setUserFlags({0, 4});
    // The empty end makes the range open on one side, so the stored form has to keep a start
    // without an end.
    p.setCaptureDateRange(QDateTime(QDate(2020, 1, 1), QTime(1, 2), Qt::UTC), QDateTime());
    p.addHierarchicalKeyword("A|B");
    p.setGroupRawPlusJpg(true);
    p.setPersistSearch(false);
    full.get()->setParents({folderKey(sFolders[0])});
    full.get()->setIncludeSubfolders(true);
    VXExploreSearchNodeOwner right(new VXExploreSearchNode());
    right.get()->leftParams().timeOfDay = kVXExploreTimeEvening;
    full.get()->setRightNode(right.get());
    full.get()->setOperation(VXExploreSearchNode::kOperationAny);
    p.setNdeSettings(kVXExploreSettingsCrop);
    p.setPublishedToService(kVXExplorePublishedNot);
    // The highest range type that may be read back: the refused rows above include 6.
    p.setDateRangeType(5);
    VXExploreSearchNodeOwner back(new VXExploreSearchNode());
    ASSERT_EQ(back.get()->loadJson(full.get()->createData()), kVXNoErr);
    // Equality covers the parameters, scope, operation and right node, so a field that is written
    // but not read, or the other way round, fails here.
    EXPECT_TRUE(*back.get() == *full.get());
    ASSERT_EQ(sService->removeItem(album, "test"), kVXNoErr);
}

TEST_F(CatalogSearch, StoredNodesOfTheFirstVersionStillLoad) {
    // The first version noted yes (1) or no (2) for edit settings and
    // publishing.
    struct Row {
        const char* params;
        int32_t settings;
        int32_t published;
    };
    // Old values on the left, what they must become on the right. An absent field means no
    // restriction, so the first row gives 0 and "any"; the last row adds a rating to show that
    // other fields are still read beside the old ones.
    const Row rows[] = {
        {R"({})", 0, kVXExplorePublishedAny},
        {R"({"editSettings": 1})", kVXExploreSettingsAny, kVXExplorePublishedAny},
        {R"({"editSettings": 2, "published": 2})", kVXExploreSettingsNone, kVXExplorePublishedNot},
        {R"({"published": 1, "rating": [3, 4]})", 0, kVXExplorePublishedSmugMug},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.params);
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        // The row's text is put inside a version 1 wrapper, and the two closing braces end the
        // node and the whole document.
        ASSERT_EQ(node.get()->loadJson(QByteArray(R"({"version": 1, "node": {"params": )") + r.params + "}}"),
                  kVXNoErr);
        EXPECT_EQ(node.get()->getLeftParams().ndeSettings, r.settings);
        EXPECT_EQ(node.get()->getLeftParams().publishedToService, r.published);
        // Written again in the current version, it reads back the same.
        const QByteArray again = node.get()->createData();
        EXPECT_TRUE(again.startsWith(R"({"node")") || again.contains(R"("version":2)")) << again.constData();
        VXExploreSearchNodeOwner back(new VXExploreSearchNode());
        ASSERT_EQ(back.get()->loadJson(again), kVXNoErr);
        EXPECT_TRUE(*back.get() == *node.get());
    }
}

TEST_F(CatalogSearch, AScopeOfManyMembersBindsThemAsOneValue) {
    // A virtual folder listing more members than SQLite binds values in
    // one statement (32766): the photos among them are found all the same.
    auto* folder = static_cast<VXExploreFolder*>(
        VXExploreBaseItem::create(kVXExploreItemFolder, QStringLiteral("virtual-many-members")));
    // A virtual folder has no path that photos could lie under, so its members come from the list
    // of children. That list is what the search has to pass to the database.
    folder->setVirtual(true);
    folder->setName(QStringLiteral("Many"));
    QList<VXExploreKey> members;
    QSet<QString> want;
    // Even indexes are members, which gives 124 photos to find and leaves photo 1 outside for the
    // single check at the end.
    for (int i = 0; i < sPhotos.size(); i += 2) {
        members.append(sPhotos[i].key);
        want.insert(sPhotos[i].key.value());
    }
    // The loop runs on the size of the list and not on i, so filler keys bring it to exactly
    // 40000. They name no photo in the catalog and must neither appear in the result nor make the
    // search fail.
    for (int i = 0; members.size() < 40000; ++i)
        members.append(
            VXExploreKey(QString("gone-%1").arg(i), VXExploreKey::kOriginCatalog, kVXExploreItemPhoto));
    folder->setChildren(members);
    ASSERT_EQ(sService->update(folder, kVXExploreWriteAll, "test"), kVXNoErr);
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setParent(folder->key());
    EXPECT_EQ(found(node.get()), want);
    bool matches = false;
    // The membership test has to cope with the same long list. One member and one photo outside
    // are asked, so an answer that is the same for both cannot pass.
    ASSERT_EQ(sService->matchesSearchNode(node.get(), sPhotos[0].key, &matches), kVXNoErr);
    EXPECT_TRUE(matches);
    ASSERT_EQ(sService->matchesSearchNode(node.get(), sPhotos[1].key, &matches), kVXNoErr);
    EXPECT_FALSE(matches);
    folder->Release();
}

TEST_F(CatalogSearch, ResortedViewsThreadedSearchesAndTheKindSearchAgreeWithTheSearch) {
    using S = VXExploreSortParams;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    const QList<VXExploreKey> byName = search(node.get());
    // With 247 photos the rows do not fit into one chunk, so joining chunks in the right order is
    // part of what the comparison with two threads checks.
    ASSERT_GT(byName.size(), 128); // more than one chunk of rows
    // Two threads give the same rows in the same order.
    node.get()->setThreadCount(2);
    EXPECT_EQ(search(node.get()), byName);
    node.get()->setThreadCount(1);
    // A view sorted again by another column reads that column's values and
    // orders as a search by that column does.
    for (S::SortType type : {S::kSortRating, S::kSortLabel, S::kSortDateCaptured, S::kSortFileSize,
                             S::kSortFileType, S::kSortFileName}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sort " << type << " ascending " << ascending);
            VXExploreResultView* view = nullptr;
            ASSERT_EQ(sService->searchAdvancedSync(node.get(), S(), &view), kVXNoErr);
            VXExploreResultViewOwner owner(view);
            // The view was made by a search in default order, so sorting by rating or date needs
            // values it may not hold yet. The expected order comes from a new search that lets the
            // database sort.
            ASSERT_EQ(view->sort(S(type, ascending), 0), kVXNoErr);
            EXPECT_EQ(view->keys(), search(node.get(), S(type, ascending)));
            // The same column the other way: the search's rows carry no
            // values, so the view reads them first.
            VXExploreResultView* same = nullptr;
            ASSERT_EQ(sService->searchAdvancedSync(node.get(), S(type, !ascending), &same), kVXNoErr);
            VXExploreResultViewOwner sameOwner(same);
            ASSERT_EQ(same->sort(S(type, ascending), 0), kVXNoErr);
            EXPECT_EQ(same->keys(), search(node.get(), S(type, ascending)));
        }
    }
    // The kind search is the node search of its criteria, for every file
    // type the node knows; no kinds find nothing.
    for (int32_t fileType : {int32_t(kVXExploreFileTypeAny), int32_t(kVXExploreFileTypeRaw), 2, 8}) {
        SCOPED_TRACE(testing::Message() << "file type " << fileType);
        // This overload takes parameters without a node. They are then put into a node, and both
        // ways must give the same keys in the same order.
        VXExploreSearchParams params;
        params.itemTypes = {kVXExploreItemPhoto};
        params.fileType = fileType;
        QList<VXExploreKey> keys;
        ASSERT_EQ(sService->searchAdvancedSync(params, &keys), kVXNoErr);
        VXExploreSearchNodeOwner same(new VXExploreSearchNode());
        same.get()->setLeftParams(params);
        EXPECT_EQ(keys, search(same.get()));
        EXPECT_FALSE(keys.isEmpty());
    }
    // Filled beforehand, so the call has to clear the list and not merely add nothing. Without
    // item types this overload finds nothing, unlike a node without criteria, which finds every
    // photo.
    QList<VXExploreKey> none = byName;
    ASSERT_EQ(sService->searchAdvancedSync(VXExploreSearchParams(), &none), kVXNoErr);
    EXPECT_TRUE(none.isEmpty());
}

// Large views answer look-ups through an index made after each change: it
// must answer as the walk does, for rows with keys and for a search's rows,
// after every kind of change, and keys of one text but another type are
// told apart.
TEST(CatalogResultViewIndex, LookUpsFollowEveryChange) {
    constexpr int kRows = 100;
    // Builds the same key for the same number each time, so expected keys can be made on the spot.
    // The type can be changed while the text stays the same, which gives two keys that differ in
    // nothing but their type.
    auto key = [](int i, int type = kVXExploreItemPhoto) {
        VXExploreKey k(QStringLiteral("guid-%1").arg(i), VXExploreKey::kOriginCatalog, type);
        k.setGuid(true);
        return k;
    };
    // A search's rows: keys made only when asked for; row 10 has a partner.
    VXExploreSearchRows search;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray guid = key(i).value().toUtf8();
        // The texts lie end to end in one buffer, and a row holds its offset and length. Row 10
        // starts at offset 60, after ten texts of six bytes ("guid-0" to "guid-9"), and is seven
        // bytes long. The offset has to be read before the text is appended.
        search.rows.push_back({i + 1, static_cast<uint32_t>(search.guids.size()),
                               static_cast<uint16_t>(guid.size()),
                               static_cast<int16_t>(kVXExploreItemPhoto)});
        search.guids.append(guid.constData(), static_cast<size_t>(guid.size()));
    }
    // Partners are filed by row position and not by row id: the entry 10 belongs to key(10), whose
    // id is 11.
    search.partners.insert(10, key(500));
    VXExploreResultViewOwner view(new VXExploreResultView());
    view.get()->setRows(std::move(search), VXExploreSortParams());
    for (int i = 0; i < kRows; i += 7)
        EXPECT_EQ(view.get()->indexOf(key(i)), i) << i;
    EXPECT_EQ(view.get()->indexOf(key(kRows)), -1);
    EXPECT_EQ(view.get()->indexOf(key(3, kVXExploreItemFolder)), -1); // same text, another type
    EXPECT_EQ(view.get()->groupedJpgKeyForRawKey(key(10)), key(500));
    EXPECT_FALSE(view.get()->groupedJpgKeyForRawKey(key(11)).isValid());

    // Changes: each look-up after one sees the rows as they are now.
    EXPECT_TRUE(view.get()->remove(key(0)));
    // Removing the first row moves the others up by one, so an index kept from before would give 1
    // here. The lookups made earlier ensure that there was an index to become outdated.
    EXPECT_EQ(view.get()->indexOf(key(1)), 0);
    EXPECT_EQ(view.get()->indexOf(key(0)), -1);
    EXPECT_TRUE(view.get()->rekey(key(5), key(900)));
    // key(5) stood at position 4 after the removal, and its new key has to be found at that same
    // place while the old one is gone.
    EXPECT_EQ(view.get()->indexOf(key(900)), 4);
    EXPECT_EQ(view.get()->indexOf(key(5)), -1);
    // key(10) is now at position 9, so its partner must have moved along with it; a table still
    // read by the old positions would answer for a different row.
    EXPECT_EQ(view.get()->groupedJpgKeyForRawKey(key(10)), key(500));

    // Rows with keys, two of one text: a folder first, then a photo.
    QList<VXExploreKey> keys;
    // Folder and photo number 7 share one text. The folder takes position 0 and photo i position i
    // + 1, so the photo is at 8 and the last one at 100; an index by text alone would mix up the
    // two.
    keys << key(7, kVXExploreItemFolder);
    for (int i = 0; i < kRows; ++i)
        keys << key(i);
    view.get()->setSortedResultList(keys);
    EXPECT_EQ(view.get()->indexOf(key(7, kVXExploreItemFolder)), 0);
    EXPECT_EQ(view.get()->indexOf(key(7)), 8);
    EXPECT_EQ(view.get()->indexOf(key(99)), kRows);
    EXPECT_TRUE(view.get()->contains(key(42)));
    EXPECT_FALSE(view.get()->contains(key(500)));
}

TEST_F(CatalogSearch, SmartAlbumsAreSavedByTheirGuidDeletedAndSavedBackAsTheyWere) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->leftParams().setRating(4, kVXExploreCompareGreaterOrEqual);
    // Made without a key of its own choosing; the key is read after the first save and used for
    // the rest of the test, so later saves must keep it.
    auto* album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    album->setName("Keepers");
    album->setSearchNode(node.get());
    ASSERT_EQ(sService->saveSmartAlbum(album), kVXNoErr);
    const VXExploreKey key = album->key();
    // Published elsewhere (the publishing commands mark it).
    VXExploreSmartAlbum* stored = nullptr;
    ASSERT_EQ(sService->readSmartAlbumCopy(key, &stored), kVXNoErr);
    ASSERT_NE(stored, nullptr);
    // The mark is set on a separate copy, so the album object in hand knows nothing of it. The
    // next save comes from that object and must not wipe out the mark in the catalog.
    stored->setPublished(true);
    ASSERT_EQ(sService->update(stored, kVXExploreWriteAlbum, "test"), kVXNoErr);
    stored->Release();
    // A save of an edit keeps the mark; the name and search are the edit's.
    node.get()->leftParams().setRating(3, kVXExploreCompareGreaterOrEqual);
    album->setName("Keepers 3");
    album->setSearchNode(node.get());
    ASSERT_EQ(sService->saveSmartAlbum(album), kVXNoErr);
    // The list hands over a copy of each smart album, and the caller must release them. The loop
    // keeps the one it looks for and lets the others go at once.
    QList<VXExploreSmartAlbum*> all;
    ASSERT_EQ(sService->getSmartAlbumsCopy(&all), kVXNoErr);
    VXExploreSmartAlbum* copy = nullptr;
    for (VXExploreSmartAlbum* a : all) {
        if (a->key() == key)
            copy = a;
        else
            a->Release();
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Keepers 3");
    EXPECT_TRUE(copy->published());
    EXPECT_EQ(copy->query(), album->query());
    // Deleted, then saved back from the copy: the same key, published still.
    ASSERT_EQ(sService->deleteSmartAlbum(key), kVXNoErr);
    // Reading an album that is gone succeeds with a null pointer, while deleting it a second time
    // reports "not found". The difference matters to code that looks at the result code alone.
    VXExploreSmartAlbum* gone = nullptr;
    ASSERT_EQ(sService->readSmartAlbumCopy(key, &gone), kVXNoErr);
    EXPECT_EQ(gone, nullptr);
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(sService->deleteSmartAlbum(key), kVXErrNotFound);
    }
    // Saving the copy taken before the deletion brings the album back under its old key, with the
    // published mark taken from the copy, since the catalog has no row left to take it from.
    ASSERT_EQ(sService->saveSmartAlbum(copy), kVXNoErr);
    ASSERT_EQ(sService->readSmartAlbumCopy(key, &stored), kVXNoErr);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name(), "Keepers 3");
    EXPECT_TRUE(stored->published());
    stored->Release();
    {
        // No name, no album, a photo's key: refused.
        scalora_test::LogCapture log;
        // Two spaces count as no name, so the check has to look at the trimmed text. The refused
        // copy is released afterwards and not saved again.
        copy->setName("  ");
        EXPECT_EQ(sService->saveSmartAlbum(copy), kVXErrBadArgument);
        EXPECT_EQ(sService->saveSmartAlbum(nullptr), kVXErrNullObject);
        EXPECT_EQ(sService->deleteSmartAlbum(sPhotos[0].key), kVXErrBadArgument);
    }
    copy->Release();
    album->Release();
    ASSERT_EQ(sService->deleteSmartAlbum(key), kVXNoErr);
}

// A search whose statement the database cannot run (here its full-text
// table is gone, as in a damaged catalog) fails with a code and the
// database's own words, for the list and for the membership test of one
// photo alike; never an empty answer. The words go with the next search that
// runs.
TEST(CatalogSearchFailure, AStatementTheDatabaseCannotRunFailsWithItsWordsNeverAsNoMatch) {
    // Uses a directory and a service of its own, because the test breaks the database and the
    // suite's shared catalog has to stay usable.
    const QString dir = testfiles::tempRoot("catalog-search-failure-");
    QDir().mkpath(dir + "/store");
    testfiles::touch(dir + "/photos/harbour.jpg");
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(service->open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
    ASSERT_EQ(service->addPhotos({VXQtPath(dir + "/photos/harbour.jpg")}, nullptr, false), kVXNoErr);
    VXExploreKey photo;
    ASSERT_EQ(service->keyFromPath(VXQtPath(dir + "/photos/harbour.jpg"), &photo), kVXNoErr);
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->leftParams().everything = "harbour";
    {
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        VXExploreResultViewOwner owner(view);
        // Shows that the search works before the table is taken away, so the failure that follows
        // can be put down to the missing table.
        ASSERT_EQ(view->keys().size(), 1);
    }
    EXPECT_EQ(service->lastSearchFailure(), "");

    // A second connection changes the file while the service stays open, so the service meets the
    // missing table when it next runs the statement.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir + "/store/ExploreService.db").toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    const int rc =
        sqlite3_exec(db, "ALTER TABLE search_text RENAME TO search_text_gone", nullptr, nullptr, nullptr);
    // Closed before the result is checked, because a failing ASSERT would leave the test with the
    // connection still open.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
    {
        scalora_test::LogCapture log;
        VXExploreResultView* view = nullptr;
        EXPECT_NE(service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        EXPECT_EQ(view, nullptr);
        EXPECT_TRUE(service->lastSearchFailure().contains("no such table: search_text"))
            << service->lastSearchFailure().toStdString();
        // Starts as true: on failure the call must both return a code and set the answer to false,
        // so that a caller who skips the code does not take the photo for a match.
        bool matches = true;
        EXPECT_NE(service->matchesSearchNode(node.get(), photo, &matches), kVXNoErr);
        EXPECT_FALSE(matches);
        EXPECT_TRUE(service->lastSearchFailure().contains("no such table: search_text"));
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(service->readCopy(photo, 0, &item), kVXNoErr);
        // matchAdvanced() returns a plain bool, so false could mean "no match" as well as "could
        // not search"; this output tells them apart. The filter takes no service argument, which
        // is why the shared instance is set around the call and cleared right after.
        VXResult failed = kVXNoErr;
        VXExploreService::setSharedInstance(service);
        EXPECT_FALSE(VXExploreFilter::matchAdvanced(node.get(), item, true, true, nullptr, &failed));
        VXExploreService::setSharedInstance(nullptr);
        EXPECT_NE(failed, kVXNoErr);
        item->Release();
    }
    // A search that runs clears the words.
    VXExploreSearchNodeOwner byName(new VXExploreSearchNode());
    // A search by name still runs although the full-text table is gone, so it is the successful
    // search that has to clear the stored words.
    byName.get()->leftParams().addName("harbour", kVXExploreMatchContains);
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(service->searchAdvancedSync(byName.get(), VXExploreSortParams(), &view), kVXNoErr);
    VXExploreResultViewOwner owner(view);
    EXPECT_EQ(view->keys().size(), 1);
    EXPECT_EQ(service->lastSearchFailure(), "");
    service->shutdown();
    service->Release();
}
