#pragma once
// How the stack shows pixels stored in one of the eight EXIF orientations:
// the stored pixels are mirrored left to right first, when the orientation
// is a mirrored one, then turned. Whoever turns the pixels (the stack's own
// base, a crop bundle) mirrors them first, and whoever maps points back (a
// retouch stroke) undoes both.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/VXCoreStackTypes.h"

class VXCoreImage;
struct VXCoreStackCropState;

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

// The map of one turn of the stack's rotation filter (VXCoreFilters) by
// `degrees` (counter-clockwise on screen): a quarter turn keeps the extent's
// origin and moves whole pixels, any other angle turns about the extent's
// centre into its centred bounds. `extent` comes in as the input's and
// becomes the output's.
VXEffectsHomography turnMap(double degrees, VXRectF* extent);

// The map of a crop bundle's straightening and cut (`angle` and `cropRect`
// of its state, at 100 %) in a render at `mag`, from the upright image whose
// extent (at `mag`) is `extent` to the cropped image's own pixels (top-left
// at 0, 0), the cut's corner on a whole pixel as the crop filter puts it.
// `extent` becomes the cropped image's, at 0, 0.
VXEffectsHomography cropMap(float angle, const VXRectF& cropRect, double mag, VXRectF* extent);

// What a crop leaves of an upright `frame` at 100 %: the frame turned by the
// crop's angle (its bounds), cut to the crop's rectangle; all of it for a
// disabled crop.
VXRectF croppedFrame(const VXRectF& frame, const VXCoreStackCropState& state);

} // namespace VXCoreStackUtils
