/*
 * Copies the metadata settings of an export preset and converts them to and from JSON. The copy,
 * the reader and the writer all walk one table of keep flags, so a flag added there is handled by
 * all three, while a setting outside it must be added to each by hand.
 */
#include "sxexportmetadata.h"

#include "sxexportjson.h"

using namespace SXExportJson;

namespace {

// The keep flags and their keys inside "filter", in stored order.
struct FilterFlag {
    const char* key;
    // A pointer to member is tied to no object, so one row serves both sides of a copy.
    bool SXExportMetadata::*flag;
};
// Changing a key here makes presets stored under the old one read that flag as false.
constexpr FilterFlag kFilter[] = {
    {"keywords", &SXExportMetadata::mKeywords},
    {"descriptions", &SXExportMetadata::mDescriptions},
    {"ratingsLabels", &SXExportMetadata::mRatingsLabels},
    {"EXIF_UserComments", &SXExportMetadata::mExifUserComments},
    {"EXIF_GPS", &SXExportMetadata::mExifGps},
    {"IPTC_Contact", &SXExportMetadata::mIptcContact},
    {"IPTC_Content", &SXExportMetadata::mIptcContent},
    {"IPTC_Image", &SXExportMetadata::mIptcImage},
    {"IPTC_Status", &SXExportMetadata::mIptcStatus},
    {"IPTC_Copyright", &SXExportMetadata::mIptcCopyright},
    {"cameraInfo", &SXExportMetadata::mCameraInfo},
};

} // namespace

SXExportMetadata* SXExportMetadata::copy() const {
    auto* metadata = new SXExportMetadata();
    metadata->mEnabled = mEnabled;
    metadata->mExpanded = mExpanded;
    metadata->mRemoveUnmanagedXMP = mRemoveUnmanagedXMP;
    metadata->mPresetGuid = mPresetGuid;
    for (const FilterFlag& f : kFilter)
        metadata->*f.flag = this->*f.flag;
    return metadata;
}

VXResult SXExportMetadata::fromJson(const QJsonObject& json) {
    mEnabled = readBool(json, "enabled", false);
    mExpanded = readBool(json, "expanded", false);
    mRemoveUnmanagedXMP = readBool(json, "removeUnmanagedXMP", false);
    mPresetGuid = readString(json, "presetGuid").toUtf8();
    const QJsonObject filter = readObject(json, "filter");
    // Without a "filter" object every flag becomes false, although a new object starts with them
    // true: {"enabled": true} gives mKeywords false.
    for (const FilterFlag& f : kFilter)
        this->*f.flag = readBool(filter, f.key, false);
    return kVXNoErr;
}

QJsonObject SXExportMetadata::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("enabled"), mEnabled);
    json.insert(QStringLiteral("expanded"), mExpanded);
    json.insert(QStringLiteral("removeUnmanagedXMP"), mRemoveUnmanagedXMP);
    json.insert(QStringLiteral("presetGuid"), QString::fromUtf8(mPresetGuid));
    QJsonObject filter;
    for (const FilterFlag& f : kFilter)
        filter.insert(QLatin1String(f.key), this->*f.flag);
    // insert stores the object as it is now, so the flags must be filled in first.
    json.insert(QStringLiteral("filter"), filter);
    return json;
}
