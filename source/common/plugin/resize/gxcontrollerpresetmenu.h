#pragma once
// The resize module's side of the host's preset browser: the resize
// module's menu context (the browser's interfaces are the widget
// library's). Tests stand in for the browser with a small class.
//
// GUI thread only.

#include <QString>
#include <functional>

#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPresetBrowserMenuContext.h"

class GXController;
class IVXPreferences;
class QUndoCommand;
class QWidget;

// The resize module's menu context: made at activation for the borrowed
// browser, registered with it, released at deactivation.
class GXPresetBrowserContextMenuContext : public KMFPresetBrowserMenuContext {
public:
    // Keeps the controller, takes one reference on the browser, copies the
    // function and registers itself as the browser's menu client context.
    GXPresetBrowserContextMenuContext(GXController* controller, IVXPresetBrowser* browser, PushUndo pushUndo);

    // 2: the resize module (the browse module's context answers 1).
    int32_t contextKind() override { return 2; }
    std::function<void(const QString&)> updatePresetFunction() override;
    std::function<void(const QString&)> applyPresetFunction() override;
    std::function<void()> importPresetsFunction() override;

    // The controller lets go before it goes.
    void forgetController() {
        mController = nullptr;
        dropPushFunction();
    }

protected:
    ~GXPresetBrowserContextMenuContext() override;
    KMFHost* moduleHost() const override;

private:
    GXController* mController = nullptr;
};
using GXPresetBrowserContextMenuContextOwner =
    VXHandle<GXPresetBrowserContextMenuContext*, VXCoreRelease<GXPresetBrowserContextMenuContext>>;
