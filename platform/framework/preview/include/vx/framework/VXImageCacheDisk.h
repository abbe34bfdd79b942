#pragma once
// The preview disk caches: previews of catalog photos kept as files in a
// cache folder, with a SQLite index beside the folder.
//
// - An entry is named by the photo's disk-cache primary key (PK), a preview
//   type (the size-map key: 8 thumbnail, 4 large preview, ...), a level (the
//   quality step of that preview, larger is finer) and a variant text (the
//   rendering it was made for). It carries the display profile it was made
//   in, its origin and the user references that hold it.
// - Reads ask for one level and fall back to the nearest level that exists:
//   the smallest finer one, else the finest coarser one; foundLevel tells
//   which one answered.
// - A user reference (the identifier of the photo settings a preview was
//   rendered with) pins its entry: eviction takes unreferenced entries first
//   and referenced ones only when nothing else is left. Dropping an entry's
//   last reference drops the entry, since its pixels show settings that are
//   gone.
// - With a quota, the least recently used entries go until the files fit.
// - A preview file is written whole under a new entry number, then indexed;
//   it is not flushed on its own, since a cache is remade, not restored: the
//   file and its row carry a checksum of its bytes, and a file that does not
//   match its row (cut short or zeroed by a crash, left from another entry)
//   is a miss and is made again. The rows reach the index file in batches,
//   one transaction each: once a batch is full or half a second old (on the
//   cache's writer thread, never the caller's), and before anything else
//   changes or asks the index file; sync and closing the cache write what
//   waits. Removal takes the row out before the file. A crash leaves at
//   worst files without rows (a batch not yet written: those previews are
//   made again), a row whose file is gone or does not match, or an older
//   preview of an entry whose newer one was in the batch; reads treat a
//   missing or mismatched file as a miss, and sync removes what nothing
//   names. Files of earlier builds (no checksum, flushed and renamed into
//   place) are read as before.
// - A damaged index is set aside and the cache starts empty (its preview
//   files are removed); a database that is not an image-cache index is
//   refused and left alone.
// - Before each write the free space of the cache folder is measured with
//   the free-space probe. When the volume is full the cache stops writing,
//   answers 112 to later writes and emits writeError(112) once; resumeWrites
//   lets it write again.
// - The manager keeps one cache per folder: parameters of a second owner that
//   name the same folder get the first owner's cache (and its quota).
//
// Thread safety: every operation may be called from any thread; previews are
// written from worker threads while the GUI thread reads. writeError is
// emitted on the writing thread (connect queued or automatic).

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImagingTypes.h"

struct VXImage;
struct VXProgress;
class VXExploreKey;
class VXExploreService;
class VXExploreBaseItem;

// Free bytes of the volume that holds a folder; 0 or a failure code.
using VXImageCacheFreeSpaceProbe = std::function<VXResult(const QString& folder, uint64_t* freeBytes)>;

// Where an entry's pixels came from (shown by the dump).
enum VXImageCacheOrigin : int32_t {
    kVXImageCacheOriginAny = 0,
    kVXImageCacheOriginProxy = 2,
    kVXImageCacheOriginComposite = 3,
    kVXImageCacheOriginVXLumora = 4,
    kVXImageCacheOriginNimbrel = 5,
};
const char* VXImageCacheOriginName(int32_t origin);

// The disk-cache primary key of a catalog key: the key's text, prefixed with
// its origin when that is not the local catalog.
QString VXImageCacheMakeDiskCachePK(const VXExploreKey& key);

// The parameters of one cache: its folder, index file, preview sizes and
// quota. Reference counted; shared between the owner, the cache made for it
// and the collections that name it. Thread-safe.
class VXImageCacheParams : public CBaseCore {
public:
    VXImageCacheParams() = default;

    // What build makes a cache's parameters from: the folders below are
    // <cacheRoot>/<productFolder>/<cacheName> for the previews and
    // <databaseRoot>/<productFolder>/<cacheName>.db for the index
    // (productFolder may be empty). With hasQuota the quota is
    // sizeLimitMB × 1048576; a limit of 0 or below is refused with 1005
    // before anything is created, so a cache with no room is never made.
    struct Build {
        VXQtPath cacheRoot;
        VXQtPath databaseRoot; // empty: cacheRoot
        QString productFolder;
        QString cacheName;
        QMap<int32_t, VXSize> sizeMap;
        bool hasQuota = false;
        int64_t sizeLimitMB = 0;
    };
    // Makes the parameters and creates the cache folder. 1005 for an empty
    // root or name (or a name with "/", "." or ".."), a zero or negative limit
    // under a quota; 1202 when the folder cannot be created. *out is null on
    // failure; otherwise the caller holds one reference.
    static VXResult build(const Build& build, VXImageCacheParams** out);

    void setLocation(const VXQtPath& folder);
    VXQtPath location() const;
    // The index file; empty means "<location>.db" beside the folder.
    void setDatabaseLocation(const VXQtPath& file);
    VXQtPath databaseLocation() const;
    void setSizeMap(const QMap<int32_t, VXSize>& sizes);
    QMap<int32_t, VXSize> sizeMap() const;
    // Bytes the preview files may take; 0 means no limit.
    void setQuota(uint64_t bytes);
    uint64_t quota() const;
    // The product folder and cache name that build used (a move keeps them).
    QString productFolder() const;
    QString cacheName() const;
    void setNames(const QString& productFolder, const QString& cacheName);
    // The free-space probe of the cache made for these parameters (tests
    // inject one); empty: the volume's real free space.
    void setFreeSpaceProbe(VXImageCacheFreeSpaceProbe probe);
    VXImageCacheFreeSpaceProbe freeSpaceProbe() const;
    // Free bytes that must stay on the volume after a write (default 1 MiB).
    void setMinimumFreeBytes(uint64_t bytes);
    uint64_t minimumFreeBytes() const;

protected:
    ~VXImageCacheParams() override = default;

private:
    mutable std::mutex mLock;
    VXQtPath mLocation;
    VXQtPath mDatabase;
    QMap<int32_t, VXSize> mSizeMap;
    uint64_t mQuota = 0;
    QString mProductFolder;
    QString mCacheName;
    VXImageCacheFreeSpaceProbe mProbe;
    uint64_t mMinimumFree = 1048576;
};

// What sync found and repaired.
struct VXImageCacheSyncReport {
    int32_t entries = 0;        // entries indexed after the sync
    int32_t missingFiles = 0;   // rows whose file was gone (rows removed)
    int32_t orphanFiles = 0;    // preview files without a row (removed)
    int32_t strayTempFiles = 0; // temporary files of unfinished writes (removed)
    int32_t badFiles = 0;       // files of the wrong size (entry removed)
    uint64_t bytes = 0;         // bytes of the indexed files
};

class VXImageCache : public QObject, public CBaseCore {
    Q_OBJECT
public:
    VXImageCacheParams* params() const { return mParams; } // not retained
    VXQtPath location() const;
    VXQtPath databaseLocation() const;

    // Reads an entry (or the nearest level, see above) into a new image the
    // caller releases. Nothing cached: 0 with a null image. foundLevel and
    // foundProfile may be null. 1005 for an empty PK; 1007 when the progress
    // was cancelled.
    VXResult readCopy(const QString& pk, int32_t previewType, int32_t level, const QString& variant,
                      VXProgress* progress, VXImage** image, int32_t* foundLevel, QString* foundProfile);
    // Whether an entry of exactly that level exists.
    bool exists(const QString& pk, int32_t previewType, int32_t level, const QString& variant);

    // Writes (or replaces) an entry. userRef, when not empty, holds the entry
    // (a replaced entry keeps only the new preview's reference).
    // 1005 for an empty PK or image; 112 while writes are stopped for lack of
    // space (see above); 1202 when the file cannot be written; 1007 after the
    // cache manager shut down.
    VXResult write(const QString& pk, int32_t previewType, int32_t level, const QString& variant,
                   VXImage* image, const QString& userRef = QString(), const QString& profile = QString(),
                   int32_t origin = kVXImageCacheOriginAny);

    // The same write, done later by the cache's writer thread (the image is
    // retained until then): for workers that must not wait for the disk.
    // While the queue holds more than the cache manager's write-queue size
    // (maxWriteQueueSizeKB; 0 means 64 MB) the write is done at once instead.
    // 0 when queued; the write's own failure is signalled by writeError.
    // sync and closing the cache finish what is queued.
    VXResult scheduleWrite(const QString& pk, int32_t previewType, int32_t level, const QString& variant,
                           VXImage* image, const QString& userRef = QString(),
                           const QString& profile = QString(), int32_t origin = kVXImageCacheOriginAny);
    // Waits until every scheduled write is done.
    void waitForScheduledWrites();

    // Removes every entry of a PK.
    VXResult remove(const QString& pk);
    // Drops a user reference from the entries of a PK ("*": every reference);
    // entries left without a reference are removed.
    VXResult removeUserRefs(const QString& pk, const QString& userRef);
    // Files the entries of oldPK under newPK (replacing newPK's entries).
    // 1016 when oldPK has none.
    VXResult updatePath(const QString& oldPK, const QString& newPK);
    // Files a copy of every entry of sourcePK under newPK (newPK's own
    // entries go first), for a second catalog item that shows the same
    // rendering (a photo's new version with a copy of its settings). In the
    // copies the reference sourceRef, when given, becomes newRef; the other
    // references are kept. A PK with no entries copies nothing and answers 0.
    // *copied (may be null) counts the copies. 1005 for an empty PK; 112
    // while writes are stopped or when a copy does not fit; 1202 when a file
    // cannot be written (nothing is copied then); 1007 after the cache
    // manager shut down.
    VXResult duplicate(const QString& sourcePK, const QString& newPK, const QString& sourceRef = QString(),
                       const QString& newRef = QString(), int32_t* copied = nullptr);
    // Moves the preview files to a new folder and the index beside it
    // ("<folder>.db"). The folder must not exist or be empty, and must not
    // lie inside the current one (1005). On failure or cancel (1007) the
    // cache stays where it was, whole.
    VXResult moveLocation(const VXQtPath& folder, VXProgress* progress);
    // The same to <root>/<product folder>/<cache name>: a move keeps the
    // product folder of the parameters.
    VXResult moveToCacheRoot(const VXQtPath& root, VXProgress* progress);
    // Writes the index's pending access times and repairs index and files
    // against each other (see above).
    VXResult sync(VXImageCacheSyncReport* report = nullptr);
    // Removes every entry; 1007 on cancel (what was removed stays removed).
    VXResult purge(VXProgress* progress);

    uint64_t totalSize() const;
    int32_t entryCount() const;
    // Free bytes of the cache folder by the probe.
    VXResult bytesFree(uint64_t* bytes) const;
    bool writesStopped() const { return mWritesStopped.load(); }
    // Lets a cache that stopped for lack of space write again (the next
    // full volume stops it and signals once more).
    void resumeWrites();

    // The index as text: one line a entry, for the diagnostics dump.
    QString dumpToString() const;
    // Writes dumpToString to a new file in a folder the user chose; see
    // VXImageCacheWriteDump.
    VXResult dumpToFolder(const VXQtPath& folder, const QString& fileName, VXQtPath* written) const;

    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override;

signals:
    // A write failed: 112 when the volume is full (once until resumeWrites),
    // otherwise the failure's code. An owner that tells the user about a
    // full volume tests the code (or writesStopped), and measures the space
    // with bytesFree, which asks about the cache's own folder.
    void writeError(int code);

protected:
    ~VXImageCache() override;

private:
    explicit VXImageCache(VXImageCacheParams* params);
    // Opens or creates the cache of the parameters; VXImageCacheMgr::getCacheCopy
    // is the way in (it keeps one cache per folder).
    static VXResult open(VXImageCacheParams* params, VXImageCache** out);
    struct Impl;
    struct Queue;
    VXResult openIndex();
    void writerLoop();
    // A write's rows wait for the index file (waiting: how many rows wait
    // now): tells the writer thread, starting it if need be. False when
    // there is no writer thread (the caller writes full batches itself).
    bool noteRowsWaiting(size_t waiting);
    void flushWaitingRows();
    void stopWritesForSpace();

    VXImageCacheParams* mParams = nullptr;
    std::unique_ptr<Impl> d;
    std::unique_ptr<Queue> q;
    std::atomic<bool> mWritesStopped{false};
    friend class VXImageCacheMgr;
};

// The caches one photo's previews are read from and written to. Reference
// counted; the caller of createCacheCollection releases it.
class VXImageCacheCollection : public CBaseCore {
public:
    // The caches of the given parameters (any may be null), in this order,
    // for a key. The catalog service and item are not needed by the disk side
    // and may be null. Null when the key is empty or no cache could be opened.
    static VXImageCacheCollection* createCacheCollection(VXExploreService* service,
                                                         VXImageCacheParams* secondary,
                                                         VXImageCacheParams* primary,
                                                         VXImageCacheParams* cloud, const VXExploreKey& key,
                                                         VXExploreBaseItem* item);

    QString diskCachePK() const { return mPK; }
    int32_t cacheCount() const { return static_cast<int32_t>(mCaches.size()); }
    VXImageCache* cacheAt(int32_t index) const; // not retained
    void doForEachCache(const std::function<void(VXImageCache*)>& fn) const;
    // The first cache (in order) that has the exact level answers; else the
    // nearest level any of them has, chosen as inside one cache.
    VXResult readCopy(int32_t previewType, int32_t level, const QString& variant, VXProgress* progress,
                      VXImage** image, int32_t* foundLevel, QString* foundProfile) const;

protected:
    ~VXImageCacheCollection() override;

private:
    VXImageCacheCollection() = default;
    QString mPK;
    QList<VXImageCache*> mCaches;
};

// Writes a cache dump into a folder the user chose, safely: the file gets the
// given name, or "<name> 2.<ext>", ... when that is taken; an existing file is
// never opened, let alone truncated. Folders of the application's own data
// and caches (the product data folder, the XDG cache folder, every open
// cache's folders, and `forbidden`) are refused with 5. 1016 for a missing
// folder, 1005 for a bad name, 1202 when the file cannot be written.
VXResult VXImageCacheWriteDump(const VXQtPath& folder, const QString& fileName, const QString& text,
                               VXQtPath* written, const QStringList& forbidden = QStringList());

// Syncs every open cache (the cache manager's shutdown).
VXResult VXImageCacheSyncOpenCaches();
// The folders of the open caches: preview folders, their parents and the
// index folders.
QStringList VXImageCacheOpenFolders();
