#pragma once
// Helpers of the engine tests: sample access by width, interleaved test
// images, PPM/PGM files, golden references and one resize through the handle
// interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scale_api.h"
#include "scale_job.h"
#include "scale_manager.h"

namespace zoomtest {

// One engine sample of 1, 2 or 4 bytes at p (any alignment): unsigned for 1
// and 2 bytes, signed for 4.
inline int64_t LoadSampleBytes(const uint8_t* p, uint16_t bytes) {
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}
// Stores the value cut to the sample's width.
inline void StoreSampleBytes(uint8_t* p, uint16_t bytes, int64_t value) {
    switch (bytes) {
    case 1:
        *p = uint8_t(value);
        break;
    case 2: {
        const uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default: {
        const int32_t v = int32_t(value);
        std::memcpy(p, &v, 4);
        break;
    }
    }
}

// Interleaved, top-down samples of 8 or 16 bits.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 1;
    int bytes = 1;
    std::vector<uint16_t> samples;

    uint16_t& at(int x, int y, int c) { return samples[(size_t(y) * width + x) * channels + c]; }
    uint16_t at(int x, int y, int c) const { return samples[(size_t(y) * width + x) * channels + c]; }
    int MaxValue() const { return bytes == 2 ? 65535 : 255; }
    bool operator==(const Picture&) const = default;
};

inline Picture MakePicture(int w, int h, int channels, int bytes) {
    Picture p;
    p.width = w;
    p.height = h;
    p.channels = channels;
    p.bytes = bytes;
    p.samples.assign(size_t(w) * h * channels, 0);
    return p;
}

// Deterministic texture: smooth waves, hard edges and fine noise.
inline Picture Textured(int w, int h, int channels, int bytes, uint32_t seed = 1) {
    Picture p = MakePicture(w, h, channels, bytes);
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                state = state * 1664525u + 1013904223u;
                double v = 0.5 + 0.3 * std::sin(x * 0.21 + c) * std::cos(y * 0.17 - c);
                if (((x / 9) + (y / 7)) % 4 == 0) v = 1.0 - v;
                v += (double((state >> 8) & 0xFF) / 255.0 - 0.5) * 0.12;
                v = std::clamp(v, 0.0, 1.0);
                p.at(x, y, c) = uint16_t(std::lround(v * p.MaxValue()));
            }
    return p;
}

inline Picture Constant(int w, int h, int channels, int bytes, uint16_t value) {
    Picture p = MakePicture(w, h, channels, bytes);
    std::fill(p.samples.begin(), p.samples.end(), value);
    return p;
}

inline bool ReadPNM(const std::string& path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxv = 0;
    in >> magic >> p.width >> p.height >> maxv;
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || p.width <= 0 || p.height <= 0 || maxv <= 0 || maxv > 65535)
        return false;
    p.channels = magic == "P6" ? 3 : 1;
    p.bytes = maxv > 255 ? 2 : 1;
    std::vector<uint8_t> raw(size_t(p.width) * p.height * p.channels * p.bytes);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    if (!in) return false;
    p.samples.resize(size_t(p.width) * p.height * p.channels);
    for (size_t i = 0; i < p.samples.size(); ++i)
        p.samples[i] = p.bytes == 2 ? uint16_t(raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
    return true;
}

inline bool WritePNM(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << (p.channels == 3 ? "P6" : "P5") << "\n"
        << p.width << " " << p.height << "\n"
        << p.MaxValue() << "\n";
    std::vector<uint8_t> raw;
    for (uint16_t v : p.samples) {
        if (p.bytes == 2) raw.push_back(uint8_t(v >> 8));
        raw.push_back(uint8_t(v));
    }
    out.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    return bool(out);
}

struct Differences {
    int maxAbs = 0;
    double meanAbs = 0;
};
inline Differences Compare(const Picture& a, const Picture& b) {
    Differences d;
    if (a.samples.size() != b.samples.size() || a.samples.empty()) {
        d.maxAbs = 1 << 30;
        d.meanAbs = 1e30;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const int diff = std::abs(int(a.samples[i]) - int(b.samples[i]));
        d.maxAbs = std::max(d.maxAbs, diff);
        sum += diff;
    }
    d.meanAbs = sum / double(a.samples.size());
    return d;
}

inline double PSNR(const Picture& a, const Picture& b) {
    double se = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        se += d * d;
    }
    if (se == 0) return 200.0;
    const double mse = se / double(a.samples.size());
    return 10.0 * std::log10(double(a.MaxValue()) * a.MaxValue() / mse);
}

struct Run {
    int quality = 15;
    uint32_t workers = 1;
    bool tiled = false;
    int32_t format = -1;                         // pixel format code of the mode word; -1: from the picture
    const ScaleGlobalOptions* options = nullptr; // the job's options; null: the engine's defaults
};

struct Result {
    int32_t setupError = 0;
    int32_t runError = 0;
    Picture picture;
};

// Format code of the mode word for a picture.
inline uint32_t FormatOf(const Picture& p) {
    if (p.channels == 3) return p.bytes == 2 ? kScaleFormatRGB16 : kScaleFormatRGB8;
    return p.bytes == 2 ? kScaleFormatGray16 : kScaleFormatGray8;
}

// One ScaleRun over whole single buffers (run mode 2) on a handle already set
// up; the run's status.
inline int32_t RunWholeBuffers(ScaleHandle h, void* source, int32_t sourceRowBytes, void* destination,
                               int32_t destinationRowBytes) {
    void* sb[1] = {source};
    void* db[1] = {destination};
    ScaleRunRecord r{};
    r.size = sizeof r;
    r.srcBuffers = sb;
    r.srcRowBytes = &sourceRowBytes;
    r.dstBuffers = db;
    r.dstRowBytes = &destinationRowBytes;
    r.runMode = 2;
    return ScaleRun(h, &r, 0);
}

// Resizes as one engine job: interleaved, top-down, tile by tile when asked,
// with the run's own options (the engine's defaults when it names none).
inline Result Resize(const Picture& src, int dw, int dh, const Run& run = {}) {
    Result r;
    r.picture = MakePicture(dw, dh, src.channels, src.bytes);
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = src.width;
    p.srcHeight = src.height;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = (run.format >= 0 ? uint32_t(run.format) : FormatOf(src)) | kScaleRowsTopDown |
             kScaleLayoutInterleaved;
    p.quality = run.quality;
    p.tiled = run.tiled ? 1 : 0;
    stng::ScaleJob job;
    r.setupError = job.Setup(run.options ? *run.options : stng::DefaultScaleOptions(), &p, run.workers);
    if (r.setupError) return r;
    const size_t px = size_t(src.channels) * src.bytes;
    const int32_t srcStride = int32_t(src.width * px + 3), dstStride = int32_t(dw * px + 7);
    std::vector<uint8_t> in(size_t(srcStride) * src.height, 0), out(size_t(dstStride) * dh, 0xCD);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < src.channels; ++c) {
                uint8_t* q = in.data() + size_t(y) * srcStride + x * px + c * src.bytes;
                const uint16_t v = src.at(x, y, c);
                if (src.bytes == 2)
                    std::memcpy(q, &v, 2);
                else
                    *q = uint8_t(v);
            }
    r.runError = job.RunWhole(in.data(), srcStride, int32_t(px), out.data(), dstStride, int32_t(px));
    job.End();
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < src.channels; ++c) {
                const uint8_t* q = out.data() + size_t(y) * dstStride + x * px + c * src.bytes;
                uint16_t v;
                if (src.bytes == 2)
                    std::memcpy(&v, q, 2);
                else
                    v = *q;
                r.picture.at(x, y, c) = v;
            }
    return r;
}

// Sets the process-wide options for the lifetime of the object, then puts
// the previous ones back.
class OptionsScope {
public:
    OptionsScope() { ScaleGetGlobalOptions(&mSaved); }
    ~OptionsScope() { ScaleSetGlobalOptions(&mSaved); }
    ScaleGlobalOptions Current() const {
        ScaleGlobalOptions o;
        ScaleGetGlobalOptions(&o);
        return o;
    }
    void Set(const ScaleGlobalOptions& o) { ScaleSetGlobalOptions(&o); }

private:
    ScaleGlobalOptions mSaved{};
};

inline std::string SourceDir() {
    const char* d = std::getenv("SCALORA_SOURCE_DIR");
    return d ? d : ".";
}

// The small photograph of the golden tests (tests/fixtures/images/photo_small.ppm)
// in the asked form: RGB as stored, or its luma; 16-bit samples spread the
// 8-bit values over the whole range.
inline Picture PhotoFixture(int channels, int bytes) {
    Picture rgb;
    EXPECT_TRUE(ReadPNM(SourceDir() + "/tests/fixtures/images/photo_small.ppm", rgb));
    Picture p = MakePicture(rgb.width, rgb.height, channels, bytes);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            for (int c = 0; c < channels; ++c) {
                int v =
                    channels == 3
                        ? rgb.at(x, y, c)
                        : (77 * rgb.at(x, y, 0) + 150 * rgb.at(x, y, 1) + 29 * rgb.at(x, y, 2) + 128) >> 8;
                p.at(x, y, c) = uint16_t(bytes == 2 ? v * 257 : v);
            }
    return p;
}

// Compares a result with the reference tests/fixtures/golden/<file>: the same
// size and channel count, at most 4 levels on any sample and a mean absolute
// difference of at most 0.1 level (8-bit units; x 257 for 16-bit samples).
// With SCALORA_REGENERATE_GOLDEN=1 it rewrites the reference instead and
// skips the test. The caller returns when HasFatalFailure() or IsSkipped().
inline void ExpectMatchesGolden(const Picture& result, const char* file) {
    const std::string path = SourceDir() + "/tests/fixtures/golden/" + file;
    if (const char* regen = std::getenv("SCALORA_REGENERATE_GOLDEN"); regen && *regen == '1') {
        ASSERT_TRUE(WritePNM(path, result));
        GTEST_SKIP() << "rewrote " << path;
    }
    Picture reference;
    ASSERT_TRUE(ReadPNM(path, reference)) << path;
    ASSERT_EQ(reference.width, result.width);
    ASSERT_EQ(reference.height, result.height);
    ASSERT_EQ(reference.channels, result.channels);
    const Differences d = Compare(result, reference);
    const double unit = result.bytes == 2 ? 257.0 : 1.0;
    EXPECT_LE(d.maxAbs, int(4 * unit)) << file;
    EXPECT_LE(d.meanAbs, 0.1 * unit) << file;
}

// Test names of a golden case table: the reference file's name without its
// extension, every other character than a letter or digit made '_'.
struct GoldenCaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& i) const {
        std::string n = i.param.file;
        n = n.substr(0, n.find_last_of('.'));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    }
};

} // namespace zoomtest
