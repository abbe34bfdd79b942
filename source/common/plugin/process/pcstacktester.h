#pragma once
// A developer's harness for the edit stack: presets are run over a test
// image and a preset counts as passed when it leaves no core image alive
// behind it (VXCoreImage::liveCount before and after). The start-up makes
// one, reads the diagnostics switch "preset_leak_test" of "core_stack" and
// lets it go: nothing runs in the product. A developer (or a test) gives it
// a test image and presets and runs the leak test, or starts the thread,
// whose body is the same test.
//
// The routines log through the application's log: "-------Begin Preset
// Leak Test-------", "Tested %d  Passed: %d  Failed: %d", "-------End
// Preset Leak Test-------", and "------Leaking Preset Name: %@, %@" with a
// leaking preset's name and identifier.
//
// The other routines run over photos the developer names (no photo of the
// harness's own): a raw render check, renders through the pixel creator
// and checks of single filters, and the resize module's leak check of its
// stack once the application has installed it. Their images go to a
// dump folder as 16-bit TIFF files named by the dump ("bad_pixels.tif",
// "fusion.tif", "variance1.tif", "variance2.tif", "waveletRef.tif"). A
// photo or dump folder that is missing or cannot be read or written stops
// the routine with a code and lastError() says what it was, in words; the
// same words go to the log.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include "vx/framework/VXNDService.h"

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class VXCoreFilter;

class PCStackTester : public QThread {
    Q_OBJECT
public:
    struct Preset {
        QString name;
        QString id;
        QByteArray archive;
        int32_t usage = 0;
    };

    PCStackTester();
    ~PCStackTester() override;

    // The diagnostics switch that asks for the leak test (false without the
    // diagnostics configuration).
    static bool leakTestRequested();

    // Retained; null clears it.
    void setTestImage(VXImageRef image);
    VXImageRef testImage() const { return mTestImage; }
    void setPresets(const QList<Preset>& presets) { mPresets = presets; }
    int32_t passed() const { return mPassed; }
    int32_t tested() const { return mTested; }

    // One preset over the test image: a fresh stack of the image takes the
    // preset by its usage and renders "Test Leaks"; 1026 without a test
    // image, the stack's codes otherwise (the preset then counts as tested,
    // not passed).
    VXResult testPreset(const Preset& preset);
    // Every preset in turn between the begin and end lines, then the
    // counts; the counters start again from 0.
    VXResult presetLeakTest(const QList<Preset>& presets);

    // ---- routines over photos ----
    // Where the dumps go (an existing folder that takes files).
    void setDumpFolder(const QString& folder) { mDumpFolder = folder; }
    const QString& dumpFolder() const { return mDumpFolder; }
    // What stopped the last routine, in words (empty after a success).
    const QString& lastError() const { return mLastError; }

    // The diagnostics switches of the renders: "dump_image_pixels_cpu" and
    // "dump_other_image_pixels_gpu" of "core_context", "graph_tracing_other",
    // "graph_tracing_history" and "graph_tracing_subgraphs" of
    // "core_image_compiler", all on or all off; the configuration tells its
    // listeners of each change. Nothing without the configuration.
    static void setRenderSwitches(bool on);
    // The raw photo rendered with its settings by the photo builder (16
    // bits, transparency, every processor, no lens correction, no graphics
    // card) with the render switches on, dumped as "bad_pixels"; the
    // switches are off again afterwards whatever happened.
    VXResult rawRenderCheck(const QString& rawPath);
    // The resize stack's leak check (the resize module's: the photo as a
    // layered document under a resize stack, its bundles switched off and
    // on again, the engine's options changed, "Test Resize Leaks"
    // rendered), counting the core images alive before and after; the
    // counts are logged, not judged. The check lives above this layer: the
    // application installs it at start-up (1026, in words, without it).
    struct ResizeLeakCounts {
        int64_t before = 0;
        int64_t after = 0;
    };
    using ResizeLeakTest = VXResult (*)(const QString& path, int64_t* before, int64_t* after);
    static void setResizeLeakTest(ResizeLeakTest test);
    VXResult resizeLeakTest(const QString& photoPath, ResizeLeakCounts* counts = nullptr);
    // `times` renders, each of a new stack document of the photo, of its
    // image "test" through the pixel creator, on this thread; each failing
    // render is logged and the routine goes on; the answer is the first
    // failure.
    VXResult pixelJobRender(const QString& rawPath, int32_t times = 10);
    // Checks of single filters over two photos of one size: their focus
    // fusion ("fusion"); the box mean and variance of radius 1 taken twice
    // over (the variance of the mean) of the first and of the second photo
    // ("variance1", "variance2"); the first photo through one level of the
    // Haar wavelet and its output through it again ("waveletRef"). 1005
    // for photos of different sizes.
    VXResult filterChecks(const QString& firstPath, const QString& secondPath);
    // A 7366 x 4918 16-bit one-plane image of a known pattern blitted into
    // a caller's buffer of 72,451,976 bytes (its packed rows): 1003 when a
    // sample read back differs.
    VXResult blitCheck();
    // The photo opened as a document and rendered with the preset (an edit
    // settings archive of that usage) through the settings service's preset
    // processor: 8 threads, no colour profile, noise and sharpening off, no
    // GPU; the result dumped as "presetOverFile". 1026 without a service or
    // processor; 1003 for a preset that is not an archive (the processor's).
    VXResult presetOverFile(const QString& path, const QByteArray& preset, int32_t usage = kVXNDUsageMerge);

protected:
    void run() override;

private:
    // Names what stopped a routine (logged); `err` comes back.
    VXResult fail(VXResult err, const QString& words);
    VXResult checkPhoto(const QString& path);
    VXResult checkDumpFolder();
    // A photo's pixels (flattened, one reference), read from its file.
    VXResult readPhoto(const QString& path, VXImageRef* outImage);
    // `image` written as "<name>.tif" in the dump folder (16 bits).
    VXResult dump(const QString& name, VXImageRef image);
    // A filter's output (one reference) as pixels.
    VXResult filterOutput(VXCoreFilter* filter, VXImageRef* outImage);

private:
    VXImageRef mTestImage = nullptr;
    int32_t mPassed = 0;
    int32_t mTested = 0;
    QList<Preset> mPresets;
    QString mDumpFolder;
    QString mLastError;
};
