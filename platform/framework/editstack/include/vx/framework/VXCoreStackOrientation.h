#pragma once
// How the stack shows pixels stored in one of the eight EXIF orientations:
// the stored pixels are mirrored left to right first, when the orientation
// is a mirrored one, then turned. Whoever turns the pixels (the stack's own
// base, a crop bundle) mirrors them first, and whoever maps points back (a
// retouch stroke) undoes both.

#include <cstdint>

#include "vx/core/VXResult.h"

class VXCoreImage;

namespace VXCoreStackUtils {

// The turn in degrees (counter-clockwise on screen, as calcRotateAngle) that
// follows the mirror for pixels stored with `direction` (the imaging
// layer's kVXRotate... / kVXFlip... codes, VXMetaDataCalcRotateDirection of
// the orientation and 1); `mirrored` (may be null) says whether the mirror
// comes first. Plain turns give calcRotateAngle's angles; kVXFlipHorizontal
// 0, kVXFlipVertical 180, kVXTranspose 90, kVXTransverse -90.
float calcShownTurn(int32_t direction, bool* mirrored);

// A copy of `image` mirrored left to right within its own bounds. 1005 for a
// null image; imaging failures pass up.
VXResult createMirroredImage(VXCoreImage* image, VXCoreImage** outImage);

} // namespace VXCoreStackUtils
