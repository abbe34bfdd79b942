/*
 * Walks all photos and versions of the catalog and removes, from up to two disk caches, the user
 * references tied to their edit settings. runWithProgress() opens the progress and starts the
 * thread; run() gets the keys from findPhotos(), handles them one by one and closes the progress.
 * The result and the count cross between the threads as atomics.
 */
#include "brupgrade351.h"

#include <QElapsedTimer>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {} // namespace

BRUpgrade351::BRUpgrade351(VXImageCache* primary, VXImageCache* secondary)
    : mService(VXExploreService::sharedInstanceAddRef()), mPrimary(primary), mSecondary(secondary) {
    setObjectName(QStringLiteral("BRUpgrade351"));
}

BRUpgrade351::~BRUpgrade351() {
    // run() uses mService, so the thread must have ended before the reference is dropped.
    wait();
    if (mService) mService->Release();
}

VXResult BRUpgrade351::runWithProgress(QWidget* window) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Comes before the start, because run() sets stages on this same progress as soon as it
    // begins.
    progress->beginProgress(window, 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(QStringLiteral("Upgrading Cache"));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    // The thread ends the progress.
    progress->runProgressIndeterminate(QStringLiteral("Upgrading Cache"));
    progress->endProgress();
    // run() closes the progress as its last step, so the thread can still be finishing when the
    // modal wait returns.
    wait();
    return mResult.load();
}

VXResult BRUpgrade351::findPhotos(QList<VXExploreKey>* photos) {
    if (!photos) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreSearchParams params;
    params.setTypes({kVXExploreItemPhoto, kVXExploreItemVersion});
    // Keys are collected apart and appended only on success, so a failed search leaves the
    // caller's list as it was.
    QList<VXExploreKey> found;
    const VXResult err = mService->searchAdvancedSync(params, &found);
    if (err) return VX_LOG_EVENT(err);
    photos->append(found);
    return kVXNoErr;
}

void BRUpgrade351::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstanceAddRef();
    progress->beginStage(0, QStringLiteral("Loading Photos"), 0);
    QElapsedTimer elapsed;
    elapsed.start();

    QList<VXExploreKey> photos;
    VXResult err = findPhotos(&photos);
    int32_t updated = 0;
    // A search error takes precedence over missing settings. findPhotos() also fails without a
    // catalog service, so the loop below can use mService untested.
    if (!err && !settings) err = VX_LOG_EVENT(kVXErrNotFound);
    if (!err) {
        progress->beginStage(0, QStringLiteral("Updating Cache"), int(photos.size()));
        for (int i = 0; i < photos.size(); ++i) {
            const VXExploreKey& key = photos.at(i);
            QString guid;
            err = mService->guidForKey(key, &guid);
            if (err == kVXErrNotFound) {
                // Clearing the code matters: if the last photo were the missing one, its error
                // would become the result of the whole upgrade.
                err = kVXNoErr; // gone since the search
                continue;
            }
            if (err) {
                VX_LOG_EVENT(err);
                break;
            }
            VXNDSettingsWrapper* wrapper = nullptr;
            err = settings->getSettingForPhotoCopy(guid, &wrapper, QString(), false);
            if (err == kVXErrNotFound) err = kVXNoErr; // no settings
            if (err) {
                VX_LOG_EVENT(err);
                if (wrapper) wrapper->Release();
                // Any other error ends the loop; entries dropped so far stay dropped and remain
                // counted.
                break;
            }
            // Settings with an empty archive are treated like none: nothing is dropped or counted.
            if (wrapper && !wrapper->archive().isEmpty()) {
                // The entries rendered with the settings hold the photo's
                // settings identifier as their user reference.
                const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
                // Settings without an identifier of their own fall back to the photo's GUID.
                const QString settingsId = wrapper->guid().isEmpty() ? guid : wrapper->guid();
                for (VXImageCache* cache : {mPrimary, mSecondary})
                    if (cache) (void)cache->removeUserRefs(pk, settingsId);
                // Counts photos, not cache entries: one photo adds 1 whether two caches, one or
                // none were given.
                ++updated;
            }
            if (wrapper) wrapper->Release();
            // Keeps progress calls rare: 250 photos report at 0, 100 and 200, unless the photo at
            // that index was skipped as gone.
            if (i % 100 == 0) progress->updateStage(i);
        }
    }
    VXLog("%s %s", "2019.5.1 Cache Upgrade",
          qPrintable(QString::asprintf("finished in %d ms. Updated %d photos.", int(elapsed.elapsed()),
                                       int(updated))));
    if (settings) settings->Release();
    // Both values are stored before the progress ends, so they are in place when the waiting side
    // goes on.
    mUpdated = updated;
    mResult = err;
    progress->endProgress();
}

#include "moc_brupgrade351.cpp"
