/*
 * Renders small uniform grey stacks through the pixel creator and checks the pixels, the error
 * codes, the log and the progress state. Stacks derived from VXCoreStackCtrlr override createImage
 * to fail, to count or to delay, and loadedStack gives each its image before a job wraps it. The
 * tests share two process-wide objects, VXCorePixelCreator::sInstance and the TessolProgressMgr
 * instance, so what one test leaves in them is what the next one finds.
 */
#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "pcpixelcreator.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/imaging/VXImage.h"

namespace {

// Gives a 16-bit, one-channel image with each sample set to value. The caller owns the result;
// loadedStack hands it to a VXImageOwner.
VXImageRef makeGrey(int32_t w, int32_t h, uint16_t value) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> px(size_t(w) * h, value);
    VXImageWrite2(image, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
    return image;
}

// A stack whose render fails (a damaged stack), counting its renders.
class FailingStack : public VXCoreStackCtrlr {
public:
    int renders = 0;
    VXResult createImage(const VXCoreStackCreateImageParams&, VXCoreImage** out) override {
        ++renders;
        *out = nullptr;
        // Logs the error and also yields it as the return value. The failing-job test expects a
        // single entry, so the callers above must pass the code on without logging it again.
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
};

class CountingStack : public VXCoreStackCtrlr {
public:
    int renders = 0;
    VXResult createImage(const VXCoreStackCreateImageParams& p, VXCoreImage** out) override {
        ++renders;
        return VXCoreStackCtrlr::createImage(p, out);
    }
};

// A stack whose render takes a while.
class SlowStack : public VXCoreStackCtrlr {
public:
    // Set after loadedStack returns, so it is still 0 while the stack loads and configures.
    int sleepMs = 0;
    VXResult createImage(const VXCoreStackCreateImageParams& p, VXCoreImage** out) override {
        QThread::msleep(sleepMs);
        return VXCoreStackCtrlr::createImage(p, out);
    }
};

// Returns the pointer it was given, in its own type, so a test can still reach renders or sleepMs;
// the caller then puts it in an owner. The checks are EXPECT because gtest's ASSERT macros need a
// function returning void.
template <typename Stack> Stack* loadedStack(Stack* stack, int32_t w, int32_t h, uint16_t value) {
    VXImageOwner image(makeGrey(w, h, value));
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    EXPECT_EQ(0, stack->loadImage(&params));
    EXPECT_EQ(0, stack->configure());
    return stack;
}

} // namespace

TEST(PixelCreator, SharedInstanceIsMadeOnceAndAnEarlierOneIsKept) {
    VXCorePixelCreator* before = VXCorePixelCreator::sInstance;
    // With the shared pointer cleared, the next pixelCreator() has to make an instance.
    VXCorePixelCreator::sInstance = nullptr;
    VXCorePixelCreator* first = pixelCreator();
    ASSERT_NE(nullptr, first);
    EXPECT_NE(nullptr, qobject_cast<PCPixelCreator*>(first));
    EXPECT_EQ(first, pixelCreator());
    EXPECT_FALSE(first->canUseGPU());

    // Another part of the program set the library's instance first.
    VXCorePixelCreator other;
    VXCorePixelCreator::sInstance = &other;
    EXPECT_EQ(&other, pixelCreator());
    // other is a local, so the shared pointer must leave it before the test ends. It must also
    // happen before start-up, which is expected to run first's thread.
    VXCorePixelCreator::sInstance = first;
    // Start-up starts the creator's thread; quit stops it.
    ASSERT_EQ(0, PCPixelCreator::startupPixelCreator());
    EXPECT_TRUE(first->isRunning());
    PCPixelCreator::shutdownPixelCreator();
    // Checked straight after shutdown, so shutdown has to wait for the thread to end, not only ask
    // it to.
    EXPECT_TRUE(first->isFinished());
    // With no earlier instance, the one made here stays shared for later tests.
    if (before) VXCorePixelCreator::sInstance = before;
}

TEST(PixelCreator, RendersAJobIntoItsDepthAndKeepsTheResult) {
    VXCoreStackCtrlrOwner stack(loadedStack(new VXCoreStackCtrlr, 6, 4, 0x8080));
    VXCorePixelJobOwner job(new VXCorePixelJob(stack.get()));
    job.get()->setDepth(8);
    ASSERT_EQ(0, renderJob(pixelCreator(), job.get(), nullptr, QString()));
    VXImageRef out = job.get()->image();
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(8, VXImageGetDepth(out));
    EXPECT_EQ(6, VXImageGetWidth(out));
    uint8_t sample = 0;
    VXImageRead2(out, VXRect{2, 2, 1, 1}, 0, 0, &sample, 0, 0);
    // 0x8080 is 0x80 times 257, so dropping the low byte and scaling by 257 both give exactly
    // 0x80.
    EXPECT_EQ(0x80, sample);
}

// A render that ends within half a second flashes no dialog; a longer one
// shows it until the render ends.
TEST(PixelCreator, OnlyALongRenderShowsItsProgressDialog) {
    struct Case {
        const char* name;
        int sleepMs;
        bool shown;
    };
    for (const Case c : {Case{"quick", 0, false}, Case{"long", 900, true}}) {
        SCOPED_TRACE(c.name);
        auto* slow = loadedStack(new SlowStack, 4, 4, 0x4000);
        slow->sleepMs = c.sleepMs;
        VXCoreStackCtrlrOwner stack(slow);
        VXCorePixelJobOwner job(new VXCorePixelJob(slow));
        ASSERT_EQ(0, renderJob(pixelCreator(), job.get(), nullptr, QString()));
        EXPECT_NE(nullptr, job.get()->image());
        // Read once the render has returned, so dialogShown must tell whether that render's dialog
        // appeared, not whether one is up now.
        EXPECT_EQ(c.shown, TessolProgressMgr::sharedInstance()->dialogShown());
        EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    }
}

TEST(PixelCreator, AFailingJobStopsTheListAndIsTheResult) {
    scalora_test::LogCapture log;
    auto* failing = loadedStack(new FailingStack, 4, 4, 1);
    auto* counting = loadedStack(new CountingStack, 4, 4, 1);
    VXCoreStackCtrlrOwner a(failing), b(counting);
    VXCorePixelJobOwner first(new VXCorePixelJob(failing)), second(new VXCorePixelJob(counting));
    // The failing job goes first: a count of 0 on the second stack then proves the list stopped
    // there.
    const VXResult err =
        renderJobs(pixelCreator(), {first.get(), second.get()}, nullptr, QStringLiteral("Exporting"));
    EXPECT_EQ(kVXErrUnreadable, err);
    EXPECT_EQ(1, failing->renders);
    EXPECT_EQ(0, counting->renders);
    EXPECT_EQ(nullptr, second.get()->image());
    // Logged once, where the render failed.
    EXPECT_EQ(1, log.count("1003"));
    // The progress ended: nothing is left running for the next render.
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
}

TEST(PixelCreator, NullJobsAndTitles) {
    scalora_test::LogCapture log;
    EXPECT_EQ(kVXErrNullObject, renderJob(pixelCreator(), nullptr, nullptr, QString()));
    // Counted before the next null call, so the entry can only be renderJob's.
    EXPECT_EQ(1, log.count("1026"));
    EXPECT_EQ(kVXErrNullObject, pixelCreator()->renderJobSync(nullptr));
    EXPECT_EQ(QStringLiteral("Rendering"), pixelCreatorRenderTitle(QString()));
    EXPECT_EQ(QStringLiteral("Saving"), pixelCreatorRenderTitle(QStringLiteral("Saving")));
    // A non-null start value, never dereferenced, shows that the failing call itself sets out to
    // null.
    VXImageRef out = reinterpret_cast<VXImageRef>(1);
    EXPECT_EQ(kVXErrNullObject, pixelCreator()->createRenderedImageSync(nullptr, 0, 2, nullptr, &out));
    EXPECT_EQ(nullptr, out);
}
