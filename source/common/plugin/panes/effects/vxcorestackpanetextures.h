#pragma once
// The "Textures" pane: a texture of the texture extras (the stock ones and
// the user's own) laid over the photo. Category and texture, blend mode and
// opacity; brightness, saturation and hue of the texture and its inversion;
// colorizing with a picked colour, its hue and amount; scale, quarter
// turns, flips and fitting to the canvas. Choosing a category takes its
// first texture in the same entry (a category listing the shown texture's
// name keeps it). Import opens the Extras Manager on its textures page; the
// extras changed under the pane keep its texture or take the first one.

#include "vxcorestackpane.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"
#include "vxeffectspaneoverlay.h"
#include "vxmodulectrlr.h"

class QFormLayout;
class QHBoxLayout;
class TessolButton;
class TessolCheckBox;
class TessolColorPickerButton;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class TessolTransformButtons;

class VXCoreStackPaneTextures : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* normalButton = nullptr;
        TessolToolButtonItem* lighterButton = nullptr;
        TessolToolButtonItem* darkerButton = nullptr;
        TessolToolButtonItem* darkerButton_2 = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolLabel* categoryLabel = nullptr;
        TessolComboBox* categoryComboBox = nullptr;
        TessolLabel* textureLabel = nullptr;
        TessolComboBox* textureComboBox = nullptr;
        TessolLabel* modelLabel = nullptr;
        TessolComboBox* modeComboBox = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolLabel* mLabel_4 = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* hueSlider = nullptr;
        TessolCheckBox* cbInvert = nullptr;
        TessolCheckBox* cbColorize = nullptr;
        QWidget* colorizeWidget = nullptr;
        TessolDropperToolButton* colorDropper = nullptr;
        TessolLabel* mLabel_3 = nullptr;
        TessolColorPickerButton* colorButton = nullptr;
        TessolGradientHSliderEditWidget* hueColorSlider = nullptr;
        TessolGradientHSliderEditWidget* amountColorSlider = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* thicknessSlider = nullptr;
        TessolTransformButtons* transformButtons = nullptr;
        TessolButton* btnImport = nullptr;
        TessolCheckBox* cbFitToCanvas = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneTextures(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void updateHeaderThumbnail() override;
    static QByteArray bindingTable();
    // The Extras Manager's page of the textures.
    static constexpr int kTexturesPage = 7;

public slots:
    void onImportButtonClicked();
    void textureAssetsChanged();
    void textureAssetsDlgClosed();
    // The dropper's colours picked on the photo: live steps, then the final
    // one as one entry, which ends the dropper's session.
    void colorChanging(const QColor& color);
    void colorChanged(const QColor& color);
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneTextures() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackItem* texturizer() const;
    void applyColorizeRule();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneOverlay mOverlay{this, &mEdit, VXEffectsPaneOverlay::Kind::kTextures,
                                  "VXCoreFilterTexturizer"};
    VXEffectsPaneAssets mAssets; // the Extras Manager's road: Import, changed extras
    VXEffectsPaneColor mColor{this, &mEdit, "VXCoreFilterTexturizer", "TexturizerColorizeColor",
                              "Colorize Color"};
    VXEffectsPaneSession mDropper{this,
                                  &mEdit,
                                  kVXModuleToolColorDropper,
                                  {{"dropperColorChanging(QColor)", "colorChanging(QColor)"},
                                   {"dropperColorChanged(QColor)", "colorChanged(QColor)"}}};
};
