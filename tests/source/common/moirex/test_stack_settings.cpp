// The resize stack and the outside settings formats: a batch over a folder
// of JPEGs with a resize settings dictionary (every fit mode, both
// orientations, tiles written to the output folder), dictionaries that must
// be refused whole, and resize presets whose sharpening and grain values
// come back exactly as they were saved.

#include <gtest/gtest.h>

#include <QFile>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "stack_test_util.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFPreset.h"

using namespace stacktest;

namespace {

// A missing file does not stop the test: the failed open is recorded with the file's name, and
// readAll then gives an empty array that the caller goes on to use. A parse failure further down
// may therefore only be the echo of a wrong fixture name.
QByteArray fixture(const char* name) {
    QFile file(QDir(QStringLiteral(SCALORA_PERSIST_FIXTURES)).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// CFDataCreate copies the bytes, so the result does not depend on the array it was made from.
// Callers rely on this when they write dataOf(fixture(...)).get() inside a call: the temporary
// array and the temporary reference both last until the end of that full expression, which is as
// long as the raw pointer is needed.
CFRef<CFDataRef> dataOf(const QByteArray& bytes) {
    return CFRef<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
}

// A fixture dictionary with some keys replaced, as XML.
QByteArray withValues(const char* name, const std::vector<std::pair<const char*, double>>& reals,
                      const std::vector<std::pair<const char*, int32_t>>& ints = {}) {
    // The fixture is parsed as immutable, so nothing can be set in it directly; the values go into
    // a mutable copy. The copy is shallow, which is enough because the keys replaced here are at
    // the top level. Setting a key the fixture does not have adds it.
    CFRef<CFDataRef> data = dataOf(fixture(name));
    CFRef<CFTypeRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(plist.get())));
    // Reals and integers come in two lists because the number type chosen here ends up in the XML:
    // 300 from this list is written as a real, while a value from the second list is written as an
    // integer. Put a key in the list that matches the type its reader is meant to meet.
    for (const auto& [key, value] : reals) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
        CFDictionarySetValue(d.get(), k.get(), n.get());
    }
    for (const auto& [key, value] : ints) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        CFDictionarySetValue(d.get(), k.get(), n.get());
    }
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d.get()));
    // The array takes its own copy of the bytes; the data object that owns them is released when
    // this function returns.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                      int(CFDataGetLength(xml.get())));
}

// Removes whatever an earlier run left under this name and creates the folder again, empty. The
// tiling test counts the files in its folder, so leftovers would make it fail. Two tests must not
// share a name, or one would delete the other's output.
QString freshFolder(const char* name) {
    QDir dir(QString::fromStdString(moirextest::tempDir()));
    dir.mkpath(QString::fromLatin1(name));
    QDir folder(dir.filePath(QString::fromLatin1(name)));
    folder.removeRecursively();
    dir.mkpath(QString::fromLatin1(name));
    return folder.absolutePath();
}

// One batch photo through the batch controller: the size of the full-size
// render, or a failure code.
struct BatchResult {
    // Width and height are filled in only from a rendered image, so they stay 0 whenever no image
    // came out, and a caller can tell a refusal from a render by the size as well as by the code.
    VXResult err = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Declaration order matters here. Locals are destroyed in reverse, so the image goes first, then
// the controller, and only after them the batch record, the preset and the host that the
// controller was created with.
BatchResult runBatch(SXDoc* doc, const QByteArray& settings, const QString& outputFolder) {
    DocHost host;
    Counted<KMFPreset> preset(new KMFPreset(settings));
    KMFBatchInfo batch;
    batch.document = doc;
    batch.preset = preset.get();
    batch.outputFolder = outputFolder;
    batch.threads = 2;
    BatchResult result;
    // The reason for a refusal comes back through the last argument. With no controller there is
    // nothing to render or close, so that code is returned as it is, with a size of 0 x 0.
    GXStackCtrlr* c = GXStackCtrlr::createStackCtrlrForBatch(batch, &host, false, &result.err);
    if (!c) return result;
    // From here the owner releases the controller on return; no explicit release may be added
    // below.
    GXStackCtrlrOwner held(c);
    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("batch"));
    VXCoreImage* out = nullptr;
    // Replaces the code from the creation step, so a non-zero result after this point belongs to
    // the render.
    result.err = c->createImage(params, &out);
    VXCoreImageOwner image(out);
    if (out) {
        result.width = out->bounds().width;
        result.height = out->bounds().height;
    }
    // Any job still running is stopped and joined before the owner lets go of the controller. The
    // size has already been copied out of the image.
    c->prepareToClose();
    return result;
}

} // namespace

TEST(StackSettings, BatchOverJpegsGivesTheSizeOfEveryFitMode) {
    // A folder of photos as a batch meets them: JPEG files opened as
    // documents, one landscape and one portrait.
    VXImageOwner wide(patternImage(600, 400, 8, 3, 0, 0));
    VXImageOwner tall(patternImage(400, 600, 8, 3, 0, 1));
    Counted<SXDoc> landscape(openedAsFile(wide.get(), kVXImageFormatJPEG, "batch-wide.jpg"));
    Counted<SXDoc> portrait(openedAsFile(tall.get(), kVXImageFormatJPEG, "batch-tall.jpg"));
    // The four expected numbers are the output sizes for the 600 x 400 and the 400 x 600 photo. A
    // long side of 300 scales by 300/600 = 0.5, giving 300 x 200 and 200 x 300; a short side of
    // 300 scales by 300/400 = 0.75, giving 450 x 300 and 300 x 450. In the square box the smaller
    // factor, 0.5, wins. The side modes take their length from the height and leave the width at
    // 0.
    struct Case {
        int32_t fit;
        double width, height;
        int32_t wideW, wideH, tallW, tallH;
    } cases[] = {
        {1, 300, 200, 300, 200, 200, 300}, // into a box, turned to the photo
        {1, 300, 300, 300, 200, 200, 300}, // a square box
        {2, 0, 300, 300, 200, 200, 300},   // long side
        {3, 0, 300, 450, 300, 300, 450},   // short side
        {0, 0, 0, 600, 400, 400, 600},     // size unchanged
    };
    const QString out = freshFolder("batch-out");
    for (const Case& k : cases) {
        // The trace shows the fit mode only. Both box rows print 1, so the box itself has to be
        // told from the surrounding code or the sizes in the message.
        SCOPED_TRACE(k.fit);
        const QByteArray settings =
            withValues("batch-fit-box.plist", {{"WidthPref", k.width}, {"HeightPref", k.height}},
                       {{"ResizeToFit", k.fit}});
        // The same two documents serve all the cases, so a size that stuck to a document would
        // show up in a later row. The last row is the sharpest check of this: after four resized
        // runs it must still give 600 x 400 and 400 x 600.
        const BatchResult a = runBatch(landscape.get(), settings, out);
        EXPECT_EQ(a.err, 0);
        EXPECT_EQ(a.width, k.wideW);
        EXPECT_EQ(a.height, k.wideH);
        const BatchResult b = runBatch(portrait.get(), settings, out);
        EXPECT_EQ(b.err, 0);
        EXPECT_EQ(b.width, k.tallW);
        EXPECT_EQ(b.height, k.tallH);
    }
}

TEST(StackSettings, BatchWithTilingWritesTheTilesToTheOutputFolder) {
    VXImageOwner wide(patternImage(600, 400, 8, 3, 0, 0));
    Counted<SXDoc> doc(openedAsFile(wide.get(), kVXImageFormatJPEG, "batch-tiles.jpg"));
    const QString out = freshFolder("batch-tiles");
    // The size returned is that of the whole render, not of one tile. The files are counted after
    // runBatch has returned, when the controller has been closed and released.
    const BatchResult r = runBatch(doc.get(), fixture("batch-tiles.plist"), out);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.width, 300);
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 4) << files.join(QLatin1Char(',')).toStdString();
}

TEST(StackSettings, DictionariesThatCannotBeAppliedWholeChangeNothing) {
    // Two kinds of refusal are told apart: 1003 for a dictionary that can be read but holds a
    // value that is not accepted, and -1 for bytes that are no property list at all. The rows
    // built with withValues spoil a single key of a fixture, so the refusal can be traced to that
    // key.
    struct Case {
        const char* name;
        QByteArray data;
        VXResult expected;
    } cases[] = {
        {"not dynamic", withValues("batch-fit-box.plist", {}, {{"Dynamic", 0}}), 1003},
        {"unknown sharpening method after a valid size", fixture("batch-unknown-method.plist"), 1003},
        {"zero height", fixture("batch-zero-height.plist"), 1003},
        {"negative height", withValues("batch-zero-height.plist", {{"HeightPref", -40}}), 1003},
        {"unknown size unit", withValues("batch-fit-box.plist", {}, {{"UnitsPref", 7}}), 1003},
        {"unknown resolution unit", withValues("batch-fit-box.plist", {}, {{"DocResUnitsPref", 2}}), 1003},
        {"zero resolution", withValues("batch-fit-box.plist", {{"ResolutionPref", 0}}), 1003},
        {"unknown tile file type", withValues("batch-tiles.plist", {}, {{"TilingFileType", 5}}), 1003},
        {"not a property list", QByteArray("plain text"), -1},
    };
    Stack s(makeDoc(600, 400, 16, 1, 3), false);
    // Taken once before the loop and compared after each case. The stack is shared by all the
    // cases, so a value that slipped in from one dictionary would keep failing in the cases that
    // follow; look at the first failing trace.
    const uint32_t width = s.model()->targetPixelWidth();
    const int32_t threshold = s.model()->dataSource()->threshold;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(s.ctrlr->applyResizeSettings(dataOf(k.data).get(), s.doc.get()), k.expected);
        EXPECT_EQ(s.model()->targetPixelWidth(), width);
        EXPECT_EQ(s.model()->dataSource()->threshold, threshold);
        // Both are off on a stack that has been given no settings, so finding either one on means
        // that part of a refused dictionary was applied. The row with a valid size before its bad
        // method tests the same for the size.
        EXPECT_FALSE(s.ctrlr->sharpeningBundle()->enabled());
        EXPECT_FALSE(s.model()->tilingEnabled());
    }
    // The batch hears of it: no half-set controller comes back.
    VXImageOwner wide(patternImage(60, 40, 8, 3, 0, 0));
    Counted<SXDoc> doc(openedAsFile(wide.get(), kVXImageFormatJPEG, "batch-refused.jpg"));
    // The same fixture as in the loop, now as a preset through the batch controller. A width of 0
    // shows that nothing was rendered.
    const BatchResult r =
        runBatch(doc.get(), fixture("batch-unknown-method.plist"), freshFolder("batch-refused"));
    EXPECT_EQ(r.err, 1003);
    EXPECT_EQ(r.width, 0);
}

TEST(StackSettings, TilingWithoutAnyOutputFolderIsReported) {
    Stack s(makeDoc(600, 400, 16, 1, 3), false);
    s.model()->tilingFolder.clear(); // and the host offers no folder
    // This fixture is accepted and writes four tiles in the batch test, so the refusal here comes
    // from the missing folder and not from the dictionary. The folder has to be cleared before the
    // call, and tiling must stay off in the model and in the bundle alike.
    EXPECT_EQ(s.ctrlr->applyResizeSettings(dataOf(fixture("batch-tiles.plist")).get(), s.doc.get()), 1026);
    EXPECT_FALSE(s.model()->tilingEnabled());
    EXPECT_FALSE(s.ctrlr->tilingBundle()->enabled());
}

TEST(StackSettings, DictionarySharpeningAndEngineValuesAreAppliedWithTheirClamps) {
    Stack s(makeDoc(600, 400, 16, 1, 3), false);
    // An assertion that ends the test, because the values below mean nothing if the dictionary was
    // refused.
    ASSERT_EQ(s.ctrlr->applyResizeSettings(dataOf(fixture("batch-sharpen-unsharp.plist")).get(), s.doc.get()),
              0);
    const MXCustomDataSource* ds = s.model()->dataSource();
    EXPECT_EQ(ds->threshold, 10);
    EXPECT_EQ(ds->bias, 1);
    EXPECT_EQ(ds->imageType, 5);
    auto* sharpening = s.ctrlr->sharpeningBundle();
    EXPECT_TRUE(sharpening->enabled());
    // Choosing one sharpening method must leave the other two off; the bundle's own switch is
    // separate from those of its items, so both levels are checked.
    EXPECT_TRUE(sharpening->unsharpMaskStackItem()->enabled());
    EXPECT_FALSE(sharpening->progressiveStackItem()->enabled());
    EXPECT_FALSE(sharpening->highPassStackItem()->enabled());
    EXPECT_FLOAT_EQ(sharpening->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength"), 150);
    EXPECT_FLOAT_EQ(sharpening->unsharpMaskStackItem()->paramFloat("UnsharpMaskRadius"), 2.5f);
    EXPECT_FLOAT_EQ(sharpening->unsharpMaskStackItem()->paramFloat("UnsharpMaskThreshold"), 6);
    // Lights, darks and skin have three different numbers, so values swapped between the keys
    // would be noticed.
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectLites"), 4);
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectDarks"), 5);
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectSkin"), 6);
    // One dictionary reaches several bundles: this one has nothing to do with sharpening, yet is
    // switched on by the same call.
    EXPECT_TRUE(s.ctrlr->galleryWrapBundle()->enabled());
}

TEST(StackSettings, PresetSaveThenLoadKeepsEverySharpeningAndGrainValue) {
    struct Case {
        const char* name;
        int32_t method;
        // The values have to be ones the preset can hold. The unsharp radius goes into an integer
        // key, so it is the whole number 3; a fraction would come back rounded. The progressive
        // amount is stored times 200, so 0.6 becomes 120 and returns exactly.
        std::vector<std::pair<const char*, float>> params; // item class, key, value
        const char* item;
    } cases[] = {
        {"unsharp mask",
         0,
         {{"UnsharpMaskStrength", 180}, {"UnsharpMaskRadius", 3}, {"UnsharpMaskThreshold", 12.5f}},
         kVXCoreFilterUnsharpMask},
        {"high pass", 1, {{"SharpenHighPassAmount", 0.35f}}, kVXCoreFilterSharpenHighPass},
        {"progressive",
         2,
         {{"SharpenProgressiveAmount", 0.6f},
          {"SharpenProgressiveDetail", 1.5f},
          {"SharpenProgressiveSmoothing", 9.25f}},
         kVXCoreFilterSharpenProgressive},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Stack s(makeDoc(120, 80, 16, 1, 3), false);
        auto* sharpening = s.ctrlr->sharpeningBundle();
        sharpening->setEnabled(true);
        // All three switches are set explicitly, so that exactly one method is on whatever state a
        // new bundle starts in. With two on, the writer would pick one by its own order.
        sharpening->setHighPassFilterEnabled(k.method == 1);
        sharpening->setProgressiveFilterEnabled(k.method == 2);
        sharpening->setUnsharpMaskFilterEnabled(k.method == 0);
        VXCoreStackItem* item = sharpening->stackItemWithClassID(QString::fromLatin1(k.item));
        for (const auto& [key, value] : k.params)
            item->setParamFloat(key, value);
        // This radius is an integer parameter and does not fit the list of float values, so it is
        // set here and read back separately below.
        if (k.method == 1) item->setParamInt("SharpenHighPassRadius", 7);
        VXCoreStackItem* protect = sharpening->protectColorsStackItem();
        // Darks and lights are kept as whole hundredths, so 7.25 is stored as 725 and 3.5 as 350,
        // while skin is stored as a real. Three distinct values also reveal keys that have been
        // mixed up.
        protect->setParamFloat("ProtectColorsProtectDarks", 7.25f);
        protect->setParamFloat("ProtectColorsProtectLites", 3.5f);
        protect->setParamFloat("ProtectColorsProtectSkin", 20.5f);
        auto* grain = s.ctrlr->filmGrainBundle();
        grain->setEnabled(true);
        grain->setGrainAmount(0.37f);
        grain->setGrainSize(2);
        grain->setGrainName(QStringLiteral("Fine 100"));

        CFRef<CFMutableDictionaryRef> prefs(moirextest::newDict());
        ASSERT_EQ(0, s.ctrlr->savePresetPrefs(prefs.get()));
        // Loading takes serialized data and not the dictionary, so the round trip includes writing
        // the numbers as text and parsing them again.
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, prefs.get()));

        // A second, untouched stack: the values found in it can only come from the preset or from
        // its own initial state, never from the stack that was saved.
        Stack t(makeDoc(120, 80, 16, 1, 3), false);
        ASSERT_EQ(0, t.ctrlr->loadPresetPrefs(xml.get()));
        auto* loaded = t.ctrlr->sharpeningBundle();
        EXPECT_TRUE(loaded->enabled());
        EXPECT_EQ(loaded->highPassStackItem()->enabled(), k.method == 1);
        EXPECT_EQ(loaded->progressiveStackItem()->enabled(), k.method == 2);
        EXPECT_EQ(loaded->unsharpMaskStackItem()->enabled(), k.method == 0);
        VXCoreStackItem* back = loaded->stackItemWithClassID(QString::fromLatin1(k.item));
        for (const auto& [key, value] : k.params)
            EXPECT_FLOAT_EQ(back->paramFloat(key), value) << key;
        if (k.method == 1) {
            EXPECT_EQ(back->paramInt("SharpenHighPassRadius"), 7);
        }
        EXPECT_FLOAT_EQ(loaded->protectColorsStackItem()->paramFloat("ProtectColorsProtectDarks"), 7.25f);
        EXPECT_FLOAT_EQ(loaded->protectColorsStackItem()->paramFloat("ProtectColorsProtectLites"), 3.5f);
        EXPECT_FLOAT_EQ(loaded->protectColorsStackItem()->paramFloat("ProtectColorsProtectSkin"), 20.5f);
        auto* grainBack = t.ctrlr->filmGrainBundle();
        EXPECT_TRUE(grainBack->enabled());
        EXPECT_FLOAT_EQ(grainBack->grainAmount(), 0.37f);
        EXPECT_FLOAT_EQ(grainBack->grainSize(), 2);
        EXPECT_EQ(grainBack->grainName(), QStringLiteral("Fine 100"));
        // Saved again, the keys are the same: values do not drift from one
        // save to the next.
        CFRef<CFMutableDictionaryRef> again(moirextest::newDict());
        ASSERT_EQ(0, t.ctrlr->savePresetPrefs(again.get()));
        // CFEqual compares the numbers without the tolerance of EXPECT_FLOAT_EQ above. It needs
        // two real objects, and CFDictionaryGetValue gives null for a missing key, so list only
        // keys that are written whichever of the three methods is on.
        for (const char* key :
             {"SharpeningPrefMethod", "SharpeningPrefAmount", "SharpeningPrefRadius",
              "SharpeningPrefThreshold", "SharpeningPrefShadowThresholx", "SharpeningPrefHiliteThreshold",
              "SharpeningPrefSkinThreshold", "GrainStrengthPref"}) {
            CFRef<CFStringRef> k2(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
            EXPECT_TRUE(CFEqual(CFDictionaryGetValue(prefs.get(), k2.get()),
                                CFDictionaryGetValue(again.get(), k2.get())))
                << key;
        }
    }
}

TEST(StackSettings, PresetKeysKeepTheirTypesAndOneMethodIsRead) {
    Stack s(makeDoc(120, 80, 16, 1, 3), false);
    auto* sharpening = s.ctrlr->sharpeningBundle();
    sharpening->setEnabled(true);
    // Two methods on: the first in the writer's order (high pass) is the
    // one written, and the only one enabled on reading.
    sharpening->setHighPassFilterEnabled(true);
    sharpening->setUnsharpMaskFilterEnabled(true);
    sharpening->setProgressiveFilterEnabled(false);
    // Has no effect on the first save, which writes the high-pass values. It waits for the second
    // save at the end of the test, where 2.6 tells rounding (3) from truncation (2).
    sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskRadius", 2.6f);
    CFRef<CFMutableDictionaryRef> prefs(moirextest::newDict());
    ASSERT_EQ(0, s.ctrlr->savePresetPrefs(prefs.get()));
    // The number is borrowed from the dictionary and is valid only as long as that dictionary
    // lives. A missing key gives null, which is why the loops below assert the pointer before
    // asking for its type.
    auto number = [&](const char* key) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        return CFNumberRef(CFDictionaryGetValue(prefs.get(), k.get()));
    };
    // These keys must be written as integers, even where the parameter behind them is a float; the
    // next group must be written as reals. A changed type would alter the preset format although
    // the values might still read back correctly.
    for (const char* key : {"SharpeningPrefMethod", "SharpeningPrefRadius", "SharpeningPrefAmount",
                            "SharpeningPrefShadowThresholx", "SharpeningPrefHiliteThreshold"}) {
        ASSERT_TRUE(number(key)) << key;
        EXPECT_FALSE(CFNumberIsFloatType(number(key))) << key;
    }
    // The detail and halo keys are expected here with high pass as the method written, so they are
    // not reserved for a progressive preset.
    for (const char* key : {"SharpeningPrefThreshold", "SharpeningPrefDetail", "SharpeningPrefHalo",
                            "SharpeningPrefSkinThreshold"}) {
        ASSERT_TRUE(number(key)) << key;
        EXPECT_TRUE(CFNumberIsFloatType(number(key))) << key;
    }
    // Starts at -1, which is none of the methods, so a failed read cannot pass for a valid one.
    int32_t method = -1;
    CFNumberGetValue(number("SharpeningPrefMethod"), kCFNumberSInt32Type, &method);
    EXPECT_EQ(method, 1);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, prefs.get()));
    Stack t(makeDoc(120, 80, 16, 1, 3), false);
    ASSERT_EQ(0, t.ctrlr->loadPresetPrefs(xml.get()));
    // The unsharp mask was on in the saved stack and is off here: the preset carries a single
    // method number, so a second enabled method is lost on the way.
    EXPECT_TRUE(t.ctrlr->sharpeningBundle()->highPassStackItem()->enabled());
    EXPECT_FALSE(t.ctrlr->sharpeningBundle()->unsharpMaskStackItem()->enabled());
    EXPECT_FALSE(t.ctrlr->sharpeningBundle()->progressiveStackItem()->enabled());

    // A fractional unsharp radius goes into its integer key rounded.
    sharpening->setHighPassFilterEnabled(false);
    CFRef<CFMutableDictionaryRef> unsharp(moirextest::newDict());
    ASSERT_EQ(0, s.ctrlr->savePresetPrefs(unsharp.get()));
    // The helper above is bound to the first dictionary, so the key for this second one is made by
    // hand.
    CFRef<CFStringRef> radiusKey(
        CFStringCreateWithCString(nullptr, "SharpeningPrefRadius", kCFStringEncodingUTF8));
    int32_t radius = 0;
    CFNumberGetValue(CFNumberRef(CFDictionaryGetValue(unsharp.get(), radiusKey.get())), kCFNumberSInt32Type,
                     &radius);
    EXPECT_EQ(radius, 3);
}

TEST(StackSettings, PresetFixturesReadAsWritten) {
    Stack s(makeDoc(120, 80, 16, 1, 3), false);
    // A progressive preset: amount 50 is 0.25 (the writer stores x 200),
    // darks 150 and lights 225 are 1.5 and 2.25, skin is the real stored;
    // the default texture keeps the name other tools' presets give it.
    ASSERT_EQ(0, s.ctrlr->loadPresetPrefs(dataOf(fixture("preset-progressive.plist")).get()));
    auto* sharpening = s.ctrlr->sharpeningBundle();
    EXPECT_TRUE(sharpening->progressiveStackItem()->enabled());
    EXPECT_FLOAT_EQ(sharpening->progressiveStackItem()->paramFloat("SharpenProgressiveAmount"), 0.25f);
    EXPECT_FLOAT_EQ(sharpening->progressiveStackItem()->paramFloat("SharpenProgressiveDetail"), 1.25f);
    EXPECT_FLOAT_EQ(sharpening->progressiveStackItem()->paramFloat("SharpenProgressiveSmoothing"), 3.5f);
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectDarks"), 1.5f);
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectLites"), 2.25f);
    EXPECT_FLOAT_EQ(sharpening->protectColorsStackItem()->paramFloat("ProtectColorsProtectSkin"), 12);
    EXPECT_FLOAT_EQ(s.ctrlr->filmGrainBundle()->grainAmount(), 0.4f);
    // The name contains a two-byte UTF-8 character, C2 AE, so it has to be decoded with fromUtf8;
    // read as Latin-1 it would become two characters and the comparison would fail.
    EXPECT_EQ(s.ctrlr->filmGrainBundle()->grainName(), QString::fromUtf8("Kodak\xC2\xAE T-Max 400.tif"));

    // Sharpening off: the bundle is left as it is.
    Stack t(makeDoc(120, 80, 16, 1, 3), false);
    // A mark set before loading. The preset with sharpening off must load without an error and
    // still leave this 0.8 in place, which a loader that reset the items first would not do.
    t.ctrlr->sharpeningBundle()->progressiveStackItem()->setParamFloat("SharpenProgressiveAmount", 0.8f);
    ASSERT_EQ(0, t.ctrlr->loadPresetPrefs(dataOf(fixture("preset-sharpening-off.plist")).get()));
    EXPECT_FALSE(t.ctrlr->sharpeningBundle()->enabled());
    EXPECT_FLOAT_EQ(
        t.ctrlr->sharpeningBundle()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount"), 0.8f);
    // Null data is answered with an error code, and the stack remains usable for the call below.
    EXPECT_EQ(t.ctrlr->loadPresetPrefs(nullptr), -1);

    // The default filter values of a fresh stack.
    ASSERT_EQ(0, t.ctrlr->setDefaultSharpeningAndGrain());
    EXPECT_EQ(t.ctrlr->filmGrainBundle()->grainName(), QString::fromUtf8("Kodak\xC2\xAE T-Max 400.tif"));
    // Of the default values, the grain name, this threshold and the high-pass radius are checked.
    // The first two differ from the round-trip test's "Fine 100" and 12.5, and the radius 2 from
    // its 7, so that test cannot pass on defaults alone.
    EXPECT_FLOAT_EQ(t.ctrlr->sharpeningBundle()->unsharpMaskStackItem()->paramFloat("UnsharpMaskThreshold"),
                    4);
    EXPECT_EQ(t.ctrlr->sharpeningBundle()->highPassStackItem()->paramInt("SharpenHighPassRadius"), 2);
}
