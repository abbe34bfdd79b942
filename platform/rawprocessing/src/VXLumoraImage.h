#pragma once
// The merges' bridge between the library's images and OpenCV's matrices
// (private to the raw-processing layer: OpenCV's headers stay here).

#include <opencv2/core.hpp>

#include "vx/imaging/VXImage.h"

// The colour planes of `image` (transparency dropped) as one grey plane of
// floats in 0 ... 1: the mean of red, green and blue, the plane itself for
// grey; Lab's lightness. Empty for a null or empty image.
cv::Mat VXLumoraGreyFloat(VXImageRef image);
// The colour planes as 32-bit float RGB (grey repeated) in 0 ... 1.
cv::Mat VXLumoraRgbFloat(VXImageRef image);
// The colour planes as their own samples, RGB (grey repeated): CV_8UC3 for
// an 8-bit image, CV_16UC3 for a 16-bit one; a quarter or half of the
// floats' memory, and VXLumoraRgbFloat's values are exactly these samples
// over 255 or 65535.
cv::Mat VXLumoraRgbSamples(VXImageRef image);
