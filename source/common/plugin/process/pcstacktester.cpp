#include "pcstacktester.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"

PCStackTester::PCStackTester() = default;

PCStackTester::~PCStackTester() {
    if (isRunning()) wait();
    if (mTestImage) VXImageRelease(mTestImage);
}

bool PCStackTester::leakTestRequested() {
    VXConfig* config = VXConfig::sharedInstance();
    return config && config->valueBool(QStringLiteral("core_stack"), QStringLiteral("preset_leak_test"));
}

void PCStackTester::setTestImage(VXImageRef image) {
    if (image) VXImageRetain(image);
    if (mTestImage) VXImageRelease(mTestImage);
    mTestImage = image;
}

VXResult PCStackTester::testPreset(const Preset& preset) {
    if (!mTestImage) return VX_LOG_EVENT(kVXErrNullObject);
    const int64_t before = VXCoreImage::liveCount();
    VXResult err = kVXNoErr;
    {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(mTestImage);
        err = stack.get()->loadImage(&params);
        if (!err) err = stack.get()->configure();
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        if (!err) err = doc.get()->addLayer(QStringLiteral("Test Leaks"), stack.get());
        CFRef<CFDataRef> data(CFDataCreate(nullptr,
                                           reinterpret_cast<const UInt8*>(preset.archive.constData()),
                                           CFIndex(preset.archive.size())));
        if (!err) err = doc.get()->loadArchiveWithUsage(data.get(), preset.usage);
        if (!err) {
            VXCoreStackCreateImageParams request(1.0f, QStringLiteral("Test Leaks"));
            VXCoreImage* image = nullptr;
            err = stack.get()->createImage(request, &image);
            VXCoreRelease(image);
        }
    }
    ++mTested;
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXCoreImage::liveCount() == before) {
        ++mPassed;
    } else {
        VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "------Leaking Preset Name: %s, %s",
                        preset.name.toUtf8().constData(), preset.id.toUtf8().constData());
        VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "Core images alive: %lld before, %lld after",
                        static_cast<long long>(before), static_cast<long long>(VXCoreImage::liveCount()));
    }
    return kVXNoErr;
}

VXResult PCStackTester::presetLeakTest(const QList<Preset>& presets) {
    VXLogNoArgs("-------Begin Preset Leak Test-------");
    mPassed = mTested = 0;
    VXResult first = kVXNoErr;
    for (const Preset& preset : presets)
        if (VXResult err = testPreset(preset); err && !first) first = err;
    VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "Tested %d  Passed: %d  Failed: %d", int(mTested),
                    int(mPassed), int(mTested - mPassed));
    VXLogNoArgs("-------End Preset Leak Test-------");
    return first;
}

void PCStackTester::run() {
    presetLeakTest(mPresets);
}
