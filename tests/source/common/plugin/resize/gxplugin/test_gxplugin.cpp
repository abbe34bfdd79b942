// The resize module's plug-in object over real photo files: batch apply of
// resize presets of every fit mode and of a whole stack preset to JPEG,
// TIFF and layered Photoshop documents; the layer merge; leaving the module
// with apply (a new name beside the original), with cancel, with tiles and
// no folder, and on a return trip of the catalog application's stub; the
// composite image and quick export with tiling on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "GXFilterDocumentSize.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackLayer.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "recording_navigator.h"
#include "stack_test_util.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

using namespace stacktest;

namespace {

// Deletes whatever an earlier run left under this name before making the folder, so name and
// file-list checks start from an empty directory. Asking twice for one name wipes the first
// caller's files. A folder that can't be made is recorded as a failed expectation, yet the path is
// still returned.
QString freshFolder(const QString& name) {
    const QString path = QDir(QString::fromStdString(moirextest::tempDir())).filePath("gxplugin-" + name);
    QDir(path).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

// A file that can't be opened comes back as an empty array, just as an empty file does.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The module host as the plug-in uses it: one target document, a record of
// the sessions ended and the documents saved, writable folders as the file
// system says.
class PluginHost : public DocHost {
public:
    // Borrowed pointer: the test that made the document holds the reference. While it is null the
    // host reports zero documents.
    KMFDoc* target = nullptr;
    QList<int> endedSessions;
    QList<VXRect> savedBounds;

    KMFDoc* targetDocument() override { return target; }
    int documentCount() override { return target ? 1 : 0; }
    KMFDoc* documentAt(int i) override { return i == 0 ? target : nullptr; }
    // Only notes the exit mode and offers no next document. It does not deactivate the plug-in, so
    // a test that makes the module end its session must still call deactivate itself.
    KMFDoc* endEditSession(int exitMode) override {
        endedSessions.append(exitMode);
        return nullptr;
    }
    // An empty path is no directory for QFileInfo, so it is refused in the same way as a missing
    // or read-only folder.
    bool canWriteToLocation(const QString& path) override {
        const QFileInfo info(path);
        return info.isDir() && info.isWritable();
    }
    // Writes no file. The bounds are copied at the moment of the call, so the size can be checked
    // afterwards whatever has become of the document.
    VXResult saveDocument(VXDoc* doc, bool) override {
        savedBounds.append(VXDocGetBounds(doc));
        return kVXNoErr;
    }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
    // Null unless a test sets it, so the other tests run as under a host without a preset browser.
    // It points at a local of the test body, which dies before the fixture's plug-in does; the
    // module has to let go of it before the body ends.
    IVXPresetBrowser* browser = nullptr;
    IVXPresetBrowser* presetBrowser() override { return browser; }
    scalora_test::RecordingNavigator navigator;
    KMFNavigatorCtrlr* navigatorCtrlr() override { return &navigator; }
};

// The host's preset browser: what the module sets on it and takes back.
class RecordingBrowser : public IVXPresetBrowser {
public:
    // A plain balance count: releasing deletes nothing, because the tests keep the browser on the
    // stack. Back at 0 means each retain was matched.
    int references = 0;
    IVXPresetBrowserMenuContext* context = nullptr;
    QList<IVXPresetBrowserListener*> listeners;
    // The starting filter and the two true flags differ from what the module sets, so a test can
    // tell restored values from untouched ones.
    QStringList filter{QStringLiteral("com.example.develop")};
    bool thumbs = true, quickView = true;
    // An empty function stands for no module being attached; the tests check it as a bool before
    // calling it.
    std::function<bool()> hasSelection;
    bool placeholderSet = false;
    QStringList shown; // "clear", "top", "categories" in order

    void retainBrowser() override { ++references; }
    void releaseBrowser() override { --references; }
    void setMenuClientContext(IVXPresetBrowserMenuContext* c) override { context = c; }
    void addListener(IVXPresetBrowserListener* l) override { listeners.append(l); }
    // Drops every entry of the listener, so one removal would also hide a double registration. The
    // test therefore counts the listeners while the module is still active.
    void removeListener(IVXPresetBrowserListener* l) override { listeners.removeAll(l); }
    QStringList getPluginFilter() const override { return filter; }
    void setPluginFilter(const QStringList& f) override { filter = f; }
    void setModuleHasSelectionFn(std::function<bool()> fn) override { hasSelection = std::move(fn); }
    // A null image counts as taking the placeholder back.
    void setPlaceholderImage(const QImage& image) override { placeholderSet = !image.isNull(); }
    void clearBrowser() override { shown << QStringLiteral("clear"); }
    void showTopLevelCategories() override { shown << QStringLiteral("top"); }
    void showCategories() override { shown << QStringLiteral("categories"); }
    bool doesBrowserSupportThumbs() const override { return thumbs; }
    void setDoesBrowserSupportThumbs(bool on) override { thumbs = on; }
    bool isQvbAvailable() const override { return quickView; }
    void setIsQvbAvailable(bool on) override { quickView = on; }
};

// A photo written as a file of `format` and opened as the application opens
// it; `layers` above 1 writes a layered Photoshop file.
SXDoc* openPhoto(const QString& folder, const char* name, int32_t format, int depth, int layers, int w,
                 int h) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    // Three channels at 300 pixels per inch; the caller's depth goes to the document, its layers
    // and their images alike.
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 300, 300));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    for (int l = 0; l < layers; ++l) {
        VXImageOwner image(patternImage(w, h, depth, 3, 0, l));
        const std::string layerName = "Layer " + std::to_string(l);
        VXLayerOwner layer(
            VXLayerCreateWithParams(layerName.c_str(), kVXColorSpaceRGB, depth, VXRect{0, 0, w, h}, 0, 0));
        EXPECT_EQ(0, VXLayerSetImage(layer.get(), image.get()));
        EXPECT_EQ(0, VXDocAddLayer(doc.get(), layer.get(), -1, 0));
    }
    // Saving and reopening gives the document the traits its format leaves it: a flat JPEG or TIFF
    // comes back with a layer called "Background" instead of the "Layer 0" written here.
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr));
    VXDocRef loaded = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &loaded));
    // Drops this function's reference on return, so the SXDoc can't rely on it for the document's
    // lifetime.
    VXDocOwner held(loaded);
    // Returned with its creation reference, which the caller must take over; the tests do so with
    // Counted.
    auto* opened = new SXDoc();
    EXPECT_EQ(0, opened->loadNativeDoc(loaded, 0, 0, 1, false));
    // The path matters for leaving with apply, where the new name is formed from it: done.jpg
    // leads to done-1.jpg in the same folder.
    opened->setDocumentPath(VXQtPath(path));
    return opened;
}

// A resize preset: the fixture dictionary with a size and a fit mode.
QByteArray resizePreset(int32_t fit, double width, double height) {
    QFile file(QDir(QStringLiteral(SCALORA_PERSIST_FIXTURES)).filePath("batch-fit-box.plist"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFTypeRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    // The parsed list is immutable, so the size and fit keys are set in a mutable copy. Keys not
    // touched here keep the fixture's values.
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(plist.get())));
    // Adds the key or replaces its value. The dictionary keeps its own references, so the local
    // key and number may be released when the lambda returns.
    auto setReal = [&](const char* key, double value) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
        CFDictionarySetValue(d.get(), k.get(), n.get());
    };
    setReal("WidthPref", width);
    setReal("HeightPref", height);
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, "ResizeToFit", kCFStringEncodingUTF8));
    // The fit mode is stored as a 32-bit integer, unlike the two sizes, which are doubles. The
    // callers use 1 for a box, 2 for the long side and 3 for the short side.
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &fit));
    CFDictionarySetValue(d.get(), k.get(), n.get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d.get()));
    // QByteArray copies the bytes, which is needed because the CFData behind them is released on
    // return.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                      int(CFDataGetLength(xml.get())));
}

// A whole stack preset that halves the photo: the archive of a stack over a
// photo of the same size.
QByteArray halfStackPreset(int w, int h) {
    VXImageOwner image(patternImage(w, h, 8, 3, 0, 0));
    Stack s(openedAsFile(image.get(), kVXImageFormatJPEG, "gxplugin-stackpreset.jpg"), false);
    // Halving is what the batch test counts on: 240 x 160 becomes 120 x 80.
    s.resizeBy(0.5);
    CFDataRef data = nullptr;
    EXPECT_EQ(0, s.ctrlr->createArchive(nullptr, data));
    // Takes over the reference that createArchive handed out through the raw pointer; the bytes
    // are copied out before it is released.
    CFRef<CFDataRef> archive(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// Needs a started plug-in but no activation: the batch tests call it without entering the module.
// The batch info gets bare pointers to the document and the preset, and the preset lives only
// until this function returns. The output folder is emptied on each call.
VXResult batchApply(GXPlugin& plugin, SXDoc* doc, const QByteArray& preset) {
    Counted<KMFPreset> p(new KMFPreset(preset));
    KMFBatchInfo batch;
    batch.document = doc;
    batch.preset = p.get();
    batch.threads = 2;
    batch.outputFolder = freshFolder("batch-out");
    return plugin.apply(batch);
}

// The host is declared before the plug-in so that it is destroyed after it, since startup hands
// the plug-in the host's address. The folder carries the running test's name, which keeps the
// files of different tests apart.
struct PluginFixture : ::testing::Test {
    PluginHost host;
    GXPlugin plugin;
    QString folder = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());

    // The panes read their styles from the settings service.
    static void SetUpTestSuite() {
        // The two aliases below make two suites of this one class, so this setup runs once for
        // each of them. Starting the service must therefore work again after the first suite's
        // teardown, and its database folder is emptied each time.
        PCPixelCreator::startupPixelCreator();
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(freshFolder("ndservice"), true));
        EXPECT_EQ(0, VXNDService::initialize(params));
        // Gives up the creation reference; whatever the service needs of the parameters it must
        // hold by itself.
        params->Release();
    }
    static void TearDownTestSuite() {
        // There is no shared instance if the setup failed, hence the check. Clearing the pointer
        // afterwards keeps the next suite from finding a service that was shut down.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    // A fatal failure here makes the framework skip the test body, so no test runs on a plug-in
    // that did not start.
    void SetUp() override { ASSERT_EQ(0, plugin.startup(&host, nullptr)); }
    // The chooser is static and outlives the test, while the lambdas the tests install capture
    // their locals by reference. Resetting it prevents a later call from reaching variables that
    // are gone.
    void TearDown() override { GXPlugin::setTileFolderChooser({}); }

    // Enters the module over `doc` in the application's own run.
    VXResult enter(SXDoc* doc, KMFRunInfo& run) {
        // The host must know the document before activation, during which the plug-in may ask for
        // it. A null document is allowed and is how the failed activation is provoked.
        host.target = doc;
        // Mode 0 means the test chose none. A mode set beforehand, such as the conduit mode of the
        // catalog trip, is kept.
        if (run.runMode() == 0) run.setRunMode(GXPlugin::kRunModeApplication);
        return plugin.activate(run);
    }
    // The factor applies to the original photo, not to the current target, so calls don't build on
    // each other: for a photo 240 wide, 0.5 and then 0.75 give 120 and then 180. Only the width is
    // set; the height follows, as 200 x 120 at 0.5 ends as 100 x 60. A failed assertion leaves
    // only this helper, not the test.
    void resizeBy(double factor) {
        GXStackCtrlr* stack = plugin.targetStackCtrlr();
        ASSERT_NE(nullptr, stack);
        const VXRectF b = stack->origImageRectAt100();
        ASSERT_EQ(0, stack->model()->setTargetWidth(b.width * factor, kMXUnitPixels));
        // Brings the new size from the model to the document size bundle, whose target rectangle
        // the rendering tests depend on.
        stack->documentSizeBundle()->updateFromModel();
    }
};

using GXPluginBatch = PluginFixture;
using GXPluginModule = PluginFixture;

TEST_F(GXPluginBatch, PresetsOfEveryFitModeAndAStackPresetOverJpegTiffAndPsd) {
    const QByteArray stackPreset = halfStackPreset(240, 160);
    // The expected sizes follow from the 240 x 160 photo. A long side of 120 is a factor of 0.5,
    // so the height is 80; a short side of 40 is a factor of 0.25, so the width is 60. The box
    // without a size is refused, and its row expects the untouched 240 x 160.
    struct Preset {
        const char* name;
        QByteArray data;
        VXResult result;
        int w, h;
    } presets[] = {
        {"box of another aspect: cropped, then sized", resizePreset(1, 120, 120), 0, 120, 120},
        {"box of the same aspect", resizePreset(1, 120, 80), 0, 120, 80},
        {"long side", resizePreset(2, 0, 120), 0, 120, 80},
        {"short side", resizePreset(3, 0, 40), 0, 60, 40},
        {"box without a size", resizePreset(1, 0, 0), kVXErrUnknown, 240, 160},
        {"stack preset", stackPreset, 0, 120, 80},
    };
    struct Photo {
        const char* file;
        int32_t format;
        // The TIFF row is the one with 16 bits and the Photoshop row the one with several layers,
        // so depth keeping and merging are both covered.
        int depth, layers;
        const char* layerName; // of the one layer left
    } photos[] = {
        {"photo.jpg", kVXImageFormatJPEG, 8, 1, "Background"},
        {"photo.tif", kVXImageFormatTIFF, 16, 1, "Background"},
        {"photo.psd", kVXImageFormatPSD, 8, 3, "Layer 0"},
    };
    for (const Photo& photo : photos) {
        // Applying changes the document, so each of the 18 pairs writes and opens its photo anew.
        // The plug-in is the same one throughout, so a refused preset must not disturb the next
        // apply.
        for (const Preset& preset : presets) {
            SCOPED_TRACE(std::string(photo.file) + ": " + preset.name);
            Counted<SXDoc> doc(
                openPhoto(folder, photo.file, photo.format, photo.depth, photo.layers, 240, 160));
            EXPECT_EQ(preset.result, batchApply(plugin, doc.get(), preset.data));
            const VXRect b = doc->bounds();
            EXPECT_EQ(preset.w, b.width);
            EXPECT_EQ(preset.h, b.height);
            // The size was checked above for refused presets too; what follows describes a result
            // layer, which they don't produce.
            if (preset.result) continue;
            // Layers are merged first; the result replaces the merged layer.
            ASSERT_EQ(1, doc->layerCount());
            // The target must be the layer that is left, because later reads of the result go
            // through the target layer's id.
            const int32_t id = doc->layerIdAtIndex(0);
            EXPECT_EQ(id, doc->targetLayerId());
            EXPECT_EQ(QString::fromLatin1(photo.layerName), doc->layerNameText(id));
            const VXRect layer = doc->layerBounds(id);
            EXPECT_EQ(preset.w, layer.width);
            EXPECT_EQ(preset.h, layer.height);
            EXPECT_EQ(photo.depth, VXDocGetDepth(doc->document()));
        }
    }
}

TEST_F(GXPluginBatch, WithoutATargetLayerTheResultIsANewResizeLayerAtTheBottom) {
    Counted<SXDoc> doc(makeDoc(240, 160, 8, 1));
    // A negative id means no target layer, which takes away the layer the result would otherwise
    // replace.
    doc->setTargetLayer(-1);
    ASSERT_LT(doc->targetLayerId(), 0);
    EXPECT_EQ(0, batchApply(plugin, doc.get(), resizePreset(2, 0, 120)));
    // The photo's own layer stays, and the result joins it at index 0, the bottom.
    ASSERT_EQ(2, doc->layerCount());
    EXPECT_EQ(QStringLiteral("Resize"), doc->layerNameText(doc->layerIdAtIndex(0)));
    EXPECT_EQ(120, doc->layerBounds(doc->layerIdAtIndex(0)).width);
    EXPECT_EQ(120, doc->bounds().width);
}

TEST_F(GXPluginBatch, RefusedPresetsLeaveTheDocumentAlone) {
    Counted<SXDoc> doc(makeDoc(240, 160, 8, 3));
    // Empty data and data that can't be parsed are told apart by their error codes.
    EXPECT_EQ(kVXErrBadArgument, batchApply(plugin, doc.get(), QByteArray()));
    EXPECT_EQ(kVXErrUnreadable, batchApply(plugin, doc.get(), QByteArray("not a property list")));
    // Three layers still present shows that the preset was refused before the merge, which would
    // have left one.
    EXPECT_EQ(3, doc->layerCount());
    EXPECT_EQ(240, doc->bounds().width);
}

TEST_F(GXPluginModule, MergingKeepsTheFirstLayersNameAndMakesItTheTarget) {
    Counted<SXDoc> doc(makeDoc(64, 48, 8, 3));
    VXImageOwner expected;
    // Flattened before the merge, because afterwards the three separate layers no longer exist to
    // compare with.
    ASSERT_EQ(0, VXDocCreateFlattenedImage(doc->document(), expected.out()));
    ASSERT_EQ(0, GXPlugin::mergeLayers(doc.get()));
    ASSERT_EQ(1, doc->layerCount());
    const int32_t id = doc->layerIdAtIndex(0);
    EXPECT_EQ(QStringLiteral("Layer 0"), doc->layerNameText(id));
    EXPECT_EQ(id, doc->targetLayerId());
    VXImageOwner merged;
    ASSERT_EQ(0, doc->layerPixels(id, 0, kKMFPixelsRead, merged.out()));
    // Equal checksums ask for the very pixels of the flattened image, with no tolerance for
    // rounding.
    EXPECT_EQ(checksum(expected.get()), checksum(merged.get()));
}

TEST_F(GXPluginModule, DoneWritesTheHalfSizeResultUnderANewNameAndKeepsTheOriginal) {
    Counted<SXDoc> doc(openPhoto(folder, "done.jpg", kVXImageFormatJPEG, 8, 1, 200, 120));
    // Path and bytes are taken before the apply, since the document moves to the new name.
    const QString original = doc->path().toString();
    const QByteArray originalBytes = readAll(original);
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    resizeBy(0.5);
    // Asked before deactivate, which is the order of leaving: a refusal here means the module
    // stays open.
    ASSERT_TRUE(plugin.shouldDeactivate(run, kKMFExitApply));
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitApply));
    EXPECT_EQ(QDir(folder).filePath("done-1.jpg"), doc->path().toString());
    EXPECT_EQ(100, doc->bounds().width);
    EXPECT_EQ(60, doc->bounds().height);
    EXPECT_EQ(100, doc->layerBounds(doc->targetLayerId()).width);
    EXPECT_NE(0, doc->isModified());
    // Compares the whole file, so even saving the same picture again over the original would be
    // noticed.
    EXPECT_EQ(originalBytes, readAll(original));
    EXPECT_EQ(nullptr, plugin.stackDocCtrlr());
}

// The apply renders through a copy of the view's stack that shares the
// photo and its working image; its pixels must be the glue's own resize of
// that working image, brought back to the document's profile and depth. The
// view's stack keeps its working image (the copy converted nothing again).
TEST_F(GXPluginModule, AppliedPixelsAreTheGluesResizeInTheDocumentsProfile) {
    Counted<SXDoc> doc(openPhoto(folder, "pixels.jpg", kVXImageFormatJPEG, 8, 1, 240, 160));
    VXColorProfileOwner srgb;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()));
    // Set before entering, so that the working image is made from a known profile and the expected
    // pixels can be brought back to the same one.
    VXDocSetColorProfile(doc->document(), srgb.get());
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    // The first round leaves the document 120 pixels wide, yet the second must give 180 from the
    // 240-pixel photo. That only holds if the stack still resizes its kept source and not the
    // document's new pixels.
    for (double factor : {0.5, 0.75}) {
        SCOPED_TRACE(factor);
        resizeBy(factor);
        GXStackCtrlr* stack = plugin.targetStackCtrlr();
        VXImageRef working = stack->originalImageRGBAt100();
        // Retained so that the source outlives anything the render does to the bundle.
        VXImageOwner source(VXImageRetain(stack->documentSizeBundle()->sourceImage()));
        ASSERT_TRUE(working && source);

        // The glue's own full-size resize of the working image.
        const VXRectF target = stack->documentSizeBundle()->targetRect();
        Counted<GXModel> model(new GXModel());
        Counted<MXAction> action(new MXAction());
        Counted<MXCustomDataSource> data(new MXCustomDataSource());
        // Holds bare pointers, so the model, action and data source are declared before the filter
        // and are destroyed after it.
        GXFilterObjects objects{doc.get(), nullptr, model.get(), action.get(), data.get()};
        VXCoreFilterOwner filter(
            new GXFilterDocumentSize(MXRectF{target.x, target.y, target.width, target.height}, objects));
        VXCoreImageOwner input(VXCoreImage::imageFromVXImage(source.get()));
        filter.get()->setInputImageAtIndex(input.get(), 0);
        // Turns off the preview so the filter gives the full-size result that an apply is compared
        // with.
        filter.get()->setPreview(false);
        VXCoreImage* resized = nullptr;
        ASSERT_EQ(0, filter.get()->outputImage(&resized));
        VXCoreImageOwner resizedHeld(resized);
        VXImageOwner expected16;
        // The profile conversion below writes into its own input, so it works on a copy and leaves
        // the filter's output alone.
        ASSERT_EQ(0, VXImageCreateCopy(resized->vxImage(), expected16.out()));
        VXColorProfileOwner prophoto;
        ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()));
        ASSERT_EQ(0,
                  VXColorProfileConvertProfile2(prophoto.get(), srgb.get(), expected16.get(),
                                                expected16.get(), VXImageGetBounds(expected16.get()), 0, 2));
        VXImageOwner expected;
        // The depth is reduced last, so the profile conversion still has the finer samples and
        // rounding to 8 bits happens once.
        ASSERT_EQ(0, VXImageConvertToDepth(expected16.get(), 8, expected.out()));

        ASSERT_EQ(0, plugin.renderIntoDocument(doc.get(), true));
        EXPECT_EQ(working, stack->originalImageRGBAt100()) << "the view's working image is kept";
        VXImageOwner applied;
        ASSERT_EQ(0, doc->layerPixels(doc->targetLayerId(), 0, kKMFPixelsRead, applied.out()));
        // The two images may have different origins; each is read from its own corner, so that x
        // and y name the same pixel in both.
        const VXRect b = VXImageGetBounds(applied.get());
        const VXRect e = VXImageGetBounds(expected.get());
        ASSERT_EQ(b.width, e.width);
        ASSERT_EQ(b.height, e.height);
        int worst = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(
                        worst, std::abs(int(*VXImageGetSamplePointer(applied.get(), b.x + x, b.y + y, c)) -
                                        int(*VXImageGetSamplePointer(expected.get(), e.x + x, e.y + y, c))));
        // The largest difference of any sample in any channel counts. One level is allowed for
        // rounding: 127 against 128 passes, 127 against 129 fails.
        EXPECT_LE(worst, 1);
    }
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}

// What the user chose in the panes shows in what Done writes at every
// scale: the algorithm in every enlargement (also those of at most twice
// the photo, which a plain scaled blit would make alike for both
// algorithms), sharpening and film grain in enlargements and reductions.
TEST_F(GXPluginModule, DoneHonoursTheAlgorithmSharpeningAndGrainAtEveryScale) {
    // Works on a copy, so the document's path never points at the shared fixture.
    const QString path = QDir(folder).filePath("cat.jpg");
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(SCALORA_IMAGE_FIXTURES)).filePath("cat.jpg"), path));
    VXDocRef loaded = nullptr;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &loaded));
    VXDocOwner held(loaded);
    Counted<SXDoc> doc(new SXDoc());
    ASSERT_EQ(0, doc->loadNativeDoc(loaded, 0, 0, 1, false));
    doc->setDocumentPath(VXQtPath(path));
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    ASSERT_NE(nullptr, stack);
    MXCustomDataSource* data = stack->model()->dataSource();
    ASSERT_NE(nullptr, data);
    // Gives both effects their settings once; render then only switches them on and off, and an
    // enabled effect has something to act with.
    ASSERT_EQ(0, stack->setDefaultSharpeningAndGrain());

    struct Choice {
        const char* name;
        int32_t algorithm;
        bool sharpening, grain;
    };
    // Sets all three choices on every call, so nothing carries over from the render before. An
    // assertion in here leaves only the lambda, which is why the callers check the image
    // afterwards.
    auto render = [&](const Choice& c, VXImageOwner* out) {
        data->algorithm = c.algorithm;
        // The algorithm is a plain field, so writing it tells nobody; this call announces the
        // change.
        data->engineSettingsChanged();
        stack->sharpeningBundle()->setEnabled(c.sharpening);
        stack->filmGrainBundle()->setEnabled(c.grain);
        ASSERT_EQ(0, plugin.renderIntoDocument(doc.get(), true));
        ASSERT_EQ(0, doc->layerPixels(doc->targetLayerId(), 0, kKMFPixelsRead, out->out()));
    };
    // The mean absolute difference of two 8-bit results of one size.
    auto difference = [](VXImageRef a, VXImageRef b) {
        const VXRect ra = VXImageGetBounds(a), rb = VXImageGetBounds(b);
        EXPECT_EQ(ra.width, rb.width);
        EXPECT_EQ(ra.height, rb.height);
        double sum = 0;
        for (int y = 0; y < std::min(ra.height, rb.height); ++y)
            for (int x = 0; x < std::min(ra.width, rb.width); ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(*VXImageGetSamplePointer(a, ra.x + x, ra.y + y, c)) -
                                    int(*VXImageGetSamplePointer(b, rb.x + x, rb.y + y, c)));
        // The mean per channel sample, in 8-bit levels. The floating-point 3.0 keeps the division
        // from being done in integers.
        return sum / (3.0 * ra.width * ra.height);
    };
    const Choice plain{"plain", 0, false, false};
    // Each entry differs from the plain one in a single choice, so a difference can be put down to
    // that choice.
    const Choice others[] = {
        {"other algorithm", 1, false, false}, {"sharpening", 0, true, false}, {"film grain", 0, false, true}};
    for (double factor : {0.5, 1.5, 2.0, 4.0}) {
        SCOPED_TRACE(factor);
        ASSERT_EQ(0, stack->model()->setTargetWidth(96 * factor, kMXUnitPixels));
        stack->documentSizeBundle()->updateFromModel();
        // Rendered anew for each factor, since only results of the same size can be compared: the
        // widths are 48, 144, 192 and 384.
        VXImageOwner base;
        render(plain, &base);
        ASSERT_TRUE(base);
        EXPECT_EQ(int(std::lround(96 * factor)), VXImageGetBounds(base.get()).width);
        for (const Choice& c : others) {
            // Both algorithms take the same reduction road.
            if (c.algorithm != plain.algorithm && factor < 1) continue;
            SCOPED_TRACE(c.name);
            VXImageOwner chosen;
            render(c, &chosen);
            ASSERT_TRUE(chosen);
            // The mean must exceed a quarter of a level. A change of one level in exactly a
            // quarter of the samples gives 0.25 and would not pass.
            EXPECT_GT(difference(base.get(), chosen.get()), 0.25) << "the choice left the result alone";
        }
    }
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}

// Browse's grid shows the navigator pane's info tab alone; entering the
// module brings its navigator and histogram tabs back, and leaving it
// disables the pane.
TEST_F(GXPluginModule, EnteringBringsTheNavigatorsTabsBack) {
    // Puts the pane into the state browsing leaves it in; without this the check after entering
    // would not show that anything was brought back.
    host.navigator.setInfoOnly(true);
    Counted<SXDoc> doc(openPhoto(freshFolder("navigator"), "photo.jpg", kVXImageFormatJPEG, 8, 1, 120, 80));
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    EXPECT_TRUE(host.navigator.enabled);
    EXPECT_TRUE(host.navigator.editButtonsShown);
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
    EXPECT_FALSE(host.navigator.enabled);
}

TEST_F(GXPluginModule, CancelLeavesTheDocumentAndItsPath) {
    Counted<SXDoc> doc(openPhoto(folder, "cancel.jpg", kVXImageFormatJPEG, 8, 1, 200, 120));
    const VXQtPath path = doc->path();
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    resizeBy(0.5);
    // Cancel never asks for a tile folder.
    plugin.targetStackCtrlr()->model()->setTilingEnabled(true);
    int asked = 0;
    // Returns an empty string, the answer of a cancelled dialog, but the point is the counter,
    // which must stay at 0.
    GXPlugin::setTileFolderChooser([&](QWidget*, const QString&) {
        ++asked;
        return QString();
    });
    EXPECT_TRUE(plugin.shouldDeactivate(run, kKMFExitCancel));
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
    EXPECT_EQ(0, asked);
    EXPECT_EQ(path, doc->path());
    // The resize to half was set in the model only; without an apply the document keeps its 200
    // pixels.
    EXPECT_EQ(200, doc->bounds().width);
}

TEST_F(GXPluginModule, LeavingWithTilesAndNoFolderAsksForOne) {
    Counted<SXDoc> doc(openPhoto(folder, "tiles.jpg", kVXImageFormatJPEG, 8, 1, 200, 120));
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    GXModel* model = plugin.targetStackCtrlr()->model();
    model->setTilingEnabled(true);
    // Empties the folder so that the question has to be asked, whatever the model was set up with.
    model->tilingFolder.clear();
    // Captured by reference, so one chooser gives two answers: first empty, which refuses leaving,
    // then a real folder, which allows it.
    QString answer;
    int asked = 0;
    GXPlugin::setTileFolderChooser([&](QWidget*, const QString&) {
        ++asked;
        return answer;
    });
    EXPECT_FALSE(plugin.shouldDeactivate(run, kKMFExitApply)); // the dialog was cancelled
    answer = freshFolder("tile-out");
    EXPECT_TRUE(plugin.shouldDeactivate(run, kKMFExitApply));
    EXPECT_EQ(2, asked);
    // The model keeps the folder with the platform's own separators, so the answer is converted
    // before comparing.
    EXPECT_EQ(QDir::toNativeSeparators(answer), model->tilingFolder);
    // A writable folder is not asked for again.
    EXPECT_TRUE(plugin.shouldDeactivate(run, kKMFExitApply));
    EXPECT_EQ(2, asked);
    // Leaves with cancel, so the tiled apply itself is not run here.
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}

TEST_F(GXPluginModule, CompositeAndQuickExportRenderOneWholeImageAndLeaveTilingOn) {
    Counted<SXDoc> doc(openPhoto(folder, "whole.jpg", kVXImageFormatJPEG, 8, 1, 200, 120));
    KMFRunInfo run;
    ASSERT_EQ(0, enter(doc.get(), run));
    resizeBy(0.5);
    GXModel* model = plugin.targetStackCtrlr()->model();
    model->setTilingEnabled(true);
    // A valid folder is given on purpose: tiles written by mistake would land in it and be found
    // by the check at the end.
    model->tilingFolder = freshFolder("whole-tiles");

    VXImage* image = nullptr;
    VXColorProfile* profile = nullptr;
    QSize size;
    ASSERT_EQ(0, plugin.createCompositeImage(true, &image, &profile, size, nullptr));
    // The call hands over both the image and the profile; the owners take them only after it has
    // succeeded.
    VXImageOwner composite(image);
    VXColorProfileOwner working(profile);
    // The target of 100 x 60 is scaled up by 8, as 800 / 100 is the smaller of the two ratios,
    // giving 800 x 480.
    EXPECT_EQ(QSize(800, 480), size); // fitted into the 800-pixel box, aspect kept
    EXPECT_EQ(0, VXImageGetBounds(image).x);
    EXPECT_EQ(kVXColorProfileProPhoto22, VXColorProfileGetStandard(profile));
    EXPECT_TRUE(model->tilingEnabled());

    ASSERT_EQ(0, plugin.quickExport());
    // One save stands for one whole image; its 100 x 60 is the real target size, not that of the
    // 800-pixel composite.
    ASSERT_EQ(1, host.savedBounds.size());
    EXPECT_EQ(100, host.savedBounds.first().width);
    EXPECT_EQ(60, host.savedBounds.first().height);
    EXPECT_TRUE(model->tilingEnabled());
    EXPECT_TRUE(QDir(model->tilingFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}

TEST_F(GXPluginModule, CatalogStubReturnTripKeepsTheSettingsInItsPresetAndRestoresThem) {
    Counted<SXDoc> doc(openPhoto(folder, "trip.jpg", kVXImageFormatJPEG, 8, 1, 200, 120));
    KMFRunInfo first;
    first.setRunMode(GXPlugin::kRunModeConduit);
    first.setConduitHost(GXPlugin::kConduitHostCatalogStub);
    ASSERT_EQ(0, enter(doc.get(), first));
    resizeBy(0.5);
    ASSERT_EQ(0, plugin.deactivate(first, kKMFExitApply));
    // Leaving with apply fills in the run's preset, the only place where the settings survive
    // between the two runs.
    ASSERT_NE(nullptr, first.preset());
    EXPECT_TRUE(first.preset()->hasData());
    EXPECT_EQ(200, doc->bounds().width); // the pixels stay the catalog application's

    KMFRunInfo second;
    second.setRunMode(GXPlugin::kRunModeConduit);
    second.setConduitHost(GXPlugin::kConduitHostCatalogStub);
    // The first run is declared earlier in the same scope, so it still exists while the second
    // uses its preset.
    second.setPreset(first.preset());
    ASSERT_EQ(0, enter(doc.get(), second));
    // Nothing resizes in the second run, so a width of 100 can only come from the preset: half of
    // 200.
    EXPECT_DOUBLE_EQ(100, plugin.targetStackCtrlr()->model()->targetWidth(kMXUnitPixels));
    EXPECT_EQ(0, plugin.deactivate(second, kKMFExitCancel));
}

TEST(GXPluginHosts, TheFilterPlugInAndTheCatalogApplicationTakeTheSettingsBack) {
    // The module framework's numbering: 2 the image editors' filter plug-in,
    // 7 the catalog application; the catalog application's run is the one
    // that is 7, not 2.
    const struct {
        int32_t host;
        bool returnTrip;
    } rows[] = {{kKMFConduitHostNone, false},       {kKMFConduitHostPhotoshop, true},
                {kKMFConduitHostFileBased, false},  {kKMFConduitHostPaintShop, false},
                {kKMFConduitHostCaptureOne, false}, {kKMFConduitHostLightroom, true}};
    // The run mode is the same for every row, so the conduit host alone decides the answer.
    for (const auto& row : rows) {
        KMFRunInfo run;
        run.setRunMode(GXPlugin::kRunModeConduit);
        run.setConduitHost(row.host);
        EXPECT_EQ(row.returnTrip, GXPlugin::isSettingsReturnTrip(run)) << row.host;
    }
}

TEST_F(GXPluginModule, ABatchRunFinishesTheModuleAtOnce) {
    Counted<SXDoc> doc(openPhoto(folder, "batchrun.jpg", kVXImageFormatJPEG, 8, 1, 64, 48));
    KMFRunInfo run;
    run.setBatch(true);
    ASSERT_EQ(0, enter(doc.get(), run));
    // Already recorded when activate returns, so the module ended its session with apply during
    // activation.
    EXPECT_EQ(QList<int>{kKMFExitApply}, host.endedSessions);
    EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
}

// While the module is active the host's preset browser lists the resize
// presets as rows (no thumbnails, no quick view) and its menus are the
// module's; leaving gives it back as it was, every time.
TEST_F(GXPluginModule, ThePresetBrowserShowsTheModulesPresetsAndIsGivenBackAsItWas) {
    RecordingBrowser browser;
    host.browser = &browser;
    Counted<SXDoc> doc(openPhoto(folder, "browser.jpg", kVXImageFormatJPEG, 8, 1, 64, 48));
    // The second round starts from what the first gave back, so a listener or reference left
    // behind would show up as a count of 2.
    for (int round = 0; round < 2; ++round) {
        KMFRunInfo run;
        ASSERT_EQ(0, enter(doc.get(), run)) << round;
        EXPECT_EQ(plugin.presetBrowser(), &browser);
        EXPECT_EQ(browser.filter, QStringList{VXQtStringFromCF(kVXKMFPluginIDGrowix)});
        EXPECT_FALSE(browser.thumbs);
        EXPECT_FALSE(browser.quickView);
        EXPECT_TRUE(browser.placeholderSet);
        ASSERT_TRUE(browser.hasSelection);
        EXPECT_TRUE(browser.hasSelection());
        EXPECT_EQ(browser.shown, (QStringList{"clear", "top"}));
        EXPECT_NE(browser.context, nullptr);
        EXPECT_EQ(browser.listeners.size(), 1);
        EXPECT_EQ(browser.references, 1); // the module's menu context holds one
        // Forgets the calls made on entering, so that the check after leaving sees only those made
        // by deactivate.
        browser.shown.clear();

        EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel));
        EXPECT_EQ(plugin.presetBrowser(), nullptr);
        EXPECT_EQ(browser.filter, QStringList{"com.example.develop"});
        EXPECT_TRUE(browser.thumbs);
        EXPECT_TRUE(browser.quickView);
        EXPECT_FALSE(browser.placeholderSet);
        // The function must be emptied as well, or the browser could go on asking a module that is
        // no longer active.
        EXPECT_FALSE(browser.hasSelection);
        EXPECT_EQ(browser.shown, (QStringList{"clear", "categories"}));
        EXPECT_EQ(browser.context, nullptr);
        EXPECT_TRUE(browser.listeners.isEmpty());
        EXPECT_EQ(browser.references, 0);
        browser.shown.clear();
    }
}

// A failed activation gives the browser back too: no deactivation follows
// it, and the other modules' presets would stay hidden.
TEST_F(GXPluginModule, AFailedActivationGivesTheBrowserBack) {
    RecordingBrowser browser;
    host.browser = &browser;
    KMFRunInfo run;
    // Any error will do, and deactivate is deliberately not called: activation has to undo its own
    // changes to the browser when it fails.
    EXPECT_NE(0, enter(nullptr, run)); // no photo to resize
    EXPECT_EQ(plugin.presetBrowser(), nullptr);
    EXPECT_EQ(browser.filter, QStringList{"com.example.develop"});
    EXPECT_TRUE(browser.thumbs);
    EXPECT_FALSE(browser.hasSelection);
}

// A host without a preset browser: entering and leaving twice in a row
// work as with one.
TEST_F(GXPluginModule, EnteringTwiceWithoutABrowserWorks) {
    Counted<SXDoc> doc(openPhoto(folder, "nobrowser.jpg", kVXImageFormatJPEG, 8, 1, 64, 48));
    for (int round = 0; round < 2; ++round) {
        KMFRunInfo run;
        ASSERT_EQ(0, enter(doc.get(), run)) << round;
        EXPECT_EQ(plugin.presetBrowser(), nullptr);
        // Checked in both rounds, so the first deactivation must leave the plug-in able to become
        // active again.
        EXPECT_TRUE(plugin.isModuleActive());
        EXPECT_EQ(0, plugin.deactivate(run, kKMFExitCancel)) << round;
    }
}

} // namespace
