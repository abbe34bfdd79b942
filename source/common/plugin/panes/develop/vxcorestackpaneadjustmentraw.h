#pragma once
// The pane of a local adjustment of the previous generation (its bundle's
// one filter, VXCoreFilterAdjustmentRaw): the "Lighten", "Darken",
// "Vibrance" and "Detail" styles and the style menu; tone (exposure,
// contrast, highlights, midtones, shadows, whites, blacks), detail
// (structure, haze, noise) and colour (temperature, tint, saturation,
// vibrance) amounts; painting with a colour chosen with the colour button
// or picked from the photo with the eye dropper, in the modes "Solid
// Paint", "Replace Color" and "Classic". The italic "Legacy Version" line
// closes it. Every drag, pick or choice is one undo step.

#include "vxcorestackpanelocal.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolCheckBox;
class TessolColorPickerButton;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderDoubleEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneAdjustmentRaw : public VXCoreStackPaneLocal {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_5 = nullptr;
        TessolToolButtonItem* lightenButton_2 = nullptr;
        TessolToolButtonItem* darkenButton_2 = nullptr;
        TessolToolButtonItem* vibranceButton_2 = nullptr;
        TessolToolButtonItem* detailButton_2 = nullptr;
        TessolToolButtonItem* moreButton_2 = nullptr;
        TessolLabel* groupLabelAutoTone = nullptr;
        TessolGradientSteppedHSliderDoubleEditWidget* exposureSlider = nullptr;
        TessolHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientHSliderEditWidget* midtonesSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowsSlider = nullptr;
        TessolGradientHSliderEditWidget* whitesSlider = nullptr;
        TessolGradientHSliderEditWidget* blacksSlider = nullptr;
        QFrame* line_3 = nullptr;
        TessolHSliderEditWidget* sliderClarity = nullptr;
        TessolHSliderEditWidget* sliderHaze = nullptr;
        TessolHSliderEditWidget* noiseSlider = nullptr;
        QFrame* line_2 = nullptr;
        TessolLabel* labelAutoColor = nullptr;
        TessolGradientHSliderEditWidget* temperatureSlider = nullptr;
        TessolGradientHSliderEditWidget* tintSlider = nullptr;
        TessolGradientHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        QFrame* line = nullptr;
        QWidget* paintColorWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolCheckBox* paintColorCheckBox = nullptr;
        TessolDropperToolButton* paintColorDropper = nullptr;
        TessolColorPickerButton* paintColorButton = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolLabel* paintModeLabel = nullptr;
        TessolComboBox* paintModeComboBox = nullptr;
        QWidget* widget = nullptr;
        TessolLabel* legacyLabel = nullptr; // added by setup
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
        // The fourteen amount sliders.
        QList<QWidget*> amountSliders() const;
    };

    explicit VXCoreStackPaneAdjustmentRaw(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    bool supportsBlending() const override { return true; }
    bool supportsOpacity() const override { return true; }
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneAdjustmentRaw() override;
    // Exposure in steps of 0.05 over the filter's range, signals blocked.
    void updateExposureSteps();
    // The steps shared by this pane's setup and the current pane's: the
    // base set-up, the bundle (only of `bundleClass`), the binding table,
    // the exposure steps, the mask and the adjustment brush, the refresh.
    VXResult setupLocal(const VXCoreStackPaneBindInfo& info, const char* bundleClass,
                        const QByteArray& table);

    Form* mForm = nullptr;
};
