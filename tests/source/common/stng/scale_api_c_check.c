/* The engine's handle interface is a C header: the filter plug-in and other
 * separately built programs include it from C. This program is compiled as
 * strict C11, so the header must stay valid C, and it checks that C sees the
 * same record layout as the engine. */

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "scale_api.h"

_Static_assert(sizeof(ScaleGlobalOptions) == 96, "options record layout");
_Static_assert(sizeof(ScaleParameterRecord) == 144, "parameter record layout");
_Static_assert(sizeof(ScaleRunRecord) == 80, "run record layout");
_Static_assert(offsetof(ScaleGlobalOptions, sharpenMethod) == 40, "options record layout");
_Static_assert(offsetof(ScaleGlobalOptions, zoomSmoothness) == 76, "options record layout");
_Static_assert(offsetof(ScaleParameterRecord, mode) == 36, "parameter record layout");
_Static_assert(offsetof(ScaleParameterRecord, tiled) == 48, "parameter record layout");
_Static_assert(offsetof(ScaleParameterRecord, palette) == 56, "parameter record layout");
_Static_assert(offsetof(ScaleParameterRecord, firstSrcTile) == 88, "parameter record layout");
_Static_assert(offsetof(ScaleRunRecord, percentDone) == 44, "run record layout");
_Static_assert(kScaleFormatGray8 == 14 && kScaleFormatLab16 == 22, "pixel format codes");

int main(void) {
    ScaleGlobalOptions options;
    memset(&options, 0xAB, sizeof options);
    if (ScaleGetGlobalOptions(&options) != 0 || options.size != (int32_t)sizeof options) {
        fprintf(stderr, "ScaleGetGlobalOptions from C failed\n");
        return 1;
    }

    /* One small grey job end to end through the C entry points. */
    unsigned char src[4 * 4], dst[8 * 8];
    for (int i = 0; i < 16; ++i)
        src[i] = (unsigned char)(i * 16);
    memset(dst, 0, sizeof dst);
    ScaleHandle handle = 0;
    if (ScaleCreate(&handle) != 0) return 2;
    ScaleParameterRecord params;
    memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.srcWidth = params.srcHeight = 4;
    params.dstWidth = params.dstHeight = 8;
    params.mode = kScaleFormatGray8 | kScaleRowsTopDown | kScaleLayoutInterleaved;
    params.quality = 16;
    if (ScaleSetup(handle, &params) != 0) {
        ScaleDestroy(handle);
        return 3;
    }
    void* srcBuffers[2] = {src, NULL};
    void* dstBuffers[2] = {dst, NULL};
    int32_t srcRowBytes[2] = {4, 0}, dstRowBytes[2] = {8, 0};
    ScaleRunRecord run;
    memset(&run, 0, sizeof run);
    run.size = sizeof run;
    run.srcBuffers = srcBuffers;
    run.srcRowBytes = srcRowBytes;
    run.dstBuffers = dstBuffers;
    run.dstRowBytes = dstRowBytes;
    run.runMode = 2;
    const int32_t err = ScaleRun(handle, &run, 0);
    ScaleFinish(handle);
    ScaleDestroy(handle);
    if (err != 0 || run.percentDone != 100) return 4;
    /* An enlarged ramp keeps its ends. */
    if (dst[0] > 8 || dst[63] < 200) return 5;
    return 0;
}
