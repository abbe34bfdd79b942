// The option panes on their own: loading never reports a change, saving
// marks only what changed, the file-type list keeps a type it does not
// offer, the destination's rules (subfolder names, recent folders,
// missing folders) and the script confirmation that stays on this
// machine; the pane base's availability switch.

#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

#include "SXRenameWidget.h"
#include "exportdlg_fixture.h"
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "brmetadatapresets.h"
#include "sxexportmetadatapane.h"
#include "sxexportresizepane.h"
#include "sxexportsharpeningpane.h"
#include "vx/framework/VXNDService.h"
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

// The first save must turn the compression type from -1 into 0 and the second must find nothing to
// write, which is how the test tells a real change from a mere rewrite.
TEST_F(Panes, FileTypeLoadsSilentlyAndSavesOnlyChanges) {
    TessolPane frame;
    SXExportFileTypePane pane(&frame, nullptr);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    // A value that matches no row forces the box to fall back to "None". Without it the first save
    // could pass by leaving the preset alone.
    p.get()->mCompressionType = -1;
    pane.loadParams(p.get());
    EXPECT_EQ(changed.count(), 0);
    // TIFF: the compression list next to "Quality", not the slider.
    EXPECT_FALSE(pane.compressionBox()->isHidden());
    // The frame is not shown in this test, so isVisible() would be false for both widgets.
    // isHidden() reads the widget's own flag and can tell them apart.
    EXPECT_TRUE(pane.qualitySlider()->isHidden());
    EXPECT_EQ(pane.compressionBox()->currentText(), "None");
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->mCompressionType, 0);
    // Clears the mark left by the first save, so that the next check speaks only for the second
    // one.
    p.get()->setChanged(false);
    pane.saveParams(p.get());
    EXPECT_FALSE(p.get()->isChanged());

    // Original: exportOriginal set and file type 0.
    pane.fileTypeBox()->setCurrentIndex(0);
    // A total of one also shows that the two saves above emitted nothing, as the spy has been
    // counting since before the load.
    EXPECT_EQ(changed.count(), 1);
    pane.saveParams(p.get());
    // "Original" is held in two fields that have to agree: the flag and the type 0. A save that
    // wrote just one of them would leave the preset contradicting itself.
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

// Row 0 is "Original", so a box that fell back to it for an unknown type would make the next save
// set mExportOriginal and lose the stored type. The pane adds a temporary row instead, which
// carries the type as its item data.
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
    // findData() returns -1 when no row carries the value, so this shows that the row added for 42
    // is gone and not merely deselected.
    EXPECT_EQ(pane.fileTypeBox()->findData(42), -1);
    EXPECT_FALSE(SXExportFileTypePane::offeredFileTypes().contains(SXExportMgr::kFileTypePSB));
    // A profile that is not installed here is kept the same way; the next
    // preset does not inherit its entry.
    Owner<SXExportParams2> foreign(preset(SXExportMgr::kFileTypeTIFF));
    foreign.get()->mColorProfile = "Profile Of Another Computer";
    pane.loadParams(foreign.get());
    // The item data holds the bare profile name while the visible text has a suffix. Saving has to
    // read the data, or "(not installed)" would end up in the preset.
    EXPECT_EQ(pane.profileBox()->currentData().toString(), "Profile Of Another Computer");
    EXPECT_TRUE(pane.profileBox()->currentText().endsWith("(not installed)"));
    pane.saveParams(foreign.get());
    EXPECT_EQ(foreign.get()->mColorProfile, "Profile Of Another Computer");
    pane.loadParams(jpeg.get());
    EXPECT_EQ(pane.profileBox()->findData("Profile Of Another Computer"), -1);
    // PNG shows the sRGB profile, though the list is hidden.
    Owner<SXExportParams2> png(preset(SXExportMgr::kFileTypePNG));
    // A profile other than the expected one, so that the sRGB entry below must come from the PNG
    // rule and not from the preset.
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
    // Loading creates the rename rules without emitting a signal. The check is an assertion
    // because renameRules() is dereferenced further down.
    ASSERT_TRUE(p.get()->mRename); // made on the first load
    // Expanding by hand is a change of "expanded", never a modification.
    pane.setExpanded(!pane.isExpanded());
    // The signal and the preset's changed mark are separate: expanding emits paramsChanged and the
    // save stores mExpanded, yet isChanged() stays false.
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
    // The slot is called directly with true, after the pane was made unavailable. If it enabled
    // the body from its argument alone, it would undo setPaneEnabled(false).
    pane.onOffChangedSlot(true);
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_FALSE(pane.resetButton()->isEnabled());
}

TEST_F(Panes, PaneAvailabilitySwitchesOffSilently) {
    TessolPane frame;
    SXExportNamePane pane(&frame, nullptr);
    // Switched on before the spy exists, so that the count below covers only what
    // setPaneAvailable() emits.
    pane.setOnOffChecked(true);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    pane.setPaneAvailable(false);
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_FALSE(pane.isOnOffEnabled());
    EXPECT_EQ(changed.count(), 0);
    pane.setPaneAvailable(true);
    EXPECT_TRUE(pane.isOnOffEnabled());
    // Availability does not remember the earlier state: on, unavailable, available again ends as
    // off. Whoever makes the pane available again has to set the switch itself if it should be on.
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_FALSE(pane.isEnabled());
    // The body is disabled because the pane is switched off, but the reset button still works. In
    // the unavailable state of the previous test both are disabled.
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
    // One box for each of the four names. The validate() call before the loop succeeded and added
    // none.
    EXPECT_EQ(boxCount("Export Warning"), 4);
    pane.subfolderEdit()->setText("web");
    EXPECT_TRUE(pane.validate());
    QDir().mkpath(dir + "/out/web");
    // The folder was made after "web" had been typed, so the warning has to be worked out again.
    // QLineEdit emits textChanged only when the text differs, hence the detour through "web "
    // before setting the same name.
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
    // With the subfolder off, a refusal can only concern the destination folder itself.
    p.get()->mSubfolderEnabled = false;
    pane.loadParams(p.get());
    EXPECT_FALSE(pane.validate());
    EXPECT_TRUE(boxes.back().text.contains("does not exist")) << boxes.back().text.toStdString();
    // The bare separator is no destination.
    p.get()->mDestFolder = VXQtPath("/", true);
    pane.loadParams(p.get());
    EXPECT_TRUE(pane.destination().isEmpty());
}

// Six folders are chosen one after another, f0 to f5. The list keeps the newest first and drops
// the oldest once kMaxRecentFolders is reached.
TEST_F(Panes, RecentFoldersAndChoosing) {
    SXSettings* settings = SXSettings::sharedInstance();
    // The settings are a shared instance, so entries that are already there would upset the size
    // and order checked below.
    settings->setExportDlgMRUPaths({});
    QStringList chosen;
    for (int i = 0; i < 6; ++i) {
        QDir().mkpath(dir + QStringLiteral("/f%1").arg(i));
        chosen << dir + QStringLiteral("/f%1").arg(i);
    }
    TessolPane frame;
    SXExportLocationPane pane(&frame, nullptr);
    int next = 0;
    // Stands in for the folder dialog: each request takes the next path from the list, and value()
    // gives an empty string past the end instead of reading out of range. The lambda captures
    // locals by reference, so it must not be called after the test body has ended.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "folder") return false;
        *value = chosen.value(next++);
        return true;
    });
    pane.saveToBox()->setCurrentIndex(1);
    for (int i = 0; i < 6; ++i)
        pane.onChooseClicked();
    const QList<VXQtPath> recent = settings->exportDlgMRUPaths();
    // An assertion, because first() and last() below need a list that is not empty.
    ASSERT_EQ(recent.size(), SXExportLocationPane::kMaxRecentFolders);
    EXPECT_TRUE(recent.first().toString().contains("/f5"));
    EXPECT_FALSE(recent.last().toString().contains("/f0"));
    // Picking a recent folder switches to "Other Folder" with that folder.
    const int firstRecent = 5;
    ASSERT_GT(pane.saveToBox()->count(), firstRecent);
    pane.saveToBox()->setCurrentIndex(firstRecent + 2);
    // A recent row works as a command and does not stay selected: the pane takes over its folder
    // and moves the box back to row 1.
    EXPECT_EQ(pane.saveToBox()->currentIndex(), 1);
    EXPECT_TRUE(pane.destination().toString().contains("/f3")) << pane.destination().toString().toStdString();
    // This preset brings its own destination, so finding f3 in it after the save shows that the
    // pane's folder replaced it.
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
    // Saving without an edit must not confirm the script. Otherwise opening a preset and storing
    // it would be enough to approve a command line that nobody here has typed.
    pane.saveParams(p.get());
    EXPECT_FALSE(SXExportMgr::isScriptConfirmed(script));
    Owner<SXExportAction> kept(p.get()->findAction(SXExportAction::kScript));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.get()->mData1, script);
    EXPECT_FALSE(p.get()->isChanged());
    // Edited here: confirmed on this machine; the preset holds only the
    // command line.
    pane.scriptEdit()->setFocus();
    // Moves the cursor to the end without selecting, so that the space is appended. insert()
    // replaces selected text, and setText() would not do for typing because it does not emit
    // textEdited.
    pane.scriptEdit()->end(false);
    pane.scriptEdit()->insert(QStringLiteral(" "));
    pane.saveParams(p.get());
    // Confirmation belongs to the exact command line, trailing space included. Any edit makes a
    // different line that needs its own confirmation.
    EXPECT_TRUE(SXExportMgr::isScriptConfirmed(script + " "));
    EXPECT_TRUE(pane.scriptStatus()->isHidden());
    EXPECT_FALSE(p.get()->toJson().contains("confirmed"));
}

} // namespace

namespace {

class ResizePane : public DlgFixture {};

// For a line edit, Invalid refuses the keystroke while Intermediate would let it through. A plain
// QIntValidator calls an empty text Intermediate; this one calls it Invalid, so the last digit
// cannot be deleted by typing.
TEST_F(ResizePane, DimensionIntValidatorNeverLetsTheFieldEmpty) {
    DimensionIntValidator validator(1, 150);
    struct Case {
        QString text;
        QValidator::State state;
    } cases[] = {{"", QValidator::Invalid},       {"0", QValidator::Invalid},   {"1", QValidator::Acceptable},
                 {"150", QValidator::Acceptable}, {"151", QValidator::Invalid}, {"1.5", QValidator::Invalid},
                 {"-3", QValidator::Invalid}};
    for (Case c : cases) {
        // validate() takes the position by reference, so it needs a variable and not a literal.
        int pos = 0;
        EXPECT_EQ(validator.validate(c.text, pos), c.state) << c.text.toStdString();
    }
}

TEST_F(ResizePane, NewPresetAndReferenceSize) {
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    // Set before the load, because the fields of a new preset are filled from it.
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
    // 6000 x 4000 is 24,000,000 pixels, thus 24 megapixels.
    EXPECT_EQ(pane.megapixelsEdit()->text(), "24");
    // The lock keeps the proportion while typing.
    pane.typeBox()->setCurrentIndex(0);
    // Two edits in a row show that the proportion survives the first one. With 6000 x 4000 a width
    // of 3000 goes with 2000, and 1500 with 1000.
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
    // 3000 pixels at 300 ppi are 10 inches, and 2000 / 300 = 6.666..., shown with two decimals as
    // 6.67.
    EXPECT_EQ(pane.widthEdit()->text(), "10.00");
    EXPECT_EQ(pane.heightEdit()->text(), "6.67");
    pane.resolutionUnitsBox()->setCurrentIndex(1);
    // 300 per inch is 300 / 2.54 = 118.11 per centimetre, shown as 118. On the way back even the
    // rounded number gives 118 x 2.54 = 299.72, which rounds to 300 again.
    EXPECT_EQ(pane.resolutionEdit()->text(), "118");
    pane.resolutionUnitsBox()->setCurrentIndex(0);
    EXPECT_EQ(pane.resolutionEdit()->text(), "300");
    // Long edge in centimetres, saved with its unit.
    pane.typeBox()->setCurrentIndex(1);
    pane.longEdgeEdit()->setText("3000");
    pane.longEdgeUnitsBox()->setCurrentIndex(2);
    // 3000 pixels at 300 ppi are 10 inches, and 10 x 2.54 = 25.40 centimetres.
    EXPECT_EQ(pane.longEdgeEdit()->text(), "25.40");
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->resizeParams()->mType, SXExportResizeParams::kRuleLongEdge);
    EXPECT_DOUBLE_EQ(p.get()->resizeParams()->mLongEdge, 25.4);
    EXPECT_EQ(p.get()->resizeParams()->mLongEdgeUnits, SXExportMgr::kUnitCentimeters);
    // Saving the long edge also writes its unit to mDimensionUnits, although the width and height
    // were last switched to inches.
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
    // An empty field must not be stored as 0, since the resolution is a divisor in the conversion
    // from pixels to inches. The preset keeps its earlier value.
    EXPECT_EQ(p.get()->resizeParams()->mResolution, 240);
    // A conversion without a resolution leaves the numbers as they are
    // instead of dividing by zero.
    pane.dimensionUnitsBox()->setCurrentIndex(1);
    // With 240 ppi the field would read 10.00 here, so a text starting with 2400 shows that no
    // conversion took place. Only the start is compared, which leaves the decimals open.
    EXPECT_TRUE(pane.widthEdit()->text().startsWith("2400")) << pane.widthEdit()->text().toStdString();
    EXPECT_FALSE(pane.heightEdit()->text().contains("inf"));
    // For a resolution of zero or below, convertLength() returns its input untouched. That is why
    // an exact comparison of floats is right here.
    EXPECT_EQ(SXExportMgr::convertLength(SXExportMgr::kUnitPixels, 300, SXExportMgr::kUnitInches, 0), 300.0f);
    EXPECT_EQ(SXExportMgr::convertLength(SXExportMgr::kUnitCentimeters, 2.54f, SXExportMgr::kUnitPixels, -1),
              2.54f);
}

TEST_F(ResizePane, SizePresetMenuAndCustomSizes) {
    KMFCropPresets* presets = KMFCropPresets::getInstance();
    ASSERT_TRUE(presets);
    // Stored before the pane is made, so that the size menu can list them from the start.
    ASSERT_EQ(presets->setCustomPresets(
                  {KMFCropToolData("Postcard", 2, 6, 4, 200), KMFCropToolData("Half", 2, 50, 50, 400)}),
              kVXNoErr);
    TessolPane frame;
    SXExportResizePane pane(&frame, nullptr);
    QAction* postcard = nullptr;
    QAction* half = nullptr;
    // The presets sit one level down, in submenus, so the search goes through the top entries that
    // have a menu and matches by text. No position is assumed.
    for (QAction* top : pane.sizePresetMenu()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions()) {
                if (a->text() == "Postcard") postcard = a;
                if (a->text() == "Half") half = a;
            }
    ASSERT_TRUE(postcard);
    ASSERT_TRUE(half);
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    // A percentage preset moves the pane to the percent page by itself. As with loading, applying
    // it emits no paramsChanged.
    pane.onSizePresetChanged(half);
    EXPECT_EQ(pane.typeBox()->currentIndex(), 6);
    EXPECT_EQ(pane.percentEdit()->text(), "50");
    EXPECT_EQ(changed.count(), 0);
    pane.typeBox()->setCurrentIndex(0);
    pane.onSizePresetChanged(postcard);
    EXPECT_EQ(pane.dimensionUnitsBox()->currentText(), "in");
    // A preset with two sides brings its own proportion, here 6 to 4, so the lock is released. A
    // lock left on could recompute one side from the other.
    EXPECT_FALSE(pane.lockButton()->isChecked());
    EXPECT_EQ(pane.widthEdit()->text(), "6.00");
    EXPECT_EQ(pane.heightEdit()->text(), "4.00");
    EXPECT_EQ(pane.commonSizesButton()->text(), "Postcard");
    // Editing a side by hand means that the size is no longer the preset's, so the button drops
    // the name.
    pane.widthEdit()->setText("7.00");
    EXPECT_TRUE(pane.commonSizesButton()->text().isEmpty());

    // "Manage Custom Sizes...": the user's rows come back edited and the
    // menu shows them.
    QAction* manage = nullptr;
    for (QAction* top : pane.sizePresetMenu()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == KMFCropPresets::GetPresetName(KMFCropPresets::kManageCustomSizes))
                    manage = a;
    ASSERT_TRUE(manage);
    QVariantList shown;
    // Plays the part of the dialog: it notes the rows it was offered and hands back a single
    // edited row. Both directions use maps with the keys the pane reads.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != "custom-sizes") return false;
        shown = request.initial.toList();
        *value =
            QVariantList{QVariantMap{{"name", "Square"}, {"width", 30.0}, {"height", 30.0}, {"unit", "cm"}}};
        return true;
    });
    pane.onSizePresetChanged(manage);
    ASSERT_EQ(shown.size(), 2); // Postcard and Half, without the closing entries
    EXPECT_EQ(shown[0].toMap().value("name").toString(), "Postcard");
    // The returned rows replace the stored presets and are not added to them: two went in, one
    // came back, one is left.
    ASSERT_EQ(presets->customPresets().size(), 1);
    EXPECT_EQ(presets->customPresets().first().name(), "Square");
    bool listed = false;
    // Searched again from the menu and not through the earlier action pointers, because its
    // contents have changed since.
    for (QAction* top : pane.sizePresetMenu()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                listed = listed || a->text() == "Square";
    EXPECT_TRUE(listed);
}

} // namespace

namespace {

class MetadataPane : public DlgFixture {};

TEST_F(MetadataPane, GroupsAndTheXMPRule) {
    TessolPane frame;
    SXExportMetadataPane pane(&frame, nullptr);
    Owner<SXExportParams2> p(new SXExportParams2());
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    pane.loadParams(p.get());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(pane.isOnOffChecked());
    EXPECT_TRUE(pane.allMetadataBox()->isChecked());
    EXPECT_FALSE(pane.removeXMPBox()->isChecked());
    // isEnabledTo(&pane) leaves out the state of the pane itself. The pane is switched off here,
    // so isEnabled() would be false whatever the rule for this box says.
    EXPECT_TRUE(pane.removeXMPBox()->isEnabledTo(&pane));
    EXPECT_EQ(pane.presetsBox()->currentIndex(), 0);
    // The order matters for what follows: click() does nothing on a disabled button, so the pane
    // has to be available and on before the group boxes are used. The assertion below guards this.
    pane.setPaneEnabled(true);
    pane.setOnOffChecked(true);
    ASSERT_TRUE(pane.isEnabled());
    changed.clear();
    // Leaving GPS out strips the unmanaged XMP too, which could carry it.
    pane.groupBox(SXExportMetadataPane::kGPS)->click();
    EXPECT_TRUE(pane.removeXMPBox()->isChecked());
    EXPECT_FALSE(pane.removeXMPBox()->isEnabledTo(&pane));
    // This box is not the sum of the groups: it stays checked with GPS off.
    EXPECT_TRUE(pane.allMetadataBox()->isChecked());
    p.get()->setChanged(false);
    pane.saveParams(p.get());
    EXPECT_FALSE(p.get()->metadata()->mExifGps);
    EXPECT_TRUE(p.get()->metadata()->mRemoveUnmanagedXMP);
    EXPECT_TRUE(p.get()->isChanged());
    pane.groupBox(SXExportMetadataPane::kGPS)->click();
    // Bringing GPS back only frees the box. The check mark that the rule had set remains until the
    // user removes it.
    EXPECT_TRUE(pane.removeXMPBox()->isEnabledTo(&pane));
    EXPECT_TRUE(pane.removeXMPBox()->isChecked());
    // All Metadata off: every group off, one change each plus one.
    changed.clear();
    pane.allMetadataBox()->click();
    // The count holds because GPS was switched on again above. A group that is already off would
    // not change and so would emit nothing.
    EXPECT_EQ(changed.count(), SXExportMetadataPane::kGroupCount + 1);
    for (int g = 0; g < SXExportMetadataPane::kGroupCount; ++g)
        EXPECT_FALSE(pane.groupBox(SXExportMetadataPane::Group(g))->isChecked());
    // A stored preset without the filter reads every group off.
    Owner<SXExportParams2> bare(new SXExportParams2());
    // A group missing from the stored data reads as off, whereas a newly constructed preset starts
    // with everything on. With GPS off, the XMP rule applies on loading too.
    bare.get()->metadata()->fromJson(QJsonObject{{"enabled", true}});
    pane.loadParams(bare.get());
    EXPECT_FALSE(pane.allMetadataBox()->isChecked());
    EXPECT_TRUE(pane.removeXMPBox()->isChecked());
}

TEST_F(MetadataPane, PresetListFromTheMetadataStore) {
    // No category yet: only "None".
    TessolComboBox empty;
    BRMetaDataPresets::fillPresetCombo(&empty, false, QByteArray());
    EXPECT_EQ(empty.count(), 1);
    // Two presets in the hidden "Metadata" category.
    VXNDCategoryOwner category(new VXNDPresetCategory());
    category.get()->setUsage(BRMetaDataPresets::kUsage);
    category.get()->setName(BRMetaDataPresets::kCategoryName);
    category.get()->setType(BRMetaDataPresets::kCategoryType);
    category.get()->setPluginIDs({BRMetaDataPresets::kPluginID});
    category.get()->setVisibleToUser(false);
    // The category has to be saved before the presets, which refer to it by its identifier.
    ASSERT_EQ(store->saveCategory(category.get(), QString()), kVXNoErr);
    QByteArray ids[2];
    // Saved in the opposite order to the one expected below. Comparing letter by letter without
    // regard to case would put "studio 10" first, as 1 comes before 9; taken as numbers, 9 comes
    // before 10.
    const char* presetNames[2] = {"studio 10", "Studio 9"};
    for (int i = 0; i < 2; ++i) {
        VXNDPresetOwner preset(new VXNDPresetWrapper(QByteArray("{}"), BRMetaDataPresets::kUsage));
        preset.get()->setName(QString::fromLatin1(presetNames[i]));
        preset.get()->setPluginIDs({BRMetaDataPresets::kPluginID});
        preset.get()->addCategoryID(category.get()->getUUID());
        ASSERT_EQ(store->savePreset(preset.get(), false, "test"), kVXNoErr);
        ids[i] = preset.get()->getUUID().toUtf8();
    }
    TessolPane frame;
    SXExportMetadataPane pane(&frame, nullptr);
    // Two presets plus the "None" row. The pane is built after they were saved, so its list can
    // include them.
    ASSERT_EQ(pane.presetsBox()->count(), 3);
    EXPECT_EQ(pane.presetsBox()->itemText(1), "Studio 9");
    EXPECT_EQ(pane.presetsBox()->itemText(2), "studio 10");
    Owner<SXExportParams2> p(new SXExportParams2());
    p.get()->metadata()->mPresetGuid = ids[0];
    pane.loadParams(p.get());
    EXPECT_EQ(pane.presetsBox()->currentText(), "studio 10");
    // A preset deleted meanwhile shows "None" and is saved empty.
    p.get()->metadata()->mPresetGuid = "gone";
    pane.loadParams(p.get());
    EXPECT_EQ(pane.presetsBox()->currentIndex(), 0);
    // Unlike an unknown file type or colour profile, a metadata preset that cannot be found is not
    // kept: saving replaces its identifier with an empty one.
    pane.saveParams(p.get());
    EXPECT_TRUE(p.get()->metadata()->mPresetGuid.isEmpty());
    BRMetaDataPresets::markModified(pane.presetsBox(), 1, true);
    // Marking twice must leave one asterisk, so the mark has to be checked before it is added.
    BRMetaDataPresets::markModified(pane.presetsBox(), 1, true);
    EXPECT_EQ(pane.presetsBox()->itemText(1), "Studio 9*");
    // Row 0 is "None", which has nothing to modify, so it takes no mark.
    BRMetaDataPresets::markModified(pane.presetsBox(), 0, true);
    EXPECT_FALSE(pane.presetsBox()->itemText(0).endsWith("*"));
}

class SharpeningPane : public DlgFixture {};

TEST_F(SharpeningPane, StylesMarksAndTheAltMode) {
    // Two stored styles.
    auto makeStyle = [](const QString& name, int amount) {
        Owner<SXExportSharpeningParams> s(new SXExportSharpeningParams());
        s.get()->mStyleName = name;
        s.get()->mAmount = amount;
        // EXPECT and not ASSERT, because a failed ASSERT executes a bare return, which does not
        // compile in a lambda that returns a value.
        EXPECT_EQ(SXExportSharpeningParams::saveStyle(s.get(), true), kVXNoErr);
        return s;
    };
    Owner<SXExportSharpeningParams> screen(makeStyle("Screen Low", 100));
    Owner<SXExportSharpeningParams> glossy(makeStyle("Glossy High", 260));
    const bool plain = false;
    TessolPane frame;
    // The flag behind the pointer decides the mode: false here for the plain pane, true for the
    // second one below. The variable is declared first and so outlives the pane.
    SXExportSharpeningPane pane(&frame, nullptr, &plain);
    EXPECT_FALSE(pane.isManagementMode());
    EXPECT_TRUE(pane.saveStyleButton()->isHidden());
    EXPECT_EQ(pane.stylesBox()->count(), 2); // no commands without Alt
    Owner<SXExportParams2> p(new SXExportParams2());
    pane.loadParams(p.get());
    EXPECT_EQ(pane.stylesBox()->currentText(), "Screen Low");
    EXPECT_EQ(pane.amountSlider()->value(), 100);
    EXPECT_EQ(pane.radiusSlider()->value(), 1.0);
    EXPECT_EQ(pane.thresholdSlider()->value(), 4);
    // The box shows "Screen Low" although no style has been picked. The visible text therefore
    // does not tell whether there is a current style; callers have to test for null.
    EXPECT_FALSE(pane.currentStyle());

    // Picking a style loads its values and keeps it by identifier.
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    // Looked up by text, so the test does not depend on the order in which the styles are listed.
    const int glossyRow = pane.stylesBox()->findText("Glossy High");
    pane.onStylesChanged(glossyRow);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.amountSlider()->value(), 260);
    pane.saveParams(p.get());
    EXPECT_EQ(p.get()->mSharpeningParamsStyleGuid, glossy.get()->mStyleUuid);
    // Values that differ from the stored style show "*" on loading.
    p.get()->sharpeningParams()->mAmount = 300;
    pane.loadParams(p.get());
    EXPECT_EQ(pane.stylesBox()->currentText(), "*Glossy High");
    // Back to the stored amount, the asterisk goes away. The mark comes from comparing values on
    // each load and is not remembered.
    p.get()->sharpeningParams()->mAmount = 260;
    pane.loadParams(p.get());
    EXPECT_EQ(pane.stylesBox()->currentText(), "Glossy High");

    // The Alt mode: commands and Save; "Save New Preset..." stores a style.
    const bool alt = true;
    SXExportSharpeningPane managing(&frame, nullptr, &alt);
    EXPECT_FALSE(managing.saveStyleButton()->isHidden());
    const int saveNew = managing.stylesBox()->findText("Save New Preset...");
    ASSERT_GT(saveNew, 0);
    managing.amountSlider()->setValue(321);
    QVariant name("Matte");
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest&, QVariant* value) {
        *value = name;
        return true;
    });
    // The row is a command: the pane asks for a name, stores the slider values under it and then
    // selects the new style in place of the command.
    managing.onStylesChanged(saveNew);
    ASSERT_TRUE(managing.currentStyle());
    EXPECT_EQ(managing.currentStyle()->mStyleName, "Matte");
    EXPECT_EQ(managing.stylesBox()->currentText(), "Matte");
    std::vector<Owner<SXExportSharpeningParams>> styles;
    // Read back from storage and not from the pane, which shows that the style was really saved:
    // the two from the start plus "Matte".
    ASSERT_EQ(SXExportSharpeningParams::loadStyles(&styles), kVXNoErr);
    EXPECT_EQ(styles.size(), 3u);
}

} // namespace
