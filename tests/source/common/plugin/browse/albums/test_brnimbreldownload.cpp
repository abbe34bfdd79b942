// Downloading originals of cloud-only photos into a folder, with a real
// catalog, a real settings service and the cloud-sync fake serving the
// originals from a folder: the check's three warnings, numbered names that
// take nothing of the user's, cloud names that would leave the folder, a
// version's master, a missing original, a full disk and a lost network
// midway, the metadata and every settings type following the photo, the
// settings sidecar only while sidecars are written; a copy of a cloud photo
// with the file operations downloading its original.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <string_view>

#include "SXFileOpCopy.h"
#include "brnimbreldownloadoriginalcmd.h"
#include "catalog_fixture.h"
#include "nimbrel_fake.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/os/VXFileSys.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Sidecars beside the photo the catalog knows by guid.
class BesideResolver : public IVXNDSidecarPathResolver {
public:
    // Answers true for cloud-only photos too; pathForGuid is what turns those away.
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    // The sidecar's name is the photo's full name plus the suffix: with.jpg gets
    // with.jpg.vxsettings, the file the sidecar test looks for. When the photo has no path, the
    // error is passed on and the output path is left alone.
    VXResult sidecarPathForGuid(const QString& guid, VXQtPath* path, bool* changed) override {
        VXQtPath photo;
        if (VXResult err = pathForGuid(guid, &photo)) return err;
        if (changed) *changed = false;
        *path = VXQtPath(photo.toString() + QStringLiteral(".vxsettings"));
        return kVXNoErr;
    }
    // Looks the photo up in the catalog on every call, so a photo that has just been given a path
    // is found without any registration here. A cloud-only photo has no path and answers
    // kVXErrNotFound.
    VXResult pathForGuid(const QString& guid, VXQtPath* path) override {
        VXRefOwner<VXExploreBaseItem> item;
        if (VXResult err = VXExploreService::sharedInstance()->readCopy(guid, 0, item.out())) return err;
        if (!item || item->path().isEmpty()) return kVXErrNotFound;
        *path = item->path();
        return kVXNoErr;
    }
};

// Everything lives in one temporary folder: "store" for the catalog, "cloud" for the originals the
// fake serves, "dest" for the downloads. The catalog, the settings service and the dialog
// responder are process-wide, so tests must not leave them behind.
class DownloadOriginals : public ::testing::Test {
protected:
    // The catalog comes first because the resolver reads it and the cloud fake is built on its
    // shared instance. The assertions end SetUp early if a service does not start.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("store"));
        QDir().mkpath(dir.filePath("cloud"));
        QDir().mkpath(dir.filePath("dest"));
        ASSERT_EQ(scalora_test::startSharedCatalog(dir.filePath("store")), kVXNoErr);
        auto* resolver = new BesideResolver();
        ASSERT_EQ(scalora_test::startSharedSettingsService(dir.filePath("nd"), resolver), kVXNoErr);
        // Gives up the reference that came with new; the fixture does not use the resolver after
        // this.
        resolver->Release();
        cloud = std::make_unique<scalora_test::FakeNimbrelScope>(VXExploreService::sharedInstance());
        cloud->fake().setOriginalsFolder(dir.filePath("cloud"));
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            warnings << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
        // Off for all tests here, so that the destination holds nothing but downloads; the sidecar
        // test switches it itself.
        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(false);
    }
    // Takes things down in the opposite order: the fake and the settings service both lean on the
    // catalog and must be gone before it shuts down. The responder captures this and is removed
    // first.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        BRNimbrelDownloadOriginalCmd::setWriteHookForTesting({});
        cloud.reset();
        scalora_test::stopSharedSettingsService();
        VXExploreService::sharedInstance()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(true);
    }

    // A cloud-only photo in the catalog; its original (when bytes are
    // given) in the fake's folder.
    VXExploreKey cloudPhoto(const QString& name, const QByteArray& bytes,
                            VXExploreItemType type = kVXExploreItemPhoto, const QString& master = QString()) {
        // The master only has an effect for the version type; for other types the cast gives null
        // and the argument is ignored.
        VXRefOwner<VXExploreBaseItem> item(VXExploreBaseItem::create(type));
        item->setName(name);
        item->setNimbrel(true);
        if (auto* version = dynamic_cast<VXExploreVersion*>(item.get()); version && !master.isEmpty())
            version->setOriginal(master);
        VXExploreMetadata metadata = item->metadata();
        metadata.title = QStringLiteral("Title of ") + name;
        item->setMetadata(metadata);
        EXPECT_EQ(VXExploreService::sharedInstance()->update(item, kVXExploreWriteAll, QString()), kVXNoErr);
        // Without bytes there is simply no original to serve. The file is named by guid, not by
        // the photo's name, so names such as "../x.jpg" can be tested without touching other
        // folders.
        if (!bytes.isEmpty()) {
            QFile file(dir.filePath("cloud/" + item->guid()));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        return item->key();
    }
    // Without a name this is the folder itself with a trailing slash.
    QString dest(const QString& name = QString()) const { return dir.filePath("dest/" + name); }
    // A missing file reads as empty, so comparing with non-empty bytes also proves that the file
    // exists.
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are included so that a leftover temporary with a leading dot would show up. The
    // order is by name, which lets tests compare whole lists.
    QStringList destNames() const {
        return QDir(dest()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Declared first and so destroyed last, after the members that use files inside it.
    QTemporaryDir dir;
    std::unique_ptr<scalora_test::FakeNimbrelScope> cloud;
    QStringList warnings;
};

} // namespace

TEST_F(DownloadOriginals, TheCheckWarnsWhenNothingCanBeDownloaded) {
    // A local photo (not a cloud object) and cloud photos without originals.
    VXRefOwner<VXExploreBaseItem> local(VXExploreBaseItem::create(kVXExploreItemPhoto));
    local->setName(QStringLiteral("here.jpg"));
    ASSERT_EQ(VXExploreService::sharedInstance()->update(local, kVXExploreWriteAll, QString()), kVXNoErr);
    const VXExploreKey a = cloudPhoto(QStringLiteral("a.jpg"), QByteArray());
    const VXExploreKey b = cloudPhoto(QStringLiteral("b.jpg"), QByteArray());
    VXRefOwner<VXExploreBaseItem> itemA, itemB;
    VXExploreService::sharedInstance()->readCopy(a, 0, itemA.out());
    VXExploreService::sharedInstance()->readCopy(b, 0, itemB.out());
    // No bytes were stored for these two, and the fake is also told outright that their originals
    // are unavailable.
    cloud->fake().setOriginalAvailable(itemA->guid(), false);
    cloud->fake().setOriginalAvailable(itemB->guid(), false);
    QWidget parent;
    // One call of the check: which photos, whether the network is up, whether there is a window to
    // warn over, then the expected code, the expected answer and the warning.
    struct Case {
        QList<VXExploreKey> keys;
        bool online;
        bool withParent;
        VXResult code;
        bool available;
        const char* warning; // empty: none
    } cases[] = {
        {{a},
         false,
         true,
         kVXNoErr,
         false,
         "Download from Varnel Sync: You must be connected to the internet to download files from Varnel "
         "Sync."},
        {{a}, false, false, kVXErrNetworkUnreachable, false, ""},
        {{local->key()},
         true,
         true,
         kVXNoErr,
         false,
         "Download from Varnel Sync: Download Originals is available for photos in Varnel Sync that are not "
         "located on this computer."},
        {{local->key(), a, b},
         true,
         true,
         kVXNoErr,
         false,
         "Download from Varnel Sync: Originals for these 2 photos are not available. They may still be "
         "uploading or "
         "you may need to select Upload Originals when publishing to Varnel Sync."},
        {{a, b}, true, false, kVXNoErr, false, ""},
    };
    // The parent decides how a refusal is reported. Offline with a window, the user is warned and
    // the call returns kVXNoErr; offline without one, nothing is shown and the caller gets
    // kVXErrNetworkUnreachable. For {local, a, b} the warning speaks of 2 photos, as the local one
    // is not counted.
    for (const Case& c : cases) {
        cloud->fake().setNetworkReachable(c.online);
        warnings.clear();
        BRNimbrelDownloadOriginalCmd cmd;
        // Starts as the opposite of what all the cases expect, so a false proves that the check
        // wrote its answer.
        bool available = true;
        EXPECT_EQ(cmd.download(c.keys, c.withParent ? &parent : nullptr, &available), c.code);
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(warnings, *c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList());
    }
    // One original is enough: a stays unavailable, b becomes available, and the check on both
    // answers true without a warning being needed.
    cloud->fake().setOriginalAvailable(itemB->guid(), true);
    BRNimbrelDownloadOriginalCmd cmd;
    bool available = false;
    EXPECT_EQ(cmd.download({a, b}, &parent, &available), kVXNoErr);
    EXPECT_TRUE(available);
    EXPECT_TRUE(destNames().isEmpty()) << "the check writes nothing";
    // Finding out what is available must not fetch any original.
    EXPECT_TRUE(cloud->fake().fetched().isEmpty());
}

TEST_F(DownloadOriginals, NamesTakeNothingOfTheUsersAndStayInsideTheFolder) {
    // What the folder already holds.
    for (const char* name : {"IMG_1.CR2", "IMG_1 original1.CR2", "notes"}) {
        QFile file(dest(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }
    // The number goes before the suffix and counts up past names already taken: IMG_1.CR2 and
    // "IMG_1 original1.CR2" exist, so the download becomes "IMG_1 original2.CR2". Without a suffix
    // it goes at the end, as in "notes original1".
    struct Case {
        QString cloudName;
        QString expected; // empty: the photo fails alone
    } cases[] = {
        {QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1 original2.CR2")},
        {QStringLiteral("notes"), QStringLiteral("notes original1")},
        {QStringLiteral("../x.jpg"), QStringLiteral("x.jpg")},
        {QStringLiteral("/etc/passwd.jpg"), QStringLiteral("passwd.jpg")},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
    };
    // Filled in the order of the cases, so index i below means the same photo in both.
    QList<VXExploreKey> keys;
    for (const Case& c : cases)
        keys << cloudPhoto(c.cloudName, "bytes of " + c.cloudName.toUtf8());
    BRNimbrelDownloadOriginalCmd cmd;
    // Start at -1 so that a counter left unwritten cannot pass for a result.
    int32_t downloaded = -1, failed = -1;
    // Photos that fail alone do not fail the batch: the result is kVXNoErr, with 4 downloaded and
    // the two names "." and ".." counted as failed.
    EXPECT_EQ(cmd.downloadNow(keys, VXQtPath(dest(), true), &downloaded, &failed), kVXNoErr);
    EXPECT_EQ(downloaded, 4);
    EXPECT_EQ(failed, 2);
    for (int i = 0; i < keys.size(); ++i) {
        const Case& c = cases[i];
        if (c.expected.isEmpty()) {
            EXPECT_EQ(cmd.itemForKey(keys[i]), nullptr) << i;
            continue;
        }
        EXPECT_EQ(readAll(dest(c.expected)), "bytes of " + c.cloudName.toUtf8()) << c.expected.toStdString();
        // The path is known for each downloaded file, including "notes original1", which gets no
        // catalog entry.
        EXPECT_EQ(cmd.pathForKey(keys[i]).toString(), dest(c.expected));
        // A file that is no photo (no suffix) is downloaded but not catalogued.
        if (!c.expected.contains(QLatin1Char('.'))) continue;
        // Used without a Release and only while cmd is alive, unlike the copies the tests read
        // from the catalog.
        VXExploreBaseItem* item = cmd.itemForKey(keys[i]);
        ASSERT_NE(item, nullptr) << c.expected.toStdString();
        EXPECT_EQ(item->path().toString(), dest(c.expected));
    }
    for (const char* name : {"IMG_1.CR2", "IMG_1 original1.CR2", "notes"})
        EXPECT_EQ(readAll(dest(QString::fromLatin1(name))), "the user's own") << name;
    // Nothing outside the folder, no temporaries left.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.jpg")));
    // destNames lists hidden files too, so this loop would meet a temporary that was not removed
    // or renamed.
    for (const QString& name : destNames())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// Needs no fixture, as safeFileName is static and works on the text alone. An empty result means
// that no file may take the name: "dir/" has nothing after its last slash, and an embedded NUL
// would cut the name short in C file calls.
TEST(DownloadOriginalNames, OnlyTheLastComponentOfANameThatAFileMayTake) {
    struct Case {
        QString cloudName;
        QString file;
    } cases[] = {
        {QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.CR2")},
        {QStringLiteral("../../x.jpg"), QStringLiteral("x.jpg")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("dir/"), QString()},
        {QString(), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRNimbrelDownloadOriginalCmd::safeFileName(c.cloudName), c.file)
            << c.cloudName.toStdString();
}

TEST_F(DownloadOriginals, AVersionGetsItsMastersOriginalAndAMissingOneFailsAlone) {
    const VXExploreKey master = cloudPhoto(QStringLiteral("master.jpg"), "master bytes");
    VXRefOwner<VXExploreBaseItem> masterItem;
    VXExploreService::sharedInstance()->readCopy(master, 0, masterItem.out());
    // The version has no bytes of its own, only its master's guid. The download therefore has to
    // carry the master's bytes under the version's name.
    const VXExploreKey version =
        cloudPhoto(QStringLiteral("version.jpg"), QByteArray(), kVXExploreItemVersion, masterItem->guid());
    const VXExploreKey missing = cloudPhoto(QStringLiteral("missing.jpg"), QByteArray());
    const VXExploreKey after = cloudPhoto(QStringLiteral("after.jpg"), "after bytes");
    BRNimbrelDownloadOriginalCmd cmd;
    int32_t downloaded = 0, failed = 0;
    // The missing photo sits in the middle, so that after.jpg shows the batch going on past a
    // failure.
    EXPECT_EQ(cmd.downloadNow({version, missing, after}, VXQtPath(dest(), true), &downloaded, &failed),
              kVXNoErr);
    EXPECT_EQ(downloaded, 2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(readAll(dest("version.jpg")), "master bytes");
    EXPECT_EQ(readAll(dest("after.jpg")), "after bytes");
    EXPECT_FALSE(QFileInfo::exists(dest("missing.jpg")));
}

// Two errors that end the batch, unlike a missing original, which costs only its own photo. In
// both runs the first photo is finished and stays in the folder.
TEST_F(DownloadOriginals, AFullDiskStopsAtTheShortWriteAndALostNetworkKeepsWhatWasDone) {
    const VXExploreKey first = cloudPhoto(QStringLiteral("first.jpg"), QByteArray(1000, 'a'));
    const VXExploreKey second = cloudPhoto(QStringLiteral("second.jpg"), QByteArray(1000, 'b'));
    const VXExploreKey third = cloudPhoto(QStringLiteral("third.jpg"), QByteArray(1000, 'c'));
    {
        int writes = 0;
        // Stands in for the write call. The count relies on each 1000-byte original going out in
        // one write: the first passes whole, the second puts down 500 bytes and reports 500, which
        // the command has to take as a full disk.
        BRNimbrelDownloadOriginalCmd::setWriteHookForTesting(
            [&writes](int fd, const char* data, int64_t size) {
                // The second file meets a full disk halfway.
                const int64_t allowed = ++writes == 2 ? size / 2 : size;
                return int64_t(::write(fd, data, size_t(allowed)));
            });
        BRNimbrelDownloadOriginalCmd cmd;
        int32_t downloaded = 0, failed = 0;
        EXPECT_EQ(cmd.downloadNow({first, second, third}, VXQtPath(dest(), true), &downloaded, &failed),
                  kVXErrOutOfSpace);
        EXPECT_EQ(downloaded, 1);
        // The photo that met the full disk is not counted as failed; the returned code speaks for
        // it, and the third photo is not written at all.
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(destNames(), QStringList{QStringLiteral("first.jpg")}) << "no partial file, no temporary";
        // The hook refers to the local counter, so it is removed before that goes out of scope.
        BRNimbrelDownloadOriginalCmd::setWriteHookForTesting({});
    }
    // Were it still there, the next download of the same photo would get a numbered name and the
    // comparison below would fail.
    QFile::remove(dest("first.jpg"));
    // The fake serves one original and then loses the network, so the loss falls between the first
    // photo and the second.
    cloud->fake().loseNetworkAfter(1);
    BRNimbrelDownloadOriginalCmd cmd;
    int32_t downloaded = 0, failed = 0;
    EXPECT_EQ(cmd.downloadNow({first, second, third}, VXQtPath(dest(), true), &downloaded, &failed),
              kVXErrNetworkUnreachable);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(destNames(), QStringList{QStringLiteral("first.jpg")});
    ASSERT_NE(cmd.itemForKey(first), nullptr) << "the photo done keeps its catalog entry";
    // The entry must have been saved to the catalog, not merely built in memory, by the time the
    // batch broke off.
    EXPECT_TRUE(cmd.itemForKey(first)->isStored());
}

TEST_F(DownloadOriginals, TheBatchIsOnTheDiskBeforeItIsDoneAndAFailedFlushIsNoSuccess) {
    const VXExploreKey first = cloudPhoto(QStringLiteral("first.jpg"), QByteArray(1000, 'a'));
    const VXExploreKey second = cloudPhoto(QStringLiteral("second.jpg"), QByteArray(1000, 'b'));
    // The error is what the fault hook answers at the "sync" step: 0 lets the flush go through,
    // EIO makes it fail.
    struct Case {
        const char* what;
        int syncError;
        bool done;
    };
    for (const Case& c : {Case{"flushed", 0, true}, Case{"the disk fails the flush", EIO, false}}) {
        SCOPED_TRACE(c.what);
        // Empties the folder between the rounds, so that both write first.jpg and second.jpg under
        // their plain names.
        for (const QString& name : destNames())
            QFile::remove(dest(name));
        QStringList synced;
        // Called for other steps as well; those get 0, no fault, and are not recorded. Wrapping
        // step in a string_view compares the text, where == on the bare pointer would compare
        // addresses.
        VXFileSys::setFaultHook([&](const char* step, const std::string& path) {
            if (std::string_view(step) != "sync") return 0;
            synced << QString::fromStdString(path);
            return c.syncError;
        });
        BRNimbrelDownloadOriginalCmd cmd;
        int32_t downloaded = 0, failed = 0;
        const VXResult result =
            cmd.downloadNow({first, second}, VXQtPath(dest(), true), &downloaded, &failed);
        // Cleared before the assertion below, which may leave the test while the hook still refers
        // to locals of this round.
        VXFileSys::setFaultHook({});
        // One flush of the folder's file system for the whole batch, after
        // both files were written and before the answer.
        ASSERT_EQ(synced.size(), 1) << synced.join(", ").toStdString();
        // Compared in canonical form, since the recorded path may differ in a trailing slash or a
        // symbolic link and still be the same folder.
        EXPECT_EQ(QDir(synced.first()).canonicalPath(), QDir(dest()).canonicalPath());
        // Stays 2 even when the flush fails: the counter says what was written, and only the
        // result tells whether it may be relied on. The files are left in place in both rounds, as
        // the reads below show.
        EXPECT_EQ(downloaded, 2);
        if (c.done)
            EXPECT_EQ(result, kVXNoErr);
        else
            EXPECT_NE(result, kVXNoErr) << "the originals may not be on the disk: no success";
        EXPECT_EQ(readAll(dest("first.jpg")), QByteArray(1000, 'a'));
        EXPECT_EQ(readAll(dest("second.jpg")), QByteArray(1000, 'b'));
    }
}

TEST_F(DownloadOriginals, MetadataAndEverySettingsTypeFollowAndTheSidecarOnlyWhenAskedFor) {
    for (bool sidecars : {false, true}) {
        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(sidecars);
        // A name for each round, so the second download does not run into the first one's file.
        const QString name = sidecars ? QStringLiteral("with.jpg") : QStringLiteral("without.jpg");
        const VXExploreKey key = cloudPhoto(name, "photo bytes");
        VXRefOwner<VXExploreBaseItem> cloudItem;
        VXExploreService::sharedInstance()->readCopy(key, 0, cloudItem.out());
        VXNDService* nd = VXNDService::sharedInstance();
        // Two settings under different types, so that copying just one of them would be noticed;
        // the size check below expects both.
        ASSERT_EQ(nd->setSettingForPhoto(cloudItem->guid(), "default settings", QString(), QString()),
                  kVXNoErr);
        ASSERT_EQ(
            nd->setSettingForPhoto(cloudItem->guid(), "crop settings", QStringLiteral("Crop"), QString()),
            kVXNoErr);
        BRNimbrelDownloadOriginalCmd cmd;
        int32_t downloaded = 0, failed = 0;
        ASSERT_EQ(cmd.downloadNow({key}, VXQtPath(dest(), true), &downloaded, &failed), kVXNoErr);
        VXExploreBaseItem* made = cmd.itemForKey(key);
        ASSERT_NE(made, nullptr);
        VXRefOwner<VXExploreBaseItem> stored;
        // Read back from the catalog by key, so the title checked is the stored one and not merely
        // that of the command's own item.
        ASSERT_EQ(VXExploreService::sharedInstance()->readCopy(made->key(), 0, stored.out()), kVXNoErr);
        EXPECT_EQ(stored->metadata().title, QStringLiteral("Title of ") + name);
        QStringList cloudTypes, newTypes;
        ASSERT_EQ(nd->getSettingTypesForPhoto(cloudItem->guid(), &cloudTypes), kVXNoErr);
        ASSERT_EQ(nd->getSettingTypesForPhoto(made->guid(), &newTypes), kVXNoErr);
        EXPECT_EQ(newTypes, cloudTypes);
        EXPECT_EQ(cloudTypes.size(), 2);
        // Equal type lists are not enough: the stored content is compared type by type between the
        // cloud photo and the new file.
        for (const QString& type : cloudTypes) {
            VXNDSettingsWrapper* a = nullptr;
            VXNDSettingsWrapper* b = nullptr;
            nd->getSettingForPhotoCopy(cloudItem->guid(), &a, type, false);
            nd->getSettingForPhotoCopy(made->guid(), &b, type, false);
            ASSERT_TRUE(a && b) << type.toStdString();
            EXPECT_EQ(a->archive(), b->archive());
            // Each lookup handed out a reference of its own, which the caller has to release.
            a->Release();
            b->Release();
        }
        // The one thing that depends on the setting; metadata and settings in the catalog follow
        // in both rounds.
        EXPECT_EQ(QFileInfo::exists(dest(name) + ".vxsettings"), sidecars) << name.toStdString();
    }
}

namespace {

// What a copy of one photo into the destination answers, and the error
// text the file operations show for it.
struct CopyAnswer {
    VXResult result = kVXNoErr;
    QString text;
    QList<SXFileOpItem> items;
};
// Builds the smallest job there is, one group with one item. The source is given by key alone,
// because a cloud-only photo has no path to name.
CopyAnswer copyWithTheFileOperations(const VXExploreKey& photo, const QString& folder) {
    SXFileOpLocation location;
    location.key = photo;
    location.isFile = true;
    SXFileOpItemGroups groups;
    SXFileOpItemGroup group;
    group.addItem(location, VXQtPath(), false);
    group.destination = VXQtPath(folder, true);
    groups.groups.append(group);
    SXFileOpCopy copy(groups);
    CopyAnswer answer;
    answer.result = copy.perform();
    // The text is asked for only after an error, so an empty one goes with success.
    answer.text = answer.result ? copy.errorText(answer.result) : QString();
    answer.items = copy.resultItemGroups().allItems(SXFileOpItem::kChosen);
    return answer;
}

} // namespace

// Copying a photo kept only in the cloud-sync service with the file
// operations downloads its original into the target folder (catalogued,
// the copy's key and path those of the new file); offline it says to
// connect, and one without an original says so: nothing is written then.
TEST_F(DownloadOriginals, ACopyOfACloudPhotoWithTheFileOperationsDownloadsItsOriginal) {
    // The copy reaches the cloud through this static callback, which is why it is set before any
    // copy runs and taken out again at the end of the test.
    SXFileOpCopy::setCloudCopy(&BRNimbrelDownloadOriginalCmd::copyIntoFolder);
    const VXExploreKey photo = cloudPhoto(QStringLiteral("IMG_2.jpg"), QByteArray(2048, 'x'));
    const VXExploreKey missing = cloudPhoto(QStringLiteral("IMG_3.jpg"), QByteArray(16, 'y'));
    // This photo does have bytes in the fake's folder, so its refusal below comes from the
    // availability flag and not from an absent file.
    cloud->fake().setOriginalAvailable(missing.value(), false);

    const CopyAnswer copied = copyWithTheFileOperations(photo, dest());
    EXPECT_EQ(copied.result, kVXNoErr) << copied.text.toStdString();
    EXPECT_EQ(destNames(), QStringList{QStringLiteral("IMG_2.jpg")});
    EXPECT_EQ(readAll(dest("IMG_2.jpg")), QByteArray(2048, 'x'));
    ASSERT_EQ(copied.items.size(), 1);
    EXPECT_EQ(QDir::cleanPath(copied.items[0].destinationPath.toString()),
              QDir::cleanPath(dest("IMG_2.jpg")));
    // Asks the catalog which photo sits at the new path. The copy's result must carry that key,
    // not the key of the cloud photo it started from.
    VXExploreKey onDisk;
    ASSERT_EQ(VXExploreService::sharedInstance()->keyFromPath(VXQtPath(dest("IMG_2.jpg")), &onDisk),
              kVXNoErr);
    EXPECT_EQ(copied.items[0].key, onDisk);

    // The offline row uses the photo that was copied without trouble just before, so the network
    // is the only difference.
    const struct {
        const char* what;
        VXExploreKey key;
        bool online;
        VXResult result;
        const char* text;
    } refusals[] = {
        {"offline", photo, false, kVXErrNetworkUnreachable,
         "The source is not available. If you are copying from Varnel Sync, please make sure you are "
         "connected "
         "to the internet."},
        {"no original", missing, true, kVXErrRemoteUnavailable,
         "The original of this photo is not available from Varnel Sync."},
    };
    for (const auto& r : refusals) {
        // Set for each row, which also brings the network back for the second one after the
        // offline row.
        cloud->fake().setNetworkReachable(r.online);
        const CopyAnswer refused = copyWithTheFileOperations(r.key, dest());
        EXPECT_EQ(refused.result, r.result) << r.what;
        EXPECT_EQ(refused.text, QString::fromLatin1(r.text)) << r.what;
        EXPECT_TRUE(refused.items.isEmpty()) << r.what;
        // Still only the file from the first copy; a second download of the same photo would have
        // added a numbered one.
        EXPECT_EQ(destNames(), QStringList{QStringLiteral("IMG_2.jpg")}) << r.what << ": nothing written";
    }
    cloud->fake().setNetworkReachable(true);
    SXFileOpCopy::setCloudCopy({});
}
