#pragma once
// Three floats: a colour's components or a point in space; four: a colour
// with its alpha.

struct VXVec3F {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const VXVec3F&, const VXVec3F&) = default;
};

struct VXVec4F {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    friend bool operator==(const VXVec4F&, const VXVec4F&) = default;
};
