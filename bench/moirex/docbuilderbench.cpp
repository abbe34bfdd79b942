// The resize document builder against the clock: opening a photo as a
// resize document, split into the photo load (the photo builder: decode,
// widening to 16 bits, metadata, saved settings) and the build (the resize
// stack over the pixels, with the saved settings applied when there are
// any), for
//   - a 24-megapixel 8-bit JPEG (the composite road);
//   - a 24-megapixel one-layer Photoshop file with saved resize settings
//     (the composite road, the settings loaded into the stack).
// Each open runs in a child process of its own, so its peak resident memory
// is its own; the best and the median of three opens are printed.
//
//   docbuilderbench [--quick]     (--quick: 3 megapixels)

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "SXEmitter.h"
#include "bench_child.h"
#include "bench_photo.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "benchstats.h"

namespace {

using benchstats::Clock;
using benchstats::ms;

struct Measured {
    double loadMs = 0;
    double buildMs = 0;
    int32_t result = -1;
    double peak = 0;
};

// A photo-like 8-bit RGB pattern written as a one-layer file.
bool writePhoto(const QString& path, int32_t format, int w, int h) {
    VXImageOwner image(benchphoto::makePhoto(w, h, 8));
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    VXLayerOwner layer(VXLayerCreateWithParams("Photo", kVXColorSpaceRGB, 8, VXRect{0, 0, w, h}, 0, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    return VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr) == 0;
}

// The catalog and the settings service in the bench's folder.
struct Services {
    VXExploreService* catalog = new VXExploreService();
    explicit Services(const QString& folder) {
        bool upgrade = false;
        QDir().mkpath(QDir(folder).filePath("catalog"));
        catalog->open(VXQtPath(QDir(folder).filePath("catalog"), true), &upgrade);
        VXExploreService::setSharedInstance(catalog);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(QDir(folder).filePath("NDService"), true));
        VXNDService::initialize(params);
        params->Release();
    }
    ~Services() {
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        catalog->shutdown();
        catalog->Release();
    }
};

Measured openOnce(const QString& path) {
    Measured m;
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    const auto t0 = Clock::now();
    m.result = builder.get()->loadPhoto(location);
    const auto t1 = Clock::now();
    location->Release();
    GXStackDocCtrlr* doc = nullptr;
    if (!m.result) m.result = builder.get()->makeDocCtrlr(&doc);
    m.loadMs = ms(t0, t1);
    m.buildMs = ms(t1, Clock::now());
    if (doc) doc->Release();
    return m;
}

// Saves half-size resize settings for the photo: the archive of a stack
// built over it.
bool saveHalfSizeSettings(const QString& path, int w) {
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    VXResult err = builder.get()->loadPhoto(location);
    location->Release();
    GXStackDocCtrlr* doc = nullptr;
    if (!err) err = builder.get()->makeDocCtrlr(&doc);
    GXStackDocCtrlrOwner held(doc);
    if (err) return false;
    GXStackCtrlr* stack = static_cast<GXStackLayer*>(doc->targetLayer())->resizeStackCtrlr();
    stack->model()->setTargetWidth(w * 0.5, kMXUnitPixels);
    stack->documentSizeBundle()->updateFromModel();
    CFDataRef data = nullptr;
    if (stack->createArchive(nullptr, data)) return false;
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    int32_t added = 0;
    VXExploreKey key;
    QString guid;
    return catalog->addPhotos({VXQtPath(path)}, &added) == 0 &&
           catalog->keyFromPath(VXQtPath(path), &key) == 0 && catalog->guidForKey(key, &guid) == 0 &&
           VXNDService::sharedInstance()->setSettingForPhoto(guid, bytes, QString(), "docbuilderbench") == 0;
}

void report(const char* what, const QString& path, const QString& services) {
    std::vector<Measured> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(benchchild::inChild<Measured>([&] {
            if (services.isEmpty()) return openOnce(path);
            Services scope(services);
            return openOnce(path);
        }));
    std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) {
        return a.loadMs + a.buildMs < b.loadMs + b.buildMs;
    });
    const Measured& best = runs.front();
    const Measured& median = runs[1];
    std::printf("%-34s result %d  load %8.1f ms  build %8.1f ms  total best %8.1f / median %8.1f ms  peak "
                "%7.1f MiB\n",
                what, best.result, best.loadMs, best.buildMs, best.loadMs + best.buildMs,
                median.loadMs + median.buildMs, best.peak);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    const int w = quick ? 2000 : 6000;
    const int h = quick ? 1500 : 4000;
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("photo.jpg");
    const QString psd = dir.filePath("saved.psd");
    const QString services = dir.filePath("services");
    if (!writePhoto(jpeg, kVXImageFormatJPEG, w, h) || !writePhoto(psd, kVXImageFormatPSD, w, h)) {
        std::printf("could not write the photos\n");
        return 0;
    }
    bool saved = false;
    {
        Services scope(services);
        saved = saveHalfSizeSettings(psd, w);
    }
    std::printf("Resize document builder, %d x %d (%.0f megapixels), 8-bit RGB\n", w, h, w * double(h) / 1e6);
    report("JPEG", jpeg, QString());
    if (saved)
        report("PSD with saved settings (half)", psd, services);
    else
        std::printf("could not save the PSD's settings\n");
    return 0;
}
