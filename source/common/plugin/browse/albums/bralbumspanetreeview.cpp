/*
 * Judges drags over the albums tree and turns a drop into a signal. The enter and move handlers
 * let the base view run first and then put their own answer over its answer; the move handler asks
 * acceptsDrop about the row under the cursor. The drop handler looks for catalog keys first and
 * for URLs second, and emits the matching signal. Arrow places are shared with the delegate: a
 * paint empties the map, the delegate refills it row by row, and a later drag move reads it to
 * open a collapsed album.
 */
#include "bralbumspanetreeview.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "bralbumspanemodel.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolKeyMimeType.h"

namespace {
// Albums hold photos, never folders.
bool carriesFolder(const QMimeData* data) {
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && VXQtPath(url.toLocalFile()).isFolder()) return true;
    return false;
}

bool carriesDragData(const QMimeData* data) {
    return data &&
           (data->hasUrls() || data->hasFormat(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId)));
}

// Whether the cloud-sync rule refuses dragging these keys onto the target:
// a static album never goes into a published album, and a published album
// never moves.
bool nimbrelRefuses(const VXExploreBaseItem* target, const QList<VXExploreKey>& keys) {
    // No target or no catalog means there is no rule to apply, so the drag is not refused here.
    if (!target) return false;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    const bool targetPublished = target->getNimbrel() == kVXExploreNimbrelPublished;
    for (const VXExploreKey& key : keys) {
        VXRefOwner<VXExploreBaseItem> item;
        // A key that cannot be read is passed over, so it neither blocks the drag nor hides a
        // refusal caused by another key.
        if (catalog->readCopy(key, kVXExploreReadWithoutChildren, item.out()) != kVXNoErr || !item) continue;
        if (item->type() != kVXExploreItemStaticAlbum) continue;
        if (targetPublished || item->getNimbrel() == kVXExploreNimbrelPublished) return true;
    }
    return false;
}
} // namespace

BRAlbumsPaneTreeView::BRAlbumsPaneTreeView(QWidget* parent) : QTreeView(parent) {}

void BRAlbumsPaneTreeView::setDisclosureRect(const QModelIndex& index, const QRect& rect) {
    mDisclosureRects.insert(index, rect);
}

// An empty list also tells dropEvent to treat the payload as files. A drag that carries both keys
// and URLs therefore counts as a key drag.
QList<VXExploreKey> BRAlbumsPaneTreeView::draggedKeys(const QMimeData* data) {
    const QString format = QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId);
    if (!data || !data->hasFormat(format)) return {};
    return TessolKeyMimeType::parseMimePayload(data->data(format));
}

// The published-album rule comes first because it holds for every indicator position. The target
// stays null for an invalid index or another kind of model, and a drop on the row is then refused.
bool BRAlbumsPaneTreeView::acceptsDrop(const QModelIndex& index, int indicator,
                                       const QList<VXExploreKey>& keys) const {
    auto* albums = qobject_cast<BRAlbumsPaneModel*>(model());
    VXRefOwner<VXExploreBaseItem> target(albums && index.isValid() ? albums->itemForIndex(index) : nullptr);
    if (nimbrelRefuses(target.get(), keys)) return false;
    // Between two rows: the album goes beside them (the target is their
    // parent), which the pane checks on the drop.
    if (indicator == QAbstractItemView::AboveItem) return true;
    if (indicator == QAbstractItemView::BelowItem) return !keys.isEmpty();
    if (!target || target->type() == kVXExploreItemSmartAlbum) return false;
    for (const VXExploreKey& key : keys)
        if (key.value() == target->key().value()) return false;
    return true;
}

void BRAlbumsPaneTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptDrops()) return;
    // The base runs first since it sets the event's accepted state by its own rules; the decision
    // below has to come last to stand.
    QTreeView::dragEnterEvent(event);
    const QMimeData* data = event->mimeData();
    if (!carriesDragData(data)) return;
    if (carriesFolder(data)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void BRAlbumsPaneTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptDrops()) return;
    // The base call also updates dropIndicatorPosition() for this cursor position, and the checks
    // below read it. Called later, they would judge the previous position.
    QTreeView::dragMoveEvent(event);
    const QMimeData* data = event->mimeData();
    if (!carriesDragData(data)) return;
    const QModelIndex index = indexAt(event->pos());
    const QList<VXExploreKey> keys = draggedKeys(data);
    if (carriesFolder(data) || !acceptsDrop(index, int(dropIndicatorPosition()), keys)) {
        event->ignore();
        return;
    }
    // A row with no recorded arrow gives a null rectangle, which contains no point, so it is not
    // opened here.
    if (dropIndicatorPosition() == QAbstractItemView::OnItem && index.isValid() &&
        disclosureRect(index).contains(event->pos()) && !isExpanded(index))
        expand(index);
    event->acceptProposedAction();
}

void BRAlbumsPaneTreeView::dropEvent(QDropEvent* event) {
    const QList<VXExploreKey> keys = draggedKeys(event->mimeData());
    if (keys.isEmpty()) {
        // With neither keys nor URLs the event stays unaccepted and no signal goes out.
        if (!event->mimeData() || event->mimeData()->urls().isEmpty()) return;
        event->acceptProposedAction();
        // The base ends the drag state (the model takes no drops itself).
        QTreeView::dropEvent(event);
        emit dropUrls(event);
        return;
    }
    // Read before the base handler, which ends the drag this position belongs to.
    const QAbstractItemView::DropIndicatorPosition position = dropIndicatorPosition();
    event->acceptProposedAction();
    QTreeView::dropEvent(event);
    // Above gives 1 and below gives 2; on the row and on the empty viewport both give 0, so the
    // receiver must look at the event's position to tell those two apart.
    const int p = position == QAbstractItemView::AboveItem   ? 1
                  : position == QAbstractItemView::BelowItem ? 2
                                                             : 0;
    // The event lives only while it is being delivered, so receivers need a direct connection; a
    // queued one would get a dangling pointer.
    emit dropKeys(event, p);
}

void BRAlbumsPaneTreeView::paintEvent(QPaintEvent* event) {
    // Cleared before the base paints, because that paint calls the delegate, which records the
    // rectangles anew. Model indexes are not persistent, so old entries must not outlive changes
    // in the tree.
    mDisclosureRects.clear();
    QTreeView::paintEvent(event);
}

void BRAlbumsPaneTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                        const QModelIndex& index) const {
    // The delegate draws the arrow when it has its images; else the style.
    if (mDelegateDrawsArrows) return;
    QTreeView::drawBranches(painter, rect, index);
}

#include "moc_bralbumspanetreeview.cpp"
