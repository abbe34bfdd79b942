// The filmstrip leader of photos opened for editing outside the catalog
// browser, in a test host that plays the light-browse controller: it makes
// the stand-alone list's model and result view over a real catalogued
// folder, a real settings service and a preview service of its own, and
// hands them to the leader.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "qt_pump.h"
#include "sxphotosettingslookup.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vxstandaloneeditfilmstripleader.h"
#include "vxstandaloneedititemcontroller.h"
#include "vxstandaloneitemedithandler.h"
#include "catalog_fixture.h"

using scalora_test::pumpUntil;

namespace {

using Keys = QList<VXExploreKey>;

// Calls each path a local photo and refuses the lookups without writing to their output
// parameters, so a caller must go by the result code.
class NoResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// What the filmstrip hears, with the thread it heard it on and whether the
// leader's previews were free to read then.
class RecordingStrip : public IFilmstripLeaderListener {
public:
    // A plain pointer that holds no reference. TestHost sets it and clears it again, and while it
    // is null the preview check is skipped.
    VXStandaloneEditFilmstripLeader* leader = nullptr;
    int refreshes = 0;
    Keys imagesReady;
    // Both flags start true and are combined with each new answer, so a single bad notification
    // keeps them false for the rest of the test.
    bool allOnGuiThread = true;
    bool finishedReadable = true;
    void filmstripRefresh() override { ++refreshes; }
    void filmstripImageReady(const VXExploreKey& key) override {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        // The previews lock must be free: the strip answers by painting.
        if (leader) finishedReadable = finishedReadable && leader->previewState(key) >= 0;
        imagesReady.append(key);
    }
    void filmstripItemChanged(const VXExploreKey&) override {}
    void filmstripMetadataChanged(const VXExploreKey&) override {}
    void filmstripKeyChanged(const VXExploreKey&, const VXExploreKey&) override {}
};

// The main window's filmstrip: what it was asked to do, by key.
class RecordingMainStrip : public VXStandaloneEditMainFilmstrip {
public:
    // Repeats are kept, so three changes to one photo show up as three entries and not as one.
    Keys metadata, invalidated, reprocessed, scheduled;
    void updateMetadata(const VXExploreKey& key) override { metadata.append(key); }
    void invalidateFullThumbnail(const VXExploreKey& key) override { invalidated.append(key); }
    void reprocessPreview(const VXExploreKey& key) override { reprocessed.append(key); }
    void scheduleBrowserItemUpdate(const VXExploreKey& key) override { scheduled.append(key); }
};

// The light-browse controller's part: it makes the stand-alone list and
// the leader, gives the leader the list's model and, on each load, the
// list's new result view; it notes the photos it was asked to open.
class TestHost : public VXStandaloneEditLeaderOwner {
public:
    TestHost(VXExploreService* catalog, VXPreviewSvc* previews, VXNDService* settings)
        : list(std::make_unique<VXStandaloneEditItemController>()) {
        // The list already exists at this point, since the leader is given its model. The strip
        // learns of the leader before it is attached, so a notification sent during setFilmstrip
        // would already find it.
        leader = new VXStandaloneEditFilmstripLeader(catalog, previews, settings);
        leader->setOwner(this);
        leader->setModel(list->model());
        strip.leader = leader;
        leader->setFilmstrip(&strip);
    }
    // Runs before the members are destroyed, so the list's model and the strip still exist while
    // the leader goes.
    ~TestHost() override { releaseLeader(); }
    // Can be called again without harm: a test may release the leader early, and the destructor
    // then finds null and does nothing more than clear the pointers.
    void releaseLeader() {
        if (leader) leader->Release();
        leader = nullptr;
        strip.leader = nullptr;
    }
    // Replaces the list's content and hands the leader the view made for it. A failed ASSERT
    // leaves this function only, so the calling test carries on.
    void load(const Keys& keys) {
        list->clear();
        ASSERT_EQ(list->load(keys), kVXNoErr);
        leader->setResultView(list->resultView());
    }
    VXResult switchPhoto(const VXExploreKey& key) override {
        opened.append(key);
        return kVXNoErr;
    }

    std::unique_ptr<VXStandaloneEditItemController> list;
    VXStandaloneEditFilmstripLeader* leader = nullptr;
    RecordingStrip strip;
    Keys opened;
};

constexpr int kLeaderPhotos = 3;

class StandaloneLeader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // Installs the service that catalog() returns, so this must come before the first use of
        // catalog() or keyOf.
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folder());
        // Needs SCALORA_SOURCE_DIR in the environment. When it is unset the path starts at /tests,
        // the copy fails and the setup stops there.
        const QString cat = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
        for (int i = 0; i < kLeaderPhotos; ++i)
            ASSERT_TRUE(QFile::copy(cat, folder() + QString("/p%1.jpg").arg(i)));
        // Not a JPEG inside: the preview service makes nothing of it.
        QFile broken(folder() + "/broken.jpg");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a jpeg");
        broken.close();
        VXExploreSyncResult synced;
        // Catalogs the whole folder before returning, so the keys can be looked up right after.
        // The files must all be written and closed by now.
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        // The order matters to the tests: keys[0] is p0.jpg, keys[1] is p1.jpg and keys[2] is
        // p2.jpg. The broken file is kept apart in brokenKey.
        for (int i = 0; i < kLeaderPhotos; ++i)
            keys.append(keyOf(folder() + QString("/p%1.jpg").arg(i)));
        brokenKey = keyOf(folder() + "/broken.jpg");

        // The parameters and the resolver are reference counted. This function drops its own
        // reference to each once it has been handed on, the resolver after setSidecarPathResolver
        // and the parameters after initialize.
        auto* nd = new VXNDServiceParams();
        nd->setDatabaseLocation(VXQtPath(mDir.path() + "/NDService", true));
        nd->setUserPresetFileLocation(VXQtPath(mDir.path() + "/Presets", true));
        nd->setFactoryPresetFileLocation(VXQtPath(mDir.path() + "/Factory", true));
        auto* resolver = new NoResolver();
        nd->setSidecarPathResolver(resolver);
        resolver->Release();
        ASSERT_EQ(VXNDService::initialize(nd), kVXNoErr);
        nd->Release();

        // A settings archive's bits are its first byte and the next one
        // shifted by 8.
        SXPhotoSettingsLookup::instance()->clear();
        SXPhotoSettingsLookup::instance()->setPresetBitsConverter(
            [](const VXNDPresetWrapper* preset, uint32_t* bits) {
                const QByteArray data = preset->data();
                // A byte past the end counts as 0, so a one-byte archive is valid. Going through
                // uint8_t keeps a byte such as 0xFF at 255 where char is signed. The bytes 01 01
                // give 1 | 1 << 8 = 0x101.
                const auto byte = [&](int i) { return i < data.size() ? uint32_t(uint8_t(data[i])) : 0u; };
                *bits = byte(0) | byte(1) << 8;
                return kVXNoErr;
            });
        // The pointer is static and mainStrip belongs to the fixture, so TearDown has to reset it
        // before the fixture is destroyed.
        VXStandaloneEditFilmstripLeader::setMainFilmstrip(&mainStrip);

        // Jobs wait until a test resumes the service.
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        // Must be set before the host is made, because the host builds the list and its model in
        // its constructor.
        VXPreviewSvc::setSharedInstance(svc); // the list's model takes the shared one
        host = std::make_unique<TestHost>(catalog(), svc, settings());
        host->load(keys + Keys{brokenKey});
    }
    // The host goes first, so the leader is released while the services it was given are still
    // running. The converter, the lookup and the shared instances outlive a single test, and are
    // reset so that the next one starts without them.
    void TearDown() override {
        host.reset();
        svc->shutdown();
        VXPreviewSvc::setSharedInstance(nullptr);
        svc->Release();
        VXStandaloneEditFilmstripLeader::setMainFilmstrip(nullptr);
        SXPhotoSettingsLookup::instance()->setPresetBitsConverter(nullptr);
        SXPhotoSettingsLookup::instance()->clear();
        settings()->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static VXNDService* settings() { return VXNDService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    // The result is not checked, so a failed lookup shows up later as a key that does not match,
    // not as an error here.
    static VXExploreKey keyOf(const QString& path) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    static QString guidOf(const VXExploreKey& key) {
        QString guid;
        catalog()->guidForKey(key, &guid);
        return guid;
    }
    VXStandaloneEditFilmstripLeader* leader() const { return host->leader; }
    // Asks for a preview the way the strip does when it paints. The flag starts false, so a true
    // answer was written by the leader.
    QImage image(const VXExploreKey& key, bool* valid = nullptr) {
        bool ok = false;
        int32_t serial = -1;
        const QImage out = leader()->imageForItem(key, QSize(120, 90), &context, false, ok, serial);
        if (valid) *valid = ok;
        return out;
    }
    // Adds the requests that joined an existing job to those that made a new one. Counting jobs
    // alone would hide repeated requests: three requests merged into one job still count as 3.
    static int64_t engineRequests(VXPreviewSvc* service) {
        const VXPreviewSvcCounts counts = service->counts();
        return counts.jobsQueued + counts.jobsCollapsed;
    }

    // Declared first and so destroyed last, which keeps the folder on disk until the other members
    // are gone.
    QTemporaryDir mDir;
    Keys keys;
    VXExploreKey brokenKey;
    VXPreviewSvc* svc = nullptr;
    TessolBrowserRenderContext context;
    RecordingMainStrip mainStrip;
    std::unique_ptr<TestHost> host;
};

TEST_F(StandaloneLeader, ImageRequestsAnswerAtOnceAndQueueOneJobPerKey) {
    bool valid = false;
    EXPECT_TRUE(image(keys[0], &valid).isNull());
    // A null image with the flag true means that nothing can be shown yet, not that the photo is
    // unusable. A corrupt photo answers false instead.
    EXPECT_TRUE(valid);
    EXPECT_TRUE(leader()->isPending(keys[0]));
    // The count is stable because the service has not been resumed, so no job can finish between
    // the request and the check.
    EXPECT_EQ(svc->jobCount(), 1);
    // Painting again while the preview is made asks for nothing more.
    EXPECT_TRUE(image(keys[0]).isNull());
    EXPECT_EQ(svc->jobCount(), 1);
    EXPECT_TRUE(image(keys[1]).isNull());
    EXPECT_EQ(svc->jobCount(), 2);
    EXPECT_EQ(leader()->pendingCount(), 2);

    // Keys the catalog does not hold (never listed, or an empty key) get
    // no image and no job.
    for (const VXExploreKey& key : {VXExploreKey("no-such-photo"), VXExploreKey()}) {
        EXPECT_TRUE(image(key).isNull());
        EXPECT_FALSE(leader()->isPending(key));
    }
    EXPECT_EQ(svc->jobCount(), 2);
}

TEST_F(StandaloneLeader, FinishedJobsReachTheStripOnTheGuiThread) {
    ASSERT_TRUE(image(keys[0]).isNull());
    ASSERT_TRUE(image(brokenKey).isNull());
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // The answers arrive through the event loop, so the test has to run it while it waits. The
    // broken file must be announced as well, or the count would never reach 2.
    ASSERT_TRUE(pumpUntil([&] { return host->strip.imagesReady.size() >= 2; }));
    EXPECT_TRUE(host->strip.allOnGuiThread);
    EXPECT_TRUE(host->strip.finishedReadable);
    EXPECT_EQ(leader()->pendingCount(), 0);

    EXPECT_EQ(leader()->previewState(keys[0]), VXStandaloneEditFilmstripLeader::kPreviewStored);
    bool valid = false;
    const QImage shown = image(keys[0], &valid);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(valid);
    // The preview may be smaller than the 120 by 90 that was asked for, but must not be larger in
    // either direction.
    EXPECT_LE(shown.width(), 120);
    EXPECT_LE(shown.height(), 90);

    // A file that yields no preview is marked so, without a crash.
    EXPECT_EQ(leader()->previewState(brokenKey), VXStandaloneEditFilmstripLeader::kPreviewNone);
    // A job that ended without an image is finished for the pending count, yet does not count as a
    // finished preview.
    EXPECT_FALSE(leader()->hasFinishedPreview(brokenKey));
}

TEST_F(StandaloneLeader, UnusablePhotosGetNoImageAndNoRequest) {
    // Deleted from the catalog meanwhile: nothing to show, still
    // displayable; marked corrupt by the catalog: not displayable.
    ASSERT_EQ(catalog()->removeItem(keys[1], "test"), kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    // This is a copy, so the new state reaches the catalog through the update below and not by
    // setting it. The copy is released by the caller.
    ASSERT_EQ(catalog()->readPhotoCopy(keys[2], &photo), kVXNoErr);
    ASSERT_NE(photo, nullptr);
    photo->setProcessingState(kVXExploreProcessingCorrupt);
    ASSERT_EQ(catalog()->update(photo, kVXExploreWriteFileFacts, "test"), kVXNoErr);
    photo->Release();

    struct Row {
        VXExploreKey key;
        bool valid;
        QString name;
    };
    // The removed photo has lost its name but counts as displayable; the corrupt one keeps its
    // name and does not.
    for (const Row& row : {Row{keys[1], true, ""}, Row{keys[2], false, "p2.jpg"}}) {
        SCOPED_TRACE(row.name.toStdString());
        bool valid = !row.valid;
        EXPECT_TRUE(image(row.key, &valid).isNull());
        EXPECT_EQ(valid, row.valid);
        EXPECT_FALSE(leader()->isPending(row.key));
        EXPECT_EQ(leader()->labelForItem(row.key, TessolBrowserLabelType()), row.name);
    }
    EXPECT_EQ(svc->jobCount(), 0);
}

TEST_F(StandaloneLeader, SettingsChangesReprocessOnceOnTheNextTick) {
    EXPECT_EQ(leader()->reprocessTimer()->interval(), 1000);
    EXPECT_EQ(leader()->reprocessTimer()->objectName(), "mReprocessStandalonePhotoPreviewsTimer");
    EXPECT_TRUE(leader()->reprocessTimer()->isActive());

    const QString guid = guidOf(keys[2]);
    // Taken as a baseline, so that requests made before the settings changed are left out of the
    // result.
    const int64_t before = engineRequests(svc);
    for (const char* archive : {"\x01", "\x02", "\x03"})
        ASSERT_EQ(settings()->setSettingForPhoto(guid, QByteArray(archive), QString(), "test"), kVXNoErr);
    // Three changes leave one entry. The queue cannot be emptied before this check, because the
    // timer fires from the event loop and nothing has run it yet.
    EXPECT_EQ(leader()->reprocessQueue(), QStringList{guid});
    // Each change refreshes the photo's views in the main window's strip.
    EXPECT_EQ(mainStrip.reprocessed, (Keys{keys[2], keys[2], keys[2]}));
    EXPECT_EQ(mainStrip.invalidated.size(), 3);
    EXPECT_EQ(mainStrip.scheduled.size(), 3);
    // The last archive wins: its single byte 03 gives 3 | 0 << 8 = 3.
    EXPECT_EQ(SXPhotoSettingsLookup::instance()->settingsBits(keys[2]), 3u);

    ASSERT_TRUE(pumpUntil([&] { return leader()->reprocessQueue().isEmpty(); }));
    EXPECT_EQ(engineRequests(svc) - before, 1);
}

TEST_F(StandaloneLeader, LabelsAndPathsComeFromTheResultView) {
    // Leaves keys[1] in the catalog but out of the view. Its empty label and path below show that
    // the leader does not fall back to the catalog.
    host->load({keys[0], keys[2]});
    struct Row {
        VXExploreKey key;
        QString name;
    };
    for (const Row& row : {Row{keys[0], "p0.jpg"}, Row{keys[2], "p2.jpg"}, Row{keys[1], ""}, Row{{}, ""}}) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(leader()->labelForItem(row.key, TessolBrowserLabelType()), row.name);
        const QString path = leader()->getObjectPathByID(row.key).toString();
        EXPECT_EQ(path.isEmpty() ? QString() : QFileInfo(path).fileName(), row.name);
    }
    // A new view refreshes the strip.
    const int refreshes = host->strip.refreshes;
    host->load({keys[1]});
    EXPECT_EQ(host->strip.refreshes, refreshes + 1);
}

TEST_F(StandaloneLeader, MetadataInfoAnswersFromTheSettingsLookup) {
    struct Row {
        QByteArray archive; // empty: none stored
        bool withModel;
        bool hasSettings;
        bool flag;
    };
    // The archives stand for the bits 0, 1, 0x100 and 0x101. The explicit lengths matter: without
    // one, the array starting with a zero byte would come out empty. The last row has both bits
    // set and must still answer false, because the leader has no model.
    const Row rows[] = {
        {QByteArray(), true, false, false},
        {QByteArray("\x01", 1), true, true, false},
        {QByteArray("\x00\x01", 2), true, true, true},
        {QByteArray("\x01\x01", 2), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive.toHex().toStdString());
        // Drops the bits left by the row before, so each answer comes from the archive stored in
        // its own row.
        SXPhotoSettingsLookup::instance()->clear();
        if (!row.archive.isEmpty()) {
            ASSERT_EQ(settings()->setSettingForPhoto(guidOf(keys[0]), row.archive, QString(), "test"),
                      kVXNoErr);
        }
        leader()->setModel(row.withModel ? host->list->model() : nullptr);
        EXPECT_EQ(leader()->hasPhotoSettings(keys[0]), row.hasSettings);
        EXPECT_EQ(leader()->photoSettingsFlag(keys[0]), row.flag);
        EXPECT_FALSE(leader()->hasGroupedJpg(keys[0]));
        EXPECT_FALSE(leader()->hasPhotoSettings(VXExploreKey()));
    }
    // Removed settings clear the photo's entry.
    leader()->setModel(host->list->model());
    // The bits from the last row are still in the lookup. They were hidden while the model was
    // missing and show again once it is back, without storing anything new.
    ASSERT_TRUE(leader()->hasPhotoSettings(keys[0]));
    ASSERT_EQ(settings()->removeSettingsForPhoto(guidOf(keys[0]), "test"), kVXNoErr);
    EXPECT_FALSE(leader()->hasPhotoSettings(keys[0]));
}

TEST_F(StandaloneLeader, OpenAndActivateGoToTheirOwners) {
    // The callback holds this list by reference, so no photo may be activated after the test body
    // has ended.
    Keys activated;
    leader()->setActivationCallback([&](const VXExploreKey& key) { activated.append(key); });
    leader()->openKey(VXExploreKey());
    leader()->openKey(keys[1]);
    leader()->activateKey(keys[2]);
    // The empty key is dropped by the leader and never reaches the owner, which leaves one entry
    // from two calls.
    EXPECT_EQ(host->opened, Keys{keys[1]});
    EXPECT_EQ(activated, Keys{keys[2]});
    EXPECT_NE(dynamic_cast<VXStandaloneItemEditHandler*>(leader()->editHandler()), nullptr);
    // The delegate is created for the caller, who has to release it, while the edit handler above
    // is only looked at.
    TessolBrowserMetadataDelegate* delegate = leader()->createMetadataDelegate();
    ASSERT_NE(delegate, nullptr);
    delegate->Release();
}

TEST_F(StandaloneLeader, ReleasingWithJobsPendingCancelsThemSafely) {
    for (const VXExploreKey& key : keys)
        ASSERT_TRUE(image(key).isNull());
    ASSERT_EQ(svc->jobCount(), kLeaderPhotos);
    // A settings change after the leader went reaches nothing.
    const QString guid = guidOf(keys[0]);
    // The strip is a member of the host and not of the leader, so this reference stays valid after
    // the release.
    RecordingStrip& strip = host->strip;
    const int refreshes = strip.refreshes;
    host->releaseLeader();
    // The leader is really gone: the settings service held no reference.
    EXPECT_EQ(strip.refreshes, refreshes + 1);
    // Starts the service after the leader has gone, so any job still left would finish with nobody
    // to report to.
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(svc->waitForJobs(20000));
    ASSERT_EQ(settings()->setSettingForPhoto(guid, QByteArray("\x01"), QString(), "test"), kVXNoErr);
    // Delivers whatever was queued for this thread. Without it, the check below would pass even if
    // a late notification were still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip.imagesReady.isEmpty());
}

} // namespace
