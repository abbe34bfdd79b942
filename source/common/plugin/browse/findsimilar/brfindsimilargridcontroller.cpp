/*
 * Draws groups of similar photos as header rows over rows of photo cells, and turns clicks, keys
 * and scrolling into marks, selections and group actions. The controller sizes the cells, the view
 * works out by arithmetic which rows are in sight, and the delegate paints them, asking the
 * thumbnail cache for pictures that are read from disk within the paint itself on a miss. View,
 * delegate and controller share one grid model for the rows, keys and marks. After the rows or the
 * view's width change, the cells have to be laid out again so that the scroll range follows.
 */
#include "brfindsimilargridcontroller.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTransform>

#include <algorithm>

#include "brfindsimilargridmodel.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

// The cell width and height serve as the size hint and as the proportions (150 to 140) that
// layOutCells keeps; the cells on screen take the size given to setCellSize.
constexpr int kCellWidth = 150;
constexpr int kCellHeight = 140;
constexpr int kHeaderHeight = BRFindSimilarGridView::kHeaderHeight;
constexpr int kLabelHeight = 18;

} // namespace

// ---- thumbnails

QString BRFindSimilarThumbnails::pathOf(const VXExploreKey& key) {
    // A client key carries its path as its value; other keys are looked up in the catalog. Callers
    // test for an empty path before they use the result as a file.
    if (key.origin() == VXExploreKey::kOriginClient) return key.value();
    VXQtPath path;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->pathForKey(key, &path);
    return path.toString();
}

// True only when at least one key has a path and the paths found share a folder. An empty list is
// false, which is what disables "New Subfolder" in a header without marks.
bool BRFindSimilarThumbnails::inOneFolder(const QList<VXExploreKey>& keys) {
    QString folder;
    bool found = false;
    for (const VXExploreKey& key : keys) {
        const QString path = pathOf(key);
        // A key without a path neither sets the folder nor breaks the match.
        if (path.isEmpty()) continue;
        // The catalog's paths are absolute: the folder is all before the
        // last separator, compared without building a file info.
        const QStringRef here = path.leftRef(std::max(0, int(path.lastIndexOf(QLatin1Char('/')))));
        // The flag is needed beside the text because a folder can itself be empty: "/a.jpg" has
        // its last separator at 0, which leaves no characters before it.
        if (!found) {
            folder = here.toString();
            found = true;
        } else if (here != folder) {
            return false;
        }
    }
    return found;
}

// The cache holds pictures of one size. Another wanted size empties it, unless the size is held,
// in which case the old pictures are returned and the delegate fits them to the cell. A hold with
// no valid size yet still takes the first size asked for.
QImage BRFindSimilarThumbnails::image(const VXExploreKey& key, const QSize& wanted) {
    if (wanted != mSize && (!mHeld || !mSize.isValid())) {
        // Counts just the changes of size that threw pictures away, not the first size set on an
        // empty cache.
        if (!mImages.isEmpty()) ++mResets;
        mImages.clear();
        mSize = wanted;
    }
    const QSize size = mSize;
    auto found = mImages.constFind(key);
    if (found != mImages.constEnd()) return *found;
    const QImage image = readShown(key, size);
    // A null image is kept too, so a file that can't be read is not tried again at each repaint,
    // only after the cache has been emptied.
    mImages.insert(key, image);
    return image;
}

// Returns 1 to 8 as the catalog keeps it, or 0 for "use the file's own orientation": a client key,
// no catalog, a failed read or a value out of range. The readers below branch on that 0.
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
    // Orientations 5 to 8 include a quarter turn, so width and height change places; 1 to 4 are at
    // most mirrored or flipped.
    return orientation >= 5 && orientation <= 8;
}

} // namespace

// Exactly one side turns the pixels. With orientation 0 the reader does it while reading;
// otherwise the caller must apply the returned orientation afterwards. Doing both would turn the
// photo twice.
void BRFindSimilarThumbnails::openReader(const VXExploreKey& key, QImageReader* reader,
                                         int32_t* orientation) {
    reader->setFileName(pathOf(key));
    *orientation = orientationOf(key);
    // The catalog's orientation is the file's until the photo is turned:
    // the reader then reads the pixels as stored.
    reader->setAutoTransform(*orientation == 0);
}

// Gets the upright size without decoding the pixels. The reader reports the size as stored, so a
// 6000 x 4000 photo of orientation 6 comes out as 4000 x 6000. An invalid size is passed on when
// the reader can't tell it.
QSize BRFindSimilarThumbnails::shownSize(const VXExploreKey& key) {
    QImageReader reader;
    int32_t orientation = 0;
    openReader(key, &reader, &orientation);
    QSize size = reader.size();
    if (!size.isValid()) return size;
    // The Rotate90 bit is also part of Qt's Rotate270 and of its mirrored and flipped quarter
    // turns, so this one test covers the four sideways cases.
    const bool sideways = orientation
                              ? turnsSideways(orientation)
                              : reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (sideways) size.transpose();
    return size;
}

// Fits the upright size into the bound, has the reader scale while decoding, then turns the
// result. Stored 6000 x 4000 with orientation 6 and a bound of 138 x 112: upright 4000 x 6000,
// fitted 74 x 112, decoded as 112 x 74 and turned to 74 x 112. An invalid bound reads the photo at
// full size.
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
    // The fit also enlarges: 50 x 40 becomes 138 x 110 in a bound of 138 x 112. The minimum of 1
    // matters for very long photos: 10000 x 20 would otherwise come out with a height of 0.
    if (bound.isValid() && full.isValid() && !full.isEmpty())
        shown = full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (shown.isValid() && !shown.isEmpty() && shown != full) {
        // The reader scales the pixels as stored.
        QSize decoded = shown;
        // Back to the stored direction, since the fit was worked out on the upright size.
        if (sideways) decoded.transpose();
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    // Qt can't read this file, so the program's own decoders try. They get the catalog orientation
    // along, because nothing has been turned yet.
    if (image.isNull()) return readThroughFormats(key, bound, orientation);
    // 1 is already upright and 0 was left to the reader, so neither needs a turn here.
    if (orientation > 1) image = applyOrientation(image, orientation);
    // A reader that could not scale while decoding: scaled down here.
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The way for files Qt's reader returns nothing for. Decodes, turns upright, converts to sRGB,
// then makes the QImage and shrinks it into the bound. Unlike readShown it doesn't enlarge. A
// failure at any of these decoding steps gives a null image, which the delegate shows as an empty
// frame.
QImage BRFindSimilarThumbnails::readThroughFormats(const VXExploreKey& key, const QSize& bound,
                                                   int32_t orientation) {
    // The decoder takes a plain char path, so the name is put into the encoding the file system
    // uses.
    const QByteArray path = QFile::encodeName(pathOf(key));
    if (path.isEmpty()) return {};
    // Reduced where the format can (a raw's embedded preview when it covers
    // the size), decoded whole otherwise (a layered photo's composite).
    const int32_t longSide = bound.isValid() ? std::max(bound.width(), bound.height()) : 0;
    VXImageOwner decoded;
    VXColorProfileOwner profile;
    VXImageFormatThumbInfo info;
    if (VXImageFormatDecodeForThumbnail(path.constData(), longSide, kVXThumbDecodeEmbeddedIfCovers, 1,
                                        decoded.out(), profile.out(), &info) != kVXNoErr)
        return {}; // logged by the decoder
    // Upright by the catalog's orientation when it keeps one, else the file's.
    VXImageOwner upright;
    if (VXImageFormatOrientImage(decoded.get(), orientation ? orientation : info.orientation,
                                 upright.out()) != kVXNoErr)
        return {};
    // From here on only the upright image is used; letting go of the decoded one now keeps it from
    // staying in memory while the QImage is made.
    decoded.reset();
    // The cells show sRGB, as the photos Qt reads (which are mostly sRGB);
    // a layered photo's composite is in the working space's wide colours.
    if (profile)
        VXColorProfileConvertImageInPlace(upright.get(), profile.get(), VXColorProfileSharedSRGB(), 1);
    QImage image = VXQtImageUtils::createQImageFromVXImage(upright.get());
    if (!image.isNull() && bound.isValid() &&
        (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Builds the eight orientations from two reflections and one quarter turn. Orientation 8, for
// example, mirrors and flips, which is a half turn, and then turns 90 degrees clockwise, 270 in
// all. Orientation 6 needs only the quarter turn, and 0 or 1 return the image unchanged.
QImage BRFindSimilarThumbnails::applyOrientation(const QImage& image, int32_t orientation) {
    // The mirror first, then a quarter turn clockwise where the
    // orientation shows the stored pixels sideways.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5 || orientation == 8;
    QImage out = mirror || flip ? image.mirrored(mirror, flip) : image;
    // This has to follow the reflections: with the order exchanged, 5 and 7 would give each
    // other's picture.
    if (turnsSideways(orientation)) out = out.transformed(QTransform().rotate(90));
    return out;
}

// ---- grid delegate

BRFindSimilarGridDelegate::BRFindSimilarGridDelegate(BRFindSimilarGridModel* model,
                                                     BRFindSimilarThumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), mModel(model), mThumbnails(thumbnails) {
    // Elements with two texts hold the delete form first and the reject form second;
    // setElementMode picks between them by 0 or 1. The call to setRejectMode at the end brings
    // header and mode into step, starting in reject mode.
    mHeader.setElementText(kElementMove, tr("New Subfolder"));
    mHeader.setElementText(kElementMarked, tr("Delete Marked"), tr("Reject Marked"));
    mHeader.setElementText(kElementAll, tr("Delete All"), tr("Reject All"));
    mHeader.setElementText(kElementSkip, tr("Skip Group"));
    setRejectMode(2);
}

QString BRFindSimilarGridDelegate::elementText(int element) const {
    return mHeader.elementText(element);
}

int BRFindSimilarGridDelegate::elementAt(const QRect& row, const QPoint& point) const {
    return mHeader.elementAt(row, point);
}

// Mode 2 selects the reject texts, any other value the delete texts. This doesn't repaint; the
// grid controller's method of the same name does so after calling it.
void BRFindSimilarGridDelegate::setRejectMode(int32_t mode) {
    mRejectMode = mode;
    // Elements 2 and 3 take their reject form in reject mode.
    mHeader.setElementMode(kElementMarked, mode == 2 ? 1 : 0);
    mHeader.setElementMode(kElementAll, mode == 2 ? 1 : 0);
}

// One header object serves all the groups, so it must be filled for the group at hand before it is
// painted or tested for a click. Without this it would still show the label and enabled buttons of
// the group handled last.
void BRFindSimilarGridDelegate::prepareHeader(int32_t group) const {
    mHeader.setLabel(tr("%1  (%2 of %3 marked)")
                         .arg(mModel->groupLabel(group))
                         .arg(mModel->markedKeys(group).size())
                         .arg(mModel->visibleKeys(group).size()));
    const QList<VXExploreKey> marked = mModel->markedKeys(group);
    // A new sub-folder lies beside the marked photos: they share one
    // folder.
    mHeader.setElementEnabled(kElementMove, BRFindSimilarThumbnails::inOneFolder(marked));
    mHeader.setElementEnabled(kElementMarked, !marked.isEmpty());
}

// Painting and click testing both take the box from here, so they can't drift apart. In a 150 x
// 140 cell at the origin the bottom is 139, which puts the 14 pixel box at x 6 and y 123, inside
// the name line.
QRect BRFindSimilarGridDelegate::checkBoxRect(const QRect& cell) const {
    return QRect(cell.left() + 6, cell.bottom() - kLabelHeight + 2, 14, 14);
}

// The view doesn't place its rows by these hints; it uses its own cell size and the header height.
QSize BRFindSimilarGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return mModel->isHeaderRow(index.row()) ? QSize(kCellWidth, kHeaderHeight)
                                            : QSize(kCellWidth, kCellHeight);
}

// The painter is shared by the cells of one paint event, so each way out restores the pen, brush
// and font it was handed.
void BRFindSimilarGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    if (mModel->isHeaderRow(index.row())) {
        prepareHeader(mModel->groupAtRow(index.row()));
        mHeader.paint(painter, r, pal, option.font);
        painter->restore();
        return;
    }
    // The cells after a group's last photo have no key and stay blank.
    const VXExploreKey key = mModel->keyAt(index);
    if (!key.isValid()) {
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r.adjusted(2, 2, -2, -2), pal.color(QPalette::Highlight));
    // Keeps a margin of 6 and leaves the name line free: a 150 x 140 cell has 138 x 112 for its
    // picture. That size is also the thumbnail size asked for, so a change of cell size empties
    // the cache unless the size is held.
    const QRect picture = r.adjusted(6, 6, -6, -kLabelHeight - 4);
    const QImage image = mThumbnails->image(key, picture.size());
    if (!image.isNull()) {
        // A thumbnail read for another size (while the window is resized)
        // is drawn to fit.
        QSize drawn = image.size();
        // Only shrinks. A picture smaller than its place is centred at its own size.
        if (drawn.width() > picture.width() || drawn.height() > picture.height())
            drawn = drawn.scaled(picture.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), drawn);
        target.moveCenter(picture.center());
        painter->drawImage(target, image);
    } else {
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawRect(picture);
    }
    const bool checked = index.data(BRFindSimilarGridModel::kCheckedRole).toBool();
    const QRect box = checkBoxRect(r);
    QStyleOptionButton check;
    check.rect = box;
    check.palette = pal;
    check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
    // The dark theme draws an unchecked box nearly as dark as the cell: a
    // light frame keeps every box in sight.
    painter->setPen(QPen(pal.color(QPalette::Text), 1));
    // Without this the rectangle would be filled and could cover the check mark just drawn.
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, so the frame is
    // made smaller to stay within the box.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setPen(option.state & QStyle::State_Selected ? pal.color(QPalette::HighlightedText)
                                                          : pal.color(QPalette::Text));
    const QString name = QFileInfo(BRFindSimilarThumbnails::pathOf(key)).fileName();
    // The name starts 4 pixels right of the box and ends short of the cell's edge: in a 150 pixel
    // cell at the origin it runs from x 23 for 122 pixels. Long names lose their middle, which
    // keeps the extension readable.
    const QRect text(box.right() + 4, r.bottom() - kLabelHeight, r.right() - box.right() - 8, kLabelHeight);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(name, Qt::ElideMiddle, text.width()));
    painter->restore();
}

// The view calls this for mouse events even with editing turned off. Only a left release counts;
// true tells the view that the event was used. The rectangle comes from visualRect, as it does for
// painting, so the hit tests match what is on screen.
bool BRFindSimilarGridDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (mModel->isHeaderRow(index.row())) {
        const int group = mModel->groupAtRow(index.row());
        // elementAt answers for disabled elements too, whereas elementClicked answers only for
        // those that may act. Asking both is what lets a disabled button swallow the click.
        const int shown = elementAt(option.rect, mouse->pos());
        if (shown == kElementNone) return false;
        // A disabled element takes the click and does nothing.
        prepareHeader(group);
        if (mHeader.elementClicked(option.rect, mouse->pos()) != kElementNone)
            emit elementClicked(group, shown);
        return true;
    }
    const VXExploreKey key = mModel->keyAt(index);
    // The target is 3 pixels larger on each side, 20 instead of 14 across. A hit turns over this
    // photo's mark alone, whatever else is selected.
    if (key.isValid() && checkBoxRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->pos())) {
        mModel->setChecked({key}, !mModel->isChecked(key));
        return true;
    }
    return false;
}

// ---- the grid's view

BRFindSimilarGridView::BRFindSimilarGridView(BRFindSimilarGridModel* model, QWidget* parent)
    : QAbstractItemView(parent), mModel(model) {
    // Qt's base class works on the table; the grid model beside it answers what a table can't,
    // such as which rows are headers.
    setModel(model->table());
}

// The scroll range depends on the cell height, so it is renewed before the repaint. An unchanged
// size returns early, which is why layOutCells renews the range once more itself.
void BRFindSimilarGridView::setCellSize(const QSize& size) {
    if (size == mCell) return;
    mCell = size;
    updateGeometries();
    viewport()->update();
}

// Gives the top in content coordinates, before scrolling, without walking the rows: with cells 140
// high, a row with 2 headers and 3 photo rows above it starts at 2 header heights plus 420. The
// row count itself is allowed and gives the end of the content.
int BRFindSimilarGridView::rowTop(int row) const {
    const int headers = mModel->headersAbove(row);
    return headers * kHeaderHeight + (row - headers) * mCell.height();
}

int BRFindSimilarGridView::rowHeight(int row) const {
    return mModel->isHeaderRow(row) ? kHeaderHeight : mCell.height();
}

int BRFindSimilarGridView::contentHeight() const {
    return rowTop(mModel->rowCount());
}

// Takes a content coordinate and returns -1 above the first row, below the last one or in an empty
// grid. The bisection relies on tops that grow with the row number.
int BRFindSimilarGridView::rowAt(int y) const {
    const int rows = mModel->rowCount();
    if (y < 0 || rows == 0 || y >= contentHeight()) return -1;
    // The last row whose top lies at or above y.
    int low = 0, high = rows - 1;
    while (low < high) {
        // Rounded up on purpose: with low 3 and high 4, rounding down would give 3 again and the
        // loop would not end.
        const int middle = (low + high + 1) / 2;
        if (rowTop(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int BRFindSimilarGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Counts the photos from the left up to the first cell without a key, so a row must be filled
// without gaps. Headers and rows out of range give 0, which the cursor code relies on when it
// steps past an end.
int BRFindSimilarGridView::cellsInRow(int row) const {
    if (row < 0 || row >= mModel->rowCount() || mModel->isHeaderRow(row)) return 0;
    int cells = 0;
    while (cells < mModel->columns() && mModel->keyAt(mModel->index(row, cells)).isValid())
        ++cells;
    return cells;
}

// Viewport coordinates, with the scroll offset taken off. A header belongs to column 0 and spans
// the full width; its other columns have no rectangle. An index from another model or past the
// last row gives an empty one.
QRect BRFindSimilarGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != mModel->table() || index.row() >= mModel->rowCount()) return {};
    const int top = rowTop(index.row()) - verticalOffset();
    if (mModel->isHeaderRow(index.row()))
        return index.column() == 0 ? QRect(0, top, viewport()->width(), kHeaderHeight) : QRect();
    return QRect(index.column() * mCell.width(), top, mCell.width(), mCell.height());
}

void BRFindSimilarGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.row() >= mModel->rowCount()) return;
    // The scroll bar limits a value to its range, so after a change of rows an outdated range
    // would stop the scroll short.
    updateGeometries();
    const int top = rowTop(index.row());
    const int bottom = top + rowHeight(index.row());
    const int height = viewport()->height();
    const int now = verticalOffset();
    int value = now;
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = bottom - height;
        break;
    case PositionAtCenter:
        value = (top + bottom - height) / 2;
        break;
    case EnsureVisible:
        // Moves only when the row is partly out of sight. Offset 0, height 400 and a row from 500
        // to 640 scroll to 240. If the row is higher than the viewport, the smaller value wins and
        // its top is shown.
        if (top < now)
            value = top;
        else if (bottom > now + height)
            value = std::min(top, bottom - height);
        break;
    }
    verticalScrollBar()->setValue(value);
}

// A header answers with its first column over the whole width. A cell behind the last photo of a
// short row still gives an index, so callers check its key.
QModelIndex BRFindSimilarGridView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y() + verticalOffset());
    if (row < 0 || point.x() < 0) return {};
    if (mModel->isHeaderRow(row))
        return point.x() < viewport()->width() ? mModel->index(row, 0) : QModelIndex();
    const int column = point.x() / std::max(1, mCell.width());
    if (column >= mModel->columns()) return {};
    return mModel->index(row, column);
}

// The range ends where the last row touches the viewport's bottom: 1000 pixels of content in a 400
// pixel viewport scroll from 0 to 600. Content that fits gives 0 to 0.
void BRFindSimilarGridView::updateGeometries() {
    const int height = viewport()->height();
    verticalScrollBar()->setSingleStep(std::max(1, mCell.height() / 4));
    verticalScrollBar()->setPageStep(std::max(1, height));
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - height));
    QAbstractItemView::updateGeometries();
}

// Hides what has no place of its own: the further columns of a header and the blank cells after a
// group's last photo.
bool BRFindSimilarGridView::isIndexHidden(const QModelIndex& index) const {
    if (mModel->isHeaderRow(index.row())) return index.column() > 0;
    return !mModel->keyAt(index).isValid();
}

QModelIndex BRFindSimilarGridView::firstCell(int row) const {
    return cellsInRow(row) > 0 ? mModel->index(row, 0) : QModelIndex();
}

// Steps one photo left or right and runs on into the next row that has photos. A header has 0
// cells, so the column becomes 0 or -1, neither fits, and the loop passes over it. With no photo
// left in that direction the start is returned.
QModelIndex BRFindSimilarGridView::stepCell(const QModelIndex& from, int step) const {
    int row = from.row(), column = from.column() + step;
    while (row >= 0 && row < mModel->rowCount()) {
        const int cells = cellsInRow(row);
        if (column >= 0 && column < cells) return mModel->index(row, column);
        row += step;
        column = step > 0 ? 0 : cellsInRow(row) - 1;
    }
    return from;
}

QModelIndex BRFindSimilarGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = mModel->rowCount();
    QModelIndex current = currentIndex();
    // With no current photo, or a header as the current cell, any cursor key goes to the first
    // photo; a grid without photos gives no index.
    if (!current.isValid() || !mModel->keyAt(current).isValid()) {
        for (int row = 0; row < rows; ++row)
            if (cellsInRow(row) > 0) return firstCell(row);
        return {};
    }
    // A row up or down keeps the column (the row's last photo when it has
    // fewer); pages step a viewport's height.
    auto vertical = [&](int step, int rowsToGo) {
        // Only rows with photos count as steps, so headers are passed over. At either end the last
        // row that had photos is kept. From column 4 into a row of 2 photos the cursor lands on
        // column 1.
        int row = current.row(), target = current.row();
        while (rowsToGo > 0) {
            row += step;
            if (row < 0 || row >= rows) break;
            if (cellsInRow(row) > 0) {
                target = row;
                --rowsToGo;
            }
        }
        return mModel->index(target, std::min(current.column(), cellsInRow(target) - 1));
    };
    // Whole photo rows that fit the viewport, at least one: 600 pixels and cells 140 high make a
    // page of 4 rows.
    const int page = std::max(1, viewport()->height() / std::max(1, mCell.height()));
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        return stepCell(current, -1);
    case MoveRight:
    case MoveNext:
        return stepCell(current, 1);
    case MoveUp:
        return vertical(-1, 1);
    case MoveDown:
        return vertical(1, 1);
    case MovePageUp:
        return vertical(-1, page);
    case MovePageDown:
        return vertical(1, page);
    case MoveHome:
        for (int row = 0; row < rows; ++row)
            if (cellsInRow(row) > 0) return firstCell(row);
        break;
    case MoveEnd:
        for (int row = rows - 1; row >= 0; --row)
            if (cellsInRow(row) > 0) return mModel->index(row, cellsInRow(row) - 1);
        break;
    }
    return current;
}

// The rectangle is in viewport coordinates and is moved by the scroll offset to find its rows.
// Each row adds its own range, and the command then goes to the selection model, which is the one
// that keeps the selection to one group.
void BRFindSimilarGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    QItemSelection selection;
    const int offset = verticalOffset();
    int row = std::max(0, rowAt(std::max(0, area.top() + offset)));
    const int last =
        rowAt(area.bottom() + offset) < 0 ? mModel->rowCount() - 1 : rowAt(area.bottom() + offset);
    const int width = std::max(1, mCell.width());
    // Columns follow from the cell width: from x 160 to 320 with cells 150 wide covers columns 1
    // and 2.
    const int firstColumn = std::max(0, area.left() / width);
    const int lastColumn = std::max(0, area.right()) / width;
    for (; row <= last; ++row) {
        const int cells = cellsInRow(row);
        const int to = std::min(lastColumn, cells - 1);
        // The range is cut at the row's last photo, so blank cells are not selected; for a header
        // the end is -1 and nothing is added.
        if (firstColumn <= to) selection.select(mModel->index(row, firstColumn), mModel->index(row, to));
    }
    selectionModel()->select(selection, command);
}

QRegion BRFindSimilarGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        // The two corner cells enclose the range; those made in setSelection lie within a single
        // row.
        const QRect first = visualRect(mModel->index(range.top(), range.left()));
        const QRect last = visualRect(mModel->index(range.bottom(), range.right()));
        region += first.united(last);
    }
    return region;
}

// Starts at the first row in the area to repaint and stops at the first one below it. Since
// painting a cell may read its photo, this also keeps photos out of sight from being read.
void BRFindSimilarGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int offset = verticalOffset();
    int row = rowAt(std::max(0, area.top() + offset));
    if (row < 0) return;
    const QStyleOptionViewItem base = viewOptions();
    const QModelIndex current = currentIndex();
    for (; row < mModel->rowCount() && rowTop(row) - offset <= area.bottom(); ++row) {
        const int columns = mModel->isHeaderRow(row) ? 1 : cellsInRow(row);
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = mModel->index(row, column);
            QStyleOptionViewItem option = base;
            option.rect = visualRect(index);
            // Cells beside the area are left out too, before their thumbnails are asked for.
            if (!option.rect.intersects(area)) continue;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
            itemDelegate(index)->paint(&painter, option, index);
        }
    }
}

// ---- the grid's controller

BRFindSimilarGridController::BRFindSimilarGridController(BRFindSimilarGridModel* model,
                                                         BRFindSimilarThumbnails* thumbnails, QWidget* parent)
    : QObject(parent), mModel(model) {
    mView = new BRFindSimilarGridView(mModel, parent);
    mView->setObjectName(QStringLiteral("mGrid"));
    // setModel made a plain selection; the grid's keeps to one group.
    QItemSelectionModel* plain = mView->selectionModel();
    mSelection = new BRFindSimilarSelectionBehavior(mModel, mView);
    mView->setSelectionModel(mSelection);
    delete plain;
    // The view doesn't own its delegate, so the controller is made its parent.
    mDelegate = new BRFindSimilarGridDelegate(mModel, thumbnails, this);
    mView->setItemDelegate(mDelegate);
    mView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mView->setSelectionBehavior(QAbstractItemView::SelectItems);
    mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns share the grid's width (the size slider sets how many).
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(mDelegate, &BRFindSimilarGridDelegate::elementClicked, this,
            &BRFindSimilarGridController::elementClicked);
}

void BRFindSimilarGridController::relayout() {
    layOutCells();
}

// Shares the width among the columns and keeps the cell's proportions. With 980 pixels of room and
// 5 columns a cell is 196 wide and 196 * 140 / 150 = 182 high. The height stays at 70 or more, so
// narrow cells still have room for a picture above the name line.
void BRFindSimilarGridController::layOutCells() {
    const int columns = std::max(1, int(mModel->columns()));
    // The room of a vertical scroll bar is always kept, so that one coming
    // or going does not push the last column out of sight.
    const int room = mView->width() - 2 * mView->frameWidth() -
                     mView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mView) - 2;
    const int width = std::max(32, room / columns);
    const int height = std::max(kCellHeight / 2, width * kCellHeight / kCellWidth);
    mView->setCellSize(QSize(width, height));
    // The rows changed under the view (a model reset): its scroll range
    // follows at once.
    mView->updateGeometries();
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

// Qt gives the selected cells in no promised order, so they are sorted by row and column: the
// first key is the topmost, leftmost photo. Cells without a photo are dropped.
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

// Replaces the selection. Keys without a cell are passed over, and an empty list clears it. The
// current cell doesn't move, so it may lie outside the new selection.
void BRFindSimilarGridController::selectKeys(const QList<VXExploreKey>& keys) {
    QItemSelection selection;
    for (const VXExploreKey& key : keys) {
        const QModelIndex cell = mModel->indexForKey(key);
        if (cell.isValid()) selection.select(cell, cell);
    }
    mSelection->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The current photo counts only while it is selected, as Ctrl+click or selectKeys can leave it
// outside. Otherwise the first selected photo stands in, and with no selection the key is invalid.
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
    return mModel->visiblePosition(group);
}

int32_t BRFindSimilarGridController::groupCount() const {
    return mModel->visibleGroupCount();
}

int32_t BRFindSimilarGridController::nextGroup(int32_t group) const {
    return mModel->nextVisibleGroup(group, 1);
}

int32_t BRFindSimilarGridController::previousGroup(int32_t group) const {
    // A negative group means none, and nothing comes before it.
    return group < 0 ? -1 : mModel->nextVisibleGroup(group, -1);
}

void BRFindSimilarGridController::scrollToGroup(int32_t group, bool toTop) {
    const int row = mModel->headerRow(group);
    // A group without a header row in the grid is ignored. Without toTop only the header is
    // brought into sight, so its photos may still lie below the edge.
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
    // The texts change in the headers of all groups, so the whole viewport is repainted.
    mView->viewport()->update();
}

// For a change in a header's counts or buttons; the group's photo cells are not repainted here.
void BRFindSimilarGridController::repaintGroup(int32_t group) {
    const int row = mModel->headerRow(group);
    if (row < 0) return;
    const QRect header = mView->visualRect(mModel->index(row, 0));
    // The header row across the grid's width.
    mView->viewport()->update(QRect(0, header.top(), mView->viewport()->width(), header.height()));
}

// Goes by the typed character, not the key code, so it works on different keyboard layouts and on
// the number pad. "=" and "_" share keys with "+" and "-" on common layouts, which makes Shift
// unimportant there. False leaves the key to the caller.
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
