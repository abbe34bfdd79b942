// The real application, headless, opening a photo too large for the
// machine in the resize module: a 30000 x 30000 PNG of a few megabytes on
// disk. The machine's memory is set for the run through
// SCALORA_TEST_MEMORY, which only a run with the test route honours.

#include "apptestfiles.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include "huge_images.h"

using apptest::ask;
using apptest::quit;

namespace {

// A 30000 x 30000 PNG: RGB (2.7 GB of pixels), or grey (0.9 GB), a few
// megabytes on disk.
QString hugePng(bool grey = false) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("largephoto");
    const QString p = root.filePath(grey ? "largephoto/grey/huge.png" : "largephoto/huge.png");
    root.mkpath(QFileInfo(p).path());
    if (!QFileInfo::exists(p) &&
        !scalora_test::writeHugePng(p.toStdString(), 30000, 30000, 8, grey ? 0 : 2, grey ? 1 : 3))
        return QString();
    return p;
}

QString settingsPath() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
}

} // namespace

TEST(ScaloraLargePhoto, TheResizeModuleAsksBeforeAPhotoThatWillNotFitAndRefusesOneBeyondTheLimit) {
    ASSERT_LT(QFileInfo(hugePng()).size(), 20 << 20);
    // 30000 x 30000 RGB: 2.7 GB of pixels, four copies 10.8 GB.
    struct Case {
        const char* name;
        bool newUser;
        const char* memory; // available,total
        const char* logged;
    };
    const Case cases[] = {
        {"asked, a new user", true, "2000000000,16000000000",
         "Opening \"huge.png\" (30000 x 30000 pixels) needs about 10.8 GB of memory; this computer has 2.0 "
         "GB "
         "available. The computer may slow down while it is open. Open it anyway?"},
        {"refused, a new user", true, "2000000000,3000000000",
         "\"huge.png\" (30000 x 30000 pixels) cannot be opened: it needs about 10.8 GB of memory, and this "
         "computer has 3.0 GB in all."},
        {"refused, the question off", false, "2000000000,3000000000",
         "\"huge.png\" (30000 x 30000 pixels) cannot be opened: it needs about 10.8 GB of memory, and this "
         "computer has 3.0 GB in all."},
        // Grey is a colour mode the module does not edit: refused from the
        // header, with no memory question.
        {"grey, refused by its colour mode", true, "2000000000,16000000000",
         "Not opened, its colour mode (1) is not RGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString photo = std::string(c.name).rfind("grey", 0) == 0 ? hugePng(true) : hugePng();
        ASSERT_FALSE(photo.isEmpty());
        QFile::remove(AppHost::logPath());
        QFile::remove(settingsPath());
        if (!c.newUser) {
            QSettings ini(settingsPath(), QSettings::IniFormat);
            ini.setValue("SingleEditModePreference", false);
            ini.setValue("ShowDocEditOptions", false);
            ini.sync();
        }
        qputenv("SCALORA_TEST_MEMORY", c.memory);
        AppHost app(QStringList{"--plugin=" + apptest::kResizeModule, photo});
        qunsetenv("SCALORA_TEST_MEMORY");
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        // Headless, the question is answered with its default, No; the
        // refusal with Ok. Either way nothing is decoded or opened.
        QString log;
        for (int i = 0; i < 200 && !log.contains(c.logged); ++i) {
            QThread::msleep(100);
            log = AppHost::logText();
        }
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_EQ(ask("SXMainWindow.targetDocumentPath()"), QString()) << log.toStdString();
        EXPECT_FALSE(log.contains("Opened file huge.png")) << log.toStdString();
        quit(app);
    }
}
