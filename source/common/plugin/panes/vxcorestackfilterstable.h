#pragma once
// The filter grid of a stack's header pane: the filters a pane registry
// lists (its pane descriptions that are neither hidden nor unlisted), by
// name in two columns. Pressing a name reports the filter's bundle class id
// through pressedBundleClassID; the grid adds nothing itself.
//
// GUI thread only.

#include <QAbstractTableModel>
#include <QList>
#include <QMetaType>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

class VXCoreStackPaneCtrlr;

class VXCoreStackFiltersTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Item {
        bool checked = false;
        QString text;
        QVariant userData; // the bundle class id
    };

    explicit VXCoreStackFiltersTableModel(QObject* parent = nullptr);

    // The longer column's length; two columns.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display text, main font, check state, size hint (the text's box, 4
    // higher) and the class id (user role + 1); nothing past a column's end.
    QVariant data(const QModelIndex& index, int role) const override;
    // Changes text, check state or class id in place; answers false and
    // announces nothing, as the grid is never edited.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Appends a copy to column 0 or 1 (others are ignored).
    void appendItem(int column, const Item& item);

private:
    const Item* itemAt(const QModelIndex& index) const;
    Item* itemAt(const QModelIndex& index);

    QList<Item> mColumns[2];
};
Q_DECLARE_METATYPE(VXCoreStackFiltersTableModel::Item)

// Paints the cell as a styled delegate does, with a check mark left of
// the text of a checked item.
class VXCoreStackFiltersTableViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class VXCoreStackFiltersTableView : public QTableView {
    Q_OBJECT
public:
    explicit VXCoreStackFiltersTableView(QWidget* parent = nullptr);

    // Fills the grid from the registry: one name per listed class (a later
    // class of the same name replaces an earlier one), sorted as the frame
    // sorts names, the first half (rounded up) in the left column.
    void loadFilters(VXCoreStackPaneCtrlr* registry);
    VXCoreStackFiltersTableModel* filtersModel() const;

signals:
    void pressedBundleClassID(const QString& classID);

public slots:
    // Reports the cell's class id (empty for a cell without an item).
    void simulateItemPressed(int row = 0, int column = 0);
    // Reports the id; a null id reports nothing.
    void simulateItemPressedByBundleID(const char* classID);
    void onItemPressed(const QModelIndex& index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateColumnWidths();
    void fitHeightToRows();

    bool mFitOnShow = true;
};
