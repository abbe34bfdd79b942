/*
 * Runs one focus stack from start to end on the calling thread, handing decoding, alignment and
 * fusion to a threaded progress command. createFocusStack first filters the selection, then loads
 * a preview, runs the dialog and finally hands the result to browse. merge has to run while that
 * dialog is up, because it works on the same photo set and leaves the saved key that
 * createFocusStack selects and opens after the dialog is accepted. The photo set is replaced at
 * the start of a run, so pointers from items() do not outlive the next one.
 */
#include "brfocusstackmgr.h"

#include "brfocusstackstackctrlr.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <QTimer>

#include "brfocusstackdlg.h"
#include "brfocusstackitems.h"
#include "brmergeinputs.h"
#include "brstackmergeio.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/core/VXProgress.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Success and cancel show no box, so callers can pass any code without testing it first.
void showError(QWidget* parent, VXResult code) {
    if (!code || code == kVXErrCancelled) return;
    TessolMessageBox box(TessolApplication::dialogParent(parent));
    box.setWindowTitle(QObject::tr("Focus Stack Error"));
    box.setText(BRMergeFailureText(BRMergeFocusStackRule().merge, code));
    box.setIcon(QMessageBox::Warning);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

BRFocusStackMgr::BRFocusStackMgr(QObject* parent)
    : QObject(parent), mItems(std::make_unique<BRFocusStackItems>()) {}

// Defined here because the header only forward-declares BRFocusStackItems, and unique_ptr needs
// the complete type to delete it.
BRFocusStackMgr::~BRFocusStackMgr() = default;

void BRFocusStackMgr::track(const QString& feature) const {
    if (mBrowse.host) mBrowse.host->trackAnalyticsEvent(feature);
}

void BRFocusStackMgr::setPhotoKeys(const QList<VXExploreKey>& keys, const VXExploreKey& current) {
    mKeys = keys;
    mCurrent = current;
}

void BRFocusStackMgr::releaseSharedResources() {
    BRFocusStackDlg::releaseSharedView();
}

void BRFocusStackMgr::showNotEnough(QWidget* parent) {
    TessolMessageBox box(TessolApplication::dialogParent(parent));
    box.setWindowTitle(tr("Not Enough Photos to Create a Focus Stack"));
    box.setText(tr("Not Enough Photos to Create a Focus Stack"));
    box.setInformativeText(tr("Too few valid photos were found. This can happen if we detect the photo's "
                              "metadata is not similar. The type, orientation, and dimensions settings need "
                              "to match."));
    box.addButton(QMessageBox::Ok);
    box.exec();
}

// The three steps depend on each other: alignment reads the proxies, and the edit stack is built
// over the reference proxy. The first failure ends the chain and becomes the result. The lambda
// holds a plain pointer, so mItems must not be replaced while the command runs.
VXResult BRFocusStackMgr::loadPreview(QWidget* parent) {
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    BRFocusStackItems* items = mItems.get();
    return command.execute(
        tr("Focus Stack"), false,
        [items](TessolProgressMgr* mgr) -> VXResult {
            BRStackMergeProgress bridge(mgr, "BRFocusStackMgr");
            if (VXResult err = items->loadImages(false, bridge.progress())) return err;
            if (VXResult err = items->alignImages(bridge.progress())) return err;
            // The edit stack that renders the dialog's preview.
            return items->createStackCtrlr();
        },
        parent);
}

VXResult BRFocusStackMgr::createFocusStack(QWidget* parent) {
    BRStackMergeJobEnd jobEnd;
    if (mKeys.size() < kMinPhotos) {
        showNotEnough(parent);
        return kVXNoErr;
    }
    // The limit applies to the raw selection, before unlike photos are dropped: 16 selected photos
    // are refused even if only 10 of them share a kind.
    if (mKeys.size() > kMaxPhotos) {
        TessolMessageBox box(TessolApplication::dialogParent(parent));
        box.setWindowTitle(tr("Too Many Photos for Focus Stack creation"));
        box.setText(tr("Too Many Photos for Focus Stack creation"));
        box.setInformativeText(
            tr("The maximum number of photos for Focus Stack creation is %1.  Please deselect "
               "some photos and try again.")
                .arg(kMaxPhotos));
        box.addButton(QMessageBox::Ok);
        box.exec();
        return kVXNoErr;
    }
    // The node classes must be registered before loadPreview builds the edit stack from them.
    if (VXResult err = BRFocusStackStackCtrlr::registerFocusStackBundle()) {
        showError(parent, err);
        return err;
    }
    mItems = std::make_unique<BRFocusStackItems>();
    mItems->setAlignEnabled(true);
    // setPhotos succeeds even when too few photos remain, so the count is tested as well. With one
    // raw photo and one JPEG selected, the earlier size test passes but only one photo is kept,
    // and the run ends here.
    if (mItems->setPhotos(mCurrent, mKeys) != kVXNoErr || mItems->count() < kMinPhotos) {
        showNotEnough(parent);
        return kVXNoErr;
    }
    // Their sizes against what the stack needs, before any decode.
    QList<BRMergeInputPhoto> sizes;
    for (int32_t i = 0; i < mItems->count(); ++i) {
        const BRStackMergePhoto& p = mItems->item(i).photo;
        sizes.append({p.name.isEmpty() ? QFileInfo(p.path).fileName() : p.name, p.width, p.height});
    }
    if (!BRMergeCheckInputs(parent, BRMergeFocusStackRule(), sizes)) return kVXErrCancelled;
    // A cancel is tracked with its code like a failure, but it is neither logged nor shown.
    if (VXResult err = loadPreview(parent)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        track(QString::asprintf(kVXAnalyticsFocusStackErrorFormat, int(err)));
        showError(parent, err);
        return err;
    }
    if (mScript.isEmpty() && TessolDialogSeam::usesValueResponder()) {
        // A run without a screen (the functional tests) answers the dialog
        // through the seam: the steps to take, or a refusal.
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("focus-stack");
        request.title = tr("Focus Stacking");
        request.text = tr("%n photos", nullptr, int(mItems->count()));
        QVariant value;
        if (!TessolDialogSeam::askValue(request, &value)) return kVXErrCancelled;
        // Text that is not a JSON array parses to an empty array, which the next line treats as a
        // refusal.
        mScript = QJsonDocument::fromJson(value.toString().toUtf8()).array();
        if (mScript.isEmpty()) return kVXErrCancelled;
    }
    BRFocusStackDlg dialog(this, TessolApplication::dialogParent(parent));
    dialog.showFocusWarning(!mItems->allHaveFocusDistance());
    // The timer is queued before exec, so its steps run inside the dialog's own event loop. With
    // the dialog as context object, the call is dropped if the dialog is destroyed first.
    if (!mScript.isEmpty()) {
        // The test route's steps, once the dialog runs its loop.
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            bool known = true;
            for (const QJsonValue& step : mScript) {
                // A step may close the dialog; the steps after it are then skipped.
                if (!dialog.isVisible()) break;
                // applyAction stands left of &&, so a step still runs after an unknown one. If
                // step 1 is unknown and step 2 known, both are applied and the flag ends false.
                known = dialog.applyAction(step.toObject()) && known;
            }
            mScriptState = dialog.state();
            mScriptState.insert("knownSteps", known);
            mScriptState.insert("saveResult", int(dialog.saveResult()));
            // Without this, exec would keep waiting for a user in a scripted run.
            if (dialog.isVisible()) dialog.reject();
        });
    }
    track(QString::fromLatin1(kVXAnalyticsFocusStackOpen));
    const int accepted = dialog.exec();
    // Still empty when no script ran; the state then lacks the knownSteps and saveResult entries.
    if (mScriptState.isEmpty()) mScriptState = dialog.state();
    mItems->releaseFullImages();
    // A failed save leaves the dialog open, so its code is reported if the user then closes the
    // dialog; with no such code, closing counts as a cancel.
    if (accepted != QDialog::Accepted) return dialog.saveResult() ? dialog.saveResult() : kVXErrCancelled;
    if (mBrowse.refreshGrid) mBrowse.refreshGrid();
    if (mBrowse.selectKey && mSavedKey.isValid()) mBrowse.selectKey(mSavedKey);
    // The photo is already saved by now, so a failure to open it is only logged and the run still
    // succeeds.
    if (VXResult err = BRStackMergeIO::openInModule(dialog.openInPluginId(), mSavedKey)) VX_LOG_EVENT(err);
    return kVXNoErr;
}

QString BRFocusStackMgr::outputPath() const {
    if (!mItems || mItems->count() == 0) return QString();
    const BRStackMergePhoto& ref = mItems->item(mItems->referenceIndex()).photo;
    const QFileInfo info(ref.path);
    // Only the last suffix is dropped: "a.b.nef" gives the base "a.b" and so a name starting
    // "a.b_Focus". An empty path, returned when there are no photos, is refused by merge.
    return BRStackMergeIO::uniqueResultPath(info.absolutePath(), info.completeBaseName(),
                                            QStringLiteral("_Focus"));
}

VXResult BRFocusStackMgr::merge(QWidget* dialog, bool layered, const QString& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    // Checked before the full-size load, so an unwritable folder does not cost the user a whole
    // fusion.
    if (!BRStackMergeIO::folderWritable(QFileInfo(path).absolutePath()))
        return VX_LOG_EVENT(kVXErrPermissionDenied);
    BRFocusStackItems* items = mItems.get();
    track(QString::fromLatin1(kVXAnalyticsFocusStackMerge));
    track(QString::asprintf(kVXAnalyticsFocusStackMergeCountFormat, int(items->activeCount())));
    if (mBrowse.host) mBrowse.host->startAnalyticsTimer(QString::fromLatin1(kVXAnalyticsFocusStackMergeTime));
    // Declared outside the lambda, which fills it by reference, so the document lives on until it
    // is written below.
    VXDocOwner doc;
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    VXResult result = command.execute(
        tr("Focus Stack"), false,
        [items, layered, &doc](TessolProgressMgr* mgr) -> VXResult {
            BRStackMergeProgress bridge(mgr, "BRFocusStackMgr");
            if (VXResult err = items->loadImages(true, bridge.progress())) return err;
            return items->createMergedDocument(layered, doc.out(), bridge.progress());
        },
        dialog);
    // Runs on success, failure and cancel alike, because the dialog can stay open with the set
    // alive; another save loads the pixels again.
    items->releaseFullImages();
    // Stopped before the result is examined, so the early return below cannot leave the timer
    // running.
    if (mBrowse.host) mBrowse.host->stopAnalyticsTimer(QString::fromLatin1(kVXAnalyticsFocusStackMergeTime));
    if (result) {
        if (result != kVXErrCancelled) VX_LOG_EVENT(result);
        track(QString::asprintf(kVXAnalyticsFocusStackErrorFormat, int(result)));
        return result;
    }
    VXExploreKey key;
    // The saved path and key change only after a successful write, so a failed save leaves the
    // earlier values in place.
    if (VXResult err = BRStackMergeIO::saveLayeredPhoto(path, doc, &key)) return err;
    mSavedPath = path;
    mSavedKey = key;
    return kVXNoErr;
}
