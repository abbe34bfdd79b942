#pragma once
// What a module lends for the progress of its long photo commands (creating
// versions, batch edits). Reference counted: whoever keeps one while it is
// set takes a reference of its own.

#include "vx/core/CBaseCore.h"

class IVXNDProgressProvider : public CBaseCore {
protected:
    ~IVXNDProgressProvider() override = default;
};
