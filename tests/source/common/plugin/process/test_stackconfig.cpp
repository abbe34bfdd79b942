// The edit module's stack configuration: the operations run in order on a
// worker thread under the modal progress, the first failure stops the rest
// and is the answer; without operations nothing is shown and the stored
// result comes back at once; the chroma rebuild brings a stack's renders
// back to its base pixels; the denoise change's undo step; the stack
// harness's preset leak test.

#include <gtest/gtest.h>

#include <QThread>
#include <QUndoStack>

#include <vector>

#include "pcstackconfig.h"
#include "pcstacktester.h"
#include "pcundocmddenoiseai.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Notes the thread it ran on and answers a given code.
class NotingOp : public VXCoreStackConfigOp {
public:
    NotingOp(VXResult answer, std::vector<QThread*>* ran) : mAnswer(answer), mRan(ran) {}
    VXResult run(VXCoreStackConfig* config) override {
        EXPECT_NE(config->progress(), nullptr) << "the operations report to the progress";
        mRan->push_back(QThread::currentThread());
        return mAnswer;
    }
    QString title() const override { return QStringLiteral("Noting"); }

private:
    VXResult mAnswer;
    std::vector<QThread*>* mRan;
};

VXImageRef uniform(uint8_t value) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(image, x, y, c) = value;
    return image;
}

} // namespace

TEST(PCStackConfig, OperationsRunInOrderOnAWorkerAndTheFirstFailureStopsTheRest) {
    const struct {
        const char* what;
        std::vector<VXResult> answers;
        VXResult expected;
        size_t ran;
    } rows[] = {
        {"none", {}, kVXNoErr, 0},
        {"two that work", {kVXNoErr, kVXNoErr}, kVXNoErr, 2},
        {"a failure stops the rest", {kVXNoErr, kVXErrNotSupported, kVXNoErr}, kVXErrNotSupported, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<QThread*> ran;
        PCStackConfig config;
        for (VXResult answer : row.answers) {
            auto* op = new NotingOp(answer, &ran);
            ASSERT_EQ(config.addOp(op), kVXNoErr);
            op->Release();
        }
        EXPECT_EQ(config.apply(), row.expected);
        EXPECT_EQ(config.result(), row.expected);
        EXPECT_EQ(ran.size(), row.ran);
        EXPECT_EQ(config.showedProgress(), !row.answers.empty());
        EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
        for (QThread* thread : ran)
            EXPECT_NE(thread, QThread::currentThread());
    }
    PCStackConfig config;
    EXPECT_EQ(config.addOp(nullptr), kVXErrInternal);
}

TEST(PCStackConfig, TheChromaRebuildBringsTheRenderBackToTheBaseAndOperationsWithoutTheirWorkRefuse) {
    VXImageOwner base(uniform(200)), other(uniform(20));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(base.get());
    ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    stack.get()->setChromaPixels(other.get());
    auto* rebuild = new PCStackConfigOpRebuildChroma();
    rebuild->setStackCtrlr(stack.get());
    PCStackConfig config;
    ASSERT_EQ(config.addOp(rebuild), kVXNoErr);
    rebuild->Release();
    EXPECT_EQ(config.apply(), kVXNoErr);
    EXPECT_EQ(stack.get()->chromaPixels(), base.get());

    // Without what they work on the mask and retouch operations refuse; the
    // learned noise reduction has no model here.
    const std::pair<VXCoreStackConfigOp*, VXResult> missingWork[] = {
        {new PCStackConfigOpMask(), kVXErrBadArgument},
        {new PCStackConfigOpRetouch(), kVXErrBadArgument},
        {new PCStackConfigOpDenoiseAI(), kVXErrNotSupported}};
    for (const auto& [op, expected] : missingWork) {
        SCOPED_TRACE(op->title().toStdString());
        PCStackConfig missing;
        ASSERT_EQ(missing.addOp(op), kVXNoErr);
        op->Release();
        EXPECT_EQ(missing.apply(), expected);
    }
}

TEST(PCUndoCmdDenoiseAI, ItsTextFollowsTheChangeAndUndoPutsBothBundlesBackWithoutAModel) {
    VXImageOwner base(uniform(200)), other(uniform(20));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(base.get());
    ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    // Stand-ins for the two bundles a denoise change touches (the AI
    // bundle itself never switches on in this build).
    VXCoreStackBundle* denoise = nullptr;
    VXCoreStackBundle* details = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &denoise),
              kVXNoErr);
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleSharpening, -1, &details),
              kVXNoErr);
    const QString name = QStringLiteral("AI Noise Reduction");

    // Table: enabled at creation, enabled after the change, the step's text.
    const struct {
        bool before, after;
        QString text;
    } rows[] = {{true, true, "Adjust " + name}, {true, false, "Remove " + name}, {false, true, name}};
    for (const auto& row : rows) {
        denoise->setEnabled(row.before);
        denoise->setOpacity(0.5f);
        details->setOpacity(0.5f);
        QUndoStack undo;
        auto* cmd = new PCUndoCmdDenoiseAI(stack.get(), denoise->group(), denoise, details);
        cmd->setApplied(true);
        cmd->captureBefore(denoise, details);
        denoise->setEnabled(row.after);
        denoise->setOpacity(0.8f);
        details->setOpacity(0.3f);
        cmd->captureAfter(denoise, details);
        undo.push(cmd);
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(undo.undoText(), row.text);
        stack.get()->setChromaPixels(other.get());
        undo.undo();
        // No model: the noise reduction's configuration answers 1025, and
        // both bundles have their settings back all the same.
        EXPECT_EQ(cmd->result(), kVXErrNotSupported);
        EXPECT_EQ(denoise->enabled(), row.before);
        EXPECT_FLOAT_EQ(denoise->opacity(), 0.5f);
        EXPECT_FLOAT_EQ(details->opacity(), 0.5f);
        undo.redo();
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(denoise->enabled(), row.after);
        EXPECT_FLOAT_EQ(details->opacity(), 0.3f);
        EXPECT_EQ(stack.get()->chromaPixels(), base.get()) << "the redo rebuilt the chroma pixels";
    }
    // Without the stack's objects nothing happens.
    PCUndoCmdDenoiseAI lacking(stack.get(), nullptr, nullptr, nullptr);
    lacking.redo();
    EXPECT_EQ(lacking.result(), kVXErrNullObject);
}

TEST(PCStackTester, PresetsOverTheTestImageCountAsPassedWhenTheyLeaveNoImageAlive) {
    PCStackTester tester;
    EXPECT_EQ(tester.testImage(), nullptr);
    EXPECT_FALSE(PCStackTester::leakTestRequested()) << "off unless a developer switches it on";
    PCStackTester::Preset none{"none", "id-0", QByteArray("x"), kVXNDUsageMerge};
    EXPECT_EQ(tester.testPreset(none), kVXErrNullObject) << "no test image";

    VXImageOwner image(uniform(120));
    tester.setTestImage(image.get());
    // A preset of settings with an effect, a style with one filter, and
    // bytes that are no preset.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 6, 4}, 1), kVXNoErr);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
                                                            -1, &grain),
              kVXNoErr);
    CFDataRef data = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
    const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                             int(CFDataGetLength(data)));
    CFRelease(data);
    const QList<PCStackTester::Preset> presets{
        {"Grain", "id-1", archive, kVXNDUsageMerge},
        {"Grain style", "id-2", archive, kVXNDUsageStyle},
        {"Broken", "id-3", QByteArray("not a preset"), kVXNDUsageMerge}};
    const int64_t before = VXCoreImage::liveCount();
    EXPECT_EQ(tester.presetLeakTest(presets), kVXErrUnreadable) << "the broken one's code";
    EXPECT_EQ(tester.tested(), 3);
    EXPECT_EQ(tester.passed(), 2);
    EXPECT_EQ(VXCoreImage::liveCount(), before);
    // The thread runs the same test.
    tester.setPresets(presets.mid(0, 2));
    tester.start();
    ASSERT_TRUE(tester.wait(30000));
    EXPECT_EQ(tester.tested(), 2);
    EXPECT_EQ(tester.passed(), 2);
}
