#include "sxrestoremissingfolders.h"

#include <QCoreApplication>

#include "sxrestore.h"
#include "sxrestorecontext.h"
#include "sxthreadedprogresscmd.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

SXRestoreMissingFolders::SXRestoreMissingFolders(VXExploreService* service) : mService(service) {
    if (mService) mService->AddRef();
}

SXRestoreMissingFolders::~SXRestoreMissingFolders() {
    if (mService) mService->Release();
}

VXResult SXRestoreMissingFolders::locate(VXExploreBaseItem* folder, const QString& newFolder,
                                         QWidget* parent) {
    if (!folder || !mService || newFolder.isEmpty()) return kVXErrBadArgument;
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    return cmd.execute(
        QCoreApplication::translate("SXMissingFoldersDlg", "Locating Folder"), true,
        [&](TessolProgressMgr* progress) {
            if (VXResult r =
                    SXRestore::remapFolder(&context, mService, folder, VXQtPath(newFolder, true), progress))
                return r;
            if (VXResult e = context.remapAlbums(mService, progress)) return e;
            return context.queueSyncJobs();
        },
        parent);
}

VXResult SXRestoreMissingFolders::remove(VXExploreBaseItem* folder, QWidget* parent) {
    if (!folder || !mService) return kVXErrBadArgument;
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    return cmd.execute(
        QCoreApplication::translate("SXMissingFoldersDlg", "Removing Folder"), true,
        [&](TessolProgressMgr* progress) {
            if (VXResult r = SXRestore::removeFolder(&context, mService, folder, progress)) return r;
            return context.queueSyncJobs();
        },
        parent);
}
