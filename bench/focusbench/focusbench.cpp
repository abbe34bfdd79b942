// The focus stack on generated frames of a known scene: a textured plane
// photographed N times, each frame sharp in its own horizontal band and
// blurred elsewhere, moved by a few pixels and scaled a little (focus
// breathing), written as JPEG files and run through BRFocusStackItems as the
// Focus Stacking dialog runs it:
//   align    BRFocusStackItems::alignImages against bare findTransformECC
//            (homography, the same proxies at the same working size, each
//            frame onto its neighbour);
//   slider   one settings change to the new preview (the bundle re-fuses
//            from its kept forward transforms);
//   merge    full-size load, fusion and the layered document;
//   psnr     the flattened result against the all-in-focus scene, and the
//            best single frame's.
// Usage: focusbench [--mp 12] [--frames 5] [--runs 3] (without --mp: 12 and
// 24; without --frames: 5 and 10)

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "benchstats.h"
#include "brfocusstackitems.h"
#include "brstackmergeio.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXImage.h"

namespace {

cv::Mat makeScene(int w, int h) {
    cv::Mat scene(h, w, CV_8UC3);
    std::mt19937 rng(11);
    cv::randu(scene, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1.2);
    for (int i = 0; i < w * h / 4000; ++i) {
        // Braces and one draw per declarator: the same scene from every
        // compiler (the order of a call's arguments is the compiler's).
        const cv::Point c{int(rng() % w), int(rng() % h)};
        const int radius = 3 + int(rng() % 30);
        const cv::Scalar colour{double(rng() % 256), double(rng() % 256), double(rng() % 256)};
        const int thickness = int(rng() % 3) - 1;
        cv::circle(scene, c, radius, colour, thickness);
    }
    return scene;
}

// Where frame `band` shows the scene: a few pixels of shake and a little
// focus breathing.
cv::Mat frameMap(const cv::Mat& scene, int band) {
    const double s = 1.0 + 0.002 * band;
    return (cv::Mat_<double>(2, 3) << s, 0, (1 - s) * scene.cols / 2 + (band % 3) * 2.0, 0, s,
            (1 - s) * scene.rows / 2 - (band % 2) * 3.0);
}

cv::Mat placed(const cv::Mat& image, const cv::Mat& map) {
    cv::Mat out;
    cv::warpAffine(image, out, map, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

cv::Mat makeFrame(const cv::Mat& scene, int band, int bands) {
    cv::Mat blurred;
    cv::GaussianBlur(scene, blurred, cv::Size(0, 0), 4.0);
    const int top = band * scene.rows / bands, bottom = (band + 1) * scene.rows / bands;
    scene.rowRange(top, bottom).copyTo(blurred.rowRange(top, bottom));
    return placed(blurred, frameMap(scene, band));
}

double psnr(const cv::Mat& a, const cv::Mat& b, int margin) {
    const cv::Rect inner(margin, margin, a.cols - 2 * margin, a.rows - 2 * margin);
    return cv::PSNR(a(inner), b(inner));
}

cv::Mat matOf(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    cv::Mat out(b.height, b.width, CV_8UC3);
    const bool sixteen = VXImageGetDepth(image) == 16;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            for (int p = 0; p < 3; ++p) {
                const uint8_t* s = VXImageGetSamplePointer(image, b.x + x, b.y + y, p);
                out.at<cv::Vec3b>(y, x)[2 - p] =
                    sixteen ? uint8_t(*reinterpret_cast<const uint16_t*>(s) / 257) : s[0];
            }
    return out;
}

// Each frame's proxy onto its neighbour by bare ECC at the working size our
// alignment settles on (the long side halved down to the first size under
// 800 pixels, never below 400).
double bareEcc(const std::vector<cv::Mat>& proxies) {
    int depth = 8;
    const int longSide = std::max(proxies[0].cols, proxies[0].rows);
    while (depth > 1 && longSide / depth < 400)
        depth /= 2;
    std::vector<cv::Mat> grey;
    for (const cv::Mat& p : proxies) {
        cv::Mat g, small;
        cv::cvtColor(p, g, cv::COLOR_BGR2GRAY);
        cv::resize(g, small, cv::Size(p.cols / depth, p.rows / depth), 0, 0, cv::INTER_AREA);
        grey.push_back(small);
    }
    const auto t0 = benchstats::Clock::now();
    for (size_t i = 1; i < grey.size(); ++i) {
        cv::Mat warp = cv::Mat::eye(3, 3, CV_32F);
        try {
            cv::findTransformECC(
                grey[i - 1], grey[i], warp, cv::MOTION_HOMOGRAPHY,
                cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 50, 0.001));
        } catch (const cv::Exception&) {
        }
    }
    return benchstats::seconds(t0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int onlyMp = benchstats::argValue(argc, argv, "--mp", 0);
    const int onlyFrames = benchstats::argValue(argc, argv, "--frames", 0);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    std::printf("frames  MP  align s  bare ECC s  ratio  slider ms  merge s  psnr dB  best frame dB\n");
    for (int mp : {12, 24}) {
        if (onlyMp && mp != onlyMp) continue;
        const int w = mp == 12 ? 4000 : 6000, h = mp == 12 ? 3000 : 4000;
        const cv::Mat scene = makeScene(w, h);
        for (int frames : {5, 10}) {
            if (onlyFrames && frames != onlyFrames) continue;
            QTemporaryDir dir;
            QList<VXExploreKey> keys;
            double bestFrame = 0;
            for (int i = 0; i < frames; ++i) {
                const cv::Mat f = makeFrame(scene, i, frames);
                // Each frame against the sharp scene where it shows it.
                bestFrame = std::max(bestFrame, psnr(f, placed(scene, frameMap(scene, i)), 40));
                const QString path = dir.filePath(QString("frame%1.jpg").arg(i));
                cv::imwrite(path.toStdString(), f, {cv::IMWRITE_JPEG_QUALITY, 95});
                keys << BRStackMergeIO::keyForPath(path);
            }
            BRFocusStackItems items;
            items.setPhotos(keys[frames / 2], keys);
            if (items.loadImages(false, nullptr)) return 1;
            std::vector<cv::Mat> proxies;
            for (int i = 0; i < items.count(); ++i)
                proxies.push_back(matOf(items.item(i).proxy.get()));
            const double ours = benchstats::medianTime(runs, [&] { items.alignImages(nullptr); });
            const double theirs = benchstats::medianTime(runs, [&] { bareEcc(proxies); });
            VXImageOwner preview;
            items.fusePreview(preview.out(), nullptr, nullptr);
            int despeckle = 2;
            const double slider = benchstats::medianTime(runs, [&] {
                items.params().despeckle = (despeckle = despeckle == 2 ? 3 : 2);
                VXImageOwner next;
                items.fusePreview(next.out(), nullptr, nullptr);
            });
            VXDocOwner doc;
            const auto t0 = benchstats::Clock::now();
            if (items.loadImages(true, nullptr) || items.createMergedDocument(false, doc.out(), nullptr))
                return 1;
            const double merge = benchstats::seconds(t0);
            items.releaseFullImages();
            // The result lies where the reference frame shows the scene.
            const int reference = items.item(items.referenceIndex()).selectionIndex;
            const double result =
                psnr(matOf(VXDocGetCompositeImage(doc)), placed(scene, frameMap(scene, reference)), 40);
            std::printf("%6d %3d %8.3f %11.3f %6.2f %10.1f %8.2f %8.2f %14.2f\n", frames, mp, ours, theirs,
                        theirs > 0 ? ours / theirs : 0.0, slider * 1000.0, merge, result, bestFrame);
            std::fflush(stdout);
        }
    }
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
