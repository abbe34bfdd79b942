// What a preset saved from the edit module keeps: the groups of the target
// stack that hold settings, all checked; an archive of the checked ones
// only; none checked saves nothing. The save-preset dialog keeps its
// geometry under its own key.

#include <gtest/gtest.h>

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

TEST(PCPresetSettings, TheSavePresetDialogRestoresItsGeometry) {
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    {
        PCSavePresetDialog dialog(nullptr, &store);
        dialog.setGeometry(40, 50, 420, 380);
        dialog.done(QDialog::Rejected);
    }
    EXPECT_TRUE(store.contains("SavePresetDlgGeometry"));
    PCSavePresetDialog again(nullptr, &store);
    EXPECT_EQ(again.size(), QSize(420, 380));
}
