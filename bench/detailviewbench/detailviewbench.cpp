// The detail view on a 24-megapixel JPEG, offscreen:
//
//   detailviewbench [--runs R] [--fit WxH] [--view WxH] [--delay MS] [--no-loader]
//
// The controller: the detail view controller over a catalogued folder, the
// real preview service and loader, an offscreen preview view of WxH (default
// 1600 x 1000) and a small owner whose grid holds a small photo and the
// 24-MP one. The view shows the small photo; an arrow key (a key event sent
// to the view) steps to the big one. Timed from the key to the first paint
// of the view that shows the big photo (the quick picture: the browse disk
// cache's thumbnail, which the owner answers from memory) and to the first
// paint that shows its fit render; then zoom to actual pixels until a paint
// shows the full-size image. Cold: a new preview service and controller,
// the photo never decoded; warm: the same photo again after its detail-view
// cache entry was dropped (the service and the process warm); revisit: the
// entry still cached. The loader's request delay is MS (default 0: only the
// work is timed; the shipped delay is 330 ms).
//
// The direct figures: the same file decoded at the size the controller asks
// for (the larger of the view and half the photo) with the image-format
// layer's scaled decode and fitted with the service's scaler; the bare full
// decode; and, to show where the service's time goes, its own road by hand
// (a whole decode of the file, then the scale to the request).
//
// The loader alone (unless --no-loader): from the loader's fit request
// until its listener holds the result, cold and warm, and its full-size
// load, against the direct decodes at the fit box given by --fit (default
// 1920 x 1280). Medians of R runs (default 5).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brdetailviewcache.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brdetailviewloader.h"
#include "brplaingridowner.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

using benchstats::median;

const char* const kDisplayProfile = "sRGB IEC61966-2.1";

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// ---- The loader alone ----------------------------------------------------------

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

// The file decoded at a fit box with the format layer's scaled decode (one
// thread), fitted with the service's scaler; an empty box decodes whole.
double timeDirect(const QByteArray& path, QSize fit) {
    QElapsedTimer timer;
    timer.start();
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    const int32_t longSide = fit.isEmpty() ? 0 : std::max(fit.width(), fit.height());
    if (VXImageFormatDecodeForThumbnail(path.constData(), longSide, kVXThumbDecodeAccurate, 1, &image,
                                        &profile, nullptr) == kVXNoErr &&
        !fit.isEmpty()) {
        const double w = VXImageGetWidth(image), h = VXImageGetHeight(image);
        const double scale = std::min(1.0, std::min(fit.width() / w, fit.height() / h));
        if (scale < 1.0) {
            VXImageRef fitted = nullptr;
            VXImageCreateScaledImage2(image, std::max(1, int32_t(w * scale)), std::max(1, int32_t(h * scale)),
                                      &fitted);
            if (fitted) VXImageRelease(fitted);
        }
    }
    if (image) VXImageRelease(image);
    if (profile) VXColorProfileRelease(profile);
    return timer.nsecsElapsed() / 1e6;
}

// The preview service's own road for a fit job, by hand: the whole file
// decoded as the service opens it (composite only, one thread), then
// scaled to the box. Milliseconds of each part.
void timeServiceRoad(const QByteArray& path, QSize box, double* decodeMs, double* scaleMs) {
    *decodeMs = *scaleMs = 0;
    QElapsedTimer timer;
    timer.start();
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetThreadCount(options, 1);
    VXImageFormatOptionsSetCompositeOnly(options, true);
    VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(path.constData(), options, nullptr, doc.out()) || !doc.get()) return;
    VXImageRef pixels = VXDocGetCompositeImage(doc.get());
    *decodeMs = timer.nsecsElapsed() / 1e6;
    if (!pixels) return;
    timer.restart();
    const double w = VXImageGetWidth(pixels), h = VXImageGetHeight(pixels);
    const double scale = std::min(1.0, std::min(box.width() / w, box.height() / h));
    VXImageRef fitted = nullptr;
    VXImageCreateScaledImage2(pixels, std::max(1, int32_t(w * scale)), std::max(1, int32_t(h * scale)),
                              &fitted);
    if (fitted) VXImageRelease(fitted);
    *scaleMs = timer.nsecsElapsed() / 1e6;
}

// ---- The controller -------------------------------------------------------------

// The preview view, telling each finished paint.
class BenchView : public VXCoreView {
public:
    using VXCoreView::VXCoreView;
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        VXCoreView::paintEvent(event);
        if (painted) painted();
    }
};

// The main window's side: the shared preview view.
class BenchHost : public KMFHost {
public:
    explicit BenchHost(QSize viewSize) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new BenchView(window.get());
        view->setFixedSize(viewSize);
        layout->addWidget(view);
        controller.setView(view);
    }
    QWidget* mainWindow() override { return window.get(); }
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewDetail ? view : nullptr;
    }
    VXCoreViewController* viewController() override { return &controller; }
    VXCoreViewController* navigatorViewController() override { return nullptr; }
    TessolRatingWidget* ratingWidget() override { return nullptr; }
    TessolLikeDislikeWidget* likeDislikeWidget() override { return nullptr; }
    TessolColorButton* colorLabelButton() override { return nullptr; }
    bool isSecondaryWindowVisible() override { return false; }
    bool trackFeatureStart(const QString&) override { return true; }
    bool trackFeatureStop(const QString&) override { return true; }
    void trackFeatureValue(const QString&, int) override {}

    std::unique_ptr<QWidget> window;
    BenchView* view = nullptr;
    VXCoreViewController controller;
};

// The browse controller's side: a grid of the photos with the detail-view
// iterator over it, and the browse disk cache's thumbnails (made before the
// timing, as the grid would have made them).
class BenchOwner : public BRPlainGridOwner, public IBRDetailViewOwner {
public:
    BenchOwner() {
        gridView = std::make_unique<TessolGraphicsView>();
        gridView->setGridMode(1);
        grid = std::make_unique<TessolBrowserController>(gridView.get(), &model);
        iterator = std::make_unique<BRDetailViewIterator>(grid.get(), &model);
    }
    ~BenchOwner() override {
        iterator.reset();
        grid.reset();
    }
    void show(const QList<VXExploreKey>& keys, const VXExploreKey& selected) {
        iterator->clear();
        grid->setKeys(keys);
        grid->selectBrowseItems({selected}, true, 1);
        iterator->reset(false);
    }
    void detailViewPrevious() override {
        VXExploreKey key;
        iterator->previous(&key, false);
        if (detail) detail->load(key, false, true);
    }
    void detailViewNext() override {
        VXExploreKey key;
        iterator->next(&key, false);
        if (detail) detail->load(key, false, true);
    }
    VXResult readCachedPreview(const VXExploreKey& key, int32_t, int32_t, const QString&,
                               VXImageRef* image) override {
        *image = nullptr;
        const auto found = thumbnails.constFind(key.value());
        if (found == thumbnails.constEnd()) return kVXErrNotFound;
        *image = VXImageRetain(found.value());
        return kVXNoErr;
    }
    void showDetailView() override {}
    void selectionInfo(int32_t* selected, int32_t* photos) override {
        *selected = *photos = int32_t(grid->selectionKeys().size());
    }
    VXResult syncDetailIterator() override {
        iterator->reset(false);
        return kVXNoErr;
    }
    int32_t previewSvcClientID() override { return 0; }
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return kVXErrNotSupported;
    }
    BRDetailViewIterator* detailViewIterator() override { return iterator.get(); }
    bool setRating(const VXExploreKey&, int32_t) override { return false; }
    bool setLikeState(const VXExploreKey&, int32_t) override { return false; }
    void goBack() override {}

    TessolBrowserModel model;
    std::unique_ptr<TessolGraphicsView> gridView;
    std::unique_ptr<TessolBrowserController> grid;
    std::unique_ptr<BRDetailViewIterator> iterator;
    BRDetailViewController* detail = nullptr;
    QHash<QString, VXImageRef> thumbnails; // one reference each, released by main
};

// What one step showed, in ms from the key (or the zoom); -1 never.
struct Step {
    double keyReturned = -1; // the key's handling (the synchronous part of load) returned
    double firstPixels = -1; // first paint showing the new photo
    double cached = -1;      // the loader's result reached the GUI thread (in the cache)
    double rendered = -1;    // first paint showing the fit render (or, zooming, the full size)
};

// One detail-view session: a new preview service and controller over the
// host and owner.
class Session {
public:
    Session(BenchHost* host, BenchOwner* owner, int32_t delay) : mHost(host), mOwner(owner) {
        svc = new VXPreviewSvc("Scalora", kDisplayProfile);
        svc->resume();
        detail = std::make_unique<BRDetailViewController>(owner, owner, host, svc);
        detail->setRequestDelay(delay);
        detail->setDisplayProfileName(QString::fromLatin1(kDisplayProfile));
        owner->detail = detail.get();
        // A 1 ms ticker keeps the waiting event loop turning, so the
        // figures are the events' times to about a millisecond.
        mTicker.setInterval(1);
        QObject::connect(&mTicker, &QTimer::timeout, [this] {
            if (mTick) mTick();
        });
    }
    ~Session() {
        mHost->view->painted = nullptr;
        detail->leaveDetailView();
        mOwner->detail = nullptr;
        detail.reset();
        svc->shutdown();
        svc->Release();
    }
    // Opens the view on a photo as the browse controller does and waits
    // until its fit render is on screen and the service is idle.
    bool open(const VXExploreKey& key) {
        detail->attachDocumentToView();
        detail->activateViews();
        if (detail->load(key, true, true)) return false;
        return settle(key);
    }
    bool settle(const VXExploreKey& key) {
        const bool shown = pumpUntil([&] { return fitShown(key); }, 30000);
        svc->waitForJobs(30000);
        pumpFor(50);
        return shown;
    }
    bool fitShown(const VXExploreKey& key) const {
        return detail->currentKey() == key && detail->zoomState() == BRDetailViewController::kZoomFit &&
               detail->loadedLevel() >= BRDetailViewController::kLevelRendered &&
               !detail->showingPlainImage();
    }
    // An arrow key to the view, timed until the fit render of `expect` is
    // painted.
    Step arrow(Qt::Key key, const VXExploreKey& expect) {
        Step step;
        QElapsedTimer timer;
        BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
        const bool wasCached = cache->contains(expect);
        mHost->view->painted = [&] {
            if (detail->currentKey() != expect || detail->showingPlaceholder()) return;
            const double t = timer.nsecsElapsed() / 1e6;
            if (step.firstPixels < 0 && detail->zoomState() != BRDetailViewController::kZoomNone &&
                !mHost->controller.image().isNull())
                step.firstPixels = t;
            if (step.rendered < 0 && fitShown(expect)) step.rendered = t;
        };
        // The ticker looks between the event loop's events, so the result's
        // arrival is told apart from the render that follows it.
        mTick = [&] {
            if (step.cached < 0 && !wasCached && cache->contains(expect))
                step.cached = timer.nsecsElapsed() / 1e6;
        };
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(mHost->view, &press);
        if (detail->currentKey() != expect) detail->onKeyPress(&press); // the view did not pass it on
        step.keyReturned = timer.nsecsElapsed() / 1e6;
        pumpUntil([&] { return step.rendered >= 0; }, 30000);
        mTick = nullptr;
        mHost->view->painted = nullptr;
        return step;
    }
    // Zoom to actual pixels, timed until a paint shows the full-size image.
    Step zoomActual(QSize fullSize) {
        Step step;
        QElapsedTimer timer;
        BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
        const VXExploreKey key = detail->currentKey();
        mHost->view->painted = [&] {
            const double t = timer.nsecsElapsed() / 1e6;
            if (step.firstPixels < 0) step.firstPixels = t; // the fit render at 100 %
            if (step.rendered < 0 && detail->fullSizeLoaded() && mHost->controller.image().size() == fullSize)
                step.rendered = t;
        };
        mTick = [&] {
            bool full = false;
            if (step.cached < 0 && cache->isFullSize(key, full) && full)
                step.cached = timer.nsecsElapsed() / 1e6;
        };
        timer.start();
        detail->zoomActualPixels();
        step.keyReturned = timer.nsecsElapsed() / 1e6;
        pumpUntil([&] { return step.rendered >= 0; }, 30000);
        mTick = nullptr;
        mHost->view->painted = nullptr;
        return step;
    }

    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRDetailViewController> detail;

private:
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
        mTicker.start();
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        while (!done()) {
            if (timer.elapsed() > timeoutMs) {
                ok = false;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        mTicker.stop();
        return ok;
    }
    void pumpFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        pumpUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
    }

    BenchHost* mHost;
    BenchOwner* mOwner;
    QTimer mTicker;
    std::function<void()> mTick;
};

struct StepFigures {
    std::vector<double> keyReturned, firstPixels, cached, rendered;
    int missed = 0;
    void add(const Step& s) {
        if (s.rendered < 0) {
            ++missed;
            return;
        }
        keyReturned.push_back(s.keyReturned);
        firstPixels.push_back(s.firstPixels);
        if (s.cached >= 0) cached.push_back(s.cached);
        rendered.push_back(s.rendered);
    }
};

void printStep(const char* name, const StepFigures& f, double direct) {
    const double cached = f.cached.empty() ? -1 : median(f.cached);
    char cachedText[32];
    if (cached < 0)
        std::snprintf(cachedText, sizeof cachedText, "—");
    else
        std::snprintf(cachedText, sizeof cachedText, "%.1f", cached);
    std::printf("| %s | %.1f | %.1f | %s | %.1f | %.1f | %.2f |%s\n", name, median(f.keyReturned),
                median(f.firstPixels), cachedText, median(f.rendered), direct, median(f.rendered) / direct,
                f.missed ? " (some runs never showed it)" : "");
}

bool writePhoto(const QString& path, int w, int h) {
    // Gradients and detail, so the JPEG has the entropy of a photo.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb((x * 255 / w) ^ (y & 31), (y * 255 / h) ^ (x & 15), ((x * y) >> 9) & 255);
    }
    return image.save(path, "JPEG", 90);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QSize fit(1920, 1280);
    QSize viewSize(1600, 1000);
    int delay = 0;
    bool loaderPart = true;
    for (int i = 1; i < argc; ++i) {
        auto size = [&](QSize* out) {
            int w = 0, h = 0;
            if (i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
                *out = QSize(w, h);
        };
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--fit"))
            size(&fit);
        else if (!std::strcmp(argv[i], "--view"))
            size(&viewSize);
        else if (!std::strcmp(argv[i], "--delay") && i + 1 < argc)
            delay = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-loader"))
            loaderPart = false;
    }
    const QString loadBefore = loadAverage();
    QTemporaryDir dir;
    const QString folder = dir.filePath("photos");
    QDir().mkpath(folder);
    const QString bigPath = folder + "/b_photo24mp.jpg";
    const QString smallPath = folder + "/a_small.jpg";
    const QSize fullSize(6000, 4000);
    if (!writePhoto(bigPath, fullSize.width(), fullSize.height()) || !writePhoto(smallPath, 1200, 800)) {
        std::fprintf(stderr, "cannot write the photos in %s\n", qPrintable(folder));
        return 1;
    }
    const QByteArray file = bigPath.toUtf8();

    // ---- The loader alone ----
    std::vector<double> cold, warm, full;
    Listener listener;
    QSize fitSize, loaderFullSize;
    if (loaderPart) {
        const VXExploreKey key(bigPath, VXExploreKey::kOriginClient, 2);
        for (int r = 0; r < runs; ++r) {
            auto* svc = new VXPreviewSvc("Scalora", kDisplayProfile);
            svc->resume();
            {
                BRDetailViewLoader loader(svc);
                loader.setListener(&listener);
                loader.setRequestDelay(0);
                loader.start();
                cold.push_back(timeLoad(loader, listener, key, fit));
                warm.push_back(timeLoad(loader, listener, key, fit));
                fitSize = listener.size;
                full.push_back(timeLoad(loader, listener, key, QSize()));
                loaderFullSize = listener.size;
                loader.stop();
            }
            svc->shutdown();
            svc->Release();
        }
    }

    // ---- The controller ----
    VXExploreService* catalog = benchcatalog::openCatalog(dir.filePath("store"));
    if (!catalog) {
        std::fprintf(stderr, "the catalog cannot be opened\n");
        return 1;
    }
    VXExploreKey folderKey;
    if (!benchcatalog::catalogFolder(catalog, folder, &folderKey, nullptr, nullptr)) {
        std::fprintf(stderr, "the folder cannot be catalogued\n");
        return 1;
    }
    VXExploreKey small, big;
    if (catalog->keyFromPath(VXQtPath(smallPath), &small) || catalog->keyFromPath(VXQtPath(bigPath), &big)) {
        std::fprintf(stderr, "the photos are not in the catalog\n");
        return 1;
    }
    auto host = std::make_unique<BenchHost>(viewSize);
    host->window->show();
    auto owner = std::make_unique<BenchOwner>();
    for (const auto& [key, path] : {std::pair{small, smallPath}, std::pair{big, bigPath}}) {
        VXDocRef doc = nullptr;
        if (VXImageFormatGetPreviews(path.toUtf8().constData(), 320, kVXPreviewTypeAny, nullptr, &doc) ==
            kVXNoErr) {
            if (VXImageRef thumbnail = VXDocGetThumbnail(doc))
                owner->thumbnails.insert(key.value(), VXImageRetain(thumbnail));
            VXDocRelease(doc);
        }
    }
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    cache->setCapacity(int64_t(3000) << 20);

    StepFigures arrowCold, arrowWarm, arrowRevisit, actual;
    int failures = 0;
    QSize requested;
    for (int r = 0; r < runs; ++r) {
        cache->reduce();
        Session session(host.get(), owner.get(), delay);
        owner->show({small}, small);
        if (!session.open(small)) {
            ++failures;
            continue;
        }
        // The big photo joins the grid after the small one settled, so
        // nothing loaded it ahead.
        owner->show({small, big}, small);
        arrowCold.add(session.arrow(Qt::Key_Right, big));
        // Back, the entry dropped, and again: the service and the process warm.
        session.arrow(Qt::Key_Left, small);
        session.settle(small);
        session.detail->forgetCachedEntry(big);
        arrowWarm.add(session.arrow(Qt::Key_Right, big));
        // Back and again with the entry still cached.
        session.arrow(Qt::Key_Left, small);
        session.settle(small);
        arrowRevisit.add(session.arrow(Qt::Key_Right, big));
        session.settle(big);
        actual.add(session.zoomActual(fullSize));
    }

    // The GUI thread's share of showing a result: the preview handed to the
    // view (its source takes an image at the view's magnification and
    // converts it for drawing) and one synchronous paint; and the
    // conversion of a full-size image, which the view makes at 100 %.
    std::vector<double> showFit, paintFit, convertFull;
    {
        cache->reduce();
        Session session(host.get(), owner.get(), delay);
        owner->show({small, big}, big);
        VXImageRef half = nullptr, whole = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatDecodeForThumbnail(file.constData(), 3000, kVXThumbDecodeAccurate, 1, &half, &profile,
                                        nullptr);
        if (profile) VXColorProfileRelease(profile);
        profile = nullptr;
        VXImageFormatDecodeForThumbnail(file.constData(), 0, kVXThumbDecodeAccurate, 1, &whole, &profile,
                                        nullptr);
        if (profile) VXColorProfileRelease(profile);
        const bool opened = session.open(big);
        if (!opened || !half || !whole)
            std::fprintf(stderr, "GUI share not measured: opened %d, images %d %d\n", opened, half != nullptr,
                         whole != nullptr);
        if (opened && half && whole) {
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                session.detail->loadVXImageIntoPreviewer(big, half, false);
                showFit.push_back(timer.nsecsElapsed() / 1e6);
                timer.restart();
                host->view->repaint();
                paintFit.push_back(timer.nsecsElapsed() / 1e6);
                timer.restart();
                const QImage converted = VXQtImageUtils::createQImageFromVXImage(whole);
                convertFull.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        if (half) VXImageRelease(half);
        if (whole) VXImageRelease(whole);
    }

    // The size the controller asks the loader for: the larger of the view
    // and half the photo.
    requested = viewSize;
    if (fullSize.width() / 2 > viewSize.width() || fullSize.height() / 2 > viewSize.height())
        requested = fullSize / 2;
    std::vector<double> directFit, directRequest, directFull, roadDecode, roadScale;
    for (int r = 0; r < runs; ++r) {
        directFit.push_back(timeDirect(file, fit));
        directRequest.push_back(timeDirect(file, requested));
        directFull.push_back(timeDirect(file, QSize()));
        double d = 0, s = 0;
        timeServiceRoad(file, requested, &d, &s);
        roadDecode.push_back(d);
        roadScale.push_back(s);
    }
    const double dFit = median(directFit), dRequest = median(directRequest), dFull = median(directFull);

    std::printf("24 MP JPEG (6000x4000), %d runs, load average %s before, %s after\n", runs,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    if (loaderPart) {
        std::printf("\nThe loader alone, fit box %dx%d (got %dx%d), 100 %% %dx%d, errors %d\n", fit.width(),
                    fit.height(), fitSize.width(), fitSize.height(), loaderFullSize.width(),
                    loaderFullSize.height(), listener.errors);
        std::printf("| load | loader ms | direct ms | ratio |\n|---|---|---|---|\n");
        std::printf("| fit, cold | %.1f | %.1f | %.2f |\n", median(cold), dFit, median(cold) / dFit);
        std::printf("| fit, warm | %.1f | %.1f | %.2f |\n", median(warm), dFit, median(warm) / dFit);
        std::printf("| 100 %% | %.1f | %.1f | %.2f |\n", median(full), dFull, median(full) / dFull);
    }
    std::printf("\nThe controller, view %dx%d, fit request %dx%d, request delay %d ms%s\n", viewSize.width(),
                viewSize.height(), requested.width(), requested.height(), delay,
                failures ? " (some sessions failed to open)" : "");
    std::printf("| step | key handled ms | first pixels ms | result in cache ms | render on screen ms | "
                "direct ms | ratio |\n|---|---|---|---|---|---|---|\n");
    printStep("arrow, cold", arrowCold, dRequest);
    printStep("arrow, warm", arrowWarm, dRequest);
    printStep("arrow, revisit (cached)", arrowRevisit, dRequest);
    printStep("zoom to 100 %", actual, dFull);
    std::printf("\nDirect: scaled decode at %dx%d %.1f ms (at the loader's box %dx%d %.1f ms), full decode "
                "%.1f ms;\nthe service's road by hand: whole decode %.1f ms + scale to %dx%d %.1f ms\n",
                requested.width(), requested.height(), dRequest, fit.width(), fit.height(), dFit, dFull,
                median(roadDecode), requested.width(), requested.height(), median(roadScale));
    std::printf("GUI thread: a 3000x2000 preview into the view %.1f ms, one paint %.1f ms; a 6000x4000 image "
                "converted for drawing %.1f ms\n",
                median(showFit), median(paintFit), median(convertFull));
    std::printf("peak RSS %ld KiB\n", benchstats::peakKiB());

    for (VXImageRef image : std::as_const(owner->thumbnails))
        VXImageRelease(image);
    owner->thumbnails.clear();
    owner.reset();
    host.reset();
    cache->reduce();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
