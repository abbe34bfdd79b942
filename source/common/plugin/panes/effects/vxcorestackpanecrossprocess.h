#pragma once
// The "Cross Process" pane: a colour look chosen from the six cross-process
// curve looks, its amount, brightness, contrast and saturation, the "Blue",
// "Green" and "Yellow" styles and the style menu. Highlighting a look in the
// open list previews it on the filter alone; choosing one stores its curves
// in the bundle as one undo step; a list closed without a choice puts the
// bundle's own curves back on the filter. Every refresh selects the look
// whose curves the bundle holds, or none (the bundle is left alone).

#include "vxcorestackpane.h"
#include "vxcorestackpanecurvesdata.h"
#include "vxeffectspanecurvelook.h"
#include "vxeffectspaneedit.h"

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

class VXCoreStackPaneCrossProcess : public VXCoreStackPane, public VXCoreStackPaneCurvesData {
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
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

    TessolComboBox* colorComboBox() const override;
    QString presetFolder() const override { return QString::fromLatin1(kCrossProcessCurvePresetFolder); }
    QMap<QString, QString> presetList() const override { return VXCrossProcessCurvePresets(); }

public slots:
    void onColorComboBoxChanging(int index);
    void onColorComboBoxChanged(int index);

protected:
    ~VXCoreStackPaneCrossProcess() override;
    void bundleDidChange(VXCoreStackBundle* bundle) override;

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneCurveLook mLook{this, &mEdit};
    QList<QMetaObject::Connection> mConnections;
};
