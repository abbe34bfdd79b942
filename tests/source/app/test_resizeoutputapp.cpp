// What the resize module writes, in the real application through the test
// route, for a real photo (a JPEG with an sRGB profile, EXIF and a GPS
// position): Done, the module's Export dialog and its Export with Preset
// at 50 %, 200 % and 400 %, with either engine algorithm: with a new
// user's settings (no settings file: Done saves through the save dialog),
// with single-edit mode turned off (Done writes the edit copy) and with the
// settings the other application tests use. Every file has the size the module showed, the whole picture
// (close to a plain Lanczos resize of the photo), the photo's colours, its EXIF and GPS and its profile;
// Cancel leaves the photo as it was, byte for byte.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

#include <cmath>
#include <exiv2/exiv2.hpp>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

using apptest::ask;
using apptest::quoted;
using apptest::waitFor;

const QString kResizeModule = QStringLiteral("com.tessolsoftware.kmf.growixplugin");

// Interleaved 8-bit RGB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint8_t at(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

// The patch of fine texture, as a share of the picture: x from 5/8 to 7/8,
// y from 1/8 to 3/8, widened on every side by a margin (narrowed by a
// negative one).
bool inTexture(int x, int y, int w, int h, int mx = 0, int my = 0) {
    return x >= w * 5 / 8 - mx && x < w * 7 / 8 + mx && y >= h / 8 - my && y < h * 3 / 8 + my;
}

// A photo-like picture: smooth waves of colour, a dark-to-light ramp, a
// patch of saturated red, whose colour a wrong profile conversion changes
// most, and a patch of fine texture (every pixel its own), which a picture
// made from a smaller copy of the photo loses.
Picture makePicture(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* s = &p.rgb[(size_t(y) * w + x) * 3];
            double r = 120 + 90 * std::sin(x / 23.0) * std::cos(y / 31.0);
            double g = 110 + 70 * std::sin((x + y) / 41.0);
            double b = 40 + 170.0 * y / h;
            if (x > w / 8 && x < w * 3 / 8 && y > h / 2 && y < h * 7 / 8) r = 160, g = 34, b = 11;
            if (inTexture(x, y, w, h)) {
                const uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
                r = 70 + (n % 97), g = 80 + (n / 97 % 89), b = 90 + (n / 8633 % 83);
            }
            s[0] = uint8_t(std::lround(std::clamp(r, 0.0, 255.0)));
            s[1] = uint8_t(std::lround(std::clamp(g, 0.0, 255.0)));
            s[2] = uint8_t(std::lround(std::clamp(b, 0.0, 255.0)));
        }
    return p;
}

// The picture as an sRGB JPEG at 300 pixels per inch, then EXIF with a
// camera and a GPS position written into it.
void writePhoto(const QString& path, const Picture& p) {
    const VXRect bounds{0, 0, p.width, p.height};
    VXImageRef memory = nullptr, image = nullptr;
    ASSERT_EQ(0, VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, const_cast<uint8_t*>(p.rgb.data()), 0,
                                     &memory));
    ASSERT_EQ(0, VXImageCreateCopy(memory, &image));
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocSetColorProfile(doc, srgb);
    VXColorProfileRelease(srgb);
    VXLayerSetImage(VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1), image);
    VXImageRelease(image);
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    VXImageFormatOptionsSetJpegQuality(options, 95);
    ASSERT_EQ(0, VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, options, doc,
                                      nullptr));
    VXImageFormatOptionsRelease(options);
    VXDocRelease(doc);

    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.Image.Make"] = "TestCam";
    exif["Exif.Image.Model"] = "TC-1";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 51/1 24/1");
    exif["Exif.GPSInfo.GPSLatitude"] = latitude;
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    Exiv2::URationalValue longitude;
    longitude.read("2/1 21/1 3/1");
    exif["Exif.GPSInfo.GPSLongitude"] = longitude;
    file->writeMetadata();
}

// A file as the application's own reader sees it: its pixels in 8 bits
// and whether it carries an sRGB profile.
struct Decoded {
    Picture picture;
    bool srgb = false;
    bool adobeRgb = false;
    bool ok = false;
};

Decoded decode(const QString& path) {
    Decoded d;
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &doc) || !doc)
        return d;
    VXColorProfileRef srgb = nullptr, adobe = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe);
    VXColorProfileRef own = VXDocGetColorProfile(doc);
    d.srgb = own && VXColorProfileEqual(own, srgb);
    // The writer's Adobe RGB is its own copy of the profile: known by name.
    d.adobeRgb = own && (VXColorProfileEqual(own, adobe) ||
                         QString::fromStdString(VXColorProfileGetDisplayName(own)).startsWith("Adobe RGB"));
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
    VXImageRef eight = nullptr;
    if (image && VXImageGetDepth(image) != 8 && VXImageConvertToDepth(image, 8, &eight) == 0) image = eight;
    // The colours of another profile as sRGB ones, to compare with the photo.
    VXImageRef asSrgb = nullptr;
    if (image && own && !d.srgb &&
        VXImageCreateWithParams2(VXImageGetBounds(image), 8, VXImageGetNumPlanes(image), kVXColorSpaceRGB,
                                 VXImageGetTransparency(image), kVXImageInterleaved, &asSrgb) == 0 &&
        VXColorProfileConvertProfile2(own, srgb, image, asSrgb, VXImageGetBounds(image), 0, 2) == 0)
        image = asSrgb;
    VXColorProfileRelease(srgb);
    VXColorProfileRelease(adobe);
    if (image && VXImageGetNumPlanes(image) >= 3) {
        const VXRect b = VXImageGetBounds(image);
        d.picture.width = b.width;
        d.picture.height = b.height;
        d.picture.rgb.resize(size_t(b.width) * b.height * 3);
        d.ok = VXImageRead2(image, b, 0, 2, d.picture.rgb.data(), size_t(b.width) * 3, 0) == 0;
    }
    VXImageRelease(asSrgb);
    VXImageRelease(eight);
    VXDocRelease(doc);
    return d;
}

// A plain Lanczos (three lobes) resize, the reference a good resize is
// close to.
std::vector<std::vector<std::pair<int, double>>> lanczosWeights(int from, int to) {
    const double scale = double(to) / from, support = 3.0 * std::max(1.0, 1.0 / scale);
    const double stretch = std::max(1.0, 1.0 / scale);
    auto kernel = [](double t) {
        t = std::fabs(t);
        if (t < 1e-9) return 1.0;
        if (t >= 3.0) return 0.0;
        const double pt = M_PI * t;
        return 3.0 * std::sin(pt) * std::sin(pt / 3.0) / (pt * pt);
    };
    std::vector<std::vector<std::pair<int, double>>> weights(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        double sum = 0;
        for (int j = int(std::floor(centre - support)); j <= int(std::ceil(centre + support)); ++j) {
            const double w = kernel((j - centre) / stretch);
            if (w == 0) continue;
            weights[size_t(i)].push_back({std::clamp(j, 0, from - 1), w});
            sum += w;
        }
        for (auto& w : weights[size_t(i)])
            w.second /= sum;
    }
    return weights;
}

Picture lanczos(const Picture& in, int w, int h) {
    const auto wx = lanczosWeights(in.width, w), wy = lanczosWeights(in.height, h);
    std::vector<double> rows(size_t(in.height) * w * 3);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (const auto& [j, weight] : wx[size_t(x)])
                    v += weight * in.at(j, y, c);
                rows[(size_t(y) * w + x) * 3 + c] = v;
            }
    Picture out{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (const auto& [j, weight] : wy[size_t(y)])
                    v += weight * rows[(size_t(j) * w + x) * 3 + c];
                out.rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
    return out;
}

// Over the photo-like part: the texture patch (and a margin of the
// reference's reach around it) left out, for what a resampler makes of
// noise is its own.
double psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    size_t count = 0;
    const int mx = std::max(4, a.width / 40), my = std::max(4, a.height / 40);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (inTexture(x, y, a.width, a.height, mx, my)) continue;
            for (int c = 0; c < 3; ++c) {
                const double d = double(a.at(x, y, c)) - b.at(x, y, c);
                sum += d * d;
            }
            count += 3;
        }
    const double mse = count ? sum / double(count) : 0;
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The share of side-by-side pixels inside the texture patch (its margins
// left out) that are the same colour: every pixel of the photo's texture is
// its own, so an enlargement shares few; a picture scaled up from a smaller
// copy by repeating pixels shares most (3 in 4 at 200 %).
double repeatedInTexture(const Picture& p) {
    size_t same = 0, pairs = 0;
    const int mx = p.width / 40, my = p.height / 40;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x + 1 < p.width; ++x) {
            if (!inTexture(x, y, p.width, p.height, -mx, -my) ||
                !inTexture(x + 1, y, p.width, p.height, -mx, -my))
                continue;
            ++pairs;
            same += p.at(x, y, 0) == p.at(x + 1, y, 0) && p.at(x, y, 1) == p.at(x + 1, y, 1) &&
                    p.at(x, y, 2) == p.at(x + 1, y, 2);
        }
    return pairs ? double(same) / double(pairs) : 0;
}

std::array<double, 3> means(const Picture& p) {
    std::array<double, 3> m{0, 0, 0};
    for (size_t i = 0; i < p.rgb.size(); ++i)
        m[i % 3] += p.rgb[i];
    for (double& v : m)
        v /= double(p.rgb.size() / 3);
    return m;
}

struct Facts {
    bool camera = false, gps = false;
};
Facts exifOf(const QString& path) {
    Facts f;
    try {
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        const Exiv2::ExifData& exif = file->exifData();
        auto make = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
        f.camera = make != exif.end() && make->toString() == "TestCam";
        f.gps = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")) != exif.end();
    } catch (const Exiv2::Error&) {
    }
    return f;
}

QByteArray outputBytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a folder not in `before`, once `count` of them are there
// and their sizes have settled (or the time is up).
QStringList newOutputFiles(const QString& dir, const QStringList& before, int count, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    QStringList files;
    do {
        files = QDir(dir).entryList(QDir::Files, QDir::Name);
        for (const QString& old : before)
            files.removeAll(old);
        files.erase(
            std::remove_if(files.begin(), files.end(), [](const QString& f) { return f.startsWith('.'); }),
            files.end());
        if (files.size() >= count) {
            QThread::msleep(300);
            break;
        }
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return files;
}

// NewUser: no settings file at all (single-edit mode, the edit-options
// question asked); SingleEditOff: a new user who turned single-edit mode
// off (Done writes the edit copy); TestSettings: that and no question.
enum class OutputProfile { NewUser, SingleEditOff, TestSettings };

std::string profileName(const ::testing::TestParamInfo<OutputProfile>& info) {
    switch (info.param) {
    case OutputProfile::NewUser:
        return "NewUser";
    case OutputProfile::SingleEditOff:
        return "SingleEditOff";
    case OutputProfile::TestSettings:
        break;
    }
    return "TestSettings";
}

// One of the roads out of the module at one size.
struct Case {
    int percent;
    int algorithm; // the algorithm pane's choice (0 the default)
};
const Case kCases[] = {{50, 0}, {200, 0}, {400, 0}, {200, 1}, {400, 1}};

class ResizeOutput : public ::testing::TestWithParam<OutputProfile> {
protected:
    void SetUp() override {
        dir = apptest::folderUnderTmp(QStringLiteral("resize-output"));
        out = apptest::folderUnderTmp(QStringLiteral("resize-output-out"));
        photo = dir + "/photo.jpg";
        writePhoto(photo, makePicture(535, 426));
        original = outputBytesOf(photo);
        const Decoded d = decode(photo);
        ASSERT_TRUE(d.ok && d.srgb);
        source = d.picture;
        ASSERT_TRUE(exifOf(photo).gps);
        QFile::remove(AppHost::logPath());
        // Every test starts from a profile of its own: no settings, presets
        // or catalog an earlier test left (the tests share one HOME).
        for (const char* root : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            QDir(qEnvironmentVariable(root) + "/Varnel").removeRecursively();
        const QString settingsPath = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
        if (GetParam() == OutputProfile::NewUser) {
            ASSERT_FALSE(QFileInfo::exists(settingsPath));
        } else {
            QSettings ini(settingsPath, QSettings::IniFormat);
            ini.setValue("SingleEditModePreference", false);
            if (GetParam() == OutputProfile::TestSettings) ini.setValue("ShowDocEditOptions", false);
            ini.sync();
        }
        app = std::make_unique<AppHost>(QStringList{"--plugin=" + kResizeModule, photo});
        ASSERT_TRUE(app->waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    }
    void TearDown() override {
        if (app) apptest::quit(*app);
    }

    QString run(const QString& script) {
        return AppHost::runScript("output.js", script + "\nsuccess = true;\n", AppHost::testToken())
            .value("Test Message");
    }
    // Sets the size and algorithm; the size the module then shows.
    QString setUp(const Case& c) {
        EXPECT_EQ(
            "0",
            run(QStringLiteral("testlog(String(GXPlugin.sendResizeMessage(48, %1, 0)));").arg(c.algorithm)));
        EXPECT_EQ("0",
                  run(QStringLiteral("testlog(String(GXPlugin.setOutputWidthPercent(%1)));").arg(c.percent)));
        return run("testlog(GXPlugin.outputSize());");
    }
    // A JPEG preset that keeps everything and writes sRGB into `out`, or
    // where `destination`'s keys say.
    QString makePreset(const QString& name = QStringLiteral("Whole"),
                       const QString& profile = QStringLiteral("sRGB"),
                       const QJsonObject& destination = QJsonObject()) {
        QJsonObject allMetadata;
        for (const char* key :
             {"keywords", "descriptions", "ratingsLabels", "EXIF_UserComments", "EXIF_GPS", "IPTC_Contact",
              "IPTC_Content", "IPTC_Image", "IPTC_Status", "IPTC_Copyright", "cameraInfo"})
            allMetadata.insert(QLatin1String(key), true);
        QJsonObject preset{
            {"name", name},
            {"fileType", 2},
            {"quality", 95},
            {"colorProfile", profile},
            {"dest", 1},
            {"destFolder", QJsonObject{{"path", out + "/"}, {"folder", true}}},
            // "All Metadata" ticked.
            {"metadata", QJsonObject{{"enabled", true}, {"filter", allMetadata}}},
        };
        for (auto it = destination.begin(); it != destination.end(); ++it)
            preset.insert(it.key(), it.value());
        return run("testlog(SXExportDialog.createPreset(" +
                   quoted(QString::fromUtf8(QJsonDocument(preset).toJson(QJsonDocument::Compact))) + "));");
    }

    // adobeRgb: the file is in Adobe RGB (compared as sRGB), else in sRGB.
    void expectWholePicture(const QString& path, const QString& shown, const Case& c, bool adobeRgb = false) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 %, algorithm %3")
                         .arg(path)
                         .arg(c.percent)
                         .arg(c.algorithm)
                         .toStdString());
        const Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << AppHost::logText().toStdString();
        EXPECT_EQ(shown.toStdString(),
                  QStringLiteral("%1x%2").arg(d.picture.width).arg(d.picture.height).toStdString());
        const int w = int(std::lround(535 * c.percent / 100.0)),
                  h = int(std::lround(426 * c.percent / 100.0));
        ASSERT_NEAR(w, d.picture.width, 1);
        ASSERT_NEAR(h, d.picture.height, 1);
        EXPECT_GE(psnr(lanczos(source, d.picture.width, d.picture.height), d.picture), 30.0);
        // The photo's own detail at the new size, not a smaller copy's
        // pixels repeated (the interactive preview's quick image).
        if (c.percent > 100) {
            EXPECT_LT(repeatedInTexture(d.picture), 0.2);
        }
        const auto a = means(source), b = means(d.picture);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[size_t(i)], b[size_t(i)], 3.0) << "channel " << i;
        EXPECT_EQ(!adobeRgb, d.srgb);
        EXPECT_EQ(adobeRgb, d.adobeRgb);
        const Facts facts = exifOf(path);
        EXPECT_TRUE(facts.camera);
        EXPECT_TRUE(facts.gps);
    }

    QString dir, out, photo;
    QByteArray original;
    Picture source;
    std::unique_ptr<AppHost> app;
};

} // namespace

TEST_P(ResizeOutput, DoneWritesTheWholePictureAtTheShownSize) {
    QStringList seen{"photo.jpg"};
    bool first = true;
    for (const Case& c : kCases) {
        if (!first) {
            run("SXMainWindow.files.openFileList([" + quoted(photo) + "]);");
            ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        }
        first = false;
        // The crop tool's box shows only with the crop tool, also in a
        // later opening (whose view still holds the box of an earlier one).
        EXPECT_EQ("false", ask("GXPlugin.cropBoxShown()"));
        const QString shown = setUp(c);
        // In single-edit mode Done saves a new file through the save
        // dialog, and outside it the edit copy the question made is saved
        // through one: answered with a name only, the offered type stands.
        if (GetParam() != OutputProfile::TestSettings)
            run(QStringLiteral("SXMainWindow.files.answerSaveDialogs([%1]); "
                               "SXMainWindow.files.answerValueDialogs([95]);")
                    .arg(quoted(QStringLiteral("%1/done-%2-%3").arg(dir).arg(c.percent).arg(c.algorithm))));
        run("GXPlugin.OnApply();");
        const QStringList files = newOutputFiles(dir, seen, 1);
        ASSERT_EQ(1, files.size()) << AppHost::logText().toStdString();
        seen << files;
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
        expectWholePicture(dir + "/" + files.first(), shown, c);
        EXPECT_EQ(original, outputBytesOf(photo));
    }
    // Cancel after an enlargement writes nothing and leaves the photo.
    run("SXMainWindow.files.openFileList([" + quoted(photo) + "]);");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true"));
    run("GXPlugin.setToolModeSlot(18);");
    EXPECT_EQ("true", ask("GXPlugin.cropBoxShown()"));
    run("GXPlugin.setToolModeSlot(9);");
    EXPECT_EQ("false", ask("GXPlugin.cropBoxShown()"));
    setUp({400, 0});
    if (GetParam() == OutputProfile::NewUser) {
        // Done with its Save Photo dialog dismissed writes nothing and keeps
        // the module open: the edit is not lost.
        run("SXMainWindow.files.answerSaveDialogs([]); GXPlugin.OnApply();");
        EXPECT_TRUE(newOutputFiles(dir, seen, 1, 2000).isEmpty());
        EXPECT_EQ("true", ask("GXPlugin.isModuleActive()"));
    }
    run("GXPlugin.OnCancel();");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    EXPECT_EQ(seen.size(), QDir(dir).entryList(QDir::Files).size());
    EXPECT_EQ(original, outputBytesOf(photo));
}

TEST_P(ResizeOutput, ExportWithPresetWritesTheWholePictureAtTheShownSize) {
    const QString id = makePreset();
    ASSERT_FALSE(id.isEmpty()) << AppHost::logText().toStdString();
    QStringList seen;
    for (const Case& c : kCases) {
        const QString shown = setUp(c);
        run("GXPlugin.exportWithPreset(" + quoted(id) + ");");
        const QStringList files = newOutputFiles(out, seen, 1);
        ASSERT_EQ(1, files.size()) << AppHost::logText().toStdString();
        seen << files;
        expectWholePicture(out + "/" + files.first(), shown, c);
    }
    EXPECT_EQ("true", ask("GXPlugin.isModuleActive()"));
    EXPECT_EQ(original, outputBytesOf(photo));
}

// A preset with another profile: the file carries it and the colours are
// the photo's, converted (from sRGB, the photo's own: the module's pixels
// are no longer the working space's under the photo's name).
TEST_P(ResizeOutput, ExportWithAnAdobeRgbPresetWritesThatProfileWithThePhotosColours) {
    const QString id = makePreset(QStringLiteral("Adobe"), QStringLiteral("Adobe RGB"));
    ASSERT_FALSE(id.isEmpty()) << AppHost::logText().toStdString();
    const Case c{200, 0};
    const QString shown = setUp(c);
    run("GXPlugin.exportWithPreset(" + quoted(id) + ");");
    const QStringList files = newOutputFiles(out, {}, 1);
    ASSERT_EQ(1, files.size()) << AppHost::logText().toStdString();
    expectWholePicture(out + "/" + files.first(), shown, c, true);
}

TEST_P(ResizeOutput, TheExportDialogWritesTheWholePictureAtTheShownSize) {
    ASSERT_FALSE(makePreset().isEmpty()) << AppHost::logText().toStdString();
    QStringList seen;
    for (const Case& c : kCases) {
        const QString shown = setUp(c);
        const QString problems = run("SXExportDialog.answerNextDialog('{\"check\":[\"Whole\"]}');\n"
                                     "GXPlugin.exportFromModule();\n"
                                     "testlog(SXExportDialog.lastProblems());");
        const QStringList files = newOutputFiles(out, seen, 1);
        ASSERT_EQ(1, files.size()) << problems.toStdString() << AppHost::logText().toStdString();
        seen << files;
        expectWholePicture(out + "/" + files.first(), shown, c);
    }
    EXPECT_EQ("true", ask("GXPlugin.isModuleActive()"));
    EXPECT_EQ(original, outputBytesOf(photo));
}

// A preset that writes beside the original, into a subfolder: every road
// out of the module writes into the photo's folder under the photo's name,
// also for a new user, whose single-edit mode has the module edit a copy
// without a file of its own. The original stays as it was.
TEST_P(ResizeOutput, ExportBesideTheOriginalWritesIntoThePhotosFolder) {
    const QString id =
        makePreset(QStringLiteral("Beside"), QStringLiteral("sRGB"),
                   QJsonObject{{"dest", 0}, {"subfolder", "Resized"}, {"subfolderEnabled", true}});
    ASSERT_FALSE(id.isEmpty()) << AppHost::logText().toStdString();
    const QString sub = dir + "/Resized";
    const Case c{200, 0};
    const QString shown = setUp(c);
    run("GXPlugin.exportWithPreset(" + quoted(id) + ");");
    QStringList seen = newOutputFiles(sub, {}, 1);
    ASSERT_EQ(QStringList{"photo.jpg"}, seen) << AppHost::logText().toStdString();
    expectWholePicture(sub + "/photo.jpg", shown, c);
    EXPECT_EQ(original, outputBytesOf(photo));

    // The Export dialog, then Export with Previous (the presets the dialog
    // ran): their files too go beside the first, named after the photo.
    const auto expectBeside = [&](const QString& what) {
        SCOPED_TRACE(what.toStdString());
        const QStringList files = newOutputFiles(sub, seen, 1);
        ASSERT_FALSE(files.isEmpty()) << AppHost::logText().toStdString();
        for (const QString& file : files) {
            EXPECT_TRUE(file.startsWith("photo")) << file.toStdString();
            expectWholePicture(sub + "/" + file, shown, c);
        }
        seen << files;
    };
    run("SXExportDialog.answerNextDialog('{\"check\":[\"Beside\"]}');\nGXPlugin.exportFromModule();");
    expectBeside(QStringLiteral("the Export dialog"));
    ASSERT_EQ("true", ask("GXPlugin.triggerMenuItem('File/Export with Previous')"));
    expectBeside(QStringLiteral("Export with Previous"));

    EXPECT_EQ(original, outputBytesOf(photo));
    EXPECT_EQ(QStringList{"photo.jpg"}, QDir(dir).entryList(QDir::Files));
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ("true", ask("GXPlugin.isModuleActive()"));
}

INSTANTIATE_TEST_SUITE_P(Settings, ResizeOutput,
                         ::testing::Values(OutputProfile::NewUser, OutputProfile::SingleEditOff,
                                           OutputProfile::TestSettings),
                         profileName);
