// Module switching: the checked switch (switchToPlugin), the switch proper
// (doSwitch), leaving a module (deactivatePlugin), entering one
// (enterPlugin) and filling its run description (activatePlugin).

#include <QApplication>
#include <QSet>

#include <algorithm>

#include "SXDocEditOptions.h"
#include "sxutils.h"
#include "sxhostconfig.h"
#include "sxpluginconfig.h"
#include "sxplugininternal.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

using namespace SXPluginInternal;

namespace {

// A null module counts as not non-destructive, so callers may pass mCurrentPlugin or a target
// unchecked. The reverse test needs care: !isNDE(nullptr) is true, which is why switchToPlugin
// tests target as well before it marks a document for closing.
bool isNDE(const SXPlugin* p) {
    return p && p->pluginInfo()->supportNonDestructiveEditing();
}

// A Photoshop document (by its path's extension).
bool isPhotoshopDocument(const VXQtPath& path) {
    // Lower-cased first, so a file ending in PSD counts just like one ending in psd.
    const QString ext = path.extension().toLower();
    return ext == QLatin1String("psd") || ext == QLatin1String("psb");
}

void warn(const QString& title, const QString& text) {
    TessolMessageBox::warning(TessolApplication::dialogParent(), title, text, QMessageBox::Ok);
}

} // namespace

// Returns true when the switch must stop, after telling the user. A null target or a module
// without an interface is not refused here: a switch to no module at all has to get through.
bool SXPluginMgr::refuseUnavailable(SXPlugin* target, const QString& personalityID) {
    if (!target || !target->pluginInterface() || target->pluginInterface()->isAvailable()) return false;
    QString name = target->pluginInfo()->displayName();
    // The user is told the name of what was asked for: a personality's own name replaces the
    // module's, but only when it has one.
    if (!personalityID.isEmpty())
        if (const KMFPluginPersonality* p = target->pluginInfo()->personality(personalityID))
            if (!p->displayName().isEmpty()) name = p->displayName();
    // The log gets one entry for each module while the application runs; the warning below still
    // appears on every attempt.
    static QSet<QString> logged;
    if (!logged.contains(target->pluginID())) {
        logged.insert(target->pluginID());
        VXLogWithParams(kVXLogInfo, productCategory().constData(), kVXErrNotSupported,
                        "SXPluginMgr: %s (%s) is not available in this build", name.toUtf8().constData(),
                        target->pluginID().toUtf8().constData());
    }
    warn(SXHostConfig::sharedInstance()->displayName(), tr("%1 is not available in this build.").arg(name));
    return true;
}

// The request is changed on the way: the personality may be filled in, the photo list is filtered
// and reversed, and the plugin pointer is set. A caller that reuses it sees those changes. An
// empty module id is valid and means leaving the current module without entering another.
bool SXPluginMgr::switchToPlugin(SXPluginSwitchInfo& info) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPlugin* target = pluginWithID(info.pluginID);
    if (!target && !info.pluginID.isEmpty()) {
        // A module id that no module has: nothing is opened and the current
        // module stays (rather than being left for no module at all).
        VXLogWithParams(kVXLogError, productCategory().constData(), kVXErrModule,
                        "SXPluginMgr::switchToPlugin() no module %s", info.pluginID.toUtf8().constData());
        return false;
    }
    // The lookup can return a module whose own id differs from the one asked for. The requested id
    // is then taken as the personality: asking for B and getting module A enters A with
    // personality B, while info.pluginID stays B.
    if (target && info.personalityID.isEmpty() && info.pluginID != target->pluginID())
        info.personalityID = info.pluginID;
    if (refuseUnavailable(target, info.personalityID)) return false;

    // Remembered so that a refusal by the main window further down closes only what this call
    // opened.
    bool openedDocs = false;
    if (!info.photoLocations.isEmpty()) {
        // 1. Files only.
        QList<KMFRunInfoPhoto> files;
        for (const KMFRunInfoPhoto& entry : info.photoLocations)
            if (entry.location() && entry.location()->isFile()) files.append(entry);
        // The sizes differ as soon as one entry has no location or is not a file. The switch goes
        // on with the rest: of five entries with two folders, three are opened after the warning.
        if (files.size() != info.photoLocations.size())
            warn(tr("Warning: Subdirectories Not Processed"),
                 tr("Your selection contains a folder. The folder and its contents will not be used. If you "
                    "would "
                    "like to use the contents of a folder, open the folder and select the photos inside."));
        info.photoLocations = files;
        // Checked before anything reads first() below, which needs at least one entry.
        if (files.isEmpty()) return false;
        // 2. The selection comes last-selected first.
        std::reverse(info.photoLocations.begin(), info.photoLocations.end());
        // 3. Leaving a non-destructive module for one that is not closes the
        //    document that was shown there.
        SXPluginDoc* targetDoc = mDocs->targetDocument();
        // The mark is set before loading, while the target document is still the one shown in the
        // module being left. The document is not closed here; deactivatePlugin does that through
        // closeMarkedDocuments.
        bool markedClose = false;
        if (targetDoc && isNDE(mCurrentPlugin) && target && !isNDE(target)) {
            targetDoc->setCloseOnLeave(true);
            markedClose = true;
        }
        // Takes the mark back when the photos are not opened, so that the document survives the
        // abandoned switch. The pointer is compared with the current target document first,
        // because loading may have replaced or closed the document and the old pointer must then
        // not be followed.
        auto unmark = [&] {
            if (markedClose && mDocs->targetDocument() == targetDoc) targetDoc->setCloseOnLeave(false);
        };
        // 4. The resize module works on one photo.
        if (SXPlugin::isResizePlugin(target) && info.photoLocations.size() > 1 &&
            !info.photoLocations.first().location()->isValid())
            info.photoLocations = {info.photoLocations.first()};
        // 5. The open request: the caller's own when it gave one (what it
        //    set there reaches the document manager unchanged), else one of
        //    the switch's. Either way it opens the checked photos, in the
        //    switch's order, for the target.
        SXOpenInfoOwner ownRequest;
        // Borrowed in both cases: the caller keeps its own request, and ownRequest holds the
        // switch's until the end of this block, past loadDocs.
        SXOpenInfo* open = info.openInfo();
        if (!open) {
            ownRequest.reset(new SXOpenInfo());
            open = ownRequest.get();
        }
        // A caller's request may already list photos. Without this they would be opened besides
        // the checked ones, folders and all.
        open->clearPhotos();
        for (const KMFRunInfoPhoto& entry : info.photoLocations)
            open->appendPhoto(entry.location(), entry.flag1() ? 1 : 0, entry.flag2() ? 1 : 0);
        // Contexts and the return module are written only when the switch has them, so values the
        // caller put on its own request are not overwritten with nothing.
        if (info.docContextMap()) open->setDocContexts(info.docContextMap());
        open->setPluginID(info.pluginID);
        if (!info.returnPluginID.isEmpty()) open->returnPluginId = info.returnPluginID;
        // The first photo after the reversal decides for the whole request, even when raw and
        // other files are mixed.
        if (isNDE(target) && info.photoLocations.first().location()->isRaw()) open->loadGPUData = true;
        // False means that no documents are made here. The photos then reach the module through
        // its run description, which doSwitch fills under the same two conditions, fast switch or
        // HDR; change both places together.
        bool load = true;
        // 6.
        if (SXPlugin::isBrowsePlugin(mCurrentPlugin) && isNDE(target)) {
            // One photo that is already a document stops the whole switch, even when the others
            // could be opened. The search ends at the first match, and that is the one the warning
            // names.
            VXPhotoLocation* alreadyOpen = nullptr;
            for (const KMFRunInfoPhoto& entry : info.photoLocations)
                if (mDocs->docForPhotoLocation(entry.location())) {
                    alreadyOpen = entry.location();
                    break;
                }
            if (alreadyOpen) {
                QString name = target->pluginInfo()->displayName();
                if (name.isEmpty() && !info.personalityID.isEmpty())
                    if (const KMFPluginPersonality* p = target->pluginInfo()->personality(info.personalityID))
                        name = p->displayName();
                warn(tr("Warning: File already open in Layers"),
                     tr("The photo %1 is already open in Layers. Please close it before continuing, or "
                        "access %2 "
                        "while in Layers.")
                         .arg(alreadyOpen->name(), name));
                unmark();
                return false;
            }
            open->loadComposite = false;
        } else {
            // These flags are touched only on the way to the resize module. On other routes
            // through this branch the request keeps the values its owner gave it.
            if (SXPlugin::isBrowsePlugin(mCurrentPlugin) && SXPlugin::isResizePlugin(target))
                open->loadComposite = true;
            if (SXPlugin::isProcessPlugin(mCurrentPlugin) && SXPlugin::isResizePlugin(target))
                open->removeLayers = false;
            if (SXPlugin::isHDRPlugin(target)) load = false;
        }
        // 7. A module that changes photos itself opens them itself.
        if (target && target->pluginInfo()->supportsFastSwitch()) load = false;
        // 8. Loading. A host's round trip and an edit run of the resize
        //    product edit the original as it is, without asking.
        if (load) {
            // The options are replaced as a whole first; setting smart before that would be lost
            // in the assignment.
            auto fixEditOptions = [open] {
                open->editOptions = SXDocEditOptions();
                open->setAction(SXDocEditOptions::kActionEditOriginal); // no Edit In question
                open->editOptions.smart = false;
                open->useSavedEditOptions = false;
            };
            // Two separate cases fix the options: the effects product run by one of the two
            // catalog hosts, and the resize product with an open transaction. In the second, a
            // missing settings object counts as the user not having asked for the options.
            const int32_t conduitHost = mRunState->conduitHost();
            if (config->isEffectsProduct() &&
                (conduitHost == kKMFConduitHostLightroom || conduitHost == kKMFConduitHostCaptureOne)) {
                fixEditOptions();
                open->mode = 2;
            } else if (mHasOpenTransaction && config->isResizeProduct() &&
                       !(SXSettings::sharedInstance() &&
                         SXSettings::sharedInstance()->showDocEditOptions())) {
                // Unless the user asked to see the edit options every time,
                // an edit run works on the original (Done writes a new file
                // of its type beside it).
                fixEditOptions();
            }
            // Cancelled and nothing opened look alike here. Both end the switch before the current
            // module has been asked to leave, so the user stays where they were.
            if (mDocs->loadDocs(*open) <= 0) {
                unmark();
                return false;
            }
            openedDocs = true;
        }
    }

    // Has to be set before the calls below: doSwitch, deactivatePlugin and enterPlugin take the
    // target from this pointer and do not look the id up again. The main window also receives the
    // request with it filled in.
    info.plugin = target;
    // Consent is asked after loading, so the main window can judge with the new documents in
    // place. Mode 0 closes the target document without saving.
    if (target && target->pluginInfo()->requiresPhoto() && !mWindow->shouldSwitchToPlugin(info)) {
        if (openedDocs) mDocs->saveTargetDocIfNeeded(0);
        return false;
    }
    VXResult err = doSwitch(info);
    if (err == kVXErrCancelled) return false; // the module refused to be left
    if (err) {
        // The switch itself failed: the caller must not report the photo
        // as opened in the module.
        VXLogEvent(err, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Prepares the target's run description, asks the current module to leave, leaves it, then enters
// the target. Errors in the preparation return while the current module is still active, so checks
// that can fail belong before deactivatePlugin. A null target skips the preparation and only
// leaves.
VXResult SXPluginMgr::doSwitch(SXPluginSwitchInfo& info) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPlugin* target = info.plugin;
    SXPluginDoc* doc = mDocs->targetDocument();
    if (target) {
        if (!mCurrentPlugin || !SXPlugin::isProcessPlugin(mCurrentPlugin)) hostSetPreviewMode(1);
        // Done before the current module is left, so a preset whose data cannot be loaded costs
        // the user nothing but the message.
        if (info.preset() && doc) {
            if (VXResult err =
                    info.preset()->loadExtendedData(doc->extendedDataFlag(), doc->originalDepth())) {
                VXLogEvent(err, __FILE__, __LINE__);
                TessolMessageBox box(QMessageBox::Warning, QString(), tr("Cannot Edit Smart Photo"),
                                     QMessageBox::Ok, TessolApplication::dialogParent());
                box.setInformativeText(tr(
                    "The Smart Photo cannot be edited. It may be damaged or from an unsupported version."));
                box.exec();
                return err;
            }
        }
        KMFRunInfo& run = target->runInfo();
        if (doc && isNDE(target)) {
            // For a non-destructive module with a document, the preset in the switch request is
            // not used here. A photo outside the catalog has an empty GUID and leaves the run's
            // preset as it is; in host and conduit runs activatePlugin sets the request's preset
            // later.
            const QString guid = doc->photoGuid();
            if (!guid.isEmpty()) {
                // The photo's stored settings for the module become its preset.
                if (!mExploreService || mExploreService->isShutDown())
                    return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
                QByteArray data;
                if (VXResult err = mDocs->settingsForPhotoCopy(guid, target->pluginID(), &data)) {
                    VXLogEvent(err, __FILE__, __LINE__);
                    return err;
                }
                // Empty data with no error is the normal answer for a photo without stored
                // settings, so it is no reason to stop the switch.
                if (!data.isEmpty()) {
                    auto* preset = new KMFPreset(data);
                    run.setPreset(preset);
                    // Gives up the reference that came with new; from here on the pointer must not
                    // be used in this function.
                    preset->Release();
                }
            }
        } else {
            run.setPreset(info.preset());
        }
        run.setApplyToTargetLayer(info.applyToTargetLayer);
        run.setBatch(info.batch);
        // The run description belongs to the module and outlives a switch, so photos from an
        // earlier visit must go. Only modules that open photos themselves get the new list; for
        // the others loadDocs has already made documents of them.
        run.clearPhotos();
        if (!info.photoLocations.isEmpty() &&
            (target->pluginInfo()->supportsFastSwitch() || SXPlugin::isHDRPlugin(target)))
            for (const KMFRunInfoPhoto& entry : info.photoLocations)
                run.addPhoto(entry);
    }

    if (mCurrentPlugin) {
        KMFPluginInterface* current = mCurrentPlugin->pluginInterface();
        // Asking for the module that is already shown does not leave it: it receives the files or
        // changes personality. The browse modules are excepted and go through a full leave and
        // entry, which fills their run description afresh.
        if (target == mCurrentPlugin && !SXPlugin::isAnyBrowsePlugin(target)) {
            if (!info.personalitySwitch) {
                if (mCurrentPlugin->pluginInfo()->supportHandleFiles() && !info.files.isEmpty())
                    current->handleFiles(info.files);
                return kVXNoErr;
            }
            return switchPersonality(info);
        }
        // Asked before anything of the current module is taken down, so a refusal needs no undoing
        // beyond the module buttons. The cancelled result is the one that switchToPlugin passes on
        // without logging.
        if (!current->shouldDeactivate(mCurrentPlugin->runInfo(), mCurrentPlugin->exitMode())) {
            checkCurrentModuleButton();
            return kVXErrCancelled;
        }
        // Other errors do not stop the switch. By the time they are returned mCurrentPlugin is
        // null, and stopping would leave the window without a module. The noise product's cancel
        // returns earlier, with the module still current.
        VXResult err = deactivatePlugin(info);
        if (config->isNoiseProduct() && err == kVXErrCancelled) return kVXNoErr;
    }

    // With no target the window falls back to the layers environment.
    const QString environment =
        target ? target->pluginInfo()->pluginEnvironmentType() : kKMFPluginEnvironmentLayers;
    if (mWindow->environmentType() != environment) mWindow->setEnvironment(environment);
    enterPlugin(info);
    // Tested again because enterPlugin leaves no current module when the window is closing or the
    // target is null. The files come after activation, so the module receives them with its run
    // description complete.
    if (mCurrentPlugin) mCurrentPlugin->pluginInterface()->handleFiles(info.files);
    return kVXNoErr;
}

// Takes the module down in a fixed order: the module's own leave, its preset, the document, the
// signals, and last the pointers. Later steps depend on the exit mode settled early on, and
// mCurrentPlugin stays set until step 14, so code called before then still sees the old module.
VXResult SXPluginMgr::deactivatePlugin(SXPluginSwitchInfo& info) {
    SXPlugin* module = mCurrentPlugin;
    if (!module) return kVXNoErr;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    KMFRunInfo& run = module->runInfo();
    const KMFPluginInfo* pi = module->pluginInfo();

    // 1.
    mPreviousPlugin = module;
    mWindow->enableDocumentActions(false);
    // 2. The exit mode as it was left, and as it is decided now.
    const KMFExitMode remembered = module->exitMode();
    // Both values are needed. If nobody chose and the module is not non-destructive, mode becomes
    // Apply while remembered stays undecided; step 11 then does not finish a host's session, and
    // listeners are told undecided.
    KMFExitMode mode = remembered;
    if (mode == kKMFExitUndecided) mode = pi->supportNonDestructiveEditing() ? kKMFExitKeep : kKMFExitApply;
    // 3.
    run.setNextPluginID(info.pluginID);
    // 4.
    if (config->isEffectsProduct() && !run.isPhotoshopStyleHost() && mode == kKMFExitApply) {
        // From here on an Apply is treated as Keep: step 9 writes no extended data, step 10 stores
        // no session settings, and on the way to browse the document is closed without saving.
        VXLog("SXPluginMgr::deactivatePlugin() line 649 took virtual apply path");
        mode = kKMFExitKeep;
    }
    // 5.
    VXResult result = module->pluginInterface()->deactivate(run, mode);
    // Returns before the settings, preset and document are touched, and gives back the document
    // actions disabled in step 1, since the module stays on screen.
    if (config->isNoiseProduct() && result == kVXErrCancelled) {
        mWindow->enableDocumentActions(true);
        return kVXErrCancelled;
    }
    VXLogEvent(result, __FILE__, __LINE__);
    // 6.
    run.setNextPluginID(QString());
    run.setEditSingleImage(false);
    run.setSaveIntermediateFiles(false);
    // A module that failed to leave is treated as cancelled, so none of the following steps saves
    // its half-finished work. The stored mode lasts until activatePlugin sets it back to
    // undecided.
    if (result) mode = kKMFExitCancel;
    module->setExitMode(mode);
    // 7.
    mWindow->verifyUnregisteredAboutToTriggerShortcuts();
    // 8.
    delete run.takeSettings();
    // 9.
    SXPluginDoc* doc = mDocs->targetDocument();
    KMFPreset* preset = run.preset();
    // Runs while the document is still open, because the preset's data is written to match its
    // flag and bit depth. Apply saves the data, Cancel clears it unless the module is
    // non-destructive, and Keep leaves it alone.
    if (mode == kKMFExitApply && preset && doc)
        result = preset->saveExtendedData(doc->extendedDataFlag(), doc->originalDepth());
    else if (mode == kKMFExitCancel && !pi->supportNonDestructiveEditing() && preset)
        preset->clearExtendedData();
    // 10.
    if (mode == kKMFExitApply && mRunState->hasProxyRun() &&
        mRunState->proxyModuleID() == module->pluginID() && !mRunState->proxyHasSessionSettings() && preset &&
        preset->hasData())
        mRunState->storeSessionSettings(preset);
    // 11.
    if (remembered != kKMFExitUndecided && mRunState->hasProxyRun()) {
        // Read before the document is closed below. An empty id means there is no module to go
        // back to, so the host's run is the application's whole job and it may quit; otherwise it
        // stays.
        QString returnID;
        if (doc) {
            doc->setDocState(0);
            returnID = doc->returnPluginID();
        }
        mRunState->finishProxySession(preset, mode);
        mDocs->saveTargetDocIfNeeded(0);
        if (returnID.isEmpty()) mRunState->quitApplication();
    } else if (doc) {
        SXPlugin* next = info.plugin;
        SXPlugin* back = pluginWithID(doc->returnPluginID());
        // Read before the document may be closed.
        const VXQtPath openedPath = doc->openedPath();
        const VXQtPath currentPath = doc->path();
        // Going to browse closes the document when it came from browse (unless the module is a
        // home module), or when the module is non-destructive or the resize module. Otherwise the
        // document stays open, as when the resize module hands it on to another module.
        if (SXPlugin::isAnyBrowsePlugin(next) &&
            ((SXPlugin::isAnyBrowsePlugin(back) && !pi->home()) || pi->supportNonDestructiveEditing() ||
             SXPlugin::isResizePlugin(module))) {
            // Mode 1 is the only one that saves. Cancel, Keep and a resize product's run with an
            // open transaction all close without saving. The result counts only together with
            // Apply, as Keep and Cancel are told apart by mode below.
            bool done;
            // A document saved under a new name on the way out (Done's Save
            // Photo) went to the file the save names, not its current path.
            if (mode != kKMFExitApply)
                done = mDocs->saveTargetDocIfNeeded(0);
            else if (config->isResizeProduct() && mHasOpenTransaction)
                done = mDocs->saveTargetDocIfNeeded(0);
            else
                done = mDocs->saveTargetDocIfNeeded(1);
            // A new file the module wrote on the way out (the layered photo
            // of a photo that gained layers) is the run's result, which
            // browse shows and selects, whether Done or Keep left.
            const QString written = module->pluginInterface()->fileWrittenOnLeaving();
            // A photo opened by browse's Edit comes with no run: a new file
            // written on the way out still makes one of that photo, whose
            // result browse selects (it selected the original again).
            if (!mTransaction && !written.isEmpty() &&
                ((done && mode == kKMFExitApply) || mode == kKMFExitKeep))
                beginTransaction({openedPath.isEmpty() ? currentPath : openedPath});
            // Only an applied document completes its item: a cancelled one
            // was closed untouched.
            if (done && mode == kKMFExitApply)
                updateTransactionItem(openedPath, !mSavedWhileLeaving.isEmpty() ? VXQtPath(mSavedWhileLeaving)
                                                  : !written.isEmpty()          ? VXQtPath(written)
                                                                                : currentPath);
            // Keep stores the edit as settings of the photo.
            else if (mode == kKMFExitKeep && !written.isEmpty())
                updateTransactionItem(openedPath, VXQtPath(written));
            // This name takes precedence over the file the module wrote and the current path. It
            // is cleared after Cancel and Keep too, or the next module left would report this file
            // as its own result.
            mSavedWhileLeaving.clear();
        } else if (SXPlugin::isResizePlugin(module) && next && mode == kKMFExitApply) {
            // The document moves on to another module, so it is saved but not closed.
            result = mDocs->saveDocument(doc);
            if (!result) {
                const VXQtPath saved = doc->path();
                // The document now counts as opened from the saved file. The transaction item is
                // still reported under the old name, because openedPath was copied before this
                // call: a photo opened as a.jpg and saved as b.psd gives the pair a.jpg, b.psd.
                doc->setOpenedPath(saved);
                updateTransactionItem(openedPath, saved);
            }
        }
    }
    // 12.
    mDocs->closeMarkedDocuments();
    // 13.
    SXPluginDeactivateInfo left;
    // Collected before step 14 clears the run description. The mode passed on is the one chosen
    // before leaving, not the one decided here.
    left.exitMode = remembered;
    left.pluginID = module->pluginID();
    left.setPreset(run.preset());
    left.setDocCtrlr(run.docCtrlr());
    // Listeners still find the module current with its preset in place. Those of pluginDeactivated
    // below find no current module and have to use the copied information.
    emit pluginAboutToSwitch(module);
    // 14.
    run.setPreset(nullptr);
    // The run description lives on with the module, so pointers left in it would reach into the
    // next visit.
    run.setTransaction(nullptr);
    run.setDocCtrlr(nullptr);
    mCurrentPlugin = nullptr;
    mCurrentPersonality.clear();
    // 15.
    hostResetTools();
    // 16.
    updatePluginButtons(mButtonsEnabled, -1);
    emit pluginDeactivated(left);
    if (result)
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), result,
                        "SXPluginMgr::deactivatePlugin() ");
    return result;
}

// Expects the old module to have been left already. A null target is allowed: the signal is sent
// and the display reset, but nothing is activated. While the window is closing nothing happens,
// and there is no current module from then on.
void SXPluginMgr::enterPlugin(SXPluginSwitchInfo& info) {
    if (mWindow->isClosing()) return;
    mCurrentPlugin = info.plugin;
    mCurrentPersonality = info.personalityID;
    // Without a requested personality the module comes back with the one its run description still
    // holds from the last visit.
    if (mCurrentPersonality.isEmpty() && mCurrentPlugin)
        mCurrentPersonality = mCurrentPlugin->runInfo().personalityID();
    // Sent before activatePlugin, so listeners must not rely on the run description or the button
    // texts of the new module yet.
    emit pluginSwitched(mCurrentPlugin);
    checkCurrentModuleButton();
    SXPluginDoc* doc = mDocs->targetDocument();
    // Done before activation, so that a module using the main preview starts on a document that
    // has a view.
    if (mCurrentPlugin && doc && mCurrentPlugin->pluginInfo()->previewerType() == kKMFPreviewerMain &&
        !doc->hasViewWidget())
        hostAttachView(doc);
    hostSetDisplayMode(KMFFourCharCode("dSin"), false);
    if (doc) doc->message(KMFFourCharCode("cmSN"), -1);
    if (mCurrentPlugin) {
        // Undoes the disabling in step 1 of deactivatePlugin.
        mWindow->enableDocumentActions(true);
        activatePlugin(info);
    }
}

// A host-proxy run wins over a conduit run when both are on. A proxy host that is not
// Photoshop-style is reported as Photoshop, and a conduit host other than the two known ones as
// none.
int32_t SXPluginMgr::conduitHostForRun() const {
    if (mRunState->hasProxyRun()) {
        const int32_t host = mRunState->proxyConduitHost();
        return KMFRunInfo::isPhotoshopStyleHost(host) ? host : kKMFConduitHostPhotoshop;
    }
    if (mRunState->conduitRunActive()) {
        const int32_t host = mRunState->conduitHost();
        if (host == kKMFConduitHostCaptureOne || host == kKMFConduitHostLightroom) return host;
    }
    return kKMFConduitHostNone;
}

// Everything the module may read is put in its run description, and the window and view are set,
// before activate is called near the end. A new value for the modules must be set above that call.
void SXPluginMgr::activatePlugin(SXPluginSwitchInfo& info) {
    SXPlugin* module = mCurrentPlugin;
    if (!module) return;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    const KMFPluginInfo* pi = module->pluginInfo();
    KMFRunInfo& run = module->runInfo();
    SXPluginDoc* doc = mDocs->targetDocument();
    SXPlugin* previous = mPreviousPlugin;
    const bool batch = mRunState->isBatchRunning();
    const bool proxy = mRunState->hasProxyRun();
    // The conduit's host as it stands, whether or not its run is active. It can differ from
    // conduitHostForRun: during a proxy run that one names the image editor. Keep the two apart in
    // the conditions below.
    const int32_t catalogHost = mRunState->conduitHost();
    const bool catalogOrCaptureOne =
        catalogHost == kKMFConduitHostLightroom || catalogHost == kKMFConduitHostCaptureOne;

    // 1.
    QString applyText = pi->applyText(), cancelText = pi->cancelText();
    QString applyTip = pi->applyTooltip(), cancelTip = pi->cancelTooltip();
    // Only photo modules get menu texts; for the others they stay empty. A photo module with the
    // button text Export first gets Done in step 2 and has Export put back in step 3, while its
    // menu text stays Done.
    QString menuApply, menuCancel;
    mFilmstripAllowed = false;
    int32_t runMode = doc ? doc->runMode() : kKMFRunModeStandalone;
    // 2.
    if (pi->requiresPhoto()) {
        SXPlugin* back = doc ? pluginWithID(doc->returnPluginID()) : nullptr;
        // A photo that came from browse is closed on leaving, so the tips speak of closing it. A
        // batch run takes the other branch even then.
        if (SXPlugin::isAnyBrowsePlugin(back) && !batch) {
            applyText = menuApply = tr("Done");
            cancelText = menuCancel = tr("Cancel");
            applyTip = tr("Applies your settings, saves and closes the photo.");
            cancelTip = tr("Cancel and close the photo");
        } else {
            // Only here does a catalog host turn the document's own run mode into a host run. A
            // migration keeps the document's mode, which later also leaves background export
            // available to it.
            if (catalogOrCaptureOne && !mRunState->conduitMigrationInvoked()) runMode = kKMFRunModeHost;
            applyText = menuApply = tr("Done");
            cancelText = menuCancel = tr("Cancel");
            if (SXPlugin::isProcessPlugin(module) && runMode == kKMFRunModeStandalone) {
                applyTip = tr("Saves all edits performed and leaves Edit.");
                cancelTip = tr("Reverts any edits performed in this editing session.");
            } else {
                applyTip = tr("Applies your settings and returns to the host.");
                cancelTip = tr("Cancel and return to the host");
            }
        }
    }
    // 3.
    if (!pi->applyText().isEmpty()) applyText = pi->applyText();
    if (!pi->cancelText().isEmpty()) cancelText = pi->cancelText();
    if (!pi->applyTooltip().isEmpty()) applyTip = pi->applyTooltip();
    if (!pi->cancelTooltip().isEmpty()) cancelTip = pi->cancelTooltip();
    // 4.
    module->setExitMode(kKMFExitUndecided);
    // 5. An edit run ends where it returns to browse (which gets its
    //    transaction) or in the layered-editing module.
    if (mTransaction && (SXPlugin::isAnyBrowsePlugin(module) || SXPlugin::isStratixPlugin(module))) {
        // Handed over before the manager lets go of its reference below. The layered-editing
        // module ends the run without receiving the transaction.
        if (SXPlugin::isAnyBrowsePlugin(module)) run.setTransaction(mTransaction);
        mTransaction->Release();
        mTransaction = nullptr;
        // Cleared together with the transaction, as the run description and view layout below read
        // these two flags; a finished run would otherwise still count as an edit run.
        mHasOpenTransaction = false;
        mSaveIntermediateFiles = false;
    }
    // 6.
    const int32_t host = conduitHostForRun();
    // The file-based host is left out on purpose of this test: it gets text and slideshow, though
    // not export.
    const bool editorHost = host == kKMFConduitHostPhotoshop || host == kKMFConduitHostAffinity ||
                            host == kKMFConduitHostPaintShop;
    run.setUseDocComposite(false);
    run.setApplyToTargetLayer(proxy && mRunState->proxyAppliesToTargetLayer());
    run.setAutomation(proxy && mRunState->proxyIsAutomation());
    run.setRunMode(runMode);
    run.setRunningInSuite(config->isSuiteProduct());
    run.setApply(batch);
    run.setMenuApplyText(menuApply);
    run.setMenuCancelText(menuCancel);
    run.setTargetIsSmartObject(proxy && mRunState->proxyTargetsSmartObject());
    run.setResetBrowserCaches(resetBrowserCachesNeeded());
    run.setStackPath(info.stackPath);
    run.setEditSingleImage(mHasOpenTransaction && !editRunHasSeveralPhotos());
    run.setSaveIntermediateFiles(mSaveIntermediateFiles);
    run.setDocCtrlr(info.docCtrlr());
    // In a host or conduit run the request's preset replaces whatever doSwitch put there, even
    // with null. In other runs that preset stays, and a Photoshop document opened from browse in a
    // non-destructive module uses its composite.
    if (SXPlugin* found = pluginWithID(info.pluginID)) {
        if (proxy || mRunState->conduitRunActive())
            run.setPreset(info.preset());
        else if (doc && isPhotoshopDocument(doc->path()) && SXPlugin::isBrowsePlugin(previous) &&
                 isNDE(found))
            run.setUseDocComposite(true);
    }
    if (pi->home()) {
        run.setSettings(nullptr);
    } else {
        // The first id that is not empty wins: the requested personality, the requested module,
        // the last personality, the module itself. The run's personality is updated only in step
        // 12, so here it is still that of the previous visit.
        QString id = info.personalityID;
        if (id.isEmpty()) id = info.pluginID;
        if (id.isEmpty()) id = run.personalityID();
        if (id.isEmpty()) id = module->pluginID();
        // The run description holds these settings until step 8 of deactivatePlugin takes them out
        // and deletes them.
        run.setSettings(SXUtils::createSettingsForPlugin(id));
    }
    run.setConduitHost(host);
    // The same rules are repeated in the availability methods below, which work them out from the
    // live state; change both together.
    if (SXPlugin::isResizePlugin(module))
        run.setIsCropAvailable(host != kKMFConduitHostFileBased);
    else
        run.setIsCropAvailable(!editorHost && !SXPlugin::isStratixPlugin(previous));
    run.setIsExportAvailable(!KMFRunInfo::isPhotoshopStyleHost(host));
    // The exception matters because the file-based host counts as Photoshop-style: it has text but
    // no export.
    run.setTextAvailable(!KMFRunInfo::isPhotoshopStyleHost(host) || host == kKMFConduitHostFileBased);
    // Both conditions must hold to take it away: a standalone run keeps background export even
    // when the catalog application is the conduit host.
    run.setIsBackgroundExportAvailable(
        !(runMode == kKMFRunModeHost && catalogHost == kKMFConduitHostLightroom));
    run.setIsCreateVersionAvailable(!SXPlugin::isStratixPlugin(previous));
    run.setSlideshowAvailable(!catalogOrCaptureOne && !editorHost);
    // 7.
    updatePluginButtons(mButtonsEnabled, -1);
    // 8.
    mWindow->setResetAllButtonVisible(pi->supportResetAllButton());
    mWindow->setResetSyncButtonsVisible(pi->supportSyncButton(), pi->supportResetButton());
    mWindow->setApplyCancelTexts(cancelText, applyText, cancelTip, applyTip);
    mWindow->setSaveCloseVisible(pi->supportSaveAndCloseButtons());
    if (pi->supportSaveAndCloseButtons()) mWindow->enableDocumentActions(true);
    run.setApplyAndCancelMenusVisible(false);
    // 9.
    const bool hostRun = runMode == kKMFRunModeHost;
    // Has to follow step 8, whose button settings it overrides.
    if ((hostRun || config->isEffectsProduct() || config->isPortraitProduct()) && module->hasPersonalities())
        mWindow->setResetSyncButtonsVisible(false, false);
    // 10.
    if ((hostRun || config->isEffectsProduct() || config->isPortraitProduct() || config->isNoiseProduct()) &&
        module->hasPersonalities()) {
        // The noise product is included here but not in step 9: run on its own, it shows save and
        // close and keeps the sync and reset buttons its module supports.
        mWindow->setSaveCloseVisible(true);
        mWindow->enableDocumentActions(true);
        run.setApplyAndCancelMenusVisible(true);
    }
    // 11.
    mWindow->updateDocumentButtons();
    // 12.
    if (!info.personalityID.isEmpty()) run.setPersonalityID(info.personalityID);
    // 13. View layout.
    int view = kKMFViewGrid;
    bool filmstrip = true;
    if (module->hasPersonalities()) {
        view = kKMFViewNDE;
        // The resize module has its own view and no filmstrip. With no personality from the
        // request or an earlier visit, the requested id serves as one.
        if (SXPlugin::isResizePlugin(module)) {
            view = kKMFViewResize;
            filmstrip = false;
            if (run.personalityID().isEmpty()) run.setPersonalityID(info.pluginID);
        }
        // The tests from here on can only take the filmstrip away, so a false set above for the
        // resize module stays.
        if (SXPlugin::isStratixPlugin(previous))
            filmstrip = false;
        else if (SXPlugin::isBrowsePlugin(previous) && previous->runInfo().lastViewIndex() == kKMFViewCompare)
            mWindow->setFilmstripVisible(false);
        // An edit run of one photo has nothing to pick; one over several
        // shows them beside the module.
        if (hostRun || config->isEffectsProduct() || (mHasOpenTransaction && !editRunHasSeveralPhotos()))
            filmstrip = false;
    } else if (module->pluginID() == qs(kVXKMFPluginIDBrowse)) {
        // Browse returns to the view it was left in, grid if there was none. Coming from a module
        // with personalities while the filmstrip shows gives detail instead, as does compare after
        // the layered or resize module. Last view compare and then resize gives detail; last view
        // grid and a hidden filmstrip gives grid.
        const int32_t index = run.lastViewIndex();
        if (index == kKMFViewMap) {
            view = kKMFViewMap;
        } else {
            view = index == kKMFViewNone ? kKMFViewGrid : index;
            if (previous && ((previous->hasPersonalities() && mWindow->isFilmstripVisible()) ||
                             (index == kKMFViewCompare &&
                              (SXPlugin::isStratixPlugin(previous) || SXPlugin::isResizePlugin(previous)))))
                view = kKMFViewDetail;
            // Stores the outcome, so a view replaced by detail is not brought back on the next
            // visit.
            run.setLastViewIndex(view);
        }
    } else {
        view = kKMFViewGrid;
        filmstrip = !(config->isEffectsProduct() || config->isNoiseProduct());
    }
    mFilmstripAllowed = filmstrip;
    // The layout is in place before the module is activated. An activation error is only logged
    // and the module stays current, since the previous one is already gone.
    hostSetViewMode(view, filmstrip);
    // 14.
    if (VXResult err = module->pluginInterface()->activate(run); err && err != kVXErrCancelled)
        VXLogEvent(err, __FILE__, __LINE__);
    // 15.
    mWindow->setRightBumperVisible(module->config()->rightBumperVisible());
}

// --- Availability on the current module -------------------------------------------

bool SXPluginMgr::isCropAvailable() const {
    // With no module there is nothing to crop, so the answer is no whatever the host.
    if (!mCurrentPlugin) return false;
    const int32_t host = conduitHostForRun();
    if (SXPlugin::isResizePlugin(mCurrentPlugin)) return host != kKMFConduitHostFileBased;
    const bool editorHost = host == kKMFConduitHostPhotoshop || host == kKMFConduitHostAffinity ||
                            host == kKMFConduitHostPaintShop;
    return !editorHost && !SXPlugin::isStratixPlugin(mPreviousPlugin);
}

bool SXPluginMgr::isExportAvailable() const {
    return !KMFRunInfo::isPhotoshopStyleHost(conduitHostForRun());
}

bool SXPluginMgr::isBackgroundExportAvailable() const {
    // Uses the run mode activatePlugin gave the current module. Without a module it counts as
    // standalone, so the answer is yes.
    const int32_t runMode = mCurrentPlugin ? mCurrentPlugin->runInfo().runMode() : kKMFRunModeStandalone;
    return !(runMode == kKMFRunModeHost && mRunState->conduitHost() == kKMFConduitHostLightroom);
}

bool SXPluginMgr::isCreateVersionAvailable() const {
    // Depends on the module left last, which deactivatePlugin records as its first step.
    return !SXPlugin::isStratixPlugin(mPreviousPlugin);
}

bool SXPluginMgr::isTextAvailable() const {
    const int32_t host = conduitHostForRun();
    return !KMFRunInfo::isPhotoshopStyleHost(host) || host == kKMFConduitHostFileBased;
}

bool SXPluginMgr::isSlideshowAvailable() const {
    const int32_t catalogHost = mRunState->conduitHost();
    // Two sources are needed: the conduit's host rules out the catalog applications even when
    // their run is not active, and the run's host rules out the image editors. The file-based host
    // passes both.
    const int32_t host = conduitHostForRun();
    return !(catalogHost == kKMFConduitHostLightroom || catalogHost == kKMFConduitHostCaptureOne) &&
           !(host == kKMFConduitHostPhotoshop || host == kKMFConduitHostAffinity ||
             host == kKMFConduitHostPaintShop);
}

bool SXPluginMgr::resetBrowserCachesNeeded() const {
    SXPlugin* p = mPreviousPlugin;
    // Nothing has been left yet, as on the first entry after the start, so the caches are reset.
    if (!p) return true;
    return SXPlugin::isStratixPlugin(p) || SXPlugin::isResizePlugin(p) || SXPlugin::isChromixPlugin(p) ||
           SXPlugin::isHDRPlugin(p);
}

bool SXPluginMgr::isProxyPlugin() const {
    // A host's run alone is not enough: the answer is no while the user is in a module other than
    // the one the host asked for.
    return mRunState->hasProxyRun() && mCurrentPlugin &&
           mCurrentPlugin->pluginID() == mRunState->proxyModuleID();
}
