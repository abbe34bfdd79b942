#pragma once
// How a document layer lies on the canvas beyond its origin: scaled (each
// axis), turned, flipped and moved about its own centre. The layer's pixels
// are first flipped (mirror across the vertical and/or horizontal axis
// through its centre), then scaled, then turned by `rotation` degrees
// clockwise as seen on screen, and their centre is moved by (dx, dy) canvas
// pixels at 100 % from where the origin puts it.
//
// The identity leaves the layer exactly where its origin puts it. This is
// the transform tool's editable form; `record` gives the layer's orientation
// record (offset and matrix) the document's other users read.

#include "vx/core/VXOrientation.h"
#include "vx/effects/VXEffectsWarp.h"

struct VXLayerTransform {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotation = 0.0; // degrees, clockwise on screen
    bool flipH = false;    // mirrored left to right
    bool flipV = false;    // mirrored top to bottom
    double dx = 0.0;
    double dy = 0.0;

    // Sizes below this on either axis are refused (a zero scale has no
    // inverse): see isValid.
    static constexpr double kMinimumScale = 1e-4;

    bool isIdentity() const;
    // Finite, each scale at least kMinimumScale.
    bool isValid() const;
    bool operator==(const VXLayerTransform& other) const;
    bool operator!=(const VXLayerTransform& other) const { return !(*this == other); }

    // The map from the layer's own pixel coordinates (its rendered image at
    // `mag`, `width` x `height` pixels, top-left at 0, 0) to the canvas at
    // `mag`, for a layer whose origin is (originX, originY) canvas pixels
    // at 100 %.
    VXEffectsHomography layerToCanvas(double width, double height, double originX, double originY,
                                      double mag) const;
    // The four corners of the layer's frame on the canvas (top-left,
    // top-right, bottom-right, bottom-left as x, y pairs) for a layer of
    // `width` x `height` at 100 %.
    void corners(double width, double height, double originX, double originY, double out[8]) const;
    // The orientation record of a layer of `width` x `height` at 100 %:
    // where its top-left pixel corner lands relative to its origin and the
    // matrix turning, scaling and flipping it.
    VXOrientation record(double width, double height) const;
};
