// The resize controller's presets over a real preset store: Save Settings as
// Preset (a new preset, one in a category made in the dialog, one replacing
// a same-named preset, a cancelled dialog) as one undo step, Update Preset
// through the update dialog, and the preset menu states with and without a
// preset browser.

#include "gxcontroller_test_util.h"
#include "gxmenutargetcontroller.h"
#include "log_capture.h"
#include "settings_fixture.h"
#include "file_fixture.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

#include <QVariantMap>

using namespace ctrltest;

namespace {

QString growix() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

// The host's preferences as the settings wrapper keeps the save category.
class KeyPreferences : public IVXPreferences {
public:
    std::map<QString, VXExploreKey> keys;
    VXResult reservedOperation1() override { return kVXErrNotSupported; }
    VXResult setKeyValue(const QString& preference, const VXExploreKey& value) override {
        keys[preference] = value;
        return kVXNoErr;
    }
    VXResult setStringValue(const QString&, const QString&) override { return kVXErrUnknownPreference; }
    VXResult setIntValue(const QString&, int32_t) override { return kVXErrUnknownPreference; }
    VXResult intValue(const QString&, int32_t*) override { return kVXErrUnknownPreference; }
    VXResult stringValue(const QString&, QString*) override { return kVXErrUnknownPreference; }
    VXResult keyValue(const QString& preference, VXExploreKey* value) override {
        auto it = keys.find(preference);
        if (it == keys.end()) return kVXErrUnknownPreference;
        *value = it->second;
        return kVXNoErr;
    }
    VXResult reservedOperation2() override { return kVXErrNotSupported; }
    void reservedNotification1() override {}
    void reservedNotification2() override {}
};

class PrefsHost : public DocHost {
public:
    KeyPreferences prefs;
    IVXPreferences* settingsWrapper() override { return &prefs; }
};

// The host's preset browser as far as the controller reads it.
class Browser : public IVXPresetBrowser {
public:
    QString selected;
    QStringList filter{growix()};
    void retainBrowser() override {}
    void releaseBrowser() override {}
    void setMenuClientContext(IVXPresetBrowserMenuContext*) override {}
    void addListener(IVXPresetBrowserListener*) override {}
    void removeListener(IVXPresetBrowserListener*) override {}
    QString selectedPresetId() const override { return selected; }
    QStringList getPluginFilter() const override { return filter; }
    int deletes = 0, renames = 0;
    VXResult deleteCurrentPreset() override {
        ++deletes;
        return kVXNoErr;
    }
    VXResult renameCurrentPreset() override {
        ++renames;
        return kVXNoErr;
    }
};

class BrowserPlugin : public IGXControllerPlugin {
public:
    IVXPresetBrowser* browser = nullptr;
    IVXPresetBrowser* presetBrowser() override { return browser; }
};

// A preset store of the test's own: the resize module's "Sizes" with the
// preset "Poster", its sharpening styles, and another module's category.
struct Store {
    QString folder = testfiles::tempRoot("gxpresets-");
    VXNDService* service = nullptr;
    QString sizes, other, poster;
    Store() {
        EXPECT_EQ(scalora_test::startSharedSettingsService(folder), kVXNoErr);
        service = VXNDService::sharedInstance();
        sizes = category(QStringLiteral("Sizes"), growix());
        other = category(QStringLiteral("Looks"), QStringLiteral("com.example.develop"));
        // A pane's saved styles: a category of the module too, of the style
        // usage.
        {
            VXNDCategoryOwner c(new VXNDPresetCategory());
            c.get()->setName(QStringLiteral("Sharpening"));
            c.get()->setUsage(kVXNDUsageStyle);
            c.get()->setType(QStringLiteral("resize.sharpening"));
            c.get()->setPluginIDs({growix()});
            EXPECT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr);
        }
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("old settings"), kVXNDUsageMerge));
        p.get()->setName(QStringLiteral("Poster"));
        p.get()->setPluginIDs({growix()});
        p.get()->addCategoryID(sizes);
        EXPECT_EQ(service->savePreset(p.get(), false, QString()), kVXNoErr);
        poster = p.get()->getUUID();
    }
    ~Store() {
        TessolDialogSeam::setValueResponder({});
        service->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    QString category(const QString& name, const QString& plugin) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setName(name);
        c.get()->setUsage(kVXNDUsageMerge);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        c.get()->setPluginIDs({plugin});
        EXPECT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr);
        return c.get()->getUUID();
    }
    // "name=data" of the presets of a category, by name.
    QStringList presetsIn(const QString& categoryId) {
        std::vector<VXNDPresetOwner> presets;
        if (service->presetsByCategoryCopy(categoryId, &presets)) return {};
        QStringList out;
        for (const VXNDPresetOwner& p : presets)
            out << p.get()->name() + (p.get()->data() == "old settings" ? "=old" : "=module");
        out.sort();
        return out;
    }
    QString categoryNamed(const QString& name) {
        std::vector<VXNDCategoryOwner> all;
        service->categoriesCopy(&all);
        for (const VXNDCategoryOwner& c : all)
            if (c.get()->name() == name) return c.get()->getUUID();
        return {};
    }
};

// The controller over a photo with a host that keeps preferences, and
// optionally a preset browser.
struct PresetRig {
    DialogRecorder dialogs;
    Rig r;
    PrefsHost host;
    Browser browser;
    BrowserPlugin plugin;
    explicit PresetRig(bool withBrowser = true) {
        EXPECT_EQ(0, r.ctrl->initialize(&host, r.doc.get(), nullptr, 0));
        if (withBrowser) plugin.browser = &browser;
        r.ctrl->setPlugin(&plugin);
    }
    ~PresetRig() { r.ctrl->setPlugin(nullptr); }
};

// Answers the save dialog with `answer` (none: cancelled) and records what
// it offered.
struct SaveAnswer {
    QStringList kinds;
    QVariantMap offered;
    QStringList offeredCategories;
    explicit SaveAnswer(const QVariantMap& answer) {
        TessolDialogSeam::setValueResponder(
            [this, answer](const TessolValueDialogRequest& q, QVariant* value) {
                kinds << q.kind;
                if (q.kind != QLatin1String("preset-save")) return false;
                offered = q.initial.toMap();
                offeredCategories = q.choiceTexts;
                if (answer.isEmpty()) return false;
                *value = answer;
                return true;
            });
    }
};

} // namespace

TEST(ControllerSavePreset, SavesTheModulesSettingsAsOneUndoStep) {
    struct Row {
        const char* name;
        QVariantMap answer;    // "categoryId" "sizes" stands for the store's Sizes
        const char* category;  // where the preset lands ("" none)
        QStringList expected;  // that category's presets afterwards
        QStringList afterUndo; // and after the save is undone
    } rows[] = {
        {"new preset",
         {{"name", "Web 1200"}, {"categoryId", "sizes"}},
         "Sizes",
         {"Poster=old", "Web 1200=module"},
         {"Poster=old"}},
        {"into a new category",
         {{"name", "Web 1200"}, {"newCategory", "Web"}},
         "Web",
         {"Web 1200=module"},
         {}},
        {"replacing a same-named preset",
         {{"name", "Poster"}, {"categoryId", "sizes"}},
         "Sizes",
         {"Poster=module"},
         {"Poster=old"}},
        {"cancelled", {}, "", {}, {}},
    };
    for (const Row& row : rows) {
        Store store;
        PresetRig rig;
        rig.dialogs.answer = int(QMessageBox::Yes); // replace the same-named preset
        QVariantMap answer = row.answer;
        if (answer.value("categoryId") == "sizes") answer["categoryId"] = store.sizes;
        SaveAnswer save(answer);
        const VXResult err = rig.r.ctrl->savePreset();
        EXPECT_EQ(save.kinds, QStringList{"preset-save"}) << row.name;
        // Only the module's preset categories are offered: not another
        // module's, nor its panes' styles.
        EXPECT_TRUE(save.offeredCategories.contains("Sizes")) << row.name;
        EXPECT_FALSE(save.offeredCategories.contains("Looks")) << row.name;
        EXPECT_FALSE(save.offeredCategories.contains("Sharpening")) << row.name;
        if (answer.isEmpty()) {
            EXPECT_EQ(err, kVXErrCancelled) << row.name;
            EXPECT_EQ(rig.r.undo.count(), 0) << row.name;
            EXPECT_EQ(store.presetsIn(store.sizes), QStringList{"Poster=old"}) << row.name;
            EXPECT_TRUE(rig.host.prefs.keys.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(err, kVXNoErr) << row.name;
        const QString category = store.categoryNamed(QString::fromLatin1(row.category));
        ASSERT_FALSE(category.isEmpty()) << row.name;
        EXPECT_EQ(store.presetsIn(category), row.expected) << row.name;
        EXPECT_EQ(rig.r.undo.count(), 1) << row.name;
        // The category is remembered and offered first next time.
        const VXExploreKey kept =
            rig.host.prefs.keys[QLatin1String(VXPreferenceKeys::kResizeSettingsSaveCategory)];
        EXPECT_EQ(kept.value(), category) << row.name;
        SaveAnswer again{QVariantMap()};
        rig.r.ctrl->savePreset();
        EXPECT_EQ(again.offered.value("categoryId").toString(), category) << row.name;

        // Undo takes the save back (the replaced preset returns), redo saves
        // again.
        rig.r.undo.undo();
        EXPECT_EQ(store.presetsIn(category), row.afterUndo) << row.name;
        rig.r.undo.redo();
        EXPECT_EQ(store.presetsIn(category), row.expected) << row.name;
    }
}

TEST(ControllerSavePreset, WithoutAHostOrAPhotoNothingIsAsked) {
    Store store;
    DialogRecorder dialogs;
    Rig r; // no host
    SaveAnswer save({{"name", "Web"}, {"categoryId", store.sizes}});
    EXPECT_NE(r.ctrl->savePreset(), kVXNoErr);
    EXPECT_TRUE(save.kinds.isEmpty());
    EXPECT_EQ(r.undo.count(), 0);
}

TEST(ControllerUpdatePreset, TheSelectedPresetTakesTheSettingsAfterTheDialog) {
    Store store;
    PresetRig rig;
    struct Row {
        const char* name;
        bool selected, accept;
        VXResult result;
        const char* data;
    } rows[] = {
        {"nothing selected", false, true, kVXErrNotFound, "=old"},
        {"dialog cancelled", true, false, kVXErrCancelled, "=old"},
        {"dialog accepted", true, true, kVXNoErr, "=module"},
    };
    for (const Row& row : rows) {
        rig.browser.selected = row.selected ? store.poster : QString();
        QStringList asked;
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant* value) {
            asked << q.kind + ":" + q.initial.toString();
            *value = true;
            return row.accept;
        });
        scalora_test::LogCapture log;
        EXPECT_EQ(rig.r.ctrl->updatePreset(QString()), row.result) << row.name;
        EXPECT_EQ(asked, row.selected ? QStringList{"preset-update:Poster"} : QStringList()) << row.name;
        EXPECT_EQ(store.presetsIn(store.sizes), QStringList{QString("Poster") + row.data}) << row.name;
        EXPECT_EQ(log.count("1016"), row.selected ? 0 : 1) << row.name;
    }
    EXPECT_EQ(rig.r.undo.count(), 0);
}

// With a browser, Update and Delete follow its selection; without one the
// user picks among the module's presets, so they follow whether there is
// one to pick. Update also needs settings to save.
TEST(ControllerPresetStates, UpdateDeleteAndRenameFollowWhatThereIsToActOn) {
    Store store;
    struct Row {
        const char* name;
        bool browser, selected;
        bool update, remove;
    } rows[] = {
        {"browser, nothing selected", true, false, false, false},
        {"browser, a preset selected", true, true, true, true},
        {"no browser, presets to pick", false, false, true, true},
    };
    for (const Row& row : rows) {
        PresetRig rig(row.browser);
        rig.browser.selected = row.selected ? store.poster : QString();
        std::map<int32_t, bool> states{{24, !row.update}, {25, !row.remove}, {30, !row.remove}};
        rig.r.ctrl->menuItemStates(&states);
        EXPECT_EQ(states[24], row.update) << row.name;
        EXPECT_EQ(states[25], row.remove) << row.name;
        EXPECT_EQ(states[30], row.remove) << row.name;
    }
}

// The Settings menu's preset commands: with a browser its selection, and
// Rename and Delete by the browser's own rules (it asks); without one the
// controller lets the user pick among the module's presets.
TEST(ControllerPresetStates, TheMenusPresetCommandsGoThroughTheBrowserWhenThereIsOne) {
    Store store;
    for (const bool withBrowser : {true, false}) {
        PresetRig rig(withBrowser);
        rig.browser.selected = store.poster;
        GXMenuTargetController target(rig.r.ctrl.get(), nullptr);
        EXPECT_EQ(target.selectedPresetId(), withBrowser ? store.poster.toStdString() : std::string());
        QStringList asked;
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant*) {
            asked << q.kind;
            return false;
        });
        target.deleteCurrentPreset();
        target.renameCurrentPreset();
        EXPECT_EQ(rig.browser.deletes, withBrowser ? 1 : 0);
        EXPECT_EQ(rig.browser.renames, withBrowser ? 1 : 0);
        // Without a browser the user is asked to pick one of the module's
        // presets, and a cancelled choice changes nothing.
        EXPECT_EQ(asked, withBrowser ? QStringList() : (QStringList{"preset-choose", "preset-choose"}));
        EXPECT_EQ(store.presetsIn(store.sizes), QStringList{"Poster=old"});
    }
}
