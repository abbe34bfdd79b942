#include "brundocmdremovecatalogfolder.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "vx/framework/VXQtThreads.h"
#include "brcontroller.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "brplugin.h"
#include "brpreviewgeneratorbridge.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"

BRUndoCmdRemoveCatalogFolder::BRUndoCmdRemoveCatalogFolder(BRController* controller, BRFoldersPane* pane,
                                                           const VXQtPath& path)
    : mPane(pane), mController(controller), mPath(path) {
    setObjectName(QStringLiteral("BRUndoCmdRemoveCatalogFolder"));
    setText(QCoreApplication::translate("BRUndoCmdRemoveCatalogFolder", "Remove Cataloged Folder"));
}

void BRUndoCmdRemoveCatalogFolder::redo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdRemoveCatalogFolder::redo()"));
    mRedoMode = true;
    if (runWithProgress() != kVXNoErr)
        if (BRPlugin* plugin = BRPlugin::existingInstance())
            QMetaObject::invokeMethod(plugin, "clearUndoStack", Qt::QueuedConnection);
}

void BRUndoCmdRemoveCatalogFolder::undo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdRemoveCatalogFolder::undo()"));
    mRedoMode = false;
    if (runWithProgress() != kVXNoErr)
        if (BRPlugin* plugin = BRPlugin::existingInstance())
            QMetaObject::invokeMethod(plugin, "clearUndoStack", Qt::QueuedConnection);
}

VXResult BRUndoCmdRemoveCatalogFolder::runWithProgress() {
    // The catalog work runs on this command's thread; the GUI thread keeps
    // handling events (the catalog's messages among them) until it ends.
    QEventLoop loop;
    QObject::connect(this, &QThread::finished, &loop, &QEventLoop::quit);
    // No thread to be had: the work runs here, and there is nothing to wait for.
    if (VXQtThreads::startOrRunHere(this) && !isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait();
    if (mPane) {
        mPane->refreshSources();
        if (!mRedoMode && mResult == kVXNoErr) mPane->selectPath(mPath, false);
    }
    if (mRedoMode && mResult == kVXNoErr) cancelPreviewJobsSoon();
    return mResult;
}

void BRUndoCmdRemoveCatalogFolder::run() {
    mResult = kVXNoErr;
    if (!mPane || mPath.isEmpty()) return;
    SXSourcesModel* sources = SXSourcesModel::instance();
    if (mRedoMode) {
        if (mPreviewPolicy == 0) {
            int policy = 0;
            const VXResult err = sources->previewSizePolicy(mPath, &policy);
            if (err != kVXNoErr && err != kVXErrCancelled)
                VXLogWithParams(kVXLogError, "source/common/plugin/brundocmdremovecatalogfolder", err,
                                "reading the preview size of %s", qPrintable(mPath.toString()));
            mPreviewPolicy = policy;
        }
        mResult = sources->uncatalogFolder(mPath);
    } else {
        mResult = sources->catalogFolder(mPath, mPreviewPolicy) ? kVXNoErr : -1;
    }
}

void BRUndoCmdRemoveCatalogFolder::cancelPreviewJobsSoon() {
    // The previews still waiting for photos below the folder, sub-folders
    // included, are no longer wanted. Half a second later, so that jobs the
    // views queue while the catalog's messages about the removal come in
    // go too.
    QPointer<BRController> controller(mController);
    const VXQtPath folder = mPath;
    QTimer::singleShot(kPreviewCancelDelayMs, controller.data(), [controller, folder] {
        BRPreviewGeneratorBridge* bridge = controller ? controller->previewGeneratorBridge() : nullptr;
        if (!bridge) return;
        const VXResult err = bridge->cancelJobsUnderFolder(folder, true);
        if (err != kVXNoErr && err != kVXErrCancelled)
            VXLogWithParams(kVXLogError, "source/common/plugin/brundocmdremovecatalogfolder", err,
                            "cancelling the preview jobs under %s", qPrintable(folder.toString()));
    });
}
