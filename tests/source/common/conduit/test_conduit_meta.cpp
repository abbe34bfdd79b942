// The catalog application's metadata and collections: sidecar names built
// from a peer's id, versions and their names, albums, and the settings data
// whose lengths come from a peer.
#include "conduitfixture.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "sxlrmigrationcachemgr.h"

namespace {

// The caller owns the returned dictionary and gives it back with CFRelease, as the loops at the
// end of the tests do. Nested bodies are built from the inside out, because an inner dictionary
// has to exist before it can be a value of the outer one.
CFDictionaryRef makeDict(std::initializer_list<std::pair<const char*, CFTypeRef>> entries) {
    CFMutableDictionaryRef d = VXLinkDictCreate();
    for (const auto& e : entries)
        VXLinkDictSetValue(d, e.first, e.second);
    return d;
}

// Follows the Create rule of Core Foundation: each string made here needs one CFRelease from the
// test that asked for it.
CFStringRef str(const char* text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// A real catalog service in `store`, running and installed as the shared
// one; `*service` keeps the creator's reference.
void startSharedCatalog(const QTemporaryDir& store, VXExploreService** service) {
    // An ASSERT in a helper only returns from the helper, so the callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with a service that did not open.
    ASSERT_TRUE(store.isValid());
    *service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ((*service)->open(VXQtPath(store.path(), true), &upgrade), 0);
    ASSERT_EQ((*service)->runLoaderThread(), 0);
    // Installed last, so that whoever asks for the shared instance finds it open with its loader
    // running. Each test that calls this must shut the service down and reset the shared instance
    // to null before it ends.
    VXExploreService::setSharedInstance(*service);
}

} // namespace

TEST(SXConduitMgrNames, SidecarNamesFromAPeersId) {
    const VXQtPath photo(QStringLiteral("/photos/trip/IMG_1.CR2"));
    // An id is placed between the base name and the new extension: "4F2A-99" turns IMG_1.CR2 into
    // IMG_1-version4F2A-99.varnelx, and without an id the photo's own sidecar is named. The
    // refused ids hold a separator of either kind, are "..", hold a NUL or another control
    // character, or are 200 characters long.
    const struct {
        QString id;
        QString expected; // empty: refused
    } cases[] = {
        {QString(), QStringLiteral("/photos/trip/IMG_1.varnelx")},
        {QStringLiteral("4F2A-99"), QStringLiteral("/photos/trip/IMG_1-version4F2A-99.varnelx")},
        {QStringLiteral("../../etc/x"), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("a/b"), QString()},
        {QStringLiteral("a\\b"), QString()},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString()},
        {QStringLiteral("a\nb"), QString()},
        {QStringLiteral("a\x1b[2Jb"), QString()},
        {QString(200, QLatin1Char('x')), QString()},
    };
    for (const auto& c : cases) {
        // A fresh path for each row, so the emptiness check of a refused id cannot be upset by the
        // name from an earlier row.
        VXQtPath out;
        const VXResult err = SXConduitMgr::sidecarPathForPhoto(photo, c.id, &out);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(err, kVXErrBadArgument) << c.id.toStdString();
            EXPECT_TRUE(out.isEmpty());
        } else {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(out.toString(), c.expected);
        }
    }
}

TEST(SXConduitMgrNames, VersionNumbersAndAlbumNames) {
    // The version's name must be the photo's base name, then "v" and a number. The extension may
    // differ, as IMG_1v12.tif shows, but the case of the base name may not, as img_1 shows. An
    // empty version name gives a different error from a name that merely does not match.
    const struct {
        const char* photo;
        const char* version;
        VXResult result;
        int number;
    } versions[] = {{"IMG_1.CR2", "IMG_1v3.CR2", 0, 3},
                    {"IMG_1.CR2", "IMG_1v12.tif", 0, 12},
                    {"IMG_1.CR2", "IMG_2v3.CR2", 1078, 0},
                    {"IMG_1.CR2", "IMG_1.CR2", 1078, 0},
                    {"IMG_1.CR2", "", 1005, 0},
                    {"img_1.CR2", "IMG_1v3.CR2", 1078, 0}};
    for (const auto& v : versions) {
        // Starts at a value that no row expects, so a success that forgets to write the number is
        // noticed.
        int n = -1;
        EXPECT_EQ(
            SXConduitMgr::versionNumber(QString::fromLatin1(v.photo), QString::fromLatin1(v.version), &n),
            v.result)
            << v.version;
        // After an error the number is not looked at; the zeros in those rows are only fillers.
        if (v.result == 0) {
            EXPECT_EQ(n, v.number);
        }
    }
    // A numeric suffix is counted up as a number, so "Trip_9" becomes "Trip_10". A suffix that
    // starts with a digit but is not a whole number is replaced, so "Summer_2x" gives "Summer_1",
    // while one without a digit counts as part of the name and "A_b" gives "A_b_1".
    const struct {
        const char* taken;
        const char* next;
    } albums[] = {{"Trip", "Trip_1"},
                  {"Trip_1", "Trip_2"},
                  {"Trip_9", "Trip_10"},
                  {"Summer_2x", "Summer_1"},
                  {"A_b", "A_b_1"}};
    for (const auto& a : albums)
        EXPECT_EQ(SXConduitMgr::nextAlbumName(QString::fromLatin1(a.taken)), QString::fromLatin1(a.next))
            << a.taken;
}

TEST_F(ConduitTest, UniqueVersionNames) {
    const QString img = tmp.filePath("IMG_1.CR2");
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough for a test about names.
    QFile(img).open(QIODevice::WriteOnly);
    bool found = false;
    catalog.discoverPhoto(VXQtPath(img), &found);
    SXConduitCatalogItem p;
    ASSERT_EQ(catalog.readItem(VXExploreKey(img, VXExploreKey::kOriginClient, 2), &p), 0);
    QString name;
    ASSERT_EQ(conduit->uniqueVersionName(&name, p), 0);
    EXPECT_EQ(name, QStringLiteral("IMG_1v1.CR2"));
    // The gap at v2 is deliberate: the next name is one above the highest number in use, so v1 and
    // v3 lead to v4 and not to v2.
    for (const char* existing : {"IMG_1v1.CR2", "IMG_1v3.CR2"}) {
        SXConduitCatalogItem v;
        v.type = SXConduitCatalogItem::kVersion;
        // Ties the version to its photo; the numbers already taken are looked up among the
        // versions of this original.
        v.originalID = p.id;
        v.name = QString::fromLatin1(existing);
        catalog.update(&v, 0);
    }
    ASSERT_EQ(conduit->uniqueVersionName(&name, p), 0);
    EXPECT_EQ(name, QStringLiteral("IMG_1v4.CR2"));
    // A file of the next name in the photo's folder is skipped as well.
    catalog.versions.clear();
    // With the versions cleared the count would start again at v1. The file on disk takes that
    // name, so the answer moves on to v2.
    QFile(tmp.filePath("IMG_1v1.CR2")).open(QIODevice::WriteOnly);
    ASSERT_EQ(conduit->uniqueVersionName(&name, p), 0);
    EXPECT_EQ(name, QStringLiteral("IMG_1v2.CR2"));
}

TEST_F(ConduitTest, CollectionBecomesAnAlbumWithVersionsForVirtualCopies) {
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    // Both names are taken beforehand, so the album's name has to be counted up twice, from "Trip"
    // over "Trip_1" to "Trip_2".
    albums.albums.insert(QStringLiteral("Trip"), {});
    albums.albums.insert(QStringLiteral("Trip_1"), {});
    CFStringRef pa = VXQtCreateCFString(a), pb = VXQtCreateCFString(b), id = str("LR-7");
    CFDictionaryRef e1 = makeDict({{"path", pa}});
    // The "lrId" is what makes this entry a virtual copy. The entry for a.png has none and stands
    // for the photo itself.
    CFDictionaryRef e2 = makeDict({{"path", pb}, {"lrId", id}});
    const void* items[] = {e1, e2};
    // These callbacks make the array retain its items, so the test still owns e1 and e2 and
    // releases them separately from the array.
    CFArrayRef photos = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
    CFDictionaryRef body = makeDict({{"photos", photos}});
    ASSERT_EQ(send(QStringLiteral("send_collection"),
                   {{"collectionName", "Trip"}, {"collectionParent", "Travel"}, {"host", "LIGHTROOM"}}, body),
              0);
    EXPECT_EQ(albums.created, QStringList{QStringLiteral("Trip_2")});
    // The fake records a move as "album -> parent", so this shows that the new album, under its
    // final name, was placed below the requested parent.
    EXPECT_EQ(albums.moves, QStringList{QStringLiteral("Trip_2 -> Travel")});
    ASSERT_EQ(albums.albums.value(QStringLiteral("Trip_2")).size(), 2);
    // The members keep the order of the request, so index 1 is the entry that carried the "lrId".
    EXPECT_EQ(albums.albums.value(QStringLiteral("Trip_2"))[1].itemType(), 6);
    // The manager remembers which version it made for the peer's id. A later "send_meta" with the
    // same id looks here before it makes another version.
    EXPECT_EQ(conduit->versionGuids().value(QStringLiteral("LR-7")), QStringLiteral("v1"));
    EXPECT_EQ(catalog.versions.value(QStringLiteral("v1")).name, QStringLiteral("bv1.png"));
    // The request spelled the host in capitals; the "open_browse" row of the protocol test sends
    // it in lower case and expects the same answer.
    EXPECT_TRUE(conduit->isHostLightroom());

    // A collection that names a photo that is not there changes nothing.
    CFStringRef missing = VXQtCreateCFString(tmp.filePath("gone.png"));
    CFDictionaryRef e3 = makeDict({{"path", missing}, {"lrId", id}});
    // The valid entry comes first on purpose. If entries were handled one by one, an album would
    // already exist by the time the missing photo is found, so all paths have to be checked before
    // anything is created.
    const void* bad[] = {e1, e3};
    CFArrayRef badPhotos = CFArrayCreate(nullptr, bad, 2, &kCFTypeArrayCallBacks);
    CFDictionaryRef badBody = makeDict({{"photos", badPhotos}});
    EXPECT_EQ(send(QStringLiteral("send_collection"), {{"collectionName", "Other"}}, badBody),
              kVXErrBadArgument);
    // Both counts are still those of the first request: one album and one version.
    EXPECT_EQ(albums.created.size(), 1);
    EXPECT_EQ(catalog.versions.size(), 1);
    // The casts give the list a single element type. There is one release for each Create call
    // above, in any order, since containers hold references of their own.
    for (CFTypeRef r :
         {CFTypeRef(pa), CFTypeRef(pb), CFTypeRef(id), CFTypeRef(e1), CFTypeRef(e2), CFTypeRef(photos),
          CFTypeRef(body), CFTypeRef(missing), CFTypeRef(e3), CFTypeRef(badPhotos), CFTypeRef(badBody)})
        CFRelease(r);
}

TEST_F(ConduitTest, SendMetaWritesASidecarAndUsesAMappedVersionOnce) {
    const QString img = photo(QStringLiteral("IMG_2.png"));
    // Metadata with a key that would break the packet and a value that
    // needs escaping.
    CFStringRef title = str("Beach <sunset> & \"friends\""), creator = str("Ann");
    // kCFBooleanTrue is a constant of Core Foundation and is not in the release loop below. The
    // second key closes its tag early and opens another one, so it cannot be written as an element
    // name.
    CFDictionaryRef xmp =
        makeDict({{"dc:title", title}, {"dc:title><x:evil", creator}, {"xmp:Rating", kCFBooleanTrue}});
    CFDictionaryRef exif = makeDict({{"Artist", creator}});
    CFDictionaryRef plain = makeDict({{"xmp", xmp}, {"exif", exif}});

    // The photo of "send_meta" must be an existing file.
    EXPECT_EQ(send(QStringLiteral("send_meta"), {{"path", tmp.filePath("none.png")}}, plain),
              kVXErrBadArgument);
    // The name alone matches a photo that does exist in the test's folder, so it is refused for
    // being relative and not for being absent.
    EXPECT_EQ(send(QStringLiteral("send_meta"), {{"path", QStringLiteral("IMG_2.png")}}, plain),
              kVXErrBadArgument);
    EXPECT_TRUE(catalog.metafiles.isEmpty());

    ASSERT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, plain), 0);
    const QString sidecar = tmp.filePath("IMG_2.varnelx");
    ASSERT_TRUE(QFile::exists(sidecar));
    QFile f(sidecar);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray packet = f.readAll();
    // The three bytes are the UTF-8 form of U+FEFF, which the header of an XMP packet carries in
    // its "begin" attribute.
    EXPECT_TRUE(packet.startsWith("<?xpacket begin=\"\xEF\xBB\xBF\""));
    EXPECT_TRUE(packet.contains("Beach &lt;sunset&gt; &amp; &quot;friends&quot;"));
    // The entry with the malformed key is left out altogether, while the rest of the metadata is
    // still written.
    EXPECT_FALSE(packet.contains("evil"));
    EXPECT_TRUE(packet.contains("<exif:Artist>Ann</exif:Artist>"));
    // The packet is one the metadata layer can read.
    VXMetaDataRef md = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&md), 0);
    std::string merged;
    // A result of 0 means the packet was parsed, which the text searches above cannot prove.
    EXPECT_EQ(VXMetaDataMergeXMP(packet.toStdString(), md, &merged), 0);
    VXMetaDataRelease(md);
    EXPECT_EQ(catalog.sidecarUpdates, QStringList{img + QStringLiteral("|varnelx")});
    // The fake cache notes "file name|version id"; nothing follows the bar when the body belongs
    // to the photo itself.
    EXPECT_EQ(cache.stored, QStringList{QStringLiteral("IMG_2.png|")});

    // A virtual copy whose collection came first uses the mapped version
    // once; the next "send_meta" for the same id makes a new version.
    CFStringRef pi = VXQtCreateCFString(img), lr = str("VC-1");
    CFDictionaryRef entry = makeDict({{"path", pi}, {"lrId", lr}});
    const void* items[] = {entry};
    CFArrayRef photos = CFArrayCreate(nullptr, items, 1, &kCFTypeArrayCallBacks);
    CFDictionaryRef collection = makeDict({{"photos", photos}});
    // This request creates version "v1" and maps "VC-1" to it, which the next "send_meta" relies
    // on.
    ASSERT_EQ(send(QStringLiteral("send_collection"), {{"collectionName", "VC"}}, collection), 0);
    ASSERT_EQ(catalog.versions.size(), 1);
    CFDictionaryRef crs = makeDict({{"lrId", lr}});
    CFDictionaryRef copyBody = makeDict({{"xmp", xmp}, {"crs", crs}});
    ASSERT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, copyBody), 0);
    // Still one version: the metadata went to the version that the collection made, and that used
    // up the mapping.
    EXPECT_EQ(catalog.versions.size(), 1);
    EXPECT_EQ(cache.stored.last(), QStringLiteral("IMG_2.png|v1"));
    EXPECT_TRUE(catalog.merged.contains(QStringLiteral("v1"))); // the copy's version, not the photo
    EXPECT_EQ(catalog.merged.size(), 1);
    // The copy's metadata ends up in its version, so no sidecar under the copy's id may remain
    // beside the photo.
    EXPECT_FALSE(QFile::exists(tmp.filePath("IMG_2-versionVC-1.varnelx")));
    // The same body again finds no mapping any more and therefore makes "v2".
    ASSERT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, copyBody), 0);
    EXPECT_EQ(catalog.versions.size(), 2);
    EXPECT_EQ(cache.stored.last(), QStringLiteral("IMG_2.png|v2"));
    EXPECT_TRUE(catalog.merged.contains(QStringLiteral("v2")));

    // An id that would leave the photo's folder writes nothing.
    CFStringRef evil = str("../../../tmp/owned");
    CFDictionaryRef evilCrs = makeDict({{"lrId", evil}});
    CFDictionaryRef evilBody = makeDict({{"xmp", xmp}, {"crs", evilCrs}});
    // Earlier requests have already added entries, so the refusal is measured against the present
    // count and not against zero.
    const int metafiles = catalog.metafiles.size();
    EXPECT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, evilBody), kVXErrBadArgument);
    EXPECT_EQ(catalog.metafiles.size(), metafiles);
    // The one sidecar left is IMG_2.varnelx from the plain request.
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("*.varnelx")}, QDir::Files).size(), 1);

    // Before the catalog has started, the sidecar is written and the rest
    // waits; without a catalog nothing happens at all.
    catalog.ready = false;
    const int stored = cache.stored.size();
    EXPECT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, plain), 0);
    EXPECT_EQ(cache.stored.size(), stored);
    catalog.present = false;
    EXPECT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, plain), 0);
    for (CFTypeRef r :
         {CFTypeRef(title), CFTypeRef(creator), CFTypeRef(xmp), CFTypeRef(exif), CFTypeRef(plain),
          CFTypeRef(pi), CFTypeRef(lr), CFTypeRef(entry), CFTypeRef(photos), CFTypeRef(collection),
          CFTypeRef(crs), CFTypeRef(copyBody), CFTypeRef(evil), CFTypeRef(evilCrs), CFTypeRef(evilBody)})
        CFRelease(r);
}

TEST(KMFPresetSettingsData, LengthsFromAPeerAreCheckedAgainstTheBytesThatRemain) {
    // Writes a number as eight bytes with the lowest first, so le64(3) is a byte 3 followed by
    // seven zero bytes.
    auto le64 = [](uint64_t v) {
        QByteArray out;
        for (int i = 0; i < 8; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    const QByteArray tag("combined");
    // The combined form is the tag, a length, the settings, a second length and the extended data.
    // In the row near 2^64 the length is 2^64 - 3 and the settings start at offset 16. Their sum
    // wraps round to 13, which lies within the data, so a length must be compared with the bytes
    // that remain and never added to the offset first.
    const struct {
        const char* name;
        QByteArray data;
        VXResult result;
        QByteArray settings;
        QByteArray extended;
    } cases[] = {
        {"plain settings", QByteArray("plain"), 0, QByteArray("plain"), QByteArray()},
        {"combined", tag + le64(3) + "abc" + le64(2) + "xy", 0, QByteArray("abc"), QByteArray("xy")},
        {"settings length past the end", tag + le64(4) + "abc", kVXErrBadMessage, {}, {}},
        {"a length near 2^64", tag + le64(~uint64_t(0) - 2) + "abc" + le64(0), kVXErrBadMessage, {}, {}},
        {"extended length past the end", tag + le64(3) + "abc" + le64(9) + "xy", kVXErrBadMessage, {}, {}},
        {"no second length", tag + le64(3) + "abc" + "\x01\x02", kVXErrBadMessage, {}, {}},
        {"tag only", tag, kVXErrBadMessage, {}, {}},
        {"empty settings part keeps the whole data", tag + le64(0) + le64(2) + "xy", 0,
         tag + le64(0) + le64(2) + "xy", QByteArray("xy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KMFPreset* preset = nullptr;
        EXPECT_EQ(KMFPreset::createFromSettingsData(c.data, &preset), c.result);
        // A refusal must leave the pointer null, so there is nothing to release and the remaining
        // checks are skipped.
        if (c.result) {
            EXPECT_EQ(preset, nullptr);
            continue;
        }
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->settingsData(), c.settings);
        EXPECT_EQ(preset->extendedData(), c.extended);
        // What is read back writes the same form again.
        if (!c.extended.isEmpty() && c.settings != c.data) {
            // Only the "combined" row gets here. Plain data has no extended part, and the row with
            // empty settings reports the whole data as its settings, so wrapping that again would
            // not give the same bytes.
            EXPECT_EQ(preset->combinedSettingsData(), c.data);
        }
        preset->Release();
    }
}

// The defaults of the catalog and albums neighbours keep the migration's
// versions and albums in the real catalog service.
TEST_F(ConduitTest, CollectionsReachTheCatalogService) {
    QTemporaryDir store;
    VXExploreService* service = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSharedCatalog(store, &service));
    // Null puts the manager's default neighbours in place of the fixture's fakes. They work on the
    // shared service, which is why it had to be installed first.
    conduit->setCatalog(nullptr);
    conduit->setAlbums(nullptr);

    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    CFStringRef pa = VXQtCreateCFString(a), pb = VXQtCreateCFString(b), id = str("LR-9");
    CFDictionaryRef e1 = makeDict({{"path", pa}});
    CFDictionaryRef e2 = makeDict({{"path", pb}, {"lrId", id}});
    const void* items[] = {e1, e2};
    CFArrayRef photos = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
    CFDictionaryRef body = makeDict({{"photos", photos}});
    EXPECT_EQ(send(QStringLiteral("send_collection"), {{"collectionName", "Trip"}, {"collectionParent", "0"}},
                   body),
              0);
    // The same name a second time yields "Trip_1", and the parent is given by name, so it has to
    // be resolved to the album that the first request made.
    EXPECT_EQ(send(QStringLiteral("send_collection"),
                   {{"collectionName", "Trip"}, {"collectionParent", "Trip"}}, body),
              0);

    VXExploreKey trip, trip1, bKey;
    ASSERT_EQ(service->albumForName(QStringLiteral("Trip"), &trip), 0);
    ASSERT_EQ(service->albumForName(QStringLiteral("Trip_1"), &trip1), 0);
    QList<VXExploreKey> members;
    ASSERT_EQ(service->albumItems(trip, &members), 0);
    EXPECT_EQ(members.size(), 2);
    ASSERT_EQ(service->keyFromPath(VXQtPath(b), &bKey), 0);
    QList<VXExploreKey> versions;
    ASSERT_EQ(service->versionsOfPhoto(bKey, &versions), 0);
    ASSERT_EQ(versions.size(), 2); // one per collection, named v1 and v2
    QStringList names;
    for (const VXExploreKey& k : versions) {
        VXExploreBaseItem* it = nullptr;
        ASSERT_EQ(service->readCopy(k, 0, &it), 0);
        ASSERT_NE(it, nullptr);
        names << it->name();
        it->Release();
    }
    // Sorted because the order in which the service lists versions is not part of what is tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("bv1.png"), QStringLiteral("bv2.png")}));
    VXExploreBaseItem* album = nullptr;
    ASSERT_EQ(service->readCopy(trip1, 0, &album), 0);
    ASSERT_NE(album, nullptr);
    // The stored parent is the id of the first album and not the name from the request.
    EXPECT_EQ(album->parentGuid(), trip.value());
    album->Release();

    // "open_browse" adds its folders to the catalog.
    QTemporaryDir folder;
    // Without the fixture's host the default one handles the folders and can reach the real
    // catalog; the fake would only record them.
    conduit->setHost(nullptr);
    EXPECT_EQ(send(QStringLiteral("open_browse"), {{"folder", QStringList{folder.path()}}}), 0);
    conduit->setHost(&host);
    VXExploreKey folderKey;
    EXPECT_EQ(service->keyFromPath(VXQtPath(folder.path(), true), &folderKey), 0);

    for (CFTypeRef r : {CFTypeRef(pa), CFTypeRef(pb), CFTypeRef(id), CFTypeRef(e1), CFTypeRef(e2),
                        CFTypeRef(photos), CFTypeRef(body)})
        CFRelease(r);
    service->shutdown();
    VXExploreService::setSharedInstance(nullptr);
}

// "send_meta" with the application's own neighbours: the real catalog takes
// the metadata from the sidecar (a virtual copy's version from its own
// sidecar, which then goes), and the real migration cache keeps the body.
TEST_F(ConduitTest, SendMetaReachesTheCatalogAndTheMigrationCache) {
    QTemporaryDir store;
    VXExploreService* service = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSharedCatalog(store, &service));
    conduit->setCatalog(nullptr);
    conduit->setAlbums(nullptr);
    conduit->setMigrationCache(nullptr);
    // "send_meta" writes just the sidecar until the catalog has started, so everything checked
    // below depends on this.
    ASSERT_TRUE(service->isStartupComplete());

    const QString img = photo(QStringLiteral("IMG_5.png"));
    // Copies the metadata out before the item is released. If the read fails, the empty metadata
    // returned makes the caller's comparisons fail instead of touching a null item.
    auto metadataOf = [&](const VXExploreKey& key) {
        VXExploreBaseItem* it = nullptr;
        EXPECT_EQ(service->readCopy(key, 0, &it), 0);
        VXExploreMetadata m;
        if (it) {
            m = it->metadata();
            it->Release();
        }
        return m;
    };

    // A photo: the camera of the "exif" domain and the orientation of the
    // "xmp" domain land in the catalog item; the sidecar stays beside it.
    CFStringRef make = str("Canon"), model = str("EOS R5"), copyModel = str("EOS R6"), lr = str("VC-9");
    int six = 6;
    CFNumberRef orientation = CFNumberCreate(nullptr, kCFNumberIntType, &six);
    CFDictionaryRef exif = makeDict({{"Make", make}, {"Model", model}});
    CFDictionaryRef xmp = makeDict({{"tiff:Orientation", orientation}});
    CFDictionaryRef plain = makeDict({{"exif", exif}, {"xmp", xmp}});
    ASSERT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, plain), 0);
    VXExploreKey photoKey;
    ASSERT_EQ(service->keyFromPath(VXQtPath(img), &photoKey), 0);
    VXExploreMetadata m = metadataOf(photoKey);
    EXPECT_EQ(m.make, QStringLiteral("Canon"));
    EXPECT_EQ(m.model, QStringLiteral("EOS R5"));
    EXPECT_EQ(m.orientation, 6);
    EXPECT_TRUE(QFile::exists(tmp.filePath("IMG_5.varnelx")));
    SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance();
    ASSERT_TRUE(cache->isPathCached(VXQtPath(img)));
    QFile meta(cache->metaFilePath(img).toString());
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    EXPECT_TRUE(meta.readAll().contains("EOS R5"));
    EXPECT_TRUE(meta.fileName().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));

    // A virtual copy without a collection: a new version takes the photo's
    // metadata and then its own sidecar's, which is deleted; the cache keys
    // the body by the version's id.
    CFDictionaryRef copyXmp = makeDict({{"tiff:Model", copyModel}});
    CFDictionaryRef crs = makeDict({{"lrId", lr}});
    CFDictionaryRef copyBody = makeDict({{"xmp", copyXmp}, {"crs", crs}});
    ASSERT_EQ(send(QStringLiteral("send_meta"), {{"path", img}}, copyBody), 0);
    QList<VXExploreKey> versions;
    ASSERT_EQ(service->versionsOfPhoto(photoKey, &versions), 0);
    ASSERT_EQ(versions.size(), 1);
    m = metadataOf(versions.first());
    EXPECT_EQ(m.make, QStringLiteral("Canon"));
    EXPECT_EQ(m.model, QStringLiteral("EOS R6"));
    // The copy's model must not flow back into the photo.
    EXPECT_EQ(metadataOf(photoKey).model, QStringLiteral("EOS R5"));
    EXPECT_FALSE(QFile::exists(tmp.filePath("IMG_5-versionVC-9.varnelx")));
    VXExploreBaseItem* version = nullptr;
    ASSERT_EQ(service->readCopy(versions.first(), 0, &version), 0);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(cache->isCached(version->guid()));
    // The lookup goes by the version's guid, but the file is named after the photo and the peer's
    // id.
    EXPECT_TRUE(cache->metaFilePath(version->guid()).filename() == QStringLiteral("IMG_5-VC-9.varnelmeta"));
    version->Release();

    for (CFTypeRef r : {CFTypeRef(make), CFTypeRef(model), CFTypeRef(copyModel), CFTypeRef(lr),
                        CFTypeRef(orientation), CFTypeRef(exif), CFTypeRef(xmp), CFTypeRef(plain),
                        CFTypeRef(copyXmp), CFTypeRef(crs), CFTypeRef(copyBody)})
        CFRelease(r);
    service->shutdown();
    VXExploreService::setSharedInstance(nullptr);
}
