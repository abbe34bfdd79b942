// The edit module's developer switches: without entries of their category
// they keep their starting values, a configuration file may write them as
// numbers or words, and a change of the category reaches the next read
// without the module being made again.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include "pcprocessswitches.h"
#include "vx/framework/VXConfig.h"

namespace {

QString flags() {
    const PCProcessSwitches& s = processModuleSwitches();
    QString text;
    for (bool on : {s.performanceMarkers.load(), s.presetThumbnail.load(), s.filmstripThumbnail.load(),
                    s.paneThumbnails.load(), s.debugUI.load(), s.saveToCache.load(), s.debugAssert.load(),
                    s.useSandbox.load(), s.saveBackup.load()})
        text += on ? '1' : '0';
    return text;
}

} // namespace

TEST(ProcessModuleSwitches, StartingValuesFileWordsAndLiveChanges) {
    EXPECT_EQ(processModuleCategory(), "process_module");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty configuration, and one with other categories only: the
    // starting values.
    auto* empty = new VXConfig();
    empty->setValueInt("export_mgr", "log_level", 3);
    readProcessModuleSwitches(empty);
    EXPECT_EQ(flags(), "011101111");
    empty->Release();

    // A file writing switches as numbers and as words, in any case.
    const QString path = dir.filePath("diagnostics.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[process_module]\nperformance_markers=true\nsave_backup=0\ndebugui=TRUE\n"
               "preset_thumbnail=False\nuse_sandbox=maybe\n");
    file.close();
    auto* config = new VXConfig();
    ASSERT_EQ(config->load(path), 0);
    VXConfig::setSharedInstance(config);
    registerProcessModuleSwitches();
    // An unreadable word leaves its switch as it was.
    EXPECT_EQ(flags(), "101111110");

    // A change of the category reaches the flags at once.
    config->setValueBool("process_module", "save_backup", true);
    EXPECT_TRUE(processModuleSwitches().saveBackup.load());
    config->setValueBool("process_module", "performance_markers", false);
    EXPECT_FALSE(processModuleSwitches().performanceMarkers.load());
    // Other categories do not touch them.
    config->setValueInt("browse", "catalog_cores", 2);
    EXPECT_EQ(flags(), "001111111");
    config->Release();
}
