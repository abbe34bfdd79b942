// The resize module's open 16-bit TIFF printed into a PDF through the
// module's own composite image: the preview comes from its fitted
// composite, the print from the full-size render of the resized document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "print_fixture.h"
#include "stack_test_util.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vxprintcontroller.h"

using namespace stacktest;

namespace {

// Offers the plugin one document or none: count, index 0 and target all follow the same pointer,
// so they cannot disagree. It doesn't own the document; the test keeps it alive.
class PluginHost : public DocHost {
public:
    KMFDoc* target = nullptr;
    KMFDoc* targetDocument() override { return target; }
    int documentCount() override { return target ? 1 : 0; }
    KMFDoc* documentAt(int i) override { return i == 0 ? target : nullptr; }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
};

// sRGB halves: left (200, 80, 40), right (30, 90, 210), 16 bits a sample.
constexpr uint16_t kL[3] = {200 * 257, 80 * 257, 40 * 257};
// Multiplying by 257 spreads 8 bits exactly over 16 (255 becomes 65535, 30 becomes 7710), so the
// checks below can compare with plain 8-bit colours.
constexpr uint16_t kR[3] = {30 * 257, 90 * 257, 210 * 257};

// The plugin keeps working with the host passed to startup, so host is declared first: members are
// destroyed in reverse order, and the plugin goes before it.
struct ResizeModulePrint : ::testing::Test {
    PluginHost host;
    GXPlugin plugin;
    QTemporaryDir dir;

    static void SetUpTestSuite() {
        PCPixelCreator::startupPixelCreator();
        auto* params = new VXNDServiceParams();
        QTemporaryDir* store = new QTemporaryDir; // kept for the suite
        params->setDatabaseLocation(VXQtPath(store->path(), true));
        EXPECT_EQ(0, VXNDService::initialize(params));
        params->Release();
    }
    static void TearDownTestSuite() {
        // A failed initialize only records a failure in the suite's setup, so there may be no
        // instance here.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    void SetUp() override {
        if (!printtest::havePoppler()) GTEST_SKIP() << "poppler-utils not installed";
        // A fatal failure here keeps the test body from running with a plugin that did not start.
        ASSERT_EQ(0, plugin.startup(&host, nullptr));
    }
};

} // namespace

TEST_F(ResizeModulePrint, OpenSixteenBitTiffPrintsTheFullSizeRender) {
    const QString path = dir.filePath("open.tif");
    ASSERT_TRUE(printtest::writePhoto(path, 1200, 800, 16, kVXImageFormatTIFF, kVXColorProfileSRGB,
                                      [](int x, int, uint16_t rgb[3]) {
                                          const uint16_t* c = x < 600 ? kL : kR;
                                          for (int i = 0; i < 3; ++i)
                                              rgb[i] = c[i];
                                      }));
    VXDocRef loaded = nullptr;
    ASSERT_EQ(0,
              VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &loaded));
    // Takes over the loaded reference before the next assertion, which could return early.
    VXDocOwner held(loaded);
    Counted<SXDoc> doc(new SXDoc());
    ASSERT_EQ(0, doc->loadNativeDoc(loaded, 0, 0, 1, false));
    doc->setDocumentPath(VXQtPath(path));
    // Has to be set before activate, since the host reports no document until then.
    host.target = doc.get();
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeApplication);
    ASSERT_EQ(0, plugin.activate(run));
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    ASSERT_NE(stack, nullptr);
    // Only the width is given; the height is expected to follow the 3:2 shape, 1200 x 800 becoming
    // 600 x 400.
    ASSERT_EQ(0, stack->model()->setTargetWidth(600, kMXUnitPixels)); // half size
    stack->documentSizeBundle()->updateFromModel();

    VXPrintController c;
    c.beginRun();
    QPrinter* printer = c.printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
    printer->setResolution(300);
    c.setDocumentSource(&plugin);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    ASSERT_EQ(c.itemCount(), 1);

    // The picture before drawing: the resized document at full size, in
    // sRGB again after the module's wide working space.
    QImage full;
    ASSERT_EQ(c.renderPrintImage(c.currentItem(), &full), kVXNoErr);
    EXPECT_EQ(full.size(), QSize(600, 400)); // not the 800-pixel preview
    // Both samples lie far from the colour edge at x = 300, where resampling may mix the halves.
    EXPECT_TRUE(printtest::near(full.pixel(10, 200), qRgb(200, 80, 40), 2))
        << std::hex << full.pixel(10, 200);
    EXPECT_TRUE(printtest::near(full.pixel(590, 200), qRgb(30, 90, 210), 2))
        << std::hex << full.pixel(590, 200);

    VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
    // Unrotated, the wide picture leaves white bands above and below it on the upright page, which
    // the last pixel check relies on.
    s.mRotateToFit = false;
    s.mFittingType = kVXPrintAreaFit;
    c.setPrintAreaSettings(s);
    const QString pdf = dir.filePath("resized.pdf");
    QPrintPreviewWidget preview(printer);
    // Starts as a failure, so a paint that is never requested cannot pass the check after
    // printing.
    VXResult result = -1;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { result = c.paintPages(p); });
    // The first paint lays the item on its page; only then is page 0 marked visible and painted
    // again.
    preview.updatePreview();
    c.setVisiblePages({0});
    preview.updatePreview();
    c.setPrintToFilePath(pdf);
    // Preview and print share the paintRequested handler, so this flag must be on before print()
    // for paintPages to take the printing path.
    c.setPrinting(true);
    preview.print();
    c.setPrinting(false);
    ASSERT_EQ(result, kVXNoErr);
    EXPECT_EQ(printtest::pdfPages(pdf), 1);
    const QList<printtest::PdfImage> images = printtest::pdfImages(pdf);
    ASSERT_EQ(images.size(), 1);
    EXPECT_NEAR(images[0].width, 1500, 2); // 5 in at 300 dpi, fitted
    EXPECT_NEAR(images[0].height, 1000, 2);
    // At 30 dpi the Letter page is 255 x 330 pixels. The centred 5 in picture covers about x 52 to
    // 202 and y 115 to 215, so x = 90 and x = 170 fall in its two halves and y = 80 lies above it.
    const QImage page = printtest::pdfPage(pdf, 1, 30);
    EXPECT_TRUE(printtest::near(page.pixel(90, 165), qRgb(200, 80, 40), 10))
        << std::hex << page.pixel(90, 165);
    EXPECT_TRUE(printtest::near(page.pixel(170, 165), qRgb(30, 90, 210), 10))
        << std::hex << page.pixel(170, 165);
    EXPECT_TRUE(printtest::near(page.pixel(127, 80), qRgb(255, 255, 255), 3)); // the fit band
    // The controller's run ends first, while the plugin it draws from is still active.
    c.endRun();
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}
