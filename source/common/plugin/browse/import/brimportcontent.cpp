/*
 * Keeps the reference-counted items of an import source and the queue an import works through.
 * Each container takes a reference on an item it stores and gives it back when cleared or
 * destroyed, so items outlive the caller's own list. The content's list, key index and checked
 * count change together under one mutex, which keeps the count right without recounting.
 */
#include "brimportcontent.h"

#include "brimportsourcemanager.h"

BRImportContent::~BRImportContent() {
    clear();
}

void BRImportContent::addItems(const QList<BRImportItem*>& items) {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : items) {
        // A repeated key is skipped before AddRef, so the first item of a key wins and no
        // reference is left over.
        if (!item || mIndex.contains(item->key)) continue;
        item->AddRef();
        mIndex.insert(item->key, item);
        mItems << item;
        if (item->checked) ++mCheckedCount;
    }
}

void BRImportContent::clear() {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems)
        item->Release();
    mItems.clear();
    mIndex.clear();
    mCheckedCount = 0;
}

void BRImportContent::items(QList<BRImportItem*>* out) {
    if (!out) return;
    QMutexLocker lock(&mLock);
    *out = mItems;
}

BRImportItem* BRImportContent::itemForKey(const QString& key) {
    QMutexLocker lock(&mLock);
    BRImportItem* item = mIndex.value(key);
    if (item) item->AddRef();
    return item;
}

bool BRImportContent::contains(const QString& key) {
    QMutexLocker lock(&mLock);
    return mIndex.contains(key);
}

int32_t BRImportContent::checkedCount() {
    QMutexLocker lock(&mLock);
    return mCheckedCount;
}

void BRImportContent::checkAll() {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems)
        item->checked = true;
    mCheckedCount = int32_t(mItems.size());
}

void BRImportContent::checkNone() {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems)
        item->checked = false;
    mCheckedCount = 0;
}

void BRImportContent::setItemsChecked(const QStringList& keys, bool checked) {
    QMutexLocker lock(&mLock);
    for (const QString& key : keys) {
        BRImportItem* item = mIndex.value(key);
        if (!item || item->checked == checked) continue;
        item->checked = checked;
        mCheckedCount += checked ? 1 : -1;
    }
}

void BRImportContent::setDoNotImportDuplicates(bool exclude) {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems) {
        // With exclude true, an item imported before that is checked matches and flips to
        // unchecked, count -1; with false, an unchecked one flips back, count +1.
        if (!item->alreadyImported || item->checked != exclude) continue;
        item->checked = !exclude;
        mCheckedCount += exclude ? -1 : 1;
    }
}

BRImportQueue::~BRImportQueue() {
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems)
        item->Release();
    mItems.clear();
}

void BRImportQueue::setItems(const QList<BRImportItem*>& items) {
    QMutexLocker lock(&mLock);
    if (items == mItems) return;
    // The new items are referenced before the old ones are released: an item in both lists could
    // otherwise drop to zero references and be destroyed in between.
    for (BRImportItem* item : items)
        if (item) item->AddRef();
    for (BRImportItem* item : mItems)
        item->Release();
    mItems.clear();
    for (BRImportItem* item : items)
        if (item) mItems << item;
}

void BRImportQueue::checkedKeys(QStringList* keys) {
    if (!keys) return;
    keys->clear();
    QMutexLocker lock(&mLock);
    for (BRImportItem* item : mItems)
        if (item->checked) keys->append(item->key);
}

BRImportItem* BRImportQueue::takeItem(const QString& key) {
    QMutexLocker lock(&mLock);
    // No Release here: the reference the queue held passes to the caller.
    for (int i = 0; i < mItems.size(); ++i)
        if (mItems[i]->key == key) return mItems.takeAt(i);
    return nullptr;
}
