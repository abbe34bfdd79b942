// The tool palette against the clock, offscreen, with a stand-in tool
// registered for every code this build has no tool class for:
//   - createTools with every group and shutdown (milliseconds);
//   - a tool switch between quick mask and line mask through selectTool
//     against showing and hiding the same two bars alone (ratio);
//   - 1,000 brush-size shortcut steps with tool, bar and settings in step
//     against the setter storing the value alone (ratio; goal: under 1 ms
//     a step).
//
//   palettebench [--runs N]

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "SXToolCtrlr2.h"
#include "SXToolManager.h"
#include "benchstats.h"
#include "module_ctrlr_stub.h"
#include "pcemitter.h"
#include "pcoptionsbarlinemask.h"
#include "pcquickmaskoptionsbar.h"
#include "pctoolcontroller.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

using benchstats::Clock;
using benchstats::median;
using benchstats::ms;

// Lives in a .cpp file, so its Q_OBJECT code comes from the palettebench.moc include at the end.
// The brush-size slots can be called by name through the meta-object, without the caller knowing
// this class.
class BenchTool : public SXToolCtrlr2 {
    Q_OBJECT
public:
    int size = 150;
    void UpdateCursor() override {}
public slots:
    // Caps from above only: 3000 is stored as 2500, while 150 stays 150.
    void setBrushSize(int value) { size = std::min(value, 2500); }
    int brushSize() { return size; }
};

// Drives both the registration before the first palette and the clearing at the end of main, so a
// code added here is covered both times.
const KMFPreviewerToolName kCodes[] = {
    kKMFPreviewerToolMagicDropper2, kKMFPreviewerToolEyeDropper2, kKMFPreviewerToolCompositeEyeDropper2,
    kKMFPreviewerToolCentering2,    kKMFPreviewerToolGrid,        kKMFPreviewerToolLevel2,
    kKMFPreviewerToolKeystone2,     kKMFPreviewerToolTransform2,  kKMFPreviewerToolQuickMask2,
    kKMFPreviewerToolLineMask2};

// The least a palette needs of its module. Members go in reverse order of declaration, so the
// settings are destroyed while the directory with their ini file still exists.
class BenchModule : public StubModuleCtrlr {
public:
    QTemporaryDir dir;
    KMFSettings store{dir.filePath("bench.ini"), QSettings::IniFormat};
    PCEmitter* hub = new PCEmitter;
    PCToolController* palette = new PCToolController;
    // Runs before the members are destroyed, so the palette is released while its emitter and
    // settings are still there.
    ~BenchModule() override {
        palette->Release();
        hub->Release();
    }
    // The same object main emits the brush-size signals on; this is how a shortcut step reaches
    // the palette.
    QObject* emitter() override { return hub; }
    IVXModuleToolCtrlr* toolController() override { return palette; }
    KMFSettings* settings() override { return &store; }
    int32_t state() const override { return 1; }
};

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchstats::argValue(argc, argv, "--runs", 9);
    for (KMFPreviewerToolName code : kCodes)
        SXToolManager::setToolMaker(code, [] { return static_cast<KMFToolCtrlrBase*>(new BenchTool); });

    std::vector<double> build, teardown;
    // A new module for each run, so that the build starts with no tools and an empty settings
    // file.
    for (int r = 0; r < runs; ++r) {
        BenchModule module;
        const auto t0 = Clock::now();
        module.palette->initialize(&module);
        const auto t1 = Clock::now();
        module.palette->shutdown(true);
        build.push_back(ms(t0, t1));
        teardown.push_back(ms(t1));
    }
    std::printf("createTools, every group: %.3f ms; shutdown: %.3f ms (median of %d)\n", median(build),
                median(teardown), runs);

    BenchModule module;
    PCToolController& palette = *module.palette;
    palette.initialize(&module);
    QWidget* quick = palette.quickMaskBar();
    QWidget* line = palette.lineMaskBar();
    // Both pointers are used without a check below, so a palette lacking either bar ends the
    // program here.
    if (!quick || !line) {
        std::printf("the quick-mask and line-mask groups were not built\n");
        return 1;
    }
    const int switches = 200;
    std::vector<double> switching, bars;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < switches; ++i) {
            // Step 0 picks line mask, step 1 quick mask, and so on. As 200 is even, a run ends on
            // quick mask and the next begins with line mask, so no step selects the current tool
            // again.
            palette.selectTool(i % 2 ? PCToolController::kToolQuickMask : PCToolController::kToolLineMask,
                               true);
            // The baseline's two calls are repeated here, so the ratio sets a switch plus the bars
            // against the bars alone.
            quick->setVisible(i % 2);
            line->setVisible(!(i % 2));
        }
        switching.push_back(ms(t0) / switches);
        t0 = Clock::now();
        for (int i = 0; i < switches; ++i) {
            quick->setVisible(i % 2);
            line->setVisible(!(i % 2));
        }
        bars.push_back(ms(t0) / switches);
    }
    // The floor of 1e-9 keeps a median of zero from dividing.
    std::printf("tool switch: %.4f ms; the two bars alone: %.4f ms; ratio %.1f\n", median(switching),
                median(bars), median(switching) / std::max(1e-9, median(bars)));

    palette.selectTool(PCToolController::kToolQuickMask, true);
    const int steps = 1000;
    std::vector<double> shortcut, stored;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < steps; ++i) {
            // Smaller and larger take turns, so the size swings around one value instead of
            // drifting to a limit over 1,000 steps.
            if (i % 2)
                emit module.hub->brushSizeLarger();
            else
                emit module.hub->brushSizeSmaller();
        }
        shortcut.push_back(ms(t0) / steps);
        t0 = Clock::now();
        // The value flips between 100 and 101, so no call stores the number already there.
        for (int i = 0; i < steps; ++i)
            palette.setToolBrushSize(PCToolController::kToolNone, 100 + i % 2);
        stored.push_back(ms(t0) / steps);
    }
    std::printf(
        "brush-size shortcut step (tool, bar, settings): %.4f ms; the setter storing alone: %.4f ms; ratio "
        "%.1f (goal: under 1 ms a step)\n",
        median(shortcut), median(stored), median(shortcut) / std::max(1e-9, median(stored)));
    palette.shutdown(true);
    for (KMFPreviewerToolName code : kCodes)
        SXToolManager::setToolMaker(code, nullptr);
    return 0;
}

#include "palettebench.moc"
