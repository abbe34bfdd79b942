#pragma once
// Makes folders cataloged folders (undo takes them out of the catalog's
// roots again). The folders pane does the work and refreshes.

#include <QList>
#include <QUndoCommand>

#include "vx/framework/VXQtPath.h"

class BRController;
class BRFoldersPane;

class BRUndoCmdAddCatalogFolder : public QUndoCommand {
public:
    // selectAfter: select the last folder in the pane after redo.
    BRUndoCmdAddCatalogFolder(BRController* controller, BRFoldersPane* pane, const QList<VXQtPath>& paths,
                              int selectAfter);
    void setPreviewPolicy(int policy) { mPreviewPolicy = policy; }
    void setPublishSyncSize(int size) { mPublishSyncSize = size; }
    int previewPolicy() const { return mPreviewPolicy; }
    int publishSyncSize() const { return mPublishSyncSize; }
    QList<VXQtPath> paths() const { return mPaths; }

    void redo() override;
    void undo() override;

private:
    BRFoldersPane* mPane;
    [[maybe_unused]] BRController* mController;
    int mSelectAfter;
    QList<VXQtPath> mPaths;
    int mPreviewPolicy = 3;
    int mPublishSyncSize = 0;
};
