#pragma once
// The layers panel's controls above and below its pane list: the target
// layer's opacity (VXCoreStackPaneLayerOptionsWidget; holding its label
// shows the layer at full opacity until the release, a double click on it
// sets 100 %) and the button strip (VXCoreStackPaneLayerButtonsWidget: add,
// duplicate, colour fill, merge, delete and the blend-mode menu). Both act
// on the target layer's pane through the panel's controller
// (VXCoreStackPaneLayerCtrlr) and stay disabled, asking nothing, until a
// panel has bound that controller to the module's layer commands.
//
// GUI thread only.

#include <QWidget>

#include <memory>

#include "vx/core/VXResult.h"
#include "vxcorestackpanelayerctrlr.h"

class QResizeEvent;
class TessolBlendModeMenu;
class TessolHSliderEditWidget;
class TessolButton;
class TessolToolButton;
class TessolWrapRows;
class VXCoreStackPaneLayer;

class VXCoreStackPaneLayerOptionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerOptionsWidget(QWidget* parent = nullptr);
    void setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr);
    // Shows the target layer's opacity (disabled without one).
    void updateFromLayer();
    TessolHSliderEditWidget* opacitySlider() const { return mOpacity; }
    int defaultOpacity() const { return mDefaultOpacity; }

public slots:
    void setOpacityValue(int value);
    void onHoldLabelPressed();
    void onHoldLabelReleased();

private:
    // The target layer's pane, when a panel has bound the controller.
    VXCoreStackPaneLayer* targetPane() const;

    TessolHSliderEditWidget* mOpacity;
    VXCoreStackPaneLayerCtrlr* mCtrlr = nullptr;
    int mDefaultOpacity = 100;
    // The pane whose label hold is on (the release goes to it).
    QPointer<VXCoreStackPaneLayer> mHeldPane;
};

class VXCoreStackPaneLayerButtonsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerButtonsWidget(QWidget* parent = nullptr);
    ~VXCoreStackPaneLayerButtonsWidget() override;
    void setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr);
    // Shows the buttons the product offers, enables each button by its
    // command's test and checks the target layer's mode in the blend menu.
    void updateState();
    TessolButton* addButton() const { return mAdd; }
    TessolButton* duplicateButton() const { return mDuplicate; }
    TessolButton* colorFillButton() const { return mColorFill; }
    TessolButton* deleteButton() const { return mDelete; }
    TessolButton* mergeButton() const { return mMerge; }
    // Opens the blend-mode menu: hovering a mode shows it, choosing one
    // sets it (one undo step), closing without a choice puts the mode back.
    TessolToolButton* blendingOptionsButton() const { return mBlending; }
    TessolBlendModeMenu* blendModeMenu() const { return mBlendMenu; }
    // How many rows the strip stands on: more than one where its words do
    // not fit one row of its width (German "Hinzufügen", "Duplizieren",
    // "Zusammenfügen").
    int rowCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    VXCoreStackPaneLayer* targetPane() const;
    // The shown controls in their order, as many on a row as fit whole at
    // their size hints, the next on a new row: never a cut word.
    void reflow();
    std::unique_ptr<TessolWrapRows> mRows;

    TessolButton* mAdd;
    TessolButton* mDuplicate;
    TessolButton* mColorFill;
    TessolButton* mDelete;
    TessolButton* mMerge;
    TessolToolButton* mBlending;
    TessolBlendModeMenu* mBlendMenu;
    VXCoreStackPaneLayerCtrlr* mCtrlr = nullptr;
};
