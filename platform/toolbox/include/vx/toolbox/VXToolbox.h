#pragma once
// The maker's toolbox library: usage analytics, the automatic updater and
// crash reporting. None of the maker's services behind them exist for this
// platform, so this is a log-only stand-in:
//  - analytics records what it is told in memory and writes one log line
//    per event; nothing leaves the machine;
//  - the updater keeps its feed values but cannot query a feed: startup and
//    run answer 1025 ("not available") and log it once;
//  - crash reporting is not available; no report is ever sent.
// The privacy question has no window of its own here: an application may
// install one (VXAnalyticsSetPrivacyQuestion); without it the answer is 2
// ("not answered").
//
// Handles are made on the GUI thread and used there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

struct VXAnalytics;
using VXAnalyticsRef = VXAnalytics*;
struct VXAutoUpdate;
using VXAutoUpdateRef = VXAutoUpdate*;

// ---- Analytics -------------------------------------------------------------------------------------

// The user's answers to the privacy question.
enum : int32_t {
    kVXAnalyticsPrivacyAllowed = 0,
    kVXAnalyticsPrivacyDeclined = 1,
    kVXAnalyticsPrivacyUnanswered = 2
};

// Features recorded at launch and by the toolbox services.
constexpr const char* kVXAnalyticsStandaloneLaunched = "StandaloneLaunched";
constexpr const char* kVXAnalyticsPhotoshopLaunched = "PhotoshopLaunched";
constexpr const char* kVXAnalyticsLightroomLaunched = "LightroomLaunched";
constexpr const char* kVXAnalyticsPhotosLaunched = "PhotosLaunched";
constexpr const char* kVXAnalyticsAffinityPhotoLaunched = "AffinityPhotoLaunched";
constexpr const char* kVXAnalyticsCorelPaintLaunched = "CorelPaintLaunched";
constexpr const char* kVXAnalyticsCaptureOneLaunched = "CaptureOneLaunched";
constexpr const char* kVXAnalyticsInvalidLaunched = "InvalidLaunched";
constexpr const char* kVXAnalyticsCrashReportDidSendCrashReport = "CrashReportDidSendCrashReport";
// Documents opened and saved (their file suffix is appended), and the sizes
// of the documents opened.
constexpr const char* kVXAnalyticsDocumentsOpened = "DocumentsOpened";
constexpr const char* kVXAnalyticsDocumentsSaved = "DocumentsSaved";
constexpr const char* kVXAnalyticsDocumentSizesOpened = "DocumentSizesOpened";
// A folder was made a cataloged folder in browse.
constexpr const char* kVXAnalyticsBrowseAddCatalogedFolder = "BrowseAddCatalogedFolder";
// The copy-to-catalog dialog was opened, and accepted.
constexpr const char* kVXAnalyticsBrowseOpenAddToCatalog = "BrowseOpenAddToCatalog";
constexpr const char* kVXAnalyticsBrowseRunAddToCatalog = "BrowseRunAddToCatalog";
// Cloud sync (publishing, storage set-up, browsing published items).
constexpr const char* kVXAnalyticsVarnelSyncPublishFolder = "VarnelSyncPublishFolder";
constexpr const char* kVXAnalyticsVarnelSyncPublishAlbum = "VarnelSyncPublishAlbum";
constexpr const char* kVXAnalyticsVarnelSyncStorageGDrive = "VarnelSyncStorageGDrive";
constexpr const char* kVXAnalyticsVarnelSyncStorageDropbox = "VarnelSyncStorageDropbox";
constexpr const char* kVXAnalyticsVarnelSyncBrowseFolder = "VarnelSyncBrowseFolder";
constexpr const char* kVXAnalyticsVarnelSyncBrowseAlbum = "VarnelSyncBrowseAlbum";

// The focus stack and the panorama: their dialog opened, a merge (with the
// number of photos merged, %d) and its time, and a failure (%d the code of
// a focus stack's, %s the panorama's reason: half size "Proxy", full size
// not).
// The HDR merge: its dialog opened, a saved merge (with the number of
// brackets merged, %d) and its time, and a failure (%d its code).
constexpr const char* kVXAnalyticsHDROpen = "HDROpen";
constexpr const char* kVXAnalyticsHDRMerge = "HDRMerge";
constexpr const char* kVXAnalyticsHDRMergeCountFormat = "HDRMergeCount_%d";
constexpr const char* kVXAnalyticsHDRMergeTime = "HDRMergeTime";
constexpr const char* kVXAnalyticsHDRErrorFormat = "HDRError_%d";
constexpr const char* kVXAnalyticsFocusStackOpen = "FocusStackOpen";
constexpr const char* kVXAnalyticsFocusStackMerge = "FocusStackMerge";
constexpr const char* kVXAnalyticsFocusStackMergeCountFormat = "FocusStackMergeCount_%d";
constexpr const char* kVXAnalyticsFocusStackMergeTime = "FocusStackMergeTime";
constexpr const char* kVXAnalyticsFocusStackErrorFormat = "FocusStackError_%d";
constexpr const char* kVXAnalyticsPanoOpen = "PanoOpen";
constexpr const char* kVXAnalyticsPanoMerge = "PanoMerge";
constexpr const char* kVXAnalyticsPanoCountFormat = "PanoCount_%d";
constexpr const char* kVXAnalyticsPanoMergeTime = "PanoMergeTime";
constexpr const char* kVXAnalyticsPanoProxyErrorFormat = "PanoProxyError_%s";
constexpr const char* kVXAnalyticsPanoErrorFormat = "PanoError_%s";

VXAnalyticsRef VXAnalyticsCreate();
void VXAnalyticsRelease(VXAnalyticsRef analytics);
VXResult VXAnalyticsStartup(VXAnalyticsRef analytics, const char* productName, int32_t productType,
                            int32_t editionType);
void VXAnalyticsShutdown(VXAnalyticsRef analytics);
bool VXAnalyticsIsRunning(VXAnalyticsRef analytics);
void VXAnalyticsTrackFeature(VXAnalyticsRef analytics, const char* feature);
// True the first time a feature is recorded in this run, false after.
bool VXAnalyticsTrackFeatureOncePerRun(VXAnalyticsRef analytics, const char* feature);
// Timed features: start answers false when the feature is already running,
// stop when it is not.
bool VXAnalyticsTrackFeatureStart(VXAnalyticsRef analytics, const char* feature);
bool VXAnalyticsTrackFeatureStop(VXAnalyticsRef analytics, const char* feature);
void VXAnalyticsTrackFeatureValue(VXAnalyticsRef analytics, const char* feature, uint32_t value);
// Asks the user whether usage may be recorded; answers one of the privacy
// values above.
int32_t VXAnalyticsQueryUserPrivacy(VXAnalyticsRef analytics, uintptr_t ownerWindow);
using VXAnalyticsPrivacyQuestion = std::function<int32_t(uintptr_t ownerWindow)>;
void VXAnalyticsSetPrivacyQuestion(VXAnalyticsPrivacyQuestion question); // empty removes it
// What was recorded, one entry per event ("feature <name>", "value <name>
// <n>", "start <name>", "stop <name>"), for tests and diagnostics.
std::vector<std::string> VXAnalyticsRecordedEvents(VXAnalyticsRef analytics);

// ---- Automatic updates -----------------------------------------------------------------------------

VXAutoUpdateRef VXAutoUpdateCreate(uintptr_t ownerWindow, bool standalone);
void VXAutoUpdateRelease(VXAutoUpdateRef update);
void VXAutoUpdateSetFeedServer(VXAutoUpdateRef update, const char* server);
std::string VXAutoUpdateGetFeedServer(VXAutoUpdateRef update);
VXResult VXAutoUpdateStartup(VXAutoUpdateRef update, const char* productName, const char* editionName,
                             const char* buildString);
void VXAutoUpdateShutdown(VXAutoUpdateRef update);
// Queries the feed (interactive: with the updater's own dialogs). 1025.
VXResult VXAutoUpdateRun(VXAutoUpdateRef update, bool interactive);
// How many times a run was asked for (tests).
int32_t VXAutoUpdateRunCount(VXAutoUpdateRef update);
// The updater's memory of the last feed it saw; empty means "none".
void VXAutoUpdateSetDownloadVersion(VXAutoUpdateRef update, const char* value);
void VXAutoUpdateSetLastModifiedDateTime(VXAutoUpdateRef update, const char* value);
void VXAutoUpdateSetLastPubDate(VXAutoUpdateRef update, const char* value);
std::string VXAutoUpdateGetDownloadVersion(VXAutoUpdateRef update);
std::string VXAutoUpdateGetLastModifiedDateTime(VXAutoUpdateRef update);
std::string VXAutoUpdateGetLastPubDate(VXAutoUpdateRef update);

// ---- Crash reports ---------------------------------------------------------------------------------

VXResult VXCrashReportStartup(const char* productName);
void VXCrashReportShutdown();
bool VXCrashReportDidSendCrashReport();
