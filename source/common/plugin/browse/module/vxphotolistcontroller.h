#pragma once
// An ordered list of photo files kept outside the browse grid (the recent
// photos, the photos opened for editing outside the catalog). The first
// entry is the most recent. The controller turns its list into a catalog
// result view that a filmstrip leader shows, and owns the browse model
// that makes the thumbnails.
//
// A list may have a capacity (at capacity the last entry makes room for a
// new one at the front) and a file watcher (each entry's file is watched
// while it is in the list).
//
// GUI thread only; the model does its own threading.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRModelAdaptor;
class QFileSystemWatcher;
class VXExploreResultView;
class VXImageCacheParams;
class VXPhotoListItem;

class VXPhotoListController {
public:
    // Deactivates and shuts the model down (waits for its requests),
    // releases the result view and every entry.
    virtual ~VXPhotoListController();
    VXPhotoListController(const VXPhotoListController&) = delete;
    VXPhotoListController& operator=(const VXPhotoListController&) = delete;

    // Appends an entry per key in order (keys whose entry is not valid, a
    // missing file, are left out), then rebuilds the result view (unless
    // rebuildView is false). A key that fails to initialise stops the load
    // with its code; the entries added before it stay and the result view
    // still shows them. At capacity, keys that do not fit are not loaded.
    VXResult load(const QList<VXExploreKey>& keys, bool rebuildView = true);
    // Puts a key at the front and rebuilds the result view; added tells
    // whether it was put in. A key already in the list stays where it is
    // (0, not added); an entry that is not valid is not put in and takes no
    // entry's place.
    VXResult addToFront(const VXExploreKey& key, bool* added);
    // Remove the first entry with the key or path text, then rebuild the
    // result view (also when nothing was removed).
    VXResult removeKey(const VXExploreKey& key);
    VXResult removePath(const QString& path);
    // Removes the entries whose file no longer exists, rebuilding the result
    // view after each; true when there were any.
    bool removeMissing();

    bool contains(const VXExploreKey& key) const;
    // The path text of the entry with the key, or an empty text.
    QString pathForKey(const VXExploreKey& key) const;
    int32_t count() const { return int32_t(mItems.size()); }
    QList<VXExploreKey> keys() const;
    // Not retained for the caller; null out of range.
    VXPhotoListItem* itemAt(int32_t index) const;

    // List primitives: insertAt adds a reference to the entry (and watches
    // its file); dropLast takes the last entry out and releases it. Neither
    // rebuilds the result view.
    void insertAt(int32_t index, VXPhotoListItem* entry);
    void append(VXPhotoListItem* entry) { insertAt(count(), entry); }
    void dropLast();

    // What the filmstrip side reads: the result view over the list (not
    // retained for the caller; null before the first rebuild) and the
    // browse model of the thumbnails.
    VXExploreResultView* resultView() const { return mResultView; }
    BRModelAdaptor* model() const { return mModel.get(); }
    // Replaces the result view (retained; null clears it).
    void setResultView(VXExploreResultView* view);
    // A new result view over the entries in list order.
    VXResult rebuildResultView();

    // 0: no capacity.
    int32_t capacity() const { return mCapacity; }
    QFileSystemWatcher* fileWatcher() const { return mWatcher; }

protected:
    // capacity 0: none; watcher (not owned, may be null): the files of the
    // entries are watched; cacheParams: the image-cache parameters of the
    // thumbnails (retained by the model; may be null). Sets the model up.
    VXPhotoListController(int32_t capacity, QFileSystemWatcher* watcher, VXImageCacheParams* cacheParams);
    // A new, empty entry of the list's kind (one reference).
    virtual VXPhotoListItem* createItem() const = 0;
    // Releases every entry and empties the list (result view unchanged).
    void releaseAll();

private:
    // Takes the entry at index out (unwatching its file) and releases it.
    void takeAt(int32_t index);
    int32_t indexOfKey(const VXExploreKey& key) const;

    QList<VXPhotoListItem*> mItems;
    VXExploreResultView* mResultView = nullptr;
    std::unique_ptr<BRModelAdaptor> mModel;
    QFileSystemWatcher* mWatcher = nullptr;
    int32_t mCapacity = 0;
};
