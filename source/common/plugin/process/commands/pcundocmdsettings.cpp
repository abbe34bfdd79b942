/*
 * Changes the saved edit settings of a list of photos, and of an open document when one is set, so
 * that the change can be undone. redo() changes the document first, then runs the object's own
 * thread under a progress while the caller waits. There capture() reads the old settings once into
 * mSaved, and forward() asks the subclass's buildSettings() for new ones and writes them in
 * batches, noting the written photos in mDone. undo() puts those photos back from mSaved through
 * restore(), which also rolls back a forward run that failed or was cancelled. Paste, reset and
 * filter deletion supply the per-photo change.
 */
#include "pcundocmdsettings.h"
#include "pccfdata.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <mutex>

#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtThreads.h"
#include "sxndprogressprovider.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace pcundocmdsettings {

using pccfdata::bytesOf;
using pccfdata::dataOf;

// Where the edit module keeps a photo's edit settings.
QString settingsKey() {
    // Reads, writes and restores go through this one key; with different keys, undo would write
    // the old settings to a place the edit module does not read.
    return SXHostConfig::preferredSettingsKey();
}

// A static inside a function is built on first use, so the lock exists even when another file's
// static initializer gets here first.
std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

PCUndoCmdPhotoSettings::PhotoHook& hook() {
    static PCUndoCmdPhotoSettings::PhotoHook h;
    return h;
}

// The hook runs with the lock held, on the command's thread, so it must not install another hook
// from inside: the mutex is not recursive. A non-zero answer is handled as a failure of that
// photo's step.
VXResult callHook(int32_t index, const QString& guid) {
    std::lock_guard<std::mutex> guard(hookLock());
    return hook() ? hook()(index, guid) : kVXNoErr;
}

VXResult archiveOf(PCStackDocCtrlr* doc, QByteArray* out) {
    CFDataRef data = nullptr;
    const VXResult err = doc->createArchive(nullptr, data);
    CFRef<CFDataRef> holder(data);
    if (err) return VX_LOG_EVENT(err);
    *out = bytesOf(data);
    // An empty archive counts as a failure because capture() takes empty bytes to mean that the
    // photo has no settings; storing one would lose that distinction.
    return out->isEmpty() ? VX_LOG_EVENT(kVXErrNoMemory) : kVXNoErr;
}

// A stored archive loaded into a document of its own; 1003 for bytes that
// are not an archive (outside input: never trusted).
VXResult load(PCStackDocCtrlr* doc, const QByteArray& archive) {
    if (archive.isEmpty()) return kVXErrUnreadable;
    const CFRef<CFDataRef> data = dataOf(archive);
    // Any loader error is turned into kVXErrUnreadable. forward() takes kVXErrCancelled from
    // buildSettings() as "skip this photo", so a load failure passed on with that code would be
    // dropped in silence.
    if (VXResult err = doc->loadArchive(data.get())) return err == kVXErrUnreadable ? err : kVXErrUnreadable;
    return doc->targetPCStackCtrlr() ? kVXNoErr : kVXErrUnreadable;
}

// Keeps only the listed groups of the document's target stack (a copied
// archive cut to what is pasted).
void keepGroups(PCStackDocCtrlr* doc, const QStringList& groups) {
    PCStackCtrlr* stack = doc->targetPCStackCtrlr();
    if (!stack) return;
    // Goes from the last group down because a removal shifts the groups behind it: with four
    // groups, removing index 1 moves 2 and 3, which were already looked at. Counting up would step
    // over one.
    for (int32_t i = stack->groupCount() - 1; i >= 0; --i) {
        VXCoreStackGroup* group = stack->groupAtIndex(i);
        if (group && !groups.contains(group->classID())) stack->removeGroup(group);
    }
}

} // namespace pcundocmdsettings

using namespace pcundocmdsettings;

// Loads the archive into a throwaway document and has it drop its references in the shared
// settings cache. The archive bytes stay as they are; an empty archive has no references and
// succeeds.
VXResult removePhotoSettingsCacheRefs(const QByteArray& archive) {
    if (archive.isEmpty()) return kVXNoErr;
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (VXResult err = load(doc.get(), archive)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = doc.get()->removeCacheRefs(VXPhotoSettingsCacheMgr::sharedInstance()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXResult removePhotoSettingsCacheRefs(const VXNDSettingsWrapper* settings) {
    return settings ? removePhotoSettingsCacheRefs(settings->archive()) : kVXNoErr;
}

// Kept outside the object because QUndoStack deletes a command that makes itself obsolete in
// redo(), and its own result could not be read afterwards.
VXResult PCUndoCmdPhotoSettings::sLastResult = kVXNoErr;

void PCUndoCmdPhotoSettings::setPhotoHookForTesting(PhotoHook h) {
    std::lock_guard<std::mutex> guard(hookLock());
    hook() = std::move(h);
}

PCUndoCmdPhotoSettings::PCUndoCmdPhotoSettings(const QStringList& guids, Completion completion,
                                               const QString& title, bool cancellable)
    : mGuids(guids), mCompletion(std::move(completion)), mTitle(title), mCancellable(cancellable) {
    setObjectName(QStringLiteral("PCUndoCmdPhotoSettings"));
}

// The thread uses the progress and the lists of this object, so it has to be finished before
// anything is released.
PCUndoCmdPhotoSettings::~PCUndoCmdPhotoSettings() {
    if (QThread::isRunning()) wait();
    if (mProgress) mProgress->Release();
    VXCoreRelease(mDocBefore);
    VXCoreRelease(mDocAfter);
    VXCoreRelease(mDoc);
}

// The new document is retained before the old one is released, so setting the same document again
// cannot free it in between. The document may be null, and then redo() and undo() deal with the
// photos alone.
void PCUndoCmdPhotoSettings::setDocument(PCStackDocCtrlr* doc, int32_t layer, std::function<void()> settled) {
    VXCoreRetain(doc);
    VXCoreRelease(mDoc);
    mDoc = doc;
    mLayer = layer;
    mSettled = std::move(settled);
}

// The default leaves the open document as it is; a subclass that can change one overrides this. It
// is called on the first redo only, since later ones apply the snapshot taken then.
VXResult PCUndoCmdPhotoSettings::changeDocument(PCStackDocCtrlr*, int32_t) {
    return kVXNoErr;
}

void PCUndoCmdPhotoSettings::settle() {
    if (mSettled) mSettled();
}

namespace {
// A cancel is an expected outcome and stays out of the log.
VXResult docLogged(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}
} // namespace

// The first run changes the layer and keeps a snapshot from each side of the change; later runs
// apply the second one without calling changeDocument() again. The snapshots become members only
// when every step worked, so after a failure mDocAfter is still null and the command counts as not
// yet run.
VXResult PCUndoCmdPhotoSettings::redoDocument() {
    if (mDocAfter) {
        // Changed before: the layer as the first change left it.
        const VXResult err = mDoc->applySnapShot(mLayer, mDocAfter);
        settle();
        return docLogged(err);
    }
    // Every group: a change may load the layer's stack anew.
    PCStackDocSnapShotOwner before;
    if (VXResult err = mDoc->createSnapShot(mLayer, {}, before.out())) return docLogged(err);
    // Puts the layer back to the first snapshot and lets the module settle again, but answers with
    // the error that led here, not with the outcome of putting it back.
    const auto giveBack = [&](VXResult err) -> VXResult {
        mDoc->applySnapShot(mLayer, before.get());
        settle();
        return docLogged(err);
    };
    if (VXResult err = changeDocument(mDoc, mLayer)) return giveBack(err);
    // Has to come before the group list is read: groups that the module adds while settling would
    // otherwise be missing from both snapshots.
    settle();
    // The groups the change (or the module, settling) made go again on undo.
    QStringList now;
    if (VXResult err = mDoc->getGroupIDs(mLayer, now)) return giveBack(err);
    // Example: the layer had groups A and B, and the change added C. Noting C as absent in the
    // first snapshot lets undo remove it, and the second snapshot is then taken over the first
    // one's extended list.
    before.get()->addAbsentGroups(now);
    PCStackDocSnapShotOwner after;
    if (VXResult err = mDoc->createSnapShot(mLayer, before.get()->groupIDs(), after.out()))
        return giveBack(err);
    mDocBefore = before.release();
    mDocAfter = after.release();
    return kVXNoErr;
}

// The snapshot is kept after it is applied, so undo and redo can alternate as often as wanted.
VXResult PCUndoCmdPhotoSettings::undoDocument() {
    if (!mDocBefore) return VX_LOG_EVENT(kVXErrUnreadable); // never changed
    const VXResult err = mDoc->applySnapShot(mLayer, mDocBefore);
    settle();
    return docLogged(err);
}

namespace {
// The progress of a command that was lent none.
class ActiveWindowProgress : public SXNDProgressProvider {
protected:
    QWidget* progressParent() const override { return QApplication::activeWindow(); }
};
} // namespace

// Takes a reference before giving up the old one, so lending the same provider twice is harmless.
// Null goes back to the fallback of progress().
void PCUndoCmdPhotoSettings::setProgressProvider(IVXNDProgressProvider* progress) {
    if (progress) progress->AddRef();
    if (mProgress) mProgress->Release();
    mProgress = progress;
}

// The fallback is shared by commands that were lent no provider and is not destroyed at exit.
// runUnderProgress() asks for it before the thread starts, so it already exists when the thread
// calls here.
IVXNDProgressProvider* PCUndoCmdPhotoSettings::progress() const {
    static ActiveWindowProgress* fallback = new ActiveWindowProgress();
    return mProgress ? mProgress : fallback;
}

// Returns false only when the thread could not be started; run() has then set no result and the
// caller must supply one. A provider has to accept endProgress() more than once for a run, as both
// the thread and this method call it.
bool PCUndoCmdPhotoSettings::runUnderProgress(bool cancellable) {
    IVXNDProgressProvider* progress = this->progress();
    const bool shown = progress->beginProgress(mTitle, cancellable);
    const bool started = VXQtThreads::start(this);
    // The thread ends the progress; one that never started cannot.
    if (!started) progress->endProgress();
    // Blocks in the progress until the thread ends it. When no progress could be shown this is
    // skipped, and wait() below does the waiting alone.
    if (shown) (void)progress->runProgress();
    progress->endProgress();
    // After this the thread is done, which is why callers can read mResult and mDone without a
    // lock.
    wait();
    return started;
}

void PCUndoCmdPhotoSettings::redo() {
    mUndoMode = false;
    // Has to be worked out before redoDocument(), which sets mDocAfter. It tells a first run from
    // a redo out of the stack, because only a first run may be made obsolete.
    const bool first = !mCaptured && !mDocAfter;
    mResult = mDocResult = mDoc ? redoDocument() : kVXNoErr;
    // A command without a document goes through the thread even for an empty list; one with a
    // document and no photos is finished here.
    const bool photos = !mDoc || !mGuids.isEmpty();
    if (photos && (mDocResult == kVXNoErr || !documentFailureStops())) {
        // Only a paste's forward run can stop halfway (it is then rolled
        // back).
        if (!runUnderProgress(mCancellable)) mResult = VX_LOG_EVENT(kVXErrSystemObject);
        // The photos were left as they were: so is the open one.
        if (mResult != kVXNoErr && mDoc && mDocResult == kVXNoErr) undoDocument();
    }
    sLastResult = mResult;
    // A run that failed or was cancelled changed nothing: the stack does
    // not keep it.
    if (mResult != kVXNoErr && first) setObsolete(true);
    // Runs on the calling thread after the worker has ended, and only when the result is free of
    // errors.
    if (mResult == kVXNoErr && mCompletion) mCompletion();
}

// Puts back the document, then the photos, with no way to cancel: stopping halfway would leave
// some photos with new settings and others with old ones.
void PCUndoCmdPhotoSettings::undo() {
    mUndoMode = true;
    mResult = mDocResult = mDoc ? undoDocument() : kVXNoErr;
    if (!mDoc || !mGuids.isEmpty()) {
        if (!runUnderProgress(false)) mResult = VX_LOG_EVENT(kVXErrSystemObject);
        // run() has overwritten mResult with the outcome for the photos, so a failure of the
        // document is brought back in here.
        if (mResult == kVXNoErr) mResult = mDocResult;
    }
    sLastResult = mResult;
    if (mResult == kVXNoErr && mCompletion) mCompletion();
}

// The thread's body: mUndoMode, set before the start, picks the way. Ending the progress must be
// the last step, since it lets the waiting caller go on.
void PCUndoCmdPhotoSettings::run() {
    VXNDService* service = VXNDService::sharedInstanceAddRef();
    if (!service) {
        mResult = VX_LOG_EVENT(kVXErrNotFound);
    } else if (mUndoMode) {
        // Before any forward run nothing was captured: nothing to put back.
        mResult = mCaptured ? restore(service, mDone) : VX_LOG_EVENT(kVXErrUnreadable);
    } else {
        // A second redo skips the reading and builds from mSaved, the settings that undo has put
        // back in the meantime.
        mResult = mCaptured ? kVXNoErr : capture(service);
        if (mResult == kVXNoErr) mResult = forward(service);
    }
    if (service) service->Release();
    progress()->endProgress();
}

// Fills a local map and hands it to mSaved only at the end, so a failing read leaves mCaptured
// false. A GUID listed twice has one entry, and both of its writes start from the same old
// settings.
VXResult PCUndoCmdPhotoSettings::capture(VXNDService* service) {
    // Everything is read before anything is written: a failing read
    // changes no photo.
    QMap<QString, PCUndoCmdResetPhotoSettingsItem> saved;
    for (int32_t i = 0; i < mGuids.size(); ++i) {
        const QString& guid = mGuids.at(i);
        VXNDSettingsWrapper* stored = nullptr;
        // Reads pass negative indexes, -1 for the first photo and -3 for the third, so a hook can
        // tell them from forward writes, which pass 0 and up.
        if (VXResult err = callHook(-1 - i, guid)) return VX_LOG_EVENT(err);
        if (VXResult err = service->getSettingForPhotoCopy(guid, &stored, settingsKey(), false))
            return VX_LOG_EVENT(err);
        PCUndoCmdResetPhotoSettingsItem before;
        if (stored) {
            before.archive = stored->archive();
            // Empty stored bytes count as no settings, so restore() removes the entry for such a
            // photo instead of writing an empty archive.
            before.hadSettings = !before.archive.isEmpty();
            stored->Release();
        }
        saved.insert(guid, before);
    }
    // The keys (for the previews each run drops) and, when asked, the size
    // and turn of the photos without settings: a few statements for all.
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        QHash<QString, VXExploreKey> keys;
        if (catalog->keysForGuids(mGuids, &keys) == kVXNoErr)
            for (auto it = saved.begin(); it != saved.end(); ++it)
                it->key = keys.value(it.key());
        QList<VXExploreKey> unsized;
        if (wantsGeometry())
            for (const PCUndoCmdResetPhotoSettingsItem& before : saved)
                if (!before.hadSettings && before.key.isValid()) unsized << before.key;
        QList<VXExploreBaseItem*> items;
        if (!unsized.isEmpty() &&
            catalog->readCopy(unsized, kVXExploreReadWithoutChildren, &items) == kVXNoErr)
            for (VXExploreBaseItem* item : items) {
                auto* photo = dynamic_cast<VXExplorePhoto*>(item);
                const auto it = photo ? saved.find(photo->guid()) : saved.end();
                if (it != saved.end()) {
                    // Set even when the photo has no metadata: it means the catalog was asked, so
                    // a paste does not ask again through geometryOf().
                    it->sized = true;
                    if (photo->hasMetadata()) {
                        const VXExploreMetadata m = photo->metadata();
                        it->width = m.width;
                        it->height = m.height;
                        it->orientation = m.orientation == 0 ? 1 : m.orientation;
                    }
                }
                item->Release();
            }
    }
    mSaved = saved;
    mCaptured = true;
    return kVXNoErr;
}

namespace {
// Steps between two progress updates: about a hundred a run, each one a
// queued call on the GUI thread.
int32_t progressStride(qsizetype count) {
    // 1000 photos give a step of 10 and 250 a step of 2. Below 100 the division gives 0, which is
    // raised to 1 because callers take a remainder by it.
    return std::max<int32_t>(1, int32_t(count / 100));
}
} // namespace

namespace {
// Photos whose writes are committed together: one disk write for each
// hundred photos, not one a photo; the lock is held no longer than that.
constexpr int32_t kPhotosPerCommit = 100;
} // namespace

// Goes through the photos in order and stops at the first failure or cancel, then restores what
// was written. mDone is filled only after full success, so after a failed run an undo has no
// photos to put back.
VXResult PCUndoCmdPhotoSettings::forward(VXNDService* service) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginStage(0, mTitle, int(mGuids.size()));
    mDone.clear();
    QStringList done;
    VXResult err = kVXNoErr;
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    const int32_t stride = progressStride(mGuids.size());
    const auto step = [&](int32_t count) {
        if (count % stride == 0 || count == mGuids.size()) progress->updateStage(count);
    };
    // The photos written since the last commit; their previews are dropped
    // once the writes are in (outside the settings service's lock).
    std::unique_ptr<VXNDService::WriteBatch> batch;
    int32_t uncommitted = 0;
    QList<VXExploreKey> stale;
    // Closes the current batch, if there is one. With 250 changed photos it runs at 100, at 200
    // and once more for the last 50. If the second batch fails, its 100 GUIDs are cut from the end
    // of done, and the rollback covers just the first 100.
    const auto commit = [&]() -> VXResult {
        VXResult failed = batch ? batch->commit() : kVXNoErr;
        batch.reset();
        // A commit that fails changed none of the batch's photos.
        if (failed) done.erase(done.end() - uncommitted, done.end());
        uncommitted = 0;
        if (previews)
            for (const VXExploreKey& key : stale)
                previews->invalidate(key);
        stale.clear();
        return failed;
    };
    for (int32_t i = 0; i < mGuids.size(); ++i) {
        // Asked between photos, so a cancel does not interrupt a photo's write.
        if (mCancellable && this->progress()->progressCancelled()) {
            err = kVXErrCancelled;
            break;
        }
        const QString& guid = mGuids.at(i);
        const PCUndoCmdResetPhotoSettingsItem before = mSaved.value(guid);
        QByteArray after;
        bool remove = false;
        err = buildSettings(guid, before, &after, &remove);
        // Here the code comes from the subclass and means that this photo stays as it is; the
        // user's cancel is the check at the top of the loop. A skipped photo still moves the
        // progress but is not counted in the batch.
        if (err == kVXErrCancelled) { // nothing to change for this photo
            err = kVXNoErr;
            step(i + 1);
            continue;
        }
        if (err == kVXNoErr) err = callHook(i, guid);
        // Opened at the first photo that is really written, so a run that skips every photo opens
        // no batch.
        if (err == kVXNoErr && !batch) batch = std::make_unique<VXNDService::WriteBatch>(service);
        if (err == kVXNoErr)
            err = remove ? service->removeSettingForPhoto(guid, settingsKey(), QString())
                         : service->setSettingForPhoto(guid, after, settingsKey(), QString());
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            break;
        }
        done.append(guid);
        ++uncommitted;
        if (before.key.isValid()) stale << before.key;
        if (uncommitted >= kPhotosPerCommit) err = commit();
        if (err != kVXNoErr) break;
        step(i + 1);
    }
    // Needed after a failure or a cancel as well: writes still waiting are committed first, so
    // that done names exactly the photos restore() has to put back. The first error wins over one
    // from this commit.
    if (VXResult failed = commit(); failed && err == kVXNoErr) err = failed;
    if (err != kVXNoErr) {
        // The photos already changed get their settings back.
        restore(service, done);
        return err;
    }
    mDone = done;
    return kVXNoErr;
}

// Used by undo with mDone and by a failed forward run with its partial list. It reads mSaved and
// leaves it unchanged, so the same photos can be redone and undone again.
VXResult PCUndoCmdPhotoSettings::restore(VXNDService* service, const QStringList& guids) {
    TessolProgressMgr::sharedInstance()->beginStage(0, QObject::tr("Undo"), int(guids.size()));
    // Every photo is put back even when one cannot be; the answer is the
    // first failure, and the log names each photo left with other settings
    // than it had.
    VXResult first = kVXNoErr;
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    const int32_t stride = progressStride(guids.size());
    int32_t step = 0;
    const auto keeps = [&](const QString& guid, VXResult err) {
        VXLogMessage("Settings of photo %s could not be put back (status %d): it keeps its new settings",
                     guid.toUtf8().constData(), int(err));
        if (first == kVXNoErr) first = VX_LOG_EVENT(err);
    };
    std::unique_ptr<VXNDService::WriteBatch> batch;
    QStringList written;
    QList<VXExploreKey> stale;
    // If the commit fails, none of the batch's photos was put back, so every one in written is
    // reported. Previews are dropped either way.
    const auto commit = [&] {
        if (VXResult err = batch ? batch->commit() : kVXNoErr)
            for (const QString& guid : written)
                keeps(guid, err);
        batch.reset();
        written.clear();
        if (previews)
            for (const VXExploreKey& key : stale)
                previews->invalidate(key);
        stale.clear();
    };
    for (const QString& guid : guids) {
        const PCUndoCmdResetPhotoSettingsItem before = mSaved.value(guid);
        VXResult err = callHook(kRestoreHookIndex + step, guid);
        // As in forward(), the batch is opened on demand and starts afresh after each hundred
        // photos written.
        if (err == kVXNoErr && !batch) batch = std::make_unique<VXNDService::WriteBatch>(service);
        if (err == kVXNoErr)
            err = before.hadSettings
                      ? service->setSettingForPhoto(guid, before.archive, settingsKey(), QString())
                      : service->removeSettingForPhoto(guid, settingsKey(), QString());
        if (err != kVXNoErr)
            keeps(guid, err);
        else
            written << guid;
        if (before.key.isValid()) stale << before.key;
        if (written.size() >= kPhotosPerCommit) commit();
        // The last photo is reported whatever the stride, so the progress ends at its full count.
        if (++step % stride == 0 || step == guids.size())
            TessolProgressMgr::sharedInstance()->updateStage(step);
    }
    commit();
    return first;
}

// Looks up one photo's size and turn. A photo without metadata succeeds with 0 x 0 and orientation
// 1, so callers have to treat a zero size as unknown; a stored orientation of 0 is given as 1.
VXResult PCUndoCmdPhotoSettings::geometryOf(const QString& guid, int32_t* width, int32_t* height,
                                            int32_t* orientation) {
    *width = *height = 0;
    *orientation = 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNotFound);
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = catalog->readPhotoCopy(guid, &photo, false)) return VX_LOG_EVENT(err);
    if (!photo) return VX_LOG_EVENT(kVXErrNoMemory);
    if (photo->hasMetadata()) {
        const VXExploreMetadata m = photo->metadata();
        *width = m.width;
        *height = m.height;
        *orientation = m.orientation == 0 ? 1 : m.orientation;
    }
    photo->Release();
    return kVXNoErr;
}

// ---- paste

PCUndoCmdPaste::PCUndoCmdPaste(const QByteArray& archive, bool partial, const QStringList& groups,
                               const QStringList& guids, Completion completion)
    : PCUndoCmdPhotoSettings(guids, std::move(completion), QObject::tr("Pasting settings"), true),
      mArchive(archive), mPartial(partial), mGroups(groups) {
    setText(QObject::tr("Apply Settings"));
}

// An empty mPasted means "not made yet". The open document asks for it on the calling thread and
// the photos on the worker, but the caller is waiting by then, so the two do not overlap.
VXResult PCUndoCmdPaste::makePasted() {
    // The copied settings, only the chosen groups: the same for every photo,
    // so made once.
    if (!mPasted.isEmpty()) return kVXNoErr;
    PCStackDocCtrlrOwner copied(new PCStackDocCtrlr());
    if (VXResult err = load(copied.get(), mArchive)) return VX_LOG_EVENT(err);
    // An empty group list means no cut: the whole copied archive is pasted.
    if (!mGroups.isEmpty()) keepGroups(copied.get(), mGroups);
    return archiveOf(copied.get(), &mPasted);
}

// A partial paste merges the chosen groups into the layer and leaves the others; a full one syncs
// the layer to the pasted archive.
VXResult PCUndoCmdPaste::changeDocument(PCStackDocCtrlr* doc, int32_t layer) {
    if (VXResult err = makePasted()) return err;
    const CFRef<CFDataRef> pasted = dataOf(mPasted);
    return mPartial ? doc->mergeArchiveFiltered(layer, mGroups, pasted.get())
                    : doc->syncArchive(layer, pasted.get());
}

// Starts from the photo's stored settings, or from an empty layer of its size when it has none,
// puts the pasted groups on top and returns the archive. It does not ask for a removal.
VXResult PCUndoCmdPaste::buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                                       QByteArray* after, bool* remove) {
    *remove = false;
    if (VXResult err = makePasted()) return err;
    const CFRef<CFDataRef> pastedData = dataOf(mPasted);

    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    QString geometry;
    if (before.hadSettings) {
        // A photo's stored settings that cannot be read fail the photo:
        // they are not replaced blindly.
        if (VXResult err = load(doc.get(), before.archive)) return VX_LOG_EVENT(err);
    } else {
        int32_t width = before.width, height = before.height, orientation = before.orientation;
        if (!before.sized)
            if (VXResult err = geometryOf(guid, &width, &height, &orientation)) return err;
        const bool sized = width > 0 && height > 0;
        // One missing side makes both 1, so 4000 x 0 becomes 1 x 1 and not 4000 x 1. Photos of
        // unknown size thereby share one entry per orientation.
        if (!sized) width = height = 1;
        // Photos without settings of one size and turn get the same
        // settings: made once.
        geometry = QStringLiteral("%1x%2/%3").arg(width).arg(height).arg(orientation);
        // Example: 300 photos of 6000 x 4000 with orientation 1 and no settings share the key
        // "6000x4000/1"; the first builds the archive and the other 299 copy it.
        const auto made = mFresh.constFind(geometry);
        if (made != mFresh.constEnd()) {
            *after = made.value();
            return kVXNoErr;
        }
        if (VXResult err = doc.get()->initializeWithEmptyLayer(VXRect{0, 0, width, height}, orientation))
            return VX_LOG_EVENT(err);
    }
    // A photo without settings gets the chosen groups over its empty
    // settings whether the paste merges or replaces.
    const VXResult err = before.hadSettings && !mPartial
                             ? doc.get()->syncArchive(0, pastedData.get())
                             : doc.get()->mergeArchiveFiltered(0, mGroups, pastedData.get());
    if (err) return VX_LOG_EVENT(err);
    if (VXResult err = archiveOf(doc.get(), after)) return err;
    // The key is empty for a photo that had settings: its result depends on them and must not be
    // handed to another photo.
    if (!geometry.isEmpty()) mFresh.insert(geometry, *after);
    return kVXNoErr;
}

// ---- reset

PCUndoCmdResetPhotoSettings::PCUndoCmdResetPhotoSettings(int32_t kind, const QStringList& guids,
                                                         Completion completion)
    : PCUndoCmdPhotoSettings(guids, std::move(completion), QObject::tr("Updating settings"), false),
      mKind(kind) {
    setObjectName(QStringLiteral("PCUndoCmdResetPhotoSettings"));
}

// Kinds and parts are numbered differently, so one must not be passed for the other: kind 2 gives
// part 3 and kind 7 gives part 5. Kinds 1 and 10 both give part 1. Anything outside 1 to 11 gives
// 0, which callers must refuse.
int32_t PCUndoCmdResetPhotoSettings::partForKind(int32_t kind) {
    static const int32_t parts[] = {0, 1, 3, 2, 4, 7, 8, 5, 6, 9, 1, 10};
    if (kind < 1 || kind > 11) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return 0;
    }
    return parts[kind];
}

QString PCUndoCmdResetPhotoSettings::partLabel(int32_t part) {
    static const char* const labels[] = {
        nullptr,        "All Settings", "Effects Settings",  "Develop Settings", "All Retouching Tools",
        "Crop",         "Text",         "Local Adjustments", "Visara Settings",  "Layer",
        "Sky Settings",
    };
    // The range check also keeps the null entry at index 0 away from translate().
    if (part < 1 || part > 10) return QString();
    return QCoreApplication::translate("PCUndoCmdResetPhotoSettings", labels[part]);
}

QStringList PCUndoCmdResetPhotoSettings::groupsForPart(int32_t part) {
    return PCStackDocCtrlr::groupIDsForPart(part);
}

VXResult PCUndoCmdResetPhotoSettings::resetArchive(const QByteArray& archive, int32_t part, QByteArray* out) {
    if (part < 1 || part > 10) return VX_LOG_EVENT(kVXErrBadArgument);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (VXResult err = load(doc.get(), archive)) return VX_LOG_EVENT(err);
    // The code goes back as it is: a kVXErrCancelled from here makes forward() leave the photo
    // alone, while any other error stops the run.
    if (VXResult err = doc.get()->reset(0, part, true)) return err;
    return archiveOf(doc.get(), out);
}

VXResult PCUndoCmdResetPhotoSettings::changeDocument(PCStackDocCtrlr* doc, int32_t layer) {
    const int32_t part = partForKind(mKind);
    if (part == 0) return kVXErrBadArgument;
    if (VXResult err = doc->reset(layer, part, false)) return err;
    // Set after the reset worked and only if no text was given before. Kind 2, for example, is
    // part 3 and reads "Reset Develop Settings".
    if (text().isEmpty()) setText(tr("Reset %1").arg(partLabel(part)));
    return kVXNoErr;
}

VXResult PCUndoCmdResetPhotoSettings::buildSettings(const QString& guid,
                                                    const PCUndoCmdResetPhotoSettingsItem& before,
                                                    QByteArray* after, bool* remove) {
    *remove = false;
    // A photo without settings has nothing to reset.
    if (!before.hadSettings) return kVXErrCancelled;
    // Layered photos of several layers keep all but their crop and text.
    if (mKind != 7 && mKind != 8) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        VXExplorePhoto* photo = nullptr;
        if (catalog && catalog->readPhotoCopy(guid, &photo, false) == kVXNoErr && photo) {
            const bool layered = photo->isMultiLayerVarnel();
            photo->Release();
            if (layered) return kVXErrCancelled;
        }
    }
    // For saved photos this kind deletes the settings entry instead of writing a reset archive; in
    // the open document the same kind is an ordinary reset of part 1. Trouble with the cache
    // references is logged and does not stop the removal.
    if (mKind == 10) {
        *remove = true;
        // What the cache keeps for those settings goes with them.
        if (VXResult err = removePhotoSettingsCacheRefs(before.archive)) VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    const int32_t part = partForKind(mKind);
    if (part == 0) return kVXErrBadArgument;
    return resetArchive(before.archive, part, after);
}

// ---- delete a filter

PCUndoCmdDeleteBundle::PCUndoCmdDeleteBundle(const QString& groupClassID, const QString& bundleClassID,
                                             const QString& displayName, VXCoreStackCtrlr* stack,
                                             const QStringList& guids, Completion completion)
    : PCUndoCmdPhotoSettings(guids, std::move(completion), QObject::tr("Deleting %1").arg(displayName),
                             false),
      mGroupClassID(groupClassID), mBundleClassID(bundleClassID), mStack(stack) {
    setObjectName(QStringLiteral("PCUndoCmdDeleteBundle"));
    setText(QObject::tr("Deleting %1").arg(displayName));
    // Held for the command's life, because undo needs the stack again. It may be null when no
    // photo is open.
    if (mStack) mStack->AddRef();
}

// Waits here as well as in the base: once this destructor is through, the class names and the
// buildSettings() override that the thread uses are gone.
PCUndoCmdDeleteBundle::~PCUndoCmdDeleteBundle() {
    if (QThread::isRunning()) wait();
    VXCoreRelease(mDeleted);
    VXCoreRelease(mStack);
}

// Takes the filter out of the open stack and keeps it with its position for putBack(). A missing
// stack, group or filter is no error, and then there is nothing to put back.
VXResult PCUndoCmdDeleteBundle::deleteFromStack() {
    VXCoreRelease(mDeleted);
    mDeleted = nullptr;
    mIndex = -1;
    if (!mStack) return kVXNoErr;
    VXCoreStackGroup* group = mStack->groupWithClassID(mGroupClassID);
    VXCoreStackBundle* bundle = group ? group->nodeWithClassID(mBundleClassID) : nullptr;
    if (!bundle) return kVXNoErr; // the open photo does not have it
    mIndex = group->indexOfNode(bundle);
    if (mIndex < 0) return kVXErrNotFound;
    // The reference is taken before the removal, which may drop the group's own; without it the
    // filter could be freed before undo can insert it again.
    bundle->AddRef();
    if (VXResult err = group->removeNode(bundle)) {
        bundle->Release();
        mIndex = -1;
        return err;
    }
    mDeleted = bundle;
    // The stack must not go on pointing at a filter it no longer holds, and this comes before
    // listeners hear of the change.
    if (mStack->targetBundle() == bundle) mStack->setTargetBundle(nullptr);
    mStack->stackChanged(false);
    return kVXNoErr;
}

// The open stack changes first, so it has to be put back if the photos fail. A failure in the
// stack itself is logged and kept in mStackResult, and the photos still run.
void PCUndoCmdDeleteBundle::redo() {
    mStackResult = deleteFromStack();
    if (mStackResult) VX_LOG_EVENT(mStackResult);
    PCUndoCmdPhotoSettings::redo();
    // The photos were left as they were: so is the open one.
    if (result() != kVXNoErr) putBack();
}

void PCUndoCmdDeleteBundle::undo() {
    putBack();
    PCUndoCmdPhotoSettings::undo();
}

// Inserts the filter at the index it was taken from, so the order within its group is as before.
// mDeleted is cleared even if the insertion fails, so a second call does nothing and cannot insert
// the filter twice.
void PCUndoCmdDeleteBundle::putBack() {
    if (mStack && mDeleted && mIndex >= 0) {
        VXCoreStackGroup* group = mStack->groupWithClassID(mGroupClassID);
        const VXResult err = group ? group->insertNodeAtIndex(mDeleted, mIndex) : kVXErrNotFound;
        if (err)
            VX_LOG_EVENT(err);
        else
            mStack->stackChanged(false);
    }
    VXCoreRelease(mDeleted);
    mDeleted = nullptr;
}

// Deletes the filter from one photo's archive. A photo without settings, or whose settings lack
// the group or the filter, answers kVXErrCancelled; it is then not written and does not appear in
// mDone.
VXResult PCUndoCmdDeleteBundle::buildSettings(const QString&, const PCUndoCmdResetPhotoSettingsItem& before,
                                              QByteArray* after, bool* remove) {
    *remove = false;
    if (!before.hadSettings) return kVXErrCancelled; // nothing to delete from
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    // Settings that cannot be read fail the photo (the run is rolled back).
    if (VXResult err = load(doc.get(), before.archive)) return VX_LOG_EVENT(err);
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    VXCoreStackGroup* group = stack ? stack->groupWithClassID(mGroupClassID) : nullptr;
    VXCoreStackBundle* bundle = group ? group->nodeWithClassID(mBundleClassID) : nullptr;
    // A photo whose settings lack the filter is not written.
    if (!bundle) return kVXErrCancelled;
    if (VXResult err = group->removeNode(bundle)) return VX_LOG_EVENT(err);
    return archiveOf(doc.get(), after);
}

#include "moc_pcundocmdsettings.cpp"
