#pragma once
// The folders pane's tree view: rows expand while a catalog-key drag hovers
// over them, the pane's scroll area scrolls near its edges during a drag,
// and a press left of a row (on the branch area) expands or collapses it
// through the pane instead of the view.

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>

class QScrollArea;

class BRFoldersPaneTreeView : public QTreeView {
    Q_OBJECT
public:
    // The drag format that carries catalog keys.
    // How long a drag rests on a row before the row opens.
    static constexpr int kHoverExpandMs = 200;
    static constexpr int kScrollEdge = 50;
    static constexpr int kScrollStep = 15;

    explicit BRFoldersPaneTreeView(QWidget* parent = nullptr);

    // The pane that owns the view (its fifth ancestor is the scroll area).
    void setPane(QWidget* pane) { mPane = pane; }
    QWidget* pane() const { return mPane; }
    QScrollArea* getScrollArea() const;
    QSize sizeHint() const override;
    bool scrollingDown() const { return mScrollDown; }
    bool scrollingUp() const { return mScrollUp; }
    QModelIndex previousIndex() const { return mPreviousIndex; }

signals:
    void onPseudoExpandNodeSignal(const QModelIndex& index);
    void onPseudoCollapseNodeSignal(const QModelIndex& index);
    // An arrow key moved the selection to another folder.
    void folderClickedSignal(const QModelIndex& index);

public slots:
    void onScrollTimer();

protected slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* mPane = nullptr;
    QPersistentModelIndex mPreviousIndex;
    QPersistentModelIndex mHoverIndex;
    QElapsedTimer mHoverTimer;
    bool mScrollDown = false;
    bool mScrollUp = false;
    QTimer mScrollTimer;
};
