// The metadata model and orientation arithmetic.

#include <atomic>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

struct VXMetaData {
    std::atomic<int32_t> refCount{1};
    std::vector<uint8_t> exif;
    std::vector<uint8_t> iptc;
    std::string xmp;
    int32_t width = 0, height = 0;
    int32_t orientation = 0;
    double resolutionX = 0, resolutionY = 0;
    int32_t resolutionUnit = 0;
    std::string make, model, lens;
    VXImageRef thumbnail = nullptr;
    uint32_t colorSpace = 0;
};

VXResult VXMetaDataCreate(VXMetaDataRef* outMetaData) {
    if (!outMetaData) return VX_LOG_EVENT(kVXErrInternal);
    *outMetaData = new (std::nothrow) VXMetaData;
    return *outMetaData ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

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
    copy->thumbnail = VXImageRetain(metaData->thumbnail);
    copy->colorSpace = metaData->colorSpace;
    return kVXNoErr;
}

VXMetaDataRef VXMetaDataRetain(VXMetaDataRef metaData) {
    if (metaData) metaData->refCount.fetch_add(1, std::memory_order_relaxed);
    return metaData;
}

void VXMetaDataRelease(VXMetaDataRef metaData) {
    if (metaData && metaData->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VXImageRelease(metaData->thumbnail);
        delete metaData;
    }
}

static const std::vector<uint8_t> kEmpty;

const std::vector<uint8_t>& VXMetaDataGetExif(VXMetaDataRef metaData) { return metaData ? metaData->exif : kEmpty; }
void VXMetaDataSetExif(VXMetaDataRef metaData, const std::vector<uint8_t>& exif) {
    if (metaData) metaData->exif = exif;
}
const std::vector<uint8_t>& VXMetaDataGetIPTC(VXMetaDataRef metaData) { return metaData ? metaData->iptc : kEmpty; }
void VXMetaDataSetIPTC(VXMetaDataRef metaData, const std::vector<uint8_t>& iptc) {
    if (metaData) metaData->iptc = iptc;
}
std::string VXMetaDataGetRawXMP(VXMetaDataRef metaData) { return metaData ? metaData->xmp : std::string(); }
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
int32_t VXMetaDataGetOrientation(VXMetaDataRef metaData) { return metaData ? metaData->orientation : 0; }
void VXMetaDataSetOrientation(VXMetaDataRef metaData, int32_t orientation) {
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
int32_t VXMetaDataGetResolutionUnits(VXMetaDataRef metaData) { return metaData ? metaData->resolutionUnit : 0; }
std::string VXMetaDataGetMakeCopy(VXMetaDataRef metaData) { return metaData ? metaData->make : std::string(); }
std::string VXMetaDataGetModelCopy(VXMetaDataRef metaData) { return metaData ? metaData->model : std::string(); }
std::string VXMetaDataGetLensCopy(VXMetaDataRef metaData) { return metaData ? metaData->lens : std::string(); }
void VXMetaDataSetCameraTexts(VXMetaDataRef metaData, const std::string& make, const std::string& model,
                              const std::string& lens) {
    if (!metaData) return;
    metaData->make = make;
    metaData->model = model;
    metaData->lens = lens;
}
void VXMetaDataSetThumbnail(VXMetaDataRef metaData, VXImageRef thumbnail) {
    if (!metaData) return;
    VXImageRetain(thumbnail);
    VXImageRelease(metaData->thumbnail);
    metaData->thumbnail = thumbnail;
}
VXImageRef VXMetaDataGetThumbnail(VXMetaDataRef metaData) { return metaData ? metaData->thumbnail : nullptr; }
uint32_t VXMetaDataGetColorSpace(VXMetaDataRef metaData) { return metaData ? metaData->colorSpace : 0; }
void VXMetaDataSetColorSpace(VXMetaDataRef metaData, uint32_t code) {
    if (metaData) metaData->colorSpace = code;
}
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
constexpr Mat kTurns[8] = {
    {1, 0, 0, 1},    // none
    {-1, 0, 0, 1},   // mirror left-right
    {-1, 0, 0, -1},  // 180
    {1, 0, 0, -1},   // mirror top-bottom
    {0, 1, 1, 0},    // transpose
    {0, -1, 1, 0},   // 90 clockwise
    {0, -1, -1, 0},  // transverse
    {0, 1, -1, 0},   // 90 counter-clockwise
};

Mat multiply(const Mat& m, const Mat& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}
Mat transposeOf(const Mat& m) { return {m.a, m.c, m.b, m.d}; }
int32_t indexOf(const Mat& m) {
    for (int32_t i = 0; i < 8; ++i)
        if (kTurns[i].a == m.a && kTurns[i].b == m.b && kTurns[i].c == m.c && kTurns[i].d == m.d) return i;
    return 0;
}
int32_t clampOrientation(int32_t o) { return o >= 1 && o <= 8 ? o : 1; }

}  // namespace

int32_t VXMetaDataCalcRotateDirection(int32_t fromOrientation, int32_t toOrientation) {
    const Mat from = kTurns[clampOrientation(fromOrientation) - 1];
    const Mat to = kTurns[clampOrientation(toOrientation) - 1];
    return indexOf(multiply(transposeOf(to), from));
}

int32_t VXMetaDataCalculateOrientation(int32_t orientation, int32_t direction) {
    if (direction < 0 || direction > 7) direction = 0;
    return indexOf(multiply(kTurns[direction], kTurns[clampOrientation(orientation) - 1])) + 1;
}
