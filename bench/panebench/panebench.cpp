// The settings-pane framework:
//  - seven panes (four sharpening, three film grain) created, bound and
//    shown for the first time in a pane column by the pane controller, and
//    the same panes rebound after clearPanes (the reuse a module makes when
//    it gets its next photo);
//  - a 100-step slider drag from the slider's signal to the stack's change
//    notice, against the bare parameter writes and notices the drag stands
//    for (the "ratio" counter is the pane's overhead factor).
// Runs with the offscreen platform in a temporary HOME.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "panebench_stack.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "VXShippedStyles.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpanestack.h"

namespace {

// Filled in by main before the benchmarks run; each StyleStore puts its database below it.
QString gRoot;
const QString kGroup = QStringLiteral("PaneBenchGroup");
const QString kSharpening = QStringLiteral("PaneBenchSharpening");
const QString kFilmGrain = QStringLiteral("PaneBenchFilmGrain");
const QString kPlugin = QStringLiteral("com.tessolsoftware.kmf.resize");

// The registrations are process-wide, but the library may call a benchmark function several times
// while it settles the iteration count, and each call builds a SevenStack. The static flag lets
// only the first one register.
void registerBenchGroup() {
    static bool done = false;
    if (done) return;
    done = true;
    VXCoreStackNode::registerNode(kGroup,
                                  [] { return static_cast<VXCoreStackNode*>(new VXCoreStackGroup()); });
    VXCoreStackNode::registerNode(
        kSharpening, [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundleSharpening()); });
    VXCoreStackNode::registerNode(
        kFilmGrain, [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundleFilmGrain()); });
    VXCoreStackBundleInfoMgrOwner mgr(new VXCoreStackBundleInfoMgr());
    for (const QString& id : {kSharpening, kFilmGrain}) {
        VXCoreStackBundleInfo info;
        info.groupClassID = kGroup;
        info.classID = id;
        info.displayName = id == kSharpening ? QStringLiteral("Sharpening") : QStringLiteral("Film Grain");
        info.flags = kVXCoreStackFlagFixed | kVXCoreStackFlagResettable;
        mgr.get()->addInfo(info);
    }
    VXCoreStackCtrlr::registerBundleInfoMgr(kGroup, mgr.get());
    VXCoreStackPaneBundleTraits sharpening;
    // Below film grain's 20, so sharpening sorts ahead of it.
    sharpening.sortOrder = 10;
    sharpening.categoryType = QString::fromLatin1(kVXStyleCategorySharpening);
    sharpening.categoryName = QStringLiteral("Sharpening");
    VXCoreStackPaneRegisterBundleTraits(kGroup, kSharpening, sharpening);
    VXCoreStackPaneBundleTraits grain;
    grain.sortOrder = 20;
    grain.categoryType = QString::fromLatin1(kVXStyleCategoryFilmGrain);
    grain.categoryName = QStringLiteral("Film Grain");
    VXCoreStackPaneRegisterBundleTraits(kGroup, kFilmGrain, grain);
}

// A stack of seven fixed effect bundles.
struct SevenStack {
    VXCoreStackCtrlrOwner ctrlr{new VXCoreStackCtrlr()};
    // A plain pointer: the constructor's own reference ends with `held`, so the group can be used
    // only as long as the controller keeps it.
    VXCoreStackGroup* group = nullptr;
    SevenStack() {
        registerBenchGroup();
        VXCoreStackNode* node = nullptr;
        VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, kGroup, &node);
        VXCoreStackNodeOwner held(node);
        group = static_cast<VXCoreStackGroup*>(node);
        // The bundle infos are registered under kGroup, so the group carries that class ID before
        // bundleInfoWithClassID is asked about it.
        group->setClassID(kGroup);
        ctrlr.get()->insertGroupAtIndex(group, -1);
        for (int i = 0; i < 7; ++i) {
            VXCoreStackBundle* made = nullptr;
            // Indexes 0 to 3 become sharpening and 4 to 6 film grain, which gives the four and
            // three panes.
            VXCoreStackCtrlr::createBundleInstance(
                ctrlr.get()->bundleInfoWithClassID(group, i < 4 ? kSharpening : kFilmGrain), made);
            VXCoreStackBundleOwner b(made);
            // Seven bundles share two class IDs, so each one needs an ID of its own to be told
            // apart.
            made->setUniqueID(ctrlr.get()->newNodeID());
            group->insertNodeAtIndex(made, -1);
        }
    }
};

// Serves both the first build and the reuse. With no panes yet, each bundle gets a new one; after
// clearPanes, each takes the first unbound pane of its class. Bundle 0 takes the first sharpening
// pane, which then has a bundle, so bundle 1 passes over it and takes the second.
void bindAll(VXCoreStackPaneCtrlr* ctrlr, VXCoreStackGroup* group) {
    ctrlr->registerPane(
        kSharpening, [] { return new VXCoreStackPaneSharpening(); }, false, false);
    ctrlr->registerPane(
        kFilmGrain, [] { return new VXCoreStackPaneFilmGrain(); }, false, false);
    for (int i = 0; i < group->bundleCount(); ++i) {
        VXCoreStackBundle* b = group->bundleAtIndex(i);
        // A kept pane of the class that is not bound yet is reused.
        VXCoreStackPane* reuse = nullptr;
        for (int p = 0; p < ctrlr->paneCount(); ++p)
            if (!ctrlr->paneAtIndex(p)->bundle() && ctrlr->paneAtIndex(p)->bundleClassID() == b->classID()) {
                reuse = ctrlr->paneAtIndex(p);
                break;
            }
        if (reuse)
            ctrlr->rebindPane(reuse, b);
        else
            ctrlr->createPaneForBundle(b, -1, false);
    }
}

// The pane column and controller are new in each iteration, while the stack, undo stack and style
// store are set up once, outside the timed loop.
void BM_CreateBindFirstShowSeven(benchmark::State& state) {
    panebench::StyleStore store(gRoot);
    SevenStack stack;
    KMFUndoStack undo;
    for (auto _ : state) {
        TessolPanes list;
        list.resize(300, 900);
        auto* ctrlr = new VXCoreStackPaneCtrlr();
        // The fields are filled in before bindAll, because createPaneForBundle is not passed the
        // stack, the undo stack or the column.
        ctrlr->stackCtrlr = stack.ctrlr.get();
        ctrlr->undoStack = &undo;
        ctrlr->groupID = kGroup;
        ctrlr->paneList = &list;
        ctrlr->pluginID = kPlugin;
        bindAll(ctrlr, stack.group);
        ctrlr->attachPanes();
        list.show();
        // Showing a widget leaves layout and paint work in the event queue; handling it here
        // brings the first show into the measured time.
        QApplication::processEvents();
        benchmark::DoNotOptimize(ctrlr->paneCount());
        // Clearing and releasing the controller is no part of a first show, so the timer stands
        // still for it.
        state.PauseTiming();
        ctrlr->clearPanes();
        // The column is a local of this iteration, so the controller lets go of it before its own
        // release.
        ctrlr->paneList = nullptr;
        ctrlr->Release();
        state.ResumeTiming();
    }
    // Counts panes, not iterations, so the reported rate is panes per second.
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_CreateBindFirstShowSeven)->Unit(benchmark::kMillisecond);

// No pane column is set here, so the loop times clearing and rebinding without any showing. The
// bindAll before the loop makes the seven panes that the loop reuses.
void BM_RebindSevenAfterClearPanes(benchmark::State& state) {
    panebench::StyleStore store(gRoot);
    SevenStack stack;
    KMFUndoStack undo;
    auto* ctrlr = new VXCoreStackPaneCtrlr();
    ctrlr->stackCtrlr = stack.ctrlr.get();
    ctrlr->undoStack = &undo;
    ctrlr->groupID = kGroup;
    ctrlr->pluginID = kPlugin;
    bindAll(ctrlr, stack.group);
    for (auto _ : state) {
        ctrlr->clearPanes();
        bindAll(ctrlr, stack.group);
        // A bundle that finds no free pane gets a new one beside those kept, which would push the
        // count past 7.
        if (ctrlr->paneCount() != 7) state.SkipWithError("the panes were not reused");
    }
    state.SetItemsProcessed(state.iterations() * 7);
    ctrlr->clearPanes();
    ctrlr->Release();
}
BENCHMARK(BM_RebindSevenAfterClearPanes)->Unit(benchmark::kMicrosecond);

// One drag: 100 live values, then the release (one undo command).
void BM_SliderDrag100(benchmark::State& state) {
    // Declared first and so destroyed last, after the pane has been released and the stack closed.
    panebench::StyleStore store(gRoot);
    panebench::ResizeStack stack;
    KMFUndoStack undo;
    stack.ctrlr->sharpeningBundle()->setEnabled(true);
    int notices = 0;
    stack.ctrlr->addListener([&notices](const VXCoreStackChangeMsg&) { ++notices; });
    auto* pane = new VXCoreStackPaneSharpening();
    // The pane is set up by hand without a pane controller, so the drag's cost is that of the
    // slider's signals, the pane and the stack.
    VXCoreStackPaneBindInfo info;
    info.bundle = stack.ctrlr->sharpeningBundle();
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    pane->setup(info);
    TessolHSliderEditWidget* slider = pane->form().pgAmountSlider;
    VXCoreStackItem* item = stack.ctrlr->sharpeningBundle()->progressiveStackItem();
    using Clock = std::chrono::steady_clock;
    // Two sums of our own, because the library's timer gives one figure and the ratio needs both
    // halves.
    Clock::duration dragTime{}, bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 100; ++i)
            emit slider->valueChanging(i);
        // The release value follows the undo count: 100 with no entries, 99 with one, 100 with
        // two. Consecutive drags thus end on different values, and the release has a change to
        // record.
        emit slider->valueChanged(100 - int(undo.count() % 2));
        dragTime += Clock::now() - start;
        // The writes and notices the drag stands for, timed alike.
        state.PauseTiming();
        const Clock::time_point bare = Clock::now();
        // Mirrors the drag: a hundred live writes between begin and end, then one final write and
        // notice outside them for the release. Slider value 37 stands for the parameter value
        // 0.37.
        stack.ctrlr->beginLiveUpdate();
        for (int i = 0; i < 100; ++i)
            if (item->setParamFloat("SharpenProgressiveAmount", float(i) / 100.0f))
                stack.ctrlr->stackChanged(false);
        stack.ctrlr->endLiveUpdate();
        item->setParamFloat("SharpenProgressiveAmount", 1.0f);
        stack.ctrlr->stackChanged(false);
        bareTime += Clock::now() - bare;
        state.ResumeTiming();
    }
    state.counters["notices_per_drag"] = double(notices) / double(state.iterations());
    state.counters["undo_entries_per_drag"] = double(undo.count()) / double(state.iterations());
    // Both durations are in ticks of the same clock, so the units cancel; a bare time of zero
    // gives 0 instead of a division by zero.
    state.counters["ratio"] = bareTime.count() ? double(dragTime.count()) / double(bareTime.count()) : 0.0;
    // Drops the commands while the pane and stack they were made with still exist.
    undo.clear();
    pane->Release();
}
BENCHMARK(BM_SliderDrag100)->Unit(benchmark::kMicrosecond);

// The same 100 values written straight into the parameter, each with the
// stack notice the pane sends.
void BM_BareParameterWrites100(benchmark::State& state) {
    // The bare half of the drag benchmark with a timing of its own; it needs no pane and hence no
    // style store.
    panebench::ResizeStack stack;
    VXCoreStackItem* item = stack.ctrlr->sharpeningBundle()->progressiveStackItem();
    for (auto _ : state) {
        stack.ctrlr->beginLiveUpdate();
        for (int i = 0; i < 100; ++i) {
            if (item->setParamFloat("SharpenProgressiveAmount", float(i) / 100.0f))
                stack.ctrlr->stackChanged(false);
        }
        stack.ctrlr->endLiveUpdate();
        // Ends at 1.0, so the first write of the next iteration, 0.0, is a change again.
        item->setParamFloat("SharpenProgressiveAmount", 1.0f);
        stack.ctrlr->stackChanged(false);
    }
}
BENCHMARK(BM_BareParameterWrites100)->Unit(benchmark::kMicrosecond);

} // namespace

// Written out instead of BENCHMARK_MAIN because the panes are widgets and need a QApplication
// first, which in turn has to see the environment set here.
int main(int argc, char** argv) {
    QTemporaryDir home;
    gRoot = home.path();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    // Only a default: a platform chosen by the caller stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
