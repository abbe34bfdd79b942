// The file layer: copies land whole or not at all, moves and renames never
// replace, deletes never follow links, cross-device moves and cancels leave
// every file exactly once, and the codes and texts callers test.

#include "file_fixture.h"
#include "vx/framework/VXQtErrorText.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/os/VXFileSys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_capture.h"
#include "unprivileged.h"

namespace {

using testfiles::read;
using testfiles::write;

// Fills a buffer with repeatable bytes, so a chunk that is lost, doubled or swapped shows up in a
// comparison. i * 131 alone would repeat after 256 bytes; adding i / 977 stretches that to 977 *
// 256 = 250112 bytes, which divides no power of two, so blocks a power of two apart differ. At the
// largest size used here, 4 MiB, the product is about 549 million and still fits an int.
QByteArray pattern(int size) {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 977) & 0xff);
    return data;
}

// Every entry below the folder, hidden ones included, as relative paths.
QStringList tree(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    // System is needed for dangling links, which Qt leaves out of a listing otherwise. Sorting by
    // name gives the fixed order the expected lists below rely on. A folder that doesn't exist
    // gives an empty list, the same as an empty one.
    for (const QFileInfo& i : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        out << i.fileName();
        // isDir() follows links, so the second test keeps a link to a folder as a single name.
        // Without it the lists would show the link's target as if it lay inside, and a link to a
        // parent would recurse.
        if (i.isDir() && !i.isSymLink())
            for (const QString& sub : tree(i.filePath()))
                out << i.fileName() + "/" + sub;
    }
    return out;
}

// Installs a fault hook for one scope and clears it on the way out, also when an ASSERT returns
// early from the test. The destructor sets an empty hook and doesn't bring back an earlier one, so
// these scopes must not be nested.
struct FaultScope {
    explicit FaultScope(VXFileSys::FaultHook hook) { VXFileSys::setFaultHook(std::move(hook)); }
    ~FaultScope() { VXFileSys::setFaultHook({}); }
};

class FileLayer : public ::testing::Test {
protected:
    // Joins the name to the test's folder and creates nothing.
    QString path(const QString& rel) const { return mDir.path() + "/" + rel; }
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder of
    // its own, which QTemporaryDir removes at the end. With the environment variable unset the
    // template would begin at the root directory.
    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/layer-XXXXXX"};
};

} // namespace

TEST_F(FileLayer, CopyKeepsBytesPermissionsAndTimesAndLeavesNoTemporaryName) {
    // The extra 17 bytes make the last chunk a short one for any power-of-two chunk size above 16
    // bytes.
    const QByteArray data = pattern(3 * 1024 * 1024 + 17);
    const QString src = path("src/a\nb%c.jpg"); // a newline and "%" are names like any other
    write(src, data);
    ASSERT_EQ(::chmod(QFile::encodeName(src), 0640), 0);
    // The first entry is the access time, the second the modification time. They are set after the
    // contents are written, because writing would move the modification time to now.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src), old, 0), 0);
    QDir().mkpath(path("dst"));

    ASSERT_EQ(VXQtPathUtils::copyFile(VXQtPath(src), VXQtPath(path("dst/a\nb%c.jpg"))), kVXNoErr);
    EXPECT_EQ(read(path("dst/a\nb%c.jpg")), data);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("dst/a\nb%c.jpg")), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions together with the
    // setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // The full listing, hidden names included, must hold the target alone, so a leftover temporary
    // file would fail here.
    EXPECT_EQ(tree(path("dst")), QStringList{"a\nb%c.jpg"});
}

TEST_F(FileLayer, CopyMoveAndCreateNeverReplaceWhatStandsAtTheTarget) {
    write(path("src.jpg"), "source");
    write(path("file.jpg"), "kept");
    QDir().mkpath(path("folder/inner"));
    // The link points at nothing, so an existence check that follows links would call this name
    // free. The target is taken all the same.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling"))), 0);
    for (const char* target : {"file.jpg", "folder", "dangling"}) {
        SCOPED_TRACE(target);
        // The refusal must not depend on how the copy is written or who syncs it, so all three
        // modes run against each kind of target.
        for (auto durability : {VXQtPathUtils::Durability::kSynced, VXQtPathUtils::Durability::kCallerSyncs,
                                VXQtPathUtils::Durability::kPrivateCallerSyncs})
            EXPECT_EQ(
                VXQtPathUtils::copyFile(VXQtPath(path("src.jpg")), VXQtPath(path(target)), {}, durability),
                kVXErrFileExists);
        EXPECT_EQ(VXQtPathUtils::moveFile(VXQtPath(path("src.jpg")), VXQtPath(path(target))),
                  kVXErrFileExists);
        // Creating a folder where a folder already stands counts as a clash too, not as success.
        EXPECT_EQ(VXQtPathUtils::createFolder(VXQtPath(path(target))), kVXErrFileExists);
    }
    EXPECT_EQ(read(path("src.jpg")), "source");
    EXPECT_EQ(read(path("file.jpg")), "kept");
    EXPECT_TRUE(QFileInfo(path("folder/inner")).isDir());
    // The list also shows that nothing was written through the dangling link: a file called
    // "nowhere" would appear here.
    EXPECT_EQ(tree(mDir.path()), (QStringList{"dangling", "file.jpg", "folder", "folder/inner", "src.jpg"}));
}

// Also a copy written straight under its name into a private folder: what a
// failure leaves of it goes.
TEST_F(FileLayer, CancelAndInjectedFailuresLeaveNoPartialFile) {
    write(path("big.raw"), pattern(4 * 1024 * 1024));
    QDir().mkpath(path("dst"));
    for (auto durability :
         {VXQtPathUtils::Durability::kSynced, VXQtPathUtils::Durability::kPrivateCallerSyncs}) {
        // Counts the calls of the cancel callback. The first answer is false and lets the copy go
        // on, the second is true and stops it.
        int asked = 0;
        // A cancel seen after the first chunk.
        EXPECT_EQ(VXQtPathUtils::copyFile(
                      VXQtPath(path("big.raw")), VXQtPath(path("dst/big.raw")), [&] { return ++asked > 1; },
                      durability),
                  kVXErrCancelled);
        // Exactly two questions mean that the copy did not ask again once it had been told to
        // stop.
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(tree(path("dst")).isEmpty());

        struct Case {
            const char* step;
            int err;
            VXResult code;
        };
        // Two different errors on the write step show that the result comes from the errno and not
        // from the step that failed.
        for (const Case& c : {Case{"write", ENOSPC, kVXErrDiskFull}, Case{"read", EIO, kVXErrIODevice},
                              Case{"write", EACCES, kVXErrAccessDenied}}) {
            SCOPED_TRACE(c.step);
            int chunks = 0;
            // The hook returns the errno to inject, or 0 to let the step proceed. The counter
            // moves only when the step's name matches, so the second write or read fails, at a
            // point where the copy is already under way. The scope ends with each case, which
            // leaves the next case and the last copy free of faults.
            FaultScope fault([&](const char* step, const std::string&) {
                return std::string(step) == c.step && ++chunks == 2 ? c.err : 0;
            });
            EXPECT_EQ(VXQtPathUtils::copyFile(VXQtPath(path("big.raw")), VXQtPath(path("dst/big.raw")), {},
                                              durability),
                      c.code);
            EXPECT_TRUE(tree(path("dst")).isEmpty());
        }
    }
    // Neither the cancels nor the failures may have cost the source any of its bytes.
    EXPECT_EQ(read(path("big.raw")).size(), 4 * 1024 * 1024);
    // Written straight under its name, with the source's bytes, mode and times.
    ASSERT_EQ(::chmod(QFile::encodeName(path("big.raw")), 0640), 0);
    // The same target name works now because the failed attempts left nothing there that would
    // count as an existing file.
    ASSERT_EQ(VXQtPathUtils::copyFile(VXQtPath(path("big.raw")), VXQtPath(path("dst/big.raw")), {},
                                      VXQtPathUtils::Durability::kPrivateCallerSyncs),
              kVXNoErr);
    EXPECT_EQ(read(path("dst/big.raw")), read(path("big.raw")));
    EXPECT_EQ(QFileInfo(path("dst/big.raw")).lastModified(), QFileInfo(path("big.raw")).lastModified());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("dst/big.raw")), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileLayer, CrossDeviceMoveCopiesThenRemovesAndACancelKeepsTheSource) {
    write(path("src/shoot/a.jpg"), "a");
    write(path("src/shoot/deep/b.CR2"), pattern(3 * 1024 * 1024));
    write(path("outside/keep.txt"), "outside");
    // A link to a folder outside the moved tree: following it would copy that folder's file, or
    // delete it when the source is removed.
    ASSERT_EQ(::symlink(QFile::encodeName(path("outside")), QFile::encodeName(path("src/shoot/link"))), 0);
    QDir().mkpath(path("dst"));
    const std::string source = QFile::encodeName(path("src/shoot")).toStdString();
    // Makes one file system look like two by failing the rename of the source folder with EXDEV.
    // This hook refuses every rename reported for that path, not just the first, and the second
    // move below must still succeed.
    FaultScope exdev([&](const char* step, const std::string& p) {
        return std::string(step) == "rename" && p == source ? EXDEV : 0;
    });

    // The first two questions get false and the third gets true, so the cancel arrives after the
    // move has begun its work.
    int asked = 0;
    EXPECT_EQ(VXQtPathUtils::moveFile(VXQtPath(path("src/shoot")), VXQtPath(path("dst/shoot")),
                                      [&] { return ++asked > 2; }),
              kVXErrCancelled);
    EXPECT_TRUE(tree(path("dst")).isEmpty());
    // The source must be complete after the cancel, which means nothing in it may be removed
    // before the copying is done.
    EXPECT_EQ(tree(path("src/shoot")), (QStringList{"a.jpg", "deep", "deep/b.CR2", "link"}));

    ASSERT_EQ(VXQtPathUtils::moveFile(VXQtPath(path("src/shoot")), VXQtPath(path("dst/shoot"))), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(path("src/shoot")));
    EXPECT_EQ(tree(path("dst")),
              (QStringList{"shoot", "shoot/a.jpg", "shoot/deep", "shoot/deep/b.CR2", "shoot/link"}));
    // The link arrives as a link. Its target's file is absent from the list above, and it must
    // still be readable in its own place.
    EXPECT_TRUE(QFileInfo(path("dst/shoot/link")).isSymLink());
    EXPECT_EQ(read(path("dst/shoot/deep/b.CR2")), pattern(3 * 1024 * 1024));
    EXPECT_EQ(read(path("outside/keep.txt")), "outside");
}

// A folder moved across devices is emptied at its source under one of the
// application's hidden temporary names, so a kill meanwhile leaves no
// half-emptied folder where the photos were; a file that cannot go is back
// under its own name afterwards, and no temporary stays.
TEST_F(FileLayer, CrossDeviceFolderMoveEmptiesTheSourceUnderATemporaryNameAndWhatStaysKeepsItsPlace) {
    write(path("src/trip/a.jpg"), "a");
    write(path("src/trip/sub/c.jpg"), "c");
    QDir().mkpath(path("dst"));
    const std::string source = QFile::encodeName(path("src/trip")).toStdString();
    const std::string stuck = QFile::encodeName(path("src/trip/sub/c.jpg")).toStdString();
    // Tells two renames of the same folder apart. The first fails with EXDEV and forces a copy;
    // the second, which puts the source under its temporary name, is let through.
    int renames = 0;
    QStringList seenWhileEmptying;
    // Each unlink takes a new listing of the source's parent before it goes ahead or fails, so the
    // last listing is the one checked. The stuck file is matched by its original path, although
    // the listing shows its folder under another name at that moment.
    FaultScope faults([&](const char* step, const std::string& p) {
        if (std::string(step) == "rename" && p == source) return ++renames == 1 ? EXDEV : 0;
        if (std::string(step) != "unlink") return 0;
        seenWhileEmptying = tree(path("src"));
        return p == stuck ? EACCES : 0;
    });
    VXQtPathUtils::LeftBehind left;
    // The move reports its own code here: the target is complete, but something could not be
    // removed from the source. The list receives what stayed.
    EXPECT_EQ(VXQtPathUtils::moveFile(VXQtPath(path("src/trip")), VXQtPath(path("dst/trip")), {}, &left),
              kVXErrMovedLeftFiles);
    ASSERT_FALSE(seenWhileEmptying.isEmpty());
    EXPECT_FALSE(seenWhileEmptying.contains("trip")) << seenWhileEmptying.join(", ").toStdString();
    // The temporary name starts with a dot and is the sole entry in the parent, so it comes first
    // in the listing.
    EXPECT_TRUE(seenWhileEmptying.first().startsWith(".scalora-tmp-"))
        << seenWhileEmptying.join(", ").toStdString();
    EXPECT_EQ(tree(path("dst")), (QStringList{"trip", "trip/a.jpg", "trip/sub", "trip/sub/c.jpg"}));
    // a.jpg is gone, while the folders above the stuck file remain because they are not empty.
    EXPECT_EQ(tree(path("src")), (QStringList{"trip", "trip/sub", "trip/sub/c.jpg"}));
    ASSERT_EQ(left.size(), 1);
    // The reported path is the one under the restored name, so it can be shown or opened after the
    // move. The folders that had to stay are not reported, hence the single entry.
    EXPECT_EQ(left[0].first, path("src/trip/sub/c.jpg"));
}

TEST_F(FileLayer, DeleteNeverFollowsLinksAndReportsMissingItems) {
    write(path("outside/keep.jpg"), "keep");
    write(path("victim/inner/a.jpg"), "a");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(path("outside")), QFile::encodeName(path("victim/inner/to-outside"))), 0);
    // Links are tested in both positions: one found while walking a folder, and one that is itself
    // the item to delete.
    ASSERT_EQ(::symlink(QFile::encodeName(path("outside")), QFile::encodeName(path("top-link"))), 0);
    scalora_test::LogCapture log;
    EXPECT_EQ(VXQtPathUtils::deleteItem(VXQtPath(path("victim"))), kVXNoErr);
    EXPECT_EQ(VXQtPathUtils::deleteItem(VXQtPath(path("top-link"))), kVXNoErr);
    EXPECT_TRUE(log.entries().empty()); // a success is not a failure line
    EXPECT_EQ(read(path("outside/keep.jpg")), "keep");
    EXPECT_EQ(tree(mDir.path()), (QStringList{"outside", "outside/keep.jpg"}));
    // A second delete of the same path is an error, not a silent success.
    EXPECT_EQ(VXQtPathUtils::deleteItem(VXQtPath(path("victim"))), kVXErrFileNotFound);
}

TEST_F(FileLayer, FileStatusGivesQFileInfosSizeAndTimeInUtcAndFollowsLinks) {
    write(path("a.jpg"), "12345");
    // The nanoseconds are chosen to tell cutting from rounding: 987654321 ns must become 987 ms,
    // where rounding would give 988.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path("a.jpg")), times, 0), 0);
    ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(path("link.jpg"))), 0);
    ASSERT_EQ(::symlink("gone.jpg", QFile::encodeName(path("dangling.jpg"))), 0);
    const QDateTime expected = QDateTime::fromMSecsSinceEpoch(1000000000987, Qt::UTC);
    for (const char* name : {"a.jpg", "link.jpg"}) {
        SCOPED_TRACE(name);
        qint64 size = -1;
        QDateTime modified;
        ASSERT_TRUE(VXQtPathUtils::fileStatus(path(name), &size, &modified));
        EXPECT_EQ(size, 5);
        // Needs its own check, since comparing two QDateTime values compares the moment and
        // ignores the time zone they are expressed in.
        EXPECT_EQ(modified.timeSpec(), Qt::UTC);
        EXPECT_EQ(modified, expected);
        EXPECT_EQ(modified, QFileInfo(path(name)).lastModified());
    }
    // A link without a target and an empty path count as missing, like a name that doesn't exist.
    for (const QString& missing : {path("none.jpg"), path("dangling.jpg"), QString()}) {
        qint64 size = -1;
        EXPECT_FALSE(VXQtPathUtils::fileStatus(missing, &size, nullptr)) << qPrintable(missing);
        // On failure the output keeps the value it had before the call.
        EXPECT_EQ(size, -1);
    }
}

TEST_F(FileLayer, ReadOnlyFolderRefusesWithAccessDenied) {
    write(path("ro/a.jpg"), "a");
    scalora_test::handToUnprivilegedUser(path("ro").toStdString());
    // Mode 0555 still allows entering and listing the folder, so what gets refused is the change
    // to its entries. It must come after the file has been written.
    ASSERT_EQ(::chmod(QFile::encodeName(path("ro")), 0555), 0);
    // Root passes permission checks regardless of the mode, so the calls have to run as another
    // user for the refusals to appear.
    scalora_test::AsUnprivilegedUser user;
    ASSERT_TRUE(user.ok());
    EXPECT_EQ(VXQtPathUtils::deleteItem(VXQtPath(path("ro/a.jpg"))), kVXErrAccessDenied);
    EXPECT_EQ(VXQtPathUtils::copyFile(VXQtPath(path("ro/a.jpg")), VXQtPath(path("ro/b.jpg"))),
              kVXErrAccessDenied);
    EXPECT_EQ(VXQtPathUtils::moveFile(VXQtPath(path("ro/a.jpg")), VXQtPath(path("ro/c.jpg"))),
              kVXErrAccessDenied);
    EXPECT_EQ(read(path("ro/a.jpg")), "a");
}

TEST_F(FileLayer, UniqueNamesNumberTheBaseAndKeepTheExtension) {
    // Names starting with "F" get a file inside them and so become folders; the others are plain
    // files.
    for (const char* name : {"a.jpg", "a 2.jpg", "F", "F 2", "p.xmp"})
        write(path(name) + (QString(name).startsWith('F') ? "/x" : ""), "x");
    struct Case {
        const char* name;
        bool isFile;
        const char* expected;
    };
    // With "a.jpg" and "a 2.jpg" on disk the next free name is "a 3.jpg", with the number before
    // the extension. A free name comes back unchanged.
    for (const Case& c :
         {Case{"a.jpg", true, "a 3.jpg"}, Case{"b.jpg", true, "b.jpg"}, Case{"F", false, "F 3"},
          Case{"noext", true, "noext"}, Case{"a.jpg.bak", true, "a.jpg.bak"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            VXQtPathUtils::createPathWithUniqueName(VXQtPath(mDir.path(), true), c.name, c.isFile).toString(),
            path(c.expected));
    }
    // Every suffix of a group must be free, names already handed out count,
    // and callers may start numbering at 1 or compare names without case.
    EXPECT_EQ(VXQtPathUtils::uniqueBaseName(mDir.path(), "p", {"CR2", "xmp"}), "p 2");
    // The names handed out may be bare names or full paths. "b.jpg" and "b 2.jpg" are both taken
    // here, though neither is on disk.
    EXPECT_EQ(VXQtPathUtils::uniqueBaseName(mDir.path(), "b", {"jpg"}, {"b.jpg", path("b 2.jpg")}), "b 3");
    EXPECT_EQ(VXQtPathUtils::uniqueBaseName(mDir.path(), "c", {"jpg"}, {"C.JPG"}, 1, Qt::CaseInsensitive),
              "c 1");
}

TEST_F(FileLayer, EachCallersNumberingOfUniqueNames) {
    // Every keep-both namer of the program names through uniqueBaseName with
    // its own first number, case rule and separator: the names each one
    // gives beside "n.jpg" (on disk) and the names it already handed out.
    write(path("n.jpg"), "x");
    struct Case {
        const char* caller;
        int first;
        Qt::CaseSensitivity takenCase;
        const char* separator;
        QStringList taken;
        const char* expected;
    };
    const Case cases[] = {
        // Copies, duplicates and shared copies: "n 2", "n 3", ...
        {"file-op copy", 2, Qt::CaseSensitive, " ", {}, "n 2"},
        {"file-op copy", 2, Qt::CaseSensitive, " ", {"n 2.jpg"}, "n 3"},
        {"share manager", 2, Qt::CaseSensitive, " ", {"N 2.jpg"}, "n 2"},
        // A share job's photos: names taken earlier count whatever their case.
        {"share job", 2, Qt::CaseInsensitive, " ", {"N 2.JPG"}, "n 3"},
        // New canvases and quick export: "n 1", "n 2", ...
        {"new canvas", 1, Qt::CaseSensitive, " ", {}, "n 1"},
        {"quick export", 1, Qt::CaseSensitive, " ", {"n 1.jpg"}, "n 2"},
        // A unique path of a taken file: "n-1", "n-2", ...
        {"unique path", 1, Qt::CaseSensitive, "-", {}, "n-1"},
    };
    // "n.jpg" on disk rules out the plain name in every row. The case rule decides between two of
    // them: "N 2.jpg" leaves "n 2" free when case counts, while "N 2.JPG" pushes the result to "n
    // 3" when it doesn't.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        EXPECT_EQ(VXQtPathUtils::uniqueBaseName(mDir.path(), "n", {"jpg"}, c.taken, c.first, c.takenCase,
                                                QString::fromLatin1(c.separator)),
                  c.expected);
    }
    EXPECT_EQ(VXQtPathUtils::createPathWithUniqueName(VXQtPath(path("n.jpg")), true).toString(),
              path("n-1.jpg"));
    // With false, a taken path gives an empty result instead of a numbered one, so a caller has to
    // check for that.
    EXPECT_TRUE(VXQtPathUtils::createPathWithUniqueName(VXQtPath(path("n.jpg")), false).isEmpty());
}

TEST(FileLayerNames, NewNamesAreCheckedAndEveryCodeHasAText) {
    const QString long256(256, QLatin1Char('x'));
    struct Case {
        QString name;
        VXResult code;
    };
    // Length is measured in encoded bytes, not characters. U+00E9 takes two bytes in UTF-8, so 128
    // of them make 256 and are refused, while 127 make 254 and pass. Leading dots are fine as long
    // as the name is more than "." or "..".
    for (const Case& c :
         {Case{"ok.jpg", kVXNoErr}, Case{"", kVXErrInvalidName}, Case{".", kVXErrInvalidName},
          Case{"..", kVXErrInvalidName}, Case{"a/b", kVXErrInvalidName},
          Case{QString("a") + QChar(0) + "b", kVXErrInvalidName}, Case{long256, kVXErrNameTooLong},
          Case{QString(128, QChar(0x00e9)), kVXErrNameTooLong}, Case{QString(127, QChar(0x00e9)), kVXNoErr},
          Case{"..hidden", kVXNoErr}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(VXQtPathUtils::checkNewName(c.name), c.code);
    }
    QStringList texts;
    // 4242 stands for a code without a text of its own. It must stay last, because the final check
    // reads the last text.
    for (VXResult code : std::initializer_list<VXResult>{
             kVXErrFileNotFound, kVXErrAccessDenied, kVXErrSharingViolation, kVXErrFileExists, kVXErrDiskFull,
             kVXErrInvalidName, kVXErrNameTooLong, 4242})
        texts << VXQtErrorText::getFileSystemErrorText(code);
    // removeDuplicates() returns how many entries it removed, so 0 means that all the texts
    // differ.
    EXPECT_EQ(texts.removeDuplicates(), 0);
    EXPECT_FALSE(texts.contains(QString()));
    EXPECT_TRUE(texts.last().contains("4242"));
}
