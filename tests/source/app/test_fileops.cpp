// File utilities (item groups with sidecars and raw+JPEG pairs) and the
// file-operation delegate that keeps previews, photo settings and albums in
// step with files that move, against an in-memory stand-in for the services.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "sxfileopdelegate.h"
#include "sxfileutils.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Returns the one QApplication the whole test process shares. An instance made earlier is reused,
// since Qt allows just one application object at a time; with none yet, the cast of a null
// instance gives null and a new one is built. It is not deleted here, so later tests can call this
// again.
QApplication* fileOpsApp() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static; locals on the stack would dangle after the first call returned.
    static int argc = 1;
    static char name[] = "sx_fileops_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return a;
}

// Creates or truncates the file and leaves one byte in it. A failed ASSERT returns from this
// helper alone, so the calling test is marked as failed but still runs on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Builds the client-origin key the tests and FakeServices share. Type 2 is what
// FakeServices::isPhotoAnalog accepts as a photo; the folder-move test passes 1 for folders and 7
// for a video.
VXExploreKey key(const QString& path, int type = 2) {
    return VXExploreKey(path, VXExploreKey::kOriginClient, type);
}

// Own sidecars are "<file>.varnel"; a sidecar whose folder holds another
// photo of the same base name stays (keep-source).
class FakeSidecars : public SXSidecarServices {
public:
    // Raised by each folder listing, so a test can tell whether several photos of one folder were
    // served by one read.
    int folderReads = 0;
    QStringList keep; // sidecar file names that must stay
    // Appends to the full file name, extension included: a.CR2 gives a.CR2.varnel, not a.varnel.
    // The path is returned whether or not such a file exists, so finding out is left to the
    // caller.
    VXResult createSidecarPathForImage(const VXQtPath& image, VXQtPath* sidecar) override {
        *sidecar = VXQtPath(image.toString() + ".varnel");
        return 0;
    }
    // Lists the files beside the sidecar, without subfolders, and appends them to contents rather
    // than replacing what is there.
    VXResult loadFolderContentsHelper(const VXQtPath& sidecar, QList<VXQtPath>* contents) override {
        ++folderReads;
        for (const QString& n : QDir(sidecar.pathOnly().toString()).entryList(QDir::Files))
            contents->append(VXQtPath(sidecar.pathOnly().toString() + "/" + n));
        return 0;
    }
    // Decides by the sidecar's file name alone and ignores the chosen locations and the folder
    // contents, so a test sets the answer through keep.
    VXResult canRemoveVarnelSidecar(const VXQtPath& sidecar, const QList<SXFileOpLocation>&,
                                    const QList<VXQtPath>&, bool* mayRemove) override {
        *mayRemove = !keep.contains(sidecar.filename());
        return 0;
    }
};

class Pairs : public IQueryToolsForRawPlusJpg {
public:
    // Each entry works in one direction. A pair needs two entries, raw to JPEG and JPEG to raw, or
    // the lookup from the second photo finds nothing.
    std::map<VXExploreKey, VXExploreKey> partner;
    // A photo without a partner gets a default-constructed key, which stands for "no pair";
    // nothing is inserted into the map by asking.
    VXExploreKey pairedKey(const VXExploreKey& k) override {
        auto it = partner.find(k);
        return it == partner.end() ? VXExploreKey() : it->second;
    }
    VXExploreKey pairedJpgKey(const VXExploreKey& k) override { return pairedKey(k); }
};

// Turns a group into strings that compare in one step. A "*" marks an item of kind 2 and a "!" one
// whose source must stay, so "d.tif.varnel*!" is a sidecar that is copied while the original
// remains.
QStringList names(const SXFileOpItemGroup& g) {
    QStringList out;
    for (const SXFileOpItem& i : g.items)
        out << i.location.path.filename() + (i.kind == 2 ? "*" : "") + (i.keepSource ? "!" : "");
    return out;
}

} // namespace

TEST(SXFileUtils, GroupsCarryEachPhotoWithItsSidecarsInOrder) {
    fileOpsApp();
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* f : {"a.CR2", "a.xmp", "a.CR2.varnel", "b.jpg", "b.xmp", "c.mov", "c.xmp", "d.tif",
                          "d.tif.varnel", "e.NEF", "e.NEF.varnel"})
        touch(d + "/" + f);
    FakeSidecars sidecars;
    sidecars.keep << "d.tif.varnel";
    // The services are installed for SXFileUtils as a whole and point at a local object, so they
    // must be replaced before this test returns. The reset to null further down does that.
    SXFileUtils::setSidecarServices(&sidecars);
    // Sets isVideo and isVersion outright, over whatever forPath worked out from the name. That is
    // why the c.mov row has to pass true itself.
    auto loc = [&](const char* name, bool video = false, bool version = false) {
        SXFileOpLocation l = SXFileOpLocation::forPath(VXQtPath(d + "/" + name));
        l.isVideo = video;
        l.isVersion = version;
        return l;
    };
    struct Case {
        SXFileOpLocation location;
        QStringList expected;
    } cases[] = {
        {loc("a.CR2"), {"a.CR2", "a.xmp*", "a.CR2.varnel*"}},    // raw: XMP, then own sidecar
        {loc("b.jpg"), {"b.jpg", "b.xmp*"}},                     // a JPEG takes its XMP as any photo
        {loc("c.mov", true), {"c.mov", "c.xmp*"}},               // a video does
        {loc("d.tif"), {"d.tif", "d.tif.varnel*!"}},             // a sidecar another photo needs stays
        {loc("e.NEF", false, true), {"e.NEF", "e.NEF.varnel*"}}, // a version: no XMP, own sidecar still
        {SXFileOpLocation::forPath(VXQtPath(d, true)), {QDir(d).dirName()}}, // a folder: no sidecars
    };
    QList<SXFileOpLocation> all;
    for (const Case& c : cases)
        all << c.location;
    SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(all, VXQtPath("/dest", true), nullptr);
    // An ASSERT rather than an EXPECT, because the loop below indexes cases by group number and
    // more groups than cases would read past the array.
    ASSERT_EQ(groups.count(), int(std::size(cases)));
    for (int i = 0; i < groups.count(); ++i) {
        EXPECT_EQ(names(groups.groups[i]), cases[i].expected) << i;
        EXPECT_EQ(groups.groups[i].destination.toString(), "/dest");
        EXPECT_EQ(groups.groups[i].firstPrimaryItem()->location.path, cases[i].location.path);
    }
    EXPECT_EQ(sidecars.folderReads, 1); // one folder, read once
    EXPECT_EQ(SXFileUtils::createFileOpItemGroups({}, VXQtPath(), nullptr).count(), 0);

    // Without the settings service the settings sidecar under the photo's
    // stem travels (a name of another rule does not).
    SXFileUtils::setSidecarServices(nullptr);
    // a.CR2.varnel is on disk too, but the stem of a.CR2 is "a", so the stem rule would look for
    // a.varnel, which was never created. Only a.xmp is left to travel.
    EXPECT_EQ(names(SXFileUtils::createFileOpItemGroups({loc("a.CR2")}, VXQtPath(), nullptr).groups[0]),
              (QStringList{"a.CR2", "a.xmp*"}));
}

// The sidecars under a photo's stem ("<stem>.xmp", "<stem>.varnel",
// "<stem>.varnelx") travel with it whatever its format; a raw (DNG
// included) and its JPEG of one stem share them: they go with the first
// chosen, once, and are copied rather than taken away while a photo that
// shares them stays behind.
TEST(SXFileUtils, SidecarsUnderTheStemTravelAndSharedOnesStayForAPhotoLeftBehind) {
    fileOpsApp();
    // With no settings service the sidecars are found by stem alone. Setting null here also keeps
    // the test independent of what ran before it.
    SXFileUtils::setSidecarServices(nullptr);
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* f : {"j.jpg", "j.xmp", "j.varnel", "r.CR2", "r.jpg", "r.xmp", "r.varnel", "n.dng",
                          "n.JPG", "n.XMP", "n.varnelx", "v.mp4", "v.xmp", "v.varnel", "t.tif"})
        touch(d + "/" + f);
    auto loc = [&](const char* name) { return SXFileOpLocation::forPath(VXQtPath(d + "/" + name)); };
    // Each inner list of expected is one group, in the order the photos were chosen. For r.CR2
    // then r.jpg, the first group takes r.xmp and r.varnel and the second holds just r.jpg. With
    // r.CR2 alone, r.jpg stays behind and still needs them, so both sidecars carry "!". The n
    // files mix upper and lower case, and the names are expected as they are spelled on disk.
    struct Case {
        const char* what;
        QList<SXFileOpLocation> chosen;
        QList<QStringList> expected;
    } cases[] = {
        {"a JPEG", {loc("j.jpg")}, {{"j.jpg", "j.xmp*", "j.varnel*"}}},
        {"a video", {loc("v.mp4")}, {{"v.mp4", "v.xmp*", "v.varnel*"}}},
        {"a photo without sidecars", {loc("t.tif")}, {{"t.tif"}}},
        {"a raw and its JPEG", {loc("r.CR2"), loc("r.jpg")}, {{"r.CR2", "r.xmp*", "r.varnel*"}, {"r.jpg"}}},
        {"the JPEG first", {loc("r.jpg"), loc("r.CR2")}, {{"r.jpg", "r.xmp*", "r.varnel*"}, {"r.CR2"}}},
        {"the raw alone", {loc("r.CR2")}, {{"r.CR2", "r.xmp*!", "r.varnel*!"}}},
        {"a DNG and its JPEG", {loc("n.dng"), loc("n.JPG")}, {{"n.dng", "n.XMP*", "n.varnelx*"}, {"n.JPG"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(c.chosen, VXQtPath(), nullptr);
        ASSERT_EQ(groups.count(), c.expected.size());
        for (int i = 0; i < groups.count(); ++i)
            EXPECT_EQ(names(groups.groups[i]), c.expected[i]) << i;
    }
    // These flags come from forPath itself, as loc sets none here. DNG has to count as raw for the
    // shared-sidecar row above to mean what it says.
    EXPECT_TRUE(loc("n.dng").isRaw);
    EXPECT_TRUE(loc("v.mp4").isVideo);
    EXPECT_FALSE(loc("j.jpg").isRaw);
}

TEST(SXFileUtils, RawAndJpegPartnersAreMarkedOnlyWhenBothAreChosen) {
    fileOpsApp();
    QTemporaryDir dir;
    touch(dir.path() + "/p.CR2");
    touch(dir.path() + "/p.jpg");
    SXFileOpLocation raw = SXFileOpLocation::forPath(VXQtPath(dir.path() + "/p.CR2"));
    SXFileOpLocation jpg = SXFileOpLocation::forPath(VXQtPath(dir.path() + "/p.jpg"));
    Pairs pairs;
    // Both directions are entered because each group looks up its own photo's key.
    pairs.partner[raw.key] = jpg.key;
    pairs.partner[jpg.key] = raw.key;
    SXFileOpItemGroups both = SXFileUtils::createFileOpItemGroups({raw, jpg}, VXQtPath(), &pairs);
    EXPECT_EQ(both.groups[0].pairedKey, jpg.key);
    EXPECT_EQ(both.groups[1].pairedKey, raw.key);
    EXPECT_TRUE(SXFileUtils::isRawPlusJpgPair(&both));
    // The partner map still knows the JPEG, yet it is not among the chosen files, so the raw's
    // pairedKey must stay invalid. Otherwise a single file would pass for a pair.
    SXFileOpItemGroups one = SXFileUtils::createFileOpItemGroups({raw}, VXQtPath(), &pairs);
    EXPECT_FALSE(one.groups[0].pairedKey.isValid());
    EXPECT_FALSE(SXFileUtils::isRawPlusJpgPair(&one));
    EXPECT_FALSE(SXFileUtils::isRawPlusJpgPair(nullptr));
    // Both files are chosen and share a stem, but without a query object no partner can be
    // resolved. Matching names alone do not make a pair.
    SXFileOpItemGroups unresolved = SXFileUtils::createFileOpItemGroups({raw, jpg}, VXQtPath(), nullptr);
    EXPECT_FALSE(SXFileUtils::isRawPlusJpgPair(&unresolved));
}

TEST(SXFileUtils, SmallAnswers) {
    EXPECT_EQ(SXFileUtils::metadataFileExtensions(), (QStringList{"xmp", "varnel", "varnelx"}));
    // Code 1 returns the path's own extension with its spelling kept, so /a/b.Tiff gives .Tiff and
    // /a/b gives an empty string. Codes 0, 2 and 3 give a fixed extension whatever the path, as
    // /x.jpg with code 2 gives .tif. Codes 4 and -1 give an empty string.
    struct {
        int code;
        const char* path;
        const char* ext;
    } rows[] = {{0, "", ".psd"},       {1, "/a/b.Tiff", ".Tiff"}, {1, "/a/b", ""},   {1, "", ""},
                {2, "/x.jpg", ".tif"}, {3, "", ".jpg"},           {4, "/x.psd", ""}, {-1, "", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(SXFileUtils::extensionForFileType(r.code, VXQtPath(r.path)), r.ext)
            << r.code << " " << r.path;
    // The size is checked before the catalog is looked for: a width of 0 is refused with 1006 even
    // though no catalog is installed, while the valid size on the next line succeeds.
    EXPECT_EQ(SXFileUtils::setCatalogDimensions("/x.jpg", 0, 10), 1006);
    EXPECT_EQ(SXFileUtils::setCatalogDimensions("/x.jpg", 10, 10), 0); // no catalog service: nothing to do
    VXQtPath p;
    // Starts as true so that the EXPECT_FALSE below proves the call wrote to it; a folder has no
    // sidecar path, and both outputs must say so.
    bool namesFile = true;
    SXFileOpLocation folder = SXFileOpLocation::forPath(VXQtPath("/tmp", true));
    EXPECT_FALSE(SXFileUtils::xmpSidecarPath(folder, &p, &namesFile));
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(namesFile);
}

// The pixel size and orientation reach the real catalog by path and by GUID,
// and read back; sizes with no pixels and orientations outside EXIF's are
// refused before anything is written; a photo the catalog does not know is
// left alone.
TEST(SXFileUtils, CatalogDimensionsAreWrittenAndReadBack) {
    fileOpsApp();
    // The catalog's own files and the photo lie in separate folders, so the store does not mix
    // with the files under test. Both folders are removed when the test ends.
    QTemporaryDir store, photos;
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(service->open(VXQtPath(store.path(), true), &upgrade), 0);
    // The setCatalog functions take no service argument and reach the catalog through this shared
    // instance, so it has to be set before the first call.
    VXExploreService::setSharedInstance(service);
    const QString path = photos.path() + "/p.jpg";
    touch(path);
    bool found = false;
    // The photo must be in the catalog before its size can be written. An unknown one also returns
    // 0, so without the check on found the later failures would be harder to place.
    ASSERT_EQ(service->discoverPhoto(VXQtPath(path), &found), 0);
    ASSERT_TRUE(found);

    // Reads the stored metadata by path or GUID. An unknown photo gives success with a null
    // pointer, and then the default metadata is returned, with a width of 0. The photo comes back
    // with a reference that has to be released here.
    auto readBack = [&](const QString& identifier) {
        VXExplorePhoto* photo = nullptr;
        EXPECT_EQ(SXFileUtils::readPhotoForIdentifier(service, identifier, &photo), 0);
        VXExploreMetadata m;
        if (photo) m = photo->metadata();
        if (photo) photo->Release();
        return m;
    };
    ASSERT_EQ(SXFileUtils::setCatalogDimensions(path, 640, 480), 0);
    VXExploreMetadata m = readBack(path);
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 480);

    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(SXFileUtils::readPhotoForIdentifier(service, path, &photo), 0);
    ASSERT_TRUE(photo);
    // The GUID is copied into a string of its own before Release, because the photo may not be
    // used after that.
    const QString guid = photo->guid();
    photo->Release();
    // Width and height are swapped against the first write, 640x480 to 480x640, so the read-back
    // cannot pass on the old values. Orientation 6 is within EXIF's range of 1 to 8.
    ASSERT_EQ(SXFileUtils::setCatalogOrientationAndDimensions(guid, 6, 480, 640), 0);
    m = readBack(guid);
    EXPECT_EQ(m.orientation, 6);
    EXPECT_EQ(m.width, 480);
    EXPECT_EQ(m.height, 640);

    // An orientation of -1 is a marker in this table: it selects setCatalogDimensions, which takes
    // no orientation. The negative orientation under test is therefore -2. Sizes with a zero side
    // expect 1006 and orientations outside the range expect 1005.
    struct {
        int orientation, width, height;
        VXResult expected;
    } refused[] = {
        {-1, 0, 10, 1006}, {-1, 10, 0, 1006}, {3, 0, 0, 1006}, {9, 10, 10, 1005}, {-2, 10, 10, 1005}};
    for (const auto& r : refused) {
        const VXResult got =
            r.orientation == -1
                ? SXFileUtils::setCatalogDimensions(path, r.width, r.height)
                : SXFileUtils::setCatalogOrientationAndDimensions(path, r.orientation, r.width, r.height);
        EXPECT_EQ(got, r.expected) << r.orientation << " " << r.width << "x" << r.height;
    }
    m = readBack(path);
    EXPECT_EQ(m.width, 480); // nothing refused was written
    EXPECT_EQ(m.orientation, 6);

    // Not in the catalog: no photo, nothing written, success.
    EXPECT_EQ(SXFileUtils::setCatalogDimensions(photos.path() + "/unknown.jpg", 10, 10), 0);
    EXPECT_EQ(SXFileUtils::setCatalogDimensions("no-such-guid", 10, 10), 0);
    EXPECT_EQ(readBack(photos.path() + "/unknown.jpg").width, 0);

    // The shared pointer is cleared first so that nothing can reach the service while it shuts
    // down, and the reference from new is released last. SmallAnswers also relies on no catalog
    // being left installed.
    VXExploreService::setSharedInstance(nullptr);
    service->shutdown();
    service->Release();
    // No catalog: nothing to do.
    EXPECT_EQ(SXFileUtils::setCatalogDimensions(path, 10, 10), 0);
}

// ---- The delegate ----------------------------------------------------------------------------------

namespace {

// Previews, photo settings and albums in memory, keyed by catalog key, with
// a log of the calls that bracket an operation.
class FakeServices : public SXFileOpBridgeServices {
public:
    std::map<VXExploreKey, QString> previews; // key -> path the preview belongs to
    std::map<VXExploreKey, QString> settings; // key -> photo settings
    // Album GUID to its member keys in order. The order counts, since a rekeyed photo has to keep
    // its position.
    std::map<QString, QList<VXExploreKey>> albums;
    std::map<VXExploreKey, QList<VXExploreKey>> children;
    // A key without an entry has type 0 and so is not a photo; tests that need photo handling must
    // fill this in.
    std::map<VXExploreKey, int> types;
    QStringList calls;
    // Goes up on pause and down on resume, so 0 at the end means the two were balanced.
    int paused = 0;
    SXFileOpChangeListener* listener = nullptr;
    QList<SXExploreChangeRecord> pending; // delivered by flushMessages
    QList<QString> cancelledPaths;

    VXResult pausePreviews() override {
        ++paused;
        calls << "pause";
        return 0;
    }
    VXResult resumePreviews() override {
        --paused;
        calls << "resume";
        return 0;
    }
    VXResult cancelPreviewJobByPath(const VXQtPath& p) override {
        cancelledPaths << p.filename();
        return 0;
    }
    VXResult cancelPreviewJobByKey(const VXExploreKey&) override { return 0; }
    VXResult removePreview(const VXExploreKey& k) override {
        previews.erase(k);
        return 0;
    }
    // Moves the entry and stores the new path as its value, so a test can see that both key and
    // path were updated. A key without a preview is no error.
    VXResult rekeyPreview(const VXExploreKey& o, const VXQtPath& p, const VXExploreKey& n) override {
        auto it = previews.find(o);
        if (it == previews.end()) return 0;
        previews.erase(it);
        previews[n] = p.toString();
        return 0;
    }
    void addListener(SXFileOpChangeListener* l, int priority) override {
        listener = l;
        calls << QString("listen %1").arg(priority);
    }
    void removeListener(SXFileOpChangeListener*) override {
        listener = nullptr;
        calls << "unlisten";
    }
    // Hands the waiting records to the listener synchronously, then drops them, so each record is
    // delivered at most once. Records flushed while nobody listens are lost.
    void flushMessages() override {
        if (listener) listener->onExploreServiceChange(pending);
        pending.clear();
    }
    VXResult keyFromPath(const VXQtPath& p, VXExploreKey* k) override {
        *k = key(p.toString());
        return 0;
    }
    int32_t itemType(const VXExploreKey& k) override {
        auto it = types.find(k);
        return it == types.end() ? 0 : it->second;
    }
    QList<VXExploreKey> childKeys(const VXExploreKey& k) override { return children[k]; }
    bool isPhotoAnalog(const VXExploreKey& k) override { return itemType(k) == 2; }
    QString photoGuid(const VXExploreKey& k) override { return "guid:" + k.value(); }
    // Overrides the search through albums in albumGuidsForPhoto. It lets a photo's record name an
    // album whose own list still holds the old key, which is the state just after a move or copy.
    std::map<VXExploreKey, QStringList> memberOf; // the photo's own record of its albums
    QStringList albumGuidsForPhoto(const VXExploreKey& k) override {
        if (memberOf.count(k)) return memberOf[k];
        QStringList out;
        for (auto& [guid, members] : albums)
            if (members.contains(k)) out << guid;
        return out;
    }
    bool isAlbum(const QString& g) override { return albums.count(g) > 0; }
    VXResult albumRemoveItem(const QString& g, const VXExploreKey& k, const QString&) override {
        albums[g].removeAll(k);
        return 0;
    }
    VXResult albumAddItem(const QString& g, const VXExploreKey& k, const QString&) override {
        if (!albums[g].contains(k)) albums[g].append(k);
        return 0;
    }
    // Replaces the key where it stands, so the album's order is kept. If the old key is not in the
    // album, nothing changes and the call still succeeds.
    VXResult albumRekeyChild(const QString& g, const VXExploreKey& o, const VXExploreKey& n) override {
        const int at = albums[g].indexOf(o);
        if (at >= 0) albums[g].replace(at, n);
        return 0;
    }
    VXResult updateAlbum(const QString& g) override {
        calls << "update " + g;
        return 0;
    }
    void folderWillBeRemoved(const VXQtPath& f) override { calls << "removed " + f.filename(); }
    void suspendFolder(const VXQtPath& f) override { calls << "suspend " + f.filename(); }
    void resumeFolder(const VXQtPath& f) override { calls << "resume " + f.filename(); }
    // The catalog's watchers: held as often as paused; each resume's refresh.
    VXResult pauseWatchers() override {
        // Watcher holds are counted here and not written to calls, so the exact call lists in the
        // tests do not show them.
        ++watchersHeld;
        return kVXNoErr;
    }
    VXResult resumeWatchers(bool refresh) override {
        --watchersHeld;
        watcherRefreshes << refresh;
        return kVXNoErr;
    }
    void waitForOtherWatcherHolds() override { ++waits; }
    int watchersHeld = 0;
    int waits = 0;
    QList<bool> watcherRefreshes;
    void beginBatch() override { calls << "begin"; }
    void endBatch() override { calls << "end"; }
    void folderRenamed(const VXQtPath& o, const VXQtPath& n) override {
        calls << "renamed " + o.filename() + ">" + n.filename();
    }
    VXResult releasePhotoSettingsCacheRefs(const QString& g) override {
        calls << "release " + g;
        return 0;
    }
    VXResult rekeyPhotoSettings(const VXExploreKey& o, const VXExploreKey& n) override {
        auto it = settings.find(o);
        if (it == settings.end()) return 0;
        settings[n] = it->second;
        settings.erase(o);
        return 0;
    }
    void invalidateCachedPreview(const VXExploreKey& k) override { calls << "invalidate " + k.value(); }
    VXResult removeMigrationCachePath(const VXQtPath& p) override {
        calls << "migration " + p.filename();
        return 0;
    }
};

SXFileOpMsg renameMessage(const QString& from, const QString& to, const QStringList& sidecarExts = {}) {
    SXFileOpMsg msg;
    msg.type = kSXFileOpRename;
    SXFileOpItemGroup g;
    SXFileOpLocation l;
    l.path = VXQtPath(from);
    l.key = key(from);
    g.addItem(l, VXQtPath(), false);
    // addItem gets an empty destination, and the full target path is set on the item just
    // appended. A rename needs the new file name, not just a folder.
    g.items.last().destinationPath = VXQtPath(to);
    for (const QString& ext : sidecarExts) {
        SXFileOpLocation s;
        s.path = VXQtPath(QString(from).replace(QRegularExpression("\\.[^.]+$"), "." + ext));
        s.key = key(s.path.toString());
        g.addItem(s, VXQtPath(), false, SXFileOpItem::kCompanion);
        g.items.last().destinationPath =
            VXQtPath(QString(to).replace(QRegularExpression("\\.[^.]+$"), "." + ext));
    }
    msg.groups.groups << g;
    return msg;
}

// Drives the delegate in the order an operation does. A failed run skips fileOpDidRun but still
// reaches fileOpDidFinish, where the bracket is closed. msg.result is left as it was, so a test
// that needs an error code has to set it and make the calls itself.
void runOperation(SXServicesBridgeFileOpServiceDelegate& d, SXFileOpMsg& msg, bool succeeded = true) {
    d.fileOpWillRun(msg);
    if (succeeded) d.fileOpDidRun(msg);
    d.fileOpDidFinish(msg);
}

} // namespace

TEST(SXServicesBridgeFileOpServiceDelegate, ARenameKeepsPreviewsAndSettingsButSidecarsCarryNone) {
    fileOpsApp();
    FakeServices s;
    const QString old = "/photos/IMG_1.CR2", renamed = "/photos/Holiday.CR2";
    s.previews[key(old)] = old;
    s.settings[key(old)] = "exposure +1";
    // A marker under the sidecar's key. If sidecars were rekeyed like photos, it would turn up
    // under Holiday.xmp.
    s.previews[key("/photos/IMG_1.xmp")] = "must not move";
    SXServicesBridgeFileOpServiceDelegate d(&s);
    EXPECT_EQ(d.order(), 0);
    SXFileOpMsg msg = renameMessage(old, renamed, {"xmp", "varnel"});
    runOperation(d, msg);
    EXPECT_EQ(s.previews.count(key(old)), 0u);
    EXPECT_EQ(s.previews[key(renamed)], renamed);
    EXPECT_EQ(s.settings.count(key(old)), 0u);
    EXPECT_EQ(s.settings[key(renamed)], "exposure +1");
    EXPECT_EQ(s.previews[key("/photos/IMG_1.xmp")], "must not move");
    EXPECT_EQ(s.previews.count(key("/photos/Holiday.xmp")), 0u);
    // The bracket opens and closes in order; the folder is watched again.
    EXPECT_EQ(s.calls, (QStringList{"pause", "listen 100", "suspend photos", "begin", "resume photos", "end",
                                    "unlisten", "resume"}));
    EXPECT_EQ(s.paused, 0);
    // Pending preview jobs are cancelled for every file in the group, sidecars included, although
    // only the photo's preview and settings are rekeyed.
    EXPECT_EQ(s.cancelledPaths, (QStringList{"IMG_1.CR2", "IMG_1.xmp", "IMG_1.varnel"}));
}

// The catalog's watchers are held from before the first disk change until
// the operation ends, whatever its end; a run that did not finish has them
// look at the disk again. An operation started inside another nests.
TEST(SXServicesBridgeFileOpServiceDelegate, TheCatalogWatchersAreHeldForTheWholeOperation) {
    fileOpsApp();
    struct Case {
        VXResult result;
        bool refresh;
    } cases[] = {{kVXNoErr, false}, {kVXErrCancelled, true}, {kVXErrFileExists, true}};
    for (const Case& c : cases) {
        FakeServices s;
        SXServicesBridgeFileOpServiceDelegate d(&s);
        SXFileOpMsg msg = renameMessage("/photos/a.jpg", "/photos/b.jpg");
        d.fileOpWillRun(msg);
        EXPECT_EQ(s.watchersHeld, 1) << c.result;
        EXPECT_EQ(s.waits, 1) << c.result;
        if (c.result == kVXNoErr) d.fileOpDidRun(msg);
        EXPECT_EQ(s.watchersHeld, 1) << c.result;
        // The result is set before fileOpDidFinish because the refresh flag depends on it:
        // kVXNoErr resumes without a refresh, cancelled or file-exists with one.
        msg.result = c.result;
        d.fileOpDidFinish(msg);
        EXPECT_EQ(s.watchersHeld, 0) << c.result;
        EXPECT_EQ(s.watcherRefreshes, QList<bool>{c.refresh}) << c.result;
    }

    FakeServices s;
    SXFileOpMsg outer = renameMessage("/photos/a.jpg", "/photos/b.jpg");
    SXFileOpMsg inner = renameMessage("/photos/c.jpg", "/photos/d.jpg");
    {
        // Declared in an inner scope, after the services, so that the delegate is destroyed first
        // and its destructor can still release the outer hold through them.
        SXServicesBridgeFileOpServiceDelegate d(&s);
        d.fileOpWillRun(outer);
        d.fileOpWillRun(inner);
        EXPECT_EQ(s.watchersHeld, 2);
        inner.result = kVXErrCancelled;
        d.fileOpDidFinish(inner);
        EXPECT_EQ(s.watchersHeld, 1);
        // The delegate goes with the outer operation still running.
    }
    EXPECT_EQ(s.watchersHeld, 0);
    // The first refresh comes from the cancelled inner operation, the second from the destructor,
    // which treats the unfinished outer operation as one that did not complete.
    EXPECT_EQ(s.watcherRefreshes, (QList<bool>{true, true}));

    // Without services nothing is held.
    SXServicesBridgeFileOpServiceDelegate none(nullptr);
    SXFileOpMsg msg = renameMessage("/photos/a.jpg", "/photos/b.jpg");
    runOperation(none, msg);
}

TEST(SXServicesBridgeFileOpServiceDelegate, TypesGetTheirOwnStepsAndAFailedOperationStillClosesTheBracket) {
    fileOpsApp();
    QTemporaryDir dir;
    // The folder has to exist on disk for the recycle case at the end of this test, which
    // describes it through forPath.
    QDir(dir.path()).mkdir("gone");
    struct Case {
        int type;
        bool succeeded;
        QStringList expected;
    } cases[] = {
        // Recycling a photo suspends its folder, drops its settings-cache refs,
        // its previews and its migration-cache entry.
        {kSXFileOpRecycle,
         true,
         {"pause", "listen 100", "suspend photos", "begin", "release guid:/photos/a.jpg",
          "invalidate /photos/a.jpg", "migration a.jpg", "resume photos", "end", "unlisten", "resume"}},
        // A failed delete gets no did-run step but still resumes everything.
        {kSXFileOpDelete,
         false,
         {"pause", "listen 100", "suspend photos", "begin", "release guid:/photos/a.jpg", "migration a.jpg",
          "resume photos", "end", "unlisten", "resume"}},
        // Restore, create folder and duplicate: only the bracket.
        {kSXFileOpRestore,
         true,
         {"pause", "listen 100", "suspend photos", "begin", "resume photos", "end", "unlisten", "resume"}},
        {kSXFileOpCreateFolder,
         true,
         {"pause", "listen 100", "suspend photos", "begin", "resume photos", "end", "unlisten", "resume"}},
        {kSXFileOpDuplicate,
         true,
         {"pause", "listen 100", "suspend photos", "begin", "resume photos", "end", "unlisten", "resume"}},
    };
    for (const Case& c : cases) {
        FakeServices s;
        // Type 2 makes isPhotoAnalog true for this key; with no entry the type would be 0.
        s.types[key("/photos/a.jpg")] = 2;
        s.previews[key("/photos/a.jpg")] = "p";
        SXServicesBridgeFileOpServiceDelegate d(&s);
        SXFileOpMsg msg;
        msg.type = c.type;
        SXFileOpItemGroup g;
        SXFileOpLocation l;
        l.path = VXQtPath("/photos/a.jpg");
        l.key = key("/photos/a.jpg");
        g.addItem(l, VXQtPath(), false);
        msg.groups.groups << g;
        runOperation(d, msg, c.succeeded);
        EXPECT_EQ(s.calls, c.expected) << c.type;
        // The preview goes only when a recycle succeeded. After the failed delete the photo is
        // still there, so its preview must be too.
        EXPECT_EQ(s.previews.count(key("/photos/a.jpg")),
                  (c.type == kSXFileOpRecycle && c.succeeded) ? 0u : 1u)
            << c.type;
    }
    // Recycling a folder announces the folder itself and suspends nothing for it.
    FakeServices s;
    SXServicesBridgeFileOpServiceDelegate d(&s);
    SXFileOpMsg msg;
    msg.type = kSXFileOpRecycle;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(dir.path() + "/gone", true)), VXQtPath(), false);
    msg.groups.groups << g;
    runOperation(d, msg);
    EXPECT_TRUE(s.calls.contains("removed gone"));
    EXPECT_FALSE(s.calls.filter("suspend").size());
}

TEST(SXServicesBridgeFileOpServiceDelegate, AFolderMoveRekeysAlbumsAtAnyDepthWithTheReportedPairs) {
    fileOpsApp();
    FakeServices s;
    const VXExploreKey folder = key("/new/trip", 1), sub = key("/new/trip/day1", 1);
    const VXExploreKey photo = key("/new/trip/day1/a.jpg"), video = key("/new/trip/b.mov", 7);
    const VXExploreKey untouched = key("/new/trip/c.jpg");
    s.types = {{folder, 1}, {sub, 1}, {photo, 2}, {video, 7}, {untouched, 2}};
    // The tree is entered under the new keys alone, since after the move the photos are found by
    // walking down from the folder's new key: trip holds day1, b.mov and c.jpg, and day1 holds
    // a.jpg.
    s.children[folder] = {sub, video, untouched};
    s.children[sub] = {photo};
    const VXExploreKey oldPhoto = key("/old/trip/day1/a.jpg"), oldVideo = key("/old/trip/b.mov", 7);
    // The albums still list the old keys, except one that already has the new key.
    s.albums["A"] = {oldPhoto, oldVideo, untouched};
    s.albums["B"] = {photo};
    SXServicesBridgeFileOpServiceDelegate d(&s);
    SXFileOpMsg msg;
    msg.type = kSXFileOpMove;
    SXFileOpItemGroup g;
    SXFileOpLocation l;
    l.path = VXQtPath("/old/trip", true);
    l.key = key("/old/trip", 1);
    l.isFile = false;
    g.addItem(l, VXQtPath("/new", true), false);
    // The item's location keeps the old folder while its key names the new one; the delegate needs
    // the new key to find the children.
    g.items.last().key = folder;
    msg.groups.groups << g;
    // Without these records the search by new key would find album B but not A for a.jpg, because
    // A still lists the old key.
    s.memberOf[photo] = QStringList{"A", "B"};
    s.memberOf[video] = QStringList{"A"};
    s.memberOf[untouched] = QStringList{"A"};
    d.fileOpWillRun(msg);
    // The catalog reports the new keys while the move runs; they reach the
    // delegate at the flush before the albums are rekeyed. Other kinds of
    // change are not pairs.
    s.pending = {{2, photo, oldPhoto}, {2, video, oldVideo}, {1, untouched, key("/x")}};
    d.fileOpDidRun(msg);
    d.fileOpDidFinish(msg);
    // Both photos were replaced in place, at positions 0 and 1. In B the old key is not found, so
    // the new one stays there once.
    EXPECT_EQ(s.albums["A"], (QList<VXExploreKey>{photo, video, untouched}));
    EXPECT_EQ(s.albums["B"], (QList<VXExploreKey>{photo}));
    // Every album of every photo below the folder is written back, paired or not.
    EXPECT_EQ(s.calls.filter("update").size(), 4);
    EXPECT_TRUE(d.rekeyMap().empty()); // emptied after the operation
}

// A copied photo joins its source's albums; the source stays in them. A moved
// photo takes its old place.
TEST(SXServicesBridgeFileOpServiceDelegate, ACopyKeepsTheSourceInItsAlbumsAMoveReplacesIt) {
    fileOpsApp();
    for (const int32_t type : {int32_t(kSXFileOpCopy), int32_t(kSXFileOpMove)}) {
        FakeServices s;
        const VXExploreKey source = key("/a/p.jpg"), target = key("/b/p.jpg");
        s.types = {{source, 2}, {target, 2}};
        s.albums["A"] = {source};
        // The target's record names album A while A lists just the source, so the delegate has to
        // bring the album's list into line.
        s.memberOf[target] = QStringList{"A"};
        SXServicesBridgeFileOpServiceDelegate d(&s);
        SXFileOpMsg msg;
        msg.type = type;
        SXFileOpItemGroup g;
        SXFileOpLocation l;
        l.path = VXQtPath("/a/p.jpg");
        l.key = source;
        l.isFile = true;
        g.addItem(l, VXQtPath("/b", true), false);
        // No change records are queued in this test, so the old and new keys have to come from the
        // item itself: location.key is the source and key the target.
        g.items.last().key = target;
        msg.groups.groups << g;
        d.fileOpWillRun(msg);
        d.fileOpDidRun(msg);
        d.fileOpDidFinish(msg);
        // A copy appends the target after the source, giving two members; a move puts the target
        // in the source's place and leaves one.
        const QList<VXExploreKey> expected =
            type == kSXFileOpCopy ? QList<VXExploreKey>{source, target} : QList<VXExploreKey>{target};
        EXPECT_EQ(s.albums["A"], expected) << type;
    }
}
