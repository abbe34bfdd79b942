#pragma once
// The refine brush ('P2rf', "Refine Brush Tool"): strokes along the current
// filter's mask edge, each one undo step of the module ("Refine Brush
// Stroke"). In the paint-in mode the stroke re-estimates the edge under it
// by a guided filter with the photo's luminance as the guide (the window
// follows the brush: hair and soft edges come out); in the paint-out mode
// it hardens the edge to the mask's two sides; the erase mode puts back
// the mask as it was when the brush was chosen. A stroke wholly outside
// the photo changes nothing.
//
// GUI thread only.

#include <functional>
#include <vector>

#include "SXBrushToolCtrlr2.h"
#include "vx/effects/VXEffectsMaskBrush.h"

class SXRefineBrushToolCtrlr2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    SXRefineBrushToolCtrlr2();
    void OrderIn() override;
    void OrderOut() override;
    Q_INVOKABLE void setBrushMode(uint code) { setModeByCode(code); }
    Q_INVOKABLE uint brushMode() const { return modeCode(); }
    // The stroke's mode: 0 back to the mask before, 1 refine, 2 harden.
    int32_t refineMode() const;

protected:
    ~SXRefineBrushToolCtrlr2() override = default;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void tabletPress(QTabletEvent* event) override;
    void tabletMove(QTabletEvent* event) override;
    void tabletRelease(QTabletEvent* event) override;

private:
    void begin(const QPointF& local);
    void extend(const QPointF& local);
    void finish();
    void dabAt(const QPointF& image);
    bool guideFor(int32_t width, int32_t height);

    bool mStroking = false;
    std::vector<VXEffectsBrushDab> mDabs;
    QPointF mLast;
    double mCarry = 0;
    std::vector<float> mGuide;
    int32_t mGuideW = 0, mGuideH = 0;
    std::vector<uint8_t> mOriginal; // the mask when the brush was chosen
    const void* mOriginalBundle = nullptr;
};
