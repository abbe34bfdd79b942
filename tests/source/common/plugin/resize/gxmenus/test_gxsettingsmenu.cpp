// The Settings menu and the menu context: entries by host configuration,
// their enabled states by the module's answers and crop mode, and commands
// that reach the module through the context.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "gxmenuprovider.h"
#include "gxmenus_fakes.h"
#include "gxndmenucontext.h"
#include "log_capture.h"

using namespace gxmenutest;

namespace {

struct Settings {
    Target target;
    GXMenuController controller{&target};
    QMenu* menu = nullptr;
    explicit Settings(bool presetCommands = true) {
        target.configuration.presetCommands = presetCommands;
        EXPECT_EQ(controller.createMenus(), kVXNoErr);
        menu = controller.menuView()->menu(kGXMenuSettings);
    }
    QAction* entry(int id) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == id) return a;
        return nullptr;
    }
};

} // namespace

TEST(GXSettingsMenu, EntriesByHostConfiguration) {
    Settings full;
    EXPECT_EQ(full.menu->title(), QStringLiteral("Settings"));
    EXPECT_EQ(
        texts(full.menu),
        (QStringList{"Reset All Settings", "Reset Resize Settings", "Reset Crop", "-",
                     "Save Settings as Preset...", "Update Preset with Current Settings", "Rename Preset",
                     "Delete Preset", "-", "Export Preset", "Import Preset", "Get More Presets..."}));
    for (QAction* a : full.menu->actions())
        if (!a->isSeparator()) {
            EXPECT_EQ(a->menuRole(), QAction::NoRole);
        }
    Settings resetsOnly(false);
    EXPECT_EQ(texts(resetsOnly.menu),
              (QStringList{"Reset All Settings", "Reset Resize Settings", "Reset Crop"}));
}

TEST(GXSettingsMenu, ValidationTable) {
    const int ids[] = {kGXSettingsResetAll,      kGXSettingsResetResize,  kGXSettingsResetCrop,
                       kGXSettingsSaveAsPreset,  kGXSettingsUpdatePreset, kGXSettingsDeletePreset,
                       kGXSettingsRenamePreset,  kGXSettingsExportPreset, kGXSettingsImportPreset,
                       kGXSettingsGetMorePresets};
    struct Row {
        const char* name;
        bool answers; // the module answers true for every id it handles
        bool cropMode, cropped, presetSelected;
        // expected, in the order of ids
        bool on[10];
    } rows[] = {
        // Rename follows the module's answer as Delete does (the module
        // says whether there is a preset to pick); Export needs the
        // browser's selection.
        {"module allows, no preset", true, false, false, false, {1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
        {"module refuses", false, false, true, true, {0, 0, 1, 0, 0, 0, 0, 1, 1, 1}},
        {"crop tool active", true, true, true, true, {0, 0, 1, 0, 0, 0, 0, 1, 1, 1}},
        {"cropped, preset chosen", true, false, true, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Row& r : rows) {
        Settings s;
        for (int id : {1, 5, 23, 24, 25, 30})
            s.target.states[id] = r.answers;
        s.target.cropMode = r.cropMode;
        s.target.cropped = r.cropped;
        s.target.preset = r.presetSelected ? "preset-1" : "";
        emit s.menu->aboutToShow();
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(s.entry(ids[i])->isEnabled(), r.on[i]) << r.name << " id " << ids[i];
    }
}

TEST(GXSettingsMenu, CommandsReachTheModuleThroughTheContext) {
    const struct {
        int id;
        const char* command;
    } rows[] = {
        {kGXSettingsResetAll, "resetAllAndFit"},          {kGXSettingsResetResize, "resetAllAndCrop"},
        {kGXSettingsResetCrop, "resetCropSettings"},      {kGXSettingsSaveAsPreset, "savePreset"},
        {kGXSettingsUpdatePreset, "updatePreset"},        {kGXSettingsDeletePreset, "deleteCurrentPreset"},
        {kGXSettingsRenamePreset, "renameCurrentPreset"}, {kGXSettingsImportPreset, "importPresets"},
    };
    Settings s;
    for (const auto& r : rows) {
        s.entry(r.id)->trigger();
        EXPECT_EQ(s.target.ran[r.command], 1) << r.command;
    }
    // Export Preset has no command of the module's: the menu's own export,
    // which is not part of the system yet, says so once.
    scalora_test::LogCapture log;
    s.entry(kGXSettingsExportPreset)->trigger();
    s.entry(kGXSettingsExportPreset)->trigger();
    EXPECT_EQ(log.count("1025"), 1);
}

TEST(GXMenuContext, AnswersOfTheResizeModule) {
    Target target;
    GXMenuController controller(&target);
    GXNDMenuContext* context = controller.menuContext();
    EXPECT_EQ(context->usage(), 3);
    EXPECT_FALSE(context->exportPresetFunction());
    EXPECT_TRUE(context->resetAllFunction());

    // Ids the module does not handle stay disabled.
    target.states[1] = true;
    VXNDMenuItemState known, unknown;
    unknown.enabled = 1;
    VXNDMenuItemStates states{{1, &known}, {99, &unknown}};
    context->menuItemStates(states);
    EXPECT_EQ(known.enabled, 1);
    EXPECT_EQ(unknown.enabled, 0);

    context->pushUndoCommand(new Step());
    EXPECT_EQ(target.undo.count(), 1);

    // Without a filmstrip (or a catalog) there are no photos, said once.
    scalora_test::LogCapture log;
    EXPECT_TRUE(context->selectedPhotoIds().isEmpty());
    EXPECT_TRUE(context->currentPhotoId().isEmpty());
    EXPECT_EQ(log.count("1016"), 2);

    // A context that outlives its menu controller answers empty and runs
    // nothing.
    auto* owner = new GXMenuController(&target);
    GXNDMenuContext* kept = owner->menuContext();
    kept->AddRef();
    const IVXNDPluginMenuContext::Command reset = kept->resetAllFunction();
    delete owner;
    reset(kept);
    EXPECT_EQ(target.ran["resetAllAndFit"], 0);
    EXPECT_TRUE(kept->selectedPresetId().empty());
    kept->pushUndoCommand(new Step());
    EXPECT_EQ(target.undo.count(), 1);
    kept->Release();
}
