// What a preset saved from the edit module keeps: the groups of the target
// stack that hold settings, all checked; an archive of the checked ones
// only; none checked saves nothing. The save-preset, update-preset and
// paste dialogs keep their geometry, each under its own key.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include "pcpresetsettings.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "sxsettings.h"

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
// place and size it was closed with (cancelled too), under its own key of
// the application's settings; browse's and the resize module's dialogs
// (the widget library's, given the same keys) share them. A dialog only
// answered through the seam, never shown, keeps what was stored.
TEST(PCPresetSettings, ThePresetAndPasteDialogsRememberTheirPlaceAndSize) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    const QByteArray before[] = {settings->savePresetDlgGeometry(), settings->updatePresetDlgGeometry(),
                                 settings->pasteSettingsDlgGeometry()};
    settings->setSavePresetDlgGeometry(QByteArray());
    settings->setUpdatePresetDlgGeometry(QByteArray());
    settings->setPasteSettingsDlgGeometry(QByteArray());
    auto closeAt = [](QDialog&& dialog, const QRect& rect, int result) {
        dialog.show();
        dialog.setGeometry(rect);
        dialog.done(result);
    };
    const QRect save(40, 50, 420, 380), update(60, 70, 460, 300), paste(80, 90, 720, 380);
    closeAt(PCSavePresetDialog(nullptr), save, QDialog::Rejected);
    closeAt(PCUpdatePresetDialog(nullptr), update, QDialog::Accepted);
    closeAt(PCPasteSettingsDialog(nullptr), paste, QDialog::Rejected);
    struct Case {
        const char* what;
        QByteArray stored;
        TessolNDRememberingDialog* dialog;
        void (*remember)(TessolNDRememberingDialog*);
        QRect expected;
    };
    PCSavePresetDialog editSave(nullptr);
    PCUpdatePresetDialog editUpdate(nullptr);
    PCPasteSettingsDialog editPaste(nullptr);
    TessolNDSavePresetDialog otherSave;
    TessolNDPasteSettingsDialog otherPaste;
    const Case cases[] = {
        {"save", settings->savePresetDlgGeometry(), &editSave, nullptr, save},
        {"update", settings->updatePresetDlgGeometry(), &editUpdate, nullptr, update},
        {"paste", settings->pasteSettingsDlgGeometry(), &editPaste, nullptr, paste},
        {"browse's save", {}, &otherSave, &SXSettings::rememberSavePresetDialog, save},
        {"browse's paste", {}, &otherPaste, &SXSettings::rememberPasteSettingsDialog, paste},
    };
    for (const Case& c : cases) {
        if (c.remember)
            c.remember(c.dialog);
        else
            EXPECT_FALSE(c.stored.isEmpty()) << c.what;
        c.dialog->show();
        EXPECT_EQ(c.dialog->geometry(), c.expected) << c.what;
        c.dialog->hide();
    }
    // Answered through the seam (never shown): nothing is written.
    const QByteArray stored = settings->pasteSettingsDlgGeometry();
    PCPasteSettingsDialog unseen(nullptr);
    unseen.setGeometry(QRect(0, 0, 300, 200));
    unseen.done(QDialog::Accepted);
    EXPECT_EQ(settings->pasteSettingsDlgGeometry(), stored);

    settings->setSavePresetDlgGeometry(before[0]);
    settings->setUpdatePresetDlgGeometry(before[1]);
    settings->setPasteSettingsDlgGeometry(before[2]);
}

// The edit module pastes onto the one photo it edits; browse onto the
// selected photos. Each dialog says which.
TEST(PCPresetSettings, ThePasteDialogNamesWhatItPastesOnto) {
    PCPasteSettingsDialog edit(nullptr);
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
