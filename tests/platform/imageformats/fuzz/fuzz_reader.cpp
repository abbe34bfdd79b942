// libFuzzer target: one image-file reader over arbitrary bytes. Built once
// per file type (SCALORA_FUZZ_TYPE); every input must end in a document or a
// result code, with no crash, leak or out-of-bounds access. The formats with
// a reduced thumbnail decode of their own (JPEG, PNG, TIFF) go through it as
// well, from a file in memory, as the thumbnail engine reads them.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vx/core/VXLog.h"
#include "vx/imaging/VXImage.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {
void quiet(std::string_view, void*) {}

// The thumbnail decode of the bytes, when they are of this target's type
// and it has a reduced decode: a small size, so reduced images and the
// running downsample are taken.
void decodeForThumbnail(const uint8_t* data, size_t size) {
    constexpr int32_t type = SCALORA_FUZZ_TYPE;
    if (type != kVXImageFormatJPEG && type != kVXImageFormatPNG && type != kVXImageFormatTIFF) return;
    if (VXImageFormatGetTypeFromData(data, size) != type) return;
    static const int fd = memfd_create("fuzz-thumb", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXImageFormatThumbInfo info;
    if (VXImageFormatDecodeForThumbnail(path, 8, kVXThumbDecodeAccurate, 1, &image, &profile, &info) ==
        kVXNoErr) {
        VXImageRef thumb = nullptr;
        if (VXImageFormatCreateThumbnailFromScaledImage(image, info.fullWidth, info.fullHeight, 8, 8,
                                                        &thumb) == kVXNoErr)
            VXImageRelease(thumb);
    }
    VXImageRelease(image);
    VXColorProfileRelease(profile);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keep the log off stderr: failures are the expected outcome here.
    VXLogOpenFile("/dev/null");
    VXLogSetSink(quiet, nullptr);
    // The run's memory limit is 2 GiB: a header may claim any size a real
    // photograph could have, and the decoder's own buffer comes beside ours.
    VXImageSetMaxBytes(uint64_t(512) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    // Keep each run small: fuzzed headers must not make the reader allocate
    // more than a test machine has.
    VXImageFormatOptionsSetThreadCount(options, 1);
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromStream(data, size, SCALORA_FUZZ_TYPE, options, &doc) == kVXNoErr) {
        // Touch the result the way the application would.
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
        VXImageRef thumb = nullptr;
        if (image && VXImageFormatCreateThumbnailFromImage(image, 16, 16, &thumb) == kVXNoErr)
            VXImageRelease(thumb);
        VXDocRelease(doc);
    }
    VXImageFormatOptionsRelease(options);
    decodeForThumbnail(data, size);
    return 0;
}
