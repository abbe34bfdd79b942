#pragma once
// What the main window needs to know about a module's layout when the
// module becomes active: whether its right-hand drawer ("mRightBumper") is
// shown. One per module record.

#include "vx/core/CBaseCore.h"

class SXPluginConfig : public CBaseCore {
public:
    SXPluginConfig() = default;

    void setRightBumperVisible(bool visible) { mRightBumperVisible = visible; }
    bool rightBumperVisible() const { return mRightBumperVisible; }

protected:
    ~SXPluginConfig() override = default;

private:
    bool mRightBumperVisible = false;
};
