#pragma once
// Clears a grid's outstanding preview jobs under the shared modal progress
// and waits (bounded) for the preview service to drop them.
//
// Built and run with runWithProgress on the GUI thread; run() polls on its
// own thread.

#include <QThread>

#include <cstdint>

class QWidget;
class VXPreviewSvc;

class BRCancelPreviewsThread : public QThread {
    Q_OBJECT
public:
    static constexpr int32_t kBoundMs = 30000;
    static constexpr int32_t kPollMs = 250;
    static constexpr int32_t kClearEveryPolls = 20;

    // previews: null takes the shared service when the thread runs.
    BRCancelPreviewsThread(int32_t clientID, QWidget* parentWidget, VXPreviewSvc* previews = nullptr);
    ~BRCancelPreviewsThread() override;

    int32_t clientID() const { return mClientID; }
    QWidget* parentWidget() const { return mParentWidget; }
    // Tests shorten the bound and the poll period.
    void setTiming(int32_t boundMs, int32_t pollMs);

    // Runs the thread under the shared modal progress and returns when it
    // has ended.
    static void runWithProgress(BRCancelPreviewsThread* thread);

protected:
    void run() override;

private:
    int32_t mClientID;
    QWidget* mParentWidget;
    VXPreviewSvc* mPreviews = nullptr;
    int32_t mBoundMs = kBoundMs;
    int32_t mPollMs = kPollMs;
};
