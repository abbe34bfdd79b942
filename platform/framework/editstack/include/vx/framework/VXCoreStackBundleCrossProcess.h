#pragma once
// The cross-process bundle: its filter's look is the curve set's (see
// VXCoreStackBundleCurveLook), the built-in look while the set holds only
// identities.

#include "vx/framework/VXCoreStackBundleCurveLook.h"

class VXCoreStackBundleCrossProcess : public VXCoreStackBundleCurveLook {
public:
    VXCoreStackBundleCrossProcess();
    VXCoreStackItem* crossProcessStackItem() const { return lookStackItem(); }

protected:
    ~VXCoreStackBundleCrossProcess() override = default;
};
