#pragma once
// Values of the info dictionaries that describe documents, layers and
// channels, shared by the files that read them.

#include <cstdint>

#include "vx/corefoundation/CFDictionary.h"

// The whole number under <key> when it fits 32 bits; false (and <out> left
// alone) for a missing key, a real number, another type or a number out of
// range.
bool docInfoInt32(CFDictionaryRef d, const char* key, int32_t* out);
