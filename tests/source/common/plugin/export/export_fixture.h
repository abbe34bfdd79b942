#pragma once
// What the export runner and run tests share: a temporary catalog and
// preset store, photos written as real files with known pixels, presets
// made in code, and reading written files back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <functional>
#include <vector>

#include "VXCoreDocExporter.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportrunner.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

namespace export_test {

template <typename T> using Owner = SXExportOwner<T>;

// The colour of a pixel of the test photos: left half red, right half blue,
// so a turn, a crop or a border shows in the pixels.
struct RGB {
    uint8_t r, g, b, a;
};
inline RGB photoColour(int32_t x, int32_t width) {
    return x < width / 2 ? RGB{220, 20, 20, 255} : RGB{20, 20, 220, 255};
}

// An 8-bit RGBA image of the two halves (alpha `alpha` in the left quarter).
inline VXImageRef makeImage(int32_t w, int32_t h, uint8_t alpha = 255) {
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, &image),
        kVXNoErr);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const RGB c = photoColour(x, w);
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = x < w / 4 ? alpha : 255;
        }
    EXPECT_EQ(VXImageWrite2(image, VXRect{0, 0, w, h}, 0, 3, px.data(), 0, 0), kVXNoErr);
    return image;
}

// Writes a photo file of the two halves.
// `withProfile` false writes it without an embedded profile.
inline void writePhoto(const QString& path, int32_t w, int32_t h, int32_t type = kVXImageFormatPNG,
                       uint8_t alpha = 255, bool withProfile = true) {
    VXImageOwner image(makeImage(w, h, alpha));
    VXColorProfileOwner srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 4, 1, 300, 300));
    ASSERT_TRUE(doc);
    if (withProfile) VXDocSetColorProfile(doc.get(), srgb.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 1, 0, -1);
    ASSERT_TRUE(layer);
    ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
    VXDocSetCompositeImage(doc.get(), image.get());
    VXImageFormatOptionsOwner options;
    ASSERT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
    ASSERT_EQ(
        VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options.get(), doc.get(), nullptr),
        kVXNoErr);
}

// A written file read back.
inline VXDocRef readBack(const QString& path) {
    VXImageFormatOptionsOwner options;
    EXPECT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
    VXDocRef doc = nullptr;
    EXPECT_EQ(
        VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr, &doc),
        kVXNoErr)
        << path.toStdString();
    return doc;
}

// The 8-bit colour of one pixel of a document's composite (or first layer).
inline RGB pixelAt(VXDocRef doc, int32_t x, int32_t y) {
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
    VXImageOwner eight;
    if (VXImageGetDepth(image) != 8) {
        EXPECT_EQ(VXImageConvertToDepth(image, 8, eight.out()), kVXNoErr);
        image = eight.get();
    }
    uint8_t px[5] = {0, 0, 0, 255, 255};
    const int32_t planes = VXImageGetNumPlanes(image);
    EXPECT_EQ(VXImageRead2(image, VXRect{x, y, 1, 1}, 0, planes - 1, px, 0, 0), kVXNoErr);
    return RGB{px[0], px[1], px[2], planes > 3 ? px[3] : uint8_t(255)};
}

inline bool isRed(const RGB& c) {
    return c.r > 150 && c.b < 100;
}
inline bool isBlue(const RGB& c) {
    return c.b > 150 && c.r < 100;
}
inline bool isWhite(const RGB& c) {
    return c.r > 240 && c.g > 240 && c.b > 240;
}

// A catalog and a preset store of their own in a temporary folder.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        dir = root + "/export-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(dir + "/catalog"));
        ASSERT_TRUE(QDir().mkpath(dir + "/photos"));
        ASSERT_TRUE(QDir().mkpath(dir + "/out"));
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        store = new VXNDService();
        ASSERT_EQ(store->open(params), kVXNoErr);
        params->Release();
        VXNDService::setSharedInstance(store);
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(dir + "/catalog", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        SXExportLauncher::instance().reveal = [this](const QStringList& paths) {
            revealed << paths;
            return kVXNoErr;
        };
        SXExportLauncher::instance().openFile = [this](const QString& path) {
            opened << path;
            return kVXNoErr;
        };
        SXExportLauncher::instance().openIn = [](const QString&, const QStringList&) { return kVXNoErr; };
    }
    void TearDown() override {
        SXExportRunner::setDocWriter({});
        SXExportLauncher::instance().reset();
        VXNDService::setSharedInstance(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        if (store) store->Release();
        if (catalog) catalog->Release();
        QDir(dir).removeRecursively();
    }

    // A photo of a file, with its catalog metadata when given.
    SXExportPhoto* photoAt(const QString& path, const QStringList& keywords = {}) {
        auto* photo = new SXExportPhoto();
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        photo->setLocation(location);
        location->Release();
        auto metadata = std::make_shared<VXExploreMetadataProperties>();
        metadata->keywords = keywords;
        metadata->copyright = QStringLiteral("(c) Test");
        photo->setMetadata(metadata);
        return photo;
    }

    // A JPEG preset into dir/out, Keep Both.
    SXExportParams2* preset(int32_t fileType = SXExportMgr::kFileTypeJPEG) {
        auto* p = new SXExportParams2();
        p->mFileType = fileType;
        p->mDest = SXExportParams2::kDestOtherFolder;
        p->mDestFolder = VXQtPath(dir + "/out", true);
        p->mName = QStringLiteral("Test");
        return p;
    }

    // One runner step with a cache of its own (or the given one).
    VXResult run(SXExportPhoto* photo, SXExportParams2* p, SXExportResult* result,
                 SXExportRunnerCache* cache = nullptr, SXExportRunner** keep = nullptr) {
        Owner<SXExportRunnerCache> own(cache ? nullptr : new SXExportRunnerCache(0));
        SXRenameEngine::SequenceCounter counter;
        auto* runner = new SXExportRunner(&counter, cache ? cache : own.get());
        const VXResult err = runner->exportPhoto(photo, p, nullptr, result);
        if (keep)
            *keep = runner;
        else
            delete runner;
        return err;
    }

    QString dir;
    VXNDService* store = nullptr;
    VXExploreService* catalog = nullptr;
    QStringList revealed;
    QStringList opened;
};

} // namespace export_test
