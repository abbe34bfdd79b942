/*
 * Implements the tiling and gallery-wrap bundles, which run their input image through a resize
 * filter or hand it on unchanged. A common base keeps the model, action and controller given to
 * setup, and setup ends by having the derived bundle make its filter. For each request the model's
 * flags decide whether a bundle acts, and for one model the two tests never both hold, since
 * wrapping requires tiling to be off. Whatever happens, a request that yields no filter output
 * returns the input, with the error code beside it. Archiving and reset run the base class step
 * first and then the model's own part.
 */
#include "GXStackBundleTiling.h"

#include "GXFilterGalleryWrap.h"
#include "GXModel.h"
#include "GXStackCtrlr.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"

namespace {

// Runs a resize filter over `input` at the request's magnification.
VXResult runFilter(GXFilter* filter, VXCoreImage* input, float factor, bool preview, VXCoreImage** outImage) {
    // The input, scale and preview flag must be in place before outputImage, which renders from
    // them.
    filter->setInputImageAtIndex(input, 0);
    filter->setScaleFactor(factor);
    filter->setPreview(preview);
    const VXResult err = filter->outputImage(outImage);
    // Reached on failure too, because the error is held in err. The filter outlives the request,
    // so without this it would stay attached to the caller's input.
    filter->clearInputImages();
    return err;
}

} // namespace

// --- Shared -----------------------------------------------------------------------------------

GXStackBundleResizeEffect::~GXStackBundleResizeEffect() {
    // Balances the two AddRef calls in setup, the only references it takes explicitly.
    if (mModel) mModel->Release();
    if (mAction) mAction->Release();
}

// Returns nothing, so failures show up only in the log. The controller and render ID are stored
// even when the model or action is missing, and the model and action are kept even when the stack
// controller is null, but in both cases no filter is made.
void GXStackBundleResizeEffect::setup(GXStackCtrlr* stackCtrlr, GXModel* model, MXAction* action,
                                      const QString& renderID, QObject* controller) {
    mController = controller;
    mRenderID = renderID;
    if (!model || !action) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    // The new reference is taken before the old one is dropped, so passing the same model again
    // cannot destroy it in between. The action below follows the same order.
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
    // Must come last: the filter is constructed from the document, host, model and action stored
    // above.
    makeFilter();
}

VXResult GXStackBundleResizeEffect::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    // Dispatches to the derived class, so each bundle reads its own settings here without
    // overriding loadInfo.
    return reloadInfo(info);
}

// --- Tiling -----------------------------------------------------------------------------------

GXStackBundleTiling::~GXStackBundleTiling() {
    // The derived destructor runs before the base one, so the filter goes while the base still
    // holds the model and action.
    if (mFilter) mFilter->Release();
}

VXResult GXStackBundleTiling::makeFilter() {
    // An existing filter is kept as it is; replacing one takes setupFilter. No lock is taken here,
    // because setupFilter calls this with mMutex already held.
    if (mFilter) return kVXNoErr;
    mFilter = new (std::nothrow) GXFilterTiling(
        GXFilterObjects{mDocument, mHost, mModel, mAction, mModel ? mModel->dataSource() : nullptr});
    return mFilter ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXResult GXStackBundleTiling::setupFilter() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFilter) mFilter->Release();
    // Without the null, makeFilter would see a filter, return early and leave the released pointer
    // in use.
    mFilter = nullptr;
    return makeFilter();
}

VXResult GXStackBundleTiling::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                 VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXResult err = kVXNoErr;
    // A closing stack is no error: nothing is rendered and the input is handed on below with
    // kVXNoErr.
    if (mStackCtrlr && mStackCtrlr->isClosing()) {
    } else if (!input) {
        err = VX_LOG_EVENT(kVXErrInternal);
    } else if (!mFilter || !mModel) {
        err = VX_LOG_EVENT(kVXErrNoTargetLayer);
    } else if (writesTiles()) {
        mFilter->showGrid = mPreview;
        mFilter->setParamFloat("tilingDevicePixelRatioEnabled", float(mDevicePixelRatio));
        err = runFilter(mFilter, input, params.completeScaleFactor(), mPreview, outImage);
    }
    // Covers tiling off, a closing stack and failures alike. The output carries a reference of its
    // own, so the caller releases it the same way whether or not a filter ran.
    if (!*outImage) *outImage = VXCoreRetain(input);
    return err;
}

// The wrap flag holds tiling back only in a preview. With tiling and wrap both on, a preview
// passes its input through, while a render with mPreview false still writes tiles.
bool GXStackBundleTiling::writesTiles() const {
    const MXCustomDataSource* ds = mModel ? mModel->dataSource() : nullptr;
    const bool wrapShown = mPreview && ds && ds->galleryWrapPreview();
    return mModel && mModel->tilingEnabled() && !wrapShown;
}

VXResult GXStackBundleTiling::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                         CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->writeTiling(info);
}

VXResult GXStackBundleTiling::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->readTiling(info);
}

VXResult GXStackBundleTiling::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    // Tiling off with it: a reset bundle is off, and a model still tiling
    // would write tiles for a stack that shows none.
    if (mModel) {
        mModel->resetTiling();
        mModel->setTilingEnabled(false);
    }
    return kVXNoErr;
}

bool GXStackBundleTiling::operator==(const VXCoreStackBundle& other) const {
    // The pointer form of dynamic_cast yields null for another bundle type, so the base comparison
    // runs only between two tiling bundles.
    return dynamic_cast<const GXStackBundleTiling*>(&other) && VXCoreStackBundle::operator==(other);
}

// --- Gallery wrap -----------------------------------------------------------------------------

GXStackBundleGalleryWrap::~GXStackBundleGalleryWrap() {
    if (mFilter) mFilter->Release();
}

VXResult GXStackBundleGalleryWrap::makeFilter() {
    if (mFilter) return kVXNoErr;
    mFilter = new (std::nothrow) GXFilterGalleryWrap(
        GXFilterObjects{mDocument, mHost, mModel, mAction, mModel ? mModel->dataSource() : nullptr});
    return mFilter ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXResult GXStackBundleGalleryWrap::setupFilter() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFilter) mFilter->Release();
    mFilter = nullptr;
    return makeFilter();
}

// Any kind of invalidation drops the cached copies. Images and source IDs are cleared together, so
// no ID outlives the copy it describes, and the lock ends before the base class is called.
void GXStackBundleGalleryWrap::invalidate(int32_t kind, int32_t kind2) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMipMap.clear();
        mMipSources.clear();
    }
    VXCoreStackBundle::invalidate(kind, kind2);
}

void GXStackBundleGalleryWrap::clearCache() {
    invalidate(2, 2);
}

VXResult GXStackBundleGalleryWrap::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                      VXCoreImage* input, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const float factor = params.completeScaleFactor();
    VXResult err = kVXNoErr;
    MXCustomDataSource* ds = mModel ? mModel->dataSource() : nullptr;
    if (mStackCtrlr && mStackCtrlr->isClosing()) {
    } else if (!input) {
        err = VX_LOG_EVENT(kVXErrInternal);
    } else if (!mFilter) {
        err = VX_LOG_EVENT(kVXErrNoTargetLayer);
    } else if (wraps()) {
        // ds needs no null test here, because wraps() is true only when the model has a data
        // source.
        const int32_t method = ds->galleryWrapMethod();
        // Starts as a second reference to the input, so the owner releases correctly whether or
        // not a converted copy replaces it.
        VXCoreImageOwner wrapped(VXCoreRetain(input));
        if (mPreview && VXImageGetNumPlanes(input->vxImage()) == 3) {
            // The photo with transparency, so the wings can show around it.
            // Cached per magnification for the input it was made from: the
            // input changes (a new level, refined tiles) and the copy with it.
            std::lock_guard<std::mutex> lock(mMutex);
            const int64_t source = VXImageGetID(input->vxImage());
            auto it = mMipSources.find(factor);
            // A copy counts only if it was made from this very input. If the entry for 0.5 was
            // made from image 7 and image 9 now arrives at 0.5, the IDs differ, copy stays null
            // and the conversion runs again.
            VXImageRef copy =
                it != mMipSources.end() && it->second == source ? mMipMap.imageForScale(factor) : nullptr;
            if (!copy) {
                VXImageOwner made;
                // On failure nothing is cached and err keeps the filter from running, so the
                // request ends with the plain input and the error.
                if ((err = VXImageConvertToDepthWithTransparency(
                         input->vxImage(), VXImageGetDepth(input->vxImage()), made.out())))
                    err = VX_LOG_EVENT(err);
                if (!err) {
                    mMipMap.setImage(factor, made.get());
                    mMipSources[factor] = source;
                    ++mAlphaCopies;
                    copy = made.get();
                }
            }
            if (copy) wrapped.reset(VXCoreImage::imageFromVXImage(copy));
        }
        if (!err) {
            mFilter->gpuPreview = mPreview;
            mFilter->setParamFloat("galleryWrapDevicePixelRatioEnabled", float(mDevicePixelRatio));
            // The settings are written again for each request, so a change in the model or data
            // source reaches the next render.
            if (GXFilterGalleryWrapWings* wings = mFilter->wings()) {
                wings->setParamFloat("gxGalleryWrapFilterWrapSize",
                                     float(mModel->galleryWrapThickness(kGXTileUnitPixels)));
                // Stretch and soft are independent switches packed into one method number: 1 is
                // soft, 2 is stretch, 3 is both, and any other value, such as 0, leaves both at 0.
                wings->setParamFloat("gxGalleryWrapFilterWrapStretch",
                                     method == 2 || method == 3 ? 1.0f : 0.0f);
                wings->setParamFloat("gxGalleryWrapFilterSoft", method == 1 || method == 3 ? 1.0f : 0.0f);
                wings->setParamFloat("gxGalleryWrapFilterColorR", ds->overlayRed());
                wings->setParamFloat("gxGalleryWrapFilterColorG", ds->overlayGreen());
                wings->setParamFloat("gxGalleryWrapFilterColorB", ds->overlayBlue());
                wings->setParamFloat("gxGalleryWrapFilterColorA", ds->overlayOpacity());
            }
            err = runFilter(mFilter, wrapped.get(), factor, mPreview, outImage);
        }
    }
    if (!*outImage) *outImage = VXCoreRetain(input);
    return err;
}

bool GXStackBundleGalleryWrap::wraps() const {
    const MXCustomDataSource* ds = mModel ? mModel->dataSource() : nullptr;
    // A non-null ds implies a non-null model, so the last test can use mModel directly.
    return ds && ds->galleryWrapPreview() && !mModel->tilingEnabled();
}

VXResult GXStackBundleGalleryWrap::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                              CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->writeGalleryWrap(info);
}

VXResult GXStackBundleGalleryWrap::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->readGalleryWrap(info);
}

VXResult GXStackBundleGalleryWrap::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    // The border off with it: the stack's rectangles follow the preview
    // flag, and a reset bundle shows no border.
    if (mModel) {
        mModel->resetGalleryWrap();
        mModel->setGalleryWrapPreview(false);
    }
    // Runs even without a model, so the cached transparent copies go in every reset that passes
    // the base step.
    clearCache();
    return kVXNoErr;
}

bool GXStackBundleGalleryWrap::operator==(const VXCoreStackBundle& other) const {
    return dynamic_cast<const GXStackBundleGalleryWrap*>(&other) && VXCoreStackBundle::operator==(other);
}
