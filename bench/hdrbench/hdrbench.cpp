// The HDR merge on generated brackets of a known linear scene (light over
// about 12 stops, a few pixels of shift between frames, sensor noise,
// clipping at both ends, 8-bit sRGB samples as a camera's JPEGs):
//   merge     VXRawMergeHDR::mergeSet (alignment off) against OpenCV's
//             CalibrateDebevec + MergeDebevec on the same brackets, with
//             each result's log-radiance error against the scene;
//   align     the merge with alignment on minus off, against a bare
//             AlignMTB::process on the same frames;
//   ghosts    the ghost map's overlap with an object that moved in one
//             frame, per level, at preview size;
//   raw       our raw stages (VXLumoraDecodeForHDR, full size, all cores)
//             against LibRaw's open, unpack and dcraw_process (16-bit
//             linear) of the same 24 MP CFA DNG;
//   save      the dialog's Save of five 24 MP CFA DNG brackets (full-size
//             decodes, merge, look, the layered ".vxphoto" written) against
//             five bare decodes plus one ".vxphoto" write of one decoded
//             bracket, with the peak memory;
//   batch     folders of three 12 MP JPEG brackets through the batch (one
//             HDR photo each), as folders per minute.
// Usage: hdrbench [--mp 12] [--runs 3] [--frames 3,5,7 as --maxframes 7]
//                 [--saveonly 1] [--rawonly 1] [--folders 4]

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <libraw/libraw.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "benchstats.h"
#include "brhdrbatchmgr.h"
#include "brhdritems.h"
#include "brhdrmgr.h"
#include "raw_brackets.h"
#include "VXCoreStackDocSave.h"
#include "VXRawMergeKernels.h"
#include "stng_core/simd_dispatch.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/rawprocessing/VXRawFileSupport.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"
#include "vx/rawprocessing/VXRawThreads.h"

namespace {

// The scene's light at a point: a sky 6 stops above the ground, texture,
// a sun-lit patch near white of the brightest frame.
double scene(double x, double y, int w, int h) {
    const double sky = y < h * 0.4 ? 6.0 : 0.0;
    const double texture =
        1.5 * std::sin(x * 0.013) * std::cos(y * 0.011) + 0.8 * std::sin((x + 2 * y) * 0.002);
    const double sun =
        std::exp(-((x - w * 0.7) * (x - w * 0.7) + (y - h * 0.2) * (y - h * 0.2)) / (w * w * 0.002));
    return std::exp2(-9.0 + sky + texture + 3.0 * sun);
}

struct Brackets {
    cv::Mat radiance;            // CV_32FC3, the scene
    std::vector<cv::Mat> frames; // CV_8UC3, sRGB
    std::vector<float> stops;    // each frame's exposure value
    cv::Rect object;             // where the moving object stands in frame 0
};

uint8_t encode(double light) {
    const double v = std::clamp(light, 0.0, 1.0);
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(255.0 * s));
}

Brackets make(int w, int h, int count, bool movingObject) {
    Brackets b;
    b.radiance.create(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float l = float(scene(x, y, w, h));
            b.radiance.at<cv::Vec3f>(y, x) = cv::Vec3f(l * 0.8f, l * 0.9f, l);
        }
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.002);
    b.object = cv::Rect(w / 5, h * 3 / 5, w / 8, h / 6);
    for (int i = 0; i < count; ++i) {
        const float ev = 2.0f * (i - (count - 1) / 2.0f);
        const int dx = (i * 3) % 7 - 3, dy = (i * 5) % 5 - 2;
        cv::Mat frame(h, w, CV_8UC3);
        const double gain = std::exp2(ev + 4.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(x - dx, 0, w - 1), sy = std::clamp(y - dy, 0, h - 1);
                cv::Vec3f l = b.radiance.at<cv::Vec3f>(sy, sx);
                if (movingObject && i == 0 && b.object.contains(cv::Point(x, y)))
                    l = cv::Vec3f(0.02f, 0.002f, 0.002f);
                cv::Vec3b& p = frame.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c)
                    p[2 - c] = encode(l[c] * gain + noise(rng));
            }
        b.frames.push_back(frame);
        b.stops.push_back(ev);
    }
    return b;
}

VXImageOwner toVX(const cv::Mat& bgr) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, bgr.cols, bgr.rows}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &image);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int c = 0; c < 3; ++c) {
            uint8_t* s = VXImageGetSamplePointer(image, 0, y, c);
            const size_t step = VXImageGetColBytes(image);
            for (int x = 0; x < bgr.cols; ++x)
                s[size_t(x) * step] = row[x][2 - c];
        }
    }
    return VXImageOwner(image);
}

// The median absolute log2 error against the scene after the one scale
// that best matches them (the merges fix no absolute exposure), over
// pixels of the scene that some frame saw unclipped.
double logError(const cv::Mat& merged, const cv::Mat& radiance, bool rgbOrder) {
    std::vector<double> diff;
    const int step = 7;
    for (int y = 8; y < merged.rows - 8; y += step)
        for (int x = 8; x < merged.cols - 8; x += step) {
            const cv::Vec3f m = merged.at<cv::Vec3f>(y, x);
            const cv::Vec3f r = radiance.at<cv::Vec3f>(y, x);
            const double mv = rgbOrder ? m[2] : m[0], rv = r[2];
            if (mv > 0 && rv > 0) diff.push_back(std::log2(mv) - std::log2(rv));
        }
    const double offset = benchstats::median(diff);
    for (double& d : diff)
        d = std::fabs(d - offset);
    return benchstats::median(diff);
}

cv::Mat fromVX(VXImageRef image) {
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    cv::Mat out(h, w, CV_32FC3);
    const size_t step = VXImageGetColBytes(image);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < 3; ++c) {
            const uint8_t* s = VXImageGetSamplePointer(image, 0, y, c);
            for (int x = 0; x < w; ++x)
                out.at<cv::Vec3f>(y, x)[c] =
                    float(*reinterpret_cast<const uint16_t*>(s + size_t(x) * step)) / 65535.0f;
        }
    return out;
}

void fill(VXRawFileSet& set, const Brackets& b, std::vector<VXImageOwner>& held) {
    held.clear();
    for (size_t i = 0; i < b.frames.size(); ++i) {
        held.push_back(toVX(b.frames[i]));
        set.add(held.back().get(), b.stops[i], false);
    }
}

// The full-size save of five raw brackets as the dialog's Save runs it,
// against its parts done bare; then the batch over folders of JPEGs.
void saveAndBatch(int runs, int folders) {
    std::string folder = (std::filesystem::temp_directory_path() / "hdrsavebenchXXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    const QString root = QString::fromStdString(folder);
    constexpr int w = 6000, h = 4000;
    const char* times[] = {"1/1000", "1/250", "1/60", "1/15", "1/4"};
    QList<VXExploreKey> keys;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        stng::testing::RawBracketSpec spec;
        spec.width = w;
        spec.height = h;
        spec.seed = uint32_t(i + 3);
        spec.exposureTime = times[i];
        const double gain = std::exp2(2.0 * (i - 2) + 4.0);
        spec.light = [gain](int x, int y, int) { return std::min(1.0, scene(x, y, w, h) * gain); };
        const std::string path = folder + "/b" + std::to_string(i + 1) + ".dng";
        if (!stng::testing::writeCfaDng(path, spec)) return;
        paths.push_back(path);
        keys << VXExploreKey(QString::fromStdString(path), VXExploreKey::kOriginClient);
    }
    // The preview merge and its look, as the dialog has them when Save is
    // clicked.
    BRHDRItems* items = new BRHDRItems();
    CFDataRef archive = nullptr;
    {
        PCStackCtrlr* stack = nullptr;
        if (items->load(keys) || items->merge(false, nullptr) ||
            BRHDRMgr::createLookStack(items->mergedImage(), &stack)) {
            std::printf("\nsave: the preview merge failed\n");
            items->Release();
            return;
        }
        PCStackCtrlrOwner held(stack);
        BRHDRMgr::applyDefaultLook(stack, 0);
        stack->createArchive(nullptr, archive);
    }
    CFRef<CFDataRef> heldArchive(archive);
    VXImageRef one = nullptr;
    VXLumoraDecodeForHDR(paths[2], false, 0, nullptr, &one);
    VXImageOwner heldOne(one);
    // Our save, then the parts alone (five full-size decodes one after
    // another, then one layered photo of one decoded bracket under the same
    // look), in turns: both sides see the same load.
    std::vector<double> oursRuns, decodeRuns, writeRuns, ratios;
    for (int run = 0; run < runs; ++run) {
        double start = benchstats::now();
        {
            VXExploreKey key;
            const QString out = root + QStringLiteral("/merge%1_HDR.vxphoto").arg(run);
            if (BRHDRMgr::saveFullMerge(items, out, archive, nullptr, &key)) std::printf("save failed\n");
            QFile::remove(out);
        }
        oursRuns.push_back(benchstats::now() - start);
        start = benchstats::now();
        for (const std::string& p : paths) {
            VXImageRef image = nullptr;
            VXLumoraDecodeForHDR(p, false, 0, nullptr, &image);
            if (image) VXImageRelease(image);
        }
        decodeRuns.push_back(benchstats::now() - start);
        start = benchstats::now();
        {
            PCStackCtrlr* stack = nullptr;
            if (one && !BRHDRMgr::createLookStack(one, &stack)) {
                PCStackCtrlrOwner held(stack);
                stack->loadArchive(archive);
                PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
                if (!doc.get()->addLayer(QStringLiteral("HDR"), stack)) {
                    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
                    const QString out = root + QStringLiteral("/bare.vxphoto");
                    saver.get()->save(nullptr, out, doc.get(), nullptr);
                    QFile::remove(out);
                }
            }
        }
        writeRuns.push_back(benchstats::now() - start);
        ratios.push_back(oursRuns.back() / (decodeRuns.back() + writeRuns.back()));
    }
    const double oursPeak = benchstats::peakMiB();
    // Of which the full-size decodes and merge.
    const double merge = benchstats::medianTime(runs, [&] {
        items->merge(true, nullptr);
        items->releaseFullImages();
    });
    items->Release();
    const double ours = benchstats::median(oursRuns), decodes = benchstats::median(decodeRuns),
                 write = benchstats::median(writeRuns);
    std::printf(
        "\nsave 5 x 24 MP raw  ours %.2f s (decodes and merge %.2f s)  decodes %.2f s + write %.2f s  "
        "ratio %.2f (median of each run's %.2f)  peak %.0f MiB\n",
        ours, merge, decodes, write, ours / (decodes + write), benchstats::median(ratios), oursPeak);

    // The batch: folders of three 12 MP JPEG brackets each.
    const Brackets b = make(4243, 2828, 3, false);
    QStringList batchFolders;
    for (int f = 0; f < folders; ++f) {
        const QString dir = root + QStringLiteral("/shoot%1").arg(f);
        QDir().mkpath(dir);
        for (size_t i = 0; i < b.frames.size(); ++i) {
            const cv::Mat& bgr = b.frames[i];
            QImage image(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888);
            image.save(dir + QStringLiteral("/x%1.jpg").arg(i + 1), "JPEG", 92);
        }
        batchFolders << dir;
    }
    const double batch = benchstats::medianTime(runs, [&] {
        BRHDRBatchMgr mgr;
        mgr.setFolderPaths(batchFolders);
        if (mgr.runBatch() || mgr.jobsSucceeded() != folders) std::printf("batch failed\n");
        for (const VXQtPath& made : mgr.mCreatedPaths)
            QFile::remove(made.toString());
    });
    std::printf("batch %d folders of 3 x 12 MP JPEG  %.2f s  %.1f folders per minute  peak %.0f MiB\n",
                folders, batch, folders * 60.0 / batch, benchstats::peakMiB());
    QDir(root).removeRecursively();
}

// The raw stages against LibRaw's development of the same file, the two
// sides taking turns in each run.
void rawStages(int runs) {
    {
        std::string folder = (std::filesystem::temp_directory_path() / "hdrbenchXXXXXX").string();
        if (mkdtemp(folder.data())) {
            const std::string path = folder + "/bench.dng";
            stng::testing::RawBracketSpec spec;
            spec.width = 6000;
            spec.height = 4000;
            spec.light = [](int x, int y, int) { return std::min(1.0, scene(x, y, 6000, 4000) * 32.0); };
            if (stng::testing::writeCfaDng(path, spec)) {
                const benchstats::PairedTimes paired = benchstats::pairedMedianTimes(
                    runs, [] {},
                    [&] {
                        VXImageRef image = nullptr;
                        VXLumoraDecodeForHDR(path, false, 0, nullptr, &image);
                        if (image) VXImageRelease(image);
                    },
                    [&] {
                        LibRaw raw;
                        raw.imgdata.params.output_bps = 16;
                        raw.imgdata.params.gamm[0] = raw.imgdata.params.gamm[1] = 1.0;
                        raw.imgdata.params.no_auto_bright = 1;
                        raw.imgdata.params.use_camera_wb = 1;
                        if (raw.open_file(path.c_str()) == LIBRAW_SUCCESS && raw.unpack() == LIBRAW_SUCCESS)
                            raw.dcraw_process();
                    });
                const double ours = paired.first, theirs = paired.second;
                const double half = benchstats::medianTime(runs, [&] {
                    VXImageRef image = nullptr;
                    VXLumoraDecodeForHDR(path, true, 0, nullptr, &image);
                    if (image) VXImageRelease(image);
                });
                std::printf(
                    "\nraw 24 MP  ours %.3f s (half size %.3f s)  LibRaw dcraw_process %.3f s  ratio %.2f\n",
                    ours, half, theirs, ours / theirs);
            }
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
}

// The ghost judging alone: one 12 MP frame pair (the kept frame and one
// other, a third of the places moved) judged row by row on one thread, the
// vector build against the portable loop in alternating runs.
void ghostPassAlone(int runs) {
    constexpr int kW = 4000, kH = 3000;
    const size_t n = size_t(kW) * kH;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> keepLinear(n * 3), otherLinear(n * 3), keepRgb(n * 3), otherRgb(n * 3);
    std::vector<float> keepDisplay(n), otherDisplay(n), keepLog(n), otherLog(n);
    for (size_t x = 0; x < n; ++x) {
        const bool moved = u(rng) < 0.33f;
        keepDisplay[x] = u(rng);
        otherDisplay[x] = std::min(1.0f, keepDisplay[x] * 1.5f);
        keepLog[x] = std::log2(std::max(keepDisplay[x], 1e-3f));
        otherLog[x] = keepLog[x] + (moved ? 2.0f : 0.1f * (u(rng) - 0.5f));
        for (size_t c = 0; c < 3; ++c) {
            keepLinear[x * 3 + c] = u(rng) * 0.95f;
            otherLinear[x * 3 + c] = u(rng) * 0.95f;
            keepRgb[x * 3 + c] = keepLog[x];
            otherRgb[x * 3 + c] = otherLog[x];
        }
    }
    std::vector<float> weights(4097);
    for (size_t k = 0; k < weights.size(); ++k) {
        const float z = float(k) / 4096.0f;
        weights[k] = z >= 0.985f || z <= 0.004f ? 0.0f : std::exp(-12.5f * (z - 0.5f) * (z - 0.5f)) + 1e-4f;
    }
    std::vector<uint8_t> map(n);
    auto judge = [&] {
        std::fill(map.begin(), map.end(), 0);
        const double t0 = benchstats::now();
        for (int y = 0; y < kH; ++y) {
            const size_t o = size_t(y) * kW;
            vxrawmerge::GhostRow row;
            row.keepLinear = keepLinear.data() + 3 * o;
            row.otherLinear = otherLinear.data() + 3 * o;
            row.keepRgb = keepRgb.data() + 3 * o;
            row.otherRgb = otherRgb.data() + 3 * o;
            row.keepDisplay = keepDisplay.data() + o;
            row.otherDisplay = otherDisplay.data() + o;
            row.keepLog = keepLog.data() + o;
            row.otherLog = otherLog.data() + o;
            row.weights = weights.data();
            row.weightSteps = 4096;
            row.clipLow = 0.004f;
            row.clipHigh = 0.985f;
            row.stops = 0.75f;
            row.noise = 0.02f;
            row.whiteMeanLog = -1.5f;
            vxrawmerge::ghostRow(row, kW, map.data() + o);
        }
        return benchstats::now() - t0;
    };
    std::vector<double> vector, portable;
    std::vector<uint8_t> vectorMap;
    for (int r = 0; r < runs; ++r) {
        stng::simd::RestoreDefault();
        vector.push_back(judge());
        vectorMap = map;
        stng::simd::ForcePortable();
        portable.push_back(judge());
        stng::simd::RestoreDefault();
    }
    // The lay-over of the softened map (the moved third) on the merged light.
    std::vector<float> soft(n), radiance(n * 3);
    for (size_t x = 0; x < n; ++x)
        soft[x] = map[x] ? 0.5f + 0.5f * u(rng) : 0.0f;
    auto layOver = [&] {
        std::fill(radiance.begin(), radiance.end(), 0.5f);
        const double t0 = benchstats::now();
        for (int y = 0; y < kH; ++y) {
            const size_t o = size_t(y) * kW;
            vxrawmerge::ghostBlendRow(soft.data() + o, keepDisplay.data() + o, keepLinear.data() + 3 * o,
                                      0.3f, 0.985f, kW, radiance.data() + 3 * o);
        }
        return benchstats::now() - t0;
    };
    std::vector<double> blendVector, blendPortable;
    std::vector<float> vectorRadiance;
    for (int r = 0; r < runs; ++r) {
        stng::simd::RestoreDefault();
        blendVector.push_back(layOver());
        vectorRadiance = radiance;
        stng::simd::ForcePortable();
        blendPortable.push_back(layOver());
        stng::simd::RestoreDefault();
    }
    const double bv = benchstats::median(blendVector), bp = benchstats::median(blendPortable);
    std::printf("ghost lay-over, 12 MP, one thread: vector %.1f ms, portable %.1f ms, %.2fx; same light %s\n",
                bv * 1e3, bp * 1e3, bp / bv,
                std::memcmp(vectorRadiance.data(), radiance.data(), radiance.size() * sizeof(float)) == 0
                    ? "yes"
                    : "NO");
    const double v = benchstats::median(vector), p = benchstats::median(portable);
    const double marked = double(std::count(map.begin(), map.end(), 255)) / double(n);
    std::printf(
        "ghost judging, 12 MP pair, one thread: vector %.1f ms, portable %.1f ms, %.2fx; marked %.3f; "
        "same map %s\n",
        v * 1e3, p * 1e3, p / v, marked, vectorMap == map ? "yes" : "NO");
}

// The four looks on a merge against OpenCV's Reinhard and Mantiuk tone
// mappers on the same radiance: how much of the scene's texture each keeps
// in the deepest shadows (the ground's darkest quarter) and the highlights
// (the sky), as the mean absolute Laplacian of the output's 8-bit grey,
// and the share of those places crushed to black or blown to white.
void looksAgainstToneMappers() {
    const int w = 1400, h = 933;
    const Brackets b = make(w, h, 3, false);
    VXRawFileSet set;
    std::vector<VXImageOwner> held;
    fill(set, b, held);
    VXRawMergeHDR merger;
    merger.mAlign = false;
    merger.mOutput = kVXRawHDROutputSRGB; // as the dialog merges
    VXImageRef merged = nullptr;
    if (merger.mergeSet(set, true, &merged) || !merged) {
        std::printf("looks: the merge failed\n");
        return;
    }
    VXImageOwner heldMerged(merged);
    // The places judged, by the scene's own light.
    std::vector<float> ground;
    for (int y = int(h * 0.45); y < h - 8; y += 3)
        for (int x = 8; x < w - 8; x += 3)
            ground.push_back(b.radiance.at<cv::Vec3f>(y, x)[2]);
    std::nth_element(ground.begin(), ground.begin() + ground.size() / 4, ground.end());
    const float darkLimit = ground[ground.size() / 4];
    cv::Mat shadows(h, w, CV_8U, cv::Scalar(0)), highlights(h, w, CV_8U, cv::Scalar(0));
    for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x) {
            if (y >= int(h * 0.45) && b.radiance.at<cv::Vec3f>(y, x)[2] <= darkLimit)
                shadows.at<uint8_t>(y, x) = 1;
            if (y < int(h * 0.35)) highlights.at<uint8_t>(y, x) = 1;
        }
    auto judge = [&](const char* name, const cv::Mat& grey8) {
        cv::Mat lap;
        cv::Laplacian(grey8, lap, CV_32F);
        auto measure = [&](const cv::Mat& mask, double* detail, double* lost) {
            double sum = 0, gone = 0;
            size_t n = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!mask.at<uint8_t>(y, x)) continue;
                    sum += std::abs(lap.at<float>(y, x));
                    const int g = grey8.at<uint8_t>(y, x);
                    if (g <= 2 || g >= 253) ++gone;
                    ++n;
                }
            *detail = n ? sum / double(n) : 0;
            *lost = n ? gone / double(n) : 0;
        };
        double sd, sl, hd, hl;
        measure(shadows, &sd, &sl);
        measure(highlights, &hd, &hl);
        std::printf("%-16s %14.3f %12.4f %16.3f %12.4f\n", name, sd, sl, hd, hl);
    };
    std::printf("\nlook             shadow detail  shadow lost  highlight detail  highl. lost\n");
    const QStringList names = BRHDRMgr::lookNames();
    for (int look = 0; look < 4; ++look) {
        PCStackCtrlr* stack = nullptr;
        if (BRHDRMgr::createLookStack(merged, &stack)) continue;
        PCStackCtrlrOwner heldStack(stack);
        if (BRHDRMgr::applyDefaultLook(stack, look, merger.mLevel)) continue;
        VXCoreImage* out = nullptr;
        if (stack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("hdrbench")), &out))
            continue;
        VXCoreImageOwner heldOut(out);
        const cv::Mat rgb = fromVX(out->vxImage());
        cv::Mat grey(h, w, CV_8U);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec3f p = rgb.at<cv::Vec3f>(y, x);
                grey.at<uint8_t>(y, x) = uint8_t(std::clamp(
                    std::lround(255.0 * (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2])), 0L, 255L));
            }
        judge(names.value(look).toUtf8().constData(), grey);
    }
    // The same merge as radiance (BGR, linear) for OpenCV's tone mappers.
    const cv::Mat coded = fromVX(merged);
    cv::Mat radiance(h, w, CV_32FC3);
    const float scale = std::exp2(merger.mLevel);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec3f p = coded.at<cv::Vec3f>(y, x);
            cv::Vec3f& r = radiance.at<cv::Vec3f>(y, x);
            for (int c = 0; c < 3; ++c) {
                const float v = p[c];
                const float lin = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
                r[2 - c] = lin * scale;
            }
        }
    const std::pair<const char*, cv::Ptr<cv::Tonemap>> mappers[] = {
        {"Reinhard", cv::createTonemapReinhard(2.2f)}, {"Mantiuk", cv::createTonemapMantiuk(2.2f)}};
    for (const auto& [name, mapper] : mappers) {
        cv::Mat mapped, grey8;
        mapper->process(radiance, mapped);
        cv::Mat grey;
        cv::cvtColor(mapped, grey, cv::COLOR_BGR2GRAY);
        grey.convertTo(grey8, CV_8U, 255.0);
        judge(name, grey8);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // OpenCV's pool is sized as the application sizes it at its start, for
    // every part (the save's too).
    VXRawSetThreadCountOnce(0);
    if (benchstats::argValue(argc, argv, "--looksonly", 0)) {
        looksAgainstToneMappers();
        return 0;
    }
    if (benchstats::argValue(argc, argv, "--ghostonly", 0)) {
        ghostPassAlone(benchstats::argValue(argc, argv, "--runs", 7));
        return 0;
    }
    if (benchstats::argValue(argc, argv, "--rawonly", 0)) {
        rawStages(benchstats::argValue(argc, argv, "--runs", 3));
        return 0;
    }
    if (benchstats::argValue(argc, argv, "--saveonly", 0)) {
        saveAndBatch(benchstats::argValue(argc, argv, "--runs", 3),
                     benchstats::argValue(argc, argv, "--folders", 4));
        return 0;
    }
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int maxFrames = benchstats::argValue(argc, argv, "--maxframes", 7);
    std::vector<int> megapixels = {12, 24};
    if (const int mp = benchstats::argValue(argc, argv, "--mp", 0)) megapixels = {mp};
    std::printf(
        "frames  MP   ours s   Debevec s  ratio  err ours  err Debevec  align s  AlignMTB s  ratio\n");
    for (int mp : megapixels) {
        const int h = int(std::sqrt(mp * 1e6 / 1.5)), w = int(h * 1.5);
        for (int count = 3; count <= maxFrames; count += 2) {
            const Brackets b = make(w, h, count, false);
            VXRawFileSet set;
            std::vector<VXImageOwner> held;
            fill(set, b, held);
            VXImageRef merged = nullptr;
            VXRawMergeHDR merger;
            merger.mAlign = false;
            merger.mOutput = kVXRawHDROutputLinear;
            // Movement judged as the dialog's full-size merge judges it.
            merger.mGhostSide = 2 * BRHDRItem::kPreviewSide;
            const double ours = benchstats::medianTime(runs, [&] {
                if (merged) VXImageRelease(merged);
                merged = nullptr;
                merger.mergeSet(set, false, &merged);
            });
            const double errOurs = merged ? logError(fromVX(merged), b.radiance, true) : -1;
            // OpenCV on the same 8-bit brackets: its own response, then the
            // merge (times over the base frame's).
            std::vector<float> times;
            for (float ev : b.stops)
                times.push_back(std::exp2(ev));
            cv::Mat response, hdr;
            const double theirs = benchstats::medianTime(runs, [&] {
                cv::createCalibrateDebevec()->process(b.frames, response, times);
                cv::createMergeDebevec()->process(b.frames, hdr, times, response);
            });
            const double errTheirs = logError(hdr, b.radiance, false);
            // Alignment: the merge with it on, less the merge without, and
            // a bare AlignMTB, the three in turns in each run (the
            // difference of two medians taken apart swings with the load).
            std::vector<double> extra, bare;
            std::vector<cv::Mat> out;
            for (int run = 0; run < runs; ++run) {
                double t[2];
                for (int on = 0; on < 2; ++on) {
                    merger.mAlign = on != 0;
                    if (merged) VXImageRelease(merged);
                    merged = nullptr;
                    const double start = benchstats::now();
                    merger.mergeSet(set, false, &merged);
                    t[on] = benchstats::now() - start;
                }
                extra.push_back(t[1] - t[0]);
                const double start = benchstats::now();
                cv::createAlignMTB()->process(b.frames, out);
                bare.push_back(benchstats::now() - start);
            }
            const double align = benchstats::median(extra), mtb = benchstats::median(bare);
            if (merged) VXImageRelease(merged);
            merged = nullptr;
            std::printf("%6d %3d %8.3f %11.3f %6.2f %9.3f %12.3f %8.3f %11.3f %6.2f\n", count, mp, ours,
                        theirs, ours / theirs, errOurs, errTheirs, align, mtb, align / mtb);
        }
    }
    // The ghost map against an object that moved in the darkest frame, at
    // preview size.
    const Brackets g = make(1400, 933, 3, true);
    VXRawFileSet set;
    std::vector<VXImageOwner> held;
    fill(set, g, held);
    std::printf("\nghost level  marked share  object covered  re-merge ms\n");
    for (int level = 0; level <= 4; ++level) {
        VXRawMergeHDR merger;
        merger.setGhostLevel(level);
        VXImageRef merged = nullptr;
        const double t = benchstats::medianTime(runs, [&] {
            if (merged) VXImageRelease(merged);
            merged = nullptr;
            merger.mergeSet(set, true, &merged);
        });
        size_t marked = 0, inside = 0;
        for (int y = 0; y < merger.mGhostHeight; ++y)
            for (int x = 0; x < merger.mGhostWidth; ++x)
                if (merger.mGhostMap[size_t(y) * size_t(merger.mGhostWidth) + size_t(x)]) {
                    ++marked;
                    if (g.object.contains(cv::Point(x, y))) ++inside;
                }
        const double total = double(merger.mGhostWidth) * merger.mGhostHeight;
        std::printf("%11d %13.4f %15.3f %12.1f\n", level, total > 0 ? marked / total : 0,
                    double(inside) / g.object.area(), t * 1000);
        if (merged) VXImageRelease(merged);
    }
    rawStages(runs);
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    looksAgainstToneMappers();
    saveAndBatch(runs, benchstats::argValue(argc, argv, "--folders", 4));
    return 0;
}
