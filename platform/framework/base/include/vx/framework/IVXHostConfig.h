/*
 * Declares a purely abstract set of questions about the running product, almost all of them
 * answered with a plain yes or no. Callers hold only this interface, so the framework can choose
 * menus, tools and panes without depending on the class that answers. Nothing is stored or derived
 * here: each answer comes from the implementation, including those that combine others.
 */
#pragma once
// The host configuration as the framework sees it: which product this build
// is and which features belong to it. The application implements it
// (SXHostConfig) and hands it to the framework, which asks the predicates
// itself. The order of the operations is part of the contract.

#include <QString>

#include "vx/corefoundation/CFBase.h"

// Compiled callers reach an operation by its position in the virtual table, which usually follows
// the declaration order. If a predicate were inserted before hasDevelop, a caller built with the
// old header would get the new predicate's answer when it asks for hasDevelop, with no compile
// error. No operation has a default body, so a class that leaves one out stays abstract.
class IVXHostConfig {
public:
    // Allows deletion through the interface, and takes its own place ahead of the operations.
    virtual ~IVXHostConfig() = default;
    // The caller must not release the string, and must retain it to keep it beyond the
    // configuration's lifetime.
    virtual CFStringRef productName() const = 0; // not retained
    virtual QString displayName() const = 0;
    // The interface does not make the product predicates exclude one another; that is up to the
    // implementation.
    virtual bool isSuiteProduct() const = 0;
    virtual bool isResizeProduct() const = 0;
    virtual bool isEffectsProduct() const = 0;
    virtual bool isHDRProduct() const = 0;
    virtual bool isPortraitProduct() const = 0;
    virtual bool isNoiseProduct() const = 0;
    // Has its own slot and is not computed from isSuiteProduct and isResizeProduct, so an override
    // of those does not change this answer.
    virtual bool isSuiteOrResize() const = 0;
    virtual bool hasDevelop() const = 0;
    virtual bool hasLocalAdjustments() const = 0;
    virtual bool hasPortrait() const = 0;
    virtual bool hasEffects() const = 0;
    virtual bool hasResizeModule() const = 0;
    virtual bool supportsLayers() const = 0;
    // Also answered separately, and declared among the features; moving it next to isSuiteOrResize
    // would shift the slots between them.
    virtual bool isSuiteOrNoise() const = 0;
    virtual bool hasSkyReplacement() const = 0;
    virtual bool supportsCloudSync() const = 0;
    virtual bool canAddLayerFromFile() const = 0;
    virtual bool canMergeLayers() const = 0;
    virtual bool canAlignLayers() const = 0;
    virtual bool canAddColorFillLayer() const = 0;
    virtual bool hasLayerMenu() const = 0;
    virtual bool hasMaskMenu() const = 0;
    virtual bool hasPresetBrowser() const = 0;
    virtual bool hasCropTool() const = 0;
    virtual bool hasTransformTool() const = 0;
    virtual bool hasTextTool() const = 0;
    virtual bool hasLocalAdjustmentTool() const = 0;
    virtual bool hasFacesTool() const = 0;
    virtual bool hasMaskTools() const = 0;
    virtual bool hasRefineTool() const = 0;
    virtual bool hasRetouchTools() const = 0;
    virtual bool hasHealTool() const = 0;
    virtual bool hasDevelopSliderShortcuts() const = 0;
    virtual bool supportsPrint() const = 0;
    virtual bool supportsSharing() const = 0;
    virtual bool hasLeftPane() const = 0;
    virtual bool hasAutoAdvance() const = 0;
    virtual bool hasDualMode() const = 0;
    virtual bool supportsNewCanvas() const = 0;
    virtual bool supportsDeviceImport() const = 0;
    virtual bool hasSortelle() const = 0;
    virtual bool supportsTetheredShooting() const = 0;
    virtual bool supportsPanorama() const = 0;
    virtual bool supportsHDRMerge() const = 0;
    virtual bool supportsFocusStack() const = 0;
    virtual bool supportsTimelapse() const = 0;
    virtual bool supportsEditSinglePhoto() const = 0;
    virtual bool supportsSoftProofing() const = 0;
    // The numbers of these checks follow the declaration order but are not slot offsets, since
    // named predicates stand between them: 02 comes four places after 01.
    virtual bool frameworkCheck01() const = 0;
    virtual bool showsResetText() const = 0;
    virtual bool showsResetPortrait() const = 0;
    virtual bool showsResetDevelop() const = 0;
    virtual bool frameworkCheck02() const = 0;
    virtual bool showsResetRetouching() const = 0;
    virtual bool showsResetLocalAdjustments() const = 0;
    virtual bool showsResetSky() const = 0;
    virtual bool frameworkCheck03() const = 0;
    virtual bool frameworkCheck04() const = 0;
    virtual bool frameworkCheck05() const = 0;
    virtual bool frameworkCheck06() const = 0;
    virtual bool supportsExportWithPreset() const = 0;
    virtual bool frameworkCheck07() const = 0;
    virtual bool frameworkCheck08() const = 0;
    virtual bool frameworkCheck09() const = 0;
    virtual bool frameworkCheck10() const = 0;
    virtual bool frameworkCheck11() const = 0;
    virtual bool frameworkCheck12() const = 0;
    virtual bool frameworkCheck13() const = 0;
    virtual bool frameworkCheck14() const = 0;
    virtual bool frameworkCheck15() const = 0;
    virtual bool frameworkCheck16() const = 0;
    virtual bool frameworkCheck17() const = 0;
    virtual bool frameworkCheck18() const = 0;
    virtual bool frameworkCheck19() const = 0;
    virtual bool frameworkCheck20() const = 0;
    virtual bool frameworkCheck21() const = 0;
    virtual bool frameworkCheck22() const = 0;
    virtual bool frameworkCheck23() const = 0;
    virtual bool frameworkCheck24() const = 0;
    virtual bool frameworkCheck25() const = 0;
    virtual bool frameworkCheck26() const = 0;
    virtual bool frameworkCheck27() const = 0;
    virtual bool frameworkCheck28() const = 0;
    virtual bool frameworkCheck29() const = 0;
    virtual bool frameworkCheck30() const = 0;
    virtual bool frameworkCheck31() const = 0;
    virtual bool frameworkCheck32() const = 0;
    virtual bool frameworkCheck33() const = 0;
    virtual bool frameworkCheck34() const = 0;
    virtual bool frameworkCheck35() const = 0;
    virtual bool frameworkCheck36() const = 0;
    virtual bool frameworkCheck37() const = 0;
    virtual bool frameworkCheck38() const = 0;
    // The only operation with an argument. It stands between checks 38 and 39, so it cannot be
    // moved to the end without shifting the last one.
    virtual bool isIdentifierSupported(const char* identifier) const = 0;
    virtual bool frameworkCheck39() const = 0;
};
