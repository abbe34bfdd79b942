#pragma once
// A list of the browse module that takes folders, files and catalog items
// dragged onto it: the row under the drag is highlighted, a drop goes to the
// owner as a signal (favoriteListDropSignal), Delete or Backspace hands the
// selected rows to the owner (itemDeleted), and rows dragged out carry their
// catalog keys. Its log lines name it as the favourites list.
//
// A row's key is its item data under kKeyRole (a VXExploreKey in a
// QVariant); its drop highlight a bool under Qt::UserRole.
//
// GUI thread only.

#include <QListWidget>
#include <QListWidgetItem>
#include <QModelIndex>

#include <optional>

#include "vx/widgets/browser/TessolBrowserModel.h"

class QDropEvent;
class QMimeData;

// A row ordered by the natural order of the row texts ("img2" before
// "IMG10").
class BRDragDropListItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override;
};

class BRDragDropListWidget : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kKeyRole = 325;
    static constexpr int kHighlightRole = Qt::UserRole;

    explicit BRDragDropListWidget(QWidget* parent = nullptr);

    bool acceptsCatalogItems() const { return mAcceptCatalogItems; }
    void setAcceptsCatalogItems(bool on) { mAcceptCatalogItems = on; }
    bool acceptsFolders() const { return mAcceptFolders; }
    void setAcceptsFolders(bool on) { mAcceptFolders = on; }
    // Which dragged files count: the filter's, else the files the catalog
    // keeps (photos and videos by their extension).
    void setPathFilter(const VXQtPathFilter& filter) { mPathFilter = filter; }
    // Whether a drag carrying this data is taken; testUrls: look at each
    // URL (enter), or only at their presence (move).
    bool acceptsDrag(const QMimeData* data, bool testUrls) const;
    int highlightedRow() const { return mHighlightedRow; }
    QModelIndex hoverIndex() const { return mHoverIndex; }

    QStringList mimeTypes() const override;

signals:
    void favoriteListDropSignal(QDropEvent* event);
    void itemDeleted(QList<QListWidgetItem*> items);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QMimeData* mimeData(const QList<QListWidgetItem*> items) const override;

private:
    void highlightRowAt(const QPoint& position);
    void clearHighlight();

    int mHighlightedRow = -1;
    bool mAcceptCatalogItems = true;
    bool mAcceptFolders = false;
    QModelIndex mHoverIndex;
    std::optional<VXQtPathFilter> mPathFilter;
};
