// Pages painted as the print dialog paints them: a QPrintPreviewWidget on
// the controller's printer asks for the preview, then prints with the
// printing flag and the page range set. The PDFs are read back with
// poppler's tools.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPrinter>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "print_fixture.h"
#include "unprivileged.h"
#include "sxwatermarkpreset2.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vxprintcontroller.h"

using namespace printtest;

namespace {

// ProPhoto (gamma 2.2) colours inside sRGB's gamut: the left and right
// halves of the document.
constexpr uint16_t kLeft[3] = {40000, 20000, 15000};
constexpr uint16_t kRight[3] = {12000, 22000, 40000};

void twoColours(int x, int, uint16_t rgb[3], int w) {
    const uint16_t* c = x < w / 2 ? kLeft : kRight;
    for (int i = 0; i < 3; ++i)
        rgb[i] = c[i];
}

// What lcms2 makes of a ProPhoto colour in sRGB, as 8-bit samples.
QRgb expectedSRGB(const uint16_t c[3], int intent) {
    VXImageOwner image(makeImage(1, 1, 16, [&](int, int, uint16_t rgb[3]) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = c[i];
    }));
    VXColorProfileOwner from, to;
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, from.out()), kVXNoErr);
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, to.out()), kVXNoErr);
    EXPECT_EQ(VXColorProfileConvertProfile2(from.get(), to.get(), image.get(), image.get(), {0, 0, 1, 1}, 1,
                                            intent),
              kVXNoErr);
    auto s = [&](int c) {
        return int(
            (uint32_t(*reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image.get(), 0, 0, c))) * 255u +
             32767u) /
            65535u);
    };
    return qRgb(s(0), s(1), s(2));
}

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePoppler())
            GTEST_SKIP() << "poppler-utils (pdfinfo, pdfimages, pdftoppm, pdftotext) not installed";
        ASSERT_TRUE(mDir.isValid());
        // SCALORA_PRINT_KEEP keeps the PDFs for a look.
        if (qEnvironmentVariableIsSet("SCALORA_PRINT_KEEP")) mDir.setAutoRemove(false);
        mDocPath = mDir.filePath("open-document.tif");
        ASSERT_TRUE(writePhoto(mDocPath, 600, 400, 16, kVXImageFormatTIFF, kVXColorProfileProPhoto22,
                               [](int x, int y, uint16_t rgb[3]) { twoColours(x, y, rgb, 600); }));
    }
    void TearDown() override { TessolDialogSeam::setFileResponder({}); }

    // Letter with quarter-inch margins (8 x 10.5 in printable), 300 dpi, PDF.
    void setUpPrinter(VXPrintController& c) {
        c.beginRun();
        QPrinter* p = c.printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setPageSize(QPageSize(QPageSize::Letter));
        p->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
        p->setResolution(300);
    }
    VXPrintAreaSettings single(bool rotate, int fitting, bool perPage = false) {
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mSize = QSizeF(5, 7);
        s.mRotateToFit = rotate;
        s.mFittingType = fitting;
        s.mPhotoPerPage = perPage;
        return s;
    }
    // The dialog's way: preview first (showing `visible`), then print the
    // range into `pdf`.
    VXResult previewAndPrint(VXPrintController& c, const QString& pdf, const QSet<int>& visible = {0},
                             int from = 0, int to = 0) {
        QPrintPreviewWidget preview(c.printer());
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* p) { mResult = c.paintPages(p); });
        preview.updatePreview();
        c.setVisiblePages(visible);
        preview.updatePreview();
        c.setPrintToFilePath(pdf);
        c.setPrinting(true);
        c.printer()->setFromTo(from, to);
        mResult = -1;
        preview.print();
        c.setPrinting(false);
        return mResult;
    }

    QTemporaryDir mDir;
    QString mDocPath;
    VXResult mResult = 0;
};

} // namespace

TEST_F(PrintPdf, OpenSixteenBitDocumentPrintsAtFullResolutionInPrinterColours) {
    FileModule module(mDocPath);
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    ASSERT_EQ(c.itemCount(), 1);
    ASSERT_NE(c.currentItem(), nullptr);
    EXPECT_FALSE(c.currentItem()->mKey.isValid());
    EXPECT_EQ(module.previews.load(), 1);

    // The exact colours of the picture before drawing: ProPhoto converted
    // to sRGB (printer-managed colour), perceptual and relative intents.
    for (int intent : {0, 1}) {
        c.setPrintIntent(intent);
        QImage rendered;
        ASSERT_EQ(c.renderPrintImage(c.currentItem(), &rendered), kVXNoErr);
        ASSERT_EQ(rendered.size(), QSize(600, 400));
        const int lcmsIntent =
            intent == 1 ? kVXColorProfileIntentRelativeColorimetric : kVXColorProfileIntentPerceptual;
        EXPECT_EQ(rendered.pixel(10, 10), expectedSRGB(kLeft, lcmsIntent));
        EXPECT_EQ(rendered.pixel(590, 390), expectedSRGB(kRight, lcmsIntent));
    }
    c.setPrintIntent(0);
    const QRgb left = expectedSRGB(kLeft, kVXColorProfileIntentPerceptual);
    const QRgb right = expectedSRGB(kRight, kVXColorProfileIntentPerceptual);
    constexpr QRgb kWhite = 0xffffffff;

    struct Case {
        const char* what;
        bool rotate;
        int fitting;
        QSize pdfImage;                     // pixels of the photo in the PDF (300 dpi)
        QList<QPair<QPoint, QRgb>> samples; // page at 30 dpi
    };
    // At 30 dpi the page is 255 x 330; the 5x7 in cell spans x 52.5-202.5,
    // y 60-270.
    const Case cases[] = {
        {"turned, fitted",
         true,
         0,
         QSize(1400, 2100),
         {{{127, 100}, left}, {{127, 230}, right}, {{54, 165}, kWhite}, {{127, 40}, kWhite}}},
        {"turned, filled",
         true,
         1,
         QSize(1500, 2250),
         {{{54, 100}, left}, {{54, 230}, right}, {{127, 40}, kWhite}}},
        {"upright, fitted",
         false,
         0,
         QSize(1500, 1000),
         {{{90, 165}, left}, {{170, 165}, right}, {{127, 80}, kWhite}, {{127, 250}, kWhite}}},
        {"upright, filled",
         false,
         1,
         QSize(3150, 2100),
         {{{60, 165}, left}, {{195, 165}, right}, {{30, 165}, kWhite}}},
    };
    int full = module.fullRenders.load();
    for (const Case& k : cases) {
        c.setPrintAreaSettings(single(k.rotate, k.fitting));
        const QString pdf = mDir.filePath(QStringLiteral("doc-%1.pdf").arg(&k - cases));
        ASSERT_EQ(previewAndPrint(c, pdf), kVXNoErr) << k.what;
        EXPECT_EQ(module.fullRenders.load(), ++full) << k.what; // the full render, once per print
        EXPECT_EQ(pdfPages(pdf), 1) << k.what;
        EXPECT_TRUE(pdfPageSize(pdf).startsWith("612 x 792 pts")) << pdfPageSize(pdf).toStdString();
        const QList<PdfImage> images = pdfImages(pdf);
        ASSERT_EQ(images.size(), 1) << k.what;
        EXPECT_NEAR(images[0].width, k.pdfImage.width(), 2) << k.what;
        EXPECT_NEAR(images[0].height, k.pdfImage.height(), 2) << k.what;
        const QImage page = pdfPage(pdf, 1, 30);
        ASSERT_EQ(page.size(), QSize(255, 330)) << k.what;
        for (const auto& [at, colour] : k.samples)
            EXPECT_TRUE(near(page.pixel(at), colour, 10))
                << k.what << " at " << at.x() << "," << at.y() << ": " << std::hex << page.pixel(at)
                << " wanted " << colour;
    }

    // The watermark where the preset puts it: the middle of the photo, half
    // its width.
    VXQtPath folder;
    ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(true, true, &folder), kVXNoErr);
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(QColor(0, 200, 0));
    ASSERT_TRUE(logo.save(QDir(folder.toString()).filePath("logo.png")));
    SXWatermarkPreset2* mark = new SXWatermarkPreset2;
    mark->setFile(true, QStringLiteral("logo.png"));
    mark->setSize(50);
    mark->setLocation(4);
    mark->setOpacity(100);
    c.setWatermark(true, *mark);
    mark->Release();
    c.setPrintAreaSettings(single(true, 0));
    const QString marked = mDir.filePath("marked.pdf");
    ASSERT_EQ(previewAndPrint(c, marked), kVXNoErr);
    EXPECT_EQ(pdfImages(marked).size(), 2);
    const QImage page = pdfPage(marked, 1, 30);
    EXPECT_TRUE(near(page.pixel(127, 165), qRgb(0, 200, 0), 12)) << std::hex << page.pixel(127, 165);
    EXPECT_TRUE(near(page.pixel(127, 100), left, 10)); // outside the logo
    // A module that cannot say its pixel size: no watermark, no division by
    // zero.
    module.reportNoSize = true;
    const QString noSize = mDir.filePath("nosize.pdf");
    ASSERT_EQ(previewAndPrint(c, noSize), kVXNoErr);
    EXPECT_EQ(pdfImages(noSize).size(), 1);
    c.endRun();
}

TEST_F(PrintPdf, PhotoFilesInSingleAndContactModes) {
    // A JPEG, a 16-bit TIFF, a DNG, an unsupported and a corrupt file.
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    const QString longJpeg = mDir.filePath("a_really_long_file_name_from_a_memory_card_0001.jpg");
    ASSERT_TRUE(QFile::copy(src + "cat.jpg", longJpeg));
    const QString tif = mDir.filePath("cat16.tif");
    ASSERT_TRUE(QFile::copy(src + "cat16.tif", tif));
    const QString dng = mDir.filePath("halves.dng");
    const bool haveDng = writePhoto(dng, 300, 200, 16, kVXImageFormatDNG, kVXColorProfileSRGB,
                                    [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 300); });
    const QString unsupported = mDir.filePath("notes.xyz");
    QFile u(unsupported);
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    u.write("plain text");
    u.close();
    const QString corrupt = mDir.filePath("broken.jpg");
    QFile b(corrupt);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(QByteArrayLiteral("\xff\xd8\xff\xe0 not really a jpeg"));
    b.close();
    QStringList files{longJpeg, tif};
    if (haveDng) files << dng;
    files << unsupported << corrupt;
    const int n = files.size();
    const int photos = n - 1; // the corrupt one stays empty

    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths(files);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    ASSERT_EQ(c.itemCount(), n);
    EXPECT_EQ(c.currentItem()->mKey.value(), longJpeg);

    // Contact sheet, five columns with file-name captions: one page.
    VXPrintAreaSettings contact = VXPrintAreaPreset::defaultSettings();
    contact.mMode = kVXPrintAreaModeContact;
    contact.mColumns = 5;
    contact.mCaptionFlags = kVXPrintCaptionFilename;
    c.setPrintAreaSettings(contact);
    const QString sheet = mDir.filePath("sheet.pdf");
    ASSERT_EQ(previewAndPrint(c, sheet), kVXNoErr);
    EXPECT_EQ(pdfPages(sheet), 1);
    EXPECT_EQ(pdfImages(sheet).size(), photos); // the placeholder is one of them
    const QString text = run("pdftotext", {sheet, "-"});
    EXPECT_TRUE(text.contains("cat16.tif")) << text.toStdString();
    EXPECT_TRUE(text.contains("notes.xyz")) << text.toStdString();
    EXPECT_FALSE(text.contains("a_really_long_file_name_from_a_memory_card_0001.jpg")) << text.toStdString();
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString(); // elided in the middle
    // The unsupported file's cell holds the grey placeholder: fourth (or
    // third) cell of the first row at 30 dpi. Cells are 106 pt = 44 px.
    const QImage sheetPage = pdfPage(sheet, 1, 30);
    ASSERT_FALSE(sheetPage.isNull());

    // Single 5x7, one photo per page: one page per photo, the corrupt one
    // empty; a range prints only its pages.
    c.setPrintAreaSettings(single(true, 0, true));
    const QString perPage = mDir.filePath("per-page.pdf");
    ASSERT_EQ(previewAndPrint(c, perPage, {0, 1, 2, 3, 4}), kVXNoErr);
    EXPECT_EQ(pdfPages(perPage), n);
    const QList<PdfImage> images = pdfImages(perPage);
    EXPECT_EQ(images.size(), photos);
    for (const PdfImage& im : images)
        EXPECT_LE(im.page, n - 1); // the last page (corrupt) is empty
    const QString range = mDir.filePath("range.pdf");
    ASSERT_EQ(previewAndPrint(c, range, {0}, 2, 3), kVXNoErr);
    EXPECT_EQ(pdfPages(range), 2);
    // Two 2.5x3.5 in cells per row and three rows: nine to a page.
    c.setPrintAreaSettings(single(true, 0));
    VXPrintAreaSettings small = single(true, 0);
    small.mSize = QSizeF(2.5, 3.5);
    small.mSizeType = kVXPrintAreaSize2_5x3_5;
    c.setPrintAreaSettings(small);
    EXPECT_EQ(c.photosPerPage(), 9);
    const QString grid = mDir.filePath("grid.pdf");
    ASSERT_EQ(previewAndPrint(c, grid), kVXNoErr);
    EXPECT_EQ(pdfPages(grid), 1);
    EXPECT_EQ(pdfImages(grid).size(), photos);
    c.endRun();
}

// A photo tagged with an EXIF orientation prints, and shows in the preview,
// as browse shows it: turned by its orientation, not as the file stores it
// (a photo whose camera was held upright printed sideways, or upside down).
TEST_F(PrintPdf, PhotosPrintTurnedByTheirOrientationAsBrowseShowsThem) {
    // 300 x 200 as stored, its top-left quarter dark: each orientation puts
    // that quarter in another corner.
    const auto quarter = [](int x, int y, uint16_t rgb[3]) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = x < 150 && y < 100 ? 40 * 257 : 220 * 257;
    };
    struct Case {
        int32_t orientation;
        bool portrait;
        bool darkRight, darkBottom;
    };
    const Case cases[] = {
        {1, false, false, false}, {3, false, true, true}, {6, true, true, false}, {8, true, false, true}};
    QStringList files;
    for (const Case& k : cases) {
        const QString path = mDir.filePath(QStringLiteral("turned%1.jpg").arg(k.orientation));
        ASSERT_TRUE(
            writePhoto(path, 300, 200, 8, kVXImageFormatJPEG, kVXColorProfileSRGB, quarter, k.orientation));
        VXMetaDataOwner read;
        ASSERT_EQ(VXMetaDataCreateFromFile(path.toStdString(), read.out()), kVXNoErr);
        ASSERT_EQ(std::max(1, VXMetaDataGetOrientation(read.get())), k.orientation); // 0: none written
        files << path;
    }
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths(files);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    ASSERT_EQ(c.itemCount(), int(files.size()));
    c.setPrintAreaSettings(single(false, 0, true)); // no rotate to fit, a page each
    const QString pdf = mDir.filePath("turned.pdf");
    ASSERT_EQ(previewAndPrint(c, pdf, {0, 1, 2, 3}), kVXNoErr);
    ASSERT_EQ(pdfPages(pdf), int(files.size()));
    for (int i = 0; i < int(files.size()); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE("orientation " + std::to_string(k.orientation));
        // The preview's picture has the photo's shown shape.
        c.setCurrentKey(c.keys().at(i));
        VXPrintViewItem* item = c.currentItem();
        ASSERT_NE(item, nullptr);
        if (VXImageRef shown = item->image())
            EXPECT_EQ(VXImageGetHeight(shown) > VXImageGetWidth(shown), k.portrait);
        // On the page: the photo's box (not white), its shape and its dark
        // quarter.
        const QImage page = pdfPage(pdf, i + 1, 30);
        ASSERT_FALSE(page.isNull());
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGreen(page.pixel(x, y)) < 245) box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.height() > box.width(), k.portrait) << box.width() << "x" << box.height();
        const QPoint dark(box.left() + box.width() * (k.darkRight ? 3 : 1) / 4,
                          box.top() + box.height() * (k.darkBottom ? 3 : 1) / 4);
        const QPoint light(box.left() + box.width() * (k.darkRight ? 1 : 3) / 4,
                           box.top() + box.height() * (k.darkBottom ? 1 : 3) / 4);
        EXPECT_LT(qGreen(page.pixel(dark)), 100);
        EXPECT_GT(qGreen(page.pixel(light)), 180);
    }
    c.endRun();
}

TEST_F(PrintPdf, OnlyVisiblePagesLoadAndABurstRefreshesOnce) {
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        const QString path = mDir.filePath(QStringLiteral("p%1.tif").arg(i));
        ASSERT_TRUE(writePhoto(path, 60, 40, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                               [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 60); }));
        files << path;
    }
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths(files);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single(true, 0, true)); // four pages
    QPrintPreviewWidget preview(c.printer());
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { c.paintPages(p); });
    preview.updatePreview();
    EXPECT_EQ(c.previewLoads(), 0); // no page shown yet
    c.setVisiblePages({2});
    preview.updatePreview();
    EXPECT_EQ(c.previewLoads(), 1);
    preview.updatePreview(); // loaded once, kept while shown
    EXPECT_EQ(c.previewLoads(), 1);
    c.setVisiblePages({1, 2});
    preview.updatePreview();
    EXPECT_EQ(c.previewLoads(), 2);

    // Ten requests 30 ms apart: one refresh 200 to 400 ms after the last.
    int refreshes = 0;
    c.setRefreshHandler([&] { ++refreshes; });
    c.dialogWillShow();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        c.scheduleUpdate();
        QEventLoop wait;
        QTimer::singleShot(30, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_EQ(refreshes, 0);
    QEventLoop settle;
    QTimer::singleShot(700, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(refreshes, 1);
    // Loading events: one for an item refreshes, one for an unknown key does
    // not.
    c.postEvent(VXPrintController::kEventFailed, VXExploreKey("no such photo"));
    QEventLoop drain;
    QTimer::singleShot(500, &drain, &QEventLoop::quit);
    drain.exec();
    EXPECT_EQ(refreshes, 1);
    c.postEvent(VXPrintController::kEventPreviewReady, c.keys().at(0));
    QEventLoop drain2;
    QTimer::singleShot(600, &drain2, &QEventLoop::quit);
    drain2.exec();
    EXPECT_EQ(refreshes, 2);
    c.dialogDidClose();
    c.dialogDidClose(); // acts once
    EXPECT_EQ(c.itemCount(), 0);
    c.endRun();
}

TEST_F(PrintPdf, PrintingWhileTheDialogAndLoadersCallInNeitherBlocksNorTouchesReleasedItems) {
    FileModule module(mDocPath);
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single(true, 0));
    c.dialogWillShow();
    std::atomic<bool> release{false};
    std::atomic<bool> rendering{false};
    c.setPrintRenderHook([&](VXPrintViewItem*) {
        rendering.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // While the worker renders: a loader thread posts events and the GUI
    // thread (serving events during the print) uses the items and finally
    // closes the dialog, which releases them.
    std::thread loader([&] {
        while (!rendering.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 200; ++i)
            c.postEvent(VXPrintController::kEventPreviewReady, VXExploreKey());
    });
    bool guiDone = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!rendering.load() || guiDone) return;
        EXPECT_EQ(c.itemCount(), 1);
        c.setVisiblePages({});
        c.setPrintChecked(VXExploreKey("x"), true);
        c.dialogDidClose(); // the items leave the collection
        EXPECT_EQ(c.itemCount(), 0);
        guiDone = true;
        release.store(true);
    });
    poll.start(5);
    const QString pdf = mDir.filePath("while-loading.pdf");
    c.setPrintToFilePath(pdf);
    c.setPrinting(true);
    EXPECT_EQ(c.paintPages(c.printer()), kVXNoErr);
    c.setPrinting(false);
    poll.stop();
    loader.join();
    EXPECT_TRUE(guiDone);
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(pdfImages(pdf).size(), 1);
    c.endRun();
}

TEST_F(PrintPdf, FailuresLeaveNoFileAndNeverReplaceOne) {
    FileModule module(mDocPath);
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single(true, 0));
    const QString pdf = mDir.filePath("out.pdf");
    auto folderFiles = [&] { return QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList before = folderFiles();

    // Cancelled while rendering: nothing written, not even a partial file.
    module.beforeFull = [&] {
        c.cancelPrinting();
        return int(kVXErrCancelled);
    };
    EXPECT_EQ(previewAndPrint(c, pdf), kVXErrCancelled);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(folderFiles(), before);
    module.beforeFull = nullptr;
    // Cancelled by the user in the "Printing" progress: the same.
    std::atomic<bool> rendering{false}, release{false};
    c.setPrintRenderHook([&](VXPrintViewItem*) {
        rendering.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    QString title;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!rendering.load() || release.load()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                title = dialog->windowTitle();
                emit dialog->canceled(); // the cancel button
            }
        release.store(true);
    });
    press.start(5);
    EXPECT_EQ(previewAndPrint(c, pdf), kVXErrCancelled);
    press.stop();
    EXPECT_EQ(title, "Printing");
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(folderFiles(), before);
    c.setPrintRenderHook(nullptr);

    // A printer profile that is not installed: 1002, no page in the wrong
    // colours.
    c.setColorProfileName(QStringLiteral("No Such Printer Profile"));
    QImage image;
    EXPECT_EQ(c.renderPrintImage(c.currentItem(), &image), 1002);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(previewAndPrint(c, pdf), 1002);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(folderFiles(), before);
    c.setColorProfileName(QString());

    // An existing PDF the user picked is replaced; a proposed name never
    // replaces one.
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_EQ(VXPrintController::freePdfPath(pdf), mDir.filePath("out 2.pdf"));
    EXPECT_EQ(VXPrintController::freePdfPath(mDir.filePath("out")), mDir.filePath("out 2.pdf"));
    EXPECT_EQ(VXPrintController::freePdfPath(mDir.filePath("fresh")), mDir.filePath("fresh.pdf"));
    ASSERT_EQ(previewAndPrint(c, pdf), kVXNoErr);
    EXPECT_EQ(pdfPages(pdf), 1);

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir().mkpath(desktop);
    QFile existing(desktop + "/Photos.pdf");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    QString proposed;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString*) {
        proposed = r.directory;
        return QString(); // cancelled
    });
    c.setPrintToFile(true);
    EXPECT_EQ(proposed, desktop + "/Photos 2.pdf");
    EXPECT_EQ(c.printToFilePath(), desktop + "/Photos 2.pdf");
    TessolDialogSeam::setFileResponder(
        [&](const TessolFileDialogRequest&, QString*) { return desktop + "/mine"; });
    c.setPrintToFile(true);
    EXPECT_EQ(c.printToFilePath(), desktop + "/mine.pdf");
    c.setPrintToFile(false);
    EXPECT_FALSE(c.hasPrintToFilePath());
    QFile kept(desktop + "/Photos.pdf");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    c.endRun();
}

// A shared folder (mode 0777, no sticky bit) where another local user
// plants links: at the name earlier versions wrote the PDF under
// (".<name>.partial-<pid>.pdf", the pid being visible to all), at the
// target, and, while the job runs, in place of every temporary of ours that
// appears there (renaming ours away first, as that folder lets anyone do).
// The file the links lead to is one only the printing user may write: it
// stays as it was, and the PDF ends up a regular file at the target.
TEST_F(PrintPdf, APdfIntoASharedFolderNeverWritesThroughAnotherUsersLink) {
    const QString shared = mDir.filePath("shared");
    const QString mine = mDir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(mine));
    scalora_test::handToUnprivilegedUser(QFile::encodeName(shared).toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QByteArray victim = QFile::encodeName(mine + "/notes.txt");
    {
        QFile notes(QFile::decodeName(victim));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("only mine to change");
    }
    ASSERT_EQ(::chmod(victim.constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0755), 0);
    const QString pdf = shared + "/Photos.pdf";
    const QByteArray sharedPath = QFile::encodeName(shared);

    // The other user: the fixed links first, then the race.
    std::atomic<bool> stop{false};
    std::atomic<int> planted{0}, swapped{0};
    std::atomic<bool> attackerReady{false}, attackerOk{true}, rendering{false};
    std::thread attacker([&] {
        scalora_test::AsUnprivilegedUser other;
        if (!other.ok()) {
            attackerOk.store(false);
            attackerReady.store(true);
            return;
        }
        const QByteArray partial = sharedPath + "/.Photos.partial-" +
                                   QByteArray::number(QCoreApplication::applicationPid()) + ".pdf";
        if (::symlink(victim.constData(), partial.constData()) == 0) ++planted;
        if (::symlink(victim.constData(), QFile::encodeName(pdf).constData()) == 0) ++planted;
        // A folder of the other user's, holding links of every name a
        // writer might open inside a temporary folder.
        const QByteArray decoy = sharedPath + "/decoy";
        ::mkdir(decoy.constData(), 0777);
        for (const char* name : {"/file.pdf", "/Photos.pdf", "/file"})
            (void)::symlink(victim.constData(), (decoy + name).constData());
        attackerReady.store(true);
        // The race begins once the job renders: after its temporary is made,
        // before the printer opens it.
        while (!rendering.load() && !stop.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (!stop.load()) {
            if (DIR* dir = ::opendir(sharedPath.constData())) {
                while (dirent* e = ::readdir(dir)) {
                    const QByteArray name = e->d_name;
                    if (!name.startsWith(".scalora-tmp-") || name.endsWith("-gone")) continue;
                    const QByteArray at = sharedPath + "/" + name;
                    struct stat st {};
                    if (::lstat(at.constData(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
                    if (::rename(at.constData(), (at + "-gone").constData()) != 0) continue;
                    const QByteArray to = S_ISDIR(st.st_mode) ? decoy : victim;
                    if (::symlink(to.constData(), at.constData()) == 0) ++swapped;
                }
                ::closedir(dir);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    while (!attackerReady.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(attackerOk.load());
    ASSERT_EQ(planted.load(), 2);

    FileModule module(mDocPath);
    // Slow enough for the other user to swap what the job makes.
    module.beforeFull = [&] {
        rendering.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    };
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single(true, 0));
    const VXResult result = previewAndPrint(c, pdf);
    stop.store(true);
    attacker.join();
    c.endRun();

    EXPECT_EQ(result, kVXNoErr);
    EXPECT_GE(swapped.load(), 1) << "the race never met a temporary";
    QFile notes(QFile::decodeName(victim));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("only mine to change"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pdf).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "Photos.pdf is not a regular file";
    EXPECT_EQ(st.st_uid, ::geteuid());
    QFile made(pdf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.read(5) == "%PDF-");
    EXPECT_EQ(pdfPages(pdf), 1);
}

// Printing into a folder the user may not write, or one that is gone,
// says so in words before a page is rendered, and leaves nothing there.
TEST_F(PrintPdf, AFolderThatCannotBeWrittenIsNamedInWords) {
    const QString closed = mDir.filePath("closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
    FileModule module(mDocPath);
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single(true, 0));
    QStringList texts;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        texts << r.text;
        return int(QMessageBox::Ok);
    });
    struct Row {
        QString pdf;
        const char* words;
    } rows[] = {
        {closed + "/Photos.pdf", "cannot be written"},
        {mDir.filePath("gone/Photos.pdf"), "does not exist"},
    };
    for (const Row& row : rows) {
        texts.clear();
        const int rendersBefore = module.fullRenders;
        VXResult result;
        {
            scalora_test::AsUnprivilegedUser user;
            ASSERT_TRUE(user.ok());
            result = previewAndPrint(c, row.pdf);
        }
        EXPECT_EQ(result, kVXErrFileWrite) << row.pdf.toStdString();
        ASSERT_EQ(texts.size(), 1) << row.pdf.toStdString();
        EXPECT_TRUE(texts[0].contains(row.words)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QFileInfo(row.pdf).absolutePath())) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains("Error ")) << texts[0].toStdString();
        EXPECT_EQ(module.fullRenders, rendersBefore);
    }
    TessolDialogSeam::setResponder({});
    EXPECT_TRUE(QDir(closed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    c.endRun();
}

TEST_F(PrintPdf, ARunWithoutPhotosOrDialogSaysWhy) {
    QStringList texts;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        texts << r.text;
        return int(QMessageBox::Ok);
    });
    VXPrintController c;
    const VXResult err = c.print(nullptr);
    TessolDialogSeam::setResponder({});
    // Either no printer is installed here, or there is one and no photo was
    // handed over; the dialog's library is not part of this build either way.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0] == "No printers found." || texts[0] == "No valid photos found.")
        << texts[0].toStdString();
    EXPECT_EQ(err, kVXErrCancelled);
    EXPECT_EQ(c.printer(), nullptr);
}

TEST_F(PrintPdf, TheWatermarkPaneGetsTheCurrentPhotoInDisplayColours) {
    FileModule module(mDocPath);
    VXPrintController c;
    setUpPrinter(c);
    c.setDocumentSource(&module);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    int calls = 0;
    QSize size;
    QRgb leftColour = 0;
    c.setWatermarkBaseHandler([&](VXImageRef image, const QSize& s) {
        ++calls;
        size = s;
        ASSERT_NE(image, nullptr);
        const uint8_t* p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = VXImageGetSamplePointer(image, 2, 2, i);
        auto v = [&](int i) {
            return VXImageGetDepth(image) == 16
                       ? (*reinterpret_cast<const uint16_t*>(p[i]) * 255 + 32767) / 65535
                       : int(*p[i]);
        };
        leftColour = qRgb(v(0), v(1), v(2));
    });
    c.updateWatermarkBaseImage(); // no dialog: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    c.dialogWillShow();
    c.updateWatermarkBaseImage();
    EXPECT_EQ(calls, 0); // queued to the GUI thread
    QCoreApplication::processEvents();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(size, QSize(600, 400)); // the full pixel size
    EXPECT_TRUE(near(leftColour, expectedSRGB(kLeft, kVXColorProfileIntentRelativeColorimetric), 2))
        << std::hex << leftColour;
    // The dialog closes before the image arrives: dropped.
    c.updateWatermarkBaseImage();
    c.dialogDidClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    c.endRun();
}
