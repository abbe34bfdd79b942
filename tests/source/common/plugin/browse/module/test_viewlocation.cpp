// The saved view location's form and its catalog lookups, the photo-settings
// lookup's eviction and rekey, and the search command run under the shared
// progress against a real catalog.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "brsearchadvancedcmd.h"
#include "brviewlocation.h"
#include "sxphotosettingslookup.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "file_fixture.h"

namespace {

// Marks the key as a guid after building it with catalog origin. Two calls with the same text and
// type must give keys that compare equal, since the tests build a key again instead of keeping it.
VXExploreKey catalogKey(const QString& text, int type) {
    VXExploreKey k(text, VXExploreKey::kOriginCatalog, type);
    k.setGuid(true);
    return k;
}

// The keys a saved form holds, read back through a fresh record.
struct Saved {
    bool hasPath = false;
    bool hasKey = false;
};

// Searches the raw bytes for the literal key elements without parsing them, so what was written is
// checked apart from what setData makes of it.
Saved inspect(const QByteArray& data) {
    Saved s;
    s.hasPath = data.contains("<key>Path</key>");
    s.hasKey = data.contains("<key>ExploreKey</key>");
    return s;
}

// A catalog installed as the shared service for one test.
struct SharedCatalog {
    // The store folder has to exist before open is called on it. The checks here are EXPECT
    // because a fatal gtest assertion returns from its function, which a constructor does not
    // allow.
    SharedCatalog() : dir(testfiles::tempRoot("browse-")) {
        QDir().mkpath(dir + "/store");
        service = new VXExploreService();
        bool upgrade = false;
        EXPECT_EQ(service->open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(service);
    }
    // The shared pointer is cleared before the reference is given up, so no lookup can find a
    // service that is already released. Tests that expect no catalog depend on this too.
    ~SharedCatalog() {
        VXExploreService::setSharedInstance(nullptr);
        service->Release();
    }
    // Writes a one-byte file, has the catalog discover it and then asks for its key by path. The
    // file is closed first so that its content is on disk when the catalog looks at it. The byte
    // is no real image, and discovery is still expected to succeed.
    VXExploreKey photo(const QString& name) {
        QDir().mkpath(dir + "/p");
        QFile f(dir + "/p/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        bool found = false;
        EXPECT_EQ(service->discoverPhoto(VXQtPath(dir + "/p/" + name), &found), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(service->keyFromPath(VXQtPath(dir + "/p/" + name), &key), kVXNoErr);
        return key;
    }
    QString dir;
    VXExploreService* service = nullptr;
};

} // namespace

TEST(BrowseViewLocation, EachTypeSavesOnlyItsKeysAndReadsBackTheSame) {
    const VXExploreKey key = catalogKey(QStringLiteral("6a1e"), 1);
    struct Case {
        int32_t type;
        bool withPath;
        bool savesPath;
        bool savesKey;
    } const cases[] = {
        {BRViewLocation::kFolder, true, true, true},        {BRViewLocation::kFolder, false, false, true},
        {BRViewLocation::kAlbum, true, false, true},        {BRViewLocation::kSmartAlbum, true, false, true},
        {BRViewLocation::kNimbrelItem, false, false, true}, {BRViewLocation::kDrives, true, false, false},
        {BRViewLocation::kNone, true, false, false},        {42, true, false, false},
    };
    // Each row gets a new location, so no path or key is carried over from the row before. The two
    // kFolder rows differ in whether a path was set, and without one the form must leave the Path
    // key out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        BRViewLocationOwner location(new BRViewLocation());
        location.get()->setKeyAndType(key, c.type);
        if (c.withPath) location.get()->setPath(VXQtPath(QStringLiteral("/photos/2024"), true));
        const QByteArray data = location.get()->getData();
        const Saved saved = inspect(data);
        EXPECT_EQ(saved.hasPath, c.savesPath);
        EXPECT_EQ(saved.hasKey, c.savesKey);
        BRViewLocationOwner back(new BRViewLocation());
        ASSERT_EQ(back.get()->setData(data), kVXNoErr);
        // The type must come back in each row, even for 42, which saves neither path nor key.
        EXPECT_EQ(back.get()->locationType(), c.type);
        // A type that saves no key reads back as a default-constructed key, not as the one that
        // was set before saving.
        EXPECT_EQ(back.get()->key(), c.savesKey ? key : VXExploreKey());
        EXPECT_EQ(back.get()->savedPath().toString(),
                  c.savesPath ? QStringLiteral("/photos/2024") : QString());
    }
}

TEST(BrowseViewLocation, BrokenSavedFormsAreRefusedAndChangeNothing) {
    const QByteArray broken[] = {
        QByteArray("not xml at all"),
        QByteArray(),
        QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"),
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>LocationType</key>"),
    };
    // The forms fail in different ways: no XML, no bytes at all, well-formed XML with an array
    // where the dictionary belongs, and a dictionary cut off after its first key.
    for (const QByteArray& data : broken) {
        BRViewLocationOwner location(new BRViewLocation());
        // The location is given a key before the failed read and must still be a folder
        // afterwards, so a reader that reset the type before parsing would fail here.
        location.get()->setKey(catalogKey(QStringLiteral("k"), 1));
        EXPECT_EQ(location.get()->setData(data), kVXErrUnreadable) << data.constData();
        EXPECT_EQ(location.get()->locationType(), BRViewLocation::kFolder);
    }
    // A saved smart-album name is read, though never written.
    BRViewLocationOwner named(new BRViewLocation());
    ASSERT_EQ(
        named.get()->setData("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>LocationType</key>"
                             "<integer>3</integer><key>SmartAlbum</key><string>Best of 2024</string></dict>"
                             "</plist>"),
        kVXNoErr);
    // The form stores the type as a number: the integer 3 has to read back as kSmartAlbum.
    EXPECT_EQ(named.get()->locationType(), BRViewLocation::kSmartAlbum);
    EXPECT_EQ(named.get()->smartAlbumName(), QStringLiteral("Best of 2024"));
    EXPECT_EQ(named.get()->smartAlbum(), nullptr); // no catalog service here
}

TEST(BrowseViewLocation, CatalogLookupsGiveTheTypeAndPathOfTheKeysItem) {
    // Starts at a value that is not the expected one, so the kNone below proves that the failing
    // call writes its output. This call must come before the SharedCatalog is made, because it
    // needs the service to be absent.
    int32_t type = 7;
    EXPECT_EQ(BRViewLocation::locationTypeForKey(catalogKey(QStringLiteral("x"), 1), &type),
              kVXErrCatalogUnavailable);
    EXPECT_EQ(type, BRViewLocation::kNone);

    SharedCatalog catalog;
    const VXExploreKey photo = catalog.photo(QStringLiteral("a.jpg"));
    VXExploreKey folder;
    // Nothing here adds the folder itself. Discovering a photo inside it is enough for the catalog
    // to have a key for it.
    ASSERT_EQ(catalog.service->keyFromPath(VXQtPath(catalog.dir + "/p", true), &folder), kVXNoErr);
    ASSERT_EQ(BRViewLocation::locationTypeForKey(folder, &type), kVXNoErr);
    EXPECT_EQ(type, BRViewLocation::kFolder);
    ASSERT_EQ(BRViewLocation::locationTypeForKey(photo, &type), kVXNoErr);
    // A photo is a known item but not a place to view, so the lookup succeeds and still answers
    // kNone.
    EXPECT_EQ(type, BRViewLocation::kNone);
    ASSERT_EQ(BRViewLocation::locationTypeForKey(
                  VXExploreKey(QStringLiteral("c"), VXExploreKey::kOriginNimbrel), &type),
              kVXNoErr);
    // No item "c" was ever added to this catalog, so for this origin the lookup does not depend on
    // finding the item.
    EXPECT_EQ(type, BRViewLocation::kNimbrelItem);

    BRViewLocationOwner location(new BRViewLocation());
    location.get()->setKey(folder);
    // No path was set on this location; it is found through the catalog from the key. Setting an
    // empty key afterwards drops both the type and the path.
    EXPECT_EQ(location.get()->path().toString(), catalog.dir + "/p");
    location.get()->setKey(VXExploreKey());
    EXPECT_EQ(location.get()->locationType(), BRViewLocation::kNone);
    EXPECT_TRUE(location.get()->path().isEmpty());

    // A saved smart-album name finds its album once and keeps it.
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    VXExploreKey albumKey;
    ASSERT_EQ(
        catalog.service->createSmartAlbum(QStringLiteral("Best"), VXExploreKey(), node.get(), &albumKey),
        kVXNoErr);
    BRViewLocationOwner saved(new BRViewLocation());
    // This form has neither a type nor a key, which leaves the name as the one way to reach the
    // album.
    ASSERT_EQ(saved.get()->setData("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>SmartAlbum</key>"
                                   "<string>Best</string></dict></plist>"),
              kVXNoErr);
    VXExploreSmartAlbum* album = saved.get()->smartAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->key(), albumKey);
    VXExploreSmartAlbum* again = saved.get()->smartAlbum();
    EXPECT_EQ(again, album);
    // A location set from the album saves it and finds it again.
    BRViewLocationOwner chosen(new BRViewLocation());
    // Takes the album through a full save and read into a second location, so the match below
    // rests on the saved bytes and not on a pointer kept in memory.
    chosen.get()->setSmartAlbum(album);
    BRViewLocationOwner restored(new BRViewLocation());
    ASSERT_EQ(restored.get()->setData(chosen.get()->getData()), kVXNoErr);
    EXPECT_EQ(restored.get()->locationType(), BRViewLocation::kSmartAlbum);
    VXExploreSmartAlbum* found = restored.get()->smartAlbum();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key(), albumKey);
    // Each successful smartAlbum call is paired with one Release. That holds for album and again
    // as well, although both point to the same object.
    found->Release();
    album->Release();
    again->Release();
}

TEST(BrowsePhotoSettingsLookup, TheOldestUpdatedPhotoIsEvictedAndRekeyMovesBitfields) {
    // A local lookup starts empty and leaves the shared instance used elsewhere untouched.
    SXPhotoSettingsLookup lookup;
    auto key = [](int i) { return catalogKey(QStringLiteral("p%1").arg(i), 2); };
    // Key i gets i + 1, because a bitfield of 0 would not be stored. Key 2 therefore holds 3,
    // which is checked after the eviction.
    for (int i = 0; i < SXPhotoSettingsLookup::kCapacity; ++i)
        ASSERT_TRUE(lookup.setBits(key(i), 1u + uint32_t(i)));
    // Updating the first makes it the most recent; the second is now oldest.
    EXPECT_TRUE(lookup.setBits(key(0), 0x100));
    // This has to be a new key for anything to be evicted, so kCapacity must not exceed 1000. The
    // count stays at the capacity: key 1000 comes in and key 1 goes out.
    EXPECT_TRUE(lookup.setBits(key(1000), 7));
    EXPECT_EQ(lookup.count(), SXPhotoSettingsLookup::kCapacity);
    EXPECT_EQ(lookup.settingsBits(key(0)), 0x100u);
    // A key without an entry reads as 0, the same as an entry that was zeroed. The bits alone
    // cannot tell the two apart.
    EXPECT_EQ(lookup.settingsBits(key(1)), 0u);
    EXPECT_EQ(lookup.settingsBits(key(2)), 3u);

    // A zero bitfield adds nothing, but zeroes an entry that is there.
    EXPECT_FALSE(lookup.setBits(key(2000), 0));
    EXPECT_TRUE(lookup.clearSettings(key(2)));
    EXPECT_EQ(lookup.settingsBits(key(2)), 0u);
    EXPECT_FALSE(lookup.clearSettings(VXExploreKey()));

    // Rekey: lists of different lengths change nothing; an old key with
    // bitfield 0 gives the new key no entry.
    lookup.rekey({key(0), key(2)}, {key(3000), key(3001), key(3002)});
    EXPECT_EQ(lookup.settingsBits(key(0)), 0x100u);
    // Pairs are matched by position. Key 0 hands its 0x100 to key 3000 and reads as 0 afterwards,
    // while key 2 was zeroed above and so gives key 3001 nothing.
    lookup.rekey({key(0), key(2)}, {key(3000), key(3001)});
    EXPECT_EQ(lookup.settingsBits(key(3000)), 0x100u);
    EXPECT_EQ(lookup.settingsBits(key(0)), 0u);
    EXPECT_EQ(lookup.settingsBits(key(3001)), 0u);
    EXPECT_EQ(lookup.count(), SXPhotoSettingsLookup::kCapacity);

    // Without a preset converter nothing is stored.
    VXNDPresetWrapper* none = nullptr;
    EXPECT_FALSE(lookup.setFromPreset(key(5), none));
}

TEST(BrowseSearchCommand, SearchesUnderTheProgressAndSkipsTheCloudLoadWithoutAService) {
    SharedCatalog catalog;
    catalog.photo(QStringLiteral("a.jpg"));
    catalog.photo(QStringLiteral("b.jpg"));
    struct Case {
        const char* what;
        QList<VXExploreKey> parents;
        QStringList stages;
    } const cases[] = {
        {"no scope", {}, {QStringLiteral("Searching...")}},
        {"a cloud folder",
         {VXExploreKey(QStringLiteral("cloud-1"), VXExploreKey::kOriginNimbrel, 1)},
         {QStringLiteral("Loading from Varnel Sync"), QStringLiteral("Searching...")}},
    };
    // The row without parents searches the whole catalog. The cloud row adds a loading stage
    // before the search, and that stage is reported even though no cloud service is set up here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node.get()->leftParams().setTypes({kVXExploreItemPhoto});
        node.get()->setParents(c.parents);
        // The command answers what the catalog answers for the node.
        VXExploreResultView* direct = nullptr;
        // The same node is searched directly first and the command is held to that answer. A row
        // does not have to succeed; the command only has to agree on the result code, on whether
        // there is a view, and on its keys.
        const VXResult expected =
            catalog.service->searchAdvancedSync(node.get(), VXExploreSortParams(), &direct);
        BRSearchAdvancedCmd cmd;
        VXExploreResultView* view = nullptr;
        EXPECT_EQ(cmd.runUnderProgress(node.get(), VXExploreSortParams(), &view), expected);
        EXPECT_EQ(cmd.stages(), c.stages);
        EXPECT_EQ(view != nullptr, direct != nullptr);
        if (view && direct) {
            EXPECT_EQ(view->keys(), direct->keys());
        }
        // The two photos added at the start are the whole catalog, so an unscoped search for
        // photos must find exactly 2.
        if (c.parents.isEmpty() && view) {
            EXPECT_EQ(view->count(), 2);
        }
        // Both searches hand over a view that the caller must release, and either may be null.
        if (view) view->Release();
        if (direct) direct->Release();
    }
}

TEST(BrowseSearchCommand, ThePresetsFolderIsTheProductsAndExistsOnceAsked) {
    const std::string folder = BRUserPresetsFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(QString::fromStdString(folder).endsWith(QStringLiteral("/Presets")));
    // No step here creates the folder, so the test relies on it being there once the call has
    // returned.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}
