#include "vx/widgets/TessolPortraitHUD.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int kHudInset = 12;
QString hudTr(const char* text) {
    return QCoreApplication::translate("TessolPortraitHUD", text);
}
} // namespace

TessolPortraitHUD::TessolPortraitHUD(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TessolPortraitHUD"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#TessolPortraitHUD { background-color: rgba(30, 30, 30, 230); border: 1px "
                                 "solid #777; border-radius: 4px; } QLabel { color: white; }"));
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
    setState(kFace);
    hide();
}

QString TessolPortraitHUD::messageFor(State state) {
    switch (state) {
    case kEyes:
        return hudTr("Click on the center of each eye");
    case kMouth:
        return hudTr("Click on the corners of the mouth");
    case kFace:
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
    adjustSize();
}

bool TessolPortraitHUD::enhanceTeeth() const {
    return mTeeth->isChecked();
}

QString TessolPortraitHUD::message() const {
    return mMessage->text();
}

QPoint TessolPortraitHUD::placement(const QPoint& stored, const QSize& panel, const QRect& view,
                                    const QPoint& viewOrigin, const QList<QRect>& screens) {
    const QRect at(stored, panel);
    const QRect onDesktop = at.translated(viewOrigin);
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [&](const QRect& screen) { return screen.contains(onDesktop); });
    if (!stored.isNull() && view.contains(at) && onScreen) return stored;
    // The view's top-left corner, inset, and kept inside a small view.
    const int x = std::max(view.left(), std::min(view.left() + kHudInset, view.right() + 1 - panel.width()));
    const int y = std::max(view.top(), std::min(view.top() + kHudInset, view.bottom() + 1 - panel.height()));
    return QPoint(x, y);
}

void TessolPortraitHUD::showAt(const QPoint& stored) {
    QWidget* view = parentWidget();
    adjustSize();
    if (view) {
        QList<QRect> screens;
        for (QScreen* screen : QGuiApplication::screens())
            screens << screen->geometry();
        move(placement(stored, size(), view->rect(), view->mapToGlobal(QPoint(0, 0)), screens));
    }
    show();
    raise();
}

void TessolPortraitHUD::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mGrab = event->pos();
    }
    QFrame::mousePressEvent(event);
}

void TessolPortraitHUD::mouseMoveEvent(QMouseEvent* event) {
    if (mDragging && parentWidget()) {
        const QRect view = parentWidget()->rect();
        QPoint to = mapToParent(event->pos()) - mGrab;
        to.setX(std::clamp(to.x(), view.left(), std::max(view.left(), view.right() + 1 - width())));
        to.setY(std::clamp(to.y(), view.top(), std::max(view.top(), view.bottom() + 1 - height())));
        move(to);
    }
    QFrame::mouseMoveEvent(event);
}

void TessolPortraitHUD::mouseReleaseEvent(QMouseEvent* event) {
    if (mDragging && event->button() == Qt::LeftButton) {
        mDragging = false;
        emit moved(pos());
    }
    QFrame::mouseReleaseEvent(event);
}
