/*
 * Connects the effects group of the stack to its panes. attach() registers a pane factory for each
 * bundle class in its table, and the pane controller can then build a pane from a class ID. The
 * header pane is made and later rebound from one description, bindInfo(), which reads the undo
 * stack and stack controller from mController at that moment. When a pane comes in,
 * didInsertPane() steers the filters browser through the edit controller, using the group ID set
 * in the constructor to find the style category.
 */
#include "cxsubview.h"

#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vxcorestackpaneantique.h"
#include "vxcorestackpanebleachbypass.h"
#include "vxcorestackpaneblur.h"
#include "vxcorestackpaneborders.h"
#include "vxcorestackpanechannelmixer.h"
#include "vxcorestackpanecoloradjustment.h"
#include "vxcorestackpanecolorbalance.h"
#include "vxcorestackpanecolorenhancer.h"
#include "vxcorestackpanecolortable.h"
#include "vxcorestackpanecrossprocess.h"
#include "vxcorestackpanecurves.h"
#include "vxcorestackpanedynamiccontrast.h"
#include "vxcorestackpaneeffectsblackandwhite.h"
#include "vxcorestackpaneempty.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpaneglow.h"
#include "vxcorestackpanegrunge.h"
#include "vxcorestackpanehdrlook.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanelensflare.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpanephotofilter.h"
#include "vxcorestackpanereplacecolor.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanesplittone.h"
#include "vxcorestackpanesunflare.h"
#include "vxcorestackpanesunshine.h"
#include "vxcorestackpanetextures.h"
#include "vxcorestackpanetoneenhancer.h"
#include "vxcorestackpanevignette.h"
#include "vxcorestackpanevintage.h"
#include "vxcorestackpaneweather.h"
#include "pccontroller.h"
#include "vx/core/VXLog.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpaneoverallsettings.h"
#include "vxmodulectrlr.h"

namespace {

// Wraps the creation of one pane class. Each call of the factory makes a new pane, and the cast to
// the base pointer gives all the factories one signature. The lambda captures nothing, so it does
// not depend on the locals of attach() once that has returned.
template <class Pane> VXCoreStackPaneInfo::Factory effectPaneFactory() {
    return [] { return static_cast<VXCoreStackPane*>(new Pane()); };
}

} // namespace

CXSubView::CXSubView() {
    mTabIndex = 1;
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDChromix);
    // This ID is half of the key didInsertPane() uses to look up a pane's traits; the bundle's
    // class ID is the other half.
    mGroupId = QString::fromLatin1(PCModel::kGroupEffects);
}

VXResult CXSubView::attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) {
    // A non-zero result of the base attach ends the call before any pane is registered. The loop
    // below uses mPaneCtrlr without a null test, so it counts on the base class having set it
    // here.
    if (VXResult err = PCSubView::attach(header, panes, controller)) return err;
    // The effect panes this build has (registered again after the
    // pane controller let go of them). A registration made before the
    // stack had its group takes the filter's name now.
    auto* stack = controller ? dynamic_cast<PCStackCtrlr*>(controller->stackCtrlr()) : nullptr;
    // Each row pairs a bundle class ID with the pane that edits it. A new effect needs a row here
    // for this function to register its pane.
    const std::pair<const char*, VXCoreStackPaneInfo::Factory> classes[] = {
        {PCModel::kBundleFilmGrain, effectPaneFactory<VXCoreStackPaneFilmGrain>()},
        {PCModel::kBundleSharpening, effectPaneFactory<VXCoreStackPaneSharpening>()},
        {PCModel::kBundleHDRLook, effectPaneFactory<VXCoreStackPaneHDRLook>()},
        {PCModel::kBundleChannelMixer, effectPaneFactory<VXCoreStackPaneChannelMixer>()},
        {PCModel::kBundleColorBalance, effectPaneFactory<VXCoreStackPaneColorBalance>()},
        {PCModel::kBundleBleachBypass, effectPaneFactory<VXCoreStackPaneBleachBypass>()},
        {PCModel::kBundleAntique, effectPaneFactory<VXCoreStackPaneAntique>()},
        {PCModel::kBundleBlur, effectPaneFactory<VXCoreStackPaneBlur>()},
        {PCModel::kBundleGlow, effectPaneFactory<VXCoreStackPaneGlow>()},
        {PCModel::kBundleGrunge, effectPaneFactory<VXCoreStackPaneGrunge>()},
        {PCModel::kBundleDynamicContrast, effectPaneFactory<VXCoreStackPaneDynamicContrast>()},
        {PCModel::kBundleColorAdjustment, effectPaneFactory<VXCoreStackPaneColorAdjustment>()},
        {PCModel::kBundleColorEnhancer, effectPaneFactory<VXCoreStackPaneColorEnhancer>()},
        {PCModel::kBundlePhotoFilter, effectPaneFactory<VXCoreStackPanePhotoFilter>()},
        {PCModel::kBundleTextures, effectPaneFactory<VXCoreStackPaneTextures>()},
        {PCModel::kBundleSkinRetouching, effectPaneFactory<VXCoreStackPaneSkinRetouching>()},
        {PCModel::kBundleCrossProcess, effectPaneFactory<VXCoreStackPaneCrossProcess>()},
        {PCModel::kBundleCurves, effectPaneFactory<VXCoreStackPaneCurves>()},
        {PCModel::kBundleColorTable, effectPaneFactory<VXCoreStackPaneColorTable>()},
        {PCModel::kBundleBorders, effectPaneFactory<VXCoreStackPaneBorders>()},
        {PCModel::kBundleEffectsBlackAndWhite, effectPaneFactory<VXCoreStackPaneEffectsBlackAndWhite>()},
        {PCModel::kBundleEmpty, effectPaneFactory<VXCoreStackPaneEmpty>()},
        // The creative effects whose own panes are still to come get
        // the plain pane (on/off, masking, blending).
        {PCModel::kBundleVignette, effectPaneFactory<VXCoreStackPaneVignette>()},
        {PCModel::kBundleSplitTone, effectPaneFactory<VXCoreStackPaneSplitTone>()},
        {PCModel::kBundleVintage, effectPaneFactory<VXCoreStackPaneVintage>()},
        {PCModel::kBundleNoiseReduction, effectPaneFactory<VXCoreStackPaneNoiseReduction>()},
        {PCModel::kBundleLensBlur, effectPaneFactory<VXCoreStackPaneLensBlur>()},
        {PCModel::kBundleReplaceColor, effectPaneFactory<VXCoreStackPaneReplaceColor>()},
        {PCModel::kBundleLensFlare, effectPaneFactory<VXCoreStackPaneLensFlare>()},
        {PCModel::kBundleSunshine, effectPaneFactory<VXCoreStackPaneSunshine>()},
        {PCModel::kBundleWeather, effectPaneFactory<VXCoreStackPaneWeather>()},
        {PCModel::kBundleSunFlare, effectPaneFactory<VXCoreStackPaneSunFlare>()},
        {PCModel::kBundleToneEnhancer, effectPaneFactory<VXCoreStackPaneToneEnhancer>()},
    };
    for (const auto& [id, factory] : classes) {
        const QString classID = QString::fromLatin1(id);
        VXCoreStackPaneInfo* info = mPaneCtrlr->registerPane(classID, factory, true, false);
        VXCoreStackGroup* group = stack ? stack->effectsGroup() : nullptr;
        // A name that is already set is kept. Without a PCStackCtrlr, an effects group or a
        // matching bundle info the name stays empty, but the pane is registered all the same and a
        // later attach() can fill the name in.
        if (info && info->name.isEmpty() && group)
            if (const VXCoreStackBundleInfo* bundleInfo = stack->bundleInfoWithClassID(group, classID))
                info->name = bundleInfo->displayName;
        // The placeholder filter is never offered in the filter picker.
        if (info && classID == QLatin1String(PCModel::kBundleEmpty)) info->listed = false;
    }
    return kVXNoErr;
}

// "Add Filter" with the filter picker, the filters button shown, save
// preset; the opacity, blending and masking controls act on the
// overall-settings bundle.
TessolPaneControlsWidget* CXSubView::makeOverallSettingsPane(VXCoreStackPaneCtrlr* panes) {
    auto* pane = new VXCoreStackPaneOverallSettings();
    pane->bind(bindInfo(panes));
    return pane;
}

// Acts only if mOverallPane is the type makeOverallSettingsPane() creates; otherwise it does
// nothing. The description is built afresh, so the header receives the controller's present stack
// and undo stack, not the pointers from its first binding.
void CXSubView::rebindOverallSettingsPane(VXCoreStackPaneCtrlr* panes) {
    if (auto* pane = dynamic_cast<VXCoreStackPaneOverallSettings*>(mOverallPane))
        pane->rebindHeader(bindInfo(panes));
}

// Shared by the first binding and the rebinding, so a flag changed here reaches both. The undo
// stack and stack controller are null while there is no module controller.
VXCoreStackPaneOverallSettingsBindInfo CXSubView::bindInfo(VXCoreStackPaneCtrlr* panes) const {
    VXCoreStackPaneOverallSettingsBindInfo info;
    info.usesFilterPicker = true;
    info.showsSavePreset = true;
    info.showsMasking = true;
    info.bindsOwnBundle = true;
    info.showsFiltersButton = true;
    info.moduleCtrlr = mController;
    info.paneCtrlr = panes;
    info.undoStack = mController ? mController->undoStack() : nullptr;
    info.stackCtrlr = mController ? mController->stackCtrlr() : nullptr;
    return info;
}

// Needs the controller to be a PCController: any other type, or null, is logged and ends the call.
// A null bundle is ignored without a log entry.
void CXSubView::didInsertPane(VXCoreStackBundle* bundle) {
    auto* edit = dynamic_cast<PCController*>(mController);
    if (!edit) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    if (!bundle) return;
    // Tested before the stack controller is looked at, so the browser goes back to its start even
    // when there is no stack.
    if (bundle->classID() == QLatin1String(PCModel::kBundleEmpty)) {
        edit->resetFiltersBrowser();
        return;
    }
    // mController cannot be null here, because the cast at the top succeeded.
    if (!mController->stackCtrlr()) return;
    edit->showFilterCategory(VXCoreStackPaneBundleTraitsFor(mGroupId, bundle->classID()).categoryName);
}
