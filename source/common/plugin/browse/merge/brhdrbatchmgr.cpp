/*
 * Runs batch HDR as two passes over one job list: gathering turns folders into jobs that hold a
 * bracket set, creating merges and saves them one after another. runBatch settles the root
 * folders, hands both passes to runPhase and drops the jobs at the end. The passes share mLog:
 * once mLastStatus is set, gathering enters no further root and creating does not start, while a
 * folder or job that fails is logged and counted and the loop goes on. A cancel reaches the loops
 * through cancelled(), which reads the batch's own flag and the running progress's.
 */
#include "brhdrbatchmgr.h"

#include <QDir>
#include <QFileInfo>

#include "brhdritems.h"
#include "brhdrmgr.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "sxsettings.h"
#include "brstackmergeio.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Passes the code through so that a return statement can log and leave in one step. A cancel is
// the user's choice and not an event, so it goes back unlogged.
VXResult logUnlessCancelled(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brhdrbatchmgr.qt", line);
    return err;
}

} // namespace

// ---------------------------------------------------------------- one job

BRHDRBatchJob::BRHDRBatchJob(const VXQtPath& folder, BRBatchLog* log, KMFHost* host)
    : mFolder(folder), mLog(log), mHost(host) {}

// The job owns one reference to its set; the log and the host are borrowed and have to outlive it.
BRHDRBatchJob::~BRHDRBatchJob() {
    if (mItems) mItems->Release();
}

void BRHDRBatchJob::addPhotoKey(const VXExploreKey& key) {
    if (key.isValid()) mPhotoKeys << key;
}

// Starts from a new set on each call, so loading twice does not mix brackets. A job without keys
// ends up with an empty set and no error; createJobs later skips it for having fewer than two
// photos.
VXResult BRHDRBatchJob::loadPhotosForJob() {
    if (mItems) mItems->Release();
    mItems = new BRHDRItems();
    if (mPhotoKeys.isEmpty()) return kVXNoErr;
    const VXResult err = mItems->load(mPhotoKeys);
    if (err && mLog)
        mLog->logLineStatus(err, QStringLiteral("BRHDRBatchJob::loadPhotosForJob"), __LINE__,
                            QStringLiteral("Error loading hdr brackets"));
    return err;
}

VXQtPath BRHDRBatchJob::outputPath() const {
    BRHDRItem* base = mItems ? mItems->baseItem() : nullptr;
    return base ? VXQtPath(BRHDRMgr::savePathForBase(base->path)) : VXQtPath();
}

// The work runs inside a lambda whose result becomes mStatus, so an early return is recorded just
// like success. runBatch relies on this: it lists the saved path of a job only when the status is
// kVXNoErr, and a job that never got here keeps its starting 1003.
VXResult BRHDRBatchJob::createHdr(int32_t look, const std::atomic<bool>* cancel) {
    mStatus = [&]() -> VXResult {
        if (!mItems || !mItems->baseItem()) return logUnlessCancelled(1003, __LINE__);
        // The target is settled before the merge, so a job without a usable path fails before the
        // costly work.
        const VXQtPath output = outputPath();
        if (output.isEmpty()) return logUnlessCancelled(1034, __LINE__);
        // The stored alignment and deghosting, as the dialog would start.
        if (SXSettings* s = SXSettings::sharedInstance()) {
            mItems->setAlign(s->hdrAlign());
            // -1 stands for a deghosting level never stored; the set then keeps the level it came
            // with.
            if (s->hdrDeghosting() != -1) mItems->setGhostLevel(s->hdrDeghosting());
        }
        // The preview merge gives the look its starting exposure.
        if (VXResult err = mItems->merge(false, cancel)) return logUnlessCancelled(err, __LINE__);
        PCStackCtrlr* stack = nullptr;
        if (VXResult err = BRHDRMgr::createLookStack(mItems->mergedImage(), &stack))
            return logUnlessCancelled(err, __LINE__);
        // Holds the stack for the rest of the lambda, so the returns below need no release of
        // their own.
        PCStackCtrlrOwner held(stack);
        if (VXResult err = BRHDRMgr::applyDefaultLook(stack, look, mItems->mergeLevel()))
            return logUnlessCancelled(err, __LINE__);
        // The archive carries the look from the preview's stack to the full-size merge, which
        // takes it in place of the stack itself.
        CFDataRef archive = nullptr;
        if (VXResult err = stack->createArchive(nullptr, archive)) return logUnlessCancelled(err, __LINE__);
        CFRef<CFDataRef> heldArchive(archive);
        // Last look at the flag before the save begins; from here on it is saveFullMerge that gets
        // the flag.
        if (cancel && cancel->load()) return kVXErrCancelled;
        VXExploreKey key;
        const QString path = output.toString();
        if (VXResult err = BRHDRMgr::saveFullMerge(mItems, path, archive, cancel, &key))
            return logUnlessCancelled(err, __LINE__);
        // Set only after the save went through, so savedPath() stays empty for a job that failed
        // on its first run.
        mSavedPath = path;
        return kVXNoErr;
    }();
    return mStatus;
}

// ---------------------------------------------------------------- the run

BRHDRBatchMgr::BRHDRBatchMgr() {
    mLog.setChannelName(tr("HDR Batch"));
}

BRHDRBatchMgr::~BRHDRBatchMgr() {
    releaseJobs();
}

// Gives back the list's one reference to each job and empties the list. An empty list is what lets
// the next run start, since runBatch and the gathering phase answer 1003 while jobs are listed.
void BRHDRBatchMgr::releaseJobs() {
    for (BRHDRBatchJob* job : mJobs)
        job->Release();
    mJobs.clear();
}

int32_t BRHDRBatchMgr::deepestLevelForProduct() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isHDRProduct() ? 1 : 0;
}

// Clears what an earlier run left behind. mCancel is reset as well, so a setCancelled(true) made
// before runBatch has no effect on that run; called while a phase works, or before gatherJobs or
// createJobs run directly, it counts.
void BRHDRBatchMgr::resetRunState() {
    mCancel = false;
    mLog.mFlag = false;
    mLog.mValue1 = mLog.mValue2 = mLog.mFailureCount = 0;
    mLog.mLastStatus = 0;
    mLog.mLastMessage.clear();
}

// Writes the text to the batch log and to mLines, so that logLines() can give it back without
// reading the log. line() does the same for messages that carry a function and a source line.
void BRHDRBatchMgr::status(int32_t code, const QString& text) {
    mLog.logStatus(code, text);
    mLines << text;
}

void BRHDRBatchMgr::line(int32_t code, const char* function, int32_t sourceLine, const QString& message) {
    mLog.logLineStatus(code, QString::fromLatin1(function), sourceLine, message);
    mLines << message;
}

// Does nothing outside runPhase. That lets gatherJobs and createJobs be called directly, with no
// progress on screen to update.
void BRHDRBatchMgr::setStage(const QString& text) {
    if (mInProgress) TessolProgressMgr::sharedInstance()->beginStage(0, text, 0);
}

VXResult BRHDRBatchMgr::runBatch() {
    BRStackMergeJobEnd jobEnd;
    resetRunState();
    mCreatedPaths.clear();
    mLines.clear();
    VXResult result = kVXNoErr;
    if (!mJobs.empty()) {
        result = 1003;
    } else {
        mRootFolders.clear();
        bool chosen = true;
        // Given paths win over keys, and keys over the chooser, which opens only when both lists
        // are empty. Relative paths are made absolute here.
        if (!mFolderPaths.isEmpty()) {
            for (const QString& path : mFolderPaths)
                mRootFolders << VXQtPath(QFileInfo(path).absoluteFilePath());
        } else if (!mFolderKeys.isEmpty()) {
            VXExploreService* catalog = VXExploreService::sharedInstance();
            for (const VXExploreKey& key : mFolderKeys) {
                // A key of client origin holds the path itself and needs no lookup; the others are
                // resolved through the catalog.
                if (key.origin() == VXExploreKey::kOriginClient) {
                    mRootFolders << VXQtPath(key.value());
                    continue;
                }
                if (!catalog || catalog->isShutDown()) break;
                VXQtPath path;
                if (VXResult err = catalog->pathForKey(key, &path)) {
                    status(err, tr("Folder '%1' Not found in DB.").arg(key.show()));
                    // One unknown folder is logged and left out; the remaining keys are still
                    // resolved.
                    continue;
                }
                if (!path.isEmpty()) mRootFolders << path;
            }
        } else {
            QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
            const QString folder = TessolDialogSeam::getExistingDirectory(
                parent, tr("Choose Folder for HDR photos"), VXQtPathUtils::picturesPath().toString());
            // Leaving the chooser skips both phases but is no error: result stays 0 and the
            // summary below reports 0 jobs.
            if (folder.isEmpty())
                chosen = false;
            else
                mRootFolders << VXQtPath(folder);
        }
        if (chosen) {
            result = runPhase(tr("Gathering HDR Batch Work"), true);
            if (result == kVXNoErr) result = runPhase(tr("Creating HDR Photos"), false);
            // Must come before releaseJobs, as the paths are read from the jobs. Skipped jobs
            // still carry 1003 and so drop out here.
            for (BRHDRBatchJob* job : mJobs)
                if (job->status() == kVXNoErr) mCreatedPaths << VXQtPath(job->savedPath());
        }
    }
    status(mLog.mLastStatus,
           tr("Found %1 HDR Jobs. %2 Jobs completed successfully.").arg(mLog.mValue1).arg(mLog.mValue2));
    releaseJobs();
    return result;
}

VXResult BRHDRBatchMgr::runPhase(const QString& title, bool gathering) {
    if (gathering && !mJobs.empty()) return 1003;
    if (!gathering) {
        // A status left by gathering, a cancel or an unreadable root, ends the run before a second
        // progress opens.
        if (mLog.mLastStatus) return mLog.mLastStatus;
        mLog.mLastMessage.clear();
    }
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    mInProgress = true;
    const VXResult ran = BRHDRMgr::runWithProgress(parent, title, true, [&](const std::atomic<bool>* cancel) {
        // The progress's Cancel reaches the loops between folders and jobs,
        // and the merge inside a job.
        mCancelSource = cancel;
        // gatherJobs and createJobs poll the flag through mCancelSource, which is valid only
        // during this call and is therefore cleared straight after it.
        const VXResult r = gathering ? gatherJobs() : createJobs();
        mCancelSource = nullptr;
        return r;
    });
    mInProgress = false;
    // Covers a cancel that the loops did not record themselves, for instance one noticed while
    // brackets were loading, where the loop just breaks. When a loop did record it, mLastStatus is
    // set already and the line is not written twice.
    if (ran == kVXErrCancelled && mLog.mLastStatus == kVXNoErr) {
        mLog.mLastStatus = kVXErrCancelled;
        status(kVXErrCancelled, tr("Operation was canceled"));
    }
    const VXResult code = mLog.mLastStatus;
    // The warning box is for failures that left a message; a cancel closes quietly.
    if (code && code != kVXErrCancelled && !mLog.mLastMessage.isEmpty())
        TessolMessageBox::warning(parent, tr("HDR Batch Error"), mLog.mLastMessage);
    return code;
}

VXResult BRHDRBatchMgr::gatherJobs() {
    const int32_t deepest = deepestLevelForProduct();
    // The first root that leaves a status ends the gathering; the roots after it are not walked.
    for (const VXQtPath& root : mRootFolders)
        if (createHdrBatchJobsForFolderTree(root, deepest)) break;
    return mLog.mLastStatus;
}

VXResult BRHDRBatchMgr::createHdrBatchJobsForFolderTree(const VXQtPath& root, int32_t deepestLevel) {
    const QString rootPath = root.toString();
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir()) {
        mLog.mLastStatus = kVXErrBadArgument;
        mLog.mLastMessage = tr("Could not access root folder.");
        line(kVXErrBadArgument, "BRHDRBatchMgr::createHdrBatchJobsForFolderTree", __LINE__,
             QStringLiteral("Invalid root path"));
        VXLogEvent(kVXErrBadArgument, "brhdrbatchmgr.qt", __LINE__);
        return kVXErrBadArgument;
    }
    // The queue gives a breadth-first walk, each entry with its depth. With deepestLevel 1 the
    // root (0) and its sub-folders (1) are scanned; folders below those are queued with 2 and
    // dropped when taken out. With 0 only the root is scanned.
    QList<QPair<VXQtPath, int32_t>> work{{root, 0}};
    // Marks where this root's jobs begin, so that the loading loop below does not load the jobs of
    // earlier roots again.
    const size_t firstNew = mJobs.size();
    while (!work.isEmpty()) {
        if (cancelled()) {
            mLog.mLastStatus = kVXErrCancelled;
            mLog.mLastMessage.clear();
            status(kVXErrCancelled, tr("Operation was canceled"));
            break;
        }
        const auto [folder, level] = work.takeFirst();
        if (level > deepestLevel) continue;
        setStage(tr("Preparing HDR photo for Folder '%1'").arg(QFileInfo(folder.toString()).fileName()));
        BRHDRBatchJob* job = nullptr;
        QList<VXQtPath> subFolders;
        const VXResult err = createHdrBatchJobForFolder(folder, &job, &subFolders);
        // A folder that holds no photo at all (the shoot's folder above its
        // series, as the HDR product asks them to be laid out) is no series:
        // counted, it would read as a failed job in the run's summary.
        if (!err && job && job->photoKeys().isEmpty()) {
            job->Release();
            for (const VXQtPath& sub : subFolders)
                work.append({sub, level + 1});
            continue;
        }
        // Counts a job as found before it is known whether it worked, so the summary's total
        // includes the failed ones.
        ++mLog.mValue1;
        if (err) {
            line(err, "BRHDRBatchMgr::createHdrBatchJobsForFolderTree", __LINE__,
                 tr("Failed to create HDR job for path '%1'")
                     .arg(QDir::toNativeSeparators(folder.toString())));
            ++mLog.mFailureCount;
            // A failed scan may still have handed back a job, and it never reaches mJobs, so its
            // reference is released here.
            if (job) job->Release();
        } else {
            mJobs.push_back(job);
        }
        for (const VXQtPath& sub : subFolders)
            work.append({sub, level + 1});
    }
    // The brackets of this walk's jobs.
    for (size_t i = firstNew; i < mJobs.size();) {
        BRHDRBatchJob* job = mJobs[i];
        if (cancelled()) break;
        if (const VXResult err = job->loadPhotosForJob()) {
            line(err, "BRHDRBatchMgr::createHdrBatchJobsForFolderTree", __LINE__,
                 tr("Failed to load HDR jobs for folder '%1'")
                     .arg(QFileInfo(job->folder().toString()).fileName()));
            ++mLog.mFailureCount;
            mJobs.erase(mJobs.begin() + std::ptrdiff_t(i));
            job->Release();
            continue;
        }
        ++i;
    }
    return mLog.mLastStatus;
}

VXResult BRHDRBatchMgr::createHdrBatchJobForFolder(const VXQtPath& folder, BRHDRBatchJob** outJob,
                                                   QList<VXQtPath>* subFolders) {
    *outJob = nullptr;
    subFolders->clear();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const QString path = folder.toString();
    const QFileInfo info(path);
    *outJob = new BRHDRBatchJob(folder, &mLog, mHost);
    // The job exists by now, so the caller receives it with this error too and has to release it.
    if (path.isEmpty() || !info.isDir()) return kVXErrBadArgument;
    QDir dir(path);
    if (!dir.isReadable()) return kVXErrBadArgument;
    // Folders and files in one order, by name without regard to case.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QStringList leftOut;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            subFolders->append(VXQtPath(entry.absoluteFilePath()));
            continue;
        }
        // Files of other kinds are passed over in silence; they count neither as photos nor as
        // left out.
        if (!SXImageFormatList::isSupportedExtension(entry.suffix())) continue;
        // Layered photos are what merges make (an earlier run's HDR photo
        // among them), never brackets.
        if (entry.suffix().compare(QLatin1String("vxphoto"), Qt::CaseInsensitive) == 0) continue;
        // One merge takes at most kMaxPhotos brackets; the rest is named in
        // the log (the listing goes on for the sub-folders).
        if ((*outJob)->photoKeys().size() >= kMaxPhotos) {
            leftOut << entry.fileName();
            continue;
        }
        const VXQtPath photo(entry.absoluteFilePath());
        VXExploreKey key;
        if (catalog && !catalog->isShutDown()) {
            bool found = false;
            if (const VXResult err = catalog->discoverPhoto(photo, &found)) {
                // One photo the catalog cannot take leaves only itself out.
                line(err, "BRHDRBatchMgr::createHdrBatchJobForFolder", __LINE__,
                     tr("Error discovering photo '%1'").arg(QDir::toNativeSeparators(photo.toString())));
                continue;
            }
            // A failed lookup may leave something in the key, so it is emptied to make the
            // fallback below take effect.
            if (catalog->keyFromPath(photo, &key) != kVXNoErr) key = VXExploreKey();
        }
        // Outside the catalog (or where it has no key) the file stands for
        // itself.
        if (!key.isValid()) key = VXExploreKey(photo.toString(), VXExploreKey::kOriginClient);
        (*outJob)->addPhotoKey(key);
    }
    if (!leftOut.isEmpty())
        status(0, tr("Folder '%1' holds more than %n photos; left out: %2", nullptr, int(kMaxPhotos))
                      .arg(QDir::toNativeSeparators(path))
                      .arg(leftOut.join(QStringLiteral(", "))));
    return kVXNoErr;
}

VXResult BRHDRBatchMgr::createJobs() {
    if (mLog.mLastStatus) return mLog.mLastStatus;
    // A default look never chosen is no look (the batch asks nothing).
    const SXSettings* settings = SXSettings::sharedInstance();
    const int32_t look = settings ? settings->hdrDefaultLook() : -1;
    const int32_t count = int32_t(mJobs.size());
    for (int32_t n = 0; n < count; ++n) {
        BRHDRBatchJob* job = mJobs[size_t(n)];
        if (cancelled()) {
            mLog.mLastStatus = kVXErrCancelled;
            mLog.mLastMessage.clear();
            status(kVXErrCancelled, tr("Operation was canceled"));
            break;
        }
        const QString name = QFileInfo(job->folder().toString()).fileName();
        setStage(tr("Creating HDR photo for '%1'\nFolder %2 of %3").arg(name).arg(n + 1).arg(count));
        // A merge needs at least two brackets. Loading can leave fewer than the folder held, so
        // the set's size is checked and not the number of keys.
        if (job->items() && job->items()->size() >= 2) {
            // Within a phase the job watches the progress's flag; run directly it watches the
            // batch's own. It gets one of the two, while cancelled() above looks at both.
            const VXResult err = job->createHdr(look, mCancelSource ? mCancelSource : &mCancel);
            if (err == kVXNoErr) {
                ++mLog.mValue2;
                status(0, tr("Created '%1'").arg(QDir::toNativeSeparators(job->savedPath())));
            } else {
                // A failed or skipped job does not end the loop, so one bad folder costs only its
                // own photo.
                ++mLog.mFailureCount;
                status(err, tr("Failed to create the HDR photo for folder '%1'").arg(name));
            }
        } else {
            status(0, tr("Skipping folder '%1'. Not enough usable photos.").arg(name));
            ++mLog.mFailureCount;
        }
    }
    return mLog.mLastStatus;
}
