#pragma once
// The framework's own bundle classes: the crop bundle (turns the image to an
// orientation, by an angle, and crops it), the sharpening bundle (one of
// three sharpening methods, then colour protection) and the film-grain
// bundle.

#include "vx/framework/VXCoreStackNode.h"

// Filter class names of the framework's stack items.
inline constexpr const char* kVXCoreFilterSharpenHighPass = "VXCoreFilterSharpenHighPass";
inline constexpr const char* kVXCoreFilterSharpenProgressive = "VXCoreFilterSharpenProgressive";
inline constexpr const char* kVXCoreFilterUnsharpMask = "VXCoreFilterUnsharpMask";
inline constexpr const char* kVXCoreFilterProtectColors = "VXCoreFilterProtectColors";
inline constexpr const char* kVXCoreFilterFilmGrain = "VXCoreFilterFilmGrain";
inline constexpr const char* kVXCoreFilterRotationTransform = "VXCoreFilterRotationTransform";
inline constexpr const char* kVXCoreFilterCrop = "VXCoreFilterCrop";
inline constexpr const char* kVXCoreFilterSetAlphaTo1 = "VXCoreFilterSetAlphaTo1";

// What the crop tool exchanges with a crop bundle.
struct VXCoreStackCropState {
    bool enabled = false;
    float angle = 0;
    VXRectF cropRect; // at 100 %, in the turned image; empty keeps everything
    bool operator==(const VXCoreStackCropState&) const = default;
};

// The crop bundle: the input turned from orientation 1 to its orientation,
// then by its angle, then cropped to its crop rectangle. Info keys
// "CropOrientation", "CropAngle", "CropRect" (x, y, width, height).
class VXCoreStackBundleCrop : public VXCoreStackBundle {
public:
    VXCoreStackBundleCrop();

    int32_t orientation() const { return mCropOrientation; }
    void setOrientation(int32_t orientation);
    // The state's `enabled` is whether the crop shows: false while a crop
    // session shows the whole photo under its frame (shownWhole).
    virtual VXCoreStackCropState cropState() const;
    virtual void setCropState(const VXCoreStackCropState& state);
    // A crop session's view of the whole photo: the bundle renders as off
    // while it is set, but its own enabled state, which its settings,
    // snapshots and undo steps record, stays as it is. A session's view is
    // never a setting: a snapshot taken while the crop tool is open and put
    // back after it was left gives a crop that shows (loading settings
    // clears it).
    bool shownWhole() const { return mShownWhole; }
    void setShownWhole(bool on);
    bool enabled() const override { return VXCoreStackBundle::enabled() && !mShownWhole; }
    // Turns the bundle by the rotation: its orientation becomes the
    // rotation's target, and a crop rectangle (which lies in the turned
    // image) is turned with it inside the new image size.
    virtual VXResult rotate(const VXCoreStackRotateParams& params);
    // True in the state a new crop bundle has.
    bool isDefault() const;
    bool isDocChangeBundle() const override { return true; }
    // The crop preset the frame last had (category, index in it, width and
    // height swapped), kept with the bundle so the next session shows it;
    // an empty category: none. It changes no pixel.
    void presetInfo(QString* category, int32_t* index, bool* flipped) const;
    void setPresetInfo(const QString& category, int32_t index, bool flipped);
    // Everything a crop session changes on this bundle, as plain values: a
    // crop step keeps two of these rather than two settings archives. Its
    // `enabled` is the bundle's own (a session's view of the whole photo
    // is no part of it).
    struct SessionState {
        bool enabled = true;
        int32_t orientation = 1;
        float angle = 0;
        VXRectF cropRect;
        QString presetCategory;
        int32_t presetIndex = 0;
        bool presetFlipped = false;
        bool operator==(const SessionState&) const = default;
    };
    SessionState sessionState() const;
    void restoreSessionState(const SessionState& state);

    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleCrop() override = default;
    void readCropKeys(CFDictionaryRef info);

    int32_t mCropOrientation = 1;
    float mCropAngle = 0;
    VXRectF mCropRect;
    QString mPresetCategory;
    int32_t mPresetIndex = 0;
    bool mPresetFlipped = false;
    bool mShownWhole = false;
};

// Sharpening: stack items high pass, progressive, unsharp mask (the methods;
// the panes keep one enabled) and protect colours, in that order. A new
// bundle has the progressive method and protect colours enabled. On the
// edit stack it also carries blending options (its bundle info says so):
// they mix the protected result over the bundle's input before the mask
// and the bundle's own opacity. The resize stack's bundle has none.
class VXCoreStackBundleSharpening : public VXCoreStackBundle {
public:
    VXCoreStackBundleSharpening();

    VXCoreStackItem* highPassStackItem() const { return stackItemWithClassID(kVXCoreFilterSharpenHighPass); }
    VXCoreStackItem* progressiveStackItem() const {
        return stackItemWithClassID(kVXCoreFilterSharpenProgressive);
    }
    VXCoreStackItem* unsharpMaskStackItem() const { return stackItemWithClassID(kVXCoreFilterUnsharpMask); }
    VXCoreStackItem* protectColorsStackItem() const {
        return stackItemWithClassID(kVXCoreFilterProtectColors);
    }
    // Null on a bundle without blending options.
    VXCoreStackItem* blendingOptionsStackItem() const;
    void setHighPassFilterEnabled(bool on);
    void setProgressiveFilterEnabled(bool on);
    void setUnsharpMaskFilterEnabled(bool on);

    VXResult reset() override;

protected:
    ~VXCoreStackBundleSharpening() override = default;
    // The enabled methods in order, then protect colours against the input,
    // then the blending options over the input.
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;
    void setDefaultItemStates();
};

// The overall settings: one stack item, the blending options, which mix
// everything the stack made before it over the unedited photo (the base
// image at the render's scale) by "BlendingOptionsOpacity", the master
// opacity. At 1 (or with neutral options) the stack's result passes
// through; at 0 the photo shows unedited. A stack whose result no longer
// lies over the photo (cropped, turned or resized before this group)
// passes through too.
class VXCoreStackBundleOverallSettings : public VXCoreStackBundle {
public:
    VXCoreStackBundleOverallSettings();

    VXCoreStackItem* blendingOptionsStackItem() const;
    float masterOpacity() const;          // 1 without the item
    void setMasterOpacity(float opacity); // clamped to 0 ... 1
    bool canDisable() const override { return false; }
    bool supportsMask() const override { return false; }

protected:
    ~VXCoreStackBundleOverallSettings() override = default;
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;
};

// Film grain: one stack item, the grain filter.
class VXCoreStackBundleFilmGrain : public VXCoreStackBundle {
public:
    VXCoreStackBundleFilmGrain();

    VXCoreStackItem* filmGrainStackItem() const { return stackItemAtIndex(0); }
    void setGrainAmount(float amount); // 0 ... 1
    void setGrainSize(float size);     // 0.5 ... 2
    void setGrainName(const QString& name);
    float grainAmount() const;
    float grainSize() const;
    QString grainName() const;

protected:
    ~VXCoreStackBundleFilmGrain() override = default;
};
