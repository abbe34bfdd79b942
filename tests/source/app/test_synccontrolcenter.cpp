// The sync control-centre panel: its texts and bar colours for the states
// of the service, as a table; the control centre's status from the service.
// With SCALORA_SHOTS_DIR set, the panel of a few states is saved as PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>

#include "sxnimbrelcontrolcenter.h"
#include "sxsynccontrolcenterdlg.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolControls.h"

namespace {

SXNimbrelStatus readyStatus() {
    SXNimbrelStatus s;
    s.enabled = s.online = s.loggedIn = s.ready = true;
    s.storageKnown = true;
    s.storageUsed = 500;
    s.storageQuota = 2000;
    return s;
}

} // namespace

TEST(SXSyncControlCenterDlg, TextsAndBarColours) {
    struct Row {
        const char* what;
        SXNimbrelStatus status;
        const char* message;
        const char* statusText;
        const char* uploadText;
        const char* storageText;
        const char* chunk; // the storage bar's style; null: left as built
        int storageValue, storageMax;
    };
    auto with = [](auto change) {
        SXNimbrelStatus s = readyStatus();
        change(s);
        return s;
    };
    const Row rows[] = {
        {"up to date", readyStatus(), "", "", "Up to date", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"out of space", with([](auto& s) { s.storageUsed = 1950; }), "", "Out of Storage Space", "",
         "2.0 GB of 2 GB", SXSyncControlCenterDlg::kStorageLowChunk, 2000, 2000},
        {"running low", with([](auto& s) {
             s.storageUsed = 1750;
             s.remainingUploads = 3;
             s.totalUploads = 10;
         }),
         "", "You are running low on storage space", "3 Uploads Remaining", "1.8 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageLowChunk, 1800, 2000},
        {"syncing", with([](auto& s) { s.syncing = 2; }), "", "", "Syncing...", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"paused", with([](auto& s) { s.paused = true; }), "", "", "Paused", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"paused with message", with([](auto& s) { s.paused = true; }), "Hello", "Hello", "Paused",
         "0.5 GB of 2 GB", SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"not logged in", with([](auto& s) { s.loggedIn = false; }), "",
         "You are not logged into Varnel Sync", "Up to date", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"calculating", with([](auto& s) { s.storageKnown = false; }), "", "", "Up to date", "Calculating...",
         nullptr, 1, 2000},
        {"offline", with([](auto& s) { s.online = false; }), "", "No Internet Connection", "", "", nullptr, 0,
         100},
        {"disabled", with([](auto& s) { s.enabled = false; }), "", "Disabled", "", "", nullptr, 0, 100},
        {"login failed", with([](auto& s) { s.loginFailed = true; }), "", "Login Failed", "", "", nullptr, 0,
         100},
        {"not ready", with([](auto& s) { s.ready = false; }), "", "Not Ready", "", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"too old", with([](auto& s) { s.versionTooOld = true; }), "",
         "This version is too old to connect to Varnel Sync.", "", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SXSyncControlCenterDlg dlg;
        dlg.updateStatus(r.status, QString::fromLatin1(r.message));
        EXPECT_EQ(dlg.statusMessage(), QString::fromLatin1(r.statusText));
        EXPECT_EQ(dlg.uploadingText(), QString::fromLatin1(r.uploadText));
        EXPECT_EQ(dlg.storageText(), QString::fromLatin1(r.storageText));
        EXPECT_EQ(dlg.storageBar()->styleSheet(), r.chunk ? QString::fromLatin1(r.chunk) : QString());
        EXPECT_EQ(dlg.storageBar()->value(), r.storageValue);
        EXPECT_EQ(dlg.storageBar()->maximum(), r.storageMax);
        EXPECT_EQ(dlg.storageBar()->isEnabled(), r.chunk != nullptr);
    }

    // The upload bar follows a batch; a quota of 0 leaves the storage row.
    SXSyncControlCenterDlg dlg;
    EXPECT_FALSE(dlg.statusBar()->isEnabled());
    SXNimbrelStatus s = readyStatus();
    s.totalUploads = 10;
    s.remainingUploads = 4;
    dlg.updateStatus(s, QString());
    EXPECT_TRUE(dlg.statusBar()->isEnabled());
    EXPECT_EQ(dlg.statusBar()->value(), 6);
    EXPECT_EQ(dlg.statusBar()->maximum(), 10);
    s.storageQuota = 0;
    dlg.updateStatus(s, QString());
    EXPECT_EQ(dlg.storageText(), "0.5 GB of 2 GB");
}

TEST(SXSyncControlCenterDlg, ControlCentreShowsTheServiceStatusAndTurbo) {
    ASSERT_EQ(VXNimbrel::startup(nullptr, nullptr), kVXNoErr);
    SXNimbrelControlCenter centre;
    QWidget parent;
    centre.showDialog(&parent, QPoint(100, 400));
    ASSERT_NE(centre.dialog(), nullptr);
    EXPECT_EQ(centre.dialog()->windowTitle(), "Varnel Sync");
    // The stand-in service is never reachable.
    EXPECT_EQ(centre.dialog()->statusMessage(), "No Internet Connection");
    EXPECT_EQ(centre.dialog()->geometry().bottom() + 1, 400);
    TessolButton* turbo = centre.dialog()->turboButton();
    if (!turbo->isHidden()) {
        turbo->click();
        EXPECT_TRUE(VXNimbrel::sharedInstance()->getTurboPublishMode());
        EXPECT_EQ(turbo->text(), "Turbo On");
    }
    VXNimbrel::sharedInstance()->setPaused(false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.status().paused; }, 2000));
    VXNimbrel::shutdown();
}

TEST(SXSyncControlCenterDlg, Screenshots) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCALORA_SHOTS_DIR not set";
    QDir().mkpath(dir);
    SXNimbrelStatus low = readyStatus();
    low.storageUsed = 1750;
    low.totalUploads = 10;
    low.remainingUploads = 3;
    SXSyncControlCenterDlg dlg;
    dlg.updateStatus(low, QString());
    dlg.show();
    QTest::qWait(200);
    EXPECT_TRUE(dlg.grab().save(dir + "/synccc.png"));
    SXNimbrelStatus ok = readyStatus();
    dlg.updateStatus(ok, QString());
    QTest::qWait(100);
    EXPECT_TRUE(dlg.grab().save(dir + "/synccc_ok.png"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
