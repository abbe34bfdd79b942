/*
 * Drives an HDR merge from a list of photo paths to a saved .vxphoto. The paths become catalog
 * keys, the keys become a BRHDRItems set, and a preview merge of that set is shown in a dialog
 * where the look is edited. Saving archives the edited look, merges again at full size and loads
 * the archive into a fresh stack over the new image, so the preview stack is never written out
 * itself. Merges and saves run through one progress helper on a worker thread, with the GUI thread
 * blocked in that helper until the work is over.
 */
#include "brhdrmgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <thread>

#include "SXDialogRun.h"
#include "VXCoreStackDocSave.h"
#include "brhdrchoosedlg.h"
#include "brhdrdlg.h"
#include "brhdritems.h"
#include "brmergeinputs.h"
#include "sxsettings.h"
#include "brstackmergeio.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// One preset of the HDR look. The values are not ready for the filters: applyDefaultLook flips the
// sign of haze and caps compression at 1.
struct LookValues {
    float haze, vibrance, compression, detail;
    bool autoTone;
};
// Indexed by the look number kept in the settings, in the order of lookNames(); a new or moved row
// has to change in both, as well as in the index < 4 checks. Index 3, Surreal Auto, is thus the
// last row.
constexpr LookValues kLooks[] = {
    {0.0f, 0.1f, 1.0f, 0.2f, false},
    {0.0f, 0.1f, 1.0f, 0.2f, true},
    {-0.15f, 0.3f, 1.5f, 0.3f, false},
    {-0.15f, 0.3f, 1.5f, 0.3f, true},
};

} // namespace

BRHDRMgr::BRHDRMgr(bool showControls, bool showOpenIn, QObject* parent)
    : QObject(parent), mShowControls(showControls), mShowOpenIn(showOpenIn), mItems(new BRHDRItems()) {}

// The set is reference counted and its destructor is protected, so the reference taken by new in
// the constructor is given back with Release, not delete.
BRHDRMgr::~BRHDRMgr() {
    mItems->Release();
}

QStringList BRHDRMgr::lookNames() {
    return {tr("Natural"), tr("Natural Auto"), tr("Surreal"), tr("Surreal Auto")};
}

// Starts a new list each time. An error from the catalog ends the loop at once, leaving the keys
// of the paths before it in mPhotoKeys. Paths are made absolute first, because both the catalog
// lookup and the client key use them.
VXResult BRHDRMgr::setPhotoPaths(const QStringList& paths) {
    mPhotoKeys.clear();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        VXExploreKey key;
        if (catalog && !catalog->isShutDown()) {
            bool found = false;
            if (VXResult err = catalog->discoverPhoto(VXQtPath(absolute), &found)) return VX_LOG_EVENT(err);
            catalog->keyFromPath(VXQtPath(absolute), &key);
        }
        // Reached without a usable catalog, or when it gave no key for the path. A client key
        // makes BRHDRItem read the shot from the file, so photos outside the catalog can still be
        // merged.
        if (!key.isValid()) key = VXExploreKey(absolute, VXExploreKey::kOriginClient);
        mPhotoKeys << key;
    }
    return 0;
}

// Builds the stack that both applyDefaultLook and a saved look archive expect: the merged image as
// base, with a tone bundle and an HDR look bundle. The caller owns *outStack, which stays null on
// any error, since the local owner lets go of the stack only at the end.
VXResult BRHDRMgr::createLookStack(VXImageRef merged, PCStackCtrlr** outStack) {
    *outStack = nullptr;
    if (!merged) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(merged);
    // The merge writes its light through the sRGB curve (finer shadow steps
    // in 16 bits); the profile tells the stack so.
    VXColorProfileRef srgb = nullptr;
    if (VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, &srgb) == kVXNoErr && srgb) {
        params.setColorProfile(srgb);
        VXColorProfileRelease(srgb);
    }
    if (VXResult err = stack.get()->loadImage(&params)) return VX_LOG_EVENT(err);
    if (VXResult err = stack.get()->configure()) return VX_LOG_EVENT(err);
    VXCoreStackBundle* bundle = nullptr;
    // Each bundle is inserted only if loading and configuring did not already bring one, so the
    // stack does not end up with two of a kind.
    if (!stack.get()->findBundle(PCModel::kBundleColorTone))
        if (VXResult err =
                stack.get()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &bundle))
            return VX_LOG_EVENT(err);
    if (!stack.get()->findBundle(PCModel::kBundleHDRLook))
        if (VXResult err =
                stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1, &bundle))
            return VX_LOG_EVENT(err);
    // Marks the tone settings as belonging to a merge. applyDefaultLook reads this flag back and
    // carries it across its reset.
    if (auto* tone =
            dynamic_cast<VXCoreStackBundleColorTone*>(stack.get()->findBundle(PCModel::kBundleColorTone)))
        tone->setHDRMerge(true);
    *outStack = stack.release();
    return 0;
}

// Puts the tone and look bundles into the state of one preset. An index outside 0 to 3 gives the
// reset state with defringe at 0.5 and automatic tone off. Both bundles are looked up before
// anything changes, so a stack without one of them is left as it was. Worked case: look 0 with a
// mergeLevel of 2.5 sets exposure to 2.5, a level of 5.2 is held at 4.0, and look 1 leaves
// exposure alone because automatic tone decides it.
VXResult BRHDRMgr::applyDefaultLook(PCStackCtrlr* stack, int32_t index, float mergeLevel) {
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(stack->findBundle(PCModel::kBundleColorTone));
    auto* look = dynamic_cast<VXCoreStackBundleHDRLook*>(stack->findBundle(PCModel::kBundleHDRLook));
    if (!tone || !look) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    // Read before reset() and written back after it, so choosing another look cannot turn a merge
    // into an ordinary photo.
    const bool merged = tone->isHDRMerge();
    tone->reset();
    tone->setHDRMerge(merged);
    tone->rawStackItem()->setParamFloat("RAWDecodeDefringePurpleKey", 0.5f);
    tone->rawStackItem()->setParamFloat("RAWDecodeDefringeGreenKey", 0.5f);
    look->reset();
    if (index >= 0 && index < 4) {
        // For index 2 the filters receive dehaze 0.15, vibrance 0.3, compression 1.0 (from 1.5)
        // and detail 0.3.
        const LookValues& v = kLooks[index];
        // The looks' haze is the haze they leave: -0.15 takes some away,
        // which this filter's amount counts the other way round.
        tone->rawStackItem()->setParamFloat("RAWDecodeDehaze", -v.haze);
        tone->colorStackItem()->setParamFloat("ColorEnhancerVibrance", v.vibrance);
        // The HDR look's range stops at 1: the surreal looks' 1.5 is its
        // strongest compression.
        look->hdrLookStackItem()->setParamFloat("HDRLookCompression", std::min(v.compression, 1.0f));
        look->hdrLookStackItem()->setParamFloat("HDRLookDetail", v.detail);
        tone->setAutoTone(v.autoTone ? 1 : 0);
        // The merge keeps the scene's brightest light below white, so the
        // base bracket's exposure lies mergeLevel stops down: the looks
        // without automatic tone start from the base bracket's brightness
        // (the HDR look then brings the light above white back into range).
        if (!v.autoTone && mergeLevel > 0) tone->setExposure(std::min(mergeLevel, 4.0f));
    } else {
        tone->setAutoTone(0);
    }
    // Both bundles travel in one message, sent after all values are set, so listeners never see a
    // half-applied look.
    VXCoreStackChangeMsg msg(QStringLiteral("HDRDefaultLook"));
    msg.addChange(VXCoreStackChangeMsg::kChangeSettings, tone);
    msg.addChange(VXCoreStackChangeMsg::kChangeSettings, look);
    stack->sendChangeMsg(msg);
    stack->stackChanged(true);
    return 0;
}

// Runs work on a worker thread while the GUI thread shows progress, and returns only when the work
// is over. Callers may therefore capture their own locals by reference in work. The function
// handed in must not touch widgets, since it normally runs off the GUI thread.
VXResult BRHDRMgr::runWithProgress(QWidget* parent, const QString& title, bool cancelEnabled,
                                   const std::function<VXResult(const std::atomic<bool>*)>& work) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelButtonVisible(true);
    progress->setCancelEnabled(cancelEnabled);
    progress->setTitle(title);
    progress->setDelay(300);
    // Both values cross threads: the GUI timer sets cancel while the worker reads it, and the
    // worker sets result.
    std::atomic<bool> cancel{false};
    std::atomic<VXResult> result{0};
    // The progress's Cancel reaches the merge through the flag.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress->cancelled()) cancel = true;
    });
    poll.start(50);
    std::thread worker;
    // The result is stored before progress is ended, and the GUI thread reads it after the join
    // below.
    const bool started = VXThreads::tryStart(&worker, "the HDR merge", [&] {
        result = work(&cancel);
        progress->endProgress();
    });
    if (started) {
        progress->runProgressIndeterminate(title);
        progress->endProgress();
        // The worker's lambda refers to cancel, result and work in this frame, so the function
        // must not return before the thread has finished.
        worker.join();
    } else {
        // No thread to spare: the merge runs here, the window waits.
        progress->endProgress();
        result = work(&cancel);
    }
    poll.stop();
    // Progress is asked directly as well, because the flag can trail a click by one 50 ms poll. A
    // cancel takes precedence over whatever the work returned.
    if (progress->cancelled() || cancel) return kVXErrCancelled;
    return result.load();
}

VXResult BRHDRMgr::runPreviewMerge(QWidget* parent, bool cancelEnabled) {
    return runWithProgress(parent, tr("Merging"), cancelEnabled,
                           [this](const std::atomic<bool>* cancel) { return mItems->merge(false, cancel); });
}

void BRHDRMgr::releaseSharedView() {
    BRHDRDlg::releaseSharedView();
}

// Puts the result beside the base photo: /shots/IMG_1.dng gives /shots/IMG_1_HDR.vxphoto. Just the
// last extension is dropped, so a.b.dng becomes a.b_HDR.vxphoto. An empty path gives an empty
// result, which runSave refuses.
QString BRHDRMgr::savePathForBase(const QString& basePath) {
    if (basePath.isEmpty()) return {};
    const QFileInfo info(basePath);
    const QString folder = info.absolutePath();
    const QString base = VXQtPathUtils::uniqueBaseName(
        folder, info.completeBaseName() + QStringLiteral("_HDR"), {QStringLiteral("vxphoto")});
    return QDir(folder).filePath(base + QStringLiteral(".vxphoto"));
}

QString BRHDRMgr::savePath() const {
    BRHDRItem* base = mItems->baseItem();
    if (!base) base = mItems->reference();
    return base ? savePathForBase(base->path) : QString();
}

// Does the whole save on the worker: full-size merge, look stack, document, file, catalog entry.
// It uses nothing of the dialog; the look arrives as an archive. On failure outKey stays an
// invalid key.
VXResult BRHDRMgr::saveFullMerge(BRHDRItems* items, const QString& path, CFDataRef look,
                                 const std::atomic<bool>* cancel, VXExploreKey* outKey) {
    if (outKey) *outKey = VXExploreKey();
    if (!items || path.isEmpty() || !look) return VX_LOG_EVENT(kVXErrBadArgument);
    // What stood at the path before is never removed on a failure (the
    // save itself writes through a temporary file).
    const bool existed = QFileInfo::exists(path);
    // The preview-size pixels go before the full-size decodes begin, to keep the memory peak down.
    // A later preview merge has to decode the photos again.
    items->releaseWorkingImages();
    // Declared outside the lambda because the catalog step after the save uses the same document
    // and saver to write the settings.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    // The steps sit in a lambda so that each early return still passes through the cleanup below
    // it.
    VXResult result = [&]() -> VXResult {
        if (VXResult err = items->merge(true, cancel)) return err;
        // The brackets' full-size pixels are in the merge now: they go
        // before the look renders and the file is written.
        items->releaseFullImages();
        if (cancel && cancel->load()) return kVXErrCancelled;
        PCStackCtrlr* full = nullptr;
        if (VXResult err = createLookStack(items->mergedImage(), &full)) return err;
        PCStackCtrlrOwner fullOwner(full);
        // The archive was made from the preview's stack and now sets the full-size one, which
        // createLookStack has given the same two bundles.
        if (VXResult err = full->loadArchive(look)) return VX_LOG_EVENT(err);
        // The layer is scene light: its record goes with it into the file.
        VXLinearImageInfo* linear = nullptr;
        // Has to come after merge(true), because the record describes the last merge, including
        // its merge level.
        if (VXResult err = items->createLinearImageInfo(&linear)) return err;
        VXLinearImageInfoOwner linearOwner(linear);
        full->setLinearImageInfo(linear);
        if (VXResult err = doc.get()->addLayer(QStringLiteral("HDR"), full)) return VX_LOG_EVENT(err);
        // The layer keeps the merge's samples, which are sRGB; the stack
        // renders in its working space, which the save converts back.
        VXColorProfileOwner srgb;
        if (VXResult err = VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, srgb.out()))
            return VX_LOG_EVENT(err);
        doc.get()->setDocColorProfile(srgb.get());
        // The photo keeps its base photo's camera, lens, exposure and capture
        // time (as browse shows them); its pixels stand upright.
        BRHDRItem* base = items->baseItem() ? items->baseItem() : items->reference();
        // A copy is changed, not the base photo's own metadata. Orientation becomes 1 since the
        // merged pixels are already upright; keeping a value such as 6 would make viewers turn the
        // photo once more. If the copy fails, the photo is saved without this metadata.
        if (VXMetaDataRef meta = base ? base->metaData() : nullptr) {
            VXMetaDataOwner copy;
            if (VXMetaDataCreateCopy(meta, copy.out()) == kVXNoErr && copy) {
                VXMetaDataSetOrientation(copy.get(), 1);
                doc.get()->setDocMetaData(copy.get());
            }
        }
        // The last look at the cancel flag: save() is not given it, so a cancel from here on does
        // not interrupt the writing.
        if (cancel && cancel->load()) return kVXErrCancelled;
        // The layer holds the merged light; the look goes with it as the
        // photo's edit settings (below), and the composite shows it.
        return saver.get()->save(nullptr, path, doc.get(), nullptr);
    }();
    // Needed for the early exits, where the merge may have left decoded photos behind. After a
    // normal run they are already gone and this does nothing.
    items->releaseFullImages();
    if (result) {
        // Only a file this save wrote goes.
        if (!existed && QFileInfo::exists(path)) QFile::remove(path);
        return result;
    }
    // The file exists from here on, so catalog errors are logged and do not fail the save.
    VXExploreKey key;
    // Catalogued with its look, so the grid shows it and Develop opens it
    // as it was saved.
    if (VXExploreService* catalog = VXExploreService::sharedInstance(); catalog && !catalog->isShutDown()) {
        bool found = false;
        if (VXResult err = catalog->discoverPhoto(VXQtPath(path), &found)) VX_LOG_EVENT(err);
        catalog->keyFromPath(VXQtPath(path), &key);
        QString guid;
        if (key.isValid() && catalog->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty()) {
            // The ID is set before saveSettings so that the settings are written for this catalog
            // entry.
            doc.get()->setExploreGlobalID(guid);
            if (VXResult err = saver.get()->saveSettings(doc.get())) VX_LOG_EVENT(err);
        }
    }
    if (!key.isValid()) key = VXExploreKey(path, VXExploreKey::kOriginClient);
    if (outKey) *outKey = key;
    return 0;
}

void BRHDRMgr::track(const QString& feature) const {
    if (mHost) mHost->trackAnalyticsEvent(feature);
}

// Wraps runSaveTimed so that the timer is stopped on each of its ways out, failures and cancels
// included. mHost may be null, and then nothing is measured.
VXResult BRHDRMgr::runSave(QWidget* parent, const QString& path, PCStackCtrlr* look) {
    if (path.isEmpty() || !look) return VX_LOG_EVENT(kVXErrBadArgument);
    track(QString::fromLatin1(kVXAnalyticsHDRMerge));
    track(QString::asprintf(kVXAnalyticsHDRMergeCountFormat, int(mItems->includedCount())));
    if (mHost) mHost->startAnalyticsTimer(QString::fromLatin1(kVXAnalyticsHDRMergeTime));
    const VXResult result = runSaveTimed(parent, path, look);
    if (mHost) mHost->stopAnalyticsTimer(QString::fromLatin1(kVXAnalyticsHDRMergeTime));
    return result;
}

VXResult BRHDRMgr::runSaveTimed(QWidget* parent, const QString& path, PCStackCtrlr* look) {
    // The look as the preview shows it, for the full-size stack.
    CFDataRef archive = nullptr;
    // Archived here, before the worker starts, so the worker never reads the stack the dialog is
    // showing.
    if (VXResult err = look->createArchive(nullptr, archive)) return VX_LOG_EVENT(err);
    // Keeps the archive alive while the worker uses the bare pointer; runWithProgress joins the
    // worker before this goes out of scope.
    CFRef<CFDataRef> heldArchive(archive);
    VXExploreKey key;
    const VXResult result = runWithProgress(parent, tr("Saving"), true, [&](const std::atomic<bool>* cancel) {
        return saveFullMerge(mItems, path, archive, cancel, &key);
    });
    if (result) return result;
    // Set on success alone, so a failed or cancelled save leaves the earlier path and key in
    // place.
    mResultPath = path;
    mResultKey = key;
    return 0;
}

void BRHDRMgr::chooseDefaultLook(QWidget* parent) {
    if (!mScript.isEmpty()) {
        // The test route answers the chooser with its first step, or leaves
        // it without a choice.
        mScriptState.insert("chooserShown", true);
        // The first step is taken off the script when it has a "choose" entry: {"choose": 2}
        // stores look 2, while 7 is dropped without storing anything. A first step without that
        // entry stays for the dialog's own run.
        const QJsonObject first = mScript.first().toObject();
        SXSettings* s = SXSettings::sharedInstance();
        if (first.contains("choose")) {
            const int index = first.value("choose").toInt(-1);
            if (s && index >= 0 && index < 4) s->setHDRDefaultLook(index);
            mScript.removeFirst();
        }
        if (s) s->setHDRDefaultLookDlgShown(true);
        return;
    }
    BRHDRChooseDlg dlg(parent);
    // Each click is stored at once, so the choice holds however the chooser is closed.
    connect(&dlg, &BRHDRChooseDlg::lookClicked, this, [](int index) {
        if (SXSettings* s = SXSettings::sharedInstance(); s && index >= 0 && index < 4)
            s->setHDRDefaultLook(index);
    });
    SXDialogRun::exec(&dlg, dlg.windowTitle());
    if (SXSettings* s = SXSettings::sharedInstance()) s->setHDRDefaultLookDlgShown(true);
}

void BRHDRMgr::showError(QWidget* parent, VXResult code) {
    if (code == 0) return;
    // Every failure is counted, a cancel too; only a cancel shows nothing.
    track(QString::asprintf(kVXAnalyticsHDRErrorFormat, int(code)));
    if (code == kVXErrCancelled) return;
    const QString text =
        code == 1112 ? tr("These files cannot be merged.") : BRMergeFailureText(BRMergeHDRRule().merge, code);
    TessolMessageBox::warning(parent, tr("HDR Error"), text);
}

void BRHDRMgr::showTooManyPhotos(QWidget* parent) {
    TessolMessageBox::warning(
        parent, tr("Too Many Photos for HDR creation"),
        tr("The maximum number of photos for HDR creation is %1.  Please deselect some photos and try again.")
            .arg(kMaxPhotos));
}

void BRHDRMgr::showNotEnoughPhotos(QWidget* parent) {
    TessolMessageBox::warning(
        parent, tr("Not Enough Photos to Create an HDR"),
        tr("Too few valid photos were found. This can happen if we detect the photos "
           "metadata are not similar. The camera, dimensions, focal length and aperture "
           "setting need to match."));
}

VXResult BRHDRMgr::openResult(const QString&) {
    return selectResult(mResultKey);
}

VXResult BRHDRMgr::selectResult(const VXExploreKey&) {
    return 0;
}

// Checks run from cheap to costly: number of photos, shots that match, sizes, then the preview
// merge, and the dialog opens only with a merged image at hand. The save itself happens while the
// dialog is open and fills mResultKey, which is handed on at the end.
VXResult BRHDRMgr::createHdr(QWidget* parent, Completion completion) {
    BRStackMergeJobEnd jobEnd;
    mScriptState = QJsonObject();
    SXSettings* settings = SXSettings::sharedInstance();
    const int32_t ghost = settings ? settings->hdrDeghosting() : -1;
    mItems->setAlign(settings ? settings->hdrAlign() : true);
    // -1 stands for no stored choice and leaves the set's own ghost level of 2.
    if (ghost != -1) mItems->setGhostLevel(ghost);
    if (!settings || settings->hdrDefaultLook() == -1) chooseDefaultLook(parent);

    if (mPhotoKeys.size() < 2) {
        showNotEnoughPhotos(parent);
        return kVXErrCancelled;
    }
    // kMaxPhotos itself is still allowed.
    if (mPhotoKeys.size() > kMaxPhotos) {
        showTooManyPhotos(parent);
        return kVXErrCancelled;
    }
    // An error is logged but does not stop here: photos read before it stay in the set, and their
    // number decides. If the fourth of five photos cannot be read, the first three can still be
    // merged.
    if (VXResult err = mItems->load(mPhotoKeys)) VX_LOG_EVENT(err);
    if (mItems->size() < 2) {
        showNotEnoughPhotos(parent);
        return 0;
    }
    // Their sizes against what the merge needs, before any decode.
    QList<BRMergeInputPhoto> sizes;
    for (int32_t i = 0; i < mItems->size(); ++i) {
        const BRHDRItem* item = mItems->itemAt(i);
        sizes.append({item->name.isEmpty() ? QFileInfo(item->path).fileName() : item->name, item->width,
                      item->height});
    }
    if (!BRMergeCheckInputs(parent, BRMergeHDRRule(), sizes)) return kVXErrCancelled;
    VXResult result = runPreviewMerge(parent, true);
    if (result) {
        showError(parent, result);
        return result == kVXErrCancelled ? result : kVXErrCancelled;
    }
    BRHDRDlg dlg(this, parent);
    if (VXResult err = dlg.setup()) {
        showError(parent, err);
        return kVXErrCancelled;
    }
    track(QString::fromLatin1(kVXAnalyticsHDROpen));
    // The dialog is the timer's context object, so the steps cannot run once it is gone. The zero
    // delay holds them back until exec() below processes events.
    if (!mScript.isEmpty()) {
        // The test route's steps, once the dialog runs its loop.
        QTimer::singleShot(0, &dlg, [this, &dlg] {
            bool known = true;
            QJsonArray states;
            // A step may close the dialog, which ends the run; the states gathered so far are
            // still reported.
            for (const QJsonValue& step : std::as_const(mScript)) {
                if (!dlg.isVisible()) break;
                // applyAction stands first in the expression so that it still runs after an
                // unknown step; the other way round, && would skip all later ones.
                known = dlg.applyAction(step.toObject()) && known;
                states.append(dlg.state());
            }
            mScriptState.insert("states", states);
            mScriptState.insert("knownSteps", known);
            mScriptState.insert("saveResult", int(dlg.saveResult()));
            // Ends exec() when the script left the dialog open. reject() is virtual, so going
            // through QDialog still reaches an override.
            if (dlg.isVisible()) static_cast<QDialog&>(dlg).reject();
        });
        if (dlg.exec() != QDialog::Accepted) return kVXErrCancelled;
    } else if (SXDialogRun::exec(&dlg, dlg.windowTitle()) != QDialog::Accepted) {
        return kVXErrCancelled;
    }
    // A given completion replaces openResult; the two are never both called.
    if (completion)
        completion(dlg.openInPluginId(), mResultKey);
    else
        openResult(dlg.openInPluginId());
    return 0;
}
