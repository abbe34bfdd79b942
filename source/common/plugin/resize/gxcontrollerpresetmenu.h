#pragma once
// The resize module's side of the host's preset browser: the browser's
// interfaces as far as the module calls them, and the resize module's menu
// context. The browser builds its context menus itself and asks the active
// module's context for the module's parts: the parent of its dialogs, how
// an undoable command is pushed, the settings, and the functions behind its
// preset and category commands.
//
// The host's browser facade is not built yet: the host answers no browser
// and the resize module activates without one. Tests stand in for the
// browser with a small class.
//
// GUI thread only.

#include <QString>
#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/moduleframework/KMFHost.h"

class GXController;
class IVXPreferences;
class QUndoCommand;
class QWidget;

// What the browser tells its listener (the active module).
class IVXPresetBrowserListener {
public:
    virtual ~IVXPresetBrowserListener() = default;
    // Apply the preset (mode 0: with undo).
    virtual VXResult applyPresetById(const QString& presetId, int32_t mode) = 0;
    virtual void forwardPresetBrowserEvent(int32_t) {}
    virtual void presetBrowserSelectionChanged() {}
};

class IVXPresetBrowserMenuContext;

// The host's preset browser as the module reaches it.
class IVXPresetBrowser {
public:
    virtual ~IVXPresetBrowser() = default;
    virtual void retainBrowser() = 0;
    virtual void releaseBrowser() = 0;
    virtual void setMenuClientContext(IVXPresetBrowserMenuContext* context) = 0;
    virtual void addListener(IVXPresetBrowserListener* listener) = 0;
    virtual void removeListener(IVXPresetBrowserListener* listener) = 0;
    // The browser's module widget (null clears it).
    virtual void setModuleWidget(QWidget*) {}
    // The preset selected in the browser (empty: none).
    virtual QString selectedPresetId() const { return QString(); }
    virtual int32_t viewMode() const { return 0; }
    virtual void setColumnMode(int32_t) {}
    virtual void launchQuickView() {}
    virtual void setQuickViewState(int32_t) {}
};

// What a module supplies to the browser's context menus. The function
// queries answer an empty function for a command the module does not offer.
class IVXPresetBrowserMenuContext {
public:
    virtual ~IVXPresetBrowserMenuContext() = default;
    virtual QWidget* parentWidget() = 0;
    virtual void pushUndoCommand(QUndoCommand* command) = 0;
    virtual int32_t contextKind() = 0;
    virtual int32_t reservedQuery() { return 0; }
    virtual IVXPreferences* settings() = 0;
    virtual bool allowsAction(int32_t) { return true; }
    virtual std::function<void(const QString&)> updatePresetFunction() { return {}; }
    virtual std::function<void(const QString&)> applyPresetFunction() { return {}; }
    virtual std::function<void()> importPresetsFunction() { return {}; }
    virtual std::function<void(const QString&, const VXQtPath&)> exportCategoryFunction() { return {}; }
};

// The resize module's menu context: made at activation for the borrowed
// browser, registered with it, released at deactivation.
class GXPresetBrowserContextMenuContext : public IVXPresetBrowserMenuContext, public CBaseCore {
public:
    using PushUndo = std::function<void(QUndoCommand*)>;

    // Keeps the controller, takes one reference on the browser, copies the
    // function and registers itself as the browser's menu client context.
    GXPresetBrowserContextMenuContext(GXController* controller, IVXPresetBrowser* browser, PushUndo pushUndo);

    // The host's main window when the controller has a host; else none (the
    // browser then uses its own default parent).
    QWidget* parentWidget() override;
    // Nothing when no function was given.
    void pushUndoCommand(QUndoCommand* command) override;
    // 2: the resize module (the browse module's context answers 1).
    int32_t contextKind() override { return 2; }
    IVXPreferences* settings() override;
    std::function<void(const QString&)> updatePresetFunction() override;
    std::function<void(const QString&)> applyPresetFunction() override;
    std::function<void()> importPresetsFunction() override;
    std::function<void(const QString&, const VXQtPath&)> exportCategoryFunction() override;

    IVXPresetBrowser* browser() const { return mBrowser; }
    // The controller lets go before it goes.
    void forgetController() { mController = nullptr; }

protected:
    // Gives back the browser reference and forgets controller and browser.
    ~GXPresetBrowserContextMenuContext() override;

private:
    GXController* mController = nullptr;
    IVXPresetBrowser* mBrowser = nullptr;
    PushUndo mPushUndo;
};
using GXPresetBrowserContextMenuContextOwner =
    VXHandle<GXPresetBrowserContextMenuContext*, VXCoreRelease<GXPresetBrowserContextMenuContext>>;
