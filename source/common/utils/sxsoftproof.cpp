#include "sxsoftproof.h"

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXStackSoftProof.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {
// The missing proof profile.
constexpr VXResult kErrNoProfile = 1002;
} // namespace

SXSoftProof::SXSoftProof(SXSettings* settings) : mSettings(settings) {}

SXSoftProof::~SXSoftProof() {
    dropPrepared();
}

void SXSoftProof::dropPrepared() {
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    if (mProofProfile) VXColorProfileRelease(mProofProfile);
    if (mDisplayProfile) VXColorProfileRelease(mDisplayProfile);
    mProofProfile = nullptr;
    mDisplayProfile = nullptr;
    mPaperColor = Qt::white;
}

void SXSoftProof::setProfileName(const QString& name) {
    if (name == profileName()) return;
    ++mCacheDrops;
    dropPrepared();
    if (mSettings)
        mSettings->setSoftProofProfileName(name);
    else
        mProfileName = name;
}

QString SXSoftProof::profileName() const {
    return mSettings ? mSettings->softProofProfileName() : mProfileName;
}

void SXSoftProof::setRenderIntent(int intent) {
    if (intent == renderIntent()) return;
    ++mCacheDrops;
    dropPrepared();
    if (mSettings)
        mSettings->setSoftProofRenderIntent(intent);
    else
        mRenderIntent = intent;
}

int SXSoftProof::renderIntent() const {
    return mSettings ? mSettings->softProofRenderIntent() : mRenderIntent;
}

void SXSoftProof::setSimulatePaperAndInk(bool on) {
    if (on != simulatePaperAndInk()) dropPrepared();
    if (mSettings)
        mSettings->setSoftProofSimulatePaperAndInk(on);
    else
        mSimulatePaperAndInk = on;
}

bool SXSoftProof::simulatePaperAndInk() const {
    return mSettings ? mSettings->softProofSimulatePaperAndInk() : mSimulatePaperAndInk;
}

void SXSoftProof::setGamutCheck(bool on) {
    if (mSettings)
        mSettings->setSoftProofGamutCheck(on);
    else
        mGamutCheck = on;
}

bool SXSoftProof::gamutCheck() const {
    return mSettings ? mSettings->softProofGamutCheck() : mGamutCheck;
}

void SXSoftProof::setDeviceName(const QString& name) {
    if (name == mDeviceName) return;
    mDeviceName = name;
    ++mCacheDrops;
    dropPrepared();
}

QColor SXSoftProof::paperColor() const {
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    return mPaperColor;
}

VXStackSoftProof* SXSoftProof::createStackSoftProof() {
    if (!mEnabled) return nullptr;
    return new VXStackSoftProof(profileName(), mDeviceName, renderIntent(), simulatePaperAndInk(),
                                gamutCheck(), paperColor());
}

VXResult SXSoftProof::buildColorCube() {
    const QByteArray proofName = profileName().toUtf8();
    const QByteArray displayName = mDeviceName.toUtf8();
    const bool simulate = simulatePaperAndInk();
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    if (mProofProfile && mDisplayProfile) return kVXNoErr;
    VXColorProfileOwner proof, display;
    if (proofName.isEmpty() || VXColorProfileCreateWithName(proofName.constData(), proof.out()) || !proof)
        return VXLogEvent(kErrNoProfile, __FILE__, __LINE__);
    // A monitor profile that cannot be read: the screen is taken as sRGB,
    // as everywhere else.
    if (displayName.isEmpty() || VXColorProfileCreateWithName(displayName.constData(), display.out()) ||
        !display || VXColorProfileGetColorSpaceType(display) != kVXColorSpaceRGB) {
        display.reset();
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, display.out())) return err;
    }
    QColor paper = Qt::white;
    if (simulate) {
        uint8_t rgb[3];
        if (VXColorProfileGetProofPaperColor(proof, display, rgb) == kVXNoErr)
            paper = QColor(rgb[0], rgb[1], rgb[2]);
    }
    mProofProfile = proof.release();
    mDisplayProfile = display.release();
    mPaperColor = paper;
    return kVXNoErr;
}

VXResult SXSoftProof::proofImage(VXImage* image, VXColorProfile* source) {
    if (!image) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (VXResult err = buildColorCube()) return err;
    VXColorProfileOwner srgb;
    if (!source || !VXColorProfileIsValid(source) ||
        VXColorProfileGetColorSpaceType(source) != kVXColorSpaceRGB) {
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out())) return err;
        source = srgb.get();
    }
    uint32_t options = 0;
    if (simulatePaperAndInk()) options |= kVXSoftProofSimulatePaperAndInk;
    if (gamutCheck()) options |= kVXSoftProofGamutCheck;
    const int intent =
        renderIntent() == 1 ? kVXColorProfileIntentPerceptual : kVXColorProfileIntentRelativeColorimetric;
    VXColorProfileOwner proof, display;
    {
        std::lock_guard<std::mutex> lock(mPreparedMutex);
        if (!mProofProfile || !mDisplayProfile) return VXLogEvent(kErrNoProfile, __FILE__, __LINE__);
        proof.reset(VXColorProfileRetain(mProofProfile));
        display.reset(VXColorProfileRetain(mDisplayProfile));
    }
    return VXColorProfileSoftProofImage(source, proof, display, image, VXImageGetBounds(image), 0, intent,
                                        options);
}
