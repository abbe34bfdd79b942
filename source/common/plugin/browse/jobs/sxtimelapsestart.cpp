// The time-lapse in the application: frames from the preview service with
// the photos' edit settings applied, and the build started under the modal
// progress or as a background task.

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <thread>

#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "sxthreadedprogresscmd.h"
#include "sxtimelapse.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Doubles each percent sign, so a%b becomes a%%b. The bytes are a temporary: constData() on them
// holds only until the end of the calling statement.
QByteArray utf8(const QString& s) {
    QString doubled = s;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return doubled.toUtf8();
}

// Frames rendered by the preview service. A photo with edit settings is
// rendered at its own size, its settings applied through the settings
// service (their crop is in the photo's pixels), then reduced to the
// frame; a photo whose settings cannot be read or applied gives no frame,
// so it leaves the movie rather than go in without the user's edits.
class PreviewFrameSource : public ISXTimelapseFrameSource {
public:
    // With kVXNoErr the answer comes through done, possibly before this method returns; with an
    // error, this method has not called done and the job number stays -1. Callers must therefore
    // be ready for done to run inside the call.
    VXResult queueFrame(const VXExploreKey& key, const SXTimelapseParams& params, int32_t threads,
                        int32_t priority, Done done, int32_t* outJobID) override {
        *outJobID = -1;
        VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
        if (!service || service->isShutDown()) return VX_LOG_EVENT(kVXErrNullObject);
        SXPhotoBuilder builder;
        VXPreviewSvcParams* raw = nullptr;
        // A cancelled request is passed on without a log entry, since it is no failure.
        if (VXResult err = builder.makeParams(key, &raw))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        // Calls Release on every way out from here, the early return for unreadable settings
        // included.
        std::unique_ptr<VXPreviewSvcParams, void (*)(VXPreviewSvcParams*)> job(
            raw, [](VXPreviewSvcParams* p) { p->Release(); });
        const QString name = builder.photoPath().filename();
        const QString guid = builder.photoGuid();
        bool withSettings = false;
        // An error found by the builder skips the lookup and is handled below like a failed
        // lookup. A photo with no guid counts as one without settings.
        VXResult settingsErr = builder.settingsResult();
        // Even the fastest input keeps the user's edits: a photo with edit
        // settings is decoded and rendered with them.
        if (!settingsErr && !guid.isEmpty()) {
            CFDataRef found = nullptr;
            settingsErr = SXStackDocBuilder::editSettingsForGuid(guid, &found);
            // Only the presence of the data matters here; the callback applies the settings by the
            // photo's guid.
            CFRef<CFDataRef> held(found);
            withSettings = found != nullptr;
        }
        if (settingsErr) {
            VXLog("Timelapse: The edit settings of photo %s cannot be read (%d).\n", utf8(name).constData(),
                  int(settingsErr));
            *outJobID = nextOwnID();
            // The photo is answered at once with no image and without a job. The number is set
            // before the call, so a receiver that looks at it already finds it.
            done(nullptr);
            return kVXNoErr;
        }
        const QRect frame = params.frameSize();
        // The box is a square on the frame's longer side: 1920 for 1920x1080. With no valid
        // resolution, small 640 pixel renderings are asked for.
        const int32_t box = frame.isEmpty() ? 640 : std::max(frame.width(), frame.height());
        uint32_t flags = kVXPreviewJobHighQuality;
        // The embedded preview serves the fastest input and the small
        // renderings (the analysis's, the dialog's) of photos without edits.
        if ((params.inputType == SXTimelapseParams::kEmbeddedJpeg || frame.isEmpty()) && !withSettings)
            flags = kVXPreviewJobRenderPhoto;
        job->setJobFlags(flags);
        job->setUserRequestID(QStringLiteral("SXTimelapse.frame"));
        job->setPriority(priority);
        const int32_t cpus = VXProcessGetNumProcessors();
        // A quarter of the processors, at least one: 16 give 4 threads, 2 give 1. With a single
        // thread asked for and at most 8 processors, the job keeps its own setting.
        if (threads > 1 || cpus > 8) job->setThreads(std::max(1, cpus / 4));
        // The empty size leaves out the reduction for photos with settings; the callback reduces
        // them after the settings are applied.
        job->setHighQualityThumbnailSize(withSettings ? QSize() : QSize(box, box));
        job->setUseMatchRef(false);
        job->setDisplayTransforms({service->srgbProfileName()});
        job->setDefaultColorProfile(service->srgbProfileName());
        // Everything is captured by value because the callback can run after queueFrame has
        // returned and its locals are gone.
        job->setJobDoneCallback([done, withSettings, guid, box, name](const VXPreviewSvcJobResult& result) {
            // A failed job and a job without images both become a null image, which the next test
            // hands on as "no frame".
            VXImageRef image = result.result || result.images.empty() ? nullptr : result.images.front();
            if (!image || !withSettings) {
                done(image);
                return;
            }
            VXImageOwner rendered;
            VXNDService* settings = VXNDService::sharedInstanceAddRef();
            // Starts as an error so that a missing settings service ends in the failure branch
            // below instead of passing for success.
            VXResult err = kVXErrNullObject;
            if (settings) {
                VXNDApplyParams apply;
                apply.photoGuid = guid;
                apply.sourceImage = image;
                apply.documentBounds = VXImageGetBounds(image);
                apply.depth = 8;
                apply.threads = 1;
                err = settings->applySync(&apply, rendered.out());
                settings->Release();
            }
            VXImageOwner reduced;
            // Reducing comes last: the settings must see the full picture, whose bounds were given
            // as the document's.
            if (!err) err = VXImageFormatCreateThumbnailFromImage(rendered.get(), box, box, reduced.out());
            if (err) {
                VXLog("Timelapse: The edit settings of photo %s could not be applied (%d).\n",
                      utf8(name).constData(), int(err));
                done(nullptr);
                return;
            }
            done(reduced.get());
        });
        int32_t jobID = -1;
        // On failure the job number is still -1, so a later cancelFrame() with it does nothing.
        if (VXResult err = service->queueJob(job.get(), &jobID)) return VX_LOG_EVENT(err);
        *outJobID = jobID;
        return kVXNoErr;
    }

    void cancelFrame(int32_t jobID) override {
        VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
        // Numbers from nextOwnID() are negative and belong to no job, so they must not reach the
        // service.
        if (jobID > 0 && service) service->cancelJob(jobID);
    }

private:
    // Numbers of frames answered without a job, below the service's.
    int32_t nextOwnID() { return --mOwnID; }
    // The first number handed out is -2, which keeps -1 for "nothing queued". Being atomic, it
    // gives distinct numbers even when frames are queued from several threads.
    std::atomic<int32_t> mOwnID{-1};
};

// A build as a job of the background task manager: no message is shown,
// failures are in the log.
class BackgroundBuild : public VXBackgroundTask {
public:
    // Keeps its own copies of the photos and settings, because the task can run after the caller's
    // objects are gone.
    BackgroundBuild(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                    const SXTimelapseParams& params, SXTimelapse::Finished done)
        : VXBackgroundTask(QObject::tr("Timelapse")), mReference(reference), mPhotos(photos), mParams(params),
          mDone(std::move(done)) {}
    // Builds the movie with a frame source of its own. The environment holds only a plain pointer
    // to it, so the source is declared first and outlives the build.
    VXResult run() override {
        std::unique_ptr<ISXTimelapseFrameSource> frames = SXTimelapse::makePreviewFrameSource();
        SXTimelapse::BuildEnv env;
        env.frames = frames.get();
        env.threads = 1;
        env.progress.cancelled = [this] { return isCancelled(); };
        // Stage number and text are dropped, as only a fraction is reported. At least one step is
        // assumed, so the division in updateStage never has a zero divisor.
        env.progress.beginStage = [this](int32_t, const QString&, int32_t steps) {
            mSteps = std::max(1, steps);
        };
        // Step 5 of 20 reports 0.25. The fraction is that of the current stage, so it starts over
        // when the next stage begins.
        env.progress.updateStage = [this](int32_t step) { reportProgress(double(step) / mSteps); };
        SXTimelapseRunState state;
        const VXResult err = SXTimelapse::buildMovie(&state, mReference, mPhotos, mParams, env, &mPath);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    // Passes on the path that run() left in mPath, on failure as well; the receiver has to look at
    // the result first.
    void finished(VXResult result) override {
        if (mDone) mDone(result, mPath);
    }

private:
    VXExploreKey mReference;
    QList<VXExploreKey> mPhotos;
    SXTimelapseParams mParams;
    SXTimelapse::Finished mDone;
    QString mPath;
    int32_t mSteps = 1;
};

} // namespace

std::unique_ptr<ISXTimelapseFrameSource> SXTimelapse::makePreviewFrameSource() {
    return std::make_unique<PreviewFrameSource>();
}

void SXTimelapse::showError(QWidget* parent, VXResult code) {
    // Success and a cancel by the user need no message.
    if (!code || code == kVXErrCancelled) return;
    TessolMessageBox box(TessolApplication::dialogParent(parent));
    box.setWindowTitle(QObject::tr("Time-Lapse Error"));
    box.setText(errorText(code));
    box.setIcon(QMessageBox::Warning);
    box.addButton(QObject::tr("Close"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(QObject::tr("Show Log"), QMessageBox::RejectRole);
    box.exec();
    // The log opens only after the message box has closed.
    if (box.clickedButton() == showLog)
        if (const VXResult err = SXUtils::showLogFile()) VX_LOG_EVENT(err);
}

// Runs the build in one of two ways, with different meanings of the return value. In the
// background it tells only whether the task was accepted, and the movie's own result arrives later
// through done. Under the modal progress it is the movie's result, and done has already been
// called when start returns.
VXResult SXTimelapse::start(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                            const SXTimelapseParams& params, QWidget* parent, VXBackgroundTaskMgr* tasks,
                            Finished done) {
    if (params.background && tasks) {
        // One client number is made at the first background build and reused by later ones; 0
        // means not made yet.
        static int32_t client = 0;
        if (!client) client = tasks->makeClientID();
        VXBackgroundTask* job = new BackgroundBuild(reference, photos, params, std::move(done));
        const VXResult err = tasks->addTask(client, job);
        // Gives up the reference held here, whether or not the task was accepted; job must not be
        // touched afterwards.
        job->Release();
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    std::unique_ptr<ISXTimelapseFrameSource> frames = makePreviewFrameSource();
    QString path;
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    // The build captures locals by reference, which relies on execute() returning only once the
    // build has ended. The result and path are read right after it.
    const VXResult result = command.execute(
        QObject::tr("Time-Lapse"), false,
        [&](TessolProgressMgr* progress) {
            BuildEnv env;
            env.frames = frames.get();
            env.threads = std::max(1, VXProcessGetNumProcessors());
            env.progress.cancelled = [progress] { return progress->cancelled(); };
            env.progress.beginStage = [progress](int32_t stage, const QString& text, int32_t steps) {
                progress->beginStage(stage, text, steps);
            };
            env.progress.updateStage = [progress](int32_t step) { progress->updateStage(step); };
            SXTimelapseRunState state;
            return buildMovie(&state, reference, photos, params, env, &path);
        },
        parent);
    // The user sees the error before done is called, and a cancel goes to done without a message.
    if (result && result != kVXErrCancelled) {
        VX_LOG_EVENT(result);
        showError(parent, result);
    }
    if (done) done(result, path);
    return result;
}
