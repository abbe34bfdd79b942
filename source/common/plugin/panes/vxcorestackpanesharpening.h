#pragma once
// The sharpening pane: a type combo chooses one of three sharpening methods
// (the pane keeps exactly one of the bundle's method filters enabled) and
// shows only that method's sliders; colour protection is always shown. The
// resize module derives its sharpening pane from it and hides what it does
// not offer, so the form stays reachable under the widgets' object names.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolSteppedHSliderDoubleEditWidget;
class TessolToolButtonItem;

class VXCoreStackPaneSharpening : public VXCoreStackPane {
    Q_OBJECT
public:
    // Type indices of the combo and the sections.
    enum Type { kTypeHighPass = 0, kTypeProgressive = 1, kTypeUnsharpMask = 2 };

    struct Form {
        QVBoxLayout* sharpeningLayout = nullptr;
        QWidget* typeWidget = nullptr;
        QFormLayout* formLayout_3 = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* fixButton = nullptr;
        TessolToolButtonItem* ScreenButton = nullptr;
        TessolToolButtonItem* printButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* typeLabel = nullptr;
        TessolComboBox* typeComboBox = nullptr;
        QWidget* hpWidget = nullptr;
        QFormLayout* formLayout_6 = nullptr;
        TessolHSliderEditWidget* hpHaloSlider = nullptr;
        TessolHSliderEditWidget* hpAmountSlider = nullptr;
        QWidget* pgWidget = nullptr;
        QFormLayout* formLayout_7 = nullptr;
        TessolHSliderEditWidget* pgAmountSlider = nullptr;
        TessolHSliderEditWidget* pgDetailSlider = nullptr;
        TessolHSliderEditWidget* pgThresholdSlider = nullptr;
        QWidget* umWidget = nullptr;
        QFormLayout* formLayout_8 = nullptr;
        TessolSteppedHSliderDoubleEditWidget* umHaloSlider = nullptr;
        TessolHSliderEditWidget* umAmountSlider = nullptr;
        TessolHSliderEditWidget* umThresholdSlider = nullptr;
        QWidget* protectWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        QFrame* line_2 = nullptr;
        TessolLabel* protectLabel = nullptr;
        TessolGradientSteppedHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* shadowsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* skinSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSharpening(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    // The bundle's method: high pass, else progressive, else unsharp mask
    // when enabled; high pass when none is.
    int bundleType() const;
    const Form& form() const { return *mForm; }

public slots:
    void onTypeComboBoxCurrentIndexChanged(int index);

protected:
    ~VXCoreStackPaneSharpening() override;
    void showEvent(QShowEvent* event) override;
    void syncType();

    Form* mForm = nullptr;
    QMetaObject::Connection mTypeConnection;
};
