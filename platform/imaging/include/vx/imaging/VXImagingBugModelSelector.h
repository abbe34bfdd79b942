#pragma once
// The mask-bug tool's model selector: the selection model a layer's bug mask
// is seeded from, as the layer stores it (a dictionary of the tool's model
// parameters). Reference counted; one reference for the creator.

#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFDictionary.h"

struct VXImagingBugModelSelector;
using VXImagingBugModelSelectorRef = VXImagingBugModelSelector*;

// A new, empty selector; null only when memory ran out (logged).
VXImagingBugModelSelectorRef VXImagingBugModelSelectorCreate();
VXImagingBugModelSelectorRef VXImagingBugModelSelectorRetain(VXImagingBugModelSelectorRef selector);
void VXImagingBugModelSelectorRelease(VXImagingBugModelSelectorRef selector);
using VXImagingBugModelSelectorOwner =
    VXHandle<VXImagingBugModelSelectorRef, VXImagingBugModelSelectorRelease>;

// Takes the model from a stored dictionary (kept as a copy). 1026 without a
// selector or dictionary.
VXResult VXImagingBugModelSelectorInitWithDictionary(VXImagingBugModelSelectorRef selector,
                                                     CFDictionaryRef dictionary);
// The model the selector was initialised with (not retained); null before.
CFDictionaryRef VXImagingBugModelSelectorGetDictionary(VXImagingBugModelSelectorRef selector);
