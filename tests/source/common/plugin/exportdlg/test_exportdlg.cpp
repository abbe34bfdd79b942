// The export dialog: opening (presets, enabled rows, last preset or the
// default), the estimates and their texts, the space warning once per
// shortage, the space check of exactly what will be exported, saving as a
// new preset, the preset service's messages from other threads, and a
// whole export through the manager's dialog entry.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <thread>

#include "SXRenameWidget.h"
#include "exportdlg_fixture.h"
#include "vx/widgets/TessolTokenBox.h"
#include "log_capture.h"
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "sxsettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

using namespace exportdlg_test;

namespace {

class ExportDlg : public DlgFixture {};

TEST_F(ExportDlg, OpensWithTheEnabledRowsAndTheLastPreset) {
    Owner<SXExportParams2> a(stored("Beta"));
    Owner<SXExportParams2> b(stored("alpha"));
    Owner<SXExportParams2> c(stored("Gamma", SXExportMgr::kFileTypeTIFF));
    Owner<SXExportPhotoList> list(photos(1));
    const QStringList enabled = {QString::fromUtf8(a.get()->mUuid), QString::fromUtf8(c.get()->mUuid)};
    SXExportContext ctx = context(list.get(), enabled, QString::fromUtf8(c.get()->mUuid));
    SXExportDlg2 dialog(ctx, nullptr);
    SXExportPresetListWidget* rows = dialog.presetList();
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->presetAt(0)->mName, "alpha");
    EXPECT_EQ(rows->enabledCount(), 2);
    EXPECT_EQ(rows->currentRow(), 1); // the first checked row
    EXPECT_EQ(dialog.currentPreset(), nullptr);

    QTimer::singleShot(0, &dialog, [&] {
        // The last preset is current and is the row's own object.
        EXPECT_EQ(dialog.currentPreset(), rows->presetAt(2));
        EXPECT_EQ(rows->currentRow(), 2);
        EXPECT_EQ(dialog.windowTitle(), "Export - 1 Photo");
        dialog.onCancel();
    });
    std::vector<SXExportParams2*> out;
    EXPECT_FALSE(dialog.run(&out));
    EXPECT_TRUE(out.empty());
}

TEST_F(ExportDlg, TitleForPhotosAndFolders) {
    Owner<SXExportPhotoList> list(photos(2));
    SXExportContext ctx = context(list.get());
    ctx.folderCount = 3;
    SXExportDlg2 dialog(ctx, nullptr);
    QTimer::singleShot(0, &dialog, [&] { dialog.onCancel(); });
    std::vector<SXExportParams2*> out;
    dialog.run(&out);
    EXPECT_EQ(dialog.windowTitle(), "Export - 2 Photos in 3 Folders");
}

TEST_F(ExportDlg, EstimateTextsAndTheWarningOncePerShortage) {
    Owner<SXExportPhotoList> list(photos(3, 1000, 1000));
    SXExportContext ctx = context(list.get());
    SXExportDlg2 dialog(ctx, nullptr);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    p.get()->mCompressionType = 0;
    p.get()->mSaveTo16Bit = true; // 1000 x 1000 x 4 x 2 = 8 MB a photo
    dialog.selectPreset(p.get());
    struct Case {
        int64_t free;
        QString space;
    } cases[] = {
        {int64_t(500) * 1000 * 1000, "Estimated Space Needed 24MB (500.0MB Available)"},
        {int64_t(1000) * 1000 * 1000, "Estimated Space Needed 24MB (1000.0MB Available)"},
        {int64_t(2500) * 1000 * 1000, "Estimated Space Needed 24MB (2.5GB Available)"},
        {-1, "Estimated Space Needed 24MB (Not Available)"},
    };
    for (const Case& c : cases) {
        freeBytes = c.free;
        dialog.updateEstimate(false);
        EXPECT_EQ(dialog.estimatedSpaceText(), c.space);
    }
    EXPECT_EQ(dialog.estimatedSizeText(), "Estimated File Size is 8MB");

    // Not enough room: warned once while the shortage stays the same.
    freeBytes = int64_t(10) * 1000 * 1000;
    dialog.updateEstimate(true);
    dialog.updateEstimate(true);
    EXPECT_EQ(boxCount("Not Enough Space"), 1);
    freeBytes = int64_t(12) * 1000 * 1000;
    dialog.updateEstimate(true);
    EXPECT_EQ(boxCount("Not Enough Space"), 2);

    // By destination kind: same folder (one volume), desktop, asked when
    // exporting (no figure).
    freeBytes = int64_t(3) * 1000 * 1000 * 1000;
    struct Kind {
        int32_t dest;
        QString text;
    } kinds[] = {
        {SXExportParams2::kDestSameFolder, "Estimated Space Needed 24MB (3.0GB Available)"},
        {SXExportParams2::kDestDesktop, "Estimated Space Needed 24MB (3.0GB Available)"},
        {SXExportParams2::kDestAsk, "Estimated Space Needed 24MB (Not Available)"},
    };
    for (const Kind& k : kinds) {
        p.get()->mDest = k.dest;
        dialog.updateEstimate(false);
        EXPECT_EQ(dialog.estimatedSpaceText(), k.text) << k.dest;
    }
    // Per file type: a JPEG of the same photo and the original files are
    // each under a megabyte here: told in the unit that fits, never "0MB".
    p.get()->mDest = SXExportParams2::kDestOtherFolder;
    p.get()->mFileType = SXExportMgr::kFileTypeJPEG;
    dialog.updateEstimate(false);
    EXPECT_EQ(dialog.estimatedSizeText(), "Estimated File Size is 0.2MB");
    EXPECT_EQ(dialog.estimatedSpaceText(), "Estimated Space Needed 621KB (3.0GB Available)");
    p.get()->setExportOriginal(true);
    dialog.updateEstimate(false);
    EXPECT_TRUE(dialog.estimatedSizeText().endsWith("KB")) << dialog.estimatedSizeText().toStdString();
    EXPECT_TRUE(dialog.estimatedSpaceText().startsWith("Estimated Space Needed "));
    EXPECT_TRUE(dialog.estimatedSpaceText().endsWith("KB (3.0GB Available)"))
        << dialog.estimatedSpaceText().toStdString();
    // Another folder not chosen yet: the line asks for one.
    p.get()->setExportOriginal(false);
    p.get()->mFileType = SXExportMgr::kFileTypeJPEG;
    p.get()->mDestFolder = VXQtPath();
    dialog.updateEstimate(false);
    EXPECT_EQ(dialog.estimatedSpaceText().toStdString(), "Estimated Space Needed 621KB (choose a folder)");
}

TEST_F(ExportDlg, SpaceCheckCoversExactlyWhatWillBeExported) {
    Owner<SXExportPhotoList> list(photos(2, 1000, 1000));
    Owner<SXExportParams2> small(stored("Small"));
    Owner<SXExportParams2> huge(stored("Huge", SXExportMgr::kFileTypeTIFF));
    huge.get()->mCompressionType = 0;
    huge.get()->resizeParams()->mEnabled = true;
    huge.get()->resizeParams()->mType = SXExportResizeParams::kRuleDimensions;
    huge.get()->resizeParams()->mWidth = 8000;
    huge.get()->resizeParams()->mHeight = 8000;
    huge.get()->resizeParams()->mCrop = 1;
    std::string id;
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(huge.get(), &id), kVXNoErr);
    SXExportContext ctx = context(list.get(), {QString::fromUtf8(small.get()->mUuid)});
    SXExportDlg2 dialog(ctx, nullptr);
    SXExportPresetListWidget* rows = dialog.presetList();
    const int hugeRow = rows->rowOfId(huge.get()->mUuid);
    freeBytes = int64_t(100) * 1000 * 1000;
    // The huge preset is current but its row is unticked: it will not be
    // exported, so its size must not refuse the export.
    dialog.selectPreset(rows->presetAt(hugeRow));
    ASSERT_FALSE(rows->isPresetEnabled(dialog.currentPreset()));
    EXPECT_EQ(dialog.presetsToExport().size(), 1u);
    EXPECT_TRUE(dialog.checkSpaceForExport());
    EXPECT_EQ(boxCount("Not Enough Space! "), 0);
    // Ticked, it is exported and the shortfall blocks.
    rows->setPresetChecked(dialog.currentPreset(), true);
    EXPECT_FALSE(dialog.checkSpaceForExport());
    EXPECT_EQ(boxCount("Not Enough Space! "), 1);
    EXPECT_EQ(dialog.exportItemCount(), 4);
    // And Export stays in the dialog.
    dialog.setResult(-1);
    dialog.onExport();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(ExportDlg, SaveAsNewPresetAddsACheckedSelectedRow) {
    Owner<SXExportParams2> a(stored("Alpha"));
    Owner<SXExportPhotoList> list(photos(1));
    SXExportContext ctx = context(list.get(), {QString::fromUtf8(a.get()->mUuid)});
    SXExportDlg2 dialog(ctx, nullptr);
    SXExportPresetListWidget* rows = dialog.presetList();
    // The first checked row is current from the start, before the dialog
    // listens: choosing it again makes it the dialog's preset.
    rows->setCurrentRow(-1);
    rows->setCurrentRow(0);
    ASSERT_EQ(dialog.currentPreset(), rows->presetAt(0));
    auto* fileType = static_cast<SXExportFileTypePane*>(dialog.pane(kSXExportPaneFileType));
    fileType->qualitySlider()->setValue(40); // an edit through the pane
    EXPECT_TRUE(dialog.isEdited());
    EXPECT_EQ(rows->presetAt(0)->mQuality, 40);
    answers["Save Preset"] = QMessageBox::No;
    names = {"Beta"};
    dialog.onSavePreset();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->presetAt(1)->mName, "Beta");
    EXPECT_EQ(rows->currentRow(), 1);
    EXPECT_TRUE(rows->entryAt(1)->isChecked());
    EXPECT_EQ(dialog.currentPreset(), rows->presetAt(1));
    EXPECT_EQ(dialog.currentPreset()->mQuality, 40);
    // The preset it was copied from keeps its stored settings.
    SXExportParams2* back = nullptr;
    ASSERT_EQ(SXExportMgr::instance()->getExportPreset(a.get()->mUuid.toStdString(), &back), kVXNoErr);
    EXPECT_EQ(back->mQuality, 90);
    back->Release();
    // A cancelled name saves nothing.
    dialog.onSavePreset();
    EXPECT_EQ(rows->count(), 2);
}

TEST_F(ExportDlg, ServiceMessagesFromAnotherThreadReloadAndOwnSavesDoNotEcho) {
    Owner<SXExportParams2> a(stored("Alpha"));
    Owner<SXExportParams2> b(stored("Beta"));
    Owner<SXExportPhotoList> list(photos(1));
    SXExportContext ctx = context(list.get(), {QString::fromUtf8(a.get()->mUuid)});
    SXExportDlg2 dialog(ctx, nullptr);
    SXExportPresetListWidget* rows = dialog.presetList();
    rows->setCurrentRow(-1);
    rows->setCurrentRow(0);
    SXExportParams2* shown = dialog.currentPreset();
    ASSERT_TRUE(shown);

    // The dialog's own save: no reload.
    std::string id;
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(shown, &id), kVXNoErr);
    scalora_test::pumpFor(50);
    EXPECT_EQ(dialog.currentPreset(), shown);

    // Saved elsewhere: the row and the current preset are reloaded.
    std::thread writer([&] {
        Owner<SXExportParams2> copy(a.get()->copy(true));
        copy.get()->mUuid = a.get()->mUuid;
        copy.get()->mQuality = 61;
        std::string saved;
        SXExportMgr::instance()->saveExportPreset(copy.get(), &saved);
    });
    writer.join();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return dialog.currentPreset()->mQuality == 61; }, 5000));
    EXPECT_EQ(rows->presetAt(0), dialog.currentPreset());
    EXPECT_EQ(
        static_cast<SXExportFileTypePane*>(dialog.pane(kSXExportPaneFileType))->qualitySlider()->value(), 61);

    // Deleted elsewhere: the row goes, the default preset becomes current.
    std::thread remover([&] { SXExportMgr::instance()->deletePreset(b.get()->mUuid.toStdString()); });
    remover.join();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return rows->count() == 1; }, 5000));
    std::thread current([&] { SXExportMgr::instance()->deletePreset(a.get()->mUuid.toStdString()); });
    current.join();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return rows->count() == 0; }, 5000));
    ASSERT_TRUE(dialog.currentPreset());
    EXPECT_TRUE(dialog.currentPreset()->mIsDefault);
}

TEST_F(ExportDlg, ExportThroughTheManagerWritesWhatThePanesSet) {
    SXExportDlg2::install();
    Owner<SXExportParams2> a(stored("Web"));
    Owner<SXExportParams2> b(stored("Archive", SXExportMgr::kFileTypeTIFF));
    Owner<SXExportPhotoList> list(photos(2, 40, 30));
    std::vector<SXExportPhoto*> photoList;
    for (int i = 0; i < list.get()->size(); ++i)
        photoList.push_back(list.get()->at(i));
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setExportDlgEnabledPresets({a.get()->mUuid, b.get()->mUuid});
    settings->setExportDlgLastPreset(QString::fromUtf8(b.get()->mUuid));
    settings->setExportShowMultiplePresetWarning(true);
    answers["Multiple Presets Enabled"] = QMessageBox::Ok;
    answers["Save Preset"] = QMessageBox::No;

    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SXExportDlg2*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->currentPreset()->mName, "Archive");
        auto* name = static_cast<SXExportNamePane*>(dialog->pane(kSXExportPaneName));
        name->setOnOffChecked(true);
        name->renameWidget()->tokenBox()->setParsedText("shot_{seq_n}");
        emit name->renameWidget()->paramsChanged();
        auto* fileType = static_cast<SXExportFileTypePane*>(dialog->pane(kSXExportPaneFileType));
        fileType->bitDepthBox()->setCurrentIndex(0); // 8-bit
        auto* location = static_cast<SXExportLocationPane*>(dialog->pane(kSXExportPaneLocation));
        location->subfolderBox()->click();
        location->subfolderEdit()->setText("tiffs");
        driven = true;
        dialog->onExport();
    });
    EXPECT_EQ(SXExportMgr::instance()->exportPhotosWithDialog(photoList, nullptr), kVXNoErr);
    ASSERT_TRUE(driven);
    EXPECT_EQ(boxCount("Multiple Presets Enabled"), 1);
    // The changed preset was not saved ("No"), yet exported as the panes
    // set it.
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/tiffs/shot_1.tif")) << boxes.size();
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/tiffs/shot_2.tif"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/p0_40x30.jpg"));
    SXExportParams2* back = nullptr;
    ASSERT_EQ(SXExportMgr::instance()->getExportPreset(b.get()->mUuid.toStdString(), &back), kVXNoErr);
    EXPECT_FALSE(back->mSubfolderEnabled);
    back->Release();
    // The dialog stored its enabled rows and the last preset.
    EXPECT_EQ(settings->exportDlgEnabledPresets().size(), 2);
    EXPECT_EQ(settings->exportDlgLastPreset(), QString::fromUtf8(b.get()->mUuid));
}

TEST_F(ExportDlg, DefaultPresetIsSavedSilentlyAndEverythingComesBack) {
    Owner<SXExportParams2> a(stored("Alpha"));
    Owner<SXExportPhotoList> list(photos(1));
    SXSettings* settings = SXSettings::sharedInstance();
    QString defaultID;
    {
        SXExportContext ctx = context(list.get(), {QString::fromUtf8(a.get()->mUuid)});
        SXExportDlg2 dialog(ctx, nullptr);
        dialog.resize(820, 640);
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(dialog.currentPreset());
            EXPECT_TRUE(dialog.currentPreset()->mIsDefault);
            defaultID = QString::fromUtf8(dialog.currentPreset()->mUuid);
            static_cast<SXExportFileTypePane*>(dialog.pane(kSXExportPaneFileType))
                ->qualitySlider()
                ->setValue(33);
            dialog.onCancel();
        });
        std::vector<SXExportParams2*> out;
        EXPECT_FALSE(dialog.run(&out));
    }
    // Saved without a question, never listed, and current again next time.
    EXPECT_EQ(boxCount("Save Preset"), 0);
    EXPECT_EQ(settings->exportDlgLastPreset(), defaultID);
    EXPECT_EQ(settings->exportDlgEnabledPresets(), QStringList{QString::fromUtf8(a.get()->mUuid)});
    std::vector<Owner<SXExportParams2>> listed;
    ASSERT_EQ(SXExportMgr::instance()->getExportPresets(&listed), kVXNoErr);
    EXPECT_EQ(listed.size(), 1u);
    SXExportContext ctx =
        context(list.get(), settings->exportDlgEnabledPresets(), settings->exportDlgLastPreset());
    SXExportDlg2 again(ctx, nullptr);
    EXPECT_EQ(again.size(), QSize(820, 640));
    EXPECT_EQ(again.presetList()->enabledCount(), 1);
    QTimer::singleShot(0, &again, [&] {
        ASSERT_TRUE(again.currentPreset());
        EXPECT_EQ(again.currentPreset()->mQuality, 33);
        EXPECT_TRUE(again.currentPreset()->mName.isEmpty());
        again.onCancel();
    });
    std::vector<SXExportParams2*> out;
    again.run(&out);
}

TEST_F(ExportDlg, AnUnreadableStoredPresetIsLeftOutAndTheRestList) {
    Owner<SXExportParams2> a(stored("Readable"));
    Owner<SXExportParams2> b(stored("Damaged"));
    // Its data overwritten with something that is not JSON.
    VXNDPresetOwner wrapper;
    ASSERT_EQ(store->getPresetCopy(QString::fromUtf8(b.get()->mUuid), wrapper.out()), kVXNoErr);
    wrapper.get()->setData(QByteArray("{ not json"));
    ASSERT_EQ(store->savePreset(wrapper.get(), true, "test"), kVXNoErr);
    Owner<SXExportPhotoList> list(photos(1));
    SXExportContext ctx =
        context(list.get(), {QString::fromUtf8(b.get()->mUuid)}, QString::fromUtf8(b.get()->mUuid));
    SXExportDlg2 dialog(ctx, nullptr);
    ASSERT_EQ(dialog.presetList()->count(), 1);
    EXPECT_EQ(dialog.presetList()->presetAt(0)->mName, "Readable");
    // The last preset cannot be read: nothing is current until an edit.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.currentPreset(), nullptr);
        dialog.onParamsChanged();
        ASSERT_TRUE(dialog.currentPreset());
        EXPECT_TRUE(dialog.currentPreset()->mIsDefault);
        dialog.onCancel();
    });
    std::vector<SXExportParams2*> out;
    EXPECT_FALSE(dialog.run(&out));
}

} // namespace

namespace {

// Every factory export preset, chosen and exported untouched, asks nothing:
// loading it into the panes and reading it back changes none of its values,
// whether it is current when the dialog opens or clicked in the list once the
// dialog shows a photo's size.
TEST_F(ExportDlg, AFactoryPresetExportedUntouchedIsNotChanged) {
    const QDir factory(QStringLiteral(SCALORA_FACTORY_EXPORT_PRESETS));
    const QStringList files = factory.entryList({"*.vxpreset"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << factory.path().toStdString();
    for (const bool clicked : {false, true})
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString() + (clicked ? " clicked" : " current"));
            QFile f(factory.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            // A name line and a category line come before the settings.
            const int json = text.indexOf('{');
            ASSERT_GE(json, 0);
            Owner<SXExportParams2> p(new SXExportParams2());
            p.get()->fromJson(QJsonDocument::fromJson(text.mid(json)).object());
            std::string id;
            ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(p.get(), &id), kVXNoErr);
            Owner<SXExportPhotoList> list(photos(2, 900, 600));
            for (int32_t i = 0; i < list.get()->size(); ++i) {
                auto metadata = std::make_shared<VXExploreMetadataProperties>(*list.get()->at(i)->mMetadata);
                metadata->width = 900;
                metadata->height = 600;
                list.get()->at(i)->setMetadata(metadata);
            }
            const QString uuid = QString::fromUtf8(p.get()->mUuid);
            SXExportContext ctx = clicked ? context(list.get()) : context(list.get(), {uuid}, uuid);
            SXExportDlg2 dialog(ctx, nullptr);
            boxes.clear();
            QTimer::singleShot(0, &dialog, [&] {
                if (clicked) {
                    SXExportPresetListWidget* rows = dialog.presetList();
                    SXExportParams2* row = rows->presetAt(rows->rowOfId(p.get()->mUuid));
                    ASSERT_NE(row, nullptr);
                    dialog.selectPreset(row);
                    rows->setPresetChecked(row, true);
                }
                ASSERT_NE(dialog.currentPreset(), nullptr);
                SXExportParams2* current = dialog.currentPreset();
                const QJsonObject before = current->toJson();
                dialog.storeParams(current);
                const QJsonObject after = current->toJson();
                for (const QString& key : after.keys())
                    EXPECT_EQ(before.value(key), after.value(key)) << key.toStdString();
                EXPECT_FALSE(current->isChanged());
                dialog.onExport();
            });
            std::vector<SXExportParams2*> out;
            dialog.run(&out);
            for (SXExportParams2* o : out)
                o->Release();
            EXPECT_EQ(boxCount("Save Preset"), 0);
        }
}

} // namespace
