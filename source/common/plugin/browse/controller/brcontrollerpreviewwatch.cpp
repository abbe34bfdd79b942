// The browse controller's preview upkeep: the preview watcher over the
// folders the views show, the folders' preview photos found in the
// background, and the one-time disk-cache upgrade after a catalog upgrade.

#include "brcontroller.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brgridcontroller.h"
#include "ibrviewstrategy.h"
#include "brmodeladaptor.h"
#include "brpreviewwatcher.h"
#include "brupgrade351.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserLayout.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// How long after the last change in a watched folder the watcher's callback
// runs.
constexpr int32_t kPreviewWatcherDelayMs = 2000;

} // namespace

void BRController::startupPreviewWatcher() {
    if (mPreviewWatcher) return;
    // The grid follows the catalog's change records. A photo new to a shown
    // folder (a save, an export, another program's file) or gone from it
    // has none until the catalog reads the folder again: reading it makes
    // the records, and the grid follows them as it follows any other.
    mPreviewWatcher = new BRPreviewWatcher(this, kPreviewWatcherDelayMs, [this] {
        ++mPreviewWatcherCallbacks;
        if (mShuttingDown || !mCatalog || !mPreviewWatcher) return;
        for (const VXQtPath& folder : mPreviewWatcher->watchedPaths()) {
            QList<VXExploreKey> found;
            const VXResult err = mCatalog->explore(folder, 0, &found);
            if (err && err != kVXErrNotFound && err != kVXErrCancelled) VX_LOG_EVENT(err);
        }
    });
    // Made while browse is not active yet: the plug-in's activation resumes
    // it.
    for (int i = 0; i < mPreviewWatcherPauses; ++i)
        mPreviewWatcher->suspend();
    // The grid fills its cells after the view opened its folder: its
    // folders are handed to the discovery once they are there.
    if (mGridController)
        connect(mGridController.get(), &TessolBrowserController::itemsInitialized, this, [this](int) {
            IBRViewStrategy* strategy = currentViewStrategy();
            if (mGridController && strategy && strategy->wantsFolderPreviewDiscovery())
                discoverFolderPreviews(mGridController->resultKeys());
            else
                stopFolderPreviewDiscovery();
        });
}

void BRController::shutdownPreviewWatcher() {
    // The discovery thread works for this controller: its explore under way
    // ends before the rest of browse goes, so no folder is still being read
    // into the catalog while the caches and services it reaches are shut.
    if (BRFolderPreviewDiscoveryThread::callbackTarget() == this)
        BRFolderPreviewDiscoveryThread::shutdown();
    else
        BRFolderPreviewDiscoveryThread::clearCallback(this);
    if (!mPreviewWatcher) return;
    // Unwatching waits for a report under way: none reaches the caches
    // once this returns.
    mPreviewWatcher->unwatchAll();
    delete mPreviewWatcher;
    mPreviewWatcher = nullptr;
}

VXResult BRController::watchPath(const VXQtPath& path) {
    return mPreviewWatcher ? mPreviewWatcher->watchPath(path) : kVXNoErr;
}

VXResult BRController::unwatchPaths() {
    return mPreviewWatcher ? mPreviewWatcher->unwatchAll() : kVXNoErr;
}

void BRController::pausePreviewWatcher(bool pause) {
    // Pauses nest (an export while browse is left): each resume undoes one
    // pause; a resume without a pause changes nothing.
    if (pause) {
        ++mPreviewWatcherPauses;
        if (mPreviewWatcher) mPreviewWatcher->suspend();
    } else if (mPreviewWatcherPauses > 0) {
        --mPreviewWatcherPauses;
        if (mPreviewWatcher) mPreviewWatcher->resume();
    }
}

void BRController::stopFolderPreviewDiscovery() {
    // The folders of the place shown before are no longer looked at (a
    // walk below the root's folders would go on cataloguing them through
    // an import into a new folder); another browser's list stays.
    const QObject* holder = BRFolderPreviewDiscoveryThread::callbackTarget();
    if (BRFolderPreviewDiscoveryThread::existingInstance() && (!holder || holder == this))
        BRFolderPreviewDiscoveryThread::discover({});
}

VXResult BRController::discoverFolderPreviews(const QList<VXExploreKey>& keys) {
    QList<VXExploreKey> folders;
    for (const VXExploreKey& key : keys)
        if (key.itemType() == kVXExploreItemFolder) folders.append(key);
    if (folders.isEmpty()) {
        stopFolderPreviewDiscovery();
        return kVXNoErr;
    }
    // The grid shows the photos found for its folders, unless another
    // browser (the chooser) holds the callback while it is open.
    QObject* holder = BRFolderPreviewDiscoveryThread::callbackTarget();
    if ((!holder || holder == this) && mModel) {
        BRModelAdaptor* model = mModel.get();
        TessolBrowserRenderContext* renderContext =
            mGridController ? mGridController->renderContext() : nullptr;
        BRController* self = this;
        BRFolderPreviewDiscoveryThread::setCallback(
            this, [self, model, renderContext](VXExploreBaseItem* photo, const VXExploreKey& folder) {
                // On the discovery thread, while the controller has not
                // cleared its callback (it does so before the model goes),
                // so the controller and its model are there.
                model->mapKey(folder, photo->key());
                if (renderContext) model->queueThumbnail(photo, {}, renderContext);
                // The cell is drawn again on the GUI thread; a controller
                // gone by then takes the call with it.
                QMetaObject::invokeMethod(
                    self,
                    [self, folder] {
                        if (self->mGridController) self->mGridController->refreshVisibleItem(folder);
                    },
                    Qt::QueuedConnection);
            });
    }
    BRFolderPreviewDiscoveryThread::discover(folders);
    return kVXNoErr;
}

VXResult BRController::runCacheUpgrade() {
    if (!mPrimaryCache || !mSecondaryCache) return kVXNoErr;
    auto* job = new BRUpgrade351(mPrimaryCache, mSecondaryCache);
    const VXResult err = job->runWithProgress(mHost ? mHost->mainWindow() : nullptr);
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    job->deleteLater();
    return kVXNoErr;
}

QVariantMap BRController::previewWatchState() const {
    QStringList watched;
    if (mPreviewWatcher)
        for (const VXQtPath& path : mPreviewWatcher->watchedPaths())
            watched.append(path.toString());
    return {{QStringLiteral("watched"), watched},
            {QStringLiteral("suspended"), mPreviewWatcher && mPreviewWatcher->isSuspended()},
            {QStringLiteral("callbacks"), mPreviewWatcherCallbacks}};
}

QVariantMap BRController::gridThumbnailState() const {
    QVariantMap out;
    BRGridController* grid = mGridController.get();
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (previews) {
        out.insert(QStringLiteral("jobs"), previews->jobCount());
        out.insert(QStringLiteral("serviceKB"), qulonglong(previews->memoryCacheSizeKB()));
        const VXPreviewSvcCounts counts = previews->counts();
        out.insert(QStringLiteral("decodes"), qlonglong(counts.decodes));
        out.insert(QStringLiteral("diskCacheHits"), qlonglong(counts.diskCacheHits));
    }
    int32_t entries = 0;
    for (VXImageCache* cache : {mPrimaryCache, mSecondaryCache})
        if (cache) entries += cache->entryCount();
    out.insert(QStringLiteral("cacheEntries"), entries);
    // The photos whose file metadata is still to be read.
    if (mCatalog) out.insert(QStringLiteral("metadataWaiting"), mCatalog->metadataWaitingCount());
    if (!grid) return out;
    const QList<VXExploreKey> visible = grid->visibleKeysCopy();
    TessolBrowserCache* cache = grid->gridCache();
    int32_t ready = 0;
    for (const VXExploreKey& key : visible) {
        int32_t serial = 0;
        if (cache && !cache->get(key, &serial).isNull()) ++ready;
    }
    out.insert(QStringLiteral("total"), grid->gridKeysCount());
    out.insert(QStringLiteral("visible"), int(visible.size()));
    out.insert(QStringLiteral("visibleReady"), ready);
    const int32_t count = grid->gridKeysCount();
    out.insert(QStringLiteral("lastVisible"), count > 0 && visible.contains(grid->keyAt(count - 1)));
    BRModelAdaptor* m = grid->browseModel();
    out.insert(QStringLiteral("preflight"), m && m->preflightActive());
    if (cache) {
        out.insert(QStringLiteral("gridImages"), cache->imageCount());
        out.insert(QStringLiteral("gridBytes"), qulonglong(cache->byteCount()));
    }
    return out;
}

bool BRController::saveGridThumbnail(const QString& photoPath, const QString& outPath) const {
    BRGridController* grid = mGridController.get();
    TessolBrowserCache* cache = grid ? grid->gridCache() : nullptr;
    VXExploreKey key;
    if (!cache || !mCatalog ||
        mCatalog->keyFromPath(VXQtPath(QFileInfo(photoPath).absoluteFilePath()), &key) != kVXNoErr ||
        !key.isValid())
        return false;
    int32_t serial = 0;
    const QImage image = cache->get(key, &serial);
    return !image.isNull() && image.save(outPath, "PNG");
}

QVariantMap BRController::gridLayoutState() const {
    QVariantMap out;
    BRGridController* grid = mGridController.get();
    if (!grid || !grid->view()) return out;
    const TessolBrowserLayout& layout = grid->layout();
    const int32_t viewportWidth = grid->view()->viewport()->width();
    const int32_t room = viewportWidth - 2 * layout.margin() + layout.spacing();
    int32_t first = 0, last = -1;
    grid->visibleRange(&first, &last);
    int32_t misplaced = 0;
    for (int32_t i = first; i <= last; ++i) {
        BrowserItem* item = grid->browserItemAt(i);
        const QRect cell = layout.cellRect(i);
        if (!item || !item->isVisible() || item->pos().toPoint() != cell.topLeft() ||
            item->boundingRect().size().toSize() != cell.size())
            ++misplaced;
    }
    out.insert(QStringLiteral("columns"), layout.columns());
    const int32_t askedStep = layout.askedCellSize().width() + layout.spacing();
    out.insert(QStringLiteral("fitColumns"), std::max(1, room / std::max(1, askedStep)));
    out.insert(QStringLiteral("askedStep"), askedStep);
    out.insert(QStringLiteral("leftover"), room - layout.columns() * layout.columnStep());
    out.insert(QStringLiteral("viewportWidth"), viewportWidth);
    out.insert(QStringLiteral("cellWidth"), layout.cellSize().width());
    out.insert(QStringLiteral("first"), first);
    out.insert(QStringLiteral("last"), last);
    out.insert(QStringLiteral("count"), grid->gridKeysCount());
    out.insert(QStringLiteral("misplaced"), misplaced);
    // The bar above the grid: the count and the search field whole, inside it.
    if (mBrowseOptionsBar) {
        const auto whole = [this](const QWidget* w) {
            return w && w->isVisible() && w->width() >= w->minimumSizeHint().width() &&
                   w->geometry().right() < mBrowseOptionsBar->width();
        };
        out.insert(QStringLiteral("countWhole"),
                   whole(mBrowseOptionsBar->findChild<QLabel*>(QStringLiteral("mNumberOfItems"))));
        out.insert(QStringLiteral("searchWhole"), whole(mBrowseOptionsBar->searchEdit()));
    }
    return out;
}

void BRController::holdPreviewService(bool hold) {
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance())
        VX_LOG_EVENT(hold ? previews->pause() : previews->resume());
}

QStringList BRController::previewQueuePaths() const {
    QStringList paths;
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (!previews || !mCatalog) return paths;
    for (const VXExploreKey& key : previews->waitingKeysInRunOrder()) {
        VXQtPath path;
        if (mCatalog->pathForKey(key, &path) == kVXNoErr) paths.append(path.toString());
    }
    return paths;
}

bool BRController::scrollGridToIndex(int index) {
    BRGridController* grid = mGridController.get();
    if (!grid || index < 0 || index >= grid->gridKeysCount()) return false;
    grid->ensureItemVisible(grid->keyAt(index));
    return true;
}

QString BRController::pressKeyInFocus(const QString& portableText) {
    QWidget* focus = QApplication::focusWidget();
    // A window the platform never activated (the offscreen one) still
    // knows which of its widgets a key would reach.
    BRGridController* grid = mGridController.get();
    if (!focus && grid && grid->view()) focus = grid->view()->window()->focusWidget();
    const QKeySequence sequence(portableText);
    if (!focus || sequence.isEmpty()) return QString();
    const int combined = sequence[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    const QString holder = QString::fromLatin1(focus->metaObject()->className());
    QPointer<QWidget> target(focus);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(target, &release);
    }
    return holder;
}

bool BRController::diskCachesHoldPath(const QString& path) const {
    VXExploreKey key;
    if (!mCatalog || mCatalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return false;
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
    for (VXImageCache* cache : {mPrimaryCache, mSecondaryCache})
        if (cache && cache->dumpToString().contains(pk)) return true;
    return false;
}

QString BRController::folderPreviewPhotoPath(const QString& folder) const {
    VXExploreKey key;
    if (!mCatalog || mCatalog->keyFromPath(VXQtPath(folder, true), &key) != kVXNoErr) return QString();
    VXExploreFolder* item = nullptr;
    if (mCatalog->readFolderCopy(key, &item) != kVXNoErr || !item) return QString();
    const VXExploreKey photo = item->previewPhoto();
    item->Release();
    VXQtPath path;
    if (!photo.isValid() || mCatalog->pathForKey(photo, &path) != kVXNoErr) return QString();
    return path.toString();
}

int BRController::discoverFolderPreviewsOfPaths(const QStringList& folders) {
    if (!mCatalog) return -1;
    QList<VXExploreKey> keys;
    for (const QString& folder : folders) {
        VXExploreKey key;
        if (mCatalog->discoverFolder(VXQtPath(folder, true), &key) == kVXNoErr && key.isValid())
            keys.append(key);
    }
    discoverFolderPreviews(keys);
    return int(keys.size());
}
