#pragma once
// The face tool's floating panel over the photo: one line saying what to
// do now (adjust the face box, click the eyes, click the mouth's corners)
// and a Done button; while the mouth is placed, a box in its place says
// whether the teeth show (on at first; off places the mouth closed). It is a floating panel the user drags
// (TessolHUDPanel). GUI thread only.

#include <QString>

#include "vx/widgets/TessolHUDPanel.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TessolPortraitHUD : public TessolHUDPanel {
    Q_OBJECT
public:
    enum State { kFace = 0, kEyes = 1, kMouth = 2 };

    explicit TessolPortraitHUD(QWidget* parent = nullptr);
    void setState(State state);
    State state() const { return mState; }
    QString message() const;
    static QString messageFor(State state);
    QPushButton* doneButton() const { return mDone; }
    QCheckBox* enhanceTeethCheckBox() const { return mTeeth; }
    bool enhanceTeeth() const;

signals:
    void doneClicked();

private:
    State mState = kFace;
    QLabel* mMessage = nullptr;
    QPushButton* mDone = nullptr;
    QCheckBox* mTeeth = nullptr;
};
