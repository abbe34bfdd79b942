#pragma once
// What one resize renders: a rectangle of the source image in source pixels
// and the scale from source to target pixels in each direction (1 = 100 %).
// Copied by value wherever a scene is handed over.

class MXScene {
public:
    MXScene() = default;
    MXScene(double sx, double sy, double l, double t, double w, double h)
        : scaleX(sx), scaleY(sy), left(l), top(t), width(w), height(h) {}
    MXScene(const MXScene&) = default;
    MXScene& operator=(const MXScene&) = default;
    virtual ~MXScene() = default;

    bool operator==(const MXScene& o) const {
        return scaleX == o.scaleX && scaleY == o.scaleY && left == o.left && top == o.top &&
               width == o.width && height == o.height;
    }

    double scaleX = 1;
    double scaleY = 1;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
