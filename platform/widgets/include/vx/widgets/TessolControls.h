#pragma once
// Small controls of the frame and of the settings panes: labels, check
// boxes, push buttons of the footer, combo boxes, the number field, the
// fonts and the background-progress indicator. They carry the theme's look.
//
// Value controls follow one signal discipline: a change the user makes
// emits the control's "changing" signal while it is under way (dragging,
// typing, highlighting) and its "changed" signal once when it is finished;
// the setters named ...AndBlockSignals write a value and emit nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QProgressBar;
class QToolButton;

// A widget that can keep the tab focus among its own children, in an order
// it is given (a pane's sliders' number fields, top to bottom).
class TessolWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolWidget(QWidget* parent = nullptr);
    // Tab and backtab move only among the tab-focus list (or, without a
    // list, among the focusable children) and wrap around inside the widget.
    void setTabFocusChildrenOnly(bool on) { mChildrenOnly = on; }
    bool tabFocusChildrenOnly() const { return mChildrenOnly; }
    // The order of the tab focus; widgets deleted later drop out.
    virtual void setTabFocusList(const QList<QWidget*>& widgets);
    QList<QWidget*> tabFocusList() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QList<QPointer<QWidget>> mTabList;
    bool mChildrenOnly = false;
};

// A text label. Double-clicking it emits doubleClicked() and
// labelDoubleClicked() (a slider's label: reset to the default). After
// enableHoldMousePress() a left press emits holdLabelPressed() and the
// matching release (or the label hiding while held) holdLabelReleased()
// exactly once.
class TessolLabel : public QLabel {
    Q_OBJECT
public:
    explicit TessolLabel(QWidget* parent = nullptr);
    explicit TessolLabel(const QString& text, QWidget* parent = nullptr);
    // 0 plain; 4 a section heading.
    void setLabelStyle(int style);
    int labelStyle() const { return mStyle; }
    void enableHoldMousePress(bool enable = true);
    bool isHoldMousePressEnabled() const { return mHoldEnabled; }
    bool isHeld() const { return mHeld; }

signals:
    // A left press released over the label.
    void clicked();
    void doubleClicked();
    void labelDoubleClicked();
    void holdLabelPressed();
    void holdLabelReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endHold();

    int mStyle = 0;
    bool mHoldEnabled = false;
    bool mHeld = false;
};

class TessolCheckBoxBase : public QCheckBox {
    Q_OBJECT
public:
    explicit TessolCheckBoxBase(QWidget* parent = nullptr);
    void setCheckStateAndBlockSignals(Qt::CheckState state);
    void setCheckedAndBlockSignals(bool checked);

signals:
    // The user ticked or cleared the box (not emitted by the setters).
    void valueChanged(bool checked);
};

class TessolCheckBox : public TessolCheckBoxBase {
    Q_OBJECT
public:
    explicit TessolCheckBox(QWidget* parent = nullptr);
    explicit TessolCheckBox(const QString& text, QWidget* parent = nullptr);
};

// A flat push button; text-only by default.
class TessolButton : public QPushButton {
    Q_OBJECT
public:
    explicit TessolButton(QWidget* parent = nullptr);
    explicit TessolButton(const QString& text, QWidget* parent = nullptr);
    // 0 text only (the only style the frame uses).
    void setButtonStyle(int style) { mStyle = style; }
    int buttonStyle() const { return mStyle; }
    // Room beside the text, in pixels (14 by default); a row of several
    // buttons in a narrow panel takes less so that every label shows whole.
    void setHorizontalPadding(int pixels);

private:
    int mStyle = 0;
};

// The tethered pane's shutter: a round button with its text in the middle.
// Checkable while a bulb exposure can be held open; drawn pressed while
// down or checked, greyed while disabled.
class TessolTakePictureButton : public TessolButton {
    Q_OBJECT
public:
    explicit TessolTakePictureButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The footer's Reset, Sync and Cancel buttons.
class TessolCloseCancelButton : public TessolButton {
    Q_OBJECT
public:
    explicit TessolCloseCancelButton(QWidget* parent = nullptr);
};

// The footer's Done button, drawn in the accent colour.
class TessolSaveButton : public TessolButton {
    Q_OBJECT
public:
    explicit TessolSaveButton(QWidget* parent = nullptr);
};

class TessolResetAllButton : public TessolButton {
    Q_OBJECT
public:
    explicit TessolResetAllButton(QWidget* parent = nullptr);
};

// A combo box: aboutToShowPopup() just before its list opens,
// valueChanging(index) while the user highlights entries of the open list,
// valueChanged(index) once when he picks one (also for the same entry
// again), hidingPopup() when the list closes, picked or not.
class TessolComboBoxBase : public QComboBox {
    Q_OBJECT
public:
    explicit TessolComboBoxBase(QWidget* parent = nullptr);
    void setCurrentIndexAndBlockSignals(int index);
    void showPopup() override;
    void hidePopup() override;
    bool isPopupShown() const { return mPopupShown; }
    // Widens the open list to its widest entry (icon included); with the
    // automatic mode on, each time the list opens.
    void adjustMinimumViewWidth();
    void setAutoAdjustMinimumViewWidth(bool on) { mAutoAdjustViewWidth = on; }

signals:
    void aboutToShowPopup();
    void valueChanging(int index);
    void valueChanged(int index);
    void hidingPopup();

private:
    bool mPopupShown = false;
    bool mAutoAdjustViewWidth = false;
};

class TessolComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    explicit TessolComboBox(QWidget* parent = nullptr);
    // 0 the footer's compact look.
    void setComboStyle(int style);
    int comboStyle() const { return mStyle; }

private:
    int mStyle = 0;
};

// The browse sort order: the standard orders, and a custom order while the
// browse module keeps one.
class TessolSortComboBox : public TessolComboBox {
    Q_OBJECT
public:
    explicit TessolSortComboBox(QWidget* parent = nullptr);
    void enableCustomSort(bool enable);
    bool isCustomSortEnabled() const { return mCustom; }
    // Shows the item of a catalog sort type (4 file name, 3 capture date, 2
    // modified date, 7 rating, 5 file size, 6 file type, 8 the user's own
    // order, which adds "Custom") without telling the listeners; another
    // type leaves the box as it is.
    void setSortType(int32_t type);
    // The catalog sort type of an item (the lookup setSortType goes by);
    // -1 for an index the box does not hold.
    int32_t sortTypeAt(int index) const;
    int32_t currentSortType() const { return sortTypeAt(currentIndex()); }

private:
    bool mCustom = false;
};

// A number field for a real value. Typing a number emits valueChanging
// with it; Return or leaving the field emits valueChanged once with the
// value clamped to the range (nothing when it did not change). Text that is
// not a number puts the last value back and emits nothing.
// The base of the text fields. With the ignore-locale-separator option on
// (the default) the keypad's decimal key types "." whatever the locale;
// off, it types the locale's decimal point ("," in German), as fields of
// numbers a user types in his own way want.
class TessolLineEditBase : public QLineEdit {
    Q_OBJECT
public:
    explicit TessolLineEditBase(QWidget* parent = nullptr);
    void setIgnoreLocaleSeparator(bool ignore) { mIgnoreLocaleSeparator = ignore; }
    bool ignoreLocaleSeparator() const { return mIgnoreLocaleSeparator; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mIgnoreLocaleSeparator = true;
};

// A text field of the panes and dialogs; border style 1 draws a frame
// around it, 0 none.
class TessolLineEdit : public TessolLineEditBase {
    Q_OBJECT
public:
    explicit TessolLineEdit(QWidget* parent = nullptr);
    void setBorderStyle(int style);
    int borderStyle() const { return mBorderStyle; }

private:
    int mBorderStyle = 0;
};

// The search field of the browse module: a text field with a "Search"
// placeholder and a clear button.
class TessolSearchEdit : public TessolLineEdit {
    Q_OBJECT
public:
    explicit TessolSearchEdit(QWidget* parent = nullptr);
};

// An expander: an arrow and a text that open and close a section the owner
// shows and hides. Clicking it toggles; expandedChanged follows every
// change, the user's and setExpanded's.
class TessolAdvancedWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolAdvancedWidget(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }

signals:
    void expandedChanged(bool expanded);

private:
    void refresh();

    class QToolButton* mButton = nullptr;
    bool mExpanded = false;
};

// Dims a window while a modal dialog runs over it: a translucent cover of
// the window's whole area that follows its size. Made over no window it
// stays hidden.
class TessolModalBackground : public QWidget {
    Q_OBJECT
public:
    explicit TessolModalBackground(QWidget* window);
    // Covers the window (raised over its other children) or uncovers it.
    void showBackground();
    void hideBackground();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> mWindow;
};

class TessolDoubleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TessolDoubleLineEdit(QWidget* parent = nullptr);
    // A range with minimum > maximum is refused (the range stays).
    bool setRange(double minimum, double maximum);
    double minimum() const { return mMin; }
    double maximum() const { return mMax; }
    void setDecimals(int decimals);
    int decimals() const { return mDecimals; }
    double value() const { return mValue; }
    // Clamped to the range; valueChanged when the value changes.
    void setValue(double value);
    void setValueAndBlockSignals(double value);

signals:
    void valueChanging(double value);
    void valueChanged(double value);

private:
    void showValue();
    void finishEditing();

    double mMin = -1e9;
    double mMax = 1e9;
    double mValue = 0.0;
    int mDecimals = 2;
};

// The fonts of the widget library.
class TessolFont {
public:
    static QFont mainFont();
    // One point above the main font (category rows over their presets).
    static QFont fontPlus();
    static QFont largeFont();
    static QFont smallFont();
    static QFont boldFont();
    // The largest and smallest texts (thumbnail cell labels).
    static QFont extraLargeFont();
    static QFont extraSmallFont();
};

// The footer's indicator of background work (exports, imports): hidden
// while nothing runs. Its stop button asks to cancel the job shown.
class TessolBackgroundProgressWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolBackgroundProgressWidget(QWidget* parent = nullptr);
    // percent < 0: indeterminate; text empty hides the label. A job that
    // can be stopped shows the stop button.
    void setProgress(int percent, const QString& text, bool cancelable = false);
    void clearProgress();

signals:
    // The stop button was pressed (it stays disabled until the next report).
    void progressCanceled();

private:
    QProgressBar* mBar;
    QLabel* mLabel;
    QToolButton* mStop;
};
