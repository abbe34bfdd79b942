#pragma once
// The "Glow" pane: amount, halo and blend mode of the glow, with the
// "Normal", "Lighter" and "Darker" styles and the style menu; all bound
// through the binding table.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneGlow : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* normalButton = nullptr;
        TessolToolButtonItem* lighterButton = nullptr;
        TessolToolButtonItem* darkerButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolHSliderEditWidget* haloSlider = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* modeLabel = nullptr;
        TessolComboBox* modeComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneGlow(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneGlow() override;

    Form* mForm = nullptr;
};
