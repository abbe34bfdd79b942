#pragma once
// Three floats: a colour's components or a point in space.

struct VXVec3F {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const VXVec3F&, const VXVec3F&) = default;
};
