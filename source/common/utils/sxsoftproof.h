#pragma once
// The soft-proof state of a view: on or off, the proof profile, the
// rendering intent, the two simulation flags and the monitor's profile as
// the device. The main window keeps its options in the settings; a state
// made without settings (the print module's) keeps them itself. It makes
// the soft-proof description the preview's view controller draws with, and
// proofs images itself for views that draw plain pixels.

#include <QColor>
#include <QString>

#include <mutex>

#include "vx/core/VXResult.h"

class SXSettings;
class VXStackSoftProof;
struct VXImage;
struct VXColorProfile;

class SXSoftProof {
public:
    // Off, with white paper; the options are read from the settings (none:
    // kept here, with relative colorimetric and no simulation).
    explicit SXSoftProof(SXSettings* settings);
    ~SXSoftProof();
    SXSoftProof(const SXSoftProof&) = delete;
    SXSoftProof& operator=(const SXSoftProof&) = delete;

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    void setProfileName(const QString& name);
    QString profileName() const;
    // 1 perceptual, 2 relative colorimetric (the colour library's codes).
    void setRenderIntent(int intent);
    int renderIntent() const;
    void setSimulatePaperAndInk(bool on);
    bool simulatePaperAndInk() const;
    void setGamutCheck(bool on);
    bool gamutCheck() const;
    // The monitor's profile at start-up, kept as it is.
    void initDeviceName(const QString& name) { mDeviceName = name; }
    // A different monitor profile drops what was prepared for the old one.
    void setDeviceName(const QString& name);
    QString deviceName() const { return mDeviceName; }
    QColor paperColor() const;
    // How often the prepared data was dropped (diagnostics and tests).
    int cacheDrops() const { return mCacheDrops; }

    // A new soft-proof description (one reference for the caller) while soft
    // proofing is on; null when it is off.
    VXStackSoftProof* createStackSoftProof();

    // Prepares the proof for the current options: the proof and display
    // profiles and the paper colour (the proof profile's white on the
    // display when paper and ink are simulated, else white). 1002 when the
    // proof profile cannot be found; an unknown display profile is taken
    // as sRGB.
    VXResult buildColorCube();
    // Converts an RGB image in place from `source` (sRGB when null) to the
    // display as the proof profile prints it. Prepares the proof when the
    // options changed since the last preparation. Any thread.
    VXResult proofImage(VXImage* image, VXColorProfile* source);

private:
    void dropPrepared();

    SXSettings* mSettings;
    bool mEnabled = false;
    QString mDeviceName;
    int mCacheDrops = 0;
    // Without settings.
    QString mProfileName;
    int mRenderIntent = 2;
    bool mSimulatePaperAndInk = false;
    bool mGamutCheck = false;
    // What buildColorCube prepared.
    mutable std::mutex mPreparedMutex;
    VXColorProfile* mProofProfile = nullptr;   // one reference
    VXColorProfile* mDisplayProfile = nullptr; // one reference
    QColor mPaperColor = Qt::white;
};
