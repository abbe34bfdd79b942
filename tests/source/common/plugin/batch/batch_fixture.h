#pragma once
// Photos, folders and stand-ins for the batch tests: small images written
// through the format library (JPEG, 16-bit TIFF, PNG with transparency,
// layered PSD, CMYK, a 32-bit TIFF written with libtiff), a module stand-in
// whose steps change the document visibly, and a progress that records
// what a run reports.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <tiffio.h>

#include <atomic>
#include <functional>
#include <vector>

#include "sxbatchentry.h"
#include "sxbatchfolderprocessor.h"
#include "sxbatchparams.h"
#include "SXDoc.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFPreset.h"

namespace batchtest {

inline QString fixtureImage(const char* name) {
    return QStringLiteral(SCALORA_IMAGE_FIXTURES "/") + QLatin1String(name);
}

// A document of one layer holding a w x h image of the colour space.
inline VXDocRef makeDoc(int32_t w, int32_t h, int32_t depth, int32_t planes, int32_t colorSpace,
                        int32_t transparency, bool noise = false) {
    uint32_t seed = 12345;
    VXImageOwner image;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, colorSpace, transparency,
                                 kVXImageInterleaved, image.out()))
        return nullptr;
    // A gradient, so a scaled or cropped copy differs from the source.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                uint8_t* s = VXImageGetSamplePointer(image.get(), x, y, p);
                seed = seed * 1664525u + 1013904223u;
                const int32_t v = noise ? int32_t(seed >> 24) : (x * 7 + y * 3 + p * 50) % 256;
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v * 257);
                else
                    *s = uint8_t(v);
            }
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, w, h}, colorSpace, depth, planes, 1, 72.0, 72.0);
    VXLayerOwner layer(
        VXLayerCreateWithParams("Layer", colorSpace, depth, VXRect{0, 0, w, h}, transparency, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc, layer.get(), -1, 0);
    VXDocSetCompositeImage(doc, image.get());
    return doc;
}

// Writes an image file of the format type; false on failure.
inline bool writeImage(const QString& path, int32_t type, int32_t w, int32_t h, int32_t depth = 8,
                       int32_t planes = 3, int32_t colorSpace = kVXColorSpaceRGB, int32_t transparency = 0,
                       bool noise = false) {
    QDir().mkpath(QFileInfo(path).path());
    VXDocOwner doc(makeDoc(w, h, depth, planes, colorSpace, transparency, noise));
    if (!doc) return false;
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options.get(), doc.get(),
                                nullptr) == 0;
}

// A 32-bit floating-point RGB TIFF (no reader of ours takes it).
inline bool writeFloatTiff(const QString& path, int w, int h) {
    QDir().mkpath(QFileInfo(path).path());
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<float> row(size_t(w) * 3, 0.5f);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    TIFFClose(tif);
    return ok;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below a folder, relative, sorted (hidden ones too).
inline QStringList filesBelow(const QString& root) {
    QStringList out;
    std::function<void(const QString&)> walk = [&](const QString& dir) {
        for (const QFileInfo& info :
             QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir())
                walk(info.filePath());
            else
                out << QDir(root).relativeFilePath(info.filePath());
        }
    };
    walk(root);
    out.sort();
    return out;
}

// The pixel size of an image file as the format library reads it.
inline QSize imageSize(const QString& path, int32_t* type = nullptr, int32_t* layers = nullptr) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr,
                                       doc.out()) ||
        !doc)
        return QSize();
    if (type) *type = VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData());
    if (layers) *layers = VXDocGetLayerCount(doc.get());
    const VXRect b = VXDocGetBounds(doc.get());
    return QSize(b.width, b.height);
}

// A module stand-in: "test.halve" crops the document to its top-left
// quarter, "test.mark" records the call; "test.fail" fails with 1001.
class FakeModules : public SXBatchModules {
public:
    bool findModule(const QString& id, QString* displayName) override {
        if (!id.startsWith(QLatin1String("test.")) || id == QLatin1String("test.missing")) return false;
        if (displayName) *displayName = id.mid(5);
        return true;
    }
    VXResult applyInBatch(const QString& id, SXDoc* doc, KMFPreset* preset, int32_t, VXProgress* progress,
                          const QString&, const QString&) override {
        {
            QMutexLocker lock(&mLock);
            calls << id + QLatin1Char(':') +
                         QString::fromUtf8(preset ? preset->settingsData() : QByteArray());
        }
        if (onApply) onApply(id, doc, progress);
        if (id == QLatin1String("test.fail")) return 1001;
        if (id == QLatin1String("test.halve")) {
            const VXRect b = VXDocGetBounds(doc->document());
            return VXDocCrop(doc->document(), VXRect{0, 0, b.width / 2, b.height / 2}, 0, 0);
        }
        return kVXNoErr;
    }
    void docDidSave(const VXQtPath& path) override {
        QMutexLocker lock(&mLock);
        saved << path.toString();
    }
    QString currentModuleID() override { return current; }

    QMutex mLock;
    QStringList calls;
    QStringList saved;
    QString current;
    std::function<void(const QString&, SXDoc*, VXProgress*)> onApply;
};

// A progress that records titles and stage names and cancels on request.
class RecordingProgress : public SXBatchProgress {
public:
    void beginStage(const QString& name, int32_t length) override {
        QMutexLocker lock(&mLock);
        stages << name;
    }
    void setStageName(const QString& name) override {
        QMutexLocker lock(&mLock);
        stages << name;
    }
    void setTitle(const QString& title) override {
        QMutexLocker lock(&mLock);
        titles << title;
    }
    VXResult updateStage(int32_t) override { return cancelled ? kVXErrCancelled : kVXNoErr; }

    QMutex mLock;
    QStringList titles;
    QStringList stages;
    std::atomic<bool> cancelled{false};
};

inline SXBatchStep* makeStep(const QString& id, const QByteArray& data = QByteArray("preset"),
                             int32_t edit = 0) {
    auto* step = new SXBatchStep;
    step->pluginId = id;
    auto* preset = new KMFPreset(data);
    step->setPreset(preset);
    preset->Release();
    step->editStep = edit;
    return step;
}

inline SXBatchNameRule* makeRule(int32_t type, const QString& text = QString(), int32_t serial = 0) {
    auto* rule = new SXBatchNameRule;
    rule->type = type;
    rule->text = text;
    rule->setSerialNumber(serial);
    return rule;
}

} // namespace batchtest
