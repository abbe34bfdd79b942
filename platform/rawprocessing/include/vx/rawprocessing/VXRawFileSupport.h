#pragma once
// Raw files as linear light for the merges: LibRaw opens and unpacks the
// sensor data, and our own stages make it RGB.
//
//   VXRawFileSupport   one raw file: parseFile (open, sizes, colour data),
//                      then decodeFile (unpack the sensor values);
//   VXRawProxyBuilder  the unpacked sensor data as 16-bit RGB proportional
//                      to light, in sRGB primaries and white balanced as
//                      shot: a Bayer mosaic demosaiced by row bands in
//                      parallel (half size: one pixel a 2x2 cell; full size:
//                      the stages of VXRawStages.h), upright by the file's
//                      orientation.
//                      Sensors without a 2x2 mosaic (X-Trans, linear DNGs)
//                      go through LibRaw's own interpolation, kept linear.
//
// Threads: any thread; an object is used by one thread at a time. Both
// take a cancel flag; a raised flag ends the work with 1007.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/rawprocessing/VXRawLinearImageInfo.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"
#include "vx/rawprocessing/VXRawStages.h"

class VXRawFileSupport : public VXRawBase {
public:
    VXRawFileSupport();
    ~VXRawFileSupport();
    VXRawFileSupport(const VXRawFileSupport&) = delete;
    VXRawFileSupport& operator=(const VXRawFileSupport&) = delete;

    // False when the file is not a raw file LibRaw can read.
    bool parseFile(const std::string& path);
    // False when the sensor data cannot be unpacked (truncated, corrupt).
    bool decodeFile();
    // How many files this process has unpacked (every decodeFile that
    // reached LibRaw's unpack), for callers that check a road decodes once.
    static int64_t unpackCount();
    bool parsed() const { return mParsed; }
    bool decoded() const { return mDecoded; }
    // The developed size (before the orientation).
    int32_t width() const;
    int32_t height() const;
    // Whether LibRaw knows the camera's colour matrix (camera to sRGB
    // keeps white white): its colour, and so a Kelvin white balance, is
    // the camera's own rather than a guess. Needs a parsed file.
    bool hasCameraMatrix() const;
    // The light the file was shot under as LibRaw reads it: the as-shot
    // white balance against the camera's daylight balance, turned through
    // the camera matrix into linear sRGB (green 1). False without a parsed
    // file or as-shot data.
    bool asShotLight(float rgb[3]) const;
    // LibRaw's own name of the camera ("Make Model" of its normalised
    // names); empty before a parse.
    std::string cameraName() const;
    // The camera and lens the file names, with the focal length and
    // f-number of the shot (0 where the file does not say); empty before a
    // parse.
    VXLumoraLensQuery lensQuery() const;

    struct Impl;
    Impl* impl() const { return mImpl.get(); }

private:
    std::unique_ptr<Impl> mImpl;
    bool mParsed = false, mDecoded = false;
};

class VXRawProxyBuilder : public VXRawBase {
public:
    // Builds `*outImage` (a new 16-bit RGB image) from a decoded file:
    // `halfSize` gives one pixel a 2x2 sensor cell. `threads` 0 takes every
    // core. 1005 for a file not decoded, 1016 for sensor data our stages
    // cannot read, 1007 when cancelled.
    VXResult buildLinearImage(const VXRawFileSupport& file, bool halfSize, int32_t threads,
                              VXImageRef* outImage);
    // The white balance (red, green, blue gains, green 1) the last image used.
    const float* whiteBalance() const { return mWhiteBalance; }
    // The sensor of the last file prepared (a 2x2 mosaic), as the raw
    // stages read it; not valid for other sensors or before a build. It
    // points into the file's unpacked data: valid while that file lives
    // and stays decoded.
    const VXRawSensorView& sensorView() const { return mSensor; }
    // What the last image is: raw (a file built through our stages, its
    // samples proportional to light) and the decode's calibration (the
    // white balance above, the source's light, the camera's name). A
    // builder that built nothing says "not raw" and no calibration.
    void createLinearImageInfo(VXRawLinearImageInfo* info) const;

    // ---- the source's light, for white balances relative to it --------------
    // An image instead of a raw file: 8-bit sRGB pixels, red, green and
    // blue of each in turn, `rowBytes` a row (copied). False, and no
    // image kept, for null pixels, a size under 2 x 2 or rows shorter than
    // the width.
    bool setAuxRAWData(const uint8_t* rgb, int32_t width, int32_t height, int32_t rowBytes);
    // Measures the light the source shows: a parsed raw file's as-shot
    // light, or without one (null) the image of setAuxRAWData, by the
    // mean of its linear colours (grey world; clipped and near-black
    // pixels left out). A neutral source is daylight. False when there is
    // neither or nothing to measure (the light stays daylight). A file
    // also names the camera for altId.
    bool setupSource(const VXRawFileSupport* file);
    // The relative temperature and tint (-1 ... 1) that turn the source's
    // light into the Kelvin light `kelvin` with the tint `tint` (-1 ...
    // 1, magenta up): a unit of temperature is 100 mired; the tint passes
    // through. Non-finite or non-positive Kelvin values count as the
    // source's light.
    void relativeTempTintFromKelvinTempTint(float kelvin, float tint, float* temperature,
                                            float* outTint) const;
    // The source's light in mired (daylight, 5500 K, when nothing was
    // measured).
    double sourceMired() const { return mSourceMired; }
    // The camera's other name, for camera-specific profiles: LibRaw's own
    // name of the camera of the file handed to setupSource; empty for a
    // builder without one.
    std::string altId() const { return mAltId; }

    static constexpr double kDaylightMired = 1e6 / 5500.0;
    // Mired of one stop between red and blue along the daylight-to-tungsten
    // locus in linear sRGB (3000 K is about two stops redder than 5500 K).
    static constexpr double kMiredPerStop = 77.0;

private:
    float mWhiteBalance[3] = {1, 1, 1};
    std::vector<uint8_t> mAux;
    int32_t mAuxWidth = 0, mAuxHeight = 0;
    double mSourceMired = kDaylightMired;
    std::string mAltId;
    bool mBuilt = false;
    std::string mBuiltCamera;
    VXRawSensorView mSensor;
};

// Whether the file at `path` is a raw file of the first tier: LibRaw opens
// it and knows its camera's colour matrix (VXRawFileSupport::hasCameraMatrix).
bool VXLumoraIsRawTier1(const std::string& path);

// Opens, unpacks and builds in one step: the HDR merge's raw road.
// 1016 for a file that is not raw or cannot be unpacked. `outInfo`, when
// given, is filled as createLinearImageInfo fills it (the source's light
// measured from the file).
VXResult VXLumoraDecodeForHDR(const std::string& path, bool halfSize, int32_t threads,
                              const std::atomic<bool>* cancel, VXImageRef* outImage,
                              VXRawLinearImageInfo* outInfo = nullptr);
