#pragma once
// Turns a loaded photo's stack-document controller in place, from one
// orientation to another (a photo rotated in browse while the detail or
// compare view shows it): no second render of the photo is needed.
//
// The turn is the one between the two orientations, whatever the controller
// counts as its own: one built over upright pixels counts 1 for a photo
// stored turned. The stack's render draws its base pixels as they lie (its
// orientation only turns its rectangles and crop), so the pixels are turned
// as well.
//
// GUI thread.

#include <cstdint>

#include "vx/core/VXResult.h"

class VXCoreStackDocCtrlr;

VXResult BRTurnStackController(VXCoreStackDocCtrlr* ctrlr, int32_t oldOrientation, int32_t newOrientation);
