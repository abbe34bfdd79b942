#pragma once
// The nodes of the albums tree. One node stands for one album item of the
// catalog (the invisible root for none); it holds its item, its children in
// display order (one reference each) and its icon, answers the model's
// questions for its row and orders its children. Album nodes also carry the
// album's cloud-publish state (IAlbumPublish) behind the row's badge.
//
// The parent link is a plain pointer: a node is owned by its parent (and by
// the model's lookup map), never the other way round, so a replaced tree
// goes away without reference cycles. GUI thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXExploreKey.h"

class BRAlbumsPaneModel;
class VXExploreBaseItem;

// The publish state of an album row.
class IAlbumPublish {
public:
    virtual ~IAlbumPublish() = default;
    virtual int32_t itemType() const = 0;
    virtual void setPublished(bool published) = 0;
    virtual bool isPublished() const = 0;
    virtual void setSyncing(bool syncing) = 0;
    virtual bool isSyncing() const = 0;
    virtual void setAlternateBadge(bool alternate) = 0;
    virtual bool alternateBadge() const = 0;
    virtual void startAnimation() = 0;
    virtual void advanceAnimation() = 0;
    virtual void stopAnimation() = 0;
    virtual int32_t animationFrame() const = 0;
    virtual bool isAnimating() const = 0;
    virtual int32_t badge() const = 0;
    virtual int32_t syncingBits() const = 0;
    virtual int32_t hoverBadge() const = 0;
    virtual bool hasHoverBadge() const = 0;
    virtual bool isStaticAlbum() const = 0;
};

class BRAlbumsPaneModelNode : public CBaseCore {
public:
    // Roles the rows answer beside Qt's.
    enum Role : int {
        kRoleAnimating = 267,  // bool: the badge animates
        kRoleKind = 269,       // int: 1 static album, 2 smart album, 3 date album, 0 other
        kRoleChildCount = 270, // int
    };

    // The model supplies icons and row indexes; the parent gains no child by
    // this (addChild does that).
    BRAlbumsPaneModelNode(BRAlbumsPaneModel* model, BRAlbumsPaneModelNode* parent);

    virtual Qt::ItemFlags flags() const = 0;
    // Takes a reference to the item and releases the old one; the icon
    // follows the item's type. A null item is stored and the icon kept.
    virtual void setItem(VXExploreBaseItem* item);
    virtual QVariant data(int role) const = 0;
    virtual VXExploreKey key() const;
    virtual QString guid() const;
    virtual QString name() const;
    virtual IAlbumPublish* publishInterface() { return nullptr; }
    // The pane selected the row (album nodes keep nothing of it).
    virtual void rememberSelection() {}
    virtual bool canDelete() const { return true; }
    virtual bool canRename() const { return true; }
    virtual bool isNotDateAlbum() const { return true; }
    virtual bool canMoveToTop() const { return false; }
    // Puts a list of children in this node's display order.
    virtual void sortChildren(QList<BRAlbumsPaneModelNode*>& children) const;

    VXExploreBaseItem* item() const { return mItem; }
    BRAlbumsPaneModel* model() const { return mModel; }
    BRAlbumsPaneModelNode* parent() const { return mParent; }
    void setParent(BRAlbumsPaneModelNode* parent) { mParent = parent; }
    QIcon icon() const { return mIcon; }

    // Inserts the child at its sorted row (rows announced to the model);
    // null is ignored.
    void addChild(BRAlbumsPaneModelNode* child);
    // Appends a child already in display order, announcing nothing (a
    // build inside the model's reset).
    void appendBuiltChild(BRAlbumsPaneModelNode* child);
    // Takes the child out (rows announced); null or a stranger is ignored.
    void removeChild(BRAlbumsPaneModelNode* child);
    // Moves a child whose name changed to its sorted row (a row move).
    void resortChild(BRAlbumsPaneModelNode* child);
    BRAlbumsPaneModelNode* childAt(int row) const;
    int childCount() const { return mChildren.size(); }
    int rowOfChild(const BRAlbumsPaneModelNode* child) const;
    int row() const;
    QList<VXExploreKey> childKeys() const;
    const QList<BRAlbumsPaneModelNode*>& children() const { return mChildren; }
    // Releases every child, depth first (a replaced tree).
    void detachChildren();

protected:
    ~BRAlbumsPaneModelNode() override;

    VXExploreBaseItem* mItem = nullptr;
    BRAlbumsPaneModel* mModel = nullptr;
    BRAlbumsPaneModelNode* mParent = nullptr;
    QIcon mIcon;
    QList<BRAlbumsPaneModelNode*> mChildren;
};

// A static album, a smart album that is not a date album, or the root.
class BRAlbumsPaneModelAlbumNode : public BRAlbumsPaneModelNode, public IAlbumPublish {
public:
    BRAlbumsPaneModelAlbumNode(BRAlbumsPaneModel* model, BRAlbumsPaneModelNode* parent);

    Qt::ItemFlags flags() const override;
    QVariant data(int role) const override;
    IAlbumPublish* publishInterface() override { return this; }
    bool canMoveToTop() const override { return true; }
    bool isNotDateAlbum() const override;

    // IAlbumPublish
    int32_t itemType() const override;
    void setPublished(bool published) override;
    bool isPublished() const override { return mPublished; }
    void setSyncing(bool syncing) override { mSyncing = syncing; }
    bool isSyncing() const override { return mSyncing; }
    void setAlternateBadge(bool alternate) override;
    bool alternateBadge() const override { return mAlternateBadge; }
    void startAnimation() override;
    void advanceAnimation() override;
    void stopAnimation() override;
    int32_t animationFrame() const override { return mAnimationFrame; }
    bool isAnimating() const override { return mAnimating; }
    int32_t badge() const override;
    int32_t syncingBits() const override { return mSyncing ? 128 : 0; }
    int32_t hoverBadge() const override;
    bool hasHoverBadge() const override { return false; }
    bool isStaticAlbum() const override;

private:
    bool mPublished = false;
    bool mSyncing = false;
    bool mAnimating = false;
    int32_t mAnimationFrame = 0;
    bool mAlternateBadge = false;
};

// A date album of the smart-albums pane: the "Date" album itself (level 1)
// or one of its year (2), month (3) or day (4) albums. Its date key is
// year * 65536 + month * 256 + day (0 for Date; a year has month and day 0,
// a month day 0), taken from the album's capture-date range read in local
// time. Date rows are chosen but never moved, renamed, deleted or dropped
// on, and carry no publish state. Years stand newest first, months and
// days in calendar order.
class BRAlbumsPaneModelDateAlbumNode : public BRAlbumsPaneModelNode {
public:
    BRAlbumsPaneModelDateAlbumNode(BRAlbumsPaneModel* model, BRAlbumsPaneModelNode* parent, int32_t level);

    Qt::ItemFlags flags() const override;
    QVariant data(int role) const override;
    // Also reads the date key from the item's search.
    void setItem(VXExploreBaseItem* item) override;
    // Remembers the album and its date key in the settings.
    void rememberSelection() override;
    bool canDelete() const override { return false; }
    bool canRename() const override { return false; }
    bool isNotDateAlbum() const override { return false; }
    void sortChildren(QList<BRAlbumsPaneModelNode*>& children) const override;

    int32_t dateKey() const { return mDateKey; }
    int32_t level() const { return mLevel; }
    // The key of a capture-date range's first day in local time; 0 for an
    // item without one.
    static int32_t dateKeyOfItem(VXExploreBaseItem* item, int32_t level);

private:
    int32_t mDateKey = 0;
    int32_t mLevel = 1;
};
