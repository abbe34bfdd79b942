// Modules loaded from plug-in libraries: the API version check, missing
// exports, a missing plug-in id, and the folder walk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pluginfakes.h"
#include "sxpluginmgr.h"
#include "vx/widgets/TessolModuleButton.h"

namespace {

// Makes the expected path absolute, so a test library given by a relative path still equals what
// the manager reports in path() and in its messages.
QString absolute(const char* path) {
    return QFileInfo(QString::fromUtf8(path)).absoluteFilePath();
}

} // namespace

TEST(PluginLibrary, TheRightVersionLoadsAndRegisters) {
    SXPluginMgr mgr;
    ASSERT_EQ(mgr.loadPlugin(QFileInfo(QString::fromUtf8(TESTPLUGIN_GOOD))), kVXNoErr);
    SXPlugin* plugin = mgr.pluginWithID(QStringLiteral("com.test.library"));
    // Stops the test here on null, because the lines below dereference the pointer.
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->apiVersion(), 321);
    EXPECT_EQ(plugin->path(), absolute(TESTPLUGIN_GOOD));
    // A personality id resolves to the same record as the id of the module that owns it.
    EXPECT_EQ(mgr.pluginWithID(QStringLiteral("com.test.library.mode")), plugin);
    ASSERT_EQ(plugin->moduleButtons().size(), 2); // its personality, then its own
    EXPECT_EQ(plugin->moduleButtons()[0]->personalityID(), QStringLiteral("com.test.library.mode"));
    EXPECT_EQ(mgr.applyPlugins().size(), 1);
    EXPECT_TRUE(mgr.loadErrors().isEmpty());
}

TEST(PluginLibrary, RefusedLibrariesSayWhy) {
    // Each message is a template whose %1 takes the library's absolute path. The text is compared
    // whole, so even the two spaces after "320." count.
    struct Case {
        const char* library;
        QString message;
    } cases[] = {
        {TESTPLUGIN_V320, QStringLiteral("The plugin: %1 could not be loaded because the api version is 320. "
                                         " The host api version is 321")},
        {TESTPLUGIN_NOCREATE,
         QStringLiteral(
             "The plugin: %1 could not be loaded because the call CreateInstance could not be found.")},
        {TESTPLUGIN_NOVERSION,
         QStringLiteral(
             "The plugin: %1 could not be loaded because the call GetAPIVersion could not be found.")},
        {TESTPLUGIN_NOID,
         QStringLiteral("The plugin: %1 could not be loaded because no plugin id was supplied.")},
    };
    for (const Case& c : cases) {
        // A new manager for each case keeps the error text of one refusal out of the next
        // comparison.
        SXPluginMgr mgr;
        EXPECT_EQ(mgr.loadPlugin(QFileInfo(QString::fromUtf8(c.library))), kVXErrModule) << c.library;
        // A refusal adds its message and one closing newline; the folder walk test counts failures
        // by that newline.
        EXPECT_EQ(mgr.loadErrors(), c.message.arg(absolute(c.library)) + QLatin1Char('\n'));
        EXPECT_TRUE(mgr.plugins().isEmpty());
    }
}

TEST(PluginLibrary, AFileThatIsNoLibraryGivesTheLoadersCode) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("broken.kmfplugin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing flushes the buffered bytes to disk before the manager tries to load the file.
    f.close();
    SXPluginMgr mgr;
    // A file the loader rejects gives a different code from a library that loads but is refused,
    // which gives kVXErrModule.
    EXPECT_EQ(mgr.loadPlugin(QFileInfo(path)), kVXErrFileOpen);
    EXPECT_EQ(mgr.loadErrors(), QStringLiteral("An error (1201) occurred loading the plugin:\n\n%1\n")
                                    .arg(QFileInfo(path).absoluteFilePath()));
}

TEST(PluginLibrary, FolderWalkLoadsFilesBundlesAndLinksAndCollectsFailures) {
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    ASSERT_TRUE(
        QFile::copy(QString::fromUtf8(TESTPLUGIN_GOOD), root.filePath(QStringLiteral("good.kmfplugin"))));
    ASSERT_TRUE(
        QFile::copy(QString::fromUtf8(TESTPLUGIN_V320), root.filePath(QStringLiteral("old.kmfplugin"))));
    // A nested folder of plug-ins, a bundle, a link to a library and a link
    // whose target is gone.
    ASSERT_TRUE(root.mkpath(QStringLiteral("more.kmfplugin")));
    // The folder has to exist already, since QFile::copy does not create missing directories.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(TESTPLUGIN_NOID),
                            root.filePath(QStringLiteral("more.kmfplugin/noid.kmfplugin"))));
    ASSERT_TRUE(root.mkpath(QStringLiteral("bundle.kmfplugin")));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(TESTPLUGIN_GOOD),
                            root.filePath(QStringLiteral("bundle.kmfplugin/bundle.kmfplugin"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("good.kmfplugin")),
                            root.filePath(QStringLiteral("link.kmfplugin"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nothing")),
                            root.filePath(QStringLiteral("dangling.kmfplugin"))));
    // Following this link would lead from the root through more.kmfplugin back to the root, so a
    // walk without a guard would repeat itself and break the counts below.
    ASSERT_TRUE(
        QFile::link(root.path(), root.filePath(QStringLiteral("more.kmfplugin/loop.kmfplugin")))); // a cycle

    // Declared after tmp, so it is destroyed before the temporary folder is removed.
    SXPluginMgr mgr;
    // The walk succeeds although two libraries are refused; those failures show only in
    // loadErrors(). Records with the same module id are all kept, not merged.
    EXPECT_EQ(mgr.loadPluginsAtPath(root.path()), kVXNoErr);
    // good.kmfplugin, the bundle and the link each load the module.
    EXPECT_EQ(mgr.plugins().size(), 3);
    const QString errors = mgr.loadErrors();
    EXPECT_TRUE(errors.contains(QStringLiteral("the api version is 320"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("no plugin id was supplied"))) << errors.toStdString();
    // One newline comes from old.kmfplugin and one from noid.kmfplugin, so the dangling link and
    // the cycle add no error of their own.
    EXPECT_EQ(errors.count(QLatin1Char('\n')), 2);
}
