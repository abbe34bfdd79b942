/*
 * Reads an image's layout into one plain struct through the image library's getters and fills an
 * image with 255 bytes; both accept a null image and neither takes a reference.
 */
#include "LayerUndoImage.h"

#include <cmath>

VXImageParams readImageParams(VXImageRef image) {
    VXImageParams p;
    if (!image) return p;
    p.colBytes = int32_t(VXImageGetColBytes(image));
    p.rowBytes = int32_t(VXImageGetRowBytes(image));
    p.width = VXImageGetWidth(image);
    p.height = VXImageGetHeight(image);
    p.depth = VXImageGetDepth(image);
    p.planeBytes = VXImageGetPlaneBytes(image);
    p.loPlane = VXImageGetLoPlane(image);
    p.hiPlane = VXImageGetHiPlane(image);
    p.numPlanes = VXImageGetNumPlanes(image);
    p.transparency = VXImageGetTransparency(image);
    p.bounds = VXImageGetBounds(image);
    // Interleaved rows hold every plane of their pixels; planar rows one.
    const int32_t used =
        VXImageGetDataSourceType(image) == kVXImagePlanar ? p.width * p.planeBytes : p.width * p.colBytes;
    // A row may be longer than its pixels: 100 interleaved pixels of 4 bytes use 400, so a row of
    // 416 bytes has a padding of 16. The test keeps the result from going negative.
    p.padding = p.rowBytes > used ? p.rowBytes - used : 0;
    // Each mip level halves the scale: level 0 gives 1.0, level 2 gives 0.25.
    p.rate = std::ldexp(1.0, -VXImageGetMipLevel(image));
    p.type = VXImageGetDataSourceType(image);
    p.colorSpaceType = VXImageGetColorSpaceType(image);
    p.imageID = int32_t(VXImageGetID(image));
    return p;
}

void fillImageWhite(VXImageRef image) {
    if (image) VXImageFill(image, 255);
}
