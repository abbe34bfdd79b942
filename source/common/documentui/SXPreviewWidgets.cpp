/*
 * Adds item and popup handling to a combo box, and builds a busy window from a painted backdrop
 * and a child label that plays a movie. The window's start and stop switch opacity, visibility and
 * movie together, so one spinner can be reused for many waits.
 */
#include "SXPreviewWidgets.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QPainter>

SXPreviewOptionComboBox::SXPreviewOptionComboBox(QWidget* parent) : TessolComboBox(parent) {
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Text, Qt::white);
    view()->setPalette(palette);
}

SXPreviewOptionComboBox::~SXPreviewOptionComboBox() {
    clear();
}

void SXPreviewOptionComboBox::setItems(const QStringList& texts) {
    clear();
    addItems(texts);
}

void SXPreviewOptionComboBox::selectText(const QString& text) {
    // MatchFixedString alone ignores case, so "fit" would also find "Fit".
    const int index = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0) setCurrentIndex(index);
}

void SXPreviewOptionComboBox::showPopup() {
    TessolComboBox::showPopup();
    // The popup would otherwise take the activation from the window whose
    // shortcuts the user keeps using.
    QWidget* owner = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    // Just the grandparent is tried: with the box nested at another depth the cast gives null and
    // no window is activated.
    if (auto* window = qobject_cast<QMainWindow*>(owner)) window->activateWindow();
}

void SXPreviewOptionComboBox::hidePopup() {
    TessolComboBox::hidePopup();
}

SXProgressSpinner::SXProgressSpinner(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, 58, 58);
    mMovie = new QMovie(QStringLiteral(":/VXWidgets/TessolProgressSpinner"), QByteArray(), this);
    mLabel = new QLabel(this);
    mLabel->setGeometry(5, 5, 48, 48);
    mLabel->setMovie(mMovie);
    setWindowOpacity(0.0);
    hide();
}

void SXProgressSpinner::start() {
    setWindowOpacity(0.5);
    show();
    mMovie->start();
}

void SXProgressSpinner::stop() {
    mMovie->stop();
    setWindowOpacity(0.0);
    hide();
}

void SXProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The brush is opaque; the see-through look comes from the window opacity of 0.5 set in
    // start(), which fades the animation too.
    painter.setBrush(QColor(0, 0, 0, 255));
    painter.drawRoundedRect(rect(), 10.0, 10.0, Qt::AbsoluteSize);
}

#include "moc_SXPreviewWidgets.cpp"
