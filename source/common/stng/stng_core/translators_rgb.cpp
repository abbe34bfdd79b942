// Translators from the direct-colour RGB formats: packed ColorRGB_5, 8-bit
// ColorRGB_8 and 16-bit ColorRGB_16. RGBToYUV8Translator and
// RGB16ToYUV16Translator are the first step of every plain scaling of an RGB
// image; the others convert 8-bit RGB straight into grey, ColorRGB_5 or a
// palette index, or copy RGB unchanged.

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"
#include "stng_core/translate_kernels.h"

namespace stng {

namespace {

using internal::ConvertPixels;

using internal::Shared;

// The three fields of a ColorRGB_5 sample widened to 8 bits; bit 15 is ignored.
inline RGBValue ReadRGB5(int32_t p) {
    // The shifts bring bits 14 to 10, 9 to 5 and 4 to 0 down in turn, and the mask of 31 drops
    // whatever lies above each field. 0xFC00 and 0x7C00 therefore give the same fields, 31, 0 and
    // 0.
    return {Widen5To8(uint32_t(p >> 10) & 31), Widen5To8(uint32_t(p >> 5) & 31), Widen5To8(uint32_t(p) & 31)};
}

// Writes three full 32-bit values, so out must have room for three. The narrowing to the stored
// sample type is left to ConvertPixels, whose template arguments name that type.
inline void WriteYUVValue(const YUVValue& c, int32_t* out) {
    out[0] = c.y;
    out[1] = c.u;
    out[2] = c.v;
}

// ---------------------------------------------------------------------------
// From ColorRGB_5
// ---------------------------------------------------------------------------

class RGB5ToYUVTranslator final : public ColorTranslator {
public:
    RGB5ToYUVTranslator() : ColorTranslator(ColorRGB_5, ColorYUVequal_9) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The template arguments are source type, source samples per pixel, destination type and
        // destination samples per pixel. The destination must be signed 16-bit because a
        // difference of two 8-bit channels runs from -255 to 255, which no 8-bit type holds.
        return ConvertPixels<uint16_t, 1, int16_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = ReadRGB5(in[0]);
            WriteYUVValue(RGBToEqualYUV(c.r, c.g, c.b), out);
        });
    }
};

// Widens to 8-bit RGB first, so that the packed format shares its YUV arithmetic with ColorRGB_8.
class RGB5ToYUV8Translator final : public ColorTranslator {
public:
    RGB5ToYUV8Translator() : ColorTranslator(ColorRGB_5, ColorYUVequal_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The 511 possible differences are squeezed into the 256 codes of a byte here, so unlike
        // the ColorYUVequal_9 route this one cannot be undone exactly.
        return ConvertPixels<uint16_t, 1, uint8_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = ReadRGB5(in[0]);
            WriteYUVValue(RGBToEqualYUV8(c.r, c.g, c.b), out);
        });
    }
};

class RGB5ToRGBTranslator final : public ColorTranslator {
public:
    RGB5ToRGBTranslator() : ColorTranslator(ColorRGB_5, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // One packed word becomes three bytes. Each channel still has at most 32 distinct levels
        // afterwards, since widening adds no information.
        return ConvertPixels<uint16_t, 1, uint8_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = ReadRGB5(in[0]);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        });
    }
};

// ---------------------------------------------------------------------------
// From ColorRGB_8
// ---------------------------------------------------------------------------

class RGBToGray8Translator final : public ColorTranslator {
public:
    RGBToGray8Translator() : ColorTranslator(ColorRGB_8, ColorGray_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The lambda fills only out[0], matching the single destination sample named in the
        // template arguments.
        return ConvertPixels<uint8_t, 3, uint8_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = EqualY(in[0], in[1], in[2]); });
    }
};

class RGBToGray12Translator final : public ColorTranslator {
public:
    RGBToGray12Translator() : ColorTranslator(ColorRGB_8, ColorGray_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The luminance is found at 8 bits and then widened, so the 12-bit result has at most 256
        // distinct grey levels.
        return ConvertPixels<uint8_t, 3, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To12(EqualY(in[0], in[1], in[2])); });
    }
};

class RGBToGray16Translator final : public ColorTranslator {
public:
    RGBToGray16Translator() : ColorTranslator(ColorRGB_8, ColorGray_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // As for 12 bits, the widening comes after the luminance, which keeps the 8, 12 and 16-bit
        // greys of one colour derived from the same 8-bit value.
        return ConvertPixels<uint8_t, 3, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To16(EqualY(in[0], in[1], in[2])); });
    }
};

class RGBToYUVTranslator final : public ColorTranslator {
public:
    RGBToYUVTranslator() : ColorTranslator(ColorRGB_8, ColorYUVequal_9) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The differences are stored whole and signed. For red 255 with green and blue 0, U is 0 -
        // 255 = -255 and V is 0 - 0 = 0.
        return ConvertPixels<uint8_t, 3, int16_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            WriteYUVValue(RGBToEqualYUV(in[0], in[1], in[2]), out);
        });
    }
};

class RGBToYUV8Translator final : public ColorTranslator {
public:
    RGBToYUV8Translator() : ColorTranslator(ColorRGB_8, ColorYUVequal_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The lambda and the vector row kernel are two forms of one conversion. A change to the
        // arithmetic of one has to be made in the other as well, or the result would depend on
        // which of them handled a pixel.
        return ConvertPixels<uint8_t, 3, uint8_t, 3>(
            s, d,
            [](const int32_t* in, int32_t* out) { WriteYUVValue(RGBToEqualYUV8(in[0], in[1], in[2]), out); },
            VectorRows<kernels::RGB8ToYUV8Row>{});
    }
};

// The nearest palette entry by RGB code: six bits of green, five of red and
// blue.
class RGBToRGBIndexTranslator final : public IndexedColorTranslator {
public:
    RGBToRGBIndexTranslator() : IndexedColorTranslator(ColorRGB_8, ColorRGB_Index) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The palette is looked up at each call and not at construction, so a palette set on the
        // object later is the one used. A missing palette and a palette without an RGB table are
        // handled alike.
        const uint8_t* table = mDestinationPalette ? mDestinationPalette->RGBInverseTable : nullptr;
        // Returned before the conversion starts, so the destination is left unwritten.
        if (!table) return kTranslatorNoPalette;
        // Only the pointer is captured, so the palette's table has to stay alive until the call
        // returns.
        return ConvertPixels<uint8_t, 3, uint8_t, 1>(s, d, [table](const int32_t* in, int32_t* out) {
            // The samples were read as uint8_t, so the casts back from int32_t lose nothing. Six,
            // five and five bits make a 16-bit code, which means the table needs 65536 entries.
            out[0] = table[RGBToRGBCode(uint8_t(in[0]), uint8_t(in[1]), uint8_t(in[2]))];
        });
    }
};

class RGBToRGB5Translator final : public ColorTranslator {
public:
    RGBToRGB5Translator() : ColorTranslator(ColorRGB_8, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Three samples go into one 16-bit word. The bits that do not fit are dropped pixel by
        // pixel, with no error carried to neighbours.
        return ConvertPixels<uint8_t, 3, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = PackRGB5(in[0], in[1], in[2]); });
    }
};

// Copies the three colour channels, whatever else the views carry.
template <typename T, int32_t Format> class RGBCopyTranslator final : public ColorTranslator {
public:
    // Format serves as both source and destination. T has to be the sample type of that format,
    // and nothing here checks the pairing, so new aliases must match the two by hand.
    RGBCopyTranslator() : ColorTranslator(Format, Format) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Samples pass through int32_t, which holds the full range of both uint8_t and uint16_t,
        // so values come out unchanged.
        return ConvertPixels<T, 3, T, 3>(s, d, [](const int32_t* in, int32_t* out) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        });
    }
};

using RGBToRGBTranslator = RGBCopyTranslator<uint8_t, ColorRGB_8>;
using RGB16ToRGB16Translator = RGBCopyTranslator<uint16_t, ColorRGB_16>;

// ---------------------------------------------------------------------------
// From ColorRGB_16
// ---------------------------------------------------------------------------

class RGB16ToYUV16Translator final : public ColorTranslator {
public:
    RGB16ToYUV16Translator() : ColorTranslator(ColorRGB_16, ColorYUVequal_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // A difference of two 16-bit channels needs 17 bits with its sign, so storing it in
        // uint16_t costs precision. The kernel has to agree with the lambda here too.
        return ConvertPixels<uint16_t, 3, uint16_t, 3>(
            s, d,
            [](const int32_t* in, int32_t* out) { WriteYUVValue(RGBToEqualYUV16(in[0], in[1], in[2]), out); },
            VectorRows<kernels::RGB16ToYUV16Row>{});
    }
};

class RGB16ToYUV17Translator final : public ColorTranslator {
public:
    RGB16ToYUV17Translator() : ColorTranslator(ColorRGB_16, ColorYUVequal_17) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // int32_t keeps the 17-bit signed differences whole: red 65535 with no green gives U =
        // -65535, which would not fit in int16_t. RGBToEqualYUV is the same function that the
        // 8-bit route uses.
        return ConvertPixels<uint16_t, 3, int32_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            WriteYUVValue(RGBToEqualYUV(in[0], in[1], in[2]), out);
        });
    }
};

} // namespace

namespace internal {

// The translators handed out through Shared add no fields of their own and their DoCopy works from
// its arguments, so one object can serve many callers. A class that gains per-call or per-caller
// state must move to a New function instead.
ColorTranslator* GetRGB5ToYUVTranslator() {
    return Shared<RGB5ToYUVTranslator>();
}
ColorTranslator* GetRGB5ToYUV8Translator() {
    return Shared<RGB5ToYUV8Translator>();
}
ColorTranslator* GetRGB5ToRGBTranslator() {
    return Shared<RGB5ToRGBTranslator>();
}
ColorTranslator* GetRGBToGray8Translator() {
    return Shared<RGBToGray8Translator>();
}
ColorTranslator* GetRGBToGray12Translator() {
    return Shared<RGBToGray12Translator>();
}
ColorTranslator* GetRGBToGray16Translator() {
    return Shared<RGBToGray16Translator>();
}
ColorTranslator* GetRGBToYUVTranslator() {
    return Shared<RGBToYUVTranslator>();
}
ColorTranslator* GetRGBToYUV8Translator() {
    return Shared<RGBToYUV8Translator>();
}
ColorTranslator* GetRGBToRGB5Translator() {
    return Shared<RGBToRGB5Translator>();
}
ColorTranslator* GetRGBToRGBTranslator() {
    return Shared<RGBToRGBTranslator>();
}
ColorTranslator* GetRGB16ToRGB16Translator() {
    return Shared<RGB16ToRGB16Translator>();
}
ColorTranslator* GetRGB16ToYUV16Translator() {
    return Shared<RGB16ToYUV16Translator>();
}
ColorTranslator* GetRGB16ToYUV17Translator() {
    return Shared<RGB16ToYUV17Translator>();
}
// Makes a separate object for each call because the translator depends on its own destination
// palette, and two callers may use different ones. The caller owns the result and has to check for
// null, which is what the nothrow form gives when memory runs out.
ColorTranslator* NewRGBToRGBIndexTranslator() {
    return new (std::nothrow) RGBToRGBIndexTranslator;
}

} // namespace internal

} // namespace stng
