// The import dialog over a chosen folder of photos: how long the dialog
// takes from its making to a grid whose every item is listed, and what
// Check All costs per item on a grid of `large` photos against one of
// `small` (no work per change that grows with the grid). Then, on a card
// folder of `grid` 1200 x 800 JPEGs, the dialog from its making to every
// visible cell showing its thumbnail, against the browse grid opening the
// same folder to every visible cell showing its image (cold caches for
// both; the browse figure with and without cataloguing the new folder).
//
//   importdialogbench [small 100] [large 10000] [runs 3] [grid 2000]

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brimportdlg.h"
#include "brimportgridview.h"
#include "brimportsourcemanager.h"
#include "brmodeladaptor.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

using namespace benchstats;

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Run {
    double openMs = 0;  // making the dialog to every item listed
    double checkMs = 0; // Check None then Check All, both counted
};

Run runOn(const QString& folder, int files) {
    Run r;
    // Kept while the dialog runs: the chosen folder lives as long as the
    // shared manager.
    IBRImportSourceManager* manager = IBRImportSourceManager::sharedInstance();
    manager->addFolderSource(VXQtPath(folder, true));
    Clock::time_point start = Clock::now();
    {
        BRImportDlg dialog(BRImportDialogHost{VXQtPath(QDir::tempPath(), true), {}},
                           BRImportDlg::kImportMode);
        dialog.show();
        if (!waitUntil([&] { return dialog.gridItems().size() == files; }, 120000))
            std::printf("the grid listed %d of %d\n", int(dialog.gridItems().size()), files);
        r.openMs = ms(start);
        start = Clock::now();
        dialog.checkNoneButton()->click();
        dialog.checkAllButton()->click();
        r.checkMs = ms(start);
        if (dialog.itemCountLabel()->text() != QStringLiteral("%1 of %1 files").arg(files))
            std::printf("label %s\n", qPrintable(dialog.itemCountLabel()->text()));
        dialog.reject();
    }
    manager->Release();
    return r;
}

// Cells of the grid inside the view's visible part, and how many of them
// the model answers with an image.
std::pair<int, int> visibleWithImage(TessolBrowserController* c, TessolGraphicsView* view) {
    int visible = 0, withImage = 0;
    if (!c || !c->model()) return {0, 0};
    const QList<VXExploreKey> keys = c->keys();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (int i = 0; i < keys.size(); ++i) {
        if (!shown.intersects(QRectF(c->layout().cellRect(i)))) continue;
        ++visible;
        if (!c->model()->imageForItem(keys[i], c->renderContext(), c->imageSize(), false).isNull())
            ++withImage;
    }
    return {visible, withImage};
}

struct Shown {
    double ms = -1;
    int visible = 0;
    QSize viewSize; // the grid's view, which the browse grid is given too
};

Shown dialogThumbnails(const QString& folder) {
    IBRImportSourceManager* manager = IBRImportSourceManager::sharedInstance();
    manager->addFolderSource(VXQtPath(folder, true));
    Shown r;
    const Clock::time_point start = Clock::now();
    {
        BRImportDlg dialog(BRImportDialogHost{VXQtPath(QDir::tempPath(), true), {}},
                           BRImportDlg::kImportMode);
        dialog.show();
        waitUntil(
            [&] {
                BRImportGridView* grid = dialog.gridView();
                const auto [visible, withImage] =
                    grid ? visibleWithImage(grid->controller(), grid->graphicsView())
                         : std::pair<int, int>{0, 0};
                r.visible = visible;
                return visible > 0 && visible == withImage;
            },
            120000);
        r.ms = ms(start);
        if (BRImportGridView* grid = dialog.gridView()) r.viewSize = grid->graphicsView()->size();
        dialog.reject();
    }
    manager->Release();
    return r;
}

// The browse grid over the catalogued folder, with a new preview service
// and thumbnail cache under `cache`.
Shown browseThumbnails(const VXExploreKey& folder, const QString& cache, QSize viewSize) {
    Shown r;
    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(cache, true);
    b.productFolder = "Scalora";
    b.cacheName = "Thumbs";
    b.sizeMap = {{8, {256, 256}}};
    VXImageCacheParams* params = nullptr;
    if (VXImageCacheParams::build(b, &params) != kVXNoErr) return r;
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    auto* browserCache = new TessolBrowserCache(0, 2);
    {
        BRModelAdaptor model(VXExploreService::sharedInstance(), svc);
        model.setBrowserCache(browserCache);
        model.setImageCacheParams(params);
        model.setThumbnailSize(QSize(256, 256));
        TessolGraphicsView view;
        view.setGridMode(1);
        view.resize(viewSize);
        TessolBrowserController controller(&view, &model);
        controller.setBrowserCache(browserCache);
        view.show();
        QApplication::processEvents();
        const Clock::time_point start = Clock::now();
        if (controller.openContainer(folder) == kVXNoErr)
            waitUntil(
                [&] {
                    const auto [visible, withImage] = visibleWithImage(&controller, &view);
                    r.visible = visible;
                    return visible > 0 && visible == withImage;
                },
                120000);
        r.ms = ms(start);
        model.shutdown();
    }
    browserCache->clearQueue(true);
    browserCache->Release();
    svc->shutdown();
    svc->Release();
    params->Release();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int small = argValue(argc, argv, "small", 100);
    const int large = argValue(argc, argv, "large", 10000);
    const int runs = argValue(argc, argv, "runs", 3);
    const int gridPhotos = argValue(argc, argv, "grid", 2000);
    QTemporaryDir tmp(QDir::currentPath() + "/importdialogbench-XXXXXX");
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    for (int n : {small, large}) {
        const QString folder = tmp.path() + QStringLiteral("/card%1").arg(n);
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i) {
            QFile f(folder + QStringLiteral("/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly)) f.write(jpeg);
        }
    }
    std::vector<double> openSmall, openLarge, checkSmall, checkLarge;
    for (int i = 0; i < runs; ++i) {
        const Run s = runOn(tmp.path() + QStringLiteral("/card%1").arg(small), small);
        const Run l = runOn(tmp.path() + QStringLiteral("/card%1").arg(large), large);
        openSmall.push_back(s.openMs);
        openLarge.push_back(l.openMs);
        checkSmall.push_back(s.checkMs);
        checkLarge.push_back(l.checkMs);
    }
    const double perSmall = median(checkSmall) / small, perLarge = median(checkLarge) / large;
    std::printf("dialog open to every item listed: %d photos %.1f ms, %d photos %.1f ms\n", small,
                median(openSmall), large, median(openLarge));
    std::printf(
        "Check None + Check All: %d items %.2f ms (%.4f ms per item), %d items %.2f ms (%.4f ms per item) = "
        "%.2fx per item\n",
        small, median(checkSmall), perSmall, large, median(checkLarge), perLarge,
        perSmall > 0 ? perLarge / perSmall : 0.0);
    if (gridPhotos <= 0) return 0;

    // The same card folder for both; each run of the browse grid catalogues
    // a fresh copy (hard links) so that its folder is new to the catalog.
    const QString card = tmp.path() + QStringLiteral("/DCIM/100TEST");
    QDir().mkpath(card);
    for (int i = 0; i < gridPhotos; ++i)
        if (!benchphoto::writeJpeg(card + QStringLiteral("/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')), 1200,
                                   800))
            return 1;
    VXExploreService* catalog = benchcatalog::openCatalog(tmp.path() + "/store");
    if (!catalog) return 1;
    std::vector<double> dialogMs, browseMs, browseWithCatalogMs;
    int dialogVisible = 0, browseVisible = 0;
    for (int i = 0; i < runs; ++i) {
        const Shown d = dialogThumbnails(card);
        dialogMs.push_back(d.ms);
        dialogVisible = d.visible;
        const QString copy = tmp.path() + QStringLiteral("/browse%1").arg(i);
        QDir().mkpath(copy);
        for (const QString& name : QDir(card).entryList(QDir::Files))
            if (::link(QFile::encodeName(card + "/" + name).constData(),
                       QFile::encodeName(copy + "/" + name).constData()) != 0)
                QFile::copy(card + "/" + name, copy + "/" + name);
        VXExploreKey key;
        int added = 0;
        qint64 catalogueMs = 0;
        if (!benchcatalog::catalogFolder(catalog, copy, &key, &added, &catalogueMs)) return 1;
        const Shown b = browseThumbnails(key, tmp.path() + QStringLiteral("/cache%1").arg(i), d.viewSize);
        browseMs.push_back(b.ms);
        browseWithCatalogMs.push_back(b.ms + double(catalogueMs));
        browseVisible = b.visible;
        std::printf("run %d: dialog %.0f ms, browse grid %.0f ms (%.0f ms with cataloguing %d photos)\n",
                    i + 1, d.ms, b.ms, b.ms + double(catalogueMs), added);
    }
    std::printf("%d photos, dialog open to every visible thumbnail: %.0f ms (%d cells); browse grid: %.0f ms "
                "(%d cells), %.0f ms with cataloguing the new folder; dialog / browse %.2fx (%.2fx)\n",
                gridPhotos, median(dialogMs), dialogVisible, median(browseMs), browseVisible,
                median(browseWithCatalogMs), median(dialogMs) / std::max(1.0, median(browseMs)),
                median(dialogMs) / std::max(1.0, median(browseWithCatalogMs)));
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
