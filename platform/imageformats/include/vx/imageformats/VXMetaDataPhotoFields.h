#pragma once
// The descriptive fields of a photo's metadata (camera and exposure, people,
// place, IPTC texts, rating and label) as display texts, read through Exiv2
// from the EXIF, IPTC-IIM and XMP blocks a VXMetaData holds. The catalog
// keeps them per photo; rename patterns and detail views print them.
//
// Each field takes the first source that has it, XMP before IPTC-IIM before
// EXIF: XMP is what current editors write and what sidecars carry, IPTC-IIM
// what older tools wrote, EXIF what the camera wrote. Texts are UTF-8; IIM
// texts in another character set are taken byte for byte as Latin-1.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/document/VXMetaData.h"

struct VXMetaDataPhotoFields {
    // The pixel size the camera noted (EXIF or XMP PixelX/YDimension); 0
    // when the blocks do not say.
    int32_t width = 0;
    int32_t height = 0;
    // Camera and exposure, written the way the detail view shows them.
    std::string shutterSpeed;    // "1/250 s", "2 s", "2.5 s"
    std::string aperture;        // "f/5.6"
    std::string focalLength;     // "50 mm", "5.8 mm"
    std::string exposureBias;    // "+0.7 EV", "0 EV", "-1.3 EV"
    std::string iso;             // "ISO 200"
    std::string flash;           // Exiv2's description, "Fired", "No, compulsory"
    std::string exposureProgram; // "Manual", "Aperture priority", ...
    std::string meteringMode;    // "Multi-segment", "Spot", ...
    std::string whiteBalance;    // "Auto", "Manual"
    double focusDistance = -1;   // metres; below 0 when the file gives none
    std::string cameraSerialNumber;
    std::vector<std::string> artists;
    // Place: "48°51'24.0\"N 2°21'3.0\"E", "35 m" (negative below sea
    // level), "123.45°".
    std::string gps;
    std::string gpsAltitude;
    std::string gpsDirection;
    std::string userComment;
    // Rating 0..5 (-1 rejected), colour label text, like flag (0 none, 2
    // disliked, 4 liked: XMP xmpDM:good false or true).
    int32_t rating = 0;
    std::string label;
    int32_t userFlag = 0;
    // Keyword paths ("Places|France|Paris") as XMP lr:hierarchicalSubject
    // keeps them.
    std::vector<std::string> hierarchicalKeywords;
    // IPTC Core: the creator's contact and the image's content and place.
    std::string jobTitle;
    std::string contactAddress;
    std::string contactCity;
    std::string contactState;
    std::string contactPostalCode;
    std::string contactCountry;
    std::string contactPhone;
    std::string contactEmail;
    std::string contactWebsite;
    std::string headline;
    std::string subjectCode; // several codes joined with ", "
    std::string description;
    std::string descriptionWriter;
    std::string intellectualGenre;
    std::string sceneCode; // several codes joined with ", "
    std::string sublocation;
    std::string locationCity;
    std::string locationState;
    std::string locationCountry;
    std::string title;
    std::string jobIdentifier;
    std::string instructions;
    std::string creditLine;
    std::string source;
    std::string copyright;
    std::string usageTerms;
    std::string copyrightURL;
};

// Fills `fields` from the metadata's blocks; fields no block has stay empty.
// kVXErrMetadata (logged) when a block does not parse: the fields read from
// the blocks that did are still filled.
VXResult VXMetaDataGetPhotoFieldsCopy(VXMetaDataRef metaData, VXMetaDataPhotoFields* fields);
