#include "brfindsimilargridcontroller.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTransform>

#include <algorithm>

#include "brfindsimilargridmodel.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace {

constexpr int kCellWidth = 150;
constexpr int kCellHeight = 140;
constexpr int kHeaderHeight = 30;
constexpr int kLabelHeight = 18;

} // namespace

// ---- thumbnails

QString BRFindSimilarThumbnails::pathOf(const VXExploreKey& key) {
    if (key.origin() == VXExploreKey::kOriginClient) return key.value();
    VXQtPath path;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->pathForKey(key, &path);
    return path.toString();
}

QStringList BRFindSimilarThumbnails::foldersOf(const QList<VXExploreKey>& keys) {
    QStringList folders;
    for (const VXExploreKey& key : keys) {
        const QString path = pathOf(key);
        if (path.isEmpty()) continue;
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder)) folders.append(folder);
    }
    return folders;
}

QImage BRFindSimilarThumbnails::image(const VXExploreKey& key, const QSize& wanted) {
    if (wanted != mSize && (!mHeld || !mSize.isValid())) {
        if (!mImages.isEmpty()) ++mResets;
        mImages.clear();
        mSize = wanted;
    }
    const QSize size = mSize;
    auto found = mImages.constFind(key);
    if (found != mImages.constEnd()) return *found;
    const QImage image = readShown(key, size);
    mImages.insert(key, image);
    return image;
}

int32_t BRFindSimilarThumbnails::orientationOf(const VXExploreKey& key) {
    if (key.origin() == VXExploreKey::kOriginClient) return 0;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return 0;
    QList<VXExploreMetadataProperties> records;
    if (catalog->readMetadataCopies({key}, &records) != kVXNoErr || records.isEmpty()) return 0;
    const int32_t orientation = records.first().orientation;
    return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

namespace {

// The turns of an orientation whose stored pixels show sideways.
bool turnsSideways(int32_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace

void BRFindSimilarThumbnails::openReader(const VXExploreKey& key, QImageReader* reader,
                                         int32_t* orientation) {
    reader->setFileName(pathOf(key));
    *orientation = orientationOf(key);
    // The catalog's orientation is the file's until the photo is turned:
    // the reader then reads the pixels as stored.
    reader->setAutoTransform(*orientation == 0);
}

QSize BRFindSimilarThumbnails::shownSize(const VXExploreKey& key) {
    QImageReader reader;
    int32_t orientation = 0;
    openReader(key, &reader, &orientation);
    QSize size = reader.size();
    if (!size.isValid()) return size;
    const bool sideways = orientation
                              ? turnsSideways(orientation)
                              : reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (sideways) size.transpose();
    return size;
}

QImage BRFindSimilarThumbnails::readShown(const VXExploreKey& key, const QSize& bound) {
    QImageReader reader;
    int32_t orientation = 0;
    openReader(key, &reader, &orientation);
    const bool sideways = orientation
                              ? turnsSideways(orientation)
                              : reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize full = reader.size();
    if (full.isValid() && sideways) full.transpose();
    QSize shown = full;
    if (bound.isValid() && full.isValid() && !full.isEmpty())
        shown = full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (shown.isValid() && !shown.isEmpty() && shown != full) {
        // The reader scales the pixels as stored.
        QSize decoded = shown;
        if (sideways) decoded.transpose();
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    if (orientation > 1) image = applyOrientation(image, orientation);
    // A reader that could not scale while decoding: scaled down here.
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage BRFindSimilarThumbnails::applyOrientation(const QImage& image, int32_t orientation) {
    // The mirror first, then a quarter turn clockwise where the
    // orientation shows the stored pixels sideways.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5 || orientation == 8;
    QImage out = mirror || flip ? image.mirrored(mirror, flip) : image;
    if (turnsSideways(orientation)) out = out.transformed(QTransform().rotate(90));
    return out;
}

// ---- grid delegate

BRFindSimilarGridDelegate::BRFindSimilarGridDelegate(BRFindSimilarGridModel* model,
                                                     BRFindSimilarThumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), mModel(model), mThumbnails(thumbnails) {}

QString BRFindSimilarGridDelegate::elementText(int element) const {
    const bool reject = mRejectMode == 2;
    switch (element) {
    case kElementMove:
        return tr("New Subfolder");
    case kElementMarked:
        return reject ? tr("Reject Marked") : tr("Delete Marked");
    case kElementAll:
        return reject ? tr("Reject All") : tr("Delete All");
    case kElementSkip:
        return tr("Skip Group");
    default:
        return {};
    }
}

QRect BRFindSimilarGridDelegate::elementRect(const QRect& row, int element) const {
    // From the right: Skip Group, All, Marked, New Subfolder.
    constexpr int kWidth = 110, kGap = 6;
    const int fromRight = kElementSkip - element;
    const int right = row.right() - 6 - fromRight * (kWidth + kGap);
    return QRect(right - kWidth, row.top() + 4, kWidth, row.height() - 8);
}

int BRFindSimilarGridDelegate::elementAt(const QRect& row, const QPoint& point) const {
    for (int e = kElementMove; e <= kElementSkip; ++e)
        if (elementRect(row, e).contains(point)) return e;
    return kElementNone;
}

QRect BRFindSimilarGridDelegate::checkBoxRect(const QRect& cell) const {
    return QRect(cell.left() + 6, cell.bottom() - kLabelHeight + 2, 14, 14);
}

QSize BRFindSimilarGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return mModel->isHeaderRow(index.row()) ? QSize(kCellWidth, kHeaderHeight)
                                            : QSize(kCellWidth, kCellHeight);
}

void BRFindSimilarGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    if (mModel->isHeaderRow(index.row())) {
        const int group = mModel->groupAtRow(index.row());
        painter->fillRect(r, pal.color(QPalette::AlternateBase).darker(115));
        painter->setPen(pal.color(QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QString title = tr("%1  (%2 of %3 marked)")
                                  .arg(mModel->groupLabel(group))
                                  .arg(mModel->markedKeys(group).size())
                                  .arg(mModel->visibleKeys(group).size());
        painter->drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->setFont(option.font);
        const QList<VXExploreKey> marked = mModel->markedKeys(group);
        // A new sub-folder lies beside the marked photos: they share one
        // folder.
        const bool oneFolder = !marked.isEmpty() && BRFindSimilarThumbnails::foldersOf(marked).size() == 1;
        for (int e = kElementMove; e <= kElementSkip; ++e) {
            const QRect b = elementRect(r, e);
            const bool enabled =
                e == kElementAll || e == kElementSkip || (e == kElementMove ? oneFolder : !marked.isEmpty());
            painter->setPen(pal.color(QPalette::Mid));
            painter->setBrush(pal.color(QPalette::Button));
            painter->drawRoundedRect(b, 3, 3);
            painter->setPen(enabled ? pal.color(QPalette::ButtonText)
                                    : pal.color(QPalette::Disabled, QPalette::ButtonText));
            painter->drawText(b, Qt::AlignCenter, elementText(e));
        }
        painter->restore();
        return;
    }
    const VXExploreKey key = mModel->keyAt(index);
    if (!key.isValid()) {
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r.adjusted(2, 2, -2, -2), pal.color(QPalette::Highlight));
    const QRect picture = r.adjusted(6, 6, -6, -kLabelHeight - 4);
    const QImage image = mThumbnails->image(key, picture.size());
    if (!image.isNull()) {
        // A thumbnail read for another size (while the window is resized)
        // is drawn to fit.
        QSize drawn = image.size();
        if (drawn.width() > picture.width() || drawn.height() > picture.height())
            drawn = drawn.scaled(picture.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), drawn);
        target.moveCenter(picture.center());
        painter->drawImage(target, image);
    } else {
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawRect(picture);
    }
    const bool checked = mModel->isChecked(key);
    const QRect box = checkBoxRect(r);
    QStyleOptionButton check;
    check.rect = box;
    check.palette = pal;
    check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
    // The dark theme draws an unchecked box nearly as dark as the cell: a
    // light frame keeps every box in sight.
    painter->setPen(QPen(pal.color(QPalette::Text), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setPen(option.state & QStyle::State_Selected ? pal.color(QPalette::HighlightedText)
                                                          : pal.color(QPalette::Text));
    const QString name = QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName();
    const QRect text(box.right() + 4, r.bottom() - kLabelHeight, r.right() - box.right() - 8, kLabelHeight);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(name, Qt::ElideMiddle, text.width()));
    painter->restore();
}

bool BRFindSimilarGridDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (mModel->isHeaderRow(index.row())) {
        const int element = elementAt(option.rect, mouse->pos());
        if (element != kElementNone) {
            emit elementClicked(mModel->groupAtRow(index.row()), element);
            return true;
        }
        return false;
    }
    const VXExploreKey key = mModel->keyAt(index);
    if (key.isValid() && checkBoxRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->pos())) {
        mModel->setChecked({key}, !mModel->isChecked(key));
        return true;
    }
    return false;
}

// ---- the grid's controller

BRFindSimilarGridController::BRFindSimilarGridController(BRFindSimilarGridModel* model,
                                                         BRFindSimilarThumbnails* thumbnails, QWidget* parent)
    : QObject(parent), mModel(model) {
    mView = new QTableView(parent);
    mView->setObjectName(QStringLiteral("mGrid"));
    mView->setModel(mModel);
    // setModel made a plain selection; the grid's keeps to one group.
    QItemSelectionModel* plain = mView->selectionModel();
    mSelection = new BRFindSimilarSelectionBehavior(mModel, mView);
    mView->setSelectionModel(mSelection);
    delete plain;
    mDelegate = new BRFindSimilarGridDelegate(mModel, thumbnails, this);
    mView->setItemDelegate(mDelegate);
    mView->horizontalHeader()->hide();
    mView->verticalHeader()->hide();
    mView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mView->setShowGrid(false);
    mView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mView->setSelectionBehavior(QAbstractItemView::SelectItems);
    mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mView->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    mView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns share the grid's width (the size slider sets how many).
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(mDelegate, &BRFindSimilarGridDelegate::elementClicked, this,
            &BRFindSimilarGridController::elementClicked);
}

void BRFindSimilarGridController::relayout() {
    mView->clearSpans();
    for (int row = 0; row < mModel->rowCount(); ++row)
        if (mModel->isHeaderRow(row) && mModel->columns() > 1) mView->setSpan(row, 0, 1, mModel->columns());
    layOutCells();
}

void BRFindSimilarGridController::layOutCells() {
    const int columns = std::max(1, int(mModel->columns()));
    // The room of a vertical scroll bar is always kept, so that one coming
    // or going does not push the last column out of sight.
    const int room = mView->width() - 2 * mView->frameWidth() -
                     mView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mView) - 2;
    const int width = std::max(32, room / columns);
    const int height = std::max(kCellHeight / 2, width * kCellHeight / kCellWidth);
    // Photo rows take the default height; only the header rows are set one
    // by one (a model reset gives every row the default again).
    mView->verticalHeader()->setDefaultSectionSize(height);
    mView->setUpdatesEnabled(false);
    for (int row = 0; row < mModel->rowCount(); ++row)
        if (mModel->isHeaderRow(row)) mView->setRowHeight(row, kHeaderHeight);
    mView->setUpdatesEnabled(true);
    for (int c = 0; c < columns; ++c)
        mView->setColumnWidth(c, width);
}

void BRFindSimilarGridController::setNumColumns(int32_t columns) {
    if (columns == mModel->columns()) return;
    // The rows are made again: the selection follows its photos.
    const QList<VXExploreKey> selected = selectionKeys();
    mModel->setColumns(columns);
    selectKeys(selected);
}

int32_t BRFindSimilarGridController::numColumns() const {
    return mModel->columns();
}

QList<VXExploreKey> BRFindSimilarGridController::selectionKeys() const {
    QList<VXExploreKey> keys;
    QModelIndexList cells = mSelection->selectedIndexes();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    for (const QModelIndex& cell : cells) {
        const VXExploreKey key = mModel->keyAt(cell);
        if (key.isValid()) keys.append(key);
    }
    return keys;
}

void BRFindSimilarGridController::selectKeys(const QList<VXExploreKey>& keys) {
    QItemSelection selection;
    for (const VXExploreKey& key : keys) {
        const QModelIndex cell = mModel->indexForKey(key);
        if (cell.isValid()) selection.select(cell, cell);
    }
    mSelection->select(selection, QItemSelectionModel::ClearAndSelect);
}

VXExploreKey BRFindSimilarGridController::mostSelectedKey() const {
    const QList<VXExploreKey> selected = selectionKeys();
    const VXExploreKey current = mModel->keyAt(mSelection->currentIndex());
    if (current.isValid() && selected.contains(current)) return current;
    return selected.isEmpty() ? VXExploreKey() : selected.first();
}

int32_t BRFindSimilarGridController::groupOfKey(const VXExploreKey& key) const {
    return mModel->groupForKey(key);
}

int32_t BRFindSimilarGridController::groupIndex(int32_t group) const {
    const int position = int(mModel->visibleGroups().indexOf(group));
    return position < 0 ? -1 : position + 1;
}

int32_t BRFindSimilarGridController::groupCount() const {
    return mModel->visibleGroupCount();
}

int32_t BRFindSimilarGridController::nextGroup(int32_t group) const {
    return mModel->nextVisibleGroup(group, 1);
}

int32_t BRFindSimilarGridController::previousGroup(int32_t group) const {
    return group < 0 ? -1 : mModel->nextVisibleGroup(group, -1);
}

void BRFindSimilarGridController::scrollToGroup(int32_t group, bool toTop) {
    const int row = mModel->headerRow(group);
    if (row >= 0)
        mView->scrollTo(mModel->index(row, 0),
                        toTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}

void BRFindSimilarGridController::toggleMarks(const QList<VXExploreKey>& keys) {
    mModel->toggleMarks(keys);
}

void BRFindSimilarGridController::setKeysMarked(const QList<VXExploreKey>& keys, bool marked) {
    mModel->setChecked(keys, marked);
}

void BRFindSimilarGridController::setRejectMode(int32_t mode) {
    mDelegate->setRejectMode(mode);
    mView->viewport()->update();
}

void BRFindSimilarGridController::repaintGroup(int32_t group) {
    const int row = mModel->headerRow(group);
    if (row < 0) return;
    const QRect header = mView->visualRect(mModel->index(row, 0));
    // The header row across the grid's width.
    mView->viewport()->update(QRect(0, header.top(), mView->viewport()->width(), header.height()));
}

bool BRFindSimilarGridController::keyPressed(QKeyEvent* event) {
    const QString text = event->text();
    if (text == QLatin1String("+") || text == QLatin1String("=")) {
        emit zoomStep(1);
        return true;
    }
    if (text == QLatin1String("-") || text == QLatin1String("_")) {
        emit zoomStep(-1);
        return true;
    }
    return false;
}
