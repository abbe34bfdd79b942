// The detail view's loader on a 24-megapixel JPEG, offscreen:
//
//   detailviewbench [--runs R] [--fit WxH]
//
// Fit: from the loader's request (its 330 ms debounce set to 0) until the
// listener holds the fit render on the GUI thread, cold (a new preview
// service and loader, the first job) and warm (the same photo again),
// against decoding the file at fit size directly with the image-format
// layer (scaled DCT decode, then the fit with the service's scaler). 100 %: the loader's full-size
// load against a bare full decode of the file. Medians of R runs (default 5).

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "benchstats.h"
#include "brdetailviewloader.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

using benchstats::median;

struct Listener : IDetailViewLoaderListener {
    void onPreviewError(const VXExploreKey&) override { ++errors; }
    void onPreviewNotSupported(const VXExploreKey&) override { ++errors; }
    void onPreviewReady(const VXExploreKey&, const BRDetailViewLoadedPreview& job) override {
        ++ready;
        size = QSize(VXImageGetWidth(job.image), VXImageGetHeight(job.image));
    }
    void onEmbeddedJpegReady(const VXExploreKey&, const BRDetailViewLoadedPreview&) override { ++ready; }
    int ready = 0;
    int errors = 0;
    QSize size;
};

// One loader request timed until its result is on the GUI thread.
double timeLoad(BRDetailViewLoader& loader, Listener& listener, const VXExploreKey& key, QSize fit) {
    const int before = listener.ready + listener.errors;
    QElapsedTimer timer;
    timer.start();
    if (fit.isEmpty())
        loader.loadActualPixels(key, nullptr);
    else
        loader.loadFit(key, fit.width(), fit.height(), true, true, nullptr);
    while (listener.ready + listener.errors == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return timer.nsecsElapsed() / 1e6;
}

double timeDirect(const QByteArray& path, QSize fit) {
    QElapsedTimer timer;
    timer.start();
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    const int32_t longSide = fit.isEmpty() ? 0 : std::max(fit.width(), fit.height());
    if (VXImageFormatDecodeForThumbnail(path.constData(), longSide, kVXThumbDecodeAccurate, 1, &image,
                                        &profile, nullptr) == kVXNoErr &&
        !fit.isEmpty()) {
        // Fitted with the same scaler the preview service's jobs use.
        const double w = VXImageGetWidth(image), h = VXImageGetHeight(image);
        const double scale = std::min(1.0, std::min(fit.width() / w, fit.height() / h));
        VXImageRef fitted = nullptr;
        VXImageCreateScaledImage2(image, std::max(1, int32_t(w * scale)), std::max(1, int32_t(h * scale)),
                                  &fitted);
        if (fitted) VXImageRelease(fitted);
    }
    if (image) VXImageRelease(image);
    if (profile) VXColorProfileRelease(profile);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QSize fit(1920, 1280);
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--fit")) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2) fit = QSize(w, h);
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("photo24mp.jpg");
    {
        // Gradients and detail, so the JPEG has the entropy of a photo.
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb((x * 255 / 6000) ^ (y & 31), (y * 255 / 4000) ^ (x & 15), ((x * y) >> 9) & 255);
        }
        if (!image.save(path, "JPEG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QByteArray file = path.toUtf8();
    const VXExploreKey key(path, VXExploreKey::kOriginClient, 2);

    std::vector<double> cold, warm, full;
    Listener listener;
    QSize fitSize, fullSize;
    for (int r = 0; r < runs; ++r) {
        auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        svc->resume();
        {
            BRDetailViewLoader loader(nullptr, svc);
            loader.setListener(&listener);
            loader.setRequestDelay(0);
            loader.start();
            cold.push_back(timeLoad(loader, listener, key, fit));
            warm.push_back(timeLoad(loader, listener, key, fit));
            fitSize = listener.size;
            full.push_back(timeLoad(loader, listener, key, QSize()));
            fullSize = listener.size;
            loader.stop();
        }
        svc->shutdown();
        svc->Release();
    }
    std::vector<double> directFit, directFull;
    for (int r = 0; r < runs; ++r) {
        directFit.push_back(timeDirect(file, fit));
        directFull.push_back(timeDirect(file, QSize()));
    }
    const double dFit = median(directFit), dFull = median(directFull);
    std::printf("24 MP JPEG, fit %dx%d (got %dx%d), 100 %% %dx%d, %d runs, errors %d\n", fit.width(),
                fit.height(), fitSize.width(), fitSize.height(), fullSize.width(), fullSize.height(), runs,
                listener.errors);
    std::printf("| load | loader ms | direct ms | ratio |\n|---|---|---|---|\n");
    std::printf("| fit, cold | %.1f | %.1f | %.2f |\n", median(cold), dFit, median(cold) / dFit);
    std::printf("| fit, warm | %.1f | %.1f | %.2f |\n", median(warm), dFit, median(warm) / dFit);
    std::printf("| 100 %% | %.1f | %.1f | %.2f |\n", median(full), dFull, median(full) / dFull);
    std::printf("peak RSS %ld KiB\n", benchstats::peakKiB());
    return 0;
}
