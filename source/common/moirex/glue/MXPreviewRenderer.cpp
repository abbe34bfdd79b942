// The data source's preview: tiles rendered through the engine with a
// margin, under the process-wide render lock, on the calling thread.

#include <cmath>
#include <cstring>

#include "MXCustomDataSource.h"
#include "MXGlueShared.h"
#include "vx/core/VXLog.h"
#include "MXRenderLock.h"

using mxglue::intersectScenes;
using mxglue::nearlyOne;

VXResult MXCustomDataSource::renderTile(int32_t row, int32_t column, int32_t size, float z, void* buffer) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!buffer || size <= 0 || row < 0 || column < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mAccess.source) return VX_LOG_EVENT(kVXErrNullObject);
    zoom = z;
    const float sx = z * mScaleX, sy = z * mScaleY;
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return VX_LOG_EVENT(kVXErrBadArgument);
    MXImageTile tile;
    tile.setup(MXScene(sx, sy, double(column) * size / sx, double(row) * size / sy, size / double(sx),
                       size / double(sy)),
               mAccess.planeCount(), mAccess.planeBytes(), mAccess.transparency() > 0);
    tile.externalData = static_cast<uint8_t*>(buffer);
    return renderRegion(&tile);
}

VXResult MXCustomDataSource::renderRegion(MXImageTile* tile) {
    if (!tile) return VX_LOG_EVENT(kVXErrBadArgument);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    MXRenderLock render;
    return renderRegionLocked(tile);
}

VXResult MXCustomDataSource::renderRegionLocked(MXImageTile* T) {
    if (!mAccess.source || !mDocument) return VX_LOG_EVENT(kVXErrNullObject);
    const double sx = T->scene.scaleX, sy = T->scene.scaleY;
    // The wanted region: the tile grown by 8 source pixels on every side, so
    // the resampler sees across the tile's edges and neighbouring tiles join
    // without seams.
    const MXScene grown(sx, sy, T->scene.left - 8, T->scene.top - 8, T->scene.width + 16,
                        T->scene.height + 16);
    const MXScene image(sx, sy, mSourceScene.left, mSourceScene.top, mSourceScene.width, mSourceScene.height);
    MXScene C;
    if (!intersectScenes(grown, image, &C)) return kVXNoErr; // wholly outside: the tile stays as it was

    const int32_t colours = mAccess.colourPlaneCount();
    const int32_t bytes = mAccess.planeBytes();
    uint32_t format = 0;
    if (VXResult err = mxEnginePixelFormat(bytes, mAccess.imageMode, colours, &format))
        return VX_LOG_EVENT(err);
    if (T->bytesPerSample != bytes) return VX_LOG_EVENT(kVXErrUnsupportedDepth);

    // Source pixels of the region at scale 1 (whole pixels), output pixels
    // at the tile's scale.
    const int32_t srcX = mxPixelStart(C.left, 1), srcY = mxPixelStart(C.top, 1);
    const int32_t srcW = mxPixelCount(C.left, C.width, 1), srcH = mxPixelCount(C.top, C.height, 1);
    const int32_t dstW = mxPixelCount(C.left, C.width, sx), dstH = mxPixelCount(C.top, C.height, sy);
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return kVXNoErr;

    mOutputTile.setup(C, colours, bytes, false);
    if (mOutputTile.reserve() != 0) return VX_LOG_EVENT(kVXErrNoMemory);

    // The preview runs on this thread: the resize jobs' workers already
    // render tiles side by side.
    const ScaleGlobalOptions options = engineSettings(false).jobOptions();
    int32_t quality =
        engineQuality >= 0 ? engineQuality : (nearlyOne(zoom) && algorithm == 0 && mxPreview ? 0 : 16);
    Job job;
    mLastBandCount = 0;
    if (VXResult err = setupJob(options, srcW, srcH, dstW, dstH,
                                kScaleLayoutInterleaved | kScaleRowsTopDown | format, quality, &job))
        return err;
    VXResult err = kVXNoErr;
    for (;;) {
        mInputTile.setup(MXScene(1, 1, srcX + job.srcRect()[0], srcY + job.srcRect()[1], job.srcRect()[2],
                                 job.srcRect()[3]),
                         colours, bytes, false);
        if (mInputTile.reserve() != 0) {
            err = VX_LOG_EVENT(kVXErrNoMemory);
            break;
        }
        if ((err = mAccess.readSourcePixels(&mInputTile))) break;
        uint8_t* dst = mOutputTile.data() + size_t(job.dstRect()[1]) * mOutputTile.rowBytes +
                       size_t(job.dstRect()[0]) * mOutputTile.pixelBytes;
        ++mLastBandCount;
        if ((err = runStep(mInputTile.data(), mInputTile.rowBytes, dst, mOutputTile.rowBytes, &job))) break;
        if (job.done()) break;
    }
    endJob(&job);
    if (err) return err;

    // Place the result: the tile's part inside the image; the rest is 0.
    MXScene inside;
    T->fill(0);
    if (intersectScenes(T->scene, image, &inside)) {
        // The output tile starts at the region's first output pixel; the
        // part copied is addressed in output pixels of both tiles.
        if ((err = T->copyRegion(inside, mOutputTile))) return err;
    }
    return kVXNoErr;
}
