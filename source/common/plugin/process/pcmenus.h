#pragma once
// The edit module's menus. PCMenuController owns them for the module's
// controller: PCMenuView builds them once (File, Edit, Layer, Photo, Mask,
// View, Window, Help, as the host configuration has them), the plug-in
// installs them into the host's menu bar on every activation and takes them
// off again on every deactivation, and the view brings each menu up to date
// just before it shows (the Edit menu also whenever the undo stack changes,
// so Undo and Redo follow it while the menu is closed).
//
// Menus and entries are found by number (the two maps below); the numbers
// are fixed: validation addresses entries by them, ranges of them are
// enabled together and the shortcut manager receives the entries in their
// order. Commands the module does not have yet are shown disabled and said
// once in the log. GUI thread only.

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/VXResult.h"

class KMFHost;
class PCController;
class PCMenuView;
class PCNDMenuContext;
class QAction;
class QKeySequence;
class QMenu;
class QUndoCommand;

// Menu ids.
enum : int {
    kPCMenuFile = 0,
    kPCMenuEdit = 1,
    kPCMenuPhoto = 2,
    kPCMenuView = 3,
    kPCMenuSettings = 4,
    kPCMenuPresetBrowser = 5,
    kPCMenuWindow = 6,
    kPCMenuDualMode = 7,
    kPCMenuHelp = 8,
    kPCMenuMask = 9,
    kPCMenuMaskViewMode = 10,
    kPCMenuLayer = 11,
    kPCMenuExportWithPreset = 13,
    kPCMenuFilters = 35,
    kPCMenuPreviewBackground = 56,
    kPCMenuProfiles = 63,
    kPCMenuIntent = 64,
};

// Entry ids.
enum : int {
    kPCEntryApply = 0,
    kPCEntryCancel = 1,
    kPCEntryNewCanvas = 2,
    kPCEntryCanvasSize = 3,
    kPCEntryQuickExport = 4,
    kPCEntryExport = 5,
    kPCEntryExportWithPrevious = 7,
    kPCEntryPrint = 8,
    kPCEntryManageExtras = 9,
    kPCEntrySaveProxy = 10,
    kPCEntrySaveProxyFromFile = 11,
    kPCEntrySaveLayered = 12,
    kPCEntryExit = 13,
    kPCEntryUndo = 14,
    kPCEntryRedo = 15,
    kPCEntryUndoDelete = 16,
    kPCEntryRedoDelete = 17,
    kPCEntryCut = 18,
    kPCEntryCopy = 19,
    kPCEntryPaste = 20,
    kPCEntryDelete = 21,
    kPCEntryRevert = 22,
    kPCEntryPreferences = 23,
    kPCEntryKeyboardShortcuts = 24,
    kPCEntryAddLayerFromFile = 25,
    kPCEntryAddColorFillLayer = 26,
    kPCEntryEditColorFill = 27,
    kPCEntryDeleteLayer = 28,
    kPCEntryDuplicateLayer = 29,
    kPCEntryResetLayerProperties = 30,
    kPCEntryMergeLayer = 31,
    kPCEntryMergeVisible = 32,
    kPCEntryNewStampedLayer = 33,
    kPCEntryAlignVisibleLayers = 34,
    kPCEntryAutoAdvance = 36,
    kPCEntryRotateCW = 37,
    kPCEntryRotateCCW = 38,
    kPCEntrySaveSettings = 39,
    kPCEntryZoomIn = 40,
    kPCEntryZoomOut = 41,
    kPCEntryZoomFit = 42,
    kPCEntryZoomActualPixels = 43,
    kPCEntryBrowserThumbnail = 44,
    kPCEntryBrowserList = 45,
    kPCEntryBrowserOneColumn = 46,
    kPCEntryBrowserTwoColumns = 47,
    kPCEntryBrowserThreeColumns = 48,
    kPCEntryPhotoView = 50,
    kPCEntryFilmstripView = 51,
    kPCEntryShowClipping = 52,
    kPCEntryShowFocusMask = 53,
    kPCEntryShowPreview = 54,
    kPCEntryCompare = 55,
    kPCEntryBackgroundBlack = 57,
    kPCEntryBackgroundDarkGray = 58,
    kPCEntryBackgroundLightGray = 59,
    kPCEntryBackgroundWhite = 60,
    kPCEntrySoftProofing = 61,
    kPCEntryGamutWarning = 62,
    kPCEntrySimulatePaperAndInk = 65,
    kPCEntryNavigator = 71,
    kPCEntryLayersPane = 72,
    kPCEntrySoloMode = 73,
    kPCEntryShowLayers = 74,
    kPCEntryOpenQuickViewBrowser = 75,
    kPCEntryShowBumperLabels = 76,
    kPCEntryShowBrowserPanel = 77,
    kPCEntryShowControlPanel = 78,
    kPCEntryHidePanels = 79,
    kPCEntryMinimize = 80,
    kPCEntryMaximize = 81,
    kPCEntryFullScreen = 82,
    kPCEntryDualModeFullScreen = 83,
    kPCEntryPhotoName = 84,
    kPCEntryDualModeShow = 85,
    kPCEntryFullScreenPreview = 86,
    kPCEntryLernix = 87,
    kPCEntryOnlineHelp = 88,
    kPCEntryVideoTutorials = 89,
    kPCEntryCheckForUpdates = 92,
    kPCEntryProvideFeedback = 94,
    kPCEntryHelpImprove = 95,
    kPCEntryShowLog = 96,
    kPCEntryAbout = 97,
    kPCEntryDebug = 98,
    kPCEntryDebugUndoView = 99,
    kPCEntryInvertMask = 101,
    kPCEntryResetMask = 102,
    kPCEntryCopyMask = 103,
    kPCEntryPasteMask = 104,
    kPCEntryLuminosityMask = 105,
    kPCEntrySkyMask = 106,
    kPCEntryShowMask = 107,
    kPCEntryMaskRedOverlay = 108,
    kPCEntryMaskRedOverlayWhileBrushing = 109,
    kPCEntryMaskGrayscale = 110,
    // The Settings menu's entries: this plus the settings menu's own item
    // number (its preset commands from 1001 on: this plus 100 and more).
    kPCSettingsEntryBase = 200,
};

// Numbered keys of the user-editable shortcut table.
enum : int {
    kPCShortcutKeyDelete = 96,
    kPCShortcutKeyPhotoView = 153,
    kPCShortcutKeyFilmstripView = 154,
    kPCShortcutKeyWindowZoom = 233,
    kPCShortcutKeyDeleteLayer = 277,
};

// Which products a menu or entry belongs to, from the host configuration.
struct PCMenuProducts {
    bool suite = false, resize = false, effects = false, hdr = false, portrait = false, noise = false;
    static PCMenuProducts current();
    bool suiteOrHDR() const { return suite || hdr; }
    bool suiteHDROrEffects() const { return suite || hdr || effects; }
    bool suiteHDRNoiseOrEffects() const { return suite || hdr || noise || effects; }
    bool suiteEffectsHDROrPortrait() const { return suite || effects || hdr || portrait; }
    bool suiteResizeEffectsHDROrPortrait() const { return suiteEffectsHDROrPortrait() || resize; }
    bool anyKnown() const { return suite || resize || effects || hdr || portrait || noise; }
    bool notPortraitOrNoise() const { return !portrait && !noise; }
    bool notEffectsHDROrPortrait() const { return !effects && !hdr && !portrait; }
    bool notEffectsHDRPortraitOrNoise() const { return notEffectsHDROrPortrait() && !noise; }
    bool notEffectsHDRPortraitResizeOrNoise() const { return notEffectsHDRPortraitOrNoise() && !resize; }
    bool notNoise() const { return !noise; }
};

class PCMenuController : public QObject {
    Q_OBJECT
public:
    // `plugin` carries the framework's window and help handlers (slots
    // looked up by signature); either may be null in tests.
    PCMenuController(PCController* controller, QObject* plugin, QObject* parent = nullptr);
    ~PCMenuController() override;

    // Builds the menus once; a second call does nothing and answers 0.
    VXResult createMenus();
    void destroyMenus();
    VXResult installMenus();
    VXResult removeMenus();
    QMenu* maskMenu() const;
    void validateEditMenu();
    void setAllMenusEnabled(bool enabled);
    bool menusBuilt() const { return mMenusBuilt; }
    PCMenuView* view() const { return mMenuView; }
    // The Settings menu's context (made on first use, one reference kept).
    PCNDMenuContext* menuContext();

    // ---- for functional-test scripts (the test route) ----
    // The titles the window's menu bar shows, in order.
    Q_INVOKABLE QStringList menuBarTitles() const;
    // A menu's entries as rows "id|text|keys|state|command" (a sixth field
    // marks a submenu; state "e v": enabled, checked, visible).
    Q_INVOKABLE QString menuTable(int menuId) const;
    Q_INVOKABLE QString itemState(int id) const;
    Q_INVOKABLE QString itemText(int id) const;
    // The tooltip an item has of its own (why it is off), empty without one.
    Q_INVOKABLE QString itemToolTip(int id) const;
    // Runs the menu's validation as opening it does.
    Q_INVOKABLE void refreshMenu(int menuId);
    Q_INVOKABLE bool triggerItem(int id);
    // Runs the entry reached by its texts from a menu ("Filters/Scalora
    // Tests/Invert" from the Layer menu): the entries a menu fills itself
    // (a submenu's filters) have no identifier. False when it is not there
    // or disabled.
    Q_INVOKABLE bool triggerPath(int menuId, const QString& path);
    // Opens a menu of the menu bar (true when it shows) and closes them.
    Q_INVOKABLE bool popupMenu(int menuId);
    Q_INVOKABLE void closeMenus();

private:
    PCController* mController;
    PCMenuView* mMenuView = nullptr;
    PCNDMenuContext* mMenuContext = nullptr;
    bool mMenusBuilt = false;
};

class PCMenuView : public QObject {
    Q_OBJECT
public:
    PCMenuView(PCMenuController* menuController, PCController* controller, QObject* plugin,
               PCMenuProducts products = PCMenuProducts::current());
    ~PCMenuView() override;

    VXResult buildMenus();
    void destroyMenus();
    VXResult installMenus();
    VXResult removeMenus();
    QMenu* maskMenu() const { return mMenus.value(kPCMenuMask); }
    void enableMenuRange(bool enabled);
    void setAllMenusEnabled(bool enabled);
    static void setMenuTreeEnabled(QMenu* menu, bool enabled);
    bool isInstalled() const { return mInstalled; }
    PCMenuController* menuController() const { return mMenuController; }

    const QMap<int, QMenu*>& menus() const { return mMenus; }
    const QMap<int, QAction*>& actions() const { return mActions; }
    // The command an entry runs, by name (tests and the test route).
    static QString commandOf(const QAction* action);
    // Where the host menu bar takes the menus, in order (and removal's).
    QList<int> installOrder() const;
    QList<int> removeOrder() const;

    // Refills the Filters submenu from the filter plug-in manager.
    void fillFiltersMenu(QMenu* menu);

public slots:
    void validateFileMenu();
    void validateEditMenu();
    void validateViewMenu();
    void validateWindowMenu();
    void validateHelpMenu();
    void validatePreviewMenu() {}
    void validateBackgroundMenu();
    void validateMaskMenu();
    void validateMaskViewModeMenu();
    void validatePhotoMenu();
    void validateLayerMenu();
    void validateFileExportWithPresetSubMenu();
    void onUndoCommandPushedSlot(QUndoCommand* command);

private:
    using Run = std::function<void(bool)>;
    QMenu* newMenu(int id, const QString& title, QMenu* parent = nullptr);
    QAction* addEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys, const char* command,
                      Run run);
    // An entry whose command is a slot of the plug-in's framework base.
    QAction* addPluginEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys,
                            const char* slot);
    void markMissing(QAction* action, const char* command);
    void keepMissingDisabled();
    void setEnabled(int id, bool enabled);
    // Off with `whyOff` as its tooltip, so the user reads why; on without
    // one.
    void setEnabled(int id, bool enabled, const QString& whyOff);
    // Why document commands wait: the photo still opening, or a tool that
    // holds it (empty when they can run).
    QString documentBusyReason() const;
    void setChecked(int id, bool checked);
    KMFHost* host() const;
    bool documentEnabled() const;
    bool canRunDocumentCommand() const;

    VXResult buildFileMenu();
    VXResult buildEditMenu();
    VXResult buildLayerMenu();
    VXResult buildPhotoMenu();
    VXResult buildMaskMenu();
    VXResult buildSettingsMenu();
    VXResult buildViewMenu();
    VXResult buildWindowMenu();
    VXResult buildHelpMenu();

    void connectValidators();
    void disconnectValidators();

    PCMenuController* mMenuController;
    PCController* mController;
    QPointer<QObject> mPlugin;
    PCMenuProducts mProducts;
    QMap<int, QMenu*> mMenus;
    QMap<int, QAction*> mActions;
    QList<QPointer<QAction>> mMissing;
    QList<QMetaObject::Connection> mInstallConnections;
    bool mInstalled = false;
};
