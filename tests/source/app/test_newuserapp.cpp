// The real application, headless, as a new user finds it (no settings file)
// and with the settings a user may have changed: a JPEG with EXIF named on
// the command line, or handed to a running instance, opens in the resize
// module in single-edit mode and not; the edit-options question is asked
// while its setting says so and its answer decides the format Done writes;
// files Done writes get the user's umask. Files that are no photo say why
// they cannot be opened, and six photos sent to the module ask first.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <exiv2/exiv2.hpp>
#include <sys/stat.h>

#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;
using apptest::waitForLog;

class FreshProfilePerTest : public ::testing::EmptyTestEventListener {
    // Each test starts as a new user: no settings file, no log of an
    // earlier test's runs.
    void OnTestStart(const ::testing::TestInfo&) override {
        QFile::remove(AppHost::logPath());
        QFile::remove(settingsPath());
    }

public:
    static QString settingsPath() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini"; }
};
const bool kFreshProfilePerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfilePerTest);
    return true;
}();

// A 64 x 48 sRGB JPEG at 300 pixels per inch with a camera's EXIF.
QString writeJpegWithExif(const QString& path) {
    const VXRect bounds{0, 0, 64, 48};
    std::vector<uint8_t> pixels(64 * 48 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 5) & 0xff);
    VXImageRef memory = nullptr, image = nullptr;
    VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory);
    VXImageCreateCopy(memory, &image);
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocSetColorProfile(doc, srgb);
    VXColorProfileRelease(srgb);
    VXLayerSetImage(VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1), image);
    VXImageRelease(image);
    EXPECT_EQ(0, VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, nullptr, doc,
                                      nullptr));
    VXDocRelease(doc);
    auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.Image.Make"] = "Testmaker";
    exif["Exif.Image.Model"] = "T1";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:20:30";
    file->writeMetadata();
    return path;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QString& script) {
    return AppHost::runScript("newuser.js", script + "\nsuccess = true;\n", AppHost::testToken())
        .value("Test Message");
}

// The files of a folder other than `except`, once there are `count`.
QStringList newFiles(const QString& dir, const QString& except, int count, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    QStringList files;
    do {
        files = QDir(dir).entryList(QDir::Files, QDir::Name);
        files.removeAll(except);
        if (files.size() >= count) break;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return files;
}

// Sets the user's umask for the applications a test starts (they inherit
// it) and puts the old one back.
struct UmaskScope {
    mode_t old;
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    ~UmaskScope() { ::umask(old); }
};

const QString kEditIn = QStringLiteral("Answered dialog \"Edit In Scalora\"");

struct OpenRoad {
    const char* name;
    bool singleEditOff;   // SingleEditModePreference off (a new user has it on)
    bool questionOff;     // ShowDocEditOptions off (a new user has it on)
    bool handOff;         // handed to a running instance instead of the command line
    const char* format;   // the file format chosen in the question; empty: its default
    const char* expected; // the suffix of the file Done writes
    int expectedType;
};

void PrintTo(const OpenRoad& road, std::ostream* out) {
    *out << road.name;
}

class ScaloraNewUserOpen : public ::testing::TestWithParam<OpenRoad> {};

} // namespace

// Every road opens the photo in the module, Done at 50 % writes one new
// file of the answered format with the user's mode, and the original stays
// byte for byte.
TEST_P(ScaloraNewUserOpen, OpensInTheModuleAndDoneWritesTheChosenFormat) {
    const OpenRoad& road = GetParam();
    const QString dir = apptest::folderUnderTmp(QString("newuser-") + road.name);
    const QString photo = writeJpegWithExif(dir + "/photo.jpg");
    const QByteArray original = bytesOf(photo);
    if (road.singleEditOff || road.questionOff) {
        QSettings ini(FreshProfilePerTest::settingsPath(), QSettings::IniFormat);
        if (road.singleEditOff) ini.setValue("SingleEditModePreference", false);
        if (road.questionOff) ini.setValue("ShowDocEditOptions", false);
        ini.sync();
    } else {
        ASSERT_FALSE(QFileInfo::exists(FreshProfilePerTest::settingsPath()));
    }
    UmaskScope mask(022);
    const QStringList request{"--plugin=" + apptest::kResizeModule, photo};
    std::unique_ptr<AppHost> app;
    if (road.handOff) {
        app = std::make_unique<AppHost>();
        ASSERT_TRUE(app->waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitForLog("SXMainWindow::openFiles> --firstRun"));
        if (*road.format)
            run(QString("SXMainWindow.files.chooseInEditOptions({popupFileFormat: '%1'});").arg(road.format));
        AppHost second(request);
        int code = -1;
        ASSERT_TRUE(second.waitForExit(60000, &code));
        EXPECT_EQ(code, 0);
    } else {
        app = std::make_unique<AppHost>(request);
        ASSERT_TRUE(app->waitForPong()) << AppHost::logText().toStdString();
    }
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    const QString log = AppHost::logText();
    EXPECT_FALSE(log.contains("activate failed")) << log.toStdString();
    EXPECT_EQ(log.contains(kEditIn), !road.questionOff) << log.toStdString();
    // The title shows the view's real magnification and the photo's depth.
    const QString title = ask("SXMainWindow.windowTitle");
    EXPECT_TRUE(title.contains(" @ ")) << title.toStdString();
    EXPECT_FALSE(title.contains("@ 0.0%")) << title.toStdString();

    // In single-edit mode Done saves the photo as a new file through the
    // save dialog, which offers the format the edit options gave: it is
    // answered with a name only, so the offered format stands.
    run(QString("SXMainWindow.files.answerSaveDialogs(['%1/resized']); "
                "SXMainWindow.files.answerValueDialogs([90]);")
            .arg(dir));
    EXPECT_EQ("0", run("testlog(String(GXPlugin.setOutputWidthPercent(50))); GXPlugin.OnApply();"));
    const QStringList files = newFiles(dir, "photo.jpg", 1);
    ASSERT_EQ(1, files.size()) << files.join(",").toStdString() << AppHost::logText().toStdString();
    const QString saved = dir + "/" + files.first();
    EXPECT_EQ(QFileInfo(saved).suffix(), road.expected) << saved.toStdString();
    EXPECT_EQ(road.expectedType, VXImageFormatGetTypeFromPath(QFile::encodeName(saved).constData()));
    VXDocRef doc = nullptr;
    ASSERT_EQ(0,
              VXImageFormatCreateDocFromFile(QFile::encodeName(saved).constData(), nullptr, nullptr, &doc));
    EXPECT_EQ(32, VXDocGetBounds(doc).width);
    EXPECT_EQ(24, VXDocGetBounds(doc).height);
    VXDocRelease(doc);
    struct stat st {};
    ASSERT_EQ(0, ::stat(QFile::encodeName(saved).constData(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777u) << std::oct << (st.st_mode & 07777u);
    // The camera's EXIF travels with the photo.
    auto written = Exiv2::ImageFactory::open(QFile::encodeName(saved).toStdString());
    written->readMetadata();
    const auto make = written->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make"));
    EXPECT_TRUE(make != written->exifData().end() && make->toString() == "Testmaker") << saved.toStdString();
    EXPECT_EQ(original, bytesOf(photo));
    quit(*app);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ScaloraNewUserOpen,
    ::testing::Values(
        // A new user: single-edit mode, the question asked and answered with
        // its default (a 16-bit Photoshop copy).
        OpenRoad{"commandline", false, false, false, "", "psd", kVXImageFormatPSD},
        OpenRoad{"handoff-jpeg", false, false, true, "JPEG (No Layers)", "jpg", kVXImageFormatJPEG},
        OpenRoad{"singleoff-tiff", true, false, true, "TIFF (No Layers)", "tif", kVXImageFormatTIFF},
        OpenRoad{"singleoff-commandline", true, false, false, "", "psd", kVXImageFormatPSD},
        // Without the question: an edit run works on the original and Done
        // offers the last quick export's type (a Photoshop file when there
        // was none); outside one the kept options (a Photoshop copy) stand.
        OpenRoad{"noquestion", false, true, false, "", "psd", kVXImageFormatPSD},
        OpenRoad{"noquestion-handoff", false, true, true, "", "psd", kVXImageFormatPSD},
        OpenRoad{"singleoff-noquestion", true, true, false, "", "psd", kVXImageFormatPSD}),
    [](const ::testing::TestParamInfo<OpenRoad>& info) {
        QString name = info.param.name;
        return name.replace('-', '_').toStdString();
    });

// An empty file, a text file named as a JPEG and a JPEG cut short each say
// in words why they cannot be opened, after the code.
TEST(ScaloraNewUserFiles, PhotosThatCannotBeReadSayWhy) {
    const QString dir = apptest::folderUnderTmp("newuser-badfiles");
    const QString good = writeJpegWithExif(dir + "/good.jpg");
    const QByteArray jpeg = bytesOf(good);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } files[] = {
        {"empty.jpg", QByteArray(), "The file is empty."},
        {"text.jpg", QByteArray("These are words, not a picture.\n"), "This is not an image file."},
        {"cut.jpg", jpeg.left(jpeg.size() / 3), "The file is damaged or incomplete."},
    };
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitForLog("SXMainWindow::openFiles> --firstRun"));
    for (const auto& f : files) {
        QFile out(dir + "/" + f.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        AppHost second({"--plugin=", out.fileName()});
        ASSERT_TRUE(second.waitForExit(60000));
        const QString shown = "occurred opening the requested photo: " + out.fileName() + "\n\n" + f.reason;
        EXPECT_TRUE(waitForLog(shown)) << f.name << "\n" << AppHost::logText().toStdString();
    }
    EXPECT_EQ("0", ask("SXMainWindow.files.documentCount()"));
    quit(app);
}

// A folder named at the start is what the new user came for: browse shows
// it without the Getting Started page standing over it (the modal page took
// every click of the window until closed). A later start without photos
// shows the page.
TEST(ScaloraNewUserFiles, AFolderNamedAtTheStartOpensWithoutTheGettingStartedPage) {
    const QString dir = apptest::folderUnderTmp("newuser-folder");
    writeJpegWithExif(dir + "/p.jpg");
    const QString page = QStringLiteral("Answered dialog \"Getting Started\"");
    {
        AppHost app({dir});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitForLog("Getting Started waits for a start without photos"))
            << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor("BRController.currentFolder()", dir))
            << ask("BRController.currentFolder()").toStdString();
        EXPECT_FALSE(AppHost::logText().contains(page)) << AppHost::logText().toStdString();
        quit(app);
    }
    QFile::remove(AppHost::logPath());
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitForLog(page)) << AppHost::logText().toStdString();
    quit(app);
}

// Six photos sent to the resize module by a new user (single-edit mode)
// ask the five-or-more question and then all open, instead of one of them
// quietly.
TEST(ScaloraNewUserFiles, SixPhotosAskFirstAndAllOpen) {
    const QString dir = apptest::folderUnderTmp("newuser-six");
    QStringList request{"--plugin=" + apptest::kResizeModule};
    for (int i = 0; i < 6; ++i)
        request << writeJpegWithExif(dir + QString("/p%1.jpg").arg(i));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitForLog("SXMainWindow::openFiles> --firstRun"));
    AppHost second(request);
    ASSERT_TRUE(second.waitForExit(60000));
    EXPECT_TRUE(waitForLog("Answered message \"Multiple photo selection warning\" / \"There are 6 photos "
                           "selected. Are you sure you want to work with all of them?\""))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("SXMainWindow.files.documentCount()", "6")) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "true"));
    quit(app);
}
