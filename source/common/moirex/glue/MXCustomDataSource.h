#pragma once
// The engine data source: what stands between the resize module and the
// scaling engine. It holds the engine-facing settings that the resize model
// pushes into it (algorithm values, grain, tiling and gallery-wrap switches,
// wrap thickness, method and overlay colour) and the output scene they imply,
// the attached images and their I/O, and the engine jobs it runs. Its work
// is split by responsibility over these files:
//   MXCustomDataSource.cpp  settings, images, scratch file, engine jobs;
//   MXPreviewRenderer.cpp   preview tiles rendered with a margin under the
//                           process-wide render lock;
//   MXWriteBack.cpp         the full-size write-back that resamples a layer
//                           plane by plane, band by band, into a destination;
//   MXGalleryWrap.cpp       the gallery-wrap pieces and their cache per zoom.
//
// Every engine job is a pull loop: set-up names the first source rectangle
// the engine needs and the first destination rectangle it produces; the data
// source reads that source rectangle into a tile of exactly that size, runs
// one step with the buffer pointers at the top-left pixels of the two
// rectangles, and the step names the next pair, until the job is done.

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "MXImageStore.h"
#include "MXImageTile.h"
#include "MXProgress.h"
#include "MXRecords.h"
#include "MXScene.h"
#include "MXEngineSettings.h"
#include "scale_api.h"
#include "scale_job.h"
#include "vx/core/CBaseCore.h"

class KMFDoc;

// The engine pixel format (low byte of the mode word) of interleaved pixels
// with `bytesPerSample` bytes, in the document's image mode, carrying
// `channels` colour channels. Modes are the layered-file numbers (1 grey,
// 3 RGB, 4 CMYK, 9 Lab) or, for 16 bits, also 10 grey, 11 RGB, 12 Lab,
// 13 CMYK. Anything else, or a channel count the mode does not have, is
// refused with 1020 (nothing is guessed: a wrong format scrambles pixels).
VXResult mxEnginePixelFormat(int32_t bytesPerSample, int32_t imageMode, int32_t channels, uint32_t* format);

// Gallery-wrap pieces of one zoom: 0 top-left corner, 1 top edge, 2 top-right
// corner, 3 right edge, 4 bottom-right corner, 5 bottom edge, 6 bottom-left
// corner, 7 left edge.
struct MXWrapPieces {
    bool valid = false;
    MXImageTile pieces[8];
};

class MXCustomDataSource : public CBaseCore {
public:
    MXCustomDataSource();

    // Restores the defaults of every setting.
    void reset();

    void setScaleX(float v);
    void setScaleY(float v);
    void setTilingEnabled(bool on);
    void setGalleryWrapPreview(bool on);
    void setGalleryWrapMethod(int32_t method);
    void setGalleryWrapThickness(int32_t pixels);
    void setGalleryWrapOverlayRed(float v);
    void setGalleryWrapOverlayGreen(float v);
    void setGalleryWrapOverlayBlue(float v);
    // Clamped to 0 ... 1; returns the value stored.
    float setGalleryWrapOverlayOpacity(float v);

    // Called by the model after an algorithm or grain value changed.
    void engineSettingsChanged();
    // Bias 3, threshold 25, smoothness 0, algorithm 0, image type 0.
    void resetAlgorithm();
    // Grain off, strength 50.
    void resetGrain();
    void updateOutputScene();
    void invalidateWrapCache();

    bool tilingEnabled() const { return mTilingEnabled; }
    bool galleryWrapPreview() const { return mGalleryWrapPreview; }
    int32_t galleryWrapMethod() const { return mGalleryWrapMethod; }
    int32_t galleryWrapThickness() const { return mGalleryWrapThickness; }
    float overlayRed() const { return mOverlayRed; }
    float overlayGreen() const { return mOverlayGreen; }
    float overlayBlue() const { return mOverlayBlue; }
    float overlayOpacity() const { return mOverlayOpacity; }
    float scaleX() const { return mScaleX; }
    float scaleY() const { return mScaleY; }
    const MXScene& sourceScene() const { return mSourceScene; }
    const MXScene& outputScene() const { return mOutputScene; }
    // The engine values the model set, as one value.
    MXEngineSettings engineSettings(bool multiThreaded) const {
        return MXEngineSettings{bias, threshold, smoothness, algorithm, imageType, multiThreaded};
    }
    // How often the rendered wrap pieces were thrown away (for the glue's tests).
    int32_t wrapCacheGeneration() const { return mWrapCacheGeneration; }
    // How many wrap pieces were rendered from their strips (for tests).
    int32_t wrapPieceRenders() const { return mWrapPieceRenders; }

    // --- Engine glue -------------------------------------------------------
    // Attaches the document and, when both are given, the source image that
    // is read and the destination image that is written; width and height
    // are the source's pixel size.
    VXResult setImages(int32_t width, int32_t height, KMFDoc* document, VXImageRef source,
                       VXImageRef destination);
    void setProgress(MXProgress* progress);
    // Full size: zoom 1.
    void update() { zoom = 1; }
    // Renders preview tile (row, column) of `size` pixels at `zoom` into
    // `buffer`, which holds size x size pixels of all the source's planes.
    VXResult renderTile(int32_t row, int32_t column, int32_t size, float zoom, void* buffer);
    // Renders the tile's scene through the engine into the tile.
    VXResult renderRegion(MXImageTile* tile);
    // Writes every plane of a layer, resampled to the record's scene.
    VXResult writeLayerPlanes(const MXLayerRecord& record);
    // Builds the wrap pieces at zoom 1 and writes them around the image.
    VXResult writeGalleryWrap();
    VXResult buildWrapPieces(float zoom, bool apply);
    const MXWrapPieces* wrapPieces(float zoom) const;

    KMFDoc* document() const { return mDocument; }
    const MXImageAccess& access() const { return mAccess; }
    // The tile store of the attached images and the scratch file its tiles
    // are written to (made on first use, removed when the data source goes
    // or closeScratchFile is called).
    MXImageStore& store() { return mStore; }
    VXResult scratchFile(MXScratchFile** file);
    void closeScratchFile() { mScratchFile.remove(); }
    bool jobRunning() const { return mJobsRunning > 0; }
    // Scaler selection of the last job set up (for tests).
    int32_t lastQuality() const { return mLastQuality; }
    // Bands the last job ran (for tests).
    int32_t lastBandCount() const { return mLastBandCount; }

    // Values the model reads and writes directly; the model keeps them in
    // their ranges, the data source stores what it is given.
    bool grainEnabled = false;
    int32_t grainStrength = 50;
    bool sharpenEnabled = false;
    int32_t sharpenValues[5] = {0, 2, 25, 20, 20};
    int32_t bias = 3;
    int32_t threshold = 25;
    int32_t smoothness = 0;
    int32_t algorithm = 0;
    int32_t imageType = 0;
    bool useWaitCursor = true;
    // Set by the gallery-wrap stack filter before its pass: the output then
    // holds the border, and engine changes drop the rendered wrap pieces.
    bool wrapInOutput = false;
    // The zoom of the current render; 1 for full size.
    float zoom = 0;
    // Allows a preview render at zoom 1 to use the reduction scaler.
    bool mxPreview = false;
    // The engine's scaler for every job when 0, 15, 16 or 32; -1 (the
    // default) lets the glue choose: the reduction scaler at full size with
    // algorithm 0, the bicubic scaler otherwise.
    int32_t engineQuality = -1;

protected:
    ~MXCustomDataSource() override;

    // One engine job of the pull loop.
    struct Job {
        stng::ScaleJob engine;
        int64_t maxSrcPixels = 0; // the largest source band the engine will name
        int32_t maxDstRows = 0;   // the most rows of a destination band it will name
        int32_t planes = 1;       // planes run alike, one buffer each per step
        // x y w h of the next band, relative to the job's source and
        // destination areas.
        const int32_t* srcRect() const { return engine.SrcTile(); }
        const int32_t* dstRect() const { return engine.DstTile(); }
        int32_t percent() const { return engine.PercentDone(); }
        bool done() const { return engine.Done(); }
    };
    // `planes` above 1: a grey job whose steps scale that many planes alike
    // on one set of workers (runPlanesStep). `shortBands`: tiles one cell
    // tall (rows handed on as they are made: a band of a few rows at a time).
    VXResult setupJob(const ScaleGlobalOptions& options, int32_t srcWidth, int32_t srcHeight,
                      int32_t dstWidth, int32_t dstHeight, uint32_t mode, int32_t quality, Job* job,
                      int32_t planes = 1, bool shortBands = false);
    // One step: the source pointer at the top-left pixel of the job's
    // current source rectangle, the destination pointer at the top-left
    // pixel of its current destination rectangle.
    VXResult runStep(uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes, Job* job);
    // One step of every plane of a job set up with several: job->planes
    // pointers and strides on each side, as runStep's.
    VXResult runPlanesStep(void* const* src, const int32_t* srcRowBytes, void* const* dst,
                           const int32_t* dstRowBytes, Job* job);
    void endJob(Job* job);
    VXResult renderRegionLocked(MXImageTile* tile);
    VXResult renderWrapPiece(MXImageTile* piece, const MXScene& source, const MXScene& destination,
                             float zoom, bool soften, int32_t mirror, bool apply);
    // The planes of a layer, all at once band by band: one engine job runs
    // every plane of a band, the bands of all planes written into the
    // destination together.
    VXResult writeLayerBands(const MXLayerRecord& record, VXImageRef layerImage, VXImageRef output);

    KMFDoc* mDocument = nullptr;
    MXProgress* mProgress = nullptr;
    MXImageAccess mAccess;
    MXImageStore mStore;
    MXScratchFile mScratchFile;
    MXImageTile mStripTile;
    MXImageTile mInputTile;
    MXImageTile mOutputTile;
    std::map<float, MXWrapPieces> mWrapCache;
    std::recursive_mutex mMutex;
    int32_t mJobsRunning = 0;
    // The planes of one band, in and out; grows only. Mapped from the
    // system and touched once when made (see reserve).
    struct PlaneScratch {
        PlaneScratch() = default;
        PlaneScratch(const PlaneScratch&) = delete;
        PlaneScratch& operator=(const PlaneScratch&) = delete;
        ~PlaneScratch() { release(); }
        bool reserve(size_t bytes, bool parallel);
        void release();
        uint8_t* data = nullptr;
        size_t size = 0;
    };
    PlaneScratch mPlaneScratch;
    // The engine's output band when it is converted into the destination
    // (whose samples are then of another size); grows only during one
    // write-back and is given back at its end.
    PlaneScratch mBandScratch;
    // With a row sink: the bands of whole rows handed on, two buffers (made
    // for the largest band the engine names) taken in turn, the band in one
    // written out while the engine makes the next into the other; given
    // back at the write-back's end.
    PlaneScratch mRowScratch[2];
    int32_t mLastQuality = -1;
    int32_t mLastBandCount = 0;

    MXScene mSourceScene{1, 1, 0, 0, 0, 0};
    MXScene mOutputScene{1, 1, 0, 0, 0, 0};
    float mScaleX = 1;
    float mScaleY = 1;
    bool mTilingEnabled = false;
    int32_t mGalleryWrapThickness = 0;
    int32_t mGalleryWrapMethod = 4;
    bool mGalleryWrapPreview = false;
    float mOverlayRed = 0;
    float mOverlayGreen = 0;
    float mOverlayBlue = 0;
    float mOverlayOpacity = 0;
    int32_t mWrapCacheGeneration = 0;
    int32_t mWrapPieceRenders = 0;
};
