#pragma once
// The edit stack's document controller: the stack of filter bundles and
// layers of one open photo, as modules edit it. Reference counted; a module
// switch lends it to the module entered and hands it back when the module is
// left. Its stack operations join with the edit stack.

#include "vx/core/CBaseCore.h"

class VXCoreStackDocCtrlr : public CBaseCore {
public:
    VXCoreStackDocCtrlr() = default;

protected:
    ~VXCoreStackDocCtrlr() override = default;
};
