// Photos stored for a turned or mirrored display (their EXIF orientation,
// or a turn given in browse) in the resize module, through browse's Edit in
// Resize and Edit Single Photo: the module sizes the photo as browse shows
// it, and Done writes a file that looks upright in any viewer (upright
// pixels, orientation 1) at the size asked for.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QRegularExpression>
#include <QThread>
#include <QTransform>

#include <exiv2/exiv2.hpp>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace resizeorient {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

constexpr int kWidth = 40; // the photo as it is shown: portrait
constexpr int kHeight = 60;

// Four plain quarters, so a turn or a mirror shows.
const QColor kQuarters[4] = {Qt::red, Qt::green, Qt::blue, Qt::white}; // TL, TR, BL, BR

QImage uprightPicture() {
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            img.setPixelColor(x, y, kQuarters[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)]);
    return img;
}

// The pixels a file stores for `orientation` to show `upright`.
QImage storedFor(const QImage& upright, int orientation) {
    const QTransform transpose(0, 1, 1, 0, 0, 0);
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.transformed(QTransform().rotate(180));
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return upright.transformed(transpose);
    case 6:
        return upright.transformed(QTransform().rotate(-90));
    case 7:
        return upright.transformed(transpose).transformed(QTransform().rotate(180));
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

void setOrientation(const QString& path, int orientation) {
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    file->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    file->writeMetadata();
}

// A JPEG, or a 16-bit TIFF, of `stored` tagged with `orientation`.
void writePhoto(const QString& path, const QImage& stored, int orientation, bool tiff16) {
    if (!tiff16) {
        ASSERT_TRUE(stored.save(path, "JPEG", 98));
    } else {
        const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> bytes(size_t(rgb.width()) * rgb.height() * 3);
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(bytes.data() + size_t(y) * rgb.width() * 3, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        const VXRect bounds{0, 0, rgb.width(), rgb.height()};
        VXImageOwner memory, image;
        ASSERT_EQ(0, VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, bytes.data(), 0, memory.out()));
        ASSERT_EQ(0, VXImageConvertToDepth(memory.get(), 16, image.out()));
        VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 16, 3, 1, 300, 300));
        VXColorProfileOwner srgb;
        VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
        VXDocSetColorProfile(doc.get(), srgb.get());
        VXLayerSetImage(VXDocAddLayerParams(doc.get(), "Background", bounds, 1, 0, 0, -1), image.get());
        ASSERT_EQ(0, VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatTIFF, nullptr,
                                          doc.get(), nullptr));
    }
    if (orientation != 1) setOrientation(path, orientation);
}

// What a viewer shows of a written file: its pixels turned by its EXIF
// orientation (none counts as upright).
struct Shown {
    int width = 0, height = 0;
    int orientation = 1;
    std::vector<uint8_t> rgb;
    QColor at(double fx, double fy) const {
        const int x = int(fx * width), y = int(fy * height);
        const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
        return QColor(p[0], p[1], p[2]);
    }
};

Shown shownOf(const QString& path) {
    Shown s;
    try {
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        auto it = file->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != file->exifData().end()) s.orientation = int(it->toLong());
    } catch (const Exiv2::Error&) {
    }
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()) ||
        !doc)
        return s;
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    VXImageOwner eight;
    if (image && VXImageGetDepth(image) != 8 && VXImageConvertToDepth(image, 8, eight.out()) == 0)
        image = eight.get();
    if (!image || VXImageGetNumPlanes(image) < 3) return s;
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint8_t> stored(size_t(b.width) * b.height * 3);
    if (VXImageRead2(image, b, 0, 2, stored.data(), size_t(b.width) * 3, 0)) return s;
    QImage img(stored.data(), b.width, b.height, b.width * 3, QImage::Format_RGB888);
    // Undo what storedFor did for the file's orientation.
    const QTransform transpose(0, 1, 1, 0, 0, 0);
    QImage shown;
    switch (s.orientation) {
    case 2:
        shown = img.mirrored(true, false);
        break;
    case 3:
        shown = img.transformed(QTransform().rotate(180));
        break;
    case 4:
        shown = img.mirrored(false, true);
        break;
    case 5:
        shown = img.transformed(transpose);
        break;
    case 6:
        shown = img.transformed(QTransform().rotate(90));
        break;
    case 7:
        shown = img.transformed(QTransform().rotate(180)).transformed(transpose);
        break;
    case 8:
        shown = img.transformed(QTransform().rotate(-90));
        break;
    default:
        shown = img.copy();
        break;
    }
    shown = shown.convertToFormat(QImage::Format_RGB888);
    s.width = shown.width();
    s.height = shown.height();
    s.rgb.resize(size_t(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        memcpy(s.rgb.data() + size_t(y) * s.width * 3, shown.constScanLine(y), size_t(s.width) * 3);
    return s;
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

QString colourText(const QColor& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

enum class Road { EditInResize, EditSinglePhoto };

TEST(ScaloraResizeOrientation, TheModuleSizesAndWritesThePhotoAsBrowseShowsIt) {
    const struct {
        const char* name;
        int fileOrientation;
        bool tiff16;
        bool turnedInBrowse; // a clockwise turn given in browse after import
        Road road;
        bool editOriginal = false; // the edit options' Edit Original, else Edit a Copy
    } rows[] = {
        {"JPEG 6, Edit in Resize", 6, false, false, Road::EditInResize},
        {"JPEG 8, Edit in Resize", 8, false, false, Road::EditInResize},
        {"JPEG 3, Edit in Resize", 3, false, false, Road::EditInResize},
        {"JPEG 2 (mirrored), Edit in Resize", 2, false, false, Road::EditInResize},
        {"JPEG 5 (mirrored, turned), Edit in Resize", 5, false, false, Road::EditInResize},
        {"JPEG 7 (mirrored, turned), Edit in Resize", 7, false, false, Road::EditInResize},
        {"16-bit TIFF 8, Edit in Resize", 8, true, false, Road::EditInResize},
        {"JPEG 6, Edit Single Photo", 6, false, false, Road::EditSinglePhoto},
        {"JPEG 6, Edit Original", 6, false, false, Road::EditInResize, true},
        {"JPEG stored sideways, turned in browse", 1, false, true, Road::EditInResize},
    };
    const QImage upright = uprightPicture();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        apptest::freshProfile();
        {
            QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini",
                          QSettings::IniFormat);
            ini.setValue("SingleEditModePreference", false);
            // Edit Original is chosen in the edit-options question.
            ini.setValue("ShowDocEditOptions", row.editOriginal);
            ini.sync();
        }
        const QString dir = apptest::folderUnderTmp(QStringLiteral("resize-orient"));
        const QString photo = dir + (row.tiff16 ? "/photo.tif" : "/photo.jpg");
        // A photo turned in browse is stored as a clockwise turn shows it.
        const QImage stored = storedFor(upright, row.turnedInBrowse ? 6 : row.fileOrientation);
        ASSERT_NO_FATAL_FAILURE(writePhoto(photo, stored, row.fileOrientation, row.tiff16));

        AppHost app({dir});
        ASSERT_TRUE(app.waitForPong() && waitFor("BRPlugin.isModuleActive()", "true"))
            << AppHost::logText().toStdString();
        ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(dir) + ")"), "0");
        // The grid lists the photo once the folder's read is done (on a busy
        // machine after the navigation has answered).
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(photo) + "])", "1", 30000));
        if (row.turnedInBrowse) {
            ASSERT_EQ(ask("BRController.rotateSelectedPhotos(2)"), "0") << AppHost::logText().toStdString();
            // The turn reaches the catalog after the command has answered on
            // a busy machine.
            QString turn;
            for (int attempt = 0; attempt < 150; ++attempt) {
                turn = ask("BRController.photoTurn(" + quoted(photo) + ")");
                if (turn.startsWith("6 ")) break;
                QThread::msleep(200);
            }
            ASSERT_TRUE(turn.startsWith("6 ")) << turn.toStdString();
        }
        if (row.road == Road::EditInResize) {
            ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
            if (row.editOriginal) ask("answerDialog({button: 'accept', fields: {radioEditOriginal: true}})");
            ask("BRMenus.triggerItem(601)");
        } else {
            ASSERT_EQ(ask("BRController.editSingleImagePath(" + quoted(photo) + ")"), "0")
                << AppHost::logText().toStdString();
        }
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        ask("answerDialog(null)");
        // Pixel Dimensions speak of the photo as it is shown.
        EXPECT_EQ(ask("GXPlugin.outputSize()"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight));
        ASSERT_EQ(ask("String(GXPlugin.setOutputWidthPercent(50))"), "0");
        EXPECT_EQ(ask("GXPlugin.outputSize()"), QStringLiteral("%1x%2").arg(kWidth / 2).arg(kHeight / 2));

        const QStringList before = QDir(dir).entryList(QDir::Files);
        const QString saved = dir + "/saved.tif";
        if (row.road == Road::EditSinglePhoto)
            ask("SXMainWindow.files.answerSaveDialogs([" + quoted(saved) + "])");
        ask("GXPlugin.OnApply()");
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false")) << AppHost::logText().toStdString();
        QStringList written = QDir(dir).entryList(QDir::Files);
        for (const QString& f : before)
            written.removeAll(f);
        written = written.filter(QRegularExpression("\\.(psd|tif|jpg)$"));
        ASSERT_EQ(written.size(), 1) << QDir(dir).entryList(QDir::Files).join(", ").toStdString()
                                     << AppHost::logText().toStdString();

        // The original edited is saved under a numbered name in its own format.
        if (row.editOriginal) EXPECT_TRUE(written.first().endsWith(".jpg")) << written.first().toStdString();
        const Shown shown = shownOf(dir + "/" + written.first());
        EXPECT_EQ(shown.orientation, 1) << "the written pixels are upright";
        EXPECT_EQ(shown.width, kWidth / 2);
        EXPECT_EQ(shown.height, kHeight / 2);
        if (shown.width != kWidth / 2 || shown.height != kHeight / 2) {
            quit(app);
            continue;
        }
        const double at[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(near(shown.at(at[q][0], at[q][1]), kQuarters[q]))
                << "quarter " << q << ": " << colourText(shown.at(at[q][0], at[q][1])).toStdString();
        quit(app);
    }
}

} // namespace resizeorient
