/*
 * Builds a movie from a list of photos. The photos are first matched against a reference photo by
 * orientation and edited shape, then thinned out if the movie is to run faster. An optional
 * analysis pass over small renderings picks the frames to keep and their exposure factors, and a
 * second pass renders, fits and encodes the full frames. Rendering jobs answer through callbacks,
 * which put frames into the run state; the building thread reads them back in movie order through
 * FrameStream. The movie is written to a temporary file and gets its final name only after the
 * encoder has finished.
 */
#include "sxtimelapse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <vector>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vxvideotimelapsebuilder.h"
#include "SXStackDocBuilder.h"

namespace {

QByteArray logName(const QString& name) {
    QString doubled = name;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return doubled.toUtf8();
}

// Returns the code it was given, so a caller can log and return in one statement. Success and
// cancellation leave no log entry. The line comes from the caller because __LINE__ in here would
// name this function.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

} // namespace

// ------------------------------------------------------------- run state

SXTimelapseRunState::~SXTimelapseRunState() {
    // The map owns one reference to each image it holds, so frames nobody took are released here.
    for (auto& entry : mFrames)
        VXImageRelease(entry.second);
}

// Takes over the caller's reference. A second frame under the same id replaces the first, which is
// released. mPeak keeps the largest number of frames held at one time.
void SXTimelapseRunState::putFrame(int32_t id, VXImageRef image) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFrames.find(id);
    if (it != mFrames.end()) VXImageRelease(it->second);
    mFrames[id] = image;
    mPeak = std::max(mPeak, int32_t(mFrames.size()));
}

// The map's reference passes to the caller, who must release the image. An id that is not held
// gives null.
VXImageRef SXTimelapseRunState::takeFrame(int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFrames.find(id);
    if (it == mFrames.end()) return nullptr;
    VXImageRef image = it->second;
    mFrames.erase(it);
    return image;
}

// The extra reference is taken while the mutex is held; otherwise another thread could drop the
// frame between finding and retaining it. The caller has to release what it gets.
VXImageRef SXTimelapseRunState::peekFrame(int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFrames.find(id);
    return it == mFrames.end() ? nullptr : VXImageRetain(it->second);
}

void SXTimelapseRunState::dropFrame(int32_t id) {
    // takeFrame has let go of the mutex by the time the image is released, so freeing a large
    // image does not hold up the callbacks.
    VXImageRelease(takeFrame(id));
}

// Empties the map but leaves mPeak as it is, so the peak can still be read after a build.
void SXTimelapseRunState::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& entry : mFrames)
        VXImageRelease(entry.second);
    mFrames.clear();
}

int32_t SXTimelapseRunState::framesHeld() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return int32_t(mFrames.size());
}

// ------------------------------------------------------------- photo checks

VXResult SXTimelapse::readPhotoFacts(const VXExploreKey& key, SXTimelapsePhotoFacts* facts) {
    *facts = SXTimelapsePhotoFacts();
    if (key.origin() == VXExploreKey::kOriginClient) {
        // A photo outside the catalog: its file says its size; it has no
        // saved settings.
        facts->path = key.value();
        facts->name = QFileInfo(facts->path).fileName();
        if (VXQtPath(facts->path).isVideo()) return kVXErrNotFound; // not a photo
        QImageReader reader(facts->path);
        reader.setAutoTransform(false);
        // A file whose size cannot be read gives -1 by -1 and still no error. editedAspectRatio
        // then leaves the ratio at 0, so the photo does not match a reference of normal shape.
        const QSize size = reader.size();
        facts->width = size.width();
        facts->height = size.height();
        facts->orientation = 1;
        return kVXNoErr;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return logged(kVXErrNotFound, __LINE__);
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = catalog->readPhotoCopy(key, &photo)) return logged(err, __LINE__);
    if (!photo) return kVXErrNotFound;
    // The copy comes with a reference, which each way out from here on has to release.
    if (photo->type() == kVXExploreItemVideo) {
        photo->Release();
        return kVXErrNotFound; // not a photo
    }
    {
        // The inner block ends the lock before the photo is released below; the locker must not
        // outlive the item it locks.
        VXExploreItemLocker lock(photo);
        facts->name = photo->name();
        facts->path = photo->path().toString();
        facts->guid = photo->guid();
        facts->orientation = photo->metadata().orientation;
        facts->width = photo->metadata().width;
        facts->height = photo->metadata().height;
        facts->fromSync = key.origin() == VXExploreKey::kOriginNimbrel;
    }
    photo->Release();
    // The catalog may lack the size. The file is asked then, since without a height no aspect
    // ratio can be worked out.
    if ((facts->width <= 0 || facts->height <= 0) && !facts->path.isEmpty()) {
        QImageReader reader(facts->path);
        reader.setAutoTransform(false);
        facts->width = reader.size().width();
        facts->height = reader.size().height();
    }
    return kVXNoErr;
}

VXResult SXTimelapse::editedAspectRatio(const SXTimelapsePhotoFacts& facts, double* ratio) {
    *ratio = 0.0;
    // Starts from the whole picture, which the saved settings may narrow to their crop: 6000 by
    // 4000 gives 1.5, and a crop of 4000 by 4000 gives 1.0. A photo without a guid has no settings
    // to look up and keeps its full shape.
    VXRect rect{0, 0, facts.width, facts.height};
    if (!facts.guid.isEmpty()) {
        CFDataRef found = nullptr;
        if (VXResult err = SXStackDocBuilder::editSettingsForGuid(facts.guid, &found)) return err;
        CFRef<CFDataRef> settings(found);
        // The crop of the saved settings gives the movie's picture.
        if (found)
            if (VXResult err = PCStackDocCtrlr::availableSettings(found, rect)) return err;
    }
    if (rect.height > 0) *ratio = double(rect.width) / double(rect.height);
    return kVXNoErr;
}

VXResult SXTimelapse::collectValidPhotos(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                                         QList<VXExploreKey>* valid, QString* message,
                                         const FactsReader& readFacts, const AspectReader& readAspect) {
    // There are three outcomes: an error code; kVXNoErr with an empty list and a message for the
    // user; or kVXNoErr with at least two keys, in the order of the input. A caller must therefore
    // look at the list as well as the code. The reference sets the shape to match but joins the
    // list only if it is among the photos too.
    valid->clear();
    message->clear();
    SXTimelapsePhotoFacts ref;
    if (VXResult err = readFacts(reference, &ref)) return logged(err, __LINE__);
    double refRatio = 0.0;
    if (VXResult err = readAspect(ref, &refRatio)) {
        // Without the reference's shape no photo can be matched.
        VXLog("Timelapse: The edit settings of photo %s cannot be read (%d).\n",
              logName(ref.name).constData(), int(err));
        *message = QObject::tr("There are not enough valid photos to create a Time-Lapse.");
        return kVXNoErr;
    }
    int32_t turned = 0, otherShape = 0;
    for (const VXExploreKey& key : photos) {
        SXTimelapsePhotoFacts facts;
        if (VXResult err = readFacts(key, &facts)) {
            // A missing photo or a video is passed over without a message and is not counted in
            // the totals below. Any other read error ends the whole check.
            if (err == kVXErrNotFound) continue;
            return logged(err, __LINE__);
        }
        // One such photo refuses the whole list, including the photos accepted before it.
        // errorText has its own text for the code returned here.
        if (facts.fromSync) {
            VXLog("Timelapse: Photo %s is from Sync.\n", logName(facts.name).constData());
            *message =
                QObject::tr("Time-Lapse does not accept photos from %1.").arg(QStringLiteral("Nimbrel"));
            valid->clear();
            return 1088;
        }
        // A photo without an orientation stands upright, as one tagged 1.
        if (std::max(1, facts.orientation) != std::max(1, ref.orientation)) {
            VXLog("Timelapse: Photo %s is the wrong orientation.\n", logName(facts.name).constData());
            ++turned;
            continue;
        }
        double ratio = 0.0;
        if (VXResult err = readAspect(facts, &ratio)) {
            // Its picture with the user's edits is unknown: it stays out
            // rather than go in without them.
            VXLog("Timelapse: The edit settings of photo %s cannot be read (%d).\n",
                  logName(facts.name).constData(), int(err));
            continue;
        }
        // The tolerance lets rounding in pixel sizes pass: 1616 by 1080 is 1.496 and matches a
        // reference of 1.5. A 4:3 photo, at 1.333, does not.
        if (std::fabs(ratio - refRatio) < 0.01) {
            valid->append(key);
        } else {
            VXLog("Timelapse: Photo %s is the wrong aspect ratio.\n", logName(facts.name).constData());
            ++otherShape;
        }
    }
    // A movie needs two frames: fewer, and the user hears why the others
    // were left out (one photo left stopped the build later with "not
    // enough photos", whatever the reason).
    if (valid->size() < 2) {
        // The counts are given only if a photo was left out for its orientation or shape. Missing
        // photos and unreadable settings alone lead to the general text.
        if (turned || otherShape) {
            *message =
                QObject::tr("A Time-Lapse needs at least two photos of the shape and orientation of "
                            "\"%1\"; of the %n photos, %2 turned otherwise and %3 of another shape (width "
                            "to height) were left out. Choose photos of one shape and try again.",
                            nullptr, int(photos.size()))
                    .arg(ref.name)
                    .arg(turned)
                    .arg(otherShape);
        } else {
            *message = QObject::tr("There are not enough valid photos to create a Time-Lapse.");
        }
        valid->clear();
    }
    return kVXNoErr;
}

// The extension comes from the parameters and replaces the one in the file name. If "Trip.mp4"
// exists the next names tried are "Trip 1.mp4" and "Trip 2.mp4". The name is only free at the
// moment of the check, so the caller must still be ready to find it taken.
QString SXTimelapse::uniqueMoviePath(const QString& file, const SXTimelapseParams& params) {
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    const QString base = info.completeBaseName();
    const QString ext = params.movieExtension();
    QString candidate = folder.filePath(base + QLatin1Char('.') + ext);
    // exists() follows links and is false for a link whose target is gone, hence the separate
    // test; such a link still occupies the name.
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder.filePath(QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(ext));
    return candidate;
}

QString SXTimelapse::errorText(VXResult code) {
    // These two codes are plain numbers returned by buildMovie and collectValidPhotos, so they are
    // handled apart from the named ones.
    if (code == 1106) return QObject::tr("There are not enough photos to create the Time-Lapse.");
    if (code == 1088)
        return QObject::tr("One or more photos are from %1. This not supported.")
            .arg(QStringLiteral("Nimbrel"));
    switch (code) {
    case kVXErrNoMemory:
    case kVXErrImageTooLarge:
        return QObject::tr(
            "There was not enough memory to make the Time-Lapse. Choose a smaller movie size or "
            "close other programs, and try again.");
    case kVXErrFileOpen:
    case kVXErrFormatCorrupt:
    case kVXErrFormatUnknown:
        return QObject::tr("One of the photos could not be read: it may have been moved, or it is damaged. "
                           "Check the photos and try again.");
    case kVXErrFileWrite:
    case kVXErrOutOfSpace:
        return QObject::tr(
            "The movie could not be written beside the first photo: the folder is read-only or "
            "the disk is full. Free some space or move the photos, and try again.");
    case kVXErrBadArgument:
        return QObject::tr("The Time-Lapse could not be made with these settings and photos. Choose another "
                           "movie size or codec, and try again.");
    default:
        return QObject::tr("Something unexpected stopped the Time-Lapse (code %1); the log tells more. Try "
                           "again, perhaps with fewer photos.")
            .arg(code);
    }
}

// ------------------------------------------------------------- the build

namespace {

// An 8-bit RGB copy without transparency (one reference).
VXResult asFrame(VXImageRef image, VXImageRef* out) {
    *out = nullptr;
    // The work image holds a reference of its own in both branches below. release() at the end can
    // therefore hand out exactly one, and an early return frees whatever was made so far.
    VXImageOwner work;
    if (VXImageGetTransparency(image) > 0) {
        if (VXResult err = VXImageCreateCopyRemoveTransparency(image, work.out())) return err;
    } else {
        work.reset(VXImageRetain(image));
    }
    if (VXImageGetDepth(work.get()) != 8) {
        VXImageOwner eight;
        if (VXResult err = VXImageConvertToDepth(work.get(), 8, eight.out())) return err;
        work = std::move(eight);
    }
    // Transparency is gone by now, so three planes should be left. An image with another number of
    // planes is refused, not converted.
    if (VXImageGetNumPlanes(work.get()) != 3) return kVXErrInternal;
    *out = work.release();
    return kVXNoErr;
}

// What the frame callbacks share with the worker; it outlives the build
// when a callback comes late.
struct Shared {
    std::mutex lock;
    std::condition_variable arrived;
    // The keys are a stream's base plus the photo id, while the two lists below hold the numbers
    // given out by queueFrame. The two kinds of number must not be mixed.
    std::map<int32_t, bool> answered; // id -> a frame came
    std::vector<int32_t> pending;     // job numbers not answered yet
    std::vector<int32_t> queued;      // every job number
    // The latest failure to convert a rendered image. It is atomic because the callback sets it
    // before taking the lock.
    std::atomic<VXResult> result{kVXNoErr};
    // Borrowed from the caller of buildMovie, which waits for pending jobs before it clears the
    // state.
    SXTimelapseRunState* state = nullptr;
};

// The frames of a list of photos in movie order, rendered a few jobs ahead
// of the reader (so memory stays flat whatever the photo count); photos
// whose job gave no frame leave the sequence.
class FrameStream {
public:
    // `base` keeps the frames of one stream apart from another's.
    FrameStream(std::shared_ptr<Shared> shared, const SXTimelapse::BuildEnv& env,
                const SXTimelapseParams& params, std::vector<std::pair<int32_t, VXExploreKey>> photos,
                int32_t ahead, bool log, int32_t base)
        : mShared(std::move(shared)), mEnv(env), mParams(params), mPhotos(std::move(photos)), mAhead(ahead),
          mLog(log), mBase(base) {}
    // Drops the frames still held when a build stops early. Those released before are simply not
    // found again. A frame that arrived but was not yet resolved into the sequence stays in the
    // state until buildMovie clears it.
    ~FrameStream() {
        for (int32_t id : mSequence)
            mShared->state->dropFrame(mBase + id);
    }

    // Frame k of the sequence (borrowed: held until release), or null when
    // the sequence is shorter. 1007 when cancelled.
    VXResult get(int32_t k, VXImageRef* out, int32_t* id) {
        *out = nullptr;
        // Answers are taken in before queueing, as they change what counts as waiting, and again
        // after it, since a job may answer while it is being queued. The wait is short and timed
        // for two reasons: an answer can arrive between resolve() and the wait, when its
        // notification is missed, and cancellation has to be polled.
        for (;;) {
            if (mEnv.progress.cancelled && mEnv.progress.cancelled()) return kVXErrCancelled;
            resolve();
            if (VXResult err = queueAhead()) return err;
            resolve();
            if (int32_t(mSequence.size()) > k) {
                *id = mSequence[size_t(k)];
                *out = mShared->state->peekFrame(mBase + *id);
                if (*out) VXImageRelease(*out); // the state keeps its reference
                return kVXNoErr;
            }
            // Every photo has answered and the sequence is still too short: a null image without
            // an error tells the reader that the frames have ended.
            if (mCursor >= mPhotos.size()) return kVXNoErr;
            std::unique_lock<std::mutex> lock(mShared->lock);
            mShared->arrived.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    // Frames before k are no longer needed.
    void release(int32_t k) {
        // Positions count here, not ids, and they only move forward. A reader has to call this as
        // it goes, because held frames fill the window of queueAhead: with mAhead at 4 and four
        // frames held, no further job is queued.
        for (; mReleased < k && mReleased < int32_t(mSequence.size()); ++mReleased) {
            mShared->state->dropFrame(mBase + mSequence[size_t(mReleased)]);
        }
    }
    // Every job answered: the sequence's length is final.
    VXResult count(int32_t* n) {
        VXImageRef unused = nullptr;
        int32_t id = 0;
        if (VXResult err = get(int32_t(mPhotos.size()), &unused, &id)) return err;
        *n = int32_t(mSequence.size());
        return kVXNoErr;
    }
    const std::vector<int32_t>& sequence() const { return mSequence; }

private:
    VXResult queueAhead() {
        const int32_t priority = mEnv.threads <= 1 ? 60 : 120;
        // Only a few photos beyond the last one the reader let go are
        // rendered or held.
        // (frames that came and are not let go, and jobs not answered).
        while (mNext < mPhotos.size() &&
               (mSequence.size() - size_t(mReleased)) + (mNext - mCursor) < size_t(mAhead)) {
            // The callback gets the id with the base added, the same key that resolve() looks up.
            const int32_t id = mBase + mPhotos[mNext].first;
            // A weak pointer lets a callback that comes after the build has returned find nothing
            // and leave, without touching a run state that may be gone.
            std::weak_ptr<Shared> weak = mShared;
            // The callback is made before the job has a number, so both sides share this cell. It
            // reads -1 until queueFrame has returned, and -1 matches no entry in the pending list.
            auto jobNumber = std::make_shared<std::atomic<int32_t>>(-1);
            int32_t queuedID = -1;
            const VXResult err = mEnv.frames->queueFrame(
                mPhotos[mNext].second, mParams, mEnv.threads, priority,
                [weak, id, jobNumber](VXImageRef image) {
                    std::shared_ptr<Shared> s = weak.lock();
                    if (!s) return;
                    // A job without an image and an image that cannot be converted both end as "no
                    // frame", and the photo leaves the sequence. The second case also sets the
                    // shared result, which makes the whole build fail before the movie is
                    // finished.
                    VXImageRef frame = nullptr;
                    if (image)
                        if (VXResult err = asFrame(image, &frame)) {
                            VXLogEvent(err, __FILE__, __LINE__);
                            s->result = err;
                        }
                    // The frame must be in the state before the answer is recorded. In the other
                    // order the reader could see the answer, peek, get null and take it for the
                    // end of the movie.
                    if (frame) s->state->putFrame(id, frame);
                    std::lock_guard<std::mutex> lock(s->lock);
                    if (!frame) VXLog("Timelapse: No frame returned for job %d.\n", int(jobNumber->load()));
                    s->answered[id] = frame != nullptr;
                    auto it = std::find(s->pending.begin(), s->pending.end(), jobNumber->load());
                    if (it != s->pending.end()) s->pending.erase(it);
                    s->arrived.notify_all();
                },
                &queuedID);
            if (err) return logged(err, __LINE__);
            // The number is stored before the lock is taken. A callback that gets the lock after
            // this block then finds its number in the pending list and removes it; one that got it
            // earlier has left an answer, and the number is not added. Either way no answered job
            // stays pending.
            jobNumber->store(queuedID);
            // A callback that came at once has answered already.
            std::lock_guard<std::mutex> lock(mShared->lock);
            if (mShared->answered.find(id) == mShared->answered.end()) mShared->pending.push_back(queuedID);
            mShared->queued.push_back(queuedID);
            if (mLog) VXLog("Timelapse: Queue job ID %d.\n", int(queuedID));
            ++mNext;
        }
        return kVXNoErr;
    }
    void resolve() {
        std::lock_guard<std::mutex> lock(mShared->lock);
        // Stops at the first photo without an answer, which keeps movie order whatever order the
        // jobs end in. If photos 0 and 2 have answered, the sequence is 0 alone; when job 1 then
        // ends without a frame, it becomes 0, 2.
        while (mCursor < mNext) {
            auto it = mShared->answered.find(mBase + mPhotos[mCursor].first);
            if (it == mShared->answered.end()) break;
            if (it->second) mSequence.push_back(mPhotos[mCursor].first);
            ++mCursor;
        }
    }

    std::shared_ptr<Shared> mShared;
    // Held by reference, so the environment has to outlive the stream; the parameters are copied.
    const SXTimelapse::BuildEnv& mEnv;
    SXTimelapseParams mParams;
    std::vector<std::pair<int32_t, VXExploreKey>> mPhotos;
    int32_t mAhead;
    bool mLog;
    size_t mNext = 0;   // the next photo to queue
    size_t mCursor = 0; // photos before it have answered
    // How many entries at the front of mSequence the reader has let go.
    int32_t mReleased = 0;
    int32_t mBase;
    std::vector<int32_t> mSequence; // ids of the frames that came, in order
};

} // namespace

// Runs on the calling thread until the movie is in place or the build has failed, and waits for
// open jobs in both cases. outPath stays empty on failure; on success it may differ from the
// requested file name.
VXResult SXTimelapse::buildMovie(SXTimelapseRunState* state, const VXExploreKey& reference,
                                 const QList<VXExploreKey>& photoList, const SXTimelapseParams& params,
                                 const BuildEnv& env, QString* outPath) {
    if (outPath) outPath->clear();
    const bool log = params.logging != 0;
    const SXTimelapseProgress& progress = env.progress;
    // The progress callbacks are optional, so these wrappers test each one before the call.
    auto begin = [&](int32_t stage, const QString& text, int32_t steps) {
        if (progress.beginStage) progress.beginStage(stage, text, steps);
    };
    auto step = [&](int32_t n) {
        if (progress.updateStage) progress.updateStage(n);
    };
    auto stageText = [&](const QString& text) {
        if (progress.stageText) progress.stageText(text);
    };
    if (!env.frames || !state) return logged(kVXErrNullObject, __LINE__);
    const QRect frame = params.frameSize();
    if (frame.isEmpty() || params.movieExtension().isEmpty() || params.outputFile.isEmpty())
        return logged(kVXErrBadArgument, __LINE__);

    // The movie is written into a hidden private folder beside its
    // destination, so a long movie does not fill the system's temporary
    // folder, the final step is a rename, and an unwritable destination
    // fails at once. Whatever is left of a failed run goes with it.
    const std::string folder = QFile::encodeName(QFileInfo(params.outputFile).absolutePath()).toStdString();
    VXFileMgr::TempFile temp(folder, "." + params.movieExtension().toStdString(),
                             VXFileMgr::TempFile::Kind::kInPrivateFolder);
    if (!temp.ok()) {
        VXLog("Timelapse: Cannot write beside %s: %s.\n", logName(params.outputFile).constData(),
              strerror(temp.error()));
        return logged(kVXErrUnknown, __LINE__);
    }
    const QString tempPath = QFile::decodeName(QByteArray::fromStdString(temp.path()));
    if (log) VXLog("Timelapse: Using a frame size of %dx%d.\n", frame.width(), frame.height());
    VXLog("Timelapse: Temporary file is located at %s (a private folder beside %s).\n",
          logName(tempPath).constData(), logName(params.outputFile).constData());

    auto shared = std::make_shared<Shared>();
    shared->state = state;
    // The window is at least four frames even with one thread. Slow motion reads two neighbouring
    // frames at once and needs a window of two or more.
    const int32_t ahead = std::max(4, env.threads);
    VXVideoTimeLapseBuilder builder;
    bool opened = false;

    // The work sits in a lambda so that each early return leads to the same cleanup below: abort
    // the encoder, cancel the jobs, wait, clear the state.
    auto run = [&]() -> VXResult {
        QList<VXExploreKey> valid;
        QString message;
        if (VXResult err = collectValidPhotos(reference, photoList, &valid, &message, env.facts, env.aspect))
            return err;
        if (params.timeDilation < 1.0) {
            // Keeps every k-th photo. At 0.25, k is 4 and ten photos leave numbers 0, 4 and 8; at
            // 0.4, 2.5 rounds to 3. Values near 1 round to 1 and keep all the photos.
            const int32_t k = int32_t(std::lround(1.0 / params.timeDilation));
            QList<VXExploreKey> kept;
            for (int32_t i = 0; i < valid.size(); i += k)
                kept.append(valid[i]);
            if (log)
                VXLog("Timelapse: Dropping %d photos due to time dilation.\n",
                      int(valid.size() - kept.size()));
            valid = kept;
        }
        if (log) VXLog("Timelapse: Using %d photos.\n", int(valid.size()));
        if (valid.size() < 2) {
            VXLog("Timelapse: Not enough photos to create a Time-Lapse.\n");
            return 1106;
        }
        // The position in the valid list becomes the photo's id and stays with it when others are
        // dropped later. The exposure factors are looked up by it.
        std::vector<std::pair<int32_t, VXExploreKey>> photos;
        for (int32_t i = 0; i < valid.size(); ++i)
            photos.emplace_back(i, valid[i]);

        VXImageOwner canvasA, canvasB, blend;
        if (VXResult err = makeCanvas(frame.width(), frame.height(), canvasA.out())) return err;
        if (VXResult err = makeCanvas(frame.width(), frame.height(), canvasB.out())) return err;
        if (!builder.open(tempPath, params.videoSettings())) {
            VXLog("Timelapse: The movie cannot be written: %s.\n", builder.lastError().toUtf8().constData());
            return logged(kVXErrUnknown, __LINE__);
        }
        // Set only after a successful open, so that abort is not called on a builder that never
        // started.
        opened = true;

        // The analysis looks at small renderings of every photo first, so
        // the full frames need not all be held until it has decided.
        std::map<int32_t, float> factors;
        if (params.reduceFlicker || params.detectCameraMovement) {
            SXTimelapseParams small = params;
            small.resolution = 0; // the frame source's analysis size
            begin(1, QObject::tr("Analyzing..."), int32_t(photos.size()));
            if (log) VXLog("Timelapse: Waiting on %d jobs to analyze.\n", int(photos.size()));
            // Both streams share one map of answers. The large base gives the analysis ids from
            // 16777216 upwards, so its answers are not taken for those of the full frames, which
            // start at 0.
            FrameStream stream(shared, env, small, photos, ahead, log, 1 << 24);
            SXTimelapseAnalysis analysis;
            for (int32_t j = 0;; ++j) {
                VXImageRef image = nullptr;
                int32_t id = 0;
                if (VXResult err = stream.get(j, &image, &id)) return err;
                if (!image) break;
                VXImageOwner thumb;
                if (VXResult err = VXImageFormatCreateThumbnailFromImage(image, 640, 480, thumb.out()))
                    return logged(err, __LINE__);
                VXImageOwner packed;
                // The thumbnail goes through asFrame again, so the analysis gets 8-bit pixels in
                // three planes whatever the thumbnail call returned.
                if (VXResult err = asFrame(thumb.get(), packed.out())) return logged(err, __LINE__);
                const auto* pixels = static_cast<const uint8_t*>(VXImageLockBuffer(packed.get()));
                const VXRect tb = VXImageGetBounds(packed.get());
                analysis.addFrame(id, pixels, tb.width, tb.height, int32_t(VXImageGetRowBytes(packed.get())));
                VXImageUnlockBuffer(packed.get());
                // The image is only borrowed from the stream, so it may go only now that the
                // thumbnail has been made from it.
                stream.release(j + 1);
                step(j + 1);
            }
            analysis.evaluate((params.reduceFlicker ? SXTimelapseAnalysis::kReduceFlicker : 0) |
                              (params.detectCameraMovement ? SXTimelapseAnalysis::kDetectMovement : 0));
            std::vector<std::pair<int32_t, VXExploreKey>> kept;
            for (size_t i = 0; i < analysis.frames().size(); ++i) {
                const SXTimelapseFrameStats& stats = analysis.frames()[i];
                if (stats.skip) {
                    if (log) VXLog("Timelapse: Skipping frame %d to prevent shaking.\n", int(i));
                    continue;
                }
                // stats.index is the photo's id, while i counts analysed frames. They differ once
                // a photo gave no frame: if photo 1 is missing, i = 1 belongs to photo 2. photos
                // still has its first order here, so the id also serves as the position.
                factors[stats.index] = stats.exposure;
                kept.push_back(photos[size_t(stats.index)]);
            }
            // The pairs keep their ids, so 0, 2, 3 stays 0, 2, 3 and the factors still match in
            // the second pass.
            photos = kept;
            if (photos.size() < 2) {
                VXLog("Timelapse: Not enough photos are left to create a Time-Lapse.\n");
                return logged(kVXErrNoWorker, __LINE__);
            }
        }
        auto factorOf = [&](int32_t id) {
            // The analysis may have run for camera movement alone. Its factors are in the map then
            // too, but must not be applied.
            if (!params.reduceFlicker) return 1.0f;
            auto it = factors.find(id);
            return it == factors.end() ? 1.0f : it->second;
        };

        begin(0, QObject::tr("Processing Frames"), int32_t(photos.size()));
        FrameStream stream(shared, env, params, photos, ahead, log, 0);
        auto encode = [&](VXImageRef canvas, float factor, int32_t n) -> VXResult {
            auto* pixels = static_cast<uint8_t*>(VXImageLockBuffer(canvas));
            if (!pixels) return logged(kVXErrNullObject, __LINE__);
            VXSaveFrame f{pixels, factor, frame.width(), frame.height(), int32_t(VXImageGetRowBytes(canvas))};
            const bool added = builder.addFrame(f);
            VXImageUnlockBuffer(canvas);
            if (!added) {
                VXLog("Timelapse: Frame %d could not be encoded: %s.\n", int(n),
                      builder.lastError().toUtf8().constData());
                return logged(kVXErrUnknown, __LINE__);
            }
            return kVXNoErr;
        };

        // Slow motion makes more frames than there are photos by blending neighbours. At 2.0,
        // frame 3 stands at 1.5, so s is 1, w is 0.5 and photos 1 and 2 count half each. Ten
        // photos give twenty frames.
        if (params.timeDilation > 1.0) {
            begin(1, QObject::tr("Creating Movie..."), int32_t(double(photos.size()) * params.timeDilation));
            if (VXResult err = makeCanvas(frame.width(), frame.height(), blend.out())) return err;
            int32_t readyA = -1, readyB = -1;
            for (int32_t j = 0;; ++j) {
                const double at = double(j) / params.timeDilation;
                const int32_t s = int32_t(at);
                const float w = float(at - double(s));
                VXImageRef imageS = nullptr, imageT = nullptr;
                int32_t idS = 0, idT = 0;
                if (VXResult err = stream.get(s, &imageS, &idS)) return err;
                if (!imageS) break; // past the last photo
                if (VXResult err = stream.get(s + 1, &imageT, &idT)) return err;
                // The last photo has no successor and is blended with itself, so it holds still
                // for the remaining frames.
                if (!imageT) {
                    imageT = imageS;
                    idT = idS;
                }
                // readyA and readyB name the sequence position fitted into each canvas. When s
                // moves from 0 to 1, canvas B already holds position 1, so a swap saves fitting it
                // again; B then holds the old frame and is marked unused. The dilation is above 1,
                // so s never moves by more than one.
                if (readyA != s) {
                    if (readyB == s) {
                        std::swap(canvasA, canvasB);
                        readyB = -1;
                    } else {
                        if (VXResult err = fitFrameForParams(imageS, canvasA.get(), params))
                            return logged(err, __LINE__);
                        // The exposure goes into each canvas before blending, because the two
                        // photos can have different factors. The blended frame is therefore
                        // encoded with a factor of 1.
                        if (factorOf(idS) != 1.0f) applyExposure(canvasA.get(), factorOf(idS));
                    }
                    readyA = s;
                }
                if (readyB != s + 1) {
                    if (VXResult err = fitFrameForParams(imageT, canvasB.get(), params))
                        return logged(err, __LINE__);
                    if (factorOf(idT) != 1.0f) applyExposure(canvasB.get(), factorOf(idT));
                    readyB = s + 1;
                }
                // Only frames before s are let go; the next round may ask for s and s + 1 again.
                stream.release(s);
                const auto* a = static_cast<const uint8_t*>(VXImageLockBuffer(canvasA.get()));
                const auto* b = static_cast<const uint8_t*>(VXImageLockBuffer(canvasB.get()));
                auto* out = static_cast<uint8_t*>(VXImageLockBuffer(blend.get()));
                // Whole rows are blended, padding included. One byte count serves all three
                // canvases because they are made with the same width and height.
                const size_t bytes = VXImageGetRowBytes(blend.get()) * size_t(frame.height());
                // With 100 and 200 at a weight of 0.25 the result is 75 + 50 = 125; the cast cuts
                // off any fraction.
                for (size_t i = 0; i < bytes; ++i)
                    out[i] = uint8_t(float(a[i]) * (1.0f - w) + float(b[i]) * w);
                VXImageUnlockBuffer(canvasA.get());
                VXImageUnlockBuffer(canvasB.get());
                VXImageUnlockBuffer(blend.get());
                if (VXResult err = encode(blend.get(), 1.0f, j)) return err;
                step(j + 1);
                stageText(QObject::tr("Processing Frame %1").arg(j + 1));
            }
        } else {
            for (int32_t i = 0;; ++i) {
                VXImageRef image = nullptr;
                int32_t id = 0;
                if (VXResult err = stream.get(i, &image, &id)) return err;
                if (!image) break;
                if (log) VXLog("Timelapse: Found frame %d.\n", int(i));
                if (VXResult err = fitFrameForParams(image, canvasA.get(), params))
                    return logged(err, __LINE__);
                // The picture is in the canvas now, and image must not be used after this: the
                // stream may have freed it.
                stream.release(i + 1);
                const float factor = factorOf(id);
                if (log && factor != 1.0f)
                    VXLog("Timelapse: Frame %d exposure %f.\n", int(i), double(factor));
                // Without blending there is one factor for the frame, so it is handed to the
                // builder with the pixels and the canvas is left as it is.
                if (VXResult err = encode(canvasA.get(), factor, i)) return err;
                step(i + 1);
                stageText(QObject::tr("Processing Frame %1/%2").arg(i + 1).arg(photos.size()));
            }
        }
        // Jobs that gave no frame shorten the sequence without an error, so the number of frames
        // is checked again after encoding.
        if (builder.framesAdded() < 2) {
            VXLog("Timelapse: Not enough photos are left to create a Time-Lapse.\n");
            return logged(kVXErrNoWorker, __LINE__);
        }
        // A frame that could not be converted fails the build here, before the file is finished,
        // although the other frames were encoded.
        if (VXResult late = shared->result.load()) return logged(late, __LINE__);
        if (log) VXLog("Timelapse: Closing the file.\n");
        // The builder may still be busy with the last frame, so it is waited for before the file
        // is closed.
        builder.waitForPendingFrame();
        if (!builder.finish()) {
            VXLog("Timelapse: The movie could not be finished: %s.\n",
                  builder.lastError().toUtf8().constData());
            return logged(kVXErrUnknown, __LINE__);
        }
        return kVXNoErr;
    };

    VXResult result = run();
    if (result) {
        if (opened) builder.abort();
        VXLog("Timelapse: Error %d.\n", int(result));
        std::vector<int32_t> queued, pending;
        {
            std::lock_guard<std::mutex> lock(shared->lock);
            queued = shared->queued;
            pending = shared->pending;
        }
        begin(1, QObject::tr("Cancelling..."), int32_t(pending.size()));
        if (!pending.empty()) {
            if (log) VXLog("Timelapse: Cancelling %d jobs.\n", int(pending.size()));
            int32_t n = 0;
            for (int32_t id : pending) {
                env.frames->cancelFrame(id);
                step(++n);
            }
        }
    }
    // The callbacks of the jobs still running write into the run state:
    // they come (cancelled or not) before the build lets it go.
    for (int tries = 0; tries < 6000; ++tries) {
        std::unique_lock<std::mutex> lock(shared->lock);
        if (shared->pending.empty()) break;
        shared->arrived.wait_for(lock, std::chrono::milliseconds(10));
    }
    // Releases frames that came but never joined a sequence, such as those that arrived during
    // cancelling.
    state->clear();
    if (result) return result;

    // The movie goes in place under a name no file has: an existing file
    // is never replaced.
    QString target = params.outputFile;
    int err = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        err = temp.placeNew(QFile::encodeName(target).toStdString());
        // Only a name that is already taken is tried again, ten attempts in all; any other error
        // ends the loop at once.
        if (err != EEXIST) break;
        VXLog("Timelapse: Could not move temp file to its final destination: %d.\n", err);
        // "Trip.mp4" becomes "Trip 1.mp4". Should that be taken too before the next attempt, the
        // new name builds on it and becomes "Trip 1 1.mp4".
        target = uniqueMoviePath(target, params);
    }
    if (err) {
        VXLog("Timelapse: The movie could not be put in place at %s: %s.\n", logName(target).constData(),
              strerror(err));
        return logged(kVXErrUnknown, __LINE__);
    }
    if (outPath) *outPath = target;
    return kVXNoErr;
}
