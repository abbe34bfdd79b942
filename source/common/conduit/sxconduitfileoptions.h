#pragma once
// The file options of a conduit session: how the plug-in wizard saves the
// results a catalog application asked for (file type, colour profile, bit
// depth, resolution and its units, smart photo). A plain copyable record;
// each copy holds its own reference to the colour profile.

#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"

class SXConduitFileOptions {
public:
    SXConduitFileOptions() = default;
    SXConduitFileOptions(const SXConduitFileOptions& other);
    SXConduitFileOptions& operator=(const SXConduitFileOptions& other);
    ~SXConduitFileOptions();

    // From the settings' document edit options: bit depth, file type,
    // resolution and units, the named colour profile (sRGB when none is
    // named or the name is unknown); never a smart photo. 1025 when no
    // name was given, else the profile look-up's code.
    VXResult fromDocEditOptions();
    // From the settings' catalog-application keys.
    void fromLightroomSettings();
    // By the path's extension: PSD 4, JPEG 2, TIFF 3, PNG 8, DNG 9; other
    // paths leave the type as it is.
    void setFileTypeFromPath(const VXQtPath& path);
    // "JPEG" 2, "TIFF" 3, "SMART_PHOTO_PSD" 4 (smart), "DNG" 9, else 4.
    void setFileTypeFromName(const QString& name);
    // "AdobeRGB", "ProPhotoRGB", anything else sRGB.
    void setColorSpaceFromName(const QString& name);
    void setResolutionFromText(const QString& text);
    // "cm" 2, anything else 1.
    void setUnitsFromText(const QString& text);
    void setColorProfile(VXColorProfileRef profile);                 // retained
    VXColorProfileRef colorProfile() const { return mColorProfile; } // not retained

    int32_t mBitDepth = 16;
    int32_t mFileType = 0;        // 0 keep the original format, 2 JPEG, 3 TIFF, 4 PSD, 8 PNG, 9 DNG
    int32_t mResolutionUnits = 1; // 1 inches, 2 centimetres
    double mResolution = 300.0;
    VXColorProfileRef mColorProfile = nullptr;
    uint8_t mSmartPhoto = 0;

private:
    void setStandardProfile(uint32_t code);
};
