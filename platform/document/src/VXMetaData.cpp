// The metadata model and orientation arithmetic.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cctype>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

// Holds a photo's metadata in one reference-counted object and does the arithmetic that combines
// image orientations and turns. Create or CreateCopy hands out an object with a count of one,
// Retain and Release move that count, and the accessors between them read and write plain fields,
// with getters giving empty or zero results for a null object. Two text helpers tidy camera and
// lens names without touching any object. The orientation functions are likewise free of state:
// they turn codes into 2x2 matrices, multiply them and look the product up again in the same
// table.
struct VXSmartRSRC {
    int32_t version = 0;
};

// Only the count is atomic; the other fields are plain, so a write that overlaps another thread's
// access needs locking by the callers.
struct VXMetaData {
    std::atomic<int32_t> refCount{1};
    std::vector<uint8_t> exif;
    std::vector<uint8_t> iptc;
    std::string xmp;
    int32_t width = 0, height = 0;
    // Ranges over 0 to 8, where 0 means not set; the orientation arithmetic treats 0 like 1.
    int32_t orientation = 0;
    double resolutionX = 0, resolutionY = 0;
    int32_t resolutionUnit = 0;
    std::string make, model, lens;
    std::string lensMake;
    float aperture = 0, focalLength35mm = 0; // 0: not read
    uint32_t focalNumerator = 0, focalDenominator = 0;
    // A separate flag, because the fraction is stored unchecked and a zero in it does not mean
    // that it is absent.
    bool hasFocalLength = false;
    // The two arrays below count only while this is true; they may hold older values when it is
    // false.
    bool hasAsShot = false;
    float asShotMultipliers[3] = {1, 1, 1};
    double asShotWhite[3] = {0, 0, 0};
    // Owned reference: retained when set or copied, released on replacement and on destruction.
    VXImageRef thumbnail = nullptr;
    uint32_t colorSpace = 0;
    VXSmartRSRC smart; // version 0: no smart-photo resource
};

VXResult VXMetaDataCreate(VXMetaDataRef* outMetaData) {
    if (!outMetaData) return VX_LOG_EVENT(kVXErrInternal);
    *outMetaData = new (std::nothrow) VXMetaData;
    return *outMetaData ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// Copies field by field because the atomic count makes the struct non-copyable, so a new field
// must be added here by hand or copies will lose it. The copy starts with its own count of one.
// With a null source the output is already cleared to null before the error returns.
VXResult VXMetaDataCreateCopy(VXMetaDataRef metaData, VXMetaDataRef* outMetaData) {
    if (outMetaData) *outMetaData = nullptr;
    if (!metaData) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = VXMetaDataCreate(outMetaData)) return err;
    VXMetaData* copy = *outMetaData;
    copy->exif = metaData->exif;
    copy->iptc = metaData->iptc;
    copy->xmp = metaData->xmp;
    copy->width = metaData->width;
    copy->height = metaData->height;
    copy->orientation = metaData->orientation;
    copy->resolutionX = metaData->resolutionX;
    copy->resolutionY = metaData->resolutionY;
    copy->resolutionUnit = metaData->resolutionUnit;
    copy->make = metaData->make;
    copy->model = metaData->model;
    copy->lens = metaData->lens;
    copy->lensMake = metaData->lensMake;
    copy->aperture = metaData->aperture;
    copy->focalLength35mm = metaData->focalLength35mm;
    copy->focalNumerator = metaData->focalNumerator;
    copy->focalDenominator = metaData->focalDenominator;
    copy->hasAsShot = metaData->hasAsShot;
    std::copy(metaData->asShotMultipliers, metaData->asShotMultipliers + 3, copy->asShotMultipliers);
    std::copy(metaData->asShotWhite, metaData->asShotWhite + 3, copy->asShotWhite);
    copy->hasFocalLength = metaData->hasFocalLength;
    // Both objects refer to the same image, so the copy needs its own reference to balance the
    // release in its destruction.
    copy->thumbnail = VXImageRetain(metaData->thumbnail);
    copy->colorSpace = metaData->colorSpace;
    copy->smart = metaData->smart;
    return kVXNoErr;
}

VXMetaDataRef VXMetaDataRetain(VXMetaDataRef metaData) {
    // Relaxed order is enough for an increment, since the caller must already hold a reference
    // that keeps the object alive.
    if (metaData) metaData->refCount.fetch_add(1, std::memory_order_relaxed);
    return metaData;
}

void VXMetaDataRelease(VXMetaDataRef metaData) {
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. The
    // acquire-release order makes writes by the other owners visible before the delete.
    if (metaData && metaData->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VXImageRelease(metaData->thumbnail);
        delete metaData;
    }
}

// Gives the getters that return references something that outlives the call when the object is
// null.
static const std::vector<uint8_t> kEmpty;

// The reference points into the object: it ends with the object's last release, and its content
// changes with the next set.
const std::vector<uint8_t>& VXMetaDataGetExif(VXMetaDataRef metaData) {
    return metaData ? metaData->exif : kEmpty;
}
void VXMetaDataSetExif(VXMetaDataRef metaData, const std::vector<uint8_t>& exif) {
    if (metaData) metaData->exif = exif;
}
const std::vector<uint8_t>& VXMetaDataGetIPTC(VXMetaDataRef metaData) {
    return metaData ? metaData->iptc : kEmpty;
}
void VXMetaDataSetIPTC(VXMetaDataRef metaData, const std::vector<uint8_t>& iptc) {
    if (metaData) metaData->iptc = iptc;
}
std::string VXMetaDataGetRawXMP(VXMetaDataRef metaData) {
    return metaData ? metaData->xmp : std::string();
}
void VXMetaDataSetRawXMP(VXMetaDataRef metaData, const std::string& xmp, int32_t flags) {
    if (metaData) metaData->xmp = xmp;
}
void VXMetaDataSetDimensions(VXMetaDataRef metaData, int32_t width, int32_t height) {
    if (!metaData) return;
    metaData->width = width;
    metaData->height = height;
}
void VXMetaDataGetDimensions(VXMetaDataRef metaData, int32_t* width, int32_t* height) {
    if (width) *width = metaData ? metaData->width : 0;
    if (height) *height = metaData ? metaData->height : 0;
}
int32_t VXMetaDataGetOrientation(VXMetaDataRef metaData) {
    return metaData ? metaData->orientation : 0;
}
void VXMetaDataSetOrientation(VXMetaDataRef metaData, int32_t orientation) {
    // An out-of-range value is ignored and the earlier orientation stays; 0 is accepted and clears
    // it.
    if (metaData && orientation >= 0 && orientation <= 8) metaData->orientation = orientation;
}
void VXMetaDataSetResolution(VXMetaDataRef metaData, double x, double y) {
    if (!metaData) return;
    metaData->resolutionX = x;
    metaData->resolutionY = y;
}
void VXMetaDataGetResolution(VXMetaDataRef metaData, double* x, double* y) {
    if (x) *x = metaData ? metaData->resolutionX : 0;
    if (y) *y = metaData ? metaData->resolutionY : 0;
}
void VXMetaDataSetResolutionUnits(VXMetaDataRef metaData, int32_t unit) {
    if (metaData) metaData->resolutionUnit = unit;
}
int32_t VXMetaDataGetResolutionUnits(VXMetaDataRef metaData) {
    return metaData ? metaData->resolutionUnit : 0;
}
std::string VXMetaDataGetMakeCopy(VXMetaDataRef metaData) {
    return metaData ? metaData->make : std::string();
}
std::string VXMetaDataGetModelCopy(VXMetaDataRef metaData) {
    return metaData ? metaData->model : std::string();
}
std::string VXMetaDataGetLensCopy(VXMetaDataRef metaData) {
    return metaData ? metaData->lens : std::string();
}
void VXMetaDataSetCameraTexts(VXMetaDataRef metaData, const std::string& make, const std::string& model,
                              const std::string& lens) {
    if (!metaData) return;
    metaData->make = make;
    metaData->model = model;
    metaData->lens = lens;
}
std::string VXMetaDataGetLensMakeCopy(VXMetaDataRef metaData) {
    return metaData ? metaData->lensMake : std::string();
}
std::string VXMetaDataGetLensModelCopy(VXMetaDataRef metaData) {
    return metaData ? metaData->lens : std::string();
}
void VXMetaDataSetLensMake(VXMetaDataRef metaData, const std::string& lensMake) {
    if (metaData) metaData->lensMake = lensMake;
}
bool VXMetaDataGetAperture(VXMetaDataRef metaData, float* fNumber) {
    if (!metaData || metaData->aperture <= 0) return false;
    if (fNumber) *fNumber = metaData->aperture;
    return true;
}
void VXMetaDataSetAperture(VXMetaDataRef metaData, float fNumber) {
    // Negative values and NaN fail the comparison and are stored as 0, which the getter reports as
    // absent.
    if (metaData) metaData->aperture = fNumber > 0 ? fNumber : 0;
}
bool VXMetaDataGetFocalLength(VXMetaDataRef metaData, uint32_t* numerator, uint32_t* denominator) {
    if (!metaData || !metaData->hasFocalLength) return false;
    if (numerator) *numerator = metaData->focalNumerator;
    if (denominator) *denominator = metaData->focalDenominator;
    return true;
}
// Keeps the fraction exactly as given, even with a zero denominator, so a caller that divides must
// check it first.
void VXMetaDataSetFocalLength(VXMetaDataRef metaData, uint32_t numerator, uint32_t denominator) {
    if (!metaData) return;
    metaData->focalNumerator = numerator;
    metaData->focalDenominator = denominator;
    metaData->hasFocalLength = true;
}
bool VXMetaDataGetFocalLength35mm(VXMetaDataRef metaData, float* millimetres) {
    if (!metaData || metaData->focalLength35mm <= 0) return false;
    if (millimetres) *millimetres = metaData->focalLength35mm;
    return true;
}
void VXMetaDataSetFocalLength35mm(VXMetaDataRef metaData, float millimetres) {
    if (metaData) metaData->focalLength35mm = millimetres > 0 ? millimetres : 0;
}
// Divides the 35mm-equivalent focal length by the real one: 75 against 50/1 gives 1.5. Zero
// numerators and denominators are refused, as either would lead to a division by zero.
bool VXMetaDataGet35mmScaleFactor(VXMetaDataRef metaData, float* factor) {
    if (!metaData || metaData->focalLength35mm <= 0 || !metaData->hasFocalLength ||
        metaData->focalDenominator == 0 || metaData->focalNumerator == 0)
        return false;
    const double focal = double(metaData->focalNumerator) / double(metaData->focalDenominator);
    if (factor) *factor = float(metaData->focalLength35mm / focal);
    return true;
}

bool VXMetaDataGetAsShotWhiteBalance(VXMetaDataRef metaData, float multipliers[3], double whiteXYZ[3]) {
    if (!metaData || !metaData->hasAsShot) return false;
    for (int32_t c = 0; c < 3; ++c) {
        if (multipliers) multipliers[c] = metaData->asShotMultipliers[c];
        if (whiteXYZ) whiteXYZ[c] = metaData->asShotWhite[c];
    }
    return true;
}
void VXMetaDataSetAsShotWhiteBalance(VXMetaDataRef metaData, const float multipliers[3],
                                     const double whiteXYZ[3]) {
    if (!metaData) return;
    // All six numbers must be finite and positive, or the whole white balance is marked absent.
    // The loop tests ok before it reads, so a null array is never indexed.
    bool ok = multipliers && whiteXYZ;
    for (int32_t c = 0; ok && c < 3; ++c)
        ok = std::isfinite(multipliers[c]) && multipliers[c] > 0 && std::isfinite(whiteXYZ[c]) &&
             whiteXYZ[c] > 0;
    metaData->hasAsShot = ok;
    if (!ok) return;
    std::copy(multipliers, multipliers + 3, metaData->asShotMultipliers);
    std::copy(whiteXYZ, whiteXYZ + 3, metaData->asShotWhite);
}

namespace {

// Cuts at the first NUL, then strips blanks from both ends, so a text padded with NULs or spaces
// to a fixed width compares equal to its plain form.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::string t = text.substr(0, text.find('\0'));
    const size_t first = t.find_first_not_of(blanks);
    // An all-blank text must leave here, because the length computed below needs a non-blank
    // character to exist.
    if (first == std::string::npos) return std::string();
    return t.substr(first, t.find_last_not_of(blanks) - first + 1);
}

// The model without a leading copy of the make's first word ("Canon" +
// "Canon EOS R5" gives "EOS R5"), compared without regard to ASCII case.
std::string withoutMake(const std::string& make, const std::string& model) {
    const std::string word = make.substr(0, make.find(' '));
    if (word.empty() || model.size() <= word.size() + 1 || model[word.size()] != ' ') return model;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) !=
            std::tolower(static_cast<unsigned char>(model[i])))
            return model;
    return trimmed(model.substr(word.size() + 1));
}

} // namespace

// The outputs are written only when something differs, and then both of them, even if just one
// text changed. Callers must look at changed before using them, or fill them beforehand.
VXResult VXMetaDataCorrectCameraModel(const std::string& make, const std::string& model, std::string* outMake,
                                      std::string* outModel, bool* changed) {
    const std::string m = trimmed(make);
    const std::string n = withoutMake(m, trimmed(model));
    const bool differs = m != make || n != model;
    if (changed) *changed = differs;
    if (differs) {
        if (outMake) *outMake = m;
        if (outModel) *outModel = n;
    }
    return kVXNoErr;
}

VXResult VXMetaDataCorrectLensModel(const std::string& lensMake, const std::string& lensModel,
                                    std::string* outLensModel, bool* changed) {
    const std::string n = trimmed(lensModel);
    const bool differs = n != lensModel;
    if (changed) *changed = differs;
    if (differs && outLensModel) *outLensModel = n;
    return kVXNoErr;
}

void VXMetaDataSetThumbnail(VXMetaDataRef metaData, VXImageRef thumbnail) {
    if (!metaData) return;
    // Retaining before releasing keeps the image alive when the same thumbnail is set again and
    // this object holds its last reference.
    VXImageRetain(thumbnail);
    VXImageRelease(metaData->thumbnail);
    metaData->thumbnail = thumbnail;
}
// Returns a borrowed reference; a caller that keeps it past the object's life or the next set must
// retain it.
VXImageRef VXMetaDataGetThumbnail(VXMetaDataRef metaData) {
    return metaData ? metaData->thumbnail : nullptr;
}
uint32_t VXMetaDataGetColorSpace(VXMetaDataRef metaData) {
    return metaData ? metaData->colorSpace : 0;
}
void VXMetaDataSetColorSpace(VXMetaDataRef metaData, uint32_t code) {
    if (metaData) metaData->colorSpace = code;
}
// Looks only at the raw blocks, orientation, make and model. An object that holds just dimensions,
// a lens name or a thumbnail still counts as empty.
bool VXMetaDataIsEmpty(VXMetaDataRef metaData) {
    return !metaData || (metaData->exif.empty() && metaData->iptc.empty() && metaData->xmp.empty() &&
                         metaData->orientation == 0 && metaData->make.empty() && metaData->model.empty());
}

namespace {

// The pixel map of each turn (kVXRotate... order) as a 2x2 matrix taking
// stored coordinates to displayed ones (translation left out).
struct Mat {
    int a, b, c, d;
};
// The index is the direction code, and index plus one is the orientation code, so reordering the
// rows would break both functions below. Coordinates have y pointing down: 90 clockwise sends (1,
// 0) to (0, 1).
constexpr Mat kTurns[8] = {
    {1, 0, 0, 1},   // none
    {-1, 0, 0, 1},  // mirror left-right
    {-1, 0, 0, -1}, // 180
    {1, 0, 0, -1},  // mirror top-bottom
    {0, 1, 1, 0},   // transpose
    {0, -1, 1, 0},  // 90 clockwise
    {0, -1, -1, 0}, // transverse
    {0, 1, -1, 0},  // 90 counter-clockwise
};

// In the product m times n, n acts on the pixels first and m second.
Mat multiply(const Mat& m, const Mat& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}
// For these matrices the transpose is also the inverse, which is how a turn gets undone.
Mat transposeOf(const Mat& m) {
    return {m.a, m.c, m.b, m.d};
}
// The eight turns are closed under multiplication and inversion, so a product of table entries is
// always found and the final return is just a fallback.
int32_t indexOf(const Mat& m) {
    for (int32_t i = 0; i < 8; ++i)
        if (kTurns[i].a == m.a && kTurns[i].b == m.b && kTurns[i].c == m.c && kTurns[i].d == m.d) return i;
    return 0;
}
int32_t clampOrientation(int32_t o) {
    return o >= 1 && o <= 8 ? o : 1;
}

} // namespace

// Finds the turn to apply to stored pixels so that they look the same when their tag changes from
// one orientation to the other: the inverse of the target times the source. From 6 to 1 gives 5,
// 90 clockwise; from 1 to 6 gives 7, the opposite turn.
int32_t VXMetaDataCalcRotateDirection(int32_t fromOrientation, int32_t toOrientation) {
    const Mat from = kTurns[clampOrientation(fromOrientation) - 1];
    const Mat to = kTurns[clampOrientation(toOrientation) - 1];
    return indexOf(multiply(transposeOf(to), from));
}

// Gives the orientation that results when the displayed picture is turned further, so the
// direction is the left factor. Orientation 6 with direction 5 makes two clockwise quarter turns,
// index 2, returned as 3. The order matters: 2 with direction 5 gives 7, but swapped factors would
// give 5.
int32_t VXMetaDataCalculateOrientation(int32_t orientation, int32_t direction) {
    if (direction < 0 || direction > 7) direction = 0;
    return indexOf(multiply(kTurns[direction], kTurns[clampOrientation(orientation) - 1])) + 1;
}

// The result points into the metadata object, so it takes no reference of its own and must not
// outlive that object.
VXSmartRSRCRef VXMetaDataGetSmartRSRC(VXMetaDataRef metaData) {
    return metaData && metaData->smart.version != 0 ? &metaData->smart : nullptr;
}

void VXMetaDataSetSmartRSRCVersion(VXMetaDataRef metaData, int32_t version) {
    if (metaData) metaData->smart.version = version;
}

// Null reads as version 0, matching the getter above, which returns null for version 0.
int32_t VXSmartRSRCGetVersion(VXSmartRSRCRef rsrc) {
    return rsrc ? rsrc->version : 0;
}

int32_t VXSmartRSRCGetCurrentVersion() {
    return 1;
}
