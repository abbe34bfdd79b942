/*
 * Builds step lists and the slider widgets that show a track, a label and a text field for one
 * value or a range. The track works in integer positions, and the edit widgets translate these to
 * values: the stepped kinds use the position as an index into their list. User moves travel from
 * the track's handleMoving and handleReleased signals to "changing" signals during a move and
 * "changed" signals at its end. mCommitted remembers the last settled middle position, so one
 * change is not reported twice. An event filter at the end lets the text field drive the track
 * with the arrow keys.
 */
#include "vx/widgets/TessolSliders.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Also the margin at both ends of the groove, so a handle at either end is not cut off.
// xForPosition, positionForX and paintEvent must use the same value, or clicks and drawing drift
// apart.
constexpr int kHandleRadius = 5;

// Rounded half away from zero, as the step lists are defined.
int roundAway(float v) {
    // For example 2.5 becomes floor(3.0) = 3 and -2.5 becomes ceil(-3.0) = -3.
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f));
}

// Spreads the colours evenly from 0 to 1: three colours land on 0, 0.5 and 1. An empty list gives
// no stops, which setGradientStops ignores.
QGradientStops evenStops(const QList<QColor>& colors) {
    QGradientStops stops;
    // One colour would divide by zero in the spacing below, so it is placed at both ends instead.
    if (colors.size() == 1) {
        stops.append({0.0, colors[0]});
        stops.append({1.0, colors[0]});
    }
    for (int i = 0; colors.size() > 1 && i < colors.size(); ++i)
        stops.append({double(i) / (colors.size() - 1), colors[i]});
    return stops;
}

} // namespace

// --- Step lists --------------------------------------------------------------

VXResult VXWidgetsBuildSteppedValues(double minimum, double maximum, double step, QList<double>* values,
                                     int* decimals) {
    // Both results are written at the very end, so a failed call leaves the caller's variables as
    // they were.
    if (!values || !decimals) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(step) || !(step > 0.0))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Finite bounds can still overflow here, or a tiny step can give a huge count; the next check
    // stops both before the conversion to int.
    const double steps = (maximum - minimum) / step;
    if (!std::isfinite(steps) || steps > kVXWidgetsMaxSteps)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The count is rounded, so the real spacing is span / n and may differ from the step asked
    // for. From 0 to 1 with step 0.3 the quotient 3.33 gives n = 3 and the values 0, 0.333, 0.667
    // and 1.
    const int n = roundAway(static_cast<float>(steps));
    // min == max (or a step far larger than the span) leaves no step to
    // divide the span by; a span that runs backwards has none either.
    if (n <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QList<double> out;
    // n steps have n + 1 values, as both ends are included.
    out.reserve(n + 1);
    const float lo = static_cast<float>(minimum);
    const float span = static_cast<float>(maximum - minimum);
    for (int i = 0; i <= n; ++i)
        out.append(static_cast<double>(lo + static_cast<float>(i) * span / static_cast<float>(n)));
    // Counts the decimals needed to show the step by shifting its fraction left until nothing is
    // left. A step of 0.25 goes 0.25, 0.5, 0 and gives 2; a whole step gives 0. The small
    // threshold and the limit of ten stop fractions that binary numbers cannot hold exactly.
    int digits = 0;
    double f = step - std::floor(step);
    while (f >= 0.0000001 && digits < 10) {
        f *= 10.0;
        ++digits;
        f -= std::floor(f);
    }
    *values = out;
    *decimals = digits;
    return kVXNoErr;
}

// Divides each pair of neighbouring breakpoints into the same number of steps, so unevenly spaced
// breakpoints give a scale that is finer in some parts than in others. Breakpoints {0, 10} with 4
// steps give 0, 3, 5, 8, 10, because 2.5 and 7.5 round up.
VXResult VXWidgetsBuildSteppedValuesFromBreakpoints(const QList<int>& breakpoints, int steps,
                                                    QList<int>* values) {
    if (!values) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (breakpoints.size() < 2 || steps <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Multiplied in 64 bits, so that a large step count cannot overflow before it is compared with
    // the limit.
    if (static_cast<qint64>(breakpoints.size() - 1) * steps > kVXWidgetsMaxSteps)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QList<int> out;
    for (int i = 0; i + 1 < breakpoints.size(); ++i) {
        const float a = static_cast<float>(breakpoints[i]);
        const float b = static_cast<float>(breakpoints[i + 1]);
        // Stops before the pair's end, which the next pair adds as its own start. A shared
        // breakpoint thus appears once, and the last one is added after the loop.
        for (int j = 0; j < steps; ++j)
            out.append(roundAway(static_cast<float>(j) * (b - a) / static_cast<float>(steps) + a));
    }
    out.append(breakpoints.last());
    *values = out;
    return kVXNoErr;
}

// --- Track ------------------------------------------------------------------

TessolHSliderBase::TessolHSliderBase(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns false and changes nothing when the bounds are reversed; std::clamp also needs them in
// order. Handles are pulled into the new range without a signal, so a caller that cares must read
// the positions again.
bool TessolHSliderBase::setRange(int minimum, int maximum) {
    if (minimum > maximum) return false;
    mMin = minimum;
    mMax = maximum;
    mLower = std::clamp(mLower, mMin, mMax);
    // Clamped from the new mLower, not from mMin, so the upper handle cannot end up below the
    // lower one.
    mUpper = std::clamp(mUpper, mLower, mMax);
    mMiddle = std::clamp(mMiddle, mMin, mMax);
    update();
    return true;
}

void TessolHSliderBase::setHandles(int handles) {
    // Unknown bits are dropped, and an empty result falls back to the middle handle, so the track
    // has a handle to draw and drag.
    handles &= (kHandleMiddle | kHandleLower | kHandleUpper);
    mHandles = handles ? handles : kHandleMiddle;
    update();
}

int TessolHSliderBase::position(SliderHandle handle) const {
    switch (handle) {
    case kHandleLower:
        return mLower;
    case kHandleUpper:
        return mUpper;
    default:
        return mMiddle;
    }
}

// Limits a position to the range and then to the neighbouring handles that are shown; hidden
// handles do not restrict. With all three shown and the middle at 50, a lower handle asked to go
// to 70 stops at 50. If the middle is hidden and the upper is at 80, it can go to 70.
int TessolHSliderBase::clampFor(SliderHandle handle, int position) const {
    position = std::clamp(position, mMin, mMax);
    switch (handle) {
    case kHandleLower:
        if (mHandles & kHandleMiddle) position = std::min(position, mMiddle);
        return std::min(position, (mHandles & kHandleUpper) ? mUpper : mMax);
    case kHandleUpper:
        if (mHandles & kHandleMiddle) position = std::max(position, mMiddle);
        return std::max(position, (mHandles & kHandleLower) ? mLower : mMin);
    default:
        // The middle handle stays between the outer ones when they show.
        if (mHandles & kHandleLower) position = std::max(position, mLower);
        if (mHandles & kHandleUpper) position = std::min(position, mUpper);
        return position;
    }
}

// Moves a handle without a signal. User input goes through moveHandle, which adds the signal.
void TessolHSliderBase::setPosition(SliderHandle handle, int position) {
    position = clampFor(handle, position);
    if (handle == kHandleLower)
        mLower = position;
    else if (handle == kHandleUpper)
        mUpper = position;
    else
        mMiddle = position;
    update();
}

void TessolHSliderBase::setGradientStops(const QGradientStops& stops) {
    // An empty list keeps the gradient already set.
    if (stops.isEmpty()) return;
    mStops = stops;
    update();
}

// Maps a position to the pixel of the handle's centre. At width 110 the usable length is 110 - 10
// = 100, so position 50 in the range 0 to 200 lies at 5 + 25 = 30.
int TessolHSliderBase::xForPosition(int position) const {
    const int usable = std::max(1, width() - 2 * kHandleRadius);
    // A range of a single position would divide by zero below; its handle rests at the left end.
    if (mMax == mMin) return kHandleRadius;
    return kHandleRadius +
           static_cast<int>(std::lround(double(position - mMin) * usable / double(mMax - mMin)));
}

// The inverse of xForPosition: at width 110 and range 0 to 200, x = 30 gives t = 0.25 and position
// 50. Pixels beyond the groove clamp to the nearest end, so a drag may leave the widget.
int TessolHSliderBase::positionForX(int x) const {
    const int usable = std::max(1, width() - 2 * kHandleRadius);
    const double t = std::clamp(double(x - kHandleRadius) / usable, 0.0, 1.0);
    return mMin + static_cast<int>(std::lround(t * (mMax - mMin)));
}

TessolHSliderBase::SliderHandle TessolHSliderBase::handleNear(int x) const {
    SliderHandle best = kHandleNone;
    int bestDistance = 1 << 30;
    for (SliderHandle h : {kHandleMiddle, kHandleLower, kHandleUpper}) {
        if (!(mHandles & h)) continue;
        const int d = std::abs(xForPosition(position(h)) - x);
        // Strictly less, so on a tie the handle listed first wins: middle, then lower, then upper.
        if (d < bestDistance) {
            bestDistance = d;
            best = h;
        }
    }
    return best;
}

// The path for user input from mouse and keys. It clamps before comparing, so dragging on against
// a limit or a neighbouring handle emits nothing more.
void TessolHSliderBase::moveHandle(SliderHandle handle, int position) {
    position = clampFor(handle, position);
    if (position == this->position(handle)) return;
    setPosition(handle, position);
    emit handleMoving(handle, position);
}

void TessolHSliderBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(event);
    // A press anywhere on the track picks the nearest shown handle and moves it there at once; the
    // pointer need not hit the handle itself.
    mDragging = handleNear(event->pos().x());
    if (mDragging != kHandleNone) moveHandle(mDragging, positionForX(event->pos().x()));
    event->accept();
}

void TessolHSliderBase::mouseMoveEvent(QMouseEvent* event) {
    if (mDragging == kHandleNone) return QWidget::mouseMoveEvent(event);
    moveHandle(mDragging, positionForX(event->pos().x()));
    event->accept();
}

void TessolHSliderBase::mouseReleaseEvent(QMouseEvent* event) {
    if (mDragging == kHandleNone || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const SliderHandle handle = mDragging;
    // Cleared before the signal, so a slot called from it finds the drag already over.
    mDragging = kHandleNone;
    // Sent even if the handle did not move. The edit widget filters this out for the middle handle
    // by comparing with mCommitted.
    emit handleReleased(handle, position(handle));
    event->accept();
}

void TessolHSliderBase::keyPressEvent(QKeyEvent* event) {
    int delta = 0;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) delta = -1;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) delta = 1;
    // Other keys go to the base class, which lets them travel on to the parent.
    if (!delta) return QWidget::keyPressEvent(event);
    const SliderHandle handle = (mHandles & kHandleMiddle) ? kHandleMiddle : kHandleLower;
    // Remembered so that keyReleaseEvent knows which handle to report. It is set even when the
    // handle is at its limit and does not move.
    mKeyHandle = handle;
    moveHandle(handle, position(handle) + delta);
    event->accept();
}

void TessolHSliderBase::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat sends release/press pairs while the key is held; only the
    // real release finishes the change.
    if (event->isAutoRepeat() || mKeyHandle == kHandleNone ||
        !(event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up ||
          event->key() == Qt::Key_Down))
        return QWidget::keyReleaseEvent(event);
    const auto handle = static_cast<SliderHandle>(mKeyHandle);
    mKeyHandle = kHandleNone;
    emit handleReleased(handle, position(handle));
    event->accept();
}

QSize TessolHSliderBase::sizeHint() const {
    return {120, 18};
}

QSize TessolHSliderBase::minimumSizeHint() const {
    return {40, 18};
}

void TessolHSliderBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cy = height() / 2;
    // Inset by the radius at both ends, matching the pixels that xForPosition returns.
    const QRectF groove(kHandleRadius, cy - 2, width() - 2 * kHandleRadius, 4);
    if (!mStops.isEmpty()) {
        QLinearGradient g(groove.topLeft(), groove.topRight());
        g.setStops(mStops);
        // The gradient strip is one pixel taller on each side than the plain groove, 6 pixels
        // instead of 4.
        p.fillRect(groove.adjusted(0, -1, 0, 1), g);
    } else {
        p.fillRect(groove, VXThemeColors::border());
    }
    // The middle handle is drawn last, so it lies on top where handles overlap. handleNear prefers
    // it there too.
    for (SliderHandle h : {kHandleLower, kHandleUpper, kHandleMiddle}) {
        if (!(mHandles & h)) continue;
        const int x = xForPosition(position(h));
        p.setPen(QPen(VXThemeColors::text(), 1));
        p.setBrush(h == kHandleMiddle ? QColor(VXThemeColors::accent()) : QColor(Qt::gray));
        // Half a pixel less leaves room for the one-pixel outline within the radius.
        p.drawEllipse(QPointF(x, cy), kHandleRadius - 0.5, kHandleRadius - 0.5);
    }
}

// --- Slider edit widget ------------------------------------------------------

TessolHSliderEditWidgetBase::TessolHSliderEditWidgetBase(QWidget* parent)
    : QWidget(parent), mLabel(new TessolLabel(this)), mTrack(new TessolHSliderBase(this)),
      mEdit(new QLineEdit(this)) {
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(mLabel, 1);
    top->addWidget(mEdit);
    mEdit->setFixedWidth(48);
    mEdit->setAlignment(Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addLayout(top);
    layout->addWidget(mTrack);
    connect(mTrack, &TessolHSliderBase::handleMoving, this, &TessolHSliderEditWidgetBase::onHandleMoving);
    connect(mTrack, &TessolHSliderBase::handleReleased, this, &TessolHSliderEditWidgetBase::onHandleReleased);
    connect(mEdit, &QLineEdit::textEdited, this, &TessolHSliderEditWidgetBase::onTextEdited);
    connect(mEdit, &QLineEdit::editingFinished, this, &TessolHSliderEditWidgetBase::onEditingFinished);
    connect(mLabel, &TessolLabel::labelDoubleClicked, this, &TessolHSliderEditWidgetBase::labelDoubleClicked);
    // While this constructor runs, calls resolve to this class's own conversions. The stepped
    // classes refresh the text again when their constructors install a step list.
    refreshText();
}

void TessolHSliderEditWidgetBase::setLabelText(const QString& text) {
    mLabel->setText(text);
}

QString TessolHSliderEditWidgetBase::labelText() const {
    return mLabel->text();
}

bool TessolHSliderEditWidgetBase::setRange(int minimum, int maximum) {
    if (minimum > maximum) return false;
    setTrackRange(minimum, maximum);
    return true;
}

// Raising the minimum above the maximum takes the maximum along: 0 to 100 with a new minimum of
// 150 becomes 150 to 150. setMaximum does the same downwards.
void TessolHSliderEditWidgetBase::setMinimum(int minimum) {
    setRange(minimum, std::max(minimum, maximum()));
}

void TessolHSliderEditWidgetBase::setMaximum(int maximum) {
    setRange(std::min(minimum(), maximum), maximum);
}

// Converted because the track of a stepped slider runs over list indexes, not values.
int TessolHSliderEditWidgetBase::minimum() const {
    return valueForPosition(mTrack->minimum());
}

int TessolHSliderEditWidgetBase::maximum() const {
    return valueForPosition(mTrack->maximum());
}

void TessolHSliderEditWidgetBase::setTrackRange(int minimum, int maximum) {
    mTrack->setRange(minimum, maximum);
    // The new range may have moved the handle. Taking that position as settled keeps a later
    // release or finished edit from reporting it as the user's change.
    mCommitted = mTrack->position(TessolHSliderBase::kHandleMiddle);
    refreshText();
}

int TessolHSliderEditWidgetBase::value() const {
    return valueForPosition(mTrack->position(TessolHSliderBase::kHandleMiddle));
}

// Emits valueChanged if the position really changes, and no valueChanging.
void TessolHSliderEditWidgetBase::setValue(int value) {
    setTrackPosition(TessolHSliderBase::kHandleMiddle, positionForValue(value), true);
}

void TessolHSliderEditWidgetBase::setValueAndBlockSignals(int value) {
    setTrackPosition(TessolHSliderBase::kHandleMiddle, positionForValue(value), false);
}

int TessolHSliderEditWidgetBase::lowerValue() const {
    return valueForPosition(mTrack->position(TessolHSliderBase::kHandleLower));
}

void TessolHSliderEditWidgetBase::setLowerValue(int value) {
    setTrackPosition(TessolHSliderBase::kHandleLower, positionForValue(value), true);
}

void TessolHSliderEditWidgetBase::setLowerValueAndBlockSignals(int value) {
    setTrackPosition(TessolHSliderBase::kHandleLower, positionForValue(value), false);
}

int TessolHSliderEditWidgetBase::upperValue() const {
    return valueForPosition(mTrack->position(TessolHSliderBase::kHandleUpper));
}

void TessolHSliderEditWidgetBase::setUpperValue(int value) {
    setTrackPosition(TessolHSliderBase::kHandleUpper, positionForValue(value), true);
}

void TessolHSliderEditWidgetBase::setUpperValueAndBlockSignals(int value) {
    setTrackPosition(TessolHSliderBase::kHandleUpper, positionForValue(value), false);
}

// The common path for values set by code. It reads the position back from the track, since
// clamping may have changed the one asked for.
void TessolHSliderEditWidgetBase::setTrackPosition(TessolHSliderBase::SliderHandle handle, int position,
                                                   bool notify) {
    const int before = mTrack->position(handle);
    mTrack->setPosition(handle, position);
    const int now = mTrack->position(handle);
    // A value set while the user holds the handle (a pane showing its model
    // during the drag) does not settle the drag: its release still reports.
    if (handle == TessolHSliderBase::kHandleMiddle && !mTrack->handleHeld()) mCommitted = now;
    refreshText();
    // Compares clamped positions: with the handle at the end of a 0 to 100 range, setting 120
    // changes nothing and emits nothing.
    if (!notify || now == before) return;
    if (handle == TessolHSliderBase::kHandleMiddle)
        emitValueChanged(now);
    else if (handle == TessolHSliderBase::kHandleLower)
        emit lowerValueChanged(valueForPosition(now));
    else
        emit upperValueChanged(valueForPosition(now));
}

void TessolHSliderEditWidgetBase::setSliderHandles(int handles) {
    mTrack->setHandles(handles);
    // Asks the track for the handles it accepted. The field takes typing when the middle handle
    // stands alone, because range text such as "10 - 20" cannot be read back as one value.
    mEdit->setReadOnly(mTrack->handles() != TessolHSliderBase::kHandleMiddle);
    refreshText();
}

int TessolHSliderEditWidgetBase::sliderHandles() const {
    return mTrack->handles();
}

void TessolHSliderEditWidgetBase::initHueColors() {
    QGradientStops stops;
    // Seven stops 60 degrees apart go once around the colour circle. The modulo turns the last 360
    // into 0, as QColor accepts hues up to 359, so the strip ends on the red it began with.
    for (int i = 0; i <= 6; ++i)
        stops.append({i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255)});
    mTrack->setGradientStops(stops);
}

QString TessolHSliderEditWidgetBase::textForPosition(int position) const {
    return QString::number(valueForPosition(position));
}

// Returns false for text that is not a whole number and leaves the position untouched. A number
// outside the range is accepted here and clamped later by the track.
bool TessolHSliderEditWidgetBase::positionForText(const QString& text, int* position) const {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) return false;
    *position = positionForValue(v);
    return true;
}

void TessolHSliderEditWidgetBase::emitValueChanging(int position) {
    emit valueChanging(valueForPosition(position));
}

void TessolHSliderEditWidgetBase::emitValueChanged(int position) {
    emit valueChanged(valueForPosition(position));
}

void TessolHSliderEditWidgetBase::refreshText(bool evenWithKeyboard) {
    const int handles = mTrack->handles();
    QString text;
    if (handles & TessolHSliderBase::kHandleMiddle)
        text = textForPosition(mTrack->position(TessolHSliderBase::kHandleMiddle));
    else
        text =
            QStringLiteral("%1 - %2").arg(textForPosition(mTrack->position(TessolHSliderBase::kHandleLower)),
                                          textForPosition(mTrack->position(TessolHSliderBase::kHandleUpper)));
    // A range's two values need more than one value's field: it grows to
    // show them whole (and stays so, so the row does not jump as they move).
    if (!(handles & TessolHSliderBase::kHandleMiddle)) {
        const int needed = mEdit->fontMetrics().horizontalAdvance(text) + 12;
        // setFixedWidth sets the minimum width too, so this compares with the width fixed last and
        // the field only grows.
        if (needed > mEdit->minimumWidth()) mEdit->setFixedWidth(needed);
    }
    // Text the user is typing is not overwritten while the field has the focus. A read-only field
    // has no typing to protect, and evenWithKeyboard forces the update.
    if (evenWithKeyboard || !mEdit->hasFocus() || mEdit->isReadOnly()) mEdit->setText(text);
}

void TessolHSliderEditWidgetBase::onHandleMoving(int handle, int position) {
    refreshText();
    if (handle == TessolHSliderBase::kHandleMiddle)
        emitValueChanging(position);
    else if (handle == TessolHSliderBase::kHandleLower)
        emit lowerValueChanging(valueForPosition(position));
    else
        emit upperValueChanging(valueForPosition(position));
}

void TessolHSliderEditWidgetBase::onHandleReleased(int handle, int position) {
    if (handle == TessolHSliderBase::kHandleMiddle) {
        // A press and release without a move is no change.
        if (position == mCommitted) return;
        // Stored before the signal, so a slot that comes back into this widget finds the change
        // settled.
        mCommitted = position;
        emitValueChanged(position);
    } else if (handle == TessolHSliderBase::kHandleLower) {
        // No settled position is kept for the outer handles, so each release is reported, moved or
        // not.
        emit lowerValueChanged(valueForPosition(position));
    } else {
        emit upperValueChanged(valueForPosition(position));
    }
}

// Lets the track follow while the user types. Typing 42 over an old value of 10 in a 0 to 100
// range emits valueChanging for 4 and then 42; mCommitted stays at 10 until the edit is finished.
void TessolHSliderEditWidgetBase::onTextEdited(const QString& text) {
    if (mEdit->isReadOnly()) return;
    int position = 0;
    // Half-typed text such as a lone minus sign is skipped, and the track keeps its position.
    if (!positionForText(text, &position)) return;
    const int before = mTrack->position(TessolHSliderBase::kHandleMiddle);
    // The field is not refreshed after this, as that would rewrite the text under the cursor.
    mTrack->setPosition(TessolHSliderBase::kHandleMiddle, position);
    const int now = mTrack->position(TessolHSliderBase::kHandleMiddle);
    if (now != before) emitValueChanging(now);
}

// Settles a typed value: the track takes it, the field shows what the track accepted, and
// valueChanged goes out once. Typing 150 in a 0 to 100 range shows 100 again.
void TessolHSliderEditWidgetBase::onEditingFinished() {
    if (mEdit->isReadOnly()) return;
    int position = 0;
    if (positionForText(mEdit->text(), &position))
        mTrack->setPosition(TessolHSliderBase::kHandleMiddle, position);
    const int now = mTrack->position(TessolHSliderBase::kHandleMiddle);
    // Text that is not a number shows the value again; Return and the focus
    // leaving both finish an edit, the second one finds nothing new.
    mEdit->setText(textForPosition(now));
    if (now == mCommitted) return;
    mCommitted = now;
    emitValueChanged(now);
}

TessolHSliderEditWidget::TessolHSliderEditWidget(QWidget* parent) : TessolHSliderEditWidgetBase(parent) {}

TessolGradientHSliderEditWidget::TessolGradientHSliderEditWidget(QWidget* parent)
    : TessolHSliderEditWidgetBase(parent) {}

void TessolGradientHSliderEditWidget::setGradientColors(const QList<QColor>& colors) {
    slider()->setGradientStops(evenStops(colors));
}

void TessolGradientHSliderEditWidget::setGradientColors(const QGradientStops& stops) {
    slider()->setGradientStops(stops);
}

// --- Stepped integer ---------------------------------------------------------

TessolSteppedHSliderEditWidgetBase::TessolSteppedHSliderEditWidgetBase(QWidget* parent)
    : TessolHSliderEditWidgetBase(parent) {
    // Installs a list at once, so the slider has steps before its owner chooses others.
    init0to100SteppedValues();
}

VXResult TessolSteppedHSliderEditWidgetBase::setSteppedValues(const QList<int>& values, int count) {
    // A count of zero or less, or one not below the list's size, takes the whole list.
    QList<int> list = (count > 0 && count < values.size()) ? values.mid(0, count) : values;
    if (list.size() < 2) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Read before mValues is replaced, because value() looks the position up in the old list.
    const int keep = mValues.isEmpty() ? list.first() : value();
    // Must precede setTrackRange, which refreshes the text and so already looks values up in the
    // new list.
    mValues = list;
    setTrackRange(0, mValues.size() - 1);
    // Moves to the new step nearest the old value, without a signal.
    setValueAndBlockSignals(keep);
    return kVXNoErr;
}

bool TessolSteppedHSliderEditWidgetBase::setRange(int minimum, int maximum) {
    // The difference is taken in 64 bits, as two distant ints would overflow. The limit also
    // bounds the list built below, which has an entry for each whole number.
    if (minimum > maximum || qint64(maximum) - minimum > kVXWidgetsMaxSteps) return false;
    QList<int> list;
    for (int v = minimum; v <= maximum; ++v)
        list.append(v);
    if (list.size() < 2) list.append(maximum); // one value: a still slider
    return setSteppedValues(list) == kVXNoErr;
}

namespace {

// Joins several pairs, each with its own number of steps, into one list. stepsPerPair needs a
// positive count for every neighbouring pair, so one entry fewer than the breakpoints.
QList<int> stepsFromBreakpoints(const QList<int>& breakpoints, const QList<int>& stepsPerPair) {
    QList<int> out;
    for (int i = 0; i + 1 < breakpoints.size(); ++i) {
        QList<int> part;
        VXWidgetsBuildSteppedValuesFromBreakpoints({breakpoints[i], breakpoints[i + 1]}, stepsPerPair[i],
                                                   &part);
        // The pair's end is also the start of the next pair and would otherwise appear twice.
        part.removeLast();
        out += part;
    }
    out.append(breakpoints.last());
    return out;
}

} // namespace

void TessolSteppedHSliderEditWidgetBase::initMinus100toPlus100SteppedValues() {
    setSteppedValues(stepsFromBreakpoints({-100, 100}, {200}));
}

void TessolSteppedHSliderEditWidgetBase::initMinus400toPlus400SteppedValues() {
    // Fine steps near zero where most adjustments are made.
    setSteppedValues(stepsFromBreakpoints({-400, -100, 100, 400}, {60, 200, 60}));
}

void TessolSteppedHSliderEditWidgetBase::init0to100SteppedValues() {
    setSteppedValues(stepsFromBreakpoints({0, 100}, {100}));
}

void TessolSteppedHSliderEditWidgetBase::init0to200SteppedValues() {
    // Steps of 1 up to 100 and of 2 above: index 100 is 100, index 101 is 102 and index 150 is
    // 200.
    setSteppedValues(stepsFromBreakpoints({0, 100, 200}, {100, 50}));
}

void TessolSteppedHSliderEditWidgetBase::init0to64SteppedValues() {
    setSteppedValues(stepsFromBreakpoints({0, 64}, {64}));
}

int TessolSteppedHSliderEditWidgetBase::valueForPosition(int position) const {
    if (mValues.isEmpty()) return position;
    return mValues.value(std::clamp(position, 0, int(mValues.size()) - 1));
}

// Finds the index of the nearest step with a linear search, so the list need not be sorted. On a
// tie the earlier index stays: in the 0 to 200 list, 101 lies between 100 and 102 and takes 100.
// The 64-bit difference cannot overflow.
int TessolSteppedHSliderEditWidgetBase::positionForValue(int value) const {
    int best = 0;
    for (int i = 1; i < mValues.size(); ++i)
        if (std::abs(qint64(mValues[i]) - value) < std::abs(qint64(mValues[best]) - value)) best = i;
    return best;
}

bool TessolSteppedHSliderEditWidgetBase::positionForText(const QString& text, int* position) const {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) return false;
    *position = positionForValue(v);
    return true;
}

TessolSteppedHSliderEditWidget::TessolSteppedHSliderEditWidget(QWidget* parent)
    : TessolSteppedHSliderEditWidgetBase(parent) {}

TessolGradientSteppedHSliderEditWidget::TessolGradientSteppedHSliderEditWidget(QWidget* parent)
    : TessolSteppedHSliderEditWidgetBase(parent) {}

void TessolGradientSteppedHSliderEditWidget::setGradientColors(const QList<QColor>& colors) {
    slider()->setGradientStops(evenStops(colors));
}

void TessolGradientSteppedHSliderEditWidget::setGradientColors(const QGradientStops& stops) {
    slider()->setGradientStops(stops);
}

// --- Stepped real ------------------------------------------------------------

TessolSteppedHSliderDoubleEditWidgetBase::TessolSteppedHSliderDoubleEditWidgetBase(QWidget* parent)
    : TessolHSliderEditWidgetBase(parent) {
    initPoint1to60SteppedValues();
}

VXResult TessolSteppedHSliderDoubleEditWidgetBase::setSteppedValues(const QList<double>& values, int count,
                                                                    int decimals) {
    QList<double> list = (count > 0 && count < values.size()) ? values.mid(0, count) : values;
    if (list.size() < 2) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A NaN in the list would break the nearest-step search, because every comparison with it is
    // false.
    for (double v : list)
        if (!std::isfinite(v)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Read from the old list, as in the integer version, before mValues changes.
    const double keep = mValues.isEmpty() ? list.first() : value();
    mValues = list;
    mDecimals = std::clamp(decimals, 0, 10);
    setTrackRange(0, mValues.size() - 1);
    setValueAndBlockSignals(keep);
    return kVXNoErr;
}

// The different return type means this hides the base's int value() and does not override it.
double TessolSteppedHSliderDoubleEditWidgetBase::value() const {
    if (mValues.isEmpty()) return 0.0;
    return mValues.value(
        std::clamp(slider()->position(TessolHSliderBase::kHandleMiddle), 0, int(mValues.size()) - 1));
}

int TessolSteppedHSliderDoubleEditWidgetBase::positionForReal(double value) const {
    int best = 0;
    for (int i = 1; i < mValues.size(); ++i)
        if (std::fabs(mValues[i] - value) < std::fabs(mValues[best] - value)) best = i;
    return best;
}

void TessolSteppedHSliderDoubleEditWidgetBase::setValue(double value) {
    setTrackPosition(TessolHSliderBase::kHandleMiddle, positionForReal(value), true);
}

void TessolSteppedHSliderDoubleEditWidgetBase::setValueAndBlockSignals(double value) {
    setTrackPosition(TessolHSliderBase::kHandleMiddle, positionForReal(value), false);
}

void TessolSteppedHSliderDoubleEditWidgetBase::initPoint1to60SteppedValues() {
    // Tenths up to 2, halves up to 10, whole numbers up to 60.
    QList<double> list;
    for (int i = 1; i <= 20; ++i)
        list.append(i / 10.0);
    // Starts at 2.5, one step past the 2.0 that ends the tenths, so no value repeats; the whole
    // numbers likewise start at 11. That makes 20 + 16 + 50 = 86 positions.
    for (int i = 5; i <= 20; ++i)
        list.append(i / 2.0);
    for (int i = 11; i <= 60; ++i)
        list.append(i);
    setSteppedValues(list, list.size(), 1);
}

QString TessolSteppedHSliderDoubleEditWidgetBase::textForPosition(int position) const {
    if (mValues.isEmpty()) return QString();
    // Uses the user's decimal sign and a fixed number of decimals, so with one decimal 11 is shown
    // as 11.0.
    return QLocale().toString(mValues.value(std::clamp(position, 0, int(mValues.size()) - 1)), 'f',
                              mDecimals);
}

bool TessolSteppedHSliderDoubleEditWidgetBase::positionForText(const QString& text, int* position) const {
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    // If the user's locale cannot read the text, the plain form with a decimal point is tried.
    if (!ok) v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *position = positionForReal(v);
    return true;
}

void TessolSteppedHSliderDoubleEditWidgetBase::emitValueChanging(int position) {
    emit valueChanging(mValues.value(position));
}

void TessolSteppedHSliderDoubleEditWidgetBase::emitValueChanged(int position) {
    emit valueChanged(mValues.value(position));
}

TessolSteppedHSliderDoubleEditWidget::TessolSteppedHSliderDoubleEditWidget(QWidget* parent)
    : TessolSteppedHSliderDoubleEditWidgetBase(parent) {}

TessolGradientSteppedHSliderDoubleEditWidget::TessolGradientSteppedHSliderDoubleEditWidget(QWidget* parent)
    : TessolSteppedHSliderDoubleEditWidgetBase(parent) {}

void TessolGradientSteppedHSliderDoubleEditWidget::setGradientColors(const QList<QColor>& colors) {
    slider()->setGradientStops(evenStops(colors));
}

void TessolGradientSteppedHSliderDoubleEditWidget::setGradientColors(const QGradientStops& stops) {
    slider()->setGradientStops(stops);
}

// ---- The keyboard a shortcut gave to a slider ----------------------------------------

VXShortcutSliderEventFilter::VXShortcutSliderEventFilter(TessolHSliderEditWidgetBase* slider,
                                                         QShortcut* shortcut, QObject* parent)
    : QObject(parent), mSlider(slider), mShortcut(shortcut) {
    // The filter sits on the text field, since that is where the keyboard focus is. It passes
    // events through until setActive turns it on.
    if (slider && slider->lineEdit()) slider->lineEdit()->installEventFilter(this);
}

void VXShortcutSliderEventFilter::setActive(bool active) {
    mActive = active && mSlider;
}

// Ends the filter for good. It can run from inside eventFilter, so the object is deleted later and
// not under its own running method; clearing mActive stops it from acting in the meantime.
void VXShortcutSliderEventFilter::end() {
    mActive = false;
    if (mSlider && mSlider->lineEdit()) mSlider->lineEdit()->removeEventFilter(this);
    deleteLater();
}

// Returning false lets the field handle the event as usual, while true keeps it from the field.
// Digits and other editing keys therefore still reach the field.
bool VXShortcutSliderEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!mActive || !mSlider || watched != mSlider->lineEdit()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        if (event->type() == QEvent::KeyPress &&
            (code == Qt::Key_Escape || code == Qt::Key_Return || code == Qt::Key_Enter)) {
            QWidget* window = mSlider->window();
            // Done before the focus moves, so the FocusOut caused by setFocus does not come back
            // here.
            end();
            // Return still commits a typed value; Escape gives the
            // keyboard back.
            if (code != Qt::Key_Escape) return false;
            if (window) window->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (code != Qt::Key_Up && code != Qt::Key_Down && code != Qt::Key_Left && code != Qt::Key_Right)
            return false;
        TessolHSliderBase* track = mSlider->slider();
        if (!track) return false;
        // The track moves by steps of one: Shift takes ten at once.
        const int steps =
            event->type() == QEvent::KeyPress && (key->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        // With Shift the press is repeated ten times but the release is sent once. From 20 on a
        // slider with steps of 1, Shift+Right gives ten valueChanging signals up to 30, and
        // letting go gives one valueChanged.
        for (int i = 0; i < steps; ++i) {
            // The modifiers are dropped, but the auto-repeat flag is kept: the track needs it to
            // tell a repeat from the real release. sendEvent returns after delivery, so the event
            // can live on the stack.
            QKeyEvent copy(event->type(), code, Qt::NoModifier, QString(), key->isAutoRepeat());
            QCoreApplication::sendEvent(track, &copy);
        }
        // The field holds the keyboard: it shows the stepped value (it is
        // what a Return or the change's name takes).
        mSlider->refreshText(true);
        // Kept from the field, where Left and Right would also move the text cursor.
        return true;
    }
    case QEvent::FocusOut:
        // Once the field loses the focus the filter's job is over; the event itself still goes
        // through, so the field can finish its edit.
        end();
        return false;
    default:
        return false;
    }
}

#include "vx/widgets/moc_TessolSliders.cpp"
