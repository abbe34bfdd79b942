/*
 * Connects the file operations to the catalog, its folder watcher, the settings services and the
 * previews. Item calls fetch the catalog of the moment through catalog(), turn the caller's key
 * into the catalog's own with catalogKey(), and answer empty or with an error code when one is
 * missing. Change messages travel the other way, through one Proxy per registered listener. The
 * delegate pauses the watchers first, then the previews, then adds its listener and suspends
 * folders; at the end it resumes folders, removes the listener, releases the watchers and resumes
 * the previews last.
 */
#include "sxfileopbridgeservices.h"

#include <QPair>

#include <chrono>
#include <cstdint>
#include <thread>

#include "sxlrmigrationcachemgr.h"
#include "pcundocmdsettings.h"
#include "sxhostconfig.h"
#include "sxphotosettingslookup.h"
#include "vx/core/VXLog.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"

namespace {

constexpr const char* kSource = "sxfileopbridgeservices";

// Hands the result back unchanged so that a call can be wrapped inside a return. Cancelling is not
// logged, being no failure; callers pass their own __LINE__ so that the log entry points at the
// failing call and not here.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kSource, line);
    return err;
}

} // namespace

// ---- Preview hooks -------------------------------------------------------------------------------

VXResult SXFileOpPreviewHooks::pausePreviews() {
    // No preview service running: nothing generates previews to pause.
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    return previews ? previews->pause() : kVXNoErr;
}

VXResult SXFileOpPreviewHooks::resumePreviews() {
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    return previews ? previews->resume() : kVXNoErr;
}

// Each step is on the shared preview service; without one running there is
// no preview work to touch.
VXResult SXFileOpPreviewHooks::cancelPreviewJobByPath(const VXQtPath& path) {
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    // An empty path counts as success, so callers need not test for one. The client ID passed
    // below names whose jobs are meant.
    if (!previews || path.isEmpty()) return kVXNoErr;
    return previews->cancelJobByClientID(previews->getFSMClientID(), path);
}

// Jobs are cancelled by path, so the key is first resolved to a file through the service's cached
// entry.
VXResult SXFileOpPreviewHooks::cancelPreviewJobByKey(const VXExploreKey& key) {
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (!previews || !key.isValid()) return kVXNoErr;
    VXPreviewSvcEntry* entry = previews->checkCacheCopy(key);
    if (!entry) return kVXNoErr; // nothing was asked for this key
    // Taken before Release(), after which the entry may be gone.
    const VXQtPath path = entry->getUrl();
    entry->Release();
    return cancelPreviewJobByPath(path);
}

// Reports success in every case; invalidateCachedPreview() relies on this method for its work too.
VXResult SXFileOpPreviewHooks::removePreview(const VXExploreKey& key) {
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance(); previews && key.isValid())
        previews->invalidate(key);
    return kVXNoErr;
}

VXResult SXFileOpPreviewHooks::rekeyPreview(const VXExploreKey& oldKey, const VXQtPath& newPath,
                                            const VXExploreKey& newKey) {
    (void)newPath; // the entry's file follows its key
    // Equal keys are left alone: the entry is already where it belongs. An invalid key on either
    // side also leaves the previews untouched.
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
        previews && oldKey.isValid() && newKey.isValid() && !(oldKey == newKey))
        previews->rekey(oldKey, newKey);
    return kVXNoErr;
}

VXResult SXFileOpPreviewHooks::invalidateCachedPreview(const VXExploreKey& key) {
    // The browse controller keeps no previews of its own: the service's are
    // the ones a removed photo leaves behind.
    return removePreview(key);
}

// ---- The catalog's change messages ---------------------------------------------------------------

// Hands the catalog's change records on to a file-operation listener. The
// catalog holds a reference while it delivers, so clearing the target under
// the lock is enough to stop deliveries once the listener goes.
class SXFrameworkFileOpBridgeServices::Proxy : public IVXExploreServiceListener {
public:
    explicit Proxy(SXFileOpChangeListener* target) : mTarget(target) {}
    // Waits for a delivery in progress, since messagesReceived() holds the same lock while it
    // calls the target. Once this returns, the listener is not called again and may be destroyed.
    // A listener must not remove itself from inside its own callback: the lock is not recursive
    // and the thread would wait for itself.
    void detach() {
        QMutexLocker guard(&mLock);
        mTarget = nullptr;
    }
    void messagesReceived(const QList<VXExploreServiceChange>& messages) override {
        // The records are built before the lock is taken, which keeps detach() from waiting for
        // the conversion.
        QList<SXExploreChangeRecord> records;
        records.reserve(messages.size());
        for (const VXExploreServiceChange& change : messages)
            records.append({change.type, change.key, change.secondKey});
        QMutexLocker guard(&mLock);
        if (mTarget) mTarget->onExploreServiceChange(records);
    }

private:
    QMutex mLock;
    // Not owned; null once detached.
    SXFileOpChangeListener* mTarget;
};

// ---- Services ------------------------------------------------------------------------------------

SXFrameworkFileOpBridgeServices::SXFrameworkFileOpBridgeServices(
    std::shared_ptr<SXFileOpPreviewHooks> previews, VXExploreService* catalog)
    : mPreviews(previews ? std::move(previews) : std::make_shared<SXFileOpPreviewHooks>()),
      mCatalog(catalog) {
    // Balanced by the Release() at the end of the destructor. The shared catalog, used when none
    // is given, is not retained here.
    if (mCatalog) mCatalog->AddRef();
}

SXFrameworkFileOpBridgeServices::~SXFrameworkFileOpBridgeServices() {
    QList<QPair<SXFileOpChangeListener*, Proxy*>> proxies;
    {
        // The list is emptied under the lock and worked through without it, so that no catalog
        // call runs while mLock is held.
        QMutexLocker guard(&mLock);
        proxies.swap(mProxies);
    }
    for (auto& [listener, proxy] : proxies) {
        if (VXExploreService* c = catalog()) c->removeListener(proxy);
        // Needed even when the catalog is shut down and removeListener() was skipped: the catalog
        // may still hold the proxy, which must no longer reach the listener.
        proxy->detach();
        proxy->Release();
    }
    // Holds nobody ended: the watchers follow the disk again and look at it.
    for (int i = mPausedCatalogs.size(); i > 0; --i)
        resumeWatchers(true);
    // Comes last because catalog() still uses mCatalog in the loop over the proxies.
    if (mCatalog) mCatalog->Release();
}

// Null brings back the default hooks, as in the constructor, so mPreviews is never null and the
// forwarding methods need no test. mLock does not cover this member; replace the hooks while no
// operation is using them.
void SXFrameworkFileOpBridgeServices::setPreviewHooks(std::shared_ptr<SXFileOpPreviewHooks> previews) {
    mPreviews = previews ? std::move(previews) : std::make_shared<SXFileOpPreviewHooks>();
}

// A catalog that has shut down counts as none, so callers have a single null test for both cases.
// The pointer comes without a reference; pauseWatchers(), which keeps it beyond the call, adds its
// own.
VXExploreService* SXFrameworkFileOpBridgeServices::catalog() const {
    VXExploreService* c = mCatalog ? mCatalog : VXExploreService::sharedInstance();
    return c && !c->isShutDown() ? c : nullptr;
}

VXExploreKey SXFrameworkFileOpBridgeServices::catalogKey(const VXExploreKey& key) {
    VXExploreService* c = catalog();
    if (!c || !key.isValid()) return VXExploreKey();
    // Keys of another origin are the catalog's already and pass through without a lookup, so a
    // valid result does not prove that the item still exists.
    if (key.origin() != VXExploreKey::kOriginClient) return key;
    VXExploreKey found;
    // A client key's value is its path; the item type tells whether that path is built as a
    // folder's. A lookup that fails is an ordinary answer here and is not logged.
    if (c->keyFromPath(VXQtPath(key.value(), key.itemType() == kVXExploreItemFolder), &found) != kVXNoErr)
        return VXExploreKey();
    return found;
}

VXResult SXFrameworkFileOpBridgeServices::pausePreviews() {
    return mPreviews->pausePreviews();
}

VXResult SXFrameworkFileOpBridgeServices::resumePreviews() {
    return mPreviews->resumePreviews();
}

VXResult SXFrameworkFileOpBridgeServices::cancelPreviewJobByPath(const VXQtPath& path) {
    return mPreviews->cancelPreviewJobByPath(path);
}

VXResult SXFrameworkFileOpBridgeServices::cancelPreviewJobByKey(const VXExploreKey& key) {
    return mPreviews->cancelPreviewJobByKey(key);
}

VXResult SXFrameworkFileOpBridgeServices::removePreview(const VXExploreKey& key) {
    return mPreviews->removePreview(key);
}

VXResult SXFrameworkFileOpBridgeServices::rekeyPreview(const VXExploreKey& oldKey, const VXQtPath& newPath,
                                                       const VXExploreKey& newKey) {
    return mPreviews->rekeyPreview(oldKey, newPath, newKey);
}

void SXFrameworkFileOpBridgeServices::invalidateCachedPreview(const VXExploreKey& key) {
    mPreviews->invalidateCachedPreview(key); // its answer is logged by the hook
}

VXResult SXFrameworkFileOpBridgeServices::pauseWatchers() {
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable; // nothing to hold: nothing to resume either
    // A failed pause returns before anything is recorded, so it must not be followed by a resume.
    // SXFileOpWatcherHold keeps to this by remembering whether its pause succeeded.
    if (VXResult err = c->pauseWatchers()) return logged(err, __LINE__);
    // The catalog paused is the one resumed, should the shared catalog
    // change meanwhile.
    c->AddRef();
    QMutexLocker guard(&mLock);
    // One entry per pause, even for the same catalog: two pauses of one catalog put it here twice,
    // with two references. waitForOtherWatcherHolds() counts on these duplicates.
    mPausedCatalogs.append(c);
    return kVXNoErr;
}

// Ends the latest pause first: after pausing A, A and B, the first call resumes B. With refresh
// the watchers look at the disk again, which the delegate asks for when an operation did not
// succeed and the catalog may be out of step.
VXResult SXFrameworkFileOpBridgeServices::resumeWatchers(bool refresh) {
    VXExploreService* c = nullptr;
    {
        QMutexLocker guard(&mLock);
        // A resume without a pause is an error in the caller, unlike a catalog that was shut down
        // in between, which gives success below.
        if (mPausedCatalogs.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
        c = mPausedCatalogs.takeLast();
    }
    // A catalog shut down meanwhile follows the disk no more.
    const VXResult err = c->isShutDown() ? kVXNoErr : logged(c->resumeWatchers(refresh), __LINE__);
    // Gives back the reference taken by the pause, whether or not resuming worked.
    c->Release();
    return err;
}

// Waits until the latest paused catalog is held by nobody but this object. With two pauses of its
// own and a pause count of 3, one foreign hold remains and the loop runs until the count is 2.
// Without a pause of its own it returns at once.
void SXFrameworkFileOpBridgeServices::waitForOtherWatcherHolds() {
    VXExploreService* c = nullptr;
    int32_t own = 0;
    {
        QMutexLocker guard(&mLock);
        if (mPausedCatalogs.isEmpty()) return;
        // Used below without the lock and without a further reference: the pause's own entry keeps
        // the catalog alive, so that pause must not be resumed while this waits.
        c = mPausedCatalogs.last();
        own = int32_t(mPausedCatalogs.count(c));
    }
    // The other holders are folder scans of a few folders' entries: a
    // holder that stays longer is not waited for without end (the
    // operation goes on, as it did before holding the watchers at all).
    constexpr int kPollMs = 5;
    // At 5 ms a step this allows 600 sleeps. The sum counts the requested sleeps, not the clock,
    // so the real wait can be somewhat longer.
    constexpr int kMaxWaitMs = 3000;
    for (int waited = 0; c->watcherPauseCount() > own; waited += kPollMs) {
        if (waited >= kMaxWaitMs || c->isShutDown()) {
            VXLogWithParams(
                kVXLogInfo, kSource, kVXNoErr,
                "The catalog's watchers are still held by another task; the file operation goes on.");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Without a catalog nothing is registered and the caller is not told. A listener added twice keeps
// its first proxy and priority, so one removeListener() is enough to end it.
void SXFrameworkFileOpBridgeServices::addListener(SXFileOpChangeListener* listener, int priority) {
    VXExploreService* c = catalog();
    if (!c || !listener) return;
    QMutexLocker guard(&mLock);
    for (const auto& entry : mProxies)
        if (entry.first == listener) return; // registered already
    // The reference belongs to mProxies and is given up in removeListener() or the destructor.
    auto* proxy = new Proxy(listener);
    mProxies.append({listener, proxy});
    c->addListener(proxy, VXMessageBus<VXExploreServiceChange>::kAllCategories, priority);
}

void SXFrameworkFileOpBridgeServices::removeListener(SXFileOpChangeListener* listener) {
    Proxy* proxy = nullptr;
    {
        QMutexLocker guard(&mLock);
        for (int i = 0; i < mProxies.size(); ++i)
            if (mProxies[i].first == listener) {
                // Taking the entry out under the lock makes this call the proxy's sole owner here;
                // a second removal of the same listener finds nothing.
                proxy = mProxies.takeAt(i).second;
                break;
            }
    }
    if (!proxy) return;
    // Goes past the shut-down test in catalog(), so the proxy is also taken off a catalog that has
    // stopped. Only after that is it detached and released.
    if (VXExploreService* c = mCatalog ? mCatalog : VXExploreService::sharedInstance())
        c->removeListener(proxy);
    proxy->detach();
    proxy->Release();
}

void SXFrameworkFileOpBridgeServices::flushMessages() {
    if (VXExploreService* c = catalog()) c->flushMessages();
}

VXResult SXFrameworkFileOpBridgeServices::keyFromPath(const VXQtPath& path, VXExploreKey* key) {
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable;
    return c->keyFromPath(path, key); // 1016, not logged, for a path the catalog does not have
}

// Zero stands for no such item, whatever the reason; the delegate uses it as its test for
// existence.
int32_t SXFrameworkFileOpBridgeServices::itemType(const VXExploreKey& key) {
    VXExploreService* c = catalog();
    const VXExploreKey k = catalogKey(key);
    int32_t type = 0;
    if (!c || !k.isValid() || c->typeFromKey(k, &type) != kVXNoErr) return 0;
    return type;
}

QList<VXExploreKey> SXFrameworkFileOpBridgeServices::childKeys(const VXExploreKey& key) {
    QList<VXExploreKey> children;
    VXExploreService* c = catalog();
    const VXExploreKey k = catalogKey(key);
    if (!c || !k.isValid()) return children;
    // The type decides which query applies. Versions and albums fall through both branches and
    // give an empty list, as does an item whose type cannot be read.
    int32_t type = 0;
    if (c->typeFromKey(k, &type) != kVXNoErr) return children;
    // A folder's children are what it holds; a photo's are its versions.
    if (type == kVXExploreItemFolder)
        logged(c->childKeys(k, &children), __LINE__);
    else if (type == kVXExploreItemPhoto || type == kVXExploreItemVideo)
        logged(c->versionsOfPhoto(k, &children), __LINE__);
    return children;
}

// Versions count as well as photos and videos; folders and albums do not. The delegate asks this
// before it releases cached settings for a removal.
bool SXFrameworkFileOpBridgeServices::isPhotoAnalog(const VXExploreKey& key) {
    VXExploreService* c = catalog();
    const VXExploreKey k = catalogKey(key);
    int32_t type = 0;
    if (!c || !k.isValid() || c->typeFromKey(k, &type) != kVXNoErr) return false;
    return type == kVXExploreItemPhoto || type == kVXExploreItemVideo || type == kVXExploreItemVersion;
}

QString SXFrameworkFileOpBridgeServices::photoGuid(const VXExploreKey& key) {
    VXExploreService* c = catalog();
    const VXExploreKey k = catalogKey(key);
    QString guid;
    if (!c || !k.isValid() || c->guidForKey(k, &guid) != kVXNoErr) return QString();
    return guid;
}

QStringList SXFrameworkFileOpBridgeServices::albumGuidsForPhoto(const VXExploreKey& key) {
    QStringList guids;
    VXExploreService* c = catalog();
    const VXExploreKey k = catalogKey(key);
    if (!c || !k.isValid()) return guids;
    QList<QPair<VXExploreKey, int32_t>> albums;
    // A failed query is logged and looks to the caller like a photo in no album.
    if (logged(c->albumMembership(k, &albums), __LINE__)) return guids;
    for (const auto& album : albums) {
        QString guid;
        // An album that went between the two queries, or has no GUID, is left out without a log
        // entry.
        if (c->guidForKey(album.first, &guid) == kVXNoErr && !guid.isEmpty()) guids << guid;
    }
    return guids;
}

bool SXFrameworkFileOpBridgeServices::isAlbum(const QString& albumGuid) {
    VXExploreService* c = catalog();
    VXExploreKey album;
    int32_t type = 0;
    if (!c || albumGuid.isEmpty() || c->keyForGuid(albumGuid, &album) != kVXNoErr) return false;
    // Other kinds of album answer false, so the delegate skips them and changes the members of
    // static albums alone.
    return c->typeFromKey(album, &type) == kVXNoErr && type == kVXExploreItemStaticAlbum;
}

VXResult SXFrameworkFileOpBridgeServices::albumRemoveItem(const QString& albumGuid, const VXExploreKey& key,
                                                          const QString&) {
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable;
    VXExploreKey album;
    // The album is resolved before the item, so an unknown album is an error even when the item is
    // gone as well.
    if (VXResult err = c->keyForGuid(albumGuid, &album)) return logged(err, __LINE__);
    const VXExploreKey k = catalogKey(key);
    if (!k.isValid()) return kVXNoErr; // an item the catalog no longer has is in no album
    return logged(c->removeItemsFromAlbum(album, {k}), __LINE__);
}

VXResult SXFrameworkFileOpBridgeServices::albumAddItem(const QString& albumGuid, const VXExploreKey& key,
                                                       const QString&) {
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable;
    VXExploreKey album;
    if (VXResult err = c->keyForGuid(albumGuid, &album)) return logged(err, __LINE__);
    const VXExploreKey k = catalogKey(key);
    // Unlike removal, adding needs an item that exists, so a missing one is an error here.
    if (!k.isValid()) return logged(kVXErrNotFound, __LINE__);
    // A member already keeps its place.
    return logged(c->insertIntoAlbum(album, k, INT32_MAX), __LINE__);
}

// Swaps a member's key while keeping its position. If the old key was at position 3, it is taken
// out and the new one is inserted at 3. The position must be read before the removal, after which
// the membership no longer has it.
VXResult SXFrameworkFileOpBridgeServices::albumRekeyChild(const QString& albumGuid,
                                                          const VXExploreKey& oldKey,
                                                          const VXExploreKey& newKey) {
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable;
    VXExploreKey album;
    if (VXResult err = c->keyForGuid(albumGuid, &album)) return logged(err, __LINE__);
    const VXExploreKey from = catalogKey(oldKey);
    const VXExploreKey to = catalogKey(newKey);
    // Tested before the old key: a missing new item is an error, while a missing old one leaves
    // nothing to swap.
    if (!to.isValid()) return logged(kVXErrNotFound, __LINE__);
    if (!from.isValid() || from == to) return kVXNoErr;
    // The new key takes the old one's place among the members; an old key
    // that is no member changes nothing.
    int32_t position = -1;
    QList<QPair<VXExploreKey, int32_t>> albums;
    if (VXResult err = c->albumMembership(from, &albums)) return logged(err, __LINE__);
    for (const auto& entry : albums)
        if (entry.first == album) position = entry.second;
    // Still -1 when the old key is not in this album, so the new key is not added either.
    if (position < 0) return kVXNoErr;
    if (VXResult err = c->removeItemsFromAlbum(album, {from})) return logged(err, __LINE__);
    return logged(c->insertIntoAlbum(album, to, position), __LINE__);
}

VXResult SXFrameworkFileOpBridgeServices::updateAlbum(const QString& albumGuid) {
    // The catalog writes an album's members as each call changes them:
    // there is nothing left to write, only an album that went meanwhile to
    // report.
    VXExploreService* c = catalog();
    if (!c) return kVXErrCatalogUnavailable;
    VXExploreKey album;
    // The key found is not used; the lookup alone shows whether the album still exists.
    return logged(c->keyForGuid(albumGuid, &album), __LINE__);
}

// The delegate announces folders to be removed this way instead of suspending them, and does so
// before beginBatch(). Without a catalog or a watcher the call does nothing, as with the folder
// calls that follow.
void SXFrameworkFileOpBridgeServices::folderWillBeRemoved(const VXQtPath& folder) {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher()) watcher->folderWillBeRemoved(folder);
}

// Returns nothing, so a failure is seen in the log alone and the operation goes on. The delegate
// calls resumeFolder() later for the same list of folders.
void SXFrameworkFileOpBridgeServices::suspendFolder(const VXQtPath& folder) {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher())
            logged(watcher->suspendFolder(folder, true, true), __LINE__);
}

void SXFrameworkFileOpBridgeServices::resumeFolder(const VXQtPath& folder) {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher())
            logged(watcher->resumeFolder(folder, true), __LINE__);
}

// Opened after the folders are suspended and closed after they are resumed, so the batch ends once
// the folders are back.
void SXFrameworkFileOpBridgeServices::beginBatch() {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher()) watcher->beginBatch();
}

void SXFrameworkFileOpBridgeServices::endBatch() {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher()) watcher->endBatch(false);
}

// Called for groups that are not made up of files alone, before the delegate asks keyFromPath()
// for the new path.
void SXFrameworkFileOpBridgeServices::folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) {
    if (VXExploreService* c = catalog())
        if (IVXExploreWatcher* watcher = c->dataSourceWatcher())
            logged(watcher->folderRenamed(oldPath, newPath), __LINE__);
}

VXResult SXFrameworkFileOpBridgeServices::releasePhotoSettingsCacheRefs(const QString& photoGuid) {
    // What the photo-settings cache keeps for the photo's edit settings
    // goes with the photo.
    VXNDService* service = VXNDService::sharedInstance();
    if (!service || photoGuid.isEmpty()) return kVXNoErr;
    VXNDSettingsWrapper* stored = nullptr;
    if (VXResult err =
            service->getSettingForPhotoCopy(photoGuid, &stored, SXHostConfig::preferredSettingsKey(), false))
        return logged(err, __LINE__);
    // Can be reached with a null pointer, when the query succeeds without finding settings.
    const VXResult err = removePhotoSettingsCacheRefs(stored);
    // Released whether or not the removal worked, since the query handed over a reference.
    if (stored) stored->Release();
    return err;
}

VXResult SXFrameworkFileOpBridgeServices::rekeyPhotoSettings(const VXExploreKey& oldKey,
                                                             const VXExploreKey& newKey) {
    if (!oldKey.isValid() || !newKey.isValid() || oldKey == newKey) return kVXNoErr;
    // The lookup takes lists in which old and new keys correspond by position; here each holds a
    // single key.
    SXPhotoSettingsLookup::instance()->rekey({oldKey}, {newKey});
    return kVXNoErr;
}

VXResult SXFrameworkFileOpBridgeServices::removeMigrationCachePath(const VXQtPath& path) {
    if (path.isEmpty()) return kVXNoErr;
    return logged(SXLrMigrationCacheMgr::instance()->removeEntry(path, true), __LINE__);
}
