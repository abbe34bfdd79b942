// The handle interface: global options, the registry of live jobs and the
// seven entry points. No exception leaves an entry point.

#include "scale_api.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "scale_job.h"
#include "scale_manager.h"

namespace stng {
namespace {

// Handles are the job's address combined with this mask, so a handle is not
// a usable pointer by accident.
constexpr uint64_t kHandleMask = 0x5CA1E0F7u;

// Live jobs. A handle is looked up here before anything is read through it,
// so a stale or made-up handle never touches freed memory.
std::mutex& RegistryLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::unordered_set<const void*>& Registry() {
    static auto* jobs = new std::unordered_set<const void*>;
    return *jobs;
}

ScaleGlobalOptions MakeDefaultOptions() {
    ScaleGlobalOptions o;
    std::memset(&o, 0, sizeof o);
    o.size = sizeof(ScaleGlobalOptions);
    o.multiThreaded = 0;
    o.filmGrainOn = 0;
    o.zoomBrightnessCopy = 1;
    o.zoomBackProjectionClamp = 1;
    o.zoomGradientCorrection = 1;
    o.zoomGreyDebugFill = 0;
    o.zoomDirectionalInterpolation = 0;
    o.sharpenOn = 0;
    o.reservedFlag = 1;
    o.filmGrainAmount = 40;
    o.reductionStepsPerOctave = 2;
    o.zoomLumaGradientShift = 3;
    o.zoomChromaGradientShift = 3;
    o.zoomContrastFactor = 0.875f;
    o.zoomBusyThreshold = 25;
    o.sharpenMethod = 0;
    o.sharpenRadius = 3;
    o.sharpenAmount = 0.25;
    o.sharpenLevel = 0;
    o.sharpenThreshold = 0;
    o.watermarkOn = 0;
    o.zoomSmoothness = 0;
    o.reservedValue = 0;
    return o;
}

std::mutex& OptionsLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void CopyOptionFields(ScaleGlobalOptions& to, const ScaleGlobalOptions& from) {
    const int32_t size = to.size;
    std::memcpy(&to, &from, sizeof to);
    to.size = size;
}

} // namespace

ScaleGlobalOptions DefaultScaleOptions() {
    return MakeDefaultOptions();
}

ScaleGlobalOptions& GlobalScaleOptions() {
    static ScaleGlobalOptions* options = new ScaleGlobalOptions(MakeDefaultOptions());
    return *options;
}

ScaleGlobalOptions SnapshotGlobalOptions() {
    std::lock_guard<std::mutex> guard(OptionsLock());
    return GlobalScaleOptions();
}

MultipleThreadedScaleManager* ScaleHandleToManager(ScaleHandle handle) {
    auto* job = reinterpret_cast<MultipleThreadedScaleManager*>(static_cast<uintptr_t>(handle ^ kHandleMask));
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (!Registry().count(job)) return nullptr;
    if (job->mKind != Instance::kKind || job->mValid == 0) return nullptr;
    return job;
}

namespace {

ScaleHandle HandleOf(const MultipleThreadedScaleManager* job) {
    return static_cast<ScaleHandle>(reinterpret_cast<uintptr_t>(job)) ^ kHandleMask;
}

// Runs an entry point's body; an internal error or any other exception
// becomes a code instead of leaving the library.
template <typename F> int32_t Guarded(F&& body, int line) {
    try {
        return body();
    } catch (const InternalError& e) {
        return e.code; // logged where it was raised
    } catch (const std::bad_alloc&) {
        logImagingError(kScaleErrNotMade, __FILE__, line);
        return kScaleErrNotMade;
    } catch (...) {
        logImagingError(kScaleErrInternal, __FILE__, line);
        return kScaleErrInternal;
    }
}

} // namespace
} // namespace stng

using namespace stng;

extern "C" int32_t ScaleGetGlobalOptions(ScaleGlobalOptions* options) {
    if (!options) return STNG_FAIL(kScaleErrNullPointer);
    ScaleGlobalOptions current = SnapshotGlobalOptions();
    std::memset(options, 0, sizeof *options);
    options->size = sizeof(ScaleGlobalOptions);
    CopyOptionFields(*options, current);
    return 0;
}

extern "C" int32_t ScaleSetGlobalOptions(const ScaleGlobalOptions* options) {
    if (!options) return STNG_FAIL(kScaleErrNullPointer);
    std::lock_guard<std::mutex> guard(OptionsLock());
    CopyOptionFields(GlobalScaleOptions(), *options);
    return 0;
}

int32_t stng::ScaleCreateWithProcessors(ScaleHandle* handle, uint32_t processors) {
    if (!handle) return STNG_FAIL(kScaleErrNullPointer);
    return Guarded(
        [&]() -> int32_t {
            auto* job = new MultipleThreadedScaleManager(processors);
            job->mValid = 1;
            {
                std::lock_guard<std::mutex> guard(RegistryLock());
                Registry().insert(job);
            }
            *handle = HandleOf(job);
            return 0;
        },
        __LINE__);
}

extern "C" int32_t ScaleCreate(ScaleHandle* handle) {
    if (!handle) return STNG_FAIL(kScaleErrNullPointer);
    const bool threaded = SnapshotGlobalOptions().multiThreaded != 0;
    return ScaleCreateWithProcessors(handle, threaded ? ProcessorCount() : 1);
}

extern "C" int32_t ScaleSetup(ScaleHandle handle, ScaleParameterRecord* params) {
    MultipleThreadedScaleManager* job = ScaleHandleToManager(handle);
    if (!job) return STNG_FAIL(kScaleErrBadHandle);
    if (!params) return STNG_FAIL(kScaleErrNullPointer);
    // The job logs its failure where it finds it.
    return Guarded([&] { return job->Setup(params); }, __LINE__);
}

extern "C" int32_t ScaleRun(ScaleHandle handle, ScaleRunRecord* run, double /*reserved*/) {
    MultipleThreadedScaleManager* job = ScaleHandleToManager(handle);
    if (!job) return STNG_FAIL(kScaleErrBadHandle);
    if (!run) return STNG_FAIL(kScaleErrNullPointer);
    return Guarded([&] { return job->Run(run); }, __LINE__);
}

extern "C" int32_t ScaleFinish(ScaleHandle handle) {
    MultipleThreadedScaleManager* job = ScaleHandleToManager(handle);
    if (!job) return STNG_FAIL(kScaleErrBadHandle);
    return Guarded([&] { return job->Finish(); }, __LINE__);
}

extern "C" int32_t ScaleDestroy(ScaleHandle handle) {
    MultipleThreadedScaleManager* job = ScaleHandleToManager(handle);
    if (!job) return STNG_FAIL(kScaleErrBadHandle);
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        Registry().erase(job);
    }
    return Guarded(
        [&]() -> int32_t {
            // A job that was set up but not finished still has worker threads
            // waiting; finish it first so none outlives the job.
            if (job->IsSetUp()) job->Finish();
            job->mValid = 0;
            delete job;
            return 0;
        },
        __LINE__);
}
