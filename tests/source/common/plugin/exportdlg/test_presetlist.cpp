// The preset list and the preset name dialog: natural order, what a click
// on the selected row does, the changed-settings question when the
// selection leaves a preset (Yes saves, No reloads, a preset deleted
// meanwhile keeps its row), rename, delete and Reset; the name rules.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "exportdlg_fixture.h"
#include "sxexportpresetnamedlg.h"
#include "vx/widgets/TessolControls.h"

using namespace exportdlg_test;

namespace {

class PresetList : public DlgFixture {
protected:
    // Stored presets in the list (unsorted input, sorted rows).
    void fill(SXExportPresetListWidget& list, const QStringList& presetNames,
              const QList<bool>& checked = {}) {
        for (int i = 0; i < presetNames.size(); ++i) {
            Owner<SXExportParams2> p(stored(presetNames[i]));
            list.addPreset(p.get(), true, checked.value(i, false));
        }
    }
    QStringList rowNames(const SXExportPresetListWidget& list) {
        QStringList out;
        for (int r = 0; r < list.count(); ++r)
            out << list.presetAt(r)->mName;
        return out;
    }
    void clickRow(SXExportPresetListWidget& list, int row) {
        const QRect rect = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
    }
};

TEST_F(PresetList, RowsGoInNaturalCaseInsensitiveOrder) {
    SXExportPresetListWidget list;
    fill(list, {"web 9", "Web 10", "WEB 2", "archive", "Zeta"});
    EXPECT_EQ(rowNames(list), (QStringList{"archive", "WEB 2", "web 9", "Web 10", "Zeta"}));
    // Equal names go after the rows already there.
    Owner<SXExportParams2> twin(stored("web 9"));
    EXPECT_EQ(list.sortedInsertPosition(twin.get()), 3);
}

TEST_F(PresetList, SummaryLinesFollowThePreset) {
    SXExportPresetListWidget list;
    Owner<SXExportParams2> tif(stored("Print", SXExportMgr::kFileTypeTIFF));
    tif.get()->mSaveTo16Bit = false;
    tif.get()->mColorProfile = "Adobe RGB (1998)";
    tif.get()->mSubfolderEnabled = true;
    tif.get()->mSubfolder = "prints";
    tif.get()->resizeParams()->mEnabled = true;
    tif.get()->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
    tif.get()->resizeParams()->mLongEdge = 20;
    tif.get()->resizeParams()->mLongEdgeUnits = SXExportMgr::kUnitCentimeters;
    list.addPreset(tif.get(), true, false);
    SXExportPresetEntry* row = list.entryAt(0);
    EXPECT_EQ(row->infoLabel(1)->text(), "TIF  Adobe RGB (1998)  8-Bit");
    EXPECT_TRUE(row->infoLabel(2)->toolTip().endsWith("/out/prints"))
        << row->infoLabel(2)->toolTip().toStdString();
    EXPECT_FALSE(row->infoLabel(3)->text().isEmpty());
    // Beside the photos too, the sub-folder is named.
    tif.get()->mDest = SXExportParams2::kDestSameFolder;
    tif.get()->mSubfolder = "Full Size";
    row->setParams(tif.get());
    EXPECT_EQ(row->infoLabel(2)->text(), "Current Folder/Full Size");
    tif.get()->mSubfolderEnabled = false;
    row->setParams(tif.get());
    EXPECT_EQ(row->infoLabel(2)->text(), "Current Folder");

    struct Case {
        int32_t type;
        bool original;
        QString text;
    } cases[] = {{5, false, "Unknown"}, {7, false, "PSD"}, {2, true, "Original"}, {11, false, "HEIC"}};
    for (const Case& c : cases) {
        Owner<SXExportParams2> p(new SXExportParams2());
        p.get()->mFileType = c.type;
        p.get()->mExportOriginal = c.original;
        EXPECT_EQ(SXExportPresetEntry::fileTypeText(p.get()), c.text) << c.type;
    }
    Owner<SXExportParams2> original(new SXExportParams2());
    original.get()->mExportOriginal = true;
    row->setParams(original.get());
    EXPECT_EQ(row->infoLabel(1)->text(), "Original    ");

    // Hide, then Show, gives the row its height back.
    const int full = row->sizeHint().height();
    row->onHideShowClicked();
    EXPECT_LT(row->sizeHint().height(), full);
    row->onHideShowClicked();
    EXPECT_EQ(row->sizeHint().height(), full);
}

TEST_F(PresetList, ClickOnTheSelectedRowDisablesItAndMovesOn) {
    SXExportPresetListWidget list;
    list.resize(270, 600);
    list.show();
    fill(list, {"A", "B", "C"}, {true, false, true});
    QSignalSpy clicked(&list, &SXExportPresetListWidget::presetClicked);
    list.setCurrentRow(2); // C
    ASSERT_EQ(clicked.count(), 1);
    clicked.clear();
    clickRow(list, 2);
    EXPECT_FALSE(list.entryAt(2)->isChecked());
    // Wrapped to the top: A is the next checked row.
    EXPECT_EQ(list.currentRow(), 0);
    ASSERT_GE(clicked.count(), 1);
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_EQ(clicked.at(0).at(1).value<SXExportParams2*>(), list.presetAt(0));

    // A click that selects a row checks it and does not disable it.
    clickRow(list, 1);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(list.entryAt(1)->isChecked());

    // Unchecking the current row's box moves to the next checked row.
    QSignalSpy enabled(&list, &SXExportPresetListWidget::presetEnabled);
    list.entryAt(1)->setCheckedSilently(false);
    list.onEntryEnabled(false, list.presetAt(1));
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(list.currentRow(), 0);

    list.reset();
    EXPECT_EQ(list.enabledCount(), 0);
    EXPECT_EQ(list.currentItem(), nullptr);
}

TEST_F(PresetList, LeavingAChangedPresetAsks) {
    SXExportPresetListWidget list;
    fill(list, {"A", "B"}, {true, true});
    list.setCurrentRow(0);
    SXExportParams2* a = list.presetAt(0);
    const QByteArray id = a->mUuid;

    // Yes: stored with the change.
    a->mQuality = 55;
    a->mChanged = true;
    answers["Save Preset"] = QMessageBox::Yes;
    list.setCurrentRow(1);
    EXPECT_EQ(boxCount("Save Preset"), 1);
    SXExportParams2* back = nullptr;
    ASSERT_EQ(SXExportMgr::instance()->getExportPreset(id.toStdString(), &back), kVXNoErr);
    EXPECT_EQ(back->mQuality, 55);
    back->Release();

    // No: the stored copy comes back into the row.
    list.setCurrentRow(0);
    a = list.presetAt(0);
    a->mQuality = 12;
    a->mChanged = true;
    answers["Save Preset"] = QMessageBox::No;
    list.setCurrentRow(1);
    EXPECT_EQ(list.presetAt(0)->mQuality, 55);
    EXPECT_EQ(list.entryAt(0)->params(), list.presetAt(0));

    // No, with the preset deleted meanwhile: the row keeps its preset and
    // the changes are no longer pending.
    list.setCurrentRow(0);
    a = list.presetAt(0);
    a->mQuality = 33;
    a->mChanged = true;
    ASSERT_EQ(SXExportMgr::instance()->deletePreset(id.toStdString()), kVXNoErr);
    list.setCurrentRow(1);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.presetAt(0), a);
    EXPECT_FALSE(a->isChanged());
    EXPECT_EQ(a->mQuality, 33);
}

TEST_F(PresetList, DeleteAndRename) {
    SXExportPresetListWidget list;
    fill(list, {"Only", "Other"}, {true, false});
    list.setCurrentRow(0);
    SXExportParams2* only = list.presetAt(0);
    const std::string id = only->mUuid.toStdString();
    answers["Delete Preset"] = QMessageBox::No;
    list.confirmAndDeletePreset(only, true);
    EXPECT_EQ(list.count(), 2);
    answers["Delete Preset"] = QMessageBox::Yes;
    list.confirmAndDeletePreset(only, true);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.currentItem(), nullptr) << list.currentRow(); // no other checked row
    SXExportParams2* gone = nullptr;
    EXPECT_EQ(SXExportMgr::instance()->getExportPreset(id, &gone), kVXNoErr);
    EXPECT_EQ(gone, nullptr);

    SXExportParams2* other = list.presetAt(0);
    names = {"Renamed"};
    list.renamePreset(other);
    EXPECT_EQ(list.entryAt(0)->nameLabel()->text(), "Renamed");
    SXExportParams2* back = nullptr;
    ASSERT_EQ(SXExportMgr::instance()->getExportPreset(other->mUuid.toStdString(), &back), kVXNoErr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mName, "Renamed");
    back->Release();
}

TEST_F(PresetList, NameRules) {
    Owner<SXExportParams2> a(stored("Web"));
    Owner<SXExportParams2> b(stored("Print"));
    struct Case {
        QString typed;
        bool accepted;
        QString name;
    } cases[] = {
        {QString(64, 'x'), true, QString(64, 'x')},
        {QString(65, 'x'), false, {}},
        {"web", false, {}},         // another preset's name, any case
        {"   ", false, {}},         // blanks only
        {"  Mine  ", true, "Mine"}, // trimmed
        {"a/b", false, {}},         // not a file-name character
    };
    for (const Case& c : cases) {
        Owner<SXExportParams2> p(new SXExportParams2());
        SXExportPresetNameDlg dialog(nullptr, p.get());
        dialog.nameEdit()->setText(c.typed);
        dialog.setResult(-1);
        dialog.createButtonClickedSlot();
        EXPECT_EQ(dialog.result() == SXExportPresetNameDlg::kAccepted, c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_EQ(p.get()->mName, c.name);
            EXPECT_TRUE(p.get()->isChanged());
        }
    }
    // The opening name is accepted unchanged, without marking the preset,
    // although another stored preset... is itself.
    SXExportPresetNameDlg same(nullptr, b.get());
    same.setResult(-1);
    same.createButtonClickedSlot();
    EXPECT_EQ(same.result(), SXExportPresetNameDlg::kAccepted);
    EXPECT_FALSE(b.get()->isChanged());
    // Changing only the case of its own stored name is a name in use.
    SXExportPresetNameDlg recased(nullptr, b.get());
    recased.nameEdit()->setText("PRINT");
    recased.setResult(-1);
    recased.createButtonClickedSlot();
    EXPECT_NE(recased.result(), SXExportPresetNameDlg::kAccepted);
    EXPECT_EQ(b.get()->mName, "Print");
    // Escape and the close button cancel with 1.
    SXExportPresetNameDlg cancelled(nullptr, b.get());
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), SXExportPresetNameDlg::kCancelled);
    // The validator keeps refused characters out of the field.
    SXExportPresetNameDlg typed(nullptr, a.get());
    typed.nameEdit()->clear();
    QTest::keyClicks(typed.nameEdit(), "a:b*c");
    EXPECT_EQ(typed.nameEdit()->text(), "abc");
    // Under the seam a refused answer is asked again with the reason.
    names = {"Print", "Fresh"};
    Owner<SXExportParams2> fresh(new SXExportParams2());
    SXExportPresetNameDlg asked(nullptr, fresh.get());
    EXPECT_EQ(asked.exec(), SXExportPresetNameDlg::kAccepted);
    EXPECT_EQ(fresh.get()->mName, "Fresh");
    ASSERT_EQ(valueRequests.size(), 2u);
    EXPECT_EQ(valueRequests[1].error, "This preset name is already in use.");
}

} // namespace
