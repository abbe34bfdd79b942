#pragma once
/*
 * The scaling engine's handle interface.
 *
 * Calling order for one job:
 *   [ScaleGetGlobalOptions / ScaleSetGlobalOptions] -> ScaleCreate -> ScaleSetup
 *   -> ScaleRun once (untiled) or once per tile while percentDone < 100
 *   -> ScaleFinish -> ScaleDestroy.
 * When ScaleSetup fails the client may call ScaleDestroy directly; when a
 * ScaleRun fails it still calls ScaleFinish and ScaleDestroy. ScaleDestroy of
 * a job that was set up but not finished finishes it first.
 *
 * Every entry point returns 0 or a result code: negative engine codes
 * (-18000 a required pointer is null, -18001 a handle that designates no live
 * job, -18004 an engine object could not be made or a size is beyond what
 * the engine addresses, -18006 a mode word or run mode outside the tables,
 * -18010 a palette problem, -18014 a record of the wrong size, -18200 an
 * empty or negative area, ...), 1 (a system object or thread could not be
 * made), 1003 (no worker could be assigned) or 1005 (an impossible internal
 * state). Every failure is written to the log with its source file and line.
 *
 * Buffer addressing, the one rule: every rectangle the engine names
 * (firstSrcTile / firstDstTile after ScaleSetup, nextSrcTile / nextDstTile
 * after ScaleRun; x, y relative to the top-left of the source or destination
 * area) is supplied at the next ScaleRun through buffer pointers that point
 * at the top-left pixel of that rectangle (for bottom-up rows, at the first
 * row in memory of the rectangle), with the row strides of the caller's
 * buffers. The engine never moves a pointer by the rectangle's x and y; a
 * caller must not move pointers back to the area's origin either.
 *
 * The records are caller-owned and passed by pointer; the engine keeps no
 * pointer to them. Their sizes and offsets are fixed because separately
 * built programs (the filter plug-in) share them:
 *   sizeof(ScaleGlobalOptions)   == 96
 *   sizeof(ScaleParameterRecord) == 144
 *   sizeof(ScaleRunRecord)       == 80
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t ScaleHandle;

/* Process-wide options. Snapshot into each job at ScaleSetup: changing them
 * while a job runs does not affect that job. (C++ callers hand a job its own
 * options through stng::ScaleJob, scale_job.h, and leave these alone.) */
typedef struct ScaleGlobalOptions {
    int32_t size;                         /* written by Get, ignored by Set */
    uint8_t multiThreaded;                /* 4: one worker per processor */
    uint8_t filmGrainOn;                  /* 5 */
    uint8_t zoomBrightnessCopy;           /* 6 */
    uint8_t zoomBackProjectionClamp;      /* 7 */
    uint8_t zoomGradientCorrection;       /* 8 */
    uint8_t zoomGreyDebugFill;            /* 9 */
    uint8_t zoomDirectionalInterpolation; /* 10 */
    uint8_t sharpenOn;                    /* 11 */
    uint8_t reservedFlag;                 /* 12: carried, not read */
    int32_t filmGrainAmount;              /* 16: percent */
    int32_t reductionStepsPerOctave;      /* 20: 1..4 */
    int32_t zoomLumaGradientShift;        /* 24 */
    int32_t zoomChromaGradientShift;      /* 28 */
    float zoomContrastFactor;             /* 32 */
    int32_t zoomBusyThreshold;            /* 36 */
    int32_t sharpenMethod;                /* 40: 0, 1 or 2 */
    int32_t sharpenRadius;                /* 44 */
    double sharpenAmount;                 /* 48 */
    double sharpenLevel;                  /* 56 */
    double sharpenThreshold;              /* 64 */
    uint8_t watermarkOn;                  /* 72 */
    int32_t zoomSmoothness;               /* 76: percent */
    int32_t reservedValue;                /* 80: carried, not read */
    int32_t reservedImageType;            /* 84: carried, not read */
    uint32_t filmGrainSeed;               /* 88: 0: each job draws its own seed; else every job
                                             grains with this one (repeatable output) */
    int32_t reservedTail;                 /* 92: keeps the record at 96 bytes */
} ScaleGlobalOptions;

/* Palette of the indexed formats (32 bytes). */
typedef struct ScalePalette {
    uint32_t count; /* entries, 1..256 */
    uint32_t kind;  /* 0 logical palette, 1 colour-table handle, 2 three channel arrays */
    const void* data;
    uint16_t special;
    const uint8_t* entryFlags; /* optional: one byte per entry */
} ScalePalette;

typedef struct ScaleParameterRecord {
    int32_t size;            /* 0: must be sizeof(ScaleParameterRecord) */
    int32_t srcX;            /* 4 */
    int32_t srcY;            /* 8 */
    int32_t srcWidth;        /* 12: > 0 */
    int32_t srcHeight;       /* 16: > 0 */
    int32_t dstX;            /* 20 */
    int32_t dstY;            /* 24 */
    int32_t dstWidth;        /* 28: > 0 */
    int32_t dstHeight;       /* 32: > 0 */
    uint32_t mode;           /* 36: bits 0-7 pixel format, 8-11 row order, 12-15 buffer layout */
    uint16_t extraPlanes;    /* 40 */
    int32_t quality;         /* 44: 16 bicubic, 15 fractal with penalty, 32 fast fractal, 0 reduction */
    int32_t tiled;           /* 48: 1 tile by tile; 2 tiles one cell (256 rows) tall,
                                each row of tiles a short band (the same results) */
    ScalePalette palette;    /* 56 */
    int32_t firstSrcTile[4]; /* 88: out, x y w h */
    int32_t firstDstTile[4]; /* 104: out */
    int32_t maxSrcTileWidth; /* 120: out */
    int32_t maxSrcTileHeight;
    int32_t maxDstTileWidth;
    int32_t maxDstTileHeight;
    uint8_t reservedClientByte; /* 136: carried, not read */
} ScaleParameterRecord;

typedef struct ScaleRunRecord {
    int32_t size;               /* 0: must be sizeof(ScaleRunRecord) */
    void* const* srcBuffers;    /* 8 */
    const int32_t* srcRowBytes; /* 16 */
    void* const* dstBuffers;    /* 24 */
    const int32_t* dstRowBytes; /* 32 */
    int32_t runMode;            /* 40: 2 runs the tile to completion (the only mode) */
    int32_t percentDone;        /* 44: out */
    int32_t nextSrcTile[4];     /* 48: out, x y w h; zero when none */
    int32_t nextDstTile[4];     /* 64: out */
} ScaleRunRecord;

/* The mode word. Pixel formats: its low byte. The names give the client's
 * pixel as it lies in memory (components in order, "X" a skipped byte, "A"
 * an interleaved alpha that layout 0 treats as an extra plane). */
enum {
    kScaleFormatRGB8 = 0,    /* R G B */
    kScaleFormatBGR8 = 1,    /* B G R */
    kScaleFormatRGBX8 = 2,   /* R G B, fourth byte skipped */
    kScaleFormatBGRX8 = 3,   /* B G R, fourth byte skipped */
    kScaleFormatRGBA8 = 4,   /* R G B A */
    kScaleFormatBGRA8 = 5,   /* B G R A */
    kScaleFormatXRGB8 = 6,   /* first byte skipped, R G B */
    kScaleFormatXBGR8 = 7,   /* first byte skipped, B G R */
    kScaleFormatARGB8 = 8,   /* A R G B */
    kScaleFormatABGR8 = 9,   /* A B G R */
    kScaleFormatRGB555 = 10, /* 16-bit 5-5-5 RGB */
    kScaleFormatRGB555Dither = 11,
    kScaleFormatIndex8 = 12, /* palette index */
    kScaleFormatIndex8Dither = 13,
    kScaleFormatGray8 = 14,
    kScaleFormatGray12 = 15, /* 12 bits in 16 */
    kScaleFormatCMYK8 = 16,
    kScaleFormatNone = 17, /* no colour part: extra planes only */
    kScaleFormatLab8 = 18,
    kScaleFormatRGB16 = 19,
    kScaleFormatCMYK16 = 20,
    kScaleFormatGray16 = 21,
    kScaleFormatLab16 = 22,
    kScaleFormatMask = 0xFF, /* the bits of the mode word that hold the format */

    /* Row order (bits 8-11) and buffer layout (bits 12-15). One enum with the
     * formats, so that C++20 callers may OR a format with them. */
    kScaleRowsTopDown = 0x100,
    kScaleRowsBottomUp = 0x200,
    kScaleLayoutSeparate = 0x0000,
    kScaleLayoutPlanar = 0x1000,
    kScaleLayoutInterleaved = 0x2000,
};

int32_t ScaleGetGlobalOptions(ScaleGlobalOptions* options);
int32_t ScaleSetGlobalOptions(const ScaleGlobalOptions* options);
int32_t ScaleCreate(ScaleHandle* handle);
int32_t ScaleSetup(ScaleHandle handle, ScaleParameterRecord* params);
int32_t ScaleRun(ScaleHandle handle, ScaleRunRecord* run, double reserved);
int32_t ScaleFinish(ScaleHandle handle);
int32_t ScaleDestroy(ScaleHandle handle);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(ScaleGlobalOptions) == 96, "options record layout");
static_assert(sizeof(ScaleParameterRecord) == 144, "parameter record layout");
static_assert(sizeof(ScaleRunRecord) == 80, "run record layout");
static_assert(offsetof(ScaleGlobalOptions, sharpenMethod) == 40, "options record layout");
static_assert(offsetof(ScaleGlobalOptions, watermarkOn) == 72, "options record layout");
static_assert(offsetof(ScaleGlobalOptions, reservedImageType) == 84, "options record layout");
static_assert(offsetof(ScaleGlobalOptions, filmGrainSeed) == 88, "options record layout");
static_assert(offsetof(ScaleParameterRecord, palette) == 56, "parameter record layout");
static_assert(offsetof(ScaleParameterRecord, firstSrcTile) == 88, "parameter record layout");
static_assert(offsetof(ScaleParameterRecord, maxSrcTileWidth) == 120, "parameter record layout");
static_assert(offsetof(ScaleParameterRecord, reservedClientByte) == 136, "parameter record layout");
static_assert(offsetof(ScaleRunRecord, percentDone) == 44, "run record layout");
static_assert(offsetof(ScaleRunRecord, nextDstTile) == 64, "run record layout");
#endif
