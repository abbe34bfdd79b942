// The edit module's description under each host configuration: one module
// button per persona the configuration has, in the order the buttons are
// made, and a module that cannot be entered without its host.

#include <gtest/gtest.h>

#include "pcplugin.h"
#include "sxhostconfig.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFRunInfo.h"

TEST(PCPlugin, EachConfigurationGetsTheButtonsOfItsPersonas) {
    struct Case {
        const char* config;
        const char* buttons; // by ascending sort order, as the manager makes them
    };
    const Case cases[] = {
        {"<------,01,03,00,------>", "Develop,Effects,Sky,Visara,Local"}, // the full suite
        {"<------,03,03,00,------>", "Effects,Local"},                    // effects
        {"<------,04,03,00,------>", "Visara"},                           // portrait
        {"<------,16,03,00,------>", "Develop,Effects,Local"},            // HDR
        {"<------,18,03,00,------>", "Hushel"},                           // noise reduction
        {"<------,07,03,00,------>", ""},                                 // the resize product
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(c.config), 0) << c.config;
        KMFPluginInfo info;
        PCPlugin plugin;
        ASSERT_EQ(plugin.pluginInfo(info), 0);
        EXPECT_EQ(info.pluginID(), VXQtStringFromCF(kVXKMFPluginIDProcess));
        QList<KMFPluginPersonality> personalities = info.personalities();
        std::stable_sort(personalities.begin(), personalities.end(),
                         [](const KMFPluginPersonality& a, const KMFPluginPersonality& b) {
                             return a.sortOrder() < b.sortOrder();
                         });
        QStringList names;
        for (const KMFPluginPersonality& p : personalities) {
            names << p.moduleButtonName();
            EXPECT_EQ(p.pluginID(), VXQtStringFromCF(kVXKMFPluginIDProcess));
            EXPECT_TRUE(p.moduleButtonToolTip().startsWith("Switch to " + p.displayName() + " ("))
                << p.moduleButtonToolTip().toStdString();
        }
        EXPECT_EQ(names.join(','), QString::fromLatin1(c.buttons)) << c.config;
        // The module may be entered; without its host an activation is
        // no success.
        EXPECT_TRUE(plugin.isAvailable());
        KMFRunInfo run;
        EXPECT_EQ(plugin.activate(run), kVXErrNullObject);
    }
}
