#pragma once
// The image cache's settings and its folders: where tiles are stored on
// disk, how much memory the cache and its write queue may use, and the
// sizes the application derives from the physical memory. The settings are
// process-wide and thread-safe.

#include <QString>

#include <cstdint>
#include <mutex>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

// The tile store: 0 tiles on disk below the cache folder, 1 (an older store,
// no longer offered) is read as 0.
void VXImageSetTileStoreType(int32_t type);
int32_t VXImageGetTileStoreType();
// The folder of the tile store. 1005 for an empty path, 1016 for a missing
// folder (the caller chooses and creates it, VXImageCacheChooseFolder).
VXResult VXImageSetCacheFolderPath(const VXQtPath& folder);
VXQtPath VXImageGetCacheFolderPath();
// The memory the cache may hold: an absolute amount in bytes, or a percent
// of the physical memory (0 < percent <= 100; other values are refused with
// 1005 and change nothing).
VXResult VXImageSetCacheMemAbsolute(double bytes);
VXResult VXImageSetCacheMemPercent(double percent);
uint64_t VXImageGetCacheMemBytes();

class VXImageCache;
class VXImageCacheParams;

// The image-cache manager: the write queue of tiles on their way to disk, and
// the preview disk caches (VXImageCacheDisk.h), one per folder.
class VXImageCacheMgr {
public:
    static VXImageCacheMgr* sharedInstance();
    // The cache of the parameters' folder, opened (or created) on first use;
    // the caller releases the reference. 1005 for null parameters or no
    // folder; the open's failure otherwise (logged).
    VXResult getCacheCopy(VXImageCacheParams* params, VXImageCache** cache);
    void setMaxWriteQueueSizeKB(uint64_t kilobytes);
    uint64_t maxWriteQueueSizeKB() const;
    // Syncs the open disk caches (their scheduled writes included) and
    // stops; later writes are refused with 1007.
    VXResult shutdown();
    bool isShutDown() const;

private:
    VXImageCacheMgr() = default;
    mutable std::mutex mLock;
    uint64_t mMaxWriteQueueKB = 0;
    bool mShutDown = false;
};

// The memory sizes of the caches, from the physical memory and the settings.
struct VXImageCacheSizes {
    // The base: memory × percent / 100 when percent > 0, else all of it.
    static uint64_t baseBytes(uint64_t physicalMem, double cacheMemoryPercent);
    // The write queue in KB: base × (writeQueuePercent − 10) / 100 / 1024.
    // A percent of 10 or less gives 0 (below 10 the factor is negative; it
    // is not allowed to wrap around into a huge size).
    static uint64_t writeQueueKB(uint64_t physicalMem, double cacheMemoryPercent, int32_t writeQueuePercent);
    // The detail-view document cache in bytes: actual memory × P × 0.25 /
    // 100, never below 2 GiB.
    static uint64_t detailViewCacheBytes(uint64_t actualPhysicalMem, double cacheMemoryPercent);
    // The preview memory cache in KB: base × previewPercent / 100 / 1024,
    // never below 1200000 (a negative percent counts as 0).
    static uint64_t previewMemoryCacheKB(uint64_t physicalMem, double cacheMemoryPercent,
                                         int32_t previewPercent);
    // The RAM budget of the decoded previews in KB, whatever the settings
    // above allow: 15 % of physical memory, at most 384 MiB (at least
    // 64 MiB). The grid needs far less: its thumbnails are made for the
    // cells (256 to 854 pixels a side), and the cells in view and a few
    // screens either side are what it draws; the rest is a warm cache that
    // must not crowd out the documents a module opens. With the cap a
    // folder of 1,000 photos scrolled through end to end keeps the whole
    // process under 800 MB on any machine.
    static uint64_t previewRamBudgetKB(uint64_t physicalMem);
    // The export cache limit: BrowseDiskCacheSize × 0.1, truncated, never
    // negative.
    static int64_t exportCacheLimit(int64_t browseDiskCacheSize);

    static constexpr uint64_t kDetailViewFloor = 2147483648ull;
    static constexpr uint64_t kPreviewFloorKB = 1200000ull;
    static constexpr uint64_t kPreviewBudgetCapKB = 393216ull;  // 384 MiB
    static constexpr uint64_t kPreviewBudgetFloorKB = 65536ull; // 64 MiB
    static constexpr uint64_t kPreviewBudgetPercent = 15;
};

// The checks of a cache folder.
struct VXCacheFolderCheck {
    static constexpr uint64_t kMinimumFreeBytes = 2147483648ull; // 2 GiB
    enum Verdict {
        kUsable = 0,
        kNoPath,         // no folder was configured
        kMissing,        // the folder does not exist
        kNotWritable,    // a file cannot be made in it
        kTooLittleSpace, // less than the minimum free
        kNoSpaceInfo,    // the free space cannot be read
    };
    // Free bytes of the file system that holds a path (statvfs, the space an
    // unprivileged user may use). 1016 for a missing path, 1201 when the
    // system refuses to tell.
    static VXResult bytesFree(const VXQtPath& path, uint64_t* bytes);
    // True when a file can really be created in the folder (a probe file is
    // made and removed; permission bits alone do not say it).
    static bool canWrite(const VXQtPath& folder);
    // The verdict for a configured folder.
    static Verdict check(const VXQtPath& folder, uint64_t minimumFree = kMinimumFreeBytes);
    static const char* verdictText(Verdict verdict);
};

// Chooses the image-cache folder: "<displayName> Cache" below the configured
// folder when that passes the checks, otherwise below the default base; never
// the chosen folder itself, since the tile store in it is wiped at every
// start. The folder is created when missing. usedConfigured tells which was
// taken and verdict why the configured one was not. 1005 for an empty base or
// display name; the creation's code (1202) when the folder cannot be made, with
// folder naming the one that could not be.
VXResult VXImageCacheChooseFolder(const VXQtPath& configured, const VXQtPath& defaultBase,
                                  const QString& displayName, VXQtPath* folder, bool* usedConfigured,
                                  VXCacheFolderCheck::Verdict* verdict,
                                  uint64_t minimumFree = VXCacheFolderCheck::kMinimumFreeBytes);

// Wipes the tile store: deletes every file below the folder (the folder and
// its sub-folders stay, emptied; the store makes what it needs). removed
// counts the files deleted; failed those that could not be. Symbolic links
// are removed as links, never followed. 1016 for a missing folder.
VXResult VXImageCacheWipeTileStore(const VXQtPath& folder, int32_t* removed, int32_t* failed = nullptr);
