/*
 * Converts preview images from their own colour profile to the display's, either directly on the
 * calling thread or as a queued job. A queued job works on its own image, hands the result to the
 * browser cache for resizing and then calls the completion, both on the pool's thread. One pool
 * and one pending counter serve all callers in the process.
 */
#include "vx/widgets/browser/TessolColorTransformThread.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRunnable>
#include <QThread>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/browser/TessolBrowserCache.h"

namespace {

// Jobs asked for and not yet finished, whether waiting or running.
std::atomic<int32_t> gPending{0};

// The pool is created on first use and never deleted, so static destruction at exit does not tear
// it down under a running job.
VXQtThreads::Pool& pool() {
    // One thread: conversions of one key arrive in the order they were asked.
    static VXQtThreads::Pool* p = [] {
        auto* tp = new VXQtThreads::Pool("the browse colour conversions", 1);
        tp->setMaxThreadCount(1);
        tp->setExpiryTimeout(2000);
        return tp;
    }();
    return *p;
}

// A profile file, a profile name, or sRGB for an empty text.
VXResult openProfile(const QString& profile, VXColorProfileRef* out) {
    // The order of the tests matters: a path whose file does not exist falls through and is looked
    // up as a profile name.
    if (profile.isEmpty()) return VXColorProfileCreateStandard(kVXColorProfileSRGB, out);
    if (QFileInfo(profile).isFile())
        return VXColorProfileCreateFromDisk(QFile::encodeName(profile).constData(), out);
    return VXColorProfileCreateWithName(profile.toUtf8().constData(), out);
}

// Holds a reference on the cache from construction to destruction, so the cache outlives a waiting
// job. No reference is taken on the render context: the pointer is just passed along.
class TransformJob : public QRunnable {
public:
    TransformJob(const VXExploreKey& key, const QImage& image, int32_t serial, const QString& colorProfile,
                 const QString& displayProfile, TessolBrowserCache* cache, const QSize& size,
                 TessolBrowserRenderContext* renderContext, TessolColorTransformThread::Completion completion)
        : mKey(key), mImage(image), mSerial(serial), mColorProfile(colorProfile),
          mDisplayProfile(displayProfile), mCache(cache), mSize(size), mRenderContext(renderContext),
          mCompletion(std::move(completion)) {
        if (mCache) mCache->AddRef();
    }
    ~TransformJob() override {
        if (mCache) mCache->Release();
    }
    void run() override {
        QImage image = mImage;
        // The result is not checked, since a failed conversion leaves the image as it was. The
        // preview is then delivered in its unconverted colours instead of not at all.
        TessolColorTransformThread::transformImage(&image, mColorProfile, mDisplayProfile);
        if (mCache) mCache->queuePreviewForResize(mKey, image, mSize, mSerial, QString(), mRenderContext);
        if (mCompletion) mCompletion(mKey, mSerial, mRenderContext);
        // Counted down last, so a completion that asks pendingCount() still finds its own job
        // included.
        gPending.fetch_sub(1);
    }

private:
    VXExploreKey mKey;
    QImage mImage;
    int32_t mSerial;
    QString mColorProfile, mDisplayProfile;
    TessolBrowserCache* mCache;
    QSize mSize;
    TessolBrowserRenderContext* mRenderContext;
    TessolColorTransformThread::Completion mCompletion;
};

} // namespace

// Writes to the image as its last step, so on an error the caller keeps the original pixels. A
// successful return does not promise a format: when the profiles match, the image stays in the one
// it came in.
VXResult TessolColorTransformThread::transformImage(QImage* image, const QString& colorProfile,
                                                    const QString& displayProfile) {
    if (!image || image->isNull()) return kVXErrBadArgument;
    if (colorProfile == displayProfile) return kVXNoErr;
    VXColorProfileOwner src, dst;
    VXResult r = openProfile(colorProfile, src.out());
    if (r == kVXNoErr) r = openProfile(displayProfile, dst.out());
    if (r != kVXNoErr) {
        VXLogWithParams(kVXLogError, "TessolColorTransformThread", r,
                        "The colour profile \"%s\" or \"%s\" cannot be read; the colours stay as they are.",
                        qPrintable(colorProfile), qPrintable(displayProfile));
        return r;
    }
    // Catches different texts that lead to equal profiles, such as an empty text and the path of
    // an sRGB file.
    if (VXColorProfileEqual(src.get(), dst.get())) return kVXNoErr;
    QImage rgba = image->convertToFormat(QImage::Format_RGBA8888);
    VXImageOwner vx;
    // The VX image is laid over the pixels of rgba without a buffer of its own, so the conversion
    // below, with the same source and target, changes rgba in place.
    r = VXImageCreateMemory(VXRectMake(0, 0, rgba.width(), rgba.height()), 8, 4, kVXColorSpaceRGB, 1,
                            rgba.bits(), size_t(rgba.bytesPerLine()), vx.out());
    if (r == kVXNoErr)
        r = VXColorProfileConvertProfile(src.get(), dst.get(), vx.get(), vx.get(),
                                         VXRectMake(0, 0, rgba.width(), rgba.height()),
                                         kVXColorProfileIntentPerceptual);
    if (r != kVXNoErr) {
        VX_LOG_EVENT(r);
        return r;
    }
    // Lets go of the wrapper before rgba's pixels are used again.
    vx.reset();
    *image = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return kVXNoErr;
}

void TessolColorTransformThread::transformAsync(const VXExploreKey& key, const QImage& image, int32_t serial,
                                                const QString& colorProfile, const QString& displayProfile,
                                                TessolBrowserCache* cache, const QSize& size,
                                                TessolBrowserRenderContext* renderContext,
                                                Completion completion) {
    // Counted before the start: a quick job could otherwise finish first and take the counter to
    // -1.
    gPending.fetch_add(1);
    pool().start(new TransformJob(key, image, serial, colorProfile, displayProfile, cache, size,
                                  renderContext, std::move(completion)));
}

// Waits for the shared pool, and so for the jobs of all callers.
bool TessolColorTransformThread::waitForIdle(int32_t msecs) {
    return pool().waitForDone(msecs);
}

int32_t TessolColorTransformThread::pendingCount() {
    return gPending.load();
}
