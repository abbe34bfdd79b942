// The footer's background-job progress: what it shows for the manager's
// jobs, and its stop button cancelling the job shown and no other.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QToolButton>

#include <atomic>

#include "sxbackgroundmgrprogresswidget.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Runs until cancelled (or 20 s), reporting a little progress.
class SlowJob : public VXBackgroundTask {
public:
    SlowJob(const QString& title, std::atomic<int>* ended) : VXBackgroundTask(title), mEnded(ended) {}
    VXResult run() override {
        reportProgress(0.4);
        QElapsedTimer t;
        t.start();
        while (!isCancelled() && t.elapsed() < 20000)
            QThread::msleep(2);
        return isCancelled() ? kVXErrCancelled : kVXNoErr;
    }
    void finished(VXResult r) override {
        result = r;
        ++*mEnded;
    }
    VXResult result = kVXErrUnknown;

private:
    std::atomic<int>* mEnded;
};

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(BackgroundProgress, TheStopButtonCancelsTheJobShownAndTheOtherRunsOn) {
    TessolBackgroundProgressWidget area;
    area.setVisible(false);
    auto* tasks = new VXBackgroundTaskMgr();
    tasks->setThreads(2);
    ASSERT_EQ(tasks->initialize(), kVXNoErr);
    auto* progress = new SXBackgroundMgrProgressWidget(&area);
    tasks->setProggressWidget(progress);
    auto* stop = area.findChild<QToolButton*>(QStringLiteral("mBackgroundStop"));
    ASSERT_NE(stop, nullptr);

    std::atomic<int> ended{0};
    auto* import = new SlowJob(QStringLiteral("Import CARD"), &ended);
    import->AddRef();
    const int32_t client = tasks->makeClientID();
    ASSERT_EQ(tasks->addTask(client, import), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return progress->shownText() == QStringLiteral("Import CARD – 40%"); }))
        << progress->shownText().toStdString();
    auto* publish = new SlowJob(QStringLiteral("Publish to SmugMug"), &ended);
    publish->AddRef();
    ASSERT_EQ(tasks->addTask(client, publish), kVXNoErr);
    ASSERT_TRUE(
        waitFor([&] { return progress->shownText().startsWith(QStringLiteral("Publish to SmugMug")); }));
    EXPECT_FALSE(area.isHidden());
    EXPECT_TRUE(stop->isVisibleTo(&area));
    EXPECT_TRUE(stop->isEnabled());

    // The job shown (the one started last) stops; the import goes on.
    stop->click();
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish to SmugMug – Stopping… (2 jobs)"));
    EXPECT_FALSE(stop->isVisibleTo(&area)); // asked once
    ASSERT_TRUE(waitFor([&] { return ended.load() == 1; }));
    EXPECT_EQ(publish->result, kVXErrCancelled);
    EXPECT_FALSE(import->isCancelled());
    EXPECT_EQ(progress->shownText(), QStringLiteral("Import CARD – 40%"));
    EXPECT_TRUE(stop->isVisibleTo(&area));

    stop->click();
    ASSERT_TRUE(waitFor([&] { return ended.load() == 2; }));
    EXPECT_EQ(import->result, kVXErrCancelled);
    EXPECT_EQ(progress->shownText(), QString());
    EXPECT_TRUE(area.isHidden());

    // Without a manager (let go at shutdown) the button does nothing.
    tasks->setProggressWidget(nullptr);
    progress->taskStarted(99, QStringLiteral("Export"));
    EXPECT_FALSE(stop->isVisibleTo(&area));
    progress->onCancel();
    EXPECT_EQ(progress->shownText(), QStringLiteral("Export – 0%"));
    progress->Release();

    import->Release();
    publish->Release();
    tasks->shutdown();
    tasks->Release();
}
