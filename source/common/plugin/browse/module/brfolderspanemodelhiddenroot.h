#pragma once
// The invisible root of the folders tree: it builds the sections (headers
// and source roots) and keeps them in line with the sources each time the
// model refreshes them, leaving roots whose source stays (and their
// expanded sub-trees) untouched.

#include <QModelIndex>

#include "brfolderspanemodelnode.h"
#include "vx/framework/IVXExploreWatcher.h"

class BRFoldersPaneModelHiddenRoot : public BRFoldersPaneModelLocalNode, public IVXExploreDSWatcherObserver {
public:
    BRFoldersPaneModelHiddenRoot();
    ~BRFoldersPaneModelHiddenRoot() override;

    int countChildren() override { return mChildren.size(); }
    void update() override;
    int type() const override { return kTypeHiddenRoot; }
    bool isAccessible() const override { return false; }
    bool canCopy() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRemove() const override { return false; }
    bool canRename() const override { return false; }
    bool canAddChildren() const override { return false; }
    bool canMakeCatalog() const override { return false; }
    bool canDrag() const override { return false; }
    int insertPosition(const BRFoldersPaneModelNode* child) const override;
    void sortChildren() override;

    // Watcher observer: a change of the sources asks for a root change.
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override;

    QList<QModelIndex> topLevelIndexes() const;
    QModelIndex headerIndex(const QString& text) const;
    QModelIndex indexOfSourcePath(int type, const VXQtPath& path) const;
    void indexesWithoutPath(int type, QList<QModelIndex>* out) const;
    void sourcePaths(int type, QList<VXQtPath>* out) const;
    // Local-node roots of a type whose path is the path or holds it.
    QList<BRFoldersPaneModelLocalNode*> sourcesContaining(int type, const VXQtPath& path) const;
    static QString sectionKey(const BRFoldersPaneModelNode* node);

private:
    void updateCatalogSources(const QList<BRFoldersPaneModelNode*>& current);
    void updateFavoriteSources(const QList<BRFoldersPaneModelNode*>& current);
    void updateVolumeSources(const QList<BRFoldersPaneModelNode*>& current);
    void updateCloudSources(const QList<BRFoldersPaneModelNode*>& current);
    void removeRoot(BRFoldersPaneModelNode* node, const char* warning);
};
