// The browse model's cell-image lookup. It runs on the GUI thread while the
// grid paints and answers at once with what the resized-image cache holds,
// a placeholder, an older image or nothing; the decision what to do about
// a missing or out-of-date image (wait, have the cache resize a preview the
// preview service holds, or queue a fetch) hands all real work elsewhere.

#include <QElapsedTimer>
#include <QGuiApplication>

#include "brgridlatencymonitor.h"
#include "brmodeladapterpreviewthread.h"
#include "brmodeladaptor.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vx/widgets/browser/TessolBrowserSerialModel.h"
#include "vx/widgets/browser/TessolColorTransformThread.h"

namespace {

// The process clock in milliseconds (32 bits, as the request table keeps it).
int32_t processClockMs() {
    // The clock starts at the first call, so its values have meaning only relative to each other
    // within this process. The function-local static is initialised once even when threads arrive
    // together.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return int32_t(timer.elapsed());
}

// Rounded to a whole number and at least 1: a ratio of 1.5 gives 2 and 1.25 gives 1. Without a GUI
// application object the answer is 1.
int32_t devicePixelRatio() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? qMax(1, qRound(app->devicePixelRatio())) : 1;
}

// Types 2 and 6 share the unreadable-image placeholder, while type 7 has the video one. Other
// types get neither, and imageForItem answers a null image for them unless they are type 1.
bool isPhotoLike(int32_t type) {
    return type == 2 || type == 6;
}
bool isVideoLike(int32_t type) {
    return type == 7;
}

} // namespace

// ---- Entry points of the base model ----------------------------------------

QImage BRModelAdaptor::imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                    const QSize& cellSize, bool anySize) {
    if (log(3)) VXLogMessage("BRModelAdaptor::imageForItem (%s)", qPrintable(key.show()));
    // scaledPlaceholder fills a scaled image only while it is null, so clearing the folder and
    // photo placeholders here is what makes them follow a new cell size. Lookups with anySize
    // neither clear them nor record their size, so one odd-sized request does not force a rescale
    // for the normal cells.
    if (cellSize != mLastItemSize && !anySize) {
        mFolderImageScaled = QImage();
        mImageUnavailableScaled = QImage();
        mLastItemSize = cellSize;
    }
    VXExploreBaseItem* item = nullptr;
    // readItem can succeed and still leave item null, so both are tested. From here on the item's
    // reference is ours and is released once before returning.
    if (!mExploreService || readItem(key, kReadFlags, &item) != kVXNoErr || !item) return {};
    QImage image;
    const int32_t type = item->type();
    if (type == 1) {
        image = scaledPlaceholder(mFolderImage, &mFolderImageScaled, cellSize);
    } else if (isPhotoLike(type) || isVideoLike(type)) {
        // The empty ref makes the cache search under the photo's own key. Folder and album
        // previews pass a name or GUID instead, which keeps their pictures apart from the photo's
        // cell.
        image = getPhotoImage(item, QString(), renderContext, cellSize, anySize, false);
        if (image.isNull() && log(3))
            VXLogMessage("BRModelAdaptor::imageForItem (%s) no photo", qPrintable(key.show()));
    }
    item->Release();
    return image;
}

QImage BRModelAdaptor::previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                        const QSize& cellSize, int32_t) {
    VXExploreBaseItem* item = nullptr;
    if (!mExploreService || readItem(key, kReadFlags, &item) != kVXNoErr || !item) return {};
    QImage image;
    switch (item->type()) {
    case 1:
        if (mShowFolderPreviews) image = folderPreview(item, renderContext, cellSize);
        break;
    case 3:
        image = albumPreview(item, renderContext, cellSize);
        break;
    case 5:
        image = smartAlbumPreview(item, renderContext, cellSize);
        break;
    // A plain photo can be asked for here too. It is looked up with forFolder set, so its render
    // context is recorded separately from the one registered by the normal cell lookup.
    case 2:
        image = getPhotoImage(item, QString(), renderContext, cellSize, false, true);
        break;
    default:
        break;
    }
    item->Release();
    return image;
}

QImage BRModelAdaptor::folderPreview(VXExploreBaseItem* folderItem, TessolBrowserRenderContext* renderContext,
                                     const QSize& cellSize) {
    auto* folder = dynamic_cast<VXExploreFolder*>(folderItem);
    if (!folder) return {};
    QList<VXExploreKey> keys = mappedKeys(folder->key());
    // Mapped photos take precedence over the preview photo stored in the folder. The stored one is
    // entered in the key map when used, so the next lookup finds it there.
    if (keys.isEmpty() && folder->previewPhoto().isValid()) {
        mapKey(folder->key(), folder->previewPhoto());
        keys << folder->previewPhoto();
    }
    if (keys.isEmpty()) return {};
    VXExploreBaseItem* photo = nullptr;
    // A failed read and a vanished photo are different cases: an error returns at once and leaves
    // the stored preview photo alone, while success with a null item leads to the clean-up at the
    // end.
    const VXResult err = readItem(keys.first(), kReadFlags, &photo);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return {};
    }
    if (photo) {
        QImage image = getPhotoImage(photo, folder->name(), renderContext, cellSize, false, true);
        photo->Release();
        return image;
    }
    // The stored preview photo is gone: forget it.
    if (!folder->isNimbrelObject()) {
        {
            // The item lock covers just the assignment and is released before update writes the
            // folder.
            QMutexLocker lock(folder->itemLock());
            folder->setPreviewPhoto(VXExploreKey());
        }
        VX_LOG_EVENT(mExploreService->update(folder, kVXExploreWriteFolder, QString()));
    }
    return {};
}

QImage BRModelAdaptor::albumPreview(VXExploreBaseItem* albumItem, TessolBrowserRenderContext* renderContext,
                                    const QSize& cellSize) {
    auto* album = dynamic_cast<VXExploreAlbum*>(albumItem);
    if (!album) return {};
    QString name;
    {
        // The name is copied under the item lock, and the lock is gone before the key map and the
        // lookup take locks of their own.
        VXExploreItemLocker lock(album);
        name = album->name();
    }
    // The photo that stands for the album (its first member found by the
    // scene, or one a file operation mapped to it), cached under the name.
    const QList<VXExploreKey> keys = mappedKeys(album->key());
    QImage image;
    if (!keys.isEmpty())
        VX_LOG_EVENT(photoImageForKey(keys.first(), renderContext, cellSize, name, false, true, &image));
    return image;
}

QImage BRModelAdaptor::smartAlbumPreview(VXExploreBaseItem* albumItem,
                                         TessolBrowserRenderContext* renderContext, const QSize& cellSize) {
    auto* album = dynamic_cast<VXExploreSmartAlbumProxy*>(albumItem);
    if (!album) return {};
    const QList<VXExploreKey> keys = mappedKeys(album->key());
    if (keys.isEmpty()) return {};
    // Smart albums may share a name: their previews are cached under the
    // album's GUID.
    QImage image;
    VX_LOG_EVENT(photoImageForKey(keys.first(), renderContext, cellSize, album->guid(), false, true, &image));
    return image;
}

// A key the catalog does not hold is no error: the result is kVXNoErr with a null image, so
// callers must test the image as well as the code.
VXResult BRModelAdaptor::photoImageForKey(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                          const QSize& cellSize, const QString& ref, bool anySize,
                                          bool forFolder, QImage* image) {
    *image = QImage();
    VXExploreBaseItem* item = nullptr;
    const VXResult err = readItem(key, 0, &item);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return err;
    }
    if (item) {
        *image = getPhotoImage(item, ref, renderContext, cellSize, anySize, forFolder);
        item->Release();
    }
    return kVXNoErr;
}

// The aspect ratio is kept, so a 200x100 drawing in an 80x80 cell becomes 80x40. The result stays
// in *scaled and is answered again until imageForItem clears it; an empty cell size leaves *scaled
// as it was.
QImage BRModelAdaptor::scaledPlaceholder(const QImage& source, QImage* scaled, const QSize& cellSize) {
    // Made once per cell size on the GUI thread: a small drawing, not a photo.
    if (scaled->isNull() && !cellSize.isEmpty())
        *scaled = source.scaled(cellSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return *scaled;
}

// The monitor counts what reached the cell, not whether it is current: placeholders and
// out-of-date images are marked delivered, and a null image is marked as stage 0.
void BRModelAdaptor::report(const VXExploreKey& key, const QImage& image) {
    if (!mLatencyMonitor) return;
    if (image.isNull())
        mLatencyMonitor->markStage(key, 0, 0);
    else
        mLatencyMonitor->markDelivered(key, 0);
}

// ---- The lookup ----------------------------------------------------------------

QImage BRModelAdaptor::getPhotoImage(VXExploreBaseItem* item, const QString& ref,
                                     TessolBrowserRenderContext* renderContext, const QSize& cellSize,
                                     bool anySize, bool forFolder) {
    // The steps run from cheapest to dearest: placeholder for a corrupt photo, cached image, a
    // resize already under way, a new resize of the service's preview, and last a fetch. Most
    // steps return early, so work queued by one is not queued again by the next.
    const VXExploreKey key = item->key();
    // The cache and the render context records work in device pixels, while placeholders and
    // anySize stretches use cellSize as given. At a ratio of 2, a 100x80 cell asks the cache for
    // 200x160.
    const QSize devSize = cellSize * devicePixelRatio();
    bool mustResize = false;
    bool force = false;
    QImage image;
    // registerRenderContext answers whether it replaced a record. On the first lookup for a
    // context it did not, so mustResize becomes true, and on a cache miss even an older service
    // preview is resized to give the new view something to show.
    if (!anySize) {
        const QString profile = renderContext ? renderContext->displayProfile() : QString();
        mustResize = !registerRenderContext(renderContext, devSize, profile, forFolder);
    }
    if (log(3)) VXLogMessage("   getPhotoImage inKey: %s ref: %s", qPrintable(key.show()), qPrintable(ref));

    const int32_t type = item->type();
    // The request time is marked although a picture is answered, so the key still counts as
    // needing work. Lookups with anySize leave the request times alone.
    auto placeholder = [&](bool video) {
        QImage p = video ? scaledPlaceholder(mVideoUnavailable, &mVideoUnavailableScaled, cellSize)
                         : scaledPlaceholder(mImageUnavailable, &mImageUnavailableScaled, cellSize);
        if (!anySize) markRequest(key, true);
        report(key, p);
        return p;
    };
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    // A photo marked corrupt ends here for photo and video types, before the cache or the service
    // is asked and without queueing a fetch.
    if (photo && photo->corrupt()) {
        if (isPhotoLike(type)) return placeholder(false);
        if (isVideoLike(type)) return placeholder(true);
    }

    const QString name = item->name();
    int32_t cacheSerial = 0;
    if (mBrowserCache) {
        // Takes whatever size the cache holds and stretches it to the cell without keeping
        // proportions. Serials are not compared on this path; it goes on to the fetch at the end
        // whether or not an image was found.
        if (anySize) {
            image = ref.isEmpty() ? mBrowserCache->get(key, &cacheSerial)
                                  : mBrowserCache->getByRef(key, ref, &cacheSerial);
            // A stretch of a small cached image: cheap (fast transformation).
            if (!image.isNull())
                image = image.scaled(cellSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        } else {
            // Serials decide whether a picture is current: with the item at 4, a cached image at 3
            // is out of date and one at 4 is good.
            const int32_t itemSerial = mSerialModel->serial(item->guid());
            bool stale = false;
            image = ref.isEmpty()
                        ? mBrowserCache->get(key, devSize, renderContext, &cacheSerial, &stale, 10)
                        : mBrowserCache->getByRef(key, devSize, ref, renderContext, &cacheSerial, &stale, 10);
            if (!image.isNull()) {
                // Stale is the cache's own mark and is separate from the serial test below. When a
                // resize is already waiting, this block is skipped so that it is not queued twice,
                // and the serial test decides.
                if (stale && !mBrowserCache->waiting(key, devSize, cacheSerial, renderContext, ref)) {
                    if (log(3))
                        VXLogMessage("   Preview is marked stale in cache %s  sn:%d", qPrintable(name),
                                     itemSerial);
                    bool queued = false;
                    // The queued answer is not used, because the old image is shown either way and
                    // a later lookup can try again.
                    VX_LOG_EVENT(
                        queueResizeFromCurrentPreview(item, key, renderContext, devSize, ref, &queued));
                    markRequest(key, true);
                    report(key, image);
                    return image;
                }
                if (cacheSerial < itemSerial) {
                    if (log(3))
                        VXLogMessage("   Preview is out of date! name: %s  sn:%d", qPrintable(name),
                                     itemSerial);
                    // Every lookup that still needs work sets the request time anew, so this
                    // measures the gap since the last such lookup. Marked at 1,000 ms and asked at
                    // 3,500, the gap is 2.5 s and renewal goes on; marked again then and asked at
                    // 6,600, it is 3.1 s and the state machine is reset, provided no job is queued
                    // for the key.
                    if (requestedLongerAgoThan(key, 3.0) && mPreviewSvc &&
                        mPreviewSvc->getJobCountForKey(key) == 0) {
                        mPreviewSvc->resetFSM(key);
                        if (log(2))
                            VXLogMessage("   Going to reset photo fsm %s  sn:%d", qPrintable(name),
                                         itemSerial);
                        // Removing the time makes requestedLongerAgoThan answer false for the next
                        // lookup, which therefore goes on to the renewal instead of resetting the
                        // state machine again.
                        markRequest(key, false);
                        report(key, image);
                        return image;
                    }
                    // Renewal below; the old image stays on screen meanwhile.
                } else {
                    // The image is current, so the key drops out of the request table.
                    markRequest(key, false);
                    report(key, image);
                    return image;
                }
            }

            // Renewal: nothing cached, or an out-of-date image.
            if (doesPhotoHaveOverride(key)) {
                // An overridden photo is drawn from its override image, so the lookup ends here
                // without asking for the service's preview or queueing a fetch. On a cache miss
                // the serial passed on is 0.
                applyPhotoOverride(key, cacheSerial);
                markRequest(key, true);
                report(key, image);
                return image;
            }
            // The cache is already resizing for this key, size, serial, context and ref. Returning
            // here keeps repeated paints from queueing the same work, and an out-of-date image
            // stays on screen if there was one.
            if (mBrowserCache->waiting(key, devSize, cacheSerial, renderContext, ref)) {
                if (log(3))
                    VXLogMessage("  Waiting on a resized preview for name: %s  sn:%d", qPrintable(name),
                                 itemSerial);
                markRequest(key, true);
                report(key, image);
                return image;
            }
            VXImageRef current = nullptr;
            int32_t currentSerial = 0;
            bool hadErrors = false;
            VX_LOG_EVENT(currentPreview(item, renderContext, &current, &currentSerial, &hadErrors));
            // A failed preview forces the fetch past a pause. This matters when an old image is
            // still cached; with nothing to show, the branch below answers the placeholder before
            // the fetch is reached.
            force = hadErrors;
            if (current) {
                // With the item at serial 4, a preview at 4 is resized at once. A preview at 3
                // goes on to the fetch unless more than 0.75 s have passed since the last request:
                // then it is resized as a stopgap if a job is queued, and if none is, the fetch is
                // forced even while previews are paused.
                if (currentSerial >= itemSerial) {
                    mustResize = true;
                } else if (requestedLongerAgoThan(key, 0.75)) {
                    if (mPreviewSvc && mPreviewSvc->getJobCountForKey(key) == 0) {
                        qDebug("no thumb, no queued job for %s", qPrintable(name));
                        force = true;
                    } else {
                        qDebug("no thumb, but a job queued for %s", qPrintable(name));
                        mustResize = true;
                    }
                }
                // This reference served only to compare serials; queueResizeFromCurrentPreview
                // obtains its own.
                VXImageRelease(current);
            } else if (hadErrors && image.isNull()) {
                // The preview service tried and failed to read the file (a
                // damaged or misnamed file): show it as unreadable until the
                // file changes (which clears the service's failed attempts).
                return placeholder(isVideoLike(type));
            }
            if (mustResize) {
                bool queued = false;
                VX_LOG_EVENT(queueResizeFromCurrentPreview(item, key, renderContext, devSize, ref, &queued));
                // If nothing was handed over, because the service had no image or the cache
                // declined it, control falls through to the fetch.
                if (queued) {
                    markRequest(key, true);
                    report(key, image);
                    return image;
                }
            }
        }
    }

    // Fetch.
    if (!mPreviewsPaused.load() || force)
        mPreviewThread->enqueue(key, mThumbnailSize, {}, renderContext, forFolder, ref, false);
    // The time is set even when previews are paused and nothing was enqueued, so the 0.75 s and 3
    // s tests of later lookups count from here.
    if (!anySize) markRequest(key, true);
    report(key, image);
    return image;
}

VXResult BRModelAdaptor::currentPreview(VXExploreBaseItem* item, TessolBrowserRenderContext* renderContext,
                                        VXImageRef* image, int32_t* serialOut, bool* hadErrors) {
    *image = nullptr;
    *serialOut = 0;
    *hadErrors = false;
    // No service and no entry both count as success with a null image and hadErrors false, which
    // the lookup takes as "not made yet" and answers with a fetch.
    if (!mPreviewSvc) return kVXNoErr;
    VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(item->key());
    if (!entry) return kVXNoErr;
    // Edit-settings presets are not rendered into grid thumbnails here: the
    // photo's own preview (no preset) answers.
    const QString uuid;
    const QString profile = renderContext ? renderContext->displayProfile() : QString();
    // A copy for the context's display profile is preferred, then one without a profile. The
    // second copy's serial goes into a local and is not handed out, so it cannot vouch for an
    // image that was not made for this display.
    if (!entry->getPreviewCopy(image, uuid, profile, serialOut)) {
        int32_t ignored = 0;
        if (!entry->getPreviewCopy(image, uuid, QString(), &ignored)) *image = nullptr;
    }
    // Failed attempts, or a file the service refuses (a bad file of an
    // earlier run: a failed entry that counts no attempt).
    if (!*image && (entry->errorTries() > 0 || entry->getState() == kVXPreviewEntryFailed)) *hadErrors = true;
    entry->Release();
    return kVXNoErr;
}

VXResult BRModelAdaptor::queueResizeFromCurrentPreview(VXExploreBaseItem* item, const VXExploreKey& key,
                                                       TessolBrowserRenderContext* renderContext,
                                                       const QSize& size, const QString& ref, bool* queued) {
    *queued = false;
    // Used for the log line only. The image is queued with imageSerial, the serial it was made at,
    // so an older preview is not passed off as current.
    const int32_t itemSerial = mSerialModel->serial(item->guid());
    VXImageRef image = nullptr;
    int32_t imageSerial = 0;
    bool hadErrors = false;
    const VXResult err = currentPreview(item, renderContext, &image, &imageSerial, &hadErrors);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return err;
    }
    // Success with *queued still false: the caller then fetches.
    if (!image) return kVXNoErr;
    if (log(3)) {
        if (imageSerial < itemSerial)
            VXLogMessage("Current VXImage out of date: %s", qPrintable(item->name()));
        VXLogMessage("Queue preview from PS of size: %dx%d  %s", VXImageGetWidth(image),
                     VXImageGetHeight(image), qPrintable(item->name()));
    }
    if (mBrowserCache &&
        mBrowserCache->queuePreviewForResize(key, image, size, imageSerial, ref, renderContext))
        *queued = true;
    else if (log(3))
        VXLogMessage("Cache preview not queued: %s", qPrintable(item->name()));
    VXImageRelease(image);
    return kVXNoErr;
}

int32_t BRModelAdaptor::requeueResizes(const VXExploreKey& key) {
    if (!mPreviewSvc || !key.isValid()) return 0;
    VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(key);
    if (!entry) return 0;
    // The records are copied under the lock; the cache is called outside it.
    std::list<RenderContextRecord> records;
    {
        QMutexLocker lock(&mRenderContextLock);
        records = mRenderContexts;
    }
    int32_t handed = 0;
    // Unlike currentPreview there is no fallback here: a context without a copy for its exact
    // display profile is skipped. The count covers what the cache accepted, so three records of
    // which one lacks a copy give at most 2. Records made for folders are also queued with an
    // empty ref, that is, under the photo's own key.
    for (const RenderContextRecord& r : records) {
        VXImageRef image = nullptr;
        int32_t imageSerial = 0;
        // As in the lookup, the photo's own preview (no preset) answers.
        if (!entry->getPreviewCopy(&image, QString(), r.displayProfile, &imageSerial) || !image) continue;
        if (mBrowserCache &&
            mBrowserCache->queuePreviewForResize(key, image, r.size, imageSerial, QString(), r.renderContext))
            ++handed;
        VXImageRelease(image);
    }
    entry->Release();
    return handed;
}

QImage BRModelAdaptor::thumbnailFromImage(VXImageRef image, const QString& keyText, int32_t width,
                                          int32_t height) const {
    QImage result;
    if (image && width > 0 && height > 0) {
        // The target keeps the proportions: 6000x4000 in 300x300 gives 300x200. The later scaling
        // can therefore ignore the aspect ratio. A very long strip can lose a side to integer
        // division, as 10000x10 in 100x100 gives 100x0; such an empty size yields a null result.
        const QSize fitted =
            QSize(VXImageGetWidth(image), VXImageGetHeight(image)).scaled(width, height, Qt::KeepAspectRatio);
        const QImage converted = VXQtImageUtils::createQImageFromVXImage(image);
        if (!converted.isNull() && !fitted.isEmpty())
            result = converted.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (result.isNull()) {
        if (log(1)) VXLogMessage("ODM: Invalid thumbnail; invalidate imageRef key: %s", qPrintable(keyText));
    } else if (log(2)) {
        VXLogMessage("   valid inKey: %s  tmpImage", qPrintable(keyText));
    }
    return result;
}

// ---- Photo overrides -----------------------------------------------------------

bool BRModelAdaptor::setPhotoThumbnail(const VXExploreKey& key, TessolBrowserPreviewParams* params) {
    // A successful override is pushed to the registered contexts at once instead of waiting for
    // the next paint. If the base model answers false for null params, the key's cached images are
    // removed, so the next lookup does not find the override's picture there.
    const bool ok = TessolBrowserModel::setPhotoThumbnail(key, params);
    if (ok)
        applyPhotoOverride(key, serialForKey(key));
    else if (!params && mBrowserCache)
        mBrowserCache->remove({key});
    return ok;
}

void BRModelAdaptor::applyPhotoOverride(const VXExploreKey& key, int32_t serialNumber) {
    // The copy is taken under the base model's override lock.
    TessolBrowserPreviewParams* params = photoOverrideCopy(key);
    if (!params) return;
    // While transforms are pending, a serial no newer than the last finished one is not started
    // again. With one pending and the last at 5, serial 5 is skipped and 6 goes ahead. This keeps
    // repeated paints from piling up transforms of the same picture.
    if (params->overrideImage.isNull() ||
        (mPendingTransforms.load() > 0 && serialNumber <= mLastTransformSerial.load())) {
        params->Release();
        return;
    }
    // The lock is held while work is handed out, so neither startColorTransform nor the cache may
    // call back on this thread into methods that take it; the mutex is not recursive.
    // colorTransformDone touches atomics alone and may run meanwhile.
    QMutexLocker lock(&mRenderContextLock);
    for (const RenderContextRecord& r : mRenderContexts) {
        if (!params->colorProfile.isEmpty()) {
            // Raised before the start, so a transform that finishes at once cannot take the count
            // below zero. One is counted per render context.
            mPendingTransforms.fetch_add(1);
            startColorTransform(key, params->overrideImage, serialNumber, params->colorProfile,
                                r.displayProfile, r.size, r.renderContext);
        } else if (mBrowserCache) {
            mBrowserCache->queuePreviewForResize(key, params->overrideImage, r.size, serialNumber, QString(),
                                                 r.renderContext);
        }
    }
    params->Release();
}

// The completion captures the model, which must still exist when it runs; shutdown waits on the
// pending count for this reason.
void BRModelAdaptor::startColorTransform(const VXExploreKey& key, const QImage& image, int32_t serialNumber,
                                         const QString& colorProfile, const QString& displayProfile,
                                         const QSize& size, TessolBrowserRenderContext* renderContext) {
    TessolColorTransformThread::transformAsync(
        key, image, serialNumber, colorProfile, displayProfile, mBrowserCache, size, renderContext,
        [this](const VXExploreKey&, int32_t doneSerial, void*) { colorTransformDone(doneSerial); });
}

// Runs once per transform, so a photo shown in two contexts lowers the count twice. The stored
// serial is that of the transform which finished last, not necessarily the highest.
void BRModelAdaptor::colorTransformDone(int32_t serialNumber) {
    mLastTransformSerial.store(serialNumber);
    mPendingTransforms.fetch_sub(1);
}

// ---- Render contexts and request times -----------------------------------------

bool BRModelAdaptor::registerRenderContext(TessolBrowserRenderContext* renderContext, const QSize& size,
                                           const QString& displayProfile, bool forFolder) {
    // A record is identified by context and forFolder together, so one context may have two. When
    // a cell grows from 100 to 200 pixels the old record is erased and the new one appended,
    // leaving one record with the latest size and profile. The answer says whether one was
    // replaced.
    QMutexLocker lock(&mRenderContextLock);
    bool removed = false;
    for (auto it = mRenderContexts.begin(); it != mRenderContexts.end();) {
        if (it->renderContext == renderContext && it->forFolder == forFolder) {
            it = mRenderContexts.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    mRenderContexts.push_back(RenderContextRecord{renderContext, size, displayProfile, forFolder});
    return removed;
}

// When no record matches, *size is left untouched, so callers must check the answer first.
bool BRModelAdaptor::registeredSize(TessolBrowserRenderContext* renderContext, bool forFolder,
                                    QSize* size) const {
    QMutexLocker lock(&mRenderContextLock);
    for (const RenderContextRecord& r : mRenderContexts)
        if (r.renderContext == renderContext && r.forFolder == forFolder) {
            *size = r.size;
            return true;
        }
    return false;
}

// A context registered both for cells and for folders appears twice in the list.
QList<TessolBrowserRenderContext*> BRModelAdaptor::renderContexts() const {
    QMutexLocker lock(&mRenderContextLock);
    QList<TessolBrowserRenderContext*> list;
    for (const RenderContextRecord& r : mRenderContexts)
        list << r.renderContext;
    return list;
}

// Records with a null context have no owner to compare and stay. The answer is true when at least
// one record was dropped; after that requeueResizes and applyPhotoOverride no longer hand work to
// this controller's contexts.
bool BRModelAdaptor::removeRenderContextsOf(TessolBrowserController* controller) {
    QMutexLocker lock(&mRenderContextLock);
    const auto before = mRenderContexts.size();
    mRenderContexts.remove_if([controller](const RenderContextRecord& r) {
        return r.renderContext && r.renderContext->owner() == controller;
    });
    return mRenderContexts.size() != before;
}

void BRModelAdaptor::markRequest(const VXExploreKey& key, bool needed) {
    QMutexLocker lock(&mRequestLock);
    // A key that is still needed has its earlier time overwritten, so the table holds the latest
    // request rather than the first.
    if (needed)
        mRequestTimes.insert(key, processClockMs());
    else
        mRequestTimes.remove(key);
}

bool BRModelAdaptor::requestedLongerAgoThan(const VXExploreKey& key, double seconds) const {
    QMutexLocker lock(&mRequestLock);
    auto it = mRequestTimes.constFind(key);
    // A key without an entry has nothing outstanding and counts as not late. The comparison is
    // strict: a gap of exactly 750 ms is not longer than 0.75 s.
    if (it == mRequestTimes.constEnd()) return false;
    return double(processClockMs() - it.value()) / 1000.0 > seconds;
}

// The caller gets its own copy and can walk it without holding the lock while lookups go on
// marking keys.
void BRModelAdaptor::copyRequestTimes(QMap<VXExploreKey, int32_t>* out) const {
    QMutexLocker lock(&mRequestLock);
    *out = mRequestTimes;
}

// Until a key is marked again, requestedLongerAgoThan answers false for it, so the waiting periods
// start afresh.
void BRModelAdaptor::clearRequestTimes() {
    QMutexLocker lock(&mRequestLock);
    mRequestTimes.clear();
}
