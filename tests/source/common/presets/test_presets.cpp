/*
 * Checks the image format list against small hand-made tables and against the library's own
 * readers, then installs default presets from a zip archive into temporary folders. The install
 * tests build an InstallRig, write or copy an archive into it, call install() and look at which
 * files arrived. The date kept in the shared SXSettings object carries over from one install() to
 * the next, and each new rig clears it, so a test that needs a first install must build its own
 * rig. The last test does the same work in a child process that cannot start threads and reports
 * back by exit code.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "sxdefaultpresets.h"
#include "sximageformatlist.h"
#include "sxsettings.h"
#include "thread_shortage.h"
#include "vx/archive/VXZipArchive.h"

namespace {

VXImageFormatDesc desc(int32_t type, std::vector<std::string> extensions, bool transparency,
                       bool canRead = true) {
    VXImageFormatDesc d;
    d.type = type;
    d.extensions = std::move(extensions);
    d.transparency = transparency;
    d.canRead = canRead;
    return d;
}

} // namespace

TEST(ImageFormatList, FiltersAndPatternsFromTheFormatTable) {
    // Each pattern is followed by a space, the last one too, so two formats end in "*.png )" while
    // an empty table gives "Images ()".
    const SXImageFormatList two({desc(1, {"jpg"}, false), desc(2, {"png"}, true)}, false);
    EXPECT_EQ(QStringLiteral("Images (*.jpg *.png )"), two.openFilter());
    EXPECT_EQ(QStringLiteral("*.png "), two.transparencyPatterns());
    EXPECT_EQ((QStringList{"*.jpg", "*.png"}), two.patterns());
    EXPECT_TRUE(two.supports("JPG"));
    EXPECT_TRUE(two.supports("jpg"));
    EXPECT_FALSE(two.supports("tif"));

    const SXImageFormatList none({}, false);
    EXPECT_EQ(QStringLiteral("Images ()"), none.openFilter());
    EXPECT_TRUE(none.patterns().isEmpty());
    EXPECT_FALSE(none.supports("jpg"));

    // The effects product opens no type-10 format; folder scans still see it.
    const SXImageFormatList effects({desc(1, {"jpg"}, false), desc(10, {"xyz", "xy2"}, false)}, true);
    // With the flag true, type 10 drops out of supports() and openFilter(), while allExtensions()
    // still returns the whole table in its order.
    EXPECT_FALSE(effects.supports("xyz"));
    EXPECT_FALSE(effects.openFilter().contains("xyz"));
    EXPECT_EQ((QStringList{"jpg", "xyz", "xy2"}), effects.allExtensions());
}

TEST(ImageFormatList, TheSharedListIsTheLibrarysReaders) {
    QStringList readers;
    for (const VXImageFormatDesc& d : VXImageFormatGetImageFormatDescs())
        if (d.canRead)
            for (const std::string& e : d.extensions)
                readers << QString::fromStdString(e);
    // An empty reader list would let the loop below pass without checking anything.
    ASSERT_FALSE(readers.isEmpty());
    // QStringList equality also compares order, so the shared list has to follow the library's
    // table entry by entry.
    EXPECT_EQ(readers, SXImageFormatList::extensions());
    for (const QString& e : readers) {
        EXPECT_TRUE(SXImageFormatList::isSupportedExtension(e.toUpper())) << e.toStdString();
        // The space after the extension makes this a whole-word match: "*.tif " is not found
        // inside "*.tiff ".
        EXPECT_TRUE(SXImageFormatList::openFileFilter().contains("*." + e + " "));
    }
    EXPECT_TRUE(SXImageFormatList::openFileFilter().startsWith("Images ("));
    EXPECT_FALSE(SXImageFormatList::isSupportedExtension("txt"));
}

namespace {

// A support tree "<root>/share/Varnel/Product/Presets", an archive folder
// and a Pictures folder, all temporary.
struct InstallRig {
    // Must stay the first member: the initialisers below call dir.filePath(), and members are
    // initialised in declaration order. Its destructor removes the whole tree.
    QTemporaryDir dir;
    QString support = dir.filePath("share/Varnel/Product/Presets");
    QString archives = dir.filePath("archives");
    QString pictures = dir.filePath("Pictures");
    InstallRig() {
        QDir().mkpath(support);
        QDir().mkpath(archives);
        QDir().mkpath(pictures);
        // The settings object outlives the rig, so a date recorded by an earlier test is cleared
        // here.
        SXSettings::sharedInstance()->setDefaultSettingsDate(QString());
    }
    QString archive() const { return QDir(archives).filePath(SXDefaultPresets::kArchiveName); }
    void writeArchive(const std::string& content) const {
        VXZipArchive zip;
        ASSERT_TRUE(zip.openArchive(QFile::encodeName(archive()).toStdString(), true));
        // Entry names begin at "Varnel/", so with share as the unpack target this one lands
        // exactly at installed().
        ASSERT_EQ(kVXNoErr, zip.addToArchive("Varnel/Product/Presets/Factory.VXResize", content.data(),
                                             content.size()));
        // Goes to the pictures folder without its leading "Varnel/", as "Tessol
        // Samples/sample.jpg".
        ASSERT_EQ(kVXNoErr, zip.addToArchive("Varnel/Tessol Samples/sample.jpg", "jpeg", 4));
        ASSERT_EQ(kVXNoErr, zip.closeArchive());
    }
    // Builds a new installer for each call, so a second call can know of the first only through
    // the shared settings and the files on disk. An empty supportFolder means the rig's own.
    VXResult install(const QString& supportFolder = QString()) const {
        SXDefaultPresets installer;
        installer.setShowProgress(false);
        installer.setArchiveFolder(archives);
        installer.setSupportFolder(supportFolder.isEmpty() ? support : supportFolder);
        installer.setPicturesFolder(pictures);
        return installer.installIfChanged();
    }
    QString installed() const { return QDir(support).filePath("Factory.VXResize"); }
    // A file that cannot be opened reads as empty, so comparing with non-empty text also proves
    // that the file exists.
    QByteArray read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(DefaultPresets, InstallsOnceAndAgainWhenTheArchiveChanges) {
    InstallRig rig;
    rig.writeArchive("first");
    ASSERT_EQ(kVXNoErr, rig.install());
    EXPECT_EQ("first", rig.read(rig.installed()));
    EXPECT_EQ("jpeg", rig.read(QDir(rig.pictures).filePath("Tessol Samples/sample.jpg")));
    EXPECT_FALSE(SXSettings::sharedInstance()->defaultSettingsDate().isEmpty());

    // Same archive: nothing is unpacked again (a local edit stays).
    QFile::remove(rig.installed());
    ASSERT_EQ(kVXNoErr, rig.install());
    // The file removed above serves as the marker: had the archive been unpacked again, it would
    // be back.
    EXPECT_FALSE(QFile::exists(rig.installed()));

    // A new archive time installs again; samples already there are kept.
    {
        // The inner block closes the file before the next install, so "mine" is on disk by then.
        QFile sample(QDir(rig.pictures).filePath("Tessol Samples/sample.jpg"));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write("mine");
    }
    rig.writeArchive("second");
    QFile archive(rig.archive());
    // ReadWrite keeps the archive's bytes where WriteOnly would truncate them, and setFileTime()
    // needs an open file.
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    // An hour ahead gives a time that surely differs from the first archive's, even when both were
    // written within the same clock tick.
    ASSERT_TRUE(
        archive.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    archive.close();
    ASSERT_EQ(kVXNoErr, rig.install());
    EXPECT_EQ("second", rig.read(rig.installed()));
    EXPECT_EQ("mine", rig.read(QDir(rig.pictures).filePath("Tessol Samples/sample.jpg")));
}

TEST(DefaultPresets, RefusedArchivesAreNotRecordedAndWriteNothing) {
    // makerFolder says whether the support path has a "Varnel" folder in it. Without one there is
    // no unpack target, so the install fails with no entry logged as refused.
    struct Case {
        const char* fixture;
        bool makerFolder;
    };
    for (const Case& c : {Case{"climbing-entry.zip", true}, Case{"link-entry.zip", true},
                          Case{"climbing-entry.zip", false}}) {
        SCOPED_TRACE(c.fixture);
        InstallRig rig;
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/archives/" + c.fixture,
                        rig.archive()));
        const QString noMaker = rig.dir.filePath("elsewhere/Product");
        QDir().mkpath(noMaker);
        scalora_test::LogCapture log;
        EXPECT_NE(kVXNoErr, rig.install(c.makerFolder ? QString() : noMaker));
        EXPECT_EQ(c.makerFolder ? 1 : 0, log.count("refused entry"));
        EXPECT_TRUE(SXSettings::sharedInstance()->defaultSettingsDate().isEmpty());
        // For the rig's own support folder the unpack target is share, so these paths look below
        // the target, directly in it and one level above it.
        EXPECT_FALSE(QFile::exists(rig.dir.filePath("share/Varnel/Presets/good.txt")));
        EXPECT_FALSE(QFile::exists(rig.dir.filePath("share/escaped.txt")));
        EXPECT_FALSE(QFile::exists(rig.dir.filePath("escaped.txt")));
        EXPECT_FALSE(QFile::exists(rig.dir.filePath("share/Varnel/Presets/link")));
    }
}

TEST(DefaultPresets, TheSandboxedAnswerAndTheUnpackTarget) {
    SXDefaultPresets::setSandboxedAnswer([] { return true; });
    EXPECT_TRUE(SXDefaultPresets::sandboxed());
    // The answer is static and would otherwise carry over into later tests.
    SXDefaultPresets::setSandboxedAnswer(nullptr);
    EXPECT_EQ(QStringLiteral("/a/share"), SXDefaultPresets::unpackTarget("/a/share/Varnel/Product"));
    // The folder name has to match in full: "VarnelX" does not count as "Varnel", and the target
    // is then empty.
    EXPECT_EQ(QString(), SXDefaultPresets::unpackTarget("/a/share/VarnelX/Product"));
    EXPECT_EQ(QString(), SXDefaultPresets::unpackTarget("/a/share/Other"));
}

// Where no thread can be made the unpacking runs on the caller: the presets
// are there afterwards, rather than an answer of success with nothing
// unpacked and the archive's date recorded as installed.
TEST(DefaultPresets, InstallWithoutANewThreadUnpacksOnTheCaller) {
    // The child runs as the unprivileged user: its temporary folders go
    // into one handed to it.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    scalora_test::handToUnprivilegedUser(QFile::encodeName(shared.path()).toStdString());
    const QByteArray tmp = QFile::encodeName(shared.path());
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&tmp] {
        // Has to come before the rig, whose QTemporaryDir takes its place from TMPDIR.
        qputenv("TMPDIR", tmp);
        InstallRig rig;
        // The child answers by exit code, a different one for each step: 10 for no temporary
        // folder, 11 for a failed install, 12 for wrong content.
        if (!rig.dir.isValid()) return 10;
        rig.writeArchive("first");
        if (rig.install() != kVXNoErr) return 11;
        return rig.read(rig.installed()) == "first" ? 0 : 12;
    });
    // Tested first because GTEST_FAIL leaves the test: if threads could still be made, the child's
    // result says nothing about this case.
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}
