#pragma once
// The albums tree as a one-column item model: the catalog's static albums,
// each album that sits in no other album at the top level and its
// sub-albums below it, in natural name order. The albums pane fills it
// (rebuildAlbums) and keeps it in step with the catalog's change messages
// through the change operations; the model never listens to the catalog on
// its own and never writes album data.
//
// The tree and every model signal belong to the GUI thread. Two lookups
// (nodeForKey, nodeForGuid) take the read lock over the guid map and may be
// called from any thread; they hand out nodes with a reference added.
//
// The smart-albums pane shows its tree over the same classes: a "Date"
// album with one album per year (newest first), month and day on which
// catalogued photos were taken (buildDateTree). The dates are gathered by a
// worker thread (BRDateAlbumCmd, one catalog search), which creates the date
// albums and signals dateAlbumsDiscoveryDoneSignal; buildDateAlbumNodes then
// makes their nodes on the GUI thread. A photo catalogued later adds its
// day (queueCaptureDate from any thread, updateDateAlbums on the GUI one).
// Date albums and the Date album are virtual smart albums: the catalog keeps
// them in memory for the life of the model (so a lookup by key finds them
// like any album) and never writes them into the catalog file, so every
// start builds the same tree from the photos alone.
// The model stops and waits for a running discovery before it goes.

#include <QAbstractItemModel>
#include <QIcon>
#include <QMap>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QReadWriteLock>
#include <QSet>

#include <set>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"

class BRAlbumsPaneModelNode;
class BRAlbumsPaneModelDateAlbumNode;
class BRDateAlbumCmd;
class VXExploreSmartAlbum;
class VXExploreBaseItem;
class VXExploreService;
class QMimeData;

class BRAlbumsPaneModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // dateKeyOf's answers for an item that is no photo and a photo without
    // capture date.
    static constexpr VXResult kErrNotPhoto = 1054;
    static constexpr VXResult kErrNoCaptureDate = 1090;

    explicit BRAlbumsPaneModel(QObject* parent = nullptr);
    ~BRAlbumsPaneModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool insertRows(int, int, const QModelIndex&) override { return false; }

    // --- Building (each replaces the whole tree inside a model reset)
    // Reads every static album of the catalog into nodes. A failed read
    // leaves the empty root and answers the code.
    VXResult rebuildAlbums();
    VXResult reload() { return rebuildAlbums(); }
    // Brings parent-child relations in line with the catalog without a
    // reset (albums new to the catalog are addAlbum's work).
    VXResult syncStaticAlbumTree();
    VXResult mergeStaticAlbumTree() { return syncStaticAlbumTree(); }
    bool isPopulated() const { return mPopulated; }

    // --- Changes (GUI thread)
    // Reads the album and inserts it under its parent album; 0 and nothing
    // done when a node holds it already or before the first build.
    VXResult addAlbum(const VXExploreKey& key);
    // Takes the album's node and the nodes below it out; always 0.
    VXResult removeAlbum(const VXExploreKey& key);
    // Applies a catalog change of an album (name, publish state,
    // membership, parent); 1016 when no node holds it (unless it was just
    // published, which reads and shows it).
    VXResult updateAlbum(const QString& guid, const VXExploreServiceChange& change);
    // Re-parents a node; 1016 (nothing moved) when a node is missing. An
    // empty toKey is the top level.
    VXResult moveAlbum(const VXExploreKey& albumKey, const VXExploreKey& fromKey, const VXExploreKey& toKey);
    void endUpdate() {}

    // --- Lookups
    BRAlbumsPaneModelNode* nodeForKey(const VXExploreKey& key) const; // reference added
    BRAlbumsPaneModelNode* nodeForGuid(const QString& guid) const;    // reference added
    bool hasNodeForKey(const VXExploreKey& key) const;
    bool containsKey(const VXExploreKey& key) const { return hasNodeForKey(key); }
    BRAlbumsPaneModelNode* nodeForIndex(const QModelIndex& index) const; // no reference
    VXExploreBaseItem* itemForIndex(const QModelIndex& index) const;     // reference added
    QModelIndex indexForAlbumKey(const VXExploreKey& key) const;
    QModelIndex indexForNode(const BRAlbumsPaneModelNode* node) const;
    QString guidForIndex(const QModelIndex& index) const;
    bool isTopLevelAlbum(const VXExploreKey& key) const;
    void allNodeIndexes(QList<QModelIndex>& list);
    BRAlbumsPaneModelNode* rootNode() const { return mRootNode; }
    int nodeCount() const;

    // --- Publish state of a row
    void refreshIndex(const QModelIndex& index);
    void startPublishAnimation(const QModelIndex& index);
    void stopPublishAnimation(const QModelIndex& index);
    void setSyncing(const QModelIndex& index, bool on);
    void clearPublishStates();

    QIcon albumIcon() const { return mAlbumIcon; }
    QIcon smartAlbumIcon() const { return mSmartAlbumIcon; }

    // A node for an album item under a parent (not added, not registered;
    // one reference for the caller): a date node for a date album (kind 2),
    // an album node otherwise (smart albums with their icon, never
    // published); null with 1005 logged for anything this pane does not
    // show.
    BRAlbumsPaneModelNode* createNode(BRAlbumsPaneModelNode* parent, VXExploreBaseItem* item);
    BRAlbumsPaneModelNode* createDateNode(BRAlbumsPaneModelNode* parent, VXExploreBaseItem* item);

    // --- Date albums (the smart-albums pane's instance)
    // Makes the "Date" album (a new guid for the life of the process) and
    // the search template of the discovery.
    VXResult createDateRoot();
    // The tree: Date alone, then a discovery is started.
    VXResult buildDateTree();
    VXResult rebuildSmartAlbums() { return buildDateTree(); }
    VXResult startDateAlbumDiscovery();
    // Runs on the discovery's thread: the year, month and day albums of
    // every key (once each), then dateAlbumsDiscoveryDoneSignal, also after
    // a failure. Touches no node.
    VXResult createDateAlbums(const std::set<int32_t>& dateKeys);
    // GUI thread: the nodes of what the discovery made.
    VXResult buildDateAlbumNodes();
    // Any thread: queues the capture day of a catalogued photo whose day has
    // no album yet; true when it was queued (one entry per day).
    bool queueCaptureDate(const VXExploreKey& key);
    // The same for many photos, read together; true when a day was queued.
    bool queueCaptureDates(const QList<VXExploreKey>& keys);
    // GUI thread: makes the albums and nodes of the queued days.
    void updateDateAlbums();
    VXResult createDateAlbum(VXExploreBaseItem* parentItem, int32_t year, int32_t month, int32_t day,
                             int32_t level, VXExploreSmartAlbum** album);
    // A smart album searching the period (not kept anywhere); null with
    // 1005 logged for a date part out of range.
    static VXExploreSmartAlbum* newDateSmartAlbum(int32_t year, int32_t month, int32_t day, int32_t level);
    static QString dateAlbumName(int32_t year, int32_t month, int32_t day, int32_t level);
    // year * 65536 + month * 256 + day of a date.
    static int32_t dateKey(const QDate& date) {
        return date.year() * 65536 + date.month() * 256 + date.day();
    }
    // The key (the local capture day) or the date of a photo: 1005 no item,
    // 1054 not a photo, 1090 no capture date.
    VXResult dateKeyOf(VXExploreBaseItem* item, int32_t* key) const;
    VXResult captureDateOf(VXExploreBaseItem* item, QDate* date) const;
    // The day a capture time showed on the photo's own clock (a stored UTC
    // moment in the zone of this machine); invalid for an invalid time.
    static QDate localCaptureDay(const QDateTime& taken);
    // The date node of a key (reference added), null when none; any thread.
    BRAlbumsPaneModelDateAlbumNode* nodeForDate(int32_t dateKey) const;
    bool isDateAlbumItem(VXExploreBaseItem* item) const;
    // Whether the photo lies inside a cataloged folder (not one only browsed).
    // known: folders looked at already, by GUID (null: none kept).
    bool isInWatchedFolder(VXExploreBaseItem* item, QHash<QString, bool>* known = nullptr) const;
    QString dateRootGuid() const;
    VXExploreBaseItem* dateRootItem() const;
    // The discovery's search template (null before createDateRoot).
    VXExploreSmartAlbum* dateSearch() const { return mDateSearch; }
    // A date album by guid (one reference for the caller), null when none.
    VXExploreSmartAlbum* dateAlbumItem(const QString& guid) const;
    int dateAlbumCount() const;
    int pendingDateCount() const;
    bool isDateDiscoveryRunning() const;
    // Waits for a running discovery (tests, the destructor).
    void waitForDateDiscovery();

signals:
    void dateAlbumsDiscoveryDoneSignal();

private:
    friend class BRAlbumsPaneModelNode;
    void registerNode(BRAlbumsPaneModelNode* node);
    void unregisterNode(BRAlbumsPaneModelNode* node);
    void unregisterSubtree(BRAlbumsPaneModelNode* node);
    void releaseTree();
    VXResult loadAlbums();
    // Row signals for the nodes.
    void nodeBeginInsert(BRAlbumsPaneModelNode* parent, int row);
    void nodeEndInsert() { endInsertRows(); }
    void nodeBeginRemove(BRAlbumsPaneModelNode* parent, int row);
    void nodeEndRemove() { endRemoveRows(); }
    bool nodeBeginMove(BRAlbumsPaneModelNode* parent, int from, int to);
    void nodeEndMove() { endMoveRows(); }

    BRAlbumsPaneModelNode* mRootNode = nullptr;
    VXExploreService* mExploreService = nullptr;
    QIcon mAlbumIcon;
    QIcon mSmartAlbumIcon;
    mutable QReadWriteLock mLock;
    QMap<QString, BRAlbumsPaneModelNode*> mNodesByGuid;             // one reference per node
    QMap<int32_t, BRAlbumsPaneModelDateAlbumNode*> mDateNodesByKey; // under mLock, one reference each
    bool mPopulated = false;

    // The date albums this model made (the catalog holds copies): guid ->
    // album, one reference each (the Date album among them).
    mutable QMutex mDateItemsMutex;
    QMap<QString, VXExploreSmartAlbum*> mDateItems;
    VXExploreSmartAlbum* mDateRootItem = nullptr; // one reference
    VXExploreSmartAlbum* mDateSearch = nullptr;   // one reference
    mutable QMutex mPendingDatesMutex;
    QList<int32_t> mPendingDates;
    QPointer<BRDateAlbumCmd> mDateCmd;
    // Keeps a date album here and in the catalog's memory; the catalog's
    // code on a failure (logged).
    VXResult storeDateItem(VXExploreSmartAlbum* album);
    void clearDateItems();
    void registerDateNode(BRAlbumsPaneModelNode* node);
};
