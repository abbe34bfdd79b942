// The thumbnail engine: a priority heap of per-key jobs on the engine's own
// threads. A job takes the photo's thumbnail from memory, else from the
// request's disk caches, else decodes the file (decodeForKey) at the size
// needed, turns it upright, fits it, converts it to sRGB, writes it to the
// disk caches and makes the display-profile copies the request asked for.

#include "VXPreviewSvcEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

#include "vx/document/VXDoc.h"
#include "vx/document/VXDocInProgress.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/core/VXThreads.h"

namespace {
// Set while this thread calls the engine's listeners.
thread_local bool tInsideListenerCall = false;
} // namespace

namespace {
// Atomic because any thread may switch it while workers render. VXPreviewSvcApplySavedSettings
// reads it once per thumbnail, so a change shows in the next one rendered; setting it drops or
// remakes nothing already kept.
std::atomic<bool> sApplyLensCorrection{true};
} // namespace

void VXPreviewSvc::setApplyLensCorrection(bool on) {
    sApplyLensCorrection.store(on);
}

bool VXPreviewSvc::applyLensCorrection() {
    return sApplyLensCorrection.load();
}

namespace {
// Set with release and read with acquire, so whatever was set up before a preparation function was
// installed is visible to the thread that calls it.
std::atomic<VXPreviewSvc::JobPreparation> sJobPreparation{nullptr};
} // namespace

void VXPreviewSvc::setJobPreparation(JobPreparation preparation) {
    sJobPreparation.store(preparation, std::memory_order_release);
}

// The pointer is loaded once into a local and then both tested and called, so another thread
// clearing it in between cannot lead to a call through null. With no preparation set the request
// stays as it is.
void VXPreviewSvc::prepareJob(VXPreviewSvcParams* params) {
    if (!params) return;
    if (const JobPreparation prepare = sJobPreparation.load(std::memory_order_acquire)) prepare(params);
}

namespace {

// A layered photo's layers flattened at the size of `like` (its composite's
// thumbnail), without transparency; null when they cannot be had.
VXImageOwner flattenedLayersLike(const QString& path, VXImageRef like) {
    // Reads the whole document instead of its stored composite and flattens it. The result has
    // exactly the width and height of `like`, so the caller can put it in the place of the
    // composite's thumbnail. A failure along the way returns an empty owner, which the caller
    // takes as "use the composite".
    VXImageFormatOptionsOwner options;
    if (VXImageFormatOptionsCreate(options.out()) != kVXNoErr) return {};
    VXImageFormatOptionsSetCompositeOnly(options.get(), false);
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr,
                                       doc.out()) != kVXNoErr ||
        !doc || VXDocGetLayerCount(doc.get()) < 1)
        return {};
    VXImageOwner flat;
    if (VXDocCreateFlattenedImage(doc.get(), flat.out()) != kVXNoErr || !flat) return {};
    // A flattened image that reports no transparency skips this extra copy; one that does is
    // replaced by an opaque copy before scaling.
    if (VXImageGetTransparency(flat.get()) > 0) {
        VXImageOwner opaque;
        if (VXImageCreateCopyRemoveTransparency(flat.get(), opaque.out()) != kVXNoErr) return {};
        flat = std::move(opaque);
    }
    const int32_t w = VXImageGetWidth(like), h = VXImageGetHeight(like);
    if (VXImageGetWidth(flat.get()) == w && VXImageGetHeight(flat.get()) == h) return flat;
    VXImageOwner scaled;
    if (VXImageCreateScaledImage2(flat.get(), w, h, scaled.out()) != kVXNoErr) return {};
    return scaled;
}

} // namespace

// Replaces the thumbnail with one rendered from the photo's saved settings. It must run while the
// pixels are still in `profile`, the photo's own profile, so runJob calls it before the conversion
// to sRGB. It reports no error: with no guid, no settings service or a failed render, the
// thumbnail stays as it was and the job goes on.
void VXPreviewSvcApplySavedSettings(const QString& guid, VXColorProfileRef profile, const QString& path,
                                    const QByteArray& lens, bool useMatchRef, VXImageOwner& thumbnail) {
    if (guid.isEmpty() || !thumbnail) return;
    VXNDService* settings = VXNDService::sharedInstanceAddRef();
    if (!settings) return;
    // A layered photo's composite was written with its settings already
    // applied (its layers carry none), and the edit module renders the
    // settings over its layers: so does its preview. Over the composite
    // they showed twice (an HDR photo's look, range compressed again, came
    // out pale). Without settings the composite stays.
    VXImageOwner layers;
    // The guard on stored settings comes first because flattening means reading the whole layered
    // document again. With no setting kinds for the photo, the service's reference is given back
    // and the composite is kept.
    if (VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData()) == kVXImageFormatVXPhoto) {
        QStringList kinds;
        if (settings->getSettingTypesForPhoto(guid, &kinds) != kVXNoErr || kinds.isEmpty()) {
            settings->Release();
            return;
        }
        layers = flattenedLayersLike(path, thumbnail.get());
    }
    VXNDApplyParams apply;
    apply.photoGuid = guid;
    // Both candidates have the same size, so the render does not change the thumbnail's dimensions
    // by this choice. If the layers could not be flattened, the thumbnail itself is rendered.
    apply.sourceImage = layers ? layers.get() : thumbnail.get();
    apply.colorProfile = profile;
    // Only a 16-bit source is rendered at 16 bits; other depths go through the 8-bit path. A
    // source of depth 16 gives 16, one of depth 8 or 32 gives 8.
    apply.depth = VXImageGetDepth(apply.sourceImage) == 16 ? 16 : 8;
    // One thread per render, as for the decode and the profile conversion: the engine already runs
    // several jobs side by side on its own workers.
    apply.threads = 1;
    apply.disableNoiseAndSharpen = true;
    // The lens the edit module corrects is the one the file's metadata names.
    apply.lensCorrection = VXPreviewSvc::applyLensCorrection();
    if (apply.lensCorrection) {
        apply.sourcePath = QFile::encodeName(path).toStdString();
        apply.lensData = lens;
    }
    // The match reference the edit module reads for a raw photo (its
    // embedded picture, at the same small size): only when the request's
    // settings follow one, and only of a raw file, as the edit module does.
    VXDocOwner reference;
    // The owner `reference` is declared outside this block on purpose. The image and profile put
    // into `apply` are taken from that document, which therefore has to last until applySync has
    // returned. If the preview cannot be read, the render runs without a match reference.
    if (useMatchRef) {
        const QByteArray file = QFile::encodeName(path);
        const int32_t type = VXImageFormatGetTypeFromPath(file.constData());
        if ((type == kVXImageFormatCameraRaw || type == kVXImageFormatDNG) &&
            VXImageFormatGetPreviews(file.constData(), 1024, kVXPreviewTypeEmbeddedOnly, nullptr,
                                     reference.out()) == kVXNoErr &&
            reference) {
            apply.matchReference = VXDocGetCompositeOrFirstLayerImage(reference.get());
            apply.matchReferenceProfile = VXDocGetColorProfile(reference.get());
        }
    }
    VXImageOwner rendered;
    // The thumbnail is replaced only when the call succeeded and gave an image, so a failed render
    // cannot leave the caller with an empty owner.
    if (settings->applySync(&apply, rendered.out()) == kVXNoErr && rendered) thumbnail = std::move(rendered);
    settings->Release();
}

namespace {

constexpr int32_t kThumbnailPreviewType = 8; // the disk caches' thumbnail entries
// The source kind the metadata tools take for facts read from decoded
// pixels (they set the pixel size and only fill empty fields).
constexpr int32_t kPixelsSourceKind = 1;

// Taken from the steady clock, so a change of the system time cannot make a job's duration
// negative. The value means something only as a difference from another nowNs value in the same
// process, as with queuedNs and the start and end of a job.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Decoding and resizing belong on the engine's threads, never the GUI's.
void assertOffGuiThread() {
#ifndef NDEBUG
    // Without an application object there is no GUI thread to compare with, and the check is
    // skipped. In builds with NDEBUG the whole body is gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        Q_ASSERT_X(QThread::currentThread() != app->thread(), "VXPreviewSvc",
                   "a thumbnail decode or resize on the GUI thread");
#endif
}

// Guards sDecodeHook, which decodeForKey copies on worker threads while another thread may replace
// it.
std::mutex sHookLock;
std::function<void(const VXQtPath&)> sDecodeHook;

// Display profiles by name, made once (lcms2 through the imaging layer).
std::mutex sProfileLock;
// Allocated on first use and not freed, so the pointers displayProfileNamed hands out without a
// reference stay valid for as long as the process runs. Guarded by sProfileLock.
std::map<QString, VXColorProfileRef>* sProfiles = nullptr; // one reference each, kept for the process

// Returns a borrowed profile: callers must not release it, and one that passes it on adds a
// reference first, as getPreviewCopyBySN does. The lock is held while the profile is made, so two
// workers asking for the same new name create it once. Null means that the name gives no usable
// RGB profile.
VXColorProfileRef displayProfileNamed(const QString& name) {
    std::lock_guard<std::mutex> guard(sProfileLock);
    if (!sProfiles) sProfiles = new std::map<QString, VXColorProfileRef>;
    if (auto it = sProfiles->find(name); it != sProfiles->end()) return it->second;
    VXColorProfileRef profile = nullptr;
    const QByteArray utf8 = name.toUtf8();
    if (VXColorProfileCreateWithName(utf8.constData(), &profile) != kVXNoErr) profile = nullptr;
    // The copies made for a display are RGB images, so a profile of another colour space is
    // released and treated like an unknown name.
    if (profile && VXColorProfileGetColorSpaceType(profile) != kVXColorSpaceRGB) {
        VXColorProfileRelease(profile);
        profile = nullptr;
    }
    // Keeping the null as well means that an unknown name costs one creation attempt, not one per
    // thumbnail.
    sProfiles->emplace(name, profile); // a name that does not resolve stays null
    return profile;
}

VXColorProfileRef srgbProfile() {
    return VXColorProfileSharedSRGB();
}

// Converts an RGB thumbnail in place between two profiles on this worker;
// other images and unresolved profiles stay as they are.
VXResult convertInPlace(VXImageRef image, VXColorProfileRef from, VXColorProfileRef to) {
    return VXColorProfileConvertImageInPlace(image, from, to, 1);
}

// Separates faults of the file from faults of the moment. finishJob puts a file on the bad-file
// list only for these codes; a cancelled job or an unsupported service leaves the file free to be
// tried again.
bool isDecoderFailure(VXResult code) {
    return code == kVXErrFormatUnknown || code == kVXErrFormatCorrupt || code == kVXErrImageTooLarge ||
           code == kVXErrUnsupportedDepth || code == kVXErrUnsupportedMode;
}

// Names the disk-cache entry. A preset "p" is stored as "p" by the accurate mode and as "p#fast"
// by the fast mode, so a quick embedded picture is not served later as the accurate one.
QString variantFor(const VXPreviewSvcParams& params, bool fast) {
    return fast ? params.preset() + QStringLiteral("#fast") : params.preset();
}

// The disk caches keep a thumbnail made from a file's embedded preview apart
// from decoded ones: only a cell's thumbnail takes it, never a preview that
// must be the photo itself.
QString embeddedVariantFor(const VXPreviewSvcParams& params) {
    // For a preset "p" this gives "p#embedded". runJob reads this variant only when the job's own
    // decode mode would also accept an embedded preview.
    return params.preset() + QStringLiteral("#embedded");
}

// How a job decodes its file: the "fast" mode takes any embedded preview; a
// grid cell's thumbnail takes one large enough for the cell (else a reduced
// decode); everything else (the detail view, the catalog's previews, whole
// images) decodes the photo itself.
int32_t decodeModeFor(const VXPreviewSvcParams& params, bool fast, int32_t longSide) {
    // Fast wins over the flags. For the rest, a request with only the thumbnail flag and a long
    // side of 256 may use an embedded preview that covers 256. The same request with the
    // high-quality flag added, or with no box (long side 0, so there is nothing to compare a
    // preview's size with), decodes accurately.
    if (fast) return kVXThumbDecodeEmbedded;
    const uint32_t flags = params.flags();
    const bool cell =
        (flags & kVXPreviewJobThumbnail) &&
        !(flags & (kVXPreviewJobHighQuality | kVXPreviewJobLoadImage | kVXPreviewJobRenderPhoto));
    return cell && longSide > 0 ? kVXThumbDecodeEmbeddedIfCovers : kVXThumbDecodeAccurate;
}

} // namespace

// One unit of work for a key, shared by the requests that joined it. It sits in the heap and in
// waitingByKey while it waits, then in runningJobs, and moves between them under the engine's
// lock. It is deleted by finishJob after running, or by reportCancelledAndDelete when taken off
// the queue. The pointers below are counted references that the destructor gives back.
struct VXPreviewSvcEngineJob {
    int32_t id = -1;
    // Submission number, rising with each new job. It settles ties in ranksBelow and tells which
    // of several running jobs of a key is the newest.
    uint64_t order = 0;
    VXExploreKey key;
    VXPreviewSvcParams* params = nullptr;    // one reference: the first request
    std::vector<VXPreviewSvcParams*> joined; // one reference each: requests that joined
    // The clients that still want the job. Only ids above zero are entered; cancelByClient drops
    // the job once the last one is gone.
    std::set<int32_t> clients;
    QStringList transforms;
    // The highest serial among the requests taken in, so that the result satisfies the newest of
    // them.
    int32_t serial = 0;
    // The priority asked for by the requests themselves. `rank` is what the heap really uses,
    // after rankPriorityLocked has let a client's fixed priority or callback override this value.
    int32_t basePriority = 0;
    int32_t rank = 0;
    // The key's place in the list given to reorderByKeys, 0 being first; INT_MAX stands for a key
    // that is not in the list, which puts it behind the listed ones of equal rank.
    int32_t keyRank = INT_MAX;
    // Makes runJob pass over both the thumbnail in memory and the disk caches. Once one joining
    // request sets it, it stays set.
    bool forceDecode = false;
    VXPreviewSvcEntry* entry = nullptr;        // one reference
    VXPreviewSvcFSMMemento* memento = nullptr; // one reference
    int64_t queuedNs = 0;
    int64_t ranNs = 0; // how long it ran

    ~VXPreviewSvcEngineJob() {
        if (params) params->Release();
        for (VXPreviewSvcParams* p : joined)
            p->Release();
        if (entry) entry->Release();
        if (memento) memento->Release();
    }
};

namespace {

// Heap order: the job that runs first is at the front.
bool ranksBelow(const VXPreviewSvcEngineJob* a, const VXPreviewSvcEngineJob* b) {
    // The standard heap functions put the greatest element in front, so "below" means "runs
    // later". A higher rank wins, then a smaller key place, then the earlier submission. With
    // ranks 5 and 5, places 3 and 0, and orders 10 and 11, the second job runs first because of
    // its place. Fields read here may change only under the engine's lock and must be followed by
    // a heap rebuild.
    if (a->rank != b->rank) return a->rank < b->rank;
    if (a->keyRank != b->keyRank) return a->keyRank > b->keyRank;
    return a->order > b->order;
}

// One result object is reused for all requests; only the request id and the token change from call
// to call. The callbacks are foreign code that may call the engine again, so the engine's lock
// must not be held here.
void reportCancelled(VXPreviewSvcEngineJob* job) {
    VXPreviewSvcJobResult result;
    result.cancelled = true;
    result.result = kVXErrCancelled;
    result.url = job->params->url();
    result.key = job->key;
    result.jobID = job->id;
    std::vector<VXPreviewSvcParams*> all{job->params};
    all.insert(all.end(), job->joined.begin(), job->joined.end());
    for (VXPreviewSvcParams* p : all) {
        result.userRequestID = p->userRequestID();
        result.userToken = p->userToken();
        if (const auto& callback = p->jobDoneCallback()) callback(result);
    }
}

// Tells every request of the unqueued jobs they were cancelled and frees
// the jobs; called outside the engine's lock.
void reportCancelledAndDelete(const std::vector<VXPreviewSvcEngineJob*>& cancelled) {
    for (VXPreviewSvcEngineJob* job : cancelled) {
        reportCancelled(job);
        delete job;
    }
}

} // namespace

// --- Entries ---------------------------------------------------------------------

VXPreviewSvcEntry::VXPreviewSvcEntry(const VXExploreKey& key) : mKey(key) {}

// Gives back the reference the map holds on each memento. A job that still uses one has its own
// reference.
VXPreviewSvcEntry::~VXPreviewSvcEntry() {
    dropPreviews();
    for (auto& [fsm, memento] : mMementos) {
        (void)fsm;
        memento->Release();
    }
}

VXExploreKey VXPreviewSvcEntry::key() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mKey;
}

VXQtPath VXPreviewSvcEntry::getUrl() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mUrl;
}

QString VXPreviewSvcEntry::photoGuid() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mGuid;
}

QSize VXPreviewSvcEntry::documentSize() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mDocSize;
}

// "Copy" means one more reference to the same image, not new pixels: the caller releases it and
// must not draw into it. `image` may be null, which turns the call into a test; the engine uses it
// that way to see whether a preview of a sufficient serial exists. An empty display profile names
// the sRGB preview.
bool VXPreviewSvcEntry::getPreviewCopy(VXImageRef* image, const QString& presetUuid,
                                       const QString& displayProfile, int32_t* serial) const {
    if (image) *image = nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mPreviews.find({presetUuid, displayProfile});
    if (it == mPreviews.end() || !it->second.image) return false;
    if (image) *image = VXImageRetain(it->second.image);
    if (serial) *serial = it->second.serial;
    return true;
}

// Answers only with a preview at least as new as `serial`: a kept serial of 3 serves a request for
// 2 or 3, but not for 4. The colour profile is filled in before the lookup, so it is handed out,
// with a reference the caller must release, even when the result is false.
bool VXPreviewSvcEntry::getPreviewCopyBySN(VXImageRef* image, const QString& presetUuid,
                                           const QString& displayProfile, int32_t serial,
                                           VXColorProfileRef* colorProfile) const {
    if (image) *image = nullptr;
    if (colorProfile) {
        VXColorProfileRef profile =
            displayProfile.isEmpty() ? srgbProfile() : displayProfileNamed(displayProfile);
        *colorProfile = profile ? VXColorProfileRetain(profile) : nullptr;
    }
    int32_t found = 0;
    VXImageRef copy = nullptr;
    // getPreviewCopy takes mLock itself. The lock is not recursive, so this method must not hold
    // it here.
    if (!getPreviewCopy(&copy, presetUuid, displayProfile, &found)) return false;
    if (found < serial) {
        VXImageRelease(copy);
        return false;
    }
    if (image)
        *image = copy;
    else
        VXImageRelease(copy);
    return true;
}

// Looks over the presets of one display profile and picks the preview that was filed last, going
// by `order` and not by serial. It serves a caller that will accept another preset's picture;
// `presetUuid` tells which one it got.
bool VXPreviewSvcEntry::getMostRecentPreviewCopy(const QString& displayProfile, VXImageRef* image,
                                                 QString* presetUuid, int32_t* serial) const {
    if (image) *image = nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    const Preview* best = nullptr;
    QString bestPreset;
    for (const auto& [id, preview] : mPreviews) {
        if (id.second != displayProfile || !preview.image) continue;
        if (!best || preview.order > best->order) {
            best = &preview;
            bestPreset = id.first;
        }
    }
    if (!best) return false;
    if (image) *image = VXImageRetain(best->image);
    if (presetUuid) *presetUuid = bestPreset;
    if (serial) *serial = best->serial;
    return true;
}

// Hands out the sRGB thumbnail that the display-profile copies are made from. runJob uses it to
// avoid a decode, and memoryCount calls it with null arguments just to test for its presence.
bool VXPreviewSvcEntry::getHighQualityThumbnailCopy(VXImageRef* image, int32_t* serial) const {
    if (image) *image = nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    if (!mThumbnail.image) return false;
    if (image) *image = VXImageRetain(mThumbnail.image);
    if (serial) *serial = mThumbnail.serial;
    return true;
}

// There is one memento per state machine, created on first request, so the fast and the accurate
// rendering of a photo progress separately. The map keeps one reference and the caller gets
// another, which it must release or hand to a job.
VXPreviewSvcFSMMemento* VXPreviewSvcEntry::mementoForFSM(const VXPreviewSvcFSM* fsm) {
    std::lock_guard<std::mutex> guard(mLock);
    VXPreviewSvcFSMMemento*& memento = mMementos[fsm];
    if (!memento) memento = new VXPreviewSvcFSMMemento;
    memento->AddRef();
    return memento;
}

void VXPreviewSvcEntry::addClient(int32_t clientID) {
    std::lock_guard<std::mutex> guard(mLock);
    mClients.insert(clientID);
}

bool VXPreviewSvcEntry::hasClient(int32_t clientID) const {
    std::lock_guard<std::mutex> guard(mLock);
    return mClients.count(clientID) != 0;
}

std::set<int32_t> VXPreviewSvcEntry::clients() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mClients;
}

// The value is the first sorting key in trimLocked: entries with a higher one are evicted later.
void VXPreviewSvcEntry::incrementCachePriority(bool viewVisible) {
    mCachePriority.fetch_add(viewVisible ? 2 : 1);
}

void VXPreviewSvcEntry::decrementCachePriority() {
    // A plain subtraction could go below zero when two threads decrement at once. On failure the
    // exchange reloads `value`, so the test for more than zero is repeated on the current number:
    // two decrements at value 1 leave 0.
    int32_t value = mCachePriority.load();
    while (value > 0 && !mCachePriority.compare_exchange_weak(value, value - 1)) {
    }
}

// The memory the entry accounts for. The engine keeps a running total from differences of this
// sum, so it has to be measured before and after a change. The method takes mLock and must be
// called without it.
uint64_t VXPreviewSvcEntry::imageBytes() const {
    std::lock_guard<std::mutex> guard(mLock);
    uint64_t bytes = 0;
    for (const auto& [id, preview] : mPreviews) {
        (void)id;
        // The sRGB preview shares the thumbnail's pixels.
        if (preview.image && preview.image != mThumbnail.image) bytes += VXImageGetByteSize(preview.image);
    }
    for (const auto& [id, preview] : mLowQuality) {
        (void)id;
        if (preview.image) bytes += VXImageGetByteSize(preview.image);
    }
    if (mThumbnail.image) bytes += VXImageGetByteSize(mThumbnail.image);
    return bytes;
}

// Files an image under a preset and a display profile, adding a reference of its own. An equal
// serial replaces the picture, a lower one is dropped without notice: with serial 4 kept, 4 is
// taken and 3 is not. This matters because two jobs of one key can run at the same time and end in
// either order.
void VXPreviewSvcEntry::setPreview(const QString& presetUuid, const QString& displayProfile, VXImageRef image,
                                   int32_t serial, uint64_t order) {
    std::lock_guard<std::mutex> guard(mLock);
    Preview& preview = mPreviews[{presetUuid, displayProfile}];
    if (preview.image && preview.serial > serial) return; // a newer one is there
    // Retained before the old image is released, so filing the very image that is already there
    // cannot free it.
    VXImageRetain(image);
    if (preview.image) VXImageRelease(preview.image);
    preview.image = image;
    preview.serial = serial;
    preview.order = order;
    preview.profile = displayProfile.isEmpty() ? QStringLiteral("sRGB") : displayProfile;
}

// Releases the entry's references only; an image already handed out lives on through its
// receiver's reference. State and mementos are left alone, so evictLocked and invalidate adjust
// those themselves. Takes mLock, so callers must not hold it.
void VXPreviewSvcEntry::dropPreviews() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto* previews : {&mPreviews, &mLowQuality}) {
        for (auto& [id, preview] : *previews) {
            (void)id;
            if (preview.image) VXImageRelease(preview.image);
        }
        previews->clear();
    }
    if (mThumbnail.image) VXImageRelease(mThumbnail.image);
    // A fresh Preview also clears serial and order, so the next thumbnail is accepted whatever its
    // serial is.
    mThumbnail = Preview();
}

void VXPreviewSvcEntry::clearThumbnails() {
    dropPreviews();
}

// Kept in a map of its own: getPreviewCopy and the engine's check for missing previews do not see
// these stand-by pictures, so one of them does not keep the real preview from being made. There is
// no serial comparison here; the last one set wins.
void VXPreviewSvcEntry::setLowQualityThumbnail(VXImageRef image, const QString& presetUuid, int32_t serial,
                                               const QString& displayProfile) {
    if (!image) return;
    std::lock_guard<std::mutex> guard(mLock);
    Preview& preview = mLowQuality[{presetUuid, displayProfile}];
    VXImageRetain(image);
    if (preview.image) VXImageRelease(preview.image);
    preview.image = image;
    preview.serial = serial;
    preview.profile = displayProfile;
}

// Files a picture made outside the engine as the preview of its preset and profile. mThumbnail is
// not changed, so jobs do not derive display copies from this picture.
void VXPreviewSvcEntry::setHighQualityThumbnail(VXImageRef image, const QString& presetUuid, int32_t serial,
                                                const QString& displayProfile) {
    if (!image) return;
    uint64_t order = 0;
    {
        // Newer than anything the engine filed, so "most recent" answers it.
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& [id, preview] : mPreviews) {
            (void)id;
            order = std::max(order, preview.order);
        }
        // With previews at orders 4 and 7 and the thumbnail at 9, the new picture gets 10. The
        // block ends before setPreview is called, since that takes mLock again.
        order = std::max(order, mThumbnail.order);
    }
    setPreview(presetUuid, displayProfile, image, serial, order + 1);
    mState = kVXPreviewEntryReady;
}

bool VXPreviewSvcEntry::getLowQualityThumbnailCopy(VXImageRef* image, const QString& presetUuid,
                                                   const QString& displayProfile, int32_t* serial) const {
    if (image) *image = nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mLowQuality.find({presetUuid, displayProfile});
    if (it == mLowQuality.end() || !it->second.image) return false;
    if (image) *image = VXImageRetain(it->second.image);
    if (serial) *serial = it->second.serial;
    return true;
}

// Turns the kept pictures without a decode. The return value is kVXNoErr even if a rotation
// failed; `mustInvalidate` is what reports it, and the caller then has to have the entry made
// again because some pictures are turned and others are not. A negative `serial` leaves the
// serials as they are.
VXResult VXPreviewSvcEntry::rotate90(bool clockwise, int32_t serial, bool* mustInvalidate) {
    if (mustInvalidate) *mustInvalidate = false;
    const int32_t direction = clockwise ? kVXRotate90CW : kVXRotate90CCW;
    bool stale = false;
    // Each image is turned into a new one before it replaces the old, so a
    // failure leaves that image as it was (and the entry marked stale).
    auto turn = [&](Preview& preview) {
        if (!preview.image) return;
        VXImageRef turned = nullptr;
        if (VXImageCreateRotatedImage(preview.image, direction, &turned) != kVXNoErr || !turned) {
            stale = true;
            return;
        }
        VXImageRelease(preview.image);
        preview.image = turned;
        if (serial >= 0) preview.serial = serial;
    };
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (auto* previews : {&mPreviews, &mLowQuality})
            for (auto& [id, preview] : *previews) {
                (void)id;
                turn(preview);
            }
        // The sRGB preview and the thumbnail may be the same image, each with its own reference.
        // Since `turn` makes a new image and releases one reference, neither is turned twice.
        turn(mThumbnail);
        // The size is kept for the upright photo, so a quarter turn swaps its sides: 6000 by 4000
        // becomes 4000 by 6000. runJob compares against it when judging whether a thumbnail is
        // already the whole photo.
        if (mDocSize.isValid()) mDocSize.transpose();
    }
    if (mustInvalidate) *mustInvalidate = stale;
    return kVXNoErr;
}

// --- The engine ------------------------------------------------------------------

VXPreviewSvcEngine::VXPreviewSvcEngine(int32_t fsmClient)
    : fsmClientID(fsmClient), fastImage(std::make_unique<VXPreviewSvcFSM>(QStringLiteral("image.fast"),
                                                                          QStringLiteral("fast"), false)),
      accurateImage(std::make_unique<VXPreviewSvcFSM>(QStringLiteral("image.accurate"),
                                                      QStringLiteral("accurate"), false)),
      fastVideo(
          std::make_unique<VXPreviewSvcFSM>(QStringLiteral("video.fast"), QStringLiteral("fast"), true)),
      accurateVideo(std::make_unique<VXPreviewSvcFSM>(QStringLiteral("video.accurate"),
                                                      QStringLiteral("accurate"), true)),
      nimbrel(std::make_unique<VXPreviewSvcFSM>(QStringLiteral("Nimbrel"), QString(), false)) {}

// Each worker's function holds a shared pointer to the engine, so this cannot run while a worker
// is still inside its loop. Jobs still in the heap are deleted without calling their callbacks;
// stop is the step that reports them.
VXPreviewSvcEngine::~VXPreviewSvcEngine() {
    if (metadataTools) metadataTools->Release();
    for (VXPreviewSvcEngineJob* job : heap)
        delete job;
    for (auto& [key, entry] : entries) {
        (void)key;
        entry->Release();
    }
}

// Chooses the state machine by file suffix and quality. Any quality other than "fast" means
// accurate. The machines belong to the engine, so the pointer is not released by the caller. Null
// means that the suffix names neither a listed video type nor an image format known to the
// library.
VXPreviewSvcFSM* VXPreviewSvcEngine::stateMachine(const QString& suffix, const QString& quality) const {
    // Compared before the suffix is lower-cased, so this special name matches only in exactly this
    // spelling.
    if (suffix == QLatin1String("Nimbrel")) return nimbrel.get();
    const QString ext = suffix.toLower();
    const bool fast = quality == QLatin1String("fast");
    static const QSet<QString> videos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                         QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                         QStringLiteral("3gp"), QStringLiteral("mts")};
    if (videos.contains(ext)) return fast ? fastVideo.get() : accurateVideo.get();
    // The format lookup wants a path, so a made-up one is built: suffix "JPG" becomes "x.jpg".
    // Only the name is there to go by; no such file needs to exist.
    const QByteArray probe = QByteArray("x.") + ext.toUtf8();
    if (ext.isEmpty() || VXImageFormatGetTypeFromPath(probe.constData()) == kVXImageFormatNone)
        return nullptr;
    return fast ? fastImage.get() : accurateImage.get();
}

// Two sources are asked: the engine's own exclusion set, under the lock, and then the bad-file
// provider without it. Callers must not hold the engine's lock.
bool VXPreviewSvcEngine::isExcluded(const VXQtPath& path) const {
    IVXPreviewSvcBadFileProvider* provider = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (exclusions.contains(path.toString())) return true;
        provider = badFiles;
    }
    return provider && provider->badFiles().contains(path);
}

// The way in for requests. It returns at once with the entry, referenced for the caller, whether
// or not a picture is there yet. The request is then in one of four situations: answered from
// memory, joined to a waiting job, joined to a running job that covers it, or given a new job.
// Null comes back for a missing request, an invalid key or a stopping engine.
VXPreviewSvcEntry* VXPreviewSvcEngine::getPreviewCopy(VXPreviewSvcParams* params) {
    if (!params || !params->key().isValid()) return nullptr;
    // Cleared first and set again only when the request joins or becomes a job. After the call the
    // flag therefore tells the caller whether a job took the request.
    params->setQueuedByService(false);
    const VXExploreKey key = params->key();
    // The provider is asked outside the engine's lock (it takes its own).
    const bool excluded = !params->url().isEmpty() && isExcluded(params->url());
    std::lock_guard<std::mutex> guard(lock);
    if (stopping) return nullptr;
    VXPreviewSvcEntry*& slot = entries[key];
    if (!slot) slot = new VXPreviewSvcEntry(key);
    VXPreviewSvcEntry* entry = slot;
    {
        // Where both locks are needed, the engine's is taken first and the entry's second. Keep to
        // that order: the reverse in one place could deadlock with this one.
        std::lock_guard<std::mutex> entryGuard(entry->mLock);
        if (!params->url().isEmpty()) entry->mUrl = params->url();
        if (!params->photoGUID().isEmpty()) entry->mGuid = params->photoGUID();
    }
    if (params->clientID() > 0) entry->addClient(params->clientID());
    entry->AddRef(); // the caller's
    if (excluded) {
        ++counts.excluded;
        // An entry that is already ready keeps its state and its pictures although the file is now
        // excluded. No job is made in either case, and the error is recorded for the caller to
        // read.
        if (entry->getState() != kVXPreviewEntryReady) entry->mState = kVXPreviewEntryFailed;
        entry->mLastError = kVXErrFormatCorrupt;
        return entry;
    }
    // This call adds a reference. Each way out below either releases it or passes it to the new
    // job.
    VXPreviewSvcFSMMemento* memento = entry->mementoForFSM(params->stateMachine());
    if (params->resetFSM()) memento->reset();
    QStringList wanted = params->displayTransforms();
    // The empty name stands for sRGB, which a job makes in any case, so it is not carried as a
    // display profile to convert to.
    wanted.removeAll(QString());
    auto missing = [&] {
        // A thumbnail made for smaller cells than these (the grid zoomed
        // in) is made again, unless it is the photo's whole size already.
        const QSize box = params->highQualityThumbnailSize();
        // With a kept thumbnail of 256 and a box of 512, a 6000-pixel photo is made again. A photo
        // whose own long side is 256 is not, since a new decode could give nothing larger. When
        // the photo's size is not known yet, the thumbnail counts as too small.
        if (box.isValid() && !box.isEmpty()) {
            std::lock_guard<std::mutex> entryGuard(entry->mLock);
            if (VXImageRef kept = entry->mThumbnail.image) {
                const int32_t keptLong = std::max(VXImageGetWidth(kept), VXImageGetHeight(kept));
                const int32_t photoLong = std::max(entry->mDocSize.width(), entry->mDocSize.height());
                const int32_t wantedLong = std::max(box.width(), box.height());
                if (keptLong < wantedLong && (photoLong <= 0 || keptLong < photoLong)) return true;
            }
        }
        const QStringList profiles = wanted.isEmpty() ? QStringList{QString()} : wanted;
        for (const QString& profile : profiles) {
            int32_t serial = 0;
            // Called with a null image, so this only tests. It locks the entry itself, which is
            // why the guard above ends with its block.
            if (!entry->getPreviewCopy(nullptr, params->preset(), profile, &serial) ||
                serial < params->serial())
                return true;
        }
        return false;
    };
    // Adds the request to an existing job: the job then carries the union of the display profiles,
    // the highest serial and any wish for a fresh decode. The request gets the job's id and its
    // callback is called when that job ends. The engine's lock must be held, since a worker may be
    // reading the same fields.
    auto merge = [&](VXPreviewSvcEngineJob* job) {
        params->AddRef();
        job->joined.push_back(params);
        if (params->clientID() > 0) job->clients.insert(params->clientID());
        for (const QString& t : wanted)
            if (!job->transforms.contains(t)) job->transforms.append(t);
        job->serial = std::max(job->serial, params->serial());
        job->forceDecode = job->forceDecode || params->resetFSM();
        ++counts.jobsCollapsed;
        params->setQueuedByService(true);
        params->setJobID(job->id);
    };
    // A waiting job of the key takes the request in.
    if (auto it = waitingByKey.find(key); it != waitingByKey.end()) {
        VXPreviewSvcEngineJob* job = it->second;
        merge(job);
        // Joining can raise a job's priority but not lower it: a job at 5 joined by a request at 2
        // stays at 5, one at 8 makes it 8.
        job->basePriority = std::max(job->basePriority, params->priority());
        // A request joining a waiting job mostly leaves its rank as it was:
        // the heap is rebuilt only when the rank moved.
        const int32_t rank = rankPriorityLocked(job);
        if (rank != job->rank) {
            job->rank = rank;
            std::make_heap(heap.begin(), heap.end(), ranksBelow);
        }
        memento->Release();
        return entry;
    }
    // A job is needed if none was made since the last reset, or if the finished one left something
    // out. A failed memento meets neither condition, so merely asking again does not retry a
    // failed file; the memento has to be reset first, for instance by a request with resetFSM.
    bool needed = memento->state() == VXPreviewSvcFSMMemento::kStart ||
                  (memento->state() == VXPreviewSvcFSMMemento::kDone && missing());
    if (!needed && !memento->finalState()) {
        // A job of the key runs: a request it answers as well joins it;
        // one for a newer serial or another display profile gets its own.
        VXPreviewSvcEngineJob* runningJob = nullptr;
        // More than one job of a key can be running. The newest is compared, as it was queued with
        // the most recent wishes.
        for (auto [it, end] = runningJobs.equal_range(key); it != end; ++it)
            if (!runningJob || it->second->order > runningJob->order) runningJob = it->second;
        if (runningJob) {
            // A running job has already copied its serial, profiles and decode flag, so nothing
            // can be added to it any more. A request for serial 3 is covered by a job at serial 4;
            // one for serial 5, for a profile not in the job's list, or with a reset is not.
            bool covered = runningJob->serial >= params->serial() && !params->resetFSM();
            for (const QString& t : wanted)
                covered = covered && runningJob->transforms.contains(t);
            if (covered)
                merge(runningJob);
            else
                needed = true;
        }
    }
    if (!needed) {
        // Served from memory: a preview in use is the last to be evicted.
        {
            std::lock_guard<std::mutex> entryGuard(entry->mLock);
            if (entry->mThumbnail.image) entry->mThumbnail.order = ++previewOrder;
        }
        memento->Release();
        return entry;
    }
    auto* job = new VXPreviewSvcEngineJob;
    job->id = nextJobID++;
    if (nextJobID <= 0) nextJobID = 1;
    params->setJobID(job->id);
    job->order = nextOrder++;
    job->key = key;
    params->AddRef();
    job->params = params;
    if (params->clientID() > 0) job->clients.insert(params->clientID());
    job->transforms = wanted;
    job->serial = params->serial();
    job->basePriority = params->priority();
    job->forceDecode = params->resetFSM();
    entry->AddRef();
    // The job's own reference lets the entry outlive its removal from the map, so removeEntry,
    // reset and rekey need not wait for a worker.
    job->entry = entry;
    job->memento = memento; // takes the reference
    job->queuedNs = nowNs();
    // The key's place may have been set before this job existed, so it is looked up now;
    // reorderByKeys updates only jobs that are already waiting.
    if (auto rankIt = keyRanks.find(key); rankIt != keyRanks.end()) job->keyRank = rankIt->second;
    job->rank = rankPriorityLocked(job);
    // Set while the engine's lock is still held. The next request for the same key then sees work
    // under way instead of a fresh start.
    memento->setState(VXPreviewSvcFSMMemento::kQueued);
    entry->mState = kVXPreviewEntryProcessing;
    heap.push_back(job);
    std::push_heap(heap.begin(), heap.end(), ranksBelow);
    waitingByKey[key] = job;
    ++counts.jobsQueued;
    params->setQueuedByService(true);
    // Workers are started by the first job, not by the constructor, so an engine that is never
    // asked for anything has no threads.
    startThreadsLocked();
    wake.notify_one();
    return entry;
}

// Order of authority: a priority fixed for the client, then the client's callback, then the
// requests' own. Only the client of the job's first request is looked at. The callback runs with
// the engine's lock held, so it must not call back into the engine; doing so would deadlock.
int32_t VXPreviewSvcEngine::rankPriorityLocked(VXPreviewSvcEngineJob* job) {
    int32_t priority = job->basePriority;
    const int32_t client = job->params->clientID();
    if (auto it = clientPriorities.find(client); it != clientPriorities.end()) {
        priority = it->second;
    } else if (auto cb = clientCallbacks.find(client); cb != clientCallbacks.end() && cb->second) {
        // The callback writes into a copy, so what it stored there is dropped when it returns
        // false and the base priority stays in force.
        int32_t answer = priority;
        if (cb->second(job->params, answer)) priority = answer;
    }
    return priority;
}

// Ranks all waiting jobs again and rebuilds the heap in one pass. It is used where a client-wide
// rule changed; changes of single keys go through the cheaper path in reorderByKeys. Priority
// callbacks are asked once per waiting job here.
void VXPreviewSvcEngine::reheapLocked() {
    for (VXPreviewSvcEngineJob* job : heap) {
        auto it = keyRanks.find(job->key);
        job->keyRank = it == keyRanks.end() ? INT_MAX : it->second;
        job->rank = rankPriorityLocked(job);
    }
    std::make_heap(heap.begin(), heap.end(), ranksBelow);
}

// Does nothing once workers exist, so a thread count set later has no effect on them. Without a
// set count, the number follows the processor within 2 to 8: 16 hardware threads give 8 workers,
// and an unknown count, reported as 0, gives 2.
void VXPreviewSvcEngine::startThreadsLocked() {
    if (!threads.empty() || stopping) return;
    int32_t count = threadCount;
    if (count <= 0) count = int32_t(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    // Captured by each worker so that a thread detached by stop still has an engine to return to.
    // It requires that the engine is owned by a shared pointer.
    std::shared_ptr<VXPreviewSvcEngine> self = shared_from_this();
    // The workers the system gives; with none, the queued jobs wait for the
    // next submission to try again.
    for (int32_t i = 0; i < count; ++i) {
        std::thread t;
        if (!VXThreads::tryStart(&t, "preview decoding", [self] { self->workerLoop(); })) break;
        threads.push_back(std::move(t));
    }
}

// Takes the best waiting job whose client is neither paused nor at its limit, and moves it into
// the running tables. Null does not mean that the heap is empty, only that no job in it may start
// now.
VXPreviewSvcEngineJob* VXPreviewSvcEngine::takeNextLocked() {
    std::vector<VXPreviewSvcEngineJob*> skipped;
    VXPreviewSvcEngineJob* chosen = nullptr;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), ranksBelow);
        VXPreviewSvcEngineJob* job = heap.back();
        heap.pop_back();
        const int32_t client = job->params->clientID();
        const auto limit = clientLimits.find(client);
        // With a limit of 2 and two jobs of the client running, its third is passed over and a
        // lower-ranked job of another client may start. The client is that of the job's first
        // request, the same one finishJob uses to count down.
        const bool full =
            limit != clientLimits.end() && limit->second > 0 && runningByClient[client] >= limit->second;
        if (full || pausedClients.contains(client)) {
            skipped.push_back(job);
            continue;
        }
        chosen = job;
        break;
    }
    // The passed-over jobs go back only after the search. Pushed back inside the loop, they would
    // come to the front again and the search would not end.
    for (VXPreviewSvcEngineJob* job : skipped) {
        heap.push_back(job);
        std::push_heap(heap.begin(), heap.end(), ranksBelow);
    }
    // Leaving the waiting table and entering the running one happen under one hold of the lock, so
    // a request arriving at the same time finds the job in one of them.
    if (chosen) {
        waitingByKey.erase(chosen->key);
        runningJobs.emplace(chosen->key, chosen);
        ++runningByClient[chosen->params->clientID()];
        ++running;
    }
    return chosen;
}

// The body of each worker thread: wait, take one job, run it without the lock, repeat. It returns
// only when the engine is stopping, which is checked between jobs and not during one.
void VXPreviewSvcEngine::workerLoop() {
    for (;;) {
        VXPreviewSvcEngineJob* job = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock);
            // New jobs, a resume, a freed slot and the stop all notify; the
            // timeout only bounds a wake-up that was missed.
            wake.wait_for(guard, std::chrono::milliseconds(200),
                          [this] { return stopping || (!paused && !heap.empty()); });
            if (stopping) return;
            // Reached when the wait timed out with nothing to do. Without this test the loop would
            // go on to search an empty heap or start work during a pause.
            if (paused || heap.empty()) continue;
            job = takeNextLocked();
            if (!job) {
                // Every waiting job's client is paused or at its limit: the
                // heap stays non-empty, so waiting on it would return at once
                // and the workers would spin on the lock until the client
                // resumes. Sleep until the next notification instead.
                wake.wait_for(guard, std::chrono::milliseconds(500));
                continue;
            }
        }
        runJob(job);
    }
}

// The exchange lets exactly one caller through even if several workers fail together. A full disk
// would otherwise log a line for each thumbnail.
void VXPreviewSvcEngine::logCacheWriteFailureOnce(VXResult code) {
    if (cacheWriteLogged.exchange(true)) return;
    VXLogWithParams(kVXLogError, "PreviewSvc", code,
                    "The preview disk cache cannot be written; thumbnails are kept in memory only.\n");
}

// Zero means no limit. A lower limit takes effect at once, with no entry exempted other than those
// that have jobs.
void VXPreviewSvcEngine::setMaxBytes(uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock);
    maxBytes = bytes;
    if (maxBytes > 0 && imageBytes > maxBytes) trimLocked(nullptr);
}

// Evicts pictures until the total is a tenth below the limit, so that the next few thumbnails do
// not each cause another pass. With a limit of 1000 bytes it stops at 900 or less. It may end
// above that when the remaining entries are in use. `keep` is the entry whose job has just stored
// its result; without the exemption that picture could be dropped before it is delivered.
void VXPreviewSvcEngine::trimLocked(const VXPreviewSvcEntry* keep) {
    struct Candidate {
        int32_t priority;
        uint64_t order;
        VXPreviewSvcEntry* entry;
    };
    std::vector<Candidate> candidates;
    for (const auto& [key, entry] : entries) {
        // Entries with a waiting or running job are left out: their state and memento belong to
        // the job's progress and must not be set back underneath it.
        if (entry == keep || waitingByKey.count(key) || runningJobs.count(key)) continue;
        uint64_t order = 0;
        {
            std::lock_guard<std::mutex> entryGuard(entry->mLock);
            if (!entry->mThumbnail.image && entry->mPreviews.empty()) continue;
            order = entry->mThumbnail.order;
        }
        candidates.push_back({entry->cachePriority(), order, entry});
    }
    // Unwanted and oldest first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    // A tenth is taken off instead of multiplying by nine first, which could overflow for a very
    // large limit.
    const uint64_t target = maxBytes - maxBytes / 10;
    for (const Candidate& c : candidates) {
        if (imageBytes <= target) break;
        evictLocked(c.entry);
    }
}

// Drops an entry's pictures but keeps the entry itself, with its path, size and clients. The
// engine's lock must be held and the entry's must not, because the calls below take it.
void VXPreviewSvcEngine::evictLocked(VXPreviewSvcEntry* entry) {
    // Measured before the drop; afterwards there would be nothing left to subtract.
    const uint64_t bytes = entry->imageBytes();
    entry->dropPreviews();
    // The total is unsigned, so the amount is capped at what is there. An excess then ends at 0
    // instead of wrapping to a huge value that would start constant trimming.
    imageBytes -= std::min(bytes, imageBytes);
    ++counts.evicted;
    if (entry->getState() == kVXPreviewEntryReady) entry->mState = kVXPreviewEntryNew;
    // The next request makes a job again (which reads the disk cache).
    std::lock_guard<std::mutex> entryGuard(entry->mLock);
    for (auto& [fsm, memento] : entry->mMementos) {
        (void)fsm;
        // Only finished mementos go back to the start. A failed one stays failed, so freeing
        // memory does not cause broken files to be decoded again.
        if (memento->state() == VXPreviewSvcFSMMemento::kDone) memento->reset();
    }
}

// Frees the pictures of the given keys and returns how many entries lost some. Unknown keys, keys
// with a waiting or running job and entries without pictures are passed over and not counted.
int32_t VXPreviewSvcEngine::dropPreviews(const std::vector<VXExploreKey>& keys) {
    std::lock_guard<std::mutex> guard(lock);
    int32_t dropped = 0;
    for (const VXExploreKey& key : keys) {
        const auto it = entries.find(key);
        if (it == entries.end() || waitingByKey.count(key) || runningJobs.count(key)) continue;
        VXPreviewSvcEntry* entry = it->second;
        {
            std::lock_guard<std::mutex> entryGuard(entry->mLock);
            if (!entry->mThumbnail.image && entry->mPreviews.empty()) continue;
        }
        evictLocked(entry);
        ++dropped;
    }
    return dropped;
}

// Runs one job from start to end on a worker. The engine's lock is taken only for short copies and
// counters, never across a decode, so requests can go on being accepted. The three sources are
// tried from cheapest to dearest, and the first that fills `thumbnail` ends the search. Each way
// out goes through finishJob, which deletes the job; nothing may touch it afterwards.
void VXPreviewSvcEngine::runJob(VXPreviewSvcEngineJob* job) {
    const int64_t started = nowNs();
    VXPreviewSvcParams& params = *job->params;
    VXPreviewSvcEntry* entry = job->entry;
    const VXPreviewSvcFSM* fsm = params.stateMachine();
    const bool fast = fsm && fsm->fast();
    const QSize box = params.highQualityThumbnailSize();
    // The longer side of the requested box, or 0 when there is no usable box, which means the
    // photo at its whole size. A box of 320 by 240 gives 320. A long side of 0 also keeps the job
    // away from the disk caches.
    const int32_t longSide = box.isValid() && !box.isEmpty() ? std::max(box.width(), box.height()) : 0;
    const int32_t decodeMode = decodeModeFor(params, fast, longSide);
    int32_t serial = 0;
    QStringList transforms;
    bool forceDecode = false;
    // The compute steps of the job's request and of those that joined it.
    std::vector<VXPreviewSvcParams*> stepped;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The job's wishes are copied once, under the lock. A request may still join while the job
        // runs, but only if what is copied here already covers it.
        serial = job->serial;
        transforms = job->transforms;
        forceDecode = job->forceDecode;
        stepped.push_back(&params);
        stepped.insert(stepped.end(), job->joined.begin(), job->joined.end());
        for (VXPreviewSvcParams* p : stepped)
            p->AddRef();
    }
    VXResult stepsResult = kVXNoErr;
    for (VXPreviewSvcParams* p : stepped) {
        // A photo whose settings are being converted has no preview kept
        // with its new look yet.
        if (p->convertLrSettings()) forceDecode = true;
        // After the first step that reports an error no further steps run, yet the loop goes on so
        // that each request is looked at for a settings conversion and its extra reference is
        // given back. Only a cancellation ends the job; after another error the thumbnail is still
        // made.
        if (!stepsResult) stepsResult = p->runComputeSteps(kVXPreviewComputeBeforeSettings, nullptr);
        p->Release();
    }
    if (stepsResult == kVXErrCancelled) {
        finishJob(job, kVXErrCancelled, nullptr);
        return;
    }
    VXImageOwner thumbnail;
    VXResult err = kVXNoErr;
    // Checked before the memory and cache lookups: such a request fails at once as not supported,
    // and the log gets one line for the whole run of the engine.
    if (fsm && fsm == nimbrel.get()) {
        // Cloud-sync photos: no cloud service in this build.
        if (!nimbrelLogged.exchange(true))
            VXLogWithParams(kVXLogError, "PreviewSvc", kVXErrNotSupported,
                            "No cloud-sync previews in this build.\n");
        finishJob(job, kVXErrNotSupported, nullptr);
        return;
    }

    // 1. In memory already (a new display profile, or a join after a reset
    // of the memento): no decode.
    if (!forceDecode) {
        VXImageRef kept = nullptr;
        int32_t keptSerial = 0;
        if (entry->getHighQualityThumbnailCopy(&kept, &keptSerial)) {
            QSize photo;
            {
                std::lock_guard<std::mutex> entryGuard(entry->mLock);
                photo = entry->mDocSize;
            }
            // Large enough for the box, or the photo's whole size.
            const int32_t keptLong = std::max(VXImageGetWidth(kept), VXImageGetHeight(kept));
            // For a box with a long side of 512, a kept thumbnail of 600 will do, and so will one
            // of 300 if the photo itself measures 300 by 200. One of 300 from a larger photo does
            // not.
            const bool bigEnough = longSide <= 0 || keptLong >= longSide ||
                                   (photo.isValid() && keptLong >= std::max(photo.width(), photo.height()));
            // Ownership of the extra reference is settled here: either `thumbnail` takes it over
            // or it is released. An older serial is refused even if the size fits, because the
            // photo's look may have changed since.
            if (keptSerial >= serial && bigEnough)
                thumbnail.reset(kept);
            else
                VXImageRelease(kept);
        }
    }
    // 2. The disk caches.
    VXImageCacheCollection* caches = params.diskCacheCollection();
    const QString variant = variantFor(params, fast);
    // The disk caches are passed over for a forced decode, for whole images and after invalidate,
    // when what is stored may show the photo as it was before.
    if (!thumbnail && caches && !forceDecode && !entry->mSkipDiskCache.load() && longSide > 0) {
        job->memento->setState(VXPreviewSvcFSMMemento::kReadingCache);
        // A cached rendering counts only when it is at least as large as asked.
        auto readCached = [&](const QString& cacheVariant) {
            VXImageRef cached = nullptr;
            int32_t foundLevel = 0;
            if (caches->readCopy(kThumbnailPreviewType, longSide, cacheVariant, nullptr, &cached, &foundLevel,
                                 nullptr) != kVXNoErr ||
                !cached)
                return;
            // Asked for 512, a stored 256 is given up and the file is decoded, since enlarging it
            // would look soft; a stored 1024 is used.
            if (foundLevel < longSide) {
                VXImageRelease(cached);
                return;
            }
            thumbnail.reset(cached);
            std::lock_guard<std::mutex> guard(lock);
            ++counts.diskCacheHits;
        };
        // The decoded variant is tried first because it is the better picture. The embedded one is
        // a second choice, and only for cells.
        readCached(variant);
        if (!thumbnail && decodeMode == kVXThumbDecodeEmbeddedIfCovers)
            readCached(embeddedVariantFor(params));
    }
    // 3. Decode.
    bool decoded = false;
    bool fromEmbedded = false;
    if (!thumbnail) {
        job->memento->setState(fast ? VXPreviewSvcFSMMemento::kReadingEmbedded
                                    : VXPreviewSvcFSMMemento::kDecoding);
        VXImageOwner pixels;
        VXColorProfileOwner profile;
        VXPreviewSvcDecodeInfo info;
        err = VXPreviewSvc::decodeForKey(job->key, params.url(), longSide, decodeMode, 1, pixels.out(),
                                         profile.out(), &info);
        // Remembered past this block, because the cache variant written below depends on where the
        // pixels came from.
        fromEmbedded = info.embedded;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Counts attempts: a decode that failed is included.
            ++counts.decodes;
            if (info.embedded) ++counts.embeddedDecodes;
        }
        if (!err) {
            assertOffGuiThread();
            // An orientation of 1 to 8 in the request takes precedence over the file's, so a
            // rotation known only to the caller is respected. Any other value, such as 0, means
            // that the request has none and the file's is used.
            const int32_t orientation = params.orientation() >= 1 && params.orientation() <= 8
                                            ? params.orientation()
                                            : info.orientation;
            VXImageOwner upright;
            err = VXImageFormatOrientImage(pixels, orientation, upright.out());
            // The decoded pixels are let go before the thumbnail is made, which keeps a large
            // photo from being in memory more often than needed at the busiest moment.
            pixels.reset();
            QSize full = info.fullSize;
            // The catalog learns the photo's size and profile from its
            // pixels (a file without EXIF names neither anywhere else).
            noteDecodedPhoto(job->key, full, profile);
            // Orientations 5 to 8 include a quarter turn, so width and height change places: a
            // file of 6000 by 4000 with orientation 6 is an upright photo of 4000 by 6000. It
            // comes after noteDecodedPhoto, which is told the size as stored, and before the
            // fitting, which needs the upright one.
            if (orientation >= 5) full.transpose();
            if (!err) {
                // Without a box the image's own sides are the target.
                const int32_t w = VXImageGetWidth(upright), h = VXImageGetHeight(upright);
                const int32_t bw = longSide > 0 ? box.width() : w, bh = longSide > 0 ? box.height() : h;
                // A reduced decode (JPEG's DCT scales, the PNG and TIFF
                // downsamples) rounds its sides up, so its shape is the
                // photo's only nearly: the thumbnail takes its size from
                // the photo's own, as the whole decode's would be.
                const bool reduced =
                    !info.embedded && full.isValid() && !full.isEmpty() &&
                    (info.fileType == kVXImageFormatJPEG || info.fileType == kVXImageFormatPNG ||
                     info.fileType == kVXImageFormatTIFF);
                // A 4001 by 3000 photo decoded at an eighth arrives as 501 by 375, a ratio of
                // 1.336 instead of 1.334. Passing the photo's real sides avoids a thumbnail that
                // is one pixel off from the one an accurate decode gives. Embedded previews are
                // excluded because they are pictures of their own, not a reduction of these
                // pixels.
                err = reduced ? VXImageFormatCreateThumbnailFromScaledImage(
                                    upright, full.width(), full.height(), bw, bh, thumbnail.out())
                              : VXImageFormatCreateThumbnailFromImage(upright, bw, bh, thumbnail.out());
            }
            if (!err)
                VXPreviewSvcApplySavedSettings(params.photoGUID(), profile.get(), params.url().toString(),
                                               params.lensCorrection(), params.useMatchRef(), thumbnail);
            // The conversion is last because the settings above are rendered in the photo's own
            // profile. From here on the thumbnail is sRGB, which the cache entry and the display
            // copies below rely on.
            if (!err) err = convertInPlace(thumbnail, profile, srgbProfile());
            if (!err) {
                std::lock_guard<std::mutex> guard(entry->mLock);
                // Stored upright and only after success, for later requests to judge whether a
                // thumbnail is already the photo's full size.
                if (full.isValid() && !full.isEmpty()) entry->mDocSize = full;
            }
            decoded = !err;
        }
    }
    // 4. Into the disk caches, on this thread; a cache that cannot be
    // written leaves the thumbnail in memory.
    if (decoded && caches && longSide > 0 && (params.cacheOriginal() || params.alwaysWriteThumbnail())) {
        // The first cache in the collection that still accepts writes gets the thumbnail; the
        // others are not written. If none does, the attempt counts as a full disk. Thumbnails that
        // came from memory or from a cache do not get here, so they are not written back.
        VXImageCache* target = nullptr;
        for (int32_t i = 0; i < caches->cacheCount() && !target; ++i)
            if (VXImageCache* c = caches->cacheAt(i); c && !c->writesStopped()) target = c;
        const VXResult writeErr =
            target ? target->write(caches->diskCachePK(), kThumbnailPreviewType, longSide,
                                   fromEmbedded && !fast ? embeddedVariantFor(params) : variant, thumbnail,
                                   QString(), QStringLiteral("sRGB"))
                   : kVXErrDiskFull;
        std::lock_guard<std::mutex> guard(lock);
        if (writeErr) {
            ++counts.diskCacheWriteFailures;
        } else {
            ++counts.diskCacheWrites;
        }
        // The error goes to the log and the counters but not into `err`: the job still succeeds
        // with the picture in memory.
        if (writeErr) logCacheWriteFailureOnce(writeErr);
    }
    if (decoded) entry->mSkipDiskCache = false;
    // 5. The previews per display profile.
    VXImageRef delivered = nullptr;
    // Taken just before the entry's pictures change, so that the difference to the sum after it is
    // what this job added.
    const uint64_t bytesBefore = entry->imageBytes();
    if (!err && thumbnail) {
        uint64_t order = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            // One number for all pictures of this job. It rises across the engine and serves both
            // "most recent" lookups and eviction by age.
            order = ++previewOrder;
        }
        {
            std::lock_guard<std::mutex> guard(entry->mLock);
            // Another job of the same key with a newer serial may have finished first; its
            // thumbnail is then left in place. Equal serials are replaced, as in setPreview.
            if (!entry->mThumbnail.image || entry->mThumbnail.serial <= serial) {
                VXImageRetain(thumbnail);
                if (entry->mThumbnail.image) VXImageRelease(entry->mThumbnail.image);
                entry->mThumbnail.image = thumbnail;
                entry->mThumbnail.serial = serial;
                entry->mThumbnail.order = order;
            }
        }
        // The empty profile name files the sRGB picture. It is the same image as the thumbnail
        // with one more reference, so it costs no further memory.
        entry->setPreview(params.preset(), QString(), thumbnail, serial, order);
        delivered = thumbnail;
        for (const QString& name : transforms) {
            VXImageOwner copy;
            // Each display profile starts from a fresh copy of the sRGB thumbnail. The conversion
            // works in place, so converting the thumbnail itself would spoil the picture the entry
            // keeps and the source of the next copy.
            if (VXResult e = VXImageCreateCopy(thumbnail, copy.out())) {
                err = e;
                break;
            }
            // For a name without a usable profile the copy stays sRGB but is still filed under
            // that name. The request counts as answered, and the same name does not cause a new
            // job each time it is asked for.
            if (VXColorProfileRef display = displayProfileNamed(name))
                if (VXResult e = convertInPlace(copy, srgbProfile(), display)) {
                    err = e;
                    break;
                }
            entry->setPreview(params.preset(), name, copy, serial, order);
            // The callbacks get the copy for the first display profile in the list, or the sRGB
            // thumbnail when no profile was asked for.
            if (delivered == thumbnail.get()) delivered = copy; // kept alive by the entry
        }
    }
    const uint64_t bytesAfter = entry->imageBytes();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Added before subtracting, so the unsigned total does not dip below zero on the way. A
        // job that grows its entry from 100 to 150 raises the total by 50.
        imageBytes += bytesAfter;
        imageBytes -= std::min(bytesBefore, imageBytes);
        if (maxBytes > 0 && imageBytes > maxBytes) trimLocked(entry);
    }
    const int64_t ended = nowNs();
    entry->mLastJobMs = (ended - started) / 1000000;
    entry->mThumbNs = ended - started;
    // Counted from queuing, so it includes the wait; the two values above cover only the run.
    entry->mResponseNs = ended - job->queuedNs;
    job->ranNs = ended - started;
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts.jobsRun;
        times.jobs++;
        times.waitMsTotal += double(started - job->queuedNs) / 1e6;
        const double run = double(ended - started) / 1e6;
        times.runMsTotal += run;
        times.runMsMax = std::max(times.runMsMax, run);
    }
    finishJob(job, err, delivered);
}

// Closes a job: first the entry's state and the memento, then the listeners, then the requests'
// callbacks, and last the running tables. Because the job leaves those tables at the end, waitIdle
// returns only when the callbacks are done. It must be called without the engine's lock, and the
// job is gone when it returns. `delivered` is null for the early exits of runJob.
void VXPreviewSvcEngine::finishJob(VXPreviewSvcEngineJob* job, VXResult result, VXImageRef delivered) {
    VXPreviewSvcEntry* entry = job->entry;
    const VXQtPath path = job->params->url();
    if (result) {
        entry->mErrorTries.fetch_add(1);
        entry->mLastError = result;
        entry->mState = kVXPreviewEntryFailed;
        // The final state is set before `joined` is taken below. A later request with the same
        // memento therefore sees finished work and does not attach itself to a list nobody will
        // read again.
        job->memento->setState(VXPreviewSvcFSMMemento::kFailed);
    } else {
        entry->mErrorTries = 0;
        entry->mLastError = 0;
        entry->mState = kVXPreviewEntryReady;
        job->memento->setState(VXPreviewSvcFSMMemento::kDone);
    }
    std::vector<VXPreviewSvcParams*> joined;
    QList<IVXPreviewSvcListener*> told;
    IVXPreviewSvcBadFileProvider* provider = nullptr;
    bool stopped = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Taken out under the lock, since getPreviewCopy adds to this list. From here the
        // references belong to the local list, which gives them back after the callbacks.
        joined.swap(job->joined);
        provider = badFiles;
        stopped = stopping;
        if (!stopped) {
            told = listeners;
            // Raised in the same locked block that copies the listeners. removeListener then
            // either takes its listener off before the copy or sees the count and waits.
            if (!told.isEmpty()) ++listenerCallsInFlight;
        }
        if (result) ++counts.jobsFailed;
    }
    // A shutdown that did not wait for this job has let its owners go.
    if (!stopped) {
        // Once listed, a file is turned away by isExcluded and no further job is made for it, so
        // only failures of the file's own content may lead here.
        if (result && isDecoderFailure(result) && provider && !path.isEmpty()) provider->addBadFile(path);
        if (!told.isEmpty()) {
            // Marks this thread for the time of the calls, so that a listener removing itself from
            // within does not wait for its own call to end.
            tInsideListenerCall = true;
            for (IVXPreviewSvcListener* listener : told) {
                if (result)
                    listener->previewFailed(job->key, path, result);
                else
                    listener->previewReady(job->key, job->serial);
            }
            tInsideListenerCall = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                --listenerCallsInFlight;
            }
            listenersCalled.notify_all();
        }
        VXPreviewSvcJobResult report;
        report.result = result;
        report.url = path;
        report.key = job->key;
        report.jobID = job->id;
        report.elapsedNs = job->ranNs;
        if (!result && delivered) report.images.push_back(delivered);
        // The job's first request is reported first, then those that joined, in the order they
        // came. They share one result; only the request id and the token differ.
        std::vector<VXPreviewSvcParams*> all{job->params};
        all.insert(all.end(), joined.begin(), joined.end());
        for (VXPreviewSvcParams* p : all) {
            report.userRequestID = p->userRequestID();
            report.userToken = p->userToken();
            if (const auto& callback = p->jobDoneCallback()) callback(report);
        }
    }
    for (VXPreviewSvcParams* p : joined)
        p->Release();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Several jobs of one key can be running, so the entry is found by the job's address and
        // not erased by key, which would remove the others too.
        for (auto [it, end] = runningJobs.equal_range(job->key); it != end; ++it)
            if (it->second == job) {
                runningJobs.erase(it);
                break;
            }
        // A count of zero is removed, so the table holds only clients that have jobs running.
        if (--runningByClient[job->params->clientID()] <= 0) runningByClient.erase(job->params->clientID());
        --running;
        // Signalled under the lock and only with an empty heap, which is what waitIdle and stop
        // are waiting for.
        if (running == 0 && heap.empty()) idle.notify_all();
    }
    wake.notify_all(); // a client below its limit again
    delete job;
}

// Looks up without creating; the caller releases the entry it gets. The reference is added under
// the lock, so the entry cannot be removed and freed in between.
VXPreviewSvcEntry* VXPreviewSvcEngine::findEntry(const VXExploreKey& key) const {
    std::lock_guard<std::mutex> guard(lock);
    auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    it->second->AddRef();
    return it->second;
}

// Finds or creates an entry without queuing work. An empty path leaves a known one unchanged. The
// map and the caller hold one reference each.
VXPreviewSvcEntry* VXPreviewSvcEngine::makeEntry(const VXQtPath& path, const VXExploreKey& key) {
    if (!key.isValid()) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    VXPreviewSvcEntry*& slot = entries[key];
    if (!slot) slot = new VXPreviewSvcEntry(key);
    if (!path.isEmpty()) {
        std::lock_guard<std::mutex> entryGuard(slot->mLock);
        slot->mUrl = path;
    }
    slot->AddRef();
    return slot;
}

// Takes one waiting job out of the queue and hands it to `cancelled`, for the caller to report and
// delete after unlocking. Erasing from the middle of the vector breaks the heap order, so the
// caller must rebuild it once it has finished. The returned iterator is the next element to look
// at.
std::vector<VXPreviewSvcEngineJob*>::iterator
VXPreviewSvcEngine::unqueueLocked(std::vector<VXPreviewSvcEngineJob*>::iterator it,
                                  std::vector<VXPreviewSvcEngineJob*>* cancelled) {
    VXPreviewSvcEngineJob* job = *it;
    waitingByKey.erase(job->key);
    // Back to the start, so that the next request for the photo queues a job instead of waiting
    // for one that no longer exists.
    job->memento->reset();
    if (job->entry->getState() == kVXPreviewEntryProcessing)
        job->entry->mState = job->entry->mThumbnail.image ? kVXPreviewEntryReady : kVXPreviewEntryNew;
    cancelled->push_back(job);
    ++counts.jobsCancelled;
    return heap.erase(it);
}

// Withdraws one client from waiting jobs; jobs already running go on. An empty path or an empty
// key list does not narrow the choice, so with both empty the client leaves all its waiting jobs.
void VXPreviewSvcEngine::cancelByClient(int32_t clientID, const VXQtPath& path,
                                        const QList<VXExploreKey>& keys) {
    std::vector<VXPreviewSvcEngineJob*> cancelled;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = heap.begin(); it != heap.end();) {
            VXPreviewSvcEngineJob* job = *it;
            const bool match = job->clients.count(clientID) != 0 &&
                               (path.isEmpty() || job->params->url() == path) &&
                               (keys.isEmpty() || keys.contains(job->key));
            if (!match) {
                ++it;
                continue;
            }
            // Where other clients remain, only the client's interest is struck out. Its request
            // stays in the job and is still reported when the job ends; cancelRequests is the call
            // that takes out the request itself.
            job->clients.erase(clientID);
            if (!job->clients.empty()) {
                ++it; // other clients still want it
                continue;
            }
            it = unqueueLocked(it, &cancelled);
        }
        std::make_heap(heap.begin(), heap.end(), ranksBelow);
        // Removing the last waiting job can make the engine idle without a job ending, so the
        // waiters have to be told here too.
        if (running == 0 && heap.empty()) idle.notify_all();
    }
    reportCancelledAndDelete(cancelled);
}

// Finer than cancelByClient: it removes single requests, picked by client and request id, from the
// waiting jobs of the given keys. A job left with other requests is rebuilt around them; one left
// with none is cancelled whole. Running jobs are not touched.
void VXPreviewSvcEngine::cancelRequests(int32_t clientID, const QString& userRequestID,
                                        const QList<VXExploreKey>& keys) {
    std::vector<VXPreviewSvcEngineJob*> cancelled;
    std::vector<VXPreviewSvcParams*> withdrawn; // one reference each
    VXPreviewSvcJobResult result;
    result.cancelled = true;
    result.result = kVXErrCancelled;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const VXExploreKey& key : keys) {
            auto found = waitingByKey.find(key);
            if (found == waitingByKey.end()) continue;
            VXPreviewSvcEngineJob* job = found->second;
            std::vector<VXPreviewSvcParams*> all{job->params};
            all.insert(all.end(), job->joined.begin(), job->joined.end());
            std::vector<VXPreviewSvcParams*> kept;
            // Sorts the job's requests into the ones to withdraw and the ones to keep. The job's
            // reference moves along with each pointer, so no counts change here.
            for (VXPreviewSvcParams* p : all)
                (p->clientID() == clientID && p->userRequestID() == userRequestID ? withdrawn : kept)
                    .push_back(p);
            if (kept.size() == all.size()) continue;
            if (kept.empty()) {
                // Nobody else asked: the job goes as a whole (its callbacks
                // are the withdrawn requests').
                withdrawn.resize(withdrawn.size() - all.size());
                // All of this job's requests were just appended to `withdrawn`, and the line above
                // takes them off again: two from before plus three from this job go from five back
                // to two. reportCancelledAndDelete will call and release them, and leaving them in
                // both lists would do so twice.
                auto at = std::find(heap.begin(), heap.end(), job);
                if (at != heap.end()) unqueueLocked(at, &cancelled);
                continue;
            }
            // The first request left takes the leading role, so its client now decides limits and
            // priority. The display profiles and the serial gathered so far stay as they are.
            job->params = kept.front();
            job->joined.assign(kept.begin() + 1, kept.end());
            job->clients.clear();
            // Started from the lowest value and raised by the requests that are left. Withdrawing
            // the most urgent one thus lowers the job: with 9 gone and 2 and 4 left, it becomes 4.
            job->basePriority = INT_MIN;
            for (VXPreviewSvcParams* p : kept) {
                if (p->clientID() > 0) job->clients.insert(p->clientID());
                job->basePriority = std::max(job->basePriority, p->priority());
            }
            job->rank = rankPriorityLocked(job);
        }
        std::make_heap(heap.begin(), heap.end(), ranksBelow);
        if (running == 0 && heap.empty()) idle.notify_all();
    }
    reportCancelledAndDelete(cancelled);
    // Runs without the lock, as callbacks may enter the engine. The release gives back the
    // reference that used to belong to the job.
    for (VXPreviewSvcParams* p : withdrawn) {
        result.url = p->url();
        result.key = p->key();
        result.jobID = p->jobID();
        result.userRequestID = p->userRequestID();
        result.userToken = p->userToken();
        if (const auto& callback = p->jobDoneCallback()) callback(result);
        p->Release();
    }
}

// Cancels waiting work for a key whoever asked for it, and reports it to all its requests. A
// running job of the key is left to finish.
void VXPreviewSvcEngine::cancelByKey(const VXExploreKey& key) {
    std::vector<VXPreviewSvcEngineJob*> cancelled;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = heap.begin(); it != heap.end();) {
            VXPreviewSvcEngineJob* job = *it;
            if (job->key != key) {
                ++it;
                continue;
            }
            it = unqueueLocked(it, &cancelled);
        }
        std::make_heap(heap.begin(), heap.end(), ranksBelow);
        if (running == 0 && heap.empty()) idle.notify_all();
    }
    reportCancelledAndDelete(cancelled);
}

int32_t VXPreviewSvcEngine::jobCountForKey(const VXExploreKey& key) const {
    std::lock_guard<std::mutex> guard(lock);
    int32_t count = waitingByKey.count(key) ? 1 : 0;
    count += int32_t(runningJobs.count(key));
    return count;
}

// A heap has only its first element in a known place, so a copy is fully sorted and the heap
// itself is left alone. The arguments of ranksBelow are swapped to put the next job first. Paused
// clients and limits are not considered, so the real order can differ.
std::vector<VXExploreKey> VXPreviewSvcEngine::waitingKeysInRunOrder() const {
    std::vector<VXPreviewSvcEngineJob*> jobs;
    {
        std::lock_guard<std::mutex> guard(lock);
        jobs = heap;
        std::sort(
            jobs.begin(), jobs.end(),
            [](const VXPreviewSvcEngineJob* a, const VXPreviewSvcEngineJob* b) { return ranksBelow(b, a); });
        std::vector<VXExploreKey> keys;
        keys.reserve(jobs.size());
        for (const VXPreviewSvcEngineJob* job : jobs)
            keys.push_back(job->key);
        return keys;
    }
}

// Counts waiting and running jobs in which the client still has an interest, including those it
// merely joined.
int32_t VXPreviewSvcEngine::jobCountForClient(int32_t clientID) const {
    std::lock_guard<std::mutex> guard(lock);
    int32_t count = 0;
    for (const VXPreviewSvcEngineJob* job : heap)
        if (job->clients.count(clientID)) ++count;
    for (const auto& [key, job] : runningJobs) {
        (void)key;
        if (job->clients.count(clientID)) ++count;
    }
    return count;
}

int32_t VXPreviewSvcEngine::queuedCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return int32_t(heap.size());
}

int32_t VXPreviewSvcEngine::memoryCount() const {
    std::lock_guard<std::mutex> guard(lock);
    int32_t count = 0;
    for (const auto& [key, entry] : entries) {
        (void)key;
        if (entry->getHighQualityThumbnailCopy(nullptr, nullptr)) ++count;
    }
    return count;
}

int32_t VXPreviewSvcEngine::entryCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return int32_t(entries.size());
}

// Makes the next request create a job again while the pictures stay in memory. That job can
// therefore still be answered from the kept thumbnail without a decode, unlike after invalidate.
void VXPreviewSvcEngine::resetFSM(const VXExploreKey& key) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = entries.find(key);
    if (it == entries.end()) return;
    std::lock_guard<std::mutex> entryGuard(it->second->mLock);
    for (auto& [fsm, memento] : it->second->mMementos) {
        (void)fsm;
        // A queued or running job finishes what it started.
        if (memento->finalState()) memento->reset();
    }
}

// For a photo that changed: drops its pictures, forgets its errors and makes the next job decode
// the file. Nothing is queued here; the new picture is made when someone asks for it.
void VXPreviewSvcEngine::invalidate(const VXExploreKey& key) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = entries.find(key);
    if (it == entries.end()) return;
    VXPreviewSvcEntry* entry = it->second;
    // The total is corrected before the pictures go, because the entry's own sum is zero
    // afterwards.
    imageBytes -= std::min(entry->imageBytes(), imageBytes);
    entry->dropPreviews();
    // Without this, the next job would bring the old look back from disk. runJob clears the flag
    // after a successful decode.
    entry->mSkipDiskCache = true;
    entry->mErrorTries = 0;
    entry->mLastError = 0;
    // While a job is under way the state is left to it; finishJob sets the next one.
    if (entry->getState() != kVXPreviewEntryProcessing) entry->mState = kVXPreviewEntryNew;
    // Taken only now, since imageBytes and dropPreviews above lock the entry themselves.
    std::lock_guard<std::mutex> entryGuard(entry->mLock);
    for (auto& [fsm, memento] : entry->mMementos) {
        (void)fsm;
        if (memento->finalState()) memento->reset();
    }
}

// Forgets a photo entirely. The waiting job goes first, and outside the lock, because cancelByKey
// takes the lock and runs callbacks. A job already running finishes into the detached entry, which
// is freed when the last reference is gone.
void VXPreviewSvcEngine::removeEntry(const VXExploreKey& key) {
    cancelByKey(key);
    VXPreviewSvcEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = entries.find(key);
        if (it == entries.end()) return;
        entry = it->second;
        entries.erase(it);
        imageBytes -= std::min(entry->imageBytes(), imageBytes);
    }
    // Running jobs hold their own reference.
    entry->Release();
}

// Moves what is known about a photo to another key without a new decode: the entry with its
// pictures, the waiting job and the place in the run order. An invalid key or two equal ones
// change nothing. A running job keeps the old key, under which finishJob finds and reports it.
void VXPreviewSvcEngine::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    if (!oldKey.isValid() || !newKey.isValid() || oldKey == newKey) return;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = entries.find(oldKey); it != entries.end()) {
        VXPreviewSvcEntry* entry = it->second;
        entries.erase(it);
        // An entry already filed under the new key loses its place in the map, so the map's
        // reference to it is given back.
        if (auto old = entries.find(newKey); old != entries.end()) old->second->Release();
        entries[newKey] = entry;
        std::lock_guard<std::mutex> entryGuard(entry->mLock);
        entry->mKey = newKey;
    }
    if (auto it = waitingByKey.find(oldKey); it != waitingByKey.end()) {
        VXPreviewSvcEngineJob* job = it->second;
        waitingByKey.erase(it);
        job->key = newKey;
        job->params->setKey(newKey);
        waitingByKey[newKey] = job;
    }
    if (auto it = keyRanks.find(oldKey); it != keyRanks.end()) {
        keyRanks[newKey] = it->second;
        keyRanks.erase(it);
    }
}

// Empties the engine for further use; unlike stop, it leaves the workers alive and waits for
// nothing. Queue and entries are swapped into locals under the lock, and the callbacks and
// releases follow outside it.
void VXPreviewSvcEngine::reset() {
    std::vector<VXPreviewSvcEngineJob*> cancelled;
    std::map<VXExploreKey, VXPreviewSvcEntry*> dropped;
    {
        std::lock_guard<std::mutex> guard(lock);
        cancelled.swap(heap);
        waitingByKey.clear();
        counts.jobsCancelled += int64_t(cancelled.size());
        // Entries of running jobs stay until the jobs end (they hold them).
        dropped.swap(entries);
        keyRanks.clear();
        imageBytes = 0;
        // The heap has just been emptied, so no running job is all it takes to be idle.
        if (running == 0) idle.notify_all();
    }
    reportCancelledAndDelete(cancelled);
    for (auto& [key, entry] : dropped) {
        (void)key;
        entry->Release();
    }
}

// An empty function removes the client's callback. Its answers are taken when a job is queued or
// joined and whenever the waiting jobs are ranked again, not at the moment a worker picks a job.
void VXPreviewSvcEngine::setPriorityCallback(int32_t clientID, VXPreviewSvc::PriorityCallback callback) {
    std::lock_guard<std::mutex> guard(lock);
    if (callback)
        clientCallbacks[clientID] = std::move(callback);
    else
        clientCallbacks.erase(clientID);
    reheapLocked();
}

// A fixed priority overrides both the client's callback and the priorities in its requests, for
// jobs already waiting as well as later ones.
void VXPreviewSvcEngine::setClientPriority(int32_t clientID, int32_t priority) {
    std::lock_guard<std::mutex> guard(lock);
    clientPriorities[clientID] = priority;
    reheapLocked();
}

void VXPreviewSvcEngine::reorderByKeys(const QList<VXExploreKey>& keys) {
    std::map<VXExploreKey, int32_t> ranks;
    // A key listed twice keeps its earlier place, because emplace does not overwrite: A, B, A
    // gives A place 0 and B place 1.
    for (int32_t i = 0; i < keys.size(); ++i)
        ranks.emplace(keys[i], i); // the first place counts
    std::lock_guard<std::mutex> guard(lock);
    // The grid tells its visible keys ten times a second, mostly the same
    // ones, while thousands of a folder's thumbnails wait: only the jobs of
    // keys whose place changed are ranked again (the other jobs' ranks do
    // not depend on the keys' places), and the heap is rebuilt only when
    // one did.
    if (ranks == keyRanks) return;
    bool changed = false;
    // Changes the place of a waiting job and notes that the heap order may be broken. A key
    // without a waiting job needs nothing here, since a later job reads its place from keyRanks.
    auto rankAgain = [&](const VXExploreKey& key, int32_t place) {
        const auto it = waitingByKey.find(key);
        if (it == waitingByKey.end() || it->second->keyRank == place) return;
        it->second->keyRank = place;
        changed = true;
    };
    // Keys that dropped out of the list go behind the listed ones of equal rank.
    for (const auto& [key, place] : keyRanks)
        if (!ranks.count(key)) rankAgain(key, INT_MAX);
    for (const auto& [key, place] : ranks)
        rankAgain(key, place);
    // Swapped only after the loop over the old places, which still needs them.
    keyRanks.swap(ranks);
    if (changed) std::make_heap(heap.begin(), heap.end(), ranksBelow);
}

// For callers whose priority callback would now answer differently; the engine has no way to
// notice that by itself.
void VXPreviewSvcEngine::rerank() {
    std::lock_guard<std::mutex> guard(lock);
    reheapLocked();
}

// A limit of zero or less removes it. Lowering it stops no running job, it only holds back new
// ones. The wake-up matters when a limit is raised or removed, as workers may be asleep with
// nothing they were allowed to take.
void VXPreviewSvcEngine::setClientThreadLimit(int32_t clientID, int32_t limit) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (limit > 0)
            clientLimits[clientID] = limit;
        else
            clientLimits.erase(clientID);
    }
    wake.notify_all();
}

// Only noted here: it counts if set before the first job starts the workers. Zero or less leaves
// the choice to the processor's thread count.
void VXPreviewSvcEngine::setThreads(int32_t count) {
    std::lock_guard<std::mutex> guard(lock);
    threadCount = count;
}

// Holds back new jobs while the running ones finish. Requests are still accepted and queued during
// the pause.
void VXPreviewSvcEngine::setPaused(bool value) {
    {
        std::lock_guard<std::mutex> guard(lock);
        paused = value;
    }
    wake.notify_all();
}

// Jobs of a paused client stay in the heap and keep their places; takeNextLocked passes over them,
// so other clients' jobs still run.
void VXPreviewSvcEngine::setClientPaused(int32_t clientID, bool value) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (value)
            pausedClients.insert(clientID);
        else
            pausedClients.remove(clientID);
    }
    wake.notify_all();
}

// Null and a listener already present are ignored, so one listener is not told twice. The engine
// does not own it: it must be removed before it is destroyed.
void VXPreviewSvcEngine::addListener(IVXPreviewSvcListener* listener) {
    std::lock_guard<std::mutex> guard(lock);
    if (listener && !listeners.contains(listener)) listeners.append(listener);
}

// Passes on the report of a job done elsewhere. It follows the same steps as finishJob: copy and
// count under the lock, call without it, count down and wake whoever waits in removeListener.
void VXPreviewSvcEngine::notifyJobDone(const VXPreviewSvcInfo& info) {
    QList<IVXPreviewSvcListener*> told;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping || listeners.isEmpty()) return;
        told = listeners;
        ++listenerCallsInFlight;
    }
    tInsideListenerCall = true;
    for (IVXPreviewSvcListener* listener : told)
        listener->jobDone(info);
    tInsideListenerCall = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        --listenerCallsInFlight;
    }
    listenersCalled.notify_all();
}

// When this returns on a thread that is not inside a listener call, the engine no longer uses the
// listener and it may be destroyed. Since it can wait, the caller must not hold a lock that a
// listener needs to finish its call.
void VXPreviewSvcEngine::removeListener(IVXPreviewSvcListener* listener) {
    std::unique_lock<std::mutex> guard(lock);
    listeners.removeAll(listener);
    // Calls already under way may still reach it: wait for them, unless
    // this thread is one of them (a listener removing itself from inside
    // its own call).
    if (!tInsideListenerCall) listenersCalled.wait(guard, [this] { return listenerCallsInFlight == 0; });
}

// No reference is taken, so the provider has to outlive its use by the engine or be replaced with
// null first.
void VXPreviewSvcEngine::setBadFiles(IVXPreviewSvcBadFileProvider* provider) {
    std::lock_guard<std::mutex> guard(lock);
    badFiles = provider;
}

// The new object gets its reference before the old one loses it, so setting the same object again
// cannot free it. The release happens outside the lock, where a destructor may run freely.
void VXPreviewSvcEngine::setMetadataTools(IPreviewSvcMetadataTools* tools) {
    if (tools) tools->AddRef();
    IPreviewSvcMetadataTools* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        old = metadataTools;
        metadataTools = tools;
    }
    if (old) old->Release();
}

// Called by a worker after a decode, with the size as the file stores it, not turned upright. The
// reference taken under the lock keeps the tools alive through the update even if setMetadataTools
// replaces them meanwhile. Without tools or with an invalid key it does nothing, and its outcome
// does not affect the job.
void VXPreviewSvcEngine::noteDecodedPhoto(const VXExploreKey& key, const QSize& fullSize,
                                          VXColorProfileRef profile) {
    if (!key.isValid()) return;
    IPreviewSvcMetadataTools* tools = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        tools = metadataTools;
        if (tools) tools->AddRef();
    }
    if (!tools) return;
    // What the pixels themselves say: their size as the file stores them
    // and the standard code of their profile; a profile of the photo's own
    // goes by its name.
    VXMetaDataOwner facts;
    if (VXMetaDataCreate(facts.out()) == kVXNoErr && facts) {
        // Size and colour space are set only when they are known, so a gap in what the decoder
        // found is not passed on as a fact.
        if (fullSize.isValid() && !fullSize.isEmpty())
            VXMetaDataSetDimensions(facts, fullSize.width(), fullSize.height());
        if (profile && VXColorProfileIsValid(profile))
            VXMetaDataSetColorSpace(facts, VXColorProfileGetStandard(profile));
        bool orientationChanged = false;
        int32_t orientation = 0;
        // Failures were logged where they arose; the preview stands.
        tools->updateMetadataFromImage(key, kPixelsSourceKind, facts, profile, QString(), &orientationChanged,
                                       &orientation);
    }
    tools->Release();
}

// Replaces the whole list. Paths are compared as text, in the form toString gives. Pictures
// already made stay; the list only keeps new jobs from being made for these paths.
void VXPreviewSvcEngine::setExclusions(const QList<VXQtPath>& paths) {
    std::lock_guard<std::mutex> guard(lock);
    exclusions.clear();
    for (const VXQtPath& p : paths)
        exclusions.insert(p.toString());
}

void VXPreviewSvcEngine::addExclusion(const VXQtPath& path) {
    std::lock_guard<std::mutex> guard(lock);
    exclusions.insert(path.toString());
}

void VXPreviewSvcEngine::removeExclusion(const VXQtPath& path) {
    std::lock_guard<std::mutex> guard(lock);
    exclusions.remove(path.toString());
}

VXPreviewSvcCounts VXPreviewSvcEngine::countsCopy() const {
    std::lock_guard<std::mutex> guard(lock);
    return counts;
}

VXPreviewSvcJobTimes VXPreviewSvcEngine::timesCopy() const {
    std::lock_guard<std::mutex> guard(lock);
    return times;
}

// Returns false if the time ran out. A paused engine counts as idle as soon as nothing runs, even
// with jobs in the heap; waiting for those would last until the timeout.
bool VXPreviewSvcEngine::waitIdle(int32_t timeoutMs) {
    std::unique_lock<std::mutex> guard(lock);
    return idle.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                         [this] { return running == 0 && (heap.empty() || paused); });
}

// Ends the engine for good. Waiting jobs are cancelled and reported, running ones get a limited
// time to finish. Their results are not reported, because finishJob sees the stop and skips
// listeners and callbacks. A second call returns at once and does not wait for the first.
void VXPreviewSvcEngine::stop() {
    std::vector<VXPreviewSvcEngineJob*> cancelled;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping) return;
        stopping = true;
        cancelled.swap(heap);
        waitingByKey.clear();
        counts.jobsCancelled += int64_t(cancelled.size());
        // Moved out so that the threads can be joined without the lock, which they need in order
        // to notice the stop.
        workers.swap(threads);
    }
    wake.notify_all();
    reportCancelledAndDelete(cancelled);
    bool finished = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waits for the jobs and not for the threads, because a thread can only be joined without
        // a time limit. Once no job runs, the joins below are short: the workers find the stop
        // flag and return.
        finished = idle.wait_for(guard, std::chrono::milliseconds(shutdownBoundMs.load()),
                                 [this] { return running == 0; });
    }
    for (std::thread& t : workers) {
        if (!t.joinable()) continue;
        // A decode that does not end within the bound is left to end on its
        // own; its thread keeps the engine alive and drops its result.
        if (finished)
            t.join();
        else
            t.detach();
    }
    if (!finished)
        VXLogWithParams(kVXLogError, "PreviewSvc", kVXErrCancelled,
                        "Shutdown left a preview decode running after %d ms.\n", shutdownBoundMs.load());
}

// --- The decode hook ---------------------------------------------------------------

VXResult VXPreviewSvc::decodeForKey(const VXExploreKey& key, const VXQtPath& path, int32_t minLongSide,
                                    int32_t mode, int32_t threads, VXImage** outImage,
                                    VXColorProfile** outProfile, VXPreviewSvcDecodeInfo* info) {
    (void)key;
    // Both results are cleared before anything can fail, so a caller sees null after each early
    // return.
    if (outImage) *outImage = nullptr;
    if (outProfile) *outProfile = nullptr;
    if (!outImage || !outProfile) return VX_LOG_EVENT(kVXErrNullObject);
    assertOffGuiThread();
    std::function<void(const VXQtPath&)> hook;
    {
        std::lock_guard<std::mutex> guard(sHookLock);
        // Copied under the lock and called without it. A hook that blocks, or that replaces
        // itself, does not hold up the other workers or lock itself out.
        hook = sDecodeHook;
    }
    if (hook) hook(path);
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const QByteArray file = QFile::encodeName(path.toString());
    // Named in the decode table for the time of the decode: should the
    // decoder crash the process, the next start skips this file.
    VXDocInProgressScope inProgress(file.constData());
    VXImageFormatThumbInfo found;
    const VXResult err = VXImageFormatDecodeForThumbnail(file.constData(), minLongSide, mode, threads,
                                                         outImage, outProfile, &found);
    // Filled in whether or not the decode succeeded, so the caller must check the result before
    // relying on the size. The size is the photo's own and not that of the reduced pixels
    // returned.
    if (info) {
        info->fileType = found.type;
        info->fullSize = QSize(found.fullWidth, found.fullHeight);
        info->orientation = found.orientation;
        info->embedded = found.embedded;
    }
    return err;
}

// An empty function removes the hook. A decode that has already copied the old one may still call
// it after this returns.
void VXPreviewSvc::setDecodeHookForTesting(std::function<void(const VXQtPath&)> hook) {
    std::lock_guard<std::mutex> guard(sHookLock);
    sDecodeHook = std::move(hook);
}
