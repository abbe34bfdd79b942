#pragma once
// The transform tool's bar: Scale (percent, proportional) and Rotation
// (degrees) sliders with number fields, the layer's width and height in
// pixels, turn a quarter left and right, flip left-right and top-bottom,
// Fill (cover the canvas), Cancel and Apply. Every control acts on the tool
// at once (a slider while it is dragged, so the photo follows the handle);
// the changes become one step at Apply; refresh shows the tool's state
// without acting.
//
// GUI thread only.

#include <QPointer>
#include <QWidget>

#include "SXToolCtrlr2.h"
#include "vx/widgets/TessolCropOptionsBar.h"

class QSpinBox;
class SXTransformToolCtrlr2;
class TessolButton;
class TessolHSliderEditWidget;

class SXTransformOptionsBar2 : public TessolToolOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    explicit SXTransformOptionsBar2(SXTransformToolCtrlr2* tool, QWidget* parent = nullptr);
    void orderIn() override { refresh(); }
    void orderOut() override {}
    void refresh();

    TessolHSliderEditWidget* scaleSlider() const { return mScale; }
    TessolHSliderEditWidget* rotationSlider() const { return mRotation; }
    QSpinBox* widthBox() const { return mWidth; }
    QSpinBox* heightBox() const { return mHeight; }
    TessolButton* rotateCounterClockwiseButton() const { return mRotateLeft; }
    TessolButton* rotateClockwiseButton() const { return mRotateRight; }
    TessolButton* flipHorizontalButton() const { return mFlipH; }
    TessolButton* flipVerticalButton() const { return mFlipV; }
    TessolButton* fillButton() const { return mFill; }
    TessolButton* cancelButton() const { return mCancel; }
    TessolButton* applyButton() const { return mApply; }

private:
    void sizeEdited();
    void focusView();

    QPointer<SXTransformToolCtrlr2> mTool;
    TessolHSliderEditWidget* mScale;
    TessolHSliderEditWidget* mRotation;
    QSpinBox* mWidth;
    QSpinBox* mHeight;
    TessolButton* mRotateLeft;
    TessolButton* mRotateRight;
    TessolButton* mFlipH;
    TessolButton* mFlipV;
    TessolButton* mFill;
    TessolButton* mCancel;
    TessolButton* mApply;
};
