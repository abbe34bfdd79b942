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
// An 8-bit RGB image (with a transparency plane when the Qt image has an
// alpha channel, not premultiplied) of the Qt image's pixels, its bounds at
// the Qt image's offset. 1005 for a null image; creation failures pass up.
VXResult createVXImageFromQImage(const QImage& image, VXImageRef* outImage);
} // namespace VXQtImageUtils
