// Memory over a row of merges in one process, as a user makes them one
// after another: three HDR merges of three 1-megapixel JPEG brackets each,
// a panorama of three overlapping 1-megapixel photos and a focus stack of
// three 1-megapixel frames, each through the application's own manager and
// its dialog's Save (BRHDRMgr, SXPanoramaMgr, BRFocusStackMgr, driven by
// their test route), then OpenCV's MergeMertens and Stitcher on the same
// inputs. After each: the peak resident memory while it ran (the kernel's
// high-water mark, reset before it) and the resident memory once it ended
// and the event loop settled, beside the start, and the seconds it took.
// Usage: mergememorybench [--mp 1] [--hdr 3]; MERGEMEMBENCH_KEEP=1 keeps the
// inputs and results (to compare two builds), MERGEMEMBENCH_TRIM=1 also
// prints the resident memory after a malloc_trim.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/stitching.hpp>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brfocusstackmgr.h"
#include "brhdrmgr.h"
#include "brstackmergeio.h"
#include "sxpanoramamgr.h"
#include "sxsettings.h"
#include "vx/core/VXProcess.h"

namespace {

// A value of /proc/self/status in megabytes (VmRSS, VmHWM).
double statusMB(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}

// Resets the high-water mark to the resident memory now.
void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The event loop's deferred deletions and timers run, then a moment passes.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(20);
    }
}

double startMB = 0;

double beforeMB = 0;
QElapsedTimer stepClock;

void begin() {
    settle();
    beforeMB = statusMB("VmRSS");
    resetPeak();
    stepClock.start();
}

void report(const char* what) {
    const double seconds = double(stepClock.elapsed()) / 1000.0;
    const double peak = statusMB("VmHWM");
    settle();
    const double rss = statusMB("VmRSS");
    std::printf("| %-28s | %7.0f | %7.0f | %7.0f | %+7.0f | %5.2f |\n", what, peak, peak - beforeMB, rss,
                rss - startMB, seconds);
    if (std::getenv("MERGEMEMBENCH_TRIM")) {
        malloc_trim(0);
        std::printf("|   trimmed                    |         |         | %7.0f | %+7.0f |       |\n",
                    statusMB("VmRSS"), statusMB("VmRSS") - startMB);
    }
    std::fflush(stdout);
}

// The scene: the sample photo scaled up to about `mp` megapixels with fine
// detail drawn over it (so every band and overlap has texture).
QImage scene(double mp, double aspect) {
    const QImage sample(
        QStringLiteral(SCALORA_SOURCE_DIR "/source/common/resources/samples/Sample_Photo.jpg"));
    const int h = int(std::lround(std::sqrt(mp * 1e6 / aspect))), w = int(std::lround(h * aspect));
    QImage s = sample.convertToFormat(QImage::Format_RGB888)
                   .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&s);
    for (int i = 0; i < w * h / 400; ++i) {
        const int x = (i * 7919) % w, y = (i * 104729 / 7) % h;
        p.fillRect(x, y, 2 + i % 5, 2 + (i / 5) % 5,
                   QColor::fromHsv((i * 37) % 360, 120, 60 + (i * 13) % 190));
    }
    return s;
}

// The scene as light pushed by `stops`, back through the sRGB curve.
QImage exposed(const QImage& s, double stops) {
    QImage out(s.size(), QImage::Format_RGB888);
    const double gain = std::exp2(stops);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        const double lin = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        const double l = std::min(1.0, lin * gain);
        table[v] =
            uint8_t(std::lround(255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055)));
    }
    for (int y = 0; y < s.height(); ++y) {
        const uint8_t* a = s.constScanLine(y);
        uint8_t* b = out.scanLine(y);
        for (int x = 0; x < s.width() * 3; ++x)
            b[x] = table[a[x]];
    }
    return out;
}

cv::Mat toMat(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat m(rgb.height(), rgb.width(), CV_8UC3);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(m.ptr(y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
    cv::cvtColor(m, m, cv::COLOR_RGB2BGR);
    return m;
}

QList<VXExploreKey> save(const QString& folder, const QString& prefix, const std::vector<QImage>& images,
                         std::vector<cv::Mat>* mats) {
    QDir().mkpath(folder);
    QList<VXExploreKey> keys;
    for (size_t i = 0; i < images.size(); ++i) {
        const QString path = QDir(folder).filePath(QString("%1%2.jpg").arg(prefix).arg(i));
        images[i].save(path, "JPEG", 92);
        keys << BRStackMergeIO::keyForPath(path);
        mats->push_back(toMat(images[i]));
    }
    return keys;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application's own process set-up (its allocator settings).
    VXProcessInit();
    double mp = 1.0;
    int hdrRuns = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--mp")) mp = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--hdr")) hdrRuns = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    // MERGEMEMBENCH_KEEP=1: the inputs and the saved results stay (their
    // folder is printed), to compare two builds' results file for file.
    if (std::getenv("MERGEMEMBENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("inputs and results in %s\n", dir.path().toUtf8().constData());
    }
    // The inputs, written before anything is measured.
    std::vector<std::vector<cv::Mat>> hdrMats(static_cast<size_t>(hdrRuns));
    std::vector<QList<VXExploreKey>> hdrKeys;
    for (int r = 0; r < hdrRuns; ++r) {
        const QImage s = scene(mp, 1.5);
        hdrKeys.push_back(save(dir.filePath(QString("hdr%1").arg(r)), "b",
                               {exposed(s, -2.0), exposed(s, 0.0), exposed(s, 2.0)}, &hdrMats[size_t(r)]));
    }
    std::vector<cv::Mat> panoMats;
    QList<VXExploreKey> panoKeys;
    {
        // Three photos side by side, a third of each overlapping the next.
        const QImage wide = scene(mp * 2.2, 2.2 * 1.5);
        const int w = int(wide.width() / 2.2), step = int(w * 0.6);
        std::vector<QImage> tiles;
        for (int i = 0; i < 3; ++i)
            tiles.push_back(wide.copy(std::min(i * step, wide.width() - w), 0, w, wide.height()));
        panoKeys = save(dir.filePath("pano"), "p", tiles, &panoMats);
    }
    std::vector<cv::Mat> focusMats;
    QList<VXExploreKey> focusKeys;
    {
        // Each frame sharp in its own third, blurred elsewhere.
        const QImage s = scene(mp, 1.5);
        const cv::Mat sharp = toMat(s);
        cv::Mat soft;
        cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 4.0);
        std::vector<QImage> frames;
        for (int i = 0; i < 3; ++i) {
            cv::Mat f = soft.clone();
            const cv::Rect band(i * sharp.cols / 3, 0, sharp.cols / 3, sharp.rows);
            sharp(band).copyTo(f(band));
            cv::Mat rgb;
            cv::cvtColor(f, rgb, cv::COLOR_BGR2RGB);
            frames.push_back(
                QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), QImage::Format_RGB888).copy());
        }
        focusKeys = save(dir.filePath("focus"), "f", frames, &focusMats);
    }
    if (SXSettings* s = SXSettings::sharedInstance()) s->setHDRDefaultLookDlgShown(true);
    settle();
    startMB = statusMB("VmRSS");
    std::printf("%.1f MP inputs; resident at the start %.0f MB\n\n", mp, startMB);
    std::printf("| %-28s | %7s | %7s | %7s | %7s | %5s |\n", "after", "peak MB", "working", "now MB",
                "vs start", "s");
    std::printf("|---|---|---|---|---|---|\n");

    for (int r = 0; r < hdrRuns; ++r) {
        begin();
        BRHDRMgr hdr(true, false);
        hdr.setPhotoKeys(hdrKeys[size_t(r)]);
        hdr.setScript(QJsonArray{QJsonObject{{"choose", 0}}, QJsonObject{{"save", true}}});
        const VXResult err = hdr.createHdr(nullptr);
        if (err && err != kVXErrCancelled) std::printf("HDR merge %d: error %d\n", r + 1, err);
        report(QString("HDR merge %1").arg(r + 1).toUtf8().constData());
    }
    {
        begin();
        SXPanoramaMgr* pano = SXPanoramaMgr::instance();
        pano->setScript(QJsonArray{QJsonObject{{"size", 1}}, QJsonObject{{"save", true}}});
        QString saved;
        const VXResult err = pano->mergePhotos(panoKeys, panoKeys[0], nullptr, &saved);
        pano->setScript(QJsonArray());
        if (err) std::printf("panorama: error %d\n", err);
        report("panorama");
    }
    {
        begin();
        BRFocusStackMgr focus;
        focus.setPhotoKeys(focusKeys, focusKeys[0]);
        focus.setScript(QJsonArray{QJsonObject{{"save", true}}});
        const VXResult err = focus.createFocusStack(nullptr);
        if (err && err != kVXErrCancelled) std::printf("focus stack: error %d\n", err);
        report("focus stack");
    }
    // OpenCV on the same inputs.
    for (int r = 0; r < hdrRuns; ++r) {
        begin();
        {
            cv::Mat fused;
            cv::createMergeMertens()->process(hdrMats[size_t(r)], fused);
        }
        report(QString("OpenCV MergeMertens %1").arg(r + 1).toUtf8().constData());
    }
    {
        begin();
        {
            cv::Mat pano;
            const cv::Stitcher::Status status =
                cv::Stitcher::create(cv::Stitcher::SCANS)->stitch(panoMats, pano);
            if (status != cv::Stitcher::OK) std::printf("OpenCV Stitcher: status %d\n", int(status));
        }
        report("OpenCV Stitcher (scans)");
    }
    return 0;
}
