// handoffbench [--entries N] [--photos N] [--megapixels M] [--package-files F]
//
// 1. The external-editor scan over N desktop entries (a tenth of them name
//    known programs), milliseconds per scan.
// 2. A share of P photos of M megapixels (the job renders each into a JPEG
//    on the "SXShareJob" queue) against decoding each photo and writing it
//    as JPEG through the format layer, as a document save does; the ratio.
// 3. Installing a preset package of F files (--package-files, 1,000) into
//    the support folders against unpacking the same package with the
//    archive layer alone; the ratio.
// Runs offscreen in a temporary folder; never fails.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

#include "SXExternalEditor.h"
#include "SXPhotoBuilder.h"
#include "SXPresetPkgMgr.h"
#include "SXShareJob.h"
#include "vx/archive/VXUnzip.h"
#include "vx/archive/VXZipArchive.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "benchstats.h"

namespace {

using benchstats::argValue;

// Builds a one-layer 8-bit RGB document from a computed pattern and saves it through the format
// layer, so the share test needs no sample photos. Returns the save's result code; the options and
// the document are released whether or not the save worked.
VXResult writePhoto(const QString& path, int w, int h) {
    const VXRect bounds{0, 0, w, h};
    // Rows are packed at w * 3 bytes with no padding. The size_t casts keep the product out of
    // int, which would overflow from about 716 megapixels on. The buffer lives until the function
    // returns, after the image and document references are released.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
            // Red rises from left to right and green from top to bottom. As x stays below w, the
            // quotient stops at 254: for w = 6000, x = 5999 gives 254. Blue is the low byte of x ^
            // y, which adds fine detail for the JPEG coder to work on.
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t((x ^ y) & 0xff);
        }
    VXImageRef image = nullptr;
    VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &image);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocSetColorProfile(doc, srgb);
    VXColorProfileRelease(srgb);
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXImageRelease(image);
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    const VXResult err =
        VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, options, doc, nullptr);
    VXImageFormatOptionsRelease(options);
    VXDocRelease(doc);
    return err;
}

// Fills a private applications folder and points the scan at it, so the time depends on the entry
// count and not on the programs installed on the machine.
void scanBench(const QString& root, int entries) {
    const QString apps = QDir(root).filePath("applications");
    const QString bin = QDir(root).filePath("bin");
    QDir().mkpath(apps);
    QDir().mkpath(bin);
    const QStringList known = {"gimp", "krita", "darktable", "rawtherapee", "vlc"};
    for (const QString& k : known) {
        QFile f(QDir(bin).filePath(k));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (int i = 0; i < entries; ++i) {
        QFile f(QDir(apps).filePath(QStringLiteral("app%1.desktop").arg(i)));
        f.open(QIODevice::WriteOnly);
        // Entries 0, 10, 20 and so on take the known programs in turn: entry 10 gets krita, and
        // entry 50 comes back to gimp. With 500 entries, 50 name a known program, ten for each of
        // the five.
        const QString program = i % 10 == 0 ? QDir(bin).filePath(known[(i / 10) % known.size()])
                                            : QStringLiteral("/usr/bin/prog%1").arg(i);
        QTextStream(&f) << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=" << program
                        << " %U\n"
                        << "Comment=An application entry of ordinary length\nCategories=Graphics;\n";
    }
    const int rounds = 5;
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
        // A new manager for each round keeps one round's list out of the next. Its construction
        // and destruction are timed too, and the printed figure is the mean of the rounds.
        SXExternalEditorMgr mgr;
        mgr.setApplicationFolders({apps});
        mgr.scanInstalledEditors();
        found = mgr.editorCount();
    }
    std::printf("editor scan: %d entries, %d programs found, %.2f ms per scan\n", entries, found,
                double(timer.nsecsElapsed()) / 1e6 / rounds);
}

void shareBench(const QString& root, int photos, int megapixels) {
    // Gives a 3:2 photo: 24 megapixels make w = sqrt(36,000,000) = 6000 and h = 24,000,000 / 6000
    // = 4000. megapixels must be above zero, because h is divided by w.
    const int w = int(std::sqrt(megapixels * 1e6 * 1.5)), h = int(megapixels * 1e6 / w);
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        paths << QDir(root).filePath(QStringLiteral("photo%1.jpg").arg(i));
        writePhoto(paths.last(), w, h);
    }
    // Started after the photos are written, so making them counts in neither figure.
    QElapsedTimer timer;
    timer.start();
    QString outDir = QDir(root).filePath("direct");
    QDir().mkpath(outDir);
    for (const QString& p : paths) {
        SXPhotoBuilder builder;
        builder.setLoad16Bit(false);
        builder.setLoadComposite(true);
        VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
        // Zero means the photo loaded. One that fails is skipped, but the time spent on it stays
        // in the total.
        if (builder.loadFromInfo(l) == 0) {
            VXImageFormatOptionsRef options = nullptr;
            VXImageFormatOptionsCreate(&options);
            VXImageFormatSaveDoc(
                QFile::encodeName(QDir(outDir).filePath(QFileInfo(p).fileName())).constData(),
                kVXImageFormatJPEG, options, builder.doc(), nullptr);
            VXImageFormatOptionsRelease(options);
        }
        l->Release();
    }
    const double direct = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    SXShareJob job;
    for (const QString& p : paths) {
        VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
        job.addLocation(l);
        l->Release();
    }
    // The clock and the result list are read as soon as start() returns, so the figure relies on
    // start() coming back only when the photos are done.
    job.start();
    const double shared = double(timer.nsecsElapsed()) / 1e9;
    int made = 0;
    // An empty entry in the results is not counted as a file made.
    for (const QString& r : job.resultURLs())
        made += !r.isEmpty();
    std::printf(
        "share: %d photos of %d MP (%dx%d), %d files: %.2f s; decode + JPEG write: %.2f s; ratio %.2f\n",
        photos, megapixels, w, h, made, shared, direct, direct > 0 ? shared / direct : 0.0);
}

void packageBench(const QString& root, int files) {
    // Presets for the resize product and large borders and textures for the
    // layers product, 16 KiB each, in 20 categories.
    const QString package = QDir(root).filePath("Bench.vxpreset");
    {
        VXZipArchive zip;
        zip.openArchive(package.toStdString(), true);
        zip.addToArchive("Bench/", "", 0);
        std::vector<char> bytes(16384);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 3);
        const char* kinds[] = {"Presets/Cat%1/p%2.gxp", "Borders/Cat%1/Large/b%2.png",
                               "Textures/Cat%1/Large/t%2.jpg"};
        for (int i = 0; i < files; ++i) {
            // Changes the first byte so that neighbouring files differ; the value repeats after
            // 256 files.
            bytes[0] = char(i);
            // The kind follows i % 3 and the category i % 20, so file 7 becomes
            // Bench/Borders/Cat7/Large/b7.png. The index in the name keeps paths unique.
            const QString name = QStringLiteral("Bench/") + QString(kinds[i % 3]).arg(i % 20).arg(i);
            zip.addToArchive(name.toStdString(), bytes.data(), bytes.size());
        }
        // Closing writes the zip's central directory, which a reader needs, so it must come before
        // the package is opened below.
        zip.closeArchive();
    }
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Moves the user data folder under the temporary root before the manager is used, to keep the
    // installed presets out of the user's own folders.
    qputenv("XDG_DATA_HOME", QDir(root).filePath("data").toUtf8());
    SXPresetPkgMgr::Hooks hooks;
    hooks.presetProducts = [] {
        return QList<QPair<QString, VXProductRef>>{{"gxp", VXProductGetProduct(kVXProductGrowix, nullptr)}};
    };
    SXPresetPkgMgr::instance()->setHooks(hooks);

    QElapsedTimer timer;
    timer.start();
    const QString plain = QDir(root).filePath("plain");
    QDir().mkpath(plain);
    int unpacked = 0;
    {
        VXUnzipOwner unzip(VXUnzipCreate());
        if (!VXUnzipOpen(unzip.get(), package.toStdString()) && !VXUnzipSetFirstFileCurrent(unzip.get())) {
            do {
                // In a do-while, continue jumps to the condition, so a folder entry is passed over
                // and the archive still moves on.
                if (VXUnzipIsCurrentFileFolder(unzip.get())) continue;
                // Files are written flat under a running number, so the baseline has no folder
                // tree to create. The number advances only when an extraction succeeds.
                const std::string target = plain.toStdString() + "/" + std::to_string(unpacked);
                unpacked += VXUnzipExtractCurrentFile(unzip.get(), target) == kVXNoErr;
            } while (!VXUnzipSetNextFileCurrent(unzip.get()));
        }
    }
    const double direct = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    SXPresetPkgMgr::instance()->installPackages({VXQtPath(package)}, false);
    const double installed = double(timer.nsecsElapsed()) / 1e9;
    const auto reports = SXPresetPkgMgr::instance()->lastReports();
    const int count = reports.isEmpty() ? 0 : reports[0].installedCount;
    std::printf(
        "preset package: %d files, %d installed: %.3f s; unpacking alone (%d files): %.3f s; ratio %.2f\n",
        files, count, installed, unpacked, direct, direct > 0 ? installed / direct : 0.0);
    qputenv("XDG_DATA_HOME", savedDataHome);
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so this must come first. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Removes the folder and all the benches' output when main returns.
    QTemporaryDir dir;
    scanBench(QDir(dir.path()).filePath("scan"), argValue(args, "--entries", 500));
    shareBench(dir.path(), argValue(args, "--photos", 4), argValue(args, "--megapixels", 24));
    packageBench(dir.path(), argValue(args, "--package-files", 1000));
    return 0;
}
