#include "vx/widgets/TessolProgressMgr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "vx/widgets/TessolApplication.h"

TessolProgressMgr* TessolProgressMgr::sharedInstance() {
    // Workers ask whether a progress runs, and may be the first to ask: the
    // manager still belongs to the GUI thread, or the end of an operation
    // (queued from its worker) would wait for a thread that never delivers
    // it and the progress would never end.
    static TessolProgressMgr* mgr = [] {
        auto* made = new TessolProgressMgr;
        if (QCoreApplication* app = QCoreApplication::instance()) made->moveToThread(app->thread());
        return made;
    }();
    return mgr;
}

void TessolProgressMgr::beginProgress(QWidget* parent, int) {
    ++mGeneration;
    mEnded = false;
    mCancelled = false;
    mCancelEnabled = true;
    mCancelVisible = true;
    mDelay = 0;
    mShown = false;
    mStage.clear();
    mSteps = 0;
    mStep = 0;
    mTitle.clear();
    delete mDialog.data();
    mDialog = new QProgressDialog(TessolApplication::dialogParent(parent));
    mDialog->setWindowModality(Qt::ApplicationModal);
    mDialog->setAutoClose(false);
    mDialog->setAutoReset(false);
    mDialog->setMinimumDuration(0);
    mBar = new QProgressBar(mDialog);
    mDialog->setBar(mBar);
    mRunning = true;
}

void TessolProgressMgr::setCancelEnabled(bool enabled) {
    mCancelEnabled = enabled;
    if (mDialog && !enabled) {
        // A dialog without a cancel button cannot be cancelled by Escape either.
        mDialog->setCancelButton(nullptr);
    }
}

void TessolProgressMgr::setCancelButtonVisible(bool visible) {
    mCancelVisible = visible;
    if (mDialog && !visible) mDialog->setCancelButton(nullptr);
}

void TessolProgressMgr::setTitle(const QString& title) {
    mTitle = title;
    if (mDialog) mDialog->setWindowTitle(title);
}

void TessolProgressMgr::setDelay(int milliseconds) {
    mDelay = milliseconds < 0 ? 0 : milliseconds;
}

void TessolProgressMgr::runProgressIndeterminate(const QString& text) {
    if (!mDialog || mEnded) {
        mRunning = false;
        return;
    }
    mDialog->setLabelText(text);
    // Busy until a stage says how many steps it has.
    mDialog->setRange(0, mSteps);
    if (mSteps > 0 && mBar) mBar->setValue(mStep);
    if (mCancelEnabled && mCancelVisible)
        connect(mDialog, &QProgressDialog::canceled, this, [this] { mCancelled = true; });
    emit runStarting();
    QPointer<QProgressDialog> dialog = mDialog;
    auto show = [this, dialog] {
        if (!dialog || mEnded) return;
        dialog->show();
        mShown = true;
        // The run now takes the user's input (below).
        if (mLoop) mLoop->quit();
    };
    if (mDelay > 0)
        QTimer::singleShot(mDelay, this, show);
    else
        show();
    QEventLoop loop;
    mLoop = &loop;
    // Until the dialog shows nothing modal stands over the windows, so the
    // user's input waits for the end of the run (a click would otherwise
    // start other work inside it). The shown dialog is application-modal,
    // so input reaches only it: its Cancel button must be pressable while
    // the work runs.
    if (!mEnded && !mShown) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!mEnded) loop.exec();
    mLoop = nullptr;
}

namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> gQuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

void TessolProgressMgr::noteQuitRequested() noexcept {
    gQuitRequested.store(true, std::memory_order_relaxed);
}

bool TessolProgressMgr::cancelled() const {
    if (mCancelled.load()) return true;
    return gQuitRequested.load(std::memory_order_relaxed) && mCancelEnabled.load() && mCancelVisible.load();
}

void TessolProgressMgr::beginStage(int, const QString& text, int steps) {
    QMetaObject::invokeMethod(this, "applyStage", Qt::QueuedConnection, Q_ARG(QString, text),
                              Q_ARG(int, std::max(0, steps)));
}

void TessolProgressMgr::updateStage(int step) {
    QMetaObject::invokeMethod(this, "applyStep", Qt::QueuedConnection, Q_ARG(int, step));
}

void TessolProgressMgr::endProgress() {
    // The end belongs to the progress running when it was asked for: a
    // worker's end still queued when the next progress has begun (its
    // caller ended that progress itself, then began another) must not end
    // the new one, which would run on with no progress, no Cancel and no
    // way to stop it.
    const uint64_t generation = mGeneration.load();
    if (QThread::currentThread() == thread())
        finishGeneration(generation);
    else
        QMetaObject::invokeMethod(
            this, [this, generation] { finishGeneration(generation); }, Qt::QueuedConnection);
}

void TessolProgressMgr::finishGeneration(uint64_t generation) {
    if (generation == mGeneration.load()) finish();
}

QString TessolProgressMgr::currentStageText() const {
    return mStage;
}

void TessolProgressMgr::applyStage(const QString& text, int steps) {
    mStage = text;
    mSteps = steps;
    mStep = 0;
    if (mDialog) {
        mDialog->setLabelText(text);
        mDialog->setRange(0, steps);
        if (mBar) mBar->setValue(0);
    }
    emit stageBegun(text);
}

void TessolProgressMgr::applyStep(int step) {
    mStep = mSteps > 0 ? std::clamp(step, 0, mSteps) : step;
    if (mBar && mSteps > 0) mBar->setValue(mStep);
    emit stageUpdated(step);
}

void TessolProgressMgr::finish() {
    mEnded = true;
    if (mLoop) mLoop->quit();
    if (mDialog) {
        mDialog->hide();
        // A short run hides its dialog before the window system has mapped
        // it. A modal window asks for the keyboard as it is shown; the
        // toolkit keeps that request until the window's map notice arrives,
        // which is still queued and then comes for a window no longer on
        // the screen: the request fails there (X: BadMatch on
        // SetInputFocus). The dialog is thrown away now, so its native
        // window goes at once, and the notice finds nothing to focus.
        if (QWindow* window = mDialog->windowHandle()) window->destroy();
        // Until its deferred deletion the hidden dialog may still be the
        // active window, which dialogs opened next take as their parent.
        if (QApplication::activeWindow() == mDialog) {
            QWidget* back = mDialog->parentWidget() ? mDialog->parentWidget()->window() : nullptr;
            QApplication::setActiveWindow(back && back->isVisible() ? back : nullptr);
        }
        mDialog->deleteLater();
        mDialog = nullptr;
    }
    mRunning = false;
}

#include "vx/widgets/moc_TessolProgressMgr.cpp"
