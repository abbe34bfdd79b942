#include "pcpixelcreator.h"

#include <QCoreApplication>

#include <mutex>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackSoftProof.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Hands a job's stage text to the shared progress; the render cannot be
// cancelled, so advancing never stops it.
class SharedProgress : public IVXCoreStackProgress {
public:
    void beginStage(const char* text, int64_t) override {
        TessolProgressMgr::sharedInstance()->beginStage(
            0, QCoreApplication::translate("PCPixelCreator", text), 0);
    }
    VXResult advance(int64_t) override { return kVXNoErr; }
    void endStage() override {}
};

SharedProgress gSharedProgress;

// How long a render runs before its progress dialog shows.
constexpr int kRenderDialogDelayMs = 500;

VXResult renderWithProgress(VXCorePixelCreator* creator, const QList<VXCorePixelJob*>& jobs, QWidget* parent,
                            const QString& title) {
    if (!creator) return VX_LOG_EVENT(kVXErrNullObject);
    const QString text = pixelCreatorRenderTitle(title);
    auto* thread = new PCPixelCreatorThread(creator, jobs);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    thread->mProgressToken = 1;
    progress->setTitle(text);
    progress->setCancelButtonVisible(false);
    progress->setCancelEnabled(false);
    // Most renders end sooner: they show no dialog (whose drawing and the
    // display server's round trips would come on top of the render).
    progress->setDelay(kRenderDialogDelayMs);
    thread->mProgress = &gSharedProgress;
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(thread)) progress->endProgress();
    progress->runProgressIndeterminate(text);
    thread->wait();
    VXResult result = kVXNoErr;
    for (VXCorePixelJob* job : jobs) {
        if (job && job->error()) {
            result = job->error();
            break;
        }
    }
    if (thread->mProgressToken) progress->endProgress();
    thread->deleteLater();
    return result;
}

} // namespace

PCPixelCreator::PCPixelCreator(QObject* parent) : VXCorePixelCreator(parent) {}

PCPixelCreator::~PCPixelCreator() = default;

VXCorePixelCreator* PCPixelCreator::instance() {
    if (!VXCorePixelCreator::sInstance) VXCorePixelCreator::sInstance = new PCPixelCreator;
    return VXCorePixelCreator::sInstance;
}

VXResult PCPixelCreator::startupPixelCreator() {
    VXCorePixelCreator* creator = instance();
    if (!creator) return VX_LOG_EVENT(kVXErrNoMemory);
    creator->startCreator();
    return kVXNoErr;
}

void PCPixelCreator::shutdownPixelCreator() {
    if (VXCorePixelCreator* creator = VXCorePixelCreator::sharedInstance()) creator->stopCreator();
}

PCPixelCreatorThread::PCPixelCreatorThread(VXCorePixelCreator* creator, const QList<VXCorePixelJob*>& jobs)
    : mJobs(jobs), mCreator(creator) {}

void PCPixelCreatorThread::run() {
    for (VXCorePixelJob* job : mJobs) {
        if (!job) continue;
        job->setProgress(mProgress);
        const VXResult err = mCreator->renderJobSync(job);
        job->setProgress(nullptr);
        if (err) break;
    }
    if (mProgressToken) {
        mProgressToken = 0;
        TessolProgressMgr::sharedInstance()->endProgress();
    }
}

VXCorePixelCreator* pixelCreator() {
    return PCPixelCreator::instance();
}

QString pixelCreatorRenderTitle(const QString& title) {
    return title.isEmpty() ? QCoreApplication::translate("PCPixelCreator", "Rendering") : title;
}

VXResult renderJob(VXCorePixelCreator* creator, VXCorePixelJob* job, QWidget* parent, const QString& title) {
    if (!job) return VX_LOG_EVENT(kVXErrNullObject);
    // A job's failure was logged where the render detected it.
    return renderWithProgress(creator, QList<VXCorePixelJob*>{job}, parent, title);
}

VXResult renderJobs(VXCorePixelCreator* creator, const QList<VXCorePixelJob*>& jobs, QWidget* parent,
                    const QString& title) {
    return renderWithProgress(creator, jobs, parent, title);
}

namespace {

// The display's profile by name, opened once per name (a render asks for it
// on every frame); sRGB when the name is empty or names nothing usable.
VXColorProfileRef retainScreenProfile(const QString& name) {
    static std::mutex lock;
    static QString cachedName;
    static VXColorProfileOwner cached;
    static bool cachedValid = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!cachedValid || name != cachedName) {
        VXColorProfileOwner made;
        if (!name.isEmpty()) {
            const QByteArray utf8 = name.toUtf8();
            if (VXColorProfileCreateWithName(utf8.constData(), made.out()) != kVXNoErr ||
                VXColorProfileGetColorSpaceType(made.get()) != kVXColorSpaceRGB) {
                VXLogWithParams(kVXLogError, "PCPixelCreator", kVXErrColorProfile,
                                "The display profile %s is not usable; showing sRGB", utf8.constData());
                made.reset();
            }
        }
        if (!made && VXColorProfileCreateStandard(kVXColorProfileSRGB, made.out()) != kVXNoErr) made.reset();
        cached = std::move(made);
        cachedName = name;
        cachedValid = true;
    }
    return cached ? VXColorProfileRetain(cached.get()) : nullptr;
}

} // namespace

QImage PCPixelCreator::displayImage(VXImageRef image, VXCoreStackSoftProof* proof,
                                    const QString& displayProfile) {
    if (!image) return QImage();
    const VXRect b = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t alpha = VXImageGetTransparency(image);
    const int32_t colours = planes - alpha;
    if (b.width <= 0 || b.height <= 0 || (depth != 8 && depth != 16) || (colours != 1 && colours != 3))
        return QImage();

    // The stack works in its wide working space; the screen shows the
    // display's profile, or the proof's cube maps the working colours to the
    // printed ones.
    VXImageOwner shown;
    if (proof && colours == 3) {
        const CFRef<CFDataRef> cube = CFRef<CFDataRef>::retain(proof->colorCube());
        const int32_t size = proof->colorCubeSize();
        if (cube && VXImageCreateCopy(image, shown.out()) == kVXNoErr &&
            VXColorCubeApplyToImage(cube.get(), size, shown.get(), b, 0) == kVXNoErr)
            return VXQtImageUtils::createQImageFromVXImage(shown.get());
        shown.reset();
    }
    VXColorProfileOwner working, screen(colours == 3 ? retainScreenProfile(displayProfile) : nullptr);
    if (colours == 3 && screen && VXImageCreateCopy(image, shown.out()) == kVXNoErr &&
        VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()) == kVXNoErr &&
        VXColorProfileConvertProfile2(working.get(), screen.get(), shown.get(), shown.get(), b, 0, 2) ==
            kVXNoErr)
        image = shown.get();

    return VXQtImageUtils::createQImageFromVXImage(image);
}

#include "moc_pcpixelcreator.cpp"
