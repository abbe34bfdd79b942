// The Settings menu and the menu context: entries by host configuration,
// their enabled states by the module's answers and crop mode, and commands
// that reach the module through the context.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "gxmenuprovider.h"
#include "gxmenus_fakes.h"
#include "gxndmenucontext.h"
#include "file_fixture.h"
#include "log_capture.h"
#include "settings_fixture.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"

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
        // Update and Delete follow the module's answer; Rename and Export
        // need the browser's selection; while the crop tool is active no
        // preset command is offered (Import and Get More Presets always
        // are), and Reset Crop follows the crop alone.
        {"module allows, no preset", true, false, false, false, {1, 1, 0, 1, 1, 1, 0, 0, 1, 1}},
        {"module refuses", false, false, true, true, {0, 0, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"crop tool active", true, true, true, true, {0, 0, 1, 0, 0, 0, 0, 0, 1, 1}},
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
    // Export Preset has no command of the module's: the menu's own export
    // (below) runs, and without a selected preset it asks nothing.
    int saveDialogs = 0;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest&, QString*) {
        ++saveDialogs;
        return QString();
    });
    scalora_test::LogCapture log;
    s.entry(kGXSettingsExportPreset)->trigger();
    TessolDialogSeam::setFileResponder({});
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(log.count("1025"), 0);
}

namespace {

// A preset store of the test's own with one resize preset in it.
struct Store {
    QString folder = testfiles::tempRoot("gxsettings-");
    QString preset;
    Store() {
        EXPECT_EQ(scalora_test::startSharedSettingsService(folder), kVXNoErr);
        VXNDService* service = VXNDService::sharedInstance();
        VXNDCategoryOwner category(new VXNDPresetCategory());
        category.get()->setName(QStringLiteral("Sizes"));
        category.get()->setUsage(kVXNDUsageMerge);
        category.get()->setType(VXNDPresetCategory::kUserCategoryType);
        category.get()->setPluginIDs({VXQtStringFromCF(kVXKMFPluginIDGrowix)});
        EXPECT_EQ(service->saveCategory(category.get(), QString()), kVXNoErr);
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("<dict/>"), kVXNDUsageMerge));
        p.get()->setName(QStringLiteral("Web: 1200/800"));
        p.get()->setPluginIDs({VXQtStringFromCF(kVXKMFPluginIDGrowix)});
        p.get()->addCategoryID(category.get()->getUUID());
        EXPECT_EQ(service->savePreset(p.get(), false, QString()), kVXNoErr);
        preset = p.get()->getUUID();
    }
    ~Store() {
        TessolDialogSeam::setFileResponder({});
        TessolDialogSeam::setResponder({});
        if (VXNDService* service = VXNDService::sharedInstance()) {
            service->shutdown();
            VXNDService::setSharedInstance(nullptr);
        }
    }
};

} // namespace

// Export Preset writes the selected preset as a resize preset file, its
// place chosen in the save dialog (the preset's name, made safe for a file
// name, offered), and nothing reaches the undo stack; a cancelled dialog
// writes nothing, and a folder that cannot be written is told to the user.
TEST(GXSettingsMenu, ExportPresetWritesTheSelectedPresetAsAFile) {
    Store store;
    Settings s;
    s.target.preset = store.preset.toStdString();
    struct Row {
        const char* name;
        QString answer; // the save dialog's answer, relative to the store's folder
        bool written;
        int warnings;
    } rows[] = {
        {"cancelled", QString(), false, 0},
        {"chosen", QStringLiteral("out/web"), true, 0},
        {"folder missing", QStringLiteral("missing/web"), false, 1},
    };
    ASSERT_TRUE(QDir(store.folder).mkpath(QStringLiteral("out")));
    for (const Row& r : rows) {
        QStringList offered;
        TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& q, QString*) {
            offered << QFileInfo(q.directory).fileName();
            return r.answer.isEmpty() ? QString() : store.folder + "/" + r.answer;
        });
        int warnings = 0;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest&) {
            ++warnings;
            return int(QMessageBox::Ok);
        });
        s.entry(kGXSettingsExportPreset)->trigger();
        const QString extension = QLatin1String(VXNDPresetFile::kRawResizePresetExtension);
        EXPECT_EQ(offered, QStringList{"Web_ 1200_800" + extension}) << r.name;
        const QString file = store.folder + "/" + r.answer + extension;
        EXPECT_EQ(!r.answer.isEmpty() && QFileInfo::exists(file), r.written) << r.name;
        EXPECT_EQ(warnings, r.warnings) << r.name;
        if (r.written) {
            QStringList types;
            EXPECT_EQ(VXNDPresetFile::readTypesFromFile(file, &types), kVXNoErr);
            EXPECT_FALSE(types.isEmpty());
        }
    }
    EXPECT_EQ(s.target.undo.count(), 0);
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
