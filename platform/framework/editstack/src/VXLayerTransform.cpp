/*
 * Describes how a layer is scaled, flipped, turned and shifted about its own centre, and turns
 * that into a matrix. Both corners and record build on layerToCanvas, so they agree on the order
 * of the steps.
 */
#include "vx/framework/VXLayerTransform.h"

#include <cmath>

// Full turns count as no rotation, so 720 is an identity here, although operator== treats 0 and
// 720 as different.
bool VXLayerTransform::isIdentity() const {
    return scaleX == 1.0 && scaleY == 1.0 && std::fmod(rotation, 360.0) == 0.0 && !flipH && !flipV &&
           dx == 0.0 && dy == 0.0;
}

// Scales have to be at least kMinimumScale, so mirroring is expressed by the flip flags and not by
// a negative scale.
bool VXLayerTransform::isValid() const {
    return std::isfinite(scaleX) && std::isfinite(scaleY) && std::isfinite(rotation) && std::isfinite(dx) &&
           std::isfinite(dy) && scaleX >= kMinimumScale && scaleY >= kMinimumScale;
}

bool VXLayerTransform::operator==(const VXLayerTransform& o) const {
    return scaleX == o.scaleX && scaleY == o.scaleY && rotation == o.rotation && flipH == o.flipH &&
           flipV == o.flipV && dx == o.dx && dy == o.dy;
}

VXEffectsHomography VXLayerTransform::layerToCanvas(double width, double height, double originX,
                                                    double originY, double mag) const {
    const double cx = width / 2.0, cy = height / 2.0;
    using H = VXEffectsHomography;
    // The homography's rotation turns counter-clockwise on screen.
    return H::translation(cx + (originX + dx) * mag, cy + (originY + dy) * mag) * H::rotation(-rotation) *
           H::scaling(scaleX * (flipH ? -1.0 : 1.0), scaleY * (flipV ? -1.0 : 1.0)) *
           H::translation(-cx, -cy);
}

void VXLayerTransform::corners(double width, double height, double originX, double originY,
                               double out[8]) const {
    const VXEffectsHomography m = layerToCanvas(width, height, originX, originY, 1.0);
    // Writes x, y pairs in the order top-left, top-right, bottom-right, bottom-left of the
    // untransformed layer.
    const double in[8] = {0, 0, width, 0, width, height, 0, height};
    for (int i = 0; i < 4; ++i)
        m.map(in[2 * i], in[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
}

VXOrientation VXLayerTransform::record(double width, double height) const {
    const VXEffectsHomography m = layerToCanvas(width, height, 0, 0, 1.0);
    VXOrientation o;
    // Keeps the six affine entries, with x and y as the translation. A plain horizontal flip of a
    // layer 100 wide gives a = -1 and x = 100.
    o.x = m.m[2];
    o.y = m.m[5];
    o.a = m.m[0];
    o.b = m.m[1];
    o.c = m.m[3];
    o.d = m.m[4];
    return o;
}
