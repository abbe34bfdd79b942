/*
 * Shows a small floating card with a filter's details beside the parent widget. showAndPosition()
 * stores the options, fills the info pane, sizes the card and places it on a screen;
 * closeAndReset() hides it and empties both.
 */
#include "vx/widgets/TessolFilterStylePreview.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/widgets/TessolFilterInfoPane.h"
#include "vx/widgets/VXTheme.h"

namespace {

constexpr int kCardWidth = 280;

} // namespace

TessolFilterStylePreview::TessolFilterStylePreview(QWidget* parent, int height)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), mAnchor(parent),
      mInfo(new TessolFilterInfoPane(this)) {
    setObjectName(QStringLiteral("TessolFilterStylePreview"));
    // Leaves the active window as it is while the card appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("TessolFilterStylePreview { background-color: %1; border: 1px solid %2; }")
                      .arg(VXTheme::PANE_BACKGROUND_COLOR.name(), VXTheme::ACCENT_COLOR.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(mInfo);
    setFixedWidth(kCardWidth);
    setMinimumHeight(std::max(0, height));
    hide();
}

void TessolFilterStylePreview::showAndPosition(const Options& options) {
    mOptions = options;
    mInfo->setTitle(options.filterName);
    mInfo->setContent(options.classID, options.description, options.thumbnailCopyright, options.keywords);
    // The size has to be settled after the texts are in and before the placing, which uses width()
    // and height().
    adjustSize();
    // Beside the browser, at the pointer's height, inside the screen.
    QPoint at = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (QWidget* anchor = mAnchor.data()) {
        const QPoint topRight = anchor->mapToGlobal(QPoint(anchor->width(), 0));
        at = QPoint(topRight.x() + 4, std::max(topRight.y(), at.y() - height() / 2));
        // The pointer may lie on no known screen; the anchor's corner is tried next, then the
        // primary screen.
        if (!screen) screen = QGuiApplication::screenAt(topRight);
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the card is larger than the screen. With room from 0 to 1919 and a
        // width of 280, x ends at 1639 at most.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

void TessolFilterStylePreview::closeAndReset() {
    hide();
    mOptions = Options();
    mInfo->setTitle(QString());
    mInfo->setContent(QString(), QString(), QString(), {});
}

#include "vx/widgets/moc_TessolFilterStylePreview.cpp"
