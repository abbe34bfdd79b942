// Translators from the palette-index formats (ColorRGB_Index, and
// ColorRGB_Index_Dither as a source): each index is looked up in the source
// palette, then written as grey, YUV, ColorRGB_5, 8-bit RGB or an index into
// the destination palette, the last two also dithered. The job uses
// RGBIndexToYUV8Translator to bring an indexed source into its working
// format.
//
// Every translator needs the source palette (SetPalettes); index
// destinations also need the destination palette's RGB inverse table. A
// palette always holds 256 entries, so any 8-bit index reads an entry (those
// beyond the palette's count are black).

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"

namespace stng {

namespace {

using internal::ConvertPixels;
using internal::DitherPixels;

// The colour of a source index.
inline RGBValue IndexColor(const Palette* palette, int32_t index) {
    const uint32_t e = palette->Entry(uint32_t(index) & 0xFF);
    return {PaletteEntryRed(e), PaletteEntryGreen(e), PaletteEntryBlue(e)};
}

// Common frame: checks that the palettes the translator reads are there.
class IndexSourceTranslator : public IndexedColorTranslator {
protected:
    IndexSourceTranslator(int32_t destination) : IndexedColorTranslator(ColorRGB_Index, destination) {}
    const Palette* Source() const {
        return mSourcePalette && mSourcePalette->HasEntries() ? mSourcePalette : nullptr;
    }
};

template <int32_t Destination, typename D, int ND, int32_t (*Write)(const RGBValue&, int32_t*)>
class IndexToColorTranslator final : public IndexSourceTranslator {
public:
    IndexToColorTranslator() : IndexSourceTranslator(Destination) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = Source();
        if (!palette) return kTranslatorNoPalette;
        return ConvertPixels<uint8_t, 1, D, ND>(
            s, d, [palette](const int32_t* in, int32_t* out) { Write(IndexColor(palette, in[0]), out); });
    }
};

int32_t WriteGray8(const RGBValue& c, int32_t* out) {
    return out[0] = EqualY(c.r, c.g, c.b);
}
int32_t WriteGray12(const RGBValue& c, int32_t* out) {
    return out[0] = Widen8To12(EqualY(c.r, c.g, c.b));
}
int32_t WriteGray16(const RGBValue& c, int32_t* out) {
    return out[0] = Widen8To16(EqualY(c.r, c.g, c.b));
}
int32_t WriteYUV(const RGBValue& c, int32_t* out) {
    const YUVValue v = RGBToEqualYUV(c.r, c.g, c.b);
    out[0] = v.y;
    out[1] = v.u;
    return out[2] = v.v;
}
int32_t WriteYUV8(const RGBValue& c, int32_t* out) {
    const YUVValue v = RGBToEqualYUV8(c.r, c.g, c.b);
    out[0] = v.y;
    out[1] = v.u;
    return out[2] = v.v;
}
int32_t WriteRGB5(const RGBValue& c, int32_t* out) {
    return out[0] = PackRGB5(c.r, c.g, c.b);
}
int32_t WriteRGB(const RGBValue& c, int32_t* out) {
    out[0] = c.r;
    out[1] = c.g;
    return out[2] = c.b;
}

using RGBIndexToGray8Translator = IndexToColorTranslator<ColorGray_8, uint8_t, 1, WriteGray8>;
using RGBIndexToGray12Translator = IndexToColorTranslator<ColorGray_12, uint16_t, 1, WriteGray12>;
using RGBIndexToGray16Translator = IndexToColorTranslator<ColorGray_16, uint16_t, 1, WriteGray16>;
using RGBIndexToYUVTranslator = IndexToColorTranslator<ColorYUVequal_9, int16_t, 3, WriteYUV>;
using RGBIndexToYUV8Translator = IndexToColorTranslator<ColorYUVequal_8, uint8_t, 3, WriteYUV8>;
using RGBIndexToRGB5Translator = IndexToColorTranslator<ColorRGB_5, uint16_t, 1, WriteRGB5>;
using RGBIndexToRGBTranslator = IndexToColorTranslator<ColorRGB_8, uint8_t, 3, WriteRGB>;

// From one palette into another through the destination's RGB inverse
// table (6 bits of green, 5 of red and blue): the same palette may give back
// another index of the same or a near colour.
class RGBIndexToRGBIndexTranslator final : public IndexSourceTranslator {
public:
    RGBIndexToRGBIndexTranslator() : IndexSourceTranslator(ColorRGB_Index) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = Source();
        const uint8_t* table = mDestinationPalette ? mDestinationPalette->RGBInverseTable : nullptr;
        if (!palette || !table) return kTranslatorNoPalette;
        return ConvertPixels<uint8_t, 1, uint8_t, 1>(s, d, [palette, table](const int32_t* in, int32_t* out) {
            const RGBValue c = IndexColor(palette, in[0]);
            out[0] = table[RGBToRGBCode(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b))];
        });
    }
};

// The dithering pair: three error channels, red, green and blue.
class RGBIndexToRGBIndexDitherTranslator final : public IndexedDitherColorTranslator {
public:
    RGBIndexToRGBIndexDitherTranslator()
        : IndexedDitherColorTranslator(ColorRGB_Index, ColorRGB_Index_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* source = mSourcePalette && mSourcePalette->HasEntries() ? mSourcePalette : nullptr;
        const Palette* target = mDestinationPalette;
        if (!source || !target || !target->RGBInverseTable || !target->HasEntries())
            return kTranslatorNoPalette;
        return DitherPixels<uint8_t, 1, uint8_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [source, target](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                const RGBValue c = IndexColor(source, in[0]);
                const int32_t rc = Clamp9(int16_t(c.r + (a[0] >> 5)));
                const int32_t gc = Clamp9(int16_t(c.g + (a[1] >> 5)));
                const int32_t bc = Clamp9(int16_t(c.b + (a[2] >> 5)));
                const uint8_t index =
                    target->RGBInverseTable[RGBToRGBCode(uint8_t(rc), uint8_t(gc), uint8_t(bc))];
                const uint32_t p = target->Entry(index);
                out[0] = index;
                e[0] = rc - PaletteEntryRed(p);
                e[1] = gc - PaletteEntryGreen(p);
                e[2] = bc - PaletteEntryBlue(p);
            });
    }
};

class RGBIndexToRGB5DitherTranslator final : public IndexedDitherColorTranslator {
public:
    RGBIndexToRGB5DitherTranslator() : IndexedDitherColorTranslator(ColorRGB_Index, ColorRGB_5_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* source = mSourcePalette && mSourcePalette->HasEntries() ? mSourcePalette : nullptr;
        if (!source) return kTranslatorNoPalette;
        return DitherPixels<uint8_t, 1, uint16_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [source](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                const RGBValue c = IndexColor(source, in[0]);
                const int32_t rc = Clamp9(int16_t(c.r + (a[0] >> 5)));
                const int32_t gc = Clamp9(int16_t(c.g + (a[1] >> 5)));
                const int32_t bc = Clamp9(int16_t(c.b + (a[2] >> 5)));
                out[0] = PackRGB5(rc, gc, bc);
                // The palette colour itself minus what the pixel stands for:
                // a colour on the 5-bit grid written at its own level passes
                // no error on.
                e[0] = c.r - RGB5FieldValue(rc);
                e[1] = c.g - RGB5FieldValue(gc);
                e[2] = c.b - RGB5FieldValue(bc);
            });
    }
};

} // namespace

namespace internal {

ColorTranslator* NewRGBIndexToGray8Translator() {
    return new (std::nothrow) RGBIndexToGray8Translator;
}
ColorTranslator* NewRGBIndexToGray12Translator() {
    return new (std::nothrow) RGBIndexToGray12Translator;
}
ColorTranslator* NewRGBIndexToGray16Translator() {
    return new (std::nothrow) RGBIndexToGray16Translator;
}
ColorTranslator* NewRGBIndexToYUV8Translator() {
    return new (std::nothrow) RGBIndexToYUV8Translator;
}
ColorTranslator* NewRGBIndexToYUVTranslator() {
    return new (std::nothrow) RGBIndexToYUVTranslator;
}
ColorTranslator* NewRGBIndexToRGBIndexTranslator() {
    return new (std::nothrow) RGBIndexToRGBIndexTranslator;
}
ColorTranslator* NewRGBIndexToRGBIndexDitherTranslator() {
    return new (std::nothrow) RGBIndexToRGBIndexDitherTranslator;
}
ColorTranslator* NewRGBIndexToRGB5Translator() {
    return new (std::nothrow) RGBIndexToRGB5Translator;
}
ColorTranslator* NewRGBIndexToRGB5DitherTranslator() {
    return new (std::nothrow) RGBIndexToRGB5DitherTranslator;
}
ColorTranslator* NewRGBIndexToRGBTranslator() {
    return new (std::nothrow) RGBIndexToRGBTranslator;
}

} // namespace internal

} // namespace stng
