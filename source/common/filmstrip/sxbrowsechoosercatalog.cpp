/*
 * Lists the direct sub-folders of the given catalog folders on a background thread and passes them
 * to the preview discovery thread. startDetached starts the work, run consumes mFolders and
 * gathers the keys, and the object deletes itself afterwards. The caller must create it with new
 * and not touch it after the start.
 */
#include "sxbrowsechoosercatalog.h"

#include "vx/framework/VXQtThreads.h"
#include "brfolderpreviewdiscoverythread.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

SXBrowseChooserCatalog::SXBrowseChooserCatalog(const QList<VXExploreKey>& folders) : mFolders(folders) {
    setObjectName(QStringLiteral("SXBrowseChooserCatalog"));
}

void SXBrowseChooserCatalog::startDetached() {
    // Connected before the start, so that even a very short run cannot finish unnoticed.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // No thread to be had: the search runs here (finished still deletes it).
    VXQtThreads::startOrRunHere(this);
}

void SXBrowseChooserCatalog::run() {
    // Takes a reference of its own, so the catalog stays alive while this thread uses it.
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return;
    QList<VXExploreKey> found;
    bool stopped = false;
    while (!mFolders.isEmpty() && !stopped) {
        const VXExploreKey key = mFolders.takeFirst();
        VXExploreFolder* folder = nullptr;
        VXResult err = catalog->readFolderCopy(key, &folder);
        if (err) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            // A failure ends the walk, but the sub-folders found so far are still handed on.
            stopped = true;
            break;
        }
        if (!folder) continue;
        const VXQtPath path = folder->path();
        folder->Release();
        if (path.isEmpty()) continue;
        QList<VXExploreKey> entries;
        err = catalog->explore(path, 0, &entries);
        if (err) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            stopped = true;
            break;
        }
        // Only the direct sub-folders; what lies deeper is found when shown.
        for (const VXExploreKey& entry : entries)
            if (entry.itemType() == kVXExploreItemFolder) found.append(entry);
    }
    catalog->Release();
    mFound = found;
    if (!found.isEmpty()) BRFolderPreviewDiscoveryThread::discover(found);
}

#include "moc_sxbrowsechoosercatalog.cpp"
