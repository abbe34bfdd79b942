#pragma once
// "Choose HDR Default": asks once which of the four looks new HDR merges
// start from. A click on a look reports its index (carried with the click,
// so a translation never decides which look is stored) and closes; Escape
// reports nothing.

#include <QDialog>

class BRHDRChooseDlg : public QDialog {
    Q_OBJECT
public:
    explicit BRHDRChooseDlg(QWidget* parent = nullptr);

signals:
    // index 0 Natural, 1 Natural Auto, 2 Surreal, 3 Surreal Auto; text the
    // button's.
    void lookClicked(int index);
    void buttonClicked(const QString& text);
};
