#pragma once
// The records handed to an edit-stack controller: what one image request
// asks for (VXCoreStackCreateImageParams), what an image load brings
// (VXCoreStackImageParams) and what a rotation does (VXCoreStackRotateParams).

#include <QString>
#include <vector>

#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

// Image type names a controller answers.
inline constexpr const char* kVXCoreStackImageFullStack = "full_stack";
inline constexpr const char* kVXCoreStackImageOriginal = "original_image";
inline constexpr const char* kVXCoreStackImageChroma = "chroma_image";

// One image request. The scale values are the view's (the first is the
// magnification the view shows); completeScaleFactor is the magnification
// the stack renders at (the view's scale times the device pixel ratio).
class VXCoreStackCreateImageParams {
public:
    VXCoreStackCreateImageParams() = default;
    VXCoreStackCreateImageParams(float scale, const QString& renderID)
        : mScales{scale}, mCompleteScaleFactor(scale), mRenderID(renderID) {}

    float scale() const { return mScales.empty() ? 1.0f : mScales.front(); }
    const std::vector<float>& scales() const { return mScales; }
    void setScales(const std::vector<float>& scales) { mScales = scales; }
    float completeScaleFactor() const { return mCompleteScaleFactor; }
    void setCompleteScaleFactor(float factor) { mCompleteScaleFactor = factor; }
    // The size of the pixels the stack loaded against the size its settings
    // were made on: 1 for the photo itself, below 1 for a thumbnail or
    // preview rendered with the whole photo's settings. The stack sets it.
    float settingsScale() const { return mSettingsScale; }
    void setSettingsScale(float scale) { mSettingsScale = scale > 0 ? scale : 1.0f; }
    // What a filter's lengths at 100 % (radii, spreads, texture sizes) are
    // multiplied by: the render's magnification of the pixels loaded, times
    // their scale against the photo the settings were made on. A thumbnail's
    // clarity or glow then reaches as far across the picture as the
    // photo's does.
    float lengthScaleFactor() const { return mCompleteScaleFactor * mSettingsScale; }
    const QString& renderID() const { return mRenderID; }
    void setRenderID(const QString& id) { mRenderID = id; }
    // "full_stack" (also empty), "original_image", or a type a derived
    // controller answers.
    const QString& imageType() const { return mImageType; }
    void setImageType(const QString& type) { mImageType = type; }
    // The part of the image the view shows, in pixels at
    // completeScaleFactor; empty means the whole image.
    const VXRectF& visibleRect() const { return mVisibleRect; }
    void setVisibleRect(const VXRectF& rect) { mVisibleRect = rect; }
    // True when the caller wants the image without colour management.
    bool noColorManagement() const { return mNoColorManagement; }
    void setNoColorManagement(bool on) { mNoColorManagement = on; }

    // A view that is handed a mip level nearest to its magnification asks
    // for the level to be scaled by this factor on top (off unless set).
    bool postScale() const { return mPostScale; }
    float postScaleFactor() const { return mPostScaleFactor; }
    void setPostScale(bool on, float factor = 1.0f) {
        mPostScale = on;
        mPostScaleFactor = factor;
    }

    // A layer placed on a document's canvas that the document crops as a
    // whole: the stack's crop bundle then only turns the pixels to its
    // orientation and leaves the straightening and cutting to the document.
    bool ignoresCrop() const { return mIgnoresCrop; }
    void setIgnoresCrop(bool on) { mIgnoresCrop = on; }

    bool operator==(const VXCoreStackCreateImageParams&) const = default;

private:
    std::vector<float> mScales{1.0f};
    float mCompleteScaleFactor = 1.0f;
    float mSettingsScale = 1.0f;
    QString mRenderID;
    QString mImageType;
    VXRectF mVisibleRect;
    bool mNoColorManagement = false;
    bool mPostScale = false;
    float mPostScaleFactor = 1.0f;
    bool mIgnoresCrop = false;
};

// What loadImage takes: the image the stack starts from (base image at
// 100 %), optionally the pixels the stack renders from (chroma pixels; the
// base image when none), their colour profile and the image rectangle at
// 100 % (the base image's bounds when empty). Images and profile are
// retained by the record.
class VXCoreStackImageParams {
public:
    VXCoreStackImageParams() = default;
    ~VXCoreStackImageParams();
    VXCoreStackImageParams(const VXCoreStackImageParams&) = delete;
    VXCoreStackImageParams& operator=(const VXCoreStackImageParams&) = delete;

    void setBaseImage(VXImageRef image);
    VXImageRef baseImage() const { return mBaseImage; }
    void setChromaPixels(VXImageRef image);
    VXImageRef chromaPixels() const { return mChromaPixels; }
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile; }
    void setRect(const VXRectF& rect) { mRect = rect; }
    const VXRectF& rect() const { return mRect; }

private:
    VXImageRef mBaseImage = nullptr;
    VXImageRef mChromaPixels = nullptr;
    VXColorProfileRef mProfile = nullptr;
    VXRectF mRect;
};

// A rotation of the stack: from one EXIF orientation (1, 3, 6, 8; mirrored
// codes 2, 4, 5, 7 too) to another, the turn between them as a rotate
// direction (VXMetaDataCalcRotateDirection), its angle in degrees and the
// image size after the turn.
struct VXCoreStackRotateParams {
    int32_t fromOrientation = 1;
    int32_t toOrientation = 1;
    int32_t direction = 0;
    float angle = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool isNoChange() const { return fromOrientation == toOrientation; }
};

namespace VXCoreStackUtils {
// The angle in degrees (counter-clockwise on screen) of a rotate direction
// (kVXRotate90CW -90, kVXRotate180 180, kVXRotate90CCW 90, others 0).
float calcRotateAngle(int32_t direction);
} // namespace VXCoreStackUtils
