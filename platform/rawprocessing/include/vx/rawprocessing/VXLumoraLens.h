#pragma once
// Lens corrections from the lensfun database. The database is loaded once
// per process (from the system's lensfun data); a missing or damaged one
// leaves every list empty and corrects nothing, with one log line.
//
// Threads: any thread; the database is read-only once loaded.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// A photo's lens numbers: focal length (mm), f-number, and the camera's crop
// factor (0 when unknown: the database's camera tells).
struct VXLensData {
    float focalLength = 0;
    float fNumber = 0;
    float cropFactor = 0;
    bool operator==(const VXLensData&) const = default;
};

// What EXIF says of the camera and lens.
struct VXLumoraLensQuery {
    std::string cameraMaker, cameraModel, lensMaker, lensModel;
    VXLensData data;
};

// Corrections to apply (bits).
enum : int32_t {
    kVXLumoraCorrectDistortion = 1,
    kVXLumoraCorrectTCA = 2,
    kVXLumoraCorrectVignetting = 4,
    kVXLumoraCorrectAll = 7,
};

// The lens makers the database knows, sorted, each once.
VXResult VXLumoraCreateLensMakersList(std::vector<std::string>* outMakers);
// The lens models of one maker, sorted.
VXResult VXLumoraCreateLensModelsList(const std::string& maker, std::vector<std::string>* outModels);
// The database's lens for the query (its full model name), the crop factor
// used and the lens's maker as the database spells it (EXIF often names a
// lens without its maker); false when the camera or lens is unknown.
bool VXLumoraGetLensMatch2(const VXLumoraLensQuery& query, std::string* outLens, float* outCropFactor,
                           std::string* outLensMaker = nullptr);

// Writes `input` corrected for the query's lens into `output` (same bounds
// and format; an 8- or 16-bit RGB or grey image, transparency resampled with
// the rest; pixels with no source become transparent, or black without
// transparency). `*applied` tells whether anything was corrected: an
// unknown lens copies the input. `reverse` applies the lens's faults instead
// (tests make distorted pictures with it). 1005 for mismatched images.
VXResult VXLumoraCorrectLens(VXImageRef input, VXImageRef output, const VXLumoraLensQuery& query,
                             int32_t flags, bool reverse, bool* applied);

// Tests only: loads the database from `folder` instead (an empty string goes
// back to the system's) before the next use.
void VXLumoraSetLensDatabaseFolderForTesting(const std::string& folder);
