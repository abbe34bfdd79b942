#pragma once
// A slider between a small and a large glyph: thumbnail size and zoom.

#include <QWidget>

class QSlider;

class TessolSmallBigSliderWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolSmallBigSliderWidget(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const;
    int maximum() const;
    int value() const;
    void setInvertedAppearance(bool inverted);
    bool invertedAppearance() const;
    void setSingleStep(int step);
    void setPageStep(int step);
    int singleStep() const;
    int pageStep() const;
    // One step towards the large end; false (and nothing changes) at that end.
    bool stepUp();
    bool stepDown();
    bool canStepUp() const;
    bool canStepDown() const;
    QSlider* slider() const { return mSlider; }

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value);
    // The handle's drag (from the slider inside).
    void sliderPressed();
    void sliderMoved(int value);
    void sliderReleased();
    // A step button (stepUp, stepDown) moved the value to this one.
    void didStep(float value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSlider* mSlider;
};
