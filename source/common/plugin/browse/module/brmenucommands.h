#pragma once
// The one table through which the browse menus start their work, and the
// state questions the menus ask that no other class answers yet.
//
// Every entry names its command and runs it on the browse controller, the
// browse plug-in, the host or a service. A command whose operation the
// module does not have yet answers 1025 and logs that once; it never
// answers success. Dry-run mode (the test route's smoke tables) records the
// command without running it.
//
// GUI thread only.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/core/VXResult.h"

class BRController;
class BRMenuView;
class BRPlugin;
class QAction;

enum class BRMenuCommand : int32_t {
    // File
    NewCanvas,
    BrowseFolder,
    BrowseHome,
    BrowseDesktop,
    ImportFromDevice,
    AddCatalogedFolder,
    CopyToMyCatalogs,
    RemoveCatalogedFolder,
    ManageExtras,
    QuickExport,
    Sortelle,
    EditIn,
    OpenAsLayers,
    EditSinglePhoto,
    FireCamera,
    GroupRawPlusJpg,
    CreatePanorama,
    CreateHDR,
    CreateFocusStack,
    Timelapse,
    Export,
    ExportWithPreset,
    ExportWithPrevious,
    Print,
    RestoreData,
    BackupData,
    Exit,
    // Edit
    Undo,
    Redo,
    SelectAll,
    SelectNone,
    Deselect,
    Copy,
    Paste,
    Duplicate,
    Rename,
    Delete,
    AddSubfolder,
    Preferences,
    KeyboardShortcuts,
    // Album
    CreateAlbum,
    RenameAlbum,
    DeleteAlbum,
    RemoveFromAlbum,
    NewSmartAlbum,
    EditSmartAlbum,
    // Photo
    AutoAdvance,
    RotateCW,
    RotateCCW,
    EditCaptureDate,
    SetLocationFromGps,
    EmbedMetadata,
    ReadMetadata,
    SaveMetadataPreset,
    DeleteMetadataPreset,
    RefreshPreview,
    // View
    BiggerThumbnails,
    SmallerThumbnails,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    ZoomActualPixels,
    PresetBrowserThumbnail,
    PresetBrowserList,
    PresetBrowserColumns,
    ThumbnailViewOptions,
    EnableAdvancedSearch,
    SearchText,
    FilterRating,
    FilterRatingComparison,
    FilterLabel,
    FilterLikes,
    ResetAdvancedSearch,
    SortBy,
    SortSubfoldersFirst,
    ShowClipping,
    ShowFocusMask,
    ViewModeGrid,
    ViewModeDetail,
    ViewModeFilmstrip,
    ViewModeCompare,
    ViewModeMap,
    PreviewBackground,
    // Cloud sync
    NimbrelConfigure,
    NimbrelDeveloper,
    // Window
    Minimize,
    Maximize,
    FullScreen,
    DualModeShow,
    DualModeFullScreen,
    FullScreenPreview,
    Slideshow,
    SlideDuration,
    SlideTransition,
    ToggleFoldersPane,
    ToggleAlbumsPane,
    ToggleFilterPane,
    ToggleTetheredPane,
    ToggleRecentPane,
    ToggleInfoPane,
    ToggleMetadataPane,
    ToggleKeywordsPane,
    BumperLabels,
    LeftPanel,
    RightPanel,
    HidePanels,
    // Help
    Lernix,
    OnlineHelp,
    VideoTutorials,
    GettingStarted,
    CheckForUpdates,
    Feedback,
    HelpImprove,
    ShowLog,
    About,
    DumpESDatabase,
    DumpCloudDatabase,
    DumpCacheDatabase,
    ResolveMissingFolders,
    ResolveDuplicateFolders,
    ShowMetadata,
    DumpMetadata,
    DumpMetadataDatabase,
    CatalogMetadata,
    TestUIButtons,
    TestPresetConverter,
    Count
};

// What a command is run with: the menu view, the action that was triggered
// (its "value" property carries the item's number: a sort code, seconds, a
// colour index...) and its checked state.
struct BRMenuCommandContext {
    BRMenuView* view = nullptr;
    QAction* action = nullptr;
    bool checked = false;
};

class BRMenuCommands {
public:
    // The command's name as the smoke tables and the log show it.
    static const char* name(BRMenuCommand command);
    // Runs the command; its code (1025 when it is not built yet).
    static VXResult run(BRMenuCommand command, const BRMenuCommandContext& context);
    // Whether the command's operation exists in this build.
    static bool isBuilt(BRMenuCommand command);

    // Test route: in dry-run mode run() only records "<name>" and answers 0.
    static void setDryRun(bool on);
    static bool dryRun();
    static QStringList takeRecorded();
};

// The state questions of the menus that belong to other subsystems: each
// answers what keeps an item from offering work that cannot be done (false).
// The source's permissions and the selection's predicates are the browse
// controller's (BRController::canCopy ...), which both menus ask.
namespace BRMenuQueries {
bool canCreatePanorama(BRController* controller);
bool canCreateHDR(BRController* controller);
bool canCreateFocusStack(BRController* controller);
bool canCreateTimelapse(BRController* controller);
bool hasTetheredCamera(BRController* controller);
bool canRemoveSelectedCatalogedFolder(BRController* controller);
bool isCurrentSmartAlbumTemporary(BRController* controller);
bool hasEnabledExportPresets();
bool nimbrelAvailable();
bool nimbrelSignedIn();
bool nimbrelFullDownloadRunning();
bool mainWindowStarted();
} // namespace BRMenuQueries
