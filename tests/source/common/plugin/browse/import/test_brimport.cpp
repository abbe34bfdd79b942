// The import back end over a real catalog, a real duplicate record and
// real files: a card (a made-up volume of the fake volume provider) or a
// folder imported into a destination with generated subfolders, new names,
// a backup, added keywords and a shifted capture date; the second import
// that finds everything imported; and the failures, each with its record
// and whether the run goes on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "brimportjob.h"
#include "brimportmgr.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "brimportsourcemanager.h"
#include "import_test_files.h"
#include "catalog_fixture.h"
#include "photo_fixture.h"
#include "settings_fixture.h"
#include "sxrenamerules.h"
#include "unprivileged.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/os/VXFileSys.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

using scalora_test::writePhotoFixture;

using import_test::filesUnder;
using import_test::sha;
using import_test::writeFile;

bool holdsTemporary(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).fileName().startsWith(QLatin1String(".scalora-tmp-"))) return true;
    return false;
}

// A tmpfs of `bytes` mounted over `folder` in a mount namespace of the
// program's own, unmounted when the test ends. The namespace is made before
// main, while the program has one thread: every thread started later (the
// task manager's workers) shares it.
const bool gPrivateNamespace = scalora_test::privateMountNamespace();
QStringList gMounted;
bool smallVolume(const QString& folder, int bytes) {
    if (!gPrivateNamespace) return false;
    const QByteArray options = QStringLiteral("size=%1").arg(bytes).toLatin1();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    gMounted << folder;
    return true;
}

struct ManagerRef {
    IBRImportSourceManager* m = IBRImportSourceManager::instanceAddRef();
    ~ManagerRef() { m->Release(); }
    IBRImportSourceManager* operator->() const { return m; }
};

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        VXVolumes::setProvider(&volumes);
        ASSERT_NO_FATAL_FAILURE(services.start(root));
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r.title + ": " + r.text;
            return r.customButtons.isEmpty() ? int(QMessageBox::Yes)
                                             : TessolDialogSeam::customButtonAnswer(0);
        });
        dest = root + "/Pictures";
        QDir().mkpath(dest);
    }
    void TearDown() override {
        for (const QString& folder : gMounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        gMounted.clear();
        TessolDialogSeam::setResponder({});
        services.stop();
        VXVolumes::setProvider(nullptr);
    }

    // A card volume with "DCIM/100TEST": five JPEGs with EXIF dates (keyword
    // "beach" on each), a short MP4 and a notes file that is never taken.
    QString makeCard(const QString& name = "CARD") {
        const QString card = root + "/media/" + name;
        const QString folder = card + "/DCIM/100TEST";
        QDir().mkpath(folder);
        for (int i = 1; i <= 5; ++i) {
            const std::string err = writePhotoFixture(
                "jpg", QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                {{"Exif.Photo.DateTimeOriginal",
                  QStringLiteral("2026:07:14 22:%1:00").arg(10 + i).toStdString()},
                 {"Iptc.Application2.Keywords", "beach"}});
            EXPECT_EQ(err, "");
        }
        EXPECT_TRUE(writeFile(folder + "/MVI_0006.MP4", QByteArray(4096, '\x11')));
        EXPECT_TRUE(writeFile(folder + "/notes.txt", "not a photo"));
        VXVolumeInfo info;
        info.rootPath = card;
        info.name = name;
        info.removable = true;
        volumes.addVolume(info);
        return card;
    }

    // Opens the card's source and fills its content, as the source browser
    // does; the source id.
    QString openCard(const QString& card, bool skipDuplicates = true) {
        ManagerRef manager;
        EXPECT_EQ(manager->refreshSources(), kVXNoErr);
        EXPECT_EQ(manager->openSource(card), kVXNoErr);
        EXPECT_EQ(manager->fillVolumeContent(card, true, skipDuplicates), kVXNoErr);
        EXPECT_EQ(manager->openSession(card), kVXNoErr);
        return card;
    }

    BRImportParams* cardParams(const QString& card) {
        auto* p = new BRImportParams();
        p->mSourceId = card;
        p->mSourceName = QFileInfo(card).fileName();
        p->mDestination = VXQtPath(dest, true);
        return p;
    }

    // The params of an import of these photos of a folder into the
    // destination, each catalogued first as the grid does (copied with
    // copy, else moved by default).
    void folderParams(const QString& folder, const QStringList& names, bool copy, BRImportParams** out) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        auto* params = new BRImportParams();
        *out = params;
        params->mSourceFolder = VXQtPath(folder, true);
        params->mDestination = VXQtPath(dest, true);
        if (copy) params->mCopyFiles = true;
        for (const QString& name : names) {
            bool found = false;
            VXExploreKey key;
            ASSERT_EQ(catalog->discoverPhoto(VXQtPath(folder + "/" + name), &found), kVXNoErr);
            ASSERT_EQ(catalog->keyFromPath(VXQtPath(folder + "/" + name), &key), kVXNoErr);
            params->mItemKeys << key;
        }
    }

    // Runs an import in the background and waits for its end.
    QJsonObject runBackground(BRImportParams* params, const std::function<void(BRImportJob*)>& setup = {}) {
        ManagerRef manager;
        auto* job = new BRImportJob(QStringLiteral("Import test"));
        job->setSourceManager(params->mSourceFolder.isEmpty() ? manager.m : nullptr);
        job->setParams(params);
        if (setup) setup(job);
        QString message;
        EXPECT_TRUE(job->canStart(nullptr, &message)) << message.toStdString();
        job->setFinishedCallback([](BRImportJob* done, VXResult r) {
            BRImportMgr::instance()->onJobFinished(done, r, done->progressErrors(), true);
        });
        EXPECT_EQ(services.tasks->addTask(1, job), kVXNoErr);
        job->Release(); // the task manager holds it until it finished
        services.tasks->waitUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return QJsonDocument::fromJson(BRImportMgr::instance()->lastJobReport().toUtf8()).object();
    }

    QTemporaryDir tmp;
    QString root;
    QString dest;
    VXFakeVolumeProvider volumes;
    import_test::ImportServices services;
    QStringList asked;
};

TEST_F(Import, ACardGoesIntoDatedSubfoldersWithNewNamesABackupKeywordsAndAShiftedDateAndIsEjected) {
    const QString card = openCard(makeCard());
    QStringList before;
    for (const QString& f : filesUnder(card))
        before << f + ":" + QString::fromLatin1(sha(card + "/" + f).toHex());
    BRImportParams* params = cardParams(card);
    params->mNewSubfolder = "Trip";
    auto* folders = new SXRenameRules();
    folders->mEnabled = true;
    folders->mPattern = "{date_YYYY}{date_MM}";
    params->setSubfolderRules(folders);
    folders->Release();
    SXRenameRules* names = params->renameRules();
    names->mEnabled = true;
    names->mPattern = "Trip-{seq_nnn}";
    names->mCapitalizeExtension = true;
    params->mBackupEnabled = true;
    params->mBackupFolder = VXQtPath(root + "/Backup", true);
    QDir().mkpath(root + "/Backup");
    VXExploreMetadataProperties added;
    added.keywords = QStringList{"trip"};
    params->setMetadata(added);
    params->mCaptureDateAdjustment = BRImportParams::kShiftCaptureDate;
    params->mTimeZoneAdjustment = 3;
    params->mEjectWhenDone = true;
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 6) << QJsonDocument(report).toJson().toStdString();
    EXPECT_TRUE(report.value("records").toArray().isEmpty()) << QJsonDocument(report).toJson().toStdString();

    const QString out = dest + "/Trip/2026/07";
    const QStringList expected = {"Trip-001.JPG", "Trip-002.JPG", "Trip-003.JPG", "Trip-004.JPG",
                                  "Trip-005.JPG"};
    for (const QString& name : expected) {
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name))
            << name.toStdString() << " in " << filesUnder(dest).join(",").toStdString();
        EXPECT_TRUE(QFileInfo::exists(out + "/" + QFileInfo(name).completeBaseName() + ".xmp"))
            << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(root + "/Backup/Trip/2026/07/" + name)) << name.toStdString();
    }
    // The copies' bytes are the card's; the card is as it was.
    for (int i = 1; i <= 5; ++i) {
        const QString source =
            QStringLiteral("%1/DCIM/100TEST/IMG_%2.JPG").arg(card).arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(sha(out + "/" + expected[i - 1]), sha(source));
        EXPECT_EQ(sha(root + "/Backup/Trip/2026/07/" + expected[i - 1]), sha(source));
    }
    QStringList after;
    for (const QString& f : filesUnder(card))
        after << f + ":" + QString::fromLatin1(sha(card + "/" + f).toHex());
    EXPECT_EQ(after, before);
    // Nothing of notes.txt, nothing of the working folder.
    EXPECT_FALSE(filesUnder(dest).join(",").contains("notes")) << filesUnder(dest).join(",").toStdString();
    EXPECT_FALSE(holdsTemporary(dest));
    // The catalog and the sidecar: kept and added keywords, the shifted date.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(out + "/Trip-001.JPG"), &key), kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(catalog->readPhotoCopy(key, &photo), kVXNoErr);
    ASSERT_NE(photo, nullptr);
    const VXExploreMetadataProperties m = photo->metadata();
    photo->Release();
    EXPECT_TRUE(m.keywords.contains("beach")) << m.keywords.join(",").toStdString();
    EXPECT_TRUE(m.keywords.contains("trip")) << m.keywords.join(",").toStdString();
    EXPECT_EQ(m.captureDate.toString("yyyy-MM-dd HH:mm"), "2026-07-15 01:11");
    // The pixel size, as the file's header gives it.
    VXImageFormatImageInfo header;
    ASSERT_EQ(VXImageFormatGetImageInfo(QFile::encodeName(out + "/Trip-001.JPG").constData(), &header),
              kVXNoErr);
    EXPECT_GT(header.width, 0);
    EXPECT_EQ(m.width, header.width);
    EXPECT_EQ(m.height, header.height);
    VXExploreMetadataProperties sidecar;
    ASSERT_EQ(VXExploreMetadataReadSidecar((out + "/Trip-001.JPG").toStdString(), &sidecar), kVXNoErr);
    EXPECT_TRUE(sidecar.keywords.contains("trip"));
    EXPECT_TRUE(sidecar.keywords.contains("beach"));
    EXPECT_EQ(sidecar.captureDate.toString("yyyy-MM-dd HH:mm"), "2026-07-15 01:11");
    // The backup copies carry the record in their sidecars and stay out of
    // the catalog: what the catalog shows of the import is each photo once,
    // in a cataloged folder (the destination became one).
    for (const QString& name : expected) {
        VXExploreKey backupKey;
        EXPECT_NE(catalog->keyFromPath(VXQtPath(root + "/Backup/Trip/2026/07/" + name), &backupKey), kVXNoErr)
            << name.toStdString();
    }
    VXExploreMetadataProperties backupSidecar;
    ASSERT_EQ(VXExploreMetadataReadSidecar((root + "/Backup/Trip/2026/07/Trip-001.JPG").toStdString(),
                                           &backupSidecar),
              kVXNoErr);
    EXPECT_TRUE(backupSidecar.keywords.contains("trip"));
    {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion});
        node->leftParams().setCatalog(true);
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(catalog->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        ASSERT_NE(view, nullptr);
        QStringList names;
        for (int i = 0; i < view->count(); ++i) {
            VXQtPath path;
            catalog->pathFromKey(view->keyAt(i), &path);
            names << path.toString().mid(dest.size() + 1);
        }
        view->Release();
        names.sort();
        QStringList copies;
        for (const QString& name : expected)
            copies << "Trip/2026/07/" + name;
        EXPECT_EQ(names, copies);
    }
    // One eject, of the card.
    EXPECT_EQ(volumes.ejected(), QStringList{card});
    // The duplicate record knows every file taken.
    ManagerRef manager;
    for (const QString& name : {"IMG_0001.JPG", "IMG_0005.JPG", "MVI_0006.MP4"}) {
        BRImportItem* item = manager->itemForKey(card, card + "/DCIM/100TEST/" + name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_TRUE(manager->alreadyImported(item->fileName, item->creationDate)) << name.toStdString();
        item->Release();
    }
}

// The photos were taken on 07-14 at 22:11..22:15 (local time, no zone);
// the card's files were last written on 2024-03-05 at 06:07 where a row
// takes the file's date.
TEST_F(Import, GeneratedSubfoldersAndDatedNamesFollowTheCorrectedCaptureDate) {
    struct Row {
        int adjustment;
        int hours;
        QDateTime specific;
        QString folder, firstName;
    };
    const QDateTime fileTime(QDate(2024, 3, 5), QTime(6, 7));
    const Row rows[] = {
        {BRImportParams::kKeepCaptureDate, 0, {}, "2026-07-14", "14-2211.jpg"},
        {BRImportParams::kShiftCaptureDate, 3, {}, "2026-07-15", "15-0111.JPG"},
        {BRImportParams::kShiftCaptureDate, -23, {}, "2026-07-13", "13-2311.jpg"},
        {BRImportParams::kSpecificCaptureDate, 0, QDateTime(QDate(2025, 1, 2), QTime(9, 30)), "2025-01-02",
         "02-0930.JPG"},
        {BRImportParams::kFileCreationDate, 0, {}, "2024-03-05", "05-0607.jpg"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder.toStdString());
        const QString made = makeCard(QStringLiteral("CARD%1").arg(++n));
        QDirIterator onCard(made, QDir::Files, QDirIterator::Subdirectories);
        while (onCard.hasNext()) {
            QFile file(onCard.next());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
        }
        const QString card = openCard(made, false);
        BRImportParams* params = cardParams(card);
        params->mDoNotImportDuplicates = false;
        params->mDestination = VXQtPath(dest + QStringLiteral("/run%1").arg(n), true);
        QDir().mkpath(params->mDestination.toString());
        auto* folders = new SXRenameRules();
        folders->mEnabled = true;
        folders->mPattern = "{date_ISO}";
        params->setSubfolderRules(folders);
        folders->Release();
        SXRenameRules* names = params->renameRules();
        names->mEnabled = true;
        names->mPattern = "{date_DD}-{date_HH}{date_mm}";
        // "Capitalize" and "Lower Case" both decide the card's ".JPG".
        names->mCapitalizeExtension = row.firstName.endsWith(".JPG");
        params->mCaptureDateAdjustment = row.adjustment;
        params->mTimeZoneAdjustment = row.hours;
        params->mSpecificCaptureDate = row.specific;
        const QJsonObject report = runBackground(params);
        const QString out = params->mDestination.toString();
        params->Release();
        EXPECT_EQ(report.value("imported").toInt(), 6) << QJsonDocument(report).toJson().toStdString();
        const QStringList files = filesUnder(out);
        EXPECT_TRUE(files.contains(row.folder + "/" + row.firstName)) << files.join(",").toStdString();
        for (const QString& f : files.filter(QStringLiteral(".JPG"), Qt::CaseInsensitive))
            EXPECT_TRUE(f.startsWith(row.folder + "/")) << f.toStdString();
    }
}

TEST_F(Import, ASecondImportOfTheSameCardFindsEverythingImportedAndTakesNothing) {
    const QString card = makeCard();
    openCard(card);
    BRImportParams* first = cardParams(card);
    first->mCopyFiles = true;
    EXPECT_EQ(runBackground(first).value("imported").toInt(), 6);
    first->Release();
    const QStringList afterFirst = filesUnder(dest);
    ManagerRef manager;
    ASSERT_EQ(manager->fillVolumeContent(card, true, true), kVXNoErr);
    ASSERT_EQ(manager->openSession(card), kVXNoErr);
    QStringList checked;
    EXPECT_EQ(manager->sessionCheckedKeys(card, &checked), kVXNoErr);
    EXPECT_TRUE(checked.isEmpty()) << checked.join(",").toStdString();
    // Through the manager: the refusal says why, under "Import Error".
    BRImportParams* second = cardParams(card);
    int64_t job = 0;
    EXPECT_EQ(BRImportMgr::instance()->start(nullptr, second, manager.m, &job, true), kVXNoErr);
    EXPECT_EQ(job, -1);
    EXPECT_EQ(asked, QStringList{"Import Error: No items to import are selected."});
    second->Release();
    EXPECT_EQ(filesUnder(dest), afterFirst);
    // A file added to the card since is the only one offered.
    ASSERT_EQ(writePhotoFixture("jpg", card + "/DCIM/100TEST/IMG_0007.JPG", {}), "");
    ASSERT_EQ(manager->fillVolumeContent(card, true, true), kVXNoErr);
    ASSERT_EQ(manager->openSession(card), kVXNoErr);
    EXPECT_EQ(manager->sessionCheckedKeys(card, &checked), kVXNoErr);
    EXPECT_EQ(checked, QStringList{card + "/DCIM/100TEST/IMG_0007.JPG"});
}

// What the start refuses, in the words the user reads, and the one question
// it asks: a backup folder that is not there goes on only on "Yes".
TEST_F(Import, TheStartRefusesWhatCannotRunAndAsksBeforeGoingOnWithoutTheBackup) {
    const QString card = openCard(makeCard(), false);
    struct Case {
        const char* name;
        std::function<void(BRImportParams*)> change;
        int answer; // the question's answer, 0 when none is asked
        bool starts;
        const char* message;
        const char* asked;
    };
    const Case cases[] = {
        {"nothing to import",
         [this](BRImportParams* p) {
             p->mSourceId.clear();
             p->mSourceFolder = VXQtPath(root, true);
         },
         0, false, "No items to import are selected.", nullptr},
        {"no destination", [this](BRImportParams* p) { p->mDestination = VXQtPath(root + "/Nowhere", true); },
         0, false, "The destination does not exist.", nullptr},
        {"a new subfolder that is not one folder", [](BRImportParams* p) { p->mNewSubfolder = "../x"; }, 0,
         false, "The new subfolder \"../x\" is not a folder name.", nullptr},
        {"no backup folder, No", nullptr, int(QMessageBox::No), false, "",
         "Import Backup: The backup location Gone is not available. Do you want to continue?"},
        {"no backup folder, Yes", nullptr, int(QMessageBox::Yes), true, "",
         "Import Backup: The backup location Gone is not available. Do you want to continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const int answer = c.answer;
        TessolDialogSeam::setResponder([this, answer](const TessolDialogRequest& r) {
            asked << r.title + ": " + r.text;
            return answer;
        });
        BRImportParams* params = cardParams(card);
        if (c.change) {
            c.change(params);
        } else {
            params->mBackupEnabled = true;
            params->mBackupFolder = VXQtPath(root + "/Gone", true);
        }
        auto* job = new BRImportJob(QStringLiteral("Import test"));
        job->setSourceManager(params->mSourceFolder.isEmpty() ? ManagerRef().m : nullptr);
        job->setParams(params);
        QString message;
        EXPECT_EQ(job->canStart(nullptr, &message), c.starts);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(asked, c.asked ? QStringList{QString::fromUtf8(c.asked)} : QStringList());
        job->Release();
        params->Release();
    }
    EXPECT_TRUE(filesUnder(dest).isEmpty()) << filesUnder(dest).join(",").toStdString();
}

// The failures: what is recorded, at which level and code, and whether the
// run goes on.
TEST_F(Import, FailuresAreRecordedAndTheRunGoesOnOrStopsAsTheyDemand) {
    struct Case {
        const char* name;
        std::function<void(const QString& card, BRImportJob* job)> setup;
        int level;
        int code;
        const char* message;
        int imported;
        bool backup = false; // with a backup folder (a small volume)
    };
    const Case cases[] = {
        {"a file deleted after queueing",
         [](const QString& card, BRImportJob* job) {
             job->mBeforeItemHook = [card](int32_t i) {
                 if (i == 1) QFile::remove(card + "/DCIM/100TEST/IMG_0002.JPG");
             };
         },
         2, int(kVXErrFileNotFound), "Error downloading item IMG_0002.JPG.", 5},
        {"the card pulled mid-run",
         [this](const QString& card, BRImportJob* job) {
             job->mBeforeItemHook = [this, card](int32_t i) {
                 if (i == 2) {
                     volumes.removeVolume(card);
                     QDir().rename(card, card + ".gone");
                 }
             };
         },
         3, int(kVXErrSourceOffline), "It appears the Import source has gone offline.", 2},
        // A destination of four pages: a few photos and their sidecars fit.
        {"the destination full",
         [this](const QString&, BRImportJob*) {
             ASSERT_TRUE(smallVolume(dest, 16 * 1024)) << "no small volume could be mounted";
             VXVolumeInfo small;
             small.rootPath = dest;
             small.name = "small";
             volumes.addVolume(small);
         },
         3, int(kVXErrOutOfSpace), nullptr, -1},
        // A backup folder of four pages: the run stops there too.
        {"the backup full", [](const QString&, BRImportJob*) {}, 3, int(kVXErrOutOfSpace), nullptr, -1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cards of the same names made in the same second: the second would
        // look imported already.
        const QString card = openCard(makeCard(QStringLiteral("CARD%1").arg(++n)), false);
        dest = root + QStringLiteral("/Pictures%1").arg(n);
        QDir().mkpath(dest);
        BRImportParams* params = cardParams(card);
        params->mEjectWhenDone = true;
        const QString backup = root + QStringLiteral("/Backup%1").arg(n);
        if (c.backup) {
            QDir().mkpath(backup);
            ASSERT_TRUE(smallVolume(backup, 16 * 1024)) << "no small volume could be mounted";
            VXVolumeInfo small;
            small.rootPath = backup;
            small.name = "small backup";
            volumes.addVolume(small);
            params->mBackupEnabled = true;
            params->mBackupFolder = VXQtPath(backup, true);
        }
        const QJsonObject report = runBackground(params, [&](BRImportJob* job) { c.setup(card, job); });
        params->Release();
        const QJsonArray records = report.value("records").toArray();
        ASSERT_EQ(records.size(), 1) << QJsonDocument(report).toJson().toStdString();
        EXPECT_EQ(records[0].toObject().value("level").toInt(), c.level);
        EXPECT_EQ(records[0].toObject().value("code").toInt(), c.code);
        const QString message = c.message  ? QString::fromUtf8(c.message)
                                : c.backup ? QStringLiteral("Backup %1 is out of space.").arg(backup)
                                           : QStringLiteral("Destination %1 is out of space.").arg(dest);
        EXPECT_EQ(records[0].toObject().value("message").toString(), message);
        const int imported = c.imported >= 0 ? c.imported : report.value("imported").toInt();
        if (c.imported < 0) EXPECT_LT(imported, 6);
        EXPECT_EQ(report.value("imported").toInt(), imported);
        // Every file there is a whole copy of its source; the one whose
        // backup found no room stays in the destination, not counted.
        EXPECT_EQ(filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$")).size(),
                  imported + (c.backup ? 1 : 0));
        if (c.backup) {
            EXPECT_EQ(filesUnder(backup).filter(QRegularExpression("\\.(JPG|MP4)$")).size(), imported);
            EXPECT_FALSE(holdsTemporary(backup));
        }
        for (const QString& f : filesUnder(dest).filter(QRegularExpression("\\.JPG$"))) {
            QString source = card + "/DCIM/100TEST/" + f;
            if (!QFileInfo::exists(source)) source = card + ".gone/DCIM/100TEST/" + f;
            EXPECT_EQ(sha(dest + "/" + f), sha(source)) << f.toStdString();
        }
        EXPECT_FALSE(holdsTemporary(dest));
        // A run that did not end with its last item in place never ejects.
        if (c.level == 3) EXPECT_FALSE(volumes.ejected().contains(card));
        // The source is free for the next import.
        ManagerRef manager;
        EXPECT_FALSE(manager->isImporting(card));
    }
    // Each level-3 record: one box, with "OK" and "Show Log".
    QCoreApplication::processEvents();
    EXPECT_EQ(BRImportMgr::instance()->boxesShown(),
              (QStringList{"Import Error: It appears the Import source has gone offline.",
                           "Import Error: Destination " + root + "/Pictures3 is out of space.",
                           "Import Error: Backup " + root + "/Backup4 is out of space."}));
}

// A source that goes away while one of its files is copied stops the run
// with one level-3 record naming the volume as it was listed while the run
// read from it (a pulled volume is listed no more), or, where no volume
// was ever listed for it, saying that a volume went offline. What was
// done stays, whole.
TEST_F(Import, ASourceThatGoesAwayWhileAFileIsCopiedNamesItsVolumeWhereOneWasListed) {
    struct Case {
        const char* name;
        bool card;   // through the source manager, else a folder import
        bool listed; // the folder lies on a listed volume
        bool named;  // the record names the volume
    };
    const Case cases[] = {
        {"a card pulled", true, true, true},
        {"a listed drive of a folder import unplugged", false, true, true},
        {"a folder on no listed volume gone", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        dest = root + QStringLiteral("/Offline%1").arg(n);
        QDir().mkpath(dest);
        QString volume;
        QString folder;
        BRImportParams* params = nullptr;
        if (c.card) {
            volume = openCard(makeCard(QStringLiteral("PULLED%1").arg(n)), false);
            folder = volume + "/DCIM/100TEST";
            params = cardParams(volume);
        } else {
            volume = root + QStringLiteral("/drive%1").arg(n);
            folder = volume + "/Photos";
            QDir().mkpath(folder);
            QStringList names;
            for (int i = 1; i <= 4; ++i) {
                names << QStringLiteral("DSC_%1.JPG").arg(i);
                ASSERT_EQ(writePhotoFixture("jpg", folder + "/" + names.last(),
                                            {{"Exif.Photo.DateTimeOriginal", "2026:07:14 10:00:00"}}),
                          "");
            }
            if (c.listed) {
                VXVolumeInfo drive;
                drive.rootPath = volume;
                drive.name = "drive";
                drive.removable = true;
                volumes.addVolume(drive);
            }
            ASSERT_NO_FATAL_FAILURE(folderParams(folder, names, true, &params));
        }
        // The third file's read finds its volume gone.
        int started = 0;
        QString lastFile;
        VXFileSys::setFaultHook([&](const char* step, const std::string& path) {
            const QString file = QString::fromStdString(path);
            if (std::string_view(step) != "read" || !file.startsWith(folder)) return 0;
            if (file != lastFile) ++started;
            lastFile = file;
            if (started < 3) return 0;
            if (started == 3) {
                ++started;
                volumes.removeVolume(volume);
                QDir().rename(volume, volume + ".gone");
            }
            return EIO;
        });
        const QJsonObject report = runBackground(params);
        VXFileSys::setFaultHook({});
        params->Release();
        const QJsonArray records = report.value("records").toArray();
        ASSERT_EQ(records.size(), 1) << QJsonDocument(report).toJson().toStdString();
        EXPECT_EQ(records[0].toObject().value("level").toInt(), 3);
        EXPECT_EQ(records[0].toObject().value("code").toInt(), int(kVXErrVolumeOffline));
        EXPECT_EQ(records[0].toObject().value("message").toString(),
                  c.named ? QStringLiteral("The volume %1 has gone offline.").arg(volume)
                          : QStringLiteral("A volume went offline."));
        EXPECT_EQ(report.value("imported").toInt(), 2);
        const QStringList copies = filesUnder(dest).filter(QRegularExpression("\\.JPG$"));
        EXPECT_EQ(copies.size(), 2) << filesUnder(dest).join(",").toStdString();
        for (const QString& f : copies)
            EXPECT_EQ(sha(dest + "/" + f), sha(QString(folder).replace(volume, volume + ".gone") + "/" + f))
                << f.toStdString();
        EXPECT_FALSE(holdsTemporary(dest));
        ManagerRef manager;
        EXPECT_FALSE(manager->isImporting(volume));
    }
}

// A fatal error while a modal progress runs: its box waits for the
// progress's end (looking again on a timer, not spinning through the event
// queue), then shows once.
TEST_F(Import, TheErrorBoxWaitsForAModalProgressAndShowsOnceAfterIt) {
    const QString card = openCard(makeCard());
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    ASSERT_TRUE(progress->progressRunning());
    BRImportParams* params = cardParams(card);
    const QJsonObject report = runBackground(params, [this, card](BRImportJob* job) {
        job->mBeforeItemHook = [this, card](int32_t i) {
            if (i == 1) {
                volumes.removeVolume(card);
                QDir().rename(card, card + ".gone");
            }
        };
    });
    params->Release();
    ASSERT_EQ(report.value("records").toArray().size(), 1) << QJsonDocument(report).toJson().toStdString();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(BRImportMgr::instance()->boxesShown().isEmpty());
    EXPECT_FALSE(asked.join(",").contains("Import Error")) << asked.join(",").toStdString();
    progress->endProgress();
    EXPECT_TRUE(QTest::qWaitFor([] { return !BRImportMgr::instance()->boxesShown().isEmpty(); }, 10000));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(BRImportMgr::instance()->boxesShown(),
              QStringList{"Import Error: It appears the Import source has gone offline."});
}

// A source that answers late: the request of item 0 is answered only while
// item 1 waits, with item 0's file; item 1's own answer follows.
class LateSource : public BRImportSourceManagerLinux {
public:
    VXResult requestFileData(const QString& sourceId, const QString& key, const QString&) override {
        requests << key;
        if (requests.size() == 1) return kVXNoErr; // never answered in time
        BRImportItem* first = itemForKey(sourceId, requests.first());
        BRImporterEvent late;
        late.kind = BRImporterEvent::kItemData;
        late.sourceId = sourceId;
        late.key = first->key;
        late.fileName = first->fileName;
        late.path = first->path;
        first->Release();
        deliverImporterEvent(late);
        return BRImportSourceManagerLinux::requestFileData(sourceId, key, QString());
    }
    QStringList requests;
};

TEST_F(Import, ALateAnswerNeverCompletesTheNextItemWithTheWrongFile) {
    const QString card = makeCard();
    auto* source = new LateSource();
    ASSERT_EQ(source->refreshSources(), kVXNoErr);
    ASSERT_EQ(source->openSource(card), kVXNoErr);
    ASSERT_EQ(source->fillVolumeContent(card, true, false), kVXNoErr);
    ASSERT_EQ(source->openSession(card), kVXNoErr);
    BRImportParams* params = cardParams(card);
    params->mCopyFiles = true;
    auto* job = new BRImportJob();
    job->setSourceManager(source);
    job->setParams(params);
    job->setSynchronous(true);
    job->mDownloadTimeoutMs = 50;
    job->run();
    const QList<VXBackgroundTaskProgressError> errors = job->progressErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, kVXErrSourceTimedOut);
    EXPECT_EQ(errors[0].kind, 2);
    // IMG_0002.JPG holds IMG_0002's bytes, and IMG_0001 was not imported.
    EXPECT_EQ(sha(dest + "/IMG_0002.JPG"), sha(card + "/DCIM/100TEST/IMG_0002.JPG"));
    EXPECT_FALSE(QFileInfo::exists(dest + "/IMG_0001.JPG"));
    EXPECT_EQ(job->importedCount(), 5);
    job->Release();
    params->Release();
    source->Release();
}

// A source that never answers: three failed requests are listed one by
// one, the fourth in a row stops the run as a source gone offline.
class SilentSource : public BRImportSourceManagerLinux {
public:
    VXResult requestFileData(const QString&, const QString&, const QString&) override { return kVXNoErr; }
};

TEST_F(Import, FourUnansweredRequestsInARowStopTheRunAndTheSourceIsFreeAgain) {
    const QString card = makeCard();
    auto* source = new SilentSource();
    ASSERT_EQ(source->refreshSources(), kVXNoErr);
    ASSERT_EQ(source->openSource(card), kVXNoErr);
    ASSERT_EQ(source->fillVolumeContent(card, true, false), kVXNoErr);
    ASSERT_EQ(source->openSession(card), kVXNoErr);
    BRImportParams* params = cardParams(card);
    auto* job = new BRImportJob();
    job->setSourceManager(source);
    job->setParams(params);
    job->setSynchronous(true);
    job->mDownloadTimeoutMs = 20;
    job->run();
    const QList<VXBackgroundTaskProgressError> errors = job->progressErrors();
    ASSERT_EQ(errors.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errors[i].kind, 2);
        EXPECT_EQ(errors[i].code, kVXErrSourceTimedOut);
        EXPECT_EQ(errors[i].message, QStringLiteral("Error downloading item IMG_000%1.JPG.").arg(i + 1));
    }
    EXPECT_EQ(errors[3].kind, 3);
    EXPECT_EQ(errors[3].code, kVXErrSourceOffline);
    EXPECT_EQ(errors[3].message, "It appears the Import source has gone offline.");
    EXPECT_FALSE(source->isImporting(card));
    EXPECT_EQ(source->createImportQueue(card), kVXNoErr);               // the next import may start
    EXPECT_EQ(source->createImportQueue(card), kVXErrSharingViolation); // but not a second at once
    source->endImport(card);
    EXPECT_TRUE(filesUnder(dest).isEmpty());
    job->Release();
    params->Release();
    source->Release();
}

TEST_F(Import, TwoFilesOfOneNameBothLandTheSecondUnderAFreeName) {
    const QString card = makeCard();
    QDir().mkpath(card + "/DCIM/101TEST");
    ASSERT_EQ(writePhotoFixture("jpg", card + "/DCIM/101TEST/IMG_0001.JPG",
                                {{"Exif.Photo.DateTimeOriginal", "2025:01:01 10:00:00"}}),
              "");
    openCard(card, false);
    BRImportParams* params = cardParams(card);
    params->mCopyFiles = true;
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 7);
    EXPECT_EQ(sha(dest + "/IMG_0001.JPG"), sha(card + "/DCIM/100TEST/IMG_0001.JPG"));
    EXPECT_EQ(sha(dest + "/IMG_0001 2.JPG"), sha(card + "/DCIM/101TEST/IMG_0001.JPG"));
    // Each sidecar is its own photo's (the second's capture date), though
    // both photos were to take the first's name.
    QFile first(dest + "/IMG_0001.xmp");
    QFile second(dest + "/IMG_0001 2.xmp");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_FALSE(first.readAll().contains("2025-01-01T10:00:00"));
    EXPECT_TRUE(second.readAll().contains("2025-01-01T10:00:00"));
}

// A copy that lands under a free name because its own is taken gets its
// sidecar under that name; the photo already there keeps its sidecar as it
// was (no sidecar meant for the name the copy did not take lands on it).
TEST_F(Import, ACopyUnderAFreeNameGetsItsSidecarThereAndTheTakenNamesSidecarStays) {
    const QString card = openCard(makeCard(), false);
    ASSERT_EQ(writePhotoFixture("jpg", dest + "/IMG_0001.JPG", {}), "");
    const QByteArray own = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><!-- the user's own -->";
    ASSERT_TRUE(writeFile(dest + "/IMG_0001.xmp", own));
    BRImportParams* params = cardParams(card);
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 6) << QJsonDocument(report).toJson().toStdString();
    QFile kept(dest + "/IMG_0001.xmp");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), own);
    EXPECT_EQ(sha(dest + "/IMG_0001 2.JPG"), sha(card + "/DCIM/100TEST/IMG_0001.JPG"));
    QFile written(dest + "/IMG_0001 2.xmp");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("beach"));
    EXPECT_FALSE(holdsTemporary(dest));
}

TEST_F(Import, AFileWhoseNameIsNotUtf8IsImportedNotSkipped) {
    const QString card = makeCard();
    // An older card's Latin-1 name: "café.JPG" with a lone 0xE9 byte.
    const QByteArray raw = QFile::encodeName(card + "/DCIM/100TEST/") + QByteArray("caf\xe9.JPG");
    QFile fixture(scalora_test::photoFixtureSource("jpg"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    FILE* f = std::fopen(raw.constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fclose(f);
    openCard(card, false);
    BRImportParams* params = cardParams(card);
    params->mEjectWhenDone = true;
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 7) << QJsonDocument(report).toJson().toStdString();
    EXPECT_TRUE(report.value("records").toArray().isEmpty()) << QJsonDocument(report).toJson().toStdString();
    QFile copy(dest + "/caf-.JPG");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << filesUnder(dest).join(",").toStdString();
    EXPECT_EQ(copy.readAll(), bytes);
    struct stat st {};
    EXPECT_EQ(::stat(raw.constData(), &st), 0); // the card keeps it
    EXPECT_FALSE(holdsTemporary(dest));
    EXPECT_EQ(volumes.ejected(), QStringList{card}); // the card, never the destination
}

// Links on a card: a photo that is a link (to a photo of the card, or to a
// file outside it) and a sidecar that is one are left out, each recorded by
// its own name; the other photos go in, and no copy is a link. The run
// used to stop at the link's sync (0 imported) with a box naming another
// photo.
TEST_F(Import, LinksOnACardAreLeftOutByTheirOwnNamesAndTheOtherPhotosGoIn) {
    const QString card = makeCard();
    const QString folder = card + "/DCIM/100TEST";
    ASSERT_TRUE(QFile::copy(folder + "/IMG_0003.JPG", root + "/outside.JPG"));
    ASSERT_TRUE(writeFile(root + "/outside.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
    ASSERT_EQ(::symlink("IMG_0001.JPG", QFile::encodeName(folder + "/IMG_0007.JPG").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/outside.JPG").constData(),
                        QFile::encodeName(folder + "/IMG_0008.JPG").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/outside.xmp").constData(),
                        QFile::encodeName(folder + "/IMG_0002.xmp").constData()),
              0);
    openCard(card, false);
    BRImportParams* params = cardParams(card);
    const QJsonObject report = runBackground(params);
    params->Release();
    const QString shown = QString::fromUtf8(QJsonDocument(report).toJson());
    EXPECT_EQ(report.value("imported").toInt(), 6) << shown.toStdString();
    QStringList messages;
    for (const QJsonValue& r : report.value("records").toArray()) {
        EXPECT_EQ(r.toObject().value("level").toInt(), 2) << shown.toStdString();
        messages << r.toObject().value("message").toString();
    }
    messages.sort();
    EXPECT_EQ(messages, (QStringList{"IMG_0007.JPG is a symbolic link, not a photo; it was not imported.",
                                     "IMG_0008.JPG is a symbolic link, not a photo; it was not imported.",
                                     "The sidecar IMG_0002.xmp is a symbolic link; IMG_0002.JPG was imported "
                                     "without it."}))
        << shown.toStdString();
    const QStringList landed = filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$"));
    EXPECT_EQ(landed.size(), 6) << landed.join(",").toStdString();
    for (const QString& f : filesUnder(dest)) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dest + "/" + f).constData(), &st), 0) << f.toStdString();
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f.toStdString();
    }
    EXPECT_FALSE(holdsTemporary(dest));
    QCoreApplication::processEvents();
    EXPECT_TRUE(BRImportMgr::instance()->boxesShown().isEmpty());
}

// Card files named only dots before their extension ("..JPG", "...JPG")
// were skipped with no record: they go in under usable names. What another
// system leaves ("._IMG_0001.JPG") and a hidden folder's files stay out.
TEST_F(Import, CardFilesNamedWithDotsGoInUnderUsableNames) {
    const QString card = makeCard();
    const QString folder = card + "/DCIM/100TEST";
    for (const char* name : {"..JPG", "...JPG", "._IMG_0001.JPG"})
        ASSERT_TRUE(QFile::copy(folder + "/IMG_0003.JPG", folder + "/" + name)) << name;
    QDir().mkpath(folder + "/.trash");
    ASSERT_TRUE(QFile::copy(folder + "/IMG_0004.JPG", folder + "/.trash/IMG_0099.JPG"));
    openCard(card, false);
    BRImportParams* params = cardParams(card);
    const QJsonObject report = runBackground(params);
    params->Release();
    const QString shown = QString::fromUtf8(QJsonDocument(report).toJson());
    EXPECT_EQ(report.value("imported").toInt(), 8) << shown.toStdString();
    EXPECT_TRUE(report.value("records").toArray().isEmpty()) << shown.toStdString();
    const QStringList landed = filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$"));
    EXPECT_EQ(landed.size(), 8) << landed.join(",").toStdString();
    for (const QString& f : landed) {
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
        EXPECT_FALSE(f.contains('/')) << f.toStdString();
        EXPECT_NE(f, "IMG_0099.JPG");
    }
    EXPECT_EQ(landed.filter(QRegularExpression("^Import \\d+\\.JPG$")).size(), 2)
        << landed.join(",").toStdString();
}

// A source that hands over names that would leave the destination or hide.
class BadNameSource : public BRImportSourceManagerLinux {
public:
    VXResult requestFileData(const QString& sourceId, const QString& key, const QString&) override {
        BRImportItem* item = itemForKey(sourceId, key);
        BRImporterEvent e;
        e.kind = BRImporterEvent::kItemData;
        e.sourceId = sourceId;
        e.key = key;
        e.fileName = names.value(index++ % names.size());
        e.path = item->path;
        item->Release();
        deliverImporterEvent(e);
        return kVXNoErr;
    }
    QStringList names{"../../evil.JPG", "..", QString(), QStringLiteral("a\x1b[2Jb.JPG"),
                      ".hidden.JPG",    "/",  "ok.JPG"};
    int index = 0;
};

TEST_F(Import, NamesFromASourceNeverLeaveTheDestinationAndLongNamesFitTheFileSystem) {
    const QString card = makeCard();
    auto* source = new BadNameSource();
    ASSERT_EQ(source->refreshSources(), kVXNoErr);
    ASSERT_EQ(source->openSource(card), kVXNoErr);
    ASSERT_EQ(source->fillVolumeContent(card, true, false), kVXNoErr);
    ASSERT_EQ(source->openSession(card), kVXNoErr);
    BRImportParams* params = cardParams(card);
    auto* job = new BRImportJob();
    job->setSourceManager(source);
    job->setParams(params);
    job->setSynchronous(true);
    job->run();
    EXPECT_EQ(job->importedCount(), 6);
    EXPECT_TRUE(job->progressErrors().isEmpty());
    const QStringList landed = filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$"));
    EXPECT_EQ(landed.size(), 6) << landed.join(",").toStdString();
    for (const QString& f : landed) {
        EXPECT_FALSE(f.contains('/')) << f.toStdString();
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
        EXPECT_FALSE(f.contains(QChar(0x1b))) << f.toStdString();
    }
    EXPECT_TRUE(landed.contains("evil.JPG"));
    EXPECT_FALSE(QFileInfo::exists(root + "/evil.JPG"));
    job->Release();
    // A pattern that makes a name past the file system's limit: cut to fit.
    const QString second = root + "/long";
    QDir().mkpath(second);
    params->mDestination = VXQtPath(second, true);
    SXRenameRules* names = params->renameRules();
    names->mEnabled = true;
    names->mPattern = QString(300, QChar(0x00e9)) + "{seq_nnnn}";
    source->names = QStringList{QString()}; // names made from the number and the file's extension
    auto* again = new BRImportJob();
    again->setSourceManager(source);
    again->setParams(params);
    again->setSynchronous(true);
    ASSERT_EQ(source->openSession(card), kVXNoErr);
    again->run();
    EXPECT_EQ(again->importedCount(), 6);
    for (const QString& f : filesUnder(second)) {
        EXPECT_LE(f.toUtf8().size(), 255) << f.toStdString();
        EXPECT_TRUE(f.endsWith(".jpg") || f.endsWith(".mp4") || f.endsWith(".xmp")) << f.toStdString();
    }
    again->Release();
    // A folder pattern that makes a folder name past the limit (a long
    // title): cut to fit as file names are, every photo in it.
    const QString third = root + "/longfolders";
    QDir().mkpath(third);
    params->mDestination = VXQtPath(third, true);
    names->mEnabled = false;
    auto* folders = new SXRenameRules();
    folders->mEnabled = true;
    folders->mPattern = QString(200, QChar(0x00e9)) + "/" + QString(400, QLatin1Char('t'));
    params->setSubfolderRules(folders);
    folders->Release();
    auto* inFolders = new BRImportJob();
    inFolders->setSourceManager(source);
    inFolders->setParams(params);
    inFolders->setSynchronous(true);
    ASSERT_EQ(source->openSession(card), kVXNoErr);
    inFolders->run();
    EXPECT_EQ(inFolders->importedCount(), 6);
    EXPECT_TRUE(inFolders->progressErrors().isEmpty());
    const QStringList deep = filesUnder(third).filter(
        QRegularExpression("\\.(jpg|mp4)$", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(deep.size(), 6) << deep.join(",").toStdString();
    for (const QString& f : deep)
        for (const QString& level : f.split('/'))
            EXPECT_LE(level.toUtf8().size(), 255) << f.toStdString();
    inFolders->Release();
    params->Release();
    source->Release();
}

TEST_F(Import, CancellingBetweenItemsKeepsWhatWasDoneAndLeavesNoPartialFile) {
    const QString card = openCard(makeCard());
    BRImportParams* params = cardParams(card);
    params->mEjectWhenDone = true;
    BRImportJob* job = nullptr;
    const QJsonObject report = runBackground(params, [&job](BRImportJob* j) {
        job = j;
        j->mBeforeItemHook = [j](int32_t i) {
            if (i == 2) j->cancel();
        };
    });
    params->Release();
    EXPECT_EQ(report.value("result").toInt(), int(kVXErrCancelled));
    // Items 0 and 1 went through before the cancel was seen; item 2's copy
    // saw it and left nothing.
    EXPECT_EQ(filesUnder(dest), (QStringList{"IMG_0001.JPG", "IMG_0001.xmp", "IMG_0002.JPG", "IMG_0002.xmp"}))
        << filesUnder(dest).join(",").toStdString();
    EXPECT_TRUE(volumes.ejected().isEmpty());
    EXPECT_FALSE(holdsTemporary(dest));
}

// The copies are synced once per batch: a sync that fails before they go
// into place puts none of them there; one that fails after they are in
// place leaves them unrecorded as imported, so the next import offers
// them again.
TEST_F(Import, ACopyIsOnTheDiskBeforeItGoesIntoPlaceAndBeforeItIsRecordedAsImported) {
    struct Case {
        const char* name;
        bool workingFolder; // the sync that fails: the working folder's, else the destination's
        int placed;
    };
    const Case cases[] = {
        {"the working folder's sync fails", true, 0},
        {"the destination's sync fails", false, 6},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = openCard(makeCard(QStringLiteral("SYNC%1").arg(++n)), false);
        dest = root + QStringLiteral("/Dest%1").arg(n);
        QDir().mkpath(dest);
        const bool working = c.workingFolder;
        VXFileSys::setFaultHook([working](const char* step, const std::string& path) {
            const bool inWorkingFolder = path.find("/.scalora-tmp-") != std::string::npos;
            return std::string(step) == "sync" && inWorkingFolder == working ? EIO : 0;
        });
        BRImportParams* params = cardParams(card);
        params->mEjectWhenDone = true;
        const QJsonObject report = runBackground(params);
        VXFileSys::setFaultHook({});
        params->Release();
        const QJsonArray records = report.value("records").toArray();
        ASSERT_EQ(records.size(), 1) << QJsonDocument(report).toJson().toStdString();
        EXPECT_EQ(records[0].toObject().value("level").toInt(), 3);
        EXPECT_EQ(records[0].toObject().value("message").toString(),
                  "Error saving IMG_0001.JPG to destination.");
        EXPECT_EQ(report.value("imported").toInt(), 0);
        EXPECT_EQ(filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$")).size(), c.placed)
            << filesUnder(dest).join(",").toStdString();
        EXPECT_FALSE(holdsTemporary(dest));
        EXPECT_FALSE(volumes.ejected().contains(card));
        ManagerRef manager;
        BRImportItem* item = manager->itemForKey(card, card + "/DCIM/100TEST/IMG_0001.JPG");
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(manager->alreadyImported(item->fileName, item->creationDate));
        item->Release();
    }
}

// A copy's sidecar that does not reach the disk, or its name, is told once
// and keeps its photo from being recorded as imported: a failed sync of a
// sidecar fails the run's last round of syncs (the photos stay in place,
// none remembered, the card not ejected), a failed rename only that photo.
TEST_F(Import, ASidecarThatMissesTheDiskOrItsNameIsToldAndItsPhotoIsNotRecordedAsImported) {
    struct Case {
        const char* name;
        const char* step; // the step of the file layer that fails for staged sidecars
        int failures;     // how many times it fails (0: always)
        int imported;
        int sidecars; // in place at the end
    };
    const Case cases[] = {
        {"every sidecar's sync fails", "sync", 0, 0, 0},
        {"the first sidecar's rename fails", "rename", 1, 5, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = openCard(makeCard(QStringLiteral("SIDECAR%1").arg(++n)), false);
        dest = root + QStringLiteral("/SidecarDest%1").arg(n);
        QDir().mkpath(dest);
        auto left = std::make_shared<std::atomic<int>>(c.failures);
        const bool always = c.failures == 0;
        const std::string step = c.step;
        VXFileSys::setFaultHook([=](const char* at, const std::string& path) {
            if (at != step || path.find("/.sidecar-") == std::string::npos) return 0;
            return always || (*left)-- > 0 ? EIO : 0;
        });
        BRImportParams* params = cardParams(card);
        params->mEjectWhenDone = true;
        const QJsonObject report = runBackground(params);
        VXFileSys::setFaultHook({});
        params->Release();
        const QJsonArray records = report.value("records").toArray();
        ASSERT_EQ(records.size(), 1) << QJsonDocument(report).toJson().toStdString();
        EXPECT_EQ(records[0].toObject().value("level").toInt(), 3);
        EXPECT_EQ(records[0].toObject().value("message").toString(),
                  "Error saving IMG_0001.JPG to destination.");
        EXPECT_EQ(report.value("imported").toInt(), c.imported);
        EXPECT_EQ(filesUnder(dest).filter(QRegularExpression("\\.(JPG|MP4)$")).size(), 6);
        EXPECT_EQ(filesUnder(dest).filter(QRegularExpression("\\.xmp$")).size(), c.sidecars)
            << filesUnder(dest).join(",").toStdString();
        EXPECT_FALSE(holdsTemporary(dest));
        if (c.imported == 0) EXPECT_FALSE(volumes.ejected().contains(card));
        ManagerRef manager;
        for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
            BRImportItem* item = manager->itemForKey(card, card + "/DCIM/100TEST/" + name);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(manager->alreadyImported(item->fileName, item->creationDate),
                      c.imported > 0 && QString(name) != "IMG_0001.JPG")
                << name;
            item->Release();
        }
    }
}

// Each staged copy (the destination's and the backup's) and each sidecar
// (written for a copy, or the card's carried with it) is synced before it
// is renamed to its name, and every folder that gained a name (the
// subfolders made for the run and those above them) after the last rename
// and before the run ends.
TEST_F(Import, EachCopyIsSyncedBeforeItsRenameAndEachFolderThatGainedANameAfterIt) {
    const QString cardRoot = makeCard("ORDER");
    // The card's own sidecars of one photo: its XMP (merged into the copy's)
    // and another kind (carried as it is).
    const QString cardFolder = cardRoot + "/DCIM/100TEST";
    ASSERT_TRUE(writeFile(cardFolder + "/IMG_0001.xmp",
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                          "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                          "xmp:Label=\"from-the-card\"/></rdf:RDF></x:xmpmeta>"));
    ASSERT_TRUE(writeFile(cardFolder + "/IMG_0001.varnelx", "settings"));
    const QString card = openCard(cardRoot);
    dest = root + "/OrderDest";
    QDir().mkpath(dest);
    QDir().mkpath(root + "/OrderBackup");
    std::mutex lock;
    QList<QPair<QString, QString>> steps; // step, path
    VXFileSys::setFaultHook([&](const char* step, const std::string& path) {
        if (std::string_view(step) == "sync" || std::string_view(step) == "rename") {
            std::lock_guard<std::mutex> hold(lock);
            steps.append({QString::fromLatin1(step), QDir::cleanPath(QString::fromStdString(path))});
        }
        return 0;
    });
    BRImportParams* params = cardParams(card);
    params->mNewSubfolder = "Trip";
    auto* folders = new SXRenameRules();
    folders->mEnabled = true;
    folders->mPattern = "{date_YYYY}/{date_MM}";
    params->setSubfolderRules(folders);
    folders->Release();
    params->mBackupEnabled = true;
    params->mBackupFolder = VXQtPath(root + "/OrderBackup", true);
    const QJsonObject report = runBackground(params);
    VXFileSys::setFaultHook({});
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 6) << QJsonDocument(report).toJson().toStdString();
    auto indexOf = [&](const QString& step, const QString& path, qsizetype from = 0) {
        for (qsizetype k = from; k < steps.size(); ++k)
            if (steps[k].first == step && steps[k].second == path) return k;
        return qsizetype(-1);
    };
    qsizetype lastRename = -1;
    int stagedRenames = 0;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        if (steps[k].first != "rename") continue;
        lastRename = k;
        if (!steps[k].second.contains("/.scalora-tmp-")) continue;
        ++stagedRenames;
        const qsizetype synced = indexOf("sync", steps[k].second);
        EXPECT_TRUE(synced >= 0 && synced < k) << steps[k].second.toStdString();
    }
    // Six copies, six backups, their ten sidecars and the card's other
    // sidecar twice.
    EXPECT_EQ(stagedRenames, 24);
    QSet<QString> gained;
    for (const QString& top : {dest, root + "/OrderBackup"})
        for (const QString& f : filesUnder(top))
            for (QString at = QFileInfo(top + "/" + f).path(); at.size() >= top.size();
                 at = QFileInfo(at).path())
                gained.insert(at);
    EXPECT_TRUE(gained.contains(dest + "/Trip/2026")) << QStringList(gained.values()).join(",").toStdString();
    for (const QString& folder : gained)
        EXPECT_GE(indexOf("sync", folder, lastRename + 1), 0) << folder.toStdString();
    // No sidecar was written or copied under its own name (each came by
    // one of the renames above), and the card's XMP is in the copies'.
    int sidecars = 0;
    for (const QString& top : {dest, root + "/OrderBackup"})
        for (const QString& f : filesUnder(top).filter(QRegularExpression("\\.(xmp|varnelx)$"))) {
            ++sidecars;
            EXPECT_EQ(indexOf("sync", QDir::cleanPath(top + "/" + f)), -1) << f.toStdString();
            QFile written(top + "/" + f);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            if (f.endsWith("IMG_0001.xmp")) EXPECT_TRUE(written.readAll().contains("from-the-card"));
        }
    EXPECT_EQ(sidecars, 12); // the five photos' and their backups, and the card's other one twice
}

// A raw photo's rating and label live in its XMP sidecar on the card: its
// copy is catalogued with them (as the catalog reads a raw photo in place),
// under either case of the sidecar's extension, and its sidecar keeps them.
TEST_F(Import, ARawPhotosCardSidecarReachesTheCatalogAndTheCopysSidecar) {
    const QString cardRoot = makeCard("RAWCARD");
    const QString folder = cardRoot + "/DCIM/100TEST";
    auto sidecar = [](const char* rating, const char* label) {
        return QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                              "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"%1\" "
                              "xmp:Label=\"%2\"/></rdf:RDF></x:xmpmeta>")
            .arg(rating, label)
            .toUtf8();
    };
    for (const char* name : {"RAW_0007.DNG", "RAW_0008.DNG"})
        ASSERT_EQ(writePhotoFixture("dng", folder + "/" + name,
                                    {{"Exif.Photo.DateTimeOriginal", "2026:07:15 18:41:00"}}),
                  "");
    ASSERT_TRUE(writeFile(folder + "/RAW_0007.xmp", sidecar("4", "Red")));
    ASSERT_TRUE(writeFile(folder + "/RAW_0008.XMP", sidecar("2", "Blue")));
    const QString card = openCard(cardRoot);
    BRImportParams* params = cardParams(card);
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 8) << QJsonDocument(report).toJson().toStdString();
    struct Case {
        const char* name;
        int rating;
        const char* label;
    };
    for (const Case& c : {Case{"RAW_0007", 4, "Red"}, Case{"RAW_0008", 2, "Blue"}}) {
        SCOPED_TRACE(c.name);
        VXExploreKey key;
        ASSERT_EQ(
            VXExploreService::sharedInstance()->keyFromPath(VXQtPath(dest + "/" + c.name + ".DNG"), &key),
            kVXNoErr)
            << filesUnder(dest).join(",").toStdString();
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(VXExploreService::sharedInstance()->readPhotoCopy(key, &photo), kVXNoErr);
        ASSERT_NE(photo, nullptr);
        const VXExploreMetadataProperties m = photo->metadata();
        photo->Release();
        EXPECT_EQ(m.rating, c.rating);
        EXPECT_EQ(m.label, QString::fromLatin1(c.label));
        QFile written(dest + "/" + c.name + ".xmp");
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << filesUnder(dest).join(",").toStdString();
        const QByteArray xmp = written.readAll();
        EXPECT_TRUE(xmp.contains(QStringLiteral("xmp:Rating=\"%1\"").arg(c.rating).toUtf8()))
            << xmp.constData();
        EXPECT_TRUE(xmp.contains(c.label)) << xmp.constData();
    }
}

TEST_F(Import, AFolderImportInMoveModeMovesTheFilesAndAnnouncesTheirKeysInOrder) {
    const QString shots = root + "/Tethered";
    QDir().mkpath(shots);
    for (const char* name : {"b.jpg", "a.jpg", "c.jpg"})
        ASSERT_EQ(writePhotoFixture("jpg", shots + "/" + name,
                                    {{"Exif.Photo.DateTimeOriginal", "2026:01:02 03:04:05"}}),
                  "");
    VXExploreService* catalog = VXExploreService::sharedInstance();
    BRImportParams* params = nullptr;
    ASSERT_NO_FATAL_FAILURE(folderParams(shots, {"b.jpg", "a.jpg", "c.jpg"}, false, &params));
    const QList<VXExploreKey> sourceKeys = params->mItemKeys;
    qRegisterMetaType<QList<VXExploreKey>>("QList<VXExploreKey>");
    QSignalSpy announced(BRImportMgr::instance(), &BRImportMgr::updateResultKeys);
    int64_t job = 0;
    ASSERT_EQ(BRImportMgr::instance()->start(nullptr, params, nullptr, &job, false), kVXNoErr);
    EXPECT_EQ(job, -1);
    ASSERT_EQ(announced.size(), 1);
    const QList<VXExploreKey> keys = announced[0][0].value<QList<VXExploreKey>>();
    ASSERT_EQ(keys.size(), 3);
    const char* order[] = {"b.jpg", "a.jpg", "c.jpg"};
    for (int i = 0; i < 3; ++i) {
        VXQtPath path;
        EXPECT_EQ(catalog->pathForKey(keys[i], &path), kVXNoErr);
        EXPECT_EQ(path.toString(), dest + "/" + order[i]);
        EXPECT_EQ(keys[i], sourceKeys[i]); // moved, the same catalog item
        EXPECT_FALSE(QFileInfo::exists(shots + "/" + order[i]));
    }
    // A background run announces nothing.
    announced.clear();
    params->Release();
}

// The catalog does not read an imported copy again: its record is the one
// read when the file was staged, with the pixel size from the file's header
// where no metadata block gives one (a PNG).
TEST_F(Import, ACopyWithoutASizeInItsMetadataIsCataloguedWithItsHeadersSize) {
    const QString shots = root + "/Scans";
    QDir().mkpath(shots);
    QImage scan(40, 30, QImage::Format_RGB32);
    scan.fill(Qt::darkCyan);
    ASSERT_TRUE(scan.save(shots + "/scan.png"));
    VXExploreService* catalog = VXExploreService::sharedInstance();
    BRImportParams* params = nullptr;
    ASSERT_NO_FATAL_FAILURE(folderParams(shots, {"scan.png"}, true, &params));
    VXExploreKey key;
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 1) << QJsonDocument(report).toJson().toStdString();
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dest + "/scan.png"), &key), kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(catalog->readPhotoCopy(key, &photo), kVXNoErr);
    ASSERT_NE(photo, nullptr);
    const VXExploreMetadataProperties m = photo->metadata();
    photo->Release();
    EXPECT_EQ(m.width, 40);
    EXPECT_EQ(m.height, 30);
    EXPECT_TRUE(QFileInfo::exists(shots + "/scan.png")); // copied, not moved
}

// A photo's sidecars are the files of its own name: a name with pattern
// characters ("[1]") is no pattern, so a neighbour's sidecar never travels
// in place of the photo's own.
TEST_F(Import, APhotoTakesItsOwnSidecarEvenWhenItsNameLooksLikeAPattern) {
    const QString shots = root + "/Brackets";
    QDir().mkpath(shots);
    ASSERT_EQ(writePhotoFixture("jpg", shots + "/a[1].jpg",
                                {{"Exif.Photo.DateTimeOriginal", "2026:01:02 03:04:05"}}),
              "");
    for (const auto& [name, marker] : {std::pair{"a[1].xmp", "own"}, std::pair{"a1.xmp", "neighbour"}}) {
        QFile sidecar(shots + "/" + name);
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write(
            QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                           "xmp:Label=\"%1\"/></rdf:RDF></x:xmpmeta>")
                .arg(marker)
                .toUtf8());
    }
    BRImportParams* params = nullptr;
    ASSERT_NO_FATAL_FAILURE(folderParams(shots, {"a[1].jpg"}, true, &params));
    const QJsonObject report = runBackground(params);
    params->Release();
    EXPECT_EQ(report.value("imported").toInt(), 1) << QJsonDocument(report).toJson().toStdString();
    QFile travelled(dest + "/a[1].xmp");
    ASSERT_TRUE(travelled.open(QIODevice::ReadOnly)) << filesUnder(dest).join(",").toStdString();
    const QByteArray xmp = travelled.readAll();
    EXPECT_TRUE(xmp.contains("own")) << xmp.constData();
    EXPECT_FALSE(xmp.contains("neighbour")) << xmp.constData();
    EXPECT_FALSE(QFileInfo::exists(dest + "/a1.xmp"));
}

// A move to another file system copies each photo and removes its
// original, and the copies reach the disk once per batch: an original goes
// only after its copy is in place, synced and the same as it, never when a
// sync fails before or after the copies are placed, nor when the original
// changed after it was copied.
TEST_F(Import, AMoveToAnotherFileSystemRemovesAnOriginalOnlyAfterItsCopyIsOnTheDisk) {
    struct Case {
        const char* name;
        const char* failingSync; // "working", "destination" or none
        bool moved;
        bool changeFirstAfterItsCopy = false; // b.jpg rewritten while a.jpg is copied
    };
    const Case cases[] = {
        {"every sync goes through", nullptr, true},
        {"the sync before the copies go into place fails", "working", false},
        {"the sync after the copies went into place fails", "destination", false},
        {"an original changed after it was copied", nullptr, true, true},
    };
    const char* names[] = {"b.jpg", "a.jpg", "c.jpg"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shots = root + QStringLiteral("/Shots%1").arg(++n);
        dest = root + QStringLiteral("/Moved%1").arg(n);
        QDir().mkpath(shots);
        QDir().mkpath(dest);
        ASSERT_TRUE(smallVolume(shots, 4 << 20)) << "no second file system could be mounted";
        QMap<QString, QByteArray> before;
        for (const char* name : names) {
            ASSERT_EQ(writePhotoFixture("jpg", shots + "/" + name,
                                        {{"Exif.Photo.DateTimeOriginal", "2026:01:02 03:04:05"}}),
                      "");
            before[name] = sha(shots + "/" + name);
        }
        QFile sidecar(shots + "/a.xmp");
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        sidecar.close();
        BRImportParams* params = nullptr;
        ASSERT_NO_FATAL_FAILURE(folderParams(shots, {names[0], names[1], names[2]}, false, &params));
        // The order of syncs and removals as the file layer sees them.
        auto events = std::make_shared<QStringList>();
        auto lock = std::make_shared<std::mutex>();
        const std::string shotsPath = QFile::encodeName(shots).toStdString();
        const char* failing = c.failingSync;
        VXFileSys::setFaultHook([=](const char* step, const std::string& path) {
            const std::string s(step);
            const bool working = path.find("/.scalora-tmp-") != std::string::npos;
            if (s == "sync") {
                std::lock_guard<std::mutex> guard(*lock);
                *events << QStringLiteral("sync");
                if (failing && (std::string(failing) == "working") == working) return EIO;
            } else if (s == "unlink" && path.rfind(shotsPath, 0) == 0) {
                std::lock_guard<std::mutex> guard(*lock);
                *events << QStringLiteral("remove ") + QFileInfo(QString::fromStdString(path)).fileName();
            }
            return 0;
        });
        const QJsonObject report = runBackground(params, [&](BRImportJob* job) {
            if (!c.changeFirstAfterItsCopy) return;
            job->mBeforeItemHook = [shots](int32_t i) {
                if (i != 1) return;
                QFile changed(shots + "/b.jpg");
                ASSERT_TRUE(changed.open(QIODevice::Append));
                changed.write("edited");
            };
        });
        VXFileSys::setFaultHook({});
        params->Release();
        EXPECT_EQ(report.value("imported").toInt(), c.moved ? 3 : 0);
        EXPECT_EQ(report.value("records").toArray().size(), c.moved ? 0 : 1)
            << QJsonDocument(report).toJson().toStdString();
        for (const char* name : names) {
            SCOPED_TRACE(name);
            // Whatever happened, every photo is there whole at least once.
            const bool original = QFileInfo::exists(shots + "/" + name);
            const bool copy = QFileInfo::exists(dest + "/" + name);
            const bool changed = c.changeFirstAfterItsCopy && QString(name) == "b.jpg";
            EXPECT_EQ(original, !c.moved || changed);
            if (original && !changed) EXPECT_EQ(sha(shots + "/" + name), before[name]);
            if (changed) EXPECT_NE(sha(shots + "/" + name), before[name]);
            if (copy) EXPECT_EQ(sha(dest + "/" + name), before[name]);
            EXPECT_TRUE(original || copy);
        }
        EXPECT_EQ(QFileInfo::exists(shots + "/a.xmp"), !c.moved);
        if (c.moved) {
            EXPECT_TRUE(QFileInfo::exists(dest + "/a.xmp"));
            // Every sync (the three copies' before placing, their three
            // sidecars' and the destination's after) comes before the
            // first original goes.
            const int firstRemoval = int(events->indexOf(QRegularExpression("remove .*")));
            ASSERT_GE(firstRemoval, 0) << events->join(", ").toStdString();
            EXPECT_EQ(events->mid(0, firstRemoval).count(QStringLiteral("sync")), 7)
                << events->join(", ").toStdString();
            EXPECT_EQ(events->count(QStringLiteral("sync")), 7) << events->join(", ").toStdString();
        }
        EXPECT_FALSE(holdsTemporary(dest));
    }
}

// ---- parameters -------------------------------------------------------------------------------

// The content keeps one item per key and its checked count in step with
// the marks; a queue hands its items over one by one. Every reference
// taken is given back (the sanitizer build's leak check sees the rest).
TEST(ImportContent, OneItemPerKeyTheCheckedCountFollowsTheMarksAndAQueueHandsItemsOver) {
    auto make = [](const QString& key, bool imported, BRImportItem::Kind kind) {
        BRImportPhotoOrVideo* item = kind == BRImportItem::kVideo
                                         ? static_cast<BRImportPhotoOrVideo*>(new BRImportVideo())
                                         : new BRImportPhoto();
        item->key = key;
        item->alreadyImported = imported;
        return item;
    };
    QList<BRImportItem*> items{make("a", false, BRImportItem::kPhoto), make("b", true, BRImportItem::kPhoto),
                               make("c", true, BRImportItem::kVideo), make("a", false, BRImportItem::kVideo)};
    EXPECT_TRUE(items[0]->checked);
    EXPECT_FALSE(items[0]->isVideo());
    EXPECT_TRUE(items[2]->isVideo());
    auto* content = new BRImportContent();
    content->addItems(items);
    QList<BRImportItem*> held;
    content->items(&held);
    ASSERT_EQ(held.size(), 3);
    EXPECT_EQ(held[0], items[0]); // the first of a key stays
    EXPECT_TRUE(content->contains("c"));
    EXPECT_FALSE(content->contains("d"));
    struct Step {
        const char* name;
        std::function<void()> change;
        int checked;
        const char* marks; // a, b, c
    };
    const Step steps[] = {
        {"added", [] {}, 3, "111"},
        {"duplicates left out", [&] { content->setDoNotImportDuplicates(true); }, 1, "100"},
        {"again", [&] { content->setDoNotImportDuplicates(true); }, 1, "100"},
        {"duplicates back", [&] { content->setDoNotImportDuplicates(false); }, 3, "111"},
        {"two unchecked, an unknown key",
         [&] {
             content->setItemsChecked({"a", "c", "zz"}, false);
         },
         1, "010"},
        {"one unchecked twice", [&] { content->setItemsChecked({"a"}, false); }, 1, "010"},
        {"none", [&] { content->checkNone(); }, 0, "000"},
        {"all", [&] { content->checkAll(); }, 3, "111"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(content->checkedCount(), step.checked);
        QString marks;
        for (BRImportItem* item : held)
            marks += item->checked ? '1' : '0';
        EXPECT_EQ(marks, QString::fromLatin1(step.marks));
    }
    BRImportItem* found = content->itemForKey("b");
    ASSERT_EQ(found, items[1]);
    found->Release();
    EXPECT_EQ(content->itemForKey("zz"), nullptr);

    content->setItemsChecked({"b"}, false);
    auto* queue = new BRImportQueue("card");
    queue->setItems(held);
    QStringList keys{"stale"};
    queue->checkedKeys(&keys);
    EXPECT_EQ(keys, (QStringList{"a", "c"}));
    BRImportItem* taken = queue->takeItem("c");
    EXPECT_EQ(taken, items[2]);
    if (taken) taken->Release();
    EXPECT_EQ(queue->takeItem("c"), nullptr);
    queue->checkedKeys(&keys);
    EXPECT_EQ(keys, QStringList{"a"});
    delete queue;
    content->Release();
    for (BRImportItem* item : items)
        item->Release();
}

TEST(ImportParams, JsonRoundTripOlderRenameListsWrongTypesAndComparison) {
    auto* p = new BRImportParams();
    p->mSourceId = "card";
    p->mSourceName = "CARD";
    p->mDestination = VXQtPath("/pics", true);
    p->mNewSubfolder = "Trip";
    p->mCaptureDateAdjustment = 2;
    p->mTimeZoneAdjustment = -5;
    p->setRenameEnabled(true);
    p->renameRules()->mPattern = "{filename}-{seq_nnn}";
    const QJsonObject json = p->toJson();
    // Optional keys only when set.
    EXPECT_FALSE(json.contains("backup_path"));
    EXPECT_FALSE(json.contains("preset"));
    EXPECT_FALSE(json.contains("use_settings_from_last_edit"));
    EXPECT_FALSE(json.contains("metadata"));
    auto* back = new BRImportParams();
    back->fromJson(json);
    EXPECT_TRUE(p->isEqual(back));
    EXPECT_TRUE(back->isEqual(p));
    EXPECT_EQ(back->mTimeZoneAdjustment, -5);
    EXPECT_EQ(back->renameRules()->mPattern, "{filename}-{seq_nnn}");
    // The source name and copy flags are not compared; the subfolder is.
    back->mSourceName = "other";
    back->mCopyFiles = true;
    EXPECT_TRUE(p->isEqual(back));
    back->mNewSubfolder = "Other";
    EXPECT_FALSE(p->isEqual(back));
    back->Release();

    // The older rename list, by its table.
    struct Legacy {
        const char* parts;
        const char* pattern;
    };
    const Legacy legacy[] = {
        {R"([{"type":1},{"type":4,"text":"YYMMDD"}])", "{filename}{date_YY}{date_MM}{date_DD}"},
        {R"([{"type":3,"text":"0001"}])", "{seq_nnnn}{filename}"},
        {R"([{"type":3,"text":"000001"}])", "{filename}"},
        {R"([{"type":2,"text":"Trip-"},{"type":4,"text":"HHMMSS"}])", "Trip-{date_HH_mm_ss}"},
        {R"([{"type":4,"text":"DDMMYYYY"},{"type":9,"text":"x"}])", ""},
    };
    for (const Legacy& l : legacy) {
        QJsonObject stored{{"rename_rules", QJsonDocument::fromJson(l.parts).array()},
                           {"rename_enabled", true}};
        auto* r = new BRImportParams();
        r->fromJson(stored);
        EXPECT_EQ(r->renameRules()->mPattern, l.pattern) << l.parts;
        EXPECT_TRUE(r->renameRules()->mEnabled);
        EXPECT_TRUE(r->renameRules()->mExpanded);
        r->Release();
    }

    // Wrong types read as empty values; out-of-range values as none.
    const QJsonObject wrong{{"device_id", 5},
                            {"eject_when_done", "yes"},
                            {"destination_new_subfolder", QJsonArray{}},
                            {"capture_date_adjustment_type", 7},
                            {"time_zone_adjustment", 40},
                            {"backup_enable", 1}};
    auto* w = new BRImportParams();
    w->fromJson(wrong);
    EXPECT_TRUE(w->mSourceId.isEmpty());
    EXPECT_FALSE(w->mEjectWhenDone);
    EXPECT_TRUE(w->mNewSubfolder.isEmpty());
    EXPECT_EQ(w->mCaptureDateAdjustment, 0);
    EXPECT_EQ(w->mTimeZoneAdjustment, 0);
    EXPECT_FALSE(w->mBackupEnabled);
    EXPECT_FALSE(w->mDoNotImportDuplicates); // missing reads as off
    EXPECT_EQ(w->renameRulesIfAny(), nullptr);
    w->Release();
    // The added metadata travels in the metadata presets' form.
    VXExploreMetadataProperties m;
    m.keywords = QStringList{"trip", "sea"};
    m.copyright = "me";
    p->setMetadata(m);
    auto* withMeta = new BRImportParams();
    withMeta->fromJson(p->toJson());
    ASSERT_TRUE(withMeta->metadata().has_value());
    EXPECT_EQ(withMeta->metadata()->keywords, (QStringList{"trip", "sea"}));
    EXPECT_EQ(withMeta->metadata()->copyright, "me");
    withMeta->Release();
    p->Release();
    // One folder name, never a path.
    for (const char* bad : {"../x", "..", ".", "a/b", "", " x"})
        EXPECT_FALSE(BRImportParams::isSafeFolderName(bad)) << bad;
    EXPECT_TRUE(BRImportParams::isSafeFolderName("Trip 2026"));
}

} // namespace

// ---- presets through a real preset database --------------------------------------------------

TEST(ImportPresets, NamedPresetsAndLastSettingsGoThroughThePresetDatabase) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_EQ(scalora_test::startSharedSettingsService(tmp.path()), kVXNoErr);
    {
        BRImportPresetMgr mgr;
        BRImportPresetMgr::PresetList none;
        EXPECT_EQ(mgr.presets(&none), kVXNoErr); // no category yet
        EXPECT_TRUE(none.items.empty());
        BRImportPreset* missing = reinterpret_cast<BRImportPreset*>(1);
        EXPECT_EQ(mgr.lastSettings(&missing, BRImportPresetMgr::kTetheredMode), kVXNoErr);
        EXPECT_EQ(missing, nullptr);

        auto* preset = new BRImportPreset();
        auto* params = new BRImportParams();
        params->mDestination = VXQtPath("/pics", true);
        params->mNewSubfolder = "Trip";
        preset->setParams(params);
        params->Release();
        BRImportPrefs prefs(preset);
        prefs.setValue(BRImportPrefs::kGroupDialog, "width", 900);
        QByteArray id;
        ASSERT_EQ(mgr.saveNewPreset("Trip", preset, &id), kVXNoErr);
        EXPECT_FALSE(id.isEmpty());
        // The hidden category was made once; a second save reuses it.
        QByteArray second;
        ASSERT_EQ(mgr.saveNewPreset("Studio", preset, &second), kVXNoErr);
        VXNDCategoryOwner category;
        ASSERT_EQ(
            VXNDService::sharedInstance()->getCategoryCopy(3, "calvenor", "calvenor.styles", category.out()),
            kVXNoErr);
        ASSERT_TRUE(category);
        EXPECT_EQ(category.get()->name(), "Import Presets");
        EXPECT_FALSE(category.get()->isVisibleToUser());
        EXPECT_FALSE(mgr.isNameAvailable("Trip"));
        EXPECT_TRUE(mgr.isNameAvailable("trip"));
        // Last settings twice: one stored preset with the second data,
        // never listed.
        ASSERT_EQ(mgr.saveLastSettings(preset, BRImportPresetMgr::kImportMode), kVXNoErr);
        preset->setValue(BRImportPrefs::kGroupDialog, "width", 1200);
        ASSERT_EQ(mgr.saveLastSettings(preset, BRImportPresetMgr::kImportMode), kVXNoErr);
        BRImportPresetMgr::PresetList listed;
        ASSERT_EQ(mgr.presets(&listed), kVXNoErr);
        QStringList names;
        for (BRImportPreset* p : listed.items)
            names << p->name;
        names.sort();
        EXPECT_EQ(names, (QStringList{"Studio", "Trip"}));
        BRImportPreset* last = nullptr;
        ASSERT_EQ(mgr.lastSettings(&last, BRImportPresetMgr::kImportMode), kVXNoErr);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->name, "Default");
        EXPECT_EQ(last->id, QByteArray("import_dialog_last_settings"));
        QVariant width;
        EXPECT_TRUE(BRImportPrefs(last).getValue(BRImportPrefs::kGroupDialog, "width", &width));
        EXPECT_EQ(width.toInt(), 1200);
        BRImportParams* back = last->params();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->mNewSubfolder, "Trip");
        back->Release();
        last->Release();
        // Loading by id, updating, deleting; a preset without parameters.
        auto* bare = new BRImportPreset();
        ASSERT_EQ(mgr.updatePreset(second, bare), kVXNoErr);
        BRImportPreset* loaded = nullptr;
        ASSERT_EQ(mgr.preset(second, &loaded), kVXNoErr);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->name, "Studio");
        EXPECT_EQ(loaded->params(), nullptr);
        loaded->Release();
        bare->Release();
        EXPECT_EQ(mgr.deletePreset(second), kVXNoErr);
        EXPECT_TRUE(mgr.isNameAvailable("Studio"));
        // A store without a preset keeps nothing.
        BRImportPrefs nothing(nullptr);
        nothing.setValue("dialog", "width", 1);
        QVariant v = 5;
        EXPECT_FALSE(nothing.getValue("dialog", "width", &v));
        EXPECT_FALSE(v.isValid());
        preset->Release();
    }
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
}
