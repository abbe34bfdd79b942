#pragma once
// The "Vintage" pane: a colour look chosen from the ten curve looks
// ("Cool" ... "Warm"), its amount, the photo's saturation and film grain
// (amount and size), the "Blue-Yellow", "Cool", "Red-Yellow" and "Warm"
// styles and the style menu. Highlighting a look in the open list previews
// it; a list closed without a choice puts the bundle's look back; a choice
// is one undo step. Every refresh selects the look whose curves the bundle
// holds. A new bundle (identity curves) takes the first look, "Cool";
// curves that match no look (a converted document's) select nothing and are
// kept as they are.

#include "vxcorestackpanecurvelooks.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneVintage : public VXCoreStackPaneCurveLooks {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* blueYellowButton = nullptr;
        TessolToolButtonItem* coolButton = nullptr;
        TessolToolButtonItem* redYellowButton = nullptr;
        TessolToolButtonItem* warmButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* colorLabel = nullptr;
        TessolComboBox* colorComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        QFrame* line2 = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* grainAmountSlider = nullptr;
        TessolHSliderEditWidget* grainSizeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneVintage(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneVintage() override;

    Form* mForm = nullptr;
};
