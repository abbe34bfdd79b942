// Translators whose source is a None format (independent samples) or a grey
// format: the same-format copies the job uses whenever no colour conversion
// is needed (grey, CMYK and Lab images, extra planes), the changes of sample
// width and bias between the None formats, and grey into RGB, ColorRGB_5 or
// a palette index.

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"

namespace stng {

namespace {

using internal::ConvertChannels;
using internal::ConvertPixels;
using internal::Shared;

// ---------------------------------------------------------------------------
// Per-channel: every channel present in both views, sample by sample.
// ---------------------------------------------------------------------------

class None8ToNone8Translator final : public ColorTranslator {
public:
    None8ToNone8Translator() : ColorTranslator(ColorNone_8, ColorNone_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Values pass unchanged through the int32_t that the frame hands to the lambda, so the
        // copy is exact for all 256 levels.
        return ConvertChannels<uint8_t, uint8_t>(s, d, [](int32_t v) { return v; });
    }
};

class None8ToNone9Translator final : public ColorTranslator {
public:
    None8ToNone9Translator() : ColorTranslator(ColorNone_8, ColorNone_9) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The number is kept and only the container grows. An unsigned sample therefore fills just
        // the half of the None9 range from 0 to 255 and never yields a negative value.
        return ConvertChannels<uint8_t, int16_t>(s, d, [](int32_t v) { return v; });
    }
};

class None8ToNone12Translator final : public ColorTranslator {
public:
    None8ToNone12Translator() : ColorTranslator(ColorNone_8, ColorNone_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The sample has to be rescaled, not just stored in a wider type: 255 is full scale in 8
        // bits but only about a sixteenth of full scale in 12.
        return ConvertChannels<uint8_t, uint16_t>(s, d, [](int32_t v) { return Widen8To12(v); });
    }
};

class None8ToNone16Translator final : public ColorTranslator {
public:
    None8ToNone16Translator() : ColorTranslator(ColorNone_8, ColorNone_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Rescaled for the same reason as in the 12-bit case; 255 copied as it is would be nearly
        // black in 16 bits.
        return ConvertChannels<uint8_t, uint16_t>(s, d, [](int32_t v) { return Widen8To16(v); });
    }
};

// The biased value doubled; bit 6 repeats the top magnitude bit into the
// lost low bit so 255 reaches 255 (0 → -255, 128 → 0, 192 → 129).
class None8bias128ToNone9Translator final : public ColorTranslator {
public:
    None8bias128ToNone9Translator() : ColorTranslator(ColorNone_8bias128, ColorNone_9) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertChannels<uint8_t, int16_t>(s, d, [](int32_t v) { return ExpandChroma8(v); });
    }
};

class None9ToNone8Translator final : public ColorTranslator {
public:
    None9ToNone8Translator() : ColorTranslator(ColorNone_9, ColorNone_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Negative samples have no place in an unsigned byte. The clamp sends -40 to 0 and 300 to
        // 255, where plain narrowing would wrap them to 216 and 44.
        return ConvertChannels<int16_t, uint8_t>(s, d, [](int32_t v) { return Clamp9(v); });
    }
};

class None9ToNone8bias128Translator final : public ColorTranslator {
public:
    None9ToNone8bias128Translator() : ColorTranslator(ColorNone_9, ColorNone_8bias128) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Undoes the expansion of None8bias128ToNone9: halve, then add the bias. So -255 gives
        // -128 + 128 = 0, 0 gives 128, and 129 gives 64 + 128 = 192. The clamp matters for samples
        // outside ±255, such as 300, which would reach 278.
        return ConvertChannels<int16_t, uint8_t>(s, d, [](int32_t v) { return Clamp9((v >> 1) + 128); });
    }
};

class None9DToNone8Translator final : public ColorTranslator {
public:
    None9DToNone8Translator() : ColorTranslator(ColorNone_9double, ColorNone_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Samples carry twice their value, so they are halved before the clamp: 510 becomes 255.
        // In the other order 510 would first be cut to 255 and end as 127. An odd sample rounds
        // down, 301 to 150.
        return ConvertChannels<int16_t, uint8_t>(s, d, [](int32_t v) { return Clamp9(v >> 1); });
    }
};

class None16ToNone16Translator final : public ColorTranslator {
public:
    None16ToNone16Translator() : ColorTranslator(ColorNone_16, ColorNone_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The samples are read as unsigned, so 65535 stays positive in the int32_t in between and
        // is written back exactly.
        return ConvertChannels<uint16_t, uint16_t>(s, d, [](int32_t v) { return v; });
    }
};

class None16ToNone17Translator final : public ColorTranslator {
public:
    None16ToNone17Translator() : ColorTranslator(ColorNone_16, ColorNone_17) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // A 17-bit sample is a signed value stored in 32 bits, so 65535 keeps its value here; a
        // 16-bit signed container would turn it into -1.
        return ConvertChannels<uint16_t, int32_t>(s, d, [](int32_t v) { return v; });
    }
};

class None17ToNone16Translator final : public ColorTranslator {
public:
    None17ToNone16Translator() : ColorTranslator(ColorNone_17, ColorNone_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Bounds the value before it is narrowed to 16 bits. Without the clamp -1 would wrap to
        // 65535, and 65536 to 0, turning slight overshoots into the opposite extreme.
        return ConvertChannels<int32_t, uint16_t>(s, d, [](int32_t v) { return Clamp17(v); });
    }
};

// As None8bias128ToNone9, with bit 14 (0 → -65535, 32768 → 0, 65535 → 65535).
class None16bias32768ToNone17Translator final : public ColorTranslator {
public:
    None16bias32768ToNone17Translator() : ColorTranslator(ColorNone_16bias32768, ColorNone_17) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertChannels<uint16_t, int32_t>(s, d, [](int32_t v) { return ExpandChroma16(v); });
    }
};

class None17ToNone16bias32768Translator final : public ColorTranslator {
public:
    None17ToNone16bias32768Translator() : ColorTranslator(ColorNone_17, ColorNone_16bias32768) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The 16-bit form of None9ToNone8bias128: -65535 gives -32768 + 32768 = 0, 0 gives 32768
        // and 65535 gives 32767 + 32768 = 65535. A sample of 65536 would come to 65536, one too
        // many for the destination, hence the clamp.
        return ConvertChannels<int32_t, uint16_t>(s, d, [](int32_t v) { return Clamp17((v >> 1) + 32768); });
    }
};

class None17ToNone17Translator final : public ColorTranslator {
public:
    None17ToNone17Translator() : ColorTranslator(ColorNone_17, ColorNone_17) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // No clamp is applied, so samples outside the nominal 17-bit range are carried over as
        // they are and left to a later conversion to bound.
        return ConvertChannels<int32_t, int32_t>(s, d, [](int32_t v) { return v; });
    }
};

// ---------------------------------------------------------------------------
// Per-pixel: channel 0 of the source is a grey level.
// ---------------------------------------------------------------------------

// The grey level of a sample, by source format.
constexpr int32_t GrayOfNone9(int32_t s) {
    // None9 is signed and may overshoot, so the level is clamped here, before it is packed, copied
    // to three channels or used to look up a palette index.
    return Clamp9(s);
}
// Only 12 bits are defined; stray high bits must not reach other fields.
constexpr int32_t GrayOfGray12(int32_t s) {
    // For example 0x1ABC becomes 0x1AB after the shift and 0xAB after the mask.
    return (s >> 4) & 0xFF;
}
constexpr int32_t GrayOfGray16(int32_t s) {
    // No mask is needed: the source is read as uint16_t, so the shift leaves at most 255.
    return s >> 8;
}

// Grey into the three channels of RGB (8-bit).
template <typename S, int32_t (*Gray)(int32_t)> int32_t GrayToRGB(const ImageView& s, const ImageView& d) {
    // Gray is a template argument, not a function parameter, so the lambda can call it without
    // capturing anything. It has to return a level that fits 8 bits, as nothing after it limits
    // the value.
    return ConvertPixels<S, 1, uint8_t, 3>(
        s, d, [](const int32_t* in, int32_t* out) { out[0] = out[1] = out[2] = Gray(in[0]); });
}

// Grey into the three fields of ColorRGB_5.
template <typename S, int32_t (*Gray)(int32_t)>
int32_t GrayToRGB5Pixels(const ImageView& s, const ImageView& d) {
    // There is one output channel because GrayToRGB5 returns the whole packed 16-bit pixel, with
    // all three colour fields already in place.
    return ConvertPixels<S, 1, uint16_t, 1>(
        s, d, [](const int32_t* in, int32_t* out) { out[0] = GrayToRGB5(Gray(in[0])); });
}

// Used as the grey reader for 8-bit sources, whose samples are already levels from 0 to 255 and
// need neither a shift nor a clamp.
constexpr int32_t Identity(int32_t s) {
    return s;
}

class None9ToGray12Translator final : public ColorTranslator {
public:
    None9ToGray12Translator() : ColorTranslator(ColorNone_9, ColorGray_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The clamp comes before the widening because Widen8To12 takes an 8-bit level; a None9
        // sample of -5 has to become 0 first.
        return ConvertPixels<int16_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To12(Clamp9(in[0])); });
    }
};

class None9ToRGB5Translator final : public ColorTranslator {
public:
    None9ToRGB5Translator() : ColorTranslator(ColorNone_9, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // GrayOfNone9 does the clamping, so a negative sample gives a black pixel and not stray
        // bits across the packed fields.
        return GrayToRGB5Pixels<int16_t, GrayOfNone9>(s, d);
    }
};

class None9ToRGBTranslator final : public ColorTranslator {
public:
    None9ToRGBTranslator() : ColorTranslator(ColorNone_9, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return GrayToRGB<int16_t, GrayOfNone9>(s, d);
    }
};

class None17ToRGB16Translator final : public ColorTranslator {
public:
    None17ToRGB16Translator() : ColorTranslator(ColorNone_17, ColorRGB_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Goes straight from 17 to 16 bits, so the full precision is kept. The level is clamped
        // once and the same result is written to all three channels.
        return ConvertPixels<int32_t, 1, uint16_t, 3>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = out[1] = out[2] = Clamp17(in[0]); });
    }
};

class Gray8ToRGB5Translator final : public ColorTranslator {
public:
    Gray8ToRGB5Translator() : ColorTranslator(ColorGray_8, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The uint8_t source type is what makes Identity enough here; a wider sample type would
        // need a reader that brings it down to 8 bits.
        return GrayToRGB5Pixels<uint8_t, Identity>(s, d);
    }
};

class Gray8ToRGBTranslator final : public ColorTranslator {
public:
    Gray8ToRGBTranslator() : ColorTranslator(ColorGray_8, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return GrayToRGB<uint8_t, Identity>(s, d);
    }
};

class Gray12ToGray8Translator final : public ColorTranslator {
public:
    Gray12ToGray8Translator() : ColorTranslator(ColorGray_12, ColorGray_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The low four bits are cut off, not rounded: 0xABF and 0xAB0 both give 0xAB.
        return ConvertPixels<uint16_t, 1, uint8_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = GrayOfGray12(in[0]); });
    }
};

class Gray12ToGray16Translator final : public ColorTranslator {
public:
    Gray12ToGray16Translator() : ColorTranslator(ColorGray_12, ColorGray_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Only the low 12 bits are taken as the sample, so 0x1FFF is widened as 0xFFF. This is the
        // same rule as in GrayOfGray12, applied without losing the low four bits.
        return ConvertPixels<uint16_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen12To16(in[0] & 0xFFF); });
    }
};

class Gray12ToRGB5Translator final : public ColorTranslator {
public:
    Gray12ToRGB5Translator() : ColorTranslator(ColorGray_12, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return GrayToRGB5Pixels<uint16_t, GrayOfGray12>(s, d);
    }
};

class Gray12ToRGBTranslator final : public ColorTranslator {
public:
    Gray12ToRGBTranslator() : ColorTranslator(ColorGray_12, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The reader is what ties this to the 12-bit layout. Gray16 uses the same sample type, so
        // passing GrayOfGray16 here would still compile but give levels sixteen times too dark.
        return GrayToRGB<uint16_t, GrayOfGray12>(s, d);
    }
};

class Gray16ToGray8Translator final : public ColorTranslator {
public:
    Gray16ToGray8Translator() : ColorTranslator(ColorGray_16, ColorGray_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Keeps the high byte only, so 0x80FF gives 0x80.
        return ConvertPixels<uint16_t, 1, uint8_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = GrayOfGray16(in[0]); });
    }
};

class Gray16ToGray12Translator final : public ColorTranslator {
public:
    Gray16ToGray12Translator() : ColorTranslator(ColorGray_16, ColorGray_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The largest sample, 65535, gives 4095, so the result fits 12 bits without a mask or
        // clamp; 0xABCF gives 0xABC.
        return ConvertPixels<uint16_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = in[0] >> 4; });
    }
};

class Gray16ToRGB5Translator final : public ColorTranslator {
public:
    Gray16ToRGB5Translator() : ColorTranslator(ColorGray_16, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The level is first cut to 8 bits and then packed, so differences within the low byte of
        // a sample never reach the destination.
        return GrayToRGB5Pixels<uint16_t, GrayOfGray16>(s, d);
    }
};

class Gray16ToRGBTranslator final : public ColorTranslator {
public:
    Gray16ToRGBTranslator() : ColorTranslator(ColorGray_16, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return GrayToRGB<uint16_t, GrayOfGray16>(s, d);
    }
};

class Gray16ToRGB16Translator final : public ColorTranslator {
public:
    Gray16ToRGB16Translator() : ColorTranslator(ColorGray_16, ColorRGB_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The one grey to RGB path for 16-bit sources that keeps every bit; Gray16ToRGBTranslator
        // drops the low byte.
        return ConvertPixels<uint16_t, 1, uint16_t, 3>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = out[1] = out[2] = in[0]; });
    }
};

// ---------------------------------------------------------------------------
// Grey into a palette index: the nearest grey entry of the destination
// palette, from its grey inverse table.
// ---------------------------------------------------------------------------

template <typename S, int32_t (*Gray)(int32_t), int32_t Source>
class GrayToRGBIndexTranslator final : public IndexedColorTranslator {
public:
    // Derives from the indexed base, which supplies the palette members DoCopy reads. The
    // destination palette must be set before copying.
    GrayToRGBIndexTranslator() : IndexedColorTranslator(Source, ColorRGB_Index) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // One pointer covers both a missing palette and a palette without a grey table. The
        // entries are not checked, unlike in the dithering version, because only the table is read
        // here and no error is measured.
        const uint8_t* table = mDestinationPalette ? mDestinationPalette->GrayInverseTable : nullptr;
        if (!table) return kTranslatorNoPalette;
        // The mask keeps the subscript within 0 to 255 whatever the reader returns. The table
        // pointer is fetched once and captured by value, so the palette is not consulted again for
        // each pixel.
        return ConvertPixels<S, 1, uint8_t, 1>(
            s, d, [table](const int32_t* in, int32_t* out) { out[0] = table[Gray(in[0]) & 0xFF]; });
    }
};

using None9ToRGBIndexTranslator = GrayToRGBIndexTranslator<int16_t, GrayOfNone9, ColorNone_9>;
using Gray8ToRGBIndexTranslator = GrayToRGBIndexTranslator<uint8_t, Identity, ColorGray_8>;
using Gray12ToRGBIndexTranslator = GrayToRGBIndexTranslator<uint16_t, GrayOfGray12, ColorGray_12>;
using Gray16ToRGBIndexTranslator = GrayToRGBIndexTranslator<uint16_t, GrayOfGray16, ColorGray_16>;

} // namespace

namespace internal {

// The classes behind these Get functions declare no fields, and their DoCopy works only from the
// two views it is given. That is why they can go through Shared; a class that gains settings or
// buffers of its own must move to a New function instead.
ColorTranslator* GetNone8ToNone8Translator() {
    return Shared<None8ToNone8Translator>();
}
ColorTranslator* GetNone8ToNone9Translator() {
    return Shared<None8ToNone9Translator>();
}
ColorTranslator* GetNone8ToNone12Translator() {
    return Shared<None8ToNone12Translator>();
}
ColorTranslator* GetNone8ToNone16Translator() {
    return Shared<None8ToNone16Translator>();
}
ColorTranslator* GetNone8bias128ToNone9Translator() {
    return Shared<None8bias128ToNone9Translator>();
}
ColorTranslator* GetNone9ToNone8Translator() {
    return Shared<None9ToNone8Translator>();
}
ColorTranslator* GetNone9ToNone8bias128Translator() {
    return Shared<None9ToNone8bias128Translator>();
}
ColorTranslator* GetNone9DToNone8Translator() {
    return Shared<None9DToNone8Translator>();
}
ColorTranslator* GetNone16ToNone16Translator() {
    return Shared<None16ToNone16Translator>();
}
ColorTranslator* GetNone16ToNone17Translator() {
    return Shared<None16ToNone17Translator>();
}
ColorTranslator* GetNone17ToNone16Translator() {
    return Shared<None17ToNone16Translator>();
}
ColorTranslator* GetNone16bias32768ToNone17Translator() {
    return Shared<None16bias32768ToNone17Translator>();
}
ColorTranslator* GetNone17ToNone16bias32768Translator() {
    return Shared<None17ToNone16bias32768Translator>();
}
ColorTranslator* GetNone17ToNone17Translator() {
    return Shared<None17ToNone17Translator>();
}
// From here on the translators work on whole pixels and read channel 0 as the grey level, whereas
// those above convert each channel separately.
ColorTranslator* GetNone9ToGray12Translator() {
    return Shared<None9ToGray12Translator>();
}
ColorTranslator* GetNone9ToRGB5Translator() {
    return Shared<None9ToRGB5Translator>();
}
ColorTranslator* GetNone9ToRGBTranslator() {
    return Shared<None9ToRGBTranslator>();
}
ColorTranslator* GetNone17ToRGB16Translator() {
    return Shared<None17ToRGB16Translator>();
}
ColorTranslator* GetGray8ToRGB5Translator() {
    return Shared<Gray8ToRGB5Translator>();
}
ColorTranslator* GetGray8ToRGBTranslator() {
    return Shared<Gray8ToRGBTranslator>();
}
ColorTranslator* GetGray12ToGray8Translator() {
    return Shared<Gray12ToGray8Translator>();
}
ColorTranslator* GetGray12ToGray16Translator() {
    return Shared<Gray12ToGray16Translator>();
}
ColorTranslator* GetGray12ToRGB5Translator() {
    return Shared<Gray12ToRGB5Translator>();
}
ColorTranslator* GetGray12ToRGBTranslator() {
    return Shared<Gray12ToRGBTranslator>();
}
ColorTranslator* GetGray16ToGray8Translator() {
    return Shared<Gray16ToGray8Translator>();
}
ColorTranslator* GetGray16ToGray12Translator() {
    return Shared<Gray16ToGray12Translator>();
}
ColorTranslator* GetGray16ToRGB5Translator() {
    return Shared<Gray16ToRGB5Translator>();
}
ColorTranslator* GetGray16ToRGBTranslator() {
    return Shared<Gray16ToRGBTranslator>();
}
ColorTranslator* GetGray16ToRGB16Translator() {
    return Shared<Gray16ToRGB16Translator>();
}

// These are created anew for each caller and not shared, since the palette is state of the object:
// one job setting its palette would change the output of another. The result is null if the
// allocation fails.
ColorTranslator* NewNone9ToRGBIndexTranslator() {
    return new (std::nothrow) None9ToRGBIndexTranslator;
}
ColorTranslator* NewGray8ToRGBIndexTranslator() {
    return new (std::nothrow) Gray8ToRGBIndexTranslator;
}
ColorTranslator* NewGray12ToRGBIndexTranslator() {
    return new (std::nothrow) Gray12ToRGBIndexTranslator;
}
// As with the three above, DoCopy returns kTranslatorNoPalette until a destination palette with a
// grey inverse table is in place.
ColorTranslator* NewGray16ToRGBIndexTranslator() {
    return new (std::nothrow) Gray16ToRGBIndexTranslator;
}

} // namespace internal

} // namespace stng
