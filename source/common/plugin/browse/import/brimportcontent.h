#pragma once
// What an open import source offers, and the queue an import takes its
// items from.
//
// BRImportContent holds a source's items in the order they were added,
// at most one per key, with the count of those checked for import; the
// check marks change only through it, under its lock. BRImportQueue is the
// list one import of the source works through: a copy of the content's
// items taken when the import is prepared.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "vx/core/CBaseCore.h"

class BRImportItem;

class BRImportContent : public CBaseCore {
public:
    BRImportContent() = default;

    // Adds the items whose keys it does not hold yet (one reference each).
    void addItems(const QList<BRImportItem*>& items);
    // Releases every item.
    void clear();
    // The items in order; no references taken (valid while the content
    // holds them).
    void items(QList<BRImportItem*>* out);
    // The item of a key, with one reference for the caller; null when none.
    BRImportItem* itemForKey(const QString& key);
    bool contains(const QString& key);
    int32_t checkedCount();
    void checkAll();
    void checkNone();
    // Unknown keys are left alone.
    void setItemsChecked(const QStringList& keys, bool checked);
    // True: every checked item imported before is unchecked; false: every
    // unchecked one imported before is checked again.
    void setDoNotImportDuplicates(bool exclude);

protected:
    ~BRImportContent() override;

private:
    QMutex mLock;
    QList<BRImportItem*> mItems;         // one reference each
    QMap<QString, BRImportItem*> mIndex; // the item of each key
    int32_t mCheckedCount = 0;
};

class BRImportQueue {
public:
    explicit BRImportQueue(const QString& sourceId) : mSourceId(sourceId) {}
    ~BRImportQueue();
    BRImportQueue(const BRImportQueue&) = delete;
    BRImportQueue& operator=(const BRImportQueue&) = delete;

    const QString& sourceId() const { return mSourceId; }
    // Takes the list as its contents, one reference on each item.
    void setItems(const QList<BRImportItem*>& items);
    // The keys of the checked items, in queue order.
    void checkedKeys(QStringList* keys);
    // Removes the first item of the key and hands over the queue's
    // reference; null when no item has it.
    BRImportItem* takeItem(const QString& key);

private:
    QString mSourceId;
    QMutex mLock;
    QList<BRImportItem*> mItems; // one reference each
};
