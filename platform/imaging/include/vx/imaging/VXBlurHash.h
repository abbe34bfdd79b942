#pragma once
// Blur hashes: a short text (20 to 30 characters for a photo) that stands
// for a very blurred version of an image, for a placeholder shown before the
// real preview arrives. The image is described by the first few terms of its
// two-dimensional cosine transform in linear light: one average colour and
// xComponents x yComponents - 1 colour waves, each quantised and written in
// base 83 (the alphabet every reader of the format uses), behind one
// character for the component counts and one for the largest wave's
// amplitude. The layout follows the format's public description, so hashes
// made here decode in any other reader and the other way round.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace VXBlurHash {
// The 83 characters of the hash's digits, in value order.
inline constexpr const char* kAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

// Base-83 text of `value` in exactly `length` digits (the most significant
// first); the value is taken modulo 83^length.
std::string encode83(uint32_t value, int32_t length);
// The value of base-83 digits; false for a character outside the alphabet.
bool decode83(const std::string& text, size_t offset, size_t length, uint32_t* value);

// The hash of 8-bit sRGB pixels (three bytes a pixel, rowBytes 0: packed).
// 1005 for components outside 1 ... 9, an empty image or a null buffer.
VXResult encode(const uint8_t* rgb, int32_t width, int32_t height, size_t rowBytes, int32_t xComponents,
                int32_t yComponents, std::string* hash);
// 8-bit sRGB pixels (three bytes a pixel, packed) of a width x height image
// drawn from the hash; punch > 1 makes the colour waves stronger. 1005 for a
// hash of the wrong length or with a character outside the alphabet, or for
// a size that is empty or above 4096 on a side.
VXResult decode(const std::string& hash, int32_t width, int32_t height, double punch,
                std::vector<uint8_t>* rgb);
// The component counts a hash declares (false when its first character is
// not a digit of the alphabet).
bool componentCounts(const std::string& hash, int32_t* xComponents, int32_t* yComponents);
} // namespace VXBlurHash

// The same over library images. The image's colour planes are taken as
// they stand (grey is spread to three channels; 16-bit samples are brought
// to 8; transparency is ignored) and read as sRGB: callers with other
// pixels convert first.
VXResult VXImageCreateBlurHash(VXImageRef image, int32_t xComponents, int32_t yComponents, std::string* hash);
// The same for an RGB image in `profile` (null or invalid: taken as sRGB),
// converted to sRGB first so that the hash's colours are what any reader
// shows.
VXResult VXImageCreateBlurHash(VXImageRef image, VXColorProfileRef profile, int32_t xComponents,
                               int32_t yComponents, std::string* hash);
// An 8-bit RGB image (bounds at the origin) drawn from the hash; the caller
// releases it.
VXResult VXImageCreateFromBlurHash(const std::string& hash, int32_t width, int32_t height, double punch,
                                   VXImageRef* outImage);
