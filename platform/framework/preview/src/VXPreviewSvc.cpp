#include "vx/framework/VXPreviewSvc.h"

#include <QSet>

#include <list>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/core/VXSharedInstance.h"

namespace {
VXSharedInstance<VXPreviewSvc> sShared;
} // namespace

struct VXPreviewSvc::Impl {
    mutable std::mutex lock;
    QString product;
    QString srgbName;
    QString ndeKey;
    QSize magic;
    IPreviewSvcMetadataTools* tools = nullptr;
    IVXBadFilesProvider* badFiles = nullptr;
    VXPreviewSvcClientConfig* config = nullptr;
    uint64_t maxKB = 0;
    bool paused = true;
    bool shutDown = false;
    QSet<int32_t> pausedClients;
    // The memory cache, oldest first.
    struct Entry {
        QString path;
        QImage image;
        uint64_t kb;
    };
    std::list<Entry> cache;
    uint64_t cacheKB = 0;

    void trim() {
        while (maxKB > 0 && cacheKB > maxKB && !cache.empty()) {
            cacheKB -= cache.front().kb;
            cache.pop_front();
        }
    }
};

VXPreviewSvc* VXPreviewSvc::sharedInstance() {
    return sShared.get();
}

VXPreviewSvc* VXPreviewSvc::sharedInstanceAddRef() {
    return sShared.getAddRef();
}

void VXPreviewSvc::setSharedInstance(VXPreviewSvc* service) {
    sShared.set(service);
}

VXResult VXPreviewSvc::initialize(const QString& productName, const QString& srgbProfileName) {
    if (productName.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXPreviewSvc* existing = sharedInstance(); existing && !existing->isShutDown()) return kVXNoErr;
    auto* service = new VXPreviewSvc(productName, srgbProfileName);
    setSharedInstance(service);
    service->Release();
    return kVXNoErr;
}

VXResult VXPreviewSvc::loadConfig(VXConfig* config) {
    (void)config;
    return kVXNoErr;
}

VXPreviewSvc::VXPreviewSvc(const QString& productName, const QString& srgbProfileName)
    : d(std::make_unique<Impl>()), mJobs(createJobQueue()) {
    d->product = productName;
    d->srgbName = srgbProfileName;
}

VXPreviewSvc::~VXPreviewSvc() {
    destroyJobQueue(mJobs);
    if (d->tools) d->tools->Release();
    if (d->config) d->config->Release();
}

QString VXPreviewSvc::productName() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->product;
}

QString VXPreviewSvc::srgbProfileName() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->srgbName;
}

void VXPreviewSvc::setPreferredNDESettingsKey(const QString& key) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->ndeKey = key;
}

QString VXPreviewSvc::preferredNDESettingsKey() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->ndeKey;
}

void VXPreviewSvc::setMagicPreviewSize(const QSize& size) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->magic = size;
}

QSize VXPreviewSvc::magicPreviewSize() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->magic;
}

void VXPreviewSvc::setMetadataTools(IPreviewSvcMetadataTools* tools) {
    if (tools) tools->AddRef();
    IPreviewSvcMetadataTools* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        old = d->tools;
        d->tools = tools;
    }
    if (old) old->Release();
}

IPreviewSvcMetadataTools* VXPreviewSvc::metadataTools() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->tools;
}

void VXPreviewSvc::setBadFilesProvider(IVXBadFilesProvider* provider) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->badFiles = provider;
}

void VXPreviewSvc::setMemoryCacheMaxSize(uint64_t kilobytes) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->maxKB = kilobytes;
    d->trim();
}

uint64_t VXPreviewSvc::memoryCacheMaxSize() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->maxKB;
}

VXResult VXPreviewSvc::setFSMConfig(VXPreviewSvcClientConfig* config) {
    if (!config) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    config->AddRef();
    VXPreviewSvcClientConfig* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        old = d->config;
        d->config = config;
    }
    if (old) old->Release();
    return kVXNoErr;
}

int32_t VXPreviewSvc::threadsFor(int32_t key) const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->config ? d->config->threads(key) : 1;
}

VXResult VXPreviewSvc::pause() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        d->paused = true;
    }
    setJobsPaused(true);
    return kVXNoErr;
}

VXResult VXPreviewSvc::resume() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        d->paused = false;
    }
    setJobsPaused(false);
    return kVXNoErr;
}

bool VXPreviewSvc::isPaused() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->paused;
}

VXResult VXPreviewSvc::pauseByClient(int32_t clientID) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->pausedClients.insert(clientID);
    return kVXNoErr;
}

VXResult VXPreviewSvc::resumeByClient(int32_t clientID) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->pausedClients.remove(clientID);
    return kVXNoErr;
}

bool VXPreviewSvc::isClientPaused(int32_t clientID) const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->paused || d->pausedClients.contains(clientID);
}

VXResult VXPreviewSvc::clearProcessing() {
    // No request waits in this build: previews are cached by their makers.
    return kVXNoErr;
}

VXResult VXPreviewSvc::emptyMemoryCache(const QStringList& paths) {
    std::lock_guard<std::mutex> lock(d->lock);
    if (paths.isEmpty()) {
        d->cache.clear();
        d->cacheKB = 0;
        return kVXNoErr;
    }
    const QSet<QString> drop(paths.begin(), paths.end());
    for (auto it = d->cache.begin(); it != d->cache.end();) {
        if (drop.contains(it->path)) {
            d->cacheKB -= it->kb;
            it = d->cache.erase(it);
        } else {
            ++it;
        }
    }
    return kVXNoErr;
}

VXResult VXPreviewSvc::shutdown() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->shutDown = true;
        d->paused = true;
        d->cache.clear();
        d->cacheKB = 0;
    }
    // Waiting jobs report cancelled, running ones are cancelled and waited for.
    stopJobs();
    return kVXNoErr;
}

bool VXPreviewSvc::isShutDown() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->shutDown;
}

VXResult VXPreviewSvc::cachePreview(const VXQtPath& path, const QImage& preview) {
    if (path.isEmpty() || preview.isNull()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(d->lock);
    if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    if (d->badFiles && d->badFiles->isBadFile(path)) return kVXErrFormatCorrupt;
    const QString key = path.toString();
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it) {
        if (it->path == key) {
            d->cacheKB -= it->kb;
            d->cache.erase(it);
            break;
        }
    }
    const uint64_t kb = (static_cast<uint64_t>(preview.sizeInBytes()) + 1023) / 1024;
    d->cache.push_back({key, preview, kb});
    d->cacheKB += kb;
    d->trim();
    return kVXNoErr;
}

bool VXPreviewSvc::cachedPreview(const VXQtPath& path, QImage* preview) const {
    std::lock_guard<std::mutex> lock(d->lock);
    for (const Impl::Entry& e : d->cache) {
        if (e.path == path.toString()) {
            if (preview) *preview = e.image;
            return true;
        }
    }
    return false;
}

uint64_t VXPreviewSvc::memoryCacheSizeKB() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->cacheKB;
}
