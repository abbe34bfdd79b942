#pragma once
// The document edit options as they are stored: an XML property list of one
// dictionary with seven keys ("action", "bit_depth", "resolution",
// "resolution_unit", "file_format", "smart", "color_profile"). This is the
// one place that reads and writes that dictionary: the edit options
// (SXDocEditOptions), the settings' default for "DocEditOptions" and the
// catalog application's file options all go through it.
//
// A small library of its own (sx_doceditoptions) because the settings,
// which the document manager builds on, need it too.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "vx/corefoundation/CFDictionary.h"

struct SXDocEditOptionsRecord {
    int32_t action = 0;
    int32_t bitDepth = 16;
    int32_t resolution = 300;
    int32_t resolutionUnit = 1; // 1 per inch, 2 per centimetre
    int32_t fileFormat = 4;     // 2 JPEG, 3 TIFF, 4 PSD, 0 no file
    bool smart = false;
    QString colorProfile; // display name; empty keeps the photo's profile

    // The seven keys as a new dictionary (the caller releases it).
    CFDictionaryRef createDictionary() const;
    // Reads the keys that are present with the right type; the others keep
    // their values.
    void readDictionary(CFDictionaryRef dict);
    QByteArray xmlData() const;
    // True and the fields read when the bytes are a property-list
    // dictionary; false and nothing changed otherwise.
    bool readXMLData(const QByteArray& data);
};
