/*
 * Keeps a private copy of a dictionary in a reference-counted object. A new selector starts with
 * one reference and no model. Initialising it again replaces the model, and the last release frees
 * both.
 */
#include "vx/imaging/VXImagingBugModelSelector.h"

#include <atomic>
#include <new>

#include "vx/core/VXLog.h"

struct VXImagingBugModelSelector {
    std::atomic<int32_t> refCount{1};
    CFDictionaryRef model = nullptr; // one reference
};

VXImagingBugModelSelectorRef VXImagingBugModelSelectorCreate() {
    auto* selector = new (std::nothrow) VXImagingBugModelSelector;
    if (!selector) VX_LOG_EVENT(kVXErrNoMemory);
    return selector;
}

VXImagingBugModelSelectorRef VXImagingBugModelSelectorRetain(VXImagingBugModelSelectorRef selector) {
    if (selector) selector->refCount.fetch_add(1, std::memory_order_relaxed);
    return selector;
}

void VXImagingBugModelSelectorRelease(VXImagingBugModelSelectorRef selector) {
    if (!selector || selector->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (selector->model) CFRelease(selector->model);
    delete selector;
}

VXResult VXImagingBugModelSelectorInitWithDictionary(VXImagingBugModelSelectorRef selector,
                                                     CFDictionaryRef dictionary) {
    if (!selector || !dictionary) return VX_LOG_EVENT(kVXErrNullObject);
    // A copy: the layer may change its stored dictionary afterwards.
    CFDictionaryRef copy = CFDictionaryCreateCopy(kCFAllocatorDefault, dictionary);
    // Checked before the old model is released, so a failed copy leaves the selector as it was.
    if (!copy) return VX_LOG_EVENT(kVXErrNoMemory);
    if (selector->model) CFRelease(selector->model);
    selector->model = copy;
    return kVXNoErr;
}

CFDictionaryRef VXImagingBugModelSelectorGetDictionary(VXImagingBugModelSelectorRef selector) {
    // The caller gets no reference of its own and must retain the dictionary to keep it beyond the
    // next initialisation or the last release.
    return selector ? selector->model : nullptr;
}
