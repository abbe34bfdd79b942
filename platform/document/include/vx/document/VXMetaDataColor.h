#pragma once
// The colour a colour-label name stands for: the five labels ("Red",
// "Yellow", "Green", "Blue", "Purple") and the names of the label sets other
// photo programs write ("Winner", "Approved", "To Do", ...), compared without
// regard to case. Components are on the 0-255 scale.

#include "vx/corefoundation/CFString.h"

// True when the name has a colour; the components are written only then.
bool VXMetaDataGetColorFromString(CFStringRef name, float* red, float* green, float* blue, float* alpha);
