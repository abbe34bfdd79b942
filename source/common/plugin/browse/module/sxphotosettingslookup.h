#pragma once
// Remembers, for the photos seen last, which kinds of edit settings each one
// carries (a bitfield), so the grid can draw its badges without opening each
// photo's settings. At most 216 photos; the one updated longest ago goes
// first. Entries follow photos to their new keys after file operations.
// Safe from any thread.

#include <QList>
#include <QMap>
#include <QMutex>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXNDPresetWrapper;

class SXPhotoSettingsLookup {
public:
    static constexpr int kCapacity = 216;

    static SXPhotoSettingsLookup* instance();

    // How a settings preset becomes its bitfield (the edit-stack side). The
    // default answers 1025: the conversion is not built yet.
    using PresetBits = std::function<VXResult(const VXNDPresetWrapper* preset, uint32_t* bits)>;
    void setPresetBitsConverter(PresetBits converter);

    // Stores the bitfield of a preset's settings for a photo: true when an
    // entry was added or changed. A zero bitfield only zeroes an existing
    // entry. False (1005 logged) for an invalid key or no preset.
    bool setFromPreset(const VXExploreKey& key, const VXNDPresetWrapper* preset);
    // Stores a bitfield as setFromPreset does once the preset is converted.
    bool setBits(const VXExploreKey& key, uint32_t bits);
    // An entry's bitfield becomes 0 (it stays, as the most recent); true
    // when the key had one.
    bool clearSettings(const VXExploreKey& key);
    // 0 for a photo without an entry.
    uint32_t settingsBits(const VXExploreKey& key) const;
    // Moves bitfields from old keys to new keys, pairwise; lists of different
    // lengths are refused (1005 logged) and change nothing.
    void rekey(const QList<VXExploreKey>& oldKeys, const QList<VXExploreKey>& newKeys);

    int count() const;
    // Empties the lookup (tests, and a catalog that was replaced).
    void clear();

    SXPhotoSettingsLookup() = default; // tests make their own

private:
    bool insertLocked(const VXExploreKey& key, uint32_t bits);
    bool updateLocked(const VXExploreKey& key, uint32_t bits);

    mutable QMutex mMutex;
    QMap<VXExploreKey, uint32_t> mSettingsByKey;
    QMap<int32_t, VXExploreKey> mKeysBySequence;
    int32_t mSequence = 0;
    PresetBits mConverter;
};
