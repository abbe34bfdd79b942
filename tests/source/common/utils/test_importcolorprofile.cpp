// Importing a colour profile: a valid RGB profile lands in the user's colour
// folder and answers its name; a cancelled dialog, a damaged file or a
// profile of another colour space answer nothing and leave nothing behind.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "sxutils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QByteArray standardProfile(uint32_t code, std::string* name) {
    VXColorProfileOwner p;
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
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
    QString answer;
    QStringList messages;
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
        out.close();
        answer = path;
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
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    TessolDialogSeam::setValueResponder({});
    TessolDialogSeam::setResponder({});
}

TEST(SXUtilsColorProfiles, StandardThenInstalledRGBProfilesEachNameOnce) {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string srgb, adobe, wide, gray;
    standardProfile(kVXColorProfileSRGB, &srgb);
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
        QFile out(folder + "/" + p.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(p.bytes);
    }
    const QStringList names = SXUtils::colorProfileNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first().toStdString(), srgb);
    EXPECT_EQ(names.count(QString::fromStdString(adobe)), 1);
    EXPECT_TRUE(names.contains(QString::fromStdString(wide)));
    EXPECT_FALSE(names.contains(QString::fromStdString(gray)));

    QComboBox combo;
    EXPECT_TRUE(SXUtils::fillColorProfiles(&combo, QString::fromStdString(wide)));
    EXPECT_EQ(combo.currentText().toStdString(), wide);
    EXPECT_EQ(combo.currentData().toString().toStdString(), wide);
    // A profile that is not installed: the first entry, and false.
    EXPECT_FALSE(SXUtils::fillColorProfiles(&combo, QStringLiteral("Gone Profile")));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.count(), names.size());
    for (const auto& p : installed)
        QFile::remove(folder + "/" + p.file);
}
