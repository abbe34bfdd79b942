/*
 * Defines a codec factory that yields no codec.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
// The pointer is always empty; check it before dereferencing.
std::unique_ptr<Codec> makeVXPhotoCodec() { return nullptr; }
}  // namespace vxformats
