#include "vx/widgets/browser/BrowserItem.h"

#include <QGraphicsSceneMouseEvent>

#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

BrowserItem::BrowserItem(TessolBrowserController* controller) : mController(controller) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

void BrowserItem::assign(const VXExploreKey& key, int32_t index, const QSizeF& size) {
    if (size != mSize) {
        prepareGeometryChange();
        mSize = size;
    }
    mKey = key;
    mIndex = index;
    mHovered = false;
    finishInit();
}

void BrowserItem::finishInit() {
    TessolBrowserModel* model = mController->model();
    mContainer = model && model->isContainer(mKey);
    updateText();
}

void BrowserItem::updateText() {
    TessolBrowserModel* model = mController->model();
    const TessolBrowserTheme* theme = mController->cellStyle();
    auto label = [&](int32_t type) -> QString {
        if (!model || !mKey.isValid() || type == kTessolLabelNone) return {};
        return model->labelForItem(mKey, TessolBrowserLabelType(type));
    };
    mLeftText = theme ? label(theme->leftLabel()) : QString();
    mRightText = theme ? label(theme->rightLabel()) : QString();
    mBottomText = theme ? label(theme->bottomLabel()) : QString();
    update();
}

void BrowserItem::release() {
    mKey = VXExploreKey();
    mIndex = -1;
    mHovered = false;
    mLeftText.clear();
    mRightText.clear();
    mBottomText.clear();
    hide();
}

QRectF BrowserItem::boundingRect() const {
    return QRectF(QPointF(0, 0), mSize);
}

void BrowserItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option);
    Q_UNUSED(widget);
    if (mIndex >= 0) mController->paintItem(painter, this);
}

void BrowserItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (mIndex < 0) {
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
    if (mIndex >= 0 && event->button() == Qt::LeftButton) mController->itemDoubleClicked(mIndex);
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
