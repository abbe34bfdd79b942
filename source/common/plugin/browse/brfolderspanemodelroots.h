/*
 * Declares the kinds of top-level row in the folders tree, mostly as fixed answers to what the
 * user may do with them. Rows that stand for a folder on disk derive from
 * BRFoldersPaneModelLocalNode, which holds the path and does the counting and scanning; the drop
 * target and the cloud-sync rows derive from the plain node. What a class does not override keeps
 * the base class's answer, so a new permission in the base has to be considered for each row here.
 */
#pragma once
// The top-level rows of the folders tree: section headers, cataloged
// folders, favourites, drives, cloud-drive folders, the drop target and the
// cloud-sync rows.

#include "brfolderspanemodelnode.h"
#include "sxsourcesmodel.h"

// A title row only. It derives from the local node but has no path, so everything that would act
// on a folder is refused.
class BRFoldersPaneModelHeader : public BRFoldersPaneModelLocalNode {
public:
    BRFoldersPaneModelHeader(BRFoldersPaneModelNode* hiddenRoot, const QString& title, int section);
    int type() const override { return kTypeHeader; }
    int section() const { return mSection; }
    int countChildren() override { return 0; }
    bool isAccessible() const override { return false; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canAddChildren() const override { return false; }
    bool canMakeCatalog() const override { return false; }
    bool canDrag() const override { return false; }
    bool hasCatalogEntry() const override { return false; }
    bool showsExpandArrow() const override { return false; }
    // Deliberately empty: there is no folder behind a header to scan.
    void requestFileSystemScan(bool, bool) override {}

private:
    int mSection;
};

// A folder that is in the catalog. Copy, delete, rename and drag are refused, but canRemove() is
// not overridden, unlike on drives and cloud folders, so the base class decides on it.
class BRFoldersPaneModelRootCatalog : public BRFoldersPaneModelLocalNode {
public:
    BRFoldersPaneModelRootCatalog(BRFoldersPaneModelNode* parent, const VXQtPath& path,
                                  const QString& displayName);
    // The constructor stores the same value in mSectionType; the two must stay in step.
    int type() const override { return kTypeCatalog; }
    QString displayName() const override { return mDisplay; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
    // Static, so that the name of a row can be worked out from a path alone, without having the
    // node.
    static QString lookupName(const VXQtPath& path) { return QStringLiteral(":Catalog_") + path.toString(); }

private:
    // The text the user sees. The base class's name holds the lookup key instead.
    QString mDisplay;
};

// A favourite folder, with the same permissions as a cataloged one. Its constructor sets no icon
// and reads no catalog state.
class BRFoldersPaneModelRootFavorite : public BRFoldersPaneModelLocalNode {
public:
    BRFoldersPaneModelRootFavorite(BRFoldersPaneModelNode* parent, const VXQtPath& path, const QString& name);
    int type() const override { return kTypeFavorite; }
    QString displayName() const override { return mDisplay; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }

private:
    QString mDisplay;
};

// A row without a path or children, of use only as a place to drop on.
class BRFoldersPaneModelDropTarget : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelDropTarget(BRFoldersPaneModelNode* parent, const QString& title);
    int type() const override { return kTypeDropTarget; }
    int countChildren() override { return 0; }
    bool canDrag() const override { return false; }
    bool showsExpandArrow() const override { return false; }
};

// A drive or mounted volume. It can be neither removed nor renamed from the tree; a removable one
// leaves by being ejected.
class BRFoldersPaneModelRootVolume : public BRFoldersPaneModelLocalNode {
public:
    // A trailing slash is cut from the source's name, so "/media/card/" becomes "/media/card". The
    // root "/" is kept whole, as it would otherwise have an empty name.
    BRFoldersPaneModelRootVolume(BRFoldersPaneModelNode* parent, const SXSourcesModel::VolumeSource& source);
    int type() const override { return kTypeVolume; }
    QString displayName() const override { return mPrettyName; }
    void update() override;
    // 6 (eject) for a removable volume that is online.
    int badge() const override;
    // Ejects the volume. The node is announced for deletion only once the
    // volume is gone; a refused eject is told to the user and keeps the node.
    bool badgeClicked(const QPoint& point) override;
    bool isRemovable() const { return mRemovable; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }

private:
    QString mPrettyName;
    bool mRemovable = false;
};

// A cloud-drive service, shown even while its folder is unknown. The path is then empty, the row
// is not accessible and has no children, and selecting it leads to resolvePath().
class BRFoldersPaneModelRootCloudService : public BRFoldersPaneModelLocalNode {
public:
    BRFoldersPaneModelRootCloudService(BRFoldersPaneModelNode* parent, const QString& serviceName,
                                       const QString& iconPath, const VXQtPath& folder);
    int type() const override { return kTypeCloudService; }
    int countChildren() override;
    void update() override;
    // May open the way to a dialog, for which parent is the window; false means the folder is not
    // there.
    bool select(QWidget* parent) override;
    QString toolTip() const override;
    // Has the user's folder located and, if one is given, takes it as the row's path and asks for
    // the row to be selected.
    void resolvePath(QWidget* parent) override;
    bool isAccessible() const override { return !mPath.isEmpty(); }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
    // No row declared here reports syncing; it is virtual so that a derived one can.
    virtual bool isSyncing() const { return false; }
};

// Known by the client's guid, kept as its key, and not by a path. It can be selected as a source
// but not changed.
class BRFoldersPaneModelRootNimbrel : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelRootNimbrel(BRFoldersPaneModelNode* parent, const QString& clientGuid,
                                  const QString& name);
    int type() const override { return kTypeNimbrelRoot; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
};

// Overrides only its type and dragging, so copy, delete, remove and rename follow the base class,
// unlike on the root above.
class BRFoldersPaneModelNimbrelNode : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelNimbrelNode(BRFoldersPaneModelNode* parent, const QString& name, const QString& key);
    int type() const override { return kTypeNimbrelNode; }
    bool canDrag() const override { return false; }
};
