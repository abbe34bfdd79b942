// The table of formats, format options, reading and writing by type, and the
// helpers the codecs share.

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "VXFileUtil.h"
#include "VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {

// Finds the codec for a file or type through one table, runs it, and turns its outcome into a
// document, a saved file or a stream of rows. Reads map the file, let the leading bytes overrule
// the extension, and drop any document left by a failed codec. Writes go to a temporary file that
// replaces the target only after every step has succeeded; the row writer spreads this over
// create, write and finish calls, which must come in that order. Image helpers flatten and convert
// pictures for the encoders and thumbnails. The path of the file being worked on is kept per
// thread, so codec errors can name it.
const std::vector<FormatEntry>& formatTable() {
    static const std::vector<FormatEntry> table = {
        {kVXImageFormatJPEG, "JPEG", {"jpg", "jpeg", "jpe", "jfif"}, true, true, false, false, makeJpegCodec},
        {kVXImageFormatTIFF, "TIFF", {"tif", "tiff"}, true, true, false, true, makeTiffCodec},
        {kVXImageFormatPSD, "Photoshop", {"psd"}, true, true, true, true, makePsdCodec},
        {kVXImageFormatJPEG2000,
         "JPEG 2000",
         {"jp2", "j2k", "jpf", "jpx"},
         true,
         true,
         false,
         true,
         makeJp2Codec},
        {kVXImageFormatPSB, "Photoshop Large Document", {"psb"}, true, true, true, true, makePsdCodec},
        {kVXImageFormatPNG, "PNG", {"png"}, true, true, false, true, makePngCodec},
        {kVXImageFormatDNG, "DNG", {"dng"}, true, true, false, false, makeDngCodec},
        {kVXImageFormatVXPhoto, "Layered Photo", {"vxphoto"}, true, true, true, true, makeVXPhotoCodec},
        {kVXImageFormatHEIC, "HEIC", {"heic", "heif", "hif"}, true, true, false, true, makeHeifCodec},
        {kVXImageFormatCameraRaw,
         "Camera Raw",
         {"cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf", "pef",
          "srw", "raw", "rwl", "3fr", "erf", "kdc", "dcr", "mos", "mrw", "x3f", "iiq"},
         true,
         false,
         false,
         false,
         makeRawCodec},
    };
    return table;
}

// A linear search that hands out a pointer into the static table, so the entry stays valid for the
// rest of the program and is never freed. An unknown type gives null, which callers must test
// before using the entry.
const FormatEntry* entryForType(int32_t type) {
    for (const auto& entry : formatTable())
        if (entry.type == type) return &entry;
    return nullptr;
}

namespace {

// The file a read or write on this thread is about (see codecFilePath).
thread_local const char* tFilePath = nullptr;

} // namespace

// The value is per thread: work a codec hands to another thread sees null there unless that thread
// opens a scope of its own.
const char* codecFilePath() {
    return tFilePath;
}

// Swaps the new path in and keeps the old one, so scopes nest: an inner read names its own file
// and the outer name returns afterwards. Only the pointer is stored, so the string must outlive
// the scope, and scopes on a thread must end in reverse order.
FilePathScope::FilePathScope(const char* path) : mSaved(std::exchange(tFilePath, path)) {}

FilePathScope::~FilePathScope() {
    tFilePath = mSaved;
}

// Returns the code it was given, so a caller can log and return in one statement. A null detail
// becomes an empty string, because passing null for %s is undefined.
VXResult logCodecError(VXResult code, const char* format, const char* detail) {
    // Once per file and kind: a damaged photo is asked for again and again
    // (every cell redraw, every view of it).
    if (tFilePath)
        VXLogFileFailure(tFilePath, kVXLogError, "VXImageFormat", code, "%s: %s (%s)", format,
                         detail ? detail : "", tFilePath);
    else
        VXLogWithParams(kVXLogError, "VXImageFormat", code, "%s: %s", format, detail ? detail : "");
    return code;
}

// Builds the document from the image's own size, depth and planes, then fills in metadata,
// density, the layer and the composite. The document and layer sit in owners until the end, so an
// early return releases them and leaves *outDoc null.
VXResult docFromImage(VXImageRef image, VXColorProfileRef profile, VXMetaDataRef metaData,
                      int32_t originalDepth, VXDocRef* outDoc) {
    *outDoc = nullptr;
    const VXRect b = VXImageGetBounds(image);
    // 72 pixels per inch is only the starting density; it stays when the metadata gives no usable
    // resolution.
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, b.width, b.height}, VXImageGetColorSpaceType(image),
                                         VXImageGetDepth(image), VXImageGetNumPlanes(image),
                                         kVXDensityUnitInch, 72, 72));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXDocSetOriginalDepth(doc, originalDepth);
    VXDocSetColorProfile(doc, profile);
    if (metaData) VXDocSetMetaData(doc, metaData);
    // Asked of the document again rather than taken from the parameter, which may be null; the
    // size and colour space below are set on whatever the document now holds.
    VXMetaDataRef md = VXDocGetMetaData(doc);
    VXMetaDataSetDimensions(md, b.width, b.height);
    if (profile && VXColorProfileGetStandard(profile))
        VXMetaDataSetColorSpace(md, VXColorProfileGetStandard(profile));
    double rx = 0, ry = 0;
    VXMetaDataGetResolution(md, &rx, &ry);
    // Both axes must be positive before the density is replaced: a resolution of 300 by 0 leaves
    // the document at 72 by 72.
    if (rx > 0 && ry > 0) {
        const bool cm = VXMetaDataGetResolutionUnits(md) == kVXResolutionUnitCentimeter;
        // The numbers are carried over unconverted, so the unit has to go with them: 118 per
        // centimetre read as 118 per inch would print more than twice too large.
        VXDocSetDensityUnit(doc, cm ? kVXDensityUnitCentimeter : kVXDensityUnitInch);
        VXDocSetDensityX(doc, rx);
        VXDocSetDensityY(doc, ry);
    }
    VXLayerOwner layer(VXLayerCreateWithParams("Background", VXImageGetColorSpaceType(image),
                                               VXImageGetDepth(image), b,
                                               VXImageGetTransparency(image) ? 1 : 0, 0));
    if (!layer) return kVXErrNoMemory; // the create call logged why
    VXResult err = VXLayerSetImage(layer, image);
    if (!err) err = VXDocAddLayer(doc, layer, -1, 0);
    if (!err) err = VXDocSetTargetLayer(doc, layer);
    if (err) return err;
    // With the composite set, flatImage on this document returns the image straight away instead
    // of flattening layers.
    VXDocSetCompositeImage(doc, image);
    *outDoc = doc.release();
    return kVXNoErr;
}

// Tries the cheapest source first: the stored composite, then a lone plain layer, then a real
// flattening. The first two only add a reference to an image the document still uses, so the
// caller must not write into the result.
VXResult flatImage(VXDocRef doc, VXImageRef* outImage) {
    *outImage = nullptr;
    if (VXImageRef composite = VXDocGetCompositeImage(doc)) {
        *outImage = VXImageRetain(composite);
        return kVXNoErr;
    }
    const VXRect db = VXDocGetBounds(doc);
    if (VXDocGetLayerCount(doc) == 1) {
        VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
        VXImageRef image = VXLayerGetImage(layer);
        // The layer's image can stand for the whole document only if nothing alters it: it must be
        // visible, at full opacity (255), without a mask, and cover exactly the document's
        // rectangle placed at the origin. A layer shifted by one pixel fails the test and goes to
        // the flattening below.
        if (image && VXLayerGetVisible(layer) && VXLayerGetOpacity(layer) == 255 &&
            !VXLayerGetLayerMask(layer) &&
            VXRectEqual(VXImageGetBounds(image), VXRect{0, 0, db.width, db.height})) {
            *outImage = VXImageRetain(image);
            return kVXNoErr;
        }
    }
    // Reached only without a composite, so a document with no layers has nothing to show and is an
    // error rather than a blank picture.
    if (VXDocGetLayerCount(doc) == 0) return VX_LOG_EVENT(kVXErrNullObject);
    return VXDocCreateFlattenedImage(doc, outImage);
}

// Works in three ways: the same image with another reference when nothing needs changing, a plain
// copy when only the depth or layout differs, and a per-sample blend when transparency has to go.
// The bounds are kept in all three, which the row writer relies on for a band's position.
VXResult conformImage(VXImageRef image, bool allow8, bool allow16, int32_t maxTransparency,
                      VXImageRef* outImage) {
    *outImage = nullptr;
    const int32_t depth = VXImageGetDepth(image);
    // 16 bits is chosen for a 16-bit image when allowed, or for an 8-bit image when 8 is not
    // allowed; everything else becomes 8. A 16-bit image with allow16 false therefore comes out at
    // 8 bits.
    const int32_t wantDepth = (depth == 16 && allow16) || (depth == 8 && !allow8) ? 16 : 8;
    const int32_t transparency = VXImageGetTransparency(image);
    // All or nothing: with two transparency planes and a limit of one, both are dropped, and the
    // blend below uses the first of them as its alpha.
    const bool dropAlpha = transparency > maxTransparency;
    // A planar image never takes this shortcut, even at the right depth, because the result is
    // promised interleaved.
    if (wantDepth == depth && !dropAlpha && VXImageGetDataSourceType(image) != kVXImagePlanar) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    const int32_t colour = VXImageGetNumPlanes(image) - transparency;
    const int32_t keptAlpha = dropAlpha ? 0 : transparency;
    VXImageOwner out;
    if (VXResult err = VXImageCreateWithParams2(VXImageGetBounds(image), wantDepth, colour + keptAlpha,
                                                VXImageGetColorSpaceType(image), keptAlpha,
                                                kVXImageInterleaved, out.out()))
        return err;
    if (!dropAlpha) {
        if (VXResult err =
                VXImageBlit(image, VXImageGetBounds(image), out, VXImageGetBounds(out), kVXBlitCopy))
            return err;
        *outImage = out.release();
        return kVXNoErr;
    }
    // Transparent pixels are shown over white, as viewers show them.
    const VXRect b = VXImageGetBounds(image);
    // Samples are scaled to 0 to 1 by the input's range and back by the output's, so blending and
    // a change of depth happen in one pass.
    const double inMax = depth == 16 ? 65535.0 : 255.0, outMax = wantDepth == 16 ? 65535.0 : 255.0;
    // CMYK samples are amounts of ink, so white is 0 there, while it is the full value in the
    // other colour spaces.
    const bool cmyk = VXImageGetColorSpaceType(image) == kVXColorSpaceCMYK;
    const double white = cmyk ? 0.0 : 1.0;
    // Samples of a row lie a fixed step apart in every layout: the row's
    // pointers are taken once, not per sample.
    auto stepOf = [&](VXImageRef img, int32_t y, int32_t p) -> ptrdiff_t {
        // The step is measured from two neighbouring samples. A picture one pixel wide has no
        // neighbour, and since its loops run once the step is never needed, so 0 is used instead
        // of asking for a sample outside the image.
        return b.width > 1
                   ? VXImageGetSamplePointer(img, b.x + 1, y, p) - VXImageGetSamplePointer(img, b.x, y, p)
                   : 0;
    };
    const int32_t x0 = b.x;
    const int32_t width = b.width;
    std::vector<double> alpha(static_cast<size_t>(width));
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        // Transparency planes come after the colour planes, so plane number `colour` is the first
        // of them. Its row is turned into fractions once and reused for every colour plane.
        const uint8_t* ap = VXImageGetSamplePointer(image, x0, y, colour);
        const ptrdiff_t as = stepOf(image, y, colour);
        for (int32_t i = 0; i < width; ++i, ap += as)
            alpha[size_t(i)] = (depth == 16 ? *reinterpret_cast<const uint16_t*>(ap) : *ap) / inMax;
        for (int32_t p = 0; p < colour; ++p) {
            const uint8_t* sp = VXImageGetSamplePointer(image, x0, y, p);
            uint8_t* dp = VXImageGetSamplePointer(out, x0, y, p);
            const ptrdiff_t ss = stepOf(image, y, p), ds = stepOf(out, y, p);
            for (int32_t i = 0; i < width; ++i, sp += ss, dp += ds) {
                const double a = alpha[size_t(i)];
                const double in = (depth == 16 ? *reinterpret_cast<const uint16_t*>(sp) : *sp) / inMax;
                // An 8-bit sample of 100 under an alpha of 128 gives 100 * 128 / 255 = 50.2, plus
                // 127 of white, so 177.2, stored as 177. In CMYK the white part is 0 and the same
                // sample becomes 50.
                const double v = in * a + white * (1.0 - a);
                // Adding 0.5 rounds to nearest, as the cast cuts off the fraction. The blend stays
                // within 0 to 1, so the result cannot pass the output's maximum.
                const uint32_t q = uint32_t(v * outMax + 0.5);
                if (wantDepth == 16)
                    *reinterpret_cast<uint16_t*>(dp) = uint16_t(q);
                else
                    *dp = uint8_t(q);
            }
        }
    }
    *outImage = out.release();
    return kVXNoErr;
}

VXColorProfileRef profileFromICC(const void* data, size_t size) {
    if (!data || size == 0) return nullptr;
    VXColorProfileRef profile = nullptr;
    if (VXColorProfileCreateWithICCData(data, size, &profile) != kVXNoErr) return nullptr;
    return profile;
}

// Works on a copy, so setting the resolution for the file leaves the document's own metadata
// alone. A document without metadata gets a fresh model, so the file still carries its density.
VXMetaDataRef metaDataForWriting(VXDocRef doc) {
    VXMetaDataRef md = nullptr;
    if (VXDocGetMetaData(doc))
        VXMetaDataCreateCopy(VXDocGetMetaData(doc), &md);
    else
        VXMetaDataCreate(&md);
    // Failure of either call above is recognised by the pointer still being null; callers must
    // check for null as well.
    if (!md) return nullptr;
    const bool cm = VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter;
    VXMetaDataSetResolution(md, VXDocGetDensityX(doc), VXDocGetDensityY(doc));
    VXMetaDataSetResolutionUnits(md, cm ? kVXResolutionUnitCentimeter : kVXResolutionUnitInch);
    return md;
}

// A density per centimetre is multiplied by 2.54, so 100 becomes 254 per inch. Each axis falls
// back to 72 on its own when it is zero or negative, so encoders never receive a density they
// cannot write.
void densityPerInch(VXDocRef doc, double* x, double* y) {
    double dx = VXDocGetDensityX(doc), dy = VXDocGetDensityY(doc);
    if (VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter) {
        dx *= 2.54;
        dy *= 2.54;
    }
    *x = dx > 0 ? dx : 72.0;
    *y = dy > 0 ? dy : 72.0;
}

} // namespace vxformats

using namespace vxformats;

// The new options start with one reference, owned by the caller, who gives it up with
// VXImageFormatOptionsRelease. The non-throwing new turns a lack of memory into an error code.
VXResult VXImageFormatOptionsCreate(VXImageFormatOptionsRef* outOptions) {
    if (!outOptions) return VX_LOG_EVENT(kVXErrInternal);
    *outOptions = new (std::nothrow) VXImageFormatOptions;
    return *outOptions ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}
VXImageFormatOptionsRef VXImageFormatOptionsRetain(VXImageFormatOptionsRef options) {
    // Adding a reference needs no ordering with other memory, since the caller already holds one
    // that keeps the object alive.
    if (options) __atomic_add_fetch(&options->refCount, 1, __ATOMIC_RELAXED);
    return options;
}
void VXImageFormatOptionsRelease(VXImageFormatOptionsRef options) {
    // The release ordering makes each holder's earlier writes visible to whichever thread takes
    // the count to zero and deletes. Null is accepted and ignored.
    if (options && __atomic_sub_fetch(&options->refCount, 1, __ATOMIC_ACQ_REL) == 0) delete options;
}
void VXImageFormatOptionsSetJpegQuality(VXImageFormatOptionsRef options, int32_t quality) {
    // Out-of-range values are pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
    if (options) options->jpegQuality = std::clamp(quality, 1, 100);
}
int32_t VXImageFormatOptionsGetJpegQuality(VXImageFormatOptionsRef options) {
    // Null options answer with the same default as the structure's own field; the two must be
    // changed together.
    return options ? options->jpegQuality : 90;
}
void VXImageFormatOptionsSetCompositeOnly(VXImageFormatOptionsRef options, bool compositeOnly) {
    if (options) options->compositeOnly = compositeOnly;
}
bool VXImageFormatOptionsGetCompositeOnly(VXImageFormatOptionsRef options) {
    return options && options->compositeOnly;
}
void VXImageFormatOptionsSetAlwaysLoadComposite(VXImageFormatOptionsRef options, bool always) {
    if (options) options->alwaysLoadComposite = always;
}
bool VXImageFormatOptionsGetAlwaysLoadComposite(VXImageFormatOptionsRef options) {
    return options && options->alwaysLoadComposite;
}
void VXImageFormatOptionsSetWriteSmartPhoto(VXImageFormatOptionsRef options, bool write) {
    if (options) options->writeSmartPhoto = write;
}
bool VXImageFormatOptionsGetWriteSmartPhoto(VXImageFormatOptionsRef options) {
    return options && options->writeSmartPhoto;
}
void VXImageFormatOptionsSetCompressType(VXImageFormatOptionsRef options, int32_t type) {
    // A value outside the public range is ignored and the earlier choice stays, with no error to
    // tell the caller.
    if (options && type >= kVXCompressNone && type <= kVXCompressZIP) options->compressType = type;
}
int32_t VXImageFormatOptionsGetCompressType(VXImageFormatOptionsRef options) {
    return options ? options->compressType : kVXCompressLZW;
}
void VXImageFormatOptionsSetThreadCount(VXImageFormatOptionsRef options, int32_t threads) {
    // Negative counts become 0, the default value.
    if (options) options->threads = std::max(0, threads);
}
int32_t VXImageFormatOptionsGetThreadCount(VXImageFormatOptionsRef options) {
    return options ? options->threads : 0;
}
void VXImageFormatOptionsSetHeldEntryBytes(VXImageFormatOptionsRef options, uint64_t bytes) {
    if (options) options->heldEntryBytes = bytes;
}
void VXImageFormatOptionsSetPreviewTypes(VXImageFormatOptionsRef options, int32_t types) {
    if (options) options->previewTypes = types;
}
int32_t VXImageFormatOptionsGetPreviewTypes(VXImageFormatOptionsRef options) {
    return options ? options->previewTypes : 0;
}

// Looks at the name only and never opens the file. The comparison ignores case, so "photo.JPG" is
// a JPEG.
int32_t VXImageFormatGetTypeFromPath(const char* path) {
    if (!path) return kVXImageFormatNone;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // A dot before the last slash belongs to a folder: "trip.jpg/readme" has no extension and
    // gives no type.
    if (!dot || (slash && dot < slash)) return kVXImageFormatNone;
    for (const auto& entry : formatTable())
        for (const auto& e : entry.extensions)
            if (strcasecmp(e.c_str(), dot + 1) == 0) return entry.type;
    return kVXImageFormatNone;
}

// Judges by content alone, asking each codec in turn; the first to accept wins, so the order of
// the list matters. A codec is made just for the question and dropped again.
int32_t VXImageFormatGetTypeFromData(const void* data, size_t size) {
    if (!data || size == 0) return kVXImageFormatNone;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // PSD and PSB share a codec: the version field tells them apart.
    if (size >= 6 && bytes[0] == '8' && bytes[1] == 'B' && bytes[2] == 'P' && bytes[3] == 'S')
        return bytes[5] == 2 ? kVXImageFormatPSB : kVXImageFormatPSD;
    // DNG before TIFF and camera raw: a TIFF with a DNG version tag.
    static const int32_t order[] = {kVXImageFormatJPEG, kVXImageFormatPNG,      kVXImageFormatVXPhoto,
                                    kVXImageFormatHEIC, kVXImageFormatJPEG2000, kVXImageFormatDNG,
                                    kVXImageFormatTIFF, kVXImageFormatCameraRaw};
    for (int32_t type : order) {
        const FormatEntry* entry = entryForType(type);
        std::unique_ptr<Codec> codec = entry ? entry->factory() : nullptr;
        if (codec && codec->validFile(bytes, size)) return type;
    }
    return kVXImageFormatNone;
}

// `type` is only a hint, usually from the extension: a recognised content type replaces it, so a
// PNG named .jpg is read as a PNG. The caller owns *outDoc on success and finds it null on
// failure.
VXResult VXImageFormatCreateDocFromStream(const void* data, size_t size, int32_t type,
                                          VXImageFormatOptionsRef options, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!data || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t found = VXImageFormatGetTypeFromData(bytes, size);
    // Camera raws are mostly TIFF-structured: their extension decides.
    if (found != kVXImageFormatNone && !(found == kVXImageFormatTIFF && type == kVXImageFormatCameraRaw))
        type = found;
    // With neither a recognised content nor a known hint the type matches no entry, and the
    // failure is reported as an unknown format rather than a corrupt file.
    const FormatEntry* entry = entryForType(type);
    if (!entry || !entry->canRead) {
        if (tFilePath)
            VXLogFileFailure(tFilePath, kVXLogError, "VXImageFormat", kVXErrFormatUnknown,
                             "Not an image file this build reads: %s", tFilePath);
        else
            VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFormatUnknown,
                            "Not an image file this build reads");
        return kVXErrFormatUnknown;
    }
    std::unique_ptr<Codec> codec = entry->factory();
    if (!codec) return VX_LOG_EVENT(kVXErrNotSupported);
    // Still needed after detection, because the hint may have been kept: for bytes no codec
    // recognised, or for TIFF content under a camera raw extension. Such a file may not suit the
    // chosen codec.
    if (!codec->validFile(bytes, size))
        return logCodecError(kVXErrFormatCorrupt, entry->name, "not a file of this type");
    VXImageFormatOptions defaults;
    VXResult err = kVXNoErr;
    // Codecs call libraries and allocate by sizes found in the file, so exceptions are turned into
    // result codes here and do not reach callers that expect only a VXResult.
    try {
        err = codec->read(bytes, size, options ? *options : defaults, outDoc);
    } catch (const std::bad_alloc&) {
        err = VX_LOG_EVENT(kVXErrNoMemory);
    } catch (...) {
        err = logCodecError(kVXErrFormatCorrupt, entry->name, "unexpected failure");
    }
    // A codec that failed after making its document must not hand half of it on.
    if (err) VXDocOwner(std::exchange(*outDoc, nullptr));
    return err;
}

VXResult VXImageFormatCreateDocFromFile(const char* path, VXImageFormatOptionsRef options,
                                        VXProgress* progress, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!path || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    MappedFile file;
    if (VXResult err = file.open(path)) return err;
    // Opened after the mapping succeeded, so a file that cannot be opened is never listed as a
    // decode under way. It covers the whole decode and ends before the mapping is released.
    FileReadScope named(path);
    if (VXResult err = VXImageFormatCreateDocFromStream(file.data(), file.size(),
                                                        VXImageFormatGetTypeFromPath(path), options, outDoc))
        return err; // logged where it was found
    VXDocSetPath(*outDoc, path);
    std::string name(path);
    // The document's name is the last path component with its extension; a path without a slash is
    // used whole.
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    VXDocSetName(*outDoc, name.c_str());
    return kVXNoErr;
}

namespace {

// Shared by both public preview calls. Unlike a full read it sets only the document's path, not
// its name.
VXResult previewFromFile(const char* path, int32_t maxSize, int32_t types, int32_t threads,
                         VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!path || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    MappedFile file;
    if (VXResult err = file.open(path)) return err;
    FileReadScope named(path);
    if (VXResult err = previewFromData(file.data(), file.size(), maxSize, types, threads, outDoc)) return err;
    VXDocSetPath(*outDoc, path);
    return kVXNoErr;
}

} // namespace

VXResult VXImageFormatGetPreviews(const char* path, int32_t maxSize, int32_t previewTypes, VXProgress*,
                                  VXDocRef* outDoc) {
    return previewFromFile(path, maxSize, previewTypes, 0, outDoc);
}

VXResult VXImageFormatGetPreviews2(const char* path, VXImageFormatOptionsRef options, VXDocRef* outDoc) {
    // The size limit of 0 means the preview is not fitted to any size. Null options pass through
    // the getters as no preview types and 0 threads.
    return previewFromFile(path, 0, VXImageFormatOptionsGetPreviewTypes(options),
                           VXImageFormatOptionsGetThreadCount(options), outDoc);
}

// The codec only ever sees the temporary path. An existing target stays untouched until commit,
// and on any failure the temporary file is removed when `temp` goes out of scope.
VXResult VXImageFormatSaveDoc(const char* path, int32_t type, VXImageFormatOptionsRef options, VXDocRef doc,
                              VXProgress* progress) {
    if (!path || !*path || !doc) return VX_LOG_EVENT(kVXErrNullObject);
    const FormatEntry* entry = entryForType(type);
    if (!entry || !entry->canWrite) {
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFormatUnknown, "No writer for file type %d",
                        type);
        return kVXErrFormatUnknown;
    }
    std::unique_ptr<Codec> codec = entry->factory();
    if (!codec) return VX_LOG_EVENT(kVXErrNotSupported);
    TempFile temp(path);
    if (VXResult err = temp.status()) return err;
    // Errors are logged under the target's path, which the user knows, not the temporary one the
    // codec is writing to.
    FilePathScope named(path);
    VXImageFormatOptions defaults;
    VXResult err = kVXNoErr;
    try {
        err = codec->write(temp.path(), type, doc, options ? *options : defaults);
    } catch (const std::bad_alloc&) {
        err = VX_LOG_EVENT(kVXErrNoMemory);
    } catch (...) {
        err = logCodecError(kVXErrFileWrite, entry->name, "unexpected failure");
    }
    // Commit runs only after a complete write and its own failure is returned too, so success
    // means the file is in place.
    if (!err) err = temp.commit();
    return err; // logged where it was found
}

// The output is emptied first and again on failure, so the caller never finds old or half-written
// bytes in it. Types without support are refused quietly, with no log line.
VXResult VXImageFormatSaveDocToStream(int32_t type, VXImageFormatOptionsRef options, VXDocRef doc,
                                      VXProgress* progress, std::vector<uint8_t>* outBytes) {
    (void)progress;
    if (!outBytes || !doc) return VX_LOG_EVENT(kVXErrNullObject);
    outBytes->clear();
    const FormatEntry* entry = entryForType(type);
    // Only the layered photo format makes its whole file in memory.
    if (!entry || !entry->canWrite || type != kVXImageFormatVXPhoto) return kVXErrNotSupported;
    std::unique_ptr<Codec> codec = entry->factory();
    if (!codec) return VX_LOG_EVENT(kVXErrNotSupported);
    VXImageFormatOptions defaults;
    VXResult err = kVXNoErr;
    try {
        err = codec->writeToMemory(type, doc, options ? *options : defaults, outBytes);
    } catch (const std::bad_alloc&) {
        err = VX_LOG_EVENT(kVXErrNoMemory);
    } catch (...) {
        err = logCodecError(kVXErrFileWrite, entry->name, "unexpected failure");
    }
    if (err) outBytes->clear();
    return err; // logged where it was found
}

// State of one file being written in bands. Members are destroyed in reverse order, so the sink
// goes before the temporary file it writes to is removed. The document is retained because finish
// still needs its metadata, after the caller may have released it.
struct VXImageFormatRowWriter {
    explicit VXImageFormatRowWriter(const char* path) : target(path), temp(path) {}
    std::string target;
    TempFile temp;
    std::unique_ptr<RowSink> sink;
    RowLayout layout;
    VXDocOwner doc;
    // The first row not yet written, counted from the top; a band must start exactly here.
    int32_t nextRow = 0;
    VXResult failed = kVXNoErr; // a failed step ends the writer
};

// Answers without a document or an open file, so a caller can choose between bands and a whole
// write beforehand. An unknown or unwritable type is simply false.
bool VXImageFormatWritesRowsInBands(int32_t type, int32_t width, int32_t height, int32_t planes,
                                    int32_t colorSpace, int32_t depth, int32_t transparency) {
    const FormatEntry* entry = entryForType(type);
    std::unique_ptr<Codec> codec = entry && entry->canWrite ? entry->factory() : nullptr;
    return codec && width > 0 && height > 0 && (depth == 8 || depth == 16) &&
           (transparency == 0 || transparency == 1) &&
           codec->streamsRows(RowLayout{width, height, planes, colorSpace, depth, transparency});
}

namespace {
// VXImageFormatSetRowsInBandsFrom (0: the size rule).
std::atomic<uint64_t> gRowsInBandsFrom{0};
} // namespace

// A set threshold counts pixels and includes its own value; the normal rule counts bytes and must
// be exceeded. 10000 by 9000 in three 8-bit planes is 270,000,000 bytes, above the limit of
// 268,435,456, so it goes in bands; 10000 by 8900 is 267,000,000 and does not.
bool vxformats::rowsInBandsAtSize(const RowLayout& layout) {
    const uint64_t from = gRowsInBandsFrom.load();
    const uint64_t pixels = uint64_t(std::max(0, layout.width)) * uint64_t(std::max(0, layout.height));
    const uint64_t bytes =
        pixels * uint64_t(std::max(0, layout.planes)) * uint64_t(layout.depth == 16 ? 2 : 1);
    return from ? pixels >= from : bytes > (uint64_t(256) << 20);
}

void VXImageFormatSetRowsInBandsFrom(uint64_t pixels) {
    gRowsInBandsFrom.store(pixels);
}

VXResult VXImageFormatRowWriterCreate(const char* path, int32_t type, VXImageFormatOptionsRef options,
                                      VXDocRef doc, int32_t width, int32_t height, int32_t planes,
                                      int32_t colorSpace, VXImageFormatRowWriterRef* outWriter) {
    // The plain form: 8-bit samples without transparency.
    return VXImageFormatRowWriterCreate2(path, type, options, doc, width, height, planes, colorSpace, 8, 0,
                                         outWriter);
}

// Opens the temporary file and starts the encoder. The writer is handed out only once both have
// worked; until then any return destroys it along with its file.
VXResult VXImageFormatRowWriterCreate2(const char* path, int32_t type, VXImageFormatOptionsRef options,
                                       VXDocRef doc, int32_t width, int32_t height, int32_t planes,
                                       int32_t colorSpace, int32_t depth, int32_t transparency,
                                       VXImageFormatRowWriterRef* outWriter) {
    if (outWriter) *outWriter = nullptr;
    if (!path || !*path || !doc || !outWriter) return VX_LOG_EVENT(kVXErrNullObject);
    // `planes` includes the transparency plane, so RGB with transparency is 4 planes and 1
    // transparency. Transparency must stay below planes, leaving at least one colour plane.
    if (width < 1 || height < 1 || planes < 1 || (depth != 8 && depth != 16) || transparency < 0 ||
        transparency > 1 || transparency >= planes)
        return VX_LOG_EVENT(kVXErrBadArgument);
    const FormatEntry* entry = entryForType(type);
    std::unique_ptr<Codec> codec = entry && entry->canWrite ? entry->factory() : nullptr;
    if (!codec) return kVXErrNotSupported;
    auto writer = std::make_unique<VXImageFormatRowWriter>(path);
    if (VXResult err = writer->temp.status()) return err;
    writer->layout = RowLayout{width, height, planes, colorSpace, depth, transparency};
    writer->doc.reset(VXDocRetain(doc));
    FilePathScope named(path);
    VXImageFormatOptions defaults;
    VXResult err = kVXNoErr;
    try {
        err = codec->startRows(writer->temp.path(), doc, writer->layout, options ? *options : defaults,
                               &writer->sink);
    } catch (const std::bad_alloc&) {
        err = VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (err) return err; // logged where it was found (kVXErrNotSupported: written whole)
    *outWriter = writer.release();
    return kVXNoErr;
}

// Takes one band, brings it to the file's layout if it differs, checks it and passes it to the
// encoder. Bands must come from top to bottom without gaps or overlaps. Once a band fails, later
// calls repeat the same error, since rows already given to the encoder cannot be taken back.
VXResult VXImageFormatRowWriterWrite(VXImageFormatRowWriterRef writer, VXImageRef rows) {
    if (!writer || !rows) return VX_LOG_EVENT(kVXErrNullObject);
    if (writer->failed) return writer->failed;
    const RowLayout& l = writer->layout;
    // A transparency the file does not take goes as the whole picture's
    // write takes it out (over white), band by band, and samples of another
    // depth are brought to the file's as it brings them; a transparency it
    // takes and the rows lack is opaque.
    VXImageOwner flat;
    if (VXImageGetTransparency(rows) > l.alpha || VXImageGetDataSourceType(rows) == kVXImagePlanar ||
        VXImageGetDepth(rows) != l.depth) {
        // Only the file's own depth is allowed, so the result has that depth whatever the band
        // came in.
        if (VXResult err = conformImage(rows, l.depth == 8, l.depth == 16, l.alpha, flat.out()))
            return writer->failed = err;
        rows = flat.get();
    }
    // Applies only when transparency is the single missing plane, such as 3-plane RGB rows for a
    // 4-plane file. Any other mismatch in planes falls through and is refused below.
    if (VXImageGetTransparency(rows) < l.alpha && VXImageGetNumPlanes(rows) + 1 == l.planes) {
        VXImageOwner opaque;
        const VXRect rb = VXImageGetBounds(rows);
        if (VXResult err = VXImageCreateWithParams2(rb, l.depth, l.planes, l.colorSpace, l.alpha,
                                                    kVXImageInterleaved, opaque.out()))
            return writer->failed = err;
        if (VXResult err = VXImageBlit(rows, rb, opaque.get(), rb, kVXBlitCopy)) return writer->failed = err;
        // The old band may live in `flat`, so it is replaced only after the copy has been made;
        // `rows` then has to point at the new one.
        flat = std::move(opaque);
        rows = flat.get();
    }
    const VXRect b = VXImageGetBounds(rows);
    // The image's y position is its place in the file. For 100 rows sent as 64 and then the rest,
    // the second band must have y 64 and at most 36 rows. The pixel size must also match exactly,
    // 8 bytes for four 16-bit planes, because the encoder reads the samples raw.
    if (b.y != writer->nextRow || b.width != l.width || b.height < 1 || b.y + b.height > l.height ||
        VXImageGetDepth(rows) != l.depth || VXImageGetNumPlanes(rows) != l.planes ||
        VXImageGetTransparency(rows) != l.alpha || VXImageGetColorSpaceType(rows) != l.colorSpace ||
        VXImageGetDataSourceType(rows) == kVXImagePlanar ||
        VXImageGetColBytes(rows) != size_t(l.planes) * size_t(l.depth / 8))
        return writer->failed = VX_LOG_EVENT(kVXErrBadArgument);
    FilePathScope named(writer->target.c_str());
    // The row stride is passed separately, so rows may be longer in memory than their samples.
    if (VXResult err = writer->sink->rows(VXImageGetSamplePointer(rows, b.x, b.y, 0),
                                          VXImageGetRowBytes(rows), b.height))
        return writer->failed = err;
    // Moved on only after the encoder accepted the band, so it counts rows really handed over.
    writer->nextRow += b.height;
    return kVXNoErr;
}

// Ends the file in a fixed order: encoder, metadata, commit. Success means the target has been
// replaced; the writer itself must still be released.
VXResult VXImageFormatRowWriterFinish(VXImageFormatRowWriterRef writer) {
    if (!writer) return VX_LOG_EVENT(kVXErrNullObject);
    if (writer->failed) return writer->failed;
    const RowLayout& l = writer->layout;
    // A picture with rows missing is refused here, before the encoder is ended, so a short file
    // never replaces the target.
    if (writer->nextRow != l.height) return writer->failed = VX_LOG_EVENT(kVXErrInternal);
    FilePathScope named(writer->target.c_str());
    if (VXResult err = writer->sink->finish()) return writer->failed = err;
    // The metadata goes into the temporary file after the encoder has closed it and before the
    // rename, so the target never appears without it.
    if (!writer->sink->writesMetaData()) {
        VXMetaDataOwner md(metaDataForWriting(writer->doc.get()));
        if (!md) return writer->failed = VX_LOG_EVENT(kVXErrNoMemory);
        if (VXResult err = writeMetaData(writer->temp.path(), md, l.width, l.height))
            return writer->failed = err;
    }
    if (VXResult err = writer->temp.commit()) return writer->failed = err;
    return kVXNoErr;
}

void VXImageFormatRowWriterRelease(VXImageFormatRowWriterRef writer) {
    delete writer; // an uncommitted temporary file goes with it
}

// For an image at full size: its own width and height serve as the photo's.
VXResult VXImageFormatCreateThumbnailFromImage(VXImageRef image, int32_t maxWidth, int32_t maxHeight,
                                               VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    return VXImageFormatCreateThumbnailFromScaledImage(image, VXImageGetWidth(image), VXImageGetHeight(image),
                                                       maxWidth, maxHeight, outImage);
}

// Makes an 8-bit, opaque, interleaved thumbnail from an image that may already be a reduced decode
// of a fullWidth by fullHeight photo. It never exceeds the photo's size, though it can be larger
// than the decode it is given.
VXResult VXImageFormatCreateThumbnailFromScaledImage(VXImageRef image, int32_t fullWidth, int32_t fullHeight,
                                                     int32_t maxWidth, int32_t maxHeight,
                                                     VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (maxWidth <= 0 || maxHeight <= 0) return VX_LOG_EVENT(kVXErrInternal);
    if (fullWidth <= 0 || fullHeight <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect b = VXImageGetBounds(image);
    // The size comes from the photo's own size, never from the decode's.
    const double scale = std::min({1.0, double(maxWidth) / fullWidth, double(maxHeight) / fullHeight});
    // A 6000 by 4000 photo in a 256 box scales by 0.0427 to 256 by 171, whether it was decoded
    // whole or at 750 by 500. A very flat one, 6000 by 10, would round to a height of 0, so at
    // least 1 is kept.
    const int32_t w = std::max(1, int32_t(fullWidth * scale + 0.5)),
                  h = std::max(1, int32_t(fullHeight * scale + 0.5));
    // A photo is reduced before it is made 8-bit and opaque, so that only
    // the thumbnail's own pixels are converted.
    VXImageOwner reduced;
    // Taken when either side shrinks. The intermediate keeps the source's depth and transparency,
    // which conformImage then removes.
    if (w < b.width || h < b.height) {
        if (VXResult err =
                VXImageCreateWithParams2(VXRect{0, 0, w, h}, VXImageGetDepth(image),
                                         VXImageGetNumPlanes(image), VXImageGetColorSpaceType(image),
                                         VXImageGetTransparency(image), kVXImageInterleaved, reduced.out()))
            return err;
        if (VXResult err = VXImageBlit(image, b, reduced, VXRect{0, 0, w, h}, kVXBlitSmooth)) return err;
    }
    VXImageOwner flat;
    if (VXResult err = conformImage(reduced ? reduced.get() : image, true, false, 0, flat.out())) return err;
    // Already at the final size, so the converted image is the result.
    if (reduced) {
        *outImage = flat.release();
        return kVXNoErr;
    }
    // The decode is no larger than the thumbnail, so it is converted first and then scaled. A new
    // image is made even at equal size, because `flat` may be the caller's own image with one more
    // reference.
    VXImageOwner out;
    VXResult err =
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, VXImageGetNumPlanes(flat),
                                 VXImageGetColorSpaceType(flat), 0, kVXImageInterleaved, out.out());
    if (!err) err = VXImageBlit(flat, VXImageGetBounds(flat), out, VXRect{0, 0, w, h}, kVXBlitSmooth);
    if (err) return err;
    *outImage = out.release();
    return kVXNoErr;
}

// Returns copies in table order, so a caller may change them without touching the table.
std::vector<VXImageFormatDesc> VXImageFormatGetImageFormatDescs() {
    std::vector<VXImageFormatDesc> descs;
    for (const auto& entry : formatTable()) {
        VXImageFormatDesc d;
        d.type = entry.type;
        d.name = entry.name;
        d.extensions = entry.extensions;
        d.canRead = entry.canRead;
        d.canWrite = entry.canWrite;
        d.layered = entry.layered;
        d.transparency = entry.transparency;
        descs.push_back(d);
    }
    return descs;
}

int32_t VXImageFormatDescGetType(const VXImageFormatDesc& desc) {
    return desc.type;
}

std::vector<std::string> VXImageFormatDescGetExtensionsByType(int32_t type) {
    const FormatEntry* entry = entryForType(type);
    // An unknown type gives an empty list, not an error.
    return entry ? entry->extensions : std::vector<std::string>{};
}

// Decides by content, so a DNG under another extension is still found. A file that cannot be
// opened answers false, the same as one that is not a DNG.
bool VXImageFormatIsDNGRaw(const char* path) {
    if (!path) return false;
    MappedFile file;
    if (file.open(path) != kVXNoErr) return false;
    return VXImageFormatGetTypeFromData(file.data(), file.size()) == kVXImageFormatDNG;
}
