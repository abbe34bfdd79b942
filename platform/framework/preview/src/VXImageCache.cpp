/*
 * Holds the process-wide settings of the image cache, works out how much memory each cache may
 * take, and finds and prepares the folder on disk. The settings are file-level values behind one
 * lock; the write queue size and the shutdown flag belong to the shared manager and its own lock.
 * The size functions keep no state: they turn physical memory and percentages into bytes or
 * kilobytes, with floors where a cache needs a minimum. Choosing a folder runs the folder checks
 * on the configured place, falls back to the default one, and creates a subfolder for the cache,
 * whose files the wipe function can then delete.
 */
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"

namespace {

// Guards the three values below; each is read and written only while it is held.
std::mutex sLock;
int32_t sTileStoreType = 0;
VXQtPath sCacheFolder;
// Set either as an absolute size or as a percentage of memory; the last call wins. It is 0 until
// one of them succeeds.
uint64_t sCacheMemBytes = 0;

} // namespace

void VXImageSetTileStoreType(int32_t type) {
    std::lock_guard<std::mutex> lock(sLock);
    // The older store (1) is no longer offered; it reads as the tile store.
    sTileStoreType = type == 1 ? 0 : type;
}

int32_t VXImageGetTileStoreType() {
    std::lock_guard<std::mutex> lock(sLock);
    return sTileStoreType;
}

// A refused folder leaves the earlier setting in place. The disk is asked before the lock is
// taken, so a slow volume does not block the other settings.
VXResult VXImageSetCacheFolderPath(const VXQtPath& folder) {
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) {
        VXLogWithParams(kVXLogError, "VXImageCache", kVXErrNotFound, "The cache folder %s does not exist.",
                        qPrintable(folder.toString()));
        return kVXErrNotFound;
    }
    std::lock_guard<std::mutex> lock(sLock);
    sCacheFolder = VXQtPath(folder.toString(), true);
    return kVXNoErr;
}

VXQtPath VXImageGetCacheFolderPath() {
    std::lock_guard<std::mutex> lock(sLock);
    return sCacheFolder;
}

VXResult VXImageSetCacheMemAbsolute(double bytes) {
    // Written as a negated comparison so that NaN is refused too. The upper bound lies just below
    // 2^64 (about 1.845e19), beyond which the conversion to an unsigned 64-bit value is undefined.
    if (!(bytes > 0) || !std::isfinite(bytes) || bytes >= 1.8e19)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(sLock);
    sCacheMemBytes = static_cast<uint64_t>(bytes);
    return kVXNoErr;
}

VXResult VXImageSetCacheMemPercent(double percent) {
    // The negated comparison also refuses NaN. A percentage of 25 on a machine with 16 GiB stores
    // 4 GiB.
    if (!(percent > 0) || percent > 100) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const uint64_t mem = VXProcessGetPhysicalMem();
    std::lock_guard<std::mutex> lock(sLock);
    sCacheMemBytes = static_cast<uint64_t>(static_cast<double>(mem) * percent / 100.0);
    return kVXNoErr;
}

uint64_t VXImageGetCacheMemBytes() {
    std::lock_guard<std::mutex> lock(sLock);
    return sCacheMemBytes;
}

// ---------------------------------------------------------------- cache manager

VXImageCacheMgr* VXImageCacheMgr::sharedInstance() {
    static VXImageCacheMgr* shared = new VXImageCacheMgr();
    return shared;
}

void VXImageCacheMgr::setMaxWriteQueueSizeKB(uint64_t kilobytes) {
    std::lock_guard<std::mutex> lock(mLock);
    mMaxWriteQueueKB = kilobytes;
}

uint64_t VXImageCacheMgr::maxWriteQueueSizeKB() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mMaxWriteQueueKB;
}

// The lock is taken only after the sync, so isShutDown can still be answered while previews are
// being written. The flag is set even when the sync failed; its code is returned to the caller.
VXResult VXImageCacheMgr::shutdown() {
    // The scheduled previews are written first; only then are writes refused.
    const VXResult synced = VXImageCacheSyncOpenCaches();
    std::lock_guard<std::mutex> lock(mLock);
    mShutDown = true;
    return synced;
}

bool VXImageCacheMgr::isShutDown() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mShutDown;
}

// ---------------------------------------------------------------- sizes

uint64_t VXImageCacheSizes::baseBytes(uint64_t physicalMem, double cacheMemoryPercent) {
    // A percentage of 0 or less means no share is configured, and the whole physical memory is the
    // base. With 16 GiB, 50 gives 8 GiB and 0 gives 16 GiB.
    if (cacheMemoryPercent > 0)
        return static_cast<uint64_t>(static_cast<double>(physicalMem) * (cacheMemoryPercent / 100.0));
    return physicalMem;
}

uint64_t VXImageCacheSizes::writeQueueKB(uint64_t physicalMem, double cacheMemoryPercent,
                                         int32_t writeQueuePercent) {
    // Below 10 percent the factor turns negative; converted to an unsigned
    // size it would wrap around to an enormous queue. No queue instead.
    if (writeQueuePercent <= 10) return 0;
    const float base = static_cast<float>(baseBytes(physicalMem, cacheMemoryPercent));
    // The first 10 points of the percentage do not count. With 16 GiB, no memory share and 35
    // percent, the factor is 0.25 and the queue 4194304 KB (4 GiB).
    const float factor = static_cast<float>(writeQueuePercent - 10) / 100.0f;
    const float kb = base * factor * (1.0f / 1024.0f);
    return kb > 0 ? static_cast<uint64_t>(kb) : 0;
}

// Takes a quarter of the cache's share: 40 percent of 16 GiB becomes 10 percent, 1717986918 bytes
// before the floor is applied. Unlike in baseBytes, a percentage of 0 does not mean all memory
// here; it gives the floor.
uint64_t VXImageCacheSizes::detailViewCacheBytes(uint64_t actualPhysicalMem, double cacheMemoryPercent) {
    double bytes = static_cast<double>(actualPhysicalMem) * (cacheMemoryPercent * 0.25 / 100.0);
    uint64_t size = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    return size < kDetailViewFloor ? kDetailViewFloor : size;
}

// The result is in kilobytes and, unlike the write queue, nothing is taken off the percentage: 25
// percent of 16 GiB is 4194304 KB. A negative percentage counts as 0 and ends at the floor.
uint64_t VXImageCacheSizes::previewMemoryCacheKB(uint64_t physicalMem, double cacheMemoryPercent,
                                                 int32_t previewPercent) {
    const float base = static_cast<float>(baseBytes(physicalMem, cacheMemoryPercent));
    const float percent = previewPercent < 0 ? 0.0f : static_cast<float>(previewPercent);
    const float kb = base * (percent / 100.0f) * (1.0f / 1024.0f);
    const uint64_t size = kb > 0 ? static_cast<uint64_t>(kb) : 0;
    return size < kPreviewFloorKB ? kPreviewFloorKB : size;
}

uint64_t VXImageCacheSizes::previewRamBudgetKB(uint64_t physicalMem) {
    // Whole-number arithmetic that divides first: 16 GiB is 16777216 KB, so one percent counts as
    // 167772 KB and the remainder is dropped. The cap is applied before the floor.
    const uint64_t share = physicalMem / 1024 / 100 * kPreviewBudgetPercent;
    return std::max(kPreviewBudgetFloorKB, std::min(kPreviewBudgetCapKB, share));
}

int64_t VXImageCacheSizes::exportCacheLimit(int64_t browseDiskCacheSize) {
    // The factor is the float nearest to 0.1, widened to double, so the result is slightly above a
    // tenth: 10000000000 gives 1000000014. A plain double 0.1 would give other limits.
    const double limit = static_cast<double>(browseDiskCacheSize) * static_cast<double>(0.1f);
    return limit > 0 ? static_cast<int64_t>(limit) : 0;
}

// ---------------------------------------------------------------- folder checks

VXResult VXCacheFolderCheck::bytesFree(const VXQtPath& path, uint64_t* bytes) {
    if (!bytes) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *bytes = 0;
    if (path.isEmpty()) return kVXErrNotFound;
    // Asked before every preview written: statvfs alone, which tells a
    // missing path itself.
    struct statvfs info {};
    if (statvfs(QFile::encodeName(path.toString()).constData(), &info) != 0) {
        // A missing path is an ordinary answer and is not logged; any other failure is, with the
        // system's reason.
        if (errno == ENOENT || errno == ENOTDIR) return kVXErrNotFound;
        VXLogWithParams(kVXLogError, "VXImageCache", kVXErrFileOpen, "Free space of %s unknown: %s",
                        qPrintable(path.toString()), std::strerror(errno));
        return kVXErrFileOpen;
    }
    // f_bavail: the blocks an unprivileged user may still fill.
    *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return kVXNoErr;
}

// Tries a real write instead of reading permission bits, which do not show a read-only volume.
bool VXCacheFolderCheck::canWrite(const VXQtPath& folder) {
    if (folder.isEmpty() || !QFileInfo(folder.toString()).isDir()) return false;
    // The X characters are replaced by a unique name, so probes running at the same time do not
    // collide. The file is removed when the probe object goes out of scope.
    QTemporaryFile probe(folder.toString() + QStringLiteral("/.scalora-write-probe-XXXXXX"));
    if (!probe.open()) return false;
    // Without the flush the byte could stay in Qt's buffer and a failing disk would go unnoticed.
    const bool wrote = probe.write("x", 1) == 1 && probe.flush();
    probe.close();
    return wrote;
}

// The tests run from the plainest to the most specific, and the first that fails names the
// verdict. Space of exactly minimumFree is enough.
VXCacheFolderCheck::Verdict VXCacheFolderCheck::check(const VXQtPath& folder, uint64_t minimumFree) {
    if (folder.isEmpty()) return kNoPath;
    if (!QFileInfo(folder.toString()).isDir()) return kMissing;
    if (!canWrite(folder)) return kNotWritable;
    uint64_t free = 0;
    if (bytesFree(folder, &free) != kVXNoErr) return kNoSpaceInfo;
    return free < minimumFree ? kTooLittleSpace : kUsable;
}

const char* VXCacheFolderCheck::verdictText(Verdict verdict) {
    switch (verdict) {
    case kUsable:
        return "usable";
    case kNoPath:
        return "no folder configured";
    case kMissing:
        return "the folder does not exist";
    case kNotWritable:
        return "the folder cannot be written";
    case kTooLittleSpace:
        return "too little free space";
    case kNoSpaceInfo:
        return "the free space cannot be read";
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new verdict is given no text.
    return "unknown";
}

// A base of /data/photos and the display name Demo give /data/photos/Demo Cache. The folder and
// usedConfigured are already set when creating it fails, so the result code must be tested before
// they are used.
VXResult VXImageCacheChooseFolder(const VXQtPath& configured, const VXQtPath& defaultBase,
                                  const QString& displayName, VXQtPath* folder, bool* usedConfigured,
                                  VXCacheFolderCheck::Verdict* verdict, uint64_t minimumFree) {
    if (folder) *folder = VXQtPath();
    if (usedConfigured) *usedConfigured = false;
    if (!folder) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXCacheFolderCheck::Verdict v = VXCacheFolderCheck::check(configured, minimumFree);
    // Stored before the remaining checks, so the caller learns what was wrong with the configured
    // folder even when the call fails later.
    if (verdict) *verdict = v;
    if (displayName.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QString base;
    if (v == VXCacheFolderCheck::kUsable) {
        base = configured.toString();
        if (usedConfigured) *usedConfigured = true;
    } else {
        // No configured folder is the normal case and is not logged; only one that was set and
        // turned down is.
        if (v != VXCacheFolderCheck::kNoPath)
            VXLogWithParams(kVXLogInfo, "VXImageCache", kVXNoErr,
                            "The memory cache location %s is not used (%s); the default location is used.",
                            qPrintable(configured.toString()), VXCacheFolderCheck::verdictText(v));
        if (defaultBase.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        base = defaultBase.toString();
    }
    // The cache is always a folder of its own below the chosen one: the tile
    // store is wiped at every start, so the cache must never be a folder that
    // holds anything else (a user's chosen folder, or the data folder with
    // the catalog in it).
    const QString path = QDir(QDir::cleanPath(base)).filePath(displayName + QStringLiteral(" Cache"));
    *folder = VXQtPath(path, true);
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        VXLogWithParams(kVXLogError, "VXImageCache", kVXErrFileWrite,
                        "The cache folder %s cannot be created.", qPrintable(path));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

// Deletes every file below the folder but leaves the subfolders standing. A file that cannot be
// removed is counted and the wipe goes on; the call still returns success, so the failed count is
// the only sign of leftovers.
VXResult VXImageCacheWipeTileStore(const VXQtPath& folder, int32_t* removed, int32_t* failed) {
    if (removed) *removed = 0;
    if (failed) *failed = 0;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    int32_t gone = 0, kept = 0;
    // Links are taken as entries of their own (System) and never followed,
    // so a link to another folder cannot lead the wipe out of the store.
    QDirIterator it(folder.toString(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFile::remove(path))
            ++gone;
        else
            ++kept;
    }
    if (removed) *removed = gone;
    if (failed) *failed = kept;
    VXLogWithParams(kVXLogInfo, "VXImageCache", kVXNoErr, "Cleanup: Removed %d tile store files.", gone);
    return kVXNoErr;
}
