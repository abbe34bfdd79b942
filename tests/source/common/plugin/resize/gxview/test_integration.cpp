// The real resize controller, view, panes and stack of a small generated
// photo, wired as the module's activation wires them: a typed size reaches
// the model and comes back into every field without an echo, and a run for
// the catalog application shows the effect panes trimmed, their resets
// going through the controller as one undo step each; the preview the host's
// view draws is the output at the magnification it shows, counted in the
// output's pixels.

#include <cmath>
#include <memory>

#include "GXStackCtrlr.h"
#include "glue_test_util.h"
#include "gxcontroller.h"
#include "gxpanedocumentsize.h"
#include "gxpanepixeldimensions.h"
#include "gxview_stand.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"

using namespace gxviewtest;

namespace {

struct LiveModule {
    panestest::StyleStore styles;
    HostStub host;
    KMFUndoStack undo;
    moirextest::Counted<SXDoc> doc;
    gluetest::DocHost docHost;
    VXImageOwner photo;
    std::unique_ptr<GXController> ctrl = std::make_unique<GXController>(&undo);
    GXStackCtrlr* stack = nullptr;
    PCEmitter* hub = new PCEmitter;
    PCToolController* palette = new PCToolController;
    GXView* view = new GXView(resizeId());

    // `savedAs8Bit`: an 8-bit photo opened at 16 bits, as a preference to
    // work in 16 bits opens it; it is written back with 8.
    static SXDoc* freshDoc(int32_t depth, bool savedAs8Bit) {
        moirextest::clearPrefs();
        SXDoc* made = gluetest::makeDoc(600, 400, depth, 1, 3);
        if (savedAs8Bit) VXDocSetOptions(made->document(), kVXDocOptionSave8Bit);
        return made;
    }

    LiveModule(int32_t runMode, int32_t conduitHost, int32_t depth = 8, bool savedAs8Bit = false)
        : doc(freshDoc(depth, savedAs8Bit)) {
        KMFRunInfo run;
        run.setRunMode(runMode);
        run.setConduitHost(conduitHost);
        EXPECT_EQ(0, ctrl->initialize(&host, doc.get(), &run, 1));
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, photo.out()));
        stack = new GXStackCtrlr(doc.get(), &docHost, QStringLiteral("GXResizeView"), ctrl.get());
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, stack->loadImage(&params));
        stack->setInteractive(false);
        EXPECT_EQ(0, stack->configure());
        EXPECT_EQ(0, stack->ensureResizeGroup());
        EXPECT_EQ(0, stack->initModelFromDocument(QString::fromStdString(moirextest::tempDir())));
        ctrl->setStackCtrlr(doc.get(), stack);
        ctrl->setEmitter(hub);
        ctrl->setToolController(palette);
        palette->setCropToolMode(true);
        palette->initialize(ctrl.get());

        GXSubView* subView = new GXSubView;
        EXPECT_EQ(0, view->addSubView(subView));
        subView->Release();
        EXPECT_EQ(0, view->buildContainer(&host));
        ctrl->setView(view);
        EXPECT_EQ(0, view->activateView());
        EXPECT_EQ(0, view->createSubViewPanes());
        EXPECT_EQ(0, view->showSubViewPanes());
        ctrl->wirePanes();
        host.window.resize(560, 900);
        host.window.show();
        QApplication::processEvents();
        view->refresh(true, false);
    }
    ~LiveModule() {
        view->hideSubViewPanes();
        view->clearSubViewPanes();
        view->deactivateView();
        palette->Release();
        ctrl->setView(nullptr);
        ctrl.reset();
        stack->prepareToClose();
        stack->Release();
        view->Release();
        hub->Release();
    }
    GXModel* model() const { return stack->model(); }
};

} // namespace

TEST(GXViewLive, ATypedSizeComesBackIntoEveryFieldWithoutEcho) {
    LiveModule live(1, 0);
    GXPaneDocumentSize* doc = live.view->documentSizePane();
    GXPanePixelDimensions* pixel = live.view->pixelDimensionsPane();
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, pixel);
    EXPECT_EQ(600, pixel->pixelWidth());
    EXPECT_EQ(400, pixel->pixelHeight());

    // Width in pixels, typed into the document-size pane.
    doc->setWidthUnitIndex(kMXUnitPixels);
    live.model()->setUnits(kMXUnitPixels, live.model()->version());
    rpanes::typeInto(doc->form().widthEdit, QStringLiteral("900"));
    rpanes::finish(doc->form().widthEdit);
    EXPECT_EQ(900u, live.model()->targetPixelWidth());
    EXPECT_EQ(600u, live.model()->targetPixelHeight());
    EXPECT_EQ(900, pixel->pixelWidth());
    EXPECT_EQ(600, pixel->pixelHeight());
    EXPECT_DOUBLE_EQ(600, doc->heightValue());
    EXPECT_EQ(GXView::memoryReadoutText(live.model()->imageSizeBytes(), live.model()->bytesPerPixel(), 150),
              pixel->fileSizeText());
    EXPECT_TRUE(live.ctrl->messagesEnabled());
    // The refresh's writes made no undo step of their own.
    const int steps = live.undo.count();
    live.view->refresh(true, false);
    EXPECT_EQ(steps, live.undo.count());
    EXPECT_EQ(900u, live.model()->targetPixelWidth());

    // Outside a catalog run the effect panes keep every control.
    EXPECT_FALSE(live.view->filmGrainPane()->form().sizeSlider->isHidden());
    EXPECT_FALSE(live.view->sharpeningPane()->form().pgDetailSlider->isHidden());
}

TEST(GXViewLive, TheSizeReadOutGivesTheDepthThePhotoIsWrittenWith) {
    // The resize works on a 16-bit copy of every photo; the read-out counts
    // what comes back: 600 x 400 RGB at the document's own depth.
    struct Case {
        int32_t depth;
        bool savedAs8Bit;
        int32_t bytesPerPixel;
        const char* text;
    };
    for (const Case& c :
         {Case{8, false, 3, "703.13KB 8-bit (100%)"}, Case{16, true, 3, "703.13KB 8-bit (100%)"},
          Case{16, false, 6, "1.37MB 16-bit (100%)"}}) {
        SCOPED_TRACE(c.text);
        LiveModule live(1, 0, c.depth, c.savedAs8Bit);
        GXPanePixelDimensions* pixel = live.view->pixelDimensionsPane();
        ASSERT_NE(nullptr, pixel);
        EXPECT_EQ(c.bytesPerPixel, live.model()->bytesPerPixel());
        EXPECT_EQ(QString::fromLatin1(c.text), pixel->fileSizeText());
    }
}

TEST(GXViewLive, AnImageEditorsRunKeepsEveryControlOfTheEffectPanes) {
    // Conduit host 2 is an image editor in the module framework's numbering,
    // not the catalog application.
    LiveModule live(2, kKMFConduitHostPhotoshop);
    EXPECT_FALSE(live.view->filmGrainPane()->form().sizeSlider->isHidden());
    EXPECT_FALSE(live.view->sharpeningPane()->form().pgDetailSlider->isHidden());
}

TEST(GXViewLive, ACatalogRunTrimsTheEffectPanesWhoseResetsGoThroughTheController) {
    LiveModule live(2, kKMFConduitHostLightroom);
    GXPaneFilmGrain* grain = live.view->filmGrainPane();
    GXPaneSharpening* sharpen = live.view->sharpeningPane();
    ASSERT_NE(nullptr, grain);
    ASSERT_NE(nullptr, sharpen);
    EXPECT_TRUE(grain->form().styleGroupWidget->isHidden());
    EXPECT_TRUE(grain->form().sizeSlider->isHidden());
    EXPECT_FALSE(grain->form().amountSlider->isHidden());
    EXPECT_TRUE(sharpen->form().pgDetailSlider->isHidden());
    EXPECT_EQ(200, sharpen->form().umAmountSlider->maximum());

    const int steps = live.undo.count();
    grain->onResetClicked();
    EXPECT_EQ(steps + 1, live.undo.count());
    sharpen->onResetClicked();
    EXPECT_EQ(steps + 2, live.undo.count());
    live.undo.undo();
    live.undo.undo();
    EXPECT_EQ(steps, live.undo.index());
    live.undo.redo();
    EXPECT_EQ(steps + 1, live.undo.index());
}

TEST(GXViewLive, TheFeedHandsTheHostsViewTheOutputAtTheShownMagnification) {
    LiveModule live(1, 0);
    VXCoreViewController& preview = live.host.controller;
    const QSize before = preview.image().size();
    // Off until the module's plug-in asks for it: the host's image stays.
    live.view->feedPreview();
    EXPECT_EQ(before, preview.image().size());

    live.view->setFeedsPreview(true);
    preview.setZoom(0.0);
    live.view->feedPreview();
    const QSize output(600, 400);
    EXPECT_EQ(output, preview.imageSizeRI());
    // The fit magnification refers to the output, whatever size the
    // preview was made at.
    EXPECT_NEAR(std::min(200.0 / 600, 100.0 / 400), preview.calcFitMag(), 1e-4);

    // Zooming in asks for the output at that magnification, and a new size
    // is followed.
    preview.setZoom(1.0);
    EXPECT_EQ(output, preview.image().size());
    live.model()->setUnits(kMXUnitPixels, live.model()->version());
    ASSERT_EQ(0, live.model()->setTargetWidth(300, kMXUnitPixels));
    live.stack->documentSizeBundle()->updateFromModel();
    live.view->updatePreview(true, true, false);
    EXPECT_EQ(QSize(300, 200), preview.imageSizeRI());
    EXPECT_EQ(QSize(300, 200), preview.image().size());
}
