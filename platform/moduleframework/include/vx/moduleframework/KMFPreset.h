#pragma once
// A module preset as the module framework hands it around: the module's
// settings data and its extended data (what a preset keeps for a layered
// smart photo of a given bit depth). Reference counted: one reference for
// the creator; run descriptions, switch requests and batch descriptions
// retain what they hold.

#include <QByteArray>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class KMFPreset : public CBaseCore {
public:
    KMFPreset() = default;
    explicit KMFPreset(const QByteArray& settingsData) : mSettingsData(settingsData) {}

    QByteArray settingsData() const { return mSettingsData; }
    void setSettingsData(const QByteArray& data) { mSettingsData = data; }
    bool hasData() const { return !mSettingsData.isEmpty(); }

    QByteArray extendedData() const { return mExtendedData; }
    void setExtendedData(const QByteArray& data) { mExtendedData = data; }

    // Reads the extended data for a document (whether it is a smart photo,
    // its bit depth) before a module works with the preset: 0, or 1204
    // (logged) when the extended data is not a property list that can be
    // read.
    VXResult loadExtendedData(bool smartPhoto, int32_t bitDepth);
    // Writes the extended data for a document after a module applied the
    // preset to it: a property list with the two values. 0.
    VXResult saveExtendedData(bool smartPhoto, int32_t bitDepth);
    void clearExtendedData() { mExtendedData.clear(); }

    // Settings data as the links carry it: either plain settings, or the
    // combined form "combined", the settings' length (unsigned 64-bit,
    // little-endian), the settings, the extended settings' length and the
    // extended settings. The combined form is written only when both parts
    // are present.
    QByteArray combinedSettingsData() const;
    // A new preset (one reference for the caller) from settings data. Data
    // that does not start with "combined" is taken whole as settings. The
    // lengths come from a peer: a length beyond the bytes that follow is
    // refused with 1040 (logged) and no preset is made, so nothing is read
    // or allocated past the data. A combined form with an empty settings
    // part keeps the whole data as settings.
    static VXResult createFromSettingsData(const QByteArray& data, KMFPreset** outPreset);

    // What the last load read (false and 0 before any).
    bool loadedSmartPhoto() const { return mLoadedSmart; }
    int32_t loadedBitDepth() const { return mLoadedDepth; }

protected:
    ~KMFPreset() override = default;

private:
    QByteArray mSettingsData;
    QByteArray mExtendedData;
    bool mLoadedSmart = false;
    int32_t mLoadedDepth = 0;
};
