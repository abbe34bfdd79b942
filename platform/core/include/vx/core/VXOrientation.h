#pragma once
// Orientation records and affine transforms of the core library. An
// orientation record tells where a layer's content sits and how it is turned
// as six numbers: the offset (x, y) first, then the 2 x 2 matrix (a, b, c, d).
// Layers of this version are never turned, so every layer's record is the
// identity; the records still travel with layers, undo records and the
// transform tool's notices.

#include <cstdint>

struct VXAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline constexpr VXAffineTransform VXAffineTransformMake(double a, double b, double c, double d, double tx,
                                                         double ty) {
    return VXAffineTransform{a, b, c, d, tx, ty};
}
inline constexpr VXAffineTransform VXAffineTransformIdentity{};

inline constexpr bool VXAffineTransformEqualToTransform(const VXAffineTransform& l,
                                                        const VXAffineTransform& r) {
    return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d && l.tx == r.tx && l.ty == r.ty;
}

struct VXOrientation {
    double x = 0, y = 0, a = 1, b = 0, c = 0, d = 1;
};

inline constexpr VXOrientation VXOrientationIdentity{};

inline constexpr bool VXOrientationEqual(const VXOrientation& l, const VXOrientation& r) {
    return l.x == r.x && l.y == r.y && l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d;
}
