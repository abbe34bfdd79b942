/*
 * Carries out the two repairs offered for a missing folder: moving its catalog entries to a new
 * place, or taking it out of the catalog. Both check their arguments, then run their steps as one
 * job under the threaded progress command. An SXRestoreContext made for that one call collects the
 * changes, and the last step queues them for cloud sync.
 */
#include "sxrestoremissingfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "sxrestore.h"
#include "sxrestorecontext.h"
#include "sxthreadedprogresscmd.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/core/VXLog.h"

SXRestoreMissingFolders::SXRestoreMissingFolders(VXExploreService* service) : mService(service) {
    if (mService) mService->AddRef();
}

SXRestoreMissingFolders::~SXRestoreMissingFolders() {
    if (mService) mService->Release();
}

// The factory makes a new object for each service it is given, and that object holds its own
// reference to the service.
void SXRestoreMissingFolders::install() {
    SXMissingFoldersContext::setFactory(
        [](VXExploreService* service) -> std::unique_ptr<SXMissingFoldersContext> {
            return std::make_unique<SXRestoreMissingFolders>(service);
        });
}

namespace {

// The slash is added before comparing, so "/photos2" does not count as lying inside "/photos".
bool isSameOrInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The catalogued folder other than `self` that the place is, lies in or
// holds; empty when none. Locating a folder there would merge two trees.
QString otherCatalogRootAt(VXExploreService* service, const QString& place, const QString& self) {
    QList<VXExploreFolder*> roots;
    if (VXResult err = service->getRootCatalogedFolders(&roots)) VXLogEvent(err, __FILE__, __LINE__);
    QString found;
    // The loop runs on after a match because each folder in the list holds a reference that has to
    // be released. Roots equal to the moving folder or inside it are no conflict. Moving
    // "/old/pics" to "/new" is blocked by a root "/new/2020" but not by "/old/pics/raw".
    for (VXExploreFolder* root : roots) {
        const QString path = QDir::cleanPath(root->path().toString());
        root->Release();
        if (found.isEmpty() && !path.isEmpty() && path != self &&
            (isSameOrInside(place, path) || isSameOrInside(path, place)) && !isSameOrInside(path, self))
            found = path;
    }
    return found;
}

} // namespace

VXResult SXRestoreMissingFolders::locate(VXExploreBaseItem* folder, const QString& newFolder,
                                         QWidget* parent) {
    if (!folder || !mService || newFolder.isEmpty()) return kVXErrBadArgument;
    // The checks compare plain strings, so both paths are cleaned first; a trailing slash would
    // otherwise make equal folders look different.
    const QString target = QDir::cleanPath(newFolder);
    if (!QFileInfo(target).isDir()) return VXLogEvent(kVXErrFileNotFound, __FILE__, __LINE__);
    const QString self = QDir::cleanPath(folder->path().toString());
    if (!otherCatalogRootAt(mService, target, self).isEmpty())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The job captures the context and the local paths by reference, so they must outlive the run
    // inside execute.
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    return cmd.execute(
        QCoreApplication::translate("SXMissingFoldersDlg", "Updating Folders"), true,
        [&](TessolProgressMgr* progress) {
            // The steps depend on each other: albums are remapped from the moved keys in the
            // context, and the sync jobs are queued last so that they cover the earlier changes.
            // The first error ends the job and is returned.
            if (VXResult r =
                    SXRestore::relocateFolder(&context, mService, folder, VXQtPath(target, true), progress))
                return r;
            if (VXResult e = context.remapAlbums(mService, progress)) return e;
            // What changed in the folder while it was away.
            if (VXResult e = mService->catalogFolderSync(VXQtPath(target, true), true)) return e;
            return context.queueSyncJobs();
        },
        parent);
}

// Does not ask whether the folder exists on disk, since a missing folder is the usual case. An
// error while removing returns before any sync jobs are queued.
VXResult SXRestoreMissingFolders::remove(VXExploreBaseItem* folder, QWidget* parent) {
    if (!folder || !mService) return kVXErrBadArgument;
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    return cmd.execute(
        QCoreApplication::translate("SXMissingFoldersDlg", "Removing Folders"), true,
        [&](TessolProgressMgr* progress) {
            if (VXResult r = SXRestore::removeFolderFromCatalog(&context, mService, folder, progress))
                return r;
            return context.queueSyncJobs();
        },
        parent);
}
