/*
 * Sizes and paints flat tool buttons itself instead of leaving that to the widget style, and
 * builds on this base a family of small buttons that differ mainly in glyph, tooltip and
 * checkability. Constructors and setters store an icon, a group style or swatch colours, the enter
 * and leave events keep a hover flag, and one paint routine turns these, with the checked, down
 * and enabled state, into fill, seam, icon and text. The size hint and the painting use matching
 * gaps, so they have to change together. The colour picker stands apart from that base and runs a
 * modal choice with live signals and a way back on cancel.
 */
#include "vx/widgets/TessolToolButton.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

#include <algorithm>

#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"

namespace {

constexpr int kIconSize = 22;
constexpr qreal kRadius = 5.0;

// The start of a group is its top when vertical and its left when horizontal, so two radii decide
// four corners. For kStyleGroupFirst rs is 5 and re is 0: a vertical group rounds top-left and
// top-right, a horizontal one top-left and bottom-left. Any other style than the three tested gets
// square corners.
QPainterPath groupShape(const QRectF& r, int style, bool vertical) {
    // Rounded where the button ends its group.
    const bool roundStart =
        style == TessolToolButton::kStyleSingle || style == TessolToolButton::kStyleGroupFirst;
    const bool roundEnd =
        style == TessolToolButton::kStyleSingle || style == TessolToolButton::kStyleGroupLast;
    const qreal rs = roundStart ? kRadius : 0.0;
    const qreal re = roundEnd ? kRadius : 0.0;
    // Corner radii: top-left, top-right, bottom-right, bottom-left.
    const qreal tl = rs, tr = vertical ? rs : re, br = re, bl = vertical ? re : rs;
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    // The corner point itself is the control point of the curve. With a zero radius the line
    // before has already reached the corner, so no curve is added.
    if (tr > 0) p.quadTo(r.topRight(), QPointF(r.right(), r.top() + tr));
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.quadTo(r.topLeft(), QPointF(r.left() + tl, r.top()));
    p.closeSubpath();
    return p;
}

} // namespace

// The other constructors delegate here, so these defaults are in place before their bodies run and
// a subclass can override them afterwards, for example with a smaller icon size. Without focus, a
// click leaves the keyboard with the widget being edited.
TessolToolButton::TessolToolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(kIconSize, kIconSize));
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TessolToolButton::TessolToolButton(const QImage& image, QWidget* parent) : TessolToolButton(parent) {
    // A null image leaves the button without an icon, which sizeHint() and paintEvent() treat as a
    // text button once it has a text.
    if (!image.isNull()) setIcon(QIcon(QPixmap::fromImage(image)));
}

TessolToolButton::TessolToolButton(ButtonImage image, QWidget* parent) : TessolToolButton(parent) {
    if (image == kImageDualMode)
        setGlyph(TessolIcons::kDualMode);
    else if (image == kImagePrint)
        setGlyph(TessolIcons::kPrint);
}

TessolToolButton::TessolToolButton(TessolIcons::Glyph glyph, QWidget* parent) : TessolToolButton(parent) {
    setGlyph(glyph);
}

void TessolToolButton::setGlyph(TessolIcons::Glyph glyph) {
    // The glyph is requested at kIconSize even where a subclass shows it smaller through
    // setIconSize().
    setIcon(glyph == TessolIcons::kNone ? QIcon() : TessolIcons::icon(glyph, kIconSize));
}

void TessolToolButton::setButtonStyle(int style) {
    mStyle = style;
    updateGeometry();
    update();
}

// Fills one icon with a tinted pixmap for each mode and state that paintEvent() may ask for. A
// null image clears the icon, but the button has by then become checkable and taken the badge
// style.
void TessolToolButton::initOnOffStyle(const QImage& image, bool badge) {
    setCheckable(true);
    if (badge) setButtonStyle(kStyleBadge);
    if (image.isNull()) {
        setIcon(QIcon());
        return;
    }
    // A checked badge gets no accent fill in paintEvent(), so its picture carries the accent
    // colour; an ordinary checked button has the accent behind it and needs a white picture.
    const QColor onColor = badge ? VXThemeColors::accent() : QColor(Qt::white);
    QIcon icon;
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXThemeColors::dimText()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXThemeColors::text()), QIcon::Active, QIcon::Off);
    // paintEvent() asks for Active while an enabled button is on, and other painting code may ask
    // for Normal; both get the same picture.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active})
        icon.addPixmap(VXWidgetsTintedPixmap(image, onColor), mode, QIcon::On);
    // Scales the alpha the theme colour already has: 1.0 becomes 0.45, 0.5 becomes 0.225.
    QColor disabled = VXThemeColors::dimText();
    disabled.setAlphaF(disabled.alphaF() * 0.45);
    // Without pixmaps of its own for Disabled, QIcon would derive greyed ones from the normal
    // pictures.
    for (const QIcon::State state : {QIcon::Off, QIcon::On})
        icon.addPixmap(VXWidgetsTintedPixmap(image, disabled), QIcon::Disabled, state);
    setIcon(icon);
}

bool TessolToolButton::groupRunsVertically() const {
    // The parent tool bar's direction; a button outside a bar groups
    // vertically, as the bumpers do.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The loop ends after its first round, so just the direct parent counts. A parent without
        // a box layout, or one that holds the button in a nested layout, where indexOf() gives -1,
        // leads to the vertical default.
        if (auto* box = qobject_cast<QBoxLayout*>(w->layout())) {
            if (box->indexOf(const_cast<TessolToolButton*>(this)) >= 0)
                return box->direction() == QBoxLayout::TopToBottom ||
                       box->direction() == QBoxLayout::BottomToTop;
        }
        break;
    }
    return true;
}

// With the default 22 px icon and no text this gives 34 x 32. Text 40 px wide beside that icon
// makes the width 22 + 12 + 40 + 8 = 82. The text-only case is tested first, so a button with a
// text but no icon is measured by its text whatever its style, just as paintEvent() draws it.
QSize TessolToolButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const bool textUnder = toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !text().isEmpty();
    const bool textOnly =
        toolButtonStyle() == Qt::ToolButtonTextOnly || (icon().isNull() && !text().isEmpty());
    int w = iconSize().width() + 12;
    int h = iconSize().height() + 10;
    if (textOnly) {
        w = fm.horizontalAdvance(text()) + 16;
        // A font 13 px high would give 21, so the floor of 22 applies.
        h = qMax(fm.height() + 8, 22);
    } else if (textUnder) {
        w = qMax(w, fm.horizontalAdvance(text()) + 10);
        // The 2 is the gap between icon and text that paintEvent() leaves as well.
        h += fm.height() + 2;
    } else if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !text().isEmpty()) {
        w += fm.horizontalAdvance(text()) + 8;
    }
    return QSize(w, h);
}

// Keeps layouts from squeezing the button below the room its icon and text need.
QSize TessolToolButton::minimumSizeHint() const {
    return sizeHint();
}

void TessolToolButton::enterEvent(QEvent* event) {
    mHover = true;
    update();
    QToolButton::enterEvent(event);
}

void TessolToolButton::leaveEvent(QEvent* event) {
    mHover = false;
    update();
    QToolButton::leaveEvent(event);
}

// A valid normal colour switches the whole button to swatch painting; an invalid one brings the
// icon and text back.
void TessolToolButton::setSwatchColors(const QColor& normal, const QColor& checked, const QColor& disabled) {
    mSwatch[0] = normal;
    mSwatch[1] = checked;
    mSwatch[2] = disabled;
    update();
}

// Disabled wins over checked. If the colour for the current state is invalid, the result is too,
// and paintEvent() falls through to its usual drawing.
QColor TessolToolButton::swatchColor() const {
    if (!mSwatch[0].isValid()) return QColor();
    if (!isEnabled()) return mSwatch[2];
    return (isChecked() || isDown()) ? mSwatch[1] : mSwatch[0];
}

void TessolToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts a 1 px pen on pixel centres, so outlines stay sharp under antialiasing:
    // a width of 34 runs from 0.5 to 33.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A swatch replaces everything else: hover, icon and text are not drawn over it.
    if (const QColor swatch = swatchColor(); swatch.isValid()) {
        p.setPen(QPen(QColor(65, 65, 65), 1));
        p.setBrush(swatch);
        p.drawRect(r);
        return;
    }
    // Relies on the group styles being numbered without a gap from kStyleSingle to
    // kStyleGroupLast.
    const bool grouped = mStyle >= kStyleSingle && mStyle <= kStyleGroupLast;
    const bool on = isChecked() || isDown();
    // An invalid colour means no fill. The order below sets the priority: the on state hides
    // hover, and hover (alpha 28 of 255) replaces the fainter resting fill of a group (alpha 10).
    QColor fill;
    if (on && mStyle == kStyleBadge)
        fill = QColor();
    else if (on)
        fill = VXThemeColors::accent();
    else if (mHover && isEnabled())
        fill = QColor(255, 255, 255, 28);
    else if (grouped)
        fill = QColor(255, 255, 255, 10);
    if (fill.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        if (grouped)
            p.drawPath(groupShape(r, mStyle, groupRunsVertically()));
        else
            p.drawRoundedRect(r, kRadius, kRadius);
    }
    // The earlier button of a pair draws the line at its trailing edge, so a boundary is drawn
    // once and the last button has none. An on button is set off by its accent fill instead.
    if (grouped && !on && mStyle != kStyleGroupLast && mStyle != kStyleSingle) {
        // The seam between two buttons of a group.
        p.setPen(QPen(VXThemeColors::border(), 1));
        if (groupRunsVertically())
            p.drawLine(QPointF(r.left() + 4, r.bottom()), QPointF(r.right() - 4, r.bottom()));
        else
            p.drawLine(QPointF(r.right(), r.top() + 4), QPointF(r.right(), r.bottom() - 4));
    }

    // Disabled outranks the rest. An on button counts as Active even without the mouse over it,
    // which selects the On pixmaps made by initOnOffStyle().
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : (on || mHover) ? QIcon::Active : QIcon::Normal;
    const QIcon::State state = on ? QIcon::On : QIcon::Off;
    // A button without an icon (a module's name in the bumper) keeps its
    // text when labels are hidden: it would show nothing at all.
    const bool showText =
        !text().isEmpty() && (toolButtonStyle() != Qt::ToolButtonIconOnly || icon().isNull());
    const bool showIcon = !icon().isNull() && toolButtonStyle() != Qt::ToolButtonTextOnly;
    // Used when the text stands alone; the two layouts that combine icon and text replace it.
    QRect textRect = rect().adjusted(2, 2, -2, -2);
    if (showIcon) {
        QRect iconRect(QPoint(0, 0), iconSize());
        if (showText && toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
            // Icon and text are centred as one block. With a 22 px icon, a 14 px font and the
            // hinted height of 48, total is 38 and the icon covers rows 5 to 26.
            const int total = iconSize().height() + 2 + fontMetrics().height();
            iconRect.moveTopLeft(QPoint((width() - iconSize().width()) / 2, (height() - total) / 2));
            // QRect::bottom() is the last row inside the rectangle, so adding 3 leaves 2 free
            // rows: an icon ending at row 26 puts the text at 29.
            textRect = QRect(0, iconRect.bottom() + 3, width(), fontMetrics().height());
        } else if (showText && toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
            iconRect.moveTopLeft(QPoint(6, (height() - iconSize().height()) / 2));
            textRect = QRect(iconRect.right() + 4, 0, width() - iconRect.right() - 8, height());
        } else {
            iconRect.moveCenter(rect().center());
        }
        icon().paint(&p, iconRect, Qt::AlignCenter, mode, state);
    }
    // An icon with any other style, such as Qt::ToolButtonFollowStyle, was centred above; the text
    // is then left out rather than drawn across it.
    if (showText && (!showIcon || toolButtonStyle() == Qt::ToolButtonTextUnderIcon ||
                     toolButtonStyle() == Qt::ToolButtonTextBesideIcon)) {
        QFont f = font();
        // Text next to an icon is one point smaller, but not below 6.5: 9 becomes 8, 7 becomes
        // 6.5.
        if (showIcon) f.setPointSizeF(qMax(6.5, f.pointSizeF() - 1.0));
        p.setFont(f);
        p.setPen(isEnabled() ? (on ? QColor(Qt::white) : VXThemeColors::text()) : VXThemeColors::dimText());
        // Elided with the metrics of f, since the shrunken font fits more characters than the
        // widget's own.
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}

TessolDoubleArrowButton::TessolDoubleArrowButton(bool pointsLeftWhenTrue, QWidget* parent)
    : TessolToolButton(parent), mLeftWhenTrue(pointsLeftWhenTrue) {
    setDoubleArrowState(false);
    setIconSize(QSize(18, 18));
}

void TessolDoubleArrowButton::setDoubleArrowState(bool state) {
    mState = state;
    // Left appears when both flags agree: state true with mLeftWhenTrue true, or false with false.
    // The constructor's false therefore shows a right arrow if the button points left when true.
    setGlyph(state == mLeftWhenTrue ? TessolIcons::kArrowLeft : TessolIcons::kArrowRight);
}

TessolRotateClockwiseToolButton::TessolRotateClockwiseToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kRotateCW, parent) {
    setIconSize(QSize(16, 16));
}

TessolRotateCounterClockwiseToolButton::TessolRotateCounterClockwiseToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kRotateCCW, parent) {
    setIconSize(QSize(16, 16));
}

// A choice in the menu goes out as displayModeActivated() and does not update mMode here; the
// owner confirms it through setDisplayMode().
TessolDisplayModeToolButton::TessolDisplayModeToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kDisplayMode, parent), mMenu(new QMenu(this)) {
    VXRegisterPreviewMetaTypes();
    setPopupMode(QToolButton::InstantPopup);
    // An action group is exclusive by default, so ticking one mode unticks the one before.
    auto* group = new QActionGroup(this);
    const struct {
        VXPreviewDisplayMode mode;
        const char* text;
    } modes[] = {
        {kVXPreviewDisplayModeSingle, QT_TR_NOOP("Single View")},
        {kVXPreviewDisplayModeSideBySideH, QT_TR_NOOP("Side by Side (Horizontal)")},
        {kVXPreviewDisplayModeSplitH, QT_TR_NOOP("Split (Horizontal)")},
        {kVXPreviewDisplayModeSideBySideV, QT_TR_NOOP("Side by Side (Vertical)")},
        {kVXPreviewDisplayModeSplitV, QT_TR_NOOP("Split (Vertical)")},
    };
    for (const auto& m : modes) {
        QAction* a = mMenu->addAction(tr(m.text));
        a->setCheckable(true);
        // Stored as uint because setDisplayMode() finds the entry by comparing this number.
        a->setData(QVariant::fromValue<uint>(m.mode));
        a->setChecked(m.mode == mMode);
        group->addAction(a);
        // Copied for the lambda: m refers to an array that is gone once the constructor returns.
        const VXPreviewDisplayMode mode = m.mode;
        // QAction::triggered comes from activating an entry and not from setChecked(), so
        // setDisplayMode() does not echo back as a choice.
        connect(a, &QAction::triggered, this, [this, mode] { emit displayModeActivated(mode); });
    }
    setMenu(mMenu);
    setToolTip(tr("Display mode"));
}

void TessolDisplayModeToolButton::setDisplayMode(VXPreviewDisplayMode mode) {
    mMode = mode;
    for (QAction* a : mMenu->actions())
        a->setChecked(a->data().toUInt() == mode);
}

TessolMaskPreviewToolButton::TessolMaskPreviewToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kMaskMode, parent) {
    setCheckable(true);
    setToolTip(tr("Show mask"));
}

TessolSoftProofToolButton::TessolSoftProofToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kSoftProof, parent) {
    setCheckable(true);
    setToolTip(tr("Soft proof"));
}

TessolPreviewOriginalButton::TessolPreviewOriginalButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kPreview, parent) {
    setCheckable(true);
    // Replaces the icon-only style of the base, which would hide the text of a button that has an
    // icon.
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(tr("Preview"));
}

// --- Kinds of the settings panes ---------------------------------------------

namespace {

// A small drawn glyph for the pane buttons: the widget library draws its
// pictures itself instead of shipping image files.
QIcon paneGlyph(const QString& kind) {
    // Coordinates below are on a 32 x 32 canvas, which is scaled down to the button's icon size
    // when painted. A kind that matches no branch yields a transparent picture, which is still a
    // non-null icon.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(VXThemeColors::text(), 2.5));
    p.setBrush(Qt::NoBrush);
    if (kind == QLatin1String("reset")) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise: from 60 through 280
        // degrees to 340, which leaves an 80 degree gap on the right.
        p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 280 * 16);
        p.drawLine(QPointF(19, 6), QPointF(24, 9));
    } else if (kind == QLatin1String("mask")) {
        p.drawRect(QRectF(6, 8, 20, 16));
        // Set after the frame is drawn, so the frame stays hollow and the disc is solid.
        p.setBrush(VXThemeColors::text());
        p.drawEllipse(QRectF(11, 11, 10, 10));
    } else if (kind == QLatin1String("blend")) {
        p.drawEllipse(QRectF(5, 9, 14, 14));
        p.drawEllipse(QRectF(13, 9, 14, 14));
    } else if (kind == QLatin1String("dropper")) {
        p.drawLine(QPointF(8, 24), QPointF(20, 12));
        p.drawEllipse(QRectF(19, 5, 8, 8));
    } else if (kind == QLatin1String("center")) {
        p.drawEllipse(QRectF(9, 9, 14, 14));
        p.drawLine(QPointF(16, 4), QPointF(16, 12));
        p.drawLine(QPointF(16, 20), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(12, 16));
        p.drawLine(QPointF(20, 16), QPointF(28, 16));
    } else if (kind == QLatin1String("add")) {
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
    } else if (kind == QLatin1String("copy")) {
        p.drawRect(QRectF(6, 6, 14, 14));
        p.drawRect(QRectF(12, 12, 14, 14));
    } else if (kind == QLatin1String("delete")) {
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    } else if (kind == QLatin1String("merge")) {
        p.drawLine(QPointF(8, 8), QPointF(16, 18));
        p.drawLine(QPointF(24, 8), QPointF(16, 18));
        p.drawLine(QPointF(16, 18), QPointF(16, 26));
    }
    return QIcon(pm);
}

// Overwrites icon, size, tooltip and checkability, so a subclass may call it again after its base
// constructor has done so.
void initKind(TessolToolButton* button, const char* kind, const char* tip, bool checkable) {
    button->setIcon(paneGlyph(QString::fromLatin1(kind)));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(QObject::tr(tip));
    button->setCheckable(checkable);
}

} // namespace

TessolResetToolButton::TessolResetToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "reset", QT_TR_NOOP("Reset"), false);
}

TessolMaskToolButton::TessolMaskToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "mask", QT_TR_NOOP("Masking Options"), true);
}

// The icon is rebuilt from the drawn glyph, so an earlier pixmap does not linger. The pixmap is
// added for the On state: a checked button shows it, an unchecked one keeps the glyph.
// paintEvent() asks for Active there, and QIcon falls back to Normal of the same state.
void TessolMaskToolButton::setMaskPixmap(const QPixmap& pixmap) {
    if (pixmap.isNull()) return resetIcon();
    QIcon icon = paneGlyph(QStringLiteral("mask"));
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::On);
    setIcon(icon);
    mHasPixmap = true;
}

void TessolMaskToolButton::resetIcon() {
    setIcon(paneGlyph(QStringLiteral("mask")));
    mHasPixmap = false;
}

TessolBlendToolButton::TessolBlendToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "blend", QT_TR_NOOP("Blending Options"), true);
}

TessolDropperToolButton::TessolDropperToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "dropper", QT_TR_NOOP("Pick a Color"), true);
}

TessolCenteringToolButton::TessolCenteringToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "center", QT_TR_NOOP("Set the Center"), true);
}

TessolLightSourceCenteringToolButton::TessolLightSourceCenteringToolButton(QWidget* parent)
    : TessolCenteringToolButton(parent) {
    // Second call after the one in the base constructor; it changes just the tooltip.
    initKind(this, "center", QT_TR_NOOP("Set the Light Source"), true);
}

TessolCameraCenteringToolButton::TessolCameraCenteringToolButton(QWidget* parent)
    : TessolCenteringToolButton(parent) {
    initKind(this, "center", QT_TR_NOOP("Set the Camera Angle"), true);
}

TessolAddToolButton::TessolAddToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "add", QT_TR_NOOP("Add"), false);
}

TessolCopyToolButton::TessolCopyToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "copy", QT_TR_NOOP("Copy"), false);
}

TessolDeleteToolButton::TessolDeleteToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "delete", QT_TR_NOOP("Delete"), false);
}

TessolMergeToolButton::TessolMergeToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "merge", QT_TR_NOOP("Merge"), false);
}

TessolSmartLayerToolButton::TessolSmartLayerToolButton(QWidget* parent) : TessolToolButton(parent) {
    initKind(this, "blend", QT_TR_NOOP("Blending Options"), false);
    // Opens the menu on press instead of emitting a click first; this constructor sets no menu.
    setPopupMode(QToolButton::InstantPopup);
}

// --- Colour picker -----------------------------------------------------------

TessolColorPickerButton::TessolColorPickerButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { pickColor(); });
}

// An invalid colour is ignored and the old one stays. No signal is emitted, so an owner can push a
// value without hearing it back.
void TessolColorPickerButton::setColor(const QColor& color) {
    if (!color.isValid()) return;
    mColor = color;
    update();
}

// Shows the colour opaque, while mColor keeps its alpha.
QColor TessolColorPickerButton::displayColor() const {
    QColor c = mColor;
    c.setAlpha(255);
    return c;
}

// During the dialog colorChanging() reports each valid colour tried. Accepting a different colour
// ends with colorChanged(), accepting the same one with no further signal, and cancelling with
// colorPickerCanceled().
void TessolColorPickerButton::pickColor() {
    // Copied first, because the dialog's live handler overwrites mColor.
    const QColor before = mColor;
    // Stays invalid unless a colour is accepted, and that is how a cancel is recognised below.
    QColor chosen;
    if (TessolDialogSeam::usesValueResponder()) {
        chosen = TessolDialogSeam::getColor(before, this, mTitle);
    } else {
        QColorDialog dialog(before, this);
        dialog.setWindowTitle(mTitle);
        // Connected after the dialog got its starting colour, so opening it does not report a
        // change.
        connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (!c.isValid()) return;
            mColor = c;
            update();
            emit colorChanging(c);
        });
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedColor();
    }
    if (!chosen.isValid()) {
        // Cancelled: the colour from before comes back.
        if (mColor != before) {
            mColor = before;
            update();
            emit colorChanging(before);
        }
        // Comes after the colour is restored, so a receiver that reads the button sees the old
        // value.
        emit colorPickerCanceled();
        return;
    }
    mColor = chosen;
    update();
    if (chosen != before) emit colorChanged(chosen);
}

void TessolColorPickerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A 1 px outline reaches one pixel past a QRect on the right and bottom, hence 3 there and 2
    // elsewhere: in a 20 px button the frame covers 2 to 17, with 2 px free on both sides.
    const QRect r = rect().adjusted(2, 2, -3, -3);
    p.fillRect(r, isEnabled() ? displayColor() : displayColor().darker(200));
    p.setPen(VXThemeColors::border());
    p.drawRect(r);
}

TessolDisclosureButton::TessolDisclosureButton(QWidget* parent) : TessolToolButton(parent) {
    setCheckable(true);
    setArrowType(Qt::RightArrow);
    // Keeps arrowType() in step for code that reads it; paintEvent() below goes by isChecked().
    connect(this, &QToolButton::toggled, this,
            [this](bool open) { setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
}

void TessolDisclosureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? palette().color(QPalette::WindowText)
                           : palette().color(QPalette::Disabled, QPalette::WindowText));
    // A small glyph in the middle, whatever room the button is given.
    const qreal side = std::min<qreal>(9.0, std::min(width(), height()) - 8.0);
    if (side <= 0) return;
    QRectF r(0, 0, side, side);
    r.moveCenter(QRectF(rect()).center());
    QPolygonF arrow;
    if (isChecked())
        arrow << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom());
    else
        arrow << r.topLeft() << QPointF(r.right(), r.center().y()) << r.bottomLeft();
    p.drawPolygon(arrow);
}

#include "vx/widgets/moc_TessolToolButton.cpp"
