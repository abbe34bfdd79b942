// Translators from the YUV working formats back into what the caller asked
// for: grey, 8-bit RGB, ColorRGB_5 or a palette index from ColorYUVequal_8,
// and 16-bit RGB from ColorYUVequal_16 and ColorYUVequal_17.
// YUV8ToRGBTranslator and YUV16ToRGB16Translator are the last step of every
// plain scaling of an RGB image.

#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"
#include "stng_core/translate_kernels.h"

namespace stng {

namespace {

using internal::ConvertPixels;

using internal::Shared;

// Grey is the luminance; U and V are not read.
class YUV8ToGray8Translator final : public ColorTranslator {
public:
    YUV8ToGray8Translator() : ColorTranslator(ColorYUVequal_8, ColorGray_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // One source sample per pixel is declared although the format has three. This relies on Y
        // being the first sample of the pixel.
        return ConvertPixels<uint8_t, 1, uint8_t, 1>(s, d,
                                                     [](const int32_t* in, int32_t* out) { out[0] = in[0]; });
    }
};

class YUV8ToGray12Translator final : public ColorTranslator {
public:
    YUV8ToGray12Translator() : ColorTranslator(ColorYUVequal_8, ColorGray_12) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Y is already an 8-bit value, so it is widened without clamping.
        return ConvertPixels<uint8_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To12(in[0]); });
    }
};

class YUV8ToGray16Translator final : public ColorTranslator {
public:
    YUV8ToGray16Translator() : ColorTranslator(ColorYUVequal_8, ColorGray_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The stored samples are 16 bits wide but take at most 256 distinct values, one for each
        // possible Y.
        return ConvertPixels<uint8_t, 1, uint16_t, 1>(
            s, d, [](const int32_t* in, int32_t* out) { out[0] = Widen8To16(in[0]); });
    }
};

class YUV8ToRGBTranslator final : public ColorTranslator {
public:
    YUV8ToRGBTranslator() : ColorTranslator(ColorYUVequal_8, ColorRGB_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The scalar lambda and the kernel must give the same colours, so they have to be changed
        // together.
        return ConvertPixels<uint8_t, 3, uint8_t, 3>(
            s, d,
            [](const int32_t* in, int32_t* out) {
                // The samples are taken in the order Y, U, V, the order in which WriteYUVValue
                // stores them on the way in.
                const RGBValue c = EqualYUV8ToRGB(in[0], in[1], in[2]);
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            },
            VectorRows<kernels::YUV8ToRGB8Row>{});
    }
};

class YUV8ToRGB5Translator final : public ColorTranslator {
public:
    YUV8ToRGB5Translator() : ColorTranslator(ColorYUVequal_8, ColorRGB_5) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The colour is rebuilt as 8-bit RGB and only then packed, so this gives the same word as
        // converting to ColorRGB_8 and packing that with PackRGB5.
        return ConvertPixels<uint8_t, 3, uint16_t, 1>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = EqualYUV8ToRGB(in[0], in[1], in[2]);
            out[0] = PackRGB5(c.r, c.g, c.b);
        });
    }
};

// The nearest palette entry by YUV code: the top six bits of Y and the
// differences as 5-bit two's-complement slices.
class YUV8ToRGBIndexTranslator final : public IndexedColorTranslator {
public:
    YUV8ToRGBIndexTranslator() : IndexedColorTranslator(ColorYUVequal_8, ColorRGB_Index) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // This has to be the YUV table. The RGB table is indexed by a different code, so using it
        // here would still yield indices, but for the wrong colours.
        const uint8_t* table = mDestinationPalette ? mDestinationPalette->YUVInverseTable : nullptr;
        // Checked ahead of the pixel loop, so the lambda can index the table without a test and a
        // failed call writes nothing.
        if (!table) return kTranslatorNoPalette;
        return ConvertPixels<uint8_t, 3, uint8_t, 1>(s, d, [table](const int32_t* in, int32_t* out) {
            // YUVToYUVCode takes signed differences, as in the ColorYUVequal_9 translators, so the
            // stored bytes are expanded first. Y goes in directly because a byte is already within
            // 0 to 255. Six bits of Y and five of each difference address 65536 entries.
            out[0] = table[YUVToYUVCode(in[0], ExpandChroma8(in[1]), ExpandChroma8(in[2]))];
        });
    }
};

class YUV16ToRGB16Translator final : public ColorTranslator {
public:
    YUV16ToRGB16Translator() : ColorTranslator(ColorYUVequal_16, ColorRGB_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // Paired with a kernel like the 8-bit version, and the same rule applies: both forms have
        // to stay in step.
        return ConvertPixels<uint16_t, 3, uint16_t, 3>(
            s, d,
            [](const int32_t* in, int32_t* out) {
                // The same RGBValue type carries 8-bit and 16-bit channels, so its range depends
                // on the function that filled it.
                const RGBValue c = EqualYUV16ToRGB16(in[0], in[1], in[2]);
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            },
            VectorRows<kernels::YUV16ToRGB16Row>{});
    }
};

// The differences are held whole, so they enter as they are.
class YUV17ToRGB16Translator final : public ColorTranslator {
public:
    YUV17ToRGB16Translator() : ColorTranslator(ColorYUVequal_17, ColorRGB_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        // The source is read as int32_t, matching what RGB16ToYUV17Translator writes.
        // EqualYUVToRGB16 takes whole differences, whereas EqualYUV16ToRGB16 takes them in their
        // 16-bit stored form; the two are not interchangeable.
        return ConvertPixels<int32_t, 3, uint16_t, 3>(s, d, [](const int32_t* in, int32_t* out) {
            const RGBValue c = EqualYUVToRGB16(in[0], in[1], in[2]);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        });
    }
};

} // namespace

namespace internal {

// These translators keep nothing between calls, so the pointer refers to a shared object that the
// caller must not delete.
ColorTranslator* GetYUV8ToGray8Translator() {
    return Shared<YUV8ToGray8Translator>();
}
ColorTranslator* GetYUV8ToGray12Translator() {
    return Shared<YUV8ToGray12Translator>();
}
ColorTranslator* GetYUV8ToGray16Translator() {
    return Shared<YUV8ToGray16Translator>();
}
ColorTranslator* GetYUV8ToRGB5Translator() {
    return Shared<YUV8ToRGB5Translator>();
}
ColorTranslator* GetYUV8ToRGBTranslator() {
    return Shared<YUV8ToRGBTranslator>();
}
ColorTranslator* GetYUV16ToRGB16Translator() {
    return Shared<YUV16ToRGB16Translator>();
}
ColorTranslator* GetYUV17ToRGB16Translator() {
    return Shared<YUV17ToRGB16Translator>();
}
// Allocated per caller because the destination palette belongs to the individual object. Null
// means that the allocation failed; otherwise the caller owns the translator.
ColorTranslator* NewYUV8ToRGBIndexTranslator() {
    return new (std::nothrow) YUV8ToRGBIndexTranslator;
}

} // namespace internal

} // namespace stng
