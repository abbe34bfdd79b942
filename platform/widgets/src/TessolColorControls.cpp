/*
 * Two small controls: a button that paints a colour swatch and lets the user pick a new colour
 * through the dialog seam, and a font box that code can set without sending signals.
 */
#include "vx/widgets/TessolColorControls.h"

#include <QPainter>
#include <QSignalBlocker>

#include "vx/widgets/TessolDialogSeam.h"

TessolColorButton::TessolColorButton(QWidget* parent) : QToolButton(parent) {
    setFixedSize(22, 22);
    setFocusPolicy(Qt::TabFocus);
}

// Sets the colour for both button states and sends no colorChanged; chooseColor() does that
// itself. All three are compared because the state colours can be set apart from mColor.
void TessolColorButton::setColor(const QColor& color) {
    if (mColor == color && mCheckedColor == color && mUncheckedColor == color) return;
    mColor = mCheckedColor = mUncheckedColor = color;
    update();
}

void TessolColorButton::setCheckedColor(const QColor& color) {
    mCheckedColor = color;
    update();
}

void TessolColorButton::setUncheckedColor(const QColor& color) {
    mUncheckedColor = color;
    update();
}

bool TessolColorButton::chooseColor(const QString& title) {
    const QColor chosen = TessolDialogSeam::getColor(mColor, this, title);
    // An invalid colour or the present one counts as no choice.
    if (!chosen.isValid() || chosen == mColor) return false;
    setColor(chosen);
    emit colorChanged(mColor);
    return true;
}

void TessolColorButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid));
    QColor fill = isChecked() ? mCheckedColor : mUncheckedColor;
    // Without a valid colour only the outline is drawn.
    if (!fill.isValid()) {
        painter.setBrush(Qt::NoBrush);
    } else {
        if (!isEnabled()) fill.setAlpha(80);
        painter.setBrush(fill);
    }
    painter.drawRect(swatch);
}

TessolFontComboBox::TessolFontComboBox(QWidget* parent) : QFontComboBox(parent) {
    setEditable(true);
    setEditText(QString());
}

// The match ignores case, so "arial" selects "Arial" and shows the list's spelling. A family not
// in the list leaves the index at -1, keeps its name as the text and returns false. The text is
// set last because changing the index rewrites it.
bool TessolFontComboBox::setFamilyAndBlockSignals(const QString& family) {
    const QSignalBlocker blocker(this);
    const int row = findText(family, Qt::MatchFixedString);
    setCurrentIndex(row);
    setEditText(row >= 0 ? itemText(row) : family);
    return row >= 0;
}

#include "vx/widgets/moc_TessolColorControls.cpp"
