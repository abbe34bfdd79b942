#pragma once
// The layers panel's controls below and above its list: the target
// layer's opacity and blend mode (VXCoreStackPaneLayerOptionsWidget) and the button strip
// (VXCoreStackPaneLayerButtonsWidget: duplicate, colour fill, delete,
// merge). Both act through the panel's controller
// (VXCoreStackPaneLayerCtrlr) and stay disabled, asking nothing, until a
// panel has bound that controller to the module's layer commands.
//
// GUI thread only.

#include <QWidget>

#include "vx/core/VXResult.h"
#include "vxcorestackpanelayerctrlr.h"

class TessolBlendModeComboBox;
class TessolHSliderEditWidget;
class TessolButton;
class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
struct VXCoreStackLayerProperties;

class VXCoreStackPaneLayerOptionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerOptionsWidget(QWidget* parent = nullptr);
    void setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr);
    // Shows the target layer's opacity and blend mode (disabled without
    // one).
    void updateFromLayer();
    TessolHSliderEditWidget* opacitySlider() const { return mOpacity; }
    TessolBlendModeComboBox* blendModeCombo() const { return mBlendMode; }

private:
    // The controller, when a panel has bound it.
    VXCoreStackPaneLayerCtrlr* boundCtrlr() const;

    TessolHSliderEditWidget* mOpacity;
    TessolBlendModeComboBox* mBlendMode;
    VXCoreStackPaneLayerCtrlr* mCtrlr = nullptr;
};

class VXCoreStackPaneLayerButtonsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerButtonsWidget(QWidget* parent = nullptr);
    void setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr);
    // Shows the buttons the product offers and enables each button by its command's test.
    void updateState();
    TessolButton* addButton() const { return mAdd; }
    TessolButton* duplicateButton() const { return mDuplicate; }
    TessolButton* colorFillButton() const { return mColorFill; }
    TessolButton* deleteButton() const { return mDelete; }
    TessolButton* mergeButton() const { return mMerge; }

private:
    TessolButton* mAdd;
    TessolButton* mDuplicate;
    TessolButton* mColorFill;
    TessolButton* mDelete;
    TessolButton* mMerge;
    VXCoreStackPaneLayerCtrlr* mCtrlr = nullptr;
};
