// Sharing from the main window: the share menu, a job rendering photos into
// JPEGs, "Save to Folder" with photos of the same base name, the button and
// the temporary files after the share, and a share with nothing to share.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "SXShareJob.h"
#include "VXCoreDocExporter.h"
#include "SXDocMgr.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "mainwindow_support.h"
#include "qt_pump.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolToolButton.h"

using namespace docmgrtest;

namespace {

// The initializer of a function-local static runs once, on the first call, so all the tests use
// one window, with its share button, its job and the photo opened here. Whatever a test sets on
// it, such as the share filler or the delete delay, is still there for the next test unless
// something resets it.
SXMainWindow* window() {
    static SXMainWindow* w = [] {
        static char name[] = "sx_share_tests";
        SXMainWindow* win = mainwindowtest::startHeadlessWindow(name);
        // The suite's window has the share button; this build's product
        // configuration may not, so the test builds it as the suite does.
        if (!win->shareButton()) win->initializeSharing();
        // A photo open as the target: the window's rule enables sharing.
        const QString photo = QDir(freshFolder("share-target")).filePath("target.jpg");
        // A fatal ASSERT_ expands to a plain return, which a lambda returning the window can't
        // contain. A failed set-up is therefore reported against whichever test calls window()
        // first, and that test goes on.
        EXPECT_EQ(0, writePhoto(photo, kVXImageFormatJPEG, 16, 12));
        SXOpenInfo open;
        fillRequest(open, {photo});
        EXPECT_EQ(1, SXDocMgr::instance()->loadDocs(open));
        return win;
    }();
    return w;
}

// Answers dialogs for the length of one test. Both responders capture this and read the members
// when a dialog comes up, so a test may set folder after constructing the Seam, but the Seam has
// to outlive the share it answers for.
struct Seam {
    QStringList messages;
    QString folder;
    Seam() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.text;
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            // Returning false leaves value untouched. That happens for other kinds of question,
            // and for a folder question while folder is empty.
            if (r.kind != QLatin1String("folder") || folder.isEmpty()) return false;
            *value = folder;
            return true;
        });
    }
    ~Seam() {
        TessolDialogSeam::setResponder(nullptr);
        TessolDialogSeam::setValueResponder(nullptr);
        // The window outlives the test, so without this the next test's share would be filled with
        // this test's photos.
        window()->setShareFiller(nullptr);
    }
};

void fillWith(const QStringList& paths) {
    // The paths are captured by value because the filler runs later, during the share, when the
    // caller's list may be gone, as with the temporary in fillWith({}).
    window()->setShareFiller([paths](SXShareJob* job) {
        for (const QString& p : paths) {
            VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
            job->addLocation(l);
            // Balances createWithPath, so the filler keeps no reference of its own once the job
            // has been given the location.
            l->Release();
        }
    });
}

} // namespace

TEST(Share, MenuListsTheServicesAndPublishing) {
    QToolButton* button = window()->shareButton();
    ASSERT_NE(nullptr, button);
    ASSERT_NE(nullptr, button->menu());
    QStringList texts;
    for (QAction* a : button->menu()->actions())
        if (!a->isSeparator()) texts << a->text();
    // The list comparison checks the order of the entries as well as their names.
    EXPECT_EQ((QStringList{"Save to Folder", "Open", "SmugMug"}), texts);
}

TEST(Share, SaveToFolderWritesDistinctJpegsAndCleansUp) {
    Seam seam;
    // Two folders, since IMG_1.jpg and IMG_1.tif both want the name IMG_1.jpg once rendered as
    // JPEG.
    const QString a = freshFolder("share-a"), b = freshFolder("share-b");
    seam.folder = freshFolder("share-out");
    const QStringList photos = {QDir(a).filePath("IMG_1.jpg"), QDir(b).filePath("IMG_1.tif"),
                                QDir(a).filePath("other.jpg"), QDir(a).filePath("broken.jpg")};
    ASSERT_EQ(0, writePhoto(photos[0], kVXImageFormatJPEG, 16, 12));
    ASSERT_EQ(0, writePhoto(photos[1], kVXImageFormatTIFF, 16, 12));
    ASSERT_EQ(0, writePhoto(photos[2], kVXImageFormatJPEG, 16, 12));
    QFile broken(photos[3]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The extension promises a photo but the content is text, so reading this one fails: four
    // locations go in and three files come out.
    broken.write("not a photo");
    broken.close();
    fillWith(photos);
    // Leaves the job and its folder in place long enough for the checks right after the share.
    window()->setShareDeleteDelay(100);
    ASSERT_TRUE(window()->shareButton()->isEnabled());
    window()->shareWithService("Save to Folder");
    EXPECT_TRUE(window()->shareButton()->isEnabled()) << "the button comes back";
    SXShareJob* job = window()->shareJob();
    ASSERT_NE(nullptr, job);
    // A copy of the path, because the job is gone by the time the last check needs it.
    const QString jobFolder = job->folder();
    EXPECT_TRUE(QFileInfo(jobFolder).isDir());
    QStringList written = QDir(seam.folder).entryList(QDir::Files, QDir::Name);
    // Sorted by name, "IMG_1 2.jpg" comes first because a space sorts before a full stop. The
    // check doesn't say which of the two photos got the number.
    EXPECT_EQ((QStringList{"IMG_1 2.jpg", "IMG_1.jpg", "other.jpg"}), written);
    for (const QString& f : written) {
        QFile file(QDir(seam.folder).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(64);
        // The type is judged from the first bytes, so a TIFF merely renamed to .jpg would fail.
        EXPECT_EQ(kVXImageFormatJPEG, VXImageFormatGetTypeFromData(head.constData(), size_t(head.size())))
            << qPrintable(f);
    }
    // The photo that could not be read is named in the one failure message.
    ASSERT_EQ(1, seam.messages.size());
    EXPECT_TRUE(seam.messages[0].startsWith("Unable to share the following images:\nbroken.jpg\n"));
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    // The job and its temporary files go once the delay has passed.
    ASSERT_TRUE(scalora_test::pumpUntil([] { return window()->shareJob() == nullptr; }));
    EXPECT_FALSE(QFileInfo::exists(jobFolder));
}

TEST(Share, NothingToShareEndsTheShare) {
    Seam seam;
    fillWith({});
    // Replaces the delay of 100 that the test before may have left on the shared window.
    window()->setShareDeleteDelay(0);
    // Starting from 500 gives the later check for 0 a meaning: ending the empty share has to put
    // the delay back.
    TessolProgressMgr::sharedInstance()->setDelay(500);
    ASSERT_TRUE(window()->shareButton()->isEnabled());
    window()->shareWithService("Save to Folder");
    EXPECT_TRUE(window()->shareButton()->isEnabled());
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    EXPECT_EQ(0, TessolProgressMgr::sharedInstance()->delay());
    EXPECT_TRUE(seam.messages.isEmpty());
    ASSERT_TRUE(scalora_test::pumpUntil([] { return window()->shareJob() == nullptr; }));
}

// A picture of the share menu for review (run under a display with
// SCALORA_SHOT_DIR set); skipped otherwise.
TEST(Share, Picture) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCALORA_SHOT_DIR not set";
    QMenu* menu = window()->shareButton()->menu();
    window()->grab().save(QDir(dir).filePath("main-window.png"));
    menu->popup(window()->shareButton()->mapToGlobal(QPoint(0, window()->shareButton()->height())));
    // popup() returns at once, unlike exec(), so the events are processed here to get the menu
    // laid out and painted before it is grabbed.
    QApplication::processEvents();
    menu->grab().save(QDir(dir).filePath("share-menu.png"));
    const QPoint at = window()->shareButton()->mapTo(window(), QPoint(0, 0));
    // The crop starts 300 left of and 200 above the button's corner, which leaves 120 by 120 from
    // that corner to the picture's right and bottom edges.
    QPixmap both = window()->grab(QRect(at - QPoint(300, 200), QSize(420, 320)));
    both.save(QDir(dir).filePath("share-button.png"));
    menu->hide();
}

// Publishing takes the rendering as one flat image: for a photo without
// edits it is the decoded photo in its own depth (8-bit RGB, no alpha
// plane), with the very pixels the shared document carries.
TEST(Share, AnUneditedPhotoRendersAsItsOwnPixelsLikeTheSharedDocument) {
    const QString photo = QDir(freshFolder("share-render")).filePath("flat.jpg");
    ASSERT_EQ(0, writePhoto(photo, kVXImageFormatJPEG, 40, 30));
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(photo));
    VXCoreDocExportParams* imageParams = new VXCoreDocExportParams();
    // Each rendering gets its own parameters, so nothing the first one changes in them can reach
    // the second.
    VXCoreDocExportParams* docParams = new VXCoreDocExportParams();
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXDocRef doc = nullptr;
    ASSERT_EQ(0, SXShareImage::renderImage(location, imageParams, nullptr, &image, &profile));
    ASSERT_EQ(0, SXShareImage::renderDocument(location, docParams, nullptr, &doc));
    ASSERT_NE(nullptr, image);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(8, VXImageGetDepth(image));
    EXPECT_EQ(3, VXImageGetNumPlanes(image));
    EXPECT_EQ(0, VXImageGetTransparency(image));
    VXImageRef composite = VXDocGetCompositeOrFirstLayerImage(doc);
    ASSERT_NE(nullptr, composite);
    const VXRect bounds = VXImageGetBounds(image);
    // Fatal, because the buffers and row lengths below are worked out for exactly 40 by 30.
    ASSERT_EQ(40, bounds.width);
    ASSERT_EQ(30, bounds.height);
    EXPECT_EQ(40, VXImageGetBounds(composite).width);
    VXImageRef narrowed = nullptr;
    // Brings the composite down to one byte per sample, so that both buffers can be compared byte
    // by byte. The result is a separate image with its own release below.
    ASSERT_EQ(0, VXImageConvertToDepth(composite, 8, &narrowed));
    // 40 x 30 x 3 = 3600 bytes each, read in rows of 40 x 3 = 120.
    std::vector<uint8_t> ours(size_t(40) * 30 * 3), shared(ours.size());
    ASSERT_EQ(0, VXImageRead2(image, bounds, 0, 2, ours.data(), 40 * 3, 0));
    ASSERT_EQ(0, VXImageRead2(narrowed, bounds, 0, 2, shared.data(), 40 * 3, 0));
    int worst = 0;
    // Keeps the largest difference, not the average, so one wrong sample is enough to fail: 200
    // against 201 passes, 198 against 201 doesn't.
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(shared[i])));
    EXPECT_LE(worst, 1) << "the same pixels, but for the document's trip through 16 bits";
    VXImageRelease(narrowed);
    VXImageRelease(image);
    // A rendering may come without a profile, so this release is conditional.
    if (profile) VXColorProfileRelease(profile);
    VXDocRelease(doc);
    imageParams->Release();
    docParams->Release();
    location->Release();
}
