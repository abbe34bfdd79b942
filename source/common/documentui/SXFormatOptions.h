#pragma once
// The format options dialog: the JPEG quality asked before a document is
// written as JPEG. The slider position is the settings'
// "LastQuickExportJpegQuality" and is stored as soon as it moves (also when
// the dialog is then cancelled), so the next dialog starts where the user
// left it.

#include <QDialog>

class QLabel;
class QSlider;

class SXFormatOptions : public QDialog {
    Q_OBJECT
public:
    explicit SXFormatOptions(QWidget* parent = nullptr);

    // Runs the dialog: the quality when accepted, -1 otherwise. With the
    // dialog seam answering (tests, headless runs) the seam's "jpeg-quality"
    // answer stands for the user's.
    int execForValue();
    // The same as a one-call asker: parent widget in, quality or -1 out.
    static int execForValue(QWidget* parent);

    QSlider* slider() const { return mSlider; }

public slots:
    void onQualityChanged(int value);
    void onAccepted();

private:
    QSlider* mSlider = nullptr;
    QLabel* mLabelCurrent = nullptr;
};
