// The option panes on their own: loading never reports a change, saving
// marks only what changed, the file-type list keeps a type it does not
// offer, the destination's rules (subfolder names, recent folders,
// missing folders) and the script confirmation that stays on this
// machine; the pane base's availability switch.

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>

#include "SXRenameWidget.h"
#include "exportdlg_fixture.h"
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "sxsettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

using namespace exportdlg_test;

namespace {

class Panes : public DlgFixture {};

TEST_F(Panes, FileTypeLoadsSilentlyAndSavesOnlyChanges) {
    TessolPane frame;
    SXExportFileTypePane pane(&frame, nullptr);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    p.get()->mCompressionType = -1;
    pane.loadParams(p.get());
    EXPECT_EQ(changed.count(), 0);
    // TIFF: the compression list next to "Quality", not the slider.
    EXPECT_FALSE(pane.compressionBox()->isHidden());
    EXPECT_TRUE(pane.qualitySlider()->isHidden());
    EXPECT_EQ(pane.compressionBox()->currentText(), "None");
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->mCompressionType, 0);
    p.get()->setChanged(false);
    pane.saveParams(p.get());
    EXPECT_FALSE(p.get()->isChanged());

    // Original: exportOriginal set and file type 0.
    pane.fileTypeBox()->setCurrentIndex(0);
    EXPECT_EQ(changed.count(), 1);
    pane.saveParams(p.get());
    EXPECT_TRUE(p.get()->mExportOriginal);
    EXPECT_EQ(p.get()->mFileType, 0);
    EXPECT_TRUE(p.get()->isChanged());
    // The metadata box emits nothing; it is read when the pane is stored.
    changed.clear();
    pane.embedMetadataBox()->click();
    EXPECT_EQ(changed.count(), 0);

    // The slider cannot go below 10.
    pane.qualitySlider()->setValue(3);
    EXPECT_EQ(pane.qualitySlider()->value(), 10);
}

TEST_F(Panes, AFileTypeNotOfferedIsKeptBySave) {
    TessolPane frame;
    SXExportFileTypePane pane(&frame, nullptr);
    for (int32_t type : {int32_t(SXExportMgr::kFileTypePSB), int32_t(42)}) {
        Owner<SXExportParams2> p(preset(type));
        pane.loadParams(p.get());
        EXPECT_NE(pane.fileTypeBox()->currentIndex(), 0) << type;
        EXPECT_EQ(pane.fileTypeBox()->currentData().toInt(), type);
        pane.saveParams(p.get());
        EXPECT_EQ(p.get()->mFileType, type);
        EXPECT_FALSE(p.get()->mExportOriginal);
    }
    // The temporary entry goes with the next preset.
    Owner<SXExportParams2> jpeg(preset());
    pane.loadParams(jpeg.get());
    EXPECT_EQ(pane.fileTypeBox()->findData(42), -1);
    EXPECT_FALSE(SXExportFileTypePane::offeredFileTypes().contains(SXExportMgr::kFileTypePSB));
    // PNG shows the sRGB profile, though the list is hidden.
    Owner<SXExportParams2> png(preset(SXExportMgr::kFileTypePNG));
    png.get()->mColorProfile = "Adobe RGB (1998)";
    pane.loadParams(png.get());
    EXPECT_TRUE(pane.profileBox()->isHidden());
    EXPECT_EQ(pane.profileBox()->currentText(), "sRGB IEC61966-2.1");
}

TEST_F(Panes, NamePaneReportsUserChangesOnly) {
    TessolPane frame;
    SXExportNamePane pane(&frame, nullptr);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    Owner<SXExportParams2> p(new SXExportParams2());
    pane.loadParams(p.get());
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(p.get()->mRename); // made on the first load
    // Expanding by hand is a change of "expanded", never a modification.
    pane.setExpanded(!pane.isExpanded());
    EXPECT_EQ(changed.count(), 1);
    p.get()->setChanged(false);
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->renameRules()->mExpanded, pane.isExpanded());
    EXPECT_FALSE(p.get()->isChanged());
    // Switched on with an empty pattern: the export is refused.
    pane.setOnOffChecked(true);
    EXPECT_FALSE(pane.validate());
    EXPECT_EQ(boxCount("Name Field is Empty"), 1);
    // The same file type twice refreshes the example once.
    const int before = pane.exampleUpdates();
    pane.setFileType(SXExportMgr::kFileTypeTIFF);
    pane.setFileType(SXExportMgr::kFileTypeTIFF);
    EXPECT_EQ(pane.exampleUpdates(), before + 1);
    // Unavailable: an on/off change leaves the body disabled.
    pane.setPaneEnabled(false);
    pane.onOffChangedSlot(true);
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_FALSE(pane.resetButton()->isEnabled());
}

TEST_F(Panes, PaneAvailabilitySwitchesOffSilently) {
    TessolPane frame;
    SXExportNamePane pane(&frame, nullptr);
    pane.setOnOffChecked(true);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    pane.setPaneAvailable(false);
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_FALSE(pane.isOnOffEnabled());
    EXPECT_EQ(changed.count(), 0);
    pane.setPaneAvailable(true);
    EXPECT_TRUE(pane.isOnOffEnabled());
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_TRUE(pane.resetButton()->isEnabled());
}

TEST_F(Panes, DestinationRules) {
    TessolPane frame;
    SXExportLocationPane pane(&frame, nullptr);
    Owner<SXExportParams2> p(preset());
    pane.loadParams(p.get());
    EXPECT_EQ(pane.destination(), p.get()->mDestFolder);
    EXPECT_TRUE(pane.validate());

    // Subfolder names that name no folder are refused like an empty one.
    for (const QString& name : {QString(), QString("."), QString(".."), QString(" ... ")}) {
        pane.subfolderBox()->setChecked(true);
        pane.subfolderEdit()->setText(name);
        EXPECT_FALSE(pane.validate()) << name.toStdString();
    }
    EXPECT_EQ(boxCount("Export Warning"), 4);
    pane.subfolderEdit()->setText("web");
    EXPECT_TRUE(pane.validate());
    QDir().mkpath(dir + "/out/web");
    pane.subfolderEdit()->setText("web ");
    pane.subfolderEdit()->setText("web");
    EXPECT_EQ(pane.subfolderWarning()->text(), "Subfolder already exists");

    // "Other Folder" chosen again clears the folder.
    pane.saveToBox()->setCurrentIndex(0);
    pane.saveToBox()->setCurrentIndex(1);
    EXPECT_TRUE(pane.destination().isEmpty());
    EXPECT_FALSE(pane.validate());
    EXPECT_EQ(boxes.back().text, "Please set the export destination.");
    // A missing folder is reported by name.
    p.get()->mDestFolder = VXQtPath(dir + "/missing", true);
    p.get()->mSubfolderEnabled = false;
    pane.loadParams(p.get());
    EXPECT_FALSE(pane.validate());
    EXPECT_TRUE(boxes.back().text.contains("does not exist")) << boxes.back().text.toStdString();
    // The bare separator is no destination.
    p.get()->mDestFolder = VXQtPath("/", true);
    pane.loadParams(p.get());
    EXPECT_TRUE(pane.destination().isEmpty());
}

TEST_F(Panes, RecentFoldersAndChoosing) {
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setExportDlgMRUPaths({});
    QStringList chosen;
    for (int i = 0; i < 6; ++i) {
        QDir().mkpath(dir + QStringLiteral("/f%1").arg(i));
        chosen << dir + QStringLiteral("/f%1").arg(i);
    }
    TessolPane frame;
    SXExportLocationPane pane(&frame, nullptr);
    int next = 0;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "folder") return false;
        *value = chosen.value(next++);
        return true;
    });
    pane.saveToBox()->setCurrentIndex(1);
    for (int i = 0; i < 6; ++i)
        pane.onChooseClicked();
    const QList<VXQtPath> recent = settings->exportDlgMRUPaths();
    ASSERT_EQ(recent.size(), SXExportLocationPane::kMaxRecentFolders);
    EXPECT_TRUE(recent.first().toString().contains("/f5"));
    EXPECT_FALSE(recent.last().toString().contains("/f0"));
    // Picking a recent folder switches to "Other Folder" with that folder.
    const int firstRecent = 5;
    ASSERT_GT(pane.saveToBox()->count(), firstRecent);
    pane.saveToBox()->setCurrentIndex(firstRecent + 2);
    EXPECT_EQ(pane.saveToBox()->currentIndex(), 1);
    EXPECT_TRUE(pane.destination().toString().contains("/f3")) << pane.destination().toString().toStdString();
    Owner<SXExportParams2> p(preset());
    pane.saveParams(p.get());
    EXPECT_TRUE(p.get()->mDestFolder.toString().contains("/f3"));
}

TEST_F(Panes, ScriptsAreConfirmedOnThisMachineOnly) {
    TessolPane frame;
    SXExportLocationPane pane(&frame, nullptr);
    const QString script = QStringLiteral("/usr/bin/true %filepath%");
    // A preset from elsewhere: shown as not confirmed, kept as it is.
    Owner<SXExportParams2> p(preset());
    p.get()->setRunScript(true, script);
    p.get()->setChanged(false);
    pane.loadParams(p.get());
    EXPECT_FALSE(pane.scriptStatus()->isHidden());
    pane.saveParams(p.get());
    EXPECT_FALSE(SXExportMgr::isScriptConfirmed(script));
    Owner<SXExportAction> kept(p.get()->findAction(SXExportAction::kScript));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.get()->mData1, script);
    EXPECT_FALSE(p.get()->isChanged());
    // Edited here: confirmed on this machine; the preset holds only the
    // command line.
    pane.scriptEdit()->setFocus();
    pane.scriptEdit()->end(false);
    pane.scriptEdit()->insert(QStringLiteral(" "));
    pane.saveParams(p.get());
    EXPECT_TRUE(SXExportMgr::isScriptConfirmed(script + " "));
    EXPECT_TRUE(pane.scriptStatus()->isHidden());
    EXPECT_FALSE(p.get()->toJson().contains("confirmed"));
}

} // namespace
