/*
 * Runs the edit module for one open photo at a time. activate() takes the host and fills its
 * panes, tools and browsers; onDocumentReady() takes a reference to a document and records its
 * settings and layers as the saved state. Edits are undo commands on the target layer's stack or
 * on the document's layers; they report back through stack messages, settingsReplaced() or
 * layersChanged(), which refresh the panes and render through docChanged(). save() compares the
 * document with the recorded state and stores settings or writes a layered photo. deactivate()
 * lets the document and the host's parts go.
 */
#include "pccontroller.h"
#include "commands/pccfdata.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSize>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "commands/pcundocmdalignlayers.h"
#include "commands/pcundocmdapplypreset.h"
#include "commands/pcundocmdmergelayers.h"
#include "commands/pcundocmdsettings.h"
#include "pcalignlayers.h"
#include "pcemitter.h"
#include "pcmergelayers.h"
#include "pcplugin.h"
#include "cxpersona.h"
#include "dppersona.h"
#include "hxpersona.h"
#include "lapersona.h"
#include "rspersona.h"
#include "txpersona.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "pctoolcontroller.h"
#include "pcndprogressprovider.h"
#include "pcupdatethumbnailmgr.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "pcdocloader.h"
#include "VXCoreStackDocSave.h"
#include "sxhostconfig.h"
#include "SXCopyPasteBuffer.h"
#include "pcpresetbrowsermenucontext.h"
#include "pcpresetsettings.h"
#include "sximportpresetcmd.h"
#include "sxsettings.h"
#include "vxassetmodelcategory.h"
#include "vx/framework/IVXNDPluginMenuContext.h"
#include "vx/framework/VXNDUndoCmdSaveSettings.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXDropTargetEventFilter.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolNotify.h"
#include "rssubview.h"

namespace {

using pccfdata::bytesOf;

bool isLayeredPhoto(PCStackDocCtrlr* doc) {
    // The file extension alone decides, in upper or lower case; the number of layers plays no
    // part, so a .vxphoto with one layer counts as layered too.
    return doc && doc->docPath().extension().compare(QLatin1String("vxphoto"), Qt::CaseInsensitive) == 0;
}

// The settings a layer's stack archives, as a short digest (empty when the
// stack has none or cannot archive them).
QString stackSettingsDigest(VXCoreStackCtrlr* stack) {
    CFDataRef data = nullptr;
    // createArchive() answers non-zero on failure, and may have set `data` all the same, which is
    // why the failing branch releases it. On success `held` takes over the reference.
    if (!stack || stack->createArchive(nullptr, data) || !data) {
        if (data) CFRelease(data);
        return {};
    }
    const CFRef<CFDataRef> held(data);
    return QString::fromLatin1(QCryptographicHash::hash(bytesOf(data), QCryptographicHash::Sha1).toHex());
}

// What the layers are: each one's identity, name, visibility, opacity and
// blend mode, bottom first. A layered photo keeps every layer's settings
// in its file, so there they are part of what the layers are: an edit of
// any layer is saved into the layered photo, not as settings of whichever
// layer happens to be the target.
QString layerSignature(PCStackDocCtrlr* doc) {
    // The text is only compared as a whole with an earlier signature; nothing takes it apart
    // again. A layer's address stands for its identity, so a signature means something only while
    // this document is open. Undoing a command that puts the same layer objects back with the same
    // properties gives the earlier text again, and the photo then counts as unchanged.
    QStringList parts;
    // The canvas and the layers' places are the document's as much as the
    // layers are: a canvas change is saved as a layered photo.
    if (doc) {
        const VXRectF canvas = doc->canvasRectAt100();
        parts
            << QStringLiteral("%1,%2,%3,%4").arg(canvas.x).arg(canvas.y).arg(canvas.width).arg(canvas.height);
    }
    if (doc)
        for (int32_t i = 0; i < doc->layerCount(); ++i)
            if (VXCoreStackLayer* l = doc->layerAtIndex(i))
                parts << QStringLiteral("%1/%2/%3/%4/%5/%6,%7/%8,%9,%10,%11,%12,%13,%14")
                                 .arg(reinterpret_cast<quintptr>(l))
                                 .arg(l->name())
                                 .arg(l->enabled())
                                 .arg(double(l->opacity()))
                                 .arg(l->blendMode())
                                 .arg(l->originX())
                                 .arg(l->originY())
                                 .arg(l->layerTransform().scaleX)
                                 .arg(l->layerTransform().scaleY)
                                 .arg(l->layerTransform().rotation)
                                 .arg(int(l->layerTransform().flipH))
                                 .arg(int(l->layerTransform().flipV))
                                 .arg(l->layerTransform().dx)
                                 .arg(l->layerTransform().dy)
                             // Retouched pixels are kept as a layered photo.
                             + QStringLiteral("/%1").arg(
                                   l->imageStackCtrlr() ? l->imageStackCtrlr()->retouchRevision() : 0);
    // This is what sends an edit down one of two ways in save(). In an ordinary photo a changed
    // slider leaves the signature as it was, and the settings are stored alone. In a .vxphoto the
    // same slider changes a digest, hasLayerChanges() answers true, and the file is written anew.
    if (isLayeredPhoto(doc))
        for (int32_t i = 0; i < doc->layerCount(); ++i)
            if (VXCoreStackLayer* l = doc->layerAtIndex(i))
                parts << stackSettingsDigest(l->imageStackCtrlr());
    return parts.join('|');
}

} // namespace

PCController::PCController(KMFUndoStack* undoStack, QObject* parent)
    : QObject(parent), mUndoStack(undoStack), mView(new PCView(this)), mEmitter(new PCEmitter()) {
    // Zoomed in past the render's pixels: render again at the new scale.
    connect(mView, &PCView::needsSharperRender, this, [this] {
        if (!mDocCtrlr || mLoading) return;
        // The factor keeps rounding from starting a render. After a render at scale 0.5 the limit
        // is 0.5005: a wanted scale of 0.5004 renders nothing, 0.51 does. Zooming out asks for
        // less than is there and renders nothing either.
        if (mView->renderScale(mDocCtrlr) > mView->renderedScale() * 1.001f) docChanged(false);
    });
    describeShortcutCommands();
}

PCController::~PCController() {
    // The host may be gone already: the personas arrange nothing more.
    for (auto& [id, persona] : mPersonas)
        persona->setHost(nullptr);
    // Must run before the personas are released: it looks the current one up in mPersonas and
    // hides it.
    deactivate();
    for (auto& [id, persona] : mPersonas)
        persona->Release();
    mPersonas.clear();
    if (mPalette) mPalette->Release();
    if (mEmitter) mEmitter->Release();
}

IVXModuleToolCtrlr* PCController::toolController() {
    return mPalette;
}

// May be called on each activation. The tools are made once and kept, the buttons go into the
// host's well once, and a call without a host makes the tools and leaves the buttons for a later
// call.
void PCController::addPaletteTools() {
    if (!mPalette) {
        mPalette = new PCToolController;
        mPalette->initialize(this);
        mPalette->createTools();
    }
    if (mPaletteInWell || !mHost) return;
    mPaletteInWell = true;
    // The groups whose tools exist, in the well's order; a nested group
    // shows its last-used member.
    const struct {
        const char* list;
        const char* label;
        bool nested;
    } groups[] = {{"Crop", QT_TRANSLATE_NOOP("PCController", "Crop"), false},
                  {"Transform", QT_TRANSLATE_NOOP("PCController", "Transform"), false},
                  {"Local", QT_TRANSLATE_NOOP("PCController", "Local"), true},
                  {"Mask", QT_TRANSLATE_NOOP("PCController", "Mask"), true},
                  {"Refine", QT_TRANSLATE_NOOP("PCController", "Refine"), true},
                  {"Retouch", QT_TRANSLATE_NOOP("PCController", "Retouch"), true},
                  {"Faces", QT_TRANSLATE_NOOP("PCController", "Faces"), false},
                  {"Text", QT_TRANSLATE_NOOP("PCController", "Text"), false},
                  {"View", QT_TRANSLATE_NOOP("PCController", "View"), false}};
    // A group the palette has no list for, or whose pairs hold no tool, is left out, so the well
    // gets no empty group. A nested group that ends up with a single button goes in as a plain
    // one, since there is nothing to choose from.
    for (const auto& group : groups) {
        auto found = mPalette->toolLists().find(QString::fromLatin1(group.list));
        if (found == mPalette->toolLists().end()) continue;
        KMFToolButtonList buttons;
        for (const PCToolButtonPair& pair : found->second)
            if (pair.first) buttons.append({pair.first, pair.second});
        if (buttons.isEmpty()) continue;
        const QString label = QCoreApplication::translate("PCController", group.label);
        if (group.nested && buttons.size() > 1)
            mHost->addNestedToolButton(buttons, label);
        else
            mHost->addToolButtons(buttons, label);
    }
}

// Each operation is logged once per process, whichever controller asks, while the answer is the
// same each time. The set and its lock are static for that reason, and `operation` is the key, so
// two callers that pass the same text share one log line.
VXResult PCController::notBuilt(const char* operation) const {
    static std::mutex lock;
    static QSet<QByteArray> told;
    std::lock_guard<std::mutex> guard(lock);
    if (!told.contains(operation)) {
        told.insert(operation);
        VXLogWithParams(kVXLogInfo, "PCController", kVXErrNotSupported, "%s is not available in this build",
                        operation);
    }
    return kVXErrNotSupported;
}

QObject* PCController::emitter() {
    return mEmitter;
}

QObject* PCController::view() {
    return mView;
}

void PCController::setTargetBundle(VXCoreStackBundle* bundle) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!stack) return;
    const bool changed = stack->targetBundle() != bundle;
    PCViewLayers* layers = mView ? mView->layersPanel() : nullptr;
    // The panel hears of the change while the old filter is still the target, so it can finish
    // with that one. After the switch the target is read from the stack again rather than taken
    // from `bundle`, so the panel gets what the stack really holds.
    if (changed && layers) layers->aboutToChangeTarget(stack->targetBundle());
    // The switch is passed to the palette as a function, so that a mask tool can end its work on
    // the old target before the new one is set. Without a change of target, or without a palette,
    // there is no such work and it runs directly.
    const auto retarget = [stack, bundle] { stack->setTargetBundle(bundle); };
    if (changed && mPalette)
        mPalette->retargetMaskTool(PCToolController::takesQuickMask(bundle), retarget);
    else
        retarget();
    // The layer's frame: its accent while the layer itself is the target,
    // dimmed while a filter of it is.
    if (layers) layers->targetNodeChanged(stack->targetBundle());
    // The mask shown is the target's.
    if (changed && isShowMaskEnabled()) docChanged(false);
    // The mask tools write the targeted filter's mask: their palette
    // buttons are there while a filter that takes a mask is targeted, and
    // the one in use gives way to pan and zoom when the target goes.
    announceMaskTarget(bundle);
}

void PCController::announceMaskTarget(VXCoreStackBundle* bundle) {
    // Called after each batch of stack messages, so the same target again sends no signals. The
    // flag is needed beside the pointer: the first call with no filter targeted would otherwise
    // match the null the pointer starts from and leave the buttons as they were.
    if (mMaskToolsAnnounced && mMaskToolsTarget == bundle) return;
    mMaskToolsAnnounced = true;
    mMaskToolsTarget = bundle;
    if (mEmitter) {
        const bool masks = PCToolController::takesQuickMask(bundle);
        emit mEmitter->enableMaskBrushTool(masks);
        emit mEmitter->enableChiselBrushTool(masks);
        emit mEmitter->enableBlurBrushTool(masks);
        emit mEmitter->enableMaskBugTool(masks);
        emit mEmitter->enableRefineBrushTool(masks);
        emit mEmitter->enableQuickMaskTool(masks);
        emit mEmitter->enableLineMaskTool(masks);
    }
}

VXResult PCController::copySettings() {
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    if (!buffer) return VX_LOG_EVENT(kVXErrNoMemory);
    if (!mDocCtrlr) return kVXErrNullObject;
    // The copy is the same kind of archive that the saved state is compared with, so
    // pasteArchive() can load it as a document of its own, also after another photo has been
    // opened.
    const CFRef<CFDataRef> archive = currentArchive();
    if (!archive) return VX_LOG_EVENT(kVXErrNullObject);
    buffer->setData(archive.get());
    return kVXNoErr;
}

VXResult PCController::savePreset() {
    PCStackCtrlr* stack = targetStack();
    VXNDService* service = VXNDService::sharedInstance();
    if (!mHost || !stack || !service) return kVXNoErr; // nothing to save from
    VXCoreStackPresetSettingModel settingsModel;
    // The model is filled from the target layer's stack before the dialog opens and is then asked
    // for the archive, so the choices the user made in the dialog decide what goes into the
    // preset.
    settingsModel.load(stack);
    VXAssetModelCategory categories;
    categories.reload();
    PCSavePresetDialog dialog(TessolApplication::dialogParent());
    dialog.setCategoryModel(&categories);
    SXSettings* appSettings = SXSettings::sharedInstance();
    const VXExploreKey lastCategory = appSettings ? appSettings->photoSettingsSaveCategory() : VXExploreKey();
    if (lastCategory.isValid()) dialog.setSelectedCategory(lastCategory.value());
    if (dialog.run(&settingsModel) != QDialog::Accepted) return kVXErrCancelled;
    if (appSettings) appSettings->setPhotoSettingsSaveCategory(VXExploreKey(dialog.categoryUUID()));
    QByteArray archive;
    if (VXResult err = settingsModel.createArchive(stack, &archive)) return err;
    auto* cmd = new VXNDUndoCmdSaveSettings(dialog.presetName(), {VXQtStringFromCF(kVXKMFPluginIDProcess)},
                                            VXNDServiceUUID(dialog.categoryUUID()), archive,
                                            VXNDServiceUUID(dialog.presetUUID()));
    // Without an undo stack the command is run once here, and its own result is read before it is
    // deleted. With one, the stack owns the command from the push on.
    if (!undoStack()) {
        cmd->redo();
        const VXResult err = cmd->result();
        delete cmd;
        return err;
    }
    undoStack()->push(cmd);
    mLastSavedPreset = dialog.presetName();
    return kVXNoErr;
}

// An empty id means the preset selected in the Presets browser. The service hands out a copy; its
// data is replaced and the copy is saved under the identity it has, so a cancelled dialog or a
// failed archive leaves the stored preset as it was. No undo step is made for this.
VXResult PCController::updatePreset(const QString& presetIdIn) {
    QString presetId = presetIdIn;
    if (presetId.isEmpty())
        if (IVXPresetBrowser* browser = presetBrowser()) presetId = browser->selectedPresetId();
    if (presetId.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound); // no preset to update
    PCStackCtrlr* stack = targetStack();
    VXNDService* service = VXNDService::sharedInstance();
    if (!stack || mLoading || !mDocumentEnabled) return kVXErrNullObject;
    if (!service) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXNDPresetOwner preset;
    if (VXResult err = service->getPresetCopy(presetId, preset.out()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!preset) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackPresetSettingModel settingsModel;
    settingsModel.load(stack);
    PCUpdatePresetDialog dialog(TessolApplication::dialogParent());
    dialog.setPresetName(preset.get()->name());
    if (dialog.run(&settingsModel) != QDialog::Accepted) return kVXErrCancelled;
    QByteArray archive;
    if (VXResult err = settingsModel.createArchive(stack, &archive))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    preset.get()->setData(archive);
    if (VXResult err = service->savePreset(preset.get(), true, QString()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

void PCController::resetFiltersBrowser() {
    if (IVXPresetBrowser* browser = mHost ? mHost->filterBrowser() : nullptr)
        browser->showTopLevelCategories();
}

bool PCController::showFilterCategory(const QString& name) {
    IVXPresetBrowser* browser = mHost ? mHost->filterBrowser() : nullptr;
    return browser && !name.isEmpty() && browser->showCategoryNamed(name);
}

VXResult PCController::importPresets() {
    std::function<void()> showLog;
    if (mHost) showLog = [host = mHost] { host->showLogFile(); };
    return SXImportPresetCmd::importChosenFiles(SXImportPresetCmd::kModeBoth, std::move(showLog));
}

namespace {

// The reset kind of each tab's group.
int32_t resetKindForGroup(const QString& groupClassID) {
    // The numbers are the kinds that resetSettings() and resetKind() take. A group that is not
    // listed gives 0, which resetPersonaSettings() takes as nothing to reset.
    const struct {
        const char* group;
        int32_t kind;
    } kinds[] = {
        {PCModel::kGroupDevelop, 2},  {PCModel::kGroupEffects, 3}, {PCModel::kGroupAdjustment, 5},
        {PCModel::kGroupPortrait, 6}, {PCModel::kGroupText, 8},    {PCModel::kGroupSky, 11},
    };
    for (const auto& k : kinds)
        if (groupClassID == QLatin1String(k.group)) return k.kind;
    return 0;
}

} // namespace

void PCController::resetPersonaSettings() {
    // The tab shown (its Reset was clicked), else the current persona's.
    const QString shown = mView ? mView->selectedTab() : QString();
    // The conditional picks which test is used: by name when a tab is shown, by persona otherwise.
    // The first match ends the search even if its group has no reset kind, so one click resets one
    // tab at most.
    for (const PCView::Tab& tab : PCView::tabs())
        if (shown.isEmpty() ? tab.personaId == mPersonaId : tab.name == shown) {
            if (const int32_t kind = resetKindForGroup(tab.groupId))
                resetKind(kind, tr("Reset %1 Settings").arg(tab.name));
            return;
        }
}

void PCController::resetLocalAdjustments() {
    resetKind(5, tr("Reset Local Adjustments"));
}

bool PCController::holdsKind(PCStackCtrlr* stack, int32_t kind) {
    if (!stack) return false;
    // The crop shares the develop group with the develop settings: only a
    // frame, a straightening or a turn of its own counts.
    constexpr int32_t kCrop = 7;
    if (kind == kCrop) {
        const VXCoreStackBundleCrop* crop = stack->cropBundle();
        return crop && !crop->isDefault();
    }
    // Part 0 stands for a kind the command does not know; it must be caught here, because an empty
    // list of groups would make holdsSettings() look through the whole stack.
    const int32_t part = PCUndoCmdResetPhotoSettings::partForKind(kind);
    return part != 0 && holdsSettings(stack, PCStackDocCtrlr::groupIDsForPart(part));
}

// An empty list of groups means every group. Examples: a develop bundle that is switched off and
// has no mask does not count, but the same bundle with a mask does, on or off. An effect the user
// added counts even while switched off, since a reset would still take it away.
bool PCController::holdsSettings(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs) {
    if (!stack) return false;
    for (int32_t g = 0; g < stack->groupCount(); ++g) {
        VXCoreStackGroup* group = stack->groupAtIndex(g);
        if (!group || (!groupClassIDs.isEmpty() && !groupClassIDs.contains(group->classID()))) continue;
        // A fixed bundle (the develop tab's) holds settings once it is on
        // or masked, a layer's own bundle once it limits or hides any of
        // the layer; any other bundle always.
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* bundle = group->bundleAtIndex(i)) {
                if (auto* layer = dynamic_cast<VXCoreStackBundleLayer*>(bundle)) {
                    if (layer->limitsAnything() || layer->masksAnything()) return true;
                    continue;
                }
                if (!bundle->isFixed() || bundle->enabled() || bundle->maskGroup()) return true;
            }
    }
    return false;
}

// The order matters. The layer and develop bundles are put in place first, then the listener moves
// to the stack that is now the target, then the panes and layers are built from it, and the tools
// and the render come last. Panes built earlier would be bound to bundles the document no longer
// uses.
void PCController::settingsReplaced() {
    // The stack's groups may be new objects (a paste loads the stack anew,
    // an undo puts the earlier ones back): the panes and tools bind to
    // what the stack holds now, and the develop tab's bundles are there.
    PCView::prepareLayerBundles(mDocCtrlr);
    PCView::prepareStack(targetStack());
    listenToStack(targetStack());
    if (mView) {
        mView->rebuildPanes();
        // The layer panes bind the layer's bundle the stack holds now.
        mView->rebuildLayers();
    }
    if (mPalette) mPalette->updateToolTargets();
    docChanged(false);
}

void PCController::pushOnOpenPhoto(PCUndoCmdPhotoSettings* cmd) {
    // The command can stay on the undo stack longer than this controller lives, so its callback
    // holds a guarded pointer and does nothing once the controller is gone. A target layer that is
    // not found gives index -1, which becomes layer 0.
    cmd->setDocument(mDocCtrlr, std::max(0, mDocCtrlr->indexOfLayer(mDocCtrlr->targetLayer())),
                     [self = QPointer<PCController>(this)] {
                         if (self) self->settingsReplaced();
                     });
    pushOrRun(cmd);
}

// Refuses before a command is made: no usable photo, an unknown kind, or nothing of that kind to
// take away. The last is a success without a step, so resetting a clean photo adds nothing to the
// history. An empty `text` keeps the command's own name.
VXResult PCController::resetKind(int32_t kind, const QString& text) {
    PCStackCtrlr* stack = targetStack();
    if (!stack || mLoading || !mDocumentEnabled) return kVXErrNullObject;
    if (PCUndoCmdResetPhotoSettings::partForKind(kind) == 0) return kVXErrBadArgument;
    if (!holdsKind(stack, kind)) return kVXNoErr; // nothing to reset
    auto* cmd = new PCUndoCmdResetPhotoSettings(kind, {});
    if (!text.isEmpty()) cmd->setText(text);
    // The push runs the command, and without an undo stack the command is deleted as well. Its
    // result is therefore read from the class and not from `cmd`, and it has to be read before
    // another settings command runs.
    pushOnOpenPhoto(cmd);
    // (The crop tool in use follows the document's crop from the step.)
    return PCUndoCmdPhotoSettings::lastResult();
}

VXResult PCController::resetAllSettings() {
    return resetKind(1, tr("Reset All Settings"));
}

bool PCController::canPasteSettings() const {
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    return buffer && buffer->hasData() && targetStack() && !mLoading && mDocumentEnabled;
}

VXResult PCController::pasteSettings(bool withDialog) {
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    if (!buffer) return VX_LOG_EVENT(kVXErrNoMemory);
    CFRef<CFDataRef> data(buffer->data());
    if (!data) return kVXErrNotFound; // nothing copied
    return pasteArchive(bytesOf(data.get()), withDialog, tr("Paste Settings"));
}

VXResult PCController::pastePreviousSettings(bool withDialog) {
    SXSettings* settings = SXSettings::sharedInstance();
    const QString name = settings ? settings->lastPhotoSetting() : QString();
    VXNDService* service = VXNDService::sharedInstance();
    if (name.isEmpty() || !service) return kVXErrNotFound; // no previous edit
    VXNDPresetWrapper* preset = nullptr;
    if (VXResult err = service->getPresetCopy(name, &preset)) return err;
    if (!preset) return kVXErrNotFound;
    // The owner takes the preset over right after the null check and keeps it until pasteArchive()
    // has returned, so its data stays readable and each way out releases it.
    VXNDPresetOwner owner(preset);
    return pasteArchive(preset->data(), withDialog, tr("Paste Settings from Previous Edit"));
}

VXResult PCController::choosePasteGroups(PCStackCtrlr* from, QStringList* groups, bool* replace) {
    VXCoreStackPresetSettingModel model;
    model.load(from);
    PCPasteSettingsDialog dialog(TessolApplication::dialogParent());
    if (dialog.run(&model) != QDialog::Accepted) return kVXErrCancelled;
    *groups = model.checkedGroups();
    // Accepting the dialog with nothing ticked counts as cancelling. It has to: the callers use an
    // empty list for a paste without a choice of groups, and passing one on from here would turn
    // "nothing" into that.
    if (groups->isEmpty()) return kVXErrCancelled;
    *replace = dialog.replaceSettings();
    return kVXNoErr;
}

VXResult PCController::pasteArchive(const QByteArray& archive, bool withDialog, const QString& text) {
    PCStackCtrlr* stack = targetStack();
    if (!stack || mLoading || !mDocumentEnabled) return kVXErrNullObject;
    // The copy is outside input: settings that cannot be read change
    // nothing.
    PCStackDocCtrlrOwner pasted(new PCStackDocCtrlr());
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    if (VXResult err = pasted.get()->loadArchive(data.get())) return VX_LOG_EVENT(err);
    PCStackCtrlr* from = pasted.get()->targetPCStackCtrlr();
    if (!from) return VX_LOG_EVENT(kVXErrUnreadable);
    // Without the dialog both stay as they are here: no list of groups, and `replace` false, so
    // the command gets true for its second argument. With the dialog the user's choice sets both.
    QStringList groups;
    bool replace = false;
    if (withDialog)
        if (VXResult err = choosePasteGroups(from, &groups, &replace)) return err;
    // The open photo only: its settings are stored when it is left.
    auto* cmd = new PCUndoCmdPaste(archive, !replace, groups, {});
    cmd->setText(text);
    pushOnOpenPhoto(cmd);
    return PCUndoCmdPhotoSettings::lastResult();
}

namespace {

// The photos selected in the filmstrip other than the open one.
QList<VXExploreKey> otherSelectedPhotos(KMFHost* host, const VXExploreKey& open) {
    // The open photo is left out twice, by the plugin's key and by the strip's current key,
    // because the two can differ. With A open and the selection A, B, B, C the answer is B, C in
    // the strip's order. A strip that is missing or not available gives an empty list, which
    // switches the sync commands off.
    KMFFilmstrip* strip = host ? host->filmstrip() : nullptr;
    if (!strip || !strip->isAvailable()) return {};
    QList<VXExploreKey> selected;
    const VXExploreKey current = strip->currentKey(&selected);
    QList<VXExploreKey> others;
    for (const VXExploreKey& key : std::as_const(selected))
        if (key.isValid() && key != open && key != current && !others.contains(key)) others << key;
    return others;
}

} // namespace

bool PCController::canSyncSettings() const {
    PCStackCtrlr* stack = targetStack();
    if (!stack || mLoading || !mDocumentEnabled) return false;
    return !otherSelectedPhotos(mHost, mPlugin ? mPlugin->docKey() : VXExploreKey()).isEmpty();
}

// With `all` there is no dialog: every group is sent and the photos' settings are replaced.
// Otherwise the dialog lists what the open photo's target layer holds, and cancelling it ends the
// command before any photo is looked up.
VXResult PCController::syncSettings(bool all) {
    PCStackCtrlr* stack = targetStack();
    if (!stack || mLoading || !mDocumentEnabled) return kVXErrNullObject;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const QList<VXExploreKey> others =
        otherSelectedPhotos(mHost, mPlugin ? mPlugin->docKey() : VXExploreKey());
    if (!catalog || others.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
    QStringList groups;
    bool replace = all;
    if (!all)
        if (VXResult err = choosePasteGroups(stack, &groups, &replace)) return err;
    QStringList guids;
    QList<VXExploreKey> keys;
    // A photo whose GUID cannot be found is logged and left out, and the others are still synced.
    // `guids` and `keys` are filled together, so the refresh touches exactly the photos the
    // command is given. Three photos with one unknown to the catalog give two in both lists; only
    // when none is left does the command fail.
    for (const VXExploreKey& key : others) {
        QString guid;
        if (VXResult err = catalog->guidForKey(key, &guid); err || guid.isEmpty()) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err ? err : kVXErrNotFound);
            continue;
        }
        guids << guid;
        keys << key;
    }
    if (guids.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    const QByteArray archive = settingsArchive();
    if (archive.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
    // The grid and the filmstrip show the photos with their new settings
    // once the command has run (and again after an undo or redo).
    QPointer<PCController> self(this);
    // The command keeps this function for later undo and redo. It therefore holds its own copy of
    // the keys and a guarded pointer to the controller, and it asks for the preview service and
    // the filmstrip afresh each time, since the host may have changed by then.
    auto refresh = [self, keys] {
        if (!self) return;
        VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
        KMFFilmstrip* strip = self->mHost ? self->mHost->filmstrip() : nullptr;
        for (const VXExploreKey& key : keys) {
            if (previews) previews->invalidate(key);
            if (strip) strip->refreshThumbnail(key);
        }
    };
    auto* cmd = new PCUndoCmdPaste(archive, !replace, groups, guids, refresh);
    cmd->setText(tr("Sync Settings"));
    // Pushed without setDocument(): the command works on the photos named by GUID, and the open
    // photo, where the settings come from, is not among them.
    pushOrRun(cmd);
    const VXResult err = PCUndoCmdPhotoSettings::lastResult();
    if (err != kVXNoErr && err != kVXErrCancelled)
        TessolMessageBox::warning(TessolApplication::dialogParent(), tr("Sync Settings"),
                                  tr("The settings of the selected photos could not be changed."));
    return err;
}

// Fills in the states the caller has put into the map; the map itself neither grows nor shrinks.
// whyOff is set whether or not the item is on, so it matters only together with `enabled`. While a
// photo opens, each reason becomes the same text about opening.
void PCController::menuItemStates(VXNDMenuItemStates& states) {
    PCStackCtrlr* stack = targetStack();
    const bool usable = stack && mDocumentEnabled && !mLoading;
    auto holds = [stack](const QStringList& groups) { return holdsSettings(stack, groups); };
    const bool anything = usable && holds({});
    // Why an item is off: the photo still opening, else what it lacks.
    const QString opening = tr("The photo is still opening");
    const auto why = [usable, &opening](const QString& reason) { return usable ? reason : opening; };
    const QString unedited = why(tr("The photo has no settings yet: edit it first"));
    for (auto it = states.begin(); it != states.end(); ++it) {
        VXNDMenuItemState* state = it.value();
        if (!state) continue;
        bool enabled = false;
        switch (it.key()) {
        case IVXNDPluginMenuContext::kItemResetAll:
            enabled = anything;
            state->whyOff = unedited;
            // In a photo of several layers the command reaches the target layer only, so the item
            // is named after the layer. With one layer the text is left empty.
            state->text = mDocCtrlr && mDocCtrlr->layerCount() > 1 ? tr("Reset Layer") : QString();
            break;
        case IVXNDPluginMenuContext::kItemResetDevelop:
            enabled = usable && holds({QString::fromLatin1(PCModel::kGroupDevelop)});
            state->whyOff = why(tr("The photo has no Develop settings to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetEffects:
            enabled = usable && holds({QString::fromLatin1(PCModel::kGroupEffects)});
            state->whyOff = why(tr("The photo has no effects to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetSky:
            enabled = usable && holds({QString::fromLatin1(PCModel::kGroupSky)});
            state->whyOff = why(tr("The photo has no sky settings to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetPortrait:
            enabled = usable && holds({QString::fromLatin1(PCModel::kGroupPortrait)});
            state->whyOff = why(tr("The photo has no portrait settings to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetLocalAdjustments:
            enabled = usable && holds({QString::fromLatin1(PCModel::kGroupAdjustment)});
            state->whyOff = why(tr("The photo has no local adjustments to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetRetouching:
            // Retouching, crop and text are asked by kind. The crop needs that: it sits in the
            // same group as the develop settings, so a test by group would offer to reset a crop
            // whenever a develop setting is on.
            enabled = usable && holdsKind(stack, 4);
            state->whyOff = why(tr("The photo has no retouching strokes to reset"));
            break;
        case IVXNDPluginMenuContext::kItemResetCrop:
            enabled = usable && holdsKind(stack, 7);
            state->whyOff = why(tr("The photo is not cropped, straightened or turned"));
            break;
        case IVXNDPluginMenuContext::kItemResetText:
            enabled = usable && holdsKind(stack, 8);
            state->whyOff = why(tr("The photo has no text to reset"));
            break;
        case IVXNDPluginMenuContext::kItemCopySettings:
        case IVXNDPluginMenuContext::kItemSaveAsPreset:
            enabled = anything;
            state->whyOff = unedited;
            break;
        case IVXNDPluginMenuContext::kItemPasteSettings:
            enabled = usable && canPasteSettings();
            state->whyOff = why(tr("No settings have been copied yet: choose Copy Settings first"));
            break;
        case IVXNDPluginMenuContext::kItemSyncSettings:
        case IVXNDPluginMenuContext::kItemSyncAllSettings:
            enabled = usable && canSyncSettings();
            state->whyOff = why(tr("Select the other photos to sync in the filmstrip first"));
            break;
        case IVXNDPluginMenuContext::kItemUpdatePreset: {
            // Two things are needed, settings to store and a preset selected to store them in.
            // When both are missing the reason given is the photo's, as that is the first thing to
            // mend.
            IVXPresetBrowser* browser = presetBrowser();
            enabled = anything && browser && !browser->selectedPresetId().isEmpty();
            state->whyOff =
                !anything ? unedited : why(tr("Select the preset to update in the Presets tab first"));
            break;
        }
        case IVXNDPluginMenuContext::kItemPasteFromPrevious: {
            SXSettings* settings = SXSettings::sharedInstance();
            const QString name = settings ? settings->lastPhotoSetting() : QString();
            VXNDService* service = VXNDService::sharedInstance();
            VXNDPresetWrapper* preset = nullptr;
            // The preset is fetched only to learn that it still exists, since the name kept in the
            // settings can outlive it, and the copy is released at once. The tests are in order of
            // cost: the service is not asked when the photo is not usable or no name is stored.
            if (usable && !name.isEmpty() && service && service->getPresetCopy(name, &preset) == kVXNoErr &&
                preset) {
                enabled = true;
                preset->Release();
            }
            state->whyOff = why(tr("No photo has been edited before this one"));
            break;
        }
        default:
            break;
        }
        // An item the switch does not know, or one that is not usable now, ends up off, because
        // `enabled` starts as false for each item.
        state->enabled = enabled ? 1 : 0;
    }
}

KMFAssetMgr* PCController::assetMgr() {
    return mHost ? mHost->assetMgr() : nullptr;
}

VXCoreStackCtrlr* PCController::stackCtrlr() {
    return targetStack();
}

PCStackCtrlr* PCController::targetStack() const {
    return mDocCtrlr ? mDocCtrlr->targetPCStackCtrlr() : nullptr;
}

VXCoreStackDocCtrlr* PCController::docCtrlr() {
    return mDocCtrlr;
}

QWidget* PCController::mainWidget() {
    VXCoreViewController* view = coreViewController();
    return view ? view->view() : nullptr;
}

VXCoreViewController* PCController::coreViewController() {
    return mHost ? mHost->viewController() : nullptr;
}

void PCController::updateMaps() {
    PCStackCtrlr* stack = targetStack();
    if (!stack || !mView) return;
    // An empty render id means that this stack has no background heals set up yet, so the callback
    // is registered once per stack. It runs when a heal is ready, perhaps after the photo has
    // gone, so it looks at the document again before it renders.
    if (stack->backgroundHealRender().isEmpty())
        stack->setBackgroundHeals(PCView::renderID(), this, [this] {
            if (mDocCtrlr && !mLoading) docChanged(false);
        });
    stack->updateHealMaps();
}

void PCController::docChanged(bool) {
    // Nothing is rendered while a photo loads, so code that changes the document in that time can
    // call this freely.
    if (!mDocCtrlr || mLoading) return;
    // Noted before the render: the queued part of onStackMessage() compares the two numbers and
    // leaves out a second render of the same changes.
    mRenderedRevision = mStackRevision;
    mView->render(mDocCtrlr);
    // The target layer's thumbnails show its stack: they follow once the
    // changes pause; a change of every layer (a turn, the document's crop)
    // brings all of them.
    if (VXCoreStackLayer* layer = mDocCtrlr->targetLayer()) PCUpdateThumbnailMgr::instance()->add(layer);
    // The target layer has been queued above. The document's layer revision tells whether the
    // change reached beyond it: as long as the number is the one seen last, the other layers'
    // thumbnails are left alone, so moving a slider in a photo of ten layers queues one thumbnail
    // and not ten.
    if (const uint64_t revision = mDocCtrlr->layersRevision(); revision != mThumbnailLayersRevision) {
        mThumbnailLayersRevision = revision;
        for (int32_t i = 0; i < mDocCtrlr->layerCount(); ++i)
            PCUpdateThumbnailMgr::instance()->add(mDocCtrlr->layerAtIndex(i));
    }
    // The preset previews follow once the settings are quiet (the same
    // settings as before make nothing again).
    if (mPlugin) mPlugin->schedulePreviewUpdate(false, false);
}

// One way for the mask commands: check, record the filter, change it, record it again, push. The
// two early successes, resetting a filter without a mask and pasting with nothing copied, make no
// step, so the history lists real changes only.
VXResult PCController::maskCommand(MaskOp op) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!bundle) return kVXErrNullObject; // nothing targeted: nothing to do
    if (!bundle->supportsMask()) return kVXErrNotSupported;
    if (op == kMaskReset && !bundle->maskGroup()) return kVXNoErr;
    if (op == kMaskPaste && !mCopiedMask) return kVXNoErr;
    if (op == kMaskSky) {
        // The sky is looked for first, under a progress the user may
        // cancel; a photo without one keeps its mask, gets no step, and the
        // window says why.
        bool found = false;
        const VXResult err = stack->findSky(PCSkySearchProgress(tr("Masking Sky...")), &found);
        // The progress ran events: the photo may have gone meanwhile.
        if (targetStack() != stack || stack->targetBundle() != bundle) return kVXErrCancelled;
        // Looked at after the check that photo and filter are still the same, so a photo that went
        // during the search answers as cancelled, without a log entry, whatever the search itself
        // returned.
        if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        if (!found) {
            if (QWidget* area = mainWidget())
                VXNotifyPopup::showOver(area, tr("No sky was found in this photo: it is left as it is."),
                                        VXNotifyPopup::kLongShownMs);
            return kVXErrNotFound;
        }
    }
    // The step records the filter as it was (without a mask, if it had
    // none): undo takes a mask the command made away whole, never leaving
    // an empty one that masks nothing.
    auto* cmd = new VXCoreStackCmdBundleChange(stack, bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    VXResult err = kVXNoErr;
    switch (op) {
    case kMaskInvert:
        err = stack->invertMask(bundle);
        cmd->setValueTextInvertMask();
        break;
    case kMaskLuminosity:
        err = stack->makeLuminosityMask(bundle);
        cmd->setValueTextLuminosityMask();
        break;
    case kMaskReset:
        err = stack->resetMask(bundle);
        cmd->setValueTextResetMask();
        break;
    case kMaskPaste:
        err = stack->pasteMask(bundle, mCopiedMask.get());
        cmd->setValueTextPasteMask();
        break;
    case kMaskSky:
        err = stack->makeSkyMask(bundle);
        cmd->setText(tr("Sky Mask"));
        break;
    }
    // The command has not been pushed yet, so a failure deletes it and the history stays as it
    // was.
    if (err) {
        delete cmd;
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    // The filter's kept output is dropped before the new state is recorded and rendered.
    // setApplied(true) then tells the command that the change is made already, so that the push
    // does not make it a second time; an inverted mask would otherwise be turned back.
    bundle->invalidate(2, 2);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    pushOrRun(cmd);
    mView->refreshPanes();
    docChanged(false);
    return kVXNoErr;
}

void PCController::invertMask() {
    maskCommand(kMaskInvert);
}
void PCController::resetAllMasks() {
    maskCommand(kMaskReset);
}
void PCController::createLuminosityMask() {
    maskCommand(kMaskLuminosity);
}
void PCController::pasteMask() {
    maskCommand(kMaskPaste);
}
void PCController::createSkyMask() {
    maskCommand(kMaskSky);
}

VXResult PCController::copyMaskResult() {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!bundle) return kVXErrNullObject;
    CFDictionaryRef mask = nullptr;
    // Copied into a local first: when the copy fails, the mask copied earlier is still there to
    // paste.
    if (VXResult err = stack->copyMask(bundle, &mask)) return err;
    mCopiedMask.reset(mask);
    return kVXNoErr;
}

void PCController::copyMask() {
    copyMaskResult();
}

bool PCController::canPasteMask(VXCoreStackBundle* bundle) {
    return bundle && bundle->supportsMask() && mCopiedMask;
}

bool PCController::isShowMaskEnabled() {
    return mHost && mHost->isMaskOverlayVisible();
}

void PCController::toggleShowMask() {
    if (!mHost) return;
    const bool shown = mHost->isMaskOverlayVisible();
    // Hiding the mask works in any case, so that it cannot stay on once its filter is gone.
    // Showing it needs something to show.
    PCStackCtrlr* stack = targetStack();
    // The target filter's mask, or the target layer's own.
    if (shown || (stack && stack->targetBundle()) || PCView::showsLayerMask(mDocCtrlr))
        mHost->setMaskOverlayVisible(!shown);
}

void PCController::moveBundle(const QString& groupClassID, int from, int to) {
    PCStackCtrlr* stack = targetStack();
    if (!stack || !undoStack()) return;
    // Only filters of the effects and the local adjustments can change places; for other groups
    // the call does nothing. The panes are not rebuilt here: the stack's message about the move
    // does that once the event is over.
    if (groupClassID != QLatin1String(PCModel::kGroupEffects) &&
        groupClassID != QLatin1String(PCModel::kGroupAdjustment))
        return;
    VXCoreStackGroup* group = stack->groupWithClassID(groupClassID);
    VXCoreStackBundle* bundle = group ? group->bundleAtIndex(from) : nullptr;
    if (!bundle) return;
    undoStack()->push(new VXCoreStackCmdBundleMove(stack, group, bundle, to));
}

// Comes before any document: the host is stored first, as the steps below read it, then the
// personas, the view's container, the tools and the browsers follow. The personas are made on the
// first activation and only given the new host on later ones. Failing to make them or the
// container ends the activation there.
VXResult PCController::activate(KMFHost* host, KMFSettings* settings, const QString& personaId) {
    mHost = host;
    mSettings = settings;
    if (mPersonas.empty()) {
        QStringList ids;
        if (const SXHostConfig* config = SXHostConfig::sharedInstance())
            for (const PCPlugin::PersonaDescription& persona : PCPlugin::personas(*config))
                ids << persona.personaId;
        if (VXResult err = createPersonas(ids)) return err;
    }
    for (auto& [id, persona] : mPersonas)
        persona->setHost(host);
    if (VXResult err = mView->buildContainer(host, this)) return err;
    // The layers panel's thumbnails follow the stack once the user pauses.
    PCUpdateThumbnailMgr::instance()->setView(mView);
    mView->connectPreviewControls();
    addPaletteTools();
    // The Filters tab's styles apply to the photo as the Presets tab's
    // presets do.
    if (IVXPresetBrowser* filters = host ? host->filterBrowser() : nullptr) filters->addListener(this);
    if (IVXPresetBrowser* browser = host ? host->presetBrowser() : nullptr) {
        // The controller listens here and to the Filters browser with the same object, so one set
        // of handlers serves both. deactivate() takes it off both again.
        browser->addListener(this);
        // The browser's context menu runs the module's commands.
        if (mPresetMenuContext) mPresetMenuContext->Release();
        mPresetMenuContext = new PCPresetBrowserContextMenuContext(this, browser, [this](QUndoCommand* cmd) {
            if (cmd) pushOrRun(cmd);
        });
    }
    installDropTarget(true);
    // The filmstrip's commands (turns, versions) go through the module, its
    // undo stack and a progress of its own while the module is current.
    if (KMFFilmstrip* strip = host ? host->filmstrip() : nullptr) {
        PCNDProgressProvider* progress = PCNDProgressProvider::newProgressProvider(this);
        strip->setModuleContext(mPlugin, mUndoStack, progress);
        progress->Release(); // the strip holds its own
    }
    // The error is kept and returned at the end, so the shortcuts and the navigator are set up
    // even when the persona could not be shown.
    const VXResult err = switchPersonality(personaId);
    applySoloMode();
    installShortcuts();
    // The navigator pane's history lists the module's steps while it is
    // current. Browse's grid leaves the pane on its info alone: the module
    // shows the overview, histogram and history tabs again and opens on the
    // tab last used in it.
    if (KMFNavigatorCtrlr* navigator = host ? host->navigatorCtrlr() : nullptr) {
        navigator->setUndoStack(mUndoStack);
        navigator->showEditButtons();
        navigator->showHistoryButton(true);
        navigator->selectStoredTab(0);
    }
    return err;
}

void PCController::installDropTarget(bool on) {
    // Catalog photos and files from outside dropped on the view come in as
    // layers while the module is current.
    if (mDropTarget) {
        // The former view is put back first, whether drops are switched on or off: the filter
        // comes off and the view gets its own accept setting back. Calling this twice with true
        // therefore leaves one filter in place. The filter object itself is made once and moves
        // from view to view.
        mDropTarget->removeEventFilter(mDropFilter);
        mDropTarget->setAcceptDrops(mDropTargetAccepted);
        mDropTarget = nullptr;
    }
    QWidget* view = on ? mainWidget() : nullptr;
    if (!view) return;
    if (!mDropFilter) {
        mDropFilter = new VXDropTargetEventFilter(this);
        mDropFilter->acceptsUrls = true;
        mDropFilter->acceptsKeys = true;
        connect(mDropFilter, &VXDropTargetEventFilter::dropEventKeys, this,
                [this](const QList<VXExploreKey>& keys) {
                    // A style or a preset dragged from the browsers is
                    // applied (one step each); photos come in as layers.
                    QList<VXExploreKey> photos;
                    // Three cases: a client preset is applied at once, a client category is
                    // dropped without effect, and anything else counts as a photo. The key's
                    // origin is part of the test, so a catalog photo whose value looks like a
                    // preset's is still taken as a photo. Two presets and a photo in one drop give
                    // two steps and then the layers.
                    for (const VXExploreKey& key : keys)
                        if (VXNDModelAdapter::isPresetKey(key) &&
                            key.origin() == VXExploreKey::kOriginClient) {
                            if (VXResult err = applyPresetById(key.value(), 0); err && err != kVXErrCancelled)
                                VX_LOG_EVENT(err);
                        } else if (!VXNDModelAdapter::isCategoryKey(key) ||
                                   key.origin() != VXExploreKey::kOriginClient) {
                            photos << key;
                        }
                    if (photos.isEmpty()) return;
                    VXCoreStackLayer* target = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
                    insertDroppedPhotos(target ? mDocCtrlr->indexOfLayer(target) : -1, photos);
                });
        // The drop's event is still being delivered: the questions and the
        // load run once it is over.
        connect(
            mDropFilter, &VXDropTargetEventFilter::dropEventUrls, this,
            [this](const QStringList& paths) {
                // Read when the queued call runs, not when the drop happened, so the layers go by
                // the target of that moment. Without a target the index is -1.
                VXCoreStackLayer* target = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
                insertDroppedFiles(target ? mDocCtrlr->indexOfLayer(target) : -1, paths);
            },
            Qt::QueuedConnection);
    }
    mDropTarget = view;
    mDropTargetAccepted = view->acceptDrops();
    view->setAcceptDrops(true);
    view->installEventFilter(mDropFilter);
}

VXResult PCController::insertDroppedPhotos(int32_t index, const QList<VXExploreKey>& keys) {
    if (!mDocCtrlr || keys.isEmpty() || !canAddLayer()) return kVXNoErr;
    // A photo still on its way would change the document under the new layers, so the drop is
    // ignored meanwhile. Both questions come before any file is opened, and saying no to either
    // leaves nothing to undo.
    if (mPlugin && mPlugin->pendingLoadCount() > 0) return kVXNoErr;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    if (!confirmInsertingLayers(int32_t(keys.size()))) return kVXErrCancelled;
    QList<VXPhotoLocation*> locations;
    for (const VXExploreKey& key : keys) {
        VXPhotoLocation* location = nullptr;
        // Keys that lead to no file are left out without ending the drop. Each location made here
        // holds one reference, which the loop after the insert releases, also when the insert
        // fails.
        if (VXPhotoLocationFactory::initialize(key, &location) == kVXNoErr && location) locations << location;
    }
    const VXResult err = insertFilesAsLayers(index, locations, true);
    for (VXPhotoLocation* location : locations)
        location->Release();
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

void PCController::listenToStack(PCStackCtrlr* stack) {
    // One stack is listened to at a time, so the earlier listener goes first. No reference is
    // taken here: call this with null, or with the new stack, before the document that owns the
    // old stack is released, or the removal would reach a stack that is gone.
    if (mListenedStack && mListenerID) mListenedStack->removeListener(mListenerID);
    mListenedStack = stack;
    mListenerID = 0;
    if (!stack) return;
    mListenerID = stack->addListener([this](const VXCoreStackChangeMsg& msg) { onStackMessage(msg); });
}

void PCController::onStackMessage(const VXCoreStackChangeMsg& msg) {
    // Commands announce what they did: bundles inserted, removed or moved
    // change the panes; any change re-renders. Both are done once the
    // event that made the change is over (a pane may be what sends it).
    ++mStackRevision;
    // A snapshot put back (an undo, a preset) brings its bundles back as
    // they were; only a filter the user adds moves the browsers.
    const bool snapshot = msg.name() == QLatin1String(PCStackCtrlr::kApplySnapShotMsg);
    // Remembered until the queued part below has rebuilt the panes, because a pane for the new
    // filter does not exist yet while the message is handled.
    for (const VXCoreStackChangeMsg::Change& change : msg.changes())
        if (change.kind == VXCoreStackChangeMsg::kChangeInserted && !snapshot &&
            !change.groupClassID.isEmpty())
            mInsertedPanes.append({change.groupClassID, change.uniqueID});
    for (const VXCoreStackChangeMsg::Change& change : msg.changes())
        if (change.kind == VXCoreStackChangeMsg::kChangeInserted ||
            change.kind == VXCoreStackChangeMsg::kChangeRemoved ||
            change.kind == VXCoreStackChangeMsg::kChangeMoved)
            mPanesStale = true;
        else if (change.kind == VXCoreStackChangeMsg::kChangeSettings)
            mPanesRefresh = true;
    // A command may send several messages. The first one queues the update and the rest only raise
    // the flags and the revision, so a burst ends in one rebuild and at most one render.
    if (mSyncQueued) return;
    mSyncQueued = true;
    QTimer::singleShot(0, this, [this] {
        mSyncQueued = false;
        // The photo was closed between the message and this call. The noted panes belong to it and
        // must not turn up in the next photo.
        if (!mDocCtrlr) {
            mInsertedPanes.clear();
            return;
        }
        // A rebuild reads all values anew, so it covers a refresh that was asked for too. The list
        // of new panes is emptied before it is handed over; filters inserted during that call are
        // then kept for the next round.
        if (mPanesStale) {
            mPanesStale = false;
            mPanesRefresh = false;
            mView->rebuildPanes();
            mView->panesInserted(std::exchange(mInsertedPanes, {}));
        } else if (std::exchange(mPanesRefresh, false)) {
            mView->refreshPanes();
        }
        // Example: a command raises the revision from 7 to 9 with two messages and then calls
        // docChanged() itself, which notes 9. This sees 9 and 9 and renders nothing more. A change
        // made straight on the stack leaves 7 and 9 and is rendered here.
        if (mRenderedRevision != mStackRevision) docChanged(false);
        // Panes and commands set the target on the stack itself.
        if (PCStackCtrlr* stack = targetStack()) {
            announceMaskTarget(stack->targetBundle());
            if (PCViewLayers* layers = mView->layersPanel()) layers->targetNodeChanged(stack->targetBundle());
        }
    });
}

VXResult PCController::deactivate() {
    // Undoes activate() while mHost is still set: the persona, navigator, filmstrip, browsers and
    // drop target all need the host to be told. The destructor runs this as well, so each part
    // must bear being absent or taken down before.
    if (PCPersona* current = personaWithID(mPersonaId)) current->hide();
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) {
        navigator->setUndoStack(nullptr);
        navigator->showHistoryButton(false);
    }
    removeShortcuts();
    installDropTarget(false);
    if (KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr)
        strip->setModuleContext(nullptr, nullptr, nullptr);
    for (IVXPresetBrowser* browser :
         {mHost ? mHost->presetBrowser() : nullptr, mHost ? mHost->filterBrowser() : nullptr})
        if (browser) browser->removeListener(this);
    if (mPresetMenuContext) {
        // Cut off from the controller before the reference is given up, so a context that
        // something else still holds has no controller left to call.
        mPresetMenuContext->forgetController();
        mPresetMenuContext->unregisterFromBrowser();
        mPresetMenuContext->Release();
        mPresetMenuContext = nullptr;
    }
    // Before the document is released below, because the stack that is listened to belongs to it.
    listenToStack(nullptr);
    // Nothing waits for thumbnails of a document that goes.
    if (PCUpdateThumbnailMgr::instance()->view() == mView) PCUpdateThumbnailMgr::instance()->setView(nullptr);
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = nullptr;
    mGuid.clear();
    mSnapshot.reset();
    mLayerChanges = false;
    mSaveConfirmed = false;
    mLayerSnapshot.clear();
    mCopiedMask.reset();
    // Rebuilt with mDocCtrlr already null, so panes and layers are made for no document and let go
    // of the bundles that went with the old one.
    if (mView) {
        mView->clear();
        mView->rebuildPanes();
        mView->rebuildLayers();
    }
    if (mUndoStack) mUndoStack->clear();
    return kVXNoErr;
}

VXResult PCController::switchPersonality(const QString& personaId) {
    // No persona named: Develop, or the product's first (the noise
    // product has only its own).
    QString id = personaId;
    if (id.isEmpty()) {
        const QList<PCView::Tab> tabs = PCView::tabs();
        id = VXQtStringFromCF(kVXKMFPluginIDDevelop);
        if (!tabs.isEmpty() &&
            std::none_of(tabs.begin(), tabs.end(), [&id](const PCView::Tab& t) { return t.personaId == id; }))
            id = tabs.first().personaId;
    }
    // Both are looked up before mPersonaId changes, or the old one could no longer be found.
    // Choosing the current persona again hides nothing, but it is shown and restored once more. An
    // id without a persona still becomes the current id and selects its tab.
    PCPersona* old = personaWithID(mPersonaId);
    PCPersona* now = personaWithID(id);
    // Current before the tab shows: the view's tab change comes back here.
    mPersonaId = id;
    mView->selectPersona(id);
    if (old && old != now) old->hide();
    if (now) {
        if (VXResult err = now->show()) return VX_LOG_EVENT(err);
        if (VXResult err = now->restoreState()) return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

VXResult PCController::createPersonas(const QStringList& pluginIds) {
    for (const QString& id : pluginIds) {
        PCPersona* persona = nullptr;
        if (id == VXQtStringFromCF(kVXKMFPluginIDTovani)) persona = new TXPersona();
        if (id == VXQtStringFromCF(kVXKMFPluginIDChromix)) persona = new CXPersona();
        if (id == VXQtStringFromCF(kVXKMFPluginIDReplaceSky)) persona = new RSPersona();
        if (id == VXQtStringFromCF(kVXKMFPluginIDDevelop)) persona = new DPPersona();
        if (id == VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments)) persona = new LAPersona();
        if (id == VXQtStringFromCF(kVXKMFPluginIDHushel)) persona = new HXPersona();
        // An id that none of the lines above knows is passed over without an error, so the product
        // may list plugins that have no persona here. A persona already kept under the id is
        // released before it is replaced.
        if (!persona) continue;
        persona->setLinks(mPalette, nullptr, this);
        persona->setHost(mHost);
        auto it = mPersonas.find(id);
        if (it != mPersonas.end()) it->second->Release();
        mPersonas[id] = persona;
    }
    return kVXNoErr;
}

PCPersona* PCController::personaWithID(const QString& personaId) const {
    auto it = mPersonas.find(personaId);
    return it == mPersonas.end() ? nullptr : it->second;
}

// The number is the menu's reset type, nearly the same as the kind resetKind() takes; 9 is the
// exception and is treated as 1. A given item name becomes the step's text, so the history reads
// as the menu did.
VXResult PCController::resetSettings(int32_t type, const QString& itemName) {
    const auto named = [&itemName](const QString& text) { return itemName.isEmpty() ? text : itemName; };
    switch (type) {
    case 1: // everything of the target layer
    case 9: // the layer (a photo of several layers)
        return resetKind(1, named(tr("Reset All Settings")));
    case 2:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Develop"))));
    case 3:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Effects"))));
    case 4:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Retouching"))));
    case 5:
        return resetKind(type, named(tr("Reset Local Adjustments")));
    case 6:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Visara"))));
    case 7:
        return resetKind(type, named(tr("Reset Crop")));
    case 8:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Text"))));
    case 11:
        return resetKind(type, named(tr("Reset %1 Settings").arg(tr("Sky"))));
    default:
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
}

// Returns null when there is no photo or the archive cannot be made. The second case is logged
// here, so callers only need to test the result. The returned holder owns the archive, and the
// data left by a failed call is released.
CFRef<CFDataRef> PCController::currentArchive() {
    CFRef<CFDataRef> archive;
    if (!mDocCtrlr) return archive;
    CFDataRef data = nullptr;
    if (VXResult err = mDocCtrlr->createArchive(nullptr, data)) {
        if (data) CFRelease(data);
        VX_LOG_EVENT(err);
        return archive;
    }
    archive.reset(data);
    return archive;
}

QByteArray PCController::settingsArchive() {
    const CFRef<CFDataRef> archive = currentArchive();
    if (!archive) return {};
    // The bytes are copied, so the array may outlive the archive it came from. An empty array
    // stands for a failure.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive.get())),
                      int(CFDataGetLength(archive.get())));
}

VXResult PCController::onDocumentReady(PCStackDocCtrlr* docCtrlr, const QString& guid) {
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    // The new document gets its reference before the old one loses its own: passing the document
    // that is open already must not free it in between. The listener is taken off before that
    // release for the same kind of reason.
    docCtrlr->AddRef();
    listenToStack(nullptr);
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = docCtrlr;
    // The view is the host's once a document shows.
    if (mainWidget() != mDropTarget.data()) installDropTarget(true);
    mGuid = guid;
    // Preparing may add the layer and develop bundles to the stack. The snapshot and the signature
    // are therefore taken after it, so that a photo that was only opened does not count as edited,
    // and listening starts later still, so that these changes cause no messages.
    PCView::prepareLayerBundles(mDocCtrlr);
    PCView::prepareStack(targetStack());
    makeSnapShotPreset();
    mLayerChanges = false;
    mLayerSnapshot = layerSignature(mDocCtrlr);
    listenToStack(targetStack());
    mView->rebuildLayers();
    // The steps on the undo stack belong to the document that was open before and would act on
    // layers that are no longer shown.
    if (mUndoStack) mUndoStack->clear();
    mView->rebuildPanes();
    if (mPalette) {
        mPalette->activateTools();
        mPalette->updateToolTargets();
    }
    // A photo opened on the Portrait tab has its faces looked for once it
    // shows.
    QTimer::singleShot(0, mView, [view = QPointer<PCView>(mView)] {
        if (view) view->findFacesIfShown();
    });
    return mView->render(mDocCtrlr);
}

VXResult PCController::makeSnapShotPreset() {
    // A settings archive that cannot be made leaves no snapshot of another
    // photo's settings behind.
    mSnapshot = currentArchive();
    return mSnapshot ? kVXNoErr : VX_LOG_EVENT(kVXErrNullObject);
}

bool PCController::hasUnsavedChanges() {
    if (!mDocCtrlr) return false;
    const CFRef<CFDataRef> now = currentArchive();
    // The archives are compared byte by byte, not by a flag. A slider that is moved and put back
    // gives the same bytes and counts as no change, also when the history holds two steps for it.
    return bytesOf(now.get()) != bytesOf(mSnapshot.get());
}

VXResult PCController::saveSettingsIfChanged() {
    if (!mDocCtrlr || mGuid.isEmpty() || !hasUnsavedChanges()) return kVXNoErr;
    return storeSettings();
}

// Unlike saveSettingsIfChanged() this does not compare first; save() needs that after it has
// written over a layered photo. Without a GUID there is no place in the catalog to store to, and
// the call is a success that does nothing.
VXResult PCController::storeSettings() {
    if (!mDocCtrlr || mGuid.isEmpty()) return kVXNoErr;
    const CFRef<CFDataRef> now = currentArchive();
    if (!now) return VX_LOG_EVENT(kVXErrNullObject);
    // The saver stores the settings with the photo's orientation and size,
    // its preview, the export cache entry and the last photo setting.
    if (mDocCtrlr->exploreGlobalID().isEmpty()) mDocCtrlr->setExploreGlobalID(mGuid);
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    if (VXResult err = saver.get()->saveSettings(mDocCtrlr)) return err; // logged there
    // Taken over after the save has worked. A failed save keeps the old snapshot, so the changes
    // still count as unsaved and the next attempt stores them. The archive made before the save is
    // used, so it is exactly the state that was checked.
    mSnapshot = now;
    return kVXNoErr;
}

VXResult PCController::insertBundle(const QString& classID) {
    PCStackCtrlr* stack = targetStack();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    const QString group = PCStackCtrlr::groupClassForBundle(classID);
    // The develop bundles every photo has (colour and tone, lens
    // correction, transform) wait switched off: inserting one switches it
    // on (one undo step).
    if (classID == QLatin1String(PCModel::kBundleColorTone) ||
        classID == QLatin1String(PCModel::kBundleLensCorrection) ||
        classID == QLatin1String(PCModel::kBundleTransform))
        if (VXCoreStackBundle* present = stack->findBundle(classID); present && !present->enabled()) {
            // The filter is changed here and the command only records it before and after, which
            // is why it is marked as applied. For the same reason it is deleted, not run, when
            // there is no undo stack: the change has been made.
            auto* cmd = new VXCoreStackCmdBundleChange(stack, present->group(), present);
            cmd->loadOrigInfoFromBundle();
            present->setEnabled(true);
            cmd->loadInfoFromBundle();
            cmd->setApplied(true);
            cmd->setValueTextEnable(true);
            if (undoStack())
                undoStack()->push(cmd);
            else
                delete cmd;
            mView->rebuildPanes();
            docChanged(false);
            return kVXNoErr;
        }
    VXCoreStackBundle* bundle = nullptr;
    // Position -1 names no place in the group, and the command below records the same -1. For the
    // three develop bundles this is reached only when the stack does not hold the bundle or holds
    // it switched on.
    if (VXResult err = stack->insertBundle(group, classID, -1, &bundle)) return err;
    if (undoStack()) {
        auto* cmd = new VXCoreStackCmdBundleInsert(stack, stack->groupWithClassID(group), bundle, -1);
        cmd->setApplied(true);
        undoStack()->push(cmd);
    }
    mView->rebuildPanes();
    // An added effect brings its tab to the front; bundles of other groups leave the tab as it is.
    if (group == QLatin1String(PCModel::kGroupEffects))
        mView->selectPersona(VXQtStringFromCF(kVXKMFPluginIDChromix));
    docChanged(false);
    return kVXNoErr;
}

VXResult PCController::setBundleValue(const QString& classID, const QString& key, double value) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    if (!bundle) return VX_LOG_EVENT(kVXErrNotFound);
    auto* grain = dynamic_cast<VXCoreStackBundleFilmGrain*>(bundle);
    // Other bundles: the first stack item whose filter has the key.
    VXCoreStackItem* item = nullptr;
    const QByteArray name = key.toUtf8();
    // Skipped for film grain, which has setters of its own. Otherwise the first item that reports
    // a type for the key wins, so when two items of a bundle share a key, the later one cannot be
    // reached from here.
    for (int32_t i = 0; !grain && i < bundle->stackItemCount() && !item; ++i)
        if (bundle->stackItemAtIndex(i)->paramType(name.constData()).size())
            item = bundle->stackItemAtIndex(i);
    // Film grain takes the keys "amount" and "size", and other bundles need an item that was
    // found. Checking this before the command is made means that a wrong key leaves no step and no
    // change.
    if (grain ? key != QLatin1String("amount") && key != QLatin1String("size") : !item)
        return VX_LOG_EVENT(kVXErrBadArgument);
    auto* cmd = new VXCoreStackCmdBundleChange(stack, bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    if (item) {
        // The filter's own type decides how the number is stored. A value of 2.6 becomes true for
        // a bool, 3 for an int and 2.6 for any other type.
        const QString type = item->paramType(name.constData());
        if (type == QLatin1String("bool"))
            item->setParamBool(name.constData(), value != 0);
        else if (type == QLatin1String("int"))
            item->setParamInt(name.constData(), int32_t(std::lround(value)));
        else
            item->setParamFloat(name.constData(), float(value));
    } else if (key == QLatin1String("amount")) {
        grain->setGrainAmount(float(value));
    } else {
        grain->setGrainSize(float(value));
    }
    // As a pane's change does: no render keeps the bundle's old output.
    bundle->invalidate(2, 2);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    if (undoStack())
        undoStack()->push(cmd);
    else
        delete cmd;
    // The pane shows the new value.
    mView->rebuildPanes();
    docChanged(false);
    return kVXNoErr;
}

namespace {
// One undoable change of a bundle made by `change`.
VXResult changeBundle(PCStackCtrlr* stack, VXCoreStackBundle* bundle, KMFUndoStack* undo,
                      const std::function<VXResult()>& change) {
    // `change` does the work; the command takes the state before and after it, and undo goes
    // between the two. When `change` fails, the command is dropped, and neither a step nor the
    // second state is recorded. As above, a missing undo stack means deleting the command, not
    // running it.
    auto* cmd = new VXCoreStackCmdBundleChange(stack, bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    if (VXResult err = change()) {
        delete cmd;
        return err;
    }
    bundle->invalidate(2, 2);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    if (undo)
        undo->push(cmd);
    else
        delete cmd;
    return kVXNoErr;
}
} // namespace

VXResult PCController::setBundleText(const QString& classID, const QString& key, const QString& text) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    if (!bundle) return VX_LOG_EVENT(kVXErrNotFound);
    const QByteArray name = key.toUtf8();
    VXCoreStackItem* item = nullptr;
    // Only parameters of type "string" are taken, so a key that names a number is turned down as a
    // bad argument and is not overwritten with text.
    for (int32_t i = 0; i < bundle->stackItemCount() && !item; ++i)
        if (bundle->stackItemAtIndex(i)->paramType(name.constData()) == QLatin1String("string"))
            item = bundle->stackItemAtIndex(i);
    if (!item) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = changeBundle(stack, bundle, undoStack(), [&]() -> VXResult {
            CFRef<CFStringRef> value(VXQtCreateCFString(text));
            item->setParamCFString(name.constData(), value.get());
            return kVXNoErr;
        }))
        return err;
    mView->rebuildPanes();
    docChanged(false);
    return kVXNoErr;
}

VXResult PCController::setBundleItemEnabled(const QString& classID, const QString& filterClass, bool on) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    VXCoreStackItem* item = bundle ? bundle->stackItemWithClassID(filterClass) : nullptr;
    if (!item) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = changeBundle(stack, bundle, undoStack(), [&]() -> VXResult {
            item->setEnabled(on);
            return kVXNoErr;
        }))
        return err;
    mView->rebuildPanes();
    docChanged(false);
    return kVXNoErr;
}

VXResult PCController::setBundleMaskGradient(const QString& classID, double x0, double y0, double x1,
                                             double y1, int32_t density) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    if (!bundle) return VX_LOG_EVENT(kVXErrNotFound);
    const VXResult err = changeBundle(stack, bundle, undoStack(), [&]() -> VXResult {
        // The mask is made if need be inside the recorded change, so that one undo takes back both
        // the new mask and its gradient. The group is then loaded from a dictionary, the form in
        // which it reads a mask, with a list of one gradient.
        VXCoreStackMaskGroup* group = nullptr;
        if (VXResult e = stack->makeMask(bundle, group)) return e;
        CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        auto number = [](CFMutableDictionaryRef d, const char* key, double v) {
            // The dictionary keeps its own references to key and number, so the two made here can
            // be released when the lambda returns.
            CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
            CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
            CFDictionarySetValue(d, k.get(), n.get());
        };
        CFRef<CFMutableDictionaryRef> g(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
        number(g.get(), "Type", 0);
        number(g.get(), "StartX", x0);
        number(g.get(), "StartY", y0);
        number(g.get(), "EndX", x1);
        number(g.get(), "EndY", y1);
        CFRef<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendValue(list.get(), g.get());
        CFDictionarySetValue(info.get(), CFSTR("MaskGradients"), list.get());
        // The density is brought into 0 to 100, so 130 is stored as 100 and -5 as 0. The end
        // points are passed on as they come, without a limit.
        number(info.get(), "MaskDensity", std::clamp(density, 0, 100));
        return group->loadInfo(info.get());
    });
    if (err) return err;
    mView->rebuildPanes();
    docChanged(false);
    return kVXNoErr;
}

VXResult PCController::setBundleCurve(const QString& classID, int32_t type, const QList<double>& levels) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    auto* curves = dynamic_cast<VXCoreStackBundleToneEnhancer*>(bundle);
    if (!curves) return VX_LOG_EVENT(kVXErrNotFound);
    // The levels are pairs of input and output, so their count must be even, and a curve needs two
    // points at least, hence four numbers. The four curves are numbered 0 to 3.
    if (type < 0 || type > 3 || levels.size() < 4 || levels.size() % 2)
        return VX_LOG_EVENT(kVXErrBadArgument);
    const VXResult err = changeBundle(stack, bundle, undoStack(), [&]() -> VXResult {
        auto* curve = new VXBezierCurve(type, VXCoreStackBundleCurvesData::kGridSize,
                                        VXCoreStackBundleCurvesData::kSlotCount);
        std::vector<VXBezierCurve::Point> points;
        // Levels from 0 to 1 are spread over the grid, whose last index is its size less one. The
        // output is turned over because the grid counts downwards: the levels 0, 0, 1, 1 become
        // the points (0, g) and (g, 0), the straight line from bottom left to top right.
        const float g = float(VXCoreStackBundleCurvesData::kGridSize - 1);
        for (int i = 0; i + 1 < levels.size(); i += 2)
            points.push_back({float(levels[i]) * g, (1.0f - float(levels[i + 1])) * g});
        curve->setControlPoints(points);
        curves->setCurve(type, curve);
        curves->updateCurves(type, curve);
        // Gives up the reference from `new`; the bundle has been handed the curve by then, so this
        // line has to stay after the two calls.
        curve->Release();
        return kVXNoErr;
    });
    if (err) return err;
    mView->rebuildPanes();
    docChanged(false);
    return kVXNoErr;
}

// ---- layer commands ----

namespace {
bool hostForbidsLayers(int32_t kind) {
    // For these kinds of host one layer goes back to the program the photo came from. Adding,
    // duplicating and colour fills are refused; canDeleteLayer() and canMergeLayer() do not ask,
    // as they leave fewer layers.
    return kind == 2 || kind == 4 || kind == 5;
}
} // namespace

bool PCController::canAddLayer() {
    return mDocumentEnabled && !mLoading && !hostForbidsLayers(mConduitHostKind);
}

bool PCController::canDuplicateLayer() {
    return mDocCtrlr && mDocCtrlr->targetLayer() && mDocumentEnabled && !mLoading &&
           !hostForbidsLayers(mConduitHostKind);
}

bool PCController::canDeleteLayer() {
    return mDocCtrlr && mDocumentEnabled && !mLoading && mDocCtrlr->layerCount() > 1;
}

bool PCController::canMergeLayer() {
    // Merge Down: the target layer into the one below it, both shown (a
    // hidden one would vanish in the merge).
    VXCoreStackLayer* target = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    // Layer 0 is the bottom. With the target at 0, or without one, `below` stays null and the
    // answer is false before `target` is used, which is what allows the last line to read
    // target->enabled() without a test of its own.
    const int32_t index = target ? mDocCtrlr->indexOfLayer(target) : -1;
    VXCoreStackLayer* below = index >= 1 ? mDocCtrlr->layerAtIndex(index - 1) : nullptr;
    return below && mDocumentEnabled && !mLoading && target->enabled() && below->enabled();
}

QString PCController::whyLayerCommandOff(VXCoreStackLayerCommand command) {
    using C = VXCoreStackLayerCommand;
    if (!mDocCtrlr) return tr("Open a photo first");
    if (mLoading || !mDocumentEnabled) return tr("The photo is still opening");
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    const bool adds = command == C::AddFromFiles || command == C::AddColorFill || command == C::Duplicate;
    if (adds && hostForbidsLayers(mConduitHostKind))
        return tr("The program that handed over this photo takes one layer back: none can be added");
    const int32_t index = target ? mDocCtrlr->indexOfLayer(target) : -1;
    // Takes it that the command has been found off: Delete, for one, answers at once without
    // counting the layers. Ask for the text only after the matching test has said no, or it may
    // name a reason that does not hold. An empty text means that none is known.
    switch (command) {
    case C::Delete:
        return tr("A photo keeps at least one layer");
    case C::EditColorFill:
        return tr("The selected layer is no color fill layer");
    case C::ResetProperties:
        return tr("The selected layer is shown at full opacity in Normal mode already");
    case C::Merge:
        if (index < 1)
            return tr("The selected layer is the bottom layer: there is none below to merge it into");
        return tr("The selected layer or the one below it is hidden: show both to merge them");
    case C::MergeVisible:
        return tr("Fewer than two layers are shown: show at least two to merge them");
    case C::NewStamped:
        if (target && !target->enabled()) return tr("The selected layer is hidden: show it first");
        return tr("No layer below the selected one is shown");
    case C::AlignVisible:
        if (visibleLayers(-1).size() < 2)
            return tr("Fewer than two layers are shown: show at least two to align them");
        return tr("The shown layers differ in size: only layers of one size can be aligned");
    default:
        break;
    }
    if (!target) return tr("Select a layer first");
    return QString();
}

// The layer commands made here get this as their callback, so it must do for any change of layers:
// it starts from what the document holds now and not from what the command did. The bundles are
// prepared before the panes are built on them, as in settingsReplaced().
void PCController::layersChanged() {
    if (!mDocCtrlr) return;
    mLayerChanges = true;
    // The tabs follow the target layer's stack.
    listenToStack(targetStack());
    PCView::prepareLayerBundles(mDocCtrlr);
    PCView::prepareStack(targetStack());
    mView->rebuildPanes();
    mView->rebuildLayers();
    // The tools work on the target layer.
    if (mPalette) mPalette->updateToolTargets();
    docChanged(false);
}

bool PCController::hasLayerChanges() const {
    // Compares with the signature taken at opening or at the last layered save and does not use
    // mLayerChanges, so layer changes that were undone do not lead to a layered photo being
    // written.
    return mDocCtrlr && layerSignature(mDocCtrlr) != mLayerSnapshot;
}

bool PCController::confirmLayeredSave(bool addLayer) {
    // Answers yes without asking for a photo that is layered already, after an earlier yes, and
    // when the user has switched the notice off. One yes thus holds for the layer commands that
    // follow, until deactivate() clears it.
    if (!mDocCtrlr || isLayeredPhoto(mDocCtrlr) || mSaveConfirmed) return true;
    SXSettings* settings = SXSettings::sharedInstance();
    if (settings && !settings->showOnPhotoCreationWarning()) return true;
    TessolMessageBox box(
        QMessageBox::Information, tr("Creating Layered Photo"),
        tr("When you create a layered photo, it is saved as new, non-destructive .VXPhoto. This "
           "contains the full raw data for each layer you add. It is re-editable in Varnel Lumora "
           "and may be exported to other formats."),
        QMessageBox::NoButton, TessolApplication::dialogParent());
    QAbstractButton* first = nullptr;
    if (addLayer) {
        first = box.addButton(tr("Add Layer"), QMessageBox::AcceptRole);
        box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    } else {
        first = box.addButton(tr("Okay"), QMessageBox::AcceptRole);
    }
    box.setDontShowMeThisAgain(false);
    box.exec();
    const bool accepted = box.clickedButton() == first;
    // The choice not to show the notice again is stored only with a yes. Ticking it and then
    // cancelling changes no setting, and the next layer command asks again.
    if (accepted && settings) {
        settings->setShowOnPhotoCreationWarning(!box.isDontShowMeThisAgainChecked());
        settings->save();
    }
    mSaveConfirmed = accepted;
    return accepted;
}

QString PCController::layeredSavePath() const {
    if (!mDocCtrlr) return {};
    const QString path = mDocCtrlr->docPath().toString();
    if (isLayeredPhoto(mDocCtrlr)) return path;
    // Beside the photo under its name, never over another file.
    const QFileInfo info(path);
    // The base name keeps inner dots: "trip.1.raw" gives "trip.1.vxphoto". If that file exists,
    // "trip.1-2.vxphoto" is tried, then "trip.1-3.vxphoto", until a free name is found.
    const QString base = info.dir().filePath(info.completeBaseName());
    QString candidate = base + QStringLiteral(".vxphoto");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1-%2.vxphoto").arg(base).arg(n);
    return candidate;
}

VXResult PCController::save() {
    // Emptied first and set once the file is written, so that afterwards it tells whether this
    // call wrote a layered photo, and where.
    mLayeredSavePath.clear();
    // A new canvas still without layers is kept or deleted first; a deleted
    // one has nothing left to save.
    if (const VXResult empty = checkEmptyDocumentOnClose())
        return empty == kVXErrDocAlreadyClosed ? kVXNoErr : empty;
    // Two ways out of one command: without a change to the layers only the settings are stored,
    // and those only if they differ; with one the whole document is written as a layered photo.
    if (!mDocCtrlr || !hasLayerChanges()) return saveSettingsIfChanged();
    // A notice with a single button here, not a question: the user has asked to save, so the
    // answer is not looked at.
    if (!isLayeredPhoto(mDocCtrlr)) confirmLayeredSave(false);
    const QString path = layeredSavePath();
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    saver.get()->mFormat = 10;
    if (VXResult err = saver.get()->save(mainWidget(), path, mDocCtrlr, nullptr)) return err; // logged there
    mLayeredSavePath = path;
    // Written over the layered photo being edited: the catalog's settings
    // for it (a Done without layer changes stored them) would win over the
    // target layer's own in the file at the next open; they become the
    // same.
    if (path == mDocCtrlr->docPath().toString())
        if (VXResult err = storeSettings()) return err; // logged there
    // The new layered photo joins the catalog (and browse's grid) beside
    // the photo it came from.
    if (VXExploreService* catalog = VXExploreService::sharedInstance())
        if (VXResult err = catalog->catalogFileAsync(VXQtPath(path))) VX_LOG_EVENT(err);
    storeLayeredRendering(path);
    // Both records are renewed after the write, so a second save right away finds no layer changes
    // and no settings changes and writes nothing. A return further up leaves the old ones, and the
    // next save tries again.
    mLayerSnapshot = layerSignature(mDocCtrlr);
    makeSnapShotPreset();
    return kVXNoErr;
}

void PCController::storeLayeredRendering(const QString& path) {
    // The new layered photo's rendering, as a photo's settings save keeps
    // one, so that its export takes it instead of rendering the layers
    // again. Rendered now, while the document is at hand; kept once the
    // catalog has the photo (it catalogues it on its own thread).
    PCStackDocCtrlr* copy = nullptr;
    // A copy is rendered, so the open document and its view are not touched by it. Failing here
    // costs only the shortcut for a later export: the layered photo is on disk by now, so no error
    // goes back to save().
    if (VXResult err = mDocCtrlr->createCopy(&copy)) {
        VX_LOG_EVENT(err);
        return;
    }
    PCStackDocCtrlrOwner copyOwner(copy);
    // The rendering and the counter are shared with the timer's function, which goes on after this
    // one has returned. They are freed when the timer is deleted.
    auto rendering = std::make_shared<VXCoreStackDocSave::CachedRendering>();
    if (VXCoreStackDocSave::renderForCache(copy, QSize(), rendering.get()) || !rendering->image) return;
    auto* poll = new QTimer(this);
    poll->setInterval(100);
    auto tries = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [poll, path, rendering, tries] {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        VXExploreKey key;
        QString guid;
        // The catalog's calls answer zero for success, hence the negations. The photo counts as
        // known once it has both a key and a GUID, since the cache entry is stored by GUID.
        const bool known = catalog && !catalog->keyFromPath(VXQtPath(path), &key) &&
                           !catalog->guidForKey(key, &guid) && !guid.isEmpty();
        // At 100 ms a tick, the first 599 misses wait on, and the 600th, after 60 seconds, falls
        // through: the timer stops and no rendering is kept. With `this` as parent and context,
        // closing the controller ends the waiting too.
        if (!known && ++*tries < 600) return; // a minute at most
        if (known)
            VXExportCacheMgr::sharedInstance()->saveCachedImage(guid, rendering->image.get(),
                                                                rendering->profile.get(), rendering->rect,
                                                                rendering->outputProfile.get());
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

// Takes `cmd` over in both cases, so a caller must not use it afterwards; the ones that need a
// result read it from the command's class. Pushing runs the command's redo, and without an undo
// stack it is run once here and deleted.
void PCController::pushOrRun(QUndoCommand* cmd) {
    if (undoStack()) {
        undoStack()->push(cmd);
        return;
    }
    cmd->redo();
    delete cmd;
}

VXResult PCController::duplicateLayer() {
    if (!canDuplicateLayer()) return kVXErrNotSupported;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    VXCoreStackLayer* source = mDocCtrlr->targetLayer();
    VXCoreStackCtrlr* copy = nullptr;
    // A layer without a stack of its own is copied all the same; `copy` then stays null. A stack
    // that cannot be copied ends the command before a layer has been made.
    if (VXCoreStackCtrlr* stack = source->imageStackCtrlr())
        if (VXResult err = stack->createCopy(&copy, true)) return VX_LOG_EVENT(err);
    VXCoreStackCtrlrOwner copyOwner(copy);
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setClassID(source->classID());
    // The copy needs an identity of its own. The rest is taken over from the source: properties,
    // place, transform, mask and fill colour. Something added to layers later has to be copied
    // here as well, or duplicates will lack it.
    layer.get()->setUniqueID(QUuid::createUuid().toString(QUuid::WithoutBraces));
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(source);
    p.name = tr("%1 copy").arg(source->name().isEmpty() ? tr("Layer") : source->name());
    p.applyTo(layer.get());
    layer.get()->setOrigin(source->originX(), source->originY());
    layer.get()->setWholeCanvas(source->wholeCanvas());
    layer.get()->setLayerTransform(source->layerTransform());
    layer.get()->setImageStackCtrlr(copy);
    // The copy shows as the layer does: its mask and fill colour go with it.
    if (VXResult err = layer.get()->setLayerMask(source->layerMask())) return VX_LOG_EVENT(err);
    layer.get()->setLayerMaskEnabled(source->layerMaskEnabled());
    layer.get()->setColorFill(source->isColorFillLayer(), source->fillColor());
    auto* cmd = new VXCoreStackUndoCmdLayerInsert(mDocCtrlr, mDocCtrlr->indexOfLayer(source),
                                                  [this] { layersChanged(); });
    cmd->setText(tr("Duplicate Layer"));
    cmd->addLayer(layer.get());
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::deleteLayer(VXCoreStackLayer* layer) {
    if (!mDocCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    // Null means the target layer. A layer of another document is a bad argument, and the last
    // layer of a photo is refused by canDeleteLayer(), so a document keeps one in any case.
    if (!layer) layer = mDocCtrlr->targetLayer();
    if (!layer) return kVXNoErr;
    if (mDocCtrlr->indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!canDeleteLayer()) return kVXErrNotSupported;
    auto* cmd = new VXCoreStackUndoCmdLayerDelete(mDocCtrlr, layer, [this] { layersChanged(); });
    pushOrRun(cmd);
    return kVXNoErr;
}

bool PCController::canAddColorFillLayer() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return mDocCtrlr && canAddLayer() && (!config || config->canAddColorFillLayer());
}

bool PCController::offersColorFillLayers() {
    // Says whether the product has the command at all, while the matching can... method also looks
    // at the photo and its state. Without a host configuration the command is offered; the two
    // methods below follow the same rule.
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return !config || config->canAddColorFillLayer();
}

bool PCController::offersLayerMerge() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return !config || config->canMergeLayers();
}

bool PCController::offersLayerAlign() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return !config || config->canAlignLayers();
}

bool PCController::canEditColorFill() {
    VXCoreStackLayer* target = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    return target && target->isColorFillLayer() && mDocumentEnabled && !mLoading;
}

VXResult PCController::addColorFillLayer() {
    if (!canAddColorFillLayer()) return kVXErrNotSupported;
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    // The new layer goes by the target layer, or by the top one when no layer is targeted. This is
    // read before the two dialogs.
    const int32_t index = target ? mDocCtrlr->indexOfLayer(target) : mDocCtrlr->layerCount() - 1;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    const QColor chosen =
        TessolDialogSeam::getColor(Qt::white, TessolApplication::dialogParent(), tr("Color Fill"));
    if (!chosen.isValid()) return kVXErrCancelled;
    // The fill covers the canvas.
    VXRect bounds = VXRectFToVXRectISQ(mDocCtrlr->canvasRectAt100());
    // The canvas rectangle may start away from zero after a crop or a canvas change. Only its size
    // is wanted: the layer is placed at (0, 0) below.
    bounds.x = bounds.y = 0;
    VXCoreStackLayer* made = nullptr;
    if (VXResult err =
            VXCoreStackDocBuilder::createColorFillLayer(tr("Color Fill"), chosen.rgba(), bounds, &made))
        return VX_LOG_EVENT(err);
    VXCoreStackLayerOwner layer(made);
    layer.get()->setUniqueID(QUuid::createUuid().toString(QUuid::WithoutBraces));
    layer.get()->setOrigin(0, 0);
    auto* cmd = new VXCoreStackUndoCmdLayerInsert(mDocCtrlr, index, [this] { layersChanged(); });
    cmd->setText(tr("Add Color Fill Layer"));
    cmd->addLayer(layer.get());
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::editColorFill() {
    if (!canEditColorFill()) return kVXErrNotSupported;
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    const QColor chosen = TessolDialogSeam::getColor(QColor::fromRgba(target->fillColor()),
                                                     TessolApplication::dialogParent(), tr("Color Fill"));
    if (!chosen.isValid()) return kVXErrCancelled;
    // Picking the colour the layer has already makes no step. The comparison includes alpha, as
    // rgba() carries it.
    if (chosen.rgba() == target->fillColor()) return kVXNoErr;
    VXCoreStackCtrlr* stack = nullptr;
    // A new stack is made for the new colour and the old one is not painted over, so the command
    // can go back to the earlier stack on undo. Nothing has changed yet if this fails.
    if (VXResult err = VXCoreStackDocBuilder::createColorFillStack(target, chosen.rgba(), &stack))
        return VX_LOG_EVENT(err);
    VXCoreStackCtrlrOwner stackOwner(stack);
    pushOrRun(new VXCoreStackUndoCmdLayerColorFill(mDocCtrlr, target, chosen.rgba(), stack,
                                                   [this] { layersChanged(); }));
    return kVXNoErr;
}

void PCController::placeUnderCrop(VXCoreStackLayer* layer) {
    if (!layer || !mDocCtrlr || !mDocCtrlr->cropLiesOverCanvas()) return;
    // A layer that lies on the canvas is cut as the others are; one placed
    // elsewhere is turned against a straightened crop, so it comes in
    // upright as the photo shows.
    if (mDocCtrlr->isCanvasLayer(layer)) {
        mDocCtrlr->giveCropTo(layer);
        return;
    }
    const float angle = mDocCtrlr->cropState().angle;
    // Whole turns need no counter-turn. With a crop straightened by 5 degrees the layer gets a
    // rotation of -5 and so shows upright; with 0, 360 or 720 it is left alone.
    if (angle == 0 || std::fmod(angle, 360.0f) == 0) return;
    VXLayerTransform upright = layer->layerTransform();
    upright.rotation = -double(angle);
    layer->setLayerTransform(upright);
}

VXResult PCController::addLayersFrom(VXCoreStackUndoCmdLayerInsert* cmd, PCStackDocCtrlr* from,
                                     const QString& name) {
    // Moves the layers of a loaded photo into `cmd`, giving each a new identity and a place on the
    // canvas. An error can leave `cmd` partly filled, so it must then be dropped without being
    // run, as both callers do.
    if (!cmd || !from || from->layerCount() < 1) return VX_LOG_EVENT(kVXErrNullObject);
    const QSize canvas = mDocCtrlr->canvasSize();
    // A photo of one layer gives a layer named after it; a layered photo's
    // layers keep their names.
    const bool named = from->layerCount() < 2 && !name.isEmpty();
    // The photo's middle on the canvas's middle: a photo of one layer as it
    // shows (turned by its own orientation), a layered photo's layers
    // where they lie on its canvas, moved with it.
    QPoint shift;
    if (from->layerCount() > 1) {
        const QSize own = from->canvasSize();
        // Half the difference of the two canvases, rounded. A layered photo of 4000 x 3000 on a
        // canvas of 6000 x 4000 is moved by (1000, 500), so its layer at (10, 20) comes to (1010,
        // 520). A larger photo gives negative numbers and hangs over on all sides.
        shift = QPoint(int32_t(std::lround((canvas.width() - own.width()) / 2.0)),
                       int32_t(std::lround((canvas.height() - own.height()) / 2.0)));
    }
    for (int32_t i = 0; i < from->layerCount(); ++i) {
        VXCoreStackLayer* layer = from->layerAtIndex(i);
        VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
        VXImageRef base = stack ? stack->base100Image() : nullptr;
        if (!base) return VX_LOG_EVENT(kVXErrNullObject);
        if (named) layer->setName(name);
        layer->setUniqueID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QPoint origin = from->layerCount() > 1 ? layer->origin() + shift : centredOrigin(layer);
        layer->setOrigin(origin.x(), origin.y());
        // Set only for a layer that starts at (0, 0) and has exactly the canvas's size. It follows
        // the origin set just above and comes before placeUnderCrop(), which asks how the layer
        // lies on the canvas.
        layer->setWholeCanvas(layer->originX() == 0 && layer->originY() == 0 &&
                              QSize(VXImageGetWidth(base), VXImageGetHeight(base)) == canvas);
        placeUnderCrop(layer);
        cmd->addLayer(layer);
    }
    return kVXNoErr;
}

VXResult PCController::insertLayersFrom(PCStackDocCtrlr* from, const QString& name) {
    if (!mDocCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    // The layers go in by the top layer. The command is used here for its work only: run once if
    // all layers could be added, and deleted either way.
    VXCoreStackLayer* top = mDocCtrlr->layerAtIndex(mDocCtrlr->layerCount() - 1);
    auto* cmd = new VXCoreStackUndoCmdLayerInsert(mDocCtrlr, mDocCtrlr->indexOfLayer(top),
                                                  [this] { layersChanged(); });
    const VXResult err = addLayersFrom(cmd, from, name);
    // Part of the document as it opened: no undo step.
    if (!err) cmd->redo();
    delete cmd;
    return err;
}

VXResult PCController::insertFilesAsLayers(int32_t index, const QList<VXPhotoLocation*>& locations,
                                           bool undoable) {
    if (!mDocCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    if (locations.isEmpty()) return kVXNoErr;
    PCDocLoader loader;
    for (VXPhotoLocation* location : locations)
        if (location) loader.addLocation(location);
    const SXSettings* settings = SXSettings::sharedInstance();
    QList<PCDocLoadInfo> entries;
    // Without settings the lens correction for raw photos is on. The call runs under a progress,
    // and cancelling it is told apart from an error by the test below.
    if (VXResult err = loader.runWithProgress(TessolApplication::dialogParent(),
                                              !settings || settings->applyLensCorrectionToRaw(), entries))
        return err; // logged there
    if (loader.wasCancelled()) return kVXErrCancelled;
    // Owned here until it is pushed, so the early returns in the loop free it together with the
    // layers gathered so far: one photo that fails means that none is added.
    auto cmd = std::make_unique<VXCoreStackUndoCmdLayerInsert>(mDocCtrlr, index, [this] { layersChanged(); });
    cmd->setText(tr("Add Layers"));
    for (const PCDocLoadInfo& entry : entries) {
        if (!entry.docCtrlr()) continue; // the loader told the user why
        const QString name =
            entry.location() ? QFileInfo(entry.location()->path().toString()).completeBaseName() : QString();
        if (VXResult err = orientLoadedPhoto(entry.docCtrlr(), entry.location())) return err;
        if (VXResult err = addLayersFrom(cmd.get(), entry.docCtrlr(), name)) return err;
    }
    // None of the files gave a layer. That counts as cancelled, so no empty step appears in the
    // history.
    if (cmd->layerCount() == 0) return kVXErrCancelled;
    if (undoable) {
        // Ownership passes to the undo stack. In the other branch the command is run once and goes
        // when this function returns, so there is no way back from it.
        pushOrRun(cmd.release());
    } else {
        cmd->redo();
    }
    return kVXNoErr;
}

VXResult PCController::mergeLayer() {
    if (!canMergeLayer()) return kVXErrNotSupported;
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    // canMergeLayer() has made sure that there is a layer below, so the index less one is valid.
    // The list runs from the bottom up, the order in which visibleLayers() gives its layers too.
    VXCoreStackLayer* below = mDocCtrlr->layerAtIndex(mDocCtrlr->indexOfLayer(target) - 1);
    const QList<VXCoreStackLayer*> layers{below, target};
    PCMergeLayers merge(mDocCtrlr, layers);
    if (VXResult err = merge.merge()) return err; // logged there
    auto* cmd = new PCUndoCmdMergeLayers(mDocCtrlr, layers, merge.layer(), true, [this] { layersChanged(); });
    cmd->setText(tr("Merge Down"));
    pushOrRun(cmd);
    return kVXNoErr;
}

QList<VXCoreStackLayer*> PCController::visibleLayers(int32_t upTo) const {
    QList<VXCoreStackLayer*> layers;
    if (!mDocCtrlr) return layers;
    // A negative `upTo` means all layers, and one past the end is cut to the top layer. With four
    // layers, layer 1 hidden and `upTo` 2, the answer is layers 0 and 2.
    const int32_t last = upTo < 0 ? mDocCtrlr->layerCount() - 1 : std::min(upTo, mDocCtrlr->layerCount() - 1);
    for (int32_t i = 0; i <= last; ++i)
        if (VXCoreStackLayer* layer = mDocCtrlr->layerAtIndex(i))
            if (layer->enabled()) layers << layer;
    return layers;
}

bool PCController::canMergeVisible() {
    return mDocCtrlr && mDocumentEnabled && !mLoading && visibleLayers(-1).size() > 1;
}

bool PCController::canNewStampedLayer() {
    VXCoreStackLayer* target = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    // The target is shown and is itself in the list, so more than one means that at least one
    // layer below it is shown as well. A stamp of a single layer would be no more than a copy.
    return target && target->enabled() && mDocumentEnabled && !mLoading &&
           visibleLayers(mDocCtrlr->indexOfLayer(target)).size() > 1;
}

VXResult PCController::mergeVisible() {
    if (!canMergeVisible()) return kVXErrNotSupported;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    const QList<VXCoreStackLayer*> layers = visibleLayers(-1);
    PCMergeLayers merge(mDocCtrlr, layers);
    // The merged layer is rendered before any command exists, so a failed or cancelled merge
    // leaves the layers and the history as they were.
    if (VXResult err = merge.merge()) return err; // logged there
    auto* cmd = new PCUndoCmdMergeLayers(mDocCtrlr, layers, merge.layer(), true, [this] { layersChanged(); });
    cmd->setText(tr("Merge Visible"));
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::newStampedLayer() {
    // What shows at the target layer (it and the visible layers below it)
    // rendered into a new layer above it; the layers stay.
    if (!canNewStampedLayer()) return kVXErrNotSupported;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    const QList<VXCoreStackLayer*> layers = visibleLayers(mDocCtrlr->indexOfLayer(mDocCtrlr->targetLayer()));
    PCMergeLayers merge(mDocCtrlr, layers);
    if (VXResult err = merge.merge()) return err; // logged there
    // The false is the difference from the two merges above: there the merged layer takes the
    // place of the others, here it is added to them.
    auto* cmd =
        new PCUndoCmdMergeLayers(mDocCtrlr, layers, merge.layer(), false, [this] { layersChanged(); });
    cmd->setText(tr("New Stamped Layer"));
    pushOrRun(cmd);
    return kVXNoErr;
}

QList<VXCoreStackLayer*> PCController::alignableLayers() const {
    // The visible layers of the size most of them have (the first visible
    // layer's when no size holds a majority), bottom first.
    const QList<VXCoreStackLayer*> visible = visibleLayers(-1);
    QList<QSize> sizes;
    for (VXCoreStackLayer* layer : visible) {
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        VXImageRef base = stack ? stack->base100Image() : nullptr;
        // A layer without an image gets an invalid size. It keeps its place, so that `sizes` and
        // `visible` go by the same index, and it is sorted out at the end.
        sizes << (base ? QSize(VXImageGetWidth(base), VXImageGetHeight(base)) : QSize());
    }
    QSize candidate;
    int votes = 0;
    for (const QSize& size : sizes) {
        // A running vote: equal sizes add one, others take one away, and at zero the next size
        // becomes the candidate. For A, B, A the votes go 1, 0, 1 and A is left. If a size holds
        // more than half the places, it is the one left at the end.
        if (votes == 0) {
            candidate = size;
            votes = 1;
        } else {
            votes += size == candidate ? 1 : -1;
        }
    }
    // The vote also leaves a candidate when no size has a majority, so it is counted. For A, B, B,
    // C it leaves B with 2 of 4, which is not more than half, and the first size, A, is taken. The
    // list then holds one layer and there is nothing to align.
    if (sizes.count(candidate) * 2 <= sizes.size() && !sizes.isEmpty()) candidate = sizes.first();
    QList<VXCoreStackLayer*> layers;
    for (int i = 0; i < visible.size(); ++i)
        if (sizes.at(i) == candidate && candidate.isValid()) layers << visible.at(i);
    return layers;
}

bool PCController::canAlignVisibleLayers() {
    // Only layers of one size line up: two shown layers of different sizes
    // leave nothing to align.
    return mDocCtrlr && mDocumentEnabled && !mLoading && alignableLayers().size() > 1;
}

VXResult PCController::alignVisibleLayers() {
    if (!canAlignVisibleLayers()) return kVXErrNotSupported;
    const QList<VXCoreStackLayer*> layers = alignableLayers();
    if (layers.size() < 2) return kVXNoErr; // no two layers of one size
    PCAlignLayers align(mDocCtrlr, layers);
    // Only works out the places; the command moves the layers. A failed or cancelled alignment
    // thus leaves no step.
    if (VXResult err = align.align()) return err; // logged there
    auto* cmd = new PCUndoCmdAlignLayers(mDocCtrlr, layers, align.origins(), [this] { layersChanged(); });
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::setLayerProperties(VXCoreStackLayer* layer,
                                          const VXCoreStackLayerProperties& properties, bool merge) {
    if (!mDocCtrlr || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (mDocCtrlr->indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXCoreStackLayerProperties::of(layer) == properties) return kVXNoErr;
    auto* cmd =
        new VXCoreStackUndoCmdLayerProperties(mDocCtrlr, layer, properties, [this] { layersChanged(); });
    VXCoreStackLayerProperties opacityOnly = VXCoreStackLayerProperties::of(layer);
    opacityOnly.opacity = properties.opacity;
    // Steps may join only when the caller allows it and nothing but the opacity differs. Dragging
    // from 0.8 over 0.7 to 0.6 can thus become one step, while a change that also sets the blend
    // mode stays a step of its own. The comparison takes the layer's present state, so it must
    // come before the push.
    cmd->setMergeable(merge && opacityOnly == properties);
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::previewLayerProperties(VXCoreStackLayer* layer,
                                              const VXCoreStackLayerProperties& properties) {
    if (!mDocCtrlr || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (mDocCtrlr->indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    // Only the view's look: no step, the photo unchanged as far as saving
    // is concerned (the caller puts the properties back).
    properties.applyTo(layer);
    // layersChanged() and docChanged() are left out on purpose: the panes, thumbnails and flags
    // stay as they are while the user only looks.
    if (!mLoading) mView->render(mDocCtrlr);
    return kVXNoErr;
}

VXResult PCController::selectLayer(VXCoreStackLayer* layer) {
    if (!mDocCtrlr || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (mDocCtrlr->indexOfLayer(layer) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (mDocCtrlr->targetLayer() == layer) return kVXNoErr;
    // A mask tool in use ends its session on the layer it began on.
    const auto retarget = [this, layer] { mDocCtrlr->setTargetLayer(layer); };
    if (mPalette)
        mPalette->retargetMaskTool(true, retarget);
    else
        retarget();
    // layersChanged() sets the flag for any caller, so it is kept before the call and put back
    // after it. The rest of that method is wanted here, as the panes, the tools and the listener
    // all follow the new target.
    const bool changes = mLayerChanges;
    layersChanged();
    mLayerChanges = changes; // choosing a layer changes nothing of the photo
    return kVXNoErr;
}

VXResult PCController::moveLayer(VXCoreStackLayer* layer, int32_t to) {
    if (!mDocCtrlr || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    // `to` is an index in the present list: with three layers 0, 1 and 2 are valid, 0 being the
    // bottom.
    if (mDocCtrlr->indexOfLayer(layer) < 0 || to < 0 || to >= mDocCtrlr->layerCount())
        return VX_LOG_EVENT(kVXErrBadArgument);
    auto* cmd = new VXCoreStackUndoCmdLayerMove(mDocCtrlr, layer, to, [this] { layersChanged(); });
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::setDocumentLoading(bool loading) {
    // Set before the enabled state changes, so that whatever follows from that already sees the
    // right flag. Ending a load renders nothing by itself: onDocumentReady() does that.
    mLoading = loading;
    setDocumentEnabled(!loading);
    return kVXNoErr;
}

// ---- presets of the host's preset browser ----

VXResult PCController::applyPresetById(const QString& presetId, int32_t mode) {
    // An empty id is a success without effect. The photo and the service are checked after it, so
    // a browser that has nothing selected causes no error.
    if (presetId.isEmpty()) return kVXNoErr;
    if (!mDocCtrlr) return kVXErrNullObject;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // Gone or unreadable presets answer here, before anything is pushed.
    VXNDPresetOwner preset;
    // Fetched to find out whether the preset can be had; the command gets the id and not this
    // copy.
    if (VXResult err = service->getPresetCopy(presetId, preset.out())) return err;
    if (!preset) return kVXErrNotFound;
    const int32_t layer = std::max(0, mDocCtrlr->indexOfLayer(mDocCtrlr->targetLayer()));
    // Mode 1 inserts the preset's filters; every other mode applies it.
    auto cmd = std::make_unique<PCUndoCmdApplyPreset>(mDocCtrlr, layer, presetId.toStdString(), mode == 1);
    // The command calls this when it has changed the photo, so the panes are bound anew to what
    // the stack then holds. The layer is passed as an index, where one that is not found becomes
    // 0.
    cmd->setChanged([this] { settingsReplaced(); });
    // The push's redo applies it; a preset that cannot be applied leaves no
    // step behind.
    pushOrRun(cmd.release());
    // The command belongs to the undo stack by now, or is deleted, so the result is read from its
    // class.
    return PCUndoCmdApplyPreset::lastResult();
}
