/*
 * Looks up the host's main window through the controller at each call, giving null when either is
 * missing.
 */
#include "gxprogressprovider.h"

#include "gxcontroller.h"
#include "vx/moduleframework/KMFHost.h"

GXProgressProvider::GXProgressProvider(GXController* controller) : mController(controller) {}

QWidget* GXProgressProvider::progressParent() const {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}
