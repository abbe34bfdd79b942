/*
 * Catalogs a list of folders through the folders pane and, on undo, takes the same folders out
 * through the shared sources model. Both directions do nothing without a pane.
 */
#include "brundocmdaddcatalogfolder.h"

#include <QCoreApplication>

#include "brcontroller.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"

BRUndoCmdAddCatalogFolder::BRUndoCmdAddCatalogFolder(BRController* controller, BRFoldersPane* pane,
                                                     const QList<VXQtPath>& paths, int selectAfter)
    : mPane(pane), mController(controller), mSelectAfter(selectAfter), mPaths(paths) {
    setText(QCoreApplication::translate("BRUndoCmdAddCatalogFolder", "Add Cataloged Folder"));
}

// QUndoStack also calls this when the command is pushed, so the preview policy and publish size
// have to be set before that.
void BRUndoCmdAddCatalogFolder::redo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdAddCatalogFolder::redo()"));
    if (!mPane) return;
    mPane->addCatalogSourceImpl(mPaths, false, mPreviewPolicy);
    if (mSelectAfter && !mPaths.isEmpty()) mPane->selectPath(mPaths.last(), true);
    // Publishing needs the cloud-sync service, which this platform lacks.
    if (mPublishSyncSize != 0) {
        static bool logged = false;
        if (!logged)
            VXLogWithParams(kVXLogError, "BRUndoCmdAddCatalogFolder", kVXErrNotSupported,
                            "publishing a new cataloged folder is not available");
        logged = true;
    }
}

void BRUndoCmdAddCatalogFolder::undo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdAddCatalogFolder::undo()"));
    if (!mPane) return;
    for (const VXQtPath& p : mPaths)
        SXSourcesModel::instance()->uncatalogFolder(p);
    // The folders were taken out behind the pane's back, so it is refreshed once after the last.
    mPane->refreshSources();
}
