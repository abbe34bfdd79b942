// The browse module's start-up step for the second window ("dual mode").

#include <QGuiApplication>

#include "brplugin.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFRunInfo.h"

void BRPlugin::restoreSecondaryDisplay(const KMFRunInfo& runInfo) {
    // Decided once per start: later returns to the module keep the window
    // as the user left it.
    if (mSecondaryDisplayRestored) return;
    mSecondaryDisplayRestored = true;
    if (runInfo.runMode() == kKMFRunModeHost) return;
    SXSettings* settings = SXSettings::sharedInstance();
    KMFHost* h = host();
    if (!settings || !h) return;
    const int screens = int(QGuiApplication::screens().size());
    const bool wanted = settings->secondaryDisplayVisible();
    // With fewer screens than at the last start the window stays hidden,
    // but the choice is kept for a start with enough screens.
    if (wanted && screens >= settings->secondaryDisplayLastScreenCount()) h->showSecondaryDisplay(true);
    settings->setSecondaryDisplayLastScreenCount(screens);
}
