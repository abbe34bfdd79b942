// Camera raw files through LibRaw: demosaiced with the camera's white
// balance into 16-bit ProPhoto RGB at gamma 2.2 (the edit working space).
// The pixels stay as the sensor holds them (no turn); the orientation stays
// in the metadata, which Exiv2 reads from the raw file.

#include <libraw/libraw.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {
std::atomic<bool> gMatchReferenceDisabled{false};

// The camera's as-shot white balance after processing: the multipliers the
// decoder applied (the camera's own, else its daylight ones) and the white
// they neutralise as XYZ through the camera's colour matrix. False for a
// camera without a usable matrix.
bool asShotWhiteBalance(const libraw_colordata_t& color, float multipliers[3], double whiteXYZ[3]) {
    const float* source =
        color.cam_mul[0] > 0 && color.cam_mul[1] > 0 && color.cam_mul[2] > 0 ? color.cam_mul : color.pre_mul;
    if (!(source[0] > 0 && source[1] > 0 && source[2] > 0)) return false;
    for (int c = 0; c < 3; ++c)
        multipliers[c] = source[c] / source[1];
    // cam_xyz maps XYZ to the camera's channels (a DNG's colour matrix
    // instead, the daylight one when it has two); the white the multipliers
    // make neutral has camera values 1 / multiplier.
    auto nonZero = [](const float(*m)[3]) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (m[r][c] != 0) return true;
        return false;
    };
    const float(*source3)[3] = color.cam_xyz;
    if (!nonZero(source3)) {
        source3 = nullptr;
        for (const libraw_dng_color_t& dng : color.dng_color)
            if (nonZero(dng.colormatrix) && (!source3 || dng.illuminant == 21)) source3 = dng.colormatrix;
        if (!source3) return false;
    }
    double m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r * 3 + c] = source3[r][c];
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
    const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                           (m[0] * m[4] - m[1] * m[3]) / det};
    const double cam[3] = {1.0 / multipliers[0], 1.0, 1.0 / multipliers[2]};
    for (int r = 0; r < 3; ++r)
        whiteXYZ[r] = inv[r * 3] * cam[0] + inv[r * 3 + 1] * cam[1] + inv[r * 3 + 2] * cam[2];
    if (!(whiteXYZ[1] > 0) || !(whiteXYZ[0] > 0) || !(whiteXYZ[2] > 0)) return false;
    const double y = whiteXYZ[1];
    for (int r = 0; r < 3; ++r)
        whiteXYZ[r] /= y;
    return std::isfinite(whiteXYZ[0]) && std::isfinite(whiteXYZ[2]);
}
} // namespace

VXResult VXImageFormatGetAsShotWhiteBalance(const char* path, float multipliers[3], double whiteXYZ[3]) {
    if (!path || !*path || !multipliers || !whiteXYZ) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!std::filesystem::exists(std::filesystem::u8path(path))) return kVXErrFileNotFound;
    // Opening reads the header and the colour data; nothing is unpacked.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(path) != LIBRAW_SUCCESS) return kVXErrFormatUnknown;
    if (!asShotWhiteBalance(raw->imgdata.color, multipliers, whiteXYZ)) return kVXErrNotFound;
    return kVXNoErr;
}

namespace vxformats {

VXResult decodeRaw(const uint8_t* data, size_t size, const VXImageFormatOptions& options, VXDocRef* outDoc) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    libraw_output_params_t& p = raw->imgdata.params;
    p.output_bps = 16;
    p.output_color = 4; // ProPhoto primaries
    p.gamm[0] = 1.0 / 2.2;
    p.gamm[1] = 0.0;
    p.use_camera_wb = 1;
    // The camera's matrix is what makes the rendering match the camera's.
    p.use_camera_matrix = gMatchReferenceDisabled.load() ? 0 : 1;
    p.no_auto_bright = 1;
    p.user_flip = 0; // the orientation belongs to the metadata
    p.half_size = options.rawHalfSize ? 1 : 0;
    int rc = raw->open_buffer(const_cast<uint8_t*>(data), size);
    if (rc != LIBRAW_SUCCESS) return logCodecError(kVXErrFormatCorrupt, "Camera Raw", libraw_strerror(rc));
    const int width = raw->imgdata.sizes.width, height = raw->imgdata.sizes.height;
    if (width <= 0 || height <= 0) return logCodecError(kVXErrFormatCorrupt, "Camera Raw", "no image");
    if (VXResult err = VXImageCheckDimensions(width, height, 16, 4))
        return logCodecError(err, "Camera Raw", "dimensions beyond the limits");
    VXThreads::keepOpenMPOnCaller();
    if ((rc = raw->unpack()) != LIBRAW_SUCCESS)
        return logCodecError(kVXErrFormatCorrupt, "Camera Raw", libraw_strerror(rc));
    if ((rc = raw->dcraw_process()) != LIBRAW_SUCCESS)
        return logCodecError(kVXErrFormatCorrupt, "Camera Raw", libraw_strerror(rc));
    int err = 0;
    libraw_processed_image_t* processed = raw->dcraw_make_mem_image(&err);
    if (!processed) return logCodecError(kVXErrFormatCorrupt, "Camera Raw", libraw_strerror(err));
    struct Clear {
        libraw_processed_image_t* p;
        ~Clear() { LibRaw::dcraw_clear_mem(p); }
    } clear{processed};
    if (processed->type != LIBRAW_IMAGE_BITMAP || processed->bits != 16 ||
        (processed->colors != 3 && processed->colors != 1))
        return logCodecError(kVXErrUnsupportedMode, "Camera Raw", "unexpected decoder output");
    const int32_t planes = processed->colors;
    VXImageOwner image;
    if (VXResult e = VXImageCreateWithParams2(VXRect{0, 0, processed->width, processed->height}, 16, planes,
                                              planes == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, image.out()))
        return e;
    const size_t bytes = size_t(processed->width) * processed->height * size_t(planes) * 2;
    if (bytes > processed->data_size)
        return logCodecError(kVXErrFormatCorrupt, "Camera Raw", "short decoder output");
    std::memcpy(VXImageLockBuffer(image), processed->data, bytes);
    VXImageUnlockBuffer(image);
    VXColorProfileOwner profile;
    if (planes == 3) VXColorProfileCreateStandard(kVXColorProfileProPhoto22, profile.out());
    VXMetaDataOwner md;
    VXMetaDataCreate(md.out());
    readMetaData(data, size, md);
    if (VXMetaDataGetMakeCopy(md).empty())
        VXMetaDataSetCameraTexts(md, raw->imgdata.idata.make, raw->imgdata.idata.model,
                                 raw->imgdata.lens.Lens);
    float multipliers[3];
    double white[3];
    if (asShotWhiteBalance(raw->imgdata.color, multipliers, white))
        VXMetaDataSetAsShotWhiteBalance(md, multipliers, white);
    return docFromImage(image, profile, md, 16, outDoc);
}

namespace {

class RawCodec final : public Codec {
public:
    const char* formatName() const override { return "Camera Raw"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        if (size < 16) return false;
        const bool tiff = (data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M');
        if (tiff) return true; // CR2, NEF, ARW, ORF, RW2, PEF, ... are TIFF-structured
        if (std::memcmp(data + 6, "HEAPCCDR", 8) == 0) return true;                               // CRW
        if (std::memcmp(data + 4, "ftypcrx ", 8) == 0) return true;                               // CR3
        if (std::memcmp(data, "FUJIFILM", 8) == 0) return true;                                   // RAF
        if (std::memcmp(data, "\0MRM", 4) == 0 || std::memcmp(data, "FOVb", 4) == 0) return true; // MRW, X3F
        return false;
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        return decodeRaw(data, size, options, outDoc);
    }
};

} // namespace

std::unique_ptr<Codec> makeRawCodec() {
    return std::make_unique<RawCodec>();
}

} // namespace vxformats

void VXImageFormatDisableMatchReference(bool disable) {
    gMatchReferenceDisabled.store(disable);
}

bool VXImageFormatMatchReferenceDisabled() {
    return gMatchReferenceDisabled.load();
}
