#pragma once
// The export manager: the export presets in the preset store (the hidden
// category "Export", each catalog's default preset) and the small stateless
// services the export engine and the export dialog share (placeholders of
// subfolder names and script command lines, file-name extensions, unit
// conversions, the batch folder).
//
// The static services may be called from any thread. The preset operations
// run on the GUI thread; only the creation of the category takes a lock, so
// that two callers that find it missing do not both make one.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportref.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class SXExportPhoto;
class SXExportPhotoList;
class SXExportJobData;
class SXExportResult;
class SXExportAction;
class SXTaskMgrExportJob;
class VXBackgroundTaskMgr;
class VXConfig;
class VXNDPresetCategory;
class VXPhotoLocation;
struct VXExploreMetadataProperties;
struct VXProgress;
class QIODevice;
class QWidget;

// What the export dialog is built with.
struct SXExportContext {
    int32_t photoCount = 0;
    int32_t folderCount = 0;
    int32_t volumeCount = 0;
    SXExportOwner<SXExportPhotoList> photoList;
    QStringList enabledPresetIds;
    QString lastPresetId;
    // Filled by a dialog that hands back the preset objects it edited (one
    // reference each): they run as they are, unsaved changes included;
    // otherwise the chosen identifiers are loaded from the store.
    std::vector<SXExportOwner<SXExportParams2>> chosenPresets;
};

// The records of one run, by preset (in the order the run met them).
using SXExportResults = std::map<SXExportParams2*, std::vector<SXExportResult>>;

class SXExportMgr {
public:
    // The export category in the preset store.
    static constexpr const char* kCategoryName = "Export";
    static constexpr const char* kCategoryType = "export_style";
    static constexpr const char* kPluginID = "export.styles";
    // "%1": the catalog's database identifier.
    static constexpr const char* kDefaultPresetID = "Export.Default.%1";

    // File types of the export presets.
    enum FileType : int32_t {
        kFileTypeOriginal = 0,
        kFileTypeJPEG = 2,
        kFileTypeTIFF = 3,
        kFileTypePSD = 4,
        kFileTypeJPEG2000 = 6,
        kFileTypePSB = 7,
        kFileTypePNG = 8,
        kFileTypeDNG = 9,
        kFileTypeVXPhoto = 10,
        kFileTypeHEIC = 11,
    };
    // Length units: 1 pixels, 2 inches, 3 centimetres, 4 millimetres.
    enum LengthUnit : int32_t {
        kUnitPixels = 1,
        kUnitInches = 2,
        kUnitCentimeters = 3,
        kUnitMillimeters = 4
    };
    // Resolution units: 1 pixels per inch, 2 pixels per centimetre.
    enum ResolutionUnit : int32_t { kPixelsPerInch = 1, kPixelsPerCentimeter = 2 };

    SXExportMgr() = default;
    // The application's manager.
    static SXExportMgr* instance();

    // ---- Presets in the preset store
    // The export category with a reference for the caller, made on first
    // need.
    VXResult getExportCategory(VXNDPresetCategory** category);
    // Every readable stored export preset, each listed under its stored
    // name; presets whose data cannot be read are left out.
    VXResult getExportPresets(std::vector<SXExportOwner<SXExportParams2>>* presets);
    // What an "Export with Preset" menu offers: identifier and name of every
    // stored preset, by name.
    QList<QPair<QString, QString>> exportPresetChoices();
    // One stored preset under its stored name, with a reference for the
    // caller; 0 and null when the identifier names none; 1005 for an empty
    // identifier; the reader's code (1001: not JSON) for unreadable data.
    VXResult getExportPreset(const std::string& identifier, SXExportParams2** preset);
    // Stores a preset (a new identifier for one never stored, which the
    // preset keeps and the next save reuses).
    VXResult saveExportPreset(SXExportParams2* preset, std::string* identifier);
    VXResult deletePreset(const std::string& identifier);
    // The current catalog's default preset (stored, or built from the
    // external-editing options and not saved), with a reference for the
    // caller.
    SXExportParams2* getDefaultPreset();

    // ---- Start-up
    // The background task manager that runs background jobs (borrowed).
    VXResult initialize(VXBackgroundTaskMgr* taskMgr);
    // The export log level from the diagnostics section "export_mgr", key
    // "log_level"; onLogConfigChanged is that section's change callback.
    static void readLogLevel(VXConfig* config);
    static void onLogConfigChanged(VXConfig* config);
    static int32_t exportLogLevel();
    static void setExportLogLevel(int32_t level);

    // ---- Export entry points (GUI thread)
    // Exports the photos (borrowed) with each stored preset (in the
    // background when asked), over `parent`. A destination or space check
    // that failed after warning the user falls back to the export dialog.
    // With tellWhatWasWritten a foreground run ends with a note of how many
    // files it wrote into which folder, with a button that shows them.
    VXResult exportWithPresets(const std::vector<SXExportPhoto*>& photos, const QStringList& presetIDs,
                               bool background, QWidget* parent, bool tellWhatWasWritten = false);
    // The note of a run that wrote `paths` (none: nothing is shown); true
    // when the user asked to see the files.
    static bool showWrittenNote(const QStringList& paths);
    // The same words in a notice over the main window, for a run whose
    // screen may show the new files (browse): the run says it ended and
    // where its files went without a box to close. Any thread.
    static void showWrittenNotice(const QStringList& paths);
    // "6 photos were exported to /path." (empty for no paths).
    static QString writtenText(const QStringList& paths);
    // The same for catalog locations: photos as they are, folders walked.
    VXResult exportPhotosWithPresets(const std::vector<VXPhotoLocation*>& locations,
                                     const QStringList& presetIDs, bool background, QWidget* parent);
    // The export dialog over a selection, then the export it asks for.
    VXResult showExportDialog(const VXExploreKey& currentKey, const std::vector<VXPhotoLocation*>& locations,
                              QWidget* parent);
    // The export dialog over photos a module hands in (a dialog closed
    // without export answers 0).
    VXResult exportPhotosWithDialog(const std::vector<SXExportPhoto*>& photos, QWidget* parent);
    // The presets the export dialog has enabled and the background choice;
    // false when there is none (nothing to export with).
    bool getEnabledPresets(QStringList* presetIDs, bool* background);

    // The export dialog: built with the context over `parent`, it answers 0
    // with the presets chosen (none: closed without export), 1007 when
    // cancelled. The dialog is installed by its own library; until then
    // the entry answers 1025 (logged once), never a success.
    using ExportDialog =
        std::function<VXResult(SXExportContext& context, QWidget* parent, QStringList* chosen)>;
    static void setExportDialog(ExportDialog dialog);

    // ---- The preflight: selections into export photos
    VXResult prepareExport(const std::vector<VXPhotoLocation*>& locations, SXExportContext* context);
    VXResult buildExportContext(const std::vector<VXPhotoLocation*>& locations, VXProgress* progress,
                                SXExportContext* context);
    // Photos as they are, folders walked through the catalog (depth first,
    // the folder selected last first). A failure inside a folder is logged
    // and counted in *failures; it does not fail the walk.
    VXResult discoverPhotos(const std::vector<VXPhotoLocation*>& locations, VXProgress* progress,
                            SXExportContext* context, int32_t* failures = nullptr);
    VXResult createExportPhoto(VXPhotoLocation* location, SXExportPhoto** photo);

    // ---- Job start and checks
    // Asks for a destination where a preset says so, checks every
    // destination and the free space (1115 once the user was warned), then
    // runs the job in the foreground or queues it in the background.
    VXResult startExport(SXExportJobData* job);
    VXResult askDestination(SXExportJobData* job);
    VXResult checkJob(SXExportJobData* job);
    // Photos the export decodes whole are checked from their headers as the
    // resize module checks a photo it opens (SXDocDecideMemory): one beyond
    // the machine's memory or the image limit is skipped, and the user told
    // which; above the share of the available memory the user is asked
    // first, and No skips those. Skipped photos leave the job, each with a
    // log line; kVXErrCancelled when none is left.
    VXResult checkMemory(SXExportJobData* job);
    static bool checkDestination(SXExportParams2* preset, const VXQtPath& folder, QWidget* parent);
    static bool hasEnoughSpace(SXExportParams2* preset, SXExportPhotoList* photos, int32_t logFlag,
                               QString* message);
    // Megabytes the photo takes in the preset's format (0 when unknown).
    // In megabytes (1,000,000 bytes), with their fraction; 0 when the
    // photo's size is not known.
    static double estimateFileSize(SXExportParams2* preset, SXExportPhoto* photo);
    VXResult queueBackgroundExport(SXExportJobData* job);
    // Free bytes of the volume that holds a folder (-1 when unknown); tests
    // answer it.
    using FreeSpaceProbe = std::function<int64_t(const QString& folder)>;
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    static int64_t freeBytes(const QString& folder);
    // The parent of the manager's warnings and progress.
    static QWidget* mainWindow();
    // The background jobs queued and not reported finished.
    int32_t activeJobCount();
    void onBackgroundJobDone(SXTaskMgrExportJob* job);

    // ---- Logs, report and job-level finishing actions
    // A new user log "ExportLog.txt" in a folder of its own in the
    // temporary folder, opened for writing; the caller owns it. The folder
    // lives until the run's report is closed (closeUserLog).
    static QIODevice* createUserLog();
    // The run is over and its report closed: its log folder goes, unless
    // the log was handed to a viewer (that copy goes with the leftovers at
    // the next start).
    static void closeUserLog(const VXQtPath& logPath, bool handedToViewer);
    // Removes the log folders earlier processes left (changed before this
    // process started); at start-up and before each new log. The number
    // removed.
    static int32_t pruneUserLogs();
    // The report after a run with failures or kept photos: counts and "Show
    // Log". `kept`: photos written under a free name so that a photo of the
    // run was not replaced (each named in the log). True when the log was
    // handed to a viewer.
    static bool showExportReport(int32_t succeeded, int32_t failed, const VXQtPath& logPath,
                                 int32_t kept = 0);
    // The presets' once-per-run actions after a run (reveal, ZIP, open in).
    static VXResult finishExport(SXExportJobData* job, SXExportResults& results, VXProgress* progress);
    static VXResult runJobAction(SXExportParams2* preset, SXExportAction* action,
                                 std::vector<SXExportResult>& results, SXExportJobData* job,
                                 VXProgress* progress);
    static VXResult zipResults(SXExportParams2* preset, SXExportAction* action,
                               std::vector<SXExportResult>& results, SXExportJobData* job);
    static VXResult zipFolder(const std::vector<SXExportResult>& results, VXQtPath* folder);

    // ---- Scripts and metadata templates
    // A script's command line runs only once the user confirmed it on this
    // machine (the record is this machine's, never the preset's).
    static bool isScriptConfirmed(const QString& commandLine);
    static VXResult confirmScript(const QString& commandLine);
    // A stored metadata template: found false when none has the identifier.
    static VXResult loadMetadataPreset(const QByteArray& identifier, VXExploreMetadataProperties* properties,
                                       bool* found);
    // The template's fields that say something replace the record's;
    // keywords are added.
    static void mergeMetadataTemplate(const VXExploreMetadataProperties& templ,
                                      VXExploreMetadataProperties* record);

    // ---- Stateless services
    // Replaces "%filename%", "%filepath%", "%guid%", "%size%", "%rating%",
    // "%userflag%" and "%preset%" (case-sensitive) in one pass over the
    // text: values go in as they are and are never expanded again. Always 0.
    static VXResult expandPlaceholders(SXExportPhoto* photo, SXExportParams2* preset, SXExportResult* result,
                                       QString* text);
    // The extension of a file type without the dot; empty for the original,
    // JPEG 2000 and unknown codes.
    static QString extensionForFileType(int32_t fileType);
    // A length between units at a resolution in pixels per inch; a
    // resolution of 0 or less converts nothing (the value comes back).
    static float convertLength(int32_t fromUnit, float value, int32_t toUnit, double resolution);
    static double convertResolution(int32_t fromUnit, double value, int32_t toUnit);
    // The product's per-user "Batch" folder (the application-data folder is
    // made when missing).
    static void batchFolderPath(VXQtPath* path);

private:
    // Falls back to the dialog after a failed check (1115).
    VXResult fallBackToDialog(SXExportContext& context, QWidget* parent);
    VXResult runDialog(SXExportContext& context, QWidget* parent, bool closedIsCancel);
    VXResult loadPresets(const QStringList& presetIDs, bool background,
                         std::vector<SXExportOwner<SXExportParams2>>* presets);

    std::mutex mCategoryLock;
    VXBackgroundTaskMgr* mTaskMgr = nullptr;
    int32_t mClientID = 0;
    int32_t mJobCounter = 0;
    std::mutex mJobsLock;
    std::vector<SXTaskMgrExportJob*> mJobs; // one reference each
};
