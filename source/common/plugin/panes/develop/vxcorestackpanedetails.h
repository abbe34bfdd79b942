#pragma once
// The "Details" pane of the Develop persona: classic noise reduction
// (luminance and colour with their detail, the version of the method, hot
// pixels) and sharpening (amount and threshold) on the raw item of the
// colour-tone bundle. The AI method's button is there but disabled: no
// model ships with this build. Its Reset puts back its own settings only,
// as one undo entry. GUI thread only.

#include <functional>

#include "vxcorestackpane.h"

class QButtonGroup;
class QFormLayout;
class QHBoxLayout;
class QVBoxLayout;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;

class VXCoreStackPaneDetails : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* detailsPaneLayout = nullptr;
        QWidget* noiseMethodWidget = nullptr;
        TessolButton* lowNoiseButton = nullptr;
        TessolButton* highNoiseButton = nullptr;
        QButtonGroup* noiseMethodButtonGroup = nullptr;
        QWidget* lowNoiseWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        TessolLabel* mLabelNoise = nullptr;
        TessolLabel* versionLabel = nullptr;
        TessolComboBox* versionComboBox = nullptr;
        TessolHSliderEditWidget* lumaNoiseSlider = nullptr;
        TessolHSliderEditWidget* lumaNoiseRadiusSlider = nullptr;
        TessolHSliderEditWidget* chromaNoiseSlider = nullptr;
        TessolHSliderEditWidget* chromaNoiseRadiusSlider = nullptr;
        TessolCheckBox* cbRemoveHotPixels = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* sharpnessSlider = nullptr;
        TessolHSliderEditWidget* thresholdSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneDetails(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool supportsBlending() const override { return false; }
    // The settings from before a change; a bundle waiting switched off is
    // switched on by the change.
    void createInfoUndo(CFMutableDictionaryRef* outInfo) override;
    static QByteArray bindingTable();
    // The raw item's keys the pane edits.
    static QList<QByteArray> ownKeys();
    const Form& form() const { return *mForm; }
    // Where the pane reads the keyboard's modifiers (tests give their own;
    // empty: the keyboard's).
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static void setModifierSource(ModifierSource source);

public slots:
    void onResetClicked() override;
    // While a slider moves: Alt held shows the view of what the slider
    // acts on (the luminance, the colour or the edges) instead of the photo.
    void sliderValueChanging(VXCoreStackPaneItemDesc* desc);
    // The slider let go: the view ends and the photo is shown again.
    void onSliderReleased();

protected:
    ~VXCoreStackPaneDetails() override;
    void itemValueChanging(VXCoreStackPaneItemDesc* desc) override;

    Form* mForm = nullptr;
};
