// Edit runs and plug-in transactions, and the ways into a switch other than
// a ready-made request: module buttons, personalities, the photos a module
// hands on, stack paths and the home module.

#include <QApplication>

#include "SXDocEditOptions.h"

#include "sxutils.h"
#include "sxhostconfig.h"
#include "sxplugininternal.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolModuleButton.h"

using namespace SXPluginInternal;

namespace {

// Filter-group ids of the edit module's stack (its groups' class ids, as a
// photo's settings name them), which decide the personality that owns a
// stack path.
const QString kGroupEffects = QString::fromLatin1(PCModel::kGroupEffects);
const QString kGroupPortrait = QString::fromLatin1(PCModel::kGroupPortrait);
const QString kGroupAdjustment = QString::fromLatin1(PCModel::kGroupAdjustment);
const QString kGroupSky = QString::fromLatin1(PCModel::kGroupSky);

VXResult logUnlessCancelled(VXResult err, const char* file, int line) {
    VXLogEvent(err, file, line);
    return err;
}

} // namespace

// --- Edit runs ----------------------------------------------------------------------

VXResult SXPluginMgr::editPhoto(VXPhotoLocation* photo, const QString& personalityID,
                                bool saveIntermediateFiles) {
    return editPhotos({photo}, personalityID, saveIntermediateFiles);
}

VXResult SXPluginMgr::editPhotos(const QList<VXPhotoLocation*>& photos, const QString& personalityID,
                                 bool saveIntermediateFiles) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPluginSwitchInfo request(config->isResizeProduct() ? qs(kVXKMFPluginIDGrowix)
                                                         : qs(kVXKMFPluginIDProcess));
    VXPhotoLocation* photo = photos.value(0);
    if (!photo || photos.contains(nullptr)) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!mExploreService || mExploreService->isShutDown())
        return VXLogEvent(kVXErrNoCatalogService, __FILE__, __LINE__);
    bool found = false;
    if (VXResult err = mExploreService->discoverPhoto(photo->path(), &found))
        return logUnlessCancelled(err, __FILE__, __LINE__);
    VXExploreKey key;
    if (VXResult err = mExploreService->keyFromPath(photo->path(), &key))
        return logUnlessCancelled(err, __FILE__, __LINE__);
    if (!found) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXPhotoLocation* location = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &location))
        return VXLogEvent(err, __FILE__, __LINE__);
    // Without a personality named, the edit module's Develop one; the resize
    // product's target has one persona only, which bears the module's id (a
    // Develop request there left the module's buttons, tools and zoom bar
    // unset, as no button or persona answers to it).
    if (!personalityID.isEmpty())
        request.personalityID = personalityID;
    else
        request.personalityID =
            config->isResizeProduct() ? qs(kVXKMFPluginIDGrowix) : qs(kVXKMFPluginIDDevelop);
    request.addPhotoLocation(location, true, false);
    location->Release();

    // The run's items: the opened photo, then the others in their order.
    QList<VXQtPath> files{request.photoLocations.first().location()->path()};
    for (int i = 1; i < photos.size(); ++i)
        files << photos.at(i)->path();
    beginTransaction(files);
    mHasOpenTransaction = true;
    mSaveIntermediateFiles = saveIntermediateFiles;
    if (!switchToPlugin(request)) {
        // The photo did not open in the module: there is no edit run, so no
        // transaction may stay open to change later switches. The switch has
        // already logged (or shown) why, so the code goes up unlogged.
        endTransaction();
        return kVXErrModule;
    }
    return kVXNoErr;
}

VXResult SXPluginMgr::closeTargetInCurrent(bool fastSwitch) {
    if (!mDocs->targetDocument()) return kVXNoErr;
    if (!mCurrentPlugin) return VXLogEvent(kVXErrNoCurrentModule, __FILE__, __LINE__);
    KMFExitMode mode = mCurrentPlugin->exitMode();
    if (mode == kKMFExitUndecided)
        mode = mCurrentPlugin->pluginInfo()->supportNonDestructiveEditing() ? kKMFExitKeep : kKMFExitApply;
    // Changing photos without leaving the module keeps the edits as settings
    // stored with the photo; a module that cannot do that cannot change photos.
    if (mode != kKMFExitKeep) return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    KMFPluginInterface* module = mCurrentPlugin->pluginInterface();
    VXResult err = fastSwitch ? module->closeDoc2(mCurrentPlugin->runInfo(), kKMFExitKeep)
                              : module->closeDoc(mCurrentPlugin->runInfo(), kKMFExitKeep);
    if (fastSwitch && err == kVXErrDocAlreadyClosed) err = kVXNoErr;
    return logUnlessCancelled(err, __FILE__, __LINE__);
}

VXResult SXPluginMgr::openTargetInCurrent(VXPhotoLocation* location) {
    VXResult err = mCurrentPlugin->pluginInterface()->openDoc2(location, mCurrentPlugin->runInfo());
    logUnlessCancelled(err, __FILE__, __LINE__);
    if (location) location->Release();
    return err;
}

VXResult SXPluginMgr::switchPhoto(const VXExploreKey& key) {
    if (!mCurrentPlugin) return VXLogEvent(kVXErrNoCurrentModule, __FILE__, __LINE__);
    if (!mCurrentPlugin->pluginInfo()->supportsFastSwitch()) return kVXNoErr;
    VXPhotoLocation* location = nullptr;
    if (key.isValid()) {
        if (VXResult err = VXPhotoLocationFactory::initialize(key, &location))
            return logUnlessCancelled(err, __FILE__, __LINE__);
    }
    if (VXResult err = closeTargetInCurrent(true)) {
        if (location) location->Release();
        return err;
    }
    return openTargetInCurrent(location);
}

VXResult SXPluginMgr::replacePhoto(VXPhotoLocation* location) {
    if (!mCurrentPlugin) return VXLogEvent(kVXErrNoCurrentModule, __FILE__, __LINE__);
    if (VXResult err = closeTargetInCurrent(true)) return err;
    if (location) location->AddRef(); // openTargetInCurrent releases it
    return openTargetInCurrent(location);
}

VXResult SXPluginMgr::closePhoto2() {
    return closeTargetInCurrent(true);
}

VXResult SXPluginMgr::closePhoto() {
    return closeTargetInCurrent(false);
}

void SXPluginMgr::endEditSession(KMFExitMode exitMode, bool confirm) {
    if (!mCurrentPlugin) return;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    SXPluginSwitchInfo request;
    if (confirm && exitMode == kKMFExitCancel && mCurrentPlugin->pluginInfo()->confirmCancel()) {
        const QMessageBox::StandardButtons buttons =
            mTransactionCount < 1 ? (QMessageBox::Ok | QMessageBox::Cancel)
                                  : (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        TessolMessageBox box(QMessageBox::Warning, config->displayName(),
                             tr("Are you sure you want to cancel editing?\n\nAny work will be lost."),
                             buttons, TessolApplication::dialogParent());
        box.setDefaultButton(QMessageBox::Cancel);
        const int answer = box.exec();
        if (answer == QMessageBox::Save)
            exitMode = kKMFExitApply;
        else if (answer != QMessageBox::Ok && answer != QMessageBox::Discard)
            return; // Cancel: the module, its exit mode and the documents stay as they were
    }
    mCurrentPlugin->setExitMode(exitMode);
    // Saves from here on are the ones made on the way out of the module.
    mSavedWhileLeaving.clear();
    if (mRunState->isBatchRunning()) {
        doSwitch(request);
    } else if (mRunState->conduitRunActive()) {
        if (!mWindow->isOnePluginMode() && !mRunState->wizardRunning()) request.plugin = mHomePlugin;
        if (request.plugin) request.pluginID = request.plugin->pluginID();
        doSwitch(request);
        if (exitMode == kKMFExitCancel) mRunState->documentConduitCancel();
    } else {
        SXPluginDoc* doc = mDocs->targetDocument();
        request.plugin = doc ? pluginWithID(doc->returnPluginID()) : mHomePlugin;
        // A document that names no module to return to goes home too.
        if (doc && !request.plugin) request.plugin = mHomePlugin;
        if (request.plugin) request.pluginID = request.plugin->pluginID();
        doSwitch(request);
    }
}

void SXPluginMgr::beginTransaction(const QList<VXQtPath>& files) {
    if (mRunState->isBatchRunning()) return;
    endTransaction();
    mTransaction = new KMFPluginTransaction;
    mTransaction->addFiles(files);
    mTransactionCount = 0;
}

bool SXPluginMgr::editRunHasSeveralPhotos() const {
    return mHasOpenTransaction && mTransaction && mTransaction->numItems() > 1;
}

void SXPluginMgr::beginTransactionFromBrowse(const QList<VXQtPath>& files) {
    if (SXPlugin::isAnyBrowsePlugin(mCurrentPlugin)) beginTransaction(files);
}

void SXPluginMgr::endTransaction() {
    releaseIfSet(mTransaction);
    mHasOpenTransaction = false;
    mSaveIntermediateFiles = false;
}

void SXPluginMgr::updateTransactionItem(const VXQtPath& original, const VXQtPath& result) {
    if (!mTransaction || mTransaction->updateItemCompleted(original, result)) return;
    // A copy is opened under the copy's own name, which no item of the run
    // holds: a run of one photo completes that photo, so browse can show
    // where its result went.
    KMFPluginTransaction::Item item;
    if (mTransaction->numItems() == 1 && mTransaction->itemAtIndex(0, &item))
        mTransaction->updateItemCompleted(item.original, result);
}

void SXPluginMgr::incrementTransactionCount() {
    if (mTransaction) ++mTransactionCount;
}

// --- Entry points -----------------------------------------------------------------------

void SXPluginMgr::switchToPluginSlot(const QString& key) {
    const KMFPluginPersonality personality = mButtonPersonalities.value(key);
    if (personality.pluginID().isEmpty()) {
        VXLogWithParams(kVXLogError, productCategory().constData(), kVXErrModule,
                        "SXPluginMgr::switchToPluginSlot() no module for %s", key.toUtf8().constData());
        checkCurrentModuleButton();
        return;
    }
    SXPluginSwitchInfo request(personality.pluginID());
    if (mCurrentPlugin && mCurrentPlugin->pluginID() == personality.pluginID()) {
        if (personality.personalityID().isEmpty() || personality.personalityID() == mCurrentPersonality) {
            checkCurrentModuleButton();
            return;
        }
        bool allowed = false;
        if (mCurrentPlugin->pluginInterface()->canSwitchPersonality(allowed) != kVXNoErr || !allowed) {
            checkCurrentModuleButton();
            return;
        }
        request.personalitySwitch = true;
    }
    if (!personality.personalityID().isEmpty()) request.personalityID = personality.personalityID();
    // Before the current module stores its photo's settings for a switch
    // that cannot happen.
    if (refuseUnavailable(pluginWithID(request.pluginID), request.personalityID)) {
        checkCurrentModuleButton();
        return;
    }
    SXPluginDoc* doc = mDocs->targetDocument();
    if (!request.personalitySwitch && doc && !doc->photoGuid().isEmpty() && mCurrentPlugin &&
        mCurrentPlugin->pluginInfo()->supportNonDestructiveEditing()) {
        VXResult err = mCurrentPlugin->pluginInterface()->save();
        if (err == kVXErrCancelled) {
            checkCurrentModuleButton();
            return;
        }
        if (err) VXLogEvent(err, __FILE__, __LINE__);
    }
    logUnlessCancelled(collectSwitchPhotos(request), __FILE__, __LINE__);
    // The switch opens the photos with this request, which tells afterwards
    // whether the user declined the open (a Cancel is no failure to log).
    SXOpenInfoOwner open(new SXOpenInfo());
    request.setOpenInfo(open.get());
    if (!switchToPlugin(request)) {
        if (!open->userCancelled) VXLogEvent(kVXErrModule, __FILE__, __LINE__);
        checkCurrentModuleButton();
    }
}

VXResult SXPluginMgr::switchPersonality(SXPluginSwitchInfo& info) {
    if (mWindow->isClosing() || !mCurrentPlugin) return kVXNoErr;
    KMFRunInfo& run = mCurrentPlugin->runInfo();
    const QString id = info.personalityID.isEmpty() ? info.pluginID : info.personalityID;
    run.setPersonalityID(id);
    run.setSettings(SXUtils::createSettingsForPlugin(id));
    run.setStackPath(info.stackPath);
    VXResult result = mCurrentPlugin->pluginInterface()->switchPersonality(run);
    mCurrentPersonality = run.personalityID();
    checkCurrentModuleButton();
    return result;
}

VXResult SXPluginMgr::collectSwitchPhotos(SXPluginSwitchInfo& info) {
    if (!mCurrentPlugin) return kVXNoErr;
    SXPlugin* target = pluginWithID(info.pluginID);
    SXPluginDoc* doc = mDocs->targetDocument();
    QList<VXExploreKey> keys;
    KMFDocContextMap* context = nullptr;
    if (SXPlugin::isProcessPlugin(mCurrentPlugin) &&
        (SXPlugin::isStratixPlugin(target) || SXPlugin::isResizePlugin(target)) && doc) {
        if (SXPlugin::isStratixPlugin(target) ||
            (SXPlugin::isResizePlugin(target) &&
             SXPlugin::isBrowsePlugin(pluginWithID(doc->returnPluginID()))))
            keys.append(doc->exploreKey());
        info.returnPluginID = doc->returnPluginID();
    } else if (VXResult err = mCurrentPlugin->pluginInterface()->filesToOpenOnSwitch(keys, context)) {
        releaseIfSet(context);
        return logUnlessCancelled(err, __FILE__, __LINE__);
    }
    if (SXPlugin::isProcessPlugin(mCurrentPlugin) &&
        (SXPlugin::isBrowsePlugin(target) || SXPlugin::isProcessPlugin(target)))
        keys.clear();
    // The edit and resize modules take one photo: the last one selected.
    if (SXPlugin::isBrowsePlugin(mCurrentPlugin) &&
        (SXPlugin::isProcessPlugin(target) || SXPlugin::isResizePlugin(target)) && !keys.isEmpty())
        keys = {keys.last()};
    for (const VXExploreKey& key : keys) {
        VXPhotoLocation* location = nullptr;
        if (VXResult err = VXPhotoLocationFactory::initialize(key, &location)) {
            releaseIfSet(context);
            return logUnlessCancelled(err, __FILE__, __LINE__);
        }
        info.addPhotoLocation(location, false, false);
        location->Release();
    }
    if (context) {
        info.setDocContextMap(context);
        context->Release();
    }
    return kVXNoErr;
}

VXResult SXPluginMgr::switchToHomePlugin() {
    SXPluginSwitchInfo request(SXSettings::sharedInstance()->hostPluginID());
    switchToPlugin(request);
    return kVXNoErr;
}

void SXPluginMgr::switchToStackPath(const VXCoreStackPath& path) {
    const QString group = path.groupID();
    QString personalityID;
    if (group == kGroupEffects)
        personalityID = qs(kVXKMFPluginIDChromix);
    else if (group == kGroupPortrait)
        personalityID = qs(kVXKMFPluginIDTovani);
    else if (group == kGroupAdjustment)
        personalityID = qs(kVXKMFPluginIDLocalAdjustments);
    else if (group == kGroupSky)
        personalityID = qs(kVXKMFPluginIDReplaceSky);
    else
        personalityID = SXHostConfig::sharedInstance()->isEffectsProduct() ? qs(kVXKMFPluginIDChromix)
                                                                           : qs(kVXKMFPluginIDDevelop);
    const KMFPluginPersonality stored = mButtonPersonalities.value(personalityID);
    SXPluginSwitchInfo request(stored.pluginID());
    request.personalityID = stored.personalityID();
    request.personalitySwitch = true;
    request.stackPath = path;
    logUnlessCancelled(collectSwitchPhotos(request), __FILE__, __LINE__);
    if (!switchToPlugin(request)) VXLogEvent(kVXErrModule, __FILE__, __LINE__);
}
