#include "MXCustomDataSource.h"

#include <cmath>

MXCustomDataSource::MXCustomDataSource() {
    reset();
}

void MXCustomDataSource::reset() {
    mSourceScene = MXScene(1, 1, 0, 0, 0, 0);
    mOutputScene = MXScene(1, 1, 0, 0, 0, 0);
    grainEnabled = false;
    grainStrength = 50;
    sharpenEnabled = false;
    const int32_t sharpen[5] = {0, 2, 25, 20, 20};
    for (int i = 0; i < 5; ++i)
        sharpenValues[i] = sharpen[i];
    bias = 3;
    threshold = 25;
    smoothness = 0;
    algorithm = 0;
    imageType = 0;
    mScaleX = mScaleY = 1;
    mTilingEnabled = false;
    mGalleryWrapThickness = 0;
    mGalleryWrapMethod = 4;
    mGalleryWrapPreview = false;
    mOverlayRed = mOverlayGreen = mOverlayBlue = mOverlayOpacity = 0;
    useWaitCursor = true;
    wrapInOutput = false;
}

namespace {
// An unordered comparison (a NaN on either side) counts as a change.
bool differs(float a, float b) {
    return !(a == b);
}
} // namespace

void MXCustomDataSource::setScaleX(float v) {
    if (!differs(v, mScaleX)) return;
    mScaleX = v;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setScaleY(float v) {
    if (!differs(v, mScaleY)) return;
    mScaleY = v;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setTilingEnabled(bool on) {
    if (on == mTilingEnabled) return;
    mTilingEnabled = on;
    updateOutputScene();
}

void MXCustomDataSource::setGalleryWrapPreview(bool on) {
    if (on == mGalleryWrapPreview) return;
    mGalleryWrapPreview = on;
    updateOutputScene();
}

void MXCustomDataSource::setGalleryWrapMethod(int32_t method) {
    if (method == mGalleryWrapMethod) return;
    mGalleryWrapMethod = method;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapThickness(int32_t pixels) {
    if (pixels == mGalleryWrapThickness) return;
    mGalleryWrapThickness = pixels;
    updateOutputScene();
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayRed(float v) {
    if (!differs(v, mOverlayRed)) return;
    mOverlayRed = v;
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayGreen(float v) {
    if (!differs(v, mOverlayGreen)) return;
    mOverlayGreen = v;
    invalidateWrapCache();
}

void MXCustomDataSource::setGalleryWrapOverlayBlue(float v) {
    if (!differs(v, mOverlayBlue)) return;
    mOverlayBlue = v;
    invalidateWrapCache();
}

float MXCustomDataSource::setGalleryWrapOverlayOpacity(float v) {
    if (!(v >= 0)) v = 0; // also a NaN
    if (v > 1) v = 1;
    if (differs(v, mOverlayOpacity)) {
        mOverlayOpacity = v;
        invalidateWrapCache();
    }
    return mOverlayOpacity;
}

void MXCustomDataSource::engineSettingsChanged() {
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::resetAlgorithm() {
    bias = 3;
    threshold = 25;
    smoothness = 0;
    algorithm = 0;
    imageType = 0;
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::resetGrain() {
    grainEnabled = false;
    grainStrength = 50;
    if (wrapInOutput) invalidateWrapCache();
}

void MXCustomDataSource::updateOutputScene() {
    double border = mGalleryWrapPreview ? 2.0 * mGalleryWrapThickness : 0;
    mOutputScene.scaleX = 1;
    mOutputScene.scaleY = 1;
    mOutputScene.left = 0;
    mOutputScene.top = 0;
    mOutputScene.width = static_cast<float>(mScaleX * mSourceScene.width) + border;
    mOutputScene.height = static_cast<float>(mScaleY * mSourceScene.height) + border;
}

void MXCustomDataSource::invalidateWrapCache() {
    ++mWrapCacheGeneration;
}
