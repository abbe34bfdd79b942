/*
 * Renders a stack into an image at the depth and colour profile a job asks for. A job holds
 * references to its stack, profile and image; renderJobSync renders on the calling thread,
 * converts the result and stores it in the job together with the error. createRenderedImageSync
 * wraps this for callers who just want an image.
 */
#include "vx/framework/VXCorePixelCreator.h"

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"

VXCorePixelCreator* VXCorePixelCreator::sInstance = nullptr;

VXCorePixelJob::VXCorePixelJob(VXCoreStackCtrlr* stack)
    : VXCorePixelJob(stack, VXCoreStackCreateImageParams(1.0f, QStringLiteral("pixel_job"))) {}

VXCorePixelJob::VXCorePixelJob(VXCoreStackCtrlr* stack, const VXCoreStackCreateImageParams& params)
    : mStack(stack), mParams(params) {
    if (mStack) mStack->AddRef();
}

VXCorePixelJob::~VXCorePixelJob() {
    if (mImage) VXImageRelease(mImage);
    if (mProfile) VXColorProfileRelease(mProfile);
    if (mStack) mStack->Release();
}

void VXCorePixelJob::setColorProfile(VXColorProfileRef profile) {
    if (profile == mProfile) return;
    // The new profile is retained before the old one is released, so the new one stays alive even
    // if the old one held its last other reference.
    if (profile) VXColorProfileRetain(profile);
    if (mProfile) VXColorProfileRelease(mProfile);
    mProfile = profile;
}

void VXCorePixelJob::setImage(VXImageRef image) {
    if (image == mImage) return;
    if (image) VXImageRetain(image);
    if (mImage) VXImageRelease(mImage);
    mImage = image;
}

VXCorePixelCreator::VXCorePixelCreator(QObject* parent) : QThread(parent) {
    setObjectName(QStringLiteral("VXCorePixelCreator"));
}

VXCorePixelCreator::~VXCorePixelCreator() {
    // Qt does not allow a running QThread to be destroyed, so the thread has to be stopped and
    // waited for first.
    stopCreator();
    if (sInstance == this) sInstance = nullptr;
}

void VXCorePixelCreator::startCreator() {
    // Renders run on their callers' threads: without this one (logged)
    // nothing waits.
    if (!isRunning()) VXQtThreads::start(this, QThread::LowPriority);
}

void VXCorePixelCreator::stopCreator() {
    if (!isRunning()) return;
    quit();
    wait();
}

namespace {

// Converts `image` (retained by the caller) to the job's depth and profile;
// `outImage` receives one reference, possibly to `image` itself.
VXResult convertForJob(VXCorePixelJob* job, VXImageRef image, VXImageRef* outImage) {
    VXImageOwner result(VXImageRetain(image));
    // A job depth of 0 keeps the depth of the render.
    if (job->depth() != 0 && job->depth() != VXImageGetDepth(result.get())) {
        VXImageOwner converted;
        if (VXResult err = VXImageConvertToDepthWithTransparency(result.get(), job->depth(), converted.out()))
            return VX_LOG_EVENT(err);
        result = std::move(converted);
    }
    VXColorProfileRef from = job->stackCtrlr()->colorProfile();
    VXColorProfileRef to = job->colorProfile();
    // Conversion needs both profiles; if either is missing, or they are equal, the pixels keep
    // their values.
    if (to && from && !VXColorProfileEqual(from, to)) {
        if (VXColorProfileGetColorSpaceType(to) != VXImageGetColorSpaceType(result.get()))
            return VX_LOG_EVENT(kVXErrNotSupported); // a change of colour model is the export's
        // Convert a copy: the render's image may be a cached one of the stack.
        VXImageOwner copy;
        if (VXResult err = VXImageCreateCopy(result.get(), copy.out())) return VX_LOG_EVENT(err);
        const VXRect bounds = VXImageGetBounds(copy.get());
        if (VXResult err = VXColorProfileConvertProfile2(from, to, copy.get(), copy.get(), bounds, 0, 0))
            return VX_LOG_EVENT(err);
        result = std::move(copy);
    }
    *outImage = result.release();
    return kVXNoErr;
}

} // namespace

VXResult VXCorePixelCreator::renderJobSync(VXCorePixelJob* job) {
    if (!job || !job->stackCtrlr()) return VX_LOG_EVENT(kVXErrNullObject);
    IVXCoreStackProgress* progress = job->progress();
    if (progress) progress->beginStage("Rendering", 1);
    VXCoreImage* rendered = nullptr;
    VXResult err = job->stackCtrlr()->createImage(job->params(), &rendered);
    // Takes over the reference from createImage, so it is released on every path below.
    VXCoreImageOwner renderedOwner(rendered);
    if (!err && !rendered) err = VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner result;
    if (!err) err = convertForJob(job, rendered->vxImage(), result.out());
    // An error from advance() counts as the job's error, and the finished image is then not
    // stored.
    if (!err && progress) err = progress->advance(1);
    // Runs after failures too, so each beginStage is matched by an endStage.
    if (progress) progress->endStage();
    // The job retains the image itself, since result drops its own reference on return. A failed
    // render leaves the job's earlier image in place.
    if (!err) job->setImage(result.get());
    job->setError(err);
    ++mRendered;
    return err;
}

VXResult VXCorePixelCreator::createRenderedImageSync(VXCoreStackCtrlr* stack, int32_t, int32_t threads,
                                                     IVXCoreStackProgress* progress, VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t workers = stack->workerCount();
    // The worker count belongs to the stack, so it is saved above and put back before the error
    // check. A threads value of 0 or less renders with the current count.
    if (threads > 0) stack->setWorkerCount(threads);
    VXCorePixelJobOwner job(new VXCorePixelJob(stack));
    job.get()->setProgress(progress);
    const VXResult err = renderJobSync(job.get());
    stack->setWorkerCount(workers);
    if (err) return err;
    *outImage = job.get()->copyImage();
    return kVXNoErr;
}

#include "vx/framework/moc_VXCorePixelCreator.cpp"
