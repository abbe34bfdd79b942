#include "brfindsimilargridmodel.h"

#include <QMutexLocker>

#include <algorithm>

#include "brfindsimilarresults.h"

BRFindSimilarGridModel::BRFindSimilarGridModel(QObject* parent) : QAbstractTableModel(parent) {}

BRFindSimilarGridModel::~BRFindSimilarGridModel() {
    if (mResults) mResults->Release();
}

void BRFindSimilarGridModel::setResults(BRFindSimilarResults* results) {
    beginResetModel();
    if (results) results->AddRef();
    if (mResults) mResults->Release();
    mResults = results;
    mGroups.clear();
    mGroupOfKey.clear();
    mHiddenKeys.clear();
    {
        QMutexLocker lock(&mMarksMutex);
        mMarks.clear();
    }
    if (mResults) {
        for (BRFindSimilarResultsGroup* g : mResults->groups()) {
            Group group;
            group.label = g->groupLabel();
            for (const VXExploreKey& key : g->photoKeys()) {
                // A photo is shown once, in the first group that holds it.
                if (mGroupOfKey.contains(key)) continue;
                mGroupOfKey.insert(key, int32_t(mGroups.size()));
                group.keys.append(key);
            }
            mGroups.push_back(group);
        }
    }
    loadMarksUnlocked();
    rebuild();
    endResetModel();
    emit layoutRebuilt();
    emit marksChanged();
}

void BRFindSimilarGridModel::loadMarksUnlocked() {
    QMutexLocker lock(&mMarksMutex);
    mMarks.clear();
    if (!mResults) return;
    for (BRFindSimilarResultsGroup* g : mResults->groups())
        for (const VXExploreKey& key : g->photoKeys())
            if (g->isMarked(key)) mMarks.insert(key);
}

void BRFindSimilarGridModel::loadMarks() {
    loadMarksUnlocked();
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit marksChanged();
}

void BRFindSimilarGridModel::setColumns(int32_t columns) {
    columns = std::clamp(columns, 1, 20);
    if (columns == mColumns) return;
    beginResetModel();
    mColumns = columns;
    rebuild();
    endResetModel();
    emit layoutRebuilt();
}

QString BRFindSimilarGridModel::groupLabel(int32_t group) const {
    return group >= 0 && group < groupCount() ? mGroups[size_t(group)].label : QString();
}

QList<VXExploreKey> BRFindSimilarGridModel::groupKeys(int32_t group) const {
    return group >= 0 && group < groupCount() ? mGroups[size_t(group)].keys : QList<VXExploreKey>();
}

QList<VXExploreKey> BRFindSimilarGridModel::visibleKeys(int32_t group) const {
    return group >= 0 && group < int32_t(mVisible.size()) ? mVisible[size_t(group)] : QList<VXExploreKey>();
}

bool BRFindSimilarGridModel::isGroupVisible(int32_t group) const {
    return group >= 0 && group < groupCount() && !mGroups[size_t(group)].skipped &&
           !mVisible[size_t(group)].isEmpty();
}

bool BRFindSimilarGridModel::isGroupHidden(int32_t group) const {
    return group >= 0 && group < groupCount() && mGroups[size_t(group)].skipped;
}

void BRFindSimilarGridModel::setGroupHidden(int32_t group, bool hidden) {
    if (group < 0 || group >= groupCount() || mGroups[size_t(group)].skipped == hidden) return;
    beginResetModel();
    mGroups[size_t(group)].skipped = hidden;
    rebuild();
    endResetModel();
    emit layoutRebuilt();
}

void BRFindSimilarGridModel::setKeysHidden(const QList<VXExploreKey>& keys, bool hidden) {
    bool changed = false;
    for (const VXExploreKey& key : keys) {
        if (!mGroupOfKey.contains(key)) continue;
        changed |= hidden ? !mHiddenKeys.contains(key) : mHiddenKeys.contains(key);
        if (hidden)
            mHiddenKeys.insert(key);
        else
            mHiddenKeys.remove(key);
    }
    if (!changed) return;
    beginResetModel();
    rebuild();
    endResetModel();
    emit layoutRebuilt();
    emit marksChanged(); // the counts of visible marks changed
}

int32_t BRFindSimilarGridModel::groupForKey(const VXExploreKey& key) const {
    return mGroupOfKey.value(key, -1);
}

QList<int32_t> BRFindSimilarGridModel::visibleGroups() const {
    QList<int32_t> out;
    for (int32_t g = 0; g < groupCount(); ++g)
        if (isGroupVisible(g)) out.append(g);
    return out;
}

int32_t BRFindSimilarGridModel::nextVisibleGroup(int32_t group, int32_t step) const {
    if (step == 0) return isGroupVisible(group) ? group : -1;
    int32_t g = group < 0 && step > 0 ? -1 : group;
    if (group < 0 && step < 0) g = groupCount();
    for (g += step; g >= 0 && g < groupCount(); g += step)
        if (isGroupVisible(g)) return g;
    return -1;
}

int32_t BRFindSimilarGridModel::visibleGroupCount() const {
    return int32_t(visibleGroups().size());
}

int32_t BRFindSimilarGridModel::visiblePhotoCount() const {
    int32_t n = 0;
    for (int32_t g : visibleGroups())
        n += int32_t(mVisible[size_t(g)].size());
    return n;
}

bool BRFindSimilarGridModel::isChecked(const VXExploreKey& key) const {
    QMutexLocker lock(&mMarksMutex);
    return mMarks.contains(key);
}

void BRFindSimilarGridModel::setChecked(const QList<VXExploreKey>& keys, bool checked) {
    {
        QMutexLocker lock(&mMarksMutex);
        for (const VXExploreKey& key : keys) {
            if (!mGroupOfKey.contains(key)) continue;
            if (checked)
                mMarks.insert(key);
            else
                mMarks.remove(key);
        }
    }
    if (mResults)
        for (const VXExploreKey& key : keys)
            if (BRFindSimilarResultsGroup* g = mResults->groupWithKey(key)) {
                g->setMarked(key, checked);
                g->Release();
            }
    for (const VXExploreKey& key : keys) {
        const QModelIndex cell = indexForKey(key);
        if (cell.isValid()) emit dataChanged(cell, cell);
    }
    emit marksChanged();
}

void BRFindSimilarGridModel::clearChecked() {
    QList<VXExploreKey> all;
    {
        QMutexLocker lock(&mMarksMutex);
        all = mMarks.values();
    }
    setChecked(all, false);
}

void BRFindSimilarGridModel::toggleMarks(const QList<VXExploreKey>& keys) {
    bool allMarked = !keys.isEmpty();
    for (const VXExploreKey& key : keys)
        allMarked &= isChecked(key);
    setChecked(keys, !allMarked);
}

QList<VXExploreKey> BRFindSimilarGridModel::markedKeys(int32_t group) const {
    QList<VXExploreKey> out;
    if (!isGroupVisible(group)) return out;
    for (const VXExploreKey& key : mVisible[size_t(group)])
        if (isChecked(key)) out.append(key);
    return out;
}

QList<int32_t> BRFindSimilarGridModel::groupsWithMarks() const {
    QList<int32_t> out;
    for (int32_t g : visibleGroups())
        if (!markedKeys(g).isEmpty()) out.append(g);
    return out;
}

void BRFindSimilarGridModel::rebuild() {
    mRows.clear();
    mHeaderRows.clear();
    mVisible.assign(mGroups.size(), {});
    for (size_t g = 0; g < mGroups.size(); ++g) {
        for (const VXExploreKey& key : mGroups[g].keys)
            if (!mHiddenKeys.contains(key)) mVisible[g].append(key);
        if (mGroups[g].skipped || mVisible[g].isEmpty()) continue;
        mHeaderRows.insert(int32_t(g), int32_t(mRows.size()));
        mRows.push_back({int32_t(g), -1});
        for (int32_t first = 0; first < mVisible[g].size(); first += mColumns)
            mRows.push_back({int32_t(g), first});
    }
}

QModelIndex BRFindSimilarGridModel::indexForKey(const VXExploreKey& key) const {
    const int32_t g = groupForKey(key);
    const int32_t header = headerRow(g);
    if (header < 0) return {};
    const int32_t position = int32_t(mVisible[size_t(g)].indexOf(key));
    if (position < 0) return {};
    return index(header + 1 + position / mColumns, position % mColumns);
}

VXExploreKey BRFindSimilarGridModel::keyAt(const QModelIndex& cell) const {
    if (!cell.isValid() || cell.row() >= int(mRows.size())) return {};
    const Row& row = mRows[size_t(cell.row())];
    if (row.first < 0) return {};
    const int32_t position = row.first + cell.column();
    const QList<VXExploreKey>& keys = mVisible[size_t(row.group)];
    if (cell.column() >= mColumns || position >= keys.size()) return {};
    return keys[position];
}

int32_t BRFindSimilarGridModel::headerRow(int32_t group) const {
    return mHeaderRows.value(group, -1);
}

bool BRFindSimilarGridModel::isHeaderRow(int32_t row) const {
    return row >= 0 && row < int32_t(mRows.size()) && mRows[size_t(row)].first < 0;
}

int32_t BRFindSimilarGridModel::groupAtRow(int32_t row) const {
    return row >= 0 && row < int32_t(mRows.size()) ? mRows[size_t(row)].group : -1;
}

int BRFindSimilarGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mRows.size());
}

int BRFindSimilarGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mColumns;
}

QVariant BRFindSimilarGridModel::data(const QModelIndex& cell, int role) const {
    if (!cell.isValid() || cell.row() >= int(mRows.size())) return {};
    const Row& row = mRows[size_t(cell.row())];
    if (role == kIsHeaderRole) return row.first < 0;
    if (role == kGroupRole) return row.group;
    if (row.first < 0) {
        if (role == Qt::DisplayRole && cell.column() == 0) return mGroups[size_t(row.group)].label;
        return {};
    }
    const VXExploreKey key = keyAt(cell);
    if (!key.isValid()) return {};
    switch (role) {
    case kKeyRole:
        return key.value();
    case kCheckedRole:
        return isChecked(key);
    case Qt::CheckStateRole:
        return isChecked(key) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

Qt::ItemFlags BRFindSimilarGridModel::flags(const QModelIndex& cell) const {
    if (isHeaderRow(cell.row())) return Qt::ItemIsEnabled;
    if (!keyAt(cell).isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool BRFindSimilarGridModel::setData(const QModelIndex& cell, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole && role != kCheckedRole) return false;
    const VXExploreKey key = keyAt(cell);
    if (!key.isValid()) return false;
    const bool checked = role == kCheckedRole ? value.toBool() : value.toInt() == Qt::Checked;
    setChecked({key}, checked);
    return true;
}

// ---- selection

BRFindSimilarSelectionBehavior::BRFindSimilarSelectionBehavior(BRFindSimilarGridModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), mGridModel(model) {}

int32_t BRFindSimilarSelectionBehavior::selectedGroup() const {
    for (const QModelIndex& cell : selectedIndexes()) {
        const VXExploreKey key = mGridModel->keyAt(cell);
        if (key.isValid()) return mGridModel->groupForKey(key);
    }
    return -1;
}

void BRFindSimilarSelectionBehavior::select(const QItemSelection& selection,
                                            QItemSelectionModel::SelectionFlags command) {
    const bool adds = command.testFlag(Select) || command.testFlag(Toggle);
    if (!adds || selection.isEmpty()) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    // The group the new cells are for: the current cell's when it is among
    // them (the one clicked), else the last photo of the range.
    const QModelIndexList cells = selection.indexes();
    int32_t group = -1;
    const VXExploreKey current = mGridModel->keyAt(currentIndex());
    if (current.isValid() && selection.contains(currentIndex())) group = mGridModel->groupForKey(current);
    for (int i = cells.size() - 1; i >= 0 && group < 0; --i) {
        const VXExploreKey key = mGridModel->keyAt(cells.at(i));
        if (key.isValid()) group = mGridModel->groupForKey(key);
    }
    QItemSelection kept;
    for (const QModelIndex& cell : cells) {
        const VXExploreKey key = mGridModel->keyAt(cell);
        if (key.isValid() && mGridModel->groupForKey(key) == group) kept.select(cell, cell);
    }
    // Photos of another group leave the selection.
    if (!command.testFlag(Clear)) {
        const int32_t selected = selectedGroup();
        if (selected >= 0 && selected != group) command |= Clear;
    }
    QItemSelectionModel::select(kept, command);
}
