/*
 * Fuses the usable photos of a focus stack into one image: each photo is aligned if wanted and
 * turned into a wavelet, the wavelets are fused, and the result is transformed back and scaled for
 * the view. Wavelets are cached by source image and the fused image is kept, so a render that
 * changes only the scale runs just the scaler. The filters are members reused between renders, so
 * their inputs are detached after use.
 */
#include "vx/framework/VXCoreStackBundleFocusStack.h"

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackParams.h"

namespace {

// Cancelling is a normal way for a render to end, so it is passed on without being logged as an
// error.
VXResult logged(VXResult err) {
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

} // namespace

VXCoreStackBundleFocusStack::VXCoreStackBundleFocusStack() {
    VXCoreFilterFocusRegister();
    setClassID(QString::fromLatin1(kVXCoreStackBundleFocusStackClassID));
    setDisplayName(QStringLiteral("FocusStack"));
    setFlag(kVXCoreStackFlagResettable, false);
    setFlag(kVXCoreStackFlagFixed, true);
}

VXCoreStackBundleFocusStack::~VXCoreStackBundleFocusStack() {
    clearCaches();
}

void VXCoreStackBundleFocusStack::setItems(IVXCoreStackFocusItems* items) {
    mItems = items;
    // Stores the opposite of the current setting, so the next render sees a change of alignment
    // and starts with empty caches.
    mLastAlign = items ? !items->focusAlignEnabled() : false;
    mLastChangeCount = -1;
    clearCaches();
    mFused.reset();
    invalidate(1, 0);
}

// mFused can stay: with the cache empty, the next render must make wavelets for its usable photos,
// and that alone forces a new fusion.
void VXCoreStackBundleFocusStack::clearCaches() {
    mWavelets.clear();
}

VXResult VXCoreStackBundleFocusStack::createFiltersImage(const VXCoreStackCreateImageParams& params,
                                                         VXCoreImage* input, VXCoreImage** outImage) {
    (void)input;
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!mTransform) mTransform.reset(new VXCoreFilterTransform());
    if (!mWavelet) mWavelet.reset(new VXCoreFilterHaarWavelet());
    if (!mFusion) mFusion.reset(new VXCoreFilterFocusFusion());
    if (!mScaler) mScaler.reset(new VXCoreFilterBilinearScaleTransform());
    if (!mTransform || !mWavelet || !mFusion || !mScaler) return VX_LOG_EVENT(-1);
    if (!mItems) return VX_LOG_EVENT(kVXErrNotFound);

    const bool align = mItems->focusAlignEnabled();
    // The cache key is the source image alone, so wavelets made under the other alignment setting
    // would be found and reused if they were not dropped here.
    if (align != mLastAlign) clearCaches();
    mLastAlign = align;
    if (VXResult err = prepareToCreateImage(params)) return logged(err);

    mFusion->clearInputImages();
    // The photo kept where none is sharper also fills what a moved photo
    // does not reach.
    VXCoreImageOwner fillImage;
    if (align) {
        // The reference index counts usable photos only. With photos 0 and 2 usable and an index
        // of 1, photo 1 is skipped and photo 2 is the reference.
        const int32_t wanted = mItems->focusReferenceIndex();
        for (int32_t i = 0, usable = 0; i < mItems->focusPhotoCount(); ++i) {
            if (!mItems->focusPhotoUsable(i)) continue;
            if (usable++ != wanted) continue;
            // The reference serves as fill only if it is not moved itself; otherwise fillImage
            // stays null and the photos are transformed without one.
            if (VXImageRef fill = mItems->focusPhotoInput(i))
                if (mItems->focusPhotoAlignTransform(i).isIdentity())
                    fillImage.reset(VXCoreImage::imageFromVXImage(fill));
            break;
        }
    }
    int32_t k = 0;
    bool madeWavelet = false;
    for (int32_t i = 0; i < mItems->focusPhotoCount(); ++i) {
        if (!mItems->focusPhotoUsable(i)) continue;
        VXImageRef source = mItems->focusPhotoInput(i);
        if (!source) return VX_LOG_EVENT(kVXErrNotFound);
        auto cached = mWavelets.find(source);
        if (cached == mWavelets.end()) {
            VXCoreImageOwner sourceImage(VXCoreImage::imageFromVXImage(source));
            if (!sourceImage) return VX_LOG_EVENT(kVXErrNoMemory);
            VXCoreImageOwner placed;
            if (align) {
                mTransform->setTransform(mItems->focusPhotoAlignTransform(i));
                mTransform->setInPlaceTransformEnabled(true);
                mTransform->setInputImage(sourceImage.get());
                mTransform->setFillImage(fillImage.get());
                VXCoreImage* out = nullptr;
                const VXResult err = mTransform->outputImage(&out);
                // Detached before the error check, so that on either path the filter, which
                // outlives this call, is not left with images owned by this scope.
                mTransform->setInputImage(nullptr);
                mTransform->setFillImage(nullptr);
                if (err) return logged(err);
                placed.reset(out);
            } else {
                placed.reset(VXCoreRetain(sourceImage.get()));
            }
            mWavelet->setRect(placed.get()->extent());
            // One filter works in both directions: with 0 as the second argument it makes the
            // forward wavelet here, with 1 further down it turns the fused wavelet back into an
            // image.
            mWavelet->setMode(1, 0);
            mWavelet->setInputImage(placed.get());
            mWavelet->setScaleFactor(1.0f);
            VXCoreImage* forward = nullptr;
            const VXResult err = mWavelet->outputImage(&forward);
            mWavelet->setInputImage(nullptr);
            if (err) return logged(err);
            // The entry retains the source as well as the wavelet. The key is a bare pointer, and
            // without that reference a freed image's address could be given to a new photo, which
            // would then match the old wavelet.
            cached = mWavelets
                         .emplace(source, std::make_pair(VXImageOwner(VXImageRetain(source)),
                                                         VXCoreImageOwner(forward)))
                         .first;
            madeWavelet = true;
            ++mForwardCount;
        }
        // k advances for usable photos only, so the fusion's inputs have no gaps and are numbered
        // the same way as the reference index.
        mFusion->setInputImageAtIndex(cached->second.second.get(), k++);
    }

    // A photo seen for the first time shows up as madeWavelet, one that was dropped as a different
    // count, and edited settings through the change count. The image type matters because a mask
    // render and a normal one share mFused.
    const bool rebuild = !mFused || k != mLastInputCount || madeWavelet ||
                         mLastChangeCount < mItems->focusChangeCount() ||
                         mLastImageType != params.imageType();
    if (rebuild) {
        if (k == 0) {
            // No usable photo: nothing to fuse.
            mFused.reset();
            return VX_LOG_EVENT(kVXErrNotFound);
        }
        mLastInputCount = k;
        mLastImageType = params.imageType();
        mLastChangeCount = mItems->focusChangeCount();
        const VXCoreStackFocusSettings s = mItems->focusSettings();
        mFusion->setMaskEnabled(params.imageType() == QLatin1String(kVXCoreStackFocusMaskImageType) ||
                                s.showMasks);
        mFusion->setParamFloat("Despeckle", s.despeckle());
        mFusion->setParamFloat("Threshold", s.threshold());
        // Sensitivity has a floor: 0.2 is passed on as 0.5, while 0.8 stays 0.8.
        mFusion->setParamFloat("Sensitivity", std::max(0.5f, s.sensitivity()));
        mFusion->setParamFloat("Feather", s.feather());
        mFusion->setParamInt("Reference", mItems->focusReferenceIndex());
        mFusion->setScaleFactor(1.0f);
        VXCoreImage* fusedWavelet = nullptr;
        if (VXResult err = mFusion->outputImage(&fusedWavelet)) return logged(err);
        VXCoreImageOwner held(fusedWavelet);
        // The filter may still have the extent of the last photo from a forward pass, so it is
        // replaced by a rect far larger than a photo.
        mWavelet->setRect(VXRectF{-500000.0f, -500000.0f, 1000000.0f, 1000000.0f});
        mWavelet->setMode(1, 1);
        mWavelet->setInputImage(held.get());
        mWavelet->setScaleFactor(1.0f);
        VXCoreImage* fused = nullptr;
        const VXResult err = mWavelet->outputImage(&fused);
        mWavelet->setInputImage(nullptr);
        if (err) return logged(err);
        mFused.reset(fused);
    }
    // The cached wavelets can be dropped between renders, so the fusion does not keep them as
    // inputs.
    mFusion->clearInputImages();
    // The whole fusion is at the photos' input size; only the view's scale
    // is left.
    const float scale = params.completeScaleFactor();
    // Written as a negation so that NaN counts as unscaled along with zero and negative scales.
    // The caller then gets its own reference to the fused image, and mFused stays for the next
    // render.
    if (!(scale > 0.0f) || std::abs(scale - 1.0f) < 1e-6f) {
        *outImage = VXCoreRetain(mFused.get());
        return kVXNoErr;
    }
    mScaler->setScale(scale);
    mScaler->setInputImageAtIndex(mFused.get(), 0);
    const VXResult err = mScaler->outputImage(outImage);
    mScaler->setInputImageAtIndex(nullptr, 0);
    return logged(err);
}
