// Legacy effects presets per second: a folder of 1,000 ".VXEffects" files
// (four layers each, ten categories) converted into a fresh preset store,
// against reading and parsing the same files with libplist alone in the
// same run. Prints both rates, their ratio and the peak memory.
//
//   legacypresetbench [--files N] [--runs R]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <vector>

#include "VXPresetConverter.h"
#include "benchstats.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

namespace {

QByteArray layerFile(int n) {
    // Black and white with a toner, borders, glow and a bleach bypass with
    // blending options: the kinds of layer a user's presets hold.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\"><dict><key>layerList</key><array>"
               "<dict><key>filterType</key><string>filterBlackWhite</string><key>contrast</key><integer>%1</"
               "integer>"
               "<key>whites</key><integer>20</integer><key>grain</key><string>Fine 400.tif</string>"
               "<key>tonerPreset</key><dict><key>presetName</key><string>Sepia</string><key>balance</key>"
               "<integer>40</integer></dict></dict>"
               "<dict><key>filterType</key><string>filterBorders</string><key>borderCategory</"
               "key><string>Stock"
               "</string><key>borderFile</key><string>Instant</string><key>strength</key><integer>80</"
               "integer></dict>"
               "<dict><key>filterType</key><string>filterGlow</string><key>strength</key><integer>%2</"
               "integer>"
               "<key>mode</key><integer>1935897198</integer></dict>"
               "<dict><key>filterType</key><string>filterBleachBypass</string><key>amount</key><integer>60</"
               "integer>"
               "<key>blendingOptions</key><dict><key>strength</key><integer>70</integer></dict></dict>"
               "</array></dict></plist>\n")
        .arg(n % 100)
        .arg(n % 90)
        .toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = benchstats::argValue(argc, argv, "--files", 1000);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    QTemporaryDir dir;
    const QString root = dir.filePath("Presets");
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/Category %1").arg(i % 10);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Preset %1.VXEffects").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(layerFile(i));
        paths << path;
    }

    std::vector<double> parse, convert;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = benchstats::Clock::now();
        for (const QString& p : paths) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly)) return 1;
            const QByteArray bytes = f.readAll();
            plist_t root = nullptr;
            plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
            if (root) plist_free(root);
        }
        parse.push_back(files / benchstats::seconds(t0));

        QTemporaryDir store;
        auto* service = new VXNDService;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(store.filePath("NDService"), true));
        if (service->open(params)) return 1;
        params->Release();
        VXNDService::setSharedInstance(service);
        const auto t1 = benchstats::Clock::now();
        {
            VXPresetConverter converter;
            converter.convertLegacyPresets(root);
            if (converter.convertedCount() != files)
                std::fprintf(stderr, "converted %d\n", converter.convertedCount());
        }
        convert.push_back(files / benchstats::seconds(t1));
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    const double p = benchstats::median(parse), c = benchstats::median(convert);
    std::printf("legacy presets: %d files, 4 layers each, %d runs (medians)\n", files, runs);
    std::printf("  libplist parse only   %10.0f files/s\n", p);
    std::printf("  converted and stored  %10.0f files/s  (%.1fx the parse time)\n", c, p / c);
    std::printf("  peak memory           %10.1f MiB\n", benchstats::peakMiB());
    return 0;
}
