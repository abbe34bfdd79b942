#pragma once
// The slider edit family of the settings panes: a horizontal track with a
// number field and a label of its own. The track can carry up to three
// handles (a middle value between a lower and an upper one, as the mask
// levels do). Stepped sliders move over a list of values (positions are
// indices into the list); the named lists below are the ones the panes'
// binding tables ask for by name.
//
// Signals: valueChanging while the user drags a handle, types a number or
// holds an arrow key, valueChanged once when the drag ends, the number is
// entered or the key is released; the same pairs for the lower and upper
// handles. setValue and the other plain setters emit valueChanged when the
// value changes; the ...AndBlockSignals setters emit nothing.

#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "vx/core/VXResult.h"

class QLineEdit;
class TessolLabel;

// A slider that paints a gradient behind its track. An empty list is
// ignored (the track keeps its look).
class IVXSliderWidget {
public:
    virtual ~IVXSliderWidget() = default;
    // Colours spread evenly from the left end to the right end.
    virtual void setGradientColors(const QList<QColor>& colors) = 0;
    // Colours at positions 0 (left) to 1 (right).
    virtual void setGradientColors(const QGradientStops& stops) = 0;
};

// The track: positions minimum..maximum, up to three handles.
class TessolHSliderBase : public QWidget {
    Q_OBJECT
public:
    enum SliderHandle {
        kHandleNone = 0,
        kHandleMiddle = 1,
        kHandleLower = 2,
        kHandleUpper = 4,
    };

    explicit TessolHSliderBase(QWidget* parent = nullptr);
    // A range with minimum > maximum is refused. Handles are clamped.
    bool setRange(int minimum, int maximum);
    int minimum() const { return mMin; }
    int maximum() const { return mMax; }
    // Which handles show (flags of SliderHandle); none gives the middle one.
    void setHandles(int handles);
    int handles() const { return mHandles; }
    int position(SliderHandle handle) const;
    // Sets a handle's position without signals; clamped to the range and
    // kept in order (lower <= middle <= upper).
    void setPosition(SliderHandle handle, int position);
    void setGradientStops(const QGradientStops& stops);
    QGradientStops gradientStops() const { return mStops; }
    // The x coordinate of a position's handle centre (tests drag with it).
    int xForPosition(int position) const;
    // A handle is held by the pointer or an arrow key (its change is under
    // way until the release).
    bool handleHeld() const { return mDragging != kHandleNone || mKeyHandle != kHandleNone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user moves a handle (press, drag, arrow keys).
    void handleMoving(int handle, int position);
    // The user let go of a handle (release, key release).
    void handleReleased(int handle, int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int positionForX(int x) const;
    SliderHandle handleNear(int x) const;
    int clampFor(SliderHandle handle, int position) const;
    void moveHandle(SliderHandle handle, int position);

    int mMin = 0;
    int mMax = 100;
    int mHandles = kHandleMiddle;
    int mMiddle = 0;
    int mLower = 0;
    int mUpper = 100;
    SliderHandle mDragging = kHandleNone;
    int mKeyHandle = kHandleNone;
    QGradientStops mStops;
};

// Label, track and number field. The track's positions are the values
// (integer sliders); stepped sliders map positions to their list.
class TessolHSliderEditWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit TessolHSliderEditWidgetBase(QWidget* parent = nullptr);

    TessolLabel* label() const { return mLabel; }
    QLineEdit* lineEdit() const { return mEdit; }
    TessolHSliderBase* slider() const { return mTrack; }
    void setLabelText(const QString& text);
    QString labelText() const;

    // Range of the values (integer sliders); refused when minimum > maximum.
    virtual bool setRange(int minimum, int maximum);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    int minimum() const;
    int maximum() const;

    // The middle handle's value.
    int value() const;
    void setValue(int value);
    void setValueAndBlockSignals(int value);
    int lowerValue() const;
    void setLowerValue(int value);
    void setLowerValueAndBlockSignals(int value);
    int upperValue() const;
    void setUpperValue(int value);
    void setUpperValueAndBlockSignals(int value);

    // Flags of TessolHSliderBase::SliderHandle. With the lower or upper
    // handle the number field shows the middle value (or, without a middle
    // handle, "lower - upper") and is read-only.
    void setSliderHandles(int handles);
    int sliderHandles() const;
    // The hue spectrum behind the track.
    void initHueColors();

signals:
    void valueChanging(int value);
    void valueChanged(int value);
    void lowerValueChanging(int value);
    void lowerValueChanged(int value);
    void upperValueChanging(int value);
    void upperValueChanged(int value);
    void labelDoubleClicked();

protected:
    // Value of a track position and back (stepped sliders map through their
    // list); the text shown for a position and the position of a typed text.
    virtual int valueForPosition(int position) const { return position; }
    virtual int positionForValue(int value) const { return value; }
    virtual QString textForPosition(int position) const;
    virtual bool positionForText(const QString& text, int* position) const;
    // Emit the middle handle's signals for a position (the double slider
    // emits its real values instead).
    virtual void emitValueChanging(int position);
    virtual void emitValueChanged(int position);
    void setTrackRange(int minimum, int maximum);
    void setTrackPosition(TessolHSliderBase::SliderHandle handle, int position, bool notify);
    // The number field shows the value (not while the user types in it,
    // unless a key stepped the slider).
    void refreshText(bool evenWithKeyboard = false);

private:
    friend class VXShortcutSliderEventFilter;
    void onHandleMoving(int handle, int position);
    void onHandleReleased(int handle, int position);
    void onTextEdited(const QString& text);
    void onEditingFinished();

    TessolLabel* mLabel;
    TessolHSliderBase* mTrack;
    QLineEdit* mEdit;
    int mCommitted = 0; // the middle position last reported as changed
};

class TessolHSliderEditWidget : public TessolHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolHSliderEditWidget(QWidget* parent = nullptr);
};

class TessolGradientHSliderEditWidget : public TessolHSliderEditWidgetBase, public IVXSliderWidget {
    Q_OBJECT
public:
    explicit TessolGradientHSliderEditWidget(QWidget* parent = nullptr);
    void setGradientColors(const QList<QColor>& colors) override;
    void setGradientColors(const QGradientStops& stops) override;
};

// Integer values from a list: the track's positions are indices.
class TessolSteppedHSliderEditWidgetBase : public TessolHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolSteppedHSliderEditWidgetBase(QWidget* parent = nullptr);

    // The first count values of the list (count 0 or beyond the list: all
    // of it). Fewer than two values is refused with 1005 and the slider
    // keeps its list and value. The value stays the nearest one.
    VXResult setSteppedValues(const QList<int>& values, int count = 0);
    QList<int> steppedValues() const { return mValues; }
    // A plain range becomes every integer from minimum to maximum.
    bool setRange(int minimum, int maximum) override;

    // The named lists.
    void initMinus100toPlus100SteppedValues();
    void initMinus400toPlus400SteppedValues();
    void init0to100SteppedValues();
    void init0to200SteppedValues();
    void init0to64SteppedValues();

protected:
    int valueForPosition(int position) const override;
    int positionForValue(int value) const override;
    bool positionForText(const QString& text, int* position) const override;

private:
    QList<int> mValues;
};

class TessolSteppedHSliderEditWidget : public TessolSteppedHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolSteppedHSliderEditWidget(QWidget* parent = nullptr);
};

class TessolGradientSteppedHSliderEditWidget : public TessolSteppedHSliderEditWidgetBase,
                                               public IVXSliderWidget {
    Q_OBJECT
public:
    explicit TessolGradientSteppedHSliderEditWidget(QWidget* parent = nullptr);
    void setGradientColors(const QList<QColor>& colors) override;
    void setGradientColors(const QGradientStops& stops) override;
};

// Real values from a list, shown with a number of decimals. Emits the
// real-valued signals only (not the integer ones of the base).
class TessolSteppedHSliderDoubleEditWidgetBase : public TessolHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolSteppedHSliderDoubleEditWidgetBase(QWidget* parent = nullptr);

    // As the integer form; decimals below 0 are taken as 0.
    VXResult setSteppedValues(const QList<double>& values, int count, int decimals);
    QList<double> steppedValues() const { return mValues; }
    int decimals() const { return mDecimals; }

    double value() const;
    void setValue(double value);
    void setValueAndBlockSignals(double value);

    // The named list: 0.1 to 60.
    void initPoint1to60SteppedValues();

signals:
    void valueChanging(double value);
    void valueChanged(double value);

protected:
    QString textForPosition(int position) const override;
    bool positionForText(const QString& text, int* position) const override;
    void emitValueChanging(int position) override;
    void emitValueChanged(int position) override;

private:
    int positionForReal(double value) const;

    QList<double> mValues;
    int mDecimals = 1;
};

class TessolSteppedHSliderDoubleEditWidget : public TessolSteppedHSliderDoubleEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolSteppedHSliderDoubleEditWidget(QWidget* parent = nullptr);
};

// The same over a colour gradient (the develop pane's exposure).
class TessolGradientSteppedHSliderDoubleEditWidget : public TessolSteppedHSliderDoubleEditWidgetBase,
                                                     public IVXSliderWidget {
    Q_OBJECT
public:
    explicit TessolGradientSteppedHSliderDoubleEditWidget(QWidget* parent = nullptr);
    void setGradientColors(const QList<QColor>& colors) override;
    void setGradientColors(const QGradientStops& stops) override;
};

// Step lists. Both refuse, with 1005 and the outputs untouched, what would
// divide by zero or never end: a step that is not positive or not finite,
// minimum equal to maximum (no steps), a step that does not lead from
// minimum to maximum or gives more than kVXWidgetsMaxSteps steps; fewer than
// two breakpoints or a step count that is not positive.
constexpr int kVXWidgetsMaxSteps = 100000;
// n = round((max - min) / step) values min + i (max - min) / n, i = 0..n,
// and the decimals of the step.
VXResult VXWidgetsBuildSteppedValues(double minimum, double maximum, double step, QList<double>* values,
                                     int* decimals);
// For each pair of consecutive breakpoints (a, b): round(a + j (b - a) /
// steps) for j = 0..steps-1; then the last breakpoint.
VXResult VXWidgetsBuildSteppedValuesFromBreakpoints(const QList<int>& breakpoints, int steps,
                                                    QList<int>* values);

class QShortcut;

// The keyboard a shortcut gave to a slider (a develop slider's key): while
// active, Up and Right move it a step, Down and Left back (Shift: ten), as
// a drag does — the values while the key is held, one change when it is
// let go; Return, Escape or the keyboard leaving the slider's number field
// ends it (Escape hands the keyboard back to the window). It goes with its
// parent or when it ends.
class VXShortcutSliderEventFilter : public QObject {
public:
    VXShortcutSliderEventFilter(TessolHSliderEditWidgetBase* slider, QShortcut* shortcut, QObject* parent);
    void setActive(bool active);
    bool isActive() const { return mActive; }
    TessolHSliderEditWidgetBase* slider() const { return mSlider.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();
    QPointer<TessolHSliderEditWidgetBase> mSlider;
    QPointer<QShortcut> mShortcut;
    bool mActive = false;
};
