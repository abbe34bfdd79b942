// Importing a colour profile: a valid RGB profile lands in the user's colour
// folder and answers its name; a cancelled dialog, a damaged file or a
// profile of another colour space answer nothing and leave nothing behind.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "installed_profiles.h"
#include "sxutils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Returns the ICC bytes of a built-in profile and writes its display name to name, which must not
// be null. QByteArray copies the bytes here, so the result stays usable after p goes out of scope.
QByteArray standardProfile(uint32_t code, std::string* name) {
    VXColorProfileOwner p;
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which does not
    // compile in a function returning a QByteArray. A failure is recorded and the function runs
    // on.
    EXPECT_EQ(VXColorProfileCreateStandard(code, p.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
    *name = VXColorProfileGetDisplayName(p.get());
    return QByteArray(reinterpret_cast<const char*>(icc), int(size));
}

} // namespace

TEST(SXUtilsImportColorProfile, OnlyValidRGBProfilesAreInstalled) {
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    std::string rgbName, grayName;
    const struct {
        const char* file;
        QByteArray bytes;
        bool installed;
    } rows[] = {
        {"Wide.icc", standardProfile(kVXColorProfileAdobeRGB, &rgbName), true},
        {"Gray.icc", standardProfile(kVXColorProfileGray22, &grayName), false},
        {"Damaged.icm", QByteArray("not a profile"), false},
    };
    // XDG_DATA_HOME has to be set before the test runs: when it is unset the variable reads as
    // empty and the path becomes "/color/icc".
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
    QString answer;
    QStringList messages;
    // answer is captured by reference, so the loop steers the chooser by assigning to it. An empty
    // answer returns false, which plays the cancelled dialog.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        if (r.kind != QLatin1String("open-file") || answer.isEmpty()) return false;
        *value = answer;
        return true;
    });
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        messages << r.text;
        return 0;
    });
    for (const auto& r : rows) {
        const QString path = source.filePath(QString::fromLatin1(r.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(r.bytes);
        // Closing flushes the buffered bytes, so the import below reads the complete file and not
        // a short one.
        out.close();
        answer = path;
        // Cleared for each row, so the size checked below counts the messages of this import
        // alone.
        messages.clear();
        const QString name = SXUtils::importColorProfile(nullptr);
        EXPECT_EQ(name.isEmpty(), !r.installed) << r.file;
        EXPECT_EQ(QFile::exists(folder + "/" + r.file), r.installed) << r.file;
        EXPECT_EQ(messages.size(), r.installed ? 0 : 1) << r.file;
        if (r.installed) {
            EXPECT_EQ(name.toStdString(), rgbName);
        }
    }
    // Cancelled: nothing asked of the user beyond the dialog.
    answer.clear();
    messages.clear();
    EXPECT_TRUE(SXUtils::importColorProfile(nullptr).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // Checked once at the end, so it covers the three rows and the cancelled call together.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    // Both responders hold references to locals of this test. They must be gone before it returns,
    // or a later dialog would call into dead variables.
    TessolDialogSeam::setValueResponder({});
    TessolDialogSeam::setResponder({});
}

TEST(SXUtilsColorProfiles, StandardThenInstalledRGBProfilesEachNameOnce) {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string srgb, adobe, wide, gray;
    // Called for the name; the returned bytes are not needed.
    standardProfile(kVXColorProfileSRGB, &srgb);
    // One file per case: a second copy of a built-in profile, a further RGB profile, a grey one
    // and one that is no profile at all.
    const struct {
        const char* file;
        QByteArray bytes;
    } installed[] = {
        {"AdobeCopy.icc", standardProfile(kVXColorProfileAdobeRGB, &adobe)},
        {"Wide22.icc", standardProfile(kVXColorProfileProPhoto22, &wide)},
        {"Gray.icc", standardProfile(kVXColorProfileGray22, &gray)},
        {"Broken.icc", QByteArray("no profile")},
    };
    for (const auto& p : installed) {
        // The file closes when out is destroyed at the end of each pass, so all four are on disk
        // before the names are read.
        QFile out(folder + "/" + p.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(p.bytes);
    }
    const QStringList names = SXUtils::colorProfileNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first().toStdString(), srgb);
    // AdobeCopy.icc carries the same display name as the built-in Adobe RGB profile; a count of 2
    // would mean the two were not merged.
    EXPECT_EQ(names.count(QString::fromStdString(adobe)), 1);
    EXPECT_TRUE(names.contains(QString::fromStdString(wide)));
    EXPECT_FALSE(names.contains(QString::fromStdString(gray)));

    QComboBox combo;
    EXPECT_TRUE(SXUtils::fillColorProfiles(&combo, QString::fromStdString(wide)));
    // The working space shows under its own name in every profile list.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Camera Calibration Space"));
    EXPECT_EQ(combo.currentData().toString().toStdString(), wide);
    // A profile that is not installed: the first entry, and false.
    EXPECT_FALSE(SXUtils::fillColorProfiles(&combo, QStringLiteral("Gone Profile")));
    EXPECT_EQ(combo.currentIndex(), 0);
    // This is the second fill of the same box. A count equal to the list shows that it replaced
    // the first entries instead of adding to them.
    EXPECT_EQ(combo.count(), names.size());
    for (const auto& p : installed)
        QFile::remove(folder + "/" + p.file);
}

// The profile boxes of the dialogs: the installed profiles appended to what
// the box holds, the working space under its shown name but matched by its
// display name, the input-class filter, and the lookup falling back to sRGB.
TEST(SXUtilsColorProfiles, ProfileBoxesAppendTheInstalledProfilesAndFindByDisplayName) {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string srgb, adobe, wide;
    QByteArray srgbBytes = standardProfile(kVXColorProfileSRGB, &srgb);
    // An input-class (scanner) copy of sRGB: the only one of type 1.
    srgbBytes.replace(12, 4, "scnr");
    const struct {
        const char* file;
        QByteArray bytes;
    } installed[] = {
        {"InputSRGB.icc", srgbBytes},
        {"Adobe.icc", standardProfile(kVXColorProfileAdobeRGB, &adobe)},
        {"Wide22.icc", standardProfile(kVXColorProfileProPhoto22, &wide)},
    };
    for (const auto& p : installed) {
        QFile out(folder + "/" + p.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(p.bytes);
    }
    const QString wideName = QString::fromStdString(wide);
    // The checks on the shown name below mean something only if the generated profile really bears
    // this constant as its name, hence ASSERT.
    ASSERT_EQ(wideName, QString::fromUtf8(kVXColorProfileDisplayNameProPhoto22));

    QComboBox combo;
    combo.addItem(QStringLiteral("Kept"), QStringLiteral("Kept"));
    // Selected by display name, ignoring case; the box is not cleared.
    EXPECT_EQ(SXUtils::fillColorProfileComboBox(&combo, wideName.toUpper(), false), kVXNoErr);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Kept"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Camera Calibration Space"));
    EXPECT_EQ(combo.currentData().toString(), wideName);
    // The display name lives in the item data, not in the text, so code looking for a profile must
    // use findData.
    EXPECT_EQ(combo.findText(wideName), -1);
    // Index 0 is "Kept", so a profile that was found stands at 1 or higher.
    EXPECT_GE(combo.findData(QString::fromStdString(adobe)), 1);
    // The shown text is not a profile's name: nothing matches, index 0.
    QComboBox shown;
    EXPECT_EQ(SXUtils::fillColorProfileComboBox(&shown, QStringLiteral("Camera Calibration Space"), false),
              kVXNoErr);
    EXPECT_EQ(shown.currentIndex(), 0);

    // Input-class profiles only.
    QComboBox inputs;
    EXPECT_EQ(SXUtils::fillColorProfileComboBox(&inputs, QString(), true), kVXNoErr);
    EXPECT_GE(inputs.findData(QString::fromStdString(srgb)), 0);
    EXPECT_EQ(inputs.findData(QString::fromStdString(adobe)), -1);
    EXPECT_EQ(inputs.findData(wideName), -1);

    // Lookup: exact data, else the sRGB display profile.
    const int srgbIndex = combo.findData(QString::fromStdString(srgb));
    // Must stop here on -1: the index serves below as an expected value, and a lookup that failed
    // would then match it and pass.
    ASSERT_GE(srgbIndex, 1);
    // The lookup respects case, unlike the fill above: the upper-case name selected the wide
    // profile there, while the lower-case one here falls back to srgbIndex.
    const struct {
        QString name;
        int expected;
    } lookups[] = {
        {wideName, combo.findData(wideName)},
        {QStringLiteral("Kept"), 0},
        {wideName.toLower(), srgbIndex},
        {QString(), srgbIndex},
        {QStringLiteral("Gone Profile"), srgbIndex},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(SXUtils::findColorProfileIndex(&combo, l.name), l.expected) << l.name.toStdString();
    // Without an sRGB entry an unknown name finds nothing.
    combo.removeItem(srgbIndex);
    EXPECT_EQ(SXUtils::findColorProfileIndex(&combo, QStringLiteral("Gone Profile")), -1);
    for (const auto& p : installed)
        QFile::remove(folder + "/" + p.file);
}

TEST(SXUtilsColorProfiles, PhotoProfileListsAreTheStandardSpacesThenTheInstalledRGBProfilesOnce) {
    // The tests share one profile folder, so leftovers of another test would change the lists
    // checked here.
    scalora_test::removeInstalledProfiles();
    const QString linear = scalora_test::installProfile("Linear.icc", kVXColorProfileProPhotoLinear, "mntr");
    ASSERT_FALSE(linear.isEmpty());
    // Scanner class, yet expected in the list below: this fill sorts out by colour space, not by
    // device class. GrayScan.icc has the same class and is left out for being grey.
    ASSERT_FALSE(scalora_test::installProfile("Scanner22.icc", kVXColorProfileProPhoto22, "scnr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("GrayScan.icc", kVXColorProfileGray22, "scnr").isEmpty());
    ASSERT_FALSE(scalora_test::installProfile("sRGBCopy.icc", kVXColorProfileSRGB).isEmpty());
    const QStringList standard = {kVXColorProfileDisplayNameSRGB, kVXColorProfileDisplayNameAdobeRGB1998,
                                  kVXColorProfileDisplayNameProPhoto};
    // listed is the expected return value and current the data of the selected entry. A name that
    // is not found gives false and selects sRGB; the upper-case Adobe name gives true and the data
    // in its usual spelling.
    const struct {
        const char* what;
        QString selected;
        bool listed;
        QString current;
    } rows[] = {
        {"a standard space, in another case",
         QString::fromUtf8(kVXColorProfileDisplayNameAdobeRGB1998).toUpper(), true,
         kVXColorProfileDisplayNameAdobeRGB1998},
        {"an installed profile", linear, true, linear},
        {"a grey profile is never offered", "Gray Gamma 2.2", false, kVXColorProfileDisplayNameSRGB},
        {"none", QString(), false, kVXColorProfileDisplayNameSRGB},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QComboBox combo;
        // Must vanish: fillColorProfiles empties the box first, whereas fillColorProfileComboBox
        // kept its "Kept" entry.
        combo.addItem("Stale", "Stale");
        EXPECT_EQ(SXUtils::fillColorProfiles(&combo, r.selected), r.listed);
        QStringList data;
        // Collects the data, since the shown text can differ from the profile's name.
        for (int i = 0; i < combo.count(); ++i)
            data << combo.itemData(i).toString();
        // Refilled: the standard spaces first, then each installed RGB
        // profile once (the sRGB copy is the standard one).
        EXPECT_EQ(data.mid(0, 3), standard);
        EXPECT_EQ(data.count(kVXColorProfileDisplayNameSRGB), 1);
        EXPECT_TRUE(data.contains(linear));
        EXPECT_TRUE(data.contains(kVXColorProfileDisplayNameProPhoto22));
        EXPECT_FALSE(data.contains("Stale"));
        EXPECT_EQ(combo.currentData().toString(), r.current);
    }
    scalora_test::removeInstalledProfiles();
}
