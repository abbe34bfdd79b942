#include <atomic>
#include "vx/rawprocessing/VXRawFileSupport.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

struct VXRawFileSupport::Impl {
    LibRaw raw;
};

VXRawFileSupport::VXRawFileSupport() : mImpl(std::make_unique<Impl>()) {}

VXRawFileSupport::~VXRawFileSupport() {
    mImpl->raw.recycle();
}

bool VXRawFileSupport::parseFile(const std::string& path) {
    mImpl->raw.recycle();
    mParsed = mDecoded = false;
    if (cancelled() || path.empty()) return false;
    if (mImpl->raw.open_file(path.c_str()) != LIBRAW_SUCCESS) return false;
    const libraw_image_sizes_t& s = mImpl->raw.imgdata.sizes;
    if (s.width < 2 || s.height < 2) return false;
    mParsed = true;
    return true;
}

namespace {
std::atomic<int64_t> gUnpacks{0};
} // namespace

int64_t VXRawFileSupport::unpackCount() {
    return gUnpacks.load();
}

bool VXRawFileSupport::decodeFile() {
    if (!mParsed || cancelled()) return false;
    if (!mDecoded) {
        gUnpacks.fetch_add(1);
        VXThreads::keepOpenMPOnCaller();
        mDecoded = mImpl->raw.unpack() == LIBRAW_SUCCESS;
    }
    return mDecoded;
}

int32_t VXRawFileSupport::width() const {
    return mParsed ? int32_t(mImpl->raw.imgdata.sizes.width) : 0;
}

int32_t VXRawFileSupport::height() const {
    return mParsed ? int32_t(mImpl->raw.imgdata.sizes.height) : 0;
}

namespace {

// Camera to sRGB as LibRaw gives it; false when a row does not keep white
// white (a camera LibRaw has no colour data for).
bool cameraMatrix(const libraw_colordata_t& col, float m[3][3]) {
    for (int32_t r = 0; r < 3; ++r) {
        float sum = 0;
        for (int32_t c = 0; c < 3; ++c) {
            m[r][c] = col.rgb_cam[r][c];
            sum += m[r][c];
        }
        if (!std::isfinite(sum) || std::abs(sum - 1.0f) > 0.05f) return false;
    }
    // A camera LibRaw has no colour data for keeps an empty camera-to-XYZ
    // matrix (its table's or a DNG's own) and the identity above.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            if (col.cam_xyz[r][c] != 0 || col.dng_color[0].colormatrix[r][c] != 0 ||
                col.dng_color[1].colormatrix[r][c] != 0)
                return true;
    return false;
}

} // namespace

bool VXRawFileSupport::hasCameraMatrix() const {
    if (!mParsed) return false;
    float m[3][3];
    return cameraMatrix(mImpl->raw.imgdata.color, m);
}

bool VXRawFileSupport::asShotLight(float rgb[3]) const {
    if (!mParsed) return false;
    const libraw_colordata_t& col = mImpl->raw.imgdata.color;
    float m[3][3];
    if (!cameraMatrix(col, m)) return false;
    // The light's colour in camera values: the inverse of the as-shot
    // gains, against the inverse of the daylight gains.
    float cam[3];
    for (int32_t c = 0; c < 3; ++c) {
        if (!(col.cam_mul[c] > 0) || !(col.pre_mul[c] > 0)) return false;
        cam[c] = col.pre_mul[c] / col.cam_mul[c];
    }
    float out[3];
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m[r][0] * cam[0] + m[r][1] * cam[1] + m[r][2] * cam[2];
    if (!(out[0] > 0 && out[1] > 0 && out[2] > 0)) return false;
    for (int32_t c = 0; c < 3; ++c)
        rgb[c] = out[c] / out[1];
    return true;
}

std::string VXRawFileSupport::cameraName() const {
    if (!mParsed) return {};
    const libraw_iparams_t& id = mImpl->raw.imgdata.idata;
    std::string make(id.normalized_make[0] ? id.normalized_make : id.make);
    std::string model(id.normalized_model[0] ? id.normalized_model : id.model);
    if (make.empty()) return model;
    return model.empty() ? make : make + ' ' + model;
}

VXLumoraLensQuery VXRawFileSupport::lensQuery() const {
    VXLumoraLensQuery q;
    if (!mParsed) return q;
    const libraw_iparams_t& id = mImpl->raw.imgdata.idata;
    const libraw_lensinfo_t& lens = mImpl->raw.imgdata.lens;
    const libraw_imgother_t& other = mImpl->raw.imgdata.other;
    q.cameraMaker = id.make;
    q.cameraModel = id.model;
    q.lensMaker = lens.LensMake;
    q.lensModel = lens.Lens;
    auto known = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    q.data.focalLength = known(other.focal_len);
    q.data.fNumber = known(other.aperture);
    return q;
}

bool VXLumoraIsRawTier1(const std::string& path) {
    VXRawFileSupport file;
    return file.parseFile(path) && file.hasCameraMatrix();
}

bool VXRawProxyBuilder::setAuxRAWData(const uint8_t* rgb, int32_t width, int32_t height, int32_t rowBytes) {
    mAux.clear();
    mAuxWidth = mAuxHeight = 0;
    if (!rgb || width < 2 || height < 2 || int64_t(rowBytes) < int64_t(width) * 3) return false;
    try {
        mAux.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&mAux[size_t(y) * size_t(width) * 3], rgb + size_t(y) * size_t(rowBytes),
                    size_t(width) * 3);
    mAuxWidth = width;
    mAuxHeight = height;
    return true;
}

bool VXRawProxyBuilder::setupSource(const VXRawFileSupport* file) {
    mSourceMired = kDaylightMired;
    mAltId.clear();
    double light[3] = {0, 0, 0};
    if (file) {
        mAltId = file->cameraName();
        float rgb[3];
        if (!file->asShotLight(rgb)) return false;
        for (int32_t c = 0; c < 3; ++c)
            light[c] = rgb[c];
    } else {
        if (mAux.empty()) return false;
        // sRGB decoded once per level.
        static const auto linear = [] {
            std::array<double, 256> t{};
            for (int32_t i = 0; i < 256; ++i) {
                const double v = i / 255.0;
                t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            }
            return t;
        }();
        // Every pixel of a small image, about 64 K of a large one.
        const int64_t pixels = int64_t(mAuxWidth) * mAuxHeight;
        const int32_t step = std::max<int32_t>(1, int32_t(std::sqrt(double(pixels) / 65536.0)));
        int64_t counted = 0;
        for (int32_t y = 0; y < mAuxHeight; y += step)
            for (int32_t x = 0; x < mAuxWidth; x += step) {
                const uint8_t* p = &mAux[(size_t(y) * size_t(mAuxWidth) + size_t(x)) * 3];
                const uint8_t lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
                // Clipped colours and near black say nothing of the light.
                if (hi >= 250 || lo <= 5) continue;
                for (int32_t c = 0; c < 3; ++c)
                    light[c] += linear[p[c]];
                ++counted;
            }
        if (counted == 0) return false;
    }
    if (!(light[0] > 0 && light[2] > 0)) return false;
    // A redder source is a lower, warmer light: more mired.
    const double mired = kDaylightMired + kMiredPerStop * std::log2(light[0] / light[2]);
    if (!std::isfinite(mired)) return false;
    mSourceMired = std::clamp(mired, 1e6 / 50000.0, 1e6 / 2000.0);
    return true;
}

void VXRawProxyBuilder::relativeTempTintFromKelvinTempTint(float kelvin, float tint, float* temperature,
                                                           float* outTint) const {
    const double target = std::isfinite(kelvin) && kelvin > 0 ? 1e6 / double(kelvin) : mSourceMired;
    // A lower light in the settings than the source's (more mired) is
    // taken away: a cooler photo.
    if (temperature) *temperature = float(std::clamp((mSourceMired - target) / 100.0, -1.0, 1.0));
    if (outTint) *outTint = std::isfinite(tint) ? std::clamp(tint, -1.0f, 1.0f) : 0.0f;
}

namespace {

// Bands of rows on `threads` threads; the first error (or the cancel) wins.
// `band` is given `strip` rows at most at a time and answers 0 or a code.
// The strips are those of `threads` equal parts of the rows, handed out in
// turn to whichever thread is free, so a thread the machine holds back
// leaves its strips to the others instead of keeping the whole job waiting.
template <typename F>
VXResult runBands(int32_t rows, int32_t threads, const std::atomic<bool>* cancel, F band,
                  int32_t strip = 16) {
    if (threads <= 0) threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::clamp(threads, 1, std::max(1, rows / 16));
    const int32_t step = (rows + threads - 1) / threads;
    std::vector<std::pair<int32_t, int32_t>> strips;
    for (int32_t from = 0; from < rows; from += step) {
        const int32_t to = std::min(rows, from + step);
        for (int32_t y = from; y < to; y += strip)
            strips.emplace_back(y, std::min(to, y + strip));
    }
    std::vector<std::thread> pool;
    std::atomic<VXResult> first{0};
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < strips.size(); i = next++) {
            if ((cancel && cancel->load()) || first.load()) return;
            const auto [from, to] = strips[i];
            if constexpr (std::is_same_v<decltype(band(0, 1)), void>) {
                band(from, to);
            } else if (const VXResult err = band(from, to)) {
                VXResult none = 0;
                first.compare_exchange_strong(none, err);
                return;
            }
        }
    };
    // Strips a worker that cannot be made would take go to the others and
    // the caller.
    for (int32_t t = 1; t < threads; ++t) {
        std::thread worker;
        if (!VXThreads::tryStart(&worker, "the raw bands", work)) break;
        pool.push_back(std::move(worker));
    }
    work();
    for (std::thread& t : pool)
        t.join();
    if (cancel && cancel->load()) return kVXErrCancelled;
    return first.load();
}

// The colour plane (0 red, 1 green, 2 blue) of a 2x2 mosaic's sensor site.
struct Mosaic {
    int32_t colour[2][2];
};

bool twoByTwoMosaic(LibRaw& raw, Mosaic* m) {
    const libraw_iparams_t& id = raw.imgdata.idata;
    if (id.filters < 1000 || id.colors != 3 || !raw.imgdata.rawdata.raw_image) return false;
    // Fujifilm's turned sensors keep their mosaic on a diagonal.
    if (std::strncmp(id.make, "Fujifilm", 8) == 0) return false;
    bool seen[3] = {false, false, false};
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 2; ++c) {
            int32_t k = raw.COLOR(r, c);
            if (k == 3) k = 1;
            if (k < 0 || k > 2) return false;
            if (r < 2) {
                m->colour[r][c] = k;
                seen[k] = true;
            } else if (k != m->colour[r % 2][c]) {
                return false;
            }
        }
    return seen[0] && seen[1] && seen[2];
}

} // namespace

VXResult VXRawProxyBuilder::buildLinearImage(const VXRawFileSupport& file, bool halfSize, int32_t threads,
                                             VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    mBuilt = false;
    mBuiltCamera.clear();
    if (!file.decoded()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (cancelled()) return kVXErrCancelled;
    LibRaw& raw = file.impl()->raw;
    const libraw_image_sizes_t& sz = raw.imgdata.sizes;
    const libraw_colordata_t& col = raw.imgdata.color;

    // White balance as shot (the camera's daylight balance without one),
    // green 1; the smallest gain 1, so every channel clips at white.
    float wb[3] = {col.cam_mul[0], col.cam_mul[1], col.cam_mul[2]};
    if (!(wb[0] > 0 && wb[1] > 0 && wb[2] > 0)) std::copy(col.pre_mul, col.pre_mul + 3, wb);
    if (!(wb[0] > 0 && wb[1] > 0 && wb[2] > 0)) wb[0] = wb[1] = wb[2] = 1;
    for (float& g : wb)
        g /= std::min({wb[0], wb[1], wb[2]});
    for (int32_t c = 0; c < 3; ++c)
        mWhiteBalance[c] = wb[c] / wb[1];

    Mosaic mosaic{};
    std::vector<uint16_t> rgb;
    int32_t w = 0, h = 0;
    // An upright photo's samples go straight into its image; a turned one's
    // are turned from a buffer of their own.
    VXImageOwner direct;
    uint16_t* samples = nullptr; // the first row's
    size_t stride = 0;           // samples from one row to the next
    try {
        if (twoByTwoMosaic(raw, &mosaic)) {
            const int32_t vw = sz.width, vh = sz.height;
            w = halfSize ? vw / 2 : vw;
            h = halfSize ? vh / 2 : vh;
            if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrNotFound);
            if (!(sz.flip & 7)) {
                if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                                            kVXImageInterleaved, direct.out()))
                    return VX_LOG_EVENT(err);
                samples = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(direct.get(), 0, 0, 0));
                stride = VXImageGetRowBytes(direct.get()) / 2;
            } else {
                rgb.resize(size_t(w) * size_t(h) * 3);
                samples = rgb.data();
                stride = size_t(w) * 3;
            }
            const uint16_t* sensor = raw.imgdata.rawdata.raw_image;
            const size_t pitch = sz.raw_pitch / 2;
            // Black per site (the level, the per-colour offsets and the
            // repeating pattern some cameras add), and the white above it.
            auto black = [&](int32_t r, int32_t c, int32_t k) {
                float b = float(col.black + col.cblack[k]);
                if (col.cblack[4] > 0 && col.cblack[5] > 0 && col.cblack[4] * col.cblack[5] <= 4096 - 6)
                    b += float(col.cblack[6 + (r % col.cblack[4]) * col.cblack[5] + c % col.cblack[5]]);
                return b;
            };
            const float white = float(col.maximum);
            if (!(white > float(col.black))) return VX_LOG_EVENT(kVXErrNotFound);
            // Camera to sRGB; a matrix that does not keep white white (a
            // camera LibRaw has no colour data for) is left out.
            float m[3][3];
            bool usable = true;
            for (int32_t r = 0; r < 3; ++r) {
                for (int32_t c = 0; c < 3; ++c)
                    m[r][c] = col.rgb_cam[r][c];
                const float sum = m[r][0] + m[r][1] + m[r][2];
                if (!std::isfinite(sum) || std::abs(sum - 1.0f) > 0.05f) usable = false;
            }
            if (!usable)
                for (int32_t r = 0; r < 3; ++r)
                    for (int32_t c = 0; c < 3; ++c)
                        m[r][c] = r == c ? 1.0f : 0.0f;
            auto site = [&](int32_t r, int32_t c, int32_t k) {
                const float v = float(sensor[size_t(r + sz.top_margin) * pitch + size_t(c + sz.left_margin)]);
                const float b = black(r, c, k);
                return std::min(1.0f, std::max(0.0f, v - b) / (white - b) * wb[k]);
            };
            auto put = [&](uint16_t* at, const float cam[3]) {
                for (int32_t r = 0; r < 3; ++r) {
                    const float v = m[r][0] * cam[0] + m[r][1] * cam[1] + m[r][2] * cam[2];
                    at[r] = uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
                }
            };
            VXResult err = 0;
            if (halfSize) {
                err = runBands(h, threads, mCancel, [&](int32_t from, int32_t to) {
                    for (int32_t y = from; y < to; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            float sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
                            for (int32_t dy = 0; dy < 2; ++dy)
                                for (int32_t dx = 0; dx < 2; ++dx) {
                                    const int32_t r = 2 * y + dy, c = 2 * x + dx;
                                    const int32_t k = mosaic.colour[r & 1][c & 1];
                                    sum[k] += site(r, c, k);
                                    count[k] += 1;
                                }
                            const float cam[3] = {sum[0] / count[0], sum[1] / count[1], sum[2] / count[2]};
                            put(samples + size_t(y) * stride + size_t(x) * 3, cam);
                        }
                });
            } else {
                // The stages, a strip of rows at a time on each band's thread.
                mSensor = VXRawSensorView();
                mSensor.data = sensor + size_t(sz.top_margin) * pitch + size_t(sz.left_margin);
                mSensor.pitch = pitch;
                mSensor.width = w;
                mSensor.height = h;
                for (int32_t r = 0; r < 2; ++r)
                    for (int32_t c = 0; c < 2; ++c)
                        mSensor.colour[r][c] = mosaic.colour[r][c];
                // The period of the black pattern, even both ways.
                const bool pattern =
                    col.cblack[4] > 0 && col.cblack[5] > 0 && col.cblack[4] * col.cblack[5] <= 4096 - 6;
                const int32_t pr = pattern ? int32_t(col.cblack[4]) : 1,
                              pc = pattern ? int32_t(col.cblack[5]) : 1;
                mSensor.periodRows = pr % 2 ? 2 * pr : pr;
                mSensor.periodCols = pc % 2 ? 2 * pc : pc;
                mSensor.black.resize(size_t(mSensor.periodRows) * size_t(mSensor.periodCols));
                mSensor.scale.resize(mSensor.black.size());
                for (int32_t r = 0; r < mSensor.periodRows; ++r)
                    for (int32_t c = 0; c < mSensor.periodCols; ++c) {
                        const int32_t k = mosaic.colour[r & 1][c & 1];
                        // Sites of the visible area: the pattern counts from
                        // its first row and column as black() does.
                        const float b = black(r, c, k);
                        const size_t i = size_t(r) * size_t(mSensor.periodCols) + size_t(c);
                        mSensor.black[i] = b;
                        mSensor.scale[i] = white > b ? wb[k] / (white - b) : 0.0f;
                    }
                for (int32_t r = 0; r < 3; ++r)
                    for (int32_t c = 0; c < 3; ++c)
                        mSensor.cameraToRGB[r][c] = m[r][c];
                VXRawSimpleDebayer debayer;
                VXRawGradientSmooth smooth;
                VXRawChroma chroma;
                VXRawColorAdv colour;
                VXRawOutput output;
                if (!debayer.setupTransforms(*this) || !chroma.setupTransforms(*this) ||
                    !colour.setupTransforms(*this))
                    return VX_LOG_EVENT(kVXErrNotFound);
                smooth.setMosaic(mosaic.colour);
                smooth.setSource(&debayer);
                chroma.setSource(&smooth);
                chroma.setRawSource(&debayer);
                colour.setSource(&chroma);
                output.setSource(&colour);
                for (VXRawFilter* stage :
                     std::initializer_list<VXRawFilter*>{&debayer, &smooth, &chroma, &colour, &output})
                    stage->setCancelPtr(mCancel);
                err = runBands(
                    h, threads, mCancel,
                    [&](int32_t from, int32_t to) {
                        return output.renderStrip(0, from, w, to - from, samples + size_t(from) * stride,
                                                  stride);
                    },
                    64);
            }
            if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
            if (direct) {
                *outImage = direct.release();
                mBuilt = true;
                mBuiltCamera = file.cameraName();
                return 0;
            }
        } else {
            // Other sensors: LibRaw's interpolation, kept linear and as shot.
            libraw_output_params_t& p = raw.imgdata.params;
            p.output_bps = 16;
            p.gamm[0] = p.gamm[1] = 1.0;
            p.no_auto_bright = 1;
            p.use_camera_wb = 1;
            p.output_color = 1;
            p.half_size = halfSize ? 1 : 0;
            p.user_flip = 0;
            VXThreads::keepOpenMPOnCaller();
            if (raw.dcraw_process() != LIBRAW_SUCCESS) return VX_LOG_EVENT(kVXErrNotFound);
            int errc = 0;
            libraw_processed_image_t* image = raw.dcraw_make_mem_image(&errc);
            if (!image) return VX_LOG_EVENT(kVXErrNotFound);
            const bool usable = image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 16;
            if (usable) {
                w = image->width;
                h = image->height;
                rgb.resize(size_t(w) * size_t(h) * 3);
                std::memcpy(rgb.data(), image->data, rgb.size() * 2);
            }
            LibRaw::dcraw_clear_mem(image);
            if (!usable) return VX_LOG_EVENT(kVXErrNotFound);
            // Already upright.
            VXImageRef out = nullptr;
            if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                                        kVXImageInterleaved, &out))
                return VX_LOG_EVENT(err);
            if (VXResult err = VXImageWrite2(out, VXRect{0, 0, w, h}, 0, -1, rgb.data(), 0, 0)) {
                VXImageRelease(out);
                return VX_LOG_EVENT(err);
            }
            *outImage = out;
            mBuilt = true;
            mBuiltCamera = file.cameraName();
            return 0;
        }

        // Upright by the file's orientation (3 half a turn, 5 a quarter turn
        // left, 6 a quarter turn right; bit 4 swaps rows and columns).
        const int32_t flip = sz.flip;
        const int32_t ow = (flip & 4) ? h : w, oh = (flip & 4) ? w : h;
        std::vector<uint16_t> turned;
        if (flip & 7) {
            turned.resize(rgb.size());
            for (int32_t row = 0; row < oh; ++row)
                for (int32_t c = 0; c < ow; ++c) {
                    int32_t sr = row, sc = c;
                    if (flip & 4) std::swap(sr, sc);
                    if (flip & 2) sr = h - 1 - sr;
                    if (flip & 1) sc = w - 1 - sc;
                    std::memcpy(&turned[(size_t(row) * ow + c) * 3], &rgb[(size_t(sr) * w + sc) * 3], 6);
                }
            rgb.swap(turned);
        }
        VXImageRef out = nullptr;
        if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, ow, oh}, 16, 3, kVXColorSpaceRGB, 0,
                                                    kVXImageInterleaved, &out))
            return VX_LOG_EVENT(err);
        if (VXResult err = VXImageWrite2(out, VXRect{0, 0, ow, oh}, 0, -1, rgb.data(), 0, 0)) {
            VXImageRelease(out);
            return VX_LOG_EVENT(err);
        }
        *outImage = out;
        mBuilt = true;
        mBuiltCamera = file.cameraName();
        return 0;
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
}

void VXRawProxyBuilder::createLinearImageInfo(VXRawLinearImageInfo* info) const {
    if (!info) return;
    info->setRawFile(mBuilt);
    info->setEncoding(VXRawLinearImageInfo::kEncodingLinear);
    if (!mBuilt) return;
    VXRawCalibrateInfo c;
    std::copy(mWhiteBalance, mWhiteBalance + 3, c.whiteBalance);
    c.sourceMired = mSourceMired;
    c.cameraName = mBuiltCamera;
    info->setCalibrateInfo(c);
}
