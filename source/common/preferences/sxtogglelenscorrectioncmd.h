#pragma once
// Drops every cached preview of a raw photo after the raw development
// preferences (lens correction, base corrections) changed, so that each
// preview is made again with the new choice. The work runs on the command's
// own thread under the shared modal progress; it cannot be cancelled and
// only discards caches, so there is nothing to undo.

#include <QThread>

#include <cstdint>

#include "vx/core/VXResult.h"

class SXToggleLensCorrectionCmd : public QThread {
public:
    SXToggleLensCorrectionCmd() = default;
    ~SXToggleLensCorrectionCmd() override;

    // Runs the command under the progress and waits for it. The flag (the
    // new state of the lens-correction box) goes to the preview service;
    // it does not change the work: both states make every raw preview
    // stale. Failures inside are logged only, so the answer is 0.
    VXResult execute(bool applyLensCorrection);

    // The stage steps the run reports: every hundredth photo, from 0.
    static constexpr int kStageStride = 100;

protected:
    void run() override;

private:
    VXResult mResult = kVXNoErr;
};
