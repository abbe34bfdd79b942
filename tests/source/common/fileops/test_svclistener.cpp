// The catalog listener: sidecars rewritten for changed photos, removed only
// with their photo file, each photo's changes in the order they came, and
// one logout signal per request; driven through the real catalog where the
// catalog makes the change, and by hand for what only cloud sync sends.

#include "file_fixture.h"
#include "sxexploresvclistener.h"
#include "sxexploreupgradedatabasecmd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "qt_pump.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "catalog_fixture.h"

namespace {

using testfiles::write;

// Records what the listener does, with sidecars at known paths.
struct Tools : SXExploreSvcListener::SidecarTools {
    QMutex lock;
    QStringList log;
    QHash<QString, QString> sidecars; // guid -> path
    VXResult writeSidecar(const QString& guid) override {
        QMutexLocker l(&lock);
        log << "write " + guid;
        return kVXNoErr;
    }
    VXQtPath sidecarPath(const QString& guid) override {
        QMutexLocker l(&lock);
        return VXQtPath(sidecars.value(guid));
    }
    VXResult forgetSettings(const QString& guid) override {
        QMutexLocker l(&lock);
        log << "forget " + guid;
        return kVXNoErr;
    }
    VXResult applyCameraDefaults(const QString& guid) override {
        QMutexLocker l(&lock);
        log << "camera defaults " + guid;
        return kVXNoErr;
    }
};

VXExploreServiceChange change(int32_t type, int32_t kind, const QString& guid, uint32_t flags = 0) {
    VXExploreServiceChange c;
    c.type = type;
    c.kind = kind;
    c.guid = guid;
    c.flags = flags;
    return c;
}

class SvcListener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
    }
    void TearDown() override {
        VXExploreService::sharedInstance()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/listener-XXXXXX"};
};

} // namespace

TEST_F(SvcListener, RemovalKeepsTheSidecarWhileThePhotoIsOnDiskAndChangesKeepTheirOrder) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    write(p("f/kept.jpg"), "photo");
    write(p("f/kept.varnel"), "settings");
    write(p("f/gone.jpg"), "photo");
    write(p("f/gone.varnel"), "settings");
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(p("f/kept.jpg")), &found), kVXNoErr);
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(p("f/gone.jpg")), &found), kVXNoErr);
    QString kept, gone;
    catalog->guidFromPath(VXQtPath(p("f/kept.jpg")), &kept);
    catalog->guidFromPath(VXQtPath(p("f/gone.jpg")), &gone);
    Tools tools;
    tools.sidecars = {{kept, p("f/kept.varnel")}, {gone, p("f/gone.varnel")}};
    SXExploreSvcListener listener(nullptr, &tools);

    // A metadata edit reaches the listener through the catalog.
    VXExploreKey key;
    catalog->keyFromPath(VXQtPath(p("f/kept.jpg")), &key);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    VXExploreMetadata m = item->metadata();
    m.setRating(4);
    item->setMetadata(m);
    ASSERT_EQ(catalog->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
    item->Release();
    // One photo is removed from the catalog but stays on disk; the other's
    // file is gone before its removal.
    QFile::remove(p("f/gone.jpg"));
    VXExploreKey goneKey;
    catalog->keyFromPath(VXQtPath(p("f/gone.jpg")), &goneKey);
    ASSERT_EQ(catalog->removeItem(key, "test"), kVXNoErr);
    ASSERT_EQ(catalog->removeItem(goneKey, "test"), kVXNoErr);
    catalog->flushMessages();
    listener.flush();
    EXPECT_EQ(tools.log, (QStringList{"camera defaults " + kept, "write " + kept, "forget " + gone}));
    EXPECT_TRUE(QFileInfo::exists(p("f/kept.varnel")));
    EXPECT_FALSE(QFileInfo::exists(p("f/gone.varnel")));

    // A photo removed and then written again is handled in that order.
    tools.log.clear();
    // The settings listener's edit-mask update after a sidecar write is no
    // metadata change (answering it would never end).
    VXExploreServiceChange maskUpdate =
        change(kVXExploreChangeUpdated, kVXExploreItemPhoto, kept, kVXExploreFlagMetadata);
    maskUpdate.context = "SXNDSvcListener";
    // A new photo's file read for the first time changed nothing of the
    // user's either, but its camera is known now: its camera's default
    // preset is due (a video's or a version's is not).
    VXExploreServiceChange firstRead = change(kVXExploreChangeMetadata, kVXExploreItemPhoto, gone,
                                              kVXExploreFlagMetadata | kVXExploreFlagFromFile);
    firstRead.context = QString::fromLatin1(kVXExploreContextFirstRead);
    firstRead.key = VXExploreKey(gone, VXExploreKey::kOriginCatalog, kVXExploreItemPhoto);
    // A photo of a folder outside the catalog is named by its path: it has
    // no settings of the catalog's to give.
    VXExploreServiceChange pathRead = firstRead;
    pathRead.key = VXExploreKey(p("f/elsewhere.jpg"), VXExploreKey::kOriginClient, kVXExploreItemPhoto);
    pathRead.guid = pathRead.key.value();
    VXExploreServiceChange videoRead = firstRead, versionRead = firstRead;
    videoRead.kind = kVXExploreItemVideo;
    videoRead.guid = "film";
    versionRead.kind = kVXExploreItemVersion;
    versionRead.guid = "copy";
    write(p("f/kept.varnel"), "settings");
    listener.changesReceived({change(kVXExploreChangeRemoved, kVXExploreItemPhoto, kept),
                              change(kVXExploreChangeMetadata, kVXExploreItemPhoto, kept),
                              change(kVXExploreChangeUpdated, kVXExploreItemPhoto, "v", kVXExploreFlagName),
                              change(kVXExploreChangeUpdated, kVXExploreItemVersion, "v", kVXExploreFlagName),
                              maskUpdate, firstRead, videoRead, versionRead, pathRead});
    listener.flush();
    // The removal kept the sidecar (its photo is on disk); a name change of
    // something that is no version and the edit-mask update ask nothing,
    // the first read no sidecar.
    EXPECT_EQ(tools.log, (QStringList{"write " + kept, "write v", "camera defaults " + gone}));
    listener.shutdown();
    // After shutdown nothing reaches the tools any more.
    listener.changesReceived({change(kVXExploreChangeMetadata, kVXExploreItemPhoto, kept)});
    EXPECT_EQ(tools.log.size(), 3);
}

TEST_F(SvcListener, ALogoutRequestSignalsOnce) {
    Tools tools;
    SXExploreSvcListener listener(nullptr, &tools);
    QSignalSpy spy(&listener, &SXExploreSvcListener::logoutAndQuitApp);
    listener.changesReceived({change(kVXExploreChangeLogout, 0, QString())});
    scalora_test::pumpUntil([&] { return spy.count() > 0; });
    listener.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(tools.log.isEmpty());
}

TEST(UpgradeDatabaseCmd, ConvertsAnOlderCatalogOnItsThreadAndItServesAfterwards) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/upgrade-XXXXXX");
    const VXQtPath store(dir.path() + "/store", true);
    QDir().mkpath(store.toString());
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(store, 1), kVXNoErr);
    auto* catalog = new VXExploreService;
    bool upgradeNeeded = false;
    ASSERT_EQ(catalog->open(store, &upgradeNeeded), kVXNoErr);
    ASSERT_TRUE(upgradeNeeded);
    EXPECT_EQ(catalog->runLoaderThread(), kVXErrCatalogConversion); // nothing served before

    auto* tools = new SXExploreToolsForUpgrade;
    {
        SXExploreUpgradeDatabaseCmd upgrade(TessolProgressMgr::sharedInstance(), tools, catalog);
        EXPECT_EQ(upgrade.objectName(), "Database Upgrade");
        EXPECT_EQ(upgrade.execute(), kVXNoErr);
        EXPECT_EQ(upgrade.result(), kVXNoErr);
    }
    EXPECT_EQ(catalog->runLoaderThread(), kVXNoErr);
    bool found = false;
    write(dir.path() + "/p/a.jpg", "x");
    EXPECT_EQ(catalog->discoverPhoto(VXQtPath(dir.path() + "/p/a.jpg"), &found), kVXNoErr);
    EXPECT_TRUE(found);
    // A second conversion has nothing left to do.
    SXExploreUpgradeDatabaseCmd again(nullptr, tools, catalog);
    EXPECT_EQ(again.execute(), kVXNoErr);
    // Edit settings in the current form (state 2) need no conversion.
    VXExploreKey key;
    catalog->keyFromPath(VXQtPath(dir.path() + "/p/a.jpg"), &key);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    EXPECT_TRUE(tools->needsUpgrade(item));
    item->setNdeSettings(2);
    EXPECT_FALSE(tools->needsUpgrade(item));
    item->Release();
    EXPECT_FALSE(tools->settingsModified("no-such-photo").isValid());
    tools->Release();
    catalog->shutdown();
    catalog->Release();
}

namespace {

// Tools that answer from tables and count what the conversion asked.
class TableTools : public SXExploreToolsForUpgrade {
public:
    QStringList waiting;                // guids whose settings wait for conversion
    QHash<QString, QDateTime> modified; // guids whose settings changed at a time
    mutable int asked = 0;
    bool needsUpgrade(VXExploreBaseItem* item) const override {
        ++asked;
        return waiting.contains(item->guid());
    }
    QDateTime settingsModified(const QString& guid) const override { return modified.value(guid); }
};

} // namespace

TEST(UpgradeDatabaseCmd, TheConversionListsOnlyThePhotosTheToolsSayNeedASync) {
    const QString a = "aaaaaaaa-0000-0000-0000-000000000001", b = "bbbbbbbb-0000-0000-0000-000000000002",
                  c = "cccccccc-0000-0000-0000-000000000003", f = "ffffffff-0000-0000-0000-000000000004";
    auto convert = [&](SXExploreToolsForUpgrade* tools, QStringList* listed) {
        QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/tools-XXXXXX");
        const VXQtPath store(dir.path() + "/store", true);
        QDir().mkpath(store.toString());
        ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(store, 1), kVXNoErr);
        {
            VXSQLiteDatabase db;
            int32_t version = 0;
            bool created = false;
            ASSERT_EQ(db.open(store.toString() + "/ExploreService.db",
                              {{VXExploreService::latestVersion(), "SELECT 1"}}, false, "test", &version,
                              &created),
                      kVXNoErr);
            VXSQLiteStatement folder =
                db.prepare("INSERT INTO items(guid, type, name, path) VALUES(?, 1, 'p', ?)");
            folder.bind(1, f).bind(2, dir.path() + "/p");
            ASSERT_EQ(folder.exec(), kVXNoErr);
            for (const QString& guid : {a, b, c}) {
                VXSQLiteStatement s = db.prepare(
                    "INSERT INTO items(guid, type, name, path, parent_guid) VALUES(?, 2, ?, ?, ?)");
                s.bind(1, guid).bind(2, guid + ".jpg").bind(3, dir.path() + "/p/" + guid + ".jpg").bind(4, f);
                ASSERT_EQ(s.exec(), kVXNoErr);
            }
        }
        auto* catalog = new VXExploreService;
        bool upgradeNeeded = false;
        ASSERT_EQ(catalog->open(store, &upgradeNeeded), kVXNoErr);
        ASSERT_TRUE(upgradeNeeded);
        SXExploreUpgradeDatabaseCmd upgrade(nullptr, tools, catalog);
        EXPECT_EQ(upgrade.execute(), kVXNoErr);
        for (const VXExploreKey& key : upgrade.keysToSync())
            *listed << key.value();
        catalog->shutdown();
        catalog->Release();
    };
    // A waits for its settings' conversion, B's settings changed after the
    // catalog wrote it, C needs nothing; the folder is always listed.
    auto* tools = new TableTools;
    tools->waiting << a;
    tools->modified.insert(b, QDateTime::currentDateTimeUtc());
    QStringList listed;
    convert(tools, &listed);
    EXPECT_EQ(tools->asked, 3);
    EXPECT_EQ(listed, (QStringList{f, a, b}));
    tools->Release();
    // Without tools every item is listed, as before.
    QStringList all;
    convert(nullptr, &all);
    EXPECT_EQ(all, (QStringList{f, a, b, c}));
}
