#pragma once
// The rows of the folders tree. Every row is a node; the model owns the
// invisible hidden root and answers the views by walking the nodes, and the
// nodes tell the model before and after each change of their child lists.
//
// Children are kept in natural name order (digits by value, case ignored
// for ordering only). Identity is exact: names, keys and paths compare
// case-sensitively, as file names do on this platform. GUI thread only.

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

#include "vx/framework/VXQtPath.h"

class QWidget;
class BRFoldersPaneModelLocalNode;

class BRFoldersPaneModelNode {
public:
    enum Type : int {
        kTypeHiddenRoot = 1,
        kTypeHeader = 2,
        kTypeCatalog = 3,
        kTypeDropTarget = 4,
        kTypeFavorite = 5,
        kTypeVolume = 6,
        kTypeCloudService = 7,
        kTypeLocal = 8,
        kTypeNimbrelRoot = 10,
        kTypeNimbrelNode = 11,
    };
    // How long a throttled scan request waits after the previous one.
    static constexpr int64_t kScanThrottleMs = 10000;

    BRFoldersPaneModelNode(BRFoldersPaneModelNode* parent, const QString& name);
    virtual ~BRFoldersPaneModelNode();
    BRFoldersPaneModelNode(const BRFoldersPaneModelNode&) = delete;
    BRFoldersPaneModelNode& operator=(const BRFoldersPaneModelNode&) = delete;

    // Row of the first child with the node's name and, when both have a
    // key, the same key; -1 when none.
    virtual int indexOfChild(const BRFoldersPaneModelNode* node) const;
    virtual int countChildren();
    virtual void update() {}
    virtual QIcon icon() const { return mIcon; }
    virtual void setPublished(bool published);
    virtual bool select(QWidget*) { return true; }
    virtual QString displayName() const { return mName; }
    virtual QString toolTip() const { return QString(); }
    virtual int type() const { return mNodeType; }
    virtual void resolvePath(QWidget*) {}
    virtual BRFoldersPaneModelNode* createChild(const QString& name, const QString& key);
    virtual void activate() {}
    virtual void deactivate() {}
    virtual bool isAccessible() const { return true; }
    virtual void requestFileSystemScan(bool throttle, bool withIndex);
    virtual int badge() const { return -1; }
    virtual bool badgeClicked(const QPoint&) { return false; }
    virtual void refresh() {}
    virtual bool canCopy() const { return true; }
    virtual bool canDelete() const { return true; }
    virtual bool canRemove() const { return true; }
    virtual bool canRename() const { return true; }
    virtual bool canAddChildren() const { return true; }
    virtual bool canMakeCatalog() const { return true; }
    virtual bool canDrag() const { return true; }
    virtual bool isSourceNode() const { return false; }
    virtual bool hasCatalogEntry() const { return true; }
    virtual bool showsExpandArrow() const { return true; }
    virtual QString displayColor() const { return mDisplayColor; }
    // Reads the children from the catalog at once; false when they could
    // not be read (the children then stay as they are).
    virtual bool readChildrenFromCatalog() { return false; }
    bool loadChildFolders() { return readChildrenFromCatalog(); }
    virtual int insertPosition(const BRFoldersPaneModelNode* child) const;
    virtual void updateUIForNode(const QStringList& keys);
    virtual void sortChildren();
    // The names other parts of the system use for the answers above.
    int nodeType() const { return type(); }
    bool canCatalog() const { return canMakeCatalog(); }
    bool isSource() const { return isSourceNode(); }
    bool usesCatalog() const { return hasCatalogEntry(); }
    bool hasDisclosure() const { return showsExpandArrow(); }
    QString colorLabel() const { return displayColor(); }

    // The local-node part of this node, or null (in place of a cast).
    virtual BRFoldersPaneModelLocalNode* asLocalNode() { return nullptr; }
    const BRFoldersPaneModelLocalNode* asLocalNode() const {
        return const_cast<BRFoldersPaneModelNode*>(this)->asLocalNode();
    }

    // Inserts a child at its sorted place and returns its row. A child equal
    // to one already present is refused: the answer is -1, the node is not
    // taken and stays the caller's to free (inserted tells which happened).
    int addChild(BRFoldersPaneModelNode* child, bool* inserted = nullptr);
    // addChild that frees a refused child; the row of the child kept.
    int adoptChild(BRFoldersPaneModelNode* child);
    // Bulk insertion into a node without children.
    void addChildren(const QList<BRFoldersPaneModelNode*>& nodes);
    BRFoldersPaneModelNode* childAtIndex(int row) const;
    BRFoldersPaneModelNode* childWithName(const QString& name, int type) const;
    int indexOfChildWithName(const QString& name, int type) const;
    int indexOfChildWithKey(const QString& key, int type) const;
    void removeChild(BRFoldersPaneModelNode* node);
    void removeChildAtIndex(int row);
    void removeChildren();
    void updateChildName(const QString& key);
    void updateUIForNodeGuarded(const QStringList& keys);
    static QString nameForKey(const QString& key);
    // Whether the row shows its expand arrow: until its folder was read it
    // may have children; after, when it has some. Never a read itself: the
    // view asks this of every visible row, and reading each one's children
    // (all of "/"'s folders once "/" is open) had the catalog explore far
    // beyond what the user opened.
    bool hasChildren() const { return showsExpandArrow() && (mFirstScanPending || !mChildren.empty()); }
    static int typeFromFlags(uint32_t typeValue) { return static_cast<int>(typeValue & 15u); }
    // Natural order of names, case ignored (null is never less).
    static bool lessByName(const BRFoldersPaneModelNode* a, const BRFoldersPaneModelNode* b);

    BRFoldersPaneModelNode* parent() const { return mParent; }
    void setParent(BRFoldersPaneModelNode* parent) { mParent = parent; }
    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    QString key() const { return mKey; }
    void setKey(const QString& key) { mKey = key; }
    int childCount() const { return mChildren.size(); }
    const QVector<BRFoldersPaneModelNode*>& children() const { return mChildren; }
    bool isBusy() const { return mBusy; }
    bool isExpanded() const { return mExpanded; }
    void setExpanded(bool expanded) { mExpanded = expanded; }
    bool isPublished() const { return mPublished; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    void setIcon(const QIcon& icon) { mIcon = icon; }
    void setDisplayColor(const QString& colour) { mDisplayColor = colour; }
    int64_t lastScanRequest() const { return mLastScanRequest; }
    void setLastScanRequest(int64_t ms) { mLastScanRequest = ms; }
    bool firstScanPending() const { return mFirstScanPending; }
    void setFirstScanPending(bool pending) { mFirstScanPending = pending; }
    // The default folder icon.
    static QIcon folderIcon();

protected:
    void setNodeType(int type) { mNodeType = type; }
    // Throttle test and time stamp of a scan request; false when throttled.
    bool takeScanSlot(bool throttle);

    bool mFirstScanPending = true;
    BRFoldersPaneModelNode* mParent = nullptr;
    QString mName;
    QVector<BRFoldersPaneModelNode*> mChildren;
    QIcon mIcon;
    bool mBusy = false;
    int64_t mLastScanRequest = 0;
    bool mPublished = false;
    QString mKey;
    bool mExpanded = false;
    QString mDisplayColor;
    int mNodeType = kTypeLocal;
    bool mEnabled = true;
};

// A folder with a path on disk.
class BRFoldersPaneModelLocalNode : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelLocalNode(BRFoldersPaneModelNode* parent, const QString& name);

    BRFoldersPaneModelLocalNode* asLocalNode() override { return this; }
    int indexOfChild(const BRFoldersPaneModelNode* node) const override;
    int countChildren() override;
    QString displayName() const override;
    QString toolTip() const override;
    BRFoldersPaneModelNode* createChild(const QString& name, const QString& key) override;
    void requestFileSystemScan(bool throttle, bool withIndex) override;
    void refresh() override;
    bool readChildrenFromCatalog() override;
    // Merges a list of child keys into the children, with the product's
    // hidden data folders below this folder added and folders that are
    // never shown left out.
    void updateUIForNode(const QStringList& keys) override;

    virtual bool isCataloging() const;
    bool isBeingCataloged() const { return isCataloging(); }
    // The cataloging progress of the folder (0..100), -1 when none runs.
    virtual int catalogingBadge() const;
    // The badge of the cataloging progress: 15..22 in eighths of the way,
    // 0 when the folder is not being cataloged, has not begun or is done.
    virtual int progressBadge() const;
    virtual void readCatalogState();
    void refreshCatalogInfo() { readCatalogState(); }
    // After a folder was given a new name or moved: the paths of this node
    // and its descendants that are the old path or lie inside it (whole
    // components: "/a/b" does not hold "/a/bc") take the new prefix, and
    // their keys become the catalog's GUIDs of the new paths.
    virtual void renamePathPrefix(const VXQtPath& oldPrefix, const VXQtPath& newPrefix);
    void renamePath(const VXQtPath& oldPrefix, const VXQtPath& newPrefix) {
        renamePathPrefix(oldPrefix, newPrefix);
    }
    // The GUIDs of the product's data folders (or the first folder on the
    // way to them) that lie hidden below this folder and so are not listed
    // with the other children.
    QStringList hiddenDataFolderKeys() const;

    VXQtPath path() const { return mPath; }
    void setPath(const VXQtPath& path);
    VXQtPath volumePath() const { return mVolumePath; }
    void setNameFromPath(const VXQtPath& path);
    void updateNameFromPath(const VXQtPath& path) { setNameFromPath(path); }
    // The descendant whose path is the path, or null.
    BRFoldersPaneModelLocalNode* descendantForPath(const VXQtPath& path);
    // The descendant whose path is the path or, when there is none, the
    // deepest node on the way to it (this node when no child holds it).
    BRFoldersPaneModelLocalNode* nodeForPath(const VXQtPath& path);
    // Row of the first child of a type (0: any) whose path is the path.
    int indexOfChildWithPath(const VXQtPath& path, int type) const;

    void startActivity() {
        mActivityRunning = true;
        mActivityFrame = 7;
    }
    void stopActivity() {
        mActivityRunning = false;
        mActivityFrame = 0;
    }
    void advanceActivity() {
        if (!mActivityRunning) return;
        mActivityFrame = mActivityFrame >= 14 ? 7 : mActivityFrame + 1;
    }
    bool activityRunning() const { return mActivityRunning; }
    int activityFrame() const { return mActivityFrame; }
    bool publishedDetail() const { return mPublishedDetail; }
    void setPublishedDetail(bool on) {
        if (mPublished) mPublishedDetail = on;
    }
    int sectionType() const { return mSectionType; }

protected:
    VXQtPath mVolumePath;
    VXQtPath mPath;
    bool mActivityRunning = false;
    int mActivityFrame = 0;
    bool mPublishedDetail = false;
    int mSectionType = 0;
};
