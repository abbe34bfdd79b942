#pragma once
// Colour and font choices of the settings panes: a small button showing a
// colour swatch that asks for a new colour through the dialog seam, and an
// editable font-family box that keeps a typed family that is not installed.

#include <QColor>
#include <QFontComboBox>
#include <QToolButton>

class TessolColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TessolColorButton(QWidget* parent = nullptr);
    QColor color() const { return mColor; }
    // Shows the colour; emits nothing.
    void setColor(const QColor& color);
    // Asks for a colour (TessolDialogSeam::getColor) starting from the
    // current one; a valid answer becomes the colour and colorChanged is
    // emitted; a cancelled dialog changes nothing. True when it changed.
    bool chooseColor(const QString& title);
    // The colours shown while the button is checked and unchecked (a
    // colour-label button shows the label in both); an invalid colour shows
    // an empty swatch. Emits nothing.
    void setCheckedColor(const QColor& color);
    void setUncheckedColor(const QColor& color);
    QColor checkedColor() const { return mCheckedColor; }
    QColor uncheckedColor() const { return mUncheckedColor; }

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor = Qt::white;
    QColor mCheckedColor = Qt::white;
    QColor mUncheckedColor = Qt::white;
};

class TessolFontComboBox : public QFontComboBox {
    Q_OBJECT
public:
    explicit TessolFontComboBox(QWidget* parent = nullptr);
    // Selects the family without signals. A family that is not in the list
    // stays as the edit text (so it is written back unchanged) and no row
    // is current; answers whether the family is in the list.
    bool setFamilyAndBlockSignals(const QString& family);
    // The family shown: the edit text.
    QString family() const { return currentText(); }
};
