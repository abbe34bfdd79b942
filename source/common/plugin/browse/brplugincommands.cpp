// The browse module's command slots: the view-mode buttons and menus, the
// edit menu's copy and deselect, and the options that only write a setting
// or tell the host. GUI thread only.

#include "brplugin.h"

#include <QColor>
#include <QTimer>

#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"

bool BRPlugin::modalProgressRunning() const {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

// ---- View modes

void BRPlugin::onViewModeGridView() {
    if (!mController || modalProgressRunning()) return;
    if (mController->isDetailView() && mController->returnToRememberedView()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(false);
    mController->showGridView();
}

void BRPlugin::onViewModeDetailView() {
    if (!mController || modalProgressRunning()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(false);
    mController->showDetailView();
}

void BRPlugin::onViewModeFilmstripView() {
    if (!mController || modalProgressRunning()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(true);
    mController->showDetailView();
}

void BRPlugin::onViewModeCompareView() {
    if (!mController || modalProgressRunning()) return;
    // A selection that cannot be compared leaves the view and the
    // filmstrip as they were.
    if (!mController->openCompareView()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(true);
}

void BRPlugin::onViewModeMapView() {
    if (!mController || modalProgressRunning()) return;
    mController->showMapView();
}

// ---- Edit menu

void BRPlugin::onCopyMenuSlot() {
    if (!mController) return;
    const QList<VXExploreKey> keys = mController->targetKeys(true, true);
    if (!keys.isEmpty()) SXUtils::copyToClipboard(keys);
}

void BRPlugin::onDeselectItem() {
    if (!mController) return;
    BRGridController* grid = mController->gridController();
    if (grid) {
        const VXExploreKey most = grid->mostSelectedKey();
        if (most.isValid()) grid->selectBrowseItem(most, false, 0);
    }
    mController->onSelectionChanged();
}

// ---- Options

void BRPlugin::setAutoAdvance(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseDoAutoAdvance(on);
}

void BRPlugin::onAutoAdvanceChangedSlot() {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseDoAutoAdvance(!s->browseDoAutoAdvance());
}

void BRPlugin::setPreviewBackgroundColor(const QColor& color) {
    if (KMFHost* h = host()) h->setPreviewBackgroundColor(color);
}

void BRPlugin::onUpdatePerformanceStats() {
    // The figures are the grid's latency monitor's; the timer only keeps
    // the status text fresh while the debug option is on.
    if (mController) mController->updateStatusText();
}
