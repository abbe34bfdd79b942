/*
 * Connects the grid widget to whichever owner and grid controller are attached, and lays a message
 * label over the viewport. Until attachController has supplied both, key presses are ignored;
 * without an owner, gestures fall through to the base class. The label is made on first use and
 * placed again on resize. Key handling holds a mutex that turns away a nested key press.
 */
#include "brgridview.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>

#include "brcontroller.h"
#include "vx/widgets/browser/TessolBrowserController.h"

BRGridView::BRGridView(QWidget* parent) : TessolGraphicsView(parent) {
    setGridMode(1);
    setStyleSheet(QStringLiteral("BRGridView { background-color: transparent; }"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt delivers gesture events just to widgets that grabbed the gesture; without this, event
    // would see no pinch.
    grabGesture(Qt::PinchGesture);
}

void BRGridView::attachController(BRController* owner, TessolBrowserController* controller) {
    mOwner = owner;
    mGridController = controller;
    // The owner is kept even without a controller: pinches still reach it, while keys are ignored.
    if (!controller) return;
    // The view tells its controller of resizes and scrolls.
    setBrowserController(controller);
    if (controller->scene()) setScene(controller->scene());
}

void BRGridView::detachController() {
    setScene(nullptr);
    // Cleared only while it is still ours, so a controller set by someone else meanwhile stays.
    if (mGridController && browserController() == mGridController) setBrowserController(nullptr);
    mOwner = nullptr;
    mGridController = nullptr;
}

void BRGridView::setMessage(const QString& text) {
    if (text.isEmpty()) {
        if (mMessage) mMessage->hide();
        return;
    }
    if (!mMessage) {
        // A child of the viewport, so it stays put while the scene scrolls.
        mMessage = new QLabel(viewport());
        mMessage->setObjectName(QStringLiteral("mGridMessage"));
        mMessage->setAlignment(Qt::AlignCenter);
        mMessage->setWordWrap(true);
        mMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
        mMessage->setStyleSheet(QStringLiteral("QLabel { color: #d0d0d0; font-size: 14px; }"));
    }
    mMessage->setText(text);
    placeMessage();
    mMessage->show();
    mMessage->raise();
}

QString BRGridView::message() const {
    // isHidden, not isVisible: a message set before the window is shown counts too.
    return mMessage && !mMessage->isHidden() ? mMessage->text() : QString();
}

void BRGridView::resizeEvent(QResizeEvent* event) {
    TessolGraphicsView::resizeEvent(event);
    placeMessage();
}

void BRGridView::placeMessage() {
    if (!mMessage) return;
    const QRect area = viewport()->rect();
    // A 900x600 viewport gives a label 600 wide starting at y 200; a 150 wide one would give 100,
    // raised to 120.
    const int width = qMax(120, area.width() * 2 / 3);
    const int height = mMessage->heightForWidth(width) > 0 ? mMessage->heightForWidth(width) : 60;
    mMessage->setGeometry(area.center().x() - width / 2, area.top() + area.height() / 3, width, height);
}

bool BRGridView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture && mOwner) {
        mOwner->gridPinchGesture(static_cast<QGestureEvent*>(event));
        event->accept();
        return true;
    }
    if (event->type() == QEvent::GestureOverride) {
        // Accepting the override lets touch gestures reach the view instead
        // of turning into mouse events.
        event->accept();
        return true;
    }
    return TessolGraphicsView::event(event);
}

void BRGridView::keyPressEvent(QKeyEvent* event) {
    // tryLock, because lock would deadlock when the same thread comes in again.
    if (!mKeyGuard.tryLock()) {
        event->accept();
        return;
    }
    if (mOwner && mGridController) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            mOwner->onBiggerGridViewThumbnails();
            event->accept();
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            mOwner->onSmallerGridViewThumbnails();
            event->accept();
            break;
        default:
            mGridController->keyPressed(event);
            break;
        }
    } else {
        event->ignore();
    }
    mKeyGuard.unlock();
}

#include "moc_brgridview.cpp"
