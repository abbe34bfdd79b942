// Photos whose EXIF turns them (stored lying on their side or upside down)
// leave the application as the edit module shows them: the saved edit
// settings (a crop made on the turned photo) render through every output
// turned as the edit module renders them, the crop taking the same part of
// the photo, and an upright photo comes out as it did.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>

#include "SXDoc.h"
#include "SXDocFileOp.h"
#include "SXPhotoBuilder.h"
#include "SXShareJob.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "documentui_test_util.h"
#include "sxhostconfig.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"

using namespace docuitest;

namespace {

constexpr int kWidth = 120, kHeight = 80; // the photo as it shows
const VXRectF kCrop{10, 20, 60, 40};      // the crop made on it, as it shows

// The turn that lays an upright picture down as a file of `orientation`
// stores it (the inverse of the turn the orientation asks for).
int32_t storedTurn(int32_t orientation) {
    return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

// A JPEG of the upright gradient stored as a camera held at `orientation`
// writes it.
QString writeTurnedPhoto(const QString& folder, int32_t orientation, bool cropped) {
    VXImageOwner upright(gradientImage(kWidth, kHeight, 8));
    VXImageOwner stored;
    EXPECT_EQ(kVXNoErr, VXImageFormatOrientImage(upright.get(), storedTurn(orientation), stored.out()));
    const VXRect b = VXImageGetBounds(stored.get());
    VXDocOwner doc(VXDocCreateWithParams(b, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72));
    VXDocSetCompositeImage(doc.get(), stored.get());
    VXMetaDataOwner meta;
    EXPECT_EQ(kVXNoErr, VXMetaDataCreate(meta.out()));
    VXMetaDataSetOrientation(meta.get(), orientation);
    VXDocSetMetaData(doc.get(), meta.get());
    const QString path = QDir(folder).filePath(
        QStringLiteral("turned-%1-%2.jpg").arg(orientation).arg(cropped ? "crop" : "whole"));
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), 100);
    EXPECT_EQ(kVXNoErr, VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, options.get(),
                                             doc.get(), nullptr));
    return path;
}

// The photo opened as the edit module opens it (pixels as stored, turned as
// the catalog shows it), cropped to kCrop: its settings and its rendering.
struct Edited {
    QByteArray archive;
    VXImageOwner shown;
};
Edited editAsTheEditModule(const QString& path, const VXExploreKey& key, int32_t catalogOrientation,
                           bool cropped) {
    Edited made;
    SXPhotoBuilder builder;
    builder.setLoad16Bit(true);
    builder.setLoadComposite(true);
    EXPECT_EQ(kVXNoErr, builder.load(VXQtPath(path), key));
    PCStackDocCtrlr* loaded = nullptr;
    EXPECT_EQ(kVXNoErr, VXCoreStackDocBuilder::makeDocCtrlr(builder.doc(), nullptr, key, 2, false, true,
                                                            false, nullptr, &loaded));
    PCStackDocCtrlrOwner doc(loaded);
    if (!loaded) return made;
    EXPECT_EQ(kVXNoErr, loaded->orientAsCatalog(catalogOrientation));
    if (cropped) {
        VXCoreStackBundleCrop* crop = nullptr;
        EXPECT_EQ(kVXNoErr, loaded->targetPCStackCtrlr()->makeCropBundle(&crop));
        if (!crop) return made;
        VXCoreStackCropState state = crop->cropState();
        state.enabled = true;
        state.cropRect = kCrop;
        crop->setCropState(state);
        crop->setEnabled(true);
    }
    CFDataRef archive = nullptr;
    EXPECT_EQ(kVXNoErr, loaded->createArchive(nullptr, archive));
    CFRef<CFDataRef> held(archive);
    if (archive)
        made.archive = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                                  int(CFDataGetLength(archive)));
    VXCoreImage* out = nullptr;
    EXPECT_EQ(kVXNoErr, loaded->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
    VXCoreImageOwner rendered(out);
    if (out) EXPECT_EQ(kVXNoErr, VXImageCreateCopy(out->vxImage(), made.shown.out()));
    // In the photo's own profile, as the outputs come.
    if (made.shown && loaded->docColorProfile())
        EXPECT_EQ(kVXNoErr,
                  VXColorProfileConvertProfile2(loaded->targetStackCtrlr()->colorProfile(),
                                                loaded->docColorProfile(), made.shown.get(), made.shown.get(),
                                                VXImageGetBounds(made.shown.get()), 1, 0));
    return made;
}

// The upright gradient's part under `crop`: what every output must show.
VXImageRef expectedPart(const VXRectF& crop) {
    VXImageOwner upright(gradientImage(kWidth, kHeight, 8));
    const VXRect r{int32_t(crop.x), int32_t(crop.y), int32_t(crop.width), int32_t(crop.height)};
    std::vector<uint8_t> pixels(size_t(r.width) * r.height * 3);
    VXImageRead2(upright.get(), r, 0, 2, pixels.data(), r.width * 3, 0);
    VXImageRef part = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, r.width, r.height}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &part);
    VXImageWrite2(part, VXRect{0, 0, r.width, r.height}, 0, 2, pixels.data(), r.width * 3, 0);
    return part;
}

struct Catalog {
    VXNDService* store = new VXNDService();
    VXExploreService* catalog = new VXExploreService();
    explicit Catalog(const QString& folder) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(QDir(folder).filePath(QStringLiteral("settings")), true));
        EXPECT_EQ(kVXNoErr, store->open(params));
        params->Release();
        VXNDService::setSharedInstance(store);
        QDir(folder).mkpath(QStringLiteral("catalog"));
        bool upgrade = false;
        EXPECT_EQ(kVXNoErr,
                  catalog->open(VXQtPath(QDir(folder).filePath(QStringLiteral("catalog")), true), &upgrade));
        VXExploreService::setSharedInstance(catalog);
    }
    ~Catalog() {
        VXNDService::setSharedInstance(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        store->Release();
        catalog->Release();
    }
};

// The outputs that render a catalog photo's saved settings.
enum class Output { Export, QuickExport, Share, EditACopy };
const char* nameOf(Output o) {
    return o == Output::Export        ? "export, print and batch"
           : o == Output::QuickExport ? "quick export"
           : o == Output::Share       ? "share"
                                      : "edit a copy with settings applied";
}

// The load a module's "Edit a Copy with Settings Applied" runs: its one
// record's document, and whether it says it is a render of the settings.
VXImageRef loadWithSettingsApplied(const QString& path, const VXExploreKey& key, bool* rendered) {
    auto* task = new SXDocFileOp();
    task->applySettings = true;
    VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(path));
    task->setLoadLocations({location}, false);
    location->Release();
    task->load();
    VXImageRef result = nullptr;
    *rendered = false;
    EXPECT_EQ(size_t(1), task->records().size());
    if (!task->records().empty()) {
        const SXDocLoadInfo& record = task->records().front();
        EXPECT_EQ(kVXNoErr, record.result);
        *rendered = record.renderedAsShown;
        // A module edits the photo's layer: the render is one.
        if (record.document) EXPECT_EQ(1, VXDocGetLayerCount(record.document));
        if (record.document) EXPECT_TRUE(VXDocGetTargetLayer(record.document));
        if (record.document) VXImageCreateCopy(VXDocGetCompositeOrFirstLayerImage(record.document), &result);
    }
    task->Release();
    return result;
}

VXImageRef renderFor(Output output, const QString& path, const VXExploreKey& key) {
    VXImageRef result = nullptr;
    auto* params = new VXCoreDocExportParams();
    params->threads = 2;
    if (output == Output::Export) {
        // As the export runner, the print and the batch load the photo and
        // render its settings.
        SXPhotoBuilder builder;
        builder.setLoadComposite(true);
        EXPECT_EQ(kVXNoErr, builder.load(VXQtPath(path), key));
        CFDataRef found = nullptr;
        EXPECT_EQ(kVXNoErr, SXStackDocBuilder::editSettingsForKey(key, &found));
        CFRef<CFDataRef> settings(found);
        VXDocOwner doc;
        EXPECT_EQ(kVXNoErr, VXCoreDocExporter::createDocWithSettings(builder.doc(), found, key, params, false,
                                                                     nullptr, doc.out()));
        if (doc) VXImageCreateCopy(VXDocGetCompositeOrFirstLayerImage(doc.get()), &result);
    } else if (output == Output::QuickExport) {
        // As the resize module's quick export opens a catalog photo.
        SXPhotoBuilder builder;
        builder.setLoadComposite(true);
        builder.setLoad16Bit(true);
        EXPECT_EQ(kVXNoErr, builder.load(VXQtPath(path), key));
        auto* doc = new SXDoc();
        EXPECT_EQ(kVXNoErr, doc->loadNativeDoc(builder.doc(), 0, -1, 0, false));
        doc->setExploreKey(key);
        CFDataRef found = nullptr;
        EXPECT_EQ(kVXNoErr, SXStackDocBuilder::editSettingsForKey(key, &found));
        CFRef<CFDataRef> settings(found);
        EXPECT_EQ(kVXNoErr, doc->applyEditSettings(found, 2, false, false, nullptr));
        if (doc->document()) VXImageCreateCopy(VXDocGetCompositeOrFirstLayerImage(doc->document()), &result);
        doc->Release();
    } else if (output == Output::EditACopy) {
        bool rendered = false;
        result = loadWithSettingsApplied(path, key, &rendered);
        EXPECT_TRUE(rendered) << "marked upright, so no module turns it again";
    } else {
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(path));
        VXColorProfileRef profile = nullptr;
        EXPECT_EQ(kVXNoErr, SXShareImage::renderImage(location, params, nullptr, &result, &profile));
        if (profile) VXColorProfileRelease(profile);
        location->Release();
    }
    params->Release();
    return result;
}

} // namespace

TEST(OrientedOutput, EveryOutputTurnsAndCropsTheSavedSettingsAsTheEditModuleShowsThem) {
    const QString folder = freshFolder(QStringLiteral("oriented"));
    Catalog services(folder);
    for (bool cropped : {true, false}) {
        const VXRectF part = cropped ? kCrop : VXRectF{0, 0, float(kWidth), float(kHeight)};
        VXImageOwner expected(expectedPart(part));
        for (int32_t orientation : {1, 6, 8, 3}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (cropped ? ", cropped" : ""));
            const QString path = writeTurnedPhoto(folder, orientation, cropped);
            bool found = false;
            ASSERT_EQ(kVXNoErr, services.catalog->discoverPhoto(VXQtPath(path), &found));
            VXExploreKey key;
            ASSERT_EQ(kVXNoErr, services.catalog->keyFromPath(VXQtPath(path), &key));
            QString guid;
            ASSERT_EQ(kVXNoErr, services.catalog->guidForKey(key, &guid));
            const Edited edit = editAsTheEditModule(path, key, orientation, cropped);
            ASSERT_FALSE(edit.archive.isEmpty());
            ASSERT_TRUE(edit.shown);
            // The edit module itself shows the upright photo (its crop).
            ASSERT_EQ(int32_t(part.width), VXImageGetWidth(edit.shown.get()));
            ASSERT_EQ(int32_t(part.height), VXImageGetHeight(edit.shown.get()));
            ASSERT_LE(meanStepDifference(edit.shown.get(), expected.get()), 3.0);
            {
                // Without saved settings the photo opens as its file stores it.
                bool rendered = true;
                VXImageOwner stored(loadWithSettingsApplied(path, key, &rendered));
                EXPECT_FALSE(rendered);
                ASSERT_TRUE(stored);
                EXPECT_EQ(orientation >= 5 ? kHeight : kWidth, VXImageGetWidth(stored.get()));
            }
            ASSERT_EQ(kVXNoErr, services.store->setSettingForPhoto(
                                    guid, edit.archive, SXHostConfig::preferredSettingsKey(), "test"));
            for (Output output : {Output::Export, Output::QuickExport, Output::Share, Output::EditACopy}) {
                SCOPED_TRACE(nameOf(output));
                VXImageOwner rendered(renderFor(output, path, key));
                ASSERT_TRUE(rendered);
                ASSERT_EQ(int32_t(part.width), VXImageGetWidth(rendered.get())) << "upright";
                ASSERT_EQ(int32_t(part.height), VXImageGetHeight(rendered.get()));
                EXPECT_LE(meanStepDifference(rendered.get(), edit.shown.get()), 1.5)
                    << "as the edit module shows";
                EXPECT_LE(meanStepDifference(rendered.get(), expected.get()), 3.0) << "the same part";
            }
            // The cloud sync's proxy is the shared rendering reduced, as JPEG.
            QByteArray proxy;
            ASSERT_EQ(kVXNoErr, SXShareImage::renderSyncProxy(key, 0.5, 2, &proxy));
            const QImage small = QImage::fromData(proxy, "JPEG");
            EXPECT_EQ(small.width(), int(std::lround(part.width * 0.5))) << "upright, halved";
            EXPECT_EQ(small.height(), int(std::lround(part.height * 0.5)));
            EXPECT_EQ(kVXErrBadArgument, SXShareImage::renderSyncProxy(key, 0.0, 2, &proxy));
            EXPECT_TRUE(proxy.isEmpty());
        }
    }
}
