#include "vx/widgets/TessolModalFrame.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "vx/widgets/TessolControls.h"

TessolModalFrame::TessolModalFrame(QWidget* parent, bool closeOnEscape)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), mTitle(new QLabel(this)),
      mLayout(new QVBoxLayout(this)), mCloseOnEscape(closeOnEscape) {
    mLayout->setContentsMargins(8, 6, 8, 8);
    mLayout->addWidget(mTitle);
    mTitle->setFont(TessolFont::largeFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TessolModalFrame::setTitle(const QString& title) {
    mTitle->setText(title);
}

QString TessolModalFrame::title() const {
    return mTitle->text();
}

void TessolModalFrame::setContent(QWidget* content) {
    if (mContent) {
        mLayout->removeWidget(mContent);
        mContent->deleteLater();
    }
    mContent = content;
    if (content) mLayout->addWidget(content, 1);
}

void TessolModalFrame::resizeFrameTo(const QSize& size) {
    resize(size.expandedTo(minimumSizeHint()));
}

void TessolModalFrame::updateFramePosition() {
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    if (!over) return;
    const QPoint centre = over->mapToGlobal(over->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

void TessolModalFrame::showAndFadeIn(bool fade) {
    updateFramePosition();
    mOpen = true;
    setWindowModality(Qt::ApplicationModal);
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
    connect(anim, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TessolModalFrame::closeModal() {
    if (!mOpen) return;
    mOpen = false;
    hide();
    emit modalClosed();
}

void TessolModalFrame::keyPressEvent(QKeyEvent* event) {
    if (mCloseOnEscape && event->key() == Qt::Key_Escape) {
        closeModal();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
