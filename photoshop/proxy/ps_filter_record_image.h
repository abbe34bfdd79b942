#pragma once
// A whole layer between the filter record and image objects, for hosts that
// offer pixels only through the record: the plug-in names a rectangle and
// planes, calls advanceState, and the host fills inData (and maskData) or
// takes outData back. Tile by tile in the host's input tile size (512 x 512
// when it gives none), so only one tile of host memory is held at a time.
// 16-bit samples go between the host's range (0 ... 32768) and the full
// range of the image objects.
// Host's main thread only (inside a filter call).

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/hostapi/VXHostAPI.h"
#include "vx/imaging/VXImage.h"

namespace mxps {

// The host's input: the layer with its transparency, the selection mask
// (cases with a selection) and the layer masks. On success the caller owns
// the images (the second and third may be null); on failure none is given.
VXResult ReadFilterRecordImage(PIFilterRecord* record, VXImageRef* layerImage, VXImageRef* selectionImage,
                               VXImageRef* layerMaskImage);
// The image back into the host's output.
VXResult WriteFilterRecordImage(PIFilterRecord* record, VXImageRef image);

// v * 65535 >> 15 (32768 becomes 65535), clamped: a host sample above
// 32768 is out of its range and becomes 65535, never a wrapped dark value.
int32_t ExpandHostRange16(uint16_t* samples, int32_t count);
// (v + 1) >> 1 (65535 becomes 32768).
int32_t CompressHostRange16(uint16_t* samples, int32_t count);

} // namespace mxps
