/*
 * Checks three warning boxes and the preferences they write. A responder takes each dialog
 * request, counts it, keeps it and returns the answer the test has set. The first test runs all
 * three boxes for several pairs of answer and tick, and compares the result and the stored key.
 * The second drives showIfNeeded through switch changes, then shows that a stored answer silences
 * it. Store and responder outlive a single test, so the fixture clears the store before each one
 * and removes the responder after it.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "GXWarningDialogs.h"
#include "MXPrefs.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

class WarningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps a reference to argc and needs argv for its whole life, so these are
        // static. The application is made only if none exists yet.
        static int argc = 1;
        static char name[] = "moirex_warnings_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        MXPrefs::settings()->clear();
        // The responder captures this fixture, so TearDown has to take it away before the fixture
        // is destroyed.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            ++shown;
            last = request;
            return answer;
        });
    }
    void TearDown() override { TessolDialogSeam::setResponder(nullptr); }
    // An absent key reads as false, just like a stored false; checks that must tell the two apart
    // use contains().
    bool pref(const char* key) { return MXPrefs::settings()->value(key, false).toBool(); }

    int shown = 0;
    int answer = QMessageBox::Ok;
    TessolDialogRequest last;
};

} // namespace

TEST_F(WarningTest, BoxesAnswerAndStoreOnlyAfterOk) {
    struct Row {
        int answer;
        bool tick;
        int result;
        bool stored;
    } rows[] = {
        {QMessageBox::Ok, true, 0, true},
        {QMessageBox::Ok, false, 0, false},
        {QMessageBox::Cancel, true, 1, false}, // ticked, but cancelled: nothing stored
    };
    for (const auto& r : rows) {
        // The first row stores true under both keys; without this clear the second row would read
        // it back although its tick is off.
        MXPrefs::settings()->clear();
        answer = r.answer;
        TileWarningDialog tile(nullptr);
        tile.setDontShowMeThisAgain(r.tick);
        EXPECT_EQ(tile.runDialog(), r.result);
        EXPECT_EQ(pref("TileDontWarnPref"), r.stored);
        GWPreviewWarning preview(nullptr);
        preview.setDontShowMeThisAgain(r.tick);
        EXPECT_EQ(preview.runDialog(), r.result);
        EXPECT_EQ(pref("GWPreviewDontWarnPref"), r.stored);
        // The flatten box keeps its answer and never writes the store.
        GWFlattenDialog flatten(nullptr);
        flatten.setDontShowMeThisAgain(r.tick);
        EXPECT_EQ(flatten.runDialog(), r.result);
        EXPECT_EQ(flatten.dontShowAgain(), r.result == 0 && r.tick);
        EXPECT_FALSE(MXPrefs::settings()->contains("GWFlattenDontWarnPref"));
    }
    // The flatten box runs last in each row, so the request kept here is its own, from the
    // cancelled third row.
    EXPECT_EQ(last.title, "Scalora");
    EXPECT_EQ(last.text, "Scalora needs to flatten this document before applying the Gallery Wrap feature.");
    EXPECT_EQ(last.informativeText,
              "If you choose to flatten this document, individual layers will be merged and "
              "lost. You may undo this operation.");
    EXPECT_EQ(last.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    TileWarningDialog tile(nullptr);
    EXPECT_EQ(tile.text(), "When using tiling do not use the borderless printing option on your printer.");
    EXPECT_TRUE(tile.isDontShowMeThisAgainChecked()); // ticked to begin with
}

TEST_F(WarningTest, PreviewNoticeShowsOnceWhenBothAreOn) {
    answer = QMessageBox::Cancel; // so the notice may come again
    struct Row {
        bool wrap, wrapWas, tiling, tilingWas;
        int shows;
    } rows[] = {
        {true, true, true, false, 1},   // tiling switched on while wrapping
        {true, false, true, true, 1},   // wrap switched on while tiling
        {true, false, true, false, 1},  // both at once
        {true, true, true, true, 0},    // a later refresh
        {true, false, false, false, 0}, // tiling off
        {false, false, true, false, 0},
    };
    for (const auto& r : rows) {
        shown = 0;
        GWPreviewWarning::showIfNeeded(r.wrap, r.wrapWas, r.tiling, r.tilingWas);
        EXPECT_EQ(shown, r.shows);
    }
    // The last three rows show nothing, so this is still the request from the third row.
    EXPECT_EQ(last.text, "Scalora will not preview gallery wrap wings when tiling is turned on.");
    EXPECT_FALSE(MXPrefs::settings()->contains("GWPreviewDontWarnPref"));
    // OK with the box ticked stores the answer; from then on it never shows.
    answer = QMessageBox::Ok;
    GWPreviewWarning::showIfNeeded(true, false, true, false);
    EXPECT_TRUE(pref("GWPreviewDontWarnPref"));
    shown = 0;
    GWPreviewWarning::showIfNeeded(true, false, true, false);
    EXPECT_EQ(shown, 0);
}
