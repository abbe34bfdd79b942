#pragma once
// The edit module's layers panel, above the persona tabs: a "Layers"
// header that folds the panel, the target layer's opacity, a list of
// layer panes (one per layer, top layer first: thumbnail, the layer mask's
// thumbnail when the layer has one, name, visibility switch) and the
// button strip (add, duplicate, colour fill, merge, delete, blend modes).
// A click on a pane makes its layer the target layer; the switch shows or
// hides the layer and a drag of a pane moves the layer (each one undoable
// step); a right click opens the layer menu and catalog photos dropped on a
// pane become layers above it. The list shows up to ten panes and scrolls
// beyond.
//
// The panel builds the widgets and binds them; the panes are made, kept
// and bound by its controller (VXCoreStackPaneLayerCtrlr), which the
// options and the strip share. The panel renders the layer thumbnails the
// panes show.
//
// GUI thread only.

#include <QObject>
#include <QPointer>

class IVXCoreStackLayerCommands;
class IVXModuleCtrlr;
class QToolButton;
class QWidget;
class TessolPaneBase;
class TessolPanes;
class TessolScrollArea;
class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
class VXCoreStackNode;
class VXCoreStackPaneLayerButtonsWidget;
class VXCoreStackPaneLayerCtrlr;
class VXCoreStackPaneLayerOptionsWidget;

class PCViewLayers : public QObject {
    Q_OBJECT
public:
    explicit PCViewLayers(QObject* parent = nullptr);
    ~PCViewLayers() override;

    // Builds the panel at `position` of `parent`'s vertical layout.
    void buildPanel(QWidget* parent, int position);
    // Binds the controller to the module's layer commands and, for the
    // panes, to the module (its undo stack).
    void attach(IVXCoreStackLayerCommands* commands, IVXModuleCtrlr* module = nullptr);
    void detach();
    // The panes follow the document's layers (and the target layer).
    void rebuild();
    // Every pane shows its layer and the layer's bundle again (after an
    // undo of a bundle change).
    void refreshPanes();
    // The panes are released (rebuild makes them again).
    void clear();
    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }
    void setVisible(bool visible);
    // Shown (not hidden by setVisible); false before the panel is built.
    bool isShown() const;
    int listHeight() const;
    // The layer's pane renders its thumbnails again (the layer and its
    // mask); nothing for a layer without a pane.
    void updateLayerThumbnails(VXCoreStackLayer* layer);
    void updateThumbnails();
    // The module's target leaves `node` / is now `node` (null: the target
    // layer itself, no filter on it): the selected pane's frame shows the
    // accent while the layer is the target and dims while a filter is.
    void aboutToChangeTarget(const VXCoreStackNode* node);
    void targetNodeChanged(const VXCoreStackNode* node);
    // How many layer thumbnails the panel has rendered (tests).
    int thumbnailRenders() const { return mThumbnailRenders; }
    VXCoreStackPaneLayerOptionsWidget* options() const { return mOptions; }
    VXCoreStackPaneLayerButtonsWidget* buttons() const { return mButtons; }
    VXCoreStackPaneLayerCtrlr* layerCtrlr() const { return mLayerCtrlr; }
    TessolPanes* panes() const { return mPanes; }

public slots:
    // A click chose another pane: its layer becomes the target layer.
    void onTargetPaneChanged(TessolPaneBase* pane);
    // A click on the selected pane: its layer is the target itself again
    // (no filter of it targeted).
    void onTargetPaneRefocus(TessolPaneBase* pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshControls();
    // The selected pane marked for the target layer's current target.
    void markCurrentTarget();
    void updateListHeight();
    void renderThumbnails(VXCoreStackLayer* layer, const QSize& size, QPixmap* layerPixmap,
                          QPixmap* maskPixmap);

    QPointer<QWidget> mContainer;
    QToolButton* mHeader = nullptr;
    QWidget* mBody = nullptr;
    VXCoreStackPaneLayerOptionsWidget* mOptions = nullptr;
    VXCoreStackPaneLayerButtonsWidget* mButtons = nullptr;
    TessolScrollArea* mScrollArea = nullptr;
    TessolPanes* mPanes = nullptr;
    VXCoreStackPaneLayerCtrlr* mLayerCtrlr; // child of this
    bool mExpanded = true;
    int mThumbnailRenders = 0;
    bool mHeightQueued = false;
};
