#pragma once
// The layers panel's controller: between the panel's layer rows, its
// opacity and blend-mode options and its button strip on one side and the
// module's layer commands (IVXCoreStackLayerCommands, which the edit
// module's controller answers) on the other. It keeps the list of layers
// the panel shows (top layer first), follows the target layer, carries out
// the strip's and the context menu's commands through the module (each one
// undoable step there) and takes catalog photos dropped onto a row.
//
// Until a panel binds it to the module's commands it is disabled: every
// predicate is false and nothing is asked of anyone.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPoint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QMenu;
class QMimeData;
class QWidget;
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
    // The commands of the strip and the context menu.
    enum class Command {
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

    explicit VXCoreStackPaneLayerCtrlr(QObject* parent = nullptr);

    // The panel binds the module's commands (null unbinds); the layer list
    // is read again.
    void bind(IVXCoreStackLayerCommands* commands);
    bool isBound() const { return mCommands != nullptr; }
    IVXCoreStackLayerCommands* commands() const { return mCommands; }
    VXCoreStackDocCtrlr* docCtrlr() const;

    // The layers shown, top first, as the document holds them now.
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

    // Whether the product offers a command (the strip's button and menu
    // entry show), whether it can run now, and running it.
    bool offers(Command command) const;
    bool canRun(Command command) const;
    // 1026 unbound, 1006 when it cannot run now; else the module's answer.
    VXResult run(Command command);

    // The header's context menu: the entries the product offers, each
    // enabled as its command can run when the menu is made. The caller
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

private:
    IVXCoreStackLayerCommands* mCommands = nullptr;
    QList<VXCoreStackLayer*> mLayers; // borrowed from the document
};
