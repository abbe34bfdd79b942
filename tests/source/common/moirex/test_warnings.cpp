#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "GXWarningDialogs.h"
#include "MXPrefs.h"

namespace {

class WarningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "moirex_warnings_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        MXPrefs::settings()->clear();
        shown = 0;
        GXWarningBox::setRunner([this](GXWarningBox& box) {
            ++shown;
            lastText = box.text();
            lastTitle = box.windowTitle();
            box.setDontShowMeThisAgainChecked(tick);
            return answer;
        });
    }
    void TearDown() override { GXWarningBox::setRunner(nullptr); }
    bool pref(const char* key) { return MXPrefs::settings()->value(key, false).toBool(); }

    int shown = 0;
    bool tick = true;
    int answer = QMessageBox::Ok;
    QString lastText, lastTitle;
};

}  // namespace

TEST_F(WarningTest, BoxesAnswerAndStoreOnlyAfterOk) {
    struct Row {
        int answer;
        bool tick;
        int result;
        bool stored;
    } rows[] = {
        {QMessageBox::Ok, true, 0, true},
        {QMessageBox::Ok, false, 0, false},
        {QMessageBox::Cancel, true, 1, false},  // ticked, but cancelled: nothing stored
    };
    for (const auto& r : rows) {
        MXPrefs::settings()->clear();
        answer = r.answer;
        tick = r.tick;
        TileWarningDialog tile(nullptr);
        EXPECT_EQ(tile.runDialog(), r.result);
        EXPECT_EQ(pref("TileDontWarnPref"), r.stored);
        GWPreviewWarning preview(nullptr);
        EXPECT_EQ(preview.runDialog(), r.result);
        EXPECT_EQ(pref("GWPreviewDontWarnPref"), r.stored);
        // The flatten box keeps its answer and never writes the store.
        GWFlattenDialog flatten(nullptr);
        EXPECT_EQ(flatten.runDialog(), r.result);
        EXPECT_EQ(flatten.dontShowAgain(), r.result == 0 && r.tick);
        EXPECT_FALSE(MXPrefs::settings()->contains("GWFlattenDontWarnPref"));
    }
    EXPECT_EQ(lastTitle, "Scalora");
    EXPECT_EQ(lastText, "Scalora needs to flatten this document before applying the Gallery Wrap feature.");
    TileWarningDialog tile(nullptr);
    EXPECT_EQ(tile.text(), "When using tiling do not use the borderless printing option on your printer.");
    EXPECT_TRUE(tile.isDontShowMeThisAgainChecked());  // ticked to begin with
}

TEST_F(WarningTest, PreviewNoticeShowsOnceWhenBothAreOn) {
    answer = QMessageBox::Cancel;  // so the notice may come again
    struct Row {
        bool wrap, wrapWas, tiling, tilingWas;
        int shows;
    } rows[] = {
        {true, true, true, false, 1},    // tiling switched on while wrapping
        {true, false, true, true, 1},    // wrap switched on while tiling
        {true, true, true, true, 0},     // a later refresh
        {true, false, false, false, 0},  // tiling off
        {false, false, true, false, 0},
    };
    for (const auto& r : rows) {
        shown = 0;
        GWPreviewWarning::showIfNeeded(r.wrap, r.wrapWas, r.tiling, r.tilingWas);
        EXPECT_EQ(shown, r.shows);
    }
    EXPECT_EQ(lastText, "Scalora will not preview gallery wrap wings when tiling is turned on.");
    // Once the user asked not to see it, it never shows.
    MXPrefs::settings()->setValue("GWPreviewDontWarnPref", true);
    shown = 0;
    GWPreviewWarning::showIfNeeded(true, false, true, false);
    EXPECT_EQ(shown, 0);
}
