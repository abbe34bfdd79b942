#pragma once
// The "Lens Flare" pane: the flare type (a sun spot with rays, or a lens
// flare with a size, a camera angle and glare rings), its intensity, the
// light source and the camera angle placed by dragging on the preview
// (one-shot centring sessions), and the tint's amount, vibrance, fade and
// blooming; three styles and the style menu. A drag, a ray count or a
// reset is one entry.

#include "vxcorestackpane.h"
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

class VXCoreStackPaneLensFlare : public VXCoreStackPane {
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

    // The edit module's centring tool.
    static constexpr int kCenteringTool = 10;

public slots:
    void onLightSrcCenteringPointChanging(float x, float y);
    void onLightSrcCenteringPointChanged(float x, float y);
    void onCameraCenteringPointChanging(float x, float y);
    void onCameraCenteringPointChanged(float x, float y);

protected:
    ~VXCoreStackPaneLensFlare() override;
    void showEvent(QShowEvent* event) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackBundleLensFlare* flareBundle() const;
    void updateTypeVisibility();
    void pointChanging(bool light, float x, float y);
    void pointChanged(bool light);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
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
