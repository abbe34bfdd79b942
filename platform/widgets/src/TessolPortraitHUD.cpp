/*
 * Shows a one-line prompt in a HUD panel with either a Done button or a Teeth check box beside it.
 * setState is the one place that changes the prompt and swaps the two controls; the constructor
 * runs it once to start on the face step. Done is passed on as doneClicked, while the Teeth choice
 * is read on demand through enhanceTeeth.
 */
#include "vx/widgets/TessolPortraitHUD.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// A free function has no tr() of its own, so the translation context is given by name.
QString hudTr(const char* text) {
    return QCoreApplication::translate("TessolPortraitHUD", text);
}
} // namespace

TessolPortraitHUD::TessolPortraitHUD(QWidget* parent)
    : TessolHUDPanel(QStringLiteral("TessolPortraitHUD"), parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(8);
    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("hudMessageLabel"));
    layout->addWidget(mMessage, 1);
    mDone = new QPushButton(hudTr("Done"), this);
    mDone->setObjectName(QStringLiteral("doneButton"));
    layout->addWidget(mDone);
    mTeeth = new QCheckBox(hudTr("Teeth"), this);
    mTeeth->setObjectName(QStringLiteral("enhanceTeethCheckBox"));
    mTeeth->setToolTip(hudTr("Uncheck when the mouth is closed"));
    mTeeth->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    mTeeth->setChecked(true);
    layout->addWidget(mTeeth);
    connect(mDone, &QPushButton::clicked, this, &TessolPortraitHUD::doneClicked);
    // Must stay last: setState uses the label, the button and the check box.
    setState(kFace);
}

QString TessolPortraitHUD::messageFor(State state) {
    switch (state) {
    case kEyes:
        return hudTr("Click on the center of each eye");
    case kMouth:
        return hudTr("Click on the corners of the mouth");
    case kFace:
    // An unknown state falls back to the face prompt, so the label is not left blank.
    default:
        return hudTr("Please adjust the face box, so only the face is in the box");
    }
}

void TessolPortraitHUD::setState(State state) {
    mState = state;
    mMessage->setText(messageFor(state));
    // The mouth's corners are two clicks with nothing to confirm: the teeth
    // box stands where Done would.
    mDone->setVisible(state != kMouth);
    mTeeth->setVisible(state == kMouth);
    // Runs after the visibility changes, because hidden widgets take no room in the layout.
    adjustSize();
}

// The tick keeps its value while the box is hidden, since setState does not touch it.
bool TessolPortraitHUD::enhanceTeeth() const {
    return mTeeth->isChecked();
}

QString TessolPortraitHUD::message() const {
    return mMessage->text();
}
