// Album files and the album manager: the file format written and read back,
// damaged files of every kind, escaped names, the listing rules, and the
// import into and export from a real catalog in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "albumstestsupport.h"
#include "bralbum.h"
#include "bralbumitem.h"
#include "bralbummgr.h"
#include "log_capture.h"
#include "unprivileged.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXBookmark.h"

namespace {

// Makes the hex text under which an album file stores a path. QByteArray::toHex() gives lower-case
// digits, so the result can be searched for in a written file as well as put into a hand-made one.
// The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
QString bookmarkHex(const QString& path) {
    VXBookmark* bookmark = nullptr;
    EXPECT_EQ(VXBookmark::create(path, false, &bookmark), kVXNoErr);
    const QString hex = QString::fromLatin1(bookmark->save().toHex());
    // Gives up the reference that create() handed out; the hex text is a string of its own by
    // then.
    bookmark->Release();
    return hex;
}

// One photo record of an album file. Neither argument is checked or escaped, which lets the
// damaged rows pass text that is no hex, an empty path or a date that does not parse.
QString entry(const QString& hex, const QString& date) {
    return QStringLiteral("<dict><key>AlbumPhotoPathKey</key><string>%1</string>"
                          "<key>AlbumPhotoAddDate</key><string>%2</string></dict>")
        .arg(hex, date);
}

// The body goes in as it stands, so the caller passes finished markup and must have escaped any
// text inside it.
QString plist(const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">%1</plist>\n")
        .arg(body);
}

} // namespace

// Adds nothing to the base fixture, which supplies the catalog, the sample photos and the albums
// folder; the class gives these tests a suite name of their own.
class AlbumFiles : public AlbumCatalogTest {};

TEST_F(AlbumFiles, WrittenFileListsPhotosInOrderAndReadsBackTheSame) {
    auto* album = new BRAlbum();
    // The ampersand and angle brackets must be escaped in XML. Reading the same name back shows
    // that writing and reading treat them as a matching pair.
    album->setName(QStringLiteral("Trip & <Friends>"));
    album->setPublished(true);
    // Text dates carry whole seconds. Fixed dates without milliseconds therefore compare equal
    // after the round trip, where the current time might not.
    const QDateTime first = QDateTime::fromString(QStringLiteral("Sat Jun 1 10:00:00 2019"), Qt::TextDate);
    const QDateTime second = QDateTime::fromString(QStringLiteral("Sun Jun 2 11:30:15 2019"), Qt::TextDate);
    // Photo 1 goes in before photo 0, so the order of adding can be told apart from an order by
    // path or number.
    album->addPath(VXQtPath(photoPath(1)), first);
    album->addPath(VXQtPath(photoPath(0)), second);
    album->addPath(VXQtPath(photoPath(1)), second); // present: its date stays
    album->addPath(VXQtPath(), second);             // empty: nothing
    const QString file = albumsDir() + "/written.album";
    QDir().mkpath(albumsDir());
    ASSERT_EQ(album->save(VXQtPath(file)), kVXNoErr);
    album->Release();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    // indexOf() answers -1 for missing text. With a at least 0 and b greater than a, both photos
    // are in the file and photo 1 comes first.
    const int a = text.indexOf(bookmarkHex(photoPath(1)));
    const int b = text.indexOf(bookmarkHex(photoPath(0)));
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    // The pattern stays inside one string element because it stops at the next angle bracket. It
    // matches if a stored path holds an upper-case hex digit, so the files must keep to lower
    // case.
    EXPECT_FALSE(text.contains(QRegularExpression("<key>AlbumPhotoPathKey</key>\\s*<string>[^<]*[A-F]")));
    EXPECT_TRUE(text.contains(first.toString(Qt::TextDate)));
    // A finished save leaves no file with the .tmp suffix beside the album.
    EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));

    auto* back = new BRAlbum();
    ASSERT_EQ(back->read(VXQtPath(file)), kVXNoErr);
    EXPECT_EQ(back->name(), QStringLiteral("Trip & <Friends>"));
    EXPECT_TRUE(back->published());
    // The list receives pointers to the album's own items, which is why a look-up by path further
    // down can be compared by pointer. The test does not release them, and they are not used after
    // the album has been released.
    QList<BRAlbumItem*> items;
    back->items(items);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->path().toString(), photoPath(1));
    EXPECT_EQ(items[0]->addDate(), first);
    EXPECT_EQ(items[1]->path().toString(), photoPath(0));
    EXPECT_EQ(items[1]->addDate(), second);
    EXPECT_EQ(back->itemForPath(VXQtPath(photoPath(0))), items[1]);
    // Removing the same path twice answers true, then false, and the count drops from 2 to 1 just
    // once.
    EXPECT_TRUE(back->removePath(VXQtPath(photoPath(1))));
    EXPECT_FALSE(back->removePath(VXQtPath(photoPath(1))));
    EXPECT_EQ(back->count(), 1);
    back->Release();
}

// Damaged and unusual files: a result code or an album with what could be
// read, never a crash.
TEST_F(AlbumFiles, DamagedFilesReadAsFarAsTheyGo) {
    // Two entries with readable bookmarks. The second has a date that does not parse, which must
    // not cost the photo its place in the album.
    const QString good = entry(bookmarkHex(photoPath(0)), "Sat Jun 1 10:00:00 2019");
    const QString other = entry(bookmarkHex(photoPath(2)), "not a date");
    // Puts the photo list before the name and adds a key the format does not use, so reading may
    // depend neither on key order nor on a closed set of keys.
    const QString listed = QStringLiteral("<dict><key>AlbumPhotoList</key><array>%1</array>"
                                          "<key>AlbumName</key><string>N</string>"
                                          "<key>Extra</key><integer>4</integer></dict>");
    // One damaged file with what read() must answer, how many photos must survive, and whether the
    // log must tell that no dictionary could be made.
    struct Row {
        const char* what;
        QByteArray bytes;
        VXResult result;
        int photos;
        bool logsDictionary;
    };
    // Entities that expand into one another: 16 characters in a, 160 in b, 1600 in c, and four
    // uses of c make 6400. The row expects no dictionary from such a file, so the name is not read
    // either.
    const QByteArray entities =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<plist version=\"1.0\"><dict><key>AlbumName</key><string>&c;&c;&c;&c;</string></dict></plist>";
    // Damaged content is not an error for read(): the rows all expect kVXNoErr, and the photo
    // count and the log line tell the cases apart. In the bad hex row three entries go in, one
    // with text that is no hex, one with an empty path and one good, and a count of 1 remains.
    const std::vector<Row> rows = {
        {"not xml", "\x01\x02 garbage", kVXNoErr, 0, true},
        {"empty", "", kVXNoErr, 0, true},
        {"array root", plist("<array><string>x</string></array>").toUtf8(), kVXNoErr, 0, true},
        {"keys in another order, extra key", plist(listed.arg(good + other)).toUtf8(), kVXNoErr, 2, false},
        {"bad hex first, good after",
         plist(listed.arg(entry("zz-not-hex", "x") + entry("", "x") + good)).toUtf8(), kVXNoErr, 1, false},
        {"bad last entry does not stop the album", plist(listed.arg(good + entry("00ff00", "x"))).toUtf8(),
         kVXNoErr, 1, false},
        {"entry without path key, entry that is no dictionary",
         plist(listed.arg("<dict><key>AlbumPhotoAddDate</key><string>x</string></dict><string>s</string>" +
                          good))
             .toUtf8(),
         kVXNoErr, 1, false},
        {"photo list of another type",
         plist("<dict><key>AlbumPhotoList</key><string>x</string></dict>").toUtf8(), kVXNoErr, 0, false},
        {"entity laden", entities, kVXNoErr, 0, true},
        {"deeply nested",
         plist(QString("<array>").repeated(5000) + QString("</array>").repeated(5000)).toUtf8(), kVXNoErr, 0,
         true},
    };
    QDir().mkpath(albumsDir());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = albumsDir() + "/damaged.album";
        QFile out(file);
        // The rows share one file name. Truncating makes sure that no bytes of a longer earlier
        // row remain behind a shorter one.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(row.bytes);
        out.close();
        // Made anew for each row and before read(), so a message from an earlier row cannot
        // satisfy this one.
        scalora_test::LogCapture log;
        auto* album = new BRAlbum();
        EXPECT_EQ(album->read(VXQtPath(file)), row.result);
        EXPECT_EQ(album->count(), row.photos);
        EXPECT_EQ(log.contains("BRAlbum::read() did not create the dictionary from the xml."),
                  row.logsDictionary);
        album->Release();
    }
    auto* album = new BRAlbum();
    // The photo whose date is not in text-date form stays, undated.
    QFile out(albumsDir() + "/dated.album");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(plist(listed.arg(other)).toUtf8());
    out.close();
    ASSERT_EQ(album->read(VXQtPath(albumsDir() + "/dated.album")), kVXNoErr);
    QList<BRAlbumItem*> items;
    album->items(items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0]->addDate().isValid());
    album->Release();
}

TEST_F(AlbumFiles, MissingAndHugeFilesAnswerCodes) {
    auto* album = new BRAlbum();
    // Unlike damaged content, a missing file is an error. The test leaves open which code comes
    // back.
    EXPECT_NE(album->read(VXQtPath(albumsDir() + "/none.album")), kVXNoErr);
    QDir().mkpath(albumsDir());
    QFile huge(albumsDir() + "/huge.album");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Sets the size to one byte above the limit without writing that much data. The refusal must
    // leave the album empty.
    ASSERT_TRUE(huge.resize(BRAlbum::kMaxFileBytes + 1));
    huge.close();
    EXPECT_EQ(album->read(VXQtPath(albumsDir() + "/huge.album")), kVXErrBadArgument);
    EXPECT_EQ(album->count(), 0);
    album->Release();
}

TEST_F(AlbumFiles, FailedWriteLeavesTheOldFile) {
    QDir().mkpath(albumsDir());
    const QString file = albumsDir() + "/kept.album";
    auto* album = new BRAlbum();
    album->setName("Kept");
    album->addPath(VXQtPath(photoPath(0)), QDateTime::currentDateTime());
    ASSERT_EQ(album->save(VXQtPath(file)), kVXNoErr);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    // Changes the album in memory, so a save that reached the file after all would make its bytes
    // differ from those kept in before.
    album->addPath(VXQtPath(photoPath(1)), QDateTime::currentDateTime());
    // The folder gets a new owner and then loses its write permission, so that user can list and
    // enter it but cannot create or rename files in it.
    scalora_test::handToUnprivilegedUser(albumsDir().toStdString());
    QFile::setPermissions(albumsDir(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
        // Permission bits do not hold back a process running as root, so the save runs under
        // another user. The block ends that identity before the permissions are changed back and
        // the file is read again.
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        EXPECT_EQ(album->save(VXQtPath(file)), kVXErrFileWrite);
    }
    QFile::setPermissions(albumsDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    // A missing parent folder gives the same code as a folder that cannot be written; save() does
    // not create folders on the way.
    EXPECT_EQ(album->save(VXQtPath(albumsDir() + "/no/such/folder/x.album")), kVXErrFileWrite);
    album->Release();
}

TEST_F(AlbumFiles, NamesStayInsideTheAlbumsFolder) {
    BRAlbumMgr* mgr = BRAlbumMgr::instance();
    VXQtPath folder;
    ASSERT_EQ(mgr->albumsFolder(folder), kVXNoErr);
    EXPECT_EQ(QDir::cleanPath(folder.toString()), QDir::cleanPath(albumsDir()));
    // An album name and the file name it must turn into.
    struct Row {
        QString name;
        QString file;
    };
    // Separators, control characters, leading dots and the percent sign become a percent sign with
    // two hex digits, while a dot further in stays: "a.b" keeps it, ".hidden" does not. Escaping
    // the percent sign itself keeps the way back unambiguous, as "100%" becomes "100%25". The zero
    // character is added as a QChar because a plain literal would end there.
    const std::vector<Row> rows = {
        {"Trip", "Trip.album"},
        {"Sommer 2019 – Ünterwegs", "Sommer 2019 – Ünterwegs.album"},
        {"a.b", "a.b.album"},
        {"../x", "%2E%2E%2Fx.album"},
        {"..", "%2E%2E.album"},
        {".", "%2E.album"},
        {".hidden", "%2Ehidden.album"},
        {"a\\b", "a%5Cb.album"},
        {QString("x") + QChar(0) + "y", "x%00y.album"},
        {"tab\there\n", "tab%09here%0A.album"},
        {"100%", "100%25.album"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        VXQtPath path;
        ASSERT_EQ(mgr->albumPath(row.name, path), kVXNoErr);
        EXPECT_EQ(path.filename(), row.file);
        // Compares the cleaned parent folder as well as the file name, so a name that climbed out
        // of the folder would show here.
        EXPECT_EQ(QDir::cleanPath(QFileInfo(path.toString()).absolutePath()), QDir::cleanPath(albumsDir()));
        // The escaping must be reversible, since the album's name is recovered from its file name.
        EXPECT_EQ(BRAlbumMgr::albumNameFromPath(path), row.name);
    }
    // Filled beforehand to show that a refused empty name leaves the output path alone.
    VXQtPath untouched(QStringLiteral("/kept"));
    EXPECT_EQ(mgr->albumPath(QString(), untouched), kVXErrBadArgument);
    EXPECT_EQ(untouched.toString(), QStringLiteral("/kept"));
    // The suffix must match in full and something must stand before it; otherwise the answer is an
    // empty name.
    EXPECT_EQ(BRAlbumMgr::albumNameFromPath(VXQtPath("/a/Trip.albums")), QString());
    EXPECT_EQ(BRAlbumMgr::albumNameFromPath(VXQtPath("/a/.album")), QString());
    CFRef<CFStringRef> trash(BRAlbumMgr::trashFolderName());
    EXPECT_EQ(VXQtStringFromCF(trash.get()), QStringLiteral("__trash__"));
}

TEST_F(AlbumFiles, ListingSortsIgnoringCaseAndSkipsTrashAndOtherFiles) {
    BRAlbumMgr* mgr = BRAlbumMgr::instance();
    QList<VXQtPath> none;
    ASSERT_EQ(mgr->albumFiles(none), kVXNoErr); // no folder yet
    EXPECT_TRUE(none.isEmpty());
    QDir().mkpath(albumsDir() + "/__trash__");
    // A folder that carries the album suffix. It must not be listed, so the suffix alone does not
    // make an album file.
    QDir().mkpath(albumsDir() + "/folder.album");
    // Empty files will do, because listing does not read them. Of these, ".album" has no name
    // before the suffix and T.album lies in the trash folder, which leaves two.
    for (const char* name : {"b.album", "A.album", "notes.txt", ".album", "__trash__/T.album"}) {
        QFile f(albumsDir() + "/" + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QList<VXQtPath> files;
    ASSERT_EQ(mgr->albumFiles(files), kVXNoErr);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].filename(), QStringLiteral("A.album"));
    EXPECT_EQ(files[1].filename(), QStringLiteral("b.album"));
}

TEST_F(AlbumFiles, WritingAnAlbumKeepsTheFilesDatesAndPublishedMark) {
    // A file from an earlier run: the manager has not cached this name yet.
    const QString name = "Kept " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    BRAlbumMgr* mgr = BRAlbumMgr::instance();
    VXQtPath file;
    ASSERT_EQ(mgr->albumPath(name, file), kVXNoErr);
    QDir().mkpath(albumsDir());
    const QDateTime old = QDateTime::fromString(QStringLiteral("Sat Jun 1 10:00:00 2019"), Qt::TextDate);
    {
        // The file on disk is published and holds photos 0 and 2 with an old date, while the
        // catalog album made below holds photos 0 and 1. The overlap shows what is taken from
        // which side.
        auto* earlier = new BRAlbum();
        earlier->setName(name);
        earlier->setPublished(true);
        earlier->addPath(VXQtPath(photoPath(0)), old);
        earlier->addPath(VXQtPath(photoPath(2)), old);
        ASSERT_EQ(earlier->save(file), kVXNoErr);
        earlier->Release();
    }
    const VXExploreKey album = makeAlbum(name, VXExploreKey(), {keyOf(0), keyOf(1)});
    // One second of slack, because the date in the file has lost its milliseconds: a photo added
    // at 10:00:00.700 reads back as 10:00:00, which is before the moment the test began.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_EQ(mgr->writeAlbum(album, catalog()), kVXNoErr);
    auto* back = new BRAlbum();
    ASSERT_EQ(back->read(file), kVXNoErr);
    EXPECT_TRUE(back->published());
    QList<BRAlbumItem*> items;
    back->items(items);
    ASSERT_EQ(items.size(), 2); // photo 2 left the catalog album
    EXPECT_EQ(items[0]->path().toString(), photoPath(0));
    // Photo 0 was in the file already and keeps its date; photo 1 is new to it and gets the time
    // of the write.
    EXPECT_EQ(items[0]->addDate(), old);
    EXPECT_EQ(items[1]->path().toString(), photoPath(1));
    EXPECT_GE(items[1]->addDate(), before);
    back->Release();

    // A second write of the same album keeps them again.
    ASSERT_EQ(catalog()->removeItemsFromAlbum(album, {keyOf(1)}), kVXNoErr);
    ASSERT_EQ(mgr->writeAlbum(album, catalog()), kVXNoErr);
    back = new BRAlbum();
    ASSERT_EQ(back->read(file), kVXNoErr);
    // The list still holds two pointers into the released album. A size of 1 shows that items()
    // replaces the content instead of adding to it.
    back->items(items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->addDate(), old);
    back->Release();

    // A fresh GUID that belongs to no catalog album is answered with 1030.
    EXPECT_EQ(mgr->writeAlbum(VXExploreKey(QUuid::createUuid().toString(), VXExploreKey::kOriginCatalog,
                                           kVXExploreItemStaticAlbum),
                              catalog()),
              1030);
}

TEST_F(AlbumFiles, ReadingAFileCataloguesItsPhotosAndSkipsGoneOnes) {
    const QString outside = mDir.path() + "/elsewhere/deeper";
    ASSERT_TRUE(QDir().mkpath(outside));
    // The copy has a path the catalog has not seen, so reading the album file has to catalogue it
    // first.
    ASSERT_TRUE(QFile::copy(photoPath(0), outside + "/new.jpg"));
    auto* file = new BRAlbum();
    file->setName("F");
    const QDateTime now = QDateTime::currentDateTime();
    file->addPath(VXQtPath(photoPath(1)), now);
    file->addPath(VXQtPath(outside + "/new.jpg"), now);
    // No file was ever made at this path. Its entry is skipped and the import still succeeds with
    // the other two.
    file->addPath(VXQtPath(mDir.path() + "/gone.jpg"), now);
    QDir().mkpath(albumsDir());
    const QString path = albumsDir() + "/F.album";
    ASSERT_EQ(file->save(VXQtPath(path)), kVXNoErr);
    file->Release();

    const VXExploreKey target = makeAlbum("Target", VXExploreKey(), {});
    VXExploreAlbum* album = readAlbum(target);
    ASSERT_EQ(BRAlbumMgr::instance()->readAlbum(album, VXQtPath(path), catalog(), nullptr), kVXNoErr);
    album->Release();
    const QList<VXExploreKey> members = membersOf(target);
    // Members follow the order in the file, with the missing photo leaving no gap.
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].value(), keyOf(1).value());
    EXPECT_EQ(members[1].value(), keyOfPath(outside + "/new.jpg").value());
    EXPECT_TRUE(membershipOf(keyOfPath(outside + "/new.jpg")).contains(target.value()));

    // A failing catalog write: nothing joins the album.
    const VXExploreKey second = makeAlbum("Second", VXExploreKey(), {});
    album = readAlbum(second);
    // Makes the catalog's update of this one album fail.
    failWrites("update", second.value());
    EXPECT_EQ(BRAlbumMgr::instance()->readAlbum(album, VXQtPath(path), catalog(), nullptr), kVXErrDiskFull);
    clearFaults();
    album->Release();
    EXPECT_TRUE(membersOf(second).isEmpty());
    // Photo 1 is still a member of the first album alone, so the failed import left no half-made
    // link on the photo's side either.
    EXPECT_TRUE(membershipOf(keyOf(1)) == QStringList{target.value()});
}
