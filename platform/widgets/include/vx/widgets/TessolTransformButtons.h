#pragma once
// A row of the transform buttons of a laid-over picture (a texture, a
// flare, a weather picture): quarter turns either way, mirroring left to
// right and top to bottom, and filling the frame. A pane hides the ones it
// does not offer.

#include <QWidget>

class QAbstractButton;

class TessolTransformButtons : public QWidget {
    Q_OBJECT
public:
    explicit TessolTransformButtons(QWidget* parent = nullptr);

    void setRotateCounterClockwiseVisible(bool on);
    void setRotateClockwiseVisible(bool on);
    void setFillButtonVisible(bool on);
    QAbstractButton* rotateCounterClockwiseButton() const { return mRotateCcw; }
    QAbstractButton* rotateClockwiseButton() const { return mRotateCw; }
    QAbstractButton* flipHorizontalButton() const { return mFlipH; }
    QAbstractButton* flipVerticalButton() const { return mFlipV; }
    QAbstractButton* fillButton() const { return mFill; }

signals:
    void rotateCounterClockwiseClicked();
    void rotateClockwiseClicked();
    void flipHorizontalClicked();
    void flipVerticalClicked();
    void fillClicked();

private:
    QAbstractButton* mRotateCcw = nullptr;
    QAbstractButton* mRotateCw = nullptr;
    QAbstractButton* mFlipH = nullptr;
    QAbstractButton* mFlipV = nullptr;
    QAbstractButton* mFill = nullptr;
};
