#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolAuthorizeDlg.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/VXTheme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QFileOpenEvent>
#include <QThread>
#include <QWindow>

#include <memory>
#include <thread>

namespace {

TessolApplication* app() {
    static int argc = 1;
    static char name[] = "vx_widgets_tests";
    static char* argv[] = {name, nullptr};
    static TessolApplication* a = new TessolApplication(argc, argv);
    return a;
}

} // namespace

TEST(TessolMessageBox, HeadlessRunsAreAnsweredWithoutWaiting) {
    app();
    ASSERT_TRUE(TessolDialogSeam::answersWithoutShowing()); // offscreen platform
    EXPECT_EQ(
        TessolMessageBox::question(nullptr, "Confirm Reset", "Sure?", QMessageBox::Ok | QMessageBox::Cancel),
        QMessageBox::Cancel);
    EXPECT_EQ(TessolMessageBox::warning(nullptr, "Scalora", "Careful"), QMessageBox::Ok);
    EXPECT_EQ(
        TessolMessageBox::question(nullptr, "t", "q", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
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

TEST(TessolMessageBox, ButtonsMadeFromTextsAreAnsweredAndReportedAsClicked) {
    app();
    auto makeBox = [](TessolMessageBox& box) {
        box.setWindowTitle("Save Error");
        box.setText("could not be saved");
        QList<QAbstractButton*> made;
        made.append(box.addButton("Retry", QMessageBox::AcceptRole));
        made.append(box.addButton("Save As", QMessageBox::AcceptRole));
        made.append(box.addButton("Cancel", QMessageBox::RejectRole));
        return made;
    };
    {
        // Headless without a responder: the one reject-role button answers,
        // as Escape would on screen.
        TessolMessageBox box;
        QList<QAbstractButton*> made = makeBox(box);
        box.exec();
        EXPECT_EQ(box.clickedButton(), made[2]);
    }
    QList<TessolDialogRequest> seen;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        seen << r;
        return TessolDialogSeam::customButtonAnswer(int(r.customButtons.indexOf("Save As")));
    });
    {
        TessolMessageBox box;
        QList<QAbstractButton*> made = makeBox(box);
        box.exec();
        EXPECT_EQ(box.clickedButton(), made[1]);
    }
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].customButtons, (QStringList{"Retry", "Save As", "Cancel"}));
    EXPECT_EQ(seen[0].customEscape, 2);
    TessolDialogSeam::setResponder({});
}

TEST(TessolDialogSeam, SaveFileDialogsAreAnsweredByTheResponderOrCancelledHeadless) {
    app();
    QString filter = "PNG (*.png)";
    EXPECT_TRUE(TessolDialogSeam::getSaveFileName(nullptr, "Save Photo", "/tmp/x",
                                                  "Jpeg (*.jpg);;PNG (*.png)", &filter)
                    .isEmpty());
    EXPECT_EQ(filter, "PNG (*.png)");
    TessolFileDialogRequest got;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString* selected) {
        got = r;
        *selected = r.filters.first();
        return QStringLiteral("/tmp/chosen");
    });
    EXPECT_EQ(TessolDialogSeam::getSaveFileName(nullptr, "Save Photo", "/tmp/x", "Jpeg (*.jpg);;PNG (*.png)",
                                                &filter),
              "/tmp/chosen");
    EXPECT_EQ(filter, "Jpeg (*.jpg)");
    EXPECT_EQ(got.kind, "save");
    EXPECT_EQ(got.caption, "Save Photo");
    EXPECT_EQ(got.directory, "/tmp/x");
    EXPECT_EQ(got.filters, (QStringList{"Jpeg (*.jpg)", "PNG (*.png)"}));
    EXPECT_EQ(got.selectedFilter, "PNG (*.png)");
    TessolDialogSeam::setFileResponder({});
}

TEST(TessolApplication, FileOpenEventsBecomeFileOpenSignals) {
    TessolApplication* a = app();
    QList<QStringList> seen;
    QObject::connect(a, &TessolApplication::fileOpen, [&](const QStringList& files) { seen << files; });
    for (const char* f : {"/p/1.jpg", "/p/2.jpg"})
        QCoreApplication::postEvent(a, new QFileOpenEvent(QString(f)));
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

    // The finished dialog waits hidden for its deletion: it is no longer the
    // active window, and a box made over a window that is hidden and about to
    // be deleted does not go with it.
    QWidget* active = QApplication::activeWindow();
    EXPECT_TRUE(active == nullptr || active->isVisible());
    auto* doomed = new QWidget;
    doomed->deleteLater();
    {
        TessolMessageBox box(doomed);
        EXPECT_EQ(box.parentWidget(), nullptr);
        p->beginProgress(nullptr, 0);
        std::thread ender([p] { p->endProgress(); });
        p->runProgressIndeterminate("Deleting"); // runs the deferred deletion
        ender.join();
        box.setText("still here");
    }

    // Ended before it ran: returns at once.
    p->beginProgress(nullptr, 0);
    p->endProgress();
    p->runProgressIndeterminate("x");
    EXPECT_FALSE(p->progressRunning());
}

// A run shorter than the window system's answer to the dialog's showing
// ends with the dialog's native window gone: the map notice still queued
// for it must find no window to hand the keyboard to (on X the request for
// a window already unmapped fails and is logged on every start).
TEST(TessolProgressMgr, AShortRunLeavesNoNativeWindowForItsQueuedMapNotice) {
    app();
    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    p->beginProgress(nullptr, 0);
    QPointer<QProgressDialog> shown;
    const QMetaObject::Connection started =
        QObject::connect(p, &TessolProgressMgr::runStarting, p, [p, &shown] {
            // The dialog is up once the run has started; the work ends at once.
            QTimer::singleShot(0, p, [p, &shown] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) shown = d;
                p->endProgress();
            });
        });
    p->runProgressIndeterminate("Checking");
    QObject::disconnect(started);
    ASSERT_FALSE(shown.isNull());
    EXPECT_FALSE(shown->isVisible());
    ASSERT_NE(nullptr, shown->windowHandle());
    EXPECT_EQ(nullptr, shown->windowHandle()->handle());
    QCoreApplication::processEvents();
}

// A delayed progress shows no dialog for work that ends sooner; work that
// runs longer gets the dialog, whose Cancel then reaches the work.
TEST(TessolProgressMgr, ADelayedDialogShowsOnlyForLongerWorkAndCanThenBeCancelled) {
    app();
    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    struct Case {
        const char* name;
        int workMs; // the worker ends after this, or when cancelled
        bool shown;
    };
    for (const Case c : {Case{"shorter", 20, false}, Case{"longer", 5000, true}}) {
        SCOPED_TRACE(c.name);
        p->beginProgress(nullptr, 0);
        p->setDelay(200);
        // The shown dialog is cancelled as its button would cancel it.
        QTimer cancelShown;
        QObject::connect(&cancelShown, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) emit d->canceled();
        });
        cancelShown.start(10);
        std::thread worker([p, c] {
            for (int waited = 0; waited < c.workMs && !p->cancelled(); waited += 5)
                QThread::msleep(5);
            p->endProgress();
        });
        p->runProgressIndeterminate("Working");
        worker.join();
        cancelShown.stop();
        EXPECT_EQ(c.shown, p->dialogShown());
        EXPECT_EQ(c.shown, p->cancelled());
        QCoreApplication::processEvents();
        EXPECT_FALSE(p->progressRunning());
    }
}

// A worker that is done before the GUI thread runs the progress has only
// queued its end: the progress still runs when the run begins, a cancel
// then counts, and what ends the progress from there returns the run.
TEST(TessolProgressMgr, TheRunBeginsRunningEvenWhenTheWorkerIsDone) {
    app();
    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    struct Case {
        const char* name;
        bool cancel;
        bool endFromReceiver;
    };
    for (const Case c : {Case{"cancelled", true, false}, Case{"ended by the receiver", false, true}}) {
        SCOPED_TRACE(c.name);
        p->beginProgress(nullptr, 0);
        if (!c.endFromReceiver) {
            std::thread done([p] { p->endProgress(); });
            done.join();
        }
        bool runningAtStart = false;
        const QMetaObject::Connection starting = QObject::connect(p, &TessolProgressMgr::runStarting, [&] {
            runningAtStart = p->progressRunning();
            if (c.cancel)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QProgressDialog*>(w)) emit d->canceled();
            if (c.endFromReceiver) p->endProgress();
        });
        p->runProgressIndeterminate("Reading");
        QObject::disconnect(starting);
        EXPECT_TRUE(runningAtStart);
        EXPECT_EQ(p->cancelled(), c.cancel);
        QCoreApplication::processEvents();
        EXPECT_FALSE(p->progressRunning());
    }
}

// A worker's end still queued when its caller has ended the progress
// itself and begun the next one belongs to the first: the next runs on
// (it was ended at once, and its work went on with no progress, no Cancel
// and no way to stop it).
TEST(TessolProgressMgr, AnEndQueuedByAnEarlierProgressLeavesTheNextRunning) {
    app();
    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    p->beginProgress(nullptr, 0);
    std::thread worker([p] { p->endProgress(); });
    worker.join();
    p->endProgress();
    p->beginProgress(nullptr, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->progressRunning());
    p->endProgress();
    EXPECT_FALSE(p->progressRunning());
}

// Dialogs made while a progress shows (a question, or the export dialog
// a script opens while a catalog step still reports) belong to the window
// under the progress: its end deletes the progress later, maybe while the
// dialog still runs, and a dialog on the stack deleted with it is freed
// twice.
TEST(TessolApplication, DialogsAreNeverMadeOverAProgressOrAHiddenWindow) {
    app();
    QWidget main;
    main.show();
    QWidget hidden(&main, Qt::Dialog);
    QWidget child(&main);
    child.show();
    EXPECT_EQ(TessolApplication::dialogParent(&main), &main);
    EXPECT_EQ(TessolApplication::dialogParent(&child), &child);
    EXPECT_EQ(TessolApplication::dialogParent(&hidden), &main);
    EXPECT_EQ(TessolApplication::dialogParent(nullptr), nullptr);

    TessolProgressMgr* p = TessolProgressMgr::sharedInstance();
    p->beginProgress(&main, 0);
    std::unique_ptr<QWidget> madeOver;
    QPointer<QWidget> survivor;
    QTimer::singleShot(0, [&] {
        QProgressDialog* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) shown = d;
        ASSERT_NE(shown, nullptr);
        QApplication::setActiveWindow(shown);
        EXPECT_EQ(TessolApplication::dialogParent(), &main);
        madeOver = std::make_unique<QDialog>(TessolApplication::dialogParent());
        survivor = madeOver.get();
        p->endProgress();
    });
    p->runProgressIndeterminate("Reading");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(survivor.isNull());
    EXPECT_EQ(madeOver->parentWidget(), &main);
}

TEST(VXTheme, DialogButtonsCarryTextOnlyUnderTheApplicationsStyle) {
    app();
    VXWidgetsApplyTheme(app());
    EXPECT_EQ(app()->style()->objectName(), QStringLiteral("fusion"));
    EXPECT_EQ(app()->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    QMessageBox box(QMessageBox::Warning, "Scalora", "Careful", QMessageBox::Ok | QMessageBox::Cancel);
    for (QAbstractButton* button : box.buttons()) {
        EXPECT_FALSE(button->text().isEmpty());
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
}

// A sign-in page no browser takes: the dialog shows its address to open by
// hand (the seam's request says the same in its error) and still takes the
// code; a page that opened shows none.
TEST(TessolAuthorizeDlg, APageNoBrowserTookIsShownToOpenByHand) {
    const QUrl page(QStringLiteral("https://example.test/authorize?oauth_token=req1"));
    for (const bool browserTakesIt : {false, true}) {
        TessolAuthorizeDlg::setBrowserOpener([&](const QUrl&) { return browserTakesIt; });
        QString error = QStringLiteral("unset");
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
            error = request.error;
            *value = QStringLiteral(" 654321 ");
            return request.kind == QLatin1String("authorize-code") && request.text == page.toString();
        });
        TessolAuthorizeDlg dialog(QStringLiteral("SmugMug"));
        QString code;
        EXPECT_TRUE(dialog.run(page, &code));
        EXPECT_EQ(code, QStringLiteral("654321"));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("mAddressLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isVisibleTo(&dialog), !browserTakesIt);
        EXPECT_EQ(error.isEmpty(), browserTakesIt) << error.toStdString();
        if (!browserTakesIt) {
            EXPECT_EQ(label->text(), error);
            EXPECT_TRUE(error.startsWith(QStringLiteral("No web browser could be opened.")))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(page.toString())) << error.toStdString();
            EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse)
                << "the address can be copied";
        }
        TessolDialogSeam::setValueResponder({});
    }
    TessolAuthorizeDlg::setBrowserOpener({});
}
