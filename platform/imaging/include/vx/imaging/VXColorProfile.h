#pragma once
// Colour profiles through lcms2: the standard profiles by four-character code,
// profiles by name (the standard display names, then ICC files in the user's
// and the system's colour folders), profiles from embedded ICC data, and
// conversion of image pixels between profiles, in place or into another image,
// on several threads.

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXVec3F.h"

struct VXColorProfile;
using VXColorProfileRef = VXColorProfile*;

// An installed profile file: its display name and where it lies; with
// VXColorProfileDescMakeFromPath also its device class (the ICC header's).
struct VXColorProfileDesc {
    std::string displayName;
    std::string path;
    uint32_t deviceClass = 0;
};

// Four characters read as a big-endian 32-bit number.
constexpr uint32_t VXFourCC(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// Standard profiles.
constexpr uint32_t kVXColorProfileSRGB = VXFourCC('s', 'r', 'g', 'b');
constexpr uint32_t kVXColorProfileAdobeRGB = VXFourCC('a', 'r', 'g', 'b');
constexpr uint32_t kVXColorProfileProPhoto = VXFourCC('p', 'r', 'o', 'p'); // ProPhoto RGB, gamma 1.8
constexpr uint32_t kVXColorProfileProPhoto22 =
    VXFourCC('p', 'p', '2', '2'); // the edit working space, gamma 2.2
constexpr uint32_t kVXColorProfileGray22 = VXFourCC('g', 'r', '2', '2');
constexpr uint32_t kVXColorProfileLab = VXFourCC('l', 'a', 'b', ' ');
constexpr uint32_t kVXColorProfileProPhotoLinear =
    VXFourCC('p', 'l', 'i', 'n'); // ProPhoto primaries, gamma 1.0 (linear DNG)

extern const char* const kVXColorProfileDisplayNameSRGB;
extern const char* const kVXColorProfileDisplayNameAdobeRGB1998;
extern const char* const kVXColorProfileDisplayNameProPhoto;
extern const char* const kVXColorProfileDisplayNameProPhoto22;
extern const char* const kVXColorProfileNameProPhoto22;
extern const char* const kVXColorProfileDisplayNameGray22;
extern const char* const kVXColorProfileDisplayNameLab;
extern const char* const kVXColorProfileDisplayNameProPhotoLinear;

// An empty profile (no ICC data yet; not valid until data are set).
VXResult VXColorProfileCreate(VXColorProfileRef* outProfile);
VXResult VXColorProfileCreateStandard(uint32_t code, VXColorProfileRef* outProfile);
// Tests only: from now on the standard profile `code` cannot be made, as when
// lcms2 fails to build it (VXColorProfileCreateStandard answers
// kVXErrColorProfile); 0 makes every standard profile again.
void VXColorProfileFailStandardForTesting(uint32_t code);
// By name: a standard display name or code text (case-insensitive), else an
// ICC file in the colour folders whose description or file name matches,
// or the ICC file at an absolute path.
// kVXErrColorProfile when nothing matches.
VXResult VXColorProfileCreateWithName(const char* name, VXColorProfileRef* outProfile);
VXResult VXColorProfileCreateDeviceNamed(const char* name, VXColorProfileRef* outProfile);
VXResult VXColorProfileCreateWithICCData(const void* data, size_t size, VXColorProfileRef* outProfile);
VXResult VXColorProfileCreateFromDisk(const char* path, VXColorProfileRef* outProfile);
VXColorProfileRef VXColorProfileRetain(VXColorProfileRef profile);
void VXColorProfileRelease(VXColorProfileRef profile);
// The references held on a profile (0 for null); for diagnostics and tests.
int32_t VXColorProfileGetRetainCount(VXColorProfileRef profile);
using VXColorProfileOwner = VXHandle<VXColorProfileRef, VXColorProfileRelease>;

// Replaces the ICC data (checked by lcms2; kVXErrColorProfile when they do not
// parse, and the profile keeps its old data). Empty data clear the profile.
VXResult VXColorProfileSetICCData(VXColorProfileRef profile, const void* data, size_t size);
const uint8_t* VXColorProfileGetICCData(VXColorProfileRef profile, size_t* outSize);
bool VXColorProfileIsValid(VXColorProfileRef profile);
// The standard code of the profile, or 0 for any other profile.
uint32_t VXColorProfileGetStandard(VXColorProfileRef profile);
// The profile's description (its display name).
std::string VXColorProfileGetDisplayName(VXColorProfileRef profile);
// kVXColorSpaceGray, RGB, CMYK, Lab, or kVXColorSpaceNone.
int32_t VXColorProfileGetColorSpaceType(VXColorProfileRef profile);
// Same ICC data, apart from the header's creation date and profile
// identifier (the same profile made or written at another time is equal).
bool VXColorProfileEqual(VXColorProfileRef a, VXColorProfileRef b);

// Rendering intents, the `flags` of the conversions: perceptual, or relative
// colorimetric (also any other value, 0 included). Black-point compensation
// is always on.
constexpr int32_t kVXColorProfileIntentPerceptual = 1;
constexpr int32_t kVXColorProfileIntentRelativeColorimetric = 2;

// Converts `rect` of `srcImage` from `srcProfile` to `dstProfile` into the
// same rectangle of `dstImage` (which may be `srcImage`: in place).
// Transparency planes are carried over. The image colour spaces must match
// the profiles'; a different colour space needs a separate destination image
// of the profile's colour space. `threads` 0 or less: one per processor.
VXResult VXColorProfileConvertProfile2(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                       VXImageRef srcImage, VXImageRef dstImage, const VXRect& rect,
                                       int32_t threads, int32_t flags);
VXResult VXColorProfileConvertProfile(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                      VXImageRef srcImage, VXImageRef dstImage, const VXRect& rect,
                                      int32_t flags);
// Converts the whole of an RGB `image` in place from `from` to `to`
// (relative colorimetric). A null, invalid or non-RGB `from`, a null `to`, a
// non-RGB image or two equal profiles leave the image as it is (no error):
// what a preview does with pixels whose profile it may not know.
// The process's one standard sRGB profile, made on first use and kept (not
// to be released by the caller).
VXColorProfileRef VXColorProfileSharedSRGB();
VXResult VXColorProfileConvertImageInPlace(VXImageRef image, VXColorProfileRef from, VXColorProfileRef to,
                                           int32_t threads);

// A conversion between two profiles for images of one layout each (depth,
// planes, interleaved or planar), made once and applied to any number of
// rectangles: a large image converted band by band, or from several threads
// at once, pays for the conversion's set-up (lcms2's pipeline, the quick
// tables of matrix-shaper profiles and their check against lcms2) once.
// VXColorProfileConvertProfile2 runs through the same transforms. Recent
// transforms are kept (by the profiles' ICC data, the two layouts and the
// intent), so a second create of the same conversion returns the same one.
struct VXColorTransform;
using VXColorTransformRef = VXColorTransform*;
// `srcLike` and `dstLike` give the layouts (their pixels are not read);
// their colour spaces must be the profiles'. `flags` is the intent, as for
// the conversions. kVXErrColorProfile when lcms2 cannot join the profiles,
// kVXErrImageMode when an image does not fit its profile.
VXResult VXColorTransformCreate(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                VXImageRef srcLike, VXImageRef dstLike, int32_t flags,
                                VXColorTransformRef* outTransform);
VXColorTransformRef VXColorTransformRetain(VXColorTransformRef transform);
void VXColorTransformRelease(VXColorTransformRef transform);
using VXColorTransformOwner = VXHandle<VXColorTransformRef, VXColorTransformRelease>;
// Converts `rect` of `srcImage` into the same rectangle of `dstImage`
// (which may be `srcImage` when both have one layout), as
// VXColorProfileConvertProfile2 does; the images must have the layouts the
// transform was made for (kVXErrImageMode otherwise). `threads` 0 or less:
// one per processor; 1 on the caller's thread only (a caller that runs
// bands on workers of its own).
VXResult VXColorTransformApply(VXColorTransformRef transform, VXImageRef srcImage, VXImageRef dstImage,
                               const VXRect& rect, int32_t threads);
// Converts the whole of `image` in place into the transform's destination
// layout where that layout's pixels are smaller (16-bit samples to 8-bit
// ones, same planes): no second image is made, and the memory the smaller
// pixels no longer need goes back to the system. The image must be the
// caller's alone (one reference, unlocked, interleaved rows without padding
// in memory of its own) and the transform one of the quick matrix-shaper
// ones; VXColorTransformCanApplyInPlace says whether both are so, and
// VXColorTransformApplyInPlace answers kVXErrImageMode (the image left as
// it was) when they are not.
bool VXColorTransformCanApplyInPlace(VXColorTransformRef transform, VXImageRef image);
VXResult VXColorTransformApplyInPlace(VXColorTransformRef transform, VXImageRef image, int32_t threads);

// The ICC profiles installed in the colour folders ($XDG_DATA_HOME/color/icc
// or ~/.local/share/color/icc, ~/.color/icc, /usr/local/share/color/icc,
// /usr/share/color/icc), by display name within each folder; a name found in
// an earlier folder hides the same name in a later one, and files lcms2
// cannot read are left out. 0, also when no folder exists.
VXResult VXColorProfileGetICCProfilesCopy(std::vector<VXColorProfileDesc>* outProfiles);
std::string VXColorProfileDescGetDisplayName(const VXColorProfileDesc& desc);
// The description of the profile file at `path` (the caller releases it
// with VXColorProfileDescRelease): 1016 for no file, 1208 for data lcms2
// does not read (logged).
VXResult VXColorProfileDescMakeFromPath(const std::string& path, VXColorProfileDesc** outDesc);
// The device class as a number: 1 input, 2 output, 3 display, 4 colour
// space, 5 abstract, 6 device link, 7 named colours; 0 for none or another.
int32_t VXColorProfileDescGetType(const VXColorProfileDesc* desc);
void VXColorProfileDescRelease(VXColorProfileDesc* desc);
// Whether the file is a profile a user may import for photos: it reads and
// its data colour space is RGB. 1016 for no file (`valid` false).
VXResult VXColorProfileUserColorProfileValid(const std::string& path, bool* valid);
// The same for the profiles of the output (printer) class only, followed by
// the printer profiles of the system's colour manager (see below) whose
// names the folders do not hold.
VXResult VXColorProfileGetPrinterProfilesCopy(std::vector<VXColorProfileDesc>* outProfiles);
// The system's colour manager (colord): a source of the ICC files it keeps
// for printers. The application installs one where the manager can be
// reached; without one (or when it answers nothing) only the folders count.
// Files that do not read, or are not of the output class, are left out.
// Profiles of the source open by name (VXColorProfileCreateWithName) after
// the folders' ones. Null removes the source. Any thread.
using VXColorProfilePrinterSource = std::function<std::vector<std::string>()>;
void VXColorProfileSetSystemPrinterSource(VXColorProfilePrinterSource source);

// Converts an RGB image (8 or 16 bits, in place) out of `profile` into sRGB,
// the colours a screen or a printer without a profile of its own expects.
// An image already in sRGB is left alone.
VXResult VXColorProfileApplyToImage(VXColorProfileRef profile, VXImageRef image);

// Soft proofing: how a photo printed through a printer profile looks on a
// display. Options of VXColorProfileSoftProofImage.
enum : uint32_t {
    // The paper's white and the ink's black as printed (absolute
    // colorimetric to the display) instead of mapped to the display's own.
    kVXSoftProofSimulatePaperAndInk = 1,
    // Colours the printer cannot reach are shown in middle grey.
    kVXSoftProofGamutCheck = 2,
};
// Converts `rect` of an RGB `image` in place from `srcProfile` to
// `displayProfile` as printed through `proofProfile` (any colour space) with
// the print's `intent` (the conversions' flags). `threads` as for the
// conversions.
VXResult VXColorProfileSoftProofImage(VXColorProfileRef srcProfile, VXColorProfileRef proofProfile,
                                      VXColorProfileRef displayProfile, VXImageRef image, const VXRect& rect,
                                      int32_t threads, int32_t intent, uint32_t options);
// The proof profile's paper white as an 8-bit colour of the display profile
// (white when the conversion fails).
VXResult VXColorProfileGetProofPaperColor(VXColorProfileRef proofProfile, VXColorProfileRef displayProfile,
                                          uint8_t outRGB[3]);

// The soft proof as a colour cube: the proofed display colours of a
// `cubeSize`³ grid of `srcProfile` colours (RGB), through `proofProfile`
// with the print's `intent` onto `deviceProfile` (sRGB when null). Gamut
// check greys colours the printer cannot reach (0x8000 in all three); with
// paper-and-ink simulation the printed colours
// come to the display absolutely, else relative to the paper's white.
// `sampleBytes` is the size of one stored component: 2 (16-bit samples,
// the only size built; anything else is 1005). The cube is
// cubeSize³ × 3 uint16 values, red the slowest index and blue the fastest
// (index ((r·n + g)·n + b)·3). cubeSize 2 to 129. One reference for the
// caller in `outCube`.
VXResult VXColorProfileCreateRGBColorCubeSoftProof(VXColorProfileRef srcProfile,
                                                   VXColorProfileRef proofProfile, int32_t intent,
                                                   VXColorProfileRef deviceProfile, int32_t sampleBytes,
                                                   bool gamutCheck, bool simulatePaperAndInk,
                                                   int32_t cubeSize, CFDataRef* outCube);
// One colour (components 0 to 1 of `srcProfile`) as the proof shows it on
// `deviceProfile` (sRGB when null), without gamut check.
VXResult VXColorProfileConvertColorSoftProofVXVec3F(VXColorProfileRef srcProfile,
                                                    VXColorProfileRef proofProfile, int32_t intent,
                                                    VXColorProfileRef deviceProfile, bool simulatePaperAndInk,
                                                    const VXVec3F& color, VXVec3F* outColor);
// `count` RGB colours (three floats each, 0 ... 1 in `src`) converted into
// `dst`, relative colorimetric, in floating point: between matrix-shaper
// profiles a colour outside `dst`'s gamut keeps its components below 0 or
// above 1 instead of being clipped. Both profiles RGB (1020 otherwise);
// `in` and `out` may be the same buffer.
VXResult VXColorProfileConvertColorsFloat(VXColorProfileRef src, VXColorProfileRef dst, const float* in,
                                          float* out, size_t count);
// Maps `rect` of an RGB image (8 or 16 bits, any layout, alpha untouched)
// in place through a cube made by VXColorProfileCreateRGBColorCubeSoftProof,
// interpolating between its nodes tetrahedrally. `threads` as for the
// conversions. 1005 for a cube whose size does not match `cubeSize`.
VXResult VXColorCubeApplyToImage(CFDataRef cube, int32_t cubeSize, VXImageRef image, const VXRect& rect,
                                 int32_t threads);
