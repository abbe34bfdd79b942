// The footer's background-job progress: what it shows for the manager's
// jobs, and its stop button cancelling the job shown and no other.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <memory>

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

    // A task telling steps shows them counted; a share again shows per cent.
    progress->taskStarted(98, QStringLiteral("Publish to Flickr"));
    progress->taskSteps(98, 3, 10);
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish to Flickr – 3 of 10 Done"));
    progress->taskSteps(98, 12, 10);
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish to Flickr – 10 of 10 Done"));
    progress->taskProgress(98, 0.5);
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish to Flickr – 50%"));
    progress->taskFinished(98, kVXNoErr);
    progress->taskFinished(98, kVXNoErr); // twice: nothing more
    EXPECT_EQ(progress->shownText(), QString());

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

// Jobs known by name, told from a worker thread: the area stays while one
// is left, counts the steps when no text is given, ignores names it never
// started (the count never goes below nothing), and its stop button cancels
// the manager's task of the name shown.
TEST(BackgroundProgress, NamedJobsFromAWorkerThreadCountTheirStepsAndStop) {
    TessolBackgroundProgressWidget area;
    area.setVisible(false);
    auto* tasks = new VXBackgroundTaskMgr();
    ASSERT_EQ(tasks->initialize(), kVXNoErr);
    auto* progress = new SXBackgroundMgrProgressWidget(&area);
    tasks->setProggressWidget(progress);
    auto* stop = area.findChild<QToolButton*>(QStringLiteral("mBackgroundStop"));
    ASSERT_NE(stop, nullptr);

    const auto fromWorker = [](const std::function<void()>& call) {
        std::unique_ptr<QThread> thread(QThread::create(call));
        thread->start();
        thread->wait();
    };
    fromWorker([&] {
        progress->removeJob(QStringLiteral("Never started"));
        progress->addJob(QStringLiteral("Geotag"), 10, true);
        progress->addJob(QStringLiteral("Import CARD"), 4, false);
        progress->progressUpdate(QStringLiteral("Import CARD"), 1, 4, QStringLiteral("Copying"));
    });
    // Reports are queued to the widget's thread: nothing before its events run.
    EXPECT_EQ(progress->jobCount(), 0);
    ASSERT_TRUE(waitFor([&] { return progress->jobCount() == 2; }));
    EXPECT_EQ(progress->shownText(), QStringLiteral("Import CARD – Copying (2 jobs)"));
    EXPECT_FALSE(area.isHidden());
    EXPECT_FALSE(stop->isVisibleTo(&area)); // not cancelable

    fromWorker([&] {
        progress->removeJob(QStringLiteral("Import CARD"));
        progress->removeJob(QStringLiteral("Import CARD")); // twice
        progress->progressUpdate(QStringLiteral("Geotag"), 3, 10, QString());
    });
    ASSERT_TRUE(waitFor([&] { return progress->shownText() == QStringLiteral("Geotag – 3 of 10 Done"); }))
        << progress->shownText().toStdString();
    EXPECT_EQ(progress->jobCount(), 1);
    EXPECT_FALSE(area.isHidden());
    EXPECT_TRUE(stop->isVisibleTo(&area));

    // The stop button reaches the manager's task of that name.
    std::atomic<int> ended{0};
    auto* geotag = new SlowJob(QStringLiteral("Geotag"), &ended);
    geotag->AddRef();
    ASSERT_EQ(tasks->addTask(tasks->makeClientID(), geotag), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return progress->jobCount() == 2; }));
    progress->onRemoveJob(QStringLiteral("Geotag"));
    // The task's own entry is shown now; cancel the named one by its name.
    EXPECT_TRUE(tasks->cancelJob(QStringLiteral("Geotag")));
    EXPECT_FALSE(tasks->cancelJob(QStringLiteral("Nothing")));
    ASSERT_TRUE(waitFor([&] { return ended.load() == 1; }));
    EXPECT_EQ(geotag->result, kVXErrCancelled);

    // A named job with no task of its name: the button asks and nothing stops.
    progress->onAddJob(QStringLiteral("Publish"), 2, true);
    ASSERT_TRUE(waitFor([&] { return progress->jobCount() == 1; }));
    stop->click();
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish"));
    // With a task of that name running, the button stops it.
    auto* publish = new SlowJob(QStringLiteral("Publish"), &ended);
    publish->AddRef();
    ASSERT_EQ(tasks->addTask(tasks->makeClientID(), publish), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return progress->jobCount() == 2; }));
    progress->onRemoveJob(QStringLiteral("Publish"));
    progress->onAddJob(QStringLiteral("Publish"), 2, true); // shown last again
    stop->click();
    EXPECT_EQ(progress->shownText(), QStringLiteral("Publish – Stopping… (2 jobs)"));
    ASSERT_TRUE(waitFor([&] { return ended.load() == 2; }));
    EXPECT_EQ(publish->result, kVXErrCancelled);
    EXPECT_EQ(progress->jobCount(), 1);
    progress->onRemoveJob(QStringLiteral("Publish"));
    EXPECT_EQ(progress->shownText(), QString());
    EXPECT_TRUE(area.isHidden());
    publish->Release();

    geotag->Release();
    tasks->shutdown();
    tasks->Release();
}
