// The edit module's upkeep around its document: the layers panel's
// thumbnails made again once the user pauses (PCUpdateThumbnailMgr), the
// progress it lends the filmstrip's long commands (PCNDProgressProvider),
// and the question before a new canvas without layers is closed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "pccontroller.h"
#include "pcndprogressprovider.h"
#include "pcprocessswitches.h"
#include "pcupdatethumbnailmgr.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "sxpluginmgr.h"
#include "sxpluginneighbours.h"
#include "vxcorestackpanelayer.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanelayerctrlr.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace upkeep {

class Strip : public KMFFilmstrip {
public:
    KMFPluginInterface* module = nullptr;
    KMFUndoStack* undo = nullptr;
    IVXNDProgressProvider* progress = nullptr; // one reference while set
    int contexts = 0;
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return {}; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override { return {}; }
    ~Strip() override {
        if (progress) progress->Release();
    }
    void setModuleContext(KMFPluginInterface* m, KMFUndoStack* u, IVXNDProgressProvider* p) override {
        ++contexts;
        module = m;
        undo = u;
        if (p) p->AddRef();
        if (progress) progress->Release();
        progress = p;
    }
};

class Host : public KMFHost {
public:
    Strip strip;
    QWidget window;
    KMFFilmstrip* filmstrip() override { return &strip; }
    QWidget* mainWindow() override { return &window; }
};

// A module controller up on a host with a document of `layers` layers.
struct Module {
    explicit Module(bool newCanvas = false) {
        EXPECT_EQ(controller.activate(&host, nullptr, QString()), kVXNoErr);
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 64, 48}, 1), kVXNoErr);
        if (newCanvas) doc.get()->layerAtIndex(0)->setFlag(kVXCoreStackFlagPlaceholder, true);
        doc.get()->setDocPath(VXQtPath(path));
        (void)controller.onDocumentReady(doc.get(), QStringLiteral("guid"));
    }
    ~Module() { (void)controller.deactivate(); }
    VXCoreStackLayer* layer() const { return controller.stackDocCtrlr()->layerAtIndex(0); }
    QString path;
    Host host;
    KMFUndoStack undo;
    PCController controller{&undo};
};

// The manager's clock, moved by hand, and the mouse buttons it sees.
struct Clock {
    Clock() {
        PCUpdateThumbnailMgr* m = PCUpdateThumbnailMgr::instance();
        m->setClockForTesting([this] { return now; });
        m->setMouseButtonsForTesting([this] { return buttons; });
    }
    ~Clock() {
        PCUpdateThumbnailMgr* m = PCUpdateThumbnailMgr::instance();
        m->clear();
        m->setClockForTesting({});
        m->setMouseButtonsForTesting({});
    }
    void after(int ms) { now = now.addMSecs(ms); }
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    Qt::MouseButtons buttons = Qt::NoButton;
};

} // namespace upkeep

using upkeep::Clock;
using upkeep::Host;
using upkeep::Module;

TEST(PCUpdateThumbnailMgr, WithoutAViewALayerAddedIsNotHeld) {
    Clock clock;
    PCUpdateThumbnailMgr* m = PCUpdateThumbnailMgr::instance();
    m->setView(nullptr);
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    const int32_t refs = layer.get()->RefCount();
    for (int i = 0; i < 3; ++i)
        m->add(layer.get());
    EXPECT_EQ(layer.get()->RefCount(), refs) << "no reference kept for a view that never comes";
    EXPECT_EQ(m->pendingCount(), 0);
    EXPECT_FALSE(m->isWaiting());
    m->add(nullptr);
    EXPECT_EQ(m->scheduleUpdate(nullptr), kVXNoErr);
}

TEST(PCUpdateThumbnailMgr, ALayerChangedThriceIsRenderedOnceAfterAPauseWithNoButtonHeld) {
    Clock clock;
    Module module;
    PCUpdateThumbnailMgr* m = PCUpdateThumbnailMgr::instance();
    ASSERT_EQ(m->view(), module.controller.moduleView()) << "the module's view is the target while it is up";
    PCViewLayers* panel = module.controller.moduleView()->layersPanel();
    ASSERT_TRUE(panel);
    m->clear();
    VXCoreStackLayer* layer = module.layer();
    const int32_t refs = layer->RefCount();
    const int renders = panel->thumbnailRenders();
    for (int i = 0; i < 3; ++i) {
        m->add(layer);
        clock.after(100);
    }
    EXPECT_EQ(layer->RefCount(), refs + 1) << "one reference however often it is added";
    EXPECT_EQ(m->pendingCount(), 1);
    EXPECT_TRUE(m->isWaiting());

    m->tick(); // 200 ms after the last addition
    EXPECT_EQ(panel->thumbnailRenders(), renders);
    clock.after(400);
    clock.buttons = Qt::LeftButton; // a stroke goes on
    m->tick();
    EXPECT_EQ(panel->thumbnailRenders(), renders);
    EXPECT_EQ(m->pendingCount(), 1);
    clock.buttons = Qt::NoButton;
    clock.after(300); // released, but only 300 ms after the stroke was seen
    m->tick();
    EXPECT_EQ(panel->thumbnailRenders(), renders);
    clock.after(300);
    m->tick();
    EXPECT_EQ(panel->thumbnailRenders(), renders + 1) << "its row rendered once";
    EXPECT_EQ(m->pendingCount(), 0);
    EXPECT_FALSE(m->isWaiting());
    EXPECT_EQ(layer->RefCount(), refs);
}

TEST(PCUpdateThumbnailMgr, WaitingLayersStayWhileTheDocumentLoadsAndGoWithTheModule) {
    Clock clock;
    VXCoreStackLayer* layer = nullptr;
    int32_t refs = 0;
    {
        Module module;
        PCUpdateThumbnailMgr* m = PCUpdateThumbnailMgr::instance();
        PCViewLayers* panel = module.controller.moduleView()->layersPanel();
        layer = module.layer();
        layer->AddRef(); // kept to count its references after the module let go
        refs = layer->RefCount();
        const int renders = panel->thumbnailRenders();
        module.controller.setDocumentLoading(true);
        m->add(layer);
        clock.after(2000);
        m->tick();
        EXPECT_EQ(m->pendingCount(), 1) << "nothing renders while the document is not ready";
        EXPECT_EQ(panel->thumbnailRenders(), renders);
        module.controller.setDocumentLoading(false);
    }
    EXPECT_EQ(PCUpdateThumbnailMgr::instance()->view(), nullptr);
    EXPECT_EQ(PCUpdateThumbnailMgr::instance()->pendingCount(), 0);
    EXPECT_LT(layer->RefCount(), refs) << "let go with the module";
    layer->Release();
}

// The layers panel's pane of each layer, and its thumbnails: rendered from
// the layer while "pane_thumbnails" is on, none (and no render) while it is
// off.
TEST(PCViewLayers, EachLayerHasAPaneWhoseThumbnailsFollowThePaneThumbnailsSwitch) {
    Clock clock;
    Module module;
    PCViewLayers* panel = module.controller.moduleView()->layersPanel();
    ASSERT_TRUE(panel);
    VXCoreStackPaneLayerCtrlr* ctrlr = panel->layerCtrlr();
    ASSERT_EQ(ctrlr->layerPaneCount(), 1);
    EXPECT_EQ(ctrlr->layerPaneAt(0)->layer(), module.layer());
    const VXCoreStackPaneLayerCtrlr::ThumbnailRenderer& render = ctrlr->thumbnailRenderer();
    ASSERT_TRUE(render);
    VXConfig* config = VXConfig::sharedInstance();
    struct Case {
        bool on;
        bool shown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.on ? "on" : "off");
        config->setValueBool(processModuleCategory(), QStringLiteral("pane_thumbnails"), c.on);
        readProcessModuleSwitches(config);
        const int renders = panel->thumbnailRenders();
        // (The fixture's layer has no pixels: a render gives an empty
        // picture; the app tests look at real ones.)
        QPixmap layer(4, 4), mask(4, 4);
        layer.fill(Qt::red);
        if (!c.shown) {
            render(module.layer(), QSize(44, 32), &layer, &mask);
            EXPECT_FALSE(layer.isNull()) << "nothing rendered: the pictures are left alone";
        }
        panel->updateLayerThumbnails(module.layer());
        EXPECT_EQ(panel->thumbnailRenders(), renders + (c.shown ? 1 : 0));
    }
}

// The selected layer's frame follows the module's target: the accent while
// the layer itself is the target, dimmed while a filter of it is (the
// filter's pane targets it through the module); a click on the
// layer's pane makes the layer the target again.
TEST(PCViewLayers, TheSelectedLayersFrameDimsWhileAFilterOfItIsTheTarget) {
    Module module;
    PCViewLayers* panel = module.controller.moduleView()->layersPanel();
    ASSERT_TRUE(panel);
    VXCoreStackPaneLayerCtrlr* ctrlr = panel->layerCtrlr();
    ASSERT_EQ(ctrlr->layerPaneCount(), 1);
    TessolPane* frame = ctrlr->wrapperOf(ctrlr->layerPaneAt(0));
    ASSERT_TRUE(frame);
    auto styles = [&] { return std::make_pair(frame->borderStyle(), frame->selectedBorderStyle()); };
    const auto lit = std::make_pair(int(kTessolPaneBorderTarget), int(kTessolPaneBorderTarget));
    const auto dim = std::make_pair(int(kTessolPaneBorderOffTarget), int(kTessolPaneBorderOffTarget));
    EXPECT_EQ(styles(), lit);
    EXPECT_TRUE(ctrlr->layerPaneAt(0)->isSelected());

    PCStackCtrlr* stack = module.controller.targetStack();
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain), kVXNoErr);
    // The way a filter's pane targets its bundle (its mask and blend
    // buttons, a filter added).
    module.controller.setTargetBundle(grain);
    ASSERT_EQ(stack->targetBundle(), grain);
    EXPECT_EQ(styles(), dim) << "a filter of the layer is the target";
    EXPECT_FALSE(ctrlr->layerPaneAt(0)->isSelected());

    // Set on the stack itself (a command, a pane): the frame follows once
    // the change is handled.
    stack->setTargetBundle(nullptr);
    stack->stackChanged(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(styles(), lit);
    module.controller.setTargetBundle(grain);
    EXPECT_EQ(styles(), dim);

    // The layer's pane clicked again: the layer itself is the target.
    panel->onTargetPaneRefocus(frame);
    EXPECT_EQ(stack->targetBundle(), nullptr);
    EXPECT_EQ(styles(), lit);
    EXPECT_TRUE(ctrlr->layerPaneAt(0)->isSelected());
}

// A layer's pane edits the layer's own bundle: "Blending Options" of the
// layer menu opens its blending options (no opacity row: the panel's
// options widget has it), an Apply To choice is one step on the bundle, the
// area's blend-mode list sets the layer's own mode as one step, and the
// mask button opens the mask, whose Invert is one step; each undone.
TEST(PCViewLayers, ALayersPaneOpensItsBlendingOptionsAndMaskEachChangeOneStep) {
    Module module;
    PCViewLayers* panel = module.controller.moduleView()->layersPanel();
    VXCoreStackPaneLayerCtrlr* ctrlr = panel->layerCtrlr();
    ASSERT_EQ(ctrlr->layerPaneCount(), 1);
    VXCoreStackPaneLayer* pane = ctrlr->layerPaneAt(0);
    VXCoreStackBundleLayer* bundle = module.layer()->layerBundle();
    ASSERT_TRUE(bundle) << "every layer has its own bundle in the edit module";
    EXPECT_EQ(pane->bundle(), bundle);
    VXCoreStackOptionsWidget* options = pane->optionsWidget();
    ASSERT_TRUE(options && pane->maskButton() && pane->blendButton());
    EXPECT_FALSE(options->opacitySlider()->isVisibleTo(options));
    EXPECT_EQ(pane->sizeHint().height(), 0) << "closed: the pane is its header";

    std::unique_ptr<QMenu> menu(ctrlr->createContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* blending = menu->actions().last();
    EXPECT_EQ(blending->text(), "Blending Options");
    blending->trigger();
    EXPECT_TRUE(pane->blendButton()->isChecked());
    EXPECT_TRUE(options->blendingSection()->isVisibleTo(options));
    EXPECT_FALSE(options->maskingSection()->isVisibleTo(options));
    EXPECT_GT(pane->sizeHint().height(), 0);

    VXCoreStackItem* item = bundle->blendingOptionsStackItem();
    const int steps = module.undo.count();
    options->applyToComboBox()->setCurrentIndex(1); // Highlights
    EXPECT_EQ(item->paramInt("BlendingOptionsApplyType"), 1);
    EXPECT_EQ(module.undo.count(), steps + 1);
    EXPECT_TRUE(bundle->limitsAnything());
    module.undo.undo();
    QCoreApplication::processEvents(); // the module shows the change
    EXPECT_EQ(item->paramInt("BlendingOptionsApplyType"), 0);
    EXPECT_EQ(options->applyToComboBox()->currentIndex(), 0);

    TessolBlendModeComboBox* modes = options->blendModeComboBox();
    EXPECT_EQ(modes->blendMode(), 0);
    emit modes->blendModeChanged(1); // Multiply chosen from the list
    EXPECT_EQ(module.layer()->blendMode(), 1);
    EXPECT_EQ(item->paramInt("BlendingOptionsBlendMode"), 0) << "the layer's mode is the layer's own";
    EXPECT_EQ(module.undo.count(), steps + 1);
    module.undo.undo();
    EXPECT_EQ(module.layer()->blendMode(), 0);

    pane->maskButton()->click();
    EXPECT_FALSE(pane->blendButton()->isChecked());
    EXPECT_TRUE(options->maskingSection()->isVisibleTo(options));
    EXPECT_EQ(module.controller.targetStack()->targetBundle(), bundle);
    TessolPane* frame = ctrlr->wrapperOf(pane);
    EXPECT_EQ(frame->borderStyle(), int(kTessolPaneBorderTarget)) << "the layer's bundle is the layer itself";
    EXPECT_FALSE(bundle->masksAnything());
    ASSERT_TRUE(bundle->maskGroup()) << "the mask button makes the mask";
    EXPECT_EQ(options->findChild<TessolHSliderEditWidget*>("maskingOptionsDensitySlider")->value(), 100)
        << "the new mask's density shows";
    options->maskButton(kVXMaskButtonInvert)->click();
    EXPECT_TRUE(bundle->masksAnything()) << "an inverted empty mask hides the layer";
    EXPECT_EQ(module.undo.count(), steps + 1);
    module.undo.undo();
    EXPECT_FALSE(module.layer()->layerBundle()->masksAnything());
}

TEST(PCNDProgressProvider, TheFilmstripWorksThroughTheModuleWhileItIsUp) {
    Host* host = nullptr;
    {
        Module module;
        host = &module.host;
        auto& strip = module.host.strip;
        EXPECT_EQ(strip.undo, &module.undo);
        ASSERT_TRUE(strip.progress);
        EXPECT_EQ(strip.progress->RefCount(), 1) << "the strip holds the only reference";
        // The shared progress over the host's main window, Cancel as asked.
        ASSERT_TRUE(strip.progress->beginProgress(QStringLiteral("Pasting settings"), false));
        TessolProgressMgr* shared = TessolProgressMgr::sharedInstance();
        EXPECT_EQ(shared->title(), "Pasting settings");
        EXPECT_EQ(shared->delay(), 1000) << "short runs flash no dialog";
        strip.progress->endProgress(); // the worker was done at once
        EXPECT_EQ(strip.progress->runProgress(), kVXNoErr);
        EXPECT_FALSE(strip.progress->progressCancelled());
        (void)module.controller.deactivate();
        EXPECT_EQ(strip.progress, nullptr) << "deactivation takes the context back";
        EXPECT_EQ(strip.module, nullptr);
    }
    (void)host;
}

namespace upkeep {

class ClosingWindow : public SXPluginWindow {
public:
    bool isClosing() const override { return closing; }
    bool closing = false;
};

} // namespace upkeep

// A new canvas never given a layer: what leaving it does with its file,
// for each answer (and none while the main window closes).
TEST(PCController, ANewCanvasWithoutLayersIsDeletedOnlyOnDeleteFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    upkeep::ClosingWindow window;
    SXPluginMgr::instance()->setWindow(&window);
    const struct {
        const char* name;
        bool newCanvas, fileThere, closing;
        const char* answer; // "" when no question may come
        VXResult result;
        bool fileAfter;
    } cases[] = {
        {"a photo's layer", false, true, false, "", kVXNoErr, true},
        {"the file is gone", true, false, false, "", kVXErrDocAlreadyClosed, false},
        {"Cancel", true, true, false, "Cancel", kVXErrCancelled, true},
        {"Delete File", true, true, false, "Delete File", kVXErrDocAlreadyClosed, false},
        {"quitting", true, true, true, "", kVXNoErr, true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".vxphoto");
        if (c.fileThere) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("canvas");
        }
        window.closing = c.closing;
        QStringList asked;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            asked << request.text;
            const int index = request.customButtons.indexOf(QString::fromLatin1(c.answer));
            return index >= 0 ? TessolDialogSeam::customButtonAnswer(index) : int(QMessageBox::Cancel);
        });
        Module module(c.newCanvas);
        module.controller.stackDocCtrlr()->setDocPath(VXQtPath(path));
        EXPECT_EQ(module.controller.checkEmptyDocumentOnClose(), c.result) << c.name;
        TessolDialogSeam::setResponder({});
        if (*c.answer) {
            EXPECT_EQ(asked, QStringList{"Please add a layer before you close the file.  "}) << c.name;
        } else {
            EXPECT_TRUE(asked.isEmpty()) << c.name;
        }
        EXPECT_EQ(QFile::exists(path), c.fileAfter) << c.name;
    }
    SXPluginMgr::instance()->setWindow(nullptr);
}
