#pragma once
// The shared modal progress for the non-destructive commands of the resize
// module's menus, over the host's main window (the active window without a
// host). Reference counted; begun and run on the GUI thread.

#include "sxndprogressprovider.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"

class GXController;

class GXProgressProvider : public SXNDProgressProvider {
public:
    explicit GXProgressProvider(GXController* controller);

protected:
    ~GXProgressProvider() override = default;
    QWidget* progressParent() const override;

private:
    GXController* mController = nullptr; // not owned
};
using GXProgressProviderOwner = VXHandle<GXProgressProvider*, VXCoreRelease<GXProgressProvider>>;
