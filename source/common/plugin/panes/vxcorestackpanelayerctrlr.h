#pragma once
// The layers panel's controller: between the panel's layer panes
// (VXCoreStackPaneLayer, one per layer, top layer first, each wrapped in a
// pane of the panel's pane list), its opacity options and its button strip
// on one side and the module's layer commands (IVXCoreStackLayerCommands,
// which the edit module's controller answers) on the other. It keeps the
// panes in step with the document's layers (made, moved, released and
// rebound as layers come, move and go), marks the target layer's pane,
// carries out the strip's and the context menu's commands through the
// module (each one undoable step there) and takes catalog photos dropped
// onto a pane.
//
// Until a panel binds it to the module's commands it is disabled: every
// predicate is false and nothing is asked of anyone.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"

class IVXModuleCtrlr;
class KMFUndoStack;
class QDropEvent;
class QMenu;
class QMimeData;
class QWidget;
class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
class VXCoreStackNode;
class VXCoreStackPaneLayer;
struct VXCoreStackLayerProperties;
struct VXCoreStackPaneBindInfo;

// The commands of the layers panel's strip and context menu.
enum class VXCoreStackLayerCommand {
    AddFromFiles,
    AddColorFill,
    EditColorFill,
    Duplicate,
    Delete,
    ResetProperties,
    Merge,
    MergeVisible,
    NewStamped,
    AlignVisible,
};

// The layer operations a module offers its layers panel. Every change is
// one undoable step on the module's undo stack.
class IVXCoreStackLayerCommands {
public:
    virtual ~IVXCoreStackLayerCommands() = default;
    // Why a command cannot run now, in the user's words (the menu shows it
    // on the entry that is off); empty when the module has no words for it.
    virtual QString whyLayerCommandOff(VXCoreStackLayerCommand command) {
        (void)command;
        return QString();
    }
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
    // What the product offers beyond duplicate and delete (the context
    // menu's sections).
    virtual bool offersColorFillLayers() { return false; }
    virtual bool offersLayerMerge() { return false; }
    virtual bool offersLayerAlign() { return false; }
    virtual bool canResetLayerProperties() { return false; }
    virtual VXResult resetLayerProperties() { return kVXErrNotSupported; }
    virtual bool canMergeVisible() { return false; }
    virtual VXResult mergeVisible() { return kVXErrNotSupported; }
    virtual bool canNewStampedLayer() { return false; }
    virtual VXResult newStampedLayer() { return kVXErrNotSupported; }
    virtual bool canAlignVisibleLayers() { return false; }
    virtual VXResult alignVisibleLayers() { return kVXErrNotSupported; }
    // Catalog photos as layers above the layer at `index` (bottom first;
    // -1: the top), asking first when there are many of them.
    virtual VXResult addLayersFromKeys(int32_t index, const QList<VXExploreKey>& keys) {
        (void)index, (void)keys;
        return kVXErrNotSupported;
    }
    // `merge`: a step of a slider drag (successive steps make one undo).
    virtual VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& properties,
                                        bool merge) = 0;
    // The view shows the layer with these properties, no undo step (a
    // blend mode hovered in a menu, a held label's full opacity); the
    // caller puts the properties back.
    virtual VXResult previewLayerProperties(VXCoreStackLayer* layer,
                                            const VXCoreStackLayerProperties& properties) {
        (void)layer, (void)properties;
        return kVXErrNotSupported;
    }
    virtual VXResult selectLayer(VXCoreStackLayer* layer) = 0;
    // Puts the layer at `to` (bottom first); modules without it refuse.
    virtual VXResult moveLayer(VXCoreStackLayer* layer, int32_t to) {
        (void)layer, (void)to;
        return kVXErrNotSupported;
    }
};

class VXCoreStackPaneLayerCtrlr : public QObject {
    Q_OBJECT
public:
    using Command = VXCoreStackLayerCommand;

    explicit VXCoreStackPaneLayerCtrlr(QObject* parent = nullptr);
    ~VXCoreStackPaneLayerCtrlr() override;

    // The panel binds the module's commands (null unbinds); the layer list
    // is read again.
    void bind(IVXCoreStackLayerCommands* commands);
    bool isBound() const { return mCommands != nullptr; }
    IVXCoreStackLayerCommands* commands() const { return mCommands; }
    VXCoreStackDocCtrlr* docCtrlr() const;

    // The layers shown, top first, as the document holds them now; the
    // panes follow (followDocument).
    void refreshLayers();
    const QList<VXCoreStackLayer*>& layers() const { return mLayers; }
    int layerCount() const { return int(mLayers.size()); }
    VXCoreStackLayer* layerAt(int row) const;
    // -1 for a layer the panel does not show.
    int rowOf(const VXCoreStackLayer* layer) const;
    VXCoreStackLayer* targetLayer() const;
    int targetRow() const;

    // The layer becomes the target layer: 1005 for none, 1016 for a layer
    // the panel does not show, 1026 unbound.
    VXResult selectLayer(VXCoreStackLayer* layer);
    VXResult selectRow(int row);
    // The layer shown or hidden (one undo step); the same errors.
    VXResult setLayerVisible(VXCoreStackLayer* layer, bool visible);
    // The target layer's opacity in percent (`final` ends a slider drag:
    // the steps before it are one undo step) and blend mode.
    VXResult setTargetOpacity(int percent, bool final);
    VXResult setTargetBlendMode(int mode);
    bool canEditLayerOpacity() const;
    // The same for any layer the panel shows (1005 none, 1016 not shown,
    // 1026 unbound). A blend mode previewed shows in the view until set or
    // ended; setting it starts from the mode from before the preview.
    VXResult setLayerOpacity(VXCoreStackLayer* layer, int percent, bool final);
    VXResult setLayerBlendMode(VXCoreStackLayer* layer, int mode);
    VXResult previewLayerBlendMode(VXCoreStackLayer* layer, int mode);
    VXResult endBlendModePreview();
    VXResult previewLayerOpacity(VXCoreStackLayer* layer, float opacity);
    VXResult renameLayer(VXCoreStackLayer* layer, const QString& name);
    VXResult deleteLayer(VXCoreStackLayer* layer);
    // A colour-fill layer's colour: the layer becomes the target first.
    VXResult editColorFillOf(VXCoreStackLayer* layer);

    // ---- the panes ----
    // Renders a layer's thumbnail (and its mask's; null pixmaps clear
    // them) at a size in device pixels. Without one the panes show none.
    using ThumbnailRenderer = std::function<void(VXCoreStackLayer* layer, const QSize& size,
                                                 QPixmap* layerPixmap, QPixmap* maskPixmap)>;
    void setThumbnailRenderer(ThumbnailRenderer renderer) { mRenderer = std::move(renderer); }
    const ThumbnailRenderer& thumbnailRenderer() const { return mRenderer; }
    // What the panes are bound with: the module (every pane shown is
    // rebound to it, with no stack until rebindLayerPanes gives each its
    // layer's) and its undo stack.
    void setModuleController(IVXModuleCtrlr* module);
    IVXModuleCtrlr* moduleController() const { return mModule; }
    void setUndoStack(KMFUndoStack* undoStack) { mUndoStack = undoStack; }
    // Set by the panel while it shows its panes: selection and target
    // marks follow only then.
    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }
    // The pane list the panes are wrapped into (null: none); its selected
    // pane opens, and one pane opens at a time.
    void setPanes(TessolPanes* panes);
    TessolPanes* panes() const { return mPaneList; }

    // A pane for the layer at `index` (top first; -1: the layer's row),
    // wrapped into the pane list at once when `attach`. 1005 for a null
    // layer; a layer with a pane already keeps it (0).
    VXResult createLayerPanes(VXCoreStackLayer* layer, int index, bool attach);
    // The layer's pane leaves (released); 0 when it has none. While
    // active, the pane below (else above) becomes the target.
    VXResult removeLayerPane(VXCoreStackLayer* layer);
    // 1005 null, 1016 without a pane; past the end: last.
    VXResult moveLayerPane(VXCoreStackLayer* layer, int index);
    // The layer's pane is selected and marked as the target.
    void selectLayerPane(VXCoreStackLayer* layer);
    void ensureSelectedPane();
    void updateLayerPane(VXCoreStackLayer* layer);
    // The module's target is the selected layer itself (its accent frame)
    // or something on it, a filter (a dim frame).
    void markTarget(bool layerIsTarget);
    // The module's target is about to leave `node` (null or a layer: the
    // target layer itself): the layer's mark goes; for a filter the frame
    // dims until targetNodeChanged says where the target went.
    void targetBundleChanged(const VXCoreStackNode* node);
    // The module's target is now `node`: the selected pane's frame shows
    // the accent when it is the layer itself (null, a layer), else dims.
    void targetNodeChanged(const VXCoreStackNode* node);
    // Whether a target means the layer itself rather than a filter on it.
    static bool targetsLayer(const VXCoreStackNode* node);
    // Wraps every pane not wrapped yet into the pane list; selects the
    // target layer's.
    void attachLayerPanes();
    // Takes the panes out of the pane list (kept, except fixed layers').
    void detachLayerPanes();
    // Releases the panes, except fixed layers'.
    void releaseLayerPanes();
    // Every pane bound to its layer again and shown anew; a pane whose
    // layer the document no longer holds lets go of it (1016, logged,
    // the panes after it untouched).
    VXResult rebindLayerPanes();
    // The panes follow the document: those of layers gone are released,
    // layers new get one (wrapped at once while attached), the rest are
    // put in the document's order and show their layers again; the
    // target's pane is selected.
    VXResult followDocument();
    bool panesAttached() const { return mAttached; }
    void updateThumbnails();
    void updateLayerThumbnail(VXCoreStackLayer* layer);

    // The pane the options and the strip act on: the pane list's selected
    // one, else the target layer's.
    VXCoreStackPaneLayer* targetLayerPane() const;
    VXCoreStackPaneLayer* layerPaneWithID(const QString& paneID) const;
    VXCoreStackPaneLayer* layerPaneOf(const VXCoreStackLayer* layer) const;
    VXCoreStackPaneLayer* layerPaneAt(int row) const { return mPanes.value(row); }
    int layerPaneCount() const { return int(mPanes.size()); }
    TessolPane* wrapperOf(const VXCoreStackPaneLayer* pane) const;

    // Whether the product offers a command (the strip's button and menu
    // entry show), whether it can run now, and running it.
    bool offers(Command command) const;
    bool canRun(Command command) const;
    // 1026 unbound, 1006 when it cannot run now; else the module's answer.
    VXResult run(Command command);
    // Why a command the product offers cannot run now (the module's words,
    // else general ones); empty when it can.
    QString whyOff(Command command) const;

    // The header's context menu: the entries the product offers, each
    // enabled as its command can run when the menu is made, an entry that
    // is off with its reason as its tip (the menu shows tips). The caller
    // owns it; a chosen entry runs its command (on the target layer).
    QMenu* createContextMenu(QWidget* parent = nullptr);
    // Drops: only catalog keys are taken.
    static bool acceptsDrop(const QMimeData* mime);
    // Catalog photos dropped on the row `row` (top first; -1 or past the
    // end: above the top layer) become layers above that row's layer.
    // 1005 for anything but catalog keys (nothing added); an empty key
    // list adds nothing (0); 1026 unbound.
    VXResult dropOnRow(const QMimeData* mime, int row);

public slots:
    // A row dragged from `from` onto `to` (top first): its layer moves
    // there, one undo step.
    VXResult moveLayer(int32_t from, int32_t to);
    // The context menu at `pos` of `source` (runs modally).
    void onShowLayersContextMenu(QWidget* source, const QPoint& pos);
    // A wrapper's header asked for its menu.
    void onHeaderContextMenu(const QPoint& pos);
    // A wrapper dragged in the pane list from `from` to go in front of the
    // pane at `before`.
    void onPaneMoved(int from, int before);
    // Catalog photos dropped on the wrapper at `index`.
    void onDropEventKeys(QDropEvent* event, int index);

private:
    TessolPane* wrapPane(VXCoreStackPaneLayer* pane);
    void connectWrapper(TessolPane* wrapper);
    void disconnectWrapper(TessolPane* wrapper);
    void releasePane(VXCoreStackPaneLayer* pane);
    void setSelectedBorders(int style);
    VXCoreStackPaneBindInfo bindInfo() const;

    IVXCoreStackLayerCommands* mCommands = nullptr;
    QList<VXCoreStackLayer*> mLayers;    // borrowed from the document
    QList<VXCoreStackPaneLayer*> mPanes; // one reference each, top first
    QPointer<TessolPanes> mPaneList;
    IVXModuleCtrlr* mModule = nullptr;
    KMFUndoStack* mUndoStack = nullptr;
    ThumbnailRenderer mRenderer;
    bool mActive = false;
    bool mAttached = false;
    // A blend mode previewed: the layer and its mode from before.
    VXCoreStackLayer* mPreviewLayer = nullptr;
    int mPreviewFrom = 0;
    // While a context menu runs its command may release panes: their
    // wrappers (the menu's header among them) go once it has returned.
    int mMenuDepth = 0;
    QList<QPointer<TessolPane>> mRetired;
};
