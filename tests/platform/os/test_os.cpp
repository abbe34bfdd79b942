/*
 * Exercises the settings lookup, the one-holder marker and the system folders on real files, with
 * locations steered by environment variables. The cases share that process-wide environment: the
 * registry case points XDG_CONFIG_DIRS into the test folder, and the last case swaps
 * XDG_RUNTIME_DIR and TMPDIR and puts them back at its end. Marker cases acquire through separate
 * objects, a forked child or a planted lock file, then compare the result, the path and the owner.
 */
#include "unprivileged.h"
#include "vx/core/VXProduct.h"
#include "vx/os/VXRegistry.h"
#include "vx/os/VXSingleInstanceMarker.h"
#include "vx/os/VXSystemFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeIni(const QString& file, const QString& name, const QString& value) {
    // QSettings would otherwise be left to create the parent folders; the sync below puts the
    // value on disk before the lookup under test reads it.
    QDir().mkpath(QFileInfo(file).path());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(name, value);
    ini.sync();
}

} // namespace

TEST(VXRegistry, FactoryContentFromUserThenMachineConfiguration) {
    QString tmp = qEnvironmentVariable("SCALORA_TEST_TMP");
    qputenv("XDG_CONFIG_DIRS", (tmp + "/etc-xdg").toUtf8());
    EXPECT_EQ(VXRegistry::factoryContentLocation("Scalora"), "");

    // The key becomes a path: "Software" is dropped, the backslash turns into a folder separator
    // and ".ini" is appended, giving Varnel/Scalora.exe.ini under XDG_CONFIG_HOME.
    QStringList user =
        VXRegistry::filesForKey(VXRegistry::Scope::CurrentUser, "Software\\Varnel\\Scalora.exe");
    ASSERT_EQ(user.size(), 1);
    EXPECT_EQ(user[0].toStdString(),
              (qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.exe.ini").toStdString());
    writeIni(user[0], "FactoryContent", "/home/me/content");
    EXPECT_EQ(VXRegistry::factoryContentLocation("Scalora"), "/home/me/content");

    QStringList machine =
        VXRegistry::filesForKey(VXRegistry::Scope::LocalMachine, "Software\\Varnel\\Scalora.exe");
    ASSERT_FALSE(machine.isEmpty());
    // The user's file from above still holds /home/me/content, so both scopes answer and the next
    // check decides on precedence, not on mere presence.
    writeIni(machine[0], "FactoryContent", "/opt/varnel/content");
    EXPECT_EQ(VXRegistry::factoryContentLocation("Scalora"),
              "/opt/varnel/content"); // the machine's value wins

    // A key cannot reach outside the configuration folder.
    QStringList escaped =
        VXRegistry::filesForKey(VXRegistry::Scope::CurrentUser, "Software\\..\\..\\etc\\passwd");
    // The ".." parts are dropped instead of being resolved, so what remains is etc/passwd below
    // the configuration folder.
    ASSERT_EQ(escaped.size(), 1);
    EXPECT_TRUE(escaped[0].startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/etc/"))
        << escaped[0].toStdString();
}

TEST(VXSingleInstanceMarker, OneHolderAtATimeAndACrashedHolderDoesNotBlock) {
    const QString key = "varnel.Scalora.1.0.0";
    {
        VXSingleInstanceMarker first(key);
        ASSERT_EQ(first.acquire(), VXSingleInstanceMarker::Result::Acquired);
        EXPECT_TRUE(first.path().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        // Another version is another marker.
        VXSingleInstanceMarker other("varnel.Scalora.2.0.0");
        EXPECT_EQ(other.acquire(), VXSingleInstanceMarker::Result::Acquired);
    }
    // Released: the next holder gets it.
    VXSingleInstanceMarker again(key);
    ASSERT_EQ(again.acquire(), VXSingleInstanceMarker::Result::Acquired);
    // The object lives on to the end of the test, so it has to let go explicitly or the child
    // below would answer 'n'.
    again.release();

    // A holder killed with SIGKILL leaves its file behind.
    int ready[2];
    // The pipe orders the two processes: the parent's read blocks until the child has tried to
    // acquire. The child reports by a byte because a failed assertion there would not reach the
    // parent's results.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        VXSingleInstanceMarker held(key);
        char c = held.acquire() == VXSingleInstanceMarker::Result::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // Keeps the marker held until the SIGKILL, which runs no destructors and so leaves the
        // lock file in place.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    VXSingleInstanceMarker blocked(key);
    EXPECT_EQ(blocked.acquire(), VXSingleInstanceMarker::Result::HeldByOther);
    EXPECT_EQ(blocked.ownerProcessID(), child);
    kill(child, SIGKILL);
    // Reaping matters before the retry: a killed child stays a zombie until then, and its process
    // ID still exists.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(QFile::exists(blocked.path()));
    EXPECT_EQ(blocked.acquire(), VXSingleInstanceMarker::Result::Acquired);
}

TEST(VXSystemFolders, FollowTheXdgVariables) {
    EXPECT_EQ(VXSystemFolders::path(VXSystemFolders::Kind::UserState),
              qEnvironmentVariable("XDG_STATE_HOME"));
    EXPECT_EQ(VXSystemFolders::path(VXSystemFolders::Kind::Runtime), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_EQ(VXSystemFolders::path(VXSystemFolders::Kind::Home), qEnvironmentVariable("HOME"));
}

// Without a private XDG_RUNTIME_DIR the marker lives in the temporary
// folder, where any local user may make "scalora-runtime-<uid>" or a lock in
// it first. Neither is trusted: the start takes a private folder of its own,
// the same one the runtime file goes to, and holds its marker there, 0600.
TEST(VXSingleInstanceMarker, AFolderOrLockAnotherUserMadeFirstIsNeverTrusted) {
    namespace st = scalora_test;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString key = "varnel.Scalora.1.0.0";
    // The lock names this running process on this host. A marker that believed it would see a live
    // owner and answer HeldByOther, so Acquired below shows the planted text was not obeyed.
    const QString lockText = QString("%1\nScalora\n%2\n").arg(::getpid()).arg(QSysInfo::machineHostName());
    struct Case {
        const char* what;
        bool othersFolder; // the folder is the other user's (else ours, with their lock in it)
    } cases[] = {{"a folder made by another user", true}, {"a lock made by another user", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp(qEnvironmentVariable("SCALORA_TEST_TMP") + "/runtime-XXXXXX");
        ASSERT_TRUE(tmp.isValid());
        // QTemporaryDir creates its folder for the owner alone; 01777 makes it behave like /tmp,
        // where others can create entries.
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
        st::handToUnprivilegedUser(tmp.path().toStdString());
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString squat = tmp.path() + "/scalora-runtime-" + QString::number(::getuid());
        const QString planted = squat + "/" + key + ".lock";
        if (c.othersFolder) {
            st::AsUnprivilegedUser other;
            ASSERT_TRUE(other.ok());
            // The umask trims the mode given to mkdir (0777 under umask 022 becomes 0755), hence
            // the chmod that follows.
            ASSERT_EQ(::mkdir(QFile::encodeName(squat).constData(), 0777), 0);
            ::chmod(QFile::encodeName(squat).constData(), 0777);
            QFile f(planted);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(lockText.toUtf8());
        } else {
            // Owner and mode are right here, which leaves the planted lock as the only thing to
            // object to.
            ASSERT_EQ(::mkdir(QFile::encodeName(squat).constData(), 0700), 0);
            // Another user's file (as root), or a link to a file elsewhere
            // (as an ordinary user, who cannot give a file away).
            const QString target = tmp.path() + "/their.lock";
            {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(lockText.toUtf8());
            }
            if (::geteuid() == 0) {
                ASSERT_TRUE(QFile::rename(target, planted));
                st::handToUnprivilegedUser(planted.toStdString());
            } else {
                ASSERT_TRUE(QFile::link(target, planted));
            }
        }
        {
            VXSingleInstanceMarker marker(key);
            ASSERT_EQ(marker.acquire(), VXSingleInstanceMarker::Result::Acquired);
            struct stat folder {};
            // lstat does not follow links, so a symbolic link to a suitable folder or file would
            // fail the type checks.
            ASSERT_EQ(::lstat(QFile::encodeName(marker.folder()).constData(), &folder), 0);
            EXPECT_TRUE(S_ISDIR(folder.st_mode));
            EXPECT_EQ(folder.st_uid, ::getuid());
            // Group and other bits must all be clear: 0700 & 077 is 0, while 0755 & 077 is 055.
            EXPECT_EQ(folder.st_mode & 077, 0u);
            struct stat lock {};
            ASSERT_EQ(::lstat(QFile::encodeName(marker.path()).constData(), &lock), 0);
            EXPECT_TRUE(S_ISREG(lock.st_mode));
            EXPECT_EQ(lock.st_uid, ::getuid());
            EXPECT_EQ(lock.st_mode & 0777, 0600u);
            if (c.othersFolder) {
                // The trailing slash keeps a sibling folder whose name merely begins with the same
                // text from matching.
                EXPECT_FALSE(marker.path().startsWith(squat + "/")) << marker.path().toStdString();
                EXPECT_TRUE(QFile::exists(planted)); // theirs: left alone
            }
            // The runtime file goes to the same folder, and a second start
            // finds this one's marker there.
            std::string runtime;
            ASSERT_EQ(VXRuntimeBaseFolder(&runtime, false), 0);
            EXPECT_EQ(QString::fromStdString(runtime), marker.folder());
            // The fallback folder has to be found again by a later start; if each start made a
            // fresh one, both would acquire.
            VXSingleInstanceMarker second(key);
            EXPECT_EQ(second.acquire(), VXSingleInstanceMarker::Result::HeldByOther);
            EXPECT_EQ(second.path(), marker.path());
        }
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    // A null value means the variable was unset, which differs from set but empty, so it is
    // removed again.
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}
