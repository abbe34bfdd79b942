#pragma once
// The base of every row the layer tree shows: documents (kind 1), their
// layers (kind 2) and the smart items of a smart layer (kind 3). Items are
// reference counted; a child keeps a plain pointer to its parent, which owns
// it.

#include <QIcon>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"

class SXTreeItem : public CBaseCore {
public:
    enum : int32_t { kItemDocument = 1, kItemLayer = 2, kItemSmartItem = 3 };

    virtual int32_t childCount() const = 0;
    virtual SXTreeItem* parentItem() const { return mParentItem; }
    virtual void setParentItem(SXTreeItem* parent) { mParentItem = parent; }
    virtual SXTreeItem* childAt(int32_t index) const = 0;
    virtual QString name() const { return QString(); }
    // The name, with " - Smart Layer" for a smart item of the tree.
    virtual QString displayText() const;
    virtual QIcon icon() const { return QIcon(); }
    virtual bool isDocumentItem() const { return false; }
    // The child's index (first match) and found true; -1 and false when it
    // is not a child. `found` may be null.
    virtual int32_t indexOfChild(const SXTreeItem* child, bool* found) const {
        if (found) *found = false;
        return -1;
    }
    virtual bool isVisible() const { return true; }
    virtual QIcon secondaryIcon() const { return QIcon(); }
    virtual int32_t itemKind() const { return mItemKind; }
    virtual bool isSmart() const { return false; }

protected:
    explicit SXTreeItem(int32_t kind) : mItemKind(kind) {}
    ~SXTreeItem() override = default;

    SXTreeItem* mParentItem = nullptr;
    int32_t mItemKind;
};
