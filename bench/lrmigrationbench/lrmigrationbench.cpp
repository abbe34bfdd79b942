// The catalog application's hand-over, per photo:
//   lrmigrationbench [--runs N] [--entries N] [--dabs N] [--cache-only 1]
// prints the tone match of a 600 x 400 photo against a reference one stop
// brighter (time, generations) against one render of the photo at that size
// through the same tone operator (the ratio); createStack of a photo with
// every kind of setting (develop, curves, grain, vignette, crop, a graduated
// and a radial filter, a 200-dab brush correction); a brush correction of
// 10,000 dabs on a 6000 x 4000 photo; the cache's storeMetadata filling N
// entries (each store journaled and synced, the mapping rewritten now and
// then) against writing the same mapping XML once, and the first and last
// tenth of the stores apart (a cost that grew with the cache shows as a
// ratio above 1); and isPathCached from 8 threads at once. --cache-only
// runs the cache part alone.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchstats.h"
#include "sxlrmigration.h"
#include "sxlrmigrationcachemgr.h"
#include "sxmigrationstackfactory.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/rawprocessing/ImageMatch.h"

using F = SXMigrationStackFactory;

namespace {

// Decodes one 8-bit sRGB value to linear light, 0 to 1. The curve is straight near black and a
// power above it: 10 gives 0.0392 and is divided by 12.92, 11 gives 0.0431 and takes the power.
double toLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of toLinear. The clamp comes first because a brightening operator can pass 1;
// without it the result could leave 0 to 255 and qRgb would keep only its low eight bits.
int toSrgb(double y) {
    y = std::clamp(y, 0.0, 1.0);
    const double c = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255));
}

// Each pixel's luminance through the operator (the render the match stands
// in for).
QImage render(const QImage& photo, const ImageMatch::ToneValues& v) {
    // The rows are read and written as QRgb, so the photo has to be in a 32-bit format. Colour is
    // dropped: qGray weighs the three channels and the result goes into all of them.
    QImage out(photo.size(), QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int g = toSrgb(SXLrMigration::toneOperator(v, toLinear(qGray(in[x]))));
            o[x] = qRgb(g, g, g);
        }
    }
    return out;
}

// Hands over the image's own buffer, so the image must stay alive and unchanged while the result
// is in use. The row stride is passed along because QImage may pad its rows.
ImageMatch::Pixels pixels(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), int32_t(image.bytesPerLine())};
}

// A wavy stroke: x runs evenly from 0.05 to 0.95, y swings up to 0.2 around y0. The max keeps a
// single dab from dividing by zero; it lands at x 0.05. With 200 dabs the sine covers about 2
// radians, with 10,000 about 100, so the long stroke waves some 16 times.
QVariantList dabs(int count, double y0) {
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("d %1 %2")
                   .arg(0.05 + 0.9 * i / std::max(1, count - 1))
                   .arg(y0 + 0.2 * std::sin(i * 0.01));
    return out;
}

// Only the number of dabs and the dimensions text vary; the other settings are fixed, so two calls
// with the same arguments time the same work.
SXLrMetadata fullSettings(int brushDabs, const char* dimensions) {
    SXLrMetadata m;
    m.crs = {{"Saturation", "40"},
             {"IncrementalTemperature", "20"},
             {"EnableColorAdjustments", "true"},
             {"HueAdjustmentOrange", "30"},
             {"ToneCurvePV2012", "0, 20, 128, 150, 255, 255"},
             {"PostCropVignetteAmount", "-30"},
             {"GrainAmount", "20"},
             {"isCropped", "true"},
             {"CropLeft", "0.1"},
             {"CropTop", "0.1"},
             {"CropRight", "0.9"},
             {"CropBottom", "0.9"},
             {"pixelWidth", "6000"},
             {"pixelHeight", "4000"},
             {"GradientBasedCorrections",
              QVariantList{
                  QVariantMap{{"LocalExposure2012", "-0.3"},
                              {"CorrectionMasks",
                               QVariantList{QVariantMap{
                                   {"ZeroX", "0.5"}, {"ZeroY", "0.6"}, {"FullX", "0.5"}, {"FullY", "1"}}}}}}},
             {"CircularGradientBasedCorrections",
              QVariantList{QVariantMap{{"LocalExposure2012", "0.2"},
                                       {"CorrectionMasks", QVariantList{QVariantMap{{"Top", "0.2"},
                                                                                    {"Left", "0.3"},
                                                                                    {"Bottom", "0.8"},
                                                                                    {"Right", "0.7"},
                                                                                    {"Feather", "50"}}}}}}},
             {"PaintBasedCorrections",
              QVariantList{QVariantMap{
                  {"LocalExposure2012", "0.4"},
                  {"CorrectionMasks", QVariantList{QVariantMap{{"Radius", "0.02"},
                                                               {"CenterWeight", "0.5"},
                                                               {"MaskValue", "1"},
                                                               {"Dabs", dabs(brushDabs, 0.4)}}}}}}}};
    m.exif = {{"dimensions", dimensions}};
    return m;
}

// Stores, restarts, then looks up, in that order, since each step uses what the one before left.
// Entries must be at least 1: the last photo is taken with back() and the lookups take a remainder
// by entries. Failures are only counted and printed; the return value stays 0.
int benchCache(int entries) {
    // ---- the cache ---------------------------------------------------------------------
    QTemporaryDir root;
    QDir().mkpath(root.filePath("photos"));
    std::vector<VXQtPath> photos;
    for (int i = 0; i < entries; ++i) {
        const QString path = root.filePath(QStringLiteral("photos/IMG_%1.jpg").arg(i));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        photos.emplace_back(path, false);
    }
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>crs</key>"
        "<dict><key>Saturation</key><string>40</string></dict></dict></plist>\n";
    // The folder is fresh, so the cache starts empty. As root is declared earlier, it is destroyed
    // later, and the folder outlasts the cache that works in it.
    SXLrMigrationCacheMgr cache;
    cache.initializeAt(VXQtPath(root.filePath("app"), true));
    // The first and the last tenth of the stores timed apart.
    const int tenth = std::max(1, entries / 10);
    double firstTenth = 0, lastTenth = 0;
    int failed = 0;
    const auto start = benchstats::Clock::now();
    for (int i = 0; i < entries; ++i) {
        const auto one = benchstats::Clock::now();
        // A nonzero result counts as a failure and the loop goes on, so a failed store is still
        // part of the times.
        failed += cache.storeMetadata(body, photos[size_t(i)]) ? 1 : 0;
        const double t = benchstats::seconds(one);
        if (i < tenth) firstTenth += t;
        if (i >= entries - tenth) lastTenth += t;
    }
    const double stores = benchstats::seconds(start);
    // The next start: the mapping and the journal read, the mapping written
    // whole; then the same mapping written once.
    const auto restart = benchstats::Clock::now();
    {
        // A second manager on the same folder while the first still exists. Its destruction falls
        // inside the timed block too.
        SXLrMigrationCacheMgr next;
        next.initializeAt(VXQtPath(root.filePath("app"), true));
        // The photo stored last must be found by the new manager; a miss is added to the same
        // count as the failed stores.
        if (!next.isPathCached(photos.back())) ++failed;
    }
    const double restartTime = benchstats::seconds(restart);
    // Read only after the restart, which has written the mapping whole, and outside the timing
    // below. If the file can't be opened the array is empty and the printout shows 0 KB.
    const QByteArray mapping = [&] {
        QFile f(cache.mappingFilePath().toString());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const auto once2 = benchstats::Clock::now();
    {
        // The block closes the file before the clock is read, so flushing Qt's buffer is in the
        // time. Nothing forces the data to disk, unlike the synced stores it is compared with.
        QFile f(root.filePath("mapping-once.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(mapping);
    }
    const double writeOnce = benchstats::seconds(once2);
    std::printf(
        "storeMetadata, %d entries:         %8.1f ms (%.3f ms a store; the mapping once %.2f ms, %.0f KB)\n",
        entries, stores * 1e3, stores * 1e3 / entries, writeOnce * 1e3, mapping.size() / 1024.0);
    std::printf("  last tenth of the stores against the first: %.2fx; the next start %.1f ms (%d failed)\n",
                lastTenth / firstTenth, restartTime * 1e3, failed);

    std::atomic<long> found{0};
    const auto lookups = benchstats::Clock::now();
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it while the threads run;
    // the rest is shared by reference, which holds because all are joined before the function
    // ends.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            long hits = 0;
            // Each thread starts at its own offset and steps by 7. With 2000 entries, which share
            // no factor with 7, it visits every photo ten times.
            for (int i = 0; i < 20000; ++i)
                hits += cache.isPathCached(photos[size_t((i * 7 + t) % entries)]) ? 1 : 0;
            // Hits are tallied locally and added once, so the threads don't contend for the
            // counter during the lookups. If every lookup hits, the total is 160,000.
            found += hits;
        });
    for (std::thread& t : threads)
        t.join();
    const double lookupTime = benchstats::seconds(lookups);
    std::printf("isPathCached, 8 threads x 20,000:    %8.1f ms (%.0f lookups/s, %ld found)\n",
                lookupTime * 1e3, 8 * 20000 / lookupTime, found.load());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Applies to the tone match and the stack factory; the cache part runs once whatever this
    // says.
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int entries = benchstats::argValue(argc, argv, "--entries", 2000);
    const int brushDabs = benchstats::argValue(argc, argv, "--dabs", 10000);
    if (benchstats::argValue(argc, argv, "--cache-only", 0)) return benchCache(entries);

    // ---- tone match against one render ---------------------------------------------
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            // Integer division raises the ramp by one every four columns, from 0 to 149, and the
            // rows add 0 to 6. So g stays within 10 to 165 and the offsets of 5 can't leave the
            // byte range.
            const int g = 10 + (x * 150) / photo.width() + (y % 7);
            photo.setPixel(x, y, qRgb(g, g + 5, g - 5));
        }
    ImageMatch::ToneValues oneStop;
    oneStop.exposure = 1;
    // Made with the very operator the matcher is given, so the right answer is known and the
    // printed EV can be held against one stop.
    const QImage reference = render(photo, oneStop);
    int32_t generations = 0;
    double solvedEV = 0, score = 0;
    const double match = benchstats::medianTime(runs, [&] {
        // A new matcher each run, so no run starts from an earlier solution. Loading, setup and
        // the final compare are timed along with the solving.
        ImageMatch matcher(&SXLrMigration::toneOperator);
        matcher.load(pixels(photo), pixels(reference), 0);
        matcher.setup(true);
        VXRAWPARAMETERS out{};
        matcher.solve(&out, false);
        // Overwritten by each run: the printed generations, EV and score are those of the last
        // run, while the time is the median.
        generations = matcher.generations();
        solvedEV = out.exposureCompensation;
        score = matcher.compare(false);
    });
    const double once = benchstats::medianTime(runs, [&] { render(photo, oneStop); });
    std::printf("tone match, 600 x 400:               %8.1f ms (%d generations, %.2f EV, score %.3f)\n",
                match * 1e3, generations, solvedEV, score);
    std::printf("one render through the operator:     %8.1f ms (match %.1fx)\n", once * 1e3, match / once);

    // ---- the stack factory -----------------------------------------------------------
    const SXLrMetadata everything = fullSettings(200, "6000 x 4000");
    // Each run fills a new stack controller, so making and releasing it is part of the time per
    // photo.
    const double stackTime = benchstats::medianTime(runs, [&] {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        F::createStack(stack.get(), &everything, nullptr, false, QImage(), QSize());
    });
    std::printf("createStack, every kind of setting:  %8.1f ms per photo\n", stackTime * 1e3);
    SXLrMetadata brush;
    brush.crs = {{"PaintBasedCorrections", everything.crs.value("PaintBasedCorrections")}};
    {
        // These maps and lists are values, so each level is a copy. The new dabs have to be put
        // back from the inside out, mask into correction and correction into crs, or they would be
        // lost; the full settings stay as they were.
        QVariantMap c = brush.crs["PaintBasedCorrections"].toList()[0].toMap();
        QVariantMap mask = c["CorrectionMasks"].toList()[0].toMap();
        mask["Dabs"] = dabs(brushDabs, 0.5);
        c["CorrectionMasks"] = QVariantList{mask};
        brush.crs["PaintBasedCorrections"] = QVariantList{c};
    }
    // Carries the 6000 x 4000 dimensions over, the 24 MP of the printed line.
    brush.exif = everything.exif;
    const double brushTime = benchstats::medianTime(runs, [&] {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        F::createStack(stack.get(), &brush, nullptr, false, QImage(), QSize());
    });
    std::printf("brush correction, %d dabs on 24 MP: %8.1f ms (%.0f dabs/s)\n", brushDabs, brushTime * 1e3,
                brushDabs / brushTime);

    return benchCache(entries);
}
