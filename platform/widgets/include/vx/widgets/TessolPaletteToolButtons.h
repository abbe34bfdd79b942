#pragma once
// The buttons of the tools in the edit palette and the tool wells, one class
// per tool. A tool well tells which tool a button stands for by its class
// (SXToolViewCtrlr's table), and each class gives its button the tool's
// name as text: the tool well shows it as the button's label, and the
// keyboard-shortcuts editor lists the button under it, in the group
// "Tools" (the shortcut manager keys buttons by their text, so a user's key
// for "Crop Tool" reaches the crop button of every module). A double click
// emits buttonDoubleClicked besides the two clicks.

#include <QString>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"

class TessolPaletteToolButton : public TessolToolButton {
    Q_OBJECT
public:
    // The dynamic property the shortcut manager reads a command's group
    // from, and the group of the tool buttons.
    static constexpr const char* kShortcutGroupProperty = "shortcutGroup";
    static QString shortcutGroup();

    TessolPaletteToolButton(TessolIcons::Glyph glyph, const QString& text, const QString& toolTip,
                            QWidget* parent = nullptr);

signals:
    void buttonDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TessolMoveToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolMoveToolButton(QWidget* parent = nullptr);
};

class TessolCropToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolCropToolButton(QWidget* parent = nullptr);
};

class TessolMaskingBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolMaskingBrushToolButton(QWidget* parent = nullptr);
};

class TessolAdjustmentBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolAdjustmentBrushToolButton(QWidget* parent = nullptr);
};

class TessolMaskingBugToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolMaskingBugToolButton(QWidget* parent = nullptr);
};

class TessolAdjustableGradientToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolAdjustableGradientToolButton(QWidget* parent = nullptr);
};

class TessolRefineBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolRefineBrushToolButton(QWidget* parent = nullptr);
};

class TessolChiselBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolChiselBrushToolButton(QWidget* parent = nullptr);
};

class TessolBlurBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolBlurBrushToolButton(QWidget* parent = nullptr);
};

class TessolEraskoToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolEraskoToolButton(QWidget* parent = nullptr);
};

class TessolRetouchToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolRetouchToolButton(QWidget* parent = nullptr);
};

class TessolCloneStampToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolCloneStampToolButton(QWidget* parent = nullptr);
};

class TessolHealingBrushToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolHealingBrushToolButton(QWidget* parent = nullptr);
};

class TessolPanToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolPanToolButton(QWidget* parent = nullptr);
};

class TessolQuickMaskToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolQuickMaskToolButton(QWidget* parent = nullptr);
};

class TessolZoomToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolZoomToolButton(QWidget* parent = nullptr);
};

class TessolLineMaskToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolLineMaskToolButton(QWidget* parent = nullptr);
};

class TessolPortraitToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolPortraitToolButton(QWidget* parent = nullptr);
};

class TessolTextToolButton : public TessolPaletteToolButton {
    Q_OBJECT
public:
    explicit TessolTextToolButton(QWidget* parent = nullptr);
};
