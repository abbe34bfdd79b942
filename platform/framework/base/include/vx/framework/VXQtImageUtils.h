#pragma once
// Library images as Qt images, for showing and drawing them.

#include <QImage>

#include "vx/imaging/VXImage.h"

namespace VXQtImageUtils {
// The pixels of an image (grey or RGB, with or without transparency, any
// depth; 16 and 32 bits are brought to 8) as they stand, without colour
// conversion: ARGB32 with transparency, RGB32 without. A null image for
// an empty or unsupported image.
QImage createQImageFromVXImage(VXImageRef image);
} // namespace VXQtImageUtils
