#pragma once
// Generated photos for the find-similar tests and benchmark: scenes drawn
// with OpenCV (shapes, lines and text over a textured ground), each written
// through our JPEG writer with its variants (an exact copy, a renamed copy,
// recompressed, scaled, slightly turned, shifted, brightened), photos that
// share a scene's motifs in another layout, and EXIF capture dates, pixel
// sizes and GPS positions written with Exiv2.
//
// Header-only; a program including it links OpenCV's core and imgproc, the
// image formats, the document and imaging layers, and exiv2.

#include <exiv2/exiv2.hpp>

#include <QFile>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace scalora_test {

// The motifs of a scene: what is drawn, where and in which colour.
struct SimilarMotif {
    int kind;     // 0 circle, 1 rectangle, 2 triangle, 3 text
    cv::Point at; // in a 1024 x 768 frame
    int size;
    cv::Scalar colour;
};

inline std::vector<SimilarMotif> similarMotifs(uint64_t seed, int count = 14) {
    cv::RNG rng(seed);
    std::vector<SimilarMotif> motifs;
    for (int i = 0; i < count; ++i)
        motifs.push_back({rng.uniform(0, 4),
                          {rng.uniform(60, 964), rng.uniform(60, 708)},
                          rng.uniform(40, 140),
                          cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256))});
    return motifs;
}

// Draws the motifs over a ground of the seed (BGR, 1024 x 768).
inline cv::Mat drawSimilarScene(const std::vector<SimilarMotif>& motifs, uint64_t groundSeed) {
    cv::Mat scene(768, 1024, CV_8UC3);
    cv::RNG rng(groundSeed);
    const cv::Scalar a(rng.uniform(0, 200), rng.uniform(0, 200), rng.uniform(0, 200));
    for (int y = 0; y < scene.rows; ++y)
        for (int x = 0; x < scene.cols; ++x) {
            cv::Vec3b& px = scene.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                px[c] = cv::saturate_cast<uint8_t>(a[c] +
                                                   40 * std::sin((x + 3 * c) * 0.02) * std::cos(y * 0.015));
        }
    for (const SimilarMotif& m : motifs) {
        switch (m.kind) {
        case 0:
            cv::circle(scene, m.at, m.size / 2, m.colour, cv::FILLED);
            cv::circle(scene, m.at, m.size / 4, cv::Scalar(255, 255, 255) - m.colour, 6);
            break;
        case 1:
            cv::rectangle(scene, m.at, m.at + cv::Point(m.size, m.size * 2 / 3), m.colour, cv::FILLED);
            cv::line(scene, m.at, m.at + cv::Point(m.size, m.size * 2 / 3), cv::Scalar(0, 0, 0), 5);
            break;
        case 2: {
            std::vector<cv::Point> t{m.at, m.at + cv::Point(m.size, m.size / 3),
                                     m.at + cv::Point(m.size / 4, m.size)};
            cv::fillConvexPoly(scene, t, m.colour);
            break;
        }
        default:
            cv::putText(scene, "XK7", m.at, cv::FONT_HERSHEY_DUPLEX, m.size / 40.0, m.colour, 4);
            break;
        }
    }
    return scene;
}

// A scene as it would be taken again: turned by `degrees`, shifted by
// (dx, dy) pixels and brightened by `light`, at the same size.
inline cv::Mat transformScene(const cv::Mat& scene, double degrees, int dx, int dy, int light) {
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(scene.cols / 2.0f, scene.rows / 2.0f), degrees, 1.0);
    m.at<double>(0, 2) += dx;
    m.at<double>(1, 2) += dy;
    cv::Mat out;
    cv::warpAffine(scene, out, m, scene.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    if (light) out.convertTo(out, -1, 1.0, light);
    return out;
}

inline cv::Mat scaleScene(const cv::Mat& scene, double factor) {
    cv::Mat out;
    cv::resize(scene, out, cv::Size(), factor, factor, cv::INTER_AREA);
    return out;
}

// Writes a BGR matrix as a JPEG through our writer (sRGB, the quality).
inline bool writeSimilarJpeg(const QString& path, const cv::Mat& bgr, int quality = 90) {
    const int w = bgr.cols, h = bgr.rows;
    VXImageRef raw = nullptr;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &raw))
        return false;
    VXImageOwner image(raw);
    auto* p = static_cast<uint8_t*>(VXImageLockBuffer(raw));
    const size_t rowBytes = VXImageGetRowBytes(raw);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec3b& s = bgr.at<cv::Vec3b>(y, x);
            uint8_t* d = p + size_t(y) * rowBytes + size_t(x) * 3;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    VXImageUnlockBuffer(raw);
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, raw);
    VXDocSetCompositeImage(doc.get(), raw);
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), quality);
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, options.get(),
                                doc.get(), nullptr) == kVXNoErr;
}

// EXIF of a generated photo: its pixel size, a capture date ("2026:06:01
// 10:00:00"; empty: none) and a position (degrees, minutes, tenths of
// seconds; `hasGps` false: none).
struct SimilarExif {
    int width = 0;
    int height = 0;
    std::string date;
    bool hasGps = false;
    int latDeg = 0, latMin = 0, latTenths = 0;
    char latRef = 'N';
    int lonDeg = 0, lonMin = 0, lonTenths = 0;
    char lonRef = 'E';
};

inline bool writeSimilarExif(const QString& path, const SimilarExif& e) {
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.PixelXDimension"] = uint32_t(e.width);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(e.height);
        if (!e.date.empty()) {
            exif["Exif.Photo.DateTimeOriginal"] = e.date;
            exif["Exif.Image.DateTime"] = e.date;
        }
        if (e.hasGps) {
            exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(1, e.latRef);
            exif["Exif.GPSInfo.GPSLatitude"] = std::to_string(e.latDeg) + "/1 " + std::to_string(e.latMin) +
                                               "/1 " + std::to_string(e.latTenths) + "/10";
            exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(1, e.lonRef);
            exif["Exif.GPSInfo.GPSLongitude"] = std::to_string(e.lonDeg) + "/1 " + std::to_string(e.lonMin) +
                                                "/1 " + std::to_string(e.lonTenths) + "/10";
        }
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace scalora_test
