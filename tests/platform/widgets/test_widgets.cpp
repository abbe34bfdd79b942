#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

#include <gtest/gtest.h>

#include <QFileOpenEvent>
#include <QThread>

#include <thread>

namespace {

TessolApplication* app() {
    static int argc = 1;
    static char name[] = "vx_widgets_tests";
    static char* argv[] = {name, nullptr};
    static TessolApplication* a = new TessolApplication(argc, argv);
    return a;
}

}  // namespace

TEST(TessolMessageBox, HeadlessRunsAreAnsweredWithoutWaiting) {
    app();
    ASSERT_TRUE(TessolDialogSeam::answersWithoutShowing());  // offscreen platform
    EXPECT_EQ(TessolMessageBox::question(nullptr, "Confirm Reset", "Sure?", QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
    EXPECT_EQ(TessolMessageBox::warning(nullptr, "Scalora", "Careful"), QMessageBox::Ok);
    EXPECT_EQ(TessolMessageBox::question(nullptr, "t", "q", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);

    QList<TessolDialogRequest> seen;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        seen << r;
        return static_cast<int>(QMessageBox::Apply);
    });
    TessolMessageBox box(nullptr);
    box.setWindowTitle("Scalora");
    box.setText("Delete Settings?");
    box.setInformativeText("info");
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::Apply | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Cancel);
    EXPECT_EQ(box.exec(), QMessageBox::Apply);
    EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Apply));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Delete Settings?");
    EXPECT_EQ(seen[0].defaultButton, QMessageBox::Cancel);
    TessolDialogSeam::setResponder({});
}

TEST(TessolApplication, FileOpenEventsBecomeFileOpenSignals) {
    TessolApplication* a = app();
    QList<QStringList> seen;
    QObject::connect(a, &TessolApplication::fileOpen, [&](const QStringList& files) { seen << files; });
    for (const char* f : {"/p/1.jpg", "/p/2.jpg"}) QCoreApplication::postEvent(a, new QFileOpenEvent(QString(f)));
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringList{"/p/1.jpg"});
    EXPECT_EQ(seen[1], QStringList{"/p/2.jpg"});
}

TEST(TessolProgressMgr, WorkerStagesAndEndReleaseTheModalRun) {
    app();
    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    QStringList stages;
    QObject::connect(p, &TessolProgressMgr::stageBegun, [&](const QString& s) { stages << s; });
    p->beginProgress(nullptr, 0);
    p->setCancelEnabled(false);
    p->setCancelButtonVisible(false);
    p->setTitle("Shutting Down");
    EXPECT_TRUE(p->progressRunning());
    std::thread worker([p] {
        p->beginStage(0, "Stopping the task manager", 0);
        QThread::msleep(20);
        p->beginStage(0, "Saving images to the disk cache", 0);
        p->endProgress();
    });
    p->runProgressIndeterminate("Shutting Down");
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->progressRunning());
    EXPECT_EQ(stages, (QStringList{"Stopping the task manager", "Saving images to the disk cache"}));

    // Ended before it ran: returns at once.
    p->beginProgress(nullptr, 0);
    p->endProgress();
    p->runProgressIndeterminate("x");
    EXPECT_FALSE(p->progressRunning());
}
