#pragma once
// What the resize controller asks of the resize module's view. The view
// (GXView) implements it; the controller holds it without knowing the
// view's class, so the view's library can sit below the controller's and
// tests can stand in for the view with a small recording class.
//
// Everything here runs on the GUI thread.

#include <QString>
#include <cstdint>

#include "vx/core/VXResult.h"

class GXPaneController;
class IVXModuleCtrlr;
class KMFHost;
class QWidget;
class VXCoreStackChangeMsg;
class VXCoreStackNode;
class VXCoreStackPane;

// The fields updateSizeFields rewrites while the user types a pixel size.
enum : int32_t {
    kGXSizeFieldsAfterWidthTyping = 3,
    kGXSizeFieldsAfterHeightTyping = 4,
};

class IGXControllerView {
public:
    virtual ~IGXControllerView() = default;

    // The controller the view's panes talk to (their messages and reads) and
    // the module controller they bind to; both null when the controller lets
    // the view go.
    virtual void setController(GXPaneController* panes, IVXModuleCtrlr* module) = 0;

    // Writes the model's values into every pane field. The view switches the
    // controller's messages off (message 0 with 0) around the writes and
    // back on after, and blocks the controls' signals while it writes, so
    // nothing it writes comes back as a change. `fields`: the pane fields;
    // `preview`: the preview and its read-outs.
    virtual void refresh(bool fields, bool preview) = 0;
    // While a pixel size is typed only the other size fields follow
    // (kGXSizeFieldsAfterWidthTyping, kGXSizeFieldsAfterHeightTyping).
    virtual void updateSizeFields(int32_t which) = 0;

    // A change of the stack's settings (the panes follow their bundles).
    virtual void stackModelDidChange(const VXCoreStackChangeMsg& msg) = 0;
    // The preview must be drawn again: `needsDisplay` false while the stack
    // is in crop mode (the crop layer draws); `keepRegion` keeps the visible
    // region of interest; `navigator` also redraws the navigator.
    virtual void updatePreview(bool needsDisplay, bool keepRegion, bool navigator) = 0;
    // The pane of a bundle became the target.
    virtual void selectNode(VXCoreStackNode* node) = 0;

    // The pane shown for a bundle class (PCModel::kBundle...), or null.
    virtual VXCoreStackPane* paneWithID(const QString& bundleClassID) = 0;
    // Builds the panes of the sub-views again; the failure is logged where
    // it happened.
    virtual VXResult rebuildPanes() = 0;
    // Builds the right-hand pane container for the host.
    virtual VXResult buildContainer(KMFHost* host) = 0;

    // Zoom: a four-character zoom code ('zFit', 'zAct', 'z100', 'z50p',
    // 'z25p'; anything else fits), and fit.
    virtual void setZoomCode(uint32_t code) = 0;
    virtual void zoomToFit() = 0;

    // The widget the controller's dialogs open over (null: none).
    virtual QWidget* dialogParent() = 0;
};
