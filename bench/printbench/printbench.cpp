// printbench [--items N] [--big N] [--megapixels M]
// Prints three figures: the time to the first painted preview page of a
// contact sheet of N photos (only the visible page loads), the time, peak
// memory and file size of N big photos printed one per page into a 300-dpi
// PDF, and the print render of one big photo against decoding its file.
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vxprintcontroller.h"
#include "benchstats.h"

namespace {
using benchstats::peakKiB;

// Builds a test photo in memory and saves it in the format given by type. Red rises with x, green
// with y, and blue is the XOR of both. At w = 1200, x = 600 gives red 600 * 255 / 1200 = 127, and
// the last column gives 254.
bool writePhoto(const QString& path, int w, int h, int32_t type) {
    VXImageRef image = nullptr;
    // A non-zero result means failure. Nothing else has been created yet, so the early return has
    // nothing to release.
    if (VXImageCreateWithParams2({0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image))
        return false;
    for (int y = 0; y < h; ++y) {
        // The row address is asked for on every line, so the code assumes nothing about row
        // padding. The 3 * x index relies on the interleaved layout with three 8-bit samples.
        uint8_t* row = VXImageGetSamplePointer(image, 0, y, 0);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 255 / w);
            row[3 * x + 1] = uint8_t(y * 255 / h);
            row[3 * x + 2] = uint8_t((x ^ y) & 0xff);
        }
    }
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXDocSetColorProfile(doc, srgb);
    VXLayerRef layer = VXDocAddLayerParams(doc, "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    // The same image serves as the layer's pixels and as the document's composite, so both views
    // of the saved file agree.
    VXDocSetCompositeImage(doc, image);
    const bool ok =
        VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, nullptr, doc, nullptr) == 0;
    // The three references are dropped whether or not the save succeeded; the result was kept in
    // ok beforehand.
    VXDocRelease(doc);
    VXImageRelease(image);
    VXColorProfileRelease(srgb);
    return ok;
}

// Starts a run and sets its printer to a Letter PDF page, so the caller must pair it with endRun.
// Letter is 612 x 792 points; the 18-point margins leave 576 x 756, or 8 x 10.5 inches, which is
// 2400 x 3150 dots at 300 dpi.
void letterPrinter(VXPrintController& c) {
    c.beginRun();
    QPrinter* p = c.printer();
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(QPageSize(QPageSize::Letter));
    p->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
    p->setResolution(300);
}
} // namespace

int main(int argc, char** argv) {
    // This has to precede QApplication, whose constructor picks the platform plug-in. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int items = 200, big = 10;
    double megapixels = 24;
    // Reads name and value pairs. With "--items 50 --big" the last name has no value, so the loop
    // ends before it and big stays 10.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--items")) items = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--big")) big = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--megapixels")) megapixels = std::atof(argv[i + 1]);
    }
    // Holds the photos, the links and the PDF; its destructor removes them when main returns.
    QTemporaryDir dir;

    // 1. First preview page of a contact sheet.
    const QString small = dir.filePath("small.jpg");
    if (!writePhoto(small, 1200, 800, kVXImageFormatJPEG)) return 1;
    QStringList paths;
    for (int i = 0; i < items; ++i) {
        const QString p = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        // Links give the controller many distinct paths while the photo is encoded just once,
        // which keeps the setup short for a large N.
        QFile::link(small, p);
        paths << p;
    }
    {
        VXPrintController c;
        letterPrinter(c);
        c.setSelectionPaths(paths);
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mMode = kVXPrintAreaModeContact;
        s.mColumns = 5;
        c.setPrintAreaSettings(s);
        QElapsedTimer t;
        // The clock starts after the settings are made and before collectItems, so gathering the
        // items counts towards the first page.
        t.start();
        c.collectItems();
        // Declared after the controller, the preview is destroyed before it. The paint handler
        // below holds a reference to the controller, and the widget draws through its printer.
        QPrintPreviewWidget preview(c.printer());
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* p) { c.paintPages(p); });
        // updatePreview emits paintRequested, which runs paintPages before the call returns. This
        // first pass happens before a visible page has been named; the second follows once page 0
        // is set.
        preview.updatePreview();
        c.setVisiblePages({0});
        preview.updatePreview();
        std::printf("first preview page: %d photos, %d per page, %.0f ms, %d previews loaded\n", items,
                    c.photosPerPage(), double(t.nsecsElapsed()) / 1e6, c.previewLoads());
        c.endRun();
    }

    // 1b. The same through the preview service: the paint queues the
    // visible page's jobs and returns; the previews arrive as events.
    if (VXPreviewSvc::initialize(QStringLiteral("printbench"), QStringLiteral("sRGB IEC61966-2.1")) ==
        kVXNoErr) {
        VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
        service->resume();
        VXPrintController c;
        letterPrinter(c);
        c.setSelectionPaths(paths);
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mMode = kVXPrintAreaModeContact;
        s.mColumns = 5;
        c.setPrintAreaSettings(s);
        QElapsedTimer t;
        t.start();
        c.collectItems();
        int refreshes = 0;
        // Installed before the first paint, so a refresh caused by that paint's jobs is counted
        // too.
        c.setRefreshHandler([&] { ++refreshes; });
        c.dialogWillShow();
        QPrintPreviewWidget preview(c.printer());
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* p) { c.paintPages(p); });
        preview.updatePreview();
        c.setVisiblePages({0});
        preview.updatePreview();
        // Taken as soon as the paint calls return, before waiting for jobs, so it shows how long
        // the GUI thread was held.
        const double painted = double(t.nsecsElapsed()) / 1e6;
        service->waitForJobs(60000);
        const double loaded = double(t.nsecsElapsed()) / 1e6;
        // The refresh is delivered through the event loop, so events must be run here for the
        // counter to move. The 60-second limit counts from the start of t, so the time spent in
        // waitForJobs uses part of it.
        while (refreshes == 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double refreshed = double(t.nsecsElapsed()) / 1e6;
        std::printf("first preview page through the preview service: painted (empty cells) %.0f ms, all "
                    "previews in %.0f ms, refreshed %.0f ms (%d embedded + %d fit jobs)\n",
                    painted, loaded, refreshed, c.embeddedJobsQueued(), c.fitJobsQueued());
        // Closes in reverse order: the dialog phase inside the run, then the run, then the service
        // that both used.
        c.dialogDidClose();
        c.endRun();
        service->shutdown();
    }

    // 2. Big photos into a 300-dpi PDF, one per page.
    const int w = int(std::sqrt(megapixels * 1e6 * 1.5)), h = int(w / 1.5);
    // The sides follow a 3:2 shape. For 24 megapixels the width is sqrt(24e6 * 1.5) = 6000 and the
    // height 6000 / 1.5 = 4000.
    const QString bigFile = dir.filePath("big.tif");
    if (!writePhoto(bigFile, w, h, kVXImageFormatTIFF)) return 1;
    QStringList bigPaths;
    for (int i = 0; i < big; ++i) {
        const QString p = dir.filePath(QStringLiteral("big%1.tif").arg(i));
        QFile::link(bigFile, p);
        bigPaths << p;
    }
    {
        VXPrintController c;
        letterPrinter(c);
        c.setSelectionPaths(bigPaths);
        c.collectItems();
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mSize = QSizeF(8, 10);
        s.mSizeType = kVXPrintAreaSize8x10;
        // One photo to a page makes the page count equal the photo count, so the time divided by
        // big is also the time per page.
        s.mPhotoPerPage = true;
        c.setPrintAreaSettings(s);
        const QString pdf = dir.filePath("big.pdf");
        c.setPrintToFilePath(pdf);
        c.setPrinting(true);
        // Peak memory never falls, so this reading already includes the preview sections above. If
        // printing stays below that earlier peak, both printed figures are equal.
        const long before = peakKiB();
        QElapsedTimer t;
        t.start();
        const VXResult err = c.paintPages(c.printer());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("%d photos of %dx%d (%.1f MP) to a 300-dpi PDF: %.2f s (%.2f s a photo), result %d, "
                    "peak RSS %ld MB (before %ld MB), file %.1f MB\n",
                    big, w, h, w * double(h) / 1e6, ms / 1000, ms / 1000 / big, int(err), peakKiB() / 1024,
                    before / 1024, QFileInfo(pdf).size() / 1e6);

        // 3. The print render of one photo against decoding its file.
        QElapsedTimer d;
        d.start();
        VXDocRef doc = nullptr;
        VXImageFormatCreateDocFromFile(QFile::encodeName(bigFile).constData(), nullptr, nullptr, &doc);
        const double decode = double(d.nsecsElapsed()) / 1e6;
        // Released once the time is taken, so the decoded document does not stay in memory during
        // the render that follows.
        VXDocRelease(doc);
        // The selection is replaced before the new run starts, so that collectItems works from
        // this single file when currentItem is asked for below.
        c.setSelectionPaths({bigFile});
        c.endRun();
        letterPrinter(c);
        c.collectItems();
        QImage image;
        QElapsedTimer r;
        r.start();
        c.renderPrintImage(c.currentItem(), &image);
        const double render = double(r.nsecsElapsed()) / 1e6;
        // A ratio of 1.50 would mean a render of 600 ms against a decode of 400 ms.
        std::printf("print render of one photo: %.0f ms; decoding its file alone: %.0f ms (ratio %.2f)\n",
                    render, decode, render / decode);
        // 4. The same with print sharpening (the stack's default style).
        c.setSharpening(true, QString());
        QElapsedTimer sh;
        sh.start();
        const VXResult sharpErr = c.renderPrintImage(c.currentItem(), &image);
        const double sharpened = double(sh.nsecsElapsed()) / 1e6;
        // The sharpening cost is the difference of two separate renders, so timing noise can push
        // a small cost below zero.
        std::printf("print render with print sharpening: %.0f ms (result %d, %.0f ms for the sharpening)\n",
                    sharpened, int(sharpErr), sharpened - render);
        c.setSharpening(false, QString());
        c.endRun();
    }
    return 0;
}
