/*
 * Builds one-layer documents in memory, saves them in a chosen image format and reads files back
 * as raw bytes. makeGradientDoc supplies the document that writePhoto saves, while writeGrayPhoto
 * builds its own. freshFolder empties the folder it names, so it has to run before anything is
 * written there, and two callers using one name share a folder.
 */
#pragma once
// Small real photos for the document-manager tests: an RGB gradient written
// with the product's own writers into SCALORA_TEST_TMP.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace docmgrtest {

inline QString tempRoot() {
    QString root = qEnvironmentVariable("SCALORA_TEST_TMP");
    // An unset variable and an empty one both fall back to the system's temporary folder.
    if (root.isEmpty()) root = QDir::tempPath();
    return root;
}

// A fresh folder under the test's temporary folder.
inline QString freshFolder(const QString& name) {
    QDir dir(tempRoot());
    dir.mkpath(name);
    QDir sub(dir.filePath(name));
    sub.removeRecursively();
    // removeRecursively deletes the folder itself along with its contents, so it is made again.
    dir.mkpath(name);
    return dir.filePath(name);
}

// A one-layer 8-bit RGB document holding a gradient; one reference for the caller.
inline VXDocRef makeGradientDoc(int32_t w, int32_t h, int32_t depth = 8) {
    const VXRect bounds{0, 0, w, h};
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
            // Scales the column to 0..255: with w = 64, x = 32 gives 32 * 255 / 63 = 129 and x =
            // 63 gives 255. The max keeps a one-pixel width from dividing by zero.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            // Wraps past 255: x = 200, y = 100 gives 300 & 0xff = 44.
            p[2] = uint8_t((x + y) & 0xff);
        }
    VXImageRef memory = nullptr, image = nullptr;
    // The samples are bytes whatever `depth` says; a 16-bit image is converted from this one
    // below.
    VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory);
    if (depth == 16)
        VXImageConvertToDepth(memory, 16, &image);
    else
        VXImageCreateCopy(memory, &image);
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, 1, 300, 300);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocSetColorProfile(doc, srgb);
    VXColorProfileRelease(srgb);
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXImageRelease(image);
    return doc;
}

// Writes a gradient photo of a type; 0 on success.
inline VXResult writePhoto(const QString& path, int32_t type, int32_t w = 64, int32_t h = 48) {
    VXDocRef doc = makeGradientDoc(w, h);
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    // The result is held until the end so that the options and the document are released on
    // failure too.
    VXResult err = VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options, doc, nullptr);
    VXImageFormatOptionsRelease(options);
    VXDocRelease(doc);
    return err;
}

// A grayscale photo (one plane); 0 on success.
inline VXResult writeGrayPhoto(const QString& path, int32_t type, int32_t w = 32, int32_t h = 24) {
    const VXRect bounds{0, 0, w, h};
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(bounds, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &image);
    VXImageFill(image, 90);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceGray, 8, 1, 1, 300, 300);
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXImageRelease(image);
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    VXResult err = VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options, doc, nullptr);
    VXImageFormatOptionsRelease(options);
    VXDocRelease(doc);
    return err;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Replaces existing content; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file type a file's bytes say it is.
inline int32_t typeOfFile(const QString& path) {
    const QByteArray head = fileBytes(path).left(64);
    return VXImageFormatGetTypeFromData(head.constData(), size_t(head.size()));
}

} // namespace docmgrtest
