// Photos with saved edit settings export with them: a catalog photo whose
// settings the settings service keeps under the edit-settings identifier,
// and a photo handed over with its settings, come out as a direct render of
// their edit stack (within the JPEG's loss); settings holding filters this
// build lacks write nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

#include "export_fixture.h"
#include "sxexportrunner.h"
#include "sxhostconfig.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"

using namespace export_test;

namespace {

// A film-grain archive for a photo of the size given, and the render of the
// photo through it (8 bits, in the photo's own profile as the export writes
// a photo without a profile of its own: sRGB).
QByteArray grainSettings(const QString& path, VXImageRef* outRender) {
    VXDocOwner doc(readBack(path));
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    VXCoreStackBundle* grain = nullptr;
    EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(made->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    // Back from the working profile into sRGB, as the export's profile step does.
    VXImageOwner pixels;
    VXImageCreateCopy(out->vxImage(), pixels.out());
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    VXColorProfileConvertProfile2(made->targetStackCtrlr()->colorProfile(), srgb.get(), pixels.get(),
                                  pixels.get(), VXImageGetBounds(pixels.get()), 0, 0);
    *outRender = pixels.release();
    CFDataRef archive = nullptr;
    EXPECT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> holder(archive);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                      int(CFDataGetLength(archive)));
}

// Mean absolute difference over the colour samples, in 8-bit steps.
double meanDiff(VXImageRef a, VXImageRef b) {
    VXImageOwner a8, b8;
    VXImageConvertToDepth(a, 8, a8.out());
    VXImageConvertToDepth(b, 8, b8.out());
    const VXRect r = VXImageGetBounds(a8.get());
    std::vector<uint8_t> pa(size_t(r.width) * r.height * 3), pb(pa.size());
    VXImageRead2(a8.get(), r, 0, 2, pa.data(), 0, 0);
    VXImageRead2(b8.get(), VXImageGetBounds(b8.get()), 0, 2, pb.data(), 0, 0);
    double sum = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        sum += std::abs(int(pa[i]) - int(pb[i]));
    return sum / double(pa.size());
}

class ExportSettings : public ExportFixture {};

} // namespace

TEST_F(ExportSettings, PhotosWithSavedEditSettingsExportWithThem) {
    ASSERT_NE(SXHostConfig::sharedInstance(), nullptr);
    const QString src = dir + "/photos/grain.png";
    writePhoto(src, 120, 80, kVXImageFormatPNG);
    VXImageRef direct = nullptr;
    const QByteArray settings = grainSettings(src, &direct);
    VXImageOwner directOwner(direct);
    ASSERT_TRUE(direct);
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()),
                                       CFIndex(settings.size())));

    // The catalog photo, its settings in the settings service.
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(src), &found), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(src), &key), kVXNoErr);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
    ASSERT_EQ(store->setSettingForPhoto(guid, settings, SXHostConfig::preferredSettingsKey(), "test"),
              kVXNoErr);

    struct Row {
        const char* name;
        bool fromCatalog;
        int32_t fileType;
        double tolerance; // mean 8-bit steps: rounding, and the JPEG's loss on a strong grain
    } rows[] = {{"catalog", true, SXExportMgr::kFileTypePNG, 1.0},
                {"catalog-jpeg", true, SXExportMgr::kFileTypeJPEG, 6.0},
                {"handed", false, SXExportMgr::kFileTypePNG, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        export_test::Owner<SXExportPhoto> photo(new SXExportPhoto());
        if (row.fromCatalog) {
            VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(src));
            photo.get()->setLocation(location);
            location->Release();
            photo.get()->mKey = key;
        } else {
            photo.get()->setPathWithData(src, data.get());
        }
        auto metadata = std::make_shared<VXExploreMetadataProperties>();
        metadata->width = 120;
        metadata->height = 80;
        photo.get()->setMetadata(metadata);
        export_test::Owner<SXExportParams2> p(preset(row.fileType));
        p.get()->mDestFileName = QString::fromLatin1(row.name);
        SXExportResult result;
        ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        VXImageRef written = VXDocGetCompositeOrFirstLayerImage(back.get());
        ASSERT_EQ(VXImageGetWidth(written), 120);
        EXPECT_LE(meanDiff(written, direct), row.tolerance);
        // Not the photo as it came: the grain is in it.
        VXDocOwner plain(readBack(src));
        EXPECT_GT(meanDiff(written, VXDocGetCompositeOrFirstLayerImage(plain.get())), 2 * row.tolerance);
    }

    // Settings holding a filter this build lacks: refused, nothing written.
    QByteArray future = settings;
    future.insert(future.indexOf("<array>", future.indexOf("<key>Groups</key>")) + 7,
                  "<dict><key>ClassID</key><string>PCGroupFromANewerVersion</string></dict>");
    CFRef<CFDataRef> futureData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(future.constData()), CFIndex(future.size())));
    export_test::Owner<SXExportPhoto> photo(new SXExportPhoto());
    photo.get()->setPathWithData(src, futureData.get());
    export_test::Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->mDestFileName = QStringLiteral("future");
    SXExportResult result;
    EXPECT_EQ(run(photo.get(), p.get(), &result), kVXErrNotSupported);
    EXPECT_FALSE(QFileInfo::exists(dir + "/out/future.jpg"));
}

TEST_F(ExportSettings, PhotoWithoutProfileKeepsItsColoursWithSavedSettings) {
    // A JPEG without an embedded profile is sRGB: with saved settings (a
    // sharpening that leaves the flat halves as they are) it comes out in
    // the colours it went in with, not as if it were in the working space.
    const QString src = dir + "/photos/noprofile.jpg";
    writePhoto(src, 120, 80, kVXImageFormatJPEG, 255, false);
    VXDocOwner plain(readBack(src));
    ASSERT_TRUE(plain);
    ASSERT_EQ(VXDocGetColorProfile(plain.get()), nullptr);
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(plain.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    VXCoreStackBundle* sharpen = nullptr;
    ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleSharpening, -1,
                                                       &sharpen),
              kVXNoErr);
    CFDataRef archive = nullptr;
    ASSERT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> settings(archive);

    export_test::Owner<SXExportPhoto> photo(new SXExportPhoto());
    photo.get()->setPathWithData(src, settings.get());
    export_test::Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    p.get()->mDestFileName = QStringLiteral("noprofile");
    SXExportResult result;
    ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
    VXDocOwner back(readBack(result.mOutputPath.toString()));
    ASSERT_TRUE(back);
    for (int32_t x : {20, 100}) {
        SCOPED_TRACE(x);
        const RGB in = pixelAt(plain.get(), x, 40);
        const RGB out = pixelAt(back.get(), x, 40);
        EXPECT_NEAR(out.r, in.r, 3);
        EXPECT_NEAR(out.g, in.g, 3);
        EXPECT_NEAR(out.b, in.b, 3);
    }
}
