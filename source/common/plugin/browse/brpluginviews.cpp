// The browse plug-in's view-mode commands: each hands the switch to the
// controller, unless a modal progress runs (the views must not change under
// a running command).

#include "brcontroller.h"
#include "brplugin.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

bool progressRunning() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

} // namespace

void BRPlugin::onViewModeGridView() {
    if (!mController || progressRunning()) return;
    // The detail view entered from compare goes back to compare.
    if (mController->isDetailView() && mController->returnToRememberedView()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(false);
    mController->showGridView();
}

void BRPlugin::onViewModeDetailView() {
    if (!mController || progressRunning()) return;
    mController->switchToViewMode(BRController::kViewModeDetail);
}

void BRPlugin::onViewModeFilmstripView() {
    if (!mController || progressRunning()) return;
    mController->switchToViewMode(BRController::kViewModeDetailFilmstrip);
}

void BRPlugin::onViewModeCompareView() {
    if (!mController || progressRunning()) return;
    if (mController->showCompareView() != kVXNoErr) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(true);
}

void BRPlugin::onViewModeMapView() {
    if (!mController || progressRunning()) return;
    mController->showMapView();
}
