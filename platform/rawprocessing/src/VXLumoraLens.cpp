#include "vx/rawprocessing/VXLumoraLens.h"

#include "VXLumoraLensKernels.h"

#include <lensfun.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

namespace {

// The geometry's source position of every pixel for one lens setting and
// size, kept for the next correction of the same (a preview's renders, then
// the export, repeat it): lensfun's computation of the positions is a
// quarter of the geometry pass. The same floats whichever pass made them.
struct GeometryMap {
    const lfLens* lens = nullptr;
    float crop = 0, focal = 0, aperture = 0;
    int32_t width = 0, height = 0, flags = 0;
    bool reverse = false;
    size_t perPixel = 2; // floats: x and y, or x and y of red, green and blue
    std::vector<float> coords;
    std::vector<uint8_t> moved; // a row: whether the lens moves it at all
    bool sameAs(const GeometryMap& o) const {
        return lens == o.lens && crop == o.crop && focal == o.focal && aperture == o.aperture &&
               width == o.width && height == o.height && flags == o.flags && reverse == o.reverse;
    }
    // Maps above this are made row by row each time instead.
    static constexpr size_t kMaxBytes = size_t(256) << 20;
};

struct Database {
    std::mutex mutex;
    std::unique_ptr<lfDatabase> db; // null: not loaded or unusable
    bool loaded = false;
    std::string folder;
    std::shared_ptr<const GeometryMap> map; // the last one made
};

Database& state() {
    static Database d;
    return d;
}

// The database, loaded on first use; null when there is none (logged once
// per load).
const lfDatabase* database() {
    Database& d = state();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.loaded) return d.db.get();
    d.loaded = true;
    auto db = std::make_unique<lfDatabase>();
    const lfError err = d.folder.empty() ? db->Load() : db->Load(d.folder.c_str());
    const lfLens* const* lenses = err == LF_NO_ERROR ? db->GetLenses() : nullptr;
    if (!lenses || !lenses[0]) {
        VXLogWithParams(kVXLogError, "VXLumoraLens", kVXErrNotFound,
                        "No lens database could be read (%s): lens corrections are off",
                        d.folder.empty() ? "the system's lensfun data" : d.folder.c_str());
        return nullptr;
    }
    d.db = std::move(db);
    return d.db.get();
}

// The working space's gamma 2.2 as tables: 16-bit code to linear light,
// and back through codes at sqrt(linear) = i / kEncodeSize (the root
// spreads the dark end, where the curve is steepest), interpolated by
// vxlumoralens::encodeGammaRow.
struct GammaTables {
    static constexpr int32_t kEncodeSize = 16384;
    std::vector<float> decode, encodeAt;
    GammaTables() : decode(65536), encodeAt(size_t(kEncodeSize) + 1) {
        for (int32_t i = 0; i < 65536; ++i)
            decode[size_t(i)] = float(std::pow(i / 65535.0, 2.2));
        for (int32_t i = 0; i <= kEncodeSize; ++i) {
            const double t = double(i) / kEncodeSize;
            encodeAt[size_t(i)] = float(std::pow(t * t, 1.0 / 2.2) * 65535.0);
        }
    }
};
const GammaTables& gammaTables() {
    static const GammaTables tables;
    return tables;
}

std::string text(const lfMLstr s) {
    const char* t = s ? lf_mlstr_get(s) : nullptr;
    return t ? std::string(t) : std::string();
}

struct Match {
    const lfLens* lens = nullptr;
    float crop = 0;
};

Match findLens(const lfDatabase* db, const VXLumoraLensQuery& q) {
    Match m;
    if (!db || q.lensModel.empty()) return m;
    const lfCamera* camera = nullptr;
    if (!q.cameraModel.empty()) {
        const lfCamera** cams = db->FindCamerasExt(q.cameraMaker.empty() ? nullptr : q.cameraMaker.c_str(),
                                                   q.cameraModel.c_str(), 0);
        if (cams) {
            camera = cams[0];
            lf_free(cams);
        }
    }
    const lfLens** lenses =
        db->FindLenses(camera, q.lensMaker.empty() ? nullptr : q.lensMaker.c_str(), q.lensModel.c_str(), 0);
    if (!lenses) return m;
    m.lens = lenses[0];
    lf_free(lenses);
    m.crop = q.data.cropFactor > 0 ? q.data.cropFactor : camera ? camera->CropFactor : m.lens->CropFactor;
    if (!(m.crop > 0)) m.crop = 1;
    return m;
}

} // namespace

void VXLumoraSetLensDatabaseFolderForTesting(const std::string& folder) {
    Database& d = state();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.folder = folder;
    d.map.reset();
    d.db.reset();
    d.loaded = false;
}

VXResult VXLumoraCreateLensMakersList(std::vector<std::string>* outMakers) {
    if (!outMakers) return VX_LOG_EVENT(kVXErrBadArgument);
    outMakers->clear();
    const lfDatabase* db = database();
    if (!db) return kVXNoErr;
    std::set<std::string> makers;
    for (const lfLens* const* l = db->GetLenses(); l && *l; ++l)
        if (std::string m = text((*l)->Maker); !m.empty()) makers.insert(m);
    outMakers->assign(makers.begin(), makers.end());
    return kVXNoErr;
}

VXResult VXLumoraCreateLensModelsList(const std::string& maker, std::vector<std::string>* outModels) {
    if (!outModels) return VX_LOG_EVENT(kVXErrBadArgument);
    outModels->clear();
    const lfDatabase* db = database();
    if (!db) return kVXNoErr;
    std::set<std::string> models;
    for (const lfLens* const* l = db->GetLenses(); l && *l; ++l)
        if (text((*l)->Maker) == maker) models.insert(text((*l)->Model));
    outModels->assign(models.begin(), models.end());
    return kVXNoErr;
}

bool VXLumoraGetLensMatch2(const VXLumoraLensQuery& query, std::string* outLens, float* outCropFactor,
                           std::string* outLensMaker) {
    const Match m = findLens(database(), query);
    if (!m.lens) return false;
    if (outLens) *outLens = text(m.lens->Model);
    if (outLensMaker) *outLensMaker = text(m.lens->Maker);
    if (outCropFactor) *outCropFactor = m.crop;
    return true;
}

VXResult VXLumoraCorrectLens(VXImageRef input, VXImageRef output, const VXLumoraLensQuery& query,
                             int32_t flags, bool reverse, bool* applied) {
    if (applied) *applied = false;
    if (!input || !output || !VXRectEqual(VXImageGetBounds(input), VXImageGetBounds(output)) ||
        VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const VXRect b = VXImageGetBounds(input);
    const int32_t planes = VXImageGetNumPlanes(input);
    const bool alpha = VXImageGetTransparency(input) > 0;
    const int32_t cp = planes - (alpha ? 1 : 0);
    const Match m = findLens(database(), query);
    int32_t lfFlags = 0;
    if (flags & kVXLumoraCorrectDistortion) lfFlags |= LF_MODIFY_DISTORTION;
    if ((flags & kVXLumoraCorrectTCA) && cp >= 3) lfFlags |= LF_MODIFY_TCA;
    if (flags & kVXLumoraCorrectVignetting) lfFlags |= LF_MODIFY_VIGNETTING;
    std::unique_ptr<lfModifier> mod;
    int32_t done = 0;
    if (m.lens && lfFlags && query.data.focalLength > 0 && b.width > 1 && b.height > 1) {
        mod = std::make_unique<lfModifier>(m.lens, m.crop, b.width, b.height);
        const float aperture = query.data.fNumber > 0 ? query.data.fNumber : 8.0f;
        done = mod->Initialize(m.lens, LF_PF_F32, query.data.focalLength, aperture, 1000.0f, 1.0f,
                               LF_RECTILINEAR, lfFlags, reverse);
    }
    if (!done) {
        const VXResult err = VXImageBlit(input, b, output, b, kVXBlitCopy);
        return err ? VX_LOG_EVENT(err) : kVXNoErr;
    }
    // The source in linear light (the working space's gamma 2.2): lensfun's
    // vignetting is a gain of light.
    const GammaTables& gamma = gammaTables();
    const size_t rowSamples = size_t(b.width) * size_t(planes);
    const bool wide = VXImageGetPlaneBytes(input) == 2;
    const bool vignetting = (done & LF_MODIFY_VIGNETTING) != 0;
    // Without vignetting the geometry reads the input's samples where they
    // lie and decodes the taps it takes; with it (or when the samples are
    // not reachable, or the output is the input) the whole photo is first
    // decoded, and vignetted, into floats.
    std::vector<const uint8_t*> inBase(size_t(planes), nullptr);
    const size_t inCol = VXImageGetColBytes(input), inRow = VXImageGetRowBytes(input);
    bool direct = !vignetting && input != output;
    for (int32_t p = 0; p < planes && direct; ++p) {
        inBase[size_t(p)] = VXImageGetSamplePointer(input, b.x, b.y, p);
        direct = inBase[size_t(p)] != nullptr;
    }
    // Left uninitialised: the workers' decode below writes every sample
    // (and touches its pages) first.
    std::unique_ptr<float[]> src;
    if (!direct) {
        src.reset(new (std::nothrow) float[rowSamples * size_t(b.height)]);
        if (!src) return VX_LOG_EVENT(kVXErrNoMemory);
    }
    const bool geometry = (done & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA)) != 0;
    // Lateral chromatic aberration gives each colour its own position;
    // without it every sample of a pixel shares one.
    const bool perColour = (done & LF_MODIFY_TCA) != 0;
    const int32_t threads = std::max(
        1, std::min({int32_t(std::max(1u, std::thread::hardware_concurrency())), 16, b.height / 64}));
    std::vector<VXResult> errors(size_t(threads), kVXNoErr);
    // Each worker takes the next few rows while rows are left (a busy
    // processor slows one worker, not the whole pass).
    constexpr int32_t kRowsATurn = 8;
    std::atomic<int32_t> nextRow{0};
    auto rowsOf = [&](int32_t* y0, int32_t* y1) {
        *y0 = nextRow.fetch_add(kRowsATurn);
        *y1 = std::min(b.height, *y0 + kRowsATurn);
        return *y0 < b.height;
    };
    // Decode and vignetting (on the source, in its own, distorted,
    // coordinates), a band of rows per worker.
    if (!direct)
        VXThreads::runParts(threads, "lens correction", [&](int part) {
            std::vector<uint16_t> row16(rowSamples);
            std::vector<uint8_t> row8(rowSamples);
            const int role = cp >= 3 && planes == 3 ? LF_CR_3(RED, GREEN, BLUE)
                             : cp >= 3              ? LF_CR_4(RED, GREEN, BLUE, UNKNOWN)
                                       : (alpha ? LF_CR_2(INTENSITY, UNKNOWN) : LF_CR_1(INTENSITY));
            for (int32_t y0 = 0, y1 = 0; rowsOf(&y0, &y1);)
                for (int32_t y = y0; y < y1; ++y) {
                    const VXResult err =
                        wide
                            ? VXImageRead2(input, VXRect{b.x, b.y + y, b.width, 1}, 0, -1, row16.data(), 0, 0)
                            : VXImageRead2(input, VXRect{b.x, b.y + y, b.width, 1}, 0, -1, row8.data(), 0, 0);
                    if (err) {
                        errors[size_t(part)] = err;
                        return;
                    }
                    float* out = src.get() + size_t(y) * rowSamples;
                    for (size_t i = 0; i < rowSamples; ++i) {
                        const uint16_t v = wide ? row16[i] : uint16_t(row8[i] * 257);
                        out[i] =
                            (alpha && int32_t(i % size_t(planes)) == cp) ? v / 65535.0f : gamma.decode[v];
                    }
                    if (vignetting)
                        mod->ApplyColorModification(out, 0.0f, float(y), b.width, 1, role,
                                                    int(rowSamples * sizeof(float)));
                }
        });
    for (VXResult err : errors)
        if (err) return err;
    // Geometry: each output pixel samples the source where the lens put it
    // (one position per colour with chromatic aberration), bilinearly.
    // The positions from the last correction of this setting and size, or
    // made here (and kept) when they fit.
    std::shared_ptr<const GeometryMap> map;
    std::shared_ptr<GeometryMap> making;
    if (geometry) {
        GeometryMap key;
        key.lens = m.lens;
        key.crop = m.crop;
        key.focal = query.data.focalLength;
        key.aperture = query.data.fNumber > 0 ? query.data.fNumber : 8.0f;
        key.width = b.width;
        key.height = b.height;
        key.flags = done & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA);
        key.reverse = reverse;
        key.perPixel = perColour ? 6 : 2;
        {
            Database& d = state();
            std::lock_guard<std::mutex> lock(d.mutex);
            if (d.map && d.map->sameAs(key)) map = d.map;
        }
        const size_t floats = size_t(b.width) * size_t(b.height) * key.perPixel;
        if (!map && floats * sizeof(float) <= GeometryMap::kMaxBytes) {
            making = std::make_shared<GeometryMap>(key);
            try {
                making->coords.resize(floats);
                making->moved.resize(size_t(b.height));
            } catch (const std::bad_alloc&) {
                making.reset();
            }
        }
    }
    // The common road (the input's samples reachable, one position a pixel)
    // takes whole rows in the row kernel: sample()'s arithmetic.
    vxlumoralens::LensSource source;
    const bool rowKernel = direct && planes <= 4 &&
                           int64_t(b.height - 2) * int64_t(inRow) + int64_t(b.width - 2) * int64_t(inCol) <
                               (int64_t(1) << 31) - int64_t(inRow + inCol);
    if (rowKernel) {
        for (int32_t p = 0; p < planes; ++p)
            source.plane[p] = inBase[size_t(p)];
        source.count = planes;
        source.colours = cp;
        source.rowBytes = inRow;
        source.colBytes = inCol;
        source.width = b.width;
        source.height = b.height;
        source.decode = gamma.decode.data();
    }
    nextRow = 0;
    VXThreads::runParts(threads, "lens correction", [&](int part) {
        std::vector<float> coords(size_t(b.width) * 6), linear(rowSamples);
        std::vector<uint16_t> row16(rowSamples);
        std::vector<uint8_t> row8(rowSamples);
        // The bilinear tap at (sx, sy); false outside the source.
        using Tap = vxlumoralens::LensTap;
        auto tapAt = [&](float sx, float sy, Tap* t) {
            return vxlumoralens::lensTapAt(b.width, b.height, sx, sy, t);
        };
        // The four taps of colour c in linear light (transparency as it is),
        // the same values the decoded copy holds.
        auto sample = [&](const Tap& t, int32_t c) {
            float v00, v01, v10, v11;
            if (direct) {
                const uint8_t* p00 = inBase[size_t(c)] + t.iy * inRow + t.ix * inCol;
                const uint8_t* p10 = p00 + inRow;
                auto lin = [&](const uint8_t* at) {
                    const uint16_t v = wide ? *reinterpret_cast<const uint16_t*>(at) : uint16_t(*at * 257);
                    return (alpha && c == cp) ? v / 65535.0f : gamma.decode[v];
                };
                v00 = lin(p00);
                v01 = lin(p00 + inCol);
                v10 = lin(p10);
                v11 = lin(p10 + inCol);
            } else {
                const float* p00 = src.get() + t.iy * rowSamples + t.ix * size_t(planes) + size_t(c);
                const float* p10 = p00 + rowSamples;
                v00 = p00[0];
                v01 = p00[planes];
                v10 = p10[0];
                v11 = p10[planes];
            }
            return vxlumoralens::lensMix(v00, v01, v10, v11, t.fx, t.fy);
        };
        auto put = [&](int32_t x, int32_t c, float v) { linear[size_t(x) * size_t(planes) + size_t(c)] = v; };
        // The row's linear samples to codes: the colours through the gamma
        // table, transparency as it is.
        auto encodeRow = [&] {
            vxlumoralens::encodeGammaRow(linear.data(), rowSamples, gamma.encodeAt.data(),
                                         GammaTables::kEncodeSize, row16.data());
            if (alpha)
                for (size_t i = size_t(cp); i < rowSamples; i += size_t(planes))
                    row16[i] = uint16_t(std::clamp(linear[i] * 65535.0f + 0.5f, 0.0f, 65535.0f));
            if (!wide)
                for (size_t i = 0; i < rowSamples; ++i)
                    row8[i] = uint8_t((uint32_t(row16[i]) * 255 + 32767) / 65535);
        };
        auto writeRow = [&](int32_t y) {
            return wide ? VXImageWrite2(output, VXRect{b.x, b.y + y, b.width, 1}, 0, -1, row16.data(), 0, 0)
                        : VXImageWrite2(output, VXRect{b.x, b.y + y, b.width, 1}, 0, -1, row8.data(), 0, 0);
        };
        for (int32_t y0 = 0, y1 = 0; rowsOf(&y0, &y1);)
            for (int32_t y = y0; y < y1; ++y) {
                bool moved = false;
                const float* xy = coords.data();
                if (map) {
                    xy = map->coords.data() + size_t(y) * size_t(b.width) * map->perPixel;
                    moved = map->moved[size_t(y)] != 0;
                } else if (geometry) {
                    float* into = making
                                      ? making->coords.data() + size_t(y) * size_t(b.width) * making->perPixel
                                      : coords.data();
                    moved = perColour ? mod->ApplySubpixelGeometryDistortion(0.0f, float(y), b.width, 1, into)
                                      : mod->ApplyGeometryDistortion(0.0f, float(y), b.width, 1, into);
                    if (making) making->moved[size_t(y)] = moved;
                    xy = into;
                }
                if (rowKernel && !(moved && perColour)) {
                    if (wide)
                        vxlumoralens::sampleLensRow16(moved ? xy : nullptr, y, size_t(b.width), source,
                                                      linear.data());
                    else
                        vxlumoralens::sampleLensRow8(moved ? xy : nullptr, y, size_t(b.width), source,
                                                     linear.data());
                    encodeRow();
                    const VXResult err = writeRow(y);
                    if (err) {
                        errors[size_t(part)] = err;
                        return;
                    }
                    continue;
                }
                Tap tap{};
                for (int32_t x = 0; x < b.width; ++x) {
                    if (moved && perColour) {
                        for (int32_t c = 0; c < planes; ++c) {
                            const int32_t pc = std::min(c, 2); // transparency goes with green's position
                            const int32_t k = cp >= 3 ? (c < cp ? pc : 1) : 1;
                            const bool inside = tapAt(xy[size_t(x) * 6 + size_t(k) * 2],
                                                      xy[size_t(x) * 6 + size_t(k) * 2 + 1], &tap);
                            put(x, c, inside ? sample(tap, c) : 0.0f);
                        }
                        continue;
                    }
                    const bool inside = moved ? tapAt(xy[size_t(x) * 2], xy[size_t(x) * 2 + 1], &tap)
                                              : tapAt(float(x), float(y), &tap);
                    for (int32_t c = 0; c < planes; ++c)
                        put(x, c, inside ? sample(tap, c) : 0.0f);
                }
                encodeRow();
                const VXResult err = writeRow(y);
                if (err) {
                    errors[size_t(part)] = err;
                    return;
                }
            }
    });
    for (VXResult err : errors)
        if (err) return err;
    if (making) {
        Database& d = state();
        std::lock_guard<std::mutex> lock(d.mutex);
        d.map = std::move(making);
    }
    if (applied) *applied = true;
    return kVXNoErr;
}
