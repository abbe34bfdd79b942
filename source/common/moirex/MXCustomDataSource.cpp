/*
 * Feeds an image through the scaling engine band by band, for preview tiles and for writing a
 * layer at full size. setImages attaches the images and sets the source scene, from which the
 * setters derive the output scene; changes that affect the gallery wrap also mark its cached
 * entries stale. Both render paths follow the same order: setupJob names the first band, runStep
 * processes it and names the next, and endJob gives the handle back. The engine thus decides which
 * source pixels are read and when. mMutex guards the buffers and tiles the paths share, and
 * previews also hold the process-wide MXRenderLock.
 */
#include "MXCustomDataSource.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <new>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "MXRenderLock.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

MXCustomDataSource::MXCustomDataSource() {
    mAccess.init();
    reset();
}

MXCustomDataSource::~MXCustomDataSource() {
    setProgress(nullptr);
    reset();
    // reset leaves the image access, the store and the scratch file alone, so they are given up
    // here.
    mAccess.release();
    mStore.release();
    mScratchFile.remove();
}


void MXCustomDataSource::reset() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // First, so that the settings below invalidate nothing.
    wrapInOutput = false;
    mDocument = nullptr;
    setProgress(nullptr);
    zoom = 0;
    // Negative means that no quality is forced and each render picks its own.
    engineQuality = -1;
    // Empty scenes until setImages gives the source a size.
    mSourceScene = MXScene(1, 1, 0, 0, 0, 0);
    mOutputScene = MXScene(1, 1, 0, 0, 0, 0);
    grainEnabled = false;
    grainStrength = 50;
    sharpenEnabled = false;
    const int32_t sharpen[5] = {0, 2, 25, 20, 20};
    for (int i = 0; i < 5; ++i)
        sharpenValues[i] = sharpen[i];
    bias = 3;
    threshold = 25;
    smoothness = 0;
    algorithm = 0;
    imageType = 0;
    // Assigned directly, not through the setters, so no output scene is worked out from half-reset
    // values.
    mScaleX = mScaleY = 1;
    mTilingEnabled = false;
    mGalleryWrapThickness = 0;
    mGalleryWrapMethod = 4;
    mGalleryWrapPreview = false;
    mOverlayRed = mOverlayGreen = mOverlayBlue = mOverlayOpacity = 0;
    useWaitCursor = true;
    wrapInOutput = false;
}

namespace {
// An unordered comparison (a NaN on either side) counts as a change.
bool differs(float a, float b) {
    return !(a == b);
}
} // namespace

void MXCustomDataSource::setScaleX(float v) {
    if (!differs(v, mScaleX)) return;
    mScaleX = v;
    // The new value must be stored first, because updateOutputScene reads the members and takes no
    // arguments.
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setScaleY(float v) {
    if (!differs(v, mScaleY)) return;
    mScaleY = v;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setTilingEnabled(bool on) {
    if (on == mTilingEnabled) return;
    mTilingEnabled = on;
    updateOutputScene();
}

// Changes the border of the output scene only. The cached wrap entries do not depend on it and
// stay valid.
void MXCustomDataSource::setGalleryWrapPreview(bool on) {
    if (on == mGalleryWrapPreview) return;
    mGalleryWrapPreview = on;
    updateOutputScene();
}

void MXCustomDataSource::setGalleryWrapMethod(int32_t method) {
    if (method == mGalleryWrapMethod) return;
    mGalleryWrapMethod = method;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapThickness(int32_t pixels) {
    if (pixels == mGalleryWrapThickness) return;
    mGalleryWrapThickness = pixels;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayRed(float v) {
    if (!differs(v, mOverlayRed)) return;
    mOverlayRed = v;
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayGreen(float v) {
    if (!differs(v, mOverlayGreen)) return;
    mOverlayGreen = v;
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayBlue(float v) {
    if (!differs(v, mOverlayBlue)) return;
    mOverlayBlue = v;
    invalidateWrapCache();
}

// Keeps the opacity within 0 to 1 and answers the value really kept: 1.7 is stored and returned as
// 1, and setting 1.7 again invalidates nothing.
float MXCustomDataSource::setGalleryWrapOverlayOpacity(float v) {
    if (!(v >= 0)) v = 0; // also a NaN
    if (v > 1) v = 1;
    if (differs(v, mOverlayOpacity)) {
        mOverlayOpacity = v;
        invalidateWrapCache();
    }
    return mOverlayOpacity;
}

void MXCustomDataSource::engineSettingsChanged() {
    // The settings reach the wrap entries only while wrapInOutput is set; otherwise a change
    // leaves them valid.
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::resetAlgorithm() {
    bias = 3;
    threshold = 25;
    smoothness = 0;
    algorithm = 0;
    imageType = 0;
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::resetGrain() {
    grainEnabled = false;
    grainStrength = 50;
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::updateOutputScene() {
    // The border lies on both sides and is in output pixels, so it is not scaled. A source 3000
    // wide at scale 2 with thickness 150 gives 6000 + 300 = 6300.
    double border = mGalleryWrapPreview ? 2.0 * mGalleryWrapThickness : 0;
    mOutputScene.scaleX = 1;
    mOutputScene.scaleY = 1;
    mOutputScene.left = 0;
    mOutputScene.top = 0;
    mOutputScene.width = static_cast<float>(mScaleX * mSourceScene.width) + border;
    mOutputScene.height = static_cast<float>(mScaleY * mSourceScene.height) + border;
}

void MXCustomDataSource::invalidateWrapCache() {
    // Entries keep their tiles for reuse; only the flag says they are stale.
    for (auto& entry : mWrapCache)
        entry.second.valid = false;
    // Rises even when the cache is empty, so a number noted earlier tells whether an invalidation
    // came in between.
    ++mWrapCacheGeneration;
}

// ============================================================================
// Engine glue
// ============================================================================

namespace {

// Hands every code back unchanged and logs neither success nor a cancel, so callers can wrap a
// result without testing it first.
VXResult logged(VXResult err, const char* file, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, file, line);
    return err;
}
// A macro so that the file and line are those of the failing return. An error passed up through
// several functions is logged at each of them.
#define MX_FAIL(code) logged((code), __FILE__, __LINE__)

// The scene rectangle grown or intersected, in source units.
bool intersectScenes(const MXScene& a, const MXScene& b, MXScene* out) {
    // The result keeps the scale of a; the scale of b plays no part.
    MXScene r = a;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    // Rectangles that do not meet would give a negative width: 0 to 10 against 20 to 25 gives 10 -
    // 20 = -10, which becomes 0.
    r.width = std::max(0.0, std::min(a.left + a.width, b.left + b.width) - r.left);
    r.height = std::max(0.0, std::min(a.top + a.height, b.top + b.height) - r.top);
    *out = r;
    // True only if at least one whole pixel remains on both axes at that scale. The rectangle is
    // written either way.
    return mxPixelCount(r.left, r.width, r.scaleX) >= 1 && mxPixelCount(r.top, r.height, r.scaleY) >= 1;
}

bool nearlyOne(float v) { return std::fabs(v - 1.0f) <= 0.001f; }

// Runs fn(first, end) over row ranges: on this thread, or split over the
// processors when the job runs on all of them (the engine's bands are then
// large, and one thread moving their samples would idle the others).
template <typename Fn>
void forRows(int32_t rows, bool parallel, const Fn& fn) {
    // At least 64 rows per worker, so small bands stay on one thread. hardware_concurrency may
    // answer 0, which the clamp lifts to 1, and the inner max keeps the upper bound from falling
    // below the lower one.
    const int32_t workers =
        parallel ? std::clamp(int32_t(std::thread::hardware_concurrency()), 1, std::max(1, rows / 64)) : 1;
    if (workers <= 1) {
        fn(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    // Rounded up so that no row is left over: 200 rows on 3 workers give a step of 67 and the
    // ranges 0-67, 67-134 and 134-200.
    const int32_t step = (rows + workers - 1) / workers;
    for (int32_t w = 1; w < workers; ++w) {
        const int32_t a = std::min(rows, w * step), b = std::min(rows, a + step);
        if (a < b) threads.emplace_back([&fn, a, b] { fn(a, b); });
    }
    // The calling thread takes the first range itself. The others hold fn by reference, so they
    // must be joined before this returns.
    fn(0, std::min(rows, step));
    for (std::thread& t : threads) t.join();
}

}  // namespace

namespace {
// The render lock's flag: a spin with a short sleep, as jobs are long and rare.
std::atomic<int32_t> gRenderLock{0};
}  // namespace

MXRenderLock::MXRenderLock() {
    // exchange answers the old value, so 0 means this thread has just taken the lock. It does not
    // nest: a holder that makes a second MXRenderLock would wait for itself.
    while (gRenderLock.exchange(1, std::memory_order_acquire) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MXRenderLock::~MXRenderLock() { gRenderLock.store(0, std::memory_order_release); }

// Looks up the engine's code by depth and mode; several modes may share one, as 3 and 11 do at two
// bytes (0x13). On failure the format is left unwritten.
VXResult mxEnginePixelFormat(int32_t bytesPerSample, int32_t imageMode, int32_t channels, uint32_t* format) {
    struct Row {
        int32_t bytes, mode, channels;
        uint32_t code;
    };
    static const Row kRows[] = {
        {1, 1, 1, 0x0E},  {1, 3, 3, 0x00},  {1, 4, 4, 0x10},  {1, 9, 3, 0x12},
        {2, 1, 1, 0x15},  {2, 10, 1, 0x15}, {2, 3, 3, 0x13},  {2, 11, 3, 0x13},
        {2, 9, 3, 0x16},  {2, 12, 3, 0x16}, {2, 4, 4, 0x14},  {2, 13, 4, 0x14},
    };
    if (bytesPerSample != 1 && bytesPerSample != 2) return kVXErrUnsupportedDepth;
    for (const Row& r : kRows)
        if (r.bytes == bytesPerSample && r.mode == imageMode) {
            // The mode alone finds the row, and the channel count then has to agree: mode 3 with 4
            // channels is refused, not matched to another row.
            if (r.channels != channels) return kVXErrImageMode;
            *format = r.code;
            return kVXNoErr;
        }
    return kVXErrImageMode;
}

VXResult MXCustomDataSource::scratchFile(MXScratchFile** file) {
    if (!file) return MX_FAIL(kVXErrBadArgument);
    *file = nullptr;
    // The file is made on the first request and the same one is handed out afterwards. It stays
    // owned by this object, and the destructor removes it.
    if (mScratchFile.path().isEmpty()) {
        if (VXResult err = mScratchFile.create()) return MX_FAIL(err);
    }
    *file = &mScratchFile;
    return kVXNoErr;
}

void MXCustomDataSource::setProgress(MXProgress* progress) {
    // The new reference is taken before the old one is dropped; if the same object is set again,
    // releasing first could destroy it.
    if (progress) progress->AddRef();
    if (mProgress) mProgress->Release();
    mProgress = progress;
}

VXResult MXCustomDataSource::setImages(int32_t width, int32_t height, KMFDoc* document, VXImageRef source,
                                       VXImageRef destination) {
    mDocument = document;
    // Without both images only the document changes; earlier attachments and scenes remain, and
    // this counts as success.
    if (!source || !destination) return kVXNoErr;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (VXResult err = mAccess.attach(document, source, destination)) return MX_FAIL(err);
    if (VXResult err = mStore.attach(document, width, height, source, destination)) return MX_FAIL(err);
    // Reached only when both attachments succeeded, so a failure leaves the scenes at their former
    // size.
    mSourceScene = MXScene(1, 1, 0, 0, static_cast<float>(width), static_cast<float>(height));
    updateOutputScene();
    return kVXNoErr;
}

VXResult MXCustomDataSource::setupJob(const ScaleGlobalOptions& options, int32_t srcWidth, int32_t srcHeight,
                                      int32_t dstWidth, int32_t dstHeight, uint32_t mode, int32_t quality,
                                      Job* job) {
    // A job still holding a handle is refused, since overwriting it would lose the handle and
    // upset mJobsRunning.
    if (job->handle) return MX_FAIL(kVXErrInternal);
    // The call takes no handle: the options are not part of a job's record and have to be in place
    // before the job is created and set up.
    ScaleSetGlobalOptions(&options);
    ScaleHandle handle = 0;
    if (VXResult err = ScaleCreate(&handle)) return MX_FAIL(err);
    ScaleParameterRecord p;
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.srcWidth = srcWidth;
    p.srcHeight = srcHeight;
    p.dstWidth = dstWidth;
    p.dstHeight = dstHeight;
    p.mode = mode;
    p.quality = quality;
    p.tiled = 1;  // band by band: the pull loop reads only what each band needs
    p.reservedClientByte = useWaitCursor ? 1 : 0;
    // The handle is destroyed here and never reaches the job, so after a failed setup the caller
    // has nothing to end.
    if (VXResult err = ScaleSetup(handle, &p)) {
        ScaleDestroy(handle);
        return MX_FAIL(err);
    }
    job->handle = handle;
    ++mJobsRunning;
    mLastQuality = quality;
    // The setup answers the first band: each rectangle is x, y, width and height, relative to the
    // region the job was given.
    std::memcpy(job->srcRect, p.firstSrcTile, sizeof job->srcRect);
    std::memcpy(job->dstRect, p.firstDstTile, sizeof job->dstRect);
    job->percent = 0;
    job->done = false;
    return kVXNoErr;
}

VXResult MXCustomDataSource::runStep(uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes,
                                     Job* job) {
    if (!job->handle) return MX_FAIL(kVXErrInternal);
    // The engine takes lists of buffers; only the first entry is used and the second stays null
    // with stride 0.
    void* srcBuffers[2] = {src, nullptr};
    void* dstBuffers[2] = {dst, nullptr};
    int32_t srcStrides[2] = {srcRowBytes, 0};
    int32_t dstStrides[2] = {dstRowBytes, 0};
    ScaleRunRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.srcBuffers = srcBuffers;
    r.srcRowBytes = srcStrides;
    r.dstBuffers = dstBuffers;
    r.dstRowBytes = dstStrides;
    r.runMode = 2;
    if (VXResult err = ScaleRun(job->handle, &r, 0)) return MX_FAIL(err);
    // This overwrites the rectangles of the band just run with those of the next, so callers must
    // work out their buffer addresses before the step.
    std::memcpy(job->srcRect, r.nextSrcTile, sizeof job->srcRect);
    std::memcpy(job->dstRect, r.nextDstTile, sizeof job->dstRect);
    job->percent = r.percentDone;
    // An empty next rectangle ends the job even below 100 percent; otherwise the loops would set
    // up a tile without pixels.
    job->done = r.percentDone >= 100 || job->srcRect[2] <= 0 || job->srcRect[3] <= 0 || job->dstRect[2] <= 0 ||
                job->dstRect[3] <= 0;
    return kVXNoErr;
}

void MXCustomDataSource::endJob(Job* job) {
    // Does nothing for a job that was never set up or has already ended, so callers can end every
    // job without keeping track.
    if (!job->handle) return;
    ScaleFinish(job->handle);
    ScaleDestroy(job->handle);
    job->handle = 0;
    --mJobsRunning;
}

// --- Preview ------------------------------------------------------------------

VXResult MXCustomDataSource::renderTile(int32_t row, int32_t column, int32_t size, float z, void* buffer) {
    // renderRegion locks the same mutex again on this thread, which is why it is recursive.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!buffer || size <= 0 || row < 0 || column < 0) return MX_FAIL(kVXErrBadArgument);
    if (!mAccess.source) return MX_FAIL(kVXErrNullObject);
    // Remembered because the choice of quality in renderRegionLocked looks at the zoom without the
    // image scale.
    zoom = z;
    const float sx = z * mScaleX, sy = z * mScaleY;
    // Written as a negated comparison so that a NaN fails too. Both values are divisors below.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return MX_FAIL(kVXErrBadArgument);
    MXImageTile tile;
    // Rows and columns count in output pixels, while the scene is in source units. Column 2 of
    // size 256 at sx 0.5 starts at 512 / 0.5 = 1024 and spans 512 source pixels.
    tile.setup(MXScene(sx, sy, double(column) * size / sx, double(row) * size / sy, size / double(sx),
                       size / double(sy)),
               mAccess.planeCount(), mAccess.planeBytes(), mAccess.transparency() > 0);
    tile.externalData = static_cast<uint8_t*>(buffer);
    return MX_FAIL(renderRegion(&tile));
}

VXResult MXCustomDataSource::renderRegion(MXImageTile* tile) {
    if (!tile) return MX_FAIL(kVXErrBadArgument);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Taken after mMutex and held for the whole render; renderRegionLocked takes neither lock
    // itself.
    MXRenderLock render;
    return renderRegionLocked(tile);
}

VXResult MXCustomDataSource::renderRegionLocked(MXImageTile* T) {
    if (!mAccess.source || !mDocument) return MX_FAIL(kVXErrNullObject);
    const double sx = T->scene.scaleX, sy = T->scene.scaleY;
    // The wanted region: the tile grown by 8 source pixels on every side, so
    // the resampler sees across the tile's edges and neighbouring tiles join
    // without seams.
    const MXScene grown(sx, sy, T->scene.left - 8, T->scene.top - 8, T->scene.width + 16, T->scene.height + 16);
    // Clips the grown region to the image: a tile from 0 to 256 grows to -8 to 264 and is cut to 0
    // to 264.
    const MXScene image(sx, sy, mSourceScene.left, mSourceScene.top, mSourceScene.width, mSourceScene.height);
    MXScene C;
    if (!intersectScenes(grown, image, &C)) return kVXNoErr;  // wholly outside: the tile stays as it was

    // Only the colour planes pass through the engine, so the format and both working tiles are
    // sized for them.
    const int32_t colours = mAccess.colourPlaneCount();
    const int32_t bytes = mAccess.planeBytes();
    uint32_t format = 0;
    if (VXResult err = mxEnginePixelFormat(bytes, mAccess.imageMode, colours, &format)) return MX_FAIL(err);
    if (T->bytesPerSample != bytes) return MX_FAIL(kVXErrUnsupportedDepth);

    // Source pixels of the region at scale 1 (whole pixels), output pixels
    // at the tile's scale.
    const int32_t srcX = mxPixelStart(C.left, 1), srcY = mxPixelStart(C.top, 1);
    const int32_t srcW = mxPixelCount(C.left, C.width, 1), srcH = mxPixelCount(C.top, C.height, 1);
    const int32_t dstW = mxPixelCount(C.left, C.width, sx), dstH = mxPixelCount(C.top, C.height, sy);
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return kVXNoErr;

    // Covers the clipped region, not the tile, so the margin is rendered here and dropped by the
    // final copy.
    mOutputTile.setup(C, colours, bytes, false);
    if (mOutputTile.reserve() != 0) return MX_FAIL(kVXErrNoMemory);

    ScaleGlobalOptions options;
    // Starts from the options in force, so the fields not set below keep their values. Grain,
    // sharpening and watermark are off for previews.
    ScaleGetGlobalOptions(&options);
    options.multiThreaded = 0;
    options.filmGrainOn = 0;
    options.sharpenOn = 0;
    options.watermarkOn = 0;
    options.filmGrainAmount = 0;
    // Addressed by position, bytes 40 to 71, so this line holds only as long as the layout of
    // ScaleGlobalOptions does.
    std::memset(reinterpret_cast<uint8_t*>(&options) + 40, 0, 32);  // the sharpening parameters
    options.zoomLumaGradientShift = bias;
    options.zoomBusyThreshold = threshold;
    options.zoomSmoothness = smoothness;
    options.reservedValue = algorithm;
    options.reservedImageType = imageType;
    // A forced quality wins. Otherwise 0 needs a zoom within 0.001 of 1, algorithm 0 and
    // mxPreview; a zoom of 0.5 gives 16.
    int32_t quality = engineQuality >= 0 ? engineQuality
                                         : (nearlyOne(zoom) && algorithm == 0 && mxPreview ? 0 : 16);
    Job job;
    mLastBandCount = 0;
    if (VXResult err = setupJob(options, srcW, srcH, dstW, dstH, 0x2100 | format, quality, &job))
        return MX_FAIL(err);
    VXResult err = kVXNoErr;
    for (;;) {
        // The band is relative to the region, so the region's first source pixel is added: with
        // srcX 100, a band at x 0 reads from image column 100.
        mInputTile.setup(MXScene(1, 1, srcX + job.srcRect[0], srcY + job.srcRect[1], job.srcRect[2], job.srcRect[3]),
                         colours, bytes, false);
        if (mInputTile.reserve() != 0) {
            err = kVXErrNoMemory;
            break;
        }
        if ((err = mAccess.readSourcePixels(&mInputTile))) break;
        // The band's place in the output tile, taken before runStep moves dstRect on to the next
        // band.
        uint8_t* dst = mOutputTile.data() + size_t(job.dstRect[1]) * mOutputTile.rowBytes +
                       size_t(job.dstRect[0]) * mOutputTile.pixelBytes;
        ++mLastBandCount;
        if ((err = runStep(mInputTile.data(), mInputTile.rowBytes, dst, mOutputTile.rowBytes, &job))) break;
        // Tested after the step, since the flag then says that no further band follows.
        if (job.done) break;
    }
    // Every way out of the loop passes here, so the handle is returned after a failure too.
    endJob(&job);
    if (err) return MX_FAIL(err);

    // Place the result: the tile's part inside the image; the rest is 0.
    MXScene inside;
    // The tile is cleared only once the render has succeeded; on an error before this point its
    // former content remains.
    T->fill(0);
    if (intersectScenes(T->scene, image, &inside)) {
        // The output tile starts at the region's first output pixel; the
        // part copied is addressed in output pixels of both tiles.
        if ((err = T->copyRegion(inside, mOutputTile))) return MX_FAIL(err);
    }
    return kVXNoErr;
}

// --- Full-size write-back ---------------------------------------------------

VXResult MXCustomDataSource::writeLayerPlanes(const MXLayerRecord& record) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Images named in the record take precedence over the attached ones.
    VXImageRef layerImage = record.layerImage ? record.layerImage : mAccess.source;
    VXImageRef destination = record.destination ? record.destination : mAccess.destination;
    if (!layerImage || !destination) return MX_FAIL(kVXErrNullObject);
    const int32_t n = VXImageGetNumPlanes(destination);
    if (n <= 0) return MX_FAIL(kVXErrInternal);

    bool stageBegun = false;
    // The wait cursor and the progress stage exclude each other; with the cursor no progress is
    // reported and the user cannot cancel.
    if (useWaitCursor) {
        if (mDocument) mDocument->beginBusyCursor(0);
    } else if (mProgress) {
        QString name = mDocument ? mDocument->layerNameText(record.layerId) : QString();
        const QString text =
            QCoreApplication::translate("MXCustomDataSource", "Writing RGBA channels: %1").arg(name, 0, QChar(' '));
        // A refused stage was never begun, so this returns without ending it and before anything
        // is written.
        if (!mProgress->beginStage(text, 100)) return kVXErrCancelled;
        stageBegun = true;
    }
    VXResult err = kVXNoErr;
    // The result is held rather than returned at once, so that the cursor or the stage is closed
    // after a failure too.
    err = writeLayerBands(record, layerImage, destination);
    if (useWaitCursor) {
        if (mDocument) mDocument->endBusyCursor();
    } else if (stageBegun) {
        // A cancel at this last update is still reported as one, although all bands are already
        // written.
        if (!err && !mProgress->updateStage(100)) err = kVXErrCancelled;
        mProgress->endStage();
    }
    return MX_FAIL(err);
}

VXResult MXCustomDataSource::writeLayerBands(const MXLayerRecord& record, VXImageRef layerImage,
                                             VXImageRef destination) {
    const MXScene& D = record.scene;
    const int32_t n = VXImageGetNumPlanes(destination);
    const int32_t bytes = VXImageGetPlaneBytes(destination);
    if (bytes != 1 && bytes != 2) return MX_FAIL(kVXErrUnsupportedDepth);
    // Samples are moved without conversion, so the layer and the destination must have the same
    // depth.
    if (VXImageGetPlaneBytes(layerImage) != bytes) return MX_FAIL(kVXErrUnsupportedDepth);
    const int32_t srcX = mxPixelStart(D.left, 1), srcY = mxPixelStart(D.top, 1);
    const int32_t srcW = mxPixelCount(D.left, D.width, 1), srcH = mxPixelCount(D.top, D.height, 1);
    const int32_t dstW = mxPixelCount(D.left, D.width, D.scaleX), dstH = mxPixelCount(D.top, D.height, D.scaleY);
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return MX_FAIL(kVXErrBadArgument);

    ScaleGlobalOptions options = record.options;
    options.filmGrainOn = 0;
    options.sharpenOn = 0;
    options.reservedValue = algorithm;
    // Chosen as for previews, except that mxPreview has no say.
    const int32_t quality = engineQuality >= 0 ? engineQuality : (nearlyOne(zoom) && algorithm == 0 ? 0 : 16);
    // Each plane is run as an image of its own, hence the one-channel codes: 0x0E for one byte and
    // 0x15 for two.
    const uint32_t mode = 0x1100 | (bytes == 1 ? 0x0E : 0x15);
    // Planes the layer lacks (a transparency the destination has) are opaque.
    const int32_t present = std::min(n, VXImageGetNumPlanes(layerImage));
    std::vector<Job> jobs(static_cast<size_t>(n));
    mLastBandCount = 0;
    VXResult err = kVXNoErr;
    // Stops at the first failure; the jobs set up until then are ended at the bottom.
    for (int32_t i = 0; i < n && !err; ++i)
        err = setupJob(options, srcW, srcH, dstW, dstH, mode, quality, &jobs[size_t(i)]);
    // The planes run side by side: every job names the same bands, so one
    // band of every plane is read in one pass over the layer and written in
    // one pass over the destination, instead of one pass per plane over
    // images far larger than any cache.
    while (!err) {
        // A reference, not a copy: after the steps below its rectangles belong to the next band,
        // so both tiles are set up from it first. Its percent and done flag are read only after
        // the steps.
        const Job& lead = jobs[0];
        for (const Job& j : jobs)
            if (std::memcmp(j.srcRect, lead.srcRect, sizeof j.srcRect) || std::memcmp(j.dstRect, lead.dstRect, sizeof j.dstRect))
                err = kVXErrInternal;
        if (err) break;
        mInputTile.setup(MXScene(1, 1, srcX + lead.srcRect[0], srcY + lead.srcRect[1], lead.srcRect[2], lead.srcRect[3]),
                         present, bytes, false);
        // Needed for its pixel sizes in any case; its memory is reserved further down, only if the
        // rows cannot be written directly.
        mStripTile.setup(MXScene(1, 1, lead.dstRect[0], lead.dstRect[1], lead.dstRect[2], lead.dstRect[3]), n, bytes,
                         false);
        if (mInputTile.reserve() != 0) {
            err = kVXErrNoMemory;
            break;
        }
        const int32_t iw = mInputTile.pixelWidth(), ih = mInputTile.pixelHeight();
        const int32_t ow = mStripTile.pixelWidth(), oh = mStripTile.pixelHeight();
        const size_t inPlane = size_t(iw) * ih * bytes, outPlane = size_t(ow) * oh * bytes;
        // One buffer holds n input planes followed by n output planes. With 4 one-byte planes,
        // 1000 x 64 in and 2000 x 128 out, that is 4 x (64,000 + 256,000) = 1,280,000 bytes, and
        // the output starts at 256,000.
        const size_t need = (inPlane + outPlane) * size_t(n);
        // The buffer only grows and is kept for later bands and calls.
        if (mPlaneBufferSize < need) {
            mPlaneBuffers.reset(new (std::nothrow) uint8_t[need]);
            // A size of 0 after a failed allocation makes the next call try again instead of using
            // a null buffer.
            mPlaneBufferSize = mPlaneBuffers ? need : 0;
            if (!mPlaneBuffers) {
                err = kVXErrNoMemory;
                break;
            }
            // Touched once here, on one thread: the engine's workers would
            // otherwise take the first-touch page faults of this memory all
            // at once, and those serialise in the kernel.
            std::memset(mPlaneBuffers.get(), 0, need);
        }
        uint8_t* inBase = mPlaneBuffers.get();
        uint8_t* outBase = inBase + inPlane * size_t(n);
        const VXRect r = mxImageRect(layerImage, mInputTile.pixelLeft(), mInputTile.pixelTop(), iw, ih);
        // Asks only for the planes the layer has; the others are filled below.
        if ((err = VXImageRead2(layerImage, r, 0, present - 1, mInputTile.data(), size_t(mInputTile.rowBytes), 0)))
            break;
        // Split the band into its planes (in cache), run each plane's step.
        for (int32_t i = 0; i < n && !err; ++i) {
            uint8_t* in = inBase + inPlane * size_t(i);
            if (i >= present) {
                // All bits set is the highest value at either depth: 255 for one byte, 65535 for
                // two.
                std::memset(in, 0xFF, inPlane);
            } else {
                for (int32_t y = 0; y < ih; ++y) {
                    const uint8_t* s = mInputTile.data() + size_t(y) * mInputTile.rowBytes + size_t(i) * bytes;
                    uint8_t* d = in + size_t(y) * iw * bytes;
                    if (bytes == 1)
                        for (int32_t x = 0; x < iw; ++x) d[x] = s[size_t(x) * mInputTile.pixelBytes];
                    else
                        for (int32_t x = 0; x < iw; ++x) std::memcpy(d + 2 * x, s + size_t(x) * mInputTile.pixelBytes, 2);
                }
            }
            // Every plane's job takes exactly one step per band, which keeps the jobs on the same
            // rectangles for the next pass.
            err = runStep(in, iw * bytes, outBase + outPlane * size_t(i), ow * bytes, &jobs[size_t(i)]);
        }
        if (err) break;
        // Counts bands, not planes: four planes stepped once add 1.
        ++mLastBandCount;
        // Interleave the planes' bands and write them in one pass: straight
        // into the destination's rows when it keeps exactly these planes
        // side by side, else through the strip tile.
        const VXRect w = mxImageRect(destination, mStripTile.pixelLeft(), mStripTile.pixelTop(), ow, oh);
        uint8_t* direct = nullptr;
        size_t directRowBytes = 0;
        // The pixel size must match exactly, so four two-byte planes need 8 bytes per pixel. The
        // bounds are tested because writing through the pointer clips nothing.
        if (VXImageGetDataSourceType(destination) != kVXImagePlanar &&
            VXImageGetColBytes(destination) == size_t(n) * size_t(bytes) &&
            VXRectContains(VXImageGetBounds(destination), w)) {
            direct = VXImageGetSamplePointer(destination, w.x, w.y, 0);
            directRowBytes = VXImageGetRowBytes(destination);
        }
        if (!direct && mStripTile.reserve() != 0) {
            err = kVXErrNoMemory;
            break;
        }
        uint8_t* target = direct ? direct : mStripTile.data();
        const size_t targetRowBytes = direct ? directRowBytes : size_t(mStripTile.rowBytes);
        // Each range writes rows of its own and the planes are only read, so the threads need no
        // lock.
        forRows(oh, options.multiThreaded != 0, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* d = target + size_t(y) * targetRowBytes;
                // Sample x of plane i goes to position x * n + i: with 4 planes, pixel 10 of plane
                // 2 lands at 42.
                for (int32_t i = 0; i < n; ++i) {
                    const uint8_t* s = outBase + outPlane * size_t(i) + size_t(y) * ow * bytes;
                    if (bytes == 1)
                        for (int32_t x = 0; x < ow; ++x) d[size_t(x) * n + i] = s[x];
                    else
                        for (int32_t x = 0; x < ow; ++x) std::memcpy(d + (size_t(x) * n + i) * 2, s + 2 * x, 2);
                }
            }
        });
        // Rows written directly are already in the destination; only the strip tile still has to
        // be copied there.
        if (!direct &&
            (err = VXImageWrite2(destination, w, 0, n - 1, mStripTile.data(), size_t(mStripTile.rowBytes), 0)))
            break;
        // Asked after the band is written, so a cancel leaves the earlier bands and this one in
        // the destination.
        if (!useWaitCursor && mProgress && !mProgress->updateStage(lead.percent)) {
            err = kVXErrCancelled;  // the user's cancel: stop between bands
            break;
        }
        if (lead.done) break;
    }
    // Runs after success, failure and cancel alike; jobs without a handle are passed over.
    for (Job& j : jobs) endJob(&j);
    return MX_FAIL(err);
}

// --- Gallery wrap ----------------------------------------------------------------

const MXWrapPieces* MXCustomDataSource::wrapPieces(float z) const {
    // The zoom has to match the key exactly; a nearby value finds nothing. A stale entry is
    // returned as well, so the caller has to look at its valid flag.
    auto it = mWrapCache.find(z);
    return it == mWrapCache.end() ? nullptr : &it->second;
}
