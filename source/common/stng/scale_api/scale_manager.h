#pragma once
// The scaling job: set-up (ScaleManager) and the partitioned run on worker
// threads (MultipleThreadedScaleManager).
//
// A job cuts the source area into 256 x 256 cells. Each cell is scaled on its
// own with an overlap margin M, so cells never wait for each other: a cell
// reads 2M extra source pixels beyond its inner left and top edges and writes
// a destination rectangle whose inner edges are moved by M, so the written
// rectangles of neighbouring cells abut exactly. Tiled jobs first cut the
// source into square tiles of one cell per worker along each side and run one
// batch of cells per ScaleRun.
//
// All coordinates inside the job are relative to the source area's and the
// destination area's top-left corners; the tile rectangles reported to the
// client are in the same relative coordinates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scale_api.h"
#include "stng_core/imagemaster.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/palette.h"
#include "stng_core/platformtypes.h"

namespace stng {

class ImageCopier;
class ColorTranslator;

// ---------------------------------------------------------------------------
// Coordinate mapping
// ---------------------------------------------------------------------------

// Doubles (exponent > 0) or halves with rounding half up (exponent < 0).
int32_t ScaleShift(int32_t value, int16_t exponent);
Rect ScaleShift(const Rect& r, int16_t exponent);
// value x factor rounded to nearest (factor >= 1) or (value + 0.5) x factor
// truncated (factor < 1).
int32_t ScaleCoordinate(int32_t value, float factor);
int32_t ScaleCoordinateCeil(int32_t value, float factor);
Rect ScaleCoordinate(const Rect& r, float fx, float fy);

// ---------------------------------------------------------------------------
// Partitioners
// ---------------------------------------------------------------------------

class Partitioner {
public:
    virtual ~Partitioner() = default;
    virtual void SetArea(const Rect& area) = 0;
    virtual uint32_t Count() const = 0;
    virtual Rect Partition(uint32_t index) const = 0;
    virtual Rect LargestPartition() const = 0;
};

// A row-major grid of cells of a fixed size over an area; the last column
// and row are cut by the area's right and bottom edges.
class SimplePartitioner : public Partitioner {
public:
    SimplePartitioner(uint32_t cellWidth, uint32_t cellHeight)
        : mCellWidth(cellWidth), mCellHeight(cellHeight) {}
    void SetArea(const Rect& area) override;
    uint32_t Count() const override { return mRows * mColumns; }
    Rect Partition(uint32_t index) const override;
    Rect LargestPartition() const override;

    uint32_t Columns() const { return mColumns; }
    uint32_t Rows() const { return mRows; }
    const Rect& Area() const { return mArea; }

private:
    uint32_t mCellWidth;
    uint32_t mCellHeight;
    Rect mArea;
    uint32_t mColumns = 0;
    uint32_t mRows = 0;
};

// ---------------------------------------------------------------------------
// The job
// ---------------------------------------------------------------------------

// Every job object starts with a valid flag and the kind tag "SCAL".
class Instance {
public:
    static constexpr int32_t kKind = 0x5343414C; // "SCAL"
    Instance() = default;
    virtual ~Instance() { mValid = 0; }
    int32_t mValid = 0;
    int32_t mKind = kKind;
};

enum StepKind : int32_t {
    kStepSingle = 0,    // the primary scaler maps the cell straight to its destination size
    kStepReduction = 1, // the secondary scaler maps the cell straight to its destination size
    kStepDoubling = 2,  // the primary scaler enlarges by 2^doublings, the secondary applies the residual
};

// States of a worker's chain for one cell.
enum ChainState : int32_t {
    kStateConvert = 1,
    kStateFirstScale = 2,
    kStateSecondScale = 3,
    kStateWriteOut = 4,
    kStateFiltersStart = 5,
    kStateSharpen = 6,
    kStateGrain = 7,
    kStateWatermark = 8,
    kStateExtraPreCopy = 9,
    kStateExtraFirstScale = 10,
    kStateExtraSecondScale = 11,
    kStateExtraWriteOut = 12,
    kStateIdle = 13,
};

class ScaleManager;

// One worker's chain of engine objects, working stores and the views of the
// cell in progress.
struct ScaleComponent {
    explicit ScaleComponent(ScaleManager* job);
    ~ScaleComponent();

    ImageCopier* firstScaler = nullptr;
    ImageCopier* secondScaler = nullptr;
    ImageCopier* extraFirstScaler = nullptr;
    ImageCopier* extraSecondScaler = nullptr;
    ImageCopier* sharpenFilter = nullptr;
    ImageCopier* grainFilter = nullptr;
    ImageCopier* watermarkFilter = nullptr;
    ColorTranslator* inputTranslator = nullptr;
    ColorTranslator* outputTranslator = nullptr;
    ColorTranslator* extraTranslator = nullptr;
    // Error state of a dithering output translator (ColorRGB_5_Dither and
    // ColorRGB_Index_Dither clients); none otherwise.
    std::unique_ptr<ImageDitherMaster> ditherMaster;

    int32_t state = kStateIdle;
    int32_t cellIndex = -1;
    int32_t extraIndex = 0;
    int32_t plane = 0; // of a job whose planes run alike (UsePlaneRuns)

    // Working stores (planar, allocated once per job for the largest cell).
    PlanarImageStore convertedSource;
    PlanarImageStore extraSource;
    PlanarImageStore firstOutput;
    PlanarImageStore extraFirstOutput;
    PlanarImageStore secondOutput;
    PlanarImageStore extraSecondOutput;
    PlanarImageStore sharpened;
    PlanarImageStore grained;
    PlanarImageStore watermarked;

    // Views of the cell in progress.
    ImageView convertedSourceView;
    ImageView extraSourceView;
    ImageView firstOutputView;
    ImageView extraFirstOutputView;
    ImageView secondOutputView;
    ImageView extraSecondOutputView;
    ImageView sharpenedView;
    ImageView grainedView;
    ImageView watermarkedView;
    ImageView clientSourceView;      // the client's colour source at the cell's source rectangle
    ImageView clientDestinationView; // the client's colour destination at the cell's written rectangle
    ImageView latestView;            // output of the most recent colour step
    ImageView latestExtraView;

    Rect sourceRect;      // C': the cell's source rectangle
    Rect destinationRect; // D: the rectangle the cell writes
    Rect cropRect;        // D within the scaled image

    ScaleManager* job;
};

class ScaleManager : public Instance {
public:
    ScaleManager();
    ~ScaleManager() override;

    virtual int32_t Init() { return 0; }
    virtual void ReleaseRunBuffers();
    virtual int32_t Setup(ScaleParameterRecord* params) = 0;
    virtual int32_t Run(ScaleRunRecord* run) = 0;
    virtual int32_t Finish() = 0;
    virtual void LeaveCell() {}
    virtual int32_t EnterCell(int32_t* index) = 0;
    virtual Rect LargestCell() const = 0;
    virtual int32_t CheckPause() const = 0;
    virtual uint32_t CellCount() const = 0;
    virtual Rect CellRect(uint32_t index) const = 0;
    virtual Rect CurrentArea() const = 0;
    virtual int32_t TileIndex() const { return 0; }
    virtual uint32_t TileCount() const { return 0; }

    // Decoding of the parameter record.
    int32_t DecodeParameters(const ScaleParameterRecord& params);
    int32_t DecodeMode(uint32_t mode);
    int32_t BuildPalette(const ScalePalette& palette);
    int32_t BuildComponentChain(ScaleComponent* component);
    void ReleaseChain(ScaleComponent* component);
    int32_t BindClientBuffers(const Rect& area, bool sourceSide, void* const* buffers,
                              const int32_t* rowBytes);

    // The job's own copy of the options, taken at set-up: the ones handed in
    // by UseOptions, else a snapshot of the process-wide options.
    const ScaleGlobalOptions& Options() const { return mOptions; }
    // Options for this job alone (before Setup); the process-wide options
    // are then neither read nor changed by it.
    void UseOptions(const ScaleGlobalOptions& options) {
        mJobOptions = options;
        mHasJobOptions = true;
    }
    // Before Setup: a job of a one-component format (grey) whose every run
    // scales `planes` planes alike, each as a job of its own would (the same
    // cells, the same samples), with one set of workers and their working
    // stores for all of them. Each run then names one source and one
    // destination buffer per plane.
    void UsePlaneRuns(uint16_t planes) { mPlaneRuns = planes ? planes : 1; }
    uint16_t PlaneRuns() const { return mPlaneRuns; }

    // Maps a source rectangle (relative to the source area) to the destination.
    Rect MapToDestination(const Rect& r) const;

    // --- decoded set-up (read-only during runs) ---
    Rect mSourceArea;      // relative: (0, 0, height, width)
    Rect mDestinationArea; // relative
    int32_t mPrimaryType = -1;
    int32_t mSecondaryType = -1;
    int32_t mTiled = 0;
    bool mRowTiles = false; // tiled 2: tiles one cell tall (AllocateComponents)
    int32_t mStepKind = kStepSingle;
    int32_t mConvertColor = 0;
    float mFactorH = 1.0f;
    float mFactorV = 1.0f;
    int16_t mDoublings = 0;
    int32_t mClientFormat = 0;
    uint16_t mLeadingColorBuffers = 1;
    uint16_t mExtraPlanes = 0;
    uint16_t mColorComponents = 3;
    uint16_t mPixelComponents = 3;
    uint16_t mComponentMap[24] = {};
    int16_t mClientBits = 8;
    uint16_t mWorkingBytes = 1;
    int16_t mExtraBits = 8;
    uint16_t mExtraBytes = 1;
    int32_t mPlanar = 0;
    int32_t mColorAndExtrasApart = 1;
    int32_t mAlpha = 0;
    int32_t mRowInversion = 0;
    int32_t mWorkingFormat = 0;
    int16_t mWorkingComponents = 3;
    int16_t mWorkingBits = 8;
    int32_t mMargin = 4;
    int32_t mCellSize = 256;
    std::unique_ptr<Palette> mPalette;
    ScaleGlobalOptions mOptions{};
    ScaleGlobalOptions mJobOptions{};
    bool mHasJobOptions = false;

    // --- per-run binding of the client's buffers ---
    struct ClientSide {
        std::unique_ptr<ImageStore> colorStore;
        std::unique_ptr<ImageStore> extraStore;
        ImageView view;
        ImageView extraView;
        Point origin;
        Rect area;
        uint8_t* runBuffer = nullptr;
    };
    ClientSide mSource;
    ClientSide mDestination;
    // Planes 1 and on of a job whose planes run alike (plane 0 is above).
    uint16_t mPlaneRuns = 1;
    bool mDrewGrainSeed = false;
    std::vector<ClientSide> mPlaneSources;
    std::vector<ClientSide> mPlaneDestinations;
    const ClientSide& SourceSide(int32_t plane) const {
        return plane == 0 ? mSource : mPlaneSources[size_t(plane - 1)];
    }
    const ClientSide& DestinationSide(int32_t plane) const {
        return plane == 0 ? mDestination : mPlaneDestinations[size_t(plane - 1)];
    }

protected:
    int32_t BindSide(ClientSide& side, const Rect& area, bool sourceSide, void* const* buffers,
                     const int32_t* rowBytes);
};

class MultipleThreadedScaleManager : public ScaleManager {
public:
    explicit MultipleThreadedScaleManager(uint32_t processorCount);
    ~MultipleThreadedScaleManager() override;

    int32_t Setup(ScaleParameterRecord* params) override;
    int32_t Run(ScaleRunRecord* run) override;
    int32_t Finish() override;
    void ReleaseRunBuffers() override {}
    void LeaveCell() override;
    int32_t EnterCell(int32_t* index) override;
    Rect LargestCell() const override;
    int32_t CheckPause() const override { return mQuit.load(std::memory_order_acquire); }
    uint32_t CellCount() const override;
    Rect CellRect(uint32_t index) const override;
    Rect CurrentArea() const override { return mCurrentArea; }
    int32_t TileIndex() const override { return mTileIndex; }
    uint32_t TileCount() const override;

    uint32_t WorkerCount() const { return mWorkerCount; }
    // A worker's chain, for tests and diagnostics (null past the worker count).
    ScaleComponent* Component(uint32_t index) const {
        return mComponents && index < mWorkerCount ? mComponents[index].get() : nullptr;
    }
    int32_t JobError() const { return mJobError.load(std::memory_order_acquire); }
    bool IsSetUp() const { return mThreads != nullptr; }

    // Source rectangle (with margins) and destination rectangle of a tile.
    void TileRects(uint32_t index, Rect* source, Rect* destination, Rect* raw) const;

    struct RunGate {
        Semaphore batchDone{1};
        Semaphore startTicket{0};
        Semaphore gateLock{1};
        std::atomic<int32_t> pendingStart{0};
        std::atomic<int32_t> pendingFinish{0};
        // Set when the batch opened is the job's last.
        std::atomic<bool> lastBatch{false};
        // `last`: no batch follows this one (told with its tickets, so a worker
        // that sees it also sees them).
        void Open(int32_t n, bool last);
        void Abort();
        // Takes one of the open batch's tickets; false when none is left.
        bool TakeTicket();
    };

private:
    int32_t AllocateComponents();
    void Teardown();
    int32_t PrepareCell(ScaleComponent* c);
    int32_t RunCellChain(ScaleComponent* c);
    int32_t RunStep(ScaleComponent* c);
    void StoreError(int32_t code);
    static int32_t WorkerBody(void* param);
    void FillOutputs(ScaleParameterRecord* params) const;

    std::unique_ptr<ScaleComponent>* mComponents = nullptr;
    SThread* mThreads = nullptr;
    std::unique_ptr<SimplePartitioner> mTilePartitioner;
    std::unique_ptr<SimplePartitioner> mCellPartitioner;
    uint32_t mWorkerCount = 0;
    int32_t mTileSide = 0; // a square tile's side in source pixels (a whole number of cells)
    int32_t mTileWidth = 0, mTileHeight = 0; // the tiles' sides as cut (a whole number of cells)
    uint32_t mProcessorCount;
    int32_t mTileIndex = 0;
    std::atomic<int32_t> mNextCell{-1};
    int32_t mRunMode = 2;
    int32_t mNeedsStart = 1;
    std::atomic<int32_t> mJobError{0};
    std::atomic<int32_t> mQuit{0};
    Rect mCurrentArea;
    RunGate mGate;
    Semaphore mErrorLock{1};
};

// The process-wide options, created with their defaults on first use.
ScaleGlobalOptions& GlobalScaleOptions();

// A copy of the global options taken under their lock.
ScaleGlobalOptions SnapshotGlobalOptions();

// ScaleCreate with a given processor count instead of the system's (tests
// and benchmarks use it to fix the worker count).
int32_t ScaleCreateWithProcessors(ScaleHandle* handle, uint32_t processors);

// The live job a handle designates, or null.
MultipleThreadedScaleManager* ScaleHandleToManager(ScaleHandle handle);

} // namespace stng
