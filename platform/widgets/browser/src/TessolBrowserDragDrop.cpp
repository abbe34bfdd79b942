// The browser controller's drags and drops, the in-place edit controls of
// its cells, and the selection and model helpers that owners call after
// file operations.

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QUrl>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Identifies the grid a drag left, so that a drop on the same grid is told
// apart from one on another grid or another process.
QByteArray sourceIdOf(const TessolBrowserController* controller) {
    // The process id sets this grid apart from one in another process that happens to have the
    // same address. Process 4242 with a controller at 0x7f10 gives "4242:7f10".
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(controller), 16);
}

// Links are resolved so that two spellings of one place compare equal. canonicalFilePath() is
// empty for a path that does not exist, so the absolute path stands in then.
QString canonicalOrAbsolute(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// Whether `inner` is `outer` or lies below it (both clean absolute paths).
bool isSameOrBelow(const QString& inner, const QString& outer) {
    if (inner == outer) return true;
    // The trailing slash keeps siblings apart: "/p/ab" starts with "/p/a" but not with "/p/a/".
    // The root already ends in a slash and must not get a second one.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

// Yields an empty list for null data or a missing format, so callers need only test for emptiness.
QList<VXExploreKey> keysOf(const QMimeData* data) {
    const QString type = QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId);
    if (!data || !data->hasFormat(type)) return {};
    return TessolKeyMimeType::parseMimePayload(data->data(type));
}

// The field values of an edit laid over what a cell shows.
BItemMetadataParams merged(BItemMetadataParams shown, const BItemMetadataParams& edit) {
    // Negative numbers and a null text mean "not part of this edit". Zero is a real value: a
    // rating of 0 replaces a shown 4, while -1 leaves the 4 in place. A text that is empty but not
    // null also replaces the shown one.
    if (edit.rating >= 0) shown.rating = edit.rating;
    if (edit.likeState >= 0) shown.likeState = edit.likeState;
    if (!edit.value.isNull()) shown.value = edit.value;
    // The check state is taken over only by cells that already show one, so an edit of a mixed
    // selection does not give a check box to cells without it.
    if (edit.checked >= 0 && shown.checked >= 0) shown.checked = edit.checked;
    return shown;
}

} // namespace

// ---------------------------------------------------------------------------
// Drags

void TessolBrowserController::setEnableDrags(bool on) {
    // The flag is kept as well as passed on, because startDrag() tests it again. Cells without a
    // valid key stay undraggable even when drags are on.
    mDragsEnabled = on;
    for (auto& [index, item] : mLive)
        item->setEnableDrags(on && item->key().isValid());
}

void TessolBrowserController::setEngineDropHandling(bool on) {
    mEngineDrops = on;
    if (mView) mView->viewport()->setAcceptDrops(on);
    if (mView) mView->setAcceptDrops(on);
}

// A drag that begins on an unselected cell carries that cell alone and leaves the selection as it
// is; one that begins on a selected cell carries the whole selection.
QList<VXExploreKey> TessolBrowserController::dragKeysForIndex(int32_t index) const {
    const VXExploreKey key = keyAt(index);
    if (!key.isValid()) return {};
    if (!mSelection.isSelected(index)) return {key};
    return selectionKeys();
}

// Returns null when no key is valid; otherwise the caller owns the result. The keys, the local
// file URLs and the source id travel side by side, so that other programs can use the URLs while a
// grid can read the keys.
QMimeData* TessolBrowserController::mimeDataForKeys(const QList<VXExploreKey>& keys) const {
    QList<VXExploreKey> valid;
    for (const VXExploreKey& key : keys)
        if (key.isValid()) valid.append(key);
    if (valid.isEmpty()) return nullptr;
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId),
                  TessolKeyMimeType::constructMimePayload(valid));
    QList<QUrl> urls;
    if (mModel) {
        for (const VXExploreKey& key : valid) {
            const VXQtPath path = mModel->getObjectPathByID(key);
            // Objects without a path add no URL, so the URL list can be shorter than the key list
            // and the two must not be matched by position.
            if (!path.isEmpty()) urls.append(QUrl::fromLocalFile(path.toString()));
        }
    }
    if (!urls.isEmpty()) data->setUrls(urls);
    // peekDropType() compares this id with its own to tell a reorder within the grid from files
    // that come from elsewhere.
    data->setData(QString::fromLatin1(kSourceMimeType), sourceIdOf(this));
    return data;
}

void TessolBrowserController::startDrag(int32_t index) {
    if (!mDragsEnabled || !mView) return;
    const QList<VXExploreKey> keys = dragKeysForIndex(index);
    QMimeData* data = mimeDataForKeys(keys);
    // Tested before the QDrag is created, so that an empty drag leaves nothing behind. From
    // setMimeData() on, the drag owns the data.
    if (!data) return;
    auto* drag = new QDrag(mView);
    drag->setMimeData(data);
    const QImage image = imageForKey(keyAt(index));
    if (!image.isNull()) {
        // Fits the image into 96 by 96 and keeps its shape: 300 by 200 becomes 96 by 64.
        QPixmap pixmap =
            QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (keys.size() > 1) {
            // The number of dragged photos in the corner.
            QPainter p(&pixmap);
            p.setPen(Qt::white);
            p.setBrush(QColor(0, 0, 0, 160));
            const QRect badge(0, 0, 28, 18);
            p.drawRoundedRect(badge, 4, 4);
            p.drawText(badge, Qt::AlignCenter, QString::number(keys.size()));
        }
        drag->setPixmap(pixmap);
    }
    // exec() returns only when the drag has ended, and events are handled meanwhile, so grid state
    // read before it may be out of date afterwards. Copy is the default action.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// ---------------------------------------------------------------------------
// Drops

VXExploreKey TessolBrowserController::dropContainerAt(const QPointF& viewportPos) const {
    if (mView && mModel) {
        const QPoint scenePos = mView->mapToScene(viewportPos.toPoint()).toPoint();
        const VXExploreKey key = keyAt(mLayout.indexAt(scenePos));
        if (key.isValid() && mModel->isContainer(key)) return key;
    }
    return mContainer;
}

// Turns a point into "before or after this cell". Both outputs are reset first, and false means
// there is no cell to refer to. On a cell, its left half means before and the rest after.
bool TessolBrowserController::dropTargetAt(const QPointF& viewportPos, VXExploreKey* target,
                                           bool* before) const {
    *target = VXExploreKey();
    *before = true;
    const int32_t count = int32_t(mKeys.size());
    if (count == 0 || !mView) return false;
    const QPoint p = mView->mapToScene(viewportPos.toPoint()).toPoint();
    const int32_t hit = mLayout.indexAt(p);
    if (hit >= 0) {
        *target = keyAt(hit);
        *before = p.x() < mLayout.cellRect(hit).center().x();
        return true;
    }
    // Between cells: the gap the point is nearest to.
    const int32_t cols = mLayout.columns();
    const int32_t rows = mLayout.rows();
    const int32_t row = std::clamp((p.y() - mLayout.margin()) / std::max(1, mLayout.rowStep()), 0, rows - 1);
    // Adding half the spacing moves the change of column to the middle of the gap. With margin 10,
    // spacing 10 and column step 110, x = 114 gives 109 / 110 = 0 and x = 115 gives 110 / 110 = 1.
    // The upper limit is cols, not cols - 1, so that the space right of the last column can be
    // told apart.
    const int32_t col = std::clamp(
        (p.x() - mLayout.margin() + mLayout.spacing() / 2) / std::max(1, mLayout.columnStep()), 0, cols);
    // Past the end of a row or of the cells, the answer is "after" the last cell there. With 4
    // columns and 10 cells, row 0 and column 4 give "after cell 3"; row 2 and column 3 give index
    // 11, which becomes "after cell 9".
    const int64_t index = int64_t(row) * cols + col;
    if (col == cols || index >= count) {
        *target = keyAt(int32_t(std::min<int64_t>(int64_t(row) * cols + cols - 1, count - 1)));
        *before = false;
    } else {
        *target = keyAt(int32_t(index));
        *before = true;
    }
    return target->isValid();
}

// Turns dropped URLs into a copy or, with Shift held, a move. The message is written only when the
// result is true, so peekDropType() can call this as a mere test with a scratch message.
bool TessolBrowserController::buildDropMessage(const QMimeData* data, const QPointF& viewportPos,
                                               Qt::KeyboardModifiers modifiers,
                                               TessolFileOpMsg* message) const {
    if (!data || !mModel || data->urls().isEmpty()) return false;
    const VXExploreKey targetKey = dropContainerAt(viewportPos);
    if (!targetKey.isValid()) return false;
    const VXQtPath targetPath = mModel->getObjectPathByID(targetKey);
    if (targetPath.isEmpty()) return false;
    // Target and sources go through the same resolution, which the comparisons further down depend
    // on: a folder reached through a link must still be recognized as itself.
    const QString target = canonicalOrAbsolute(targetPath.toString());
    if (!QFileInfo(target).isDir()) return false;
    const int32_t code = (modifiers & Qt::ShiftModifier) ? TessolFileOpMsg::kMove : TessolFileOpMsg::kCopy;

    QList<VXQtPath> sources;
    QSet<QString> seen;
    for (const QUrl& url : data->urls()) {
        // Only files of this machine; remote and non-file URLs are left out.
        if (!url.isLocalFile()) continue;
        const QString local = url.toLocalFile();
        const QFileInfo info(local);
        if (local.isEmpty() || !info.exists()) continue;
        const QString path = canonicalOrAbsolute(local);
        // Two URLs that resolve to the same file count once.
        if (seen.contains(path)) continue;
        seen.insert(path);
        // A folder onto itself or into one of its own sub-folders would
        // copy or move without end: the whole drop is refused.
        if (info.isDir() && isSameOrBelow(target, path)) return false;
        // A move into the folder that holds the file already changes
        // nothing.
        if (code == TessolFileOpMsg::kMove && QFileInfo(path).absolutePath() == target) continue;
        sources.append(VXQtPath(path, info.isDir()));
    }
    // Reached with nothing left when, for example, each file already lies in the target of a move;
    // the drop is then refused instead of giving an empty operation.
    if (sources.isEmpty()) return false;
    *message = TessolFileOpMsg(code, sources, VXQtPath(target, true));
    message->setTargetKey(targetKey);
    message->setSourceKeys(keysOf(data));
    return true;
}

// Decides what a drop here would mean, without side effects, so it can run on each drag move and
// once more at the drop. The order of the tests matters, because one drag can carry several
// formats.
int32_t TessolBrowserController::peekDropType(const QMimeData* data, const QPointF& viewportPos) const {
    if (!data || !mView) return kTessolDropNone;
    const QList<VXExploreKey> keys = keysOf(data);
    const bool fromHere = data->data(QString::fromLatin1(kSourceMimeType)) == sourceIdOf(this);
    const QPoint scenePos = mView->mapToScene(viewportPos.toPoint()).toPoint();
    const VXExploreKey cell = keyAt(mLayout.indexAt(scenePos));
    const bool onContainer = cell.isValid() && mModel && mModel->isContainer(cell);
    // Keywords go to a single photo, so a folder cell and the space between cells both refuse
    // them.
    if (data->hasFormat(QString::fromLatin1(kTessolKeywordMimeTypeId)))
        return cell.isValid() && !onContainer ? kTessolDropKeyword : kTessolDropNone;
    TessolFileOpMsg message;
    // This must come before the URL test: drags from this grid usually carry file URLs as well and
    // would otherwise be taken for files dropped into the shown folder.
    if (fromHere && !keys.isEmpty()) {
        // Cells of this grid: onto a folder cell they are files for it;
        // elsewhere they take a new place in the user order.
        if (onContainer) {
            // A folder that is among the dragged cells cannot receive them.
            if (keys.contains(cell)) return kTessolDropNone;
            return buildDropMessage(data, viewportPos, QApplication::keyboardModifiers(), &message)
                       ? kTessolDropFiles
                       : kTessolDropNone;
        }
        // A new place has meaning only while the grid is in the user's own order.
        return mCustomSortOrder ? kTessolDropItemOrder : kTessolDropNone;
    }
    if (!data->urls().isEmpty()) {
        if (buildDropMessage(data, viewportPos, QApplication::keyboardModifiers(), &message))
            return kTessolDropFiles;
        // A container without a folder on disk (an album) is the owner's to
        // fill; a refused file drop stays refused.
        const VXExploreKey target = dropContainerAt(viewportPos);
        // The file drop has failed by now. If the target is a real folder, the refusal stands;
        // only a target with no path or no directory behind it is reported as another kind of
        // drop.
        if (target.isValid() && mModel) {
            const VXQtPath path = mModel->getObjectPathByID(target);
            if (path.isEmpty() || !QFileInfo(path.toString()).isDir()) return kTessolDropOther;
        }
        return kTessolDropNone;
    }
    // Keys without any URL, such as those of objects that have no path.
    return keys.isEmpty() ? kTessolDropNone : kTessolDropKeys;
}

int32_t TessolBrowserController::peekDropType(QDropEvent* event) const {
    return event ? peekDropType(event->mimeData(), event->posF()) : kTessolDropNone;
}

namespace {
// The scene itself holds the indicator, found by its tag, so no pointer to it can go stale. The
// cast relies on the tag being set on nothing but a line item, as dragMoveEvent() does.
QGraphicsLineItem* dropLine(QGraphicsScene* scene) {
    for (QGraphicsItem* item : scene->items())
        if (item->data(0).toString() == QLatin1String("dropIndicator"))
            return static_cast<QGraphicsLineItem*>(item);
    return nullptr;
}
} // namespace

void TessolBrowserController::dragEnterEvent(QDragEnterEvent* event) {
    // An enter event is a kind of move event, so the first answer follows the same rules as the
    // later ones.
    dragMoveEvent(event);
}

void TessolBrowserController::dragMoveEvent(QDragMoveEvent* event) {
    const int32_t type = mEngineDrops ? peekDropType(event) : int32_t(kTessolDropNone);
    QGraphicsLineItem* line = dropLine(mScene);
    if (type == kTessolDropNone) {
        mDropIndicator = -1;
        if (line) line->hide();
        event->ignore();
        return;
    }
    if (type == kTessolDropItemOrder) {
        // A line in the gap the cells would go to.
        VXExploreKey target;
        bool before = true;
        if (dropTargetAt(event->posF(), &target, &before)) {
            const int32_t i = getGridItemPosition(target);
            // The indicator is an insertion position, not a cell: after cell 3 gives 4, and after
            // the last cell gives the number of cells.
            mDropIndicator = before ? i : i + 1;
            const QRect cell = mLayout.cellRect(i);
            // QRect::right() is the last pixel inside, hence the + 1. With spacing 10, a cell from
            // 110 to 209 has its after line at 209 + 1 + 5 = 215, and the next cell, starting at
            // 220, has its before line at 220 - 5 = 215. Both descriptions of a gap draw the same
            // line.
            const int32_t x =
                before ? cell.left() - mLayout.spacing() / 2 : cell.right() + 1 + mLayout.spacing() / 2;
            if (!line) {
                line = new QGraphicsLineItem();
                // This tag is what dropLine() searches for; without it each move would add another
                // line. The scene owns the line once it is added.
                line->setData(0, QStringLiteral("dropIndicator"));
                line->setPen(QPen(mTheme->superSelectedColor(), 3));
                line->setZValue(10);
                mScene->addItem(line);
            }
            line->setLine(x, cell.top(), x, cell.bottom());
            line->show();
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    mDropIndicator = -1;
    if (line) line->hide();
    // Shows the user the action that buildDropMessage() derives from the same key. Other kinds of
    // drop keep the action the event came with.
    if (type == kTessolDropFiles)
        event->setDropAction((event->keyboardModifiers() & Qt::ShiftModifier) ? Qt::MoveAction
                                                                              : Qt::CopyAction);
    event->accept();
}

void TessolBrowserController::dragLeaveEvent(QDragLeaveEvent* event) {
    mDropIndicator = -1;
    if (QGraphicsLineItem* line = dropLine(mScene)) line->hide();
    // A null event is allowed and just clears the indicator.
    if (event) event->accept();
}

void TessolBrowserController::urlsDroppedSlot(QDropEvent* event) {
    handleEngineDrop(event);
}

bool TessolBrowserController::handleEngineDrop(QDropEvent* event) {
    // Done before any test, so that the line disappears whatever becomes of the drop.
    mDropIndicator = -1;
    if (QGraphicsLineItem* line = dropLine(mScene)) line->hide();
    if (!event) return false;
    // Each handled case accepts the event, emits and returns true. A case that breaks off, and
    // kinds without a case of their own, end in ignore() and false.
    switch (peekDropType(event)) {
    case kTessolDropItemOrder: {
        VXExploreKey target;
        bool before = true;
        const QList<VXExploreKey> keys = keysOf(event->mimeData());
        // Cells dropped on one of themselves stay where they are.
        if (!dropTargetAt(event->posF(), &target, &before) || keys.contains(target)) break;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        emit browserItemOrderChange(keys, target, before);
        return true;
    }
    case kTessolDropFiles: {
        TessolFileOpMsg message;
        // The message is built anew from the modifiers of the event itself. If nothing is left to
        // do with them, the drop is ignored.
        if (!buildDropMessage(event->mimeData(), event->posF(), event->keyboardModifiers(), &message)) break;
        event->setDropAction(message.fileOpCode() == TessolFileOpMsg::kMove ? Qt::MoveAction
                                                                            : Qt::CopyAction);
        event->accept();
        emit browserDropSignal(message);
        return true;
    }
    case kTessolDropKeyword: {
        const QPoint scenePos = mView->mapToScene(event->posF().toPoint()).toPoint();
        const VXExploreKey cell = keyAt(mLayout.indexAt(scenePos));
        const QStringList paths = TessolKeyMimeType::parseMimeKeywordsPayload(
            event->mimeData()->data(QString::fromLatin1(kTessolKeywordMimeTypeId)));
        if (!cell.isValid() || paths.isEmpty()) break;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // One signal for each keyword: two keywords dropped on a cell arrive as two signals with
        // the same key.
        for (const QString& path : paths)
            emit keywordDropped(path, cell);
        return true;
    }
    default:
        break;
    }
    event->ignore();
    return false;
}

// ---------------------------------------------------------------------------
// In-place edits

void TessolBrowserController::itemControlClicked(BrowserItem* item, int32_t control,
                                                 const QPoint& screenPos) {
    if (!item || !item->key().isValid()) return;
    const VXExploreKey key = item->key();
    // Toggles are decided from the clicked cell alone, though the edit may go to the whole
    // selection: all its cells get the same new value instead of each flipping its own.
    const BItemMetadataParams shown = item->metadata();
    BItemMetadataParams edit;
    if (control >= kTessolControlStar1 && control <= kTessolControlStar5) {
        // A click on the star of the current rating clears it.
        edit.rating = shown.rating == control ? 0 : control;
        applyItemMetadata(key, edit);
    } else if (control == kTessolControlLike || control == kTessolControlDislike) {
        const int32_t state =
            control == kTessolControlLike ? kBrowserItemUserFlagLiked : kBrowserItemUserFlagDisliked;
        // A second click on the active thumb returns to neutral, and a click on the other one
        // switches directly.
        edit.likeState = shown.likeState == state ? kBrowserItemUserFlagNone : state;
        applyItemMetadata(key, edit);
    } else if (control == kTessolControlLabel) {
        const TessolBrowserLabelOptions options = item->labelOptions();
        if (options.names.isEmpty()) return;
        if (mLabelMenu) mLabelMenu->deleteLater();
        auto* menu = new QMenu(mView);
        menu->setObjectName(QStringLiteral("TessolBrowserLabelMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int32_t i = 0; i < options.names.size(); ++i) {
            QAction* action = menu->addAction(options.names[i]);
            // Icons and shortcuts are optional and may be shorter lists than the names.
            if (i < options.icons.size()) action->setIcon(options.icons[i]);
            if (i < options.shortcuts.size()) action->setShortcut(QKeySequence(options.shortcuts[i]));
            // The key and the index are captured by value, not the item: popup() returns at once,
            // and the cell may be gone by the time an entry is chosen. applyItemLabel() looks it
            // up again.
            connect(action, &QAction::triggered, this, [this, key, i] { applyItemLabel(key, i); });
        }
        mLabelMenu = menu;
        menu->popup(screenPos);
    } else if (control == kTessolControlRotateLeft || control == kTessolControlRotateRight) {
        rotateItem(key, control == kTessolControlRotateRight);
    } else if (control == kTessolControlCheck) {
        // Only a state of 0 leads to checking; any other state leads to unchecking.
        setCheckedFromCell(key, shown.checked == 0);
    }
}

VXResult TessolBrowserController::setCheckedFromCell(const VXExploreKey& key, bool checked) {
    if (!key.isValid()) return kVXErrBadArgument;
    if (!mEditHandler) return VX_LOG_EVENT(kVXErrNullObject);
    // The selection when it holds the cell, else the cell alone.
    QList<VXExploreKey> keys;
    getMetadataActionSelection(key, keys);
    if (keys.isEmpty()) return kVXErrBadArgument;
    // The handler goes first, and the cells change only after it succeeds, so a refused or
    // cancelled edit leaves the display as it was. Those two results are ordinary outcomes and are
    // not logged.
    const VXResult r = mEditHandler->setItemsChecked(keys, checked);
    if (r != kVXNoErr) {
        if (r != kVXErrCancelled && r != kVXErrNotSupported) VX_LOG_EVENT(r);
        return r;
    }
    BItemMetadataParams edit;
    edit.checked = checked ? 1 : 0;
    updateItemsMetadata(keys, edit, true);
    return kVXNoErr;
}

QMenu* TessolBrowserController::labelMenu() const {
    return qobject_cast<QMenu*>(mLabelMenu.data());
}

VXResult TessolBrowserController::applyItemMetadata(const VXExploreKey& key,
                                                    const BItemMetadataParams& edit) {
    if (!key.isValid()) return kVXErrBadArgument;
    if (!mEditHandler) return VX_LOG_EVENT(kVXErrNullObject);
    QList<VXExploreKey> keys;
    getMetadataActionSelection(key, keys);
    if (keys.isEmpty()) return kVXErrBadArgument;
    const VXResult r = mEditHandler->applyMetadata(keys, edit, false);
    if (r != kVXNoErr) {
        if (r != kVXErrCancelled && r != kVXErrNotSupported) VX_LOG_EVENT(r);
        return r;
    }
    // The cells are updated from the edit itself, without reading the values back from the model.
    updateItemsMetadata(keys, edit, true);
    return kVXNoErr;
}

void TessolBrowserController::updateItemsMetadata(const QList<VXExploreKey>& keys,
                                                  const BItemMetadataParams& edit, bool notify) {
    for (const VXExploreKey& k : keys) {
        // Keys without a cell item are skipped here but still announced below. The signal carries
        // the bare edit, not the merged values, so receivers must observe the "not part of this
        // edit" values too.
        if (BrowserItem* item = browserItemForKey(k)) item->setMetadata(merged(item->metadata(), edit));
        if (notify) emit browserItemMetadataChanged(k, edit);
    }
}

VXResult TessolBrowserController::applyItemLabel(const VXExploreKey& key, int32_t labelIndex) {
    BrowserItem* item = browserItemForKey(key);
    // The labels come from the cell, so a key without a cell item has no names and each index is
    // rejected.
    const TessolBrowserLabelOptions options = item ? item->labelOptions() : TessolBrowserLabelOptions();
    if (labelIndex < 0 || labelIndex >= options.names.size()) return kVXErrBadArgument;
    BItemMetadataParams edit;
    // The first entry is "no label": an empty text clears it.
    edit.value = labelIndex == 0 ? QString(QLatin1String("")) : options.names[labelIndex];
    return applyItemMetadata(key, edit);
}

VXResult TessolBrowserController::rotateItem(const VXExploreKey& key, bool clockwise) {
    if (!key.isValid()) return kVXErrBadArgument;
    if (!mEditHandler) return VX_LOG_EVENT(kVXErrNullObject);
    QList<VXExploreKey> keys;
    getMetadataActionSelection(key, keys);
    if (keys.isEmpty()) return kVXErrBadArgument;
    // Unlike the metadata edits, a success changes no cell here and emits nothing; the caller gets
    // just the result.
    const VXResult r = mEditHandler->rotateItems(keys, clockwise);
    if (r != kVXNoErr && r != kVXErrCancelled && r != kVXErrNotSupported) VX_LOG_EVENT(r);
    return r;
}

// ---------------------------------------------------------------------------
// After file operations

void TessolBrowserController::scheduleReinitGrid() {
    mReinitTimer.start();
}

void TessolBrowserController::modelUpdatedSlot() {
    if (!mModel || !mContainer.isValid()) return;
    TessolBrowserControllerScene* scene = nullptr;
    const VXResult r = mModel->createScene(mContainer, &scene);
    if (r == kVXNoErr) attachScene(scene, true);
    // Drops the reference obtained from createScene(), also when the call failed but still set a
    // scene.
    if (scene) scene->Release();
}

// Call this once the model knows the new path but still gives the old one for the old key;
// otherwise the result is kVXErrNotFound. The first match ends the search, so the loop does not go
// on over the keys after rekey().
VXResult TessolBrowserController::updateModelMapPath(const VXQtPath& oldPath, const VXQtPath& newPath) {
    if (!mModel || oldPath.isEmpty() || newPath.isEmpty()) return kVXErrBadArgument;
    const QString old = QDir::cleanPath(oldPath.toString());
    for (const VXExploreKey& key : mKeys) {
        if (QDir::cleanPath(mModel->getObjectPathByID(key).toString()) != old) continue;
        const VXExploreKey next = mModel->getObjectIDByPath(newPath);
        if (!next.isValid()) return kVXErrNotFound;
        rekey(key, next);
        return kVXNoErr;
    }
    return kVXErrNotFound;
}

// Must run while the removed cells are still in the grid, because their positions are looked up
// here. Nothing changes when none of them is selected.
void TessolBrowserController::advanceSelectionAfterItemRemoval(const QList<VXExploreKey>& keys) {
    std::vector<int32_t> gone;
    for (const VXExploreKey& key : keys) {
        const int32_t i = getGridItemPosition(key);
        if (i >= 0) gone.push_back(i);
    }
    if (gone.empty()) return;
    // binary_search(), back() and front() below all depend on this order.
    std::sort(gone.begin(), gone.end());
    const bool touchesSelection =
        std::any_of(gone.begin(), gone.end(), [&](int32_t i) { return mSelection.isSelected(i); });
    if (!touchesSelection) return;
    auto removed = [&](int32_t i) { return std::binary_search(gone.begin(), gone.end(), i); };
    // The first cell after the last removed one, else the nearest before the
    // first removed one.
    int32_t next = -1;
    for (int32_t i = gone.back() + 1; i < int32_t(mKeys.size()); ++i)
        if (!removed(i)) {
            next = i;
            break;
        }
    if (next < 0)
        for (int32_t i = gone.front() - 1; i >= 0; --i)
            if (!removed(i)) {
                next = i;
                break;
            }
    // Of 6 cells with 2 and 4 removed, cell 5 is selected; with 4 and 5 removed, cell 3 is. If no
    // such cell is found, the selection ends up empty.
    mSelection.clear();
    if (next >= 0) {
        mSelection.setSelected(next, true);
        mSelection.setCurrent(next);
    }
    selectionChanged(false);
}

bool TessolBrowserController::deselectBrowseItem(const VXExploreKey& key, bool notify) {
    const int32_t i = getGridItemPosition(key);
    auto before = selectionSnapshot();
    // The order counts: a missing key never reaches the selection, and the commit, which needs the
    // snapshot taken before the change, runs only after a real change. False means nothing was
    // repainted or announced.
    if (i < 0 || !mSelection.setSelected(i, false) || !commitSelection(std::move(before))) return false;
    if (BrowserItem* item = browserItemForKey(key)) item->update();
    publishSelection();
    if (notify) emit browseItemSelectionChanged();
    return true;
}

void TessolBrowserController::deselectMostSelected() {
    const int32_t c = mSelection.current();
    if (c < 0 || !mSelection.isSelected(c)) return;
    auto before = selectionSnapshot();
    mSelection.setSelected(c, false);
    // The current cell moves to another selected one.
    const std::vector<int32_t> rest = mSelection.selectedIndexes();
    // When nothing else is selected, the current cell stays where it was.
    if (!rest.empty()) mSelection.setCurrent(rest.front());
    if (commitSelection(std::move(before))) selectionChanged(false);
}

void TessolBrowserController::setBrowserItemsSelectedByPath(const QList<VXQtPath>& paths, bool state,
                                                            int32_t flags, bool notify) {
    if (!mModel || paths.isEmpty()) return;
    QSet<QString> wanted;
    // Paths are cleaned as text, so "/p//a.jpg" finds "/p/a.jpg"; links are not resolved. The set
    // lets one pass over the grid serve all paths.
    for (const VXQtPath& path : paths)
        wanted.insert(QDir::cleanPath(path.toString()));
    bool changed = false;
    int32_t last = -1;
    for (size_t i = 0; i < mKeys.size(); ++i) {
        if (!wanted.contains(QDir::cleanPath(mModel->getObjectPathByID(mKeys[i]).toString()))) continue;
        changed |= mSelection.setSelected(int32_t(i), state);
        last = int32_t(i);
    }
    // With bit 1 of the flags, the last match in grid order, not in the order of the paths,
    // becomes current. This counts as a change even if each match was selected before.
    if (state && (flags & 1) && last >= 0) {
        mSelection.setCurrent(last);
        changed = true;
    }
    if (!changed) return;
    for (auto& [index, item] : mLive)
        item->update();
    publishSelection();
    if (notify) emit browseItemSelectionChanged();
}

BrowserItem* TessolBrowserController::getItemAtPosition(const QPoint& viewportPos) const {
    if (!mView) return nullptr;
    const int32_t i = mLayout.indexAt(mView->mapToScene(viewportPos).toPoint());
    auto it = mLive.find(i);
    // Null also for a cell that currently has no item in mLive.
    return it == mLive.end() ? nullptr : it->second;
}

void TessolBrowserController::setInitialSelection() {
    // An existing selection is kept, so this can be called again without harm to the user's
    // choice.
    if (mSelection.selectedCount() > 0 || mKeys.empty()) return;
    mSelection.setSelected(0, true);
    mSelection.setCurrent(0);
    selectionChanged(false);
}
