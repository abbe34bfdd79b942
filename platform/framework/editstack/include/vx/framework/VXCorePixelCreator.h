#pragma once
// Pixel jobs and the process-wide pixel creator that renders them.
//
// A pixel job is one stack image to turn into pixels: an edit-stack
// controller (retained) with the request it is rendered for (full stack at
// 100 % by default), the colour profile and depth the result is wanted in
// (none and 0 keep the stack's), and the progress the render reports to.
// After the render the job holds its result image or its error.
//
// The creator renders jobs synchronously on the calling thread. It is a
// QThread so that the application can keep one thread of its own for work
// it hands over; this build renders on the CPU only (canUseGPU is false).
// The application installs its own subclass as the shared instance.
//
// Threads: a job is rendered by one thread at a time; the stack it renders
// must not change meanwhile (the stack's own rule for renders).

#include <QThread>

#include <atomic>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXCorePixelJob : public CBaseCore {
public:
    // Renders the whole stack at 100 %.
    explicit VXCorePixelJob(VXCoreStackCtrlr* stack);
    VXCorePixelJob(VXCoreStackCtrlr* stack, const VXCoreStackCreateImageParams& params);

    VXCoreStackCtrlr* stackCtrlr() const { return mStack; }
    const VXCoreStackCreateImageParams& params() const { return mParams; }
    // The profile the result is converted to (retained; null keeps the
    // stack's working profile).
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile; }
    // Bits a sample of the result (8 or 16; 0 keeps the render's).
    void setDepth(int32_t depth) { mDepth = depth; }
    int32_t depth() const { return mDepth; }
    // Not owned; null renders without progress.
    void setProgress(IVXCoreStackProgress* progress) { mProgress = progress; }
    IVXCoreStackProgress* progress() const { return mProgress; }

    // The result (borrowed; null before a successful render) and the
    // render's result code.
    VXImageRef image() const { return mImage; }
    VXImageRef copyImage() const { return mImage ? VXImageRetain(mImage) : nullptr; }
    void setImage(VXImageRef image); // retained
    VXResult error() const { return mError.load(); }
    void setError(VXResult err) { mError.store(err); }

protected:
    ~VXCorePixelJob() override;

private:
    VXCoreStackCtrlr* mStack = nullptr;
    VXCoreStackCreateImageParams mParams;
    VXColorProfileRef mProfile = nullptr;
    int32_t mDepth = 0;
    IVXCoreStackProgress* mProgress = nullptr;
    VXImageRef mImage = nullptr;
    std::atomic<VXResult> mError{0};
};
using VXCorePixelJobOwner = VXHandle<VXCorePixelJob*, VXCoreRelease<VXCorePixelJob>>;

class VXCorePixelCreator : public QThread {
    Q_OBJECT
public:
    // The process's creator; null until the application installs one.
    static VXCorePixelCreator* sInstance;
    static VXCorePixelCreator* sharedInstance() { return sInstance; }

    explicit VXCorePixelCreator(QObject* parent = nullptr);
    ~VXCorePixelCreator() override;

    // Renders one job on the calling thread; the result code is also the
    // job's error. 1026 for a null job or a job without a stack.
    virtual VXResult renderJobSync(VXCorePixelJob* job);
    // Renders a stack's full image at 100 % into a new image on the calling
    // thread (`outImage` receives one reference). `threads` above 0 sets the
    // render's worker count for this render; flag is reserved.
    VXResult createRenderedImageSync(VXCoreStackCtrlr* stack, int32_t flag, int32_t threads,
                                     IVXCoreStackProgress* progress, VXImageRef* outImage);
    bool canUseGPU() const { return false; }

    // The creator's own thread: started by the application at start-up,
    // stopped (quit and joined) at quit. Both may be called more than once.
    void startCreator();
    void stopCreator();
    // Jobs rendered since the creator was made (diagnostics, tests).
    int64_t renderedJobCount() const { return mRendered.load(); }

private:
    std::atomic<int64_t> mRendered{0};
};
