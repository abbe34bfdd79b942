#include "pccontroller.h"

#include <QSet>
#include <QTimer>

#include <mutex>

#include "pcemitter.h"
#include "pcview.h"
#include "VXCoreStackDocSave.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

QByteArray bytesOf(CFDataRef data) {
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

} // namespace

PCController::PCController(KMFUndoStack* undoStack, QObject* parent)
    : QObject(parent), mUndoStack(undoStack), mView(new PCView(this)), mEmitter(new PCEmitter()) {}

PCController::~PCController() {
    deactivate();
    if (mEmitter) mEmitter->Release();
}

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
    if (VXCoreStackCtrlr* stack = stackCtrlr()) stack->setTargetBundle(bundle);
}

VXResult PCController::savePreset() {
    return notBuilt("PCController::savePreset");
}

void PCController::resetPersonaSettings() {
    notBuilt("PCController::resetPersonaSettings");
}

void PCController::resetLocalAdjustments() {
    notBuilt("PCController::resetLocalAdjustments");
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

void PCController::docChanged(bool) {
    if (!mDocCtrlr || mLoading) return;
    mRenderedRevision = mStackRevision;
    mView->render(mDocCtrlr);
}

void PCController::invertMask() {
    notBuilt("PCController::invertMask");
}
void PCController::resetAllMasks() {
    notBuilt("PCController::resetAllMasks");
}
void PCController::copyMask() {
    notBuilt("PCController::copyMask");
}
void PCController::pasteMask() {
    notBuilt("PCController::pasteMask");
}
void PCController::createLuminosityMask() {
    notBuilt("PCController::createLuminosityMask");
}
void PCController::toggleShowMask() {
    notBuilt("PCController::toggleShowMask");
}

void PCController::moveBundle(const QString& groupClassID, int from, int to) {
    PCStackCtrlr* stack = targetStack();
    if (!stack || !undoStack()) return;
    if (groupClassID != QLatin1String(PCModel::kGroupEffects) &&
        groupClassID != QLatin1String(PCModel::kGroupAdjustment))
        return;
    VXCoreStackGroup* group = stack->groupWithClassID(groupClassID);
    VXCoreStackBundle* bundle = group ? group->bundleAtIndex(from) : nullptr;
    if (!bundle) return;
    undoStack()->push(new VXCoreStackCmdBundleMove(stack, group, bundle, to));
}

VXResult PCController::activate(KMFHost* host, KMFSettings* settings, const QString& personaId) {
    mHost = host;
    mSettings = settings;
    if (VXResult err = mView->buildContainer(host, this)) return err;
    return switchPersonality(personaId);
}

void PCController::listenToStack(PCStackCtrlr* stack) {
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
    for (const VXCoreStackChangeMsg::Change& change : msg.changes())
        if (change.kind == VXCoreStackChangeMsg::kChangeInserted ||
            change.kind == VXCoreStackChangeMsg::kChangeRemoved || change.kind == VXCoreStackChangeMsg::kChangeMoved)
            mPanesStale = true;
    if (mSyncQueued) return;
    mSyncQueued = true;
    QTimer::singleShot(0, this, [this] {
        mSyncQueued = false;
        if (!mDocCtrlr) return;
        if (mPanesStale) {
            mPanesStale = false;
            mView->rebuildPanes();
        }
        if (mRenderedRevision != mStackRevision) docChanged(false);
    });
}

VXResult PCController::deactivate() {
    listenToStack(nullptr);
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = nullptr;
    mGuid.clear();
    mSnapshot.reset();
    if (mView) {
        mView->clear();
        mView->rebuildPanes();
    }
    if (mUndoStack) mUndoStack->clear();
    return kVXNoErr;
}

VXResult PCController::switchPersonality(const QString& personaId) {
    mPersonaId = personaId.isEmpty() ? VXQtStringFromCF(kVXKMFPluginIDDevelop) : personaId;
    mView->selectPersona(mPersonaId);
    return kVXNoErr;
}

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

VXResult PCController::onDocumentReady(PCStackDocCtrlr* docCtrlr, const QString& guid) {
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    docCtrlr->AddRef();
    listenToStack(nullptr);
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = docCtrlr;
    mGuid = guid;
    PCView::prepareStack(targetStack());
    mSnapshot = currentArchive();
    listenToStack(targetStack());
    if (mUndoStack) mUndoStack->clear();
    mView->rebuildPanes();
    return mView->render(mDocCtrlr);
}

bool PCController::hasUnsavedChanges() {
    if (!mDocCtrlr) return false;
    const CFRef<CFDataRef> now = currentArchive();
    return bytesOf(now.get()) != bytesOf(mSnapshot.get());
}

VXResult PCController::saveSettingsIfChanged() {
    if (!mDocCtrlr || mGuid.isEmpty() || !hasUnsavedChanges()) return kVXNoErr;
    const CFRef<CFDataRef> now = currentArchive();
    if (!now) return VX_LOG_EVENT(kVXErrNullObject);
    // The saver stores the settings with the photo's orientation and size,
    // its preview, the export cache entry and the last photo setting.
    if (mDocCtrlr->exploreGlobalID().isEmpty()) mDocCtrlr->setExploreGlobalID(mGuid);
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    if (VXResult err = saver.get()->saveSettings(mDocCtrlr)) return err; // logged there
    mSnapshot = now;
    return kVXNoErr;
}

VXResult PCController::insertBundle(const QString& classID) {
    PCStackCtrlr* stack = targetStack();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    const QString group = QString::fromLatin1(PCModel::kGroupEffects);
    VXCoreStackBundle* bundle = nullptr;
    if (VXResult err = stack->insertBundle(group, classID, -1, &bundle)) return err;
    if (undoStack()) {
        auto* cmd = new VXCoreStackCmdBundleInsert(stack, stack->groupWithClassID(group), bundle, -1);
        cmd->setApplied(true);
        undoStack()->push(cmd);
    }
    mView->rebuildPanes();
    mView->selectPersona(VXQtStringFromCF(kVXKMFPluginIDChromix));
    docChanged(false);
    return kVXNoErr;
}

VXResult PCController::setBundleValue(const QString& classID, const QString& key, double value) {
    PCStackCtrlr* stack = targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    auto* grain = dynamic_cast<VXCoreStackBundleFilmGrain*>(bundle);
    if (!grain) return VX_LOG_EVENT(kVXErrNotFound);
    if (key != QLatin1String("amount") && key != QLatin1String("size"))
        return VX_LOG_EVENT(kVXErrBadArgument);
    auto* cmd = new VXCoreStackCmdBundleChange(
        stack, stack->groupWithClassID(QString::fromLatin1(PCModel::kGroupEffects)), bundle);
    cmd->loadOrigInfoFromBundle();
    if (key == QLatin1String("amount"))
        grain->setGrainAmount(float(value));
    else
        grain->setGrainSize(float(value));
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

VXResult PCController::setDocumentLoading(bool loading) {
    mLoading = loading;
    setDocumentEnabled(!loading);
    return kVXNoErr;
}
