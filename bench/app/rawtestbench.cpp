// rawtestbench: the RAW test runner's throughput against the bare decode of
// the same photos. A folder of generated photos (JPEGs and DNGs written by
// our writers, in sub-folders as the runner expects) is decoded once with
// VXImageFormatCreateDocFromFile alone and once through the runner (full
// decode, preview reads, histograms, report), and the photos per second of
// both and their ratio are printed.
// Usage: rawtestbench [--photos N] [--size PIXELS] [--runs R]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sxrawtestrunner.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "benchstats.h"

namespace {

using benchstats::now;

// Writes one synthetic photo of `side` by two thirds of `side` pixels: a three-channel pattern
// goes into an image, the image into a one-layer document, and the document to `path` in the
// format `type`. `depth` selects how samples are stored: 8 means bytes, anything else is written
// as 16-bit.
void writePhoto(const QString& path, int32_t type, int32_t side, int32_t depth, int seed) {
    const int32_t w = side, h = side * 2 / 3;
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, 1, 72, 72));
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             image.out());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                // The pattern wraps at 256 and `seed` shifts it from photo to photo. With x 10, y
                // 20 and seed 1 the channels get 87, 97 and 107. At 16 bits the factor 257
                // stretches 0..255 over the full range, so 87 becomes 22359 and 255 becomes 65535.
                const uint32_t v = uint32_t((x * (p + 1) + y * 3 + seed * 17) & 255);
                uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                if (depth == 8)
                    *s = uint8_t(v);
                else
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v * 257);
            }
    // One image serves as both the layer's pixels and the composite, so the two agree.
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXDocSetCompositeImage(doc, image);
    VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, nullptr, doc, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    int photos = 24, side = 1500, runs = 3;
    // An option in last place has no value and is ignored. Text that is no number reads as 0 and
    // is raised to the minimum; two photos is the least that gives one of each format.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--size"))
            side = std::max(64, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    // The platform has to be set before QApplication is constructed, which reads it then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString root = home.path() + "/photos";
    QStringList files;
    // Folders cycle by three and formats by two, so six photos put a JPEG and a DNG in each
    // folder: photo 0 is a JPEG in set0, photo 3 a DNG there.
    for (int i = 0; i < photos; ++i) {
        const QString folder = root + QStringLiteral("/set%1").arg(i % 3);
        QDir().mkpath(folder);
        const bool dng = i % 2;
        const QString path = folder + QStringLiteral("/p%1.%2").arg(i).arg(dng ? "dng" : "jpg");
        writePhoto(path, dng ? kVXImageFormatDNG : kVXImageFormatJPEG, side, dng ? 16 : 8, i);
        files << path;
    }

    std::vector<double> bare, runner;
    for (int r = 0; r < runs; ++r) {
        double t0 = now();
        for (const QString& f : files) {
            // The owner is local to the loop body, so its destructor runs within the timed span
            // for each file.
            VXDocOwner doc;
            VXImageFormatCreateDocFromFile(QFile::encodeName(f).constData(), nullptr, nullptr, doc.out());
        }
        bare.push_back(now() - t0);
        t0 = now();
        // Constructing the runner counts towards its time.
        SXRawTestRunner test(root, true);
        if (test.runTests() != 0) std::fprintf(stderr, "the report could not be written\n");
        runner.push_back(now() - t0);
    }
    // Times become rates here, so a ratio below 1 means the runner is slower: 24 files in 2 s bare
    // and 3 s through the runner give 12 and 8 photos/s, ratio 0.67.
    const double b = files.size() / benchstats::median(bare);
    const double t = files.size() / benchstats::median(runner);
    std::printf("rawtestbench: %d photos of %dx%d (JPEG and DNG), median of %d runs\n", photos, side,
                side * 2 / 3, runs);
    std::printf("  bare decode   %8.2f photos/s\n", b);
    std::printf("  test runner   %8.2f photos/s\n", t);
    std::printf("  ratio runner/bare %.2f\n", t / b);
    return 0;
}
