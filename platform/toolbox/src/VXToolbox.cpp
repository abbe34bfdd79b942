/*
 * Records analytics events in memory and in the trace log, keeps the updater's settings as plain
 * text, and answers updater and crash report requests with kVXErrNotSupported. Analytics and
 * updater handles are heap objects that their release functions delete. The tracking calls record
 * only between VXAnalyticsStartup and VXAnalyticsShutdown. The privacy question and the two "told"
 * flags are shared by the whole process, while the handles carry no lock.
 */
#include "vx/toolbox/VXToolbox.h"

#include <atomic>
#include <mutex>
#include <set>

#include "vx/core/VXLog.h"

// The members live for different spans: startup empties oncePerRun, shutdown empties timed, and
// events keeps growing across runs until the handle is released.
struct VXAnalytics {
    bool running = false;
    std::set<std::string> oncePerRun;
    std::set<std::string> timed;
    std::vector<std::string> events;
};

struct VXAutoUpdate {
    uintptr_t owner = 0;
    bool standalone = false;
    bool started = false;
    int32_t runs = 0;
    std::string feedServer;
    std::string downloadVersion;
    std::string lastModified;
    std::string lastPubDate;
};

namespace {

std::mutex gQuestionLock;
// Guarded by gQuestionLock. An empty function means there is nobody to ask.
VXAnalyticsPrivacyQuestion gQuestion;

std::atomic<bool> gToldUpdater{false};
std::atomic<bool> gToldCrash{false};

void notAvailableOnce(std::atomic<bool>& told, const char* what) {
    // exchange sets the flag and returns its old value in one step, so when several threads arrive
    // together exactly one sees false and logs.
    if (told.exchange(true)) return;
    VXLogWithParams(kVXLogInfo, "VXToolbox", kVXErrNotSupported, "%s is not available on this platform.",
                    what);
}

// Building a std::string from a null pointer is undefined, so optional texts pass through here and
// null becomes empty.
const char* text(const char* s) {
    return s ? s : "";
}

void record(VXAnalyticsRef a, std::string event) {
    // Log-only: the event never leaves the machine.
    VXLogWithParams(kVXLogTrace, "VXAnalytics", 0, "Analytics: %s", event.c_str());
    // Moving comes last because the log call above still reads the text. The handle must not be
    // null; callers check it first.
    a->events.push_back(std::move(event));
}

} // namespace

// ---- Analytics -------------------------------------------------------------------------------------

VXAnalyticsRef VXAnalyticsCreate() {
    return new VXAnalytics;
}

void VXAnalyticsRelease(VXAnalyticsRef analytics) {
    delete analytics;
}

VXResult VXAnalyticsStartup(VXAnalyticsRef analytics, const char* productName, int32_t productType,
                            int32_t editionType) {
    if (!analytics) return VX_LOG_EVENT(kVXErrNullObject);
    analytics->running = true;
    analytics->oncePerRun.clear();
    // Product "Demo" with type 2 and edition 1 is recorded as "startup Demo 2 1".
    record(analytics, "startup " + std::string(text(productName)) + " " + std::to_string(productType) + " " +
                          std::to_string(editionType));
    return kVXNoErr;
}

void VXAnalyticsShutdown(VXAnalyticsRef analytics) {
    if (!analytics || !analytics->running) return;
    analytics->running = false;
    // Features started but not stopped are dropped without a "stop" event, so a later stop for
    // them returns false.
    analytics->timed.clear();
    record(analytics, "shutdown");
}

bool VXAnalyticsIsRunning(VXAnalyticsRef analytics) {
    return analytics && analytics->running;
}

void VXAnalyticsTrackFeature(VXAnalyticsRef analytics, const char* feature) {
    if (!analytics || !analytics->running || !feature) return;
    record(analytics, "feature " + std::string(feature));
}

bool VXAnalyticsTrackFeatureOncePerRun(VXAnalyticsRef analytics, const char* feature) {
    if (!analytics || !analytics->running || !feature) return false;
    // insert reports false in second when the name is already in the set, so a repeat within the
    // run records nothing.
    if (!analytics->oncePerRun.insert(feature).second) return false;
    record(analytics, "feature " + std::string(feature));
    return true;
}

bool VXAnalyticsTrackFeatureStart(VXAnalyticsRef analytics, const char* feature) {
    if (!analytics || !analytics->running || !feature) return false;
    // A name can be open only once: start, start, stop gives true, false, true and records two
    // events.
    if (!analytics->timed.insert(feature).second) return false;
    record(analytics, "start " + std::string(feature));
    return true;
}

bool VXAnalyticsTrackFeatureStop(VXAnalyticsRef analytics, const char* feature) {
    if (!analytics || !analytics->running || !feature) return false;
    // erase returns how many names it removed; 0 means no matching start is open.
    if (analytics->timed.erase(feature) == 0) return false;
    record(analytics, "stop " + std::string(feature));
    return true;
}

void VXAnalyticsTrackFeatureValue(VXAnalyticsRef analytics, const char* feature, uint32_t value) {
    if (!analytics || !analytics->running || !feature) return;
    record(analytics, "value " + std::string(feature) + " " + std::to_string(value));
}

int32_t VXAnalyticsQueryUserPrivacy(VXAnalyticsRef, uintptr_t ownerWindow) {
    VXAnalyticsPrivacyQuestion question;
    {
        // The question is copied under the lock and called after it is released, so it may take
        // long or call VXAnalyticsSetPrivacyQuestion itself without deadlocking on this
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(gQuestionLock);
        question = gQuestion;
    }
    if (!question) return kVXAnalyticsPrivacyUnanswered;
    const int32_t answer = question(ownerWindow);
    // An answer outside the known range counts as unanswered, never as consent.
    if (answer < kVXAnalyticsPrivacyAllowed || answer > kVXAnalyticsPrivacyUnanswered)
        return kVXAnalyticsPrivacyUnanswered;
    return answer;
}

void VXAnalyticsSetPrivacyQuestion(VXAnalyticsPrivacyQuestion question) {
    std::lock_guard<std::mutex> lock(gQuestionLock);
    gQuestion = std::move(question);
}

std::vector<std::string> VXAnalyticsRecordedEvents(VXAnalyticsRef analytics) {
    // Returns a copy, which later events don't change. It also works after shutdown, as the list
    // is kept.
    return analytics ? analytics->events : std::vector<std::string>();
}

// ---- Automatic updates -----------------------------------------------------------------------------

VXAutoUpdateRef VXAutoUpdateCreate(uintptr_t ownerWindow, bool standalone) {
    auto* update = new VXAutoUpdate;
    update->owner = ownerWindow;
    update->standalone = standalone;
    return update;
}

void VXAutoUpdateRelease(VXAutoUpdateRef update) {
    delete update;
}

void VXAutoUpdateSetFeedServer(VXAutoUpdateRef update, const char* server) {
    // A null server clears the stored one.
    if (update) update->feedServer = text(server);
}

std::string VXAutoUpdateGetFeedServer(VXAutoUpdateRef update) {
    return update ? update->feedServer : std::string();
}

VXResult VXAutoUpdateStartup(VXAutoUpdateRef update, const char*, const char*, const char*) {
    if (!update) return VX_LOG_EVENT(kVXErrNullObject);
    notAvailableOnce(gToldUpdater, "The automatic updater");
    return kVXErrNotSupported;
}

void VXAutoUpdateShutdown(VXAutoUpdateRef update) {
    if (update) update->started = false;
}

VXResult VXAutoUpdateRun(VXAutoUpdateRef update, bool) {
    if (!update) return VX_LOG_EVENT(kVXErrNullObject);
    // Counts requests, not completed updates: the number rises although the call then reports
    // kVXErrNotSupported.
    ++update->runs;
    // Shares its flag with VXAutoUpdateStartup, so whichever is called first logs the message for
    // both.
    notAvailableOnce(gToldUpdater, "The automatic updater");
    return kVXErrNotSupported;
}

int32_t VXAutoUpdateRunCount(VXAutoUpdateRef update) {
    return update ? update->runs : 0;
}

// The three values are stored as given, without parsing. Null is stored as empty, so the getters
// can't tell it from a value never set.
void VXAutoUpdateSetDownloadVersion(VXAutoUpdateRef update, const char* value) {
    if (update) update->downloadVersion = text(value);
}
void VXAutoUpdateSetLastModifiedDateTime(VXAutoUpdateRef update, const char* value) {
    if (update) update->lastModified = text(value);
}
void VXAutoUpdateSetLastPubDate(VXAutoUpdateRef update, const char* value) {
    if (update) update->lastPubDate = text(value);
}
std::string VXAutoUpdateGetDownloadVersion(VXAutoUpdateRef update) {
    return update ? update->downloadVersion : std::string();
}
std::string VXAutoUpdateGetLastModifiedDateTime(VXAutoUpdateRef update) {
    return update ? update->lastModified : std::string();
}
std::string VXAutoUpdateGetLastPubDate(VXAutoUpdateRef update) {
    return update ? update->lastPubDate : std::string();
}

// ---- Crash reports ---------------------------------------------------------------------------------

VXResult VXCrashReportStartup(const char*) {
    // Has its own flag, so this message still appears after the updater's has been logged.
    notAvailableOnce(gToldCrash, "Crash reporting");
    return kVXErrNotSupported;
}

void VXCrashReportShutdown() {}

bool VXCrashReportDidSendCrashReport() {
    return false;
}
