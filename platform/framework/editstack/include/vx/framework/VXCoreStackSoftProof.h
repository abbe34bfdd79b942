#pragma once
// The soft-proof description a view controller draws with: the proofed
// colour cube and the proof profile it was built for, and, for the view's
// background and the menus, the options it stands for (the proof profile's
// name, the monitor (device) profile's name, the rendering intent, the two
// simulation flags) and the paper colour. Reference counted: the
// controller keeps one reference while it is set, and whoever renders with
// it keeps one of its own, so a description dropped meanwhile never frees
// a cube in use.
//
// The earlier name of the class: VXStackSoftProof.

#include <QColor>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CFData.h"
#include "vx/imaging/VXColorProfile.h"

class VXCoreStackSoftProof : public CBaseCore {
public:
    VXCoreStackSoftProof(const QString& profileName, const QString& deviceName, int renderIntent,
                         bool simulatePaperAndInk, bool gamutCheck, const QColor& paperColor);

    QString profileName() const { return mProfileName; }
    QString deviceName() const { return mDeviceName; }
    int renderIntent() const { return mRenderIntent; }
    bool simulatePaperAndInk() const { return mSimulatePaperAndInk; }
    bool gamutCheck() const { return mGamutCheck; }
    QColor paperColor() const { return mPaperColor; }

    // The cube (VXColorProfileCreateRGBColorCubeSoftProof's layout) and
    // its edge length; either may be none when building it failed, and
    // the view then shows the photo unproofed. Each keeps a reference.
    void setColorCube(CFDataRef cube, int32_t cubeSize = 32);
    CFDataRef colorCube() const { return mCube; }
    int32_t colorCubeSize() const { return mCubeSize; }
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile; }

private:
    ~VXCoreStackSoftProof() override;

    QString mProfileName;
    QString mDeviceName;
    int mRenderIntent;
    bool mSimulatePaperAndInk;
    bool mGamutCheck;
    QColor mPaperColor;
    CFDataRef mCube = nullptr;
    int32_t mCubeSize = 0;
    VXColorProfileRef mProfile = nullptr;
};

using VXStackSoftProof = VXCoreStackSoftProof;
