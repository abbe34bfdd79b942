#pragma once
// The mask brush ('PTm2', "Mask Brush Tool"): paints the current bundle's
// mask in, out or erases it, with every parameter of the masking-brush bar
// (size, feather, opacity, flow, spacing, pen pressure), one undo step per
// stroke; with no filter that takes a mask targeted, the target layer's
// own mask. With the smart brush on, each dab paints fully only where the
// photo's colour is near the colour under the dab's centre (within the
// threshold) and fades over the transition beyond it, so a stroke along an
// object's edge stays on the side it started on. Alt and the pen's eraser
// end swap paint in and out for the stroke.
//
// The photo the smart brush compares is the one the view shows (the
// edited preview), taken once at the press. GUI thread only.

#include <QVariantList>

#include <algorithm>
#include <vector>

#include "SXBrushToolCtrlr2.h"

class QImage;

class SXMaskBrushToolCtrlr2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    SXMaskBrushToolCtrlr2();

    void OrderIn() override;
    void OrderOut() override;
    bool SupportsZoom() const override { return true; }

    bool mSmartBrush = false;
    int32_t mSmartThreshold = 4;
    int32_t mSmartTransition = 10;

    // The palette's calls (by name).
    Q_INVOKABLE void setBrushMode(uint code) { setModeByCode(code); }
    Q_INVOKABLE uint brushMode() const { return modeCode(); }
    Q_INVOKABLE QVariantList brushModes() const;
    Q_INVOKABLE void setBrushFeather(int percent) { setFeather(percent); }
    Q_INVOKABLE void setBrushOpacity(float percent) { setOpacity(percent); }
    Q_INVOKABLE void setBrushFlow(int percent) { setFlow(percent); }
    Q_INVOKABLE void setBrushSpacingEnabled(bool on);
    Q_INVOKABLE void setBrushSpacing(int percent);
    Q_INVOKABLE bool smartBrushEnabled() const { return mSmartBrush; }
    Q_INVOKABLE void setSmartBrushEnabled(bool on) { mSmartBrush = on; }
    Q_INVOKABLE int smartBrushThreshold() const { return mSmartThreshold; }
    Q_INVOKABLE void setSmartBrushThreshold(int value) { mSmartThreshold = std::max(0, value); }
    Q_INVOKABLE int smartBrushTransition() const { return mSmartTransition; }
    Q_INVOKABLE void setSmartBrushTransition(int value) { mSmartTransition = std::max(0, value); }

    // The smart brush's photo: the view's image as 3 bytes a pixel, at
    // most `longSide` pixels on its longer side.
    static std::vector<uint8_t> guidePixels(const QImage& image, int longSide, int* width, int* height);

protected:
    ~SXMaskBrushToolCtrlr2() override = default;
    void strokeBegan(VXCoreStackMaskStroke& stroke) override;
    // With no filter that takes a mask targeted, a stroke paints the target
    // layer's own mask, one step each.
    bool paintsLayerMask() const override { return true; }

private:
    bool mSpacingEnabled = false;
    int32_t mSpacingPercent = 0;
};
