// Huge photos shown at the size they are shown at:
//
//   hugephotobench [--dir FOLDER] [--view WxH]
//
// Makes (once, in FOLDER, default /tmp/hugephotobench) a 30000 x 30000 RGB
// PNG, a 20000 x 20000 RGB JPEG and a tiled (256 x 256) 16-bit RGB deflate
// TIFF of 20000 x 20000, all smooth gradients and small on disk. Each is
// then measured in a fresh process (the bench runs itself with --one), so
// each peak resident size (VmHWM) is that road's own:
//
//   thumbnail    the grid's decode (VXImageFormatDecodeForThumbnail at 256)
//                and the fit to 256 pixels;
//   detail view  the detail view's loader over the real preview service:
//                a fit request of the box the view asks for (the larger of
//                the view, default 1600 x 1000, and half the photo), until
//                its listener holds the result.
//
// The thumbnail is compared with an outside resizer's 256-pixel thumbnail
// of the same file: ImageMagick's (`convert -define jpeg:size=512x512
// -resize 256x256`) for the JPEG; ImageMagick's policy here refuses
// pictures above 16K pixels a side, so the PNG and the TIFF are compared
// with libvips' `vipsthumbnail`, which streams them too.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchstats.h"
#include "brdetailviewloader.h"
#include "huge_images.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

struct Photo {
    const char* name;
    const char* what;
    bool (*make)(const std::string&);
    bool viaImageMagick;
};

bool makePng(const std::string& p) {
    return scalora_test::writeHugePng(p, 30000, 30000, 8, 2, 3);
}
bool makeJpeg(const std::string& p) {
    return scalora_test::writeHugeJpeg(p, 20000, 20000);
}
bool makeTiff(const std::string& p) {
    return scalora_test::writeHugeTiff(p, 20000, 20000, 3, 16, 256, 0, true);
}

const Photo kPhotos[] = {
    {"huge.png", "PNG 30000 x 30000 RGB 8-bit", makePng, false},
    {"huge.jpg", "JPEG 20000 x 20000 RGB", makeJpeg, true},
    {"huge-tiles16.tif", "TIFF 20000 x 20000 RGB 16-bit, 256 x 256 deflate tiles", makeTiff, false},
};

// An 8-bit RGB picture from a binary PPM.
struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

bool readPpm(const std::string& path, Rgb8* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int max = 0;
    char magic[3] = {};
    const bool ok = std::fscanf(f, "%2s %d %d %d", magic, &out->width, &out->height, &max) == 4 &&
                    std::strcmp(magic, "P6") == 0 && max == 255;
    std::fgetc(f);
    if (ok) {
        out->pixels.resize(size_t(out->width) * out->height * 3);
        const size_t got = std::fread(out->pixels.data(), 1, out->pixels.size(), f);
        std::fclose(f);
        return got == out->pixels.size();
    }
    std::fclose(f);
    return false;
}

bool writePpm(const std::string& path, VXImageRef image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image), planes = VXImageGetNumPlanes(image);
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t* p = VXImageGetSamplePointer(image, x, y, std::min(c, planes - 1));
                const uint8_t v =
                    VXImageGetDepth(image) == 16 ? uint8_t(*reinterpret_cast<const uint16_t*>(p) >> 8) : *p;
                std::fputc(v, f);
            }
    return std::fclose(f) == 0;
}

// The mean and the 99th percentile of the absolute differences over the
// area both cover.
void compare(const Rgb8& a, const Rgb8& b, double* mean, int* p99) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    std::vector<int> d;
    double total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = std::abs(int(a.pixels[(size_t(y) * a.width + x) * 3 + c]) -
                                       int(b.pixels[(size_t(y) * b.width + x) * 3 + c]));
                d.push_back(v);
                total += v;
            }
    *mean = d.empty() ? 0 : total / double(d.size());
    if (d.empty()) {
        *p99 = 0;
        return;
    }
    std::nth_element(d.begin(), d.begin() + long(d.size() * 99 / 100), d.end());
    *p99 = d[d.size() * 99 / 100];
}

class Listener : public IDetailViewLoaderListener {
public:
    void onPreviewError(const VXExploreKey&) override { done = true, failed = true; }
    void onPreviewNotSupported(const VXExploreKey&) override { done = true, failed = true; }
    void onPreviewReady(const VXExploreKey&, const BRDetailViewLoadedPreview& job) override {
        done = true;
        if (job.image) size = QSize(VXImageGetWidth(job.image), VXImageGetHeight(job.image));
    }
    void onEmbeddedJpegReady(const VXExploreKey&, const BRDetailViewLoadedPreview&) override {}
    bool done = false, failed = false;
    QSize size;
};

// One road in this process; prints "ms peakMiB detail".
int runOne(const char* road, const std::string& path, const QSize& view, const std::string& ppm) {
    QElapsedTimer timer;
    timer.start();
    if (std::strcmp(road, "thumbnail") == 0) {
        VXImageRef image = nullptr, thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        VXResult err = VXImageFormatDecodeForThumbnail(path.c_str(), 256, kVXThumbDecodeAccurate, 1, &image,
                                                       &profile, &info);
        if (!err)
            err = VXImageFormatCreateThumbnailFromScaledImage(image, info.fullWidth, info.fullHeight, 256,
                                                              256, &thumb);
        const double ms = double(timer.elapsed());
        if (err) {
            std::printf("failed %d\n", int(err));
            return 1;
        }
        writePpm(ppm, thumb);
        std::printf("%.0f %.0f %dx%d\n", ms, benchstats::peakMiB(), VXImageGetWidth(thumb),
                    VXImageGetHeight(thumb));
        VXImageRelease(thumb);
        VXImageRelease(image);
        VXColorProfileRelease(profile);
        return 0;
    }
    VXImageFormatImageInfo info;
    if (VXImageFormatGetImageInfo(path.c_str(), &info)) return 1;
    // The box the detail view asks for: the larger of the view and half
    // the photo (the loader bounds it).
    QSize box = view;
    if (info.width / 2 > view.width() || info.height / 2 > view.height())
        box = QSize(info.width / 2, info.height / 2);
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    Listener listener;
    {
        BRDetailViewLoader loader(svc);
        loader.setListener(&listener);
        loader.setRequestDelay(0);
        loader.start();
        bool corrupt = false;
        const VXExploreKey key(QString::fromStdString(path), VXExploreKey::kOriginClient, 2);
        loader.loadFit(key, box.width(), box.height(), true, true, &corrupt);
        while (!listener.done && timer.elapsed() < 600000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        loader.stop();
    }
    const double ms = double(timer.elapsed());
    svc->shutdown();
    svc->Release();
    if (listener.failed || !listener.done) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("%.0f %.0f %dx%d\n", ms, benchstats::peakMiB(), listener.size.width(),
                listener.size.height());
    return 0;
}

QString run(const QString& program, const QStringList& args, int timeoutMs = 900000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString dir = QStringLiteral("/tmp/hugephotobench");
    QSize view(1600, 1000);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0) dir = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--view") == 0) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) view = QSize(w, h);
        }
    }
    if (argc >= 5 && std::strcmp(argv[1], "--one") == 0)
        return runOne(argv[2], argv[3], view, argc >= 5 ? argv[4] : "");

    QDir().mkpath(dir);
    std::printf(
        "| photo | file MB | road | time ms | peak MiB | result | against | mean diff | p99 diff |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const Photo& photo : kPhotos) {
        const std::string path = (dir + "/" + photo.name).toStdString();
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            std::fprintf(stderr, "making %s...\n", photo.name);
            if (!photo.make(path)) {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                return 1;
            }
        }
        const double fileMB = double(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
        const std::string ours = path + ".ours.ppm", theirs = path + ".theirs.ppm";
        // The outside thumbnail, 256 pixels on the long side.
        QString against;
        if (photo.viaImageMagick) {
            against = QStringLiteral("ImageMagick");
            run(QStringLiteral("convert"),
                {QStringLiteral("-define"), QStringLiteral("jpeg:size=512x512"), QString::fromStdString(path),
                 QStringLiteral("-resize"), QStringLiteral("256x256"), QStringLiteral("-depth"),
                 QStringLiteral("8"), QStringLiteral("ppm:") + QString::fromStdString(theirs)});
        } else {
            against = QStringLiteral("vipsthumbnail");
            run(QStringLiteral("vipsthumbnail"),
                {QString::fromStdString(path), QStringLiteral("-s"), QStringLiteral("256"),
                 QStringLiteral("-o"), QString::fromStdString(theirs + ".png")});
            run(QStringLiteral("convert"),
                {QString::fromStdString(theirs + ".png"), QStringLiteral("-depth"), QStringLiteral("8"),
                 QStringLiteral("ppm:") + QString::fromStdString(theirs)});
        }
        for (const char* road : {"thumbnail", "detail"}) {
            const QString out =
                run(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QString::fromLatin1(road), QString::fromStdString(path),
                     QString::fromStdString(ours), QStringLiteral("--view"),
                     QStringLiteral("%1x%2").arg(view.width()).arg(view.height())});
            const QStringList f = out.split(QLatin1Char(' '));
            double mean = 0;
            int p99 = 0;
            QString diff = QStringLiteral("| – | –");
            if (std::strcmp(road, "thumbnail") == 0) {
                Rgb8 a, b;
                if (readPpm(ours, &a) && readPpm(theirs, &b)) {
                    compare(a, b, &mean, &p99);
                    diff = QStringLiteral("| %1 | %2").arg(mean, 0, 'f', 2).arg(p99);
                }
            }
            std::printf("| %s | %.1f | %s | %s | %s | %s | %s %s |\n", photo.what, fileMB,
                        std::strcmp(road, "thumbnail") == 0 ? "thumbnail (256)" : "detail view (fit)",
                        f.value(0).toUtf8().constData(), f.value(1).toUtf8().constData(),
                        f.value(2).toUtf8().constData(),
                        std::strcmp(road, "thumbnail") == 0 ? against.toUtf8().constData() : "–",
                        diff.toUtf8().constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
