// The browse module's cloud-sync commands and listener against the
// recording fake of the sync servers and a real catalog: what each command
// asks of the servers and the catalog, where a run stops, what the user is
// shown (through the dialog seam), and that the listener touches the grid
// only on the GUI thread.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include "brcontroller.h"
#include "brfakes.h"
#include "brnimbrellistener.h"
#include "brnimbrelpublishcmd.h"
#include "brnimbrelresetcmd.h"
#include "brnimbrelsynccmd.h"
#include "brvarnelsyncbetadlg.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "nimbrel_fake.h"
#include "qt_pump.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolDialogSeam.h"

using brtest::FakeGrid;
using brtest::FakeHost;
using scalora_test::FakeNimbrel;
using scalora_test::FakeNimbrelScope;

namespace {

// Runs the cloud-sync commands directly on item guids and hands the listener batches of changes,
// then compares the requests, catalog marks, dialogs and actions that result. Each CloudSync test
// gets its own temporary catalog with one photo, which lies in one folder and one album, and a
// fake in place of the servers. Dialog responder, listener observer, controller neighbours and URL
// opener are static hooks, so each is cleared again after use. Listener work is queued to the GUI
// thread and shows up only once the test pumps the event loop.
class TestConfig : public VXNimbrelConfig {
public:
    bool isEnabled() const override { return enabled; }
    // Off unless a test turns it on. The publish, sync and reset tests pass with it off; only the
    // making of the controller's listener is tested both ways.
    bool enabled = false;
    ~TestConfig() override = default;
};

// The boxes and dialogs asked for, answered with `answer` (Ok otherwise).
struct Boxes {
    Boxes() {
        // The responder captures this object's address, so the object has to stay where it is
        // until the destructor clears the hook.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r;
            // Zero stands for no answer chosen. It is also QMessageBox::NoButton, so no real
            // button is lost to it.
            return answer ? answer : int(QMessageBox::Ok);
        });
    }
    ~Boxes() { TessolDialogSeam::setResponder({}); }
    QStringList titles() const {
        QStringList t;
        for (const TessolDialogRequest& r : asked)
            t << r.title;
        return t;
    }
    QList<TessolDialogRequest> asked;
    int answer = 0;
};

class CloudSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(mDir.path() + "/shoot"));
        // Four bytes under a .jpg name, not a decodable picture. The tests need only the catalog
        // entry, and the file is closed before the catalog is told of it.
        QFile f(mDir.path() + "/shoot/one.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(f.fileName()), &found), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(f.fileName()), &mPhoto), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(mDir.path() + "/shoot", true), &mFolder), kVXNoErr);
        ASSERT_EQ(catalog()->createAlbum("Holidays", VXExploreKey(), {mPhoto}, &mAlbum), kVXNoErr);
        // Made once per process and kept: TearDown leaves it alone, so later tests find the
        // instance and skip this.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        mCloud = std::make_unique<FakeNimbrelScope>(catalog());
        mConfig.reset(new TestConfig);
        // The sync test expects this guid on the photo after it has been handed over.
        mConfig->setClientGuid("this-computer");
        ASSERT_EQ(mCloud->service()->initialize(nullptr, mConfig.get(), nullptr), kVXNoErr);
    }
    // The fake was built on the catalog, so it goes first. Clearing the shared instance lets the
    // next SetUp start a new catalog. The temporary directory is a member and is removed only
    // after this has run.
    void TearDown() override {
        BRController::setNeighbours({});
        mCloud.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    FakeNimbrel& fake() { return mCloud->fake(); }
    // The catalog works with keys while commands and server requests use guids; this is the bridge
    // between them.
    QString guid(const VXExploreKey& key) {
        QString g;
        catalog()->guidForKey(key, &g);
        return g;
    }

    QTemporaryDir mDir;
    VXExploreKey mPhoto, mFolder, mAlbum;
    std::unique_ptr<FakeNimbrelScope> mCloud;
    VXRefOwner<TestConfig> mConfig;
};

// ---- Publishing --------------------------------------------------------------

// Folders and albums are published with their policy and reported as used;
// anything else runs and changes nothing; unpublishing and a refusal of the
// servers report nothing.
TEST_F(CloudSync, PublishActsOnFoldersAndAlbumsOnly) {
    // serverAnswer has two uses: when nonzero it is queued as the fake's next failure, and in
    // every row it is the result expected from setPublishing.
    struct Row {
        const char* name;
        VXExploreKey key;
        bool publish;
        VXResult serverAnswer;
        const char* op;   // the request the servers get, or null
        const char* used; // the usage event, or null
    };
    // The last row repeats the folder row with a failing server, so the missing usage event can
    // only come from the refusal. The photo row expects success although no request is sent.
    const Row rows[] = {
        {"folder", mFolder, true, kVXNoErr, "publishObject", kVXAnalyticsVarnelSyncPublishFolder},
        {"album", mAlbum, true, kVXNoErr, "publishObject", kVXAnalyticsVarnelSyncPublishAlbum},
        {"photo", mPhoto, true, kVXNoErr, nullptr, nullptr},
        {"unpublish", mAlbum, false, kVXNoErr, "unpublishObject", nullptr},
        {"refused", mFolder, true, kVXErrCatalogUnavailable, "publishObject", nullptr},
    };
    Boxes boxes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake().clearRequests();
        if (row.serverAnswer) fake().failNext(row.op, row.serverAnswer);
        // Host and controller are new for each row, so the list of usage events starts empty and
        // holds at most that row's event.
        FakeHost host;
        BRController controller(&host);
        // The 2 is the policy, which must arrive unchanged in the publish request. For
        // unpublishing it is not compared.
        BRNimbrelPublishCmd command(guid(row.key), 2, &controller);
        EXPECT_EQ(command.setPublishing(row.publish), row.serverAnswer);
        const QList<scalora_test::NimbrelRequest> sent = fake().requests();
        if (row.op) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].op, row.op);
            EXPECT_EQ(sent[0].globalID, guid(row.key));
            if (row.publish) {
                EXPECT_EQ(sent[0].policy, 2);
            }
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
        EXPECT_EQ(host.features, row.used ? QStringList{row.used} : QStringList());
    }
    EXPECT_TRUE(boxes.asked.isEmpty()) << "a failed publish is only logged";
}

TEST_F(CloudSync, AlbumWhoseNameIsPublishedAlreadyIsRefusedWithAWarning) {
    Boxes boxes;
    FakeHost host;
    BRController controller(&host);
    BRNimbrelPublishCmd command(guid(mAlbum), &controller);
    // The fake has no published album yet, so the name is free. The album added next has another
    // id but the same name, which is enough for a refusal.
    EXPECT_EQ(command.checkAlbumName(nullptr), kVXNoErr);
    fake().addAlbum("other-album", "Holidays");
    EXPECT_EQ(command.checkAlbumName(nullptr), kVXErrNameInUse);
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].title, "Duplicate Album Name");
    EXPECT_EQ(boxes.asked[0].text,
              "This album cannot be published because there is already an album with that name.");
    // Folders are not albums: no name to check.
    BRNimbrelPublishCmd folder(guid(mFolder), &controller);
    EXPECT_EQ(folder.checkAlbumName(nullptr), kVXNoErr);
    // The list the check needs cannot be had: its code, no box.
    fake().failNext("publishedAlbums", kVXErrCatalogUnavailable);
    EXPECT_EQ(command.checkAlbumName(nullptr), kVXErrCatalogUnavailable);
    // Still the one box from the duplicate name: neither the folder check nor the failed lookup
    // added another.
    EXPECT_EQ(boxes.asked.size(), 1);
    // Requests are not cleared anywhere in this test, so this covers all the checks above: none of
    // them publishes, and looking up the published albums is not recorded as a request.
    EXPECT_TRUE(fake().requests().isEmpty());
}

// ---- Sync --------------------------------------------------------------------

// Each item is marked as synced by this computer and handed over by its
// type; unknown identifiers are passed over; the first failure ends the run
// and the identifiers after it stay.
TEST_F(CloudSync, SyncHandsItemsOverByTypeAndStopsAtTheFirstFailure) {
    Boxes boxes;
    // The order matters for the failure runs: a folder that succeeds, an unknown id that is
    // skipped, the photo that fails, then two ids that must not be reached.
    const QStringList all = {guid(mFolder), "no-such-item", guid(mPhoto), guid(mAlbum), "later"};
    {
        BRNimbrelSyncCmd command;
        // Takes the first three ids only. The unknown one neither fails the run nor stays in the
        // remaining list.
        EXPECT_EQ(command.sync(all.mid(0, 3)), kVXNoErr);
        EXPECT_TRUE(command.remaining().isEmpty());
    }
    EXPECT_EQ(fake().requestIDs("syncContainer"), QStringList{guid(mFolder)});
    const QList<scalora_test::NimbrelRequest> objects = fake().requests("syncObject");
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].globalID, guid(mPhoto));
    EXPECT_TRUE(objects[0].flag1);
    EXPECT_TRUE(objects[0].flag2);
    EXPECT_EQ(objects[0].priority, 80);
    VXRefOwner<VXExploreBaseItem> photo;
    ASSERT_EQ(catalog()->readCopy(mPhoto, 0, photo.out()), kVXNoErr);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->nimbrelClientGUID(), "this-computer");
    EXPECT_EQ(photo->getNimbrel(), kVXExploreNimbrelPublished);

    // Cancelling ends the run just as an error does, but only a real error leaves its number in
    // the log.
    for (VXResult failure : {VXResult(kVXErrCatalogUnavailable), VXResult(kVXErrCancelled)}) {
        SCOPED_TRACE(failure);
        fake().clearRequests();
        fake().failNext("syncObject", failure);
        // A new capture for each round, so the code logged in the first round cannot be seen in
        // the second.
        scalora_test::LogCapture log;
        BRNimbrelSyncCmd command;
        EXPECT_EQ(command.sync(all), failure);
        // The failed photo counts as taken: of the five ids only the two after it remain.
        EXPECT_EQ(command.remaining(), (QStringList{guid(mAlbum), "later"}));
        // The folder came before the photo, so it had already been handed over when the run
        // stopped.
        EXPECT_TRUE(fake().requests("syncContainer").size() == 1);
        EXPECT_EQ(log.contains(std::to_string(failure)), failure != kVXErrCancelled);
    }
    EXPECT_TRUE(boxes.asked.isEmpty());
}

// ---- Reset -------------------------------------------------------------------

TEST_F(CloudSync, ResetAsksFirstAndShowsAFailureWithItsCode) {
    Boxes boxes;
    boxes.answer = QMessageBox::Cancel;
    // Declining the question is not an error: the result is success and no request goes out.
    EXPECT_EQ(BRNimbrelResetCmd::resetAccount(nullptr), kVXNoErr);
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].title, "Reset Varnel Sync");
    EXPECT_TRUE(boxes.asked[0].buttons.testFlag(QMessageBox::Reset));
    EXPECT_TRUE(fake().requests().isEmpty());

    // Set to false first, so that finding it true afterwards proves the reset changed it.
    mConfig->setNimbrelFirstRun(false);
    boxes.answer = QMessageBox::Reset;
    EXPECT_EQ(BRNimbrelResetCmd::resetAccount(nullptr), kVXNoErr);
    EXPECT_EQ(fake().requests("resetCloudAccount").size(), 1);
    EXPECT_TRUE(mConfig->nimbrelFirstRun()) << "the next use starts as a first run";
    EXPECT_EQ(boxes.asked.size(), 2) << "no box after a reset that worked";

    mConfig->setNimbrelFirstRun(false);
    fake().failNext("resetCloudAccount", kVXErrCatalogUnavailable);
    EXPECT_EQ(BRNimbrelResetCmd::resetAccount(nullptr), kVXErrCatalogUnavailable);
    // One question from the cancelled run, one from the successful run, and a question plus a
    // failure box from this run make four. The failure box is therefore at index 3.
    ASSERT_EQ(boxes.asked.size(), 4);
    EXPECT_EQ(boxes.asked[3].text, "Reset of Varnel Sync failed. Error: 1063. See log for more information.");
    EXPECT_TRUE(mConfig->nimbrelFirstRun()) << "whatever the outcome";
}

// Without servers to reach every command says so to the user and answers
// 1025; nothing runs and nothing is asked first.
TEST_F(CloudSync, WithoutTheServersEveryCommandSaysItIsNotAvailable) {
    // Only the service loses its backend. The fake itself lives on, so its request list can still
    // show that nothing was sent.
    mCloud->service()->setBackend(nullptr);
    Boxes boxes;
    FakeHost host;
    BRController controller(&host);
    BRNimbrelPublishCmd publish(guid(mFolder), &controller);
    EXPECT_EQ(publish.setPublishing(true), kVXErrNotSupported);
    BRNimbrelSyncCmd sync;
    EXPECT_EQ(sync.sync({guid(mPhoto)}), kVXErrNotSupported);
    EXPECT_EQ(BRNimbrelResetCmd::resetAccount(nullptr), kVXErrNotSupported);
    // Exactly one box per command, in the order they were called. For the reset this means the
    // confirmation question never appeared.
    EXPECT_EQ(boxes.titles(),
              (QStringList{"Publish to Varnel Sync", "Sync to Nimbrel", "Reset Varnel Sync"}));
    for (const TessolDialogRequest& r : boxes.asked)
        EXPECT_EQ(r.text, "Varnel Sync is not available on this platform.");
    EXPECT_TRUE(fake().requests().isEmpty());
    EXPECT_TRUE(host.features.isEmpty());
    VXRefOwner<VXExploreBaseItem> photo;
    ASSERT_EQ(catalog()->readCopy(mPhoto, 0, photo.out()), kVXNoErr);
    // The availability check has to come before the photo is marked, otherwise the catalog would
    // record a sync that did not happen.
    EXPECT_NE(photo->getNimbrel(), kVXExploreNimbrelPublished) << "nothing was marked as synced";
}

// ---- Listener ----------------------------------------------------------------

class RecordingGrid : public FakeGrid {
public:
    bool containsKey(const VXExploreKey& key) override {
        // The list has no lock. The test reads it only after the catalog thread has been joined.
        threads << QThread::currentThread();
        return FakeGrid::containsKey(key);
    }
    QList<QThread*> threads;
};

VXExploreServiceChange change(int32_t type, int32_t kind, const QString& guid, uint32_t flags,
                              const VXExploreKey& key = VXExploreKey()) {
    VXExploreServiceChange c;
    c.type = type;
    c.kind = kind;
    c.guid = guid;
    // Without a valid key the guid itself serves as the key. The folder changes pass their real
    // catalog key instead.
    c.key = key.isValid() ? key : VXExploreKey(guid);
    c.flags = flags;
    return c;
}

// The catalog's thread delivers; the grid is asked on the GUI thread only,
// and what follows depends on whether the grid shows the photo.
TEST_F(CloudSync, ListenerReachesTheGridOnlyFromTheGuiThread) {
    const QString shown = "photo-shown", hidden = "photo-hidden";
    // Changes name photos by global id, while the grid is asked by catalog key. The fake supplies
    // the translation, and only the first of the two keys is put into the grid.
    fake().mapGlobalID(shown, VXExploreKey("key-shown", VXExploreKey::kOriginNimbrel));
    fake().mapGlobalID(hidden, VXExploreKey("key-hidden", VXExploreKey::kOriginNimbrel));
    // The folder has to be marked as published in the catalog, since only then does a change to
    // its contents lead to a scan.
    scalora_test::updateCatalogItem(catalog(), mFolder, kVXExploreWriteCloud,
                                    [](VXExploreBaseItem* item) { item->setNimbrel(true); });
    fake().addClient("client-2", "Studio Mac");

    FakeHost host;
    BRController controller(&host);
    RecordingGrid grid;
    grid.keys << VXExploreKey("key-shown", VXExploreKey::kOriginNimbrel);
    controller.setGridLink(&grid);
    // Filled by the observer on the GUI thread, which is also the test's thread, so it needs no
    // lock.
    QList<QPair<BRNimbrelListener::Action, QString>> done;
    BRNimbrelListener::setObserver([&](BRNimbrelListener::Action a, const QString& what) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        done.append({a, what});
    });
    // Reference counted: the test gives up its reference with Release at the end and does not
    // delete the object.
    auto* listener = new BRNimbrelListener(&controller);
    // Six changes that must give four actions. The name-only changes to a photo and to the folder
    // give none; the others give a reprocess, an invalidation, a folder scan and a refresh of the
    // sources, in that order.
    const VXExploreServiceChanges batch = {
        change(kVXExploreChangeMetadata, kVXExploreItemPhoto, shown, kVXExploreFlagMetadata),
        change(kVXExploreChangeMetadata, kVXExploreItemPhoto, hidden, kVXExploreFlagDates),
        change(kVXExploreChangeMetadata, kVXExploreItemPhoto, "ignored", kVXExploreFlagName),
        // A published folder's albums changed: it is scanned again; without
        // those bits nothing is.
        change(kVXExploreChangeUpdated, kVXExploreItemFolder, guid(mFolder), kVXExploreFlagContents, mFolder),
        change(kVXExploreChangeUpdated, kVXExploreItemFolder, guid(mFolder), kVXExploreFlagName, mFolder),
        change(kVXExploreChangeSyncClient, 0, "client-2", 0),
    };
    std::thread catalogThread([&] { listener->messagesReceived(batch); });
    // Joined before any event is pumped, so a grid call seen at this point could only have been
    // made on the catalog's thread.
    catalogThread.join();
    EXPECT_TRUE(grid.threads.isEmpty()) << "nothing touched the grid on the catalog's thread";
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return done.size() >= 4; }, 5000)) << [&] {
        std::string s;
        for (const auto& d : done)
            s += std::to_string(int(d.first)) + ":" + d.second.toStdString() + " ";
        return s;
    }();
    // Waits a little longer after the fourth action, so that a surplus fifth one would be caught
    // by the exact count below.
    scalora_test::pumpFor(50);
    ASSERT_EQ(done.size(), 4);
    EXPECT_EQ(done[0], qMakePair(BRNimbrelListener::Action::PreviewReprocess, shown));
    // A photo outside the grid is reported by its catalog key, whereas the reprocessed one above
    // is reported by its global id.
    EXPECT_EQ(done[1], qMakePair(BRNimbrelListener::Action::PreviewInvalidate, QString("key-hidden")));
    EXPECT_EQ(done[2], qMakePair(BRNimbrelListener::Action::FolderScan, guid(mFolder)));
    EXPECT_EQ(done[3], qMakePair(BRNimbrelListener::Action::RefreshSources, QString("client-2")));
    // Two lookups, one for each photo whose metadata or dates changed. The photo with only a name
    // change is dropped before the grid is asked.
    EXPECT_EQ(grid.threads, (QList<QThread*>{qApp->thread(), qApp->thread()}));
    EXPECT_TRUE(controller.reprocessList().contains(shown));

    // A failing client read is logged and refreshes nothing; once the
    // controller is gone nothing is queued to it at all.
    done.clear();
    fake().failNext("getClientData", kVXErrCatalogUnavailable);
    listener->messagesReceived({change(kVXExploreChangeSyncClient, 0, "client-2", 0)});
    listener->detachController();
    // The same batch that gave four actions before must now give none, because the listener no
    // longer has a controller.
    listener->messagesReceived(batch);
    scalora_test::pumpFor(100);
    EXPECT_TRUE(done.isEmpty());
    // The observer refers to local variables of this test, so it is removed before they go out of
    // scope.
    BRNimbrelListener::setObserver({});
    listener->Release();
}

TEST_F(CloudSync, BatchArrivingDuringShutdownIsDropped) {
    // With this mapping and the metadata flag the change would normally lead to an action, so a
    // count of zero is down to the shutdown.
    fake().mapGlobalID("p", VXExploreKey("k", VXExploreKey::kOriginNimbrel));
    FakeHost host;
    BRController controller(&host);
    int actions = 0;
    BRNimbrelListener::setObserver([&](BRNimbrelListener::Action, const QString&) { ++actions; });
    auto* listener = new BRNimbrelListener(&controller);
    // The listener is not detached here: the batch meets a controller that still exists but has
    // been shut down.
    controller.shutdown();
    listener->messagesReceived(
        {change(kVXExploreChangeMetadata, kVXExploreItemPhoto, "p", kVXExploreFlagMetadata)});
    scalora_test::pumpFor(100);
    EXPECT_EQ(actions, 0);
    BRNimbrelListener::setObserver({});
    listener->Release();
}

// The controller makes a listener only when cloud sync is enabled (never in
// this product), and stops it at shutdown.
TEST_F(CloudSync, ControllerMakesTheListenerOnlyWhenSyncIsEnabled) {
    BRControllerNeighbours n;
    // Installed before a controller is built, as the listener is expected right after
    // construction. It is set for both rounds, so only the configuration decides whether a
    // listener is made.
    n.startNimbrelListener = &BRNimbrelListener::startFor;
    BRController::setNeighbours(n);
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        mConfig->enabled = enabled;
        FakeHost host;
        BRController controller(&host);
        EXPECT_EQ(controller.hasNimbrelListener(), enabled);
        controller.shutdown();
        EXPECT_FALSE(controller.hasNimbrelListener());
    }
}

// ---- Enrol dialog ------------------------------------------------------------

// Enroll opens the configured page (a web address only); Cancel opens
// nothing, and without a configured page nothing is opened either.
TEST(VarnelSyncBetaDlg, EnrollOpensTheConfiguredWebPageOnly) {
    QList<QUrl> opened;
    BRVarnelSyncBetaDlg::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    SXSettings* settings = SXSettings::sharedInstance();
    struct Row {
        const char* setting;
        int answer;
        const char* opens; // null: nothing
    };
    // Both conditions are needed: the dialog is accepted and the setting holds a web address. The
    // first row fails on the answer, the third on the empty setting and the fourth on the file
    // scheme.
    const Row rows[] = {
        {"https://example.org/preview", QDialog::Rejected, nullptr},
        {"https://example.org/preview", QDialog::Accepted, "https://example.org/preview"},
        {"", QDialog::Accepted, nullptr},
        {"file:///etc/passwd", QDialog::Accepted, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        opened.clear();
        settings->setVarnelSyncEnrollURL(row.setting);
        const int answer = row.answer;
        // The value returned here becomes the result of exec(), so no one has to click. The lambda
        // holds its own copy of the answer.
        TessolDialogSeam::setResponder([answer](const TessolDialogRequest&) { return answer; });
        BRVarnelSyncBetaDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Enroll in VarnelSync Preview");
        EXPECT_EQ(dialog.exec(), row.answer);
        EXPECT_FALSE(dialog.logo()->pixmap(Qt::ReturnByValue).isNull()) << "the logo is a resource";
        EXPECT_EQ(opened, row.opens ? QList<QUrl>{QUrl(row.opens)} : QList<QUrl>());
    }
    // The settings object is shared by the whole process, so the page from the last row is cleared
    // for whatever runs next.
    settings->setVarnelSyncEnrollURL(QString());
    TessolDialogSeam::setResponder({});
    // The opener writes into the local list, so it must not outlive this test.
    BRVarnelSyncBetaDlg::setUrlOpener({});
}

} // namespace
