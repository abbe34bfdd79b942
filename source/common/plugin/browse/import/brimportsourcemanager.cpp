/*
 * Keeps the import sources (devices, cards and one chosen folder), the photos listed for each, and
 * the queue of a running import. The usual path is sources, openSource, fillVolumeContent for a
 * volume, then createImportQueue, requestFileData per photo and endImport. Records, contents,
 * sessions and the importing set share mSourcesMutex, while the two kinds of listener have mutexes
 * of their own. Sources that vanish are marked gone and their records stay. Answers about files
 * reach the source's listener as events, not as return values.
 */
#include "brimportsourcemanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"
#include "SXRenameEngine.h"
#include "vx/core/VXFileMgr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXImportDuplicateDetector.h"
#include "vx/os/VXVolumes.h"

namespace {
// Recursive: the last release holds it while the destructor clears the
// shared pointer.
QRecursiveMutex gInstanceMutex;
std::atomic<IBRImportSourceManager*> gInstance{nullptr};

void release(BRImportSource* s) {
    if (s) s->Release();
}
} // namespace

// Gives the one shared manager with a reference for the caller, making it on first use. Each call
// must be paired with a Release, since the manager lives only as long as somebody holds it.
IBRImportSourceManager* IBRImportSourceManager::instanceAddRef() {
    QMutexLocker lock(&gInstanceMutex);
    if (IBRImportSourceManager* m = gInstance.load()) {
        m->AddRef();
        return m;
    }
    auto* manager = new BRImportSourceManagerLinux();
    // The last release clears the shared pointer under the same lock, so a
    // later request makes a fresh manager and never meets a dying one.
    manager->setDestroyCallback([manager] {
        QMutexLocker l(&gInstanceMutex);
        IBRImportSourceManager* expected = manager;
        // Clears the pointer only while it still names this manager; another one stored there
        // would be left alone.
        gInstance.compare_exchange_strong(expected, nullptr);
    });
    gInstance.store(manager);
    return manager; // the creation's reference is the caller's
}

int32_t IBRImportSourceManager::Release() {
    // The count falls under the same lock instanceAddRef takes, so nobody
    // can add a reference to a manager that is being destroyed.
    QMutexLocker lock(&gInstanceMutex);
    // The locker holds a file-level mutex, not a member, so it can still unlock after this call
    // has destroyed the object.
    return IBRImporterItemSource::Release();
}

// Gives back what the maps own: the reference addImporterListener took for each listener, the one
// addSource took for each record, the contents made by openSource, and the queues, which are plain
// objects and are deleted.
IBRImportSourceManager::~IBRImportSourceManager() {
    for (IBRImporterListener* l : mImporterListeners)
        if (l) l->Release();
    qDeleteAll(mSessions);
    for (BRImportContent* c : mSourceContexts)
        if (c) c->Release();
    for (DeviceRecord& r : mDeviceRecords)
        release(r.source);
    for (VolumeRecord& r : mVolumeRecords)
        release(r.source);
    if (mDuplicateDetector) mDuplicateDetector->Release();
}

// One listener per source id: a second one is refused until the first is removed. The map holds
// its own reference, so the caller may drop theirs.
VXResult IBRImportSourceManager::addImporterListener(const QString& sourceId, IBRImporterListener* listener) {
    QMutexLocker lock(&mImporterListenersMutex);
    if (sourceId.isEmpty() || !listener || mImporterListeners.contains(sourceId))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    listener->AddRef();
    mImporterListeners.insert(sourceId, listener);
    return kVXNoErr;
}

VXResult IBRImportSourceManager::removeImporterListener(const QString& sourceId) {
    QMutexLocker lock(&mImporterListenersMutex);
    if (sourceId.isEmpty() || !mImporterListeners.contains(sourceId))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The listener may still be inside notify on another thread; deliverImporterEvent holds a
    // reference of its own for that time.
    mImporterListeners.take(sourceId)->Release();
    return kVXNoErr;
}

// Builds a queue from the items the source's content holds at this moment, so openSource and the
// listing must come first. A listing made later does not reach this queue through here.
VXResult IBRImportSourceManager::openSession(const QString& sourceId) {
    if (sourceId.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    if (!context) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    auto* queue = new BRImportQueue(sourceId);
    QList<BRImportItem*> items;
    context->items(&items);
    queue->setItems(items);
    // A source has at most one queue, so an older one is deleted before insert overwrites its
    // pointer; with none, value gives null and delete does nothing.
    delete mSessions.value(sourceId);
    mSessions.insert(sourceId, queue);
    return kVXNoErr;
}

// Ends the queue and then lets the content go. The order matters, because removeSource keeps the
// content of a source that still has a session. Closing a source without a session succeeds and
// does nothing.
VXResult IBRImportSourceManager::closeSession(const QString& sourceId) {
    {
        // The block ends the lock before removeSource, which takes the same mutex itself.
        QMutexLocker lock(&mSourcesMutex);
        if (!mSessions.contains(sourceId)) return kVXNoErr;
        delete mSessions.take(sourceId);
    }
    removeSource(sourceId);
    return kVXNoErr;
}

VXResult IBRImportSourceManager::sessionCheckedKeys(const QString& sourceId, QStringList* keys) {
    if (!keys) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Cleared before the lookup, so a caller who ignores the error sees no keys left from an
    // earlier call.
    keys->clear();
    QMutexLocker lock(&mSourcesMutex);
    BRImportQueue* queue = mSessions.value(sourceId);
    if (!queue) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    queue->checkedKeys(keys);
    return kVXNoErr;
}

QStringList IBRImportSourceManager::sessionIds() {
    QMutexLocker lock(&mSourcesMutex);
    return mSessions.keys();
}

// Refreshes first and then lists devices before volumes. The list passed in must hold valid
// references or be empty, as its old entries are released here. The caller owns one reference to
// each source returned. If the refresh fails the list stays empty.
VXResult IBRImportSourceManager::sources(SourceList* out) {
    if (!out) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    for (BRImportSource* s : *out)
        release(s);
    out->clear();
    const VXResult err = refreshSources();
    if (err != kVXNoErr) return err;
    deviceSources(out);
    volumeSources(out);
    return kVXNoErr;
}

void IBRImportSourceManager::deviceSources(SourceList* out) {
    QMutexLocker lock(&mSourcesMutex);
    for (const DeviceRecord& r : mDeviceRecords)
        if (r.source && !r.gone) {
            r.source->AddRef();
            out->push_back(r.source);
        }
}

// The chosen folder is listed here too, because its record lives in the same map as the cards.
void IBRImportSourceManager::volumeSources(SourceList* out) {
    QMutexLocker lock(&mSourcesMutex);
    for (const VolumeRecord& r : mVolumeRecords)
        if (r.source && !r.gone) {
            r.source->AddRef();
            out->push_back(r.source);
        }
}

// Finds the photo folder of a card: "/media/A/" gives "/media/A/DCIM" when that is a folder. An
// empty path means the volume is missing or is no camera card.
VXQtPath IBRImportSourceManager::cardFolder(const VXQtPath& volume) {
    if (volume.isEmpty() || !QFileInfo(volume.toString()).isDir()) return VXQtPath();
    const QString dcim = QDir::cleanPath(volume.toString()) + QStringLiteral("/DCIM");
    return QFileInfo(dcim).isDir() ? VXQtPath(dcim, true) : VXQtPath();
}

// Compares the mounted volumes with the records in two passes: first records whose volume is no
// longer online are marked gone, then cards that came back are revived and new ones added.
// Listeners hear of it only if something changed.
VXResult IBRImportSourceManager::updateVolumeSources() {
    SXSourcesModel::SourceList list;
    SXSourcesModel::instance()->volumeSources(&list);
    bool changed = false;
    {
        QMutexLocker lock(&mSourcesMutex);
        QString folderPath;
        // The chosen folder's path is read now, before the loop below can mark its record gone and
        // clear mFolderSourceId.
        if (!mFolderSourceId.isEmpty() && mVolumeRecords.value(mFolderSourceId).source)
            folderPath = mVolumeRecords.value(mFolderSourceId).source->path.toString();
        QSet<QString> online;
        for (SXSourcesModel::Source* s : list)
            if (VXVolumes::isVolumeOnline(s->path.toString()))
                online.insert(QDir::cleanPath(s->path.toString()));
        for (auto it = mVolumeRecords.begin(); it != mVolumeRecords.end(); ++it) {
            // The chosen folder is passed over because it is no mounted volume and would be
            // missing from the online set even while it exists.
            if (!it->source || it.key() == mFolderSourceId || it->gone || online.contains(it.key())) continue;
            // The chosen folder goes with the card that holds it (whole
            // components: a card "/media/A" does not hold "/media/AB").
            if (!folderPath.isEmpty() && SXSourcesModel::pathHolds(it.key(), folderPath)) {
                mVolumeRecords[mFolderSourceId].gone = true;
                mFolderSourceId.clear();
            }
            it->gone = true;
            changed = true;
        }
        for (SXSourcesModel::Source* s : list) {
            const QString id = QDir::cleanPath(s->path.toString());
            if (!online.contains(id)) continue;
            const VXQtPath dcim = cardFolder(s->path);
            // A volume without a DCIM folder, such as a plain data disk, does not become a source.
            if (dcim.isEmpty()) continue;
            if (mVolumeRecords.contains(id)) {
                if (mVolumeRecords[id].gone) changed = true;
                // The old record is revived rather than replaced, so the source object and its id
                // stay the same when a card is put back.
                mVolumeRecords[id].gone = false;
                continue;
            }
            auto* source = new BRImportSource();
            source->kind = BRImportSource::kVolume;
            // The id is the mount point while the path is the photo folder: id "/media/A", path
            // "/media/A/DCIM". Code that needs files must use the path.
            source->sourceId = id;
            source->displayName = s->name;
            source->path = dcim;
            addSource(source);
            // addSource took a reference for the record, so the one from creation is given up
            // here.
            source->Release();
            changed = true;
        }
    }
    SXSourcesModel::deleteSources(&list);
    // Called after the block above has released mSourcesMutex, so a listener can ask for the new
    // list from within sourcesChanged.
    if (changed) notifySourcesChanged();
    return kVXNoErr;
}

// Makes a folder the one chosen folder source. The previous choice is marked gone, not deleted, so
// choosing it again finds its record. No listener is told from here; the caller learns the outcome
// from the result.
VXResult IBRImportSourceManager::setFolderSource(const VXQtPath& folder) {
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString id = QDir::cleanPath(folder.toString());
    QMutexLocker lock(&mSourcesMutex);
    if (id == mFolderSourceId) return kVXNoErr;
    // A live record under this id that is not the chosen folder is a card already offered, and two
    // sources cannot share an id.
    if (mVolumeRecords.contains(id) && !mVolumeRecords[id].gone) return kVXErrNameInUse;
    if (!mFolderSourceId.isEmpty() && mVolumeRecords.contains(mFolderSourceId))
        mVolumeRecords[mFolderSourceId].gone = true;
    mFolderSourceId = id;
    // The folder was a source before: its record is revived with the same source object.
    if (mVolumeRecords.contains(id)) {
        mVolumeRecords[id].gone = false;
        return kVXNoErr;
    }
    auto* source = new BRImportSource();
    source->kind = BRImportSource::kVolume;
    source->sourceId = id;
    source->displayName = QFileInfo(id).fileName();
    // Unlike a card, a folder source has the same path for its id and its root, and it needs no
    // DCIM folder inside.
    source->path = VXQtPath(id, true);
    source->isFolderSource = true;
    addSource(source);
    source->Release();
    return kVXNoErr;
}

QString IBRImportSourceManager::folderSourceId() {
    QMutexLocker lock(&mSourcesMutex);
    return mFolderSourceId;
}

// A source marked gone still reports its kind, as its record remains. An id in neither map gives
// 0.
int IBRImportSourceManager::sourceKind(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    if (mDeviceRecords.contains(sourceId)) return BRImportSource::kDevice;
    if (mVolumeRecords.contains(sourceId)) return BRImportSource::kVolume;
    return 0;
}

void IBRImportSourceManager::setItemDataCallback(ItemCallback callback) {
    mItemDataCallback = std::move(callback);
}

void IBRImportSourceManager::setItemEventCallback(ItemCallback callback) {
    mItemEventCallback = std::move(callback);
}

// Stores how far a device's listing has come; an id that is no known device changes nothing. The
// return value is the finished argument handed back, not a sign that the id was found.
bool IBRImportSourceManager::setEnumerationState(const QString& sourceId, bool finished, VXResult result) {
    QMutexLocker lock(&mSourcesMutex);
    if (mDeviceRecords.contains(sourceId)) {
        mDeviceRecords[sourceId].finished = finished;
        mDeviceRecords[sourceId].result = result;
    }
    return finished;
}

void IBRImportSourceManager::notifySourcesChanged() {
    // Held through the whole round, so a listener being removed on another thread is not called
    // after removeSourcesListener returns.
    QMutexLocker lock(&mListenersMutex);
    for (IBRImportPtpSourceAddedOrRemovedListener* l : mSourcesListeners)
        l->sourcesChanged();
}

// No reference is taken, so a listener must remove itself before it is destroyed. One added twice
// is called twice, and a single removal drops both entries.
void IBRImportSourceManager::addSourcesListener(IBRImportPtpSourceAddedOrRemovedListener* listener) {
    if (!listener) return;
    QMutexLocker lock(&mListenersMutex);
    mSourcesListeners.append(listener);
}

void IBRImportSourceManager::removeSourcesListener(IBRImportPtpSourceAddedOrRemovedListener* listener) {
    QMutexLocker lock(&mListenersMutex);
    mSourcesListeners.removeAll(listener);
}

// The first database opened stays in use: later calls succeed without looking at their path.
VXResult IBRImportSourceManager::createDuplicateDetector(const QString& databasePath) {
    QMutexLocker lock(&mSourcesMutex);
    if (mDuplicateDetector) return kVXNoErr;
    return VXImportDuplicateDetector::create(databasePath, &mDuplicateDetector);
}

bool IBRImportSourceManager::alreadyImported(const QString& fileName, const QDateTime& captured) {
    if (fileName.isEmpty() || !captured.isValid()) VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Until createDuplicateDetector has succeeded there is nothing to ask, and photos count as
    // new.
    if (!mDuplicateDetector) {
        VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
        return false;
    }
    bool imported = false;
    mDuplicateDetector->alreadyImported(fileName, captured, &imported);
    return imported;
}

VXResult IBRImportSourceManager::setAlreadyImported(const QString& fileName, const QDateTime& captured) {
    if (fileName.isEmpty() || !captured.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mDuplicateDetector) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return mDuplicateDetector->setAlreadyImported(fileName, captured);
}

// Records a whole batch. All entries are checked before the first is stored, so one empty name or
// invalid date refuses the batch and leaves the database as it was.
VXResult IBRImportSourceManager::setAlreadyImported(const QList<QPair<QString, QDateTime>>& photos) {
    for (const auto& photo : photos)
        if (photo.first.isEmpty() || !photo.second.isValid())
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mDuplicateDetector) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return mDuplicateDetector->setAlreadyImported(photos);
}

// Hands an event to the listener of its source. The reference taken under the lock keeps the
// listener alive, and the call itself runs unlocked so that notify may add or remove listeners. An
// event for a source without a listener is dropped.
void IBRImportSourceManager::deliverImporterEvent(const BRImporterEvent& event) {
    IBRImporterListener* listener = nullptr;
    {
        QMutexLocker lock(&mImporterListenersMutex);
        listener = mImporterListeners.value(event.sourceId);
        if (listener) listener->AddRef();
    }
    if (!listener) return;
    listener->notify(event);
    listener->Release();
}

// Starts an import by making the source's queue and marking the source as importing. Each success
// needs an endImport, or further imports from this source are refused.
VXResult IBRImportSourceManager::createImportQueue(const QString& sourceId) {
    if (sourceId.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        QMutexLocker lock(&mSourcesMutex);
        // A second import from a source whose import runs would replace the
        // running job's queue under it.
        if (mImporting.contains(sourceId)) return VXLogEvent(kVXErrSharingViolation, __FILE__, __LINE__);
    }
    // Runs outside the lock because openSession takes the same mutex. On an error the source is
    // not marked, so the import can be tried again.
    if (VXResult err = openSession(sourceId)) return err;
    QMutexLocker lock(&mSourcesMutex);
    mImporting.insert(sourceId);
    return kVXNoErr;
}

VXResult IBRImportSourceManager::endImport(const QString& sourceId) {
    {
        QMutexLocker lock(&mSourcesMutex);
        // Only the call that clears the mark does the clean-up; a second endImport returns here.
        if (!mImporting.remove(sourceId)) return kVXNoErr;
        delete mSessions.take(sourceId);
    }
    endSession(sourceId);
    return kVXNoErr;
}

bool IBRImportSourceManager::isImporting(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    return mImporting.contains(sourceId);
}

// The item comes with a reference that the caller must release, as requestFileData does. Null
// means the source is not open or the key is unknown.
BRImportItem* IBRImportSourceManager::itemForKey(const QString& sourceId, const QString& key) {
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    return context ? context->itemForKey(key) : nullptr;
}

BRImportContent* IBRImportSourceManager::contentForSource(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    // Referenced under the lock, so the content outlives a removeSource on another thread; the
    // caller must release it.
    if (context) context->AddRef();
    return context;
}

namespace {

// The regular files of a folder whose names do not survive the round trip
// through QString, as items keyed and read by their bytes.
QList<BRImportItem*> rawNamedFiles(const QString& folder) {
    QList<BRImportItem*> out;
    // A folder that cannot be opened gives an empty list, the same as one without such names.
    const QByteArray dirBytes = QFile::encodeName(folder);
    DIR* dir = ::opendir(dirBytes.constData());
    if (!dir) return out;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) continue;
        const QString decoded = QFile::decodeName(name);
        // A byte that is not valid UTF-8 becomes a replacement character when decoded, and that
        // encodes to other bytes, so the comparison fails and the file is kept for this list.
        if (QFile::encodeName(decoded) == name) continue; // Qt lists it
        const QByteArray raw = dirBytes + '/' + name;
        struct stat st {};
        // lstat does not follow links, so symbolic links are left out along with folders and
        // devices.
        if (::lstat(raw.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        auto* item = new BRImportPhotoOrVideo();
        // The key spells the bytes in hex, so two names that decode to the same text stay
        // distinct: the bytes 41 ff 2e 4a 50 47 give a key ending in "/#41ff2e4a5047".
        item->key = folder + QStringLiteral("/#") + QString::fromLatin1(name.toHex());
        // The name shown is a cleaned text for people and for the copy; opening the file needs
        // rawPath.
        item->fileName = SXRenameEngine::cleanValue(decoded);
        item->rawPath = raw;
        item->creationDate = QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC);
        item->kind = VXQtPath(item->fileName).isVideo() ? BRImportItem::kVideo : BRImportItem::kPhoto;
        out << item;
    }
    ::closedir(dir);
    // readdir promises no order, so the list is sorted by bytes to come out the same each time.
    std::sort(out.begin(), out.end(),
              [](BRImportItem* a, BRImportItem* b) { return a->rawPath < b->rawPath; });
    return out;
}

// Copies a file named by its bytes into `folder` under `name` (a free one),
// written under a temporary name and renamed into place; its path.
VXResult copyRawFile(const QByteArray& source, const QString& folder, const QString& name, VXQtPath* copied) {
    // The name is chosen free in the folder, so an earlier copy with the same cleaned name is not
    // overwritten.
    const VXQtPath target = VXQtPathUtils::createPathWithUniqueName(VXQtPath(folder, true), name, true);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    // A missing file is answered without a log entry, since the caller turns it into a
    // source-offline result when the card was pulled.
    if (in < 0) return errno == ENOENT ? kVXErrFileNotFound : VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    // The temporary file sits in the target folder, so the final rename stays within one file
    // system.
    VXFileMgr::TempFile temp(QFile::encodeName(folder).toStdString());
    bool ok = temp.ok();
    int out = ok ? ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC) : -1;
    ok = out >= 0;
    char buffer[1 << 16];
    // Copies up to 65536 bytes a round until read gives 0. A write that takes fewer bytes than
    // were read counts as a failure.
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 || ::write(out, buffer, size_t(n)) != n) ok = false;
    }
    // Kept before fsync and close can change errno, so a disk that fills during the loop is
    // reported as kVXErrDiskFull.
    const int writeErr = errno;
    // The data is flushed before the rename, so the final name does not appear ahead of its
    // contents.
    if (out >= 0 && (::fsync(out) != 0 || ::close(out) != 0)) ok = false;
    ::close(in);
    if (!ok) return writeErr == ENOSPC ? kVXErrDiskFull : VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    if (temp.replace(QFile::encodeName(target.toString()).toStdString()) != 0)
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    *copied = target;
    return kVXNoErr;
}

} // namespace

VXResult IBRImportSourceManager::fillVolumeContent(const QString& sourceId, bool includeSubfolders,
                                                   bool skipDuplicates) {
    // The root is copied under the lock and the folders are then read without it, since a slow
    // card would otherwise block every other use of the sources. The source must have been opened,
    // as that is what creates its content.
    VXQtPath root;
    {
        QMutexLocker lock(&mSourcesMutex);
        if (!mVolumeRecords.contains(sourceId) || !mVolumeRecords[sourceId].source ||
            !mSourceContexts.contains(sourceId))
            return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        root = mVolumeRecords[sourceId].source->path;
    }
    // A card (a folder that holds DCIM, or DCIM itself) keeps its photos in
    // DCIM's subfolders, one per camera folder: those are always listed, so
    // a card shows its photos whether or not subfolders are included.
    QString cardPhotos = QDir::cleanPath(cardFolder(root).toString());
    // A card source's root is already its DCIM folder, so cardFolder looks for a DCIM inside DCIM
    // and normally finds none; the root's own name decides then.
    if (cardPhotos.isEmpty() && QFileInfo(QDir::cleanPath(root.toString()))
                                        .fileName()
                                        .compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0)
        cardPhotos = QDir::cleanPath(root.toString());
    // The added slash keeps to whole components: with "/media/A/DCIM" the folder
    // "/media/A/DCIM/100" is on the card and "/media/A/DCIM2" is not.
    auto onCard = [&cardPhotos](const QString& folder) {
        return !cardPhotos.isEmpty() &&
               (folder == cardPhotos || folder.startsWith(cardPhotos + QLatin1Char('/')));
    };
    // Files in name order, folder by folder; hidden files and what the
    // catalog does not keep (notes, thumbnails of the camera) are left out.
    QList<BRImportItem*> found;
    // A work list in place of recursion: folders are taken from the front and subfolders added at
    // the end, so a level is finished before the next one begins.
    QStringList folders{root.toString()};
    // How long the listing and its duplicate checks took, for the log.
    QElapsedTimer listing;
    listing.start();
    qint64 checkNs = 0;
    int alreadyThere = 0;
    // Needs the item's fileName and creationDate set, because the duplicate lookup goes by those
    // two.
    auto check = [&](BRImportItem* item) {
        QElapsedTimer one;
        one.start();
        item->alreadyImported = alreadyImported(item->fileName, item->creationDate);
        checkNs += one.nsecsElapsed();
        alreadyThere += item->alreadyImported ? 1 : 0;
        // A photo imported before is unticked only when duplicates are to be skipped; otherwise it
        // is still marked as imported but stays ticked.
        item->checked = !(skipDuplicates && item->alreadyImported);
    };
    while (!folders.isEmpty()) {
        const QDir dir(folders.takeFirst());
        // Hidden files too: a card's "..JPG" is a photo whose name the
        // import makes usable. Hidden folders (a trash, the camera's
        // caches) and the resource forks another system leaves ("._*") are
        // no photos of the card.
        const QFileInfoList entries = dir.entryInfoList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                // Linked folders are not entered, so a link pointing back to a parent cannot keep
                // the loop running.
                if ((includeSubfolders || onCard(QDir::cleanPath(entry.absoluteFilePath()))) &&
                    !entry.isSymLink() && !entry.fileName().startsWith(QLatin1Char('.')))
                    folders << entry.absoluteFilePath();
                continue;
            }
            const QString name = entry.fileName();
            if (name.startsWith(QLatin1String("._"))) continue;
            // A hidden name is judged by its extension alone (the catalog
            // keeps no hidden file; the copy is named to be seen).
            if (!VXExploreService::isCatalogFile(
                    name.startsWith(QLatin1Char('.')) ? QStringLiteral("photo.") + entry.suffix() : name))
                continue;
            auto* item = new BRImportPhotoOrVideo();
            item->key = entry.absoluteFilePath();
            item->fileName = entry.fileName();
            item->path = VXQtPath(entry.absoluteFilePath());
            // The modification time: a card file's status-change time moves
            // when it is only read on some systems, which would make the same
            // photo look new to the duplicate check.
            item->creationDate = entry.lastModified().toUTC();
            item->kind = item->path.isVideo() ? BRImportItem::kVideo : BRImportItem::kPhoto;
            check(item);
            found << item;
        }
        // Names that are not UTF-8: Qt's listing leaves them out.
        for (BRImportItem* item : rawNamedFiles(dir.absolutePath()))
            if (VXExploreService::isCatalogFile(item->fileName)) {
                // The lookup uses the cleaned name, which is also the name the copy gets.
                check(item);
                found << item;
            } else {
                // Each item from rawNamedFiles arrives with its creation reference, so one that is
                // not kept must be released here.
                item->Release();
            }
    }
    VXLogWithParams(kVXLogInfo, "Import", kVXNoErr,
                    "Import: listed %lld files of %s in %.0f ms, %d of them imported before (the duplicate "
                    "check %.1f ms)",
                    static_cast<long long>(found.size()), root.toString().toUtf8().constData(),
                    listing.nsecsElapsed() / 1e6, alreadyThere, checkNs / 1e6);
    // The source may have been closed while the folders were read, so its content is looked up
    // afresh. The old items are replaced in one step under the lock, and no reader sees a
    // half-filled list.
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    if (context) {
        context->clear();
        context->addItems(found);
    }
    // Drops the creation references whether or not the content was still there; without it the
    // items simply end here.
    for (BRImportItem* i : found)
        i->Release();
    return context ? kVXNoErr : VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
}

// --- Linux half ----------------------------------------------------------------

VXResult BRImportSourceManagerLinux::requestItemData(const QString& sourceId, const QString& key) {
    // With no working folder only files with a usable path can be answered: a device request is
    // refused, and a file known by its bytes gets kVXErrNotSupported in its event.
    return requestFileData(sourceId, key, QString());
}

// Finds the file behind a key and answers with an event. kVXNoErr only says that the request was
// taken; whether the file was found is in the event's result. For a volume the event is delivered
// before this returns, on the caller's thread, while a device's comes later.
VXResult BRImportSourceManagerLinux::requestFileData(const QString& sourceId, const QString& key,
                                                     const QString& workingFolder) {
    if (sourceId.isEmpty() || key.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (sourceKind(sourceId) == BRImportSource::kDevice) {
        // Streamed by the data thread into the working folder; the answer
        // comes as an event.
        if (workingFolder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        enqueueDataJob(sourceId, key, 2, workingFolder);
        return kVXNoErr;
    }
    BRImporterEvent event;
    event.kind = BRImporterEvent::kItemData;
    event.sourceId = sourceId;
    event.key = key;
    BRImportItem* item = itemForKey(sourceId, key);
    if (item && !item->rawPath.isEmpty()) {
        // A name Qt cannot hold: the file is copied into the working folder
        // here, by its bytes, and answered from there.
        event.fileName = item->fileName;
        VXQtPath copied;
        event.result = workingFolder.isEmpty()
                           ? kVXErrNotSupported
                           : copyRawFile(item->rawPath, workingFolder, item->fileName, &copied);
        // The copy only knows that the file is missing; asking for the volume tells a pulled card
        // from a single deleted file.
        if (event.result == kVXErrFileNotFound &&
            !VXVolumes::isVolumeOnline(QFile::decodeName(item->rawPath)))
            event.result = kVXErrSourceOffline;
        event.path = copied;
        item->Release();
    } else if (!item) {
        event.result = kVXErrNotFound;
    } else {
        event.fileName = item->fileName;
        event.path = item->path;
        const QString file = item->path.toString();
        if (!QFileInfo(file).isFile()) {
            // A card that went away takes all its files with it; a file
            // deleted from a card still there is only that item.
            VXQtPath root;
            {
                QMutexLocker lock(&mSourcesMutex);
                if (mVolumeRecords.contains(sourceId) && mVolumeRecords[sourceId].source)
                    root = mVolumeRecords[sourceId].source->path;
            }
            // Both must hold for the source to count as present: the volume is mounted and the
            // source's root is still a folder.
            const bool online = VXVolumes::isVolumeOnline(file) && QFileInfo(root.toString()).isDir();
            event.result = online ? kVXErrFileNotFound : kVXErrSourceOffline;
            // Cleared so that a failed event does not carry a path to a file that is not there.
            event.path = VXQtPath();
        }
        item->Release();
    }
    // Sent with no lock held here, so the listener may call back into the manager, for instance to
    // request the next file.
    deliverImporterEvent(event);
    return kVXNoErr;
}

// Devices come first, and an error there ends the refresh with the volumes left as they were.
VXResult BRImportSourceManagerLinux::refreshSources() {
    const VXResult err = enumerateDevices();
    if (err != kVXNoErr) return err;
    return updateVolumeSources();
}

// Makes the source the current one and gives it a content. For a volume that content is empty
// until fillVolumeContent runs. Opening it again keeps the existing content and its items, and a
// source marked gone is refused.
VXResult BRImportSourceManagerLinux::openSource(const QString& sourceId) {
    if (sourceId.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (sourceKind(sourceId) == BRImportSource::kDevice) return openDeviceSource(sourceId);
    QMutexLocker lock(&mSourcesMutex);
    if (!mVolumeRecords.contains(sourceId) || mVolumeRecords[sourceId].gone)
        return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    mCurrentSourceId = sourceId;
    if (!mSourceContexts.contains(sourceId)) mSourceContexts.insert(sourceId, new BRImportContent());
    return kVXNoErr;
}

// Closes a source in a fixed order: the current id is cleared first, because removeSource keeps
// the content of the current source. An import that still runs has a session, and that keeps the
// content too.
VXResult BRImportSourceManagerLinux::closeSource(const QString& sourceId) {
    const bool device = sourceKind(sourceId) == BRImportSource::kDevice;
    if (device) closeDeviceSession();
    {
        QMutexLocker lock(&mSourcesMutex);
        if (mCurrentSourceId == sourceId) mCurrentSourceId.clear();
    }
    const VXResult err = removeSource(sourceId);
    // A device whose import still runs keeps its connection until the
    // import ends.
    if (device) endSession(sourceId);
    return err;
}

// Appends to the list without clearing it. Each item gets a reference that the caller must
// release, so the items outlive a new listing that empties the content.
VXResult BRImportSourceManagerLinux::listItems(const QString& sourceId, std::vector<BRImportItem*>* out,
                                               bool) {
    if (!out) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    if (!context) return kVXErrBadArgument;
    QList<BRImportItem*> items;
    context->items(&items);
    for (BRImportItem* i : items) {
        i->AddRef();
        out->push_back(i);
    }
    return kVXNoErr;
}

VXResult BRImportSourceManagerLinux::addSource(BRImportSource* source) {
    // Called with the sources mutex held.
    if (!source) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (source->kind == BRImportSource::kDevice ? mDeviceRecords.contains(source->sourceId)
                                                : mVolumeRecords.contains(source->sourceId))
        return kVXNoErr; // an existing record is kept as it is
    // This reference belongs to the record and is released in the destructor; the caller keeps and
    // releases its own.
    source->AddRef();
    if (source->kind == BRImportSource::kDevice) {
        DeviceRecord r;
        r.source = source;
        mDeviceRecords.insert(source->sourceId, r);
    } else {
        VolumeRecord r;
        r.source = source;
        mVolumeRecords.insert(source->sourceId, r);
    }
    return kVXNoErr;
}

// Lets go of the listed items only; the source's record stays, so it can be opened again. While
// the source is current or has a session nothing happens, and the answer is still kVXNoErr.
// closeSession and closeSource therefore end their own use first and then call this.
VXResult BRImportSourceManagerLinux::removeSource(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    if (sourceId == mCurrentSourceId || mSessions.contains(sourceId)) return kVXNoErr;
    if (BRImportContent* c = mSourceContexts.take(sourceId)) c->Release();
    return kVXNoErr;
}
