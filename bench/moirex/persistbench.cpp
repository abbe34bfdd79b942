// The resize stack's persistence against the clock:
//   - archive: a 24-megapixel 16-bit stack (x0.5, sharpening and grain on)
//     written as an archive, and a unique copy made from it (archive,
//     own copies of the images, configure), with the copy's peak memory;
//   - batch: one photo through the batch controller (settings dictionary
//     applied, full-size render) against the bare full-size render of an
//     already set-up controller of the same resize (the ratio is the
//     batch's set-up overhead per photo).
// Each measurement runs in a child process of its own, so its peak
// resident memory is its own.
//
//   persistbench [--quick] [--only archive|batch]

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "bench_child.h"
#include "bench_photo.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFPreset.h"
#include "benchstats.h"

namespace {

using benchphoto::makeDoc;
using benchstats::Clock;
using benchstats::ms;

// Carries a job's result back from the child process that ran it, so it has to stay plain numbers:
// a pointer set in the child would mean nothing in the parent. What each slot of values holds is
// agreed between a job and the printf that reads it; slots a job leaves alone stay 0.
struct Measured {
    double values[6] = {};
    double peak = 0;
};

Measured inChild(const std::function<Measured()>& job) {
    return benchchild::inChild<Measured>(job);
}

// Builds a non-interactive controller on the document's first layer and sets its target width to
// factor times the document's width, so 6000 pixels at 0.5 become 3000. The caller owns the result
// and has to call prepareToClose before Release, as the jobs below do.
GXStackCtrlr* makeStack(SXDoc* doc, double factor) {
    VXImageRef layer = nullptr;
    doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layer);
    auto* c = new GXStackCtrlr(doc, nullptr, QStringLiteral("GXResizeView"), nullptr);
    VXCoreStackImageParams params;
    params.setBaseImage(layer);
    c->loadImage(&params);
    c->setInteractive(false);
    c->configure();
    c->ensureResizeGroup();
    c->initModelFromDocument(QStringLiteral("/tmp"));
    // The width is set after the model has been initialised from the document, and the size bundle
    // is then updated from the model. Keep this order: the bundle has to see the new width, not
    // the one the document gave.
    c->model()->setTargetWidth(VXDocGetBounds(doc->document()).width * factor, kMXUnitPixels);
    c->documentSizeBundle()->updateFromModel();
    VXImageRelease(layer);
    return c;
}

// Renders at magnification 1 and returns the milliseconds spent in createImage alone. The result
// is released after the clock has been read, so freeing a large image does not count.
double render(GXStackCtrlr* c) {
    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("export"));
    VXCoreImage* out = nullptr;
    const auto t0 = Clock::now();
    c->createImage(params, &out);
    const double t = ms(t0, Clock::now());
    if (out) out->Release();
    return t;
}

// The child fills values with archive time, archive bytes, unique copy time and plain copy time,
// in the order the printf reads them. Quick mode shrinks the photo from 24 to 1.5 megapixels, so
// its figures do not compare with those of a full run.
void archiveAndCopy(bool quick) {
    const int w = quick ? 1500 : 6000, h = quick ? 1000 : 4000;
    const Measured m = inChild([&] {
        Measured r;
        SXDoc* doc = makeDoc(w, h, 16);
        GXStackCtrlr* c = makeStack(doc, 0.5);
        // Both effects are switched on before the archive is made, so the archive and the two
        // copies are taken from a stack that has them enabled.
        c->sharpeningBundle()->setEnabled(true);
        c->filmGrainBundle()->setEnabled(true);
        auto t0 = Clock::now();
        CFDataRef data = nullptr;
        c->createArchive(nullptr, data);
        r.values[0] = ms(t0, Clock::now());
        // A missing archive is reported as 0 bytes rather than stopping the run, so check the byte
        // count before trusting the archive time.
        r.values[1] = data ? double(CFDataGetLength(data)) : 0;
        if (data) CFRelease(data);
        t0 = Clock::now();
        VXCoreStackCtrlr* copy = nullptr;
        c->createCopy(&copy, true);
        r.values[2] = ms(t0, Clock::now());
        t0 = Clock::now();
        VXCoreStackCtrlr* plain = nullptr;
        c->createCopy(&plain, false);
        r.values[3] = ms(t0, Clock::now());
        // Read while the original and both copies are still alive. The figure therefore covers the
        // archive and the two copies together, and also the making of the photo, since all of it
        // happened in this process.
        r.peak = benchchild::peakMiB();
        // createCopy hands back the base class, hence the cast to reach prepareToClose. The comma
        // keeps both calls under the one null test, so a copy that was not made is skipped.
        if (copy) static_cast<GXStackCtrlr*>(copy)->prepareToClose(), copy->Release();
        if (plain) static_cast<GXStackCtrlr*>(plain)->prepareToClose(), plain->Release();
        c->prepareToClose();
        c->Release();
        doc->Release();
        return r;
    });
    std::printf(
        "archive %dx%d 16-bit: archive %.1f ms (%.0f bytes), unique copy %.1f ms, plain copy %.1f ms, "
        "peak %.0f MiB\n",
        w, h, m.values[0], m.values[1], m.values[2], m.values[3], m.peak);
}

void batchApply(bool quick) {
    const int w = quick ? 1500 : 6000, h = quick ? 1000 : 4000;
    // Has to match the factor 0.5 given to makeStack in the bare run: 6000 / 2 = 3000, or 750 in
    // quick mode. If one changes without the other, the ratio compares two different resizes.
    const double longSide = w / 2.0;
    const QByteArray settings =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                       "<key>Dynamic</key><integer>1</integer>"
                       "<key>HeightPref</key><real>%1</real>"
                       "<key>UnitsPref</key><integer>0</integer>"
                       "<key>DocResUnitsPref</key><integer>0</integer>"
                       "<key>ResolutionPref</key><real>300</real>"
                       "<key>ResizeToFit</key><integer>2</integer>"
                       "<key>ThresholdPref</key><integer>25</integer>"
                       "<key>BiasYPref</key><integer>3</integer>"
                       "</dict></plist>")
            .arg(longSide)
            .toUtf8();
    const Measured batch = inChild([&] {
        Measured r;
        SXDoc* doc = makeDoc(w, h, 8);
        KMFPreset* preset = new KMFPreset(settings);
        KMFBatchInfo info;
        info.document = doc;
        info.preset = preset;
        info.outputFolder = QStringLiteral("/tmp");
        // The preset and the batch info are ready before the clock starts. The timed span is the
        // creation of the controller from them plus the render, and the time render returns is
        // dropped because this span already contains it.
        const auto t0 = Clock::now();
        VXResult err = 0;
        GXStackCtrlr* c = GXStackCtrlr::createStackCtrlrForBatch(info, nullptr, false, &err);
        if (c) render(c);
        r.values[0] = ms(t0, Clock::now());
        // The result code travels as a double to fit the array and is printed as a whole number.
        // If no controller came back, the render is skipped and the time covers the failed
        // creation, so read the code first.
        r.values[1] = err;
        r.peak = benchchild::peakMiB();
        if (c) {
            c->prepareToClose();
            c->Release();
        }
        preset->Release();
        doc->Release();
        return r;
    });
    const Measured bare = inChild([&] {
        Measured r;
        SXDoc* doc = makeDoc(w, h, 8);
        GXStackCtrlr* c = makeStack(doc, 0.5);
        // makeStack has finished before render starts its own clock, so set-up stays out of this
        // figure. That is what makes the ratio show the batch's extra cost: 1200 ms against 1000
        // ms gives 1.20, a fifth more per photo.
        r.values[0] = render(c);
        r.peak = benchchild::peakMiB();
        c->prepareToClose();
        c->Release();
        doc->Release();
        return r;
    });
    std::printf(
        "batch %dx%d 8-bit to long side %.0f: batch apply %.1f ms (code %.0f, peak %.0f MiB), bare render "
        "%.1f ms (peak %.0f MiB), ratio %.2f\n",
        w, h, longSide, batch.values[0], batch.values[1], batch.peak, bare.values[0], bare.peak,
        bare.values[0] > 0 ? batch.values[0] / bare.values[0] : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    // Runs without a display unless the caller has chosen a platform. It must come before
    // QApplication is constructed, which is when Qt reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        // Takes the following argument as the part's name and steps over it. A trailing --only
        // with nothing after it is ignored, and a name that matches no part runs nothing and still
        // returns 0.
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
    }
    auto run = [&](const char* part) { return only.empty() || only == part; };
    if (run("archive")) archiveAndCopy(quick);
    if (run("batch")) batchApply(quick);
    return 0;
}
