/*
 * Defines makeJp2Codec to return null, so no codec is made.
 */
#include "../src/VXFormatCodec.h"

namespace vxformats {
std::unique_ptr<Codec> makeJp2Codec() { return nullptr; }
}  // namespace vxformats
