// The photo builder's preview-job parameters: from a key to a job the
// preview service renders, and its settings read with the migration of
// handed-over settings.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SXPhotoBuilder.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"

TEST(PhotoBuilderParams, AClientKeyBecomesARenderableJobAndBadKeysFail) {
    const QString photo = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    SXPhotoBuilder builder;
    builder.setThreadCount(3);
    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(builder.makeParams(VXExploreKey(photo, VXExploreKey::kOriginClient), &params), kVXNoErr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->url().toString(), photo);
    EXPECT_EQ(params->key().value(), photo);
    EXPECT_EQ(params->threads(), 3);
    EXPECT_TRUE(params->flags() & kVXPreviewJobRenderPhoto);
    EXPECT_EQ(builder.photoPath().toString(), photo);

    // The parameters are a job the service renders as they stand.
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    std::mutex lock;
    std::condition_variable done;
    int width = -1;
    params->setHighQualityThumbnailSize(QSize(40, 40));
    params->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
        std::lock_guard<std::mutex> g(lock);
        width = r.images.empty() ? 0 : VXImageGetWidth(r.images.front());
        done.notify_all();
    });
    int32_t id = -1;
    ASSERT_EQ(svc->queueJob(params, &id), kVXNoErr);
    params->Release();
    {
        std::unique_lock<std::mutex> g(lock);
        done.wait_for(g, std::chrono::seconds(20), [&] { return width >= 0; });
    }
    EXPECT_EQ(width, 40);
    svc->shutdown();
    svc->Release();

    // Failures come back as codes and no parameters.
    struct Row {
        VXExploreKey key;
        VXResult expected;
    };
    const Row rows[] = {
        {VXExploreKey(), kVXErrBadArgument},
        // A catalog key without a catalog service.
        {VXExploreKey("5D0F7E0C-1B8A-4B0E-9C34-6A0B8E2F1D11"), kVXErrCatalogUnavailable},
    };
    ASSERT_EQ(VXExploreService::sharedInstance(), nullptr);
    for (const Row& r : rows) {
        VXPreviewSvcParams* none = reinterpret_cast<VXPreviewSvcParams*>(0x1);
        EXPECT_EQ(builder.makeParams(r.key, &none), r.expected);
        EXPECT_EQ(none, nullptr);
    }
}

namespace {

// A migration that stands in for the catalog application's: per call it
// converts (stores `kMigrated` as the photo's settings), finds nothing to
// convert, fails or is cancelled, as the test sets it.
struct FakeMigration {
    static inline VXResult answer = kVXNoErr;
    static inline bool converts = false;
    static inline int calls = 0;
    static inline int prepared = 0;
    static inline const QByteArray kMigrated = QByteArrayLiteral("migrated settings");

    // The preview service's job preparation: the job converts by itself.
    static void prepare(VXPreviewSvcParams* params) {
        ++prepared;
        params->setConvertLrSettings(true);
    }

    static VXResult migrate(const VXQtPath&, const QString& guid, int32_t, VXProgress*, bool* outMigrated) {
        ++calls;
        *outMigrated = false;
        if (answer) return answer;
        if (!converts) return kVXNoErr;
        VXNDService::sharedInstance()->setSettingForPhoto(guid, kMigrated, QString(), "LRImport");
        *outMigrated = true;
        return kVXNoErr;
    }
};

} // namespace

// The settings read first converts what the catalog application handed over
// for the photo: the converted settings are the photo's and the builder says
// they were migrated. Nothing to convert, a failed conversion or the switch
// turned off keep the photo's own settings; a cancel cancels the read.
TEST(PhotoBuilderMigration, HandedOverSettingsAreConvertedOnTheFirstRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = folder.filePath("cat.jpg");
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("catalog")));
    ASSERT_EQ(catalog->open(VXQtPath(folder.filePath("catalog"), true), &upgrade), 0);
    VXExploreService::setSharedInstance(catalog);
    auto* ndParams = new VXNDServiceParams();
    ndParams->setDatabaseLocation(VXQtPath(folder.filePath("NDService"), true));
    ASSERT_EQ(VXNDService::initialize(ndParams), 0);
    ndParams->Release();
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos({VXQtPath(photo)}, &added), 0);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(photo), &key), 0);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), 0);
    const QByteArray own = QByteArrayLiteral("own settings");
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid, own, QString(), "test"), 0);
    SXPhotoBuilder::setSettingsMigration(&FakeMigration::migrate);
    VXPreviewSvc::setJobPreparation(&FakeMigration::prepare);

    const struct {
        const char* name;
        bool fallback;
        bool converts;
        VXResult answer;
        VXResult expected;
        QByteArray settings;
        bool migrated;
        int calls;
    } rows[] = {
        {"nothing to convert", true, false, kVXNoErr, kVXNoErr, own, false, 1},
        {"a failed conversion", true, true, kVXErrUnreadable, kVXNoErr, own, false, 1},
        {"the fall-back off", false, true, kVXNoErr, kVXNoErr, own, false, 0},
        {"a cancel", true, true, kVXErrCancelled, kVXErrCancelled, QByteArray(), false, 1},
        {"a conversion", true, true, kVXNoErr, kVXNoErr, FakeMigration::kMigrated, true, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakeMigration::calls = 0;
        FakeMigration::prepared = 0;
        FakeMigration::converts = r.converts;
        FakeMigration::answer = r.answer;
        SXPhotoBuilder builder;
        EXPECT_TRUE(builder.useMigrationFallback());
        builder.setUseMigrationFallback(r.fallback);
        VXPreviewSvcParams* params = nullptr;
        ASSERT_EQ(builder.makeParams(key, &params), kVXNoErr);
        EXPECT_EQ(builder.settingsResult(), r.expected);
        EXPECT_EQ(builder.photoSettingsData(), r.settings);
        EXPECT_EQ(params->presetData(), r.settings);
        EXPECT_EQ(builder.settingsMigrated(), r.migrated);
        EXPECT_EQ(FakeMigration::calls, r.calls);
        // Without the fall-back the job, keyed by the photo's GUID, is
        // prepared to convert on the preview worker.
        EXPECT_EQ(params->photoGUID(), guid);
        EXPECT_EQ(FakeMigration::prepared, r.fallback ? 0 : 1);
        EXPECT_EQ(params->convertLrSettings(), !r.fallback);
        params->Release();
    }
    // The converted settings are the photo's own from now on.
    FakeMigration::converts = false;
    SXPhotoBuilder later;
    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(later.makeParams(key, &params), kVXNoErr);
    EXPECT_EQ(later.photoSettingsData(), FakeMigration::kMigrated);
    EXPECT_FALSE(later.settingsMigrated());
    params->Release();

    SXPhotoBuilder::setSettingsMigration(nullptr);
    VXPreviewSvc::setJobPreparation(nullptr);
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    catalog->shutdown();
    catalog->Release();
}

namespace {

const QString& catPhoto() {
    static const QString path = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    return path;
}

// A builder of the framework's loader that steps in where the base asks
// for its options and parameters.
class CountingBuilder : public VXQtPhotoBuilder {
public:
    int options = 0, params = 0;
    VXResult makeOptions(const VXQtPath& path, const VXExploreKey& key,
                         VXImageFormatOptionsRef* outOptions) override {
        ++options;
        EXPECT_EQ(path.toString(), catPhoto());
        return VXQtPhotoBuilder::makeOptions(path, key, outOptions);
    }
    VXResult makeParamsInternal(const VXQtPath& path, VXPreviewSvcParams** outParams) override {
        ++params;
        if (VXResult err = VXQtPhotoBuilder::makeParamsInternal(path, outParams)) return err;
        (*outParams)->setPriority(7);
        return kVXNoErr;
    }
};

VXImageRef tinyImage(uint8_t value) {
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, 2, 2}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
        0);
    VXImageFill(image, value);
    return image;
}

} // namespace

// The framework's loader calls what a derived builder overrides, takes a
// document or settings handed to it instead of reading them, loads previews
// and reference images, renders, and answers honestly for the cloud sync.
TEST(PhotoBuilderBase, TheLoaderCallsItsOverridesAndTakesWhatItIsGiven) {
    const VXExploreKey key(catPhoto(), VXExploreKey::kOriginClient);
    CountingBuilder builder;
    VXImageRef none = reinterpret_cast<VXImageRef>(0x1);
    VXColorProfileRef noProfile = nullptr;
    EXPECT_EQ(builder.render(&none, &noProfile), kVXErrBadArgument); // nothing loaded
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(builder.load(VXQtPath(catPhoto()), key), kVXNoErr);
    EXPECT_EQ(builder.options, 1);
    ASSERT_TRUE(builder.doc());
    EXPECT_EQ(builder.exploreKey(), key);
    EXPECT_FALSE(builder.isRaw());
    EXPECT_FALSE(builder.photoSettingsExist());
    EXPECT_FALSE(builder.loadedFromVarnelSync());
    // Without settings the render is the photo itself.
    VXImageRef rendered = nullptr;
    ASSERT_EQ(builder.render(&rendered, &noProfile), kVXNoErr);
    VXImageOwner renderedHeld(rendered);
    VXColorProfileOwner profileHeld(noProfile);
    EXPECT_TRUE(VXRectEqual(VXImageGetBounds(rendered), VXDocGetBounds(builder.doc())));
    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(builder.makeParams(key, &params), kVXNoErr);
    EXPECT_EQ(builder.params, 1);
    EXPECT_EQ(params->priority(), 7);
    params->Release();

    // A document and settings handed over: no file is decoded, no settings
    // read.
    VXDocOwner given(VXDocCreateWithParams(VXRect{0, 0, 5, 3}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    VXImageOwner pixels(tinyImage(9));
    VXLayerRef layer = VXDocAddLayerParams(given.get(), "Background", VXRect{0, 0, 2, 2}, 1, 0, 0, -1);
    ASSERT_EQ(VXLayerSetImage(layer, pixels.get()), 0);
    auto* settings = new VXNDSettingsWrapper("guid", "key", QByteArray("given"), QDateTime());
    CountingBuilder handed;
    handed.setDoc(given.get());
    handed.setPhotoSettings(settings);
    settings->Release();
    ASSERT_EQ(handed.load(VXQtPath(catPhoto()), key), kVXNoErr);
    EXPECT_EQ(handed.options, 0);
    EXPECT_TRUE(VXRectEqual(VXDocGetBounds(handed.doc()), VXRect{0, 0, 5, 3}));
    EXPECT_TRUE(handed.photoSettingsExist());
    EXPECT_EQ(handed.photoSettingsData(), QByteArray("given"));

    // Previews and reference images: from the caches when the reader has
    // one, else the file's.
    VXDocRef previews = nullptr;
    ASSERT_EQ(builder.loadPreviews(key, 64, &previews, nullptr), kVXNoErr);
    VXDocOwner previewsHeld(previews);
    ASSERT_TRUE(VXDocGetBestPreview(previews));
    EXPECT_EQ(builder.loadPreviews(VXExploreKey(), 64, &previews, nullptr), kVXErrBadArgument);
    EXPECT_EQ(previews, nullptr);
    VXExploreKey asked;
    builder.setCachedPreviewReader([&](const VXExploreKey& k, int32_t, int32_t, VXImageRef* image) {
        asked = k;
        *image = tinyImage(200);
        return VXResult(kVXNoErr);
    });
    VXImageRef reference = nullptr;
    ASSERT_EQ(builder.loadRawRefImage(key, 64, &reference), kVXNoErr);
    VXImageOwner referenceHeld(reference);
    EXPECT_EQ(asked, key);
    EXPECT_EQ(VXImageGetWidth(reference), 2);
    builder.setCachedPreviewReader([](const VXExploreKey&, int32_t, int32_t, VXImageRef*) {
        return VXResult(kVXNoErr); // the caches have none
    });
    ASSERT_EQ(builder.loadRawRefImage(key, 64, &reference), kVXNoErr);
    referenceHeld.reset(reference);
    EXPECT_GT(VXImageGetWidth(reference), 2);

    // The cloud sync is not in this build; nothing of a load is left.
    EXPECT_EQ(builder.loadWithNimbrel(key, key), kVXErrNotSupported);
    EXPECT_EQ(builder.doc(), nullptr);

    // The libraries' builders: the framework's own until the application
    // installs its maker.
    std::unique_ptr<VXQtPhotoBuilder> plain(VXQtPhotoBuilder::create());
    EXPECT_EQ(dynamic_cast<SXPhotoBuilder*>(plain.get()), nullptr);
    VXQtPhotoBuilder::setFactory(SXPhotoBuilder::makePhotoBuilder);
    std::unique_ptr<VXQtPhotoBuilder> application(VXQtPhotoBuilder::create());
    EXPECT_NE(dynamic_cast<SXPhotoBuilder*>(application.get()), nullptr);
    VXQtPhotoBuilder::setFactory(nullptr);
}

// What the application's builder adds: the preferred settings key, the
// browse module's cached previews and image-cache collections, the match
// reference on preview parameters, and the controller it holds.
TEST(PhotoBuilderApplication, TheProgramsKeyCachesAndControllerComeWithEveryBuilder) {
    const VXExploreKey key(catPhoto(), VXExploreKey::kOriginClient);
    {
        SXPhotoBuilder builder;
        EXPECT_TRUE(builder.settingsKey().isEmpty());
    }
    SXPhotoBuilder::setSettingsKeySource([] { return QStringLiteral("Chromix"); });
    SXPhotoBuilder keyed;
    EXPECT_EQ(keyed.settingsKey(), QStringLiteral("Chromix"));
    SXPhotoBuilder::setSettingsKeySource(nullptr);

    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(keyed.makeParams(key, &params), kVXNoErr);
    EXPECT_TRUE(params->useMatchRef());
    params->Release();
    bool match = false;
    EXPECT_EQ(keyed.useMatchRef(&match), kVXNoErr);
    EXPECT_TRUE(match);

    // Image-cache collections come from the browse module's maker.
    VXImageCacheCollection* collection = reinterpret_cast<VXImageCacheCollection*>(0x1);
    EXPECT_EQ(keyed.imageCacheCollection(key, &collection), 1003);
    EXPECT_EQ(collection, nullptr);
    VXExploreKey made;
    SXPhotoBuilder::setCacheCollectionMaker([&](const VXExploreKey& k) -> VXImageCacheCollection* {
        made = k;
        return nullptr;
    });
    EXPECT_EQ(keyed.imageCacheCollection(key, &collection), 1003);
    EXPECT_EQ(made, key);
    SXPhotoBuilder::setCacheCollectionMaker({});

    // Cached previews through the installed source; without one the file's.
    int reads = 0;
    SXPhotoBuilder::setCachedPreviewSource([&](const VXExploreKey&, int32_t, int32_t, VXImageRef* image) {
        ++reads;
        *image = tinyImage(50);
        return VXResult(kVXNoErr);
    });
    SXPhotoBuilder cached;
    VXImageRef reference = nullptr;
    ASSERT_EQ(cached.loadRawRefImage(key, 64, &reference), kVXNoErr);
    VXImageOwner held(reference);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(VXImageGetWidth(reference), 2);
    SXPhotoBuilder::setCachedPreviewSource({});
    SXPhotoBuilder uncached;
    ASSERT_EQ(uncached.loadRawRefImage(key, 64, &reference), kVXNoErr);
    held.reset(reference);
    EXPECT_GT(VXImageGetWidth(reference), 2);

    // The controller is kept as long as the builder.
    auto* ctrlr = new PCStackDocCtrlr();
    {
        SXPhotoBuilder holder;
        holder.setStackDocCtrlr(ctrlr);
        ctrlr->Release();
        EXPECT_EQ(holder.stackDocCtrlr(), ctrlr);
        EXPECT_EQ(holder.stackDocCtrlr()->layerCount(), 0); // still alive
    }
}

// A preview request of a photo with edit settings asks whether they follow
// the match reference (matched automatic tone follows the embedded
// picture): the switch of the settings' colour-tone bundle, true without
// one, and true for settings that are no edit-stack archive (another
// module's), which still give their preview. Browse asks the same.
TEST(PhotoBuilderApplication, TheMatchReferenceSwitchComesFromTheSettingsColourTone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = folder.filePath("cat.jpg");
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("catalog")));
    ASSERT_EQ(catalog->open(VXQtPath(folder.filePath("catalog"), true), &upgrade), 0);
    VXExploreService::setSharedInstance(catalog);
    auto* ndParams = new VXNDServiceParams();
    ndParams->setDatabaseLocation(VXQtPath(folder.filePath("NDService"), true));
    ASSERT_EQ(VXNDService::initialize(ndParams), 0);
    ndParams->Release();
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos({VXQtPath(photo)}, &added), 0);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(photo), &key), 0);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), 0);

    // Settings of one layer, with a colour-tone bundle in the given
    // automatic-tone mode (-1: none).
    const auto settingsWithTone = [](int32_t autoTone) {
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 40, 30}, 1), kVXNoErr);
        if (autoTone >= 0) {
            // The matched mode is offered only with a picture to match.
            VXImageOwner embedded;
            EXPECT_EQ(VXImageCreateWithParams2({0, 0, 4, 3}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                               embedded.out()),
                      kVXNoErr);
            doc.get()->targetPCStackCtrlr()->setMatchPreview(embedded.get(), nullptr);
            VXCoreStackBundle* bundle = nullptr;
            EXPECT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupDevelop,
                                                                    PCModel::kBundleColorTone, -1, &bundle),
                      kVXNoErr);
            auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle);
            EXPECT_NE(tone, nullptr);
            if (tone) tone->setAutoTone(autoTone);
        }
        CFDataRef data = nullptr;
        EXPECT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
        CFRef<CFDataRef> owner(data);
        return data ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                 int(CFDataGetLength(data)))
                    : QByteArray();
    };
    const struct {
        const char* name;
        QByteArray settings;
        bool matches;
    } rows[] = {
        {"no colour tone", settingsWithTone(-1), true},
        {"tone without automatic tone", settingsWithTone(0), false},
        {"automatic tone by the median", settingsWithTone(1), false},
        {"tone matched to the embedded picture", settingsWithTone(2), true},
        {"another module's settings", QByteArrayLiteral("not an edit stack"), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.settings.isEmpty());
        ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid, r.settings, QString(), "test"), 0);
        SXPhotoBuilder builder;
        VXPreviewSvcParams* params = nullptr;
        ASSERT_EQ(builder.makeParams(key, &params), kVXNoErr);
        EXPECT_EQ(builder.photoSettingsData(), r.settings);
        EXPECT_EQ(params->useMatchRef(), r.matches);
        params->Release();
        bool match = !r.matches;
        EXPECT_EQ(builder.useMatchRef(&match), kVXNoErr);
        EXPECT_EQ(match, r.matches);
    }
    // The switch read from the data alone: browse's way.
    CFRef<CFDataRef> matched(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(rows[3].settings.constData()), rows[3].settings.size()));
    bool use = false;
    EXPECT_EQ(SXPhotoBuilder::loadStackDocCtrlr(matched.get(), &use), kVXNoErr);
    EXPECT_TRUE(use);
    CFRef<CFDataRef> plain(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(rows[1].settings.constData()),
                                        rows[1].settings.size()));
    EXPECT_EQ(SXPhotoBuilder::loadStackDocCtrlr(plain.get(), &use), kVXNoErr);
    EXPECT_FALSE(use);

    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    catalog->shutdown();
    catalog->Release();
}
