#pragma once
// Colour formats of the engine, the integer arithmetic every colour
// conversion shares (clamps, bit-width changes, the equal-weight YUV
// transform), and the colour translators: image copiers that read samples of
// one format and write samples of another.
//
// The engine never scales the caller's pixels in the caller's layout. RGB is
// converted into an integer YUV working format (Y = (R + 2G + B + 3) >> 2,
// U = G - R, V = G - B) so the scalers can treat luminance and chrominance
// alike, and is converted back afterwards. Grey, CMYK and Lab images and the
// extra planes are scaled as they are and only copied in and out.

#include <cstddef>
#include <cstdint>

#include "stng_core/imagecopier.h"
#include "stng_core/imageview.h"
#include "stng_core/platformtypes.h"

namespace stng {

struct Palette;

// ---------------------------------------------------------------------------
// Format codes
// ---------------------------------------------------------------------------

// "None" formats hold independent samples without a colour model (any number
// of channels); "bias" forms store a signed value offset by half the range;
// "9double" holds twice an 8-bit value; "equal" is the 1-2-1 integer YUV.
enum ColorFormat : int32_t {
    ColorNone_8 = 0,
    ColorNone_8bias128 = 1,
    ColorNone_9 = 2,
    ColorNone_9double = 3,
    ColorNone_12 = 4,
    ColorNone_16 = 5,
    ColorNone_17 = 6,
    ColorGray_8 = 7,
    ColorGray_12 = 8,
    ColorGray_16 = 9,
    ColorYUVequal_8 = 10,
    ColorYUVequal_9 = 11,
    ColorYUVKequal_9 = 12,
    ColorRGB_Index = 13,
    ColorRGB_Index_Dither = 14,
    ColorRGB_5 = 15,
    ColorRGB_5_Dither = 16,
    ColorRGB_8 = 17,
    ColorCMYK_8 = 18,
    ColorCMYK_9double = 19,
    ColorLab_8 = 20,
    ColorRGB_16 = 21,
    ColorYUVequal_16 = 22,
    ColorYUVequal_17 = 23,
    ColorNone_16bias32768 = 24,
    ColorCMYK_16 = 25,
    ColorYUVKequal_17 = 26,
    ColorLab_16 = 27,
};

inline constexpr int32_t kColorFormatCount = 28;

// The enumerator name, or "UNKNOWN COLOR FORMAT!!!" for a code outside 0..27.
const char* ColorFormatNameString(int32_t format);
// Copies that name, NUL-terminated, into a buffer of at least
// kColorFormatNameSize bytes. Only diagnostics use it.
inline constexpr size_t kColorFormatNameSize = 24;
void ColorFormatName(int32_t format, char* buffer);

// The bits, bytes and channel count of each code are looked up with
// ColorFormatBits, ColorFormatBytes and ColorFormatComponents (palette.h),
// next to the check whether a view can hold a format.

// ---------------------------------------------------------------------------
// Clamps
// ---------------------------------------------------------------------------
// The working formats carry head-room: a signed 9-bit sample holds an 8-bit
// value that a kernel may have pushed a little below 0 or above 255, or a
// chroma difference. The clamps look at the low bits only, so an overshoot
// up to 383 saturates to 255 and an undershoot down to -128 to 0, while
// anything further away wraps (the scalers never produce it). They are plain
// arithmetic because they run once per sample of every tile.

// Low 9 bits: 0..255 stay, 256..383 give 255, 384..511 (-128..-1) give 0.
constexpr int32_t Clamp9(int32_t value) {
    const int32_t v = value & 0x1FF;
    return v < 256 ? v : (v < 384 ? 255 : 0);
}

// Low 10 bits: 0..255 stay, 256..511 give 255, 512..768 give -255,
// 769..1023 give the value minus 1024 (-255..-1).
constexpr int32_t ClampSigned9(int32_t value) {
    const int32_t v = value & 0x3FF;
    if (v < 256) return v;
    if (v < 512) return 255;
    if (v <= 768) return -255;
    return v - 1024;
}

// Low 17 bits: 0..65535 stay, 0x10000..0x17FFF give 65535, 0x18000..0x1FFFF
// give 0.
constexpr int32_t Clamp17(int32_t value) {
    const int32_t v = value & 0x1FFFF;
    return v < 0x10000 ? v : (v < 0x18000 ? 65535 : 0);
}

// Low 18 bits: 0..0xFFFF stay, 0x10000..0x1FFFF give 65535, 0x20000..0x30000
// give -65535, 0x30001..0x3FFFF give the value minus 0x40000.
constexpr int32_t ClampSigned17(int32_t value) {
    const int32_t v = value & 0x3FFFF;
    if (v < 0x10000) return v;
    if (v < 0x20000) return 65535;
    if (v <= 0x30000) return -65535;
    return v - 0x40000;
}

// ---------------------------------------------------------------------------
// Sample widths
// ---------------------------------------------------------------------------
// Widening repeats the top bits in the new low bits so that full scale stays
// full scale (255 → 4095 → 65535); narrowing drops low bits. The 5-bit
// fields of ColorRGB_5 are widened by Widen5To8 (palette.h).

constexpr int32_t Widen8To12(int32_t v) {
    return (v << 4) | (v >> 4);
}
constexpr int32_t Widen8To16(int32_t v) {
    return v * 257;
}
constexpr int32_t Widen12To16(int32_t v) {
    return (v << 4) | (v >> 8);
}

// ColorRGB_5 from 8-bit red, green, blue (0..255): red in bits 14-10, green
// 9-5, blue 4-0, bit 15 left 0.
constexpr uint16_t PackRGB5(int32_t r, int32_t g, int32_t b) {
    return uint16_t(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xFF) >> 3));
}
// The 8-bit value that the 5-bit field an 8-bit value packs into stands for:
// the field c = v >> 3 widened back as (c << 3) | (c >> 2).
constexpr int32_t RGB5FieldValue(int32_t v8) {
    const int32_t c = (v8 >> 3) & 31;
    return (c << 3) | (c >> 2);
}
// A grey level repeated in the three fields (1057 = 1 + 32 + 1024).
constexpr uint16_t GrayToRGB5(int32_t gray) {
    return uint16_t(((gray & 0xFF) >> 3) * 1057);
}

// ---------------------------------------------------------------------------
// The equal-weight YUV transform
// ---------------------------------------------------------------------------
// Y = (R + 2G + B + 3) >> 2, U = G - R, V = G - B; inverse G = (U + 4Y + V) >> 2,
// R = G - U, B = G - V. With the full differences the inverse is exact, since
// U + 4Y + V = 4G + 3 - ((R + 2G + B + 3) & 3). The 8-bit and 16-bit working
// forms keep each difference halved and biased; the lost low bit is guessed
// back on expansion, so their round trip is within 1 per channel.

struct RGBValue {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    constexpr bool operator==(const RGBValue&) const = default;
};

struct YUVValue {
    int32_t y = 0;
    int32_t u = 0;
    int32_t v = 0;
    constexpr bool operator==(const YUVValue&) const = default;
};

// Luminance, also the grey level of a colour.
constexpr int32_t EqualY(int32_t r, int32_t g, int32_t b) {
    return (r + 2 * g + b + 3) >> 2;
}

// Errors of the wanted (y, u, v) against the colour (r, g, b) written,
// measured in the source's YUV space: coarse quantisation shows up as chroma
// errors for the neighbours (the dithering translators).
inline void YUVErrors(int32_t y, int32_t u, int32_t v, int32_t r, int32_t g, int32_t b, int32_t* e) {
    e[0] = y - EqualY(r, g, b);
    e[1] = u - (g - r);
    e[2] = v - (g - b);
}

// Y and the full differences (ColorYUVequal_9, ColorYUVequal_17).
constexpr YUVValue RGBToEqualYUV(int32_t r, int32_t g, int32_t b) {
    return {EqualY(r, g, b), g - r, g - b};
}
// ColorYUVequal_8 from 8-bit RGB: the differences halved (rounding down) and
// biased by 128.
constexpr YUVValue RGBToEqualYUV8(int32_t r, int32_t g, int32_t b) {
    return {EqualY(r, g, b), 128 + ((g - r) >> 1), 128 + ((g - b) >> 1)};
}
// ColorYUVequal_16 from 16-bit RGB: biased by 32768. The clamp never changes
// a difference of two 16-bit samples; it only keeps the sample in range.
constexpr YUVValue RGBToEqualYUV16(int32_t r, int32_t g, int32_t b) {
    return {EqualY(r, g, b), Clamp17(32768 + ((g - r) >> 1)), Clamp17(32768 + ((g - b) >> 1))};
}

// The full difference back from its 8-bit form. Bit 6 of the stored value
// stands in for the lost low bit, which makes both ends exact (0 → -255,
// 255 → 255).
constexpr int32_t ExpandChroma8(int32_t c) {
    return ClampSigned9(2 * (c - 128) + ((c >> 6) & 1));
}
// The same for the 16-bit form, with bit 14 in place of the lost bit.
constexpr int32_t ExpandChroma16(int32_t c) {
    return ClampSigned17(2 * (c - 32768) + ((c >> 14) & 1));
}

// 8-bit RGB from Y and the full differences u = G - R, v = G - B.
// The sums wrap at 32 bits like the working samples do (a wild sample of a
// 32-bit working format must not overflow); the clamps read the low bits.
constexpr RGBValue EqualYUVToRGB8(int32_t y, int32_t u, int32_t v) {
    const int32_t g = Clamp9(int32_t(int64_t(v) + 4 * int64_t(y) + u) >> 2);
    return {Clamp9(int32_t(int64_t(g) - u)), g, Clamp9(int32_t(int64_t(g) - v))};
}
// 16-bit RGB from Y and the full differences.
constexpr RGBValue EqualYUVToRGB16(int32_t y, int32_t u, int32_t v) {
    const int32_t g = Clamp17(int32_t(int64_t(v) + 4 * int64_t(y) + u) >> 2);
    return {Clamp17(int32_t(int64_t(g) - u)), g, Clamp17(int32_t(int64_t(g) - v))};
}
// 8-bit RGB from a ColorYUVequal_8 pixel.
constexpr RGBValue EqualYUV8ToRGB(int32_t y, int32_t u8, int32_t v8) {
    return EqualYUVToRGB8(y, ExpandChroma8(u8), ExpandChroma8(v8));
}
// 16-bit RGB from a ColorYUVequal_16 pixel.
constexpr RGBValue EqualYUV16ToRGB16(int32_t y, int32_t u16, int32_t v16) {
    return EqualYUVToRGB16(y, ExpandChroma16(u16), ExpandChroma16(v16));
}

// ---------------------------------------------------------------------------
// Colour translators
// ---------------------------------------------------------------------------

// Internal status numbers of translators (0 success).
enum : int32_t {
    // A view lacks a channel the format needs, has no memory behind one, or
    // its samples are not as wide as the format's (→ -18006).
    kTranslatorViewMismatch = kStatusViewMismatch,
    // An indexed translator ran without the palette (or its inverse table)
    // it reads (→ -18010).
    kTranslatorNoPalette = kStatusNoPalette,
};

// An image copier that converts samples of one colour format into another.
// Translators made for one caller (indexed ones) answer IsDeletable() with
// true and belong to that caller; all others are shared, stateless instances
// that serve every worker at once and are never deleted.
class ColorTranslator : public ImageCopier {
public:
    // Cuts both views to their common width and height (each keeps its own
    // channel count: a translator converts between different counts), then
    // DoCopy.
    int32_t Copy(const ImageView& source, const ImageView& destination) override;
    bool IsDeletable() const override { return false; }

    // Dithering translators take the three error views of the block about to
    // be converted (saved error row, error column, working error row); the
    // others ignore them.
    virtual void SetDitherViews(const ImageView& errorRow, const ImageView& errorColumn,
                                const ImageView& workRow);
    // Indexed translators take the palettes they read (not owned, may be
    // null) and have the destination palette build the inverse table the
    // source format needs; the others return 0 and ignore them. 0, or the
    // table builder's status (1 memory, 50 no usable entry).
    virtual int32_t SetPalettes(Palette* sourcePalette, Palette* destinationPalette);

    // The formats of the translator's class (a shared copier serving several
    // pairs records the pair it is named for).
    int32_t SourceFormat() const { return mSourceFormat; }
    int32_t DestinationFormat() const { return mDestinationFormat; }

protected:
    ColorTranslator(int32_t sourceFormat, int32_t destinationFormat)
        : mSourceFormat(sourceFormat), mDestinationFormat(destinationFormat) {}

    int32_t mSourceFormat;
    int32_t mDestinationFormat;
};

// Translators with a palette on either side. Made per request.
class IndexedColorTranslator : public ColorTranslator {
public:
    bool IsDeletable() const override { return true; }
    int32_t SetPalettes(Palette* sourcePalette, Palette* destinationPalette) override;

    Palette* SourcePalette() const { return mSourcePalette; }
    Palette* DestinationPalette() const { return mDestinationPalette; }

protected:
    using ColorTranslator::ColorTranslator;

    Palette* mSourcePalette = nullptr;
    Palette* mDestinationPalette = nullptr;
};

// Translators into a dithering destination (ColorRGB_5_Dither from a
// non-index source). They diffuse the quantisation error of every pixel to
// its neighbours: 12/32 to the right, 9/32 below, 5/32 below left. The error
// state lives in three views an image dither master (imagemaster.h) sets
// before each block: the saved error row above the block, the error column
// left of it and the working row. Made per request. A translator whose views
// were never set (or do not cover the block) refuses the block before
// touching memory (kTranslatorViewMismatch).
class DitherColorTranslator : public ColorTranslator {
public:
    bool IsDeletable() const override { return true; }
    void SetDitherViews(const ImageView& errorRow, const ImageView& errorColumn,
                        const ImageView& workRow) override;

    const ImageView& ErrorView() const { return mErrorView; }
    const ImageView& CarryView() const { return mCarryView; }
    const ImageView& WorkView() const { return mWorkView; }

protected:
    using ColorTranslator::ColorTranslator;

    ImageView mErrorView; // saved error row
    ImageView mCarryView; // error column
    ImageView mWorkView;  // working error row, one spare cell each side
};

// Dithering translators with a palette on either side (into
// ColorRGB_Index_Dither, or from an index format into ColorRGB_5_Dither).
class IndexedDitherColorTranslator : public DitherColorTranslator {
public:
    int32_t SetPalettes(Palette* sourcePalette, Palette* destinationPalette) override;

    Palette* SourcePalette() const { return mSourcePalette; }
    Palette* DestinationPalette() const { return mDestinationPalette; }

protected:
    using DitherColorTranslator::DitherColorTranslator;

    Palette* mSourcePalette = nullptr;
    Palette* mDestinationPalette = nullptr;
};

// Converts nothing and reports success. The selection below never hands it
// out (a pair without a translator is refused instead, so no job writes an
// untouched destination); it serves callers that want an explicit no-op.
class NullColorTranslator final : public ColorTranslator {
public:
    NullColorTranslator() : ColorTranslator(ColorNone_8, ColorNone_8) {}
    int32_t DoCopy(const ImageView&, const ImageView&) override { return 0; }
};
// The one shared instance.
ColorTranslator* GetNullColorTranslator();

// Has the destination palette build the inverse table a translator from
// `sourceFormat` looks colours up in (grey, YUV or RGB codes; none for other
// formats). 0, or the builder's status (1 memory, 50 no usable entry).
int32_t PrepareInverseTable(int32_t sourceFormat, Palette* destinationPalette);

// The translator from one format to another, or null when the engine has
// none for the pair (an unknown code, a pair no conversion is defined for,
// or one this build does not make yet); the job reports that as an object
// that was not made. Also null when memory for a per-request translator is
// short. Source ColorRGB_Index_Dither is served as ColorRGB_Index and
// ColorRGB_5_Dither as ColorRGB_5. Release the result with ReleaseCopier
// (shared instances are left alone).
ColorTranslator* CreateColorTranslator(int32_t sourceFormat, int32_t destinationFormat);

// Whether a translator converts nothing: CreateColorTranslator's "none" for a
// pair, or the null translator.
inline bool IsNullTranslator(const ColorTranslator* translator) {
    return translator == nullptr || translator == GetNullColorTranslator();
}

} // namespace stng
