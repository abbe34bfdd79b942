#pragma once
// The catalog's state for the folder tree: the running folder syncs' scan
// progress, the pause counters of the watchers and the cataloger, and the
// cataloger's queue of files to catalogue. Private to the catalog.

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "vx/framework/VXExploreService.h"

struct VXExploreService::BrowseState {
    mutable std::mutex lock;
    // Running syncs by cleaned folder path: percent done (0..99). A folder
    // synced twice at once keeps one entry with the count of its runs.
    struct Scan {
        int32_t percent = 0;
        int32_t runs = 0;
        // The listeners hear of the run (start, steps, end) and the percent
        // they heard last.
        bool announced = false;
        int32_t posted = 0;
    };
    QHash<QString, Scan> scans;
    int32_t watchersPaused = 0;
    int32_t catalogerPaused = 0;
    // Every volume root seen mounted (for isVolumeOnline).
    QSet<QString> volumesEverSeen;
    // The cataloger: one thread, started with the first queued file.
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<QString> files;
    // Queued with kVXExploreCatalogReread: a photo the catalog has already
    // is read again from its file.
    QSet<QString> rereads;
    // Of those, the files read again even when they are unchanged.
    QSet<QString> forced;
    // Of the rereads, those whose sidecar is rewritten afterwards.
    QSet<QString> sidecars;
    // Photos catalogued without their file's metadata (GUID, path), read
    // once no file waits, a slice at a time; the GUIDs queued.
    std::deque<QPair<QString, QString>> metadataLater;
    QSet<QString> metadataLaterGuids;
    // The queued files and metadata reads, and those done.
    uint64_t queued = 0;
    uint64_t done = 0;
    bool stop = false;
    std::thread worker;
};

// Records a folder's sync as running for getWatchedFolderScanProgress from
// construction to destruction. An announced run also tells the listeners
// (the key's kVXExploreChangeCataloging* records): its start, a step each time the
// percent has moved on by kStep, and its end from the destructor, so a run
// that fails or is cancelled ends all the same. Runs of one folder that
// overlap are one run to the listeners.
class ScanProgressScope {
public:
    static constexpr int32_t kStep = 5;

    ScanProgressScope(VXExploreService& service, const QString& folder, const VXExploreKey& key,
                      bool announce);
    ~ScanProgressScope();
    ScanProgressScope(const ScanProgressScope&) = delete;
    ScanProgressScope& operator=(const ScanProgressScope&) = delete;
    void set(int32_t percent);

private:
    void post(int32_t type, double progress) const;

    VXExploreService& mService;
    VXExploreService::BrowseState& mState;
    QString mFolder;
    VXExploreKey mKey;
};
