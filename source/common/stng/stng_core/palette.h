#pragma once
// Palettes of the indexed colour formats, their inverse colour tables (a
// quantised colour code straight to the nearest palette index), the check
// whether a view can hold a colour format, and the small pixel-code
// operations the indexed translators share.
//
// A palette always holds 256 zeroed entries, whatever its count, so an index
// read from an 8-bit pixel never reaches past the entries; counts above 256
// are refused (kPaletteTooLarge).

#include <cstddef>
#include <cstdint>

#include "stng_core/colorformat.h"
#include "stng_core/imageview.h"
#include "stng_core/platformtypes.h"

namespace stng {

// Internal status numbers of palettes (0 success).
enum : int32_t {
    kPaletteNoMemory = kStatusNoMemory,            // 1
    kPaletteTooLarge = kStatusPaletteTooLarge,     // more entries than an 8-bit index reaches (→ -18010)
    kPaletteNoUsableEntry = kStatusNoPaletteEntry, // no entry qualifies for the table asked for
};

// Entries are 32-bit: red in bits 0-7, green 8-15, blue 16-23, flag 24-31.
inline constexpr uint32_t kPaletteEntrySlots = 256;
inline constexpr uint8_t kPaletteEntryEmpty = 0x80; // flag of an entry that takes no part in any table
inline constexpr size_t kInverseTableSize = 65536;
inline constexpr size_t kGrayInverseTableSize = 256;

// A colour as four bytes: red, green, blue and a flag.
struct RGBPixel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t flag = 0;
    bool operator==(const RGBPixel&) const = default;
};

// Y, U, V and a flag as 16-bit values (U and V signed differences).
struct YUVPixel {
    int16_t y = 0;
    int16_t u = 0;
    int16_t v = 0;
    int16_t flag = 0;
    bool operator==(const YUVPixel&) const = default;
};

inline uint8_t PaletteEntryRed(uint32_t e) {
    return uint8_t(e);
}
inline uint8_t PaletteEntryGreen(uint32_t e) {
    return uint8_t(e >> 8);
}
inline uint8_t PaletteEntryBlue(uint32_t e) {
    return uint8_t(e >> 16);
}
inline uint8_t PaletteEntryFlag(uint32_t e) {
    return uint8_t(e >> 24);
}
inline uint32_t MakePaletteEntry(uint8_t r, uint8_t g, uint8_t b, uint8_t flag = 0) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(flag) << 24;
}
inline RGBPixel PaletteEntryPixel(uint32_t e) {
    return {PaletteEntryRed(e), PaletteEntryGreen(e), PaletteEntryBlue(e), PaletteEntryFlag(e)};
}

// A record: the translators read its fields directly.
struct Palette {
    Palette() = default;
    ~Palette();
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    // Frees entries and tables, then allocates 256 zeroed entries for mCount.
    // 0; 1 when memory is short; kPaletteTooLarge when mCount is above 256
    // (the palette is then left without entries).
    int32_t AllocateEntries();
    // Sets the count and allocates as above; a refused count leaves the
    // palette unchanged.
    int32_t AllocateEntries(uint32_t count);
    // Frees the three inverse tables (entries stay).
    void FreeTables();
    // Frees the entries and the three tables (the count stays).
    void FreeAll();
    // Takes the other palette's count, special value and entries; always frees
    // this palette's tables. 0, 1 or kPaletteTooLarge.
    int32_t CopyFrom(const Palette& source);

    bool HasEntries() const { return mEntries != nullptr; }
    bool HasRGBInverseTable() const { return RGBInverseTable != nullptr; }
    bool HasYUVInverseTable() const { return YUVInverseTable != nullptr; }
    bool HasGrayInverseTable() const { return GrayInverseTable != nullptr; }
    // Address of entry i (null without entries or for i ≥ 256).
    uint32_t* EntryAddress(uint32_t i) const {
        return mEntries && i < kPaletteEntrySlots ? mEntries + i : nullptr;
    }
    // Entry i, 0 when there is none.
    uint32_t Entry(uint32_t i) const { return mEntries && i < kPaletteEntrySlots ? mEntries[i] : 0; }

    // 0 on success or when the table exists; 1 when memory is short;
    // kPaletteNoUsableEntry when no entry qualifies (table stays null).
    int32_t BuildRGBInverseTable();
    int32_t BuildYUVInverseTable();
    int32_t BuildGrayInverseTable();

    // Index of the nearest entry; the table must have been built (0 otherwise).
    uint8_t LookupRGB(const RGBPixel& pixel) const;
    uint8_t LookupYUV(int32_t y, int32_t u, int32_t v) const;
    uint8_t LookupGray(uint8_t gray) const;

    uint16_t mCount = 0;
    uint16_t mSpecial = 0xFFFF; // carried with the palette for the translators
    uint32_t* mEntries = nullptr;
    uint8_t* RGBInverseTable = nullptr;
    uint8_t* YUVInverseTable = nullptr;
    uint8_t* GrayInverseTable = nullptr;
};

// ---------------------------------------------------------------------------
// Colour-format lookups (codes 0 to 27; anything else gives 0 / false).
// ---------------------------------------------------------------------------
int32_t ColorFormatBits(int32_t format); // negative for signed samples
int32_t ColorFormatBytes(int32_t format);
int32_t ColorFormatComponents(int32_t format); // 0 for formats without a fixed count
bool ViewMatchesColorFormat(int32_t format, const ImageView& view);

// ---------------------------------------------------------------------------
// Pixel codes.
//   RGB code: (G >> 2) << 10 | (R >> 3) << 5 | (B >> 3)
//   YUV code: (Y >> 2) << 10 | ((U >> 4) & 31) << 5 | ((V >> 4) & 31)
// with Y = (R + 2G + B + 3) >> 2, U = G - R, V = G - B.
// ---------------------------------------------------------------------------
inline uint8_t Widen5To8(uint32_t v) {
    return uint8_t((v << 3) | (v >> 2));
}
inline uint8_t Widen6To8(uint32_t v) {
    return uint8_t((v << 2) | (v >> 4));
}

inline void RGB5ToRGB(uint16_t s, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = Widen5To8((s >> 10) & 31);
    g = Widen5To8((s >> 5) & 31);
    b = Widen5To8(s & 31);
}
inline uint16_t RGBToRGB5(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
inline uint16_t RGBToRGBCode(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t((g >> 2) << 10 | (r >> 3) << 5 | (b >> 3));
}
inline uint16_t PixelToRGBCode(const RGBPixel& p) {
    return RGBToRGBCode(p.r, p.g, p.b);
}
// The cell representative of an RGB code.
inline void RGBCodeToRGB(uint16_t code, uint8_t& r, uint8_t& g, uint8_t& b) {
    g = Widen6To8((code >> 10) & 63);
    r = Widen5To8((code >> 5) & 31);
    b = Widen5To8(code & 31);
}
inline RGBPixel RGBCodeToPixel(uint16_t code) {
    RGBPixel p;
    RGBCodeToRGB(code, p.r, p.g, p.b);
    return p;
}

// The equal-weight transform (8-bit and 16-bit samples alike); the one home
// of its rules and of the clamps is colorformat.h.
inline int32_t RGBToY(int32_t r, int32_t g, int32_t b) {
    return EqualY(r, g, b);
}
inline int32_t RGBToU(int32_t r, int32_t g) {
    return g - r;
}
inline int32_t RGBToV(int32_t g, int32_t b) {
    return g - b;
}

inline void PixelToGray(const RGBPixel& p, uint8_t& gray, uint8_t& flag) {
    gray = uint8_t(RGBToY(p.r, p.g, p.b));
    flag = p.flag;
}
inline YUVPixel PixelToYUV(const RGBPixel& p) {
    return {int16_t(RGBToY(p.r, p.g, p.b)), int16_t(RGBToU(p.r, p.g)), int16_t(RGBToV(p.g, p.b)),
            int16_t(p.flag)};
}
// y 0..255; u, v -255..255 (9-bit two's complement).
inline uint16_t YUVToYUVCode(int32_t y, int32_t u, int32_t v) {
    return uint16_t(((y >> 2) & 63) << 10 | ((u >> 4) & 31) << 5 | ((v >> 4) & 31));
}
inline uint16_t YUVToYUVCode(const YUVPixel& p) {
    return YUVToYUVCode(p.y, p.u, p.v);
}
// The cell representative of a YUV code (flag 0).
YUVPixel YUVCodeToYUV(uint16_t code);

// Clamp9 (a - b) for 8-bit samples, Clamp17 (a - b) for 16-bit.
int32_t ClampedDifference8(int32_t a, int32_t b);
int32_t ClampedDifference16(int32_t a, int32_t b);
// 9-bit (17-bit) difference → chroma halved and biased by 128 (32768).
int32_t HalveChroma8(int32_t d);
int32_t HalveChroma16(int32_t d);
// Biased chroma → the signed difference.
int32_t UnhalveChroma8(int32_t c);
int32_t UnhalveChroma16(int32_t c);
// Green from Y, U, V: Clamp9 (Y + ((U + V) >> 2)) (Clamp17 for 16-bit).
int32_t GreenFromYUV8(int32_t y, int32_t u, int32_t v);
int32_t GreenFromYUV16(int32_t y, int32_t u, int32_t v);

inline int32_t PixelDistance(const RGBPixel& a, const RGBPixel& b) {
    int32_t dr = int32_t(a.r) - b.r, dg = int32_t(a.g) - b.g, db = int32_t(a.b) - b.b;
    return dr * dr + dg * dg + db * db;
}
inline int32_t YUVDistance(const YUVPixel& a, const YUVPixel& b) {
    int32_t dy = int32_t(a.y) - b.y, du = int32_t(a.u) - b.u, dv = int32_t(a.v) - b.v;
    return dy * dy + du * du + dv * dv;
}
inline RGBPixel MakeRGBPixel(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b, 0};
}
inline YUVPixel MakeYUVPixel(int16_t y, int16_t u, int16_t v) {
    return {y, u, v, 0};
}

} // namespace stng
