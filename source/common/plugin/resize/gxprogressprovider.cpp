#include "gxprogressprovider.h"

#include "gxcontroller.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"

GXProgressProvider::GXProgressProvider(GXController* controller) : mController(controller) {}

TessolProgressMgr* GXProgressProvider::beginProgress(const QString& title, bool cancelEnabled) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!progress) return nullptr;
    KMFHost* host = mController ? mController->host() : nullptr;
    progress->setTitle(title);
    progress->beginProgress(host ? host->mainWindow() : nullptr, 0);
    progress->setCancelEnabled(cancelEnabled);
    return progress;
}

void GXProgressProvider::runProgress() {
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance())
        progress->runProgressIndeterminate(QString());
}

void GXProgressProvider::endProgress() {
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}
