// What the panes show and keep: the refresh accessors send nothing, a
// refused or unreadable value never stays in a field, controls follow their
// switches, tiling by count, the texture sliders, the output folder, the
// crop-preset menu and the custom sizes dialog.

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <future>
#include <vector>

#include "gxemitter.h"
#include "rpanes_test_util.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"

using namespace rpanes;

namespace {

struct ResizePanes : ::testing::Test {
    PaneColumn c;
    const GXPaneDocumentSize::Form& doc = c.doc->form();
    const GXPaneTiling::Form& tiling = c.tiling->form();
    const GXPaneGalleryWrap::Form& wrap = c.wrap->form();
    const GXPaneAlgorithm::Form& algorithm = c.algorithm->form();
};

QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

} // namespace

TEST_F(ResizePanes, RefreshAccessorsShowValuesAndSendNothing) {
    c.pixel->setPixelWidth(4000);
    c.pixel->setPixelHeight(3000);
    c.pixel->setFileSizeText("34.33MB 8-bit (250%)");
    c.doc->setWidthValue(13.5);
    c.doc->setWidthUnitIndex(1);
    c.doc->setHeightValue(10);
    c.doc->setHeightUnitIndex(1);
    c.doc->setResolutionValue(240);
    c.doc->setResolutionUnitIndex(1);
    c.wrap->setWrapType(3);
    c.wrap->setThickness(1.5);
    c.wrap->setOpacity(40);
    c.wrap->setAddToNewLayer(false);
    c.wrap->setOnOffState(true);
    EXPECT_TRUE(c.ctrl.messages.empty());
    EXPECT_EQ(4000, c.pixel->pixelWidth());
    EXPECT_EQ("34.33MB 8-bit (250%)", c.pixel->fileSizeText());
    EXPECT_TRUE(c.pixel->form().widthEdit->isReadOnly());
    EXPECT_EQ(13.5, c.doc->widthValue());
    EXPECT_EQ(1, c.doc->heightUnitIndex());
    EXPECT_EQ(1, c.doc->resolutionUnitIndex());
    EXPECT_EQ(240, c.doc->resolutionValue());
    EXPECT_EQ("13.50", doc.widthEdit->text());
    // Pixels show whole, other units two decimals.
    c.doc->setWidthValue(1200);
    c.doc->setWidthUnitIndex(0);
    EXPECT_EQ(QLocale().toString(1200.0, 'f', 0), doc.widthEdit->text());
    c.doc->setWidthUnitIndex(4);
    EXPECT_EQ(QLocale().toString(1200.0, 'f', 2), doc.widthEdit->text());
    EXPECT_EQ(3, wrap.typeComboBox->currentIndex());
    EXPECT_EQ(40, wrap.opacitySlider->value());
    EXPECT_TRUE(c.wrap->isOnOffChecked());
    // The switch set by the view sends nothing when the user could have.
    c.wrap->setOnOffChecked(true);
    EXPECT_TRUE(c.ctrl.messages.empty());
    // A whole refresh, with the unit list's handler running, reaches the
    // controller only while its messages are off.
    c.model()->galleryWrapUnits = kGXTileUnitCentimeters;
    c.refresh();
    EXPECT_EQ(2, wrap.thicknessComboBox->currentIndex());
    EXPECT_TRUE(c.ctrl.messages.empty());
}

// The model refuses the width (the receiver leaves it alone); the view's
// refresh puts the model's value back.
TEST_F(ResizePanes, ARefusedWidthIsNotKept) {
    const double kept = c.model()->targetWidth(c.model()->units());
    typeInto(doc.widthEdit, "99999");
    finish(doc.widthEdit);
    ASSERT_FALSE(c.ctrl.messages.empty());
    EXPECT_EQ(1, c.ctrl.messages[c.ctrl.messages.size() - 2].id);
    c.refresh();
    EXPECT_DOUBLE_EQ(kept, c.doc->widthValue());
}

// Text that is not a number and numbers beyond a field's range send
// nothing that would change the model, and the field keeps its value.
TEST_F(ResizePanes, UnreadableAndOutOfRangeTextChangesNothing) {
    c.doc->setWidthValue(12);
    typeInto(doc.widthEdit, "abc");
    finish(doc.widthEdit);
    EXPECT_TRUE(c.ctrl.take().empty());
    EXPECT_EQ(12, c.doc->widthValue());

    c.model()->setTilingEnabled(true);
    c.refresh();
    const double width = tiling.widthEdit->value();
    typeInto(tiling.widthEdit, "40000"); // the field takes 1 to 30000
    finish(tiling.widthEdit);
    const Messages sent = c.ctrl.take();
    for (const Message& m : sent)
        EXPECT_NE(84, m.id) << "a width the user never typed was sent";
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(38, sent.back().id) << "the change the typing opened is closed";
    EXPECT_EQ(width, tiling.widthEdit->value());

    typeInto(wrap.thicknessEdit, "-5");
    finish(wrap.thicknessEdit);
    EXPECT_TRUE(c.ctrl.take().empty());
}

TEST_F(ResizePanes, ControlsFollowTheirSwitches) {
    QWidget* tilingControls[] = {tiling.widthEdit,        tiling.overlapComboBox, tiling.filePathButton,
                                 tiling.filePathLineEdit, tiling.tileCountLabel,  tiling.titleLocationLabel};
    QWidget* wrapControls[] = {wrap.typeComboBox, wrap.thicknessEdit, wrap.opacitySlider, wrap.colorButton,
                               wrap.overlayColorLabel};
    for (bool on : {true, false}) {
        c.model()->setTilingEnabled(on);
        c.model()->dataSource()->setGalleryWrapPreview(on);
        c.refresh();
        for (QWidget* w : tilingControls)
            EXPECT_EQ(on, w->isEnabled()) << w->objectName().toStdString();
        for (QWidget* w : wrapControls)
            EXPECT_EQ(on, w->isEnabled()) << w->objectName().toStdString();
    }
    // The user's switch applies the state at once, also when unchanged.
    c.wrap->setOnOffChecked(true);
    EXPECT_TRUE(wrap.typeComboBox->isEnabled());
    EXPECT_FALSE(wrap.addToNewLayerCheckBox->isVisible());
}

// The receiver applies the tile unit as the controller does; the refresh
// then shows tiling by count.
TEST_F(ResizePanes, ColumnsMoveBothListsAndShowTheTileSize) {
    c.ctrl.answer = [this](const Message& m) {
        if (m.id == 89) {
            c.model()->setTilingUseCount(m.integer >= 4);
            if (m.integer < 4) c.model()->tilingSizeUnits = int32_t(m.integer);
        }
        if (m.id == 38) c.refresh();
        return 0;
    };
    c.model()->setTilingEnabled(true);
    c.refresh();
    EXPECT_EQ("Tile Count", tiling.titleTileCountLabel->text());
    EXPECT_EQ(QString::number(c.model()->tileColumnCount() * c.model()->tileRowCount()),
              tiling.tileCountLabel->text());

    tiling.heightComboBox->setCurrentIndex(2); // inches
    EXPECT_EQ(2, tiling.widthComboBox->currentIndex());

    tiling.widthComboBox->setCurrentIndex(GXPaneTiling::kByCountIndex);
    EXPECT_EQ(4, tiling.widthComboBox->currentIndex());
    EXPECT_EQ(4, tiling.heightComboBox->currentIndex());
    EXPECT_EQ(c.model()->tileColumns(), tiling.widthEdit->value());
    EXPECT_EQ(c.model()->tileRows(), tiling.heightEdit->value());
    EXPECT_EQ("Tile Size", tiling.titleTileCountLabel->text());
    EXPECT_TRUE(tiling.tileCountLabel->text().endsWith(" inches"))
        << tiling.tileCountLabel->text().toStdString();
    EXPECT_TRUE(tiling.tileCountLabel->text().contains(
        QString::number(c.model()->tileWidth(kGXTileUnitInches), 'f', 2)));
}

TEST_F(ResizePanes, PixelTileSizesShowWhole) {
    c.model()->setTilingEnabled(true);
    c.model()->tilingSizeUnits = kGXTileUnitPixels;
    c.refresh();
    EXPECT_EQ(std::floor(c.model()->tileWidth(kGXTileUnitPixels)), tiling.widthEdit->value());
    EXPECT_EQ(double(int64_t(c.model()->tileHeight(kGXTileUnitPixels))), tiling.heightEdit->value());
}

TEST_F(ResizePanes, TextureSlidersShowForTheFirstMethodOnly) {
    MXCustomDataSource* source = c.model()->dataSource();
    source->algorithm = 1;
    c.refresh();
    EXPECT_FALSE(algorithm.moirexWidgets->isVisible());
    source->algorithm = 0;
    c.refresh();
    EXPECT_TRUE(algorithm.moirexWidgets->isVisible());
    EXPECT_EQ(algorithm.algorithmPaneLayout->indexOf(algorithm.methodWidget) + 1,
              algorithm.algorithmPaneLayout->indexOf(algorithm.moirexWidgets));

    // A refresh while the pane is hidden changes the lists only; showing
    // the pane puts the sliders right.
    c.algorithm->hide();
    source->algorithm = 1;
    c.refresh();
    EXPECT_EQ(1, algorithm.algorithmAlgorithmComboBox->currentIndex());
    c.algorithm->show();
    EXPECT_FALSE(algorithm.moirexWidgets->isVisible());
}

TEST_F(ResizePanes, OutputFolderDisplayNamesAndShortening) {
    const QString desktop = VXQtPathUtils::desktopPath().toString();
    const QString pictures = VXQtPathUtils::picturesPath().toString();
    c.tiling->showOutputFolder(desktop);
    EXPECT_EQ(QStandardPaths::displayName(QStandardPaths::DesktopLocation), c.tiling->outputFolderText());
    c.tiling->showOutputFolder(pictures + "/");
    EXPECT_EQ(QStandardPaths::displayName(QStandardPaths::PicturesLocation), c.tiling->outputFolderText());
    const QString deep = "/srv/prints/" + QString("very-long-folder-name/").repeated(12) + "tiles";
    c.tiling->showOutputFolder(deep);
    EXPECT_EQ(deep, c.tiling->outputFolderText());
    // Shortened in the middle to the field itself, and again when it grows.
    const QString shown = tiling.filePathLineEdit->text();
    EXPECT_LT(shown.size(), deep.size());
    EXPECT_TRUE(shown.startsWith("/srv")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("tiles")) << shown.toStdString();
    EXPECT_LE(tiling.filePathLineEdit->fontMetrics().horizontalAdvance(shown),
              tiling.filePathLineEdit->contentsRect().width());
    c.window.resize(2400, 900);
    QApplication::processEvents();
    EXPECT_GT(tiling.filePathLineEdit->text().size(), shown.size());
}

TEST_F(ResizePanes, PresetMenuComesFromTheService) {
    KMFCropPresets::getInstance()->setCustomPresets(
        {KMFCropToolData("Poster", kKMFCropModeFixedSize, 24, 36, kKMFCropUnitInches)});
    const QStringList top = menuTexts(c.doc->presetMenu());
    ASSERT_GE(top.size(), 4);
    EXPECT_EQ("Freeform", top.front());
    EXPECT_EQ("Custom", top.back());
    EXPECT_EQ("---", top[top.size() - 2]);
    EXPECT_TRUE(top.contains("Ratio"));
    EXPECT_TRUE(top.contains("Photo"));
    EXPECT_EQ(QStringList({"Poster", "Manage Custom Sizes..."}),
              menuTexts(submenu(c.doc->presetMenu(), "Custom")));
    // Until a preset is chosen the button reads "None".
    EXPECT_EQ("None", doc.presetComboBox->text());
    submenu(c.doc->presetMenu(), "Photo")->actions().at(1)->trigger();
    EXPECT_EQ("5 x 7 in", doc.presetComboBox->text());
    EXPECT_EQ("Photo", c.doc->cropCategory());
    EXPECT_EQ(1, c.doc->cropIndex());

    // Without a crop tool the menu stays empty and choices are ignored.
    PaneColumn bare;
    bare.ctrl.withCropTool = false;
    ASSERT_EQ(0, bare.doc->rebind(
                     bare.info(static_cast<VXCoreStackBundle*>(bare.stack.ctrlr->documentSizeBundle()))));
    EXPECT_TRUE(bare.doc->presetMenu()->actions().isEmpty());
}

TEST_F(ResizePanes, ManageCustomSizesReplacesTheListInEveryPane) {
    GXPaneDocumentSize* other = new GXPaneDocumentSize();
    PaneRef otherRef(other);
    ASSERT_EQ(0, other->setup(c.info(static_cast<VXCoreStackBundle*>(c.stack.ctrlr->documentSizeBundle()))));
    QSignalSpy changed(GXEmitter::instance(), &GXEmitter::customPresetsChanged);
    QAction* manage = submenu(c.doc->presetMenu(), "Custom")->actions().at(0);

    // Cancelled: nothing changes, nothing is emitted, nothing is sent.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest& r, QVariant*) {
        EXPECT_EQ("custom-sizes", r.kind);
        return false;
    });
    manage->trigger();
    EXPECT_EQ(0, changed.count());
    EXPECT_TRUE(KMFCropPresets::getInstance()->customPresets().isEmpty());
    EXPECT_TRUE(c.ctrl.messages.empty());

    // Accepted: the rows become the custom list; both panes rebuild.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant* value) {
        *value = QVariantList{
            QVariantMap{{"name", "Banner"}, {"width", 36.0}, {"height", 12.0}, {"unit", "inches"}},
            QVariantMap{{"name", "Card"}, {"width", 85.0}, {"height", 55.0}, {"unit", "mm"}}};
        return true;
    });
    manage->trigger();
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(1, changed.count());
    const QList<KMFCropToolData> sizes = KMFCropPresets::getInstance()->customPresets();
    ASSERT_EQ(2, sizes.size());
    EXPECT_EQ(KMFCropToolData("Card", kKMFCropModeFixedSize, 85, 55, kKMFCropUnitMillimeters), sizes[1]);
    for (GXPaneDocumentSize* pane : {c.doc, other}) {
        EXPECT_EQ(QStringList({"Banner", "Card", "Manage Custom Sizes..."}),
                  menuTexts(submenu(pane->presetMenu(), "Custom")));
    }
    EXPECT_TRUE(c.ctrl.messages.empty());
}

// The custom entry mirrors what is typed; a field that does not read as a
// number leaves its value in the entry as it was.
TEST_F(ResizePanes, CustomPresetFollowsTypingButNeverTakesUnreadableText) {
    KMFCropToolData* custom = KMFCropPresets::getInstance()->customPresetData(nullptr, nullptr);
    custom->setHorizontalValue(10);
    custom->setVerticalValue(20);
    doc.heightEdit->setText("not a number");
    typeInto(doc.widthEdit, "5");
    EXPECT_EQ(5.f, custom->horizontalValue());
    EXPECT_EQ(20.f, custom->verticalValue());
    EXPECT_EQ("Custom", doc.presetComboBox->text());
    EXPECT_TRUE(c.doc->customSizeActive());
    EXPECT_EQ("Custom", c.doc->cropCategory());
}

// A crop tool change shows the tool's size in the pane's unit, a ratio
// preset as Freeform, and whole pixels in the pixel-dimensions pane.
TEST_F(ResizePanes, CropToolChangesShowInThePanes) {
    c.ctrl.cropActive = true;
    c.ctrl.crop.units = kKMFCropUnitInches;
    c.ctrl.crop.res = 300;
    c.ctrl.crop.width = 1200;
    c.ctrl.crop.height = 1800;
    c.ctrl.crop.category = "Ratio";
    c.ctrl.crop.index = 2;
    c.doc->onToolBarCropChanged();
    EXPECT_TRUE(c.ctrl.messages.empty());
    EXPECT_EQ("Freeform", doc.presetComboBox->text());
    EXPECT_EQ(1, c.doc->widthUnitIndex());
    EXPECT_EQ(1, c.doc->heightUnitIndex());
    EXPECT_DOUBLE_EQ(4, c.doc->widthValue());
    EXPECT_DOUBLE_EQ(6, c.doc->heightValue());
    EXPECT_EQ(300, c.doc->resolutionValue());
    EXPECT_EQ(1200, c.pixel->pixelWidth());
    EXPECT_EQ(1800, c.pixel->pixelHeight());
    // Sizes whose inches are no whole hundredths keep their pixels (427 at
    // 300 ppi showed as 426 the moment the crop tool started).
    for (const int side : {427, 641, 1999}) {
        c.ctrl.crop.width = 640;
        c.ctrl.crop.height = side;
        c.doc->onToolBarCropChanged();
        EXPECT_EQ(640, c.pixel->pixelWidth());
        EXPECT_EQ(side, c.pixel->pixelHeight());
    }

    // Not the active tool: nothing changes.
    c.ctrl.cropActive = false;
    c.ctrl.crop.width = 600;
    const double before = c.doc->widthValue();
    c.doc->onToolBarCropChanged();
    EXPECT_DOUBLE_EQ(before, c.doc->widthValue());
}

TEST_F(ResizePanes, ApplyingACropPresetToTheSize) {
    c.doc->applyCropPresetToSize("Photo", 2, kKMFCropUnitCentimeters, false);
    EXPECT_EQ((Messages{{11, kAnyPointer, 0.0}, {7, 2, 0}}), c.ctrl.take());
    c.doc->applyCropPresetToSize("Photo", 2, -1, false);
    EXPECT_EQ((Messages{{11, kAnyPointer, 0.0}}), c.ctrl.take());
    c.doc->applyCropPresetToSize("Photo", 2, 150, false);
    EXPECT_EQ((Messages{{11, kAnyPointer, 0.0}, {7, 0, 0}}), c.ctrl.take());
    // A preset without a size keeps the service's current preset and sends
    // nothing.
    KMFCropPresets::getInstance()->select("Photo", "8 x 10 in", 0, 0, 100);
    c.doc->applyCropPresetToSize("Ratio", 1, -1, false);
    EXPECT_TRUE(c.ctrl.take().empty());
    EXPECT_EQ("Photo", c.doc->cropCategory());
    EXPECT_EQ(2, c.doc->cropIndex());
}

// The document-size pane keeps its expanded state in the resize product's
// store; every caller, from any thread, gets the one store.
TEST_F(ResizePanes, ExpandedStateLivesInTheOneResizeStore) {
    KMFSettings* store = GXResizeSettings();
    ASSERT_NE(nullptr, store);
    std::vector<std::future<KMFSettings*>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async, [] { return GXResizeSettings(); }));
    for (auto& call : calls)
        EXPECT_EQ(store, call.get());

    EXPECT_TRUE(store->value("DocumentSize/DocumentSize").toBool());
    c.doc->setExpanded(false);
    EXPECT_FALSE(store->value("DocumentSize/DocumentSize").toBool());
    GXPaneDocumentSize* later = new GXPaneDocumentSize();
    PaneRef laterRef(later);
    EXPECT_FALSE(later->isExpanded());
    c.doc->setExpanded(true);
}
