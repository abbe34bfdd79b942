#pragma once
// Tiny raw files for tests: a Bayer mosaic (red, green / green, blue) of a
// known linear scene written as a CFA DNG with libtiff, so LibRaw takes the
// raw road. The camera sees in sRGB primaries (its colour matrix is the
// XYZ-to-sRGB one) with a green-heavy cast that the as-shot neutral undoes;
// the exposure (time, f-number, ISO) goes into the XMP packet.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stng::testing {

struct RawBracketSpec {
    int width = 64, height = 48;
    // The scene's linear light (1 = the sensor's white) at (x, y) for
    // plane 0 red, 1 green, 2 blue.
    std::function<double(int x, int y, int plane)> light;
    std::string exposureTime = "1/60"; // as EXIF writes it
    double fNumber = 8;
    int iso = 100;
    int orientation = 1; // TIFF orientation
    uint32_t seed = 1;   // for the sensor noise (about 1/2000 of white)
    // The as-shot neutral the file records (the camera's automatic white
    // balance guess); null: the camera's true response, so the raw reader's
    // balance undoes its cast exactly.
    const float* asShotNeutral = nullptr;
};

// The camera's raw response to white in each plane (undone by the
// as-shot neutral).
inline const float* rawBracketNeutral() {
    static const float neutral[3] = {0.55f, 1.0f, 0.7f};
    return neutral;
}

inline bool writeCfaDng(const std::string& path, const RawBracketSpec& spec) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    const uint32_t w = uint32_t(spec.width), h = uint32_t(spec.height);
    constexpr uint16_t kBlack = 256, kWhite = 16383;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(spec.orientation));
    TIFFSetField(tiff, TIFFTAG_MAKE, "Testcam");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Bracket One");
    const uint16_t dim[2] = {2, 2};
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Testcam Bracket One");
    // XYZ (D65) to linear sRGB: the camera's planes are sRGB's.
    const float toCamera[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                               0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, toCamera);
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3,
                 spec.asShotNeutral ? spec.asShotNeutral : rawBracketNeutral());
    const float black[1] = {float(kBlack)};
    TIFFSetField(tiff, TIFFTAG_BLACKLEVEL, 1, black);
    const uint32_t white[1] = {kWhite};
    TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, white);
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:ExposureTime=\"" +
        spec.exposureTime + "\" exif:FNumber=\"" + std::to_string(int(std::lround(spec.fNumber * 10))) +
        "/10\"><exif:ISOSpeedRatings><rdf:Seq><rdf:li>" + std::to_string(spec.iso) +
        "</rdf:li></rdf:Seq></exif:ISOSpeedRatings></rdf:Description></rdf:RDF></x:xmpmeta>";
    TIFFSetField(tiff, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.data());
    std::vector<uint16_t> row(w);
    uint32_t state = spec.seed * 2654435761u + 1;
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const int plane = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            state = state * 1664525u + 1013904223u;
            const double noise = (double(state >> 8) / double(1u << 24) - 0.5) * 0.001;
            const double v = spec.light(int(x), int(y), plane) * rawBracketNeutral()[plane] + noise;
            row[x] = uint16_t(std::lround(kBlack + std::clamp(v, 0.0, 1.0) * (kWhite - kBlack)));
        }
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    return ok;
}

} // namespace stng::testing
