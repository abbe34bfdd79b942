// printdlgbench [--items N] [--runs R]
// Prints medians of the print dialog: from constructing the dialog over N
// photos to its first painted preview page (placeholders) and to that page
// painted with its photo; one recompose of the
// watermark pane's thumbnail while a slider moves; and a print-area change
// (a quick style) to the repainted preview.
#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "benchphoto.h"
#include "benchstats.h"
#include "sxwatermarkpreset2.h"
#include "vx/framework/VXNDService.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxprintcontroller.h"
#include "vxprintdialog.h"
#include "vxprintpaneprintarea.h"
#include "vxprintpanewatermark.h"

namespace {

// Runs events until `done` or 30 s.
template <typename Done> bool spin(Done&& done) {
    // Tests the condition before handling events, so one that already holds returns at once. The
    // final call reports whether it was met or the time ran out; done is therefore called
    // repeatedly and must tolerate that.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int items = 200, runs = 5;
    // Steps by one, so values are compared with the option names too but match none. Stopping one
    // short of argc keeps argv[i + 1] a real argument.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--items")) items = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    auto* params = new VXNDServiceParams();
    // Placing the store in the temporary directory gives the service a new database for this
    // process, removed together with the photos.
    params->setDatabaseLocation(VXQtPath(dir.filePath("store"), true));
    if (VXNDService::initialize(params)) return 1;
    // Drops the creator's reference once initialize has been given the parameters.
    params->Release();
    QStringList files;
    for (int i = 0; i < items; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        if (!benchphoto::writeJpeg(path, 1200, 800)) return 1;
        files << path;
    }
    // A logo for the watermark pane.
    VXQtPath logos;
    SXWatermarkPreset2::watermarkFolder(true, true, &logos);
    QImage logo(300, 100, QImage::Format_ARGB32);
    logo.fill(QColor(255, 255, 255, 180));
    // The logo must be on disk before the dialogs are built, because its file name is looked up in
    // the pane's combo box below. Alpha 180 of 255 leaves it about 71 percent opaque.
    logo.save(QDir(logos.toString()).filePath("bench-logo.png"));

    // Samples are in seconds and become milliseconds when printed. A run adds one value to the
    // first three lists and two to areaChange, so 5 runs give 10 area changes.
    std::vector<double> open, withPhoto, recompose, areaChange;
    for (int r = 0; r < runs; ++r) {
        VXPrintController c;
        c.beginRun();
        c.printer()->setOutputFormat(QPrinter::PdfFormat);
        c.printer()->setPageSize(QPageSize(QPageSize::Letter));
        c.printer()->setResolution(300);
        c.setSelectionPaths(files);
        c.collectItems();
        c.dialogWillShow();
        int paints = 0;
        // The clock starts after the items are collected, so the figures cover building and
        // painting the dialog and not the gathering of files.
        const double start = benchstats::now();
        {
            VXPrintDialog dialog(&c, nullptr);
            // Counts paint requests; the waits below compare this counter with an earlier value to
            // recognise a new paint.
            QObject::connect(dialog.preview(), &QPrintPreviewWidget::paintRequested, [&] { ++paints; });
            dialog.show();
            spin([&] { return paints > 0; });
            open.push_back(benchstats::now() - start);
            // The visible page's photo loaded and painted.
            spin([&] { return c.previewLoads() > 0; });
            // Remembers the count once a preview has loaded, then waits for a later paint. If
            // paints is 2 here, the wait ends at 3.
            const int loaded = paints;
            spin([&] { return paints > loaded; });
            withPhoto.push_back(benchstats::now() - start);
            if (r == 0 && !dialog.visiblePageReports().isEmpty())
                std::printf("visible pages reported: %d of %d\n",
                            int(dialog.visiblePageReports().last().size()), dialog.preview()->pageCount());

            VXPrintPaneWatermark* pane = dialog.watermarkPane();
            // findText gives -1 for a missing entry, which would leave the box without a
            // selection.
            pane->logoComboBox()->setCurrentIndex(pane->logoComboBox()->findText("bench-logo.png"));
            VXImageOwner photo(benchphoto::gradientImage(1200, 800));
            pane->setBaseImage(photo.get(), QSize(1200, 800));
            // Emitting the signal directly stands in for a drag. The value alternates between 10
            // and 40, so every step differs from the one before, and directly connected slots run
            // inside the timed call.
            recompose.push_back(benchstats::medianTime(20, [&, v = 10]() mutable {
                emit pane->sizeSlider()->valueChanging(v);
                v = v == 10 ? 40 : 10;
            }));

            VXPrintPanePrintArea* area = dialog.printAreaPane();
            for (const char* style : {"5 x 7", "4 x 5"}) {
                // Read before the click, so a repaint that happens during click itself still
                // counts.
                const int before = paints;
                const double t = benchstats::now();
                area->styleButton(QString::fromLatin1(style))->click();
                spin([&] { return paints > before; });
                areaChange.push_back(benchstats::now() - t);
            }
        }
        // The dialog has been destroyed at the end of the block above, before the controller is
        // told that it closed.
        c.dialogDidClose();
        c.endRun();
    }
    std::printf("dialog open to the first painted page, %d photos: %.0f ms\n", items,
                benchstats::median(open) * 1000);
    std::printf("dialog open to the first page painted with its photo: %.0f ms\n",
                benchstats::median(withPhoto) * 1000);
    std::printf("watermark thumbnail recompose per slider step: %.2f ms\n",
                benchstats::median(recompose) * 1000);
    std::printf("print-area style change to the repainted preview: %.0f ms\n",
                benchstats::median(areaChange) * 1000);
    std::printf("peak memory: %ld MiB\n", benchstats::peakKiB() / 1024);
    // The service is shut down while the application object and the temporary directory holding
    // its store still exist.
    if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
    return 0;
}
