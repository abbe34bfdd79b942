// The option panes on their own: loading never reports a change, saving
// marks only what changed, the file-type list keeps a type it does not
// offer, the destination's rules (subfolder names, recent folders,
// missing folders) and the script confirmation that stays on this
// machine; the pane base's availability switch.

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

#include "SXRenameWidget.h"
#include "exportdlg_fixture.h"
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "sxexportresizepane.h"
#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/widgets/TessolMenus.h"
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

namespace {

class ResizePane : public DlgFixture {};

TEST_F(ResizePane, DimensionIntValidatorNeverLetsTheFieldEmpty) {
    DimensionIntValidator validator(1, 150);
    struct Case {
        QString text;
        QValidator::State state;
    } cases[] = {{"", QValidator::Invalid},   {"0", QValidator::Invalid},    {"1", QValidator::Acceptable},
                 {"150", QValidator::Acceptable}, {"151", QValidator::Invalid}, {"1.5", QValidator::Invalid},
                 {"-3", QValidator::Invalid}};
    for (Case c : cases) {
        int pos = 0;
        EXPECT_EQ(validator.validate(c.text, pos), c.state) << c.text.toStdString();
    }
}

TEST_F(ResizePane, NewPresetAndReferenceSize) {
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    pane.setReferenceSize(6000, 4000);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    Owner<SXExportParams2> p(new SXExportParams2());
    pane.loadParams(p.get());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(pane.typeBox()->currentIndex(), 0);
    EXPECT_EQ(pane.widthEdit()->text(), "6000");
    EXPECT_EQ(pane.heightEdit()->text(), "4000");
    EXPECT_EQ(pane.resolutionEdit()->text(), "300");
    EXPECT_EQ(pane.percentEdit()->text(), "100");
    EXPECT_TRUE(pane.lockButton()->isChecked());
    // Saved unchanged on the Dimensions page: "crop" 1, modified.
    p.get()->setChanged(false);
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->resizeParams()->mCrop, 1);
    EXPECT_TRUE(p.get()->isChanged());
    // Long edge, short edge and megapixels start from the reference size.
    pane.typeBox()->setCurrentIndex(1);
    EXPECT_EQ(pane.longEdgeEdit()->text(), "6000");
    pane.typeBox()->setCurrentIndex(2);
    EXPECT_EQ(pane.shortEdgeEdit()->text(), "4000");
    pane.typeBox()->setCurrentIndex(5);
    EXPECT_EQ(pane.megapixelsEdit()->text(), "24");
    // The lock keeps the proportion while typing.
    pane.typeBox()->setCurrentIndex(0);
    pane.widthEdit()->setText("3000");
    pane.widthEdit()->setText("1500");
    EXPECT_EQ(pane.heightEdit()->text(), "1000");
}

TEST_F(ResizePane, UnitsAndResolutionRoundTrip) {
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    Owner<SXExportParams2> p(new SXExportParams2());
    p.get()->resizeParams()->mWidth = 3000;
    p.get()->resizeParams()->mHeight = 2000;
    pane.loadParams(p.get());
    pane.dimensionUnitsBox()->setCurrentIndex(1); // inches at 300 ppi
    EXPECT_EQ(pane.widthEdit()->text(), "10.00");
    EXPECT_EQ(pane.heightEdit()->text(), "6.67");
    pane.resolutionUnitsBox()->setCurrentIndex(1);
    EXPECT_EQ(pane.resolutionEdit()->text(), "118");
    pane.resolutionUnitsBox()->setCurrentIndex(0);
    EXPECT_EQ(pane.resolutionEdit()->text(), "300");
    // Long edge in centimetres, saved with its unit.
    pane.typeBox()->setCurrentIndex(1);
    pane.longEdgeEdit()->setText("3000");
    pane.longEdgeUnitsBox()->setCurrentIndex(2);
    EXPECT_EQ(pane.longEdgeEdit()->text(), "25.40");
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->resizeParams()->mType, SXExportResizeParams::kRuleLongEdge);
    EXPECT_DOUBLE_EQ(p.get()->resizeParams()->mLongEdge, 25.4);
    EXPECT_EQ(p.get()->resizeParams()->mLongEdgeUnits, SXExportMgr::kUnitCentimeters);
    EXPECT_EQ(p.get()->resizeParams()->mDimensionUnits, SXExportMgr::kUnitCentimeters);
}

TEST_F(ResizePane, AnEmptiedResolutionIsNeverStored) {
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    Owner<SXExportParams2> p(new SXExportParams2());
    p.get()->resizeParams()->mResolution = 240;
    p.get()->resizeParams()->mWidth = 2400;
    p.get()->resizeParams()->mHeight = 1200;
    pane.loadParams(p.get());
    pane.resolutionEdit()->clear();
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->resizeParams()->mResolution, 240);
    // A conversion without a resolution leaves the numbers as they are
    // instead of dividing by zero.
    pane.dimensionUnitsBox()->setCurrentIndex(1);
    EXPECT_TRUE(pane.widthEdit()->text().startsWith("2400")) << pane.widthEdit()->text().toStdString();
    EXPECT_FALSE(pane.heightEdit()->text().contains("inf"));
    EXPECT_EQ(SXExportMgr::convertLength(SXExportMgr::kUnitPixels, 300, SXExportMgr::kUnitInches, 0), 300.0f);
    EXPECT_EQ(SXExportMgr::convertLength(SXExportMgr::kUnitCentimeters, 2.54f, SXExportMgr::kUnitPixels, -1),
              2.54f);
}

TEST_F(ResizePane, SizePresetMenuAndCustomSizes) {
    KMFCropPresets* presets = KMFCropPresets::getInstance();
    ASSERT_TRUE(presets);
    ASSERT_EQ(presets->setCustomPresets({KMFCropToolData("Postcard", 2, 6, 4, 200),
                                         KMFCropToolData("Half", 2, 50, 50, 400)}),
              kVXNoErr);
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    QAction* postcard = nullptr;
    QAction* half = nullptr;
    for (QAction* top : pane.sizePresetMenu()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions()) {
                if (a->text() == "Postcard") postcard = a;
                if (a->text() == "Half") half = a;
            }
    ASSERT_TRUE(postcard);
    ASSERT_TRUE(half);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    pane.onSizePresetChanged(half);
    EXPECT_EQ(pane.typeBox()->currentIndex(), 6);
    EXPECT_EQ(pane.percentEdit()->text(), "50");
    EXPECT_EQ(changed.count(), 0);
    pane.typeBox()->setCurrentIndex(0);
    pane.onSizePresetChanged(postcard);
    EXPECT_EQ(pane.dimensionUnitsBox()->currentText(), "in");
    EXPECT_FALSE(pane.lockButton()->isChecked());
    EXPECT_EQ(pane.widthEdit()->text(), "6.00");
    EXPECT_EQ(pane.heightEdit()->text(), "4.00");
    EXPECT_EQ(pane.commonSizesButton()->text(), "Postcard");
    pane.widthEdit()->setText("7.00");
    EXPECT_TRUE(pane.commonSizesButton()->text().isEmpty());
}

} // namespace
