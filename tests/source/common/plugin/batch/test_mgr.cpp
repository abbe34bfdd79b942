// The batch manager and its job on the "BatchMgr" queue: the modal progress,
// completion once on the GUI thread, the busy answer, cancel, edit steps and
// the report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "batch_fixture.h"
#include "log_capture.h"
#include "sxbatchmgr.h"
#include "sxpluginmgr.h"
#include "sxbatchparams.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

using namespace batchtest;

namespace {

// Records what the manager asks of the application instead of doing it. The fields docsOpened and
// showFiles work the other way: a test sets them to steer the manager.
class FakeHost : public SXBatchMgrHost {
public:
    QString currentPluginID() override { return current; }
    QString startPluginID() override { return QStringLiteral("start"); }
    bool switchToPlugin(SXPluginSwitchInfo& info) override {
        // One string per switch, made of the module, "(batch)" if the flag is set, and the
        // settings after a colon: "test.a(batch):a" or "test.b:b". Without a preset the module and
        // flag stand alone, as in "test.home".
        switches << info.pluginID + (info.batch ? QStringLiteral("(batch)") : QString()) +
                        (info.preset()
                             ? QStringLiteral(":") + QString::fromUtf8(info.preset()->settingsData())
                             : QString());
        return true;
    }
    void updatePluginButtons(bool enable) override { buttons << enable; }
    void endEditSession(int32_t mode) override { endedSessions << mode; }
    int loadDocs(SXOpenInfo&) override { return docsOpened; }
    bool closeTargetDocument() override {
        ++closed;
        return true;
    }
    void pausePreviews() override { ++paused; }
    void resumePreviews() override { ++resumed; }
    bool showFilesWhenDoneSetting() override { return showFiles; }
    void openFolder(const VXQtPath& folder) override { opened << folder.toString(); }
    void showInExplorer(const VXQtPath& file) override { revealed << file.toString(); }
    void showLogFile() override { ++logShown; }
    SXBatchModules* modules() override { return &fake; }

    QString current = QStringLiteral("test.home");
    QStringList switches;
    QList<bool> buttons;
    QList<int32_t> endedSessions;
    int docsOpened = 1;
    int closed = 0, paused = 0, resumed = 0, logShown = 0;
    bool showFiles = false;
    QStringList opened, revealed;
    FakeModules fake;
};

struct Mgr : ::testing::Test {
    QTemporaryDir tmp;
    QString in, out;
    // Declared before mgr, which keeps a pointer to it. Members are destroyed in reverse order, so
    // the host outlives the manager.
    FakeHost host;
    SXBatchMgr mgr;
    QList<TessolDialogRequest> dialogs;

    void SetUp() override {
        in = tmp.path() + "/in";
        // The path is set but the folder is not made, so a test can take its absence as proof that
        // no output was written.
        out = tmp.path() + "/out";
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(writeImage(in + "/" + name, kVXImageFormatJPEG, 32, 24));
        mgr.setHost(&host);
        ASSERT_EQ(mgr.initialize(), 0);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            dialogs << r;
            return TessolDialogSeam::kCustomButtonAnswerBase + 0; // "Close"
        });
    }
    // The responder captures this and would outlive the fixture if it were left set.
    void TearDown() override { TessolDialogSeam::setResponder({}); }

    // Makes a job that saves the photos of in as JPEG to out. Each Release() drops the reference
    // from new once the params or the job hold their own. The caller hands the job to startBatch
    // and does not release it afterwards; a job that is never started has to be released by the
    // test.
    SXBatchJob* job(SXBatchResultRecord* record = nullptr) {
        auto* p = new SXBatchParams;
        p->sourcePath = VXQtPath(in, true);
        p->destPath = VXQtPath(out, true);
        p->fileType = kSXBatchTypeJPEG;
        auto* source = new SXBatchSource;
        source->kind = 0;
        p->setSource(source);
        source->Release();
        p->setResultRecord(record);
        auto* j = new SXBatchJob(p);
        p->Release();
        return j;
    }
    // Steps must be added before startBatch, since the job is no longer the test's afterwards.
    void addStep(SXBatchJob* j, const QString& id, int edit, const QByteArray& data = "preset") {
        SXBatchStep* s = makeStep(id, data, edit);
        j->params()->addStep(s);
        s->Release();
    }
};

} // namespace

TEST_F(Mgr, ABatchRunsOnItsQueueAndCompletesOnceOnTheGuiThread) {
    EXPECT_EQ(mgr.initialize(), 0); // a second call is harmless
    auto* record = new SXBatchResultRecord;
    SXBatchJob* j = job(record);
    addStep(j, "test.fail", 0); // every file fails: the report shows
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    bool runningDuringRun = false;
    QThread* runThread = nullptr;
    // Called on the batch thread for each photo and step. The locals it writes are read after
    // startBatch has returned, when the run is over.
    host.fake.onApply = [&](const QString&, SXDoc*, VXProgress*) {
        runningDuringRun = mgr.isBatchRunning();
        runThread = QThread::currentThread();
    };
    // Without edit steps, startBatch returns when the batch has ended, so the results can be
    // checked right away.
    EXPECT_EQ(mgr.startBatch(j), 0);
    EXPECT_EQ(complete.count(), 1);
    // The flag tells of a batch that was ended early, not of errors: three files failed here and
    // it is still false.
    EXPECT_EQ(complete.first().first().toBool(), false);
    EXPECT_TRUE(runningDuringRun);
    EXPECT_NE(runThread, QThread::currentThread());
    EXPECT_FALSE(mgr.isBatchRunning());
    EXPECT_EQ(host.buttons, QList<bool>({false, true}));
    EXPECT_EQ(host.paused, 1);
    EXPECT_EQ(host.resumed, 1);
    // The report counts what the job counted.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first().title, "Export Report");
    EXPECT_TRUE(dialogs.first().text.startsWith("0 Photos Exported.")) << dialogs.first().text.toStdString();
    EXPECT_TRUE(dialogs.first().text.contains("There were 3 errors.")) << dialogs.first().text.toStdString();
    EXPECT_TRUE(record->isSet());
    // One error for each of the three photos, as "test.fail" gives 1001 for each of them.
    EXPECT_EQ(record->errorCount(), 3);
    EXPECT_TRUE(record->savedPaths().isEmpty());
    record->Release();
    // Back to the module that was current when the batch was prepared.
    EXPECT_EQ(host.switches.last(), "test.home");
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
}

// A stored description with a wrong type or a step no module takes is
// refused, with its reason, before any file is touched; a sound one runs.
TEST_F(Mgr, ADescriptionWithWrongTypesOrAnUnknownStepIsRefusedBeforeAnyFile) {
    // This job is never started. It serves to write a sound description, from which each row below
    // breaks one spot.
    SXBatchJob* model = job();
    addStep(model, "test.mark", 0);
    QByteArray bytes;
    ASSERT_EQ(model->params()->toXMLData(&bytes), kVXNoErr);
    const QString good = QString::fromUtf8(bytes);
    model->Release();
    ASSERT_TRUE(good.contains("<key>quality</key>")) << good.toStdString();
    const auto replaced = [&](const QString& pattern, const QString& with) {
        QString text = good;
        text.replace(QRegularExpression(pattern), with);
        // A pattern that matched nothing would leave the sound text in place, and the row would
        // then test something else than it says.
        EXPECT_NE(text, good) << pattern.toStdString();
        return text;
    };
    struct Row {
        QString xml;
        const char* reason;
    } rows[] = {
        {replaced("<key>quality</key>\\s*<integer>\\d+</integer>", "<key>quality</key><string>high</string>"),
         "\"quality\" is not an integer"},
        {replaced("<key>dest</key>\\s*<integer>\\d+</integer>", "<key>dest</key><string>0</string>"),
         "\"dest\" is not an integer"},
        {replaced("<key>dest</key>\\s*<integer>\\d+</integer>", "<key>dest</key><integer>7</integer>"),
         "\"dest\" is 7, not 0, 1 or 2"},
        // Into another folder without a whole path to it: never beside
        // the photos instead.
        {replaced("<key>dest_path</key>\\s*<dict>[\\s\\S]*?</dict>", ""),
         "\"dest\" is 0 (another folder) but \"dest_path\" names no folder"},
        {replaced("(<key>dest_path</key>\\s*<dict>[\\s\\S]*?<key>path</key>\\s*<string>)[^<]*",
                  "\\1out/relative"),
         "\"dest_path\" is \"out/relative\", not a whole path from \"/\""},
        {replaced("<key>steps</key>\\s*<array>[\\s\\S]*?</array>",
                  "<key>steps</key><string>test.mark</string>"),
         "\"steps\" is not an array"},
        {replaced("<string>test.mark</string>", "<string>test.missing</string>"),
         "item 1 of \"steps\" names the module \"test.missing\", which does not exist"},
        {replaced("<key>edit_step</key>\\s*<integer>0</integer>", "<key>edit_step</key><string>no</string>"),
         "item 1 of \"steps\" \"edit_step\" is not an integer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        auto* record = new SXBatchResultRecord;
        scalora_test::LogCapture log;
        EXPECT_EQ(mgr.startBatchFromDescription(row.xml.toUtf8(), {in}, record), kVXErrBadArgument);
        // The reason reaches the caller through the record, with the key and the value at fault,
        // and steps are counted from 1.
        EXPECT_EQ(record->reason(), QString(row.reason));
        // This check and the next two show that the refusal came early: no output folder, no call
        // to a module, and the three photos still alone in their folder.
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(host.fake.calls.isEmpty());
        EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 3) << "nothing beside the photos";
        record->Release();
    }
    // The unchanged text runs with the same folder and modules, so the refusals above come from
    // the broken spot and not from the setup.
    auto* record = new SXBatchResultRecord;
    EXPECT_EQ(mgr.startBatchFromDescription(good.toUtf8(), {in}, record), kVXNoErr);
    EXPECT_EQ(record->reason(), QString());
    EXPECT_EQ(record->savedPaths().size(), 3);
    record->Release();
}

TEST_F(Mgr, SavedPathsReachTheRecordAndTheFilesAreShown) {
    auto* record = new SXBatchResultRecord;
    SXBatchJob* j = job(record);
    j->params()->showFilesWhenDone = true;
    // Both the job's flag and the application's setting are on in this test.
    host.showFiles = true;
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    EXPECT_EQ(mgr.startBatch(j), 0);
    EXPECT_EQ(complete.count(), 1);
    EXPECT_TRUE(dialogs.isEmpty()); // no errors, no report
    ASSERT_EQ(record->savedPaths().size(), 3);
    EXPECT_EQ(record->savedPaths().first().toString(), out + "/a.jpg");
    EXPECT_EQ(record->status(), 0);
    // Gives queued calls their turn before the host's records are read.
    QCoreApplication::processEvents();
    // One file is revealed although three were saved: the first. The folder is opened once.
    EXPECT_EQ(host.revealed, QStringList({out + "/a.jpg"}));
    EXPECT_EQ(host.opened, QStringList({out}));
    record->Release();
}

TEST_F(Mgr, AnotherProgressMakesTheBatchBusyAndBringsTheButtonsBack) {
    TessolProgressMgr* pm = TessolProgressMgr::sharedInstance();
    // Takes the shared progress, so the batch finds it in use.
    pm->beginProgress(nullptr, 0);
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    EXPECT_EQ(mgr.startBatch(job()), kSXBatchErrBusy);
    // The progress manager is one for the whole process. Left running, it would make the batches
    // of later tests busy too.
    pm->endProgress();
    EXPECT_EQ(complete.count(), 0);
    EXPECT_FALSE(mgr.isBatchRunning());
    // The buttons had been disabled before the progress was found in use, so the refusal has to
    // enable them again. No completion is sent for a batch that never began.
    EXPECT_EQ(host.buttons, QList<bool>({false, true}));
    EXPECT_FALSE(QDir(out).exists());
}

TEST_F(Mgr, NothingToDoAndPrepareFailuresEmitNothing) {
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    SXBatchJob* empty = job();
    empty->params()->sourcePath = VXQtPath(tmp.path() + "/nothing", true);
    QDir().mkpath(tmp.path() + "/nothing");
    // A folder without photos is no error: the answer is 0, as for a batch that ran, but no
    // completion follows.
    EXPECT_EQ(mgr.startBatch(empty), 0);
    // Makes the bookmark check fail with 1 for every path, which startBatch answers with 1003. The
    // manager is shared, so the check is taken away again below.
    VXBookmarkManager::sharedInstance()->setCheckForTesting([](const VXQtPath&) -> VXResult { return 1; });
    EXPECT_EQ(mgr.startBatch(job()), 1003);
    VXBookmarkManager::sharedInstance()->setCheckForTesting({});
    EXPECT_EQ(complete.count(), 0);
    // Both cases end before the buttons are touched, unlike the busy answer, which disables and
    // then enables them.
    EXPECT_TRUE(host.buttons.isEmpty());
}

TEST_F(Mgr, CancelInTheProgressStopsWithinOneFile) {
    SXBatchJob* j = job();
    addStep(j, "test.mark", 0);
    int applied = 0;
    host.fake.onApply = [&](const QString&, SXDoc*, VXProgress*) {
        // Acts once, during the second photo. The blocking call holds the batch thread until the
        // GUI thread has sent the cancel, so it is sure to arrive while this photo is in work. It
        // also needs a GUI thread that handles events while startBatch waits; otherwise both would
        // wait forever.
        if (++applied != 2) return;
        // The user presses Cancel in the progress dialog during the second file.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
                        emit dialog->canceled(); // what its Cancel button sends
            },
            Qt::BlockingQueuedConnection);
    };
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    EXPECT_EQ(mgr.startBatch(j), 0);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_TRUE(complete.first().first().toBool());
    EXPECT_EQ(applied, 2);
    // a.jpg was finished before the cancel. The photo in work leaves no file, and the third is
    // never begun, as applied stays at 2.
    EXPECT_EQ(filesBelow(out), QStringList({"a.jpg"}));
}

TEST_F(Mgr, QuietBatchesEndWithTheFlagAndNoReport) {
    SXBatchJob* j = job();
    addStep(j, "test.fail", 0);
    // The same failing step without quiet gives false and a report. With it, the flag turns true
    // and is the one sign that something went wrong.
    j->params()->quiet = true;
    j->params()->destMode = 1;
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    EXPECT_EQ(mgr.startBatch(j), 0);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_TRUE(complete.first().first().toBool());
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(Mgr, EditStepsAreSetOnTheFirstPhotoBeforeTheRun) {
    // Three steps, of which the middle one is held for the user. The manager walks through them on
    // the first photo, moving on each time a module is left, and then runs the batch.
    SXBatchJob* j = job();
    addStep(j, "test.a", 0, "a");
    addStep(j, "test.b", 2, "b");
    addStep(j, "test.c", 0, "c");
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    // Returns with the batch still open, in contrast to jobs without edit steps: the manager now
    // waits for pluginDeactivated.
    EXPECT_EQ(mgr.startBatch(j), 0);
    EXPECT_TRUE(mgr.isBatchRunning());
    EXPECT_TRUE(mgr.stepsActive());
    // A step that is not held is entered with the batch flag. The held one, "test.b" below, is
    // entered without it.
    EXPECT_EQ(host.switches, QStringList({"test.a(batch):a"}));

    // Plays the module being left, with the settings it had at that moment.
    auto leave = [&](const QString& id, int32_t mode, const QByteArray& data) {
        SXPluginDeactivateInfo info;
        info.pluginID = id;
        info.exitMode = mode;
        auto* preset = new KMFPreset(data);
        info.setPreset(preset);
        preset->Release();
        mgr.pluginDeactivated(info);
    };
    leave("test.other", kKMFExitApply, "x"); // another module: ignored
    EXPECT_EQ(mgr.stepIndex(), 0);
    leave("test.a", kKMFExitApply, "a2");
    EXPECT_EQ(host.switches.last(), "test.b:b");
    leave("test.b", kKMFExitApply, "b-set");
    EXPECT_EQ(host.switches.last(), "test.c(batch):c");
    EXPECT_EQ(complete.count(), 0);
    // Leaving the last step starts the run, which is over when this call returns; hence the
    // completion right below.
    leave("test.c", kKMFExitApply, "c2");
    ASSERT_EQ(complete.count(), 1);
    EXPECT_FALSE(complete.first().first().toBool());
    // The held step runs with the user's settings; the others keep theirs.
    EXPECT_EQ(host.fake.calls.count("test.b:b-set"), 2);
    EXPECT_EQ(host.fake.calls.count("test.a:a"), 2);
    EXPECT_EQ(host.fake.calls.count("test.c:c"), 2);
    // The first photo was the open document: the manager closes it.
    EXPECT_EQ(host.closed, 1);
}

TEST_F(Mgr, LeavingAnEditStepWithCancelEndsTheBatch) {
    SXBatchJob* j = job();
    addStep(j, "test.b", 1, "b");
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    EXPECT_EQ(mgr.startBatch(j), 0);
    mgr.cancelBatch();
    // During an edit step the cancel is passed on as a request to end the edit session. The test
    // then reports the module as left, as the host would, and the batch ends with the flag set.
    EXPECT_EQ(host.endedSessions, QList<int32_t>({kKMFExitCancel}));
    SXPluginDeactivateInfo info;
    info.pluginID = "test.b";
    info.exitMode = kKMFExitCancel;
    mgr.pluginDeactivated(info);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_TRUE(complete.first().first().toBool());
    EXPECT_FALSE(mgr.isBatchRunning());
    EXPECT_FALSE(QDir(out).exists());

    // A first edit step that opens no photo ends at once.
    host.docsOpened = 0;
    // A second job on the same manager also shows that the cancelled batch left it ready to start
    // again.
    SXBatchJob* k = job();
    addStep(k, "test.b", 1, "b");
    // The start itself still answers 0. The failure to open a photo shows in the completion flag,
    // without a module ever being left.
    EXPECT_EQ(mgr.startBatch(k), 0);
    ASSERT_EQ(complete.count(), 2);
    EXPECT_TRUE(complete.last().first().toBool());
}

// The application's run-state chain answers from the shared manager: while a
// batch runs the module buttons cannot come on.
TEST_F(Mgr, TheSharedManagerHoldsTheModuleButtonsWhileABatchRuns) {
    struct ButtonHost : FakeHost {
        SXPluginMgr* plugins = nullptr;
        QList<bool> enabledAfter;
        void updatePluginButtons(bool enable) override {
            // Asks for enabled buttons even when the manager wants them off. If they are off
            // afterwards, the run state has held them, not the argument.
            plugins->updatePluginButtons(true, -1); // as any module switch would ask
            enabledAfter << plugins->buttonsEnabled();
            FakeHost::updatePluginButtons(enable);
        }
    } buttonHost;
    // Declared before plugins, which keeps a pointer to it, so it is destroyed after it.
    SXBatchRunState state;
    SXPluginMgr plugins;
    plugins.setRunState(&state);
    buttonHost.plugins = &plugins;
    SXBatchMgr* shared = SXBatchMgr::instance();
    shared->setHost(&buttonHost);
    ASSERT_EQ(shared->initialize(), 0);
    EXPECT_FALSE(state.isBatchRunning());
    bool during = false;
    buttonHost.fake.onApply = [&](const QString&, SXDoc*, VXProgress*) { during = state.isBatchRunning(); };
    SXBatchJob* j = job();
    addStep(j, "test.mark", 0);
    EXPECT_EQ(shared->startBatch(j), 0);
    // The shared manager outlives this test, so it must let go of the local host before that goes
    // out of scope.
    shared->setHost(nullptr);
    EXPECT_TRUE(during);
    EXPECT_FALSE(state.isBatchRunning());
    // Disabled at the start (the batch holds them), enabled at the end.
    ASSERT_EQ(buttonHost.enabledAfter.size(), 2);
    EXPECT_FALSE(buttonHost.enabledAfter[0]);
}

namespace {

class GuiHostDoc : public SXBatchHostDoc {
public:
    VXQtPath path;
    QThread* keyThread = nullptr;
    QThread* renderThread = nullptr;
    VXResult keyAndPath(VXExploreKey* key, VXQtPath* out) override {
        // Set just for a call from another thread, so a null keyThread at the end means that no
        // such call was made.
        if (QThread::currentThread() != qApp->thread()) keyThread = QThread::currentThread();
        *key = VXExploreKey();
        *out = path;
        return kVXNoErr;
    }
    VXResult renderComposite(VXProgress*, VXImageRef* image, VXColorProfileRef* profile) override {
        renderThread = QThread::currentThread();
        *profile = nullptr;
        return VXImageCreateWithParams2(VXRect{0, 0, 8, 6}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                        image);
    }
};

} // namespace

TEST_F(Mgr, TheHostDocumentIsAskedOnTheGuiThreadWhileTheQueueWaits) {
    SXBatchJob* j = job();
    // Hides the fixture's host, which the manager still uses. The source holds a plain pointer to
    // this local, which works because startBatch returns after the run is over.
    GuiHostDoc host;
    host.path = VXQtPath(in + "/b.jpg");
    auto* source = new SXBatchSource;
    source->hostDoc = &host;
    j->params()->setSource(source);
    source->Release();
    QSignalSpy complete(&mgr, &SXBatchMgr::batchComplete);
    // The render request comes from the batch thread and is answered on this one, so the wait
    // inside startBatch has to keep handling events.
    EXPECT_EQ(mgr.startBatch(j), 0);
    EXPECT_EQ(complete.count(), 1);
    EXPECT_EQ(host.renderThread, qApp->thread());
    EXPECT_EQ(host.keyThread, nullptr);
    // The output name comes from the path the document gives. The other two photos in the folder
    // are not exported, since the source is this document and not the folder.
    EXPECT_EQ(filesBelow(out), QStringList({"b.jpg"}));
}
