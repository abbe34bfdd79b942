// The print dialog driven directly: its page controls, the four panes, the
// filmstrip's check marks, and Print One and Print All into PDFs read back
// with poppler's tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "print_fixture.h"
#include "sxsettings.h"
#include "sxwatermarkpreset2.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/VXTheme.h"
#include "vxprintcontroller.h"
#include "vxprintdialog.h"
#include "vxprintpaneprintarea.h"
#include "vxprintpaneprinter.h"
#include "vxprintpanesharpening.h"
#include "vxprintpanewatermark.h"
#include "vxprintstyles.h"

using namespace printtest;

namespace {

// One colour per photo (8-bit values).
const QRgb kColours[] = {qRgb(220, 30, 30),  qRgb(30, 200, 40),  qRgb(30, 40, 220),
                         qRgb(230, 220, 30), qRgb(30, 210, 220), qRgb(210, 30, 210)};

// Runs the event loop in steps of 5 ms until done is true or the time is up. The condition is
// tested first, so one that already holds costs no wait. A timeout is not reported, so callers
// check the condition again themselves.
void waitFor(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
}

// Fixture that drives the dialog without going through print: open does the steps of a run up to
// showing the dialog, and TearDown undoes them in reverse. Output goes to PDF files in a temporary
// folder, so no print queue is needed. The settings service and its store are shared by the suite,
// while the controller, the dialog and the photos are new for each test.
class PrintDialog : public ::testing::Test {
protected:
    // Done once for the suite, because the service is a single shared instance for the process.
    // The fixture derived from this one calls it before adding its own service.
    static void SetUpTestSuite() {
        sStore = new QTemporaryDir;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(sStore->path(), true));
        EXPECT_EQ(0, VXNDService::initialize(params));
        params->Release();
    }
    static void TearDownTestSuite() {
        // The service is shut down and dropped before its folder is deleted, so that the database
        // is not removed from under it.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
        delete sStore;
        sStore = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // With this variable set, the photos and PDFs stay on disk after the test for looking at.
        if (qEnvironmentVariableIsSet("SCALORA_PRINT_KEEP")) mDir.setAutoRemove(false);
    }
    void TearDown() override {
        // The dialog goes first because it was built on a pointer to the controller.
        mDialog.reset();
        // A printer exists only during a run, so this tells whether there is one to close. A test
        // that was skipped before open has none.
        if (mController.printer()) {
            mController.dialogDidClose();
            mController.endRun();
        }
        // Responders are process-wide and may refer to locals of the test body, so none is left
        // for the next test.
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
    }

    // Each photo has a single colour, so the colour of a printed page tells which photo is on it.
    // Only six colours exist: photo 6 would look like photo 0.
    QStringList writePhotos(int n, int w = 120, int h = 80) {
        QStringList files;
        for (int i = 0; i < n; ++i) {
            const QString path = mDir.filePath(QStringLiteral("photo%1.tif").arg(i));
            const QRgb c = kColours[i % 6];
            EXPECT_TRUE(writePhoto(path, w, h, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                                   [c](int, int, uint16_t rgb[3]) {
                                       // Multiplying by 257 spreads 8 bits over 16 exactly: 255
                                       // becomes 65535 and 220 becomes 56540.
                                       rgb[0] = uint16_t(qRed(c) * 257);
                                       rgb[1] = uint16_t(qGreen(c) * 257);
                                       rgb[2] = uint16_t(qBlue(c) * 257);
                                   }));
            files << path;
        }
        return files;
    }

    // Letter with quarter-inch margins (8 x 10.5 in printable) into a PDF,
    // the dialog shown over the photos.
    void open(const QStringList& files, bool landscape = false) {
        // The run has to begin first, since it is what gives the controller a printer to set up.
        // Everything below up to dialogWillShow must be in place when the dialog is built.
        mController.beginRun();
        QPrinter* p = mController.printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setPageSize(QPageSize(QPageSize::Letter));
        p->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
        p->setResolution(150);
        p->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        mController.setSelectionPaths(files);
        ASSERT_EQ(mController.collectItems(), kVXNoErr);
        mController.dialogWillShow();
        mDialog = std::make_unique<VXPrintDialog>(&mController, nullptr);
        mDialog->show();
        // Lets the event loop handle the show and the first layout before a test presses anything.
        QTest::qWait(30);
    }

    // Returns null unless a child has both the name and the type T. The default type is enough for
    // checks of visibility and enabled state.
    template <typename T = QWidget> T* child(const char* name) {
        return mDialog->findChild<T*>(QString::fromLatin1(name));
    }

    // Setting the path beforehand avoids a file chooser, and the click prints before it returns,
    // so the caller can read the PDF at once.
    QString printInto(const char* pdfName, const char* button) {
        const QString pdf = mDir.filePath(QString::fromLatin1(pdfName));
        mController.setPrintToFilePath(pdf);
        child<QPushButton>(button)->click();
        return pdf;
    }

    // The colour in the middle of a PDF page.
    QRgb pageColour(const QString& pdf, int page) {
        // Pages count from 1 here, unlike the indexes of files and colours.
        const QImage image = pdfPage(pdf, page, 20);
        // An unreadable page gives 0, which is black; each test colour has a channel of at least
        // 200, so the colour comparison fails as it should.
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
    }

    static QTemporaryDir* sStore;
    // Declared before the controller and the dialog, so it is destroyed after them and the photos
    // outlast both.
    QTemporaryDir mDir;
    VXPrintController mController;
    std::unique_ptr<VXPrintDialog> mDialog;
};
QTemporaryDir* PrintDialog::sStore = nullptr;

} // namespace

TEST_F(PrintDialog, OneDocumentHasNoFilmstripAndOneButtonReadingPrint) {
    open(writePhotos(1));
    EXPECT_FALSE(child("bottomWidget")->isVisible());
    EXPECT_FALSE(child("printOneButton")->isVisible());
    EXPECT_EQ(child<QPushButton>("printAllButton")->text(), "Print");
    // Without a filmstrip there is nothing for a leader to follow, so it stays null.
    EXPECT_EQ(mDialog->leader(), nullptr);
    // One page: both arrows off, "Page 1 of 1".
    waitFor([&] { return mDialog->preview()->pageCount() == 1; });
    // Called directly so that the arrows and the label are current now, without waiting for the
    // dialog's own delayed update.
    mDialog->onPreviewChanged();
    EXPECT_FALSE(child("pageLeftButton")->isEnabled());
    EXPECT_FALSE(child("pageRightButton")->isEnabled());
    EXPECT_EQ(child<QLabel>("pagesLabel")->text(), "Page 1 of 1");
    // The four panes stand in the column in order.
    QStringList titles;
    for (TessolPane* p : mDialog->paneWrappers())
        titles << p->paneTitle();
    EXPECT_EQ(titles, QStringList({"Printer", "Print Area", "Watermark", "Sharpening"}));
    // Without logo files the watermark's sliders and places are off.
    VXPrintPaneWatermark* watermark = mDialog->watermarkPane();
    // The watermark folder belongs to the user's data and not to one test. Other tests here save
    // logos in it, and then this check does not apply.
    if (watermark->logoComboBox()->count() == 0) {
        EXPECT_TRUE(watermark->sizeSlider()->testAttribute(Qt::WA_Disabled));
        EXPECT_TRUE(watermark->locationButton(4)->parentWidget()->testAttribute(Qt::WA_Disabled));
    }
}

TEST_F(PrintDialog, SixPhotosPrintAllAndUncheckedOnesAreLeftOut) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils not installed";
    const QStringList files = writePhotos(6);
    open(files);
    EXPECT_TRUE(child("bottomWidget")->isVisible());
    EXPECT_EQ(child<QPushButton>("printAllButton")->text(), "Print All");
    VXPrintFilmstripController* strip = mDialog->filmstrip()->controller();
    // Fatal, because cells are taken by index below.
    ASSERT_EQ(strip->cells().size(), 6);
    EXPECT_EQ(mDialog->leader()->labelForItem(strip->cells().at(2)->key()), "photo2.tif");
    // The default quick style (Fit) prints one photo per page.
    EXPECT_TRUE(mController.isOnePhotoPerPage());
    const QString all = printInto("all.pdf", "printAllButton");
    EXPECT_EQ(pdfPages(all), 6);
    // The range 0 to 0 means no range at all, as for QPrinter, so the whole document is printed.
    EXPECT_EQ(mDialog->lastPrintRange(), qMakePair(0, 0));

    // Unchecking the second photo drops it from the pages and the PDF.
    const VXExploreKey second = strip->cells().at(1)->key();
    strip->toggleMark(second);
    EXPECT_FALSE(mController.isPrintChecked(second));
    const QString five = printInto("five.pdf", "printAllButton");
    ASSERT_EQ(pdfPages(five), 5);
    // With photo 1 left out the pages hold photos 0, 2, 3, 4 and 5, so page 2 must show the colour
    // of photo 2.
    EXPECT_TRUE(near(pageColour(five, 2), kColours[2], 40)) << std::hex << pageColour(five, 2);
    // Checking it again puts it back.
    strip->toggleMark(second);
    EXPECT_TRUE(mController.isPrintChecked(second));
}

TEST_F(PrintDialog, PrintOnePrintsTheCurrentPhotosPageAmongTheMarkedOnes) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils not installed";
    open(writePhotos(6));
    VXPrintFilmstripController* strip = mDialog->filmstrip()->controller();
    const QList<VXPrintFilmstripCell*> cells = strip->cells();
    // With the second photo left out, the fourth photo is on page 3.
    strip->toggleMark(cells.at(1)->key());
    strip->clickCell(cells.at(3)->key());
    // A plain click selects this one cell only, and the controller's current item follows it.
    EXPECT_EQ(strip->selectionKeys(), QList<VXExploreKey>{cells.at(3)->key()});
    EXPECT_EQ(mController.currentItem()->mKey, cells.at(3)->key());
    EXPECT_TRUE(child("printOneButton")->isEnabled());
    const QString one = printInto("one.pdf", "printOneButton");
    // Photos 0, 2 and 3 fill the first three pages, so the current photo is printed as the range 3
    // to 3.
    EXPECT_EQ(mDialog->lastPrintRange(), qMakePair(3, 3));
    ASSERT_EQ(pdfPages(one), 1);
    // The PDF holds only the printed page, so the photo from page 3 of the preview is page 1 here.
    EXPECT_TRUE(near(pageColour(one, 1), kColours[3], 40)) << std::hex << pageColour(one, 1);
    // The preview shows every page again.
    EXPECT_EQ(mController.printer()->fromPage(), 0);
    // The current photo left out: nothing for Print One to print.
    strip->toggleMark(cells.at(3)->key());
    EXPECT_FALSE(child("printOneButton")->isEnabled());

    // Several photos to a page: the page of the current photo's position.
    strip->toggleMark(cells.at(3)->key());
    strip->clickCell(cells.at(5)->key());
    VXPrintAreaSettings small = VXPrintAreaPreset::defaultSettings();
    small.mSize = QSizeF(2.5, 3.5);
    small.mSizeType = kVXPrintAreaSize2_5x3_5;
    // Has to be off, or each photo would still get a page of its own and the small size would
    // change nothing.
    small.mPhotoPerPage = false;
    mController.setPrintAreaSettings(small);
    const int perPage = mController.photosPerPage();
    // With fewer than two photos to a page, the position and the page number could not be told
    // apart.
    ASSERT_GE(perPage, 2);
    printInto("grid.pdf", "printOneButton");
    // Photo 5 is the fifth of the marked photos 0, 2, 3, 4 and 5, so its position is 4. With 4
    // photos to a page, 4 / 4 + 1 gives page 2; with 5 or more to a page it would be page 1.
    EXPECT_EQ(mDialog->lastPrintRange().first, 4 / perPage + 1);
}

TEST_F(PrintDialog, VisiblePagesAreReportedOncePerSettledChange) {
    open(writePhotos(3));
    // The report for the first display has to be in before counting starts, or it would be taken
    // for the one under test.
    waitFor([&] { return !mDialog->visiblePageReports().isEmpty(); });
    const int before = mDialog->visiblePageReports().size();
    // Five calls in quick succession must end in a single report, sent once the preview has
    // settled.
    for (int i = 0; i < 5; ++i)
        mDialog->onPreviewChanged();
    waitFor([&] { return mDialog->visiblePageReports().size() > before; });
    // Waits a little longer than needed, so that a second report, if one were coming, would arrive
    // before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(mDialog->visiblePageReports().size(), before + 1);
    // Reports count pages from 0, while the preview's current page counts from 1.
    EXPECT_TRUE(mDialog->visiblePageReports().last().contains(mDialog->preview()->currentPage() - 1));
    // The page arrows follow the preview.
    ASSERT_EQ(mDialog->preview()->pageCount(), 3);
    child<QToolButton>("pageRightButton")->click();
    EXPECT_EQ(child<QLabel>("pagesLabel")->text(), "Page 2 of 3");
    EXPECT_TRUE(child("pageLeftButton")->isEnabled());
}

TEST_F(PrintDialog, SoftProofIsOffWithoutAPrinterProfile) {
    open(writePhotos(2));
    auto* proof = child<QToolButton>("softProofButton");
    EXPECT_FALSE(proof->isEnabled());
    EXPECT_FALSE(proof->isChecked());
    EXPECT_FALSE(mDialog->isSoftProofing());
    mController.setColorProfileName(QStringLiteral("sRGB IEC61966-2.1"));
    // The profile was set on the controller and not through the pane, so the button has to be told
    // to look again.
    mDialog->updateSoftProofButton();
    EXPECT_TRUE(proof->isEnabled());
    proof->click();
    EXPECT_TRUE(mDialog->isSoftProofing());
    EXPECT_TRUE(mController.softProofEnabled()) << "the preview is drawn proofed";
    mController.setColorProfileName(QString());
    mDialog->updateSoftProofButton();
    // Losing the profile ends the proof without a click, both in the dialog and in the controller.
    EXPECT_FALSE(mDialog->isSoftProofing());
    EXPECT_FALSE(mController.softProofEnabled());
    // Closing the dialog ends the proof: a later print run starts unproofed.
    mController.setColorProfileName(QStringLiteral("sRGB IEC61966-2.1"));
    mDialog->updateSoftProofButton();
    proof->click();
    ASSERT_TRUE(mController.softProofEnabled());
    // Only the dialog is destroyed here; the run goes on until TearDown, so the controller can
    // still be asked.
    mDialog.reset();
    EXPECT_FALSE(mController.softProofEnabled());
}

TEST_F(PrintDialog, QuickStylesApplyTheirSettingsAndShowWhenChanged) {
    open(writePhotos(2));
    VXPrintPanePrintArea* pane = mDialog->printAreaPane();
    TessolToolButtonItem* fit = pane->styleButton("Fit");
    TessolToolButtonItem* fill = pane->styleButton("Fill");
    ASSERT_TRUE(fit && fill);
    // Fit carries the default style's identifier, which makes it the style that a new set-up
    // starts with.
    EXPECT_EQ(fit->uuid(), QString::fromLatin1(kVXPrintAreaDefaultStyleID));
    // Fit takes the printable area (8 x 10.5 in).
    fit->click();
    VXPrintAreaSettings s = mController.printAreaSettings();
    EXPECT_TRUE(s.mUsePrintableArea);
    EXPECT_NEAR(s.mSize.width(), 8.0, 0.01);
    EXPECT_NEAR(s.mSize.height(), 10.5, 0.01);
    EXPECT_FALSE(fit->isModified());
    // A changed setting marks the style's button, setting it back clears it.
    auto* rotate = pane->findChild<QAbstractButton*>("rotateToFitCheckBox");
    // Clicking twice brings the old value back and the mark must go. It therefore has to come from
    // comparing the settings with the style, not from remembering that something was clicked.
    rotate->click();
    EXPECT_TRUE(fit->isModified());
    rotate->click();
    EXPECT_FALSE(fit->isModified());
    // Single and Contact apply their buttons' styles.
    auto* contact = pane->findChild<QAbstractButton*>("contactModeButton");
    contact->click();
    EXPECT_EQ(mController.printAreaSettings().mMode, kVXPrintAreaModeContact);
    EXPECT_EQ(pane->preset().name, "Contact");
    // Going back to single mode applies that button's own style, Fit, whatever was chosen before
    // contact mode.
    pane->findChild<QAbstractButton*>("singleModeButton")->click();
    EXPECT_EQ(mController.printAreaSettings().mMode, kVXPrintAreaModeSingle);
    EXPECT_EQ(pane->preset().name, "Fit");
    // Fill on a landscape page: the printable area, landscape.
    mController.setPortrait(false);
    fill->click();
    // The settings were copied out earlier, so they are fetched again after the change.
    s = mController.printAreaSettings();
    EXPECT_EQ(s.mFittingType, kVXPrintAreaFill);
    EXPECT_TRUE(s.mUsePrintableArea);
    // The printable area is 10.5 x 8 inches once the page is turned, so the width is now the
    // larger side.
    EXPECT_GT(s.mSize.width(), s.mSize.height());
}

TEST_F(PrintDialog, TypedSizesAreTurnedOrClippedAndUnitsRelabel) {
    open(writePhotos(2));
    VXPrintPanePrintArea* pane = mDialog->printAreaPane();
    // Starts from the Custom style, so that the typed sizes are not tied to a fixed format.
    pane->styleButton("Custom")->click();
    auto* width = pane->findChild<QLineEdit*>("widthLineEdit");
    auto* height = pane->findChild<QLineEdit*>("heightLineEdit");
    auto* sizes = pane->findChild<QComboBox*>("sizeComboBox");
    auto* units = pane->findChild<QComboBox*>("unitsComboBox");
    // The typed width and height, then the size expected in the controller, all in inches.
    struct Case {
        double w, h, ew, eh;
    };
    // Printable area 8 x 10.5 inches.
    // 12 x 12 is cut to the printable area turned (10.5 x 8); the style's
    // re-application then turns that to fit (8 x 10.5).
    for (const Case& c : {Case{5, 7, 5, 7}, Case{9, 5, 5, 9}, Case{7, 11, 7, 10.5}, Case{9, 11, 8, 10.5},
                          Case{12, 12, 8, 10.5}}) {
        {
            // The width is set silently so that only the height starts the evaluation, with both
            // new values in place. Otherwise the new width would first be paired with the old
            // height and might be turned or cut. The block ends the silence before the height is
            // typed.
            const QSignalBlocker b(width);
            width->setText(QString::number(c.w));
        }
        height->setText(QString::number(c.h));
        const QSizeF stored = mController.printAreaSettings().mSize;
        EXPECT_NEAR(stored.width(), c.ew, 1e-6) << c.w << " x " << c.h;
        EXPECT_NEAR(stored.height(), c.eh, 1e-6) << c.w << " x " << c.h;
    }
    // A typed table size selects its type, in either orientation.
    {
        const QSignalBlocker b(width);
        width->setText("7");
    }
    height->setText("5");
    // 7 x 5 is recognised as the listed 5 x 7 size although it was typed the other way round.
    EXPECT_EQ(sizes->currentData().toInt(), int(kVXPrintAreaSize5x7));
    height->setText("9");
    // No listed size has these sides, so the choice falls back to Custom.
    EXPECT_EQ(sizes->currentData().toInt(), int(kVXPrintAreaSizeCustom));
    // Letters or an empty field never reach the controller as a size.
    const QSizeF before = mController.printAreaSettings().mSize;
    height->setText("abc");
    // The stored size is compared after both entries, so neither the letters nor the empty field
    // may have changed it.
    height->setText("");
    EXPECT_EQ(mController.printAreaSettings().mSize, before);
    // "5 x 7" in inches, then in centimetres.
    sizes->setCurrentIndex(sizes->findData(int(kVXPrintAreaSize5x7)));
    EXPECT_EQ(width->text(), "5");
    EXPECT_EQ(height->text(), "7");
    units->setCurrentIndex(units->findData(int(kVXPrintAreaUnitCentimeter)));
    // 5 and 7 inches times 2.54 are 12.7 and 17.78 cm.
    EXPECT_EQ(width->text(), "12.7");
    EXPECT_EQ(height->text(), "17.78");
    // The list's own texts are converted too: 8 x 10 inches becomes 20.32 x 25.4.
    EXPECT_EQ(sizes->itemText(sizes->findData(int(kVXPrintAreaSize8x10))), "20.32 x 25.4");
    units->setCurrentIndex(units->findData(int(kVXPrintAreaUnitInch)));
    // Back in inches the text is a plain 5 again; the trip through centimetres leaves no rounding
    // behind.
    EXPECT_EQ(width->text(), "5");
    EXPECT_EQ(sizes->itemText(sizes->findData(int(kVXPrintAreaSize8x10))), "8 x 10");
}

TEST_F(PrintDialog, PrinterPaneClampsResolutionsAndValidatesCopies) {
    open(writePhotos(2));
    VXPrintPanePrinter* pane = mDialog->printerPane();
    auto* resolution = pane->findChild<QComboBox*>("resolutionComboBox");
    // Values are held between 72 and 1440: 50 is raised, 2000 is lowered and 600 stays. Text that
    // is not a number gives the lower limit.
    for (const auto& [text, expected] :
         std::vector<std::pair<QString, int>>{{"50", 72}, {"2000", 1440}, {"abc", 72}, {"600", 600}}) {
        resolution->setEditText(text);
        EXPECT_EQ(mController.resolution(), expected) << text.toStdString();
    }
    // The standard resolutions are listed once each.
    QList<int> listed = pane->listedResolutions();
    for (int r : {72, 100, 150, 240, 250, 300, 360})
        EXPECT_EQ(listed.count(r), 1) << r;
    // Copies: 0 and letters are refused, 12 is taken.
    auto* copies = pane->findChild<QComboBox*>("copiesComboBox");
    copies->setEditText("12");
    EXPECT_EQ(mController.copyCount(), 12);
    copies->setEditText("0");
    EXPECT_EQ(mController.copyCount(), 12);
    // The intent list is on only with a profile; a profile import (cancelled
    // here) keeps the previous choice.
    auto* profile = pane->findChild<QComboBox*>("profileComboBox");
    auto* intent = pane->findChild<QComboBox*>("intentComboBox");
    // Brings the pane back in line with the controller, which has no profile; that state is row 0
    // of the list.
    pane->restoreSettings();
    EXPECT_EQ(profile->currentIndex(), 0);
    EXPECT_FALSE(intent->isEnabled());
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant*) { return false; });
    // The last row is not a profile but the import entry, so choosing it opens the file chooser.
    // The responder returns false for a cancelled chooser, and the list must jump back to its
    // earlier row.
    profile->setCurrentIndex(profile->count() - 1);
    EXPECT_EQ(profile->currentIndex(), 0);
    EXPECT_TRUE(mController.colorProfileName().isEmpty());
    // An imported profile is installed and listed, but not chosen.
    VXColorProfileOwner prophoto;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()), kVXNoErr);
    size_t bytes = 0;
    // The bytes belong to the profile object, so prophoto has to stay alive while they are
    // written.
    const uint8_t* icc = VXColorProfileGetICCData(prophoto.get(), &bytes);
    ASSERT_TRUE(icc && bytes > 0);
    const QString iccPath = mDir.filePath("studio-paper.icc");
    {
        // The inner block closes the file, which writes out what is still buffered, before the
        // import reads it.
        QFile f(iccPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(icc), qint64(bytes));
    }
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest&, QVariant* v) {
        *v = iccPath;
        return true;
    });
    // The row count is taken afresh, because the import entry stays last while profiles may be
    // added above it.
    profile->setCurrentIndex(profile->count() - 1);
    EXPECT_EQ(profile->currentIndex(), 0);
    EXPECT_TRUE(mController.colorProfileName().isEmpty());
    // The path is built from XDG_DATA_HOME with no fallback, so the variable must be set for this
    // program.
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/color/icc/studio-paper.icc"));
    const QString name = QString::fromStdString(VXColorProfileGetDisplayName(prophoto.get()));
    // At least 1, because row 0 is the choice of no profile.
    EXPECT_GE(profile->findText(name), 1) << name.toStdString();
    EXPECT_FALSE(intent->isEnabled());
    // More than three rows are needed for row 2 to be a real profile: row 0 stands for none and
    // the last row is the import entry.
    if (profile->count() > 3) {
        profile->setCurrentIndex(2);
        EXPECT_TRUE(intent->isEnabled());
        EXPECT_EQ(mController.colorProfileName(), profile->itemText(2));
    }
}

TEST_F(PrintDialog, WatermarkThumbnailFollowsTheSliderAndCommitsOnRelease) {
    // A logo in the user's watermark folder.
    VXQtPath folder;
    ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(true, true, &folder), kVXNoErr);
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    ASSERT_TRUE(logo.save(QDir(folder.toString()).filePath("dialog-logo.png")));
    // Opened only after the logo is saved, so that the dialog's list has it from the start.
    open(writePhotos(2, 600, 400));
    VXPrintPaneWatermark* pane = mDialog->watermarkPane();
    auto* logos = pane->logoComboBox();
    const int index = logos->findText("dialog-logo.png");
    ASSERT_GE(index, 0);
    logos->setCurrentIndex(index);
    EXPECT_EQ(pane->watermark().file(), "dialog-logo.png");
    // The current photo's picture arrives from the controller.
    const VXImageOwner photo(
        makeImage(600, 400, 8, [](int, int, uint16_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0; }));
    // The picture is handed over directly, so the test does not depend on loading. It is black,
    // which makes the white logo easy to find in the thumbnail.
    ASSERT_EQ(pane->setBaseImage(photo.get(), QSize(600, 400)), kVXNoErr);
    const QSize thumb = pane->previewLabel()->size();
    // 600 x 400 is scaled to a width of 320: 320 * 400 / 600 is 213.3, so the height is 213.
    EXPECT_EQ(thumb, QSize(320, 213));
    int changes = 0;
    QObject::connect(pane, &VXPrintPaneWatermark::watermarkChanged, [&] { ++changes; });
    const int before = pane->previewCount();
    // valueChanging is what the slider sends during a drag. Each step redraws the thumbnail, but
    // no change is announced until the value is set.
    for (int v : {10, 20, 30})
        emit pane->sizeSlider()->valueChanging(v);
    EXPECT_EQ(pane->previewCount(), before + 3);
    EXPECT_EQ(changes, 0);
    pane->sizeSlider()->setValue(30);
    // Setting the value stands for letting go of the slider and announces one change for the whole
    // drag.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pane->watermark().size(), 30);
    // Bottom right (the default style's inset of 3 %): the logo's white
    // lies in the thumbnail's bottom-right corner.
    pane->locationButton(8)->click();
    EXPECT_EQ(pane->watermark().location(), 8);
    const QImage shown = pane->previewLabel()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(pane->watermark().inset(), 3);
    // An inset of 3 % is 9.6 pixels of the width of 320 and 6.4 of the height of 213. So 20 pixels
    // in from the corner lies on the white logo, while 3 pixels in is still the black photo, as is
    // the opposite corner.
    EXPECT_GT(qRed(shown.pixel(shown.width() - 20, shown.height() - 20)), 200);
    EXPECT_LT(qRed(shown.pixel(shown.width() - 3, shown.height() - 3)), 30);
    EXPECT_LT(qRed(shown.pixel(3, 3)), 30);
    // A photo with a zero side: no preview, nothing changes.
    EXPECT_NE(pane->setBaseImage(photo.get(), QSize(0, 200)), kVXNoErr);
    EXPECT_EQ(pane->previewLabel()->size(), thumb);
    // The change reaches the controller.
    pane->setOnOffChecked(true);
    EXPECT_TRUE(mController.watermarkEnabled());
    EXPECT_EQ(mController.watermarkPreset().size(), 30);
}

TEST_F(PrintDialog, WatermarkStylesImportsAndStoredPlaces) {
    open(writePhotos(2));
    VXPrintPaneWatermark* pane = mDialog->watermarkPane();
    // An imported logo whose name is taken keeps the user's file.
    VXQtPath folder;
    ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(true, true, &folder), kVXNoErr);
    const QString existing = QDir(folder.toString()).filePath("brand.png");
    QImage a(10, 10, QImage::Format_RGB32);
    a.fill(Qt::red);
    ASSERT_TRUE(a.save(existing));
    // A second folder holds a file of the same name in another colour, so the pixel check below
    // shows which picture was kept.
    QDir other(mDir.filePath("elsewhere"));
    ASSERT_TRUE(other.mkpath("."));
    QImage b(12, 12, QImage::Format_RGB32);
    b.fill(Qt::blue);
    ASSERT_TRUE(b.save(other.filePath("brand.png")));
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* v) {
        EXPECT_EQ(r.kind, "open-file");
        *v = other.filePath("brand.png");
        return true;
    });
    int changes = 0;
    QObject::connect(pane, &VXPrintPaneWatermark::watermarkChanged, [&] { ++changes; });
    // brand.png is taken, so the import is saved as "brand 2.png" and the red original keeps its
    // content.
    pane->onFileChooseButtonClicked();
    EXPECT_EQ(QImage(existing).pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(pane->watermark().file(), "brand 2.png");
    EXPECT_TRUE(pane->watermark().isUserFile());
    EXPECT_GE(pane->logoComboBox()->findText("brand 2.png"), 0);
    EXPECT_EQ(pane->logoComboBox()->currentText(), "brand 2.png");
    // The import refreshes the list and selects the new logo, yet only one change may be
    // announced.
    EXPECT_EQ(changes, 1);
    // The default style applied, then changed: its name with "*".
    pane->onResetClicked();
    EXPECT_EQ(pane->watermark().styleID(), QString::fromLatin1(kVXWatermarkDefaultStyleID));
    EXPECT_EQ(pane->styleButton()->text(), "Bottom Right");
    // The star appears as soon as a value differs from the style and goes when the value matches
    // again; 100 is the opacity this style itself has.
    pane->opacitySlider()->setValue(55);
    EXPECT_EQ(pane->styleButton()->text(), "Bottom Right*");
    pane->opacitySlider()->setValue(100);
    EXPECT_EQ(pane->styleButton()->text(), "Bottom Right");
    // A stored style with a place off the grid reads as the centre.
    SXWatermarkPreset2* odd = new SXWatermarkPreset2();
    // The places run from 0 to 8, so 17 lies outside the grid and has to be read as 4.
    odd->setLocation(17);
    odd->setFile(true, "brand.png");
    QByteArray json;
    ASSERT_EQ(odd->toJson(false, &json), kVXNoErr);
    // The preset is reference-counted. Its content is in the JSON by now, so this reference can
    // go.
    odd->Release();
    VXNDPresetOwner style(pane->stylesMgr()->createStyle("Odd place", json));
    ASSERT_TRUE(style);
    QAction action;
    // The handler finds the style by the identifier in the action's data, so a hand-made action
    // can stand in for a menu entry.
    action.setData(style.get()->getUUID());
    pane->onStyleMenuTriggered(&action);
    EXPECT_EQ(pane->watermark().location(), 4);
    EXPECT_TRUE(pane->locationButton(4)->isChecked());
}

TEST_F(PrintDialog, SharpeningListsFactoryStylesAndResetChoosesTheDefault) {
    open(writePhotos(2));
    VXPrintPaneSharpening* pane = mDialog->sharpeningPane();
    QComboBox* types = pane->typeComboBox();
    QStringList names;
    for (int i = 0; i < types->count(); ++i)
        names << types->itemText(i);
    EXPECT_TRUE(names.contains("Print")) << names.join(',').toStdString();
    EXPECT_EQ(types->currentIndex(), pane->defaultIndex());
    // Print is therefore a different row from the default, and choosing it below is a real change.
    EXPECT_EQ(types->itemText(pane->defaultIndex()), "Screen");
    int changes = 0;
    QObject::connect(pane, &VXPrintPaneSharpening::sharpeningChanged, [&] { ++changes; });
    types->setCurrentIndex(types->findText("Print"));
    EXPECT_EQ(changes, 1);
    pane->setOnOffChecked(true);
    // Switching the pane on counts as a change of its own, besides the choice of type.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(mController.sharpeningEnabled());
    EXPECT_EQ(mController.sharpeningStyleID(), types->itemData(types->findText("Print")).toString());
    pane->onResetClicked();
    EXPECT_EQ(types->currentIndex(), pane->defaultIndex());
    // Reset moves from Print to Screen and announces it once. The second reset finds the default
    // already chosen and must stay silent.
    EXPECT_EQ(changes, 3);
    pane->onResetClicked();
    EXPECT_EQ(changes, 3);
    // Off: the list is disabled and the type stays.
    pane->setOnOffChecked(false);
    EXPECT_FALSE(types->isEnabled());
    EXPECT_FALSE(mController.sharpeningEnabled());
}

TEST_F(PrintDialog, PaneStatesAndGeometrySurviveTheDialog) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    // Set before open, because the dialog takes the pane states from the settings when it is
    // built.
    settings->setPrintWatermarkPaneExpanded(false);
    open(writePhotos(2));
    // The panes stand in the order Printer, Print Area, Watermark and Sharpening, so index 2 is
    // the watermark.
    TessolPane* watermark = mDialog->paneWrappers().at(2);
    EXPECT_FALSE(watermark->isExpanded());
    mDialog->watermarkPane()->setExpanded(true);
    // The state is stored as soon as the pane is opened, not only when the dialog closes.
    EXPECT_TRUE(settings->printWatermarkPaneExpanded());
    mDialog->resize(901, 702);
    // Ends the first run in the same order as TearDown, so that open can begin a second one on the
    // same controller. By now the dialog has to have stored its size.
    mDialog.reset();
    mController.dialogDidClose();
    mController.endRun();
    open(writePhotos(2));
    EXPECT_TRUE(mDialog->paneWrappers().at(2)->isExpanded());
    EXPECT_EQ(mDialog->size(), QSize(901, 702));
}

TEST_F(PrintDialog, RealPhotosShowTwoPagesAndTheFourPanes) {
    // Real photos; SCALORA_PRINT_SHOT=path.png keeps a picture of the dialog.
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    QStringList files;
    for (const char* name : {"cat.jpg", "cat16.tif"}) {
        const QString path = mDir.filePath(QString::fromLatin1(name));
        // The photos are copied so that the run works on files in the temporary folder and not on
        // the shared fixtures.
        ASSERT_TRUE(QFile::copy(src + name, path)) << name;
        files << path;
    }
    VXQtPath folder;
    ASSERT_EQ(SXWatermarkPreset2::watermarkFolder(true, true, &folder), kVXNoErr);
    QImage logo(120, 40, QImage::Format_ARGB32);
    logo.fill(QColor(255, 255, 255, 200));
    ASSERT_TRUE(logo.save(QDir(folder.toString()).filePath("studio-logo.png")));
    SXSettings* settings = SXSettings::sharedInstance();
    // The pane states are fixed by hand, since they are remembered between tests and would
    // otherwise depend on which test ran before.
    settings->setPrintWatermarkPaneExpanded(true);
    settings->setPrintSharpeningPaneExpanded(true);
    settings->setPrintAreaPrinterPaneExpanded(false);
    // The application's look.
    const QPalette palette = QApplication::palette();
    // The theme changes the whole application, so the palette is kept beforehand and put back at
    // the end for later tests.
    VXWidgetsApplyTheme(qApp);
    open(files);
    mDialog->resize(1280, 1150);
    child<QToolButton>("pagesViewFacingButton")->click();
    VXPrintPaneWatermark* watermark = mDialog->watermarkPane();
    watermark->setOnOffChecked(true);
    watermark->logoComboBox()->setCurrentIndex(watermark->logoComboBox()->findText("studio-logo.png"));
    // Asks for the current photo again, now that the watermark is on and a logo is chosen.
    mController.updateWatermarkBaseImage();
    waitFor([&] { return mDialog->preview()->pageCount() == 2; });
    // The page count is known before the photos are drawn; the extra time lets them load before
    // the picture is taken.
    QTest::qWait(1500);
    EXPECT_EQ(mDialog->preview()->pageCount(), 2);
    EXPECT_EQ(mDialog->filmstrip()->controller()->cells().size(), 2);
    for (TessolPane* pane : mDialog->paneWrappers())
        EXPECT_TRUE(pane->isVisible());
    const QImage shot = mDialog->grab().toImage();
    // grab works in device pixels: at a ratio of 2, a dialog of 1280 x 1150 gives a picture of
    // 2560 x 2300.
    EXPECT_EQ(shot.size(), mDialog->size() * shot.devicePixelRatio());
    const QString keep = qEnvironmentVariable("SCALORA_PRINT_SHOT");
    if (!keep.isEmpty()) shot.save(keep);
    // The second photo left out: one page.
    VXPrintFilmstripController* strip = mDialog->filmstrip()->controller();
    strip->toggleMark(strip->cells().at(1)->key());
    waitFor([&] { return mDialog->preview()->pageCount() == 1; });
    QTest::qWait(300);
    EXPECT_EQ(mDialog->preview()->pageCount(), 1);
    // The second name is made by replacing the ending: shot.png becomes shot-unchecked.png. The
    // variable therefore has to name a .png file for two pictures to be kept.
    if (!keep.isEmpty()) mDialog->grab().toImage().save(QString(keep).replace(".png", "-unchecked.png"));
    QApplication::setPalette(palette);
    settings->setPrintAreaPrinterPaneExpanded(true);
}

// Photos loaded through the preview service, as browse's print does, with
// the current photo on a later page (the photo first selected before Select
// All): the shown page gets its photo. The current photo's preview was let
// go each time it came in (its page not shown), the watermark pane asked for
// it again at once, and that endless stream of loads kept the preview from
// ever refreshing: every page stayed blank, while the PDF was right.
class PrintDialogWithPreviews : public PrintDialog {
protected:
    // Before the fixture's controller is made: it takes its client of the
    // service when it is made.
    static void SetUpTestSuite() {
        // A static function here hides the base class's, so that one is called explicitly. It
        // comes first, since the photo-settings service must be running before the previews start.
        PrintDialog::SetUpTestSuite();
        if (!VXPreviewSvc::sharedInstance())
            EXPECT_EQ(
                VXPreviewSvc::initialize(QStringLiteral("PrintTest"), QStringLiteral("sRGB IEC61966-2.1")),
                kVXNoErr);
        // Made paused, as at the application's start.
        if (VXPreviewSvc* service = VXPreviewSvc::sharedInstance()) service->resume();
    }
    // The other tests of the program load without the service.
    static void TearDownTestSuite() {
        // The reverse of the start: the preview service goes before the photo-settings service
        // that the base class shuts down.
        if (VXPreviewSvc* service = VXPreviewSvc::sharedInstance()) service->shutdown();
        VXPreviewSvc::setSharedInstance(nullptr);
        PrintDialog::TearDownTestSuite();
    }
};

TEST_F(PrintDialogWithPreviews, TheShownPageGetsItsPhotoWhenTheCurrentPhotoIsOnAnotherPage) {
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << mDir.filePath(QStringLiteral("shown%1.jpg").arg(i));
        const QRgb c = kColours[i % 6];
        ASSERT_TRUE(writePhoto(files.last(), 600, 400, 8, kVXImageFormatJPEG, kVXColorProfileSRGB,
                               [c](int, int, uint16_t rgb[3]) {
                                   rgb[0] = uint16_t(qRed(c) * 257);
                                   rgb[1] = uint16_t(qGreen(c) * 257);
                                   rgb[2] = uint16_t(qBlue(c) * 257);
                               }));
    }
    // The steps of open are written out here, because the style and the current photo have to be
    // set between collecting the items and building the dialog.
    mController.beginRun();
    // A client number above 0 shows that the controller registered with the preview service;
    // without it the photos would be loaded another way and this test would prove nothing.
    ASSERT_GT(mController.previewClientID(), 0);
    QPrinter* p = mController.printer();
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(QPageSize(QPageSize::Letter));
    p->setResolution(150);
    mController.setSelectionPaths(files);
    ASSERT_EQ(mController.collectItems(), kVXNoErr);
    VXPrintAreaSettings one = VXPrintAreaPreset::defaultSettings();
    // Six photos give six pages, so the current photo, the last one, is on page 6 while the
    // preview shows page 1.
    one.mPhotoPerPage = true;
    mController.setPrintAreaSettings(one);
    mController.setCurrentKey(mController.keys().last());
    mController.dialogWillShow();
    mDialog = std::make_unique<VXPrintDialog>(&mController, nullptr);
    mDialog->show();
    // The first page shows the first photo (red) within seconds.
    auto shownRed = [&] {
        // Looks at every fourth pixel in each direction, one in sixteen, which is enough because
        // the photo covers an area far larger than that step.
        const QImage shot = mDialog->preview()->grab().toImage();
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (near(shot.pixel(x, y), kColours[0], 30)) return true;
        return false;
    };
    // Loading time varies, so up to 20 seconds are allowed; the wait ends as soon as the red
    // appears.
    waitFor(shownRed, 20000);
    // Checked again because waitFor does not say whether it timed out. The refresh count in the
    // message helps to tell a preview that was not refreshed from one that was drawn without the
    // photo.
    EXPECT_TRUE(shownRed()) << "refreshes " << mController.refreshCount();
    // The preview must still be on its first page, so the red was not found by moving to the
    // current photo's page.
    EXPECT_EQ(mDialog->preview()->currentPage(), 1);
    EXPECT_EQ(mDialog->preview()->pageCount(), 6);
}
