#pragma once
// The resize module's menus: File, Edit, Settings, View, Window and Help.
// GXMenuController owns them for the resize controller; GXMenuView builds
// them once, installs them into the host's menu bar on every activation of
// the module and takes them off again on every deactivation, and brings
// them up to date just before they show (and the Edit menu whenever the
// module's undo stack changes).
//
// Menus and entries are found by number (the menu map and the entry map
// below); the Settings menu's entries are the menu provider's and carry
// their number in their action data instead. GUI thread only.

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <set>
#include <string>

#include "vx/core/VXResult.h"

class GXMenuView;
class GXNDMenuContext;
class IGXMenuTarget;
class QAction;
class QMenu;
class QUndoCommand;

// Menu ids.
enum : int {
    kGXMenuFile = 0,
    kGXMenuEdit = 1,
    kGXMenuView = 3,
    kGXMenuSettings = 4,
    kGXMenuWindow = 6,
    kGXMenuHelp = 7,
    kGXMenuExportWithPreset = 11,
    kGXMenuPreviewBackground = 25,
    kGXMenuProfiles = 32,
    kGXMenuIntent = 33,
};

// Entry ids.
enum : int {
    kGXEntryApply = 0,
    kGXEntryCancel = 1,
    kGXEntryQuickExport = 2,
    kGXEntryExport = 3,
    kGXEntryExportWithPrevious = 4,
    kGXEntryPrint = 5,
    kGXEntryManageExtras = 6,
    kGXEntryExit = 7,
    kGXEntryUndo = 8,
    kGXEntryRedo = 9,
    kGXEntryCut = 10,
    kGXEntryCopy = 11,
    kGXEntryPaste = 12,
    kGXEntryPreferences = 14,
    kGXEntryKeyboardShortcuts = 15,
    kGXEntryZoomIn = 18,
    kGXEntryZoomOut = 19,
    kGXEntryFitToScreen = 20,
    kGXEntryActualPixels = 21,
    kGXEntryShowClipping = 22,
    kGXEntryBackgroundBlack = 26,
    kGXEntryBackgroundDarkGray = 27,
    kGXEntryBackgroundLightGray = 28,
    kGXEntryBackgroundWhite = 29,
    kGXEntrySoftProofing = 30,
    kGXEntryGamutWarning = 31,
    kGXEntrySimulatePaperAndInk = 34,
    kGXEntryNavigator = 40,
    kGXEntryPixelDimensions = 41,
    kGXEntryDocumentSize = 42,
    kGXEntrySettingsPane = 43,
    kGXEntrySharpening = 44,
    kGXEntryFilmGrain = 45,
    kGXEntryTiling = 46,
    kGXEntryGalleryWrap = 47,
    kGXEntrySoloMode = 48,
    kGXEntryOpenQuickViewBrowser = 49,
    kGXEntryShowBrowserPanel = 50,
    kGXEntryShowControlPanel = 51,
    kGXEntryHidePanels = 52,
    kGXEntryMinimize = 53,
    kGXEntryMaximize = 54,
    kGXEntryFullScreen = 55,
    kGXEntryOnlineHelp = 56,
    kGXEntryLernix = 57,
    kGXEntryVideoTutorials = 58,
    kGXEntryCheckForUpdates = 60,
    kGXEntryProvideFeedback = 62,
    kGXEntryHelpImprove = 63,
    kGXEntryShowLog = 64,
    kGXEntryAbout = 65,
    kGXEntryDebug = 66,
    kGXEntryDebugUndoView = 67,
};

// The shortcut-manager key of the Window menu's Zoom entry on macOS.
inline constexpr int kGXShortcutKeyWindowZoom = 233;

class GXMenuController : public QObject {
    Q_OBJECT
public:
    // The target is borrowed and must outlive the menu controller.
    explicit GXMenuController(IGXMenuTarget* target, QObject* parent = nullptr);
    ~GXMenuController() override;

    // Builds the menus the first time; 0 once built.
    virtual VXResult createMenus();
    virtual VXResult destroyMenus();
    virtual VXResult installMenus();
    virtual VXResult removeMenus();
    virtual void validateEditMenu();
    // Every menu of the view, submenus included.
    virtual void setMenusEnabled(bool enabled);
    virtual GXNDMenuContext* menuContext() const { return mContext; }

    bool isCreated() const { return mCreated; }
    GXMenuView* menuView() const { return mView; }
    IGXMenuTarget* target() const { return mTarget; }

private:
    IGXMenuTarget* mTarget;
    GXMenuView* mView;
    bool mCreated = false;
    GXNDMenuContext* mContext;
};

class GXMenuView : public QObject {
    Q_OBJECT
public:
    GXMenuView(GXMenuController* menuController, IGXMenuTarget* target);
    ~GXMenuView() override;

    virtual VXResult createMenus();
    virtual VXResult destroyMenus();
    virtual VXResult installMenus();
    virtual VXResult removeMenus();

    QMenu* menu(int id) const { return mMenus.value(id); }
    QAction* entry(int id) const { return mActions.value(id); }
    const QMap<int, QMenu*>& menus() const { return mMenus; }
    const QMap<int, QAction*>& entries() const { return mActions; }
    QAction* photoNameEntry() const { return mPhotoName; }
    bool isInstalled() const { return mInstalled; }

public slots:
    void validateFileMenu();
    void validateFileExportWithPresetSubMenu();
    virtual void validateEditMenu();
    virtual void validateViewMenu();
    virtual void validateWindowMenu();
    virtual void validateHelpMenu();
    // Nothing in this module reaches these two.
    virtual void validatePreviewMenu() {}
    virtual void validatePhotoMenu() {}
    virtual void validateBackgroundMenu();
    void onUndoCommandPushedSlot(QUndoCommand*) { validateEditMenu(); }

protected:
    virtual VXResult createFileMenu();
    virtual VXResult createEditMenu();
    virtual VXResult createSettingsMenu();
    virtual VXResult createViewMenu();
    virtual VXResult createWindowMenu();
    virtual VXResult createHelpMenu();
    virtual VXResult createExtraMenu() { return kVXNoErr; }

private:
    QMenu* newMenu(int id, const QString& title);
    QAction* addEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys);
    // Connects an entry to a module command by slot name (see
    // IGXMenuTarget::commandReceivers).
    void connectCommand(QAction* action, const char* slot);
    void connectViewSlot(QAction* action, const char* slot);
    // An entry whose command no receiver has: disabled now and after every
    // validation or installation that enables entries.
    void markMissing(QAction* action);
    void keepMissingDisabled();
    void rebuildProfilesMenu(QMenu* menu);
    void rebuildIntentMenu(QMenu* menu);
    void runExportWithPreset(const QString& id);
    void enableInstalledRange(bool enabled);

    GXMenuController* mMenuController;
    IGXMenuTarget* mTarget;
    QMap<int, QMenu*> mMenus;
    QMap<int, QAction*> mActions;
    QAction* mPhotoName = nullptr;
    bool mInstalled = false;
    // Connections made at installation and undone at removal.
    QList<QMetaObject::Connection> mInstallConnections;
    QList<QPointer<QAction>> mMissing;
    // Zoom In's shortcuts, taken off while the menus are not installed.
    QList<QKeySequence> mZoomInKeys;
};
