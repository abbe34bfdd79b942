#pragma once
// What a module lends for the progress of its long photo commands (creating
// versions, batch edits). Reference counted: whoever keeps one while it is
// set takes a reference of its own.
//
// A command begins the progress on the GUI thread (the title, and whether
// the user may cancel), runs its modal wait there while its worker works,
// and ends it from the worker once the work is done (which ends the wait;
// an end before the wait began makes the wait return at once) and again
// from the GUI thread. The base shows nothing: beginProgress answers false
// and the command runs without a wait.

#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class IVXNDProgressProvider : public CBaseCore {
public:
    // True when a progress is shown (the command then runs the wait).
    virtual bool beginProgress(const QString& title, bool cancelEnabled) {
        (void)title;
        (void)cancelEnabled;
        return false;
    }
    // The modal wait until the progress ends: 0, or 1007 when the user
    // cancelled.
    virtual int32_t runProgress() { return kVXNoErr; }
    virtual void endProgress() {}
    // Whether the user asked to stop (any thread).
    virtual bool progressCancelled() const { return false; }

protected:
    ~IVXNDProgressProvider() override = default;
};
