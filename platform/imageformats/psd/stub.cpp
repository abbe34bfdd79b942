/*
 * Supplies a PSD codec factory that yields null instead of a codec.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
std::unique_ptr<Codec> makePsdCodec() { return nullptr; }
}  // namespace vxformats
