// The watermark module: a batch apply adds a "Watermark" layer on top at
// the preset's place and opacity on 8- and 16-bit documents, a failure
// leaves the document as it was, a batch activation leaves the module with
// apply or (after a failure) cancel, and the plug-in manager makes the
// module under every host configuration.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "SXDoc.h"
#include "log_capture.h"
#include "sxpluginmgr.h"
#include "sxwatermark.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXBookmark.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "watermark_test_util.h"

using namespace wmtest;

namespace {

// An open document of one opaque background layer.
SXDoc* openDoc(int32_t w, int32_t h, int32_t depth) {
    // Three planes and no transparency, matching the 3-plane RGB document, so the finished logo
    // layer is the one that brings alpha into these tests.
    VXImageOwner image = solidImage(w, h, depth, {0, 0, 0}, 0);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, 1, 300, 300));
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    VXDocSetColorProfile(doc, srgb);
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    auto* opened = new SXDoc;
    // This helper returns a value, so it can't use ASSERT_EQ, which needs a void function; a
    // failed load is reported and the document is still handed back. The caller owns the reference
    // from `new` and gives it up through DocRef.
    EXPECT_EQ(opened->loadNativeDoc(doc, 0, 0, 1, false), kVXNoErr);
    return opened;
}

// Drops the one reference that openDoc hands out when the scope ends, also when an ASSERT leaves
// the test early. A copy would release the same document twice, so build it in place and don't
// copy it.
struct DocRef {
    SXDoc* doc;
    ~DocRef() { doc->Release(); }
};

// The module's preset: the values given (a negative value leaves the key
// out) and the logo file's bookmark (none for an empty path).
KMFPreset* makePreset(int size, int inset, int opacity, int location, const QString& logo) {
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    // The dictionary's type callbacks retain what is stored, so the key and number made here may
    // be released as soon as the lambda returns.
    auto put = [&](const char* key, int value) {
        if (value < 0) return;
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        CFDictionarySetValue(dict, k.get(), n.get());
    };
    put("size", size);
    put("inset", inset);
    put("opacity", opacity);
    put("location", location);
    if (!logo.isEmpty()) {
        VXBookmark* bookmark = nullptr;
        // The bookmark must come out without error even for a path with no file behind it: the
        // missing-file cases below rely on the failure showing up only when the preset is applied.
        EXPECT_EQ(VXBookmark::create(logo, false, &bookmark), kVXNoErr);
        CFRef<CFDictionaryRef> info(bookmark->getInfoCopy());
        bookmark->Release();
        CFDictionarySetValue(dict, CFSTR("file_bookmark"), info.get());
    }
    // The preset takes serialised bytes, not the dictionary, so the module under test has to parse
    // the property list itself.
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    return new KMFPreset(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), int(CFDataGetLength(xml))));
}

struct PresetRef {
    KMFPreset* p;
    ~PresetRef() { p->Release(); }
};

// A 20 x 10 logo of 8 bits: opaque orange with a transparent left column.
QString writeLogo(const QString& name) {
    const QString path = tempRoot() + QLatin1Char('/') + name;
    // The fourth plane is alpha. Zeroing it in column 0 alone gives a strip that can be found
    // again after scaling, which shows that the logo's own transparency survives.
    VXImageOwner logo = solidImage(20, 10, 8, {255, 128, 0, 255}, 1);
    for (int32_t y = 0; y < 10; ++y)
        setSample(logo, 0, y, 3, 0);
    EXPECT_EQ(writeImageFile(path, logo, kVXImageFormatPNG), kVXNoErr);
    return path;
}

// A minimal host: it hands the module a fixed document and records each exit mode in order, so a
// test can see how and how often a session was ended.
class Host : public KMFHost {
public:
    KMFDoc* targetDocument() override { return target; }
    KMFDoc* endEditSession(int exitMode) override {
        exits.append(exitMode);
        return nullptr;
    }
    // Borrowed; the test that sets it keeps the document alive.
    KMFDoc* target = nullptr;
    QList<int> exits;
};

} // namespace

TEST(WatermarkModule, BatchApplyAddsAWatermarkLayerOnTopAtItsPlaceAndOpacity) {
    const QString logo = writeLogo(QStringLiteral("module-logo.png"));
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        DocRef d{openDoc(400, 300, depth)};
        const int32_t background = d.doc->layerIdAtIndex(0);
        // Makes the background the target explicitly, so the later targetLayerId check shows that
        // adding the new layer doesn't move the target.
        d.doc->setTargetLayer(background);
        // 50 % of 400 x 300 at the bottom right, 5 % in: 200 x 100 at
        // (400 - 200 - 20, 300 - 100 - 15).
        PresetRef preset{makePreset(50, 5, 60, 8, logo)};
        // The 20 x 10 logo fits by the smaller of 400 / 20 = 20 and 300 / 10 = 30; half of 20 is
        // 10, hence 200 x 100. Each logo pixel thus covers 10 document pixels.
        SXWatermarkPlugin module;
        KMFBatchInfo batch;
        batch.document = d.doc;
        batch.preset = preset.p;
        ASSERT_EQ(module.apply(batch), kVXNoErr);

        ASSERT_EQ(d.doc->layerCount(), 2);
        const int32_t id = d.doc->layerIdAtIndex(1); // on top
        EXPECT_EQ(d.doc->layerNameText(id), QStringLiteral("Watermark"));
        EXPECT_EQ(d.doc->layerOpacity(id), 60);
        EXPECT_EQ(d.doc->targetLayerId(), background);
        VXImageOwner pixels;
        ASSERT_EQ(d.doc->layerPixels(id, 0, kKMFPixelsRead, pixels.out()), kVXNoErr);
        ASSERT_EQ(VXImageGetDepth(pixels), depth);
        ASSERT_EQ(VXImageGetTransparency(pixels), 1);
        const int32_t max = depth == 16 ? 65535 : 255;
        // Inside the logo: its colour, opaque; its transparent column and
        // everything outside: transparent.
        // (Colour management of the sRGB logo into the sRGB document may
        // move a value by a step.)
        EXPECT_NEAR(sample(pixels, 280, 250, 0), max, max / 255.0);
        // At 16 bits this expects 128 * 257 = 32896, give or take 514; at 8 bits it is 128, give
        // or take 2.
        EXPECT_NEAR(sample(pixels, 280, 250, 1), 128.0 * max / 255, 2.0 * max / 255.0);
        // Alpha is full although the preset says 60: the opacity stays a property of the layer and
        // is not multiplied into its pixels.
        EXPECT_EQ(sample(pixels, 280, 250, 3), max);
        // The logo covers x 180 to 379 and y 185 to 284. x = 181 lies in the transparent column
        // (180 to 189), 175 is left of the logo, y = 180 above it and x = 385 right of it, while
        // (378, 283) is just inside its bottom right corner.
        EXPECT_EQ(sample(pixels, 181, 250, 3), 0);
        EXPECT_EQ(sample(pixels, 175, 250, 3), 0);
        EXPECT_EQ(sample(pixels, 280, 180, 3), 0);
        EXPECT_EQ(sample(pixels, 385, 250, 3), 0);
        EXPECT_EQ(sample(pixels, 378, 283, 3), max);
    }
}

TEST(WatermarkModule, AFailureLeavesTheDocumentAsItWas) {
    const QString logo = writeLogo(QStringLiteral("module-logo2.png"));
    const QString garbage = tempRoot() + QStringLiteral("/garbage.png");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG but not really");
    // Closes the file so that the buffered bytes are on disk before a case reads it.
    f.close();
    struct Case {
        const char* what;
        KMFPreset* preset;
        VXResult code; // 0: any failure
    } cases[] = {
        {"no bookmark", makePreset(50, 0, 100, 4, QString()), kVXErrNotFound},
        {"missing file", makePreset(50, 0, 100, 4, tempRoot() + QStringLiteral("/gone.png")), kVXErrFileOpen},
        {"not an image", makePreset(50, 0, 100, 4, garbage), 0},
        {"not a property list", new KMFPreset(QByteArray("{\"size\": 50}")), kVXErrBadArgument},
    };
    // The presets are all made up front with the table; each pass releases its own at the end, so
    // the loop must not leave early.
    for (const Case& c : cases) {
        DocRef d{openDoc(60, 40, 16)};
        // Capturing starts after the document is opened, so the entries checked below come from
        // applying the preset.
        scalora_test::LogCapture log;
        const VXResult err = SXWatermark::applyToDoc(d.doc, c.preset, nullptr);
        if (c.code) {
            EXPECT_EQ(err, c.code) << c.what;
        } else {
            EXPECT_NE(err, kVXNoErr) << c.what;
        }
        EXPECT_EQ(d.doc->layerCount(), 1) << c.what;
        EXPECT_FALSE(log.entries().empty()) << c.what;
        c.preset->Release();
    }
    EXPECT_EQ(SXWatermark::applyToDoc(nullptr, nullptr, nullptr), kVXErrNullObject);
    // A preset without "opacity" gives an invisible layer, as stored.
    DocRef d{openDoc(60, 40, 8)};
    // The -1 makes `put` skip the key, which is not the same as storing 0, though both end in an
    // opacity of 0.
    PresetRef noOpacity{makePreset(50, 0, -1, 4, logo)};
    ASSERT_EQ(SXWatermark::applyToDoc(d.doc, noOpacity.p, nullptr), kVXNoErr);
    EXPECT_EQ(d.doc->layerOpacity(d.doc->layerIdAtIndex(1)), 0);
}

TEST(WatermarkModule, ABatchActivationLeavesWithApplyOrAfterAFailureWithCancel) {
    const QString logo = writeLogo(QStringLiteral("module-logo3.png"));
    DocRef d{openDoc(80, 60, 16)};
    Host host;
    host.target = d.doc;
    // Declared after the host and the document, so it is destroyed before them and the host
    // pointer it gets in startup stays valid for its whole life.
    SXWatermarkPlugin module;
    KMFPluginInfo info;
    ASSERT_EQ(module.pluginInfo(info), kVXNoErr);
    EXPECT_EQ(info.pluginID(), QStringLiteral("com.tessolsoftware.kmf.watermark"));
    EXPECT_TRUE(info.supportApply());
    // The document is never passed to the module directly; activate reaches it through this host's
    // targetDocument.
    ASSERT_EQ(module.startup(&host, nullptr), kVXNoErr);

    KMFRunInfo run;
    PresetRef good{makePreset(25, 0, 100, 0, logo)};
    run.setPreset(good.p);
    // Not a batch: nothing happens and the module stays.
    EXPECT_EQ(module.activate(run), kVXNoErr);
    EXPECT_TRUE(host.exits.isEmpty());
    EXPECT_EQ(d.doc->layerCount(), 1);

    run.setBatch(true);
    EXPECT_EQ(module.activate(run), kVXNoErr);
    EXPECT_EQ(host.exits, QList<int>{kKMFEditSessionApply});
    EXPECT_EQ(d.doc->layerCount(), 2);

    // The document already has two layers from the good run, so a count still at 2 afterwards
    // means the failed run added nothing.
    PresetRef bad{makePreset(25, 0, 100, 0, tempRoot() + QStringLiteral("/absent.png"))};
    run.setPreset(bad.p);
    // A failed apply is not returned as an error here: activate still gives kVXNoErr, and the
    // cancel exit alone tells the host.
    EXPECT_EQ(module.activate(run), kVXNoErr);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces; the one-element list above needs none.
    EXPECT_EQ(host.exits, (QList<int>{kKMFEditSessionApply, kKMFEditSessionCancel}));
    EXPECT_EQ(d.doc->layerCount(), 2);

    // Starts as true so that the false below must have been written by the call.
    bool allowed = true;
    EXPECT_EQ(module.canSwitchPersonality(allowed), kVXErrNotSupported);
    EXPECT_FALSE(allowed);
    // Any non-null address will do, as it is only compared: the call has to reset the pointer to
    // null even though it refuses the request.
    CFDataRef data = reinterpret_cast<CFDataRef>(&allowed);
    EXPECT_EQ(module.makeCurrentNonDestructiveSettings(data), kVXErrNotSupported);
    EXPECT_EQ(data, nullptr);
}

TEST(WatermarkModule, ThePluginManagerMakesItUnderEveryConfiguration) {
    // Registration is static and comes before initializePlugins, so the manager made next can find
    // the module when it sets up its plug-ins.
    SXPluginMgr::registerBuiltInModule(SXPluginMgr::watermarkModuleKey(), {});
    SXPluginMgr mgr;
    ASSERT_EQ(mgr.initializePlugins(), kVXNoErr);
    SXPlugin* plugin = mgr.pluginWithID(VXQtStringFromCF(kVXKMFPluginIDMarkelle));
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(mgr.applyPlugins().contains(plugin));
    // The plug-in must hold the very interface that builtInModule returns, compared by address,
    // not merely one with the same identifier.
    EXPECT_EQ(plugin->pluginInterface(), SXWatermarkPlugin::builtInModule());
}
