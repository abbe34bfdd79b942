/*
 * Keeps finished renderings in memory, one per photo GUID, up to a byte limit, and hands out
 * copies of them as an image or as a one-layer document. A recency list owns the entries and a map
 * finds them by GUID; both change together under one mutex, together with the byte count. Nothing
 * is stored until initialize has run. Saving puts an entry at the front and trims from the back,
 * and copying an entry out moves it to the front again. A lookup that finds nothing is a success
 * with an empty result, so callers test the output as well as the code.
 */
#include "vx/framework/VXExportCacheMgr.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <list>
#include <map>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

// Holds one reference each to the image and the profiles that are set. The struct has no
// destructor for them, so an entry must go through releaseExportCacheEntry before its list node is
// erased.
struct ExportCacheEntry {
    QString guid;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    // The profile copyCachedDoc converts its document to; copyCachedImage hands out only the
    // profile the pixels are stored in.
    VXColorProfileRef outputProfile = nullptr;
    VXRect rect{0, 0, 0, 0};
    // Measured once when saved, so drop subtracts exactly what was added to the total.
    int64_t bytes = 0;
    // Compared in copyCachedDoc with the photo file's modification time to tell whether the
    // rendering is older than the file.
    qint64 savedAtMs = 0;
};

void releaseExportCacheEntry(ExportCacheEntry& e) {
    VXImageRelease(e.image);
    if (e.profile) VXColorProfileRelease(e.profile);
    if (e.outputProfile) VXColorProfileRelease(e.outputProfile);
    e.image = nullptr;
    e.profile = nullptr;
    e.outputProfile = nullptr;
}

} // namespace

// None of the helpers here lock: callers of drop and trim must already hold the mutex, which is
// not recursive.
struct VXExportCacheMgr::Impl {
    mutable std::mutex mutex;
    bool initialized = false;
    QString product;
    int64_t limit = 0;
    int64_t used = 0;
    // Most recently used first.
    std::list<ExportCacheEntry> entries;
    // The iterators stay valid while other entries come and go, because a list never moves its
    // nodes; splicing one to the front keeps them valid too.
    std::map<QString, std::list<ExportCacheEntry>::iterator> byGuid;

    // The iterator is taken by value, since callers pass the one stored in the map node that is
    // erased here. The list node goes last because its guid and byte count are read first.
    void drop(std::list<ExportCacheEntry>::iterator it) {
        used -= it->bytes;
        byGuid.erase(it->guid);
        releaseExportCacheEntry(*it);
        entries.erase(it);
    }
    // Evicts the least recently used until the total fits: with a limit of 100 and entries of 50,
    // 40 and 40 from front to back, the last one goes (130 to 90) and the loop stops.
    void trim() {
        while (used > limit && !entries.empty())
            drop(std::prev(entries.end()));
    }
};

// Created on first use and held by a plain pointer, so its destructor does not run at program
// exit.
VXExportCacheMgr* VXExportCacheMgr::sharedInstance() {
    static VXExportCacheMgr* cache = new VXExportCacheMgr();
    return cache;
}

VXExportCacheMgr::VXExportCacheMgr() : d(new Impl()) {}

VXExportCacheMgr::~VXExportCacheMgr() {
    clear();
    delete d;
}

// May be called again to change the limit; a smaller one evicts at once. A negative limit counts
// as 0, under which no rendering with a size above 0 bytes is kept.
VXResult VXExportCacheMgr::initialize(const QString& productName, int64_t limitBytes) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->initialized = true;
    d->product = productName;
    d->limit = limitBytes > 0 ? limitBytes : 0;
    d->trim();
    return kVXNoErr;
}

bool VXExportCacheMgr::isInitialized() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->initialized;
}

int64_t VXExportCacheMgr::limitBytes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->limit;
}

int64_t VXExportCacheMgr::bytesUsed() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->used;
}

VXResult VXExportCacheMgr::saveCachedImage(const QString& guid, VXImageRef image, VXColorProfileRef profile,
                                           const VXRect& rect, VXColorProfileRef outputProfile) {
    if (guid.isEmpty() || !image) return VX_LOG_EVENT(kVXErrBadArgument);
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->initialized) return kVXErrNotSupported;
    // The old rendering goes before the size check, so when the new one is too large the photo has
    // no entry rather than an outdated one.
    if (auto it = d->byGuid.find(guid); it != d->byGuid.end()) d->drop(it->second);
    const int64_t bytes = int64_t(VXImageGetByteSize(image));
    if (bytes > d->limit) {
        // Logged once per process; the flag needs no lock of its own because the mutex is held
        // here.
        static bool said = false;
        if (!said) {
            said = true;
            VXLogWithParams(
                kVXLogInfo, "VXExportCacheMgr", kVXNoErr,
                "A rendering of %lld bytes is larger than the export cache (%lld bytes); not kept",
                static_cast<long long>(bytes), static_cast<long long>(d->limit));
        }
        return kVXNoErr;
    }
    ExportCacheEntry e;
    e.guid = guid;
    // A reference is taken, not a copy of the pixels, so the caller must not draw into the image
    // after saving it.
    e.image = VXImageRetain(image);
    e.profile = profile ? VXColorProfileRetain(profile) : nullptr;
    e.outputProfile = outputProfile ? VXColorProfileRetain(outputProfile) : nullptr;
    e.rect = rect;
    e.bytes = bytes;
    e.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    // The list's copy of the entry takes over the references; the local one is simply forgotten.
    d->entries.push_front(e);
    d->byGuid[guid] = d->entries.begin();
    d->used += bytes;
    // Cannot evict the entry just added: it sits at the front and fits the limit by itself.
    d->trim();
    return kVXNoErr;
}

// Only asks, so the recency order stays as it is.
bool VXExportCacheMgr::cachedSizeExists(const QString& guid, const QSize& size) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->byGuid.find(guid);
    if (it == d->byGuid.end()) return false;
    const ExportCacheEntry& e = *it->second;
    return VXImageGetWidth(e.image) == size.width() && VXImageGetHeight(e.image) == size.height();
}

VXResult VXExportCacheMgr::copyCachedImage(const QString& guid, const QSize& size, VXProgress* progress,
                                           VXImageRef* outImage, VXColorProfileRef* outProfile,
                                           VXRect* outRect) const {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (outProfile) *outProfile = nullptr;
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXRect rect{0, 0, 0, 0};
    {
        // Only references are taken under the lock. The pixel copy follows outside it, so a large
        // image does not hold up other threads, and the reference keeps the pixels alive if the
        // entry is dropped meanwhile.
        std::lock_guard<std::mutex> lock(d->mutex);
        auto it = d->byGuid.find(guid);
        if (it == d->byGuid.end()) return kVXNoErr;
        const ExportCacheEntry& e = *it->second;
        // Only the exact size counts and nothing is scaled: a stored 2048 x 1365 does not answer a
        // request for 2048 x 1366.
        if (VXImageGetWidth(e.image) != size.width() || VXImageGetHeight(e.image) != size.height())
            return kVXNoErr;
        d->entries.splice(d->entries.begin(), d->entries, it->second);
        image = VXImageRetain(e.image);
        profile = e.profile ? VXColorProfileRetain(e.profile) : nullptr;
        rect = e.rect;
    }
    // The caller gets its own pixels: the cached ones stay as stored.
    VXImageRef copy = nullptr;
    const VXResult err = VXImageCreateCopy(image, &copy);
    VXImageRelease(image);
    if (err) {
        if (profile) VXColorProfileRelease(profile);
        return VX_LOG_EVENT(err);
    }
    *outImage = copy;
    if (outProfile)
        *outProfile = profile;
    else if (profile)
        VXColorProfileRelease(profile);
    // Written on a hit only; after a miss the caller's rectangle is as it was.
    if (outRect) *outRect = rect;
    return kVXNoErr;
}

// A size of 0 x 0 with a success code means the photo has no entry. The recency order is not
// changed.
VXResult VXExportCacheMgr::getCachedSize(const QString& guid, QSize* size, qint64* savedAtMs,
                                         VXRect* rect) const {
    if (!size) return VX_LOG_EVENT(kVXErrBadArgument);
    *size = QSize(0, 0);
    if (savedAtMs) *savedAtMs = 0;
    if (rect) *rect = VXRect{0, 0, 0, 0};
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->byGuid.find(guid);
    if (it == d->byGuid.end()) return kVXNoErr;
    const ExportCacheEntry& e = *it->second;
    *size = QSize(VXImageGetWidth(e.image), VXImageGetHeight(e.image));
    if (savedAtMs) *savedAtMs = e.savedAtMs;
    if (rect) *rect = e.rect;
    return kVXNoErr;
}

VXResult VXExportCacheMgr::copyCachedDoc(const QString& guid, VXProgress* progress, VXDocRef* outDoc,
                                         const QString& photoPath) const {
    if (!outDoc) return VX_LOG_EVENT(kVXErrBadArgument);
    *outDoc = nullptr;
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    // These owners release what they hold on every early return below.
    VXImageOwner image;
    VXColorProfileOwner working;
    VXColorProfileOwner output;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        auto it = d->byGuid.find(guid);
        if (it == d->byGuid.end()) return kVXNoErr;
        const ExportCacheEntry& e = *it->second;
        d->entries.splice(d->entries.begin(), d->entries, it->second);
        image.reset(VXImageRetain(e.image));
        working.reset(e.profile ? VXColorProfileRetain(e.profile) : nullptr);
        output.reset(e.outputProfile ? VXColorProfileRetain(e.outputProfile) : nullptr);
        if (!photoPath.isEmpty()) {
            const QFileInfo file(photoPath);
            // A file changed after the rendering was saved makes it a miss: saved at 5000 ms, a
            // file time of 5001 is refused and 5000 still accepted. Without a path this test is
            // skipped.
            if (!file.exists() || file.lastModified().toMSecsSinceEpoch() > e.savedAtMs) return kVXNoErr;
        }
    }
    // The document gets its own pixels: the cached ones stay as stored.
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(image.get(), copy.out())) return VX_LOG_EVENT(err);
    const VXRect bounds = VXImageGetBounds(copy.get());
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, bounds.width, bounds.height},
                                         VXImageGetColorSpaceType(copy.get()), VXImageGetDepth(copy.get()),
                                         VXImageGetNumPlanes(copy.get()), 1, 72.0, 72.0));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "", VXImageGetBounds(copy.get()), 1,
                                           VXImageGetTransparency(copy.get()), 0, -1);
    if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = VXLayerSetImage(layer, copy.get())) return VX_LOG_EVENT(err);
    VXDocSetCompositeImage(doc.get(), copy.get());
    // The working profile is set before the conversion below, which needs to know what the pixels
    // are in.
    VXDocSetColorProfile(doc.get(), working.get());
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    if (working && output && !VXColorProfileEqual(working.get(), output.get()))
        if (VXResult err = VXDocConvertColorProfile(doc.get(), output.get(), 0)) return VX_LOG_EVENT(err);
    if (!photoPath.isEmpty()) {
        // The file's camera facts and descriptions go with the rendering.
        VXMetaDataOwner meta;
        // Metadata that cannot be read does not fail the call; the document then comes without it.
        if (VXMetaDataCreateFromFile(QFile::encodeName(photoPath).toStdString(), meta.out()) == kVXNoErr &&
            meta) {
            // Orientation 1 is the Exif value for upright, so the file's own rotation is not
            // applied to the rendering again; the dimensions become those of the rendering, not of
            // the file.
            VXMetaDataSetOrientation(meta.get(), 1);
            VXMetaDataSetDimensions(meta.get(), bounds.width, bounds.height);
            VXDocSetMetaData(doc.get(), meta.get());
        }
        VXDocSetPath(doc.get(), QFile::encodeName(photoPath).constData());
    }
    *outDoc = doc.release();
    return kVXNoErr;
}

void VXExportCacheMgr::invalidate(const QString& guid) {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (auto it = d->byGuid.find(guid); it != d->byGuid.end()) d->drop(it->second);
}

// Empties both containers at once instead of calling drop for each entry. The limit and the
// initialized state stay, so saving can go on.
void VXExportCacheMgr::clear() {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (ExportCacheEntry& e : d->entries)
        releaseExportCacheEntry(e);
    d->entries.clear();
    d->byGuid.clear();
    d->used = 0;
}
