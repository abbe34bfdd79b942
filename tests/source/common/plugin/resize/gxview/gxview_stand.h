#pragma once
// The resize view on a real resize stack, wired as the controller's
// activation wires it: a host with an offscreen preview of 200 x 100 points
// showing a 400 x 200 photo (fit: 50 %), a zoom slider and a right-hand
// page; the module's tool palette and signal hub; a controller that records
// the panes' messages (the resize pane tests' recording controller) and
// counts the progressive-preview requests; the view with the resize
// sub-view, activated and its panes made and shown.

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <map>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "gxpanefilmgrain.h"
#include "gxpanesharpening.h"
#include "gxsubview.h"
#include "gxview.h"
#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "rpanes_test_util.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"

namespace gxviewtest {

inline QString resizeId() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

class HostStub : public KMFHost {
public:
    QWidget window;
    QWidget* rightPage = new QWidget(&window);
    VXCoreView* previewView = new VXCoreView(&window);
    VXCoreViewController controller;
    TessolSmallBigSliderWidget* slider = new TessolSmallBigSliderWidget(&window);
    std::map<QString, bool> tabsVisible;
    QString selectedTab;
    QStringList toolWellLabels;
    std::vector<bool> clipping;
    bool solo = false;
    int windowTitles = 0;

    HostStub() {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* left = new QVBoxLayout();
        left->addWidget(previewView, 1);
        left->addWidget(slider);
        layout->addLayout(left, 1);
        new QVBoxLayout(rightPage);
        rightPage->layout()->setContentsMargins(0, 0, 0, 0);
        rightPage->setFixedWidth(300);
        layout->addWidget(rightPage);
        previewView->setFixedSize(200, 100);
        controller.setView(previewView);
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkGray);
        controller.setImage(photo);
    }
    QWidget* mainWindow() override { return &window; }
    VXCoreViewController* viewController() override { return &controller; }
    VXCoreViewController* secondViewController() override { return nullptr; }
    VXCoreViewController* navigatorViewController() override { return nullptr; }
    TessolSmallBigSliderWidget* smoothZoomSlider() override { return slider; }
    QWidget* rightResizePage() override { return rightPage; }
    void enableClippingMask(bool on) override { clipping.push_back(on); }
    void setLeftTabVisible(const QString& name, bool visible) override { tabsVisible[name] = visible; }
    void selectLeftTab(const QString& name) override { selectedTab = name; }
    void addToolButtons(const KMFToolButtonList&, const QString& label) override { toolWellLabels << label; }
    void removeToolButtons(const KMFToolButtonList&) override {}
    void setSoloPaneEnabled(bool on) override { solo = on; }
    void updateWindowTitle() override { ++windowTitles; }
    int connectDisplayModeButton() override { return 0; }
    bool disconnectDisplayModeButton() override { return true; }
    void installPreviewButton(QObject*, const char*) override {}
    bool removePreviewButton() override { return true; }
};

// The resize controller as the view sees it. It records the panes' messages
// and keeps the message gate like the controller does.
class StandController : public QObject, public rpanes::RecordingController {
    Q_OBJECT
public:
    HostStub* hostStub = nullptr;
    PCToolController* palette = nullptr;
    PCEmitter* hub = nullptr;
    GXStackCtrlr* stack = nullptr;
    KMFUndoStack* undo = nullptr;
    VXCoreStackDocCtrlr* document = nullptr;
    VXCoreStackBundle* target = nullptr;
    int targetCalls = 0;
    int progressiveRequests = 0;

    Q_INVOKABLE void dsImageNeedsUpdateQueued() { ++progressiveRequests; }

    QObject* emitter() override { return hub; }
    IVXModuleToolCtrlr* toolController() override { return palette; }
    KMFHost* host() override { return hostStub; }
    VXCoreStackCtrlr* stackCtrlr() override { return stack; }
    VXCoreStackDocCtrlr* docCtrlr() override { return document; }
    KMFUndoStack* undoStack() override { return undo; }
    VXCoreViewController* coreViewController() override { return &hostStub->controller; }
    QWidget* mainWidget() override { return &hostStub->window; }
    int32_t state() const override { return 1; }
    void setTargetBundle(VXCoreStackBundle* bundle) override {
        target = bundle;
        ++targetCalls;
    }
};

struct ViewStand {
    HostStub host;
    // The effect panes keep their styles in the preset service.
    panestest::StyleStore styles;
    panestest::ResizeStack stack;
    KMFUndoStack undo;
    StandController ctrl;
    PCEmitter* hub = new PCEmitter;
    PCToolController* palette = new PCToolController;
    GXView* view = new GXView(resizeId());
    GXSubView* subView = new GXSubView;

    explicit ViewStand(bool show = true) {
        GXModel* m = stack.ctrlr->model();
        // A photo of 3000 x 2000 pixels at 300 ppi, as the stack sets the
        // model up for an opened photo.
        EXPECT_EQ(0, m->initialize(stack.ctrlr->documentSizeBundle()->dataSource(), 3000, 2000, 300, 3,
                                   kGXMaxDimension, QDir::tempPath()));
        ctrl.model = m;
        ctrl.hostStub = &host;
        ctrl.hub = hub;
        ctrl.palette = palette;
        ctrl.stack = stack.ctrlr;
        ctrl.undo = &undo;
        palette->setCropToolMode(true);
        palette->initialize(&ctrl);
        EXPECT_EQ(0, view->addSubView(subView));
        subView->Release(); // the view holds it
        EXPECT_EQ(0, view->buildContainer(&host));
        EXPECT_EQ(0, view->attachController(&ctrl, nullptr));
        EXPECT_EQ(0, view->activateView());
        EXPECT_EQ(0, view->createSubViewPanes());
        EXPECT_EQ(0, view->showSubViewPanes());
        ctrl.pixelPane = view->pixelDimensionsPane();
        host.window.resize(560, 900);
        if (show) {
            host.window.show();
            QApplication::processEvents();
        }
        view->refresh(true, false);
        ctrl.messages.clear();
    }
    ~ViewStand() {
        view->hideSubViewPanes();
        view->clearSubViewPanes();
        view->deactivateView();
        view->detachController();
        view->Release();
        palette->Release();
        hub->Release();
    }
    GXModel* model() const { return stack.ctrlr->model(); }
    VXCoreViewController& preview() { return host.controller; }
};

} // namespace gxviewtest
