#pragma once
// The "Grunge" pane: amount, brightness, saturation and detail of the
// grunge look, its glow (amount and mode) and film grain (amount and size),
// with the "Normal", "Lighter", "Darker" and "Strong" styles and the style
// menu; all bound through the binding table. The glow mode is offered only
// while the glow amount is above 0, also while its slider is dragged.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneGrunge : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* normalButton = nullptr;
        TessolToolButtonItem* lighterButton = nullptr;
        TessolToolButtonItem* darkerButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolHSliderEditWidget* detailSlider = nullptr;
        QFrame* line2 = nullptr;
        TessolLabel* glowLabel = nullptr;
        TessolHSliderEditWidget* glowAmountSlider = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* grainLabel = nullptr;
        TessolHSliderEditWidget* grainAmountSlider = nullptr;
        TessolHSliderEditWidget* grainSizeSlider = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* glowModeLabel = nullptr;
        TessolComboBox* glowModeComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneGrunge(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneGrunge() override;
    void itemValueChanging(VXCoreStackPaneItemDesc* desc) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    void enableGlowMode();

    Form* mForm = nullptr;
};
