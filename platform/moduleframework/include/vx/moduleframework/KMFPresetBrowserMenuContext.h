#pragma once
// What every module's menu context for the host's preset browser shares:
// one reference on the browser and the context registered with it while its
// module leads, the host's main window as the dialogs' parent, the host's
// settings, undoable commands pushed through the module's function, and a
// category exported by the host. A module's context derives from it, names
// its host and adds its own commands.
//
// GUI thread only.

#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

class KMFHost;

class KMFPresetBrowserMenuContext : public IVXPresetBrowserMenuContext, public CBaseCore {
public:
    using PushUndo = std::function<void(QUndoCommand*)>;

    // Takes one reference on the browser (may be null), copies the function
    // and registers the context as the browser's menu client context.
    KMFPresetBrowserMenuContext(IVXPresetBrowser* browser, PushUndo pushUndo);

    // The host's main window (none without a host).
    QWidget* parentWidget() override;
    // Through the function; a command nobody takes is deleted unrun.
    void pushUndoCommand(QUndoCommand* command) override;
    // The host's settings wrapper (borrowed).
    IVXPreferences* settings() override;
    // The host writes the category's presets into the folder.
    std::function<void(const QString&, const VXQtPath&)> exportCategoryFunction() override;

    IVXPresetBrowser* browser() const { return mBrowser; }
    // Registers the context with its browser again (after another module's
    // context was registered).
    void registerWithBrowser();
    // Takes the context off its browser when it is the registered one.
    void unregisterFromBrowser();

protected:
    // Takes itself off the browser when still registered and gives back the
    // browser reference.
    ~KMFPresetBrowserMenuContext() override;
    // The module's host; none once the module let go.
    virtual KMFHost* moduleHost() const = 0;
    // The module lets go: commands are deleted unrun from then on.
    void dropPushFunction() { mPushUndo = nullptr; }

private:
    IVXPresetBrowser* mBrowser = nullptr;
    PushUndo mPushUndo;
};
