#pragma once
// The "Sky" pane of the Sky tab: the sky that replaces the photo's own,
// chosen by category and sky from the sky extras (the stock ones and the
// user's own, more imported through the extras manager); where it sits
// (horizon shift, opacity, scale, a mirror), how it looks (warmth,
// brightness, haze, blur and its angle), and how it lights the foreground
// (mode, amount, distance) and mirrors into it (mode, amount, vertical
// shift). Four factory styles and the "More" menu sit on top. "Reset Sky"
// and "Reset Foreground" return their parts as one undo step each, the
// header's reset both.
//
// An entry of the category or sky list that the pointer rests on for a
// second is previewed; closing the list applies the waiting one at once.
// The first entry previewed in an open list keeps the lighting colour the
// bundle had before; every other brings its own sky's. A pick is one undo
// step, previews none.

#include <QPointer>
#include <QTimer>

#include <QColor>
#include "vx/imaging/VXVec3F.h"
#include "vxcorestackpane.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class TessolButton;
class TessolColorPickerButton;
class TessolDropperToolButton;
class TessolToolButtonGroup;
class TessolToolButtonItem;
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
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_1 = nullptr;
        TessolToolButtonItem* normalButton = nullptr;
        TessolToolButtonItem* lighterButton = nullptr;
        TessolToolButtonItem* darkerButton = nullptr;
        TessolToolButtonItem* darkerButton_2 = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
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
        TessolDropperToolButton* lightingColorDropper = nullptr;
        TessolColorPickerButton* lightingColorPicker = nullptr;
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
    // How long a highlighted list entry waits before it is previewed.
    static constexpr int kPreviewDelayMs = 1000;
    // The waiting preview at once (what the timer does; tests fire it).
    void applyWaitingPreview();
    bool previewWaiting() const { return mPreviewCombo != nullptr; }

public slots:
    void onImportButtonClicked();
    void onFlipHorizontalClicked();
    void onResetSkyClicked();
    void onResetForegroundClicked();
    void colorDropperChanging(const QColor& color);
    void colorDropperChanged(const QColor& color);

protected:
    ~VXCoreStackPaneSky() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    void comboPopupHidden() override;
    void onResetClicked() override;
    // The edge sliders' fields follow Opacity's in the tab order.
    void setTabFocusList(const QList<QWidget*>& widgets) override;

private:
    VXCoreStackItem* sky() const;
    // One undo entry `text` around `change` of the sky's item.
    void changeAsOneStep(const std::function<void(VXCoreStackCmdBundleChange*)>& text,
                         const std::function<void(VXCoreStackItem*)>& change);
    void applyEnableRules();
    // A Fade Edge or Shift Edge movement: live (`final` false) or the end of
    // the gesture, one entry.
    void edgeMoved(bool fade, int32_t value, bool final);
    // The category `value` or the sky `value` (by its list) written, with
    // the lighting colour of the new sky, or the saved one for the first
    // preview of an open list.
    void applyChoice(QComboBox* combo, const QString& value, bool preview);
    // The sky and/or the foreground back to their defaults as one entry
    // (the sky's reset takes the mask's edge back too).
    void resetParts(bool sky, bool foreground);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneAssets mAssets;
    VXEffectsPaneColor mLighting{this, &mEdit, "VXCoreFilterSky", "SkyLightingColor", "Lighting Color"};
    // The composite eye-dropper of the tool controller.
    static constexpr int kCompositeDropperTool = 12;
    VXEffectsPaneSession mDropper{this,
                                  &mEdit,
                                  kCompositeDropperTool,
                                  {{"compositeDropperColorChanging(QColor)", "colorDropperChanging(QColor)"},
                                   {"compositeDropperColorChanged(QColor)", "colorDropperChanged(QColor)"}}};
    QTimer mPreviewTimer;
    QPointer<QComboBox> mPreviewCombo;
    QString mPreviewValue;
    int mFirstPreviewIndex = -1;
    bool mLightingSaved = false;
    VXVec3F mSavedLighting{};
};
