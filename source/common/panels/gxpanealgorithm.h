#pragma once
// The algorithm pane: how the photo is scaled. An image-type list of five
// presets and Custom, the two methods, three texture sliders that only the
// first method uses, and a check box that previews with the first method at
// 100 %. Every choice goes to the resize controller as messages bracketed
// into one undo step; the resize view writes the model back with
// updateFromModel.
//
// GXResizeSettings: the resize product's settings store, shared by the
// resize controller and its panes.

#include "vxcorestackpane.h"

class KMFSettings;
class QCheckBox;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QShowEvent;
class QVBoxLayout;
class TessolCheckBox;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
class TessolLabel;
class GXPaneController;

// The resize product's INI store, made on the first call (once, under a
// lock, also when two threads ask at once) and kept for the process's life.
// Null when the product registry does not know the resize product.
KMFSettings* GXResizeSettings();

class GXPaneAlgorithm : public VXCoreStackPane {
    Q_OBJECT
public:
    // Image types: the presets' texture and threshold; Custom keeps them.
    enum ImageType { kGeneralPurpose = 0, kLowResJPG, kPortrait, kLandscape, kHighDetail, kCustom };
    enum Method { kMethodMoirex = 0, kMethodPortrait = 1 };

    struct Form {
        QVBoxLayout* algorithmPaneLayout = nullptr;
        QWidget* algorithmWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* algorithmTypeLabel = nullptr;
        TessolComboBox* algorithmImageTypeComboBox = nullptr;
        QFrame* line = nullptr;
        QWidget* methodWidget = nullptr;
        QFormLayout* formLayout_2 = nullptr;
        QWidget* widget_3 = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* algorithmAlgorithmLabel = nullptr;
        TessolComboBox* algorithmAlgorithmComboBox = nullptr;
        QWidget* moirexWidgets = nullptr;
        QFormLayout* formLayout_3 = nullptr;
        TessolHSliderEditWidget* algorithmAmountSlider = nullptr;
        TessolGradientHSliderEditWidget* algorithmThresholdSlider = nullptr;
        TessolGradientHSliderEditWidget* algorithmSmoothnessSlider = nullptr;
        QWidget* widget = nullptr;
        QFormLayout* formLayout_4 = nullptr;
        TessolCheckBox* mxPreviewCheckbox = nullptr;
        void setupUi(QWidget* pane);
        void retranslateUi(QWidget* pane);
    };

    explicit GXPaneAlgorithm(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool hasRemoveButton() const override { return false; }

    // Shows the model's algorithm values, signals blocked.
    void updateFromModel();

    const Form& form() const { return *mUi; }

public slots:
    void on_mxPreviewCheckbox_stateChanged(int state);
    void on_algorithmImageTypeComboBox_activated(int index);
    void on_algorithmAlgorithmComboBox_activated(int index);
    void on_algorithmAmountSlider_valueChanged(int value);
    void on_algorithmThresholdSlider_valueChanged(int value);
    void on_algorithmSmoothnessSlider_valueChanged(int value);
    void onResetClicked() override;

protected:
    ~GXPaneAlgorithm() override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    VXResult bind(const VXCoreStackPaneBindInfo& info);
    void publish(int32_t message, int64_t value = 0);
    // One slider's final value: its message and Custom, as one undo step.
    void sendSliderValue(int32_t message, int value);
    // The texture sliders show for the first method only.
    void updateTextureGroup(int method);

    Form* mUi;
    GXPaneController* mController = nullptr;
};
