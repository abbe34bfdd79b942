#pragma once
// The frame's tool buttons. A button's style says where it stands in a group
// of buttons, so a group draws as one joined strip: 7 alone, 8 the first of
// a group, 9 a middle one, 10 the last. Other styles draw as a plain flat
// button. A group runs top to bottom in a vertical tool bar and left to
// right in a horizontal one.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/widgets/TessolIcons.h"

class QMenu;

class TessolToolButton : public QToolButton {
    Q_OBJECT
public:
    enum ButtonStyle {
        kStyleFlat = 0,
        // A badge: its two-state icon shows whether it is checked (no
        // accent behind it).
        kStyleBadge = 1,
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
    // An on/off tool from one single-colour image (its alpha is the shape):
    // the button becomes checkable; the image is drawn dim while off,
    // brighter under the mouse, white while on, over the accent fill. A
    // badge (badge true) has no fill and shows "on" with the image in the
    // accent colour. A null image leaves the button without an icon.
    void initOnOffStyle(const QImage& image, bool badge);
    // A colour swatch (the colour-label filters): filled with the colour
    // of its state inside a thin dark frame instead of an icon. Invalid
    // colours end it.
    void setSwatchColors(const QColor& normal, const QColor& checked, const QColor& disabled);
    QColor swatchColor() const;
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
    QColor mSwatch[3]; // normal, checked, disabled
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

// The kinds of tool button the settings panes put in their headers and
// option areas. Each is a plain TessolToolButton with its glyph and tool tip.

// Resets a pane (or a section) to its defaults.
class TessolResetToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolResetToolButton(QWidget* parent = nullptr);
};

// Shows or hides a section: a checkable arrow, right while closed and down
// while open.
class TessolDisclosureButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolDisclosureButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the masking options; shows the mask's thumbnail once it has one.
class TessolMaskToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolMaskToolButton(QWidget* parent = nullptr);
    // The thumbnail shown while the button is checked.
    void setMaskPixmap(const QPixmap& pixmap);
    bool hasMaskPixmap() const { return mHasPixmap; }
    // Back to the plain mask glyph.
    void resetIcon();

private:
    bool mHasPixmap = false;
};

// Opens the blending options (checkable).
class TessolBlendToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolBlendToolButton(QWidget* parent = nullptr);
};

// Starts picking a colour in the image (checkable; the pane ends the pick).
class TessolDropperToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolDropperToolButton(QWidget* parent = nullptr);
};

// Starts placing a centre on the image (checkable; the pane ends the
// session).
class TessolCenteringToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolCenteringToolButton(QWidget* parent = nullptr);
};

// The lens flare's two centring tools: where the light comes from, and
// where the camera looks.
class TessolLightSourceCenteringToolButton : public TessolCenteringToolButton {
    Q_OBJECT
public:
    explicit TessolLightSourceCenteringToolButton(QWidget* parent = nullptr);
};

class TessolCameraCenteringToolButton : public TessolCenteringToolButton {
    Q_OBJECT
public:
    explicit TessolCameraCenteringToolButton(QWidget* parent = nullptr);
};

class TessolAddToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolAddToolButton(QWidget* parent = nullptr);
};

class TessolCopyToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolCopyToolButton(QWidget* parent = nullptr);
};

class TessolDeleteToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolDeleteToolButton(QWidget* parent = nullptr);
};

class TessolMergeToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolMergeToolButton(QWidget* parent = nullptr);
};

// The layer strip's blending button: it opens the blend-mode menu given
// to it (not checkable).
class TessolSmartLayerToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolSmartLayerToolButton(QWidget* parent = nullptr);
};

// A swatch that opens the colour dialog (through TessolDialogSeam).
// colorChanging while the dialog's current colour moves, colorChanged once
// when the dialog is accepted with a different colour; cancelling puts the
// colour from before back (colorChanging with it when it had moved) and
// emits colorPickerCanceled.
class TessolColorPickerButton : public QToolButton {
    Q_OBJECT
public:
    explicit TessolColorPickerButton(QWidget* parent = nullptr);
    QColor color() const { return mColor; }
    // Emits nothing.
    void setColor(const QColor& color);
    // The colour as the swatch paints it (opaque).
    QColor displayColor() const;
    void setDialogTitle(const QString& title) { mTitle = title; }
    // Runs the colour dialog now (what a click does).
    void pickColor();

signals:
    void colorChanging(const QColor& color);
    void colorChanged(const QColor& color);
    void colorPickerCanceled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor = Qt::white;
    QString mTitle;
};
