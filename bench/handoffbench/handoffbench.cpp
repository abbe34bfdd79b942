// handoffbench [--entries N] [--photos N] [--megapixels M]
//
// 1. The external-editor scan over N desktop entries (a tenth of them name
//    known programs), milliseconds per scan.
// 2. A share of P photos of M megapixels (the job renders each into a JPEG
//    on the "SXShareJob" queue) against decoding each photo and writing it
//    as JPEG through the format layer, as a document save does; the ratio.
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
#include "SXShareJob.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

int argValue(const QStringList& args, const QString& name, int fallback) {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

VXResult writePhoto(const QString& path, int w, int h) {
    const VXRect bounds{0, 0, w, h};
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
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
        SXExternalEditorMgr mgr;
        mgr.setApplicationFolders({apps});
        mgr.scanInstalledEditors();
        found = mgr.editorCount();
    }
    std::printf("editor scan: %d entries, %d programs found, %.2f ms per scan\n", entries, found,
                double(timer.nsecsElapsed()) / 1e6 / rounds);
}

void shareBench(const QString& root, int photos, int megapixels) {
    const int w = int(std::sqrt(megapixels * 1e6 * 1.5)), h = int(megapixels * 1e6 / w);
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        paths << QDir(root).filePath(QStringLiteral("photo%1.jpg").arg(i));
        writePhoto(paths.last(), w, h);
    }
    QElapsedTimer timer;
    timer.start();
    QString outDir = QDir(root).filePath("direct");
    QDir().mkpath(outDir);
    for (const QString& p : paths) {
        SXPhotoBuilder builder;
        builder.setLoad16Bit(false);
        builder.setLoadComposite(true);
        VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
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
    job.start();
    const double shared = double(timer.nsecsElapsed()) / 1e9;
    int made = 0;
    for (const QString& r : job.resultURLs())
        made += !r.isEmpty();
    std::printf(
        "share: %d photos of %d MP (%dx%d), %d files: %.2f s; decode + JPEG write: %.2f s; ratio %.2f\n",
        photos, megapixels, w, h, made, shared, direct, direct > 0 ? shared / direct : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    scanBench(QDir(dir.path()).filePath("scan"), argValue(args, "--entries", 500));
    shareBench(dir.path(), argValue(args, "--photos", 4), argValue(args, "--megapixels", 24));
    return 0;
}
