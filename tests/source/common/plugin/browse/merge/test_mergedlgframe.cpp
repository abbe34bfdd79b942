// The frame of the merge dialogs, offscreen: the display keys over a photo
// with clipped highlights and crushed shadows (J while held, Alt+J
// latched, Shift+J focus peaking), Return and Escape swallowed, the
// write-permission loop of Save (warned, asked again, never over a file of
// the same name), the process-wide preview view released at shutdown, and
// the HDR look chooser's question spelled right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include "brhdrchoosedlg.h"
#include "brmergedlgframe.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

class Frame : public BRMergeDlgFrame {
public:
    explicit Frame(QWidget* parent) : BRMergeDlgFrame(QStringLiteral("TestMergeDlg"), parent) {
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(previewArea());
        addCancelSave(layout);
        resize(400, 300);
    }
    int accepts = 0;
    void accept() override { ++accepts; }
};

void key(QWidget* to, int k, Qt::KeyboardModifiers m, bool press) {
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, k, m);
    QApplication::sendEvent(to, &e);
}

// A photo half white (clipped) and half mid grey.
QImage clippedPhoto() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

} // namespace

TEST(MergeDlgFrame, DisplayKeysShowWhileHeldOrLatchedAndReturnAndEscapeEndNothing) {
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    Frame frame(&window);
    frame.setPreviewImage(clippedPhoto());
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(frame.isActiveWindow());

    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool press;
        bool clipping, peaking; // shown after the step
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const Step steps[] = {
        {Qt::Key_J, none, true, true, false},   // held: shown
        {Qt::Key_J, none, false, false, false}, // let go: gone
        {Qt::Key_J, alt, true, true, false},    // latched on...
        {Qt::Key_J, alt, false, true, false},   // ...stays after the release
        {Qt::Key_J, alt, true, true, false},    // the second press changes nothing...
        {Qt::Key_J, alt, false, false, false},  // ...its release clears the latch
        {Qt::Key_J, shift, true, false, true},  // focus peaking while held
        {Qt::Key_J, none, true, true, false},   // clipping turns peaking off
        {Qt::Key_J, none, false, false, false},
        {Qt::Key_J, shift | alt, true, false, true}, // peaking latched
        {Qt::Key_J, shift | alt, false, false, true},
        {Qt::Key_J, shift | alt, true, false, true},
        {Qt::Key_J, shift | alt, false, false, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        key(&frame, s.key, s.modifiers, s.press);
        EXPECT_EQ(frame.clippingShown(), s.clipping);
        EXPECT_EQ(frame.focusPeakingShown(), s.peaking);
        EXPECT_EQ(frame.viewController()->clippingDisplay(), s.clipping);
        EXPECT_EQ(frame.viewController()->focusPeakingDisplay(), s.peaking);
    }
    // What the preview draws while J is held: the clipped half red.
    key(&frame, Qt::Key_J, none, true);
    EXPECT_EQ(frame.displayedPreview().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(frame.displayedPreview().pixel(30, 5), qRgb(128, 128, 128));
    key(&frame, Qt::Key_J, none, false);
    EXPECT_EQ(frame.displayedPreview().pixel(5, 5), qRgb(255, 255, 255));

    // Return and Escape neither save nor close; the buttons do.
    for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        key(&frame, k, none, true);
        key(&frame, k, none, false);
    }
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.accepts, 0);
    QPushButton* save = frame.findChild<QPushButton*>("mSaveButton");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isDefault());
    save->click();
    EXPECT_EQ(frame.accepts, 1);
    frame.findChild<QPushButton*>("mCancelButton")->click();
    EXPECT_FALSE(frame.isVisible());
    // Hidden, the frame lets keys pass: J changes nothing any more.
    key(&frame, Qt::Key_J, none, true);
    EXPECT_FALSE(frame.clippingShown());
}

TEST(MergeDlgFrame, AnUnwritableFolderIsWarnedAboutAndAnotherAskedForUntilOneTakesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The chosen folder already holds a photo of that name: never over it.
    QFile taken(dir.filePath("scene_HDR.vxphoto"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    const QString unwritable = dir.filePath("missing/deeper");

    struct Row {
        const char* name;
        bool startWritable;        // the photo's own folder takes the file
        QStringList folderAnswers; // one per question; "" gives up
        bool ok;
        QString path; // the path handed back when ok
        int warnings;
    };
    const Row rows[] = {
        {"writable at once", true, {}, true, dir.filePath("scene_HDR.vxphoto"), 0},
        {"another unwritable, then a writable one",
         false,
         {unwritable + "2", dir.path()},
         true,
         dir.filePath("scene_HDR 2.vxphoto"),
         2},
        {"given up", false, {""}, false, {}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList answers = r.folderAnswers;
        int warnings = 0;
        QString warningText;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            ++warnings;
            warningText = request.text;
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
            EXPECT_EQ(request.kind, "folder");
            if (answers.isEmpty()) return false;
            const QString a = answers.takeFirst();
            if (a.isEmpty()) return false;
            *value = a;
            return true;
        });
        Frame frame(nullptr);
        QString path = (r.startWritable ? dir.path() : unwritable) + "/scene_HDR.vxphoto";
        EXPECT_EQ(frame.ensureWritableFolder(&path, "HDR", "No write permission.", "Choose a folder"), r.ok);
        EXPECT_EQ(warnings, r.warnings);
        if (r.warnings) EXPECT_EQ(warningText, "No write permission.");
        if (r.ok) EXPECT_EQ(path, r.path);
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
    }
    QFile kept(dir.filePath("scene_HDR.vxphoto"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

TEST(MergeDlgFrame, TheClassPreviewViewIsSharedUntilItsDialogGoesOrShutdownReleasesIt) {
    {
        Frame frame(nullptr);
        VXCoreView* view = BRMergeDlgFrame::sharedView("TestMergeDlg");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), "TestMergeDlg");
        EXPECT_EQ(frame.viewController()->view(), view);
    }
    EXPECT_EQ(BRMergeDlgFrame::sharedView("TestMergeDlg"), nullptr);
    auto* frame = new Frame(nullptr);
    ASSERT_NE(BRMergeDlgFrame::sharedView("TestMergeDlg"), nullptr);
    // Shutdown with a dialog still up: the view goes, the dialog survives it.
    BRMergeDlgFrame::releaseSharedView("TestMergeDlg");
    EXPECT_EQ(BRMergeDlgFrame::sharedView("TestMergeDlg"), nullptr);
    delete frame;
}

TEST(HDRChooseDlg, TheQuestionIsSpelledRight) {
    BRHDRChooseDlg dlg(nullptr);
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("mChooseLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              "Choose your preferred default look. These settings can be adjusted at any time.");
}
