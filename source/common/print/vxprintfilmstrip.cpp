/*
 * Shows the photos of a print run as a row of cells with labels and check marks, and turns clicks
 * into changed marks or a new current photo. The leader holds the ordered keys and the picture
 * cache, the controller builds a cell for each key in a graphics scene, and the cells ask the
 * controller for their state when they paint. Marks are not stored here but read and written
 * through the functions passed in. New keys or a new strip height replace all the cells, so a cell
 * pointer must not be kept across such a change.
 */
#include "vxprintfilmstrip.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/VXTheme.h"
#include "vxprintcontroller.h"

namespace {

constexpr const char* kFilmstripSource = "source/common/vxprintfilmstripleader";
constexpr int kCellGap = 6;
constexpr int kCheckSize = 16;

} // namespace

// ---- edit handler ---------------------------------------------------------------------------------

VXResult VXPrintItemEditHandler::applyMetadata(const QList<VXExploreKey>& keys, bool checked) {
    // The function is optional: without it no mark changes, and the call still reports success.
    if (mMarkFunctions.setMarked) mMarkFunctions.setMarked(keys, checked);
    return kVXNoErr;
}

// ---- leader -------------------------------------------------------------------------------------

VXPrintFilmstripLeader::VXPrintFilmstripLeader(const VXPrintMarkFunctions& functions,
                                               VXPrintController* controller)
    : mController(controller), mEditHandler(functions) {}

VXPrintFilmstripLeader::~VXPrintFilmstripLeader() {
    clearCache();
    // The keys are emptied before the listener is told, so a strip that is still attached rebuilds
    // itself without cells.
    mResultView.clear();
    if (mListener.resultViewChanged) mListener.resultViewChanged();
}

void VXPrintFilmstripLeader::setResultView(const QList<VXExploreKey>& keys) {
    mResultView = keys;
    if (mListener.resultViewChanged) mListener.resultViewChanged();
}

QString VXPrintFilmstripLeader::labelForItem(const VXExploreKey& key) const {
    const QString path = getObjectPathByID(key);
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QString VXPrintFilmstripLeader::getObjectPathByID(const VXExploreKey& key) const {
    // A key outside the current result view has no path here, even if the controller knows it; its
    // label is then empty and no picture is read.
    if (!mController || !mResultView.contains(key)) return QString();
    return mController->itemPath(key);
}

// Looks among the kept pictures, then among the failures, and only then reads the file, so a bad
// file is not read again at each repaint. A null image with available still true means that the
// key has no path; paint() shows an ellipsis for it. Pictures are kept by key alone, so one comes
// back in the size it was first read with, and paint() fits it to the cell.
QImage VXPrintFilmstripLeader::imageForItem(const VXExploreKey& key, int size, bool* available) {
    if (available) *available = true;
    {
        QMutexLocker lock(&mMutex);
        auto it = mImages.find(key);
        if (it != mImages.end()) return it->second;
        if (mUnavailable.count(key)) {
            if (available) *available = false;
            return QImage();
        }
    }
    // The file is read without the lock, so a slow read does not hold up other users of the cache.
    // Two callers may then load the same photo, and the later result replaces the earlier.
    const QString path = getObjectPathByID(key);
    if (path.isEmpty()) return QImage();
    // Pictures come from the file's own preview (or a thumbnail of it),
    // read once and kept for the life of the leader.
    VXDocRef doc = nullptr;
    const VXResult err =
        VXImageFormatGetPreviews(QFile::encodeName(path).constData(), size, kVXPreviewTypeAny, nullptr, &doc);
    QImage image;
    if (err == kVXNoErr && doc) {
        if (VXImageRef best = VXDocGetBestPreview(doc)) image = VXQtImageUtils::createQImageFromVXImage(best);
    }
    // Released whenever a document was handed out, also if the call reported an error.
    if (doc) VXDocRelease(doc);
    QMutexLocker lock(&mMutex);
    ++mImageLoads;
    if (image.isNull()) {
        // When the file opened but gave no usable preview, err is zero: nothing is logged, yet the
        // photo is still remembered as unavailable.
        if (err && err != kVXErrCancelled) VXLogEvent(err, kFilmstripSource, __LINE__);
        mUnavailable[key] = true;
        if (available) *available = false;
        return QImage();
    }
    // Pictures are only shrunk: a 3000 x 2000 preview asked for at 150 becomes 150 x 100, while a
    // smaller one is kept as it is.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mImages[key] = image;
    return image;
}

void VXPrintFilmstripLeader::openKey(const VXExploreKey& key) {
    if (mOpenKey) mOpenKey(key);
}

void VXPrintFilmstripLeader::clearCache() {
    QMutexLocker lock(&mMutex);
    mImages.clear();
    mUnavailable.clear();
}

// ---- cell -----------------------------------------------------------------------------------------

VXPrintFilmstripCell::VXPrintFilmstripCell(VXPrintFilmstripController* controller, const VXExploreKey& key,
                                           const QSizeF& size)
    : mController(controller), mKey(key), mSize(size) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

QRectF VXPrintFilmstripCell::boundingRect() const {
    return QRectF(QPointF(0, 0), mSize);
}

QRectF VXPrintFilmstripCell::checkRect() const {
    return QRectF(4, 4, kCheckSize, kCheckSize);
}

void VXPrintFilmstripCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF r = boundingRect();
    // Selection and mark are asked for at each paint and not kept in the cell, so after a change
    // an update() is enough.
    const bool selected = mController->selectionKeys().contains(mKey);
    const bool marked = mController->isMarked(mKey);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(r, VXThemeColors::panelBackground());
    if (selected) {
        painter->setPen(QPen(VXThemeColors::accent(), 2));
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    const int labelHeight = 16;
    const QRectF pictureArea = r.adjusted(6, 6, -6, -6 - labelHeight);
    VXPrintFilmstripLeader* leader = mController->leader();
    bool available = true;
    // The longer side is asked for. A cell of 144 x 120 leaves a picture area of 132 x 92, so the
    // picture may be up to 132 on either side and is fitted to the area below.
    const int side = int(std::max(pictureArea.width(), pictureArea.height()));
    const QImage image = leader ? leader->imageForItem(mKey, side, &available) : QImage();
    if (!image.isNull()) {
        QSizeF s = image.size();
        // This also enlarges a picture smaller than the area, keeping its proportions.
        s.scale(pictureArea.size(), Qt::KeepAspectRatio);
        const QRectF target(pictureArea.center() - QPointF(s.width() / 2, s.height() / 2), s);
        // Photos left out of the print are dimmed. The opacity is put back right after the
        // picture, so the label and the check box are drawn at full strength.
        painter->setOpacity(marked ? 1.0 : 0.4);
        painter->drawImage(target, image);
        painter->setOpacity(1.0);
    } else {
        painter->setPen(VXThemeColors::dimText());
        painter->drawText(pictureArea, Qt::AlignCenter, available ? QStringLiteral("…") : tr("Unavailable"));
    }
    painter->setPen(VXThemeColors::text());
    const QString label = leader ? leader->labelForItem(mKey) : QString();
    painter->drawText(QRectF(r.left() + 4, r.bottom() - labelHeight - 2, r.width() - 8, labelHeight),
                      Qt::AlignCenter,
                      painter->fontMetrics().elidedText(label, Qt::ElideMiddle, int(r.width()) - 8));
    // The check mark.
    const QRectF c = checkRect();
    painter->setPen(QPen(VXThemeColors::text(), 1));
    painter->setBrush(marked ? VXThemeColors::accent() : QColor(0, 0, 0, 80));
    painter->drawRoundedRect(c, 3, 3);
    if (marked) {
        painter->setPen(QPen(Qt::white, 2));
        painter->drawPolyline(QPolygonF(
            {c.topLeft() + QPointF(3.5, 8), c.topLeft() + QPointF(7, 12), c.topLeft() + QPointF(13, 4)}));
    }
}

void VXPrintFilmstripCell::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        mController->rightClickSlot(event->screenPos());
        event->accept();
        return;
    }
    // The box takes clicks 2 units beyond its drawn edge: it is drawn from 4 to 20 and reacts from
    // 2 to 22, both ways. A click elsewhere in the cell selects the photo.
    if (checkRect().adjusted(-2, -2, 2, 2).contains(event->pos()))
        mController->toggleMark(mKey);
    else
        mController->clickCell(mKey);
    event->accept();
}

// ---- controller -------------------------------------------------------------------------------------

VXPrintFilmstripController::VXPrintFilmstripController(QGraphicsView* view, QGraphicsScene* scene,
                                                       const VXPrintMarkFunctions& functions)
    : QObject(nullptr), mView(view), mScene(scene), mMarkFunctions(functions) {
    // The cells take the strip's height: they are laid out again when it
    // changes.
    mView->viewport()->installEventFilter(this);
}

bool VXPrintFilmstripController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mView->viewport() && event->type() == QEvent::Resize && mLeader) {
        // This must stay the same formula as in rebuild(), or the comparison below would not tell
        // whether the cells are out of date. A viewport 132 high gives cells of 120; at 72 and
        // below they stay at 60. With cells present, a change of width alone rebuilds nothing.
        const int height = std::max(60, mView->viewport()->height() - 2 * kCellGap);
        if (mCells.isEmpty() || int(mCells.first()->boundingRect().height()) != height) rebuild();
    }
    return QObject::eventFilter(watched, event);
}

VXPrintFilmstripController::~VXPrintFilmstripController() {
    // The leader may outlive the strip: it no longer tells this one.
    if (mLeader) mLeader->setListener({});
}

void VXPrintFilmstripController::setLeader(VXPrintFilmstripLeader* leader) {
    if (mLeader && mLeader != leader) mLeader->setListener({});
    mLeader = leader;
    if (mLeader) {
        // Both callbacks capture this controller, which is why the listener is taken away when the
        // leader is replaced or the controller is destroyed.
        VXPrintFilmstripLeader::Listener listener;
        listener.resultViewChanged = [this] { rebuild(); };
        listener.imageArrived = [this](const VXExploreKey& key) {
            if (VXPrintFilmstripCell* c = cell(key)) c->update();
        };
        mLeader->setListener(listener);
    }
    // Needed for a null leader too: it removes the cells of the old one.
    rebuild();
}

bool VXPrintFilmstripController::isMarked(const VXExploreKey& key) const {
    return mMarkFunctions.isMarked ? mMarkFunctions.isMarked(key) : false;
}

// Keeps at most one key: the first of the list, or none if that one is invalid. All cells are
// repainted because the one selected before has to lose its frame. Unlike clickCell(), this does
// not open the photo.
void VXPrintFilmstripController::setSelection(const QList<VXExploreKey>& keys) {
    mSelection.clear();
    if (!keys.isEmpty() && keys.first().isValid()) mSelection.append(keys.first());
    for (VXPrintFilmstripCell* c : mCells)
        c->update();
    if (!mSelection.isEmpty())
        if (VXPrintFilmstripCell* c = cell(mSelection.first())) mView->ensureVisible(c);
}

void VXPrintFilmstripController::toggleMark(const VXExploreKey& key) {
    if (!mLeader) return;
    // The mark is read through this controller's functions but written through the leader's edit
    // handler, so both must be given functions that work on the same marks.
    mLeader->editHandler()->applyMetadata({key}, !isMarked(key));
    if (VXPrintFilmstripCell* c = cell(key)) c->update();
}

void VXPrintFilmstripController::clickCell(const VXExploreKey& key) {
    // A click on the photo already selected ends here, so it is not opened a second time.
    if (mSelection.contains(key)) return;
    // One photo stays selected: the click replaces the selection.
    mSelection.clear();
    if (!allowsSelectionChange(1)) return;
    setSelection({key});
    if (mLeader) mLeader->openKey(key);
}

VXPrintFilmstripCell* VXPrintFilmstripController::cell(const VXExploreKey& key) const {
    for (VXPrintFilmstripCell* c : mCells)
        if (c->key() == key) return c;
    return nullptr;
}

// Discards all cells and lays them out again from the leader's keys, in their order. Without a
// leader the strip stays empty.
void VXPrintFilmstripController::rebuild() {
    for (VXPrintFilmstripCell* c : mCells) {
        // Taking the cell out of the scene gives its ownership back, so it can be deleted here.
        mScene->removeItem(c);
        delete c;
    }
    mCells.clear();
    if (!mLeader) return;
    const int height = std::max(60, mView->viewport()->height() - 2 * kCellGap);
    // With a height of 120 the cells are 144 wide and start at 6, 156 and 306.
    const QSizeF size(height * 1.2, height);
    int x = kCellGap;
    for (const VXExploreKey& key : mLeader->resultView()) {
        auto* c = new VXPrintFilmstripCell(this, key, size);
        c->setPos(x, kCellGap);
        mScene->addItem(c);
        mCells.append(c);
        x += int(size.width()) + kCellGap;
    }
    // After the loop x lies one gap beyond the last cell, so the strip has the same margin at both
    // ends. From a viewport height of 72 up, the scene is exactly as high as the viewport.
    mScene->setSceneRect(0, 0, x, height + 2 * kCellGap);
}

void VXPrintFilmstripController::clearImageCache() {
    if (mLeader) mLeader->clearCache();
}

// ---- filmstrip ------------------------------------------------------------------------------------

VXPrintFilmstrip::VXPrintFilmstrip(const VXPrintMarkFunctions& functions, QGraphicsView* view,
                                   QObject* parent)
    : QObject(parent), mView(view) {
    mModel = new QGraphicsScene(this);
    view->setScene(mModel);
    // A view centres a scene smaller than itself; this keeps a few photos at the left edge.
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The controller has no QObject parent, so the destructor has to delete it.
    mFilmstripController = new VXPrintFilmstripController(view, mModel, functions);
}

VXPrintFilmstrip::~VXPrintFilmstrip() {
    // The order matters: cells call the controller when they paint, so the view lets go of the
    // scene before the controller is deleted. The scene goes last and deletes the cells still in
    // it.
    if (mView) mView->setScene(nullptr);
    mView = nullptr;
    delete mFilmstripController;
    mFilmstripController = nullptr;
    delete mModel;
    mModel = nullptr;
}

void VXPrintFilmstrip::setLeader(VXPrintFilmstripLeader* leader) {
    if (!leader) mFilmstripController->stopTimers();
    mFilmstripController->setLeader(leader);
}

void VXPrintFilmstrip::setVisible(bool visible) {
    if (mView) mView->setVisible(visible);
    // Hiding the strip frees its pictures and also forgets the failures, so files are read afresh
    // when it is painted again.
    if (!visible) mFilmstripController->clearImageCache();
}

void VXPrintFilmstrip::selectKey(const VXExploreKey& key) {
    mFilmstripController->setSelection({key});
}

#include "moc_vxprintfilmstrip.cpp"
