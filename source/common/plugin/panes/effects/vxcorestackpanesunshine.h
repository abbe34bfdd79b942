#pragma once
// The "Sunshine" pane: amount, warmth, saturation and glow of the warm
// light, with the "Natural", "Strong" and "Glow" styles and the style
// menu; all bound through the binding table.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolToolButtonItem;

class VXCoreStackPaneSunshine : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* naturalButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* glowButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* warmthSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolHSliderEditWidget* glowSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSunshine(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneSunshine() override;

    Form* mForm = nullptr;
};
