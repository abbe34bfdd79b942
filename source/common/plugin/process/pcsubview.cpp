/*
 * Keeps one tab of edit panes in step with the stack by passing the work to a pane controller it
 * owns. attach hands that controller its stack, undo stack, group and column, and so comes before
 * createOverallPane, activate and the pane edits that rely on them. Single bundles are then
 * inserted, moved, refreshed or removed one at a time, while rebuild and makeAnew bring the whole
 * column up to date. The header pane outlives clear, which merely unbinds it, and its on/off state
 * follows the number of panes.
 */
#include "pcsubview.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanectrlr.h"
#include "vxmodulectrlr.h"

namespace {

// Success and a cancelled action come back without a log entry; other codes are logged once and
// returned, so callers can return the result of this directly.
VXResult logged(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

} // namespace

PCSubView::PCSubView() : mPaneCtrlr(new VXCoreStackPaneCtrlr) {}

PCSubView::~PCSubView() {
    if (mPaneCtrlr) mPaneCtrlr->Release();
}

VXResult PCSubView::attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) {
    mHeaderPanes = headerPanes;
    mPanes = panes;
    mController = controller;
    mPaneCtrlr->rebindPanes(controller);
    // With a null controller the pane controller loses both its stack and its undo stack, so
    // attach can also be used to unbind.
    mPaneCtrlr->stackCtrlr = controller ? controller->stackCtrlr() : nullptr;
    mPaneCtrlr->undoStack = controller ? controller->undoStack() : nullptr;
    mPaneCtrlr->groupID = mGroupId;
    mPaneCtrlr->paneList = mPanes;
    mPaneCtrlr->pluginID = mPersonaId;
    return kVXNoErr;
}

void PCSubView::updateHeaderButtons() {
    if (mOverallPane) mOverallPane->setOnOffEnabled(mPaneCtrlr->paneCount() > 0);
}

VXResult PCSubView::activate() {
    mPaneCtrlr->attachPanes();
    updateHeaderButtons();
    mShown = true;
    return kVXNoErr;
}

VXResult PCSubView::deactivate() {
    mPaneCtrlr->detachPanes();
    mShown = false;
    return kVXNoErr;
}

VXResult PCSubView::createOverallPane(bool) {
    if (mOverallPane) {
        rebindOverallSettingsPane(mPaneCtrlr);
        return kVXNoErr;
    }
    mOverallPane = makeOverallSettingsPane(mPaneCtrlr);
    // The base class makes no header pane, so a plain sub-view stops here and still reports
    // success.
    if (!mOverallPane || !mHeaderPanes) return kVXNoErr;
    const bool selectable = isOverallPaneSelectable();
    mHeaderPanes->setPanesSelectable(selectable);
    mHeaderPanes->addControlsWidget(mOverallPane);
    if (selectable) {
        // The preselection is made in code, not by the user, so listeners of the header column
        // must not hear of it. The earlier blocking state is put back instead of false, in case a
        // caller had already blocked the signals.
        const bool blocked = mHeaderPanes->blockSignals(true);
        mHeaderPanes->setSelectedPane(mOverallPane);
        mHeaderPanes->blockSignals(blocked);
    }
    return kVXNoErr;
}

VXResult PCSubView::clear() {
    mPaneCtrlr->clearPanes();
    // The header pane stays in its column with nothing bound to it; the next createOverallPane
    // finds it and binds it again.
    if (mOverallPane) rebindOverallSettingsPane(nullptr);
    mPopulated = false;
    return kVXNoErr;
}

VXResult PCSubView::reattach() {
    return attach(mHeaderPanes, mPanes, mController);
}

VXResult PCSubView::rebuild(bool recreate) {
    if (VXResult err = mPaneCtrlr->rebindPanesToBundles()) return logged(err);
    rebindOverallSettingsPane(mPaneCtrlr);
    if (recreate) {
        mPopulated = false;
        if (VXResult err = createOverallPane(true)) return logged(err);
    }
    return kVXNoErr;
}

VXResult PCSubView::makeAnew() {
    // The order matters: the panes are detached before they are cleared, and the group is attached
    // again before the header is bound to it. A cancelled step also ends the sequence, just
    // without a log entry.
    if (VXResult err = logged(deactivate())) return err;
    if (VXResult err = logged(clear())) return err;
    if (VXResult err = logged(attach(mHeaderPanes, mPanes, mController))) return err;
    if (VXResult err = logged(createOverallPane(false))) return err;
    return logged(activate());
}

VXResult PCSubView::removePane(VXCoreStackNode* node) {
    if (!node) return VX_LOG_EVENT(kVXErrNullObject);
    auto* bundle = dynamic_cast<VXCoreStackBundle*>(node);
    if (!bundle) return kVXNoErr; // only bundles have panes
    if (VXResult err = mPaneCtrlr->removePane(bundle)) return logged(err);
    updateHeaderButtons();
    return kVXNoErr;
}

void PCSubView::refreshPane(VXCoreStackBundle* bundle) {
    if (bundle) mPaneCtrlr->refreshPaneForBundle(bundle);
}

void PCSubView::refreshAllPanes() {
    for (int32_t i = 0; i < mPaneCtrlr->paneCount(); ++i)
        if (VXCoreStackPane* pane = mPaneCtrlr->paneAtIndex(i); pane && pane->bundle())
            pane->updateFromBundle();
}

VXResult PCSubView::insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) {
    if (!bundle) return VX_LOG_EVENT(kVXErrNullObject);
    // A fixed bundle's pane kept by clear() (unbound, still in the column)
    // is bound again; a new one beside it would show the bundle twice, the
    // old copy editing nothing.
    if (VXCoreStackPane* kept = mPaneCtrlr->paneWithClassID(bundle->classID()); kept && !kept->bundle()) {
        // Example: clear leaves a fixed pane of class X unbound, then X's bundle is inserted
        // again; the kept pane takes the bundle and index is not used.
        if (VXResult err = mPaneCtrlr->rebindPane(kept, bundle)) return logged(err);
        updateHeaderButtons();
        return kVXNoErr;
    }
    if (VXResult err = mPaneCtrlr->createPaneForBundle(bundle, index, insertNow)) return logged(err);
    updateHeaderButtons();
    return kVXNoErr;
}

VXResult PCSubView::movePane(VXCoreStackNode* node, int index) {
    if (!node) return VX_LOG_EVENT(kVXErrNullObject);
    auto* bundle = dynamic_cast<VXCoreStackBundle*>(node);
    // A node that is no bundle, a missing column or a column with a fixed order counts as success
    // with nothing moved.
    if (!bundle || !mPaneCtrlr->paneList || !mPaneCtrlr->arePanesMoveable()) return kVXNoErr;
    return logged(mPaneCtrlr->movePane(bundle, index));
}

VXResult PCSubView::disableOverallPane() {
    if (mOverallPane) mOverallPane->setEnabled(false);
    return kVXNoErr;
}

VXResult PCSubView::enableOverallPane() {
    if (mOverallPane) mOverallPane->setEnabled(true);
    return kVXNoErr;
}

void PCSubView::setSoloPaneEnabled(bool enabled) {
    if (mPanes) mPanes->setSoloPaneEnabled(enabled);
}

void PCSubView::updateThumbnails() {
    mPaneCtrlr->updateHeaderThumbnails();
}
