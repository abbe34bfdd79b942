#pragma once
// The edit module's layers panel, above the persona tabs: a "Layers"
// header that folds the panel, the target layer's opacity, one row per
// layer (top layer first: thumbnail, the layer mask's thumbnail when the
// layer has one, name, visibility) and the button
// strip (duplicate, colour fill, merge, delete). A click on a row makes its
// layer the target layer; the eye shows or hides the layer and a drag onto
// another row moves the layer there (each one undoable step); a right click
// opens the layer menu and catalog photos dropped on a row become layers
// above it. The list shows up to ten rows and scrolls beyond.
//
// The panel keeps the widgets; what they do goes through its controller
// (VXCoreStackPaneLayerCtrlr), which the options and the strip share.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class IVXCoreStackLayerCommands;
class QCheckBox;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TessolScrollArea;
class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
class VXCoreStackPaneLayerButtonsWidget;
class VXCoreStackPaneLayerCtrlr;
class VXCoreStackPaneLayerOptionsWidget;

class PCViewLayers : public QObject {
    Q_OBJECT
public:
    explicit PCViewLayers(QObject* parent = nullptr);
    ~PCViewLayers() override;

    // Builds the panel at the top of `parent`'s vertical layout.
    void buildPanel(QWidget* parent, int position);
    void attach(IVXCoreStackLayerCommands* commands);
    void detach();
    // The rows follow the document's layers (and the target layer).
    void rebuild();
    void clear();
    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }
    void setVisible(bool visible);
    // Shown (not hidden by setVisible); false before the panel is built.
    bool isShown() const;

    // What the panel shows (tests): the rows' names top first, which one is
    // the target, the visibility of each row.
    QStringList rowNames() const;
    int targetRow() const;
    QList<bool> rowVisibility() const;
    // Per row: "" without a layer mask, "mask" with one, "mask off" with a
    // disabled one.
    QStringList rowMasks() const;
    int listHeight() const;
    // Clicks as a user clicks (the row, the eye, a strip button).
    bool clickRow(int row);
    bool clickEye(int row);
    // A double click on the row's name (a colour-fill layer's colour).
    bool doubleClickRow(int row);
    // A drag of row `from` onto row `to` with the mouse: the layer moves
    // there (one undo step).
    bool dragRow(int from, int to);
    // The layer's row renders its thumbnails again (the layer and its
    // mask); nothing for a layer without a row.
    void updateLayerThumbnails(VXCoreStackLayer* layer);
    // How many layer thumbnails the panel has rendered (tests).
    int thumbnailRenders() const { return mThumbnailRenders; }
    // The layer thumbnail a row shows (top first; null without one).
    QPixmap rowThumbnail(int row) const;
    VXCoreStackPaneLayerOptionsWidget* options() const { return mOptions; }
    VXCoreStackPaneLayerButtonsWidget* buttons() const { return mButtons; }
    VXCoreStackPaneLayerCtrlr* layerCtrlr() const { return mLayerCtrlr; }
    // The row's widget (top first; null past the rows), which takes the
    // drops on it (tests drop there).
    QWidget* rowWidget(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QLabel* thumbnail = nullptr;
        QLabel* mask = nullptr;
        QLabel* name = nullptr;
        QCheckBox* eye = nullptr;
        VXCoreStackLayer* layer = nullptr; // borrowed from the document
    };
    void refreshControls();
    void updateListHeight();
    // The row's layer and mask thumbnails from the layer as it is now
    // (cleared while the "pane_thumbnails" switch is off).
    void renderThumbnails(Row& row, VXCoreStackDocCtrlr* doc);
    // The row under a point of the screen, or -1.
    int rowAt(const QPoint& globalPos) const;

    QPointer<QWidget> mContainer;
    QToolButton* mHeader = nullptr;
    QWidget* mBody = nullptr;
    VXCoreStackPaneLayerOptionsWidget* mOptions = nullptr;
    VXCoreStackPaneLayerButtonsWidget* mButtons = nullptr;
    TessolScrollArea* mScrollArea = nullptr;
    QWidget* mList = nullptr;
    QVBoxLayout* mListLayout = nullptr;
    QList<Row> mRows;
    VXCoreStackPaneLayerCtrlr* mLayerCtrlr; // child of this
    bool mExpanded = true;
    // A press on a row that may become a drag.
    int mDragRow = -1;
    QPoint mDragStart;
    bool mDragging = false;
    int mThumbnailRenders = 0;
};
