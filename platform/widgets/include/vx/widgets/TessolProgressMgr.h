#pragma once
// The shared modal progress. The GUI thread begins it and runs it (a local
// event loop under a modal dialog) while a worker does the work and reports
// stages; the worker ends it. Stage and end calls may come from any thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>

class QEventLoop;
class QProgressBar;
class QProgressDialog;
class QWidget;

class TessolProgressMgr : public QObject {
    Q_OBJECT
public:
    static TessolProgressMgr* sharedInstance();

    // GUI thread.
    void beginProgress(QWidget* parent, int type);
    void setCancelEnabled(bool enabled);
    void setCancelButtonVisible(bool visible);
    void setTitle(const QString& title);
    QString title() const { return mTitle; }
    // How long a running progress waits before its dialog shows, in ms, so
    // that short jobs flash no dialog; beginProgress restores the progress's
    // own delay (0, at once). Until the dialog shows the run holds the
    // user's input back (it arrives once the run has ended).
    void setDelay(int milliseconds);
    int delay() const { return mDelay; }
    // Whether the current (or last) progress showed its dialog.
    bool dialogShown() const { return mShown; }
    // Runs until endProgress; returns at once when it has already ended.
    void runProgressIndeterminate(const QString& text);
    bool progressRunning() const { return mRunning.load(); }
    // Cancelled by its Cancel button, or (when it could be cancelled) by a
    // request to quit the program.
    bool cancelled() const;
    // The program is asked to quit (a termination signal): the running
    // progress, and any later one, counts as cancelled as its Cancel
    // button would make it, so its work stops at its next step and takes
    // its working files with it rather than hold the quit for its whole
    // length, even while the GUI thread is busy. A progress that cannot be
    // cancelled (a save, a shutdown) runs to its end. Async-signal-safe.
    static void noteQuitRequested() noexcept;

    // Any thread. A stage of a known number of steps shows a bar of them
    // (n of N); a stage of 0 steps shows the busy bar.
    void beginStage(int stage, const QString& text, int steps);
    // The current stage has reached a step (0 to its steps); shown in the
    // dialog and told through stageUpdated on the GUI thread.
    void updateStage(int step);
    void endProgress();

    QString currentStageText() const;
    // What the dialog's bar shows: the current stage's steps (0: busy) and
    // the step reached (GUI thread).
    int currentStageSteps() const { return mSteps; }
    int currentStageStep() const { return mStep; }

signals:
    void stageBegun(const QString& text);
    // runProgressIndeterminate has begun, before the dialog shows and the
    // loop runs: the progress is running and can be cancelled, and has not
    // ended even when its worker is already done (the end is queued for
    // the loop). What a receiver does may end the progress.
    void runStarting();
    void stageUpdated(int step);

private slots:
    void applyStage(const QString& text, int steps);
    void applyStep(int step);
    void finish();

private:
    TessolProgressMgr() = default;
    void finishGeneration(uint64_t generation);
    QPointer<QProgressDialog> mDialog;
    // The dialog's bar, set directly: the modal dialog's own setValue runs
    // the event loop, which would deliver later stages and steps inside
    // this one's.
    QPointer<QProgressBar> mBar;
    QEventLoop* mLoop = nullptr;
    QString mTitle;
    QString mStage;
    int mSteps = 0;
    int mStep = 0;
    std::atomic<bool> mCancelEnabled{true};
    std::atomic<bool> mCancelVisible{true};
    int mDelay = 0;
    bool mShown = false;
    std::atomic<uint64_t> mGeneration{0}; // one for each beginProgress
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mEnded{false};
    std::atomic<bool> mCancelled{false};
};
