/*
 * Keeps the layers panel in step with the document and routes its edits to the module's layer
 * commands. refreshLayers rebuilds the row list top first from a document that counts bottom
 * first, and followDocument then releases, creates and reorders the panes to match it. Each pane
 * has one reference held by mPanes and, once shown, a wrapper in the pane list that is found again
 * as the pane's parent. Edits check that the layer is still a row, change a copy of its properties
 * and hand that to the commands. Attaching and detaching change only what the pane list shows,
 * while releasing gives up the panes and their layer references.
 */
#include "vxcorestackpanelayerctrlr.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <new>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpanebindinfo.h"
#include "vxcorestackpanelayer.h"
#include "vxmodulectrlr.h"

namespace {
// The context is spelled out so that texts from the menu's static table are looked up under the
// controller's name.
QString ctrlrText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLayerCtrlr", text);
}
} // namespace

VXCoreStackPaneLayerCtrlr::VXCoreStackPaneLayerCtrlr(QObject* parent) : QObject(parent) {}

VXCoreStackPaneLayerCtrlr::~VXCoreStackPaneLayerCtrlr() {
    // The list is emptied before the panes are released, so a lookup made during the release finds
    // no half-removed pane.
    const QList<VXCoreStackPaneLayer*> panes = std::exchange(mPanes, {});
    for (VXCoreStackPaneLayer* pane : panes)
        releasePane(pane);
}

void VXCoreStackPaneLayerCtrlr::bind(IVXCoreStackLayerCommands* commands) {
    mCommands = commands;
    // With null commands there is no document, so the row list comes out empty and followDocument
    // releases the panes.
    refreshLayers();
}

VXCoreStackDocCtrlr* VXCoreStackPaneLayerCtrlr::docCtrlr() const {
    return mCommands ? mCommands->layersDocCtrlr() : nullptr;
}

void VXCoreStackPaneLayerCtrlr::refreshLayers() {
    // mLayers holds plain pointers. With three layers the rows become document indexes 2, 1, 0,
    // and a null entry from the document is skipped.
    mLayers.clear();
    VXCoreStackDocCtrlr* doc = docCtrlr();
    // The document counts bottom first; the panel shows the top first.
    if (doc)
        for (int32_t i = doc->layerCount() - 1; i >= 0; --i)
            if (VXCoreStackLayer* layer = doc->layerAtIndex(i)) mLayers << layer;
    // The preview holds no reference on its layer, so it is forgotten as soon as the layer leaves
    // the rows. The test compares addresses and doesn't touch the layer.
    if (mPreviewLayer && !mLayers.contains(mPreviewLayer)) mPreviewLayer = nullptr;
    if (VXResult err = followDocument(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

VXCoreStackLayer* VXCoreStackPaneLayerCtrlr::layerAt(int row) const {
    // Rows outside the list give null, which callers such as dropOnRow use to recognise a drop
    // that is not on a layer.
    return row >= 0 && row < mLayers.size() ? mLayers[row] : nullptr;
}

int VXCoreStackPaneLayerCtrlr::rowOf(const VXCoreStackLayer* layer) const {
    // Only addresses are compared, so a pointer to a layer that is gone can be asked about and
    // gives -1.
    if (!layer) return -1;
    for (int i = 0; i < mLayers.size(); ++i)
        if (mLayers[i] == layer) return i;
    return -1;
}

VXCoreStackLayer* VXCoreStackPaneLayerCtrlr::targetLayer() const {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    return doc ? doc->targetLayer() : nullptr;
}

int VXCoreStackPaneLayerCtrlr::targetRow() const {
    return rowOf(targetLayer());
}

VXResult VXCoreStackPaneLayerCtrlr::selectLayer(VXCoreStackLayer* layer) {
    if (!mCommands) return kVXErrNullObject;
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    // The row list decides what may be selected; a layer the panel doesn't show is refused before
    // the commands see it.
    if (rowOf(layer) < 0) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    return mCommands->selectLayer(layer);
}

VXResult VXCoreStackPaneLayerCtrlr::selectRow(int row) {
    return selectLayer(layerAt(row));
}

VXResult VXCoreStackPaneLayerCtrlr::setLayerVisible(VXCoreStackLayer* layer, bool visible) {
    if (!mCommands) return kVXErrNullObject;
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    if (rowOf(layer) < 0) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    // The copy carries the layer's other properties along unchanged, since the command takes the
    // full set.
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    // Asking for the state the layer already has leaves no undo step.
    if (p.enabled == visible) return kVXNoErr;
    p.enabled = visible;
    return mCommands->setLayerProperties(layer, p, false);
}

bool VXCoreStackPaneLayerCtrlr::canEditLayerOpacity() const {
    // Needs at least one row as well as a target.
    return mCommands && !mLayers.isEmpty() && targetLayer() != nullptr;
}

VXResult VXCoreStackPaneLayerCtrlr::setTargetOpacity(int percent, bool final) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = targetLayer();
    if (!layer) return kVXErrNoTargetLayer;
    return setLayerOpacity(layer, percent, final);
}

VXResult VXCoreStackPaneLayerCtrlr::setTargetBlendMode(int mode) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = targetLayer();
    if (!layer) return kVXErrNoTargetLayer;
    return setLayerBlendMode(layer, mode);
}

namespace {
// The layer is one the panel shows: 1026 unbound, 1005 none, 1016 another.
VXResult checkShown(IVXCoreStackLayerCommands* commands, const VXCoreStackPaneLayerCtrlr* ctrlr,
                    const VXCoreStackLayer* layer) {
    if (!commands) return kVXErrNullObject;
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    if (ctrlr->rowOf(layer) < 0) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    return kVXNoErr;
}
} // namespace

VXResult VXCoreStackPaneLayerCtrlr::setLayerOpacity(VXCoreStackLayer* layer, int percent, bool final) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    // 35 gives 0.35, while 150 is limited to 100 and gives 1.0.
    p.opacity = float(std::clamp(percent, 0, 100)) / 100.0f;
    // A drag step that changes nothing is dropped. A final value is sent even when equal, because
    // the drag's last step usually set that same opacity and the final one still has to close it.
    if (p.opacity == layer->opacity() && !final) return kVXNoErr;
    // The last argument is true here, while visibility, blend mode and name pass false: the steps
    // of one opacity drag merge, those other changes don't.
    return mCommands->setLayerProperties(layer, p, true);
}

VXResult VXCoreStackPaneLayerCtrlr::setLayerBlendMode(VXCoreStackLayer* layer, int mode) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    // The step records the mode from before a preview.
    if (mPreviewLayer == layer) endBlendModePreview();
    // Compared after the preview was undone. If a layer in mode 3 previews 7 and then 7 is chosen,
    // it is back at 3 here and a step from 3 to 7 is made. Without the undoing, 7 would equal 7
    // and the choice would be lost.
    if (layer->blendMode() == mode) return kVXNoErr;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.blendMode = mode;
    return mCommands->setLayerProperties(layer, p, false);
}

VXResult VXCoreStackPaneLayerCtrlr::previewLayerBlendMode(VXCoreStackLayer* layer, int mode) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    // One layer is previewed at a time, so moving to another first gives the earlier one its mode
    // back.
    if (mPreviewLayer && mPreviewLayer != layer) endBlendModePreview();
    // The original mode is noted only at the first preview. Going from mode 3 over 5 to 7 keeps 3
    // as the mode to return to.
    if (!mPreviewLayer) {
        mPreviewLayer = layer;
        mPreviewFrom = layer->blendMode();
    }
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.blendMode = mode;
    return mCommands->previewLayerProperties(layer, p);
}

VXResult VXCoreStackPaneLayerCtrlr::endBlendModePreview() {
    // The preview is marked as over before the layer is changed, so a second call does nothing.
    VXCoreStackLayer* layer = std::exchange(mPreviewLayer, nullptr);
    // The order matters: rowOf() compares addresses only, and the layer's mode is read only after
    // it has proved to be a row still. Nothing is sent when the mode is already the original one.
    if (!layer || !mCommands || rowOf(layer) < 0 || layer->blendMode() == mPreviewFrom) return kVXNoErr;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.blendMode = mPreviewFrom;
    return mCommands->previewLayerProperties(layer, p);
}

VXResult VXCoreStackPaneLayerCtrlr::previewLayerOpacity(VXCoreStackLayer* layer, float opacity) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    // Takes a fraction from 0 to 1, unlike setLayerOpacity, which takes percent. It goes through
    // the preview call and makes no undo step.
    p.opacity = std::clamp(opacity, 0.0f, 1.0f);
    return mCommands->previewLayerProperties(layer, p);
}

VXResult VXCoreStackPaneLayerCtrlr::renameLayer(VXCoreStackLayer* layer, const QString& name) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    const QString trimmed = name.trimmed();
    // " Sky " becomes "Sky". An empty result or the name the layer already has counts as success
    // without a step, and the pane shows the old name again.
    if (trimmed.isEmpty() || trimmed == layer->name()) return kVXNoErr;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.name = trimmed;
    return mCommands->setLayerProperties(layer, p, false);
}

VXResult VXCoreStackPaneLayerCtrlr::deleteLayer(VXCoreStackLayer* layer) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    // Checked here because this path doesn't pass through run(), where canRun() would ask the
    // same.
    if (!mCommands->canDeleteLayer()) return kVXErrNoTargetLayer;
    return mCommands->deleteLayer(layer);
}

VXResult VXCoreStackPaneLayerCtrlr::editColorFillOf(VXCoreStackLayer* layer) {
    if (VXResult err = checkShown(mCommands, this, layer)) return err;
    // The colour-fill command takes no layer, so the clicked one has to be selected before the
    // command is tested or run.
    if (VXResult err = selectLayer(layer)) return err;
    return canRun(Command::EditColorFill) ? run(Command::EditColorFill) : kVXErrNoTargetLayer;
}

bool VXCoreStackPaneLayerCtrlr::offers(Command command) const {
    // What is offered decides whether a command appears at all, and canRun() whether it is
    // enabled. Duplicating, deleting and resetting are offered wherever commands are bound.
    if (!mCommands) return false;
    switch (command) {
    case Command::AddFromFiles:
        return mCommands->offersLayersFromFiles();
    case Command::AddColorFill:
    case Command::EditColorFill:
        return mCommands->offersColorFillLayers();
    case Command::Merge:
    case Command::MergeVisible:
    case Command::NewStamped:
        return mCommands->offersLayerMerge();
    case Command::AlignVisible:
        return mCommands->offersLayerAlign();
    case Command::Duplicate:
    case Command::Delete:
    case Command::ResetProperties:
        return true;
    }
    return false;
}

bool VXCoreStackPaneLayerCtrlr::canRun(Command command) const {
    // A command that isn't offered can't be run either, even where its own test would allow it.
    if (!mCommands || !offers(command)) return false;
    switch (command) {
    case Command::AddFromFiles:
        return mCommands->canAddLayersFromFiles();
    case Command::AddColorFill:
        return mCommands->canAddColorFillLayer();
    case Command::EditColorFill:
        return mCommands->canEditColorFill();
    case Command::Duplicate:
        return mCommands->canDuplicateLayer();
    case Command::Delete:
        return mCommands->canDeleteLayer();
    case Command::ResetProperties:
        return mCommands->canResetLayerProperties();
    case Command::Merge:
        return mCommands->canMergeLayer();
    case Command::MergeVisible:
        return mCommands->canMergeVisible();
    case Command::NewStamped:
        return mCommands->canNewStampedLayer();
    case Command::AlignVisible:
        return mCommands->canAlignVisibleLayers();
    }
    return false;
}

VXResult VXCoreStackPaneLayerCtrlr::run(Command command) {
    if (!mCommands) return kVXErrNullObject;
    // Tested again at the time of running, because the document may have changed since the menu
    // entry was enabled.
    if (!canRun(command)) return kVXErrNoTargetLayer;
    switch (command) {
    case Command::AddFromFiles:
        return mCommands->addLayersFromFiles();
    case Command::AddColorFill:
        return mCommands->addColorFillLayer();
    case Command::EditColorFill:
        return mCommands->editColorFill();
    case Command::Duplicate:
        return mCommands->duplicateLayer();
    case Command::Delete:
        // No layer is named, in keeping with the other commands here; deleteLayer() passes a
        // particular one.
        return mCommands->deleteLayer(nullptr);
    case Command::ResetProperties:
        return mCommands->resetLayerProperties();
    case Command::Merge:
        return mCommands->mergeLayer();
    case Command::MergeVisible:
        return mCommands->mergeVisible();
    case Command::NewStamped:
        return mCommands->newStampedLayer();
    case Command::AlignVisible:
        return mCommands->alignVisibleLayers();
    }
    return kVXErrInternal;
}

QString VXCoreStackPaneLayerCtrlr::whyOff(Command command) const {
    // Empty means there is nothing to explain: the command can run, or it isn't in the menu.
    if (!mCommands || !offers(command) || canRun(command)) return QString();
    const QString why = mCommands->whyLayerCommandOff(command);
    // The module's own reason comes first, and the general sentence fills in when it gives none.
    return !why.isEmpty() ? why : ctrlrText("Not possible for the selected layer now");
}

QMenu* VXCoreStackPaneLayerCtrlr::createContextMenu(QWidget* parent) {
    // The menu belongs to the caller, or to the parent when one is given.
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), parent);
    // An entry that is off says why when the pointer rests on it.
    menu->setToolTipsVisible(true);
    struct Entry {
        Command command;
        const char* text;
        bool separatorBefore;
    };
    // The table's order is the menu's order. The texts are kept untranslated and pass through
    // ctrlrText() each time a menu is made.
    static const Entry kEntries[] = {
        {Command::AddFromFiles, "Add Layer from File...", false},
        {Command::AddColorFill, "Add Color Fill Layer...", false},
        {Command::EditColorFill, "Edit Color Fill...", false},
        {Command::Duplicate, "Duplicate Layer", true},
        {Command::Delete, "Delete Layer", false},
        {Command::ResetProperties, "Reset Layer Properties", false},
        {Command::Merge, "Merge Layer", true},
        {Command::MergeVisible, "Merge Visible", false},
        {Command::NewStamped, "New Stamped Layer", false},
        {Command::AlignVisible, "Align Visible Layers", true},
    };
    for (const Entry& e : kEntries) {
        // Left out before the separator is considered, so a section whose first entry isn't
        // offered gets no line of its own.
        if (!offers(e.command)) continue;
        // A section's separator only below entries.
        if (e.separatorBefore && !menu->actions().isEmpty()) menu->addSeparator();
        QAction* action = menu->addAction(ctrlrText(e.text));
        action->setShortcut(QKeySequence());
        action->setEnabled(canRun(e.command));
        if (!action->isEnabled()) action->setToolTip(whyOff(e.command));
        const Command command = e.command;
        connect(action, &QAction::triggered, this, [this, command] {
            const VXResult err = run(command);
            if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        });
    }
    // The target layer's blending options and mask, where it has its own
    // bundle.
    VXCoreStackPaneLayer* target = targetLayerPane();
    if (target && target->blendButton()) {
        if (!menu->actions().isEmpty()) menu->addSeparator();
        QAction* blending = menu->addAction(ctrlrText("Blending Options"));
        blending->setShortcut(QKeySequence());
        // The pane can be released while the menu is open, and the pointer is then null when the
        // entry is chosen.
        const QPointer<VXCoreStackPaneLayer> pane(target);
        connect(blending, &QAction::triggered, this, [pane] {
            if (pane) pane->showBlendingOptions();
        });
    }
    return menu;
}

void VXCoreStackPaneLayerCtrlr::onShowLayersContextMenu(QWidget* source, const QPoint& pos) {
    if (!mCommands) return;
    QMenu* menu = createContextMenu(nullptr);
    // exec() runs its own event loop, in which a chosen command can release the very pane whose
    // header opened the menu. While the depth is above zero releasePane keeps such wrappers in
    // mRetired instead of deleting them. A counter is used because menus can nest, and the
    // outermost one clears the list.
    ++mMenuDepth;
    // Without a source widget the position is taken as a global one.
    menu->exec(source ? source->mapToGlobal(pos) : pos);
    --mMenuDepth;
    menu->deleteLater();
    // Wrappers released meanwhile (Delete Layer) go now that the header
    // that asked for the menu is done with it.
    if (mMenuDepth == 0)
        for (const QPointer<TessolPane>& wrapper : std::exchange(mRetired, {}))
            if (wrapper) wrapper->deleteLater();
}

void VXCoreStackPaneLayerCtrlr::onHeaderContextMenu(const QPoint& pos) {
    // The position is relative to the header that sent the signal, so the sender is needed to map
    // it to the screen.
    onShowLayersContextMenu(qobject_cast<QWidget*>(sender()), pos);
}

bool VXCoreStackPaneLayerCtrlr::acceptsDrop(const QMimeData* mime) {
    return mime && mime->hasFormat(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId));
}

VXResult VXCoreStackPaneLayerCtrlr::dropOnRow(const QMimeData* mime, int row) {
    if (!acceptsDrop(mime)) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    if (!mCommands) return kVXErrNullObject;
    const QList<VXExploreKey> keys =
        TessolKeyMimeType::parseMimePayload(mime->data(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)));
    // A payload of the right type without keys is a drop of nothing, not an error.
    if (keys.isEmpty()) return kVXNoErr;
    // Above the row's layer; the document counts bottom first.
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* layer = layerAt(row);
    // A row without a layer, such as one below the last, passes -1 instead of a place in the
    // document.
    const int32_t index = doc && layer ? doc->indexOfLayer(layer) : -1;
    return mCommands->addLayersFromKeys(index, keys);
}

VXResult VXCoreStackPaneLayerCtrlr::moveLayer(int32_t from, int32_t to) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = layerAt(from);
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    // Both arguments are rows. With four layers, row 0 is document index 3 and row 3 is index 0,
    // so a target outside the rows has no valid index.
    if (to < 0 || to >= mLayers.size()) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    if (to == from) return kVXNoErr;
    // Rows are top first; the document counts bottom first.
    return mCommands->moveLayer(layer, int32_t(mLayers.size()) - 1 - to);
}

void VXCoreStackPaneLayerCtrlr::onPaneMoved(int from, int before) {
    // In front of the pane at `before`: below the pane's own place the
    // pane ends one row higher.
    const int to = before > from ? before - 1 : before;
    // In a list of four, moving pane 0 in front of 3 gives row 2, and moving pane 3 in front of 1
    // gives row 1. Pane 0 dropped at 4 gives row 3, and the limit keeps a larger position at the
    // last row.
    if (VXResult err = moveLayer(from, std::min(to, int(mLayers.size()) - 1)); err && err != kVXErrCancelled)
        VX_LOG_EVENT(err);
}

void VXCoreStackPaneLayerCtrlr::onDropEventKeys(QDropEvent* event, int index) {
    if (!event || !mCommands) return;
    if (VXResult err = dropOnRow(event->mimeData(), index); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// ---- the panes ----

VXCoreStackPaneBindInfo VXCoreStackPaneLayerCtrlr::bindInfo() const {
    // Bundle and stack are left out, since each pane fills in those of its own layer.
    VXCoreStackPaneBindInfo info;
    info.undoStack = mUndoStack;
    info.host = mModule;
    info.markAllDirty = false;
    info.sortOrder = 0;
    info.moveable = true;
    return info;
}

void VXCoreStackPaneLayerCtrlr::setModuleController(IVXModuleCtrlr* module) {
    // The panes shown hear of the module at once; their stacks come back
    // with rebindLayerPanes.
    if (mPaneList)
        for (VXCoreStackPaneLayer* pane : std::as_const(mPanes))
            if (TessolPane* wrapper = wrapperOf(pane); wrapper && mPaneList->indexOfPane(wrapper) >= 0) {
                // Bundle and stack are empty in this info, and the pane's layer isn't touched.
                // rebindLayerPanes has to follow, and it finds the layer through the pane.
                VXCoreStackPaneBindInfo info;
                info.host = module;
                pane->VXCoreStackPane::rebind(info);
            }
    mModule = module;
}

void VXCoreStackPaneLayerCtrlr::setPanes(TessolPanes* panes) {
    // Sets the list without filling it; attachLayerPanes puts the panes in.
    mPaneList = panes;
    if (!panes) return;
    panes->setExpandSelectedPanes(true);
    panes->setSoloPaneEnabled(true);
}

TessolPane* VXCoreStackPaneLayerCtrlr::wrapperOf(const VXCoreStackPaneLayer* pane) const {
    // The wrapper isn't stored anywhere; it is the pane's direct parent. This relies on setBody()
    // making it so and on releasePane() clearing the parent.
    return pane ? qobject_cast<TessolPane*>(pane->parentWidget()) : nullptr;
}

VXCoreStackPaneLayer* VXCoreStackPaneLayerCtrlr::layerPaneOf(const VXCoreStackLayer* layer) const {
    if (!layer) return nullptr;
    for (VXCoreStackPaneLayer* pane : mPanes)
        if (pane->layer() == layer) return pane;
    return nullptr;
}

VXCoreStackPaneLayer* VXCoreStackPaneLayerCtrlr::layerPaneWithID(const QString& paneID) const {
    // An empty ID would match the first pane that has none.
    if (paneID.isEmpty()) return nullptr;
    for (VXCoreStackPaneLayer* pane : mPanes)
        if (pane->paneID() == paneID) return pane;
    return nullptr;
}

VXCoreStackPaneLayer* VXCoreStackPaneLayerCtrlr::targetLayerPane() const {
    // The selection in the list goes before the document's target, so the two may differ for a
    // moment. The target decides when nothing is selected or the selected pane isn't one of these.
    if (mPaneList)
        if (TessolPaneBase* selected = mPaneList->selectedPane())
            if (VXCoreStackPaneLayer* pane = layerPaneWithID(selected->paneID())) return pane;
    return layerPaneOf(targetLayer());
}

void VXCoreStackPaneLayerCtrlr::connectWrapper(TessolPane* wrapper) {
    QWidget* header = wrapper->headerWidget();
    // Without this policy the header wouldn't send the signal connected next.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // wrapPane() calls this again for a wrapper that exists already. Unique connections keep one
    // click from opening two menus and one drop from adding layers twice.
    connect(header, &QWidget::customContextMenuRequested, this,
            &VXCoreStackPaneLayerCtrlr::onHeaderContextMenu, Qt::UniqueConnection);
    connect(wrapper, &TessolPane::dropAtIndex, this, &VXCoreStackPaneLayerCtrlr::onDropEventKeys,
            Qt::UniqueConnection);
    if (wrapper->isMoveable())
        connect(wrapper, &TessolPaneBase::paneMoved, this, &VXCoreStackPaneLayerCtrlr::onPaneMoved,
                Qt::UniqueConnection);
}

void VXCoreStackPaneLayerCtrlr::disconnectWrapper(TessolPane* wrapper) {
    // The drop connection is left in place here, and releasePane() ends it separately.
    disconnect(wrapper->headerWidget(), &QWidget::customContextMenuRequested, this,
               &VXCoreStackPaneLayerCtrlr::onHeaderContextMenu);
    if (wrapper->isMoveable())
        disconnect(wrapper, &TessolPaneBase::paneMoved, this, &VXCoreStackPaneLayerCtrlr::onPaneMoved);
}

TessolPane* VXCoreStackPaneLayerCtrlr::wrapPane(VXCoreStackPaneLayer* pane) {
    // A detached pane keeps its wrapper. Using it again keeps the header that was built, and
    // connectWrapper() restores what detaching cut.
    if (TessolPane* existing = wrapperOf(pane)) {
        connectWrapper(existing);
        return existing;
    }
    auto* wrapper = new TessolPane();
    wrapper->setObjectName(QStringLiteral("layerPane"));
    wrapper->setAcceptableMimeTypes({QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)});
    // The body is set before the header widgets are made, and from here on wrapperOf() finds the
    // wrapper.
    wrapper->setBody(pane);
    if (QWidget* left = pane->createMaskHeaderWidget()) wrapper->setLeftHeaderWidget(left);
    if (QWidget* right = pane->createBlendHeaderWidget()) {
        wrapper->setRightHeaderWidget(right);
        // A layer's blending is the strip's, its delete the strip's and
        // the menu's: the pane's own header buttons stay hidden.
        right->hide();
    }
    wrapper->setPaneStyle(1);
    wrapper->setBorderStyle(kTessolPaneBorderThin);
    wrapper->setSelectedBorderStyle(kTessolPaneBorderTarget);
    wrapper->setSelectable(true);
    // Has to come before connectWrapper(), which listens for moves only on a moveable wrapper.
    wrapper->setMoveable(true);
    pane->setShowHideButtonEnabled(false);
    pane->setHeaderNameEditable(true);
    if (VXCoreStackLayer* layer = pane->layer())
        pane->setHeaderName(layer->name().isEmpty() ? tr("Layer") : layer->name());
    connectWrapper(wrapper);
    return wrapper;
}

void VXCoreStackPaneLayerCtrlr::releasePane(VXCoreStackPaneLayer* pane) {
    if (!pane) return;
    if (TessolPane* wrapper = wrapperOf(pane)) {
        // The signals go first, so that taking the pane out of the list can't start a move or a
        // menu for it.
        disconnectWrapper(wrapper);
        disconnect(wrapper, &TessolPane::dropAtIndex, this, &VXCoreStackPaneLayerCtrlr::onDropEventKeys);
        if (mPaneList) mPaneList->removeControlsWidget(wrapper);
        wrapper->hide();
        // The wrapper would delete its body; the reference decides.
        pane->setParent(nullptr);
        // An open menu may have been started by this wrapper's header, so its deletion waits until
        // the menu has returned.
        if (mMenuDepth > 0)
            mRetired << QPointer<TessolPane>(wrapper);
        else
            wrapper->deleteLater();
    }
    // Unbinding gives up the layer reference even if something else still holds the pane. Release
    // then drops the reference that came with mPanes, so callers must have taken the pane out of
    // that list.
    pane->unbindLayer();
    pane->Release();
}

VXResult VXCoreStackPaneLayerCtrlr::createLayerPanes(VXCoreStackLayer* layer, int index, bool attach) {
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    // A layer has at most one pane; asking again succeeds and changes nothing.
    if (layerPaneOf(layer)) return kVXNoErr;
    auto* pane = new (std::nothrow) VXCoreStackPaneLayer();
    if (!pane) return VX_LOG_EVENT(kVXErrNoMemory), kVXErrNoMemory;
    // The pane joins the list only after a successful set-up. On failure its first reference is
    // dropped, which the list would otherwise have taken over.
    if (VXResult err = pane->setupLayer(this, layer, bindInfo())) {
        pane->Release();
        return err == kVXErrCancelled ? err : (VX_LOG_EVENT(err), err);
    }
    // -1 asks for the layer's own row. A place that doesn't fit is moved to the end: row 5 with
    // two panes becomes 2.
    if (index == -1) index = rowOf(layer);
    if (index < 0 || index > mPanes.size()) index = int(mPanes.size());
    mPanes.insert(index, pane);
    // Unattached panes get no wrapper yet; attachLayerPanes makes it later.
    if (attach && mPaneList) {
        TessolPane* wrapper = wrapPane(pane);
        mPaneList->insertPane(wrapper, index, true);
        pane->setExpanded(false);
        pane->updateLayerThumbnail();
    }
    return kVXNoErr;
}

VXResult VXCoreStackPaneLayerCtrlr::removeLayerPane(VXCoreStackLayer* layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    VXCoreStackPaneLayer* pane = layerPaneOf(layer);
    if (!pane) return kVXNoErr;
    // The position is read while the pane is still in the list, since the neighbours that may
    // become the target are found from it.
    const int at = int(mPanes.indexOf(pane));
    if (TessolPane* wrapper = wrapperOf(pane)) disconnectWrapper(wrapper);
    // The pane below takes the target (else the one above), where it is a
    // layer of the document still.
    VXCoreStackDocCtrlr* doc = docCtrlr();
    // The target is changed only by the active panel while it is on screen; otherwise the
    // document's own choice stands.
    if (mActive && mPaneList && mPaneList->isVisible() && doc) {
        if (at + 1 < mPanes.size()) {
            VXCoreStackLayer* next = mPanes[at + 1]->layer();
            if (next && doc->indexOfLayer(next) >= 0) doc->setTargetLayer(next);
        } else if (mPanes.size() >= 2 && at > 0) {
            if (VXCoreStackLayer* previous = mPanes[at - 1]->layer();
                previous && doc->indexOfLayer(previous) >= 0)
                doc->setTargetLayer(previous);
        }
    }
    mPanes.removeAt(at);
    releasePane(pane);
    return kVXNoErr;
}

VXResult VXCoreStackPaneLayerCtrlr::moveLayerPane(VXCoreStackLayer* layer, int index) {
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    VXCoreStackPaneLayer* pane = layerPaneOf(layer);
    if (!pane) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    const int from = int(mPanes.indexOf(pane));
    const int count = int(mPanes.size());
    // The index means "in front of the pane there", counted before the move. Of four panes, moving
    // 0 to index 3 ends at 2, moving 3 to index 1 ends at 1, and any index from 4 up ends at 3.
    const int to = index >= count ? count - 1 : (from < index ? index - 1 : std::max(0, index));
    if (to != from) mPanes.move(from, to);
    // The pane list is given the unconverted index, because it counts in the same "in front of"
    // way.
    if (TessolPane* wrapper = wrapperOf(pane); wrapper && mPaneList && mPaneList->indexOfPane(wrapper) >= 0)
        mPaneList->movePane(wrapper, index, true);
    return kVXNoErr;
}

void VXCoreStackPaneLayerCtrlr::setSelectedBorders(int style) {
    if (!mPaneList) return;
    if (auto* wrapper = qobject_cast<TessolPane*>(mPaneList->selectedPane())) {
        // Both styles are set, so the border looks the same whether or not the wrapper draws
        // itself as selected.
        wrapper->setBorderStyle(style);
        wrapper->setSelectedBorderStyle(style);
    }
}

void VXCoreStackPaneLayerCtrlr::selectLayerPane(VXCoreStackLayer* layer) {
    VXCoreStackPaneLayer* pane = layerPaneOf(layer);
    TessolPane* wrapper = pane ? wrapperOf(pane) : nullptr;
    // Without a shown pane for the layer the selection stays where it was, but its border no
    // longer marks a target.
    if (!pane || !mPaneList || !wrapper || mPaneList->indexOfPane(wrapper) < 0) {
        setSelectedBorders(kTessolPaneBorderOffTarget);
        return;
    }
    // Done before the new pane is marked, so two panes never look selected together.
    for (VXCoreStackPaneLayer* other : std::as_const(mPanes))
        if (other != pane) other->setSelected(false);
    // The borders of the pane that was selected go back to a row's.
    if (auto* old = qobject_cast<TessolPane*>(mPaneList->selectedPane()); old && old != wrapper) {
        old->setBorderStyle(kTessolPaneBorderThin);
        old->setSelectedBorderStyle(kTessolPaneBorderTarget);
    }
    if (mPaneList->selectedPane() != wrapper) {
        // This follows a choice already made. The list's signals are blocked so that its listeners
        // don't take it for a new choice by the user.
        const QSignalBlocker blocker(mPaneList.data());
        mPaneList->setSelectedPane(wrapper);
    }
    pane->setSelected(true);
    wrapper->setSelectionVisible(true);
    wrapper->setBorderStyle(kTessolPaneBorderTarget);
    wrapper->setSelectedBorderStyle(kTessolPaneBorderTarget);
}

void VXCoreStackPaneLayerCtrlr::markTarget(bool layerIsTarget) {
    if (layerIsTarget) {
        if (VXCoreStackPaneLayer* pane = targetLayerPane()) pane->setSelected(true);
        setSelectedBorders(kTessolPaneBorderTarget);
        return;
    }
    // The borders change while the pane is still the selected one, and the pane's own mark goes
    // after that.
    setSelectedBorders(kTessolPaneBorderOffTarget);
    if (VXCoreStackPaneLayer* pane = targetLayerPane()) pane->setSelected(false);
}

bool VXCoreStackPaneLayerCtrlr::targetsLayer(const VXCoreStackNode* node) {
    // No node at all counts as the layer being the target.
    return !node || node->nodeKind() == kVXCoreStackNodeLayer ||
           node->classID() == QLatin1String(PCModel::kBundleLayer);
}

void VXCoreStackPaneLayerCtrlr::targetBundleChanged(const VXCoreStackNode* node) {
    if (targetsLayer(node)) {
        if (VXCoreStackPaneLayer* pane = targetLayerPane()) pane->setSelected(false);
        return;
    }
    setSelectedBorders(kTessolPaneBorderOffTarget);
}

void VXCoreStackPaneLayerCtrlr::targetNodeChanged(const VXCoreStackNode* node) {
    markTarget(targetsLayer(node));
}

void VXCoreStackPaneLayerCtrlr::ensureSelectedPane() {
    // Fills in a missing selection and leaves an existing one alone. The top row is taken,
    // provided its wrapper is in the list.
    if (!mActive || !mPaneList || !mPaneList->isVisible() || mPanes.isEmpty() || mPaneList->selectedPane())
        return;
    if (TessolPane* wrapper = wrapperOf(mPanes.first()); wrapper && mPaneList->indexOfPane(wrapper) >= 0)
        mPaneList->setSelectedPane(wrapper);
}

void VXCoreStackPaneLayerCtrlr::updateLayerPane(VXCoreStackLayer* layer) {
    if (VXCoreStackPaneLayer* pane = layerPaneOf(layer)) pane->updateFromBundle();
}

void VXCoreStackPaneLayerCtrlr::attachLayerPanes() {
    // Remembered even with no panes yet, so that those followDocument() creates later go straight
    // into the list.
    mAttached = mPaneList != nullptr;
    if (mPanes.isEmpty() || !mPaneList) return;
    VXCoreStackLayer* target = targetLayer();
    TessolPane* first = nullptr;
    TessolPane* chosen = nullptr;
    for (int i = 0; i < mPanes.size(); ++i) {
        VXCoreStackPaneLayer* pane = mPanes[i];
        TessolPane* wrapper = wrapPane(pane);
        if (mPaneList->indexOfPane(wrapper) < 0) {
            mPaneList->insertPane(wrapper, i, false);
            pane->updateLayerThumbnail();
        } else if (mPaneList->indexOfPane(wrapper) != i) {
            // Moving down needs one more, as the list takes the place in front of which the pane
            // goes: from 1 to 3 is asked for as 4.
            mPaneList->movePane(wrapper, i > mPaneList->indexOfPane(wrapper) ? i + 1 : i, false);
        }
        if (!first) first = wrapper;
        if (target && pane->layer() == target) chosen = wrapper;
    }
    // The target's pane is preferred, and the top one stands in when the target has none.
    if (!chosen) chosen = first;
    if (!chosen) return;
    // An inactive panel lists its panes without selecting any.
    if (mActive) {
        if (auto* pane = qobject_cast<VXCoreStackPaneLayer*>(chosen->body()); pane && pane->layer())
            selectLayerPane(pane->layer());
    }
    chosen->setExpanded(false);
}

void VXCoreStackPaneLayerCtrlr::detachLayerPanes() {
    mAttached = false;
    if (!mPaneList) return;
    for (VXCoreStackPaneLayer* pane : std::as_const(mPanes)) {
        // Fixed layers stay listed. For the others only the wrapper leaves the list; the pane and
        // its layer reference remain for the next attachLayerPanes().
        if (pane->layer() && pane->layer()->isFixed()) continue;
        if (TessolPane* wrapper = wrapperOf(pane)) {
            disconnectWrapper(wrapper);
            mPaneList->removeControlsWidget(wrapper);
        }
    }
}

void VXCoreStackPaneLayerCtrlr::releaseLayerPanes() {
    QList<VXCoreStackPaneLayer*> kept;
    // The list is emptied before the loop, so a call made during a release doesn't see panes that
    // are going. Fixed layers' panes are put back afterwards in their old order.
    for (VXCoreStackPaneLayer* pane : std::exchange(mPanes, {})) {
        if (pane->layer() && pane->layer()->isFixed())
            kept << pane;
        else
            releasePane(pane);
    }
    mPanes = kept;
    // The references that kept the previewed layer alive may have just gone, so its pointer is
    // dropped too.
    mPreviewLayer = nullptr;
}

VXResult VXCoreStackPaneLayerCtrlr::rebindLayerPanes() {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    for (VXCoreStackPaneLayer* pane : std::as_const(mPanes)) {
        VXCoreStackLayer* layer = pane->layer();
        // The pane's reference keeps its layer's address from being used for a new layer, so this
        // lookup can't mistake one for the other.
        if (!layer || !doc || doc->indexOfLayer(layer) < 0) {
            // Never bound to a layer the document let go of.
            pane->unbindLayer();
            // The pass ends at the first pane that fails, and the panes after it keep their old
            // binding.
            return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
        }
        if (VXResult err = pane->rebindLayer(layer, bindInfo()))
            return err == kVXErrCancelled ? err : (VX_LOG_EVENT(err), err);
    }
    return kVXNoErr;
}

VXResult VXCoreStackPaneLayerCtrlr::followDocument() {
    // Panes of layers the document no longer holds go (and with them the
    // references that kept those layers).
    // The document chose the new target already (the module's tabs show
    // its stack): nothing is retargeted here.
    for (VXCoreStackPaneLayer* pane : QList<VXCoreStackPaneLayer*>(mPanes))
        if (!pane->layer() || !mLayers.contains(pane->layer())) {
            mPanes.removeAll(pane);
            releasePane(pane);
        }
    // Works from the top down: after each row, the panes up to it are in the same order as the
    // layers. With panes A, B, C and layers C, A, B, row 0 moves C to the front and the other two
    // already fit.
    for (int row = 0; row < mLayers.size(); ++row) {
        VXCoreStackLayer* layer = mLayers[row];
        if (!layerPaneOf(layer)) {
            // A new pane enters the pane list only while the panel is attached.
            if (VXResult err = createLayerPanes(layer, row, mAttached)) return err;
        } else if (mPanes.indexOf(layerPaneOf(layer)) != row) {
            if (VXResult err = moveLayerPane(layer, row > mPanes.indexOf(layerPaneOf(layer)) ? row + 1 : row))
                return err;
        }
        VXCoreStackPaneLayer* pane = layerPaneOf(layer);
        // The layer's own bundle made anew (settings put back): bound again.
        if (layer->layerBundle() && pane->bundle() != layer->layerBundle())
            if (VXResult err = pane->rebindLayer(layer, bindInfo()); err && err != kVXErrCancelled)
                VX_LOG_EVENT(err);
        // Runs for panes that stayed as well, so names and visibility changed elsewhere appear.
        pane->updateFromBundle();
    }
    // Comes last, since the target's pane may have been created or moved by the loop above.
    if (mAttached && mActive) {
        if (VXCoreStackLayer* target = targetLayer())
            selectLayerPane(target);
        else
            ensureSelectedPane();
    }
    return kVXNoErr;
}

void VXCoreStackPaneLayerCtrlr::updateThumbnails() {
    for (VXCoreStackPaneLayer* pane : std::as_const(mPanes)) {
        pane->updateHeaderThumbnail();
        // This call brings the picture; the layer pane's own updateHeaderThumbnail() does nothing.
        pane->updateLayerThumbnail();
    }
}

void VXCoreStackPaneLayerCtrlr::updateLayerThumbnail(VXCoreStackLayer* layer) {
    // A layer without a pane is ignored, null included.
    if (VXCoreStackPaneLayer* pane = layerPaneOf(layer)) {
        pane->updateLayerThumbnail();
        pane->updateHeaderThumbnail();
    }
}

#include "moc_vxcorestackpanelayerctrlr.cpp"
