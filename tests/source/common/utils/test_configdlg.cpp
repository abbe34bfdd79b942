// The diagnostics dialog over a configuration of its own: the rows of a
// bundle, a value outside its choices, Cancel and OK, an unknown kind, and
// the definitions the application ships.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "sxconfigdlg.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// The first bundle holds two switches and a choice list, all of kinds the pane can show. The
// second puts value_type 3 between two switches, so a fill that stops there leaves one row, where
// one that merely skipped it would leave two.
const QByteArray kDefinitions = R"({"class_id":"model","version":1,"children":[
 {"display_name":"Browse","class_id":"browse","items":[
  {"name":"sync_debug","display_name":"Enable Sync Debug Features","value_type":1,"value":false},
  {"name":"show_debug_menu","display_name":"Show Debug Menu","value_type":1,"value":true},
  {"name":"catalog_cores","display_name":"Catalog Cores","value_type":2,"value":-1,
   "values":[{"display_name":"Half of Cores","value":-1},{"display_name":"1","value":1},{"display_name":"2","value":2}]}]},
 {"display_name":"Odd","class_id":"odd","items":[
  {"name":"first","display_name":"First","value_type":1,"value":false},
  {"name":"weird","display_name":"Weird","value_type":3,"value":0},
  {"name":"after","display_name":"After","value_type":1,"value":false}]}]})";

// Each test gets its own file path in a temporary folder. Nothing exists at that path until a
// save, so the file's presence later proves one. A pane or dialog is declared after the Config and
// so is destroyed before the configuration is released.
struct Config {
    QTemporaryDir folder;
    VXConfig* config = new VXConfig;
    Config() {
        config->load(folder.filePath("diagnostics.ini"));
        EXPECT_EQ(0, config->loadDefinitions(kDefinitions));
    }
    ~Config() { config->Release(); }
    QString file() const { return folder.filePath("diagnostics.ini"); }
};

TEST(ConfigDialog, APaneHasARowPerItemAndTheirHeight) {
    Config c;
    SXConfigPane pane;
    EXPECT_EQ(0, pane.fill(c.config, c.config->bundleAtIndex(0)));
    EXPECT_EQ(3, pane.rowCount());
    // Three rows give 104 and the single row of the odd bundle gives 48, so a row adds 28 to a
    // fixed 20.
    EXPECT_EQ(104, pane.maximumHeight());
    EXPECT_EQ(QStringLiteral("Browse"), pane.paneTitle());
    // A control is found by "checkbox" plus the item's name, and the combo box below follows the
    // same pattern.
    auto* menu = pane.findChild<QCheckBox*>("checkboxshow_debug_menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isChecked());
    auto* cores = pane.findChild<QComboBox*>("checkboxcatalog_cores");
    ASSERT_NE(cores, nullptr);
    EXPECT_EQ(QStringLiteral("Half of Cores"), cores->currentText());
}

TEST(ConfigDialog, AValueOutsideItsChoicesShowsTheFirstAndStays) {
    Config c;
    // 7 is none of the choices -1, 1 and 2.
    c.config->setValueInt("browse", "catalog_cores", 7);
    SXConfigPane pane;
    pane.fill(c.config, c.config->bundleAtIndex(0));
    auto* cores = pane.findChild<QComboBox*>("checkboxcatalog_cores");
    EXPECT_EQ(0, cores->currentIndex());
    // Filling the pane must not write the fallback row back into the configuration. Only a change
    // of the selection does: index 2 stores the value 2.
    EXPECT_EQ(7, c.config->value("browse", "catalog_cores"));
    cores->setCurrentIndex(2);
    EXPECT_EQ(2, c.config->value("browse", "catalog_cores"));
}

TEST(ConfigDialog, AnUnknownKindStopsItsPaneWith1029) {
    Config c;
    SXConfigPane pane;
    // The row before the unknown kind is made and stays; the one after it is never reached.
    EXPECT_EQ(kVXErrTestRequestMissing, pane.fill(c.config, c.config->bundleAtIndex(1)));
    EXPECT_EQ(1, pane.rowCount());
    EXPECT_EQ(48, pane.maximumHeight());
}

// A change holds for the run either way; only OK writes it.
TEST(ConfigDialog, CancelKeepsTheChangeForTheRunAndOkSavesIt) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        Config c;
        // The responder answers in place of a user. It is set for the whole process, so it is
        // cleared once run() has returned.
        TessolDialogSeam::setResponder([ok](const TessolDialogRequest&) {
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        SXConfigDlg dialog(nullptr, c.config);
        dialog.fillPanes();
        EXPECT_EQ(2, dialog.panes()->paneCount());
        auto* sync = dialog.findChild<QCheckBox*>("checkboxsync_debug");
        ASSERT_NE(sync, nullptr);
        sync->setChecked(true);
        EXPECT_EQ(ok, dialog.run());
        TessolDialogSeam::setResponder({});
        EXPECT_TRUE(c.config->valueBool("browse", "sync_debug"));
        EXPECT_EQ(ok, QFileInfo::exists(c.file()));
        if (ok) {
            // This second configuration has no definitions loaded, so the 1 can come only from the
            // saved file.
            VXConfig* again = new VXConfig;
            again->load(c.file());
            EXPECT_EQ(1, again->value("browse", "sync_debug"));
            again->Release();
        }
    }
}

TEST(ConfigDialog, TheShippedDefinitions) {
    // SCALORA_SOURCE_DIR must name the source tree; without it the path starts at the root and the
    // open fails.
    QFile file(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/source/app/resources/VXConfig.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VXConfig* config = new VXConfig;
    ASSERT_EQ(0, config->loadDefinitions(file.readAll()));
    EXPECT_EQ(23, config->bundleCount());
    EXPECT_EQ(QStringLiteral("core_tex_manager"), config->bundleAtIndex(0).classID);
    EXPECT_EQ(QStringLiteral("print"), config->bundleAtIndex(22).classID);
    EXPECT_EQ(5, config->value("core_view_controller", "dynamic_quality_target_fps"));
    EXPECT_EQ(2, config->value("print", "print_log_level"));
    for (const VXConfigItem& item : config->bundleAtIndex(4).items)
        if (item.name == QLatin1String("dynamic_quality_target_fps"))
            EXPECT_EQ(QStringLiteral(" 1"), item.choices.front().displayName);
    // A failed load returns an error and leaves the definitions already loaded in place, still 23
    // bundles.
    EXPECT_EQ(kVXErrBadArgument, config->loadDefinitions("not json"));
    EXPECT_EQ(23, config->bundleCount());
    config->Release();
}

} // namespace
