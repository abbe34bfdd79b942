// libFuzzer target: the layered photo's archive and manifest. The first
// byte chooses what the rest is:
//   even  the manifest's text, put into an archive beside well-formed
//         entries (an 8 x 8 layer, its mask and the composite), so the
//         fuzzer works on the manifest's keys, nesting and layer records
//         instead of on the archive around them;
//   odd   a whole archive (the seed is a photo of two layers and a mask
//         written by the writer), for the central directory, the entries'
//         declared sizes and compression and the names.
// Each input goes through the document reader, the size reader and the
// metadata reader; every one must end in a result, with no crash, leak,
// out-of-bounds access or allocation past the fuzz build's limits.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vx/archive/VXZipArchive.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imaging/VXImage.h"

namespace {

void quiet(std::string_view, void*) {}

VXDocRef makeDoc(int32_t colorSpace, int32_t planes, bool layered) {
    VXDocRef doc = VXDocCreateWithParams({0, 0, 8, 8}, colorSpace, 8, planes, kVXDensityUnitInch, 72, 72);
    for (int i = 0; i < (layered ? 2 : 1); ++i) {
        const int32_t transparency = planes == 4 ? 1 : 0;
        VXLayerRef layer = VXDocAddLayerParams(doc, i ? "top" : "base", {i, i, 8 - i * 2, 8 - i * 2}, 1,
                                               transparency, kVXBlendNormal, -1);
        VXLayerCreateImage(layer);
        if (i == 1) VXLayerCreateLayerMask(layer);
    }
    return doc;
}

// The document's file of the type, written once at the start (the TIFF
// writer writes files only: through a scratch folder).
std::vector<uint8_t> saved(int32_t type, VXDocRef doc) {
    std::vector<uint8_t> bytes;
    VXResult err = kVXNoErr;
    if (type == kVXImageFormatVXPhoto) {
        err = VXImageFormatSaveDocToStream(type, nullptr, doc, nullptr, &bytes);
    } else {
        char folder[] = "/tmp/fuzz-layered-XXXXXX";
        const bool made = mkdtemp(folder) != nullptr;
        const std::string path = std::string(folder) + "/part.tif";
        err = made ? VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc, nullptr) : kVXErrFileWrite;
        if (FILE* f = err ? nullptr : std::fopen(path.c_str(), "rb")) {
            uint8_t buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.insert(bytes.end(), buffer, buffer + n);
            std::fclose(f);
        }
        if (made) {
            std::remove(path.c_str());
            rmdir(folder);
        }
    }
    if (err || bytes.empty()) {
        std::fprintf(stderr, "fuzz_layered_photo: a part of the seed cannot be written\n");
        std::abort();
    }
    VXDocRelease(doc);
    return bytes;
}

struct Parts {
    std::vector<uint8_t> rgb, grey, photo;
};
const Parts& parts() {
    static const Parts p = [] {
        Parts made;
        made.rgb = saved(kVXImageFormatTIFF, makeDoc(kVXColorSpaceRGB, 3, false));
        made.grey = saved(kVXImageFormatTIFF, makeDoc(kVXColorSpaceGray, 1, false));
        made.photo = saved(kVXImageFormatVXPhoto, makeDoc(kVXColorSpaceRGB, 4, true));
        return made;
    }();
    return p;
}

const char kSeedManifest[] =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>version</key><integer>1</integer>"
    "<key>width</key><integer>8</integer><key>height</key><integer>8</integer><key>depth</key>"
    "<integer>8</integer><key>colorSpace</key><integer>2</integer><key>composite</key>"
    "<string>composite.tif</string><key>orientation</key><integer>1</integer><key>layers</key><array><dict>"
    "<key>name</key><string>base</string><key>bounds</key><array><integer>0</integer><integer>0</integer>"
    "<integer>8</integer><integer>8</integer></array><key>image</key><string>layers/0.tif</string>"
    "<key>opacity</key><integer>255</integer><key>mask</key><dict><key>bounds</key><array><integer>0</"
    "integer>"
    "<integer>0</integer><integer>8</integer><integer>8</integer></array><key>image</key>"
    "<string>layers/0-mask.tif</string></dict></dict></array></dict></plist>";

std::vector<uint8_t> archiveAround(const uint8_t* manifest, size_t size) {
    const Parts& p = parts();
    VXZipArchive zip;
    std::vector<uint8_t> out;
    if (!zip.openArchiveInMemory()) return out;
    static const char kType[] = "application/x-vxphoto";
    zip.addToArchive("mimetype", kType, sizeof kType - 1, true);
    zip.addToArchive("manifest.plist", manifest, size);
    zip.addToArchive("layers/0.tif", p.rgb.data(), p.rgb.size(), true);
    zip.addToArchive("layers/0-mask.tif", p.grey.data(), p.grey.size(), true);
    zip.addToArchive("composite.tif", p.rgb.data(), p.rgb.size(), true);
    zip.closeArchiveToMemory(&out);
    return out;
}

void readAll(const std::vector<uint8_t>& bytes) {
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    VXImageFormatOptionsSetThreadCount(options, 1);
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatVXPhoto, options, &doc) ==
        kVXNoErr) {
        VXImageRef thumb = nullptr;
        if (VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
            image && VXImageFormatCreateThumbnailFromImage(image, 4, 4, &thumb) == kVXNoErr)
            VXImageRelease(thumb);
        VXDocRelease(doc);
    }
    VXImageFormatOptionsRelease(options);
    // The size and metadata readers take a path: the bytes as a file.
    static const int fd = memfd_create("fuzz-layered", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    VXImageFormatImageInfo info;
    (void)VXImageFormatGetImageInfo(path, &info);
    VXMetaDataRef md = nullptr;
    if (VXMetaDataReadFromFile(path, &md) == kVXNoErr) VXMetaDataRelease(md);
}

void writeSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace

// The seeds (one of each kind) are written into the first corpus folder
// named on the command line; libFuzzer reads it afterwards.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    VXLogOpenFile("/dev/null");
    VXLogSetSink(quiet, nullptr);
    VXImageSetMaxBytes(uint64_t(512) << 20);
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (arg[0] == '-') continue;
        std::vector<uint8_t> manifest{0};
        manifest.insert(manifest.end(), kSeedManifest, kSeedManifest + sizeof kSeedManifest - 1);
        writeSeed(std::string(arg) + "/seed-manifest", manifest);
        std::vector<uint8_t> whole{1};
        whole.insert(whole.end(), parts().photo.begin(), parts().photo.end());
        writeSeed(std::string(arg) + "/seed-archive", whole);
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0)
        readAll(archiveAround(data + 1, size - 1));
    else
        readAll(std::vector<uint8_t>(data + 1, data + size));
    return 0;
}
