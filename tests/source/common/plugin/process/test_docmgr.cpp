// The edit module's document manager on a temporary catalog: a photo opens
// with its catalog facts and a preview to show at once (the unavailable
// picture when the cache has none), a key already open answers 1006 and
// an item that is no photo 1005; a crash backup is offered with both
// answers, and the question runs with the manager's lock free. The backup
// files are written through a temporary, so a failed write keeps the
// earlier backup byte for byte and leaves no temporary behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>

#include <future>

#include "catalog_fixture.h"
#include "file_fixture.h"
#include "pcbackupmgr.h"
#include "pcdocloadjob.h"
#include "pcdocmgr.h"
#include "raw_brackets.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/rawprocessing/VXRawFileSupport.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"

namespace {

struct DocMgrFixture : ::testing::Test {
    void SetUp() override {
        root = testfiles::tempRoot("pcdocmgr-");
        ASSERT_EQ(scalora_test::startSharedCatalog(root + "/store"), kVXNoErr);
        PCBackupMgr::setBackupFolderForTesting(root + "/data");
        photo = root + "/photos/cat.jpg";
        QDir().mkpath(root + "/photos");
        ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.jpg"), photo));
        VXExploreService* catalog = VXExploreService::sharedInstance();
        bool found = false;
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(photo), &found), kVXNoErr);
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(photo), &key), kVXNoErr);
        ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
        ASSERT_FALSE(guid.isEmpty());
        ASSERT_EQ(mgr.initialize(nullptr), kVXNoErr);
    }
    void TearDown() override {
        mgr.shutdown();
        PCBackupMgr::setBackupFolderForTesting(QString());
        PCBackupMgr::setPhotoWriter({});
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    VXPhotoLocation* location() { return VXPhotoLocation::createWithKey(key, VXQtPath(photo)); }
    // A settings backup of the photo (an empty stack over its rectangle).
    void writeBackup() {
        auto* ctrlr = new PCStackDocCtrlr();
        ASSERT_EQ(ctrlr->initializeWithEmptyLayer(VXRect{0, 0, 40, 30}, 1), kVXNoErr);
        ctrlr->setDocPath(VXQtPath(photo));
        PCBackupMgr* backups = new PCBackupMgr();
        ASSERT_EQ(backups->writeBackup(nullptr, ctrlr, guid, false), kVXNoErr);
        backups->Release();
        ctrlr->Release();
    }
    QString backupFile(const char* suffix) const {
        return root + "/data/ProcessBackup/cat.jpg - " + guid + suffix;
    }

    QString root, photo, guid;
    VXExploreKey key;
    PCDocMgr mgr;
};

} // namespace

TEST_F(DocMgrFixture, APhotoOpensOnceWithItsFactsAndAPreview) {
    VXPhotoLocation* here = location();
    PCDocItem* item = nullptr;
    ASSERT_EQ(mgr.openDoc(here, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->key(), key);
    EXPECT_EQ(item->guid(), guid);
    EXPECT_EQ(QFileInfo(item->path().toString()).canonicalFilePath(), QFileInfo(photo).canonicalFilePath());
    EXPECT_EQ(item->orientation(), 1);
    // No cache entry: the unavailable picture is shown meanwhile.
    ASSERT_NE(item->preview(), nullptr);
    EXPECT_EQ(item->settings(), nullptr);
    EXPECT_FALSE(item->hasBackup());
    PCDocItem* again = nullptr;
    EXPECT_EQ(mgr.openDoc(here, &again), 1006);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(mgr.openCount(), 1);
    PCDocItem* found = mgr.findDoc(key);
    EXPECT_EQ(found, item);
    if (found) found->Release();
    EXPECT_TRUE(mgr.isInCatalog(key));
    EXPECT_FALSE(mgr.isLoading(key));
    EXPECT_EQ(mgr.closeDoc(key), kVXNoErr);
    EXPECT_EQ(mgr.openCount(), 0);
    item->Release();

    // A folder of the catalog is no photo.
    VXExploreKey folderKey;
    ASSERT_EQ(VXExploreService::sharedInstance()->keyFromPath(VXQtPath(root + "/photos", true), &folderKey),
              kVXNoErr);
    VXPhotoLocation* folder = VXPhotoLocation::createWithKey(folderKey, VXQtPath(root + "/photos", true));
    EXPECT_EQ(mgr.openDoc(folder, &item), 1005);
    EXPECT_EQ(mgr.openDoc(nullptr, &item), 1026);
    EXPECT_EQ(mgr.openCount(), 0);
    folder->Release();
    here->Release();
}

TEST_F(DocMgrFixture, ABackupIsOfferedAndEitherUsedOrDeleted) {
    struct Case {
        bool keep;
        bool settingsAfter, filesAfter;
    };
    for (const Case c : {Case{false, false, false}, Case{true, true, true}}) {
        writeBackup();
        ASSERT_TRUE(QFileInfo::exists(backupFile(".settings.backup")));
        const QByteArray written = testfiles::read(backupFile(".settings.backup"));
        int asked = 0;
        bool lockFree = false;
        mgr.setBackupQuestion([&](const PCDocItem& item) {
            ++asked;
            EXPECT_EQ(item.key(), key);
            // Another thread gets the manager's lock while the question is
            // open (the load jobs' completion takes it).
            auto other = std::async(std::launch::async, [this] { return mgr.openCount(); });
            lockFree = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            return c.keep;
        });
        VXPhotoLocation* here = location();
        PCDocItem* item = nullptr;
        ASSERT_EQ(mgr.openDoc(here, &item), kVXNoErr);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(lockFree);
        EXPECT_EQ(item->settings() != nullptr, c.settingsAfter) << c.keep;
        if (c.settingsAfter)
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(item->settings())),
                                 int(CFDataGetLength(item->settings()))),
                      written);
        EXPECT_EQ(QFileInfo::exists(backupFile(".settings.backup")), c.filesAfter) << c.keep;
        item->Release();
        here->Release();
        mgr.closeDoc(key);
    }
}

TEST_F(DocMgrFixture, AFailedBackupWriteKeepsTheEarlierBackupAndNoTemporary) {
    auto* ctrlr = new PCStackDocCtrlr();
    ASSERT_EQ(ctrlr->initializeWithEmptyLayer(VXRect{0, 0, 40, 30}, 1), kVXNoErr);
    ctrlr->setDocPath(VXQtPath(photo));
    auto* backups = new PCBackupMgr();
    // A photo backup writer that works, then one that fails half way.
    int calls = 0;
    PCBackupMgr::setPhotoWriter([&](KMFHost*, PCStackDocCtrlr*, const VXQtPath& path) -> VXResult {
        QFile file(path.toString());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1201;
        if (++calls == 1) {
            file.write("first layered backup");
            return kVXNoErr;
        }
        file.write("half of a");
        return 1202;
    });
    ASSERT_EQ(backups->writeBackup(nullptr, ctrlr, guid, true), kVXNoErr);
    const QByteArray settings = testfiles::read(backupFile(".settings.backup"));
    ASSERT_EQ(testfiles::read(backupFile(".backup.vxphoto")), "first layered backup");
    EXPECT_EQ(backups->writeBackup(nullptr, ctrlr, guid, true), 1202);
    EXPECT_EQ(testfiles::read(backupFile(".backup.vxphoto")), "first layered backup");
    EXPECT_EQ(testfiles::read(backupFile(".settings.backup")), settings);
    // Only the two backup files are in the folder.
    EXPECT_EQ(QDir(root + "/data/ProcessBackup").entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Writing twice replaces; without a photo writer a photo backup is not
    // built and says so, and the settings backup still counts.
    PCBackupMgr::setPhotoWriter({});
    EXPECT_EQ(backups->writeBackup(nullptr, ctrlr, guid, true), kVXErrNotSupported);
    auto* found = new PCBackupMgr();
    ASSERT_EQ(found->findBackup(VXQtPath(photo), guid), kVXNoErr);
    EXPECT_TRUE(found->hasBackup());
    found->discard();
    found->Release();
    EXPECT_FALSE(QFileInfo::exists(backupFile(".settings.backup")));
    EXPECT_FALSE(QFileInfo::exists(backupFile(".backup.vxphoto")));
    backups->Release();
    ctrlr->Release();
}

TEST_F(DocMgrFixture, ALoadEndsWithDocReadyAndACancelledOneReportsNothingLoaded) {
    // Without the module's loader installed a load is not built.
    VXPhotoLocation* here = location();
    PCDocItem* item = nullptr;
    ASSERT_EQ(mgr.openDoc(here, &item), kVXNoErr);
    EXPECT_EQ(mgr.loadDoc(item, false), kVXErrNotSupported);

    struct Case {
        VXResult loaderResult;
        bool cancel;
        int reported;
        bool loaded;
    };
    for (const Case c :
         {Case{kVXNoErr, false, 0, true}, Case{1201, false, 1201, false}, Case{kVXNoErr, true, 0, false}}) {
        item->setDocCtrlr(nullptr);
        item->setDoc(nullptr);
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        mgr.setLoader([&, started](const PCDocMgr::LoadRequest& request, PCStackDocCtrlr** out, bool*,
                                   VXDocRef* doc) -> VXResult {
            started.wait();
            EXPECT_EQ(request.key, key);
            if (c.loaderResult) return c.loaderResult;
            auto* ctrlr = new PCStackDocCtrlr();
            ctrlr->initializeWithEmptyLayer(VXRect{0, 0, 4, 3}, 1);
            *out = ctrlr;
            *doc = VXDocCreateWithParams(VXRect{0, 0, 4, 3}, kVXColorSpaceRGB, 8, 3, 1, 72, 72);
            return kVXNoErr;
        });
        QList<PCDocMsg> messages;
        auto connection = QObject::connect(&mgr, &PCDocMgr::docReady, [&](PCDocMsg m) { messages << m; });
        ASSERT_EQ(mgr.loadDoc(item, true), kVXNoErr);
        EXPECT_TRUE(mgr.isLoading(key));
        if (c.cancel) mgr.cancelAllJobs();
        go.set_value();
        mgr.waitForLoads();
        for (int spin = 0; spin < 100 && messages.isEmpty(); ++spin)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(connection);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().key, key);
        EXPECT_EQ(messages.first().result, c.reported);
        EXPECT_EQ(item->docCtrlr() != nullptr, c.loaded);
        // The document read stays with the item for the window to open.
        EXPECT_EQ(item->doc() != nullptr, c.loaded);
        EXPECT_EQ(item->location(), here);
        EXPECT_FALSE(mgr.isLoading(key));
    }
    item->Release();
    here->Release();
}

// The edit module's open of a raw gives its stack the photo-raw record, read
// from the file's headers beside the one decode; a JPEG gets none.
TEST_F(DocMgrFixture, ARawOpensWithItsRecordAndIsDecodedOnce) {
    const QString raw = root + "/photos/shot.dng";
    stng::testing::RawBracketSpec spec;
    spec.light = [](int x, int y, int plane) { return 0.1 + 0.6 * (x + y * plane) / 150.0; };
    ASSERT_TRUE(stng::testing::writeCfaDng(raw.toStdString(), spec));
    struct Case {
        QString path;
        bool record;
    };
    for (const Case& c : {Case{raw, true}, Case{photo, false}}) {
        PCDocMgr::LoadRequest request;
        request.path = VXQtPath(c.path);
        const int64_t unpacks = VXRawFileSupport::unpackCount();
        PCStackDocCtrlr* ctrlr = nullptr;
        VXDocRef doc = nullptr;
        ASSERT_EQ(PCDocLoadJob::run(request, &ctrlr, nullptr, &doc), kVXNoErr) << c.path.toStdString();
        EXPECT_EQ(VXRawFileSupport::unpackCount(), unpacks) << "the open decodes the raw once";
        ASSERT_TRUE(ctrlr && doc);
        PCStackCtrlr* stack = ctrlr->targetPCStackCtrlr();
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->rawData() != nullptr, c.record) << c.path.toStdString();
        EXPECT_EQ(stack->rawData(), VXDocGetRawRecord(doc));
        if (c.record) {
            const auto* data =
                static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(stack->rawData()));
            ASSERT_TRUE(data);
            EXPECT_EQ(data->image, nullptr);
            EXPECT_EQ(data->proxy, nullptr);
            EXPECT_FALSE(data->lensCorrectionApplied);
            // The record decides: a lens the database does not know gets no profile.
            EXPECT_EQ(stack->rawDataAllowsLensProfile(), data->lensKnown);
        }
        VXDocRelease(doc);
        ctrlr->Release();
    }
}
