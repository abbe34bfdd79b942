#include "vx/rawprocessing/VXLumoraRawData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/rawprocessing/VXRawFileSupport.h"

namespace {

// The 16-bit code of a sample as light (0 ... 1) by its encoding.
const std::vector<uint16_t>& srgbToLinear16() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        for (int32_t i = 0; i < 65536; ++i) {
            const double v = i / 65535.0;
            const double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            t[size_t(i)] = uint16_t(std::lround(l * 65535.0));
        }
        return t;
    }();
    return table;
}

// A new interleaved 16-bit RGB image of `image`'s size, each sample its
// colour planes' (grey repeated) through `code` (16-bit codes in, 16-bit
// codes out; null keeps them). 8-bit samples are widened first (v * 257).
VXResult toRgb16(VXImageRef image, const std::vector<uint16_t>* code, int32_t threads, VXProgress* progress,
                 VXImageRef* out) {
    *out = nullptr;
    const int32_t depth = VXImageGetDepth(image);
    const int32_t colour = VXImageGetNumPlanes(image) - std::max(0, VXImageGetTransparency(image));
    if ((depth != 8 && depth != 16) || (colour != 1 && colour != 3)) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect b = VXImageGetBounds(image);
    if (b.width <= 0 || b.height <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner made;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, b.width, b.height}, 16, 3, kVXColorSpaceRGB, 0,
                                                kVXImageInterleaved, made.out()))
        return err;
    const size_t col = VXImageGetColBytes(image);
    const int32_t workers =
        std::max(1, std::min(threads > 0 ? threads : int32_t(std::thread::hardware_concurrency()), 16));
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (int32_t y; !stop.load() && (y = next.fetch_add(1)) < b.height;) {
            if (progress && VXProgressIsCancelled(progress)) {
                stop = true;
                return;
            }
            auto* d = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(made.get(), 0, y, 0));
            for (int32_t c = 0; c < 3; ++c) {
                const uint8_t* s = VXImageGetSamplePointer(image, b.x, b.y + y, colour == 3 ? c : 0);
                for (int32_t x = 0; x < b.width; ++x, s += col) {
                    uint16_t v = depth == 16 ? *reinterpret_cast<const uint16_t*>(s) : uint16_t(*s * 257);
                    if (code) v = (*code)[v];
                    d[size_t(x) * 3 + size_t(c)] = v;
                }
            }
        }
    };
    // Rows a worker that cannot be made would take go to the others and the
    // caller.
    std::vector<std::thread> pool;
    for (int32_t i = 1; i < workers; ++i) {
        std::thread t;
        if (!VXThreads::tryStart(&t, "the raw conversion", work)) break;
        pool.push_back(std::move(t));
    }
    work();
    for (std::thread& t : pool)
        t.join();
    if (stop.load()) return kVXErrCancelled;
    *out = made.release();
    return kVXNoErr;
}

// The image as 8-bit sRGB, at most `side` pixels a side, for measuring the
// light it shows.
std::vector<uint8_t> sampleForLight(VXImageRef linear, int32_t side, int32_t* w, int32_t* h) {
    const VXRect b = VXImageGetBounds(linear);
    const int32_t step = std::max(1, (std::max(b.width, b.height) + side - 1) / side);
    *w = b.width / step;
    *h = b.height / step;
    std::vector<uint8_t> out(size_t(*w) * size_t(*h) * 3);
    for (int32_t y = 0; y < *h; ++y) {
        const auto* s = reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(linear, 0, y * step, 0));
        for (int32_t x = 0; x < *w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const double l = s[size_t(x) * size_t(step) * 3 + size_t(c)] / 65535.0;
                const double v = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
                out[(size_t(y) * size_t(*w) + size_t(x)) * 3 + size_t(c)] = uint8_t(std::lround(v * 255));
            }
    }
    return out;
}

// A record holding `image` (taken over) with a proxy builder that measured
// its light, for pixels that did not come from a raw file.
VXResult recordForImage(VXImageOwner image, const VXRawLinearImageInfo& info, VXLumoraRawData** outData) {
    std::unique_ptr<VXLumoraRawData> data(new (std::nothrow) VXLumoraRawData);
    if (!data) return VX_LOG_EVENT(kVXErrNoMemory);
    data->proxy = new (std::nothrow) VXRawProxyBuilder;
    if (!data->proxy) return VX_LOG_EVENT(kVXErrNoMemory);
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> sample = sampleForLight(image.get(), 512, &w, &h);
    // Too small to measure: the source counts as daylight.
    if (data->proxy->setAuxRAWData(sample.data(), w, h, w * 3)) data->proxy->setupSource(nullptr);
    data->image = image.release();
    data->info = info;
    data->info.setEncoding(VXRawLinearImageInfo::kEncodingLinear);
    *outData = data.release();
    return kVXNoErr;
}

} // namespace

VXLumoraRawData::VXLumoraRawData() = default;

VXLumoraRawData::~VXLumoraRawData() {
    delete proxy;
    VXImageRelease(image);
    delete lensCorrection;
}

VXRawProxyBuilder* VXLumoraRawData::takeProxy() {
    return std::exchange(proxy, nullptr);
}

void VXLumoraRelease(VXLumoraRawData* data) {
    delete data;
}

void VXLumoraReleaseOpaque(void* data) {
    VXLumoraRelease(static_cast<VXLumoraRawData*>(data));
}

namespace {

// The camera and lens a parsed file names, and whether the lens database
// knows them. Our stages correct no lens: whatever the database knows is
// left to the develop settings.
void nameLensOf(const VXRawFileSupport& file, VXLumoraRawData* data) {
    data->lens = file.lensQuery();
    data->info.setLensInfo(file.cameraName(), data->lens.lensModel, data->lens.data.focalLength,
                           data->lens.data.fNumber, 0);
    std::string match;
    data->lensKnown = VXLumoraGetLensMatch2(data->lens, &match, nullptr);
}

// A raw file through our stages into a record; `nameLens` also names the
// lens and asks the lens database about it.
VXResult decodeRawFile(const std::string& path, bool halfSize, int32_t threads,
                       const std::atomic<bool>* cancel, bool nameLens, VXLumoraRawData** outData) {
    *outData = nullptr;
    VXRawFileSupport file;
    file.setCancelPtr(cancel);
    if (!file.parseFile(path) || !file.decodeFile()) {
        if (cancel && cancel->load()) return kVXErrCancelled;
        return VX_LOG_EVENT(kVXErrNotFound);
    }
    std::unique_ptr<VXLumoraRawData> data(new (std::nothrow) VXLumoraRawData);
    if (!data) return VX_LOG_EVENT(kVXErrNoMemory);
    data->proxy = new (std::nothrow) VXRawProxyBuilder;
    if (!data->proxy) return VX_LOG_EVENT(kVXErrNoMemory);
    data->proxy->setCancelPtr(cancel);
    if (VXResult err = data->proxy->buildLinearImage(file, halfSize, threads, &data->image)) return err;
    data->proxy->setupSource(&file);
    data->proxy->createLinearImageInfo(&data->info);
    // The caller's cancel flag may not outlive this call.
    data->proxy->setCancelPtr(nullptr);
    if (nameLens) nameLensOf(file, data.get());
    *outData = data.release();
    return kVXNoErr;
}

} // namespace

VXResult VXLumoraDecodeForRaw(const std::string& path, bool halfSize, int32_t threads,
                              const std::atomic<bool>* cancel, VXLumoraRawData** outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrBadArgument);
    return decodeRawFile(path, halfSize, threads, cancel, true, outData);
}

VXResult VXLumoraDescribeRaw(const std::string& path, VXLumoraRawData** outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrBadArgument);
    *outData = nullptr;
    VXRawFileSupport file;
    if (!file.parseFile(path)) return VX_LOG_EVENT(kVXErrNotFound);
    std::unique_ptr<VXLumoraRawData> data(new (std::nothrow) VXLumoraRawData);
    if (!data) return VX_LOG_EVENT(kVXErrNoMemory);
    nameLensOf(file, data.get());
    *outData = data.release();
    return kVXNoErr;
}

VXResult VXLumoraDecodeForHDR(const std::string& path, bool halfSize, int32_t threads,
                              const std::atomic<bool>* cancel, VXImageRef* outImage,
                              VXRawLinearImageInfo* outInfo) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    VXLumoraRawData* data = nullptr;
    if (VXResult err = decodeRawFile(path, halfSize, threads, cancel, false, &data)) return err;
    *outImage = std::exchange(data->image, nullptr);
    if (outInfo) *outInfo = data->info;
    VXLumoraRelease(data);
    return kVXNoErr;
}

VXResult VXLumoraDecodeForGPULinearRGB(VXImageRef image, int32_t flags, const VXRawLinearImageInfo* info,
                                       VXLumoraRawData** outData) {
    (void)flags;
    if (!outData) return VX_LOG_EVENT(kVXErrBadArgument);
    *outData = nullptr;
    if (!image || !info) return VX_LOG_EVENT(kVXErrBadArgument);
    const bool srgb = info->encoding() == VXRawLinearImageInfo::kEncodingSRGB;
    VXImageOwner linear;
    if (VXResult err = toRgb16(image, srgb ? &srgbToLinear16() : nullptr, 0, nullptr, linear.out()))
        return err;
    return recordForImage(std::move(linear), *info, outData);
}

VXResult VXLumoraDecodeForGPUFromVXImage(VXImageRef image, int32_t flags, VXColorProfileRef profile,
                                         int32_t threads, VXProgress* progress, VXLumoraRawData** outData) {
    (void)flags;
    if (!outData) return VX_LOG_EVENT(kVXErrBadArgument);
    *outData = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = VXProgressCheck(progress)) return err;
    VXImageOwner rgb;
    if (VXResult err = toRgb16(image, nullptr, threads, progress, rgb.out())) return err;
    // Into sRGB's colours through the photo's profile, then its curve undone.
    VXColorProfileRef srgb = VXColorProfileSharedSRGB();
    if (profile && VXColorProfileIsValid(profile) &&
        VXColorProfileGetColorSpaceType(profile) == kVXColorSpaceRGB && !VXColorProfileEqual(profile, srgb))
        if (VXResult err = VXColorProfileConvertProfile2(profile, srgb, rgb.get(), rgb.get(),
                                                         VXImageGetBounds(rgb.get()), threads,
                                                         kVXColorProfileIntentRelativeColorimetric))
            return err;
    if (VXResult err = VXProgressCheck(progress)) return err;
    const std::vector<uint16_t>& code = srgbToLinear16();
    const VXRect b = VXImageGetBounds(rgb.get());
    for (int32_t y = 0; y < b.height; ++y) {
        auto* s = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(rgb.get(), 0, y, 0));
        for (int32_t i = 0; i < b.width * 3; ++i)
            s[i] = code[s[i]];
    }
    VXRawLinearImageInfo info;
    return recordForImage(std::move(rgb), info, outData);
}
