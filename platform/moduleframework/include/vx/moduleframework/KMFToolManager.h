#pragma once
// The module framework's tool-manager interface: what documents, modules and
// tools ask of the tool manager that serves one document's view.

#include <QObject>

#include <cstdint>

#include "vx/core/VXResult.h"

class KMFHost;
class VXCoreViewController;

class KMFToolManager {
public:
    virtual ~KMFToolManager() = default;

    // Stores the module host the tools reach the application through.
    virtual VXResult initialize(KMFHost* host) = 0;
    // The tool with the four-character code, made on first use; null for a
    // code that has no tool.
    virtual QObject* queryTool(uint32_t code) = 0;
    // The busy cursor: at once for a delay <= 0, else after the delay (ms).
    // Only from the idle state; the end restores the cursor.
    virtual void beginBusyWait(int32_t delay) = 0;
    virtual void endBusyWait() = 0;
    // The view controller whose input the tools receive.
    virtual void setViewController(VXCoreViewController* controller) = 0;
};
