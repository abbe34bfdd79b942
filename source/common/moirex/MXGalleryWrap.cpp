// The gallery-wrap border of the engine data source: eight pieces rendered
// from strips along the resized image's edges, mirrored outward, optionally
// stretched, softened and tinted, cached per zoom and written around the
// image in the destination.

#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"

VXResult MXCustomDataSource::buildWrapPieces(float, bool) { return VX_LOG_EVENT(kVXErrNotSupported); }
VXResult MXCustomDataSource::writeGalleryWrap() { return VX_LOG_EVENT(kVXErrNotSupported); }
VXResult MXCustomDataSource::renderWrapPiece(MXImageTile*, const MXScene&, const MXScene&, float, bool, int32_t,
                                             bool) {
    return VX_LOG_EVENT(kVXErrNotSupported);
}
