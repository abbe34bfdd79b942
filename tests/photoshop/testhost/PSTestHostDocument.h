#pragma once
// The editor's geometry operations on the test host's document.

#include "PSTestHost.h"

namespace pshost {

void ResampleNearest(Document& d, int32_t width, int32_t height);
void CropDocument(Document& d, int32_t top, int32_t left, int32_t bottom, int32_t right);
void CanvasSize(Document& d, int32_t width, int32_t height);
void RotateDocument(Document& d, double degrees);
std::vector<Plane> MergedComposite(const Document& d);
// Gray, CMYK or Lab to RGB (an RGB document stays as it is) through lcms2
// with the built-in profiles.
void ConvertToRGB(Document& d);

} // namespace pshost
