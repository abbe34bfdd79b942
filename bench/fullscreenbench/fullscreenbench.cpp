// The slide show's cross-dissolve on a real core view: how far apart its
// ten steps land when the controller's own 50 ms timer drives them, what one
// overlay (positioning plus mix of a full view frame) costs, and what a
// repaint with the dissolve layer costs against one without. With --shot it
// stops half way through a dissolve between two photos and saves the
// window.
//
//   fullscreenbench [--size 1920x1080] [--a photo] [--b photo] [--runs 5]
//                   [--shot file.png]

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "brfullscreenpreviewcontroller.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXQtImageUtils.h"

namespace {

// Runs the slide show controller on a real core view with two photos and no browser around it.
// This stub answers the controller's questions about the detail view with fixed values and passes
// on the view controller that main sets. The rest of the browser is replaced by callbacks in main
// that share one index, the photo now current. A dissolve is driven by pumping events until the
// controller moves that index, handing over the new photo, and watching the mix value climb; the
// measurements afterwards reuse the same view and controller.
class BenchDetailView : public IBRSlideshowDetailView {
public:
    int32_t loadState() const override { return 2; }
    bool isBusy() const override { return false; }
    VXCoreViewController* coreViewController() const override { return controller; }
    void releasePanZoomTool() override {}
    void attachPanZoomTool() override {}
    // Borrowed, and null until main sets it. The controller it points to is declared before the
    // stub there, so it outlives it.
    VXCoreViewController* controller = nullptr;
};

// Returns an image in every case: a file that cannot be read gives a flat one in the given size
// and colour, so the bench also runs without the sample photos. The final conversion to RGB32
// matters to fittedImage, which reads the scan lines as QRgb.
QImage loadPhoto(const QString& path, const QSize& fallback, QRgb colour) {
    QImageReader reader(path);
    // Applies the orientation stored in the photo, which QImageReader ignores by default.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s; using a flat image\n", qPrintable(path));
        image = QImage(fallback, QImage::Format_RGB32);
        image.fill(colour);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The photo as the detail view's provider hands it over: fitted into the
// view, in device pixels.
VXCoreImage* fittedImage(const QImage& photo, const QSize& view) {
    // Keeps the proportions, so one side may fall short of the view: a 3000x2000 photo in a
    // 1920x1080 view becomes 1620x1080.
    const QImage fitted = photo.scaled(view, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2(VXRect{0, 0, fitted.width(), fitted.height()}, 8, 3, kVXColorSpaceRGB, 0,
                                 kVXImageInterleaved, &image))
        return nullptr;
    // The output pointer moves by the image's own column step and is fetched anew for each row, so
    // neither the pixel size nor the row padding is assumed.
    const size_t step = VXImageGetColBytes(image);
    for (int y = 0; y < fitted.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(fitted.constScanLine(y));
        uint8_t* o = VXImageGetSamplePointer(image, 0, y, 0);
        for (int x = 0; x < fitted.width(); ++x, o += step) {
            o[0] = uint8_t(qRed(in[x]));
            o[1] = uint8_t(qGreen(in[x]));
            o[2] = uint8_t(qBlue(in[x]));
        }
    }
    // The core image takes over the reference to the pixels, so nothing is released here. Callers
    // put the result in an owner.
    return VXCoreImage::imageAdoptingVXImage(image);
}

} // namespace

// Works in one of two ways. With a file for the shot it runs one dissolve to the middle, saves the
// window and leaves; otherwise it collects step spacing over several dissolves, then repaint
// times, then the overlay as a whole and in parts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QSize size(1920, 1080);
    QString photoA = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/rocket.jpg");
    QString photoB = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/coffee.png");
    QString shot;
    int runs = 5;
    const QStringList args = app.arguments();
    // Stops one short of the end, so a last option without a value is ignored instead of reading
    // past the list.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--size") {
            const QStringList wh = args[++i].split('x');
            // A size without exactly one x, such as 1280, leaves the default in place.
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == "--a") {
            photoA = args[++i];
        } else if (args[i] == "--b") {
            photoB = args[++i];
        } else if (args[i] == "--runs") {
            // Text that is not a number reads as 0 and so becomes one run.
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == "--shot") {
            shot = args[++i];
        }
    }

    QWidget window;
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* previewParent = new QWidget(&window);
    auto* previewLayout = new QVBoxLayout(previewParent);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* view = new VXCoreView(previewParent);
    previewLayout->addWidget(view);
    layout->addWidget(previewParent);
    VXCoreViewController viewController;
    viewController.setView(view);
    viewController.setBackgroundColor(QColor(30, 30, 30));
    BenchDetailView detail;
    detail.controller = &viewController;
    // Shown before any dissolve, because the incoming photo is fitted to the size the layout gives
    // the view.
    window.show();

    const QImage a = loadPhoto(photoA, size, qRgb(200, 40, 40));
    const QImage b = loadPhoto(photoB, size, qRgb(40, 40, 200));
    std::vector<VXExploreKey> keys{VXExploreKey("a"), VXExploreKey("b")};
    // Position in keys: 0 stands for photo a, 1 for photo b. The callbacks capture it by
    // reference, and runDissolve watches it to notice that the slide show has moved on.
    int index = 0;
    BRFullscreenPreviewNeighbours n;
    n.showDetailView = [] {};
    n.selectionHasKey = [] { return true; };
    n.hasDetailViewIterator = [] { return true; };
    n.currentKey = [&] { return keys[size_t(index)]; };
    // Unlike currentKey this one changes state: each call flips the index, 0 to 1 and 1 back to 0.
    n.nextKey = [&] {
        index = (index + 1) % 2;
        return keys[size_t(index)];
    };
    n.coreView = [&] { return view; };
    n.centralWidget = [&] { return &window; };
    n.isBrowseModuleCurrent = [] { return true; };
    n.hostViewController = [&] { return &viewController; };
    n.previewBackgroundColor = [] { return QColor(30, 30, 30); };
    // One second per slide keeps the wait for the next photo well inside the five seconds
    // runDissolve allows.
    n.slideshowDurationInSeconds = [] { return 1; };
    n.slideshowTransition = [] { return 1; };
    // Declared after everything its callbacks capture, so it is destroyed first.
    BRFullscreenPreviewController ctl;
    ctl.setNeighbours(n);
    ctl.setDetailView(&detail);

    // One dissolve: the old photo on screen, the slide show moves on, the
    // "detail view" sets the new photo and hands its fitted image over.
    auto runDissolve = [&](bool stopHalfWay, std::vector<double>* spacing) {
        // Chosen before the slide show advances: with index 0, photo a is on screen and b comes
        // in.
        const QImage& from = index == 0 ? a : b;
        const QImage& to = index == 0 ? b : a;
        viewController.setImage(from);
        if (!ctl.isSlideshowRunning()) ctl.startSlideshow();
        QElapsedTimer wait;
        // Pumps events for 200 ms so that the old photo can be painted before the change.
        wait.start();
        while (wait.elapsed() < 200)
            app.processEvents(QEventLoop::AllEvents, 5);
        const int before = index;
        QElapsedTimer guard;
        guard.start();
        // The index moves when the controller asks for the next key. The time limit keeps a slide
        // show that does not advance from hanging the bench.
        while (index == before && guard.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 1);
        viewController.setImage(to);
        ctl.loadImageForSlideshow();
        // The view size is in logical pixels, so it is multiplied by the device ratio: 1920x1080
        // at ratio 2 gives 3840x2160.
        VXCoreImageOwner incoming(fittedImage(to, view->size() * view->devicePixelRatioF()));
        ctl.onNewPreviewLoaded(keys[size_t(index)], incoming.get(), to.size());
        QElapsedTimer clock;
        clock.start();
        float lastMix = ctl.mixValue();
        double lastAt = -1;
        // The guard has been running since before the wait for the next photo, so these ten
        // seconds cover that wait too.
        while (guard.elapsed() < 10000) {
            app.processEvents(QEventLoop::AllEvents, 1);
            const float mix = ctl.mixValue();
            // A changed mix counts as a step. Zero is left out as the start, and the bound lies a
            // little above 1 because a sum of float steps may not land on 1 exactly.
            if (mix != lastMix && mix > 0 && mix <= 1.01f) {
                const double at = clock.nsecsElapsed() / 1e6;
                // The first step has no predecessor and only sets lastAt, so steps seen at 50, 100
                // and 150 ms give two gaps of 50. As lastAt is local, the pause between two
                // dissolves is not counted.
                if (lastAt >= 0 && spacing) spacing->push_back(at - lastAt);
                lastAt = at;
                lastMix = mix;
                // Returning here also stops the event pumping, so the controller's timer cannot
                // fire and the dissolve stays at one half for the caller. The comparison has a
                // tolerance because the mix is a float.
                if (stopHalfWay && std::abs(mix - 0.5f) < 1e-3f) return true;
            }
            lastMix = mix;
            // Idle alone is not enough to end the loop; the mix must have passed 1 as well.
            // Leaving this way or by the time limit returns false, which the callers that stop
            // half way can tell from success.
            if (ctl.transitionState() == BRFullscreenPreviewController::kIdle && mix > 1.0f) break;
        }
        return false;
    };

    if (!shot.isEmpty()) {
        if (!runDissolve(true, nullptr)) {
            std::fprintf(stderr, "the dissolve did not reach half way\n");
            return 1;
        }
        // Renders the window directly, without returning to the event loop, so the mix does not
        // move on before the picture is taken.
        const QImage grab = window.grab().toImage();
        if (!grab.save(shot)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(shot));
            return 1;
        }
        std::printf("half-way dissolve (mix %.2f) %s -> %s saved to %s (%dx%d, %s)\n", double(ctl.mixValue()),
                    qPrintable(photoA), qPrintable(photoB), qPrintable(shot), grab.width(), grab.height(),
                    view->usesOpenGL() ? "OpenGL" : "raster");
        ctl.cleanupSlideshow();
        return 0;
    }

    std::vector<double> spacing;
    // The index carries over between runs, so the dissolves alternate between a to b and b to a.
    for (int r = 0; r < runs; ++r)
        runDissolve(false, &spacing);
    ctl.cleanupSlideshow();

    // One overlay on a full frame, and a repaint with and without the layer.
    QImage frame(view->size() * view->devicePixelRatioF(), QImage::Format_RGB32);
    frame.fill(qRgb(90, 90, 90));
    std::vector<double> overlay, withLayer, withoutLayer;
    // The slide show has been cleaned up at this point, so these repaints give the figure without
    // the layer.
    viewController.setImage(a);
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        view->repaint();
        withoutLayer.push_back(t.nsecsElapsed() / 1e6);
    }
    ctl.startSlideshow();
    runDissolve(true, nullptr); // the layer is attached, half way
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        view->repaint();
        withLayer.push_back(t.nsecsElapsed() / 1e6);
    }
    // Steps by hand (the timer stopped): each tick asks for a step, the
    // overlay is made from the frame as the view would hand it over.
    if (ctl.slideshowTimer()) ctl.slideshowTimer()->stop();
    // With steps of a tenth from 0.5, the loop is entered at 0.5, 0.6, 0.7, 0.8 and 0.9. The limit
    // of 0.95 lies between the last two steps, so float rounding does not change the count.
    while (ctl.isLayerAttached() && ctl.mixValue() < 0.95f) {
        ctl.nextSlideInSlideshowAutoAdvance();
        // If no step was asked for there is no overlay to make, and the mix might not move, so the
        // loop ends.
        if (!ctl.isWaitingForRepaint()) break;
        QElapsedTimer t;
        t.start();
        ctl.updateOverlayImage(frame);
        overlay.push_back(t.nsecsElapsed() / 1e6);
    }
    ctl.cleanupSlideshow();

    // The overlay's parts on the same frame: the frame into the filters'
    // image, the placement of the incoming photo, the mix, and back.
    std::vector<double> toVX, place, mix, toQt;
    // The frame is already in device pixels, so no ratio is applied here.
    VXCoreImageOwner incoming(fittedImage(b, frame.size()));
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        VXImageOwner vx;
        VXQtImageUtils::createVXImageFromQImage(frame, vx.out());
        VXCoreImageOwner shown(VXCoreImage::imageFromVXImage(vx.get()));
        toVX.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        auto* placing = new VXCoreFilterAffineTransform();
        // The owners release the filters and their output images at the end of each pass, after
        // the last part has been timed.
        VXCoreFilterOwner placingOwner(placing);
        placing->setWrapMode(kVXCoreFilterWrapClampToBorder);
        placing->setTransform(QTransform::fromTranslate(60, 0));
        placing->setInputImage(incoming.get());
        VXCoreImage* placedRaw = nullptr;
        placing->outputImage(&placedRaw);
        VXCoreImageOwner placed(placedRaw);
        place.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        auto* mixing = new VXCoreFilterMix();
        VXCoreFilterOwner mixingOwner(mixing);
        mixing->setWrapMode(kVXCoreFilterWrapClampToBorder);
        mixing->setInputImage0(shown.get());
        mixing->setInputImage1(placed.get());
        mixing->setMixValue(0.5f);
        VXCoreImage* mixedRaw = nullptr;
        mixing->outputImage(&mixedRaw);
        VXCoreImageOwner mixed(mixedRaw);
        mix.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const QImage back = VXQtImageUtils::createQImageFromVXImage(mixed.get()->vxImage());
        toQt.push_back(t.nsecsElapsed() / 1e6);
        (void)back;
    }

    std::printf("view %dx%d (%s), %d dissolves\n", view->width(), view->height(),
                view->usesOpenGL() ? qPrintable(VXCoreView::openGLDescription()) : "raster", runs);
    // An empty list has no smallest or largest element to dereference, so 0.0 is printed when no
    // gap was recorded.
    std::printf("step spacing ms: median %.1f  min %.1f  max %.1f  (%zu gaps)\n", benchstats::median(spacing),
                spacing.empty() ? 0.0 : *std::min_element(spacing.begin(), spacing.end()),
                spacing.empty() ? 0.0 : *std::max_element(spacing.begin(), spacing.end()), spacing.size());
    std::printf("one step's overlay ms: median %.1f  (%zu steps)\n", benchstats::median(overlay),
                overlay.size());
    std::printf("  parts ms: frame in %.1f  place %.1f  mix %.1f  back %.1f\n", benchstats::median(toVX),
                benchstats::median(place), benchstats::median(mix), benchstats::median(toQt));
    if (view->usesOpenGL())
        std::printf("repaint ms: n/a (the OpenGL surface draws after repaint returns)\n");
    else
        std::printf("repaint ms: without layer %.1f  with dissolve layer %.1f\n",
                    benchstats::median(withoutLayer), benchstats::median(withLayer));
    return 0;
}
