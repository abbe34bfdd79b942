#pragma once
// Image files: reading a file into a document and writing a document as a
// file, in every format the product takes and produces. One reader/writer
// pair per format (one folder each) is registered in a table of file types,
// extensions and factories.
//
// Every writer writes a temporary file beside the target and puts it in
// place only when it is complete, so a failed or cancelled save never leaves
// a partial file where a good one was. Readers check dimensions, depths and
// sizes before they allocate and report truncated or corrupt data as
// kVXErrFormatCorrupt; nothing they read can make them write outside their
// buffers.

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"

// File types (the codes the export presets use too).
enum : int32_t {
    kVXImageFormatNone = 0,
    kVXImageFormatJPEG = 2,
    kVXImageFormatTIFF = 3,
    kVXImageFormatPSD = 4,
    kVXImageFormatJPEG2000 = 6,
    kVXImageFormatPSB = 7,
    kVXImageFormatPNG = 8,
    kVXImageFormatDNG = 9,
    kVXImageFormatVXPhoto = 10, // the layered photo format (".vxphoto")
    kVXImageFormatHEIC = 11,
    kVXImageFormatCameraRaw = 12, // camera raw files (read only)
};

// TIFF compression of the options.
enum : int32_t { kVXCompressNone = 0, kVXCompressLZW = 1, kVXCompressZIP = 2 };

struct VXImageFormatOptions;
using VXImageFormatOptionsRef = VXImageFormatOptions*;

VXResult VXImageFormatOptionsCreate(VXImageFormatOptionsRef* outOptions);
VXImageFormatOptionsRef VXImageFormatOptionsRetain(VXImageFormatOptionsRef options);
void VXImageFormatOptionsRelease(VXImageFormatOptionsRef options);
using VXImageFormatOptionsOwner = VXHandle<VXImageFormatOptionsRef, VXImageFormatOptionsRelease>;
// JPEG, HEIC and JPEG 2000 quality, 1 ... 100 (default 90).
void VXImageFormatOptionsSetJpegQuality(VXImageFormatOptionsRef options, int32_t quality);
int32_t VXImageFormatOptionsGetJpegQuality(VXImageFormatOptionsRef options);
// Layered files: read only the flattened composite, as one layer.
void VXImageFormatOptionsSetCompositeOnly(VXImageFormatOptionsRef options, bool compositeOnly);
bool VXImageFormatOptionsGetCompositeOnly(VXImageFormatOptionsRef options);
// Layered files: read the composite into the document's composite image as
// well as the layers.
void VXImageFormatOptionsSetAlwaysLoadComposite(VXImageFormatOptionsRef options, bool always);
bool VXImageFormatOptionsGetAlwaysLoadComposite(VXImageFormatOptionsRef options);
// PSD and PSB: write a smart photo (VXDocIsSmartPhoto) with what it was made
// from and its settings (default off). Only the save that made the smart
// photo asks for it: a document read from a smart photo whose pixels
// another tool then changed is written as its picture alone, so stale
// settings never travel with a changed picture. Asked for a document that
// is not a smart photo, the write fails (1005, logged).
void VXImageFormatOptionsSetWriteSmartPhoto(VXImageFormatOptionsRef options, bool write);
bool VXImageFormatOptionsGetWriteSmartPhoto(VXImageFormatOptionsRef options);
// TIFF compression (kVXCompress...; default LZW).
void VXImageFormatOptionsSetCompressType(VXImageFormatOptionsRef options, int32_t type);
int32_t VXImageFormatOptionsGetCompressType(VXImageFormatOptionsRef options);
// Worker threads of decoders that can use several (0: one per processor).
// Writers of TIFF (and the layered format's TIFFs) encode their strips on
// that many workers when it is above 1; the bytes are the same.
void VXImageFormatOptionsSetThreadCount(VXImageFormatOptionsRef options, int32_t threads);
int32_t VXImageFormatOptionsGetThreadCount(VXImageFormatOptionsRef options);
// The layered format written to a file: how many bytes of its encoded
// images wait in memory for the archive (default 512 MiB); the rest wait in
// scratch files beside the target.
void VXImageFormatOptionsSetHeldEntryBytes(VXImageFormatOptionsRef options, uint64_t bytes);

// The previews a preview read may answer with: a picture that a file embeds
// (an EXIF thumbnail, a camera's JPEG preview in a raw file), or one made by
// decoding the file when it embeds none.
enum : int32_t {
    kVXPreviewTypeAny = 0,          // embedded when there is one, else decoded
    kVXPreviewTypeEmbeddedOnly = 4, // only an embedded preview; 1016 without one
};
void VXImageFormatOptionsSetPreviewTypes(VXImageFormatOptionsRef options, int32_t types);
int32_t VXImageFormatOptionsGetPreviewTypes(VXImageFormatOptionsRef options);

// The file type of a path by its extension (case-insensitive); 0 when unknown.
int32_t VXImageFormatGetTypeFromPath(const char* path);
// The file type of data by their first bytes; 0 when unknown.
int32_t VXImageFormatGetTypeFromData(const void* data, size_t size);

// Reads a file into a new document (by its content; the extension only
// breaks ties). The document carries the layers (one for flat files), the
// colour profile the file embeds, the metadata, densities, the original depth
// and the path. The caller releases it.
VXResult VXImageFormatCreateDocFromFile(const char* path, VXImageFormatOptionsRef options,
                                        VXProgress* progress, VXDocRef* outDoc);
// The same from bytes in memory; `type` 0 finds the type from the data.
VXResult VXImageFormatCreateDocFromStream(const void* data, size_t size, int32_t type,
                                          VXImageFormatOptionsRef options, VXDocRef* outDoc);
// Writes the document as a file of `type` at `path`, through a temporary file
// beside it. Flat types write the composite (or the flattened layers); PSD,
// PSB and the layered photo format keep the layers. PSD refuses documents
// above 30000 pixels a side with kVXErrImageTooLarge (PSB takes them).
VXResult VXImageFormatSaveDoc(const char* path, int32_t type, VXImageFormatOptionsRef options, VXDocRef doc,
                              VXProgress* progress);
// The bytes a file of `type` would hold, made in memory without a file on
// the way (the layered photo format); kVXErrNotSupported for types that
// write only to files.
VXResult VXImageFormatSaveDocToStream(int32_t type, VXImageFormatOptionsRef options, VXDocRef doc,
                                      VXProgress* progress, std::vector<uint8_t>* outBytes);

// --- Writing rows as they are made ---------------------------------------
// A flat file whose pixels are handed over band by band, top to bottom, for
// a picture too large to hold whole (an enlargement rendered in bands): the
// encoder takes each band as it comes. The file is written through a
// temporary file beside `path`, which takes the target's place only when
// Finish has written the last row and the metadata; a writer released
// before that removes it, so a failed or cancelled write leaves no partial
// file anywhere. The document gives the colour profile, the densities and
// the metadata (its pixels are not read), written as the whole picture's
// write writes them.
struct VXImageFormatRowWriter;
using VXImageFormatRowWriterRef = VXImageFormatRowWriter*;
// Whether a file of `type` and this size (samples of `depth` bits, `planes`
// of them in `colorSpace`, `transparency` of them a transparency) is
// written band by band holding only about a band: above 256 MiB of samples,
// JPEGs in grey or RGB (8 bits, no transparency; from that size the whole
// write uses the standard Huffman tables too, about 89 MP in RGB), TIFFs
// and PNGs in grey or RGB with or without a transparency, 8 or 16 bits
// (BigTIFFs too).
bool VXImageFormatWritesRowsInBands(int32_t type, int32_t width, int32_t height, int32_t planes,
                                    int32_t colorSpace, int32_t depth = 8, int32_t transparency = 0);
// For tests: JPEGs of at least this many pixels are written in bands (the
// rows in bands, the Huffman tables by the size rule as ever, so small
// pictures show the banded road's pixels); 0 restores the rule above.
void VXImageFormatSetRowsInBandsFrom(uint64_t pixels);
// kVXErrNotSupported (not logged) for a type or layout written only whole.
VXResult VXImageFormatRowWriterCreate(const char* path, int32_t type, VXImageFormatOptionsRef options,
                                      VXDocRef doc, int32_t width, int32_t height, int32_t planes,
                                      int32_t colorSpace, VXImageFormatRowWriterRef* outWriter);
// The same for samples of `depth` bits with `transparency` planes of them a
// transparency (8 and 0 above).
VXResult VXImageFormatRowWriterCreate2(const char* path, int32_t type, VXImageFormatOptionsRef options,
                                       VXDocRef doc, int32_t width, int32_t height, int32_t planes,
                                       int32_t colorSpace, int32_t depth, int32_t transparency,
                                       VXImageFormatRowWriterRef* outWriter);
// The next rows: an image of the writer's width and colour space whose
// bounds start at the first row not yet written. A transparency the writer
// does not take is composited over white and samples of another depth
// brought to the writer's, as the whole picture's write does; a
// transparency it takes and the rows lack is opaque (as the exporter's
// forced transparency).
VXResult VXImageFormatRowWriterWrite(VXImageFormatRowWriterRef writer, VXImageRef rows);
// After the last row: the encoder's end, the metadata, the file put in place.
VXResult VXImageFormatRowWriterFinish(VXImageFormatRowWriterRef writer);
void VXImageFormatRowWriterRelease(VXImageFormatRowWriterRef writer);
using VXImageFormatRowWriterOwner = VXHandle<VXImageFormatRowWriterRef, VXImageFormatRowWriterRelease>;

// A copy scaled to fit within maxWidth x maxHeight (never enlarged), 8 bits,
// without transparency (composited over white).
VXResult VXImageFormatCreateThumbnailFromImage(VXImageRef image, int32_t maxWidth, int32_t maxHeight,
                                               VXImageRef* outImage);
// The same thumbnail of a photo of fullWidth x fullHeight made from `image`,
// a smaller decode of it (a scaled JPEG decode): exactly the size the whole
// photo's thumbnail has, so a reduced decode changes no thumbnail's size.
// `image` should be at least that size; it is scaled to it in either case.
VXResult VXImageFormatCreateThumbnailFromScaledImage(VXImageRef image, int32_t fullWidth, int32_t fullHeight,
                                                     int32_t maxWidth, int32_t maxHeight,
                                                     VXImageRef* outImage);

// Reads a photo's preview: a document whose thumbnail and composite are the
// largest preview the file embeds (else, unless only embedded previews are
// asked for, a thumbnail of the decoded file), scaled to fit maxSize when
// maxSize > 0, with the file's metadata. 1016 when the file embeds no
// preview and only embedded ones were asked for. The caller releases it.
VXResult VXImageFormatGetPreviews(const char* path, int32_t maxSize, int32_t previewTypes,
                                  VXProgress* progress, VXDocRef* outDoc);
// The same with the preview types of the options, unscaled.
VXResult VXImageFormatGetPreviews2(const char* path, VXImageFormatOptionsRef options, VXDocRef* outDoc);

// --- Thumbnails ------------------------------------------------------------

// What a thumbnail decode found out about the file.
struct VXImageFormatThumbInfo {
    int32_t type = kVXImageFormatNone; // the file type by content (kVXImageFormatVideo for a video)
    int32_t fullWidth = 0;             // the photo's own size, 0 when unknown
    int32_t fullHeight = 0;
    int32_t orientation = 0; // EXIF orientation 1 ... 8 of the photo, 0 when it has none
    bool embedded = false;   // the pixels are a preview the file embeds
    // Bytes the decoder held besides the result (rows being read, running
    // sums); 0 when the format was decoded whole.
    uint64_t workBytes = 0;
};
// A video container (MP4/QuickTime, Matroska/WebM, AVI), for thumbnails only.
constexpr int32_t kVXImageFormatVideo = 100;

enum : int32_t {
    // Decode the file at the size needed.
    kVXThumbDecodeAccurate = 0,
    // Take the largest preview the file embeds (an EXIF thumbnail, a raw
    // file's JPEG); decode the file only when it embeds none.
    kVXThumbDecodeEmbedded = 1,
    // The largest embedded preview when its long side is at least
    // minLongSide (a grid cell it fills) and it has the photo's shape; else
    // the file decoded at the size needed, as kVXThumbDecodeAccurate. A
    // JPEG's preview without a profile of its own takes the photo's.
    kVXThumbDecodeEmbeddedIfCovers = 2,
    // A camera raw's (or DNG's) embedded preview as kVXThumbDecodeEmbeddedIfCovers
    // takes it: developing the raw is the slow road, and the camera's
    // rendering is of the same capture. Every other file's own pixels, as
    // kVXThumbDecodeAccurate: a JPEG's EXIF thumbnail is the camera's small,
    // sharpened picture, often left behind by a program that edited the
    // pixels since, and the scaled DCT reads the pixels nearly as cheaply.
    kVXThumbDecodeEmbeddedIfRaw = 3,
};

// Decodes a photo for a thumbnail whose long side is minLongSide (0: full
// size). The file's type comes from its content, never from its name (the
// extension only tells camera raws from plain TIFFs). Formats that can
// decode smaller for less work do so without going below minLongSide:
// JPEG by its scaled DCT (1/2, 1/4, 1/8), camera raws at half size, PNG
// row by row into a running box downsample by the largest whole factor that
// keeps the long side at least minLongSide (so a 30000-pixel PNG costs its
// result and a few rows, not its whole decode; 1-bit, palette, 16-bit and
// transparent files alike; an interlaced PNG, whose rows come in seven
// passes, adds each pass's pixels to sums of the result's size instead of
// holding the picture), TIFF from the smallest reduced-resolution image it
// carries that still covers minLongSide, else strip by strip or tile row
// by tile row into the same downsample (8 and 16 bits, 1-, 2- and 4-bit
// grey and palettes expanded as they come), read from the file as it goes
// in the accurate mode (so neither the picture nor the file's bytes are
// held whole); the others decode whole. Whatever must decode whole for a
// reduced size (minLongSide above 0: YCbCr TIFFs, CMYK JPEGs, HEIF...) is
// refused as too large when its picture would pass the budget,
// kVXThumbWholeDecodeMaxBytes, so a reduced decode's peak is bounded by
// its result and that budget. Videos give a frame from near their start.
// The pixels are as stored (not yet turned upright: see info->orientation)
// and in their own colour profile (*outProfile, a new reference; null when
// the file embeds none). Dimension bombs are refused before any pixel
// buffer is allocated. Thread-safe; runs on any thread. Failures: 2 no
// file, 1201 unreadable, 1203 not an image, 1204 truncated or corrupt,
// 1205 too large, 1025 videos without FFmpeg.
constexpr uint64_t kVXThumbWholeDecodeMaxBytes = uint64_t(256) << 20;
VXResult VXImageFormatDecodeForThumbnail(const char* path, int32_t minLongSide, int32_t mode, int32_t threads,
                                         VXImageRef* outImage, VXColorProfileRef* outProfile,
                                         VXImageFormatThumbInfo* info);
// A JPEG, PNG or TIFF as a document decoded smaller: its long side at least
// minLongSide, as the thumbnail decode's accurate mode reads it (a scaled
// JPEG decode, a PNG or TIFF strip by strip into a box downsample, so the
// peak is about the result, never the picture), pixels as stored with the
// file's metadata and its orientation, the document the size of the
// pixels. The photo's own size in *fullWidth and *fullHeight (may be null).
// kVXErrUnsupportedMode, not logged, for other types and for what only
// decodes whole (the caller reads the file whole instead); the thumbnail
// decode's failures otherwise.
VXResult VXImageFormatCreateScaledDocFromFile(const char* path, int32_t minLongSide, int32_t threads,
                                              VXDocRef* outDoc, int32_t* fullWidth, int32_t* fullHeight);
// A copy turned upright for an EXIF orientation 1 ... 8 (1 and any other
// value: the image itself, retained).
VXResult VXImageFormatOrientImage(VXImageRef image, int32_t orientation, VXImageRef* outImage);
// Whether the bytes begin like a video container this build reads.
bool VXImageFormatIsVideoData(const void* data, size_t size);
// A frame from near the start of a video (FFmpeg), fitted to maxLongSide
// when it is above 0, 8-bit RGB, as stored; *orientation (may be null) is
// the EXIF orientation that shows it as the container's display matrix asks
// (1, 3, 6 or 8; phones film portrait videos turned). 1025 when the build
// has no FFmpeg.
VXResult VXImageFormatDecodeVideoFrame(const char* path, int32_t maxLongSide, VXImageRef* outImage,
                                       int32_t* fullWidth, int32_t* fullHeight,
                                       int32_t* orientation = nullptr);
// What a video's container says of it (FFmpeg), without decoding a frame:
// the frame size of its video stream and its running time in seconds
// (below 0 when the container gives none). 1025 when the build has no
// FFmpeg; 1204 (logged) for a file that is no video this build reads.
struct VXImageFormatVideoInfo {
    int32_t width = 0;
    int32_t height = 0;
    double durationSeconds = -1;
};
VXResult VXImageFormatGetVideoInfo(const char* path, VXImageFormatVideoInfo* info);

// The table of formats.
struct VXImageFormatDesc {
    int32_t type = 0;
    std::string name;                    // "JPEG", "TIFF", ...
    std::vector<std::string> extensions; // lower case, without the dot; the first is the usual one
    bool canRead = false;
    bool canWrite = false;
    bool layered = false;
    bool transparency = false;
};
std::vector<VXImageFormatDesc> VXImageFormatGetImageFormatDescs();
int32_t VXImageFormatDescGetType(const VXImageFormatDesc& desc);
std::vector<std::string> VXImageFormatDescGetExtensionsByType(int32_t type);
bool VXImageFormatIsDNGRaw(const char* path);
// A camera raw file's as-shot white balance, read from its header without
// developing it: the multipliers the raw reader applies and the white they
// neutralise as XYZ (Y 1), as the document's metadata carries them after a
// full read. 0; 2 no file; 1203 not a raw file the reader opens; 1016 a
// raw file without a usable white balance (no camera matrix).
VXResult VXImageFormatGetAsShotWhiteBalance(const char* path, float multipliers[3], double whiteXYZ[3]);
// Base corrections of raw photos: by default the raw reader develops with the
// camera's own colour matrix, so a photo looks as the camera showed it. With
// the match disabled it develops with the decoder's neutral matrices instead.
// Process-wide; each raw read takes the value current when it starts.
void VXImageFormatDisableMatchReference(bool disable);
bool VXImageFormatMatchReferenceDisabled();

// --- Header information ------------------------------------------------------

// What a file's header says about the picture it holds, read without
// decoding any pixel: enough to tell how much memory opening it will take.
struct VXImageFormatImageInfo {
    int32_t type = kVXImageFormatNone; // by content (kVXImageFormatCameraRaw by extension)
    int32_t width = 0;
    int32_t height = 0;
    // Samples per pixel as a document holds them once read (a palette PNG
    // reads as RGB, a camera raw develops to RGB), and bytes per sample
    // (1 for files of 8 bits or fewer, 2 above).
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
    // The colour space (kVXColorSpace*) of the document once read: a 1-bit
    // or grey PNG reads as grey, a palette PNG as RGB, a TIFF that goes
    // through libtiff's RGBA reader (palettes, 1-bit, YCbCr) as RGB with
    // transparency; 0 when the header does not tell.
    int32_t colorSpace = 0;
};
// Reads the header of a JPEG, PNG, TIFF, PSD/PSB, DNG, camera raw or layered
// photo (its manifest). 0 and the information; 2 no file, 1201 unreadable,
// 1203 not an image, 1204 a header that is cut short or corrupt, 1025
// (logged once per format) for the formats without a header reader here
// (HEIF, JPEG 2000).
VXResult VXImageFormatGetImageInfo(const char* path, VXImageFormatImageInfo* outInfo);
// Bytes of one decoded copy of the picture: width x height x channels x
// bytes per sample; 0 when the information is empty.
uint64_t VXImageFormatImageInfoBytes(const VXImageFormatImageInfo& info);
