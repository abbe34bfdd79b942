#pragma once
// The "Bleach Bypass" pane: amount, brightness, contrast, detail and
// saturation of the bleach-bypass look and its tint (a colour picked in the
// colour dialog, a hue slider that turns only its hue, an amount), with the
// "Normal", "Lighter", "Darker" and "Strong" styles and the style menu. A
// picker session or a hue drag is one entry "Tint Color"; a cancelled
// picker leaves the tint from before.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolColorPickerButton;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneBleachBypass : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* normalButton = nullptr;
        TessolToolButtonItem* lighterButton = nullptr;
        TessolToolButtonItem* darkerButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientHSliderEditWidget* brightnessSlider = nullptr;
        TessolHSliderEditWidget* contrastSlider = nullptr;
        TessolHSliderEditWidget* detailSlider = nullptr;
        TessolGradientHSliderEditWidget* saturationSlider = nullptr;
        QFrame* line2 = nullptr;
        QWidget* tintWidget = nullptr;
        QHBoxLayout* tintLayout = nullptr;
        TessolLabel* tintLabel = nullptr;
        TessolColorPickerButton* tintColorButton = nullptr;
        TessolGradientHSliderEditWidget* hueSlider = nullptr;
        TessolHSliderEditWidget* tintAmountSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneBleachBypass(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // `color` with the hue `degrees` (0 ... 359); a grey stays grey.
    static QColor withHue(const QColor& color, int degrees);

protected:
    ~VXCoreStackPaneBleachBypass() override;

private slots:
    void tintChanging(const QColor& color);
    void tintChanged(const QColor& color);
    void tintCanceled();

private:
    VXCoreStackItem* bleachItem() const;
    QColor tint() const;
    void writeTint(const QColor& color);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
};
