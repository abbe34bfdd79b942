/*
 * Defines the checkable buttons of a tool palette. The shared base sets up the text, tip and
 * shortcut group and turns a left double click into a signal; the subclasses here only hand it a
 * fixed glyph, name and tip. What a tool does is left to whoever listens to the button, so a new
 * tool needs little more than another such constructor.
 */
#include "vx/widgets/TessolPaletteToolButtons.h"

#include <QMouseEvent>

// The name is translated at the time of the call, so code that compares groups should call this
// and not test for the English word.
QString TessolPaletteToolButton::shortcutGroup() {
    return tr("Tools");
}

TessolPaletteToolButton::TessolPaletteToolButton(TessolIcons::Glyph glyph, const QString& text,
                                                 const QString& toolTip, QWidget* parent)
    : TessolToolButton(glyph, parent) {
    setCheckable(true);
    // Setting a text also sets the shortcut from its mnemonic, so the text must come before the
    // shortcut is cleared. A later setText with an ampersand would bring a mnemonic back.
    setText(text);
    // A text with an ampersand would give the button a mnemonic of its own.
    setShortcut(QKeySequence());
    setToolTip(toolTip);
    // Kept as a dynamic property, the group can be read from a plain QObject pointer without
    // knowing this class. It holds the string as translated at construction.
    setProperty(kShortcutGroupProperty, shortcutGroup());
}

// Qt delivers press, release, double click, release. The first click has therefore been handled
// when this runs, and the signal goes out before the last release. Other mouse buttons get only
// the base handling.
void TessolPaletteToolButton::mouseDoubleClickEvent(QMouseEvent* event) {
    TessolToolButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit buttonDoubleClicked();
}

TessolMoveToolButton::TessolMoveToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kMoveTool, tr("Transform Tool"),
                              tr("Move, scale and rotate the layer"), parent) {}

TessolCropToolButton::TessolCropToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kCropTool, tr("Crop Tool"), tr("Crop and straighten the photo"),
                              parent) {}

TessolMaskingBrushToolButton::TessolMaskingBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kMaskBrushTool, tr("Masking Brush"),
                              tr("Paint the layer's mask in or out"), parent) {}

TessolAdjustmentBrushToolButton::TessolAdjustmentBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kBrushTool, tr("Adjustment Brush"),
                              tr("Paint a local adjustment in or out"), parent) {}

TessolMaskingBugToolButton::TessolMaskingBugToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kMaskBugTool, tr("Masking Bug"),
                              tr("Mask the layer with a shape you drag"), parent) {}

TessolAdjustableGradientToolButton::TessolAdjustableGradientToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kGradientTool, tr("Adjustable Gradient"),
                              tr("Fade a local adjustment across the photo"), parent) {}

TessolRefineBrushToolButton::TessolRefineBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kRefineTool, tr("Refine Brush"), tr("Refine the mask's edges"),
                              parent) {}

// The double click named in the tip has no handler in this constructor; it depends on a receiver
// of buttonDoubleClicked. The same goes for the blur brush and the zoom tool, so keep the tips in
// step with those receivers.
TessolChiselBrushToolButton::TessolChiselBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kChiselTool, tr("Chisel Brush"),
                              tr("Chip away the mask's fringe (double-click: the whole mask)"), parent) {}

TessolBlurBrushToolButton::TessolBlurBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kBlurTool, tr("Blur Brush"),
                              tr("Soften the mask's edges (double-click: the whole mask)"), parent) {}

TessolEraskoToolButton::TessolEraskoToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kEraseTool, tr("Erase Brush"),
                              tr("Paint objects out of the photo"), parent) {}

TessolRetouchToolButton::TessolRetouchToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kRetouchTool, tr("Retouch Brush"), tr("Remove blemishes"),
                              parent) {}

TessolCloneStampToolButton::TessolCloneStampToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kCloneStampTool, tr("Clone Stamp"),
                              tr("Paint with pixels from another part of the photo"), parent) {}

TessolHealingBrushToolButton::TessolHealingBrushToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kHealingTool, tr("Healing Brush"),
                              tr("Paint with pixels from another part, blended in"), parent) {}

TessolPanToolButton::TessolPanToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kPanTool, tr("Pan Tool"), tr("Move the view"), parent) {}

TessolQuickMaskToolButton::TessolQuickMaskToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kQuickMaskTool, tr("Quick Mask"),
                              tr("Mask by painting over what to keep"), parent) {}

TessolZoomToolButton::TessolZoomToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kZoomTool, tr("Zoom Tool"),
                              tr("Zoom and pan the view (double-click: actual pixels)"), parent) {}

TessolLineMaskToolButton::TessolLineMaskToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kLineMaskTool, tr("Line Mask"), tr("Mask along lines you click"),
                              parent) {}

TessolPortraitToolButton::TessolPortraitToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kPortraitTool, tr("Portrait Brush"),
                              tr("Paint a portrait adjustment in or out"), parent) {}

TessolTextToolButton::TessolTextToolButton(QWidget* parent)
    : TessolPaletteToolButton(TessolIcons::kTextTool, tr("Text Tool"), tr("Add text to the photo"), parent) {}

#include "vx/widgets/moc_TessolPaletteToolButtons.cpp"
