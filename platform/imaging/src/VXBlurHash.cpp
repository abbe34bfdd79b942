// Blur hashes (see VXBlurHash.h). The transform is separable: every row is
// first reduced to one sum per horizontal wave, and the rows' sums are then
// weighted by the vertical waves, so a 1024 x 1024 preview with 6 x 6
// components costs six multiply-adds a sample instead of thirty-six.

#include "vx/imaging/VXBlurHash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "vx/core/VXLog.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// sRGB byte -> linear light, once for all 256 values.
const std::array<double, 256>& linearTable() {
    // The table is built on the first call and then shared by encode and decode. C++ initialises a
    // local static once even when several threads arrive together, so no lock is needed.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

int32_t linearToSRGB(double value) {
    const double v = std::clamp(value, 0.0, 1.0);
    if (v <= 0.0031308) return int32_t(v * 12.92 * 255.0 + 0.5);
    return int32_t((1.055 * std::pow(v, 1.0 / 2.4) - 0.055) * 255.0 + 0.5);
}

// Raises the magnitude and puts the sign back, since std::pow of a negative base with a fractional
// exponent is NaN: -0.25 with exponent 0.5 gives -0.5. Encode uses exponent 0.5 and decode 2.0,
// which undo each other.
double signPow(double value, double exponent) {
    return std::copysign(std::pow(std::fabs(value), exponent), value);
}

int32_t digitValue(char c) {
    const char* hit = std::strchr(VXBlurHash::kAlphabet, c);
    // strchr also matches the terminator of the alphabet, so a NUL inside the hash would otherwise
    // count as a digit.
    return (hit && c != '\0') ? int32_t(hit - VXBlurHash::kAlphabet) : -1;
}

} // namespace

namespace VXBlurHash {

// Fills the digits from the last to the first, so the most significant comes first: 100 in two
// digits becomes digit 1, then digit 17. A value of 83^length or more loses its high digits, so
// callers pick a length that holds their range.
std::string encode83(uint32_t value, int32_t length) {
    std::string out(size_t(std::max(length, 0)), '0');
    for (int32_t i = length - 1; i >= 0; --i) {
        out[size_t(i)] = kAlphabet[value % 83];
        value /= 83;
    }
    return out;
}

// Leaves `value` untouched on failure, which is a range past the end of the text or a character
// outside the alphabet. Up to five digits fit in 32 bits; the callers here read at most four.
bool decode83(const std::string& text, size_t offset, size_t length, uint32_t* value) {
    if (offset + length > text.size()) return false;
    uint32_t v = 0;
    for (size_t i = offset; i < offset + length; ++i) {
        const int32_t digit = digitValue(text[i]);
        if (digit < 0) return false;
        v = v * 83 + uint32_t(digit);
    }
    if (value) *value = v;
    return true;
}

// Both counts share the first digit as (x - 1) + (y - 1) * 9. For 4 x 3 that is 21, and 21 % 9 + 1
// = 4 and 21 / 9 + 1 = 3 give them back.
bool componentCounts(const std::string& hash, int32_t* xComponents, int32_t* yComponents) {
    uint32_t flag = 0;
    if (!decode83(hash, 0, 1, &flag)) return false;
    if (xComponents) *xComponents = int32_t(flag % 9) + 1;
    if (yComponents) *yComponents = int32_t(flag / 9) + 1;
    return true;
}

VXResult encode(const uint8_t* rgb, int32_t width, int32_t height, size_t rowBytes, int32_t xComponents,
                int32_t yComponents, std::string* hash) {
    // The limit of 9 keeps the largest flag at 8 + 8 * 9 = 80, which still fits one base-83 digit.
    // `hash` is assigned at the very end, so a refused call leaves the caller's string as it was.
    if (!hash || !rgb || width <= 0 || height <= 0 || xComponents < 1 || xComponents > 9 || yComponents < 1 ||
        yComponents > 9)
        return kVXErrInternal;
    if (rowBytes == 0) rowBytes = size_t(width) * 3;
    const auto& lin = linearTable();
    const size_t nx = size_t(xComponents), ny = size_t(yComponents);

    // Each wave is tabulated once per column and per row, so the pixel loop makes no cosine calls.
    // Decode builds its tables with the same formula; a change to one must be made to both, or the
    // waves no longer match.
    std::vector<double> cosX(nx * size_t(width)), cosY(ny * size_t(height));
    for (size_t i = 0; i < nx; ++i)
        for (int32_t x = 0; x < width; ++x)
            cosX[i * size_t(width) + size_t(x)] = std::cos(kPi * double(i) * x / width);
    for (size_t j = 0; j < ny; ++j)
        for (int32_t y = 0; y < height; ++y)
            cosY[j * size_t(height) + size_t(y)] = std::cos(kPi * double(j) * y / height);

    // factors[(j * nx + i) * 3 + c]
    std::vector<double> factors(nx * ny * 3, 0.0);
    std::vector<double> rowSums(nx * 3);
    for (int32_t y = 0; y < height; ++y) {
        // The sums belong to a single row and must restart at zero, or earlier rows would be
        // counted again under later vertical weights.
        std::fill(rowSums.begin(), rowSums.end(), 0.0);
        const uint8_t* row = rgb + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const double r = lin[row[x * 3]], g = lin[row[x * 3 + 1]], b = lin[row[x * 3 + 2]];
            for (size_t i = 0; i < nx; ++i) {
                const double w = cosX[i * size_t(width) + size_t(x)];
                rowSums[i * 3] += w * r;
                rowSums[i * 3 + 1] += w * g;
                rowSums[i * 3 + 2] += w * b;
            }
        }
        // Each finished row is added to every vertical wave, weighted by that wave's value at y.
        // This is the second half of the separable transform.
        for (size_t j = 0; j < ny; ++j) {
            const double w = cosY[j * size_t(height) + size_t(y)];
            for (size_t i = 0; i < nx; ++i)
                for (size_t c = 0; c < 3; ++c)
                    factors[(j * nx + i) * 3 + c] += w * rowSums[i * 3 + c];
        }
    }
    const double pixels = double(width) * double(height);
    for (size_t k = 0; k < nx * ny; ++k) {
        // Component 0 has weight 1 at every pixel, so dividing by the pixel count makes it the
        // mean linear colour. The others are doubled: for 100 x 50 pixels the scales are 1/5000
        // and 2/5000.
        const double scale = (k == 0 ? 1.0 : 2.0) / pixels;
        for (size_t c = 0; c < 3; ++c)
            factors[k * 3 + c] *= scale;
    }

    std::string out = encode83(uint32_t((xComponents - 1) + (yComponents - 1) * 9), 1);
    double maximum = 1.0;
    if (nx * ny > 1) {
        double actual = 0.0;
        // Starts at 3 to skip the mean colour's three channels, which are stored separately and
        // would otherwise inflate the maximum.
        for (size_t k = 3; k < factors.size(); ++k)
            actual = std::max(actual, std::fabs(factors[k]));
        const int32_t quantised = std::clamp(int32_t(std::floor(actual * 166.0 - 0.5)), 0, 82);
        // The factors are divided by the rounded maximum, not the measured one, because the
        // decoder can recover just the rounded one. A peak of 0.25 gives digit 41 and maximum 42 /
        // 166, about 0.253. The digit's cap of 82 limits the maximum to 0.5; larger factors
        // saturate in the clamp below.
        maximum = (quantised + 1) / 166.0;
        out += encode83(uint32_t(quantised), 1);
    } else {
        // With a single component the digit is still written, so that the mean colour stays at
        // offset 2, where decode reads it.
        out += encode83(0, 1);
    }
    // The mean colour is packed as 24-bit sRGB. Its largest value, 16777215, is below 83^4 =
    // 47458321, so four digits hold it.
    const uint32_t dc = (uint32_t(linearToSRGB(factors[0])) << 16) +
                        (uint32_t(linearToSRGB(factors[1])) << 8) + uint32_t(linearToSRGB(factors[2]));
    out += encode83(dc, 4);
    for (size_t k = 1; k < nx * ny; ++k) {
        uint32_t value = 0;
        for (size_t c = 0; c < 3; ++c) {
            // Maps -1 ... 1 to 0 ... 18 with 9 as zero; the square root spends more steps on small
            // factors. A ratio of 0.25 becomes 0.5 * 9 + 9.5 = 14. Three such values make at most
            // 19^3 = 6859 combinations, which fit two base-83 digits (6889).
            const int32_t q = std::clamp(
                int32_t(std::floor(signPow(factors[k * 3 + c] / maximum, 0.5) * 9.0 + 9.5)), 0, 18);
            value = value * 19 + uint32_t(q);
        }
        out += encode83(value, 2);
    }
    *hash = std::move(out);
    return kVXNoErr;
}

VXResult decode(const std::string& hash, int32_t width, int32_t height, double punch,
                std::vector<uint8_t>* rgb) {
    int32_t nx = 0, ny = 0;
    // The size cap bounds the output at 4096 * 4096 * 3 bytes before anything is allocated for it.
    if (!rgb || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        !componentCounts(hash, &nx, &ny))
        return kVXErrInternal;
    // One flag digit, one maximum digit, four for the mean colour and two for each further
    // component add up to 4 + 2 * nx * ny: 28 characters for 4 x 3.
    if (hash.size() != size_t(4 + 2 * nx * ny)) return kVXErrInternal;
    uint32_t quantisedMax = 0, dc = 0;
    if (!decode83(hash, 1, 1, &quantisedMax) || !decode83(hash, 2, 4, &dc)) return kVXErrInternal;
    // `punch` scales every component except the mean colour, so it changes contrast and not the
    // average. Zero or a negative value counts as 1.
    const double maximum = (quantisedMax + 1) / 166.0 * (punch > 0 ? punch : 1.0);
    const auto& lin = linearTable();
    std::vector<double> colours(size_t(nx * ny) * 3);
    // Four digits can hold more than 24 bits, so the mask on the top channel keeps the table index
    // within 0 ... 255.
    colours[0] = lin[(dc >> 16) & 255];
    colours[1] = lin[(dc >> 8) & 255];
    colours[2] = lin[dc & 255];
    for (int32_t k = 1; k < nx * ny; ++k) {
        uint32_t value = 0;
        if (!decode83(hash, size_t(4 + k * 2), 2, &value)) return kVXErrInternal;
        const double q[3] = {double(value / (19 * 19)), double((value / 19) % 19), double(value % 19)};
        for (int c = 0; c < 3; ++c)
            colours[size_t(k) * 3 + size_t(c)] = signPow((q[c] - 9.0) / 9.0, 2.0) * maximum;
    }
    std::vector<double> cosX(size_t(nx) * size_t(width)), cosY(size_t(ny) * size_t(height));
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t x = 0; x < width; ++x)
            cosX[size_t(i) * size_t(width) + size_t(x)] = std::cos(kPi * x * i / width);
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t y = 0; y < height; ++y)
            cosY[size_t(j) * size_t(height) + size_t(y)] = std::cos(kPi * y * j / height);
    // Reached after the whole hash has been checked, so a malformed one leaves the caller's vector
    // unchanged.
    rgb->assign(size_t(width) * size_t(height) * 3, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0};
            for (int32_t j = 0; j < ny; ++j)
                for (int32_t i = 0; i < nx; ++i) {
                    const double basis = cosX[size_t(i) * size_t(width) + size_t(x)] *
                                         cosY[size_t(j) * size_t(height) + size_t(y)];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += colours[size_t(j * nx + i) * 3 + size_t(c)] * basis;
                }
            uint8_t* px = rgb->data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t(std::clamp(linearToSRGB(sum[c]), 0, 255));
        }
    return kVXNoErr;
}

} // namespace VXBlurHash

// Reads the colour planes as 8-bit samples and passes them to encode as packed RGB. Transparency
// planes are left out, so the colour under transparent pixels counts in full.
VXResult VXImageCreateBlurHash(VXImageRef image, int32_t xComponents, int32_t yComponents,
                               std::string* hash) {
    if (!image || !hash) return kVXErrInternal;
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t colourPlanes = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    if (bounds.width <= 0 || bounds.height <= 0 || colourPlanes < 1) return kVXErrInternal;
    const int32_t space = VXImageGetColorSpaceType(image);
    if (space != kVXColorSpaceRGB && space != kVXColorSpaceGray) return kVXErrImageMode;
    // Owns the converted copy and releases it on every return path; `source` merely borrows it, or
    // the caller's image when that is already 8-bit.
    VXImageOwner eight;
    VXImageRef source = image;
    if (VXImageGetDepth(image) != 8) {
        VXImageRef converted = nullptr;
        if (const VXResult r = VXImageConvertToDepth(image, 8, &converted)) return r;
        eight.reset(converted);
        source = converted;
    }
    const int32_t planes = space == kVXColorSpaceRGB ? std::min(colourPlanes, 3) : 1;
    std::vector<uint8_t> samples(size_t(bounds.width) * size_t(bounds.height) * size_t(planes));
    if (const VXResult r = VXImageRead2(source, bounds, 0, planes - 1, samples.data(), 0, 0)) return r;
    if (planes == 3)
        return VXBlurHash::encode(samples.data(), bounds.width, bounds.height, 0, xComponents, yComponents,
                                  hash);
    // encode expects three channels, so each grey sample is repeated into red, green and blue.
    std::vector<uint8_t> rgb(samples.size() * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = samples[i];
    return VXBlurHash::encode(rgb.data(), bounds.width, bounds.height, 0, xComponents, yComponents, hash);
}

// Decoding comes first, so a bad hash or size is refused before an image is made. `*outImage` is
// null on failure, and the caller owns the image on success.
VXResult VXImageCreateFromBlurHash(const std::string& hash, int32_t width, int32_t height, double punch,
                                   VXImageRef* outImage) {
    if (!outImage) return kVXErrInternal;
    *outImage = nullptr;
    std::vector<uint8_t> rgb;
    if (const VXResult r = VXBlurHash::decode(hash, width, height, punch, &rgb)) return r;
    VXImageRef image = nullptr;
    if (const VXResult r = VXImageCreateWithParams2(VXRect{0, 0, width, height}, 8, 3, kVXColorSpaceRGB, 0,
                                                    kVXImageInterleaved, &image))
        return r;
    if (const VXResult r = VXImageWrite2(image, VXRect{0, 0, width, height}, 0, 2, rgb.data(), 0, 0)) {
        VXImageRelease(image);
        return r;
    }
    *outImage = image;
    return kVXNoErr;
}

VXResult VXImageCreateBlurHash(VXImageRef image, VXColorProfileRef profile, int32_t xComponents,
                               int32_t yComponents, std::string* hash) {
    if (!image || !hash) return kVXErrInternal;
    // Without a usable profile, or for an image that is not RGB, the samples are hashed as they
    // stand.
    if (!profile || !VXColorProfileIsValid(profile) || VXImageGetColorSpaceType(image) != kVXColorSpaceRGB)
        return VXImageCreateBlurHash(image, xComponents, yComponents, hash);
    VXColorProfileRef srgb = nullptr;
    if (const VXResult r = VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb)) return r;
    VXResult result = kVXNoErr;
    if (VXColorProfileEqual(profile, srgb)) {
        result = VXImageCreateBlurHash(image, xComponents, yComponents, hash);
    } else {
        VXImageRef copy = nullptr;
        // The conversion writes over its own source, so it works on a copy to keep the caller's
        // pixels. It runs before the other overload reduces the samples to 8 bits. Each step is
        // skipped once an earlier one has failed, and the first error is returned.
        result = VXImageCreateCopy(image, &copy);
        if (!result)
            result = VXColorProfileConvertProfile(profile, srgb, copy, copy, VXImageGetBounds(copy),
                                                  kVXColorProfileIntentRelativeColorimetric);
        if (!result) result = VXImageCreateBlurHash(copy, xComponents, yComponents, hash);
        VXImageRelease(copy);
    }
    VXColorProfileRelease(srgb);
    return result;
}
