// The edit module's description under each host configuration: one module
// button per persona the configuration has, in the order the buttons are
// made, and a module that cannot be entered without its host; its batch
// apply.

#include <gtest/gtest.h>

#include <QSet>

#include <vector>

#include "SXDoc.h"
#include "SXLayer.h"
#include "pcplugin.h"
#include "sxhostconfig.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFPreset.h"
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

// The module names the effects product's older presets as its preset files
// (those opened or dropped come to its import); each persona names its own
// product's and sorts its button by its order (Hushel and Portrait share
// 2.0, Sky sits between Effects and them).
TEST(PCPlugin, EachPersonaNamesItsPresetFilesAndSortsByItsOrder) {
    struct Row {
        CFStringRef persona;
        const char* extension;
        float sortOrder;
    };
    const struct {
        const char* config;
        std::vector<Row> rows;
    } cases[] = {
        {"<------,01,03,00,------>",
         {{kVXKMFPluginIDDevelop, "VXDevelop", 0.0f},
          {kVXKMFPluginIDLocalAdjustments, "VXEffects", 3.0f},
          {kVXKMFPluginIDTovani, "VXPortrait", 2.0f},
          {kVXKMFPluginIDChromix, "VXEffects", 1.0f},
          {kVXKMFPluginIDReplaceSky, "VXEffects", 1.5f}}},
        {"<------,18,03,00,------>", {{kVXKMFPluginIDHushel, "VXNoise", 2.0f}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(c.config), 0) << c.config;
        KMFPluginInfo info;
        PCPlugin plugin;
        ASSERT_EQ(plugin.pluginInfo(info), 0);
        EXPECT_EQ(info.presetExtension(), "VXEffects") << c.config;
        const QList<KMFPluginPersonality> personalities = info.personalities();
        ASSERT_EQ(personalities.size(), int(c.rows.size())) << c.config;
        for (int i = 0; i < personalities.size(); ++i) {
            const Row& row = c.rows[size_t(i)];
            EXPECT_EQ(personalities[i].personalityID(), VXQtStringFromCF(row.persona))
                << c.config << " " << i;
            EXPECT_EQ(personalities[i].presetExtension(), row.extension)
                << personalities[i].personalityID().toStdString();
            EXPECT_FLOAT_EQ(personalities[i].sortOrder(), row.sortOrder)
                << personalities[i].personalityID().toStdString();
        }
    }
    // The extensions are distinct kinds of file, the resize product's too.
    const QStringList kinds{VXQtStringFromCF(kVXPresetExtChromix), VXQtStringFromCF(kVXPresetExtEnhance),
                            VXQtStringFromCF(kVXPresetExtHushel), VXQtStringFromCF(kVXPresetExtTovani),
                            VXQtStringFromCF(kVXPresetExtGrowix)};
    EXPECT_EQ(QSet<QString>(kinds.begin(), kinds.end()).size(), kinds.size());
}

// A batch step of the edit module renders the step's preset into the
// document; no preset, or one holding a filter this build lacks, leaves the
// document as it was.
TEST(PCPlugin, ApplyRendersTheBatchPresetIntoTheDocument) {
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    std::vector<uint8_t> pixels(size_t(40) * 24 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(40 + (i * 7) % 160);
    VXImageOwner memory;
    ASSERT_EQ(
        VXImageCreateMemory(VXRect{0, 0, 40, 24}, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, memory.out()),
        kVXNoErr);
    VXImageOwner image;
    ASSERT_EQ(VXImageCreateCopy(memory.get(), image.out()), kVXNoErr);
    VXDocOwner native(VXDocCreateWithParams(VXRect{0, 0, 40, 24}, kVXColorSpaceRGB, 8, 3, 1, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(native.get(), "", VXRect{0, 0, 40, 24}, 1, 0, 0, -1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
    VXDocSetCompositeImage(native.get(), image.get());

    // Film grain, and the same with a group of a newer version.
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(native.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    CFDataRef archive = nullptr;
    ASSERT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> held(archive);
    const QByteArray grained(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                             int(CFDataGetLength(archive)));
    QByteArray newer = grained;
    newer.insert(newer.indexOf("<array>", newer.indexOf("<key>Groups</key>")) + 7,
                 "<dict><key>ClassID</key><string>PCGroupFromANewerVersion</string></dict>");

    const auto pixelsOf = [](SXDoc* doc) {
        VXImageRef shown = VXDocGetCompositeOrFirstLayerImage(doc->document());
        std::vector<uint16_t> out(size_t(40) * 24 * 4);
        if (shown) VXImageRead2(shown, VXRect{0, 0, 40, 24}, 0, 2, out.data(), 0, 0);
        return out;
    };
    const struct {
        QByteArray preset;
        int result;
        bool changed;
    } rows[] = {
        {QByteArray(), kVXErrBadArgument, false}, {newer, kVXErrNotSupported, false}, {grained, 0, true}};
    PCPlugin plugin;
    for (const auto& row : rows) {
        auto* doc = new SXDoc();
        ASSERT_EQ(doc->loadNativeDoc(native.get(), 0, -1, 0, true), kVXNoErr);
        const std::vector<uint16_t> before = pixelsOf(doc);
        KMFPreset* preset = row.preset.isEmpty() ? nullptr : new KMFPreset(row.preset);
        KMFBatchInfo batch;
        batch.document = doc;
        batch.preset = preset;
        batch.threads = 2;
        EXPECT_EQ(plugin.apply(batch), row.result);
        EXPECT_EQ(pixelsOf(doc) != before, row.changed) << row.result;
        if (preset) preset->Release();
        doc->Release();
    }
}

namespace {

// An edit-stack archive whose groups (by class) each hold one enabled bundle.
std::vector<uint8_t> archiveWithGroups(const QStringList& groups) {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>VXStackArchiveVersion</key><integer>1</integer><key>Groups</key><array>");
    for (const QString& g : groups)
        xml += QStringLiteral("<dict><key>ClassID</key><string>%1</string><key>Enabled</key><true/>"
                              "<key>Bundles</key><array><dict><key>ClassID</key><string>Bundle</string>"
                              "<key>Enabled</key><true/></dict></array></dict>")
                   .arg(g);
    xml += QStringLiteral("</array></dict></plist>\n");
    const QByteArray bytes = xml.toUtf8();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

// A smart layer's entries are named by the settings they hold once the edit
// module has started (before, every entry was named "Develop").
TEST(PCPlugin, ASmartLayersEntriesAreNamedByTheSettingsTheyHold) {
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    PCPlugin plugin;
    ASSERT_EQ(plugin.startup(nullptr, nullptr), 0);
    const struct {
        QStringList groups;
        const char* name;
    } rows[] = {{{PCModel::kGroupDevelop}, "Develop"},
                {{PCModel::kGroupEffects}, "Effects"},
                {{PCModel::kGroupDevelop, PCModel::kGroupEffects}, "Develop / Effects"},
                {{}, "Develop"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* item = new SXLayerSmartItem;
        VXLayerSmartItemRef handle =
            VXLayerSmartItemCreate("com.example.edit", archiveWithGroups(r.groups), {}, true);
        item->setItemHandle(handle);
        VXLayerSmartItemRelease(handle);
        EXPECT_EQ(QString::fromLatin1(r.name), item->name());
        item->Release();
    }
    plugin.shutdown();
}
