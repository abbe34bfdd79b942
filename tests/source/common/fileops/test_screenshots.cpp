// The file operations' questions and the batch rename dialog as a user sees
// them. With SCALORA_SCREENSHOT_DIR set and a real display (Xvfb), each is
// shown for real, saved there as a PNG, and answered the way a user leaving
// it would (Escape, Cancel): nothing changes on disk.

#include "file_fixture.h"
#include "SXBatchRenameDialog.h"
#include "sxfileopservice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "SXRenameWidget.h"
#include "sxrenamerules.h"
#include "sxutils.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"

namespace {

using testfiles::write;

// Saves the modal window once it is up, then presses Escape on it.
void grabAndEscape(const QString& file, bool* grabbed) {
    // Armed before the call that opens the dialog, since that call does not return until the
    // question is answered; the timer fires from the dialog's own event loop. The flag is captured
    // as a raw pointer, so it must outlive the shot.
    QTimer::singleShot(300, [file, grabbed] {
        QWidget* box = QApplication::activeModalWidget();
        // No modal window yet: arm another 300 ms shot. A dialog that opens after 700 ms is caught
        // by the third one, at 900 ms. There is no limit on the retries.
        if (!box) return grabAndEscape(file, grabbed);
        *grabbed = box->grab().save(file);
        // The grab has to come first, as Escape closes the window. sendEvent delivers
        // synchronously and takes no ownership, so the event can live on the stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
}

SXFileOpItemGroups oneGroup(const QString& photo, const QString& destination) {
    SXFileOpItemGroups groups;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(photo)), VXQtPath(), false);
    // An empty destination leaves the group's default one in place, which is how the delete case
    // calls this.
    if (!destination.isEmpty()) g.destination = VXQtPath(destination, true);
    groups.groups.append(g);
    return groups;
}

} // namespace

TEST(FileOpScreens, ConflictQuestionDeleteConfirmationAndBatchRename) {
    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs SCALORA_SCREENSHOT_DIR and a display";
    QDir().mkpath(dir);
    QTemporaryDir tmp(qEnvironmentVariable("SCALORA_TEST_TMP") + "/shots-XXXXXX");
    // The same name in both folders is what makes the move stop and ask.
    write(tmp.path() + "/shoot/IMG_1.jpg", "new");
    write(tmp.path() + "/dest/IMG_1.jpg", "old");
    SXFileOpService* service = SXFileOpService::instance();

    bool grabbed = false;
    grabAndEscape(dir + "/conflict-question.png", &grabbed);
    // Stopping at the conflict question still returns kVXNoErr, whereas escaping the delete
    // confirmation below returns kVXErrCancelled.
    EXPECT_EQ(service->moveGroups(oneGroup(tmp.path() + "/shoot/IMG_1.jpg", tmp.path() + "/dest")), kVXNoErr);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/shoot/IMG_1.jpg")); // Escape is Stop

    // Without the reset, the true left by the first dialog would satisfy the next check even if no
    // confirmation appeared.
    grabbed = false;
    grabAndEscape(dir + "/delete-confirmation.png", &grabbed);
    EXPECT_EQ(service->deleteGroups(oneGroup(tmp.path() + "/shoot/IMG_1.jpg", QString())), kVXErrCancelled);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/shoot/IMG_1.jpg"));

    write(tmp.path() + "/shoot/IMG_2.jpg", "2");
    SXBatchRenameDialog dialog(nullptr,
                               {SXFileOpLocation::forPath(VXQtPath(tmp.path() + "/shoot/IMG_1.jpg")),
                                SXFileOpLocation::forPath(VXQtPath(tmp.path() + "/shoot/IMG_2.jpg"))});
    dialog.show();
    auto* rules = new SXRenameRules;
    rules->mPattern = "Holiday {seq_nnn}";
    dialog.renameWidget()->setRenameRules(rules);
    // Gives up the reference held since new; the pointer is not used after this.
    rules->Release();
    // show() returns at once and no modal loop runs here, so pending layout and paint events are
    // handled by hand before the grab.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(dir + "/batch-rename.png"));
    dialog.reject();
}

TEST(FileOpScreens, PastingOnlyVersionsSaysWhyNothingWasCopied) {
    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs SCALORA_SCREENSHOT_DIR and a display";
    QDir().mkpath(dir);
    QTemporaryDir tmp(qEnvironmentVariable("SCALORA_TEST_TMP") + "/shots-XXXXXX");
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(tmp.path() + "/store", true)));
    bool upgrade = false;
    ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    ASSERT_EQ(catalog->runLoaderThread(), kVXNoErr);
    write(tmp.path() + "/shoot/IMG_1.jpg", "photo");
    QDir().mkpath(tmp.path() + "/dest");
    bool found = false;
    // The photo must be in the catalog before its key can be looked up and a version made from it.
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(tmp.path() + "/shoot/IMG_1.jpg"), &found), kVXNoErr);
    VXExploreKey photo, version;
    catalog->keyFromPath(VXQtPath(tmp.path() + "/shoot/IMG_1.jpg"), &photo);
    ASSERT_EQ(catalog->createVersion(photo, "Warm", &version), kVXNoErr);
    // The clipboard holds just the version's key and no photo, so the paste has nothing to copy.
    SXUtils::copyToClipboard({version});

    bool grabbed = false;
    grabAndEscape(dir + "/paste-versions-only.png", &grabbed);
    // The paste reports success although it copied nothing; the grabbed flag is what proves the
    // user was told.
    EXPECT_EQ(SXFileOpService::instance()->pasteToFolder(VXQtPath(tmp.path() + "/dest", true)), kVXNoErr);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(QDir(tmp.path() + "/dest").isEmpty());
    catalog->shutdown();
    // Cleared after the shutdown, so a later test in this process does not find the closed catalog
    // as the shared one.
    VXExploreService::setSharedInstance(nullptr);
}
