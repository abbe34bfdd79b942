/*
 * Frames a horizontal QSlider with a small square on its left and a large one on its right, and
 * lets callers use the whole as one slider. The inner slider holds the range, value, steps and
 * direction, so the getters and setters go straight to it and nothing is cached here. Its signals
 * are passed on under the same names. stepUp and stepDown move towards the large or the small
 * square, whichever way the values run, and report through didStep.
 */
#include "vx/widgets/TessolSmallBigSliderWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>

#include "vx/widgets/VXTheme.h"

TessolSmallBigSliderWidget::TessolSmallBigSliderWidget(QWidget* parent)
    : QWidget(parent), mSlider(new QSlider(Qt::Horizontal, this)) {
    auto* layout = new QHBoxLayout(this);
    // The side margins keep the slider off the painted squares: the left one ends at x = 10.5, the
    // right one starts 15.5 pixels before the edge.
    layout->setContentsMargins(16, 0, 18, 0);
    layout->addWidget(mSlider);
    mSlider->setFocusPolicy(Qt::NoFocus);
    connect(mSlider, &QSlider::valueChanged, this, &TessolSmallBigSliderWidget::valueChanged);
    connect(mSlider, &QSlider::sliderPressed, this, &TessolSmallBigSliderWidget::sliderPressed);
    connect(mSlider, &QSlider::sliderMoved, this, &TessolSmallBigSliderWidget::sliderMoved);
    connect(mSlider, &QSlider::sliderReleased, this, &TessolSmallBigSliderWidget::sliderReleased);
}

void TessolSmallBigSliderWidget::setRange(int minimum, int maximum) {
    mSlider->setRange(minimum, maximum);
}
int TessolSmallBigSliderWidget::minimum() const {
    return mSlider->minimum();
}
int TessolSmallBigSliderWidget::maximum() const {
    return mSlider->maximum();
}
int TessolSmallBigSliderWidget::value() const {
    return mSlider->value();
}
void TessolSmallBigSliderWidget::setValue(int value) {
    mSlider->setValue(value);
}
void TessolSmallBigSliderWidget::setInvertedAppearance(bool inverted) {
    mSlider->setInvertedAppearance(inverted);
}
bool TessolSmallBigSliderWidget::invertedAppearance() const {
    return mSlider->invertedAppearance();
}
void TessolSmallBigSliderWidget::setSingleStep(int step) {
    mSlider->setSingleStep(step);
}
void TessolSmallBigSliderWidget::setPageStep(int step) {
    mSlider->setPageStep(step);
}
int TessolSmallBigSliderWidget::singleStep() const {
    return mSlider->singleStep();
}
int TessolSmallBigSliderWidget::pageStep() const {
    return mSlider->pageStep();
}

// With an inverted appearance the large end is the minimum.
bool TessolSmallBigSliderWidget::canStepUp() const {
    return invertedAppearance() ? value() > minimum() : value() < maximum();
}
bool TessolSmallBigSliderWidget::canStepDown() const {
    return invertedAppearance() ? value() < maximum() : value() > minimum();
}

bool TessolSmallBigSliderWidget::stepUp() {
    if (!canStepUp()) return false;
    // Up means towards the large end, so an inverted slider at 40 with a single step of 5 goes to
    // 35. QSlider clamps to its range: at 8 of 0..10 the same step, not inverted, ends at 10.
    setValue(value() + (invertedAppearance() ? -1 : 1) * mSlider->singleStep());
    // The value is read back, so listeners get the clamped one.
    emit didStep(float(value()));
    return true;
}

bool TessolSmallBigSliderWidget::stepDown() {
    if (!canStepDown()) return false;
    setValue(value() + (invertedAppearance() ? 1 : -1) * mSlider->singleStep());
    emit didStep(float(value()));
    return true;
}

void TessolSmallBigSliderWidget::paintEvent(QPaintEvent*) {
    // The small glyph at the left, the large one at the right.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(VXThemeColors::dimText(), 1.2));
    const int cy = height() / 2;
    p.drawRect(QRectF(3.5, cy - 3.5, 7, 7));
    p.drawRect(QRectF(width() - 15.5, cy - 6.5, 13, 13));
}

#include "vx/widgets/moc_TessolSmallBigSliderWidget.cpp"
