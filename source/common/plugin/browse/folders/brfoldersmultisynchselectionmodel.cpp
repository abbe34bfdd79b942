/*
 * Keeps, for each source row other than the current one's, a row that stands for the same folder,
 * and answers whether a given row is that one. setCurrentItem looks the folder up under the other
 * sources and remembers its path; isSelected is then asked row by row and moves the remembered row
 * to the one it says yes for. The map and the path belong together: without an entry for its
 * source, a row is not marked even when its path matches.
 */
#include "brfoldersmultisynchselectionmodel.h"

#include <QTreeView>

#include "brfolderspane.h"
#include "brfolderspanemodel.h"
#include "brfolderspanetreeview.h"
#include "sxsourcesmodel.h"

BRFoldersMultiSynchSelectionModel::BRFoldersMultiSynchSelectionModel(BRFoldersPane* pane,
                                                                     QAbstractItemModel* model)
    : mPane(pane), mModel(model) {}

void BRFoldersMultiSynchSelectionModel::repaint(const QModelIndex& index) {
    if (index.isValid() && mModel) emit mModel->dataChanged(index, index);
}

// The source that holds the target gets no entry, since its row is the current one. An invalid
// target just empties the markers.
void BRFoldersMultiSynchSelectionModel::setCurrentItem(const QModelIndex& target) {
    mSynched.clear();
    auto* model = qobject_cast<BRFoldersPaneModel*>(mModel);
    if (!target.isValid() || !model || !mPane) return;
    const QModelIndex targetSource = model->topLevelIndexOf(target);
    const VXQtPath path = model->filePath(target);
    if (!path.isEmpty()) {
        for (const QModelIndex& source : model->topLevelIndexes()) {
            if (!source.isValid() || source == targetSource || !model->isSourceNode(source)) continue;
            const QModelIndex row = mPane->findIndexForPath(path, false, source, true);
            if (row.isValid()) {
                mSynched.insert(QPersistentModelIndex(source), QPersistentModelIndex(row));
                repaint(row);
            }
        }
    }
    mSelectedPath = path;
}

// A yes also updates the source's entry. With /a/b/c selected and /a/b collapsed, the row /a/b
// answers true and becomes the marked row; once it is expanded it answers false, and /a/b/c takes
// the mark when it is asked. An entry whose row has left the model stays unmarked until the next
// setCurrentItem.
bool BRFoldersMultiSynchSelectionModel::isSelected(const QModelIndex& index) {
    auto* model = qobject_cast<BRFoldersPaneModel*>(mModel);
    if (mSelectedPath.isEmpty() || !index.isValid() || !mPane || !model) return false;
    const QModelIndex source = model->topLevelIndexOf(index);
    if (!source.isValid()) return false;
    const auto it = mSynched.find(QPersistentModelIndex(source));
    if (it == mSynched.end()) return false;
    const VXQtPath path = model->filePath(index);
    if (path.isEmpty()) return false;
    const QString selected = mSelectedPath.toString();
    const bool same = path.toString() == selected;
    const bool collapsedAncestor =
        SXSourcesModel::pathHolds(path.toString(), selected) && !mPane->treeView()->isExpanded(index);
    if (it.value().isValid() && (same || collapsedAncestor)) {
        it.value() = QPersistentModelIndex(index);
        return true;
    }
    return false;
}

QModelIndex BRFoldersMultiSynchSelectionModel::markedRow(const QModelIndex& source) const {
    const auto it = mSynched.find(QPersistentModelIndex(source));
    return it == mSynched.end() ? QModelIndex() : QModelIndex(it.value());
}

// The rows are announced before the map that holds them is emptied. A view only schedules its
// painting on dataChanged, so the rows are painted when isSelected already answers false.
void BRFoldersMultiSynchSelectionModel::clear() {
    for (auto it = mSynched.cbegin(); it != mSynched.cend(); ++it)
        repaint(it.value());
    mSynched.clear();
    mSelectedPath = VXQtPath();
}
