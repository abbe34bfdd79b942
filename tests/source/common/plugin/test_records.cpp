// Module records, switch requests and the module contract's value types.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "pluginfakes.h"
#include "sxplugin.h"
#include "sxpluginconfig.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/widgets/TessolModuleButton.h"

namespace {

// A record whose module is a test module with the given description.
struct Record {
    explicit Record(const KMFPluginInfo& info) : module(info), plugin(new SXPlugin) {
        plugin->setInterface(&module);
    }
    ~Record() { plugin->Release(); }
    TestModule module;
    SXPlugin* plugin;
};

KMFPluginPersonality personality(const QString& id, const QString& button, float order) {
    KMFPluginPersonality p(QStringLiteral("com.test.module"), id);
    p.setModuleButtonName(button);
    p.setModuleButtonToolTip(button + QStringLiteral(" tip"));
    p.setSortOrder(order);
    return p;
}

} // namespace

TEST(PluginRecord, NewRecordHidesTheDrawerUntilConfigured) {
    Record r(moduleInfo(QStringLiteral("com.test.module"), QStringLiteral("Test"), QString()));
    EXPECT_FALSE(r.plugin->config()->rightBumperVisible());
    EXPECT_EQ(r.plugin->exitMode(), kKMFExitUndecided);
    EXPECT_EQ(r.plugin->apiVersion(), 0);
    r.plugin->markConfigured();
    EXPECT_TRUE(r.plugin->config()->rightBumperVisible());
}

TEST(PluginRecord, ButtonsPersonalitiesFirstInSortOrderThenTheModulesOwn) {
    KMFPluginInfo info =
        moduleInfo(QStringLiteral("com.test.module"), QStringLiteral("Test"), QStringLiteral("Test"));
    info.addPersonality(personality(QStringLiteral("p.second"), QStringLiteral("Second"), 2.0f));
    info.addPersonality(personality(QStringLiteral("p.nobutton"), QString(), 0.5f));
    info.addPersonality(personality(QStringLiteral("p.first"), QStringLiteral("First"), 1.0f));
    info.addPersonality(personality(QString(), QStringLiteral("NoID"), 0.0f));
    Record r(info);
    r.plugin->registerBuiltIn();
    const auto buttons = r.plugin->moduleButtons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->personalityID(), QStringLiteral("p.first"));
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("First tip"));
    EXPECT_EQ(buttons[1]->personalityID(), QStringLiteral("p.second"));
    EXPECT_EQ(buttons[2]->personalityID(), QString());
    EXPECT_EQ(buttons[2]->pluginID(), QStringLiteral("com.test.module"));
    EXPECT_TRUE(r.plugin->config()->rightBumperVisible());
}

TEST(PluginRecord, PersonalitiesWithoutAModuleButtonNameGetPersonalityButtonsOnly) {
    KMFPluginInfo info = moduleInfo(QStringLiteral("com.test.module"), QStringLiteral("Test"), QString());
    info.addPersonality(personality(QStringLiteral("p.one"), QStringLiteral("One"), 1.0f));
    Record r(info);
    r.plugin->registerBuiltIn();
    ASSERT_EQ(r.plugin->moduleButtons().size(), 1);
    EXPECT_EQ(r.plugin->moduleButtons()[0]->personalityID(), QStringLiteral("p.one"));
}

TEST(PluginRecord, ModuleButtonToolTipNamesTheShortcutOnlyWhenThereIsOne) {
    struct Case {
        QKeySequence shortcut;
        QString tip;
    } cases[] = {
        {QKeySequence(), QStringLiteral("Switch to Resize")},
        {QKeySequence(QStringLiteral("Ctrl+R")), QStringLiteral("Switch to Resize (Ctrl+R)")},
    };
    for (const Case& c : cases) {
        KMFPluginInfo info =
            moduleInfo(QStringLiteral("com.test.resize"), QStringLiteral("Resize"), QStringLiteral("R"));
        info.setShortcut(c.shortcut);
        Record r(info);
        r.plugin->createModuleButton();
        ASSERT_EQ(r.plugin->moduleButtons().size(), 1);
        EXPECT_EQ(r.plugin->moduleButtons()[0]->toolTip(), c.tip);
        EXPECT_EQ(r.plugin->moduleButtons()[0]->minimumHeight(), 48);
    }
}

TEST(PluginRecord, IdentityQueriesCompareThePluginID) {
    Record browse(moduleInfo(qsID(kVXKMFPluginIDBrowse), QStringLiteral("Browse"), QString()));
    Record light(moduleInfo(qsID(kVXKMFPluginIDBrowseLight), QStringLiteral("Light"), QString()));
    Record resize(moduleInfo(qsID(kVXKMFPluginIDGrowix), QStringLiteral("Resize"), QString()));
    EXPECT_TRUE(SXPlugin::isBrowsePlugin(browse.plugin));
    EXPECT_FALSE(SXPlugin::isBrowsePlugin(light.plugin));
    EXPECT_TRUE(SXPlugin::isAnyBrowsePlugin(light.plugin));
    EXPECT_TRUE(SXPlugin::isResizePlugin(resize.plugin));
    EXPECT_FALSE(SXPlugin::isProcessPlugin(resize.plugin));
    EXPECT_FALSE(SXPlugin::isBrowsePlugin(nullptr));
}

TEST(PluginSwitchInfo, CopyCarriesEveryMemberAndItsOwnReferences) {
    auto* preset = new KMFPreset(QByteArray("settings"));
    auto* context = new KMFDocContextMap;
    auto* ctrlr = new VXCoreStackDocCtrlr;
    VXPhotoLocation* photo = VXPhotoLocation::createWithPath(VXQtPath(QStringLiteral("/photos/a.jpg")));
    auto* request = new SXOpenInfo();
    {
        SXPluginSwitchInfo info(QStringLiteral("module"));
        info.personalityID = QStringLiteral("personality");
        info.returnPluginID = QStringLiteral("return");
        info.stackPath = VXCoreStackPath(QStringLiteral("effects"), {QStringLiteral("f")});
        info.applyToTargetLayer = true;
        info.batch = true;
        info.personalitySwitch = true;
        info.files = {VXQtPath(QStringLiteral("/x.vxr"))};
        info.addPhotoLocation(photo, true, false);
        info.setPreset(preset);
        info.setDocContextMap(context);
        info.setDocCtrlr(ctrlr);
        info.setOpenInfo(request);
        EXPECT_EQ(ctrlr->RefCount(), 2);

        SXPluginSwitchInfo copy(info);
        SXPluginSwitchInfo assigned;
        assigned = info;
        for (const SXPluginSwitchInfo* c : {&copy, &assigned}) {
            EXPECT_EQ(c->pluginID, info.pluginID);
            EXPECT_EQ(c->personalityID, info.personalityID);
            EXPECT_EQ(c->returnPluginID, QStringLiteral("return"));
            EXPECT_EQ(c->stackPath, info.stackPath);
            EXPECT_TRUE(c->applyToTargetLayer);
            EXPECT_TRUE(c->batch);
            EXPECT_TRUE(c->personalitySwitch);
            EXPECT_EQ(c->files.size(), 1);
            ASSERT_EQ(c->photoLocations.size(), 1);
            EXPECT_TRUE(c->photoLocations[0].flag1());
            EXPECT_EQ(c->preset(), preset);
            EXPECT_EQ(c->docContextMap(), context);
            EXPECT_EQ(c->docCtrlr(), ctrlr);
            EXPECT_EQ(c->openInfo(), request); // the one request, shared
        }
        EXPECT_EQ(request->RefCount(), 4);
        EXPECT_EQ(preset->RefCount(), 4);
        EXPECT_EQ(context->RefCount(), 4);
        EXPECT_EQ(ctrlr->RefCount(), 4);
        // The photo list is shared between the copies until one changes it;
        // its one entry holds one reference.
        EXPECT_EQ(photo->RefCount(), 2);
        copy.photoLocations.append(KMFRunInfoPhoto(photo, false, true));
        EXPECT_EQ(photo->RefCount(), 4);
        // Assigning over a request gives its old references back.
        assigned = SXPluginSwitchInfo();
        EXPECT_EQ(ctrlr->RefCount(), 3);
        EXPECT_EQ(request->RefCount(), 3);
        EXPECT_EQ(assigned.docCtrlr(), nullptr);
        EXPECT_EQ(assigned.openInfo(), nullptr);
    }
    // Every copy released its controller exactly once: only ours is left.
    EXPECT_EQ(preset->RefCount(), 1);
    EXPECT_EQ(context->RefCount(), 1);
    EXPECT_EQ(ctrlr->RefCount(), 1);
    EXPECT_EQ(photo->RefCount(), 1);
    EXPECT_EQ(request->RefCount(), 1);
    request->Release();
    preset->Release();
    context->Release();
    ctrlr->Release();
    photo->Release();
}

TEST(PluginSwitchInfo, SettingTheSameObjectAgainKeepsIt) {
    auto* preset = new KMFPreset;
    SXPluginSwitchInfo info;
    info.setPreset(preset);
    info.setPreset(preset);
    EXPECT_EQ(preset->RefCount(), 2);
    SXPluginSwitchInfo& same = info; // assigned to itself
    info = same;
    EXPECT_EQ(preset->RefCount(), 2);
    info.setPreset(nullptr);
    EXPECT_EQ(preset->RefCount(), 1);
    preset->Release();
}

TEST(PluginDeactivateInfo, CopiesRetainAndReleaseThePresetAndController) {
    auto* preset = new KMFPreset;
    auto* ctrlr = new VXCoreStackDocCtrlr;
    {
        SXPluginDeactivateInfo info;
        info.exitMode = kKMFExitApply;
        info.pluginID = QStringLiteral("m");
        info.setPreset(preset);
        info.setDocCtrlr(ctrlr);
        QVariant carried = QVariant::fromValue(info); // as a queued signal carries it
        SXPluginDeactivateInfo back = carried.value<SXPluginDeactivateInfo>();
        EXPECT_EQ(back.exitMode, kKMFExitApply);
        EXPECT_EQ(back.pluginID, QStringLiteral("m"));
        EXPECT_EQ(back.docCtrlr(), ctrlr);
        EXPECT_EQ(ctrlr->RefCount(), 4);
    }
    EXPECT_EQ(preset->RefCount(), 1);
    EXPECT_EQ(ctrlr->RefCount(), 1);
    preset->Release();
    ctrlr->Release();
}

TEST(PluginTransaction, ItemsCompleteByTheirOriginalPath) {
    auto* t = new KMFPluginTransaction;
    const VXQtPath a(QStringLiteral("/p/a.jpg")), b(QStringLiteral("/p/b.jpg"));
    t->addFiles({a, b, a, VXQtPath()});
    EXPECT_EQ(t->numItems(), 2);
    EXPECT_TRUE(t->canceled());
    EXPECT_FALSE(t->updateItemCompleted(VXQtPath(QStringLiteral("/p/c.jpg")), a));
    EXPECT_TRUE(t->updateItemCompleted(b, VXQtPath(QStringLiteral("/out/b.tif"))));
    EXPECT_FALSE(t->canceled());
    KMFPluginTransaction::Item item;
    ASSERT_TRUE(t->itemAtIndex(1, &item));
    EXPECT_TRUE(item.completed);
    EXPECT_EQ(item.result.toString(), QStringLiteral("/out/b.tif"));
    EXPECT_FALSE(t->itemAtIndex(2, &item));
    EXPECT_FALSE(t->itemAtIndex(-1, &item));
    t->Release();
}

TEST(PluginRunInfo, OwnsItsSettingsStoreAndRetainsWhatItHolds) {
    auto* preset = new KMFPreset;
    auto* transaction = new KMFPluginTransaction;
    {
        KMFRunInfo run;
        const QString dir = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        run.setSettings(new KMFSettings(dir + QStringLiteral("/run1.ini"), QSettings::IniFormat));
        run.setSettings(
            new KMFSettings(dir + QStringLiteral("/run2.ini"), QSettings::IniFormat)); // first one deleted
        run.setPreset(preset);
        run.setTransaction(transaction);
        EXPECT_EQ(preset->RefCount(), 2);
        KMFSettings* taken = run.takeSettings();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(run.settings(), nullptr);
        delete taken;
        EXPECT_TRUE(KMFRunInfo::isPhotoshopStyleHost(kKMFConduitHostAffinity));
        EXPECT_FALSE(KMFRunInfo::isPhotoshopStyleHost(kKMFConduitHostLightroom));
    }
    EXPECT_EQ(preset->RefCount(), 1);
    EXPECT_EQ(transaction->RefCount(), 1);
    preset->Release();
    transaction->Release();
}

TEST(PluginPreset, ExtendedDataThatIsNotAPropertyListIsRefused) {
    auto* preset = new KMFPreset;
    EXPECT_EQ(preset->loadExtendedData(true, 16), kVXNoErr); // none yet
    ASSERT_EQ(preset->saveExtendedData(true, 16), kVXNoErr);
    EXPECT_EQ(preset->loadExtendedData(false, 8), kVXNoErr);
    EXPECT_EQ(preset->loadedBitDepth(), 8);
    preset->setExtendedData(QByteArray("\x00\x01garbage", 9));
    EXPECT_EQ(preset->loadExtendedData(true, 16), kVXErrFormatCorrupt);
    EXPECT_EQ(preset->loadedBitDepth(), 8);
    preset->clearExtendedData();
    EXPECT_TRUE(preset->extendedData().isEmpty());
    preset->Release();
}

TEST(PhotoLocation, FileRawAndValidityQuestions) {
    QTemporaryDir tmp;
    struct Case {
        VXPhotoLocation* location;
        bool file, raw, valid;
    } cases[] = {
        {VXPhotoLocation::createWithPath(VXQtPath(QStringLiteral("/p/IMG_1.CR2"))), true, true, true},
        {VXPhotoLocation::createWithPath(VXQtPath(QStringLiteral("/p/IMG_1.jpg"))), true, false, true},
        {VXPhotoLocation::createWithPath(VXQtPath(tmp.path())), false, false, true}, // an existing folder
        {VXPhotoLocation::createWithKey(VXExploreKey(QStringLiteral("guid"), 0, 3), VXQtPath()), false, false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.location->isFile(), c.file) << c.location->path().toString().toStdString();
        EXPECT_EQ(c.location->isRaw(), c.raw) << c.location->path().toString().toStdString();
        EXPECT_EQ(c.location->isValid(), c.valid) << c.location->path().toString().toStdString();
        c.location->Release();
    }
}

TEST(PhotoLocation, FromAKeyWithAndWithoutACatalog) {
    VXPhotoLocation* location = nullptr;
    // Without a catalog only a client-folder key (whose text is its path) resolves.
    EXPECT_EQ(VXPhotoLocationFactory::initialize(
                  VXExploreKey(QStringLiteral("/p/a.jpg"), VXExploreKey::kOriginClient, 2), &location),
              kVXNoErr);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->name(), QStringLiteral("a.jpg"));
    location->Release();
    EXPECT_EQ(VXPhotoLocationFactory::initialize(VXExploreKey(QStringLiteral("guid-1")), &location),
              kVXErrCatalogUnavailable);
    EXPECT_EQ(location, nullptr);
    EXPECT_EQ(VXPhotoLocationFactory::initialize(VXExploreKey(), &location), kVXErrNotFound);
    auto* catalog = new TestCatalog;
    VXExploreService::setSharedInstance(catalog);
    catalog->Release();
    EXPECT_EQ(VXPhotoLocationFactory::initialize(VXExploreKey(QStringLiteral("/q/b.tif"), 0, 2), &location),
              kVXNoErr);
    EXPECT_EQ(location->path().toString(), QStringLiteral("/q/b.tif"));
    location->Release();
    VXExploreService::setSharedInstance(nullptr);
}
