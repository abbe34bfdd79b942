#pragma once
// The folders pane's synchronised selection: a folder can show under a
// cataloged folder, a favourite and a drive at once. When one row is made
// current, every other source row that holds the same folder gets a marker
// on the deepest row of the folder's way that is visible (the folder itself,
// or its nearest collapsed ancestor). GUI thread.

#include <QMap>
#include <QPersistentModelIndex>

#include "brfoldersviewdelegate.h"
#include "vx/framework/VXQtPath.h"

class BRFoldersPane;
class QAbstractItemModel;

class BRFoldersMultiSynchSelectionModel : public IBRFoldersSynchedMultiSelect {
public:
    BRFoldersMultiSynchSelectionModel(BRFoldersPane* pane, QAbstractItemModel* model);

    bool isSelected(const QModelIndex& index) override;
    // Marks the same folder as target under every other source row.
    void setCurrentItem(const QModelIndex& target);
    // Repaints every marked row and forgets them.
    void clear();

    VXQtPath selectedPath() const { return mSelectedPath; }
    // The marked row under a source row (invalid when none).
    QModelIndex markedRow(const QModelIndex& source) const;
    int markedCount() const { return mSynched.size(); }

private:
    void repaint(const QModelIndex& index);

    QMap<QPersistentModelIndex, QPersistentModelIndex> mSynched;
    BRFoldersPane* mPane = nullptr;
    QAbstractItemModel* mModel = nullptr;
    VXQtPath mSelectedPath;
};
