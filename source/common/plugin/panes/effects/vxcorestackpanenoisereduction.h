#pragma once
// The "Noise Reduction" pane: luminance noise reduction, colour smoothing
// and detail preservation, four styles with the style menu, and "Apply to"
// limiting the reduction to a tonal or colour range of the photo, or to a
// colour picked on it with the dropper ("Custom"). Dragging Luminance or
// Detail with Alt held shows only the luminance or only the edges the
// filter works on until the slider is let go. A dropper pick is one entry.

#include <QList>
#include <QMetaObject>
#include <functional>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class VXCoreStackBundleNoiseReduction;

class VXCoreStackPaneNoiseReduction : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* subtleButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* blueSkyButton = nullptr;
        TessolToolButtonItem* shadowsButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line_2 = nullptr;
        TessolGradientHSliderEditWidget* luminanceSlider = nullptr;
        TessolGradientHSliderEditWidget* colorSlider = nullptr;
        TessolGradientHSliderEditWidget* detailSlider = nullptr;
        QFrame* line = nullptr;
        TessolHSliderEditWidget* rangeSlider = nullptr;
        QWidget* applyToWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolDropperToolButton* dropButton = nullptr;
        TessolLabel* applyToLabel = nullptr;
        TessolComboBox* applyToComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneNoiseReduction(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // Shows or removes the "Custom" entry (after "Neutrals").
    virtual void setCustomApplyToVisible(bool show);

    // Where the pane reads the keyboard's modifiers (the keyboard itself
    // unless a test says otherwise); an empty function restores it.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static void setModifierSource(ModifierSource source);

public slots:
    void onBlendDropperButtonClicked();
    void blendDropperChanging(const QColor& color);
    void blendDropperChanged(const QColor& color);
    void oneShotToolSessionComplete();
    void onApplyToComboBoxCurrentIndexChanged(int index);
    void sliderValueChanging(VXCoreStackPaneItemDesc* desc);

protected:
    ~VXCoreStackPaneNoiseReduction() override;
    void itemValueChanging(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackBundleNoiseReduction* noiseBundle() const;
    void updateApplyToState(int type);
    void viewOff(bool luma);

    // The eye dropper the blend colour is picked with.
    static constexpr int kBlendDropperTool = 14;
    Form* mForm = nullptr;
    VXEffectsPaneEdit mDropperEdit{this};
    VXEffectsPaneSession mDropper{this,
                                  &mDropperEdit,
                                  kBlendDropperTool,
                                  {{"dropperColorChanged(QColor)", "blendDropperChanged(QColor)"},
                                   {"dropperColorChanging(QColor)", "blendDropperChanging(QColor)"}}};
};
