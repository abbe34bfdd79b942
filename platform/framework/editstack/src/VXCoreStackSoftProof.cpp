/*
 * Holds the settings of a soft proof with its color cube and profile, keeping a reference to each
 * that the setters swap and the destructor gives back.
 */
#include "vx/framework/VXCoreStackSoftProof.h"

VXCoreStackSoftProof::VXCoreStackSoftProof(const QString& profileName, const QString& deviceName,
                                           int renderIntent, bool simulatePaperAndInk, bool gamutCheck,
                                           const QColor& paperColor)
    : mProfileName(profileName), mDeviceName(deviceName), mRenderIntent(renderIntent),
      mSimulatePaperAndInk(simulatePaperAndInk), mGamutCheck(gamutCheck), mPaperColor(paperColor) {}

VXCoreStackSoftProof::~VXCoreStackSoftProof() {
    if (mCube) CFRelease(mCube);
    if (mProfile) VXColorProfileRelease(mProfile);
}

void VXCoreStackSoftProof::setColorCube(CFDataRef cube, int32_t cubeSize) {
    // Retained before the old one is released, so setting the cube already held cannot free it in
    // between.
    if (cube) CFRetain(cube);
    if (mCube) CFRelease(mCube);
    mCube = cube;
    mCubeSize = cube ? cubeSize : 0;
}

void VXCoreStackSoftProof::setColorProfile(VXColorProfileRef profile) {
    if (profile) VXColorProfileRetain(profile);
    if (mProfile) VXColorProfileRelease(mProfile);
    mProfile = profile;
}
