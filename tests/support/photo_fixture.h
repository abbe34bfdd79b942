#pragma once
// The metadata tests' fixture script: copies one of the small images of
// tests/fixtures/images and writes EXIF, IPTC-IIM and XMP values into the
// copy with Exiv2, the way cameras and photo editors write them. Values are
// Exiv2's text form ("1/250" for a rational, "lang=x-default Title" for a
// language alternative); a repeatable key given twice gets two entries.
// A test linking this links exiv2 (pkg-config module "exiv2").

#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace scalora_test {

using PhotoTags = std::vector<std::pair<std::string, std::string>>;

// The fixture image of a kind: "jpg" (cat.jpg), "tif" (cat16.tif), "dng"
// (the TIFF with the DNG version tags) and "nef" (the TIFF with a raw
// camera's make, standing for a raw file: Exiv2 and the catalog read both
// by their TIFF structure).
inline QString photoFixtureSource(const QString& kind) {
    const QString dir = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    return kind == "jpg" ? dir + "cat.jpg" : dir + "cat16.tif";
}

inline std::string writePhotoTags(const QString& target, const PhotoTags& tags);

// Writes `target` as a copy of the kind's fixture with `tags`; an empty
// text on success, else what went wrong.
inline std::string writePhotoFixture(const QString& kind, const QString& target, PhotoTags tags) {
    QFile::remove(target);
    if (!QFile::copy(photoFixtureSource(kind), target)) return "cannot copy the fixture image";
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    if (kind == "dng") {
        tags.insert(tags.begin(), {"Exif.Image.DNGVersion", "1 4 0 0"});
        tags.insert(tags.begin(), {"Exif.Image.DNGBackwardVersion", "1 1 0 0"});
    }
    if (kind == "nef") tags.insert(tags.begin(), {"Exif.Image.Make", "NIKON CORPORATION"});
    return writePhotoTags(target, tags);
}

// Writes `tags` into an image file of the test's own making (JPEG, TIFF);
// an empty text on success, else what went wrong.
inline std::string writePhotoTags(const QString& target, const PhotoTags& tags) {
    try {
        Exiv2::XmpParser::initialize();
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(target).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::IptcData iptc = image->iptcData();
        Exiv2::XmpData xmp = image->xmpData();
        for (const auto& [key, value] : tags) {
            if (key.rfind("Exif.", 0) == 0) {
                exif[key] = value;
            } else if (key.rfind("Iptc.", 0) == 0) {
                // IIM datasets repeat: each value is an entry of its own.
                Exiv2::IptcKey k(key);
                auto v = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(k.tag(), k.record()));
                v->read(value);
                iptc.add(k, v.get());
            } else if (key.rfind("Xmp.", 0) == 0) {
                xmp[key] = value;
            } else {
                return "unknown key " + key;
            }
        }
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setXmpData(xmp);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        return std::string("Exiv2: ") + e.what();
    }
    return {};
}

} // namespace scalora_test
