#pragma once
// Library images as Qt images, for showing and drawing them.

#include <QColor>
#include <QImage>
#include <QString>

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
// A small thumbnail made into a fixed box (160 x 120) may not have the
// photo's proportions. When the image's aspect ratio differs from
// width : height by more than `tolerance` (relative), answers a copy
// resampled to the photo's proportions at the image's longer side (one
// reference); otherwise, or without a photo size, the image retained.
// Null for a null image.
VXImageRef correctAspectRatio(VXImageRef image, int32_t width, int32_t height, double tolerance);
// The picture shown in place of a photo that cannot be shown: the widget
// library's crossed-out frame (drawn here when the library has none), with
// `reason` in words in a band under it when one is given, so the user reads
// why where the photo would be. Null when the image cannot be made.
VXImageRef createUnavailableImage(const QString& reason = QString());
// Whether an image is a grid-sized thumbnail (neither side above 160).
bool isThumbnail(VXImageRef image);
// Colours between the edit working space (ProPhoto with gamma 2.2, where
// the stack, its elements and the stored tool defaults keep them) and the
// display (sRGB, what the widgets show and the user picks), converted
// through the colour profiles at 16 bits a channel: a colour taken there and
// back comes back as it was at 8 bits. Alpha is kept. An invalid colour
// stays invalid; when the profiles cannot be made or the conversion fails
// (logged) the colour is returned as given.
QColor displayColorFromWorkingColor(const QColor& working);
QColor workingColorFromDisplayColor(const QColor& display);
} // namespace VXQtImageUtils
