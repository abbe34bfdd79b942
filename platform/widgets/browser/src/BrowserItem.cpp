/*
 * Draws nothing itself: a cell holds a key, an index, texts and metadata, and hands painting and
 * the user's clicks to its controller. Cells are reused: assign gives one a key, finishInit reads
 * the model, updateText fills the three labels from the theme's choices, and release empties and
 * hides it. An index below zero marks an unused cell, which paint and the mouse handlers check
 * first. A press, move and release share mDragArmed, which decides whether the gesture ends as a
 * drag or a click.
 */
#include "vx/widgets/browser/BrowserItem.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>

#include <algorithm>

#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {

// Stars for a rating 0 ... 5 (empty when unknown).
QString ratingText(int32_t rating) {
    // A negative rating means unknown and gives no text, while 0 gives five hollow stars.
    if (rating < 0) return {};
    rating = std::min(rating, 5);
    // Five characters in total: a rating of 3 gives three filled stars and two hollow ones, and 7
    // is cut to 5 above.
    return QString(rating, QChar(0x2605)) + QString(5 - rating, QChar(0x2606));
}

QString likeText(int32_t state) {
    if (state == kBrowserItemUserFlagLiked) return QString(QChar(0x2665));
    if (state == kBrowserItemUserFlagDisliked) return QString(QChar(0x2715));
    return {};
}

} // namespace

BrowserItem::BrowserItem(TessolBrowserController* controller) : mController(controller) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

// Metadata is dropped only when the key changes, so a cell moved to another index with the same
// photo keeps its stars and label.
void BrowserItem::assign(const VXExploreKey& key, int32_t index, const QSizeF& size) {
    if (size != mSize) {
        // Must come before mSize changes, because boundingRect answers from mSize and the scene
        // still needs the old area.
        prepareGeometryChange();
        mSize = size;
    }
    if (key != mKey) {
        mHasMetadata = false;
        mMetadata = BItemMetadataParams();
    }
    mKey = key;
    mIndex = index;
    mHovered = false;
    finishInit();
}

void BrowserItem::finishInit() {
    TessolBrowserModel* model = mController ? mController->model() : nullptr;
    // Kept for controlRect, which gives a container no controls. Without a model the cell counts
    // as no container.
    mContainer = model && model->isContainer(mKey);
    updateText(true);
}

// A null controller keeps the present one, and a null model item keeps the present key. The index
// is left as it was.
void BrowserItem::finishInit(TessolBrowserModelItem* modelItem, TessolBrowserController* controller) {
    if (controller) mController = controller;
    if (modelItem && modelItem->key() != mKey) {
        mKey = modelItem->key();
        mHasMetadata = false;
        mMetadata = BItemMetadataParams();
    }
    finishInit();
}

void BrowserItem::updateText(bool redraw) {
    TessolBrowserModel* model = mController ? mController->model() : nullptr;
    const TessolBrowserTheme* theme = mController ? mController->cellStyle() : nullptr;
    auto label = [&](int32_t type) -> QString {
        // Without a model, a valid key or a label type the text is empty, so a missing theme or
        // model blanks the cell instead of leaving old text.
        if (!model || !mKey.isValid() || type == kTessolLabelNone) return {};
        // Ratings and likes come from the item's metadata, not the model.
        if (type == kTessolLabelRatingsAndLabel)
            return mHasMetadata ? ratingText(mMetadata.rating) : QString();
        if (type == kTessolLabelLike) return mHasMetadata ? likeText(mMetadata.likeState) : QString();
        return model->labelForItem(mKey, TessolBrowserLabelType(type));
    };
    mLeftText = theme ? label(theme->leftLabel()) : QString();
    mRightText = theme ? label(theme->rightLabel()) : QString();
    mBottomText = theme ? label(theme->bottomLabel()) : QString();
    if (redraw) update();
}

// Clears everything tied to the photo, so the next assign starts clean. The size, the label
// provider and the setting for the metadata controls stay with the cell.
void BrowserItem::release() {
    mKey = VXExploreKey();
    mIndex = -1;
    mHovered = false;
    mHasMetadata = false;
    mMetadata = BItemMetadataParams();
    mLeftText.clear();
    mRightText.clear();
    mBottomText.clear();
    mDrawnImage = QImage();
    mShowRotate = false;
    hide();
}

void BrowserItem::setMetadata(const BItemMetadataParams& params) {
    // The flag is tested as well, so that a first set of metadata equal to the default values is
    // still taken and shown.
    if (mHasMetadata && params == mMetadata) return;
    mMetadata = params;
    mHasMetadata = true;
    updateText(true);
}

// Tries three sources in turn: the option of that name, the metadata's colour text, then the name
// in lower case. With no option and no colour text, "Red" is read as "red". An invalid colour
// means no label.
QColor BrowserItem::labelColor() const {
    if (!mHasMetadata) return {};
    const QString name = mMetadata.value.toString();
    if (name.isEmpty()) return {};
    // The colour of the option with that name, else the name as a colour.
    auto& self = const_cast<BrowserItem&>(*this);
    const TessolBrowserLabelOptions options = self.labelOptions();
    const int32_t i = int32_t(options.names.indexOf(name));
    // The names and colours are separate lists, so an option without a colour falls through to the
    // next source.
    if (i >= 0 && i < options.colors.size()) return options.colors[i];
    const QColor direct(mMetadata.colorText.isEmpty() ? name.toLower() : mMetadata.colorText);
    return direct.isValid() ? direct : QColor();
}

void BrowserItem::setLabelOptions(std::function<TessolBrowserLabelOptions()> provider) {
    mLabelProvider = std::move(provider);
    mLabelOptionsRead = false;
}

// The provider is asked once, at first use, and its answer is kept until setLabelOptions clears
// the flag.
TessolBrowserLabelOptions BrowserItem::labelOptions() {
    if (!mLabelOptionsRead && mLabelProvider) {
        mLabelOptions = mLabelProvider();
        mLabelOptionsRead = true;
    }
    return mLabelOptions;
}

void BrowserItem::setShowRotateControl(bool on) {
    if (on == mShowRotate) return;
    mShowRotate = on;
    update();
}

void BrowserItem::setShowMetaDataControls(bool on) {
    if (on == mShowMetaControls) return;
    mShowMetaControls = on;
    update();
}

void BrowserItem::onSelectionChanged() {
    update();
}

QRectF BrowserItem::boundingRect() const {
    return QRectF(QPointF(0, 0), mSize);
}

void BrowserItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option);
    Q_UNUSED(widget);
    if (mIndex >= 0 && mController) mController->paintItem(painter, this);
}

// Hit testing uses the same rectangles as controlRect, so a control that is not available takes no
// clicks. The check box is tried first and wins where it overlaps another.
int32_t BrowserItem::controlAt(const QPointF& pos) const {
    const QRectF check = controlRect(kTessolControlCheck);
    if (!check.isEmpty() && check.contains(pos)) return kTessolControlCheck;
    // Relies on the control numbers running without a gap from the first star to the rotate-right
    // arrow.
    for (int32_t c = kTessolControlStar1; c <= kTessolControlRotateRight; ++c) {
        const QRectF r = controlRect(c);
        if (!r.isEmpty() && r.contains(pos)) return c;
    }
    return kTessolControlNone;
}

// Decides whether a control exists now, and only then asks the theme where it lies. The check box
// needs a checked value of 0 or more, the arrows need the pointer over the cell, and the others
// need metadata and their setting.
QRectF BrowserItem::controlRect(int32_t control) const {
    const TessolBrowserTheme* theme = mController ? mController->cellStyle() : nullptr;
    if (!theme || mIndex < 0 || !mKey.isValid() || mContainer) return {};
    if (control == kTessolControlCheck) {
        if (!mHasMetadata || mMetadata.checked < 0) return {};
    } else if (control == kTessolControlRotateLeft || control == kTessolControlRotateRight) {
        if (!mShowRotate || !mHovered || !theme->showRotateArrows()) return {};
    } else if (!mShowMetaControls || !mHasMetadata) {
        return {};
    }
    return QRectF(theme->controlRect(QRect(QPoint(0, 0), mSize.toSize()), control));
}

void BrowserItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // A press starts a new gesture, so nothing armed by an earlier one carries over.
    mDragArmed = false;
    if (mIndex < 0 || !mController) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A control acts on its own; it does not select or start a drag.
        const int32_t control = controlAt(event->pos());
        if (control != kTessolControlNone) {
            mController->itemControlClicked(this, control, event->screenPos());
            event->accept();
            return;
        }
        mDragArmed = mEnableDrags;
        mPressPos = event->pos();
        // A press on a cell of a multiple selection keeps the selection, so
        // that the whole of it can be dragged; the release selects the cell
        // alone when no drag followed.
        if (mDragArmed && event->modifiers() == Qt::NoModifier && mController->isSelected(mKey) &&
            mController->browserSelectionCount() > 1) {
            event->accept();
            return;
        }
    }
    // A right click on an unselected cell selects it first, so a menu acts
    // on what the user pointed at.
    if (event->button() == Qt::LeftButton || !mController->isSelected(mKey))
        mController->itemClicked(mIndex, event->modifiers());
    event->accept();
}

void BrowserItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!mDragArmed || !mController || mIndex < 0 || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // With a drag distance of 10, a move of 6 across and 5 down counts as 11 and starts the drag.
    if ((event->pos() - mPressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Disarmed before the drag starts, so later moves do not start a second one and the release
    // does not select.
    mDragArmed = false;
    mController->startDrag(mIndex);
}

void BrowserItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Repeats the test of the press, to carry out the selection held back there.
    if (mDragArmed && mController && mIndex >= 0 && event->button() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier && mController->isSelected(mKey) &&
        mController->browserSelectionCount() > 1)
        mController->itemClicked(mIndex, Qt::NoModifier);
    // A plain click that started no drag (a drag disarms on its start; a
    // grid without drags has none to start).
    if ((mDragArmed || !mEnableDrags) && mController && mIndex >= 0 && event->button() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier)
        mController->itemClickReleased(mIndex);
    mDragArmed = false;
    event->accept();
}

void BrowserItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (mIndex >= 0 && mController && event->button() == Qt::LeftButton)
        mController->itemDoubleClicked(mIndex);
    event->accept();
}

void BrowserItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    Q_UNUSED(event);
    mHovered = true;
    // The rotate arrows depend on the hover state, so the cell is redrawn when the pointer enters
    // or leaves.
    update();
}

void BrowserItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    Q_UNUSED(event);
    mHovered = false;
    update();
}

#include "vx/widgets/browser/moc_BrowserItem.cpp"
