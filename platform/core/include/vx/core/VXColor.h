#pragma once
// A colour as the edit stack's settings hold it: red, green, blue and
// alpha, each 0 ... 1 (encoded in the photo's colour space).

struct VXColor {
    float red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const VXColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const VXColor& o) const { return !(*this == o); }
};
