// Print sharpening, soft proofing against a printer profile, the monitor's
// profile, and loading previews through the preview service while the
// preview paints.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <vector>

#include "VXCoreDocExporter.h"
#include "brdetailviewcache.h"
#include "qt_pump.h"
#include "print_fixture.h"
#include "sxsoftproof.h"
#include "sxutils.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vxprintcontroller.h"

using namespace printtest;

namespace {

// A vertical edge between two greys (8-bit sRGB).
constexpr uint16_t kDark = 96 * 257;
constexpr uint16_t kLight = 160 * 257;
void edge(int x, int, uint16_t rgb[3], int w) {
    for (int c = 0; c < 3; ++c)
        rgb[c] = x < w / 2 ? kDark : kLight;
}

// The spread of a row of grey values around the edge: brightest minus
// darkest, which overshoot on both sides widens.
int rowSpread(const QImage& image, int y) {
    int lo = 255, hi = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int g = qGreen(image.pixel(x, y));
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    return hi - lo;
}

// Spread across the photo's middle row in a rendered PDF page: only the
// photo's columns (the page is white around it).
int pdfEdgeSpread(const QImage& page) {
    const int y = page.height() / 2;
    int lo = 255, hi = 0;
    for (int x = 0; x < page.width(); ++x) {
        const int g = qGreen(page.pixel(x, y));
        if (g >= 250) continue; // paper
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    return hi - lo;
}

// Waits (serving events) until the condition holds; false on time-out.
template <typename F> bool waitFor(F done, int timeoutMs) {
    return scalora_test::pumpUntil(done, timeoutMs);
}

class PrintExtras : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // SCALORA_PRINT_KEEP keeps the PDFs for a look.
        if (qEnvironmentVariableIsSet("SCALORA_PRINT_KEEP")) {
            mDir.setAutoRemove(false);
            std::printf("files in %s\n", qPrintable(mDir.path()));
        }
    }
    void TearDown() override {
        VXPrintController::resetNeighbours();
        SXUtils::setMonitorProfileReaderForTesting({});
        TessolDialogSeam::setResponder({});
    }
    void setUpPrinter(VXPrintController& c) {
        c.beginRun();
        QPrinter* p = c.printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setPageSize(QPageSize(QPageSize::Letter));
        p->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
        p->setResolution(300);
    }
    VXPrintAreaSettings single(bool perPage = false) {
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mSize = QSizeF(5, 7);
        s.mRotateToFit = false;
        s.mFittingType = 0;
        s.mPhotoPerPage = perPage;
        return s;
    }
    // A printer-class RGB profile with a small gamut (its primaries drawn
    // towards white) and a cream paper, installed in the user's colour
    // folder under `name`.
    void installNarrowPrinterProfile(const char* name) {
        const cmsCIExyY white{0.3457, 0.3585, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.50, 0.33, 1.0}, {0.33, 0.45, 1.0}, {0.24, 0.22, 1.0}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(gamma);
        ASSERT_NE(p, nullptr);
        cmsSetDeviceClass(p, cmsSigOutputClass);
        cmsMLU* desc = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(desc, "en", "US", name);
        cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
        cmsMLUfree(desc);
        const cmsCIEXYZ paper{0.93, 0.95, 0.70}; // a warm, slightly yellow paper
        cmsWriteTag(p, cmsSigMediaWhitePointTag, &paper);
        cmsUInt32Number bytes = 0;
        ASSERT_TRUE(cmsSaveProfileToMem(p, nullptr, &bytes));
        QByteArray data(int(bytes), '\0');
        ASSERT_TRUE(cmsSaveProfileToMem(p, data.data(), &bytes));
        cmsCloseProfile(p);
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/color/icc";
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/" + name + ".icc");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    QTemporaryDir mDir;
};

} // namespace

TEST_F(PrintExtras, SharpenedPrintHasMoreEdgeContrastThanUnsharpened) {
    const QString photo = mDir.filePath("edge.tif");
    ASSERT_TRUE(writePhoto(photo, 300, 200, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                           [](int x, int y, uint16_t rgb[3]) { edge(x, y, rgb, 300); }));
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths({photo});
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    VXPrintViewItem* item = c.currentItem();
    ASSERT_NE(item, nullptr);

    // The picture before drawing: flat without sharpening, overshoot on
    // both sides of the edge with it; flat areas stay flat, the size stays.
    QImage plain, sharp;
    ASSERT_EQ(c.renderPrintImage(item, &plain), kVXNoErr);
    c.setSharpening(true, QString());
    ASSERT_EQ(c.renderPrintImage(item, &sharp), kVXNoErr);
    ASSERT_EQ(sharp.size(), plain.size());
    EXPECT_EQ(rowSpread(plain, 100), 64);
    EXPECT_GE(rowSpread(sharp, 100), 64 + 12) << rowSpread(sharp, 100);
    EXPECT_LT(qGreen(sharp.pixel(148, 100)), 96);  // dark side darker at the edge
    EXPECT_GT(qGreen(sharp.pixel(151, 100)), 160); // light side lighter
    EXPECT_EQ(qGreen(sharp.pixel(20, 100)), qGreen(plain.pixel(20, 100)));
    EXPECT_EQ(qGreen(sharp.pixel(280, 100)), qGreen(plain.pixel(280, 100)));

    // A style that the presets do not hold: the photo is not printed as if
    // it were sharpened.
    c.setSharpening(true, QStringLiteral("no-such-style"));
    QImage none;
    EXPECT_NE(c.renderPrintImage(item, &none), kVXNoErr);
    EXPECT_TRUE(none.isNull());

    if (!havePoppler()) GTEST_SKIP() << "poppler-utils not installed: the PDF half is not checked";
    // The same through the PDF (JPEG in the file, so within its tolerance).
    c.setPrintAreaSettings(single());
    int spread[2] = {0, 0};
    for (int on = 0; on < 2; ++on) {
        c.setSharpening(on == 1, QString());
        const QString pdf = mDir.filePath(QStringLiteral("sharp-%1.pdf").arg(on));
        c.setPrintToFilePath(pdf);
        c.setPrinting(true);
        ASSERT_EQ(c.paintPages(c.printer()), kVXNoErr);
        c.setPrinting(false);
        ASSERT_EQ(pdfPages(pdf), 1);
        spread[on] = pdfEdgeSpread(pdfPage(pdf, 1, 100));
    }
    EXPECT_GE(spread[1], spread[0] + 8) << spread[0] << " vs " << spread[1];
    c.endRun();
}

TEST_F(PrintExtras, SoftProofShowsAnOutOfGamutColourAsThePrinterPrintsIt) {
    installNarrowPrinterProfile("Narrow Test Printer");
    // Left half pure sRGB red (outside the printer's gamut), right half a
    // middle grey (inside it).
    const QString photo = mDir.filePath("red.tif");
    ASSERT_TRUE(writePhoto(photo, 60, 40, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                           [](int x, int, uint16_t rgb[3]) {
                               rgb[0] = x < 30 ? 65535 : 128 * 257;
                               rgb[1] = rgb[2] = x < 30 ? 0 : 128 * 257;
                           }));
    // No profile from the display: the monitor is sRGB.
    SXUtils::setMonitorProfileReaderForTesting([](int) { return QByteArray(); });
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths({photo});
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    c.setPrintAreaSettings(single());
    c.setVisiblePages({0});
    c.updateMonitorProfile();
    EXPECT_EQ(c.monitorProfile(), QStringLiteral("sRGB IEC61966-2.1"));
    VXPrintViewItem* item = c.currentItem();
    ASSERT_NE(item, nullptr);
    {
        // The preview lays the item on page 0 first.
        QPrintPreviewWidget preview(c.printer());
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* p) { c.paintPages(p); });
        preview.updatePreview();
        c.setVisiblePages({0});
    }
    QImage normal;
    ASSERT_EQ(c.renderDisplayImage(item, &normal), kVXNoErr);
    ASSERT_FALSE(normal.isNull());
    const QRgb red = normal.pixel(normal.width() / 4, normal.height() / 2);
    EXPECT_TRUE(near(red, qRgb(255, 0, 0), 2)) << std::hex << red;

    c.setColorProfileName(QStringLiteral("Narrow Test Printer"));
    c.setPrintIntent(1);
    c.setSoftProofEnabled(true);
    EXPECT_TRUE(c.softProofEnabled());
    QImage proofed;
    ASSERT_EQ(c.renderDisplayImage(item, &proofed), kVXNoErr);
    ASSERT_FALSE(proofed.isNull());
    const QRgb shown = proofed.pixel(proofed.width() / 4, proofed.height() / 2);
    // The printer cannot print that red: the proof shows a duller one.
    EXPECT_LT(qRed(shown) - std::max(qGreen(shown), qBlue(shown)), 200) << std::hex << shown;
    EXPECT_GT(qRed(shown), std::max(qGreen(shown), qBlue(shown))); // still a red
    // The paper is simulated: cream, not white.
    const QColor paper = c.softProof()->paperColor();
    EXPECT_LT(paper.blue(), paper.red() - 20) << paper.name().toStdString();

    // The preview page is the paper's colour.
    if (havePoppler()) {
        const QString pdf = mDir.filePath("proof-preview.pdf");
        c.printer()->setOutputFileName(pdf);
        ASSERT_EQ(c.paintPages(c.printer()), kVXNoErr);
        const QImage page = pdfPage(pdf, 1, 30);
        ASSERT_FALSE(page.isNull());
        // Inside the printable area, above the photo's cell.
        EXPECT_TRUE(near(page.pixel(20, 20), paper.rgb(), 6)) << std::hex << page.pixel(20, 20);
        c.printer()->setOutputFileName(QString());
    }

    // A printer profile that is not installed: no proof, the reason logged;
    // the preview still paints.
    c.setColorProfileName(QStringLiteral("No Such Printer"));
    QImage missing;
    EXPECT_EQ(c.renderDisplayImage(item, &missing), VXResult(1002));
    c.setSoftProofEnabled(false);
    QImage back;
    ASSERT_EQ(c.renderDisplayImage(item, &back), kVXNoErr);
    EXPECT_TRUE(near(back.pixel(back.width() / 4, back.height() / 2), qRgb(255, 0, 0), 2));
    c.endRun();
}

TEST_F(PrintExtras, TheMonitorProfileComesFromTheDisplayElseSRGB) {
    VXColorProfileOwner adobe;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(adobe.get(), &size);
    const QByteArray data(reinterpret_cast<const char*>(icc), int(size));
    struct Case {
        const char* what;
        QByteArray display;
        bool file;
    };
    const Case cases[] = {
        {"a display profile", data, true},
        {"none", QByteArray(), false},
        {"garbage", QByteArray("not a profile at all"), false},
    };
    for (const Case& k : cases) {
        SXUtils::setMonitorProfileReaderForTesting([&](int) { return k.display; });
        QString name;
        ASSERT_EQ(SXUtils::getMonitorColorProfile(nullptr, &name), kVXNoErr) << k.what;
        if (!k.file) {
            EXPECT_EQ(name, QStringLiteral("sRGB IEC61966-2.1")) << k.what;
            continue;
        }
        EXPECT_TRUE(QFileInfo(name).isAbsolute() && QFileInfo::exists(name)) << name.toStdString();
        VXColorProfileOwner read;
        ASSERT_EQ(VXColorProfileCreateWithName(name.toUtf8().constData(), read.out()), kVXNoErr);
        EXPECT_TRUE(VXColorProfileEqual(read.get(), adobe.get()));
        // Asked again: the same file.
        QString again;
        ASSERT_EQ(SXUtils::getMonitorColorProfile(nullptr, &again), kVXNoErr);
        EXPECT_EQ(again, name);
    }
}

TEST_F(PrintExtras, PreviewsLoadThroughTheServiceWithoutBlockingThePaint) {
    ASSERT_EQ(VXPreviewSvc::initialize(QStringLiteral("PrintTest"), QStringLiteral("sRGB IEC61966-2.1")),
              kVXNoErr);
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    ASSERT_NE(service, nullptr);
    service->pause();
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = mDir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(writePhoto(path, 600, 400, 8, kVXImageFormatJPEG, kVXColorProfileSRGB,
                               [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 600); }));
        files << path;
    }
    {
        VXPrintController c;
        ASSERT_GT(c.previewClientID(), 0);
        setUpPrinter(c);
        c.setSelectionPaths(files);
        ASSERT_EQ(c.collectItems(), kVXNoErr);
        ASSERT_NE(c.resultView(), nullptr);
        EXPECT_EQ(c.resultView()->keys(), c.keys());
        c.setPrintAreaSettings(single(true)); // one photo per page
        VXPrintViewItem* first = nullptr;
        VXPrintViewItem* second = nullptr;
        {
            // Before the dialog shows (the current photo loads then).
            const QList<VXExploreKey> keys = c.keys();
            first = c.currentItem();
            c.setCurrentKey(keys.at(1));
            second = c.currentItem();
        }
        int refreshes = 0;
        c.setRefreshHandler([&] { ++refreshes; });
        c.dialogWillShow();
        QPrintPreviewWidget preview(c.printer());
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* p) { c.paintPages(p); });
        preview.updatePreview();
        c.setVisiblePages({0});
        // The service is paused: the paint queues the page's jobs and goes
        // on with an empty cell.
        QElapsedTimer clock;
        clock.start();
        preview.updatePreview();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(c.embeddedJobsQueued(), 1);
        EXPECT_EQ(c.fitJobsQueued(), 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->image(), nullptr);
        EXPECT_NE(first->mPreviewPending, 0);
        // A second paint asks for nothing more while the jobs wait.
        preview.updatePreview();
        EXPECT_EQ(c.embeddedJobsQueued(), 1);
        EXPECT_EQ(c.fitJobsQueued(), 1);

        // The page leaves the view: its render is cancelled.
        c.setVisiblePages({1});
        EXPECT_EQ(first->mPreviewPending, 0);
        preview.updatePreview();
        EXPECT_EQ(c.fitJobsQueued(), 2); // page 1's photo
        ASSERT_NE(second, nullptr);
        // A failure notice for a job that is not the item's changes nothing.
        c.previewError(second->mPreviewJobId + 1000, second->mKey);

        // The service runs: the results come in as events, refresh the
        // preview once per burst, and the next paint draws them.
        service->resume();
        ASSERT_TRUE(service->waitForJobs(10000)); // every completion has run
        ASSERT_TRUE(waitFor([&] { return refreshes > 0; }, 3000));
        ASSERT_NE(second->image(), nullptr);
        EXPECT_EQ(second->mPreviewLevel, 2);
        EXPECT_EQ(second->mPreviewPending, 0);
        EXPECT_FALSE(second->mLoadFailed);
        EXPECT_EQ(second->mPreviewQuality, 4);
        // Fitted into twice the page (an upright letter page at 144 dpi),
        // never enlarged.
        EXPECT_EQ(VXImageGetWidth(second->image()), 600);
        // The first photo left the page before its jobs ran: nothing kept.
        EXPECT_EQ(first->image(), nullptr);
        QImage shown;
        ASSERT_EQ(c.renderDisplayImage(second, &shown), kVXNoErr);
        EXPECT_TRUE(near(shown.pixel(100, 200), qRgb(255, 0, 0), 12)) << std::hex << shown.pixel(100, 200);
        // Its page comes back into view: a preview that was let go is loaded
        // again (it once stayed blank for good, as if it had been kept).
        c.setVisiblePages({0, 1});
        preview.updatePreview();
        ASSERT_TRUE(service->waitForJobs(10000));
        QCoreApplication::processEvents();
        ASSERT_NE(first->image(), nullptr);
        EXPECT_EQ(first->mPreviewLevel, 2);
        ASSERT_EQ(c.renderDisplayImage(first, &shown), kVXNoErr);
        EXPECT_FALSE(shown.isNull());

        // Closing the dialog drops what the controller still has queued.
        service->pause();
        c.setVisiblePages({2});
        preview.updatePreview();
        EXPECT_GT(service->jobCount(), 0);
        c.dialogDidClose();
        service->resume();
        EXPECT_TRUE(service->waitForJobs(10000));
        c.endRun();
    }

    // A preview the service already holds is taken at once: a large one
    // ends the load, a grid thumbnail still asks for the embedded preview.
    struct Held {
        QSize size;
        int quality;
        int embeddedJobs;
    };
    const Held held[] = {{QSize(160, 120), 1, 1}, {QSize(161, 120), 4, 0}};
    for (const Held& h : held) {
        QImage preview(h.size, QImage::Format_RGB32);
        preview.fill(Qt::green);
        ASSERT_EQ(service->cachePreview(VXQtPath(files[0]), preview), kVXNoErr);
        service->pause();
        VXPrintController c;
        setUpPrinter(c);
        c.setSelectionPaths({files[0]});
        ASSERT_EQ(c.collectItems(), kVXNoErr);
        VXPrintViewItem* item = c.currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(c.load(item, false), kVXNoErr); // only checks
        EXPECT_EQ(item->image(), nullptr);
        ASSERT_EQ(c.load(item, true), kVXNoErr);
        ASSERT_NE(item->image(), nullptr) << h.size.width();
        EXPECT_EQ(VXImageGetWidth(item->image()), h.size.width());
        EXPECT_EQ(item->mPreviewQuality, h.quality);
        EXPECT_EQ(c.embeddedJobsQueued(), h.embeddedJobs);
        c.dialogDidClose();
        c.endRun();
        service->resume();
        EXPECT_TRUE(service->waitForJobs(10000));
    }
    service->emptyMemoryCache({});
}

// What browse's detail-view cache holds for a photo: a preview alone tells
// the print nothing of the photo's pixel size (the watermark is sized
// against it); an edit-stack document of the photo's full size is printed
// from, rendered as an export renders it, without loading the photo again.
TEST_F(PrintExtras, BrowsesEditStackDocumentIsPrintedAndAPreviewGivesNoPixelSize) {
    if (!VXPreviewSvc::sharedInstance())
        ASSERT_EQ(VXPreviewSvc::initialize(QStringLiteral("PrintTest"), QStringLiteral("sRGB IEC61966-2.1")),
                  kVXNoErr);
    const QString path = mDir.filePath("held.tif");
    ASSERT_TRUE(writePhoto(path, 600, 400, 16, kVXImageFormatTIFF, kVXColorProfileSRGB,
                           [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 600); }));
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths({path});
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    VXPrintViewItem* item = c.currentItem();
    ASSERT_NE(item, nullptr);
    const VXExploreKey key = item->mKey;

    // The preview browse shows, 150 x 100.
    VXImageOwner small(makeImage(150, 100, 8, [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 150); }));
    VXDocOwner preview(VXDocCreateWithParams(VXRect{0, 0, 150, 100}, kVXColorSpaceRGB, 8, 3, 1, 72, 72));
    VXDocSetCompositeImage(preview.get(), small.get());
    cache->insert(key, preview.get(), false, kDownsizedComposite, 1, nullptr, false, false);
    ASSERT_EQ(c.load(item, true), kVXNoErr);
    EXPECT_NE(item->mPixelSize, QSize(150, 100)) << "the preview's size taken for the photo's";
    EXPECT_EQ(c.stackDocumentItems(), 0);

    // The edit-stack document of the photo at full level.
    VXDocOwner full;
    ASSERT_EQ(
        VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, full.out()),
        kVXNoErr);
    auto* params = new VXCoreDocExportParams();
    params->threads = 2;
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreDocExporter::createDocCtrlrWithSettings(full.get(), nullptr, key, params, false, nullptr,
                                                            &made),
              kVXNoErr);
    params->Release();
    PCStackDocCtrlrOwner stack(made);
    cache->insert(key, full.get(), false, kFullSize, 2, stack.get(), true, false);
    item->dropPreview();
    ASSERT_EQ(c.load(item, true), kVXNoErr);
    EXPECT_EQ(c.stackDocumentItems(), 1);
    EXPECT_EQ(item->mPixelSize, QSize(600, 400));
    QImage fromStack;
    ASSERT_EQ(c.renderPrintImage(item, &fromStack), kVXNoErr);

    // The same photo printed without browse's document: the same pixels.
    cache->remove(key);
    VXPrintController fresh;
    setUpPrinter(fresh);
    fresh.setSelectionPaths({path});
    ASSERT_EQ(fresh.collectItems(), kVXNoErr);
    QImage loaded;
    ASSERT_EQ(fresh.renderPrintImage(fresh.currentItem(), &loaded), kVXNoErr);
    EXPECT_EQ(fresh.stackDocumentItems(), 0);
    ASSERT_EQ(fromStack.size(), loaded.size());
    for (const QPoint p : {QPoint(10, 10), QPoint(590, 390), QPoint(299, 200), QPoint(301, 200)})
        EXPECT_TRUE(near(fromStack.pixel(p), loaded.pixel(p), 2))
            << p.x() << "," << p.y() << " " << std::hex << fromStack.pixel(p) << " " << loaded.pixel(p);
    c.endRun();
    fresh.endRun();
}

TEST_F(PrintExtras, CloudPhotosAskTheUserFirst) {
    const QString photo = mDir.filePath("one.tif");
    ASSERT_TRUE(writePhoto(photo, 30, 20, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                           [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 30); }));
    VXPrintController c;
    setUpPrinter(c);
    c.setSelectionPaths({photo});
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    // No cloud service (the default): nothing asked, nothing removed.
    int asked = 0;
    EXPECT_TRUE(c.checkCloudSync(nullptr));
    // A service in use: the user is asked and may decline the run; photos
    // that are not from the cloud stay.
    VXPrintController::neighbours().cloudSyncEnabled = [] { return true; };
    bool agree = false;
    VXPrintController::neighbours().confirmSyncPreviews = [&](const QList<VXExploreKey>& keys) {
        ++asked;
        EXPECT_EQ(keys, c.keys());
        return agree;
    };
    EXPECT_FALSE(c.checkCloudSync(nullptr));
    agree = true;
    EXPECT_TRUE(c.checkCloudSync(nullptr));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(c.itemCount(), 1);
    c.endRun();
}
