#pragma once
// A recording fake of the cloud-sync servers for tests and benchmarks: it
// answers the requests of VXNimbrel (as its IVXNimbrelBackend) from state
// the test sets, and records every request that would change something on
// the servers. Thread-safe: the browse commands call it from their worker
// threads and the catalog listeners from the catalog's notifier thread.
//
// Typical use:
//
//     scalora_test::FakeNimbrelScope cloud;          // shared VXNimbrel + fake
//     cloud.fake().setSignedIn(true);
//     cloud.fake().addClient("client-2", "Studio Mac");
//     cloud.fake().addPublished(VXExploreKey(guid, VXExploreKey::kOriginNimbrel, 1));
//     cloud.fake().addAlbum("album-guid", "Holidays");
//     cloud.fake().failNext("publishObject", 1063);  // the next publish fails
//     ... run the code under test ...
//     EXPECT_EQ(cloud.fake().requests("publishObject").size(), 1);
//
// This computer's client identifier (VXNimbrel::clientGUID) is not the
// fake's: it comes from the configuration handed to VXNimbrel::initialize.
//
// Defaults: not signed in, nothing published, no other clients, every
// request answers 0 and is recorded. keyForGlobalID answers the mapping set
// with mapGlobalID, else a key of the identifier itself with the origin
// asked for (item type 0); globalIDForKey the reverse mapping, else the
// key's text.
//
// Header-only: link scalora::vx_fw_cloudsync.

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNimbrel.h"

namespace scalora_test {

// One request as the fake received it: the operation's name
// ("publishObject", "unpublishObject", "syncContainer", "syncObject",
// "resetCloudAccount", "changeClientName", "setCloudView", "unpublishSync",
// "changePolicy", "removeClient", "incrementNimbrelRefCount",
// "decrementNimbrelRefCount") and its
// arguments; what an operation does not take stays at its default.
struct NimbrelRequest {
    QString op;
    QString globalID; // the object, or the new client name
    int32_t policy = 0;
    bool flag1 = false; // syncObject's first flag, setCloudView's value
    bool flag2 = false; // syncObject's second flag
    int32_t priority = 0;
    bool withProgress = false; // resetCloudAccount got a progress
};

class FakeNimbrel : public IVXNimbrelBackend {
public:
    // ---- State the test sets
    void setSignedIn(bool signedIn) {
        QMutexLocker lock(&mMutex);
        mSignedIn = signedIn;
    }
    // Whether published items can be listed; follows signed-in unless set.
    void setCanListPublished(bool can) {
        QMutexLocker lock(&mMutex);
        mCanList = can ? 1 : 0;
    }
    void addPublished(const VXExploreKey& key) {
        QMutexLocker lock(&mMutex);
        if (!mPublished.contains(key)) mPublished.append(key);
    }
    void clearPublished() {
        QMutexLocker lock(&mMutex);
        mPublished.clear();
    }
    void addAlbum(const QString& guid, const QString& name) {
        QMutexLocker lock(&mMutex);
        mAlbums.append({guid, name});
    }
    // Another computer of the account.
    void addClient(const QString& guid, const QString& name) {
        QMutexLocker lock(&mMutex);
        mClients.insert(guid, name);
    }
    void setPublishedFileCount(int64_t count) {
        QMutexLocker lock(&mMutex);
        mFileCount = count;
    }
    void setPreviewAvailable(const QString& globalID, bool available) {
        QMutexLocker lock(&mMutex);
        if (available)
            mPreviews.insert(globalID, true);
        else
            mPreviews.remove(globalID);
    }
    // The catalog key the servers give a global identifier (both ways).
    void mapGlobalID(const QString& globalID, const VXExploreKey& key) {
        QMutexLocker lock(&mMutex);
        mKeys.insert(globalID, key);
    }
    // The next call of an operation (any name above, or "publishedKeys",
    // "publishedAlbums", "getClientData", "countPublishedFiles") answers the
    // code; calls queue up: failNext twice fails the next two. A failed
    // request is still recorded.
    void failNext(const QString& op, VXResult code) {
        QMutexLocker lock(&mMutex);
        mFailures[op].append(code);
    }
    // Every call of an operation answers the code (0 clears it).
    void failAlways(const QString& op, VXResult code) {
        QMutexLocker lock(&mMutex);
        if (code == kVXNoErr)
            mAlways.remove(op);
        else
            mAlways.insert(op, code);
    }

    // ---- What the test reads
    QList<NimbrelRequest> requests() const {
        QMutexLocker lock(&mMutex);
        return mRequests;
    }
    QList<NimbrelRequest> requests(const QString& op) const {
        QMutexLocker lock(&mMutex);
        QList<NimbrelRequest> out;
        for (const NimbrelRequest& r : mRequests)
            if (r.op == op) out.append(r);
        return out;
    }
    // The global identifiers of one operation's requests, in order.
    QStringList requestIDs(const QString& op) const {
        QStringList out;
        for (const NimbrelRequest& r : requests(op))
            out.append(r.globalID);
        return out;
    }
    void clearRequests() {
        QMutexLocker lock(&mMutex);
        mRequests.clear();
    }
    // The last value setCloudView got (false before any).
    bool cloudViewOn() const {
        QMutexLocker lock(&mMutex);
        return mCloudView;
    }

    // ---- IVXNimbrelBackend
    bool isSignedIn() override {
        QMutexLocker lock(&mMutex);
        return mSignedIn;
    }
    bool canListPublished() override {
        QMutexLocker lock(&mMutex);
        return mCanList < 0 ? mSignedIn : mCanList == 1;
    }
    VXResult countPublishedFiles(int64_t* count) override {
        QMutexLocker lock(&mMutex);
        if (const VXResult err = takeFailure("countPublishedFiles")) return err;
        *count = mFileCount;
        return kVXNoErr;
    }
    VXResult resetCloudAccount(VXProgress* progress) override {
        NimbrelRequest r;
        r.op = QStringLiteral("resetCloudAccount");
        r.withProgress = progress != nullptr;
        QMutexLocker lock(&mMutex);
        const VXResult err = recordLocked(r);
        if (err == kVXNoErr) {
            mPublished.clear();
            mAlbums.clear();
        }
        return err;
    }
    VXResult publishedKeys(QList<VXExploreKey>* keys) override {
        QMutexLocker lock(&mMutex);
        if (const VXResult err = takeFailure("publishedKeys")) return err;
        *keys = mPublished;
        return kVXNoErr;
    }
    VXResult publishedAlbums(QList<VXNimbrelAlbumInfo>* albums) override {
        QMutexLocker lock(&mMutex);
        if (const VXResult err = takeFailure("publishedAlbums")) return err;
        *albums = mAlbums;
        return kVXNoErr;
    }
    VXExploreKey keyForGlobalID(const QString& globalID, int32_t origin) override {
        QMutexLocker lock(&mMutex);
        if (globalID.isEmpty()) return VXExploreKey();
        const auto it = mKeys.constFind(globalID);
        if (it != mKeys.constEnd()) return *it;
        return VXExploreKey(globalID, origin);
    }
    QString globalIDForKey(const VXExploreKey& key) override {
        QMutexLocker lock(&mMutex);
        for (auto it = mKeys.constBegin(); it != mKeys.constEnd(); ++it)
            if (it.value().value() == key.value()) return it.key();
        return key.value();
    }
    bool previewAvailable(const QString& globalID) override {
        QMutexLocker lock(&mMutex);
        return mPreviews.contains(globalID);
    }
    bool isClientGuid(const QString& guid) override {
        QMutexLocker lock(&mMutex);
        return mClients.contains(guid);
    }
    VXResult getClientData(const QString& guid, bool, VXNimbrelClientData* data) override {
        QMutexLocker lock(&mMutex);
        if (const VXResult err = takeFailure("getClientData")) return err;
        const auto it = mClients.constFind(guid);
        if (it != mClients.constEnd()) *data = {guid, it.value()};
        return kVXNoErr;
    }
    VXResult changeClientName(const QString& name) override {
        NimbrelRequest r;
        r.op = QStringLiteral("changeClientName");
        r.globalID = name;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    VXResult publishObject(const QString& globalID, int32_t policy) override {
        NimbrelRequest r;
        r.op = QStringLiteral("publishObject");
        r.globalID = globalID;
        r.policy = policy;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    VXResult unpublishObject(const QString& globalID) override {
        NimbrelRequest r;
        r.op = QStringLiteral("unpublishObject");
        r.globalID = globalID;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    VXResult syncContainer(const QString& globalID) override {
        NimbrelRequest r;
        r.op = QStringLiteral("syncContainer");
        r.globalID = globalID;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    VXResult syncObject(const QString& globalID, bool withOriginal, bool withSettings,
                        int32_t priority) override {
        NimbrelRequest r;
        r.op = QStringLiteral("syncObject");
        r.globalID = globalID;
        r.flag1 = withOriginal;
        r.flag2 = withSettings;
        r.priority = priority;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    void setCloudView(bool on) override {
        NimbrelRequest r;
        r.op = QStringLiteral("setCloudView");
        r.flag1 = on;
        QMutexLocker lock(&mMutex);
        mCloudView = on;
        mRequests.append(r);
    }

    // ---- The folders tree: the synced top-level items (the devices'
    // folders, by catalog GUID text) and paused syncs. Failures by
    // failNext("syncedTopLevelKeys", code).
    void addSyncedTopLevel(const QString& guid) {
        QMutexLocker lock(&mMutex);
        if (!mTopLevel.contains(guid)) mTopLevel.append(guid);
    }
    void clearSyncedTopLevel() {
        QMutexLocker lock(&mMutex);
        mTopLevel.clear();
    }
    void setSyncPaused(const QString& globalID, bool paused) {
        QMutexLocker lock(&mMutex);
        if (paused)
            mSyncPaused.insert(globalID);
        else
            mSyncPaused.remove(globalID);
    }
    VXResult syncedTopLevelKeys(QStringList* keys) override {
        QMutexLocker lock(&mMutex);
        keys->clear();
        if (const VXResult err = takeFailure("syncedTopLevelKeys")) return err;
        *keys = mTopLevel;
        return kVXNoErr;
    }
    bool isSyncPaused(const QString& globalID) override {
        QMutexLocker lock(&mMutex);
        return mSyncPaused.contains(globalID);
    }

    // ---- Publishing from the folders and albums panes. Sync is off and
    // nothing can be published until set; unpublishSync ("unpublishSync",
    // flag1 the flag), changePolicy ("changePolicy", policy) and
    // removeClient ("removeClient", the device in globalID, flag1 the flag)
    // are recorded and fail by failNext; a removed device is no longer a
    // client; an item unpublished is no longer published. Ref counts steps
    // are recorded ("incrementNimbrelRefCount", "decrementNimbrelRefCount");
    // a count never goes below 0.
    void setSyncEnabled(bool enabled) {
        QMutexLocker lock(&mMutex);
        mSyncEnabled = enabled;
    }
    void setCanPublish(bool can) {
        QMutexLocker lock(&mMutex);
        mCanPublish = can;
    }
    // A photo left out of a published album.
    void setLeftOut(const VXExploreKey& photo, const VXExploreKey& album, bool leftOut) {
        QMutexLocker lock(&mMutex);
        const QString pair = photo.value() + QLatin1Char('|') + album.value();
        if (leftOut)
            mLeftOut.insert(pair);
        else
            mLeftOut.remove(pair);
    }
    void setNimbrelRefCount(const QString& globalID, int32_t count) {
        QMutexLocker lock(&mMutex);
        mRefCounts.insert(globalID, count);
    }
    bool isSyncEnabled() override {
        QMutexLocker lock(&mMutex);
        return mSyncEnabled;
    }
    bool canPublish() override {
        QMutexLocker lock(&mMutex);
        return mCanPublish;
    }
    VXResult unpublishSync(const QString& globalID, bool flag) override {
        NimbrelRequest r;
        r.op = QStringLiteral("unpublishSync");
        r.globalID = globalID;
        r.flag1 = flag;
        QMutexLocker lock(&mMutex);
        const VXResult err = recordLocked(r);
        if (err == kVXNoErr)
            mPublished.erase(std::remove_if(mPublished.begin(), mPublished.end(),
                                            [&](const VXExploreKey& k) { return k.value() == globalID; }),
                             mPublished.end());
        return err;
    }
    VXResult changePolicy(const QString& globalID, int32_t policy) override {
        NimbrelRequest r;
        r.op = QStringLiteral("changePolicy");
        r.globalID = globalID;
        r.policy = policy;
        QMutexLocker lock(&mMutex);
        return recordLocked(r);
    }
    VXResult removeClient(const QString& clientGuid, bool flag) override {
        NimbrelRequest r;
        r.op = QStringLiteral("removeClient");
        r.globalID = clientGuid;
        r.flag1 = flag;
        QMutexLocker lock(&mMutex);
        const VXResult err = recordLocked(r);
        if (err == kVXNoErr) mClients.remove(clientGuid);
        return err;
    }
    VXResult filterPhotoPair(const VXExploreKey& photo, const VXExploreKey& album, bool* leftOut) override {
        QMutexLocker lock(&mMutex);
        if (leftOut) *leftOut = false;
        if (const VXResult err = takeFailure("filterPhotoPair")) return err;
        if (leftOut) *leftOut = mLeftOut.contains(photo.value() + QLatin1Char('|') + album.value());
        return kVXNoErr;
    }
    int32_t nimbrelRefCount(const QString& globalID) override {
        QMutexLocker lock(&mMutex);
        return mRefCounts.value(globalID, 0);
    }
    VXResult incrementNimbrelRefCount(const QString& globalID) override {
        NimbrelRequest r;
        r.op = QStringLiteral("incrementNimbrelRefCount");
        r.globalID = globalID;
        QMutexLocker lock(&mMutex);
        const VXResult err = recordLocked(r);
        if (err == kVXNoErr) ++mRefCounts[globalID];
        return err;
    }
    VXResult decrementNimbrelRefCount(const QString& globalID) override {
        NimbrelRequest r;
        r.op = QStringLiteral("decrementNimbrelRefCount");
        r.globalID = globalID;
        QMutexLocker lock(&mMutex);
        const VXResult err = recordLocked(r);
        if (err == kVXNoErr && mRefCounts.value(globalID, 0) > 0) --mRefCounts[globalID];
        return err;
    }

    // ---- Originals of cloud photos: served from a folder the test gives,
    // the file named by the photo's guid; a guid without a file answers
    // 1059. Preview records say an original is there unless set otherwise.
    // failNext("getOriginal", code) fails the next fetch; the network can
    // go away now or after a number of fetches.
    void setOriginalsFolder(const QString& folder) {
        QMutexLocker lock(&mMutex);
        mOriginalsFolder = folder;
    }
    void setOriginalAvailable(const QString& globalID, bool available) {
        QMutexLocker lock(&mMutex);
        if (available)
            mNoOriginal.remove(globalID);
        else
            mNoOriginal.insert(globalID);
    }
    void setVersionOriginal(const QString& versionGlobalID, const QString& originalGlobalID) {
        QMutexLocker lock(&mMutex);
        mVersionOriginals.insert(versionGlobalID, originalGlobalID);
    }
    void setNetworkReachable(bool reachable) {
        QMutexLocker lock(&mMutex);
        mReachable = reachable;
        mReachableFetches = -1;
    }
    // The network stays up for this many more fetches, then goes.
    void loseNetworkAfter(int fetches) {
        QMutexLocker lock(&mMutex);
        mReachableFetches = fetches;
    }
    QStringList fetched() const {
        QMutexLocker lock(&mMutex);
        return mFetched;
    }

    VXResult getOriginal(const QString& globalID, QByteArray* bytes) override {
        QMutexLocker lock(&mMutex);
        bytes->clear();
        mFetched << globalID;
        if (mReachableFetches > 0 && --mReachableFetches == 0) mReachable = false;
        if (const VXResult err = takeFailure("getOriginal")) return err;
        QFile file(mOriginalsFolder + QLatin1Char('/') + globalID);
        if (mOriginalsFolder.isEmpty() || !file.open(QIODevice::ReadOnly)) return 1059;
        *bytes = file.readAll();
        return kVXNoErr;
    }
    VXResult getPreviewData(const QString& globalID, int32_t, bool, VXNimbrelPreviewData* data) override {
        QMutexLocker lock(&mMutex);
        if (const VXResult err = takeFailure("getPreviewData")) return err;
        if (!mNoOriginal.contains(globalID)) data->count = 1;
        return kVXNoErr;
    }
    QString originalForVersion(const QString& versionGlobalID) override {
        QMutexLocker lock(&mMutex);
        return mVersionOriginals.value(versionGlobalID);
    }
    bool isNetworkReachable() override {
        QMutexLocker lock(&mMutex);
        return mReachable;
    }

    // ---- Extras: every extra stored or deleted and every change notice, in
    // order; failNext("storeExtra" / "deleteExtra" / "storeMessages", code)
    // fails the next one (still recorded).
    QList<VXNimbrelExtraParams> storedExtras() const {
        QMutexLocker lock(&mMutex);
        return mStoredExtras;
    }
    QList<VXNimbrelExtraParams> deletedExtras() const {
        QMutexLocker lock(&mMutex);
        return mDeletedExtras;
    }
    QList<VXNimbrelChange> storedChanges() const {
        QMutexLocker lock(&mMutex);
        return mChanges;
    }
    VXResult storeExtra(const VXNimbrelExtraParams& params) override {
        QMutexLocker lock(&mMutex);
        mStoredExtras.append(params);
        return takeFailure("storeExtra");
    }
    VXResult deleteExtra(const VXNimbrelExtraParams& params) override {
        QMutexLocker lock(&mMutex);
        mDeletedExtras.append(params);
        return takeFailure("deleteExtra");
    }
    VXResult storeMessages(const QList<VXNimbrelChange>& changes, bool) override {
        QMutexLocker lock(&mMutex);
        mChanges.append(changes);
        return takeFailure("storeMessages");
    }

private:
    QList<VXNimbrelExtraParams> mStoredExtras;
    QList<VXNimbrelExtraParams> mDeletedExtras;
    QList<VXNimbrelChange> mChanges;
    QString mOriginalsFolder;
    QSet<QString> mNoOriginal;
    QHash<QString, QString> mVersionOriginals;
    QStringList mFetched;
    bool mReachable = true;
    int mReachableFetches = -1;

    VXResult takeFailure(const char* op) {
        const QString name = QLatin1String(op);
        auto it = mFailures.find(name);
        if (it != mFailures.end() && !it->isEmpty()) return it->takeFirst();
        return mAlways.value(name, kVXNoErr);
    }
    VXResult recordLocked(const NimbrelRequest& r) {
        mRequests.append(r);
        return takeFailure(qPrintable(r.op));
    }

    mutable QMutex mMutex;
    bool mSignedIn = false;
    int mCanList = -1; // -1: follows mSignedIn
    int64_t mFileCount = 0;
    bool mCloudView = false;
    QList<VXExploreKey> mPublished;
    QList<VXNimbrelAlbumInfo> mAlbums;
    QMap<QString, QString> mClients;
    QHash<QString, bool> mPreviews;
    QMap<QString, VXExploreKey> mKeys;
    QHash<QString, QList<VXResult>> mFailures;
    QHash<QString, VXResult> mAlways;
    QList<NimbrelRequest> mRequests;
    QStringList mTopLevel;
    QSet<QString> mSyncPaused;
    bool mSyncEnabled = false;
    bool mCanPublish = false;
    QSet<QString> mLeftOut;
    QHash<QString, int32_t> mRefCounts;
};

// Makes sure the shared VXNimbrel exists (starting it over the shared
// catalog when none runs) and installs a new fake as its backend for the
// scope; at the end the backend is removed and a service this scope started
// is shut down.
class FakeNimbrelScope {
public:
    explicit FakeNimbrelScope(CBaseCore* catalogService = nullptr) : mFake(std::make_shared<FakeNimbrel>()) {
        if (!VXNimbrel::sharedInstance()) {
            VXNimbrel::startup(catalogService, nullptr);
            mStarted = true;
        }
        if (VXNimbrel* service = VXNimbrel::sharedInstance()) service->setBackend(mFake);
    }
    ~FakeNimbrelScope() {
        if (VXNimbrel* service = VXNimbrel::sharedInstance()) service->setBackend(nullptr);
        if (mStarted) VXNimbrel::shutdown();
    }
    FakeNimbrelScope(const FakeNimbrelScope&) = delete;
    FakeNimbrelScope& operator=(const FakeNimbrelScope&) = delete;

    FakeNimbrel& fake() { return *mFake; }
    std::shared_ptr<FakeNimbrel> shared() const { return mFake; }
    VXNimbrel* service() const { return VXNimbrel::sharedInstance(); }

private:
    std::shared_ptr<FakeNimbrel> mFake;
    bool mStarted = false;
};

} // namespace scalora_test
