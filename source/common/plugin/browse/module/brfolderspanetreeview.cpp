/*
 * Turns mouse, key and drag events on the folders tree into signals for the pane, and scrolls the
 * surrounding area while a drag is near its edge. Drag moves set the hover row and the scroll
 * flags, the timer reads those flags to scroll, and leaving the view clears both. The model, not
 * the view, is asked whether a row is expanded.
 */
#include "brfolderspanetreeview.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

#include "brfolderspanemodel.h"
#include "vx/widgets/TessolKeyMimeType.h"

BRFoldersPaneTreeView::BRFoldersPaneTreeView(QWidget* parent) : QTreeView(parent) {
    mScrollTimer.setInterval(100);
    connect(&mScrollTimer, &QTimer::timeout, this, &BRFoldersPaneTreeView::onScrollTimer);
}

// Depends on the exact nesting of widgets: adding or removing one between the pane and the scroll
// area makes this return null. It is also null without a pane, and callers have to allow for that.
QScrollArea* BRFoldersPaneTreeView::getScrollArea() const {
    QWidget* w = mPane;
    for (int i = 0; i < 5 && w; ++i)
        w = w->parentWidget();
    return qobject_cast<QScrollArea*>(w);
}

QSize BRFoldersPaneTreeView::sizeHint() const {
    QScrollArea* area = getScrollArea();
    QSize hint = area ? area->sizeHint() : QTreeView::sizeHint();
    // An empty tree shrinks to its minimum height instead of claiming the scroll area's height.
    if (!model() || model()->rowCount(rootIndex()) == 0) hint.setHeight(minimumHeight());
    return hint;
}

// The previous index is stored as a persistent one, so it follows its row when others come or go
// and turns invalid if the row is removed.
void BRFoldersPaneTreeView::currentChanged(const QModelIndex&, const QModelIndex& previous) {
    // The pane follows the selection itself; the view only remembers.
    mPreviousIndex = previous;
}

void BRFoldersPaneTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptDrops()) return;
    QTreeView::dragMoveEvent(event);
    // The base class has already run and may have accepted the drag; this decision overrides its
    // answer.
    if (!event->mimeData() ||
        !event->mimeData()->hasFormat(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId))) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    // Moving to another row restarts the wait. A later move on the same row opens it only after
    // more than 200 ms: at 150 ms nothing happens, at 250 ms it expands.
    if (index != QModelIndex(mHoverIndex)) {
        mHoverIndex = index;
        mHoverTimer.restart();
    } else if (mHoverIndex.isValid() && mHoverTimer.isValid() && mHoverTimer.elapsed() > kHoverExpandMs) {
        expand(index);
    }
    event->accept();
    viewport()->update();
    QScrollArea* area = getScrollArea();
    if (!area) return;
    const QPoint p = area->mapFrom(this, event->pos());
    if (p.y() > area->height() - kScrollEdge) {
        mScrollDown = true;
        mScrollUp = false;
        mScrollTimer.start();
    } else if (p.y() < kScrollEdge) {
        mScrollUp = true;
        mScrollDown = false;
        mScrollTimer.start();
    } else {
        mScrollDown = mScrollUp = false;
        mScrollTimer.stop();
    }
}

void BRFoldersPaneTreeView::onScrollTimer() {
    QScrollArea* area = getScrollArea();
    if (!area) return;
    QScrollBar* bar = area->verticalScrollBar();
    if (mScrollDown) {
        const int next = bar->value() + kScrollStep;
        if (next < height()) bar->setValue(next);
    } else if (mScrollUp) {
        const int next = bar->value() - kScrollStep;
        if (next > 0) bar->setValue(next);
    }
}

void BRFoldersPaneTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    // Forgetting the row makes a drag that comes back to it wait the full time again.
    mHoverIndex = QPersistentModelIndex();
    mHoverTimer.invalidate();
    mScrollDown = mScrollUp = false;
    mScrollTimer.stop();
}

void BRFoldersPaneTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The press does not reach the base class, so a right click leaves the selection alone.
        emit customContextMenuRequested(event->pos());
        return;
    }
    auto* folders = qobject_cast<BRFoldersPaneModel*>(model());
    if (folders && (event->buttons() & Qt::LeftButton)) {
        const QModelIndex index = indexAt(event->pos());
        const QRect rect = visualRect(index);
        // indexAt finds the row even left of its content, while visualRect starts after the
        // indentation. A press at x 10 on a row whose rectangle starts at 40 is therefore on the
        // branch area, and it does not select the row.
        if (index.isValid() && rect.isValid() && event->pos().x() < rect.left() &&
            folders->isAccessible(index)) {
            if (folders->isExpanded(index))
                emit onPseudoCollapseNodeSignal(index);
            else
                emit onPseudoExpandNodeSignal(index);
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void BRFoldersPaneTreeView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
}

void BRFoldersPaneTreeView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right may only collapse or expand the current row; the comparison keeps that
        // from being reported as a move to another folder.
        if (currentIndex().isValid() && currentIndex() != before) emit folderClickedSignal(currentIndex());
        break;
    default:
        break;
    }
}

#include "moc_brfolderspanetreeview.cpp"
