// The filter-plug-in manager: the folder scan's rules, the menu grouping,
// an in-process run on the target layer of a stack document, and runs in
// the host program through the local server (completed, failed, cancelled,
// crashed), plus the checks on the host program's tile requests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "PCPhotoshopPluginDlg.h"
#include "PCPhotoshopPluginMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXQtServer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/imaging/VXTile.h"
#include "vx/ipc/VXLink.h"
#include "vx/widgets/TessolDialogSeam.h"

#include "log_capture.h"
#include "qt_pump.h"

namespace {

using scalora_test::LogCapture;
using scalora_test::pumpFor;
using scalora_test::pumpUntil;

// Waits that include starting the filter host program get more time than
// the usual 20 s.
constexpr int kHostWaitMs = 30000;

// Distinct steps per column, row and plane, wrapped to a byte: sample (2, 3, 1) is 14 + 39 + 61 =
// 114. StackDoc writes this pattern and isInvertedPattern recomputes it, so both follow a change
// here. No byte equals its own inverse, so an untouched image cannot pass for an inverted one.
uint8_t sampleAt(int32_t x, int32_t y, int32_t p) {
    return uint8_t((x * 7 + y * 13 + p * 61) & 0xFF);
}

// A real stack document: one layer whose stack renders its base image.
struct StackDoc {
    // Kept beside the document so that a test can look at the source pixels after a run and see
    // that the filter left them alone.
    VXImageOwner base;
    VXCoreStackDocCtrlrOwner doc;
    // The checks here are EXPECT, not ASSERT: a fatal check returns from the function, which
    // GoogleTest does not allow in a constructor. Building therefore carries on after a failed
    // step.
    StackDoc(int32_t width, int32_t height) {
        VXRect bounds{0, 0, width, height};
        EXPECT_EQ(
            VXImageCreateWithParams2(bounds, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, base.out()),
            kVXNoErr);
        VXTileOwner tile;
        EXPECT_EQ(VXTileCreateWithParams(bounds, 3, 8, tile.out()), kVXNoErr);
        auto* data = static_cast<uint8_t*>(VXTileGetData(tile));
        // The row step is asked of the tile, not taken as width * 3, so padded rows are filled
        // correctly too.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    data[y * VXTileGetRowBytes(tile) + x * 3 + p] = sampleAt(x, y, p);
        // The pixels go in before the stack loads the image, so nothing depends on the stack
        // noticing a later change.
        EXPECT_EQ(VXImageSetImageTile2(base, tile, 0, -1, 0), kVXNoErr);
        VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(base);
        EXPECT_EQ(stack.get()->loadImage(&params), kVXNoErr);
        EXPECT_EQ(stack.get()->configure(), kVXNoErr);
        VXCoreStackLayerOwner layer(new VXCoreStackLayer());
        // Later tests expect this name back as the run's document name and as the name of the
        // filtered layer.
        layer.get()->setName(QStringLiteral("Background"));
        layer.get()->setImageStackCtrlr(stack.get());
        doc.reset(new VXCoreStackDocCtrlr());
        EXPECT_EQ(doc.get()->insertLayerAtIndex(layer.get(), -1), kVXNoErr);
        // Runs are given the document and no layer, so the target set here decides what gets
        // filtered.
        doc.get()->setTargetLayer(layer.get());
    }
};

// Whether every sample of `image` is the inverse of the pattern.
bool isInvertedPattern(VXImageRef image) {
    const VXRect bounds = VXImageGetBounds(image);
    VXTileOwner tile;
    // An image that cannot be read counts as not inverted.
    if (VXTileCreateWithParams(bounds, 3, 8, tile.out()) || VXImageGetImageTile2(image, tile, 0, -1, 0))
        return false;
    auto* data = static_cast<uint8_t*>(VXTileGetData(tile));
    // Coordinates count from 0 in both the tile and the pattern, which fits images whose bounds
    // start at the origin, as StackDoc's do. The first sample that differs ends the check: (1, 0,
    // 0) was 7 and must now read 248.
    for (int32_t y = 0; y < bounds.height; ++y)
        for (int32_t x = 0; x < bounds.width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                if (data[y * VXTileGetRowBytes(tile) + x * 3 + p] != 255 - sampleAt(x, y, p)) return false;
    return true;
}

// QFile::copy neither creates missing folders nor replaces an existing file, so the parent folder
// is made first and a second copy to the same place returns false.
bool copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

// GoogleTest builds a new fixture for each test, so the folders, counters and recorded boxes start
// fresh. The manager and the server are shared instances that outlive a test: the server runs for
// the whole suite, while the manager has to be reset around each test.
class FilterPlugins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        VXQtServer* server = VXQtServer::sharedInstance();
        ASSERT_EQ(server->initialize(kVXProductPhotavia), 0);
        ASSERT_EQ(server->startListening(), 0);
        // The request goes to the GUI thread and the server thread waits for
        // the answer, as the application's blocking queued hand-off does;
        // here through a lock and a future that a thread checker can see
        // (Qt's own semaphore is invisible to it).
        QObject::connect(
            server, &VXQtServer::serverRequest, qApp,
            [](VXQtServerMsg m) {
                // One lock for all calls, while the promise belongs to a single request. The
                // posted lambda refers to the promise and the message on this thread's stack, so
                // this function must not return before the answer is set.
                static std::mutex gate;
                std::promise<void> answered;
                // Held until the request is posted: the GUI thread's turn
                // starts after everything this thread did.
                std::unique_lock<std::mutex> posting(gate);
                // The posted call runs when the GUI thread processes events. A test has to pump
                // for the host's requests to be answered; while it does not, the host waits.
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        { std::lock_guard<std::mutex> g(gate); }
                        // Requests for other routes leave the response as it was, but the promise
                        // is still fulfilled, so the server thread does not wait forever.
                        if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == kVXLinkRouteFilterHost)
                            PCPhotoshopPluginMgr::instance()->handleServerRequest(m.request(), m.response());
                        answered.set_value();
                    },
                    Qt::QueuedConnection);
                // Must come before the wait: the posted lambda takes the same lock first, and
                // holding it here would leave the two threads waiting for each other.
                posting.unlock();
                answered.get_future().wait();
            },
            Qt::DirectConnection);
    }
    static void TearDownTestSuite() { VXQtServer::sharedInstance()->shutdown(); }

    void SetUp() override {
        ASSERT_TRUE(mRoot.isValid());
        mPrimary = mRoot.path() + "/primary";
        mSecondary = mRoot.path() + "/secondary";
        // The secondary folder has to exist before links can be placed in it. The primary one is
        // made by the first copy into it.
        QDir().mkpath(mSecondary);
        // Drops the plug-ins and the run an earlier test may have left in the shared manager.
        PCPhotoshopPluginMgr::instance()->reset();
        PCPhotoshopPluginHost host;
        // The callbacks read the fixture's members when called, so a test can change mSuite or
        // mSecondaryOn later without installing a new host. They capture this fixture, so they are
        // valid for its lifetime and each SetUp installs its own.
        host.isSuiteProduct = [this] { return mSuite; };
        host.primaryFolder = [this] { return VXQtPath(mPrimary, true); };
        host.secondaryFolderEnabled = [this] { return mSecondaryOn; };
        host.secondaryFolderPath = [this] { return VXQtPath(mSecondary, true); };
        host.hostProgramPath = [] { return QStringLiteral(TEST_HOST_PROGRAM); };
        host.bringToFront = [this](QWidget*) { ++mFronts; };
        PCPhotoshopPluginMgr::instance()->setHost(host);
        // Stands in for message boxes: each is recorded as "title|text" and answered with Ok at
        // once, so a warning shows up in mBoxes instead of waiting for a user.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            mBoxes << request.title + "|" + request.text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The reset comes while the responder is still installed, so a box raised by it would be
        // recorded. The responder is then removed because it captures this fixture.
        PCPhotoshopPluginMgr::instance()->reset();
        TessolDialogSeam::setResponder(nullptr);
    }

    // The standard layout: our first set in the primary folder, beside a
    // Windows plug-in, an excluded file and links that lead back; the
    // second set in the secondary folder behind a link to another folder.
    void layOutFolders() {
        ASSERT_TRUE(copyFile(TEST_FILTERS_1, mPrimary + "/A Filters.8bf"));
        QFile windows(mPrimary + "/Broken Windows.8bf");
        ASSERT_TRUE(windows.open(QIODevice::WriteOnly));
        // The length is passed because the literal contains NULs, at the first of which a plain
        // conversion would stop. The file comes to 8 + 120 = 128 bytes.
        windows.write(QByteArray("MZ\x90\0\3\0\0\0", 8) + QByteArray(120, '\0'));
        windows.close();
        // The content is a working copy of the second set, so its name alone keeps it out. If it
        // were loaded, Posterize would turn up even with the secondary folder off.
        ASSERT_TRUE(copyFile(TEST_FILTERS_2, mPrimary + "/MyPARTICLESHOP.8bi"));
        // Gives primary/self/self and so on without end, so a scan that follows links must
        // remember where it has been. The link in "nested" makes the same loop one level down.
        ASSERT_TRUE(QFile::link(mPrimary, mPrimary + "/self"));
        QDir().mkpath(mPrimary + "/nested");
        ASSERT_TRUE(QFile::link(mPrimary, mPrimary + "/nested/up"));
        // This folder and "files" lie outside both plug-in folders, so their contents can be
        // reached through the links alone.
        ASSERT_TRUE(copyFile(TEST_FILTERS_2, mRoot.path() + "/elsewhere/B.8bi"));
        ASSERT_TRUE(QFile::link(mRoot.path() + "/elsewhere", mSecondary + "/linked folder"));
        ASSERT_TRUE(copyFile(TEST_FILTERS_2, mRoot.path() + "/files/C.8bi"));
        // The link's own name has no plug-in extension; its target's does. C.8bi is the same set
        // as B.8bi, so its filters are duplicates as well.
        ASSERT_TRUE(QFile::link(mRoot.path() + "/files/C.8bi", mSecondary + "/zz file link"));
    }

    // The order matters: the folders are set up first, then scanned. For a product outside the
    // suite this still succeeds, with nothing loaded.
    VXResult load() {
        PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
        if (VXResult err = mgr->initializeFolders()) return err;
        return mgr->loadPlugins();
    }

    // Asks for a fixed list of names, so the result has this list's order, not the load order. The
    // last three are expected to be absent. A filter added to the test sets goes unnoticed until
    // its name is added here.
    QStringList names() {
        QStringList out;
        for (const char* name :
             {"Invert", "varnel lower case", "TOPAZ SHARPEN AI...", "Cancel In Dialog", "Crash", "Sleep",
              "Fail", "Posterize", "Blur Lite", "Varnel Secret", "Hidden Invert", "Not A Filter"})
            if (PCPhotoshopPluginMgr::instance()->pluginNamed(name)) out << name;
        return out;
    }

    // Starts an out-of-process run of the test document's target layer.
    VXResult startRun(StackDoc& doc, const QString& filter) {
        // Returns once the run is started. The completion callback comes later, while the test
        // pumps events.
        return PCPhotoshopPluginMgr::instance()->runPluginOutOfProcess(
            doc.doc.get(), QStringLiteral("sRGB IEC61966-2.1"), &mWindow, filter,
            [this](PCPhotoshopPlugin* entry) {
                ++mCompletions;
                // Looked at inside the callback because the entry gives up its run document once
                // the run is over. A missing document counts as not inverted.
                VXDocRef runDoc = entry->document();
                mCompletedInverted =
                    runDoc && isInvertedPattern(VXLayerGetImage(VXDocGetLayerAtIndex(runDoc, 0)));
                return kVXNoErr;
            });
    }

    QTemporaryDir mRoot;
    QString mPrimary, mSecondary;
    bool mSuite = true;
    bool mSecondaryOn = true;
    int mFronts = 0;
    int mCompletions = 0;
    bool mCompletedInverted = false;
    QStringList mBoxes;
    QWidget mWindow;
};

} // namespace

TEST_F(FilterPlugins, TheScanFollowsTheFolderRules) {
    // Installed before the load, since the counts below cover what the load logs.
    LogCapture log;
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    EXPECT_TRUE(mgr->loaded());
    // Hidden entries, non-filters and names starting with "Varnel" are not
    // listed; "varnel" in other case is.
    EXPECT_EQ(names(), (QStringList{"Invert", "varnel lower case", "TOPAZ SHARPEN AI...", "Cancel In Dialog",
                                    "Crash", "Sleep", "Fail", "Posterize", "Blur Lite"}));
    // The duplicate "Invert" of the second set lost to the first one found.
    EXPECT_EQ(mgr->pluginNamed("Invert")->category(), "Scalora Tests");
    EXPECT_EQ(mgr->pluginNamed("Invert")->pluginPath().toString(), mPrimary + "/A Filters.8bf");
    // The excluded file was never loaded; the Windows plug-in was refused.
    EXPECT_EQ(log.count("MyPARTICLESHOP"), 0);
    EXPECT_EQ(log.count("Failed loading filters from plugin: " +
                        (mPrimary + "/Broken Windows.8bf").toStdString() + " Error 1025"),
              1);
    EXPECT_EQ(
        log.count("Broken Windows.8bf is a Windows plug-in: image-editor filter plug-ins cannot be hosted"),
        1);
    // Each file once: the links back to the primary folder were not
    // followed round; the file link loaded its target.
    EXPECT_EQ(log.count("Loading filters from plugin: " + (mPrimary + "/A Filters.8bf").toStdString()), 1);
    EXPECT_EQ(log.count("Loading filters from plugin: " + (mRoot.path() + "/elsewhere/B.8bi").toStdString()),
              1);
    EXPECT_EQ(log.count("Loading filters from plugin: " + (mRoot.path() + "/files/C.8bi").toStdString()), 1);
    // The second set was loaded from both B.8bi and C.8bi, yet its duplicate "Invert" added no
    // line of this kind.
    EXPECT_EQ(log.count("Found filter named: Invert"), 1);

    const QMap<QString, QStringList> menu = mgr->pluginsByCategory();
    // QMap sorts its keys by character code, so capitals come before "varnel". Two of the keys are
    // filter names themselves: such a filter stands alone with an empty list.
    EXPECT_EQ(menu.keys(), (QStringList{"Blur Lite", "Scalora Tests", "varnel lower case"}));
    // Posterize comes from the second set and joins the category of the first, after the filters
    // loaded earlier.
    EXPECT_EQ(menu.value("Scalora Tests"), (QStringList{"Invert", "TOPAZ SHARPEN AI...", "Cancel In Dialog",
                                                        "Crash", "Sleep", "Fail", "Posterize"}));
    EXPECT_TRUE(menu.value("Blur Lite").isEmpty());

    for (const QString& name : names())
        EXPECT_EQ(mgr->pluginNamed(name)->runsOutOfProcess(), name != "TOPAZ SHARPEN AI...")
            << name.toStdString();
    // A second load does nothing.
    ASSERT_EQ(mgr->loadPlugins(), kVXNoErr);
    EXPECT_EQ(log.count("Found filter named: Invert"), 1);
}

TEST_F(FilterPlugins, OnlyTheSuiteLoadsAndTheSecondaryFolderOnlyWhenOn) {
    layOutFolders();
    struct Case {
        bool suite, secondary;
        QStringList expected;
    };
    const QStringList first{
        "Invert", "varnel lower case", "TOPAZ SHARPEN AI...", "Cancel In Dialog", "Crash", "Sleep", "Fail"};
    const Case cases[] = {
        {false, true, {}},
        {true, false, first},
        {true, true, first + QStringList{"Posterize", "Blur Lite"}},
    };
    for (const Case& c : cases) {
        // Needed for each case, as a second load without it does nothing. The test relies on the
        // reset keeping the host callbacks, through which the next load reads the changed flags.
        PCPhotoshopPluginMgr::instance()->reset();
        mSuite = c.suite;
        mSecondaryOn = c.secondary;
        ASSERT_EQ(load(), kVXNoErr);
        EXPECT_EQ(names(), c.expected);
        EXPECT_EQ(PCPhotoshopPluginMgr::instance()->hasPlugins(), !c.expected.isEmpty());
        EXPECT_EQ(PCPhotoshopPluginMgr::instance()->primaryFolder().isEmpty(), !c.suite);
    }
}

// A load before the folders were set up scans the plug-in folders, never
// the working directory (whose libraries would otherwise be loaded).
TEST_F(FilterPlugins, ALoadScansThePluginFoldersNeverTheWorkingDirectory) {
    layOutFolders();
    // With the secondary folder off, Posterize and Blur Lite could come from the working directory
    // alone, so their absence from the final list proves the point.
    mSecondaryOn = false;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mRoot.path() + "/elsewhere")); // holds B.8bi
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    // Qt takes an empty directory path as the current directory, so the scan has to refuse it
    // outright.
    EXPECT_EQ(mgr->scanFolder(VXQtPath()), kVXErrBadArgument);
    EXPECT_FALSE(mgr->hasPlugins());
    // Called without initializeFolders on purpose: the load has to find the primary folder itself.
    EXPECT_EQ(mgr->loadPlugins(), kVXNoErr);
    // The working directory belongs to the whole process, so it is put back before the remaining
    // checks.
    QDir::setCurrent(before);
    EXPECT_EQ(QDir::cleanPath(mgr->primaryFolder().toString()), mPrimary);
    EXPECT_EQ(names(), (QStringList{"Invert", "varnel lower case", "TOPAZ SHARPEN AI...", "Cancel In Dialog",
                                    "Crash", "Sleep", "Fail"}));
}

TEST_F(FilterPlugins, AnInProcessRunInvertsTheTargetLayer) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    StackDoc doc(40, 30);
    VXLayerRef layer = nullptr;
    VXColorProfileRef profile = nullptr;
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    // This is the one filter in the sets that does not run out of process.
    ASSERT_EQ(
        mgr->runPluginInProcess(doc.doc.get(), nullptr, nullptr, "TOPAZ SHARPEN AI...", &layer, &profile),
        kVXNoErr);
    // The caller owns both results, and the owners release them.
    VXLayerOwner filtered(layer);
    VXColorProfileOwner filteredProfile(profile);
    ASSERT_TRUE(filtered && filteredProfile);
    EXPECT_TRUE(isInvertedPattern(VXLayerGetImage(filtered)));
    EXPECT_EQ(VXLayerGetName(filtered), "Background");
    // The stack's own pixels stay as they were.
    EXPECT_FALSE(isInvertedPattern(doc.base));
    EXPECT_EQ(mgr->runPluginInProcess(doc.doc.get(), nullptr, nullptr, "No Such Filter", &layer, &profile),
              kVXErrNotFound);
    // The variable still held the first run's layer, so this shows that a failed run clears it.
    EXPECT_EQ(layer, nullptr);
}

TEST_F(FilterPlugins, AHostRunPullsTilesWritesThemBackAndCompletes) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    // Wider than one tile of the host's, so it pulls and pushes several.
    StackDoc doc(700, 300);
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    ASSERT_EQ(startRun(doc, "Invert"), kVXNoErr);
    // Requests are answered on the GUI thread, and it has not pumped yet, so the run cannot
    // complete before these checks.
    PCPhotoshopPlugin* entry = mgr->current();
    ASSERT_TRUE(entry && entry->runDialog());
    EXPECT_EQ(entry->runDialog()->windowTitle(), "Running Photoshop Plugin");
    EXPECT_EQ(entry->docName(), "Background");
    // Kept in a local so the child can still be followed after the run has ended.
    const int32_t pid = entry->hostProcessId();
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(pumpUntil([&] { return mCompletions > 0; }, kHostWaitMs));
    EXPECT_TRUE(mCompletedInverted);
    EXPECT_EQ(mFronts, 1);
    EXPECT_EQ(entry->runResult(), 0);
    EXPECT_EQ(entry->runDialog(), nullptr);
    EXPECT_EQ(entry->document(), nullptr);
    // The host exits after reporting: no warning, and it is reaped.
    ASSERT_TRUE(pumpUntil([&] { return !VXProcessIsTrackedChild(pid); }, kHostWaitMs));
    // A warning that comes late would need events to be processed, so its absence means something
    // only after some pumping.
    pumpFor(100);
    EXPECT_TRUE(mBoxes.isEmpty()) << mBoxes.join(",").toStdString();
    EXPECT_EQ(mgr->current(), entry); // kept until the next run
    EXPECT_FALSE(isInvertedPattern(doc.base));
}

TEST_F(FilterPlugins, AMissingHostProgramFailsTheStartAndDropsTheRun) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    // A changed copy of the installed host: the other callbacks stay as SetUp made them.
    PCPhotoshopPluginHost host = PCPhotoshopPluginMgr::instance()->host();
    host.hostProgramPath = [this] { return mRoot.path() + "/no such program"; };
    PCPhotoshopPluginMgr::instance()->setHost(host);
    LogCapture log;
    StackDoc doc(20, 10);
    EXPECT_NE(startRun(doc, "Invert"), kVXNoErr);
    // Fetched by name because the failed start leaves no current run; the plug-in itself stays in
    // the list.
    PCPhotoshopPlugin* entry = PCPhotoshopPluginMgr::instance()->pluginNamed("Invert");
    EXPECT_EQ(PCPhotoshopPluginMgr::instance()->current(), nullptr);
    EXPECT_EQ(entry->runDialog(), nullptr);
    EXPECT_EQ(entry->document(), nullptr);
    EXPECT_EQ(entry->hostProcessId(), 0);
    EXPECT_EQ(log.count("Launch Error"), 1);
    EXPECT_EQ(startRun(doc, "No Such Filter"), kVXErrNotFound);
    pumpFor(100);
    EXPECT_EQ(mCompletions, 0);
    EXPECT_TRUE(mBoxes.isEmpty());
}

TEST_F(FilterPlugins, AFailedFilterClosesTheDialogAndAddsNothing) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    StackDoc doc(20, 10);
    ASSERT_EQ(startRun(doc, "Fail"), kVXNoErr);
    PCPhotoshopPlugin* entry = PCPhotoshopPluginMgr::instance()->current();
    // The result arrives first; the dialog closes as its answer is handled.
    ASSERT_TRUE(pumpUntil([&] { return entry->runResult() == 42; }, kHostWaitMs));
    EXPECT_TRUE(pumpUntil([&] { return entry->runDialog() == nullptr; }, kHostWaitMs));
    // A result other than 0 ends the run without the completion callback.
    EXPECT_EQ(mCompletions, 0);
    pumpFor(200);
    EXPECT_TRUE(mBoxes.isEmpty());
}

TEST_F(FilterPlugins, CancelKillsTheHostAndLaterRequestsGetNothing) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    StackDoc doc(20, 10);
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    ASSERT_EQ(startRun(doc, "Sleep"), kVXNoErr);
    PCPhotoshopPlugin* entry = mgr->current();
    // Read before the cancel, which sets the entry's own value to 0.
    const int32_t pid = entry->hostProcessId();
    ASSERT_GT(pid, 0);
    pumpFor(300); // the host pulls its tiles and sleeps in the filter
    // Rejecting the dialog drops the run at once, with no pumping in between. The process itself
    // ends a little later, hence the wait below.
    entry->runDialog()->reject();
    EXPECT_EQ(mgr->current(), nullptr);
    EXPECT_EQ(entry->hostProcessId(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !VXProcessIsTrackedChild(pid); }, 10000));
    EXPECT_FALSE(VXProcessIsAlive(pid));
    pumpFor(100);
    EXPECT_EQ(mCompletions, 0);
    EXPECT_TRUE(mBoxes.isEmpty());

    // Without a current run the host's requests get empty answers.
    LogCapture log;
    VXHttpMessageOwner request(
        VXHttpMessageCreateRequest(CFSTR("run_photoshop_plugin"), CFSTR("get_run_info")));
    VXHttpMessageOwner response(VXHttpMessageCreateResponse());
    // Handed straight to the manager on the GUI thread, without the server.
    mgr->handleServerRequest(request, response);
    EXPECT_EQ(VXHttpMessageGetContent(response), nullptr);
    EXPECT_EQ(log.count("1006"), 1);
}

TEST_F(FilterPlugins, AHostThatCrashesShowsPluginTerminatedOnce) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    StackDoc doc(20, 10);
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    ASSERT_EQ(startRun(doc, "Crash"), kVXNoErr);
    PCPhotoshopPlugin* entry = mgr->current();
    const int32_t pid = entry->hostProcessId();
    ASSERT_TRUE(pumpUntil([&] { return !mBoxes.isEmpty(); }, kHostWaitMs));
    // Leaves time for a second box, which the comparison with a one-entry list would then catch.
    pumpFor(300);
    EXPECT_EQ(mBoxes, QStringList{"Plugin Terminated|The plugin unexpectedly terminated"});
    EXPECT_EQ(mgr->current(), nullptr);
    EXPECT_EQ(entry->runDialog(), nullptr);
    EXPECT_FALSE(VXProcessIsTrackedChild(pid));
    EXPECT_EQ(mCompletions, 0);
}

TEST_F(FilterPlugins, TileRequestsAreCheckedBeforeAnythingIsCopied) {
    layOutFolders();
    ASSERT_EQ(load(), kVXNoErr);
    StackDoc doc(20, 10);
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    // The sleeping filter keeps a run current while the test sends requests of its own. The test
    // does not pump after this, so the host's requests do not mix with them.
    ASSERT_EQ(startRun(doc, "Sleep"), kVXNoErr);
    PCPhotoshopPlugin* entry = mgr->current();
    ASSERT_TRUE(entry->document());

    auto ask = [&](const char* cmd, CFDictionaryRef content) {
        VXHttpMessageOwner request(VXHttpMessageCreateRequest(CFSTR("run_photoshop_plugin"), nullptr));
        // CFSTR accepts literals alone, so a command held in a variable is added as a string
        // parameter.
        VXHttpMessageAddParamString(request, "cmd", cmd);
        if (content) VXHttpMessageSetContent(request, content);
        VXHttpMessageOwner response(VXHttpMessageCreateResponse());
        mgr->handleServerRequest(request, response);
        CFDictionaryRef body = VXHttpMessageGetContent(response);
        // The response is released when the lambda returns, so the body is retained for the
        // caller. An answer without a body gives an empty reference, which tests as false.
        return CFRef<CFDictionaryRef>::retain(body);
    };
    auto tileInfo = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t planes, int32_t depth,
                       int64_t dataBytes) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, "x", x);
        VXLinkDictSetInt(d, "y", y);
        VXLinkDictSetInt(d, "width", w);
        VXLinkDictSetInt(d, "height", h);
        VXLinkDictSetInt(d, "planes", planes);
        VXLinkDictSetInt(d, "depth", depth);
        // A negative size leaves the "data" key out altogether, as a request to read needs.
        if (dataBytes >= 0) {
            // The fill differs from the pattern's first sample, which is 0, so a write at the
            // origin can be seen.
            std::vector<UInt8> bytes(size_t(dataBytes), 0x11);
            CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
            VXLinkDictSetValue(d, "data", data);
        }
        return CFRef<CFDictionaryRef>(d.release());
    };

    // What the run info and a good tile give.
    CFRef<CFDictionaryRef> info = ask("get_run_info", nullptr);
    ASSERT_TRUE(info);
    EXPECT_EQ(VXLinkDictGetStdString(info, "plugin_entry_point"), "Sleep");
    EXPECT_EQ(VXLinkDictGetStdString(info, "doc_name"), "Background");
    // This is the process answering the requests, here the test itself, not the one that runs the
    // filter.
    EXPECT_EQ(VXLinkDictGetInt(info, "host_process_pid", 0), VXProcessGetPID());
    EXPECT_TRUE(ask("get_doc_info", nullptr));
    EXPECT_TRUE(ask("get_color_profile", nullptr));
    CFRef<CFDictionaryRef> good = ask("get_image_tile", tileInfo(2, 3, 4, 5, 3, 8, -1));
    ASSERT_TRUE(good);
    // The pixels come packed, without row padding: 60 bytes.
    EXPECT_EQ(CFDataGetLength(VXLinkDictGetData(good, "data")), 4 * 5 * 3);

    struct Case {
        const char* what;
        const char* cmd;
        CFRef<CFDictionaryRef> content;
    };
    // Each entry breaks one rule for the 20 x 10 image. 18 + 4 = 22 passes the right edge.
    // 0x7FFFFFF0 added to itself wraps to -32 in 32 bits, which a plain comparison with 20 would
    // accept. A 4 x 4 tile needs 48 bytes, so 47 and 49 miss by one on either side. The read with
    // pixels has the right 12 bytes and is refused for carrying them at all.
    const Case bad[] = {
        {"no body", "get_image_tile", CFRef<CFDictionaryRef>()},
        {"past the right edge", "get_image_tile", tileInfo(18, 0, 4, 4, 3, 8, -1)},
        {"before the top", "get_image_tile", tileInfo(0, -1, 4, 4, 3, 8, -1)},
        {"a sum that wraps", "get_image_tile", tileInfo(0x7FFFFFF0, 0, 0x7FFFFFF0, 4, 3, 8, -1)},
        {"empty", "get_image_tile", tileInfo(0, 0, 0, 4, 3, 8, -1)},
        {"other planes", "get_image_tile", tileInfo(0, 0, 4, 4, 4, 8, -1)},
        {"other depth", "get_image_tile", tileInfo(0, 0, 4, 4, 3, 16, -1)},
        {"a request with pixels", "get_image_tile", tileInfo(0, 0, 2, 2, 3, 8, 12)},
        {"short data", "set_image_tile", tileInfo(0, 0, 4, 4, 3, 8, 47)},
        {"long data", "set_image_tile", tileInfo(0, 0, 4, 4, 3, 8, 49)},
        {"no data", "set_image_tile", tileInfo(0, 0, 4, 4, 3, 8, -1)},
        {"outside", "set_image_tile", tileInfo(20, 0, 1, 1, 3, 8, 3)},
    };
    for (const Case& c : bad) {
        // A new capture for each case, so the count of one belongs to that case.
        LogCapture log;
        EXPECT_FALSE(ask(c.cmd, c.content)) << c.what;
        EXPECT_EQ(log.count("1040"), 1) << c.what;
    }
    // Nothing was written: the run layer still holds the pattern.
    VXImageRef runImage = VXLayerGetImage(VXDocGetLayerAtIndex(entry->document(), 0));
    VXTileOwner check;
    ASSERT_EQ(VXTileCreateWithParams(VXRect{0, 0, 20, 10}, 3, 8, check.out()), kVXNoErr);
    ASSERT_EQ(VXImageGetImageTile2(runImage, check, 0, -1, 0), kVXNoErr);
    // The refused writes at the origin carried 0x11, so a partial copy would have changed this
    // sample from 0.
    EXPECT_EQ(static_cast<uint8_t*>(VXTileGetData(check))[0], sampleAt(0, 0, 0));
    // A good write lands.
    EXPECT_FALSE(ask("set_image_tile", tileInfo(0, 0, 1, 1, 3, 8, 3)));
    // An accepted write answers without a body, just as a refused one does, so the pixels have to
    // be read again to tell them apart.
    ASSERT_EQ(VXImageGetImageTile2(runImage, check, 0, -1, 0), kVXNoErr);
    EXPECT_EQ(static_cast<uint8_t*>(VXTileGetData(check))[0], 0x11);
    // Cancels the run, so the sleeping host does not outlast the test.
    entry->runDialog()->reject();
}
