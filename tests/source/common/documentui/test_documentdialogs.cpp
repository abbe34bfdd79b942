// The document size dialogs: the new-file form's presets, units and
// resolution; new canvas under the suite writing a ".vxphoto" under a unique
// name that the catalog then knows, and refusing what it must; canvas size
// with its proportion lock, units, resolution and Apply button.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SXCanvasSizeDialog.h"
#include "SXDensityUnitComboBox.h"
#include "SXDoc.h"
#include "SXDocumentUINeighbours.h"
#include "SXNewCanvasDialog.h"
#include "SXNewFileDialog.h"
#include "SXSizeUnitComboBox.h"
#include "documentui_test_util.h"
#include "installed_profiles.h"
#include "log_capture.h"
#include "same_bits.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolControls.h"

using namespace docuitest;

namespace {

// Drives the new-file, new-canvas and canvas-size dialogs through their child widgets, looked up
// by object name, and compares the sizes, documents, files and settings that result. Scope objects
// change shared state in their constructors and put it back in their destructors: the host
// configuration, the browse callbacks and the shared catalog. Modal runs are answered by
// AcceptingSeam, which also lets a test act at the moment a form is open. The folder, catalog and
// seam have to be in place before exec() is called. A lookup that finds nothing fails the test
// with the widget's name and returns null.
template <typename T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types a value into a number field as the user would: textEdited while
// typing, valueChanged on Return.
void typeInto(TessolDoubleLineEdit* field, const QString& text) {
    // With everything selected, the first key replaces the old value; otherwise the digits would
    // be inserted into it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Switches the host configuration to the suite for a scope.
struct SuiteProduct {
    SuiteProduct() { EXPECT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0); }
    // Loads the configuration again so that the suite setting does not outlive the scope.
    ~SuiteProduct() { SXHostConfig::sharedInstance()->load(); }
};

// The browse module's current folder and what new canvas asks it to show.
struct Browse {
    QString folder;
    QStringList selected;
    QStringList filmstrip;
    // The callbacks capture this object, so it has to stay in place while a dialog may call them.
    // The folder is read at the time of the call, which lets a test change it between dialogs. The
    // two key lists only grow, so the entry at index n belongs to run n when each run adds one
    // key.
    Browse() {
        auto& n = SXDocumentUINeighbours::instance();
        n.currentFolder = [this] { return folder; };
        n.selectKeys = [this](const QStringList& keys) { selected += keys; };
        n.showInFilmstrip = [this](const QString& key) { filmstrip << key; };
    }
    // Assigning a default object drops all callbacks at once, including the three that point into
    // this one.
    ~Browse() { SXDocumentUINeighbours::instance() = SXDocumentUINeighbours(); }
};

// A catalog in its own folder, installed as the shared service.
struct Catalog {
    VXExploreService* service = new VXExploreService();
    explicit Catalog(const QString& folder) {
        bool upgrade = false;
        EXPECT_EQ(0, service->open(VXQtPath(folder, true), &upgrade));
        VXExploreService::setSharedInstance(service);
    }
    // The shared pointer is cleared before the reference is given up, so that the service cannot
    // be reached through it afterwards.
    ~Catalog() {
        VXExploreService::setSharedInstance(nullptr);
        service->Release();
    }
};

// A layered document of a size and density, held by an SXDoc.
struct Doc {
    // Declare a Doc before the dialog that uses it: locals are destroyed in reverse order, so the
    // dialog then goes first and never outlives its document.
    SXDoc* doc = new SXDoc;
    Doc(int w, int h, int32_t densityUnit, double density) {
        // The one density is used for both axes. This owner lasts only until the constructor ends;
        // after that the SXDoc is what holds the document.
        VXDocOwner d(
            VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 4, densityUnit, density, density));
        doc->setDocument(d.get());
    }
    ~Doc() { doc->Release(); }
};

// Accepts the form dialogs the seam is asked about; message boxes get
// their default button.
struct AcceptingSeam : Seam {
    // Called while the form counts as open, just before it is accepted. An empty function is
    // skipped.
    std::function<void()> beforeAnswer;
    AcceptingSeam() {
        message = [this](const TessolDialogRequest& r) {
            if (r.kind != QStringLiteral("dialog"))
                return int(r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok);
            if (beforeAnswer) beforeAnswer();
            // Both returns convert to int because the lambda's return type is deduced and must be
            // the same at each return.
            return int(QDialog::Accepted);
        };
    }
    int dialogs() const {
        int n = 0;
        // The comparison counts as 1 or 0, so n ends up as the number of form requests, without
        // the message boxes.
        for (const auto& m : messages)
            n += m.kind == QStringLiteral("dialog");
        return n;
    }
};

// With SCALORA_SHOT_DIR set (a run under xvfb-run), saves how a dialog
// draws, to be looked at; nothing is checked here.
void maybeShot(QWidget* dialog, const char* name) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    dialog->show();
    QCoreApplication::processEvents();
    dialog->grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
    // Hidden again because a caller may go on to run the same dialog with exec().
    dialog->hide();
}

} // namespace

// --- New file form -----------------------------------------------------------------------

TEST(NewFileDialog, PresetsGiveTheirInchesAtTheResolutionAndSwitchToInches) {
    for (int row = 0; row < SXNewFileDialog::kPresetCount; ++row) {
        SCOPED_TRACE(row);
        SXNewFileDialog d;
        auto* units = child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox");
        units->setSizeUnit(SXSizeUnitComboBox::kPixels);
        // QComboBox reports no change when its current index is set again. Going to the custom row
        // first makes the next line a real change for each preset, even one the form already
        // opened on.
        child<QComboBox>(&d, "mPresetComboBox")->setCurrentIndex(SXNewFileDialog::kCustomRow);
        child<QComboBox>(&d, "mPresetComboBox")->setCurrentIndex(row);
        const QSizeF inches = SXNewFileDialog::presetInches(row);
        // A new form has 300 pixels per inch, so the 8.5 x 11 preset gives 8.5 * 300 = 2550 by 11
        // * 300 = 3300 pixels.
        EXPECT_DOUBLE_EQ(d.pixelSize().width(), inches.width() * 300);
        EXPECT_DOUBLE_EQ(d.pixelSize().height(), inches.height() * 300);
        EXPECT_EQ(units->sizeUnit(), SXSizeUnitComboBox::kInches);
        EXPECT_EQ(child<SXSizeUnitComboBox>(&d, "mHeightSizeUnitComboBox")->sizeUnit(),
                  SXSizeUnitComboBox::kInches);
        EXPECT_DOUBLE_EQ(child<TessolDoubleLineEdit>(&d, "mWidthEdit")->value(), inches.width());
    }
    SXNewFileDialog d;
    auto* presets = child<QComboBox>(&d, "mPresetComboBox");
    presets->setCurrentIndex(2);
    EXPECT_EQ(presets->currentText(), QStringLiteral("8.5 x 11 inches"));
    EXPECT_EQ(d.pixelSize(), QSizeF(2550, 3300));
    // The separator and "Custom" leave the size alone.
    presets->setCurrentIndex(SXNewFileDialog::kCustomRow);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(d.pixelSize(), QSizeF(2550, 3300));
}

TEST(NewFileDialog, ProfilesAreTheStandardSpacesThenTheInstalledInputProfiles) {
    // An input-class ProPhoto 2.2, a display-class linear space, an
    // input-class grey profile and a copy of sRGB.
    ASSERT_FALSE(scalora_test::installProfile("Scanner22.icc", kVXColorProfileProPhoto22, "scnr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("Linear.icc", kVXColorProfileProPhotoLinear, "mntr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("GrayScan.icc", kVXColorProfileGray22, "scnr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("sRGBCopy.icc", kVXColorProfileSRGB, "scnr").isEmpty());
    // Built only after the four profiles are installed, so that its list can include them.
    SXNewFileDialog d;
    auto* box = child<QComboBox>(&d, "mRGBColorProfileComboBox");
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    // The names have been copied by now, so the profiles can go before the checks and are not left
    // for later tests if a check fails.
    scalora_test::removeInstalledProfiles();
    // Of the four installed profiles only the ProPhoto 2.2 one adds a row. The display-class, the
    // grey and the copied sRGB profile do not appear.
    EXPECT_EQ(shown, QStringList({kVXColorProfileDisplayNameSRGB, kVXColorProfileDisplayNameAdobeRGB1998,
                                  kVXColorProfileDisplayNameProPhoto, "Camera Calibration Space"}));
    // The row's text is not the profile's name, so the item data is what tells which profile the
    // row stands for.
    EXPECT_EQ(box->itemData(3).toString(), QString::fromUtf8(kVXColorProfileDisplayNameProPhoto22));
    EXPECT_EQ(box->currentIndex(), 0);
}

TEST(NewFileDialog, TypingASizeTurnsThePresetToCustomAndKeepsTheOtherSide) {
    SXNewFileDialog d;
    auto* presets = child<QComboBox>(&d, "mPresetComboBox");
    presets->setCurrentIndex(3); // 8 x 10 inches
    typeInto(child<TessolDoubleLineEdit>(&d, "mWidthEdit"), QStringLiteral("5"));
    EXPECT_EQ(presets->currentText(), QStringLiteral("Custom"));
    // The width becomes 5 * 300 = 1500 pixels, while the height keeps the preset's 10 * 300 =
    // 3000.
    EXPECT_EQ(d.pixelSize(), QSizeF(1500, 3000));
    // No lock in this form: the height field is untouched.
    EXPECT_DOUBLE_EQ(child<TessolDoubleLineEdit>(&d, "mHeightEdit")->value(), 10);
}

TEST(NewFileDialog, SizeIsShownInTheChosenUnit) {
    struct Row {
        char unit;
        double width, height;
    };
    // 13 x 19 inches at 300 per inch.
    const Row rows[] = {
        {SXSizeUnitComboBox::kInches, 13, 19},
        {SXSizeUnitComboBox::kCentimeters, 33.02, 48.26},
        {SXSizeUnitComboBox::kPixels, 3900, 5700},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.unit));
        SXNewFileDialog d;
        // Either combo switches both.
        child<SXSizeUnitComboBox>(&d, "mHeightSizeUnitComboBox")->setSizeUnit(r.unit);
        EXPECT_EQ(child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox")->sizeUnit(), r.unit);
        // 13 inches are 13 * 2.54 = 33.02 cm or 13 * 300 = 3900 pixels. The tolerance is half a
        // step of the second decimal.
        EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mWidthEdit")->value(), r.width, 0.005);
        EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mHeightEdit")->value(), r.height, 0.005);
        // Compared exactly, because a change of unit alters only what is shown and must not
        // convert the held pixels back and forth.
        EXPECT_EQ(d.pixelSize(), QSizeF(3900, 5700));
    }
}

TEST(NewFileDialog, ResolutionIsHeldPerInchAndResizesThePrintedSize) {
    struct Row {
        char densityUnit;
        double typed;
        double perInch;
    };
    const Row rows[] = {
        {SXDensityUnitComboBox::kPerInch, 150, 150},
        {SXDensityUnitComboBox::kPerCentimeter, 120, 120 * 2.54},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.densityUnit));
        SXNewFileDialog d; // 13 x 19 inches
        // The unit is chosen before typing because the number is read in the unit the combo box
        // has at that moment.
        child<SXDensityUnitComboBox>(&d, "mResolutionComboBox")->setDensityUnit(r.densityUnit);
        typeInto(child<TessolDoubleLineEdit>(&d, "mResolutionEdit"), QString::number(r.typed));
        EXPECT_DOUBLE_EQ(d.resolution(), r.perInch);
        // The size in inches stays and the pixels follow. 120 per centimetre is 304.8 per inch, so
        // 13 inches become 3962.4 pixels; the form keeps the fraction.
        EXPECT_NEAR(d.pixelSize().width(), 13 * r.perInch, 1e-6);
        EXPECT_NEAR(d.pixelSize().height(), 19 * r.perInch, 1e-6);
    }
    SXNewFileDialog d;
    child<SXDensityUnitComboBox>(&d, "mResolutionComboBox")
        ->setDensityUnit(SXDensityUnitComboBox::kPerCentimeter);
    // 300 / 2.54 is 118.1102..., which the field shows as 118.11.
    EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mResolutionEdit")->value(), 118.11, 0.005);
    EXPECT_DOUBLE_EQ(d.resolution(), 300);
    // The shown 118.11 typed again is no change: 300 per inch stays exact.
    typeInto(child<TessolDoubleLineEdit>(&d, "mResolutionEdit"), QStringLiteral("118.11"));
    // Converting the shown figure back would give 118.11 * 2.54 = 299.9994, so the form must
    // recognise the unchanged value and keep what it held.
    EXPECT_DOUBLE_EQ(d.resolution(), 300);
}

TEST(NewFileDialog, CreatesTheDocumentTheFormDescribes) {
    SXNewFileDialog d;
    child<QLineEdit>(&d, "mNameEdit")->setText(QStringLiteral("Poster"));
    child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox")->setSizeUnit(SXSizeUnitComboBox::kPixels);
    typeInto(child<TessolDoubleLineEdit>(&d, "mWidthEdit"), QStringLiteral("640.4"));
    typeInto(child<TessolDoubleLineEdit>(&d, "mHeightEdit"), QStringLiteral("480.6"));
    maybeShot(&d, "new-file.png");
    ASSERT_EQ(0, d.createDocument());
    VXDocRef doc = d.document();
    ASSERT_TRUE(doc);
    // The form can hold fractions of a pixel but a document cannot: 640.4 becomes 640 and 480.6
    // becomes 481, each rounded to the nearest.
    EXPECT_EQ(VXDocGetBounds(doc).width, 640);
    EXPECT_EQ(VXDocGetBounds(doc).height, 481);
    EXPECT_EQ(VXDocGetDepth(doc), 8);
    EXPECT_EQ(VXDocGetName(doc), "Poster");
    EXPECT_EQ(VXDocGetDensityUnit(doc), kVXDensityUnitInch);
    EXPECT_DOUBLE_EQ(VXDocGetDensityX(doc), 300);
    EXPECT_EQ(VXDocGetSizeUnitX(doc), SXSizeUnitComboBox::kPixels);
    child<QComboBox>(&d, "mBitDepthComboBox")->setCurrentIndex(1);
    ASSERT_EQ(0, d.createDocument());
    // The document is asked for again after the second createDocument(), since doc was obtained
    // before that call.
    EXPECT_EQ(VXDocGetDepth(d.document()), 16);
}

// --- New canvas --------------------------------------------------------------------------

TEST(NewCanvasDialog, WritesAUniqueVxphotoTheCatalogKnowsAndHandsItsLocation) {
    // Declared first and therefore destroyed last: the seam, the catalog and the browse callbacks
    // are gone before the configuration is loaded again.
    SuiteProduct suite;
    EXPECT_TRUE(SXHostConfig::sharedInstance()->supportsNewCanvas());
    Browse browse;
    browse.folder = freshFolder(QStringLiteral("canvas"));
    Catalog catalog(freshFolder(QStringLiteral("canvas-catalog")));
    AcceptingSeam seam;

    QStringList written;
    // Both runs use the same name and folder, so the second one meets the file the first one wrote
    // and has to choose another name.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        SXNewCanvasDialog d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Canvas"));
        // The depth cannot be chosen here; the file read back below shows that a canvas gets 16
        // bits.
        EXPECT_TRUE(child<QComboBox>(&d, "mBitDepthComboBox")->isHidden());
        child<QLineEdit>(&d, "mNameEdit")->setText(QStringLiteral("Canvas"));
        child<QComboBox>(&d, "mPresetComboBox")->setCurrentIndex(6); // 2 x 3 inches
        if (run == 0) maybeShot(&d, "new-canvas.png");
        ASSERT_EQ(QDialog::Accepted, d.exec());
        VXPhotoLocation* location = d.location();
        ASSERT_TRUE(location);
        written << location->path().toString();
        VXExploreKey key;
        // The catalog is asked by path, independently of the dialog, and its key must equal the
        // one in the location and the ones passed to the browse module.
        EXPECT_EQ(0, catalog.service->keyFromPath(location->path(), &key));
        EXPECT_EQ(key.value(), location->key().value());
        // value() returns an empty string when there is no such entry, so a callback that was not
        // called does not cause a read past the end of the list.
        EXPECT_EQ(browse.selected.value(run), key.value());
        EXPECT_EQ(browse.filmstrip.value(run), key.value());
    }
    const QDir dir(browse.folder);
    EXPECT_EQ(written, (QStringList{dir.filePath("Canvas.vxphoto"), dir.filePath("Canvas 1.vxphoto")}));

    VXDocRef back = nullptr;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(written[0].toUtf8().constData(), nullptr, nullptr, &back));
    // Takes charge of the document just read, so that it is released when the test ends, whatever
    // the checks below find.
    VXDocOwner owner(back);
    // 2 x 3 inches at 300 per inch are 600 x 900 pixels.
    EXPECT_EQ(VXDocGetBounds(back).width, 600);
    EXPECT_EQ(VXDocGetBounds(back).height, 900);
    EXPECT_EQ(VXDocGetDepth(back), 16);
    EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back)), kVXColorProfileProPhoto22);
}

TEST(NewCanvasDialog, AnUnusableFolderIsRefusedBeforeTheDialogShows) {
    Browse browse;
    const QString file = QDir(freshFolder(QStringLiteral("canvas-file"))).filePath(QStringLiteral("plain"));
    // Creates an empty regular file, so that its path exists but is not a folder. The temporary
    // QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    // The three cases are no folder at all, a folder that does not exist, and a path that leads to
    // a file.
    for (const QString& folder : {QString(), QStringLiteral("/nonexistent/scalora"), file}) {
        SCOPED_TRACE(folder.toStdString());
        browse.folder = folder;
        AcceptingSeam seam;
        SXNewCanvasDialog d;
        EXPECT_EQ(QDialog::Rejected, d.exec());
        // No form request reached the seam, so exec() gave up before showing the form and only the
        // message box was asked for.
        EXPECT_EQ(seam.dialogs(), 0);
        EXPECT_EQ(1, seam.countMessages(
                         QStringLiteral("Cannot save to the current location.  Please choose another.")));
        EXPECT_EQ(d.location(), nullptr);
    }
}

// Names become file names: a bad one is refused (1005) and nothing is
// written; a save that fails is reported and hands back no location.
TEST(NewCanvasDialog, RefusedNamesAndFailedSavesHandBackNothing) {
    Browse browse;
    browse.folder = freshFolder(QStringLiteral("canvas-bad"));
    // Both kinds of path separator, the parent folder, a control character and a name of blanks
    // only.
    const QString names[] = {QStringLiteral("a/b"), QStringLiteral("..\\up"), QStringLiteral(".."),
                             QStringLiteral("tab\there"), QStringLiteral("  ")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(kVXErrBadArgument, SXNewCanvasDialog::checkCanvasName(name));
        AcceptingSeam seam;
        // The capture starts before the dialog exists, so that whatever the dialog logs during the
        // run is counted.
        scalora_test::LogCapture log;
        SXNewCanvasDialog d;
        child<QLineEdit>(&d, "mNameEdit")->setText(name);
        EXPECT_EQ(QDialog::Rejected, d.exec());
        EXPECT_EQ(d.location(), nullptr);
        EXPECT_EQ(1, seam.countMessages(QStringLiteral("canvas name")));
        EXPECT_EQ(1, log.count("1005"));
        // The folder is shared by all the names, so it must still be empty after each of them.
        EXPECT_TRUE(QDir(browse.folder).entryList(QDir::Files).isEmpty());
    }
    // A dot or a blank inside a name is allowed; only the forms listed above are refused.
    EXPECT_EQ(0, SXNewCanvasDialog::checkCanvasName(QStringLiteral("Poster v1.2")));

    // The folder disappears while the dialog is open.
    AcceptingSeam seam;
    // The folder is removed when the form is answered, after the check that comes before the form
    // is shown. The failure therefore comes from the save itself.
    seam.beforeAnswer = [&] { QDir(browse.folder).removeRecursively(); };
    SXNewCanvasDialog d;
    // The seam accepted the form, yet exec() must report a rejection because no file was written.
    EXPECT_EQ(QDialog::Rejected, d.exec());
    EXPECT_EQ(d.location(), nullptr);
    EXPECT_EQ(1, seam.countMessages(QStringLiteral("The canvas could not be saved because of error")));
}

TEST(NewCanvasDialog, AnExistingFileIsNeverTouched) {
    const QString folder = freshFolder(QStringLiteral("canvas-unique"));
    const QDir dir(folder);
    for (const char* taken : {"Art.vxphoto", "Art 1.vxphoto"}) {
        QFile f(dir.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is a marker and not a document, so that overwriting either file would show
        // when they are read again below.
        f.write("keep");
    }
    // The plain name is tried first, then numbers from 1 upwards until one is free: "Art" and "Art
    // 1" are taken, which leaves "Art 2".
    EXPECT_EQ(SXNewCanvasDialog::uniqueCanvasPath(folder, QStringLiteral("Art")),
              dir.filePath("Art 2.vxphoto"));
    EXPECT_EQ(SXNewCanvasDialog::uniqueCanvasPath(folder, QStringLiteral("New")),
              dir.filePath("New.vxphoto"));

    Browse browse;
    browse.folder = folder;
    AcceptingSeam seam;
    SXNewCanvasDialog d;
    child<QLineEdit>(&d, "mNameEdit")->setText(QStringLiteral("Art"));
    ASSERT_EQ(QDialog::Accepted, d.exec());
    ASSERT_TRUE(d.location());
    EXPECT_EQ(d.location()->path().toString(), dir.filePath("Art 2.vxphoto"));
    for (const char* taken : {"Art.vxphoto", "Art 1.vxphoto"}) {
        QFile f(dir.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep"));
    }
    // The caller takes over the reference and has to release it; from then on the dialog has no
    // location to return.
    VXPhotoLocation* taken = d.takeLocation();
    EXPECT_EQ(d.location(), nullptr);
    taken->Release();
}

// --- Canvas size -------------------------------------------------------------------------

struct CanvasSizeTest : ::testing::Test {
    // The unit is kept in settings shared by all tests, and an accepted dialog changes it. Setting
    // it to 0, which opens in pixels, before and after each test keeps the tests independent of
    // their order.
    void SetUp() override { SXSettings::sharedInstance()->setCanvasSizeUnit(0); }
    void TearDown() override { SXSettings::sharedInstance()->setCanvasSizeUnit(0); }
};

TEST_F(CanvasSizeTest, LockProportionsKeepsTheStartingAspect) {
    struct Row {
        bool lock;
        const char* field;
        const char* typed;
        QSize expected;
    };
    // The document is 4000 x 3000, an aspect of 4:3. With the lock, a width of 4001 gives a height
    // of 3000.75, which rounds to 3001; without it the other side keeps its starting value.
    const Row rows[] = {
        {true, "mWidthEdit", "2000", QSize(2000, 1500)},   {true, "mHeightEdit", "1500", QSize(2000, 1500)},
        {true, "mWidthEdit", "4001", QSize(4001, 3001)},   {false, "mWidthEdit", "2000", QSize(2000, 3000)},
        {false, "mHeightEdit", "1000", QSize(4000, 1000)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " " + r.typed);
        Doc doc(4000, 3000, kVXDensityUnitInch, 300);
        // With no canvas rectangle passed, the dialog starts from the document's own size.
        SXCanvasSizeDialog d(nullptr, doc.doc, nullptr);
        EXPECT_TRUE(child<QCheckBox>(&d, "mLockProportionsCheckbox")->isChecked());
        child<QCheckBox>(&d, "mLockProportionsCheckbox")->setChecked(r.lock);
        typeInto(child<TessolDoubleLineEdit>(&d, r.field), QString::fromLatin1(r.typed));
        EXPECT_EQ(d.canvasSize(), r.expected);
    }
}

TEST_F(CanvasSizeTest, UnitsShowTheSizeAndComeFromTheSettings) {
    struct Row {
        int stored; // "CanvasSizeUnit"
        char shown;
        double width, height;
    };
    // 4000 x 3000 pixels at 300 per inch; unset or unknown units open in pixels.
    const Row rows[] = {
        {0, SXSizeUnitComboBox::kPixels, 4000, 3000}, {7, SXSizeUnitComboBox::kPixels, 4000, 3000},
        {1, SXSizeUnitComboBox::kInches, 13.33, 10},  {2, SXSizeUnitComboBox::kCentimeters, 33.87, 25.4},
        {3, SXSizeUnitComboBox::kPixels, 4000, 3000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // Stored before the dialog is built, because the dialog takes its starting unit from here.
        SXSettings::sharedInstance()->setCanvasSizeUnit(r.stored);
        Doc doc(4000, 3000, kVXDensityUnitInch, 300);
        SXCanvasSizeDialog d(nullptr, doc.doc, nullptr);
        EXPECT_EQ(child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox")->sizeUnit(), r.shown);
        EXPECT_EQ(child<SXSizeUnitComboBox>(&d, "mHeightSizeUnitComboBox")->sizeUnit(), r.shown);
        // 4000 pixels / 300 are 13.333 inches, and times 2.54 that makes 33.867 cm; the table's
        // two-decimal figures lie within the tolerance.
        EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mWidthEdit")->value(), r.width, 0.005);
        EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mHeightEdit")->value(), r.height, 0.005);
    }
    // An accepted run remembers the width's unit.
    Doc doc(4000, 3000, kVXDensityUnitInch, 300);
    SXCanvasSizeDialog d(nullptr, doc.doc, nullptr);
    // The unit is changed through the height's combo box, which must carry the width's along,
    // since the width's is the one remembered.
    child<SXSizeUnitComboBox>(&d, "mHeightSizeUnitComboBox")->setSizeUnit(SXSizeUnitComboBox::kCentimeters);
    EXPECT_EQ(child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox")->sizeUnit(),
              SXSizeUnitComboBox::kCentimeters);
    AcceptingSeam seam;
    EXPECT_EQ(QDialog::Accepted, d.exec());
    // The last pass of the loop left 3 in the settings, so finding centimetres here shows that
    // exec() stored the unit.
    EXPECT_EQ(SXSettings::sharedInstance()->canvasSizeUnit(), SXSizeUnitComboBox::kCentimeters);
}

TEST_F(CanvasSizeTest, ResolutionChangesThePixelsOnlyForPrintedUnits) {
    struct Row {
        char unit;
        char densityUnit;
        const char* typed;
        QSize expected;
        double perInch;
    };
    // In inches or centimetres the printed size stays, so half the resolution gives half the
    // pixels, 4000 to 2000. In pixels the count stays and only the density changes. 236.22 per
    // centimetre is 599.9988 per inch, which makes 13.333 inches 7999.98 pixels, rounded to 8000.
    const Row rows[] = {
        {SXSizeUnitComboBox::kCentimeters, SXDensityUnitComboBox::kPerInch, "150", QSize(2000, 1500), 150},
        {SXSizeUnitComboBox::kInches, SXDensityUnitComboBox::kPerInch, "150", QSize(2000, 1500), 150},
        {SXSizeUnitComboBox::kPixels, SXDensityUnitComboBox::kPerInch, "150", QSize(4000, 3000), 150},
        {SXSizeUnitComboBox::kInches, SXDensityUnitComboBox::kPerCentimeter, "236.22", QSize(8000, 6000),
         236.22 * 2.54},
    };
    for (const Row& r : rows) {
        // The unit is a small number held in a char; adding '0' turns it into a printable digit
        // for the trace.
        SCOPED_TRACE(std::string(1, char('0' + r.unit)) + " " + r.typed);
        Doc doc(4000, 3000, kVXDensityUnitInch, 300);
        SXCanvasSizeDialog d(nullptr, doc.doc, nullptr);
        // Both units are set before the resolution is typed: the size unit decides whether the
        // pixels follow, and the density unit how the number is read.
        child<SXSizeUnitComboBox>(&d, "mWidthSizeUnitComboBox")->setSizeUnit(r.unit);
        child<SXDensityUnitComboBox>(&d, "mResolutionComboBox")->setDensityUnit(r.densityUnit);
        EXPECT_EQ(d.densityUnit(), r.densityUnit);
        typeInto(child<TessolDoubleLineEdit>(&d, "mResolutionEdit"), QString::fromLatin1(r.typed));
        EXPECT_EQ(d.canvasSize(), r.expected);
        EXPECT_NEAR(d.resolution(), r.perInch, 1e-9);
    }
}

TEST_F(CanvasSizeTest, BothFormsKeepTheirFiguresToTheBit) {
    // What the two forms have always computed, pinned exactly. A length is
    // typed in a unit (3.3 inches, 7.77 cm or 1234.5678 pixels): the new-file
    // form holds it as pixels; the canvas-size dialog holds single-precision
    // pixels and shows them again in inches. Then 1234.5678 pixels are
    // shown in that unit (the canvas-size dialog shows whole pixels).
    struct Row {
        double perInch;
        char unit;
        // The pixels held after the length is typed, then what the width field shows for 1234.5678
        // pixels in the row's unit.
        double newFilePixels, newFileShown;
        // The typed length shown again in inches, then 1234.5678 pixels shown in the row's unit,
        // both after passing through single precision.
        double canvasInches, canvasShown;
    };
    constexpr char in = SXSizeUnitComboBox::kInches, cm = SXSizeUnitComboBox::kCentimeters,
                   px = SXSizeUnitComboBox::kPixels;
    const double perCm = 118.11 * 2.54; // 118.11 per centimetre
    // Hexadecimal literals give a double exactly, with no rounding from decimal. For example
    // 0x1.efp+9 is 990, the pixels of 3.3 inches at 300 per inch, and 0x1.348p+10 is 1234, what
    // the canvas-size dialog shows for 1234.5678 pixels.
    const Row rows[] = {
        {71.3, in, 0x1.d6947ae147ae1p+7, 0x1.150ab78116524p+4, 0x1.a666659c2f64fp+1, 0x1.150ab6c12abap+4},
        {71.3, cm, 0x1.b438a47c2b8a4p+7, 0x1.5fd7d9b0bda0dp+5, 0x1.878f1dcd03f31p+1, 0x1.5fd7d8bd0080bp+5},
        {71.3, px, 0x1.34a456d5cfaadp+10, 0x1.34a456d5cfaadp+10, 0x1.150ab6c12abap+4, 0x1.348p+10},
        {300, in, 0x1.efp+9, 0x1.075fdcdf69878p+2, 0x1.a666666666666p+1, 0x1.075fdc28f5c29p+2},
        {300, cm, 0x1.cadbb76eddbb7p+9, 0x1.4e7c4e44b18aep+3, 0x1.878f1eb851eb8p+1, 0x1.4e7c4d5cfaacep+3},
        {300, px, 0x1.34a456d5cfaadp+10, 0x1.34a456d5cfaadp+10, 0x1.075fdc28f5c29p+2, 0x1.348p+10},
        {perCm, in, 0x1.eeffbf1e8e607p+9, 0x1.075fff64cf792p+2, 0x1.a6666726c775p+1, 0x1.075ffeae5b9c4p+2},
        {perCm, cm, 0x1.cadb7b4a2339ap+9, 0x1.4e7c7a1c30737p+3, 0x1.878f1ed7a978dp+1, 0x1.4e7c793479771p+3},
        {perCm, px, 0x1.34a456d5cfaadp+10, 0x1.34a456d5cfaadp+10, 0x1.075ffeae5b9c4p+2, 0x1.348p+10},
    };
    const auto typed = [](char unit) {
        return unit == SXSizeUnitComboBox::kInches        ? 3.3
               : unit == SXSizeUnitComboBox::kCentimeters ? 7.77
                                                          : 1234.5678;
    };
    const auto width = [](QWidget* form) { return child<TessolDoubleLineEdit>(form, "mWidthEdit")->value(); };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.perInch << " per inch, unit " << int(r.unit));
        SXNewFileDialog form;
        child<SXDensityUnitComboBox>(&form, "mResolutionComboBox")
            ->setDensityUnit(SXDensityUnitComboBox::kPerInch);
        // The handlers are called directly instead of typing into the fields, so that the figures
        // arrive as full doubles and are not first rounded by a field's text.
        form.onResolutionChanged(r.perInch);
        auto* formUnits = child<SXSizeUnitComboBox>(&form, "mWidthSizeUnitComboBox");
        formUnits->setSizeUnit(r.unit);
        form.onWidthChanged(typed(r.unit));
        // EXPECT_DOUBLE_EQ accepts values up to four units in the last place apart, which is too
        // loose for figures pinned to the bit.
        EXPECT_TRUE(samebits::same(form.pixelSize().width(), r.newFilePixels));
        // The form has to be in pixels when 1234.5678 arrives, or the number would be taken as a
        // length in the row's unit. showSizeInUnit() then fills the field that is read back.
        formUnits->setSizeUnit(SXSizeUnitComboBox::kPixels);
        form.onWidthChanged(1234.5678);
        form.showSizeInUnit(r.unit);
        EXPECT_TRUE(samebits::same(width(&form), r.newFileShown));

        // This dialog gets the resolution from the document's density, so no resolution handler is
        // called for it.
        Doc doc(4000, 3000, kVXDensityUnitInch, r.perInch);
        SXCanvasSizeDialog canvas(nullptr, doc.doc, nullptr);
        auto* canvasUnits = child<SXSizeUnitComboBox>(&canvas, "mWidthSizeUnitComboBox");
        canvasUnits->setSizeUnit(r.unit);
        canvas.onWidthChanged(typed(r.unit));
        canvas.showSizeInUnit(SXSizeUnitComboBox::kInches);
        EXPECT_TRUE(samebits::same(width(&canvas), r.canvasInches));
        canvasUnits->setSizeUnit(SXSizeUnitComboBox::kPixels);
        // The value is rounded to single precision before it is passed, matching the precision in
        // which this dialog holds its pixels.
        canvas.onWidthChanged(double(1234.5678f));
        canvas.showSizeInUnit(r.unit);
        EXPECT_TRUE(samebits::same(width(&canvas), r.canvasShown));
    }
}

TEST_F(CanvasSizeTest, DocumentDensityGivesTheResolution) {
    struct Row {
        int32_t unit;
        double density;
        double perInch;
        char densityUnit;
    };
    // A unit the document library does not name counts as 72 per inch.
    const Row rows[] = {
        {kVXDensityUnitInch, 240, 240, SXDensityUnitComboBox::kPerInch},
        {kVXDensityUnitCentimeter, 118.11, 118.11 * 2.54, SXDensityUnitComboBox::kPerCentimeter},
        {kVXDensityUnitNone, 1, 72, SXDensityUnitComboBox::kPerInch},
        {5, 300, 72, SXDensityUnitComboBox::kPerInch},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.unit);
        // In inches the width field depends on the resolution, so the last check can see it; in
        // pixels it would show 720 for every row.
        SXSettings::sharedInstance()->setCanvasSizeUnit(SXSizeUnitComboBox::kInches);
        Doc doc(720, 360, r.unit, r.density);
        SXCanvasSizeDialog d(nullptr, doc.doc, nullptr);
        EXPECT_NEAR(d.resolution(), r.perInch, 1e-9);
        EXPECT_EQ(d.densityUnit(), r.densityUnit);
        // 720 pixels are 3 inches at 240 per inch and 10 inches at the assumed 72, whatever
        // density number came with the unnamed unit.
        EXPECT_NEAR(child<TessolDoubleLineEdit>(&d, "mWidthEdit")->value(), 720 / r.perInch, 0.005);
    }
}

TEST_F(CanvasSizeTest, ApplyIsEnabledOnlyWhileTheSizeDiffers) {
    // The fractional sides are rounded to 1000 x 800, and that rounded size is what later sizes
    // are compared with.
    const VXRectF canvas{0, 0, 1000.4f, 800.2f};
    Doc doc(4000, 3000, kVXDensityUnitInch, 300);
    SXCanvasSizeDialog d(nullptr, doc.doc, &canvas);
    auto* apply = child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok);
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    EXPECT_EQ(d.canvasSize(), QSize(1000, 800));
    EXPECT_FALSE(apply->isEnabled());
    maybeShot(&d, "canvas-size.png");
    // Without the lock the height stays at 800 while widths are typed, so the width alone decides
    // whether the size differs.
    child<QCheckBox>(&d, "mLockProportionsCheckbox")->setChecked(false);
    auto* width = child<TessolDoubleLineEdit>(&d, "mWidthEdit");
    // 1000.3 rounds to the starting 1000 and leaves the button disabled, 1001 enables it, and
    // going back to 1000 disables it again.
    const struct {
        const char* typed;
        bool enabled;
    } steps[] = {{"1000.3", false}, {"1001", true}, {"1000", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        typeInto(width, QString::fromLatin1(s.typed));
        EXPECT_EQ(apply->isEnabled(), s.enabled);
    }
    // Reset goes back to the document's own size, not the canvas.
    d.onResetButtonPressed();
    EXPECT_EQ(d.canvasSize(), QSize(4000, 3000));
    // 4000 x 3000 differs from the 1000 x 800 canvas the dialog opened with, so a reset can itself
    // be applied.
    EXPECT_TRUE(apply->isEnabled());
}

TEST_F(CanvasSizeTest, WithoutADocumentNothingIsRead) {
    // The capture has to come before the dialog, because the constructor already logs the failure.
    scalora_test::LogCapture log;
    SXCanvasSizeDialog d(nullptr, nullptr, nullptr);
    EXPECT_EQ(1, log.count("SXCanvasSizeDialog::initialize()"));
    // Calling initialize() again still finds no document and returns the error code.
    EXPECT_EQ(kVXErrBadArgument, d.initialize());
    d.onResetButtonPressed(); // nothing to reset to
    // The size was never filled in, so it stays zero even after a reset.
    EXPECT_EQ(d.canvasSize(), QSize(0, 0));
}
