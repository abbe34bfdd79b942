#pragma once
// The layers panel's controls below and above its list: the target
// layer's opacity and blend mode (VXCoreStackPaneLayerOptionsWidget) and the button strip
// (VXCoreStackPaneLayerButtonsWidget: duplicate, colour fill, delete,
// merge). Both act through the module's layer commands
// (IVXCoreStackLayerCommands) and stay disabled, asking nothing, until a
// panel binds them to one.
//
// GUI thread only.

#include <QWidget>

#include "vx/core/VXResult.h"

class TessolBlendModeComboBox;
class TessolHSliderEditWidget;
class TessolButton;
class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
struct VXCoreStackLayerProperties;

// The layer operations a module offers its layers panel. Every change is
// one undoable step on the module's undo stack.
class IVXCoreStackLayerCommands {
public:
    virtual ~IVXCoreStackLayerCommands() = default;
    virtual VXCoreStackDocCtrlr* layersDocCtrlr() = 0;
    virtual bool canAddLayer() = 0;
    virtual bool canDuplicateLayer() = 0;
    virtual bool canDeleteLayer() = 0;
    virtual bool canMergeLayer() = 0;
    virtual bool canAddColorFillLayer() = 0;
    virtual VXResult duplicateLayer() = 0;
    virtual VXResult deleteLayer(VXCoreStackLayer* layer) = 0;
    virtual VXResult addColorFillLayer() = 0;
    // The target layer's colour when it is a colour-fill layer (modules
    // without colour-fill layers refuse).
    virtual bool canEditColorFill() { return false; }
    virtual VXResult editColorFill() { return kVXErrNotSupported; }
    virtual VXResult mergeLayer() = 0;
    // Photo files added as layers through a chooser, where the module
    // offers it (the strip's Add button shows only then).
    virtual bool offersLayersFromFiles() { return false; }
    virtual bool canAddLayersFromFiles() { return false; }
    virtual VXResult addLayersFromFiles() { return kVXErrNotSupported; }
    // `merge`: a step of a slider drag (successive steps make one undo).
    virtual VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& properties,
                                        bool merge) = 0;
    virtual VXResult selectLayer(VXCoreStackLayer* layer) = 0;
    // Puts the layer at `to` (bottom first); modules without it refuse.
    virtual VXResult moveLayer(VXCoreStackLayer* layer, int32_t to) {
        (void)layer, (void)to;
        return kVXErrNotSupported;
    }
};

class VXCoreStackPaneLayerOptionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerOptionsWidget(QWidget* parent = nullptr);
    void setCommands(IVXCoreStackLayerCommands* commands);
    // Shows the target layer's opacity and blend mode (disabled without
    // one).
    void updateFromLayer();
    TessolHSliderEditWidget* opacitySlider() const { return mOpacity; }
    TessolBlendModeComboBox* blendModeCombo() const { return mBlendMode; }

private:
    void onOpacity(int value, bool final);
    // A mode picked from the list: one undo step.
    void onBlendMode(int mode);

    TessolHSliderEditWidget* mOpacity;
    TessolBlendModeComboBox* mBlendMode;
    IVXCoreStackLayerCommands* mCommands = nullptr;
};

class VXCoreStackPaneLayerButtonsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayerButtonsWidget(QWidget* parent = nullptr);
    void setCommands(IVXCoreStackLayerCommands* commands);
    // Enables each button by its command's test.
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
    IVXCoreStackLayerCommands* mCommands = nullptr;
};
