#pragma once
// The soft-proof description a view controller draws with: the proof
// profile, the monitor (device) profile, the rendering intent, the two
// simulation flags and the paper colour. Reference counted: the controller
// keeps one reference while it is set.

#include <QColor>
#include <QString>

#include "vx/core/CBaseCore.h"

class VXStackSoftProof : public CBaseCore {
public:
    VXStackSoftProof(const QString& profileName, const QString& deviceName, int renderIntent,
                     bool simulatePaperAndInk, bool gamutCheck, const QColor& paperColor);

    QString profileName() const { return mProfileName; }
    QString deviceName() const { return mDeviceName; }
    int renderIntent() const { return mRenderIntent; }
    bool simulatePaperAndInk() const { return mSimulatePaperAndInk; }
    bool gamutCheck() const { return mGamutCheck; }
    QColor paperColor() const { return mPaperColor; }

private:
    ~VXStackSoftProof() override = default;

    QString mProfileName;
    QString mDeviceName;
    int mRenderIntent;
    bool mSimulatePaperAndInk;
    bool mGamutCheck;
    QColor mPaperColor;
};
