// The resize document: the document controller over its target layer's
// resize stack, the photo builder, and the document builder that opens a
// photo or a layered document as a resize document (JPEG, 16-bit TIFF, a
// one-layer Photoshop file, one with saved resize settings, the layered
// photo format), with cancellation, refused documents and broken saved
// settings.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <tuple>

#include "GXModel.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "SXPhotoBuilder.h"
#include "stack_test_util.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"

using namespace stacktest;

namespace {

QString freshDocFolder(const QString& name) {
    QDir dir(QString::fromStdString(moirextest::tempDir()));
    const QString path = dir.filePath(QStringLiteral("docbuilder-") + name);
    QDir(path).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

// Writes a document of `layers` pattern layers as a file of `format`.
QString writePhoto(const QString& folder, const char* name, int32_t format, int depth, int layers, int w = 96,
                   int h = 64) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 240, 240));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    for (int l = 0; l < layers; ++l) {
        VXImageOwner image(patternImage(w, h, depth, 3, 0, l));
        const std::string layerName = "Layer " + std::to_string(l);
        VXLayerOwner layer(
            VXLayerCreateWithParams(layerName.c_str(), kVXColorSpaceRGB, depth, VXRect{0, 0, w, h}, 0, 0));
        EXPECT_EQ(0, VXLayerSetImage(layer.get(), image.get()));
        EXPECT_EQ(0, VXDocAddLayer(doc.get(), layer.get(), -1, 0));
    }
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr));
    return path;
}

VXPhotoLocation* locationOf(const QString& path) {
    return VXPhotoLocation::createWithPath(VXQtPath(path));
}

// The catalog and the settings service in a folder of their own, with the
// photos it is told about catalogued.
struct Services {
    VXExploreService* catalog = new VXExploreService();

    explicit Services(const QString& folder) {
        bool upgrade = false;
        EXPECT_TRUE(QDir().mkpath(QDir(folder).filePath("catalog")));
        EXPECT_EQ(0, catalog->open(VXQtPath(QDir(folder).filePath("catalog"), true), &upgrade));
        VXExploreService::setSharedInstance(catalog);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(QDir(folder).filePath("NDService"), true));
        EXPECT_EQ(0, VXNDService::initialize(params));
        params->Release();
    }
    ~Services() {
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        catalog->shutdown();
        catalog->Release();
    }
    // Catalogues the photo and stores `settings` as its saved settings.
    void saveSettings(const QString& path, const QByteArray& settings) {
        int32_t added = 0;
        ASSERT_EQ(0, catalog->addPhotos({VXQtPath(path)}, &added));
        VXExploreKey key;
        ASSERT_EQ(0, catalog->keyFromPath(VXQtPath(path), &key));
        QString guid;
        ASSERT_EQ(0, catalog->guidForKey(key, &guid));
        ASSERT_EQ(0, VXNDService::sharedInstance()->setSettingForPhoto(guid, settings, QString(), "test"));
    }
};

// Saved resize settings that halve the photo: the archive of a stack over
// the same photo.
QByteArray halfSizeSettings(const QString& path) {
    VXDocRef loaded = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &loaded));
    VXDocOwner held(loaded);
    auto* doc = new SXDoc();
    EXPECT_EQ(0, doc->loadNativeDoc(loaded, 0, 0, 1, false));
    Stack s(doc, false);
    s.resizeBy(0.5);
    CFDataRef data = nullptr;
    EXPECT_EQ(0, s.ctrlr->createArchive(nullptr, data));
    CFRef<CFDataRef> archive(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

GXStackCtrlr* targetStack(GXStackDocCtrlr* doc) {
    auto* layer = dynamic_cast<GXStackLayer*>(doc->targetLayer());
    return layer ? layer->resizeStackCtrlr() : nullptr;
}

VXRect renderBounds(VXCoreStackDocCtrlr* doc) {
    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("export"));
    VXCoreImage* out = nullptr;
    EXPECT_EQ(0, doc->createImage(params, &out));
    VXCoreImageOwner held(out);
    return out ? out->bounds() : VXRect{};
}

struct Built {
    GXStackDocBuilderOwner builder{new GXStackDocBuilder()};
    GXStackDocCtrlrOwner doc;
    VXResult loaded = -1;
    VXResult built = -1;

    explicit Built(const QString& path) {
        VXPhotoLocation* location = locationOf(path);
        loaded = builder.get()->loadPhoto(location);
        location->Release();
        if (loaded) return;
        GXStackDocCtrlr* made = nullptr;
        built = builder.get()->makeDocCtrlr(&made);
        doc.reset(made);
    }
};

} // namespace

// Every kind of photo opens as a resize document of one layer whose stack
// renders the whole photo; Photoshop and layered-photo layers keep their
// names, flat photos are named after their file.
TEST(StackDocBuilder, OpensEveryKindOfPhotoAsOneResizeLayer) {
    const QString folder = freshDocFolder(QStringLiteral("kinds"));
    struct Case {
        const char* file;
        int32_t format;
        int depth;
        const char* layerName;
    } cases[] = {
        {"photo.jpg", kVXImageFormatJPEG, 8, "photo.jpg"},
        {"photo16.tif", kVXImageFormatTIFF, 16, "photo16.tif"},
        {"one-layer.psd", kVXImageFormatPSD, 8, "Layer 0"},
        {"layered.vxphoto", kVXImageFormatVXPhoto, 16, "Layer 0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = writePhoto(folder, k.file, k.format, k.depth, 1);
        Built b(path);
        ASSERT_EQ(0, b.loaded);
        ASSERT_EQ(0, b.built);
        GXStackDocCtrlr* doc = b.doc.get();
        EXPECT_TRUE(doc->isFinalized());
        ASSERT_EQ(1, doc->layerCount());
        GXStackCtrlr* stack = targetStack(doc);
        ASSERT_TRUE(stack);
        EXPECT_TRUE(stack->resizeGroup());
        EXPECT_EQ(QString::fromLatin1(k.layerName), doc->targetLayer()->name());
        EXPECT_EQ(VXQtPath(path), doc->docPath());
        EXPECT_EQ(k.depth, VXDocGetOriginalDepth(b.builder.get()->document()));
        EXPECT_EQ(VXRectF({0, 0, 96, 64}), doc->canvasRectAt100());
        EXPECT_EQ(VXRectF({0, 0, 96, 64}), doc->filteredImageRectAt100());
        const VXRect rendered = renderBounds(doc);
        EXPECT_EQ(96, rendered.width);
        EXPECT_EQ(64, rendered.height);
        EXPECT_FALSE(b.builder.get()->settingsFallback());
    }
}

// A photo named by its key: a client-folder key opens without a catalog;
// an empty key is refused.
TEST(StackDocBuilder, LoadsAPhotoByItsKey) {
    const QString folder = freshDocFolder(QStringLiteral("bykey"));
    const QString path = writePhoto(folder, "keyed.jpg", kVXImageFormatJPEG, 8, 1);
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    ASSERT_EQ(0, builder.get()->loadPhotoForKey(VXExploreKey(path, VXExploreKey::kOriginClient)));
    EXPECT_EQ(VXQtPath(path), builder.get()->path());
    EXPECT_TRUE(builder.get()->isRGBOf8To16Bits());
    GXStackDocBuilderOwner none(new GXStackDocBuilder());
    EXPECT_EQ(kVXErrNotFound, none.get()->loadPhotoForKey(VXExploreKey()));
    EXPECT_FALSE(none.get()->document());
}

// The host's edited-documents folder is where the built stack writes its
// tiles.
TEST(StackDocBuilder, TilesGoToTheHostsEditedDocumentsFolder) {
    struct FolderHost : DocHost {
        QString folder;
        CFStringRef lastEditFolder() override { return VXCFStringCreateFromStd(folder.toStdString()); }
    } host;
    host.folder = freshDocFolder(QStringLiteral("edited"));
    const QString path = writePhoto(host.folder, "tiles.jpg", kVXImageFormatJPEG, 8, 1);
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    builder.get()->setHost(&host);
    VXPhotoLocation* location = locationOf(path);
    ASSERT_EQ(0, builder.get()->loadPhoto(location));
    location->Release();
    GXStackDocCtrlr* made = nullptr;
    ASSERT_EQ(0, builder.get()->makeDocCtrlr(&made));
    GXStackDocCtrlrOwner held(made);
    GXStackCtrlr* stack = targetStack(made);
    ASSERT_TRUE(stack);
    EXPECT_EQ(host.folder, stack->model()->tilingFolder);
    EXPECT_EQ(&host, stack->host());
}

// The photo builder widens 8-bit photos to 16 bits (marked as 8-bit files
// edited at 16 bits) and adds transparency when asked, and keeps a 16-bit
// photo's samples exactly.
TEST(StackDocBuilder, PhotoBuilderKeepsSixteenBitSamplesAndWidensEightBits) {
    const QString folder = freshDocFolder(QStringLiteral("depth"));
    const QString tiff = writePhoto(folder, "deep.tif", kVXImageFormatTIFF, 16, 1);
    SXPhotoBuilder deep;
    ASSERT_EQ(0, deep.load(VXQtPath(tiff), VXExploreKey()));
    ASSERT_TRUE(deep.doc());
    VXImageRef layer = VXLayerGetImage(VXDocGetLayerAtIndex(deep.doc(), 0));
    ASSERT_EQ(16, VXImageGetDepth(layer));
    VXImageOwner expected(patternImage(96, 64, 16, 3, 0, 0));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(planeValues(expected.get(), p), planeValues(layer, p)) << "plane " << p;
    EXPECT_STREQ("Default", SXPhotoBuilder::fileParserName(deep.fileParserImpl()));

    const QString png = writePhoto(folder, "flat.png", kVXImageFormatPNG, 8, 1);
    SXPhotoBuilder wide;
    wide.setAddTransparency(true);
    ASSERT_EQ(0, wide.load(VXQtPath(png), VXExploreKey()));
    VXImageRef widened = VXLayerGetImage(VXDocGetLayerAtIndex(wide.doc(), 0));
    EXPECT_EQ(16, VXDocGetDepth(wide.doc()));
    EXPECT_EQ(16, VXImageGetDepth(widened));
    EXPECT_EQ(1, VXImageGetTransparency(widened));
    // The widened photo keeps its 8 bits for saving and the title.
    EXPECT_EQ(kVXDocOptionSave8Bit, VXDocGetOptions(wide.doc()));
    EXPECT_EQ(8, VXDocGetOriginalDepth(wide.doc()));
    EXPECT_NE(kVXDocOptionSave8Bit, VXDocGetOptions(deep.doc()));
    VXImageOwner eight(patternImage(96, 64, 8, 3, 0, 0));
    std::vector<uint16_t> want = planeValues(eight.get(), 1);
    for (uint16_t& v : want)
        v = uint16_t(v * 257);
    EXPECT_EQ(want, planeValues(widened, 1));
}

TEST(StackDocBuilder, PhotoBuilderRefusesWhatItCannotRead) {
    const QString folder = freshDocFolder(QStringLiteral("bad"));
    SXPhotoBuilder missing;
    EXPECT_EQ(kVXErrFileOpen, missing.load(VXQtPath(QDir(folder).filePath("none.jpg")), VXExploreKey()));
    EXPECT_FALSE(missing.doc());

    const QString junk = QDir(folder).filePath("junk.jpg");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 22));
    file.close();
    SXPhotoBuilder broken;
    const VXResult err = broken.load(VXQtPath(junk), VXExploreKey());
    EXPECT_NE(0, err);
    EXPECT_FALSE(broken.doc());

    SXPhotoBuilder none;
    EXPECT_EQ(kVXErrInternal, none.loadFromInfo(nullptr));
}

// A Photoshop file with saved resize settings opens as its composite with
// the settings applied, and a layered photo takes them into its layer's
// stack: the half-size recipe gives a half-size render.
TEST(StackDocBuilder, SavedSettingsAreApplied) {
    const QString folder = freshDocFolder(QStringLiteral("saved"));
    Services services(folder);
    struct Case {
        const char* file;
        int32_t format;
        const char* layerName;
    } cases[] = {{"saved.psd", kVXImageFormatPSD, "saved.psd"}, // the composite, not "Layer 0"
                 {"saved.vxphoto", kVXImageFormatVXPhoto, "Layer 0"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = writePhoto(folder, k.file, k.format, 8, 1);
        const QByteArray settings = halfSizeSettings(path);
        ASSERT_FALSE(settings.isEmpty());
        services.saveSettings(path, settings);

        Built b(path);
        ASSERT_EQ(0, b.loaded);
        EXPECT_EQ(settings, b.builder.get()->photoSettings());
        ASSERT_EQ(0, b.built);
        GXStackDocCtrlr* doc = b.doc.get();
        ASSERT_EQ(1, doc->layerCount());
        EXPECT_EQ(QString::fromLatin1(k.layerName), doc->targetLayer()->name());
        GXStackCtrlr* stack = targetStack(doc);
        ASSERT_TRUE(stack);
        EXPECT_NEAR(48.0, stack->model()->targetWidth(kMXUnitPixels), 0.5);
        const VXRect rendered = renderBounds(doc);
        EXPECT_EQ(48, rendered.width);
        EXPECT_EQ(32, rendered.height);
        EXPECT_FALSE(b.builder.get()->settingsFallback());
    }
}

// Saved settings that are not an archive do not stop the photo from
// opening: it opens at full size with the defaults and the builder says so.
TEST(StackDocBuilder, UnreadableSavedSettingsFallBackToDefaultsAndSaySo) {
    const QString folder = freshDocFolder(QStringLiteral("fallback"));
    Services services(folder);
    struct Case {
        const char* file;
        int32_t format;
    } cases[] = {{"broken.psd", kVXImageFormatPSD}, {"broken.vxphoto", kVXImageFormatVXPhoto}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = writePhoto(folder, k.file, k.format, 8, 1);
        services.saveSettings(path, QByteArray("these are not resize settings"));
        Built b(path);
        ASSERT_EQ(0, b.loaded);
        ASSERT_EQ(0, b.built);
        EXPECT_TRUE(b.builder.get()->settingsFallback());
        EXPECT_NE(0, b.builder.get()->settingsResult());
        const VXRect rendered = renderBounds(b.doc.get());
        EXPECT_EQ(96, rendered.width);
        EXPECT_EQ(64, rendered.height);
    }
}

// A cancel while the photo loads stops the load with 1007; the photo's
// saved settings and metadata are not read and nothing can be built.
TEST(StackDocBuilder, CancelDuringLoadingReadsNoSettings) {
    const QString folder = freshDocFolder(QStringLiteral("cancel"));
    Services services(folder);
    const QString path = writePhoto(folder, "cancel.psd", kVXImageFormatPSD, 8, 1);
    services.saveSettings(path, halfSizeSettings(path));

    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    int checks = 0;
    // The first check is before the file is read, the second after it.
    VXProgressSetCB(builder.get()->progress(),
                    [&checks](VXProgress*) { return ++checks >= 2 ? kVXErrCancelled : kVXNoErr; });
    VXPhotoLocation* location = locationOf(path);
    EXPECT_EQ(kVXErrCancelled, builder.get()->loadPhoto(location));
    location->Release();
    EXPECT_EQ(2, checks);
    EXPECT_TRUE(builder.get()->photoSettings().isEmpty());
    EXPECT_FALSE(builder.get()->metadata());
    EXPECT_FALSE(builder.get()->document());
    GXStackDocCtrlr* made = nullptr;
    EXPECT_EQ(kVXErrNullObject, builder.get()->makeDocCtrlr(&made));
    GXStackDocCtrlrOwner held(made);
    EXPECT_EQ(0, made->layerCount());
}

// A document of two layers is refused with 1003, not built as an empty
// success.
TEST(StackDocBuilder, TwoLayerDocumentIsRefused) {
    const QString folder = freshDocFolder(QStringLiteral("twolayers"));
    const QString path = writePhoto(folder, "two.psd", kVXImageFormatPSD, 8, 2);
    Built b(path);
    ASSERT_EQ(0, b.loaded);
    EXPECT_EQ(kVXErrUnreadable, b.built);
    ASSERT_TRUE(b.doc);
    EXPECT_EQ(0, b.doc.get()->layerCount());
    EXPECT_FALSE(b.doc.get()->isFinalized());

    GXStackDocCtrlr* made = nullptr;
    EXPECT_EQ(kVXErrUnreadable,
              GXStackDocBuilder::buildForDocument(nullptr, b.builder.get()->document(), QByteArray(),
                                                  VXExploreKey(), 1, nullptr, QString(), &made));
    EXPECT_FALSE(made);
    // A one-layer document without the module document it belongs to.
    Counted<SXDoc> one(makeDoc(40, 30, 16, 1));
    EXPECT_EQ(kVXErrNullObject,
              GXStackDocBuilder::buildForDocument(nullptr, one->document(), QByteArray(), VXExploreKey(), 1,
                                                  nullptr, QString(), &made));
    EXPECT_FALSE(made);
}

// The resize module's one call over a document it holds.
TEST(StackDocBuilder, BuildsForADocumentTheModuleHolds) {
    Counted<SXDoc> doc(makeDoc(80, 50, 16, 1));
    GXStackDocCtrlr* made = nullptr;
    const VXExploreKey key(QStringLiteral("some-guid"));
    ASSERT_EQ(0, GXStackDocBuilder::buildForDocument(doc.get(), doc->document(), QByteArray(), key, 2,
                                                     nullptr, QStringLiteral("GXResizeView"), &made));
    GXStackDocCtrlrOwner held(made);
    EXPECT_EQ(key, made->docKey());
    ASSERT_EQ(1, made->layerCount());
    EXPECT_EQ(VXRectF({0, 0, 80, 50}), made->filteredImageRectAt100());

    GXStackLayer* layer = nullptr;
    VXImageOwner image(patternImage(30, 20, 16, 3, 0, 0));
    ASSERT_EQ(0, GXStackDocBuilder::makeLayerFromImage(doc.get(), image.get(), nullptr, nullptr,
                                                       QStringLiteral("extra"), &layer));
    GXStackLayerOwner layerHeld(layer);
    ASSERT_TRUE(layer->resizeStackCtrlr());
    EXPECT_TRUE(layer->resizeStackCtrlr()->resizeGroup());
    EXPECT_EQ(kVXErrNullObject,
              GXStackDocBuilder::makeLayerFromImage(doc.get(), nullptr, nullptr, nullptr, QString(), &layer));
    EXPECT_EQ(kVXErrNullObject, GXStackDocBuilder::makeLayerFromImage(nullptr, image.get(), nullptr, nullptr,
                                                                      QString(), &layer));
}

// The document controller's own answers: the first layer becomes the
// target and gives the canvas; requests it does not serve and broken
// documents get their codes.
TEST(StackDocCtrlr, AnswersThroughTheTargetLayersResizeStack) {
    GXStackDocCtrlrOwner doc(new GXStackDocCtrlr());
    // No layer yet.
    EXPECT_EQ(VXRectF{}, doc.get()->origImageRectAt100());
    EXPECT_FALSE(doc.get()->cropStackCtrlr());
    CFDataRef data = nullptr;
    EXPECT_EQ(kVXErrNoTargetLayer, doc.get()->createCompletePresetArchive(data));

    Stack s(makeDoc(60, 40, 16, 1), false);
    GXStackLayer* first = nullptr;
    ASSERT_EQ(0, doc.get()->addLayer(QStringLiteral("first"), s.ctrlr, &first));
    EXPECT_EQ(first, doc.get()->targetLayer());
    EXPECT_EQ(VXRectF({0, 0, 60, 40}), doc.get()->canvasRectAt100());
    EXPECT_EQ(s.ctrlr, doc.get()->cropStackCtrlr());
    ASSERT_EQ(0, doc.get()->addLayer(QStringLiteral("second"), nullptr));
    EXPECT_EQ(first, doc.get()->targetLayer());

    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("export"));
    VXCoreImage* out = nullptr;
    params.setImageType(QString::fromLatin1(kVXCoreStackImageChroma));
    EXPECT_EQ(kVXErrNoTargetLayer, doc.get()->createImage(params, &out));
    EXPECT_EQ(kVXErrInternal, doc.get()->loadArchive(nullptr));
    EXPECT_EQ(0, doc.get()->rotate(doc.get()->orientation(), false, false));

    ASSERT_EQ(0, doc.get()->createCompletePresetArchive(data));
    CFRef<CFDataRef> archive(data);
    ASSERT_TRUE(archive);
    EXPECT_EQ(0, doc.get()->loadArchive(archive.get()));

    // A target layer whose controller is of another class.
    VXCoreStackCtrlrOwner plain(new VXCoreStackCtrlr());
    first->setImageStackCtrlr(plain.get());
    EXPECT_EQ(VXRectF{}, doc.get()->origImageRectAt100());
    EXPECT_EQ(VXRectF{}, doc.get()->filteredImageRectAt100());
    EXPECT_FALSE(doc.get()->cropStackCtrlr());
    params.setImageType(QString());
    EXPECT_EQ(kVXErrNullObject, doc.get()->createImage(params, &out));
    EXPECT_FALSE(out);
    EXPECT_EQ(kVXErrNullObject, doc.get()->loadArchive(archive.get()));
    EXPECT_EQ(kVXErrNullObject, doc.get()->createCompletePresetArchive(data));
}

// A progress is cancelled by its callback's answer or by a cancel.
TEST(StackDocBuilder, ProgressCancels) {
    VXProgressOwner progress;
    ASSERT_EQ(0, VXProgressCreate(progress.out()));
    EXPECT_EQ(0, VXProgressCheck(progress.get()));
    bool stop = false;
    VXProgressSetCB(progress.get(), [&stop](VXProgress*) { return stop ? kVXErrCancelled : kVXNoErr; });
    EXPECT_EQ(0, VXProgressCheck(progress.get()));
    stop = true;
    EXPECT_EQ(kVXErrCancelled, VXProgressCheck(progress.get()));
    stop = false;
    EXPECT_EQ(kVXErrCancelled, VXProgressCheck(progress.get())); // stays cancelled
    EXPECT_EQ(0, VXProgressCheck(nullptr));
}

// The stack tester's leak check of the resize stack: a photo of each depth
// made into a layered document under a resize stack, its bundles switched
// off and on, the engine's options changed and rendered, leaves no core
// image alive; a photo that cannot be read answers the reader's code.
TEST(StackDocBuilder, TheResizeLeakTestLeavesNoImageAliveAndAnswersForAnUnreadablePhoto) {
    const QString folder = freshDocFolder(QStringLiteral("leaks"));
    for (const auto& [file, format, depth] : {std::tuple{"photo.jpg", kVXImageFormatJPEG, 8},
                                              std::tuple{"photo16.tif", kVXImageFormatTIFF, 16}}) {
        SCOPED_TRACE(file);
        const QString path = writePhoto(folder, file, format, depth, 1);
        int64_t before = -1, after = -1;
        ASSERT_EQ(GXStackDocBuilder::resizeLeakTest(path, &before, &after), kVXNoErr);
        EXPECT_GE(before, 0);
        EXPECT_EQ(after, before);
    }
    QFile bad(folder + "/bad.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no photo");
    bad.close();
    EXPECT_EQ(GXStackDocBuilder::resizeLeakTest(bad.fileName(), nullptr, nullptr), kVXErrFormatCorrupt);
}
