// libFuzzer target: one image-file reader over arbitrary bytes. Built once
// per file type (SCALORA_FUZZ_TYPE); every input must end in a document or a
// result code, with no crash, leak or out-of-bounds access.

#include <cstddef>
#include <cstdint>

#include "vx/core/VXLog.h"
#include "vx/imaging/VXImage.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {
void quiet(std::string_view, void*) {}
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
    return 0;
}
