/*
 * Keeps an ordered list of reference-counted photo entries and mirrors their keys into a result
 * view. Entries come in through insertAt and go out through takeAt, so references and file
 * watching change together with the list. The result view is a snapshot that lags behind the list
 * until rebuildResultView replaces it. The watcher is borrowed and must outlive the controller,
 * because the destructor still takes files out of it.
 */
#include "vxphotolistcontroller.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include "brmodeladaptor.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vxphotolistitem.h"

namespace {

// The model's sort type for a list kept in its own order.
constexpr int32_t kListSortType = 8;

} // namespace

VXPhotoListController::VXPhotoListController(int32_t capacity, QFileSystemWatcher* watcher,
                                             VXImageCacheParams* cacheParams)
    : mModel(std::make_unique<BRModelAdaptor>()), mWatcher(watcher), mCapacity(capacity) {
    mModel->setIsBrowser(true);
    mModel->setSortType(kListSortType);
    mModel->resetOptions(0);
    mModel->readLoggingOption(VXConfig::sharedInstance());
    // The browse grid shows a folder's first photo by preference; these
    // lists hold photos only.
    mModel->setShowFirstSubPhoto(false);
    mModel->setImageCacheParams(cacheParams);
    mModel->activate();
}

VXPhotoListController::~VXPhotoListController() {
    // The model is stopped first, while the result view and the entries still exist.
    mModel->deactivate();
    mModel->shutdown();
    setResultView(nullptr);
    releaseAll();
}

VXResult VXPhotoListController::load(const QList<VXExploreKey>& keys, bool rebuildView) {
    VXResult result = kVXNoErr;
    for (const VXExploreKey& key : keys) {
        // The list holds the most recent first: keys past the capacity are
        // older than every entry and do not push one out.
        if (mCapacity > 0 && count() >= mCapacity) break;
        // An invalid entry uses up no room: with capacity 3 and two entries, loading an invalid
        // key and then two valid ones appends the first valid key and stops before the second.
        VXPhotoListItem* entry = createItem();
        result = entry->init(key);
        if (result == kVXNoErr && entry->isValid()) append(entry);
        // The list holds its own reference from insertAt, so this gives up only the one from
        // createItem; an entry that was not appended is let go here.
        entry->Release();
        if (result != kVXNoErr) break;
    }
    // The view follows the list also after a failure, so it shows the
    // entries that were added.
    if (rebuildView) {
        const VXResult err = rebuildResultView();
        if (result == kVXNoErr) result = err;
    }
    return result;
}

VXResult VXPhotoListController::addToFront(const VXExploreKey& key, bool* added) {
    if (added) *added = false;
    // This return and the one after a failed init leave both the list and the result view as they
    // were.
    if (contains(key)) return kVXNoErr;
    VXPhotoListItem* entry = createItem();
    const VXResult err = entry->init(key);
    if (err != kVXNoErr) {
        entry->Release();
        return err;
    }
    const bool valid = entry->isValid();
    // With capacity 3 and entries A, B, C, a valid D drops C and gives D, A, B.
    if (valid) {
        // Only an entry that goes in takes the last one's place.
        if (mCapacity > 0 && count() >= mCapacity) dropLast();
        insertAt(0, entry);
    }
    entry->Release();
    const VXResult rebuilt = rebuildResultView();
    if (rebuilt == kVXNoErr && added) *added = valid;
    return rebuilt;
}

VXResult VXPhotoListController::removeKey(const VXExploreKey& key) {
    const int32_t index = indexOfKey(key);
    if (index >= 0) takeAt(index);
    return rebuildResultView();
}

VXResult VXPhotoListController::removePath(const QString& path) {
    for (int32_t i = 0; i < count(); ++i) {
        // The texts must match exactly. The loop ends at the first match, as takeAt shifts the
        // later indexes.
        if (mItems[i]->path().toString() == path) {
            takeAt(i);
            break;
        }
    }
    return rebuildResultView();
}

bool VXPhotoListController::removeMissing() {
    // Keys are gathered first because removeKey changes mItems, which must not happen while the
    // loop walks it. A key held by two missing entries is gathered twice, so both go.
    QList<VXExploreKey> missing;
    for (VXPhotoListItem* entry : mItems)
        if (!QFileInfo::exists(entry->path().toString())) missing.append(entry->key());
    for (const VXExploreKey& key : missing)
        removeKey(key);
    return !missing.isEmpty();
}

bool VXPhotoListController::contains(const VXExploreKey& key) const {
    return indexOfKey(key) >= 0;
}

QString VXPhotoListController::pathForKey(const VXExploreKey& key) const {
    const int32_t index = indexOfKey(key);
    return index >= 0 ? mItems[index]->path().toString() : QString();
}

QList<VXExploreKey> VXPhotoListController::keys() const {
    QList<VXExploreKey> keys;
    for (VXPhotoListItem* entry : mItems)
        keys.append(entry->key());
    return keys;
}

VXPhotoListItem* VXPhotoListController::itemAt(int32_t index) const {
    return index >= 0 && index < count() ? mItems[index] : nullptr;
}

void VXPhotoListController::insertAt(int32_t index, VXPhotoListItem* entry) {
    if (!entry) return;
    entry->AddRef();
    // An index outside the list is clamped: in a list of three, -2 becomes 0 and 9 becomes 3.
    mItems.insert(qBound(0, index, count()), entry);
    if (!mWatcher) return;
    VXPhotoLocation* location = entry->location();
    const QString path = location ? location->path().toString() : QString();
    // QFileSystemWatcher cannot watch a file that does not exist; such an entry is listed but not
    // watched.
    if (!path.isEmpty() && QFileInfo::exists(path)) mWatcher->addPath(path);
}

void VXPhotoListController::dropLast() {
    if (!mItems.isEmpty()) takeAt(count() - 1);
}

// The index must be in range; the callers make sure of it before the call.
void VXPhotoListController::takeAt(int32_t index) {
    VXPhotoListItem* entry = mItems.takeAt(index);
    const QString path = entry->path().toString();
    // The watcher stops watching a deleted file by itself, so the path may already be gone from
    // it.
    if (mWatcher && mWatcher->files().contains(path)) mWatcher->removePath(path);
    // Gives back the reference taken in insertAt; the entry may be destroyed here, so its path is
    // read before.
    entry->Release();
}

int32_t VXPhotoListController::indexOfKey(const VXExploreKey& key) const {
    for (int32_t i = 0; i < count(); ++i)
        if (mItems[i]->key() == key) return i;
    return -1;
}

void VXPhotoListController::releaseAll() {
    // Entries leave the watcher with the list.
    while (!mItems.isEmpty())
        dropLast();
}

void VXPhotoListController::setResultView(VXExploreResultView* view) {
    // Retaining the new view before releasing the old one keeps the object alive when both are the
    // same.
    if (view) view->AddRef();
    if (mResultView) mResultView->Release();
    mResultView = view;
}

VXResult VXPhotoListController::rebuildResultView() {
    auto* view = new VXExploreResultView();
    view->setSortedResultList(keys());
    setResultView(view);
    // setResultView has retained the view, so the reference from its creation is given up here and
    // the controller holds the remaining one.
    view->Release();
    return kVXNoErr;
}
