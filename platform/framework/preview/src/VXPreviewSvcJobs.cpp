// The preview service's jobs: a small pool of service threads takes the
// queued jobs by priority, renders each (a file through the image-format
// readers, raw files through LibRaw, or an open document's composite), fits
// it into the thumbnail size, converts it to the display profile through
// lcms2 and hands it to the job's callback on the same service thread.

#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

#include "VXPreviewSvcEngine.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/core/VXThreads.h"

VXPreviewSvcParams::~VXPreviewSvcParams() {
    VXDocRelease(mDoc);
}

void VXPreviewSvcParams::setDocument(VXDoc* doc) {
    VXDocRetain(doc);
    VXDocRelease(mDoc);
    mDoc = doc;
}

void VXPreviewSvcParams::addComputeStep(int32_t when, bool flag, VXPreviewSvcComputeStep step) {
    if (step) mComputeSteps.push_back(ComputeStep{when, flag, std::move(step)});
}

bool VXPreviewSvcParams::hasComputeSteps(int32_t when) const {
    return std::any_of(mComputeSteps.begin(), mComputeSteps.end(),
                       [when](const ComputeStep& s) { return s.when == when; });
}

VXResult VXPreviewSvcParams::runComputeSteps(int32_t when, VXProgress* progress) {
    // A step may add steps: run over a copy.
    const std::vector<ComputeStep> steps = mComputeSteps;
    for (const ComputeStep& s : steps) {
        if (s.when != when) continue;
        if (s.step(this, s.flag, progress) == kVXErrCancelled) return kVXErrCancelled;
    }
    return kVXNoErr;
}

namespace {

struct Job {
    int32_t id = -1;
    uint64_t order = 0;
    VXPreviewSvcParams* params = nullptr; // one reference
    VXProgress* progress = nullptr;       // one reference; cancelling cancels it
    std::atomic<bool> cancelled{false};
};

// The photo's pixels as one image (a new reference): the composite, else
// the flattened layers.
VXResult compositeOf(VXDocRef doc, VXImageRef* out) {
    *out = nullptr;
    if (VXImageRef composite = VXDocGetCompositeImage(doc)) {
        *out = VXImageRetain(composite);
        return kVXNoErr;
    }
    return VXDocCreateFlattenedImage(doc, out);
}

// Converts the image in place from the source profile to the first display
// profile that resolves. Only RGB images are converted; when no name
// resolves the pixels stay as they are. `outProfile` receives the profile
// the pixels are in afterwards (a new reference) and `outApplied` the
// display name they are now in (empty: still the source's).
VXResult applyDisplayTransform(VXImageRef image, VXColorProfileRef sourceProfile, const QStringList& names,
                               int32_t threads, VXColorProfileRef* outProfile, QString* outApplied) {
    *outProfile = nullptr;
    outApplied->clear();
    VXColorProfileOwner source;
    const int32_t space = VXImageGetColorSpaceType(image);
    if (sourceProfile && VXColorProfileIsValid(sourceProfile) &&
        VXColorProfileGetColorSpaceType(sourceProfile) == space)
        source.reset(VXColorProfileRetain(sourceProfile));
    else if (VXResult err = VXColorProfileCreateStandard(
                 space == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB, source.out()))
        return err;
    const bool rgb = space == kVXColorSpaceRGB;
    for (const QString& name : names) {
        if (!rgb) break;
        if (name.isEmpty()) continue;
        VXColorProfileOwner display;
        const QByteArray utf8 = name.toUtf8();
        // A name that resolves to nothing is logged by the profile library.
        if (VXColorProfileCreateWithName(utf8.constData(), display.out()) != kVXNoErr || !display) continue;
        if (VXColorProfileGetColorSpaceType(display) != kVXColorSpaceRGB) break;
        if (!VXColorProfileEqual(source, display)) {
            if (VXResult err = VXColorProfileConvertProfile2(source, display, image, image,
                                                             VXImageGetBounds(image), threads, 0))
                return err;
        }
        *outProfile = display.release();
        *outApplied = name;
        return kVXNoErr;
    }
    *outProfile = source.release();
    return kVXNoErr;
}

// Fits the image into the box (never enlarged): the plain thumbnail for
// photos (8 bits over white), a scaled copy keeping transparency for
// images loaded as they are. `full` is the photo's own size, which the
// fitted size comes from: the image may be a reduced decode of it, at least
// as large as the fitted size.
VXResult fitInto(VXImageRef image, const QSize& full, const QSize& box, bool keepTransparency,
                 VXImageRef* out) {
    *out = nullptr;
    const int32_t w = full.width();
    const int32_t h = full.height();
    const bool haveBox = box.isValid() && !box.isEmpty();
    if (!keepTransparency)
        return VXImageFormatCreateThumbnailFromScaledImage(image, w, h, haveBox ? box.width() : w,
                                                           haveBox ? box.height() : h, out);
    int32_t fw = w, fh = h;
    if (haveBox && (w > box.width() || h > box.height())) {
        const double scale = std::min(double(box.width()) / w, double(box.height()) / h);
        fw = std::max(1, int32_t(w * scale));
        fh = std::max(1, int32_t(h * scale));
    }
    if (VXImageGetWidth(image) == fw && VXImageGetHeight(image) == fh) {
        *out = VXImageRetain(image);
        return kVXNoErr;
    }
    return VXImageCreateScaledImage2(image, fw, fh, out);
}

// Whether a file's format decodes at a reduced scale for less work (the
// format layer's thumbnail decode: JPEG by its scaled DCT, TIFF from a
// reduced image or strip by strip, PNG row by row or pass by pass, falling
// back to the whole decode within a budget for layouts it does not
// stream). Other formats decode whole; camera raws are
// left out, their reduced decode is a fixed half size that may fall below
// the box (TIFF-structured ones and DNGs are told by their names, as the
// first bytes do not tell them from a TIFF).
bool decodesReduced(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false; // the whole reader reports it
    const QByteArray head = file.read(64);
    const int32_t type = VXImageFormatGetTypeFromData(head.constData(), size_t(head.size()));
    if (type == kVXImageFormatJPEG || type == kVXImageFormatPNG) return true;
    return type == kVXImageFormatTIFF &&
           VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData()) == kVXImageFormatTIFF;
}

// A file decoded at the smallest scale its format offers that still covers
// the fit of the photo into `box` in both dimensions, as the whole reader's
// composite would be (pixels as stored, the embedded profile). A long side
// of the box's longer side is enough: the decode keeps at least that
// fraction of the photo's long side, which is at least the fit's scale.
VXResult decodeReducedForBox(const QByteArray& file, const QSize& box, int32_t threads, VXImageRef* outImage,
                             VXColorProfileRef* outProfile, QSize* outFull, int32_t* outOrientation) {
    VXImageFormatThumbInfo info;
    const int32_t minLongSide = std::max(box.width(), box.height());
    if (VXResult err = VXImageFormatDecodeForThumbnail(file.constData(), minLongSide, kVXThumbDecodeAccurate,
                                                       threads, outImage, outProfile, &info))
        return err; // logged by the reader
    *outFull = QSize(info.fullWidth, info.fullHeight);
    if (outFull->isEmpty()) *outFull = QSize(VXImageGetWidth(*outImage), VXImageGetHeight(*outImage));
    *outOrientation = info.orientation;
    return kVXNoErr;
}

// A document of one image in its profile: its only layer and composite.
VXResult documentOfImage(VXImageRef image, VXColorProfileRef profile, VXDocRef* outDoc) {
    *outDoc = nullptr;
    const VXRect b = VXImageGetBounds(image);
    VXDocOwner made(VXDocCreateWithParams(b, VXImageGetColorSpaceType(image), VXImageGetDepth(image),
                                          VXImageGetNumPlanes(image), 1, 72.0, 72.0));
    if (!made) return kVXErrNoMemory; // the create call logged why
    VXLayerRef layer = VXDocAddLayerParams(made, "", b, 1, VXImageGetTransparency(image), 0, -1);
    if (!layer) return kVXErrNoMemory; // the document logged why
    if (VXResult err = VXLayerSetImage(layer, image)) return VX_LOG_EVENT(err);
    VXDocSetCompositeImage(made, image);
    if (profile) VXDocSetColorProfile(made, profile);
    *outDoc = made.release();
    return kVXNoErr;
}

// The photo-raw record of a raw file's job, on the job's document. A raw
// our stages cannot read keeps its document without one (logged where
// found); only a cancel fails the job.
VXResult attachRawRecord(const VXPreviewSvcParams& params, VXProgress* progress, VXDocRef doc) {
    if (!doc || !params.url().isRawPhoto()) return kVXNoErr;
    VXLumoraRawData* data = nullptr;
    const VXResult err = VXLumoraDecodeForRaw(QFile::encodeName(params.url().toString()).toStdString(), false,
                                              params.threads(), nullptr, &data);
    if (VXResult cancelled = VXProgressCheck(progress)) {
        VXLumoraRelease(data);
        return cancelled;
    }
    if (err) return kVXNoErr;
    VXDocRawDataRef record = VXDocRawDataCreate(data, VXLumoraReleaseOpaque);
    if (!record) return VX_LOG_EVENT(kVXErrNoMemory);
    VXDocSetRawRecord(doc, record);
    VXDocRawDataRelease(record);
    return kVXNoErr;
}

// Renders one job into *out (a new reference); with `outDoc`, the job's
// document too (VXPreviewSvcJobResult::doc).
VXResult renderJob(const VXPreviewSvcParams& params, VXProgress* progress, VXImageRef* out,
                   QByteArray* outICC, QString* outDisplay, VXDocRef* outDoc) {
    *out = nullptr;
    if (outDoc) *outDoc = nullptr;
    const bool wholeDoc = params.retainVXDoc();
    const bool loadImage = (params.flags() & kVXPreviewJobLoadImage) != 0;
    const QSize box = params.highQualityThumbnailSize();
    const bool haveBox = box.isValid() && !box.isEmpty();
    VXDocOwner doc;
    VXImageOwner pixels;
    VXColorProfileOwner reducedProfile;
    QSize full;
    if (VXDoc* open = params.document()) {
        doc.reset(VXDocRetain(open));
    } else {
        const QString path = params.url().toString();
        if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
        if (!QFileInfo(path).isFile()) {
            VXLogWithParams(0, "PreviewSvc", kVXErrFileOpen, "No file at %s.\n", path.toUtf8().constData());
            return kVXErrFileOpen;
        }
        const QByteArray file = QFile::encodeName(path);
        const bool embedded = !loadImage && !wholeDoc && !(params.flags() & kVXPreviewJobHighQuality);
        if (embedded) {
            // The file's own preview; without one the format layer decodes
            // the file, reduced where its format can.
            const int32_t maxSide = box.isValid() ? std::max(box.width(), box.height()) : 0;
            if (VXResult err = VXImageFormatGetPreviews(file.constData(), maxSide, kVXPreviewTypeAny,
                                                        progress, doc.out()))
                return err; // logged by the reader
        } else if (haveBox && !wholeDoc && decodesReduced(path)) {
            int32_t fileOrientation = 0;
            if (VXResult err = decodeReducedForBox(file, box, params.threads(), pixels.out(),
                                                   reducedProfile.out(), &full, &fileOrientation))
                return err;
            // The reduced decode hands the stored pixels over unturned: a
            // job that names a turn (the catalog's, a photo rotated in
            // browse) gets its pixels in that turn, over the file's own.
            (void)fileOrientation;
            const int32_t orientation = params.orientation();
            if (orientation > 1 && orientation <= 8) {
                VXImageOwner upright;
                if (VXResult err = VXImageFormatOrientImage(pixels, orientation, upright.out())) return err;
                pixels = std::move(upright);
                if (orientation >= 5) full.transpose();
            }
        } else {
            VXImageFormatOptionsOwner options;
            if (VXResult err = VXImageFormatOptionsCreate(options.out())) return err;
            VXImageFormatOptionsSetThreadCount(options, params.threads());
            VXImageFormatOptionsSetCompositeOnly(options, true);
            VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
            if (VXResult err = VXImageFormatCreateDocFromFile(file.constData(), options, progress, doc.out()))
                return err; // logged by the reader
        }
    }
    if (VXResult err = VXProgressCheck(progress)) return err;
    if (!pixels) {
        if (VXResult err = compositeOf(doc, pixels.out())) return err;
        if (!pixels) return VX_LOG_EVENT(kVXErrUnreadable);
        full = QSize(VXImageGetWidth(pixels), VXImageGetHeight(pixels));
    }
    if (VXResult err = VXProgressCheck(progress)) return err;

    VXImageOwner fitted;
    if (VXResult err = fitInto(pixels, full, box, loadImage, fitted.out())) return err;
    // A shared image (the document's own composite) is copied before it is
    // converted in place.
    if (fitted.get() == pixels.get() && doc && !params.displayTransforms().isEmpty()) {
        VXImageOwner copy;
        if (VXResult err = VXImageCreateCopy(fitted, copy.out())) return err;
        fitted = std::move(copy);
    }
    VXColorProfileRef sourceProfile = doc ? VXDocGetColorProfile(doc) : reducedProfile.get();
    // A job that names the photo shows it with its saved edit settings,
    // unless its caller renders them itself.
    if (!params.photoGUID().isEmpty() && params.applySavedSettings())
        VXPreviewSvcApplySavedSettings(params.photoGUID(), sourceProfile, params.url().toString(),
                                       params.lensCorrection(), params.useMatchRef(), fitted);
    VXColorProfileOwner inProfile;
    if (VXResult err = applyDisplayTransform(fitted, sourceProfile, params.displayTransforms(),
                                             params.threads(), inProfile.out(), outDisplay))
        return err;
    size_t iccSize = 0;
    if (const uint8_t* icc = inProfile ? VXColorProfileGetICCData(inProfile, &iccSize) : nullptr)
        *outICC = QByteArray(reinterpret_cast<const char*>(icc), int(iccSize));
    if (outDoc) {
        if (wholeDoc && doc)
            *outDoc = VXDocRetain(doc);
        else if (VXResult err = documentOfImage(fitted, inProfile ? inProfile.get() : sourceProfile, outDoc))
            return err;
        if ((params.flags() & kVXPreviewJobAttachRawData) && !params.document())
            if (VXResult err = attachRawRecord(params, progress, *outDoc)) {
                VXDocRelease(std::exchange(*outDoc, nullptr));
                return err;
            }
    }
    *out = fitted.release();
    return kVXNoErr;
}

} // namespace

// The job queue and its service threads.
struct VXPreviewSvcJobQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<int32_t, Job*> waiting; // by id
    std::map<int32_t, Job*> running;
    std::vector<std::thread> threads;
    int32_t nextID = 1;
    uint64_t nextOrder = 0;
    bool paused = true;
    bool stopping = false;
    // Per-client limits on the jobs running at once (absent: none), and
    // what runs now per client.
    std::map<int32_t, int32_t> clientLimits;
    std::map<int32_t, int32_t> runningByClient;
    std::set<int32_t> pausedClients; // their jobs wait (cancelled ones still report)
    // Tells the service's listeners of a finished job (set by the service).
    std::function<void(const VXPreviewSvcInfo&)> notify;

    ~VXPreviewSvcJobQueue() { stop(); }

    void start(size_t count) {
        if (!threads.empty()) return;
        // The workers the system gives; with none, the next submission
        // tries again.
        for (size_t i = 0; i < count; ++i) {
            std::thread t;
            if (!VXThreads::tryStart(&t, "preview jobs", [this] { run(); })) break;
            threads.push_back(std::move(t));
        }
    }

    // A paused client, or one at its limit, starts nothing more.
    bool clientAtLimit(int32_t client) const {
        if (pausedClients.count(client)) return true;
        const auto limit = clientLimits.find(client);
        if (limit == clientLimits.end()) return false;
        const auto running = runningByClient.find(client);
        return running != runningByClient.end() && running->second >= limit->second;
    }

    // The waiting job to run next: highest priority, then oldest, among the
    // clients below their limit.
    Job* takeNext() {
        Job* best = nullptr;
        for (auto& [id, job] : waiting) {
            (void)id;
            const bool cancelled = job->cancelled.load();
            if (cancelled) return take(job); // cancelled jobs only report
            if (clientAtLimit(job->params->clientID())) continue;
            if (!best || job->params->priority() > best->params->priority() ||
                (job->params->priority() == best->params->priority() && job->order < best->order))
                best = job;
        }
        return best ? take(best) : nullptr;
    }

    Job* take(Job* job) {
        waiting.erase(job->id);
        running.emplace(job->id, job);
        ++runningByClient[job->params->clientID()];
        return job;
    }

    void putBack(Job* job) {
        running.erase(job->id);
        --runningByClient[job->params->clientID()];
        waiting.emplace(job->id, job);
    }

    bool hasCancelledWaiting() const {
        return std::any_of(waiting.begin(), waiting.end(),
                           [](const auto& e) { return e.second->cancelled.load(); });
    }

    // Whether a thread has anything to take: a cancelled job to report, or
    // (not paused) a job of a client below its limit.
    bool hasRunnable() const {
        return std::any_of(waiting.begin(), waiting.end(), [this](const auto& e) {
            return e.second->cancelled.load() || (!paused && !clientAtLimit(e.second->params->clientID()));
        });
    }

    void run() {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return stopping || hasRunnable(); });
                if (stopping && waiting.empty()) return;
                job = takeNext();
                if (!job) continue;
                if (paused && !job->cancelled.load() && !stopping) {
                    // Only the cancelled ones report while paused.
                    putBack(job);
                    continue;
                }
            }
            process(job);
        }
    }

    void process(Job* job) {
        VXPreviewSvcJobResult result;
        result.jobID = job->id;
        result.userRequestID = job->params->userRequestID();
        result.url = job->params->url();
        VXImageOwner image;
        VXDocOwner doc;
        const bool wantsDoc = bool(job->params->jobDoneCallback());
        if (!job->cancelled.load() &&
            job->params->runComputeSteps(kVXPreviewComputeBeforeSettings, job->progress) == kVXErrCancelled)
            job->cancelled = true;
        if (job->cancelled.load()) {
            result.result = kVXErrCancelled;
        } else {
            result.result = renderJob(*job->params, job->progress, image.out(), &result.colorProfileICC,
                                      &result.displayProfile, wantsDoc ? doc.out() : nullptr);
            if (job->cancelled.load()) result.result = kVXErrCancelled;
        }
        result.cancelled = result.result == kVXErrCancelled;
        if (result.result == kVXNoErr && image) result.images.push_back(image.get());
        if (result.result == kVXNoErr) result.doc = doc.get();
        if (const auto& callback = job->params->jobDoneCallback()) callback(result);
        if (notify) {
            VXPreviewSvcInfo info;
            info.key = job->params->key();
            info.userRequestID = job->params->userRequestID();
            info.errorCode = result.result;
            info.clientID = job->params->clientID();
            info.jobID = job->id;
            info.url = job->params->url();
            notify(info);
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            running.erase(job->id);
            --runningByClient[job->params->clientID()];
            if (waiting.empty() && running.empty()) idle.notify_all();
        }
        // A job held back by its client's limit may run now.
        wake.notify_all();
        release(job);
    }

    static void release(Job* job) {
        job->params->Release();
        VXProgressRelease(job->progress);
        delete job;
    }

    // Stops the threads: waiting jobs report cancelled first.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (threads.empty()) return;
            stopping = true;
            for (auto& [id, job] : waiting) {
                (void)id;
                job->cancelled = true;
            }
            for (auto& [id, job] : running) {
                (void)id;
                job->cancelled = true;
                VXProgressCancel(job->progress);
            }
        }
        wake.notify_all();
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
};

VXPreviewSvcJobQueue* VXPreviewSvc::createJobQueue() {
    return new VXPreviewSvcJobQueue;
}

void VXPreviewSvc::destroyJobQueue(VXPreviewSvcJobQueue* queue) {
    delete queue;
}

VXResult VXPreviewSvc::queueJob(VXPreviewSvcParams* params, int32_t* outJobID) {
    if (outJobID) *outJobID = -1;
    if (!params) return VX_LOG_EVENT(kVXErrNullObject);
    if (!params->document() && params->url().isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXPreviewSvcJobQueue& queue = jobQueue();
    auto* job = new Job;
    if (VXResult err = VXProgressCreate(&job->progress)) {
        delete job;
        return err;
    }
    params->AddRef();
    job->params = params;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.stopping) {
            VXPreviewSvcJobQueue::release(job);
            return VX_LOG_EVENT(kVXErrCatalogUnavailable);
        }
        job->id = queue.nextID++;
        if (queue.nextID <= 0) queue.nextID = 1;
        job->order = queue.nextOrder++;
        queue.waiting.emplace(job->id, job);
        const unsigned processors = std::max(2u, std::thread::hardware_concurrency());
        queue.start(std::min<size_t>(processors, 4));
        if (outJobID) *outJobID = job->id;
    }
    queue.wake.notify_one();
    return kVXNoErr;
}

VXResult VXPreviewSvc::cancelJob(int32_t jobID) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        Job* job = nullptr;
        if (auto it = queue.waiting.find(jobID); it != queue.waiting.end())
            job = it->second;
        else if (auto run = queue.running.find(jobID); run != queue.running.end())
            job = run->second;
        if (!job) return kVXErrNotFound; // done already, or never queued
        job->cancelled = true;
        VXProgressCancel(job->progress);
    }
    queue.wake.notify_all();
    return kVXNoErr;
}

namespace {

// What one waited-for job's callback hands over. Shared with the callback,
// which may come on the service's thread after the wait gave up.
struct RenderWait {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    VXResult result = kVXNoErr;
    VXImageOwner image;
    QByteArray icc;
};

} // namespace

VXResult VXPreviewSvc::renderAndWait(VXPreviewSvcParams* params, VXProgress* progress, int32_t waitMs,
                                     VXImage** outImage, QByteArray* outICC) {
    if (outImage) *outImage = nullptr;
    if (outICC) outICC->clear();
    if (!params || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    auto wait = std::make_shared<RenderWait>();
    params->setJobDoneCallback([wait](const VXPreviewSvcJobResult& result) {
        std::lock_guard<std::mutex> lock(wait->mutex);
        if (result.cancelled || result.result) {
            wait->result = result.cancelled ? kVXErrCancelled : result.result;
        } else if (result.images.empty() || !result.images.front()) {
            wait->result = kVXErrNotFound;
        } else {
            wait->image.reset(VXImageRetain(result.images.front()));
            wait->icc = result.colorProfileICC;
        }
        wait->done = true;
        wait->wake.notify_all();
    });
    int32_t jobID = -1;
    if (VXResult err = queueJob(params, &jobID)) return VX_LOG_EVENT(err);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    std::unique_lock<std::mutex> lock(wait->mutex);
    while (!wait->done) {
        wait->wake.wait_for(lock, std::chrono::milliseconds(50));
        if (wait->done) break;
        lock.unlock();
        // The progress's own callback may say cancel: asked outside the lock.
        const bool cancelled = VXProgressCheck(progress) == kVXErrCancelled;
        lock.lock();
        const bool late = waitMs > 0 && std::chrono::steady_clock::now() >= deadline;
        if ((cancelled || late) && !wait->done) {
            lock.unlock();
            cancelJob(jobID);
            lock.lock();
            wait->wake.wait_for(lock, std::chrono::seconds(10), [&] { return wait->done; });
            return cancelled ? kVXErrCancelled : VX_LOG_EVENT(kVXErrTimedOut);
        }
    }
    if (wait->result) return wait->result;
    *outImage = wait->image.release();
    if (outICC) *outICC = wait->icc;
    return kVXNoErr;
}

VXResult VXPreviewSvc::setJobPriority(int32_t jobID, int32_t priority) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    auto it = queue.waiting.find(jobID);
    if (it == queue.waiting.end()) return kVXErrNotFound; // running, done already, or never queued
    // The queue reads the priority under its lock when it picks a job.
    it->second->params->setPriority(priority);
    return kVXNoErr;
}

VXResult VXPreviewSvc::setJobPriority(const VXExploreKey& key, int32_t clientID, int32_t priority) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (auto& [id, job] : queue.waiting) {
            (void)id;
            if (job->params->clientID() != clientID || !(job->params->key() == key)) continue;
            job->params->setPriority(priority);
            found = true;
        }
    }
    return found ? kVXNoErr : kVXErrNotFound; // running, done already, or never queued
}

void VXPreviewSvc::setQueuedJobsClientLimit(int32_t clientID, int32_t threads) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (threads > 0)
            queue.clientLimits[clientID] = threads;
        else
            queue.clientLimits.erase(clientID);
    }
    queue.wake.notify_all();
}

void VXPreviewSvc::setQueuedJobsClientPaused(int32_t clientID, bool paused) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (paused)
            queue.pausedClients.insert(clientID);
        else
            queue.pausedClients.erase(clientID);
    }
    queue.wake.notify_all();
}

void VXPreviewSvc::cancelQueuedJobsOfClient(int32_t clientID, const VXQtPath& path) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (auto& [id, job] : queue.waiting) {
            (void)id;
            if (job->params->clientID() != clientID) continue;
            if (!path.isEmpty() && !(job->params->url() == path)) continue;
            job->cancelled = true;
            VXProgressCancel(job->progress);
        }
    }
    queue.wake.notify_all();
}

void VXPreviewSvc::setJobQueueListenerHook(std::function<void(const VXPreviewSvcInfo&)> hook) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.notify = std::move(hook);
}

int32_t VXPreviewSvc::jobCount() const {
    VXPreviewSvcJobQueue& queue = jobQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return int32_t(queue.waiting.size() + queue.running.size());
}

bool VXPreviewSvc::waitForJobs(int32_t timeoutMs) {
    VXPreviewSvcJobQueue& queue = jobQueue();
    std::unique_lock<std::mutex> guard(queue.lock);
    return queue.idle.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [&queue] { return queue.waiting.empty() && queue.running.empty(); });
}

void VXPreviewSvc::setJobsPaused(bool paused) {
    mEngine->setPaused(paused);
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.paused = paused;
    }
    queue.wake.notify_all();
}

void VXPreviewSvc::stopJobs() {
    jobQueue().stop();
}

VXResult VXPreviewSvc::clearProcessingByClient(int32_t clientID, const QList<VXExploreKey>& keys) {
    mEngine->cancelByClient(clientID, VXQtPath(), keys);
    VXPreviewSvcJobQueue& queue = jobQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (auto& [id, job] : queue.waiting) {
            (void)id;
            if (job->params->clientID() != clientID) continue;
            if (!keys.isEmpty() && !keys.contains(job->params->key())) continue;
            job->cancelled = true;
            VXProgressCancel(job->progress);
        }
    }
    queue.wake.notify_all();
    return kVXNoErr;
}
