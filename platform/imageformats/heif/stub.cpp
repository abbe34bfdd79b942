/*
 * Defines a HEIF codec factory that never makes a codec.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
// The result is always empty; test it before dereferencing.
std::unique_ptr<Codec> makeHeifCodec() { return nullptr; }
}  // namespace vxformats
