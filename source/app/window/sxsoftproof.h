#pragma once
// The soft-proof state of the main window: on or off, the proof profile, the
// rendering intent, the two simulation flags (kept in the settings) and the
// monitor's profile as the device. It makes the soft-proof description the
// preview's view controller draws with.

#include <QColor>
#include <QString>

class SXSettings;
class VXStackSoftProof;

class SXSoftProof {
public:
    // Off, with white paper; the options are read from the settings.
    explicit SXSoftProof(SXSettings* settings);

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    void setProfileName(const QString& name);
    QString profileName() const;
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
    QColor paperColor() const { return mPaperColor; }
    // How often the prepared data was dropped (diagnostics and tests).
    int cacheDrops() const { return mCacheDrops; }

    // A new soft-proof description (one reference for the caller) while soft
    // proofing is on; null when it is off.
    VXStackSoftProof* createStackSoftProof();

private:
    SXSettings* mSettings;
    bool mEnabled = false;
    QString mDeviceName;
    QColor mPaperColor = Qt::white;
    int mCacheDrops = 0;
};
