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

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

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

protected:
    void run() override;

private:
    VXImageRef mTestImage = nullptr;
    int32_t mPassed = 0;
    int32_t mTested = 0;
    QList<Preset> mPresets;
};
