/*
 * Fills a record of save options from stored settings, from names and texts, or from a path's
 * extension, and manages its reference to a colour profile. Later profile changes go through
 * setColorProfile, while the copy constructor and destructor retain and release directly. Setting
 * a standard profile, the type by path or the resolution leaves the old value in place when the
 * input can't be used, so what was set before still counts.
 */
#include "sxconduitfileoptions.h"

#include "SXDocEditOptionsPlist.h"

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

SXConduitFileOptions::SXConduitFileOptions(const SXConduitFileOptions& other)
    : mBitDepth(other.mBitDepth), mFileType(other.mFileType), mResolutionUnits(other.mResolutionUnits),
      mResolution(other.mResolution),
      mColorProfile(other.mColorProfile ? VXColorProfileRetain(other.mColorProfile) : nullptr),
      mSmartPhoto(other.mSmartPhoto) {}

SXConduitFileOptions& SXConduitFileOptions::operator=(const SXConduitFileOptions& other) {
    if (this == &other) return *this;
    mBitDepth = other.mBitDepth;
    mFileType = other.mFileType;
    mResolutionUnits = other.mResolutionUnits;
    mResolution = other.mResolution;
    setColorProfile(other.mColorProfile);
    mSmartPhoto = other.mSmartPhoto;
    return *this;
}

SXConduitFileOptions::~SXConduitFileOptions() {
    if (mColorProfile) VXColorProfileRelease(mColorProfile);
}

void SXConduitFileOptions::setColorProfile(VXColorProfileRef profile) {
    // Retaining the new profile before releasing the old keeps it alive when both are the same
    // object and this record holds the last reference.
    if (profile) VXColorProfileRetain(profile);
    if (mColorProfile) VXColorProfileRelease(mColorProfile);
    mColorProfile = profile;
}

void SXConduitFileOptions::setStandardProfile(uint32_t code) {
    VXColorProfileOwner profile;
    if (VXResult err = VXColorProfileCreateStandard(code, profile.out())) {
        VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    setColorProfile(profile);
}

VXResult SXConduitFileOptions::fromDocEditOptions() {
    // Keys that are missing keep the values these options hold.
    SXDocEditOptionsRecord record;
    record.bitDepth = mBitDepth;
    record.fileFormat = mFileType;
    record.resolution = int32_t(mResolution);
    record.resolutionUnit = mResolutionUnits;
    if (record.readXMLData(SXSettings::sharedInstance()->docEditOptionsData())) {
        mBitDepth = record.bitDepth;
        mFileType = record.fileFormat;
        mResolution = double(record.resolution);
        mResolutionUnits = record.resolutionUnit;
    }
    const QString name = record.colorProfile;
    mSmartPhoto = 0;
    // The result speaks only for the profile named in the settings. With no name it stays
    // kVXErrNotSupported, yet the other options are filled and sRGB is requested below, so an
    // error code doesn't mean the record was left untouched.
    VXResult result = kVXErrNotSupported;
    VXColorProfileOwner profile;
    if (!name.isEmpty()) {
        result = VXColorProfileCreateWithName(name.toUtf8().constData(), profile.out());
        VXLogEvent(result, __FILE__, __LINE__);
    }
    if (profile) {
        setColorProfile(profile);
    } else {
        setStandardProfile(kVXColorProfileSRGB);
    }
    return result;
}

void SXConduitFileOptions::fromLightroomSettings() {
    SXSettings* s = SXSettings::sharedInstance();
    mBitDepth = s->lightroomBitDepth();
    mResolution = double(s->lightroomResolution());
    mResolutionUnits = s->lightroomResolutionUnits();
    switch (s->lightroomColorspace()) {
    case 1:
        setStandardProfile(kVXColorProfileAdobeRGB);
        break;
    case 2:
        setStandardProfile(kVXColorProfileProPhoto);
        break;
    default:
        setStandardProfile(kVXColorProfileSRGB);
        break;
    }
    // Maps the setting's own numbering to mFileType: 3 becomes 2 (JPEG), 1 becomes 0 (keep the
    // original format). 0 and 4 both give PSD, and 4 also marks a smart photo. An unlisted number
    // keeps the type held.
    switch (s->lightroomFileType()) {
    case 0:
        mFileType = 4;
        break;
    case 1:
        mFileType = 0;
        break;
    case 2:
        mFileType = 3;
        break;
    case 3:
        mFileType = 2;
        break;
    case 4:
        mFileType = 4;
        mSmartPhoto = 1;
        break;
    case 5:
        mFileType = 9;
        break;
    default:
        break;
    }
}

void SXConduitFileOptions::setFileTypeFromPath(const VXQtPath& path) {
    // Lower-casing first lets "SHOT.JPEG" match and give 2. SXConduitWriteDoc sets the type to 0
    // beforehand so that it can tell an unlisted extension from a match.
    const QString ext = path.extension().toLower();
    if (ext == QLatin1String("psd"))
        mFileType = 4;
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        mFileType = 2;
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        mFileType = 3;
    else if (ext == QLatin1String("png"))
        mFileType = 8;
    else if (ext == QLatin1String("dng"))
        mFileType = 9;
}

void SXConduitFileOptions::setFileTypeFromName(const QString& name) {
    // Cleared first so a smart photo chosen earlier doesn't survive a change to, say, TIFF.
    mSmartPhoto = 0;
    if (name == QLatin1String("JPEG"))
        mFileType = 2;
    else if (name == QLatin1String("TIFF"))
        mFileType = 3;
    else if (name == QLatin1String("DNG"))
        mFileType = 9;
    else {
        mFileType = 4;
        if (name == QLatin1String("SMART_PHOTO_PSD")) mSmartPhoto = 1;
    }
}

void SXConduitFileOptions::setColorSpaceFromName(const QString& name) {
    if (name == QLatin1String("AdobeRGB"))
        setStandardProfile(kVXColorProfileAdobeRGB);
    else if (name == QLatin1String("ProPhotoRGB"))
        setStandardProfile(kVXColorProfileProPhoto);
    else
        setStandardProfile(kVXColorProfileSRGB);
}

void SXConduitFileOptions::setResolutionFromText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A peer's text: only a finite, positive resolution replaces the one held.
    if (ok && value > 0.0 && value < 1.0e6) mResolution = value;
}

void SXConduitFileOptions::setUnitsFromText(const QString& text) {
    // The match is exact and case-sensitive. Only the unit changes; the number in mResolution
    // isn't converted.
    mResolutionUnits = text == QLatin1String("cm") ? 2 : 1;
}
