/*
 * Runs a user's search in the grid and keeps the results current as the catalog changes. Messages
 * are ignored until open sets the active flag; after that catalogChanged either schedules a grid
 * refresh, for photos that leave the results, or puts the key of an added or updated photo in a
 * pending set. The timer drains that set through addPendingKeys, which matches photos not yet
 * shown against the model's search node and hands the hits to the grid. The pending set is shared
 * by both sides under its own lock.
 */
#include <QReadLocker>
#include <QWriteLocker>

#include <vector>

#include "brbreadcrumbmgr.h"
#include "brlocalviewstrategies.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {} // namespace

BRSearchViewStrategy::BRSearchViewStrategy(IBRViewStrategyController* controller)
    : BRViewStrategy(controller), mAddTimer(std::make_unique<QTimer>()) {
    // Added photos are gathered and matched once a second, so a burst of
    // change messages costs one pass.
    mAddTimer->setObjectName(QStringLiteral("mAddTimer"));
    mAddTimer->setInterval(1000);
    // Ticks come whether or not open has run; with nothing pending, a pass ends before it touches
    // the controller.
    QObject::connect(mAddTimer.get(), &QTimer::timeout, [this] { addPendingKeys(); });
    mAddTimer->start();
}

BRSearchViewStrategy::~BRSearchViewStrategy() {
    // The timeout lambda holds a bare this, so ticks must end before the members go.
    mAddTimer->stop();
}

VXResult BRSearchViewStrategy::open(BRViewLocation*) {
    if (mController) mController->hideShowSubfoldersCheckbox();
    mActive = true;
    return kVXNoErr;
}

bool BRSearchViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    crumbs->setSingleBreadcrumb(tr("Search Results"));
    return true;
}

// A search that can't take the mutex at once is dropped, not queued, and one with empty user
// criteria leaves the grid as it is.
void BRSearchViewStrategy::search(VXExploreSearchNode* filter, int32_t) {
    if (!mMutex.tryLock(0)) return;
    if (mController && filter && !filter->isUserCriteriaEmpty()) {
        mController->hideShowSubfoldersCheckbox();
        VXRefOwner<VXExploreSearchNode> empty(new VXExploreSearchNode());
        VX_LOG_EVENT(mController->gridSearch(filter, empty.get()));
        mController->locationChanged();
    }
    mMutex.unlock();
}

void BRSearchViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mActive || !mController) return;
    if (change.type == kVXExploreChangeRemoved && BRIsPhotoLikeType(change.kind) &&
        mController->gridContains(change.key)) {
        mController->scheduleRefreshGrid(100);
        return;
    }
    if ((change.type == kVXExploreChangeAdded || change.type == kVXExploreChangeUpdated) &&
        BRIsPhotoLikeType(change.kind) && change.key.isValid()) {
        QWriteLocker lock(&mPendingLock);
        // Being a set, it keeps one entry however many messages name the same photo.
        mPendingKeys.insert(change.key);
        return;
    }
    // A folder that stopped being catalogued takes its photos out of the
    // results.
    if (change.type == kVXExploreChangeRootsChanged ||
        (change.type == kVXExploreChangeUpdated && change.kind == kVXExploreItemFolder &&
         (change.flags & kVXExploreFlagCatalogRoot))) {
        if (!mExploreService || !change.key.isValid()) return;
        VXRefOwner<VXExploreFolder> folder;
        if (VXResult err = mExploreService->readFolderCopy(change.key, folder.out())) {
            VX_LOG_EVENT(err);
            return;
        }
        // Only a folder that is no longer catalogued goes on to the check of its children.
        if (!folder || folder->catalog()) return;
        QList<VXExploreKey> children;
        if (VXResult err = mExploreService->childKeys(change.key, &children)) {
            VX_LOG_EVENT(err);
            return;
        }
        for (const VXExploreKey& child : children)
            if (mController->gridContains(child)) {
                mController->scheduleRefreshGrid(100);
                break;
            }
    }
}

int32_t BRSearchViewStrategy::pendingCount() {
    QReadLocker lock(&mPendingLock);
    return static_cast<int32_t>(mPendingKeys.size());
}

void BRSearchViewStrategy::addPendingKeys() {
    // The set is taken whole under the lock; matching and adding run
    // outside it, so the catalog's messages never wait on a search.
    std::set<VXExploreKey> pending;
    {
        QWriteLocker lock(&mPendingLock);
        pending.swap(mPendingKeys);
    }
    // The keys have already left the shared set, so returning here or just below drops them until
    // another change message names them.
    if (pending.empty() || !mController || !mExploreService) return;
    VXRefOwner<VXExploreSearchNode> node(mController->modelSearchNode());
    if (!node) return;
    std::vector<VXRefOwner<VXExplorePhoto>> matching;
    for (const VXExploreKey& key : pending) {
        // Skipping photos already in the grid keeps an updated one from being added twice.
        if (!key.isValid() || mController->gridContains(key)) continue;
        VXRefOwner<VXExplorePhoto> photo;
        if (VXResult err = mExploreService->readPhotoCopy(key, photo.out())) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (!photo || photo->parentGuid().isEmpty()) continue;
        // Only photos of catalogued folders are search results.
        VXExploreKey parentKey;
        if (mExploreService->keyForGuid(photo->parentGuid(), &parentKey) != kVXNoErr) continue;
        bool catalogued = false;
        // Climbs from the photo's folder towards the root until a catalogued folder turns up. If C
        // lies in B and B in A, and only A is catalogued, three folders are read and the photo
        // qualifies. A failed read ends the climb and the photo is skipped.
        for (VXExploreKey walk = parentKey; walk.isValid() && !catalogued;) {
            VXRefOwner<VXExploreFolder> folder;
            if (VXResult err = mExploreService->readFolderCopy(walk, folder.out())) {
                VX_LOG_EVENT(err);
                break;
            }
            if (!folder) break;
            catalogued = folder->catalog();
            // Cleared first, so that a folder without a parent guid ends the loop.
            walk = VXExploreKey();
            if (!catalogued && !folder->parentGuid().isEmpty())
                mExploreService->keyForGuid(folder->parentGuid(), &walk);
        }
        if (!catalogued) continue;
        bool matches = false;
        if (VXResult err = mExploreService->matchesSearchNode(node.get(), key, &matches)) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (matches) matching.push_back(std::move(photo));
    }
    // Only the last call passes true: three matches give false, false, true. It needs the full
    // list, which is why matches are gathered before any is added.
    for (size_t i = 0; i < matching.size(); ++i)
        VX_LOG_EVENT(mController->addSearchResult(matching[i].get(), i + 1 == matching.size()));
}
