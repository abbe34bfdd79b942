#pragma once
// The "Lens Blur" pane: blur amount and optic quality, the aperture's shape
// (blades and their curvature), the blooming of bright bokeh, brightness,
// contrast and grain, with the "Tilt Shift", "Sides" and "Round" styles
// and the style menu; all bound through the binding table.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolSteppedHSliderEditWidget;
class TessolToolButtonItem;

class VXCoreStackPaneLensBlur : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* tiltShiftButton = nullptr;
        TessolToolButtonItem* sidesButton = nullptr;
        TessolToolButtonItem* roundButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line2 = nullptr;
        QFrame* line2_2 = nullptr;
        QFrame* line4 = nullptr;
        TessolLabel* apertureGroupLabel = nullptr;
        TessolHSliderEditWidget* sidesSlider = nullptr;
        TessolSteppedHSliderEditWidget* curvatureSlider = nullptr;
        TessolHSliderEditWidget* bloomingSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolSteppedHSliderEditWidget* contrastSlider = nullptr;
        TessolHSliderEditWidget* noiseSlider = nullptr;
        TessolSteppedHSliderEditWidget* opticQualitySlider = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneLensBlur(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneLensBlur() override;

    Form* mForm = nullptr;
};
