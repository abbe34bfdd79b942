// The non-destructive service's preset processor: what it renders without
// the edit stack, the depth it answers at, and the honest refusal of
// settings it cannot render.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "SXDocMgr.h"
#include "SXPresetProcessor.h"
#include "VXCoreDocExporter.h"
#include "sxhostconfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "sxpluginneighbours.h"
#include "vx/core/VXLog.h"
#include "docmgr_support.h"
#include "photo_fixture.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreStackNode.h"

using namespace docmgrtest;

namespace {
struct Processor {
    SXPresetProcessor* p = new SXPresetProcessor();
    ~Processor() { p->Release(); }
};
} // namespace

TEST(SXPresetProcessorTest, RendersWhatItCanAndRefusesTheRest) {
    Processor proc;
    VXImageRef out = nullptr;
    EXPECT_EQ(kVXErrBadArgument, proc.p->createRenderedImage(nullptr, &out));

    VXDocRef doc = makeGradientDoc(20, 10, 16);
    VXNDApplyParams params;
    params.doc = doc;
    params.depth = 8;
    ASSERT_EQ(0, proc.p->createRenderedImage(&params, &out));
    ASSERT_TRUE(out);
    EXPECT_EQ(8, VXImageGetDepth(out)); // 16-bit result asked at 8
    EXPECT_EQ(20, params.filteredRectAt100.width);
    VXImageRelease(out);

    // A source image without bounds takes its own; at depth 16 an 8-bit image stays 8.
    VXImageRef source = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &source);
    VXNDApplyParams plain;
    plain.sourceImage = source;
    plain.depth = 16;
    ASSERT_EQ(0, proc.p->createRenderedImage(&plain, &out));
    EXPECT_EQ(source, out);
    EXPECT_EQ(8, VXImageGetDepth(out));
    VXImageRelease(out);

    // Settings or a preset that are not edit-stack archives: refused, never
    // ignored.
    VXNDApplyParams withPreset;
    withPreset.sourceImage = source;
    withPreset.preset.data = "archive";
    withPreset.preset.usage = 2;
    EXPECT_EQ(kVXErrUnreadable, proc.p->createRenderedImage(&withPreset, &out));
    EXPECT_EQ(nullptr, out);

    VXNDApplyParams empty;
    EXPECT_EQ(1072, proc.p->createRenderedImage(&empty, &out));
    VXImageRelease(source);
    VXDocRelease(doc);
}

// The processor as the settings service gets it: the service renders a photo
// without stored settings, and refuses one whose settings it cannot read
// rather than render it as if it had none.
TEST(SXPresetProcessorTest, InsideTheSettingsServiceSettingsFreePhotosRenderAndSettingsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
    auto* processor = new SXPresetProcessor();
    params->setPresetProcessor(processor);
    processor->Release();
    ASSERT_EQ(kVXNoErr, VXNDService::initialize(params));
    params->Release();
    VXNDService* service = VXNDService::sharedInstance();
    ASSERT_NE(nullptr, service);
    ASSERT_EQ(kVXNoErr, service->setSettingForPhoto("edited", "stack archive", QString(), "edit"));

    VXImageRef source = nullptr;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                          &source));
    VXImageOwner sourceOwner(source);

    VXNDApplyParams plain;
    plain.photoGuid = "untouched";
    plain.sourceImage = source;
    plain.depth = 8;
    VXImageRef out = nullptr;
    ASSERT_EQ(kVXNoErr, service->applySync(&plain, &out));
    VXImageOwner rendered(out);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(8, VXImageGetDepth(rendered.get()));
    EXPECT_EQ(6, plain.filteredRectAt100.width);
    EXPECT_TRUE(plain.photoSettings.isEmpty());

    for (int i = 0; i < 2; ++i) {
        VXNDApplyParams edited;
        edited.photoGuid = "edited";
        edited.sourceImage = source;
        out = reinterpret_cast<VXImageRef>(&edited);
        EXPECT_EQ(kVXErrUnreadable, service->applySync(&edited, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(QByteArray("stack archive"), edited.photoSettings.data);
    }

    EXPECT_EQ(kVXErrBadArgument, service->applySync(nullptr, &out));
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

TEST(SXPresetProcessorTest, ServiceWithoutAProcessorRendersNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
    ASSERT_EQ(kVXNoErr, VXNDService::initialize(params));
    params->Release();
    VXNDService* service = VXNDService::sharedInstance();
    VXImageRef source = nullptr;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 2, 2}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                          &source));
    VXImageOwner sourceOwner(source);
    VXNDApplyParams plain;
    plain.sourceImage = source;
    VXImageRef out = nullptr;
    EXPECT_EQ(kVXErrNotSupported, service->applySync(&plain, &out));
    EXPECT_EQ(nullptr, out);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

// The switch reads a catalog photo's settings for a module from the settings
// service, keyed by the module's id.
TEST(SXDocMgrSettingsTest, SettingsForPhotoCopyReadsTheServiceByModule) {
    SXPluginDocs* docs = SXDocMgr::instance()->pluginDocs();
    QByteArray data("stale");
    EXPECT_EQ(kVXErrCatalogUnavailable, docs->settingsForPhotoCopy("g", "com.example.resize", &data));
    EXPECT_TRUE(data.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
    ASSERT_EQ(kVXNoErr, VXNDService::initialize(params));
    params->Release();
    VXNDService* service = VXNDService::sharedInstance();
    ASSERT_EQ(kVXNoErr, service->setSettingForPhoto("g", "resize settings", "com.example.resize", "edit"));

    EXPECT_EQ(kVXNoErr, docs->settingsForPhotoCopy("g", "com.example.resize", &data));
    EXPECT_EQ(QByteArray("resize settings"), data);
    EXPECT_EQ(kVXNoErr, docs->settingsForPhotoCopy("g", "com.example.other", &data));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(kVXNoErr, docs->settingsForPhotoCopy("unknown", "com.example.resize", &data));
    EXPECT_TRUE(data.isEmpty());

    service->shutdown();
    EXPECT_EQ(kVXErrCatalogUnavailable, docs->settingsForPhotoCopy("g", "com.example.resize", &data));
    EXPECT_TRUE(data.isEmpty());
    VXNDService::setSharedInstance(nullptr);
}

// The grid's and detail view's previews: a photo whose edit settings the
// service keeps under the edit-settings identifier renders with them, the
// same pixels as a direct render of its stack over the same image.
TEST(SXPresetProcessorTest, PhotosWithSavedEditSettingsRenderWithThem) {
    ASSERT_NE(SXHostConfig::sharedInstance(), nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
    auto* processor = new SXPresetProcessor();
    params->setPresetProcessor(processor);
    processor->Release();
    ASSERT_EQ(kVXNoErr, VXNDService::initialize(params));
    params->Release();
    VXNDService* service = VXNDService::sharedInstance();

    VXDocOwner doc(makeGradientDoc(40, 24, 16));
    VXImageRef source = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_TRUE(source);
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner direct(made);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    CFDataRef archive = nullptr;
    ASSERT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> held(archive);
    ASSERT_EQ(service->setSettingForPhoto("grained",
                                          QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                                                     int(CFDataGetLength(archive))),
                                          SXHostConfig::preferredSettingsKey(), "edit"),
              kVXNoErr);

    VXNDApplyParams apply;
    apply.photoGuid = "grained";
    apply.sourceImage = source;
    apply.colorProfile = VXDocGetColorProfile(doc.get());
    apply.depth = 16;
    VXImageRef out = nullptr;
    ASSERT_EQ(kVXNoErr, service->applySync(&apply, &out));
    VXImageOwner rendered(out);
    ASSERT_TRUE(rendered);
    VXCoreImage* expected = nullptr;
    ASSERT_EQ(made->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &expected), kVXNoErr);
    VXCoreImageOwner expectedOwner(expected);
    // The direct render comes back into the source's profile as the
    // preview's does.
    VXImageOwner back;
    ASSERT_EQ(VXImageCreateCopy(expected->vxImage(), back.out()), kVXNoErr);
    if (apply.colorProfile)
        ASSERT_EQ(VXColorProfileConvertProfile2(made->targetStackCtrlr()->colorProfile(), apply.colorProfile,
                                                back.get(), back.get(), VXImageGetBounds(back.get()), 0, 0),
                  kVXNoErr);
    const VXRect b = VXImageGetBounds(rendered.get());
    ASSERT_EQ(b.width, 40);
    std::vector<uint16_t> got(size_t(b.width) * b.height * 4), want(got.size()), plain(got.size());
    VXImageRead2(rendered.get(), b, 0, 2, got.data(), 0, 0);
    VXImageRead2(back.get(), VXImageGetBounds(back.get()), 0, 2, want.data(), 0, 0);
    VXImageRead2(source, VXImageGetBounds(source), 0, 2, plain.data(), 0, 0);
    // The same grain, and not the photo as it came.
    EXPECT_EQ(got, want);
    EXPECT_NE(got, plain);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

namespace {

// Red, green and blue as 16-bit samples (a render that gained transparency
// keeps its colours in the first three planes).
std::vector<uint16_t> samples16(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint16_t> rgb(size_t(b.width) * size_t(b.height) * 3);
    if (VXImageGetNumPlanes(image) < 3 || VXImageRead2(image, b, 0, 2, rgb.data(), 0, 0) != kVXNoErr)
        return {};
    return rgb;
}

int32_t largestDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != b.size()) return INT32_MAX;
    int32_t most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return most;
}

} // namespace

namespace {

// The mean of the first plane of a 16-bit render.
double meanRed(const std::vector<uint16_t>& rgb) {
    double sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        sum += rgb[i];
    return rgb.empty() ? 0.0 : sum / double(rgb.size() / 3);
}

} // namespace

// Settings whose tone follows a match reference (automatic tone, matched)
// render matched to the camera's picture handed with the pixels, as the edit
// module matches them to a raw's embedded picture: a brighter picture gives
// a brighter render. Without one the automatic exposure renders; settings
// that do not follow a reference ignore a picture handed over.
TEST(SXPresetProcessorTest, AMatchedToneFollowsTheCamerasPictureHandedWithThePixels) {
    ASSERT_NE(SXHostConfig::sharedInstance(), nullptr);
    VXDocOwner doc(makeGradientDoc(48, 32, 16));
    VXImageRef source = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_TRUE(source);
    const auto settingsWithTone = [&](int32_t mode) {
        PCStackDocCtrlr* made = nullptr;
        EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true,
                                                      true, nullptr, &made),
                  kVXNoErr);
        PCStackDocCtrlrOwner ctrlr(made);
        VXCoreStackBundle* bundle = nullptr;
        EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone,
                                                           -1, &bundle),
                  kVXNoErr);
        auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle);
        // The edit module offers the matched mode while it holds a picture.
        made->targetPCStackCtrlr()->setMatchPreview(source);
        if (tone) tone->setAutoTone(mode);
        EXPECT_TRUE(tone && tone->autoTone() == mode);
        CFDataRef archive = nullptr;
        EXPECT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
        CFRef<CFDataRef> held(archive);
        return archive ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                                    int(CFDataGetLength(archive)))
                       : QByteArray();
    };
    // The camera's pictures: the gradient's shape, darker or brighter.
    const auto picture = [](double gain, int lift) {
        VXDocOwner made(makeGradientDoc(24, 16));
        VXImageOwner flat;
        EXPECT_EQ(VXImageCreateCopy(VXDocGetCompositeOrFirstLayerImage(made.get()), flat.out()), kVXNoErr);
        const VXRect b = VXImageGetBounds(flat.get());
        std::vector<uint8_t> px(size_t(b.width) * b.height * 3);
        EXPECT_EQ(VXImageRead2(flat.get(), b, 0, 2, px.data(), 0, 0), kVXNoErr);
        for (uint8_t& v : px)
            v = uint8_t(std::clamp(int(v * gain) + lift, 0, 255));
        EXPECT_EQ(VXImageWrite2(flat.get(), b, 0, 2, px.data(), 0, 0), kVXNoErr);
        return flat;
    };
    const VXImageOwner dark = picture(0.3, 0), bright = picture(0.6, 100);
    Processor processor;
    const auto render = [&](const QByteArray& settings, VXImageRef reference) {
        VXNDApplyParams apply;
        apply.sourceImage = source;
        apply.colorProfile = VXDocGetColorProfile(doc.get());
        apply.photoSettings = {settings, 1};
        apply.depth = 16;
        apply.matchReference = reference;
        VXImageRef out = nullptr;
        EXPECT_EQ(processor.p->createRenderedImage(&apply, &out), kVXNoErr);
        VXImageOwner owned(out);
        return owned ? samples16(owned.get()) : std::vector<uint16_t>();
    };
    const QByteArray matched = settingsWithTone(2);
    const std::vector<uint16_t> toDark = render(matched, dark.get()),
                                toBright = render(matched, bright.get()), without = render(matched, nullptr);
    ASSERT_FALSE(toDark.empty());
    EXPECT_GT(meanRed(toBright), meanRed(toDark) + 2000.0);
    EXPECT_NE(toBright, without);
    // Automatic tone (not matched) takes no picture.
    const QByteArray automatic = settingsWithTone(1);
    EXPECT_EQ(render(automatic, bright.get()), render(automatic, nullptr));
}

// Previews of a photo edited in Develop (the grid's, the detail and compare
// views') correct the lens its file names, as the edit module and the
// saved photo do; with lens correction switched off, or no lens to be read,
// they do not, again like the saved photo.
TEST(SXPresetProcessorTest, SavedDevelopSettingsCorrectTheLensTheFileNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("wide.jpg");
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", path,
                                              {{"Exif.Image.Make", "Canon"},
                                               {"Exif.Image.Model", "Canon EOS 650D"},
                                               {"Exif.Photo.LensMake", "Canon"},
                                               {"Exif.Photo.LensModel", "Canon EF-S 10-22mm f/3.5-4.5 USM"},
                                               {"Exif.Photo.FocalLength", "10/1"},
                                               {"Exif.Photo.FNumber", "4/1"}}),
              "");
    VXDocRef read = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &read),
              kVXNoErr);
    VXDocOwner doc(read);
    VXImageRef source = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_TRUE(source);

    // The settings: the develop bundle switched on (a change of exposure).
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    VXCoreStackBundle* bundle = nullptr;
    ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1,
                                                       &bundle),
              kVXNoErr);
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle);
    ASSERT_TRUE(tone);
    tone->setExposure(0.3f);
    CFDataRef madeArchive = nullptr;
    ASSERT_EQ(made->createArchive(nullptr, madeArchive), kVXNoErr);
    CFRef<CFDataRef> archive(madeArchive);
    const QByteArray settings(reinterpret_cast<const char*>(CFDataGetBytePtr(archive.get())),
                              int(CFDataGetLength(archive.get())));

    // The photo as it is saved, with and without lens correction.
    const auto saved = [&](bool lens) {
        VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
            new VXCoreDocExportParams());
        params.get()->lensCorrection = lens;
        VXDocOwner out;
        EXPECT_EQ(VXCoreDocExporter::createDocWithSettings(doc.get(), archive.get(), VXExploreKey(),
                                                           params.get(), false, nullptr, out.out()),
                  kVXNoErr);
        VXImageRef image = out ? VXDocGetCompositeOrFirstLayerImage(out.get()) : nullptr;
        return image ? samples16(image) : std::vector<uint16_t>();
    };
    const std::vector<uint16_t> corrected = saved(true), uncorrected = saved(false);
    ASSERT_FALSE(corrected.empty());
    // The database knows the lens: the wide zoom's barrel is taken out.
    ASSERT_GT(largestDifference(corrected, uncorrected), 4000);

    // The lens as the catalog names it, for a file that names none.
    VXExploreMetadata catalogued;
    catalogued.make = "Canon";
    catalogued.model = "Canon EOS 650D";
    catalogued.lensMake = "Canon";
    catalogued.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    catalogued.focalLengthString = "10 mm";
    catalogued.apertureString = "f/4";
    QByteArray record;
    ASSERT_EQ(VXExploreMetadataCreateLensCorrectionData(catalogued, &record), kVXNoErr);

    Processor proc;
    const struct {
        const char* name;
        QString file;
        bool lensCorrection;
        const std::vector<uint16_t>& expected;
        QByteArray lens = QByteArray();
    } cases[] = {
        {"lens named, correction on", path, true, corrected},
        {"lens named, correction off", path, false, uncorrected},
        {"no file", QString(), true, uncorrected},
        {"file gone", dir.filePath("gone.jpg"), true, uncorrected},
        {"no file, the catalog's lens", QString(), true, corrected, record},
        {"the catalog's lens, correction off", QString(), false, uncorrected, record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VXNDApplyParams apply;
        apply.sourceImage = source;
        apply.colorProfile = VXDocGetColorProfile(doc.get());
        apply.photoSettings = {settings, 1};
        apply.sourcePath = QFile::encodeName(c.file).toStdString();
        apply.lensCorrection = c.lensCorrection;
        apply.lensData = c.lens;
        apply.depth = 16;
        VXImageRef out = nullptr;
        ASSERT_EQ(proc.p->createRenderedImage(&apply, &out), kVXNoErr);
        VXImageOwner rendered(out);
        // Within a level of an 8-bit photo.
        EXPECT_LE(largestDifference(samples16(rendered.get()), c.expected), 257);
    }
}

namespace {

CFRef<CFNumberRef> number(double value) {
    return CFRef<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
}

// A mask entry of one gradient: `fields` as name and value, "Type" among them.
CFRef<CFDictionaryRef> gradientMask(std::initializer_list<std::pair<const char*, double>> fields,
                                    bool relative) {
    CFRef<CFMutableDictionaryRef> gradient(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [name, value] : fields) {
        CFRef<CFStringRef> key(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
        CFDictionarySetValue(gradient.get(), key.get(), number(value).get());
    }
    if (relative) CFDictionarySetValue(gradient.get(), CFSTR("Relative"), kCFBooleanTrue);
    CFRef<CFMutableArrayRef> gradients(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(gradients.get(), gradient.get());
    CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(info.get(), CFSTR("MaskGradients"), gradients.get());
    return CFRef<CFDictionaryRef>(info.release());
}

// The mean difference of two renders' colours in 8-bit levels.
double meanLevels(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int32_t(a[i]) - int32_t(b[i]));
    return sum / double(a.size()) / 257.0;
}

} // namespace

// A reduced copy of a photo (a grid thumbnail, a filmstrip cell) rendered
// with the photo's saved settings shows what the photo's own render shows,
// scaled: a mask painted, or a gradient placed, in the photo's pixels lies
// where it lies on the photo, not in a corner the thumbnail's size.
TEST(SXPresetProcessorTest, AReducedCopyShowsTheMaskedFilterWhereThePhotoShowsIt) {
    constexpr int32_t kW = 240, kH = 160, kSmallW = 60, kSmallH = 40;
    VXDocOwner doc(makeGradientDoc(kW, kH, 16));
    VXImageRef source = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_TRUE(source);
    VXImageOwner small;
    ASSERT_EQ(VXImageCreateScaledImage2(source, kSmallW, kSmallH, small.out()), kVXNoErr);

    // A disc in the lower right of the photo.
    std::vector<uint8_t> disc(size_t(kW) * kH, 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if ((x - 170) * (x - 170) + (y - 100) * (y - 100) < 40 * 40)
                disc[size_t(y) * kW + size_t(x)] = 255;
    const struct {
        const char* name;
        std::vector<uint8_t> bitmap; // empty: the gradient below
        CFRef<CFDictionaryRef> gradient;
        int32_t inside[2], outside[2]; // pixels of the reduced copy
    } cases[] = {
        {"a painted bitmap", disc, {}, {42, 25}, {55, 5}},
        {"a radial gradient in pixels",
         {},
         gradientMask({{"Type", 1},
                       {"CenterX", 70},
                       {"CenterY", 100},
                       {"RadiusX", 50},
                       {"RadiusY", 40},
                       {"Feather", 0.3}},
                      false),
         {17, 25},
         {55, 5}},
        {"a linear gradient in pixels",
         {},
         gradientMask({{"Type", 0}, {"StartX", 200}, {"StartY", 0}, {"EndX", 120}, {"EndY", 0}}, false),
         {55, 5},
         {10, 30}},
        {"a gradient in shares of the photo",
         {},
         gradientMask({{"Type", 0}, {"StartX", 0.2}, {"StartY", 0}, {"EndX", 0.6}, {"EndY", 0}}, true),
         {5, 30},
         {55, 5}},
    };
    Processor proc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Black & White through the mask, made on the photo itself.
        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true,
                                                      true, nullptr, &made),
                  kVXNoErr);
        PCStackDocCtrlrOwner ctrlr(made);
        PCStackCtrlr* stack = made->targetPCStackCtrlr();
        VXCoreStackBundle* bw = nullptr;
        ASSERT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleEffectsBlackAndWhite, -1, &bw),
                  kVXNoErr);
        if (!c.bitmap.empty()) {
            ASSERT_EQ(VXCoreStackWriteMaskBitmap(stack, bw, VXCoreStackMaskBitmap{c.bitmap, kW, kH}),
                      kVXNoErr);
        } else {
            VXCoreStackMaskGroup* mask = nullptr;
            ASSERT_EQ(stack->makeMask(bw, mask), kVXNoErr);
            ASSERT_EQ(mask->loadInfo(c.gradient.get()), kVXNoErr);
        }
        CFDataRef madeArchive = nullptr;
        ASSERT_EQ(made->createArchive(nullptr, madeArchive), kVXNoErr);
        CFRef<CFDataRef> archive(madeArchive);

        // The photo rendered, then reduced.
        VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
            new VXCoreDocExportParams());
        VXDocOwner whole;
        ASSERT_EQ(VXCoreDocExporter::createDocWithSettings(doc.get(), archive.get(), VXExploreKey(),
                                                           params.get(), false, nullptr, whole.out()),
                  kVXNoErr);
        VXImageRef wholeImage = VXDocGetCompositeOrFirstLayerImage(whole.get());
        ASSERT_TRUE(wholeImage);
        VXImageOwner reducedRender;
        ASSERT_EQ(VXImageCreateScaledImage2(wholeImage, kSmallW, kSmallH, reducedRender.out()), kVXNoErr);
        const std::vector<uint16_t> expected = samples16(reducedRender.get());

        // The reduced copy rendered with the same settings.
        VXNDApplyParams apply;
        apply.sourceImage = small.get();
        apply.colorProfile = VXDocGetColorProfile(doc.get());
        apply.photoSettings = {QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive.get())),
                                          int(CFDataGetLength(archive.get()))),
                               1};
        apply.depth = 16;
        VXImageRef out = nullptr;
        ASSERT_EQ(proc.p->createRenderedImage(&apply, &out), kVXNoErr);
        VXImageOwner rendered(out);
        ASSERT_TRUE(rendered);
        ASSERT_EQ(VXImageGetWidth(rendered.get()), kSmallW);
        EXPECT_LE(meanLevels(samples16(rendered.get()), expected), 1.0);
        // Grey where the mask covers the photo, in colour where it does not.
        const std::vector<uint16_t> got = samples16(rendered.get());
        const auto spread = [&](const int32_t at[2]) {
            const uint16_t* p = &got[(size_t(at[1]) * kSmallW + size_t(at[0])) * 3];
            return (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})) / 257.0;
        };
        EXPECT_LT(spread(c.inside), 2.0);
        EXPECT_GT(spread(c.outside), 40.0);
    }
}
