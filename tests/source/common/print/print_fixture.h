#pragma once
// Shared helpers of the print tests: photo files written by our own
// writers, a module that hands out its open document like the resize
// module, and poppler's tools to read the PDFs back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFPluginInterface.h"

namespace printtest {

using Pixel = std::function<void(int x, int y, uint16_t rgb[3])>;

// Left half red, right half blue (16-bit full scale).
inline void halves(int x, int y, uint16_t rgb[3], int w) {
    (void)y;
    // Integer division puts the middle column of an odd width on the blue side: for w = 5, columns
    // 0 and 1 are red and 2 to 4 blue. The extra w means a caller wraps this in a lambda to get a
    // Pixel.
    rgb[0] = x < w / 2 ? 65535 : 0;
    rgb[1] = 0;
    rgb[2] = x < w / 2 ? 0 : 65535;
}

// The caller owns the returned reference; writePhoto() hands it to a VXImageOwner.
inline VXImageRef makeImage(int w, int h, int depth, const Pixel& pixel) {
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2({0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
        kVXNoErr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Not initialised, so the pixel function must set all three values.
            uint16_t rgb[3];
            pixel(x, y, rgb);
            for (int c = 0; c < 3; ++c) {
                uint8_t* p = VXImageGetSamplePointer(image, x, y, c);
                // Values are given at 16-bit scale whatever the depth. Other depths store one
                // byte, the high one: 65535 becomes 255 and 32768 becomes 128.
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(p) = rgb[c];
                else
                    *p = uint8_t(rgb[c] >> 8);
            }
        }
    return image;
}

// Writes a photo file (`type`) of the pixels, in `profile`, tagged with an
// EXIF orientation other than 1 when one is given.
inline bool writePhoto(const QString& path, int w, int h, int depth, int32_t type, uint32_t profile,
                       const Pixel& pixel, int32_t orientation = 1) {
    // w and h describe the stored pixels; a given orientation is only a tag and turns nothing
    // here.
    VXImageOwner image(makeImage(w, h, depth, pixel));
    VXColorProfileOwner p;
    if (VXColorProfileCreateStandard(profile, p.out())) return false;
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, 1, 300, 300));
    if (!doc) return false;
    VXDocSetColorProfile(doc.get(), p.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    if (!layer || VXLayerSetImage(layer, image.get())) return false;
    VXDocSetCompositeImage(doc.get(), image.get());
    if (orientation != 1) {
        VXMetaDataOwner metadata;
        if (VXMetaDataCreate(metadata.out())) return false;
        VXMetaDataSetOrientation(metadata.get(), orientation);
        VXDocSetMetaData(doc.get(), metadata.get());
    }
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, nullptr, doc.get(), nullptr) ==
           kVXNoErr;
}

// A module with an open document read from a file: the preview is at most
// 300 pixels, the full render the file's own pixels. Counts both.
class FileModule : public KMFPluginInterface {
public:
    explicit FileModule(const QString& path) : mPath(path) {}
    int pluginInfo(KMFPluginInfo&) override { return 0; }
    // Hands back references the caller must release, and returns 0 or an error code. The counters
    // go up before anything can fail, so failed calls count too.
    int createCompositeImage(bool preview, VXImage** image, VXColorProfile** profile, QSize& size,
                             VXProgress*) override {
        (preview ? previews : fullRenders)++;
        // The hook runs for full renders alone, and a non-zero result is returned as the render's
        // error before the file is opened.
        if (!preview && beforeFull) {
            if (int err = beforeFull()) return err;
        }
        VXDocRef doc = nullptr;
        if (VXResult err =
                VXImageFormatCreateDocFromFile(QFile::encodeName(mPath).constData(), nullptr, nullptr, &doc))
            return err;
        VXDocOwner owner(doc);
        // Borrowed from the document, which owner releases on return; whatever is handed out as it
        // stands is therefore retained first.
        VXImageRef composite = VXDocGetCompositeImage(doc);
        if (!composite) return 1003;
        // The full photo's size is reported for a preview too, not the size of the scaled image.
        size = QSize(VXImageGetWidth(composite), VXImageGetHeight(composite));
        if (reportNoSize) size = QSize(0, 0);
        if (preview) {
            // Scales the long side to 300: 3000 x 2000 gives s = 0.1 and a 300 x 200 preview. A
            // long side of 150 gives s = 2, so small photos are enlarged.
            const double s = 300.0 / std::max(size.width(), size.height());
            if (VXResult err = VXImageCreateScaledImage2(composite, int(VXImageGetWidth(composite) * s),
                                                         int(VXImageGetHeight(composite) * s), image))
                return err;
        } else {
            *image = VXImageRetain(composite);
        }
        *profile = VXColorProfileRetain(VXDocGetColorProfile(doc));
        return 0;
    }
    // Atomic, so a test can read the counts while another thread renders.
    std::atomic<int> previews{0};
    std::atomic<int> fullRenders{0};
    std::function<int()> beforeFull;
    bool reportNoSize = false;

private:
    QString mPath;
};

inline bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Exit code and error output are not looked at. A tool that cannot start gives an empty string,
// which the parsers below turn into -1, an empty size or an empty list.
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf) {
    // The label is 6 characters long, so "Pages:   3" leaves "3"; -1 means that no such line was
    // printed.
    for (const QString& line : run("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

inline QString pdfPageSize(const QString& pdf) {
    for (const QString& line : run("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Page size:")) return line.mid(10).trimmed();
    return QString();
}

struct PdfImage {
    int page = 0;
    int width = 0;
    int height = 0;
    QString encoding;
};
inline QList<PdfImage> pdfImages(const QString& pdf) {
    QList<PdfImage> out;
    const QStringList lines = run("pdfimages", {"-list", pdf}).split('\n');
    // The first two lines are the column titles and the rule under them.
    for (int i = 2; i < lines.size(); ++i) {
        // Collapsing the padding makes the columns countable: "1 0 image 3000 2000 rgb 3 8 jpeg
        // no" gives page 1, 3000 x 2000, "jpeg". The empty last line has too few fields and is
        // skipped, as are soft masks, which would otherwise count as images.
        const QStringList f = lines.at(i).simplified().split(' ');
        if (f.size() < 10 || f.at(2) == QLatin1String("smask")) continue;
        out.append(PdfImage{f.at(0).toInt(), f.at(3).toInt(), f.at(4).toInt(), f.at(8)});
    }
    return out;
}

// One page rendered at `dpi`.
inline QImage pdfPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath("page");
    // With -singlefile the tool adds no page number to the name, so the result is base plus
    // ".png".
    run("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", "-png", pdf, base});
    // The pixels are loaded before dir deletes the file; a failed render gives a null image.
    return QImage(base + ".png");
}

// The tolerance is per channel and inclusive: 250 against 255 passes at 5. Alpha is not compared.
inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace printtest
