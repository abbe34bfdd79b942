// Catalog backup and restore with the application's real pieces (catalog and
// photo-settings databases, cloud-sync configuration and job queue, support
// folders) in isolated data folders: a catalog of a thousand photos in
// folders and albums goes into a backup on one "computer" and comes back on
// another whose photos moved to another volume; failures at every restore
// step leave the previous data byte for byte; hostile and damaged backups
// change nothing; the reminder follows a fake clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>

#include <functional>
#include <map>

#include "sxbackupdlg.h"
#include "sxmissingfoldersdlg.h"
#include "sxrestoremissingfolders.h"
#include "sxrestore.h"
#include "sxrestorecontext.h"
#include "sxrestoredlg.h"
#include "sxrestorefilesystem.h"
#include "sxsettings.h"
#include "vx/archive/VXUnzip.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelJobFacade.h"
#include "vx/widgets/TessolDialogSeam.h"

#include <sys/stat.h>

#include "unprivileged.h"

namespace {

QApplication* app() {
    static int argc = 1;
    static char name[] = "sx_backup_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

QString tmp(const QString& sub) {
    const QString path = qEnvironmentVariable("SCALORA_TEST_TMP") + "/" + sub;
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A "computer": its own data folder (XDG_DATA_HOME). Everything the restore
// reads and writes lies below it.
void useComputer(const QString& name) {
    const QString data = tmp(name + "/data");
    qputenv("XDG_DATA_HOME", data.toUtf8());
}

QString dataHome() {
    return qEnvironmentVariable("XDG_DATA_HOME");
}

// Every file and folder below a folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size());
        out[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path);
    }
    return out;
}

// Answers the dialogs: every named dialog is accepted and remembered.
struct Dialogs {
    QStringList titles;
    QStringList texts;
    int answer = QDialog::Accepted;
    Dialogs() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            titles << r.title;
            texts << r.text;
            if (r.kind == QLatin1String("dialog")) return answer;
            return int(QMessageBox::Ok);
        });
    }
    ~Dialogs() { TessolDialogSeam::setResponder({}); }
    QString textOf(const QString& title) const {
        const int i = titles.lastIndexOf(title);
        return i < 0 ? QString() : texts[i];
    }
};

struct Catalog {
    VXExploreService* service = nullptr;
    ~Catalog() {
        if (service) {
            VXExploreService::setSharedInstance(nullptr);
            service->shutdown();
            service->Release();
        }
    }
};

// The data of one computer: a catalog of photos under `photoRoot` (folders
// of events under years, plus the extra folders the cases name), an album,
// the photo-settings database, sync settings, extras, common assets and
// favourites. Answers the keys of the album's members.
QList<VXExploreKey> makeData(Catalog* catalog, const QString& photoRoot, int years, int events, int photos,
                             const QString& clientName) {
    QList<VXExploreKey> members;
    QDir().mkpath(SXRestore::catalogFolder().toString());
    catalog->service = new VXExploreService;
    bool upgrade = false;
    EXPECT_EQ(catalog->service->open(SXRestore::catalogFolder(), &upgrade), kVXNoErr);
    VXExploreService* s = catalog->service;
    QList<VXQtPath> paths;
    auto folder = [&](const QString& path) {
        QDir().mkpath(path);
        VXExploreKey key;
        EXPECT_EQ(s->discoverFolder(VXQtPath(path, true), &key), kVXNoErr) << path.toStdString();
    };
    auto photosIn = [&](const QString& dir, int count) {
        folder(dir);
        for (int p = 0; p < count; ++p) {
            const QString file = QStringLiteral("%1/IMG_%2.jpg").arg(dir).arg(p, 4, 10, QLatin1Char('0'));
            writeFile(file, QByteArray("jpeg ") + file.toUtf8());
            paths.append(VXQtPath(file));
        }
    };
    folder(photoRoot + "/Pictures");
    for (int y = 0; y < years; ++y) {
        folder(QStringLiteral("%1/Pictures/%2").arg(photoRoot).arg(2019 + y));
        for (int e = 0; e < events; ++e)
            photosIn(QStringLiteral("%1/Pictures/%2/Event %3").arg(photoRoot).arg(2019 + y).arg(e), photos);
    }
    photosIn(photoRoot + "/Phone", 5);
    photosIn(photoRoot + "/Scans", 5);
    folder(photoRoot + "/Empty");
    int32_t added = 0;
    EXPECT_EQ(s->addPhotos(paths, &added), kVXNoErr);
    EXPECT_EQ(added, paths.size());
    for (const VXQtPath& p : {paths.first(), paths[paths.size() / 2], paths[paths.size() - 8]}) {
        VXExploreKey key;
        EXPECT_EQ(s->keyFromPath(p, &key), kVXNoErr);
        members.append(key);
    }
    VXExploreKey album;
    EXPECT_EQ(s->createAlbum(QStringLiteral("Best"), VXExploreKey(), members, &album), kVXNoErr);
    VXExploreService::setSharedInstance(s);

    QDir().mkpath(SXRestore::photoSettingsFolder().toString());
    EXPECT_EQ(
        VXNDService::buildDatabaseAtVersion(SXRestore::photoSettingsFolder(), VXNDService::latestVersion()),
        kVXNoErr);
    QJsonObject sync{{"clientName", clientName}, {"clientGuid", "guid-" + clientName}, {"userID", "user-1"}};
    writeFile(SXRestore::syncSettingsFile().toString(), QJsonDocument(sync).toJson());
    writeFile(SXRestore::extrasFolder().toString() + "/Borders/Film/frame.png",
              "frame of " + clientName.toUtf8());
    writeFile(SXRestore::extrasFolder().toString() + "/.hidden", "never backed up");
    writeFile(SXRestore::commonAssetsFolder().toString() + "/Skies/blue.jpg",
              "sky of " + clientName.toUtf8());
    writeFile(SXRestore::favoritesFolder().toString() + "/Poster.preset",
              "favourite of " + clientName.toUtf8());
    return members;
}

QStringList entriesOf(const QString& archive) {
    QStringList names;
    VXUnzipOwner unzip(VXUnzipCreate());
    if (VXUnzipOpen(unzip, archive.toStdString()) || VXUnzipSetFirstFileCurrent(unzip)) return names;
    do
        names << QString::fromStdString(VXUnzipGetCurrentFileNameCopy(unzip));
    while (VXUnzipSetNextFileCurrent(unzip) == kVXNoErr);
    return names;
}

// A small backup made on computer "source" with its own folder of photos.
QString smallBackup() {
    static QString made;
    if (!made.isEmpty()) return made;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    useComputer("source");
    {
        Catalog catalog;
        makeData(&catalog, tmp("source/photos"), 1, 2, 3, "machine-S");
        made = tmp("backups") + "/small.vxbackup";
        QString error;
        EXPECT_EQ(SXRestore::writeBackup(VXQtPath(made), nullptr, &error), kVXNoErr) << error.toStdString();
    }
    qputenv("XDG_DATA_HOME", before);
    return made;
}

// The small backup with its catalog changed by SQL, as a damaged or made-up
// backup would carry it; every other entry as it was.
QString backupWithCatalogChanged(const QString& name, const char* sql) {
    const QString unpacked = tmp("changed/" + name);
    QDir(unpacked).removeRecursively();
    EXPECT_EQ(SXRestore::unpackBackup(VXQtPath(smallBackup()), VXQtPath(unpacked, true)), kVXNoErr);
    sqlite3* db = nullptr;
    const QByteArray file = (unpacked + "/ExploreService/ExploreService.db").toUtf8();
    EXPECT_EQ(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    const QString archive = tmp("changed") + "/" + name + ".vxbackup";
    QFile::remove(archive);
    int err = 0;
    zip_t* zip = zip_open(archive.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(zip, nullptr);
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        zip_file_add(zip, path.mid(unpacked.size() + 1).toUtf8().constData(),
                     zip_source_file(zip, path.toUtf8().constData(), 0, -1), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return archive;
}

} // namespace

TEST(SXRestoreBackup, FileNameFollowsTheClockAndTheReminderTheInterval) {
    app();
    EXPECT_EQ(SXRestore::backupFileName(QDateTime(QDate(2022, 3, 15), QTime(14, 37))),
              "Varnel Backup 220315 1437.vxbackup");
    EXPECT_EQ(SXRestore::backupFileName(QDateTime(QDate(2031, 1, 2), QTime(3, 4))),
              "Varnel Backup 310102 0304.vxbackup");

    const QDateTime today(QDate(2026, 6, 10), QTime(9, 0));
    SXRestore::setClock([&] { return today; });
    SXSettings* settings = SXSettings::sharedInstance();
    struct Row {
        const char* label;
        int interval;
        QDateTime last;
        bool asked;
    } rows[] = {
        {"never", -1, QDateTime(), false},
        {"no backup yet", 7, QDateTime(), true},
        {"due", 7, today.addDays(-7), true},
        {"not due", 7, today.addDays(-6), false},
        {"monthly, not due", 28, today.addDays(-20), false},
    };
    for (const Row& row : rows) {
        Dialogs dialogs;
        dialogs.answer = QDialog::Rejected; // the user cancels the backup dialog
        settings->setBackupReminderDuration(row.interval);
        settings->setLastBackup(row.last);
        EXPECT_EQ(SXRestore::remindBackup(nullptr), kVXNoErr) << row.label;
        EXPECT_EQ(dialogs.titles.contains("Backup Data"), row.asked) << row.label;
        // A cancelled dialog still restarts the wait for a whole interval.
        if (row.asked)
            EXPECT_EQ(settings->lastBackup(), today) << row.label;
        else
            EXPECT_EQ(settings->lastBackup(), row.last) << row.label;
    }
    SXRestore::setClock({});
}

TEST(SXRestoreBackup, ArchiveHoldsTheEntriesAndLiveDatabasesWhole) {
    app();
    useComputer("entries");
    Catalog catalog;
    makeData(&catalog, tmp("entries/photos"), 1, 1, 3, "machine-E");
    // A live database with writes still in its write-ahead log: a copy of the
    // main file alone would lose them.
    sqlite3* db = nullptr;
    const QString live = SXRestore::datastoreFolder().toString() + "/live.sqlite";
    QDir().mkpath(SXRestore::datastoreFolder().toString());
    ASSERT_EQ(sqlite3_open(live.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(v);", nullptr,
                 nullptr, nullptr);
    for (int i = 0; i < 500; ++i)
        sqlite3_exec(db, "INSERT INTO t VALUES(randomblob(100));", nullptr, nullptr, nullptr);
    ASSERT_TRUE(QFileInfo(live + "-wal").size() > 0);
    QFile::remove(SXRestore::syncSettingsFile().toString()); // a missing settings file keeps its empty entry

    const QString archive = tmp("entries/out") + "/" + SXRestore::backupFileName();
    QString error;
    ASSERT_EQ(SXRestore::writeBackup(VXQtPath(archive), nullptr, &error), kVXNoErr) << error.toStdString();
    sqlite3_close(db);
    const QStringList names = entriesOf(archive);
    for (const char* expected :
         {"ExploreService/ExploreService.db", "NDService/NDService.db", "Nimbrel/live.sqlite",
          "VarnelSync.settings", "My Extras/Borders/Film/frame.png", "Common Assets/Skies/blue.jpg",
          "Resize Favorites/Poster.preset"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    for (const QString& name : names) {
        EXPECT_FALSE(name.endsWith("-wal") || name.endsWith("-shm")) << name.toStdString();
        EXPECT_FALSE(name.contains("/.hidden")) << name.toStdString();
    }
    EXPECT_EQ(SXSettings::sharedInstance()->lastBackupLocation(), VXQtPath(archive));
    // No scratch copies are left beside the archive.
    EXPECT_EQ(
        QDir(tmp("entries/out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);

    const QString unpacked = tmp("entries/unpacked");
    ASSERT_EQ(SXRestore::unpackBackup(VXQtPath(archive), VXQtPath(unpacked, true)), kVXNoErr);
    EXPECT_EQ(QFileInfo(unpacked + "/VarnelSync.settings").size(), 0);
    ASSERT_EQ(sqlite3_open((unpacked + "/Nimbrel/live.sqlite").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 500);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST(SXRestoreBackup, AnUnreadableFileFailsByNameLeavesNoArchiveAndRecordsNothing) {
    app();
    struct Row {
        const char* label;
        bool needsUser;                 // permissions do not stop root
        std::function<QString()> spoil; // makes one existing file unreadable; answers its name
    } rows[] = {
        {"no read permission", true,
         [] {
             const QString locked = SXRestore::extrasFolder().toString() + "/Borders/Film/locked.png";
             writeFile(locked, "locked");
             QFile::setPermissions(locked, QFileDevice::Permissions());
             return QStringLiteral("locked.png");
         }},
        {"settings file that cannot be read", false,
         [] {
             // A folder where the sync settings file stands exists but
             // cannot be read as a file.
             QFile::remove(SXRestore::syncSettingsFile().toString());
             QDir().mkpath(SXRestore::syncSettingsFile().toString());
             return QStringLiteral("VarnelSync.settings");
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        if (row.needsUser && ::geteuid() == 0) continue;
        const QString name = QStringLiteral("unreadable-%1").arg(index++);
        useComputer(name);
        Catalog catalog;
        makeData(&catalog, tmp(name + "/photos"), 1, 1, 2, "machine-U");
        const QString spoiled = row.spoil();
        SXSettings::sharedInstance()->setLastBackupLocation(VXQtPath("/earlier/backup.vxbackup"));
        const QString out = tmp(name + "/out");
        writeFile(out + "/b.vxbackup", "an earlier backup of the same minute");
        QString error;
        EXPECT_EQ(SXRestore::writeBackup(VXQtPath(out + "/b.vxbackup"), nullptr, &error), kVXErrUnreadable)
            << row.label;
        EXPECT_TRUE(error.contains(spoiled)) << row.label << ": " << error.toStdString();
        // The earlier file is untouched and nothing else is left beside it.
        EXPECT_EQ(readFile(out + "/b.vxbackup"), "an earlier backup of the same minute") << row.label;
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1)
            << row.label;
        EXPECT_EQ(SXSettings::sharedInstance()->lastBackupLocation(), VXQtPath("/earlier/backup.vxbackup"))
            << row.label;
    }
}

TEST(SXRestoreRoundTrip, AThousandPhotosComeBackOnAnotherComputerWithMovedFolders) {
    app();
    // Computer A: the catalog, its settings and extras; backed up through
    // the backup command with its dialog answered.
    useComputer("A");
    const QString volA = tmp("volA");
    QList<VXExploreKey> members;
    QString archive;
    {
        Catalog catalog;
        members = makeData(&catalog, volA, 2, 10, 50, "machine-A");
        EXPECT_EQ(catalog.service->photoCount(), 1010);
        SXSettings::sharedInstance()->setBackupLocation(VXQtPath(tmp("backups-A"), true));
        Dialogs dialogs;
        ASSERT_EQ(SXRestore::backupData(nullptr), kVXNoErr);
        archive = SXSettings::sharedInstance()->lastBackupLocation().toString();
        ASSERT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
    }

    // Computer B: its own previous sync identity, no extras or common
    // assets (a fresh machine), and the photos on another volume: Pictures
    // three levels down, Phone four (found), Scans five (never found),
    // Empty nowhere.
    useComputer("B");
    writeFile(SXRestore::syncSettingsFile().toString(),
              QJsonDocument(QJsonObject{{"clientName", "machine-B"}, {"clientGuid", "guid-B"}}).toJson());
    const QString volB = tmp("volB");
    ASSERT_TRUE(
        QDir().rename(volA + "/Pictures", volB + "/home/me/Pictures") ||
        (QDir().mkpath(volB + "/home/me") && QDir().rename(volA + "/Pictures", volB + "/home/me/Pictures")));
    QDir().mkpath(volB + "/a/b/c");
    ASSERT_TRUE(QDir().rename(volA + "/Phone", volB + "/a/b/c/Phone"));
    QDir().mkpath(volB + "/a/b/c/d");
    ASSERT_TRUE(QDir().rename(volA + "/Scans", volB + "/a/b/c/d/Scans"));
    QDir(volA).removeRecursively();
    // A link to the photos elsewhere is never followed: only the real
    // folder may match.
    QFile::link(volB + "/home/me/Pictures", volB + "/linked");
    SXRestoreFilesystem::setVolumeSource([&] {
        return QList<SXRestoreVolume>{{volB, "ext4"}, {"/proc", "proc"}};
    });

    Dialogs dialogs;
    VXQtPath chosen;
    ASSERT_EQ(SXRestore::restoreData(nullptr, &chosen), kVXNoErr) << dialogs.titles.join(", ").toStdString();
    SXRestoreFilesystem::setVolumeSource({});
    EXPECT_EQ(chosen.toString(), archive);
    EXPECT_TRUE(dialogs.titles.contains("Restore Data"));
    const QStringList missing = dialogs.textOf("Missing Folders").split('\n');
    EXPECT_EQ(missing, QStringList({volA + "/Empty", volA + "/Scans"}));
    EXPECT_TRUE(dialogs.textOf("Restoring Data").startsWith("Restore successful. Please restart"));

    // The restored catalog: every photo, the moved folders under volB with
    // their keys, the album's members found at their new places.
    VXExploreService* restored = new VXExploreService;
    bool upgrade = false;
    ASSERT_EQ(restored->open(SXRestore::catalogFolder(), &upgrade), kVXNoErr);
    EXPECT_EQ(restored->photoCount(), 1010);
    VXExploreKey album;
    ASSERT_EQ(restored->albumForName("Best", &album), kVXNoErr);
    QList<VXExploreKey> items;
    ASSERT_EQ(restored->albumItems(album, &items), kVXNoErr);
    EXPECT_EQ(items, members);
    for (const VXExploreKey& key : items) {
        VXQtPath path;
        ASSERT_EQ(restored->pathForKey(key, &path), kVXNoErr);
        EXPECT_TRUE(path.toString().startsWith(volB + "/home/me/Pictures/") ||
                    path.toString().startsWith(volB + "/a/b/c/Phone/"))
            << path.toString().toStdString();
        EXPECT_TRUE(QFileInfo(path.toString()).isFile()) << path.toString().toStdString();
    }
    restored->shutdown();
    restored->Release();
    bool passed = false;
    EXPECT_EQ(VXNDService::verifyDatabase(SXRestore::photoSettingsFolder(), &passed), kVXNoErr);
    EXPECT_TRUE(passed);
    EXPECT_FALSE(QFileInfo::exists(SXRestore::catalogFolder().toString() + ".save"));
    EXPECT_FALSE(QFileInfo::exists(SXRestore::photoSettingsFolder().toString() + ".save"));
    // Extras, common assets and favourites came back on the fresh machine.
    EXPECT_EQ(readFile(SXRestore::extrasFolder().toString() + "/Borders/Film/frame.png"),
              "frame of machine-A");
    EXPECT_FALSE(QFileInfo::exists(SXRestore::extrasFolder().toString() + "/.hidden"));
    EXPECT_EQ(readFile(SXRestore::commonAssetsFolder().toString() + "/Skies/blue.jpg"), "sky of machine-A");
    EXPECT_EQ(readFile(SXRestore::favoritesFolder().toString() + "/Poster.preset"), "favourite of machine-A");
    // Another computer: a new sync identity, the previous file kept, and
    // the move of the old client's objects queued for the servers.
    const QJsonObject sync =
        QJsonDocument::fromJson(readFile(SXRestore::syncSettingsFile().toString())).object();
    EXPECT_EQ(sync.value("clientName").toString(), QSysInfo::machineHostName());
    EXPECT_NE(sync.value("clientGuid").toString(), "guid-machine-A");
    EXPECT_EQ(sync.value("userID").toString(), "user-1");
    EXPECT_TRUE(readFile(SXRestore::syncSettingsFile().toString() + ".save").contains("machine-B"));
    VXNimbrelJobFacade* jobs = nullptr;
    ASSERT_EQ(VXNimbrel::createJobDatabase(SXRestore::appDataFolder().toString(), &jobs), kVXNoErr);
    QVector<VXNimbrelJobFacade::Job> queued;
    ASSERT_EQ(jobs->jobs(&queued), kVXNoErr);
    jobs->Release();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].kind, VXNimbrelJobFacade::kJobRestoreFromBackup);
    EXPECT_EQ(queued[0].guid, "guid-machine-A");
    EXPECT_EQ(queued[0].newClientGuid, sync.value("clientGuid").toString());
    // Nothing is left of the unpacked copy.
    EXPECT_TRUE(
        QDir(dataHome() + "/Varnel").entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(SXRestoreRollback, AFailureAtEveryStepLeavesThePreviousDataByteForByte) {
    app();
    const QString backup = smallBackup();
    for (const bool fresh : {false, true}) {
        for (const QString& step : SXRestore::restoreSteps()) {
            const QString label = (fresh ? "fresh/" : "full/") + step;
            useComputer("rollback-" + QString(label).replace('/', '-'));
            if (fresh) {
                // Only a catalog: no extras, common assets, favourites or sync settings.
                QDir().mkpath(SXRestore::catalogFolder().toString());
                VXExploreService::buildDatabaseAtVersion(SXRestore::catalogFolder(),
                                                         VXExploreService::latestVersion());
            } else {
                Catalog catalog;
                makeData(&catalog, tmp("rollback-photos-" + QString(label).replace('/', '-')), 1, 1, 2,
                         "machine-R");
            }
            const auto before = snapshot(dataHome());
            SXRestore::setFailureInjector(
                [&](const QString& at) { return at == step ? kVXErrUnreadable : kVXNoErr; });
            SXRestoreContext context;
            QString error;
            EXPECT_NE(SXRestore::restoreFromBackup(&context, VXQtPath(backup), nullptr, &error), kVXNoErr)
                << label.toStdString();
            SXRestore::setFailureInjector({});
            EXPECT_FALSE(error.isEmpty()) << label.toStdString();
            const auto after = snapshot(dataHome());
            EXPECT_TRUE(before == after) << label.toStdString();
            if (before != after) {
                for (const auto& [path, bytes] : after)
                    if (!before.count(path) || before.at(path) != bytes)
                        ADD_FAILURE() << label.toStdString() << ": changed " << path.toStdString();
                for (const auto& [path, bytes] : before)
                    if (!after.count(path))
                        ADD_FAILURE() << label.toStdString() << ": lost " << path.toStdString();
            }
        }
    }
}

TEST(SXRestoreRollback, BadBackupsAndTooLittleSpaceChangeNothingAndSayWhy) {
    app();
    const QString good = smallBackup();
    const QString dir = tmp("bad");
    const QByteArray bytes = readFile(good);
    writeFile(dir + "/truncated.vxbackup", bytes.left(bytes.size() / 2));
    writeFile(dir + "/junk.vxbackup", "not a backup");
    // A backup whose entry climbs out of the restore folder.
    {
        int err = 0;
        zip_t* zip =
            zip_open((dir + "/escape.vxbackup").toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(zip, nullptr);
        static const char evil[] = "evil";
        zip_file_add(zip, "../../escaped.txt", zip_source_buffer(zip, evil, 4, 0), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    // A backup whose catalog is not a database.
    {
        const QString unpacked = tmp("bad/unpacked");
        ASSERT_EQ(SXRestore::unpackBackup(VXQtPath(good), VXQtPath(unpacked, true)), kVXNoErr);
        writeFile(unpacked + "/ExploreService/ExploreService.db", QByteArray(8192, 'x'));
        int err = 0;
        zip_t* zip =
            zip_open((dir + "/damaged.vxbackup").toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        QDirIterator it(unpacked, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            zip_file_add(zip, path.mid(unpacked.size() + 1).toUtf8().constData(),
                         zip_source_file(zip, path.toUtf8().constData(), 0, -1), 0);
        }
        ASSERT_EQ(zip_close(zip), 0);
    }
    // The space needed: three times the backup, and at least what the
    // archive says it unpacks to.
    qint64 needed = 3 * QFileInfo(good).size();
    {
        VXUnzipOwner unzip(VXUnzipCreate());
        ASSERT_EQ(VXUnzipOpen(unzip, good.toStdString()), kVXNoErr);
        needed = std::max<qint64>(needed, qint64(VXUnzipGetTotalUncompressedSize(unzip)));
    }
    struct Row {
        const char* file;
        qint64 free; // -1: the volume's real figure
        VXResult expected;
        const char* says;
    } rows[] = {
        {"truncated.vxbackup", -1, kVXErrFormatCorrupt, "damaged"},
        {"junk.vxbackup", -1, kVXErrFormatCorrupt, "damaged"},
        {"escape.vxbackup", -1, kVXErrUnreadable, "outside"},
        {"damaged.vxbackup", -1, kVXErrUnreadable, "catalog in the backup"},
        {"missing.vxbackup", -1, kVXErrFileOpen, "cannot be read"},
        {"space", needed - 1, kVXErrNoSpaceToRestore, "Not enough space"},
    };
    useComputer("bad-target");
    {
        Catalog catalog;
        makeData(&catalog, tmp("bad-photos"), 1, 1, 2, "machine-T");
    }
    for (const Row& row : rows) {
        const auto before = snapshot(dataHome());
        if (row.free >= 0) SXRestore::setFreeSpaceProbe([&](const QString&) { return row.free; });
        SXRestoreContext context;
        QString error;
        const QString file = QString(row.file) == "space" ? good : dir + "/" + row.file;
        EXPECT_EQ(SXRestore::restoreFromBackup(&context, VXQtPath(file), nullptr, &error), row.expected)
            << row.file;
        SXRestore::setFreeSpaceProbe({});
        EXPECT_TRUE(error.contains(row.says)) << row.file << ": " << error.toStdString();
        EXPECT_TRUE(before == snapshot(dataHome())) << row.file;
        EXPECT_FALSE(QFileInfo::exists(tmp("bad-target") + "/escaped.txt"));
        EXPECT_FALSE(QFileInfo::exists(dataHome() + "/escaped.txt"));
    }
    // Exactly that much is enough.
    SXRestore::setFreeSpaceProbe([&](const QString&) { return needed; });
    SXRestoreContext context;
    QString error;
    EXPECT_EQ(SXRestore::restoreFromBackup(&context, VXQtPath(good), nullptr, &error), kVXNoErr)
        << error.toStdString();
    SXRestore::setFreeSpaceProbe({});
}

// A backup whose catalog lacks the items table, or holds a view over an
// endless query in its place, passes SQLite's own check: the restore
// refuses both, at once, says why, changes nothing and leaves the running
// catalog open (the application goes on as it was).
TEST(SXRestoreRollback, ABackupWithABrokenCatalogIsRefusedAndTheApplicationGoesOn) {
    app();
    struct Row {
        const char* name;
        const char* sql;
        const char* says;
    } rows[] = {
        {"no-items", "DROP TABLE items;", "the table \"items\" is missing"},
        {"endless-items",
         "DROP TABLE items; CREATE VIEW items AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
         "FROM r) "
         "SELECT n AS id, 'g' || n AS guid, 2 AS type, '' AS name, NULL AS path, NULL AS parent_guid FROM r;",
         "\"items\" is a view, not a table"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString backup = backupWithCatalogChanged(row.name, row.sql);
        useComputer(QStringLiteral("broken-%1").arg(row.name));
        Catalog catalog;
        makeData(&catalog, tmp(QStringLiteral("broken-photos-%1").arg(row.name)), 1, 1, 2, "machine-K");
        const auto before = snapshot(dataHome());
        SXSettings::sharedInstance()->setLastBackupLocation(VXQtPath(backup));
        Dialogs dialogs;
        VXQtPath chosen;
        QElapsedTimer timer;
        timer.start();
        EXPECT_NE(SXRestore::restoreData(nullptr, &chosen), kVXNoErr);
        EXPECT_LT(timer.elapsed(), 60000) << "the check stops a query that never ends";
        EXPECT_EQ(chosen.toString(), backup);
        const QString error = dialogs.textOf("Restoring Data Error");
        EXPECT_TRUE(error.contains(row.says)) << error.toStdString();
        EXPECT_TRUE(error.contains("Nothing was changed")) << error.toStdString();
        EXPECT_FALSE(error.contains("quit")) << error.toStdString();
        EXPECT_FALSE(dialogs.titles.contains("Restoring Data"));
        EXPECT_TRUE(before == snapshot(dataHome()));
        // The running catalog was never closed.
        ASSERT_EQ(VXExploreService::sharedInstance(), catalog.service);
        EXPECT_FALSE(catalog.service->isShutDown());
        EXPECT_EQ(catalog.service->photoCount(), 12); // two in the event, five each in Phone and Scans
    }
}

// A restore that succeeds keeps the previous catalog and photo settings in
// their saved folders: they go only once the restored ones have started.
TEST(SXRestoreRoundTrip, ThePreviousCatalogIsKeptUntilTheRestoredOneStarts) {
    app();
    const QString backup = smallBackup();
    useComputer("kept");
    QByteArray previous;
    {
        Catalog catalog;
        makeData(&catalog, tmp("kept-photos"), 1, 1, 4, "machine-P");
    }
    previous = readFile(SXRestore::catalogFolder().toString() + "/ExploreService.db");
    SXRestoreContext context;
    QString error;
    ASSERT_EQ(SXRestore::restoreFromBackup(&context, VXQtPath(backup), nullptr, &error), kVXNoErr)
        << error.toStdString();
    EXPECT_EQ(readFile(SXRestore::catalogFolder().toString() + ".save/ExploreService.db"), previous);
    EXPECT_TRUE(QFileInfo(SXRestore::photoSettingsFolder().toString() + ".save/NDService.db").isFile());
}

// Another running copy that has the catalog open: the restore is refused
// before anything changes, naming the other process.
TEST(SXRestoreRollback, ARestoreWhileAnotherCopyHoldsTheCatalogIsRefused) {
    app();
    const QString backup = smallBackup();
    useComputer("second-instance");
    {
        Catalog catalog;
        makeData(&catalog, tmp("second-photos"), 1, 1, 2, "machine-2");
    }
    const QByteArray file = (SXRestore::catalogFolder().toString() + "/ExploreService.db").toUtf8();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other copy: the catalog open in WAL mode, as the application
        // keeps it, until it is ended.
        // Ready only once its read went through: a read that met a busy
        // database (the catalog just closed by this test, checkpointing)
        // leaves the connection without its hold on the "-shm" file.
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 10000);
        bool read = false;
        for (int tries = 0; tries < 50 && !read; ++tries)
            read = sqlite3_exec(db, "PRAGMA journal_mode = WAL; SELECT count(*) FROM items;", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
        if (!read) ::_exit(1);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const auto before = snapshot(dataHome());
    SXRestoreContext context;
    QString error;
    const VXResult result = SXRestore::restoreFromBackup(&context, VXQtPath(backup), nullptr, &error);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(result, kVXErrLockViolation);
    EXPECT_TRUE(error.contains(QStringLiteral("(process %1) is using your catalog").arg(other)))
        << error.toStdString();
    EXPECT_TRUE(before == snapshot(dataHome()));
    // Once it has ended the restore goes through.
    EXPECT_EQ(SXRestore::restoreFromBackup(&context, VXQtPath(backup), nullptr, &error), kVXNoErr)
        << error.toStdString();
}

// A backup to a volume without room says the disk is full, not that the
// catalog could not be read, and leaves nothing there.
TEST(SXRestoreBackup, ABackupToAFullDiskSaysTheDiskIsFull) {
    app();
    useComputer("full-disk");
    Catalog catalog;
    makeData(&catalog, tmp("full-photos"), 1, 2, 5, "machine-F");
    if (!scalora_test::privateMountNamespace()) GTEST_SKIP() << "no private mount namespace here";
    const QString volume = tmp("full-volume");
    ASSERT_EQ(::mount("scalora-test", volume.toUtf8().constData(), "tmpfs", 0, "size=32k"), 0) << errno;
    QString error;
    const VXResult result = SXRestore::writeBackup(VXQtPath(volume + "/Backup.vxbackup"), nullptr, &error);
    const QStringList left = QDir(volume).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    ::umount2(volume.toUtf8().constData(), MNT_DETACH);
    EXPECT_EQ(result, kVXErrDiskFull);
    EXPECT_TRUE(error.contains("not enough free space")) << error.toStdString();
    EXPECT_FALSE(error.contains("could not be read")) << error.toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

TEST(SXRestoreFilesystem, TheScanKeepsToItsDepthNamesAndFileSystems) {
    const QString root = tmp("fs");
    writeFile(root + "/l1/l2/l3/Four/a.jpg", "x");
    writeFile(root + "/l1/l2/l3/l4/Five/b.jpg", "x");
    writeFile(root + "/other/four/a.jpg", "x"); // another case
    QFile::link(root + "/l1", root + "/loop");
    SXRestoreFilesystem::setVolumeSource([&] {
        return QList<SXRestoreVolume>{{root, "ext4"}, {"/proc", "proc"}};
    });
    SXRestoreFilesystem cache(4);
    ASSERT_EQ(cache.fill(), kVXNoErr);
    SXRestoreFilesystem::setVolumeSource({});
    QList<const SXRestoreFilesystem::Node*> found;
    cache.findByName("Four", &found);
    ASSERT_EQ(found.size(), 1); // not "four", and not again through the link
    EXPECT_EQ(found[0]->countNamed("a.jpg"), 1);
    found.clear();
    cache.findByName("Five", &found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->countNamed("b.jpg"), 0); // five levels down: its files are not known
    struct Row {
        const char* type;
        bool scanned;
    } rows[] = {{"ext4", true},  {"xfs", true},   {"tmpfs", true},       {"proc", false},   {"sysfs", false},
                {"nfs4", false}, {"cifs", false}, {"fuse.sshfs", false}, {"cgroup2", false}};
    for (const Row& row : rows)
        EXPECT_EQ(SXRestoreFilesystem::isScannableFileSystem(row.type), row.scanned) << row.type;
}

TEST(SXRestoreDlg, RestoreWaitsForAnExistingBackupAndShowsItsPathShortened) {
    app();
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setLastBackupLocation(VXQtPath("/no/such/backup.vxbackup"));
    {
        SXRestoreDlg dialog(nullptr);
        EXPECT_FALSE(dialog.restoreButton()->isEnabled());
        Dialogs dialogs;
        VXQtPath chosen;
        EXPECT_FALSE(dialog.chooseBackup(&chosen)); // "Restore" cannot be pressed without a file
        EXPECT_TRUE(chosen.isEmpty());
    }
    const QString longFolder = tmp("a-rather-long-folder-name-for-backups/with/several/levels/below/it");
    const QString file = longFolder + "/Varnel Backup 260610 0900.vxbackup";
    writeFile(file, "x");
    settings->setLastBackupLocation(VXQtPath(file));
    SXRestoreDlg dialog(nullptr);
    EXPECT_TRUE(dialog.restoreButton()->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Restore Data");
    dialog.show();
    QCoreApplication::processEvents();
    const QString shown = dialog.pathLabel()->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString(); // elided in the middle
    EXPECT_TRUE(shown.endsWith(".vxbackup")) << shown.toStdString();
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.grab().save(shots + "/restore.png");
    }
    Dialogs dialogs;
    VXQtPath chosen;
    EXPECT_TRUE(dialog.chooseBackup(&chosen));
    EXPECT_EQ(chosen.toString(), file);
}

TEST(SXMissingFoldersDlg, LocateMovesAFolderAndRemoveTakesItOutOfCatalogAndAlbums) {
    app();
    useComputer("missing-dialog");
    QDir().mkpath(SXRestore::catalogFolder().toString());
    Catalog catalog;
    catalog.service = new VXExploreService;
    bool upgrade = false;
    ASSERT_EQ(catalog.service->open(SXRestore::catalogFolder(), &upgrade), kVXNoErr);
    VXExploreService* s = catalog.service;
    const QString gone = tmp("missing-dialog/gone");
    const QString found = tmp("missing-dialog/found/Trip");
    QList<VXQtPath> paths;
    for (const char* folder : {"Old", "Trip"})
        for (int i = 0; i < 3; ++i) {
            paths.append(VXQtPath(QStringLiteral("%1/%2/P%3.jpg").arg(gone).arg(folder).arg(i)));
            if (QString(folder) == "Trip") writeFile(QStringLiteral("%1/P%2.jpg").arg(found).arg(i), "x");
        }
    int32_t added = 0;
    ASSERT_EQ(s->addPhotos(paths, &added), kVXNoErr);
    VXExploreKey oldPhoto, tripPhoto, album;
    ASSERT_EQ(s->keyFromPath(paths[0], &oldPhoto), kVXNoErr);
    ASSERT_EQ(s->keyFromPath(paths[4], &tripPhoto), kVXNoErr);
    ASSERT_EQ(s->createAlbum("Mixed", VXExploreKey(), {oldPhoto, tripPhoto}, &album), kVXNoErr);

    QList<VXExploreBaseItem*> missing;
    ASSERT_EQ(SXRestore::findMissingFolders(s, nullptr, &missing), kVXNoErr);
    ASSERT_EQ(missing.size(), 2);
    Dialogs dialogs;
    SXRestoreMissingFolders actions(s);
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(missing, &actions, false);
    for (VXExploreBaseItem* item : missing)
        item->Release();
    dialog.run();
    EXPECT_EQ(dialogs.textOf("Missing Folders"), gone + "/Old\n" + gone + "/Trip");
    dialog.onDone(); // not everything is settled yet
    EXPECT_EQ(dialog.result(), 0);

    EXPECT_EQ(dialog.locate(1, found), kVXNoErr);
    VXQtPath path;
    ASSERT_EQ(s->pathForKey(tripPhoto, &path), kVXNoErr);
    EXPECT_EQ(path.toString(), found + "/P1.jpg");
    EXPECT_EQ(dialog.remove(0), kVXNoErr);
    EXPECT_EQ(s->pathForKey(oldPhoto, &path), kVXErrNotFound);
    QList<VXExploreKey> items;
    ASSERT_EQ(s->albumItems(album, &items), kVXNoErr);
    EXPECT_EQ(items, QList<VXExploreKey>{tripPhoto});
    EXPECT_EQ(dialog.resolvedCount(), 2);
    EXPECT_EQ(dialog.locate(1, found), kVXErrBadArgument); // settled rows take no second answer
    dialog.onDone();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// A new user has no pictures folder yet: the backup question proposes it
// anyway, Backup can be pressed, and the folder is made when it is. A folder
// that cannot be made (its parent not writable for the user) keeps Backup
// greyed; one that is there is taken as it is.
TEST(SXBackupDlg, AFolderNotThereYetIsMadeOnBackupAndOneThatCannotBeMadeIsRefused) {
    app();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir(pictures).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(pictures));
    {
        SXBackupDlg dialog(nullptr);
        Dialogs dialogs;
        VXQtPath folder;
        int interval = 7;
        EXPECT_TRUE(dialog.run(&folder, &interval));
        EXPECT_TRUE(dialog.backupButton()->isEnabled());
        EXPECT_EQ(folder.toString().chopped(folder.toString().endsWith('/') ? 1 : 0), pictures);
        EXPECT_TRUE(QFileInfo(pictures).isDir()) << "made on Backup";
    }
    struct Row {
        const char* name;
        bool usable;
    } rows[] = {{"there", true}, {"not/yet/made", true}, {"locked/below", false}};
    const QString root = tmp("backupfolders");
    QDir().mkpath(root + "/there");
    QDir().mkpath(root + "/locked");
    scalora_test::handToUnprivilegedUser(root.toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0555), 0);
    {
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        for (const Row& row : rows)
            EXPECT_EQ(SXBackupDlg::isUsableFolder(VXQtPath(root + "/" + row.name, true)), row.usable)
                << row.name;
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
}
