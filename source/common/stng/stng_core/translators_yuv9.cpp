// Translators from ColorYUVequal_9: Y with head-room and the full signed
// differences U = G − R and V = G − B, each a signed 16-bit sample. The
// transform is integer and exactly invertible, so RGB → ColorYUVequal_9 →
// RGB returns every colour unchanged. Into grey (the 1-2-1 luminance alone),
// 8-bit RGB, ColorRGB_5 and palette indices, the last two also dithered.

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"

namespace stng {

namespace {

using internal::ConvertPixels;
using internal::DitherPixels;
using internal::Shared;

class YUVToGray8Translator final : public ColorTranslator {
public:
    YUVToGray8Translator() : ColorTranslator(ColorYUVequal_9, ColorGray_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Y has head-room and may lie outside 0 to 255, so it is clamped before it is stored. A
        // plain narrowing to uint8_t would wrap instead: 260 would turn into 4, nearly black.
        return ConvertPixels<int16_t, 1, uint8_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Clamp9(in[0]); });
    }
};

class YUVToGray12Translator final : public ColorTranslator {
public:
    YUVToGray12Translator() : ColorTranslator(ColorYUVequal_9, ColorGray_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The clamp has to come first, because Widen8To12 works on an 8-bit value.
        return ConvertPixels<int16_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To12(Clamp9(in[0])); });
    }
};

class YUVToGray16Translator final : public ColorTranslator {
public:
    YUVToGray16Translator() : ColorTranslator(ColorYUVequal_9, ColorGray_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Same order as for 12 bits: clamp to 8 bits, then widen.
        return ConvertPixels<int16_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To16(Clamp9(in[0])); });
    }
};

// G = Clamp9((U + 4Y + V) >> 2), R = Clamp9(G − U), B = Clamp9(G − V): a
// difference beyond 383 counts as negative and gives 0.
class YUVToRGBTranslator final : public ColorTranslator {
public:
    YUVToRGBTranslator() : ColorTranslator(ColorYUVequal_9, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<int16_t, 3, uint8_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            // With Y = 100, U = 20 and V = -40, G is (20 + 400 - 40) >> 2 = 95, R is 95 - 20 = 75
            // and B is 95 + 40 = 135.
            const RGBValue c = EqualYUVToRGB8(in[0], in[1], in[2]);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        });
    }
};

class YUVToRGB5Translator final : public ColorTranslator {
public:
    YUVToRGB5Translator() : ColorTranslator(ColorYUVequal_9, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Going through clamped 8-bit RGB keeps an overshoot in one channel from spilling into the
        // neighbouring field of the packed word.
        return ConvertPixels<int16_t, 3, uint16_t, 1>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = EqualYUVToRGB8(in[0], in[1], in[2]);
            out[0] = PackRGB5(c.r, c.g, c.b);
        });
    }
};

// The nearest palette entry by YUV code: six bits of the luminance and the
// top five bits (sign included) of each 9-bit difference.
class YUVToRGBIndexTranslator final : public IndexedColorTranslator {
public:
    YUVToRGBIndexTranslator() : IndexedColorTranslator(ColorYUVequal_9, ColorRGB_Index) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const uint8_t* table = mDestinationPalette ? mDestinationPalette->YUVInverseTable : nullptr;
        // Covers both a missing palette and one without its YUV table, before a pixel is written.
        if (!table) return kTranslatorNoPalette;
        return ConvertPixels<int16_t, 3, uint8_t, 1>(s, d, [table](const int32_t* in, int32_t* out) {
            // The three samples may exceed their nominal ranges, so each is clamped before the
            // code is formed. Y is clamped as an unsigned value and the differences as signed
            // ones; swapping the two clamps would lose negative differences.
            out[0] = table[YUVToYUVCode(Clamp9(in[0]), ClampSigned9(in[1]), ClampSigned9(in[2]))];
        });
    }
};

// The wanted luminance and differences of a pixel and its error cells.
inline void WantedYUV(const int32_t* in, const int32_t* a, int32_t& y, int32_t& u, int32_t& v) {
    // The shift by 5 shows that the error cells count in 32nds of a sample. It rounds downwards: a
    // sample of 100 with a cell of -48 gives 100 - 2 = 98. The sum is narrowed to 16 bits before
    // the clamp, as the source samples are.
    y = Clamp9(int16_t(in[0] + (a[0] >> 5)));
    u = ClampSigned9(int16_t(in[1] + (a[1] >> 5)));
    v = ClampSigned9(int16_t(in[2] + (a[2] >> 5)));
}

class YUVToRGB5DitherTranslator final : public DitherColorTranslator {
public:
    // The packed words are laid out as for ColorRGB_5. The separate destination format is what
    // tells the dithered translator from the plain one.
    YUVToRGB5DitherTranslator() : DitherColorTranslator(ColorYUVequal_9, ColorRGB_5_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The last template argument is the number of error channels, one each for Y, U and V. The
        // three views are members, so a single object must not run two copies at once.
        return DitherPixels<int16_t, 3, uint16_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t y, u, v;
                // Yields values that are already clamped. The error is later measured from these,
                // so whatever the clamp cut off is not passed on and cannot pile up across a
                // saturated area.
                WantedYUV(in, a, y, u, v);
                const RGBValue c = EqualYUVToRGB8(y, u, v);
                out[0] = PackRGB5(c.r, c.g, c.b);
                // Compares the wanted colour with what the packed fields really show, not with c
                // itself. Using c would leave out the loss from 8 to 5 bits, which is the error
                // that dithering has to spread.
                YUVErrors(y, u, v, RGB5FieldValue(c.r), RGB5FieldValue(c.g), RGB5FieldValue(c.b), e);
            });
    }
};

class YUVToRGBIndexDitherTranslator final : public IndexedDitherColorTranslator {
public:
    YUVToRGBIndexDitherTranslator() : IndexedDitherColorTranslator(ColorYUVequal_9, ColorRGB_Index_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = mDestinationPalette;
        // The entries are needed as well as the table, because the error depends on the colour of
        // the chosen entry. The order of the tests keeps a null palette from being dereferenced.
        if (!palette || !palette->YUVInverseTable || !palette->HasEntries()) return kTranslatorNoPalette;
        return DitherPixels<int16_t, 3, uint8_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [palette](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t y, u, v;
                WantedYUV(in, a, y, u, v);
                // No clamps are needed here, unlike in the plain index translator, since WantedYUV
                // has applied them.
                const uint8_t index = palette->YUVInverseTable[YUVToYUVCode(y, u, v)];
                const uint32_t p = palette->Entry(index);
                out[0] = index;
                // The error is taken against the actual palette colour, so a sparse palette
                // produces larger errors and more mixing between entries.
                YUVErrors(y, u, v, PaletteEntryRed(p), PaletteEntryGreen(p), PaletteEntryBlue(p), e);
            });
    }
};

} // namespace

namespace internal {

// The undithered translators without a palette keep no state between calls and can be shared.
ColorTranslator* GetYUVToGray8Translator() {
    return Shared<YUVToGray8Translator>();
}
ColorTranslator* GetYUVToGray12Translator() {
    return Shared<YUVToGray12Translator>();
}
ColorTranslator* GetYUVToGray16Translator() {
    return Shared<YUVToGray16Translator>();
}
ColorTranslator* GetYUVToRGBTranslator() {
    return Shared<YUVToRGBTranslator>();
}
ColorTranslator* GetYUVToRGB5Translator() {
    return Shared<YUVToRGB5Translator>();
}
// Needs an object of its own for the palette. As with the other New functions, the caller owns it
// and null means out of memory.
ColorTranslator* NewYUVToRGBIndexTranslator() {
    return new (std::nothrow) YUVToRGBIndexTranslator;
}
// Needs no palette, yet cannot be shared: the error, carry and work views belong to the object and
// are used while it copies.
ColorTranslator* NewYUVToRGB5DitherTranslator() {
    return new (std::nothrow) YUVToRGB5DitherTranslator;
}
// Depends on both a palette and the dither views, so each user needs a separate object.
ColorTranslator* NewYUVToRGBIndexDitherTranslator() {
    return new (std::nothrow) YUVToRGBIndexDitherTranslator;
}

} // namespace internal

} // namespace stng
