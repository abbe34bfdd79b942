#pragma once
// A plain grey tree for forms (flat lists with a one-pixel gap between
// rows) and the item delegate that paints the same look into other views.

#include <QStyledItemDelegate>
#include <QTreeView>

class SXTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit SXTreeView(QWidget* parent = nullptr);
    // The grey look with 25-pixel rows; bordered adds a 5-pixel frame.
    static void applyStyleSheet(QWidget* widget, bool bordered);
    static QString styleSheet(bool bordered);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

class SXItemViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SXItemViewDelegate(QAbstractItemView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
