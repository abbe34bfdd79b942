// The soft-proof state: the coupled simulation and gamut-check options, the
// cube kept until an option it depends on changes, profile names only ever
// looked up among the installed profiles, and a failed build leaving the
// view unproofed rather than broken.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include "printer_profile.h"
#include "sxsoftproof.h"
#include "vx/framework/VXCoreStackSoftProof.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// A printer profile described as `name`, installed in the user's colour
// folder under `folder`.
void installPrinterProfile(const QString& folder, const char* name) {
    const std::vector<uint8_t> bytes = narrowPrinterProfile(name);
    QDir().mkpath(folder + "/color/icc");
    QFile file(folder + "/color/icc/" + QString::fromLatin1(name) + ".icc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
              qint64(bytes.size()));
}

class SXSoftProofTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mData.isValid());
        mOld = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mData.path().toLocal8Bit());
        installPrinterProfile(mData.path(), "Test Press");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", mOld); }
    QTemporaryDir mData;
    QByteArray mOld;
};

struct ProofRef {
    VXCoreStackSoftProof* p = nullptr;
    ~ProofRef() {
        if (p) p->Release();
    }
};

} // namespace

TEST_F(SXSoftProofTest, GamutCheckAndPaperSimulationGoTogether) {
    SXSoftProof proof(nullptr);
    struct Step {
        enum { Gamut, Simulate } what;
        bool on;
        bool gamut, simulate; // afterwards
    } steps[] = {
        {Step::Gamut, true, true, true},       // gamut check shows on the simulated paper
        {Step::Gamut, false, false, true},     // the simulation stays
        {Step::Gamut, true, true, true},       //
        {Step::Simulate, false, false, false}, // no paper, no gamut check
        {Step::Simulate, true, false, true},   // the check stays off
    };
    for (const Step& s : steps) {
        if (s.what == Step::Gamut)
            proof.setGamutCheck(s.on);
        else
            proof.setSimulatePaperAndInk(s.on);
        EXPECT_EQ(proof.gamutCheck(), s.gamut);
        EXPECT_EQ(proof.simulatePaperAndInk(), s.simulate);
    }
}

TEST_F(SXSoftProofTest, TheCubeIsBuiltOnceAndAgainOnlyWhenAnOptionItNeedsChanges) {
    SXSoftProof proof(nullptr);
    proof.setProfileName("Test Press");
    {
        ProofRef off{proof.createStackSoftProof()};
        EXPECT_EQ(off.p, nullptr); // nothing while proofing is off
        EXPECT_EQ(proof.cubeBuilds(), 0);
    }
    proof.setEnabled(true);
    ProofRef first{proof.createStackSoftProof()};
    ASSERT_NE(first.p, nullptr);
    ASSERT_NE(first.p->colorCube(), nullptr);
    EXPECT_EQ(first.p->colorCubeSize(), 32);
    EXPECT_NE(first.p->colorProfile(), nullptr);
    EXPECT_EQ(proof.cubeBuilds(), 1);

    struct Change {
        const char* what;
        std::function<void()> apply;
        bool rebuilds;
    } changes[] = {
        {"nothing", [] {}, false},
        {"same device", [&] { proof.setDeviceName(proof.deviceName()); }, false},
        {"same profile", [&] { proof.setProfileName("Test Press"); }, false},
        {"same intent", [&] { proof.setRenderIntent(proof.renderIntent()); }, false},
        {"gamut check", [&] { proof.setGamutCheck(true); }, true},
        {"intent", [&] { proof.setRenderIntent(proof.renderIntent() == 1 ? 2 : 1); }, true},
        {"simulation off", [&] { proof.setSimulatePaperAndInk(false); }, true},
        {"device", [&] { proof.setDeviceName("sRGB"); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = proof.cubeBuilds();
        c.apply();
        ProofRef next{proof.createStackSoftProof()};
        ASSERT_NE(next.p, nullptr);
        EXPECT_NE(next.p->colorCube(), nullptr);
        EXPECT_EQ(proof.cubeBuilds(), before + (c.rebuilds ? 1 : 0));
    }
    // The first description still holds its own cube after all the drops.
    EXPECT_GE(CFDataGetLength(first.p->colorCube()), CFIndex(32 * 32 * 32 * 6));
}

// A name from the settings is looked up among the installed profiles only:
// a path or an unknown name gives a description without a cube (the view
// shows the photo unproofed), never a file opened by its path.
TEST_F(SXSoftProofTest, NamesThatAreNotInstalledProfilesLeaveTheViewUnproofed) {
    const QString outside = mData.path() + "/elsewhere.icc";
    QFile::copy(mData.path() + "/color/icc/Test Press.icc", outside);
    for (const QString& name : {QString("No Such Printer"), outside, QString("../icc/Test Press.icc"),
                                QString("color/icc/Test Press.icc")}) {
        SCOPED_TRACE(name.toStdString());
        SXSoftProof proof(nullptr);
        proof.setProfileName(name);
        proof.setEnabled(true);
        ProofRef made{proof.createStackSoftProof()};
        ASSERT_NE(made.p, nullptr);
        EXPECT_EQ(made.p->colorCube(), nullptr);
        EXPECT_EQ(made.p->colorProfile(), nullptr);
        EXPECT_EQ(proof.cubeBuilds(), 0);
    }
    // With no name stored, a listed profile stands in.
    SXSoftProof proof(nullptr);
    proof.setProfileName(QString());
    EXPECT_TRUE(SXSoftProof::availableProfileNames().contains(proof.profileName()));
    EXPECT_TRUE(SXSoftProof::availableProfileNames().contains("Test Press"));
}

// A monitor profile that cannot be read, is not RGB or is not there shows
// the proof as an sRGB screen would: the same cube as with sRGB named.
TEST_F(SXSoftProofTest, AMonitorProfileThatIsNotAnRGBScreenFallsBackToSRGB) {
    QFile damaged(mData.path() + "/color/icc/Damaged Screen.icc");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a profile");
    damaged.close();
    VXColorProfileOwner grey;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileGray22, grey.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(grey.get(), &size);
    QFile greyFile(mData.path() + "/color/icc/Grey Screen.icc");
    ASSERT_TRUE(greyFile.open(QIODevice::WriteOnly));
    greyFile.write(reinterpret_cast<const char*>(icc), qint64(size));
    greyFile.close();

    auto cubeFor = [](const QString& device) {
        SXSoftProof proof(nullptr);
        proof.setProfileName("Test Press");
        proof.initDeviceName(device);
        proof.setEnabled(true);
        ProofRef made{proof.createStackSoftProof()};
        if (!made.p || !made.p->colorCube()) return QByteArray();
        return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(made.p->colorCube())),
                          int(CFDataGetLength(made.p->colorCube())));
    };
    const QByteArray srgb = cubeFor("sRGB IEC61966-2.1");
    ASSERT_FALSE(srgb.isEmpty());
    for (const QString& device :
         {QString("Damaged Screen"), QString("Grey Screen"), QString("No Such Screen"), QString()}) {
        SCOPED_TRACE(device.toStdString());
        EXPECT_EQ(cubeFor(device), srgb);
    }
}
