// The compare view on fifteen 24-megapixel JPEGs, offscreen:
//
//   comparebench [--runs R] [--megapixels M]
//
// Fifteen different photos of M megapixels (default 24) are written,
// catalogued and compared in an offscreen view of 1600 x 1000 over the real
// preview service. Timed from the compare controller's activation until
// every photo shows its fit render in the view. Cold: a new preview service
// and controller, the photos never decoded; warm: the same again after the
// detail-view cache was emptied (the service, the catalog and the process
// warm). Against: the fifteen photos decoded one after another at the size
// the fit jobs ask for (half the photo, the format layer's scaled decode)
// and at the size of a cell. Medians of R runs (default 3).
//
// Then, with all fifteen shown and the lock on: frame times of animated
// zooms (fit to 50 % and back; each frame one animation tick and a paint
// of the view) against one zoom step drawn by rendering every photo, and
// the peak memory once every photo is shown at 100 %.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "brcompareviewsmoothzoomlayer.h"
#include "brdetailviewcache.h"
#include "brplaingridowner.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

class CompareOwner : public BRPlainGridOwner {
public:
    CompareOwner() {
        gridView = std::make_unique<TessolGraphicsView>();
        gridView->setGridMode(1);
        grid = std::make_unique<TessolBrowserController>(gridView.get(), &model);
    }
    int32_t previewSvcClientID() override { return 0; }
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return kVXErrNotSupported;
    }
    BRDetailViewIterator* detailViewIterator() override { return nullptr; }
    void gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) override {
        counts.photos = int32_t(keys.size());
    }
    bool setRating(const VXExploreKey&, int32_t rating) override {
        lastRating = rating;
        return acceptEdits;
    }
    bool setLikeState(const VXExploreKey&, int32_t) override { return acceptEdits; }
    void enterDetailFromCompare(int32_t index) override { entered << index; }
    void goBack() override { ++backs; }

    TessolBrowserModel model;
    std::unique_ptr<TessolGraphicsView> gridView;
    std::unique_ptr<TessolBrowserController> grid;
    bool acceptEdits = false;
    int lastRating = -1;
    int backs = 0;
    QList<int> entered;
};

using WhileShown = std::function<void(BRCompareController*, VXCoreView*)>;

double timeCompare(const QList<VXExploreKey>& keys, bool cold, const WhileShown& whileShown = {}) {
    BRDetailViewCache::sharedInstance()->reduce();
    VXPreviewSvc* svc = nullptr;
    if (cold) {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        svc->resume();
        VXPreviewSvc::setSharedInstance(svc);
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new VXCoreView(&window);
    layout->addWidget(view);
    window.resize(1600, 1000);
    window.show();
    CompareOwner owner;
    owner.grid->setKeys(keys);
    owner.grid->selectBrowseItems(keys, true, 1);
    auto compare = std::make_unique<BRCompareController>(&owner, view, true, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr);
    compare->setSelectionController(owner.grid.get());
    QElapsedTimer timer;
    timer.start();
    compare->activate();
    BRCompareViewController* cv = compare->compareViewController();
    auto done = [&] {
        if (compare->itemCount() != keys.size() || cv->layerCount() != keys.size()) return false;
        for (int i = 0; i < keys.size(); ++i)
            if (compare->itemLoadState(keys[i]) < 2 || cv->renderedImage(i).isNull()) return false;
        return true;
    };
    while (!done() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (whileShown) whileShown(compare.get(), view);
    compare.reset();
    return ms;
}

struct ZoomFigures {
    std::vector<double> frames;  // ms per animation frame (stand-ins)
    std::vector<double> ends;    // ms of the frame that ends a zoom (renders every photo)
    std::vector<double> renders; // ms per zoom step rendered without animation
    long peakAt100KiB = 0;
};

void timeZooms(BRCompareController* compare, VXCoreView* view, ZoomFigures* out) {
    BRCompareViewController* cv = compare->compareViewController();
    cv->onLockPanZoomCheckBox(true);
    for (int round = 0; round < 4; ++round) {
        cv->setZoomMag(round % 2 ? 0.0f : 0.5f, true);
        while (cv->isZoomAnimating()) {
            const double start = benchstats::now();
            cv->onZoomToMagAnimate();
            view->repaint();
            (cv->isZoomAnimating() ? out->frames : out->ends).push_back((benchstats::now() - start) * 1e3);
        }
    }
    for (int step = 0; step < 4; ++step) {
        const double start = benchstats::now();
        cv->setZoomMag(step % 2 ? 0.0f : 0.5f, false);
        view->repaint();
        out->renders.push_back((benchstats::now() - start) * 1e3);
    }
    cv->setZoomMag(1.0f, false);
    view->repaint();
    out->peakAt100KiB = benchstats::peakKiB();
    cv->onLockPanZoomCheckBox(false);
}

double timeDecodes(const QStringList& paths, int32_t longSide) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        VXImageRef image = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatDecodeForThumbnail(path.toUtf8().constData(), longSide, kVXThumbDecodeAccurate, 1,
                                        &image, &profile, nullptr);
        if (image) VXImageRelease(image);
        if (profile) VXColorProfileRelease(profile);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 3;
    double megapixels = 24;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--megapixels"))
            megapixels = std::atof(argv[++i]);
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    int32_t w = 0, h = 0;
    benchphoto::sizeForMegapixels(megapixels, &w, &h);
    QStringList paths;
    for (int i = 0; i < BRCompareController::kMaxPhotos; ++i) {
        // Different sizes by a few pixels: fifteen different files.
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 2, 10, QChar('0'));
        if (!benchphoto::writeJpeg(path, w + 2 * i, h + i)) return 1;
        paths << path;
    }
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    VXExploreKey folderKey;
    if (!catalog || !benchcatalog::catalogFolder(catalog, folder, &folderKey, nullptr, nullptr)) return 1;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(path), &key);
        keys << key;
    }
    BRDetailViewCache::sharedInstance()->setCapacity(int64_t(4000) << 20);
    std::vector<double> cold, warm, half, cell;
    ZoomFigures zooms;
    long peakBefore100 = 0;
    for (int r = 0; r < runs; ++r) {
        cold.push_back(timeCompare(keys, true));
        if (r + 1 == runs) {
            peakBefore100 = benchstats::peakKiB();
            warm.push_back(timeCompare(keys, false, [&](BRCompareController* compare, VXCoreView* view) {
                timeZooms(compare, view, &zooms);
            }));
        } else {
            warm.push_back(timeCompare(keys, false));
        }
        half.push_back(timeDecodes(paths, std::max(w, h) / 2));
        cell.push_back(timeDecodes(paths, 320));
        if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) {
            VXPreviewSvc::setSharedInstance(nullptr);
            svc->shutdown();
            svc->Release();
        }
    }
    std::printf("Compare view, %d photos of %dx%d, view 1600x1000, %d processors\n", int(keys.size()), w, h,
                VXProcessGetNumProcessors());
    std::printf("  fit renders shown: cold %.0f ms, warm %.0f ms\n", benchstats::median(cold),
                benchstats::median(warm));
    std::printf("  bare decodes, one after another: at half size %.0f ms, at a cell (320 px) %.0f ms\n",
                benchstats::median(half), benchstats::median(cell));
    std::vector<double> sorted = zooms.frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  animated zoom, all %d photos: %d stand-in frames, median %.1f ms, slowest %.1f ms; the "
                "frame that ends each zoom %.1f ms (median of %d; the first at 50 %% %.1f ms); a zoom step "
                "rendered without animation %.1f ms\n",
                int(keys.size()), int(sorted.size()), benchstats::median(zooms.frames),
                sorted.empty() ? 0.0 : sorted.back(), benchstats::median(zooms.ends), int(zooms.ends.size()),
                zooms.ends.empty() ? 0.0 : zooms.ends.front(), benchstats::median(zooms.renders));
    std::printf("  peak memory %ld KiB before showing all at 100 %%, %ld KiB with all at 100 %%\n",
                peakBefore100, zooms.peakAt100KiB);
    catalog->shutdown();
    return 0;
}
