#pragma once
// The "Skin Retouching" pane: blemishes, smoothing and shine of the portrait
// enhancer, and the skin colour it works on (a colour picked in the colour
// dialog) with the range of colours taken as skin; the "Subtle",
// "Moderate" and "Strong" styles and the style menu. A picker session or
// a pick on the photo with the dropper is one entry.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

class QFormLayout;
class QHBoxLayout;
class TessolColorPickerButton;
class TessolDropperToolButton;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneSkinRetouching : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolToolButtonItem* subtleButton = nullptr;
        TessolToolButtonItem* moderateButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolHSliderEditWidget* blemishesSlider = nullptr;
        TessolHSliderEditWidget* smoothingSlider = nullptr;
        TessolHSliderEditWidget* shineSlider = nullptr;
        QWidget* skinColorWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* skinColorLabel = nullptr;
        TessolDropperToolButton* skinDropperButton = nullptr;
        TessolColorPickerButton* skinColorButton = nullptr;
        TessolHSliderEditWidget* skinColorRangeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneSkinRetouching(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

public slots:
    // The skin colour picked on the photo: live samples preview, the final
    // one is one entry and ends the dropper.
    void onSkinDropperChanging(const QColor& color);
    void onSkinDropperChanged(const QColor& color);

protected:
    ~VXCoreStackPaneSkinRetouching() override;

private:
    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneColor mSkin{this, &mEdit, "VXCoreFilterPortraitEnhancer", "PortraitEnhancerSkinColor",
                             "Skin Color"};
    VXEffectsPaneSession mDropper{this,
                                  &mEdit,
                                  kVXModuleToolColorDropper,
                                  {{"dropperColorChanging(QColor)", "onSkinDropperChanging(QColor)"},
                                   {"dropperColorChanged(QColor)", "onSkinDropperChanged(QColor)"}}};
};
