// Documents and layers: how long the preview waits for the first reduced
// level of a 50-megapixel layer, and how long duplicating a layer takes.
//
//   docbench [--benchmark_filter=REGEX]

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

#include "SXDoc.h"
#include "VXImageDataSource.h"
#include "benchstats.h"

namespace {

// 8660 x 5773: 50.0 megapixels.
constexpr int32_t kWidth = 8660, kHeight = 5773;

using benchstats::peakMiB;

// A photo-like image: smooth gradients with some fine structure, so the
// averaging does real work on every sample.
VXImageRef makePhoto(int32_t depth, int32_t planes) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, kWidth, kHeight}, depth, planes, kVXColorSpaceRGB,
                             planes == 4 ? 1 : 0, kVXImageInterleaved, &image);
    const int32_t bytes = depth == 16 ? 2 : 1;
    std::vector<uint8_t> row(size_t(kWidth) * size_t(planes) * size_t(bytes));
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const uint32_t v = uint32_t((x * (p + 1) + y * 3 + ((x ^ y) & 15)) & 0xFFFF);
                uint8_t* s = row.data() + (size_t(x) * size_t(planes) + size_t(p)) * size_t(bytes);
                if (bytes == 2)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v * 7);
                else
                    *s = uint8_t(v);
            }
        VXImageWrite2(image, VXRect{0, y, kWidth, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

VXImageRef photo(int32_t depth) {
    static VXImageRef eight = makePhoto(8, 3);
    static VXImageRef sixteen = makePhoto(16, 4);
    return depth == 16 ? sixteen : eight;
}

// A fresh data source over the layer image asks for one level: the wait of
// a preview that opens the photo at that magnification.
void BM_FirstMipLevel(benchmark::State& state) {
    const int32_t depth = int32_t(state.range(0)), level = int32_t(state.range(1));
    VXImageRef image = photo(depth);
    for (auto _ : state) {
        auto* source = new VXImageDataSource;
        source->initialize(VXImageDataSource::kKindLayer, nullptr, image);
        VXImageRef out = nullptr;
        if (source->GetImageAtLevel(level, 0, &out)) state.SkipWithError("level failed");
        benchmark::DoNotOptimize(out);
        VXImageRelease(out);
        source->Release();
    }
    state.counters["MP_in/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_FirstMipLevel)
    ->ArgsProduct({{8, 16}, {1, 3, 5}})
    ->ArgNames({"bits", "level"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The level after the one already made: what zooming out one stop costs.
void BM_NextMipLevel(benchmark::State& state) {
    VXImageRef image = photo(16);
    for (auto _ : state) {
        state.PauseTiming();
        auto* source = new VXImageDataSource;
        source->initialize(VXImageDataSource::kKindLayer, nullptr, image);
        VXImageRef first = nullptr;
        source->GetImageAtLevel(1, 0, &first);
        state.ResumeTiming();
        VXImageRef out = nullptr;
        source->GetImageAtLevel(2, 0, &out);
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        VXImageRelease(first);
        VXImageRelease(out);
        source->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextMipLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

SXDoc* makeDocument(int32_t masks) {
    auto* doc = new SXDoc;
    VXDocRef library =
        VXDocCreateWithParams(VXRect{0, 0, kWidth, kHeight}, kVXColorSpaceRGB, 16, 4, 0, 300, 300);
    doc->setDocument(library);
    VXDocRelease(library);
    int32_t id = 0;
    doc->createNewLayer(std::string("Photo"), -1, 0, photo(16), nullptr, &id);
    for (int32_t type = 0; type < masks; ++type) {
        int32_t maskId = 0;
        doc->ensureMask(id, type == 0 ? 0 : 2, nullptr, &maskId, false);
    }
    return doc;
}

// Duplicating a 50-megapixel 16-bit layer (pixels shared until written; mask
// images copied), optionally with the first write that unshares the pixels.
void BM_DuplicateLayer(benchmark::State& state) {
    const int32_t masks = int32_t(state.range(0));
    const bool write = state.range(1) != 0;
    SXDoc* doc = makeDocument(masks);
    const int32_t source = doc->layerIdAtIndex(0);
    for (auto _ : state) {
        int32_t copy = 0;
        if (doc->duplicateLayer(source, &copy)) state.SkipWithError("duplicate failed");
        if (write) {
            VXImageRef pixels = nullptr;
            doc->layerPixels(copy, 0, 1, &pixels);
            VXImageRelease(pixels);
        }
        state.PauseTiming();
        doc->deleteLayer(copy);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB();
    doc->Release();
}
BENCHMARK(BM_DuplicateLayer)
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->ArgNames({"masks", "firstWrite"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
