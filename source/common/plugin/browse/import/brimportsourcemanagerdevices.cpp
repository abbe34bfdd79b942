// The device half of the Linux source manager: records of the cameras and
// phones plugged in, the walk of the open one, thumbnails and files through
// the data thread, and the end of an import whose device went away.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include "brimportgetptpdatathread.h"
#include "brimportsourcemanager.h"
#include "brimportsourcemanagerlinux.h"
#include "sximageformatlist.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/os/VXImportDevices.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

// Thumbnails: the long side asked of the decoder, and the largest preview
// or photo fetched to make one (a bigger photo keeps no thumbnail rather
// than hold the device for a whole large transfer).
constexpr int32_t kThumbnailLongSide = 320;
// 16 MiB, handed to readPreview as its limit. The cast comes first so the shift is done in size_t.
constexpr size_t kMaxPreviewBytes = size_t(16) << 20;
// 64 MiB, compared with the size the device reported: a photo of exactly 67108864 bytes is still
// fetched whole, one byte more is not.
constexpr int64_t kMaxPhotoForThumbnail = int64_t(64) << 20;
// How deep a walk descends (a device that reports a folder inside itself
// must not walk for ever).
constexpr int kMaxWalkDepth = 32;

// A device's file name as one safe name component: no separators, no
// control characters, not hidden, not "." or ".."; empty when nothing of it
// is usable (the caller generates one).
QString safeComponent(const std::string& deviceName) {
    // The length is passed along, so a zero byte inside the name does not cut it short; it reaches
    // the loop below and becomes an underscore.
    QString name = QString::fromUtf8(deviceName.data(), int(deviceName.size()));
    QString out;
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
                   ? QLatin1Char('_')
                   : c;
    // Separators are already underscores here, so "../DCIM/a.jpg" has become ".._DCIM_a.jpg" and
    // leaves this loop as "_DCIM_a.jpg".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    // A name that was a single separator or control character is now just "_" and counts as
    // unusable, like an empty one.
    if (out.isEmpty() || out == QLatin1String("_")) return QString();
    return out;
}

// 1 photo, 2 video, 0 neither: by the MIME type the device gives, then by
// the name's extension.
int classify(const VXImportDeviceObject& o, const QString& name) {
    // The MIME type wins over the name: an object given as "image/jpeg" is a photo even when its
    // name ends in ".mp4". Other or missing types fall through to the extension.
    const QString mime = QString::fromStdString(o.mimeType);
    if (mime.startsWith(QLatin1String("image/"))) return 1;
    if (mime.startsWith(QLatin1String("video/"))) return 2;
    // section() returns the whole string when there is no dot, so a file named just "jpg" would
    // yield the extension "jpg"; the test for a dot on the next line rules that out.
    const QString ext = name.section(QLatin1Char('.'), -1).toLower();
    if (!name.contains(QLatin1Char('.')) || ext.isEmpty()) return 0;
    if (SXImageFormatList::isSupportedExtension(ext)) return 1;
    if (VXQtPathFilter::videoExtensions().contains(ext)) return 2;
    return 0;
}

// Decodes an image file by our own readers (their size and dimension
// limits apply: the bytes come from a device) for a thumbnail.
QImage decodeThumbnail(const std::string& path) {
    // Both references start null and are released at the end whenever they were set, also when
    // decoding or orienting failed. A null QImage is the only sign of failure, and both thumbnail
    // readers turn it into kVXErrUnreadable.
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXImageFormatThumbInfo info;
    QImage out;
    if (VXImageFormatDecodeForThumbnail(path.c_str(), kThumbnailLongSide, kVXThumbDecodeEmbeddedIfCovers, 1,
                                        &image, &profile, &info) == kVXNoErr &&
        image) {
        VXImageRef upright = nullptr;
        if (VXImageFormatOrientImage(image, info.orientation, &upright) == kVXNoErr && upright) {
            out = VXQtImageUtils::createQImageFromVXImage(upright);
            VXImageRelease(upright);
        }
    }
    if (image) VXImageRelease(image);
    if (profile) VXColorProfileRelease(profile);
    return out;
}

// write() may take fewer bytes than offered, so the loop goes on from what was accepted. An empty
// string succeeds without a write, which leaves it to the decoder to reject the empty file.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

// --- the listener --------------------------------------------------------------------------------

BRImportSourcesManagerLinuxDeviceChangeListener::BRImportSourcesManagerLinuxDeviceChangeListener(
    BRImportSourceManagerLinux* manager)
    : mManager(manager) {
    // Connected by signal name because the application's own class is not known here. The name is
    // looked up at run time, which is why construct() first checks that the signal exists.
    QObject::connect(QCoreApplication::instance(), SIGNAL(deviceConfigChanged()), this,
                     SLOT(onDeviceChangedSlot()));
}

BRImportSourcesManagerLinuxDeviceChangeListener::~BRImportSourcesManagerLinuxDeviceChangeListener() {
    // The application object may already be destroyed when the manager goes, and instance() is
    // null then.
    if (QCoreApplication::instance()) QCoreApplication::instance()->disconnect(this);
}

void BRImportSourcesManagerLinuxDeviceChangeListener::onDeviceChangedSlot() {
    // A signal that comes in while the first is still being handled, for example from an event
    // loop run by a listener, is dropped rather than nested.
    if (mBusy) return;
    mBusy = true;
    mManager->onDeviceChanged();
    mBusy = false;
}

// --- construction and teardown -------------------------------------------------------------------

BRImportSourceManagerLinux::BRImportSourceManagerLinux() : mDevices(VXImportDevices::create()) {
    construct();
}

BRImportSourceManagerLinux::BRImportSourceManagerLinux(std::unique_ptr<VXImportDevices> devices)
    : mDevices(std::move(devices)) {
    construct();
}

void BRImportSourceManagerLinux::construct() {
    // The walk thread is only made here and runs when a device source opens; the data thread
    // starts at once and waits for jobs. Both work on this manager, so teardown() must end them
    // before its members go.
    mWalkThread = new BRPtpEnumThreadLinux([this] { return walkCurrentDevice(); });
    mDataThread = new BRImportGetPtpDataThread(this);
    mDataThread->start();
    // The application's device signal, where there is one (the suite's
    // application object; a test application has none and calls
    // onDeviceChanged itself).
    QCoreApplication* app = QCoreApplication::instance();
    // The listener's slot runs in the thread that creates it, so it is made only on the
    // application's thread. indexOfSignal gives -1 for an application without the signal, and
    // connecting would then fail.
    if (app && QThread::currentThread() == app->thread() &&
        app->metaObject()->indexOfSignal("deviceConfigChanged()") >= 0)
        mDeviceChangeListener = new BRImportSourcesManagerLinuxDeviceChangeListener(this);
}

BRImportSourceManagerLinux::~BRImportSourceManagerLinux() {
    // Runs first, while the threads, records and sources are all still in place.
    if (mDestroyCallback) mDestroyCallback();
    // Must happen in this destructor and not in the base class's: the threads use members of this
    // class, which are gone by the time the base destructor runs.
    teardown();
}

void BRImportSourceManagerLinux::teardown() {
    // The order matters: first no new device signals, then the walk, then the data thread. Runs a
    // second time when the destructor follows shutdown(), so each pointer is cleared after its
    // delete and tested before use.
    delete mDeviceChangeListener;
    mDeviceChangeListener = nullptr;
    stopWalk();
    // From here on enqueueDataJob and refreshDevices return at once, so no new work arrives while
    // the threads are being ended.
    mShuttingDown = true;
    // Transfers under way end at their device's cancel, so the data thread
    // stops without waiting on a slow device.
    {
        QMutexLocker lock(&mSourcesMutex);
        for (DevicePlatform& p : mDevicePlatforms)
            if (p.connection) p.connection->cancel();
    }
    if (mDataThread) {
        if (!mDataThread->stop() && !mDataThread->wait(500)) {
            VXLogWithParams(kVXLogError, "Import", kVXErrUnreadable,
                            "The camera data thread did not stop cleanly");
            // Its device was cancelled, so it ends; it uses this manager
            // and must not outlive it.
            mDataThread->wait();
        }
        delete mDataThread;
        mDataThread = nullptr;
    }
    if (mWalkThread) {
        // A walk that outlasted the 500 ms of stopWalk is waited for without a limit, because it
        // uses this manager. It looks at the flag before each folder and each file.
        mStopWalk = true;
        mWalkThread->wait();
        delete mWalkThread;
        mWalkThread = nullptr;
    }
    QMutexLocker lock(&mSourcesMutex);
    // Only after both threads have ended: this drops the connections and the key maps they look
    // things up in.
    mDevicePlatforms.clear();
}

VXResult BRImportSourceManagerLinux::shutdown() {
    // Before the lock, since teardown() takes the same plain mutex and would otherwise block on
    // itself.
    teardown();
    QMutexLocker lock(&mSourcesMutex);
    for (VolumeRecord& r : mVolumeRecords)
        if (r.source) r.source->Release();
    mVolumeRecords.clear();
    mFolderSourceId.clear();
    mCurrentSourceId.clear();
    return kVXNoErr;
}

// --- the device list -----------------------------------------------------------------------------

VXResult BRImportSourceManagerLinux::enumerateDevices() {
    if (!deviceRefreshSuspended()) refreshDevices();
    return kVXNoErr;
}

// Compares the devices found with the records. With records A and B and a list of B and C, C gets
// a record, A is marked gone, B stays as it is, and the listeners are told once. The device list
// is read before the mutex is taken, so a slow listing does not hold up the other threads.
void BRImportSourceManagerLinux::refreshDevices() {
    if (!mDevices || mShuttingDown) return; // no device list: cards and folders only
    std::vector<VXImportDeviceInfo> found;
    mDevices->list(&found);
    bool changed = false;
    {
        QMutexLocker lock(&mSourcesMutex);
        QSet<QString> present;
        for (const VXImportDeviceInfo& d : found) {
            const QString id = QString::fromStdString(d.id);
            present.insert(id);
            if (mDeviceRecords.contains(id)) {
                // A device that came back counts as a change but keeps its record and keys. Its
                // connection was dropped when it went, so openDeviceSource opens a new one.
                if (mDeviceRecords[id].gone) changed = true;
                mDeviceRecords[id].gone = false;
                continue;
            }
            auto* source = new BRImportSource();
            source->kind = BRImportSource::kDevice;
            source->sourceId = id;
            source->displayName = QString::fromStdString(d.name);
            addSource(source);
            source->Release();
            changed = true;
        }
        for (auto it = mDeviceRecords.begin(); it != mDeviceRecords.end(); ++it) {
            if (present.contains(it.key()) || it->gone) continue;
            it->gone = true;
            changed = true;
            VXLogWithParams(kVXLogInfo, "Import", kVXNoErr, "Device %s was removed.",
                            it->source ? it->source->displayName.toUtf8().constData() : "");
            // Its transfers end now; the maps of keys stay for its return.
            DevicePlatform& p = mDevicePlatforms[it.key()];
            // Cancelling has to come before the reset: a worker may hold its own shared pointer to
            // the connection, and dropping this one alone would not end its transfer.
            if (p.connection) p.connection->cancel();
            p.connection.reset();
        }
    }
    // Told after the mutex is released, so a listener can ask the manager for its sources from
    // inside the call.
    if (changed) notifySourcesChanged();
}

bool BRImportSourceManagerLinux::deviceRemoved(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    return mDeviceRecords.contains(sourceId) && mDeviceRecords[sourceId].gone;
}

bool BRImportSourceManagerLinux::readStopped(const QString& sourceId, VXResult* result) {
    QMutexLocker lock(&mSourcesMutex);
    // An unknown source yields a default record, so it reads as not finished and without an error,
    // just like a walk still under way.
    const DeviceRecord r = mDeviceRecords.value(sourceId);
    if (result) *result = r.result;
    return r.finished;
}

// Hands out a shared pointer of the caller's own, so refreshDevices can drop the record's
// connection while a worker is still using it. Empty when the device is unknown, gone or not
// opened yet.
std::shared_ptr<VXImportDevice> BRImportSourceManagerLinux::deviceForSource(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    if (sourceId.isEmpty() || !mDeviceRecords.contains(sourceId) || mDeviceRecords[sourceId].gone) return {};
    return mDevicePlatforms.value(sourceId).connection;
}

// Gives an object the same key on each walk: the first object seen becomes "device:1", the next
// "device:2", and asking for the first again returns "device:1". The counter is shared by all
// devices, so two of them cannot produce the same key.
QString BRImportSourceManagerLinux::keyForObject(const QString& sourceId, const QString& objectId) {
    QMutexLocker lock(&mSourcesMutex);
    if (objectId.isEmpty() || !mDeviceRecords.contains(sourceId)) return QString();
    DevicePlatform& p = mDevicePlatforms[sourceId];
    const QString known = p.objectToKey.value(objectId);
    if (!known.isEmpty()) return known;
    // Unique for the manager's life, as the records are.
    const QString key = QStringLiteral("device:%1").arg(++mKeyCounter);
    // The two maps are filled together: walks look up by object, and processDataJob turns a key
    // back into the object to read.
    p.objectToKey.insert(objectId, key);
    p.keyToObject.insert(key, objectId);
    return key;
}

// --- sessions and the walk -----------------------------------------------------------------------

bool BRImportSourceManagerLinux::stopWalk() {
    bool stopped = true;
    if (mWalkThread && mWalkThread->isRunning()) {
        // Stays set after this call, so a walk that is slow to stop still ends at its next check;
        // openDeviceSource clears it just before the next start.
        mStopWalk = true;
        if (!mWalkThread->wait(500)) {
            VXLogWithParams(kVXLogError, "Import", kVXErrUnreadable,
                            "BRImportSourceManagerLinux did not stop cleanly");
            stopped = false;
        }
    }
    QMutexLocker lock(&mFoundLock);
    // Items nobody has taken belong to the walk that ended. Left in the list, they would be handed
    // to the content of the next source opened.
    for (BRImportItem* i : mFound)
        i->Release();
    mFound.clear();
    return stopped;
}

void BRImportSourceManagerLinux::closeDeviceSession() {
    // The result can be ignored here because openDeviceSource makes sure again that no walk runs
    // before it starts one.
    stopWalk();
    if (mDataThread) mDataThread->clearThumbnailQueue();
}

VXResult BRImportSourceManagerLinux::openDeviceSource(const QString& sourceId) {
    // Never two walks on one device: a walk that did not stop within its
    // 500 ms (a slow listing) is waited for a little longer, then refused.
    if (!stopWalk() && !mWalkThread->wait(3000))
        return VXLogEvent(kVXErrSharingViolation, __FILE__, __LINE__);
    std::shared_ptr<VXImportDevice> connection;
    {
        QMutexLocker lock(&mSourcesMutex);
        if (!mDeviceRecords.contains(sourceId) || mDeviceRecords[sourceId].gone)
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        connection = mDevicePlatforms.value(sourceId).connection;
    }
    if (!connection) {
        // Opened without the mutex held, as the device may take its time and other threads need
        // the records meanwhile.
        const VXResult err = mDevices ? mDevices->open(sourceId.toStdString(), &connection) : kVXErrNotFound;
        if (err || !connection) {
            // Marks the walk as finished with an error, so a caller that polls readStopped learns
            // of the failure instead of waiting for a walk that never began.
            setEnumerationState(sourceId, true, kVXErrUnreadable);
            return kVXErrUnreadable; // logged with its cause by the device layer
        }
        QMutexLocker lock(&mSourcesMutex);
        mDevicePlatforms[sourceId].connection = connection;
    }
    {
        QMutexLocker lock(&mSourcesMutex);
        // requestThumbnail sends its jobs to this source, and endSession keeps the connection of
        // this source open.
        mCurrentSourceId = sourceId;
        // A fresh walk fills a fresh content (its items' marks and
        // imported-before state as they are now); a running import keeps
        // the content its queue was made from.
        if (!mImporting.contains(sourceId)) {
            if (BRImportContent* old = mSourceContexts.take(sourceId)) old->Release();
        }
        if (!mSourceContexts.contains(sourceId)) mSourceContexts.insert(sourceId, new BRImportContent());
    }
    // Set before the thread starts: a very short walk could otherwise report its end first and
    // have it overwritten with "not finished".
    setEnumerationState(sourceId, false, kVXNoErr);
    // Written without a lock, which works only because the walk thread is not running at this
    // point and reads the value after start().
    mWalkSourceId = sourceId;
    mStopWalk = false;
    mWalkThread->start();
    return kVXNoErr;
}

void BRImportSourceManagerLinux::endSession(const QString& sourceId) {
    QMutexLocker lock(&mSourcesMutex);
    // The connection is dropped only when nothing needs it: not while the device is the one shown,
    // and not while its import is still listed as running. The key maps stay for the next time it
    // is opened.
    if (!mDeviceRecords.contains(sourceId) || sourceId == mCurrentSourceId || mImporting.contains(sourceId))
        return;
    mDevicePlatforms[sourceId].connection.reset();
}

VXResult BRImportSourceManagerLinux::walkCurrentDevice() {
    const QString sourceId = mWalkSourceId;
    const std::shared_ptr<VXImportDevice> device = deviceForSource(sourceId);
    if (!device) {
        setEnumerationState(sourceId, true, kVXErrNoMemory);
        return kVXErrNoMemory;
    }
    const VXResult result = walkObjects(device, sourceId, "/", 0);
    // Comes after the last items went into mFound, so a caller that sees the walk finished and
    // then takes the found items gets all of them. A walk that was stopped also ends up here, as
    // finished without an error.
    setEnumerationState(sourceId, true, result);
    return result;
}

VXResult BRImportSourceManagerLinux::walkObjects(const std::shared_ptr<VXImportDevice>& device,
                                                 const QString& sourceId, const std::string& folder,
                                                 int depth) {
    // The root is depth 0, so folders down to depth 32 are listed and one at depth 33 is passed
    // over without an error.
    if (mStopWalk || depth > kMaxWalkDepth) return kVXNoErr;
    std::vector<VXImportDeviceObject> objects;
    const VXResult err = device->listFolder(folder, &objects);
    // The root refused: the device is offline (locked, asleep) or busy; a
    // deeper refusal only skips what lies below.
    if (err) return folder == "/" && err != kVXErrCancelled ? err : kVXNoErr;
    // The folder's files first, handed over together, then its folders.
    QList<BRImportItem*> items;
    // createItem returns null for files that are neither photo nor video, and those are left out.
    // It locks the sources mutex itself, so it has to run before mFoundLock is taken below.
    for (const VXImportDeviceObject& o : objects)
        if (!o.isFolder && !mStopWalk)
            if (BRImportItem* item = createItem(sourceId, o)) items.append(item);
    if (!items.isEmpty()) {
        QMutexLocker lock(&mFoundLock);
        mFound.append(items);
    }
    // The result of a deeper walk is not used, so a folder the device refuses does not keep its
    // siblings from being walked.
    for (const VXImportDeviceObject& o : objects)
        if (o.isFolder && !mStopWalk) walkObjects(device, sourceId, o.id, depth + 1);
    return kVXNoErr;
}

BRImportItem* BRImportSourceManagerLinux::createItem(const QString& sourceId, const VXImportDeviceObject& o) {
    QString name = safeComponent(o.name);
    const int kind = classify(o, name.isEmpty() ? QString::fromUtf8(o.name.c_str()) : name);
    if (kind == 0) return nullptr;
    const QString objectId = QString::fromUtf8(o.id.data(), int(o.id.size()));
    // The last 12 hex digits are the last six bytes of the object's id: "/store/7" gives
    // "file-746f72652f37". Such names can repeat between objects; the key is what tells items
    // apart.
    if (name.isEmpty())
        name = QStringLiteral("file-%1").arg(
            QString::fromLatin1(QByteArray(o.id.data(), int(o.id.size())).toHex().right(12)));
    // A photo known only by its MIME type may have no extension, so "IMG_1" becomes "IMG_1.jpg".
    // Videos keep their name as it is.
    if (kind == 1 && !name.contains(QLatin1Char('.'))) name += QLatin1String(".jpg");
    BRImportPhotoOrVideo* item = kind == 1 ? static_cast<BRImportPhotoOrVideo*>(new BRImportPhoto())
                                           : static_cast<BRImportPhotoOrVideo*>(new BRImportVideo());
    item->key = keyForObject(sourceId, objectId);
    item->fileName = name;
    // Without a modification time the date stays invalid, and the item is then not looked up in
    // the duplicate record.
    if (o.modified > 0) item->creationDate = QDateTime::fromSecsSinceEpoch(o.modified, Qt::UTC);
    // A negative size means the device gave none. Zero is a real size: readFileData will then
    // expect exactly zero bytes.
    item->hasSize = o.size >= 0;
    item->size = o.size >= 0 ? o.size : 0;
    bool hasDetector;
    {
        QMutexLocker lock(&mSourcesMutex);
        hasDetector = mDuplicateDetector != nullptr;
    }
    if (hasDetector && item->creationDate.isValid())
        item->alreadyImported = alreadyImported(item->fileName, item->creationDate);
    return item;
}

bool BRImportSourceManagerLinux::hasFoundItems() {
    QMutexLocker lock(&mFoundLock);
    return !mFound.isEmpty();
}

VXResult BRImportSourceManagerLinux::takeFoundItems(const QString& sourceId, QStringList* addedKeys,
                                                    bool excludeDuplicates) {
    // Cleared first, so the caller has an empty list when the call fails.
    if (addedKeys) addedKeys->clear();
    // mFoundLock comes before the sources mutex; taking them the other way round elsewhere could
    // deadlock. The found items do not say which device they came from, so sourceId must be the
    // source whose walk produced them.
    QMutexLocker found(&mFoundLock);
    QMutexLocker lock(&mSourcesMutex);
    BRImportContent* context = mSourceContexts.value(sourceId);
    if (!context) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    for (BRImportItem* i : mFound) {
        // An item imported before is still added and listed, only without its check mark.
        if (excludeDuplicates && i->alreadyImported) i->checked = false;
        if (addedKeys) *addedKeys << i->key;
    }
    context->addItems(mFound);
    for (BRImportItem* i : mFound)
        i->Release();
    mFound.clear();
    return kVXNoErr;
}

// --- data ----------------------------------------------------------------------------------------

bool BRImportSourceManagerLinux::hasPendingRequests() {
    return mDataThread && mDataThread->waitingJobs() > 0;
}

VXResult BRImportSourceManagerLinux::requestThumbnail(BRImportItem* item) {
    auto* media = dynamic_cast<BRImportPhotoOrVideo*>(item);
    if (!item) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // An item that is neither photo nor video cannot hold a thumbnail, which is no error. Only a
    // null item is.
    if (!media) return kVXNoErr;
    {
        QMutexLocker lock(&media->lock);
        if (!media->thumbnail.isNull()) return kVXNoErr;
    }
    QString sourceId;
    {
        QMutexLocker lock(&mSourcesMutex);
        // The job goes to the source open now and not to one named by the item, so the item has to
        // belong to that source.
        sourceId = mCurrentSourceId;
    }
    enqueueDataJob(sourceId, item->key, kBRImportDataThumbnail, QString());
    return kVXNoErr;
}

void BRImportSourceManagerLinux::enqueueDataJob(const QString& sourceId, const QString& key, int32_t kind,
                                                const QString& workingFolder) {
    // Jobs are dropped silently here, so success from requestThumbnail does not promise that a
    // thumbnail will arrive.
    if (mShuttingDown || key.isEmpty() || sourceId.isEmpty() || !mDataThread) return;
    // Copied when the job is made: jobs already queued keep this callback even if another one is
    // set later.
    const ItemCallback changed = mItemDataCallback;
    auto callback = [this, sourceId, changed](const QString& itemKey) {
        if (!changed || itemKey.isEmpty()) return;
        // Looked up again by key on the data thread, because the content may have been replaced
        // since the request. If the item is gone, nobody is told.
        if (BRImportItem* item = itemForKey(sourceId, itemKey)) {
            changed(sourceId, item);
            item->Release();
        }
    };
    auto* job = new BRImportGetPtpDataThreadJobData(sourceId, key, {kind}, callback, workingFolder);
    mDataThread->addJob(job);
    job->Release();
}

void BRImportSourceManagerLinux::processDataJob(BRImportGetPtpDataThreadJobData* job) {
    QString objectId;
    {
        QMutexLocker lock(&mSourcesMutex);
        // value() gives an empty object id for an unknown source as well as for an unknown key.
        // Cards and folders have no keys in these maps, which is how their thumbnails reach the
        // branch below.
        objectId = mDevicePlatforms.value(job->sourceId).keyToObject.value(job->key);
    }
    // Only the first kind of a job is served; an empty list gives 0, which matches no branch.
    const int32_t kind = job->kinds.value(0);
    if (objectId.isEmpty() && kind == kBRImportDataThumbnail &&
        sourceKind(job->sourceId) == BRImportSource::kVolume) {
        // A card or folder photo: decoded where it lies.
        if (readVolumeThumbnail(job->sourceId, job->key) == kVXNoErr && job->callback)
            job->callback(job->key);
        return;
    }
    if (objectId.isEmpty()) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        // The import waits for this answer: a key the device never had
        // fails now rather than at the import's time limit.
        if (kind == kBRImportDataFile) sendFileEvent(job->sourceId, job->key, QString(), kVXErrNotFound);
        return;
    }
    if (kind == kBRImportDataThumbnail) {
        if (readThumbnail(job->sourceId, job->key, objectId) == kVXNoErr && job->callback)
            job->callback(job->key);
    } else if (kind == kBRImportDataFile) {
        readFileData(job->sourceId, job->key, objectId, job->workingFolder);
    }
}

VXResult BRImportSourceManagerLinux::readThumbnail(const QString& sourceId, const QString& key,
                                                   const QString& objectId) {
    // The preview goes through a temporary file because the decoder reads from a path. Each way
    // out has to release the reference itemForKey gave.
    BRImportItem* found = itemForKey(sourceId, key);
    auto* item = dynamic_cast<BRImportPhotoOrVideo*>(found);
    if (!item) {
        if (found) found->Release();
        return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    }
    const std::shared_ptr<VXImportDevice> device = deviceForSource(sourceId);
    if (!device) {
        item->Release();
        return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    }
    const std::string object = objectId.toStdString();
    VXFileMgr::TempFile temp(QDir::tempPath().toStdString());
    const int fd = temp.ok() ? ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC) : -1;
    VXResult err = fd < 0 ? VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__) : kVXNoErr;
    if (!err) {
        std::string preview;
        err = device->readPreview(object, kMaxPreviewBytes, &preview);
        // Only "no preview" leads to reading the whole photo; any other error stands. A 5 MiB
        // photo without a preview is fetched, while one of 80 MiB, one of unknown size, or a video
        // ends with kVXErrNotFound.
        if (!err) {
            err = writeAll(fd, preview) ? kVXNoErr : VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        } else if (err == kVXErrNotFound && !item->isVideo() && item->hasSize &&
                   item->size <= kMaxPhotoForThumbnail) {
            // No preview stored: the photo itself, when it is small enough.
            int64_t written = 0;
            err = device->readFile(object, fd, &written);
        }
    }
    if (fd >= 0) ::close(fd);
    if (!err) {
        const QImage image = decodeThumbnail(temp.path());
        if (image.isNull()) {
            err = kVXErrUnreadable;
        } else {
            // Locked just for the assignment, after the slow decoding, so a reader of the
            // thumbnail on another thread is barely held up.
            QMutexLocker lock(&item->lock);
            item->thumbnail = image;
        }
    }
    item->Release();
    return err;
}

VXResult BRImportSourceManagerLinux::readVolumeThumbnail(const QString& sourceId, const QString& key) {
    BRImportItem* found = itemForKey(sourceId, key);
    auto* item = dynamic_cast<BRImportPhotoOrVideo*>(found);
    VXResult err = item && !item->path.isEmpty() ? kVXNoErr : kVXErrNotFound;
    if (!err) {
        const QImage image = decodeThumbnail(QFile::encodeName(item->path.toString()).toStdString());
        if (image.isNull()) {
            err = kVXErrUnreadable;
        } else {
            QMutexLocker lock(&item->lock);
            item->thumbnail = image;
        }
    }
    // Released through found and not item, since item is null when the cast fails although a
    // reference was given.
    if (found) found->Release();
    return err;
}

void BRImportSourceManagerLinux::sendFileEvent(const QString& sourceId, const QString& key,
                                               const QString& fileName, VXResult result,
                                               const VXQtPath& path) {
    BRImporterEvent event;
    event.kind = BRImporterEvent::kItemData;
    event.sourceId = sourceId;
    event.key = key;
    event.fileName = fileName;
    event.path = path;
    event.result = result;
    // The callers in this half have let go of the sources mutex by now, so the listener can call
    // back into the manager.
    deliverImporterEvent(event);
}

void BRImportSourceManagerLinux::readFileData(const QString& sourceId, const QString& key,
                                              const QString& objectId, const QString& workingFolder) {
    BRImportItem* item = nullptr;
    {
        QMutexLocker lock(&mSourcesMutex);
        // The item comes from the import's queue and not from the content on show. Each way out of
        // this method sends exactly one event, because the import waits for an answer to each
        // request.
        if (BRImportQueue* queue = mSessions.value(sourceId)) item = queue->takeItem(key);
    }
    if (!item) {
        VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        sendFileEvent(sourceId, key, QString(), kVXErrNotFound);
        return;
    }
    const QString fileName = item->fileName;
    const auto* media = dynamic_cast<BRImportPhotoOrVideo*>(item);
    // -1 stands for a size the device did not give and turns off the length check below.
    const int64_t expected = media && media->hasSize ? media->size : -1;
    item->Release();
    const std::shared_ptr<VXImportDevice> device = deviceForSource(sourceId);
    if (!device) {
        // A device marked gone gives the offline code; one that is present but has no open
        // connection gives the other.
        sendFileEvent(sourceId, key, fileName,
                      deviceRemoved(sourceId) ? kVXErrSourceOffline : kVXErrNoMemory);
        return;
    }
    // Streamed into a temporary of the working folder and put in place
    // under the item's name only when every byte arrived.
    VXFileMgr::TempFile temp(QFile::encodeName(workingFolder).toStdString());
    const int fd = temp.ok() ? ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        sendFileEvent(sourceId, key, fileName, temp.error() == ENOSPC ? kVXErrDiskFull : kVXErrFileWrite);
        return;
    }
    int64_t written = 0;
    VXResult err = device->readFile(objectId.toStdString(), fd, &written);
    // close() can be the first to report a failed write, such as a full disk. It stands first in
    // the condition so that the file is closed in each case, and an earlier error is kept.
    if (::close(fd) != 0 && !err) err = VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    // A transfer can end early without an error: 4200000 bytes of an expected 5000000 become
    // kVXErrUnreadable, and the file is not put in place.
    if (!err && expected >= 0 && written != expected) {
        VXLogWithParams(kVXLogError, "Import", kVXErrUnreadable, "%s arrived with %lld of its %lld bytes",
                        fileName.toUtf8().constData(), static_cast<long long>(written),
                        static_cast<long long>(expected));
        err = kVXErrUnreadable;
    }
    // A pulled plug may show up as an ordinary read error, so the device is asked whether it is
    // still there. A cancelled transfer keeps its own code.
    if (err && err != kVXErrCancelled && err != kVXErrSourceOffline && !device->present())
        err = kVXErrSourceOffline;
    VXQtPath target;
    if (!err) {
        // Two folders of a camera can hold the same file name, so the target may get a different
        // one. The event carries the item's name in fileName and the real place in path.
        target = VXQtPathUtils::createPathWithUniqueName(VXQtPath(workingFolder, true), fileName, true);
        if (temp.placeNew(QFile::encodeName(target.toString()).toStdString()) != 0)
            err = VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    sendFileEvent(sourceId, key, fileName, err, err ? VXQtPath() : target);
}

// --- device changes ------------------------------------------------------------------------------

void BRImportSourceManagerLinux::onDeviceChanged() {
    if (mImportDialogOpen) return; // the dialog refreshes its own list
    // Reads the device records without locking, so the caller must hold the sources mutex.
    auto present = [this] {
        QSet<QString> ids;
        for (auto it = mDeviceRecords.cbegin(); it != mDeviceRecords.cend(); ++it)
            if (it->source && !it->gone) ids.insert(it.key());
        return ids;
    };
    QSet<QString> before;
    {
        QMutexLocker lock(&mSourcesMutex);
        // Returns before the refresh too: without a running import, a device signal does not
        // update the records here.
        if (mImporting.isEmpty()) return; // nothing runs that could lose its device
        before = present();
    }
    // Takes the sources mutex itself, so it has to stand between the two locked blocks.
    refreshDevices();
    QSet<QString> after;
    {
        QMutexLocker lock(&mSourcesMutex);
        after = present();
    }
    // Only devices lost in this refresh: {A, B} before and {B, C} after leaves A. A newly
    // plugged-in device does not appear.
    for (const QString& id : before - after) {
        if (id.isEmpty()) {
            VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
            continue;
        }
        sendFileEvent(id, QString(), QString(), kVXErrSourceOffline); // no key: the whole source
    }
}
