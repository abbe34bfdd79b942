/*
 * Takes a list of photos through an edit module, an HDR merge or a batch, and collects the paths
 * of the results. An interactive run starts with begin, which marks it active, and then switches
 * to a module; the module's exit comes back through pluginDeactivatedSlot, which posts the next
 * step to the event loop. That step saves the current photo and then opens the next one, hands the
 * rest to the batch, or ends the run in finish. mActive guards the posted steps, mStopped
 * suppresses saving after a cancel or failure, and mNextIndex names the photo in hand.
 * autoSettingsForFaces stands apart: it works synchronously, without begin or finish, and returns
 * its paths to the caller.
 */
#include "sxpluginwizard.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "SXStackDocBuilder.h"
#include "sxconduitimagewriter.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXThreads.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"

namespace {
const char* const kWizardCategory = "SXPluginWizard";

QString wizardPluginId(CFStringRef ref) {
    return VXQtStringFromCF(ref);
}

// The caller passes its own __LINE__, so the log points at the failing step rather than at this
// helper.
void logWizardFailure(VXResult err, int line) {
    VXLogEvent(err, "sxpluginwizard.qt", line);
}

// The path a result is written to when the document's own file cannot take
// it: a raw original is never overwritten with another format; the result
// goes beside it with the extension of the type written.
VXQtPath besideRaw(const VXQtPath& path, int32_t fileType) {
    // A file type of 0 counts as TIFF, and the first extension listed for the type is used. With
    // type 0 and an empty list, IMG_1.CR2 becomes IMG_1.tif in the same folder.
    std::vector<std::string> ext =
        VXImageFormatDescGetExtensionsByType(fileType ? fileType : kVXImageFormatTIFF);
    const QString suffix = ext.empty() ? QStringLiteral("tif") : QString::fromStdString(ext.front());
    return path.pathOnly().append(path.baseName() + QLatin1Char('.') + suffix);
}
} // namespace

VXResult SXPluginWizardSaver::save(const VXQtPath& documentPath, const VXQtPath& target,
                                   const SXConduitFileOptions& options, bool useOptions, VXQtPath* written) {
    // The document manager's target is the module's edited document; when
    // it is the one to save, its pixels are written. Otherwise the result
    // is written from the document's file.
    SXDoc* doc = SXDocMgr::instance()->targetDocument();
    if (doc && doc->document() && doc->path() == documentPath) {
        VXDocOwner copy(doc->copyDocument());
        // A copy that cannot be made fails the save. Falling through would write from the file on
        // disk instead of from the open document.
        if (!copy) return VXLogEvent(kVXErrNoMemory, "sxpluginwizard.qt", __LINE__);
        return SXConduitWriteDoc(copy, documentPath, target, options, useOptions, written);
    }
    return SXConduitWriteImage(documentPath, target, options, useOptions, written);
}

SXPluginWizard* SXPluginWizard::instance() {
    // Created on first use and never deleted, so the destructor does not run for the shared wizard
    // at exit.
    static SXPluginWizard* wizard = new SXPluginWizard;
    return wizard;
}

SXPluginWizard::SXPluginWizard() {
    // Qt can carry this type through a queued connection only once it is registered, so this has
    // to happen before pluginDeactivated is connected.
    qRegisterMetaType<SXPluginDeactivateInfo>("SXPluginDeactivateInfo");
}

SXPluginWizard::~SXPluginWizard() {
    clearFiles();
    if (mPreset) mPreset->Release();
    if (mAppliedPreset) mAppliedPreset->Release();
    if (mDocCtrlr) mDocCtrlr->Release();
}

// Change the manager only between runs. The slot is connected to the manager current at that
// moment, and finish disconnects it from whatever mgr() returns later.
void SXPluginWizard::setPluginMgr(SXPluginMgr* mgr) {
    mMgr.set(mgr);
}
void SXPluginWizard::setSaver(SXPluginWizardSaver* saver) {
    mSaver.set(saver);
}
void SXPluginWizard::setCatalog(SXConduitCatalog* catalog) {
    mCatalog.set(catalog);
}
void SXPluginWizard::setBatch(SXConduitBatch* batch) {
    mBatch.set(batch);
}
SXPluginMgr* SXPluginWizard::mgr() const {
    return mMgr.get();
}
SXConduitCatalog* SXPluginWizard::catalog() const {
    return mCatalog.get();
}

// Gives back the references takeFiles took; the descriptors themselves may live on with the
// caller.
void SXPluginWizard::clearFiles() {
    for (SXPluginWizardFileDesc* f : mFiles)
        f->Release();
    mFiles.clear();
}

// Appends up to count descriptors, or all of them when count is negative, and holds a reference on
// each so the caller may release its own. Entries must not be null. It adds to what is there, so
// begin has to clear the list first.
void SXPluginWizard::takeFiles(const SXPluginWizardFiles& files, int count) {
    for (int i = 0; i < files.size() && (count < 0 || i < count); ++i) {
        files[i]->AddRef();
        mFiles.append(files[i]);
    }
}

// Resets what the last run left and marks the new one active. Call it before takeFiles, because it
// empties mFiles, and before any module switch, because it notes the current module as the one to
// return to. From here each way out must reach finish, or the module buttons stay disabled and the
// run stays active.
void SXPluginWizard::begin(uint32_t mode, const QString& moduleID, const QString& personaID) {
    mMode = mode;
    mPluginId = moduleID;
    mPersonaId = personaID;
    clearFiles();
    mResultPaths.clear();
    mTargetPath = VXQtPath();
    mNextIndex = 0;
    mStopped = false;
    mReturnPluginId = mgr()->currentPluginID();
    mOpenMode = 2;
    if (mPreset) {
        mPreset->Release();
        mPreset = nullptr;
    }
    if (mAppliedPreset) {
        mAppliedPreset->Release();
        mAppliedPreset = nullptr;
    }
    mgr()->updatePluginButtons(false, -1);
    mActive = true;
}

// Makes each photo known to the catalog and adds its location to the switch, the first one flagged
// differently from the others. It stops at the first error with info partly filled, so the caller
// must drop the switch.
VXResult SXPluginWizard::discoverPhotos(SXPluginSwitchInfo& info, const SXPluginWizardFiles& files) {
    bool first = true;
    for (SXPluginWizardFileDesc* file : files) {
        // The flag is required by the call but not read here: only an error result stops the run,
        // not a photo reported as not found.
        bool found = false;
        if (VXResult err = catalog()->discoverPhoto(file->sourcePath, &found)) {
            logWizardFailure(err, __LINE__);
            return err;
        }
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(file->sourcePath);
        if (!location) return VXLogEvent(kVXErrNullObject, "sxpluginwizard.qt", __LINE__);
        info.addPhotoLocation(location, first, !first);
        location->Release();
        first = false;
    }
    return kVXNoErr;
}

VXResult SXPluginWizard::switchToModule(SXPluginSwitchInfo& info) {
    // The slot is connected once per run. A second connection would deliver each deactivation
    // twice and so save or advance twice.
    if (!mConnected) {
        connect(mgr(), &SXPluginMgr::pluginDeactivated, this, &SXPluginWizard::pluginDeactivatedSlot);
        mConnected = true;
    }
    // A refused switch is only reported here. The start methods pass it to failStart, while
    // processNext stops the run through mStopped.
    if (!mgr()->switchToPlugin(info)) {
        VXLogWithParams(kVXLogError, kWizardCategory, kVXErrModule,
                        "SXPluginWizard: the switch to %s did not happen",
                        info.pluginID.toUtf8().constData());
        return kVXErrModule;
    }
    return kVXNoErr;
}

// Because finish emits pluginWizardComplete, a caller whose start fails gets the signal as well as
// the error, and the signal comes first.
VXResult SXPluginWizard::failStart(VXResult err) {
    logWizardFailure(err, __LINE__);
    // A start that failed must not leave the run active: the main window
    // refuses to quit while it is, and no module would ever end it.
    finish();
    return err;
}

// All photos go to the module in a single switch, so the run has one result: the module's exit
// leads to one save and then to finish.
VXResult SXPluginWizard::openAsLayers(const SXPluginWizardFiles& files) {
    const QString persona = SXHostConfig::sharedInstance()->isEffectsProduct()
                                ? wizardPluginId(kVXKMFPluginIDChromix)
                                : wizardPluginId(kVXKMFPluginIDDevelop);
    begin(1, wizardPluginId(kVXKMFPluginIDProcess), persona);
    takeFiles(files);
    SXPluginSwitchInfo info(mPluginId);
    info.personalityID = mPersonaId;
    if (VXResult err = discoverPhotos(info, files)) return failStart(err);
    mgr()->updatePluginButtons(false, -1);
    if (VXResult err = switchToModule(info)) return failStart(err);
    return kVXNoErr;
}

VXResult SXPluginWizard::mergeHdrThenEdit(const SXPluginWizardFiles& files, const QString& moduleID,
                                          const QString& personaID, const VXQtPath& target) {
    begin(2, moduleID, personaID);
    // Only the first descriptor is kept for the run, while the merge below receives the paths of
    // all the photos.
    takeFiles(files, 1);
    mTargetPath = target;
    QStringList paths;
    for (SXPluginWizardFileDesc* file : files)
        paths << file->sourcePath.toString();
    // Every photo goes to the merge; its result opens in Develop, and that
    // document is what the run saves.
    bool switched = false;
    // The callback writes to the local switched, so merge has to call it before returning. If it
    // is not called, or the new photo cannot be located, switched stays false and the run ends
    // below.
    const VXResult err = mHdrMerge.get()->merge(paths, [this, &switched](const VXExploreKey& key) {
        VXPhotoLocation* location = nullptr;
        if (VXResult e = VXPhotoLocationFactory::initialize(key, &location); e || !location) {
            logWizardFailure(e ? e : kVXErrNullObject, __LINE__);
            return;
        }
        // The catalog application's path wins; without one the edited
        // result goes back to the merged photo.
        if (mTargetPath.isEmpty()) mTargetPath = location->path();
        SXPluginSwitchInfo info(wizardPluginId(kVXKMFPluginIDProcess));
        info.personalityID = wizardPluginId(kVXKMFPluginIDDevelop);
        info.addPhotoLocation(location, true, false);
        location->Release();
        switched = switchToModule(info) == kVXNoErr;
    });
    if (err) return failStart(err);
    // No photo made (too few to merge, nothing accepted) or no module to
    // edit it in: the run ends here rather than wait for a module.
    if (!switched) finish();
    return kVXNoErr;
}

VXResult SXPluginWizard::openInModule(const SXPluginWizardFiles& files, const QString& moduleID,
                                      const QString& personaID) {
    begin(3, moduleID, personaID);
    takeFiles(files);
    SXPluginSwitchInfo info(mPluginId);
    info.personalityID = mPersonaId;
    if (VXResult err = discoverPhotos(info, files)) return failStart(err);
    if (VXResult err = switchToModule(info)) return failStart(err);
    return kVXNoErr;
}

VXResult SXPluginWizard::pauseOnFirstPhoto(const SXPluginWizardFiles& files, const QString& moduleID,
                                           const QString& personaID) {
    begin(4, moduleID, personaID);
    takeFiles(files);
    // Checked after begin on purpose of order: failStart can undo the run only once it is active.
    if (mFiles.isEmpty()) return failStart(kVXErrBadArgument);
    SXPluginSwitchInfo info(mPluginId);
    info.personalityID = mPersonaId;
    // Just the first photo is opened. The others wait in mFiles until continueBatch renders them
    // with the settings chosen for it.
    if (VXResult err = discoverPhotos(info, files.mid(0, 1))) return failStart(err);
    if (mPluginId == wizardPluginId(kVXKMFPluginIDGrowix)) {
        if (!mConnected) {
            connect(mgr(), &SXPluginMgr::pluginDeactivated, this, &SXPluginWizard::pluginDeactivatedSlot);
            mConnected = true;
        }
        // processNext returns nothing, so its outcome is read from the state. After a failed load
        // or switch mStopped is set and the run is still active until the posted step finishes it.
        processNext();
        return mActive && !mStopped ? kVXNoErr : kVXErrModule;
    }
    if (VXResult err = switchToModule(info)) return failStart(err);
    return kVXNoErr;
}

// Opens the photos one at a time, each exit leading to the next. The answer is kVXNoErr even if
// the first photo fails to open, since that failure ends the run through mStopped. With an empty
// list processNext finishes at once, so pluginWizardComplete is emitted before this returns.
VXResult SXPluginWizard::pauseOnEveryPhoto(const SXPluginWizardFiles& files, const QString& moduleID,
                                           const QString& personaID) {
    begin(5, moduleID, personaID);
    takeFiles(files);
    if (!mConnected) {
        connect(mgr(), &SXPluginMgr::pluginDeactivated, this, &SXPluginWizard::pluginDeactivatedSlot);
        mConnected = true;
    }
    processNext();
    return kVXNoErr;
}

// Loads the photo into a document, retouches its faces and returns the document's archive as
// settings data. It works on its arguments alone and touches no member, which matters because
// autoSettingsForFaces runs it on a worker. The settings are cleared first, so they are empty
// after any failure or cancel.
VXResult SXPluginWizard::makeFaceSettings(const VXQtPath& path, const std::function<bool()>& cancelled,
                                          QByteArray* settings, int32_t* faces) {
    settings->clear();
    if (faces) *faces = 0;
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(path);
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackDocBuilderOwner builder(new SXStackDocBuilder());
    auto* b = static_cast<SXStackDocBuilder*>(builder.get());
    // Keeps the thread count at one or more even if the processor count comes back as 0.
    b->setThreadCount(std::max(1, VXProcessGetNumProcessors()));
    b->setUseSandbox(true);
    VXResult err = b->loadDoc(location, nullptr, false);
    location->Release();
    if (err) return err; // logged where found
    if (cancelled && cancelled()) return kVXErrCancelled;
    PCStackDocCtrlr* made = nullptr;
    if (VXResult e = b->createDocCtrlr(&made)) return VX_LOG_EVENT(e);
    PCStackDocCtrlrOwner doc(made);
    PCStackCtrlr* stack = made ? made->targetPCStackCtrlr() : nullptr;
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    // Every face of the photo gets its retouch; the batch then finds each
    // photo's own faces for them (the retouch of a face belongs to it).
    if (VXResult e = stack->retouchFacesOfPhoto(faces, [&](float) { return !(cancelled && cancelled()); }))
        return e;
    CFDataRef archive = nullptr;
    if (VXResult e = made->createArchive(nullptr, archive)) return VX_LOG_EVENT(e);
    // Takes over the archive so it is released on return; the QByteArray below makes its own copy
    // of the bytes and stays valid afterwards.
    CFRef<CFDataRef> owned(archive);
    *settings =
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)), int(CFDataGetLength(archive)));
    return kVXNoErr;
}

// Makes settings from the first photo and runs the batch over all of them. The call blocks until
// the batch is done and emits no pluginWizardComplete; the caller reads the return value and
// written.
VXResult SXPluginWizard::autoSettingsForFaces(const SXPluginWizardFiles& files, QList<VXQtPath>* written) {
    if (written) written->clear();
    mMode = 6;
    if (files.isEmpty() || !files.first()) {
        logWizardFailure(kVXErrBadArgument, __LINE__);
        return kVXErrBadArgument;
    }
    // The settings from the first photo, on a worker under the shared
    // progress (its cancel button shown).
    const VXQtPath first = files.first()->sourcePath;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const QString title = tr("Creating auto settings");
    progress->beginProgress(QApplication::activeWindow(), 0);
    progress->setCancelButtonVisible(true);
    progress->setCancelEnabled(true);
    progress->setTitle(title);
    progress->setDelay(300);
    QByteArray settings;
    int32_t faces = 0;
    // The result crosses from the worker to this thread, hence the atomic. settings and faces are
    // plain locals that the worker fills, so they may be read only after runBeside has returned.
    std::atomic<VXResult> made{kVXNoErr};
    // Without a thread to be had the settings are made here, without the loop.
    VXThreads::runBeside(
        "the auto settings",
        [&] {
            made = makeFaceSettings(
                first, [progress] { return progress->cancelled(); }, &settings, &faces);
            // Must stay the worker's last step: the result is stored before the progress is told
            // to end.
            progress->endProgress();
        },
        [&] { progress->runProgressIndeterminate(title); });
    progress->endProgress();
    VXResult err = made.load();
    // A cancel that arrives after the settings were made still counts, and the batch is not
    // started.
    if (!err && progress->cancelled()) err = kVXErrCancelled;
    if (err) {
        // A cancel is the user's choice, so it is returned but not logged as a failure.
        if (err != kVXErrCancelled) logWizardFailure(err, __LINE__);
        return err;
    }
    VXLogWithParams(kVXLogInfo, kWizardCategory, kVXNoErr,
                    "SXPluginWizard::autoSettingsForFaces: %d faces in %s", int(faces),
                    first.toString().toUtf8().constData());
    // The settings are the edit module's: the batch renders every photo with
    // them, its own faces retouched.
    QList<SXConduitBatch::File> all;
    // The first entry was checked above; later null entries are skipped, so the batch may get
    // fewer files than were passed in.
    for (SXPluginWizardFileDesc* f : files)
        if (f) all.append({f->sourcePath, f->outputPath});
    QList<VXQtPath> paths;
    err = mBatch.get()->run(all, wizardPluginId(kVXKMFPluginIDProcess), settings, fileOptions, &paths);
    // Appended before the error is looked at, so the caller also learns of files the batch
    // reported before it failed or was cancelled.
    if (written) written->append(paths);
    if (err && err != kVXErrCancelled) logWizardFailure(err, __LINE__);
    return err;
}

// Opens the photo at mNextIndex in the module, or ends the run when it was stopped or no photo is
// left. With three files, indexes 0 to 2 are opened and index 3 finishes.
void SXPluginWizard::processNext() {
    if (!mActive) return;
    if (mPluginId == wizardPluginId(kVXKMFPluginIDHDR) || mStopped || mNextIndex >= mFiles.size()) {
        finish();
        return;
    }
    SXPluginSwitchInfo info(mPluginId);
    info.personalityID = mPersonaId;
    // mPreset is null for the first photo. Once a module exit has supplied settings, later photos
    // open with those, so the first photo's settings are the starting point for the second and
    // third.
    info.setPreset(mPreset);

    SXPluginWizardFileDesc* file = mFiles[mNextIndex];
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(file->sourcePath);
    SXOpenInfoOwner owner(new SXOpenInfo());
    SXOpenInfo& open = *owner;
    open.appendPhoto(location, 1, 0);
    if (location) location->Release();
    open.setPluginID(mPluginId);
    open.returnPluginId = mReturnPluginId;
    open.askEditOptions = false;
    open.useSavedEditOptions = true;
    open.mode = int32_t(mOpenMode);
    // Zero loaded documents counts as a failure, like a negative answer. mStopped keeps the posted
    // step from saving, and finish then runs from the event loop, after the caller has returned.
    if (mgr()->docs()->loadDocs(open) <= 0) {
        mStopped = true;
        QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
        return;
    }
    if (VXResult err = switchToModule(info)) {
        logWizardFailure(err, __LINE__);
        mStopped = true;
        QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
    }
}

// Runs inside the manager's signal, so it only records state and posts the work with a zero timer.
// Saving and switching modules then happen after the signal has returned.
void SXPluginWizard::pluginDeactivatedSlot(const SXPluginDeactivateInfo& info) {
    if (!mActive) return;
    // Keeps the first settings a non-cancelled exit of the run's module supplies; the !mPreset
    // test stops later photos from replacing them.
    if (info.exitMode != kKMFExitCancel && info.pluginID == mPluginId && !mPreset && info.preset()) {
        mPreset = info.preset();
        mPreset->AddRef();
    }
    switch (info.exitMode) {
    case kKMFExitCancel:
        // In a run over several photos, a cancel also drops the photos not yet opened, because
        // processNext finishes as soon as it sees mStopped.
        mStopped = true;
        QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
        break;
    case kKMFExitApply:
        if (mDocCtrlr) mDocCtrlr->Release();
        // Holds the edited document's controller until saveCurrent has saved, since info belongs
        // to the manager's signal.
        mDocCtrlr = info.docCtrlr();
        if (mDocCtrlr) mDocCtrlr->AddRef();
        // The settings this photo was left with (each photo of a run that
        // pauses on every photo has its own).
        if (KMFPreset* applied = info.preset()) applied->AddRef();
        if (mAppliedPreset) mAppliedPreset->Release();
        mAppliedPreset = info.preset();
        if (mMode == 4) {
            // The module's settings travel as settings data (plain or
            // combined); they are read back the way any settings data is,
            // with their lengths checked.
            KMFPreset* preset = nullptr;
            const QByteArray data = info.preset() ? info.preset()->combinedSettingsData() : QByteArray();
            if (VXResult err = KMFPreset::createFromSettingsData(data, &preset)) {
                logWizardFailure(err, __LINE__);
                mStopped = true;
                QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
                return;
            }
            // The settings read back replace those kept above; createFromSettingsData supplied the
            // reference, so no AddRef is needed.
            if (mPreset) mPreset->Release();
            mPreset = preset;
            QTimer::singleShot(0, this, &SXPluginWizard::continueBatch);
        } else {
            QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
        }
        break;
    // Takes over neither the document controller nor the applied settings. In a run that pauses on
    // the first photo, this exit saves and finishes without starting the batch for the rest.
    case kKMFExitKeep:
        QTimer::singleShot(0, this, &SXPluginWizard::pluginFinishedWithImage);
        break;
    // Other exit modes post nothing, so the run stays active and waits for a later deactivation.
    default:
        break;
    }
}

void SXPluginWizard::pluginFinishedWithImage() {
    if (!mActive) return;
    // Saving comes before the index moves, because saveWithModuleSettings looks up the current
    // photo by mNextIndex.
    saveCurrent();
    if (mMode == 5) {
        ++mNextIndex;
        processNext();
    } else {
        finish();
    }
}

void SXPluginWizard::continueBatch() {
    if (!mActive) return;
    QList<SXConduitBatch::File> rest;
    // Starts at 1 because the photo at index 0 was edited in the module. With four files,
    // saveCurrent writes the first and the batch renders the other three.
    for (int i = 1; i < mFiles.size(); ++i)
        rest.append({mFiles[i]->sourcePath, mFiles[i]->outputPath});
    saveCurrent();
    if (!mStopped && !rest.isEmpty()) {
        SXConduitBatch* batch = mBatch.get();
        QList<VXQtPath> written;
        VXResult err = batch->run(rest, mPersonaId, mPreset ? mPreset->settingsData() : QByteArray(),
                                  fileOptions, &written);
        logWizardFailure(err, __LINE__);
        // Paths are added after the first photo's, and also when the batch failed, so results
        // already written are not lost to the caller.
        mResultPaths.append(written);
    }
    finish();
}

void SXPluginWizard::saveCurrent() {
    // A stopped run writes no result, but the controller is still released and the document
    // manager still gets its call below.
    if (!mStopped) saveDoc();
    if (mDocCtrlr) {
        mDocCtrlr->Release();
        mDocCtrlr = nullptr;
    }
    mgr()->docs()->saveTargetDocIfNeeded(0);
}

// Renders the current photo through the batch and returns true when that took the place of a
// normal save. False means the case does not apply and saveDoc should go on.
bool SXPluginWizard::saveWithModuleSettings() {
    // In the catalog application's run the resize module leaves the photo
    // as it was and hands its settings back (the catalog application keeps
    // them for the next run); the result is the photo with those settings
    // applied.
    KMFPreset* preset = mAppliedPreset ? mAppliedPreset : mPreset;
    // The index check protects the mFiles lookup below; empty settings fall back to the normal
    // save.
    if (hostKind != kHostCatalogApplication || mPluginId != wizardPluginId(kVXKMFPluginIDGrowix) || !preset ||
        preset->settingsData().isEmpty() || mNextIndex < 0 || mNextIndex >= mFiles.size())
        return false;
    SXPluginWizardFileDesc* file = mFiles[mNextIndex];
    QList<VXQtPath> written;
    const VXResult err = mBatch.get()->run({{file->sourcePath, file->outputPath}}, mPluginId,
                                           preset->settingsData(), fileOptions, &written);
    logWizardFailure(err, __LINE__);
    mResultPaths.append(written);
    // True even if the batch failed: otherwise saveDoc would go on to save the document without
    // the module's settings.
    return true;
}

// Picks the target in order: the run's mTargetPath, then the outputPath of the file whose source
// is the open document, then the document's own path. Only the second turns the file options on by
// itself.
void SXPluginWizard::saveDoc() {
    if (saveWithModuleSettings()) return;
    SXPluginDoc* doc = mgr()->docs()->targetDocument();
    const VXQtPath documentPath = doc ? doc->path() : VXQtPath();
    if (documentPath.isEmpty()) {
        VXLogEvent(kVXErrNullObject, "sxpluginwizard.qt", __LINE__);
        return;
    }
    VXQtPath path = mTargetPath;
    bool stubOptions = false;
    if (path.isEmpty()) {
        path = documentPath;
        for (SXPluginWizardFileDesc* f : mFiles) {
            if (f->sourcePath == documentPath && !f->outputPath.isEmpty()) {
                path = f->outputPath;
                stubOptions = true;
                break;
            }
        }
    }
    const QByteArray pathText = path.toString().toUtf8();
    // Tests the chosen target, not the document. A DNG counts as camera raw here but is excluded
    // below, so it keeps its path and does not force the options.
    const bool rawOriginal = VXImageFormatGetTypeFromPath(pathText.constData()) == kVXImageFormatCameraRaw;
    bool useOptions = stubOptions;
    if (rawOriginal && !VXImageFormatIsDNGRaw(pathText.constData())) {
        useOptions = true;
        // A named output path is kept as it is. Without one, a photo IMG_1.CR2 with file type 0
        // and tif as the extension becomes IMG_1.tif, and the step below then makes that name
        // unique.
        if (!stubOptions) path = besideRaw(path, fileOptions.mFileType);
    }
    if (!stubOptions && mTargetPath.isEmpty()) {
        // Nobody named a target: the result goes beside the photo under a
        // name of its own, as the stub's runs write theirs, and never over
        // the photo (or an earlier result).
        path = VXQtPathUtils::createPathWithUniqueName(path, true);
        if (path.isEmpty()) {
            logWizardFailure(kVXErrBadArgument, __LINE__);
            return;
        }
    }
    VXQtPath written;
    SXPluginWizardSaver* saver = mSaver.get();
    if (VXResult err = saver->save(documentPath, path, fileOptions, useOptions, &written)) {
        logWizardFailure(err, __LINE__);
        return;
    }
    // The saver may report a path other than the one requested; the requested one is recorded only
    // when it reports none.
    mResultPaths.append(written.isEmpty() ? path : written);
}

// Ends the run once; repeated calls and steps still waiting in the event loop find mActive false
// and do nothing. mFiles and mResultPaths are left in place until the next begin, so a listener
// can still read the results.
void SXPluginWizard::finish() {
    if (!mActive) return;
    mActive = false;
    if (mPreset) {
        mPreset->Release();
        mPreset = nullptr;
    }
    if (mAppliedPreset) {
        mAppliedPreset->Release();
        mAppliedPreset = nullptr;
    }
    if (mDocCtrlr) {
        mDocCtrlr->Release();
        mDocCtrlr = nullptr;
    }
    mgr()->updatePluginButtons(true, -1);
    // Disconnected before the switch back, so that leaving the module for the earlier one is not
    // taken for another exit of this run.
    if (mConnected) {
        disconnect(mgr(), &SXPluginMgr::pluginDeactivated, this, &SXPluginWizard::pluginDeactivatedSlot);
        mConnected = false;
    }
    if (!mReturnPluginId.isEmpty() && mgr()->currentPluginID() != mReturnPluginId) {
        SXPluginSwitchInfo back(mReturnPluginId);
        mgr()->switchToPlugin(back);
    }
    // Emitted last, when the state is reset and the earlier module has been asked for, so a
    // listener may start a new run from here.
    emit pluginWizardComplete();
}

#include "moc_sxpluginwizard.cpp"
