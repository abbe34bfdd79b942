// The test host's document: pattern fills and the editor's own geometry
// operations (nearest-neighbour image size, canvas size, crop, rotation) and
// the merged composite of the visible layers.

#include <algorithm>
#include <cmath>
#include <random>

#include "PSTestHostDocument.h"

#include <lcms2.h>

namespace pshost {

// Number of colour planes a layer has in this mode. MakeLayer creates that many, and
// MergedComposite skips a layer whose count differs.
int32_t Document::colorChannels() const {
    switch (mode) {
    case Mode::Gray:
        return 1;
    case Mode::RGB:
        return 3;
    case Mode::Lab:
        return 3;
    case Mode::CMYK:
        return 4;
    }
    return 0;
}

// Repeatable: the generator is seeded only from the argument, and one noise value is drawn per
// pixel even inside the edge cells, so the pattern never shifts the random sequence.
Plane MakePlane(const Document& doc, uint32_t seed) {
    // Smooth gradients with some noise and a few edges: enough structure
    // that a resampler's mistakes show, in the document's value range.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double fx = 0.5 + 3 * u(rng), fy = 0.5 + 3 * u(rng), phase = 6.28 * u(rng);
    const double maxv = doc.maxValue();
    Plane p(size_t(doc.width) * size_t(doc.height));
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            // The wave stays between 0.15 and 0.85 and the noise adds at most 0.025 either way, so
            // the gradients do not flatten out at black or white.
            double v = 0.5 + 0.35 * std::sin(phase + fx * 6.28 * x / std::max(1, doc.width)) *
                                 std::cos(fy * 6.28 * y / std::max(1, doc.height));
            // Blocks of 7 by 5 pixels whose column and row numbers add up to a multiple of 11 form
            // diagonal runs of hard edges, starting with the top left block.
            if (((x / 7) + (y / 5)) % 11 == 0) v = 0.9;
            v += 0.05 * (u(rng) - 0.5);
            // Adding 0.5 before the cast rounds to the nearest value. The clamp comes first
            // because converting an out-of-range double to uint16_t is undefined.
            p[size_t(y) * size_t(doc.width) + size_t(x)] = uint16_t(std::clamp(v, 0.0, 1.0) * maxv + 0.5);
        }
    return p;
}

// The document's mode, depth and size must be set already, since the planes are built from them.
// Holes are ignored for a background, which gets no transparency plane at all; MergedComposite
// reads an empty plane as fully opaque.
Layer MakeLayer(const Document& doc, const std::string& name, LayerKind kind, uint32_t seed, bool withHoles) {
    Layer l;
    l.name = name;
    l.kind = kind;
    // With at most four channels, the factor 31 keeps the plane seeds of different layers apart:
    // layer seed 1 uses 31 to 34, layer seed 2 starts at 62.
    for (int32_t c = 0; c < doc.colorChannels(); ++c)
        l.channels.push_back(MakePlane(doc, seed * 31 + uint32_t(c)));
    if (kind != LayerKind::Background) {
        l.transparency.assign(size_t(doc.width) * size_t(doc.height), doc.maxValue());
        // Slanted stripes of fully transparent pixels: in row 0, x = 0 and 1 give 0 and 3 and are
        // cut out, x = 2 gives 6 and stays, x = 6 gives 18 % 17 = 1 and is cut out again.
        if (withHoles)
            for (int32_t y = 0; y < doc.height; ++y)
                for (int32_t x = 0; x < doc.width; ++x)
                    if ((x * 3 + y) % 17 < 4) l.transparency[size_t(y) * size_t(doc.width) + size_t(x)] = 0;
    }
    return l;
}

Document MakeDocument(Mode mode, int32_t depth, int32_t width, int32_t height, uint32_t seed) {
    Document d;
    d.mode = mode;
    d.depth = depth;
    d.width = width;
    d.height = height;
    d.resolution = 300;
    Layer bg = MakeLayer(d, "Background", LayerKind::Background, seed, false);
    bg.id = 1;
    d.layers.push_back(std::move(bg));
    d.target = 0;
    return d;
}

namespace {

// Walks the new plane and asks map for the old pixel behind each new one, so no gaps appear when
// enlarging. Pixels that map refuses or that fall outside the old plane keep the fill value.
template <typename Map>
Plane remap(const Plane& src, int32_t w, int32_t h, int32_t nw, int32_t nh, Map map, uint16_t fill) {
    Plane out(size_t(nw) * size_t(nh), fill);
    // An absent plane must stay absent: a filled one would turn an opaque background into a fully
    // transparent layer.
    if (src.empty()) return {};
    for (int32_t y = 0; y < nh; ++y)
        for (int32_t x = 0; x < nw; ++x) {
            int32_t sx = 0, sy = 0;
            if (!map(x, y, sx, sy)) continue;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            out[size_t(y) * size_t(nw) + size_t(x)] = src[size_t(sy) * size_t(w) + size_t(sx)];
        }
    return out;
}

// Applies one mapping to every colour, transparency and alpha plane so they stay aligned. Area
// that comes from outside the old document becomes 0, which is transparent where a layer has a
// transparency plane.
template <typename Map> void remapDocument(Document& d, int32_t nw, int32_t nh, Map map) {
    for (Layer& l : d.layers) {
        for (Plane& p : l.channels)
            p = remap(p, d.width, d.height, nw, nh, map, 0);
        if (!l.transparency.empty())
            l.transparency = remap(l.transparency, d.width, d.height, nw, nh, map, 0);
    }
    for (AlphaChannel& a : d.alphas)
        a.plane = remap(a.plane, d.width, d.height, nw, nh, map, 0);
    // The size changes last because each remap call above still indexes the old planes by the old
    // width and height.
    d.width = nw;
    d.height = nh;
}

} // namespace

void ResampleNearest(Document& d, int32_t nw, int32_t nh) {
    const int32_t w = d.width, h = d.height;
    remapDocument(d, nw, nh, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        // Takes the old pixel under the centre of the new one. From width 4 to 2, x = 0 gives 1 *
        // 4 / 4 = 1 and x = 1 gives 3 * 4 / 4 = 3. The result stays below w, and 64-bit arithmetic
        // keeps the product from overflowing.
        sx = int32_t((int64_t(x) * 2 + 1) * w / (int64_t(nw) * 2));
        sy = int32_t((int64_t(y) * 2 + 1) * h / (int64_t(nh) * 2));
        return true;
    });
}

// Bottom and right are exclusive and must not be less than top and left. The rectangle may reach
// past the document: left = -2 adds two columns of zeros.
void CropDocument(Document& d, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    remapDocument(d, right - left, bottom - top, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        sx = x + left;
        sy = y + top;
        return true;
    });
}

void CanvasSize(Document& d, int32_t nw, int32_t nh) {
    // Keeps the old picture centred. Division truncates toward zero, so an odd difference goes to
    // the right and bottom: width 5 to 8 adds one column on the left and two on the right, 8 to 5
    // drops one and two.
    const int32_t ox = (nw - d.width) / 2, oy = (nh - d.height) / 2;
    remapDocument(d, nw, nh, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        sx = x - ox;
        sy = y - oy;
        return true;
    });
}

// Rotates about the centre, clockwise for positive angles because y grows downward, and enlarges
// the document to the bounding box of the turned picture.
void RotateDocument(Document& d, double degrees) {
    const double a = degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const double w = d.width, h = d.height;
    // The small subtraction absorbs rounding noise. At 90 degrees the cosine is about 6e-17
    // instead of 0, so a 100 by 50 document could get a width just above 50, which ceil would
    // raise to 51.
    const int32_t nw = int32_t(std::ceil(std::fabs(w * ca) + std::fabs(h * sa) - 1e-6));
    const int32_t nh = int32_t(std::ceil(std::fabs(w * sa) + std::fabs(h * ca) - 1e-6));
    const double cx = w / 2, cy = h / 2, ncx = nw / 2.0, ncy = nh / 2.0;
    remapDocument(d, nw, nh, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const double dx = x + 0.5 - ncx, dy = y + 0.5 - ncy;
        // Back through the inverse rotation to the pixel it came from.
        const double ox = cx + dx * ca + dy * sa, oy = cy - dx * sa + dy * ca;
        // Floor, not a plain cast: a cast would turn -0.4 into 0 and smear the edge pixel into the
        // area outside the picture.
        sx = int32_t(std::floor(ox));
        sy = int32_t(std::floor(oy));
        return true;
    });
}

// Paints from the last layer to the first, so layers[0] ends up on top. Hidden layers are left
// out, and pixels nothing covers stay 0.
std::vector<Plane> MergedComposite(const Document& d) {
    const size_t n = size_t(d.width) * size_t(d.height);
    const uint32_t maxv = d.maxValue();
    std::vector<Plane> out(size_t(d.colorChannels()), Plane(n, 0));
    for (size_t k = d.layers.size(); k-- > 0;) {
        const Layer& l = d.layers[k];
        if (!l.visible || l.channels.size() != out.size()) continue;
        for (size_t c = 0; c < out.size(); ++c)
            for (size_t i = 0; i < n; ++i) {
                // Limited to maxv because maxv - a below is unsigned and would wrap around.
                const uint32_t a =
                    l.transparency.empty() ? maxv : std::min<uint32_t>(l.transparency[i], maxv);
                // Normal blending, rounded to nearest by the maxv / 2 term. With maxv 255, 200
                // over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Even with 16-bit
                // maxima the sum still fits in 32 bits.
                out[c][i] = uint16_t(
                    (uint32_t(l.channels[c][i]) * a + uint32_t(out[c][i]) * (maxv - a) + maxv / 2) / maxv);
            }
    }
    return out;
}

} // namespace pshost

namespace pshost {

// Replaces the colour planes of each layer; transparency and alpha channels are left alone.
void ConvertToRGB(Document& d) {
    if (d.mode == Mode::RGB) return;
    const double max = d.maxValue();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Stays null for CMYK, so no transform is created and the pixel loop uses its own formula.
    cmsHPROFILE source = nullptr;
    cmsUInt32Number inFormat = 0;
    if (d.mode == Mode::Gray) {
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        source = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
        // The profile holds its own copy of the curve, so this one can be released at once.
        cmsFreeToneCurve(gamma);
        inFormat = TYPE_GRAY_DBL;
    } else if (d.mode == Mode::Lab) {
        source = cmsCreateLab4Profile(nullptr);
        inFormat = TYPE_Lab_DBL;
    }
    cmsHTRANSFORM t =
        source ? cmsCreateTransform(source, inFormat, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)
               : nullptr;
    for (Layer& l : d.layers) {
        if (l.channels.empty()) continue;
        const size_t n = l.channels[0].size();
        // Written to separate planes because each pixel still reads the old channels, whose number
        // may differ from three.
        std::vector<Plane> rgb(3, Plane(n, 0));
        for (size_t i = 0; i < n; ++i) {
            double out[3] = {0, 0, 0};
            // Here 0 means no ink. With max 255, C = 0 and K = 51 give k = 0.2 and a red of 0.8,
            // stored as 204.
            if (d.mode == Mode::CMYK) {
                // The naive formula (no CMYK profile ships with lcms2).
                const double k = l.channels[3][i] / max;
                for (int c = 0; c < 3; ++c)
                    out[c] = (1.0 - l.channels[size_t(c)][i] / max) * (1.0 - k);
            } else if (d.mode == Mode::Gray) {
                const double g = l.channels[0][i] / max;
                cmsDoTransform(t, &g, out, 1);
            } else {
                // Stored values run from 0 to max; lcms2 expects L from 0 to 100 and a and b from
                // -128 to 127. With max 255, a stored 128 is a neutral 0.
                const double lab[3] = {l.channels[0][i] / max * 100.0, l.channels[1][i] / max * 255.0 - 128.0,
                                       l.channels[2][i] / max * 255.0 - 128.0};
                cmsDoTransform(t, lab, out, 1);
            }
            for (int c = 0; c < 3; ++c)
                rgb[size_t(c)][i] = uint16_t(std::lround(std::clamp(out[c], 0.0, 1.0) * max));
        }
        l.channels = std::move(rgb);
    }
    if (t) cmsDeleteTransform(t);
    if (source) cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    // Set only now, since the loop above picks its formula by the old mode.
    d.mode = Mode::RGB;
}

} // namespace pshost
