// The cloud-sync stand-in: it never claims a signed-in account or a server
// round trip, while what it keeps locally (configuration JSON, queued jobs)
// is real and survives a reopen.

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "vx/core/VXHandle.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXNimbrelJobFacade.h"
#include "nimbrel_fake.h"

namespace {

// Adds only a public destructor, so the getters, the JSON conversion and save() that the tests
// exercise are the base class's own.
class TestConfig : public VXNimbrelConfig {
public:
    ~TestConfig() override = default;
};

// Deleter for std::unique_ptr that gives up a reference through Release() instead of calling
// delete, since these objects end by Release().
template <class T> struct Releaser {
    void operator()(T* p) const {
        if (p) p->Release();
    }
};
// Owns the one reference that new hands out. Pass the object on with get(), and don't call
// Release() on it by hand, or the reference would be given up twice.
template <class T> using Ref = std::unique_ptr<T, Releaser<T>>;

} // namespace

// Fills one configuration, carries it as JSON into a second, separate one and reads everything
// back from the second, so a value can only match if toJson() wrote it and fromJson() read it.
TEST(NimbrelConfig, JsonRoundTripAndDamagedFieldsKeepValues) {
    Ref<TestConfig> a(new TestConfig);
    a->setClientName("studio-pc");
    a->setClientGuid("guid-1");
    a->setUserID("user");
    a->setImageSize(4);
    a->setWriteSidecars(true);
    a->saveStorageAuthorization(QJsonObject{{"token", "t"}}, "auth-1");

    Ref<TestConfig> b(new TestConfig);
    b->fromJson(a->toJson());
    EXPECT_EQ(b->getClientName(), "studio-pc");
    EXPECT_EQ(b->getClientGuid(), "guid-1");
    EXPECT_EQ(b->getUserID(), "user");
    EXPECT_EQ(b->getImageSize(), 4);
    EXPECT_TRUE(b->getWriteSidecars());
    EXPECT_EQ(b->getAuthorizationID(), "auth-1");
    // The authorization object saved above is nested under the kCurrentAuthorization key. A
    // missing level yields an empty value in Qt's JSON classes, so a lost token fails the
    // comparison instead of crashing.
    EXPECT_EQ(b->getAuthorizations().value(VXNimbrelConfig::kCurrentAuthorization).toObject().value("token"),
              "t");

    // Values of the wrong type, or missing keys, never blank what is set.
    b->fromJson(QJsonObject{{VXNimbrelConfig::kKeyClientName, 12}, {VXNimbrelConfig::kKeyImageSize, "big"}});
    // The number 12 given as the name and the text "big" given as the size are both ignored, so
    // the values from the round trip stay.
    EXPECT_EQ(b->getClientName(), "studio-pc");
    EXPECT_EQ(b->getImageSize(), 4);

    // The base keeps the configuration nowhere, so it cannot say it saved.
    EXPECT_EQ(b->save(), kVXErrNotSupported);
}

TEST(NimbrelService, NeverSignedInAndServerRequestsAreRefused) {
    // The instance is shared by the whole process, so this also requires that no earlier test left
    // a service running.
    EXPECT_EQ(VXNimbrel::sharedInstance(), nullptr);
    ASSERT_EQ(VXNimbrel::startup(nullptr, nullptr), kVXNoErr);
    VXNimbrel* service = VXNimbrel::sharedInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(VXNimbrel::startup(nullptr, nullptr), kVXNoErr);
    EXPECT_EQ(VXNimbrel::sharedInstance(), service); // a second start keeps the first

    // Released only when the test ends, after shutdown() below, so the pointer lent to
    // initialize() stays valid for as long as the service runs.
    Ref<TestConfig> config(new TestConfig);
    config->setClientGuid("client-7");
    // Starts false so that the true checked below must have been written by initialize().
    bool firstRun = false;
    ASSERT_EQ(service->initialize(nullptr, config.get(), &firstRun), kVXNoErr);
    EXPECT_TRUE(firstRun);
    EXPECT_EQ(service->clientGUID(), "client-7");

    service->loginAsync();
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_FALSE(service->isInUse());
    // Starts at -1, so reading 0 shows that the count was really filled in and not just left
    // alone.
    int64_t published = -1;
    EXPECT_EQ(service->countPublishedFiles(&published), kVXNoErr);
    EXPECT_EQ(published, 0);

    // Keeps the latest status and a call count without any lock or waiting. The checks right after
    // setPaused() therefore rely on the status arriving before that call returns. Being a local,
    // the client must also outlive the service's use of it, which the shutdown() further down
    // ensures.
    struct Client : IVXNimbrelStatusClient {
        int calls = 0;
        VXNimbrelServiceStatus last;
        void nimbrelStatusChanged(const VXNimbrelServiceStatus& s) override {
            ++calls;
            last = s;
        }
    } client;
    service->setStatusClient(&client);
    service->setPaused(true, true);
    EXPECT_TRUE(service->isPaused());
    EXPECT_TRUE(client.last.paused);
    EXPECT_FALSE(client.last.loggedIn);
    EXPECT_FALSE(client.last.online);
    EXPECT_FALSE(client.last.enabled);
    service->setPaused(false, false);
    EXPECT_FALSE(service->isPaused());
    // The three calls that can have notified the client are its registration and the two
    // setPaused() calls. The bound is a minimum, so additional reports don't fail the test.
    EXPECT_GE(client.calls, 3);

    service->setTurboPublishMode(true);
    EXPECT_TRUE(service->getTurboPublishMode());

    // createAPI() hands the caller a reference through the out pointer, which the test gives back
    // with Release().
    VXNimbrelAPI* api = nullptr;
    ASSERT_EQ(VXNimbrel::createAPI(config.get(), &api), kVXNoErr);
    EXPECT_EQ(api->restore("old", "new", "name"), kVXErrNotSupported);
    api->Release();

    // Without servers nothing is published and no request claims success.
    EXPECT_FALSE(service->isServiceAvailable());
    EXPECT_FALSE(service->canListPublished());
    // The list and the client data below start with stale content: success with an empty result
    // then proves that the service cleared them, not that it skipped them.
    QList<VXExploreKey> keys{VXExploreKey("stale")};
    EXPECT_EQ(service->publishedKeys(&keys), kVXNoErr);
    EXPECT_TRUE(keys.isEmpty());
    VXNimbrelClientData data{"stale", "stale"};
    EXPECT_EQ(service->getClientData("client-2", false, &data), kVXNoErr);
    EXPECT_TRUE(data.clientGuid.isEmpty());
    EXPECT_FALSE(service->keyForGlobalID("g", 2).isValid());
    EXPECT_EQ(service->publishObject("g", 1), kVXErrNotSupported);
    EXPECT_EQ(service->unpublishObject("g"), kVXErrNotSupported);
    EXPECT_EQ(service->syncContainer("g"), kVXErrNotSupported);
    EXPECT_EQ(service->syncObject("g", true, true, 80), kVXErrNotSupported);
    EXPECT_EQ(service->resetCloudAccount(nullptr), kVXErrNotSupported);
    EXPECT_EQ(service->changeClientName("desk"), kVXErrNotSupported);

    // Stops the service while the status client and the configuration still exist. The service
    // pointer must not be used after this.
    VXNimbrel::shutdown();
    EXPECT_EQ(VXNimbrel::sharedInstance(), nullptr);
    VXNimbrel::shutdown(); // nothing to stop
}

// The servers' side answered by the recording fake: the service passes
// requests and queries through, and the fake's failures come back as codes.
TEST(NimbrelService, BackendAnswersForTheServersAndRecordsRequests) {
    // The scope supplies both a running service and the fake behind it, so this test calls neither
    // startup() nor shutdown().
    scalora_test::FakeNimbrelScope cloud;
    VXNimbrel* service = cloud.service();
    ASSERT_NE(service, nullptr);
    scalora_test::FakeNimbrel& fake = cloud.fake();
    EXPECT_TRUE(service->isServiceAvailable());
    EXPECT_FALSE(service->isSignedIn());

    // Having a backend and being signed in are separate states: the service was available above
    // but not signed in until the fake says so here.
    fake.setSignedIn(true);
    fake.addClient("client-2", "Studio Mac");
    const VXExploreKey folder("folder-guid", VXExploreKey::kOriginNimbrel, 1);
    fake.addPublished(folder);
    fake.addAlbum("album-guid", "Holidays");
    fake.mapGlobalID("photo-gid", VXExploreKey("photo-key", VXExploreKey::kOriginNimbrel, 2));
    EXPECT_TRUE(service->isSignedIn());
    EXPECT_TRUE(service->status().loggedIn);
    EXPECT_TRUE(service->canListPublished());

    QList<VXExploreKey> keys;
    ASSERT_EQ(service->publishedKeys(&keys), kVXNoErr);
    EXPECT_EQ(keys, QList<VXExploreKey>{folder});
    QList<VXNimbrelAlbumInfo> albums;
    ASSERT_EQ(service->publishedAlbums(&albums), kVXNoErr);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].name, "Holidays");
    VXNimbrelClientData data;
    ASSERT_EQ(service->getClientData("client-2", true, &data), kVXNoErr);
    EXPECT_EQ(data.name, "Studio Mac");
    // data still holds the answer for "client-2", so an empty guid shows that an unknown client
    // clears the result while the call itself succeeds.
    ASSERT_EQ(service->getClientData("nobody", true, &data), kVXNoErr);
    EXPECT_TRUE(data.clientGuid.isEmpty());
    EXPECT_TRUE(service->isClientGuid("client-2"));
    EXPECT_EQ(service->keyForGlobalID("photo-gid", 2).value(), "photo-key");
    // The single mapGlobalID() entry answers in both directions, from global ID to key and back.
    EXPECT_EQ(service->globalIDForKey(VXExploreKey("photo-key", 2, 2)), "photo-gid");

    // The failure is tied to the named operation and used up once: publishObject in between
    // succeeds, the first syncObject returns 1063 and the second succeeds.
    fake.failNext("syncObject", 1063);
    EXPECT_EQ(service->publishObject("folder-guid", 2), kVXNoErr);
    EXPECT_EQ(service->syncObject("photo-gid", true, false, 80), 1063);
    EXPECT_EQ(service->syncObject("photo-gid", true, false, 80), kVXNoErr);
    EXPECT_EQ(service->resetCloudAccount(nullptr), kVXNoErr);
    service->setCloudView(true);
    EXPECT_TRUE(fake.cloudViewOn());

    const QList<scalora_test::NimbrelRequest> all = fake.requests();
    // Five records: publishObject, syncObject twice, resetCloudAccount and the cloud view switch.
    // The failed sync is recorded too, as entry 1, while the queries made earlier leave no record,
    // since entry 0 is publishObject.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0].op, "publishObject");
    EXPECT_EQ(all[0].policy, 2);
    EXPECT_EQ(fake.requestIDs("syncObject"), (QStringList{"photo-gid", "photo-gid"}));
    EXPECT_TRUE(all[1].flag1);
    EXPECT_FALSE(all[1].flag2);
    EXPECT_EQ(all[1].priority, 80);
    EXPECT_EQ(all[3].op, "resetCloudAccount");
    // A reset forgets what was published.
    ASSERT_EQ(service->publishedKeys(&keys), kVXNoErr);
    EXPECT_TRUE(keys.isEmpty());

    service->setBackend(nullptr);
    EXPECT_EQ(service->publishObject("folder-guid", 1), kVXErrNotSupported);
    // Still the one request from before the backend was detached; the refused one never reached
    // the fake.
    EXPECT_EQ(fake.requests("publishObject").size(), 1);
}

// The panes' publishing operations: without servers sync is off, nothing
// can be published, nothing is left out of an album and no request claims
// success; with them each passes through (bad arguments refused first).
TEST(NimbrelService, PanePublishingOperationsWithAndWithoutServers) {
    scalora_test::FakeNimbrelScope cloud;
    VXNimbrel* service = cloud.service();
    ASSERT_NE(service, nullptr);
    scalora_test::FakeNimbrel& fake = cloud.fake();
    const VXExploreKey photo("photo", 0, 2), album("album", 0, 3);
    // Starts true so that the false expected without servers must have been written by the call.
    bool leftOut = true;

    // Detaches the fake but keeps the service running, so the first half sees a service without
    // servers.
    service->setBackend(nullptr);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->canPublish());
    EXPECT_EQ(service->filterPhotoPair(photo, album, &leftOut), kVXNoErr);
    EXPECT_FALSE(leftOut);
    EXPECT_EQ(service->nimbrelRefCount("photo"), 0);
    // The name labels a failure and is also used to look up the fake's records, so it must equal
    // the operation name the fake stores.
    struct Request {
        const char* name;
        std::function<VXResult()> call;
    };
    // Run twice, first without and then with the backend. The order matters: the increment comes
    // before the decrement, which brings the count for "photo" back to 0.
    const Request requests[] = {
        {"unpublishSync", [&] { return service->unpublishSync("folder", false); }},
        {"changePolicy", [&] { return service->changePolicy("folder", 2); }},
        {"removeClient", [&] { return service->removeClient("client-2", true); }},
        {"incrementNimbrelRefCount", [&] { return service->incrementNimbrelRefCount("photo"); }},
        {"decrementNimbrelRefCount", [&] { return service->decrementNimbrelRefCount("photo"); }},
    };
    for (const Request& r : requests)
        EXPECT_EQ(r.call(), kVXErrNotSupported) << r.name;

    service->setBackend(cloud.shared());
    // Attaching a backend doesn't turn sync on; the fake has to report it as enabled first.
    EXPECT_FALSE(service->isEnabled());
    fake.setSyncEnabled(true);
    fake.setCanPublish(true);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(service->canPublish());
    for (const Request& r : requests)
        EXPECT_EQ(r.call(), kVXNoErr) << r.name;
    // Exactly one record each, although every request was called twice: the round refused without
    // a backend left none.
    for (const Request& r : requests)
        EXPECT_EQ(fake.requests(r.name).size(), 1) << r.name;
    EXPECT_EQ(fake.requests("changePolicy")[0].policy, 2);
    EXPECT_TRUE(fake.requests("removeClient")[0].flag1);
    EXPECT_EQ(service->nimbrelRefCount("photo"), 0); // up and down again
    EXPECT_EQ(service->incrementNimbrelRefCount("photo"), kVXNoErr);
    EXPECT_EQ(service->nimbrelRefCount("photo"), 1);
    fake.setLeftOut(photo, album, true);
    EXPECT_EQ(service->filterPhotoPair(photo, album, &leftOut), kVXNoErr);
    EXPECT_TRUE(leftOut);
    fake.failNext("changePolicy", 1063);
    EXPECT_EQ(service->changePolicy("folder", 1), 1063);
    // Refused before the servers are asked.
    EXPECT_EQ(service->changePolicy("folder", 3), kVXErrBadArgument);
    EXPECT_EQ(service->removeClient(QString(), true), kVXErrBadArgument);
    EXPECT_EQ(service->filterPhotoPair(photo, album, nullptr), kVXErrBadArgument);
    // One from the table and one that failed with 1063. The call with policy 3 was turned down
    // before it could be recorded.
    EXPECT_EQ(fake.requests("changePolicy").size(), 2);
}

// Queues jobs through one facade, releases it and reads them back through a second one on the same
// folder, all without starting the service.
TEST(NimbrelJobs, QueuedJobsSurviveReopenAndNeedNoRunningService) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(VXNimbrel::sharedInstance(), nullptr);
    {
        VXNimbrelJobFacade* jobs = nullptr;
        ASSERT_EQ(VXNimbrel::createJobDatabase(dir.path(), &jobs), kVXNoErr);
        // The caller names the parent folder; the database goes into a "Nimbrel" subfolder of it.
        EXPECT_EQ(jobs->filePath(), QDir(dir.path()).filePath("Nimbrel/NimbrelJobs.sqlite"));
        EXPECT_EQ(jobs->queueStoreObject("g1"), kVXNoErr);
        EXPECT_EQ(jobs->queueDeleteObject("key-2"), kVXNoErr);
        EXPECT_EQ(jobs->queueRestoreFromBackup("old", "new", "host"), kVXNoErr);
        // An empty ID is refused and must not leave a job behind, which the count of three below
        // confirms.
        EXPECT_EQ(jobs->queueStoreObject(""), kVXErrBadArgument);
        jobs->Release();
    }
    VXNimbrelJobFacade* jobs = nullptr;
    ASSERT_EQ(VXNimbrel::createJobDatabase(dir.path(), &jobs), kVXNoErr);
    QVector<VXNimbrelJobFacade::Job> list;
    ASSERT_EQ(jobs->jobs(&list), kVXNoErr);
    jobs->Release();
    // The list was filled before the facade was released and stays usable afterwards. Jobs come
    // back in the order they were queued.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].kind, VXNimbrelJobFacade::kJobStoreObject);
    EXPECT_EQ(list[0].guid, "g1");
    EXPECT_EQ(list[1].kind, VXNimbrelJobFacade::kJobDeleteObject);
    // A delete job carries its argument in key, while a store job uses guid. A restore job puts
    // the old client in guid and the new one in its own two fields.
    EXPECT_EQ(list[1].key, "key-2");
    EXPECT_EQ(list[2].kind, VXNimbrelJobFacade::kJobRestoreFromBackup);
    EXPECT_EQ(list[2].guid, "old");
    EXPECT_EQ(list[2].newClientGuid, "new");
    EXPECT_EQ(list[2].newClientName, "host");
}

TEST(NimbrelJobs, DamagedFileIsRefusedAndLeftAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).filePath("Nimbrel");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Must be the very path createJobDatabase() opens for this folder; otherwise it would find no
    // damaged file to refuse.
    const QString path = QDir(folder).filePath(VXNimbrelJobFacade::kFileName);
    // An SQLite file starts with a fixed header, which a run of 'x' bytes doesn't have.
    const QByteArray junk(4096, 'x');
    {
        // The inner block closes the file, so the junk is on disk before the database is opened.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    VXNimbrelJobFacade* jobs = nullptr;
    // Accepts any error code; what counts is the refusal and that no facade is handed out.
    EXPECT_NE(VXNimbrel::createJobDatabase(dir.path(), &jobs), kVXNoErr);
    EXPECT_EQ(jobs, nullptr);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole content shows that the refused file was neither emptied, replaced nor
    // added to.
    EXPECT_EQ(f.readAll(), junk);

    EXPECT_EQ(VXNimbrel::createJobDatabase(QString(), &jobs), kVXErrBadArgument);
}
