#include "vxcorestackpanelayerctrlr.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolMenus.h"

namespace {
QString ctrlrText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLayerCtrlr", text);
}
} // namespace

VXCoreStackPaneLayerCtrlr::VXCoreStackPaneLayerCtrlr(QObject* parent) : QObject(parent) {}

void VXCoreStackPaneLayerCtrlr::bind(IVXCoreStackLayerCommands* commands) {
    mCommands = commands;
    refreshLayers();
}

VXCoreStackDocCtrlr* VXCoreStackPaneLayerCtrlr::docCtrlr() const {
    return mCommands ? mCommands->layersDocCtrlr() : nullptr;
}

void VXCoreStackPaneLayerCtrlr::refreshLayers() {
    mLayers.clear();
    VXCoreStackDocCtrlr* doc = docCtrlr();
    if (!doc) return;
    // The document counts bottom first; the panel shows the top first.
    for (int32_t i = doc->layerCount() - 1; i >= 0; --i)
        if (VXCoreStackLayer* layer = doc->layerAtIndex(i)) mLayers << layer;
}

VXCoreStackLayer* VXCoreStackPaneLayerCtrlr::layerAt(int row) const {
    return row >= 0 && row < mLayers.size() ? mLayers[row] : nullptr;
}

int VXCoreStackPaneLayerCtrlr::rowOf(const VXCoreStackLayer* layer) const {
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
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    if (p.enabled == visible) return kVXNoErr;
    p.enabled = visible;
    return mCommands->setLayerProperties(layer, p, false);
}

bool VXCoreStackPaneLayerCtrlr::canEditLayerOpacity() const {
    return mCommands && !mLayers.isEmpty() && targetLayer() != nullptr;
}

VXResult VXCoreStackPaneLayerCtrlr::setTargetOpacity(int percent, bool final) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = targetLayer();
    if (!layer) return kVXErrNoTargetLayer;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.opacity = float(std::clamp(percent, 0, 100)) / 100.0f;
    if (p.opacity == layer->opacity() && !final) return kVXNoErr;
    return mCommands->setLayerProperties(layer, p, true);
}

VXResult VXCoreStackPaneLayerCtrlr::setTargetBlendMode(int mode) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = targetLayer();
    if (!layer) return kVXErrNoTargetLayer;
    if (layer->blendMode() == mode) return kVXNoErr;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.blendMode = mode;
    return mCommands->setLayerProperties(layer, p, false);
}

bool VXCoreStackPaneLayerCtrlr::offers(Command command) const {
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

QMenu* VXCoreStackPaneLayerCtrlr::createContextMenu(QWidget* parent) {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), parent);
    struct Entry {
        Command command;
        const char* text;
        bool separatorBefore;
    };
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
        if (!offers(e.command)) continue;
        // A section's separator only below entries.
        if (e.separatorBefore && !menu->actions().isEmpty()) menu->addSeparator();
        QAction* action = menu->addAction(ctrlrText(e.text));
        action->setShortcut(QKeySequence());
        action->setEnabled(canRun(e.command));
        const Command command = e.command;
        connect(action, &QAction::triggered, this, [this, command] {
            const VXResult err = run(command);
            if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        });
    }
    return menu;
}

void VXCoreStackPaneLayerCtrlr::onShowLayersContextMenu(QWidget* source, const QPoint& pos) {
    if (!mCommands) return;
    QMenu* menu = createContextMenu(nullptr);
    menu->exec(source ? source->mapToGlobal(pos) : pos);
    menu->deleteLater();
}

bool VXCoreStackPaneLayerCtrlr::acceptsDrop(const QMimeData* mime) {
    return mime && mime->hasFormat(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId));
}

VXResult VXCoreStackPaneLayerCtrlr::dropOnRow(const QMimeData* mime, int row) {
    if (!acceptsDrop(mime)) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    if (!mCommands) return kVXErrNullObject;
    const QList<VXExploreKey> keys =
        TessolKeyMimeType::parseMimePayload(mime->data(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)));
    if (keys.isEmpty()) return kVXNoErr;
    // Above the row's layer; the document counts bottom first.
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* layer = layerAt(row);
    const int32_t index = doc && layer ? doc->indexOfLayer(layer) : -1;
    return mCommands->addLayersFromKeys(index, keys);
}

VXResult VXCoreStackPaneLayerCtrlr::moveLayer(int32_t from, int32_t to) {
    if (!mCommands) return kVXErrNullObject;
    VXCoreStackLayer* layer = layerAt(from);
    if (!layer) return VX_LOG_EVENT(kVXErrInternal), kVXErrInternal;
    if (to < 0 || to >= mLayers.size()) return VX_LOG_EVENT(kVXErrBadLayerID), kVXErrBadLayerID;
    if (to == from) return kVXNoErr;
    // Rows are top first; the document counts bottom first.
    return mCommands->moveLayer(layer, int32_t(mLayers.size()) - 1 - to);
}

#include "moc_vxcorestackpanelayerctrlr.cpp"
