#pragma once
// The process-wide render lock of the engine glue: engine jobs of every data
// source (preview tiles, the strips of the wrap pieces and their stretching)
// never overlap, so the engine's global options that each job sets are the
// ones it runs with. Not reentrant: take it once around one job.

class MXRenderLock {
public:
    MXRenderLock();
    ~MXRenderLock();
    MXRenderLock(const MXRenderLock&) = delete;
    MXRenderLock& operator=(const MXRenderLock&) = delete;
};
