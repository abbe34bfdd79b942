#pragma once
// The pane of the oldest kind of local adjustment (its bundle holds the
// tone enhancer and the colour enhancer): the "Lighten", "Darken",
// "Vibrance" and "Detail" styles and the style menu; exposure, contrast,
// highlights and shadows; temperature, tint, saturation and vibrance;
// painting with a colour ("Solid Paint" or "Replace Color"); structure and
// noise; the italic "Legacy Version" line. Every drag, pick or choice is
// one undo step.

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

class VXCoreStackPaneAdjustment : public VXCoreStackPaneLocal {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* lightenButton = nullptr;
        TessolToolButtonItem* darkenButton = nullptr;
        TessolToolButtonItem* vibranceButton = nullptr;
        TessolToolButtonItem* detailButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* toneLabel = nullptr;
        TessolGradientSteppedHSliderDoubleEditWidget* exposureSlider = nullptr;
        TessolHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowsSlider = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* colorGroupLabel = nullptr;
        TessolGradientHSliderEditWidget* temperatureSlider = nullptr;
        TessolGradientHSliderEditWidget* tintSlider = nullptr;
        TessolGradientHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        TessolCheckBox* paintColorCheckBox = nullptr;
        QWidget* paintColorWidget = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolDropperToolButton* paintColorDropper = nullptr;
        TessolColorPickerButton* paintColorButton = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* paintModeLabel = nullptr;
        TessolComboBox* paintModeComboBox = nullptr;
        QFrame* line2 = nullptr;
        TessolLabel* detailGroupLabel = nullptr;
        TessolHSliderEditWidget* detailSlider = nullptr;
        TessolHSliderEditWidget* noiseSlider = nullptr;
        TessolLabel* labelLegacy = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
        // The ten amount sliders.
        QList<QWidget*> amountSliders() const;
    };

    explicit VXCoreStackPaneAdjustment(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneAdjustment() override;

    Form* mForm = nullptr;
};
