// The layered photo format (".vxphoto"): a zip archive holding
//   "mimetype"        "application/x-vxphoto", stored first and uncompressed,
//                     so the type shows in the first bytes;
//   "manifest.plist"  an XML property list: format version, size, depth,
//                     colour space, densities, target layer, and per layer its
//                     name, bounds, visibility, blend code, opacity, clipping,
//                     a colour-fill layer's colour (0xAARRGGBB), image entry,
//                     mask (entry, bounds, enabled, default) and, for a
//                     layer of scene light, its linear image info (version
//                     and the raw-processing layer's record as data);
//   "layers/N.tif", "layers/N-mask.tif", "composite.tif"
//                     one 16-bit (or 8-bit) TIFF per layer image, mask and the
//                     composite, Zstandard-compressed with the horizontal
//                     predictor (LZW in files of earlier builds: readers take
//                     any compression libtiff has);
//   "layers/N-settings"
//                     a layer's edit-stack settings, the bytes the edit stack
//                     archived (named by the layer's "settings" key; files of
//                     earlier builds have none and open as they did; one
//                     that cannot be read is logged and the layer opens with
//                     its pixels alone);
//   "profile.icc", "metadata/exif", "metadata/iptc", "metadata/xmp"
//                     the colour profile and the metadata blocks.
// Readers refuse archives whose entries would exceed the image limits, and
// take nothing from outside the archive.

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../src/VXFileUtil.h"
#include "../src/VXFormatCodec.h"
#include "vx/archive/VXZipArchive.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

const char kMimeType[] = "application/x-vxphoto";
constexpr uint64_t kFormatVersion = 1;

struct PlistHolder {
    plist_t p = nullptr;
    ~PlistHolder() {
        if (p) plist_free(p);
    }
};

int64_t dictInt(plist_t dict, const char* key, int64_t fallback) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node) return fallback;
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return int64_t(v);
    }
    if (plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return b;
    }
    return fallback;
}
double dictReal(plist_t dict, const char* key, double fallback) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_REAL) return fallback;
    double v = 0;
    plist_get_real_val(node, &v);
    return v;
}
std::string dictString(plist_t dict, const char* key) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    char* s = nullptr;
    plist_get_string_val(node, &s);
    std::string out = s ? s : "";
    std::free(s);
    return out;
}
void setInt(plist_t dict, const char* key, int64_t v) {
    plist_dict_set_item(dict, key, plist_new_uint(uint64_t(v)));
}
plist_t rectNode(const VXRect& r) {
    plist_t a = plist_new_array();
    for (int32_t v : {r.x, r.y, r.width, r.height})
        plist_array_append_item(a, plist_new_uint(uint64_t(int64_t(v))));
    return a;
}
bool readRect(plist_t dict, const char* key, VXRect* out) {
    plist_t a = plist_dict_get_item(dict, key);
    if (!a || plist_get_node_type(a) != PLIST_ARRAY || plist_array_get_size(a) != 4) return false;
    int64_t v[4];
    for (uint32_t i = 0; i < 4; ++i) {
        plist_t n = plist_array_get_item(a, i);
        if (plist_get_node_type(n) != PLIST_UINT) return false;
        uint64_t u = 0;
        plist_get_uint_val(n, &u);
        v[i] = int64_t(u);
        if (v[i] < -int64_t(kVXImageMaxDimension) * 4 || v[i] > int64_t(kVXImageMaxDimension) * 4)
            return false;
    }
    *out = VXRect{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
    return out->width >= 0 && out->height >= 0;
}

// A layer's linear image info: {"version": n, "data": <bytes>}.
plist_t linearInfoNode(VXLinearImageInfoRef info) {
    plist_t d = plist_new_dict();
    setInt(d, "version", VXLinearImageInfoGetVersion(info));
    const std::vector<uint8_t>& bytes = VXLinearImageInfoGetProxyData(info);
    plist_dict_set_item(d, "data", plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return d;
}
// The info a layer's node describes; null (logged) for a node that is not
// one, of a version this build does not know or with too many bytes: the
// layer's pixels open without it, as a file from before linear layers.
VXLinearImageInfoRef readLinearInfo(plist_t node) {
    if (plist_get_node_type(node) != PLIST_DICT) return nullptr;
    plist_t data = plist_dict_get_item(node, "data");
    const int64_t version = dictInt(node, "version", 0);
    if (!data || plist_get_node_type(data) != PLIST_DATA || version < 1 ||
        version > kVXLinearImageInfoVersion) {
        logCodecError(kVXErrFormatCorrupt, "Layered Photo", "a layer's linear image info is unreadable");
        return nullptr;
    }
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(data, &bytes, &length);
    VXLinearImageInfoOwner info(VXLinearImageInfoCreate(int32_t(version)));
    const bool ok =
        info && length <= kVXLinearImageInfoMaxBytes &&
        VXLinearImageInfoSetProxyData(info.get(), std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0)));
    std::free(bytes);
    if (!ok) {
        logCodecError(kVXErrFormatCorrupt, "Layered Photo", "a layer's linear image info is too large");
        return nullptr;
    }
    return info.release();
}

// --- Reading ------------------------------------------------------------------

// Entries are read by name from the archive in memory; names that would
// climb out of the archive are refused by the reader.
class Archive {
public:
    Archive(const uint8_t* data, size_t size) : mReader(data, size) {}
    bool ok() const { return mReader.ok(); }
    // Reads an entry of at most `limit` bytes; false when missing, larger or damaged.
    bool entry(const std::string& name, std::vector<uint8_t>* out, uint64_t limit) {
        return mReader.readEntry(name, out, limit);
    }

private:
    VXZipMemoryReader mReader;
};

// The most bytes the TIFF entry of an image of the size may hold: its
// samples uncompressed (with transparency, at 16 bits), what a compressor
// may add to data it cannot shrink, and room for the directory, profile
// and strip tables. An entry that declares or inflates to more is no image
// of that size, and is refused before (or as soon as) its bytes exceed it.
uint64_t entryBoundFor(int32_t width, int32_t height, int32_t planes) {
    const uint64_t samples =
        uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * uint64_t(std::max(planes, 1) + 1) * 2;
    return std::min<uint64_t>(samples + samples / 64 + (uint64_t(16) << 20), VXImageMaxBytes() + (64u << 20));
}

// The image of an entry, which must be a TIFF of `width` × `height`: the
// entry's declared and inflated sizes are held to what such an image may
// take and the TIFF's own header to that size before any pixel is decoded.
// With `withinSize` the image may be smaller or turned (the composite of a
// photo cropped or turned as a whole shows the crop), as long as it holds
// no more pixels than `width` × `height`.
VXResult readImage(Archive& archive, const std::string& name, int32_t width, int32_t height, int32_t planes,
                   VXImageRef* out, bool withinSize = false) {
    *out = nullptr;
    std::vector<uint8_t> bytes;
    if (!archive.entry(name, &bytes, entryBoundFor(width, height, planes)))
        return logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                             ("missing, damaged or oversized entry " + name).c_str());
    VXDocOwner doc;
    std::unique_ptr<Codec> tiff = makeTiffCodec();
    VXImageFormatOptions options;
    if (!tiff->validFile(bytes.data(), bytes.size()))
        return logCodecError(kVXErrFormatCorrupt, "Layered Photo", ("not an image: " + name).c_str());
    VXImageFormatImageInfo header;
    if (tiff->readOwnInfo(bytes.data(), bytes.size(), &header) != kVXNoErr ||
        !(withinSize ? header.width > 0 && header.height > 0 &&
                           int64_t(header.width) * header.height <= int64_t(width) * height
                     : header.width == width && header.height == height))
        return logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                             ("an image whose size is not the one declared: " + name).c_str());
    if (VXResult err = tiff->read(bytes.data(), bytes.size(), options, doc.out())) return err;
    *out = VXImageRetain(VXDocGetCompositeOrFirstLayerImage(doc));
    if (!*out) return logCodecError(kVXErrFormatCorrupt, "Layered Photo", ("no pixels in " + name).c_str());
    return kVXNoErr;
}

// A layer's edit-stack settings from their entry; an entry that is missing,
// damaged or too large is logged and the layer keeps its pixels alone.
void readStackSettings(Archive& archive, const std::string& name, VXLayerRef layer) {
    std::vector<uint8_t> bytes;
    if (name.empty() || !archive.entry(name, &bytes, kVXLayerStackSettingsMaxBytes) ||
        !VXLayerSetStackSettings(layer, std::move(bytes)))
        logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                      ("a layer's settings are unreadable: " + name).c_str());
}

// --- Writing ------------------------------------------------------------------

// Where the entries' TIFFs, encoded in memory, wait for the archive: handed
// to it without a copy, or, for an archive written to a file once `held`
// bytes wait in memory (a document of many large layers), in a scratch
// folder made beside the target when the first one needs it.
class EntryStore {
public:
    // `near`: the target file; empty for an archive in memory.
    EntryStore(std::string near, uint64_t held) : mNear(std::move(near)), mHeldLimit(held) {}
    ~EntryStore() {
        if (mPath.empty()) return;
        for (const auto& f : mFiles)
            ::unlink(f.c_str());
        ::rmdir(mPath.c_str());
        VXFileMgr::releaseTemp(mPath);
    }
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // Adds the encoded TIFF of `image` at `depth` as the entry `name`.
    VXResult add(VXZipArchive& zip, const std::string& name, VXImageRef image, int32_t depth,
                 std::vector<uint8_t>&& bytes) {
        Written w{image, depth, {}, {}};
        if (mNear.empty() || mHeld + bytes.size() <= mHeldLimit) {
            mHeld += bytes.size();
            w.entry = name; // the archive keeps the bytes
            mWritten.push_back(w);
            return zip.addToArchive(name, std::move(bytes), true);
        }
        if (mPath.empty() && !VXFileMgr::createTempFolder(VXFileMgr::folderOf(mNear), &mPath)) {
            mPath.clear();
            return VX_LOG_EVENT(kVXErrFileWrite);
        }
        mFiles.push_back(mPath + "/" + std::to_string(mFiles.size()) + ".tif");
        w.path = mFiles.back();
        if (VXResult err = writeFile(w.path, bytes)) return err;
        bytes = std::vector<uint8_t>();
        mWritten.push_back(w);
        return zip.addFileToArchive(name, w.path, true);
    }
    // Adds the entry already encoded for `image` at `depth` (a composite
    // that is its only layer's own image) as `name`; false when there is none.
    bool addAgain(VXZipArchive& zip, const std::string& name, VXImageRef image, int32_t depth,
                  VXResult* result) {
        for (const Written& w : mWritten)
            if (w.image == image && w.depth == depth) {
                *result = w.entry.empty() ? zip.addFileToArchive(name, w.path, true)
                                          : zip.addCopyOfEntry(name, w.entry, true);
                return true;
            }
        return false;
    }

private:
    static VXResult writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if ((f && std::fclose(f) != 0) || !ok) {
            VXLog("Cannot write the scratch file %s.", path.c_str());
            return VX_LOG_EVENT(kVXErrFileWrite);
        }
        return kVXNoErr;
    }

    struct Written {
        VXImageRef image; // held by the document being written
        int32_t depth;
        std::string path;  // a scratch file, or
        std::string entry; // the entry whose bytes the archive holds
    };
    std::string mNear, mPath;
    std::vector<std::string> mFiles;
    std::vector<Written> mWritten;
    uint64_t mHeldLimit, mHeld = 0;
};

// Encodes an image as a TIFF and adds it to the archive.
VXResult addImage(VXZipArchive& zip, EntryStore& store, const std::string& name, VXImageRef image,
                  int32_t depth, int32_t threads) {
    // The same pixels make the same TIFF (it carries no place, no metadata):
    // encoded once, stored under both names.
    if (VXResult again = kVXNoErr; store.addAgain(zip, name, image, depth, &again)) return again;
    VXDocOwner doc;
    {
        VXImageOwner conformed;
        if (VXResult err = conformImage(image, depth == 8, depth == 16, 1, conformed.out())) return err;
        const VXRect b = VXImageGetBounds(conformed);
        doc.reset(VXDocCreateWithParams(VXRect{0, 0, b.width, b.height}, VXImageGetColorSpaceType(conformed),
                                        VXImageGetDepth(conformed), VXImageGetNumPlanes(conformed),
                                        kVXDensityUnitInch, 72, 72));
        if (!doc) return kVXErrNoMemory; // the create call logged why
        // The file's pixels start at the origin: an image placed elsewhere
        // is moved there, on a copy when it is the caller's.
        VXImageOwner placed(VXImageRetain(conformed));
        if (b.x != 0 || b.y != 0) {
            if (conformed.get() == image) {
                placed.reset();
                if (VXResult err = VXImageCreateCopy(conformed, placed.out())) return err;
            }
            if (VXResult err = VXImageAdjustBounds(placed, VXRect{0, 0, b.width, b.height})) return err;
        }
        VXDocSetCompositeImage(doc, placed);
    }
    VXImageFormatOptions options;
    options.compressType = kVXCompressZSTDInternal; // several times faster than LZW or deflate
    options.skipMetaData = true;
    options.threads = threads; // the strips' bytes do not depend on it
    std::vector<uint8_t> bytes;
    VXResult err = makeTiffCodec()->writeToMemory(kVXImageFormatTIFF, doc, options, &bytes);
    doc.reset();
    if (err) return err;
    // The TIFF is compressed already.
    return store.add(zip, name, image, depth, std::move(bytes));
}

VXResult addBytes(VXZipArchive& zip, const std::string& name, const void* data, size_t size, bool store) {
    return zip.addToArchive(name, data, size, store);
}

class VXPhotoCodec final : public Codec {
public:
    const char* formatName() const override { return "Layered Photo"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        // A zip whose first entry is "mimetype" holding our type (local header:
        // name length at 26, extra length at 28, name at 30).
        static const size_t nameAt = 30;
        if (size < nameAt + 8 || std::memcmp(data, "PK\x03\x04", 4) != 0) return false;
        const size_t nameLength = size_t(data[26] | (data[27] << 8)),
                     extraLength = size_t(data[28] | (data[29] << 8));
        if (nameLength != 8 || std::memcmp(data + nameAt, "mimetype", 8) != 0) return false;
        const size_t contentAt = nameAt + nameLength + extraLength;
        return size >= contentAt + sizeof kMimeType - 1 &&
               std::memcmp(data + contentAt, kMimeType, sizeof kMimeType - 1) == 0;
    }

    // The metadata blocks and the pixel size, read from the archive without
    // decoding a layer (for the catalog and the Info pane).
    VXResult readOwnMetaData(const uint8_t* data, size_t size, VXMetaDataRef md) override {
        Archive archive(data, size);
        PlistHolder manifest;
        Description d;
        if (VXResult err = openManifest(archive, &manifest, &d)) return err;
        readMetaBlocks(archive, manifest.p, d, md);
        return kVXNoErr;
    }

    VXResult readOwnInfo(const uint8_t* data, size_t size, VXImageFormatImageInfo* info) override {
        Archive archive(data, size);
        PlistHolder manifest;
        Description d;
        if (VXResult err = openManifest(archive, &manifest, &d)) return err;
        info->width = d.width;
        info->height = d.height;
        info->channels = d.colorPlanes + 1;
        info->bytesPerSample = d.depth / 8;
        info->colorSpace = d.colorSpace;
        return kVXNoErr;
    }

private:
    // What the manifest says of the document as a whole.
    struct Description {
        int32_t width = 0, height = 0, depth = 16, colorSpace = kVXColorSpaceRGB, colorPlanes = 3;
    };

    static VXResult openManifest(Archive& archive, PlistHolder* manifest, Description* d) {
        if (!archive.ok())
            return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "not a readable archive");
        std::vector<uint8_t> manifestBytes;
        if (!archive.entry("manifest.plist", &manifestBytes, 16u << 20))
            return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "no manifest");
        // Checked before libplist sees it: a manifest nested a million deep
        // would exhaust the stack in the library's own recursion.
        if (const char* why = nullptr;
            !VXPropertyListXMLIsReadable(manifestBytes.data(), manifestBytes.size(), &why))
            return logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                                 (std::string("unreadable manifest: ") + why).c_str());
        plist_from_xml(reinterpret_cast<const char*>(manifestBytes.data()), uint32_t(manifestBytes.size()),
                       &manifest->p);
        if (!manifest->p || plist_get_node_type(manifest->p) != PLIST_DICT)
            return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "unreadable manifest");
        const int64_t version = dictInt(manifest->p, "version", 0);
        if (version < 1) return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "no format version");
        if (version > int64_t(kFormatVersion))
            return logCodecError(kVXErrFormatUnknown, "Layered Photo", "a newer format version");
        const int64_t width = dictInt(manifest->p, "width", 0), height = dictInt(manifest->p, "height", 0);
        const int64_t depth = dictInt(manifest->p, "depth", 16),
                      cs = dictInt(manifest->p, "colorSpace", kVXColorSpaceRGB);
        if (width <= 0 || height <= 0 || (depth != 8 && depth != 16) || cs < kVXColorSpaceGray ||
            cs > kVXColorSpaceLab)
            return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "bad document description");
        if (VXResult err = VXImageCheckDimensions(width, height, int32_t(depth), 4))
            return logCodecError(err, "Layered Photo", "too large");
        d->width = int32_t(width);
        d->height = int32_t(height);
        d->depth = int32_t(depth);
        d->colorSpace = int32_t(cs);
        d->colorPlanes = cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3;
        return kVXNoErr;
    }

    static void readMetaBlocks(Archive& archive, plist_t manifest, const Description& d, VXMetaDataRef md) {
        std::vector<uint8_t> bytes;
        if (archive.entry("metadata/exif", &bytes, 64u << 20)) VXMetaDataSetExif(md, bytes);
        if (archive.entry("metadata/iptc", &bytes, 64u << 20)) VXMetaDataSetIPTC(md, bytes);
        if (archive.entry("metadata/xmp", &bytes, 64u << 20))
            VXMetaDataSetRawXMP(md, std::string(bytes.begin(), bytes.end()));
        deriveNamedValues(md);
        if (const int64_t o = dictInt(manifest, "orientation", 0); o >= 1 && o <= 8)
            VXMetaDataSetOrientation(md, int32_t(o));
        VXMetaDataSetDimensions(md, d.width, d.height);
    }

public:
    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        Archive archive(data, size);
        PlistHolder manifest;
        Description d;
        if (VXResult err = openManifest(archive, &manifest, &d)) return err;
        VXDocOwner doc(VXDocCreateWithParams(
            VXRect{0, 0, d.width, d.height}, d.colorSpace, d.depth, d.colorPlanes + 1,
            int32_t(dictInt(manifest.p, "densityUnit", kVXDensityUnitInch)),
            dictReal(manifest.p, "densityX", 72), dictReal(manifest.p, "densityY", 72)));
        if (!doc) return kVXErrNoMemory; // the create call logged why
        VXDocSetOriginalDepth(doc, d.depth);
        VXDocSetOptions(doc, int32_t(dictInt(manifest.p, "options", 0)));
        std::vector<uint8_t> bytes;
        if (!dictString(manifest.p, "profile").empty() &&
            archive.entry(dictString(manifest.p, "profile"), &bytes, 64u << 20)) {
            VXColorProfileOwner profile(profileFromICC(bytes.data(), bytes.size()));
            VXDocSetColorProfile(doc, profile);
        }
        readMetaBlocks(archive, manifest.p, d, VXDocGetMetaData(doc));
        const int32_t cs = d.colorSpace, depth = d.depth;

        plist_t layers = plist_dict_get_item(manifest.p, "layers");
        const uint32_t count =
            layers && plist_get_node_type(layers) == PLIST_ARRAY ? plist_array_get_size(layers) : 0;
        if (count > 10000) return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "too many layers");
        for (uint32_t i = 0; i < count && !options.compositeOnly; ++i) {
            plist_t l = plist_array_get_item(layers, i);
            VXRect bounds;
            if (plist_get_node_type(l) != PLIST_DICT || !readRect(l, "bounds", &bounds))
                return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "bad layer");
            VXLayerOwner layer(VXLayerCreateWithParams(dictString(l, "name").c_str(), int32_t(cs),
                                                       int32_t(depth), bounds, 1, 0));
            if (!layer) return kVXErrNoMemory; // the create call logged why
            if (VXResult err = VXDocAddLayer(doc, layer, -1, 0)) return err;
            const std::string imageName = dictString(l, "image");
            if (!imageName.empty()) {
                VXImageOwner image;
                if (VXResult err = readImage(archive, imageName, bounds.width, bounds.height, d.colorPlanes,
                                             image.out()))
                    return err;
                const VXRect ib = VXImageGetBounds(image);
                if (ib.width != bounds.width || ib.height != bounds.height ||
                    VXImageGetColorSpaceType(image) != cs)
                    return logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                                         "a layer image does not match its layer");
                VXImageAdjustBounds(image, bounds);
                VXLayerSetImage(layer, image);
            }
            VXLayerSetVisible(layer, dictInt(l, "visible", 1) != 0);
            VXLayerSetBlend(layer, int32_t(dictInt(l, "blend", kVXBlendNormal)));
            VXLayerSetOpacity(layer, int32_t(dictInt(l, "opacity", 255)));
            VXLayerSetClipping(layer, dictInt(l, "clipping", 0) != 0);
            if (const int64_t fill = dictInt(l, "fillColor", -1); fill >= 0 && fill <= 0xffffffffLL)
                VXLayerSetFillColor(layer, true, uint32_t(fill));
            if (plist_t li = plist_dict_get_item(l, "linearInfo")) {
                VXLinearImageInfoOwner info(readLinearInfo(li));
                VXLayerSetLinearImageInfo(layer, info.get());
            }
            if (plist_dict_get_item(l, "settings"))
                readStackSettings(archive, dictString(l, "settings"), layer);
            if (plist_t m = plist_dict_get_item(l, "mask"); m && plist_get_node_type(m) == PLIST_DICT) {
                VXImageOwner maskImage;
                const std::string maskName = dictString(m, "image");
                VXRect maskBounds;
                if (!readRect(m, "bounds", &maskBounds))
                    return logCodecError(kVXErrFormatCorrupt, "Layered Photo", "bad mask");
                if (!maskName.empty()) {
                    if (VXResult err = readImage(archive, maskName, maskBounds.width, maskBounds.height, 1,
                                                 maskImage.out()))
                        return err;
                    if (VXImageGetNumPlanes(maskImage) != 1 ||
                        VXImageGetWidth(maskImage) != maskBounds.width ||
                        VXImageGetHeight(maskImage) != maskBounds.height)
                        return logCodecError(kVXErrFormatCorrupt, "Layered Photo",
                                             "a mask image does not match its mask");
                    VXImageAdjustBounds(maskImage, maskBounds);
                }
                VXLayerCreateLayerMask2(layer, maskImage);
                maskImage.reset();
                VXMaskRef mask = VXLayerGetLayerMask(layer);
                if (!maskName.size()) VXMaskSetBounds(mask, maskBounds);
                VXMaskSetEnabled(mask, dictInt(m, "enabled", 1) != 0);
                VXMaskSetDefaultColor(mask, int32_t(dictInt(m, "defaultColor", 0)));
                VXMaskSetTrimask(mask, dictInt(m, "trimask", 0) != 0);
            }
        }
        const std::string compositeName = dictString(manifest.p, "composite");
        if (!compositeName.empty() &&
            (options.compositeOnly || options.alwaysLoadComposite || VXDocGetLayerCount(doc) == 0)) {
            VXImageOwner composite;
            if (VXResult err = readImage(archive, compositeName, d.width, d.height, d.colorPlanes,
                                         composite.out(), true))
                return err;
            VXDocSetCompositeImage(doc, composite);
            if (VXDocGetLayerCount(doc) == 0) {
                VXLayerRef layer = VXDocAddLayerParams(doc, "Background", VXImageGetBounds(composite), 1,
                                                       VXImageGetTransparency(composite), kVXBlendNormal, -1);
                VXLayerSetImage(layer, composite);
            }
        }
        const int64_t target = dictInt(manifest.p, "targetLayer", -1);
        if (target >= 0 && target < VXDocGetLayerCount(doc))
            VXDocSetTargetLayer(doc, VXDocGetLayerAtIndex(doc, int32_t(target)));
        *outDoc = doc.release();
        return kVXNoErr;
    }

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        EntryStore store(path, options.heldEntryBytes);
        VXZipArchive zip;
        if (!zip.openArchive(path, true)) return kVXErrFileWrite; // the archive logged why
        if (VXResult err = writeEntries(zip, store, doc, options)) return err;
        // The entries are written into the archive here, before the scratch
        // files go.
        return zip.closeArchive();
    }

    // The archive built in memory (proxies): no file on the way.
    VXResult writeToMemory(int32_t, VXDocRef doc, const VXImageFormatOptions& options,
                           std::vector<uint8_t>* outBytes) override {
        outBytes->clear();
        EntryStore store(std::string(), 0);
        VXZipArchive zip;
        if (!zip.openArchiveInMemory()) return kVXErrFileWrite; // the archive logged why
        if (VXResult err = writeEntries(zip, store, doc, options)) return err;
        return zip.closeArchiveToMemory(outBytes);
    }

private:
    // Every entry, the manifest last; the archive is given up on a failure.
    static VXResult writeEntries(VXZipArchive& zip, EntryStore& store, VXDocRef doc,
                                 const VXImageFormatOptions& options) {
        const int32_t depth = VXDocGetOptions(doc) == kVXDocOptionSave8Bit ? 8 : VXDocGetDepth(doc);
        PlistHolder manifest;
        manifest.p = plist_new_dict();
        VXResult err = writeParts(zip, store, doc, depth, options.threads, manifest.p);
        if (!err) {
            char* xml = nullptr;
            uint32_t length = 0;
            plist_to_xml(manifest.p, &xml, &length);
            err = xml ? addBytes(zip, "manifest.plist", xml, length, false) : VX_LOG_EVENT(kVXErrNoMemory);
            if (xml) plist_to_xml_free(xml);
        }
        if (err) zip.discardArchive();
        return err;
    }

    static VXResult writeParts(VXZipArchive& zip, EntryStore& store, VXDocRef doc, int32_t depth,
                               int32_t threads, plist_t manifest) {
        if (VXResult err = addBytes(zip, "mimetype", kMimeType, sizeof kMimeType - 1, true)) return err;
        const VXRect db = VXDocGetBounds(doc);
        setInt(manifest, "version", int64_t(kFormatVersion));
        setInt(manifest, "width", db.width);
        setInt(manifest, "height", db.height);
        setInt(manifest, "depth", depth);
        setInt(manifest, "colorSpace", VXDocGetColorSpaceType(doc));
        setInt(manifest, "densityUnit", VXDocGetDensityUnit(doc));
        plist_dict_set_item(manifest, "densityX", plist_new_real(VXDocGetDensityX(doc)));
        plist_dict_set_item(manifest, "densityY", plist_new_real(VXDocGetDensityY(doc)));
        setInt(manifest, "options", VXDocGetOptions(doc));
        setInt(manifest, "targetLayer", VXDocGetIndexOfLayer(doc, VXDocGetTargetLayer(doc)));
        if (VXColorProfileRef profile = VXDocGetColorProfile(doc); VXColorProfileIsValid(profile)) {
            size_t size = 0;
            const uint8_t* icc = VXColorProfileGetICCData(profile, &size);
            if (VXResult err = addBytes(zip, "profile.icc", icc, size, false)) return err;
            plist_dict_set_item(manifest, "profile", plist_new_string("profile.icc"));
        }
        if (VXMetaDataRef md = VXDocGetMetaData(doc)) {
            const std::vector<uint8_t> exif = exifBlockForWriting(md, db.width, db.height);
            if (!exif.empty())
                if (VXResult err = addBytes(zip, "metadata/exif", exif.data(), exif.size(), false))
                    return err;
            const std::vector<uint8_t>& iptc = VXMetaDataGetIPTC(md);
            if (!iptc.empty())
                if (VXResult err = addBytes(zip, "metadata/iptc", iptc.data(), iptc.size(), false))
                    return err;
            const std::string xmp = xmpPacketForWriting(md, db.width, db.height);
            if (!xmp.empty())
                if (VXResult err = addBytes(zip, "metadata/xmp", xmp.data(), xmp.size(), false)) return err;
            setInt(manifest, "orientation", VXMetaDataGetOrientation(md));
        }
        plist_t layers = plist_new_array();
        plist_dict_set_item(manifest, "layers", layers);
        int index = 0;
        for (VXLayerRef layer : VXDocGetLayers(doc)) {
            plist_t l = plist_new_dict();
            plist_array_append_item(layers, l);
            plist_dict_set_item(l, "name", plist_new_string(VXLayerGetName(layer).c_str()));
            VXImageRef image = VXLayerGetImage(layer);
            const VXRect bounds = image ? VXImageGetBounds(image) : VXLayerGetBounds(layer);
            plist_dict_set_item(l, "bounds", rectNode(bounds));
            plist_dict_set_item(l, "visible", plist_new_bool(VXLayerGetVisible(layer)));
            setInt(l, "blend", VXLayerGetBlend(layer));
            setInt(l, "opacity", VXLayerGetOpacity(layer));
            plist_dict_set_item(l, "clipping", plist_new_bool(VXLayerGetClipping(layer)));
            if (uint32_t fill = 0; VXLayerGetFillColor(layer, &fill)) setInt(l, "fillColor", fill);
            if (VXLinearImageInfoRef info = VXLayerGetLinearImageInfo(layer))
                plist_dict_set_item(l, "linearInfo", linearInfoNode(info));
            const std::string base = "layers/" + std::to_string(index++);
            if (const std::vector<uint8_t>& settings = VXLayerGetStackSettings(layer); !settings.empty()) {
                if (VXResult err = addBytes(zip, base + "-settings", settings.data(), settings.size(), false))
                    return err;
                plist_dict_set_item(l, "settings", plist_new_string((base + "-settings").c_str()));
            }
            if (image) {
                if (VXImageGetColorSpaceType(image) != VXDocGetColorSpaceType(doc))
                    return logCodecError(kVXErrUnsupportedMode, "Layered Photo",
                                         "a layer of another colour space");
                if (VXResult err = addImage(zip, store, base + ".tif", image, depth, threads)) return err;
                plist_dict_set_item(l, "image", plist_new_string((base + ".tif").c_str()));
            }
            if (VXMaskRef mask = VXLayerGetLayerMask(layer)) {
                plist_t m = plist_new_dict();
                plist_dict_set_item(l, "mask", m);
                VXImageRef maskImage = VXMaskGetImage(mask);
                plist_dict_set_item(
                    m, "bounds", rectNode(maskImage ? VXImageGetBounds(maskImage) : VXMaskGetBounds(mask)));
                plist_dict_set_item(m, "enabled", plist_new_bool(VXMaskGetEnabled(mask)));
                plist_dict_set_item(m, "trimask", plist_new_bool(VXMaskGetTrimask(mask)));
                setInt(m, "defaultColor", VXMaskGetDefaultColor(mask));
                if (maskImage) {
                    if (VXResult err = addImage(zip, store, base + "-mask.tif", maskImage, depth, threads))
                        return err;
                    plist_dict_set_item(m, "image", plist_new_string((base + "-mask.tif").c_str()));
                }
            }
        }
        if (VXDocGetLayerCount(doc) > 0 || VXDocGetCompositeImage(doc)) {
            VXImageOwner composite;
            if (VXResult err = flatImage(doc, composite.out())) return err;
            if (VXResult err = addImage(zip, store, "composite.tif", composite, depth, threads)) return err;
            plist_dict_set_item(manifest, "composite", plist_new_string("composite.tif"));
        }
        return kVXNoErr;
    }
};

} // namespace

std::unique_ptr<Codec> makeVXPhotoCodec() {
    return std::make_unique<VXPhotoCodec>();
}

} // namespace vxformats
