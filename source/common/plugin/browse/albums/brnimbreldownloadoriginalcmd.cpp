/*
 * Fetches the originals of cloud photos, saves them into a folder, adds them to the catalog and
 * carries over metadata and settings. download() only checks whether originals can be had;
 * downloadNow() and downloadWithProgress() store the keys and folder in members and hand over to
 * run(), which takes the photos one at a time through fetch, writeOriginal(), discovery and
 * copySettingsAndMetadata(). Counts, paths and new catalog items are kept in members for the
 * caller to read afterwards. copyIntoFolder() strings the check and the download together for a
 * single photo.
 */
#include "brnimbreldownloadoriginalcmd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "sxsettings.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kLog = "BRNimbrelDownloadOriginalCmd";
// Settings copied onto the new photo are marked with this context.
constexpr const char* kSettingsContext = "DownloadOriginal";
// Numbered names tried at most before a photo fails: far beyond a real
// folder, short of looping for ever on a folder that refuses every name.
constexpr int kMaxNumberedNames = 10000;

// Guards gWriteHook, which setWriteHookForTesting() replaces and writeAll() copies.
std::mutex gHookMutex;
BRNimbrelDownloadOriginalCmd::WriteHook gWriteHook;

// Takes success codes too, so a call can be wrapped directly without testing its result first. A
// cancellation is no error and leaves no log entry.
void logUnlessCancelled(VXResult code, const char* what) {
    if (code != kVXNoErr && code != kVXErrCancelled) VXLogWithParams(kVXLogError, kLog, code, "%s", what);
}

QString cloudGuidOf(VXExploreBaseItem* item) {
    // A version has no original of its own: its master's is downloaded.
    if (item->type() == kVXExploreItemVersion) {
        // The master is looked for first in the version's own field, then through the service's
        // lookup by the version's guid. If both are empty, the version's own guid is used after
        // all. The item stays locked through both steps.
        VXExploreItemLocker lock(item);
        if (auto* version = dynamic_cast<VXExploreVersion*>(item); version && !version->original().isEmpty())
            return version->original();
        if (VXNimbrel* nimbrel = VXNimbrel::sharedInstance()) {
            const QString master = nimbrel->findOriginalForVersion(item->guid());
            if (!master.isEmpty()) return master;
        }
    }
    return item->guid();
}

int64_t writeAll(int fd, const char* data, int64_t size) {
    BRNimbrelDownloadOriginalCmd::WriteHook hook;
    {
        // The hook is copied under the lock and called outside it, so a hook that takes long or
        // sets another hook does not block on this mutex.
        std::lock_guard lock(gHookMutex);
        hook = gWriteHook;
    }
    if (hook) return hook(fd, data, size);
    int64_t done = 0;
    while (done < size) {
        // One call asks for at most 1 << 24 bytes, or 16 MiB, so a 40 MiB original takes at least
        // three writes. A partial write moves the position on, and an interrupted one is repeated.
        // Another failure ends the loop, and the short count returned is how writeOriginal()
        // learns of it, with errno telling the cause.
        const ssize_t n = ::write(fd, data + done, size_t(std::min<int64_t>(size - done, 1 << 24)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

} // namespace

BRNimbrelDownloadOriginalCmd::BRNimbrelDownloadOriginalCmd() = default;

BRNimbrelDownloadOriginalCmd::~BRNimbrelDownloadOriginalCmd() {
    // Each entry holds one reference, handed over in run(). Pointers got from itemForKey() must
    // not be used after this object has gone, unless the caller took a reference.
    for (VXExploreBaseItem* item : mOriginals)
        item->Release();
}

void BRNimbrelDownloadOriginalCmd::setWriteHookForTesting(WriteHook hook) {
    std::lock_guard lock(gHookMutex);
    gWriteHook = std::move(hook);
}

QString BRNimbrelDownloadOriginalCmd::safeFileName(const QString& cloudName) {
    // A NUL would cut the name short once it is passed on as a C string, so such a name is refused
    // outright.
    if (cloudName.contains(QChar(0))) return QString();
    // Only the part after the last slash is kept, so "a/b/photo.jpg" becomes "photo.jpg" and
    // cannot lead out of the chosen folder. A name ending in a slash leaves an empty string, which
    // run() counts as a failed photo.
    QString name = cloudName.section(QLatin1Char('/'), -1);
    if (VXQtPathUtils::checkNewName(name) == kVXErrInvalidName) return QString();
    return name;
}

// The pointer is borrowed: no reference is added for the caller. It is null for a key whose
// download brought no new catalog item.
VXExploreBaseItem* BRNimbrelDownloadOriginalCmd::itemForKey(const VXExploreKey& key) const {
    return mOriginals.value(key, nullptr);
}

// Fetches no original; it asks the service about each photo's previews and takes an answer with
// text or a count above zero as a sign that the original can be had. When the network is
// unreachable and there is a parent, the user is told and the call returns kVXNoErr, so the caller
// has to look at *available and not just at the code.
VXResult BRNimbrelDownloadOriginalCmd::download(const QList<VXExploreKey>& keys, QWidget* parent,
                                                bool* available) {
    if (available) *available = false;
    if (keys.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    const QString title = QObject::tr("Download from %1").arg(VXNimbrel::displayName());
    if (!nimbrel || !nimbrel->isNetworkReachable()) {
        if (!parent) return kVXErrNetworkUnreachable;
        TessolMessageBox::warning(
            parent, title,
            QObject::tr("You must be connected to the internet to download files from %1.")
                .arg(VXNimbrel::displayName()),
            QMessageBox::Ok);
        return kVXNoErr;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreBaseItem*> items;
    if (const VXResult read = catalog->readCopy(keys, 64, &items)) {
        logUnlessCancelled(read, "the photos to download could not be read");
        return read;
    }
    int32_t checked = 0, found = 0;
    VXResult last = kVXNoErr;
    for (VXExploreBaseItem* item : items) {
        // Entries that are null or not cloud photos are passed over without being counted. If that
        // leaves checked at 0, the user gets a different message from the one for originals that
        // are missing.
        if (!item || !item->isNimbrelObject()) continue;
        ++checked;
        VXNimbrelPreviewData data;
        last = nimbrel->getPreviewDataForGuid(cloudGuidOf(item), 16, false, &data);
        logUnlessCancelled(last, "the cloud photo's previews could not be asked for");
        if (!last && (!data.text.isEmpty() || data.count > 0)) ++found;
    }
    for (VXExploreBaseItem* item : items)
        if (item) item->Release();
    if (checked == 0) {
        if (parent)
            TessolMessageBox::warning(
                parent, title,
                QObject::tr("Download Originals is available for photos in %1 that are not "
                            "located on this computer.")
                    .arg(VXNimbrel::displayName()),
                QMessageBox::Ok);
    } else if (found > 0) {
        if (available) *available = true;
    } else if (parent) {
        TessolMessageBox::warning(
            parent, title,
            QObject::tr("Originals for these %n photos are not available. They may still be "
                        "uploading or you may need to select Upload Originals when publishing "
                        "to %1.",
                        nullptr, int(checked))
                .arg(VXNimbrel::displayName()),
            QMessageBox::Ok);
    }
    return last;
}

VXResult BRNimbrelDownloadOriginalCmd::copyIntoFolder(const VXExploreKey& key, const VXQtPath& folder,
                                                      VXQtPath* written, VXExploreKey* newKey) {
    if (written) *written = VXQtPath();
    if (newKey) *newKey = VXExploreKey();
    // The command lives only for this call, and its destructor releases the new item. The path and
    // key are therefore copied out before returning.
    BRNimbrelDownloadOriginalCmd cmd;
    bool available = false;
    // Without a parent the check tells nothing; offline it answers 1080.
    if (const VXResult err = cmd.download({key}, nullptr, &available)) return err;
    if (!available) {
        VXLogWithParams(kVXLogError, kLog, kVXErrRemoteUnavailable,
                        "Could not copy original for %s from %s: the service holds none.",
                        qUtf8Printable(key.show()), qUtf8Printable(VXNimbrel::displayName()));
        return kVXErrRemoteUnavailable;
    }
    int32_t downloaded = 0, failed = 0;
    if (const VXResult err = cmd.downloadNow({key}, folder, &downloaded, &failed)) return err;
    const VXExploreBaseItem* item = cmd.itemForKey(key);
    // The item is there only when the catalog could read the new photo back, so a file saved
    // without a catalog entry does not count as success here.
    if (downloaded == 0 || !item) return kVXErrRemoteUnavailable;
    if (written) *written = cmd.pathForKey(key);
    if (newKey) *newKey = item->key();
    return kVXNoErr;
}

VXResult BRNimbrelDownloadOriginalCmd::downloadWithProgress(const QList<VXExploreKey>& keys,
                                                            const VXQtPath& folder, int32_t* downloaded,
                                                            int32_t* failed) {
    if (downloaded) *downloaded = 0;
    if (failed) *failed = 0;
    if (keys.isEmpty() || folder.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // run() takes its work from these members and not from parameters, so they have to be set
    // before it is started.
    mKeys = keys;
    mFolder = folder;
    mWriteSidecars =
        SXSettings::sharedInstance() && SXSettings::sharedInstance()->writeNonDestructiveSidecars();
    SXThreadedProgressCmd cmd;
    cmd.setCancelEnabled(false);
    QWidget* parent = QApplication::activeWindow();
    mResult = cmd.execute(
        QObject::tr("Download from %1").arg(VXNimbrel::displayName()), false,
        [this](TessolProgressMgr* progress) { return run(progress); }, parent);
    // The counts are copied out whatever the result, so a batch that stopped early still tells how
    // many photos it saved.
    if (downloaded) *downloaded = mDownloaded;
    if (failed) *failed = mFailed;
    return mResult;
}

VXResult BRNimbrelDownloadOriginalCmd::downloadNow(const QList<VXExploreKey>& keys, const VXQtPath& folder,
                                                   int32_t* downloaded, int32_t* failed) {
    if (downloaded) *downloaded = 0;
    if (failed) *failed = 0;
    if (keys.isEmpty() || folder.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    mKeys = keys;
    mFolder = folder;
    mWriteSidecars =
        SXSettings::sharedInstance() && SXSettings::sharedInstance()->writeNonDestructiveSidecars();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Runs on the calling thread. A progress display that is already running is reused for the
    // stage and its cancel state; otherwise run() gets null and shows nothing.
    mResult = run(progress && progress->progressRunning() ? progress : nullptr);
    if (downloaded) *downloaded = mDownloaded;
    if (failed) *failed = mFailed;
    return mResult;
}

VXResult BRNimbrelDownloadOriginalCmd::writeOriginal(const QString& name, const QByteArray& bytes,
                                                     VXQtPath* written) {
    const QString folder = mFolder.toString();
    // Written whole beside its final name first: a short write leaves no
    // partial file under a name, and a name taken meanwhile is never
    // written over.
    VXFileMgr::TempFile temp(folder.toStdString());
    if (!temp.ok()) {
        VXLogWithParams(kVXLogError, kLog, kVXErrFileWrite, "Could not open for writing the file: %s.",
                        QDir(folder).filePath(name).toUtf8().constData());
        return kVXErrFileWrite;
    }
    // Opened anew by its path so that this function has a descriptor of its own, whose close() it
    // can check. O_CLOEXEC keeps the descriptor from being inherited by a program started
    // meanwhile.
    const int fd = ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        VXLogWithParams(kVXLogError, kLog, kVXErrFileWrite, "Could not open for writing the file: %s.",
                        QDir(folder).filePath(name).toUtf8().constData());
        return kVXErrFileWrite;
    }
    // errno is cleared first, so a short count with errno still 0 can be told from one with a
    // reported cause. It is saved right after the write because the calls that follow may change
    // it.
    errno = 0;
    const int64_t done = writeAll(fd, bytes.constData(), bytes.size());
    const int writeErrno = errno;
    // The disk gets the bytes at once, without this loop waiting for it: a
    // flush per original would cost a disk's time per photo, where a copy
    // of the same photos costs none. The name is given only to a file
    // written whole and closed, so a failed or stopped download never
    // leaves part of a photo under a name.
    if (done == bytes.size()) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    errno = 0;
    // close() may be the first call to report a write that failed late, so its result counts as
    // much as the number of bytes.
    const bool closed = ::close(fd) == 0;
    const int closeErrno = errno;
    if (done != bytes.size() || !closed) {
        const int err = done != bytes.size() ? writeErrno : closeErrno;
        // A short count without another cause is taken as the disk being
        // full (what a short write means on a local disk).
        const bool full = err == ENOSPC || err == EDQUOT || (done != bytes.size() && err == 0);
        // The two codes have different effects: run() ends the batch on kVXErrOutOfSpace but
        // counts kVXErrFileWrite as one failed photo and goes on.
        const VXResult code = full ? kVXErrOutOfSpace : kVXErrFileWrite;
        VXLogWithParams(kVXLogError, kLog, code, "the original %s was written short (%lld of %lld bytes)",
                        name.toUtf8().constData(), (long long)done, (long long)bytes.size());
        return code; // the temporary goes with its holder
    }
    // The suffix is what follows the last dot: "IMG.1.jpg" splits into "IMG.1" and "jpg". A dot in
    // first place does not count, so ".hidden" is all base and has no suffix.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot + 1) : QString();
    QStringList taken;
    for (int tries = 0; tries < kMaxNumberedNames; ++tries) {
        const QString free = VXQtPathUtils::uniqueBaseName(folder, base, {suffix}, taken, 1,
                                                           Qt::CaseSensitive, QStringLiteral(" original"));
        const QString fileName = suffix.isEmpty() ? free : free + QLatin1Char('.') + suffix;
        const QString target = QDir(folder).filePath(fileName);
        // The name has changed since safeFileName() passed it if a number or " original" was
        // added, so it is checked again, and here any code other than kVXNoErr ends the attempt.
        if (VXQtPathUtils::checkNewName(fileName) != kVXNoErr) break;
        // Another program can take the name between the search and this call, so the placing
        // itself decides. Only EEXIST leads to another try, with the lost name added to the taken
        // list; other errors would not be cured by a new number.
        const int placed = temp.placeNew(target.toStdString());
        if (placed == 0) {
            *written = VXQtPath(target);
            return kVXNoErr;
        }
        if (placed != EEXIST) break;
        taken << fileName; // made meanwhile: the next number
    }
    VXLogWithParams(kVXLogError, kLog, kVXErrFileWrite, "Could not open for writing the file: %s.",
                    QDir(folder).filePath(name).toUtf8().constData());
    return kVXErrFileWrite;
}

// Failures in here are logged and not returned: the photo is already saved and still counts as
// downloaded. cloudGuid is the guid the original was fetched by, so for a version the settings are
// read from its master when one was found.
void BRNimbrelDownloadOriginalCmd::copySettingsAndMetadata(VXExploreBaseItem* cloudItem,
                                                           const QString& cloudGuid,
                                                           VXExploreBaseItem* newItem, const VXQtPath& path) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (mCopyMetadata && catalog && cloudItem->hasMetadata() && dynamic_cast<VXExplorePhoto*>(cloudItem) &&
        dynamic_cast<VXExplorePhoto*>(newItem)) {
        {
            // The lock covers only the change to the item in memory and is released before the
            // catalog writes it out.
            VXExploreItemLocker lock(newItem);
            newItem->setMetadata(cloudItem->metadata());
        }
        // A raw photo's metadata lives in its XMP sidecar as well.
        const uint32_t mask = path.isRawPhoto() ? (kVXExploreWriteProperties | kVXExploreWriteSidecar)
                                                : kVXExploreWriteProperties;
        logUnlessCancelled(catalog->update(newItem, mask, QString()), "the downloaded photo's metadata");
    }
    VXNDService* settings = VXNDService::sharedInstance();
    if (!settings) return;
    QStringList types;
    logUnlessCancelled(settings->getSettingTypesForPhoto(cloudGuid, &types),
                       "the cloud photo's settings types");
    // Each settings type is copied by itself, so one that cannot be read is skipped and the rest
    // still go over. The copy is a reference owned here and is released after its archive has been
    // handed on.
    for (const QString& type : types) {
        VXNDSettingsWrapper* copy = nullptr;
        const VXResult read = settings->getSettingForPhotoCopy(cloudGuid, &copy, type, false);
        logUnlessCancelled(read, "the cloud photo's settings");
        if (!copy) continue;
        logUnlessCancelled(settings->setSettingForPhoto(newItem->guid(), copy->archive(), type,
                                                        QString::fromLatin1(kSettingsContext)),
                           "the downloaded photo's settings");
        copy->Release();
    }
    // Done once, after the loop, so the sidecar is updated with all the copied types already set
    // on the new photo.
    if (mWriteSidecars)
        logUnlessCancelled(settings->updateSidecar(newItem->guid(), true), "the settings sidecar");
}

// A photo that cannot be fetched, named or written adds to mFailed and the loop goes on. Loss of
// the network, a full disk or a cancellation ends the batch with that code. The result can
// therefore be kVXNoErr while mFailed is above zero, and callers need both.
VXResult BRNimbrelDownloadOriginalCmd::run(TessolProgressMgr* progress) {
    mDownloaded = 0;
    mFailed = 0;
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!nimbrel || !catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    if (progress)
        progress->beginStage(0, QObject::tr("Saving photos from %1").arg(VXNimbrel::displayName()),
                             int(mKeys.size()));
    VXResult result = kVXNoErr;
    for (int i = 0; i < mKeys.size() && !result; ++i) {
        const VXExploreKey& key = mKeys[i];
        // Asked before each photo, so a connection lost midway ends the batch with one code
        // instead of failing the remaining photos one after another.
        if (!nimbrel->isNetworkReachable()) {
            VXLogWithParams(kVXLogError, kLog, kVXErrNetworkUnreachable, "the network went away");
            result = kVXErrNetworkUnreachable;
            break;
        }
        VXRefOwner<VXExploreBaseItem> item;
        logUnlessCancelled(catalog->readCopy(key, 0, item.out()), "the cloud photo could not be read");
        if (item) {
            const QString guid = cloudGuidOf(item);
            QByteArray bytes;
            const VXResult fetched = nimbrel->getOriginalSync(guid, &bytes);
            const QString name = safeFileName(item->name());
            if (fetched == 1059) {
                VXLogWithParams(kVXLogError, kLog, 1059,
                                "Varnel Sync: Could not get the original file for %s.",
                                item->name().toUtf8().constData());
                ++mFailed;
            } else if (fetched != kVXNoErr || bytes.isEmpty()) {
                logUnlessCancelled(fetched, "the original could not be fetched");
                ++mFailed;
            } else if (name.isEmpty()) {
                // "../x", "", ".", a NUL: nothing to name a file by inside the folder.
                VXLogWithParams(kVXLogError, kLog, kVXErrInvalidName,
                                "the cloud photo's name is no file name");
                ++mFailed;
            } else {
                VXQtPath written;
                const VXResult wrote = writeOriginal(name, bytes, &written);
                // Photos after this one would meet the same full disk, so the batch stops here.
                // Those already saved stay and are still synced below.
                if (wrote == kVXErrOutOfSpace) {
                    result = wrote;
                    break;
                }
                if (wrote) {
                    ++mFailed;
                } else {
                    bool found = false;
                    // The catalog has to take in the file before its key can be looked up by path,
                    // and the new item is read with that key. If a step fails, newItem stays null
                    // and the saved file is kept without copied settings.
                    logUnlessCancelled(catalog->discoverPhoto(written, &found),
                                       "the downloaded photo was not added");
                    VXExploreKey newKey;
                    VXRefOwner<VXExploreBaseItem> newItem;
                    if (found && catalog->keyFromPath(written, &newKey) == kVXNoErr)
                        catalog->readCopy(newKey, 0, newItem.out());
                    if (newItem) {
                        copySettingsAndMetadata(item, guid, newItem, written);
                        // The same key can occur twice in the list. The second round saves another
                        // file under a free name and replaces the entry, so the earlier item's
                        // reference is released first; insert() alone would drop the pointer
                        // without doing so.
                        if (VXExploreBaseItem* old = mOriginals.take(key)) old->Release();
                        mOriginals.insert(key, newItem.release());
                    }
                    // Recorded whether or not the catalog took the photo, so a key can have a path
                    // here and no item in mOriginals.
                    mPaths.insert(key, written);
                    ++mDownloaded;
                }
            }
        }
        if (progress) {
            progress->updateStage(i + 1);
            // Looked at only after the current photo is finished. The non-zero result then ends
            // the loop at its next test, and the photo just saved remains.
            if (progress->cancelled()) result = kVXErrCancelled;
        }
    }
    // The originals are on the disk before the batch counts as done, also
    // when it stopped early: a power cut right after the download leaves
    // no empty or cut-off file under a photo's name. One sync of the
    // folder's file system for the batch (a sync per file costs a flush of
    // the disk's cache each).
    if (mDownloaded > 0)
        if (VXResult err = VXQtPathUtils::syncFileSystem(mFolder)) {
            VXLogWithParams(kVXLogError, kLog, err, "the saved originals could not be written to the disk");
            // An earlier cause is kept: a cancelled batch whose sync also fails still returns
            // kVXErrCancelled, and the sync error is only logged.
            if (!result) result = err;
        }
    mResult = result;
    return result;
}
