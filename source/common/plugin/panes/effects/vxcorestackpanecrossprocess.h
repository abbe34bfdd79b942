#pragma once
// The "Cross Process" pane: a colour look chosen from the six cross-process
// curve looks, its amount, brightness, contrast and saturation, the "Blue",
// "Green" and "Yellow" styles and the style menu. Highlighting a look in the
// open list previews it on the filter alone; choosing one stores its curves
// in the bundle as one undo step; a list closed without a choice puts the
// bundle's own curves back on the filter. Every refresh selects the look
// whose curves the bundle holds, or none (the bundle is left alone).

#include "vxcorestackpanecurvelooks.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QSpacerItem;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolSteppedHSliderEditWidget;
class TessolToolButtonItem;

class VXCoreStackPaneCrossProcess : public VXCoreStackPaneCurveLooks {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* blueButton = nullptr;
        TessolToolButtonItem* greenButton = nullptr;
        TessolToolButtonItem* yellowButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* colorLabel = nullptr;
        TessolComboBox* colorComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolSteppedHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneCrossProcess(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

    QString presetFolder() const override { return QString::fromLatin1(kCrossProcessCurvePresetFolder); }
    QMap<QString, QString> presetList() const override { return VXCrossProcessCurvePresets(); }

protected:
    ~VXCoreStackPaneCrossProcess() override;

    Form* mForm = nullptr;
};
