// Printer set-up per printer and a real job through a private CUPS
// scheduler whose queues write each job to a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include "cups_fixture.h"
#include "print_fixture.h"
#include "sxsettings.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vxprintcontroller.h"
#include "vxprinterinfomgr.h"
#include "vxprintersetupdialog.h"
#include "vxprintdialog.h"
#include "vxprintpaneprinter.h"
#include "vx/framework/VXNDService.h"
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

using namespace printtest;

namespace {
// Fixture for the tests that need the private scheduler. Settings, responders and the dialog
// factory are process-wide and outlive a test, so a test that depends on the remembered printer
// sets the print group name itself, and one that installs a responder or a factory takes it out
// again before its locals die.
class PrintCups : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies use
        // the queues and mSettings without checking for them again.
        if (gCupsRoot.isEmpty()) GTEST_SKIP() << "no private cupsd: " << gCupsSkipReason.toStdString();
        mSettings = SXSettings::sharedInstance();
        ASSERT_NE(mSettings, nullptr);
    }
    // Borrowed from the shared instance; the fixture does not delete it.
    SXSettings* mSettings = nullptr;
};
} // namespace

TEST_F(PrintCups, PrintersAreListedOnce) {
    VXPrinterInfoMgr* mgr = VXPrinterInfoMgr::sharedInstance();
    QStringList names;
    for (const QPrinterInfo& info : mgr->printerInfos())
        names << info.printerName();
    EXPECT_TRUE(names.contains("ScaloraFile")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("ScaloraFile2"));
    EXPECT_EQ(mgr->printerNameForDescription("Scalora second test queue"), "ScaloraFile2");
    // An unknown description gives an empty name, not the default printer's.
    EXPECT_TRUE(mgr->printerNameForDescription("nobody").isEmpty());
    VXPrintPageSizeMgr sizes(QStringLiteral("ScaloraFile"));
    sizes.load();
    // The arguments are tenths of a millimetre: 2159 x 2794 is 215.9 x 279.4 mm, or 8.5 x 11
    // inches. The name keeps the whole numbers as passed.
    const QPageSize custom = VXPrintPageSizeMgr::customPageSize(2159, 2794);
    EXPECT_EQ(custom.name(), "Custom 2159x2794");
    EXPECT_NEAR(custom.size(QPageSize::Millimeter).width(), 215.9, 1e-6);
}

TEST_F(PrintCups, SettingsFollowThePrinter) {
    // An empty group name means that no printer is remembered. The expected fallback is
    // ScaloraFile, so that queue has to be the scheduler's default when this test runs.
    mSettings->setPrintGroupNameV2(QString());
    VXPrintController c;
    c.beginRun();
    // A first run takes the default printer's group and remembers it.
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    EXPECT_EQ(c.printerName(), "ScaloraFile");
    EXPECT_EQ(mSettings->printGroupNameV2(), "ScaloraFile");
    EXPECT_EQ(c.resolution(), 300);

    // Each value set here differs from what the second printer is expected to show below (7
    // columns against 5, 600 dpi against 300, landscape against portrait), so a setting carried
    // over from one printer to the other would be noticed.
    VXPrintAreaSettings area = c.printAreaSettings();
    area.mMode = kVXPrintAreaModeContact;
    area.mColumns = 7;
    c.setPrintAreaSettings(area);
    c.setResolution(600);
    c.setPortrait(false);

    QString changed;
    // A lambda connected without a context object is called directly, inside setPrinterName, so
    // the name can be checked on the next line without an event loop.
    QObject::connect(&c, &VXPrintController::printerChanged, [&](const QString& n) { changed = n; });
    c.setPrinterName(QStringLiteral("ScaloraFile2"));
    EXPECT_EQ(changed, "ScaloraFile2");
    EXPECT_EQ(mSettings->printGroupNameV2(), "ScaloraFile2");
    EXPECT_EQ(c.resolution(), 300); // that printer's own (default) settings
    EXPECT_EQ(c.printAreaSettings().mColumns, 5);
    EXPECT_TRUE(c.isPortrait());

    // Going back shows that the switch away stored the first printer's values: nothing saved them
    // explicitly in between.
    c.setPrinterName(QStringLiteral("ScaloraFile"));
    EXPECT_EQ(c.resolution(), 600);
    EXPECT_EQ(c.printAreaSettings().mMode, kVXPrintAreaModeContact);
    EXPECT_EQ(c.printAreaSettings().mColumns, 7);
    EXPECT_FALSE(c.isPortrait());

    // A saved page size the printer does not offer comes back as a custom
    // size of its name and dimensions.
    VXPrinterSettings ps;
    // The stored record is edited without telling the controller, which is still on ScaloraFile.
    // Only a set-up that reads the record again can bring the edited size in.
    ASSERT_TRUE(mSettings->printerSettings(QStringLiteral("ScaloraFile"), &ps));
    ps.mPageSizeName = QStringLiteral("Odd Card");
    ps.mPageSize = QSizeF(300, 400);
    ps.mPageSizeUnit = int(QPageSize::Point);
    mSettings->setPrinterSettings(QStringLiteral("ScaloraFile"), ps);
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    EXPECT_EQ(c.pageSize().name(), "Odd Card");
    // Half a point of tolerance leaves room for rounding when the size passes through other units.
    EXPECT_NEAR(c.pageSize().size(QPageSize::Point).width(), 300, 0.5);
    EXPECT_NEAR(c.pageSize().size(QPageSize::Point).height(), 400, 0.5);
    // A name the printer has wins over the stored dimensions.
    c.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    // The size taken from the printer's list need not be Qt's own A4 object, so either matching
    // dimensions or the name is enough.
    EXPECT_TRUE(c.pageSize().isEquivalentTo(QPageSize(QPageSize::A4)) || c.pageSize().name() == "A4");
    c.endRun();
}

TEST_F(PrintCups, ARealJobSpoolsThePages) {
    // Chosen explicitly, because the test before may have left another printer remembered.
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.tif").arg(i));
        // The lambda fits halves to the pixel callback, which passes no width; its 90 has to match
        // the photo's width given here.
        ASSERT_TRUE(writePhoto(path, 90, 60, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                               [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 90); }));
        files << path;
    }
    VXPrintController c;
    c.beginRun();
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    c.setSelectionPaths(files);
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
    // One photo to a page makes the expected page count equal the number of files, 3.
    s.mPhotoPerPage = true;
    c.setPrintAreaSettings(s);
    c.setPrintToFile(false);
    const QDir out(gCupsRoot + "/out");
    // The output folder collects the jobs of all tests in this program, so a new job is recognised
    // by the file count rising above the count taken here, before printing starts.
    const int before = out.entryList(QDir::Files).size();

    QPrintPreviewWidget preview(c.printer());
    // The widget emits paintRequested both for updatePreview and for print, so the same paintPages
    // call draws the preview and the job. The setPrinting calls around print tell the controller
    // which of the two it is painting.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { c.paintPages(p); });
    preview.updatePreview();
    c.setPrinting(true);
    preview.print();
    c.setPrinting(false);
    c.endRun();

    // Spooling is asynchronous: print returns before the backend has written anything. The folder
    // is looked at every 100 ms for up to 30 seconds.
    QElapsedTimer wait;
    wait.start();
    QStringList jobs;
    while (wait.elapsed() < 30000) {
        // QDir::Time sorts the newest file first, so the first entry is the job just sent.
        jobs = out.entryList(QDir::Files, QDir::Time);
        if (jobs.size() > before) break;
        QThread::msleep(100);
    }
    ASSERT_GT(jobs.size(), before) << "no job reached the queue's backend";
    QThread::msleep(300); // the backend closes its file
    const QString job = out.filePath(jobs.first());
    // Without poppler's tools the test still proves that a job arrived, but not how many pages it
    // has.
    if (havePoppler()) {
        EXPECT_EQ(pdfPages(job), 3) << job.toStdString();
    }
}

TEST_F(PrintCups, ARunWithoutPhotosOrDialogEndsClearly) {
    QStringList texts;
    // Records the text of each message box and answers it, so that the run does not stop to wait
    // for a click.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        texts << r.text;
        return int(QMessageBox::Ok);
    });
    VXPrintController c;
    // One controller goes through three runs in this test, so each run also shows that the one
    // before left nothing in its way.
    EXPECT_EQ(c.print(nullptr), kVXErrCancelled);
    EXPECT_EQ(texts, QStringList{"No valid photos found."});
    // With a photo the run sets the printer up, then ends: the dialog's
    // library is not in this build (1025).
    QTemporaryDir dir;
    const QString path = dir.filePath("one.tif");
    ASSERT_TRUE(writePhoto(path, 30, 20, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                           [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 30); }));
    // The selection stays with the controller after a run, while the collected items do not: the
    // third run below prints the same path without setting it again.
    c.setSelectionPaths({path});
    // This result depends on no dialog factory being installed. The factory is shared by the whole
    // process, which is why tests that install one remove it.
    EXPECT_EQ(c.print(nullptr), kVXErrNotSupported);
    // print ends its own run even when it fails: the printer is gone and the item list is empty.
    EXPECT_EQ(c.printer(), nullptr);
    EXPECT_EQ(c.itemCount(), 0);
    // With a dialog: it sees the items and the printer.
    int seen = -1;
    // The factory plays the dialog. When it is called, the printer is set up and the items are
    // collected, and its return value of 0 still counts as a run without error.
    VXPrintController::setDialogFactory([&](VXPrintController* controller, QWidget*) {
        seen = controller->itemCount();
        EXPECT_NE(controller->printer(), nullptr);
        return 0;
    });
    EXPECT_EQ(c.print(nullptr), kVXNoErr);
    EXPECT_EQ(seen, 1);
    // The stored lambda refers to the local variable seen, so it must not stay installed after
    // this test.
    VXPrintController::setDialogFactory({});
    TessolDialogSeam::setResponder({});
}

TEST_F(PrintCups, TheSetUpDialogHandsTheChoicesToTheController) {
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    VXPrintController c;
    c.beginRun();
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    c.setPortrait(true);
    c.setPageSize(QPageSize(QPageSize::Letter));
    // One dialog object serves both exec calls below, so a cancelled round must not spoil the
    // next.
    VXPrinterSetupDialog dialog(&c, nullptr);
    // Cancelled: nothing changes.
    TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
        EXPECT_EQ(r.title, "Print Setup");
        return int(QDialog::Rejected);
    });
    // exec passes on the QDialog codes, 0 for Rejected and 1 for Accepted.
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(c.printerName(), "ScaloraFile");
    EXPECT_TRUE(c.isPortrait());
    // Taken unchanged: the same set-up.
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QDialog::Accepted); });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(c.printerName(), "ScaloraFile");
    EXPECT_TRUE(c.pageSize().isEquivalentTo(QPageSize(QPageSize::Letter)));
    TessolDialogSeam::setResponder({});
    // Another printer, landscape, a borderless paper.
    QPrinter chosen(QPrinter::HighResolution);
    // The responder returns only a result code and changes no choice, so changed choices are
    // tested by handing applyChoices a separate printer that already carries them.
    chosen.setPrinterName(QStringLiteral("ScaloraFile2"));
    // ExactMatch keeps Qt from replacing the 4 x 6 inch paper by a standard size that is merely
    // close, which would also lose the name.
    const QPageSize borderless(QSizeF(4, 6), QPageSize::Inch, QStringLiteral("4x6 Borderless"),
                               QPageSize::ExactMatch);
    chosen.setPageSize(borderless);
    chosen.setPageOrientation(QPageLayout::Landscape);
    dialog.applyChoices(chosen);
    EXPECT_EQ(c.printerName(), "ScaloraFile2");
    EXPECT_FALSE(c.isPortrait());
    EXPECT_EQ(c.pageSize().name(), "4x6 Borderless");
    // In full-page mode the painter's origin is the corner of the paper instead of the corner of
    // the printable area, as a borderless print needs.
    EXPECT_TRUE(c.printer()->fullPage());
    c.endRun();
}

namespace {

// The newest job file of the queue after `before` files, or empty.
QString waitForJob(int before) {
    // The caller has to count the files before it starts printing. If a fast job were already in
    // that count, this would wait the full 30 seconds and return an empty path.
    const QDir out(gCupsRoot + "/out");
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 30000) {
        const QStringList jobs = out.entryList(QDir::Files, QDir::Time);
        if (jobs.size() > before) {
            QThread::msleep(300); // the backend closes its file
            return out.filePath(jobs.first());
        }
        QThread::msleep(100);
    }
    return QString();
}

// The controller builds the dialog inside print, so the test holds no pointer to it and looks
// among the top-level widgets. The visibility check passes over a dialog that is hidden but not
// yet deleted. Returns null if none is open.
VXPrintDialog* openPrintDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<VXPrintDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The photo-settings service the dialog's filmstrip asks, once per process.
bool startPhotoSettings() {
    // Static, because the service keeps its database in this folder for the rest of the program,
    // well beyond the test that first starts it.
    static QTemporaryDir store;
    // Makes later calls cheap: a service that is already running is used as it is.
    if (VXNDService::sharedInstance()) return true;
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(store.path(), true));
    const bool started = VXNDService::initialize(params) == kVXNoErr;
    // Gives up this function's own reference, whether or not the start succeeded.
    params->Release();
    return started;
}

} // namespace

TEST_F(PrintCups, TheDialogPrintsOneOrAllPagesIntoTheQueue) {
    ASSERT_TRUE(startPhotoSettings());
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("q%1.tif").arg(i));
        ASSERT_TRUE(writePhoto(path, 90, 60, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                               [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 90); }));
        files << path;
    }
    // From here print builds the real dialog. The factory stays installed for the whole process
    // until it is cleared at the end of the test.
    VXPrintDialog::installFactory();
    const QDir out(gCupsRoot + "/out");
    // The seam answers the dialog: the responder presses a button on it.
    QString pressed;
    QStringList pageSizesSeen;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        // Only the print dialog itself is driven; any other request, such as a message box, is
        // answered with Ok.
        if (r.kind != "dialog" || r.title != "Print") return int(QMessageBox::Ok);
        VXPrintDialog* d = openPrintDialog();
        EXPECT_NE(d, nullptr);
        if (!d) return int(QDialog::Rejected);
        auto* printers = d->printerPane()->findChild<QComboBox*>("printerComboBox");
        auto* pages = d->printerPane()->findChild<QComboBox*>("pageSizeComboBox");
        EXPECT_EQ(printers->currentData().toString(), "ScaloraFile");
        pageSizesSeen.clear();
        for (int i = 0; i < pages->count(); ++i)
            pageSizesSeen << pages->itemText(i);
        // The click prints while the dialog is still open. Returning Rejected afterwards only
        // closes it; the job has already been sent.
        d->findChild<QPushButton*>(pressed)->click();
        return int(QDialog::Rejected);
    });
    // Three photos at one per page give 3 pages for Print All and 1 for Print One. Each round uses
    // a new controller.
    for (const auto& [button, expected] :
         std::vector<std::pair<QString, int>>{{"printAllButton", 3}, {"printOneButton", 1}}) {
        pressed = button;
        // Counted again in each round: with the first round's count the second wait would return
        // at once with the first round's job.
        const int before = out.entryList(QDir::Files).size();
        VXPrintController c;
        c.setSelectionPaths(files);
        EXPECT_EQ(c.print(nullptr), kVXNoErr);
        const QString job = waitForJob(before);
        ASSERT_FALSE(job.isEmpty()) << "no job reached the queue's backend";
        if (havePoppler()) {
            EXPECT_EQ(pdfPages(job), expected) << button.toStdString();
        }
    }
    EXPECT_FALSE(pageSizesSeen.isEmpty());
    TessolDialogSeam::setResponder({});
    VXPrintController::setDialogFactory({});
}

TEST_F(PrintCups, ThePrinterPaneListsEachPrintersSizesAndKeepsACustomOne) {
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    VXPrintController c;
    c.beginRun();
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    // A size the printer does not list.
    const QPageSize odd(QSizeF(101, 203), QPageSize::Millimeter, QStringLiteral("Odd strip"),
                        QPageSize::ExactMatch);
    // Set before the pane is made, so restoreSettings has to show a size that is missing from the
    // printer's own list.
    c.setPageSize(odd);
    VXPrintPanePrinter pane(&c, nullptr);
    pane.restoreSettings();
    auto* printers = pane.findChild<QComboBox*>("printerComboBox");
    auto* pages = pane.findChild<QComboBox*>("pageSizeComboBox");
    EXPECT_EQ(printers->currentData().toString(), "ScaloraFile");
    EXPECT_EQ(pages->currentText(), "Odd strip");
    // Another printer: its own sizes, and the custom one is still offered.
    printers->setCurrentIndex(printers->findData("ScaloraFile2"));
    EXPECT_EQ(c.printerName(), "ScaloraFile2");
    EXPECT_GE(pages->findText("Odd strip"), 0);
    // A set of names, because a printer may report one name several times. With A4, A4 and Letter
    // reported, the pane should hold three rows: those two and the odd strip.
    QSet<QString> listed{QStringLiteral("Odd strip")};
    for (const QPageSize& size : QPrinterInfo::printerInfo("ScaloraFile2").supportedPageSizes())
        listed.insert(size.name());
    EXPECT_EQ(pages->count(), listed.size());
    // A listed size chosen goes to the controller.
    const int letter = pages->findText(QPageSize(QPageSize::Letter).name());
    // The queue may not offer Letter; findText then gives -1 and this step is left out.
    if (letter >= 0) {
        pages->setCurrentIndex(letter);
        EXPECT_TRUE(c.pageSize().isEquivalentTo(QPageSize(QPageSize::Letter)));
    }
    c.endRun();
    // Choosing the second printer above also made it the remembered one, so the first is put back
    // for later tests.
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
}

TEST_F(PrintCups, CopiesTypedForTheShownPrinterAreKept) {
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    VXPrintController c;
    c.beginRun();
    ASSERT_EQ(c.setupPrinter(), kVXNoErr);
    VXPrintPanePrinter pane(&c, nullptr);
    // Fills the pane from the controller while both are on ScaloraFile; only the controller is
    // moved afterwards.
    pane.restoreSettings();
    auto* printers = pane.findChild<QComboBox*>("printerComboBox");
    auto* copies = pane.findChild<QComboBox*>("copiesComboBox");
    ASSERT_EQ(printers->currentData().toString(), "ScaloraFile");
    // The controller on another printer than the one shown, as when CUPS
    // names no default printer and the pane shows its first queue.
    c.setPrinterName(QStringLiteral("ScaloraFile2"));
    // Typing must bring the controller to the printer shown before the count is stored. The other
    // way round, loading that printer's settings could replace the 12.
    copies->setEditText("12");
    EXPECT_EQ(c.printerName(), "ScaloraFile");
    EXPECT_EQ(c.copyCount(), 12);
    // A count of 0 is refused and the last valid one stays.
    copies->setEditText("0");
    EXPECT_EQ(c.copyCount(), 12);
    // Back to one copy before the run ends, so that no later test inherits twelve.
    c.setCopyCount(1);
    c.endRun();
}

namespace {
// Adds or removes the scheduler's queue as a user's printer settings would.
bool lpadmin(const QStringList& arguments) {
    // No server is named, so lpadmin talks to whichever scheduler CUPS's client configuration, the
    // environment included, points at.
    QProcess p;
    p.start(QStringLiteral("lpadmin"), arguments);
    // False when the command cannot be started, runs longer than 30 seconds, crashes or returns an
    // error code.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
bool addQueue(const QString& name, const QString& description) {
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // it the option asks for encryption. The raw model sends the data on without a driver.
    return lpadmin(
        {"-p", name, "-E", "-v", "scalorafile:" + gCupsRoot + "/out", "-m", "raw", "-D", description});
}
} // namespace

// With no print queue at all the run still prints, into a PDF file asked
// for when the user prints (beside the photos); a printer added while the
// dialog is open shows up in it, and one removed under it leaves the run
// printing to a file. Last in this program: it puts the queues back.
TEST_F(PrintCups, WithoutAnyQueueThePagesGoIntoAFileAndPrintersComeAndGo) {
    ASSERT_TRUE(startPhotoSettings());
    ASSERT_TRUE(lpadmin({"-x", "ScaloraFile"}));
    ASSERT_TRUE(lpadmin({"-x", "ScaloraFile2"}));
    // A destructor does the restoring so that it also happens when an ASSERT leaves the test
    // early. Being declared before the controller, the guard runs after the controller is gone.
    struct Restore {
        ~Restore() {
            addQueue("ScaloraFile", "Scalora test file queue");
            addQueue("ScaloraFile2", "Scalora second test queue");
            // Adding a queue again does not make it the default, and the first-run test relies on
            // ScaloraFile being that.
            lpadmin({"-d", "ScaloraFile"});
            VXPrinterInfoMgr::sharedInstance()->refresh();
        }
    } restore;
    // The remembered printer is one that was just removed, so the run starts from a name that no
    // longer leads to a queue.
    mSettings->setPrintGroupNameV2(QStringLiteral("ScaloraFile"));
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.tif").arg(i));
        ASSERT_TRUE(writePhoto(path, 90, 60, 8, kVXImageFormatTIFF, kVXColorProfileSRGB,
                               [](int x, int y, uint16_t rgb[3]) { halves(x, y, rgb, 90); }));
        files << path;
    }
    VXPrintDialog::installFactory();
    QStringList texts, fileFolders;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString*) {
        // The request's path ends in a suggested file name, so its parent is the folder in which
        // the chooser would open.
        fileFolders << QFileInfo(r.directory).absolutePath();
        return dir.filePath("pages.pdf");
    });
    // The dialog exists only while print runs, so its states are noted in these flags and checked
    // afterwards.
    bool sawFileOnly = false, sawPrinterCome = false, sawPrinterGo = false;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        if (r.kind != "dialog" || r.title != "Print") {
            texts << r.text;
            return int(QMessageBox::Ok);
        }
        VXPrintDialog* d = openPrintDialog();
        EXPECT_NE(d, nullptr);
        if (!d) return int(QDialog::Rejected);
        auto* printers = d->printerPane()->findChild<QComboBox*>("printerComboBox");
        auto* printMode = d->printerPane()->findChild<QAbstractButton*>("printButton");
        auto* fileMode = d->printerPane()->findChild<QAbstractButton*>("printFileButton");
        auto* pages = d->printerPane()->findChild<QComboBox*>("pageSizeComboBox");
        // No queue: only the file mode, and the PDF writer's paper sizes.
        sawFileOnly = !printers->isEnabled() && !printMode->isEnabled() && fileMode->isChecked() &&
                      pages->findText(QPageSize(QPageSize::A4).name()) >= 0;
        // A printer is added: the next look finds it and offers it.
        EXPECT_TRUE(addQueue("ScaloraFile", "Scalora test file queue"));
        // Calls the watch slot by name instead of waiting for its timer. Within one thread the
        // call is direct, so the pane is up to date on the next line.
        QMetaObject::invokeMethod(d, "onPrinterWatchTimeout");
        sawPrinterCome =
            printers->isEnabled() && printMode->isEnabled() && printers->findData("ScaloraFile") >= 0;
        // And removed again: the run is back to printing into a file.
        EXPECT_TRUE(lpadmin({"-x", "ScaloraFile"}));
        QMetaObject::invokeMethod(d, "onPrinterWatchTimeout");
        // Losing the printer must not disable the pane as a whole, since the file mode still has
        // to be usable.
        sawPrinterGo = !printMode->isEnabled() && fileMode->isChecked() && d->printerPane()->isEnabled();
        // In file mode this click asks for the file name, which the file responder above answers.
        d->findChild<QPushButton*>("printAllButton")->click();
        return int(QDialog::Rejected);
    });
    VXPrintController c;
    c.setSelectionPaths(files);
    EXPECT_EQ(c.print(nullptr), kVXNoErr);
    TessolDialogSeam::setResponder({});
    TessolDialogSeam::setFileResponder({});
    VXPrintController::setDialogFactory({});
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString(); // no "No printers found."
    EXPECT_TRUE(sawFileOnly);
    EXPECT_TRUE(sawPrinterCome);
    EXPECT_TRUE(sawPrinterGo);
    // The file chooser started beside the photos, and the file holds both.
    EXPECT_EQ(fileFolders, QStringList{QFileInfo(files[0]).absolutePath()});
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("pages.pdf")));
    if (havePoppler()) {
        EXPECT_EQ(pdfPages(dir.filePath("pages.pdf")), 2);
    }
}
