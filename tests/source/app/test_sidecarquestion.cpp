// The sidecar question: answered through the dialog seam, also when asked
// from a worker thread; a busy interface (a modal dialog) gives false after
// the short wait; the browse module's greeting is waited for only while it
// runs; "Apply to All" is remembered through the browse services.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include <atomic>
#include <thread>

#include "sxsidecarupdatedialog.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Both the script for the dialog and the record of it. The responder reads button and applyToAll
// at each question, so a test can change them between calls.
struct Answer {
    int button = 1; // 0 "Update from Sidecar", 1 "Use Local Settings"
    bool applyToAll = false;
    int asked = 0;
    TessolDialogRequest last;
};

// The responder keeps the pointer, so the Answer has to stay alive until the responder is removed.
void installResponder(Answer* answer) {
    TessolDialogSeam::setResponder([answer](const TessolDialogRequest& request) {
        ++answer->asked;
        answer->last = request;
        if (answer->applyToAll) {
            // Ticks the box on the live message box before the answer is given, as a user would
            // before pressing a button.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    if (box->checkBox()) box->checkBox()->setChecked(true);
        }
        return TessolDialogSeam::customButtonAnswer(answer->button);
    });
}

// With all three conditions false nothing settles the matter ahead of the dialog, so the question
// is really put. Tests start from these and replace single hooks.
SXSidecarUpdateDialog::Hooks askingHooks() {
    SXSidecarUpdateDialog::Hooks h;
    h.alwaysUpdateFromSidecar = [] { return false; };
    h.browseModuleCurrent = [] { return false; };
    h.greetingRunning = [] { return false; };
    return h;
}

// Runs the call on a worker thread while the GUI thread turns its event loop.
struct WorkerCall {
    bool result = false, useLocal = false, fromSidecar = false;
    void run(const QString& path) {
        // Set after the results are written, and atomic because the GUI thread polls it while the
        // worker runs.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = SXSidecarUpdateDialog::askSidecarConflict(path, &useLocal, &fromSidecar);
            done = true;
        });
        // Waiting has to turn the event loop: a plain join would block the GUI thread that the
        // worker's question needs, and neither would go on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
        // Reached even when the wait times out, because the check above isn't fatal; destroying a
        // joinable thread would terminate the program. The join also makes the worker's plain
        // fields visible to the caller.
        worker.join();
    }
};

class SidecarQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        // A new object for each test, so hooks set by one don't reach the next. Deleting it in
        // TearDown also takes it off qApp's children, so it isn't deleted twice.
        question = new SXSidecarUpdateDialog(qApp);
        question->install();
        installResponder(&answer);
    }
    void TearDown() override {
        // The responder points at this fixture's answer and must not outlive it.
        TessolDialogSeam::setResponder(nullptr);
        delete question;
    }
    SXSidecarUpdateDialog* question = nullptr;
    Answer answer;
};

} // namespace

// No hooks are set here, and the sidecar wins without a dialog. This is why the other tests need
// askingHooks().
TEST_F(SidecarQuestion, DefaultSettingsNeverAsk) {
    bool local = false, sidecar = false;
    EXPECT_TRUE(SXSidecarUpdateDialog::askSidecarConflict("/photos/a.jpg", &local, &sidecar));
    EXPECT_FALSE(local);
    EXPECT_TRUE(sidecar);
    EXPECT_EQ(answer.asked, 0);
}

TEST_F(SidecarQuestion, WorkerThreadIsAnsweredThroughTheSeam) {
    question->setHooks(askingHooks());
    struct Row {
        int button;
        bool useLocal, fromSidecar;
    } rows[] = {{0, false, true}, {1, true, false}};
    for (const Row& r : rows) {
        answer.button = r.button;
        // A new call for each row, so flags left from the first answer can't pass for the second.
        WorkerCall call;
        call.run("/photos/trip/IMG_0042.CR2");
        EXPECT_TRUE(call.result);
        EXPECT_EQ(call.useLocal, r.useLocal);
        EXPECT_EQ(call.fromSidecar, r.fromSidecar);
    }
    EXPECT_EQ(answer.asked, 2);
    // The title is the file name without folder and extension: /photos/trip/IMG_0042.CR2 gives
    // IMG_0042.
    EXPECT_EQ(answer.last.title, "IMG_0042");
    EXPECT_EQ(answer.last.text, "Update IMG_0042");
    EXPECT_EQ(answer.last.customButtons, QStringList({"Update from Sidecar", "Use Local Settings"}));
    EXPECT_TRUE(answer.last.informativeText.contains("sidecar file"));
}

TEST_F(SidecarQuestion, BusyInterfaceAnswersFalseWithoutAsking) {
    question->setHooks(askingHooks());
    QDialog modal;
    modal.setModal(true);
    // show() rather than exec(), so the test goes on while the dialog is up.
    modal.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000));
    WorkerCall call;
    call.run("/photos/a.jpg");
    EXPECT_FALSE(call.result);
    bool local = false, sidecar = false;
    // The same refusal when asked on the GUI thread itself.
    EXPECT_FALSE(SXSidecarUpdateDialog::askSidecarConflict("/photos/a.jpg", &local, &sidecar));
    EXPECT_EQ(answer.asked, 0);
    modal.close();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000));
    // The same path is asked about again: the earlier refusal wasn't kept as an answer.
    call.run("/photos/a.jpg");
    EXPECT_TRUE(call.result);
    EXPECT_EQ(answer.asked, 1);
}

TEST_F(SidecarQuestion, BrowseGreetingIsWaitedForOnlyWhileItRuns) {
    // Atomic, since the hook may read it from the worker thread.
    std::atomic<bool> greeting{true};
    SXSidecarUpdateDialog::Hooks h = askingHooks();
    h.browseModuleCurrent = [] { return true; };
    h.greetingRunning = [&greeting] { return greeting.load(); };
    question->setHooks(h);
    WorkerCall call;
    call.run("/photos/a.jpg");
    EXPECT_FALSE(call.result);
    EXPECT_EQ(answer.asked, 0);
    // Once the greeting has ended the question is put again, in the browse
    // module as elsewhere.
    greeting = false;
    call.run("/photos/a.jpg");
    EXPECT_TRUE(call.result);
    EXPECT_EQ(answer.asked, 1);
}

TEST_F(SidecarQuestion, ApplyToAllIsRememberedAndFoldersOutOfViewAreNotAsked) {
    // Stands in for the browse services' stored choice; both false means nothing is remembered.
    bool keptLocal = false, keptSidecar = false;
    QString askedFolder;
    SXSidecarUpdateDialog::Hooks h = askingHooks();
    h.folderKey = [&askedFolder](const QString& folder, VXExploreKey* key) {
        askedFolder = folder;
        *key = VXExploreKey(folder, VXExploreKey::kOriginClient, 1);
        return kVXNoErr;
    };
    // A path containing "hidden" counts as out of view, so the first call below returns false with
    // no dialog.
    h.isFolderInView = [](const VXExploreKey& key) { return !key.value().contains("hidden"); };
    h.sidecarChoice = [&](bool* local, bool* sidecar) {
        *local = keptLocal;
        *sidecar = keptSidecar;
    };
    h.setSidecarChoice = [&](bool local, bool sidecar) {
        keptLocal = local;
        keptSidecar = sidecar;
    };
    question->setHooks(h);

    bool local = false, sidecar = false;
    EXPECT_FALSE(SXSidecarUpdateDialog::askSidecarConflict("/photos/hidden/a.jpg", &local, &sidecar));
    EXPECT_EQ(answer.asked, 0);

    answer.button = 1;
    answer.applyToAll = true;
    EXPECT_TRUE(SXSidecarUpdateDialog::askSidecarConflict("/photos/shown/a.jpg", &local, &sidecar));
    // The key is made from the photo's folder, not from the photo's own path.
    EXPECT_EQ(askedFolder, "/photos/shown");
    EXPECT_TRUE(local);
    EXPECT_TRUE(keptLocal);
    EXPECT_EQ(answer.asked, 1);

    local = false;
    WorkerCall call;
    call.run("/photos/shown/b.jpg");
    EXPECT_TRUE(call.result);
    // The stored choice answers for another photo, and from another thread.
    EXPECT_TRUE(call.useLocal);
    EXPECT_EQ(answer.asked, 1); // remembered, not asked

    // The browse module clears the choice; an answer without "Apply to All"
    // leaves it cleared.
    keptLocal = keptSidecar = false;
    answer.applyToAll = false;
    answer.button = 0;
    call.run("/photos/shown/c.jpg");
    EXPECT_TRUE(call.fromSidecar);
    EXPECT_FALSE(keptLocal || keptSidecar);
    EXPECT_EQ(answer.asked, 2);
}

int main(int argc, char** argv) {
    // The application object has to exist before any test runs, since the fixture uses qApp and
    // the tests show widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
