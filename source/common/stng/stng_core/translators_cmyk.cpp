// Translators between the ink layouts: CMYK with 8-bit or 16-bit inks; NUVK
// (ColorYUVKequal_9 and ColorYUVKequal_17), the equal-weight transform of
// cyan, magenta and yellow with black held relative to their luminance
// (N = K − L, U = M − C, V = M − Y, with L = (C + 2M + Y + 3) >> 2); and
// CMYK9D (ColorCMYK_9double), the three coloured inks as they are and black
// doubled, in 2-byte samples. Conversions back are exact while nothing
// saturates. Also the null translator.

#include "stng_core/colorformat.h"
#include "stng_core/colortranslatorframe.h"

namespace stng {

namespace {

using internal::ConvertPixels;
using internal::Shared;

class CMYKToNUVKTranslator final : public ColorTranslator {
public:
    CMYKToNUVKTranslator() : ColorTranslator(ColorCMYK_8, ColorYUVKequal_9) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<uint8_t, 4, int16_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            out[0] = in[3] - EqualY(in[0], in[1], in[2]);
            out[1] = in[1] - in[0];
            out[2] = in[1] - in[2];
            out[3] = in[3];
        });
    }
};

class CMYK16ToNUVK17Translator final : public ColorTranslator {
public:
    CMYK16ToNUVK17Translator() : ColorTranslator(ColorCMYK_16, ColorYUVKequal_17) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<uint16_t, 4, int32_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            out[0] = in[3] - EqualY(in[0], in[1], in[2]);
            out[1] = in[1] - in[0];
            out[2] = in[1] - in[2];
            out[3] = in[3];
        });
    }
};

// k = Clamp9(K); L = Clamp9(k − N); m = Clamp9((v + 4L + u) >> 2) with u, v
// the clamped differences; c = Clamp9(m − u), y = Clamp9(m − v).
class NUVKToCMYKTranslator final : public ColorTranslator {
public:
    NUVKToCMYKTranslator() : ColorTranslator(ColorYUVKequal_9, ColorCMYK_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<int16_t, 4, uint8_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            const int32_t k = Clamp9(in[3]);
            const int32_t u = ClampSigned9(in[1]), v = ClampSigned9(in[2]);
            const int32_t l = Clamp9(int16_t(k - in[0]));
            const int32_t m = Clamp9((v + 4 * l + u) >> 2);
            out[0] = Clamp9(m - u);
            out[1] = m;
            out[2] = Clamp9(m - v);
            out[3] = k;
        });
    }
};

class NUVK17ToCMYK16Translator final : public ColorTranslator {
public:
    NUVK17ToCMYK16Translator() : ColorTranslator(ColorYUVKequal_17, ColorCMYK_16) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<int32_t, 4, uint16_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            const int32_t k = Clamp17(in[3]);
            const int32_t u = ClampSigned17(in[1]), v = ClampSigned17(in[2]);
            // In 64 bits: a wild 32-bit sample must not overflow the difference.
            const int32_t l = Clamp17(int32_t(int64_t(k) - in[0]));
            const int32_t m = Clamp17((v + 4 * l + u) >> 2);
            out[0] = Clamp17(m - u);
            out[1] = m;
            out[2] = Clamp17(m - v);
            out[3] = k;
        });
    }
};

class CMYKToCMYK9DTranslator final : public ColorTranslator {
public:
    CMYKToCMYK9DTranslator() : ColorTranslator(ColorCMYK_8, ColorCMYK_9double) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<uint8_t, 4, uint16_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 2 * in[3];
        });
    }
};

// The samples read as signed 16-bit values: undershoot gives 0, overshoot 255.
class CMYK9DToCMYKTranslator final : public ColorTranslator {
public:
    CMYK9DToCMYKTranslator() : ColorTranslator(ColorCMYK_9double, ColorCMYK_8) {}
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        return ConvertPixels<int16_t, 4, uint8_t, 4>(s, d, [](const int32_t* in, int32_t* out) {
            out[0] = Clamp9(in[0]);
            out[1] = Clamp9(in[1]);
            out[2] = Clamp9(in[2]);
            out[3] = Clamp9(in[3] >> 1);
        });
    }
};

} // namespace

ColorTranslator* GetNullColorTranslator() {
    return Shared<NullColorTranslator>();
}

namespace internal {

ColorTranslator* GetNUVKToCMYKTranslator() {
    return Shared<NUVKToCMYKTranslator>();
}
ColorTranslator* GetNUVK17ToCMYK16Translator() {
    return Shared<NUVK17ToCMYK16Translator>();
}
ColorTranslator* GetCMYKToNUVKTranslator() {
    return Shared<CMYKToNUVKTranslator>();
}
ColorTranslator* GetCMYK16ToNUVK17Translator() {
    return Shared<CMYK16ToNUVK17Translator>();
}
ColorTranslator* GetCMYKToCMYK9DTranslator() {
    return Shared<CMYKToCMYK9DTranslator>();
}
ColorTranslator* GetCMYK9DToCMYKTranslator() {
    return Shared<CMYK9DToCMYKTranslator>();
}

} // namespace internal

} // namespace stng
