// The develop panes on an edit stack of a small photo:
//  - set-up (construction, binding, first refresh) of the Tone & Color,
//    Details, Lens Correction, Transform and HDR Look panes, and of the
//    film-grain pane as the reference: the "ratio" counter of each is its
//    time over the film-grain pane's;
//  - the lens makers from the whole lens database, and every maker's
//    lenses, as the Lens Correction pane lists them.
// Runs with the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vxcorestackpanecolortone.h"
#include "vxcorestackpanedetails.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanehdrlook.h"
#include "vxcorestackpanelenscorrection.h"
#include "vxcorestackpanetransform.h"

namespace {

struct Stack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    Stack() {
        VXImageCreateWithParams2(VXRect{0, 0, 256, 192}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 photo.out());
        VXLumoraLensQuery lens;
        lens.cameraMaker = "Canon";
        lens.cameraModel = "Canon EOS 650D";
        lens.lensMaker = "Canon";
        lens.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
        lens.data.focalLength = 10;
        lens.data.fNumber = 8;
        ctrlr->setLensData(lens);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ctrlr->loadImage(&params);
        ctrlr->configure();
        ctrlr->makeEffectsGroup();
    }
    ~Stack() { ctrlr->Release(); }
    VXCoreStackBundle* bundle(const char* group, const char* classID) {
        if (VXCoreStackBundle* found = ctrlr->findBundle(QString::fromLatin1(classID))) return found;
        VXCoreStackBundle* made = nullptr;
        ctrlr->insertBundle(QString::fromLatin1(group), QString::fromLatin1(classID), -1, &made);
        return made;
    }
};

// Seconds per set-up of the film-grain pane, the reference of the ratios.
double gReference = 0;

double setUpOnce(Stack& stack, KMFUndoStack& undo, const char* group, const char* classID,
                 const std::function<VXCoreStackPane*()>& make) {
    VXCoreStackPaneBindInfo info;
    info.bundle = stack.bundle(group, classID);
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    const auto start = std::chrono::steady_clock::now();
    VXCoreStackPane* pane = make();
    pane->setup(info);
    const auto end = std::chrono::steady_clock::now();
    pane->Release();
    return std::chrono::duration<double>(end - start).count();
}

void runSetUp(benchmark::State& state, const char* group, const char* classID,
              const std::function<VXCoreStackPane*()>& make, bool reference) {
    Stack stack;
    KMFUndoStack undo;
    double total = 0;
    for (auto _ : state) {
        const double s = setUpOnce(stack, undo, group, classID, make);
        state.SetIterationTime(s);
        total += s;
    }
    const double each = total / double(state.iterations());
    if (reference) gReference = each;
    if (gReference > 0) state.counters["ratio"] = each / gReference;
}

void BM_SetUpFilmGrain(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
        [] { return new VXCoreStackPaneFilmGrain(); }, true);
}
void BM_SetUpToneColor(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupDevelop, PCModel::kBundleColorTone,
        [] { return new VXCoreStackPaneColorTone(); }, false);
}
void BM_SetUpDetails(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupDevelop, PCModel::kBundleColorTone, [] { return new VXCoreStackPaneDetails(); },
        false);
}
void BM_SetUpLensCorrection(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupDevelop, PCModel::kBundleLensCorrection,
        [] { return new VXCoreStackPaneLensCorrection(); }, false);
}
void BM_SetUpTransform(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupDevelop, PCModel::kBundleTransform,
        [] { return new VXCoreStackPaneTransform(); }, false);
}
void BM_SetUpHDRLook(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupEffects, PCModel::kBundleHDRLook, [] { return new VXCoreStackPaneHDRLook(); },
        false);
}

// The makers, then every maker's lenses: what the two lists can ever hold.
void BM_LensListsWholeDatabase(benchmark::State& state) {
    size_t lenses = 0;
    for (auto _ : state) {
        std::vector<std::string> makers;
        VXLumoraCreateLensMakersList(&makers);
        lenses = 0;
        for (const std::string& maker : makers) {
            std::vector<std::string> models;
            VXLumoraCreateLensModelsList(maker, &models);
            lenses += models.size();
        }
        benchmark::DoNotOptimize(lenses);
    }
    state.counters["lenses"] = double(lenses);
}

} // namespace

BENCHMARK(BM_SetUpFilmGrain)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpToneColor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpDetails)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpLensCorrection)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpTransform)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpHDRLook)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LensListsWholeDatabase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
