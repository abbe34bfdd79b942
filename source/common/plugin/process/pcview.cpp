#include "pcview.h"
#include "vx/framework/VXCoreStackBundleLayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "pcoverallsettingspanes.h"
#include "pcpixelcreator.h"
#include "pccontroller.h"
#include "pcpersona.h"
#include "cxsubview.h"
#include "txsubview.h"
#include "rssubview.h"
#include "pcsubview.h"
#include "pccontroller.h"
#include "pcupdatethumbnailmgr.h"
#include "pcviewlayers.h"
#include "pcplugin.h"
#include "sxhostconfig.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpaneantique.h"
#include "vxcorestackpanebleachbypass.h"
#include "vxcorestackpaneborders.h"
#include "vxcorestackpaneblur.h"
#include "vxcorestackpanechannelmixer.h"
#include "vxcorestackpanecolorbalance.h"
#include "vxcorestackpanecolortable.h"
#include "vxcorestackpanecolortone.h"
#include "vxcorestackpanecrossprocess.h"
#include "vxcorestackpanecurves.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanedetails.h"
#include "vxcorestackpanedynamiccontrast.h"
#include "vxcorestackpaneeffectsblackandwhite.h"
#include "vxcorestackpanecoloradjustment.h"
#include "vxcorestackpanecolorenhancer.h"
#include "vxcorestackpaneglow.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanelensflare.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpanereplacecolor.h"
#include "vxcorestackpanesplittone.h"
#include "vxcorestackpanegrunge.h"
#include "vxcorestackpanehdrlook.h"
#include "vxcorestackpanelenscorrection.h"
#include "vxcorestackpanetransform.h"
#include "vxcorestackpaneempty.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpaneoverallsettings.h"
#include "vxcorestackpanephotofilter.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanetextures.h"
#include "vxcorestackpanetoneenhancer.h"
#include "vxcorestackpanevintage.h"
#include "vxcorestackpanesky.h"
#include "vxcorestackpanesunflare.h"
#include "vxcorestackpanesunshine.h"
#include "vxcorestackpanevignette.h"
#include "vxcorestackpaneweather.h"
#include "vxcorestackpaneadjustment.h"
#include "vxcorestackpaneadjustmentnew.h"
#include "vxcorestackpaneadjustmentraw.h"
#include "vxcorestacklayerwidgets.h"
#include "vxmodulectrlr.h"

namespace {

// Renders for the view begin with "Previewer": the bundles that draw only
// over the view (the quick mask's overlay) look for it.
const QString kRenderID = QStringLiteral("PreviewerPCView");
// The navigator's render: the whole photo without the tool's working
// bundles (the quick mask's strokes and overlay are the view's alone).
const QString kNavigatorRenderID = QStringLiteral("PCViewNavigator");

// Whether the target layer holds a tool's working bundles, which draw in
// the view's renders only.
bool showsToolBundles(PCStackDocCtrlr* docCtrlr) {
    auto* stack = docCtrlr ? dynamic_cast<PCStackCtrlr*>(docCtrlr->targetStackCtrlr()) : nullptr;
    VXCoreStackGroup* group = stack ? stack->quickMaskGroup() : nullptr;
    return group && group->bundleCount() > 0;
}

template <class Pane> VXCoreStackPaneInfo::Factory factoryOf() {
    return [] { return static_cast<VXCoreStackPane*>(new Pane()); };
}

// The Develop persona's sub-view: "Tone & Color" and "Details", both on the
// develop group's colour-tone bundle (the details are that bundle's raw
// item's noise and sharpening settings), "Lens Correction" and "Transform".
// The pane controller keeps the tone, lens and transform panes; the
// sub-view keeps the details pane beside the tone pane.
//
// The noise product's sub-view is the same with the details alone: its
// pane controller makes no pane, and the details pane is the tab's one.
class PCDevelopSubView : public PCSubView {
public:
    explicit PCDevelopSubView(bool detailsOnly) : mDetailsOnly(detailsOnly) {
        mPersonaId = VXQtStringFromCF(detailsOnly ? kVXKMFPluginIDHushel : kVXKMFPluginIDDevelop);
        mGroupId = QString::fromLatin1(PCModel::kGroupDevelop);
    }
    VXResult attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) override {
        if (VXResult err = PCSubView::attach(header, panes, controller)) return err;
        if (mDetailsOnly) return kVXNoErr;
        const struct {
            const char* classID;
            VXCoreStackPaneInfo::Factory factory;
            const char* name;
        } developPanes[] = {
            {PCModel::kBundleColorTone, factoryOf<VXCoreStackPaneColorTone>(),
             QT_TRANSLATE_NOOP("PCView", "Tone & Color")},
            {PCModel::kBundleLensCorrection, factoryOf<VXCoreStackPaneLensCorrection>(),
             QT_TRANSLATE_NOOP("PCView", "Lens Correction")},
            {PCModel::kBundleTransform, factoryOf<VXCoreStackPaneTransform>(),
             QT_TRANSLATE_NOOP("PCView", "Transform")},
        };
        for (const auto& p : developPanes)
            if (VXCoreStackPaneInfo* info =
                    mPaneCtrlr->registerPane(QString::fromLatin1(p.classID), p.factory, false, false)) {
                info->name = QCoreApplication::translate("PCView", p.name);
                info->listed = false;
            }
        return kVXNoErr;
    }
    VXResult insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) override {
        if (!mDetailsOnly)
            if (VXResult err = PCSubView::insertPane(bundle, index, insertNow)) return err;
        // In the noise-reduction product the details lead: a pane inserted
        // by its index may have come before them.
        if (mDetails && SXHostConfig::sharedInstance() && SXHostConfig::sharedInstance()->isNoiseProduct())
            placeDetails();
        if (!bundle || bundle->classID() != QLatin1String(PCModel::kBundleColorTone) || mDetails)
            return kVXNoErr;
        auto* details = new VXCoreStackPaneDetails();
        VXCoreStackPaneBindInfo bind;
        bind.bundle = bundle;
        bind.stackCtrlr = mController ? mController->stackCtrlr() : nullptr;
        bind.undoStack = mController ? mController->undoStack() : nullptr;
        bind.host = mController;
        bind.pluginID = mPersonaId;
        if (VXResult err = details->setup(bind)) {
            details->Release();
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        }
        mDetails = details;
        if (mPanes) {
            auto* wrapper = new TessolPane();
            wrapper->setBody(details);
            // Its Reset in the header, as every pane has.
            if (QWidget* right = details->createBlendHeaderWidget()) wrapper->setRightHeaderWidget(right);
            details->setHeaderName(QCoreApplication::translate("PCView", "Details"));
            mPanes->addPane(wrapper);
            placeDetails();
            wrapper->show();
        }
        return kVXNoErr;
    }
    VXResult clear() override {
        dropDetails();
        return PCSubView::clear();
    }
    VXResult activate() override {
        const VXResult result = PCSubView::activate();
        placeDetails();
        return result;
    }
    void refreshPane(VXCoreStackBundle* bundle) override {
        PCSubView::refreshPane(bundle);
        if (mDetails && mDetails->isBoundTo(bundle)) mDetails->updateFromBundle();
    }
    void refreshAllPanes() override {
        PCSubView::refreshAllPanes();
        if (mDetails) mDetails->updateFromBundle();
    }
    bool populatesFromGroup() const override { return true; }
    VXCoreStackPaneDetails* details() const { return mDetails; }

protected:
    ~PCDevelopSubView() override { dropDetails(); }

private:
    const bool mDetailsOnly;
    // Right below "Tone & Color", whose bundle it edits, before the lens
    // and transform panes (the pane controller puts its panes in the
    // column when the tab is shown). In the noise-reduction product the
    // noise controls are the product's job: they come first, right above
    // the tone, where a photo opens.
    void placeDetails() {
        auto* wrapper = mDetails ? qobject_cast<TessolPane*>(mDetails->parentWidget()) : nullptr;
        VXCoreStackPane* tone = mPaneCtrlr->paneWithClassID(QString::fromLatin1(PCModel::kBundleColorTone));
        if (!mPanes || !wrapper || !tone) return;
        const bool first = SXHostConfig::sharedInstance() && SXHostConfig::sharedInstance()->isNoiseProduct();
        for (int i = 0; i < mPanes->paneCount(); ++i)
            if (mPanes->controlsWidgetAtIndex(i) == tone) {
                if (first) {
                    // The details at the top, then the pane controller's
                    // panes in its order (the tone first): its panes go in
                    // by their own index, which does not count the details.
                    if (mPanes->indexOfPane(wrapper) != 0) mPanes->movePane(wrapper, 0);
                    int next = 1;
                    for (int32_t k = 0; k < mPaneCtrlr->paneCount(); ++k) {
                        VXCoreStackPane* pane = mPaneCtrlr->paneAtIndex(k);
                        auto* paneWrapper = pane ? qobject_cast<TessolPane*>(pane->parentWidget()) : nullptr;
                        const int at = paneWrapper ? mPanes->indexOfPane(paneWrapper) : -1;
                        if (at < 0) continue;
                        if (at != next) mPanes->movePane(paneWrapper, next);
                        ++next;
                    }
                } else if (mPanes->indexOfPane(wrapper) != i + 1) {
                    mPanes->movePane(wrapper, i + 1);
                }
                return;
            }
    }
    void dropDetails() {
        VXCoreStackPaneDetails* details = std::exchange(mDetails, nullptr);
        if (!details) return;
        // The wrapper would delete its body; the reference decides instead.
        if (auto* wrapper = qobject_cast<TessolPane*>(details->parentWidget())) {
            if (mPanes) mPanes->removeControlsWidget(wrapper);
            details->setParent(nullptr);
            wrapper->deleteLater();
        }
        details->Release();
    }

    VXCoreStackPaneDetails* mDetails = nullptr;
};

// The Local persona's sub-view: a pane for each local adjustment of the
// adjustment group (movable and selectable), under a header whose add
// button makes a new local adjustment of the current kind. A new
// adjustment brings the adjustment brush; removing the last one pan and
// zoom.
class PCLocalSubView : public PCSubView {
public:
    PCLocalSubView() {
        mPersonaId = VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments);
        mGroupId = QString::fromLatin1(PCModel::kGroupAdjustment);
    }
    VXResult attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) override {
        if (VXResult err = PCSubView::attach(header, panes, controller)) return err;
        const std::pair<const char*, VXCoreStackPaneInfo::Factory> classes[] = {
            {PCModel::kBundleAdjustment, factoryOf<VXCoreStackPaneAdjustment>()},
            {PCModel::kBundleAdjustmentRaw, factoryOf<VXCoreStackPaneAdjustmentRaw>()},
            {PCModel::kBundleAdjustmentNew, factoryOf<VXCoreStackPaneAdjustmentNew>()},
        };
        for (const auto& [id, factory] : classes)
            if (VXCoreStackPaneInfo* info =
                    mPaneCtrlr->registerPane(QString::fromLatin1(id), factory, true, true))
                if (info->name.isEmpty())
                    info->name = QCoreApplication::translate("PCView", "Local Adjustment");
        return kVXNoErr;
    }
    TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr* panes) override {
        auto* pane = new VXCoreStackPaneOverallSettings();
        pane->bind(bindInfo(panes));
        return pane;
    }
    void rebindOverallSettingsPane(VXCoreStackPaneCtrlr* panes) override {
        if (auto* pane = dynamic_cast<VXCoreStackPaneOverallSettings*>(mOverallPane))
            pane->rebindHeader(bindInfo(panes));
    }
    // The panes are made again once the stack has the new adjustment; then
    // its brush is chosen (an undo or redo that brings panes back leaves the
    // tool alone).
    VXResult activate() override {
        if (VXResult err = PCSubView::activate()) return err;
        IVXModuleToolCtrlr* tools = mController ? mController->toolController() : nullptr;
        if (std::exchange(mAddPending, false) && tools && !tools->isLocalAdjustmentToolCurrent())
            if (QObject* hub = mController->emitter())
                QMetaObject::invokeMethod(hub, "selectAdjustmentBrushTool");
        return kVXNoErr;
    }
    VXResult removePane(VXCoreStackNode* node) override {
        if (VXResult err = PCSubView::removePane(node)) return err;
        if (mShown && mPaneCtrlr->paneCount() == 0 && mController)
            if (QObject* hub = mController->emitter()) QMetaObject::invokeMethod(hub, "selectPanAndZoomTool");
        return kVXNoErr;
    }
    bool isLocalAdjustments() const override { return true; }
    bool populatesFromGroup() const override { return true; }

protected:
    ~PCLocalSubView() override = default;

private:
    VXCoreStackPaneOverallSettingsBindInfo bindInfo(VXCoreStackPaneCtrlr* panes) const {
        VXCoreStackPaneOverallSettingsBindInfo info;
        info.usesFilterPicker = false;
        info.showsFiltersButton = true;
        info.moduleCtrlr = mController;
        info.paneCtrlr = panes;
        info.undoStack = mController ? mController->undoStack() : nullptr;
        info.stackCtrlr = mController ? mController->stackCtrlr() : nullptr;
        // The group the new adjustment goes into is made with it (a photo
        // without local adjustments keeps a stack without the group).
        IVXModuleCtrlr* controller = mController;
        bool* addPending = &mAddPending;
        info.filterIdProvider = [controller, addPending] {
            *addPending = true;
            if (auto* stack = controller ? dynamic_cast<PCStackCtrlr*>(controller->stackCtrlr()) : nullptr)
                if (VXResult err = stack->makeAdjustmentGroup()) VX_LOG_EVENT(err);
            return PCStackCtrlr::newAdjustmentBundleID();
        };
        return info;
    }

    mutable bool mAddPending = false;
};

// A persona's sub-view without panes of its own yet.
class PCPlainSubView : public PCSubView {
public:
    PCPlainSubView(const QString& personaId, const QString& groupId) {
        mPersonaId = personaId;
        mGroupId = groupId;
    }

protected:
    ~PCPlainSubView() override = default;
};

// The sub-view of a tab whose persona the controller did not make (a test
// of the view with a controller of its own).
PCSubView* fallbackSubView(const PCView::Tab& tab) {
    const QString& group = tab.groupId;
    if (tab.personaId == VXQtStringFromCF(kVXKMFPluginIDHushel)) return new PCDevelopSubView(true);
    if (group == QLatin1String(PCModel::kGroupDevelop)) return new PCDevelopSubView(false);
    if (group == QLatin1String(PCModel::kGroupEffects)) return new CXSubView();
    if (group == QLatin1String(PCModel::kGroupAdjustment)) return new PCLocalSubView();
    if (group == QLatin1String(PCModel::kGroupPortrait)) return new TXSubView();
    if (group == QLatin1String(PCModel::kGroupSky)) return new RSSubView();
    return new PCPlainSubView(tab.personaId, group);
}

} // namespace

PCView::PCView(QObject* parent) : QObject(parent) {}

PCView::~PCView() {
    if (PCUpdateThumbnailMgr::instance()->view() == this) PCUpdateThumbnailMgr::instance()->setView(nullptr);
    for (auto& [id, sub] : mSubViews)
        sub->Release();
    if (mContainer) delete mContainer.data();
}

QWidget* PCView::container() const {
    return mContainer.data();
}

QList<PCView::Tab> PCView::tabs() {
    QList<Tab> all = {
        {VXQtStringFromCF(kVXKMFPluginIDDevelop), tr("Develop"), QString::fromLatin1(PCModel::kGroupDevelop)},
        {VXQtStringFromCF(kVXKMFPluginIDChromix), tr("Effects"), QString::fromLatin1(PCModel::kGroupEffects)},
        {VXQtStringFromCF(kVXKMFPluginIDReplaceSky), tr("Sky"), QString::fromLatin1(PCModel::kGroupSky)},
        // The portrait tab is named as its module and its menu entries name
        // it ("Reset Visara Settings", "Edit in Visara").
        {VXQtStringFromCF(kVXKMFPluginIDTovani), tr("Visara"), QString::fromLatin1(PCModel::kGroupPortrait)},
        {VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments), tr("Local"),
         QString::fromLatin1(PCModel::kGroupAdjustment)},
        // The noise product's tab carries its name, as its button does.
        {VXQtStringFromCF(kVXKMFPluginIDHushel), VXQtStringFromCF(kVXProductHushel),
         QString::fromLatin1(PCModel::kGroupDevelop)},
    };
    QStringList present;
    if (const SXHostConfig* config = SXHostConfig::sharedInstance())
        for (const PCPlugin::PersonaDescription& persona : PCPlugin::personas(*config))
            present << persona.personaId;
    // A program whose product has no edit personas (a test of the module
    // alone) shows the suite's edit tabs.
    if (present.isEmpty()) {
        all.removeLast();
        return all;
    }
    QList<Tab> shown;
    for (const Tab& tab : all)
        if (present.contains(tab.personaId)) shown.append(tab);
    return shown;
}

PCSubView* PCView::createDevelopSubView() {
    return new PCDevelopSubView(false);
}

PCSubView* PCView::createNoiseSubView() {
    return new PCDevelopSubView(true);
}

PCSubView* PCView::createLocalSubView() {
    return new PCLocalSubView();
}

VXResult PCView::buildContainer(KMFHost* host, IVXModuleCtrlr* controller) {
    mHost = host;
    mController = controller;
    if (mContainer) return kVXNoErr;
    QWidget* panel = host ? host->rightNDEPage() : nullptr;
    auto* container = new QWidget(panel);
    container->setObjectName(QStringLiteral("PCViewContainer"));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    container->setStyleSheet(
        QStringLiteral(".QWidget { background-color: %1; }").arg(VXTheme::BACKGROUND_COLOR.name()));
    // The layers panel above the tabs.
    mLayers = new PCViewLayers(this);
    mLayers->buildPanel(container, 0);
    mLayers->attach(dynamic_cast<IVXCoreStackLayerCommands*>(controller), controller);
    mTabs = new TessolTabbedWidget(container);
    mTabs->setObjectName(QStringLiteral("PCPersonaTabs"));
    // The tabs take the height the layers panel leaves (their panes
    // scroll), down to room for the tab row, a pane's header and its first
    // controls; below that the layers list gives way. A taller minimum left
    // a new user's window (1280 x 720) about one row of three layers.
    mTabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    mTabs->setMinimumHeight(150);
    layout->addWidget(mTabs, 100);
    // The Sky tab shown for a photo without a sky bundle finds and replaces
    // its sky.
    connect(mTabs, &TessolTabbedWidget::tabSelected, this, [this] { replaceSkyIfShown(true); });
    // A tab the user picks makes its persona current (the host's left tabs
    // follow it); the Portrait tab shown without a face looks for the
    // photo's faces.
    connect(mTabs, &TessolTabbedWidget::tabSelected, this, [this] {
        auto* edit = dynamic_cast<PCController*>(mController);
        for (const Tab& tab : tabs())
            if (edit && tab.name == selectedTab() && tab.personaId != edit->currentPersonaId())
                edit->switchPersonality(tab.personaId);
        findFacesIfShown();
    });
    for (const Tab& tab : tabs()) {
        OverallSettingsPanes page;
        setupOverallSettingsPanes(page, container, tab.name);
        mTabs->addTab(tab.name, tab.name, page.container, false);
        // A persona the controller made makes its own sub-view.
        auto* edit = dynamic_cast<PCController*>(controller);
        PCPersona* persona = edit ? edit->personaWithID(tab.personaId) : nullptr;
        PCSubView* sub = persona ? persona->createSubView() : fallbackSubView(tab);
        sub->attach(page.addPanes, page.panes, controller);
        sub->createOverallPane(true);
        mSubViews.emplace(tab.personaId, sub);
    }
    if (panel) {
        if (!panel->layout()) new QVBoxLayout(panel);
        panel->layout()->setContentsMargins(0, 0, 0, 0);
        panel->layout()->addWidget(container);
    }
    mContainer = container;
    return kVXNoErr;
}

void PCView::selectPersona(const QString& personaId) {
    if (!mTabs) return;
    for (const Tab& tab : tabs())
        if (tab.personaId == personaId) mTabs->selectTab(tab.name);
}

QString PCView::selectedTab() const {
    return mTabs ? mTabs->getSelectedTabName() : QString();
}

QStringList PCView::tabNames() const {
    return mTabs ? mTabs->tabNames() : QStringList();
}

void PCView::showImage(const QImage& image, const QSize& size, const QImage& navigator) {
    mShown = image;
    VXCoreViewController* view = mHost ? mHost->viewController() : nullptr;
    if (image.isNull()) return;
    const QSize sizeRI = size.isValid() ? size : image.size();
    if (view) view->setImage(image, sizeRI);
    // The navigator shows the same picture whole.
    if (VXCoreViewController* nav = mHost ? mHost->navigatorViewController() : nullptr)
        nav->setImage(navigator.isNull() ? image : navigator, sizeRI);
}

void PCView::showPreview(VXImageRef preview, const QSize& size) {
    const QImage image = VXQtImageUtils::createQImageFromVXImage(preview);
    showImage(image, size.isValid() && !size.isEmpty() ? size : image.size());
}

namespace {
VXRectF shownRect(PCStackDocCtrlr* docCtrlr);
} // namespace

QString PCView::renderID() {
    return kRenderID;
}

VXResult PCView::render(PCStackDocCtrlr* docCtrlr) {
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRectF out = shownRect(docCtrlr);
    if (out.width < 1 || out.height < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreViewController* view = mHost ? mHost->viewController() : nullptr;
    const float scale = renderScale(docCtrlr);
    VXCoreStackCreateImageParams params(scale, kRenderID);
    VXCoreImage* made = nullptr;
    if (VXResult err = docCtrlr->createImage(params, &made))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!made) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackSoftProof* proof = view ? view->softProof() : nullptr;
    const QString screen = view ? view->displayProfileName() : QString();
    const QImage image = PCPixelCreator::displayImage(made->vxImage(), proof, screen);
    if (image.isNull()) {
        made->Release();
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    const QSize sizeRI(int(std::lround(out.width)), int(std::lround(out.height)));
    if (view) {
        // The photo before editing, for the compare views and the preview
        // switch (made again only for another photo, layer or scale).
        const QString key = QStringLiteral("%1 %2 %3x%4 %5")
                                .arg(reinterpret_cast<quintptr>(docCtrlr->targetStackCtrlr()))
                                .arg(double(scale))
                                .arg(image.width())
                                .arg(image.height())
                                .arg(reinterpret_cast<quintptr>(proof))
                                .append(screen);
        if (key != mOriginalKey || mOriginal.isNull()) {
            VXCoreStackCreateImageParams originalParams(scale, kRenderID);
            originalParams.setImageType(QString::fromLatin1(kVXCoreStackImageOriginal));
            VXCoreImage* original = nullptr;
            if (docCtrlr->createImage(originalParams, &original) == kVXNoErr && original) {
                QImage shown = PCPixelCreator::displayImage(original->vxImage(), proof, screen);
                // The view draws both at the edited image's size.
                if (!shown.isNull() && shown.size() != image.size())
                    shown = shown.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                mOriginal = shown;
                mOriginalKey = key;
            }
            VXCoreRelease(original);
        }
        view->setOriginalImage(mOriginal);
        // The target filter's mask, for the mask display.
        view->setMaskImage(view->maskOverlay() ? maskImage(docCtrlr, made->vxImage(), scale) : QImage());
    }
    made->Release();
    mRenderedScale = scale;
    QImage navigator;
    if (showsToolBundles(docCtrlr)) {
        // Everything but the working bundles comes from the stack's caches.
        VXCoreImage* plain = nullptr;
        const VXResult err =
            docCtrlr->createImage(VXCoreStackCreateImageParams(scale, kNavigatorRenderID), &plain);
        if (!err && plain)
            navigator = PCPixelCreator::displayImage(plain->vxImage(), proof, screen);
        else if (err && err != kVXErrCancelled)
            VX_LOG_EVENT(err);
        VXCoreRelease(plain);
    }
    showImage(image, sizeRI, navigator);
    return kVXNoErr;
}

namespace {

// What the view shows of a document: its output (a photo of one layer on
// its own canvas as its crop leaves it), else its canvas.
VXRectF shownRect(PCStackDocCtrlr* docCtrlr) {
    VXRectF out = docCtrlr->outputRectAt100();
    if (out.width < 1 || out.height < 1) out = docCtrlr->canvasRectAt100();
    return out;
}

} // namespace

float PCView::renderScale(PCStackDocCtrlr* docCtrlr) const {
    if (!docCtrlr) return 0.0f;
    const VXRectF out = shownRect(docCtrlr);
    if (out.width < 1 || out.height < 1) return 0.0f;
    // The size the preview shows (fit, never above 100 %), at most about 16
    // million pixels.
    VXCoreViewController* view = mHost ? mHost->viewController() : nullptr;
    QWidget* widget = view ? view->view() : nullptr;
    double shown = 1.0;
    if (widget && widget->width() > 0 && widget->height() > 0) {
        const double fit = std::min(widget->width() / out.width, widget->height() / out.height);
        shown = view->magnification() > 0.0 ? view->magnification() : fit;
        shown *= std::max(1.0, double(widget->devicePixelRatioF()));
    }
    const double cap = std::sqrt(16.0e6 / (out.width * out.height));
    return float(std::min({1.0, shown, cap}));
}

namespace {

// The target layer's own mask where the layer lies in a render of `out`
// (the shown part of the document at 100 %) at `scale`: black where the
// layer has no pixels. Null without a target layer mask.
QImage layerMaskImage(PCStackDocCtrlr* docCtrlr, const VXRect& bounds, float scale) {
    VXCoreStackLayer* layer = docCtrlr ? docCtrlr->targetLayer() : nullptr;
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    if (!stack || !layer->layerMask() || scale <= 0.0f) return QImage();
    VXImageOwner shown;
    if (VXResult err = stack->createShownImage(layer->layerMask(), shown.out())) {
        VX_LOG_EVENT(err);
        return QImage();
    }
    const VXRect mb = VXImageGetBounds(shown.get());
    const bool deep = VXImageGetDepth(shown.get()) == 16;
    const size_t col = size_t(VXImageGetColBytes(shown.get()));
    // Canvas coordinates of the render's pixels; the mask lies at the
    // layer's origin when the document renders its canvas, else over the
    // layer's own render.
    const VXRectF out = shownRect(docCtrlr);
    const double ox = docCtrlr->rendersCanvas() ? out.x - layer->originX() : 0.0;
    const double oy = docCtrlr->rendersCanvas() ? out.y - layer->originY() : 0.0;
    const double sx = docCtrlr->rendersCanvas() ? 1.0 / scale : double(mb.width) / bounds.width;
    const double sy = docCtrlr->rendersCanvas() ? 1.0 / scale : double(mb.height) / bounds.height;
    QImage mask(bounds.width, bounds.height, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < bounds.height; ++y) {
        const int my = int(std::floor(oy + (y + 0.5) * sy));
        if (my < 0 || my >= mb.height) continue;
        const uint8_t* row = VXImageGetSamplePointer(shown.get(), mb.x, mb.y + my, 0);
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < bounds.width; ++x) {
            const int mx = int(std::floor(ox + (x + 0.5) * sx));
            if (mx < 0 || mx >= mb.width) continue;
            const uint8_t* at = row + size_t(mx) * col;
            line[x] = deep ? uchar(*reinterpret_cast<const uint16_t*>(at) >> 8) : *at;
        }
    }
    return mask;
}

} // namespace

bool PCView::showsLayerMask(PCStackDocCtrlr* docCtrlr) {
    VXCoreStackLayer* layer = docCtrlr ? docCtrlr->targetLayer() : nullptr;
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    return layer && layer->layerMask() && !(bundle && bundle->supportsMask());
}

QImage PCView::maskImage(PCStackDocCtrlr* docCtrlr, VXImageRef rendered, float scale) const {
    VXCoreStackCtrlr* stack = docCtrlr ? docCtrlr->targetStackCtrlr() : nullptr;
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!rendered) return QImage();
    const VXRect bounds = VXImageGetBounds(rendered);
    if (bounds.width < 1 || bounds.height < 1) return QImage();
    // A filter that takes a mask shows its own; else the target layer's
    // mask shows.
    if (showsLayerMask(docCtrlr)) return layerMaskImage(docCtrlr, bounds, scale);
    if (!bundle || !bundle->supportsMask()) return QImage();
    QImage mask(bounds.width, bounds.height, QImage::Format_Grayscale8);
    // Without a mask the filter works everywhere (a local adjustment nowhere).
    std::shared_ptr<const VXEffectsMaskSettings> shared = bundle->maskSettings();
    if (!shared) {
        mask.fill(255);
        return mask;
    }
    VXEffectsMaskSettings settings = *shared;
    settings.scale = scale;
    std::vector<float> coverage;
    if (VXResult err = VXEffectsRenderMaskCoverage(settings, rendered, bounds, &coverage)) {
        VX_LOG_EVENT(err);
        return QImage();
    }
    if (coverage.size() != size_t(bounds.width) * size_t(bounds.height)) return QImage();
    for (int y = 0; y < bounds.height; ++y) {
        uchar* line = mask.scanLine(y);
        const float* row = coverage.data() + size_t(y) * size_t(bounds.width);
        for (int x = 0; x < bounds.width; ++x)
            line[x] = uchar(std::lround(std::clamp(row[x], 0.0f, 1.0f) * 255.0f));
    }
    return mask;
}

void PCView::prepareLayerBundles(VXCoreStackDocCtrlr* doc) {
    if (!doc) return;
    for (int32_t i = 0; i < doc->layerCount(); ++i) {
        VXCoreStackLayer* layer = doc->layerAtIndex(i);
        VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
        if (!stack || layer->layerBundle()) continue;
        VXCoreStackBundle* target = stack->targetBundle();
        VXCoreStackBundleLayer* made = nullptr;
        if (VXResult err = VXCoreStackBundleLayer::make(stack, &made)) VX_LOG_EVENT(err);
        stack->setTargetBundle(target);
    }
}

void PCView::prepareStack(PCStackCtrlr* stack) {
    // The Effects tab adds filters to the effects group: it is there from
    // the start, so the picker names and adds its filters. The Develop tab
    // edits the colour-tone, lens-correction and transform bundles, which
    // every photo has (neutral until the user moves a control); they stay
    // in the group (fixed: no remove button).
    if (!stack) return;
    stack->makeEffectsGroup();
    const struct {
        const char* classID;
        int32_t index;
    } develop[] = {
        {PCModel::kBundleColorTone, 0},
        {PCModel::kBundleLensCorrection, 1},
        {PCModel::kBundleTransform, -1},
    };
    for (const auto& d : develop) {
        const QString classID = QString::fromLatin1(d.classID);
        VXCoreStackBundle* bundle = stack->findBundle(classID);
        if (!bundle) {
            // Made quietly and off (the photo renders as without it until
            // the user's first change in the tab switches it on): the
            // target stays what it was.
            VXCoreStackBundle* target = stack->targetBundle();
            if (VXResult err = stack->insertBundle(QString::fromLatin1(PCModel::kGroupDevelop), classID,
                                                   d.index, &bundle))
                VX_LOG_EVENT(err);
            if (bundle) bundle->setEnabled(false);
            stack->setTargetBundle(target);
        }
        if (bundle) bundle->setFlag(kVXCoreStackFlagFixed, true);
    }
}

namespace {

// The tabs' pane columns' scroll areas with their scroll values.
std::vector<std::pair<QPointer<QScrollArea>, int>> panesScrollValues(QWidget* container) {
    std::vector<std::pair<QPointer<QScrollArea>, int>> values;
    if (!container) return values;
    for (TessolPanes* panes : container->findChildren<TessolPanes*>())
        if (QScrollArea* area = panes->scrollArea(); area && area->widget() == panes)
            values.emplace_back(area, area->verticalScrollBar()->value());
    return values;
}

} // namespace

void PCView::rebuildPanes() {
    // The panes come back where the user had scrolled them (or the top):
    // neither the emptied column nor each pane put back scrolls them.
    const auto scrolled = panesScrollValues(mContainer.data());
    rebuildPanesNow();
    for (const auto& [area, value] : scrolled) {
        if (!area) continue;
        if (QWidget* content = area->widget(); content && content->layout()) content->layout()->activate();
        area->verticalScrollBar()->setValue(value);
    }
}

void PCView::rebuildPanesNow() {
    for (auto& [id, sub] : mSubViews) {
        // A group a preset brought is made anew by the sub-view itself.
        if (sub->isPopulated() && sub->groupIsPreset()) {
            if (VXResult err = sub->rebuild(false); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
            continue;
        }
        sub->clear();
        sub->reattach();
        auto* stack = mController ? dynamic_cast<PCStackCtrlr*>(mController->stackCtrlr()) : nullptr;
        VXCoreStackGroup* group = stack ? stack->groupWithClassID(sub->groupId()) : nullptr;
        const bool populates = sub->isEffects() || sub->populatesFromGroup();
        if (group && populates)
            for (int32_t i = 0; i < group->bundleCount(); ++i)
                if (VXCoreStackBundle* bundle = group->bundleAtIndex(i)) sub->insertPane(bundle, -1, true);
        sub->createOverallPane(true);
        // A sub-view that made its panes with its header shows them too.
        if ((group && populates) || sub->isPopulated()) sub->activate();
    }
    replaceSkyIfShown();
}

void PCView::panesInserted(const QList<QPair<QString, QString>>& bundles) {
    auto* stack = mController ? dynamic_cast<PCStackCtrlr*>(mController->stackCtrlr()) : nullptr;
    if (!stack) return;
    for (const auto& [groupID, uniqueID] : bundles) {
        VXCoreStackGroup* group = stack->groupWithClassID(groupID);
        VXCoreStackBundle* bundle = group ? group->nodeWithUniqueID(uniqueID) : nullptr;
        if (!bundle) continue; // gone again before its pane showed
        for (auto& [id, sub] : mSubViews)
            if (sub->handlesGroup(groupID)) {
                sub->didInsertPane(bundle);
                break;
            }
    }
}

void PCView::findFacesIfShown() {
    if (!mController || !mTabs || selectedTab() != tr("Visara")) return;
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDTovani));
    auto* portrait = it == mSubViews.end() ? nullptr : dynamic_cast<TXSubView*>(it->second);
    // Faces are looked for while the tab has no face pane yet.
    if (!portrait || !portrait->paneCtrlr() || portrait->paneCtrlr()->paneCount() > 0) return;
    if (!mController->stackCtrlr()) return;
    portrait->findFaces();
}

void PCView::replaceSkyIfShown(bool tabShown) {
    if (!mController || !mTabs) return;
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDReplaceSky));
    auto* sky = it == mSubViews.end() ? nullptr : dynamic_cast<RSSubView*>(it->second);
    if (!sky || selectedTab() != tr("Sky") || !sky->paneCtrlr()) return;
    // Once each time the tab is shown for a stack, whether or not it holds
    // a sky then: the panes rebuilt after the user's undo of the
    // replacement, or of a preset that brought a sky, leave the photo as
    // the undo left it; showing the tab again (the only way to a sky there)
    // replaces the sky again.
    const void* stack = mController->stackCtrlr();
    if (tabShown) mSkyStack = nullptr;
    if (!stack || stack == mSkyStack) return;
    mSkyStack = stack;
    if (sky->paneCtrlr()->paneCount() > 0) return;
    if (tabShown) {
        replaceSkyNow();
        return;
    }
    // Reached from a rebuild of the panes, which may run inside another
    // command's undo or redo: the replacement's step is pushed once that
    // is over, never into the middle of it.
    QTimer::singleShot(0, this, [this, stack] {
        if (mController && mController->stackCtrlr() == stack && selectedTab() == tr("Sky")) replaceSkyNow();
    });
}

void PCView::replaceSkyNow() {
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDReplaceSky));
    auto* sky = it == mSubViews.end() ? nullptr : dynamic_cast<RSSubView*>(it->second);
    if (!sky || !sky->paneCtrlr() || sky->paneCtrlr()->paneCount() > 0) return;
    if (sky->replaceSky(mController)) return;
    rebuildPanes();
    mController->docChanged(false);
}

void PCView::refreshPanes() {
    for (auto& [id, sub] : mSubViews)
        sub->refreshAllPanes();
    // The layer panes show their layers' bundles too.
    if (mLayers) mLayers->refreshPanes();
}

void PCView::showLayersPanel(bool on) {
    if (mLayers) mLayers->setVisible(on);
}

void PCView::setSoloPaneEnabled(bool on) {
    for (auto& [id, sub] : mSubViews)
        sub->setSoloPaneEnabled(on);
}

bool PCView::documentReady() const {
    auto* controller = dynamic_cast<PCController*>(mController);
    return controller && controller->docReady();
}

void PCView::rebuildLayers() {
    if (mLayers) mLayers->rebuild();
}

VXCoreStackPaneOverallSettings* PCView::effectsHeader() const {
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDChromix));
    return it == mSubViews.end() ? nullptr
                                 : dynamic_cast<VXCoreStackPaneOverallSettings*>(it->second->overallPane());
}

VXCoreStackPaneCtrlr* PCView::effectsPanes() const {
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDChromix));
    return it == mSubViews.end() ? nullptr : it->second->paneCtrlr();
}

void PCView::clear() {
    for (auto& [id, sub] : mSubViews)
        sub->clear();
    mShown = QImage();
    mOriginal = QImage();
    mOriginalKey.clear();
    mRenderedScale = 0.0f;
}

void PCView::connectPreviewControls() {
    disconnectPreviewControls();
    VXCoreViewController* view = mHost ? mHost->viewController() : nullptr;
    if (!view) return;
    mKeyPress = connect(view, &VXCoreViewController::keyPressEventSignal, this, [this](QKeyEvent* event) {
        if (event && clippingKey(event->key(), event->modifiers(), event->isAutoRepeat(), true))
            event->accept();
    });
    mKeyRelease = connect(view, &VXCoreViewController::keyReleaseEventSignal, this, [this](QKeyEvent* event) {
        if (event && clippingKey(event->key(), event->modifiers(), event->isAutoRepeat(), false))
            event->accept();
    });
    // Zooming in past the render's pixels: a sharper render once the zoom
    // is final (a wheel burst asks once, when the wheel rests).
    mZoomSettled = connect(view, &VXCoreViewController::zoomSettledSignal, this, [this] {
        if (mRenderedScale > 0.0f && !mShown.isNull()) emit needsSharperRender();
    });
    // The window title shows the magnification: a zoom or a fitted view
    // resized changes it.
    mViewChanged = connect(view, &VXCoreViewController::roiChangedRI, this, [this] {
        if (mHost) mHost->updateWindowTitle();
    });
}

void PCView::disconnectPreviewControls() {
    disconnect(mKeyPress);
    disconnect(mKeyRelease);
    disconnect(mZoomSettled);
    disconnect(mViewChanged);
    // A J still held when the module goes lets go of the clipping view.
    if (mHost && mClippingHeld) mHost->setClippingMaskVisible(false);
    mClippingHeld = false;
}

double PCView::zoomStopMagnification(uint32_t stop) {
    switch (stop) {
    case VXFourCharCode("z100"):
    case VXFourCharCode("zAct"):
        return 1.0;
    case VXFourCharCode("z50p"):
        return 0.5;
    case VXFourCharCode("z25p"):
        return 0.25;
    default:
        return 0.0;
    }
}

void PCView::setPreviewZoom(uint32_t stop) {
    VXCoreViewController* view = mHost ? mHost->viewController() : nullptr;
    if (!view) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    const double mag = zoomStopMagnification(stop);
    if (mag <= 0.0)
        view->zoomToFit(false);
    else
        view->setZoom(mag);
}

void PCView::toggleCompare() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    const VXPreviewDisplayMode mode = mHost->displayMode();
    mHost->setDisplayMode(mode == kVXPreviewDisplayModeSingle ? kVXPreviewDisplayModeSplitH
                                                              : kVXPreviewDisplayModeSingle,
                          true);
}

void PCView::togglePreview() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mHost->setPreviewEnabled(!mHost->isPreviewEnabled());
}

bool PCView::clippingKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool press) {
    if (key != Qt::Key_J || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier || autoRepeat) return false;
    if (!mHost) return false;
    mClippingHeld = press;
    mHost->setClippingMaskVisible(press);
    return true;
}

QWidget* PCView::personaPage(const QString& personaId) const {
    auto it = mSubViews.find(personaId);
    return it == mSubViews.end() ? nullptr : it->second->panes();
}

VXCoreStackPane* PCView::effectsPane(const QString& bundleClassID) const {
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDChromix));
    if (it == mSubViews.end()) return nullptr;
    VXCoreStackPaneCtrlr* panes = it->second->paneCtrlr();
    for (int32_t i = 0; i < panes->paneCount(); ++i)
        if (VXCoreStackPane* pane = panes->paneAtIndex(i); pane && pane->bundleClassID() == bundleClassID)
            return pane;
    return nullptr;
}

QStringList PCView::effectsPaneClasses() const {
    QStringList list;
    auto it = mSubViews.find(VXQtStringFromCF(kVXKMFPluginIDChromix));
    if (it == mSubViews.end()) return list;
    VXCoreStackPaneCtrlr* panes = it->second->paneCtrlr();
    for (int32_t i = 0; i < panes->paneCount(); ++i)
        if (VXCoreStackPane* pane = panes->paneAtIndex(i)) list << pane->bundleClassID();
    return list;
}
