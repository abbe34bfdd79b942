/*
 * Builds a row of five flat tool buttons for rotating, flipping and filling, and turns their
 * clicks into signals; it transforms nothing itself. The constructor walks one table that gives
 * each button its member pointer, name, tooltip and signal, while transformGlyph paints the
 * matching icon. The visibility setters then work on the stored pointers.
 */
#include "vx/widgets/TessolTransformButtons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "vx/widgets/VXTheme.h"

namespace {

// The buttons' pictures, drawn in the theme's text colour.
QIcon transformGlyph(int kind) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(VXThemeColors::text(), 2.5));
    switch (kind) {
    case 0:   // counter-clockwise
    case 1: { // clockwise
        // Angles are in sixteenths of a degree, counted from three o'clock. 90 * 16 starts at the
        // top, and a span of 270 * 16 = 4320 covers three quarters of the circle; a negative span
        // runs clockwise.
        p.drawArc(QRectF(7, 7, 18, 18), 90 * 16, kind == 0 ? 270 * 16 : -270 * 16);
        const qreal x = 16;
        const qreal d = kind == 0 ? -5 : 5;
        p.drawLine(QPointF(x, 7), QPointF(x + d, 3));
        p.drawLine(QPointF(x, 7), QPointF(x + d, 11));
        break;
    }
    case 2: // left to right
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        // The triangles mirror each other about x = 16: 12 and 20 lie 4 units to either side, 4
        // and 28 lie 12. No brush is set, so only outlines appear.
        p.drawPolygon(QPolygonF({QPointF(12, 8), QPointF(4, 24), QPointF(12, 24)}));
        p.drawPolygon(QPolygonF({QPointF(20, 8), QPointF(28, 24), QPointF(20, 24)}));
        break;
    case 3: // top to bottom
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawPolygon(QPolygonF({QPointF(8, 12), QPointF(24, 4), QPointF(24, 12)}));
        p.drawPolygon(QPolygonF({QPointF(8, 20), QPointF(24, 28), QPointF(24, 20)}));
        break;
    default: // fill
        p.drawRect(QRectF(6, 6, 20, 20));
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    }
    return QIcon(pm);
}

} // namespace

TessolTransformButtons::TessolTransformButtons(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // QT_TR_NOOP only marks the tooltips for the translation tools; the lookup happens at
    // tr(b.tip) in the loop.
    const struct {
        QAbstractButton** slot;
        const char* name;
        const char* tip;
        void (TessolTransformButtons::*signal)();
    } buttons[] = {
        {&mRotateCcw, "rotateCounterClockwiseButton", QT_TR_NOOP("Rotate a quarter turn counter-clockwise"),
         &TessolTransformButtons::rotateCounterClockwiseClicked},
        {&mRotateCw, "rotateClockwiseButton", QT_TR_NOOP("Rotate a quarter turn clockwise"),
         &TessolTransformButtons::rotateClockwiseClicked},
        {&mFlipH, "flipHorizontalButton", QT_TR_NOOP("Flip horizontally"),
         &TessolTransformButtons::flipHorizontalClicked},
        {&mFlipV, "flipVerticalButton", QT_TR_NOOP("Flip vertically"),
         &TessolTransformButtons::flipVerticalClicked},
        {&mFill, "fillButton", QT_TR_NOOP("Fill the frame"), &TessolTransformButtons::fillClicked},
    };
    // The row's place in the table picks its picture: the third row, flipHorizontalButton, gets
    // kind 2. Reordering rows therefore means reordering the cases in transformGlyph too.
    int kind = 0;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setIcon(transformGlyph(kind++));
        button->setIconSize(QSize(20, 20));
        button->setMinimumSize(26, 24);
        button->setAutoRaise(true);
        button->setToolTip(tr(b.tip));
        // Connects signal to signal; the checked flag that clicked carries is dropped, since the
        // target signals take no argument.
        connect(button, &QToolButton::clicked, this, b.signal);
        layout->addWidget(button);
        *b.slot = button;
    }
    layout->addStretch(1);
}

// The layout skips hidden buttons, so the others close up and leave no gap.
void TessolTransformButtons::setRotateCounterClockwiseVisible(bool on) {
    mRotateCcw->setVisible(on);
}

void TessolTransformButtons::setRotateClockwiseVisible(bool on) {
    mRotateCw->setVisible(on);
}

void TessolTransformButtons::setFillButtonVisible(bool on) {
    mFill->setVisible(on);
}
