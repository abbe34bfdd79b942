// Camera raw files through LibRaw: demosaiced with the camera's white
// balance into 16-bit ProPhoto RGB at gamma 2.2 (the edit working space).
// The pixels stay as the sensor holds them (no turn); the orientation stays
// in the metadata, which Exiv2 reads from the raw file.

#include <libraw/libraw.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {
std::atomic<bool> gMatchReferenceDisabled{false};
} // namespace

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
