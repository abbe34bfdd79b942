#pragma once
// The soft-proof state of a view: on or off, the proof profile, the
// rendering intent, the two simulation flags and the monitor's profile as
// the device. The main window keeps its options in the settings; a state
// made without settings (the print module's) keeps them itself. It makes
// the soft-proof description the preview's view controller draws with (a
// colour cube from the edit working space to the proofed display colours,
// built once and kept until an option it depends on changes), and proofs
// images itself for views that draw plain pixels.

#include <QColor>
#include <QString>
#include <QStringList>

#include <mutex>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"

class SXSettings;
class VXCoreStackSoftProof;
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
    // The stored name; when none is stored, the sRGB profile's name if it
    // is listed, else the first listed profile's.
    QString profileName() const;
    // The display names of the installed profiles, then the printers'.
    static QStringList availableProfileNames();
    // 1 perceptual, 2 relative colorimetric (the colour library's codes).
    void setRenderIntent(int intent);
    int renderIntent() const;
    // Turning the simulation off turns gamut check off too; turning gamut
    // check on turns the simulation on (the grey shows on the paper).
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
    // proofing is on, with the cube and the proof profile (built first when
    // needed; either none when building failed, and the view then shows the
    // photo unproofed); null when it is off.
    VXCoreStackSoftProof* createStackSoftProof();
    // How often the cube was built (diagnostics and tests).
    int cubeBuilds() const { return mCubeBuilds; }

    // Prepares the proof for the current options: the proof and display
    // profiles and the paper colour (the proof profile's white on the
    // display when paper and ink are simulated, else white). 1002 when the
    // proof profile cannot be found or is not a listed one (a name from the
    // settings is never opened as a path); an unknown display profile is
    // taken as sRGB.
    VXResult buildColorCube();
    // Converts an RGB image in place from `source` (sRGB when null) to the
    // display as the proof profile prints it. Prepares the proof when the
    // options changed since the last preparation. Any thread.
    VXResult proofImage(VXImage* image, VXColorProfile* source);

private:
    void dropPrepared();
    // Builds the cube for the prepared profiles (the lock held).
    void buildCubeLocked();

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
    CFDataRef mCube = nullptr; // one reference
    int mCubeBuilds = 0;
};
