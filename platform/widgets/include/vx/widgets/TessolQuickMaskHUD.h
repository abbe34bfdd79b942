#pragma once
// The quick mask tool's floating panel over the photo: how to use the tool
// (paint Keep and Drop strokes, then Apply), its Apply and Done buttons,
// and a "Don't show again" box. It is a floating panel the user drags
// (TessolHUDPanel). GUI thread only.

#include <QString>

#include "vx/widgets/TessolHUDPanel.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TessolQuickMaskHUD : public TessolHUDPanel {
    Q_OBJECT
public:
    explicit TessolQuickMaskHUD(QWidget* parent = nullptr);

    QPushButton* applyButton() const { return mApply; }
    QPushButton* doneButton() const { return mDone; }
    // "dontShowHUDButton".
    QCheckBox* dontShowCheckBox() const { return mDontShow; }
    QString message() const;
    static QString messageText();

signals:
    void applyClicked();
    void doneClicked();
    // The box was ticked (true) or cleared by the user.
    void dontShowToggled(bool dontShow);

private:
    QLabel* mMessage = nullptr;
    QPushButton* mApply = nullptr;
    QPushButton* mDone = nullptr;
    QCheckBox* mDontShow = nullptr;
};
