/*
 * Looks up the host's main window through the controller at each call, and yields null when the
 * controller or its host is missing.
 */
#include "pcndprogressprovider.h"

#include "pccontroller.h"
#include "vx/moduleframework/KMFHost.h"

PCNDProgressProvider::PCNDProgressProvider(PCController* controller) : mController(controller) {}

PCNDProgressProvider* PCNDProgressProvider::newProgressProvider(PCController* controller) {
    return new PCNDProgressProvider(controller);
}

QWidget* PCNDProgressProvider::progressParent() const {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}
