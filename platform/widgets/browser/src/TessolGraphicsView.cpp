/*
 * Turns the Qt events of a graphics view into calls on a TessolBrowserController, which does the
 * layout, selection, key handling, drag and drop and menus. The view keeps only its grid mode and
 * a controller pointer that may be null. With no controller, most events fall back to plain
 * QGraphicsView behaviour and drags are refused. For resizing and scrolling the base class runs
 * first, so the controller sees the new geometry and scroll values.
 */
#include "vx/widgets/browser/TessolGraphicsView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "vx/widgets/browser/TessolBrowserController.h"

TessolGraphicsView::TessolGraphicsView(QWidget* parent) : QGraphicsView(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setCacheMode(QGraphicsView::CacheBackground);
    setFrameShape(QFrame::NoFrame);
}

void TessolGraphicsView::setGridMode(int32_t mode) {
    mGridMode = mode;
    // In mode 1 the vertical bar stays visible even when the content fits. A bar that came and
    // went would change the viewport width, and with it the width a relayout has to fill.
    setHorizontalScrollBarPolicy(mode == 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(mode == 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TessolGraphicsView::setBrowserController(TessolBrowserController* controller) {
    mController = controller;
}

void TessolGraphicsView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (mController) mController->relayout(false);
}

void TessolGraphicsView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (!mController) return;
    // One call reports one axis: if both moved, the vertical value is the one sent.
    if (dy != 0)
        mController->scrollBarMovedSelf(verticalScrollBar()->value());
    else if (dx != 0)
        mController->scrollBarMovedSelf(horizontalScrollBar()->value());
}

void TessolGraphicsView::keyPressEvent(QKeyEvent* event) {
    if (mController) {
        mController->keyPressed(event);
        // Qt delivers key events already accepted, so the base class gets the key only if the
        // controller called ignore() on it.
        if (event->isAccepted()) return;
    }
    QGraphicsView::keyPressEvent(event);
}

void TessolGraphicsView::mousePressEvent(QMouseEvent* event) {
    // A click between the cells clears the selection.
    if (mController && event->button() == Qt::LeftButton && !itemAt(event->pos()) &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        mController->clearSelectedBrowseItems(true);
    QGraphicsView::mousePressEvent(event);
}

void TessolGraphicsView::dragEnterEvent(QDragEnterEvent* event) {
    if (mController)
        mController->dragEnterEvent(event);
    else
        event->ignore();
}

void TessolGraphicsView::dragMoveEvent(QDragMoveEvent* event) {
    if (mController)
        mController->dragMoveEvent(event);
    else
        event->ignore();
}

void TessolGraphicsView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (mController) mController->dragLeaveEvent(event);
}

void TessolGraphicsView::dropEvent(QDropEvent* event) {
    // The controller must exist and report engine drop handling before a drop is passed on;
    // otherwise it is refused.
    if (mController && mController->engineDropHandling())
        mController->urlsDroppedSlot(event);
    else
        event->ignore();
}

void TessolGraphicsView::contextMenuEvent(QContextMenuEvent* event) {
    if (!mController) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier)
        mController->shiftRightClickSlot(event->globalPos());
    else
        mController->rightClickSlot(event->globalPos());
    event->accept();
}

#include "vx/widgets/browser/moc_TessolGraphicsView.cpp"
