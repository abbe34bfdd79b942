#pragma once
// A colour as the edit stack's settings hold it: red, green, blue and
// alpha, each 0 ... 1 (encoded in the photo's colour space).
//
// Presets of the older effects product store a colour as a dictionary of
// 8-bit channels ("red", "green", "blue", "alpha", 0 ... 255, and
// "qColorVersion" 1): fromPresetData reads one (each channel with the
// fallback's value when missing, clamped to 0 ... 255), presetData writes
// one.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vx/core/VXPreset.h"

struct VXColor {
    float red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const VXColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const VXColor& o) const { return !(*this == o); }

    // The same channels under the names the older product's code used.
    float redF() const { return red; }
    float greenF() const { return green; }
    float blueF() const { return blue; }
    float alphaF() const { return alpha; }
    // The channels in 8 bits (rounded, clamped).
    int32_t red8() const { return to8(red); }
    int32_t green8() const { return to8(green); }
    int32_t blue8() const { return to8(blue); }
    int32_t alpha8() const { return to8(alpha); }

    static VXColor fromRGBA8(int32_t r, int32_t g, int32_t b, int32_t a = 255) {
        return VXColor{from8(r), from8(g), from8(b), from8(a)};
    }
    static VXColor fromPresetData(CFDictionaryRef dict, const VXColor& fallback) {
        if (!dict) return fallback;
        const VXPresetData d(dict);
        return fromRGBA8(d.intValue("red", fallback.red8()), d.intValue("green", fallback.green8()),
                         d.intValue("blue", fallback.blue8()), d.intValue("alpha", fallback.alpha8()));
    }
    static VXColor fromPresetData(CFDictionaryRef dict) { return fromPresetData(dict, VXColor{}); }
    // A new dictionary of the colour in 8-bit channels.
    CFRef<CFDictionaryRef> presetData() const {
        VXPresetData d;
        d.setInt("red", red8());
        d.setInt("green", green8());
        d.setInt("blue", blue8());
        d.setInt("alpha", alpha8());
        d.setInt("qColorVersion", 1);
        return CFRef<CFDictionaryRef>::retain(d.dictionary());
    }

private:
    static int32_t to8(float v) {
        return std::isfinite(v) ? int32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) : 0;
    }
    static float from8(int32_t v) { return float(std::clamp(v, 0, 255)) / 255.0f; }
};
