#pragma once
// The engine data source: what stands between the resize module and the
// scaling engine. This file holds the engine-facing settings that the resize
// model pushes into it (algorithm values, grain, tiling and gallery-wrap
// switches, wrap thickness, method and overlay colour) and the output scene
// they imply. Rendering (preview tiles, the full-size write-back and the
// gallery-wrap pieces) is added to this class by the engine glue.

#include <cstdint>

#include "MXScene.h"
#include "vx/core/CBaseCore.h"

class MXCustomDataSource : public CBaseCore {
public:
    MXCustomDataSource();

    // Restores the defaults of every setting.
    void reset();

    void setScaleX(float v);
    void setScaleY(float v);
    void setTilingEnabled(bool on);
    void setGalleryWrapPreview(bool on);
    void setGalleryWrapMethod(int32_t method);
    void setGalleryWrapThickness(int32_t pixels);
    void setGalleryWrapOverlayRed(float v);
    void setGalleryWrapOverlayGreen(float v);
    void setGalleryWrapOverlayBlue(float v);
    // Clamped to 0 ... 1; returns the value stored.
    float setGalleryWrapOverlayOpacity(float v);

    // Called by the model after an algorithm or grain value changed.
    void engineSettingsChanged();
    // Bias 3, threshold 25, smoothness 0, algorithm 0, image type 0.
    void resetAlgorithm();
    // Grain off, strength 50.
    void resetGrain();
    void updateOutputScene();
    void invalidateWrapCache();

    bool tilingEnabled() const { return mTilingEnabled; }
    bool galleryWrapPreview() const { return mGalleryWrapPreview; }
    int32_t galleryWrapMethod() const { return mGalleryWrapMethod; }
    int32_t galleryWrapThickness() const { return mGalleryWrapThickness; }
    float overlayRed() const { return mOverlayRed; }
    float overlayGreen() const { return mOverlayGreen; }
    float overlayBlue() const { return mOverlayBlue; }
    float overlayOpacity() const { return mOverlayOpacity; }
    float scaleX() const { return mScaleX; }
    float scaleY() const { return mScaleY; }
    const MXScene& sourceScene() const { return mSourceScene; }
    const MXScene& outputScene() const { return mOutputScene; }
    // How often the rendered wrap pieces were thrown away (for the glue's tests).
    int32_t wrapCacheGeneration() const { return mWrapCacheGeneration; }

    // Values the model reads and writes directly; the model keeps them in
    // their ranges, the data source stores what it is given.
    bool grainEnabled = false;
    int32_t grainStrength = 50;
    bool sharpenEnabled = false;
    int32_t sharpenValues[5] = {0, 2, 25, 20, 20};
    int32_t bias = 3;
    int32_t threshold = 25;
    int32_t smoothness = 0;
    int32_t algorithm = 0;
    int32_t imageType = 0;
    bool useWaitCursor = true;
    // Set by the gallery-wrap stack filter before its pass: the output then
    // holds the border, and engine changes drop the rendered wrap pieces.
    bool wrapInOutput = false;

protected:
    ~MXCustomDataSource() override = default;

    MXScene mSourceScene{1, 1, 0, 0, 0, 0};
    MXScene mOutputScene{1, 1, 0, 0, 0, 0};
    float mScaleX = 1;
    float mScaleY = 1;
    bool mTilingEnabled = false;
    int32_t mGalleryWrapThickness = 0;
    int32_t mGalleryWrapMethod = 4;
    bool mGalleryWrapPreview = false;
    float mOverlayRed = 0;
    float mOverlayGreen = 0;
    float mOverlayBlue = 0;
    float mOverlayOpacity = 0;
    int32_t mWrapCacheGeneration = 0;
};
