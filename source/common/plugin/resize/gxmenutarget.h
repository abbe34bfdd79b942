#pragma once
// What the resize module's menus ask of the module: the controller's state
// and commands, the module view, the plug-in and the host configuration.
// The menus (GXMenuController, GXMenuView, GXNDMenuContext, GXMenuProvider)
// hold one of these instead of the controller's class, so they build and are
// tested without a resize stack; GXMenuTargetController answers it from the
// real controller.
//
// Entries that trigger a module command are connected by slot signature to
// the first of commandReceivers() that has that slot (the controller, then
// the plug-in, whose framework base carries the window and help handlers),
// so a command the controller gains later is reached without touching the
// menus. GUI thread only.

#include <QList>
#include <QPair>
#include <QString>
#include <map>
#include <string>

class KMFHost;
class KMFUndoStack;
class QObject;
class QWidget;
class VXExploreKey;

// The host configuration's answers the menus are built from.
struct GXMenuConfig {
    bool presetCommands = true; // Export with Preset, the Settings menu's preset entries
    bool print = false;         // File > Print
    bool softProofing = true;   // the soft-proofing part of the View menu
    bool browserPanel = false;  // Window > Open Quick View Browser, Show Browser Panel
    bool autoUpdate = false;    // Help > Check for Updates
    bool macPlatform = false;   // Window > Zoom in place of Maximize
};

class IGXMenuTarget {
public:
    virtual ~IGXMenuTarget() = default;

    // ---- collaborators (borrowed; any may be null) ----
    virtual KMFHost* host() = 0;
    virtual KMFUndoStack* undoStack() = 0;
    // Emits validateEditMenu() when the controller wants the Edit menu
    // brought up to date.
    virtual QObject* emitter() = 0;
    // The module view: apply, cancel, zoom, background and solo-mode slots.
    virtual QObject* view() = 0;
    // Where the entries' command slots are looked for, in order.
    virtual QList<QObject*> commandReceivers() = 0;

    // ---- state the validation reads ----
    virtual GXMenuConfig config() = 0;
    virtual bool toolMode() = 0;
    // The crop-mode flag of the stack; false without a stack.
    virtual bool isCropMode() = 0;
    // The crop tool is the current tool.
    virtual bool isCropToolCurrent() = 0;
    virtual bool hasStackCtrlr() = 0;
    // The resize settings' image-is-cropped flag.
    virtual bool imageIsCropped() = 0;
    virtual bool isDocumentEnabled() = 0;
    virtual QString menuApplyText() = 0;
    virtual QString menuCancelText() = 0;
    // The launch host allows export and the current module's run does too.
    virtual bool exportAllowed() = 0;
    // The enabled export presets: id and display name.
    virtual QList<QPair<QString, QString>> exportPresets() = 0;
    virtual QString productName() = 0;
    virtual QString windowMenuItemString() = 0;
    // The module document's debug query (the ShowDebug setting).
    virtual bool showDebug() = 0;
    virtual bool soloMode() = 0;
    // The host's preset browser's display state; -1 without one.
    virtual int presetBrowserDisplayState() = 0;
    // The host's preset browser's selected preset; empty without one.
    virtual std::string selectedPresetId() = 0;
    virtual bool canHelpImproveProducts() = 0;
    // The host filmstrip's current key and its selected keys in its order;
    // false when the host has no filmstrip.
    virtual bool filmstripKeys(VXExploreKey* current, QList<VXExploreKey>* selected) = 0;

    // ---- the Settings menu's commands ----
    // Fills the enabled state of every id present in the map (menu ids of
    // the Settings menu); ids it does not handle keep their value.
    virtual void menuItemStates(std::map<int, bool>& states) = 0;
    virtual void resetAllAndFit() = 0;
    virtual void resetAllAndCrop() = 0;
    virtual void resetCropSettings() = 0;
    virtual void savePreset() = 0;
    virtual void applyPresetById(const std::string& presetId) = 0;
    // The preset browser's selected preset takes the current settings.
    virtual void updatePreset() = 0;
    virtual void deleteCurrentPreset() = 0;
    virtual void renameCurrentPreset() = 0;
    virtual void importPresets() = 0;

    // ---- colour profiles ----
    // Asks for an ICC file and installs it; its display name, or empty when
    // the user cancelled or the file was refused.
    virtual QString importColorProfile(QWidget* parent) = 0;
};
