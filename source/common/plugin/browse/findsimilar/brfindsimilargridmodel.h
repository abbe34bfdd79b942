#pragma once
// The find-similar window's grid. Its content is the scene the search's
// results build (BRFindSimilarResults::buildScene): one similar-group item
// per group, its photos as file items below it. Hiding is the items' own
// visibility: a photo that a reject, delete or move took away is a hidden
// child, a skipped group a hidden group item, and a group with no visible
// photo left is not shown. The flattened walk of the scene (rows) is what
// the grid's view lays out: each shown group a header row (the group's
// name and buttons) followed by rows of its visible photos, `columns` a
// row.
//
// The model keeps the marks of the photos (the check boxes) and writes
// them through to the search's results, so auto-mark and the results read
// the same marks. Photo keys are unique within a result (the engine merges
// groups that share a photo); were one in two groups, its key would name
// the first.
//
// Installing results costs little more than building their scene: the
// rows are one pass over the groups, and the key-to-group index is made
// on the first question that needs it.
//
// The model is one of browse's grid models (a BRModelAdaptor over the
// catalog and the preview service; the cell's check box is its isChecked).
// The grid's view reads the rows through the model's table(), a Qt item
// model over the same rows.
//
// GUI thread, except isChecked and markedKeys, which take the marks' own
// mutex.

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "brmodeladaptor.h"
#include "vx/framework/VXExploreKey.h"

class BRFindSimilarGridModel;
class BRFindSimilarResults;
class TessolBrowserControllerScene;
class TessolBrowserModelItemSimilarGroup;

// The grid model's rows as a Qt item model, for the grid's view: a row a
// shown group's header, then rows of its visible photos, `columns` a row.
// Roles are BRFindSimilarGridModel's. Made and owned by the model.
class BRFindSimilarGridTable : public QAbstractTableModel {
    Q_OBJECT
public:
    BRFindSimilarGridModel* gridModel() const { return mModel; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    friend class BRFindSimilarGridModel;
    explicit BRFindSimilarGridTable(BRFindSimilarGridModel* model);
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    BRFindSimilarGridModel* mModel;
};

class BRFindSimilarGridModel : public BRModelAdaptor {
    Q_OBJECT
public:
    // Roles of data().
    enum Role : int {
        kKeyRole = Qt::UserRole + 1, // the photo's key (as its settings text); empty on a header
        kIsHeaderRole,               // bool
        kGroupRole,                  // the group's index
        kCheckedRole                 // bool, the photo's mark
    };

    // Over the catalog and preview services (null: the shared ones).
    explicit BRFindSimilarGridModel(QObject* parent = nullptr, VXExploreService* catalog = nullptr,
                                    VXPreviewSvc* previews = nullptr);
    ~BRFindSimilarGridModel() override;

    // The rows as the grid's view reads them.
    BRFindSimilarGridTable* table() const { return mTable; }

    // Installs a search's results (a reference is taken; null empties the
    // model): every group and photo visible, the marks read from the
    // results.
    void setResults(BRFindSimilarResults* results);
    BRFindSimilarResults* results() const { return mResults; }
    // The grid's scene (held by the model; null without results) and a
    // group's item in it.
    TessolBrowserControllerScene* scene() const { return mScene; }
    // As a browser model: whatever container is asked for, the results'
    // scene (one reference for the caller; none without results).
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override;
    TessolBrowserModelItemSimilarGroup* groupItem(int32_t group) const;
    // The marks the results hold now (after auto-mark ran on them).
    void loadMarks();
    void takeMarksFromResults() { loadMarks(); }

    // 1 to 20 photos a row.
    void setColumns(int32_t columns);
    int32_t columns() const { return mColumns; }

    // ---- groups and photos
    int32_t groupCount() const { return int32_t(mGroups.size()); }
    QString groupLabel(int32_t group) const;
    // Every photo of a group (hidden ones too), in order.
    QList<VXExploreKey> groupKeys(int32_t group) const;
    QList<VXExploreKey> visibleKeys(int32_t group) const;
    bool isGroupVisible(int32_t group) const;
    bool isGroupHidden(int32_t group) const; // skipped
    void setGroupHidden(int32_t group, bool hidden);
    bool isKeyHidden(const VXExploreKey& key) const;
    void setKeysHidden(const QList<VXExploreKey>& keys, bool hidden);
    // The group of a photo, -1 when the results hold none.
    int32_t groupForKey(const VXExploreKey& key) const;
    int32_t groupOfKey(const VXExploreKey& key) const { return groupForKey(key); }
    // The visible groups in order.
    QList<int32_t> visibleGroups() const;
    // The next (step 1) or previous (-1) visible group from `group`; -1
    // when there is none that way. From -1 forward: the first.
    int32_t nextVisibleGroup(int32_t group, int32_t step) const;
    int32_t visibleGroupCount() const;
    int32_t visiblePhotoCount() const;

    // ---- marks
    // The photo's mark (the cell's check box; any thread).
    bool isChecked(const VXExploreKey& key) override;
    void setChecked(const QList<VXExploreKey>& keys, bool checked);
    void setMarks(const QList<VXExploreKey>& keys, bool checked) { setChecked(keys, checked); }
    void clearChecked();
    void clearMarks() { clearChecked(); }
    // Turns the marks of the photos over as one: all marked when any is
    // not, else all cleared.
    void toggleMarks(const QList<VXExploreKey>& keys);
    // The visible marked photos of a group, in order.
    QList<VXExploreKey> markedKeys(int32_t group) const;
    // The visible groups that hold a visible marked photo, and whether
    // there is one.
    QList<int32_t> groupsWithMarks() const;
    bool hasVisibleMarks() const;
    // A group's 1-based position among the visible groups; -1 when it is
    // not shown.
    int32_t visiblePosition(int32_t group) const;

    // ---- cells
    // The cell of a photo (invalid when hidden or absent).
    QModelIndex indexForKey(const VXExploreKey& key) const;
    VXExploreKey keyAt(const QModelIndex& index) const;
    // The header row of a group (-1 when it is not shown).
    int32_t headerRow(int32_t group) const;
    bool isHeaderRow(int32_t row) const;
    int32_t groupAtRow(int32_t row) const;
    // How many header rows lie above a row (the view places rows by it).
    int32_t headersAbove(int32_t row) const;

    // The table's rows and columns, and its cell at a place.
    int rowCount() const { return int(mRows.size()); }
    int columnCount() const { return mColumns; }
    QModelIndex index(int row, int column) const;

signals:
    // The rows were laid out again (groups or photos hidden or shown, new
    // results with their marks).
    void layoutRebuilt();
    void marksChanged();

private:
    friend class BRFindSimilarGridTable;
    struct Group {
        TessolBrowserModelItemSimilarGroup* item = nullptr; // held by the scene
        int32_t shown = 0;                                  // visible children
        bool someHidden = false;                            // else every child is shown
        int32_t firstMark = 0;                              // the place of the first child's mark in mMarks
    };
    struct Row {
        int32_t group = -1;
        int32_t first = 0; // the position among the group's visible photos; -1 for the header
        int32_t headersAbove = 0;
    };
    // Keeps replaced results, their scene and key index until the event loop runs
    // again (one queued call frees all that waits).
    void retire(TessolBrowserControllerScene* scene, BRFindSimilarResults* results);
    void freeRetired();
    void rebuild();
    void loadMarksUnlocked();
    void countShown(Group& group) const;
    // The child index of a group's visible photo at a position (-1 none).
    int32_t shownChild(const Group& group, int32_t position) const;
    // The key-to-(group, child) index, made when first asked (any thread).
    void ensureIndex() const;
    bool contains(const VXExploreKey& key) const;
    // The place of a photo's mark in mMarks, -1 when the grid lacks it.
    int32_t markSlot(const VXExploreKey& key) const;
    // The mark of a group's child.
    bool childMarked(const Group& group, int32_t child) const;

    bool marked(const VXExploreKey& key) const;

    BRFindSimilarGridTable* mTable;
    BRFindSimilarResults* mResults = nullptr;
    TessolBrowserControllerScene* mScene = nullptr;
    std::vector<Group> mGroups;
    struct Retired {
        TessolBrowserControllerScene* scene = nullptr;
        BRFindSimilarResults* results = nullptr;
        QHash<VXExploreKey, QPair<int32_t, int32_t>> index;
    };
    std::vector<Retired> mRetired;
    bool mRetiredPosted = false;
    mutable QHash<VXExploreKey, QPair<int32_t, int32_t>> mIndex;
    mutable bool mIndexed = false;
    // One mark a photo, group after group in scene order (under the mutex).
    mutable std::vector<uint8_t> mMarks;
    mutable QMutex mMarksMutex;
    mutable QMutex mIndexMutex;
    int32_t mColumns = 5;
    std::vector<Row> mRows;
    std::vector<int32_t> mHeaderRows; // per group, -1 when not shown
    int32_t mVisibleGroups = 0, mVisiblePhotos = 0;
};

// The grid's selection policy: photos of one group may be selected
// together; selecting a photo of another group replaces the whole
// selection by it (a range across groups keeps only the cells of the group
// of the current cell). Header rows and empty cells are never selected.
class BRFindSimilarSelectionBehavior : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit BRFindSimilarSelectionBehavior(BRFindSimilarGridModel* model, QObject* parent = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

    // The group the selection lies in, -1 when nothing is selected.
    int32_t selectedGroup() const;

private:
    BRFindSimilarGridModel* mGridModel;
};
