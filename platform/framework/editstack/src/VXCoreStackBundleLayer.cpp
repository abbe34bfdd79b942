/*
 * Holds a layer's blending options and mask as settings that others query; its own image step
 * hands the input on unchanged. The queries treat a disabled bundle as one that limits and masks
 * nothing. The static functions find the bundle in a stack's layer group, or create the group and
 * the bundle when they are absent.
 */
#include "vx/framework/VXCoreStackBundleLayer.h"

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

VXCoreStackBundleLayer::VXCoreStackBundleLayer() {
    setClassID(QString::fromLatin1(PCModel::kBundleLayer));
    setDisplayName(QStringLiteral("Layer"));
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass), -1);
}

VXCoreStackItem* VXCoreStackBundleLayer::blendingOptionsStackItem() const {
    return stackItemWithClassID(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass));
}

// The settings are read by making a filter from the item, which the owner releases on return. A
// missing or disabled item, a disabled bundle or a failed creation all give default limits, so a
// caller cannot tell them apart; only the failure is logged.
VXEffectsBlendLimits VXCoreStackBundleLayer::blendLimits() const {
    VXCoreStackItem* item = blendingOptionsStackItem();
    if (!item || !item->enabled() || !enabled()) return {};
    VXCoreFilter* made = nullptr;
    if (VXResult err = item->createFilter(&made)) {
        VX_LOG_EVENT(err);
        return {};
    }
    VXCoreFilterOwner filter(made);
    auto* options = dynamic_cast<VXCoreFilterBlendingOptions*>(filter.get());
    return options ? options->blendLimits() : VXEffectsBlendLimits{};
}

bool VXCoreStackBundleLayer::limitsAnything() const {
    const VXEffectsBlendLimits k = blendLimits();
    // One setting is enough: an applyType of 0 with protectSkin at 20 still limits.
    return k.applyType != 0 || k.protectHighlights > 0 || k.protectShadows > 0 || k.protectSkin > 0;
}

bool VXCoreStackBundleLayer::masksAnything() const {
    if (!enabled()) return false;
    const std::shared_ptr<const VXEffectsMaskSettings> mask = maskSettings();
    return mask && !VXEffectsMaskCoversAll(*mask);
}

VXResult VXCoreStackBundleLayer::layerCoverage(VXCoreImage* layerImage, float scale,
                                               std::vector<float>* coverage) {
    if (!coverage) return VX_LOG_EVENT(kVXErrInternal);
    coverage->clear();
    // Success with an empty vector means that there is nothing to mask, so callers must test for
    // empty before indexing.
    if (!layerImage || !masksAnything()) return kVXNoErr;
    // Zero, negative and NaN scales all become 1.
    mRenderScale = scale > 0 ? scale : 1.0f;
    return maskCoverage(layerImage, coverage);
}

VXResult VXCoreStackBundleLayer::createFiltersImage(const VXCoreStackCreateImageParams&, VXCoreImage* input,
                                                    VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = VXCoreRetain(input);
    return kVXNoErr;
}

// Returns the first layer bundle of the group, borrowed from it, or null without a stack, group or
// match.
VXCoreStackBundleLayer* VXCoreStackBundleLayer::of(const VXCoreStackCtrlr* stack) {
    VXCoreStackGroup* group =
        stack ? stack->groupWithClassID(QString::fromLatin1(PCModel::kGroupLayer)) : nullptr;
    if (!group) return nullptr;
    for (int32_t i = 0; i < group->bundleCount(); ++i)
        if (auto* bundle = dynamic_cast<VXCoreStackBundleLayer*>(group->bundleAtIndex(i))) return bundle;
    return nullptr;
}

// Can be called repeatedly, as an existing bundle is returned and no second one is made. The
// output is null on each error after the first check, including a null stack, which fails at the
// cast below.
VXResult VXCoreStackBundleLayer::make(VXCoreStackCtrlr* stack, VXCoreStackBundleLayer** outBundle) {
    if (!outBundle) return VX_LOG_EVENT(kVXErrInternal);
    *outBundle = of(stack);
    if (*outBundle) return kVXNoErr;
    auto* edit = dynamic_cast<PCStackCtrlr*>(stack);
    if (!edit) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = edit->makeLayerGroup(&group)) return err;
    const VXCoreStackBundleInfo* info =
        edit->bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleLayer));
    if (!info) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = edit->createBundleInstance(info, made)) return err;
    // Holds the new bundle's first reference, so the error returns below release it. After the
    // insertion the group keeps the bundle alive, and the pointer handed out is borrowed.
    VXCoreStackBundleOwner bundle(made);
    auto* layer = dynamic_cast<VXCoreStackBundleLayer*>(made);
    if (!layer) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = group->insertNodeAtIndex(layer, -1)) return err;
    *outBundle = layer;
    return kVXNoErr;
}

VXCoreStackBundleLayer* VXCoreStackLayer::layerBundle() const {
    return VXCoreStackBundleLayer::of(mImageStackCtrlr);
}
