/*
 * Connects a pane's colour button, paint switch, mode box and dropper to one painter object, which
 * does the work behind nearly every slot here. startPaint() creates that painter and has to run
 * before a rebind, a refresh or a paint slot, because they use it without a null check. Control
 * signals flow from widget to slot to painter; the painter's callback leads back into
 * updateFromBundle().
 */
#include "vxcorestackpanelocal.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLatin1String>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

VXCoreStackPaneLocal::VXCoreStackPaneLocal(QWidget* parent) : VXCoreStackPane(parent) {}

VXCoreStackPaneLocal::~VXCoreStackPaneLocal() {
    // The form's widgets outlive the pane's own part (they are its
    // children): they call into it no more.
    for (QObject* w :
         {static_cast<QObject*>(mPaintWidgets.colorButton), static_cast<QObject*>(mPaintWidgets.paintSwitch),
          static_cast<QObject*>(mPaintWidgets.mode), static_cast<QObject*>(mPaintWidgets.dropper)})
        if (w) disconnect(w, nullptr, this, nullptr);
    // Released here, while the pane's other members still exist, because the painter holds a
    // pointer to the pane and a callback into it.
    mPaint.reset();
}

void VXCoreStackPaneLocal::startPaint(const VXLocalAdjustmentPaint::Widgets& widgets) {
    mPaintWidgets = widgets;
    // Created before the connections below, so no slot can run without a painter. The callback
    // makes a virtual call, so a derived pane's own refresh runs.
    mPaint = std::make_unique<VXLocalAdjustmentPaint>(this, widgets, [this] { updateFromBundle(); });
    connect(widgets.colorButton, &TessolColorPickerButton::colorChanging, this,
            &VXCoreStackPaneLocal::applyPaintColorLive);
    connect(widgets.colorButton, &TessolColorPickerButton::colorChanged, this,
            &VXCoreStackPaneLocal::commitPaintColor);
    connect(widgets.paintSwitch, &QCheckBox::stateChanged, this,
            &VXCoreStackPaneLocal::onPaintColorCheckBoxStateChanged);
    // The overload is named because currentIndexChanged can also carry a string in Qt 5.
    connect(widgets.mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneLocal::onPaintModeComboBoxChanged);
    connect(widgets.dropper, &QAbstractButton::clicked, this,
            &VXCoreStackPaneLocal::onPaintColorDropperClicked);
    // No signal has fired yet, so the initial enabled state is set by hand.
    mPaint->updateEnabled();
}

// Stricter than rebind(): the class ID must match as well as the cast. With no bundle, or one of
// another class, the painter gets null.
void VXCoreStackPaneLocal::takePaintBundle(const char* bundleClass) {
    VXCoreStackBundle* b = bundle();
    mPaint->setBundle(b && b->classID() == QLatin1String(bundleClass)
                          ? dynamic_cast<VXCoreStackBundleLocalAdjustment*>(b)
                          : nullptr);
}

VXCoreStackBundleLocalAdjustment* VXCoreStackPaneLocal::paintBundle() const {
    return mPaint->bundle();
}

VXResult VXCoreStackPaneLocal::rebind(const VXCoreStackPaneBindInfo& info) {
    // A dropper session on the bundle being replaced ends with it.
    onPaintColorDropperClear();
    // Without a bundle too: the new stack and module controllers are taken.
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (info.bundle) {
        // Set before the refresh, which shows the colour of the painter's bundle.
        mPaint->setBundle(dynamic_cast<VXCoreStackBundleLocalAdjustment*>(info.bundle));
        if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

VXResult VXCoreStackPaneLocal::updateFromBundle() {
    // A failure here does not stop the paint controls from being refreshed; it is returned
    // afterwards.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mPaint->showBundleColor();
    mPaint->updateEnabled();
    return result;
}

void VXCoreStackPaneLocal::applyPaintColorLive(const QColor& color) {
    mPaint->applyLive(color);
}
void VXCoreStackPaneLocal::commitPaintColor(const QColor& color) {
    mPaint->commit(color);
}
void VXCoreStackPaneLocal::showPaintColor(const QColor& color) {
    mPaint->showColor(color);
}
void VXCoreStackPaneLocal::updatePaintControlsEnabled() {
    mPaint->updateEnabled();
}
// The new state is ignored, since the painter works out for itself what to enable.
void VXCoreStackPaneLocal::onPaintColorCheckBoxStateChanged(int) {
    mPaint->updateEnabled();
}
void VXCoreStackPaneLocal::onPaintModeComboBoxChanged(int) {
    mPaint->updateEnabled();
}
void VXCoreStackPaneLocal::onPaintColorDropperClicked(bool checked) {
    mPaint->dropperClicked(checked);
}
void VXCoreStackPaneLocal::onPaintColorDropperChanging(const QColor& color) {
    mPaint->dropperChanging(color);
}
void VXCoreStackPaneLocal::onPaintColorDropperChanged(const QColor& color) {
    mPaint->dropperChanged(color);
}
void VXCoreStackPaneLocal::onPaintColorDropperClear() {
    mPaint->dropperClear();
}

#include "moc_vxcorestackpanelocal.cpp"
