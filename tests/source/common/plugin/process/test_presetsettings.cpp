// What a preset saved from the edit module keeps: the groups of the target
// stack that hold settings, all checked; an archive of the checked ones
// only; none checked saves nothing. The save-preset dialog keeps its
// geometry under its own key.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include "pcpresetsettings.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"

TEST(PCPresetSettings, GroupsWithSettingsAreOfferedAndOnlyCheckedOnesKept) {
    VXCoreStackCtrlrOwner owner(new PCStackCtrlr());
    auto* stack = static_cast<PCStackCtrlr*>(owner.get());
    ASSERT_EQ(stack->configureModel(), 0);
    ASSERT_EQ(stack->makeDevelopGroup(), 0); // empty: not offered
    ASSERT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1), 0);
    VXCoreStackPresetSettingModel model;
    model.load(stack);
    EXPECT_EQ(model.groups(), QStringList{PCModel::kGroupEffects});
    EXPECT_EQ(model.item(0)->text(), "Effects");
    EXPECT_EQ(model.checkedGroups(), model.groups());

    QByteArray archive;
    ASSERT_EQ(model.createArchive(stack, &archive), 0);
    EXPECT_FALSE(archive.isEmpty());
    // The archive holds the grain: loaded into a new stack it has the bundle.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), archive.size()));
    ASSERT_EQ(doc.get()->loadArchive(data.get()), 0);
    ASSERT_NE(doc.get()->targetPCStackCtrlr(), nullptr);
    EXPECT_NE(doc.get()->targetPCStackCtrlr()->findBundle(PCModel::kBundleFilmGrain), nullptr);
    // The stack itself is untouched by the copy the archive came from.
    EXPECT_NE(stack->effectsGroup(), nullptr);

    model.item(0)->setCheckState(Qt::Unchecked);
    archive.clear();
    EXPECT_EQ(model.createArchive(stack, &archive), kVXErrCancelled);
    EXPECT_TRUE(archive.isEmpty());
    EXPECT_EQ(model.createArchive(nullptr, &archive), kVXErrBadArgument);
}

// Each dialog opens first with its own geometry and afterwards with the
// geometry it was closed with, under its own key.
TEST(PCPresetSettings, ThePresetAndPasteDialogsRestoreTheirGeometry) {
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    auto closeAt = [](QDialog&& dialog, const QRect& rect) {
        dialog.setGeometry(rect);
        dialog.done(QDialog::Rejected);
    };
    closeAt(PCSavePresetDialog(nullptr, &store), QRect(40, 50, 420, 380));
    closeAt(PCUpdatePresetDialog(nullptr, &store), QRect(60, 70, 460, 300));
    closeAt(PCPasteSettingsDialog(nullptr, &store), QRect(80, 90, 500, 340));
    for (const char* key : {"SavePresetDlgGeometry", "UpdatePresetDlgGeometry", "PasteSettingsDlgGeometry"})
        EXPECT_TRUE(store.contains(key)) << key;
    EXPECT_EQ(PCSavePresetDialog(nullptr, &store).size(), QSize(420, 380));
    EXPECT_EQ(PCUpdatePresetDialog(nullptr, &store).size(), QSize(460, 300));
    EXPECT_EQ(PCPasteSettingsDialog(nullptr, &store).size(), QSize(500, 340));
    // Without a store nothing is kept and nothing fails.
    closeAt(PCPasteSettingsDialog(nullptr, nullptr), QRect(0, 0, 300, 200));
}

// The edit module pastes onto the one photo it edits; browse onto the
// selected photos. Each dialog says which.
TEST(PCPresetSettings, ThePasteDialogNamesWhatItPastesOnto) {
    PCPasteSettingsDialog edit(nullptr, nullptr);
    TessolNDPasteSettingsDialog browse;
    const struct {
        QDialog* dialog;
        const char* label;
        const char* replace;
    } cases[] = {
        {&edit, "Settings to paste onto the photo:",
         "Replace the photo's settings (otherwise the chosen groups are added)"},
        {&browse, "Settings to paste onto the selected photos:",
         "Replace the photos' settings (otherwise the chosen groups are added)"},
    };
    for (const auto& c : cases) {
        auto* label = c.dialog->findChild<QLabel*>("pasteTarget");
        auto* replace = c.dialog->findChild<QCheckBox*>("replaceSettings");
        ASSERT_TRUE(label && replace) << c.label;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(replace->text(), QString::fromUtf8(c.replace));
    }
}
