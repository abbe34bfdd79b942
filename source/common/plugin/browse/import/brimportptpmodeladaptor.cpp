/*
 * Answers the grid's questions about one open source. openSource obtains the content object from
 * the manager, and most queries look an item up there by key, read a field and release the item.
 * New files come from the manager's queue through takeNewItems, while allKeys and createScene walk
 * the whole content. imageForItem scales the preview stored in an item, or asks the manager to
 * fetch it; the callback set with setItemChangedCallback later tells that it has arrived.
 */
#include "brimportptpmodeladaptor.h"

#include <algorithm>

#include "brimportcontent.h"
#include "brimportsourcemanager.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtUtils.h"

BRImportPtpModelAdaptor::BRImportPtpModelAdaptor(BRImportSourceManagerLinux* manager,
                                                 IBRImportDialogController* dialog)
    : mManager(manager), mDialog(dialog) {
    // The model holds its own reference to the manager, given back in the destructor after
    // closeSource has made its last call on it.
    if (mManager) mManager->AddRef();
}

BRImportPtpModelAdaptor::~BRImportPtpModelAdaptor() {
    closeSource();
    if (mManager) mManager->Release();
}

VXResult BRImportPtpModelAdaptor::openSource(const QString& sourceId) {
    // The id is set again only after a successful open. A failed one leaves it empty, so
    // takeNewItems finds nothing and closeSource does not close a source that was not opened.
    mSourceId.clear();
    if (!mManager) return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
    mScaled.clear();
    mScaledOrder.clear();
    // Forgetting the requests lets the previews of the new source be asked for, even where its
    // keys equal earlier ones.
    mRequested.clear();
    mThumbnailSize = QSize();
    const VXResult err = mManager->openSource(sourceId);
    // Kept for readStopped, through which the polling controller learns of the failure.
    mOpenResult = err;
    if (err == kVXErrCancelled) return err;
    if (err) return VXLogEvent(err, __FILE__, __LINE__);
    mSourceId = sourceId;
    if (mContent) mContent->Release();
    // The model owns this reference and releases it in closeSource or at the next successful open.
    mContent = mManager->contentForSource(sourceId);
    return kVXNoErr;
}

void BRImportPtpModelAdaptor::closeSource() {
    if (mContent) mContent->Release();
    mContent = nullptr;
    if (mManager && !mSourceId.isEmpty()) mManager->closeSource(mSourceId);
    mSourceId.clear();
}

VXResult BRImportPtpModelAdaptor::takeNewItems(QList<VXExploreKey>* added) {
    added->clear();
    const bool exclude = mDialog && mDialog->doNotImportDuplicates();
    // Having no open source is not an error here: the list stays empty and the caller sees that
    // nothing is new.
    if (mSourceId.isEmpty()) return kVXNoErr;
    if (!mManager) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    QStringList keys;
    const VXResult err = mManager->takeFoundItems(mSourceId, &keys, exclude);
    for (const QString& k : keys)
        added->append(keyOf(k));
    return err;
}

void BRImportPtpModelAdaptor::sortKeysByName(QList<VXExploreKey>* keys) {
    if (!mContent) return;
    // The names are gathered first, so each item is looked up and released once instead of at
    // every comparison of the sort.
    QHash<QString, QString> names;
    for (const VXExploreKey& k : *keys)
        if (BRImportItem* item = mContent->itemForKey(k.value())) {
            names.insert(k.value(), item->fileName);
            item->Release();
        }
    std::sort(keys->begin(), keys->end(), [&](const VXExploreKey& a, const VXExploreKey& b) {
        const auto na = names.constFind(a.value()), nb = names.constFind(b.value());
        if (na == names.cend() || nb == names.cend()) return false;
        // The swapped arguments give the descending order: IMG_10 comes before IMG_9, as the
        // numbers are compared by value.
        return NaturalStringCaseInsensitiveCompareLessThan(*nb, *na);
    });
}

QList<VXExploreKey> BRImportPtpModelAdaptor::allKeys() {
    QList<VXExploreKey> out;
    if (!mContent) return out;
    QList<BRImportItem*> items;
    mContent->items(&items);
    // Other kinds, such as folders, get no cell in this flat grid; createScene applies the same
    // filter.
    for (BRImportItem* i : items)
        if (i->kind == BRImportItem::kPhoto || i->kind == BRImportItem::kVideo) out << keyOf(i->key);
    return out;
}

bool BRImportPtpModelAdaptor::hasFoundItems() {
    return mManager && mManager->hasFoundItems();
}

bool BRImportPtpModelAdaptor::readStopped(VXResult* result) {
    if (result) *result = mOpenResult;
    // A source that did not open reads nothing: the read is over with the
    // open's code (the grid's reading progress ends and the dialog hears it).
    if (mOpenResult != kVXNoErr) return true;
    // The manager may replace the value stored above with the code of the read itself. Without a
    // manager the read counts as stopped.
    return !mManager || mManager->readStopped(mSourceId, result);
}

bool BRImportPtpModelAdaptor::itemChecked(const VXExploreKey& key) {
    // The lookup returns a reference that must be released, here and in the similar methods below.
    // An unknown key counts as unchecked.
    BRImportItem* item = mContent ? mContent->itemForKey(key.value()) : nullptr;
    const bool checked = item && item->checked;
    if (item) item->Release();
    return checked;
}

bool BRImportPtpModelAdaptor::itemAlreadyImported(const VXExploreKey& key) {
    BRImportItem* item = mContent ? mContent->itemForKey(key.value()) : nullptr;
    const bool imported = item && item->alreadyImported;
    if (item) item->Release();
    return imported;
}

VXResult BRImportPtpModelAdaptor::setItemsChecked(const QList<VXExploreKey>& keys, bool checked) {
    if (!mContent) return kVXErrNotFound;
    QStringList values;
    for (const VXExploreKey& k : keys)
        values << k.value();
    mContent->setItemsChecked(values, checked);
    return kVXNoErr;
}

VXResult BRImportPtpModelAdaptor::checkAll() {
    if (!mContent) return kVXErrNotFound;
    mContent->checkAll();
    return kVXNoErr;
}

VXResult BRImportPtpModelAdaptor::checkNone() {
    if (!mContent) return kVXErrNotFound;
    mContent->checkNone();
    return kVXNoErr;
}

VXResult BRImportPtpModelAdaptor::setDoNotImportDuplicates(bool exclude) {
    if (!mContent) return kVXErrNotFound;
    mContent->setDoNotImportDuplicates(exclude);
    return kVXNoErr;
}

int32_t BRImportPtpModelAdaptor::checkedCount() {
    return mContent ? mContent->checkedCount() : 0;
}

void BRImportPtpModelAdaptor::setItemChangedCallback(ItemChangedCallback callback) {
    mItemChanged = std::move(callback);
    if (!mManager) return;
    if (!mItemChanged) {
        // The manager's callback is removed too, so it keeps no copy of the old function.
        mManager->setItemDataCallback({});
        return;
    }
    // The lambda owns a copy and does not capture this, so the data thread does not touch
    // mItemChanged while another thread replaces it.
    const ItemChangedCallback copy = mItemChanged;
    mManager->setItemDataCallback([copy](const QString&, BRImportItem* item) {
        if (item) copy(keyOf(item->key));
    });
}

bool BRImportPtpModelAdaptor::isContainer(const VXExploreKey& key) {
    BRImportItem* item = mContent ? mContent->itemForKey(key.value()) : nullptr;
    const bool folder = item && item->kind == BRImportItem::kFolder;
    if (item) item->Release();
    return folder;
}

VXResult BRImportPtpModelAdaptor::createScene(const VXExploreKey&, TessolBrowserControllerScene** scene) {
    *scene = new TessolBrowserControllerScene();
    // The scene is already allocated at this point, so the caller receives an empty one together
    // with the error.
    if (!mContent) return kVXErrNotFound;
    QList<BRImportItem*> items;
    mContent->items(&items);
    for (BRImportItem* i : items) {
        if (i->kind != BRImportItem::kPhoto && i->kind != BRImportItem::kVideo) continue;
        auto* file = new TessolBrowserModelItemFile();
        file->setKey(keyOf(i->key));
        file->setCheckboxEnabled(true);
        (*scene)->push_back(file);
        // Gives up the reference held since creation, now that the file has been put into the
        // scene.
        file->Release();
    }
    return kVXNoErr;
}

QImage BRImportPtpModelAdaptor::imageForItem(const VXExploreKey& key, TessolBrowserRenderContext*,
                                             const QSize& cellSize, bool) {
    // The cache holds images for one cell size at a time, as its keys do not include the size.
    if (cellSize != mThumbnailSize) {
        mScaled.clear();
        mScaledOrder.clear();
        mThumbnailSize = cellSize;
    }
    const auto hit = mScaled.constFind(key.value());
    if (hit != mScaled.cend()) return *hit;
    if (!mManager || !mContent) return {};
    BRImportItem* found = mContent->itemForKey(key.value());
    // An item that is neither photo nor video gives null here, yet found still holds a reference
    // that has to be released.
    auto* item = dynamic_cast<BRImportPhotoOrVideo*>(found);
    if (!item) {
        if (found) found->Release();
        VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        return {};
    }
    QImage thumbnail;
    {
        // The data thread stores the preview under this lock. Copying a QImage only shares its
        // pixels, so the lock is held briefly and the scaling happens outside it.
        QMutexLocker lock(&item->lock);
        thumbnail = item->thumbnail;
    }
    // Asked of the device once per item: a file without a preview would
    // otherwise be fetched again at every redraw.
    if (thumbnail.isNull() && !mRequested.contains(key.value())) {
        mRequested.insert(key.value());
        mManager->requestThumbnail(item);
    }
    item->Release();
    // Nothing is cached for a missing preview, so a later redraw looks at the item again and finds
    // the preview once it has arrived.
    if (thumbnail.isNull() || !cellSize.isValid()) return {};
    // The proportions are kept, so the result may be smaller than the cell: a 160 x 120 preview in
    // a 200 x 200 cell becomes 200 x 150.
    const QImage scaled = thumbnail.scaled(cellSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mScaled.insert(key.value(), scaled);
    mScaledOrder.append(key.value());
    // Eviction follows the order of insertion, not of last use: a cache hit above does not renew
    // an image's place.
    while (mScaledOrder.size() > mCacheLimit)
        mScaled.remove(mScaledOrder.takeFirst());
    return scaled;
}

QString BRImportPtpModelAdaptor::labelForItem(const VXExploreKey& key, TessolBrowserLabelType) {
    BRImportItem* item = mContent ? mContent->itemForKey(key.value()) : nullptr;
    // The name is copied before the item is released; an unknown key gives an empty label.
    const QString name = item ? item->fileName : QString();
    if (item) item->Release();
    return name;
}
