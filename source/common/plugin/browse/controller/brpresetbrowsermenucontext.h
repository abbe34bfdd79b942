#pragma once
// The browse module's side of the host's preset browser: what the
// browser's context menu offers while browse is the active module, and
// what its items do (the browser's interfaces are the widget library's).
//
// The browse controller makes the context when it is built, registers it
// with the browser at each activation (another module registers its own
// while it is active), takes it back at deactivation and releases it when
// it goes. GUI thread only.

#include <QString>
#include <functional>

#include "vx/moduleframework/KMFPresetBrowserMenuContext.h"

class BRController;
class IVXPreferences;
class QUndoCommand;
class QWidget;

class BRPresetBrowserContextMenuContext : public KMFPresetBrowserMenuContext {
public:
    // Keeps the controller, takes one reference on the browser (may be
    // null), copies the function and registers itself as the browser's
    // menu client context.
    BRPresetBrowserContextMenuContext(BRController* controller, IVXPresetBrowser* browser, PushUndo pushUndo);

    // 1: the browse module (the resize module's context answers 2).
    int32_t contextKind() override { return 1; }
    // Updating a preset only when the grid's current photo has photo
    // settings; everything else always.
    bool allowsAction(int32_t action) override;
    // An empty identifier means the browser's selected preset.
    std::function<void(const QString&)> updatePresetFunction() override;
    // Browse does not apply presets to photos from the menu: empty (the
    // browser then leaves the item out).
    std::function<void(const QString&)> applyPresetFunction() override { return {}; }
    std::function<void()> importPresetsFunction() override;

    BRController* controller() const { return mController; }
    // The controller lets go before it goes: the functions then do nothing.
    void forgetController() {
        mController = nullptr;
        dropPushFunction();
    }

protected:
    ~BRPresetBrowserContextMenuContext() override;
    KMFHost* moduleHost() const override;

private:
    BRController* mController = nullptr;
};
