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
        return kTranslatorViewMismatch;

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

// A row kernel that does nothing: every column takes the rule.
struct NoRowKernel {
    int32_t operator()(const uint8_t* const*, ptrdiff_t, uint8_t* const*, ptrdiff_t, int32_t) const {
        return 0;
    }
};

// Per-pixel conversion: rule(in, out) with in[NS] the source channels
// 0..NS-1 and out[ND] the destination channels 0..ND-1 of one pixel.
// `rowKernel(in, inStep, out, outStep, columns)` may first convert the
// leading columns of a row (a vector loop that computes what the rule does)
// and returns how many it did; the rule does the rest.
template <typename S, int NS, typename D, int ND, typename Rule, typename RowKernel = NoRowKernel>
int32_t ConvertPixels(const ImageView& source, const ImageView& destination, Rule rule,
                      RowKernel rowKernel = {}) {
    const int32_t rows = CommonRows(source, destination);
    const int32_t columns = CommonColumns(source, destination);
    if (rows <= 0 || columns <= 0) return kStatusOK;
    if (!ViewCarries(source, NS, sizeof(S)) || !ViewCarries(destination, ND, sizeof(D)))
        return kTranslatorViewMismatch;

    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    const uint8_t* srow[NS];
    uint8_t* drow[ND];
    for (int k = 0; k < NS; ++k)
        srow[k] = source.ComponentAddress(uint16_t(k)) + sw.startOffset;
    for (int k = 0; k < ND; ++k)
        drow[k] = destination.ComponentAddress(uint16_t(k)) + dw.startOffset;

    // A cell's rows are short runs far apart in a large source, too short for
    // the processor's own prefetching to pick up: ask for a row a few rows
    // ahead while this one is converted (interleaved channels share one run,
    // planar ones have one each).
    constexpr int32_t kAhead = 4;
    const ptrdiff_t span = ptrdiff_t(columns) * sw.step;
    const int runs = sw.step >= ptrdiff_t(NS * sizeof(S)) ? 1 : NS;
    for (int32_t r = 0; r < rows; ++r) {
        if (r + kAhead < rows && span > 0) {
            for (int k = 0; k < runs; ++k) {
                const uint8_t* ahead = srow[k] + kAhead * sw.rowStride;
                for (ptrdiff_t o = 0; o < span; o += 64)
                    __builtin_prefetch(ahead + o);
            }
        }
        const int32_t done = rowKernel(srow, sw.step, drow, dw.step, columns);
        ptrdiff_t so = ptrdiff_t(done) * sw.step;
        ptrdiff_t dof = ptrdiff_t(done) * dw.step;
        for (int32_t c = done; c < columns; ++c, so += sw.step, dof += dw.step) {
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

// ---------------------------------------------------------------------------
// Error diffusion
// ---------------------------------------------------------------------------

// Error cells are signed 16-bit values in units of 1/32 of a sample step; all
// cell arithmetic wraps at 16 bits.
inline int32_t LoadCell(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreCell(uint8_t* p, int32_t value) {
    const int16_t v = int16_t(value);
    std::memcpy(p, &v, sizeof v);
}

// Whether `channels` error channels of 2-byte cells can be addressed for
// `columns` columns and `rows` rows of the view, plus `before` cells before
// its first column and `after` after its last, all inside the view's store.
inline bool ErrorViewCovers(const ImageView& view, uint32_t channels, int32_t columns, int32_t rows,
                            int32_t before, int32_t after) {
    const ImageStore* store = view.Storage();
    if (!store || store->ComponentSizeInBytes() != 2 || view.BytesPerPixel() < 2) return false;
    if (view.SamplesPerPixel() < channels || view.Width() < columns || view.Height() < rows) return false;
    const Rect& r = view.GetRect();
    for (uint32_t k = 0; k < channels; ++k) {
        const uint8_t* base = store->ComponentBase(view.Component(uint16_t(k)));
        if (!base) return false;
        const uint8_t* end =
            base + ptrdiff_t(store->ComponentLength(view.Component(uint16_t(k)))) * store->Increment();
        for (int32_t y : {r.top, r.top + rows - 1}) {
            const uint8_t* first = view.PixelAddress(uint16_t(k), r.left - before, y);
            const uint8_t* last = view.PixelAddress(uint16_t(k), r.left + columns - 1 + after, y);
            if (!first || !last || first < base || last + 2 > end) return false;
        }
    }
    return true;
}

// Error diffusion over one block. For every pixel, rule(in, a, out, e) gets
// the source channels in[NS] and the channels' error cells a[NC] (in 1/32),
// writes the destination channels out[ND] and the errors e[NC] (in sample
// steps) it leaves. Each error goes 12/32 right, 9/32 below, 5/32 below left;
// the saved error row feeds the block's first row, the error column its
// first column, and both are written back for the blocks after.
template <typename S, int NS, typename D, int ND, int NC, typename Rule>
int32_t DitherPixels(const ImageView& source, const ImageView& destination, const ImageView& errorRow,
                     const ImageView& errorColumn, const ImageView& workRow, Rule rule) {
    const int32_t rows = CommonRows(source, destination);
    const int32_t columns = CommonColumns(source, destination);
    if (rows <= 0 || columns <= 0) return kStatusOK;
    if (!ViewCarries(source, NS, sizeof(S)) || !ViewCarries(destination, ND, sizeof(D)))
        return kTranslatorViewMismatch;
    // The error state must cover the block: without it (views never set,
    // or made for a narrower or lower block) nothing is touched.
    if (!ErrorViewCovers(workRow, NC, columns, 1, 1, 1) || !ErrorViewCovers(errorRow, NC, columns, 1, 0, 0) ||
        !ErrorViewCovers(errorColumn, NC, 1, rows, 0, 0))
        return kTranslatorViewMismatch;

    const ImageView work = workRow.OffsetView(Rect{0, 0, 1, columns}, workRow.SamplesPerPixel());
    const ImageView saved = errorRow.OffsetView(Rect{0, 0, 1, columns}, errorRow.SamplesPerPixel());
    if (int32_t status = work.CopyFrom(saved)) return status;

    uint8_t* cell[NC];
    ptrdiff_t cellStep[NC];
    uint8_t* carry[NC];
    ptrdiff_t carryStride[NC];
    for (int c = 0; c < NC; ++c) {
        cell[c] = work.RowAddress(uint16_t(c), 0);
        cellStep[c] = work.BytesPerPixel();
        carry[c] = errorColumn.RowAddress(uint16_t(c), 0);
        carryStride[c] = errorColumn.RowStride();
    }
    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    const uint8_t* srow[NS];
    uint8_t* drow[ND];
    for (int k = 0; k < NS; ++k)
        srow[k] = source.ComponentAddress(uint16_t(k)) + sw.startOffset;
    for (int k = 0; k < ND; ++k)
        drow[k] = destination.ComponentAddress(uint16_t(k)) + dw.startOffset;

    for (int32_t r = 0; r < rows; ++r) {
        for (int c = 0; c < NC; ++c) {
            StoreCell(cell[c] + ptrdiff_t(columns) * cellStep[c], 0);
            uint8_t* first = cell[c];
            StoreCell(first, LoadCell(first) + LoadCell(carry[c] + ptrdiff_t(r) * carryStride[c]));
        }
        ptrdiff_t so = 0, dof = 0;
        for (int32_t i = 0; i < columns; ++i, so += sw.step, dof += dw.step) {
            int32_t in[NS], a[NC], out[ND], e[NC];
            for (int k = 0; k < NS; ++k)
                in[k] = LoadSample<S>(srow[k] + so);
            for (int c = 0; c < NC; ++c)
                a[c] = LoadCell(cell[c] + ptrdiff_t(i) * cellStep[c]);
            rule(in, a, out, e);
            for (int k = 0; k < ND; ++k)
                StoreSample<D>(drow[k] + dof, out[k]);
            for (int c = 0; c < NC; ++c) {
                uint8_t* here = cell[c] + ptrdiff_t(i) * cellStep[c];
                StoreCell(here, 9 * e[c]);
                StoreCell(here - cellStep[c], LoadCell(here - cellStep[c]) + 5 * e[c]);
                StoreCell(here + cellStep[c], LoadCell(here + cellStep[c]) + 12 * e[c]);
            }
        }
        for (int c = 0; c < NC; ++c)
            StoreCell(carry[c] + ptrdiff_t(r) * carryStride[c],
                      LoadCell(cell[c] + ptrdiff_t(columns) * cellStep[c]));
        for (int k = 0; k < NS; ++k)
            srow[k] += sw.rowStride;
        for (int k = 0; k < ND; ++k)
            drow[k] += dw.rowStride;
    }
    return saved.CopyFrom(work);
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

// translators_dither.cpp: into the dithering formats from the None9, Gray,
// YUV8 and RGB formats.
ColorTranslator* NewNone9ToRGB5DitherTranslator();
ColorTranslator* NewGray8ToRGB5DitherTranslator();
ColorTranslator* NewGray12ToRGB5DitherTranslator();
ColorTranslator* NewGray16ToRGB5DitherTranslator();
ColorTranslator* NewNone9ToRGBIndexDitherTranslator();
ColorTranslator* NewGray8ToRGBIndexDitherTranslator();
ColorTranslator* NewGray12ToRGBIndexDitherTranslator();
ColorTranslator* NewGray16ToRGBIndexDitherTranslator();
ColorTranslator* NewYUV8ToRGB5DitherTranslator();
ColorTranslator* NewYUV8ToRGBIndexDitherTranslator();
ColorTranslator* NewRGBToRGB5DitherTranslator();
ColorTranslator* NewRGBToRGBIndexDitherTranslator();

// translators_yuv9.cpp: from ColorYUVequal_9.
ColorTranslator* GetYUVToGray8Translator();
ColorTranslator* GetYUVToGray12Translator();
ColorTranslator* GetYUVToGray16Translator();
ColorTranslator* GetYUVToRGBTranslator();
ColorTranslator* GetYUVToRGB5Translator();
ColorTranslator* NewYUVToRGBIndexTranslator();
ColorTranslator* NewYUVToRGB5DitherTranslator();
ColorTranslator* NewYUVToRGBIndexDitherTranslator();

// translators_index.cpp: from ColorRGB_Index (and ColorRGB_Index_Dither).
ColorTranslator* NewRGBIndexToGray8Translator();
ColorTranslator* NewRGBIndexToGray12Translator();
ColorTranslator* NewRGBIndexToGray16Translator();
ColorTranslator* NewRGBIndexToYUV8Translator();
ColorTranslator* NewRGBIndexToYUVTranslator();
ColorTranslator* NewRGBIndexToRGBIndexTranslator();
ColorTranslator* NewRGBIndexToRGBIndexDitherTranslator();
ColorTranslator* NewRGBIndexToRGB5Translator();
ColorTranslator* NewRGBIndexToRGB5DitherTranslator();
ColorTranslator* NewRGBIndexToRGBTranslator();

// translators_cmyk.cpp: between CMYK, CMYK9D and NUVK.
ColorTranslator* GetNUVKToCMYKTranslator();
ColorTranslator* GetNUVK17ToCMYK16Translator();
ColorTranslator* GetCMYKToNUVKTranslator();
ColorTranslator* GetCMYK16ToNUVK17Translator();
ColorTranslator* GetCMYKToCMYK9DTranslator();
ColorTranslator* GetCMYK9DToCMYKTranslator();

} // namespace stng::internal
