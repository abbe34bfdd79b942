#pragma once
// One drawn cell of a browser grid. Items are recycled: a controller keeps
// only the items of the visible cells plus a margin, and hands an item a new
// key and position as the user scrolls. The item asks its controller to
// paint it (the controller's theme draws the cell from the model's image,
// the item's labels and its metadata).

#include <QColor>
#include <QGraphicsObject>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

class TessolBrowserController;
class TessolBrowserItemEditHandler;
class TessolBrowserModelItem;

// The colour labels a cell's menu offers: names, shortcuts, icons and
// colours, index by index.
struct TessolBrowserLabelOptions {
    QStringList names;
    QStringList shortcuts;
    QList<QIcon> icons;
    QList<QColor> colors;
};

class BrowserItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit BrowserItem(TessolBrowserController* controller);

    // Gives the item a key and grid position (recycling); finishInit then
    // reads what the cell shows.
    void assign(const VXExploreKey& key, int32_t index, const QSizeF& size);
    void finishInit();
    // The same for the scene's model item (its key) and the controller
    // that shows it.
    void finishInit(TessolBrowserModelItem* modelItem, TessolBrowserController* controller);
    // Re-reads the labels (a name or metadata changed); redraw asks for a
    // repaint.
    void updateText(bool redraw = true);
    // Unbinds a recycled item: no key, hidden, no metadata.
    void release();

    VXExploreKey key() const { return mKey; }
    // The key the caches know the item's images by.
    VXExploreKey getCacheKey() const { return mKey; }
    int32_t index() const { return mIndex; }
    bool isHovered() const { return mHovered; }
    QString leftText() const { return mLeftText; }
    QString rightText() const { return mRightText; }
    QString bottomText() const { return mBottomText; }
    bool isContainerItem() const { return mContainer; }
    // The picture the cell showed when it was last painted (null: an empty
    // cell, or not painted since it was bound).
    QImage drawnImage() const { return mDrawnImage; }
    void setDrawnImage(const QImage& image) { mDrawnImage = image; }

    // What the cell shows of the photo's metadata.
    void setMetadata(const BItemMetadataParams& params);
    const BItemMetadataParams& metadata() const { return mMetadata; }
    bool hasMetadata() const { return mHasMetadata; }
    // The colour of the cell's colour label (invalid when none or unknown).
    QColor labelColor() const;

    // Calls the provider for the label options when the item first needs
    // them (a menu or a colour), and keeps them.
    void setLabelOptions(std::function<TessolBrowserLabelOptions()> provider);
    TessolBrowserLabelOptions labelOptions();

    void setShowRotateControl(bool on);
    bool showRotateControl() const { return mShowRotate; }
    void setShowMetaDataControls(bool on);
    bool showMetaDataControls() const { return mShowMetaControls; }
    void setEnableDrags(bool on) { mEnableDrags = on; }
    bool enableDrags() const { return mEnableDrags; }
    // The handler of in-place edits (owned by the controller's owner).
    void setEditHandler(TessolBrowserItemEditHandler* handler) { mEditHandler = handler; }
    TessolBrowserItemEditHandler* editHandler() const { return mEditHandler; }

    // The in-place control (TessolItemControl) at a point in the item's
    // coordinates: only controls the cell shows count (metadata controls
    // for items with them, rotate arrows when shown and hovered).
    int32_t controlAt(const QPointF& pos) const;
    // Where a control lies in the item (empty when the cell shows none).
    QRectF controlRect(int32_t control) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    // The grid's selection changed: the frame is redrawn.
    void onSelectionChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    TessolBrowserController* mController;
    VXExploreKey mKey;
    int32_t mIndex = -1;
    QSizeF mSize;
    QString mLeftText, mRightText, mBottomText;
    QImage mDrawnImage;
    BItemMetadataParams mMetadata;
    std::function<TessolBrowserLabelOptions()> mLabelProvider;
    TessolBrowserLabelOptions mLabelOptions;
    bool mLabelOptionsRead = false;
    TessolBrowserItemEditHandler* mEditHandler = nullptr;
    bool mHasMetadata = false;
    bool mHovered = false;
    bool mContainer = false;
    bool mShowRotate = false;
    bool mShowMetaControls = true;
    bool mEnableDrags = false;
    // A left press that may become a drag (on the picture, not a control).
    bool mDragArmed = false;
    QPointF mPressPos;
};
