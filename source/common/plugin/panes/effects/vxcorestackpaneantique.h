#pragma once
// The "Antique" pane: a toning colour from the "Color" list of stock
// presets (each sets the balance, the highlight and shadow amounts and
// colours at once), brightness, fade, saturation and film grain, with the
// "Neutral", "Warm", "Cool" and "Red" styles and the style menu. Hovering
// over an entry of the open list previews it; choosing one is one entry;
// a list closed without a choice puts the toning from before back. A
// toning that matches no entry (a style's, a converted preset's) shows no
// entry and stays as it is.

#include "vxcorestackpane.h"
#include "vxcorestackpanecolordata.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneAntique : public VXCoreStackPane, public VXCoreStackPaneColorData {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* neutralButton = nullptr;
        TessolToolButtonItem* warmButton = nullptr;
        TessolToolButtonItem* coolButton = nullptr;
        TessolToolButtonItem* redButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* colorLabel = nullptr;
        TessolComboBox* colorComboBox = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientHSliderEditWidget* fadeSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        QFrame* line_2 = nullptr;
        TessolLabel* filmGrainGroupLabel = nullptr;
        TessolHSliderEditWidget* filmGrainAmountSlider = nullptr;
        TessolHSliderEditWidget* filmGrainSizeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The antique filter's toning keys.
    static const Keys kToningKeys;

    explicit VXCoreStackPaneAntique(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    QComboBox* colorComboBox() const override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneAntique() override;

private slots:
    void onColorComboBoxChanging(int index);
    void onColorComboBoxChanged(int index);
    void onColorComboBoxHidden();

private:
    VXCoreStackItem* antiqueItem() const;

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
};
