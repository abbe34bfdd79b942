// Decoding for thumbnails: each format at the smallest size it can give
// cheaply that still covers the thumbnail, by the file's content.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libraw/libraw.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <memory>
#include <utility>

#include "VXFormatCodec.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

using namespace vxformats;

namespace {

// A JPEG's orientation read from its segments alone, as the metadata read
// gives it: IFD0's Orientation tag of the first EXIF segment (a short of
// 1 ... 8), else the XMP packet's. 1 ... 8 for the tag; 0 when the file has
// none and no XMP segment either; -1 when the whole metadata read must
// decide (an XMP packet, anything unusual). A thumbnail needs only this,
// and the whole read parses every block under the metadata library's
// process-wide lock: every thumbnail of a folder queued there.
int32_t jpegOrientation(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return -1;
    bool exifRead = false, xmp = false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return -1;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return xmp ? -1 : 0; // the pixels: no more metadata
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) return -1;
        const uint8_t* seg = data + at + 4;
        const size_t n = length - 2;
        static constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
        if (marker == 0xE1 && n >= sizeof(kXmpId) && std::memcmp(seg, kXmpId, sizeof(kXmpId)) == 0)
            xmp = true;
        if (marker == 0xE1 && !exifRead && n >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            exifRead = true;
            const uint8_t* tiff = seg + 6;
            const size_t t = n - 6;
            if (t < 8) return -1;
            const bool little = tiff[0] == 'I' && tiff[1] == 'I';
            if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return -1;
            auto u16 = [&](size_t o) {
                return little ? uint32_t(tiff[o]) | uint32_t(tiff[o + 1]) << 8
                              : uint32_t(tiff[o]) << 8 | uint32_t(tiff[o + 1]);
            };
            auto u32 = [&](size_t o) {
                return little ? u16(o) | u16(o + 2) << 16 : u16(o) << 16 | u16(o + 2);
            };
            if (u16(2) != 42) return -1;
            const size_t ifd = u32(4);
            if (ifd < 8 || ifd + 2 > t) return -1;
            const size_t entries = u16(ifd);
            if (ifd + 2 + entries * 12 > t) return -1;
            for (size_t e = 0; e < entries; ++e) {
                const size_t entry = ifd + 2 + e * 12;
                if (u16(entry) != 0x0112) continue;
                if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return -1; // a short, once
                const uint32_t value = u16(entry + 8);
                if (value >= 1 && value <= 8) return int32_t(value);
                break; // out of range: the XMP packet's, if any
            }
        }
        at += 2 + length;
    }
    return -1;
}

int32_t orientationOf(const uint8_t* data, size_t size, VXMetaDataRef known) {
    if (known) {
        const int32_t o = VXMetaDataGetOrientation(known);
        return o >= 1 && o <= 8 ? o : 0;
    }
    if (const int32_t o = jpegOrientation(data, size); o >= 0) return o;
    VXMetaDataOwner md;
    if (VXMetaDataCreate(md.out()) != kVXNoErr) return 0;
    readMetaData(data, size, md);
    const int32_t o = VXMetaDataGetOrientation(md);
    return o >= 1 && o <= 8 ? o : 0;
}

// The pixels and profile of a decoded document.
VXResult takeDoc(VXDocRef doc, VXImageRef* outImage, VXColorProfileRef* outProfile) {
    if (VXResult err = flatImage(doc, outImage)) return err;
    if (VXColorProfileRef p = VXDocGetColorProfile(doc)) *outProfile = VXColorProfileRetain(p);
    return kVXNoErr;
}

// Whether an embedded preview stands in for the photo at minLongSide: its
// long side reaches it and, when the photo's size is known, its shape is the
// photo's (a letterboxed or cropped camera thumbnail would show bars or lose
// the edges).
bool previewCovers(VXImageRef preview, int32_t fullWidth, int32_t fullHeight, int32_t minLongSide) {
    const int32_t w = VXImageGetWidth(preview), h = VXImageGetHeight(preview);
    if (w <= 0 || h <= 0 || std::max(w, h) < minLongSide) return false;
    if (fullWidth <= 0 || fullHeight <= 0) return true;
    const double shape = double(w) / h, photo = double(fullWidth) / fullHeight;
    return std::abs(shape - photo) <= 0.02 * photo;
}

// A file's bytes for a thumbnail, read rather than mapped: a photo that
// shrinks while it is read (one still being copied into the folder) reads
// short and decodes as truncated, where a mapping would fault on the pages
// that are gone. Videos are only sniffed here; FFmpeg reads them itself.
class ThumbFile {
public:
    ~ThumbFile() {
        if (mFd >= 0) ::close(mFd);
    }
    VXResult open(const char* path) {
        mFd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (mFd < 0) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFileOpen, "Cannot open %s: %s", path,
                             strerror(errno));
            return kVXErrFileOpen;
        }
        struct stat st {};
        if (fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFileOpen, "Not a regular file: %s",
                             path);
            return kVXErrFileOpen;
        }
        if (st.st_size == 0) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "Empty file: %s", path);
            return kVXErrFormatCorrupt;
        }
        mFileSize = uint64_t(st.st_size);
        const ssize_t got = pread(mFd, mHead, sizeof mHead, 0);
        mHeadSize = got > 0 ? size_t(got) : 0;
        return kVXNoErr;
    }
    int fd() const { return mFd; }
    uint64_t fileSize() const { return mFileSize; }
    const uint8_t* head() const { return mHead; }
    size_t headSize() const { return mHeadSize; }
    // Reads the whole file; what is there when it ends early.
    VXResult readAll(const char* path) {
        if (mFileSize > kMaxBytes) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrImageTooLarge,
                             "File too large for a thumbnail: %s", path);
            return kVXErrImageTooLarge;
        }
        mData.reset(new (std::nothrow) uint8_t[mFileSize]);
        if (!mData) return VX_LOG_EVENT(kVXErrNoMemory);
        size_t done = 0;
        while (done < mFileSize) {
            const ssize_t got = pread(mFd, mData.get() + done, mFileSize - done, off_t(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFileOpen, "Cannot read %s: %s",
                                 path, strerror(errno));
                return kVXErrFileOpen;
            }
            if (got == 0) break; // the file shrank
            done += size_t(got);
        }
        if (done == 0) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "Empty file: %s", path);
            return kVXErrFormatCorrupt;
        }
        mSize = done;
        return kVXNoErr;
    }
    const uint8_t* data() const { return mData.get(); }
    size_t size() const { return mSize; }

private:
    static constexpr uint64_t kMaxBytes = uint64_t(2) << 30;
    int mFd = -1;
    uint64_t mFileSize = 0;
    uint8_t mHead[64] = {};
    size_t mHeadSize = 0;
    std::unique_ptr<uint8_t[]> mData;
    size_t mSize = 0;
};

} // namespace

bool VXImageFormatIsVideoData(const void* data, size_t size) {
    if (!data || size < 12) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    // ISO base media (MP4, QuickTime): an "ftyp" box whose brand is not an
    // image brand (HEIF, AVIF and Canon's CR3 raws are photos).
    if (std::memcmp(b + 4, "ftyp", 4) == 0) {
        static const char* const imageBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                  "mif1", "msf1", "avif", "avis", "crx "};
        for (const char* brand : imageBrands)
            if (std::memcmp(b + 8, brand, 4) == 0) return false;
        return true;
    }
    // QuickTime files that start with another atom.
    if (std::memcmp(b + 4, "moov", 4) == 0 || std::memcmp(b + 4, "mdat", 4) == 0 ||
        std::memcmp(b + 4, "wide", 4) == 0)
        return true;
    // Matroska / WebM (EBML), AVI.
    if (b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3) return true;
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0) return true;
    return false;
}

VXResult VXImageFormatOrientImage(VXImageRef image, int32_t orientation, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (orientation <= 1 || orientation > 8) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    // The turns are numbered as the orientation they undo, minus one.
    return VXImageCreateRotatedImage(image, orientation - 1, outImage);
}

VXResult VXImageFormatCreateScaledDocFromFile(const char* path, int32_t minLongSide, int32_t threads,
                                              VXDocRef* outDoc, int32_t* fullWidth, int32_t* fullHeight) {
    if (outDoc) *outDoc = nullptr;
    if (!path || !*path || !outDoc || minLongSide <= 0) return VX_LOG_EVENT(kVXErrNullObject);
    // By content, as the whole read takes it (camera raws and DNGs, though
    // TIFF-structured, are not TIFFs here).
    VXImageFormatImageInfo header;
    if (VXImageFormatGetImageInfo(path, &header) != kVXNoErr) return kVXErrUnsupportedMode;
    const int32_t type = header.type;
    if (type != kVXImageFormatJPEG && type != kVXImageFormatPNG && type != kVXImageFormatTIFF)
        return kVXErrUnsupportedMode;
    VXImageOwner image;
    VXColorProfileOwner profile;
    VXImageFormatThumbInfo info;
    if (VXResult err = VXImageFormatDecodeForThumbnail(path, minLongSide, kVXThumbDecodeAccurate, threads,
                                                       image.out(), profile.out(), &info))
        return err;
    if (info.type != type || info.embedded) return kVXErrUnsupportedMode;
    VXMetaDataOwner metadata;
    if (VXMetaDataCreateFromFile(path, metadata.out()) != kVXNoErr || !metadata)
        VXMetaDataCreate(metadata.out());
    if (info.orientation >= 1 && info.orientation <= 8) VXMetaDataSetOrientation(metadata, info.orientation);
    const int32_t depth = VXImageGetDepth(image);
    if (VXResult err = vxformats::docFromImage(image, profile, metadata, depth, outDoc)) return err;
    VXDocSetPath(*outDoc, path);
    std::string name(path);
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    VXDocSetName(*outDoc, name.c_str());
    if (fullWidth) *fullWidth = info.fullWidth;
    if (fullHeight) *fullHeight = info.fullHeight;
    return kVXNoErr;
}

VXResult VXImageFormatDecodeForThumbnail(const char* path, int32_t minLongSide, int32_t mode, int32_t threads,
                                         VXImageRef* outImage, VXColorProfileRef* outProfile,
                                         VXImageFormatThumbInfo* info) {
    if (outImage) *outImage = nullptr;
    if (outProfile) *outProfile = nullptr;
    if (!path || !*path || !outImage || !outProfile) return VX_LOG_EVENT(kVXErrNullObject);
    // The decoders' error lines name the file, once per file and kind.
    vxformats::FileReadScope named(path);
    VXImageFormatThumbInfo found;
    ThumbFile file;
    if (VXResult err = file.open(path)) return err; // logged by open
    if (VXImageFormatGetTypeFromData(file.head(), file.headSize()) == kVXImageFormatNone &&
        VXImageFormatIsVideoData(file.head(), file.headSize())) {
        found.type = kVXImageFormatVideo;
        const VXResult err = VXImageFormatDecodeVideoFrame(path, minLongSide, outImage, &found.fullWidth,
                                                           &found.fullHeight, &found.orientation);
        if (info) *info = found;
        return err;
    }
    // A TIFF is read a strip or a tile at a time from the file itself, so
    // that a large one costs its thumbnail and a band of rows, not its
    // bytes (a DNG, or a layout the streaming read does not take, reads the
    // file below). Previews a TIFF embeds are looked for in the whole file.
    if (mode != kVXThumbDecodeEmbedded &&
        VXImageFormatGetTypeFromData(file.head(), file.headSize()) == kVXImageFormatTIFF &&
        VXImageFormatGetTypeFromPath(path) != kVXImageFormatCameraRaw) {
        VXImageOwner image;
        VXColorProfileOwner profile;
        found.type = kVXImageFormatTIFF;
        const VXResult err = decodeTiffScaledFromFile(file.fd(), file.fileSize(), minLongSide, image.out(),
                                                      profile.out(), &found.fullWidth, &found.fullHeight,
                                                      &found.workBytes, &found.orientation);
        if (err != kVXErrUnsupportedMode) {
            if (err == kVXNoErr) {
                *outImage = image.release();
                *outProfile = profile.release();
            }
            if (info) *info = found;
            return err; // a failure is logged by the decoder
        }
        found = VXImageFormatThumbInfo();
    }
    // A PNG streams its rows from the file too (it has no embedded preview):
    // a big enlargement's file is over a gigabyte, and its reduced decode
    // takes long enough for a browse of the new photo to hold the whole file
    // in memory for half a minute.
    if (VXImageFormatGetTypeFromData(file.head(), file.headSize()) == kVXImageFormatPNG) {
        VXImageOwner image;
        VXColorProfileOwner profile;
        std::string skeleton;
        found.type = kVXImageFormatPNG;
        const VXResult err =
            decodePngScaledFromFile(file.fd(), file.fileSize(), minLongSide, image.out(), profile.out(),
                                    &found.fullWidth, &found.fullHeight, &found.workBytes, &skeleton);
        if (err == kVXNoErr) {
            found.orientation =
                orientationOf(reinterpret_cast<const uint8_t*>(skeleton.data()), skeleton.size(), nullptr);
            *outImage = image.release();
            *outProfile = profile.release();
        }
        if (info) *info = found;
        return err; // a failure is logged by the decoder
    }
    if (VXResult err = file.readAll(path)) return err;
    const uint8_t* data = file.data();
    const size_t size = file.size();
    found.type = VXImageFormatGetTypeFromData(data, size);
    // Camera raws are mostly TIFF-structured: only their extension tells.
    const int32_t byName = VXImageFormatGetTypeFromPath(path);
    const bool raw = found.type == kVXImageFormatCameraRaw || found.type == kVXImageFormatDNG ||
                     (found.type == kVXImageFormatTIFF && byName == kVXImageFormatCameraRaw);
    if (raw) found.type = found.type == kVXImageFormatDNG ? kVXImageFormatDNG : kVXImageFormatCameraRaw;
    if (found.type == kVXImageFormatNone) {
        if (byName == kVXImageFormatCameraRaw) {
            found.type = kVXImageFormatCameraRaw;
        } else {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFormatUnknown, "Not an image file: %s",
                             path);
            if (info) *info = found;
            return kVXErrFormatUnknown;
        }
    }

    VXResult err = kVXNoErr;
    const bool coversOnly = mode == kVXThumbDecodeEmbeddedIfCovers || mode == kVXThumbDecodeEmbeddedIfRaw;
    if ((mode == kVXThumbDecodeEmbedded || mode == kVXThumbDecodeEmbeddedIfCovers ||
         (mode == kVXThumbDecodeEmbeddedIfRaw && raw)) &&
        found.type != kVXImageFormatPNG) {
        VXDocOwner doc;
        if (previewFromData(data, size, 0, kVXPreviewTypeEmbeddedOnly, threads, doc.out()) == kVXNoErr) {
            err = takeDoc(doc, outImage, outProfile);
            if (err == kVXNoErr && found.type == kVXImageFormatJPEG) {
                // The photo's own size, and its profile for a preview that
                // carries none (an EXIF thumbnail is in the photo's colours).
                int32_t w = 0, h = 0;
                VXColorProfileOwner own;
                if (readJpegHeader(data, size, &w, &h, own.out()) == kVXNoErr) {
                    found.fullWidth = w;
                    found.fullHeight = h;
                    if (!*outProfile) *outProfile = own.release();
                }
            }
            if (err == kVXNoErr && coversOnly &&
                !previewCovers(*outImage, found.fullWidth, found.fullHeight, minLongSide))
                err = kVXErrNotFound; // too small or not the photo's shape: decode the file
            if (err == kVXNoErr) {
                found.embedded = true;
                found.orientation = orientationOf(data, size, VXDocGetMetaData(doc));
                if (info) *info = found;
                return kVXNoErr;
            }
            VXImageRelease(std::exchange(*outImage, nullptr));
            VXColorProfileRelease(std::exchange(*outProfile, nullptr));
        }
        // No embedded preview: decode the file.
    }

    // A scaled decoder's answer ends the decode unless the file is of a
    // mode it does not take (1207: the whole decode follows).
    VXImageOwner scaledImage;
    VXColorProfileOwner scaledProfile;
    const auto scaledAnswer = [&](VXResult answer) {
        if (answer == kVXNoErr) {
            found.orientation = orientationOf(data, size, nullptr);
            *outImage = scaledImage.release();
            *outProfile = scaledProfile.release();
        }
        if (info) *info = found;
        return answer; // a failure is logged by the decoder
    };
    if (found.type == kVXImageFormatJPEG) {
        err = decodeJpegScaled(data, size, minLongSide, scaledImage.out(), scaledProfile.out(),
                               &found.fullWidth, &found.fullHeight);
        if (err != kVXErrUnsupportedMode) return scaledAnswer(err);
    }
    if (found.type == kVXImageFormatTIFF && !raw) {
        // Palettes, YCbCr and the like take the whole reader.
        err = decodeTiffScaled(data, size, minLongSide, scaledImage.out(), scaledProfile.out(),
                               &found.fullWidth, &found.fullHeight, &found.workBytes);
        if (err != kVXErrUnsupportedMode) return scaledAnswer(err);
        found.workBytes = 0;
    }
    if (found.type == kVXImageFormatPNG) {
        // Every PNG streams, interlaced ones too.
        err = decodePngScaled(data, size, minLongSide, scaledImage.out(), scaledProfile.out(),
                              &found.fullWidth, &found.fullHeight, &found.workBytes);
        return scaledAnswer(err);
    }
    // What no reduced decode takes decodes whole, and only when that fits a
    // thumbnail's budget (kVXThumbWholeDecodeMaxBytes): a reduced size was
    // asked for, so the whole picture is a cost the caller did not choose.
    if (minLongSide > 0 && !raw) {
        VXImageFormatImageInfo header;
        if (VXImageFormatGetImageInfo(path, &header) == kVXNoErr &&
            VXImageFormatImageInfoBytes(header) > kVXThumbWholeDecodeMaxBytes) {
            VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrImageTooLarge,
                             "Too large to decode whole for a reduced size (%d x %d): %s", header.width,
                             header.height, path);
            found.fullWidth = header.width;
            found.fullHeight = header.height;
            if (info) *info = found;
            return kVXErrImageTooLarge;
        }
    }
    VXImageFormatOptions options;
    options.threads = threads;
    options.compositeOnly = true;
    options.rawHalfSize = raw;
    VXDocOwner doc;
    err = VXImageFormatCreateDocFromStream(data, size, raw ? kVXImageFormatCameraRaw : found.type, &options,
                                           doc.out());
    if (err == kVXNoErr) err = takeDoc(doc, outImage, outProfile);
    if (err == kVXNoErr) {
        found.fullWidth = VXDocGetBounds(doc).width;
        found.fullHeight = VXDocGetBounds(doc).height;
        if (raw) {
            // Developed at half size: the sensor's own size from the header.
            auto header = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
            if (header->open_buffer(const_cast<uint8_t*>(data), size) == LIBRAW_SUCCESS) {
                found.fullWidth = header->imgdata.sizes.width;
                found.fullHeight = header->imgdata.sizes.height;
            }
        }
        found.orientation = orientationOf(data, size, VXDocGetMetaData(doc));
    }
    if (info) *info = found;
    return err;
}
