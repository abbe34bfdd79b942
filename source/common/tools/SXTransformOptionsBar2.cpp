/*
 * Builds the row of controls for the transform tool and wires each one to a call on that tool, so
 * the bar holds no transform of its own. An edit goes from a control to the tool, and the tool
 * calls refresh when its state changes. refresh then writes the values back with signals blocked,
 * which keeps that answer from becoming a new edit. The tool is held by a QPointer, so the
 * handlers test it first and do nothing once the tool is gone.
 */
#include "SXTransformOptionsBar2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

#include "SXTransformToolCtrlr2.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

SXTransformOptionsBar2::SXTransformOptionsBar2(SXTransformToolCtrlr2* tool, QWidget* parent)
    : TessolToolOptionsBar(parent), mTool(tool) {
    setObjectName(QStringLiteral("SXTransformOptionsBar2"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(8);

    mScale = new TessolHSliderEditWidget(this);
    mScale->setObjectName(QStringLiteral("mScaleSlider"));
    mScale->setLabelText(tr("Scale"));
    // Whole percents, the same 1 to 1000 that the tool clamps to in setScalePercent.
    mScale->setRange(1, 1000);
    mScale->setValueAndBlockSignals(100);
    mScale->setMinimumWidth(180);
    row->addWidget(mScale);

    mRotation = new TessolHSliderEditWidget(this);
    mRotation->setObjectName(QStringLiteral("mRotationSlider"));
    mRotation->setLabelText(tr("Rotation"));
    mRotation->setRange(-180, 180);
    mRotation->setValueAndBlockSignals(0);
    mRotation->setMinimumWidth(180);
    row->addWidget(mRotation);

    auto* w = new QLabel(tr("W"), this);
    row->addWidget(w);
    mWidth = new QSpinBox(this);
    mWidth->setObjectName(QStringLiteral("mWidthEdit"));
    // Below a pixel is refused (the scale would be zero).
    mWidth->setRange(1, 1000000);
    // The value is reported on Enter, on a step or when the focus leaves, not at each digit. With
    // tracking on, typing 250 would resize the layer to 2, then 25, then 250 pixels.
    mWidth->setKeyboardTracking(false);
    row->addWidget(mWidth);
    auto* h = new QLabel(tr("H"), this);
    row->addWidget(h);
    mHeight = new QSpinBox(this);
    mHeight->setObjectName(QStringLiteral("mHeightEdit"));
    mHeight->setRange(1, 1000000);
    mHeight->setKeyboardTracking(false);
    row->addWidget(mHeight);

    auto button = [this, row](const char* name, const QString& text) {
        auto* b = new TessolButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    mRotateLeft = button("mRotateCounterClockwiseButton", tr("\u21BA 90°"));
    mRotateLeft->setToolTip(tr("Rotate 90° left (a quarter turn counter-clockwise)"));
    mRotateRight = button("mRotateClockwiseButton", tr("\u21BB 90°"));
    mRotateRight->setToolTip(tr("Rotate 90° right (a quarter turn clockwise)"));
    mFlipH = button("mFlipHorizontalButton", tr("Flip Horizontal"));
    mFlipV = button("mFlipVerticalButton", tr("Flip Vertical"));
    mFill = button("mFillButton", tr("Fill"));
    row->addStretch(1);
    mCancel = button("mCancelButton", tr("Cancel"));
    mApply = button("mApplyButton", tr("Apply"));

    // While dragged as at release: the photo shows each value at once (the
    // step is Apply's).
    for (auto signal :
         {&TessolHSliderEditWidgetBase::valueChanging, &TessolHSliderEditWidgetBase::valueChanged}) {
        // Sets both axes to one scale, so a layer stretched to 150 by 50 percent becomes
        // proportional as soon as this slider reports a value.
        connect(mScale, signal, this, [this](int value) {
            if (mTool) mTool->setScalePercent(value);
        });
        connect(mRotation, signal, this, [this](int value) {
            // The slider knows whole degrees only, while the tool may stand at 12.4 after a drag
            // in the view. A report of 12 is then dropped, as it would cut the angle to 12.0. The
            // report at release that repeats the last dragged value is dropped the same way.
            if (mTool && int(std::lround(mTool->current().rotation)) != value) mTool->setRotation(value);
        });
    }
    // A quarter turn from where the layer is (the tool folds the angle into
    // -180 ... 180: 270 shows as -90).
    connect(mRotateLeft, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->setRotation(mTool->current().rotation - 90.0);
    });
    connect(mRotateRight, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->setRotation(mTool->current().rotation + 90.0);
    });
    // Either box sends both values, so an edit of the width also sets the height to the whole
    // pixels its box shows.
    connect(mWidth, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) { sizeEdited(); });
    connect(mHeight, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) { sizeEdited(); });
    connect(mFlipH, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->flipHorizontal();
    });
    connect(mFlipV, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->flipVertical();
    });
    connect(mFill, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->fill();
    });
    connect(mCancel, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->cancel();
        focusView();
    });
    connect(mApply, &QAbstractButton::clicked, this, [this] {
        if (mTool) mTool->apply();
        focusView();
    });
}

void SXTransformOptionsBar2::focusView() {
    // Apply and Cancel disable themselves: the keys go back to the view (the
    // arrows move the layer again) rather than to the next widget in the chain.
    VXCoreViewController* c = mTool ? mTool->viewController() : nullptr;
    if (QWidget* view = c ? c->view() : nullptr) view->setFocus(Qt::OtherFocusReason);
}

// When the tool accepts the size, its setCurrent refreshes this bar. When it refuses, as for a
// layer with no size, nothing has changed there, so the bar refreshes itself to take the typed
// number back out of the box.
void SXTransformOptionsBar2::sizeEdited() {
    if (mTool && !mTool->setSize(mWidth->value(), mHeight->value())) refresh();
}

void SXTransformOptionsBar2::refresh() {
    if (!mTool) return;
    const VXLayerTransform& o = mTool->current();
    const QSizeF s = mTool->layerSize();
    // The slider has one value for two axes and shows the horizontal one: scales of 1.5 and 0.5
    // read as 150.
    mScale->setValueAndBlockSignals(int(std::lround(o.scaleX * 100.0)));
    mRotation->setValueAndBlockSignals(int(std::lround(o.rotation)));
    {
        // Without the blockers, setting the width would run sizeEdited while the height box still
        // held its old value, and that old height would go to the tool. The inner scope lets the
        // signals flow again right after both are set.
        const QSignalBlocker bw(mWidth), bh(mHeight);
        // A layer 100 pixels wide at a scale of 0.001 would round to 0, so 1 is shown, the least
        // the box takes.
        mWidth->setValue(std::max(1, int(std::lround(s.width() * o.scaleX))));
        mHeight->setValue(std::max(1, int(std::lround(s.height() * o.scaleY))));
    }
    const bool layer = mTool->currentLayer() != nullptr;
    for (QWidget* c :
         {static_cast<QWidget*>(mScale), static_cast<QWidget*>(mRotation), static_cast<QWidget*>(mWidth),
          static_cast<QWidget*>(mHeight), static_cast<QWidget*>(mRotateLeft),
          static_cast<QWidget*>(mRotateRight), static_cast<QWidget*>(mFlipH), static_cast<QWidget*>(mFlipV),
          static_cast<QWidget*>(mFill)})
        c->setEnabled(layer);
    // Both follow the tool's pending state rather than the layer, so they go grey right after
    // either is used.
    mCancel->setEnabled(mTool->hasPendingChange());
    mApply->setEnabled(mTool->hasPendingChange());
}
