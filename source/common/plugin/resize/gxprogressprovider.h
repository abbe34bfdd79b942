#pragma once
// The shared modal progress for the non-destructive commands of the resize
// module's menus: begins over the host's main window with a title and the
// cancel button allowed or not, runs, and ends. Reference counted; GUI
// thread only.

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"

class GXController;
class TessolProgressMgr;

class GXProgressProvider : public CBaseCore {
public:
    explicit GXProgressProvider(GXController* controller);

    // The shared progress with the title, over the host's main window (none
    // without a host); answers the progress.
    TessolProgressMgr* beginProgress(const QString& title, bool cancelEnabled);
    void runProgress();
    void endProgress();

protected:
    ~GXProgressProvider() override = default;

private:
    GXController* mController = nullptr; // not owned
};
using GXProgressProviderOwner = VXHandle<GXProgressProvider*, VXCoreRelease<GXProgressProvider>>;
