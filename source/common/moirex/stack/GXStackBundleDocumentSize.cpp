#include "GXStackBundleDocumentSize.h"

#include <QMetaObject>
#include <cmath>

#include "GXFilterDocumentSize.h"
#include "GXModel.h"
#include "GXStackCtrlr.h"
#include "GXTileTracker.h"
#include "LayerUndoImage.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/moduleframework/KMFDoc.h"

namespace {

bool equalToOne(double v) {
    return VXFloatsEqual(v, 1.0);
}

// A core image over a level, named for diagnostics (one reference).
VXCoreImage* wrapLevel(VXImageRef level, const char* name) {
    VXCoreImage* image = VXCoreImage::imageFromVXImage(level);
    if (image) image->setName(name);
    return image;
}

} // namespace

GXStackBundleDocumentSize::GXStackBundleDocumentSize() : mDataSource(new MXCustomDataSource()) {}

GXStackBundleDocumentSize::~GXStackBundleDocumentSize() {
    // The job holds back pointers to the manager, the data source and the
    // tracker: it is stopped and joined before any of them goes.
    mResizeMgr.reset();
    mMipMap.clear();
    if (mModel) mModel->Release();
    if (mAction) mAction->Release();
    if (mDataSource) mDataSource->Release();
}

void GXStackBundleDocumentSize::setup(GXStackCtrlr* stackCtrlr, GXModel* model, MXAction* action,
                                      const QString& renderID, QObject* controller) {
    mController = controller;
    mRenderID = renderID;
    if (!model || !action) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    model->AddRef();
    if (mModel) mModel->Release();
    mModel = model;
    action->AddRef();
    if (mAction) mAction->Release();
    mAction = action;
    if (!stackCtrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mStackCtrlr = stackCtrlr;
    mDocument = stackCtrlr->document();
    mHost = stackCtrlr->host();
    if (!mResizeMgr) mResizeMgr = std::make_unique<GXResizeMgr>(static_cast<GXResizeJobClient*>(this));
    mResizeMgr->start();
    mBaseImage.reset(
        VXImageRetain(stackCtrlr->chromaPixels() ? stackCtrlr->chromaPixels() : stackCtrlr->base100Image()));
    if (mBaseImage) updateImage100(mBaseImage.get());
}

bool GXStackBundleDocumentSize::jobRunning() const {
    return mResizeMgr && mResizeMgr->runningCount() > 0;
}

VXImageRef GXStackBundleDocumentSize::copyLevel(float magnification) const {
    return mMipMap.copyImageForScale(magnification);
}

void GXStackBundleDocumentSize::invoke(const char* method) {
    // Queued: the redraw runs on the controller's (GUI) thread whichever
    // thread asks; a controller already gone is skipped.
    if (QObject* controller = mController.data())
        QMetaObject::invokeMethod(controller, method, Qt::QueuedConnection);
}

void GXStackBundleDocumentSize::requestInvalidateQueued() {
    invoke("invalidateDSBundleQueued");
    invoke("requestNewDrawQueued");
}

void GXStackBundleDocumentSize::requestImageUpdateQueued() {
    invoke("dsImageNeedsUpdateQueued");
}

void GXStackBundleDocumentSize::invalidateFromHere() {
    invalidate(2, 2);
    // The later bundles of the group take this bundle's image as input; a
    // refined level is the same image with new pixels, so their cached
    // outputs must go too.
    if (VXCoreStackGroup* g = group()) {
        for (int32_t i = g->indexOfNode(this) + 1; i > 0 && i < g->bundleCount(); ++i)
            g->bundleAtIndex(i)->invalidate(2, 2);
    }
}

void GXStackBundleDocumentSize::invalidateAndRequestDraw() {
    invalidateFromHere();
    invoke("requestNewDrawQueued");
}

void GXStackBundleDocumentSize::imageNeedsUpdate() {
    if (mStackCtrlr && mStackCtrlr->isClosing()) return;
    invalidateFromHere();
}

void GXStackBundleDocumentSize::waitForJob() {
    // Without mMutex: the job takes it to put its last tile in place.
    if (mResizeMgr) mResizeMgr->cancelAndWait();
}

void GXStackBundleDocumentSize::invalidateAll() {
    waitForJob();
    invalidateFromHere();
    std::lock_guard<std::mutex> lock(mMutex);
    mMipMap.clear();
    if (mStackCtrlr && mStackCtrlr->tileTracker()) mStackCtrlr->tileTracker()->clear();
}

void GXStackBundleDocumentSize::jobDidFinish() {
    std::lock_guard<std::mutex> lock(mMutex);
    // A request may already have queued the next job (the manager counts it
    // as running); only an idle manager forgets the job's region.
    if (!jobRunning()) mJobRect = MXRectF{};
}

VXResult GXStackBundleDocumentSize::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                       VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXResult err = kVXNoErr;
    if (mStackCtrlr && !mStackCtrlr->isClosing() && mModel && mDataSource) {
        std::lock_guard<std::mutex> lock(mMutex);
        err = mProgressive ? progressiveImage(params, outImage) : oneShotImage(params, outImage);
    }
    if (!*outImage) *outImage = VXCoreRetain(input);
    return err;
}

VXResult GXStackBundleDocumentSize::progressiveImage(const VXCoreStackCreateImageParams& params,
                                                     VXCoreImage** outImage) {
    const float factor = params.completeScaleFactor();
    const float scale = params.scale();
    const bool ownRender = params.renderID() == mRenderID;
    const int32_t blitMode = ownRender ? kVXBlitSmooth : kVXBlitNearest;
    const double sx = double(scale) * mDataSource->scaleX(), sy = double(scale) * mDataSource->scaleY();
    const MXScene scene = mModel->scene();
    const int32_t left = int32_t(float(scene.scaleX * scene.left) + 0.5f);
    const int32_t right = int32_t(float((scene.left + scene.width) * scene.scaleX) + 0.5f);
    const int32_t top = int32_t(float(scene.scaleY * scene.top) + 0.5f);
    const int32_t bottom = int32_t(float((scene.top + scene.height) * scene.scaleY) + 0.5f);
    const double W = right - left, H = bottom - top;
    const VXRect b = VXImageGetBounds(mImage100.get());
    const MXRectF whole{double(b.x), double(b.y), W * factor, H * factor};
    // A bundle that rendered one-shot before it became progressive makes
    // its preview levels now.
    if (VXResult err = makePreviewLevels()) return err;

    if (equalToOne(sx) && equalToOne(sy)) {
        // The view shows the result one to one with the photo: the photo
        // itself is that image (a level at this magnification, when one was
        // kept, has the same pixels).
        VXImageRef level = mMipMap.imageForScale(factor);
        if (!level || !VXRectEqual(VXImageGetBounds(level), mxRectFToRect(whole))) level = mImage100.get();
        *outImage = wrapLevel(level, "GXStackBundleDocumentSize::createFiltersImage_4");
        return kVXNoErr;
    }
    mMipMap.cacheImage(mHalfImage.get(), factor, whole, blitMode);
    GXTileTracker* tracker = mStackCtrlr->tileTracker();
    // The visible part at this magnification; an empty visible rectangle
    // means the whole image.
    MXRectF want = whole;
    const MXRectF visible = mxRectFFromVXRectF(params.visibleRect());
    if (!visible.isEmpty()) {
        const double l = std::max(whole.left, visible.left), t = std::max(whole.top, visible.top);
        const double r = std::min(whole.right(), visible.right()),
                     btm = std::min(whole.bottom(), visible.bottom());
        want = r > l && btm > t ? MXRectF{l, t, r - l, btm - t} : MXRectF{};
    }

    if (jobRunning()) {
        // The view moved on (a pan, a zoom; at any magnification: tiles no
        // longer shown are wasted work): the job stops after its tile and
        // its end-of-job redraw brings the request that queues the new
        // region. No redraw is asked for here: a request per redraw while
        // the job runs would spin the GUI thread until it ends; the job's own
        // redraws (one per tile, one at the end) keep the view current.
        if (!ownRender && !(want == mJobRect)) mResizeMgr->cancelCurrent();
    } else if (!ownRender && tracker && !want.isEmpty()) {
        mJobRect = want;
        const VXRect jobRect = mxRectFToRect(mJobRect);
        std::deque<VXRect> dirty;
        tracker->collectDirty(VXRect{jobRect.x - b.x, jobRect.y - b.y, jobRect.width, jobRect.height}, factor,
                              &dirty);
        VXImageRef target = mMipMap.imageForScale(factor);
        if (dirty.empty() || !target) {
            if (!target) VX_LOG_EVENT(kVXErrNullObject);
            *outImage = wrapLevel(target, "GXStackBundleDocumentSize::createFiltersImage_2");
            return kVXNoErr;
        }
        const VXRect ib = VXImageGetBounds(mImage100.get());
        if (VXResult err = mDataSource->setImages(ib.width, ib.height, mDocument, mImage100.get(), target))
            return err; // logged by the data source
        mResizeMgr->queueJob(mDataSource, tracker,
                             VXRect{jobRect.x - b.x, jobRect.y - b.y, jobRect.width, jobRect.height}, factor,
                             target);
        *outImage = wrapLevel(target, "GXStackBundleDocumentSize::createFiltersImage_1");
        return kVXNoErr;
    }
    *outImage = wrapLevel(mMipMap.imageForScale(factor), "GXStackBundleDocumentSize::createFiltersImage_3");
    return kVXNoErr;
}

VXRect GXStackBundleDocumentSize::fullSizeRect() const {
    if (!mModel) return VXRect{};
    const MXScene scene = mModel->scene();
    const double W = int32_t(float((scene.left + scene.width) * scene.scaleX) + 0.5f) -
                     int32_t(float(scene.scaleX * scene.left) + 0.5f);
    const double H = int32_t(float((scene.top + scene.height) * scene.scaleY) + 0.5f) -
                     int32_t(float(scene.scaleY * scene.top) + 0.5f);
    const VXRect b = VXImageGetBounds(mImage100.get());
    return mxRectFToRect(MXRectF{double(b.x), double(b.y), W, H});
}

VXResult GXStackBundleDocumentSize::oneShotImage(const VXCoreStackCreateImageParams& params,
                                                 VXCoreImage** outImage) {
    (void)params;
    // The filter renders the whole result from the full-size photo into an
    // image of its own: only the result's bounds are needed here (a scaled
    // copy made for them would be a second resize, thrown away).
    const VXRect target = fullSizeRect();
    if (VXRectEmpty(target)) return VX_LOG_EVENT(kVXErrNullObject);
    GXFilterObjects objects{mDocument, mHost, mModel, mAction, mDataSource};
    auto* size = new GXFilterDocumentSize(mxRectFFromRect(target), objects);
    VXCoreFilterOwner filter(size);
    // A render for a document may take the document's pixels straight
    // from the engine's bands.
    VXColorTransformOwner conversion;
    int32_t depth = 0;
    bool rounded = false;
    if (mStackCtrlr)
        if (VXResult err = mStackCtrlr->bandConversion(mImage100.get(), conversion.out(), &depth, &rounded))
            return err;
    size->setDocumentConversion(conversion.get(), depth, rounded);
    size->setRowSink(mStackCtrlr ? mStackCtrlr->documentRowSink() : nullptr);
    VXCoreImageOwner photo(VXCoreImage::imageFromVXImage(mImage100.get()));
    filter.get()->setInputImageAtIndex(photo.get(), 0);
    filter.get()->setPreview(false);
    VXCoreImage* out = nullptr;
    if (VXResult err = filter.get()->outputImage(&out)) return err;
    out->setName("GXStackBundleDocumentSize::createFiltersImage_5");
    // (Working rows handed on to the stack's finishing stage are its
    // document's pixels once it has converted them.)
    if (mStackCtrlr && (size->wroteDocumentPixels() || size->rowsHandedOn()))
        mStackCtrlr->noteDocumentOutput(out->vxImage(), size->rowsHandedOn());
    *outImage = out;
    return kVXNoErr;
}

VXResult GXStackBundleDocumentSize::updateImage100(VXImageRef image) {
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    // A job of the old photo must not mark tiles of the new one clean.
    waitForJob();
    std::lock_guard<std::mutex> lock(mMutex);
    mSourceImage.reset(VXImageRetain(image));
    VXImageOwner photo;
    if (mProgressive && !mKeepOriginalImage) {
        // Opaque, premultiplied, in a copy: the caller's image is shared.
        if (VXResult err = VXCoreImageUtils::createOpaqueImage(image, photo.out())) return err;
        if (photo.get() != image)
            VXImageSetName(photo.get(), "GXStackBundleDocumentSize::updateImage100_tempModifiedImage");
    } else {
        photo.reset(VXImageRetain(image));
    }
    if (!photo) return VX_LOG_EVENT(kVXErrNullObject);
    mImage100 = std::move(photo);
    VXImageRef full = mImage100.get();
    const VXImageParams params = readImageParams(full);
    const VXRect b = params.bounds;
    // The data source is given a destination of the photo's size; renders
    // and preview jobs attach their own targets before they write, so it
    // stays unfilled (its pages are never touched, it costs no memory). No
    // level of the photo's size is cached: the photo itself is that level
    // (a preview shown one to one gets the photo; a level at magnification 1
    // of another size is scaled from the half-size copy like any other).
    VXImageOwner resized;
    VXResult err = VXImageCreateWithParams2(
        b, params.depth, params.numPlanes, params.colorSpaceType, params.transparency,
        params.type == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved, resized.out());
    if (err) return err;
    VXImageSetName(resized.get(), "GXStackBundleDocumentSize::updateImage100_resizedImage");
    mMipMap.clear();
    mPhotoSizedTarget = std::move(resized);
    mHalfImage.reset();
    mPreviewLevelsMade = false;
    if ((err = mDataSource->setImages(b.width, b.height, mDocument, full, mPhotoSizedTarget.get())))
        return err;
    mDataSource->updateOutputScene();
    if (mProgressive)
        if ((err = makePreviewLevels())) return err;
    mTargetRect = VXRectFFromVXRect(b);
    if (mProgressive) {
        if (mModel) {
            const int32_t bytesPerPixel =
                mStackCtrlr ? mStackCtrlr->outputBytesPerPixel(full) : params.numPlanes * params.planeBytes;
            err = mModel->setSource(b.width, b.height, mModel->resolution(0), bytesPerPixel, kGXMaxDimension);
            mDataSource->setScaleX(1);
            mDataSource->setScaleY(1);
            mDataSource->updateOutputScene();
        }
        if (mStackCtrlr && mStackCtrlr->tileTracker()) mStackCtrlr->tileTracker()->clear();
    }
    return err;
}

VXResult GXStackBundleDocumentSize::makePreviewLevels() {
    if (mPreviewLevelsMade || mKeepOriginalImage) return kVXNoErr;
    VXImageRef full = mImage100.get();
    if (!full) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect b = VXImageGetBounds(full);
    mHalfImage.reset(mMipMap.createScaledImage(
        full, VXRect{b.x, b.y, int32_t(b.width * 0.5), int32_t(b.height * 0.5)}, kVXBlitSmooth));
    if (!mHalfImage) return VX_LOG_EVENT(kVXErrNullObject);
    mPreviewLevelsMade = true;
    return kVXNoErr;
}

void GXStackBundleDocumentSize::updateFromModel() {
    if (!mModel) return;
    waitForJob();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const MXScene scene = mModel->scene();
        mDataSource->setScaleX(float(scene.scaleX));
        mDataSource->setScaleY(float(scene.scaleY));
        mDataSource->updateOutputScene();
        const float left = float(int32_t(float(scene.scaleX * scene.left) + 0.5f));
        const float top = float(int32_t(float(scene.scaleY * scene.top) + 0.5f));
        const float right = float(int32_t(float((scene.left + scene.width) * scene.scaleX) + 0.5f));
        const float bottom = float(int32_t(float((scene.top + scene.height) * scene.scaleY) + 0.5f));
        const VXRect b = VXImageGetBounds(mImage100.get());
        mTargetRect = VXRectF{float(b.x), float(b.y), right - left, bottom - top};
    }
    invalidateAll();
}

void GXStackBundleDocumentSize::restoreModel() {
    if (mModel) mModel->restoreSnapshot();
    refreshImage100();
}

void GXStackBundleDocumentSize::refreshImage100() {
    if (mBaseImage) updateImage100(mBaseImage.get());
}

void GXStackBundleDocumentSize::resetEngineOptions() {
    if (mModel && mModel->dataSource()) mModel->dataSource()->resetAlgorithm();
}

VXResult GXStackBundleDocumentSize::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                               CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->writeDocumentSize(info);
}

VXResult GXStackBundleDocumentSize::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    return reloadInfo(info);
}

VXResult GXStackBundleDocumentSize::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->readDocumentSize(info);
}

VXResult GXStackBundleDocumentSize::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    if (mModel) mModel->restoreSnapshot();
    refreshImage100();
    resetEngineOptions();
    return kVXNoErr;
}

bool GXStackBundleDocumentSize::operator==(const VXCoreStackBundle& other) const {
    if (!dynamic_cast<const GXStackBundleDocumentSize*>(&other)) return false;
    return VXCoreStackBundle::operator==(other);
}
