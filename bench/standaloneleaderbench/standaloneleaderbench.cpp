// The stand-alone edit filmstrip leader as a filmstrip paints it: every
// visible cell asks for its image on every paint, so one request must stay
// well inside a frame (16.7 ms at 60 Hz). Photos opened for editing outside
// the browser (JPEGs of a given size, hard links of a few files) are put in
// the stand-alone list; the driver times imageForItem per call:
//  - cold: the first paint of every photo, each queuing its preview;
//  - pending: paints while the previews are being made (no second job);
//  - warm: paints once every preview is finished.
//
//   standaloneleaderbench [photos=200] [megapixels=24] [paints=20]
//
// Prints the median, 99th percentile and largest request time in
// milliseconds per phase, the time until every preview was made and the
// peak resident size.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vxstandaloneeditfilmstripleader.h"
#include "vxstandaloneedititemcontroller.h"

namespace {

class NoResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

class CountingStrip : public IFilmstripLeaderListener {
public:
    int ready = 0;
    void filmstripRefresh() override {}
    void filmstripImageReady(const VXExploreKey&) override { ++ready; }
    void filmstripItemChanged(const VXExploreKey&) override {}
    void filmstripMetadataChanged(const VXExploreKey&) override {}
    void filmstripKeyChanged(const VXExploreKey&, const VXExploreKey&) override {}
};

using benchstats::percentile;

void report(const char* phase, const std::vector<double>& ms) {
    std::printf("%-8s requests %6zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", phase, ms.size(),
                benchstats::median(ms), percentile(ms, 0.99),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const double megapixels = argc > 2 ? std::max(0.1, atof(argv[2])) : 24;
    const int paints = argc > 3 ? std::max(1, atoi(argv[3])) : 20;

    QTemporaryDir dir;
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    QStringList sources;
    int32_t w = 0, h = 0;
    benchphoto::sizeForMegapixels(megapixels, &w, &h);
    for (int i = 0; i < 4; ++i) {
        const QString source = dir.path() + QString("/source%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(source, w + i, h)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        sources << source;
    }
    if (!benchcatalog::linkPhotos(sources, folder, photos, 5)) return 1;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    VXExploreKey folderKey;
    int added = 0;
    if (!catalog || !benchcatalog::catalogFolder(catalog, folder, &folderKey, &added, nullptr)) return 1;
    QList<VXExploreKey> keys;
    catalog->photosInFolder(folderKey, &keys);

    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    nd->setUserPresetFileLocation(VXQtPath(dir.path() + "/Presets", true));
    nd->setFactoryPresetFileLocation(VXQtPath(dir.path() + "/Factory", true));
    auto* resolver = new NoResolver();
    nd->setSidecarPathResolver(resolver);
    resolver->Release();
    if (VXNDService::initialize(nd) != kVXNoErr) return 1;
    nd->Release();
    VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1");
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    previews->resume();

    std::printf("%d photos of %dx%d (%.1f MP), %d paints\n", int(keys.size()), w, h, megapixels, paints);
    {
        auto list = std::make_unique<VXStandaloneEditItemController>();
        list->load(keys);
        auto* leader = new VXStandaloneEditFilmstripLeader();
        CountingStrip strip;
        leader->setFilmstrip(&strip);
        leader->setModel(list->model());
        leader->setResultView(list->resultView());
        TessolBrowserRenderContext context;
        const QSize cell(160, 120);
        auto paint = [&](std::vector<double>* ms) {
            for (const VXExploreKey& key : keys) {
                bool valid = false;
                int32_t serial = 0;
                const double start = benchstats::now();
                leader->imageForItem(key, cell, &context, false, valid, serial);
                ms->push_back((benchstats::now() - start) * 1000);
            }
        };
        QElapsedTimer made;
        made.start();
        std::vector<double> cold, pending, warm;
        paint(&cold);
        while (leader->pendingCount() > 0) {
            if (pending.size() < size_t(paints) * size_t(keys.size())) paint(&pending);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const qint64 madeMs = made.elapsed();
        QCoreApplication::processEvents();
        for (int i = 0; i < paints; ++i)
            paint(&warm);
        report("cold", cold);
        report("pending", pending);
        report("warm", warm);
        std::printf("every preview made after %lld ms; strip told %d times\n", (long long)madeMs,
                    strip.ready);
        leader->Release();
    }
    std::printf("peak resident %ld MiB\n", benchstats::peakKiB() / 1024);
    previews->shutdown();
    VXNDService::sharedInstance()->shutdown();
    catalog->shutdown();
    return 0;
}
