// The catalog's calls for the folder tree: the scan progress of watched
// folders, pausing the watchers and the cataloger, the cataloger's queue,
// volumes online, parent lookups and the short forms of making and removing
// items.

#include "VXExploreBrowse.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "VXExploreMessages.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

QString cleanFolder(const VXQtPath& path) {
    return QDir::cleanPath(QFileInfo(path.toString()).absoluteFilePath());
}

// The folder itself or a path inside it by whole components.
bool isSameOrInside(const QString& path, const QString& folder) {
    if (path == folder) return true;
    if (folder == QLatin1String("/")) return path.startsWith('/');
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == '/';
}

} // namespace

ScanProgressScope::ScanProgressScope(VXExploreService& service, const QString& folder,
                                     const VXExploreKey& key, bool announce)
    : mService(service), mState(service.browseState()), mFolder(folder), mKey(key) {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mState.lock);
        VXExploreService::BrowseState::Scan& scan = mState.scans[mFolder];
        if (scan.runs++ == 0) {
            scan.percent = 0;
            scan.posted = 0;
            scan.announced = announce && mKey.isValid();
            start = scan.announced;
        }
    }
    if (start) post(kVXExploreChangeCatalogingStarted, 0.0);
}

ScanProgressScope::~ScanProgressScope() {
    bool end = false;
    {
        std::lock_guard<std::mutex> lock(mState.lock);
        auto it = mState.scans.find(mFolder);
        if (it != mState.scans.end() && --it->runs <= 0) {
            end = it->announced;
            mState.scans.erase(it);
        }
    }
    if (end) post(kVXExploreChangeCatalogingEnded, 1.0);
}

void ScanProgressScope::set(int32_t percent) {
    int32_t step = -1;
    {
        std::lock_guard<std::mutex> lock(mState.lock);
        auto it = mState.scans.find(mFolder);
        if (it == mState.scans.end()) return;
        it->percent = std::max(it->percent, std::min(percent, 99));
        if (it->announced && it->percent - it->posted >= kStep) {
            it->posted = it->percent;
            step = it->percent;
        }
    }
    if (step > 0) post(kVXExploreChangeCatalogingProgress, step / 100.0);
}

void ScanProgressScope::post(int32_t type, double progress) const {
    VXExploreServiceChange record =
        VXExploreMakeChange(type, mKey, 0, QString::fromLatin1(kVXExploreContextSync));
    record.progress = progress;
    mService.postChanges({record});
}

VXResult VXExploreService::getWatchedFolderScanProgress(const VXQtPath& folder, int32_t* percent) {
    if (!percent) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *percent = 0;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString path = cleanFolder(folder);
    {
        BrowseState& state = browseState();
        std::lock_guard<std::mutex> lock(state.lock);
        bool running = false;
        int32_t least = 100;
        for (auto it = state.scans.cbegin(); it != state.scans.cend(); ++it) {
            if (!isSameOrInside(path, it.key())) continue;
            running = true;
            least = std::min(least, it->percent);
        }
        if (running) {
            *percent = least;
            return kVXNoErr;
        }
    }
    VXExploreKey key;
    const VXResult err = keyFromPath(VXQtPath(path, true), &key);
    if (err == kVXErrNotFound) return kVXNoErr;
    if (err) return err;
    *percent = 100;
    return kVXNoErr;
}

VXResult VXExploreService::pauseWatchers() {
    BrowseState& state = browseState();
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        hold = ++state.watchersPaused == 1 && state.catalogerPaused == 0;
    }
    if (hold) holdCatalogWatch(true);
    return kVXNoErr;
}

VXResult VXExploreService::resumeWatchers(bool refresh) {
    BrowseState& state = browseState();
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        if (state.watchersPaused <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        release = --state.watchersPaused == 0 && state.catalogerPaused == 0;
    }
    if (release) holdCatalogWatch(false);
    // A fresh look at the roots catches roots added or dropped meanwhile.
    if (refresh) holdCatalogWatch(false, true);
    return kVXNoErr;
}

bool VXExploreService::isWatcherPaused(const VXQtPath&) const {
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.watchersPaused > 0;
}

int32_t VXExploreService::watcherPauseCount() const {
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.watchersPaused;
}

VXResult VXExploreService::pauseCataloger() {
    BrowseState& state = browseState();
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        hold = ++state.catalogerPaused == 1 && state.watchersPaused == 0;
    }
    if (hold) holdCatalogWatch(true);
    return kVXNoErr;
}

VXResult VXExploreService::resumeCataloger() {
    BrowseState& state = browseState();
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        if (state.catalogerPaused <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        release = --state.catalogerPaused == 0;
        state.wake.notify_all();
        state.idle.notify_all();
        release = release && state.watchersPaused == 0;
    }
    if (release) holdCatalogWatch(false);
    return kVXNoErr;
}

bool VXExploreService::isCatalogerPaused() const {
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.catalogerPaused > 0;
}

VXResult VXExploreService::catalogFileAsync(const VXQtPath& file, uint32_t flags) {
    if (file.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (isShutDown()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.stop) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    state.files.push_back(file.toString());
    if (flags & kVXExploreCatalogReread) state.rereads.insert(file.toString());
    if ((flags & kVXExploreCatalogReread) && (flags & kVXExploreCatalogForce))
        state.forced.insert(file.toString());
    if ((flags & kVXExploreCatalogReread) && (flags & kVXExploreCatalogWriteSidecar))
        state.sidecars.insert(file.toString());
    ++state.queued;
    if (!state.worker.joinable()) {
        const bool started = VXThreads::tryStart(&state.worker, "the cataloguer", [this] { runCataloger(); });
        if (!started) {
            // Nobody to catalogue it: not queued, so no flush waits for it.
            state.files.pop_back();
            state.rereads.remove(file.toString());
            state.forced.remove(file.toString());
            state.sidecars.remove(file.toString());
            --state.queued;
            return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
        }
    }
    state.wake.notify_all();
    return kVXNoErr;
}

VXResult VXExploreService::catalogFileAsync(const VXExploreKey& key, uint32_t flags) {
    VXQtPath path;
    if (VXResult err = pathForKey(key, &path)) return VXLogEvent(err, __FILE__, __LINE__);
    if (path.isEmpty()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return catalogFileAsync(path, flags);
}

VXResult VXExploreService::upgradePhoto(const VXExploreKey& key) {
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A record read once (its metadata, or the mark that its file gave
    // none) is the catalog's: reading the file again would put the file's
    // values over edits made in the catalog since.
    auto unread = [this, &key](QString* path) {
        VXExplorePhoto* photo = nullptr;
        if (readPhotoCopy(key, &photo) != kVXNoErr || !photo) return false;
        bool result = false;
        {
            VXExploreItemLocker lock(photo);
            result = photo->type() == kVXExploreItemPhoto && !photo->hasMetadata() &&
                     photo->processingState() == kVXExploreProcessingNew;
            if (path) *path = photo->path().toString();
        }
        photo->Release();
        return result;
    };
    QString path;
    if (!unread(&path) || path.isEmpty() || !QFileInfo(path).isFile()) return kVXNoErr;
    if (VXResult err = readMetadataFromFile(key)) return err;
    if (!unread(nullptr)) return kVXNoErr;
    // The file gave nothing: marked read, so each request does not read it
    // again. The mark is made only on a record still unread and still new
    // when it is written: a copy's facts written back whole would put what
    // it held over a record changed since (an edit, a preview made).
    bool marked = false;
    {
        std::unique_lock<std::recursive_mutex> dbLock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&dbLock, &db)) return err;
        if (isReadOnly()) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        VXSQLiteStatement mark =
            db->prepare("UPDATE items SET processing_state = ? WHERE guid = ? AND processing_state = ? "
                        "AND NOT EXISTS (SELECT 1 FROM metadata WHERE item_guid = ?)");
        mark.bind(1, int32_t(kVXExploreProcessingMetadata)).bind(2, key.value());
        mark.bind(3, int32_t(kVXExploreProcessingNew)).bind(4, key.value());
        if (VXResult err = mark.exec()) return VXLogEvent(err, __FILE__, __LINE__);
        marked = db->changes() > 0;
    }
    if (!marked) return kVXNoErr;
    VXExploreServiceChange record = VXExploreMakeChange(
        kVXExploreChangeUpdated, key, VXExploreChangeFlagsForWrite(kVXExploreWriteFileFacts),
        QStringLiteral("upgradePhoto"));
    record.fieldMask = kVXExploreWriteFileFacts;
    postChanges({record});
    return kVXNoErr;
}

VXResult VXExploreService::rewriteSidecar(const VXExploreKey& key) {
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, kVXExploreReadWithoutChildren, &item)) return err;
    if (!item) return kVXErrNotFound;
    VXExploreMetadataProperties record;
    bool has = false;
    QString image;
    {
        VXExploreItemLocker lock(item);
        has = item->hasMetadata();
        record = item->metadata();
        // A version's path is its source photo's file: that photo's
        // sidecar is not the version's to write.
        if (item->type() == kVXExploreItemPhoto) image = item->path().toString();
    }
    item->Release();
    if (!has || image.isEmpty() || !QFileInfo(image).isFile()) return kVXNoErr;
    if (isReadOnly()) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    const std::string imagePath = image.toStdString();
    // No earlier record is given: nothing counts as cleared, so what the
    // sidecar holds beyond the record stays.
    if (VXResult err = VXExploreMetadataWriteSidecar(imagePath, record, nullptr)) return err;
    const QString sidecar = QString::fromStdString(VXMetaDataSidecarPathForImage(imagePath));
    return fastForwardMetafiles(VXQtPath(sidecar), QFileInfo(sidecar).lastModified());
}

namespace {

// Queued metadata reads taken at once: the reads of a slice run on several
// threads and its writes share one transaction.
constexpr size_t kMetadataReadsPerSlice = 64;

// Whether the file is the one the catalog took: the size and modification
// time it noted for the item are the file's now.
bool sameAsCatalogued(VXSQLiteDatabase* db, const QString& guid, const QFileInfo& file) {
    VXSQLiteStatement s = db->prepare("SELECT file_size, file_modified FROM items WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next() || s.isNull(0) || s.isNull(1)) return false;
    const QDateTime noted = QDateTime::fromString(s.text(1), Qt::ISODateWithMs);
    return noted.isValid() && s.int64(0) == file.size() &&
           noted.toMSecsSinceEpoch() == file.lastModified().toMSecsSinceEpoch();
}

} // namespace

void VXExploreService::runCataloger() {
    BrowseState& state = browseState();
    std::unique_lock<std::mutex> lock(state.lock);
    for (;;) {
        state.wake.wait(lock, [&] {
            return state.stop ||
                   (state.catalogerPaused == 0 && (!state.files.empty() || !state.metadataLater.empty()));
        });
        if (state.stop) break;
        if (state.files.empty()) {
            // No file waits: the next slice of metadata reads.
            QList<QPair<QString, QString>> slice;
            while (!state.metadataLater.empty() && size_t(slice.size()) < kMetadataReadsPerSlice) {
                slice.append(state.metadataLater.front());
                state.metadataLater.pop_front();
            }
            lock.unlock();
            readQueuedMetadata(slice);
            lock.lock();
            for (const QPair<QString, QString>& photo : slice)
                state.metadataLaterGuids.remove(photo.first);
            state.done += uint64_t(slice.size());
            state.idle.notify_all();
            continue;
        }
        const QString path = state.files.front();
        state.files.pop_front();
        const bool reread = state.rereads.remove(path);
        const bool forced = state.forced.remove(path);
        const bool sidecar = state.sidecars.remove(path);
        lock.unlock();
        // A photo known already is read again when asked: its file
        // was rewritten (a new one was read as it was catalogued).
        VXExploreKey known;
        const QFileInfo file(path);
        if (reread && file.isFile() && keyFromPath(VXQtPath(path), &known) == kVXNoErr &&
            isPhotoAnalog(known)) {
            // Unless it is still the file the catalog took: a report of a
            // file's arrival can come after the catalog learned the file with
            // its record (an import's copy, whose added keywords reach its
            // sidecar a moment later), and reading that file again would put
            // its own metadata over the record.
            bool unchanged = false;
            {
                std::unique_lock<std::recursive_mutex> dbLock;
                VXSQLiteDatabase* db = nullptr;
                if (!forced && lockDatabase(&dbLock, &db) == kVXNoErr)
                    unchanged = sameAsCatalogued(db, known.value(), file);
            }
            VXResult err = unchanged ? kVXNoErr : readMetadataFromFile(known);
            // The sidecar only from a record read whole: a failed read
            // would hand the sidecar what the catalog held before.
            if (!err && sidecar) err = rewriteSidecar(known);
            if (err && err != kVXErrNotFound && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        } else {
            bool found = false;
            const VXResult err = discoverPhoto(VXQtPath(path), &found);
            if (err && err != kVXErrNotFound && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        }
        lock.lock();
        ++state.done;
        state.idle.notify_all();
    }
}

void VXExploreService::readMetadataLater(const QList<QPair<QString, QString>>& photos) {
    if (photos.isEmpty() || isShutDown()) return;
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.stop) return;
    for (const QPair<QString, QString>& photo : photos) {
        if (state.metadataLaterGuids.contains(photo.first)) continue;
        state.metadataLaterGuids.insert(photo.first);
        state.metadataLater.push_back(photo);
        ++state.queued;
    }
    if (!state.worker.joinable() &&
        !VXThreads::tryStart(&state.worker, "the cataloguer", [this] { runCataloger(); })) {
        // Nobody to read them: they stay unread in the catalog, and the
        // next open of their folder queues them again.
        state.queued -= uint64_t(state.metadataLater.size());
        state.metadataLater.clear();
        state.metadataLaterGuids.clear();
        VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
        return;
    }
    state.wake.notify_all();
}

int32_t VXExploreService::metadataWaitingCount() const {
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    return int32_t(state.metadataLaterGuids.size());
}

void VXExploreService::flushCataloger() {
    BrowseState& state = browseState();
    std::unique_lock<std::mutex> lock(state.lock);
    if (state.worker.joinable() && state.worker.get_id() == std::this_thread::get_id()) return;
    const uint64_t target = state.queued;
    // Held work is not waited for: a paused cataloger would never get there.
    state.idle.wait(lock, [&] { return state.done >= target || state.stop || state.catalogerPaused > 0; });
}

bool VXExploreService::isVolumeOnline(const VXQtPath& path) {
    if (path.isEmpty()) return false;
    const QString clean = cleanFolder(path);
    if (QFileInfo::exists(clean)) {
        const QStorageInfo storage(clean);
        return storage.isValid() && storage.isReady();
    }
    QSet<QString> now;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) now.insert(QDir::cleanPath(volume.rootPath()));
    noteMountedVolumes(now);
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    // The deepest volume root the path lies on decides: gone since it was
    // seen means offline; the folder alone missing on a mounted volume does
    // not.
    QString deepest;
    for (const QString& root : state.volumesEverSeen)
        if (isSameOrInside(clean, QDir::cleanPath(root)) && QDir::cleanPath(root).size() > deepest.size())
            deepest = QDir::cleanPath(root);
    return deepest.isEmpty() || now.contains(deepest);
}

VXResult VXExploreService::getParentKey(const VXExploreKey& key, VXExploreKey* parent) {
    if (!parent) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *parent = VXExploreKey();
    if (key.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = exists(key)) return err;
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    *parent = VXExploreParentKey(*db, key.value());
    return kVXNoErr;
}

VXResult VXExploreService::makePhoto(const VXQtPath& file, VXExploreKey* key) {
    if (!key) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *key = VXExploreKey();
    bool found = false;
    if (VXResult err = discoverPhoto(file, &found)) return err;
    if (!found) return kVXErrNotFound;
    return keyFromPath(file, key);
}

VXResult VXExploreService::remove(const VXExploreKey& key, const QString& context, bool,
                                  VXExploreServiceSession*) {
    return removeItem(key, context);
}
