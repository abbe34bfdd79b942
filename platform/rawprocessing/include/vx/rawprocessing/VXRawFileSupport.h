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
//                      each missing colour the mean of its 3x3 neighbours
//                      of that colour), upright by the file's orientation.
//                      Sensors without a 2x2 mosaic (X-Trans, linear DNGs)
//                      go through LibRaw's own interpolation, kept linear.
//
// Threads: any thread; an object is used by one thread at a time. Both
// take a cancel flag; a raised flag ends the work with 1007.

#include <cstdint>
#include <memory>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"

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
    bool parsed() const { return mParsed; }
    bool decoded() const { return mDecoded; }
    // The developed size (before the orientation).
    int32_t width() const;
    int32_t height() const;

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

private:
    float mWhiteBalance[3] = {1, 1, 1};
};

// Opens, unpacks and builds in one step: the HDR merge's raw road.
// 1016 for a file that is not raw or cannot be unpacked.
VXResult VXLumoraDecodeForHDR(const std::string& path, bool halfSize, int32_t threads,
                              const std::atomic<bool>* cancel, VXImageRef* outImage);
