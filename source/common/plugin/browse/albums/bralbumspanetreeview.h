#pragma once
// The albums tree's view. While a drag moves over it, it decides whether a
// drop of files or catalog keys may land on the row under the cursor
// (never a folder from outside, never an album onto itself or onto a smart
// album, never a published album moved or another album moved into a
// published one), opens a collapsed album when the drag rests on its
// arrow, and on a drop hands the event to the pane through dropUrls or
// dropKeys. The delegate records where it drew each row's arrow.

#include <QMap>
#include <QModelIndex>
#include <QRect>
#include <QTreeView>

#include "vx/framework/VXExploreKey.h"

class QMimeData;

class BRAlbumsPaneTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit BRAlbumsPaneTreeView(QWidget* parent = nullptr);

    void setDisclosureRect(const QModelIndex& index, const QRect& rect);
    // The delegate has arrow images of its own (the branch area stays empty).
    void setDelegateDrawsArrows(bool draws) { mDelegateDrawsArrows = draws; }
    QRect disclosureRect(const QModelIndex& index) const { return mDisclosureRects.value(index); }

    // The catalog keys a drag carries (empty without them).
    static QList<VXExploreKey> draggedKeys(const QMimeData* data);
    // Whether a drag of these keys over this row may drop there, the cursor
    // at `position` (viewport coordinates) and the indicator at
    // `indicator` (0 on the row, 1 above, 2 below, 3 on the viewport).
    // The drag's arrow rule is applied by the move handler, not here.
    bool acceptsDrop(const QModelIndex& index, int indicator, const QList<VXExploreKey>& keys) const;

signals:
    void dropUrls(QDropEvent* event);
    void dropKeys(QDropEvent* event, int position);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Without the arrow images the style's own branch arrows are drawn.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    QMap<QModelIndex, QRect> mDisclosureRects;
    bool mDelegateDrawsArrows = false;
};
