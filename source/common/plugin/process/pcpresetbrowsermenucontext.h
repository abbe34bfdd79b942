#pragma once
// The edit module's side of the host's preset browser: what the browser's
// context menu runs while the edit module is the active module (update a
// preset with the open photo's settings, apply it, import presets).
//
// The controller makes the context at each activation and releases it at
// deactivation, while the browser may keep the functions it was handed:
// they reach the controller through a link the context cuts when it goes
// (or the controller lets go), and then do nothing.
//
// GUI thread only.

#include <QString>
#include <functional>
#include <memory>

#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/moduleframework/KMFPresetBrowserMenuContext.h"

class PCController;

class PCPresetBrowserContextMenuContext : public KMFPresetBrowserMenuContext {
public:
    // Keeps the controller, takes one reference on the browser (may be
    // null), copies the function and registers itself as the browser's
    // menu client context.
    PCPresetBrowserContextMenuContext(PCController* controller, IVXPresetBrowser* browser, PushUndo pushUndo);

    // 2: a module that edits photos (the browse module's context answers 1).
    int32_t contextKind() override { return 2; }
    // An empty identifier means the browser's selected preset.
    std::function<void(const QString&)> updatePresetFunction() override;
    std::function<void(const QString&)> applyPresetFunction() override;
    std::function<void()> importPresetsFunction() override;

    PCController* controller() const { return *mController; }
    // The controller lets go before it goes: the functions then do nothing.
    void forgetController();

protected:
    ~PCPresetBrowserContextMenuContext() override;
    KMFHost* moduleHost() const override;

private:
    // Shared with every function handed out; null once cut.
    std::shared_ptr<PCController*> mController;
};
using PCPresetBrowserContextMenuContextOwner =
    VXHandle<PCPresetBrowserContextMenuContext*, VXCoreRelease<PCPresetBrowserContextMenuContext>>;
