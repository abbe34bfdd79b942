#pragma once
// The find-similar window's grid: the groups of the grid model's scene as
// header rows over rows of their photos (BRFindSimilarGridModel), laid out
// by the grid's own view and drawn by the grid's delegate from thumbnails
// read once per size, the selection kept to one group
// (BRFindSimilarSelectionBehavior). BRFindSimilarGridController owns the
// view and answers the window's questions about it: the cells' layout for a
// column count, the selected photos, the visible groups' order, the marks
// of the selected photos, the header elements' reject form.
//
// GUI thread.

#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/TessolSimilarGroupHeader.h"

class BRFindSimilarGridModel;
class BRFindSimilarSelectionBehavior;
class QKeyEvent;
class QWidget;

// Thumbnails of catalog photos at one size, read once (scaled while
// decoding) and kept until the size changes or clear(). While held (a
// window being resized) a new size keeps what was read, and photos not yet
// read are read at the size held; the caller draws them to fit.
class BRFindSimilarThumbnails {
public:
    QImage image(const VXExploreKey& key, const QSize& size);
    void clear() { mImages.clear(); }
    // Forgets one photo's thumbnail (read again when next asked); whether
    // one was held.
    bool remove(const VXExploreKey& key) { return mImages.remove(key) > 0; }
    // The thumbnail held for a photo (null when none is).
    QImage cached(const VXExploreKey& key) const { return mImages.value(key); }
    void setHeld(bool held) { mHeld = held; }
    bool isHeld() const { return mHeld; }
    // How many times a new size emptied the cache.
    int32_t resets() const { return mResets; }
    static QString pathOf(const VXExploreKey& key);
    // The orientation the catalog keeps for a photo (1 to 8; a turn in
    // browse or here changes it, not the file), 0 when it keeps none.
    static int32_t orientationOf(const VXExploreKey& key);
    // A reader of the photo that turns what it reads as shown: by the
    // catalog's orientation when it keeps one, else by the file's own.
    // `*orientation` is the catalog's (0: the reader turns by the file).
    static void openReader(const VXExploreKey& key, class QImageReader* reader, int32_t* orientation);
    // The photo's pixel size as shown (turned), invalid when unreadable.
    static QSize shownSize(const VXExploreKey& key);
    // Reads the photo at most `bound` as shown (an invalid bound: its full
    // size), turned as shown.
    static QImage readShown(const VXExploreKey& key, const QSize& bound);
    // A photo Qt's readers do not know (a layered photo, a camera raw...)
    // read through the program's own formats, at most `bound`, turned by
    // `orientation` (the catalog's; 0: the file's own), in sRGB.
    static QImage readThroughFormats(const VXExploreKey& key, const QSize& bound, int32_t orientation);
    // An image read as stored, turned by an orientation (1 to 8).
    static QImage applyOrientation(const QImage& image, int32_t orientation);
    // Whether the photos lie in one folder (none: false); stops looking up
    // paths at the second folder.
    static bool inOneFolder(const QList<VXExploreKey>& keys);

private:
    QSize mSize;
    QHash<VXExploreKey, QImage> mImages;
    bool mHeld = false;
    int32_t mResets = 0;
};

// Draws the grid's cells: a group's header row through the widget
// library's header cell (its name and the group buttons "New Subfolder",
// "Reject Marked"/"Delete Marked", "Reject All"/"Delete All", "Skip
// Group"), and a photo with its check box.
class BRFindSimilarGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Element : int {
        kElementNone = 0,
        kElementMove = 1,
        kElementMarked = 2,
        kElementAll = 3,
        kElementSkip = 4
    };
    BRFindSimilarGridDelegate(BRFindSimilarGridModel* model, BRFindSimilarThumbnails* thumbnails,
                              QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // 1 delete, 2 reject: the form of the header's elements 2 and 3.
    void setRejectMode(int32_t mode);
    // A header element's text in the current mode.
    QString elementText(int element) const;
    // The header element under a point of a header row's rectangle.
    int elementAt(const QRect& row, const QPoint& point) const;
    // The header cell as it draws a group's row (its label, the elements'
    // enabled state by the group's marked visible photos).
    const TessolSimilarGroupHeader& header(int32_t group) const {
        prepareHeader(group);
        return mHeader;
    }
    QRect checkBoxRect(const QRect& cell) const;

signals:
    void elementClicked(int group, int element);

private:
    void prepareHeader(int32_t group) const;

    BRFindSimilarGridModel* mModel;
    BRFindSimilarThumbnails* mThumbnails;
    int32_t mRejectMode = 2;
    // One cell draws every header row.
    mutable TessolSimilarGroupHeader mHeader;
};

// The grid's view: a header row across the grid's width for each shown
// group, then rows of photo cells of one size. A row's place follows from
// how many header rows lie above it, so laying out the grid after a model
// reset costs nothing per row; only the rows in sight are painted.
class BRFindSimilarGridView : public QAbstractItemView {
    Q_OBJECT
public:
    BRFindSimilarGridView(BRFindSimilarGridModel* model, QWidget* parent);

    // The photo cells' size, and the header rows' height.
    void setCellSize(const QSize& size);
    QSize cellSize() const { return mCell; }
    int columnWidth(int) const { return mCell.width(); }
    static constexpr int kHeaderHeight = 30;
    // A row's top and height in the content (unscrolled), and the row at a
    // content height (-1 below the last).
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int rowAt(int y) const;
    int contentHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void updateGeometries() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The photo cell after (step 1) or before (-1) a cell in grid order.
    QModelIndex stepCell(const QModelIndex& from, int step) const;
    QModelIndex firstCell(int row) const;
    // The row's photo count (0 for a header).
    int cellsInRow(int row) const;

    BRFindSimilarGridModel* mModel;
    QSize mCell{150, 140};
};

class BRFindSimilarGridController : public QObject {
    Q_OBJECT
public:
    // The table on `parent`, over the model, its cells drawn from
    // `thumbnails` (both the caller's, outliving the controller).
    BRFindSimilarGridController(BRFindSimilarGridModel* model, BRFindSimilarThumbnails* thumbnails,
                                QWidget* parent);

    BRFindSimilarGridView* view() const { return mView; }
    BRFindSimilarGridDelegate* delegate() const { return mDelegate; }
    BRFindSimilarSelectionBehavior* selection() const { return mSelection; }

    // ---- layout: the header rows span the grid's columns; the cells share
    // the grid's width (the room of a scroll bar kept).
    void relayout();
    void layOutCells();
    void setNumColumns(int32_t columns);
    int32_t numColumns() const;

    // ---- selection
    QList<VXExploreKey> selectionKeys() const;
    void selectKeys(const QList<VXExploreKey>& keys);
    // The photo in focus when it is selected, else the first selected.
    VXExploreKey mostSelectedKey() const;

    // ---- the visible groups, in grid order
    int32_t groupOfKey(const VXExploreKey& key) const;
    int32_t groupForKey(const VXExploreKey& key) const { return groupOfKey(key); }
    // A group's 1-based position among the visible ones; -1 when it is
    // not shown.
    int32_t groupIndex(int32_t group) const;
    int32_t groupCount() const;
    // The visible group after / before `group` (-1 none; from -1 forward:
    // the first).
    int32_t nextGroup(int32_t group) const;
    int32_t previousGroup(int32_t group) const;
    // Shows a group's header row.
    void scrollToGroup(int32_t group, bool toTop);

    // ---- marks and header elements
    // The marks of the photos turn over as one (toggleMarks) or take a
    // value (setKeysMarked); the cells and headers are drawn again.
    void toggleMarks(const QList<VXExploreKey>& keys);
    void setKeysMarked(const QList<VXExploreKey>& keys, bool marked);
    void setRejectMode(int32_t mode);
    void repaintGroup(int32_t group);
    void updateGroupItem(int32_t group) { repaintGroup(group); }

    // A key typed into the grid: "+" ("=") and "-" ("_") step the size
    // slider (zoomStep); true when taken.
    bool keyPressed(QKeyEvent* event);

signals:
    void elementClicked(int group, int element);
    void zoomStep(int step);

private:
    BRFindSimilarGridModel* mModel;
    BRFindSimilarGridView* mView = nullptr;
    BRFindSimilarGridDelegate* mDelegate = nullptr;
    BRFindSimilarSelectionBehavior* mSelection = nullptr;
};
