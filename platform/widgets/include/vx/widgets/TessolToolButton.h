#pragma once
// The frame's tool buttons. A button's style says where it stands in a group
// of buttons, so a group draws as one joined strip: 7 alone, 8 the first of
// a group, 9 a middle one, 10 the last. Other styles draw as a plain flat
// button. A group runs top to bottom in a vertical tool bar and left to
// right in a horizontal one.

#include <QImage>
#include <QToolButton>

#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/widgets/TessolIcons.h"

class QMenu;

class TessolToolButton : public QToolButton {
    Q_OBJECT
public:
    enum ButtonStyle {
        kStyleFlat = 0,
        kStyleSingle = 7,
        kStyleGroupFirst = 8,
        kStyleGroupMiddle = 9,
        kStyleGroupLast = 10,
    };
    // Button images of the widget library by number (1 the dual-mode button,
    // 3 the print button).
    enum ButtonImage { kImageNone = 0, kImageDualMode = 1, kImagePrint = 3 };

    explicit TessolToolButton(QWidget* parent = nullptr);
    TessolToolButton(const QImage& image, QWidget* parent = nullptr);
    TessolToolButton(ButtonImage image, QWidget* parent = nullptr);
    TessolToolButton(TessolIcons::Glyph glyph, QWidget* parent = nullptr);

    void setButtonStyle(int style);
    int buttonStyle() const { return mStyle; }
    void setGlyph(TessolIcons::Glyph glyph);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool groupRunsVertically() const;

    int mStyle = kStyleFlat;
    bool mHover = false;
};

// Two chevrons that show whether a panel is expanded: the state is the
// direction the panel would move when clicked.
class TessolDoubleArrowButton : public TessolToolButton {
    Q_OBJECT
public:
    // pointsLeft: the glyph of state true.
    explicit TessolDoubleArrowButton(bool pointsLeftWhenTrue, QWidget* parent = nullptr);
    void setDoubleArrowState(bool state);
    bool doubleArrowState() const { return mState; }

private:
    bool mLeftWhenTrue;
    bool mState = false;
};

class TessolRotateClockwiseToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolRotateClockwiseToolButton(QWidget* parent = nullptr);
};

class TessolRotateCounterClockwiseToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolRotateCounterClockwiseToolButton(QWidget* parent = nullptr);
};

// Chooses the preview's display mode from a menu: one view, or the pairs.
class TessolDisplayModeToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolDisplayModeToolButton(QWidget* parent = nullptr);
    VXPreviewDisplayMode displayMode() const { return mMode; }

public slots:
    // Shows the mode (the menu's check mark); emits nothing.
    void setDisplayMode(VXPreviewDisplayMode mode);

signals:
    // The user chose a mode from the menu.
    void displayModeActivated(VXPreviewDisplayMode mode);

private:
    QMenu* mMenu;
    VXPreviewDisplayMode mMode = kVXPreviewDisplayModeSingle;
};

class TessolMaskPreviewToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolMaskPreviewToolButton(QWidget* parent = nullptr);
};

class TessolSoftProofToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolSoftProofToolButton(QWidget* parent = nullptr);
};

// Checked while the unedited image is shown.
class TessolPreviewOriginalButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolPreviewOriginalButton(QWidget* parent = nullptr);
};
