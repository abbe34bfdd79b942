#pragma once
// The metadata model of a document: the EXIF block (TIFF-structured, without
// the "Exif\0\0" header), the IPTC-IIM block and the XMP packet exactly as a
// file carried them, plus the values the application asks for by name
// (dimensions, orientation, resolution, camera and lens texts, thumbnail,
// colour space). Reading and writing files, sidecars and merging packets key
// by key is the image-format layer's (VXMetaDataIO.h); the model itself has
// no codec so the filter plug-in can carry it.
//
// When a file is written, the named values win over the blocks: a document
// whose orientation was set to 1 is written with orientation 1 in EXIF and XMP.

#include "vx/core/VXHandle.h"
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXMetaData;
using VXMetaDataRef = VXMetaData*;

// Resolution units, as EXIF numbers them.
enum : int32_t { kVXResolutionUnitNone = 1, kVXResolutionUnitInch = 2, kVXResolutionUnitCentimeter = 3 };

VXResult VXMetaDataCreate(VXMetaDataRef* outMetaData);
VXResult VXMetaDataCreateCopy(VXMetaDataRef metaData, VXMetaDataRef* outMetaData);
VXMetaDataRef VXMetaDataRetain(VXMetaDataRef metaData);
void VXMetaDataRelease(VXMetaDataRef metaData);
using VXMetaDataOwner = VXHandle<VXMetaDataRef, VXMetaDataRelease>;

const std::vector<uint8_t>& VXMetaDataGetExif(VXMetaDataRef metaData);
void VXMetaDataSetExif(VXMetaDataRef metaData, const std::vector<uint8_t>& exif);
const std::vector<uint8_t>& VXMetaDataGetIPTC(VXMetaDataRef metaData);
void VXMetaDataSetIPTC(VXMetaDataRef metaData, const std::vector<uint8_t>& iptc);
// The raw XMP packet (UTF-8). `flags` is reserved.
std::string VXMetaDataGetRawXMP(VXMetaDataRef metaData);
void VXMetaDataSetRawXMP(VXMetaDataRef metaData, const std::string& xmp, int32_t flags = 0);

void VXMetaDataSetDimensions(VXMetaDataRef metaData, int32_t width, int32_t height);
void VXMetaDataGetDimensions(VXMetaDataRef metaData, int32_t* width, int32_t* height);
// EXIF orientation 1 ... 8; 0 when unknown.
int32_t VXMetaDataGetOrientation(VXMetaDataRef metaData);
void VXMetaDataSetOrientation(VXMetaDataRef metaData, int32_t orientation);
void VXMetaDataSetResolution(VXMetaDataRef metaData, double x, double y);
void VXMetaDataGetResolution(VXMetaDataRef metaData, double* x, double* y);
void VXMetaDataSetResolutionUnits(VXMetaDataRef metaData, int32_t unit);
int32_t VXMetaDataGetResolutionUnits(VXMetaDataRef metaData); // 0 when not set
std::string VXMetaDataGetMakeCopy(VXMetaDataRef metaData);
std::string VXMetaDataGetModelCopy(VXMetaDataRef metaData);
std::string VXMetaDataGetLensCopy(VXMetaDataRef metaData);
void VXMetaDataSetCameraTexts(VXMetaDataRef metaData, const std::string& make, const std::string& model,
                              const std::string& lens);
// Lens and exposure values of the camera (EXIF LensMake, LensModel, FNumber,
// FocalLength, FocalLengthIn35mmFilm). The lens model is the lens text above.
// Each getter answers false and leaves its output alone when the value was
// not read from the file.
std::string VXMetaDataGetLensMakeCopy(VXMetaDataRef metaData);
std::string VXMetaDataGetLensModelCopy(VXMetaDataRef metaData);
void VXMetaDataSetLensMake(VXMetaDataRef metaData, const std::string& lensMake);
bool VXMetaDataGetAperture(VXMetaDataRef metaData, float* fNumber);
void VXMetaDataSetAperture(VXMetaDataRef metaData, float fNumber);
// The focal length as the file's rational (millimetres).
bool VXMetaDataGetFocalLength(VXMetaDataRef metaData, uint32_t* numerator, uint32_t* denominator);
void VXMetaDataSetFocalLength(VXMetaDataRef metaData, uint32_t numerator, uint32_t denominator);
bool VXMetaDataGetFocalLength35mm(VXMetaDataRef metaData, float* millimetres);
void VXMetaDataSetFocalLength35mm(VXMetaDataRef metaData, float millimetres);
// The 35 mm scale factor: the 35 mm focal length over the focal length;
// false when either is missing.
bool VXMetaDataGet35mmScaleFactor(VXMetaDataRef metaData, float* factor);
// A raw photo's as-shot white balance: the camera's multipliers of red,
// green and blue (green 1) and the white they stand for as CIE XYZ (Y = 1),
// which the decoder has already balanced the pixels for. False (outputs
// left alone) for a photo that is not raw or whose camera gave none.
bool VXMetaDataGetAsShotWhiteBalance(VXMetaDataRef metaData, float multipliers[3], double whiteXYZ[3]);
// Values that are not finite and positive clear it.
void VXMetaDataSetAsShotWhiteBalance(VXMetaDataRef metaData, const float multipliers[3],
                                     const double whiteXYZ[3]);
// Camera and lens names as files write them are padded and repeat the maker;
// these give the cleaned texts (surrounding blanks and NULs removed, a model
// that starts with the make's first word loses it). 0 in every case; the
// outputs are set only when a text changed (*changed tells).
VXResult VXMetaDataCorrectCameraModel(const std::string& make, const std::string& model, std::string* outMake,
                                      std::string* outModel, bool* changed);
VXResult VXMetaDataCorrectLensModel(const std::string& lensMake, const std::string& lensModel,
                                    std::string* outLensModel, bool* changed);
// Retains the image; null removes the thumbnail.
void VXMetaDataSetThumbnail(VXMetaDataRef metaData, VXImageRef thumbnail);
VXImageRef VXMetaDataGetThumbnail(VXMetaDataRef metaData); // not retained
// The standard code of the photo's colour profile (0: none noted).
uint32_t VXMetaDataGetColorSpace(VXMetaDataRef metaData);
void VXMetaDataSetColorSpace(VXMetaDataRef metaData, uint32_t code);
// The smart-photo resource a file carries: the version of the format of its
// smart data. Null when there is none; owned by the metadata block.
struct VXSmartRSRC;
using VXSmartRSRCRef = const VXSmartRSRC*;
VXSmartRSRCRef VXMetaDataGetSmartRSRC(VXMetaDataRef metaData);
// Gives the block a resource of that version; 0 removes it.
void VXMetaDataSetSmartRSRCVersion(VXMetaDataRef metaData, int32_t version);
int32_t VXSmartRSRCGetVersion(VXSmartRSRCRef rsrc);
// The version this build writes and can re-edit.
int32_t VXSmartRSRCGetCurrentVersion();
// Whether the named values were changed since the blocks were read.
bool VXMetaDataIsEmpty(VXMetaDataRef metaData);

// Orientation arithmetic. The turn (kVXRotate... / kVXFlip..., VXImagingTypes.h)
// that makes pixels stored for display with `fromOrientation` into pixels for
// display with `toOrientation` (1 ... 8; 0 counts as 1).
int32_t VXMetaDataCalcRotateDirection(int32_t fromOrientation, int32_t toOrientation);
// The orientation that results from applying `direction` to pixels shown with
// `orientation`, i.e. the value to store after turning the view.
int32_t VXMetaDataCalculateOrientation(int32_t orientation, int32_t direction);
