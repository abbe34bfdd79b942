#pragma once
// How long each photo of a browse grid takes to appear: from the moment the
// grid first lays its key out, through the preview service's deliveries and
// the browser cache's resizes, to the first paint with an image. Kept in
// memory while the diagnostics switch "grid_controller_latency_monitor" of
// group "browse" is on, and written as a CSV file
// ("GridLatency_<month>_<day>_<hour>_<minute>.csv") when the grid's owner
// shuts down.
//
// Any thread (layout, preview delivery, painting, teardown): every
// operation holds the monitor's mutex for its whole duration.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXConfig;

// One key's measurement. Times are milliseconds since 1970-01-01 UTC, 0 for
// a stage that did not happen; total is end - start.
struct BRGridLatencyRecord {
    VXExploreKey key;
    int64_t start = 0;
    int64_t end = 0;
    int64_t firstPaint = 0;
    int64_t thumbPS = 0;
    int64_t thumbResize = 0;
    int64_t magicPS = 0;
    int64_t magicResize = 0;
    int64_t proxyPS = 0;
    int64_t proxyResize = 0;
    int64_t total = 0;
};

// What the grid's diagnostics switches ask for.
struct BRGridDebugOptions {
    bool logging = false;        // the grid's logging (and the engine's at level 3)
    bool latencyMonitor = false; // a latency monitor for the grid
};

class BRGridLatencyMonitor {
public:
    // Stage types and kinds of markStage.
    enum Type : int32_t { kTypeUnspecified = 0, kTypeThumbnail = 1, kTypeMagic = 2, kTypeProxy = 3 };
    enum Kind : int32_t { kKindFirstPaint = 0, kKindDelivered = 1, kKindResized = 2 };
    // Preview-service job flags that name the kind of a delivered preview.
    static constexpr int32_t kJobFlagThumbnail = 0x8;
    static constexpr int32_t kJobFlagMagic = 0x4;
    static constexpr int32_t kJobFlagProxy = 0x200;

    static constexpr const char* kHeader =
        "Start Time,Path,Total (ms),First Paint,Thumb PS,Thumb Resize,Magic PS,Magic Resize,Proxy PS,Proxy "
        "Resize";

    using Clock = std::function<int64_t()>;
    using PathForKey = std::function<QString(const VXExploreKey&)>;

    BRGridLatencyMonitor();

    // Opens a record for the key unless it has one (start = now).
    void startKey(const VXExploreKey& key);
    // Stamps a stage on the key's open record; nothing without one.
    void markStage(const VXExploreKey& key, int32_t type, int32_t kind);
    // The delivery stage of a preview job by its flags (thumbnail, else
    // proxy, else medium); other jobs mark nothing.
    void markDelivered(const VXExploreKey& key, int32_t jobFlags);
    // Closes the key's open record and keeps a copy among the finished ones.
    void finishKey(const VXExploreKey& key);

    // Writes the finished records, by start time, to the file (replaced
    // when it exists). 1003 when it cannot be written (nothing is then left
    // in its place); 0 otherwise. The records stay in memory.
    VXResult writeCsv(const QString& path);

    int32_t openCount() const;
    QList<BRGridLatencyRecord> finishedRecords() const;

    // Tests and tools: the clock (ms since the epoch) and the paths of keys
    // (default: the catalog service's path; empty when it has none).
    void setClock(Clock clock);
    void setPathForKey(PathForKey pathForKey);

    // The file name for a local time: "GridLatency_3_3_9_5.csv" at 9:05 on
    // 3 March (no leading zeros), and its place in a folder.
    static QString fileNameFor(const QDateTime& localTime);
    static QString filePathIn(const QString& folder, const QDateTime& localTime);
    // A field as CSV needs it: quoted (with quotes doubled) when it holds a
    // comma, a quote, a line break or leading or trailing blanks.
    static QString csvField(const QString& text);

    // The switches of group "browse": "grid_cache_logging" and then
    // "grid_controller_logging" (the second decides when it is set), and
    // "grid_controller_latency_monitor". A null configuration: all off.
    static BRGridDebugOptions readDebugOptions(const VXConfig* config);
    // Applies the latency switch to a grid's monitor: on makes a new, empty
    // monitor, hands it to the model and only then frees the earlier one;
    // off clears the model's reference first and then frees the monitor.
    static void applyLatencySwitch(bool on, std::unique_ptr<BRGridLatencyMonitor>* monitor,
                                   const std::function<void(BRGridLatencyMonitor*)>& setModelMonitor);

private:
    int64_t now() const;

    mutable QMutex mMutex;
    QMap<VXExploreKey, BRGridLatencyRecord> mOpenRecords;
    QList<BRGridLatencyRecord> mFinishedRecords;
    Clock mClock;
    PathForKey mPathForKey;
};
