#pragma once
// The "Skin Retouching" pane: blemishes, smoothing, shine and evenness of
// the portrait enhancer, and the skin colour it works on (a colour picked in
// the colour dialog or on the photo) with the range of colours taken as
// skin; the "Subtle", "Moderate" and "Strong" styles and the style menu. A
// picker session or a pick on the photo with the dropper is one entry.
// While the range slider is pressed or its number field has the focus the
// preview shows the skin selection (a view, never a setting).

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

class QFormLayout;
class QHBoxLayout;
class TessolColorPickerButton;
class TessolDropperToolButton;
class QEvent;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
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
        TessolHSliderEditWidget* evennessSlider = nullptr;
        QWidget* skinColorWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolDropperToolButton* skinColorDropperButton = nullptr;
        TessolLabel* skinColorLabel = nullptr;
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

    // Whether an event of the range slider's track or number field turns
    // the skin view on (a press, the focus in: 1) or off (the release, the
    // focus out: -1); 0 for any other. `watch` installs `pane` as the event
    // filter of both.
    static int skinViewChange(const TessolHSliderEditWidgetBase* range, const QObject* watched,
                              const QEvent* event);
    static void watchSkinRange(QObject* pane, TessolHSliderEditWidgetBase* range);

public slots:
    // The skin colour picked on the photo: live samples preview, the final
    // one is one entry and ends the dropper.
    void onSkinDropperChanging(const QColor& color);
    void onSkinDropperChanged(const QColor& color);

protected:
    ~VXCoreStackPaneSkinRetouching() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSkinView(bool on);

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
