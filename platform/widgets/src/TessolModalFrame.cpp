/*
 * Implements a frameless tool window that acts as a dialog, with a title row, a close button and a
 * replaceable body. showAndFadeIn() opens it and closeModal() closes it, with mOpen telling the
 * two states apart. When a click beside the frame may close it, the frame is not modal and watches
 * the whole application through an event filter. Such a click is only reported; the listener has
 * to close the frame.
 */
#include "vx/widgets/TessolModalFrame.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "vx/widgets/TessolControls.h"

TessolModalFrame::TessolModalFrame(QWidget* parent, bool closeOnEscape)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), mTitle(new QLabel(this)),
      mLayout(new QVBoxLayout(this)), mCloseOnEscape(closeOnEscape) {
    mLayout->setContentsMargins(8, 6, 8, 8);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(mTitle, 1);
    mCenterButtons = new QWidget(this);
    mCenterButtons->setObjectName(QStringLiteral("mCenterButtonContainer"));
    auto* centerLayout = new QHBoxLayout(mCenterButtons);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->setSpacing(2);
    // The container starts both hidden and disabled, so whoever puts buttons in it has to show and
    // enable it.
    mCenterButtons->setVisible(false);
    mCenterButtons->setEnabled(false);
    titleRow->addWidget(mCenterButtons, 0, Qt::AlignCenter);
    titleRow->addStretch(1);
    mCloseButton = new QToolButton(this);
    mCloseButton->setObjectName(QStringLiteral("mCloseButton"));
    mCloseButton->setText(QStringLiteral("\u2715"));
    mCloseButton->setAutoRaise(true);
    mCloseButton->setToolTip(tr("Close"));
    connect(mCloseButton, &QToolButton::clicked, this, &TessolModalFrame::onCloseButton);
    titleRow->addWidget(mCloseButton);
    mLayout->addLayout(titleRow);
    mBody = new QWidget(this);
    mBody->setObjectName(QStringLiteral("mBody"));
    mLayout->addWidget(mBody, 1);
    mTitle->setFont(TessolFont::largeFont());
    // Closing only hides the frame, so it can be shown again and its owner must delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TessolModalFrame::setTitle(const QString& title) {
    mTitle->setText(title);
}

QString TessolModalFrame::title() const {
    return mTitle->text();
}

// Takes the widget over by making it a child of the body, and schedules the former content for
// deletion. Null just empties the body.
void TessolModalFrame::setContent(QWidget* content) {
    auto* bodyLayout = qobject_cast<QVBoxLayout*>(mBody->layout());
    // A layout already set on the body is kept, whatever its kind; one is made only when there is
    // none.
    if (!bodyLayout && !mBody->layout()) {
        bodyLayout = new QVBoxLayout(mBody);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
    }
    if (mContent) {
        if (mBody->layout()) mBody->layout()->removeWidget(mContent);
        mContent->deleteLater();
    }
    mContent = content;
    if (!content) return;
    content->setParent(mBody);
    if (bodyLayout)
        bodyLayout->addWidget(content, 1);
    else if (mBody->layout())
        mBody->layout()->addWidget(content);
}

void TessolModalFrame::onCloseButton() {
    // Whoever listens decides (a chooser cancels and closes); without a
    // listener the button closes the frame.
    if (isSignalConnected(QMetaMethod::fromSignal(&TessolModalFrame::closeFromCloseButton)))
        emit closeFromCloseButton();
    else
        closeModal();
}

// Without a parent the frame goes to the middle of the primary screen, while updateFramePosition()
// leaves it where it is. Over an 800x600 window at (100, 100) the centre is (499, 399), so a
// 200x100 frame moves to (399, 349).
void TessolModalFrame::centerOnWindow() {
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (over)
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty()) return;
    const QPoint centre = area.center();
    move(centre - QPoint(width() / 2, height() / 2));
}

// Width and height are raised separately: 100x90 asked with a hint of 200x80 gives 200x90.
void TessolModalFrame::resizeFrameTo(const QSize& size) {
    resize(size.expandedTo(minimumSizeHint()));
}

// Works from the frame's current size, so resize first; showAndFadeIn() calls this before it shows
// the frame.
void TessolModalFrame::updateFramePosition() {
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    if (!over) return;
    const QPoint centre = over->mapToGlobal(over->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

void TessolModalFrame::showAndFadeIn(bool fade) {
    updateFramePosition();
    mOpen = true;
    // A frame closed by a click beside it cannot block the other windows:
    // their clicks would never arrive.
    setWindowModality(mBackgroundCloses ? Qt::NonModal : Qt::ApplicationModal);
    if (mBackgroundCloses) qApp->installEventFilter(this);
    show();
    raise();
    // Offscreen runs have nothing to fade; the frame is simply there.
    if (!fade || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", this);
    anim->setDuration(150);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // Clearing the effect deletes it, since the widget owns it, and the frame is drawn directly
    // again.
    connect(anim, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TessolModalFrame::closeModal() {
    if (!mOpen) return;
    // Cleared before hiding and before the signal, so a second call made from a slot returns at
    // once and modalClosed() is emitted once per opening.
    mOpen = false;
    if (mBackgroundCloses) qApp->removeEventFilter(this);
    // The frame took the keyboard when it opened: give it back to the
    // window it opened over, or the window's shortcuts (Ctrl+Z) are dead
    // until the user clicks it, wherever no window manager hands it back.
    const bool hadKeyboard = isActiveWindow();
    // The keyboard state had to be read before this, because a hidden frame is no longer the
    // active window.
    hide();
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr; hadKeyboard && over)
        over->activateWindow();
    emit modalClosed();
}

void TessolModalFrame::keyPressEvent(QKeyEvent* event) {
    // Reported even when Escape does not close the frame. A listener may call closeModal() itself;
    // the call below then finds mOpen false and does nothing.
    if (event->key() == Qt::Key_Escape) emit closeFromEscape();
    if (mCloseOnEscape && event->key() == Qt::Key_Escape) {
        closeModal();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TessolModalFrame::eventFilter(QObject* watched, QEvent* event) {
    if (mOpen && mBackgroundCloses && event->type() == QEvent::MouseButtonPress) {
        // Presses travel up to the parents: one report for the first widget
        // outside the frame.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() != this) {
            // After this report the filter stays off until showAndFadeIn() installs it again. The
            // press itself is not swallowed and still reaches the widget that was clicked.
            qApp->removeEventFilter(this);
            emit closeFromBackgroundClick();
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "vx/widgets/moc_TessolModalFrame.cpp"
