/*
 * Listens to catalog changes and turns them into work for the browser: folder scans, preview
 * refreshes and a refresh of the sources. startFor registers a listener and returns the function
 * that stops it. message() sorts each change to a handler, which does its lookups on the calling
 * thread and then hands the rest to post(), which queues it on the controller's thread. mMutex
 * guards the controller pointer between those threads, and queued work captures values rather than
 * the listener, so it may outlive it.
 */
#include "brnimbrellistener.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

#include "brcontroller.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brnimbrelsupport.h"
#include "brplugin.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {

// The listener hears the catalog after the controller's own listener.
constexpr int32_t kListenerPriority = 200;

// Guards gObserver, which may be replaced on one thread while another is reporting an action.
QMutex gObserverMutex;
BRNimbrelListener::Observer gObserver;

void observe(BRNimbrelListener::Action action, const QString& what) {
    BRNimbrelListener::Observer observer;
    {
        QMutexLocker lock(&gObserverMutex);
        // The observer is copied under the lock and called after it is released, so it may itself
        // call setObserver without a deadlock.
        observer = gObserver;
    }
    if (observer) observer(action, what);
}

} // namespace

BRNimbrelListener::BRNimbrelListener(BRController* controller)
    : mController(controller), mNimbrel(VXNimbrel::sharedInstance()),
      mPreviewSvc(VXPreviewSvc::sharedInstanceAddRef()),
      mExploreService(VXExploreService::sharedInstanceAddRef()) {
    // sharedInstance() is paired with an explicit AddRef here, while the two
    // sharedInstanceAddRef() calls already bring a reference. The destructor releases all three
    // alike.
    if (mNimbrel) mNimbrel->AddRef();
}

BRNimbrelListener::~BRNimbrelListener() {
    if (mNimbrel) mNimbrel->Release();
    if (mPreviewSvc) mPreviewSvc->Release();
    if (mExploreService) mExploreService->Release();
}

// Returns an empty function when there is no controller, the service is absent or disabled, or
// there is no catalog. The caller must test the result, as calling an empty std::function throws.
std::function<void()> BRNimbrelListener::startFor(BRController* controller) {
    VXNimbrel* service = VXNimbrel::sharedInstance();
    VXNimbrelConfig* config = service ? service->config() : nullptr;
    if (!controller || !config || !config->isEnabled()) return {};
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return {};
    auto* listener = new BRNimbrelListener(controller);
    catalog->addListener(listener, VXMessageBus<VXExploreServiceChange>::kAllCategories, kListenerPriority);
    // Call this once, since it gives up the references to the listener and the catalog. The order
    // matters: detaching first stops new work even from a message still being delivered, and the
    // catalog is released last because removeListener needs it.
    return [listener, catalog] {
        listener->detachController();
        catalog->removeListener(listener);
        listener->Release();
        catalog->Release();
    };
}

void BRNimbrelListener::setObserver(Observer observer) {
    QMutexLocker lock(&gObserverMutex);
    gObserver = std::move(observer);
}

void BRNimbrelListener::detachController() {
    // post() holds the same mutex while it queues, so once this returns nothing more is queued.
    // Work queued earlier can still run if the controller is alive and not shutting down.
    QMutexLocker lock(&mMutex);
    mController = nullptr;
}

bool BRNimbrelListener::shuttingDown() {
    QMutexLocker lock(&mMutex);
    return !mController || mController->isShuttingDown();
}

// Queues work for the controller's thread, even when called on that thread, so work never runs
// while mMutex is held here.
void BRNimbrelListener::post(std::function<void(BRController*)> work) {
    QMutexLocker lock(&mMutex);
    if (!mController) return;
    QPointer<BRController> target(mController);
    QMetaObject::invokeMethod(
        mController,
        [target, work = std::move(work)] {
            // The controller may have gone or begun to shut down between queuing and running, so
            // both are tested again on its own thread.
            if (target && !target->isShuttingDown()) work(target.data());
        },
        Qt::QueuedConnection);
}

void BRNimbrelListener::message(const VXExploreServiceChanges& changes) {
    for (const VXExploreServiceChange& change : changes) {
        // Tested for each change, so a long batch stops part way once the controller is detached
        // or shutting down.
        if (shuttingDown()) return;
        switch (change.type) {
        case kVXExploreChangeAdded:
        case kVXExploreChangeRemoved:
            // An added or removed folder alters its parent's listing, so the parent is scanned
            // (true); an updated folder is scanned itself (false).
            if (change.kind == kVXExploreItemFolder) scheduleFolderScan(change, true);
            break;
        case kVXExploreChangeUpdated:
            if (change.kind == kVXExploreItemFolder &&
                (change.flags & (kVXExploreFlagMemberAdded | kVXExploreFlagContents)))
                scheduleFolderScan(change, false);
            break;
        case kVXExploreChangeMetadata:
            if (change.flags & (kVXExploreFlagMetadata | kVXExploreFlagDates)) handlePhotoChange(change.guid);
            break;
        case kVXExploreChangeSyncClient:
            handleClientChange(change.guid);
            break;
        default:
            break;
        }
    }
}

void BRNimbrelListener::handlePhotoChange(const QString& globalID) {
    if (!mNimbrel || globalID.isEmpty()) return;
    const VXExploreKey key = mNimbrel->keyForGlobalID(globalID, VXExploreKey::kOriginNimbrel);
    if (!key.isValid()) return;
    // Whether the grid shows the photo is the grid's to answer, on its own
    // thread.
    post([key, globalID](BRController* controller) {
        // A photo in the grid goes on the reprocess list by its global ID; any other has its
        // cached preview invalidated by key. The observer's text differs in the same way: global
        // ID in the first case, key value in the second.
        IBRGridLink* grid = controller->gridLink();
        if (grid && grid->containsKey(key)) {
            controller->addToReprocessList(globalID);
            observe(Action::PreviewReprocess, globalID);
        } else if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance()) {
            previews->invalidatePreview(key);
            observe(Action::PreviewInvalidate, key.value());
        }
    });
}

void BRNimbrelListener::handleClientChange(const QString& globalID) {
    if (!mNimbrel) return;
    VXNimbrelClientData data;
    // The data itself is not used; the call decides whether to go on. An error is logged and the
    // sources are not refreshed.
    const VXResult err = mNimbrel->getClientData(globalID, true, &data);
    if (err) {
        BR_NIMBREL_LOG(err);
        return;
    }
    post([globalID](BRController*) {
        if (BRPlugin* plugin = BRPlugin::existingInstance()) emit plugin->refreshSourcesSignal();
        observe(Action::RefreshSources, globalID);
    });
}

void BRNimbrelListener::scheduleFolderScan(const VXExploreServiceChange& change, bool useParent) {
    if (!mExploreService || !mNimbrel) return;
    VXRefOwner<VXExploreFolder> folder;
    // A change may come without a valid key, in which case one is built from its guid.
    VXExploreKey key = change.key.isValid() ? change.key : VXExploreKey(change.guid);
    if (VXResult err = mExploreService->readFolderCopy(key, folder.out())) {
        BR_NIMBREL_LOG(err);
        return;
    }
    QString globalID = change.guid;
    bool fromParent = false;
    // A read can succeed and still leave the folder empty. Only added and removed folders then
    // fall back to the parent; an updated one is dropped by the test further down.
    if (!folder && useParent && change.parent.isValid()) {
        // A removed folder is no longer in the catalog: the folder that held
        // it tells whether it belonged to a published tree.
        if (VXResult err = mExploreService->readFolderCopy(change.parent, folder.out())) {
            BR_NIMBREL_LOG(err);
            return;
        }
        fromParent = true;
    }
    if (!folder || !folder->isNimbrelObject()) return;
    // Picks the folder to scan. For F inside P: F added gives P through F's parentGuid, F removed
    // gives P because P is the folder that was read, and F updated keeps F's own guid. An added
    // folder without a parent guid also keeps its own.
    if (fromParent) {
        globalID = mNimbrel->globalIDForKey(folder->key());
    } else if (useParent && !folder->parentGuid().isEmpty()) {
        globalID = mNimbrel->globalIDForKey(VXExploreKey(folder->parentGuid()));
    }
    if (globalID.isEmpty()) return;
    post([globalID](BRController* controller) {
        // Reported before the model is looked up, so the observer hears of the scan even when
        // there is no folders pane.
        observe(Action::FolderScan, globalID);
        // The folders pane scans the folder where its tree shows it.
        BRFoldersPaneModel* model = controller->foldersModel();
        if (!model) return;
        // The tree can show one folder in several places, so each matching node gets its own
        // request; with no match nothing is scanned.
        for (const QModelIndex& index : model->indexesForKey(globalID)) {
            if (BRFoldersPaneModelNode* node = model->nodeFromIndex(index))
                node->requestFileSystemScan(false, false);
        }
    });
}
