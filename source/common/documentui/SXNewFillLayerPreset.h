#pragma once
// A preset for a new colour-fill layer: the name shown in the menu, the
// fill colour, blend mode and opacity, and whether a menu separator follows
// the entry. The fields are members of their own; the preset data carry
// them under "version", "displayName", "r", "g", "b", "blendingMode",
// "opacity" and "separatorAfter".

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>

#include "vx/core/VXPreset.h"

class SXNewFillLayerPreset : public VXPreset {
public:
    // The only layout of the preset data this version reads and writes.
    static constexpr int32_t kVersion = 1;

    // Every field zero, empty or false: what the factory hands out before
    // preset data are read.
    SXNewFillLayerPreset() = default;
    // A preset of version 1 from its values; the colour's alpha is made 255.
    SXNewFillLayerPreset(const QString& displayName, QRgb color, int32_t blendMode, int32_t opacity,
                         bool separatorAfter);
    ~SXNewFillLayerPreset() override;

    // The base takes its keys first. Data of another version leave every
    // field of this preset as it was (a newer layout is not guessed at);
    // otherwise the fields are read, missing numbers as 0, a missing flag
    // as false, a missing name as empty. Colour components keep their low
    // 8 bits.
    VXResult initWithPresetData(CFDictionaryRef data) override;
    // The base's keys and the eight keys above.
    CFRef<CFDictionaryRef> presetData() const override;
    // A fill preset changes no pixels by itself.
    VXResult applyToImage(VXImage* image) override;
    void deletePreset() override;

    // A built-in preset of the application, listed in sortOrder.
    static std::unique_ptr<SXNewFillLayerPreset> createDefaultPreset(const QString& presetName,
                                                                     const QString& displayName, QRgb color,
                                                                     int32_t blendMode, int32_t opacity,
                                                                     bool separatorAfter, int32_t sortOrder);

    int32_t version() const { return mVersion; }
    QString displayName() const { return mDisplayName; }
    QRgb color() const { return mColor; }
    int32_t blendMode() const { return mBlendMode; }
    int32_t opacity() const { return mOpacity; }
    bool separatorAfter() const { return mSeparatorAfter; }

private:
    int32_t mVersion = 0;
    QString mDisplayName;
    QRgb mColor = 0;
    int32_t mBlendMode = 0;
    int32_t mOpacity = 0;
    bool mSeparatorAfter = false;
};

// Makes empty fill-layer presets for a preset store.
class SXNewFillLayerPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override;
};
