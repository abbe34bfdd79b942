/*
 * Draws the grid over the photo from two values kept in different places. The rectangle lives on
 * the overlay that Init makes and installs as the tool's layer, while the spacing lives in the
 * shared settings. Both are read again at each paint, when paintOverlay has filter build a grid
 * and draws it. Changing the visibility or the spacing asks the view to redraw, but setting the
 * rectangle only stores it.
 */
#include "SXGridToolCtrlr.h"

#include <QPainter>

#include <algorithm>

#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

VXCoreFilterGridOverlay SXGridToolOverlay::filter(const VXCoreViewController& controller) const {
    VXCoreFilterGridOverlay grid;
    const QRectF r(world100ToLocal(mGridRect.topLeft()), world100ToLocal(mGridRect.bottomRight()));
    grid.setGridRect(r);
    SXSettings* settings = SXSettings::sharedInstance();
    grid.setGridSpacing(settings ? settings->transformBundleGridSpacing() : 0.0f);
    const double ratio = controller.devicePixelRatio();
    grid.setGridColor(VXCoreFilterGridOverlay::gridColorForRatio(ratio));
    grid.setShadowColor(VXCoreFilterGridOverlay::shadowColorForRatio(ratio));
    // One device pixel wide, the shadow three (the painter works in points).
    grid.setLineWidth(1.0f);
    grid.setShadowWidth(3.0f);
    return grid;
}

void SXGridToolOverlay::paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
    // A rectangle that was never set is empty too, so nothing is drawn until setGridRect has been
    // called.
    if (mGridRect.isEmpty()) return;
    painter.save();
    painter.setClipRect(QRectF(painter.viewport()));
    filter(controller).draw(painter);
    painter.restore();
}

VXResult SXGridToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                               VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    // Without a view controller Init still succeeds but installs no overlay; gridRect then gives
    // an empty rectangle and setGridRect does nothing.
    if (!controller) return kVXNoErr;
    auto* overlay = new SXGridToolOverlay;
    overlay->setViewController(controller);
    if (VXCoreView* view = controller->view()) overlay->setFrame(SXToolLayerFrame(controller));
    setLayer(overlay, QStringLiteral("Grid Tool"));
    SetVisible(false);
    SetEnabled(false);
    return kVXNoErr;
}

void SXGridToolCtrlr::SetVisible(bool on) {
    // Read before the base class changes it, so that only a real switch costs a redraw.
    const bool was = IsVisible();
    SXToolCtrlr2::SetVisible(on);
    if (was != on)
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

double SXGridToolCtrlr::gridSpacing() const {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings ? double(settings->transformBundleGridSpacing()) : 0.0;
}

void SXGridToolCtrlr::setGridSpacing(double spacing) {
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setTransformBundleGridSpacing(float(spacing));
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

QRectF SXGridToolCtrlr::gridRect() const {
    auto* overlay = qobject_cast<SXGridToolOverlay*>(layer());
    return overlay ? overlay->gridRect() : QRectF();
}

void SXGridToolCtrlr::setGridRect(const QRectF& rect) {
    if (auto* overlay = qobject_cast<SXGridToolOverlay*>(layer())) overlay->setGridRect(rect);
}

#include "moc_SXGridToolCtrlr.cpp"
