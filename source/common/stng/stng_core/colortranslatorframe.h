#pragma once
// The pixel loops every colour translator is built from (private to the
// translator sources). A translator's rule is a small lambda; the loops hold
// the addresses and steps of each channel, so no virtual call and no branch
// on the format happens inside a row.
//
// Two shapes:
//  - ConvertChannels: per channel, for every channel present in both views,
//    each source sample through the rule into the same channel (the
//    None-to-None family and the same-format copies);
//  - ConvertPixels: per pixel, the source channels of the source's colour
//    model into the destination channels of the destination's.
//
// Both refuse, before touching memory, views that lack a channel the rule
// reads or writes or whose samples are narrower or wider than the rule's
// types, so a mis-built view can never make a translator read or write
// outside its store.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stng_core/colorformat.h"
#include "stng_core/imageview.h"

namespace stng::internal {

template <typename T> inline int32_t LoadSample(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v); // client rows need not be aligned
    return int32_t(v);
}

template <typename T> inline void StoreSample(uint8_t* p, int32_t value) {
    const T v = T(value); // truncated to the sample width
    std::memcpy(p, &v, sizeof v);
}

// Whether the view can carry `channels` samples of `bytes` bytes per pixel.
inline bool ViewCarries(const ImageView& view, uint32_t channels, size_t bytes) {
    if (view.SamplesPerPixel() < channels) return false;
    if (view.ComponentSizeInBytes() != bytes || view.BytesPerPixel() < bytes) return false;
    for (uint32_t k = 0; k < channels; ++k)
        if (!view.ComponentAddress(uint16_t(k))) return false;
    return true;
}

// Rows and columns both views share (the source's, unless a caller handed
// DoCopy a smaller destination).
inline int32_t CommonRows(const ImageView& s, const ImageView& d) {
    return std::min(s.Height(), d.Height());
}
inline int32_t CommonColumns(const ImageView& s, const ImageView& d) {
    return std::min(s.Width(), d.Width());
}

// Per-channel conversion: d = rule(s) for every sample of every channel
// present in both views. S and D are the sample types as read and written
// (signed types for the signed working formats).
template <typename S, typename D, typename Rule>
int32_t ConvertChannels(const ImageView& source, const ImageView& destination, Rule rule) {
    const int32_t rows = CommonRows(source, destination);
    const int32_t columns = CommonColumns(source, destination);
    const uint32_t channels = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    if (rows <= 0 || columns <= 0 || channels == 0) return kStatusOK;
    if (!ViewCarries(source, channels, sizeof(S)) || !ViewCarries(destination, channels, sizeof(D)))
        return STNG_FAIL(kTranslatorViewMismatch);

    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    for (uint32_t k = 0; k < channels; ++k) {
        const uint8_t* srow = source.ComponentAddress(uint16_t(k)) + sw.startOffset;
        uint8_t* drow = destination.ComponentAddress(uint16_t(k)) + dw.startOffset;
        for (int32_t r = 0; r < rows; ++r, srow += sw.rowStride, drow += dw.rowStride) {
            const uint8_t* sp = srow;
            uint8_t* dp = drow;
            for (int32_t c = 0; c < columns; ++c, sp += sw.step, dp += dw.step)
                StoreSample<D>(dp, rule(LoadSample<S>(sp)));
        }
    }
    return kStatusOK;
}

// Per-pixel conversion: rule(in, out) with in[NS] the source channels
// 0..NS-1 and out[ND] the destination channels 0..ND-1 of one pixel.
template <typename S, int NS, typename D, int ND, typename Rule>
int32_t ConvertPixels(const ImageView& source, const ImageView& destination, Rule rule) {
    const int32_t rows = CommonRows(source, destination);
    const int32_t columns = CommonColumns(source, destination);
    if (rows <= 0 || columns <= 0) return kStatusOK;
    if (!ViewCarries(source, NS, sizeof(S)) || !ViewCarries(destination, ND, sizeof(D)))
        return STNG_FAIL(kTranslatorViewMismatch);

    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    const uint8_t* srow[NS];
    uint8_t* drow[ND];
    for (int k = 0; k < NS; ++k)
        srow[k] = source.ComponentAddress(uint16_t(k)) + sw.startOffset;
    for (int k = 0; k < ND; ++k)
        drow[k] = destination.ComponentAddress(uint16_t(k)) + dw.startOffset;

    for (int32_t r = 0; r < rows; ++r) {
        ptrdiff_t so = 0;
        ptrdiff_t dof = 0;
        for (int32_t c = 0; c < columns; ++c, so += sw.step, dof += dw.step) {
            int32_t in[NS];
            int32_t out[ND];
            for (int k = 0; k < NS; ++k)
                in[k] = LoadSample<S>(srow[k] + so);
            rule(in, out);
            for (int k = 0; k < ND; ++k)
                StoreSample<D>(drow[k] + dof, out[k]);
        }
        for (int k = 0; k < NS; ++k)
            srow[k] += sw.rowStride;
        for (int k = 0; k < ND; ++k)
            drow[k] += dw.rowStride;
    }
    return kStatusOK;
}

// The one shared instance of a stateless translator class.
template <typename T> ColorTranslator* Shared() {
    static T instance;
    return &instance;
}

// ---------------------------------------------------------------------------
// Translator instances, by class. Get… hands out the shared instance of a
// stateless class; New… makes an instance for one caller (null when memory
// is short). Defined in the family sources; the selection table in
// colorformat.cpp is their only user.
// ---------------------------------------------------------------------------

// translators_gray.cpp: from the None and Gray formats.
ColorTranslator* GetNone8ToNone8Translator();
ColorTranslator* GetNone8ToNone9Translator();
ColorTranslator* GetNone8ToNone12Translator();
ColorTranslator* GetNone8ToNone16Translator();
ColorTranslator* GetNone8bias128ToNone9Translator();
ColorTranslator* GetNone9ToNone8Translator();
ColorTranslator* GetNone9ToNone8bias128Translator();
ColorTranslator* GetNone9DToNone8Translator();
ColorTranslator* GetNone16ToNone16Translator();
ColorTranslator* GetNone16ToNone17Translator();
ColorTranslator* GetNone17ToNone16Translator();
ColorTranslator* GetNone16bias32768ToNone17Translator();
ColorTranslator* GetNone17ToNone16bias32768Translator();
ColorTranslator* GetNone17ToNone17Translator();
ColorTranslator* GetNone9ToGray12Translator();
ColorTranslator* GetNone9ToRGB5Translator();
ColorTranslator* GetNone9ToRGBTranslator();
ColorTranslator* GetNone17ToRGB16Translator();
ColorTranslator* GetGray8ToRGB5Translator();
ColorTranslator* GetGray8ToRGBTranslator();
ColorTranslator* GetGray12ToGray8Translator();
ColorTranslator* GetGray12ToGray16Translator();
ColorTranslator* GetGray12ToRGB5Translator();
ColorTranslator* GetGray12ToRGBTranslator();
ColorTranslator* GetGray16ToGray8Translator();
ColorTranslator* GetGray16ToGray12Translator();
ColorTranslator* GetGray16ToRGB5Translator();
ColorTranslator* GetGray16ToRGBTranslator();
ColorTranslator* GetGray16ToRGB16Translator();
ColorTranslator* NewNone9ToRGBIndexTranslator();
ColorTranslator* NewGray8ToRGBIndexTranslator();
ColorTranslator* NewGray12ToRGBIndexTranslator();
ColorTranslator* NewGray16ToRGBIndexTranslator();

// translators_yuv.cpp: from ColorYUVequal_8, ColorYUVequal_16 and ColorYUVequal_17.
ColorTranslator* GetYUV8ToGray8Translator();
ColorTranslator* GetYUV8ToGray12Translator();
ColorTranslator* GetYUV8ToGray16Translator();
ColorTranslator* GetYUV8ToRGB5Translator();
ColorTranslator* GetYUV8ToRGBTranslator();
ColorTranslator* GetYUV16ToRGB16Translator();
ColorTranslator* GetYUV17ToRGB16Translator();
ColorTranslator* NewYUV8ToRGBIndexTranslator();

// translators_rgb.cpp: from ColorRGB_5, ColorRGB_8 and ColorRGB_16.
ColorTranslator* GetRGB5ToYUVTranslator();
ColorTranslator* GetRGB5ToYUV8Translator();
ColorTranslator* GetRGB5ToRGBTranslator();
ColorTranslator* GetRGBToGray8Translator();
ColorTranslator* GetRGBToGray12Translator();
ColorTranslator* GetRGBToGray16Translator();
ColorTranslator* GetRGBToYUVTranslator();
ColorTranslator* GetRGBToYUV8Translator();
ColorTranslator* GetRGBToRGB5Translator();
ColorTranslator* GetRGBToRGBTranslator();
ColorTranslator* GetRGB16ToRGB16Translator();
ColorTranslator* GetRGB16ToYUV16Translator();
ColorTranslator* GetRGB16ToYUV17Translator();
ColorTranslator* NewRGBToRGBIndexTranslator();

} // namespace stng::internal
