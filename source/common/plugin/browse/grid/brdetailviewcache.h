#pragma once
// The documents the browse views have already loaded for display, so that
// going back to a photo in the detail view, the compare view or the print
// preview does not load it again. One entry per photo (its catalog key): the
// loaded document, the stack-document controller built over it (when a view
// built one) and a few facts about the preview the document holds.
//
// The cache is bounded by a budget in MiB: every insertion trims it back to
// the budget by dropping the entries stored longest ago (a full-size entry
// weighs 500, any other 300). A clear timer empties it (all but the entries
// marked not releasable) some time after the views that use it were left.
//
// Loads complete on other threads and insert from there; the GUI thread
// reads. Every access to the entries goes through one read-write lock, the
// innermost lock of the browse views; no operation calls another while it
// holds it. Lookups hand out an extra retain (document) or reference
// (controller) that the caller releases.

#include <QObject>
#include <QReadWriteLock>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <map>

#include "vx/core/CBaseCore.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"

class VXCoreStackDocCtrlr;

// What a cached document holds.
enum BRDetailViewPreviewKind : int32_t {
    kPreviewKindNone = 0,    // not given (the compare view's fit-size previews)
    kEmbeddedJpeg = 2,       // a raw photo's embedded JPEG
    kRawProxy = 3,           // a raw proxy
    kDownsizedComposite = 4, // a downsized composite of a non-raw photo
    kFullSize = 5,           // full resolution
};

struct BRDetailViewCacheEntry {
    int32_t sequence = 0;                           // larger: stored later
    VXDocRef document = nullptr;                    // one retain held by the cache
    VXCoreStackDocCtrlr* stackController = nullptr; // one reference held by the cache
    bool fullSize = false;                          // decides the weight
    bool settingsBurned = false;                    // the edit settings are applied
    int32_t previewKind = kPreviewKindNone;
    bool displayProfileApplied = false;
    bool releasable = true; // the clear pass may drop it
    int32_t serial = 0;     // the preview request that produced the document
};

class BRDetailViewCache : public QObject, public CBaseCore {
    Q_OBJECT
public:
    static constexpr int32_t kClearIntervalMs = 15000;
    static constexpr int32_t kFullSizeWeight = 500;
    static constexpr int32_t kOtherWeight = 300;

    // A private cache (one reference for its creator). Create it on the
    // thread whose event loop runs its clear timer.
    BRDetailViewCache();

    // The process-wide cache: created on the first call (on the
    // application's thread's side) and never released.
    static BRDetailViewCache* sharedInstance();

    // The budget: byte count / 1048576, truncated, in MiB. Negative counts
    // give 0; counts beyond the 32-bit MiB range are held at its top.
    void setCapacity(int64_t bytes);
    int32_t capacity() const { return mCapacity.load(); }

    // Stores or updates the photo's entry, then trims to the budget keeping
    // this photo. With neither a document nor a controller the entry is not
    // touched (the budget pass still runs). An updated entry keeps its
    // releasable mark.
    void insert(const VXExploreKey& key, VXDocRef document, bool settingsBurned, int32_t previewKind,
                int32_t serial, VXCoreStackDocCtrlr* stackController, bool fullSize,
                bool displayProfileApplied);
    // insert with the kind kFullSize when fullSize is set and none
    // otherwise, the display profile not applied.
    void store(const VXExploreKey& key, VXDocRef document, bool settingsBurned, int32_t serial,
               VXCoreStackDocCtrlr* stackController, bool fullSize);

    // settingsBurned is set to false first. When the photo is cached, the
    // other outputs are filled (document retained and controller referenced
    // for the caller); otherwise they stay as the caller set them and
    // fullSize is false. fullSize means the kind is kFullSize.
    void lookup(const VXExploreKey& key, VXDocRef& document, bool& settingsBurned, int32_t& serial,
                VXCoreStackDocCtrlr*& stackController, bool& fullSize) const;
    // As lookup, with every fact of the entry; an absent photo leaves all
    // outputs but settingsBurned untouched.
    void lookupEntry(const VXExploreKey& key, VXDocRef& document, bool& settingsBurned, int32_t& serial,
                     VXCoreStackDocCtrlr*& stackController, int32_t& previewKind,
                     bool& displayProfileApplied) const;
    // Whether an entry exists (it may hold neither document nor controller).
    bool contains(const VXExploreKey& key) const;
    // kind := 0, or the entry's kind when present (true).
    bool previewKind(const VXExploreKey& key, int32_t& kind) const;
    // fullSize := false, or whether the entry's kind is kFullSize (true).
    bool isFullSize(const VXExploreKey& key, bool& fullSize) const;
    int32_t count() const;

    // Drops the photo's entry, releasing what it holds.
    void remove(const VXExploreKey& key);
    // Releases the photo's controller; the document stays.
    void releaseDocController(const VXExploreKey& key);
    // Marks whether the clear pass may drop the photo's entry, creating an
    // empty one (stored never, so first to go in a budget pass) when absent.
    void setReleasable(const VXExploreKey& key, bool releasable);
    // The clear pass: drops every releasable entry.
    void reduce();
    // The budget pass: drops the least recently stored entries until the
    // total weight fits the capacity, never the given photo's entry.
    void trim(const VXExploreKey& keep);

    // Arms the clear timer (restarting the full interval); the cache's
    // thread only.
    void startClearTimer();
    // Disarms it at once (a timeout already under way clears nothing); the
    // timer itself stops on the cache's thread. Any thread.
    void cancelClearTimer();
    bool clearPending() const { return mPendingClear.load(); }
    bool clearTimerActive() const { return mClearTimer->isActive(); }

signals:
    void cancelClearTimerSignal();

public slots:
    void onCancelClearTimer();

protected:
    // Releases every entry, the ones marked not releasable too.
    ~BRDetailViewCache() override;

private slots:
    void onClearTimeout();

private:
    const int32_t mClearInterval = kClearIntervalMs;
    mutable QReadWriteLock mLock{QReadWriteLock::NonRecursive};
    std::map<VXExploreKey, BRDetailViewCacheEntry> mEntries;
    QTimer* mClearTimer = nullptr;
    std::atomic<int32_t> mCapacity{0};
    volatile int32_t mSequence = 0; // bumped with VXUtilsAtomicIncrement32
    std::atomic<bool> mPendingClear{true};
};
