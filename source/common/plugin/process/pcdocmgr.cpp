/*
 * Keeps a map from catalog key to open item and takes each photo through two stages. openDoc
 * gathers facts, preview and settings on the calling thread, then inserts the item; loadDoc copies
 * what the loader needs into a request and runs it on the pool. The job posts its result back to
 * the manager's thread, where onLoadJobDone stores it in the item and emits docReady. One
 * recursive mutex guards the map, so locked methods may call each other. The job number ties a
 * result to the load that asked for it, and a shared flag carries cancels to the worker.
 */
#include "pcdocmgr.h"

#include "SXPhotoBuilder.h"
#include "vx/core/VXProcess.h"

#include <QImage>
#include <QMutexLocker>
#include <QPainter>

#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtImageUtils.h"
#include "sxhostconfig.h"
#include "sxsetpercameradefaultscmd.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Passes the code through, so it can wrap a return value; success and cancels are not logged. The
// macro below supplies the line of the caller.
VXResult loggedAt(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}
#define logged(err) loggedAt((err), __LINE__)

bool isRawPath(const VXQtPath& path) {
    static const QStringList raw = {"dng", "cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef", "srw"};
    return raw.contains(path.extension().toLower());
}

} // namespace

// ---- item --------------------------------------------------------------------------

PCDocItem::PCDocItem() : mBackupMgr(new PCBackupMgr()) {}

PCDocItem::~PCDocItem() {
    if (mDocCtrlr) mDocCtrlr->Release();
    if (mLocation) mLocation->Release();
    mBackupMgr->Release();
}

// The new controller is retained before the old one is released, so setting the one already held
// cannot destroy it.
void PCDocItem::setDocCtrlr(PCStackDocCtrlr* ctrlr) {
    if (ctrlr) ctrlr->AddRef();
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = ctrlr;
}

void PCDocItem::setDoc(VXDocRef doc) {
    mDoc.reset(doc ? VXDocRetain(doc) : nullptr);
}

// Fills the item from a catalog copy of the photo. The path and guid must be set before the last
// step, as the backup is looked up by both.
VXResult PCDocItem::initFromCatalog(VXExploreService* service, VXPhotoLocation* location) {
    if (!service || !location) return logged(kVXErrNullObject);
    mKey = location->key();
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = service->readCopy(mKey, 16, &item)) return logged(err);
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    // The cast gives null both for a null item and for one of another type; only the latter has a
    // reference to drop.
    if (!photo) {
        if (item) item->Release();
        return logged(kVXErrBadArgument);
    }
    VXQtPath path;
    if (VXResult err = service->pathFromKey(mKey, &path)) {
        photo->Release();
        return logged(err);
    }
    mPath = path.isEmpty() ? location->path() : path;
    mGuid = photo->guid();
    // A reference into the photo, so it must not be used after the Release below.
    const VXExploreMetadata& metadata = photo->metadata();
    mSize = QSize(metadata.width, metadata.height);
    // A catalog orientation of 0 becomes 1, the upright EXIF code; 6, for example, stays 6.
    mOrientation = metadata.orientation == 0 ? 1 : metadata.orientation;
    mMake = metadata.make;
    mModel = metadata.model;
    mTier1Raw = isRawPath(mPath) && photo->rawTier() == 1;
    photo->Release();
    return logged(mBackupMgr->findBackup(mPath, mGuid));
}

VXImageRef PCDocItem::unavailableImage(const QString& reason) {
    return VXQtImageUtils::createUnavailableImage(reason);
}

// A missing service, cache entry or thumbnail is no error: each falls through to the unavailable
// picture, and only the lack of that one fails.
VXResult PCDocItem::loadPreview(VXPreviewSvc* previews) {
    mPreview.reset();
    if (previews) {
        if (VXPreviewSvcEntry* entry = previews->checkCacheCopy(mKey)) {
            VXImageRef image = nullptr;
            int32_t serial = 0;
            if (entry->getHighQualityThumbnailCopy(&image, &serial) && image) mPreview.reset(image);
            entry->Release();
        }
    }
    if (!mPreview) mPreview.reset(unavailableImage());
    return mPreview ? kVXNoErr : logged(kVXErrNotFound);
}

// ---- manager ----------------------------------------------------------------------

PCDocMgr::PCDocMgr() {
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<PCDocMsg>("PCDocMsg"); });
}

// Jobs capture this object, so it must outlive them: shutdown raises their cancel flags, then the
// wait lets them finish before the members go.
PCDocMgr::~PCDocMgr() {
    shutdown();
    mPool.waitForDone();
}

VXResult PCDocMgr::initialize(KMFHost* host) {
    QMutexLocker lock(&mMutex);
    // A repeated call while active keeps the first host and takes no second set of service
    // references.
    if (mActive) return kVXNoErr;
    mExplore = VXExploreService::sharedInstanceAddRef();
    mPreviews = VXPreviewSvc::sharedInstanceAddRef();
    mSettingsSvc = VXNDService::sharedInstanceAddRef();
    mHost = host;
    mActive = true;
    return kVXNoErr;
}

VXResult PCDocMgr::shutdown() {
    QMutexLocker lock(&mMutex);
    cancelAllJobs();
    releaseAllDocs();
    if (mExplore) mExplore->Release();
    if (mPreviews) mPreviews->Release();
    if (mSettingsSvc) mSettingsSvc->Release();
    mExplore = nullptr;
    mPreviews = nullptr;
    mSettingsSvc = nullptr;
    mHost = nullptr;
    // A load that ends from now on finds the manager inactive; onLoadJobDone then frees its result
    // and emits nothing.
    mActive = false;
    return kVXNoErr;
}

bool PCDocMgr::isActive() const {
    QMutexLocker lock(&mMutex);
    return mActive;
}

// Picks the settings the load will start from. A backup's settings win and end the search; without
// a service or a guid the item keeps none, which is still success.
VXResult PCDocMgr::findSettings(PCDocItem* item) {
    if (item->hasBackup()) {
        item->setSettings(item->backupMgr()->settings());
        return kVXNoErr;
    }
    if (!mSettingsSvc || item->guid().isEmpty()) return kVXNoErr;
    // Settings the catalog application handed over for the photo become its
    // own first (logged there when they cannot; the photo then opens as it is).
    if (const SXPhotoBuilder::SettingsMigration migrate = SXPhotoBuilder::settingsMigration())
        migrate(item->path(), item->guid(), VXProcessGetNumProcessors(), nullptr, nullptr);
    // Edits a newer version of the program left are not read here; the
    // user is told when the photo shows (its last compatible edits open).
    bool newer = false;
    if (mSettingsSvc->getNewerTypeExistsForPhoto(item->guid(), &newer) == kVXNoErr)
        item->setNewerSettings(newer);
    VXNDSettingsWrapper* wrapper = nullptr;
    if (VXResult err = mSettingsSvc->getSettingForPhotoCopy(item->guid(), &wrapper,
                                                            SXHostConfig::preferredSettingsKey(), true))
        return logged(err);
    if (!wrapper || wrapper->archive().isEmpty()) {
        // Never edited: the photo starts from its camera's default preset,
        // when the per-camera table names one (the preset is then the
        // photo's own settings, as if the catalog pass had given it).
        bool applied = false;
        SXSetPerCameraDefaultsCmd defaults;
        // A failure is logged where it arose; the photo then opens as it is.
        defaults.applyToPhotoGuid(item->guid(), &applied);
        if (applied) {
            // The first wrapper goes before the second query writes over the pointer; that query
            // is needed because the preset was stored after the first one.
            if (wrapper) wrapper->Release();
            wrapper = nullptr;
            if (VXResult err = mSettingsSvc->getSettingForPhotoCopy(
                    item->guid(), &wrapper, SXHostConfig::preferredSettingsKey(), true))
                return logged(err);
        }
    }
    if (wrapper) {
        const QByteArray archive = wrapper->archive();
        if (!archive.isEmpty()) {
            // CFDataCreate copies the bytes, so the data outlives the archive; the local reference
            // ends with this block while the item holds its own.
            CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                               CFIndex(archive.size())));
            item->setSettings(data.get());
        }
        wrapper->Release();
    }
    return kVXNoErr;
}

VXResult PCDocMgr::openDoc(VXPhotoLocation* location, PCDocItem** out) {
    if (out) *out = nullptr;
    if (!location) return logged(kVXErrNullObject);
    VXExploreService* explore = nullptr;
    VXPreviewSvc* previews = nullptr;
    {
        // The extra references keep both services alive through the steps below, which run
        // unlocked and may open a message box during which a shutdown could occur.
        QMutexLocker lock(&mMutex);
        if (mDocs.contains(location->key())) return logged(kVXErrNoTargetLayer);
        explore = mExplore;
        previews = mPreviews;
        if (explore) explore->AddRef();
        if (previews) previews->AddRef();
    }
    auto releaseServices = [&] {
        if (explore) explore->Release();
        if (previews) previews->Release();
    };
    auto* item = new PCDocItem();
    location->AddRef();
    item->mLocation = location;
    VXResult err = item->initFromCatalog(explore, location);
    if (!err && item->hasBackup()) {
        // Asked with no lock held: the load jobs' completion must be able
        // to run while the question is open.
        const bool keep =
            mBackupQuestion
                ? mBackupQuestion(*item)
                : TessolMessageBox::question(TessolApplication::dialogParent(), tr("Use Backup?"),
                                             tr("A backup editing session of this photo was found.  Do you "
                                                "want to use the backup?"),
                                             QMessageBox::Ok | QMessageBox::Cancel,
                                             QMessageBox::NoButton) != QMessageBox::Cancel;
        // Must come before findSettings, which prefers a backup's settings for as long as the item
        // has one.
        if (!keep) item->discardBackup();
    }
    if (!err) err = item->loadPreview(previews);
    if (!err) err = findSettings(item);
    releaseServices();
    if (err) {
        item->Release();
        return err;
    }
    QMutexLocker lock(&mMutex);
    // Opened meanwhile (the question ran an event loop).
    if (mDocs.contains(item->key())) {
        item->Release();
        return logged(kVXErrNoTargetLayer);
    }
    // The map takes over the reference the item was created with; the caller's is added
    // separately.
    mDocs.insert(item->key(), item);
    if (out) {
        item->AddRef();
        *out = item;
    }
    return kVXNoErr;
}

VXResult PCDocMgr::loadDoc(PCDocItem* item, bool exclusive) {
    if (!item) return logged(kVXErrNoTargetLayer);
    if (!mLoader) {
        // The missing loader is logged once per process but returned on every call.
        static std::once_flag once;
        std::call_once(once, [] { VX_LOG_EVENT(kVXErrNotSupported); });
        return kVXErrNotSupported;
    }
    QMutexLocker lock(&mMutex);
    if (exclusive) cancelAllJobs();
    LoadRequest request;
    request.key = item->key();
    request.path = item->path();
    request.settings = CFRef<CFDataRef>::retain(item->settings());
    if (item->hasBackup()) request.backupPhoto = item->backupMgr()->photoPath();
    request.orientation = item->orientation();
    // Cleared after the cancel above, which also marks this item if it was already loading;
    // otherwise the new job would stop at once.
    item->cancelFlag()->store(false);
    request.cancel = item->cancelFlag();
    const int jobId = ++mNextJobId;
    item->setJobId(jobId);
    if (exclusive)
        for (auto it = mDocs.begin(); it != mDocs.end();) {
            // A load just cancelled still has its job number until its completion arrives, so its
            // item is not idle and stays in the map. Items being edited stay too.
            if (it.value() != item && it.value()->isIdle()) {
                it.value()->Release();
                it = mDocs.erase(it);
            } else {
                ++it;
            }
        }
    Loader loader = mLoader;
    mPool.start([this, loader, request, jobId] {
        PCStackDocCtrlr* ctrlr = nullptr;
        VXDocRef doc = nullptr;
        bool resetAll = false;
        // A job cancelled while it waited in the queue never calls the loader. The check after it
        // turns a late cancel into a cancelled result, whose controller and document onLoadJobDone
        // still frees.
        VXResult err = request.cancel->load() ? kVXErrCancelled : loader(request, &ctrlr, &resetAll, &doc);
        if (!err && request.cancel->load()) err = kVXErrCancelled;
        QMetaObject::invokeMethod(
            this,
            [this, key = request.key, jobId, err, ctrlr, resetAll, doc] {
                onLoadJobDone(key, jobId, err, ctrlr, resetAll, doc);
            },
            Qt::QueuedConnection);
    });
    return kVXNoErr;
}

void PCDocMgr::onLoadJobDone(const VXExploreKey& key, int jobId, VXResult result, PCStackDocCtrlr* ctrlr,
                             bool resetAll, VXDocRef doc) {
    // Takes over the job's document reference, so every way out of the method drops it; the item
    // retains its own.
    const VXDocOwner read(doc);
    {
        QMutexLocker lock(&mMutex);
        if (!mActive) {
            if (ctrlr) ctrlr->Release();
            return;
        }
        PCDocItem* item = mDocs.value(key);
        // The item may have been closed, or loaded again, since the job started. If job 3 ends
        // after job 4 was queued for the same item, 3 is not 4 and the item is left alone.
        if (item && item->jobId() == jobId) {
            if (result == kVXNoErr) {
                // The photo loaded: its backup has served.
                item->discardBackup();
                item->setDocCtrlr(ctrlr);
                item->setDoc(read.get());
            }
            item->setJobId(-1);
        }
        // Drops the job's reference, whether or not the item took one of its own.
        if (ctrlr) ctrlr->Release();
        if (result && result != kVXErrCancelled) logged(result);
    }
    // Emitted with the lock released, so slots that open dialogs or wait do not hold up other
    // threads. A cancel is reported as 0, so receivers cannot tell it from success by the code
    // alone.
    emit docReady(PCDocMsg(key, result == kVXErrCancelled ? 0 : result, resetAll));
}

void PCDocMgr::waitForLoads() {
    // Waits for the workers only: their completions are queued, so docReady follows once this
    // object's thread runs its event loop.
    mPool.waitForDone();
}

PCDocItem* PCDocMgr::findDoc(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    PCDocItem* item = mDocs.value(key);
    // Retained under the lock, so a closeDoc on another thread cannot free the item before the
    // caller has its reference.
    if (item) item->AddRef();
    return item;
}

VXResult PCDocMgr::closeDoc(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    // An unknown key gives null and still counts as success. Closing a loading item does not stop
    // its job; the result finds no item and is released.
    if (PCDocItem* item = mDocs.take(key)) item->Release();
    return kVXNoErr;
}

// Only raises the flags and returns at once; items keep their job numbers until the completions
// run.
void PCDocMgr::cancelAllJobs() {
    QMutexLocker lock(&mMutex);
    for (PCDocItem* item : std::as_const(mDocs))
        if (item->isLoading()) item->cancelFlag()->store(true);
}

// Drops the map's references only, so an item that a caller still holds lives on outside the map.
void PCDocMgr::releaseAllDocs() {
    QMutexLocker lock(&mMutex);
    for (PCDocItem* item : std::as_const(mDocs))
        item->Release();
    mDocs.clear();
}

bool PCDocMgr::isLoading(const VXExploreKey& key) {
    QMutexLocker lock(&mMutex);
    PCDocItem* item = mDocs.value(key);
    return item && item->isLoading();
}

// Asks the shared service rather than the manager's own pointer, so it also works before
// initialize. A failed lookup is logged and counts as not in the catalog.
bool PCDocMgr::isInCatalog(const VXExploreKey& key) const {
    VXExploreService* explore = VXExploreService::sharedInstance();
    if (!explore) return false;
    QString guid;
    if (VXResult err = explore->guidForKey(key, &guid)) {
        logged(err);
        return false;
    }
    return !guid.isEmpty();
}

int PCDocMgr::openCount() {
    QMutexLocker lock(&mMutex);
    return mDocs.size();
}
