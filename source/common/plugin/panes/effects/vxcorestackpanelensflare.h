#pragma once
// The "Lens Flare" pane: the flare type (a sun spot with rays, or a lens
// flare with a size, a camera angle and glare rings), its intensity, the
// light source and the camera angle placed by dragging on the preview
// (one-shot centring sessions), and the tint: a colour look from the
// default curve looks, its amount, vibrance, fade and blooming; three styles
// and the style menu. A drag, a ray count, a reset or a colour choice is one
// entry; a look highlighted in the open list is previewed, and the list
// closed without a choice leaves the tint as it was.

#include "vxcorestackpane.h"
#include "vxcorestackpanecurvesdata.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolCameraCenteringToolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolLightSourceCenteringToolButton;
class TessolToolButtonItem;
class VXCoreStackBundleLensFlare;

class VXCoreStackPaneLensFlare : public VXCoreStackPane, public VXCoreStackPaneCurvesData {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* paneLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_7 = nullptr;
        TessolToolButtonItem* mInstantGoldButton = nullptr;
        TessolToolButtonItem* mUprightButton = nullptr;
        TessolToolButtonItem* mTopDownButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* typeLabel = nullptr;
        TessolComboBox* typeComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        QWidget* sunSpotWidget = nullptr;
        QFormLayout* formLayout_3 = nullptr;
        TessolHSliderEditWidget* raysSlider = nullptr;
        QWidget* lensFlareWidget = nullptr;
        QFormLayout* formLayout_2 = nullptr;
        TessolHSliderEditWidget* scaleSlider = nullptr;
        QWidget* widget6 = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLightSourceCenteringToolButton* lightSrcCenterButton = nullptr;
        TessolCameraCenteringToolButton* cameraCenterButton = nullptr;
        TessolCheckBox* cbShowRings = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* mLabel = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolLabel* colorLabel = nullptr;
        TessolComboBox* colorComboBox = nullptr;
        TessolHSliderEditWidget* colorAmountSlider = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        QFrame* line = nullptr;
        TessolGradientHSliderEditWidget* fadeSlider = nullptr;
        TessolGradientHSliderEditWidget* bloomingSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneLensFlare(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The rays field follows the amount field.
    void setTabFocusList(const QList<QWidget*>& widgets) override;
    TessolComboBox* colorComboBox() const override;
    // A change of the tint's amount turns a tint that is off on, in the
    // same step: the amount is then seen.
    void beginChange(VXCoreStackPaneItemDesc* desc) override;

    // The edit module's centring tool.
    static constexpr int kCenteringTool = 10;

public slots:
    void onLightSrcCenteringPointChanging(float x, float y);
    void onLightSrcCenteringPointChanged(float x, float y);
    void onCameraCenteringPointChanging(float x, float y);
    void onCameraCenteringPointChanged(float x, float y);
    void onColorComboBoxChanging(int index);
    void onColorComboBoxChanged(int index);

protected:
    ~VXCoreStackPaneLensFlare() override;
    void showEvent(QShowEvent* event) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackBundleLensFlare* flareBundle() const;
    void updateTypeVisibility();
    void pointChanging(bool light, float x, float y);
    void pointChanged(bool light);
    // Shows the look of the bundle's tint: its entry, or for a new bundle
    // (identity curves and no curves of the tint's own) "Cool", which it
    // then holds (no entry). Curves of no entry select nothing and stay.
    void selectPresetFromBundle();
    void onColorPopupHidden();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    bool mPreviewing = false;
    // The tint was off and the open list turned it on to show the looks.
    bool mPreviewTurnedTintOn = false;
    VXEffectsPaneSession mLight{
        this,
        &mEdit,
        kCenteringTool,
        {{"centerPointChanging(float,float)", "onLightSrcCenteringPointChanging(float,float)"},
         {"centerPointChanged(float,float)", "onLightSrcCenteringPointChanged(float,float)"}}};
    VXEffectsPaneSession mCamera{
        this,
        &mEdit,
        kCenteringTool,
        {{"centerPointChanging(float,float)", "onCameraCenteringPointChanging(float,float)"},
         {"centerPointChanged(float,float)", "onCameraCenteringPointChanged(float,float)"}}};
};
