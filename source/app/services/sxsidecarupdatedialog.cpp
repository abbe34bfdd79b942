/*
 * Decides what happens to a photo whose sidecar and local settings differ, asking the user only
 * when no setting or stored answer settles it. askSidecarConflict finds the installed object and
 * hands over to ask, which goes through the setting, the folder, the stored choice and the waits
 * in that order. The question then reaches runQuestion directly on the GUI thread, or through the
 * runDialog signal and onRunDialog from a worker. Answers travel back through a Params object on
 * the asking thread's stack.
 */
#include "sxsidecarupdatedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>

#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Guards the pointer gDialog only; it is not held while a question is being asked.
QMutex gDialogLock;
SXSidecarUpdateDialog* gDialog = nullptr;
// Questions put on the GUI thread itself run one at a time.
QMutex gQuestionLock;

// Without an application object the answer is false.
bool onGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The four hooks set here are called without a test, so they must never be empty. The folder and
// choice hooks are left empty and are tested before use.
SXSidecarUpdateDialog::Hooks defaultHooks() {
    SXSidecarUpdateDialog::Hooks h;
    h.alwaysUpdateFromSidecar = [] {
        return SXSettings::sharedInstance()->alwaysUpdatePhotoSettingsFromSidecar();
    };
    h.interfaceBusy = [] {
        return QApplication::activeModalWidget() != nullptr ||
               TessolProgressMgr::sharedInstance()->progressRunning();
    };
    h.browseModuleCurrent = [] {
        return SXPluginMgr::isBrowseOrBrowseLightPlugin(SXPluginMgr::instance()->currentPlugin());
    };
    h.greetingRunning = [] { return false; };
    return h;
}

} // namespace

// The slot runs on the thread this object lives in, so it must be created on the GUI thread.
// Emitting runDialog from that same thread would deadlock on the blocking connection, which is why
// ask calls runQuestion directly there.
SXSidecarUpdateDialog::SXSidecarUpdateDialog(QObject* parent) : QObject(parent), mHooks(defaultHooks()) {
    setObjectName(QStringLiteral("SXSidecarUpdateDialog"));
    connect(this, &SXSidecarUpdateDialog::runDialog, this, &SXSidecarUpdateDialog::onRunDialog,
            Qt::BlockingQueuedConnection);
}

SXSidecarUpdateDialog::~SXSidecarUpdateDialog() {
    QMutexLocker lock(&gDialogLock);
    // Only the installed object clears the pointer; if another has been installed since, that one
    // stays in use.
    if (gDialog == this) gDialog = nullptr;
}

void SXSidecarUpdateDialog::install() {
    QMutexLocker lock(&gDialogLock);
    gDialog = this;
}

SXSidecarUpdateDialog* SXSidecarUpdateDialog::instance() {
    QMutexLocker lock(&gDialogLock);
    return gDialog;
}

// ask reads the hooks without a lock, so they belong in place before workers start asking.
void SXSidecarUpdateDialog::setHooks(const Hooks& hooks) {
    const Hooks d = defaultHooks();
    mHooks = hooks;
    if (!mHooks.alwaysUpdateFromSidecar) mHooks.alwaysUpdateFromSidecar = d.alwaysUpdateFromSidecar;
    if (!mHooks.interfaceBusy) mHooks.interfaceBusy = d.interfaceBusy;
    if (!mHooks.browseModuleCurrent) mHooks.browseModuleCurrent = d.browseModuleCurrent;
    if (!mHooks.greetingRunning) mHooks.greetingRunning = d.greetingRunning;
}

bool SXSidecarUpdateDialog::askSidecarConflict(const QString& photoPath, bool* useLocal,
                                               bool* updateFromSidecar) {
    bool local = false, sidecar = false;
    if (!useLocal) useLocal = &local;
    if (!updateFromSidecar) updateFromSidecar = &sidecar;
    SXSidecarUpdateDialog* dialog = instance();
    // With no dialog installed only the setting can decide; otherwise the flags stay as the caller
    // passed them and the caller goes on.
    if (!dialog) {
        if (SXSettings::sharedInstance()->alwaysUpdatePhotoSettingsFromSidecar()) *updateFromSidecar = true;
        return true;
    }
    return dialog->ask(photoPath, useLocal, updateFromSidecar);
}

// Some paths return true without writing the flags, so callers should pass them in as false.
bool SXSidecarUpdateDialog::ask(const QString& photoPath, bool* useLocal, bool* updateFromSidecar) {
    if (mHooks.alwaysUpdateFromSidecar()) {
        *updateFromSidecar = true;
        return true;
    }
    const VXQtPath path(photoPath);
    const QString name = path.baseName();
    const bool gui = onGuiThread();
    QElapsedTimer clock;
    // Started before the folder lookup, so the lookup and both waits share one limit: after a
    // lookup of 70 ms, 30 ms are left for waiting.
    clock.start();

    // The stored choice is only consulted when this hook is set, since it is read inside this
    // block.
    if (mHooks.folderKey) {
        VXExploreKey folder;
        const VXResult err = mHooks.folderKey(path.pathOnly().toString(), &folder);
        // A folder that cannot be resolved does not hold up the caller: it goes on with the flags
        // untouched. A cancelled lookup is not logged as an error.
        if (err) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return true;
        }
        if (folder.isValid() && mHooks.isFolderInView && !mHooks.isFolderInView(folder)) return false;
        if (mHooks.sidecarChoice) {
            mHooks.sidecarChoice(useLocal, updateFromSidecar);
            // Both flags false means that no choice is stored, and the question is still to be
            // put.
            if (*useLocal || *updateFromSidecar) return true;
        }
        mFolderKey = folder;
    }

    // The interface may be busy with a modal window or the shared progress:
    // wait a little, yielding, then give up (the caller may ask later).
    while (mHooks.interfaceBusy()) {
        if (clock.elapsed() >= kWaitMS) return false;
        QThread::yieldCurrentThread();
    }
    // A start-up greeting of the browse module may still be on screen: wait
    // while it runs, not after it has ended.
    if (mHooks.browseModuleCurrent()) {
        while (mHooks.greetingRunning()) {
            if (clock.elapsed() >= kWaitMS) return false;
            QThread::yieldCurrentThread();
        }
    }

    // May live on the stack although another thread fills it: the blocking connection keeps this
    // function waiting until the slot has returned.
    Params params;
    params.name = name;
    if (gui) {
        // QMutex is not recursive. A call nested in the open box's event loop must be turned away
        // by interfaceBusy above, as the default hook does for a modal window; reaching this lock
        // again would hang the thread.
        QMutexLocker lock(&gQuestionLock);
        params.result = runQuestion(name, &params.useLocal, &params.updateFromSidecar, &params.applyToAll);
    } else {
        emit runDialog(&params);
    }
    *useLocal = params.useLocal;
    *updateFromSidecar = params.updateFromSidecar;
    return true;
}

void SXSidecarUpdateDialog::onRunDialog(Params* params) {
    if (!params) return;
    params->result =
        runQuestion(params->name, &params->useLocal, &params->updateFromSidecar, &params->applyToAll);
}

bool SXSidecarUpdateDialog::runQuestion(const QString& name, bool* useLocal, bool* updateFromSidecar,
                                        bool* applyToAll) {
    // Tested again because the setting may have been switched on since ask looked, for instance
    // while a worker's request was queued.
    if (mHooks.alwaysUpdateFromSidecar()) {
        *updateFromSidecar = true;
        return false;
    }
    QWidget* parent = TessolApplication::dialogParent();
    TessolMessageBox box(parent);
    box.setWindowTitle(name);
    box.setText(tr("Update %1").arg(name));
    box.setStandardButtons(QMessageBox::NoButton);
    box.setInformativeText(
        tr("Changes to this photos's metadata or settings have been detected in its sidecar file. Do you "
           "want to "
           "use the settings from the sidecar or update the sidecar file to match the local settings?"));
    // Both buttons have the accept role, so the role cannot tell them apart; the clicked button is
    // compared instead.
    QPushButton* fromSidecar = box.addButton(tr("Update from Sidecar"), QMessageBox::AcceptRole);
    QPushButton* local = box.addButton(tr("Use Local Settings"), QMessageBox::AcceptRole);
    auto* all = new QCheckBox(tr("Apply to All"));
    all->setObjectName(QStringLiteral("mApplyToAll"));
    all->setChecked(false);
    // The box takes ownership of the check box, so its state has to be read before box goes out of
    // scope.
    box.setCheckBox(all);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    *useLocal = clicked == local;
    *updateFromSidecar = clicked == fromSidecar;
    *applyToAll = all->isChecked();
    // Without "Apply to All" the stored choice is reset to false and false, which ask reads as no
    // choice, so the next photo is asked about again.
    if (mHooks.setSidecarChoice) {
        if (*applyToAll)
            mHooks.setSidecarChoice(*useLocal, *updateFromSidecar);
        else
            mHooks.setSidecarChoice(false, false);
    }
    return false;
}

#include "moc_sxsidecarupdatedialog.cpp"
