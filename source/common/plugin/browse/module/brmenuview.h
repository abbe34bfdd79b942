#pragma once
// The browse module's menu bar: File, Edit, Album, Photo, the settings
// service's menu, cloud sync, View, Window and Help. Every menu, submenu and
// item is kept under a fixed identifier and reached only through the maps;
// items a product does not offer are never made and never looked up.
//
// Menus are built once (buildMenus), handed to the host's menu bar at every
// activation of browse (installMenus) and taken back when another module
// comes (uninstallMenus); removeMenus deletes them. Each menu recomputes its
// items just before it opens: a refresh gathers what it reads into a small
// state record (the gather step asks the controller, the plug-in, the host
// and the settings) and applies the record; tests and benches hand records
// in directly. Items start their work through the menu command table
// (brmenucommands.h).
//
// GUI thread only.

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "brcontroller.h"
#include "brmenucommands.h"
#include "vx/core/VXResult.h"

class BRPlugin;
class QAction;
class QKeySequence;
class QMenu;
class VXExploreMetadataCopy;

class BRMenuView : public QObject {
    Q_OBJECT
public:
    // Top-level menus; installation walks them in this order.
    enum MenuId : int32_t {
        kMenuFile = 0,
        kMenuEdit = 1,
        kMenuAlbum = 2,
        kMenuPhoto = 3,
        kMenuPluginService = 4,
        kMenuNimbrel = 5,
        kMenuView = 6,
        kMenuWindow = 7,
        kMenuHelp = 8,
    };

    // Item identifiers. Submenus are registered as items too (their menu
    // action) and kept in the submenu map under the same number.
    enum ItemId : int32_t {
        // File
        kFileNewCanvas = 0,
        kFileBrowseFolder = 1,
        kFileBrowseHome = 2,
        kFileBrowseDesktop = 3,
        kFileImportFromDevice = 4,
        kFileAddCatalogedFolder = 5,
        kFileCopyToMyCatalogs = 6,
        kFileRemoveCatalogedFolder = 7,
        kFileManageExtras = 8,
        kFileQuickExport = 9,
        kFileSortelle = 10,
        kFileOpenAsLayers = 11,
        kFileSinglePhoto = 12,
        kFileFireCamera = 13,
        kFileGroupRawPlusJpg = 14,
        kFileCreatePanorama = 15,
        kFileCreateHDR = 16,
        kFileCreateFocusStack = 17,
        kFileTimelapse = 18,
        kFileExport = 19,
        kFileExportWithPreset = 20,
        kFileExportWithPrevious = 21,
        kFilePrint = 22,
        kFileBackupData = 23,
        kFileRestoreData = 24,
        kFileExit = 25,
        // Edit
        kEditUndo = 26,
        kEditRedo = 27,
        kEditSelectAll = 28,
        kEditSelectNone = 29,
        kEditDeselect = 30,
        kEditCopy = 31,
        kEditPaste = 32,
        kEditDuplicate = 33,
        kEditRename = 34,
        kEditDelete = 35,
        kEditAddSubfolder = 36,
        kEditPreferences = 37,
        kEditKeyboardShortcuts = 38,
        // Album
        kAlbumCreate = 39,
        kAlbumNewSmartAlbum = 40,
        kAlbumRename = 41,
        kAlbumDelete = 42,
        kAlbumRemoveFrom = 43,
        kAlbumEditSmartAlbum = 179,
        // Photo
        kPhotoColorMenu = 44,
        kPhotoRatingMenu = 45,
        kPhotoLikeMenu = 46,
        kPhotoLike = 47,
        kPhotoDislike = 48,
        kPhotoClearLike = 49,
        kPhotoAutoAdvance = 50,
        kPhotoRotateCW = 51,
        kPhotoRotateCCW = 52,
        kPhotoEditCaptureDate = 53,
        kPhotoSetLocationFromGps = 54,
        kPhotoEmbedMetadata = 55,
        kPhotoReadMetadata = 56,
        kPhotoSaveMetadataPreset = 57,
        kPhotoDeleteMetadataPreset = 58,
        kPhotoRefreshPreview = 59,
        // View
        kViewBiggerThumbnails = 60,
        kViewSmallerThumbnails = 61,
        kViewZoomIn = 62,
        kViewZoomOut = 63,
        kViewZoomFit = 64,
        kViewZoomActualPixels = 65,
        kViewThumbnailOptions = 67,
        kViewEnableAdvancedSearch = 69,
        kViewSearchText = 70,
        kViewSearchByLabelMenu = 71,
        kViewSearchByRatingMenu = 72,
        kViewRatingEqual = 73,
        kViewRatingGreaterOrEqual = 74,
        kViewRatingLessOrEqual = 75,
        kViewSearchByLikesMenu = 76,
        kViewLikesLiked = 77,
        kViewLikesDisliked = 78,
        kViewLikesNotSet = 79,
        kViewResetAdvancedSearch = 80,
        kViewSortMenu = 81,
        kViewSortColor = 82,
        kViewSortDateCaptured = 83,
        kViewSortDateModified = 84,
        kViewSortFileName = 85,
        kViewSortFileType = 86,
        kViewSortFileSize = 87,
        kViewSortRating = 88,
        kViewSortCustom = 89,
        kViewSortAscending = 90,
        kViewSortDescending = 91,
        kViewSortSubfoldersFirst = 92,
        kViewShowClipping = 93,
        kViewShowFocusMask = 94,
        kViewModeMenu = 95,
        kViewModeThumbnail = 96,
        kViewModePhoto = 97,
        kViewModeFilmstrip = 98,
        kViewModeCompare = 99,
        kViewModeMap = 100,
        kViewBackgroundMenu = 101,
        kViewBackgroundBlack = 102,
        kViewBackgroundDarkGray = 103,
        kViewBackgroundLightGray = 104,
        kViewBackgroundWhite = 105,
        kViewPresetBrowserMenu = 106,
        kViewPresetBrowserThumbnail = 107,
        kViewPresetBrowserList = 108,
        kViewPresetBrowserOneColumn = 109,
        kViewPresetBrowserTwoColumns = 110,
        kViewPresetBrowserThreeColumns = 111,
        // Cloud sync
        kNimbrelConfigure = 113,
        kNimbrelReset = 114,
        kNimbrelAudit = 115,
        kNimbrelClearMessageBus = 116,
        kNimbrelClearStorage = 117,
        kNimbrelStorageUsage = 118,
        kNimbrelDeleteEditablePreview = 119,
        kNimbrelStorageReport = 120,
        kNimbrelFullDownload = 121,
        kNimbrelFullDownloadNoImages = 122,
        kNimbrelBlurhash = 123,
        kNimbrelDeleteOriginal = 124,
        kNimbrelSyncAssets = 125,
        // Window
        kWindowMinimize = 126,
        kWindowMaximize = 127,
        kWindowFullScreen = 128,
        kWindowDualModeMenu = 129,
        kWindowDualModeShow = 130,
        kWindowDualModeFullScreen = 131,
        kWindowFullScreenPreview = 132,
        kWindowSlideshowMenu = 133,
        kWindowSlideshowStart = 134,
        kWindowSlideshow3s = 135,
        kWindowSlideshow5s = 136,
        kWindowSlideshow10s = 137,
        kWindowSlideshowManual = 138,
        kWindowTransitionNone = 139,
        kWindowTransitionFade = 140,
        kWindowFolders = 141,
        kWindowAlbums = 142,
        kWindowAdvancedSearch = 143,
        kWindowTetheredShooting = 144,
        kWindowRecent = 145,
        kWindowInfo = 146,
        kWindowMetadata = 147,
        kWindowKeywordList = 148,
        kWindowBumperLabels = 149,
        kWindowBrowserPanel = 150,
        kWindowPhotoPanel = 151,
        kWindowHidePanels = 152,
        // Help
        kHelpOnlineHelp = 153,
        kHelpVideoTutorials = 154,
        kHelpLernix = 155,
        kHelpGettingStarted = 156,
        kHelpCheckForUpdates = 157,
        kHelpFeedback = 159,
        kHelpImprove = 160,
        kHelpShowLog = 161,
        kHelpAbout = 162,
        kHelpDebug = 163,
        kHelpDumpESDatabase = 164,
        kHelpDumpCacheDatabase = 165,
        kHelpResolveMissingFolders = 166,
        kHelpShowMetadata = 167,
        kHelpDumpMetadata = 168,
        kHelpDumpMetadataDatabase = 169,
        kHelpCatalogMetadata = 170,
        kHelpTestUIButtons = 173,
        kHelpTestPresetConverter = 174,
        kHelpTestCrashReport = 175,
        kHelpDumpCloudDatabase = 177,
        kHelpResolveDuplicateFolders = 178,
        // Items without a fixed number ("Edit in", send-to) start here.
        // The Settings menu's entries: this plus the menu's own item number
        // (its preset commands: this plus 100 and more).
        kSettingsItemBase = 400,
        kFirstDynamicId = 601,
        kLastDynamicId = 699,
    };
    static constexpr int32_t kSubMenuExportWithPreset = kFileExportWithPreset;

    explicit BRMenuView(BRController* controller);
    ~BRMenuView() override;

    virtual VXResult buildMenus();
    virtual VXResult removeMenus();
    virtual VXResult installMenus();
    virtual VXResult uninstallMenus();

    // ---- Refreshes (run when a menu is about to show; Edit also whenever
    // the browse undo stack changes). After removeMenus each only logs.
    void updateFileMenu();
    void updateExportWithPresetMenu();
    void updateEditMenu();
    void updateAlbumMenu();
    void updateNimbrelMenu();
    void updatePhotoMenu();
    void updateViewMenu();
    void updateWindowMenu();
    void updateHelpMenu();
    // Every menu's refresh, as installing runs them.
    void refreshAll();

    // ---- The maps. A look-up of an identifier the maps do not hold logs a
    // warning (once per identifier) and answers null.
    QMenu* menu(int32_t id) const;
    QMenu* subMenu(int32_t id) const;
    QAction* action(int32_t id) const;
    bool hasAction(int32_t id) const { return mActions.contains(id); }
    const QMap<int32_t, QMenu*>& menus() const { return mMenus; }
    const QMap<int32_t, QMenu*>& subMenus() const { return mSubMenus; }
    const QMap<int32_t, QAction*>& actions() const { return mActions; }
    // The identifier an action is registered under, -1 for none.
    int32_t idOfAction(const QAction* action) const;
    BRController* browseController() const { return mBrowseController; }
    BRPlugin* plugin() const { return mPlugin; }
    bool hasBumperLabelsItem() const { return mHasBumperLabelsItem; }

    // ---- What each refresh reads: gathered from the live objects, or made
    // by a test.
    struct FileState {
        BRController::SelectionSummary s;
        bool standaloneOrCatalogHost = true;
        bool hasEnabledExportPresets = false;
        bool canRemoveCatalogedFolder = false;
        bool hasRootCatalogedFolders = false;
        bool groupRawPlusJpg = false;
        bool canCreatePanorama = false;
        bool canCreateHDR = false;
        bool canCreateFocusStack = false;
        bool canCreateTimelapse = false;
        bool hasTetheredCamera = false;
        bool backupAllowed = true;
        int32_t gridSelectedPhotoKeys = 0;
        bool canSendTo = false; // the source lets photos go to programs and some are selected
    };
    struct EditState {
        bool lineEditFocus = false;
        bool canUndo = false;
        bool canRedo = false;
        // The texts of the steps Undo and Redo would take (empty: none).
        QString undoText;
        QString redoText;
        bool clipboardCanPaste = false;
        bool canPaste = false;
        bool canCopy = false;
        bool canDelete = false;
        bool canRename = false;
        bool canAddSubfolder = false;
        bool canDeselect = false;
        int32_t selectedPathCount = 0;
        // Items the grid shows (-1: not known, the detail view).
        int32_t shownItemCount = -1;
        bool anyPathInExtras = false;
        bool singleLocationIsVersion = false;
        QString renameText;
    };
    struct AlbumState {
        BRViewStrategyType type = kBRViewStrategyNone;
        int32_t supportedCount = 0;
        bool temporarySmartAlbum = false;
        // The grid shows one of the catalog's smart albums (not a date one).
        bool editableSmartAlbum = false;
    };
    struct PhotoState {
        BRController::SelectionSummary s;
        int32_t selectedKeyCount = 0;
        // Photoshop documents among the photos, counted up to the first
        // photo that is not one (only "all of them or not" matters).
        int32_t photoshopCount = 0;
        int32_t type6Count = 0;
        bool autoAdvance = false;
        int32_t metadataPresetCount = 0;
        bool detailOrCompare = false;
        // The one selected photo's metadata (borrowed; null: nothing is
        // checked in the rating, label and like submenus).
        VXExploreMetadataCopy* metadata = nullptr;
    };
    struct ViewState {
        bool detail = false;
        bool compare = false;
        bool map = false;
        int32_t photoCount = 0;
        int32_t supportedCount = 0;
        bool canEnlarge = false;
        bool canShrink = false;
        bool clippingShown = false;
        bool focusMaskShown = false;
        bool filmstripExpanded = false;
        bool filterPaneEnabled = false;
        bool hasPresetBrowser = false;
        int32_t presetViewMode = 0;
        int32_t presetColumnMode = 1;
        // The search node's criteria.
        int32_t searchRating = -1;
        int32_t searchRatingComparison = -1;
        // The search has no criterion of the user's (nothing to reset).
        bool searchCriteriaEmpty = true;
        QList<int32_t> searchLikeFlags;
        QStringList searchLabels;
        bool hasSortParams = false;
        int32_t sortType = 0;
        bool sortAscending = true;
        bool sortMacStyle = false;
        bool customSortAllowed = false;
        QColor previewBackground;
        QColor hostColors[4];
    };
    struct WindowState {
        bool detail = false;
        bool bumperLabelsVisible = true;
        bool leftPanelExpanded = true;
        bool rightPanelExpanded = true;
        bool standalone = true;
        bool secondaryShown = false;
        bool secondaryFullScreen = false;
        bool canShowFullScreenPreview = false;
        bool canStartSlideshow = false;
        bool slideshowRunning = false;
        bool slideshowAvailable = true;
        int32_t slideDuration = 3;
        int32_t transition = 1;
    };
    struct HelpState {
        bool mainWindowStarted = true;
        int32_t selectedKeyCount = 0;
        bool modalOpen = false;
    };
    struct NimbrelState {
        bool signedIn = false;
    };

    FileState fileState();
    EditState editState();
    AlbumState albumState();
    PhotoState photoState();
    ViewState viewState();
    WindowState windowState();
    HelpState helpState();
    NimbrelState nimbrelState();

    void applyFileMenu(const FileState& state);
    void applyEditMenu(const EditState& state);
    void applyAlbumMenu(const AlbumState& state);
    void applyPhotoMenu(const PhotoState& state);
    void applyViewMenu(const ViewState& state);
    void applyWindowMenu(const WindowState& state);
    void applyHelpMenu(const HelpState& state);
    void applyNimbrelMenu(const NimbrelState& state);

    // The View menu's two item sets around the separator after Smaller
    // Thumbnails: the zoom items (detail, compare) and the size items.
    // Both are built into the menu, so neither check changes it as built.
    void zoomItemCheck();
    void sizeItemCheck();

    // Item 134's text while a slide show runs or not.
    void updateSlideshowText(bool running);

    // The rename text for a selection of folders and files.
    static QString renameTextFor(int32_t folders, int32_t files);

private:
    QMenu* newMenu(int32_t id, const QString& title);
    QMenu* newSubMenu(QMenu* parent, int32_t id, const QString& title);
    QAction* addItem(QMenu* menu, int32_t id, const QString& text, const QKeySequence& keys);
    // Registers under the next free identifier from 601 up.
    int32_t nextDynamicId();
    // Connects the item to a command of the table; queued commands run
    // once the menu has closed.
    void connectCommand(QAction* action, BRMenuCommand command, bool queued = false);
    // Refreshes find their items only once the menus are built; after
    // removeMenus they log this once and touch nothing.
    bool menusBuiltFor(const char* refresh) const;
    void setEnabled(int32_t id, bool on);
    void setChecked(int32_t id, bool on);
    // Why an item is off (empty: its own text, for an item that is on).
    void setToolTip(int32_t id, const QString& why);
    void setText(int32_t id, const QString& text);
    void setVisible(int32_t id, bool on);

    VXResult buildFileMenu();
    VXResult buildEditMenu();
    VXResult buildAlbumMenu();
    VXResult buildPhotoMenu();
    VXResult buildPluginServiceMenu();
    VXResult buildNimbrelMenu();
    VXResult buildViewMenu();
    VXResult buildViewSearchItems(QMenu* menu);
    VXResult buildViewSortItems(QMenu* menu);
    VXResult buildViewBackgroundItems(QMenu* menu);
    VXResult buildWindowMenu();
    VXResult buildHelpMenu();
    void addEditInActions(QMenu* menu);
    void addSendToActions(QMenu* menu);
    // The controller's selection summary and selected keys; while
    // refreshAll runs, asked once and shared by every menu.
    void selectionSummary(BRController::SelectionSummary& summary);
    QList<VXExploreKey> selectedKeys();

    BRController* mBrowseController = nullptr;
    BRPlugin* mPlugin = nullptr;
    QMap<int32_t, QMenu*> mMenus;
    QMap<int32_t, QMenu*> mSubMenus;
    QMap<int32_t, QAction*> mActions;
    QAction* mViewSizeAnchor = nullptr;
    int32_t mNextDynamicId = 600;
    // The File menu's "Send to" items (the external editors' manager's).
    QList<QPointer<QAction>> mSendToActions;
    bool mHasBumperLabelsItem = false;
    bool mRemoved = false;
    struct SelectionCache {
        bool valid = false;
        BRController::SelectionSummary summary;
        bool keysValid = false;
        QList<VXExploreKey> keys;
    } mSelectionCache;
};
