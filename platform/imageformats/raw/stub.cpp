/*
 * Supplies a raw codec factory that yields null instead of a codec.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
std::unique_ptr<Codec> makeRawCodec() { return nullptr; }
}  // namespace vxformats
