#pragma once
// Real photographs for the find-similar tests and benchmark, and the copies
// a photographer's folder gathers of them: exact copies, resizes, JPEG
// re-encodes, light edits (one region retouched, blurred or brightened, a
// text stamped, the colours warmed) and small crops that keep the shape.
//
// The sources are the photographs in tests/fixtures (found through
// SCALORA_SOURCE_DIR): the four sky photos, the portrait, and the four faces
// of four_faces.jpg; realSimilarSources cuts the larger ones into quarters,
// each another picture, so there are more unrelated photos than files.
//
// Header-only; a program including it links OpenCV's core and imgproc, the
// image formats, the document and imaging layers, and exiv2 (through
// similar_photos.h).

#include <QFile>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "similar_photos.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace scalora_test {

// A fixture photo (relative to tests/fixtures) as a BGR matrix; empty when
// it cannot be read.
inline cv::Mat readFixturePhoto(const char* relative) {
    const char* root = std::getenv("SCALORA_SOURCE_DIR");
    const QString path =
        QString::fromUtf8(root ? root : ".") + "/tests/fixtures/" + QString::fromUtf8(relative);
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()))
        return {};
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    cv::Mat rgb;
    if (!image || VXImageGetDepth(image) != 8 || VXImageGetNumPlanes(image) < 3 ||
        MatFromImage(image, &rgb, 1.0, 2))
        return {};
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

struct RealSimilarSource {
    std::string name; // "chelsea_q2": the photo and its part
    cv::Mat pixels;   // BGR, about 400 pixels on the long side
};

// The unrelated pictures: the quarters of the sky photos and of the four
// faces, the portrait whole, each enlarged to about 400 pixels on its long
// side so that its copies can be made smaller.
inline std::vector<RealSimilarSource> realSimilarSources() {
    std::vector<RealSimilarSource> out;
    auto enlarge = [](const cv::Mat& part) {
        const double factor = 400.0 / std::max(part.cols, part.rows);
        cv::Mat big;
        cv::resize(part, big, cv::Size(), factor, factor, cv::INTER_CUBIC);
        return big;
    };
    const struct {
        const char* file;
        const char* name;
        bool quarters;
    } photos[] = {
        {"images/sky_chelsea.jpg", "chelsea", true}, {"images/sky_coffee.jpg", "coffee", true},
        {"images/sky_rocket.jpg", "rocket", true},   {"images/sky_astronaut.jpg", "astronaut", true},
        {"faces/four_faces.jpg", "faces", true},     {"faces/portrait_man.jpg", "portrait", false},
    };
    for (const auto& p : photos) {
        const cv::Mat whole = readFixturePhoto(p.file);
        if (whole.empty()) continue;
        if (!p.quarters) {
            out.push_back({p.name, enlarge(whole)});
            continue;
        }
        const int w = whole.cols / 2, h = whole.rows / 2;
        for (int q = 0; q < 4; ++q) {
            const cv::Rect part((q % 2) * w, (q / 2) * h, w, h);
            out.push_back({std::string(p.name) + "_q" + std::to_string(q), enlarge(whole(part).clone())});
        }
    }
    return out;
}

// One copy of a source: what was done to it, and the JPEG quality it is
// written at. `copy` copies the original's bytes.
struct RealSimilarVariant {
    enum Kind { kOriginal, kCopy, kResize, kReencode, kEdit, kCrop, kResizeReencode, kEditResize } kind;
    int amount; // resize and crop: per cent kept; edit: which edit (0 ... 6), then halved for kEditResize
    int quality = 90;
};

// The variants the benchmark makes of every source: an exact copy, resizes
// from 25 to 100 %, re-encodes from quality 50 to 95, seven edits, crops of
// a few per cent each side, resized re-encodes and edited photos halved.
inline std::vector<RealSimilarVariant> realSimilarVariants() {
    std::vector<RealSimilarVariant> v{{RealSimilarVariant::kOriginal, 100, 92},
                                      {RealSimilarVariant::kCopy, 100}};
    for (int percent : {25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100})
        v.push_back({RealSimilarVariant::kResize, percent, 90});
    for (int quality = 50; quality <= 95; quality += 5)
        v.push_back({RealSimilarVariant::kReencode, 100, quality});
    for (int edit = 0; edit < 7; ++edit)
        v.push_back({RealSimilarVariant::kEdit, edit, 88});
    for (int percent : {98, 96, 94, 92})
        v.push_back({RealSimilarVariant::kCrop, percent, 90});
    for (int percent : {30, 50, 70})
        v.push_back({RealSimilarVariant::kResizeReencode, percent, 60});
    for (int percent : {40, 60, 80})
        v.push_back({RealSimilarVariant::kResizeReencode, percent, 75});
    for (int edit : {0, 2, 3})
        v.push_back({RealSimilarVariant::kEditResize, edit, 85});
    return v;
}

inline std::string realSimilarVariantName(const RealSimilarVariant& v) {
    switch (v.kind) {
    case RealSimilarVariant::kOriginal:
        return "original";
    case RealSimilarVariant::kCopy:
        return "copy";
    case RealSimilarVariant::kResize:
        return "resize" + std::to_string(v.amount);
    case RealSimilarVariant::kReencode:
        return "q" + std::to_string(v.quality);
    case RealSimilarVariant::kEdit:
        return "edit" + std::to_string(v.amount);
    case RealSimilarVariant::kCrop:
        return "crop" + std::to_string(v.amount);
    case RealSimilarVariant::kResizeReencode:
        return "resize" + std::to_string(v.amount) + "q" + std::to_string(v.quality);
    case RealSimilarVariant::kEditResize:
        return "edit" + std::to_string(v.amount) + "half";
    }
    return "variant";
}

// The pixels of a variant of `source` (BGR). The edits, each of one region
// (a quarter of the width, 30 % of the height, placed by `seed`, the
// source's number) or light over the whole: 0 the region painted over in one
// colour, 1 the region blurred away, 2 the region brightened, 3 a line of
// text stamped, 4 the colours warmed, 5 a dark vignette, 6 a small object
// retouched out (a spot filled from beside it).
inline cv::Mat realSimilarVariantPixels(const cv::Mat& source, const RealSimilarVariant& v,
                                        uint64_t seed = 1) {
    cv::Mat out = source.clone();
    const int w = out.cols, h = out.rows;
    // Each photo is edited where its own seed says: two unrelated photos
    // never carry the same patch in the same place.
    cv::RNG rng(seed * 7919 + uint64_t(v.amount));
    const cv::Rect region(w * rng.uniform(5, 70) / 100, h * rng.uniform(5, 65) / 100, w * 25 / 100,
                          h * 30 / 100);
    const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
    const cv::Point textAt(w * rng.uniform(2, 30) / 100, h * rng.uniform(55, 95) / 100);
    switch (v.kind) {
    case RealSimilarVariant::kResize:
    case RealSimilarVariant::kResizeReencode:
        if (v.amount != 100)
            cv::resize(
                source, out,
                cv::Size(std::max(1, (w * v.amount + 50) / 100), std::max(1, (h * v.amount + 50) / 100)), 0,
                0, cv::INTER_AREA);
        break;
    case RealSimilarVariant::kCrop: {
        const int cw = (w * v.amount + 50) / 100, ch = (h * v.amount + 50) / 100;
        out = source(cv::Rect((w - cw) / 2, (h - ch) / 2, cw, ch)).clone();
        break;
    }
    case RealSimilarVariant::kEdit:
    case RealSimilarVariant::kEditResize: {
        switch (v.amount) {
        case 0:
            out(region).setTo(colour);
            break;
        case 1:
            cv::GaussianBlur(out(region), out(region), cv::Size(0, 0), 9);
            break;
        case 2:
            out(region).convertTo(out(region), -1, 1.0, 60);
            break;
        case 3:
            cv::putText(out, "Copyright 2026", textAt, cv::FONT_HERSHEY_DUPLEX, w / 600.0,
                        cv::Scalar(255, 255, 255), std::max(1, w / 250));
            break;
        case 4: {
            std::vector<cv::Mat> planes;
            cv::split(out, planes);
            planes[0].convertTo(planes[0], -1, 0.9, 0);
            planes[2].convertTo(planes[2], -1, 1.0, 18);
            cv::merge(planes, out);
            break;
        }
        case 5:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double dx = (x - w / 2.0) / w, dy = (y - h / 2.0) / h;
                    const double k = 1.0 - 0.9 * (dx * dx + dy * dy);
                    cv::Vec3b& px = out.at<cv::Vec3b>(y, x);
                    for (int c = 0; c < 3; ++c)
                        px[c] = cv::saturate_cast<uint8_t>(px[c] * k);
                }
            break;
        default: {
            const cv::Rect spot(w * rng.uniform(5, 70) / 100, h * rng.uniform(5, 80) / 100, w / 8, h / 8);
            const cv::Rect beside(spot.x + spot.width, spot.y, spot.width, spot.height);
            source(beside).copyTo(out(spot));
            break;
        }
        }
        if (v.kind == RealSimilarVariant::kEditResize)
            cv::resize(out.clone(), out, cv::Size((w + 1) / 2, (h + 1) / 2), 0, 0, cv::INTER_AREA);
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace scalora_test
