// The main window's start-up after the splash, in one process on the
// offscreen platform: the initialisation chain and its order, a failure at
// each step (the chain stops there with its message), the services step's
// sub-steps and cache sizes, the catalog's start and conversion, the image
// cache folder and its tile store, the OpenGL check's headless switch, and
// the providers handed to the framework services (sidecar paths, the
// settings listener's masks, tools for filter, preview metadata).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include <sqlite3.h>
#include <sys/mount.h>

#include "mainwindow_support.h"
#include "sxapplication.h"
#include "sxassetmgr.h"
#include "sxnimbrelextrasaver.h"
#include "sxnimbrelmigrator.h"
#include "vx/framework/VXNimbrel.h"
#include "sxcachestartup.h"
#include "sxhostconfig.h"
#include "sxinitchain.h"
#include "sxmainwindow.h"
#include "sxmainwindowvolumechangelistener.h"
#include "sxndsidecarpathresolver.h"
#include "sxndsvclistener.h"
#include "sxphotoservices.h"
#include "sxpreviewsvcmetadatatools.h"
#include "sxservicesstartup.h"
#include "sxsettings.h"
#include "sxstartupservices.h"
#include "sxtoolsforfilter.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/imaging/VXColorProfile.h"

#include "qt_pump.h"
#include "unprivileged.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// ---- Framework services that record what the start-up asks -------------------------------------

class RecordingServices : public SXStartupServices {
public:
    // Each service counts as present until a test puts its number into missing, so a fresh
    // recorder makes the start-up take the steps of a complete build.
    bool has(Service s) const override { return !missing.contains(s); }
    // Nearly every override ends here. The name is recorded first and then the code is looked up,
    // so a call that is told to fail still appears in calls. With codes["registerModel"] = 1201,
    // registerModel() is recorded and answers 1201, while a name without an entry answers
    // kVXNoErr.
    VXResult call(const QString& name) {
        // Needed because not all calls come from the test's thread: the catalog conversion runs
        // exploreUpgrade() on a worker while the recorder belongs to the test.
        QMutexLocker lock(&mutex);
        calls << name;
        return codes.value(name, kVXNoErr);
    }
    // There is no result to hand back, so a code set for httpStartup has no effect and this call
    // cannot be made to fail through codes.
    void httpStartup() override { call("httpStartup"); }
    VXResult pixelCreatorStartup() override { return call("pixelCreatorStartup"); }
    VXResult migrateUserData() override { return call("migrateUserData"); }
    VXResult registerModel() override { return call("registerModel"); }
    VXResult startNetworkListening() override { return call("startNetworkListening"); }
    // Copies the parameters so a test can inspect what the settings were turned into, and answers
    // the upgrade question from upgradeNeeded. The flag is written before the result is looked up,
    // so it is set even when the call is told to fail.
    VXResult exploreInitialize(const SXExploreParams& p, bool* upgrade) override {
        params = p;
        *upgrade = upgradeNeeded;
        return call("exploreInitialize");
    }
    // Plain questions such as this one, the database GUID and the new-database flag are answered
    // without being recorded. The exact call lists in the tests therefore hold only actions, and
    // an additional question asked by the start-up does not break them.
    int32_t exploreCurrentVersion() override { return oldVersion; }
    // Hands out two converted keys whatever the configured result is, and notes the thread it runs
    // on, which is how a test can tell that the conversion was moved off the calling thread.
    VXResult exploreUpgrade(QStringList* keys) override {
        *keys = QStringList{"k1", "k2"};
        upgradeThread = QThread::currentThread();
        return call("exploreUpgrade");
    }
    VXResult exploreRunLoaderThread() override { return call("exploreRunLoaderThread"); }
    bool exploreNewDatabase() override { return newDatabase; }
    QString exploreDatabaseGuid() override { return "db-guid"; }
    VXResult exploreLoadSmartAlbums() override { return call("exploreLoadSmartAlbums"); }
    VXResult backgroundTasksInitialize(int32_t threads) override {
        taskThreads = threads;
        return call("backgroundTasksInitialize");
    }
    VXResult editStackConfigInitialize() override { return call("editStackConfigInitialize"); }
    VXResult ndInitialize(const SXNDParams& p) override {
        ndParams = p;
        return call("ndInitialize");
    }
    VXResult ndIngestPresets(bool) override { return call("ndIngestPresets"); }
    VXResult ndDeleteAllSidecarMetadata() override { return call("ndDeleteAllSidecarMetadata"); }
    // The id becomes part of the recorded name. Tests can count the deletions with
    // calls.filter("ndDeletePreset") and still see which preset each one named; a failure code
    // would have to be filed under the whole string, id included.
    VXResult ndDeletePreset(const QString& id) override { return call("ndDeletePreset " + id); }
    VXResult cloudSyncStartup() override { return call("cloudSyncStartup"); }
    // The base version runs as well, because the lastWriteQueueKB() that the tests read is
    // inherited and this class keeps no copy of the size. The cache folder, preview cache and
    // export cache overrides follow the same pattern.
    void setImageCacheMaxWriteQueueKB(uint64_t kb) override {
        SXStartupServices::setImageCacheMaxWriteQueueKB(kb);
        call("setImageCacheMaxWriteQueueKB");
    }
    void setImageCacheFolder(const QString& f, int32_t t) override {
        SXStartupServices::setImageCacheFolder(f, t);
        call("setImageCacheFolder");
    }
    VXResult previewInitialize(const QString&, const QString&) override { return call("previewInitialize"); }
    void previewSetMemoryCacheMaxSizeKB(uint64_t kb) override {
        SXStartupServices::previewSetMemoryCacheMaxSizeKB(kb);
        call("previewSetMemoryCacheMaxSizeKB");
    }
    void previewPause() override { call("previewPause"); }
    VXResult previewResume() override { return call("previewResume"); }
    VXResult loadPerCameraDefaults() override { return call("loadPerCameraDefaults"); }
    VXResult shortcutsInitialize() override { return call("shortcutsInitialize"); }
    VXResult importMgrCreate(const QString&) override { return call("importMgrCreate"); }
    VXResult exportMgrAttach() override { return call("exportMgrAttach"); }
    VXResult batchMgrInitialize() override { return call("batchMgrInitialize"); }
    // The base call is made for the limit it is given, which tests read through
    // lastExportCacheLimit(). Its own result is dropped so that the entry in codes alone decides
    // whether this step fails.
    VXResult exportCacheInitialize(const QString& n, int64_t limit) override {
        SXStartupServices::exportCacheInitialize(n, limit);
        return call("exportCacheInitialize");
    }
    VXResult badFileTrackerInitialize(const QString&) override { return call("badFileTrackerInitialize"); }

    // Held only inside call(). Tests read the lists directly, which relies on the start-up call
    // having returned before they look.
    QMutex mutex;
    QStringList calls;
    QMap<QString, VXResult> codes;
    // Service numbers as plain integers, from 0 up to kServiceCount - 1. An empty set means that
    // all services are there.
    QSet<int> missing;
    bool upgradeNeeded = false;
    bool newDatabase = false;
    // The version reported for a catalog that needs converting. The refused-conversion test leaves
    // it at 3 and expects "from version 3" in the message, so changing this default changes that
    // expectation too.
    int32_t oldVersion = 3;
    int32_t taskThreads = 0;
    // Kept for comparing addresses only. The worker may have ended by the time a test looks, so it
    // must not be dereferenced.
    QThread* upgradeThread = nullptr;
    SXExploreParams params;
    SXNDParams ndParams;
};

// Puts a fresh recorder in the place of the shared services and also returns it. The returned
// pointer keeps the recorder readable after setShared(nullptr). Calling this once per table row
// gives each row an empty call list and no leftover failure codes.
std::shared_ptr<RecordingServices> installServices() {
    auto s = std::make_shared<RecordingServices>();
    SXStartupServices::setShared(s);
    return s;
}

// Dialogs answered at once; the requests are kept.
struct InitDialogs {
    // The responder captures this, so the object has to stay where it was built for as long as
    // dialogs may appear. There is one responder per process: building a second InitDialogs takes
    // over from the first.
    InitDialogs() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            seen << r;
            // Read when the dialog is asked, not when the responder is installed, so a test can
            // set answer after construction and before the start-up runs.
            return answer;
        });
    }
    // Removes the responder before the members it writes to are gone. Scopes in the tests are
    // drawn around this, so that dialogs of one part are not counted in the next.
    ~InitDialogs() { TessolDialogSeam::setResponder({}); }
    QStringList titles() const {
        QStringList t;
        for (const auto& r : seen)
            t << r.title;
        return t;
    }
    QList<TessolDialogRequest> seen;
    // The answer for standard boxes. Boxes with their own buttons need
    // TessolDialogSeam::customButtonAnswer(); the catalog question treats this default as not
    // choosing a new catalog.
    int answer = QMessageBox::Ok;
};

// Both variables are static, so one window serves the whole process and is started by whichever
// test comes first. Settings, results and start-up state carry over from test to test, which is
// why tests set the values they depend on or run in a fresh process.
SXMainWindow* initWindow() {
    static char name[] = "sx_initchain_tests";
    static SXMainWindow* w = mainwindowtest::startHeadlessWindow(name);
    return w;
}

// Asks the production code for its sub-steps by adding them to a chain that is never run. The
// expected order thus follows the real registration and needs no second list to be kept here.
QStringList serviceStepNames() {
    SXInitChain chain;
    SXStartupState state;
    SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(nullptr);
    SXServicesStartup::addServiceSteps(chain, ctx, state);
    return chain.stepNames();
}

// Everything the chain runs, in order, once all succeeds.
QStringList fullTrace() {
    // Flattens the two levels into the order the trace shows. A step is noted when it is entered,
    // so the sub-steps come directly after their parent: for steps p, initializeServices, q and
    // sub-steps s1, s2 the result is p, initializeServices, s1, s2, q.
    QStringList all;
    const QStringList services = serviceStepNames();
    for (const QString& step : SXMainWindow::initializeStepNames()) {
        all << step;
        if (step == "initializeServices") all << services;
    }
    return all;
}

} // namespace

// ---- The chain itself -----------------------------------------------------------------------------

TEST(SXInitChain, RunsInOrderAndStopsAtTheFirstFatalFailureWithItsMessage) {
    // The lambdas append to ran themselves, which gives a record independent of the chain's own
    // list in the result. The two are compared further down.
    QStringList ran;
    SXInitChain chain;
    chain.add("a", "step a>", [&] {
        ran << "a";
        return kVXNoErr;
    });
    // An optional step: its non-zero code must neither end the run nor show up in the result, so c
    // still gets its turn.
    chain.addOptional("b", "", [&] {
        ran << "b";
        return 1025;
    }); // logged, not fatal
    chain.add("c", "", [&] {
        ran << "c";
        // The message is handed over through a static function, not through the return value. The
        // chain picks it up when the step that set it also returns an error.
        SXInitChain::setFailureMessage("c could not start");
        return 77;
    });
    chain.add("d", "", [&] {
        ran << "d";
        return kVXNoErr;
    });
    SXInitChainResult r = chain.run();
    EXPECT_EQ(r.code, 77);
    EXPECT_EQ(r.failedStep, "c");
    EXPECT_EQ(r.message, "c could not start");
    // The failing step counts as having run, the one after it does not: c is in the list and d is
    // missing from both records.
    EXPECT_EQ(ran, QStringList({"a", "b", "c"}));
    EXPECT_EQ(r.ran, QStringList({"a", "b", "c"}));

    // A step that fails without saying why gets a plain message; a message
    // left by an earlier, succeeding step is not carried over.
    SXInitChain second;
    // Succeeds but leaves a message behind, so that the next failure would show "stale" if the
    // chain did not clear the text between steps.
    second.add("x", "", [] {
        SXInitChain::setFailureMessage("stale");
        return kVXNoErr;
    });
    second.add("y", "", [] { return 5; });
    r = second.run();
    EXPECT_EQ(r.failedStep, "y");
    // The fallback is built from the step's name and its code, here y and 5, so even a silent
    // failure names its place.
    EXPECT_EQ(r.message, "y failed (code 5).");
}

// ---- The main window's chain -----------------------------------------------------------------------

TEST(SXMainWindowInit, RunsEveryStepAndSubStepInOrder) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    // The trace is shared by all chains and grows over runs. Without clearing it, steps of an
    // earlier test would stand in front of the ones compared here.
    SXInitChain::clearTrace();
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    EXPECT_EQ(SXInitChain::trace(), fullTrace());
    // The framework calls in the order the steps make them.
    const QStringList expected = {
        "httpStartup",
        "pixelCreatorStartup",
        "migrateUserData",
        "registerModel",
        "startNetworkListening",
        "exploreInitialize",
        "exploreRunLoaderThread",
        "backgroundTasksInitialize",
        "editStackConfigInitialize",
        "ndInitialize",
        "ndIngestPresets",
        "exploreLoadSmartAlbums",
        "cloudSyncStartup",
        "setImageCacheMaxWriteQueueKB",
        "previewInitialize",
        "previewSetMemoryCacheMaxSizeKB",
        "previewPause",
        "importMgrCreate",
        "exportMgrAttach",
        "batchMgrInitialize",
        "exportCacheInitialize",
        "loadPerCameraDefaults",
        "shortcutsInitialize",
        "setImageCacheFolder",
    };
    // Compared as a whole, so a call too many fails as well as one too few or one out of place. No
    // exploreUpgrade or ndDeleteAllSidecarMetadata is expected because the recorder reports
    // neither an old nor a new database, and previewResume belongs to the start-up after the
    // splash.
    EXPECT_EQ(services->calls, expected);
    EXPECT_EQ(w->lastInitResult().code, kVXNoErr);
    EXPECT_TRUE(w->lastInitResult().failedStep.isEmpty());
    EXPECT_GE(services->taskThreads, 1);
    EXPECT_FALSE(w->imageCacheFolder().isEmpty());
    // The recorder is taken out again because the shared services outlive the test, and later
    // tests may want the real ones.
    SXStartupServices::setShared(nullptr);
}

// The sync service is started by the test itself, since the recorder's cloudSyncStartup() only
// notes its name. What is checked is that initialize() finds the running service and attaches the
// application's parts to it.
TEST(SXMainWindowInit, TheRunningCloudSyncIsGivenTheExtrasSaverTheAssetListenerAndItsMigration) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    // Counted before the start because the window is shared and earlier start-ups may have left
    // listeners on the bus. Only the difference of one is expected.
    const int listenersBefore = SXAssetMgr::instance()->messageBus()->listenerCount();
    ASSERT_EQ(VXNimbrel::startup(nullptr, nullptr), kVXNoErr);
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    IVXNimbrelExtras* extras = VXNimbrel::sharedInstance()->copyExtrasInterface();
    EXPECT_NE(dynamic_cast<SXNimbrelExtraSaver*>(extras), nullptr);
    // copyExtrasInterface() gives out a reference of the caller's own, which has to be released
    // here. The guard covers the case where the check above failed on null.
    if (extras) extras->Release();
    EXPECT_EQ(SXAssetMgr::instance()->messageBus()->listenerCount(), listenersBefore + 1);
    // The service's data-migration request reaches the migrator (which
    // finds no previous datastore here).
    ASSERT_NE(SXNimbrelMigrator::instance(), nullptr);
    // Starts as true so that the false expected below can only come from the request having
    // written its answer.
    bool done = true;
    EXPECT_EQ(VXNimbrel::sharedInstance()->requestDataMigration(false, &done), kVXNoErr);
    EXPECT_FALSE(done);
    VXNimbrel::shutdown();
    SXStartupServices::setShared(nullptr);
}

// Walks through each step and sub-step the full trace names and makes just that one fail. A step
// added to the chain is covered without touching this test, unless it is optional, in which case
// its name belongs in the list below.
TEST(SXMainWindowInit, AFailureAtEachStepStopsTheChainThereWithItsMessage) {
    SXMainWindow* w = initWindow();
    const QStringList all = fullTrace();
    // Non-fatal sub-steps are logged and the chain goes on.
    const QStringList optional = {"initializeNimbrel", "initializePreviewService"};
    for (const QString& step : all) {
        SCOPED_TRACE(step.toStdString());
        auto services = installServices();
        SXInitChain::clearTrace();
        // The injector is asked with the name of each step and a non-zero answer stands for the
        // failure of that step. Steps with other names get kVXNoErr and go on as usual.
        SXInitChain::setFailureInjector(
            [step](const QString& name) { return name == step ? 4242 : kVXNoErr; });
        const VXResult err = w->initialize();
        // Taken out before anything is checked, since it is static and the optional rows leave the
        // loop body early through continue.
        SXInitChain::setFailureInjector({});
        const QStringList trace = SXInitChain::trace();
        if (optional.contains(step)) {
            EXPECT_EQ(err, kVXNoErr);
            EXPECT_EQ(trace, all);
            continue;
        }
        EXPECT_EQ(err, 4242);
        // The chain ran up to the failing step and nothing after it.
        EXPECT_EQ(trace, all.mid(0, all.indexOf(step) + 1));
        const SXInitChainResult r = w->lastInitResult();
        // Sub-steps run in a chain nested inside initializeServices. The window's result therefore
        // names the parent as the failed step, and only the message tells which sub-step it was.
        const bool subStep = !SXMainWindow::initializeStepNames().contains(step);
        EXPECT_EQ(r.failedStep, subStep ? QString("initializeServices") : step);
        EXPECT_TRUE(r.message.contains(step)) << r.message.toStdString();
        if (step == "initializeServer") {
            // The server is the last step: everything else has run.
            EXPECT_TRUE(services->calls.contains("setImageCacheFolder"));
        }
    }
    SXStartupServices::setShared(nullptr);
}

// Unlike the injected failures, these come from the service calls themselves, so this checks that
// each step passes on or swallows the code it receives. The fatal column is the contract: a row
// set to false must let the whole chain finish.
TEST(SXMainWindowInit, AFailingServiceStopsTheChainAndLaterServicesAreNotStarted) {
    SXMainWindow* w = initWindow();
    struct Row {
        const char* call;
        bool fatal;
    } rows[] = {
        {"registerModel", true},
        {"startNetworkListening", true},
        {"backgroundTasksInitialize", true},
        {"editStackConfigInitialize", true},
        {"ndInitialize", true},
        {"exploreLoadSmartAlbums", true},
        {"importMgrCreate", true},
        {"exportMgrAttach", true},
        {"batchMgrInitialize", true},
        {"exportCacheInitialize", true},
        {"shortcutsInitialize", true},
        {"migrateUserData", true},
        {"cloudSyncStartup", false},
        {"previewInitialize", false},
        {"pixelCreatorStartup", false},
        {"ndIngestPresets", false},
        {"loadPerCameraDefaults", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        auto services = installServices();
        // One code per row on a new recorder. The migrateUserData row also depends on the
        // migration setting being unfinished, because the call is not made at all otherwise.
        services->codes[row.call] = 1201;
        const VXResult err = w->initialize();
        if (!row.fatal) {
            EXPECT_EQ(err, kVXNoErr);
            // setImageCacheFolder is the last call of a complete start, so finding it shows that
            // the chain went through to its end despite the failure.
            EXPECT_TRUE(services->calls.contains("setImageCacheFolder")); // the plug-in step ran
            continue;
        }
        EXPECT_EQ(err, 1201);
        // The failing call is still recorded, and being last it shows that no later service was
        // started after it.
        EXPECT_EQ(services->calls.last(), QString(row.call));
    }
    SXStartupServices::setShared(nullptr);
}

TEST(SXMainWindowInit, MigrationRunsOnlyWhileNotFinished) {
    SXMainWindow* w = initWindow();
    SXSettings* s = SXSettings::sharedInstance();
    auto services = installServices();
    // 1 means that the migration has been done, 0 that it is still due. The test ends with 0, so
    // starts after it ask for the migration again.
    s->setDataMigrationFromPreviousVersionFinished(1);
    ASSERT_EQ(w->initialize(), kVXNoErr);
    EXPECT_FALSE(services->calls.contains("migrateUserData"));
    s->setDataMigrationFromPreviousVersionFinished(0);
    // The same recorder is used for the second start, so its list is emptied; a call left over
    // from the first would otherwise satisfy the check.
    services->calls.clear();
    ASSERT_EQ(w->initialize(), kVXNoErr);
    EXPECT_TRUE(services->calls.contains("migrateUserData"));
    SXStartupServices::setShared(nullptr);
}

TEST(SXMainWindowInit, ServicesThisBuildLacksAreSkippedNotFaked) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    for (int i = 0; i < SXStartupServices::kServiceCount; ++i)
        services->missing.insert(i);
    // With no service present the start must still succeed: a lacking service is left out and is
    // not treated as an error. Compare initializeNDService() called by itself, which does report a
    // lacking catalog.
    ASSERT_EQ(w->initialize(), kVXNoErr);
    // Nothing but the cache sizes and the cache folder was handed over.
    EXPECT_EQ(services->calls, QStringList({"setImageCacheMaxWriteQueueKB", "setImageCacheFolder"}));
    SXStartupServices::setShared(nullptr);
}

// ---- Catalog start and conversion ------------------------------------------------------------------

TEST(SXServicesStartup, CatalogParametersFromTheSettings) {
    // Called for its side effect: the settings and the context used below need the application
    // that the window start creates.
    initWindow();
    SXSettings* s = SXSettings::sharedInstance();
    SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(nullptr);
    struct Row {
        int32_t stored;
        int32_t used;
    } rows[] = {{60000, 300000}, {300000, 300000}, {59999, 59999}, {120000, 120000}};
    for (const Row& r : rows) {
        s->setTimeBetweenPolledScans(r.stored);
        // Of these rows only the exact value 60000 is replaced, by 300000. 59999, one below it,
        // and 120000 pass unchanged, so this is neither a lower limit nor a rounding.
        EXPECT_EQ(SXServicesStartup::makeExploreParams(ctx).timeBetweenWatchedFolderScanMS, r.used)
            << r.stored;
        // The replacement is also stored in the settings, so the next start reads 300000 directly.
        EXPECT_EQ(s->timeBetweenPolledScans(), r.used);
    }
    SXExploreParams p = SXServicesStartup::makeExploreParams(ctx);
    EXPECT_TRUE(p.enableWatchedFolders);
    EXPECT_EQ(p.datastore, 2);
    EXPECT_EQ(p.datastoreType, 4);
    EXPECT_EQ(p.metadataFileExtensions, QStringList({"xmp", "varnel", "varnelx"}));
    EXPECT_EQ(QFileInfo(p.datastoreLocation).fileName(), "ExploreService");
    EXPECT_FALSE(p.recoverQuestion); // not asked for this product
    // The host alone turns watched folders off. The context is a plain value that each
    // makeExploreParams() call reads anew, so changing one field and calling again is enough.
    ctx.launchHost = SXApplication::kLaunchPhotoshop;
    EXPECT_FALSE(SXServicesStartup::makeExploreParams(ctx).enableWatchedFolders);
    ctx.productID = 1;
    // The question is a callable that is empty unless asked for. With product 1 it is filled in;
    // the default context used above leaves it empty.
    EXPECT_TRUE(static_cast<bool>(SXServicesStartup::makeExploreParams(ctx).recoverQuestion));
}

// Runs the services step directly with a state of its own, so the test can look at the
// conversion's leftovers without reading them from the window.
TEST(SXServicesStartup, AnOlderCatalogIsConvertedOnAWorkerAndItsItemsDroppedAfterTheSyncStep) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    services->upgradeNeeded = true;
    services->oldVersion = 4;
    InitDialogs dialogs;
    SXStartupState state;
    SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(w);
    ASSERT_EQ(SXServicesStartup::initializeServices(ctx, state), kVXNoErr);
    EXPECT_TRUE(state.catalogUpgraded);
    EXPECT_EQ(state.previousCatalogVersion, 4);
    // exploreUpgrade() noted the thread it ran on. It must not be this one, since a long
    // conversion would otherwise block the interface.
    EXPECT_NE(services->upgradeThread, QThread::currentThread());
    // The loader starts after the conversion; the converted items were
    // handed to the sync step and then dropped.
    EXPECT_LT(services->calls.indexOf("exploreUpgrade"), services->calls.indexOf("exploreRunLoaderThread"));
    // The recorder handed out two keys, k1 and k2. Both the pending flag and the keys must be gone
    // at the end, or the converted items would be offered for syncing again.
    EXPECT_FALSE(state.upgradeCommandPending);
    EXPECT_TRUE(state.keysToSync.isEmpty());
    EXPECT_TRUE(dialogs.seen.isEmpty());
    SXStartupServices::setShared(nullptr);
}

// Two kinds of refusal: 1069 has a box of its own, any other code such as 1201 only ends up in the
// chain's message. In both cases the original code reaches the caller of initialize().
TEST(SXServicesStartup, ARefusedConversionShowsItsMessageAndStopsStartUp) {
    SXMainWindow* w = initWindow();
    struct Row {
        VXResult code;
        const char* title; // the box shown, or none
    } rows[] = {{1069, "Photo Database Conversion Error"}, {1201, nullptr}};
    for (const Row& row : rows) {
        auto services = installServices();
        services->upgradeNeeded = true;
        services->codes["exploreUpgrade"] = row.code;
        InitDialogs dialogs;
        SXInitChain::clearTrace();
        EXPECT_EQ(w->initialize(), row.code);
        // The loader must not start on a catalog whose conversion failed, and the step after the
        // catalog must not be entered either.
        EXPECT_FALSE(services->calls.contains("exploreRunLoaderThread"));
        EXPECT_FALSE(SXInitChain::trace().contains("initializeBackgroundTaskMgr"));
        const SXInitChainResult r = w->lastInitResult();
        EXPECT_EQ(r.failedStep, "initializeServices");
        if (row.title) {
            ASSERT_EQ(dialogs.titles(), QStringList({row.title}));
            EXPECT_TRUE(dialogs.seen[0].text.startsWith(
                "The previous version of the Varnel photo database could not be "
                "converted to the new version."));
            // The text of the box is also the chain's message, so whoever reads the result learns
            // the same reason that the user saw.
            EXPECT_EQ(r.message, dialogs.seen[0].text);
        } else {
            EXPECT_TRUE(dialogs.seen.isEmpty());
            // The version in this text comes from the recorder's oldVersion, which is left at its
            // default of 3.
            EXPECT_TRUE(r.message.contains("could not be upgraded from version 3"))
                << r.message.toStdString();
        }
    }
    SXStartupServices::setShared(nullptr);
}

// The code travels unchanged from exploreInitialize() to the caller, while the box gives the
// number and the assurance that the file is not altered.
TEST(SXServicesStartup, ACatalogThatCannotBeOpenedIsReportedAndStopsTheChain) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    services->codes["exploreInitialize"] = 1070;
    InitDialogs dialogs;
    EXPECT_EQ(w->initialize(), 1070);
    ASSERT_EQ(dialogs.titles(), QStringList({"Photo Catalog"}));
    EXPECT_TRUE(dialogs.seen[0].text.contains("cannot be opened (error 1070)"));
    EXPECT_TRUE(dialogs.seen[0].text.contains("left as it is"));
    EXPECT_EQ(w->lastInitResult().message, dialogs.seen[0].text);
    EXPECT_FALSE(services->calls.contains("backgroundTasksInitialize"));
    // Being the last call of a full start, its absence shows that the chain ended here and did not
    // merely skip the services next in line.
    EXPECT_FALSE(services->calls.contains("setImageCacheFolder"));
    SXStartupServices::setShared(nullptr);
}

TEST(SXServicesStartup, TheSettingsServiceStartsOnTheCatalogWithItsFolders) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    services->newDatabase = true;
    SXStartupState state;
    SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(w);
    ASSERT_EQ(SXServicesStartup::initializeNDService(ctx, state), kVXNoErr);
    // The settings database is tied to its catalog by this id: it is the GUID the catalog reports,
    // here the recorder's fixed answer.
    EXPECT_EQ(services->ndParams.machineUUID, "db-guid");
    EXPECT_FALSE(services->ndParams.writeSidecarFiles); // never for this product
    EXPECT_EQ(QFileInfo(services->ndParams.databaseLocation).fileName(), "NDService");
    // The folder must exist on disk by now, not merely be named in the parameters.
    EXPECT_TRUE(QFileInfo(services->ndParams.userPresetLocation).isDir());
    EXPECT_TRUE(services->ndParams.sidecarPathResolver != nullptr);
    // A new catalog drops the sidecar metadata of an earlier one.
    EXPECT_TRUE(services->calls.contains("ndDeleteAllSidecarMetadata"));
    // Without a catalog there is nothing to start the settings on.
    services->missing.insert(SXStartupServices::kCatalog);
    // The same state and context are used again, with only the catalog taken away. Here the
    // lacking service is an error, because the settings database takes its identity from the
    // catalog.
    EXPECT_EQ(SXServicesStartup::initializeNDService(ctx, state), kVXErrNoCatalogService);
    SXStartupServices::setShared(nullptr);
}

namespace {

// A plain function, as the log takes a function pointer with a context pointer. The entry is a
// view that need not end in a zero byte, so its length is passed along and the text is copied.
void collectLog(std::string_view entry, void* context) {
    static_cast<QStringList*>(context)->append(QString::fromUtf8(entry.data(), int(entry.size())));
}

} // namespace

// The presets folders: the user's is made with every missing parent; a
// shipped data folder that is absent is said once, without a failure line,
// and one that exists gets its presets folder.
TEST(SXServicesStartup, PresetFoldersAreMadeWholeAndAnAbsentSystemFolderIsNoFailure) {
    // The absent folder is said once per process: counted in a process of
    // its own, whatever ran before it in this one.
    mainwindowtest::inAFreshProcess([] {
        SXMainWindow* w = initWindow();
        const QString root =
            QDir::cleanPath(qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/presetdirs");
        // Clears what an earlier run left, since the test is about folders being created and would
        // prove nothing if they were already there.
        QDir(root).removeRecursively();
        QStringList lines;
        // The log now holds a pointer to a local list, so the sink has to be removed again before
        // this function ends.
        VXLogSetSink(&collectLog, &lines);
        SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(w);
        // None of new, app and data exists yet, so the presets folder can only appear if all
        // missing parents are made with it.
        ctx.appDataFolder = root + "/new/app/data";
        ctx.systemDataFolder = root + "/no/such/system";
        SXNDParams params;
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(SXServicesStartup::makeNDServiceParams(ctx, &params), kVXNoErr);
        EXPECT_TRUE(QFileInfo(root + "/new/app/data/Presets").isDir());
        EXPECT_FALSE(QFileInfo::exists(ctx.systemDataFolder));
        EXPECT_EQ(lines.filter("Could not make").size(), 0) << lines.join("\n").toStdString();
        // The parameters were made twice above with the same absent folder, so exactly one line
        // shows that the notice is not repeated.
        EXPECT_EQ(lines.filter("No factory presets").size(), 1) << lines.join("\n").toStdString();
        ctx.systemDataFolder = root + "/system";
        ASSERT_TRUE(QDir().mkpath(ctx.systemDataFolder));
        // The third call, now with the system folder present. Its result is in the parameters as
        // well as on disk, and no failure line may have appeared over all three calls.
        ASSERT_EQ(SXServicesStartup::makeNDServiceParams(ctx, &params), kVXNoErr);
        EXPECT_TRUE(QFileInfo(root + "/system/Presets").isDir());
        EXPECT_EQ(params.factoryPresetLocation, root + "/system/Presets");
        EXPECT_EQ(lines.filter("Could not make").size(), 0);
        VXLogSetSink(nullptr, nullptr);
    });
}

TEST(SXServicesStartup, TheConsistencyCheckRunsOnceAndIsThenClearedAndSaved) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    SXSettings* s = SXSettings::sharedInstance();
    s->setRunExploreServiceConsistencyCheck(1);
    SXStartupState state;
    ASSERT_EQ(SXServicesStartup::initializeServices(SXServicesStartup::contextForApp(w), state), kVXNoErr);
    // The request is read from the parameters the recorder copied, because the setting itself has
    // already been cleared again when the step returns.
    EXPECT_TRUE(services->params.runConsistencyCheck);
    EXPECT_EQ(s->runExploreServiceConsistencyCheck(), 0);
    SXStartupServices::setShared(nullptr);
}

// ---- The real catalog (SQLite under the test's own data folder) -------------------------------------

namespace {

// Built from the same context the start-up uses, so the tests prepare and inspect the very folder
// that the catalog will be opened in.
QString catalogFolder() {
    return SXServicesStartup::contextForApp(nullptr).appDataFolder + "/ExploreService";
}

// The window with the real framework services, as on a first launch: what
// an earlier test in this process started (the catalog, the settings and
// preview services, the start-up's listeners) is stopped and the catalog's
// and settings service's folders are gone, so each test finds what it
// would find alone.
SXMainWindow* windowOnAFirstLaunch() {
    // The order matters. The recorder goes first so that real services are used, then the
    // listeners are dropped while the services they listen to still exist, then the services end
    // in the reverse of their start order, and the folders go last, once no service holds a
    // database open in them.
    SXMainWindow* w = initWindow();
    SXStartupServices::setShared(nullptr);
    // Null while the window has not been initialised yet, as when this helper is used by the first
    // test of a process.
    if (SXStartupState* state = w->startupState()) {
        state->ndListener.reset();
        state->volumeListener.reset();
    }
    VXPreviewSvc::setSharedInstance(nullptr);
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    const QString appData = SXServicesStartup::contextForApp(nullptr).appDataFolder;
    QDir(catalogFolder()).removeRecursively();
    QDir(appData + "/NDService").removeRecursively();
    return w;
}

// Keeps the log's entries while it lives.
struct LogCapture {
    // The sink lambda captures nothing, so that it can serve as a plain function pointer, and
    // finds its object through the context argument. As with InitDialogs, the object must not move
    // while it is installed.
    LogCapture() {
        VXLogSetSink(
            [](std::string_view entry, void* self) {
                auto* me = static_cast<LogCapture*>(self);
                // Entries may come from service threads while the test reads, so both sides take
                // the lock and all() returns a copy.
                QMutexLocker lock(&me->mutex);
                me->text += QString::fromUtf8(entry.data(), static_cast<int>(entry.size())) + "\n";
            },
            this);
    }
    ~LogCapture() { VXLogSetSink(nullptr, nullptr); }
    QString all() {
        QMutexLocker lock(&mutex);
        return text;
    }
    QMutex mutex;
    QString text;
};

} // namespace

TEST(SXMainWindowCatalog, ANewCatalogStartsAndTheSettingsServiceStartsOnIt) {
    SXMainWindow* w = windowOnAFirstLaunch();
    InitDialogs dialogs;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->newDatabase());
    EXPECT_EQ(catalog->currentVersion(), VXExploreService::latestVersion());
    EXPECT_TRUE(QFileInfo(catalogFolder() + "/" + VXExploreService::kDatabaseFileName).isFile());
    ASSERT_NE(VXNDService::sharedInstance(), nullptr);
    // Checks with the real services what the recorder could only suggest: the settings service
    // carries the GUID of the catalog it was started on.
    EXPECT_EQ(VXNDService::sharedInstance()->params()->machineUUID(), catalog->getDatabaseGuid());
    EXPECT_FALSE(w->startupState()->catalogUpgraded);
    EXPECT_TRUE(dialogs.seen.isEmpty());
    // The preview service waits, paused, with the application's metadata
    // tools, which answer from the catalog.
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    ASSERT_NE(previews, nullptr);
    EXPECT_TRUE(previews->isPaused());
    ASSERT_NE(previews->metadataTools(), nullptr);
    int32_t added = 0;
    // The photo need not exist as a file; a catalog entry with a path is all that the following
    // look-ups use.
    ASSERT_EQ(catalog->addPhotos({VXQtPath("/photos/b/IMG_2.jpg")}, &added), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/photos/b/IMG_2.jpg"), &key), kVXNoErr);
    // Starts at -1 by -1 so that the 0 by 0 expected for a photo without known dimensions must
    // have been written by the call.
    QSize size(-1, -1);
    EXPECT_EQ(previews->metadataTools()->pixelSize(key, &size), kVXNoErr);
    EXPECT_EQ(size, QSize(0, 0));
    // The sidecar path resolver answers from the real catalog.
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
    // A resolver made here has not reported a path before, so the first answer counts as a change.
    // The name is formed by replacing the extension: IMG_2.jpg becomes IMG_2.varnel in the same
    // folder.
    SXNDSidecarPathResolver resolver;
    QString sidecar;
    bool changed = false;
    ASSERT_EQ(resolver.sidecarPathForGuid(guid, &sidecar, &changed), kVXNoErr);
    EXPECT_EQ(sidecar, "/photos/b/IMG_2.varnel");
    EXPECT_TRUE(changed);
    QString found;
    EXPECT_EQ(resolver.guidForPath("/photos/b/IMG_2.jpg", &found), kVXNoErr);
    EXPECT_EQ(found, guid);
    // A path the catalog does not know is a normal answer with an empty GUID and not an error. The
    // variable held the GUID of the photo before, so this also shows that it is emptied.
    EXPECT_EQ(resolver.guidForPath("/photos/nowhere.jpg", &found), kVXNoErr);
    EXPECT_TRUE(found.isEmpty());
    // The settings' share (never below its floor) within the decoded
    // previews' budget, which is always the smaller.
    EXPECT_EQ(previews->memoryCacheMaxSize(),
              VXImageCacheSizes::previewRamBudgetKB(VXProcessGetPhysicalMem()));
    // The post-splash start-up resumes it.
    ASSERT_EQ(w->appDidFinishLaunching(false), kVXNoErr);
    EXPECT_FALSE(previews->isPaused());
}

namespace {

// An RGB profile of its own: the Adobe RGB profile renamed, so that it is
// none of the built-in standard profiles.
VXColorProfileRef ownProfile(const char* name5) {
    // Patches the name inside the raw ICC data. The new name must have exactly five characters
    // like "Adobe", because the profile's tags are found by offset and size and any other length
    // would shift them. The caller owns the returned profile; null means that one of the library
    // calls failed.
    VXColorProfileRef adobe = nullptr;
    if (VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe)) return nullptr;
    size_t size = 0;
    const uint8_t* data = VXColorProfileGetICCData(adobe, &size);
    // Copied before the release below, since the data pointer belongs to the profile object.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    VXColorProfileRelease(adobe);
    // In UTF-16BE each of these ASCII letters takes two bytes, a zero and then the letter, so
    // "Adobe" becomes ten bytes beginning 00 41. The plain search cannot find this form, which is
    // why there are two passes.
    std::string wide; // the description as UTF-16BE text
    for (char c : std::string("Adobe"))
        wide += std::string(1, '\0') + c;
    std::string wideName;
    for (int i = 0; i < 5; ++i)
        wideName += std::string(1, '\0') + name5[i];
    // The search goes on from the place just replaced. It ends because the new name does not
    // contain "Adobe" itself, which callers have to respect.
    for (size_t at = bytes.find("Adobe"); at != std::string::npos; at = bytes.find("Adobe", at))
        bytes.replace(at, 5, name5);
    for (size_t at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at))
        bytes.replace(at, wide.size(), wideName);
    VXColorProfileRef own = nullptr;
    if (VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), &own)) return nullptr;
    return own;
}

} // namespace

// What the preview service reads from an image reaches the real catalog: a
// photo's own colour profile by name, a standard one by its code, and the
// image's keywords.
TEST(SXMainWindowCatalog, ThePreviewServicesImageMetadataReachesTheCatalog) {
    SXMainWindow* w = windowOnAFirstLaunch();
    InitDialogs dialogs;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    ASSERT_NE(catalog, nullptr);
    IPreviewSvcMetadataTools* tools = VXPreviewSvc::sharedInstance()->metadataTools();
    ASSERT_NE(tools, nullptr);
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos({VXQtPath("/photos/c/own.jpg"), VXQtPath("/photos/c/std.jpg")}, &added),
              kVXNoErr);

    VXMetaDataRef md = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
    // Three keywords go in: "harbour", "Harbour " with a capital and a trailing blank, and
    // "night". They are checked below after the catalog has reduced them to two.
    VXMetaDataSetRawXMP(
        md, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "<dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>Harbour </rdf:li><rdf:li>night</rdf:li>"
            "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
    VXMetaDataSetCameraTexts(md, "Canon", "EOS R5", "");
    VXMetaDataSetOrientation(md, 1);

    // name and code exclude each other: a profile of the photo's own is stored by name with code
    // 0, a standard one by code with an empty name. The profile is only borrowed here, so both are
    // released after the loop.
    struct Case {
        const char* path;
        VXColorProfileRef profile;
        uint32_t colorSpace;
        QString name;
        int32_t code;
    };
    VXColorProfileRef own = ownProfile("Wider");
    ASSERT_NE(own, nullptr);
    // Makes sure the renamed profile is not recognised as a standard one. Otherwise both cases
    // would take the same way and the name would not be tested.
    ASSERT_EQ(VXColorProfileGetStandard(own), 0u);
    VXColorProfileRef srgb = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb), kVXNoErr);
    const Case cases[] = {
        {"/photos/c/own.jpg", own, 0, "Wider RGB (1998)", 0},
        {"/photos/c/std.jpg", srgb, kVXColorProfileSRGB, QString(), int32_t(kVXColorProfileSRGB)},
    };
    for (const Case& c : cases) {
        // The same metadata object is used for both cases, so the colour space has to be set anew
        // each time.
        VXMetaDataSetColorSpace(md, c.colorSpace);
        VXExploreKey key;
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(c.path), &key), kVXNoErr);
        // Starts as true so that the false expected after the update must have been written by the
        // call.
        bool changed = true;
        int32_t orientation = 0;
        ASSERT_EQ(tools->updateMetadataFromImage(key, 2, md, c.profile, "LKO2", &changed, &orientation),
                  kVXNoErr)
            << c.path;
        EXPECT_FALSE(changed);
        VXExploreBaseItem* item = nullptr;
        // readCopy() gives a reference that the test has to release, which happens at the end of
        // each round.
        ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->metadata().colorProfile, c.name) << c.path;
        EXPECT_EQ(item->metadata().colorProfileEnum, c.code) << c.path;
        EXPECT_EQ(item->metadata().make, "Canon");
        // The catalog's normalisation keeps one of two keywords that differ
        // only by case and blanks.
        EXPECT_EQ(item->metadata().keywords, (QStringList{"harbour", "night"})) << c.path;
        EXPECT_EQ(item->blurhash(), "LKO2");
        item->Release();
    }
    VXColorProfileRelease(own);
    VXColorProfileRelease(srgb);
    VXMetaDataRelease(md);

    // The image's dates decide whether it wins over the catalog's metadata:
    // an image changed after its capture and after the catalog's last
    // change wins; an older one only fills empty fields.
    auto dated = [](const char* make, const char* changed) {
        // Builds metadata with a fixed capture date of 1 May 2024, 09:30, and a change date chosen
        // by the caller, so the change date alone decides the outcome. The caller releases the
        // result.
        VXMetaDataRef m = nullptr;
        VXMetaDataCreate(&m);
        VXMetaDataSetRawXMP(
            m, std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
                           "exif:DateTimeOriginal=\"2024-05-01T09:30:00\" xmp:ModifyDate=\"") +
                   changed + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
        VXMetaDataSetCameraTexts(m, make, "Body", "");
        return m;
    };
    VXExploreKey key;
    // This photo already has the make "Canon" from the loop above, but that metadata carried no
    // dates, so the first dated image meets a catalog entry without a change date.
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/photos/c/own.jpg"), &key), kVXNoErr);
    struct Step {
        const char* make;
        const char* changed;
        QString expected;
    };
    // The steps build on each other. 2 June is after the capture and there is no earlier change
    // date, so Nikon is taken. 1 March is before 2 June, and as the make is not empty it stays
    // Nikon. 1 July is after 2 June, so Fujifilm replaces it.
    const Step steps[] = {
        {"Nikon", "2024-06-02T10:00:00", "Nikon"}, // newer than the catalog's (none yet): wins
        {"Sony", "2024-03-01T10:00:00", "Nikon"},  // older than the catalog's now: fills only
        {"Fujifilm", "2024-07-01T10:00:00", "Fujifilm"},
    };
    for (const Step& step : steps) {
        VXMetaDataRef m = dated(step.make, step.changed);
        bool changed = false;
        int32_t orientation = 0;
        ASSERT_EQ(tools->updateMetadataFromImage(key, 2, m, nullptr, QString(), &changed, &orientation),
                  kVXNoErr);
        VXMetaDataRelease(m);
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
        EXPECT_EQ(item->metadata().make, step.expected) << step.make;
        // The capture date is the same in all three images and must be there after each step, also
        // after the one whose make was not taken.
        EXPECT_EQ(item->metadata().captureDate, QDateTime(QDate(2024, 5, 1), QTime(9, 30))) << step.make;
        item->Release();
    }
}

namespace {

using scalora_test::pumpUntil;

} // namespace

// The services step leaves a volume-change listener on the real catalog:
// news of volumes from the catalog's threads reaches the application's
// deviceConfigChanged() on the GUI thread; once the listener is gone nothing
// more arrives, not even a notification that was on its way.
TEST(SXMainWindowCatalog, VolumeChangesReachTheApplicationOnTheGUIThread) {
    const bool canMount = scalora_test::privateMountNamespace(); // before the application starts its threads
    SXMainWindow* w = windowOnAFirstLaunch();
    InitDialogs dialogs;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    ASSERT_NE(w->startupState()->volumeListener, nullptr);
    auto* app = qobject_cast<SXApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Counts over the whole test and is never reset: 1 after the direct call, 2 after the mount, 3
    // after the unmount.
    int told = 0;
    bool offGuiThread = false;
    // With a direct connection the lambda runs in the thread that emits the signal, and only so
    // can the thread check see a wrong one. A queued connection would bring each call to the GUI
    // thread and hide it.
    QObject::connect(
        app, &SXApplication::deviceConfigChanged, app,
        [&] {
            ++told;
            if (QThread::currentThread() != app->thread()) offGuiThread = true;
        },
        Qt::DirectConnection);

    // Plays the catalog's thread. After join() the notification has been handed over, but no event
    // loop has run here since, so the count must still be 0.
    std::thread([&] {
        w->startupState()->volumeListener->dataSourceOnline(VXQtPath("/media/card", true));
    }).join();
    EXPECT_EQ(told, 0) << "told on the GUI thread, not on the catalog's";
    // Running the event loop is what delivers the waiting notification on this thread.
    EXPECT_TRUE(pumpUntil([&] { return told == 1; }));
    EXPECT_FALSE(offGuiThread);

    if (canMount) {
        const QString volume =
            QDir::cleanPath(qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/volume-change");
        ASSERT_TRUE(QDir().mkpath(volume));
        // A small memory file system serves as the volume. This needs the private mount namespace
        // entered above, so the block is left out where that was refused.
        ASSERT_EQ(::mount("scalora-test", volume.toUtf8().constData(), "tmpfs", 0, "size=1m"), 0) << errno;
        EXPECT_TRUE(pumpUntil([&] { return told == 2; })) << "a volume mounted";
        ASSERT_EQ(::umount(volume.toUtf8().constData()), 0) << errno;
        EXPECT_TRUE(pumpUntil([&] { return told == 3; })) << "a volume unmounted";
        EXPECT_FALSE(offGuiThread);
    }

    const int before = told;
    // Sends one more notification and removes the listener before any event is processed, so the
    // message is on its way while its receiver goes.
    std::thread([&] {
        w->startupState()->volumeListener->dataSourceOffline(VXQtPath("/media/card", true));
    }).join();
    w->startupState()->volumeListener.reset();
    // Gives a notification that had survived the chance to arrive; without running the loop, an
    // unchanged count would prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, before) << "a notification on its way is dropped with the listener";
    // Placed at the end so that the checks that need no mount have been made by then. The test is
    // then shown as skipped, to tell that real volume changes were not part of the run.
    if (!canMount) GTEST_SKIP() << "no private mount namespace here: real volume changes not tried";
}

TEST(SXMainWindowCatalog, AnOlderCatalogIsUpgradedWithItsMessage) {
    SXMainWindow* w = windowOnAFirstLaunch();
    QDir().mkpath(catalogFolder());
    // Writes a real database with the schema of version 1 into the folder before the window
    // starts, so initialize() finds it as an existing installation would.
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(catalogFolder(), true), 1), kVXNoErr);
    InitDialogs dialogs;
    LogCapture log;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    EXPECT_TRUE(w->startupState()->catalogUpgraded);
    EXPECT_EQ(w->startupState()->previousCatalogVersion, 1);
    EXPECT_TRUE(log.all().contains("Upgrading the photo catalog from version 1.")) << log.all().toStdString();
    EXPECT_TRUE(log.all().contains("Photo catalog upgraded from version 1."));
    // The browse disk caches are upgraded once with it (an empty catalog:
    // no photo had settings).
    EXPECT_EQ(log.all().count("2019.5.1 Cache Upgrade finished in"), 1) << log.all().toStdString();
    EXPECT_TRUE(log.all().contains("Updated 0 photos."));
    EXPECT_TRUE(dialogs.seen.isEmpty());
    bool passed = false;
    // Checks the converted file on disk independently of the running service's own view of it.
    ASSERT_EQ(VXExploreService::verifyDatabase(VXQtPath(catalogFolder(), true), &passed), kVXNoErr);
    EXPECT_TRUE(passed);
}

// A catalog converted from version 5 or later needs no cache upgrade.
TEST(SXMainWindowCatalog, ACatalogFromVersionFiveOnNeedsNoCacheUpgrade) {
    SXMainWindow* w = windowOnAFirstLaunch();
    QDir().mkpath(catalogFolder());
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(catalogFolder(), true), 5), kVXNoErr);
    InitDialogs dialogs;
    LogCapture log;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    // Shows that the conversion did run, so that the absent cache message below is due to the
    // version and not to a start without any conversion. Version 5 is the first that goes without;
    // version 1 in the test above gets it.
    ASSERT_TRUE(w->startupState()->catalogUpgraded);
    EXPECT_EQ(w->startupState()->previousCatalogVersion, 5);
    EXPECT_FALSE(log.all().contains("2019.5.1 Cache Upgrade"));
}

TEST(SXMainWindowCatalog, ACorruptCatalogIsReportedStopsTheChainAndIsLeftUntouched) {
    SXMainWindow* w = windowOnAFirstLaunch();
    QDir().mkpath(catalogFolder());
    const QString file = catalogFolder() + "/" + VXExploreService::kDatabaseFileName;
    // These are the first 15 characters of SQLite's 16-byte file signature, whose last byte has to
    // be zero. Here that place is taken by the filler byte 5a, so the file looks like a database
    // at first glance but is refused.
    QByteArray junk("SQLite format 3");
    junk.append(QByteArray(4096, '\x5a'));
    {
        // The file is closed at the end of this block, so all 4111 bytes are written before the
        // start-up reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    InitDialogs dialogs;
    SXInitChain::clearTrace();
    const VXResult err = w->initialize();
    EXPECT_NE(err, kVXNoErr);
    ASSERT_EQ(dialogs.titles(), QStringList({"Photo Catalog"}));
    EXPECT_TRUE(dialogs.seen[0].text.contains(QDir::toNativeSeparators(catalogFolder())));
    EXPECT_TRUE(dialogs.seen[0].text.contains("left as it is"));
    EXPECT_EQ(w->lastInitResult().failedStep, "initializeServices");
    EXPECT_EQ(w->lastInitResult().message, dialogs.seen[0].text);
    // Nothing after the catalog ran: no settings service, no plug-ins.
    EXPECT_EQ(VXNDService::sharedInstance(), nullptr);
    EXPECT_FALSE(SXInitChain::trace().contains("initializeBackgroundTaskMgr"));
    EXPECT_FALSE(SXInitChain::trace().contains("initializePlugins"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared byte by byte, and the listing after it shows that no journal, copy
    // or new database was put beside it.
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_EQ(QDir(catalogFolder()).entryList(QDir::Files),
              QStringList({VXExploreService::kDatabaseFileName}));
}

namespace {

// A catalog of the latest schema in a folder with its items table dropped:
// SQLite's own check passes it, and every statement on items fails.
void catalogWithoutItems(const QString& folder) {
    // Returns nothing because the ASSERT macros need a void function; a failure in here is
    // recorded but ends only this helper.
    QDir().mkpath(folder);
    ASSERT_EQ(
        VXExploreService::buildDatabaseAtVersion(VXQtPath(folder, true), VXExploreService::latestVersion()),
        kVXNoErr);
    sqlite3* db = nullptr;
    const QByteArray file = (folder + "/" + VXExploreService::kDatabaseFileName).toUtf8();
    // Opened without the create flag, so a wrong path gives an error here and not a new empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE items;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The folders a start set a catalog aside in, beside the catalog folder.
QStringList setAsideFolders(const QString& folder) {
    // Looks in the parent folder for siblings named after the catalog, for example "ExploreService
    // (set aside ...)". The part in brackets varies, hence the wildcard.
    const QString name = QFileInfo(folder).fileName();
    return QDir(QFileInfo(folder).path()).entryList({name + " (set aside *)"}, QDir::Dirs);
}

// Leaves neither set-aside nor ".save" folders of an earlier test, as either would change what the
// next start does or what the tests count.
void removeSetAside(const QString& folder) {
    for (const QString& aside : setAsideFolders(folder))
        QDir(QFileInfo(folder).path() + "/" + aside).removeRecursively();
    QDir(folder + ".save").removeRecursively();
}

} // namespace

// A catalog without its items table: opened read-only only, the user is
// asked; Quit leaves it byte for byte (no journal, no WAL), a new catalog
// keeps it under its new name and the start goes on.
TEST(SXMainWindowCatalog, ACatalogMissingATableIsAskedAboutAndNeverChanged) {
    SXMainWindow* w = windowOnAFirstLaunch();
    const QString appData = SXServicesStartup::contextForApp(nullptr).appDataFolder;
    removeSetAside(catalogFolder());
    catalogWithoutItems(catalogFolder());
    const QString file = catalogFolder() + "/" + VXExploreService::kDatabaseFileName;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The yardstick for the whole test: the file must equal it after Quit, and again under its new
    // name after the second start.
    const QByteArray before = f.readAll();
    f.close();
    {
        InitDialogs dialogs; // the default answer: not the new catalog
        // Not starting with a new catalog is reported as a cancellation, so callers can tell the
        // user's decision from a damaged catalog.
        EXPECT_EQ(w->initialize(), kVXErrCancelled);
        ASSERT_EQ(dialogs.titles(), QStringList({"Photo Catalog"}));
        const TessolDialogRequest& asked = dialogs.seen[0];
        EXPECT_EQ(asked.customButtons, QStringList({"Start with a New Catalog", "Quit"}));
        // An index into the buttons above: 1 is "Quit", so simply confirming the box changes
        // nothing.
        EXPECT_EQ(asked.customDefault, 1);
        EXPECT_TRUE(asked.text.contains("the table \"items\" is missing")) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QDir::toNativeSeparators(file)));
        // Marks that the user has already seen the reason, so the same text need not be shown once
        // more.
        EXPECT_TRUE(w->lastInitResult().messageShown);
        EXPECT_EQ(VXExploreService::sharedInstance(), nullptr);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        EXPECT_EQ(QDir(catalogFolder()).entryList(QDir::Files),
                  QStringList({VXExploreService::kDatabaseFileName}));
        EXPECT_TRUE(setAsideFolders(catalogFolder()).isEmpty());
    }
    // Called to end the services and clear the folder; the window it returns is the one already
    // held in w. The broken catalog is then built again, and the later comparison with the earlier
    // bytes relies on both builds being identical.
    windowOnAFirstLaunch();
    catalogWithoutItems(catalogFolder());
    InitDialogs dialogs;
    // Picks the first button, "Start with a New Catalog".
    dialogs.answer = TessolDialogSeam::customButtonAnswer(0);
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    ASSERT_EQ(dialogs.titles(), QStringList({"Photo Catalog"}));
    const QStringList aside = setAsideFolders(catalogFolder());
    ASSERT_EQ(aside.size(), 1);
    const QString kept = QFileInfo(catalogFolder()).path() + "/" + aside[0];
    // The box names the folder the old catalog ends up in, so the name must be settled before the
    // question is asked.
    EXPECT_TRUE(dialogs.seen[0].text.contains(QDir::toNativeSeparators(kept)))
        << dialogs.seen[0].text.toStdString();
    QFile keptFile(kept + "/" + VXExploreService::kDatabaseFileName);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), before);
    ASSERT_NE(VXExploreService::sharedInstance(), nullptr);
    EXPECT_TRUE(VXExploreService::sharedInstance()->newDatabase());
    removeSetAside(catalogFolder());
    (void)appData;
}

// Right after a restore the previous catalog and settings wait in their
// saved folders: a restored catalog that cannot be used is set aside and
// they are put back, with a message; a restored one that starts lets them
// go.
TEST(SXMainWindowCatalog, AFailedRestoredCatalogGivesWayToThePreviousOne) {
    SXMainWindow* w = windowOnAFirstLaunch();
    const QString appData = SXServicesStartup::contextForApp(nullptr).appDataFolder;
    const QString settings = appData + "/NDService";
    removeSetAside(catalogFolder());
    removeSetAside(settings);
    // The previous data: a sound catalog and settings database.
    QDir().mkpath(catalogFolder() + ".save");
    // A ".save" folder beside the live one marks a restore that has not yet proved itself. The
    // start-up decides by its presence between putting data back and asking the user.
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(catalogFolder() + ".save", true),
                                                       VXExploreService::latestVersion()),
              kVXNoErr);
    QDir().mkpath(settings + ".save");
    ASSERT_EQ(
        VXNDService::buildDatabaseAtVersion(VXQtPath(settings + ".save", true), VXNDService::latestVersion()),
        kVXNoErr);
    // The restored data: a catalog without items.
    catalogWithoutItems(catalogFolder());
    QDir().mkpath(settings);
    // The restored settings database is sound. It is nevertheless set aside further down, because
    // catalog and settings were restored as a pair and have to go back as one.
    ASSERT_EQ(VXNDService::buildDatabaseAtVersion(VXQtPath(settings, true), VXNDService::latestVersion()),
              kVXNoErr);
    {
        InitDialogs dialogs;
        // The start succeeds: with the previous data back in place there is only a message and no
        // question, unlike in the test before.
        ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
        ASSERT_EQ(dialogs.titles(), QStringList({"Photo Catalog"}));
        EXPECT_TRUE(dialogs.seen[0].text.contains("The catalog restored from the backup cannot be used"))
            << dialogs.seen[0].text.toStdString();
        EXPECT_TRUE(dialogs.seen[0].text.contains("put back"));
        const QStringList aside = setAsideFolders(catalogFolder());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(dialogs.seen[0].text.contains(aside[0]));
        EXPECT_EQ(setAsideFolders(settings).size(), 1);
        // Both saved folders have been used up by being put back. Were one left, the next start
        // would take itself for the first after a restore.
        EXPECT_FALSE(QFileInfo::exists(catalogFolder() + ".save"));
        EXPECT_FALSE(QFileInfo::exists(settings + ".save"));
        bool passed = false;
        ASSERT_EQ(VXExploreService::verifyDatabase(VXQtPath(catalogFolder(), true), &passed), kVXNoErr);
        EXPECT_TRUE(passed);
    }
    removeSetAside(catalogFolder());
    removeSetAside(settings);

    // A restored catalog that starts: the saved folders go once it has.
    w = windowOnAFirstLaunch();
    // Empty saved folders are enough here, since only their removal is checked. No catalog is
    // prepared either, so the start creates a new one.
    QDir().mkpath(catalogFolder() + ".save");
    QDir().mkpath(settings + ".save");
    InitDialogs dialogs;
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    EXPECT_TRUE(dialogs.seen.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(catalogFolder() + ".save"));
    EXPECT_FALSE(QFileInfo::exists(settings + ".save"));
}

TEST(SXMainWindowCatalog, TheSettingsListenerWritesMasksIntoTheRealCatalog) {
    SXMainWindow* w = windowOnAFirstLaunch();
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstance();
    ASSERT_TRUE(catalog && settings);
    ASSERT_TRUE(w->startupState()->ndListener);
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos({VXQtPath("/photos/a/IMG_1.jpg")}, &added), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/photos/a/IMG_1.jpg"), &key), kVXNoErr);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
    // Answers the mask stored in the catalog, or -1 when the photo cannot be read. It captures
    // guid by reference, so after guid is set to the second photo the same lambda reads that one.
    auto maskOf = [&] {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(guid, 0, &item) || !item) return -1;
        const int32_t m = item->ndeSettings();
        item->Release();
        return m;
    };
    // The listener works on its own thread, so the mask is polled for up to five seconds.
    // Returning the last value, not just success, makes a failed expectation show the mask that
    // was really there.
    auto waitFor = [&](int32_t expected) {
        QElapsedTimer t;
        t.start();
        while (maskOf() != expected && t.elapsed() < 5000)
            QThread::msleep(5);
        return maskOf();
    };
    // Settings removed: "no settings".
    ASSERT_EQ(settings->removeSettingsForPhoto(guid, "user"), kVXNoErr);
    // 2 is the mask for a photo without settings, as opposed to 0 for a photo that has not been
    // looked at or has an empty stack.
    EXPECT_EQ(waitFor(2), 2);
    // Stored settings whose kinds this build cannot read from the stack's
    // archive: the failure is logged and the mask is left as it was rather
    // than guessed.
    int passes = w->startupState()->ndListener->passes();
    ASSERT_EQ(settings->setSettingForPhoto(guid, QByteArray("stack"), QString(), "user"), kVXNoErr);
    QElapsedTimer t;
    t.start();
    // Two further passes are awaited, not one, because a pass may already be under way when the
    // setting is stored. An unchanged mask means something only after a pass that began later.
    while (w->startupState()->ndListener->passes() < passes + 2 && t.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_EQ(maskOf(), 2);
    // Settings that cloud sync brought are not the user's edit: nothing is
    // processed.
    ASSERT_EQ(catalog->addPhotos({VXQtPath("/photos/a/IMG_3.jpg")}, &added), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/photos/a/IMG_3.jpg"), &key), kVXNoErr);
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
    ASSERT_EQ(settings->removeSettingsForPhoto(guid, SXNDSvcListener::kCloudSyncContext), kVXNoErr);
    passes = w->startupState()->ndListener->passes();
    t.restart();
    while (w->startupState()->ndListener->passes() < passes + 2 && t.elapsed() < 5000)
        QThread::msleep(5);
    // The new photo keeps its starting mask of 0. Had the removal been processed as the user's
    // own, it would read 2 as it did for the first photo.
    EXPECT_EQ(maskOf(), 0);
}

// ---- Cache sizes -------------------------------------------------------------------------------

TEST(SXCacheSizes, SmallWriteQueuePercentsGiveNoQueueNeverAHugeOne) {
    const uint64_t GiB = 1ull << 30;
    // At 10 percent and below the queue is 0. The negative values, down to the smallest integer,
    // check that the subtraction does not wrap around into an enormous unsigned size.
    for (int32_t percent : {10, 9, 0, -50, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(VXImageCacheSizes::writeQueueKB(8 * GiB, 80, percent), 0u) << percent;
    EXPECT_GT(VXImageCacheSizes::writeQueueKB(8 * GiB, 80, 25), 0u);
    // The upper bound is the whole memory in kilobytes, 8388608 for 8 GiB, so a result in the
    // wrong unit or after a wrap-around would be noticed.
    EXPECT_LT(VXImageCacheSizes::writeQueueKB(8 * GiB, 80, 25), 8 * GiB / 1024);
    // Negative percentages end at the fixed lower limits for the detail view and the previews,
    // while the export cache has no such limit and ends at 0.
    EXPECT_EQ(VXImageCacheSizes::detailViewCacheBytes(64 * GiB, -10), VXImageCacheSizes::kDetailViewFloor);
    EXPECT_EQ(VXImageCacheSizes::previewMemoryCacheKB(16 * GiB, 80, -1), VXImageCacheSizes::kPreviewFloorKB);
    EXPECT_EQ(VXImageCacheSizes::exportCacheLimit(-7), 0);
}

TEST(SXCacheSizes, TheServicesStepHandsTheSizesOver) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    SXSettings* s = SXSettings::sharedInstance();
    s->setVXImageCacheMemoryPercent(0);
    s->setDiskCacheWriteQueueSizePercent(5);
    s->setBrowseDiskCacheSize(5000);
    SXServicesStartup::Context ctx = SXServicesStartup::contextForApp(w);
    // Both memory figures are fixed at 8 GiB, so the expected sizes do not depend on the machine
    // running the test.
    ctx.physicalMemory = ctx.actualPhysicalMemory = 8ull << 30;
    SXStartupState state;
    ASSERT_EQ(SXServicesStartup::initializeServices(ctx, state), kVXNoErr);
    EXPECT_EQ(services->lastWriteQueueKB(), 0u);
    EXPECT_EQ(services->lastDetailViewCacheBytes(), VXImageCacheSizes::kDetailViewFloor);
    // 0 percent: the whole memory is the base, within the machine's
    // preview budget (the smaller of the two holds).
    EXPECT_EQ(services->lastPreviewCacheKB(),
              std::min<uint64_t>(VXImageCacheSizes::previewMemoryCacheKB(8ull << 30, 0, 60),
                                 VXImageCacheSizes::previewRamBudgetKB(8ull << 30)));
    // Shows that the preview budget is the smaller of the two here, so the comparison before it
    // really tests the cap.
    EXPECT_LT(services->lastPreviewCacheKB(), VXImageCacheSizes::previewMemoryCacheKB(8ull << 30, 0, 60));
    // BrowseDiskCacheSize counts megabytes, the export cache bytes.
    EXPECT_EQ(services->lastExportCacheLimit(), 500ll * 1048576);
    s->setDiskCacheWriteQueueSizePercent(35);
    // The step can be run again on the same context and state; only the changed percentage makes a
    // difference, and 35 lies above the point where the queue begins.
    ASSERT_EQ(SXServicesStartup::initializeServices(ctx, state), kVXNoErr);
    EXPECT_EQ(services->lastWriteQueueKB(), VXImageCacheSizes::writeQueueKB(8ull << 30, 0, 35));
    EXPECT_GT(services->lastWriteQueueKB(), 0u);
    // The settings are shared by the whole process, so the percentages are set back to ordinary
    // values for the tests that follow.
    s->setVXImageCacheMemoryPercent(80);
    s->setDiskCacheWriteQueueSizePercent(25);
    SXStartupServices::setShared(nullptr);
}

// ---- Image cache folder and tile store -------------------------------------------------------------

namespace {

// Needs SCALORA_TEST_TMP to be set, as there is no default. The folder is emptied first, so a name
// must not be used twice within one test if its first content still matters.
QString tmpDir(const QString& name) {
    const QString d = qEnvironmentVariable("SCALORA_TEST_TMP") + "/" + name;
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

// An empty path stores a null bookmark, which stands for no chosen folder. The reference made here
// is given up once the setter has been called.
void setBookmark(const QString& path) {
    VXBookmark* b = nullptr;
    if (!path.isEmpty()) VXBookmark::create(path, true, &b);
    SXSettings::sharedInstance()->setMemoryCachePath(b);
    if (b) b->Release();
}

} // namespace

TEST(SXCacheStartup, TheBookmarkedFolderIsUsedOnlyWhenWritableWithTwoGiBFree) {
    initWindow();
    SXSettings* s = SXSettings::sharedInstance();
    const QString base = tmpDir("appdata");
    // Moves the fallback into the test's own folder, so that none of the rows creates a cache in
    // the real user data.
    SXCacheStartup::setDefaultBaseFolder(base);
    const QString fallback = base + "/Scalora Cache";
    const QString good = tmpDir("fastdisk");
    const QString readOnly = tmpDir("readonly");
    // Permission bits do not bind the superuser: the read-only row runs as
    // the unprivileged user, who owns the folders it looks at.
    scalora_test::handToUnprivilegedUser(readOnly.toStdString());
    // Reading and entering stay allowed and only writing is taken away, so the row fails on the
    // write check and not because the folder cannot be seen.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);

    const uint64_t huge = std::numeric_limits<uint64_t>::max() / 2; // more than any disk has
    // Each row pairs a bookmark and a space requirement with the folder expected and whether the
    // user is told. No bookmark and the default locations count as no choice of the user's, so
    // falling back is silent there.
    struct Row {
        const char* name;
        QString bookmark;
        uint64_t minimumFree;
        QString expected;
        bool warned;
    } rows[] = {
        {"usable", good, 1, good + "/Scalora Cache", false},
        {"too little space", good, huge, fallback, true},
        {"missing", good + "/gone", 1, fallback, true},
        {"no bookmark", QString(), 1, fallback, false},
        {"read-only", readOnly, 1, fallback, true},
        // A fresh profile's bookmark is the default location: short of space,
        // it is still used, without a word about another folder.
        {"default location short of space", s->productUserDataPath(), huge, fallback, false},
        {"default folder short of space", base, huge, fallback, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SXCacheStartup::setMinimumFreeBytes(r.minimumFree);
        setBookmark(r.bookmark);
        // Set for each row because the message depends on it; the last part of the test shows the
        // same fallback with the message switched off.
        s->setMemoryCacheShowPathNotExistWarning(true);
        InitDialogs dialogs;
        QString folder;
        {
            // An optional, so that privileges are dropped for the read-only row alone. They come
            // back at the end of the inner block, before the results are checked.
            std::optional<scalora_test::AsUnprivilegedUser> user;
            if (r.bookmark == readOnly) {
                scalora_test::handToUnprivilegedUser(base.toStdString()); // the fallback is used
                user.emplace();
                ASSERT_TRUE(user->ok());
                // Confirms the set-up: if the folder were writable after all, the row would pass
                // or fail for the wrong reason.
                ASSERT_FALSE(VXCacheFolderCheck::canWrite(VXQtPath(readOnly, true)));
            }
            ASSERT_EQ(SXCacheStartup::chooseImageCacheFolder(s, "Scalora", nullptr, &folder), kVXNoErr);
        }
        EXPECT_EQ(folder, r.expected);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(dialogs.titles(), r.warned ? QStringList({"Memory Cache Location"}) : QStringList());
        if (r.warned) {
            // The message names the folder the user had chosen, since that is the one that needs
            // attention.
            EXPECT_TRUE(dialogs.seen[0].text.contains(QDir::toNativeSeparators(r.bookmark)));
        }
    }
    SXCacheStartup::setMinimumFreeBytes(0);
    // Switched off: no message, still the fallback.
    s->setMemoryCacheShowPathNotExistWarning(false);
    setBookmark(good + "/gone");
    InitDialogs dialogs;
    QString folder;
    ASSERT_EQ(SXCacheStartup::chooseImageCacheFolder(s, "Scalora", nullptr, &folder), kVXNoErr);
    EXPECT_EQ(folder, fallback);
    EXPECT_TRUE(dialogs.seen.isEmpty());

    // A default folder that cannot be made fails with its code and message.
    QFile blocker(base + "/blocked");
    // A regular file stands where the base folder should be, so no folder can be created below it,
    // whoever runs the test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SXCacheStartup::setDefaultBaseFolder(base + "/blocked");
    EXPECT_EQ(SXCacheStartup::chooseImageCacheFolder(s, "Scalora", nullptr, &folder), kVXErrFileWrite);

    // Gives the write permission back so that a later run can remove the folder.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SXCacheStartup::setDefaultBaseFolder(QString());
    setBookmark(QString());
    s->setMemoryCacheShowPathNotExistWarning(true);
}

TEST(SXCacheStartup, TheTileStoreIsWipedAtEachStartAndTheFolderKept) {
    initWindow();
    const QString cache = tmpDir("tilestore");
    QDir().mkpath(cache + "/a/b");
    QDir().mkpath(cache + "/empty");
    for (const QString& f :
         {cache + "/t1.tile", cache + "/a/t2", cache + "/a/b/.hidden", cache + "/a/b/t3.bin"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Four files are counted, the hidden one included. The folders a, a/b and empty do not add to
    // the number.
    EXPECT_EQ(SXCacheStartup::cleanupTileStore(cache), 4);
    EXPECT_TRUE(QFileInfo(cache).isDir());
    // Hidden and system entries have to be asked for explicitly, or a left-over .hidden would go
    // unnoticed.
    QDirIterator left(cache, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext());
    EXPECT_EQ(SXCacheStartup::cleanupTileStore(cache), 0);

    // The default bookmark names the product's data folder, which holds the
    // catalog: only the cache folder inside it is emptied.
    const QString data = tmpDir("productdata");
    QDir().mkpath(data + "/ExploreService");
    QFile catalog(data + "/ExploreService/ExploreService.db");
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write("catalog");
    catalog.close();
    setBookmark(data);
    SXCacheStartup::setMinimumFreeBytes(1);
    QString chosen;
    ASSERT_EQ(
        SXCacheStartup::chooseImageCacheFolder(SXSettings::sharedInstance(), "Scalora", nullptr, &chosen),
        kVXNoErr);
    EXPECT_EQ(chosen, data + "/Scalora Cache");
    // Chosen a second time because only now does the cache folder exist. This call therefore meets
    // a folder to be emptied, and the catalog beside it has to survive that.
    ASSERT_EQ(
        SXCacheStartup::chooseImageCacheFolder(SXSettings::sharedInstance(), "Scalora", nullptr, &chosen),
        kVXNoErr);
    EXPECT_TRUE(QFileInfo::exists(data + "/ExploreService/ExploreService.db"));
    SXCacheStartup::setMinimumFreeBytes(0);

    // Through the start-up: an existing cache folder is emptied.
    SXSettings* s = SXSettings::sharedInstance();
    const QString base = tmpDir("appdata2");
    SXCacheStartup::setDefaultBaseFolder(base);
    setBookmark(QString());
    QDir().mkpath(base + "/Scalora Cache/x");
    QFile stale(base + "/Scalora Cache/x/stale.tile");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    auto services = installServices();
    // Goes through the window and not through the helper class, to show that the chosen folder,
    // the wiping and the hand-over to the services belong together.
    ASSERT_EQ(initWindow()->initializeImageCache(), kVXNoErr);
    EXPECT_EQ(initWindow()->imageCacheFolder(), base + "/Scalora Cache");
    EXPECT_FALSE(QFileInfo::exists(base + "/Scalora Cache/x/stale.tile"));
    EXPECT_EQ(services->lastImageCacheFolder(), base + "/Scalora Cache");
    // The resize product keeps sidecars off.
    EXPECT_FALSE(s->writeNonDestructiveSidecars());
    SXCacheStartup::setDefaultBaseFolder(QString());
    SXStartupServices::setShared(nullptr);
}

TEST(SXCacheStartup, TheDiskCacheFolderFallsBackOnceWithTheUsersAnswer) {
    initWindow();
    SXSettings* s = SXSettings::sharedInstance();
    const QString fallback = s->defaultBrowseDiskCacheLocation().toString();
    // The parent folder exists and the last part does not, so the location is plainly absent and
    // not merely unreadable.
    const QString missing = tmpDir("dc") + "/missing";
    struct Row {
        int answer;
        QString expected;
        bool reset;
    } rows[] = {{QMessageBox::Ok, fallback, false},
                {QMessageBox::Reset, fallback, true},
                {QMessageBox::Cancel, missing, false}};
    for (const Row& r : rows) {
        s->setBrowseDiskCacheLocation(VXQtPath(missing, true));
        s->setMemoryCacheShowPathNotExistWarning(true);
        // Goes in as true and comes back as false after the box was shown. The caller keeps it,
        // which is how the message is limited to once per run.
        bool warn = true;
        InitDialogs dialogs;
        dialogs.answer = r.answer;
        EXPECT_EQ(SXCacheStartup::verifyDiskCacheLocation(s, nullptr, &warn), r.expected);
        EXPECT_EQ(dialogs.titles(), QStringList({"Disk Cache Location"}));
        EXPECT_FALSE(warn);
        EXPECT_EQ(s->browseDiskCacheLocation().toString(), r.reset ? fallback : missing);
        // Once per run: the second call says nothing.
        s->setBrowseDiskCacheLocation(VXQtPath(missing, true));
        // Takes over the responder from dialogs, so a box shown by the second call would be
        // counted here and not there.
        InitDialogs again;
        // With the flag already false the configured path is returned as it is, although it does
        // not exist.
        EXPECT_EQ(SXCacheStartup::verifyDiskCacheLocation(s, nullptr, &warn), missing);
        EXPECT_TRUE(again.seen.isEmpty());
    }
    s->setBrowseDiskCacheLocation(VXQtPath(fallback, true));
}

// ---- OpenGL ---------------------------------------------------------------------------------------

TEST(SXMainWindowInit, WithoutADisplayTheOpenGLCheckFailsUnlessTheHeadlessSwitchIsSet) {
    SXMainWindow* w = initWindow();
    // The switch has to be off for the real check to be made; on the offscreen platform that check
    // finds no usable OpenGL.
    qunsetenv("SCALORA_HEADLESS");
    {
        InitDialogs dialogs;
        EXPECT_FALSE(SXMainWindow::openGLCheckSkipped());
        EXPECT_EQ(w->initializeOpenGL(), 1);
        ASSERT_EQ(dialogs.titles(), QStringList({"OpenGL"}));
        EXPECT_EQ(dialogs.seen[0].text, "OpenGL 3.3 and later is required for this application to run.");
    }
    // It remains set after the test, so later calls of initializeOpenGL() in this process pass as
    // well.
    qputenv("SCALORA_HEADLESS", "1");
    InitDialogs dialogs;
    EXPECT_TRUE(SXMainWindow::openGLCheckSkipped());
    EXPECT_EQ(w->initializeOpenGL(), kVXNoErr);
    EXPECT_TRUE(dialogs.seen.isEmpty());
    // Skipping the check turns compatibility mode on, so the rest of the program does not count on
    // a graphics processor that nobody has looked for.
    EXPECT_TRUE(SXSettings::sharedInstance()->gpuCompatibilityMode());
}

// ---- After the splash ------------------------------------------------------------------------------

TEST(SXMainWindowInit, PostSplashStartUpResumesPreviewsAndRunsOneTimeWorkOnce) {
    SXMainWindow* w = initWindow();
    auto services = installServices();
    SXSettings* s = SXSettings::sharedInstance();
    // Both flags are set as on a first launch, so the one-time work is due whatever earlier tests
    // did.
    s->setProductIsFirstLaunch(true);
    s->setFixedAdjustmentStylesFromBetaRelease(false);
    const int launches = s->applicationLaunchCount();
    ASSERT_EQ(w->appDidFinishLaunching(false), kVXNoErr);
    EXPECT_TRUE(w->launchFinished());
    EXPECT_LT(services->calls.indexOf("previewPause"), services->calls.indexOf("previewResume"));
    EXPECT_LT(services->calls.indexOf("badFileTrackerInitialize"), services->calls.indexOf("previewResume"));
    EXPECT_FALSE(s->productIsFirstLaunch());
    EXPECT_TRUE(s->fixedAdjustmentStylesFromBetaRelease());
    // The recorder writes the id behind the call's name, so filtering by the name counts the
    // presets deleted.
    EXPECT_EQ(services->calls.filter("ndDeletePreset").size(), 12);
    EXPECT_EQ(services->calls.filter("ndDeletePreset").first(),
              "ndDeletePreset 156b632b-60e0-4c85-b183-ec2773ac13c2");
    EXPECT_EQ(s->applicationLaunchCount(), launches + 1);

    // A second start deletes nothing again; a failing resume fails the
    // start-up without counting the launch.
    services = installServices();
    // The resume is the last step checked here. Its failure has to keep the launch count as it
    // was, while the one-time work is skipped for a different reason: its flag is already set.
    services->codes["previewResume"] = 1201;
    EXPECT_EQ(w->appDidFinishLaunching(false), 1201);
    EXPECT_TRUE(services->calls.filter("ndDeletePreset").isEmpty());
    EXPECT_EQ(s->applicationLaunchCount(), launches + 1);
    EXPECT_EQ(w->lastInitResult().failedStep, "previewResume");
    SXStartupServices::setShared(nullptr);
}

// A window launches once per process and stays launched: this runs in a
// process of its own, whatever ran before it in this one.
TEST(SXMainWindowInit, AFailureAtEachPostSplashStepEndsTheStartUpUnlaunched) {
    mainwindowtest::inAFreshProcess([] {
        SXMainWindow* w = initWindow();
        SXSettings* s = SXSettings::sharedInstance();
        const int launches = s->applicationLaunchCount();
        // The first of these names is the whole chain before the splash, which is a single step
        // here. An injected failure stops it at its name, so the trace ends with "initialize" and
        // none of its own steps follows.
        for (const char* step : {"initialize", "badFileTracker", "previewResume"}) {
            SCOPED_TRACE(step);
            auto services = installServices();
            SXInitChain::clearTrace();
            SXInitChain::setFailureInjector(
                [step](const QString& name) { return name == step ? 31 : kVXNoErr; });
            EXPECT_EQ(w->appDidFinishLaunching(false), 31);
            SXInitChain::setFailureInjector({});
            EXPECT_FALSE(w->launchFinished());
            // A window whose start-up failed must not accept dropped files, as the services they
            // need may not be running.
            EXPECT_FALSE(w->acceptDrops());
            EXPECT_EQ(s->applicationLaunchCount(), launches);
            EXPECT_EQ(SXInitChain::trace().last(), QString(step));
            EXPECT_EQ(w->lastInitResult().failedStep, QString(step));
        }
        auto services = installServices();
        // After three failed attempts the same window starts normally: a failure leaves no mark
        // behind, and only the successful run is counted.
        ASSERT_EQ(w->appDidFinishLaunching(false), kVXNoErr);
        EXPECT_TRUE(w->launchFinished());
        EXPECT_EQ(s->applicationLaunchCount(), launches + 1);
        SXStartupServices::setShared(nullptr);
    });
}

TEST(SXMainWindowInit, LegacyEffectsPresetsAreConvertedOnAWorkerWhenTheirFolderExists) {
    SXMainWindow* w = initWindow();
    const QString folder = SXMainWindow::legacyEffectsPresetsFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Begins without the folder, whose presence alone decides whether there is anything to
    // convert.
    QDir(folder).removeRecursively();
    QStringList seen;
    QThread* worker = nullptr;
    // The lambda writes to local variables, so it has to be taken out again before the test ends.
    // Those variables are read only after the import has returned.
    SXMainWindow::setLegacyPresetConverter([&](const QString& f) {
        seen << f;
        worker = QThread::currentThread();
        QThread::msleep(50);
        return kVXNoErr;
    });
    // No legacy installation: nothing to convert.
    w->importLegacyEffectsPresets();
    EXPECT_TRUE(seen.isEmpty());
    // With its presets folder: converted once, off the GUI thread, and the
    // call returns only when the conversion has ended.
    ASSERT_TRUE(QDir().mkpath(folder + "/Vintage"));
    w->importLegacyEffectsPresets();
    EXPECT_EQ(seen, QStringList({folder}));
    EXPECT_NE(worker, QThread::currentThread());
    SXMainWindow::setLegacyPresetConverter({});
    // Without a converter in this build the import says so and returns.
    w->importLegacyEffectsPresets();
    // The folder still exists at this point, so the unchanged count shows that the removed
    // converter was not called again.
    EXPECT_EQ(seen.size(), 1);
}

// ---- Providers handed to the framework services ------------------------------------------------------

namespace {

// A catalog in memory for the classes that work through SXPhotoServices. It keeps items and
// setting kinds in maps, notes each write as text, and lets tests choose error codes.
class FakePhotos : public SXPhotoServices {
public:
    // An unknown GUID is not an error: found is false, the item is left untouched, and the result
    // is readCode either way. The lock is there because the settings listener reads from its own
    // thread.
    VXResult readItem(const QString& guid, SXCatalogItem* item, bool* found) override {
        QMutexLocker lock(&mutex);
        ++reads;
        *found = items.contains(guid);
        if (*found) *item = items.value(guid);
        return readCode;
    }
    // Leaves guid as it was when no item has the path and still answers kVXNoErr, so a caller has
    // to start with an empty string.
    VXResult guidForPath(const QString& path, QString* guid) override {
        for (const SXCatalogItem& i : items)
            if (i.path == path) *guid = i.guid;
        return kVXNoErr;
    }
    VXResult isLocal(const QString& guid, bool* local) override {
        *local = items.contains(guid) && !items.value(guid).cloudObject;
        return kVXNoErr;
    }
    // Replaces the whole item and ignores the mask for that; the mask is only written down. A
    // write shows up as, for example, "dev-crop 256 SXNDSvcListener".
    VXResult update(const SXCatalogItem& item, uint32_t mask, const QString& by) override {
        QMutexLocker lock(&mutex);
        items[item.guid] = item;
        writes << QString("%1 %2 %3").arg(item.guid).arg(mask).arg(by);
        return kVXNoErr;
    }
    bool hasSettingsService() const override { return settingsRunning; }
    // Three cases can be set up: no entry means no settings, an entry of 0 is an empty stack, and
    // a code in settingsCode is a failed read whose output values are filled in all the same.
    VXResult readSettingKinds(const QString& guid, bool* has, uint32_t* kinds) override {
        QMutexLocker lock(&mutex);
        *has = settings.contains(guid);
        *kinds = settings.value(guid);
        return settingsCode.value(guid, kVXNoErr);
    }
    void addSettingsListener(SXNDSvcListener* l) override { listener = l; }
    void removeSettingsListener(SXNDSvcListener*) override { listener = nullptr; }

    // Adds or finds a photo and returns it for further changes, as in photo("gone", ...).deleted =
    // true.
    SXCatalogItem& photo(const QString& guid, const QString& path) {
        SXCatalogItem& i = items[guid];
        i.guid = guid;
        i.type = kSXItemPhoto;
        i.path = path;
        return i;
    }

    QMutex mutex;
    QMap<QString, SXCatalogItem> items;
    QMap<QString, uint32_t> settings;
    QMap<QString, VXResult> settingsCode;
    QStringList writes;
    VXResult readCode = kVXNoErr;
    bool settingsRunning = true;
    int reads = 0;
    SXNDSvcListener* listener = nullptr;
};

} // namespace

TEST(SXNDSvcListener, WritesEachChangedPhotosSettingsMaskIntoTheCatalog) {
    auto photos = std::make_shared<FakePhotos>();
    SXPhotoServices::setShared(photos);
    photos->photo("dev-crop", "/p/a.jpg");
    photos->settings["dev-crop"] = kSXEditDevelop | kSXEditCrop;
    photos->photo("removed", "/p/b.jpg"); // settings gone: mask 2
    photos->photo("empty", "/p/c.jpg");
    photos->settings["empty"] = 0; // an empty stack
    photos->photo("gone", "/p/d.jpg").deleted = true;
    photos->settings["gone"] = kSXEditText;
    photos->photo("cloud", "/p/e.jpg");
    photos->settings["cloud"] = kSXEditEffects;
    photos->photo("broken", "/p/f.jpg");
    photos->settings["broken"] = kSXEditEffects;
    photos->settingsCode["broken"] = 1204;
    {
        SXNDSvcListener listener;
        // Building the listener registers it with the shared services, so the fake has to be
        // installed before this.
        EXPECT_EQ(photos->listener, &listener);
        // Ten messages are sent and four lead to a write. The others drop out for being about a
        // deleted photo, caused by cloud sync or photo deletion, about a preset, unreadable, or
        // about an unknown GUID.
        listener.onNDServiceMessage({
            {203, "dev-crop", "user"},
            {208, "removed", ""},
            {203, "empty", ""},
            {203, "gone", ""},
            {203, "cloud", SXNDSvcListener::kCloudSyncContext},
            {208, "cloud", SXNDSvcListener::kDeletePhotoContext},
            {204, "cloud", ""}, // a preset change: not a photo's
            {203, "broken", ""},
            {203, "dev-crop", "again"}, // queued twice, processed twice
            {203, "unknown", ""},
        });
        QElapsedTimer t;
        t.start();
        // Waits until a pass has ended and the queue is empty, so messages picked up by a second
        // pass are covered too. The time limit turns a stuck thread into a failure.
        while (listener.passes() < 1 || !listener.pending().isEmpty()) {
            ASSERT_LT(t.elapsed(), 5000);
            QThread::msleep(5);
        }
        // Ends the thread and takes the listener off the services. From here on the fake's lists
        // can be read without its lock.
        listener.stop();
        EXPECT_EQ(photos->listener, nullptr);
    }
    // The writes keep the order of the messages, and the repeated dev-crop appears twice: queued
    // changes are not merged.
    EXPECT_EQ(photos->writes, QStringList({"dev-crop 256 SXNDSvcListener", "removed 256 SXNDSvcListener",
                                           "empty 256 SXNDSvcListener", "dev-crop 256 SXNDSvcListener"}));
    EXPECT_EQ(photos->items["dev-crop"].ndeSettings, 72u);
    // The two quiet cases differ: without any settings the mask is 2, with an empty stack it is 0.
    EXPECT_EQ(photos->items["removed"].ndeSettings, 2u);
    EXPECT_EQ(photos->items["empty"].ndeSettings, 0u);
    EXPECT_EQ(photos->items["gone"].ndeSettings, 0u); // keeps its old mask
    EXPECT_EQ(photos->items["cloud"].ndeSettings, 0u);
    SXPhotoServices::setShared(nullptr);
}

TEST(SXNDSvcListener, AStopBeforeTheThreadRanProcessesNothing) {
    auto photos = std::make_shared<FakePhotos>();
    SXPhotoServices::setShared(photos);
    photos->photo("a", "/p/a.jpg");
    auto listener = std::make_unique<SXNDSvcListener>();
    // Stopped right away, possibly before the thread has begun. A message given after that has to
    // be dropped and must not wait for a pass that never comes.
    listener->stop();
    listener->onNDServiceMessage({{203, "a", ""}});
    listener.reset();
    EXPECT_TRUE(photos->writes.isEmpty());
    SXPhotoServices::setShared(nullptr);
}

TEST(SXToolsForFilter, EditSettingsMasks) {
    auto photos = std::make_shared<FakePhotos>();
    SXPhotoServices::setShared(photos);
    photos->settings["dev-crop"] = kSXEditDevelop | kSXEditCrop;
    photos->settings["empty"] = 0;
    photos->settings["bad"] = kSXEditText;
    photos->settingsCode["bad"] = 1204;
    SXToolsForFilterFactory factory;
    auto tools = factory.create();
    struct Row {
        const char* guid;
        VXResult code;
        uint32_t mask;
    } rows[] = {{"none", 0, 2}, {"dev-crop", 0, 72}, {"empty", 0, 0}, {"bad", 1204, 2}};
    for (const Row& r : rows) {
        // Starts at 99, which none of the rows expects, so a mask the call did not write would be
        // noticed.
        uint32_t mask = 99;
        EXPECT_EQ(tools->editSettingsMask(r.guid, &mask), r.code) << r.guid;
        EXPECT_EQ(mask, r.mask) << r.guid;
    }
    photos->settingsRunning = false;
    uint32_t mask = 99;
    // Without a settings service the mask is 0, unlike the 2 of a failed read for a single photo.
    EXPECT_EQ(tools->editSettingsMask("dev-crop", &mask), kVXErrCatalogUnavailable);
    EXPECT_EQ(mask, 0u);
    SXPhotoServices::setShared(nullptr);
    EXPECT_EQ(tools->editSettingsMask("dev-crop", &mask), kVXErrCatalogUnavailable);
}

TEST(SXNDSidecarPathResolver, SidecarPathsVersionsAndChanges) {
    auto photos = std::make_shared<FakePhotos>();
    SXPhotoServices::setShared(photos);
    photos->photo("p", "/photos/2024/IMG_1.CR2");
    // A version has no file of its own. It points to the photo "p" through originalGuid, and its
    // sidecar is the one of that photo.
    SXCatalogItem& v = photos->items["v"];
    v.guid = "v", v.type = kSXItemVersion, v.isVersion = true, v.originalGuid = "p";
    SXCatalogItem& orphan = photos->items["orphan"];
    orphan.guid = "orphan", orphan.type = kSXItemVersion, orphan.isVersion = true,
    orphan.originalGuid = "lost";
    // Its type says version but isVersion is not set, which is an inconsistency with an error of
    // its own, different from a version that names no source and one whose source is gone.
    SXCatalogItem& fake = photos->items["fake"];
    fake.guid = "fake", fake.type = kSXItemVersion;
    SXCatalogItem& noSource = photos->items["nosource"];
    noSource.guid = "nosource", noSource.type = kSXItemVersion, noSource.isVersion = true;
    // An item that is neither photo nor version. It has no sidecar, and that is answered with an
    // empty path and no error.
    SXCatalogItem& album = photos->items["album"];
    album.guid = "album", album.type = 4;

    SXNDSidecarPathResolver resolver;
    QString path;
    bool changed = false;
    ASSERT_EQ(resolver.sidecarPathForGuid("p", &path, &changed), kVXNoErr);
    EXPECT_EQ(path, "/photos/2024/IMG_1.varnel");
    EXPECT_TRUE(changed);
    // The resolver remembers the path it last gave for each GUID. The second question gets the
    // same answer, so changed is false; after the move below it becomes true once more.
    ASSERT_EQ(resolver.sidecarPathForGuid("p", &path, &changed), kVXNoErr);
    EXPECT_FALSE(changed);
    photos->items["p"].path = "/photos/moved/IMG_1.CR2";
    ASSERT_EQ(resolver.sidecarPathForGuid("p", &path, &changed), kVXNoErr);
    EXPECT_EQ(path, "/photos/moved/IMG_1.varnel");
    EXPECT_TRUE(changed);
    ASSERT_EQ(resolver.sidecarPathForGuid("v", &path, &changed), kVXNoErr);
    EXPECT_EQ(path, "/photos/moved/IMG_1.varnel");

    struct Row {
        const char* guid;
        VXResult code;
    } rows[] = {{"orphan", 1077}, {"fake", 1076}, {"nosource", 1001}, {"", 1005}};
    for (const Row& r : rows) {
        // path still holds a good value from the call before. A failure has to empty it and clear
        // changed, so that a caller cannot go on with an old path.
        EXPECT_EQ(resolver.sidecarPathForGuid(r.guid, &path, &changed), r.code) << r.guid;
        EXPECT_TRUE(path.isEmpty());
        EXPECT_FALSE(changed);
    }
    ASSERT_EQ(resolver.sidecarPathForGuid("album", &path, &changed), kVXNoErr);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(changed); // an empty path against no cached path

    const int reads = photos->reads;
    QString guid;
    EXPECT_EQ(resolver.guidForPath("", &guid), kVXErrBadArgument);
    EXPECT_EQ(resolver.pathForGuid("", &path), kVXErrBadArgument);
    EXPECT_EQ(photos->reads, reads); // refused without asking the catalog
    EXPECT_EQ(resolver.guidForPath("/photos/moved/IMG_1.CR2", &guid), kVXNoErr);
    EXPECT_EQ(guid, "p");
    EXPECT_EQ(resolver.pathForGuid("p", &path), kVXNoErr);
    EXPECT_EQ(path, "/photos/moved/IMG_1.CR2");
    EXPECT_TRUE(resolver.isLocalPhoto("p"));
    SXPhotoServices::setShared(nullptr);
    // The resolver object and the fake still exist, and only the shared pointer is gone. The error
    // shows that the services are looked up at each call and not kept from an earlier one.
    EXPECT_EQ(resolver.sidecarPathForGuid("p", &path, &changed), kVXErrCatalogUnavailable);
}

TEST(SXPreviewSvcMetadataTools, MergeRuleOrientationAndWriteMasks) {
    auto photos = std::make_shared<FakePhotos>();
    SXPhotoServices::setShared(photos);
    // Handed to the tools as the current time, so the rules about future dates do not depend on
    // the clock of the machine.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    SXPhotoMetadata image;
    image.make = "Canon";
    image.model = "R5";
    image.orientation = 6;
    image.width = 8192;
    image.height = 5464;
    image.captureDate = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    image.changedDate = image.captureDate;
    SXPreviewSvcMetadataTools tools;

    // No metadata yet: the image's is taken whole and written back.
    photos->photo("new", "/p/new.jpg");
    bool changed = true;
    int32_t orientation = 0;
    ASSERT_EQ(
        tools.updateMetadataFromImage("new", 2, image, QString(), false, "LKO2", &changed, &orientation, now),
        kVXNoErr);
    EXPECT_EQ(photos->items["new"].metadata.make, "Canon");
    EXPECT_EQ(photos->items["new"].blurhash, "LKO2");
    EXPECT_FALSE(changed);
    // 256 is the mask of a metadata write, the same one the settings listener uses for its writes.
    EXPECT_EQ(photos->writes.last(), "new 256 SXPreviewSvcMetadataTools");

    // Kind 1 fills empty fields only and sets the pixel size (lens-or-size mask).
    photos->photo("px", "/p/px.jpg").hasMetadata = true;
    // The only field filled in beforehand. It has to survive, while the empty model and the size
    // are taken from the image.
    photos->items["px"].metadata.make = "Kept";
    ASSERT_EQ(tools.updateMetadataFromImage("px", 1, image, QString(), false, QString(), &changed,
                                            &orientation, now),
              kVXNoErr);
    EXPECT_EQ(photos->items["px"].metadata.make, "Kept");
    EXPECT_EQ(photos->items["px"].metadata.model, "R5");
    EXPECT_EQ(photos->items["px"].metadata.width, 8192);
    // 16640 is 16384 + 256: the mask of the plain metadata write with one more bit for the size.
    EXPECT_EQ(photos->writes.last(), "px 16640 SXPreviewSvcMetadataTools");
    int32_t w = 0, h = 0;
    EXPECT_EQ(tools.pixelSize("px", &w, &h), kVXNoErr);
    EXPECT_EQ(w, 8192);

    // An image dated in the future with equal changed and capture dates does
    // not overwrite newer-looking catalog metadata.
    SXCatalogItem& older = photos->photo("future", "/p/f.jpg");
    older.hasMetadata = true;
    older.metadata.make = "Catalog";
    older.metadata.orientation = 6;
    older.metadata.changedDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    SXPhotoMetadata future = image;
    future.captureDate = future.changedDate = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    ASSERT_EQ(tools.updateMetadataFromImage("future", 2, future, QString(), false, QString(), &changed,
                                            &orientation, now),
              kVXNoErr);
    EXPECT_EQ(photos->items["future"].metadata.make, "Catalog");
    EXPECT_FALSE(changed); // image orientation 6 equals the catalog's
    // Asks the rule directly with both images. The one from 2027 loses because its date lies after
    // the given time. The one of 1 May 2026 also has equal change and capture dates, but lies
    // between the catalog's change and the given time, and wins.
    EXPECT_FALSE(SXPreviewSvcMetadataTools::imageWins(false, older.metadata.changedDate, future.changedDate,
                                                      future.captureDate, now));
    EXPECT_TRUE(SXPreviewSvcMetadataTools::imageWins(false, older.metadata.changedDate, image.changedDate,
                                                     image.captureDate, now));

    // An orientation the caller expects differently is reported and answered
    // with the catalog's.
    orientation = 3;
    ASSERT_EQ(tools.updateMetadataFromImage("future", 2, future, QString(), false, QString(), &changed,
                                            &orientation, now),
              kVXNoErr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(orientation, 6);

    SXPreviewInfo info;
    EXPECT_EQ(tools.previewInfo("new", false, &info), kVXNoErr);
    EXPECT_EQ(info.make, "Canon");
    EXPECT_EQ(info.blurhash, "LKO2");
    EXPECT_TRUE(info.lensCorrection.isEmpty()) << "only with the lens-correction setting";
    // With the setting on, a photo whose lens is known gets its data.
    photos->items["new"].metadata.lensModel = "RF24-105mm F4 L IS USM";
    EXPECT_EQ(tools.previewInfo("new", true, &info), kVXNoErr);
    VXExploreLensCorrectionData lens;
    ASSERT_EQ(VXExploreLensCorrectionDataRead(info.lensCorrection, &lens), kVXNoErr);
    EXPECT_EQ(lens.cameraMake, "Canon");
    EXPECT_EQ(lens.lensModel, "RF24-105mm F4 L IS USM");
    EXPECT_EQ(info.blurhash, "LKO2");
    // The same info object is used again and still held "Canon", so the empty make shows that it
    // is reset for an unknown photo, which is not an error.
    EXPECT_EQ(tools.previewInfo("missing", false, &info), kVXNoErr);
    EXPECT_TRUE(info.make.isEmpty());
    photos->settings["new"] = kSXEditCrop;
    EXPECT_TRUE(tools.hasPhotoSettings("new"));
    EXPECT_FALSE(tools.hasPhotoSettings("px"));
    {
        // Settings whose kinds cannot be told are still settings, and no
        // failure is logged for them.
        photos->settings["unread"] = 0;
        photos->settingsCode["unread"] = kVXErrNotSupported;
        LogCapture log;
        EXPECT_TRUE(tools.hasPhotoSettings("unread"));
        EXPECT_FALSE(log.all().contains("1025")) << log.all().toStdString();
    }
    photos->settingsRunning = false;
    // The photo still has an entry in the fake's settings; without a running settings service the
    // answer is no all the same.
    EXPECT_FALSE(tools.hasPhotoSettings("new"));
    SXPhotoServices::setShared(nullptr);
}

// The settings service the window starts renders through the application's
// preset processor: a photo without settings renders; one whose stored
// settings are not an edit-stack archive is refused as unreadable and never
// rendered as if it had none.
TEST(SXMainWindowCatalog, TheSettingsServiceRendersThroughTheApplicationsPresetProcessor) {
    SXMainWindow* w = windowOnAFirstLaunch();
    ASSERT_EQ(w->initialize(), kVXNoErr) << w->lastInitResult().message.toStdString();
    VXNDService* settings = VXNDService::sharedInstance();
    ASSERT_NE(settings, nullptr);
    // The processor has to be handed over when the service starts, since it is part of the
    // service's parameters.
    ASSERT_NE(settings->params()->presetProcessor(), nullptr);

    VXImageRef source = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 8, 6}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &source),
              kVXNoErr);
    // Keeps the source image for the whole test, as both parameter sets only borrow it.
    VXImageOwner sourceOwner(source);
    VXNDApplyParams plain;
    plain.photoGuid = QStringLiteral("settings-free");
    plain.sourceImage = source;
    plain.depth = 8;
    VXImageRef out = nullptr;
    ASSERT_EQ(settings->applySync(&plain, &out), kVXNoErr);
    // Takes charge of the rendered image by its own pointer, so out can be used again for the
    // second call.
    VXImageOwner rendered(out);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(VXImageGetDepth(rendered.get()), 8);

    // The bytes are stored without being looked at; that they are no archive comes out only when
    // the photo is rendered.
    ASSERT_EQ(settings->setSettingForPhoto("edited", "archive", QString(), "test"), kVXNoErr);
    VXNDApplyParams edited;
    edited.photoGuid = QStringLiteral("edited");
    edited.sourceImage = source;
    EXPECT_EQ(settings->applySync(&edited, &out), kVXErrUnreadable);
    // out still pointed to the first rendering. It has to be null after the failure, or a caller
    // might take an old picture for the result.
    EXPECT_EQ(out, nullptr);
}
