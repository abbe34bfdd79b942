#pragma once
// The photo-raw record: what the raw-processing layer made of one photo
// for a merge or a develop to start from again.
//
//   proxy          the proxy builder that read the photo (its white balance
//                  and source light answer relative and Kelvin white
//                  balances); the caller may take it over (takeProxy);
//   image          16-bit RGB proportional to light, in sRGB primaries
//                  (null in a record read from the file's headers only);
//   info           what the samples are (VXRawLinearImageInfo), always
//                  linear here: a sample times 2^mergeLevel is the light
//                  relative to the white of the bracket the photo was based on;
//   lensCorrection the lens correction the file carries itself (null: none),
//   lensCorrectionApplied  whether the pixels are corrected already,
//   lensKnown      whether the lens database knows the camera and lens.
//
// Records are made by the three decodes below and released by
// VXLumoraRelease. Threads: any thread; one record is used by one thread at
// a time.

#include <atomic>
#include <cstdint>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/rawprocessing/VXRawLinearImageInfo.h"

class VXRawProxyBuilder;

struct VXLumoraRawData {
    VXLumoraRawData();
    ~VXLumoraRawData();
    VXLumoraRawData(const VXLumoraRawData&) = delete;
    VXLumoraRawData& operator=(const VXLumoraRawData&) = delete;

    // The proxy builder for the caller to keep (null once taken).
    VXRawProxyBuilder* takeProxy();

    VXRawProxyBuilder* proxy = nullptr; // owned
    VXImageRef image = nullptr;         // one reference
    VXRawLinearImageInfo info;
    const VXLensData* lensCorrection = nullptr; // owned; the file's own correction
    bool lensCorrectionApplied = false;
    bool lensKnown = false;
    // The camera and lens the file names (what lensKnown was asked about).
    VXLumoraLensQuery lens;
};

// A raw file developed at full size (or half) as the HDR merge decodes it,
// with its lens named from the file's metadata. 1016 for a file that is not
// raw or cannot be unpacked; 1007 when cancelled.
VXResult VXLumoraDecodeForRaw(const std::string& path, bool halfSize, int32_t threads,
                              const std::atomic<bool>* cancel, VXLumoraRawData** outData);
// The record of a raw file whose pixels are decoded elsewhere (an open
// through the format layer): the file is parsed, not unpacked, so it has no
// image or proxy, only its lens and what the lens database knows of it.
// 1016 for a file that is not raw.
VXResult VXLumoraDescribeRaw(const std::string& path, VXLumoraRawData** outData);
// Linear pixels kept with their record (a merged photo's layer): `image`
// (RGB or grey, 8 or 16 bits; transparency dropped) decoded by `info`'s
// encoding into light. `flags` 0. 1005 for a null or unusable image or no
// record.
VXResult VXLumoraDecodeForGPULinearRGB(VXImageRef image, int32_t flags, const VXRawLinearImageInfo* info,
                                       VXLumoraRawData** outData);
// Display-referred pixels in `profile` (null: sRGB) made linear light
// through it (lcms2), for a photo that is not raw. `threads` 0 takes every
// core; `progress` (may be null) cancels with 1007.
VXResult VXLumoraDecodeForGPUFromVXImage(VXImageRef image, int32_t flags, VXColorProfileRef profile,
                                         int32_t threads, VXProgress* progress, VXLumoraRawData** outData);
// Frees a record (null is allowed).
void VXLumoraRelease(VXLumoraRawData* data);
// For holders that keep records behind an untyped pointer.
void VXLumoraReleaseOpaque(void* data);
