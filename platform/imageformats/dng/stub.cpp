/*
 * Supplies a makeDngCodec that returns null instead of a codec.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
std::unique_ptr<Codec> makeDngCodec() { return nullptr; }
}  // namespace vxformats
