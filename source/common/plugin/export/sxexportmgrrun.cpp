// The export manager's requests: entry points, the preflight, the checks
// and the start of a job, the user log, the report and the job-level
// finishing actions.

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "SXDocMemoryCheck.h"
#include "sxexportforegroundthread.h"
#include "sxutils.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportrunner.h"
#include "vx/core/VXFileMgr.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/archive/VXZipArchive.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNotify.h"

namespace {

// Atomic, so it can be set and read without taking a lock. Zero keeps the optional trace lines out
// of the log, because the code here tests the level against zero before it writes them.
std::atomic<int32_t> gLogLevel{0};

// The volumes the photos' files lie on. The dialog tells the free space
// beside the originals only when they share one; photos without a file of
// their own count for none. Volumes are looked up once per folder: a
// look-up reads the mount table.
int32_t volumeCountOf(SXExportPhotoList* list) {
    // Two sets do the counting: folders already met spare a second look-up, and root paths
    // collapse into volumes. Three photos in two folders of one volume cost two look-ups and count
    // as 1. A null list gives 0.
    QSet<QString> volumes;
    QSet<QString> folders;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        VXQtPath path;
        if (list->at(i)->path(&path) != kVXNoErr || path.isEmpty()) continue;
        const QString folder = path.pathOnly().toString();
        if (folders.contains(folder)) continue;
        folders.insert(folder);
        volumes.insert(QStorageInfo(folder).rootPath());
    }
    return int32_t(volumes.size());
}

// Guards the two replaceable functions below and the logged-once flag. Users copy a function out
// under the lock and call it after letting go, so a dialog that stays open for minutes blocks
// nobody.
QMutex gSeamLock;
SXExportMgr::ExportDialog gDialog;
SXExportMgr::FreeSpaceProbe gFreeSpace;
// Set at the first request that finds no dialog installed, so the event is logged once per process
// and not at each attempt.
bool gLoggedNoDialog = false;

// Prefix of the user-log folders, so earlier runs' folders can be found.
const char* const kUserLogPattern = "scalora-export-log-";

// For text from outside, such as paths and preset IDs, on its way into a log line: "50% off"
// becomes "50%% off". Messages shown to the user take the undoubled text, so the two must not be
// swapped.
QString doublePercent(QString text) {
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

void logLine(const QString& text) {
    VXLogUTF8(text.toUtf8().constData());
}

// Read by isScriptConfirmed and rewritten by confirmScript. The folder may not exist yet;
// confirmScript creates it before it writes.
QString confirmedScriptsPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder + QStringLiteral("/ConfirmedExportScripts.json");
}

// The store holds this digest, 64 hex digits, and not the command itself. A command line that
// differs by a single space has another digest and so counts as not confirmed.
QByteArray scriptDigest(const QString& commandLine) {
    return QCryptographicHash::hash(commandLine.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// A job over the photos with the presets; the caller keeps both alive while
// the job runs.
SXExportOwner<SXExportJobData> makeJob(SXExportPhotoList* photos,
                                       const std::vector<SXExportOwner<SXExportParams2>>& presets) {
    SXExportOwner<SXExportJobData> job(new SXExportJobData());
    job.get()->setPhotoList(photos);
    std::vector<SXExportParams2*> borrowed;
    for (const auto& p : presets)
        borrowed.push_back(p.get());
    job.get()->addPresets(borrowed);
    return job;
}

} // namespace

// ---------------------------------------------------------------- start-up

VXResult SXExportMgr::initialize(VXBackgroundTaskMgr* taskMgr) {
    // The log folders a run killed before its report closed.
    pruneUserLogs();
    // A null manager is accepted: foreground exports do without it, while queueBackgroundExport
    // refuses with kVXErrNullObject.
    mTaskMgr = taskMgr;
    mClientID = taskMgr ? taskMgr->makeClientID() : 0;
    return kVXNoErr;
}

void SXExportMgr::readLogLevel(VXConfig* config) {
    if (config) gLogLevel = config->valueInt(QStringLiteral("export_mgr"), QStringLiteral("log_level"), 0);
}

void SXExportMgr::onLogConfigChanged(VXConfig* config) {
    instance();
    readLogLevel(config);
}

int32_t SXExportMgr::exportLogLevel() {
    return gLogLevel.load();
}

void SXExportMgr::setExportLogLevel(int32_t level) {
    gLogLevel = level;
}

// An empty function takes the dialog away again; runDialog then answers kVXErrNotSupported.
void SXExportMgr::setExportDialog(ExportDialog dialog) {
    QMutexLocker lock(&gSeamLock);
    gDialog = std::move(dialog);
}

// An installed probe replaces the volume look-up in freeBytes altogether; an empty one brings the
// look-up back.
void SXExportMgr::setFreeSpaceProbe(FreeSpaceProbe probe) {
    QMutexLocker lock(&gSeamLock);
    gFreeSpace = std::move(probe);
}

// Answers -1 when the volume cannot be read. hasEnoughSpace takes any negative figure as "unknown"
// and lets the export go on.
int64_t SXExportMgr::freeBytes(const QString& folder) {
    FreeSpaceProbe probe;
    {
        QMutexLocker lock(&gSeamLock);
        // Copied here and called after the lock is gone. The mutex is not recursive, so a probe
        // that called back into the setter would otherwise hang.
        probe = gFreeSpace;
    }
    if (probe) return probe(folder);
    // What the user may write: the blocks a file system keeps back for its
    // administrator are not theirs, as the export itself finds out.
    QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QWidget* SXExportMgr::mainWindow() {
    return TessolApplication::dialogParent();
}

// ---------------------------------------------------------------- dialog

VXResult SXExportMgr::runDialog(SXExportContext& context, QWidget* parent, bool closedIsCancel) {
    // Shows the installed dialog and exports with what it returns. Presets the dialog leaves in
    // chosenPresets are used as they stand, with their own background flag; otherwise the chosen
    // IDs are loaded from the store and set to run in the foreground.
    ExportDialog dialog;
    {
        QMutexLocker lock(&gSeamLock);
        dialog = gDialog;
        if (!dialog && !gLoggedNoDialog) {
            gLoggedNoDialog = true;
            VX_LOG_EVENT(kVXErrNotSupported);
        }
    }
    if (!dialog) return kVXErrNotSupported;
    QStringList chosen;
    if (VXResult err = dialog(context, parent, &chosen)) return err;
    // No error and no chosen preset means the dialog was closed without an export. The caller
    // decides how that reads: showExportDialog and fallBackToDialog report a cancel,
    // exportPhotosWithDialog reports success.
    if (chosen.isEmpty()) return closedIsCancel ? VXResult(kVXErrCancelled) : VXResult(kVXNoErr);
    // Declared before the job so that it is destroyed after it: makeJob passes the presets on as
    // bare pointers, and this vector is what holds them.
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (!context.chosenPresets.empty())
        presets = std::move(context.chosenPresets);
    else if (VXResult err = loadPresets(chosen, false, &presets))
        return err;
    SXExportOwner<SXExportJobData> job = makeJob(context.photoList.get(), presets);
    const VXResult err = startExport(job.get());
    // A cancel is the user's choice and goes back to the caller without a log entry.
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// Appends the presets in the order of the IDs and stops at the first that cannot be loaded. Those
// loaded before it stay in the vector, whose owners release them, and the callers then give up the
// whole request.
VXResult SXExportMgr::loadPresets(const QStringList& presetIDs, bool background,
                                  std::vector<SXExportOwner<SXExportParams2>>* presets) {
    for (const QString& id : presetIDs) {
        SXExportParams2* preset = nullptr;
        if (VXResult err = getExportPreset(id.toStdString(), &preset)) return err;
        if (!preset) {
            logLine(QStringLiteral("Export: Unknown export preset %1.\n").arg(doublePercent(id)));
            return VX_LOG_EVENT(kVXErrNotFound);
        }
        // Foreground or background is decided by the request, not by the stored preset. mChanged
        // is set only when the flag really flips, so a preset that already agrees is not marked as
        // edited.
        if (preset->mAsync != background) {
            preset->mAsync = background;
            preset->mChanged = true;
        }
        // The look-up handed over a reference and the owner takes it on, hence no Release here.
        // getEnabledPresets, which keeps no owner, has to release it by hand.
        presets->emplace_back(preset);
    }
    return kVXNoErr;
}

// Reached when startExport answers kSXExportErrCheckFailed. The user has by then seen a warning
// about the destination or the space and can choose other settings; closing the dialog counts as a
// cancel.
VXResult SXExportMgr::fallBackToDialog(SXExportContext& context, QWidget* parent) {
    if (exportLogLevel() > 0)
        logLine(QStringLiteral("Export: Preflight failed. Going to show the export dailog.\n"));
    return runDialog(context, parent, true);
}

// ---------------------------------------------------------------- entry points

VXResult SXExportMgr::exportWithPresets(const std::vector<SXExportPhoto*>& photos,
                                        const QStringList& presetIDs, bool background, QWidget* parent,
                                        bool tellWhatWasWritten) {
    if (photos.empty() || presetIDs.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    SXExportOwner<SXExportPhotoList> list(SXExportPhotoList::fromPhotos(photos));
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (VXResult err = loadPresets(presetIDs, background, &presets)) return err;
    SXExportOwner<SXExportJobData> job(new SXExportJobData());
    job.get()->setPhotoList(list.get());
    std::vector<SXExportParams2*> borrowed;
    for (auto& p : presets)
        borrowed.push_back(p.get());
    job.get()->addPresets(borrowed);
    job.get()->mTellWhatWasWritten = tellWhatWasWritten;
    VXResult err = startExport(job.get());
    // Only a failed check leads on to the dialog. Success, a cancel and other errors go straight
    // back, so nobody who cancelled a running export is met by a new window.
    if (err != kSXExportErrCheckFailed) return err;
    SXExportContext context;
    context.photoCount = list.get()->size();
    context.volumeCount = volumeCountOf(list.get());
    // The owner takes over a reference without adding one. The AddRef that follows gives the
    // context a reference of its own; without it, the local owner and the context would both
    // release the same one.
    context.photoList = SXExportOwner<SXExportPhotoList>(list.get());
    list.get()->AddRef();
    context.enabledPresetIds = presetIDs;
    // A single requested preset is also handed to the dialog as the last used. With several, none
    // stands out and the ID is not set here.
    if (presetIDs.size() == 1) context.lastPresetId = presetIDs.first();
    return fallBackToDialog(context, parent);
}

VXResult SXExportMgr::exportPhotosWithPresets(const std::vector<VXPhotoLocation*>& locations,
                                              const QStringList& presetIDs, bool background,
                                              QWidget* parent) {
    if (locations.empty() || presetIDs.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Loaded before the search for photos, so an unknown preset ID fails at once and not after a
    // long walk through folders.
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (VXResult err = loadPresets(presetIDs, background, &presets)) return err;
    SXExportContext context;
    if (VXResult err = prepareExport(locations, &context)) return err;
    SXExportOwner<SXExportJobData> job = makeJob(context.photoList.get(), presets);
    const VXResult err = startExport(job.get());
    if (err != kSXExportErrCheckFailed) return err;
    context.enabledPresetIds = presetIDs;
    // With several presets the context keeps the last preset that prepareExport read from the
    // settings.
    if (presetIDs.size() == 1) context.lastPresetId = presetIDs.first();
    return fallBackToDialog(context, parent);
}

VXResult SXExportMgr::showExportDialog(const VXExploreKey& currentKey,
                                       const std::vector<VXPhotoLocation*>& locations, QWidget* parent) {
    SXExportContext context;
    if (VXResult err = prepareExport(locations, &context)) return err;
    // Comes after prepareExport because the key can only be matched against a list that has been
    // filled.
    if (context.photoList) context.photoList.get()->setCurrentByKey(currentKey);
    return runDialog(context, parent, true);
}

VXResult SXExportMgr::exportPhotosWithDialog(const std::vector<SXExportPhoto*>& photos, QWidget* parent) {
    if (photos.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    SXExportContext context;
    context.photoList = SXExportOwner<SXExportPhotoList>(SXExportPhotoList::fromPhotos(photos));
    context.photoCount = context.photoList.get()->size();
    context.volumeCount = volumeCountOf(context.photoList.get());
    // This path skips prepareExport, as the photos are already at hand, so the stored dialog
    // choices are read here in the same way as in buildExportContext.
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        context.enabledPresetIds = settings->exportDlgEnabledPresets();
        context.lastPresetId = settings->exportDlgLastPreset();
    }
    return runDialog(context, parent, false);
}

// Tells whether there is an earlier choice of presets to repeat. Either output may be null, and
// both are filled in even when the answer is false.
bool SXExportMgr::getEnabledPresets(QStringList* presetIDs, bool* background) {
    QStringList ids;
    bool inBackground = false;
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        ids = settings->exportDlgEnabledPresets();
        // Both must agree: the user's setting and the host's configuration. Without a settings
        // object the export stays in the foreground.
        inBackground = settings->exportInBackground() &&
                       SXHostConfig::sharedInstance()->isNotEffectsHDRPortraitOrNoise();
        const QString last = settings->exportDlgLastPreset();
        // The last preset joins the list even if it was not ticked: ticked A and B with last C
        // give A, B, C, while last B leaves A, B and avoids running it twice.
        if (!last.isEmpty() && !ids.contains(last)) ids << last;
    }
    // Only presets the store still holds can be run again: the dialog's
    // unsaved default and a preset deleted since are not "previous".
    QStringList stored;
    for (const QString& id : std::as_const(ids)) {
        SXExportParams2* preset = nullptr;
        if (getExportPreset(id.toStdString(), &preset) == kVXNoErr && preset) stored << id;
        // The preset was fetched just to see whether it exists, so its reference goes back at
        // once.
        if (preset) preset->Release();
    }
    ids = stored;
    if (presetIDs) *presetIDs = ids;
    if (background) *background = inBackground;
    return !ids.isEmpty();
}

// ---------------------------------------------------------------- preflight

VXResult SXExportMgr::prepareExport(const std::vector<VXPhotoLocation*>& locations,
                                    SXExportContext* context) {
    VXProgressOwner progress;
    VXProgressCreate(progress.out());
    return buildExportContext(locations, progress.get(), context);
}

VXResult SXExportMgr::buildExportContext(const std::vector<VXPhotoLocation*>& locations, VXProgress* progress,
                                         SXExportContext* context) {
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        context->enabledPresetIds = settings->exportDlgEnabledPresets();
        context->lastPresetId = settings->exportDlgLastPreset();
    }
    // Must come before the volume count, which needs the finished list. If it fails, the context
    // is only partly filled: the settings are in it and perhaps some photos, but no volume count.
    if (VXResult err = discoverPhotos(locations, progress, context)) return err;
    context->volumeCount = volumeCountOf(context->photoList.get());
    if (exportLogLevel() > 0)
        logLine(QStringLiteral("Export: Export context with %1 photos and %2 folders from %3 volumes.\n")
                    .arg(context->photoCount)
                    .arg(context->folderCount)
                    .arg(context->volumeCount));
    return kVXNoErr;
}

// Works in two passes: the given locations are sorted into photos and folders, then the folders
// are walked with a stack. An error on a photo given directly ends the search, whereas one inside
// a folder is counted and passed over. Photos are appended, so a context that already has a list
// keeps its earlier ones.
VXResult SXExportMgr::discoverPhotos(const std::vector<VXPhotoLocation*>& locations, VXProgress* progress,
                                     SXExportContext* context, int32_t* failures) {
    if (!context->photoList) context->photoList = SXExportOwner<SXExportPhotoList>(new SXExportPhotoList());
    SXExportPhotoList* list = context->photoList.get();
    int32_t failed = 0;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    // Gives the catalog's reference back on each of the many ways out of this function, including
    // the early returns for errors and cancels.
    struct Release {
        VXExploreService* c;
        ~Release() {
            if (c) c->Release();
        }
    } release{catalog};
    std::vector<VXQtPath> folders;
    for (VXPhotoLocation* location : locations) {
        if (!location) continue;
        const VXExploreKey key = location->key();
        // With a valid key the catalog tells folders from photos, and other kinds are dropped
        // without an error. Lacking a key or a catalog, the path decides: a file is taken as a
        // photo, a directory as a folder, anything else is dropped.
        if (key.isValid() && catalog) {
            if (catalog->isKeyFolderType(key)) {
                folders.push_back(location->path());
                continue;
            }
            if (!catalog->isPhotoAnalog(key)) continue;
        } else if (!location->isFile()) {
            if (QFileInfo(location->path().toString()).isDir()) folders.push_back(location->path());
            continue;
        }
        SXExportPhoto* photo = nullptr;
        const VXResult err = createExportPhoto(location, &photo);
        // createExportPhoto may return a photo together with an error, when just its catalog entry
        // could not be read. So the photo is appended and its reference released before the error
        // is looked at; returning first would leak it.
        if (photo) {
            list->append(photo);
            photo->Release();
        }
        if (err) return err;
    }
    int32_t folderCount = 0;
    while (!folders.empty()) {
        // Asked once per folder, so a cancel takes effect between folders as well as inside
        // explore. The counts in the context are then left unset.
        if (VXResult err = VXProgressCheck(progress)) return err;
        const VXQtPath folder = folders.back();
        folders.pop_back();
        ++folderCount;
        // Without a catalog no folder can be listed. Each one counts as a failure, yet the photos
        // given directly still reach the caller.
        if (!catalog) {
            ++failed;
            continue;
        }
        QList<VXExploreKey> children;
        // A cancel ends the whole walk; any other error costs this one folder.
        if (VXResult err = catalog->explore(folder, 0, &children, progress)) {
            if (err == kVXErrCancelled) return err;
            VX_LOG_EVENT(err);
            ++failed;
            continue;
        }
        // Kept apart from the stack so they can be pushed in reverse. Subfolders A, B, C go on as
        // C, B, A, so A is popped next and everything below it is walked before B.
        std::vector<VXQtPath> subfolders;
        for (const VXExploreKey& child : children) {
            VXQtPath path;
            if (VXResult err = catalog->pathForKey(child, &path)) {
                VX_LOG_EVENT(err);
                ++failed;
                continue;
            }
            if (catalog->isKeyFolderType(child)) {
                subfolders.push_back(path);
                continue;
            }
            if (!catalog->isPhotoAnalog(child)) continue;
            VXPhotoLocation* location = VXPhotoLocation::createWithKey(child, path);
            SXExportPhoto* photo = nullptr;
            // Counted as a failure, though the photo may still exist and join the list: failures
            // and photos found can overlap, and their sum is not the number of children.
            if (createExportPhoto(location, &photo)) ++failed;
            if (photo) {
                list->append(photo);
                photo->Release();
            }
            if (location) location->Release();
        }
        // Depth first, in the folder's own order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            folders.push_back(*it);
    }
    context->photoCount = list->size();
    context->folderCount = folderCount;
    if (failures) *failures = failed;
    // Failures inside folders were logged where found; the photos found
    // still go to the dialog.
    return kVXNoErr;
}

// The caller gets a reference to release. Except for a null location, a photo always comes back,
// even beside an error: the error then tells that the catalog entry could not be read, not that
// the photo is unusable.
VXResult SXExportMgr::createExportPhoto(VXPhotoLocation* location, SXExportPhoto** out) {
    *out = nullptr;
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    auto* photo = new SXExportPhoto();
    photo->setLocation(location);
    photo->mKey = location->key();
    VXResult err = kVXNoErr;
    // A photo without a valid key, such as a plain file, has no catalog entry; it simply goes
    // without metadata, and that is no error.
    if (photo->mKey.isValid()) {
        if (VXExploreService* catalog = VXExploreService::sharedInstanceAddRef()) {
            VXExploreBaseItem* item = nullptr;
            err = catalog->readCopy(photo->mKey, 16, &item);
            if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
            if (item) {
                // The photo gets a constant copy of its own, because the catalog item is released
                // right below.
                if (item->hasMetadata())
                    photo->setMetadata(std::make_shared<const VXExploreMetadataProperties>(item->metadata()));
                item->Release();
            }
            catalog->Release();
        }
    }
    if (exportLogLevel() > 0)
        logLine(QStringLiteral("Export:\nLoaded photo %1\n  Guid %2\n  Non-destructive settings: %3.\n\n")
                    .arg(doublePercent(location->path().toString()), photo->mKey.value(), QString()));
    *out = photo;
    return err;
}

// ---------------------------------------------------------------- job start and checks

VXResult SXExportMgr::startExport(SXExportJobData* job) {
    // Common end of the dialog and the preset requests. An empty job is refused before any
    // question reaches the user.
    if (!job) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!job->mPhotoList) return VX_LOG_EVENT(kVXErrNullObject);
    if (job->mPhotoList.get()->size() == 0 || job->presetCount() == 0) return VX_LOG_EVENT(kVXErrBadArgument);
    // The order matters: askDestination turns "ask" into a real folder, which checkJob can then
    // test. The memory check comes last because it may take photos out of the job's list, which
    // would be wasted on a job that fails an earlier check.
    if (VXResult err = askDestination(job)) return err;
    if (VXResult err = checkJob(job)) return err;
    if (VXResult err = checkMemory(job)) return err;
    // A background job returns as soon as it is queued, so success here means "accepted", and none
    // of the reports below apply to it.
    if (job->runsInBackground()) return queueBackgroundExport(job);
    auto* thread = new SXExportForegroundThread();
    const VXResult err = thread->runWithProgress(job);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    bool viewed = false;
    // A cancelled export shows nothing, even if some photos had failed. Otherwise failed or kept
    // files bring up the report, and a clean run gets either a window or a passing notice,
    // depending on mTellWhatWasWritten.
    if (err != kVXErrCancelled && (thread->mFailedCount > 0 || thread->mKeptCount > 0))
        viewed = showExportReport(thread->mSucceededCount, thread->mFailedCount, thread->mLogPath,
                                  thread->mKeptCount);
    else if (err == kVXNoErr && job->mTellWhatWasWritten)
        showWrittenNote(thread->mWrittenPaths);
    else if (err == kVXNoErr)
        showWrittenNotice(thread->mWrittenPaths);
    // No report, or its window closed: the log has served.
    closeUserLog(thread->mLogPath, viewed);
    // The counts, paths and log path above are read from this object, so it has to last until
    // here. Deleting it from the event loop leaves room for events still under way to it.
    thread->deleteLater();
    return err;
}

// One question serves all presets that ask. Of three presets with two asking, the user sees one
// folder dialog, both get the chosen folder, and the third stays as it is.
VXResult SXExportMgr::askDestination(SXExportJobData* job) {
    std::vector<SXExportParams2*> asking;
    for (int32_t i = 0; i < job->presetCount(); ++i)
        if (job->presetAt(i)->mDest == SXExportParams2::kDestAsk) asking.push_back(job->presetAt(i));
    if (asking.empty()) return kVXNoErr;
    QString folder;
    // Repeats until the folder is writable or the user cancels, so the loop can only be left with
    // a usable folder.
    for (;;) {
        folder = TessolDialogSeam::getExistingDirectory(
            mainWindow(), QStringLiteral("Choose the destination directory"), QString());
        if (folder.isEmpty()) return kVXErrCancelled;
        if (QFileInfo(folder).isWritable()) break;
        TessolMessageBox::warning(
            mainWindow(), SXHostConfig::sharedInstance()->displayName(),
            QStringLiteral("You do not have write permissions for the chosen directory.  "
                           "Please choose another."));
    }
    // The answer is written into the presets themselves. From here on they look like presets with
    // a fixed folder, and the later checks need no case for "ask".
    for (SXExportParams2* preset : asking) {
        preset->mDest = SXExportParams2::kDestOtherFolder;
        preset->mDestFolder = VXQtPath(folder, true);
        preset->mChanged = true;
    }
    return kVXNoErr;
}

// True only for a directory that exists and can be written to. Otherwise the user is warned and
// the reason logged here, so callers need only pass on the failure.
bool SXExportMgr::checkDestination(SXExportParams2* preset, const VXQtPath& folder, QWidget* parent) {
    const QFileInfo info(folder.toString());
    const QString platform = folder.platformSpecificPath();
    if (info.isDir() && info.isWritable()) return true;
    if (info.isDir()) {
        TessolMessageBox::warning(
            parent, QStringLiteral("Export Warning"),
            QStringLiteral("You do not have write permissions for the destination path."));
        logLine(QStringLiteral("Export: User does not have write permissions for %1.\n")
                    .arg(doublePercent(platform)));
        return false;
    }
    const QString text =
        preset->mName.isEmpty()
            ? QStringLiteral("The export destination path \"%1\" does not exist.").arg(platform)
            : QStringLiteral("The export destination path does not exist for preset \"%1\".")
                  .arg(preset->mName);
    TessolMessageBox::warning(parent, QStringLiteral("Export Warning"), text);
    logLine(QStringLiteral("Export: Destination %1 does not exist.\n").arg(doublePercent(platform)));
    return false;
}

// Takes the presets one by one, destination first and space second, and stops at the first
// problem, so the user gets one warning at a time. A failed check has its own code,
// kSXExportErrCheckFailed, by which the preset entry points know to open the dialog.
VXResult SXExportMgr::checkJob(SXExportJobData* job) {
    if (!job->mPhotoList) return VX_LOG_EVENT(kVXErrNullObject);
    SXExportPhotoList* list = job->mPhotoList.get();
    for (int32_t i = 0; i < job->presetCount(); ++i) {
        SXExportParams2* preset = job->presetAt(i);
        // Photos of one job may lie in different folders, so the same-folder destination is tested
        // photo by photo. With 100 the preset's own folder is tested in place of the photo's.
        if (preset->mDest == SXExportParams2::kDestSameFolder || preset->mDest == 100) {
            for (int32_t k = 0; k < list->size(); ++k) {
                VXQtPath path;
                list->at(k)->path(&path);
                const VXQtPath folder = preset->mDest == 100 ? preset->mDestFolder : path.pathOnly();
                if (!checkDestination(preset, folder, mainWindow()))
                    return VX_LOG_EVENT(kSXExportErrCheckFailed);
            }
        } else if (preset->mDest == SXExportParams2::kDestOtherFolder) {
            if (!checkDestination(preset, preset->mDestFolder, mainWindow()))
                return VX_LOG_EVENT(kSXExportErrCheckFailed);
        }
        // Also runs for the desktop destination, which has no folder test above.
        QString message;
        if (!hasEnoughSpace(preset, list, exportLogLevel(), &message)) {
            TessolMessageBox::warning(mainWindow(), QStringLiteral("Not Enough Space!"), message);
            logLine(QStringLiteral("Export: Warned user there is not enough space for export.\n"));
            return VX_LOG_EVENT(kSXExportErrCheckFailed);
        }
    }
    return kVXNoErr;
}

VXResult SXExportMgr::checkMemory(SXExportJobData* job) {
    // Weighs each photo from its file header, without decoding it, and sorts the heavy ones into
    // those refused outright and those the user may still allow. Photos that are dropped leave the
    // job's own list, so the export that follows does not see them.
    SXExportPhotoList* list = job->mPhotoList.get();
    // An export of the originals as they are decodes nothing.
    bool decodes = false;
    for (int32_t i = 0; i < job->presetCount(); ++i) {
        const SXExportParams2* preset = job->presetAt(i);
        // One preset that has to decode is enough to make the check necessary, even if the others
        // copy originals.
        if (!(preset->mExportOriginal && preset->mFileType == 0)) decodes = true;
    }
    if (!decodes || !list) return kVXNoErr;
    // Read once, so all photos are measured against the same figures. Each is judged by itself,
    // not as part of a sum.
    uint64_t available = 0, total = 0;
    SXDocReadMemory(&available, &total);
    const uint64_t imageLimit = VXImageMaxBytes();
    struct Large {
        int32_t index;
        QString line; // the photo in words: name, size, memory
        uint64_t needed;
    };
    std::vector<Large> refused, asked;
    for (int32_t k = 0; k < list->size(); ++k) {
        SXExportPhoto* photo = list->at(k);
        VXQtPath path;
        if (!photo || photo->mDoc || photo->path(&path) || path.isEmpty())
            continue; // open documents are in memory
        VXImageFormatImageInfo info;
        // A header that cannot be read gives nothing to weigh. The photo stays in the job.
        if (VXImageFormatGetImageInfo(QFile::encodeName(path.toString()).constData(), &info) != kVXNoErr)
            continue;
        const SXDocMemoryEstimate estimate = SXDocEstimateMemory(info);
        const SXDocMemoryDecision decision = SXDocDecideMemory(estimate, available, total, imageLimit);
        if (decision == SXDocMemoryDecision::kOpen) continue;
        const QString line = QCoreApplication::translate("SXExportMgr", "\"%1\" (%2 x %3 pixels, about %4)")
                                 .arg(path.filename())
                                 .arg(info.width)
                                 .arg(info.height)
                                 .arg(SXDocMemoryInWords(estimate.neededBytes));
        (decision == SXDocMemoryDecision::kRefuse ? refused : asked)
            .push_back({k, line, estimate.neededBytes});
    }
    if (refused.empty() && asked.empty()) return kVXNoErr;
    const auto lines = [](const std::vector<Large>& photos) {
        QStringList out;
        for (const Large& p : photos)
            out << p.line;
        return out.join(QLatin1Char('\n'));
    };
    // Refused photos are skipped whatever the user says; the photos asked about join them only if
    // the answer is not Yes. The question's default is No, so pressing Enter picks the cautious
    // answer.
    std::vector<Large> skipped = refused;
    if (!refused.empty()) {
        const QString text =
            QCoreApplication::translate(
                "SXExportMgr", "These photos cannot be exported: decoding them needs more memory than "
                               "this computer has (%1 in all). They are skipped.\n\n%2")
                .arg(SXDocMemoryInWords(total), lines(refused));
        logLine(QStringLiteral("Export: %1\n").arg(doublePercent(text)));
        TessolMessageBox::warning(mainWindow(), QStringLiteral("Export Warning"), text);
    }
    if (!asked.empty()) {
        const QString text =
            QCoreApplication::translate("SXExportMgr",
                                        "Exporting these photos needs more memory than this computer has "
                                        "available (%1); the computer may slow down while they are exported. "
                                        "Export them anyway?\n\n%2")
                .arg(SXDocMemoryInWords(available), lines(asked));
        logLine(QStringLiteral("Export: %1\n").arg(doublePercent(text)));
        const bool yes = TessolMessageBox::question(mainWindow(), QStringLiteral("Export Warning"), text,
                                                    QMessageBox::Yes | QMessageBox::No,
                                                    QMessageBox::No) == QMessageBox::Yes;
        if (!yes) skipped.insert(skipped.end(), asked.begin(), asked.end());
    }
    if (skipped.empty()) return kVXNoErr;
    // Highest index first, because erasing shifts what follows. To skip 1 and 3 of five photos, 3
    // goes first and 1 is still in its place; the other way round, the old 3 would have moved to 2
    // and the wrong photo would go.
    std::sort(skipped.begin(), skipped.end(),
              [](const Large& a, const Large& b) { return a.index > b.index; });
    for (const Large& p : skipped) {
        logLine(QStringLiteral("Export: Skipping %1: not enough memory to decode it.\n")
                    .arg(doublePercent(p.line)));
        // Cleared before the erase, so the list does not keep pointing to a photo it no longer
        // contains.
        if (list->mCurrent == list->at(p.index)) list->mCurrent = nullptr;
        list->mPhotos.erase(list->mPhotos.begin() + p.index);
    }
    // With no photo left the job ends as cancelled and not as a failed check: the user has already
    // been told why, and the dialog should not open again over an empty list.
    return list->size() > 0 ? kVXNoErr : kVXErrCancelled;
}

// In megabytes of 1,000,000 bytes, the unit hasEnoughSpace compares with. A photo whose size
// cannot be told gives 0 and so weighs nothing in the sum; the figure is an estimate and no upper
// bound.
double SXExportMgr::estimateFileSize(SXExportParams2* preset, SXExportPhoto* photo) {
    if (preset->mExportOriginal) {
        VXQtPath path;
        if (photo->path(&path)) return 0;
        return double(QFileInfo(path.toString()).size()) / 1000000.0;
    }
    VXRect size{0, 0, 0, 0};
    if (!photo->croppedSize(&size)) return 0;
    if (SXExportResizeParams* resize = preset->resizeParams(); resize->mEnabled) {
        // Of a photo whose size is not known yet (no header read, no
        // decode so far) only fixed dimensions tell the output's; the other
        // rules need the photo's and are not asked.
        VXRect target{0, 0, 0, 0};
        if ((!VXRectEmpty(size) || resize->mType == SXExportResizeParams::kRuleDimensions) &&
            resize->targetSize(size, &target) == kVXNoErr)
            size = target;
    }
    if (VXRectEmpty(size)) return 0;
    const double pixels = double(size.width) * double(size.height);
    const double c = preset->mPreserveTransparency ? 4 : 3;
    const double b = preset->mSaveTo16Bit ? 2 : 1;
    double bytes = 0;
    switch (preset->mFileType) {
    case kFileTypeJPEG: {
        // The quality a stored preset carries may be anything: the curve is
        // only meaningful inside 0 ... 100.
        const double q = double(std::clamp(preset->mQuality, 0, 100)) / 100.0;
        // For 24 million pixels, quality 100 gives a divisor of 5.23 and about 13.8 MB, quality 0
        // a divisor of 56.1 and about 1.3 MB. Without the clamp, a stored quality of 110 would
        // make the divisor about -4.95 and the estimate negative.
        bytes = pixels * 3.0 / (56.1 - 4.57 * q - 46.3 * q * q);
        break;
    }
    case kFileTypeTIFF:
        // Pixels times channels times bytes per channel, then a factor for the compression. 24
        // million pixels with 3 channels at 16 bits come to 144 MB uncompressed and about 119.5 MB
        // with type 1. A type not listed leaves the estimate at 0.
        if (preset->mCompressionType == 0)
            bytes = pixels * c * b;
        else if (preset->mCompressionType == 1)
            bytes = pixels * c * b * (b == 1 ? 0.81 : 0.83);
        else if (preset->mCompressionType == 2)
            bytes = pixels * c * b * (b == 1 ? 0.62 : 0.65);
        break;
    case kFileTypePSD:
        // Reckoned with four channels, once for a merged file and once per layer plus one
        // otherwise. 24 million pixels at 8 bits give 96 MB merged and 384 MB with three layers.
        bytes = pixels * 4 * b * (preset->mMergeLayers ? 1 : double(photo->mLayerCount + 1));
        break;
    case kFileTypePNG:
        bytes = pixels * 3 * b;
        break;
    default:
        break;
    }
    return bytes / 1000000.0;
}

bool SXExportMgr::hasEnoughSpace(SXExportParams2* preset, SXExportPhotoList* photos, int32_t logFlag,
                                 QString* message) {
    // Keyed by volume root and folder joined with a line feed, which the same-folder case below
    // splits again with section(). The plain total serves the destinations that have a single
    // folder.
    std::map<QString, double> byVolume;
    double total = 0;
    for (int32_t k = 0; k < photos->size(); ++k) {
        const double estimate = estimateFileSize(preset, photos->at(k));
        total += estimate;
        VXQtPath path;
        photos->at(k)->path(&path);
        const QString folder =
            preset->mDest == 100 ? preset->mDestFolder.toString() : path.pathOnly().toString();
        // A photo without a folder has no volume to be charged to; it counts in the total alone.
        if (!folder.isEmpty())
            byVolume[QStorageInfo(folder).rootPath() + QLatin1Char('\n') + folder] += estimate;
    }
    // Compares one folder's volume with the need plus a tenth in reserve. Unknown free space
    // passes, since a check that cannot be made should not stop an export.
    auto check = [&](const QString& folder, double needed) {
        const int64_t bytes = freeBytes(folder);
        if (bytes < 0) return true;
        // Rounded down to whole megabytes, on the side of caution. A need of 100 MB asks for 110;
        // with 105 free the check fails and the message names the missing 5 MB.
        const int64_t free = bytes / 1000000;
        if (double(needed) * 1.1 <= double(free)) return true;
        const QString volume = QDir::toNativeSeparators(
            QStorageInfo(folder).rootPath().isEmpty() ? folder : QStorageInfo(folder).rootPath());
        if (logFlag)
            logLine(QStringLiteral("Export: Volume %1 does not have enough space (%2MB free).\n")
                        .arg(doublePercent(volume))
                        .arg(free));
        if (message)
            *message =
                QStringLiteral("The volume %1 does not have enough space. You need an additional %2MB.")
                    .arg(volume)
                    .arg(int64_t(std::fabs(double(free) - double(needed) * 1.1)));
        return false;
    };
    switch (preset->mDest) {
    case SXExportParams2::kDestSameFolder:
    case 100: {
        // One figure per volume: photos of several folders on one volume
        // add up.
        std::map<QString, std::pair<QString, double>> volumes;
        // Folders on the same root merge into one entry, which keeps the first folder as the place
        // to ask for free space. Folders x with 300 MB and y with 200 MB on one volume become a
        // single check for 500 MB. Checked one at a time, each might pass although together they
        // do not fit.
        for (const auto& entry : byVolume) {
            const QString root = entry.first.section(QLatin1Char('\n'), 0, 0);
            auto& slot = volumes[root];
            if (slot.first.isEmpty()) slot.first = entry.first.section(QLatin1Char('\n'), 1);
            slot.second += entry.second;
        }
        for (const auto& v : volumes)
            if (!v.first.isEmpty() && !check(v.second.first, v.second.second)) return false;
        return true;
    }
    case SXExportParams2::kDestOtherFolder:
        return check(preset->mDestFolder.toString(), total);
    case SXExportParams2::kDestDesktop:
        return check(VXQtPathUtils::desktopPath().toString(), total);
    default:
        return true;
    }
}

// The job goes on the list before the task manager gets it, because it may finish on another
// thread before addTask returns, and onBackgroundJobDone must then find it there.
VXResult SXExportMgr::queueBackgroundExport(SXExportJobData* job) {
    if (!mTaskMgr) return VX_LOG_EVENT(kVXErrNullObject);
    SXExportOwner<SXTaskMgrExportJob> task(new SXTaskMgrExportJob(job));
    if (VXResult err = task.get()->prepare()) return err;
    {
        std::lock_guard<std::mutex> lock(mJobsLock);
        // This reference belongs to the list and is given back by onBackgroundJobDone, or below if
        // the task is not accepted. The local owner's reference ends with this function.
        task.get()->AddRef();
        mJobs.push_back(task.get());
    }
    // Counts up for each job that was prepared, even if the task manager then turns it down, so
    // the numbers in the titles may have gaps but do not repeat.
    ++mJobCounter;
    // Shown in the window's background progress ("Export Job 1 – 40%").
    task.get()->setTitle(QCoreApplication::translate("SXExportMgr", "Export Job %1").arg(mJobCounter));
    // Undoes the entry when the task is turned down: off the list under the lock, then the list's
    // reference released. Without this, activeJobCount would go on counting a job that will never
    // run.
    if (VXResult err = mTaskMgr->addTask(mClientID, task.get())) {
        {
            std::lock_guard<std::mutex> lock(mJobsLock);
            mJobs.erase(std::remove(mJobs.begin(), mJobs.end(), task.get()), mJobs.end());
        }
        task.get()->Release();
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

// Covers jobs still waiting as well as running ones: a job counts from its queueing until
// onBackgroundJobDone takes it off.
int32_t SXExportMgr::activeJobCount() {
    std::lock_guard<std::mutex> lock(mJobsLock);
    return int32_t(mJobs.size());
}

void SXExportMgr::onBackgroundJobDone(SXTaskMgrExportJob* job) {
    int32_t found = 0;
    {
        std::lock_guard<std::mutex> lock(mJobsLock);
        const auto end = std::remove(mJobs.begin(), mJobs.end(), job);
        // Tells whether the job was still on the list. The reference is released only in that
        // case, so a second report for the same job does not release it twice.
        found = int32_t(mJobs.end() - end);
        mJobs.erase(end, mJobs.end());
    }
    // Done after the lock is gone, as this may be the last reference and destroy the job.
    if (found) job->Release();
}

// ---------------------------------------------------------------- user log and report

namespace {

// A folder of ours in the temporary folder: a real folder (not a link)
// directly inside it, named by the pattern.
bool isUserLogFolder(const QString& path) {
    // The gate before every recursive delete of a log folder, in pruneUserLogs and closeUserLog
    // alike. All conditions must hold: a folder with the right name one level deeper, or a link
    // with the right name, is left alone. Both paths are cleaned first, so a trailing slash makes
    // no difference.
    const QFileInfo info(path);
    return info.fileName().startsWith(QLatin1String(kUserLogPattern)) && info.isDir() && !info.isSymLink() &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(QDir::tempPath()).absolutePath());
}

} // namespace

// Clears leftovers of earlier runs, at start-up and again before each new log, and returns how
// many folders went. The delete comes last in the condition, so it is not tried unless the name
// and the age have both passed.
int32_t SXExportMgr::pruneUserLogs() {
    int32_t removed = 0;
    QDirIterator it(QDir::tempPath(), {QString::fromLatin1(kUserLogPattern) + QLatin1Char('*')},
                    QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        // A folder a run of this process writes is newer than the process.
        if (isUserLogFolder(path) && VXFileMgr::isOlderThanProcess(QFile::encodeName(path).toStdString()) &&
            QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

void SXExportMgr::closeUserLog(const VXQtPath& logPath, bool handedToViewer) {
    // No path means no log was made. A log that another program has been given must stay readable,
    // so its folder is left for pruneUserLogs in a later run.
    if (logPath.isEmpty() || handedToViewer) return;
    const QString folder = QFileInfo(logPath.toString()).absolutePath();
    if (isUserLogFolder(folder)) QDir(folder).removeRecursively();
}

// The caller owns the returned file, and gets one even when it could not be opened, so isOpen()
// has to be asked before writing.
QIODevice* SXExportMgr::createUserLog() {
    pruneUserLogs();
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(kUserLogPattern) +
                      QStringLiteral("XXXXXX"));
    // The QTemporaryDir object ends with this function and would otherwise take the folder with it
    // while the log is still being written.
    dir.setAutoRemove(false);
    // If the folder could not be made, the name stays empty and the open below fails, which brings
    // both errors to the same log entry.
    auto* file = new QFile(dir.isValid() ? dir.filePath(QStringLiteral("ExportLog.txt")) : QString());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) VX_LOG_EVENT(kVXErrFileWrite);
    return file;
}

// True only when the log was really handed to a viewer. startExport passes the answer to
// closeUserLog, which deletes the log on false, so a wrong true would leave the folder behind and
// a wrong false would remove a file being read.
bool SXExportMgr::showExportReport(int32_t succeeded, int32_t failed, const VXQtPath& logPath, int32_t kept) {
    const QString text = SXUtils::exportReportText(succeeded, failed, kept, QStringLiteral("export"));
    TessolMessageBox box(QMessageBox::Warning, QStringLiteral("Export Report"), text, QMessageBox::NoButton,
                         mainWindow());
    box.addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    // Without a log there is no second button, and the null pointer then rules out a click below.
    QAbstractButton* showLog =
        logPath.isEmpty() ? nullptr : box.addButton(QStringLiteral("Show Log"), QMessageBox::RejectRole);
    const int answer = box.exec();
    // The answer can come in two forms: as the button clicked in the box, or as a coded answer
    // from the dialog seam. Index 1 stands for the second button added, so the order of the
    // addButton calls must stay as it is.
    const bool clicked =
        showLog && (box.clickedButton() == showLog || (TessolDialogSeam::isCustomButtonAnswer(answer) &&
                                                       answer == TessolDialogSeam::customButtonAnswer(1)));
    if (clicked) {
        SXExportLauncher& launcher = SXExportLauncher::instance();
        if (launcher.openFile) {
            if (VXResult err = launcher.openFile(logPath.toString())) {
                VX_LOG_EVENT(err);
                return false;
            }
            return true;
        }
    }
    return false;
}

// Empty for an empty list, which showWrittenNotice takes as "nothing to show". Three files in one
// folder give "3 photos were exported to" that folder; if one lies elsewhere, the text names only
// the folder of the first.
QString SXExportMgr::writtenText(const QStringList& paths) {
    if (paths.isEmpty()) return QString();
    const QString folder = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
    const bool oneFolder = std::all_of(paths.begin(), paths.end(), [&](const QString& p) {
        return QDir::toNativeSeparators(QFileInfo(p).absolutePath()) == folder;
    });
    // The count in each language's plural forms (English's from its plural
    // file: "1 photo was exported").
    const int count = int(paths.size());
    if (oneFolder || count == 1)
        return QCoreApplication::translate("SXExportMgr", "%n photos were exported to %1.", nullptr, count)
            .arg(folder);
    return QCoreApplication::translate("SXExportMgr", "%n photos were exported, the first to %1.", nullptr,
                                       count)
        .arg(folder);
}

void SXExportMgr::showWrittenNotice(const QStringList& paths) {
    const QString text = writtenText(paths);
    if (text.isEmpty()) return;
    // Runs on the thread of the application object, where widgets may be touched: at once if that
    // is the current thread, queued otherwise. The text is captured by value because this function
    // may have returned by then.
    QMetaObject::invokeMethod(qApp, [text] {
        // Over the application's main window, also while no window of
        // ours is the active one.
        QWidget* window = mainWindow();
        // Fallback when there is no dialog parent: the first visible main window is taken. If
        // there is none either, the notice is dropped.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!window && qobject_cast<QMainWindow*>(w) && w->isVisible()) window = w;
        if (window) VXNotifyPopup::showOver(window->window(), text, VXNotifyPopup::kLongShownMs);
    });
}

// Returns whether the user asked to see the files, not whether the file manager opened; an error
// from the launcher is only logged. Just the first file is revealed, even when several were
// written.
bool SXExportMgr::showWrittenNote(const QStringList& paths) {
    if (paths.isEmpty()) return false;
    const auto tr = [](const char* text) { return QCoreApplication::translate("SXExportMgr", text); };
    const QString text = writtenText(paths);
    TessolMessageBox box(QMessageBox::Information, tr("Export"), text, QMessageBox::NoButton, mainWindow());
    box.addButton(tr("Close"), QMessageBox::AcceptRole);
    QAbstractButton* show = box.addButton(tr("Show in File Manager"), QMessageBox::ActionRole);
    const int answer = box.exec();
    const bool clicked = box.clickedButton() == show || (TessolDialogSeam::isCustomButtonAnswer(answer) &&
                                                         answer == TessolDialogSeam::customButtonAnswer(1));
    if (!clicked) return false;
    SXExportLauncher& launcher = SXExportLauncher::instance();
    if (launcher.reveal)
        if (VXResult err = launcher.reveal({paths.first()})) VX_LOG_EVENT(err);
    return true;
}

// ---------------------------------------------------------------- job-level actions

VXResult SXExportMgr::finishExport(SXExportJobData* job, SXExportResults& results, VXProgress* progress) {
    // Runs the actions that belong to a whole preset and are due after the export; others are
    // passed over. They run in the preset's sorted order, and a failing one is logged without
    // keeping the next from running.
    VXResult code = kVXNoErr;
    for (int32_t i = 0; i < job->presetCount(); ++i) {
        SXExportParams2* preset = job->presetAt(i);
        auto found = results.find(preset);
        // Results are keyed by the preset's address, so this must be the same preset object the
        // export ran with. A preset without results has nothing to finish.
        if (found == results.end()) continue;
        for (SXExportAction* action : preset->sortedActions()) {
            if (action->mBasis != SXExportAction::kPerPreset || action->mTime != SXExportAction::kAfterExport)
                continue;
            code = runJobAction(preset, action, found->second, job, progress);
            if (code && code != kVXErrCancelled) VX_LOG_EVENT(code);
        }
    }
    return code;
}

VXResult SXExportMgr::runJobAction(SXExportParams2* preset, SXExportAction* action,
                                   std::vector<SXExportResult>& results, SXExportJobData* job,
                                   VXProgress* progress) {
    (void)progress;
    const auto good = std::count_if(results.begin(), results.end(), [](const SXExportResult& r) {
        return !r.mSkipped && r.mResult == kVXNoErr;
    });
    // If no file was written, there is nothing to show, pack or open. That is no error of the
    // action, as the photos' own results already tell of it.
    if (good == 0) return kVXNoErr;
    SXExportLauncher& launcher = SXExportLauncher::instance();
    switch (action->mType) {
    case SXExportAction::kReveal:
        if (launcher.reveal)
            if (VXResult err = launcher.reveal({results.front().mOutputPath.toString()})) VX_LOG_EVENT(err);
        return kVXNoErr;
    case SXExportAction::kZip: {
        const VXResult err = zipResults(preset, action, results, job);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    case SXExportAction::kOpenIn: {
        QStringList paths;
        for (const SXExportResult& r : results)
            if (!r.mSkipped && r.mResult == kVXNoErr) paths << r.mOutputPath.toString();
        // A launcher function that is not installed makes the action a quiet no-op that counts as
        // success.
        if (launcher.openIn)
            if (VXResult err = launcher.openIn(action->mData1, paths)) return VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    case SXExportAction::kScript:
        return kVXNoErr;
    default:
        return VX_LOG_EVENT(kVXErrNotSupported);
    }
}

// The folder of the current photo's output wins, then that of the first result; no results give an
// empty path. It matters when a preset exports to each photo's own folder, as the archive can lie
// in just one of them.
VXResult SXExportMgr::zipFolder(const std::vector<SXExportResult>& results, VXQtPath* folder) {
    for (const SXExportResult& r : results)
        if (r.mIsCurrentPhoto) {
            *folder = r.mOutputPath.pathOnly();
            return kVXNoErr;
        }
    *folder = results.empty() ? VXQtPath() : results.front().mOutputPath.pathOnly();
    return kVXNoErr;
}

VXResult SXExportMgr::zipResults(SXExportParams2* preset, SXExportAction* action,
                                 std::vector<SXExportResult>& results, SXExportJobData* job) {
    (void)job;
    VXQtPath folder;
    zipFolder(results, &folder);
    QString base = action->mData1.isEmpty() ? SXExportParams2::defaultZipName() : action->mData1;
    // A name from a preset stays a plain name inside the folder.
    if (base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')) || base == QLatin1String("..") ||
        base == QLatin1String("."))
        return VX_LOG_EVENT(kVXErrBadArgument);
    QString archive;
    // Looks for a free name by counting up: for "Trip" it tries Trip.zip, Trip 1.zip, Trip 2.zip
    // and so on. A preset that replaces files settles for the first name at once.
    for (int32_t n = 0;; ++n) {
        QString name = n > 0 ? QStringLiteral("%1 %2").arg(base).arg(n) : base;
        if (!name.endsWith(QLatin1String(".zip"))) name += QStringLiteral(".zip");
        const QString candidate = folder.append(name).toString();
        // Replace: the archive is written beside the old one and takes its
        // place only once complete, so a failure keeps the old archive.
        if (!QFileInfo::exists(candidate) || preset->mCollisionAction == SXExportParams2::kReplace) {
            archive = candidate;
            break;
        }
    }
    VXZipArchive zip;
    if (!zip.openArchive(QFile::encodeName(archive).toStdString(), true)) return VX_LOG_EVENT(kVXErrNoWorker);
    if (exportLogLevel() > 0)
        logLine(QStringLiteral("Export: Creating zip at %1\n").arg(doublePercent(archive)));
    // Puts the entries under the preset's subfolder inside the archive as well: with subfolder
    // "web", photo.jpg becomes web/photo.jpg.
    const QString prefix = preset->mSubfolderEnabled && !preset->mSubfolder.isEmpty()
                               ? preset->mSubfolder + QLatin1Char('/')
                               : QString();
    for (const SXExportResult& r : results) {
        if (r.mSkipped || r.mResult != kVXNoErr) continue;
        const QString entry = prefix + r.mOutputPath.filename();
        QFile file(r.mOutputPath.toString());
        if (!file.open(QIODevice::ReadOnly)) {
            logLine(QStringLiteral("Export: Could not open file %1.\n")
                        .arg(doublePercent(r.mOutputPath.toString())));
            // Each failure from here on discards the archive before returning, so a half-filled
            // file does not take the final name.
            zip.discardArchive();
            return VX_LOG_EVENT(kVXErrFileOpen);
        }
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty()) {
            logLine(QStringLiteral("Export: File %1 has zero length. Not adding to zip.\n")
                        .arg(doublePercent(entry)));
            continue;
        }
        // Here a non-zero value means failure, the opposite of openArchive above, where a true
        // value means success.
        if (zip.addToArchive(entry.toStdString(), bytes.constData(), size_t(bytes.size()))) {
            zip.discardArchive();
            return VX_LOG_EVENT(kVXErrNoWorker);
        }
    }
    // The archive is complete only after this succeeds, so it is shown in the file manager
    // afterwards. A failure to show it is logged and does not turn the result into an error.
    if (VXResult err = zip.closeArchive()) return err;
    SXExportLauncher& launcher = SXExportLauncher::instance();
    if (launcher.reveal)
        if (VXResult err = launcher.reveal({archive})) VX_LOG_EVENT(err);
    return kVXNoErr;
}

// ---------------------------------------------------------------- scripts and metadata templates

bool SXExportMgr::isScriptConfirmed(const QString& commandLine) {
    QFile file(confirmedScriptsPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A damaged file parses to an empty object and so to an empty list. Like a missing file, it
    // means that nothing is confirmed, and the user would be asked again rather than a script let
    // through.
    const QJsonArray list =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("confirmed")).toArray();
    const QString digest = QString::fromLatin1(scriptDigest(commandLine));
    for (const QJsonValue& v : list)
        if (v.toString() == digest) return true;
    return false;
}

VXResult SXExportMgr::confirmScript(const QString& commandLine) {
    // Keeps the list free of duplicates, and the file untouched when there is nothing to add.
    if (isScriptConfirmed(commandLine)) return kVXNoErr;
    const QString path = confirmedScriptsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The whole object is read back, so that other keys in the file survive the rewrite. The inner
    // scope closes the file before it is replaced, which some systems insist on.
    QJsonObject root;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) root = QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonArray list = root.value(QStringLiteral("confirmed")).toArray();
    list.append(QString::fromLatin1(scriptDigest(commandLine)));
    root.insert(QStringLiteral("confirmed"), list);
    // Writes to a temporary file that takes the real name on commit(), so a failed write leaves
    // the earlier confirmations intact. commit() also fails if a write before it failed, which is
    // why the write itself is not checked.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return VX_LOG_EVENT(kVXErrFileWrite);
    out.write(QJsonDocument(root).toJson());
    if (!out.commit()) return VX_LOG_EVENT(kVXErrFileWrite);
    // Set after the commit, when the file has its final name; just the user's own account may read
    // or change the confirmations.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return kVXNoErr;
}

// Tells two outcomes apart: a preset that does not exist is no error and leaves found false, while
// a service failure returns its code. Callers must therefore look at both before using the
// properties.
VXResult SXExportMgr::loadMetadataPreset(const QByteArray& identifier,
                                         VXExploreMetadataProperties* properties, bool* found) {
    *found = false;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDPresetOwner wrapper;
    const VXResult err = service->getPresetCopy(QString::fromUtf8(identifier), wrapper.out());
    if (err == kVXErrNotFound || (!err && !wrapper)) return kVXNoErr;
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    const QJsonObject json = QJsonDocument::fromJson(wrapper.get()->data()).object();
    VXExploreMetadataProperties& m = *properties;
    // Touches a field only if its key is present, so what the caller had in the others stays. A
    // key with an empty string does clear its field.
    auto text = [&](const char* key, QString* field) {
        if (json.contains(QLatin1String(key))) *field = json.value(QLatin1String(key)).toString();
    };
    // A list that is present replaces the old one whole; it is not added to it. Merging is left to
    // mergeMetadataTemplate.
    auto list = [&](const char* key, QStringList* field) {
        if (!json.contains(QLatin1String(key))) return;
        field->clear();
        for (const QJsonValue& v : json.value(QLatin1String(key)).toArray())
            *field << v.toString();
    };
    list("keywords", &m.keywords);
    list("artists", &m.artists);
    text("description", &m.description);
    text("title", &m.title);
    text("headline", &m.headline);
    text("copyright", &m.copyright);
    text("copyrightURL", &m.copyrightURL);
    text("usageTerms", &m.usageTerms);
    text("creditLine", &m.creditLine);
    text("source", &m.source);
    text("city", &m.locationCity);
    text("country", &m.locationCountry);
    if (json.contains(QLatin1String("rating"))) m.rating = json.value(QLatin1String("rating")).toInt();
    // Records which template the values came from; mergeMetadataTemplate carries this on to the
    // photo's metadata.
    m.metadataTemplateGUID = identifier.toStdString();
    *found = true;
    return kVXNoErr;
}

// Lays template t over the photo's metadata r. Texts and artists replace what is there if the
// template has any, while keywords are added. An empty field means "leave as is", so a template
// cannot clear a value.
void SXExportMgr::mergeMetadataTemplate(const VXExploreMetadataProperties& t,
                                        VXExploreMetadataProperties* r) {
    // With "sea, sun" on the photo and "sun, boat" in the template, the result is "sea, sun,
    // boat": the photo's order is kept and exact duplicates are left out. The comparison heeds
    // case, so "Sun" would be added.
    for (const QString& k : t.keywords)
        if (!r->keywords.contains(k)) r->keywords << k;
    if (!t.artists.isEmpty()) r->artists = t.artists;
    auto take = [](const QString& from, QString* to) {
        if (!from.isEmpty()) *to = from;
    };
    take(t.description, &r->description);
    take(t.title, &r->title);
    take(t.headline, &r->headline);
    take(t.copyright, &r->copyright);
    take(t.copyrightURL, &r->copyrightURL);
    take(t.usageTerms, &r->usageTerms);
    take(t.creditLine, &r->creditLine);
    take(t.source, &r->source);
    take(t.locationCity, &r->locationCity);
    take(t.locationCountry, &r->locationCountry);
    // Zero stands for "no rating in the template", so a template cannot set a rated photo back to
    // 0.
    if (t.rating != 0) r->rating = t.rating;
    // Taken over without a test, unlike the fields above, so r names the template merged last.
    r->metadataTemplateGUID = t.metadataTemplateGUID;
}
