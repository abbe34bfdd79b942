#pragma once
// The edit stack's filters: one image operation each, with named parameters,
// one or more input images and an output image, all on the processor (there
// is no graphics-card path on this platform). Filters are reference counted,
// made by the thread that renders a stack and used by that thread only; they
// take no lock. A filter never writes into an input image: every output is
// a new image.
//
// Each filter class has a description: a dictionary with "FilterName" (the
// class name) and "FilterParams", an array of one dictionary per parameter
// with "FilterParameterName", "FilterParameterType" ("float", "int", "bool",
// "string", "vec3", "vec4", "rect", "matrix": six floats of an affine
// transform, "floats": a fixed list of numbers such as a colour matrix), "FilterParameterDefault" and, for
// numbers, "FilterParameterMinimum" and "FilterParameterMaximum". Panes read the ranges from it; numeric
// parameters set through a stack item are kept inside them.
//
// Filters are made by class name from a process-wide registry
// (createFilterWithClassName), which already holds the framework's own
// filters; other libraries may register theirs.

#include <QString>
#include <QTransform>
#include <functional>
#include <vector>

#include "vx/core/VXHandle.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXColorProfile.h"

class VXCoreStackItem;

class VXCoreFilter : public CBaseCore {
public:
    using Factory = std::function<VXCoreFilter*()>;

    explicit VXCoreFilter(const QString& className);

    // Registers a filter class (replacing an earlier registration of the same
    // name). Safe from any thread.
    static void registerFilter(const QString& className, Factory factory);
    // A new filter of the class (one reference for the caller); 1016 (logged)
    // for a class nobody registered.
    static VXResult createFilterWithClassName(const QString& className, VXCoreFilter** outFilter);
    // The description of a registered class (not retained; lives as long as
    // the process), or null.
    static CFDictionaryRef descriptionForClassName(const QString& className);

    const QString& className() const { return mClassName; }
    // This filter's description (see above): the registered one of its class.
    CFDictionaryRef description() const { return descriptionForClassName(mClassName); }

    // Input images, retained; setting null clears the slot.
    void setInputImageAtIndex(VXCoreImage* image, int index);
    VXCoreImage* inputImageAtIndex(int index) const;
    int inputImageCount() const { return int(mInputs.size()); }
    void clearInputImages();

    // The preview scale the images are at (lengths in parameters are at
    // 100 % and are multiplied by it).
    virtual void setScaleFactor(float factor) { mScaleFactor = factor; }
    float scaleFactor() const { return mScaleFactor; }
    void setPreview(bool preview) { mPreview = preview; }
    bool preview() const { return mPreview; }
    // The profile the images are in (retained; null: the working space):
    // filters that work in linear light decode through its tone curve.
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile; }

    // Parameters by key. Getters answer `fallback` for a missing key or one
    // of another type (an integer reads as a float and the other way round).
    void setParamFloat(const char* key, float value);
    void setParamInt(const char* key, int32_t value);
    void setParamBool(const char* key, bool value);
    void setParamCFString(const char* key, CFStringRef value);
    void setParamVXVec3F(const char* key, const VXVec3F& value);
    void setParamFloats(const char* key, const std::vector<float>& values);
    void setParamRect(const char* key, const VXRectF& value);
    // Copies every entry of `params` over this filter's.
    void setParameters(CFDictionaryRef params);
    float paramFloat(const char* key, float fallback = 0) const;
    int32_t paramInt(const char* key, int32_t fallback = 0) const;
    bool paramBool(const char* key, bool fallback = false) const;
    QString paramString(const char* key) const;
    VXVec3F paramVXVec3F(const char* key) const;
    std::vector<float> paramFloats(const char* key) const;
    VXRectF paramRect(const char* key) const;
    CFDictionaryRef parameters() const { return mParams; } // not retained
    // The stack item whose own parameters this filter reads and writes
    // (VXCoreStackItem::filter), or null for a free filter. A bound filter's
    // writes go through the item: its ranges hold, undo, styles and archives
    // see them, and its bundle renders again.
    VXCoreStackItem* boundItem() const { return mItem; }
    // A centre the centring tool reports (fractions of the layer, the
    // uncropped photo) as the filter places it: with `fitToCanvas`, in
    // fractions of the document's canvas its stack holds
    // (VXCoreStackCtrlr::canvasRect); otherwise, or for a free filter, or
    // while the canvas is the layer, unchanged.
    VXPointF uncroppedCenterToCroppedCenter(const VXPointF& point, bool fitToCanvas) const;

    // Where the output lies, in the input's coordinates at the scale factor;
    // false when there is nothing to give. The default is input 0's extent.
    virtual bool outputExtent(VXRectF* extent) const;
    // The output image (one reference for the caller). The default makes an
    // image of input 0's format over the output extent made whole and calls
    // render. 1005 without input 0.
    virtual VXResult outputImage(VXCoreImage** outImage);
    // How many rows above and below a row its output reads (its inputs'
    // rows, at the scale factor; the picture's edges repeat as ever): a
    // band of rows rendered with that many more around it has the samples
    // the whole picture rendered at once has there. -1 (the default): the
    // output may read the whole picture.
    virtual int32_t rowReach() const { return -1; }

protected:
    friend class VXCoreStackItem;
    ~VXCoreFilter() override;
    // Shares `params` (the item's dictionary, retained) and forwards writes
    // to `item`; null unbinds and keeps a copy of what was there.
    void bindToItem(VXCoreStackItem* item, CFMutableDictionaryRef params);
    // Fills `output` (bounds = `rect` made whole) with the result. The
    // default copies input 0.
    virtual VXResult render(VXImageRef output, const VXRectF& rect);
    // True for a filter whose render writes every output pixel lying on
    // input 0 (the default render's copy of the input first, say): the
    // default output image then starts uncleared where input 0 covers it.
    virtual bool rendersEveryPixel() const { return false; }
    // Input 0's pixels (borrowed), or null.
    VXImageRef inputVXImage(int index = 0) const;
    // For filters whose neutral settings change nothing: input 0 itself
    // (another reference, not one sample touched) when `neutral`, else the
    // default output. 1005 without input 0.
    VXResult outputImageOrInputWhenNeutral(VXCoreImage** outImage, bool neutral);

    QString mClassName;
    std::vector<VXCoreImage*> mInputs;
    CFMutableDictionaryRef mParams = nullptr;
    float mScaleFactor = 1;
    bool mPreview = false;
    VXColorProfileRef mProfile = nullptr;
    VXCoreStackItem* mItem = nullptr; // borrowed: the item owns its bound filter
};
using VXCoreFilterOwner = VXHandle<VXCoreFilter*, VXCoreRelease<VXCoreFilter>>;

// Turns the input by "Angle" degrees plus "RotationAngle" (-45 ... 45, the
// transform bundle's level; the crop keeps "Angle") (positive turns
// counter-clockwise as seen on screen). Quarter and half turns move pixels exactly and keep the
// extent's origin (so the result lies on whole pixels); other angles turn
// about the extent's centre, resampled bilinearly, with transparent (or
// black) corners.
class VXCoreFilterRotationTransform : public VXCoreFilter {
public:
    VXCoreFilterRotationTransform();
    void setAngle(float degrees) { setParamFloat("Angle", degrees); }
    float angle() const { return paramFloat("Angle") + paramFloat("RotationAngle"); }
    bool outputExtent(VXRectF* extent) const override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Scales the input by "Scale" (above 0) about the extent's origin with
// bilinear sampling of pixel centres: what a view asks for when the nearest
// mip level is not quite its magnification. The output extent is the
// input's times the scale, made whole.
class VXCoreFilterBilinearScaleTransform : public VXCoreFilter {
public:
    VXCoreFilterBilinearScaleTransform();
    void setScale(float scale) { setParamFloat("Scale", scale); }
    float scale() const { return paramFloat("Scale", 1.0f); }
    bool outputExtent(VXRectF* extent) const override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Keeps the part of the input inside "CropRect" (at 100 %, multiplied by the
// scale factor); an empty crop rectangle keeps everything.
class VXCoreFilterCrop : public VXCoreFilter {
public:
    VXCoreFilterCrop();
    void setCropRect(const VXRectF& rect) { setParamRect("CropRect", rect); }
    VXRectF cropRect() const { return paramRect("CropRect"); }
    bool outputExtent(VXRectF* extent) const override;
};

// The input with a fully opaque transparency plane: an input without one
// gains it, an input with one has it set to full. The input is not changed.
class VXCoreFilterSetAlphaTo1 : public VXCoreFilter {
public:
    VXCoreFilterSetAlphaTo1();
    VXResult outputImage(VXCoreImage** outImage) override;
};

// Unsharp mask: "UnsharpMaskRadius" (pixels at 100 %), "UnsharpMaskStrength"
// (percent), "UnsharpMaskThreshold" (levels of 255 below which a difference
// is left alone).
//
// The setters take the units older presets give: the strength as a share of
// one (1.5 stores 150 %), the threshold as levels / 64 (0.5 stores 32
// levels), the radius in pixels, raised to the key's minimum.
class VXCoreFilterUnsharpMask : public VXCoreFilter {
public:
    VXCoreFilterUnsharpMask();
    int32_t rowReach() const override;
    void setStrength(float share);
    void setThreshold(float sixtyFourths);
    void setRadius(float pixels);

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// High pass: the detail above a blur of "SharpenHighPassRadius" pixels added
// back with "SharpenHighPassAmount" (0 ... 1, scaled to double strength).
class VXCoreFilterSharpenHighPass : public VXCoreFilter {
public:
    VXCoreFilterSharpenHighPass();
    int32_t rowReach() const override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Progressive sharpening: fine detail (one-pixel blur) and coarser detail
// (three-pixel blur) added back, weighted by "SharpenProgressiveDetail";
// "SharpenProgressiveAmount" is the strength (0 ... 1) and
// "SharpenProgressiveSmoothing" (0 ... 64 levels) leaves flat areas alone.
// setSmoothing takes levels / 64 (0.5 stores 32 levels), as older presets
// give it.
class VXCoreFilterSharpenProgressive : public VXCoreFilter {
public:
    VXCoreFilterSharpenProgressive();
    int32_t rowReach() const override;
    void setSmoothing(float sixtyFourths);

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Protect colours: input 0 is the sharpened image, input 1 the image before
// sharpening. The sharpening is taken back in dark tones
// ("ProtectColorsProtectDarks"), light tones ("ProtectColorsProtectLites")
// and skin tones ("ProtectColorsProtectSkin"), each 0 ... 64 (64 protects
// fully). Without input 1 the input passes through.
// setProtectDarks and setProtectLites take a share of full protection (older
// presets' 0 ... 64 / 64) and store it as the sharpening panes do (the
// slider / 100: 0 ... 0.64).
class VXCoreFilterProtectColors : public VXCoreFilter {
public:
    VXCoreFilterProtectColors();
    int32_t rowReach() const override;
    void setProtectDarks(float share);
    void setProtectLites(float share);

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Film grain: a deterministic grain texture (its pattern chosen by
// "FilmGrainName", its grain size by "FilmGrainSize", 0.5 ... 2) blended
// into the image with "FilmGrainAmount" (0 ... 1), then tinted towards
// "FilmGrainColor" (red, green, blue, alpha in 0 ... 1) by
// "FilmGrainColorOpacity". The texture is anchored to the image at 100 %, so
// a preview at another scale shows the same grain. The pattern is the film
// file's texture, repeated, when the film folder holds a picture of that
// name; otherwise (no folder, a name with a path in it, a missing or
// unreadable file: logged once) a pattern generated from the name. No film
// (an empty name: the film lists' "None") or no amount passes the input
// through untouched.
class VXCoreFilterFilmGrain : public VXCoreFilter {
public:
    VXCoreFilterFilmGrain();
    int32_t rowReach() const override { return 0; } // one pixel at a time
    // The folder of the film files (set once by the application; empty:
    // generated patterns only). Any thread.
    static void setFilmFolder(const QString& folder);
    static QString filmFolder();
    // The file name in the film folder of the film `name`: the name itself
    // when a file has it, else the first file (in name order) whose name
    // without its suffix is `name` ("Fine 400" -> "Fine 400.tif"); empty
    // when the folder has no such film or `name` is no plain file name.
    static QString filmFileName(const QString& name);
    bool isNeutral() const;
    VXResult outputImage(VXCoreImage** outImage) override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Wrap modes of the filters that read outside an input (the OpenGL texture
// constants): outside pixels are transparent black by default, the border
// colour with clamp-to-border, the nearest edge pixel with clamp-to-edge.
inline constexpr int32_t kVXCoreFilterWrapNone = 0;
inline constexpr int32_t kVXCoreFilterWrapClampToBorder = 33069;
inline constexpr int32_t kVXCoreFilterWrapClampToEdge = 33071;

// A cross-fade: input 0 weighted by 1 - "MixValue", input 1 by "MixValue"
// (clamped to 0 ... 1), pixel by pixel in the shared coordinates of both
// extents. The output covers input 0's extent and has its format; where
// input 1 has no pixel "WrapMode" decides what is mixed in ("BorderColor",
// red, green, blue, alpha in 0 ... 1, with clamp-to-border). A grey input 1
// mixed into a colour input 0 counts as grey in every colour plane; a
// missing transparency plane counts as opaque.
class VXCoreFilterMix : public VXCoreFilter {
public:
    VXCoreFilterMix();
    void setInputImage0(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setInputImage1(VXCoreImage* image) { setInputImageAtIndex(image, 1); }
    void setMixValue(float mix) { setParamFloat("MixValue", mix); }
    float mixValue() const { return paramFloat("MixValue"); }
    void setWrapMode(int32_t mode) { setParamInt("WrapMode", mode); }
    int32_t wrapMode() const { return paramInt("WrapMode"); }
    // Red, green, blue, alpha in 0 ... 1.
    void setBorderColor(float r, float g, float b, float a) { setParamFloats("BorderColor", {r, g, b, a}); }

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// Places the input by an affine transform ("Transform": m11, m12, m21, m22,
// dx, dy as QTransform has them, so a point p goes to p * T). The output
// covers the transformed extent made whole. A whole-pixel translation moves
// the pixels exactly; anything else samples bilinearly, with "WrapMode" and
// "BorderColor" (as the mix filter has them) where the input has no pixel.
class VXCoreFilterAffineTransform : public VXCoreFilter {
public:
    VXCoreFilterAffineTransform();
    void setInputImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setTransform(const QTransform& transform);
    QTransform transform() const;
    void setWrapMode(int32_t mode) { setParamInt("WrapMode", mode); }
    int32_t wrapMode() const { return paramInt("WrapMode"); }
    void setBorderColor(float r, float g, float b, float a) { setParamFloats("BorderColor", {r, g, b, a}); }
    bool outputExtent(VXRectF* extent) const override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

// The blending options of a bundle (its last stack item): input 0 is the
// bundle's result so far, input 1 the bundle's input. The result is mixed
// over the input by "BlendingOptionsBlendMode" (the document's blend codes),
// "BlendingOptionsOpacity" (0 ... 1) and the limits: "BlendingOptionsApplyType"
// (0 all ... 12 neutrals, 13 the colour "BlendingOptionsApplyColor"),
// "BlendingOptionsApplyRange" (0 ... 1), "BlendingOptionsProtectHighlights"
// and "...ProtectShadows" (0 ... 100), "...ProtectSkin" (0 ... 1). Neutral
// options, or no input 1, pass input 0 through.
inline constexpr const char* kVXCoreFilterBlendingOptionsClass = "VXCoreFilterBlendingOptions";
class VXCoreFilterBlendingOptions : public VXCoreFilter {
public:
    VXCoreFilterBlendingOptions();
    bool isNeutral() const;
    VXResult outputImage(VXCoreImage** outImage) override;
    // The "Apply To" limits and protections the parameters give (out of
    // range values clamped, unreadable ones at their defaults).
    VXEffectsBlendLimits blendLimits() const;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};
