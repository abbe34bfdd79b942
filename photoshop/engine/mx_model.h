#pragma once
// The plug-in's resize model: scenes (a rectangle in document pixels with a
// scale pair), the parameter block of one engine run and the model that
// holds the image and crop scenes with their limits.

#include <cstdint>
#include <exception>

#include "vx/core/VXResult.h"

namespace mxps {

// R(v): the integer part of v + 0.5, v in double from single-precision
// operands (never negative here).
inline int32_t RoundHalf(double v) {
    return int32_t(v + 0.5);
}
// The pixel extent of [a, a + n) under scale s; each product in single
// precision, as the engine's own rounding of band edges.
inline int32_t PixelExtent(float s, float a, float n) {
    float end = (a + n) * s;
    float start = a * s;
    return RoundHalf(double(end)) - RoundHalf(double(start));
}
inline int32_t PixelOrigin(float s, float a) {
    float p = a * s;
    return RoundHalf(double(p));
}

struct MXScene {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    int32_t pixelWidth() const { return PixelExtent(scaleX, left, width); }
    int32_t pixelHeight() const { return PixelExtent(scaleY, top, height); }
    int32_t pixelLeft() const { return PixelOrigin(scaleX, left); }
    int32_t pixelTop() const { return PixelOrigin(scaleY, top); }
    bool isEmpty() const { return pixelHeight() <= 0 || pixelWidth() <= 0; }
    void reset() { *this = MXScene(); }
    bool operator==(const MXScene&) const = default;
};

// The parameters of one engine run (scripting keys in comments).
struct MXEngineParameters {
    bool valid = false;
    int32_t scaleBy = 0;                // 'mxBP': 2 magnification, 3 pixel dimensions, 4 resolution
    float horizMag = 0.0f;              // 'mxHM'
    float vertMag = 0.0f;               // 'mxVM'
    int32_t widthPixels = 0;            // 'mxPW'
    int32_t heightPixels = 0;           // 'mxPH'
    int32_t resolution = 0;             // 'mxRN'
    bool constrain = false;             // 'mxCP'
    bool grainEnabled = false;          // 'mxGE'
    int32_t grainStrength = 0;          // 'mxGS'
    bool sharpeningEnabled = false;     // 'mxSE'
    int32_t sharpenMethod = 0;          // 'mxSM'
    int32_t sharpenRadius = 0;          // 'mxSR'
    int32_t sharpenAmount = 0;          // 'mxSA'
    int32_t sharpenThreshold = 0;       // 'mxST'
    int32_t sharpenShadowThreshold = 0; // 'mxSS'
    int32_t textureAmount = 0;          // 'mxBS'
    int32_t textureThreshold = 0;       // 'mxTD'
    int32_t textureSmoothness = 0;      // 'mxTS'
    bool galleryWrapEnabled = false;
    int32_t galleryWrapThickness = 0;
    int32_t galleryWrapMethod = 0;
    bool galleryWrapNewLayer = false;
    float overlayRed = 0.0f, overlayGreen = 0.0f, overlayBlue = 0.0f, overlayAlpha = 0.0f;
};

// The exception of the engine glue: a result code with its place. Caught at
// the filter's and the automation's entries and turned back into the code.
class MXException : public std::exception {
public:
    MXException(VXResult code, const char* file, int line) : code(code), file(file), line(line) {}
    const char* what() const noexcept override { return "MXException"; }
    VXResult code;
    const char* file;
    int line;
};

enum MXUnit : int32_t {
    kMXUnitPixels = 0,
    kMXUnitPercent = 1,
    kMXUnitInches = 2,
    kMXUnitMillimetres = 3,
    kMXUnitCentimetres = 4,
    kMXUnitPoints = 5,
    kMXUnitPicas = 6,
};

class MXModel {
public:
    MXModel() = default;
    virtual ~MXModel();
    MXModel(const MXModel&) = delete;
    MXModel& operator=(const MXModel&) = delete;

    virtual MXScene imageSceneCopy() const { return imageScene; }
    virtual VXResult applyParameters(const MXEngineParameters& p);

    VXResult setHeightInUnit(double value, int32_t unit);
    VXResult changeResolution(double pixelsPerInch);
    void setConstrainProportions(bool on);
    void copySettings(const MXModel* other);

    // The crop when it is set, else the image scene.
    const MXScene& referenceScene() const { return cropScene.isEmpty() ? imageScene : cropScene; }
    bool sizeCheck(const MXScene& s) const;
    void recomputeDerived(const MXScene& s);

    int32_t maxDimension = 0;
    int32_t bytesPerPixel = 0;
    double targetBytes = 0;
    double widthInches = 0;
    double heightInches = 0;
    double resolution = 0;
    bool constrainProportions = true;
    bool lockCrop = false;
    int32_t units = kMXUnitInches;
    int32_t docResUnits = 0;
    MXModel* documentModel = nullptr; // owned
    int32_t scaleMode = 3;
    MXScene imageScene;
    MXScene cropScene;
    double cropAngle = 0;
};

} // namespace mxps
