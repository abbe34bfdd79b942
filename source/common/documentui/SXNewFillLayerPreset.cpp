/*
 * Holds the settings of a colour fill layer and converts them to and from a preset dictionary.
 * initWithPresetData reads the keys that presetData writes, so the two have to change together.
 * Presets come either from createDefaultPreset with their values set, or from the factory as
 * default objects that initWithPresetData can fill.
 */
#include "SXNewFillLayerPreset.h"

#include "vx/corefoundation/CFDictionary.h"

namespace {

// Part of the stored format: renaming a key loses that field in dictionaries already written.
constexpr const char* kVersionKey = "version";
constexpr const char* kDisplayNameKey = "displayName";
constexpr const char* kRedKey = "r";
constexpr const char* kGreenKey = "g";
constexpr const char* kBlueKey = "b";
constexpr const char* kBlendModeKey = "blendingMode";
constexpr const char* kOpacityKey = "opacity";
constexpr const char* kSeparatorKey = "separatorAfter";

} // namespace

// The alpha is forced to 255, so 0x00336699 is held as 0xff336699; transparency is carried by the
// opacity instead.
SXNewFillLayerPreset::SXNewFillLayerPreset(const QString& displayName, QRgb color, int32_t blendMode,
                                           int32_t opacity, bool separatorAfter)
    : mVersion(kVersion), mDisplayName(displayName), mColor(color | 0xff000000u), mBlendMode(blendMode),
      mOpacity(opacity), mSeparatorAfter(separatorAfter) {}

SXNewFillLayerPreset::~SXNewFillLayerPreset() = default;

VXResult SXNewFillLayerPreset::initWithPresetData(CFDictionaryRef data) {
    const VXResult rc = VXPreset::initWithPresetData(data);
    if (rc != kVXNoErr) return rc;
    const VXPresetData in(data);
    // Data of another version still counts as success: the base class has read its part, and the
    // fields here keep their values.
    if (in.intValue(kVersionKey) != kVersion) return kVXNoErr;
    mVersion = kVersion;
    mDisplayName = QString::fromStdString(in.stringValue(kDisplayNameKey));
    // Components above 255 keep their low byte, as a colour written by
    // another program would be read by any 8-bit reader.
    mColor = qRgb(in.intValue(kRedKey) & 0xff, in.intValue(kGreenKey) & 0xff, in.intValue(kBlueKey) & 0xff);
    mBlendMode = in.intValue(kBlendModeKey);
    mOpacity = in.intValue(kOpacityKey);
    mSeparatorAfter = in.boolValue(kSeparatorKey);
    return kVXNoErr;
}

CFRef<CFDictionaryRef> SXNewFillLayerPreset::presetData() const {
    VXPresetData out;
    addModuleData(out.mutableDictionary());
    out.setInt(kVersionKey, mVersion);
    out.setString(kDisplayNameKey, mDisplayName.toStdString());
    // The alpha is not written; qRgb sets it to 255 again on reading.
    out.setInt(kRedKey, qRed(mColor));
    out.setInt(kGreenKey, qGreen(mColor));
    out.setInt(kBlueKey, qBlue(mColor));
    out.setInt(kBlendModeKey, mBlendMode);
    out.setInt(kOpacityKey, mOpacity);
    out.setBool(kSeparatorKey, mSeparatorAfter);
    // The caller gets an immutable copy, independent of the local dictionary.
    return CFRef<CFDictionaryRef>(CFDictionaryCreateCopy(kCFAllocatorDefault, out.dictionary()));
}

// Reports success and leaves the image alone.
VXResult SXNewFillLayerPreset::applyToImage(VXImage*) {
    return kVXNoErr;
}

void SXNewFillLayerPreset::deletePreset() {}

// presetName becomes the base preset's name and displayName this class's own text; both are
// strings, so the compiler does not notice a swap.
std::unique_ptr<SXNewFillLayerPreset>
SXNewFillLayerPreset::createDefaultPreset(const QString& presetName, const QString& displayName, QRgb color,
                                          int32_t blendMode, int32_t opacity, bool separatorAfter,
                                          int32_t sortOrder) {
    auto preset =
        std::make_unique<SXNewFillLayerPreset>(displayName, color, blendMode, opacity, separatorAfter);
    preset->setName(presetName.toStdString());
    preset->setAuthor("Varnel");
    preset->setDescription("Default Color Fill Layer Preset");
    preset->setCustomSortOrder(sortOrder);
    return preset;
}

std::unique_ptr<VXPreset> SXNewFillLayerPresetFactory::createPreset() const {
    return std::make_unique<SXNewFillLayerPreset>();
}
