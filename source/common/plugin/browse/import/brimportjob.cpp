#include "brimportjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "brimportparams.h"
#include "brmetadatapresets.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/os/VXFileSys.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

using PhaseClock = std::chrono::steady_clock;

// Adds the milliseconds since `from` to `phase` and restarts `from`.
void lap(double* phase, PhaseClock::time_point* from) {
    const PhaseClock::time_point now = PhaseClock::now();
    *phase += std::chrono::duration<double, std::milli>(now - *from).count();
    *from = now;
}

QString tr(const char* text) {
    return QCoreApplication::translate("BRImportJob", text);
}

QString tag() {
    return QString::fromLatin1(BRImportJob::kImportTag);
}

// The mount point of the volume that holds a path (the eject target and
// the "%1" of the out-of-space records); the path's root when none is
// listed.
QString volumeOf(const QString& path) {
    VXVolumeInfo info;
    if (VXVolumes::volumeForPath(path, &info)) return info.rootPath;
    return QStringLiteral("/");
}

// A name a source hands over as one safe file name: its last component,
// characters no name may hold made "-", never hidden, never empty; else a
// name made from the item's number with the extension of the file.
QString safeFileName(const QString& name, int index, const QString& extension) {
    QString n = SXRenameEngine::cleanValue(name.section(QLatin1Char('/'), -1));
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    // A name that was only dots before its extension ("..JPG") would be
    // left without one ("JPG"): it takes a made name with the extension.
    const bool lostExtension = !extension.isEmpty() && QFileInfo(n).suffix().isEmpty();
    if (n.isEmpty() || lostExtension || VXQtPathUtils::checkNewName(n) != kVXNoErr ||
        VXQtPathUtils::holdsControlCharacter(n)) {
        n = QStringLiteral("Import %1").arg(index + 1);
        const QString ext = SXRenameEngine::cleanValue(extension);
        if (!ext.isEmpty() && VXQtPathUtils::checkNewName(ext) == kVXNoErr) n += QLatin1Char('.') + ext;
    }
    return SXRenameEngine::fitFileName(QFileInfo(n).completeBaseName(), QFileInfo(n).suffix()) +
           (QFileInfo(n).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(n).suffix());
}

// The room left for the user on the file system that holds a folder (all
// of it when that cannot be told).
qint64 freeBytes(const QString& folder) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0) return std::numeric_limits<qint64>::max();
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// The sidecars that travel with a photo: files of its stem with one of
// these extensions beside it.
const char* const kSidecarSuffixes[] = {"xmp", "varnelx", "varnel"};

// The path names a symbolic link (itself, not what it points to).
bool isSymbolicLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names of a folder's files that may be sidecars, listed once a run
// (a card folder of thousands of photos is not read again for each).
// A sidecar that is a symbolic link is not taken (its copy would be a link,
// to anywhere or nowhere): its path goes into *links when asked for.
QStringList sidecarsOf(const QString& photo, QHash<QString, QStringList>* listed,
                       QStringList* links = nullptr) {
    const QFileInfo info(photo);
    const QString folder = info.path();
    auto it = listed->find(folder);
    if (it == listed->end()) {
        QStringList filters;
        for (const char* suffix : kSidecarSuffixes)
            filters << QStringLiteral("*.") + QLatin1String(suffix);
        it = listed->insert(folder, QDir(folder).entryList(filters, QDir::Files));
    }
    QStringList found;
    const QDir dir(folder);
    const QString stem = info.completeBaseName();
    for (const char* suffix : kSidecarSuffixes) {
        const QString wanted = stem + QLatin1Char('.') + QLatin1String(suffix);
        for (const QString& name : *it)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0 &&
                name.compare(info.fileName(), Qt::CaseInsensitive) != 0) {
                if (isSymbolicLink(dir.filePath(name))) {
                    if (links) *links << dir.filePath(name);
                    continue;
                }
                found << dir.filePath(name);
            }
    }
    return found;
}

// Both paths lie on one file system.
bool sameFileSystem(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Makes the files and then the folders durable, one fsync each: the files'
// bytes, then the names the folders gained. The files are synced on a few
// threads at once, whose syncs the file system serves together (their
// waits overlap; none of them is work for a processor). Only what the
// import wrote is waited for, never what other programs left unwritten on
// the same disk. `between` runs once the files are synced, before the
// folders are (the staged files' renames into place). The first failure,
// and in *failedFile (when given) the file or folder it was met on.
VXResult syncWritten(const QList<VXQtPath>& files, const QStringList& folders,
                     const std::function<void()>& between = {}, VXQtPath* failedFile = nullptr) {
    std::atomic<qsizetype> next{0};
    std::mutex failedLock;
    VXResult failed = kVXNoErr;
    // The failure told is that of the first file in the list's order (the
    // import's order), whichever of the threads met one first.
    qsizetype failedAt = files.size();
    const int parts = int(std::clamp<qsizetype>(files.size(), 1, 16));
    VXThreads::runParts(parts, "syncing imported files", [&](int) {
        for (qsizetype k = next++; k < files.size(); k = next++) {
            if (VXResult err = VXQtPathUtils::syncItem(files[k])) {
                std::lock_guard<std::mutex> lock(failedLock);
                if (k < failedAt) {
                    failed = err;
                    failedAt = k;
                }
            }
        }
    });
    if (failed) {
        if (failedFile) *failedFile = files[failedAt];
        return failed;
    }
    if (between) between();
    QSet<QString> done;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || done.contains(folder)) continue;
        done.insert(folder);
        if (VXResult err = VXQtPathUtils::syncItem(VXQtPath(folder, true))) {
            if (failedFile) *failedFile = VXQtPath(folder, true);
            return err;
        }
    }
    return kVXNoErr;
}

// Syncs each file, on a few threads at once as syncWritten does: each
// file's result.
std::vector<VXResult> syncEach(const QList<VXQtPath>& files) {
    std::vector<VXResult> results(size_t(files.size()), kVXNoErr);
    std::atomic<qsizetype> next{0};
    VXThreads::runParts(int(std::clamp<qsizetype>(files.size(), 1, 16)), "syncing imported files", [&](int) {
        for (qsizetype k = next++; k < files.size(); k = next++)
            results[size_t(k)] = VXQtPathUtils::syncItem(files[k]);
    });
    return results;
}

// The folder and those above it up to `root` (which comes last): each one
// that may have gained an entry when a file went into `folder`.
void addFoldersUpTo(const QString& folder, const QString& root, QStringList* out) {
    QString at = QDir::cleanPath(folder);
    const QString top = QDir::cleanPath(root);
    while (!at.isEmpty() && at != top && VXQtPathUtils::isPathInsideFolder(at, top)) {
        *out << at;
        const QString up = QFileInfo(at).path();
        if (up == at) break;
        at = up;
    }
    *out << top;
}

// Work handed on as it comes: one producer pushes indices while helpers
// take them; take() answers -1 once the queue is closed and empty, so a
// helper that runs only after the producer ended (no thread of its own)
// drains what is left and never waits.
class HandOver {
public:
    void push(qsizetype index) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mIndices.push_back(index);
        }
        mWake.notify_one();
    }
    void close() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mClosed = true;
        }
        mWake.notify_all();
    }
    qsizetype take() {
        std::unique_lock<std::mutex> lock(mLock);
        mWake.wait(lock, [this] { return !mIndices.empty() || mClosed; });
        if (mIndices.empty()) return -1;
        const qsizetype index = mIndices.front();
        mIndices.pop_front();
        return index;
    }

private:
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<qsizetype> mIndices;
    bool mClosed = false;
};

// The helper threads a batch's side work (metadata reads, sidecars) runs
// on: enough to keep up with the one thread that copies or catalogues (a
// photo's metadata takes a few times its copy), few enough to leave that
// thread its processor on a busy machine.
int helperThreads() {
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

} // namespace

// ---- listener -----------------------------------------------------------------------------------

void BRImportJob::ImportListener::notify(const BRImporterEvent& event) {
    if (event.kind != BRImporterEvent::kItemData) return;
    std::lock_guard<std::mutex> lock(mLock);
    if (!mWaiting || mAnswered) return;
    // Only the answer to the request under way: a late answer to an earlier
    // request that timed out must not complete this one with its file.
    const bool offline = event.key.isEmpty() && event.result == kVXErrSourceOffline;
    if (event.sourceId != mSourceId || (event.key != mKey && !offline)) return;
    mAnswer = event;
    mAnswered = true;
    mDone.notify_all();
}

void BRImportJob::ImportListener::expect(const QString& sourceId, const QString& key) {
    std::lock_guard<std::mutex> lock(mLock);
    mWaiting = true;
    mAnswered = false;
    mSourceId = sourceId;
    mKey = key;
    mAnswer = BRImporterEvent();
}

bool BRImportJob::ImportListener::wait(int32_t timeoutMs, BRImporterEvent* answer) {
    std::unique_lock<std::mutex> lock(mLock);
    const bool answered = mDone.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                         [this] { return mAnswered; });
    mWaiting = false;
    if (answered && answer) *answer = mAnswer;
    mAnswer = BRImporterEvent();
    return answered;
}

// ---- job ----------------------------------------------------------------------------------------

BRImportJob::BRImportJob(const QString& title) : VXBackgroundTask(title) {}

BRImportJob::~BRImportJob() {
    for (BRImportJobItem* item : mItems)
        item->Release();
    if (mListener) mListener->Release();
    if (mEditPreset) mEditPreset->Release();
    if (mPresetService) mPresetService->Release();
    if (mCatalog) mCatalog->Release();
    if (mParams) mParams->Release();
    if (mSourceManager) mSourceManager->Release();
}

void BRImportJob::setSourceManager(IBRImportSourceManager* manager) {
    if (manager) manager->AddRef();
    if (mSourceManager) mSourceManager->Release();
    mSourceManager = manager;
}

void BRImportJob::setParams(BRImportParams* params) {
    if (params) params->AddRef();
    if (mParams) mParams->Release();
    mParams = params;
}

int32_t BRImportJob::itemCount() const {
    return mParams ? int32_t(mParams->mItemKeys.size()) : 0;
}

QList<BRImportJobItem*> BRImportJob::items() const {
    for (BRImportJobItem* item : mItems)
        item->AddRef();
    return mItems;
}

QList<VXBackgroundTaskProgressError> BRImportJob::progressErrors() const {
    std::lock_guard<std::mutex> lock(mRecordsLock);
    return mErrors;
}

QList<VXExploreKey> BRImportJob::resultKeys() const {
    QList<VXExploreKey> keys;
    for (BRImportJobItem* item : mItems)
        if (item->destinationKey.isValid()) keys << item->destinationKey;
    return keys;
}

void BRImportJob::record(int32_t level, VXResult code, const QString& message) {
    {
        std::lock_guard<std::mutex> lock(mRecordsLock);
        mErrors.append(VXBackgroundTaskProgressError{message, code, level});
    }
    VXLogWithParams(level >= kLevelFatal ? kVXLogError : kVXLogInfo, nullptr, 0, "Import: %s (%d)",
                    message.toUtf8().constData(), int(code));
}

bool BRImportJob::canStart(QWidget* parent, QString* message) {
    if (message) message->clear();
    if (!mParams) return false;
    const bool throughManager = mSourceManager && mParams->mSourceFolder.isEmpty();
    QStringList checked;
    if (throughManager) mSourceManager->importQueueCheckedKeys(mParams->mSourceId, &checked);
    if (mParams->mItemKeys.isEmpty() && checked.isEmpty()) {
        if (message) *message = tr("No items to import are selected.");
        return false;
    }
    if (mParams->mDestination.isEmpty() || !QFileInfo(mParams->mDestination.toString()).isDir()) {
        if (message) *message = tr("The destination does not exist.");
        return false;
    }
    if (!mParams->mNewSubfolder.isEmpty() && !BRImportParams::isSafeFolderName(mParams->mNewSubfolder)) {
        if (message)
            *message = tr("The new subfolder \"%1\" is not a folder name.").arg(mParams->mNewSubfolder);
        return false;
    }
    if (throughManager && mSourceManager->isImporting(mParams->mSourceId)) {
        if (message) *message = tr("An import from %1 is already running.").arg(mParams->mSourceName);
        return false;
    }
    if (mParams->mBackupEnabled && !mParams->mBackupFolder.isEmpty() &&
        !QFileInfo(mParams->mBackupFolder.toString()).isDir()) {
        const QMessageBox::StandardButton answer =
            TessolMessageBox::question(parent, tr("Import Backup"),
                                       tr("The backup location %1 is not available. Do you want to continue?")
                                           .arg(mParams->mBackupFolder.filename()),
                                       QMessageBox::No | QMessageBox::Yes, QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
    }
    return true;
}

VXResult BRImportJob::prepare() {
    mListener = new ImportListener();
    if (mSourceManager && mParams->mSourceFolder.isEmpty()) {
        if (mParams->mSourceId.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        if (VXResult err = mSourceManager->createImportQueue(mParams->mSourceId)) return err;
        mSourceManager->addImportListener(mParams->mSourceId, mListener);
        QStringList keys;
        mSourceManager->importQueueCheckedKeys(mParams->mSourceId, &keys);
        mParams->mItemKeys.clear();
        for (const QString& key : keys)
            mParams->mItemKeys << VXExploreKey(key, VXExploreKey::kOriginClient);
    }
    if (!mParams->mSourceFolder.isEmpty()) {
        VXVolumeInfo volume;
        if (VXVolumes::volumeForPath(mParams->mSourceFolder.toString(), &volume))
            mSourceFolderVolume = volume.rootPath;
    }
    mCatalog = VXExploreService::sharedInstanceAddRef();
    if (!mCatalog) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    mPresetService = VXNDService::sharedInstanceAddRef();
    QString presetId = QString::fromUtf8(mParams->mPreset);
    if (presetId.isEmpty() && mParams->mUseSettingsFromLastEdit && SXSettings::sharedInstance())
        presetId = SXSettings::sharedInstance()->lastPhotoSetting();
    if (!presetId.isEmpty()) {
        if (!mPresetService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
        if (VXResult err = mPresetService->getPresetCopy(presetId, &mEditPreset))
            return VXLogEvent(err, __FILE__, __LINE__);
    }
    // The destination the user chose (the new subfolder goes below it).
    const VXQtPath chosenDestination = mParams->mDestination;
    // The new subfolder, below the destination and the backup folder.
    const QString sub = mParams->mNewSubfolder;
    if (!sub.isEmpty()) {
        if (!BRImportParams::isSafeFolderName(sub)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        const VXQtPath folder = mParams->mDestination.append(sub, true);
        if (!QFileInfo(folder.toString()).isDir())
            if (VXResult err = VXQtPathUtils::createFolder(folder)) {
                if (err == kVXErrAccessDenied) {
                    record(kLevelFatal, kVXErrPermissionDenied,
                           tr("Permission denied copying files to %1.").arg(folder.toString()));
                    return kVXErrCancelled;
                }
                return VXLogEvent(err, __FILE__, __LINE__);
            }
        mParams->mDestination = folder;
        if (mParams->mBackupEnabled && !mParams->mBackupFolder.isEmpty()) {
            const VXQtPath backup = mParams->mBackupFolder.append(sub, true);
            if (!QFileInfo(backup.toString()).isDir())
                if (VXResult err = VXQtPathUtils::createFolder(backup))
                    return VXLogEvent(err, __FILE__, __LINE__);
            mParams->mBackupFolder = backup;
        }
    }
    // The working folder: private and hidden inside the destination (so the
    // last step is a rename on the same file system); what a killed run
    // left there goes first.
    const std::string destination = QFile::encodeName(mParams->mDestination.toString()).toStdString();
    VXFileMgr::pruneStaleTemporaries(destination, true);
    std::string working;
    if (!VXFileMgr::createTempFolder(destination, &working)) {
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EROFS) {
            record(kLevelFatal, kVXErrPermissionDenied,
                   tr("Permission denied copying files to %1.").arg(mParams->mDestination.toString()));
        } else if (e == ENOSPC || e == EDQUOT) {
            record(kLevelFatal, kVXErrOutOfSpace,
                   tr("Destination %1 is out of space.").arg(volumeOf(mParams->mDestination.toString())));
        } else {
            record(kLevelFatal, kVXErrUnknown,
                   tr("Error saving %1 to destination.").arg(mParams->mDestination.toString()));
        }
        return kVXErrCancelled; // recorded
    }
    mWorkingFolder = QFile::decodeName(QByteArray::fromStdString(working));
    // What is imported is catalogued: the destination becomes a cataloged
    // folder unless one holds it already, so the imported photos join the
    // date albums, keywords and smart albums (a folder only browsed does
    // not).
    if (VXResult err = catalogDestination(chosenDestination)) VXLogEvent(err, __FILE__, __LINE__);
    // The backup's own working folder (its copies are staged with the
    // batch); none when it cannot be made: each backup copy is then synced
    // as it is made.
    if (mParams->mBackupEnabled && !mParams->mBackupFolder.isEmpty() &&
        QFileInfo(mParams->mBackupFolder.toString()).isDir()) {
        const std::string backup = QFile::encodeName(mParams->mBackupFolder.toString()).toStdString();
        VXFileMgr::pruneStaleTemporaries(backup, true);
        std::string made;
        if (VXFileMgr::createTempFolder(backup, &made))
            mBackupWorkingFolder = QFile::decodeName(QByteArray::fromStdString(made));
    }
    for (const VXExploreKey& key : mParams->mItemKeys) {
        auto* item = new BRImportJobItem();
        item->sourceKey = key;
        item->destinationRoot = mParams->mDestination;
        item->backupRoot = mParams->mBackupFolder;
        if (mSourceManager && mParams->mSourceFolder.isEmpty()) {
            if (BRImportItem* source = mSourceManager->itemForKey(mParams->mSourceId, key.value())) {
                item->sourceDate = source->creationDate;
                source->Release();
            }
        }
        mItems << item;
    }
    return kVXNoErr;
}

VXResult BRImportJob::run() {
    if (!mParams) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const PhaseClock::time_point started = PhaseClock::now();
    PhaseClock::time_point mark = started;
    mPhases = Phases();
    mSidecarSyncFailure = kVXNoErr;
    mPhases.queued = mStartClock.isValid() ? double(mStartClock.elapsed()) : 0.0;
    const VXResult prepared = prepare();
    lap(&mPhases.prepare, &mark);
    if (VXResult err = prepared) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        // The source is not left busy by a run that never started.
        finish();
        return err;
    }
    const int32_t total = int32_t(mItems.size());
    if (SXRenameRules* rules = mParams->renameRulesIfAny(); rules && rules->mEnabled)
        mNameSequence.current = rules->mSequenceStart;
    mNameSequence.total = total;
    mDestinationSequence.total = total;
    mBackupSequence.total = total;
    // Items go in batches: each batch's files are first copied into the
    // working folders without a sync each, then those copies are synced
    // (together) before any of them is moved into place, and the folders
    // they went into before they are recorded as imported: the folders'
    // syncs go with the next batch's copies. A pulled card or failed copy
    // stops the staging; what was staged whole before it still goes into
    // place.
    bool stopped = false;
    bool lastFailed = false;
    bool userCancelled = false;
    int32_t next = 0;
    BRImportJobItem* lastTried = nullptr;
    QList<BRImportJobItem*> awaiting; // in place, waiting for the sync before they are recorded
    while (next < total && !stopped && !userCancelled) {
        QList<BRImportJobItem*> staged;
        qint64 stagedBytes = 0;
        QList<BRImportJobItem*> fetched;
        // b on this thread, one file after another (parallel copies only
        // wait for each other in the kernel); c, each fetched file's
        // metadata, read on helper threads meanwhile.
        std::vector<BRImportJobItem*> toRead(size_t(kBatchItems), nullptr);
        std::vector<VXResult> extracted(size_t(kBatchItems), kVXNoErr);
        HandOver reads;
        VXThreads::runParts(helperThreads() + 1, "reading the metadata of imported photos", [&](int part) {
            if (part > 0) {
                for (qsizetype k = reads.take(); k >= 0; k = reads.take()) {
                    BRImportJobItem* item = toRead[size_t(k)];
                    extracted[size_t(k)] = extractMetadata(item);
                    if (!extracted[size_t(k)]) prepareSidecar(item);
                    // The import's own copy starts on its way to the disk
                    // here, off the copying thread.
                    if (VXQtPathUtils::isPathInsideFolder(item->workingPath.toString(), mWorkingFolder))
                        VXQtPathUtils::startWriteback(item->workingPath);
                }
                return;
            }
            PhaseClock::time_point copying = PhaseClock::now();
            while (next < total && !stopped && !userCancelled && fetched.size() < kBatchItems &&
                   stagedBytes < kBatchBytes) {
                const int32_t i = next++;
                BRImportJobItem* item = mItems[i];
                if (!mSynchronous) {
                    if (isCancelled()) {
                        userCancelled = true;
                        break;
                    }
                    reportSteps(i, total);
                }
                if (mBeforeItemHook) mBeforeItemHook(i);
                lastFailed = true;
                lastTried = item;
                switch (stageItem(i, item)) {
                case kStepDone:
                    // The card's XMP sidecar, found in the card folder's
                    // listing (made once, on this thread).
                    item->cardSidecar.clear();
                    for (const QString& sidecar :
                         sidecarsOf(item->downloadPath.isEmpty() ? item->workingPath.toString()
                                                                 : item->downloadPath.toString(),
                                    &mListedFolders))
                        if (QFileInfo(sidecar).suffix().compare(QLatin1String("xmp"), Qt::CaseInsensitive) ==
                            0)
                            item->cardSidecar = sidecar;
                    toRead[size_t(fetched.size())] = item;
                    reads.push(fetched.size());
                    fetched << item;
                    if (!item->workingPath.isEmpty())
                        stagedBytes += QFileInfo(item->workingPath.toString()).size();
                    // Near a full destination or backup the batch ends
                    // early: what is staged keeps the room its sidecars
                    // need.
                    if (freeBytes(mWorkingFolder) < kSidecarReserve * (fetched.size() + 1) ||
                        (!mBackupWorkingFolder.isEmpty() &&
                         freeBytes(mBackupWorkingFolder) < kSidecarReserve * (fetched.size() + 1)))
                        stagedBytes = kBatchBytes;
                    break;
                case kStepSkipped:
                    break;
                case kStepStop:
                    stopped = true;
                    break;
                case kStepCancelled:
                    userCancelled = true;
                    break;
                }
            }
            lap(&mPhases.copies, &copying);
            reads.close();
        });
        lap(&mPhases.staging, &mark);
        // d to f (folders, names, metadata changes) in item order.
        for (qsizetype k = 0; k < fetched.size(); ++k)
            if (finishStaging(fetched[k], extracted[size_t(k)]) == kStepDone) staged << fetched[k];
        lap(&mPhases.naming, &mark);
        // One round of syncs makes this batch's staged copies and the
        // previous batch's staged sidecars durable before any of them goes
        // into place, and the previous batch's names durable before it is
        // recorded as imported (its unstaged backups were synced as they
        // were copied). With copies to place it runs in placeBatch, beside
        // the first writes of their sidecars.
        if (staged.isEmpty()) {
            if (!awaiting.isEmpty() && syncBatch(staged, &awaiting, &mark) != kVXNoErr) {
                stopped = true;
                lastFailed = true;
                break;
            }
            continue;
        }
        const QList<BRImportJobItem*> placed = placeBatch(staged, &awaiting, &stopped, &userCancelled);
        mark = PhaseClock::now();
        // The run ended well only when the last item tried is in place.
        lastFailed = stopped || userCancelled || placed.isEmpty() || placed.last() != lastTried;
        awaiting = placed;
    }
    // The last batch in place reaches the disk before it is recorded.
    if (!awaiting.isEmpty()) {
        const VXResult synced = mSidecarSyncFailure
                                    ? mSidecarSyncFailure
                                    : syncWritten(stagedSidecarFiles(), writtenFolders(awaiting),
                                                  [&] { placeStagedSidecars(&awaiting); });
        mStagedSidecars.clear();
        lap(&mPhases.syncs, &mark);
        if (synced != kVXNoErr) {
            record(kLevelFatal, kVXErrFileWrite,
                   tr("Error saving %1 to destination.").arg(awaiting.first()->newName));
            stopped = true;
            lastFailed = true;
        } else {
            recordImported(awaiting);
            lap(&mPhases.recording, &mark);
        }
    }
    if (!mSynchronous) reportProgress(1.0);
    // Eject only after a run that went through with its last item in place.
    if (!stopped && !lastFailed && !mSynchronous && !userCancelled && !isCancelled() &&
        mParams->mEjectWhenDone && !mSourceVolume.isEmpty() &&
        VXVolumes::isRemovable(mSourceVolume.toString())) {
        if (VXVolumes::eject(mSourceVolume.toString()) != kVXNoErr)
            record(kLevelItem, kVXNoErr, tr("Could not eject the device %1.").arg(mSourceVolume.toString()));
    }
    finish();
    lap(&mPhases.ending, &mark);
    VXLogWithParams(
        kVXLogInfo, nullptr, 0,
        "Import: %d of %d items in %.0f ms, started after %.0f ms (preparing %.0f, copying and reading "
        "metadata %.0f (the copies %.0f), naming %.0f, syncs %.0f, placing %.0f, catalog %.0f (its writes "
        "%.0f, waiting for it %.0f), sidecars %.0f, presets %.0f, recording %.0f, ending %.0f)",
        int(mImportedCount), total,
        std::chrono::duration<double, std::milli>(PhaseClock::now() - started).count(), mPhases.queued,
        mPhases.prepare, mPhases.staging, mPhases.copies, mPhases.naming, mPhases.syncs, mPhases.placing,
        mPhases.catalog, mPhases.catalogWrites, mPhases.catalogWaits, mPhases.sidecars, mPhases.presets,
        mPhases.recording, mPhases.ending);
    return userCancelled ? kVXErrCancelled : kVXNoErr;
}

BRImportJob::Step BRImportJob::stageItem(int32_t i, BRImportJobItem* item) {
    const bool throughManager = mSourceManager && mParams->mSourceFolder.isEmpty();
    // b: fetch the file.
    if (throughManager) {
        VXResult err = downloadItem(item);
        if (err == kVXErrSourceOffline) {
            record(kLevelFatal, kVXErrSourceOffline, tr("It appears the Import source has gone offline."));
            return kStepStop;
        }
        if (err) {
            if (item->newName.isEmpty())
                item->newName = item->sourceKey.value().section(QLatin1Char('/'), -1);
            if (++mConsecutiveDownloadFailures > mMaxDownloadFailures) {
                record(kLevelFatal, kVXErrSourceOffline,
                       tr("It appears the Import source has gone offline."));
                return kStepStop;
            }
            record(kLevelItem, err, tr("Error downloading item %1.").arg(item->newName));
            return kStepSkipped;
        }
        mConsecutiveDownloadFailures = 0;
        // A name that would leave the working folder or hide is replaced,
        // for the steps that read the source's name too.
        item->newName = safeFileName(item->newName, i, item->downloadPath.extension());
        if (item->newName != item->sourceFileName) item->sourceFileName = item->newName;
    } else {
        VXQtPath path;
        VXResult err = mCatalog->pathForKey(item->sourceKey, &path);
        if (path.isEmpty()) {
            record(kLevelItem, err ? err : kVXErrNotFound,
                   tr("Error extracting path for item %1.").arg(item->sourceKey.value()));
            return kStepSkipped;
        }
        item->newName = item->sourceFileName = path.filename();
        item->downloadPath = path;
        // A file moved within its file system goes by one rename. A copy,
        // or a move to another file system, is staged in the working folder
        // like a card's file; the original of such a move goes only once
        // its copy is in place and on the disk (recordImported).
        if (!mParams->mCopyFiles && sameFileSystem(path.toString(), mWorkingFolder)) {
            item->workingPath = path;
        } else {
            item->removeSource = !mParams->mCopyFiles;
        }
    }
    // A link on a card or in a source folder is no photo of its own: its
    // copy would be a link again (to anywhere, or nowhere), which the sync
    // refuses. It is left out under its own name; the others go in.
    if (isSymbolicLink(item->downloadPath.toString())) {
        item->removeSource = false;
        item->workingPath = VXQtPath();
        record(kLevelItem, kVXErrBadArgument,
               tr("%1 is a symbolic link, not a photo; it was not imported.")
                   .arg(item->downloadPath.filename()));
        return kStepSkipped;
    }
    if (item->workingPath.isEmpty()) {
        const VXResult err = copyToWorkingFolder(item);
        if (err == kVXErrVolumeOffline) {
            const QString volume = offlineVolumeOf(item->downloadPath.toString());
            record(kLevelFatal, kVXErrVolumeOffline,
                   volume.isEmpty() ? tr("A volume went offline.")
                                    : tr("The volume %1 has gone offline.").arg(volume));
            return kStepStop;
        }
        if (err == kVXErrCancelled) return kStepCancelled;
        if (err == kVXErrDiskFull) {
            // The working folder lies on the destination's volume: the
            // destination is full, for this item and every one after.
            record(kLevelFatal, kVXErrOutOfSpace,
                   tr("Destination %1 is out of space.").arg(volumeOf(mParams->mDestination.toString())));
            return kStepStop;
        }
        if (err) {
            item->removeSource = false;
            record(kLevelItem, err, tr("Error copying %1 to temp location.").arg(item->newName));
            return kStepSkipped;
        }
    }
    return kStepDone;
}

BRImportJob::Step BRImportJob::finishStaging(BRImportJobItem* item, VXResult extracted) {
    if (extracted) {
        record(kLevelItem, extracted, tr("Error extracting metadata for item %1.").arg(item->newName));
        return kStepSkipped;
    }
    if (VXResult err = makeDestinationFolders(item)) {
        record(kLevelItem, err, tr("Error generating destination path for item %1.").arg(item->newName));
        return kStepSkipped;
    }
    if (VXResult err = makeName(item)) {
        record(kLevelItem, err, tr("Error generating name for item %1.").arg(item->newName));
        return kStepSkipped;
    }
    if (VXResult err = applyMetadata(item)) {
        record(kLevelItem, err, tr("Error setting metadata for item %1.").arg(item->newName));
        return kStepSkipped;
    }
    stageBackup(item);
    return kStepDone;
}

void BRImportJob::stageBackup(BRImportJobItem* item) {
    item->backupStaged = VXQtPath();
    if (item->backupFolder.isEmpty() || mBackupWorkingFolder.isEmpty() || item->workingPath.isEmpty()) return;
    // The same bytes as the destination's copy, unsynced until the batch's
    // sync; one that cannot be staged is copied and synced when it is
    // placed (and its failure recorded then).
    const VXQtPath target = VXQtPathUtils::createPathWithUniqueName(VXQtPath(mBackupWorkingFolder, true),
                                                                    item->workingPath.filename(), true);
    if (VXQtPathUtils::copyFile(
            item->workingPath, target, [this] { return cancelled(); },
            VXQtPathUtils::Durability::kPrivateCallerSyncs) == kVXNoErr) {
        item->backupStaged = target;
        VXQtPathUtils::startWriteback(target);
    }
}

struct BRImportJob::SidecarWrite {
    BRImportJobItem* item = nullptr;
    bool backup = false;
    std::string image;
    std::string staged; // the file written in the working folder (empty: the sidecar itself)
    std::string base;   // the sidecar merged (the card's, or the one in place)
    VXExploreMetadataProperties properties;
    std::optional<VXExploreMetadataProperties> previous; // the record stored before
    VXResult result = kVXNoErr;
    // Written ahead and not (yet) the copy's: left in the working folder.
    bool unused = false;
    // Written ahead: its bytes (made beside the metadata's read while the
    // files were copied, else by the writers while the copies are synced and
    // put into place), and whether its copy went in under the name it was
    // made for (else it is never written).
    std::string packet;
    bool named = true;
    // A staged sidecar written ahead: its time (which its rename keeps), its
    // sync's result and the errno of its rename into place (-1: not tried).
    QDateTime modified;
    VXResult synced = kVXNoErr;
    int renamed = -1;
};

VXResult BRImportJob::syncBatch(const QList<BRImportJobItem*>& staged, QList<BRImportJobItem*>* awaiting,
                                PhaseClock::time_point* mark) {
    VXQtPath failedFile;
    if (VXResult err = mSidecarSyncFailure
                           ? mSidecarSyncFailure
                           : syncWritten(
                                 stagedFiles(staged) + stagedSidecarFiles(), writtenFolders(*awaiting),
                                 [&] { placeStagedSidecars(awaiting); }, &failedFile)) {
        // Nothing of this batch is known to be on the disk: none of it goes
        // into place; the previous one stays unrecorded. The box names the
        // photo whose copy (or backup copy) failed, else the batch's first.
        const BRImportJobItem* named = !awaiting->isEmpty() ? awaiting->first() : staged.first();
        for (const BRImportJobItem* item : staged)
            if (!failedFile.isEmpty() &&
                (item->workingPath == failedFile || item->backupStaged == failedFile))
                named = item;
        record(kLevelFatal, err, tr("Error saving %1 to destination.").arg(named->newName));
        awaiting->clear();
        return err;
    }
    mStagedSidecars.clear();
    lap(&mPhases.syncs, mark);
    recordImported(*awaiting);
    awaiting->clear();
    lap(&mPhases.recording, mark);
    return kVXNoErr;
}

QList<BRImportJobItem*> BRImportJob::placeBatch(const QList<BRImportJobItem*>& staged,
                                                QList<BRImportJobItem*>* awaiting, bool* stopped,
                                                bool* userCancelled) {
    PhaseClock::time_point mark = PhaseClock::now();
    // The sidecars are written off the catalog's lock. Each new copy's is
    // written ahead, as the group's addition will catalogue the copy (with
    // the item's record) under the name it is given: its bytes were made
    // while the files were copied, and its file is written once the copies
    // are in place (written beside the copies' syncs, the sidecars made
    // those syncs wait), beside the catalog's writes. Any other sidecar is
    // written once its group's rows are in. A sidecar written ahead for a
    // copy that went in under another name is never written; one for a copy
    // the addition did not take (or whose group failed) is not its sidecar:
    // it stays unused in the working folder.
    const bool movesItems = !mParams->mCopyFiles && !mParams->mSourceFolder.isEmpty();
    // At most two sidecars an item's side (written ahead, and from its
    // update): with the room kept, adding one never moves those the helpers
    // are writing.
    std::vector<SidecarWrite> sidecars;
    sidecars.reserve(size_t(staged.size()) * 4);
    HandOver writes;
    QHash<QPair<BRImportJobItem*, bool>, size_t> ahead; // the item, a backup: its sidecar written ahead
    for (BRImportJobItem* item : staged) {
        if (!item->metadata) continue;
        // The card's XMP sidecar is the base the written one merges.
        const QString& cardXmp = item->cardSidecar;
        for (const bool backup : {false, true}) {
            if (backup ? item->backupFolder.isEmpty() : movesItems && item->sourceKey.isValid()) continue;
            const VXQtPath target =
                (backup ? item->backupFolder : item->destinationFolder).append(item->newName);
            SidecarWrite sidecar;
            sidecar.item = item;
            sidecar.backup = backup;
            sidecar.image = QDir::cleanPath(target.toString()).toStdString();
            // Asked now, before anything goes into place beside it: a name
            // taken (the copy will get another) or a sidecar standing there
            // (which the written one would merge) is left to the update.
            struct stat st {};
            const std::string placed = QFile::encodeName(target.toString()).toStdString();
            if (::lstat(placed.c_str(), &st) == 0 ||
                (cardXmp.isEmpty() && ::lstat(VXMetaDataSidecarPathForImage(placed).c_str(), &st) == 0))
                continue;
            // Only a side with a working folder writes ahead: nothing is
            // written beside a copy before it is in place.
            const QString staging = newStagedSidecar(backup, QStringLiteral("xmp"));
            if (staging.isEmpty()) continue;
            sidecar.staged = QFile::encodeName(staging).toStdString();
            sidecar.base = QFile::encodeName(cardXmp).toStdString();
            sidecar.properties = *item->metadata;
            sidecar.packet = item->sidecarBytes;
            sidecar.unused = true;
            ahead.insert({item, backup}, sidecars.size());
            writes.push(qsizetype(sidecars.size()));
            sidecars.push_back(std::move(sidecar));
        }
        item->sidecarBytes = std::string();
    }
    // Whether a copy went in under the name its sidecar was made ahead for.
    auto inPlaceAsNamed = [](const SidecarWrite& w) {
        const VXQtPath target = w.backup ? w.item->backupFolder.append(w.item->backupName)
                                         : w.item->destinationFolder.append(w.item->finalName);
        return QDir::cleanPath(target.toString()).toStdString() == w.image;
    };
    // The sidecar written ahead for an item's copy; none when the copy went
    // in under another name.
    auto aheadOf = [&](BRImportJobItem* item, bool backup) -> SidecarWrite* {
        const auto it = ahead.constFind({item, backup});
        if (it == ahead.constEnd()) return nullptr;
        SidecarWrite* w = &sidecars[*it];
        return w->named ? w : nullptr;
    };
    // The staged sidecars written ahead are synced together once all are
    // written, beside the catalog's work, and each goes into place once its
    // copy's group is catalogued with it; the others are synced with the
    // next round of syncs.
    const size_t aheadCount = sidecars.size();
    std::mutex aheadLock;
    std::condition_variable aheadWritten;
    size_t aheadLeft = aheadCount;
    std::atomic<bool> abandoned{false}; // nothing goes into place: the writes ahead are not wanted
    bool inPlaceKnown = false;          // the copies are in place: the names the sidecars made ahead are for
    HandOver placeable;                 // sidecars written ahead whose group is in
    const int writers = helperThreads();
    QList<BRImportJobItem*> catalogued;
    VXThreads::runParts(writers + 2, "writing the sidecars of imported photos", [&](int part) {
        if (part > writers) {
            {
                std::unique_lock<std::mutex> lock(aheadLock);
                aheadWritten.wait(lock, [&] { return aheadLeft == 0 && (inPlaceKnown || abandoned); });
            }
            // The files of the sidecars made ahead go in once their copies
            // are in place (writing them beside the copies' syncs made those
            // syncs wait for them), on the writers' number of threads.
            std::vector<size_t> made;
            if (!abandoned)
                for (size_t k = 0; k < aheadCount; ++k)
                    if (!sidecars[k].result && sidecars[k].named) made.push_back(k);
            std::atomic<size_t> next{0};
            VXThreads::runParts(int(std::clamp<size_t>(made.size(), 1, size_t(writers))),
                                "writing the sidecars of imported photos", [&](int) {
                                    const VXFileMgr::DeferredSync batched;
                                    for (size_t i = next++; i < made.size(); i = next++) {
                                        SidecarWrite& w = sidecars[made[i]];
                                        w.result = VXMetaDataWriteXMPSidecarPacket(w.packet, w.staged);
                                        if (!w.result &&
                                            !VXQtPathUtils::fileStatus(QString::fromStdString(w.staged),
                                                                       nullptr, &w.modified))
                                            w.result = kVXErrFileOpen;
                                    }
                                });
            QList<VXQtPath> files;
            std::vector<size_t> synced;
            for (size_t k : made)
                if (!sidecars[k].result) {
                    files << VXQtPath(QString::fromStdString(sidecars[k].staged));
                    synced.push_back(k);
                }
            const std::vector<VXResult> results = syncEach(files);
            for (size_t k = 0; k < synced.size(); ++k)
                sidecars[synced[k]].synced = results[k];
            for (qsizetype k = placeable.take(); k >= 0; k = placeable.take()) {
                SidecarWrite& w = sidecars[size_t(k)];
                if (w.result || w.synced || w.staged.empty()) continue;
                const QString from = QString::fromStdString(w.staged);
                const QString to = QString::fromStdString(VXMetaDataSidecarPathForImage(w.image));
                w.renamed = VXFileSys::renameOver(QFile::encodeName(from).toStdString(),
                                                  QFile::encodeName(to).toStdString());
            }
            return;
        }
        if (part > 0) {
            // A staged sidecar is synced before it is renamed to its name;
            // one written in place (a side without a working folder) is
            // synced before it takes its name.
            for (qsizetype k = writes.take(); k >= 0; k = writes.take()) {
                SidecarWrite& w = sidecars[size_t(k)];
                if (size_t(k) < aheadCount) {
                    // Made ahead: only its bytes for now, unless made while
                    // its file was copied.
                    w.result =
                        abandoned || !w.packet.empty()
                            ? (abandoned ? kVXErrCancelled : kVXNoErr)
                            : VXExploreMetadataSidecarPacket(w.base, w.properties,
                                                             w.previous ? &*w.previous : nullptr, &w.packet);
                } else {
                    const std::string target =
                        w.staged.empty() ? VXMetaDataSidecarPathForImage(w.image) : w.staged;
                    std::optional<VXFileMgr::DeferredSync> batched;
                    if (!w.staged.empty()) batched.emplace();
                    w.result = VXExploreMetadataWriteSidecarFile(target, w.base, w.properties,
                                                                 w.previous ? &*w.previous : nullptr);
                    if (!w.result && !w.staged.empty() &&
                        !VXQtPathUtils::fileStatus(QString::fromStdString(w.staged), nullptr, &w.modified))
                        w.result = kVXErrFileOpen;
                }
                if (size_t(k) >= aheadCount) continue;
                std::lock_guard<std::mutex> lock(aheadLock);
                if (--aheadLeft == 0) aheadWritten.notify_all();
            }
            return;
        }
        // The syncs before anything goes into place (this batch's copies),
        // with the previous batch's last steps.
        if (syncBatch(staged, awaiting, &mark) != kVXNoErr) {
            *stopped = true;
            {
                std::lock_guard<std::mutex> lock(aheadLock);
                abandoned = true;
            }
            aheadWritten.notify_all();
            writes.close();
            placeable.close();
            return;
        }
        // g: the files go into place (destination, sidecars, backup).
        QList<BRImportJobItem*> inPlace;
        for (BRImportJobItem* item : staged) {
            const Step step = placeItem(item);
            if (step == kStepDone) {
                inPlace << item;
            } else if (step == kStepStop) {
                *stopped = true;
                break;
            } else if (step == kStepCancelled) {
                *userCancelled = true;
                break;
            }
        }
        lap(&mPhases.placing, &mark);
        {
            std::lock_guard<std::mutex> lock(aheadLock);
            for (size_t k = 0; k < aheadCount; ++k) {
                SidecarWrite& w = sidecars[k];
                w.named = inPlaceAsNamed(w);
            }
            inPlaceKnown = true;
        }
        aheadWritten.notify_all();
        // h: the catalog learns them a few hundred at a time, each group in
        // one transaction (others wait for the catalog meanwhile, so a group
        // stays short).
        PhaseClock::time_point writing = PhaseClock::now();
        for (qsizetype from = 0; from < inPlace.size(); from += kCatalogGroup) {
            const QList<BRImportJobItem*> group = inPlace.mid(from, kCatalogGroup);
            const PhaseClock::time_point asked = PhaseClock::now();
            VXExploreService::WriteBatch batch(mCatalog);
            mPhases.catalogWaits +=
                std::chrono::duration<double, std::milli>(PhaseClock::now() - asked).count();
            // New copies go in together with their whole records (read
            // when they were staged), their files not read again, and the
            // catalog tells of them once for the group; a photo moved out of
            // a catalogued folder keeps its item instead, and a path the
            // catalog knew already is updated alone. The backup copies stay
            // out of the catalog: they are the safety copy of what was
            // imported, and catalogued they would show every photo twice.
            QList<VXExploreService::NewPhotoRecord> copies;
            QList<QPair<BRImportJobItem*, bool>> owners; // the item, a backup
            for (BRImportJobItem* item : group) {
                if (!movesItems || !item->sourceKey.isValid()) {
                    copies.append({item->destinationFolder.append(item->finalName), item->metadata});
                    owners.append({item, false});
                }
            }
            QHash<QPair<BRImportJobItem*, bool>, VXExploreKey> addedKeys;
            QList<VXExploreKey> keys;
            QList<bool> added;
            if (!copies.isEmpty() &&
                mCatalog->addPhotosWithMetadata(copies, tag(), &keys, &added) == kVXNoErr)
                for (qsizetype k = 0; k < owners.size() && k < keys.size(); ++k)
                    if (added.value(k)) addedKeys.insert(owners[k], keys[k]);
            QList<BRImportJobItem*> done;
            const size_t groupSidecars = sidecars.size();
            for (BRImportJobItem* item : group) {
                if (VXResult err =
                        registerCopy(item, item->destinationFolder.append(item->finalName), false, &sidecars,
                                     addedKeys.value({item, false}), aheadOf(item, false))) {
                    record(kLevelFatal, err, tr("Error saving %1 to destination.").arg(item->newName));
                    continue;
                }
                if (!item->backupName.isEmpty())
                    registerBackup(item, item->backupFolder.append(item->backupName), &sidecars,
                                   aheadOf(item, true));
                done << item;
            }
            if (VXResult err = batch.commit()) {
                // The files stay in place; none of the group counts as
                // imported, and no sidecar of it is written.
                record(kLevelFatal, err, tr("Error saving %1 to destination.").arg(group.first()->newName));
                sidecars.resize(groupSidecars);
                for (BRImportJobItem* item : group)
                    for (const bool backup : {false, true})
                        if (SidecarWrite* written = aheadOf(item, backup)) written->unused = true;
                *stopped = true;
                break;
            }
            catalogued << done;
            for (size_t k = groupSidecars; k < sidecars.size(); ++k)
                writes.push(qsizetype(k));
            for (BRImportJobItem* item : group)
                for (const bool backup : {false, true})
                    if (const SidecarWrite* written = aheadOf(item, backup); written && !written->unused)
                        placeable.push(qsizetype(written - sidecars.data()));
        }
        lap(&mPhases.catalogWrites, &writing);
        writes.close();
        placeable.close();
    });
    lap(&mPhases.catalog, &mark);
    if (!sidecars.empty()) {
        bool full = false;
        const QSet<BRImportJobItem*> failed = recordSidecars(sidecars, &full);
        if (full) *stopped = true;
        if (!failed.isEmpty())
            catalogued.erase(std::remove_if(catalogued.begin(), catalogued.end(),
                                            [&](BRImportJobItem* item) { return failed.contains(item); }),
                             catalogued.end());
    }
    lap(&mPhases.sidecars, &mark);
    // i, j: the edit preset.
    QList<BRImportJobItem*> placed;
    for (BRImportJobItem* item : catalogued) {
        if (item->destinationIsPhoto)
            if (VXResult err = assignPreset(item->destinationKey.value())) {
                record(kLevelItem, err,
                       tr("Error assigning preset to destination photo %1.").arg(item->newName));
                continue;
            }
        if (item->backupKey.isValid() && item->destinationIsPhoto)
            if (VXResult err = assignPreset(item->backupKey.value())) {
                record(kLevelItem, err,
                       tr("Error assigning preset to backup photo %1.").arg(item->backupName));
                continue;
            }
        placed << item;
    }
    lap(&mPhases.presets, &mark);
    return placed;
}

BRImportJob::Step BRImportJob::placeItem(BRImportJobItem* item) {
    if (VXResult err = saveToDestination(item)) {
        if (err == kVXErrOutOfSpace) return kStepStop;
        if (err == kVXErrCancelled) return kStepCancelled;
        if (err != kVXErrPermissionDenied)
            record(kLevelFatal, err, tr("Error saving %1 to destination.").arg(item->newName));
        return kStepSkipped;
    }
    if (VXResult err = saveToBackup(item)) {
        if (err == kVXErrOutOfSpace) return kStepStop;
        if (err == kVXErrCancelled) return kStepCancelled;
        if (err != kVXErrPermissionDenied)
            record(kLevelFatal, err, tr("Error saving %1 to backup.").arg(item->newName));
        return kStepSkipped;
    }
    return kStepDone;
}

void BRImportJob::removeMovedOriginal(BRImportJobItem* item) {
    item->removeSource = false;
    // The copy must be the original as it was copied: the same size and
    // modification time (the copy carries the original's), so an original
    // changed since (or a copy gone) is never removed.
    const QString original = item->downloadPath.toString();
    const QString copy = item->destinationFolder.append(item->finalName).toString();
    struct stat from {};
    struct stat to {};
    const bool same = ::lstat(QFile::encodeName(original).constData(), &from) == 0 &&
                      ::lstat(QFile::encodeName(copy).constData(), &to) == 0 && S_ISREG(from.st_mode) &&
                      S_ISREG(to.st_mode) && from.st_size == to.st_size &&
                      from.st_mtim.tv_sec == to.st_mtim.tv_sec && from.st_mtim.tv_nsec == to.st_mtim.tv_nsec;
    if (!same) {
        VXLogWithParams(kVXLogInfo, nullptr, 0, "Import: %s differs from its copy %s and stays where it is.",
                        original.toUtf8().constData(), copy.toUtf8().constData());
        return;
    }
    if (VXResult err = VXQtPathUtils::deleteItem(item->downloadPath)) {
        VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    for (const QString& sidecar : item->sourceSidecars)
        if (VXResult err = VXQtPathUtils::deleteItem(VXQtPath(sidecar))) VXLogEvent(err, __FILE__, __LINE__);
    item->sourceSidecars.clear();
}

QStringList BRImportJob::writtenFolders(const QList<BRImportJobItem*>& items) const {
    // Deepest first: a folder made for the run is synced before the one
    // that gained its name.
    QStringList written;
    bool backups = false;
    for (BRImportJobItem* item : items) {
        addFoldersUpTo(item->destinationFolder.toString(), mParams->mDestination.toString(), &written);
        if (!item->backupName.isEmpty()) {
            addFoldersUpTo(item->backupFolder.toString(), mParams->mBackupFolder.toString(), &written);
            backups = true;
        }
        // A file moved into place by one rename left its own folder.
        if (!item->workingPath.isEmpty() &&
            !VXQtPathUtils::isPathInsideFolder(item->workingPath.toString(), mWorkingFolder))
            written << item->workingPath.pathOnly().toString();
    }
    // The folders that gained the run's new subfolder.
    if (!items.isEmpty() && !mParams->mNewSubfolder.isEmpty()) {
        written << QFileInfo(QDir::cleanPath(mParams->mDestination.toString())).path();
        if (backups) written << QFileInfo(QDir::cleanPath(mParams->mBackupFolder.toString())).path();
    }
    return written;
}

QList<VXQtPath> BRImportJob::stagedFiles(const QList<BRImportJobItem*>& items) const {
    QList<VXQtPath> files;
    for (BRImportJobItem* item : items) {
        if (!item->workingPath.isEmpty() &&
            VXQtPathUtils::isPathInsideFolder(item->workingPath.toString(), mWorkingFolder))
            files << item->workingPath;
        if (!item->backupStaged.isEmpty()) files << item->backupStaged;
    }
    return files;
}

void BRImportJob::recordImported(const QList<BRImportJobItem*>& items) {
    QList<QPair<QString, QDateTime>> remembered;
    for (BRImportJobItem* item : items) {
        if (item->removeSource) removeMovedOriginal(item);
        ++mImportedCount;
        if (!item->sourceFileName.isEmpty() && item->sourceDate.isValid())
            remembered.append({item->sourceFileName, item->sourceDate});
    }
    // One transaction for the batch.
    if (mSourceManager && !remembered.isEmpty())
        if (VXResult err = mSourceManager->setAlreadyImported(remembered))
            VXLogEvent(err, __FILE__, __LINE__);
}

void BRImportJob::finished(VXResult result) {
    if (mFinishedCallback) mFinishedCallback(this, result);
}

VXResult BRImportJob::downloadItem(BRImportJobItem* item) {
    if (!mSourceManager) return kVXNoErr;
    mListener->expect(mParams->mSourceId, item->sourceKey.value());
    if (VXResult err =
            mSourceManager->requestFileData(mParams->mSourceId, item->sourceKey.value(), mWorkingFolder)) {
        mListener->wait(0, nullptr);
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    }
    BRImporterEvent answer;
    if (!mListener->wait(mDownloadTimeoutMs, &answer))
        return VXLogEvent(kVXErrSourceTimedOut, __FILE__, __LINE__);
    item->newName = item->sourceFileName = answer.fileName;
    if (answer.result) return answer.result;
    item->data = answer.data;
    item->downloadPath = answer.path;
    // The eject target: the volume a card file was read from (never the
    // working folder's, which is the destination's).
    if (mSourceVolume.isEmpty() && !answer.path.isEmpty() &&
        !VXQtPathUtils::isPathInsideFolder(answer.path.toString(), mWorkingFolder))
        mSourceVolume = VXQtPath(volumeOf(answer.path.toString()), true);
    return kVXNoErr;
}

QString BRImportJob::offlineVolumeOf(const QString& path) const {
    if (path.isEmpty()) return QString();
    // A pulled volume is listed no more: it is named as it was listed while
    // the run read from it.
    for (const QString& known : {mSourceVolume.toString(), mSourceFolderVolume}) {
        const QString root = QDir::cleanPath(known);
        if (known.isEmpty() || !(path == root || VXQtPathUtils::isPathInsideFolder(path, root))) continue;
        if (!(VXVolumes::isVolumeRoot(root) && VXVolumes::isVolumeOnline(root))) return root;
    }
    // One still listed but no longer ready.
    VXVolumeInfo info;
    if (VXVolumes::volumeForPath(path, &info) && !info.ready) return QDir::cleanPath(info.rootPath);
    return QString();
}

VXResult BRImportJob::copyToWorkingFolder(BRImportJobItem* item) {
    if (!item->workingPath.isEmpty() && item->data.isEmpty()) return kVXNoErr;
    if (mWorkingFolder.isEmpty()) return VXLogEvent(kVXErrNoWorkingFolder, __FILE__, __LINE__);
    // A source that wrote the file into the working folder itself.
    if (item->data.isEmpty() && !item->downloadPath.isEmpty() &&
        VXQtPathUtils::isPathInsideFolder(item->downloadPath.toString(), mWorkingFolder)) {
        item->workingPath = item->downloadPath;
        return kVXNoErr;
    }
    const VXQtPath target =
        VXQtPathUtils::createPathWithUniqueName(VXQtPath(mWorkingFolder, true), item->newName, true);
    if (!item->data.isEmpty()) {
        QSaveFile file(target.toString());
        if (!file.open(QIODevice::WriteOnly) || file.write(item->data) != item->data.size() || !file.commit())
            return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        item->data.clear();
        item->workingPath = target;
        return kVXNoErr;
    }
    if (item->downloadPath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Synced with the rest of its batch before it moves into place.
    const VXResult err = VXQtPathUtils::copyFile(
        item->downloadPath, target, [this] { return cancelled(); },
        VXQtPathUtils::Durability::kPrivateCallerSyncs);
    if (err) {
        if (!VXVolumes::isVolumeOnline(item->downloadPath.toString()) ||
            !QFileInfo(item->downloadPath.pathOnly().toString()).isDir())
            return kVXErrVolumeOffline;
        return err;
    }
    item->workingPath = target;
    return kVXNoErr;
}

VXResult BRImportJob::extractMetadata(BRImportJobItem* item) {
    // Videos carry no metadata this catalog reads from the file.
    if (item->workingPath.isVideo()) return kVXNoErr;
    VXExploreMetadataProperties m;
    const VXResult err = VXExploreService::extractFileMetadata(item->workingPath, &m);
    // A photo whose blocks do not parse fails; one this build reads no
    // blocks of starts with an empty record (the import's metadata still
    // reaches it).
    if (err == kVXErrMetadata) return err;
    item->metadata = err ? VXExploreMetadataProperties() : m;
    // A raw photo's metadata lives in its XMP sidecar, which the copy takes
    // over from the card (the working copy has none beside it): it goes
    // over the file's blocks, as the catalog reads a raw photo in place.
    if (item->workingPath.isRawPhoto() && !item->downloadPath.isEmpty()) {
        const std::string image = QFile::encodeName(item->downloadPath.toString()).toStdString();
        const std::string lower = VXMetaDataSidecarPathForImage(image);
        const std::string upper = lower.substr(0, lower.size() - 3) + "XMP";
        for (const std::string& sidecar : {lower, upper}) {
            struct stat st {};
            if (::stat(sidecar.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            VXExploreMetadataProperties over;
            if (VXResult failed = VXExploreMetadataReadSidecarFile(sidecar, image, &over)) return failed;
            VXExploreMetadataMergeSidecar(over, &*item->metadata);
            break;
        }
    }
    // The pixel size from the file's header where its blocks give none (a
    // PNG, a TIFF without EXIF), as the catalog reads it for a new photo.
    if (item->metadata->width <= 0 || item->metadata->height <= 0) {
        VXImageFormatImageInfo header;
        if (VXImageFormatGetImageInfo(QFile::encodeName(item->workingPath.toString()).constData(), &header) ==
                kVXNoErr &&
            header.width > 0 && header.height > 0) {
            item->metadata->width = header.width;
            item->metadata->height = header.height;
        }
    }
    return kVXNoErr;
}

VXResult BRImportJob::makeDestinationFolders(BRImportJobItem* item) {
    SXRenameRules* rules = mParams->subfolderRules();
    const bool generate = rules && rules->mEnabled;
    if (generate) {
        if (VXResult err = makeSubfolderPath(&mDestinationSequence, item, item->destinationRoot,
                                             &item->destinationFolder))
            return err;
    } else {
        item->destinationFolder = item->destinationRoot;
    }
    item->backupFolder = VXQtPath();
    if (mParams->mBackupEnabled && !item->backupRoot.isEmpty()) {
        if (generate) {
            if (VXResult err =
                    makeSubfolderPath(&mBackupSequence, item, item->backupRoot, &item->backupFolder))
                return err;
        } else {
            item->backupFolder = item->backupRoot;
        }
    }
    return kVXNoErr;
}

VXResult BRImportJob::makeSubfolderPath(SXRenameEngine::SequenceCounter* sequence, BRImportJobItem* item,
                                        const VXQtPath& base, VXQtPath* out) {
    SXRenameEngine::RenameEngineContext context;
    if (VXResult err = makeRenameItem(item, &context)) return err;
    VXQtPath relative;
    VXResult result =
        mRenameEngine.makePath(*sequence, mParams->subfolderRules()->mPattern, &relative, context);
    if (result) VXLogEvent(result, __FILE__, __LINE__);
    QString folder = base.toString();
    for (const QString& made : relative.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Each folder's name is cut to the file system's limit as a file's
        // is (a long title in the pattern would fail every photo).
        const QString level = SXRenameEngine::fitFileName(made.trimmed(), QString());
        if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String(".."))
            continue; // never climbs
        folder = QDir(folder).filePath(level);
        if (mCreatedFolders.contains(folder)) continue;
        if (!QDir(folder).exists() && !QDir().mkdir(folder)) {
            QString shown = folder;
            shown.replace(QLatin1String("%"), QLatin1String("%%"));
            VXLogWithParams(kVXLogInfo, nullptr, 0,
                            "Import: Creating subfolder failed. May not be fatal.  %s.",
                            shown.toUtf8().constData());
        }
        mCreatedFolders.insert(folder, true);
    }
    *out = VXQtPath(folder, true);
    ++sequence->current;
    if (out->isEmpty()) return VXLogEvent(kVXErrUnknown, __FILE__, __LINE__);
    return result;
}

VXResult BRImportJob::makeRenameItem(BRImportJobItem* item, SXRenameEngine::RenameEngineContext* context) {
    const VXQtPath path(item->sourceFileName);
    auto* photo = new VXExplorePhoto(path.isVideo() ? kVXExploreItemVideo : kVXExploreItemPhoto);
    if (item->metadata) {
        // Folders and names follow the capture date the photo will carry,
        // which is corrected only later, when its metadata is written.
        VXExploreMetadataProperties metadata = *item->metadata;
        QDateTime corrected;
        if (!correctedCaptureDate(item, &corrected) && corrected.isValid())
            metadata.setCaptureDate(corrected);
        photo->setMetadata(metadata);
    }
    photo->setPath(path);
    photo->setName(item->sourceFileName);
    QDateTime date = item->sourceDate;
    if (!date.isValid() && !item->workingPath.isEmpty())
        date = QFileInfo(item->workingPath.toString()).lastModified();
    photo->setDates(date, date, date);
    context->setItem(photo);
    photo->Release();
    return kVXNoErr;
}

VXResult BRImportJob::makeName(BRImportJobItem* item) {
    SXRenameRules* rules = mParams->renameRulesIfAny();
    if (!rules || !rules->mEnabled) return kVXNoErr;
    const QFileInfo source(item->sourceFileName);
    QString extension = source.suffix();
    SXRenameEngine::RenameEngineContext context;
    if (VXResult err = makeRenameItem(item, &context)) return err;
    QString base;
    const VXResult result = mRenameEngine.makeName(mNameSequence, rules->mPattern, &base, context);
    if (result) VXLogEvent(result, __FILE__, __LINE__);
    // The extension follows the choice: "Capitalize" gives ".JPG", "Lower Case" ".jpg".
    extension = rules->mCapitalizeExtension ? extension.toUpper() : extension.toLower();
    // One name a file may take, within the file system's byte limit.
    base = SXRenameEngine::fitFileName(SXRenameEngine::usableBaseName(base, source.completeBaseName()),
                                       extension);
    if (base.isEmpty()) base = QStringLiteral("Import %1").arg(mNameSequence.current);
    ++mNameSequence.current;
    item->newName = extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    return result;
}

VXResult BRImportJob::applyMetadata(BRImportJobItem* item) {
    if (!item->metadata) return kVXNoErr;
    std::optional<VXExploreMetadataProperties> imported = std::move(item->importedMetadata);
    item->importedMetadata.reset();
    if (!imported) {
        imported.emplace();
        if (VXResult err = importedMetadataOf(item, &*imported)) return VXLogEvent(err, __FILE__, __LINE__);
    }
    item->metadata = std::move(imported);
    return kVXNoErr;
}

VXResult BRImportJob::importedMetadataOf(const BRImportJobItem* item,
                                         VXExploreMetadataProperties* out) const {
    *out = *item->metadata;
    if (mParams->metadata()) BRMetaDataPresets::mergeInto(*mParams->metadata(), out);
    QDateTime date;
    if (VXResult err = correctedCaptureDate(item, &date)) return err;
    if (date.isValid()) out->setCaptureDate(date);
    return kVXNoErr;
}

void BRImportJob::prepareSidecar(BRImportJobItem* item) const {
    item->importedMetadata.reset();
    item->sidecarBytes.clear();
    if (!item->metadata) return;
    VXExploreMetadataProperties imported;
    if (importedMetadataOf(item, &imported)) return; // told when the item is named
    // A sidecar that cannot be made now is made again when it is written.
    if (VXExploreMetadataSidecarPacket(QFile::encodeName(item->cardSidecar).toStdString(), imported, nullptr,
                                       &item->sidecarBytes))
        item->sidecarBytes.clear();
    item->importedMetadata = std::move(imported);
}

VXResult BRImportJob::correctedCaptureDate(const BRImportJobItem* item, QDateTime* out) const {
    *out = QDateTime();
    if (!item->metadata) return kVXNoErr;
    switch (mParams->mCaptureDateAdjustment) {
    case BRImportParams::kSpecificCaptureDate:
        *out = mParams->mSpecificCaptureDate;
        break;
    case BRImportParams::kShiftCaptureDate:
        if (item->metadata->captureDate.isValid())
            *out = item->metadata->captureDate.addSecs(qint64(mParams->mTimeZoneAdjustment) * 3600);
        break;
    case BRImportParams::kFileCreationDate: {
        *out = item->sourceDate;
        if (!out->isValid()) {
            const QFileInfo file(item->workingPath.toString());
            if (!file.exists()) return kVXErrFileNotFound;
            *out = file.lastModified();
        }
        break;
    }
    default:
        break;
    }
    return kVXNoErr;
}

VXResult BRImportJob::saveToDestination(BRImportJobItem* item) {
    const QString name = item->finalName.isEmpty() ? item->newName : item->finalName;
    if (item->destinationFolder.isEmpty() || name.isEmpty())
        return VXLogEvent(kVXErrUnknown, __FILE__, __LINE__);
    VXQtPath target = item->destinationFolder.append(name);
    const VXQtPath source = item->workingPath;
    QStringList links;
    const QStringList sidecars =
        sidecarsOf(item->downloadPath.isEmpty() ? source.toString() : item->downloadPath.toString(),
                   &mListedFolders, &links);
    for (const QString& link : links)
        record(kLevelItem, kVXErrBadArgument,
               tr("The sidecar %1 is a symbolic link; %2 was imported without it.")
                   .arg(QFileInfo(link).fileName(), item->newName));
    // The working copy is the import's own: it is moved into place (one
    // rename on the destination's file system) whatever the copy flag says;
    // the flag decides for a file read where it lies.
    const bool copy =
        mParams->mCopyFiles &&
        !(!mWorkingFolder.isEmpty() && VXQtPathUtils::isPathInsideFolder(source.toString(), mWorkingFolder));
    for (;;) {
        const VXResult err = copy ? VXQtPathUtils::copyFile(source, target, [this] { return cancelled(); })
                                  : VXQtPathUtils::moveFile(source, target, [this] { return cancelled(); });
        if (err == kVXNoErr) break;
        if (err == kVXErrFileExists || err == 183) {
            const VXQtPath unique =
                VXQtPathUtils::createPathWithUniqueName(target.pathOnly(), target.filename(), true);
            if (unique.isEmpty() || unique == target) return VXLogEvent(err, __FILE__, __LINE__);
            VXLogWithParams(kVXLogInfo, nullptr, 0, "%s",
                            tr("Import name conflict. %1 was renamed to %2.")
                                .arg(item->newName, unique.filename())
                                .toUtf8()
                                .constData());
            target = unique;
            continue;
        }
        if (err == kVXErrAccessDenied) {
            record(kLevelFatal, kVXErrPermissionDenied,
                   tr("Permission denied copying files to %1.").arg(target.toString()));
            return kVXErrPermissionDenied;
        }
        if (err == kVXErrDiskFull) {
            record(kLevelFatal, kVXErrOutOfSpace,
                   tr("Destination %1 is out of space.").arg(volumeOf(mParams->mDestination.toString())));
            return kVXErrOutOfSpace;
        }
        if (err == kVXErrCancelled) return err;
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    item->finalName = target.filename();
    // The sidecars travel with the photo under its new stem: copied from a
    // card (which is never changed), moved with a file moved out of its
    // folder.
    const bool moveSidecars =
        !mParams->mCopyFiles && !mParams->mSourceFolder.isEmpty() && !item->removeSource;
    item->carriedSidecars.clear();
    carrySidecars(item, target, false, sidecars, moveSidecars);
    return kVXNoErr;
}

void BRImportJob::carrySidecars(BRImportJobItem* item, const VXQtPath& target, bool backup,
                                const QStringList& sidecars, bool move) {
    for (const QString& sidecar : sidecars) {
        const QString suffix = QFileInfo(sidecar).suffix();
        const VXQtPath to = target.pathOnly().append(QFileInfo(target.filename()).completeBaseName() +
                                                     QLatin1Char('.') + suffix);
        if (move) {
            // The user's own file, on the disk already: one rename (one that
            // would meet a file of that name stays where it is).
            const VXResult err = VXQtPathUtils::moveFile(VXQtPath(sidecar), to);
            if (err && err != kVXErrFileExists) VXLogEvent(err, __FILE__, __LINE__);
            if (!err && !backup) item->carriedSidecars << to.toString();
            continue;
        }
        if (!backup) item->carriedSidecars << sidecar;
        // A moved photo's sidecars copied to another file system go with the
        // photo's original, once their copies are in place.
        const bool original = !backup && item->removeSource;
        // The XMP sidecar of a photo with a record is merged into the copy's
        // written one, which takes its place.
        if (item->metadata && suffix.compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0) {
            if (original) item->sourceSidecars << sidecar;
            continue;
        }
        const QString staged = newStagedSidecar(backup, suffix);
        const VXResult err = staged.isEmpty()
                                 ? VXQtPathUtils::copyFile(VXQtPath(sidecar), to)
                                 : VXQtPathUtils::copyFile(VXQtPath(sidecar), VXQtPath(staged), {},
                                                           VXQtPathUtils::Durability::kPrivateCallerSyncs);
        if (err) {
            if (err != kVXErrFileExists) VXLogEvent(err, __FILE__, __LINE__);
            continue;
        }
        if (original) item->sourceSidecars << sidecar;
        if (!staged.isEmpty()) mStagedSidecars.append({item, backup, staged, to.toString(), false, sidecar});
    }
}

QString BRImportJob::newStagedSidecar(bool backup, const QString& suffix) const {
    const QString& folder = backup ? mBackupWorkingFolder : mWorkingFolder;
    if (folder.isEmpty()) return QString();
    // Numbered: the helpers write the staged files later, so a name must
    // be free of those to come as well as of what the folder holds.
    return VXQtPathUtils::createPathWithUniqueName(
               VXQtPath(folder, true),
               QStringLiteral(".sidecar-%1.%2").arg(mStagedSidecarNames++).arg(suffix), true)
        .toString();
}

QList<VXQtPath> BRImportJob::stagedSidecarFiles() const {
    QList<VXQtPath> files;
    for (const StagedSidecar& s : mStagedSidecars)
        if (!s.renameError) files << VXQtPath(s.staged);
    return files;
}

void BRImportJob::placeStagedSidecars(QList<BRImportJobItem*>* items) {
    QSet<BRImportJobItem*> failed;
    for (const StagedSidecar& s : mStagedSidecars) {
        if (failed.contains(s.item)) continue;
        const std::string from = QFile::encodeName(s.staged).toStdString();
        const std::string to = QFile::encodeName(s.final).toStdString();
        int err = s.renameError ? s.renameError
                  : s.replace   ? VXFileSys::renameOver(from, to)
                                : VXFileSys::renameNoReplace(from, to);
        if (err == EEXIST && !s.replace) {
            // A file of that name stays, and so does the original.
            s.item->sourceSidecars.removeAll(s.source);
            err = 0;
        }
        if (!err) continue;
        VXLogWithParams(kVXLogError, nullptr, 0, "Import: the sidecar %s did not go into place (errno %d)",
                        s.final.toUtf8().constData(), err);
        record(kLevelFatal, VXFileSys::resultFromErrno(err),
               (s.backup ? tr("Error saving %1 to backup.") : tr("Error saving %1 to destination."))
                   .arg(s.item->newName));
        failed.insert(s.item);
    }
    if (!failed.isEmpty())
        items->erase(std::remove_if(items->begin(), items->end(),
                                    [&](BRImportJobItem* item) { return failed.contains(item); }),
                     items->end());
}

VXResult BRImportJob::saveToBackup(BRImportJobItem* item) {
    if (item->backupFolder.isEmpty()) return kVXNoErr;
    const VXQtPath source =
        item->destinationFolder.append(item->finalName.isEmpty() ? item->newName : item->finalName);
    VXQtPath target =
        item->backupFolder.append(item->backupName.isEmpty() ? item->newName : item->backupName);
    // The backup copy staged with the batch (synced with it) is moved into
    // place; without one the copy is made and synced here.
    const VXQtPath staged = item->backupStaged;
    item->backupStaged = VXQtPath();
    for (;;) {
        const VXResult err = !staged.isEmpty()
                                 ? VXQtPathUtils::moveFile(staged, target, [this] { return cancelled(); })
                                 : VXQtPathUtils::copyFile(source, target, [this] { return cancelled(); });
        if (err == kVXNoErr) break;
        if (err == kVXErrFileExists || err == 183) {
            const VXQtPath unique =
                VXQtPathUtils::createPathWithUniqueName(target.pathOnly(), target.filename(), true);
            if (unique.isEmpty() || unique == target) return VXLogEvent(err, __FILE__, __LINE__);
            VXLogWithParams(kVXLogInfo, nullptr, 0, "%s",
                            tr("Import name conflict during backup. %1 was renamed to %2.")
                                .arg(item->newName, unique.filename())
                                .toUtf8()
                                .constData());
            target = unique;
            continue;
        }
        if (err == kVXErrAccessDenied) {
            record(kLevelFatal, kVXErrPermissionDenied,
                   tr("Permission denied copying files to %1.").arg(target.toString()));
            return kVXErrPermissionDenied;
        }
        if (err == kVXErrDiskFull) {
            // The run stops on it, so it is fatal for the user too.
            record(kLevelFatal, kVXErrOutOfSpace,
                   tr("Backup %1 is out of space.").arg(volumeOf(mParams->mBackupFolder.toString())));
            return kVXErrOutOfSpace;
        }
        if (err == kVXErrCancelled) return err;
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    item->backupName = target.filename();
    // The same sidecars as the destination's copy.
    carrySidecars(item, target, true, item->carriedSidecars, false);
    return kVXNoErr;
}

VXResult BRImportJob::registerCopy(BRImportJobItem* item, const VXQtPath& target, bool backup,
                                   std::vector<SidecarWrite>* sidecars, const VXExploreKey& added,
                                   SidecarWrite* ahead) {
    if (added.isValid()) {
        // The catalog holds the copy with the item's record: the sidecar
        // gets the same.
        if (ahead) {
            ahead->unused = false;
        } else if (item->metadata) {
            SidecarWrite sidecar;
            sidecar.item = item;
            sidecar.backup = backup;
            sidecar.image = QDir::cleanPath(target.toString()).toStdString();
            stageSidecarWrite(&sidecar);
            sidecar.properties = *item->metadata;
            sidecars->push_back(std::move(sidecar));
        }
        item->catalogKey = added;
        if (backup) {
            item->backupKey = added;
        } else {
            item->destinationKey = added;
            item->destinationIsPhoto = added.itemType() == kVXExploreItemPhoto;
        }
        return kVXNoErr;
    }
    VXExploreKey key;
    const bool movedInPlace = !backup && !mParams->mCopyFiles && !mParams->mSourceFolder.isEmpty() &&
                              item->sourceKey.isValid() && mCatalog->keyFromPath(target, &key) != kVXNoErr;
    if (movedInPlace && mCatalog->moveItem(item->sourceKey, target, tag()) == kVXNoErr) {
        // A photo moved out of a catalogued folder keeps its key, albums
        // and settings.
        key = item->sourceKey;
    } else if (mCatalog->keyFromPath(target, &key) != kVXNoErr) {
        // A copy the group's addition did not take is discovered alone.
        bool found = false;
        if (VXResult err = mCatalog->discoverPhoto(target, &found))
            return VXLogEvent(err, __FILE__, __LINE__);
        if (!found || mCatalog->keyFromPath(target, &key) != kVXNoErr)
            return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    }
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = mCatalog->readPhotoCopy(key, &photo)) return VXLogEvent(err, __FILE__, __LINE__);
    if (!photo) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    const bool isPhoto = photo->type() == kVXExploreItemPhoto;
    VXResult result = kVXNoErr;
    if (item->metadata) {
        // The catalog's own facts of the bytes (pixel size, profile) stay;
        // the rest is the item's record with the import's changes, written
        // to the catalog and the copy's sidecar. The image bytes stay the
        // source's.
        VXExploreMetadataProperties m = *item->metadata;
        SidecarWrite sidecar;
        {
            VXExploreItemLocker lock(photo);
            const VXExploreMetadataProperties& before = photo->metadata();
            // What the record held before and this one clears leaves the
            // sidecar too.
            if (photo->hasMetadata()) sidecar.previous = before;
            if (m.width <= 0 || m.height <= 0) {
                m.width = before.width;
                m.height = before.height;
            }
            if (m.colorProfile.isEmpty()) m.colorProfile = before.colorProfile;
        }
        photo->setMetadata(m);
        result = mCatalog->update(photo, kVXExploreWriteProperties, tag());
        if (result) {
            VXLogEvent(result, __FILE__, __LINE__);
        } else if (!photo->path().isEmpty()) {
            sidecar.item = item;
            sidecar.backup = backup;
            sidecar.image = photo->path().toString().toStdString();
            stageSidecarWrite(&sidecar);
            VXExploreItemLocker lock(photo);
            sidecar.properties = photo->metadata();
            sidecars->push_back(std::move(sidecar));
        }
    }
    photo->Release();
    item->catalogKey = key;
    if (backup) {
        item->backupKey = key;
    } else {
        item->destinationKey = key;
        item->destinationIsPhoto = isPhoto;
    }
    return result;
}

VXResult BRImportJob::catalogDestination(const VXQtPath& destination) {
    const QString path = QDir::cleanPath(destination.toString());
    QList<VXExploreFolder*> roots;
    if (VXResult err = mCatalog->getRootCatalogedFolders(&roots)) return err;
    bool held = false;
    for (VXExploreFolder* root : roots) {
        const QString rootPath = QDir::cleanPath(root->path().toString());
        if (path == rootPath || rootPath == QLatin1String("/") ||
            path.startsWith(rootPath + QLatin1Char('/')))
            held = true;
        root->Release();
    }
    if (held) return kVXNoErr;
    VXExploreKey key;
    if (VXResult err = mCatalog->discoverFolder(VXQtPath(path, true), &key)) return err;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = mCatalog->readCopy(key, 0, &item)) return err;
    VXResult err = kVXNoErr;
    if (item && item->type() == kVXExploreItemFolder) {
        auto* folder = static_cast<VXExploreFolder*>(item);
        // Catalogued, not watched: the import places and registers its
        // copies itself, and a watch starting under a running import would
        // race it for the new files.
        folder->incrementCatalogCount();
        folder->setCatalog(true);
        err = mCatalog->update(folder, kVXExploreWriteFolder, tag());
    }
    if (item) item->Release();
    return err;
}

void BRImportJob::registerBackup(BRImportJobItem* item, const VXQtPath& target,
                                 std::vector<SidecarWrite>* sidecars, SidecarWrite* ahead) {
    // The backup copy carries the item's record in its sidecar as the
    // destination's copy does; the catalog never learns of it.
    if (ahead) {
        ahead->unused = false;
    } else if (item->metadata) {
        SidecarWrite sidecar;
        sidecar.item = item;
        sidecar.backup = true;
        sidecar.image = QDir::cleanPath(target.toString()).toStdString();
        stageSidecarWrite(&sidecar);
        sidecar.properties = *item->metadata;
        sidecars->push_back(std::move(sidecar));
    }
}

void BRImportJob::stageSidecarWrite(SidecarWrite* w) const {
    const QString sidecar = QString::fromStdString(VXMetaDataSidecarPathForImage(w->image));
    // The card's XMP sidecar the copy takes over, else the one in place.
    QString base = sidecar;
    for (const QString& carried : w->item->carriedSidecars)
        if (QFileInfo(carried).suffix().compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0)
            base = carried;
    w->base = QFile::encodeName(base).toStdString();
    w->staged = QFile::encodeName(newStagedSidecar(w->backup, QStringLiteral("xmp"))).toStdString();
}

QSet<BRImportJobItem*> BRImportJob::recordSidecars(const std::vector<SidecarWrite>& sidecars, bool* full) {
    // The catalog is in step with what was written: the sidecars' new times
    // are no changes from outside.
    QSet<BRImportJobItem*> failed;
    VXExploreService::WriteBatch batch(mCatalog);
    for (const SidecarWrite& s : sidecars) {
        if (s.unused) continue;
        VXResult err = s.result;
        if (!err) {
            // A staged file keeps its time when it is renamed into place.
            const QString sidecar = QString::fromStdString(VXMetaDataSidecarPathForImage(s.image));
            const QString written = s.staged.empty() ? sidecar : QString::fromStdString(s.staged);
            QDateTime modified = s.modified;
            if (s.staged.empty() && !VXQtPathUtils::fileStatus(written, nullptr, &modified))
                err = kVXErrFileOpen;
            if (!err) err = mCatalog->fastForwardMetafiles(VXQtPath(sidecar), modified);
            if (s.synced) {
                // Its bytes are not known to be on the disk (and a second
                // sync would not tell again): the next round fails with it.
                if (!mSidecarSyncFailure) mSidecarSyncFailure = s.synced;
            } else if (s.renamed > 0) {
                // Told when the batch's names are made durable, as the
                // other sidecars' failures are.
                mStagedSidecars.append({s.item, s.backup, written, sidecar, true, QString(), s.renamed});
            } else if (s.renamed < 0 && !s.staged.empty()) {
                mStagedSidecars.append({s.item, s.backup, written, sidecar, true, QString()});
            }
        }
        if (!err || failed.contains(s.item)) continue;
        VXLogEvent(err, __FILE__, __LINE__);
        failed.insert(s.item);
        // A sidecar that found no room: the volume is full, said once, and
        // the run stops with this batch.
        if (freeBytes(QFileInfo(QString::fromStdString(s.image)).path()) < kSidecarReserve) {
            *full = true;
            const QString full =
                s.backup
                    ? tr("Backup %1 is out of space.").arg(volumeOf(mParams->mBackupFolder.toString()))
                    : tr("Destination %1 is out of space.").arg(volumeOf(mParams->mDestination.toString()));
            bool said = false;
            {
                std::lock_guard<std::mutex> lock(mRecordsLock);
                for (const VXBackgroundTaskProgressError& e : mErrors)
                    said = said || e.message == full;
            }
            if (!said) record(kLevelFatal, kVXErrOutOfSpace, full);
            continue;
        }
        record(kLevelFatal, err,
               (s.backup ? tr("Error saving %1 to backup.") : tr("Error saving %1 to destination."))
                   .arg(s.item->newName));
    }
    if (VXResult err = batch.commit()) VXLogEvent(err, __FILE__, __LINE__);
    return failed;
}

VXResult BRImportJob::assignPreset(const QString& guid) {
    if (!mEditPreset || !mPresetService) return kVXNoErr;
    const QStringList plugins = mEditPreset->pluginID();
    const QString plugin = plugins.isEmpty() ? QString() : plugins.first();
    QString photoGuid = guid;
    VXExploreKey key(guid);
    QString g;
    if (mCatalog->guidForKey(key, &g) == kVXNoErr && !g.isEmpty()) photoGuid = g;
    const VXResult err = mPresetService->setSettingForPhoto(photoGuid, mEditPreset->data(), plugin, tag());
    if (err) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult BRImportJob::finish() {
    if (mSourceManager && mParams && mParams->mSourceFolder.isEmpty() && !mParams->mSourceId.isEmpty()) {
        if (VXResult err = mSourceManager->endImport(mParams->mSourceId)) VXLogEvent(err, __FILE__, __LINE__);
        mSourceManager->removeImportListener(mParams->mSourceId);
    }
    for (QString* folder : {&mWorkingFolder, &mBackupWorkingFolder}) {
        if (folder->isEmpty()) continue;
        QDir(*folder).removeRecursively();
        VXFileMgr::releaseTemp(QFile::encodeName(*folder).toStdString());
        folder->clear();
    }
    if (mEditPreset) {
        mEditPreset->Release();
        mEditPreset = nullptr;
    }
    return kVXNoErr;
}
