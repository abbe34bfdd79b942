// The module framework's settings store: where a product's store lives,
// that saves replace the file as a whole, and that a file QSettings cannot
// fully read is kept before anything is written over it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/corefoundation/CFRef.h"
#include "vx/moduleframework/KMFSettings.h"

#include "unprivileged.h"

namespace {

QString tempDir() {
    const QByteArray tmp = qgetenv("SCALORA_TEST_TMP");
    QString dir = tmp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(tmp);
    dir += QStringLiteral("/kmf");
    QDir().mkpath(dir);
    return dir;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(KMFSettings, ProductStoreIsAnIniFileNamedAfterThePreferenceFolderAndName) {
    VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
    ASSERT_NE(product, nullptr);
    std::unique_ptr<KMFSettings> store(KMFSettings::createForProduct(product));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->format(), QSettings::IniFormat);
    EXPECT_EQ(store->scope(), QSettings::UserScope);
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
                             QString::fromStdString(VXCFStringToStd(VXProductGetPrefFolder(product))) + "/" +
                             QString::fromStdString(VXCFStringToStd(VXProductGetPrefName(product))) + ".ini";
    EXPECT_EQ(store->fileName(), expected);
    EXPECT_EQ(KMFSettings::createForProduct(nullptr), nullptr);
}

TEST(KMFSettings, ValuesGroupsAndSyncReachTheFile) {
    const QString path = tempDir() + "/values.ini";
    QFile::remove(path);
    {
        KMFSettings store(path, QSettings::IniFormat);
        store.setValue("Top", 5);
        store.beginGroup("MapView");
        store.setValue("UseTileCache", true);
        store.endGroup();
        EXPECT_EQ(store.value("Top", 1).toInt(), 5);
        EXPECT_EQ(store.value("Absent", 7).toInt(), 7);
        EXPECT_EQ(store.syncStore(), 0);
    }
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.contains("Top=5")) << text.constData();
    EXPECT_TRUE(text.contains("[MapView]\nUseTileCache=true")) << text.constData();
}

// Each case is a file QSettings reads only in part (or not at all); the
// original bytes must survive a save that follows.
TEST(KMFSettings, UnreadableFileIsKeptBeforeASave) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bad-section", QByteArray("A=1\n[Bad\nB=2\n")},
        {"binary", QByteArray("\xff\xfe\x00\x00\x01\x02garbage\x00",
                              sizeof("\xff\xfe\x00\x00\x01\x02garbage\x00") - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempDir() + "/" + c.name + ".ini";
        writeAll(path, c.bytes);
        QString kept;
        {
            KMFSettings store(path, QSettings::IniFormat);
            kept = store.preservedCopyPath();
            store.setValue("Written", 1);
            store.syncStore();
        }
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(readAll(kept), c.bytes);
        EXPECT_TRUE(readAll(path).contains("Written=1"));
    }
}

TEST(KMFSettings, ReadableFileIsNotCopied) {
    const QString path = tempDir() + "/fine.ini";
    writeAll(path, "[General]\nA=1\n");
    KMFSettings store(path, QSettings::IniFormat);
    EXPECT_TRUE(store.preservedCopyPath().isEmpty());
    EXPECT_EQ(store.value("A").toInt(), 1);
}

// A save writes a new file and renames it over the old one (the old inode
// goes away), so a reader or a crash never meets a half-written store.
TEST(KMFSettings, SaveReplacesTheFileInsteadOfRewritingItInPlace) {
    const QString path = tempDir() + "/replace.ini";
    writeAll(path, "[General]\nA=1\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &before), 0);
    {
        KMFSettings store(path, QSettings::IniFormat);
        store.setValue("B", 2);
        EXPECT_EQ(store.syncStore(), 0);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_TRUE(readAll(path).contains("B=2"));
}

// A save goes to a temporary file first: when that cannot be made, the old
// file stays whole and the failure is answered.
TEST(KMFSettings, FailedSaveLeavesTheOldFileWhole) {
    const QString dir = tempDir() + "/locked";
    QDir().mkpath(dir);
    const QString path = dir + "/store.ini";
    writeAll(path, "[General]\nKeep=1\n");
    scalora_test::handToUnprivilegedUser(dir.toStdString());
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    VXResult result = 0;
    {
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        KMFSettings store(path, QSettings::IniFormat);
        store.setValue("New", 2);
        result = store.syncStore();
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(result, kVXErrFileWrite);
    EXPECT_EQ(readAll(path), QByteArray("[General]\nKeep=1\n"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
