#pragma once
// The top-level rows of the folders tree: section headers, cataloged
// folders, favourites, drives, cloud-drive folders, the drop target and the
// cloud-sync rows.

#include "brfolderspanemodelnode.h"
#include "sxsourcesmodel.h"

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
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
    bool hasCatalogEntry() const override { return false; }
    bool showsExpandArrow() const override { return false; }
    void requestFileSystemScan(bool, bool) override {}

private:
    int mSection;
};

// What the cataloged-folder and favourite roots share: a name of their own,
// their icon, the watched folder's scan progress as tool tip, the missing
// state they report to the model and the way a missing folder is connected,
// located or removed.
class BRFoldersPaneModelRootFolder : public BRFoldersPaneModelLocalNode {
public:
    QString displayName() const override { return mDisplay; }
    QString toolTip() const override;
    // Keeps the model's missing set in step (not within the scan quiet time
    // after a scan request of the root); a root on a volume shows the
    // volume's name.
    void update() override;
    // True when the folder is there (its icon is put back); otherwise
    // finding it again starts once this call has returned.
    bool select(QWidget* parent) override;
    bool verifyPath(QWidget* parent) { return select(parent); }
    // Connect (volume offline), locate or remove (volume online, folder
    // gone); nothing while the shared modal progress runs.
    void resolvePath(QWidget* parent) override;
    // Whether the folder's volume is not mounted: the system's volumes or
    // the catalog's record of volumes once seen say so.
    bool isOnOfflineVolume() const;
    void setDisplayName(const QString& name) { mDisplay = name; }
    // Identity and display name for a new path (after a rename or move).
    void updateNameFromPath(const VXQtPath& path);
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRename() const override { return false; }
    bool canMakeCatalog() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }

protected:
    BRFoldersPaneModelRootFolder(BRFoldersPaneModelNode* parent, const VXQtPath& path,
                                 const QString& displayName, const QString& prefix, int section);
    bool isFavorite() const { return mSectionType == kTypeFavorite; }
    QString text(const char* source) const;

    QString mPrefix;
    QString mDisplay;
    QIcon mOwnIcon;
};

class BRFoldersPaneModelRootCatalog : public BRFoldersPaneModelRootFolder {
public:
    BRFoldersPaneModelRootCatalog(BRFoldersPaneModelNode* parent, const VXQtPath& path,
                                  const QString& displayName);
    int type() const override { return kTypeCatalog; }
    // Told the volume's state by the hidden root; the state is read again
    // by update.
    void setVolumeOnline(bool) {}
    static QString lookupName(const VXQtPath& path) { return QStringLiteral(":Catalog_") + path.toString(); }
};

class BRFoldersPaneModelRootFavorite : public BRFoldersPaneModelRootFolder {
public:
    BRFoldersPaneModelRootFavorite(BRFoldersPaneModelNode* parent, const VXQtPath& path, const QString& name);
    int type() const override { return kTypeFavorite; }
    int progressBadge() const override { return 0; }
};

class BRFoldersPaneModelDropTarget : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelDropTarget(BRFoldersPaneModelNode* parent, const QString& title);
    int type() const override { return kTypeDropTarget; }
    int countChildren() override { return 0; }
    bool canDrag() const override { return false; }
    bool showsExpandArrow() const override { return false; }
};

class BRFoldersPaneModelRootVolume : public BRFoldersPaneModelLocalNode {
public:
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

class BRFoldersPaneModelRootCloudService : public BRFoldersPaneModelLocalNode {
public:
    BRFoldersPaneModelRootCloudService(BRFoldersPaneModelNode* parent, const QString& serviceName,
                                       const QString& iconPath, const VXQtPath& folder);
    int type() const override { return kTypeCloudService; }
    int countChildren() override;
    void update() override;
    bool select(QWidget* parent) override;
    QString toolTip() const override;
    void resolvePath(QWidget* parent) override;
    bool isAccessible() const override { return !mPath.isEmpty(); }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
    virtual bool isSyncing() const { return false; }
};

class BRFoldersPaneModelRootNimbrel : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelRootNimbrel(BRFoldersPaneModelNode* parent, const QString& clientGuid,
                                  const QString& name);
    int type() const override { return kTypeNimbrelRoot; }
    // The device's name as the sync servers have it (kept when they give
    // none).
    void update() override;
    BRFoldersPaneModelNode* createChild(const QString& name, const QString& key) override;
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canAddChildren() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
};

class BRFoldersPaneModelNimbrelNode : public BRFoldersPaneModelNode {
public:
    BRFoldersPaneModelNimbrelNode(BRFoldersPaneModelNode* parent, const QString& name, const QString& key);
    int type() const override { return kTypeNimbrelNode; }
    BRFoldersPaneModelNode* createChild(const QString& name, const QString& key) override;
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canAddChildren() const override { return false; }
    bool canDrag() const override { return false; }
    bool isSourceNode() const override { return true; }
};
