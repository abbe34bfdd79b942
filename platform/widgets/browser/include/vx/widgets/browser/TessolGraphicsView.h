#pragma once
// The graphics view a browser grid is drawn in. It shows its controller's
// scene, tells the controller when it is resized or scrolled (so that the
// controller lays out the cells and recycles items for the visible ones),
// passes keys, drags and drops on, and clears the selection on a click into
// empty space.

#include <QGraphicsView>

#include <cstdint>

class TessolBrowserController;

class TessolGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TessolGraphicsView(QWidget* parent = nullptr);

    // 1: a grid of cells (vertical scrolling); 0: a plain graphics view.
    void setGridMode(int32_t mode);
    int32_t gridMode() const { return mGridMode; }

    // The controller that draws into the view (set by the controller).
    void setBrowserController(TessolBrowserController* controller);
    TessolBrowserController* browserController() const { return mController; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Drags go to the controller (which decides what a drop does).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A right click: the controller's rightClickSignal.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TessolBrowserController* mController = nullptr;
    int32_t mGridMode = 0;
};
