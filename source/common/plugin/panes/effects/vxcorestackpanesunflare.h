#pragma once
// The "Sun Flare" pane: a flare of the sun-flare extras (the stock ones and
// the user's own) over the photo, chosen by type; its amount, tone and hue;
// its centre placed on the photo with the centering tool; scale, quarter
// turns, flips and Fit to Canvas; and the warm light the flare brings
// along (the bundle's own sunshine). A centre drag, a turn and a flip are
// one entry each.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxeffectspaneoverlay.h"

class QFormLayout;
class QHBoxLayout;
class TessolCenteringToolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class TessolTransformButtons;

class VXCoreStackPaneSunFlare : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* bokehButton = nullptr;
        TessolToolButtonItem* sunFlareButton = nullptr;
        TessolToolButtonItem* sunStarButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* categoryLabel = nullptr;
        TessolComboBox* categoryComboBox = nullptr;
        TessolLabel* textureLabel = nullptr;
        TessolComboBox* textureComboBox = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolLabel* mLabel_4 = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* hueSlider = nullptr;
        TessolCenteringToolButton* centerButton = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* thicknessSlider = nullptr;
        TessolTransformButtons* transformButtons = nullptr;
        TessolCheckBox* cbFitToCanvas = nullptr;
        TessolLabel* mLabel_5 = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* warmthSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturation2Slider = nullptr;
        TessolHSliderEditWidget* fadeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSunFlare(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void updateHeaderThumbnail() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    bool centeringSessionActive() const { return mCentering.isRunning(); }

    // The centering tool of the module's palette.
    static constexpr int kCenteringTool = 10;

public slots:
    void onCenteringPointChanging(float x, float y);
    void onCenteringPointChanged(float x, float y);
    void onRotate90Clicked();
    void onFlipHorizontalClicked();
    void onFlipVerticalClicked();

protected:
    ~VXCoreStackPaneSunFlare() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) override;

private:
    bool writeCenter(float x, float y);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneOverlay mOverlay{this, &mEdit, VXEffectsPaneOverlay::Kind::kSunFlares,
                                  "VXCoreFilterSunFlare"};
    // After the edit: the session goes first, and the edit's open command with it.
    VXEffectsPaneSession mCentering{
        this,
        &mEdit,
        kCenteringTool,
        {{"centerPointChanging(float,float)", "onCenteringPointChanging(float,float)"},
         {"centerPointChanged(float,float)", "onCenteringPointChanged(float,float)"}}};
};
