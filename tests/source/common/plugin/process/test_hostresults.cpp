// What the edit module gives back to the program that handed it a
// document: the settings into the run's preset and the edited pixels into
// the host's document, by the kind of host; the composite image the host
// may ask for; the document exported to a native layered one on a worker.

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "SXDoc.h"
#include "pccontroller.h"
#include "pcplugin.h"
#include "pcpluginquickexportthread.h"
#include "sxhostconfig.h"
#include "vx/core/VXProduct.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"

namespace hostresults {

// Small enough to compare every pixel, and shared by the photo, the buffers of layerPixels and the
// burn test. That test's layer at (10, 6), 20 by 12, has to fit inside.
constexpr int kW = 40, kH = 24;

class Host : public KMFHost {
public:
    QWidget window;
    QWidget* mainWindow() override { return &window; }
};

// A one-layer document of a textured photo.
VXDocRef makeNative() {
    // Three 8-bit samples for each pixel, rows without padding: 40 * 24 * 3 = 2880 bytes.
    std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
    // Values stay within 40 to 199, clear of black and white, and neighbours differ: sample 22
    // gives 40 + 154 = 194, sample 23 wraps to 40 + 1 = 41. A row is 120 samples, so the pattern
    // also shifts from row to row.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(40 + (i * 7) % 160);
    VXImageOwner memory, image;
    // EXPECT rather than ASSERT here and in the Module constructor: ASSERT returns without a
    // value, which neither a function with a result nor a constructor allows.
    EXPECT_EQ(
        VXImageCreateMemory(VXRect{0, 0, kW, kH}, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, memory.out()),
        kVXNoErr);
    // The vector's buffer ends with this function, so the document is given the copy and not the
    // image built on that buffer.
    EXPECT_EQ(VXImageCreateCopy(memory.get(), image.out()), kVXNoErr);
    VXDocRef native = VXDocCreateWithParams(VXRect{0, 0, kW, kH}, kVXColorSpaceRGB, 8, 3, 1, 72, 72);
    VXLayerRef layer = VXDocAddLayerParams(native, "Background", VXRect{0, 0, kW, kH}, 1, 0, 0, -1);
    EXPECT_NE(layer, nullptr);
    EXPECT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
    VXDocSetCompositeImage(native, image.get());
    // The caller owns the returned document; Module puts it into its VXDocOwner.
    return native;
}

// Reads a layer into a fixed layout of four 16-bit values per pixel, so that two results can be
// compared with ==. Where there is no layer or no image the buffer stays all zeros.
std::vector<uint16_t> layerPixels(SXDoc* doc, int32_t index) {
    std::vector<uint16_t> out(size_t(kW) * kH * 4);
    VXLayerRef layer = VXDocGetLayerAtIndex(doc->document(), index);
    VXImageRef image = layer ? VXLayerGetImage(layer) : nullptr;
    if (image) VXImageRead2(image, VXRect{0, 0, kW, kH}, 0, 2, out.data(), 0, 0);
    return out;
}

// The module up on a host with the photo as its document, film grain on.
struct Module {
    Module() {
        // The host configuration is one shared instance that other tests also load, so each module
        // sets its own before anything is built.
        EXPECT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
        native.reset(makeNative());
        PCStackDocCtrlr* made = nullptr;
        EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(native.get(), nullptr, VXExploreKey(), 2, false, true,
                                                      true, nullptr, &made),
                  kVXNoErr);
        // Takes over the reference from makeDocCtrlr and lets it go at the end of the constructor,
        // after onDocumentReady has handed the document to the controller.
        PCStackDocCtrlrOwner docCtrlr(made);
        VXCoreStackBundle* grain = nullptr;
        EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
                                                           -1, &grain),
                  kVXNoErr);
        // The cast holds because the bundle was asked for as film grain. The grain is what makes
        // the edit differ from the photo; without it the pixelsChanged cases would find equal
        // pixels.
        static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
        EXPECT_EQ(plugin.controller()->activate(&host, nullptr, QString()), kVXNoErr);
        (void)plugin.controller()->onDocumentReady(made, QStringLiteral("guid"));
    }
    // Runs before any member is destroyed, so the controller is deactivated while the host and its
    // window still exist.
    ~Module() { (void)plugin.controller()->deactivate(); }
    // A fresh host document of the same photo.
    SXDoc* hostDoc() {
        // The caller owns the document and must call Release.
        auto* doc = new SXDoc();
        EXPECT_EQ(doc->loadNativeDoc(native.get(), 0, -1, 0, true), kVXNoErr);
        doc->setTargetLayer(doc->layerIdAtIndex(0));
        // Loading and choosing a target must not count as changes: isModified afterwards tells
        // only what returnResultsToHost did.
        doc->setModified(false);
        return doc;
    }
    // Members go in reverse order, so the plugin is destroyed before the native document and the
    // host whose address its controller was given.
    Host host;
    VXDocOwner native;
    PCPlugin plugin;
};

} // namespace hostresults

// By host kind: what goes into the run's preset, which layer takes the
// pixels and its name, and whether the document is marked changed.
TEST(PCPluginHostResults, EachKindOfHostGetsItsSettingsAndPixels) {
    hostresults::Module module;
    const QString develop = VXQtStringFromCF(kVXProductDevelop);
    // Three outcomes: pixels in a new layer (2 layers after), pixels in the existing layer (1
    // layer, changed), or settings only (1 layer, unchanged). The modified flag is a separate
    // matter: the Affinity case gets new pixels yet stays unmarked.
    const struct {
        const char* host;
        int32_t kind;
        bool toTarget;
        int32_t layers;     // in the host document after
        QString newLayer;   // the name of the layer made ("" none)
        bool pixelsChanged; // the result layer's pixels differ from the photo's
        bool modified;
    } cases[] = {
        {"filter plug-in, new layer", kKMFConduitHostPhotoshop, false, 2, develop, true, true},
        {"filter plug-in, target layer", kKMFConduitHostPhotoshop, true, 1, "", true, true},
        {"Affinity", kKMFConduitHostAffinity, false, 1, "", true, false},
        {"PaintShop", kKMFConduitHostPaintShop, true, 1, "", true, false},
        {"file-based editor", kKMFConduitHostFileBased, false, 1, "", true, false},
        {"Lightroom", kKMFConduitHostLightroom, false, 1, "", false, false},
        {"Capture One", kKMFConduitHostCaptureOne, false, 1, "", false, false},
        {"no link: burn", kKMFConduitHostNone, false, 2, "Lumora", true, true},
    };
    for (const auto& c : cases) {
        SXDoc* doc = module.hostDoc();
        // Taken before the results go in, since the target layer itself may be overwritten.
        const std::vector<uint16_t> photo = hostresults::layerPixels(doc, 0);
        KMFRunInfo run;
        run.setConduitHost(c.kind);
        run.setApplyToTargetLayer(c.toTarget);
        run.setPersonalityID(VXQtStringFromCF(kVXKMFPluginIDDevelop));
        ASSERT_EQ(module.plugin.returnResultsToHost(doc, run), kVXNoErr) << c.host;
        // No preset is set on the run here; returnResultsToHost has to supply it, also for the
        // hosts whose pixels stay as they were.
        ASSERT_TRUE(run.preset()) << c.host;
        EXPECT_TRUE(run.preset()->settingsData().contains("PCBundleFilmGrain")) << c.host;
        EXPECT_EQ(doc->layerCount(), c.layers) << c.host;
        // Looked up again after the call, because a newly made layer has become the target. With
        // two layers the photo is then the other one: index 1 if the target is 0, else 0.
        const int32_t target = doc->layerIndex(doc->targetLayerId());
        if (!c.newLayer.isEmpty()) {
            EXPECT_EQ(doc->layerNameText(doc->targetLayerId()), c.newLayer) << c.host;
            EXPECT_EQ(hostresults::layerPixels(doc, target == 0 ? 1 : 0), photo)
                << c.host << ": the photo's layer stays";
        }
        EXPECT_EQ(hostresults::layerPixels(doc, target) != photo, c.pixelsChanged) << c.host;
        EXPECT_EQ(doc->isModified() != 0, c.modified) << c.host;
        doc->Release();
    }
}

TEST(PCPluginHostResults, TheCompositeAndTheNativeDocumentOfTheEdit) {
    {
        // A plugin never activated and without a document: the call fails and both outputs keep
        // the null they started with.
        PCPlugin bare;
        VXImage* image = nullptr;
        VXColorProfile* profile = nullptr;
        QSize size;
        EXPECT_EQ(bare.createCompositeImage(true, &image, &profile, size, nullptr), kVXErrNullObject);
        EXPECT_FALSE(image || profile);
    }
    hostresults::Module module;
    VXImage* image = nullptr;
    VXColorProfile* profile = nullptr;
    QSize size;
    ASSERT_EQ(module.plugin.createCompositeImage(true, &image, &profile, size, nullptr), kVXNoErr);
    // The image and profile come back with references the caller must drop; the owners do so even
    // when a later ASSERT leaves the test.
    VXImageOwner composite(image);
    VXColorProfileOwner held(profile);
    EXPECT_EQ(size, QSize(hostresults::kW, hostresults::kH));
    ASSERT_TRUE(composite);
    EXPECT_EQ(VXImageGetWidth(composite.get()), hostresults::kW) << "no graphics processor: full size";
    ASSERT_TRUE(held);
    // Compared as std::string so that the text counts, not the address.
    EXPECT_EQ(VXColorProfileGetDisplayName(held.get()), std::string(kVXColorProfileDisplayNameProPhoto22));

    // The thread exports a copy: every layer, the lens correction marked
    // as applied.
    PCStackDocCtrlr* copy = nullptr;
    ASSERT_EQ(module.plugin.controller()->stackDocCtrlr()->createCopy(&copy), kVXNoErr);
    // Declared before the thread, so the copy is destroyed after it.
    PCStackDocCtrlrOwner owned(copy);
    PCPluginQuickExportThread thread(copy);
    thread.start();
    // The result and the document are read only once the worker has finished.
    thread.wait();
    EXPECT_EQ(thread.result(), kVXNoErr);
    ASSERT_TRUE(thread.document());
    EXPECT_EQ(VXDocGetLayerCount(thread.document()), 1);
    EXPECT_TRUE(VXDocGetLensCorrectionBurned(thread.document()));
}

// The layer that carries a result is named after the product, or after the
// run's personality in the suite.
TEST(PCPluginHostResults, AResultLayerIsNamedAfterTheProduct) {
    // The first four rows keep the configuration and vary the personality; the last two keep the
    // Develop personality and vary the configuration, whose product then gives the name.
    const struct {
        const char* config;
        CFStringRef personality;
        CFStringRef name;
    } cases[] = {
        {"<------,01,03,00,------>", kVXKMFPluginIDDevelop, kVXProductDevelop},
        {"<------,01,03,00,------>", kVXKMFPluginIDChromix, kVXProductChromix},
        {"<------,01,03,00,------>", kVXKMFPluginIDTovani, kVXProductTovani},
        {"<------,01,03,00,------>", kVXKMFPluginIDLocalAdjustments, kVXProductPhotavia},
        {"<------,03,03,00,------>", kVXKMFPluginIDDevelop, kVXProductChromix},
        {"<------,04,03,00,------>", kVXKMFPluginIDDevelop, kVXProductTovani},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(c.config), 0);
        EXPECT_EQ(PCPlugin::productLayerName(VXQtStringFromCF(c.personality)), VXQtStringFromCF(c.name))
            << c.config << " " << VXQtStringFromCF(c.personality).toStdString();
    }
    // Puts back the shared configuration the last row replaced, so later tests don't inherit it.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
}

// A burn into a layer smaller than the document takes only the part of the
// picture that lies under the layer.
TEST(PCPluginHostResults, ABurnIntoASmallerLayerCopiesOnlyWhereItLies) {
    hostresults::Module module;
    VXDocOwner native(VXDocCreateWithParams(VXRect{0, 0, hostresults::kW, hostresults::kH}, kVXColorSpaceRGB,
                                            8, 3, 1, 72, 72));
    // Covers x 10 to 29 and y 6 to 17 of the 40 by 24 document, with a different margin on each
    // side's axis, so a missing or swapped offset reads other pixels.
    const VXRect small{10, 6, 20, 12};
    VXLayerRef layer = VXDocAddLayerParams(native.get(), "Small", small, 1, 0, 0, -1);
    ASSERT_NE(layer, nullptr);
    VXImageOwner grey;
    ASSERT_EQ(VXImageCreateWithParams2(small, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, grey.out()), 0);
    ASSERT_EQ(VXImageFill(grey.get(), 128), kVXNoErr);
    ASSERT_EQ(VXLayerSetImage(layer, grey.get()), kVXNoErr);
    auto* doc = new SXDoc();
    ASSERT_EQ(doc->loadNativeDoc(native.get(), 0, -1, 0, false), kVXNoErr);
    doc->setTargetLayer(doc->layerIdAtIndex(0));
    // Makes sure loading kept the layer's own size; a layer grown to the document would not test
    // the offset.
    ASSERT_EQ(doc->layerBounds(doc->targetLayerId()).width, small.width);

    VXImageOwner composite;
    // The reference picture, rendered with the document's profile and 8 bits so its samples can be
    // compared directly with the layer's.
    ASSERT_EQ(module.plugin.renderComposite(doc->colorProfile(), 8, 0, composite.out()), kVXNoErr);
    KMFRunInfo run;
    run.setConduitHost(kKMFConduitHostNone);
    run.setApplyToTargetLayer(true);
    ASSERT_EQ(module.plugin.returnResultsToHost(doc, run), kVXNoErr);
    VXImageOwner pixels;
    ASSERT_EQ(doc->layerPixels(doc->targetLayerId(), 0, kKMFPixelsRead, pixels.out()), kVXNoErr);
    // Either image may have an origin other than zero, so the sample positions below start from
    // its own bounds.
    const VXRect p = VXImageGetBounds(pixels.get()), c = VXImageGetBounds(composite.get());
    ASSERT_EQ(p.width, small.width);
    // Each corner of the layer holds the picture's pixel at that place.
    for (const QPoint at : {QPoint(0, 0), QPoint(small.width - 1, small.height - 1)}) {
        // The far corner, at = (19, 11), is compared with the composite at 10 + 19 = 29, 6 + 11 =
        // 17 from its origin. Only the first sample of each pixel is checked.
        const uint8_t* got = VXImageGetSamplePointer(pixels.get(), p.x + at.x(), p.y + at.y(), 0);
        const uint8_t* want =
            VXImageGetSamplePointer(composite.get(), c.x + small.x + at.x(), c.y + small.y + at.y(), 0);
        EXPECT_EQ(*got, *want) << at.x() << "," << at.y();
    }
    EXPECT_TRUE(doc->isModified());
    doc->Release();
}
