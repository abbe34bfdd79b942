/*
 * Prepares soft proofs in two stages and delivers them in two ways. buildColorCube turns the
 * chosen profile name and the monitor's name into open profiles and a paper colour;
 * buildCubeLocked then derives the colour cube from those profiles. createStackSoftProof runs both
 * stages and packs the result into a description for drawing, while proofImage needs the first
 * stage alone and converts the pixels itself. The option setters discard the prepared data on a
 * change, so the next request builds it again. mPreparedMutex guards the profiles, the paper
 * colour and the cube, but not the options.
 */
#include "sxsoftproof.h"

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackSoftProof.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {
// The missing proof profile.
constexpr VXResult kErrNoProfile = 1002;
// The cube's edge and its stored sample size (16-bit components).
constexpr int32_t kCubeSize = 32;
constexpr int32_t kCubeSampleBytes = 2;

// Whether `name` is one the library makes itself or one of the listed
// profiles: a name from the settings is only ever looked up, never opened
// as a path.
bool isListedProfile(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return false;
    for (const char* standard : {kVXColorProfileDisplayNameSRGB, kVXColorProfileDisplayNameAdobeRGB1998,
                                 kVXColorProfileDisplayNameProPhoto, kVXColorProfileDisplayNameProPhoto22,
                                 kVXColorProfileDisplayNameGray22})
        if (name.compare(QLatin1String(standard), Qt::CaseInsensitive) == 0) return true;
    // Asked last because it makes the library list its installed and printer profiles; the
    // standard names above are settled without that.
    return SXSoftProof::availableProfileNames().contains(name, Qt::CaseInsensitive);
}
} // namespace

SXSoftProof::SXSoftProof(SXSettings* settings) : mSettings(settings) {}

SXSoftProof::~SXSoftProof() {
    dropPrepared();
}

void SXSoftProof::dropPrepared() {
    // The mutex is not recursive, so a caller must not hold it here. The profiles, the cube made
    // from them and the paper colour go together, so no reader under the lock sees a mix of old
    // and new.
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    if (mProofProfile) VXColorProfileRelease(mProofProfile);
    if (mDisplayProfile) VXColorProfileRelease(mDisplayProfile);
    if (mCube) CFRelease(mCube);
    mProofProfile = nullptr;
    mDisplayProfile = nullptr;
    mCube = nullptr;
    mPaperColor = Qt::white;
}

void SXSoftProof::setProfileName(const QString& name) {
    // Compared with the effective name, not the stored one: choosing the fallback profile while
    // nothing is stored returns here and leaves the stored name empty.
    if (name == profileName()) return;
    ++mCacheDrops;
    dropPrepared();
    if (mSettings)
        mSettings->setSoftProofProfileName(name);
    else
        mProfileName = name;
}

QString SXSoftProof::profileName() const {
    const QString stored = mSettings ? mSettings->softProofProfileName() : mProfileName;
    if (!stored.isEmpty()) return stored;
    const QStringList names = availableProfileNames();
    const QString srgb = QString::fromStdString([] {
        VXColorProfileOwner p;
        return VXColorProfileCreateStandard(kVXColorProfileSRGB, p.out()) == kVXNoErr
                   ? VXColorProfileGetDisplayName(p)
                   : std::string(kVXColorProfileDisplayNameSRGB);
    }());
    // With no name stored, sRGB is offered only if the listing has it, because buildColorCube
    // accepts listed or standard names. An empty listing gives an empty name, which
    // isListedProfile refuses.
    if (names.contains(srgb)) return srgb;
    return names.isEmpty() ? QString() : names.first();
}

QStringList SXSoftProof::availableProfileNames() {
    QStringList names;
    std::vector<VXColorProfileDesc> installed, printers;
    // A failed listing is logged and does not stop the other one, so the printers' profiles are
    // still offered when the installed ones cannot be read. A name found in both lists appears
    // twice.
    if (VXResult err = VXColorProfileGetICCProfilesCopy(&installed); err && err != kVXErrCancelled)
        VXLogEvent(err, __FILE__, __LINE__);
    if (VXResult err = VXColorProfileGetPrinterProfilesCopy(&printers); err && err != kVXErrCancelled)
        VXLogEvent(err, __FILE__, __LINE__);
    for (const auto& d : installed)
        names << QString::fromStdString(VXColorProfileDescGetDisplayName(d));
    for (const auto& d : printers)
        names << QString::fromStdString(VXColorProfileDescGetDisplayName(d));
    return names;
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
    // Worked out before the new values are stored, since the getters read the same store.
    // Switching off also counts as a change when only gamut check was on: simulation false and
    // gamut true gives changed, as gamut check is cleared below.
    const bool changed = on != simulatePaperAndInk() || (!on && gamutCheck());
    if (mSettings) {
        if (!on) mSettings->setSoftProofGamutCheck(false);
        mSettings->setSoftProofSimulatePaperAndInk(on);
    } else {
        if (!on) mGamutCheck = false;
        mSimulatePaperAndInk = on;
    }
    if (changed) {
        ++mCacheDrops;
        dropPrepared();
    }
}

bool SXSoftProof::simulatePaperAndInk() const {
    return mSettings ? mSettings->softProofSimulatePaperAndInk() : mSimulatePaperAndInk;
}

void SXSoftProof::setGamutCheck(bool on) {
    // The mirror of setSimulatePaperAndInk: switching on is also a change when gamut check was
    // already on but the simulation was not, because the simulation is then forced on.
    const bool changed = on != gamutCheck() || (on && !simulatePaperAndInk());
    if (mSettings) {
        mSettings->setSoftProofGamutCheck(on);
        if (on) mSettings->setSoftProofSimulatePaperAndInk(true);
    } else {
        mGamutCheck = on;
        if (on) mSimulatePaperAndInk = true;
    }
    if (changed) {
        ++mCacheDrops;
        dropPrepared();
    }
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

VXCoreStackSoftProof* SXSoftProof::createStackSoftProof() {
    if (!mEnabled) return nullptr;
    // A failure was logged where it arose; the view shows the photo
    // unproofed.
    if (buildColorCube() == kVXNoErr) {
        // buildColorCube has released the lock by now, so an option change may have dropped the
        // profiles in between; buildCubeLocked checks for them again.
        std::lock_guard<std::mutex> lock(mPreparedMutex);
        buildCubeLocked();
    }
    // The description is made before the lock is taken because paperColor() locks the same mutex
    // and would deadlock under it.
    auto* proof = new VXCoreStackSoftProof(profileName(), mDeviceName, renderIntent(), simulatePaperAndInk(),
                                           gamutCheck(), paperColor());
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    proof->setColorCube(mCube, kCubeSize);
    proof->setColorProfile(mProofProfile);
    return proof;
}

void SXSoftProof::buildCubeLocked() {
    // A cube that exists still fits the options, since a change of options drops it. Without a
    // proof profile there is nothing to build from.
    if (mCube || !mProofProfile) return;
    VXColorProfileOwner working;
    if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out())) {
        VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    // Code 1 selects perceptual; any other value, including the default 2, means relative
    // colorimetric. proofImage maps the intent the same way, so both routes agree.
    const int intent =
        renderIntent() == 1 ? kVXColorProfileIntentPerceptual : kVXColorProfileIntentRelativeColorimetric;
    CFDataRef cube = nullptr;
    if (VXResult err = VXColorProfileCreateRGBColorCubeSoftProof(
            working, mProofProfile, intent, mDisplayProfile, kCubeSampleBytes, gamutCheck(),
            simulatePaperAndInk(), kCubeSize, &cube)) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    // The member takes over the reference that the create call returned, and dropPrepared releases
    // it. After a failure the cube stays null, so the next createStackSoftProof tries again.
    mCube = cube;
    ++mCubeBuilds;
}

VXResult SXSoftProof::buildColorCube() {
    const QByteArray proofName = profileName().toUtf8();
    const QByteArray displayName = mDeviceName.toUtf8();
    const bool simulate = simulatePaperAndInk();
    {
        std::lock_guard<std::mutex> lock(mPreparedMutex);
        // The quick way out for repeated calls: it avoids the profile listing below while the
        // prepared profiles are still valid.
        if (mProofProfile && mDisplayProfile) return kVXNoErr;
    }
    // Looked up before the lock: listing reads the colour folders.
    const bool listed = isListedProfile(QString::fromUtf8(proofName));
    std::lock_guard<std::mutex> lock(mPreparedMutex);
    // Checked again because another thread may have prepared the profiles while this one was
    // listing without the lock; storing over them would leak their references.
    if (mProofProfile && mDisplayProfile) return kVXNoErr;
    VXColorProfileOwner proof, display;
    if (!listed) {
        VXLogWithParams(kVXLogError, "SXSoftProof", kErrNoProfile, "No installed colour profile named \"%s\"",
                        proofName.constData());
        return kErrNoProfile;
    }
    // An error code and a null profile without an error are treated alike: both end as 1002.
    if (VXColorProfileCreateWithName(proofName.constData(), proof.out()) || !proof)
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
        // If the library cannot tell the paper colour, white stays and the preparation still
        // succeeds.
        if (VXColorProfileGetProofPaperColor(proof, display, rgb) == kVXNoErr)
            paper = QColor(rgb[0], rgb[1], rgb[2]);
    }
    // The members are set only after the last step that can fail, so an error above leaves them
    // untouched and the local owners release what was opened. From here dropPrepared has to
    // release both profiles.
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
        // A missing, invalid or non-RGB source is read as sRGB. The owner is declared outside this
        // block so that the profile lives until the conversion below has finished.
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
        // An option changed on another thread since buildColorCube may have dropped the profiles,
        // hence the second test.
        if (!mProofProfile || !mDisplayProfile) return VXLogEvent(kErrNoProfile, __FILE__, __LINE__);
        // References of its own let the conversion run without the lock: a dropPrepared during it
        // gives up the members' references, but not these.
        proof.reset(VXColorProfileRetain(mProofProfile));
        display.reset(VXColorProfileRetain(mDisplayProfile));
    }
    return VXColorProfileSoftProofImage(source, proof, display, image, VXImageGetBounds(image), 0, intent,
                                        options);
}
