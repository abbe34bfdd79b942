#include "vx/os/VXRegistry.h"
#include "vx/os/VXSingleInstanceMarker.h"
#include "vx/os/VXSystemFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeIni(const QString& file, const QString& name, const QString& value) {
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
    writeIni(machine[0], "FactoryContent", "/opt/varnel/content");
    EXPECT_EQ(VXRegistry::factoryContentLocation("Scalora"),
              "/opt/varnel/content"); // the machine's value wins

    // A key cannot reach outside the configuration folder.
    QStringList escaped =
        VXRegistry::filesForKey(VXRegistry::Scope::CurrentUser, "Software\\..\\..\\etc\\passwd");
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
    again.release();

    // A holder killed with SIGKILL leaves its file behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        VXSingleInstanceMarker held(key);
        char c = held.acquire() == VXSingleInstanceMarker::Result::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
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
