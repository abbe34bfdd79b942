// tetheredbench: ScaloraSuite headless in a fresh temporary profile with our
// capture program's simulated camera (every shot a copy of one real JPEG).
// Times a tethered shot from the camera route's "fire" until the grid has
// the new photo selected (downloaded, imported with the tethered import
// settings, catalogued, shown and selected), against importing the same
// file alone from a folder with the import manager (until the import has
// ended and its file is in the destination). The two run in pairs, back to
// back, taking turns going first, so both sides of a pair meet the same load
// of the machine; printed: the median and quartiles of each side and the
// median of the pairs' ratios (the figure the goal is read from).
// Usage: tetheredbench [--runs R] [--size WxH]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <vector>

#include "freshprofile.h"
#include "apphost.h"
#include "benchstats.h"

namespace {

using apptest::ask;

// Asks until the expression gives `expected`; the seconds it took, or -1.
double waitFor(const QString& expression, const QString& expected, const QElapsedTimer& clock) {
    while (ask(expression) != expected) {
        if (clock.elapsed() > 120000) return -1;
        QThread::msleep(2);
    }
    return clock.nsecsElapsed() / 1e9;
}

QByteArray camera(const char* json) {
    return AppHost::requestJson(QStringLiteral("camera"), QByteArray(json));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 21, width = 6000, height = 4000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    QTemporaryDir root;
    benchapp::useFreshProfile(root.path(), {"shots", "cards", "imported"});

    const QString photo = root.path() + "/camera.jpg";
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 7)
                image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, ((x ^ y) & 63) * 4));
        if (!image.save(photo, "JPEG", 92)) return 1;
    }
    const QString script = root.path() + "/camera.txt";
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(QStringLiteral("camera cam-1 0 Canon EOS 5D Mark II\nfield battery_level 80\nimage_file %1\n")
                    .arg(photo)
                    .toUtf8());
    }
    qputenv("SCALORA_CAPTURE_SIMULATE", script.toLocal8Bit());

    AppHost suite;
    if (!suite.waitForPong() || !apptest::waitFor("BRController.isControllerActive()", "true")) {
        std::fprintf(stderr, "the application did not start\n%s\n", qPrintable(AppHost::logText()));
        return 1;
    }
    const QString shots = root.path() + "/shots";
    const QByteArray start = "{\"action\":\"start\",\"config\":{\"destination\":\"" + shots.toUtf8() + "\"}}";
    camera(start.constData());
    QElapsedTimer clock;
    clock.start();
    if (waitFor("JSON.parse(BRTetheredShootingPane.state()).connected", "true", clock) < 0) {
        std::fprintf(stderr, "the camera did not connect\n%s\n", qPrintable(AppHost::logText().right(3000)));
        return 1;
    }
    std::vector<double> shot, alone;
    auto fire = [&](int n) {
        const QString expected = QStringLiteral("%1/SIM_%2.jpg").arg(shots).arg(n);
        QElapsedTimer t;
        t.start();
        camera("{\"action\":\"fire\"}");
        // Asked as cheaply as the import's side asks: the whole pane state
        // every 2 ms would keep the GUI thread the shot runs on busy.
        const double s = waitFor("BRTetheredShootingPane.selectedPaths()", expected, t);
        if (s < 0) return false;
        shot.push_back(s);
        return true;
    };
    auto importAlone = [&](int n) {
        const QString card = QStringLiteral("%1/cards/%2").arg(root.path()).arg(n);
        QDir().mkpath(card);
        if (!QFile::copy(photo, card + QStringLiteral("/IMG_%1.jpg").arg(n))) return false;
        const QString destination = root.path() + "/imported";
        const QJsonObject params{{"device_name", "CARD"},
                                 {"destination_path", QJsonObject{{"path", destination}, {"folder", true}}}};
        const QString json =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"params", params}, {"device_folder", card}})
                                  .toJson(QJsonDocument::Compact));
        const QString file = destination + QStringLiteral("/IMG_%1.jpg").arg(n);
        QElapsedTimer t;
        t.start();
        ask("BRImportMgr.startImport(JSON.stringify(" + json + "))");
        while (!QFileInfo::exists(file) || ask("BRImportMgr.runningImports()") != QLatin1String("0")) {
            if (t.elapsed() > 120000) return false;
            QThread::msleep(2);
        }
        alone.push_back(t.nsecsElapsed() / 1e9);
        return true;
    };
    // One of each first: the caches and the catalog are warm for both.
    if (!fire(1) || !importAlone(0)) {
        std::fprintf(stderr, "the first shot or import failed\n%s\n",
                     qPrintable(AppHost::logText().right(3000)));
        return 1;
    }
    shot.clear();
    alone.clear();
    for (int run = 0; run < runs; ++run) {
        const bool ok =
            run % 2 == 0 ? fire(run + 2) && importAlone(run + 1) : importAlone(run + 1) && fire(run + 2);
        if (!ok) {
            std::fprintf(stderr, "run %d failed\n%s\n", run, qPrintable(AppHost::logText().right(3000)));
            return 1;
        }
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < shot.size() && i < alone.size(); ++i)
        if (alone[i] > 0) ratios.push_back(shot[i] / alone[i]);
    const auto ms = [](const std::vector<double>& v, double p) {
        return benchstats::percentile(v, p) * 1000;
    };
    std::printf("%dx%d JPEG, %d pairs: shot to selected in the grid %.0f ms (quartiles %.0f-%.0f), the same "
                "file imported alone %.0f ms (%.0f-%.0f); ratio of the medians %.2f, median of the pairs' "
                "ratios %.2f (quartiles %.2f-%.2f)\n",
                width, height, runs, ms(shot, 0.5), ms(shot, 0.25), ms(shot, 0.75), ms(alone, 0.5),
                ms(alone, 0.25), ms(alone, 0.75),
                benchstats::median(alone) > 0 ? benchstats::median(shot) / benchstats::median(alone) : 0.0,
                benchstats::median(ratios), benchstats::percentile(ratios, 0.25),
                benchstats::percentile(ratios, 0.75));
    camera("{\"action\":\"stop\"}");
    apptest::quit(suite);
    return 0;
}
