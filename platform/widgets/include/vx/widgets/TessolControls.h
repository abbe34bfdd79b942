#pragma once
// Small controls of the frame: labels, check boxes, push buttons of the
// footer, combo boxes and the background-progress indicator. They carry the
// theme's look; behaviour is Qt's.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QProgressBar;

class TessolLabel : public QLabel {
    Q_OBJECT
public:
    explicit TessolLabel(QWidget* parent = nullptr);
};

class TessolCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TessolCheckBox(QWidget* parent = nullptr);
};

// A flat push button; text-only by default.
class TessolButton : public QPushButton {
    Q_OBJECT
public:
    explicit TessolButton(QWidget* parent = nullptr);
    // 0 text only (the only style the frame uses).
    void setButtonStyle(int style) { mStyle = style; }
    int buttonStyle() const { return mStyle; }

private:
    int mStyle = 0;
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

class TessolComboBox : public QComboBox {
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

private:
    bool mCustom = false;
};

// The footer's indicator of background work (exports, imports): hidden
// while nothing runs.
class TessolBackgroundProgressWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolBackgroundProgressWidget(QWidget* parent = nullptr);
    // percent < 0: indeterminate; text empty hides the label.
    void setProgress(int percent, const QString& text);
    void clearProgress();

private:
    QProgressBar* mBar;
    QLabel* mLabel;
};
