#pragma once
// A mask bug's model: the parametric gradient the mask-bug tool places on
// the photo and a bundle's mask renders (VXEffectsMaskBug). Positions and
// sizes are parts of the photo (the centre relative to its width and
// height, the horizontal radius a part of its width, the vertical extents
// parts of its height), so a bug keeps its place on any size of the photo.
//
// Shapes are four-character codes:
// - 'bsGR' linear: full above the centre line, none below it, fading across
//   the band from the bottom extent below to the top extent above;
// - 'bsGM' mirrored: full along the centre line, fading to none at the top
//   and bottom extents;
// - 'bsEO' and 'bsRO' elliptical: full inside the ellipse (horizontal
//   radius, vertical extent), fading over its outer feather part;
// - 'bsRI' the elliptical shape with the mask outside (a vignette: the tool
//   turns Inverted on with it);
// - 'bsNO' none: the bug covers nothing.
//
// Models are reference counted (Create gives the first reference). A
// dictionary read into a model is checked whole: unknown shapes, numbers
// that are not finite, negative extents and feather, opacity or centre
// outside their ranges are refused (1005, logged) and leave the model as it
// was.

#include <QPointF>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreStackTypes.h"

using VXPreviewBugShape = uint32_t;

constexpr VXPreviewBugShape VXPreviewBugShapeCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
inline constexpr VXPreviewBugShape kVXBugShapeNone = VXPreviewBugShapeCode("bsNO");
inline constexpr VXPreviewBugShape kVXBugShapeLinear = VXPreviewBugShapeCode("bsGR");
inline constexpr VXPreviewBugShape kVXBugShapeMirrored = VXPreviewBugShapeCode("bsGM");
inline constexpr VXPreviewBugShape kVXBugShapeElliptical = VXPreviewBugShapeCode("bsEO");
inline constexpr VXPreviewBugShape kVXBugShapeRadial = VXPreviewBugShapeCode("bsRO");
inline constexpr VXPreviewBugShape kVXBugShapeRadialInverted = VXPreviewBugShapeCode("bsRI");

// The constraint the tool sets while Shift is held: drags keep to an axis
// (the centre), a circle (radii) or 15 degree steps (the rotation).
inline constexpr uint32_t kVXBugConstraintShift = 8;

struct VXPreviewBugModel;
using VXPreviewBugModelRef = VXPreviewBugModel*;

bool VXPreviewBugShapeIsKnown(VXPreviewBugShape shape);
// The elliptical shapes ('bsEO', 'bsRO', 'bsRI').
bool VXPreviewBugShapeIsElliptical(VXPreviewBugShape shape);

VXResult VXPreviewBugModelCreate(VXPreviewBugModelRef* outModel);
VXPreviewBugModelRef VXPreviewBugModelRetain(VXPreviewBugModelRef model);
void VXPreviewBugModelRelease(VXPreviewBugModelRef model);
// Copies every setting of `from` into `to` (1005 for null).
VXResult VXPreviewBugModelCopy(VXPreviewBugModelRef from, VXPreviewBugModelRef to);
// Equal settings (the constraint bits do not count); null equals null.
bool VXPreviewBugModelEqual(VXPreviewBugModelRef a, VXPreviewBugModelRef b);
// Dictionaries: "Shape" (the code as a number), "CenterX", "CenterY",
// "VertTopExtent", "VertBotExtent", "HorzRadius", "Rotation" (radians),
// "Feather", "TopFeather", "BottomFeather", "Opacity" (0 ... 1) and
// "Inverted". Keys left out keep their values.
VXResult VXPreviewBugModelInitWithDictionary(VXPreviewBugModelRef model, CFDictionaryRef dictionary);
// A new dictionary (the caller releases it), or null for a null model.
CFDictionaryRef VXPreviewBugModelCreateDictionaryFromModel(VXPreviewBugModelRef model);

VXPreviewBugShape VXPreviewBugModelGetBugShape(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetBugShape(VXPreviewBugModelRef model, VXPreviewBugShape shape);
// The centre relative to the photo (0 ... 1 each way).
QPointF VXPreviewBugModelGetBugCenterRI(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetBugCenterRI(VXPreviewBugModelRef model, const QPointF& center);
// The vertical extent is the mean of the top and bottom extents; setting it
// sets both.
float VXPreviewBugModelGetVertExtentPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetVertExtentPercent(VXPreviewBugModelRef model, float extent);
float VXPreviewBugModelGetVertTopExtentPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetVertTopExtentPercent(VXPreviewBugModelRef model, float extent);
float VXPreviewBugModelGetVertBotExtentPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetVertBotExtentPercent(VXPreviewBugModelRef model, float extent);
float VXPreviewBugModelGetHorzRadiusPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetHorzRadiusPercent(VXPreviewBugModelRef model, float radius);
// Radians, clockwise on the screen.
float VXPreviewBugModelGetRotationAngle(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetRotationAngle(VXPreviewBugModelRef model, float radians);
float VXPreviewBugModelGetFeatherAmountPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetFeatherAmountPercent(VXPreviewBugModelRef model, float feather);
float VXPreviewBugModelGetTopFeatherPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetTopFeatherPercent(VXPreviewBugModelRef model, float feather);
float VXPreviewBugModelGetBottomFeatherPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetBottomFeatherPercent(VXPreviewBugModelRef model, float feather);
float VXPreviewBugModelGetMaskOpacityPercent(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetMaskOpacityPercent(VXPreviewBugModelRef model, float opacity);
bool VXPreviewBugModelGetInverted(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetInverted(VXPreviewBugModelRef model, bool inverted);
uint32_t VXPreviewBugModelGetConstraintBitfield(VXPreviewBugModelRef model);
VXResult VXPreviewBugModelSetConstraintBitfield(VXPreviewBugModelRef model, uint32_t bits);

// The bug on a photo of `width` x `height` pixels at 100 %: what the mask
// renders, and the rectangle its shape spans (the ellipse's bounds; a band
// reaches across the whole photo along its line).
VXEffectsMaskBug VXPreviewBugModelGetMaskBug(VXPreviewBugModelRef model, double width, double height);
VXRectF VXPreviewBugModelGetBugBoundsInImageCoords(VXPreviewBugModelRef model, double width, double height);
// Writes the settings to the log (1005 for null).
VXResult VXPreviewBugModelDumpToLog(VXPreviewBugModelRef model);
