// Translators into the dithering formats (ColorRGB_5_Dither and
// ColorRGB_Index_Dither) from the None9, grey, ColorYUVequal_8 and 8-bit RGB
// formats. Each diffuses the error between the value it wanted and the value
// its output stands for (colortranslatorframe.h's DitherPixels); the error
// state belongs to the image dither master that sets the views.
//
// ColorYUVequal_8 into a dithering format is the last step of a job whose
// client asked for one: the job converts RGB into that working format.

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"

namespace stng {

namespace {

using internal::DitherPixels;

// ---------------------------------------------------------------------------
// Grey sources: one error channel.
// ---------------------------------------------------------------------------

// The 8-bit reading of a grey sample, by source format.
constexpr int32_t ReadGray8(int32_t s) {
    // Serves both the 8-bit grey and the None9 sources. A None9 sample below 0 or above 255 passes
    // through here as it is and is bounded only by Clamp9, after the diffused error has been
    // added.
    return s;
}
constexpr int32_t ReadGray12(int32_t s) {
    // Drops the low four bits, so 0xABC reads as 0xAB. Any bits above the twelfth stay in the
    // value and go on to the clamp in DoCopy.
    return s >> 4;
}
constexpr int32_t ReadGray16(int32_t s) {
    // Truncates, without rounding: 0x80FF reads as 0x80. The lost low byte does not enter the
    // diffused error, which is measured on the 8-bit scale.
    return s >> 8;
}

// S is the stored sample type, Read brings a sample to the 8-bit scale and Source is the format
// reported to the base class. S and Read must suit Source, since nothing checks that they agree.
template <typename S, int32_t (*Read)(int32_t), int32_t Source>
class GrayToRGB5DitherTranslator final : public DitherColorTranslator {
public:
    GrayToRGB5DitherTranslator() : DitherColorTranslator(Source, ColorRGB_5_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The arguments give sample type and channel count for the source, the same for the
        // destination, then the number of error channels. The three error views are members, so
        // they must be set before this call.
        return DitherPixels<S, 1, uint16_t, 1, 1>(
            s, d, mErrorView, mCarryView, mWorkView,
            [](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                // The accumulated error is held in 1/32 units, so the shift brings it back to
                // whole levels, rounding down for negatives: a sample of 100 with -33 accumulated
                // gives 100 - 2 = 98.
                const int32_t wanted = Clamp9(int16_t(Read(in[0]) + (a[0] >> 5)));
                out[0] = GrayToRGB5(wanted);
                // Measured from the clamped value, so whatever the clamp cut off is not passed on
                // to other pixels.
                e[0] = wanted - RGB5FieldValue(wanted);
            });
    }
};

// Differs from the ColorRGB_5 version in two ways: the pixel is chosen by a table in the
// destination palette, and the error is measured against the palette entry that was chosen.
template <typename S, int32_t (*Read)(int32_t), int32_t Source>
class GrayToRGBIndexDitherTranslator final : public IndexedDitherColorTranslator {
public:
    GrayToRGBIndexDitherTranslator() : IndexedDitherColorTranslator(Source, ColorRGB_Index_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = mDestinationPalette;
        // Tested before any pixel is touched, so on failure the destination is left as it was.
        // Both parts are needed: the inverse table picks the index and the entries tell which
        // colour that index shows.
        if (!palette || !palette->GrayInverseTable || !palette->HasEntries()) return kTranslatorNoPalette;
        return DitherPixels<S, 1, uint8_t, 1, 1>(
            s, d, mErrorView, mCarryView, mWorkView,
            [palette](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                const int32_t wanted = Clamp9(int16_t(Read(in[0]) + (a[0] >> 5)));
                // The table is read without a mask, so the clamp in the line that computes the
                // wanted level is what bounds this subscript.
                const uint8_t index = palette->GrayInverseTable[wanted];
                const uint32_t entry = palette->Entry(index);
                out[0] = index;
                // The chosen entry need not be a pure grey, so it is reduced to its luminance
                // first. With 100 wanted and an entry of luminance 96, an error of 4 is passed on.
                e[0] = wanted -
                       EqualY(PaletteEntryRed(entry), PaletteEntryGreen(entry), PaletteEntryBlue(entry));
            });
    }
};

using None9ToRGB5DitherTranslator = GrayToRGB5DitherTranslator<int16_t, ReadGray8, ColorNone_9>;
using Gray8ToRGB5DitherTranslator = GrayToRGB5DitherTranslator<uint8_t, ReadGray8, ColorGray_8>;
using Gray12ToRGB5DitherTranslator = GrayToRGB5DitherTranslator<uint16_t, ReadGray12, ColorGray_12>;
using Gray16ToRGB5DitherTranslator = GrayToRGB5DitherTranslator<uint16_t, ReadGray16, ColorGray_16>;
using None9ToRGBIndexDitherTranslator = GrayToRGBIndexDitherTranslator<int16_t, ReadGray8, ColorNone_9>;
using Gray8ToRGBIndexDitherTranslator = GrayToRGBIndexDitherTranslator<uint8_t, ReadGray8, ColorGray_8>;
using Gray12ToRGBIndexDitherTranslator = GrayToRGBIndexDitherTranslator<uint16_t, ReadGray12, ColorGray_12>;
using Gray16ToRGBIndexDitherTranslator = GrayToRGBIndexDitherTranslator<uint16_t, ReadGray16, ColorGray_16>;

// ---------------------------------------------------------------------------
// ColorYUVequal_8: three error channels, Y, U and V, measured in the YUV
// space of the source.
// ---------------------------------------------------------------------------

// The wanted Y and full differences of a pixel and its cells.
inline void WantedYUV8(const int32_t* in, const int32_t* a, int32_t& y, int32_t& u, int32_t& v) {
    y = Clamp9(int16_t(in[0] + (a[0] >> 5)));
    // The stored chroma is expanded to a signed difference before the error is added, because the
    // error is kept in those units. A stored 192 expands to 129, and -64 accumulated makes it 127.
    u = ClampSigned9(int16_t(ExpandChroma8(in[1]) + (a[1] >> 5)));
    v = ClampSigned9(int16_t(ExpandChroma8(in[2]) + (a[2] >> 5)));
}

// The pixel is built in RGB but the error is kept in YUV, so the error channels have the same
// meaning as the source channels they are added to.
class YUV8ToRGB5DitherTranslator final : public DitherColorTranslator {
public:
    YUV8ToRGB5DitherTranslator() : DitherColorTranslator(ColorYUVequal_8, ColorRGB_5_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return DitherPixels<uint8_t, 3, uint16_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t y, u, v;
                WantedYUV8(in, a, y, u, v);
                const RGBValue c = EqualYUVToRGB8(y, u, v);
                out[0] = PackRGB5(c.r, c.g, c.b);
                // Compares the wanted Y, U and V with the colour the 5-bit fields really stand
                // for, not with c itself. Passing c would leave out the loss from packing, which
                // is the main thing to diffuse.
                YUVErrors(y, u, v, RGB5FieldValue(c.r), RGB5FieldValue(c.g), RGB5FieldValue(c.b), e);
            });
    }
};

class YUV8ToRGBIndexDitherTranslator final : public IndexedDitherColorTranslator {
public:
    YUV8ToRGBIndexDitherTranslator() : IndexedDitherColorTranslator(ColorYUVequal_8, ColorRGB_Index_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = mDestinationPalette;
        // This translator depends on the YUV inverse table; a palette that carries only the grey
        // or RGB table is refused.
        if (!palette || !palette->YUVInverseTable || !palette->HasEntries()) return kTranslatorNoPalette;
        return DitherPixels<uint8_t, 3, uint8_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [palette](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t y, u, v;
                WantedYUV8(in, a, y, u, v);
                // The wanted triple is turned into a table code directly, with no step through
                // RGB. Since the error is taken from the entry found, any coarseness of the code
                // is diffused as well.
                const uint8_t index = palette->YUVInverseTable[YUVToYUVCode(y, u, v)];
                const uint32_t p = palette->Entry(index);
                out[0] = index;
                YUVErrors(y, u, v, PaletteEntryRed(p), PaletteEntryGreen(p), PaletteEntryBlue(p), e);
            });
    }
};

// ---------------------------------------------------------------------------
// ColorRGB_8: three error channels, red, green and blue.
// ---------------------------------------------------------------------------

class RGBToRGB5DitherTranslator final : public DitherColorTranslator {
public:
    RGBToRGB5DitherTranslator() : DitherColorTranslator(ColorRGB_8, ColorRGB_5_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return DitherPixels<uint8_t, 3, uint16_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t wanted[3];
                // Each channel is corrected by its own accumulated error. With 250 in the source
                // and 320 accumulated, the sum is 260 and the wanted value stops at 255.
                for (int c = 0; c < 3; ++c)
                    wanted[c] = Clamp9(int16_t(in[c] + (a[c] >> 5)));
                out[0] = PackRGB5(wanted[0], wanted[1], wanted[2]);
                // The wanted values only choose the pixel: the error is the
                // source's own value minus what the pixel stands for.
                for (int c = 0; c < 3; ++c)
                    e[c] = in[c] - RGB5FieldValue(wanted[c]);
            });
    }
};

class RGBToRGBIndexDitherTranslator final : public IndexedDitherColorTranslator {
public:
    RGBToRGBIndexDitherTranslator() : IndexedDitherColorTranslator(ColorRGB_8, ColorRGB_Index_Dither) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        const Palette* palette = mDestinationPalette;
        if (!palette || !palette->RGBInverseTable || !palette->HasEntries()) return kTranslatorNoPalette;
        return DitherPixels<uint8_t, 3, uint8_t, 1, 3>(
            s, d, mErrorView, mCarryView, mWorkView,
            [palette](const int32_t* in, const int32_t* a, int32_t* out, int32_t* e) {
                int32_t wanted[3];
                for (int c = 0; c < 3; ++c)
                    wanted[c] = Clamp9(int16_t(in[c] + (a[c] >> 5)));
                // The casts to uint8_t lose nothing only because the three values have just been
                // clamped; an unclamped 260 would wrap to 4 and select a dark entry.
                const uint8_t index = palette->RGBInverseTable[RGBToRGBCode(
                    uint8_t(wanted[0]), uint8_t(wanted[1]), uint8_t(wanted[2]))];
                const uint32_t p = palette->Entry(index);
                out[0] = index;
                // Here the error starts from the corrected value, unlike in
                // RGBToRGB5DitherTranslator, which starts from the source. For a source of 100, a
                // correction of 3 and an entry of 96, this passes on 7, where the other rule would
                // give 4.
                e[0] = wanted[0] - PaletteEntryRed(p);
                e[1] = wanted[1] - PaletteEntryGreen(p);
                e[2] = wanted[2] - PaletteEntryBlue(p);
            });
    }
};

} // namespace

namespace internal {

// Each call makes a new object for the caller, because a dithering translator holds the error
// views of its job and two jobs must not share them. The result is null when memory runs out.
ColorTranslator* NewNone9ToRGB5DitherTranslator() {
    return new (std::nothrow) None9ToRGB5DitherTranslator;
}
ColorTranslator* NewGray8ToRGB5DitherTranslator() {
    return new (std::nothrow) Gray8ToRGB5DitherTranslator;
}
ColorTranslator* NewGray12ToRGB5DitherTranslator() {
    return new (std::nothrow) Gray12ToRGB5DitherTranslator;
}
ColorTranslator* NewGray16ToRGB5DitherTranslator() {
    return new (std::nothrow) Gray16ToRGB5DitherTranslator;
}
// DoCopy of the object made here returns kTranslatorNoPalette while the destination palette, its
// grey inverse table or its entries are absent.
ColorTranslator* NewNone9ToRGBIndexDitherTranslator() {
    return new (std::nothrow) None9ToRGBIndexDitherTranslator;
}
ColorTranslator* NewGray8ToRGBIndexDitherTranslator() {
    return new (std::nothrow) Gray8ToRGBIndexDitherTranslator;
}
ColorTranslator* NewGray12ToRGBIndexDitherTranslator() {
    return new (std::nothrow) Gray12ToRGBIndexDitherTranslator;
}
ColorTranslator* NewGray16ToRGBIndexDitherTranslator() {
    return new (std::nothrow) Gray16ToRGBIndexDitherTranslator;
}
ColorTranslator* NewYUV8ToRGB5DitherTranslator() {
    return new (std::nothrow) YUV8ToRGB5DitherTranslator;
}
// Needs a destination palette with the YUV inverse table; its RGB counterpart below needs the RGB
// one.
ColorTranslator* NewYUV8ToRGBIndexDitherTranslator() {
    return new (std::nothrow) YUV8ToRGBIndexDitherTranslator;
}
ColorTranslator* NewRGBToRGB5DitherTranslator() {
    return new (std::nothrow) RGBToRGB5DitherTranslator;
}
ColorTranslator* NewRGBToRGBIndexDitherTranslator() {
    return new (std::nothrow) RGBToRGBIndexDitherTranslator;
}

} // namespace internal

} // namespace stng
