#pragma once
// The "Weather" pane: a weather picture of the extras (rain, snow) over the
// photo with its opacity, scale, quarter turns, flips and Fit to Canvas,
// and a fog with its amount and a placement set from the position presets
// or by hand ("Custom"). A turn, a flip and a placement are one entry
// each; a placement list closed without a choice leaves the fog as it was.

#include "vxcorestackpane.h"
#include "vxcorestackpanepositiondata.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolCheckBox;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class TessolTransformButtons;
class VXCoreStackBundleWeather;

class VXCoreStackPaneWeather : public VXCoreStackPane, public VXCoreStackPanePositionData {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolToolButtonItem* fogButton = nullptr;
        TessolToolButtonItem* rainButton = nullptr;
        TessolToolButtonItem* snowButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolLabel* textureLabel = nullptr;
        TessolComboBox* textureComboBox = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolLabel* mLabel_1 = nullptr;
        TessolHSliderEditWidget* thicknessSlider = nullptr;
        TessolTransformButtons* transformButtons = nullptr;
        TessolCheckBox* cbFitToCanvas = nullptr;
        TessolLabel* mLabel_3 = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolLabel* positionLabel = nullptr;
        TessolComboBox* positionComboBox = nullptr;
        TessolHSliderEditWidget* distanceSlider = nullptr;
        TessolHSliderEditWidget* rotationSlider = nullptr;
        TessolHSliderEditWidget* transitionSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneWeather(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void updateHeaderThumbnail() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    TessolComboBox* positionComboBox() const override;

public slots:
    void onRotate90Clicked();
    void onFlipHorizontalClicked();
    void onFlipVerticalClicked();

protected:
    ~VXCoreStackPaneWeather() override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;
    void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) override;

private:
    VXCoreStackBundleWeather* weather() const;
    VXCoreStackItem* weatherItem() const;
    PositionData bundlePosition() const;
    void applyPosition(const PositionData& d);
    void refreshTextures();
    void refreshFitToCanvas();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
};
