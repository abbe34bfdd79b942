#pragma once
// The "Borders" pane: a border picture of the border extras (the stock
// categories and the user's own) laid over the photo, chosen by category and
// border, more imported through the extras manager; its blend mode and
// opacity, brightness, saturation, hue and inversion; colorizing with a
// picked colour (also from the photo with the eye-dropper), its hue and
// amount; scale, the image's fit under it, quarter turns and flips, and
// fitting to the canvas. "White", "Sloppy", "Instant" and "Emulsion" styles
// and the style menu.

#include <QColor>
#include "vxcorestackpane.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QHBoxLayout;
class QTimer;
class TessolButton;
class TessolCheckBox;
class TessolColorPickerButton;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButton;
class TessolToolButtonItem;

class VXCoreStackPaneBorders : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* whiteButton = nullptr;
        TessolToolButtonItem* sloppyButton = nullptr;
        TessolToolButtonItem* InstantButton = nullptr;
        TessolToolButtonItem* emulsionButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolButton* btnImport = nullptr;
        TessolLabel* categoryLabel = nullptr;
        TessolComboBox* categoryComboBox = nullptr;
        TessolLabel* borderLabel = nullptr;
        TessolComboBox* borderComboBox = nullptr;
        TessolLabel* modeLabel = nullptr;
        TessolComboBox* modeComboBox = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolLabel* mLabel_4 = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* hueSlider = nullptr;
        TessolCheckBox* cbInvert = nullptr;
        TessolCheckBox* cbColorize = nullptr;
        QWidget* colorizeWidget = nullptr;
        TessolToolButton* colorDropper = nullptr;
        TessolLabel* mLabel_3 = nullptr;
        TessolColorPickerButton* colorButton = nullptr;
        TessolGradientHSliderEditWidget* hueColorSlider = nullptr;
        TessolGradientHSliderEditWidget* amountColorSlider = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* thicknessSlider = nullptr;
        TessolHSliderEditWidget* fitImageSlider = nullptr;
        TessolButton* rotateButton = nullptr;
        TessolButton* flipHorizontalButton = nullptr;
        TessolButton* flipVerticalButton = nullptr;
        TessolCheckBox* cbFitToCanvas = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneBorders(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    VXEffectsPaneAssets& assets() { return mAssets; }

public slots:
    void oneShotToolSessionComplete();
    void dropperChanging(const QColor& color);
    void dropperChangedSlot(const QColor& color);

protected:
    ~VXCoreStackPaneBorders() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) override;
    void updateHeaderThumbnail() override;
    // Fit to Canvas as the bundle holds it (the bundle may set it itself
    // while its automatic fit is on).
    void refreshFitToCanvas();
    VXCoreStackItem* borders() const;
    // A quarter turn or a flip as one entry.
    void transform(const char* key, const char* name);

    Form* mForm = nullptr;
    // Fit to Canvas shown again after each refresh (one pending at most,
    // however often the pane refreshes).
    QTimer* mFitTimer = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneColor mColor{this, &mEdit, "VXCoreFilterBorders", "BordersColorizeColor", "Colorize Color"};
    VXEffectsPaneAssets mAssets;
    // The composite eye-dropper of the tool controller, which picks the
    // colorize colour.
    static constexpr int kCompositeDropperTool = 12;
    VXEffectsPaneSession mDropper{this,
                                  &mEdit,
                                  kCompositeDropperTool,
                                  {{"compositeDropperColorChanging(QColor)", "dropperChanging(QColor)"},
                                   {"compositeDropperColorChanged(QColor)", "dropperChangedSlot(QColor)"}}};
};
