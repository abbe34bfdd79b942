#pragma once
// The "Replace Color" pane: a target colour (picked on the photo with the
// dropper or in the colour dialog), the range of similar colours caught and
// how strongly they change, and the replacement colour (colour dialog, or
// hue, saturation and brightness sliders). A sample on the photo takes the
// target and gives the replacement the sample's saturation and brightness
// under its own hue. A pick, a drag or a reset is one entry.

#include <QColor>
#include <QList>
#include <QMetaObject>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TessolColorPickerButton;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class VXCoreStackBundleReplaceColor;

class VXCoreStackPaneReplaceColor : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* photoLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* eightyFiveButton = nullptr;
        TessolToolButtonItem* NDGradButton = nullptr;
        TessolToolButtonItem* warmCoolButton = nullptr;
        TessolToolButtonItem* centerButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        QWidget* targetColorWidget = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolDropperToolButton* sourceColorDropperBtn = nullptr;
        TessolColorPickerButton* sourceColorPickerBtn = nullptr;
        TessolGradientHSliderEditWidget* rangeSlider = nullptr;
        TessolGradientHSliderEditWidget* amountSlider = nullptr;
        QFrame* line_2 = nullptr;
        QWidget* colorChangeWidget = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolColorPickerButton* destColorPickerBtn = nullptr;
        TessolGradientHSliderEditWidget* hueSlider = nullptr;
        TessolGradientHSliderEditWidget* satSlider = nullptr;
        TessolGradientHSliderEditWidget* brightnessSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneReplaceColor(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The replacement colour the three sliders give.
    QColor colorFromSliders() const;
    // The replacement for a sample: the current replacement's hue with the
    // sample's saturation and value (a grey replacement stays grey).
    static QColor replacementForSample(const QColor& replacement, const QColor& sample);

private slots:
    void onSampleChanging(const QColor& color);
    void onSampleChanged(const QColor& color);

protected:
    ~VXCoreStackPaneReplaceColor() override;

private:
    VXCoreStackBundleReplaceColor* replaceBundle() const;
    QColor sourceColor() const;
    QColor destColor() const;
    void setSource(const QColor& color);
    void setDest(const QColor& color);
    void showColors();
    void bindComponentReset(TessolGradientHSliderEditWidget* slider, int component, const char* text);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneSession mDropper{this,
                                  &mEdit,
                                  kVXModuleToolColorDropper,
                                  {{"dropperColorChanging(QColor)", "onSampleChanging(QColor)"},
                                   {"dropperColorChanged(QColor)", "onSampleChanged(QColor)"}}};
};
