#pragma once
// The core library's progress of one long operation (a photo load, a
// render): reference counted, shareable between the thread that works and
// the one that may cancel. The worker asks VXProgressCheck between its
// steps; a cancel (VXProgressCancel, or a callback that answers 1007) makes
// every later check answer 1007 so the work stops at its next step.
//
// Any thread; the callback runs on the thread that checks.

#include <functional>
#include <cstdint>

#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"

struct VXProgress;

// Asked by every check while the progress is not cancelled; an answer other
// than 0 cancels the progress (1007 is the usual one).
using VXProgressCallback = std::function<VXResult(VXProgress*)>;

// A new progress, not cancelled, with one reference for the caller.
VXResult VXProgressCreate(VXProgress** outProgress);
VXProgress* VXProgressRetain(VXProgress* progress);
void VXProgressRelease(VXProgress* progress);
using VXProgressOwner = VXHandle<VXProgress*, VXProgressRelease>;

// Replaces the callback (an empty one removes it).
void VXProgressSetCB(VXProgress* progress, VXProgressCallback callback);
void VXProgressCancel(VXProgress* progress);
bool VXProgressIsCancelled(const VXProgress* progress);
// 1007 once cancelled (asking the callback first), else 0. A null progress
// is never cancelled.
VXResult VXProgressCheck(VXProgress* progress);

// Stages of a long operation: a worker names each stage it begins (its text
// in UTF-8 and how many steps it has, 0 when unknown) and reports the steps
// it has reached; whoever shows the progress sets the stage callbacks. A
// progress without callbacks takes the reports and shows nothing.
struct VXProgressStageCallbacks {
    std::function<void(const char* text, int64_t steps)> begin;
    std::function<void(int64_t step)> update;
};
void VXProgressSetStageCB(VXProgress* progress, VXProgressStageCallbacks callbacks);
// Both answer 1007 when the progress is cancelled (asking its callback
// first, as VXProgressCheck does), else 0.
VXResult VXProgressDoProgressBeginStage(VXProgress* progress, const char* text, int64_t steps);
VXResult VXProgressDoProgressUpdateStage(VXProgress* progress, int64_t step);
// Whether the progress is cancelled (VXProgressCheck answers 1007).
bool VXProgressGetCancel(VXProgress* progress);
