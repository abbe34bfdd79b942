// The desktop trash: what a file manager finds there, distinct names for
// items of one name, restores that never replace, and the volume rules.

#include "vx/os/VXFileSys.h"
#include "vx/os/VXTrash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "unprivileged.h"

namespace {

std::string tmp(const std::string& rel) {
    return qEnvironmentVariable("SCALORA_TEST_TMP").toStdString() + "/" + rel;
}

void write(const std::string& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(QFile::decodeName(path.c_str())).path());
    QFile f(QFile::decodeName(path.c_str()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const std::string& path) {
    QFile f(QFile::decodeName(path.c_str()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString trashInfo(const std::string& trashed) {
    const std::string folder = VXFileSys::parentOf(VXFileSys::parentOf(trashed));
    QFile f(QFile::decodeName((folder + "/info/" + VXFileSys::nameOf(trashed) + ".trashinfo").c_str()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(VXTrash, FileManagerSeesTheItemAndARestoreBringsBackTheSameBytes) {
    const std::string home = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
    const std::string original = tmp("photos/a b\n%.jpg");
    write(original, "jpeg bytes");
    std::string trashed;
    ASSERT_EQ(VXTrash::trash(original, &trashed), kVXNoErr);
    EXPECT_EQ(trashed, home + "/files/a b\n%.jpg");
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(original.c_str())));
    const QString info = trashInfo(trashed);
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromStdString("Path=" + VXTrash::percentEncode(original) + "\n")));
    EXPECT_TRUE(info.contains("/a%20b%0A%25.jpg\n"));
    EXPECT_TRUE(
        info.contains(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")));
    // What a file manager reads back is the original path.
    const QString path = info.section("Path=", 1).section('\n', 0, 0);
    EXPECT_EQ(VXTrash::percentDecode(path.toStdString()), original);

    ASSERT_EQ(VXTrash::restore(original, trashed), kVXNoErr);
    EXPECT_EQ(readFile(original), "jpeg bytes");
    EXPECT_TRUE(QDir(QFile::decodeName((home + "/info").c_str())).isEmpty());
    EXPECT_TRUE(QDir(QFile::decodeName((home + "/files").c_str())).isEmpty());
}

TEST(VXTrash, ItemsOfOneNameGetDistinctNamesAndARestoreNeverReplaces) {
    std::vector<std::string> trashed;
    for (const char* folder : {"one", "two", "three"}) {
        const std::string p = tmp(std::string("same/") + folder + "/IMG_1.CR2");
        write(p, folder);
        std::string t;
        ASSERT_EQ(VXTrash::trash(p, &t), kVXNoErr);
        trashed.push_back(t);
    }
    EXPECT_EQ(VXFileSys::nameOf(trashed[0]), "IMG_1.CR2");
    EXPECT_EQ(VXFileSys::nameOf(trashed[1]), "IMG_1.2.CR2");
    EXPECT_EQ(VXFileSys::nameOf(trashed[2]), "IMG_1.3.CR2");
    EXPECT_TRUE(trashInfo(trashed[1]).contains("same/two/IMG_1.CR2"));

    // Something new stands at the old place: the restore refuses, both stay.
    write(tmp("same/two/IMG_1.CR2"), "newer");
    EXPECT_EQ(VXTrash::restore(tmp("same/two/IMG_1.CR2"), trashed[1]), kVXErrFileExists);
    EXPECT_EQ(readFile(tmp("same/two/IMG_1.CR2")), "newer");
    EXPECT_EQ(readFile(trashed[1]), "two");
    EXPECT_FALSE(trashInfo(trashed[1]).isEmpty());
    // The item left the trash meanwhile: not found.
    ASSERT_EQ(::unlink(trashed[2].c_str()), 0);
    EXPECT_EQ(VXTrash::restore(tmp("same/three/IMG_1.CR2"), trashed[2]), kVXErrFileNotFound);
}

// Another volume needs a mount: a tmpfs in a private mount namespace, in a
// child process so the namespace never touches the other tests.
// Reserved room: each item's info file stands (and says where the item was)
// before the item moves; a name a stray file took meanwhile falls back to
// the next free one; a released reservation leaves the item and no info
// file; an item that is not there gets no reservation.
TEST(VXTrash, ReservedItemsHaveTheirInfoFileBeforeTheyMoveAndReleasedOnesLeaveNothing) {
    const std::string home = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
    const std::string a = tmp("reserve/a.jpg"), b = tmp("reserve/b.jpg"), c = tmp("reserve/c.jpg");
    for (const std::string& p : {a, b, c})
        write(p, QByteArray::fromStdString(VXFileSys::nameOf(p)));
    const std::vector<VXTrash::Reservation> reserved = VXTrash::reserve({a, b, tmp("reserve/gone.jpg"), c});
    ASSERT_EQ(reserved.size(), 3u);
    for (const VXTrash::Reservation& r : reserved) {
        SCOPED_TRACE(r.path);
        EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(r.path.c_str()))) << "nothing moved yet";
        QFile info(QFile::decodeName(r.infoPath.c_str()));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        EXPECT_TRUE(info.readAll().contains(("\nPath=" + VXTrash::percentEncode(r.path) + "\n").c_str()));
        EXPECT_EQ(r.targetPath, home + "/files/" + VXFileSys::nameOf(r.path));
    }
    std::string trashed;
    ASSERT_EQ(VXTrash::moveReserved(reserved[0], &trashed), kVXNoErr);
    EXPECT_EQ(trashed, home + "/files/a.jpg");
    EXPECT_EQ(readFile(trashed), "a.jpg");
    // A stray file without an info file took b's name.
    write(home + "/files/b.jpg", "stray");
    ASSERT_EQ(VXTrash::moveReserved(reserved[1], &trashed), kVXNoErr);
    EXPECT_EQ(trashed, home + "/files/b.2.jpg");
    EXPECT_EQ(readFile(trashed), "b.jpg");
    EXPECT_EQ(readFile(home + "/files/b.jpg"), "stray");
    EXPECT_EQ(trashInfo(home + "/files/b.jpg"), QString()) << "the stray's name got no info file";
    VXTrash::release(reserved[2]);
    EXPECT_EQ(readFile(c), "c.jpg");
    // This test's names only: the trash is the process's, shared with the
    // tests before it.
    EXPECT_EQ(QDir(QFile::decodeName((home + "/info").c_str()))
                  .entryList(QStringList{"a.*", "b.*", "c.*", "gone.*"}, QDir::Files),
              (QStringList{"a.jpg.trashinfo", "b.2.jpg.trashinfo"}));
    ASSERT_EQ(VXTrash::restore(a, home + "/files/a.jpg"), kVXNoErr);
    EXPECT_EQ(readFile(a), "a.jpg");
}

TEST(VXTrash, OtherVolumesUseTheirStickyTrashOrTheirOwnAndAMountPointHasNone) {
    const std::string top = tmp("volume");
    QDir().mkpath(QString::fromStdString(top));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!scalora_test::privateMountNamespace() ||
            ::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=4m,mode=0777") != 0)
            ::_exit(77);
        const std::string uid = std::to_string(::geteuid());
        int failures = 0;
        auto check = [&](bool ok) { failures += ok ? 0 : 1; };
        // No ".Trash": the user's own ".Trash-<uid>".
        write(top + "/a.jpg", "a");
        std::string t;
        check(VXTrash::trash(top + "/a.jpg", &t) == kVXNoErr && t == top + "/.Trash-" + uid + "/files/a.jpg");
        check(trashInfo(t).contains("\nPath=a.jpg\n")); // relative to the volume's top
        check(VXTrash::restore(top + "/a.jpg", t) == kVXNoErr && readFile(top + "/a.jpg") == "a");
        // A ".Trash" without the sticky bit is not trusted.
        ::mkdir((top + "/.Trash").c_str(), 0777);
        ::chmod((top + "/.Trash").c_str(), 0777);
        check(VXTrash::trashFolderFor(top + "/a.jpg", true) == top + "/.Trash-" + uid);
        // A sticky ".Trash" holds a folder per user.
        ::chmod((top + "/.Trash").c_str(), 01777);
        check(VXTrash::trashFolderFor(top + "/a.jpg", true) == top + "/.Trash/" + uid);
        // The mounted volume itself cannot go to any trash.
        check(!VXTrash::canTrash(top));
        check(VXTrash::trash(top, &t) == kVXErrCannotRecycle &&
              QFileInfo::exists(QString::fromStdString(top)));
        ::_exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
