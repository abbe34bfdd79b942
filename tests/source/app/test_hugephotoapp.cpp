// The real application, headless, showing huge photos in browse's detail
// view: a 30000 x 30000 RGB PNG beside another one (the neighbour the view
// preloads), a 65535 x 65535 1-bit PNG of half a megabyte and a 40000 x
// 40000 deflate TIFF of a few megabytes. Each is decoded for the size it
// is shown at, so the process's peak resident size (VmHWM) stays under
// 600 MB with the photo on screen. The files are made here, small on disk.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <cstdio>

#include "huge_images.h"

using apptest::ask;
using apptest::quit;
using apptest::quoted;

namespace {

constexpr uint64_t kPeakBound = 600ull << 20;

QString folderOf(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("hugephoto/" + name);
    return QDir::cleanPath(root.filePath("hugephoto/" + name));
}

// The detail view shows the photo at a level from the file itself (the fit
// render, or a view-sized decode), not a placeholder.
bool waitForShown(const QString& name, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        const QStringList state = ask("BRController.detailViewState()").split(' ');
        if (state.value(0) == name && state.value(1).toInt() >= 1 && state.value(2).toInt() >= 1) return true;
        QThread::msleep(200);
    }
    return false;
}

} // namespace

TEST(ScaloraHugePhoto, TheDetailViewShowsHugePhotosAndTheirNeighbourWithinItsMemoryBound) {
    const QString big = folderOf("big"), bombs = folderOf("bombs");
    // 30000 x 30000 RGB: 2.7 GB decoded whole, twice (the neighbour).
    for (const char* name : {"huge-a.png", "huge-b.png"})
        if (!QFileInfo::exists(big + "/" + name))
            ASSERT_TRUE(scalora_test::writeHugePng((big + "/" + name).toStdString(), 30000, 30000, 8, 2, 3));
    // 65535 x 65535 of 1 bit: 4.3 GB once its samples are bytes.
    if (!QFileInfo::exists(bombs + "/bomb-1bit.png"))
        ASSERT_TRUE(
            scalora_test::writeHugePng((bombs + "/bomb-1bit.png").toStdString(), 65535, 65535, 1, 0, 1));
    // 40000 x 40000 RGB: 4.8 GB decoded.
    if (!QFileInfo::exists(bombs + "/bomb.tif"))
        ASSERT_TRUE(
            scalora_test::writeHugeTiff((bombs + "/bomb.tif").toStdString(), 40000, 40000, 3, 8, 0, 0x60));
    EXPECT_LT(QFileInfo(big + "/huge-a.png").size(), 20 << 20);
    EXPECT_LT(QFileInfo(bombs + "/bomb-1bit.png").size(), 2 << 20);
    EXPECT_LT(QFileInfo(bombs + "/bomb.tif").size(), 20 << 20);

    const struct {
        QString path;
        const char* name;
    } photos[] = {
        {big + "/huge-a.png", "huge-a.png"},
        {bombs + "/bomb-1bit.png", "bomb-1bit.png"},
        {bombs + "/bomb.tif", "bomb.tif"},
    };
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        apptest::freshProfile();
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("SingleEditModePreference", false);
        ini.setValue("ShowDocEditOptions", false);
        ini.sync();
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(apptest::waitFor("BRPlugin.isModuleActive()", "true"));
        // The photo's path opens its folder and the detail view on it.
        EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(photo.path) + ")"), "0");
        EXPECT_TRUE(waitForShown(photo.name, 120000)) << ask("BRController.detailViewState()").toStdString();
        // Let the neighbour's preload and the fit render finish.
        QThread::msleep(3000);
        const uint64_t peak = scalora_test::peakResidentBytes(long(app.process().processId()));
        std::printf("%s: peak resident %llu MB\n", photo.name, static_cast<unsigned long long>(peak >> 20));
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, kPeakBound) << AppHost::logText().toStdString().substr(0, 4000);
        quit(app);
    }
}
