/*
 * Keeps the engine-facing settings consistent with the output scene and the cached wrap pieces,
 * and drives single scaling jobs. Most setters ignore an unchanged value, store a new one, and
 * then refresh only what depends on it. Attaching images supplies the source size from which the
 * output scene is computed. A job runs from setupJob through any number of run steps to endJob,
 * and the running-job count follows that pairing. One process-wide atomic flag backs the render
 * lock.
 */
#include "MXCustomDataSource.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <new>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <thread>

#include "MXGlueShared.h"
#include "MXRenderLock.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

MXCustomDataSource::MXCustomDataSource() {
    // reset does not touch the image access, so its pointers are cleared here before anything
    // could release them.
    mAccess.init();
    reset();
}

MXCustomDataSource::~MXCustomDataSource() {
    setProgress(nullptr);
    reset();
    // reset leaves the attached images, the store and the scratch file alone, so they are let go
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
    engineQuality = -1;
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
    mScaleX = mScaleY = 1;
    mTilingEnabled = false;
    mGalleryWrapThickness = 0;
    // buildWrapPieces refuses method 4, so one of 0 to 3 has to be set before a border can be
    // rendered.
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
    // A NaN passes this test and is stored; buildWrapPieces later refuses a scale that is not
    // finite.
    if (!differs(v, mScaleX)) return;
    mScaleX = v;
    // Must follow the assignment, as the scene is computed from the stored scale.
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

void MXCustomDataSource::setGalleryWrapPreview(bool on) {
    if (on == mGalleryWrapPreview) return;
    mGalleryWrapPreview = on;
    // Showing or hiding the border changes the output size but not the rendered pieces, so the
    // cache stays valid.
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
    // The tint is baked into the pieces, so they go stale, but no size depends on it and the
    // output scene is left alone.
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

float MXCustomDataSource::setGalleryWrapOverlayOpacity(float v) {
    // Clamping comes before the comparison, so passing 1.5 when 1 is already stored drops no
    // pieces.
    if (!(v >= 0)) v = 0; // also a NaN
    if (v > 1) v = 1;
    if (differs(v, mOverlayOpacity)) {
        mOverlayOpacity = v;
        invalidateWrapCache();
    }
    return mOverlayOpacity;
}

void MXCustomDataSource::engineSettingsChanged() {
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
    // The border lies on both sides, hence the factor 2. A 400-pixel width at scale 2 with
    // thickness 75 gives 800 + 150 = 950.
    double border = mGalleryWrapPreview ? 2.0 * mGalleryWrapThickness : 0;
    // The scale goes into the size below, so the output scene itself stays at scale 1.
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
    // Counts every call, even when the cache is empty or already stale.
    ++mWrapCacheGeneration;
}

// ============================================================================
// Engine glue: the render lock, pixel formats, the attached images and the
// engine jobs of the pull loop. The preview renderer, the full-size
// write-back and the wrap pieces are in their own files.
// ============================================================================

namespace {
// The render lock's flag: a spin with a short sleep, as jobs are long and rare.
std::atomic<int32_t> gRenderLock{0};
} // namespace

MXRenderLock::MXRenderLock() {
    // exchange returns the previous value, so 1 means another holder. Acquire here pairs with
    // release in the destructor, making the last holder's writes visible. The lock is not
    // recursive: taking it twice on one thread waits forever.
    while (gRenderLock.exchange(1, std::memory_order_acquire) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MXRenderLock::~MXRenderLock() {
    gRenderLock.store(0, std::memory_order_release);
}

// Writes *format only on success. An unsupported sample size and an unsuitable mode or channel
// count give different errors.
VXResult mxEnginePixelFormat(int32_t bytesPerSample, int32_t imageMode, int32_t channels, uint32_t* format) {
    struct Row {
        int32_t bytes, mode, channels;
        uint32_t code;
    };
    static const Row kRows[] = {
        {1, 1, 1, kScaleFormatGray8},  {1, 3, 3, kScaleFormatRGB8},   {1, 4, 4, kScaleFormatCMYK8},
        {1, 9, 3, kScaleFormatLab8},   {2, 1, 1, kScaleFormatGray16}, {2, 10, 1, kScaleFormatGray16},
        {2, 3, 3, kScaleFormatRGB16},  {2, 11, 3, kScaleFormatRGB16}, {2, 9, 3, kScaleFormatLab16},
        {2, 12, 3, kScaleFormatLab16}, {2, 4, 4, kScaleFormatCMYK16}, {2, 13, 4, kScaleFormatCMYK16},
    };
    if (bytesPerSample != 1 && bytesPerSample != 2) return kVXErrUnsupportedDepth;
    for (const Row& r : kRows)
        if (r.bytes == bytesPerSample && r.mode == imageMode) {
            // Each pair of byte count and mode occurs once in the table, so a channel mismatch can
            // end the search: 1 byte, mode 3 and 4 channels fail here.
            if (r.channels != channels) return kVXErrImageMode;
            *format = r.code;
            return kVXNoErr;
        }
    return kVXErrImageMode;
}

VXResult MXCustomDataSource::scratchFile(MXScratchFile** file) {
    if (!file) return VX_LOG_EVENT(kVXErrBadArgument);
    *file = nullptr;
    // Created on first request and reused afterwards. The data source keeps ownership; callers
    // only borrow the pointer.
    if (mScratchFile.path().isEmpty()) {
        if (VXResult err = mScratchFile.create()) return err;
    }
    *file = &mScratchFile;
    return kVXNoErr;
}

void MXCustomDataSource::setProgress(MXProgress* progress) {
    // The new object gains its reference before the old one loses its own, so passing the current
    // object again cannot destroy it.
    if (progress) progress->AddRef();
    if (mProgress) mProgress->Release();
    mProgress = progress;
}

VXResult MXCustomDataSource::setImages(int32_t width, int32_t height, KMFDoc* document, VXImageRef source,
                                       VXImageRef destination) {
    mDocument = document;
    // Without both images only the document is recorded; earlier images and scenes stay, and the
    // call still succeeds.
    if (!source || !destination) return kVXNoErr;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (VXResult err = mAccess.attach(document, source, destination)) return err;
    if (VXResult err = mStore.attach(document, width, height, source, destination)) return err;
    // Reached only when both attach calls succeeded, so a failure leaves the previous scenes in
    // place.
    mSourceScene = MXScene(1, 1, 0, 0, static_cast<float>(width), static_cast<float>(height));
    updateOutputScene();
    return kVXNoErr;
}

VXResult MXCustomDataSource::setupJob(const ScaleGlobalOptions& options, int32_t srcWidth, int32_t srcHeight,
                                      int32_t dstWidth, int32_t dstHeight, uint32_t mode, int32_t quality,
                                      Job* job, int32_t planes, bool shortBands) {
    VX_SOFT_ASSERT(!job->engine.Active(), return kVXErrInternal); // one job at a time
    ScaleParameterRecord p;
    // Zeroing gives every field not set below a defined value before the engine sees the record.
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.srcWidth = srcWidth;
    p.srcHeight = srcHeight;
    p.dstWidth = dstWidth;
    p.dstHeight = dstHeight;
    p.mode = mode;
    p.quality = quality;
    // Band by band: the pull loop reads only what each band needs.
    p.tiled = shortBands ? 2 : 1;
    // Checked before the narrowing cast in the next call, where 65536 would turn into 0.
    if (planes < 1 || planes > UINT16_MAX) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = job->engine.Setup(options, &p, 0, uint16_t(planes))) return err;
    // Counted only after Setup succeeded, so that endJob, which acts on active engines only, keeps
    // the count balanced.
    ++mJobsRunning;
    mLastQuality = quality;
    job->planes = planes;
    // The tile limits were zero before Setup received the record, so these are its results. The
    // product is 64-bit, since 50000 * 50000 exceeds int32_t, and negative limits count as 0.
    job->maxSrcPixels = int64_t(std::max(0, p.maxSrcTileWidth)) * std::max(0, p.maxSrcTileHeight);
    job->maxDstRows = std::max(0, p.maxDstTileHeight);
    return kVXNoErr;
}

VXResult MXCustomDataSource::runPlanesStep(void* const* src, const int32_t* srcRowBytes, void* const* dst,
                                           const int32_t* dstRowBytes, Job* job) {
    VX_SOFT_ASSERT(job->engine.Active(), return kVXErrInternal);
    // An error does not end the job here; the caller must still call endJob.
    if (VXResult err = job->engine.Run(src, srcRowBytes, dst, dstRowBytes)) return err;
    return kVXNoErr;
}

VXResult MXCustomDataSource::runStep(uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes,
                                     Job* job) {
    VX_SOFT_ASSERT(job->engine.Active(), return kVXErrInternal);
    if (VXResult err = job->engine.Run(src, srcRowBytes, dst, dstRowBytes)) return err;
    return kVXNoErr;
}

void MXCustomDataSource::endJob(Job* job) {
    // Makes a second call, or one after a failed setup, harmless: the running count is lowered
    // once per active job.
    if (!job->engine.Active()) return;
    job->engine.End();
    --mJobsRunning;
}
