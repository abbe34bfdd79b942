#pragma once
// The pane of one layer in the layers panel: a stack pane whose header
// shows the layer's thumbnail (and its layer mask's, when it has one), its
// name (edited in place: one undo step) and a switch that shows or hides
// the layer. It binds no controls of its own; the panel's options widget
// and button strip change the layer's opacity and blend mode through it,
// and every change goes through the panel's controller to the module's
// layer commands (one undo step each).
//
// The pane holds a reference on the layer it shows while bound to it, so
// it never points at a layer that is gone; the controller rebinds or
// releases it when the document's layers change.
//
// GUI thread only.

#include <QPointer>

#include "vxcorestackpane.h"

class QFormLayout;
class QLabel;
class VXCoreStackLayer;
class VXCoreStackPaneLayerCtrlr;

class VXCoreStackPaneLayer : public VXCoreStackPane {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLayer(QWidget* parent = nullptr);

    // Binds the pane to the layer (its stack and its own bundle, the undo
    // stack and module of `info`) and shows it.
    // 1005 for a null layer or controller; the pane then stays unbound.
    VXResult setupLayer(VXCoreStackPaneLayerCtrlr* ctrlr, VXCoreStackLayer* layer,
                        const VXCoreStackPaneBindInfo& info);
    // The same for a pane already set up (a null layer unbinds it).
    VXResult rebindLayer(VXCoreStackLayer* layer, const VXCoreStackPaneBindInfo& info);
    // Lets go of the layer (the pane shows nothing until rebound).
    void unbindLayer();
    VXCoreStackLayer* layer() const { return mLayer; }

    // Shows the layer as it is now: name, visibility.
    VXResult updateFromBundle() override;

    // The layer's blend mode (0 without a layer); setting it is one undo
    // step, previewing it none.
    int blendMode() const;
    void setBlendMode(int mode);
    void previewBlendMode(int mode);
    // The layer's opacity in percent: a final value is one undo step (the
    // steps of a drag before it merge into it), a preview a step of the
    // drag.
    void setOpacityValue(int value);
    void previewOpacityValue(int value);
    // While the opacity label is held the layer shows at full opacity;
    // the release puts its opacity back. Neither is an undo step.
    void showFullOpacity();
    bool showsFullOpacity() const { return mHeldOpacity >= 0.0f; }
    // Renders the layer's (and its mask's) thumbnail into the header
    // through the controller's renderer; cleared without one.
    void updateLayerThumbnail();
    QLabel* maskThumbnail() const { return mMaskThumbnail.data(); }
    // The thumbnails' opacity: a hidden layer's are dimmed.
    qreal thumbnailOpacity() const;

    bool supportsMasking() const override { return true; }
    // The pane is bound to the layer's own bundle (VXCoreStackBundleLayer)
    // when the layer's stack has one: its options area then edits the
    // layer's blending options (the Apply To ranges and protections) and
    // its mask. The opacity row is not there (the panel's options widget
    // edits the layer's opacity); the area's blend-mode list shows and sets
    // the layer's own blend mode, as the strip's menu does.
    bool supportsBlending() const override { return true; }
    bool supportsBlendMode() const override { return false; }
    bool supportsOpacity() const override { return false; }
    bool hasResetButton() const override { return false; }
    // Opens (or closes) the blending options area; nothing without the
    // layer's bundle.
    void showBlendingOptions();
    // The header's thumbnail is the layer's picture (updateLayerThumbnail),
    // never the mask's swatch.
    void updateHeaderThumbnail() override;
    QWidget* createMaskHeaderWidget() override;
    QWidget* createBlendHeaderWidget() override;
    void buildMaskingAndBlendingOptions() override;
    // No room for a body: the pane is its header.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void onDeleteClicked() override;
    void onLabelHoldReleased() override;
    void onExpandedChanged(bool expanded);

protected:
    ~VXCoreStackPaneLayer() override;

private:
    void setLayer(VXCoreStackLayer* layer);
    // The bind info with the layer's stack and its own bundle; the options
    // area made and bound when the bundle comes first.
    VXCoreStackPaneBindInfo layerBindInfo(VXCoreStackLayer* layer, const VXCoreStackPaneBindInfo& info) const;
    VXResult bindOptionsArea();
    void onVisibilitySwitched(bool on);
    void onRenamed(const QString& name);

    QFormLayout* mForm = nullptr;
    VXCoreStackLayer* mLayer = nullptr; // one reference
    QPointer<VXCoreStackPaneLayerCtrlr> mCtrlr;
    QPointer<QLabel> mMaskThumbnail;
    // The opacity from before the label was held, -1 while not held.
    float mHeldOpacity = -1.0f;
    bool mOptionsBound = false;
};
