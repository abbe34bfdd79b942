#pragma once
// The signal hub of the edit-stack tools. Parts of a module that must talk
// without knowing one another (the module controller and its shortcuts, the
// view and its sub-views, the tool palette, the panes, the module plug-in)
// raise a signal here or listen to one. It keeps no state.
//
// Each module controller that offers the edit-stack tools makes one hub and
// keeps it; whoever needs it asks the current module controller. Signals
// that no part of this program raises or hears yet are declared all the
// same, so that connections by name resolve when those parts come.
//
// brushSizeChanged and brushOpacityChanged exist with and without an int:
// connections must name the argument list.
//
// GUI thread only; every connection is direct.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>

#include "SXEmitter.h"
#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vxcorestackpaneemitter.h"

class QShortcut;

// Colour values the tools hand to the panes (points are VXPointF).
using VXColor = QColor;

// The signals the panes hear (droppers, the end of a one-shot session) are
// VXCoreStackPaneEmitter's, so the panes connect by member pointers.
class PCEmitter : public VXCoreStackPaneEmitter, public CBaseCore {
    Q_OBJECT
public:
    PCEmitter();

protected:
    // Drops every connection from the hub first, so nothing is delivered
    // while the hub and its listeners go.
    ~PCEmitter() override;

signals:
    void validateEditMenu();
    void imageStructureChanged();
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);
    void keystoneApply(VXPointF topLeft, VXPointF topRight, VXPointF bottomLeft, VXPointF bottomRight);
    void levelAngleChanged(float& angle);
    void movePositionChanging(float dx, float dy);
    void movePositionChanged(float dx, float dy);
    void faceFeaturesAdded();
    void faceAdded(VXRectF face);
    void enablePanes(bool enabled);
    void startUpdateBrowserThumbnailTimer();
    void selectAdjustmentTool();
    void selectAdjustmentBrushTool();
    void selectChiselBrushTool();
    void selectMaskBrushTool();
    void enableMaskBrushTool(bool enabled);
    void selectAdjustableGradientTool();
    void selectPanAndZoomTool();
    void selectCropTool();
    void selectPortraitTool();
    void selectRefineTool();
    void selectTextTool();
    void selectBlemishTool();
    void selectEraseTool();
    void selectCloneStampTool();
    void selectHealingBrushTool();
    void enableMaskBugTool(bool enabled);
    void enableLineMaskTool(bool enabled);
    void enableQuickMaskTool(bool enabled);
    void enableChiselBrushTool(bool enabled);
    void enableRefineBrushTool(bool enabled);
    void enableBlurBrushTool(bool enabled);
    void presetFolderChanged(QString first, QString second);
    void favoritesChanged();
    void brushModeChanged();
    void brushOpacityChanged();
    void brushSizeChanged();
    void brushSizeChanged(int size);
    void brushFeatherChanged(int feather);
    void brushOpacityChanged(int opacity);
    void brushThresholdChanged(int threshold);
    void brushBrightnessChanged(int brightness);
    void brushSizeLarger();
    void brushSizeSmaller();
    void brushFeatherSofter();
    void brushFeatherHarder();
    void brushOpacity10();
    void brushOpacity20();
    void brushOpacity30();
    void brushOpacity40();
    void brushOpacity50();
    void brushOpacity60();
    void brushOpacity70();
    void brushOpacity80();
    void brushOpacity90();
    void brushOpacity100();
    void brushOpacityHarder();
    void brushOpacitySofter();
    void brushAngleIncrement();
    void brushAngleDecrement();
    void toggleBrushMode();
    void toggleMaskView();
    void redEyeThresholdChanged(int threshold);
    void redEyeBrightnessChanged(int brightness);
    void zoomStopChanged(VXPreviewZoomStop stop);
    void maskModeAltered(VXPreviewContentMode mode);
    void showHideMaskSignal(bool show);
    void resetAllMasks();
    void showToolbarCommitWidget();
    void hideToolbarCommitWidget();
    void toolbarWidgetCommit();
    void toolbarWidgetCancel();
    void activateDevelopSliderExposure(QShortcut* shortcut);
    void activateDevelopSliderContrast(QShortcut* shortcut);
    void activateDevelopSliderHighlights(QShortcut* shortcut);
    void activateDevelopSliderMidtones(QShortcut* shortcut);
    void activateDevelopSliderShadows(QShortcut* shortcut);
    void activateDevelopSliderWhites(QShortcut* shortcut);
    void activateDevelopSliderBlacks(QShortcut* shortcut);
    void activateDevelopSliderTemperature(QShortcut* shortcut);
    void activateDevelopSliderTint(QShortcut* shortcut);
    void activateDevelopSliderSaturation(QShortcut* shortcut);
    void activateDevelopSliderVibrance(QShortcut* shortcut);
};
using PCEmitterOwner = VXHandle<PCEmitter*, VXCoreRelease<PCEmitter>>;
