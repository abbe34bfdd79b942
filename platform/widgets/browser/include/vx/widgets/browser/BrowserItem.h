#pragma once
// One drawn cell of a browser grid. Items are recycled: a controller keeps
// only the items of the visible cells plus a margin, and hands an item a new
// key and position as the user scrolls. The item asks its controller to
// paint it (the controller's theme draws the cell from the model's image and
// labels).

#include <QGraphicsItem>
#include <QString>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"

class TessolBrowserController;

class BrowserItem : public QGraphicsItem {
public:
    explicit BrowserItem(TessolBrowserController* controller);

    // Gives the item a key and grid position (recycling); finishInit then
    // reads what the cell shows.
    void assign(const VXExploreKey& key, int32_t index, const QSizeF& size);
    void finishInit();
    // Re-reads the labels (a name or metadata changed).
    void updateText();
    // Unbinds a recycled item: no key, hidden.
    void release();

    VXExploreKey key() const { return mKey; }
    int32_t index() const { return mIndex; }
    bool isHovered() const { return mHovered; }
    QString leftText() const { return mLeftText; }
    QString rightText() const { return mRightText; }
    QString bottomText() const { return mBottomText; }
    bool isContainerItem() const { return mContainer; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    TessolBrowserController* const mController;
    VXExploreKey mKey;
    int32_t mIndex = -1;
    QSizeF mSize;
    QString mLeftText, mRightText, mBottomText;
    bool mHovered = false;
    bool mContainer = false;
};
