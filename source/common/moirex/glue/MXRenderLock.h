#pragma once
// The process-wide render lock of the engine glue: engine jobs of every data
// source (preview tiles, the strips of the wrap pieces and their stretching)
// never overlap, so preview renders on the resize jobs' worker threads do not
// compete with each other for the processors. (Each job carries its own
// options; the lock does not guard them.) Not reentrant: take it once around
// one job.

class MXRenderLock {
public:
    MXRenderLock();
    ~MXRenderLock();
    MXRenderLock(const MXRenderLock&) = delete;
    MXRenderLock& operator=(const MXRenderLock&) = delete;
};
