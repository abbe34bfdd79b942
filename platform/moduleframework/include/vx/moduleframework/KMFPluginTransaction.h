#pragma once
// The record of one edit run's files: which files the run was started with
// and which of them were completed, with the path each became. The plug-in
// manager makes it when an edit run begins, marks items as documents are
// saved or closed, and hands it to the browse module when the run returns
// there. Reference counted; GUI thread only.

#include <QList>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXQtPath.h"

class KMFPluginTransaction : public CBaseCore {
public:
    struct Item {
        VXQtPath original; // the file the run started with
        VXQtPath result;   // what it became; empty until completed
        bool completed = false;
    };

    KMFPluginTransaction() = default;

    // Appends one item per file (files already in the transaction are not
    // added twice).
    void addFiles(const QList<VXQtPath>& files);
    // Marks the item of an original file completed with its result; false
    // when no item has that original.
    bool updateItemCompleted(const VXQtPath& original, const VXQtPath& result);
    int numItems() const { return mItems.size(); }
    // The item at an index; false (and the item untouched) out of range.
    bool itemAtIndex(int index, Item* item) const;
    // The run ended without completing any of its files.
    bool canceled() const;

protected:
    ~KMFPluginTransaction() override = default;

private:
    QList<Item> mItems;
};
