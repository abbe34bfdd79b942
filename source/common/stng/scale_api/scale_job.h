#pragma once
// One scaling job as a C++ object, for the engine's C++ callers (the resize
// glue, benchmarks, tests). It drives the same job as the handle interface
// (scale_api.h) and follows its calling order, but:
//   - the options are this job's own, handed to Setup: the process-wide
//     options are neither read nor changed, so two jobs with different
//     options can run side by side and a preview cannot leak its options
//     into a full-size pass;
//   - the destructor finishes and destroys the job on every path, so a
//     failed run cannot leave worker threads behind.
//
//   stng::ScaleJob job;
//   if (int32_t err = job.Setup(options, &params)) return err;  // firstSrcTile...
//   while (!job.Done())
//       if (int32_t err = job.Run(src at job.SrcTile(), ..., dst at job.DstTile(), ...)) return err;
//
// Failures are logged once where the engine detects them; the job passes
// the code up without logging it again. One job is used from one thread at
// a time.

#include <cstdint>

#include "scale_api.h"

namespace stng {

// The engine's default options: what a fresh process's global record holds.
ScaleGlobalOptions DefaultScaleOptions();

// A snapshot of the process-wide options (a read; nothing is changed): the
// base for callers that honour whatever the process set there.
ScaleGlobalOptions CurrentGlobalOptions();

class ScaleJob {
public:
    ScaleJob() = default;
    ~ScaleJob() { End(); }
    ScaleJob(const ScaleJob&) = delete;
    ScaleJob& operator=(const ScaleJob&) = delete;
    ScaleJob(ScaleJob&& other) noexcept;
    ScaleJob& operator=(ScaleJob&& other) noexcept;

    // Creates the job and sets it up with `options` and the parameter record
    // (which gets its output fields, as ScaleSetup fills them). `processors`
    // fixes the worker count; 0 takes one per processor when
    // options.multiThreaded is set, else one. A job still active is ended
    // first. On failure nothing is left behind.
    // `planeRuns` above 1 (grey formats only): every run scales that many
    // planes alike, each with the samples a job of its own would give, on one
    // set of workers whose working stores serve every plane (a colour band
    // split into planes costs one plane's worker memory, not three); each
    // Run then names one buffer and row stride per plane.
    int32_t Setup(const ScaleGlobalOptions& options, ScaleParameterRecord* params, uint32_t processors = 0,
                  uint16_t planeRuns = 1);

    // One run: the buffer pointers point at the top-left pixel of SrcTile()
    // and DstTile() (the handle interface's addressing rule). Afterwards
    // SrcTile()/DstTile() name the next pair, or Done() is true.
    int32_t Run(void* const* srcBuffers, const int32_t* srcRowBytes, void* const* dstBuffers,
                const int32_t* dstRowBytes);
    // One run of a job whose pixels lie in one buffer per side.
    int32_t Run(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes);
    // Every remaining run over whole single buffers, rows top-down: `src`
    // and `dst` are the top-left pixels of the source and destination areas,
    // each tile's pointers are stepped to it by rows and pixel bytes.
    int32_t RunWhole(const void* src, int32_t srcRowBytes, int32_t srcPixelBytes, void* dst,
                     int32_t dstRowBytes, int32_t dstPixelBytes);

    // Finishes and destroys the job; nothing when there is none.
    void End();

    bool Active() const { return mHandle != 0; }
    // True once the last run is done (or before any set-up).
    bool Done() const { return mDone; }
    // x, y, width, height of the rectangles the next run reads and writes.
    const int32_t* SrcTile() const { return mSrcTile; }
    const int32_t* DstTile() const { return mDstTile; }
    int32_t PercentDone() const { return mPercent; }
    // The job's handle while it exists (diagnostics and tests), else 0.
    ScaleHandle Handle() const { return mHandle; }

private:
    ScaleHandle mHandle = 0;
    bool mSetUp = false;
    bool mDone = true;
    int32_t mPercent = 0;
    int32_t mSrcTile[4] = {0, 0, 0, 0};
    int32_t mDstTile[4] = {0, 0, 0, 0};
};

} // namespace stng
