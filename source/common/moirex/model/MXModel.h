#pragma once
// The size settings of one resize: the scene (which rectangle of the source is
// used and how much it is scaled), the resolution, the units the user works
// in, whether proportions are kept and the largest size the engine takes.
// Every new size is checked against the limits before it is taken; lengths
// inside the model are source pixels or inches, units appear only at the
// interface. GUI thread only.

#include <QString>
#include <cstdint>
#include <string>

#include "MXScene.h"
#include "MXResizeParams.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"

// Size units.
enum : int32_t {
    kMXUnitPixels = 0,
    kMXUnitInches = 1,
    kMXUnitCentimeters = 2,
    kMXUnitMillimeters = 3,
    kMXUnitPercent = 4,
};
// Resolution units.
enum : int32_t {
    kMXResPerInch = 0,
    kMXResPerCentimeter = 1,
};
// Which quantity a resize run fixes.
enum : int32_t {
    kMXPriorityFileSize = 1,
    kMXPriorityPercentZoom = 2,
    kMXPriorityPixelDims = 3,
    kMXPriorityResolution = 4,
};

// The limits every size setter checks.
inline constexpr double kMXMinExtent = 4;
inline constexpr double kMXMinResolution = 1;
inline constexpr double kMXMaxResolution = 4000;
// A document without a usable density (a PNG without resolution) is taken
// at this many pixels per inch.
inline constexpr double kMXDefaultResolution = 72;
// The settings version written with the settings.
inline constexpr double kMXSettingsVersion = 19.0;

class MXModel : public CBaseCore {
public:
    MXModel();

    // Virtual operations, in the order the glue relies on.
    virtual MXScene scene() const;
    virtual void setScene(const MXScene& scene); // no checks, imageSizeBytes kept
    virtual VXResult savePrefs();
    virtual VXResult savePriorityPref();
    virtual VXResult applyRunSettings(const MXResizeParams& params);
    virtual VXResult loadPrefs();

    // Set-up for an image of width x height pixels. A resolution that is not a
    // positive number is taken as 72 pixels per inch.
    VXResult setup(int32_t width, int32_t height, double resolution, int32_t bytesPerPixel,
                   int32_t maxDimension, bool takeReference);
    MXModel* reference() const { return mReference; }
    void revertToReference();
    void setReferenceFrom(const MXModel* other);
    static void copySettings(MXModel* destination, const MXModel* source);

    // Target size.
    double targetWidth(int32_t unit) const;
    double targetHeight(int32_t unit) const;
    uint32_t targetPixelWidth() const;
    uint32_t targetPixelHeight() const;
    VXResult setTargetWidth(double value, int32_t unit);
    VXResult setTargetHeight(double value, int32_t unit);
    void setTargetPixelWidth(int32_t pixels);
    void setTargetPixelHeight(int32_t pixels);
    void fallbackTargetWidth();
    void fallbackTargetHeight();
    VXResult setTargetSize(bool orientationFollow, int32_t unit, double width, double height,
                           bool* exchanged);
    // Fits the target into a width x height box: `swapped` (optional, in and
    // out) already set exchanges the box first; with `matchOrientation` a box
    // of the other orientation than the source (a side ratio above 1.1 counts)
    // is turned and `swapped` set. The sides are set with proportions free,
    // the width again when the horizontal scale came out larger; proportions
    // are constrained again. The first failing setter's code, or 0.
    VXResult fitToSize(bool matchOrientation, int32_t unit, double width, double height, bool* swapped);
    VXResult setSizeAndResolution(int32_t unit, double width, double height, double resolutionPerInch);
    VXResult applySizePreset(CFDictionaryRef preset, bool orientationFollow);

    // Resolution. An unknown resolution unit is logged as 4045: the getter
    // then answers per inch, the setter returns 4045 and changes nothing.
    double resolution(int32_t resUnit) const;
    VXResult setResolution(double value, int32_t resUnit);
    VXResult fallbackResolution();

    void setConstrain(bool on);
    bool constrain() const { return mConstrain; }

    void setUnits(int32_t unit, double version);
    // The size unit a stored code stands for in settings of a version: codes
    // of settings older than 9 are numbered differently. -1 for none.
    static int32_t unitForVersion(int32_t unit, double version);
    int32_t units() const { return mUnits; }
    void setDocResUnits(int32_t code);
    int32_t docResUnits() const { return mDocResUnits; }
    void setPixelUnits(int32_t code);
    int32_t pixelUnits() const { return mPixelUnits; }

    static double convertUnits(double value, int32_t from, int32_t to, double resolutionPerInch,
                               double percentReference);
    double convertLength(double value, int32_t from, int32_t to, double percentReference) const;
    static int32_t densityUnitFor(int32_t resUnit) { return resUnit == kMXResPerCentimeter ? 2 : 1; }

    double scaleX() const { return mScene.scaleX; }
    double scaleY() const { return mScene.scaleY; }
    void setScaleX(double v) { mScene.scaleX = v; }
    void setScaleY(double v) { mScene.scaleY = v; }
    double scaledLeft() const { return mScene.left * mScene.scaleX; }
    double scaledTop() const { return mScene.top * mScene.scaleY; }
    double sourceAspect() const { return mScene.height > 0 ? mScene.width / mScene.height : 0; }

    static bool unitName(int32_t code, std::string& out);
    static bool resolutionUnitName(int32_t code, std::string& out);
    static bool priorityName(int32_t code, std::string& out);
    static bool scalingPresetName(int32_t code, std::string& out);
    void dump() const;

    // Plain fields.
    double version() const { return mVersion; }
    int32_t maxDimension() const { return mMaxDimension; }
    int32_t bytesPerPixel() const { return mBytesPerPixel; }
    double imageSizeBytes() const { return mImageSizeBytes; }
    double originalImageSizeBytes() const { return mOriginalImageSizeBytes; }
    int32_t scalingPreset() const { return mScalingPreset; }
    void setScalingPreset(int32_t code) { mScalingPreset = code; }
    int32_t priority() const { return mPriority; }
    void setPriority(int32_t code) { mPriority = code; }
    bool firstSetup() const { return mFirstSetup; }
    int32_t initialWidth() const { return mInitialWidth; }
    int32_t initialHeight() const { return mInitialHeight; }
    CFDictionaryRef sizePreset() const { return mSizePreset; }
    const QString& sizePresetName() const { return mSizePresetName; }
    void setSizePresetName(const QString& name) { mSizePresetName = name; }

    // Whether a scene's target extents lie within 4 ... maxDimension pixels.
    bool extentsAllowed(const MXScene& scene) const;

    // The names the resize stack uses for some of these operations.
    void restoreSnapshot() { revertToReference(); }
    VXResult fallBackResolution() { return fallbackResolution(); }
    void fallBackToMaxWidthScale() { fallbackTargetWidth(); }
    void fallBackToMaxHeightScale() { fallbackTargetHeight(); }

protected:
    ~MXModel() override;

    // The resolution the conversions divide by: never 0.
    double effectiveResolution() const;
    void updateImageSizeBytes();
    // setTargetWidth (horizontal) or setTargetHeight.
    VXResult setTargetSide(double value, int32_t unit, bool horizontal);
    // Both scales at once when the extents they give are allowed (else
    // 4065, logged, and nothing changes).
    VXResult setScales(double sx, double sy);
    void clearSizePreset();
    // Step shared by size presets and setTargetSize: width then height with
    // proportions free; a refusal puts the previous scene back.
    VXResult applyWidthAndHeight(int32_t unit, double width, double height);
    void readCommonPrefs(bool german);

    double mVersion = kMXSettingsVersion;
    int32_t mMaxDimension = 0;
    int32_t mBytesPerPixel = 0;
    double mImageSizeBytes = 0;
    double mOriginalImageSizeBytes = 0;
    double mResolution = 0;
    bool mConstrain = true;
    int32_t mUnits = kMXUnitInches;
    int32_t mDocResUnits = kMXResPerInch;
    int32_t mScalingPreset = 0;
    MXModel* mReference = nullptr;
    int32_t mPriority = kMXPriorityPixelDims;
    MXScene mScene;
    int32_t mPixelUnits = kMXUnitPixels;
    bool mFirstSetup = true;
    int32_t mInitialWidth = 0;
    int32_t mInitialHeight = 0;
    CFDictionaryRef mSizePreset = nullptr;
    QString mSizePresetName;
    bool mGerman = false;
};

// Whether the user interface speaks German (German users start in
// centimetres and pixels per centimetre).
bool MXIsGermanLanguage();
