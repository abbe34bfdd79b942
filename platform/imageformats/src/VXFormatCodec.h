#pragma once
// The reader/writer pair each format folder provides, the table that
// registers them, and helpers shared by the codecs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/document/VXDocInProgress.h"
#include "vx/imageformats/VXImageFormat.h"

// Internal TIFF compression: Zstandard (level 1, with the horizontal
// predictor), for the TIFFs inside files this program writes and reads back
// itself (the layered photo's entries). Several times faster than LZW and
// smaller on photographs; never offered for files other programs open.
constexpr int32_t kVXCompressZSTDInternal = 3;

struct VXImageFormatOptions {
    int32_t refCount = 1;
    int32_t jpegQuality = 90;
    bool compositeOnly = false;
    bool alwaysLoadComposite = false;
    // PSD and PSB: write the document's smart-photo data (its child and
    // settings); without it a smart photo is written as its picture alone.
    bool writeSmartPhoto = false;
    int32_t compressType = kVXCompressLZW;
    int32_t threads = 0;
    // Which previews a preview read may answer with (kVXPreviewType*).
    int32_t previewTypes = 0;
    // Camera raws: develop at half the sensor's size (for thumbnails).
    bool rawHalfSize = false;
    // Internal: files written as parts of another file (the layered photo
    // format's TIFFs) carry no metadata of their own.
    bool skipMetaData = false;
    // The layered format written to a file: encoded images held in memory
    // for the archive, at most this many bytes (the rest in scratch files).
    uint64_t heldEntryBytes = uint64_t(512) << 20;
};

namespace vxformats {

// A flat file's rows handed to its encoder as they come, top to bottom
// (VXImageFormatRowWriter): 8-bit interleaved samples of the layout the
// writer was started with.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual VXResult rows(const uint8_t* data, size_t rowBytes, int32_t count) = 0;
    // After the last row: the encoder's end, the file closed.
    virtual VXResult finish() = 0;
    // True when the encoder wrote the document's metadata itself (else it
    // is written into the finished file).
    virtual bool writesMetaData() const { return false; }
};

// The picture a row writer is started for.
struct RowLayout {
    int32_t width = 0, height = 0, planes = 0, colorSpace = 0;
    int32_t depth = 8, alpha = 0; // bits a sample; transparency planes (the last)
};

class Codec {
public:
    virtual ~Codec() = default;
    virtual const char* formatName() const = 0;
    // True when the first bytes look like a file of this format.
    virtual bool validFile(const uint8_t* data, size_t size) const = 0;
    // Decodes a whole file held in memory.
    virtual VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                          VXDocRef* outDoc) {
        return kVXErrNotSupported;
    }
    // Writes the document to `path` (a temporary file the caller puts in place).
    virtual VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                           const VXImageFormatOptions& options) {
        return kVXErrNotSupported;
    }
    // Starts writing a flat file of `layout` at `path` (a temporary file
    // the caller puts in place) whose rows come later: the document gives
    // the profile, densities and metadata, not the pixels.
    virtual VXResult startRows(const std::string& path, VXDocRef doc, const RowLayout& layout,
                               const VXImageFormatOptions& options, std::unique_ptr<RowSink>* outSink) {
        return kVXErrNotSupported;
    }
    // Whether startRows writes a picture of `layout` holding no more than a
    // few of its rows at once.
    virtual bool streamsRows(const RowLayout& layout) const { return false; }
    // Writes the document into memory: the bytes a file of it would hold.
    virtual VXResult writeToMemory(int32_t type, VXDocRef doc, const VXImageFormatOptions& options,
                                   std::vector<uint8_t>* outBytes) {
        return kVXErrNotSupported;
    }
    // For a format whose metadata blocks the general reader (Exiv2) does not
    // find: the blocks, the named values and the pixel size.
    virtual VXResult readOwnMetaData(const uint8_t* data, size_t size, VXMetaDataRef md) {
        return kVXErrNotSupported;
    }
    // For a format without a header reader of its own: what the file holds
    // (pixel size, samples, depth) without decoding its pixels.
    virtual VXResult readOwnInfo(const uint8_t* data, size_t size, VXImageFormatImageInfo* info) {
        return kVXErrNotSupported;
    }
};

struct FormatEntry {
    int32_t type;
    const char* name;
    std::vector<std::string> extensions;
    bool canRead, canWrite, layered, transparency;
    std::unique_ptr<Codec> (*factory)();
};
const std::vector<FormatEntry>& formatTable();
const FormatEntry* entryForType(int32_t type);

// Factories of the format folders.
std::unique_ptr<Codec> makeJpegCodec();
// Whether a flat file of `layout` is large enough to be written band by
// band: more than 256 MiB of samples (where a JPEG's optimised
// Huffman tables would need every coefficient held, and where holding the
// whole picture beside its render starts to cost the user), or from the
// size VXImageFormatSetRowsInBandsFrom set for tests.
bool rowsInBandsAtSize(const RowLayout& layout);
std::unique_ptr<Codec> makePngCodec();
std::unique_ptr<Codec> makeTiffCodec();
std::unique_ptr<Codec> makePsdCodec();
std::unique_ptr<Codec> makeHeifCodec();
std::unique_ptr<Codec> makeJp2Codec();
std::unique_ptr<Codec> makeRawCodec();
std::unique_ptr<Codec> makeDngCodec();
std::unique_ptr<Codec> makeVXPhotoCodec();

// --- Helpers ---------------------------------------------------------------

// A document holding one layer with `image`, which also becomes the
// composite. Takes its own references.
VXResult docFromImage(VXImageRef image, VXColorProfileRef profile, VXMetaDataRef metaData,
                      int32_t originalDepth, VXDocRef* outDoc);
// The image a flat file shows: the composite, the single layer that covers
// the document, or the visible layers flattened. The caller releases it.
VXResult flatImage(VXDocRef doc, VXImageRef* outImage);
// A version of `image` (retained or new) in one of the `depths` (8, 16; the
// image's own when allowed), interleaved, with at most `maxTransparency`
// transparency planes (dropped ones are composited over white).
VXResult conformImage(VXImageRef image, bool allow8, bool allow16, int32_t maxTransparency,
                      VXImageRef* outImage);
// A preview document of a file held in memory (VXImageFormatGetPreviews):
// kVXPreviewType* types, fitted to maxSize when it is above 0.
VXResult previewFromData(const uint8_t* data, size_t size, int32_t maxSize, int32_t types, int32_t threads,
                         VXDocRef* outDoc);
// A profile from ICC bytes, or null when there are none or they do not parse
// (a photo with a broken profile still opens, untagged).
VXColorProfileRef profileFromICC(const void* data, size_t size);
// A copy of the document's metadata made ready for a file: the resolution is
// the document's density. The caller releases it.
VXMetaDataRef metaDataForWriting(VXDocRef doc);
// Density of the document in pixels per inch (both axes).
void densityPerInch(VXDocRef doc, double* x, double* y);

// Reads EXIF, IPTC and XMP of a file in memory into the model (Exiv2), with
// the named values; quiet on failure.
void readMetaData(const uint8_t* data, size_t size, VXMetaDataRef metaData);
// The same, answering kVXErrMetadata when the file's blocks could not be
// read (what readMetaData skips over): for callers that must not take a
// broken block for an empty one.
VXResult readMetaDataChecked(const uint8_t* data, size_t size, VXMetaDataRef metaData);
// Fills the named values of the model from its EXIF and XMP blocks.
void deriveNamedValues(VXMetaDataRef metaData);
// Writes the model into a finished file (Exiv2), the named values winning
// over the blocks; `width` and `height` are the pixels written.
VXResult writeMetaData(const std::string& path, VXMetaDataRef metaData, int32_t width, int32_t height);
// The chunks a PNG carries its metadata in (EXIF, IPTC and XMP, with the
// named values as writeMetaData applies them), each whole (length, type,
// data, check): for the encoder to write after the header. Empty when there
// is nothing to write.
VXResult pngMetaDataChunks(VXMetaDataRef metaData, int32_t width, int32_t height, std::string* chunks);
// One EXIF tag as a TIFF writer sets it on one of its directories: the
// field type of TIFF (1 BYTE ... 12 DOUBLE, 13 IFD) and its values, the
// bytes of BYTE, SBYTE, UNDEFINED and ASCII ones, the numbers of the
// others (a rational's as its quotient).
struct TiffMetaTag {
    uint16_t tag = 0;
    uint16_t type = 0;
    std::vector<uint8_t> bytes;
    std::vector<double> numbers;
    bool isText() const { return type == 2; }
    bool isBytes() const { return type == 1 || type == 2 || type == 6 || type == 7; }
};
// The model's metadata as a TIFF carries it, with the named values as
// writeMetaData applies them: the EXIF tags of the first directory (those
// describing the file's own structure left out), of the EXIF, GPS and
// interoperability directories, the IPTC-IIM block and the XMP packet.
// The camera's maker note is not among them (its offsets may point into
// the file it came from): makerNoteLeftOut says there was one.
struct TiffMetaData {
    std::vector<TiffMetaTag> image, exif, gps, interop;
    std::vector<uint8_t> iptc;
    std::string xmp;
    bool makerNoteLeftOut = false;
    bool empty() const {
        return image.empty() && exif.empty() && gps.empty() && interop.empty() && iptc.empty() && xmp.empty();
    }
};
// kVXErrMetadata (logged) when a block does not parse.
VXResult tiffMetaDataForWriting(VXMetaDataRef metaData, int32_t width, int32_t height, TiffMetaData* out);
// The EXIF block with the named values applied, as a TIFF-structured block
// (for containers that carry EXIF themselves, like HEIF).
std::vector<uint8_t> exifBlockForWriting(VXMetaDataRef metaData, int32_t width, int32_t height);
std::string xmpPacketForWriting(VXMetaDataRef metaData, int32_t width, int32_t height);

// Decodes a JPEG at the largest DCT reduction (1/2, 1/4, 1/8) whose long
// side stays at least minLongSide (0: full size). 8-bit RGB or grey;
// kVXErrUnsupportedMode, not logged, for CMYK (the whole reader takes it).
// Dimensions are checked before anything is allocated.
VXResult decodeJpegScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                          VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight);

// A JPEG's header only: its size and its embedded profile (*outProfile, a
// new reference, null without one); no pixels are decoded.
// kVXErrFormatCorrupt, not logged, when the header does not read.
VXResult readJpegHeader(const uint8_t* data, size_t size, int32_t* width, int32_t* height,
                        VXColorProfileRef* outProfile);

// Decodes a PNG row by row into a box downsample by the largest whole
// factor whose result keeps its long side at least minLongSide (0: full
// size), in the file's depth and channels (palettes, transparency chunks
// and low depths expanded: a 1-bit file gives 8-bit grey). Only one file
// row and one row of sums are held besides the result (*workBytes, may be
// null); an interlaced file, whose bands complete only in its last pass,
// holds one sum a sample of the result instead (refused as too large when
// those would pass kVXThumbWholeDecodeMaxBytes), never the picture.
VXResult decodePngScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                         VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                         uint64_t* workBytes);

// Decodes a TIFF for a thumbnail into the same running box downsample
// (RowDownsample), from the smallest reduced-resolution image the file
// carries (a SubIFD or a later directory flagged as one) whose long side is
// still at least minLongSide, else from the photo itself, a strip or a tile
// row at a time: only those, a row of sums and the result are held
// (*workBytes, may be null). Samples as the whole reader gives them (8 or
// 16 bits, grey, RGB, CMYK or Lab, transparency unpremultiplied), as stored
// (not turned upright), the first directory's profile. kVXErrUnsupportedMode,
// not logged, for what the whole reader takes through libtiff's RGBA reader
// (YCbCr, old-style JPEG, more than one sample of fewer than 8 bits) and
// for separate planes in huge strips; grey of 1, 2 or 4 bits and palettes
// of up to 8 bits are expanded a row at a time (8-bit grey; 8-bit RGB
// through the colour map).
VXResult decodeTiffScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                          VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                          uint64_t* workBytes);
// The same from an open file, read by pread a strip or tile at a time (the
// file is never held whole nor mapped; libtiff's own buffer of one
// compressed strip or tile comes beside *workBytes), with the EXIF
// orientation the whole decode's metadata would give (the Orientation tag,
// else the XMP packet's; 0 for none). kVXErrUnsupportedMode, not logged,
// also for a DNG.
// decodePngScaled reading from the file `fd` of `size` bytes (the rows as
// they come, never the whole file); `skeleton` gets the file without its
// pixels' chunks, for its metadata.
VXResult decodePngScaledFromFile(int fd, uint64_t size, int32_t minLongSide, VXImageRef* outImage,
                                 VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                                 uint64_t* workBytes, std::string* skeleton);
VXResult decodeTiffScaledFromFile(int fd, uint64_t size, int32_t minLongSide, VXImageRef* outImage,
                                  VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                                  uint64_t* workBytes, int32_t* orientation);

// TIFFs are written as BigTIFF from `bytes` of pixels on (0: the size rule,
// just below 4 GiB): for tests, which cannot write files that large.
void setBigTiffFrom(uint64_t bytes);

// Decodes a camera raw or DNG file through LibRaw into a 16-bit document in
// the ProPhoto gamma 2.2 working space (the raw folder's).
VXResult decodeRaw(const uint8_t* data, size_t size, const VXImageFormatOptions& options, VXDocRef* outDoc);
// True when a TIFF-structured file carries a DNG version tag.
bool isDng(const uint8_t* data, size_t size);

// Logs a codec's own failure text under "VXImageFormat" with the code.
VXResult logCodecError(VXResult code, const char* format, const char* detail);

// The file a read or write on this thread is about, or null. A codec works
// on bytes and knows no path; its error lines name the file through this,
// once per file and kind (VXLogFileFailure), so the entry points need not
// log the failure a second time to say which file it was.
const char* codecFilePath();
// Names the file for the entry point's scope.
class FilePathScope {
public:
    explicit FilePathScope(const char* path);
    ~FilePathScope();
    FilePathScope(const FilePathScope&) = delete;
    FilePathScope& operator=(const FilePathScope&) = delete;

private:
    const char* mSaved;
};
// A read's scope: the file named as above and, for the time of the read,
// in the table of decodes under way, so a reader that crashes the process
// (the stack run out, a signal, the memory killer) leaves the file's name
// for the next start, which records it as damaged before trying it again.
class FileReadScope {
public:
    explicit FileReadScope(const char* path) : mNamed(path), mInProgress(path) {}

private:
    FilePathScope mNamed;
    VXDocInProgressScope mInProgress;
};

} // namespace vxformats
