#pragma once
// The "Photo Filter" pane: a coloured filter over the photo as a solid
// tint, a graduated tint, a graduated blend of two colours ("Bi-Color") or a
// tint around the centre. Two colours (picker, hue, amount; a button swaps
// them), saturation, polarizer and mode, and the placement the chosen type
// uses: a position preset and the distance, rotation and transition of the
// gradient, or the size, transition and direction of the centre. Only the
// sections the filter type uses are shown. A picker session, a hue drag, a
// swap or a browse through the position presets is one entry.

#include "vxcorestackpane.h"
#include "vxcorestackpanepositiondata.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TessolButton;
class TessolColorPickerButton;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPanePhotoFilter : public VXCoreStackPane, public VXCoreStackPanePositionData {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* photoLayout = nullptr;
        QWidget* widget2 = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* eightyFiveButton = nullptr;
        TessolToolButtonItem* NDGradButton = nullptr;
        TessolToolButtonItem* warmCoolButton = nullptr;
        TessolToolButtonItem* centerButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolComboBox* filterTypeComboBox = nullptr;
        QWidget* color1Widgets = nullptr;
        TessolLabel* color1Label = nullptr;
        TessolColorPickerButton* color1Button = nullptr;
        TessolButton* swapColorsButton = nullptr;
        TessolGradientHSliderEditWidget* hue1Slider = nullptr;
        TessolGradientHSliderEditWidget* amount1Slider = nullptr;
        QWidget* color2Widgets = nullptr;
        TessolLabel* color2Label = nullptr;
        TessolColorPickerButton* color2Button = nullptr;
        TessolGradientHSliderEditWidget* hue2Slider = nullptr;
        TessolGradientHSliderEditWidget* amount2Slider = nullptr;
        QWidget* saturationWidgets = nullptr;
        TessolGradientHSliderEditWidget* saturationSlider = nullptr;
        TessolHSliderEditWidget* polarizerSlider = nullptr;
        TessolLabel* modeLabel = nullptr;
        TessolComboBox* modeComboBox = nullptr;
        QWidget* positionWidget = nullptr;
        QWidget* widget = nullptr;
        TessolLabel* labelPosition = nullptr;
        TessolComboBox* positionCombo = nullptr;
        TessolHSliderEditWidget* distanceSlider = nullptr;
        TessolHSliderEditWidget* rotationSlider = nullptr;
        TessolHSliderEditWidget* transitionSlider = nullptr;
        QWidget* centerPosWidget = nullptr;
        TessolHSliderEditWidget* centerPosSizeSlider = nullptr;
        TessolHSliderEditWidget* centerPosTransitionSlider = nullptr;
        TessolComboBox* inOutComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPanePhotoFilter(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    TessolComboBox* positionComboBox() const override;

protected:
    ~VXCoreStackPanePhotoFilter() override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSectionsOfType();
    void applyPosition(const PositionData& data);
    PositionData bundlePosition() const;
    void swapColors();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneColor mColor1{this, &mEdit, "VXCoreFilterPhoto", "PhotoColor1", "Filter Color"};
    VXEffectsPaneColor mColor2{this, &mEdit, "VXCoreFilterPhoto", "PhotoColor2", "Filter Color 2"};
};
