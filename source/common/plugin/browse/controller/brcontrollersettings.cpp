// The browse controller's photo-settings commands (reset groups of the
// edit settings, paste copied settings, paste the previous edit's
// settings, save a photo's settings as a preset) and the capture-date
// correction of the selected photos.
//
// The resets and pastes are undoable commands of the edit module's (one
// step of browse's undo stack each); the photos they changed are shown
// again once they are done.

#include <QGuiApplication>

#include "brcapturedatedialog.h"
#include "brcontroller.h"
#include "brndmenucontext.h"
#include "brundocmdapplypreset.h"
#include "brundocmdmasteropacity.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "brportraitbatch.h"
#include "pcundocmdsettings.h"
#include "SXCopyPasteBuffer.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vxassetmodelcategory.h"
#include "vxcorestackpresetsettingmodel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXNDUndoCmdSaveSettings.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vx/widgets/TessolErrorDialog.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// A cancel is left out because it is the user's own choice; the other error codes reach the log,
// while the caller still decides what to return.
void logFailure(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

} // namespace

// Gives the resets and the presets their photos. The pastes use pasteTargetGuids instead, which
// also drops layered photos.
QStringList BRController::settingsTargetGuids() {
    // Only the selected photos the view supports, without grouped members.
    const QList<VXExploreKey> keys = targetKeys(false, false);
    QStringList guids;
    if (keys.isEmpty() || !mCatalog) return guids;
    // A failed lookup is logged but not reported: the caller gets whatever the list then holds. If
    // that is empty, resetSettingsOfGuids and presetApplied do nothing and return kVXNoErr.
    logFailure(mCatalog->guidsForKeys(keys, &guids));
    return guids;
}

QStringList BRController::pasteTargetGuids() {
    QStringList guids;
    if (!mCatalog || !mGridController) return guids;
    // Ids are looked up one key at a time, so a photo without an id drops out alone and the rest
    // are still pasted to.
    for (const VXExploreKey& key : mGridController->supportedSelectionKeys(false)) {
        // A layered photo of several layers takes no pasted settings; one
        // that cannot be read stays among the targets.
        VXExplorePhoto* photo = nullptr;
        if (mCatalog->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
            // The flag is read before Release, since the photo may not be touched once this
            // reference is given up.
            const bool layered = photo->isMultiLayerVarnel();
            photo->Release();
            if (layered) continue;
        }
        QString guid;
        if (mCatalog->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty()) guids.append(guid);
    }
    return guids;
}

int32_t BRController::resetSettingsOfTargets(int32_t kind, int32_t scope) {
    return resetSettingsOfGuids(kind, scope, settingsTargetGuids());
}

// An empty list counts as success and pushes nothing, so undo never gains a step that changed no
// photo. The same list goes to the command and to its callback, so exactly the photos asked for
// are refreshed. Only kind is handed to the command; scope is just recorded in mLastResetScope.
int32_t BRController::resetSettingsOfGuids(int32_t kind, int32_t scope, const QStringList& guids) {
    if (guids.isEmpty()) return kVXNoErr;
    mLastResetKind = kind;
    mLastResetScope = scope;
    mLastSettingsTargets = guids;
    auto* command = new PCUndoCmdResetPhotoSettings(kind, guids, settingsChangedCallback(guids));
    return pushSettingsCommand(command);
}

// Builds the function a settings command calls when it is done. The command sits on the undo stack
// and can run again long after this call, so the guids are captured by value and the controller
// through a QPointer, which turns null if the controller is destroyed first.
std::function<void()> BRController::settingsChangedCallback(const QStringList& guids) {
    // Runs on the GUI thread once the command's run is over.
    QPointer<BRController> self(this);
    return [self, guids] {
        if (!self || !self->mCatalog) return;
        // The preset browser's pictures and its Opacity control follow the
        // stored settings (an undo puts the opacity back there too).
        self->mPresetBrowserUpdateTimer.start();
        for (const QString& guid : guids) {
            VXExploreKey key;
            // Ids are turned into keys when the callback runs, not when it is built. A photo the
            // catalog no longer finds by then is skipped, and the others are still refreshed.
            if (self->mCatalog->keyForGuid(guid, &key) != kVXNoErr) continue;
            // The purge comes before processPreview, so that the new preview is not served from
            // the cached one. It also runs for photos the grid does not hold, which would
            // otherwise show an old picture when opened later.
            self->purgeCachedPreviews(key, true, true, false);
            if (self->mGridLink && self->mGridLink->containsKey(key)) {
                self->mGridLink->processPreview(key);
                self->mGridLink->scheduleMetadataUpdate(key);
            }
        }
    };
}

// Takes over the command: after this call the pointer must not be used, because it has been either
// deleted here or handed to the undo stack. The return value is the result of the first run, with
// kVXErrCancelled passed on without a message.
int32_t BRController::pushSettingsCommand(PCUndoCmdPhotoSettings* command) {
    // Its runs show browse's progress over the main window.
    auto* progress = new BRNDProgressProvider(this);
    command->setProgressProvider(progress);
    progress->Release(); // the command holds its own
    BRPlugin* plugin = BRPlugin::existingInstance();
    // With no undo stack to own it, the command runs once and is deleted here, so this change
    // cannot be undone. The result has to be copied out before the delete. No error box is shown
    // on this path; the caller only gets the code.
    if (!plugin || !plugin->undoStack()) {
        command->redo();
        const VXResult err = command->result();
        delete command;
        return err;
    }
    // The stack runs the first redo; a failed run changed nothing and is
    // dropped by the stack.
    plugin->pushUndoCommand(command);
    // The result comes from the static lastResult and not from the command, since the stack may
    // already have deleted a command whose run failed.
    const VXResult err = PCUndoCmdPhotoSettings::lastResult();
    if (err != kVXNoErr && err != kVXErrCancelled) {
        TessolErrorDialog box(tr("The settings of the photos could not be changed."), err,
                              mHost ? mHost->mainWindow() : nullptr);
        box.setWindowTitle(tr("Photo Settings"));
        box.show();
    }
    return err;
}

void BRController::resetAllSettings() {
    resetPreset(settingsTargetGuids());
}

VXResult BRController::resetPreset(const QStringList& guids) {
    // Every edit setting of the photos reset (Alt: removed entirely).
    const bool alt = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    // With Alt held the call is resetSettingsOfGuids(10, -1, guids), otherwise
    // resetSettingsOfGuids(1, -1, guids). The key state is read at this moment, so a caller that
    // delays the call can change which reset runs.
    return resetSettingsOfGuids(alt ? 10 : 1, -1, guids);
}
// The resets of single groups differ only in the kind they pass. They record scope 0, where the
// reset of everything records -1, and they drop the result code.
void BRController::resetDevelopSettings() {
    resetSettingsOfTargets(2, 0);
}
void BRController::resetEffectsSettings() {
    resetSettingsOfTargets(3, 0);
}
void BRController::resetSkySettings() {
    resetSettingsOfTargets(11, 0);
}
void BRController::resetPortraitSettings() {
    resetSettingsOfTargets(6, 0);
}
void BRController::resetRetouchingTools() {
    resetSettingsOfTargets(4, 0);
}
void BRController::resetLocalAdjustments() {
    resetSettingsOfTargets(5, 0);
}
void BRController::resetCrop() {
    resetSettingsOfTargets(7, 0);
}
void BRController::resetText() {
    resetSettingsOfTargets(8, 0);
}

void BRController::pasteSettings() {
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::instance();
    if (!buffer) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return;
    }
    CFRef<CFDataRef> data(buffer->data());
    buffer->Release();
    if (!data.get()) {
        VX_LOG_EVENT(kVXErrNotFound);
        return;
    }
    // pasteArchive takes no list of photos but reads mLastSettingsTargets, so the member must be
    // filled before the call. If no photo qualifies, the dialog is not opened at all.
    mLastSettingsTargets = pasteTargetGuids();
    if (mLastSettingsTargets.isEmpty()) return;
    // This QByteArray constructor copies the bytes, so the archive stays valid for undo and redo
    // after the CFData is gone.
    pasteArchive(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                            int(CFDataGetLength(data.get()))),
                 true);
}

// Pastes the archive to the photos in mLastSettingsTargets. Without the dialog, groups stays empty
// and replace stays false. With it, an accepted dialog with no group checked is treated as a
// cancel, so an empty group list reaches the command only on the path without a dialog.
int32_t BRController::pasteArchive(const QByteArray& archive, bool withDialog) {
    QStringList groups;
    bool replace = false;
    if (withDialog) {
        // The dialog offers the groups the copied settings hold.
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        if (VXResult err = doc.get()->loadArchive(data.get())) {
            logFailure(err);
            return err;
        }
        VXCoreStackPresetSettingModel model;
        model.load(doc.get()->targetPCStackCtrlr());
        TessolNDPasteSettingsDialog dialog(mHost ? mHost->mainWindow() : nullptr);
        SXSettings::rememberPasteSettingsDialog(&dialog);
        if (dialog.run(&model) != QDialog::Accepted) return kVXErrCancelled;
        groups = model.checkedGroups();
        if (groups.isEmpty()) return kVXErrCancelled;
        replace = dialog.replaceSettings();
    }
    // The second argument is the opposite of the dialog's choice: replace ticked passes false,
    // while not ticked, or no dialog, passes true.
    auto* command = new PCUndoCmdPaste(archive, !replace, groups, mLastSettingsTargets,
                                       settingsChangedCallback(mLastSettingsTargets));
    return pushSettingsCommand(command);
}

// No settings command is pushed here and no refresh callback is given; the batch's own result goes
// straight back to the caller.
int BRController::runPortraitBatch(const QVariantMap& options) {
    BRPortraitBatchMgr batch;
    return batch.runWithParams(mHost ? mHost->mainWindow() : nullptr,
                               VXBatchSaveDlg::paramsFromMap(options, BRPortraitBatchMgr::storedParams()));
}

VXResult BRController::applyPresetToSelection(const QString& presetId) {
    if (presetId.isEmpty()) return kVXNoErr; // nothing to apply
    return presetApplied(presetId, settingsTargetGuids());
}

VXResult BRController::presetApplied(const QString& presetId, const QStringList& guids) {
    if (presetId.isEmpty() || guids.isEmpty()) return kVXNoErr;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    QString name;
    QByteArray settings;
    // The preset is read once, up front, and the command is given its name and settings instead of
    // its id. Only kVXErrUnreadable gets a message here; other failures are just returned.
    if (VXResult err = BRUndoCmdApplyPreset::readPreset(presetId, &name, &settings)) {
        if (err == kVXErrUnreadable)
            TessolMessageBox::warning(parent, tr("Apply Preset"),
                                      tr("This preset holds no edit settings, so it cannot be applied to "
                                         "photos here."),
                                      QMessageBox::Ok);
        return err;
    }
    auto* command = new BRUndoCmdApplyPreset(name, settings, guids, settingsChangedCallback(guids));
    // Until it is pushed the command still belongs to this method, so a refusal has to delete it.
    if (!command->canApply(parent)) {
        delete command;
        return kVXErrCancelled;
    }
    // The targets are taken back from the command, not from guids, and before the push, after
    // which the pointer may no longer be valid.
    mLastSettingsTargets = command->photoGuids();
    return pushSettingsCommand(command);
}

// Changes one photo, the most selected, however many are selected. The value before the change
// goes along so that undo can restore it; both values are narrowed to float.
int BRController::masterOpacityChanged(double before, double after) {
    const VXExploreKey key = mostSelectedKey();
    QString guid;
    if (!mCatalog || !key.isValid() || mCatalog->guidForKey(key, &guid) != kVXNoErr || guid.isEmpty())
        return kVXErrBadArgument;
    const QStringList guids{guid};
    auto* command = new BRUndoCmdMasterOpacity(guid, float(before), float(after), nullptr,
                                               settingsChangedCallback(guids));
    mLastSettingsTargets = guids;
    return pushSettingsCommand(command);
}

void BRController::setMasterOpacity(float before, float after) {
    const int err = masterOpacityChanged(before, after);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// An empty path means the preset selected in the preset browser. Nothing is saved until savePreset
// at the end, so a cancel or a failure on the way returns before any save. No undo command is
// pushed for the update.
VXResult BRController::updatePresetFromPhoto(const QString& presetPath) {
    // The most selected photo's stored settings (the groups chosen in the
    // dialog) become the preset's.
    VXNDService* service = VXNDService::sharedInstance();
    // VX_LOG_EVENT yields the code it logs, which is why it can stand directly in a return.
    if (!service) return VX_LOG_EVENT(kVXErrNotFound);
    QString presetId = presetPath;
    if (presetId.isEmpty())
        if (IVXPresetBrowser* browser = mHost ? mHost->presetBrowser() : nullptr)
            presetId = browser->selectedPresetId();
    if (presetId.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    QString guid;
    QByteArray stored;
    if (VXResult err = mostSelectedEditSettings(&guid, &stored)) return VX_LOG_EVENT(err);
    VXNDPresetWrapper* raw = nullptr;
    if (VXResult err = service->getPresetCopy(presetId, &raw)) return VX_LOG_EVENT(err);
    if (!raw) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDPresetOwner preset(raw);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(stored.constData()), CFIndex(stored.size())));
    // Stored settings that cannot be read leave the preset as it was.
    if (VXResult err = doc.get()->loadArchive(data.get())) return VX_LOG_EVENT(err);
    // The stack is obtained from doc and is used again by createArchive after the dialog, so doc
    // has to stay in scope until then.
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrUnreadable);
    VXCoreStackPresetSettingModel groups;
    groups.load(stack);
    TessolNDUpdatePresetDialog dialog(mHost ? mHost->mainWindow() : nullptr);
    SXSettings::rememberUpdatePresetDialog(&dialog);
    dialog.setPresetName(preset.get()->name());
    if (dialog.run(&groups) != QDialog::Accepted) return kVXErrCancelled;
    QByteArray archive;
    // The archive is made after the dialog from the same model the dialog worked on, so it follows
    // the groups the user left checked.
    if (VXResult err = groups.createArchive(stack, &archive))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    preset.get()->setData(archive);
    if (VXResult err = service->savePreset(preset.get(), true, QString())) return VX_LOG_EVENT(err);
    return kVXNoErr;
}

void BRController::pastePreviousSettings() {
    // Read on entry, so Shift counts as it stood when the command began.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    SXSettings* settings = SXSettings::sharedInstance();
    // The stored name is used as a preset id below: the previous edit's settings are fetched
    // through the same service call as an ordinary preset.
    const QString name = settings ? settings->lastPhotoSetting() : QString();
    if (name.isEmpty()) return; // no previous edit: nothing, silently
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return;
    VXNDPresetWrapper* preset = nullptr;
    if (VXResult err = service->getPresetCopy(name, &preset)) {
        logFailure(err);
        return;
    }
    if (!preset) return;
    VXNDPresetOwner owner(preset);
    mLastSettingsTargets = pasteTargetGuids();
    if (mLastSettingsTargets.isEmpty()) return;
    // Shift shows the paste dialog first.
    pasteArchive(preset->data(), modifiers.testFlag(Qt::ShiftModifier));
}

void BRController::saveSettingsAsPreset() {
    VXNDService* service = VXNDService::sharedInstance();
    const VXExploreKey key = mostSelectedKey();
    // Cleared ahead of the early returns, so a call that ends there does not leave an earlier
    // call's category behind.
    mLastProposedPresetCategory.clear();
    if (!service || !key.isValid() || !mCatalog) return; // no photo: nothing
    // The save-preset dialog: the preset store's category tree, the
    // category last saved into proposed.
    VXAssetModelCategory categories;
    categories.reload();
    TessolNDSavePresetDialog dialog(mHost ? mHost->mainWindow() : nullptr);
    SXSettings::rememberSavePresetDialog(&dialog);
    // The dialog is given a pointer to categories. That model is declared before the dialog, so it
    // is destroyed after it.
    dialog.setCategoryModel(&categories);
    SXSettings* settings = SXSettings::sharedInstance();
    const VXExploreKey lastCategory = settings ? settings->photoSettingsSaveCategory() : VXExploreKey();
    if (lastCategory.isValid()) {
        dialog.setSelectedCategory(lastCategory.value());
        mLastProposedPresetCategory = lastCategory.value();
    }
    QString guid;
    if (VXResult err = mCatalog->guidForKey(key, &guid)) {
        logFailure(err);
        return;
    }
    VXNDSettingsWrapper* stored = nullptr;
    const VXResult err =
        service->getSettingForPhotoCopy(guid, &stored, SXHostConfig::preferredSettingsKey(), false);
    // A failed read and a missing setting are both logged as kVXErrNotFound, and the dialog is not
    // shown.
    if (err != kVXNoErr || !stored) {
        VX_LOG_EVENT(kVXErrNotFound);
        return;
    }
    // The archive is copied out before Release, as the wrapper may not be used afterwards.
    const QByteArray stored_archive = stored->archive();
    stored->Release();
    mLastSettingsTargets = QStringList{guid};
    // The dialog offers the setting groups the photo's settings hold: the
    // archive loaded into an edit stack.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(stored_archive.constData()),
                                       CFIndex(stored_archive.size())));
    if (VXResult loadErr = doc.get()->loadArchive(data.get())) {
        logFailure(loadErr);
        return;
    }
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    VXCoreStackPresetSettingModel groups;
    groups.load(stack);
    if (dialog.run(&groups) != QDialog::Accepted) return;
    // The category is remembered as soon as the dialog is accepted, even if making the archive or
    // saving the preset fails after that.
    if (settings) settings->setPhotoSettingsSaveCategory(VXExploreKey(dialog.categoryUUID()));
    QByteArray archive;
    if (VXResult archiveErr = groups.createArchive(stack, &archive)) {
        if (archiveErr != kVXErrCancelled) logFailure(archiveErr);
        return;
    }
    VXNDUndoCmdSaveSettings save(dialog.presetName(), {VXQtStringFromCF(kVXKMFPluginIDProcess)},
                                 dialog.categoryUUID(), archive, dialog.presetUUID());
    // The command is a local object run directly, so it never joins browse's undo stack, and its
    // result must be asked for afterwards.
    save.redo();
    if (save.result()) logFailure(save.result());
}

// ---- Capture dates

void BRController::editCaptureDate() {
    if (!mGridController) return;
    const VXExploreKey mostSelected = mGridController->mostSelectedKey();
    QList<VXPhotoLocation*> locations;
    for (const VXExploreKey& key : mGridController->supportedSelectionKeys(true)) {
        VXPhotoLocation* location = nullptr;
        // A photo whose location cannot be made is left out and the others go on. Each location
        // collected holds a reference that is released after the dialog.
        if (VXPhotoLocationFactory::initialize(key, &location) == kVXNoErr && location)
            locations.append(location);
    }
    if (locations.isEmpty()) return;
    BRGridController* grid = mGridController.get();
    // Finds the JPEG grouped with a raw photo, for the dialog. With grouping off or no grouped
    // JPEG it returns an invalid key; with two, the first is taken. It captures plain pointers, so
    // it must not outlive this method.
    auto partner = [this, grid](const VXExploreKey& raw) {
        if (!grid || !isGroupingEnabled()) return VXExploreKey();
        const QList<VXExploreKey> jpegs = grid->groupedJpgKeysForRawKeys({raw});
        return jpegs.isEmpty() ? VXExploreKey() : jpegs.first();
    };
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    BRCaptureDateDialog dialog(partner, parent);
    dialog.run(mostSelected, locations);
    // The dialog works on these pointers, so they are released only once run has returned.
    for (VXPhotoLocation* location : locations)
        location->Release();
    // The grid shows the new dates.
    if (mGridLink)
        for (const BRCaptureDateChange& change : dialog.changes())
            if (mGridLink->containsKey(change.key)) mGridLink->scheduleMetadataUpdate(change.key);
}
