#pragma once
// The item model of the folders tree. It owns the node tree under an
// invisible hidden root, answers the views by walking the nodes, publishes
// node data through roles, offers drag data for folders, and keeps the tree
// in step with the catalog and the disk: folder scans on a thread of their
// own (results applied once a second, held while a modal progress runs),
// the catalog's folder watcher, catalog change records and renames.
//
// A model index carries its node as the internal pointer in column 0; an
// invalid index stands for the hidden root. GUI thread, except the
// cataloging tables (any thread, under their lock), newScanResultsAvailable
// (scan thread) and dataSourceChangedCallback (the watcher's thread).

#include <QAbstractItemModel>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <functional>
#include <set>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXQtPath.h"

class BRFoldersPaneModelNode;
class BRFoldersPaneModelLocalNode;
class BRFoldersPaneModelHiddenRoot;
class BRFoldersPaneScanThread;
class BRFoldersPaneScanRequestContext;
class BRFoldersPaneScanResult;
class KMFHost;
class QMimeData;
class VXPhotoLocation;

class IFoldersPaneScanClient {
public:
    virtual ~IFoldersPaneScanClient() = default;
    // Called on the scan thread after it queued a result.
    virtual void newScanResultsAvailable() = 0;
};

class BRFoldersPaneModel;

// Hands the catalog watcher's reports to the model, as long as it lives.
class BRFoldersPaneModelObserver : public IVXExploreDSWatcherObserver {
public:
    explicit BRFoldersPaneModelObserver(BRFoldersPaneModel* model) : mModel(model) {}
    void clearModel() { mModel = nullptr; }
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override;

private:
    BRFoldersPaneModel* mModel;
};

class BRFoldersPaneModelVolumeListener;

class BRFoldersPaneModel : public QAbstractItemModel, public IFoldersPaneScanClient {
    Q_OBJECT
public:
    enum Role : int {
        kRoleNodeType = Qt::UserRole, // 256: node type in the low four bits, flags above
        kRoleCataloging = 266,
        kRoleActivity = 267,
        kRoleBadge = 7225,
        kRoleBadgeToolTip = 7226,
        kRoleBadgeClickable = 7227,
        kRoleBadgeValue = 7228,
        kRoleDisplayColor = 7229,
    };
    enum TypeFlag : uint32_t {
        kFlagCatalogingBelow = 0x10,
        kFlagCatalogSection = 0x20,
        kFlagCatalogPath = 0x40, // kFlagMissing: the root's folder is missing
        kFlagMissing = 0x40,
    };
    enum Section : int {
        kSectionNone = 0,
        kSectionCatalog = 1,
        kSectionCloud = 2,
        kSectionVolume = 3,
        kSectionNimbrelRoot = 5,
        kSectionNimbrelNode = 6,
        kSectionFavorite = 7,
    };
    static constexpr const char* kWatcherClient = "BRFoldersPaneModel";

    // host: records analytics (not owned, may be null).
    explicit BRFoldersPaneModel(KMFHost* host = nullptr, QObject* parent = nullptr);
    ~BRFoldersPaneModel() override;
    static BRFoldersPaneModel* currentModel();
    KMFHost* host() const { return mHost; }

    // --- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int, Qt::Orientation, int = Qt::DisplayRole) const override { return QVariant(); }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    bool insertRows(int, int, const QModelIndex& = QModelIndex()) override { return false; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    virtual QModelIndex createNodeIndex(int row, const QModelIndex& parent) const;

    // --- Notifications from the nodes
    // False (nothing announced, so no endInsertNode) for a parent that is not
    // in the tree: rows of a detached node are nobody's to show.
    bool beginInsertNode(BRFoldersPaneModelNode* parent, int first, int end);
    void endInsertNode() { endInsertRows(); }
    void beginRemoveNode(BRFoldersPaneModelNode* parent, int row);
    void endRemoveNode() { endRemoveRows(); }
    void recordRemovedNode(BRFoldersPaneModelNode* node);
    // A node was made at an address a removed node had: it is live again.
    void forgetRemovedNode(BRFoldersPaneModelNode* node);
    bool isRemovedNode(const BRFoldersPaneModelNode* node) const;
    void addPathToScan(BRFoldersPaneScanRequestContext* context);
    void layoutChangedFor(const QModelIndex& index);
    // Re-sorts a node's children with a layout change, so that views and
    // persistent indexes follow the rows.
    void sortChildrenOf(BRFoldersPaneModelNode* node);

    // --- Lookups
    BRFoldersPaneModelNode* nodeFromIndex(const QModelIndex& index) const;
    QModelIndex indexFromNode(const BRFoldersPaneModelNode* node) const;
    BRFoldersPaneModelNode* nodeFromFullPath(const VXQtPath& path, const QModelIndex& topLevel) const;
    BRFoldersPaneModelNode* nodeFromKey(const QString& key, const QModelIndex& topLevel) const;
    QModelIndex index(const VXQtPath& path, const QModelIndex& topLevel) const;
    QList<QModelIndex> indexesForPath(const VXQtPath& path) const;
    QList<QModelIndex> indexesForKey(const QString& key) const;
    QModelIndex topLevelIndexOf(const QModelIndex& index) const;
    bool isSameOrAncestor(const QModelIndex& a, const QModelIndex& b) const;
    QModelIndex indexForPath(const VXQtPath& path, int section) const;
    int sectionOfIndex(const QModelIndex& index) const;
    static int sectionOfType(int type);
    static int typeOfSection(int section);
    BRFoldersPaneModelHiddenRoot* hiddenRoot() const { return mHiddenRoot; }

    QList<QModelIndex> topLevelIndexes() const;
    QList<VXQtPath> topLevelPaths() const;
    QList<QModelIndex> allTopLevelIndexes() const;
    QList<QModelIndex> topLevelIndexesOfType(int type) const;
    QList<VXQtPath> topLevelPathsOfType(int type) const;
    QList<QModelIndex> catalogFolderIndexes() const { return topLevelIndexesOfType(3); }
    QList<QModelIndex> nimbrelRootIndexes() const { return topLevelIndexesOfType(10); }
    QList<VXQtPath> catalogFolderPaths() const { return topLevelPathsOfType(3); }
    QList<VXQtPath> volumePaths() const { return topLevelPathsOfType(6); }
    QList<VXQtPath> cloudServicePaths() const { return topLevelPathsOfType(7); }
    QModelIndex catalogFolderIndex(const VXQtPath& path) const;
    QModelIndex headerIndex(const QString& displayName) const;
    bool isInCatalogSection(const QModelIndex& index) const;
    bool isCatalogFolderPath(const VXQtPath& path) const;
    bool isCatalogFolderKey(const VXExploreKey& key) const;

    VXQtPath filePath(const QModelIndex& index) const;
    QString keyText(const QModelIndex& index) const;
    QString displayColor(const QModelIndex& index) const;
    bool isAccessible(const QModelIndex& index) const;
    bool showsExpandArrow(const QModelIndex& index) const;
    bool hasChildNodes(const QModelIndex& index) const;
    bool isExpanded(const QModelIndex& index) const;
    bool setExpanded(const QModelIndex& index, bool expanded);
    bool badgeClicked(const QModelIndex& index, const QPoint& position);
    bool nodeSelected(const QModelIndex& index);
    bool onNodeExpanded(const QModelIndex& index);
    uint32_t nodeTypeFlags(const QModelIndex& index) const;
    int badgeState(const QModelIndex& index) const;
    QString badgeToolTip(const QModelIndex&) const { return QString(); }
    bool badgeClickable(const QModelIndex& index) const;
    int badgeValue(const QModelIndex&) const { return 0; }
    bool isPublished(const QModelIndex& index) const;
    void setPublished(const QModelIndex& index, bool published);
    void setPublishedDetail(const QModelIndex& index, bool detail);
    void resetTopLevelLocalNodes();

    bool testNode(const QModelIndex& index,
                  const std::function<bool(BRFoldersPaneModelNode*)>& predicate) const;
    bool canCopy(const QModelIndex& index) const;
    bool canDelete(const QModelIndex& index) const;
    bool canRemove(const QModelIndex& index) const;
    bool canRename(const QModelIndex& index) const;
    bool canAddChildren(const QModelIndex& index) const;
    bool canMakeCatalog(const QModelIndex& index) const;
    bool canDrag(const QModelIndex& index) const;
    bool isSourceNode(const QModelIndex& index) const;
    bool hasCatalogEntry(const QModelIndex& index) const;

    void startActivity(const QModelIndex& index);
    void advanceActivity(const QModelIndex& index);
    void stopActivity(const QModelIndex& index);
    void stopAllActivity();

    void addCatalogPath(const VXQtPath& path);
    void removeCatalogPath(const VXQtPath& path);
    void addFavoritePath(const VXQtPath& path);
    void removeFavoritePath(const VXQtPath& path);
    bool isFavoriteSourcePath(const VXQtPath& path) const { return mFavoritePaths.contains(path); }
    bool isCatalogSourcePath(const VXQtPath& path) const { return mCatalogPaths.contains(path); }

    // --- Missing roots (folders tree): cataloged folders and favourites whose
    // folder is gone; their rows carry kFlagMissing. Empty paths are ignored.
    void addMissingCatalogPath(const VXQtPath& path);
    void removeMissingCatalogPath(const VXQtPath& path);
    void addMissingFavoritePath(const VXQtPath& path);
    void removeMissingFavoritePath(const VXQtPath& path);
    bool isMissingCatalogPath(const VXQtPath& path) const { return mMissingCatalogPaths.contains(path); }
    bool isMissingFavoritePath(const VXQtPath& path) const { return mMissingFavoritePaths.contains(path); }
    // Whether the shared modal progress runs (no dialog opens over it).
    bool isProgressRunning() const { return mProgressRunning && mProgressRunning(); }
    // Locating a missing root's folder. The pane installs its locate
    // routine: it asks the user in the missing-folder dialog (titled and
    // worded for the root), checks a located folder and tells the pane
    // (deleteCatalogSignal, renameCatalogSignal); it answers what happened
    // and, when the root moved, the folder it moved to. Without a routine,
    // locating is not available: logged once, nothing changes.
    struct LocateAnswer {
        // kRefused: a located folder that cannot be a source (the user was
        // told why); the root stays as it was.
        enum Choice { kCancelled, kRemove, kLocated, kRefused };
        Choice choice = kCancelled;
        VXQtPath folder; // kLocated: the folder the root moved to
    };
    using LocateRoutine =
        std::function<LocateAnswer(QWidget* parent, const VXQtPath& missing, const QString& title,
                                   const QString& displayName, bool favorite)>;
    void setLocateRoutine(LocateRoutine routine) { mLocateRoutine = std::move(routine); }
    bool hasLocateRoutine() const { return bool(mLocateRoutine); }
    // 1025 (logged once) without a routine.
    VXResult runLocateRoutine(QWidget* parent, const VXQtPath& missing, const QString& title,
                              const QString& displayName, bool favorite, LocateAnswer* answer) const;

    // Cataloging tables (any thread). "Under" a path means the path itself
    // or a path inside it by whole components.
    void setCatalogingEntry(const VXQtPath& path, const VXExploreKey& key);
    void setCatalogingProgress(const VXQtPath& path, float value);
    bool catalogingProgress(const VXQtPath& path, float* value) const;
    bool hasCatalogingEntry(const VXQtPath& path) const;
    bool isCatalogingKey(const VXExploreKey& key) const;
    bool hasCatalogingUnder(const VXQtPath& path) const;
    QList<VXQtPath> takeProgressUnder(const VXQtPath& path);
    void removeCatalogingEntry(const VXQtPath& path);
    int catalogingEntryCount() const;
    void addCatalogingRoot(const VXQtPath& path, const VXExploreKey& key);
    void removeCatalogingRoot(const VXQtPath& path);
    bool isCatalogingRoot(const VXQtPath& path) const;

    void notifyPathChanged(const VXQtPath& path);
    void clearCatalogingUnder(const VXQtPath& path);
    // The guid texts of a folder's child folders in the catalog; false when
    // the catalog does not know the folder. Any thread.
    bool getChildFoldersForPathFromExploreService(const VXQtPath& path, std::vector<QString>* out) const;
    // The name of a child folder met by the last listing of its parent
    // (saves a catalog read per new row); empty when not known. Any thread.
    QString listedName(const QString& key) const;
    // Folders never shown as children: hidden ones, "lost+found", and the
    // system's runtime folders (/proc, /sys, /dev, /run, ...).
    static bool isDirectoryFiltered(const VXQtPath& path);

    // --- Synchronisation
    void activate();
    void deactivate();
    bool isActive() const { return mActive; }
    int addPathToFileWatcher(const VXQtPath& path);
    int removePathFromFileWatcher(const VXQtPath& path);
    void stopWatchingPath(const QModelIndex& index);
    void stopWatchingAll();
    bool isWatched(const VXQtPath& path) const { return mWatchedPaths.contains(path); }
    QList<VXQtPath> watchedPaths() const { return mWatchedPaths.keys(); }
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client);
    void newScanResultsAvailable() override;
    void processResults();
    void moveScanResultsToUi(BRFoldersPaneScanResult* result);
    void newExploreMessagesSlot(const QList<VXExploreServiceChange>& messages, int* started, int* ended);
    // A step of a folder's cataloguing run (progress 0 ... 1, 1 at its
    // end): sets or clears the cataloging entries of the folder and of
    // the catalogued roots holding it, and repaints their rows.
    void applyCatalogingRun(const VXQtPath& folder, const VXExploreKey& key, double progress);
    // An entry for a path strictly inside the given one.
    bool hasCatalogingInside(const VXQtPath& path) const;
    void onRenamePathsBegin(const QList<VXPhotoLocation*>& locations);
    void onRenamePathsEnd(const QList<VXQtPath>& oldPaths, const QList<VXQtPath>& newPaths);
    void refreshSources();
    void rootChanged(int delayMs);
    BRFoldersPaneScanThread* scanThread() const { return mScanThread; }
    QTimer* resultsTimer() { return &mResultsTimer; }
    // Whether the shared modal progress runs (results then wait); tests may
    // replace the question.
    void setProgressRunningProbe(std::function<bool()> probe) { mProgressRunning = std::move(probe); }

signals:
    void nodeAboutToBeDeletedSignal(const QModelIndex& index);
    void rowCountChangedSignal();
    void onPseudoExpandNodeSignal(const QModelIndex& index);
    void selectIndexFromModelSignal(const QModelIndex& index);
    void rootChangedSignal();
    void renameCatalogSignal(const VXQtPath& oldPath, const VXQtPath& newPath);
    void deleteCatalogSignal(const VXQtPath& path);
    void newScanResultsAvailableSignal();
    void removeCatalogedFolderSignal(const VXQtPath& path);
    void renamePathsBeginSignal(const QList<VXPhotoLocation*>& locations);
    void renamePathsEndSignal(const QList<VXQtPath>& oldPaths, const QList<VXQtPath>& newPaths);
    // A drive could not be ejected (the node stays); text tells why.
    void ejectFailedSignal(const QString& text);

public slots:
    void newScanResultsAvailableSlot();
    void removeCatalogedFolderSlot(VXQtPath path);
    void doResolvePath();
    void fireResolvePath(BRFoldersPaneModelNode* node, QWidget* widget);
    void rootChangedSlot();
    void onProcessResultsTimer();

private:
    struct ProgressEntry {
        VXExploreKey key;
        VXQtPath path;
        float progress = 0.f;
    };
    struct RootEntry {
        VXExploreKey key;
        VXQtPath path;
    };
    // Tables keyed by path text; VXQtPath has no ordering of its own.
    using ProgressTable = QMap<QString, ProgressEntry>;

    KMFHost* mHost = nullptr;
    QHash<VXQtPath, bool> mWatchedPaths;
    std::set<const BRFoldersPaneModelNode*> mRemovedNodes;
    QTimer mResultsTimer;
    BRFoldersPaneModelObserver* mObserver = nullptr;
    BRFoldersPaneModelNode* mResolveNode = nullptr;
    QWidget* mResolveWidget = nullptr;
    BRFoldersPaneModelHiddenRoot* mHiddenRoot = nullptr;
    mutable QMutex mTablesLock;
    ProgressTable mProgress;
    QMap<QString, RootEntry> mCatalogingRoots;
    QSet<VXQtPath> mCatalogPaths;
    QSet<VXQtPath> mMissingCatalogPaths;
    QSet<VXQtPath> mMissingFavoritePaths;
    LocateRoutine mLocateRoutine;
    QSet<VXQtPath> mFavoritePaths;
    BRFoldersPaneScanThread* mScanThread = nullptr;
    bool mActive = false;
    QMetaObject::Connection mScanConnection;
    QMetaObject::Connection mRemoveConnection;
    std::function<bool()> mProgressRunning;
    // While active, volumes that come or go refresh the sources (after a
    // second, so that a burst of mounts gives one refresh).
    BRFoldersPaneModelVolumeListener* mVolumeListener = nullptr;
    QTimer mVolumesTimer;
    class VXExploreService* mListeningCatalog = nullptr; // one reference while listening
    mutable QMutex mNamesLock;
    mutable QHash<QString, QString> mListedNames;
};
