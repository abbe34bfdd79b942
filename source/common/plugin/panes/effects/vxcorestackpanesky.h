#pragma once
// The "Sky" pane of the Sky tab: the sky that replaces the photo's own,
// chosen by category and sky from the sky extras (the stock ones and the
// user's own, more imported through the extras manager); where it sits
// (horizon shift, opacity, scale, a mirror), how it looks (warmth,
// brightness, haze, blur and its angle), and how it lights the foreground
// (mode, amount, distance) and mirrors into it (mode, amount, vertical
// shift). "Reset Sky" and "Reset Foreground" return their parts as one
// undo step each; a sky chosen takes its own lighting colour in the same
// step.

#include "vxcorestackpane.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolTransformButtons;

class VXCoreStackPaneSky : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolLabel* mLabel_1 = nullptr;
        TessolButton* btnImport = nullptr;
        TessolButton* skyResetButton = nullptr;
        TessolLabel* categoryLabel = nullptr;
        TessolComboBox* categoryComboBox = nullptr;
        TessolLabel* textureLabel = nullptr;
        TessolComboBox* textureComboBox = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolTransformButtons* transformButtons = nullptr;
        TessolHSliderEditWidget* shiftHorizonSlider = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolHSliderEditWidget* fadeEdgeSlider = nullptr;
        TessolHSliderEditWidget* shiftEdgeSlider = nullptr;
        TessolHSliderEditWidget* scaleSlider = nullptr;
        TessolLabel* mLabel_3 = nullptr;
        TessolGradientSteppedHSliderEditWidget* warmthSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientHSliderEditWidget* hazeSlider = nullptr;
        TessolHSliderEditWidget* blurAmountSlider = nullptr;
        TessolHSliderEditWidget* blurAngleSlider = nullptr;
        TessolLabel* mLabel_4 = nullptr;
        TessolButton* foregroundResetButton = nullptr;
        TessolCheckBox* cbLighting = nullptr;
        TessolLabel* lightingModelLabel = nullptr;
        TessolComboBox* lightingModeComboBox = nullptr;
        TessolHSliderEditWidget* lightingAmountSlider = nullptr;
        TessolHSliderEditWidget* lightingDistanceSlider = nullptr;
        TessolCheckBox* cbReflection = nullptr;
        TessolLabel* reflectionModelLabel = nullptr;
        TessolComboBox* reflectionModeComboBox = nullptr;
        TessolHSliderEditWidget* reflectionAmountSlider = nullptr;
        TessolHSliderEditWidget* reflectionShiftSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSky(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The Fade Edge slider (-100 ... 100) and the mask's edge fade (-100 ...
    // 200, 100 none): below 0 the slider's steps count twice; back, halves
    // round to even.
    static int32_t fadeFromSlider(int32_t value);
    static int32_t sliderFromFade(int32_t fade);
    // The extras manager's page of the skies.
    static constexpr int kSkiesPage = 11;

public slots:
    void onImportButtonClicked();
    void onFlipHorizontalClicked();
    void onResetSkyClicked();
    void onResetForegroundClicked();

protected:
    ~VXCoreStackPaneSky() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackItem* sky() const;
    // One undo entry `text` around `change` of the sky's item.
    void changeAsOneStep(const QString& text, const std::function<void(VXCoreStackItem*)>& change);
    void applyEnableRules();
    // A Fade Edge or Shift Edge movement: live (`final` false) or the end of
    // the gesture, one entry.
    void edgeMoved(bool fade, int32_t value, bool final);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneAssets mAssets;
};
