// The frame's layout across a restart of the real application: splitter
// sizes, the filmstrip and the window geometry set in one run come back in
// the next, read through the functional-test route.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QStringList>

namespace {

QString restartQuitScript() {
    return QStringLiteral("quit();\nsuccess = true;\n");
}

// Runs a script that reports through testlog and answers its report.
QString report(const QString& name, const QString& source) {
    auto answer = AppHost::runScript(name, source, AppHost::testToken());
    EXPECT_EQ(answer.value("Success"), "2") << answer.value("Message").toStdString();
    return answer.value("Test Message");
}

const char* const kReadBack = "var w = SXMainWindow;\n"
                              "testlog(w.splitterSizes('mHorzSplitter').join(',') + ';' + "
                              "w.splitterSizes('mVertSplitter').join(',') + ';' +\n"
                              "        w.isFilmstripVisible() + ';' + w.windowGeometry().join(','));\n"
                              "success = true;\n";

} // namespace

TEST(ScaloraFrame, SplittersFilmstripAndGeometryComeBackAfterARestart) {
    QString before;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        // Size and place the window first, then lay the panels out in it.
        report("layout.js",
               "var w = SXMainWindow;\n"
               "w.resizeWindowTo(1200, 760);\n"
               "w.moveWindowTo(40, 30);\n"
               "sleep(600);\n" // the move ends (no button release arrives here)
               "w.setFilmstripVisible(true);\n"
               "var v = w.splitterSizes('mVertSplitter');\n"
               "w.moveSplitter('mVertSplitter', [v[0] + v[1] - 130, 130]);\n"
               "var h = w.splitterSizes('mHorzSplitter');\n"
               "var total = h[0] + h[1] + h[2];\n"
               "w.moveSplitter('mHorzSplitter', [280, total - 280 - 300, 300]);\n"
               "success = true;\n");
        before = report("before.js", kReadBack);
        AppHost::runScript("quit.js", restartQuitScript(), AppHost::testToken());
        ASSERT_TRUE(app.waitForExit(30000));
    }
    const QStringList parts = before.split(';');
    ASSERT_EQ(parts.size(), 4) << before.toStdString();
    EXPECT_TRUE(parts[0].startsWith("280,")) << before.toStdString();
    EXPECT_TRUE(parts[0].endsWith(",300")) << before.toStdString();
    const QStringList vertical = parts[1].split(',');
    ASSERT_EQ(vertical.size(), 2);
    EXPECT_NEAR(vertical[1].toInt(), 130, 2) << before.toStdString(); // the handle's pixel may go either way
    EXPECT_EQ(parts[2], "true");
    EXPECT_EQ(parts[3], "40,30,1200,760");

    // The settings file holds them.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    EXPECT_TRUE(ini.value("FilmstripExpanded").toBool());
    EXPECT_EQ(ini.value("MainWindowPositionV4").toPoint(), QPoint(40, 30));
    EXPECT_EQ(ini.value("MainWindowSizeV4").toSize(), QSize(1200, 760));

    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    EXPECT_EQ(report("after.js", kReadBack), before);
    AppHost::runScript("quit.js", restartQuitScript(), AppHost::testToken());
    EXPECT_TRUE(again.waitForExit(30000));
}
