// EXIF, IPTC and XMP through Exiv2: reading blocks out of files, writing the
// model into files, merging, XMP sidecars.
//
// Exiv2 reports failures by exception; every entry point here catches them,
// so none crosses into the callers.

#include <exiv2/exiv2.hpp>

#include <array>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <unistd.h>

#include "../src/VXFileUtil.h"
#include "../src/VXFormatCodec.h"
#include "VXExiv2Init.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imaging/VXColorProfile.h"

#include <sys/stat.h>

namespace {
void exivLog(int level, const char* message);
void xmpLock(void* data, bool lock);
} // namespace

std::unique_lock<std::recursive_mutex> vxformats::lockXmpWork() {
    static std::recursive_mutex work;
    return std::unique_lock<std::recursive_mutex>(work);
}

void vxformats::initExiv2() {
    static std::once_flag once;
    static std::mutex xmp;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(xmpLock, &xmp);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        Exiv2::LogMsg::setHandler(exivLog);
    });
}

namespace {

void exivLog(int level, const char* message) {
    if (level >= Exiv2::LogMsg::error)
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Exiv2: %s", message);
}

// The XMP toolkit's lock: each parse or serialization holds it whole.
void xmpLock(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

using vxformats::initExiv2;

// Tags that describe how a file stores its pixels: they belong to the file
// they were read from and must never be carried into another one.
const char* const kStructureTags[] = {
    "Exif.Image.NewSubfileType",
    "Exif.Image.SubfileType",
    "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample",
    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.FillOrder",
    "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration",
    "Exif.Image.Predictor",
    "Exif.Image.TileWidth",
    "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",
    "Exif.Image.SubIFDs",
    "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",
    "Exif.Image.JPEGInterchangeFormat",
    "Exif.Image.JPEGInterchangeFormatLength",
    "Exif.Image.XMLPacket",
    "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources",
    "Exif.Image.InterColorProfile",
    "Exif.Image.JPEGTables",
    "Exif.Image.YCbCrSubSampling",
    "Exif.Image.YCbCrPositioning",
    "Exif.Image.YCbCrCoefficients",
    "Exif.Image.ReferenceBlackWhite",
    "Exif.Image.CFARepeatPatternDim",
    "Exif.Image.CFAPattern",
    "Exif.Image.DNGVersion",
    "Exif.Image.DNGBackwardVersion",
    "Exif.Image.BlackLevel",
    "Exif.Image.WhiteLevel",
    "Exif.Image.LinearizationTable",
    "Exif.Image.DefaultCropOrigin",
    "Exif.Image.DefaultCropSize",
    "Exif.Image.ActiveArea",
    "Exif.Image.DNGPrivateData",
    "Exif.Image.OriginalRawFileData",
    "Exif.Image.NewRawImageDigest",
    "Exif.Image.RawImageDigest",
};

void stripStructure(Exiv2::ExifData& exif) {
    for (const char* key : kStructureTags) {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        while (it != exif.end()) {
            exif.erase(it);
            it = exif.findKey(Exiv2::ExifKey(key));
        }
    }
    // IFD1 (the embedded thumbnail) and the sub-images of raw files point
    // into the file they came from.
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0 ||
            group == "Image2" || group == "Image3")
            it = exif.erase(it);
        else
            ++it;
    }
}

std::vector<uint8_t> encodeExif(const Exiv2::ExifData& exif) {
    if (exif.empty()) return {};
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

void decodeExif(const std::vector<uint8_t>& block, Exiv2::ExifData* exif) {
    if (block.empty()) return;
    Exiv2::ExifParser::decode(*exif, block.data(), uint32_t(block.size()));
}

void decodeXmp(const std::string& packet, Exiv2::XmpData* xmp) {
    if (packet.empty()) return;
    const auto work = vxformats::lockXmpWork();
    if (Exiv2::XmpParser::decode(*xmp, packet) != 0)
        throw Exiv2::Error(Exiv2::kerErrorMessage, "bad XMP packet");
}

std::string encodeXmp(const Exiv2::XmpData& xmp) {
    if (xmp.empty()) return {};
    const auto work = vxformats::lockXmpWork();
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return {};
    return packet;
}

long exifLong(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it != exif.end() && it->count() > 0 ? it->toLong() : 0;
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return {};
    std::string s = it->toString();
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string xmpText(const Exiv2::XmpData& xmp, const char* key) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it != xmp.end() ? it->toString() : std::string();
}

double exifRational(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return 0;
    Exiv2::Rational r = it->toRational();
    return r.second ? double(r.first) / double(r.second) : 0;
}

void applyNamedValues(VXMetaDataRef md, Exiv2::ExifData& exif, Exiv2::XmpData& xmp, int32_t width,
                      int32_t height) {
    const int32_t orientation = VXMetaDataGetOrientation(md);
    if (orientation >= 1 && orientation <= 8) {
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
        if (!xmp.empty() || xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = std::to_string(orientation);
    }
    // Camera and lens texts set on the block (from the catalog, or a raw
    // decoder) are written like the values they were read from.
    const std::string make = VXMetaDataGetMakeCopy(md), model = VXMetaDataGetModelCopy(md),
                      lens = VXMetaDataGetLensCopy(md);
    if (!make.empty()) exif["Exif.Image.Make"] = make;
    if (!model.empty()) exif["Exif.Image.Model"] = model;
    if (!lens.empty()) exif["Exif.Photo.LensModel"] = lens;
    if (width > 0 && height > 0 && !exif.empty()) {
        exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    }
    // The colour space the pixels are in now (a photo converted on export
    // no longer is in its camera's): EXIF knows sRGB (1) and calls every
    // other profile "Uncalibrated".
    if (const uint32_t space = VXMetaDataGetColorSpace(md); space && !exif.empty())
        exif["Exif.Photo.ColorSpace"] = uint16_t(space == kVXColorProfileSRGB ? 1 : 0xFFFF);
    double rx = 0, ry = 0;
    VXMetaDataGetResolution(md, &rx, &ry);
    if (rx > 0 && ry > 0) {
        exif["Exif.Image.XResolution"] = Exiv2::URational(uint32_t(rx * 100 + 0.5), 100);
        exif["Exif.Image.YResolution"] = Exiv2::URational(uint32_t(ry * 100 + 0.5), 100);
        const int32_t unit = VXMetaDataGetResolutionUnits(md);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(unit ? unit : kVXResolutionUnitInch);
    }
    if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension")) != xmp.end() && width > 0) {
        xmp["Xmp.exif.PixelXDimension"] = std::to_string(width);
        xmp["Xmp.exif.PixelYDimension"] = std::to_string(height);
    }
}

// The model's metadata as a write puts it into a file: EXIF without its
// structure tags, IPTC, XMP, the named values set over them. A caller that
// must hold the XMP lock for the decode takes it first.
void decodeForWriting(VXMetaDataRef md, int32_t width, int32_t height, Exiv2::ExifData* exif,
                      Exiv2::IptcData* iptc, Exiv2::XmpData* xmp) {
    decodeExif(VXMetaDataGetExif(md), exif);
    stripStructure(*exif);
    const std::vector<uint8_t>& iptcBlock = VXMetaDataGetIPTC(md);
    if (!iptcBlock.empty()) Exiv2::IptcParser::decode(*iptc, iptcBlock.data(), uint32_t(iptcBlock.size()));
    decodeXmp(VXMetaDataGetRawXMP(md), xmp);
    applyNamedValues(md, *exif, *xmp, width, height);
}

} // namespace

namespace vxformats {

void deriveNamedValues(VXMetaDataRef md) {
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        decodeExif(VXMetaDataGetExif(md), &exif);
        try {
            decodeXmp(VXMetaDataGetRawXMP(md), &xmp);
        } catch (const Exiv2::AnyError&) {
        }
        long orientation = exifLong(exif, "Exif.Image.Orientation");
        if (orientation < 1 || orientation > 8)
            orientation = std::atol(xmpText(xmp, "Xmp.tiff.Orientation").c_str());
        if (orientation >= 1 && orientation <= 8) VXMetaDataSetOrientation(md, int32_t(orientation));
        std::string make = exifText(exif, "Exif.Image.Make"), model = exifText(exif, "Exif.Image.Model");
        std::string lens = exifText(exif, "Exif.Photo.LensModel");
        if (make.empty()) make = xmpText(xmp, "Xmp.tiff.Make");
        if (model.empty()) model = xmpText(xmp, "Xmp.tiff.Model");
        if (lens.empty()) lens = xmpText(xmp, "Xmp.aux.Lens");
        if (lens.empty()) lens = xmpText(xmp, "Xmp.exifEX.LensModel");
        if (!make.empty() || !model.empty() || !lens.empty()) VXMetaDataSetCameraTexts(md, make, model, lens);
        // The lens numbers the develop stage's lens correction needs.
        if (const std::string lensMake = exifText(exif, "Exif.Photo.LensMake"); !lensMake.empty())
            VXMetaDataSetLensMake(md, lensMake);
        if (const double focal = exifRational(exif, "Exif.Photo.FocalLength"); focal > 0 && focal < 1e5)
            VXMetaDataSetFocalLength(md, uint32_t(std::lround(focal * 1000)), 1000);
        if (const double f = exifRational(exif, "Exif.Photo.FNumber"); f > 0 && f < 1e4)
            VXMetaDataSetAperture(md, float(f));
        if (const long f35 = exifLong(exif, "Exif.Photo.FocalLengthIn35mmFilm"); f35 > 0 && f35 < 100000)
            VXMetaDataSetFocalLength35mm(md, float(f35));
        const double rx = exifRational(exif, "Exif.Image.XResolution"),
                     ry = exifRational(exif, "Exif.Image.YResolution");
        if (rx > 0 && ry > 0) {
            VXMetaDataSetResolution(md, rx, ry);
            const long unit = exifLong(exif, "Exif.Image.ResolutionUnit");
            VXMetaDataSetResolutionUnits(md, unit == kVXResolutionUnitCentimeter ? kVXResolutionUnitCentimeter
                                                                                 : kVXResolutionUnitInch);
        }
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogTrace, "VXMetaData", kVXErrMetadata, "Unreadable EXIF: %s", e.what());
    } catch (...) {
    }
}

// The pixel size a JPEG or PNG header gives for the photo, and a plain
// TIFF's (not a DNG's, not a reduced first image) for one whose EXIF notes
// no size; 0 x 0 otherwise: raw files keep the size their camera noted, as
// their first image may be a reduced preview.
std::pair<int32_t, int32_t> filePixelSize(const Exiv2::Image& image) {
    const int type = image.imageType();
    if (type == Exiv2::ImageType::tiff) {
        const Exiv2::ExifData& exif = image.exifData();
        const auto subfile = exif.findKey(Exiv2::ExifKey("Exif.Image.NewSubfileType"));
        if (exif.findKey(Exiv2::ExifKey("Exif.Image.DNGVersion")) != exif.end() ||
            (subfile != exif.end() && subfile->toLong() != 0) ||
            exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end())
            return {0, 0};
    } else if (type != Exiv2::ImageType::jpeg && type != Exiv2::ImageType::png) {
        return {0, 0};
    }
    return {int32_t(image.pixelWidth()), int32_t(image.pixelHeight())};
}

namespace {

// Exiv2 reads no BigTIFF. A BigTIFF's metadata is its first directory's
// tags and the EXIF, GPS and interoperability directories they point to:
// those are copied into a classic little-endian TIFF without pixels, which
// Exiv2 reads as it reads any TIFF. Values that point into the file (the
// strips, tiles and reduced images) stay out; 64-bit values are brought
// to 32 bits where they fit and left out where they do not. Empty when
// the file is no BigTIFF or its first directory cannot be read.
class BigTiffShell {
public:
    BigTiffShell(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    std::vector<uint8_t> make() {
        if (mSize < 16 || !((mData[0] == 'I' && mData[1] == 'I') || (mData[0] == 'M' && mData[1] == 'M')))
            return {};
        mLittle = mData[0] == 'I';
        uint64_t offsetBytes = 0, ifd = 0;
        if (get(2, 2) != 43 || !read(4, 2, &offsetBytes) || offsetBytes != 8 || !read(8, 8, &ifd)) return {};
        mOut = {'I', 'I', 42, 0, 8, 0, 0, 0};
        if (!copyDirectory(ifd, 0)) return {};
        return std::move(mOut);
    }

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> bytes; // little-endian
        uint64_t link = 0;          // a directory it points to
    };

    bool read(uint64_t at, int bytes, uint64_t* out) const {
        if (at > mSize || uint64_t(bytes) > mSize - at) return false;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(mData[at + uint64_t(mLittle ? i : bytes - 1 - i)]) << (8 * i);
        *out = v;
        return true;
    }
    uint64_t get(uint64_t at, int bytes) const {
        uint64_t v = 0;
        return read(at, bytes, &v) ? v : 0;
    }
    static int typeSize(uint16_t type) {
        static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
        return type < std::size(kSizes) ? kSizes[type] : 0;
    }
    void put(std::vector<uint8_t>* to, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to->push_back(uint8_t(v >> (8 * i)));
    }
    void patch(size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            mOut[at + size_t(i)] = uint8_t(v >> (8 * i));
    }

    // The directory at `ifd` (depth 0: the first; 1: the EXIF and GPS ones;
    // 2: the interoperability one) appended to the shell, its children
    // after it; the offset it was written at in *written.
    bool copyDirectory(uint64_t ifd, int depth, uint32_t* written = nullptr) {
        uint64_t count = 0;
        if (!read(ifd, 8, &count) || count == 0 || count > 4096) return false;
        std::vector<Entry> entries;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = ifd + 8 + i * 20;
            uint64_t tag = 0, type = 0, n = 0;
            if (!read(at, 2, &tag) || !read(at + 2, 2, &type) || !read(at + 4, 8, &n)) return false;
            const bool link =
                (depth == 0 && (tag == 0x8769 || tag == 0x8825)) || (depth == 1 && tag == 0xA005);
            // What points into the file: strips, tiles, reduced images, the
            // thumbnail; and the profile, which the reader takes itself.
            if (depth == 0 && (tag == 273 || tag == 279 || tag == 324 || tag == 325 || tag == 330 ||
                               tag == 513 || tag == 514 || tag == 34675))
                continue;
            const int width = typeSize(uint16_t(type));
            if (width == 0 || n == 0 || n > (uint64_t(64) << 20) / uint64_t(width)) continue;
            const uint64_t bytes = n * uint64_t(width);
            uint64_t from = at + 12;
            if (bytes > 8 && !read(at + 12, 8, &from)) continue;
            if (from > mSize || bytes > mSize - from) continue;
            Entry e{uint16_t(tag), uint16_t(type), uint32_t(n), {}, 0};
            if (link) {
                e.link = get(from, type == 16 || type == 18 ? 8 : 4);
                e.type = 13;
                e.count = 1;
                if (e.link == 0 || n != 1) continue;
                entries.push_back(std::move(e));
                continue;
            }
            // 64-bit integers as 32-bit ones where every value fits.
            const bool wide = type == 16 || type == 17 || type == 18;
            const int part = type == 5 || type == 10 ? 4 : wide ? 8 : width;
            bool fits = true;
            for (uint64_t p = 0; p < bytes / uint64_t(part); ++p) {
                const uint64_t v = get(from + p * uint64_t(part), part);
                if (wide) {
                    const bool isSigned = type == 17;
                    fits = isSigned ? int64_t(v) >= INT32_MIN && int64_t(v) <= INT32_MAX : v <= UINT32_MAX;
                    put(&e.bytes, v, 4);
                } else {
                    put(&e.bytes, v, part);
                }
            }
            if (!fits) continue;
            if (wide) e.type = type == 16 ? 4 : type == 17 ? 9 : 13;
            entries.push_back(std::move(e));
        }
        if (entries.empty()) return depth > 0 ? false : true;
        const size_t start = mOut.size() + (mOut.size() & 1);
        mOut.resize(start);
        if (written) *written = uint32_t(start);
        put(&mOut, entries.size(), 2);
        const size_t table = mOut.size();
        mOut.resize(table + entries.size() * 12 + 4, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const size_t at = table + i * 12;
            patch(at, e.tag, 2);
            patch(at + 2, e.type, 2);
            patch(at + 4, e.count, 4);
            if (e.link) continue;
            if (e.bytes.size() <= 4) {
                std::copy(e.bytes.begin(), e.bytes.end(), mOut.begin() + std::ptrdiff_t(at + 8));
            } else {
                if (mOut.size() & 1) mOut.push_back(0);
                patch(at + 8, mOut.size(), 4);
                mOut.insert(mOut.end(), e.bytes.begin(), e.bytes.end());
            }
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].link) continue;
            uint32_t child = 0;
            if (depth < 2 && copyDirectory(entries[i].link, depth + 1, &child))
                patch(table + i * 12 + 8, child, 4);
        }
        return mOut.size() <= UINT32_MAX;
    }

    const uint8_t* mData;
    size_t mSize;
    bool mLittle = true;
    std::vector<uint8_t> mOut;
};

} // namespace

VXResult readMetaDataChecked(const uint8_t* data, size_t size, VXMetaDataRef md) {
    // Our layered photo keeps its blocks inside its archive.
    if (VXImageFormatGetTypeFromData(data, size) == kVXImageFormatVXPhoto)
        if (const FormatEntry* entry = entryForType(kVXImageFormatVXPhoto))
            return entry->factory()->readOwnMetaData(data, size, md) ? kVXErrMetadata : kVXNoErr;
    initExiv2();
    VXResult result = kVXNoErr;
    std::pair<int32_t, int32_t> pixelSize{0, 0};
    try {
        // The image's XMP is parsed and serialized through the namespaces
        // Exiv2 keeps for the whole process: one such piece of work at a time.
        const auto work = vxformats::lockXmpWork();
        const std::vector<uint8_t> shell = BigTiffShell(data, size).make();
        auto image = shell.empty() ? Exiv2::ImageFactory::open(data, long(size))
                                   : Exiv2::ImageFactory::open(shell.data(), long(shell.size()));
        if (image.get()) {
            image->readMetadata();
            Exiv2::ExifData exif = image->exifData();
            stripStructure(exif);
            VXMetaDataSetExif(md, encodeExif(exif));
            if (!image->iptcData().empty()) {
                Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image->iptcData());
                VXMetaDataSetIPTC(md, std::vector<uint8_t>(iptc.pData_, iptc.pData_ + iptc.size_));
            }
            std::string packet = image->xmpPacket();
            if (packet.empty()) packet = encodeXmp(image->xmpData());
            VXMetaDataSetRawXMP(md, packet);
            pixelSize = filePixelSize(*image);
        } else {
            result = kVXErrMetadata;
        }
    } catch (const Exiv2::AnyError& e) {
        if (const char* path = codecFilePath())
            VXLogFileFailure(path, kVXLogTrace, "VXMetaData", kVXErrMetadata, "Metadata of %s not read: %s",
                             path, e.what());
        else
            VXLogWithParams(kVXLogTrace, "VXMetaData", kVXErrMetadata, "Metadata not read: %s", e.what());
        result = kVXErrMetadata;
    } catch (...) {
        result = kVXErrMetadata;
    }
    deriveNamedValues(md);
    // The file's own pixel size, where its header states it for the photo
    // itself, over any size the camera noted.
    if (pixelSize.first > 0 && pixelSize.second > 0)
        VXMetaDataSetDimensions(md, pixelSize.first, pixelSize.second);
    return result;
}

void readMetaData(const uint8_t* data, size_t size, VXMetaDataRef md) {
    // A photo whose metadata cannot be read still opens.
    (void)readMetaDataChecked(data, size, md);
}

std::vector<uint8_t> exifBlockForWriting(VXMetaDataRef md, int32_t width, int32_t height) {
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        decodeExif(VXMetaDataGetExif(md), &exif);
        stripStructure(exif);
        applyNamedValues(md, exif, xmp, width, height);
        return encodeExif(exif);
    } catch (...) {
        return VXMetaDataGetExif(md);
    }
}

std::string xmpPacketForWriting(VXMetaDataRef md, int32_t width, int32_t height) {
    initExiv2();
    // Decoding, the keys and encoding touch the namespaces Exiv2 keeps for
    // the whole process: a packet made beside another one that registers a
    // namespace new to it came out empty.
    const auto work = vxformats::lockXmpWork();
    try {
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        decodeXmp(VXMetaDataGetRawXMP(md), &xmp);
        if (xmp.empty()) return {};
        applyNamedValues(md, exif, xmp, width, height);
        return encodeXmp(xmp);
    } catch (...) {
        return VXMetaDataGetRawXMP(md);
    }
}

namespace {

uint32_t pngCrc(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(char((v >> shift) & 0xFF));
}

void appendPngChunk(std::string* out, const char* type, const std::string& data) {
    appendBigEndian(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out->append(typed);
    appendBigEndian(out, pngCrc(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
}

} // namespace

VXResult pngMetaDataChunks(VXMetaDataRef md, int32_t width, int32_t height, std::string* chunks) {
    chunks->clear();
    if (!md) return kVXNoErr;
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        decodeForWriting(md, width, height, &exif, &iptc, &xmp);
        if (exif.empty() && iptc.empty() && xmp.empty()) return kVXNoErr;
        // Exiv2 writes the metadata into a PNG by building the whole file
        // again in memory (a copy of every pixel chunk, over a gigabyte for
        // a big enlargement). It builds here a file of a header alone; the
        // chunks it puts after the header are the very ones it would have
        // put into the written file, and the encoder writes them there.
        std::string shell("\x89PNG\r\n\x1a\n", 8);
        std::string header;
        appendBigEndian(&header, uint32_t(width));
        appendBigEndian(&header, uint32_t(height));
        header.append("\x08\x02\x00\x00\x00", 5);
        appendPngChunk(&shell, "IHDR", header);
        appendPngChunk(&shell, "IEND", std::string());
        const auto work = vxformats::lockXmpWork();
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(shell.data()), long(shell.size()));
        if (!image.get()) return VX_LOG_EVENT(kVXErrMetadata);
        image->readMetadata();
        image->setExifData(exif);
        if (!iptc.empty()) image->setIptcData(iptc);
        if (!xmp.empty()) image->setXmpData(xmp);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) return VX_LOG_EVENT(kVXErrMetadata);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        io.close();
        const auto* bytes = written.pData_;
        const size_t size = size_t(written.size_);
        // Signature, then chunks: the header's is skipped, IEND ends them.
        size_t at = 8;
        while (at + 12 <= size) {
            const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                    uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
            if (length > size - at - 12) return VX_LOG_EVENT(kVXErrMetadata);
            const std::string type(reinterpret_cast<const char*>(bytes + at + 4), 4);
            if (type == "IEND") return kVXNoErr;
            if (type != "IHDR")
                chunks->append(reinterpret_cast<const char*>(bytes + at), 12 + size_t(length));
            at += 12 + size_t(length);
        }
        return VX_LOG_EVENT(kVXErrMetadata);
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Metadata not made for a PNG: %s",
                        e.what());
        return kVXErrMetadata;
    } catch (...) {
        return VX_LOG_EVENT(kVXErrMetadata);
    }
}

namespace {

// The values of one EXIF tag as a TIFF writer sets them: the bytes of the
// byte and text types, the numbers of the others (read from the tag's
// little-endian encoding). False for a type TIFF has no field type for.
bool tiffTagOf(const Exiv2::Exifdatum& datum, TiffMetaTag* out) {
    const int type = int(datum.typeId());
    if (type < 1 || type > 13) return false;
    out->tag = datum.tag();
    out->type = uint16_t(type);
    std::vector<uint8_t> raw(datum.size());
    if (!raw.empty()) datum.copy(raw.data(), Exiv2::littleEndian);
    if (out->isBytes()) {
        out->bytes = std::move(raw);
        return true;
    }
    const auto le = [&](size_t at, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(raw[at + size_t(i)]) << (8 * i);
        return v;
    };
    const size_t width = type == 3 || type == 8 ? 2 : type == 5 || type == 10 || type == 12 ? 8 : 4;
    for (size_t at = 0; at + width <= raw.size(); at += width) {
        double v = 0;
        switch (type) {
        case 3:
            v = double(uint16_t(le(at, 2)));
            break;
        case 8:
            v = double(int16_t(uint16_t(le(at, 2))));
            break;
        case 4:
        case 13:
            v = double(uint32_t(le(at, 4)));
            break;
        case 9:
            v = double(int32_t(uint32_t(le(at, 4))));
            break;
        case 5:
        case 10: {
            const uint32_t n = uint32_t(le(at, 4)), d = uint32_t(le(at + 4, 4));
            v = type == 5 ? (d ? double(n) / double(d) : 0.0)
                          : (d ? double(int32_t(n)) / double(int32_t(d)) : 0.0);
            break;
        }
        case 11: {
            const uint32_t bits = uint32_t(le(at, 4));
            float f = 0;
            std::memcpy(&f, &bits, sizeof f);
            v = f;
            break;
        }
        case 12: {
            const uint64_t bits = le(at, 8);
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        default:
            return false;
        }
        out->numbers.push_back(v);
    }
    return !out->numbers.empty();
}

} // namespace

VXResult tiffMetaDataForWriting(VXMetaDataRef md, int32_t width, int32_t height, TiffMetaData* out) {
    *out = TiffMetaData();
    if (!md) return kVXNoErr;
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        const auto work = vxformats::lockXmpWork();
        decodeForWriting(md, width, height, &exif, &iptc, &xmp);
        for (const Exiv2::Exifdatum& datum : exif) {
            const std::string group = datum.groupName();
            std::vector<TiffMetaTag>* to = group == "Image"     ? &out->image
                                           : group == "Photo"   ? &out->exif
                                           : group == "GPSInfo" ? &out->gps
                                           : group == "Iop"     ? &out->interop
                                                                : nullptr;
            // The links between the directories are the writer's; the maker
            // note (its own group, or the raw tag of one Exiv2 does not
            // know) is left out.
            const uint16_t tag = datum.tag();
            if (to == &out->image && (tag == 0x8769 || tag == 0x8825)) continue;
            if (to == &out->exif && tag == 0xA005) continue;
            if (!to || (to == &out->exif && tag == 0x927C)) {
                out->makerNoteLeftOut = out->makerNoteLeftOut || group != "Thumbnail";
                continue;
            }
            TiffMetaTag t;
            if (tiffTagOf(datum, &t))
                to->push_back(std::move(t));
            else
                VXLogWithParams(kVXLogInfo, "VXMetaData", 0,
                                "%s left out of a TIFF: its type %d is not TIFF's", datum.key().c_str(),
                                int(datum.typeId()));
        }
        if (!iptc.empty()) {
            const Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
            out->iptc.assign(block.pData_, block.pData_ + block.size_);
        }
        out->xmp = encodeXmp(xmp);
    } catch (const Exiv2::AnyError& e) {
        *out = TiffMetaData();
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Metadata not made for a TIFF: %s",
                        e.what());
        return kVXErrMetadata;
    } catch (...) {
        *out = TiffMetaData();
        return VX_LOG_EVENT(kVXErrMetadata);
    }
    return kVXNoErr;
}

VXResult writeMetaData(const std::string& path, VXMetaDataRef md, int32_t width, int32_t height) {
    if (!md) return kVXNoErr;
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        decodeForWriting(md, width, height, &exif, &iptc, &xmp);
        if (exif.empty() && iptc.empty() && xmp.empty()) return kVXNoErr;
        // The image's XMP is parsed and serialized through the namespaces
        // Exiv2 keeps for the whole process: one such piece of work at a time.
        // The file's read (its segments up to the pixels) and the packet's
        // encoding hold the lock; a JPEG's rewrite (the whole file copied,
        // several megabytes for a large export) runs outside it, beside other
        // photos' (a batch exported side by side queued here), with the
        // packet encoded as the JPEG writer itself encodes it.
        auto work = vxformats::lockXmpWork();
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return VX_LOG_EVENT(kVXErrMetadata);
        image->readMetadata();
        // Keep what the writer put there (structure, colour profile) and add ours.
        Exiv2::ExifData merged = image->exifData();
        for (const auto& datum : exif)
            merged[datum.key()] = datum.value();
        image->setExifData(merged);
        if (!iptc.empty()) image->setIptcData(iptc);
        if (image->imageType() == Exiv2::ImageType::jpeg) {
            Exiv2::XmpData outgoing = xmp.empty() ? image->xmpData() : xmp;
            std::string packet;
            // As Exiv2's own JPEG writer: a packet it cannot encode is logged
            // and the file written without it.
            if (!outgoing.empty() && Exiv2::XmpParser::encode(packet, outgoing,
                                                              Exiv2::XmpParser::useCompactFormat |
                                                                  Exiv2::XmpParser::omitAllFormatting) > 1)
                VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Exiv2: XMP not encoded for %s",
                                path.c_str());
            image->setXmpPacket(packet);
            image->writeXmpFromPacket(true);
            work.unlock();
        } else if (!xmp.empty()) {
            image->setXmpData(xmp);
        }
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Metadata not written to %s: %s",
                        path.c_str(), e.what());
        return kVXErrMetadata;
    } catch (...) {
        return VX_LOG_EVENT(kVXErrMetadata);
    }
    return kVXNoErr;
}

} // namespace vxformats

using namespace vxformats;

VXResult VXMetaDataMerge(VXMetaDataRef target, VXMetaDataRef source) {
    if (!target || !source) return VX_LOG_EVENT(kVXErrNullObject);
    initExiv2();
    try {
        Exiv2::ExifData exif, exifSource;
        decodeExif(VXMetaDataGetExif(target), &exif);
        decodeExif(VXMetaDataGetExif(source), &exifSource);
        for (const auto& datum : exifSource)
            exif[datum.key()] = datum.value();
        std::vector<uint8_t> exifBlock = encodeExif(exif);

        Exiv2::IptcData iptc, iptcSource;
        const auto& ti = VXMetaDataGetIPTC(target);
        const auto& si = VXMetaDataGetIPTC(source);
        if (!ti.empty()) Exiv2::IptcParser::decode(iptc, ti.data(), uint32_t(ti.size()));
        if (!si.empty()) Exiv2::IptcParser::decode(iptcSource, si.data(), uint32_t(si.size()));
        if (!iptcSource.empty()) {
            // Repeatable datasets (keywords) are replaced as a whole.
            for (const auto& datum : iptcSource) {
                auto it = iptc.findKey(Exiv2::IptcKey(datum.key()));
                while (it != iptc.end()) {
                    iptc.erase(it);
                    it = iptc.findKey(Exiv2::IptcKey(datum.key()));
                }
            }
            for (const auto& datum : iptcSource)
                iptc.add(datum);
        }
        std::vector<uint8_t> iptcBlock;
        if (!iptc.empty()) {
            Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptc);
            iptcBlock.assign(buf.pData_, buf.pData_ + buf.size_);
        }
        std::string merged;
        if (VXResult err = VXMetaDataMergeXMP(VXMetaDataGetRawXMP(source), target, &merged)) return err;

        VXMetaDataSetExif(target, exifBlock);
        VXMetaDataSetIPTC(target, iptcBlock);
        VXMetaDataSetRawXMP(target, merged);
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Metadata not merged: %s", e.what());
        return kVXErrMetadata;
    }
    if (VXMetaDataGetOrientation(source)) VXMetaDataSetOrientation(target, VXMetaDataGetOrientation(source));
    int32_t w = 0, h = 0;
    VXMetaDataGetDimensions(source, &w, &h);
    if (w > 0 && h > 0) VXMetaDataSetDimensions(target, w, h);
    double rx = 0, ry = 0;
    VXMetaDataGetResolution(source, &rx, &ry);
    if (rx > 0 && ry > 0) {
        VXMetaDataSetResolution(target, rx, ry);
        VXMetaDataSetResolutionUnits(target, VXMetaDataGetResolutionUnits(source));
    }
    if (!VXMetaDataGetMakeCopy(source).empty() || !VXMetaDataGetModelCopy(source).empty() ||
        !VXMetaDataGetLensCopy(source).empty())
        VXMetaDataSetCameraTexts(target, VXMetaDataGetMakeCopy(source), VXMetaDataGetModelCopy(source),
                                 VXMetaDataGetLensCopy(source));
    if (VXMetaDataGetThumbnail(source)) VXMetaDataSetThumbnail(target, VXMetaDataGetThumbnail(source));
    if (VXMetaDataGetColorSpace(source)) VXMetaDataSetColorSpace(target, VXMetaDataGetColorSpace(source));
    return kVXNoErr;
}

namespace {

// Puts every property of `incoming` into `xmp`. An array or structure in
// `incoming` replaces the whole property (a keyword list is the packet's,
// not a mix of both): every entry under the same top-level property goes
// first.
// The top-level property of a key ("Xmp.dc.subject" of
// "Xmp.dc.subject[1]").
std::string topLevelXmpKey(const std::string& key) {
    return key.substr(0, key.find_first_of("[/", std::string("Xmp.").size()));
}

// Erases a top-level property with every entry under it; true when there
// was one.
bool eraseXmpProperty(const std::string& top, Exiv2::XmpData* xmp) {
    bool erased = false;
    for (auto it = xmp->begin(); it != xmp->end();) {
        const std::string k = it->key();
        if (k == top || k.rfind(top + "[", 0) == 0 || k.rfind(top + "/", 0) == 0) {
            it = xmp->erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    return erased;
}

void mergeXmpData(const Exiv2::XmpData& incoming, Exiv2::XmpData* xmp) {
    for (const auto& datum : incoming)
        eraseXmpProperty(topLevelXmpKey(datum.key()), xmp);
    for (const auto& datum : incoming)
        xmp->add(datum);
}

} // namespace

VXResult VXMetaDataFilterExif(const std::vector<uint8_t>& exifBlock, const VXExifFilter& keep,
                              std::vector<uint8_t>* outBlock) {
    if (!outBlock) return VX_LOG_EVENT(kVXErrNullObject);
    if (keep.gps && keep.userComments && keep.camera) {
        *outBlock = exifBlock;
        return kVXNoErr;
    }
    outBlock->clear();
    if (exifBlock.empty()) return kVXNoErr;
    // The camera's facts: who made it, its lens and how it was set.
    static const std::set<std::string> kCameraKeys = {"Exif.Image.Make",
                                                      "Exif.Image.Model",
                                                      "Exif.Image.CameraSerialNumber",
                                                      "Exif.Photo.BodySerialNumber",
                                                      "Exif.Photo.CameraOwnerName",
                                                      "Exif.Photo.LensMake",
                                                      "Exif.Photo.LensModel",
                                                      "Exif.Photo.LensSerialNumber",
                                                      "Exif.Photo.LensSpecification",
                                                      "Exif.Photo.ExposureTime",
                                                      "Exif.Photo.FNumber",
                                                      "Exif.Photo.ExposureProgram",
                                                      "Exif.Photo.ISOSpeedRatings",
                                                      "Exif.Photo.SensitivityType",
                                                      "Exif.Photo.RecommendedExposureIndex",
                                                      "Exif.Photo.ShutterSpeedValue",
                                                      "Exif.Photo.ApertureValue",
                                                      "Exif.Photo.MaxApertureValue",
                                                      "Exif.Photo.BrightnessValue",
                                                      "Exif.Photo.ExposureBiasValue",
                                                      "Exif.Photo.SubjectDistance",
                                                      "Exif.Photo.SubjectDistanceRange",
                                                      "Exif.Photo.MeteringMode",
                                                      "Exif.Photo.LightSource",
                                                      "Exif.Photo.Flash",
                                                      "Exif.Photo.FocalLength",
                                                      "Exif.Photo.FocalLengthIn35mmFilm",
                                                      "Exif.Photo.ExposureMode",
                                                      "Exif.Photo.WhiteBalance",
                                                      "Exif.Photo.DigitalZoomRatio",
                                                      "Exif.Photo.SceneCaptureType",
                                                      "Exif.Photo.GainControl",
                                                      "Exif.Photo.Contrast",
                                                      "Exif.Photo.Saturation",
                                                      "Exif.Photo.Sharpness",
                                                      "Exif.Photo.MakerNote"};
    initExiv2();
    try {
        Exiv2::ExifData exif;
        decodeExif(exifBlock, &exif);
        for (auto it = exif.begin(); it != exif.end();) {
            const std::string group = it->groupName();
            const std::string key = it->key();
            const bool known = group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop";
            const bool drop = (!keep.gps && group == "GPSInfo") ||
                              (!keep.userComments && key == "Exif.Photo.UserComment") ||
                              // Maker notes are the camera's own facts.
                              (!keep.camera && (kCameraKeys.count(key) || !known));
            it = drop ? exif.erase(it) : std::next(it);
        }
        *outBlock = encodeExif(exif);
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "EXIF not filtered: %s", e.what());
        return kVXErrMetadata;
    }
    return kVXNoErr;
}

VXResult VXMetaDataMergeXMP(const std::string& rawXMP, VXMetaDataRef metaData, std::string* outMerged,
                            const std::string& previousXMP) {
    if (!metaData || !outMerged) return VX_LOG_EVENT(kVXErrNullObject);
    initExiv2();
    try {
        Exiv2::XmpData xmp, incoming, previous;
        decodeXmp(VXMetaDataGetRawXMP(metaData), &xmp);
        decodeXmp(rawXMP, &incoming);
        if (!previousXMP.empty()) decodeXmp(previousXMP, &previous);
        // What the writer's last packet had and this one lacks was cleared:
        // it goes from the merged packet too.
        std::set<std::string> kept;
        for (const auto& datum : incoming)
            kept.insert(topLevelXmpKey(datum.key()));
        bool cleared = false;
        for (const auto& datum : previous) {
            const std::string top = topLevelXmpKey(datum.key());
            if (!kept.count(top)) cleared = eraseXmpProperty(top, &xmp) || cleared;
        }
        if (incoming.empty() && !cleared) {
            *outMerged = VXMetaDataGetRawXMP(metaData);
            return kVXNoErr;
        }
        mergeXmpData(incoming, &xmp);
        *outMerged = encodeXmp(xmp);
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "XMP not merged: %s", e.what());
        return kVXErrMetadata;
    }
    return kVXNoErr;
}

std::string VXMetaDataSidecarPathForImage(const std::string& imagePath) {
    const auto slash = imagePath.find_last_of('/');
    const auto dot = imagePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return imagePath + ".xmp";
    return imagePath.substr(0, dot) + ".xmp";
}

namespace {

// Reads the sidecar file into new metadata; its messages name `shown` (the
// image whose sidecar it is, or the sidecar itself).
VXResult readSidecar(const std::string& sidecar, const std::string& shown, VXMetaDataRef* outMetaData) {
    if (outMetaData) *outMetaData = nullptr;
    if (!outMetaData) return VX_LOG_EVENT(kVXErrNullObject);
    std::string packet;
    struct stat st {};
    if (::stat(sidecar.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kVXMetaDataMaxSidecarBytes) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrImageTooLarge,
                        "The sidecar of %s is %lld bytes, over the limit of %lld: it is left out",
                        shown.c_str(), static_cast<long long>(st.st_size), kVXMetaDataMaxSidecarBytes);
        return VXMetaDataCreate(outMetaData);
    }
    if (!readWholeFile(sidecar, &packet)) return kVXErrFileOpen;
    initExiv2();
    try {
        Exiv2::XmpData xmp;
        decodeXmp(packet, &xmp);
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Unreadable sidecar of %s: %s",
                        shown.c_str(), e.what());
        return kVXErrMetadata;
    }
    if (VXResult err = VXMetaDataCreate(outMetaData)) return err;
    VXMetaDataSetRawXMP(*outMetaData, packet);
    deriveNamedValues(*outMetaData);
    return kVXNoErr;
}

} // namespace

VXResult VXMetaDataReadXMPSidecarForImage(const std::string& imagePath, VXMetaDataRef* outMetaData) {
    return readSidecar(VXMetaDataSidecarPathForImage(imagePath), imagePath, outMetaData);
}

VXResult VXMetaDataReadXMPSidecarFile(const std::string& sidecar, VXMetaDataRef* outMetaData) {
    return readSidecar(sidecar, sidecar, outMetaData);
}

VXResult VXMetaDataWriteXMPSidecar2(VXMetaDataRef metaData, const std::string& imagePath) {
    return VXMetaDataWriteXMPSidecarFile(metaData, VXMetaDataSidecarPathForImage(imagePath));
}

VXResult VXMetaDataXMPSidecarPacket(VXMetaDataRef metaData, std::string* packet) {
    if (!metaData || !packet) return VX_LOG_EVENT(kVXErrNullObject);
    int32_t w = 0, h = 0;
    VXMetaDataGetDimensions(metaData, &w, &h);
    *packet = xmpPacketForWriting(metaData, w, h);
    if (packet->empty()) {
        // A sidecar always carries the orientation, even without other XMP.
        initExiv2();
        const auto work = vxformats::lockXmpWork();
        try {
            Exiv2::XmpData xmp;
            if (VXMetaDataGetOrientation(metaData))
                xmp["Xmp.tiff.Orientation"] = std::to_string(VXMetaDataGetOrientation(metaData));
            else
                xmp["Xmp.xmp.MetadataDate"] = "";
            *packet = encodeXmp(xmp);
        } catch (...) {
            return VX_LOG_EVENT(kVXErrMetadata);
        }
    }
    return kVXNoErr;
}

VXResult VXMetaDataWriteXMPSidecarPacket(const std::string& packet, const std::string& path) {
    // A new sidecar goes in whole in one step, with no temporary folder to
    // make and remove (which costs more than the write); one that is there,
    // or a file system without unnamed files, goes through a temporary.
    if (VXFileMgr::writeNewFile(path, packet.data(), packet.size()) == 0) return kVXNoErr;
    TempFile temp(path);
    if (VXResult err = temp.status()) return err;
    {
        std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
        out << packet;
        if (!out.flush()) return VX_LOG_EVENT(kVXErrFileWrite);
    }
    return temp.commit();
}

VXResult VXMetaDataWriteXMPSidecarFile(VXMetaDataRef metaData, const std::string& path) {
    std::string packet;
    if (VXResult err = VXMetaDataXMPSidecarPacket(metaData, &packet)) return err;
    return VXMetaDataWriteXMPSidecarPacket(packet, path);
}

int32_t VXMetaDataRemoveXMPSidecarForImage(VXMetaDataRef metaData, const std::string& imagePath,
                                           int32_t flags) {
    const std::string path = VXMetaDataSidecarPathForImage(imagePath);
    if (::unlink(path.c_str()) == 0) return 0;
    return errno;
}

namespace {

// Copies `path` beside itself, merges the XMP packet into the copy's XMP
// with Exiv2 (which rewrites only the metadata blocks; compressed pixels,
// layers and resources are carried over as they are) and puts the copy in
// the file's place. The file is never touched before the copy is complete.
VXResult mergeXmpIntoFile(const std::string& path, const std::string& packet) {
    initExiv2();
    MappedFile file;
    if (VXResult err = file.open(path)) return err;
    TempFile temp(path);
    if (VXResult err = temp.status()) return err;
    {
        std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out.flush()) return VX_LOG_EVENT(kVXErrFileWrite);
    }
    try {
        // The image's XMP is parsed and serialized through the namespaces
        // Exiv2 keeps for the whole process: one such piece of work at a time.
        const auto work = vxformats::lockXmpWork();
        auto image = Exiv2::ImageFactory::open(temp.path());
        image->readMetadata();
        Exiv2::XmpData incoming;
        decodeXmp(packet, &incoming);
        Exiv2::XmpData xmp = image->xmpData();
        mergeXmpData(incoming, &xmp);
        image->setXmpData(xmp);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Metadata not written into %s: %s",
                        path.c_str(), e.what());
        return kVXErrMetadata;
    }
    return temp.commit();
}

bool isLargeDocumentFile(const MappedFile& file) {
    // "8BPS" with version 2.
    return file.size() >= 6 && std::memcmp(file.data(), "8BPS", 4) == 0 && file.data()[4] == 0 &&
           file.data()[5] == 2;
}

} // namespace

VXResult VXMetaDataMergeDng(const std::string& dngPath, const std::vector<uint8_t>& sidecarBytes) {
    return mergeXmpIntoFile(dngPath, std::string(sidecarBytes.begin(), sidecarBytes.end()));
}

VXResult VXMetaDataWriteXMPIntoFile(const std::string& path, VXMetaDataRef metaData) {
    if (!metaData) return VX_LOG_EVENT(kVXErrNullObject);
    {
        // Exiv2 reads and writes version-1 Photoshop files only; a large
        // document keeps its sidecar rather than lose its metadata.
        MappedFile file;
        if (VXResult err = file.open(path)) return err;
        if (isLargeDocumentFile(file)) {
            VXLogWithParams(kVXLogInfo, "VXMetaData", kVXErrNotSupported,
                            "Metadata is not written into large documents (%s); the sidecar stays.",
                            path.c_str());
            return kVXErrNotSupported;
        }
    }
    return mergeXmpIntoFile(path, VXMetaDataGetRawXMP(metaData));
}

VXResult VXMetaDataCreateFromFile(const std::string& path, VXMetaDataRef* outMetaData) {
    if (outMetaData) *outMetaData = nullptr;
    if (!outMetaData) return VX_LOG_EVENT(kVXErrNullObject);
    MappedFile file;
    if (VXResult err = file.open(path)) return err;
    if (VXResult err = VXMetaDataCreate(outMetaData)) return err;
    FileReadScope named(path.c_str());
    readMetaData(file.data(), file.size(), *outMetaData);
    return kVXNoErr;
}

VXResult VXMetaDataReadFromFile(const std::string& path, VXMetaDataRef* outMetaData) {
    if (outMetaData) *outMetaData = nullptr;
    if (!outMetaData) return VX_LOG_EVENT(kVXErrNullObject);
    MappedFile file;
    if (VXResult err = file.open(path)) return err;
    VXMetaDataRef md = nullptr;
    if (VXResult err = VXMetaDataCreate(&md)) return err;
    FileReadScope named(path.c_str());
    if (VXResult err = readMetaDataChecked(file.data(), file.size(), md)) {
        VXMetaDataRelease(md);
        return err;
    }
    *outMetaData = md;
    return kVXNoErr;
}

namespace {

std::string trimmedKeyword(std::string s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

} // namespace

VXResult VXMetaDataGetKeywordsCopy(VXMetaDataRef metaData, std::vector<std::string>* outKeywords) {
    if (!outKeywords) return VX_LOG_EVENT(kVXErrNullObject);
    outKeywords->clear();
    if (!metaData) return VX_LOG_EVENT(kVXErrNullObject);
    initExiv2();
    std::vector<std::string> keywords;
    try {
        Exiv2::XmpData xmp;
        decodeXmp(VXMetaDataGetRawXMP(metaData), &xmp);
        // dc:subject is a bag: one datum whose value holds every entry.
        for (const Exiv2::Xmpdatum& datum : xmp) {
            if (datum.key() != "Xmp.dc.subject") continue;
            for (long i = 0; i < datum.count(); ++i) {
                std::string k = trimmedKeyword(datum.toString(i));
                if (!k.empty()) keywords.push_back(std::move(k));
            }
        }
        if (keywords.empty()) {
            const std::vector<uint8_t>& block = VXMetaDataGetIPTC(metaData);
            if (!block.empty()) {
                Exiv2::IptcData iptc;
                if (Exiv2::IptcParser::decode(iptc, block.data(), uint32_t(block.size())) != 0)
                    throw Exiv2::Error(Exiv2::kerErrorMessage, "bad IPTC block");
                // Keywords is a repeatable dataset: one datum per keyword.
                for (const Exiv2::Iptcdatum& datum : iptc) {
                    if (datum.key() != "Iptc.Application2.Keywords") continue;
                    std::string k = trimmedKeyword(datum.toString());
                    if (!k.empty()) keywords.push_back(std::move(k));
                }
            }
        }
    } catch (const Exiv2::AnyError& e) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Unreadable keywords: %s", e.what());
        return kVXErrMetadata;
    }
    *outKeywords = std::move(keywords);
    return kVXNoErr;
}

namespace {

bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// EXIF "YYYY:MM:DD HH:MM:SS" and XMP "YYYY-MM-DDTHH:MM[:SS][.fff][offset]"
// as ISO 8601 text; empty for anything else or a zero date.
std::string isoDate(std::string text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    if (!digits(text, 0, 4) || !digits(text, 5, 2) || !digits(text, 8, 2)) return {};
    if ((text[4] != ':' && text[4] != '-') || text[7] != text[4]) return {};
    const int month = std::atoi(text.substr(5, 2).c_str()), day = std::atoi(text.substr(8, 2).c_str());
    if (std::atoi(text.substr(0, 4).c_str()) == 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    std::string iso = text.substr(0, 4) + "-" + text.substr(5, 2) + "-" + text.substr(8, 2);
    if (text.size() == 10) return iso + "T00:00:00";
    if ((text[10] != ' ' && text[10] != 'T') || !digits(text, 11, 2) || text.size() < 16 || text[13] != ':' ||
        !digits(text, 14, 2))
        return {};
    iso += "T" + text.substr(11, 5);
    size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!digits(text, at + 1, 2)) return {};
        iso += text.substr(at, 3);
        at += 3;
    } else {
        iso += ":00";
    }
    if (at < text.size() && text[at] == '.') {
        const size_t start = at++;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        iso += text.substr(start, at - start);
    }
    const std::string rest = text.substr(at);
    if (rest.empty() || rest == "Z") return iso + rest;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && digits(rest, 1, 2) && rest[3] == ':' &&
        digits(rest, 4, 2))
        return iso + rest;
    return {};
}

} // namespace

namespace {

// IPTC-IIM's DateCreated ("YYYYMMDD", or as Exiv2 shows it "YYYY-MM-DD")
// with TimeCreated ("HHMMSS±HHMM", shown "HH:MM:SS±HH:MM") as one date text
// isoDate reads.
std::string iptcDate(const Exiv2::IptcData& iptc) {
    auto text = [&](const char* key) {
        auto it = iptc.findKey(Exiv2::IptcKey(key));
        return it != iptc.end() ? it->toString() : std::string();
    };
    std::string date = text("Iptc.Application2.DateCreated");
    if (date.size() == 8 && digits(date, 0, 8))
        date = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    if (date.size() != 10) return {};
    std::string time = text("Iptc.Application2.TimeCreated");
    if (time.size() >= 6 && digits(time, 0, 6))
        time = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2) +
               (time.size() == 11 ? time.substr(6, 3) + ":" + time.substr(9, 2) : time.substr(6));
    if (time.size() < 8 || time[2] != ':') return date;
    // Exiv2 shows a zone of zero hours as "+00:00"; a time noted without
    // one stays a wall-clock time.
    return date + "T" + time;
}

} // namespace

VXResult VXMetaDataGetDatesCopy(VXMetaDataRef metaData, std::string* outCaptured, std::string* outChanged) {
    if (outCaptured) outCaptured->clear();
    if (outChanged) outChanged->clear();
    if (!metaData) return VX_LOG_EVENT(kVXErrNullObject);
    initExiv2();
    // Each block is read on its own: one a camera or an application wrote
    // badly leaves the dates of the others readable.
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    VXResult result = kVXNoErr;
    auto guarded = [&](const char* what, const std::function<void()>& decode) {
        try {
            decode();
        } catch (const Exiv2::AnyError& e) {
            VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Unreadable %s dates: %s", what,
                            e.what());
            result = kVXErrMetadata;
        }
    };
    guarded("EXIF", [&] { decodeExif(VXMetaDataGetExif(metaData), &exif); });
    guarded("XMP", [&] { decodeXmp(VXMetaDataGetRawXMP(metaData), &xmp); });
    guarded("IPTC", [&] {
        const std::vector<uint8_t>& block = VXMetaDataGetIPTC(metaData);
        if (!block.empty() && Exiv2::IptcParser::decode(iptc, block.data(), uint32_t(block.size())) != 0)
            throw Exiv2::Error(Exiv2::kerErrorMessage, "bad IPTC block");
    });
    // The capture, in a fixed order: what the camera noted (EXIF), what
    // applications noted of it (XMP's copies of EXIF, photoshop:DateCreated),
    // the digitizing time, XMP's creation date, then IPTC-IIM. Each may be
    // written in EXIF's colon form or in ISO 8601; one that is no date
    // gives way to the next.
    std::string captured, changed;
    guarded("capture", [&] {
        for (const std::string& t :
             {exifText(exif, "Exif.Photo.DateTimeOriginal"), xmpText(xmp, "Xmp.exif.DateTimeOriginal"),
              xmpText(xmp, "Xmp.photoshop.DateCreated"), exifText(exif, "Exif.Photo.DateTimeDigitized"),
              xmpText(xmp, "Xmp.exif.DateTimeDigitized"), xmpText(xmp, "Xmp.xmp.CreateDate"), iptcDate(iptc)})
            if (captured.empty()) captured = isoDate(t);
    });
    guarded("change", [&] {
        for (const std::string& t :
             {xmpText(xmp, "Xmp.xmp.ModifyDate"), exifText(exif, "Exif.Image.DateTime")})
            if (changed.empty()) changed = isoDate(t);
    });
    if (outCaptured) *outCaptured = captured;
    if (outChanged) *outChanged = changed;
    // A block that could not be read is reported, with the dates the others
    // gave.
    return result;
}
