/*
 * Flattens the scene of grouped photos into table rows: a header row for each visible group, then
 * rows of up to mColumns photos. rebuild() derives those rows from mGroups, so a change of
 * results, columns or visibility runs between the table's beginReset() and endReset() around it.
 * Marks live in a flat byte array in scene order, addressed by a group's firstMark plus the
 * child's place, and are written through to the results. The key index is made on first need, by
 * ensureIndex(). The table answers its views from these arrays, and the selection model narrows
 * what is being selected to one group's photos.
 */
#include "brfindsimilargridmodel.h"

#include <QMutexLocker>

#include <algorithm>

#include "brfindsimilarresults.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

BRFindSimilarGridModel::BRFindSimilarGridModel(QObject* parent, VXExploreService* catalog,
                                               VXPreviewSvc* previews)
    : BRModelAdaptor(catalog, previews), mTable(new BRFindSimilarGridTable(this)) {
    setParent(parent);
}

BRFindSimilarGridModel::~BRFindSimilarGridModel() {
    delete mTable; // its views ask it nothing more
    mTable = nullptr;
    // Called directly, since a queued call still waiting for this object is dropped with it and
    // the retired references would stay held.
    freeRetired();
    if (mScene) mScene->Release();
    if (mResults) mResults->Release();
}

// Takes over the caller's references to the scene and results, and the key index with them. The
// caller must reset its own pointers and mIndexed, as setResults() does.
void BRFindSimilarGridModel::retire(TessolBrowserControllerScene* scene, BRFindSimilarResults* results) {
    Retired retired{scene, results, {}};
    {
        QMutexLocker lock(&mIndexMutex);
        // Swapping leaves mIndex empty at once and puts off the cost of freeing its entries to
        // freeRetired().
        retired.index.swap(mIndex);
    }
    if (!scene && !results && retired.index.isEmpty()) return;
    mRetired.push_back(std::move(retired));
    // One posted call frees whatever has gathered by then, so several result changes in one turn
    // post once.
    if (mRetiredPosted) return;
    mRetiredPosted = true;
    // At the event loop's next turn, after the new rows were drawn (or
    // with the model).
    QMetaObject::invokeMethod(
        this, [this] { freeRetired(); }, Qt::QueuedConnection);
}

void BRFindSimilarGridModel::freeRetired() {
    mRetiredPosted = false;
    std::vector<Retired> retired;
    // Emptied into a local list first, so that a release leading back to retire() would not change
    // the list being walked.
    retired.swap(mRetired);
    for (const Retired& r : retired) {
        if (r.scene) r.scene->Release();
        if (r.results) r.results->Release();
    }
}

// Replaces what the grid shows; null empties it. The new results get a reference of their own
// before the old ones are handed to retire(), so passing the same results again is fine.
void BRFindSimilarGridModel::setResults(BRFindSimilarResults* results) {
    mTable->beginReset();
    if (results) results->AddRef();
    // The earlier results and their scene (a few thousand items) are freed
    // once the new rows show: the user waits only for the new ones.
    retire(mScene, mResults);
    mResults = results;
    mScene = nullptr;
    // The groups hold bare item pointers into the old scene, so they go along with it.
    mGroups.clear();
    mIndexed = false;
    // The marks are read with the scene, photo after photo in scene order:
    // the order of mMarks.
    std::vector<uint8_t> marks;
    if (mResults) mResults->buildScene(&mScene, &marks);
    int32_t photos = 0;
    if (mScene) {
        mGroups.reserve(size_t(mScene->count()));
        for (int32_t i = 0; i < mScene->count(); ++i) {
            TessolBrowserModelItem* item = mScene->itemAt(i);
            if (!item || item->kind() != TessolBrowserModelItem::kSimilarGroup) continue;
            Group group;
            group.item = static_cast<TessolBrowserModelItemSimilarGroup*>(item);
            group.shown = group.item->childCount();
            // The group's first slot in mMarks, a running total. Groups of 3, 2 and 4 photos start
            // at 0, 3 and 5, so the second photo of the third group has slot 6.
            group.firstMark = photos;
            photos += group.shown;
            mGroups.push_back(group);
        }
    }
    // Makes one slot per photo whatever buildScene() delivered: missing marks become 0, surplus
    // ones are cut.
    marks.resize(size_t(photos), 0);
    {
        QMutexLocker lock(&mMarksMutex);
        mMarks.swap(marks);
    }
    rebuild();
    mTable->endReset();
    // The new marks come with the new layout (one signal for both).
    emit layoutRebuilt();
}

// Reads the marks again from the results into mMarks, without signals. Despite its name it takes
// mMarksMutex itself.
void BRFindSimilarGridModel::loadMarksUnlocked() {
    const QList<BRFindSimilarResultsGroup*> groups =
        mResults ? mResults->groups() : QList<BRFindSimilarResultsGroup*>();
    // Once the key index is made, a key names its own mark (the first
    // group's, were it in two).
    if (mIndexed) {
        // The slots are gathered before mMarksMutex is taken: markSlot() takes mIndexMutex, and
        // ensureIndex() takes the marks' mutex while holding that one. Locking in the reverse
        // order here could deadlock.
        std::vector<int32_t> places;
        for (BRFindSimilarResultsGroup* group : groups)
            group->forEachMarked([&](const VXExploreKey& key) { places.push_back(markSlot(key)); });
        QMutexLocker lock(&mMarksMutex);
        std::fill(mMarks.begin(), mMarks.end(), uint8_t(0));
        for (int32_t slot : places)
            if (slot >= 0 && size_t(slot) < mMarks.size()) mMarks[size_t(slot)] = 1;
        return;
    }
    // Before, the scene holds the results' groups in their order: each
    // group's marked keys are found among its own photos (the index carries
    // them over when it is made).
    QMutexLocker lock(&mMarksMutex);
    std::fill(mMarks.begin(), mMarks.end(), uint8_t(0));
    // Pairs results and scene groups by position, which is why neither list may be reordered on
    // its own. The shorter list ends the walk.
    for (int32_t g = 0; g < groups.size() && g < groupCount(); ++g) {
        const Group& group = mGroups[size_t(g)];
        groups[g]->forEachMarked([&](const VXExploreKey& key) {
            for (int32_t c = 0; c < group.item->childCount(); ++c)
                if (group.item->childAt(c)->key() == key) {
                    mMarks[size_t(group.firstMark + c)] = 1;
                    break;
                }
        });
    }
}

// Rows stay as they are, so one dataChanged over the whole table is enough and no reset is made.
void BRFindSimilarGridModel::loadMarks() {
    loadMarksUnlocked();
    if (rowCount() > 0) emit mTable->dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit marksChanged();
}

void BRFindSimilarGridModel::setColumns(int32_t columns) {
    // At least one column is needed: rebuild() steps by mColumns and indexForKey() divides by it.
    columns = std::clamp(columns, 1, 20);
    if (columns == mColumns) return;
    mTable->beginReset();
    mColumns = columns;
    rebuild();
    mTable->endReset();
    emit layoutRebuilt();
}

// Hands out the current scene whatever key is asked for, with a reference the caller must release.
// Without results the scene is null and the result is still kVXNoErr.
VXResult BRFindSimilarGridModel::createScene(const VXExploreKey&, TessolBrowserControllerScene** scene) {
    if (!scene) return kVXErrNullObject;
    *scene = mScene;
    if (mScene) mScene->AddRef();
    return kVXNoErr;
}

// A borrowed pointer, without a reference: it belongs to the scene, which setResults() retires.
TessolBrowserModelItemSimilarGroup* BRFindSimilarGridModel::groupItem(int32_t group) const {
    return group >= 0 && group < groupCount() ? mGroups[size_t(group)].item : nullptr;
}

QString BRFindSimilarGridModel::groupLabel(int32_t group) const {
    return group >= 0 && group < groupCount() ? mGroups[size_t(group)].item->label() : QString();
}

// Hidden photos are included; visibleKeys() leaves them out.
QList<VXExploreKey> BRFindSimilarGridModel::groupKeys(int32_t group) const {
    QList<VXExploreKey> keys;
    if (group < 0 || group >= groupCount()) return keys;
    const TessolBrowserModelItemSimilarGroup* item = mGroups[size_t(group)].item;
    keys.reserve(item->childCount());
    for (int32_t c = 0; c < item->childCount(); ++c)
        keys.append(item->childAt(c)->key());
    return keys;
}

// Looks only at the photos' own flags, so a group hidden as a whole still yields its keys.
QList<VXExploreKey> BRFindSimilarGridModel::visibleKeys(int32_t group) const {
    QList<VXExploreKey> keys;
    if (group < 0 || group >= groupCount()) return keys;
    const TessolBrowserModelItemSimilarGroup* item = mGroups[size_t(group)].item;
    keys.reserve(mGroups[size_t(group)].shown);
    for (int32_t c = 0; c < item->childCount(); ++c)
        if (item->childAt(c)->isVisible()) keys.append(item->childAt(c)->key());
    return keys;
}

// A group needs both its own flag and at least one shown photo; otherwise a header would stand
// over no rows.
bool BRFindSimilarGridModel::isGroupVisible(int32_t group) const {
    return group >= 0 && group < groupCount() && mGroups[size_t(group)].item->isVisible() &&
           mGroups[size_t(group)].shown > 0;
}

// Not the opposite of isGroupVisible(): a group whose photos are all hidden one by one is neither
// visible nor hidden. An index out of range is neither as well.
bool BRFindSimilarGridModel::isGroupHidden(int32_t group) const {
    return group >= 0 && group < groupCount() && !mGroups[size_t(group)].item->isVisible();
}

// Only the group's flag changes. The photos keep theirs, so showing the group again brings back
// the same photos as before.
void BRFindSimilarGridModel::setGroupHidden(int32_t group, bool hidden) {
    if (group < 0 || group >= groupCount() || isGroupHidden(group) == hidden) return;
    mTable->beginReset();
    mGroups[size_t(group)].item->setVisible(!hidden);
    rebuild();
    mTable->endReset();
    emit layoutRebuilt();
}

// Maps each key to its group and child place, once per set of results. Const callers run it on
// demand, so results that are only shown and scrolled need not pay for it.
void BRFindSimilarGridModel::ensureIndex() const {
    QMutexLocker lock(&mIndexMutex);
    if (mIndexed) return;
    mIndexed = true;
    mIndex.clear();
    int32_t photos = 0;
    for (const Group& group : mGroups)
        photos += group.item->childCount();
    mIndex.reserve(photos);
    for (size_t g = 0; g < mGroups.size(); ++g) {
        const TessolBrowserModelItemSimilarGroup* item = mGroups[g].item;
        for (int32_t c = 0; c < item->childCount(); ++c) {
            const VXExploreKey key = item->childAt(c)->key();
            // A key in two groups names the first, which takes the mark.
            const auto found = mIndex.constFind(key);
            if (found == mIndex.constEnd()) {
                // The place is the child's position in the scene, not in the grid, so hiding
                // photos or changing columns leaves the index valid.
                mIndex.insert(key, qMakePair(int32_t(g), c));
                continue;
            }
            QMutexLocker marks(&mMarksMutex);
            // With the key at child 2 of a group starting at 0, and again at child 0 of a group
            // starting at 9, a mark in slot 9 is copied to slot 2, the one markSlot() will name.
            const size_t first = size_t(mGroups[size_t(found->first)].firstMark + found->second);
            const size_t again = size_t(mGroups[g].firstMark + c);
            if (again < mMarks.size() && mMarks[again]) mMarks[first] = 1;
        }
    }
}

// The key's place in mMarks, or -1 for a key not in the scene. May build the index, so it must be
// called before mMarksMutex is taken.
int32_t BRFindSimilarGridModel::markSlot(const VXExploreKey& key) const {
    ensureIndex();
    const auto found = mIndex.constFind(key);
    return found == mIndex.constEnd() ? -1 : mGroups[size_t(found->first)].firstMark + found->second;
}

bool BRFindSimilarGridModel::contains(const VXExploreKey& key) const {
    ensureIndex();
    return mIndex.contains(key);
}

// Tells of the photo's own flag only: a photo in a hidden group is not hidden by this, nor is an
// unknown key.
bool BRFindSimilarGridModel::isKeyHidden(const VXExploreKey& key) const {
    ensureIndex();
    const auto found = mIndex.constFind(key);
    if (found == mIndex.constEnd()) return false;
    return !mGroups[size_t(found->first)].item->childAt(found->second)->isVisible();
}

// Must run after a child's visibility changes and before rebuild(), which lays out rows from
// `shown`. someHidden spares shownChild() its walk in groups shown whole.
void BRFindSimilarGridModel::countShown(Group& group) const {
    group.shown = 0;
    for (int32_t c = 0; c < group.item->childCount(); ++c)
        if (group.item->childAt(c)->isVisible()) ++group.shown;
    group.someHidden = group.shown < group.item->childCount();
}

// Turns a position among the shown photos into a child place. With children 1 and 2 of five
// hidden, position 1 passes child 0, skips the hidden two and gives child 3. Positions past the
// last shown photo give -1.
int32_t BRFindSimilarGridModel::shownChild(const Group& group, int32_t position) const {
    if (position < 0 || position >= group.shown) return -1;
    if (!group.someHidden) return position;
    for (int32_t c = 0; c < group.item->childCount(); ++c)
        if (group.item->childAt(c)->isVisible() && position-- == 0) return c;
    return -1;
}

void BRFindSimilarGridModel::setKeysHidden(const QList<VXExploreKey>& keys, bool hidden) {
    ensureIndex();
    std::vector<int32_t> touched;
    for (const VXExploreKey& key : keys) {
        const auto found = mIndex.constFind(key);
        if (found == mIndex.constEnd()) continue;
        TessolBrowserModelItem* child = mGroups[size_t(found->first)].item->childAt(found->second);
        // Equal values mean a change is due: visible and to be hidden, or hidden and to be shown.
        // Photos already as asked are skipped, so a call that changes nothing causes no reset.
        if (child->isVisible() != hidden) continue;
        child->setVisible(!hidden);
        // A group may be listed several times; countShown() counts from zero, so repeats do no
        // harm.
        touched.push_back(found->first);
    }
    if (touched.empty()) return;
    mTable->beginReset();
    for (int32_t g : touched)
        countShown(mGroups[size_t(g)]);
    rebuild();
    mTable->endReset();
    emit layoutRebuilt();
    emit marksChanged(); // the counts of visible marks changed
}

// Answers for hidden groups and photos too; -1 means the key is not in the scene.
int32_t BRFindSimilarGridModel::groupForKey(const VXExploreKey& key) const {
    ensureIndex();
    const auto found = mIndex.constFind(key);
    return found == mIndex.constEnd() ? -1 : found->first;
}

QList<int32_t> BRFindSimilarGridModel::visibleGroups() const {
    QList<int32_t> out;
    for (int32_t g = 0; g < groupCount(); ++g)
        if (isGroupVisible(g)) out.append(g);
    return out;
}

// Walks from `group` by `step` to a visible group, -1 when it runs off either end. A negative
// group stands outside the list: forward the walk starts at group 0, backward at the last one.
int32_t BRFindSimilarGridModel::nextVisibleGroup(int32_t group, int32_t step) const {
    if (step == 0) return isGroupVisible(group) ? group : -1;
    int32_t g = group < 0 && step > 0 ? -1 : group;
    if (group < 0 && step < 0) g = groupCount();
    for (g += step; g >= 0 && g < groupCount(); g += step)
        if (isGroupVisible(g)) return g;
    return -1;
}

int32_t BRFindSimilarGridModel::visibleGroupCount() const {
    return mVisibleGroups;
}

int32_t BRFindSimilarGridModel::visiblePhotoCount() const {
    return mVisiblePhotos;
}

// Finds the slot by position rather than by key, so painting cells does not need the key index.
bool BRFindSimilarGridModel::childMarked(const Group& group, int32_t child) const {
    QMutexLocker lock(&mMarksMutex);
    const size_t slot = size_t(group.firstMark + child);
    return slot < mMarks.size() && mMarks[slot] != 0;
}

bool BRFindSimilarGridModel::isChecked(const VXExploreKey& key) {
    return marked(key);
}

bool BRFindSimilarGridModel::marked(const VXExploreKey& key) const {
    // Found before the lock, as ensureIndex() may itself take mMarksMutex.
    const int32_t slot = markSlot(key);
    QMutexLocker lock(&mMarksMutex);
    return slot >= 0 && size_t(slot) < mMarks.size() && mMarks[size_t(slot)] != 0;
}

// Writes the marks to mMarks, then to the results, and only then signals, so a listener finds both
// in agreement. Keys not in the scene change no slot.
void BRFindSimilarGridModel::setChecked(const QList<VXExploreKey>& keys, bool checked) {
    for (const VXExploreKey& key : keys) {
        const int32_t slot = markSlot(key);
        QMutexLocker lock(&mMarksMutex);
        if (slot >= 0 && size_t(slot) < mMarks.size()) mMarks[size_t(slot)] = checked ? 1 : 0;
    }
    if (mResults)
        for (const VXExploreKey& key : keys)
            if (BRFindSimilarResultsGroup* g = mResults->groupWithKey(key)) {
                g->setMarked(key, checked);
                // groupWithKey() hands over a reference, given back here.
                g->Release();
            }
    for (const VXExploreKey& key : keys) {
        // Photos not in the grid have no cell to redraw, though their marks were set all the same.
        const QModelIndex cell = indexForKey(key);
        if (cell.isValid()) emit mTable->dataChanged(cell, cell);
    }
    emit marksChanged();
}

// Clears the marks of hidden photos and groups as well.
void BRFindSimilarGridModel::clearChecked() {
    QList<VXExploreKey> all;
    {
        // The lock ends with this block, since setChecked() takes the same mutex.
        QMutexLocker lock(&mMarksMutex);
        for (const Group& group : mGroups)
            for (int32_t c = 0; c < group.item->childCount(); ++c)
                if (mMarks[size_t(group.firstMark + c)]) all.append(group.item->childAt(c)->key());
    }
    setChecked(all, false);
}

// A mixed choice becomes marked: with two of three marked, the first call marks all three and the
// next unmarks them. A key not in the scene counts as unmarked, so with one in the list the others
// only get marked.
void BRFindSimilarGridModel::toggleMarks(const QList<VXExploreKey>& keys) {
    bool allMarked = !keys.isEmpty();
    for (const VXExploreKey& key : keys)
        allMarked &= marked(key);
    setChecked(keys, !allMarked);
}

// The marked photos on show. Marks on hidden photos, or in a group not shown, are kept but left
// out here.
QList<VXExploreKey> BRFindSimilarGridModel::markedKeys(int32_t group) const {
    QList<VXExploreKey> out;
    if (!isGroupVisible(group)) return out;
    const Group& shown = mGroups[size_t(group)];
    for (int32_t c = 0; c < shown.item->childCount(); ++c) {
        const TessolBrowserModelItem* child = shown.item->childAt(c);
        if (child->isVisible() && childMarked(shown, c)) out.append(child->key());
    }
    return out;
}

QList<int32_t> BRFindSimilarGridModel::groupsWithMarks() const {
    QList<int32_t> out;
    for (int32_t g : visibleGroups())
        if (!markedKeys(g).isEmpty()) out.append(g);
    return out;
}

// Stops at the first mark found and builds no key lists, unlike groupsWithMarks().
bool BRFindSimilarGridModel::hasVisibleMarks() const {
    for (int32_t g = 0; g < groupCount(); ++g) {
        if (!isGroupVisible(g)) continue;
        const Group& group = mGroups[size_t(g)];
        for (int32_t c = 0; c < group.item->childCount(); ++c)
            if (group.item->childAt(c)->isVisible() && childMarked(group, c)) return true;
    }
    return false;
}

int32_t BRFindSimilarGridModel::visiblePosition(int32_t group) const {
    const int32_t header = headerRow(group);
    return header < 0 ? -1 : mRows[size_t(header)].headersAbove + 1;
}

// Lays out the rows from the groups' flags and `shown` counts. With 4 columns and groups of 5 and
// 2 shown photos: row 0 is a header, rows 1 and 2 start at photos 0 and 4, row 3 is a header, row
// 4 starts at photo 0. A group not laid out keeps header row -1.
void BRFindSimilarGridModel::rebuild() {
    mRows.clear();
    mRows.reserve(mGroups.size() * 2);
    mHeaderRows.assign(mGroups.size(), -1);
    int32_t headers = 0;
    mVisiblePhotos = 0;
    for (size_t g = 0; g < mGroups.size(); ++g) {
        if (!isGroupVisible(int32_t(g))) continue;
        mHeaderRows[g] = int32_t(mRows.size());
        // A first photo of -1 is what makes a row a header. Its headersAbove leaves itself out,
        // while the photo rows below count it.
        mRows.push_back({int32_t(g), -1, headers});
        ++headers;
        mVisiblePhotos += mGroups[g].shown;
        for (int32_t first = 0; first < mGroups[g].shown; first += mColumns)
            mRows.push_back({int32_t(g), first, headers});
    }
    mVisibleGroups = headers;
}

// The cell showing a photo; invalid when the photo, or its group, is not shown.
QModelIndex BRFindSimilarGridModel::indexForKey(const VXExploreKey& key) const {
    ensureIndex();
    const auto found = mIndex.constFind(key);
    if (found == mIndex.constEnd()) return {};
    const int32_t header = headerRow(found->first);
    if (header < 0) return {};
    const Group& group = mGroups[size_t(found->first)];
    if (!group.item->childAt(found->second)->isVisible()) return {};
    int32_t position = found->second;
    // Hidden photos take no cell, so only the shown ones before it count. Child 6 with two hidden
    // before it is at position 4; with 3 columns and the header at row 10, that is row 12, column
    // 1.
    if (group.someHidden) {
        position = 0;
        for (int32_t c = 0; c < found->second; ++c)
            if (group.item->childAt(c)->isVisible()) ++position;
    }
    return mTable->index(header + 1 + position / mColumns, position % mColumns);
}

// An invalid key for header rows and for the blank cells after a group's last photo, so callers
// can test the key instead of the kind of cell.
VXExploreKey BRFindSimilarGridModel::keyAt(const QModelIndex& cell) const {
    if (!cell.isValid() || cell.row() >= int(mRows.size()) || cell.column() >= mColumns) return {};
    const Row& row = mRows[size_t(cell.row())];
    if (row.first < 0) return {};
    const Group& group = mGroups[size_t(row.group)];
    const int32_t child = shownChild(group, row.first + cell.column());
    return child < 0 ? VXExploreKey() : group.item->childAt(child)->key();
}

int32_t BRFindSimilarGridModel::headerRow(int32_t group) const {
    return group >= 0 && group < int32_t(mHeaderRows.size()) ? mHeaderRows[size_t(group)] : -1;
}

bool BRFindSimilarGridModel::isHeaderRow(int32_t row) const {
    return row >= 0 && row < int32_t(mRows.size()) && mRows[size_t(row)].first < 0;
}

int32_t BRFindSimilarGridModel::groupAtRow(int32_t row) const {
    return row >= 0 && row < int32_t(mRows.size()) ? mRows[size_t(row)].group : -1;
}

// A row past the end gets the count of all headers, which lets the content's full height be worked
// out like a row's top. A header as last row adds itself, as its own count leaves it out.
int32_t BRFindSimilarGridModel::headersAbove(int32_t row) const {
    if (row <= 0 || mRows.empty()) return 0;
    if (row >= int32_t(mRows.size())) {
        const Row& last = mRows.back();
        return last.headersAbove + (last.first < 0 ? 1 : 0);
    }
    return mRows[size_t(row)].headersAbove;
}

QModelIndex BRFindSimilarGridModel::index(int row, int column) const {
    return mTable->index(row, column);
}

// ---- the table

BRFindSimilarGridTable::BRFindSimilarGridTable(BRFindSimilarGridModel* model) : mModel(model) {}

// A flat table: cells have no children.
int BRFindSimilarGridTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mModel->rowCount();
}

int BRFindSimilarGridTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mModel->columnCount();
}

QVariant BRFindSimilarGridTable::data(const QModelIndex& cell, int role) const {
    using M = BRFindSimilarGridModel;
    if (!cell.isValid() || cell.row() >= mModel->rowCount()) return {};
    const M::Row& row = mModel->mRows[size_t(cell.row())];
    // Answered before the cell is looked at, so these two roles hold in all columns, blank cells
    // and header rows included.
    if (role == M::kIsHeaderRole) return row.first < 0;
    if (role == M::kGroupRole) return row.group;
    if (row.first < 0) {
        // The label comes from the first column alone, as the header is one row-wide item.
        if (role == Qt::DisplayRole && cell.column() == 0)
            return mModel->mGroups[size_t(row.group)].item->label();
        return {};
    }
    if (cell.column() >= mModel->columnCount()) return {};
    const M::Group& group = mModel->mGroups[size_t(row.group)];
    const int32_t child = mModel->shownChild(group, row.first + cell.column());
    if (child < 0) return {};
    switch (role) {
    case M::kKeyRole:
        return group.item->childAt(child)->key().value();
    case M::kCheckedRole:
        return mModel->childMarked(group, child);
    case Qt::CheckStateRole:
        return mModel->childMarked(group, child) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// Headers are enabled but not selectable, and blank cells have no flags, which keeps both out of
// selections.
Qt::ItemFlags BRFindSimilarGridTable::flags(const QModelIndex& cell) const {
    if (mModel->isHeaderRow(cell.row())) return Qt::ItemIsEnabled;
    if (!mModel->keyAt(cell).isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool BRFindSimilarGridTable::setData(const QModelIndex& cell, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole && role != BRFindSimilarGridModel::kCheckedRole) return false;
    const VXExploreKey key = mModel->keyAt(cell);
    if (!key.isValid()) return false;
    // The check state must be exactly Qt::Checked; a partial check counts as unmarked.
    const bool checked =
        role == BRFindSimilarGridModel::kCheckedRole ? value.toBool() : value.toInt() == Qt::Checked;
    // The change signal for the cell comes from setChecked(), so none is emitted here.
    mModel->setChecked({key}, checked);
    return true;
}

// ---- selection

BRFindSimilarSelectionBehavior::BRFindSimilarSelectionBehavior(BRFindSimilarGridModel* model, QObject* parent)
    : QItemSelectionModel(model->table(), parent), mGridModel(model) {}

// The first selected photo speaks for the whole selection, as select() keeps it within one group.
// -1 when no photo is selected.
int32_t BRFindSimilarSelectionBehavior::selectedGroup() const {
    for (const QModelIndex& cell : selectedIndexes()) {
        const VXExploreKey key = mGridModel->keyAt(cell);
        if (key.isValid()) return mGridModel->groupForKey(key);
    }
    return -1;
}

// Narrows a selection being added to the photos of one group before the base class applies it.
// Commands that only clear or deselect, and empty selections, pass unchanged.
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
    // From the end backward, and only while the current cell has given no group.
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
        // With photos of group 2 selected, toggling one of group 5 gains Clear, so group 2's
        // photos go and the new one stays. A range without photos leaves `group` at -1, which also
        // empties an existing selection.
        const int32_t selected = selectedGroup();
        if (selected >= 0 && selected != group) command |= Clear;
    }
    QItemSelectionModel::select(kept, command);
}
