#pragma once
// The core library's progress of one long operation (a photo load, a
// render): reference counted, shareable between the thread that works and
// the one that may cancel. The worker asks VXProgressCheck between its
// steps; a cancel (VXProgressCancel, or a callback that answers 1007) makes
// every later check answer 1007 so the work stops at its next step.
//
// Any thread; the callback runs on the thread that checks.

#include <functional>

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
