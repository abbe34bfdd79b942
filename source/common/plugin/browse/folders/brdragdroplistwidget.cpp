/*
 * Turns Qt's drag, key and mouse events into a highlighted row, a hovered row and signals to the
 * owner, which alone changes rows on a drop or a delete. A drag is examined in full on entry and
 * by a cheaper test on each move; both mark the row under the pointer, and leaving or dropping
 * clears it. The highlight lives in the row's item data with its row number kept beside it, while
 * the hover is just a model index followed by mouse moves. For drags going out, the catalog keys
 * of the rows are added to Qt's own row data.
 */
#include "brdragdroplistwidget.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "brfolderspanelog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolKeyMimeType.h"

bool BRDragDropListItem::operator<(const QListWidgetItem& other) const {
    return NaturalStringCaseInsensitiveCompareLessThan(text(), other.text());
}

BRDragDropListWidget::BRDragDropListWidget(QWidget* parent) : QListWidget(parent) {
    // The list's own drag data carries every role of its rows, the key too.
    qRegisterMetaTypeStreamOperators<VXExploreKey>("VXExploreKey");
    // Without tracking, Qt sends move events only while a button is held, and the hovered row
    // would not follow the pointer.
    setMouseTracking(true);
}

bool BRDragDropListWidget::acceptsDrag(const QMimeData* data, bool testUrls) const {
    if (!data) return false;
    // URLs decide alone when present: a drag with one unsupported file is refused on entry even if
    // it also carries catalog keys.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (urls.isEmpty()) return false;
        if (!testUrls) return true;
        for (const QUrl& url : urls) {
            if (!url.isLocalFile()) continue;
            const QFileInfo info(url.toLocalFile());
            if (info.isDir()) {
                if (mAcceptFolders) return true;
                // A refused folder does not end the search: with folders off, a folder plus a
                // supported photo is still taken for the photo.
                continue;
            }
            if (!info.isFile()) continue;
            const bool supported = mPathFilter ? mPathFilter->accepts(VXQtPath(info.absoluteFilePath()))
                                               : VXExploreService::isCatalogFile(info.fileName());
            if (supported) return true;
        }
        return false;
    }
    return mAcceptCatalogItems && data->hasFormat(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId));
}

// Over empty space nothing changes, so the last highlighted row stays marked until another row is
// reached or the drag ends.
void BRDragDropListWidget::highlightRowAt(const QPoint& position) {
    const QModelIndex index = indexAt(position);
    QListWidgetItem* row = itemAt(position);
    if (!row || !index.isValid()) return;
    if (mHighlightedRow >= 0 && mHighlightedRow != index.row())
        if (QListWidgetItem* old = item(mHighlightedRow)) old->setData(kHighlightRole, false);
    row->setData(kHighlightRole, true);
    mHighlightedRow = index.row();
    viewport()->update();
}

void BRDragDropListWidget::clearHighlight() {
    if (mHighlightedRow >= 0)
        if (QListWidgetItem* old = item(mHighlightedRow)) old->setData(kHighlightRole, false);
    mHighlightedRow = -1;
    viewport()->update();
}

void BRDragDropListWidget::dragEnterEvent(QDragEnterEvent* event) {
    // The base class runs first because it sets its own verdict on the event; the accept or ignore
    // below has the last word.
    QListWidget::dragEnterEvent(event);
    if (!acceptDrops()) return;
    if (acceptsDrag(event->mimeData(), true)) {
        BRFP_TRACE(1, QStringLiteral("BRFavoritesListWidget::dragEnterEvent"));
        highlightRowAt(event->pos());
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BRDragDropListWidget::dragMoveEvent(QDragMoveEvent* event) {
    QListWidget::dragMoveEvent(event);
    if (!acceptDrops()) return;
    // Entry already looked at the files, so moves skip the disk lookups for each URL.
    if (acceptsDrag(event->mimeData(), false)) {
        BRFP_TRACE(1, QStringLiteral("BRFavoritesListWidget::dragMoveEvent"));
        highlightRowAt(event->pos());
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BRDragDropListWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    QListWidget::dragLeaveEvent(event);
    if (!acceptDrops()) return;
    clearHighlight();
    BRFP_TRACE(1, QStringLiteral("BRFavoritesListWidget::dragLeaveEvent"));
}

void BRDragDropListWidget::dropEvent(QDropEvent* event) {
    // The list's own handling would move or copy rows: the owner decides
    // what a drop means, so only the highlight is ended here.
    if (!acceptDrops()) return;
    // Cleared before the signal, since the owner may add or remove rows in its slot and the stored
    // row number would then name another row.
    clearHighlight();
    BRFP_TRACE(1, QStringLiteral("BRFavoritesListWidget::dropEvent"));
    // The event lives only as long as this call, so a receiver has to use it directly, not through
    // a queued connection.
    emit favoriteListDropSignal(event);
    event->acceptProposedAction();
}

void BRDragDropListWidget::keyPressEvent(QKeyEvent* event) {
    const QList<QListWidgetItem*> selected = selectedItems();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !selected.isEmpty())
        emit itemDeleted(selected);
    // Every other key stays with the list (no navigation by keys here).
    event->accept();
}

void BRDragDropListWidget::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    // Moves within one row repaint nothing; on a change both the row left and the row entered are
    // redrawn.
    if (index == mHoverIndex) return;
    if (mHoverIndex.isValid()) update(mHoverIndex);
    mHoverIndex = index;
    if (mHoverIndex.isValid()) update(mHoverIndex);
}

void BRDragDropListWidget::leaveEvent(QEvent* event) {
    QListWidget::leaveEvent(event);
    if (mHoverIndex.isValid()) update(mHoverIndex);
    mHoverIndex = QModelIndex();
}

QStringList BRDragDropListWidget::mimeTypes() const {
    QStringList types = QListWidget::mimeTypes();
    // Appended last on purpose: Qt encodes the rows under the first type in this list, which must
    // remain its own.
    types << QLatin1String(TessolKeyMimeType::kTessolMimeTypeId);
    return types;
}

QMimeData* BRDragDropListWidget::mimeData(const QList<QListWidgetItem*> items) const {
    QMimeData* data = QListWidget::mimeData(items);
    QList<VXExploreKey> keys;
    for (QListWidgetItem* row : items) {
        if (!row) continue;
        const VXExploreKey key = row->data(kKeyRole).value<VXExploreKey>();
        // Rows without a valid key are left out of the payload: three rows dragged, one keyless,
        // give two keys.
        if (key.isValid()) keys.append(key);
    }
    if (!keys.isEmpty()) {
        // The base returns null when it has nothing to encode, so the keys may need a fresh
        // object; the caller takes ownership of the result.
        if (!data) data = new QMimeData();
        data->setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId),
                      TessolKeyMimeType::constructMimePayload(keys));
    }
    return data;
}

#include "moc_brdragdroplistwidget.cpp"
