// The main window's document services in one process, on real files: saves
// in every format with the large-photo rule, the "Save Error" loop, JPEG
// quality, closing with the save prompt, the documents the document manager
// hands over, opening lists and drops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "sxmainwindowfiles.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// The application is created on the first call and never deleted, so widgets in any test can rely
// on it. QApplication keeps references to argc and argv for its whole life, which is why they are
// static and not locals of a caller.
QApplication* app() {
    static int argc = 1;
    static char name[] = "sx_mainwindowfiles_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

using docmgrtest::freshFolder;

// Photos are written at 48 by 32 pixels, far below the large-photo limits, so a test that needs a
// large document has to widen it after opening.
VXResult writePhoto(const QString& path, int32_t type) {
    return docmgrtest::writePhoto(path, type, 48, 32);
}

// Judges a file by its first bytes and not by its extension, so a JPEG written under a .png name
// would be caught. Returns -1 when the file cannot be opened, which matches no type in the tables
// below.
int32_t typeOfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = f.read(64);
    return VXImageFormatGetTypeFromData(head.constData(), size_t(head.size()));
}

// What the dialogs were asked and how they are answered: message boxes by
// button text, save dialogs by "path|filter". Empty lists give the headless
// answers (a cancel).
struct Dialogs {
    // Both lists are queues: an answer is taken from the front when a dialog asks for it. A test
    // can therefore append more answers halfway through and they will line up with the next
    // dialogs.
    QStringList buttons, saves;
    QList<TessolDialogRequest> asked;
    QList<TessolFileDialogRequest> saveDialogs;
    // Both responders capture this object, so it has to stay where it was built until the
    // destructor removes them. A copy would still have its answers taken from the original, and
    // its destruction would switch the responders off for both.
    Dialogs() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            // Recorded before the answer is chosen, so the count in asked includes boxes that
            // found the queue empty and got the default cancel.
            asked << r;
            const QString text = buttons.isEmpty() ? QStringLiteral("Cancel") : buttons.takeFirst();
            // Custom buttons are tried first because the same word can be either kind. In the
            // "Save Error" box "Cancel" is the custom button at index 2 and gets that button's
            // answer; in the save prompt, when it is no custom button, it falls through to the
            // standard answers.
            const int custom = r.customButtons.indexOf(text);
            if (custom >= 0) return TessolDialogSeam::customButtonAnswer(custom);
            if (text == "Save") return int(QMessageBox::Save);
            if (text == "Discard") return int(QMessageBox::Discard);
            if (text == "Yes") return int(QMessageBox::Yes);
            if (text == "No") return int(QMessageBox::No);
            if (text == "OK") return int(QMessageBox::Ok);
            // Reached by "Cancel" when it is no custom button, and by a text the box does not
            // know. The box's own escape button is preferred; without one the standard Cancel is
            // returned.
            return r.customEscape >= 0 ? TessolDialogSeam::customButtonAnswer(r.customEscape)
                                       : int(QMessageBox::Cancel);
        });
        TessolDialogSeam::setFileResponder([this](const TessolFileDialogRequest& r, QString* selected) {
            saveDialogs << r;
            // An empty queue cancels the dialog. An entry that is itself an empty string also
            // gives an empty path, but uses up its place in the queue, which lets a test cancel
            // one dialog and answer the following one.
            if (saves.isEmpty()) return QString();
            const QStringList parts = saves.takeFirst().split('|');
            // The filter is written back only when the entry has a "|" part. Otherwise *selected
            // keeps what the caller put there, as when a user types a name and leaves the filter
            // alone.
            if (parts.size() > 1) *selected = parts[1];
            return parts[0];
        });
    }
    // Empty functions replace the responders, so no later dialog calls into a destroyed object.
    // When Dialogs are declared inside a loop, this runs at the end of each pass, before the next
    // pass installs its own.
    ~Dialogs() {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setFileResponder({});
    }
    // Counts boxes by exact title, which separates "Save Error" boxes from the prompts and
    // warnings recorded in the same list.
    int titled(const QString& title) const {
        int n = 0;
        for (const auto& r : asked)
            n += r.title == title;
        return n;
    }
};

// The window's services over a plain widget, the document manager emptied
// before and after.
struct Fixture {
    // Members are initialised in the order they are declared, so this line has to stay above
    // window: a QWidget cannot be constructed before the QApplication exists. The comma expression
    // calls app() and yields true.
    bool appReady = (app(), true); // before the widget below
    QWidget window;
    SXMainWindowFiles* files;
    // The document manager and the settings are shared by all tests in the process, so what an
    // earlier test left there is cleared first. The fixed quality of 85 lets JPEG saves run
    // without a quality dialog, and the emptied quick-export values keep one test's last folder
    // and type out of the next.
    Fixture() {
        app();
        SXDocMgr::instance()->removeAllDocs();
        files = new SXMainWindowFiles(&window);
        SXDocMgr::instance()->setWindow(files);
        files->setQualityAsker([](QWidget*) { return 85; });
        SXSettings::sharedInstance()->setLastQuickExportDir(QString());
        SXSettings::sharedInstance()->setLastQuickExportFileType(0);
    }
    // The body of a destructor runs before the members are destroyed, so the documents go and the
    // manager lets go of files while the window still exists.
    ~Fixture() {
        SXDocMgr::instance()->removeAllDocs();
        SXDocMgr::instance()->setWindow(nullptr);
    }
    // Opens photos as themselves (no edit-options question).
    int open(const QStringList& paths, int32_t action = SXDocEditOptions::kActionEditOriginal) {
        SXOpenInfo info;
        docmgrtest::fillRequest(info, paths, action);
        // The tests compare this result with the number of photos they expect to open, for example
        // 3 after passing three paths.
        return SXDocMgr::instance()->loadDocs(info);
    }
    // Asks the manager at every call, so the answer changes after an open or a close. A test that
    // needs the same document later keeps the pointer itself.
    SXDoc* target() { return SXDocMgr::instance()->targetDocument(); }
};

// These texts are compared whole with the lists the save dialog is given, and are also handed back
// as the chosen filter, so a change of wording in the dialogs has to be made here too.
const char* kPSDFilter = "Photoshop (*.psd)";
const char* kPSBFilter = "Photoshop Large Document (*.psb)";
const char* kTIFFFilter = "Tiff (*.tif *.tiff)";
const char* kJPEGFilter = "Jpeg (*.jpg *.jpeg)";
const char* kPNGFilter = "PNG (*.png)";

} // namespace

// The rows show the order of the decision. A known extension wins, in upper or lower case; a path
// without one takes the type of the filter; what remains becomes 4, the PSD type. "/a/b.gif" with
// the PNG filter gives 4 and not 8, because an unknown extension does not fall back to the filter.
TEST(SXMainWindowFiles, FileTypesAndTheLargePhotoRule) {
    struct {
        const char* path;
        const char* filter;
        int32_t type;
    } rows[] = {{"/a/b.psd", "", 4},      {"/a/b.PSB", "", 7},         {"/a/b.jpg", "", 2},
                {"/a/b.JPEG", "", 2},     {"/a/b.tif", "", 3},         {"/a/b.tiff", "", 3},
                {"/a/b.png", "", 8},      {"/a/b.gif", kPNGFilter, 4}, {"/a/b", kPNGFilter, 8},
                {"/a/b", kJPEGFilter, 2}, {"/a/b", kTIFFFilter, 3},    {"/a/b", kPSBFilter, 7},
                {"/a/b", kPSDFilter, 4},  {"/a/b", "Other (*.x)", 4}};
    for (const auto& r : rows)
        EXPECT_EQ(SXMainWindowFiles::fileTypeForPath(r.path, r.filter), r.type) << r.path << " " << r.filter;
    // The byte limit is 2^31 less a margin of 20480: exactly 2147463168 bytes is still not large,
    // one byte more is. Either side over 30,000 is enough by itself, even with a byte count of 0,
    // while 30,000 by 30,000 passes.
    struct {
        uint64_t bytes;
        int32_t w, h;
        bool large;
    } sizes[] = {{2147483648ull - 20480, 100, 100, false},
                 {2147483648ull - 20479, 100, 100, true},
                 {0, 30000, 30000, false},
                 {0, 30001, 1, true},
                 {0, 1, 30001, true}};
    for (const auto& s : sizes)
        EXPECT_EQ(SXMainWindowFiles::isLargeDocument(s.bytes, s.w, s.h), s.large) << s.bytes << " " << s.w;
}

TEST(SXMainWindowFiles, SaveAsWritesEachFormatWithItsExtension) {
    Fixture f;
    const QString dir = freshFolder("saveas");
    const QString source = dir + "/photo.jpg";
    ASSERT_EQ(0, writePhoto(source, kVXImageFormatJPEG));
    ASSERT_EQ(1, f.open({source}));
    // "out6." checks that a trailing dot is not doubled: the result is "out6.psd" and not
    // "out6..psd". "out3" shows that the TIFF filter, which lists two extensions, adds the first
    // one.
    struct {
        const char* filter;
        const char* typed;    // what the user typed
        const char* expected; // the file that appears
        int32_t type;
    } rows[] = {{kPSDFilter, "out1", "out1.psd", 4},    {kPSBFilter, "out2", "out2.psb", 7},
                {kTIFFFilter, "out3", "out3.tif", 3},   {kJPEGFilter, "out4", "out4.jpg", 2},
                {kPNGFilter, "out5", "out5.png", 8},    {kPSDFilter, "out6.", "out6.psd", 4},
                {kPNGFilter, "out7.tif", "out7.tif", 3}}; // a typed extension wins over the filter
    for (const auto& r : rows) {
        // A new recorder for each row, so the checks for exactly one save dialog and no message
        // box count this row alone.
        Dialogs d;
        d.saves << dir + "/" + r.typed + "|" + r.filter;
        SXDoc* doc = f.target();
        doc->setDocumentPath(VXQtPath(source)); // each row saves the JPEG anew
        // State 1 marks the document as modified; isModified() is true after it in the tests
        // below. A successful save changes path and state, so both are set again for each row.
        doc->setDocState(1);
        SXDocSaveOptions options;
        options.askForLocation = true;
        options.saveAsNewFile = true;
        EXPECT_EQ(0, f.files->saveDocWithRetry(doc, options)) << r.expected;
        const QString written = dir + "/" + r.expected;
        EXPECT_TRUE(QFileInfo::exists(written)) << r.expected;
        EXPECT_EQ(typeOfFile(written), r.type) << r.expected;
        // The options come back changed: the save stores the type it settled on here, just as
        // other tests read quality and nothingWritten from the same object afterwards.
        EXPECT_EQ(options.fileType, r.type);
        EXPECT_EQ(doc->path().toString().toStdString(), written.toStdString());
        EXPECT_EQ(d.saveDialogs.size(), 1);
        EXPECT_EQ(d.saveDialogs[0].caption, "Save Photo");
        // A small photo offers PSD first; a JPEG's layers need no warning.
        EXPECT_EQ(d.saveDialogs[0].filters.first(), kPSDFilter);
        EXPECT_EQ(d.asked.size(), 0);
        // A successful save as leaves its type and folder in the settings. The large-document test
        // below covers the case where the type is left alone.
        EXPECT_EQ(SXSettings::sharedInstance()->lastQuickExportFileType(), r.type);
        EXPECT_EQ(SXSettings::sharedInstance()->lastQuickExportDir(), dir);
    }
}

TEST(SXMainWindowFiles, ALargePsdIsSwitchedToPsbAndItsTypeIsNotRemembered) {
    Fixture f;
    const QString dir = freshFolder("large");
    const QString source = dir + "/wide.psd";
    // A PSD cannot hold a side over 30,000 pixels, so the opened document is
    // widened (as an edit would) before it is saved.
    ASSERT_EQ(0, writePhoto(source, kVXImageFormatPSD));
    ASSERT_EQ(1, f.open({source}));
    // The width is one pixel over the limit and the height only 32, so the document counts as
    // large by its side and not by its byte count, and the test needs no huge file.
    VXDocSetBounds(f.target()->document(), VXRect{0, 0, 30001, 32});
    // A marker value: the JPEG type 2 is neither the PSD type 4 nor the PSB type 7, so finding 2
    // at the end proves that this save stored no type of its own.
    SXSettings::sharedInstance()->setLastQuickExportFileType(2);
    Dialogs d;
    d.buttons << "OK";
    d.saves << dir + "/wide-saved"; // typed without an extension; the dialog's filter stays PSB
    SXDoc* doc = f.target();
    doc->setDocState(1);
    // The default options do not ask for a location, so the save dialog checked below can only
    // come from the switch to the large format. That switch has to ask, since the document's own
    // .psd name no longer fits.
    SXDocSaveOptions options = SXDocMgr::instance()->defaultSaveOptions(doc); // nothing asked by default
    ASSERT_FALSE(options.askForLocation);
    EXPECT_EQ(0, f.files->saveDocWithRetry(doc, options));
    ASSERT_EQ(d.asked.size(), 1);
    EXPECT_TRUE(d.asked[0].text.startsWith("The photo to be saved is larger than 2GB"));
    ASSERT_EQ(d.saveDialogs.size(), 1);
    EXPECT_EQ(d.saveDialogs[0].filters.first(), kPSBFilter);
    EXPECT_FALSE(d.saveDialogs[0].filters.contains(kPSDFilter));
    EXPECT_EQ(d.saveDialogs[0].selectedFilter, kPSBFilter);
    EXPECT_EQ(d.saveDialogs[0].directory, dir + "/wide"); // suggested "wide.psb" without its extension
    // The name was typed without an extension and without choosing a filter, so ".psb" comes from
    // the filter the dialog had selected beforehand. The bytes are checked too, as the extension
    // alone would not show the format.
    EXPECT_EQ(typeOfFile(dir + "/wide-saved.psb"), kVXImageFormatPSB);
    EXPECT_EQ(SXSettings::sharedInstance()->lastQuickExportFileType(), 2);
}

TEST(SXMainWindowFiles, LayersWarningCancelAsksForANameAgain) {
    Fixture f;
    const QString dir = freshFolder("layers");
    ASSERT_EQ(0, writePhoto(dir + "/layered.psd", kVXImageFormatPSD));
    ASSERT_EQ(1, f.open({dir + "/layered.psd"}));
    Dialogs d;
    // The run goes: name dialog, layers warning answered Cancel, name dialog again, warning
    // answered OK, file written. That gives two message boxes and two save dialogs, and both
    // queues are used up exactly.
    d.buttons << "Cancel"
              << "OK";
    d.saves << dir + "/flat|" + kJPEGFilter << dir + "/flat|" + kJPEGFilter;
    SXDocSaveOptions options;
    options.askForLocation = true;
    options.saveAsNewFile = true;
    f.target()->setDocState(1);
    EXPECT_EQ(0, f.files->saveDocWithRetry(f.target(), options));
    ASSERT_EQ(d.asked.size(), 2);
    EXPECT_EQ(d.asked[0].text, "The layers in this exported document will be lost.");
    EXPECT_EQ(d.saveDialogs.size(), 2);
    // The second dialog makes the same suggestion as the first, so declining the warning has not
    // altered the document's path or taken over the name typed the first time.
    EXPECT_EQ(d.saveDialogs[1].directory, d.saveDialogs[0].directory);
    EXPECT_EQ(typeOfFile(dir + "/flat.jpg"), kVXImageFormatJPEG);
}

TEST(SXMainWindowFiles, JpegQualityCancelledOrZeroWritesNothingAndIsACancel) {
    Fixture f;
    const QString dir = freshFolder("quality");
    ASSERT_EQ(0, writePhoto(dir + "/photo.tif", kVXImageFormatTIFF));
    ASSERT_EQ(1, f.open({dir + "/photo.tif"}));
    // Quality -1 and 0 both end as a cancel, while 1 is already a usable quality and writes the
    // file. The row with 1 guards the border between the two.
    struct {
        int32_t quality;
        VXResult result;
        bool written;
    } rows[] = {{-1, kVXErrCancelled, false}, {0, kVXErrCancelled, false}, {1, 0, true}, {90, 0, true}};
    int n = 0;
    for (const auto& r : rows) {
        Dialogs d;
        // Every row gets its own name, q1.jpg to q4.jpg, so a file written by one row cannot
        // satisfy or spoil the existence check of another.
        const QString out = dir + QString("/q%1.jpg").arg(++n);
        d.saves << out + "|" + kJPEGFilter;
        // The row is captured by reference and the asker stays installed after this pass, so it
        // must be replaced before a save is made outside the pass. The next pass does so, and
        // nothing is saved after the loop.
        f.files->setQualityAsker([&](QWidget*) { return r.quality; });
        f.target()->setDocState(1);
        const QString before = f.target()->path().toString();
        SXDocSaveOptions options;
        options.askForLocation = true;
        options.saveAsNewFile = true;
        EXPECT_EQ(f.files->saveDocWithRetry(f.target(), options), r.result) << r.quality;
        EXPECT_EQ(QFileInfo::exists(out), r.written) << r.quality;
        EXPECT_EQ(options.nothingWritten, !r.written) << r.quality;
        if (!r.written) {
            // A cancel at this point comes after a new name was already chosen, so the path must
            // still be the old one, the document still modified, and no temporary file left in the
            // folder. QDir::Hidden is needed to see names that begin with a dot.
            EXPECT_EQ(f.target()->path().toString(), before);
            EXPECT_TRUE(f.target()->isModified());
            EXPECT_EQ(d.titled("Save Error"), 0); // a cancel is not an error
            EXPECT_TRUE(QDir(dir).entryList({"*.tmp*", ".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
        } else {
            EXPECT_EQ(options.quality, r.quality);
        }
    }
}

namespace {

// A folder the process cannot write into. Permissions do not stop root, so
// then a folder path that runs through a plain file is used.
QString unwritableFolder(const QString& base) {
    // The probe file decides which way is used. If it cannot be created, the read-only folder does
    // its job and is returned. If it can, the permissions are put back and the path of a plain
    // file is returned: nothing can be created below "blocker", because it is not a folder.
    const QString dir = freshFolder(base);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir + "/probe");
    if (!probe.open(QIODevice::WriteOnly)) return dir;
    probe.close();
    probe.remove();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile blocker(dir + "/blocker");
    blocker.open(QIODevice::WriteOnly);
    return dir + "/blocker";
}

} // namespace

TEST(SXMainWindowFiles, ASaveIntoAnUnwritableFolderGoesThroughSaveErrorAndItsAnswers) {
    Fixture f;
    const QString dir = freshFolder("saveerror");
    const QString bad = unwritableFolder("saveerror-locked");
    ASSERT_EQ(0, writePhoto(dir + "/photo.jpg", kVXImageFormatJPEG));
    ASSERT_EQ(1, f.open({dir + "/photo.jpg"}));
    // A retry tries the same unwritable place and so brings a second box. In the third case the
    // empty entry cancels the save dialog, which leads back to the "Save Error" box and not out of
    // the save, hence two boxes. With "second.tif" the new extension also changes the format of a
    // document that was opened as a JPEG.
    struct Case {
        const char* name;
        QStringList buttons;
        QStringList saves; // after the first, failing name
        VXResult result;
        int errorBoxes;
        const char* written; // the file that exists afterwards, if any
    } cases[] = {
        {"cancel", {"Cancel"}, {}, kVXErrCancelled, 1, nullptr},
        {"retry then cancel", {"Retry", "Cancel"}, {}, kVXErrCancelled, 2, nullptr},
        {"save as, dialog cancelled, cancel", {"Save As", "Cancel"}, {""}, kVXErrCancelled, 2, nullptr},
        {"save as elsewhere", {"Save As"}, {dir + "/elsewhere.jpg"}, 0, 1, "elsewhere.jpg"},
        {"retry, then save as elsewhere", {"Retry", "Save As"}, {dir + "/second.tif"}, 0, 2, "second.tif"},
    };
    for (const Case& c : cases) {
        Dialogs d;
        d.buttons = c.buttons;
        // The plain save goes to the document's own (unwritable) place.
        SXDoc* doc = f.target();
        // The photo is opened from a writable folder and only its path is moved, since a file
        // could not be put into the locked place. This has to be repeated for each case, as a
        // successful Save As leaves the document pointing to the new file.
        doc->setDocumentPath(VXQtPath(bad + "/photo.jpg"));
        doc->setDocState(1);
        d.saves = c.saves;
        SXDocSaveOptions options;
        EXPECT_EQ(f.files->saveDocWithRetry(doc, options), c.result) << c.name;
        EXPECT_EQ(d.titled("Save Error"), c.errorBoxes) << c.name;
        for (const auto& r : d.asked)
            if (r.title == "Save Error") {
                // The order matters as well as the words, because a custom button is answered by
                // its index in this list.
                EXPECT_EQ(r.customButtons, (QStringList{"Retry", "Save As", "Cancel"}));
                EXPECT_TRUE(r.text.startsWith("The photo photo.jpg could not be saved because of error "))
                    << r.text.toStdString();
            }
        if (c.written) {
            EXPECT_TRUE(QFileInfo::exists(dir + "/" + c.written)) << c.name;
            EXPECT_EQ(doc->path().toString(), dir + "/" + c.written) << c.name;
        } else {
            EXPECT_TRUE(doc->isModified()) << c.name; // nothing was saved, nothing pretends it was
            EXPECT_EQ(doc->path().toString(), bad + "/photo.jpg") << c.name;
        }
    }
    // Gives write permission back so that the folder can be emptied or removed later. When the
    // path is the plain blocker file, this merely changes that file's permissions.
    QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SXMainWindowFiles, SavingOverALayeredFileWithUnreadGroupsSaysWhyAndKeepsTheFile) {
    Fixture f;
    // The fixture is found through this environment variable. Without it the assertion ends the
    // test before a path is built from a null pointer.
    const char* root = std::getenv("SCALORA_SOURCE_DIR");
    ASSERT_TRUE(root);
    const QString dir = freshFolder("unreadgroups");
    const QString original = dir + "/groups.psd";
    // The test saves over the file it opens, so it works on a copy and the fixture in the source
    // tree stays as it is.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(root) + "/tests/fixtures/images/gimp-rgb8.psd", original));
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_EQ(1, f.open({original}));
    SXDoc* doc = f.target();
    ASSERT_TRUE(doc);
    doc->setDocState(1);
    Dialogs d;
    // One "Cancel" is enough: the save over the original fails, the box explains why, and the
    // cancel ends the loop with kVXErrCancelled instead of the underlying error.
    d.buttons = QStringList{"Cancel"};
    SXDocSaveOptions options;
    EXPECT_EQ(f.files->saveDocWithRetry(doc, options), kVXErrCancelled);
    ASSERT_EQ(d.titled("Save Error"), 1);
    for (const auto& r : d.asked) {
        if (r.title == "Save Error") {
            EXPECT_TRUE(r.text.contains("saving over it would lose them. Use Save As"))
                << r.text.toStdString();
        }
    }
    // Comparing the whole content shows that the refusal comes before the file is touched. A check
    // of its type or existence would also pass for a file rewritten without its groups.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(doc->isModified());
}

TEST(SXMainWindowFiles, ClosingAModifiedDocumentPromptsAndOnlyGoesOnWhenTheWorkIsSafe) {
    Fixture f;
    const QString dir = freshFolder("close");
    const QString bad = unwritableFolder("close-locked");
    ASSERT_EQ(0, writePhoto(dir + "/photo.jpg", kVXImageFormatJPEG));
    // The reference bytes for all cases. The comparison depends on writePhoto giving identical
    // bytes each time, because every case writes the photo anew; a save encodes the JPEG again at
    // quality 85 and so gives different bytes.
    const QByteArray original = [&] {
        QFile file(dir + "/photo.jpg");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    struct Case {
        const char* name;
        QStringList buttons;
        bool unwritable;
        bool goesOn; // verifyWithUser's answer
        bool closed;
        bool fileChanged;
    } cases[] = {
        {"cancel keeps it", {"Cancel"}, false, false, false, false},
        {"discard closes it untouched", {"Discard"}, false, true, true, false},
        {"save writes and closes", {"Save"}, false, true, true, true},
        // The fault: "Cancel" in the "Save Error" box used to count as saved,
        // so the document was closed and the work lost.
        {"save fails, error box cancelled", {"Save", "Cancel"}, true, false, false, false},
    };
    for (const Case& c : cases) {
        QFile::remove(dir + "/photo.jpg");
        ASSERT_EQ(0, writePhoto(dir + "/photo.jpg", kVXImageFormatJPEG));
        ASSERT_EQ(1, f.open({dir + "/photo.jpg"}));
        Dialogs d;
        d.buttons = c.buttons;
        SXDoc* doc = f.target();
        doc->setDocState(1);
        // Done after opening, so the document is loaded normally and just its save fails. The
        // photo in the writable folder is then expected to be unchanged.
        if (c.unwritable) doc->setDocumentPath(VXQtPath(bad + "/photo.jpg"));
        EXPECT_EQ(f.files->verifyWithUser(), c.goesOn) << c.name;
        // The failing case shows two boxes, the save prompt and then "Save Error", so at least one
        // is required and the first must be the prompt.
        ASSERT_GE(d.asked.size(), 1);
        EXPECT_EQ(d.asked[0].text, "Do you want to save changes you made in the document \"photo.jpg\"?");
        EXPECT_EQ(d.asked[0].informativeText, "Your changes will be lost if you don't save them.");
        EXPECT_EQ(d.asked[0].defaultButton, QMessageBox::Save);
        EXPECT_EQ(SXDocMgr::instance()->docCount(), c.closed ? 0 : 1) << c.name;
        QFile file(dir + "/photo.jpg");
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(file.readAll() != original, c.fileChanged) << c.name;
        // The cases that end in a cancel leave their document open. Without this the next case
        // would start with it and its count would be one too high.
        SXDocMgr::instance()->removeAllDocs();
    }
    // A document without changes closes without a prompt.
    ASSERT_EQ(1, f.open({dir + "/photo.jpg"}));
    Dialogs d;
    EXPECT_TRUE(f.files->verifyWithUser());
    EXPECT_EQ(d.asked.size(), 0);
    EXPECT_EQ(SXDocMgr::instance()->docCount(), 0);
    QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SXMainWindowFiles, AQuitStopsAtTheFirstDocumentTheUserKeeps) {
    Fixture f;
    const QString dir = freshFolder("quit");
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << dir + QString("/p%1.jpg").arg(i);
        ASSERT_EQ(0, writePhoto(photos.last(), kVXImageFormatJPEG));
    }
    ASSERT_EQ(3, f.open(photos));
    // All three documents are marked as modified, since an unmodified one would close without a
    // prompt and take no answer from the queue.
    for (int i = 0; i < 3; ++i)
        SXDocMgr::instance()->docAtIndex(i)->setDocState(1);
    Dialogs d;
    // The first document is discarded and closed, the second is kept, and the third is never asked
    // about: two prompts, and 3 - 1 = 2 documents left. Both answers are used up, so the two added
    // later belong to the remaining two documents.
    d.buttons << "Discard"
              << "Cancel";
    EXPECT_FALSE(f.files->closeAllDocumentsWithPrompt());
    EXPECT_EQ(d.asked.size(), 2);
    EXPECT_EQ(SXDocMgr::instance()->docCount(), 2);
    d.buttons << "Discard"
              << "Discard";
    EXPECT_TRUE(f.files->closeAllDocumentsWithPrompt());
    EXPECT_EQ(SXDocMgr::instance()->docCount(), 0);
}

TEST(SXMainWindowFiles, ClosingChoosesTheFirstRemainingPrimaryDocument) {
    Fixture f;
    const QString dir = freshFolder("target");
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << dir + QString("/t%1.jpg").arg(i);
        ASSERT_EQ(0, writePhoto(photos.last(), kVXImageFormatJPEG));
    }
    ASSERT_EQ(3, f.open(photos));
    SXDocMgr* mgr = SXDocMgr::instance();
    SXDoc* first = mgr->docAtIndex(0);
    // The middle one of t0, t1 and t2 is made the target. Closing it must choose t0; a rule that
    // took the next neighbour would choose t2 and fail the check below.
    mgr->setTargetDocument(mgr->docAtIndex(1), true);
    // The frame (and through it the modules) sees the same documents.
    SXFrameDocuments* frame = f.files->frameDocuments();
    EXPECT_EQ(frame->documentCount(), 3);
    ASSERT_TRUE(frame->targetDocument());
    // The frame hands out its own wrappers, so identity is checked through moduleDocument(). The
    // cast brings the SXDoc to the same KMFDoc base before the pointers are compared.
    EXPECT_EQ(frame->targetDocument()->moduleDocument(), static_cast<KMFDoc*>(mgr->docAtIndex(1)));
    EXPECT_EQ(frame->documentAt(0)->moduleDocument(), static_cast<KMFDoc*>(first));
    EXPECT_TRUE(frame->targetDocument()->isPrimaryDoc());
    // The caption is the file name, " @ ", a zoom number and "% 8-bit". The number is left
    // unchecked by testing only the start and the end.
    EXPECT_TRUE(frame->targetDocument()->caption().startsWith("t1.jpg @ "));
    EXPECT_TRUE(frame->targetDocument()->caption().endsWith("% 8-bit"))
        << frame->targetDocument()->caption().toStdString();
    f.files->closeCurrentDoc();
    EXPECT_EQ(mgr->docCount(), 2);
    EXPECT_EQ(mgr->targetDocument(), first);
    f.files->closeCurrentDoc();
    f.files->closeCurrentDoc();
    EXPECT_EQ(mgr->docCount(), 0);
    EXPECT_EQ(mgr->targetDocument(), nullptr);
    EXPECT_EQ(frame->targetDocument(), nullptr);
    EXPECT_EQ(frame->documentCount(), 0);
    f.files->closeCurrentDoc(); // nothing left: nothing happens
}

TEST(SXMainWindowFiles, LoadedDocumentsOpenAsCopiesInPlaceOrAsLayers) {
    Fixture f;
    const QString dir = freshFolder("loaded");
    ASSERT_EQ(0, writePhoto(dir + "/photo.jpg", kVXImageFormatJPEG));
    ASSERT_EQ(0, writePhoto(dir + "/photo.psd", kVXImageFormatPSD)); // the copy's name is taken
    SXDocMgr* mgr = SXDocMgr::instance();

    // A copy: a PSD beside the photo with a new name, unsaved.
    ASSERT_EQ(1, f.open({dir + "/photo.jpg"}, SXDocEditOptions::kActionEditCopy));
    SXDoc* copy = mgr->targetDocument();
    // photo.psd already exists, so the copy must take another name that still begins with "photo"
    // in the same folder. The recorded path goes on naming the JPEG it was made from.
    EXPECT_NE(copy->path().toString(), dir + "/photo.psd");
    EXPECT_TRUE(copy->path().toString().startsWith(dir + "/photo")) << copy->path().toString().toStdString();
    EXPECT_EQ(copy->path().extension(), "psd");
    EXPECT_TRUE(copy->isModified());
    EXPECT_FALSE(f.files->docInfo(copy).inPlace);
    EXPECT_EQ(f.files->docInfo(copy).recordedPath.toString(), dir + "/photo.jpg");

    // In place: the photo itself.
    ASSERT_EQ(1, f.open({dir + "/photo.jpg"}));
    SXDoc* original = mgr->targetDocument();
    EXPECT_EQ(original->path().toString(), dir + "/photo.jpg");
    EXPECT_TRUE(f.files->docInfo(original).inPlace);
    EXPECT_FALSE(original->isModified());
    EXPECT_EQ(0, original->keepProfile()); // not converted at open

    // A photo whose colour was converted at open is not converted again by
    // its saves: the document records it in the first keep-profile byte.
    {
        VXDocRef converted = nullptr;
        ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QFile::encodeName(dir + "/photo.jpg").constData(),
                                                    nullptr, nullptr, &converted));
        SXDocEditOptions inPlace;
        inPlace.action = SXDocEditOptions::kActionEditOriginal;
        // The caller keeps its own reference to the VXDoc and releases it on the next line; the
        // opened SXDoc is still used after that. The last argument, true here and false in the
        // other calls, is what makes keepProfile() return 1.
        ASSERT_EQ(0, f.files->handleDocOpened(converted, nullptr, true, inPlace, 1, true));
        VXDocRelease(converted);
        SXDoc* opened = mgr->targetDocument();
        // The same photo is already open, so this makes sure that a new document was created and
        // that the checks are not reading the earlier one, whose keepProfile() is 0.
        ASSERT_NE(opened, original);
        EXPECT_EQ(1, opened->keepProfile());
        EXPECT_FALSE(opened->keepOwnProfile());
        // Takes the extra document away and makes original the target again. The next step counts
        // on two open documents and adds its layer to whichever one is the target.
        mgr->removeDoc(opened);
        mgr->setTargetDocument(original);
    }

    // As a layer of the target: no new document, one more layer.
    const int32_t layers = original->layerCount();
    ASSERT_EQ(mgr->docCount(), 2);
    SXOpenInfo info;
    VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(dir + "/photo.psd"));
    info.appendPhoto(l);
    // The list still uses the location after this release, when loadDocs reads it, so only the
    // reference obtained from createWithPath is given up here.
    l->Release();
    // Turned off so that the action set on the next line decides, and not options saved earlier.
    info.useSavedEditOptions = false;
    info.setAction(SXDocEditOptions::kActionAddAsLayer);
    mgr->loadDocs(info);
    EXPECT_EQ(mgr->docCount(), 2);
    EXPECT_EQ(original->layerCount(), layers + 1);
    EXPECT_EQ(mgr->targetDocument(), original);

    // As a layer without a target: opened as a copy.
    mgr->removeAllDocs();
    SXOpenInfo again;
    l = VXPhotoLocation::createWithPath(VXQtPath(dir + "/photo.jpg"));
    again.appendPhoto(l);
    l->Release();
    again.useSavedEditOptions = false;
    again.setAction(SXDocEditOptions::kActionAddAsLayer);
    EXPECT_EQ(1, mgr->loadDocs(again));
    EXPECT_EQ(mgr->targetDocument()->path().extension(), "psd");

    // A failure shows "Could not open photo - %1".
    Dialogs d;
    SXDocEditOptions options;
    // With no document there is nothing to open and the call returns kVXErrNullObject. No location
    // is given either, so the message falls back to "Untitled".
    EXPECT_EQ(f.files->handleDocOpened(nullptr, nullptr, true, options, 1, false), kVXErrNullObject);
    ASSERT_EQ(d.asked.size(), 1);
    EXPECT_TRUE(d.asked[0].text.contains("Could not open photo - Untitled")) << d.asked[0].text.toStdString();
}

TEST(SXMainWindowFiles, OpeningFivePhotosAsksFirstAndAHandOffNeverClosesUnsavedWorkWithoutAsking) {
    Fixture f;
    const QString dir = freshFolder("five");
    QStringList photos;
    for (int i = 0; i < 5; ++i) {
        photos << dir + QString("/f%1.jpg").arg(i);
        ASSERT_EQ(0, writePhoto(photos.last(), kVXImageFormatJPEG));
    }
    SXSettings::sharedInstance()->setShowDocEditOptions(false);
    SXSettings::sharedInstance()->setSingleEditModePreference(false);
    // The warning starts at five photos: four open without a question, and that row's "Yes" is
    // never used. With five, "No" opens nothing and "Yes" opens them all.
    struct {
        int count;
        const char* answer;
        int warnings;
        int opened;
    } rows[] = {{4, "Yes", 0, 4}, {5, "No", 1, 0}, {5, "Yes", 1, 5}};
    for (const auto& r : rows) {
        SXDocMgr::instance()->removeAllDocs();
        Dialogs d;
        d.buttons << r.answer;
        // "--plugin=" names the empty module: the document manager loads.
        f.files->openFileList(photos.mid(0, r.count) << "--plugin=");
        EXPECT_EQ(d.titled("Multiple photo selection warning"), r.warnings) << r.count << r.answer;
        if (r.warnings) {
            EXPECT_EQ(d.asked[0].text,
                      QString("There are %1 photos selected. Are you sure you want to work with all of them?")
                          .arg(r.count));
        }
        EXPECT_EQ(SXDocMgr::instance()->docCount(), r.opened) << r.count << r.answer;
    }

    // A hand-off (a plain list, no module named) while a document holds
    // unsaved work: the user is asked; Cancel keeps the document and opens nothing.
    // Both roads: the switch to the home module first, and the single-photo edit.
    for (bool singleEdit : {false, true}) {
        // Both values of the setting are tried because they lead through different code, and the
        // prompt has to appear exactly once on either way.
        SXSettings::sharedInstance()->setSingleEditModePreference(singleEdit);
        SXDocMgr::instance()->removeAllDocs();
        ASSERT_EQ(1, f.open({photos[0]}));
        f.target()->setDocState(1);
        Dialogs d;
        d.buttons << "Cancel";
        f.files->openFileList({photos[1]});
        ASSERT_EQ(d.asked.size(), 1) << singleEdit;
        EXPECT_TRUE(d.asked[0].text.startsWith("Do you want to save changes you made in the document"));
        // Checking the count, the modified flag and the path together rules out that the old
        // document was replaced by the new photo, which would also leave a count of 1.
        ASSERT_EQ(SXDocMgr::instance()->docCount(), 1);
        EXPECT_TRUE(f.target()->isModified());
        EXPECT_EQ(f.target()->path().toString(), photos[0]);
    }
    SXSettings::sharedInstance()->setSingleEditModePreference(true);
}

TEST(SXMainWindowFiles, DropsOpenLocalPathsOnly) {
    Fixture f;
    QStringList opened;
    // The opener stands in for the real opening, so the paths in the table need not exist and no
    // document is loaded.
    f.files->setDropOpener([&](const QStringList& files) { opened = files; });
    struct {
        QList<QUrl> urls;
        QStringList expected;
    } rows[] = {
        {{QUrl::fromLocalFile("/photos/a.jpg"), QUrl::fromLocalFile("/photos/b.tif")},
         {"/photos/a.jpg", "/photos/b.tif"}},
        {{QUrl("file://server/share/c.jpg")}, {}}, // a network path opens nothing
        {{QUrl("https://example.org/x.jpg")}, {}},
    };
    for (const auto& r : rows) {
        // Emptied for each row, since a row that opens nothing would otherwise still see the list
        // from the row before.
        opened.clear();
        QMimeData data;
        data.setUrls(r.urls);
        // The event keeps just a pointer to the mime data, so data has to outlive it; both last
        // until the end of the pass.
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        f.files->drop(&drop);
        // Runs the event loop for a moment, so an opener called after drop() has returned is still
        // seen. In the rows that expect nothing, it gives an unwanted call the time to show up.
        QTest::qWait(80);
        EXPECT_EQ(opened, r.expected);
    }
    QMimeData text;
    text.setText("/photos/a.jpg");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event is refused beforehand, so finding it accepted proves that dragEnter() did it.
    // Plain text is accepted on entering, although it carries no file URL.
    enter.setDropAction(Qt::IgnoreAction);
    enter.ignore();
    f.files->dragEnter(&enter);
    EXPECT_TRUE(enter.isAccepted());
}

namespace {

// The sink for VXLogSetSink; context is the QStringList given with it. The text is copied by its
// length, because a string_view need not end in a null character.
void collectLog(std::string_view entry, void* context) {
    static_cast<QStringList*>(context)->append(QString::fromUtf8(entry.data(), int(entry.size())));
}

} // namespace

// A photo whose module cannot be switched to (none is loaded here) is not
// opened whatever it holds, and the user is told which file and why, once;
// the failure is logged once, by the switch.
TEST(SXMainWindowFiles, APhotoWhoseModuleIsMissingIsNamedToTheUser) {
    Fixture f;
    const QString dir = freshFolder("nomodule");
    struct {
        const char* name;
        QByteArray bytes; // empty: a real photo
    } photos[] = {{"good.jpg", {}},
                  {"truncated.jpg", {}},
                  {"empty.tif", QByteArray("")},
                  {"text.tif", QByteArray("this is not a picture\n")}};
    for (auto& p : photos) {
        const QString path = dir + "/" + p.name;
        // The name decides how a file is made, because the byte arrays cannot: empty.tif has empty
        // bytes just like the two real photos. truncated.jpg is first written whole and then cut
        // to half its length.
        if (QString(p.name) == "good.jpg" || QString(p.name) == "truncated.jpg") {
            ASSERT_EQ(0, writePhoto(path, kVXImageFormatJPEG));
            if (QString(p.name) == "truncated.jpg") {
                QByteArray all = docmgrtest::fileBytes(path);
                ASSERT_TRUE(docmgrtest::writeBytes(path, all.left(all.size() / 2)));
            }
        } else {
            ASSERT_TRUE(docmgrtest::writeBytes(path, p.bytes));
        }
    }
    for (bool singleEdit : {false, true}) {
        SXSettings::sharedInstance()->setSingleEditModePreference(singleEdit);
        for (const auto& p : photos) {
            SCOPED_TRACE(std::string(p.name) + (singleEdit ? " single edit" : ""));
            const QString path = dir + "/" + p.name;
            Dialogs d;
            QStringList lines;
            // The sink is installed just around the one call and removed directly after it. This
            // limits the lines to that open, and no later log entry can reach the local list once
            // it is gone.
            VXLogSetSink(&collectLog, &lines);
            f.files->openFileList({path});
            VXLogSetSink(nullptr, nullptr);
            EXPECT_EQ(SXDocMgr::instance()->docCount(), 0);
            ASSERT_EQ(d.asked.size(), 1);
            EXPECT_TRUE(d.asked[0].text.contains(path)) << d.asked[0].text.toStdString();
            EXPECT_FALSE(d.asked[0].informativeText.isEmpty());
            // The words "not available" and the log line are expected only where the window
            // switches to the module. In single edit mode the box must still name the file and
            // give some reason.
            if (!singleEdit) {
                EXPECT_TRUE(d.asked[0].informativeText.contains("not available"));
                EXPECT_EQ(lines.filter("no module com.tessolsoftware.kmf.growixplugin").size(), 1)
                    << lines.join("\n").toStdString().c_str();
            }
        }
    }
    SXSettings::sharedInstance()->setSingleEditModePreference(false);
}

// A document opened from the product's extras takes the name its category
// gives the file: a copy is named so in the copies folder (its target layer
// too), a document added as layers names its target layer only, the photo
// itself keeps everything; a file in no category keeps its name.
TEST(SXMainWindowFiles, DocumentsFromTheExtrasTakeTheirShownNames) {
    Fixture f;
    const QString dir = freshFolder("extrasnames");
    const QString extras = dir + "/extras";
    ASSERT_TRUE(QDir().mkpath(extras + "/Borders/Large/Stock"));
    ASSERT_TRUE(QDir().mkpath(dir + "/copies"));
    const QString border = extras + "/Borders/Large/Stock/White.png";
    const QString loose = extras + "/Loose.png";
    ASSERT_EQ(0, writePhoto(border, kVXImageFormatPNG));
    ASSERT_EQ(0, writePhoto(loose, kVXImageFormatPNG));
    // Stands in for the real extras folder and answers no when asked about the user's one. Adding
    // "/" before the prefix test keeps a neighbour such as "extras2" out. The folder is captured
    // by value, as the function is stored until it is cleared at the end of the test.
    SXUtils::setExtrasFolderTest([extras](const QString& p, bool user) {
        return !user && (p == extras || p.startsWith(extras + "/"));
    });
    // Returns a document that the caller has to release, or null after a failed load. EXPECT is
    // used because ASSERT cannot return from a function that has a result, so callers check for
    // null where they need to.
    auto load = [](const QString& path) {
        VXDocRef doc = nullptr;
        EXPECT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &doc));
        return doc;
    };
    // With White.png, a copy takes the name and moves to the copies folder, an added layer takes
    // the name but keeps its path, and an edit of the original changes nothing. Loose.png lies
    // directly in the extras folder, in no category, so even a copy keeps its path.
    const struct {
        int32_t action;
        QString path;
        const char* name;
        QString docPath; // after
    } rows[] = {
        {SXDocEditOptions::kActionEditCopy, border, "White", dir + "/copies/White.png"},
        {SXDocEditOptions::kActionAddAsLayer, border, "White", border},
        {SXDocEditOptions::kActionEditOriginal, border, "", border},
        {SXDocEditOptions::kActionEditCopy, loose, "", loose},
        {SXDocEditOptions::kActionEditCopy, extras + "/Borders", "", border}, // a folder
    };
    for (const auto& r : rows) {
        // A folder cannot be loaded as a photo, so this row loads the border and passes just the
        // folder's path to applyExtrasName, with the second VXQtPath argument set to true.
        VXDocRef doc = load(r.path.endsWith("/Borders") ? border : r.path);
        ASSERT_NE(doc, nullptr);
        SXDocEditOptions options;
        options.action = r.action;
        options.copyFolder = VXQtPath(dir + "/copies", true);
        EXPECT_EQ(f.files->applyExtrasName(doc, options, VXQtPath(r.path, r.path.endsWith("/Borders"))),
                  QString(r.name))
            << r.action << r.path.toStdString();
        EXPECT_EQ(QString::fromStdString(VXDocGetPath(doc)), r.docPath) << r.action;
        // Checked only where a name was expected and the document has a target layer, since
        // VXLayerGetName needs a layer to read from.
        if (*r.name && VXDocGetTargetLayer(doc))
            EXPECT_EQ(VXLayerGetName(VXDocGetTargetLayer(doc)), std::string(r.name));
        VXDocRelease(doc);
    }
    // Opened as a copy, the new document has that name in the copies
    // folder, with the copy's type.
    SXDocMgr* mgr = SXDocMgr::instance();
    VXDocRef doc = load(border);
    SXDocEditOptions copy;
    copy.action = SXDocEditOptions::kActionEditCopy;
    copy.copyFolder = VXQtPath(dir + "/copies", true);
    ASSERT_EQ(0, f.files->handleDocOpened(doc, nullptr, true, copy, 1, false));
    VXDocRelease(doc);
    ASSERT_NE(mgr->targetDocument(), nullptr);
    const QFileInfo opened(mgr->targetDocument()->path().toString());
    EXPECT_EQ(opened.absolutePath(), dir + "/copies");
    // The folder is checked exactly but the file name only by its start, which leaves room for the
    // copy's own extension and for a changed name if one is taken.
    EXPECT_TRUE(opened.fileName().startsWith("White")) << opened.filePath().toStdString();
    SXUtils::setExtrasFolderTest({});
}
