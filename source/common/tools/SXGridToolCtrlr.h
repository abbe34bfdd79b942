#pragma once
// The grid tool: a grid of light lines over the photo while the user holds
// one of the Transform pane's sliders, so straight lines can be compared
// with it. The pane shows and hides it and gives it the rectangle (image
// pixels at 100 %); the spacing is the user's lasting choice (a fraction of
// the rectangle, 0 for no grid), kept in the settings. It takes no input.
// GUI thread only.

#include <QRectF>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreViewOverlayTool.h"

class SXGridToolOverlay : public VXCoreViewOverlayTool {
    Q_OBJECT
public:
    explicit SXGridToolOverlay(QObject* parent = nullptr) : VXCoreViewOverlayTool(parent) {}
    QRectF gridRect() const { return mGridRect; }
    void setGridRect(const QRectF& rect) { mGridRect = rect; }
    // The grid as it would be drawn now (the settings' spacing, the view's
    // mapping and pixel ratio).
    VXCoreFilterGridOverlay filter(const VXCoreViewController& controller) const;
    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    QRectF mGridRect;
};

class SXGridToolCtrlr : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXGridToolCtrlr() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override {}
    void OrderOut() override {}
    void SetVisible(bool on) override;
    bool SupportsZoom() const override { return false; }
    bool SupportsPan() const override { return false; }
    void UpdateCursor() override {}

    Q_INVOKABLE double gridSpacing() const;
    Q_INVOKABLE void setGridSpacing(double spacing);
    Q_INVOKABLE QRectF gridRect() const;
    Q_INVOKABLE void setGridRect(const QRectF& rect);

protected:
    ~SXGridToolCtrlr() override = default;
};
