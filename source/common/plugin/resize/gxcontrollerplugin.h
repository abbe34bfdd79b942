#pragma once
// What the resize controller asks of the module plug-in that owns it. The
// plug-in (GXPlugin) sits above the controller's library, so the controller
// reaches it through this interface; the plug-in hands itself over with
// GXController::setPlugin before the first activation and clears it before
// it goes. Every operation has an answer for a plug-in that lacks the part
// (tests stand in for the plug-in with a small class).
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"

class IVXPresetBrowser;
class QWidget;
class VXCoreViewController;
struct VXDoc;

class IGXControllerPlugin {
public:
    virtual ~IGXControllerPlugin() = default;

    // The plug-in's main widget (the preview's top widget), or null.
    virtual QWidget* mainWidget() { return nullptr; }
    // The preset browser the plug-in borrowed from the host while the module
    // is active, or null (the host has none: activation goes on without).
    virtual IVXPresetBrowser* presetBrowser() { return nullptr; }
    // The main preview's and the navigator's view controllers.
    virtual VXCoreViewController* viewController() { return nullptr; }
    virtual VXCoreViewController* navigatorViewController() { return nullptr; }
    // The view controller takes the module's document again (activation).
    virtual void updateViewController() {}
    // Clears the flag initialize and the preferences slot clear.
    virtual void clearViewControllerFlag() {}
    // The catalog key of the photo being resized (empty: none).
    virtual QString currentPhotoKey() { return QString(); }
    // The native document of the open photo (one reference for the caller);
    // 1025 when the plug-in cannot make one.
    virtual VXResult createNativeDoc(VXDoc** outDoc) {
        if (outDoc) *outDoc = nullptr;
        return kVXErrNotSupported;
    }
    // The module's current settings as non-destructive settings data (one
    // reference for the caller, null when there is nothing to hand over).
    virtual VXResult makeCurrentNonDestructiveSettings(CFDataRef* outData) {
        if (outData) *outData = nullptr;
        return kVXErrNotSupported;
    }
    // Renders the resized photo and writes it with the quick-export preset.
    virtual VXResult quickExport() { return kVXErrNotSupported; }
    // The Window menu's entry text of the module.
    virtual QString windowMenuText() { return QString(); }
    // The preset browser's events the module does not handle itself.
    virtual void forwardPresetBrowserEvent(int32_t) {}
};

// The module's menus as the controller drives them (the menu controller is
// built with the menus; it is handed over with GXController::setMenuController).
class IGXMenuController {
public:
    virtual ~IGXMenuController() = default;
    // Activation: the set-up step, then the menus go into the host's menu bar.
    virtual VXResult setUp() = 0;
    virtual VXResult installMenus() = 0;
    // Deactivation: the menus leave the menu bar.
    virtual VXResult tearDown() = 0;
    virtual void setDocumentEnabled(bool) {}
};
