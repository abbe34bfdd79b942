#include "sxsoftproof.h"

#include "sxsettings.h"
#include "vx/framework/VXStackSoftProof.h"

SXSoftProof::SXSoftProof(SXSettings* settings) : mSettings(settings) {}

void SXSoftProof::setProfileName(const QString& name) {
    if (mSettings && name != mSettings->softProofProfileName()) ++mCacheDrops;
    if (mSettings) mSettings->setSoftProofProfileName(name);
}

QString SXSoftProof::profileName() const {
    return mSettings ? mSettings->softProofProfileName() : QString();
}

void SXSoftProof::setRenderIntent(int intent) {
    if (mSettings && intent != mSettings->softProofRenderIntent()) ++mCacheDrops;
    if (mSettings) mSettings->setSoftProofRenderIntent(intent);
}

int SXSoftProof::renderIntent() const {
    return mSettings ? mSettings->softProofRenderIntent() : 1;
}

void SXSoftProof::setSimulatePaperAndInk(bool on) {
    if (mSettings) mSettings->setSoftProofSimulatePaperAndInk(on);
}

bool SXSoftProof::simulatePaperAndInk() const {
    return mSettings && mSettings->softProofSimulatePaperAndInk();
}

void SXSoftProof::setGamutCheck(bool on) {
    if (mSettings) mSettings->setSoftProofGamutCheck(on);
}

bool SXSoftProof::gamutCheck() const {
    return mSettings && mSettings->softProofGamutCheck();
}

void SXSoftProof::setDeviceName(const QString& name) {
    if (name == mDeviceName) return;
    mDeviceName = name;
    ++mCacheDrops;
}

VXStackSoftProof* SXSoftProof::createStackSoftProof() {
    if (!mEnabled) return nullptr;
    return new VXStackSoftProof(profileName(), mDeviceName, renderIntent(), simulatePaperAndInk(),
                                gamutCheck(), mPaperColor);
}
