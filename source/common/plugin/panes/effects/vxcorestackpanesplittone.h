#pragma once
// The "Split Tone" pane: the highlights tinted with one colour and the
// shadows with another (picker, hue, amount each; a button swaps them), the
// balance between them and the blend mode, with five styles and the style
// menu. A picker session, a hue drag, a reset or a swap is one entry.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolButton;
class TessolColorPickerButton;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneSplitTone : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* coolButton = nullptr;
        TessolToolButtonItem* oatsButton = nullptr;
        TessolToolButtonItem* oceanButton = nullptr;
        TessolToolButtonItem* tealButton = nullptr;
        TessolToolButtonItem* warmButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* hiliteLabel = nullptr;
        TessolColorPickerButton* hiliteColorButton = nullptr;
        TessolButton* swapColorsButton = nullptr;
        TessolGradientHSliderEditWidget* hiliteHueSlider = nullptr;
        TessolGradientHSliderEditWidget* hiliteAmountSlider = nullptr;
        QFrame* line_2 = nullptr;
        TessolHSliderEditWidget* balanceSlider = nullptr;
        QFrame* line_3 = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolLabel* mLabel_7 = nullptr;
        TessolColorPickerButton* shadowColorButton = nullptr;
        TessolGradientHSliderEditWidget* shadowHueSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowAmountSlider = nullptr;
        QFrame* line_4 = nullptr;
        QWidget* widget_3 = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolLabel* modeLabel = nullptr;
        TessolComboBox* modeComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSplitTone(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // Each colour's hue field before its amount: highlight hue and amount,
    // balance, shadow hue and amount.
    void setTabFocusList(const QList<QWidget*>& widgets) override;

protected:
    ~VXCoreStackPaneSplitTone() override;

private:
    void swapColors();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneColor mHilite{this, &mEdit, "VXCoreFilterSplitTone", "SplitToneHiliteColor",
                               QT_TRANSLATE_NOOP("VXCoreStackPane", "Highlight Color Changed")};
    VXEffectsPaneColor mShadow{this, &mEdit, "VXCoreFilterSplitTone", "SplitToneShadowColor",
                               QT_TRANSLATE_NOOP("VXCoreStackPane", "Shadow Color Changed")};
};
