#pragma once
// The progress of a full-size resize as the glue reports it: stages with a
// text and a maximum, updated as bands finish. An update that answers false
// means the user cancelled; the glue then stops between bands with 1007.
// The resize stack adapts its shared progress to this interface; tests and
// the bench use their own.

#include <QString>
#include <cstdint>

#include "vx/core/CBaseCore.h"

class MXProgress : public CBaseCore {
public:
    // False when the stage cannot begin (the run is then cancelled).
    virtual bool beginStage(const QString& text, int32_t maximum) = 0;
    // False when the user cancelled.
    virtual bool updateStage(int32_t value) = 0;
    virtual void endStage() = 0;

protected:
    ~MXProgress() override = default;
};
