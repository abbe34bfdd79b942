// The resize controller activated as the plug-in activates it, with the real
// palette and crop tool over an offscreen view of a generated photo:
// cropping with synthetic pointer input becomes one undo step when the
// pan-and-zoom tool is chosen, presets with and without a crop, the OK
// warnings and the leave checks, and leaving the module.

#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "GXStackBundleDocumentSize.h"
#include "SXCropToolCtrlr2.h"
#include "gxcontroller_test_util.h"
#include "log_capture.h"
#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolToolButton.h"

using namespace ctrltest;
using scalora_test::LogCapture;

namespace {

// The host's preview: the photo's 200 x 150 pixels shown at 1.0, so view
// points are image pixels.
class PreviewHost : public DocHost {
public:
    VXCoreView view;
    VXCoreViewController controller;
    int resetAllChanges = 0;
    PreviewHost() {
        view.resize(200, 150);
        controller.setView(&view);
        QImage shown(200, 150, QImage::Format_RGB32);
        shown.fill(Qt::darkGray);
        controller.setImage(shown);
    }
    VXCoreViewController* viewController() override { return &controller; }
    void setResetAllEnabled(bool) override { ++resetAllChanges; }
};

class FakeMenus : public IGXMenuController {
public:
    int setUps = 0, installs = 0, tearDowns = 0;
    VXResult setUp() override {
        ++setUps;
        return kVXNoErr;
    }
    VXResult installMenus() override {
        ++installs;
        return kVXNoErr;
    }
    VXResult tearDown() override {
        ++tearDowns;
        return kVXNoErr;
    }
};

class FakeBrowser : public IVXPresetBrowser {
public:
    int references = 0;
    IVXPresetBrowserMenuContext* context = nullptr;
    IVXPresetBrowserListener* listener = nullptr;
    void retainBrowser() override { ++references; }
    void releaseBrowser() override { --references; }
    void setMenuClientContext(IVXPresetBrowserMenuContext* c) override { context = c; }
    void addListener(IVXPresetBrowserListener* l) override { listener = l; }
    void removeListener(IVXPresetBrowserListener* l) override {
        if (listener == l) listener = nullptr;
    }
};

class FakePlugin : public IGXControllerPlugin {
public:
    FakeBrowser* browser = nullptr;
    IVXPresetBrowser* presetBrowser() override { return browser; }
};

// The controller over the stack of a 200 x 150 photo, activated with the
// real palette and crop tool.
struct ActiveRig : Rig {
    PreviewHost preview;
    FakeMenus menus;
    FakePlugin plugin;
    VXCoreStackDocCtrlr* docCtrlr = new VXCoreStackDocCtrlr;

    ActiveRig() {
        auto* layer = new VXCoreStackLayer;
        layer->setImageStackCtrlr(stack);
        EXPECT_EQ(0, docCtrlr->insertLayerAtIndex(layer, 0));
        docCtrlr->setTargetLayer(layer);
        layer->Release();
        ctrl->setMenuController(&menus);
        ctrl->setPlugin(&plugin);
    }
    ~ActiveRig() {
        ctrl.reset();
        docCtrlr->Release();
    }
    VXResult activate() { return ctrl->activate(&preview, nullptr, doc.get(), docCtrlr); }
    PCToolController* palette() const { return dynamic_cast<PCToolController*>(ctrl->toolController()); }
    SXCropToolCtrlr2* tool() const { return ctrl->cropToolCtrlr(); }
    void enterCrop() { palette()->cropButton()->click(); }
    void leaveCrop() { palette()->zoomButton()->click(); }
    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, preview.view.mapToGlobal(at.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        preview.controller.dispatchViewEvent(&event);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseMove, from); // the layer learns the part under the pointer
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    // The photo the resize works from.
    QSize base() const {
        VXImageRef image = stack->documentSizeBundle()->sourceImage();
        return image ? QSize(VXImageGetWidth(image), VXImageGetHeight(image)) : QSize();
    }
};

} // namespace

TEST(ControllerCrop, ADraggedAndTurnedCropIsOneUndoStepThatUndoesAndRedoes) {
    DialogRecorder dialogs;
    ActiveRig r;
    ASSERT_EQ(0, r.activate());
    ASSERT_NE(nullptr, r.tool());
    EXPECT_TRUE(r.tool()->mLegacySettings);
    EXPECT_FALSE(r.tool()->mPushesUndo);
    EXPECT_EQ(0, r.undo.count());
    EXPECT_EQ(QSize(200, 150), r.base());

    // In and out without a change: nothing pushed, the photo as it was.
    r.enterCrop();
    EXPECT_EQ(kGXToolCrop, r.ctrl->currentToolId());
    EXPECT_TRUE(r.stack->cropMode());
    r.leaveCrop();
    EXPECT_EQ(0, r.undo.count());
    EXPECT_FALSE(r.ctrl->hasPendingCropCommand());
    EXPECT_FALSE(r.stack->cropMode());
    EXPECT_EQ(QSize(200, 150), r.base());

    r.enterCrop();
    // The top-left corner 20 x 15 inwards: the frame shrinks about its
    // centre to 160 x 120; then a turn from left of the frame.
    r.drag({0, 0}, {20, 15});
    EXPECT_NEAR(160.0f, r.tool()->cropRect().width, 0.5f);
    EXPECT_NEAR(120.0f, r.tool()->cropRect().height, 0.5f);
    r.drag({5, 75}, {5, 68});
    EXPECT_NE(0.0f, r.tool()->angle());
    const VXRectF chosen = r.tool()->cropRect();
    EXPECT_EQ(0, r.undo.count()); // nothing until the tool is left
    r.leaveCrop();

    ASSERT_EQ(1, r.undo.count());
    const QSize cropped = r.base();
    EXPECT_NEAR(chosen.width, cropped.width(), 2.0); // the crop takes whole pixels
    EXPECT_NEAR(chosen.height, cropped.height(), 2.0);
    EXPECT_TRUE(r.model()->cropState.imageIsCropped);
    EXPECT_FALSE(r.ctrl->cropIsReset());
    EXPECT_NEAR(cropped.width(), r.model()->targetWidth(kMXUnitPixels), 1.0);

    r.undo.undo();
    EXPECT_EQ(QSize(200, 150), r.base());
    EXPECT_FALSE(r.model()->cropState.imageIsCropped);
    EXPECT_NEAR(200.0, r.model()->targetWidth(kMXUnitPixels), 0.5);
    r.undo.redo();
    EXPECT_EQ(cropped, r.base());
    EXPECT_TRUE(r.model()->cropState.imageIsCropped);

    // Back in over the applied crop and out again without a change: the
    // cropped photo stays and nothing is pushed.
    r.enterCrop();
    EXPECT_EQ(QSize(200, 150), r.base()); // the tool shows the whole photo
    r.leaveCrop();
    EXPECT_EQ(1, r.undo.count());
    EXPECT_EQ(cropped, r.base());
    EXPECT_TRUE(r.model()->cropState.imageIsCropped);
}

TEST(ControllerCrop, AFailedOrCancelledRenderPutsTheCropStateBack) {
    for (VXResult failure : {kVXErrCancelled, kVXErrInternal}) {
        SCOPED_TRACE(failure);
        DialogRecorder dialogs;
        ActiveRig r;
        ASSERT_EQ(0, r.activate());
        r.ctrl->setCropRenderer([&](GXStackCtrlr*, VXImageRef*) { return failure; });
        r.enterCrop();
        r.drag({0, 0}, {20, 15});
        r.leaveCrop();
        EXPECT_FALSE(r.model()->cropState.imageIsCropped);
        EXPECT_EQ(QSize(200, 150), r.base());
        EXPECT_NEAR(200.0, r.model()->targetWidth(kMXUnitPixels), 0.5);
        EXPECT_TRUE(r.ctrl->cropIsReset());
    }
}

TEST(ControllerCrop, APresetWithoutACropIsOneStepAtOnceAndOneWithACropOnlyOnceTheToolIsLeft) {
    DialogRecorder dialogs;
    ActiveRig r;
    ASSERT_EQ(0, r.activate());

    // A preset without a crop: another size.
    r.send(51, 0, 320);
    CFRef<CFDataRef> wider = r.archive();
    r.undo.clear();
    r.send(51, 0, 200);
    ASSERT_EQ(0, r.ctrl->applyPresetData(wider.get(), true));
    EXPECT_EQ(1, r.undo.count());
    EXPECT_NEAR(320.0, r.model()->targetWidth(kMXUnitPixels), 0.5);
    r.undo.undo();
    EXPECT_NEAR(200.0, r.model()->targetWidth(kMXUnitPixels), 0.5);
    // Without the push flag (a run's preset): applied, no undo step.
    ASSERT_EQ(0, r.ctrl->applyPresetData(wider.get(), false));
    EXPECT_EQ(1, r.undo.count());
    EXPECT_NEAR(320.0, r.model()->targetWidth(kMXUnitPixels), 0.5);

    // A preset with a crop: the crop waits in the crop tool, which the
    // preset selects; leaving the tool makes it one step.
    r.enterCrop();
    r.drag({0, 0}, {30, 20});
    r.leaveCrop();
    CFRef<CFDataRef> withCrop = r.archive();
    const int steps = r.undo.count();
    r.undo.undo();
    ASSERT_FALSE(r.model()->cropState.imageIsCropped);
    ASSERT_EQ(0, r.ctrl->applyPresetData(withCrop.get(), true));
    EXPECT_EQ(steps - 1, r.undo.index());
    EXPECT_EQ(kGXToolCrop, r.ctrl->currentToolId());
    EXPECT_EQ(QSize(200, 150), r.base());
    r.leaveCrop();
    EXPECT_EQ(steps, r.undo.count());
    EXPECT_NEAR(140.0, r.base().width(), 1.0);
    EXPECT_NEAR(110.0, r.base().height(), 1.0);

    // Data that is not an archive changes nothing.
    LogCapture log;
    CFRef<CFDataRef> junk(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("junk"), 4));
    EXPECT_NE(0, r.ctrl->applyPresetData(junk.get(), true));
    EXPECT_EQ(steps, r.undo.count());
}

TEST(ControllerCrop, SizePresetsFollowThePhotosOrientation) {
    struct Case {
        const char* what;
        int w, h;
        double width, height;
    } cases[] = {
        {"wider than high", 200, 150, 10, 8},
        {"higher than wide", 150, 200, 8, 10},
        {"square", 150, 150, 8, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder dialogs;
        Rig r(c.w, c.h);
        KMFCropToolData preset(QStringLiteral("8 x 10"), 2, 8, 10, kGXUnitCodeInches);
        r.send(11, reinterpret_cast<int64_t>(&preset), 0);
        EXPECT_NEAR(c.width, r.model()->targetWidth(kMXUnitInches), 0.01);
        EXPECT_NEAR(c.height, r.model()->targetHeight(kMXUnitInches), 0.01);
    }
}

TEST(ControllerCrop, OkWarnsOfTilingUntilTheBoxIsTickedAndOfAFlattenOnlyOnTheSameLayer) {
    DialogRecorder dialogs;
    Rig r;
    int answer = QMessageBox::Cancel;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& q) {
        dialogs.texts.append(q.text);
        return answer;
    });
    r.model()->setTilingEnabled(true);
    EXPECT_EQ(0, r.send(14)); // cancelled: the module stays
    EXPECT_EQ(1, dialogs.texts.size());
    EXPECT_EQ(0, r.send(14)); // asked again: the box was never confirmed
    answer = QMessageBox::Ok;
    EXPECT_EQ(1, r.send(14)); // OK with the box ticked
    EXPECT_EQ(3, dialogs.texts.size());
    EXPECT_EQ(1, r.send(14));
    EXPECT_EQ(3, dialogs.texts.size());
    r.model()->setTilingEnabled(false);

    // Gallery wrap onto a new layer flattens nothing.
    r.model()->setGalleryWrapPreview(true);
    r.model()->galleryWrapApplyToNewLayer = true;
    EXPECT_EQ(1, r.send(14));
    EXPECT_EQ(1, r.ctrl->confirmGalleryWrapFlatten());
    EXPECT_EQ(3, dialogs.texts.size());
    r.model()->galleryWrapApplyToNewLayer = false;
    answer = QMessageBox::Cancel;
    EXPECT_EQ(0, r.ctrl->confirmGalleryWrapFlatten());
    EXPECT_EQ(0, r.send(14));
    EXPECT_EQ(5, dialogs.texts.size());
    answer = QMessageBox::Ok;
    EXPECT_EQ(1, r.send(14));
    EXPECT_EQ(1, r.ctrl->confirmGalleryWrapFlatten()); // the box was ticked
    EXPECT_EQ(6, dialogs.texts.size());
}

TEST(ControllerCrop, LeavingWithTheCropToolOpenAsksApplyOrEdit) {
    DialogRecorder dialogs;
    ActiveRig r;
    ASSERT_EQ(0, r.activate());
    EXPECT_EQ(0, r.ctrl->confirmLeaveCropTool()); // pan-and-zoom: not asked
    EXPECT_TRUE(dialogs.texts.isEmpty());
    r.enterCrop();
    QStringList buttons;
    for (int answer : {int(QMessageBox::Save), int(QMessageBox::Cancel)}) {
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& q) {
            dialogs.texts.append(q.text);
            return answer;
        });
        EXPECT_EQ(answer, r.ctrl->confirmLeaveCropTool());
    }
    EXPECT_EQ(2, dialogs.texts.size());
    EXPECT_TRUE(dialogs.texts[0].startsWith(QStringLiteral("Warning! Crop Tool is active.")));

    // "Apply Crop" applies the crop made, as leaving the tool by its
    // button does (it was dropped, and Done wrote the whole photo).
    r.drag({0, 0}, {20, 15});
    const VXRectF chosen = r.tool()->cropRect();
    r.ctrl->leaveCropToolApplyingCrop();
    EXPECT_EQ(kGXToolPanAndZoom, r.ctrl->currentToolId());
    EXPECT_EQ(1, r.undo.count());
    EXPECT_NEAR(chosen.width, r.base().width(), 2.0);
    EXPECT_NEAR(chosen.height, r.base().height(), 2.0);
    EXPECT_TRUE(r.model()->cropState.imageIsCropped);
    r.ctrl->leaveCropToolApplyingCrop(); // no crop tool: nothing happens
    EXPECT_EQ(1, r.undo.count());
}

TEST(ControllerActivation, ActivationWiresAndLeavingUndoesIt) {
    DialogRecorder dialogs;
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setFastPanning(true);
    ActiveRig r;
    FakeBrowser browser;
    r.plugin.browser = &browser;
    ASSERT_EQ(0, r.activate());
    EXPECT_TRUE(r.ctrl->isActive());
    EXPECT_EQ(1, r.menus.setUps);
    EXPECT_EQ(1, r.menus.installs);
    EXPECT_FALSE(settings->fastPanning()); // off while the module is active
    EXPECT_NE(nullptr, r.ctrl->exportButton());
    // The browser's menu context: one reference, registered, kind 2.
    EXPECT_EQ(1, browser.references);
    ASSERT_NE(nullptr, browser.context);
    EXPECT_EQ(2, browser.context->contextKind());
    EXPECT_EQ(r.ctrl.get(), browser.listener);
    EXPECT_EQ(nullptr, browser.context->parentWidget()); // the host has no main window

    ASSERT_EQ(0, r.ctrl->deactivate(false));
    EXPECT_FALSE(r.ctrl->isActive());
    EXPECT_EQ(1, r.menus.tearDowns);
    EXPECT_TRUE(settings->fastPanning());
    EXPECT_EQ(nullptr, r.ctrl->exportButton());
    EXPECT_EQ(0, browser.references);
    EXPECT_EQ(nullptr, browser.context);
    EXPECT_EQ(nullptr, browser.listener);
    EXPECT_EQ(nullptr, r.ctrl->stackCtrlr());

    // Again, without a menu controller: 1026, logged.
    r.ctrl->setMenuController(nullptr);
    LogCapture log;
    EXPECT_EQ(kVXErrNullObject, r.activate());
    EXPECT_EQ(1, log.count("1026"));
}

TEST(ControllerActivation, ModuleKeysAreTheBareDigitsAndThreeLetters) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool module;
    } cases[] = {
        {Qt::Key_1, Qt::NoModifier, true},     {Qt::Key_5, Qt::NoModifier, true},
        {Qt::Key_6, Qt::NoModifier, false},    {Qt::Key_P, Qt::NoModifier, true},
        {Qt::Key_U, Qt::NoModifier, true},     {Qt::Key_X, Qt::NoModifier, true},
        {Qt::Key_A, Qt::NoModifier, false},    {Qt::Key_P, Qt::ControlModifier, false},
        {Qt::Key_3, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(c.module, GXController::isModuleKey(&event)) << c.key;
    }
}
