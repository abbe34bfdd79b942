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
#include "vx/widgets/TessolToolButton.h"

namespace {

// Baseline in which nothing is wrong: the table's rows each start from it and change only what
// they are about. Fields not set here keep the struct's defaults, and "Up to date" depends on
// those meaning no pause, no syncing and no failed login.
SXNimbrelStatus readyStatus() {
    SXNimbrelStatus s;
    s.enabled = s.online = s.loggedIn = s.ready = true;
    s.storageKnown = true;
    s.storageUsed = 500;
    s.storageQuota = 2000;
    return s;
}

} // namespace

// Feeds one status per row into a new panel and reads back its texts and storage bar, then uses
// one further panel for what depends on successive updates.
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
    // Takes the baseline by value, changes the copy and returns it, so no row sees another row's
    // change.
    auto with = [](auto change) {
        SXNimbrelStatus s = readyStatus();
        change(s);
        return s;
    };
    // The storage figure is rounded up to the next 100 before it is shown: 1750 becomes 1800 ("1.8
    // GB"), 1950 becomes 2000 ("2.0 GB"), while 500 stays. 1950 therefore already counts as out of
    // space, although it is below the quota of 2000.
    const Row rows[] = {
        {"up to date", readyStatus(), "", "", "Up to date", "0.5 GB of 2 GB",
         SXSyncControlCenterDlg::kStorageOkChunk, 500, 2000},
        {"out of space", with([](auto& s) { s.storageUsed = 1950; }), "", "Out of Storage Space", "",
         "2.0 GB of 2 GB", SXSyncControlCenterDlg::kStorageLowChunk, 2000, 2000},
        {"running low", with([](auto& s) {
             // Rounded to 1800 this is 90% of the quota: enough for the warning and the low
             // colour, but not for "Out of Storage Space", so the upload text still appears.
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
        // A new panel per row: the rows with a null chunk expect an untouched style, which a style
        // left by the row before would spoil.
        SXSyncControlCenterDlg dlg;
        dlg.updateStatus(r.status, QString::fromLatin1(r.message));
        EXPECT_EQ(dlg.statusMessage(), QString::fromLatin1(r.statusText));
        EXPECT_EQ(dlg.uploadingText(), QString::fromLatin1(r.uploadText));
        EXPECT_EQ(dlg.storageText(), QString::fromLatin1(r.storageText));
        // An empty style sheet equals a null QString in Qt's comparison, so a bar that was never
        // styled passes.
        EXPECT_EQ(dlg.storageBar()->styleSheet(), r.chunk ? QString::fromLatin1(r.chunk) : QString());
        EXPECT_EQ(dlg.storageBar()->value(), r.storageValue);
        EXPECT_EQ(dlg.storageBar()->maximum(), r.storageMax);
        // The chunk also says whether the bar is enabled: rows without a colour expect it greyed
        // out, as in "calculating", where the value is 1 of 2000.
        EXPECT_EQ(dlg.storageBar()->isEnabled(), r.chunk != nullptr);
    }

    // The upload bar follows a batch; a quota of 0 leaves the storage row.
    SXSyncControlCenterDlg dlg;
    EXPECT_FALSE(dlg.statusBar()->isEnabled());
    SXNimbrelStatus s = readyStatus();
    s.totalUploads = 10;
    // The bar counts finished uploads, not waiting ones: 10 in total less 4 remaining gives 6.
    s.remainingUploads = 4;
    dlg.updateStatus(s, QString());
    EXPECT_TRUE(dlg.statusBar()->isEnabled());
    EXPECT_EQ(dlg.statusBar()->value(), 6);
    EXPECT_EQ(dlg.statusBar()->maximum(), 10);
    // Needs the same panel as above, since the text expected next is the one the previous update
    // left there.
    s.storageQuota = 0;
    dlg.updateStatus(s, QString());
    EXPECT_EQ(dlg.storageText(), "0.5 GB of 2 GB");
}

TEST(SXSyncControlCenterDlg, ControlCentreShowsTheServiceStatusAndTurbo) {
    // An assertion, because the later calls on the shared instance need a service that has
    // started.
    ASSERT_EQ(VXNimbrel::startup(nullptr, nullptr), kVXNoErr);
    SXNimbrelControlCenter centre;
    QWidget parent;
    centre.showDialog(&parent, QPoint(100, 400));
    ASSERT_NE(centre.dialog(), nullptr);
    EXPECT_EQ(centre.dialog()->windowTitle(), "Varnel Sync");
    // The stand-in service is never reachable.
    EXPECT_EQ(centre.dialog()->statusMessage(), "No Internet Connection");
    // QRect's bottom() is top + height - 1, so the 1 is added to get the edge: the panel stands
    // directly above the point's y of 400.
    EXPECT_EQ(centre.dialog()->geometry().bottom() + 1, 400);
    TessolButton* turbo = centre.dialog()->turboButton();
    // The button may be hidden, in which case the turbo checks are passed over rather than failed.
    if (!turbo->isHidden()) {
        turbo->click();
        EXPECT_TRUE(VXNimbrel::sharedInstance()->getTurboPublishMode());
        EXPECT_EQ(turbo->text(), "Turbo On");
    }
    VXNimbrel::sharedInstance()->setPaused(false, true);
    // The paused state reaches the centre later, not within the call, so it is polled for up to 2
    // s while events are processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.status().paused; }, 2000));
    VXNimbrel::shutdown();
}

// The sync status button's status from the service's report, as a table.
TEST(SXNimbrelControlCenter, StatusFromTheServicesReport) {
    // A logged-in, error-free report whose storage figures are known; only the figures and the
    // number of waiting items vary.
    const auto report = [](int64_t used, int64_t quota, int32_t waiting) {
        VXNimbrelServiceStatus s;
        s.enabled = s.online = s.loggedIn = s.storageKnown = true;
        s.storageUsedMB = used;
        s.storageQuotaMB = quota;
        s.remainingUploads = waiting;
        return s;
    };
    // Over capacity, with an error and items waiting: each would give another status if "disabled"
    // were not decided first.
    VXNimbrelServiceStatus off = report(5000, 10, 3);
    off.enabled = false;
    off.error = true;
    // The copies are taken before any flag is changed, so each of them differs from a good report
    // in one flag only.
    VXNimbrelServiceStatus offline = report(0, 1000, 0), loggedOut = offline, failed = offline,
                           error = offline, noFigures = report(0, 0, 0);
    offline.online = false;
    loggedOut.loggedIn = false;
    failed.loginFailed = true;
    error.error = true;
    // Same figures as the "capacity 0" row, which is an error; this flag alone makes the
    // difference.
    noFigures.storageKnown = false; // not received yet: not counted as full
    const struct {
        const char* what;
        VXNimbrelServiceStatus status;
        int32_t expected;
    } rows[] = {
        {"switched off, whatever else", off, SXNimbrelControlCenter::kStatusDisabled},
        {"801 of 1000 MB rounds up to 900", report(801, 1000, 0), SXNimbrelControlCenter::kStatusError},
        {"800 of 1000 MB, items waiting", report(800, 1000, 2), SXNimbrelControlCenter::kStatusWorking},
        {"800 of 1000 MB, nothing waiting", report(800, 1000, 0), SXNimbrelControlCenter::kStatusUpToDate},
        {"capacity 0, nothing used", report(0, 0, 0), SXNimbrelControlCenter::kStatusError},
        {"more used than the capacity", report(20, 10, 0), SXNimbrelControlCenter::kStatusError},
        {"offline", offline, SXNimbrelControlCenter::kStatusError},
        {"logged out", loggedOut, SXNimbrelControlCenter::kStatusError},
        {"login failed", failed, SXNimbrelControlCenter::kStatusError},
        {"service error", error, SXNimbrelControlCenter::kStatusError},
        {"no storage figures yet", noFigures, SXNimbrelControlCenter::kStatusUpToDate},
    };
    // statusFor is static and works from the report alone, so no centre or running service is
    // needed.
    for (const auto& r : rows)
        EXPECT_EQ(SXNimbrelControlCenter::statusFor(r.status), r.expected) << r.what;
}

// The button shows the last status 1.2 s after the last change; an error
// message turns it red; a change away from the error drops the message.
TEST(SXNimbrelControlCenter, TheButtonFollowsTheLastChangeAfterItsPause) {
    SXNimbrelControlCenter centre;
    TessolToolButton button;
    // Set so that the check further down can tell that showing a status clears it.
    button.setCheckable(true);
    button.setToolTip(QStringLiteral("before"));
    VXNimbrelServiceStatus upToDate;
    upToDate.enabled = upToDate.online = upToDate.loggedIn = true;
    // Before the button is set a change shows nothing on it.
    centre.nimbrelStatusChanged(upToDate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.buttonStatus() == 1; }, 2000));
    // Longer than the 1.2 s pause, so a delayed update of the button would have happened by now.
    QTest::qWait(1400);
    EXPECT_EQ(button.toolTip(), QStringLiteral("before"));

    centre.setToolButton(&button);
    centre.setStatusMessage(QStringLiteral("Disk full"), 4); // an error
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.buttonStatus() == 3; }, 2000));
    // Uses up only part of the pause, so the next change arrives while the error is still waiting
    // to be shown.
    QTest::qWait(300);
    // Back to up to date within the pause: the message goes; then the error again.
    centre.nimbrelStatusChanged(upToDate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.buttonStatus() == 1; }, 2000));
    centre.showDialog(nullptr, QPoint(100, 400));
    EXPECT_TRUE(centre.dialog()->statusMessage() != QStringLiteral("Disk full"));
    // The kind, 4, makes this an error even without a text; the button then falls back on the
    // status's own tooltip.
    centre.setStatusMessage(QString(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.buttonStatus() == 3; }, 2000));
    // buttonStatus() changes ahead of the button itself, which still carries its old tooltip
    // during the pause.
    EXPECT_EQ(button.toolTip(), QStringLiteral("before")); // not yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.toolTip() != QStringLiteral("before"); }, 3000));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Varnel Sync Error"));
    EXPECT_FALSE(button.isCheckable());
    // A message of another kind only replaces the text.
    centre.setStatusMessage(QStringLiteral("Uploading"), 1);
    QTest::qWait(100);
    // Kind 1 leaves the error status in place.
    EXPECT_EQ(centre.buttonStatus(), 3);

    const struct {
        int32_t status;
        const char* tip;
        const char* image;
    } looks[] = {
        {0, "Varnel Sync Disabled", "SyncStatusGray"},
        {1, "Varnel Sync Up to Date", "SyncStatusGreen"},
        {2, "Varnel Sync is Working", "SyncStatusCyan"},
        {3, "Varnel Sync Error", "SyncStatusRed"},
    };
    for (const auto& l : looks) {
        EXPECT_EQ(SXNimbrelControlCenter::statusToolTip(l.status), QString::fromLatin1(l.tip));
        EXPECT_TRUE(
            SXNimbrelControlCenter::statusImage(l.status).endsWith(QString::fromLatin1(l.image) + ".png"));
    }
    // Each status's icon differs from the others (the dot's colour).
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(TessolIcons::loadImage(SXNimbrelControlCenter::statusImage(a)),
                      TessolIcons::loadImage(SXNimbrelControlCenter::statusImage(b)))
                << a << " " << b;
    // A number outside 0 to 3 gives an empty tooltip.
    EXPECT_TRUE(SXNimbrelControlCenter::statusToolTip(7).isEmpty());
}

TEST(SXSyncControlCenterDlg, Screenshots) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    // GTEST_SKIP returns from the test, so an ordinary run writes no files.
    if (dir.isEmpty()) GTEST_SKIP() << "SCALORA_SHOTS_DIR not set";
    QDir().mkpath(dir);
    SXNimbrelStatus low = readyStatus();
    low.storageUsed = 1750;
    low.totalUploads = 10;
    low.remainingUploads = 3;
    SXSyncControlCenterDlg dlg;
    dlg.updateStatus(low, QString());
    dlg.show();
    // Lets the event loop lay out and paint the panel before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(dlg.grab().save(dir + "/synccc.png"));
    SXNimbrelStatus ok = readyStatus();
    // The same panel goes from low to normal storage, so the second picture also shows the warning
    // and the low colour being taken back.
    dlg.updateStatus(ok, QString());
    QTest::qWait(100);
    EXPECT_TRUE(dlg.grab().save(dir + "/synccc_ok.png"));
}

int main(int argc, char** argv) {
    // Must exist before any widget is built, and takes Qt's own options out of argv before
    // GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
