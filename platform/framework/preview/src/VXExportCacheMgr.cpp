#include "vx/framework/VXExportCacheMgr.h"

#include <list>
#include <map>
#include <mutex>

#include "vx/core/VXLog.h"

namespace {

struct ExportCacheEntry {
    QString guid;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXRect rect{0, 0, 0, 0};
    int64_t bytes = 0;
};

void releaseExportCacheEntry(ExportCacheEntry& e) {
    VXImageRelease(e.image);
    if (e.profile) VXColorProfileRelease(e.profile);
    e.image = nullptr;
    e.profile = nullptr;
}

} // namespace

struct VXExportCacheMgr::Impl {
    mutable std::mutex mutex;
    bool initialized = false;
    QString product;
    int64_t limit = 0;
    int64_t used = 0;
    // Most recently used first.
    std::list<ExportCacheEntry> entries;
    std::map<QString, std::list<ExportCacheEntry>::iterator> byGuid;

    void drop(std::list<ExportCacheEntry>::iterator it) {
        used -= it->bytes;
        byGuid.erase(it->guid);
        releaseExportCacheEntry(*it);
        entries.erase(it);
    }
    void trim() {
        while (used > limit && !entries.empty())
            drop(std::prev(entries.end()));
    }
};

VXExportCacheMgr* VXExportCacheMgr::sharedInstance() {
    static VXExportCacheMgr* cache = new VXExportCacheMgr();
    return cache;
}

VXExportCacheMgr::VXExportCacheMgr() : d(new Impl()) {}

VXExportCacheMgr::~VXExportCacheMgr() {
    clear();
    delete d;
}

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
                                           const VXRect& rect) {
    if (guid.isEmpty() || !image) return VX_LOG_EVENT(kVXErrBadArgument);
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->initialized) return kVXErrNotSupported;
    if (auto it = d->byGuid.find(guid); it != d->byGuid.end()) d->drop(it->second);
    const int64_t bytes = int64_t(VXImageGetByteSize(image));
    if (bytes > d->limit) {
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
    e.image = VXImageRetain(image);
    e.profile = profile ? VXColorProfileRetain(profile) : nullptr;
    e.rect = rect;
    e.bytes = bytes;
    d->entries.push_front(e);
    d->byGuid[guid] = d->entries.begin();
    d->used += bytes;
    d->trim();
    return kVXNoErr;
}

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
        std::lock_guard<std::mutex> lock(d->mutex);
        auto it = d->byGuid.find(guid);
        if (it == d->byGuid.end()) return kVXNoErr;
        const ExportCacheEntry& e = *it->second;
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
    if (outRect) *outRect = rect;
    return kVXNoErr;
}

void VXExportCacheMgr::invalidate(const QString& guid) {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (auto it = d->byGuid.find(guid); it != d->byGuid.end()) d->drop(it->second);
}

void VXExportCacheMgr::clear() {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (ExportCacheEntry& e : d->entries)
        releaseExportCacheEntry(e);
    d->entries.clear();
    d->byGuid.clear();
    d->used = 0;
}
