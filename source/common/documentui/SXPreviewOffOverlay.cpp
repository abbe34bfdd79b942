/*
 * Keeps a fixed-size text badge in place inside the preview widget. Moves, resizes and shows of
 * the preview arrive through an event filter, display-mode changes through the signal hub, and
 * both lead to updatePosition, which works from the preview's current size. A mode change stores
 * the mode and moves the badge but doesn't show or hide it; that is left to callers of setVisible.
 */
#include "SXPreviewOffOverlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "SXEmitter.h"
#include "vx/widgets/TessolControls.h"

namespace {

const char* const kStyleSheet =
    "QWidget\n{\n\tborder-radius: 16px;\n\tborder: 1px solid transparent;\n\tbackground-color: "
    "transparent;\n}\n\n/* Matches all instances of QLabel that are direct children of "
    "a QWidget */\nQWidget > QLabel\n{\n\tborder: 1px solid transparent;\n\tbackground-"
    "color: rgba(0,0,0,200);\n\tcolor: white;\n}\n";

// Between the overlay's bottom edge and the preview's.
constexpr int kBottomGap = 100;

} // namespace

SXPreviewOffOverlay::SXPreviewOffOverlay(QWidget* window, QWidget* preview)
    : QWidget(preview, Qt::FramelessWindowHint), mWindow(window), mPreview(preview) {
    setObjectName(QStringLiteral("SXPreviewOffOverlay"));
    setFixedSize(170, 60);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    mLabel = new QLabel(tr("Preview Off"), this);
    mLabel->setObjectName(QStringLiteral("textLabel"));
    mLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(mLabel);
    QFont font = TessolFont::largeFont();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    // The badge never takes the clicks meant for the preview below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(SXEmitter::instance(), &SXEmitter::displayModeChanged, this,
            &SXPreviewOffOverlay::updateDisplayMode);
    if (mPreview) mPreview->installEventFilter(this);
    // An explicit hide keeps this child hidden when the preview is shown; without it, Qt would
    // show the badge along with its parent.
    QWidget::setVisible(false);
    updatePosition();
}

SXPreviewOffOverlay::~SXPreviewOffOverlay() {
    disconnect(SXEmitter::instance(), nullptr, this, nullptr);
    if (mPreview) mPreview->removeEventFilter(this);
}

void SXPreviewOffOverlay::updateDisplayMode(VXPreviewDisplayMode mode) {
    mDisplayMode = mode;
    updatePosition();
}

void SXPreviewOffOverlay::updatePosition() {
    // The overlay is the preview's child, so it is placed in the preview's
    // own coordinates (the preview's position in its parent does not count).
    const QSize size = mPreview ? mPreview->size() : QSize(0, 0);
    // For an 800 by 600 preview, the 170 by 60 badge gets x = 400 - 85 = 315 and y = 600 - 60 -
    // 100 = 440. Below a height of 160, y turns negative and the preview clips the badge's top.
    move(size.width() / 2 - width() / 2, size.height() - height() - kBottomGap);
}

bool SXPreviewOffOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPreview) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
            updatePosition();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SXPreviewOffOverlay::setVisible(bool visible) {
    // Records the request, which can differ from isVisible() while the preview itself is hidden.
    mVisible = visible;
    if (visible) updatePosition();
    QWidget::setVisible(visible);
    if (visible) raise();
}

#include "moc_SXPreviewOffOverlay.cpp"
