// The develop panes on an edit stack of a small photo:
//  - set-up (construction, binding, first refresh) of the Tone & Color,
//    Details, Lens Correction, Transform, HDR Look and the three local
//    adjustment panes, and of the film-grain pane as the reference: the
//    "ratio" counter of each is its time over the film-grain pane's;
//  - Tone & Color's refresh from its bundle after one exposure step;
//  - the camera-profile list rebuilt with 200 custom profiles in the
//    user's folder;
//  - one live exposure step up to the redrawn fitted view of a
//    24-megapixel photo, against a render of the same view just before
//    (the goal: at most 1.2 times);
//  - the lens makers from the whole lens database, and every maker's
//    lenses, as the Lens Correction pane lists them.
// Runs with the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpaneadjustment.h"
#include "vxcorestackpaneadjustmentnew.h"
#include "vxcorestackpaneadjustmentraw.h"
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
    explicit Stack(int32_t w = 256, int32_t h = 192) {
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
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
    VXCoreStackPaneBindInfo bind(const char* group, const char* classID, KMFUndoStack* undo) {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle(group, classID);
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        return info;
    }
    // The view fitted to 1000 pixels across.
    void renderFitted() {
        VXCoreImage* out = nullptr;
        const float scale = 1000.0f / float(VXImageGetWidth(photo.get()));
        ctrlr->createImage(VXCoreStackCreateImageParams(scale, "bench"), &out);
        VXCoreImageOwner held(out);
        benchmark::DoNotOptimize(out);
    }
};

// Seconds per set-up of the film-grain pane, the reference of the ratios.
double gReference = 0;

double setUpOnce(Stack& stack, KMFUndoStack& undo, const char* group, const char* classID,
                 const std::function<VXCoreStackPane*()>& make) {
    const VXCoreStackPaneBindInfo info = stack.bind(group, classID, &undo);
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

void BM_SetUpAdjustment(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupAdjustment, PCModel::kBundleAdjustment,
        [] { return new VXCoreStackPaneAdjustment(); }, false);
}
void BM_SetUpAdjustmentRaw(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupAdjustment, PCModel::kBundleAdjustmentRaw,
        [] { return new VXCoreStackPaneAdjustmentRaw(); }, false);
}
void BM_SetUpAdjustmentNew(benchmark::State& state) {
    runSetUp(
        state, PCModel::kGroupAdjustment, PCModel::kBundleAdjustmentNew,
        [] { return new VXCoreStackPaneAdjustmentNew(); }, false);
}

// Tone & Color's refresh after one exposure step of its bundle (the step
// itself untimed).
void BM_ToneColorUpdateFromBundle(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneColorTone();
    pane->setup(stack.bind(PCModel::kGroupDevelop, PCModel::kBundleColorTone, &undo));
    VXCoreStackBundleColorTone* tone = pane->toneBundle();
    float ev = 0.5f;
    for (auto _ : state) {
        ev = ev == 0.5f ? 0.55f : 0.5f;
        tone->setExposure(ev);
        const auto start = std::chrono::steady_clock::now();
        pane->updateFromBundle();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    pane->Release();
}

// The camera-profile list rebuilt with 200 custom profiles in the user's
// folder (the standard profile, the looks, the 200, the import entry and
// the linear rendering).
void BM_CameraProfileList200(benchmark::State& state) {
    QTemporaryDir folder;
    for (int i = 0; i < 200; ++i) {
        QFile f(QDir(folder.path())
                    .filePath(QStringLiteral("Studio Look %1.icc").arg(i, 3, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(128, '\0'));
    }
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(folder.path());
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneColorTone();
    pane->setup(stack.bind(PCModel::kGroupDevelop, PCModel::kBundleColorTone, &undo));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pane->rebuildCameraProfiles();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["entries"] = double(pane->form().cameraProfileComboBox->count());
    pane->Release();
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(QString());
}

// 6000 x 4000: one live exposure step (the slider's value while dragging)
// up to the fitted view redrawn whole, against the same view redrawn just
// before it; the release at the end is the one entry.
void BM_ExposureStep24MP(benchmark::State& state) {
    Stack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneColorTone();
    pane->setup(stack.bind(PCModel::kGroupDevelop, PCModel::kBundleColorTone, &undo));
    TessolGradientSteppedHSliderDoubleEditWidget* exposure = pane->form().exposureSlider;
    double bare = 0, step = 0;
    double ev = 0.3;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        auto t0 = std::chrono::steady_clock::now();
        stack.renderFitted();
        auto t1 = std::chrono::steady_clock::now();
        ev = ev == 0.3 ? 0.6 : 0.3;
        exposure->setValueAndBlockSignals(ev);
        emit exposure->valueChanging(exposure->value());
        QApplication::processEvents();
        stack.ctrlr->stackChanged(true); // the whole view redrawn, as the bare one
        stack.renderFitted();
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        step += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    emit exposure->valueChanged(exposure->value());
    state.counters["ratio"] = bare > 0 ? step / bare : 0;
    state.counters["entries"] = double(undo.count());
    pane->Release();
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
BENCHMARK(BM_SetUpAdjustment)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpAdjustmentRaw)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpAdjustmentNew)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToneColorUpdateFromBundle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraProfileList200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExposureStep24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LensListsWholeDatabase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
