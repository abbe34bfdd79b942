/*
 * Fills the panes from the sky group a photo already has, and swaps the photo's sky as one
 * undoable step. attach has to come first, because it readies the pane controller and keeps the
 * emitter that createOverallPane and removePane rely on later. replaceSky works on the stack of
 * the controller it is given and makes the group itself when there is none. Its search reports
 * through the callback from PCSkySearchProgress and may run events, so everything it held before
 * the search is checked again afterwards.
 */
#include "rssubview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanesky.h"
#include "vxmodulectrlr.h"

namespace {

const char* const kNoSkyText = "No sky was found in this photo: it is left as it is.";

// Success and a cancel come back without a log entry; any other error is logged on its way to the
// caller.
VXResult skyLogged(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

// Null stands for no controller, no stack and a stack of another kind alike, so callers need a
// single test.
PCStackCtrlr* skyStackOf(IVXModuleCtrlr* controller) {
    return controller ? dynamic_cast<PCStackCtrlr*>(controller->stackCtrlr()) : nullptr;
}

} // namespace

// Whether to show anything is settled once, here, and captured by value. Asked inside the callback
// instead, the progress this search began itself would count as a foreign one from the second
// report on. The text is captured by value too, since the callback outlives this call.
std::function<bool(int32_t)> PCSkySearchProgress(const QString& text) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // The cast gives null under a plain QCoreApplication, where no widget may be created.
    const bool shows =
        qobject_cast<QApplication*>(QCoreApplication::instance()) && !progress->progressRunning();
    return [progress, shows, text](int32_t kind) {
        if (!shows) return false;
        switch (kind) {
        case VXCoreStackGroupSky::kProgressBegin:
            progress->beginProgress(TessolApplication::dialogParent(), 0);
            progress->setCancelEnabled(true);
            progress->setCancelButtonVisible(true);
            progress->setTitle(text);
            break;
        case VXCoreStackGroupSky::kProgressIndeterminate:
            progress->runProgressIndeterminate(text);
            break;
        case VXCoreStackGroupSky::kProgressEnd:
            progress->endProgress();
            break;
        default:
            break;
        }
        // Each report gets the cancel state as its answer, including kinds the switch does not
        // know, so a search can stop at whichever report comes next.
        return progress->cancelled();
    };
}

RSSubView::RSSubView() {
    mTabIndex = 6;
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDReplaceSky);
    mGroupId = QString::fromLatin1(PCModel::kGroupSky);
}

VXResult RSSubView::attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) {
    // The pane controller is used unchecked below, so a failed base attach has to end here.
    if (VXResult err = PCSubView::attach(headerPanes, panes, controller)) return skyLogged(err);
    if (mPanes) mPanes->setPanesMoveable(true);
    mPaneCtrlr->ordered = false;
    mPaneCtrlr->autoSelect = false;
    // The translated name fills in only for an empty one; a name the pane info already carries
    // stays.
    if (VXCoreStackPaneInfo* info = mPaneCtrlr->registerPane(
            QString::fromLatin1(PCModel::kBundleSky),
            [] { return static_cast<VXCoreStackPane*>(new VXCoreStackPaneSky()); }, true, true))
        if (info->name.isEmpty()) info->name = QCoreApplication::translate("PCView", "Sky");
    mEmitter = controller ? controller->emitter() : nullptr;
    return kVXNoErr;
}

VXResult RSSubView::createOverallPane(bool insertNow) {
    // The base gets false whatever the caller asked; insertNow applies only to the bundle panes
    // made below.
    if (VXResult err = PCSubView::createOverallPane(false)) return skyLogged(err);
    // A second call would otherwise add another pane for each bundle.
    if (mPopulated) return kVXNoErr;
    PCStackCtrlr* stack = skyStackOf(mController);
    if (!stack) {
        // No photo: nothing to show (a controller of another kind is a
        // fault).
        if (mController && mController->stackCtrlr()) VX_LOG_EVENT(kVXErrNullObject);
        // mPopulated stays false here, so a later call with a photo still fills the panes.
        return kVXNoErr;
    }
    // Only a group the photo has: an empty group made here would count the
    // photo as edited. The replacement makes it.
    VXCoreStackGroup* group = stack->skyGroup();
    if (group)
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* bundle = group->bundleAtIndex(i))
                if (VXResult err = mPaneCtrlr->createPaneForBundle(bundle, -1, insertNow))
                    return skyLogged(err);
    // Kept for rebuild, which goes by the group of the last fill and not by the one present at
    // that moment.
    mGroupIsPreset = group && group->isPreset();
    mPopulated = true;
    updateHeaderButtons();
    return kVXNoErr;
}

VXResult RSSubView::rebuild(bool recreate) {
    if (mGroupIsPreset)
        if (VXResult err = makeAnew()) return err;
    return skyLogged(PCSubView::rebuild(recreate));
}

// The count is read after the base has removed the pane, so zero means that this was the last one.
// The emitter is held as a plain QObject, hence the call by name.
VXResult RSSubView::removePane(VXCoreStackNode* node) {
    if (VXResult err = PCSubView::removePane(node)) return err;
    if (mPaneCtrlr->paneCount() == 0 && mEmitter)
        QMetaObject::invokeMethod(mEmitter.data(), "selectPanAndZoomTool");
    return kVXNoErr;
}

VXResult RSSubView::replaceSky(IVXModuleCtrlr* controller) {
    PCStackCtrlr* stack = skyStackOf(controller);
    // The search runs events, so a second request can arrive while the first is still busy;
    // mReplacing turns it away.
    if (mReplacing || !stack || !stack->base100Image()) return kVXNoErr;
    if (VXCoreStackGroup* present = stack->skyGroup(); present && present->bundleCount() > 0) return kVXNoErr;
    // Has to be read before makeSkyGroup, after which a group exists either way.
    const bool hadGroup = stack->skyGroup() != nullptr;
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = stack->makeSkyGroup(&group)) return VX_LOG_EVENT(err);
    auto* sky = dynamic_cast<VXCoreStackGroupSky*>(group);
    if (!sky) return VX_LOG_EVENT(kVXErrInternal);
    // A replacement that makes nothing leaves no empty group behind: the
    // photo stays as it was.
    auto dropGroup = [&] {
        // Removes the group only if this call made it, the stack still holds it and it is empty. A
        // group that was there before, even with no bundles, stays.
        if (!hadGroup && stack->skyGroup() == group && group->bundleCount() == 0)
            VX_LOG_EVENT(stack->removeGroup(group));
    };
    // The search runs beside the shared modal progress, which the user may
    // cancel; inside another progress it runs under that one.
    const auto report = PCSkySearchProgress(QCoreApplication::translate("PCView", "Swapping Sky..."));
    VXCoreStackBundle* made = nullptr;
    bool found = false;
    mReplacing = true;
    const VXResult err = sky->replaceSky(stack, &made, report, &found);
    // Cleared before the first return after the search, so no outcome blocks the next replacement.
    mReplacing = false;
    VXCoreStackBundleOwner bundle(made);
    // The progress ran events: the photo left meanwhile (its stack may be
    // gone) or its sky group was taken away gets nothing.
    if (skyStackOf(controller) != stack) return err ? skyLogged(err) : kVXErrCancelled;
    // dropGroup reads the stack, so it may run only after the check above has found the same stack
    // again.
    if (err) {
        dropGroup();
        return skyLogged(err);
    }
    // Only the pointers are compared, since a group taken away during the search may no longer
    // exist.
    if (stack->skyGroup() != group) return kVXErrCancelled;
    if (!found) {
        // Nothing to replace: no step, and the window says why the photo
        // stays as it is.
        dropGroup();
        if (QWidget* area = controller->mainWidget())
            VXNotifyPopup::showOver(area, QCoreApplication::translate("PCView", kNoSkyText),
                                    VXNotifyPopup::kLongShownMs);
        return kVXNoErr;
    }
    if (VXResult e = group->insertNodeAtIndex(made, -1)) {
        dropGroup();
        return VX_LOG_EVENT(e);
    }
    stack->setTargetBundle(made);
    made->invalidate(0, 0);
    // The bundle is in the group already, so the command is marked as applied before the push.
    // Without an undo stack the new sky stays, just with no step to undo.
    if (KMFUndoStack* undo = controller->undoStack()) {
        auto* cmd = new VXCoreStackCmdBundleInsert(stack, group, made, -1);
        cmd->setText(QCoreApplication::translate("PCView", "Replace Sky"));
        cmd->setApplied(true);
        undo->push(cmd);
    }
    return kVXNoErr;
}
