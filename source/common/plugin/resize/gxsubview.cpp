#include "gxsubview.h"

#include "GXStackCtrlr.h"
#include "gxpanealgorithm.h"
#include "gxpanecontroller.h"
#include "gxpanedocumentsize.h"
#include "gxpanefilmgrain.h"
#include "gxpanegallerywrap.h"
#include "gxpanepixeldimensions.h"
#include "gxpanesharpening.h"
#include "gxpanetiling.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanectrlr.h"
#include "vxmodulectrlr.h"

namespace {

VXResult subviewLogged(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

template <class Pane> VXCoreStackPaneInfo::Factory factoryOf() {
    return [] { return static_cast<VXCoreStackPane*>(new Pane()); };
}

// The resize panes in the order they are registered.
struct PaneRow {
    const char* classID;
    VXCoreStackPaneInfo::Factory factory;
};

std::vector<PaneRow> resizePanes() {
    return {
        {PCModel::kBundlePixelDimensions, factoryOf<GXPanePixelDimensions>()},
        {PCModel::kBundleDocumentSize, factoryOf<GXPaneDocumentSize>()},
        {PCModel::kBundleAlgorithm, factoryOf<GXPaneAlgorithm>()},
        {PCModel::kBundleSharpening, factoryOf<GXPaneSharpening>()},
        {PCModel::kBundleFilmGrain, factoryOf<GXPaneFilmGrain>()},
        {PCModel::kBundleTiling, factoryOf<GXPaneTiling>()},
        {PCModel::kBundleGalleryWrap, factoryOf<GXPaneGalleryWrap>()},
    };
}

} // namespace

GXSubView::GXSubView() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDGrowix);
    mTabIndex = kSubViewID;
    mGroupId = QString::fromLatin1(PCModel::kGroupResize);
}

VXResult GXSubView::attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) {
    if (VXResult err = PCSubView::attach(headerPanes, panes, controller)) return subviewLogged(err);
    if (panes) panes->setPanesMoveable(false);
    // The seven bundles always exist, one of each: their panes stand in a
    // fixed order and none is offered for adding.
    mPaneCtrlr->ordered = true;
    for (PaneRow& row : resizePanes()) {
        VXCoreStackPaneInfo* info =
            mPaneCtrlr->registerPane(QString::fromLatin1(row.classID), std::move(row.factory), false, false);
        if (info) info->listed = false;
    }
    return kVXNoErr;
}

VXCoreStackPaneInfo* GXSubView::paneInfoForClassID(const QString& classID) const {
    return mPaneCtrlr->paneInfoForClassID(classID);
}

VXCoreStackPane* GXSubView::keptPaneFor(const QString& classID) const {
    for (int32_t i = 0; i < mPaneCtrlr->paneCount(); ++i) {
        VXCoreStackPane* pane = mPaneCtrlr->paneAtIndex(i);
        if (pane && !pane->bundle() && pane->bundleClassID() == classID) return pane;
    }
    return nullptr;
}

VXResult GXSubView::createOverallPane(bool insertNow) {
    if (VXResult err = PCSubView::createOverallPane(insertNow)) return subviewLogged(err);
    if (mPopulated) return kVXNoErr;
    if (!dynamic_cast<GXPaneController*>(mController)) return VX_LOG_EVENT(kVXErrNoWorker);
    auto* stack = dynamic_cast<GXStackCtrlr*>(mController->stackCtrlr());
    VXCoreStackGroup* group = stack ? stack->resizeGroup() : nullptr;
    if (!group) return VX_LOG_EVENT(kVXErrNullObject);
    for (int32_t i = 0; i < group->bundleCount(); ++i) {
        VXCoreStackBundle* bundle = group->bundleAtIndex(i);
        // The crop bundle has no pane: the crop tool edits it. A bundle
        // whose class has no description is left without one likewise,
        // since the pane framework makes panes only from descriptions.
        if (!bundle || !paneInfoForClassID(bundle->classID())) continue;
        // A rebuild finds the panes still bound: one pane per bundle.
        int32_t position = 0;
        if (mPaneCtrlr->findPaneForNode(bundle, &position)) continue;
        // The pane controller keeps the panes of fixed bundles across a
        // clear, unbound: such a pane is bound again instead of made twice.
        if (VXCoreStackPane* kept = keptPaneFor(bundle->classID())) {
            if (VXResult err = mPaneCtrlr->rebindPane(kept, bundle)) return subviewLogged(err);
            continue;
        }
        if (VXResult err = mPaneCtrlr->createPaneForBundle(bundle, -1, insertNow)) return subviewLogged(err);
    }
    updateHeaderButtons();
    mPopulated = true;
    return kVXNoErr;
}

VXResult GXSubView::clear() {
    return PCSubView::clear();
}

VXResult GXSubView::rebuild(bool recreate) {
    return PCSubView::rebuild(recreate);
}
