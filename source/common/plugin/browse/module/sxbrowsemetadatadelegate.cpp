/*
 * Reads one catalog item into the badge, rating and label fields of a browser cell, and has the
 * served controllers ask again after a catalog change. A change travels from the notifier thread
 * through Listener::messagesReceived, a queued call to the GUI thread and refreshControllers to
 * each controller's updateItemMetaData. The Listener is counted separately, so a queued call can
 * outlive the delegate: stopListening cuts the link back, and such a call then does nothing.
 */
#include "sxbrowsemetadatadelegate.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

#include "brutils.h"
#include "ibrowsemetadatainfo.h"
#include "sxlrmigrationcachemgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/browser/TessolBrowserController.h"

namespace {

// The catalog's read flags for a cell's item.
constexpr uint32_t kCellReadFlags = 64;

// Whether the cloud-sync service runs for this user.
bool cloudSyncActive() {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    return sync && sync->isInUse();
}

// Whether the service holds the original of a synced item. The service
// keeps no originals on this platform.
bool cloudOriginalAvailable(const QString& guid) {
    Q_UNUSED(guid);
    return false;
}

} // namespace

// Hears the catalog's changes on its notifier thread and hands the keys to
// the GUI thread, where the delegate (while it still listens) has its
// controllers read them again.
class SXBrowseMetadataDelegate::Listener : public IVXExploreServiceListener {
public:
    explicit Listener(SXBrowseMetadataDelegate* delegate) : mDelegate(delegate) {}

    void messagesReceived(const QList<VXExploreServiceChange>& changes) override {
        QList<VXExploreKey> keys;
        for (const VXExploreServiceChange& change : changes)
            if (change.key.isValid()) keys.append(change.key);
        QCoreApplication* app = QCoreApplication::instance();
        // Leaving here comes before AddRef, so a batch without valid keys, or one arriving without
        // an application object, keeps no reference behind.
        if (keys.isEmpty() || !app) return;
        // Keeps the listener alive until the queued call has run. It must come before the post,
        // since the GUI thread may run the call, with its Release, before invokeMethod returns
        // here.
        AddRef();
        QMetaObject::invokeMethod(
            app,
            [this, keys] {
                // mDelegate is read here and not on the notifier thread: stopListening clears it
                // on this same GUI thread, so the two cannot overlap. Release stays last because
                // it may destroy the listener.
                if (mDelegate) mDelegate->refreshControllers(keys);
                Release();
            },
            Qt::QueuedConnection);
    }
    void messageReceived(const VXExploreServiceChange& change) override { messagesReceived({change}); }

    // GUI thread: stopListening clears it before the listener goes.
    SXBrowseMetadataDelegate* mDelegate;
    // The catalog it is registered with (retained while registered).
    VXExploreService* mCatalog = nullptr;

protected:
    ~Listener() override = default;
};

SXBrowseMetadataDelegate::SXBrowseMetadataDelegate(int32_t listenerPriority, IBrowseMetadataInfo* info)
    : mListenerPriority(listenerPriority), mInfo(info) {}

SXBrowseMetadataDelegate::SXBrowseMetadataDelegate(int32_t listenerPriority, IBrowseMetadataInfo* info,
                                                   BRModelAdaptor* model,
                                                   const QList<TessolBrowserController*>& controllers)
    : mListenerPriority(listenerPriority), mInfo(info), mControllers(controllers) {
    Q_UNUSED(model);
}

SXBrowseMetadataDelegate::~SXBrowseMetadataDelegate() {
    stopListening();
}

VXResult SXBrowseMetadataDelegate::metadataForItem(const VXExploreKey& key, BItemMetadataParams* params) {
    return fillMetadata(key, params);
}

// The error returns all lie before the first write, so a failed read leaves params as they were.
// After that each step writes only the fields it can answer, and a caller that reuses a record has
// to reset it.
VXResult SXBrowseMetadataDelegate::fillMetadata(const VXExploreKey& key, BItemMetadataParams* params) {
    if (!params) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return kVXErrCatalogUnavailable;
    VXExploreBaseItem* read = nullptr;
    const VXResult err = catalog->readCopy(key, kCellReadFlags, &read);
    catalog->Release();
    // Gives the item back on every return below. The catalog reference is no longer needed once
    // the read is done.
    VXExploreBaseItemOwner owner(read);
    VXExploreBaseItem* item = read;
    if (err != kVXNoErr) return VXLogEvent(err, __FILE__, __LINE__);
    // A key whose item was removed meanwhile.
    if (!item) return kErrNoItem;

    const int32_t type = item->type();
    // Either sign is enough: three layers count as layered, and so does a single layer when the
    // photo's kind says layered. An item that is not a VXExplorePhoto leaves the field alone.
    if (auto* photo = dynamic_cast<VXExplorePhoto*>(item))
        params->layered = photo->layerCount() > 1 || photo->photoKind() == kVXExplorePhotoKindLayered;
    const bool video = type == kVXExploreItemVideo;
    params->video = video;
    if (type == kVXExploreItemPhoto)
        params->migrated = SXLrMigrationCacheMgr::instance()->isCached(item->path().toString());

    // For a video, or without an info source, none of these fields is written, the cloud ones
    // included.
    if (!video && mInfo) {
        params->edited = mInfo->hasPhotoSettings(key) ? 1 : 0;
        params->settingsFlag = mInfo->photoSettingsFlag(key);
        params->version = type == kVXExploreItemVersion;
        params->groupedJpg = mInfo->hasGroupedJpg(key);
        if (item->isNimbrelObject() && cloudSyncActive()) {
            if (type == kVXExploreItemVersion || type == kVXExploreItemPhoto)
                params->cloudOriginal = cloudOriginalAvailable(item->guid());
            params->cloudSynced = true;
        }
    }

    if (item->hasMetadata()) {
        VXExploreMetadataCopy* metadata = item->metadataCopy();
        VXExploreMetadataCopyOwner metadataOwner(metadata);
        if (metadata) {
            // Declared after the owner, so the lock is let go before the metadata object is
            // released.
            VXExploreMetadataLocker lock(metadata);
            const VXExploreMetadataProperties& properties = metadata->properties();
            params->rating = properties.rating;
            params->value = properties.label;
            params->colorText = properties.label;
            // User flag 2 (disliked) is state 1, flag 4 (liked) state 2.
            params->likeState = BRUtils::userFlagToLikeDislikeState(properties.userFlag);
        }
    }
    return kVXNoErr;
}

void SXBrowseMetadataDelegate::addController(TessolBrowserController* controller) {
    mControllers.append(controller);
}

void SXBrowseMetadataDelegate::removeController(TessolBrowserController* controller) {
    mControllers.removeAll(controller);
}

void SXBrowseMetadataDelegate::startListening() {
    if (mListener) return;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) {
        VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        return;
    }
    // The reference from new belongs to mListener until stopListening. Without a catalog mListener
    // stays null, so a later call can try again.
    mListener = new Listener(this);
    // The reference taken above moves to the listener and is released after it is unregistered.
    mListener->mCatalog = catalog;
    catalog->addListener(mListener, VXMessageBus<VXExploreServiceChange>::kAllCategories, mListenerPriority);
}

void SXBrowseMetadataDelegate::stopListening() {
    if (!mListener) return;
    // Changes already handed to the GUI thread find no delegate.
    mListener->mDelegate = nullptr;
    // The listener is unregistered while the catalog is still held, and only then are the two
    // references given up. Clearing mDelegate before that turns calls already queued into no-ops.
    if (VXExploreService* catalog = std::exchange(mListener->mCatalog, nullptr)) {
        catalog->removeListener(mListener);
        catalog->Release();
    }
    mListener->Release();
    mListener = nullptr;
}

void SXBrowseMetadataDelegate::refreshControllers(const QList<VXExploreKey>& keys) {
    // A controller may remove itself while it reads: walk a copy.
    const QList<TessolBrowserController*> controllers = mControllers;
    for (TessolBrowserController* controller : controllers) {
        // With controllers A and B, if A removes B while reading, B is still in the copy but no
        // longer in mControllers and is skipped, so a removed controller is not called.
        if (!mControllers.contains(controller)) continue;
        for (const VXExploreKey& key : keys)
            controller->updateItemMetaData(key);
    }
}

bool SXBrowseMetadataDelegate::hasPhotoSettings(const VXExploreKey& key) const {
    return mInfo && mInfo->hasPhotoSettings(key);
}

bool SXBrowseMetadataDelegate::hasGroupedJpg(const VXExploreKey& key) const {
    return mInfo && mInfo->hasGroupedJpg(key);
}

bool SXBrowseMetadataDelegate::photoSettingsFlag(const VXExploreKey& key) const {
    return mInfo && mInfo->photoSettingsFlag(key);
}
