#pragma once
// Takes one cataloged folder out of the catalog's roots; undo catalogs it
// again with the preview size it had. The catalog work runs on the
// command's own thread while the GUI thread waits in the shared progress
// (cancelling off); a failure clears the browse undo stack.

#include <QThread>
#include <QUndoCommand>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class BRController;
class BRFoldersPane;

class BRUndoCmdRemoveCatalogFolder : public QUndoCommand, public QThread {
public:
    BRUndoCmdRemoveCatalogFolder(BRController* controller, BRFoldersPane* pane, const VXQtPath& path);

    void redo() override;
    void undo() override;
    VXResult runWithProgress();
    VXResult result() const { return mResult; }
    int previewPolicy() const { return mPreviewPolicy; }
    // After a removal, the wait before the folder's pending preview jobs
    // are cancelled.
    static constexpr int kPreviewCancelDelayMs = 500;

protected:
    void run() override;

private:
    void cancelPreviewJobsSoon();
    bool mRedoMode = true;
    VXResult mResult = 0;
    BRFoldersPane* mPane;
    BRController* mController;
    VXQtPath mPath;
    int mPreviewPolicy = 0;
};
