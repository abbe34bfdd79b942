#pragma once
// The find-similar window's grid as a table: each visible group is a
// header row (one cell spanning the row, the group's name) followed by
// rows of its visible photos, `columns` a row. The flattened walk skips
// hidden groups and hidden photos: a photo that a reject, delete or move
// took away is hidden, a skipped group is hidden, and a group with no
// visible photo left is not shown.
//
// The model keeps the marks of the photos (the check boxes) and writes
// them through to the search's results, so auto-mark and the results read
// the same marks. Photo keys are unique within a result (the engine merges
// groups that share a photo).
//
// GUI thread, except isChecked and markedKeys, which take the marks' own
// mutex.

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/framework/VXExploreKey.h"

class BRFindSimilarResults;

class BRFindSimilarGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles of data().
    enum Role : int {
        kKeyRole = Qt::UserRole + 1, // the photo's key (as its settings text); empty on a header
        kIsHeaderRole,               // bool
        kGroupRole,                  // the group's index
        kCheckedRole                 // bool, the photo's mark
    };

    explicit BRFindSimilarGridModel(QObject* parent = nullptr);
    ~BRFindSimilarGridModel() override;

    // Installs a search's results (a reference is taken; null empties the
    // model): every group and photo visible, the marks read from the
    // results.
    void setResults(BRFindSimilarResults* results);
    BRFindSimilarResults* results() const { return mResults; }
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
    bool isKeyHidden(const VXExploreKey& key) const { return mHiddenKeys.contains(key); }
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
    bool isChecked(const VXExploreKey& key) const;
    void setChecked(const QList<VXExploreKey>& keys, bool checked);
    void setMarks(const QList<VXExploreKey>& keys, bool checked) { setChecked(keys, checked); }
    void clearChecked();
    void clearMarks() { clearChecked(); }
    // Turns the marks of the photos over as one: all marked when any is
    // not, else all cleared.
    void toggleMarks(const QList<VXExploreKey>& keys);
    // The visible marked photos of a group, in order.
    QList<VXExploreKey> markedKeys(int32_t group) const;
    // The visible groups that hold a visible marked photo.
    QList<int32_t> groupsWithMarks() const;

    // ---- cells
    // The cell of a photo (invalid when hidden or absent).
    QModelIndex indexForKey(const VXExploreKey& key) const;
    VXExploreKey keyAt(const QModelIndex& index) const;
    // The header row of a group (-1 when it is not shown).
    int32_t headerRow(int32_t group) const;
    bool isHeaderRow(int32_t row) const;
    int32_t groupAtRow(int32_t row) const;

    // ---- QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The rows were laid out again (groups or photos hidden or shown).
    void layoutRebuilt();
    void marksChanged();

private:
    struct Group {
        QString label;
        QList<VXExploreKey> keys;
        bool skipped = false;
    };
    struct Row {
        int32_t group = -1;
        int32_t first = 0; // index into the group's visible keys; -1 for the header
    };
    void rebuild();
    void loadMarksUnlocked();

    BRFindSimilarResults* mResults = nullptr;
    std::vector<Group> mGroups;
    QHash<VXExploreKey, int32_t> mGroupOfKey;
    QSet<VXExploreKey> mHiddenKeys;
    QSet<VXExploreKey> mMarks;
    mutable QMutex mMarksMutex;
    int32_t mColumns = 5;
    std::vector<Row> mRows;
    std::vector<QList<VXExploreKey>> mVisible; // per group
    QHash<int32_t, int32_t> mHeaderRows;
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
