#include "vx/widgets/browser/BrowserItem.h"

#include <QGraphicsSceneMouseEvent>

#include <algorithm>

#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {

// Stars for a rating 0 ... 5 (empty when unknown).
QString ratingText(int32_t rating) {
    if (rating < 0) return {};
    rating = std::min(rating, 5);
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

void BrowserItem::assign(const VXExploreKey& key, int32_t index, const QSizeF& size) {
    if (size != mSize) {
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
    mContainer = model && model->isContainer(mKey);
    updateText(true);
}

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

void BrowserItem::release() {
    mKey = VXExploreKey();
    mIndex = -1;
    mHovered = false;
    mHasMetadata = false;
    mMetadata = BItemMetadataParams();
    mLeftText.clear();
    mRightText.clear();
    mBottomText.clear();
    mShowRotate = false;
    hide();
}

void BrowserItem::setMetadata(const BItemMetadataParams& params) {
    if (mHasMetadata && params == mMetadata) return;
    mMetadata = params;
    mHasMetadata = true;
    updateText(true);
}

QColor BrowserItem::labelColor() const {
    if (!mHasMetadata) return {};
    const QString name = mMetadata.value.toString();
    if (name.isEmpty()) return {};
    // The colour of the option with that name, else the name as a colour.
    auto& self = const_cast<BrowserItem&>(*this);
    const TessolBrowserLabelOptions options = self.labelOptions();
    const int32_t i = int32_t(options.names.indexOf(name));
    if (i >= 0 && i < options.colors.size()) return options.colors[i];
    const QColor direct(mMetadata.colorText.isEmpty() ? name.toLower() : mMetadata.colorText);
    return direct.isValid() ? direct : QColor();
}

void BrowserItem::setLabelOptions(std::function<TessolBrowserLabelOptions()> provider) {
    mLabelProvider = std::move(provider);
    mLabelOptionsRead = false;
}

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

void BrowserItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (mIndex < 0 || !mController) {
        event->ignore();
        return;
    }
    // A right click on an unselected cell selects it first, so a menu acts
    // on what the user pointed at.
    if (event->button() == Qt::LeftButton || !mController->isSelected(mKey))
        mController->itemClicked(mIndex, event->modifiers());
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
    update();
}

void BrowserItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    Q_UNUSED(event);
    mHovered = false;
    update();
}
