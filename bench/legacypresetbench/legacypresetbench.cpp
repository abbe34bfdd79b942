// Legacy effects presets per second: a folder of 1,000 ".VXEffects" files
// (four layers each, ten categories) converted into a fresh preset store,
// against reading and parsing the same files with libplist alone in the
// same run. Then the filter data alone: 24 filter types x 1,000 layer
// dictionaries through the factory, initWithPresetData and the getters,
// against parsing the same dictionaries with libplist; and a texturizer
// over a collection of 2,000 textures (construction with its selection
// repair). Prints the rates, their ratios and the peak memory.
//
// With --dump FOLDER the presets the first run stored are written there
// (one file a preset, its archive), to compare the output of two builds.
//
// With --part folder|filters|textures only that part runs (to profile it).
//
// With --workers N the folder is converted by N threads beside the caller
// (0: the caller alone) instead of the converter's default.
//
//   legacypresetbench [--files N] [--runs R] [--layers N] [--dump FOLDER] [--part NAME] [--workers N]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <vector>

#include "CXFilterData.h"
#include "VXPresetConverter.h"
#include "benchstats.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/moduleframework/KMFAssetMgr.h"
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

// One layer of a type with a few of its keys, as XML.
QByteArray typeLayer(int id, int n) {
    static const char* const kTypes[] = {
        "filterAntique",      "filterBlackWhite",     "filterBleachBypass", "filterBlur",
        "filterBorders",      "filterColorEnhancer",  "filterCrossProcess", "filterClarity",
        "filterGlow",         "filterGrunge",         "filterHDRLook",      "filterLensBlur",
        "filterLensFlare",    "filterNoiseReduction", "filterPhotoFilter",  "filterPortraitEnhancer",
        "filterSharpening",   "filterDuotone",        "filterSunshine",     "filterTexturizer",
        "filterToneEnhancer", "filterVignette",       "filterVintage",      "filterMasterOpacity"};
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>filterType</key><string>%1</string><key>presetName</key><string>Layer %2</string>"
               "<key>amount</key><integer>%3</integer><key>strength</key><integer>%4</integer>"
               "<key>brightness</key><integer>%5</integer><key>blendingOptions</key><dict>"
               "<key>strength</key><integer>80</integer></dict></dict></plist>\n")
        .arg(QLatin1String(kTypes[id % 24]))
        .arg(n)
        .arg(n % 100)
        .arg(n % 80)
        .arg(n % 50 - 25)
        .toUtf8();
}

const int32_t kTypeIds[] = {2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15,
                            16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 1000};

// 2,000 textures in 40 categories.
class BenchTextures : public KMFAssetMgr {
protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        if (kind != KMFAssetKind::kTextures) return;
        for (int i = 0; i < 2000; ++i)
            c->addAsset(QStringLiteral("Category %1").arg(i / 50), QStringLiteral("Texture %1").arg(i),
                        VXQtPath(QStringLiteral("/nonexistent/Texture %1.png").arg(i), true), i % 3 == 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = benchstats::argValue(argc, argv, "--files", 1000);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    // Threads that convert beside the caller (-1: the converter's default).
    const int workers = benchstats::argValue(argc, argv, "--workers", -1);
    QString dump, part;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--dump") == 0) dump = QString::fromLocal8Bit(argv[i + 1]);
        if (qstrcmp(argv[i], "--part") == 0) part = QString::fromLocal8Bit(argv[i + 1]);
    }
    const auto wanted = [&part](const char* name) { return part.isEmpty() || part == QLatin1String(name); };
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
    for (int r = 0; r < runs && wanted("folder"); ++r) {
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
            if (workers >= 0) converter.setWorkerThreads(workers);
            converter.convertLegacyPresets(root);
            if (converter.convertedCount() != files)
                std::fprintf(stderr, "converted %d\n", converter.convertedCount());
        }
        convert.push_back(files / benchstats::seconds(t1));
        if (r == 0 && !dump.isEmpty()) {
            VXNDSearchParams all;
            all.includeHidden = true;
            std::vector<VXNDPresetOwner> stored;
            service->searchPresets(all, &stored);
            QDir().mkpath(dump);
            for (const VXNDPresetOwner& p : stored) {
                QFile out(QDir(dump).filePath(p.get()->name() + QStringLiteral(".archive")));
                if (!out.open(QIODevice::WriteOnly) || out.write(p.get()->data()) != p.get()->data().size())
                    return 1;
            }
        }
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    if (wanted("folder")) {
        const double p = benchstats::median(parse), c = benchstats::median(convert);
        std::printf("legacy presets: %d files, 4 layers each, %d runs (medians), %d workers\n", files, runs,
                    workers >= 0 ? workers : VXPresetConverter().workerThreads());
        std::printf("  libplist parse only   %10.0f files/s\n", p);
        std::printf("  converted and stored  %10.0f files/s  (%.1fx the parse time)\n", c, p / c);
    }

    // The filter data alone.
    const int layers = benchstats::argValue(argc, argv, "--layers", 1000);
    std::vector<QByteArray> xml;
    for (int t = 0; t < 24; ++t)
        for (int n = 0; n < layers; ++n)
            xml.push_back(typeLayer(t, n));
    std::vector<double> plistOnly, filterData;
    long sink = 0;
    for (int r = 0; r < runs && wanted("filters"); ++r) {
        const auto t0 = benchstats::Clock::now();
        for (const QByteArray& bytes : xml) {
            plist_t root = nullptr;
            plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
            if (root) plist_free(root);
        }
        plistOnly.push_back(double(xml.size()) / benchstats::seconds(t0));
        const auto t1 = benchstats::Clock::now();
        for (size_t i = 0; i < xml.size(); ++i) {
            CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml[i].constData()),
                                               CFIndex(xml[i].size())));
            CFRef<CFPropertyListRef> plist(
                CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
            CXFilterData* d = CXFilterDataPresetFactory(kTypeIds[i / size_t(layers)]).createFilterData();
            if (!d || !plist) return 1;
            d->initWithPresetData(static_cast<CFDictionaryRef>(plist.get()));
            sink += d->intKey("amount") + d->intKey("strength") + d->getBlendOptions().getStrength();
            d->Release();
        }
        filterData.push_back(double(xml.size()) / benchstats::seconds(t1));
    }
    if (wanted("filters")) {
        const double po = benchstats::median(plistOnly), fd = benchstats::median(filterData);
        std::printf("filter data: 24 types x %d layers, %d runs (medians)\n", layers, runs);
        std::printf("  libplist parse only   %10.0f layers/s\n", po);
        std::printf("  parsed and read       %10.0f layers/s  (%.1fx the parse time)\n", fd, po / fd);
    }

    BenchTextures textures;
    KMFAssetMgr::setApplicationManager(&textures);
    // Alone, each texturizer makes the collection and frees it with its last
    // reference; while someone holds the collection (an open pane, a
    // conversion run) it only looks its texture up.
    std::vector<double> texturizer, heldTexturizer;
    for (bool held : {false, true}) {
        KMFAssetCollection* holder = held ? acquireTextureCollection() : nullptr;
        for (int r = 0; r < runs && wanted("textures"); ++r) {
            const auto t0 = benchstats::Clock::now();
            for (int i = 0; i < 200; ++i) {
                auto* t = new CXFilterDataTexturizer("filterType");
                t->setTextureCategory("Nowhere", false);
                t->validateTextureSelection();
                sink += t->textureItemIndex();
                t->Release();
            }
            (held ? heldTexturizer : texturizer).push_back(benchstats::seconds(t0) * 1000.0 / 200.0);
        }
        releaseTextureCollection(holder);
    }
    KMFAssetMgr::setApplicationManager(nullptr);
    if (wanted("textures")) {
        std::printf("texturizer over 2,000 textures: %.3f ms per construction and repair\n",
                    benchstats::median(texturizer));
        std::printf("  with the collection held %.3f ms\n", benchstats::median(heldTexturizer));
    }
    std::printf("  peak memory           %10.1f MiB  (%ld)\n", benchstats::peakMiB(), sink % 7);
    return 0;
}
