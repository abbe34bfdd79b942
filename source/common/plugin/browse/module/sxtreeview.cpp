/*
 * Paints a grey tree in two row shades with a one-pixel gap between rows, once as a tree view and
 * once as a delegate for other views. The style sheet fixes the background, row height and scroll
 * bar; the shade is picked at paint time, since it depends on the row's place in the model.
 */
#include "sxtreeview.h"

#include <QHeaderView>
#include <QPainter>

namespace {
const QColor kTopRow(190, 190, 190);
const QColor kDeepRow(237, 237, 237);
} // namespace

SXTreeView::SXTreeView(QWidget* parent) : QTreeView(parent) {
    header()->hide();
    setFocusPolicy(Qt::NoFocus);
}

QString SXTreeView::styleSheet(bool bordered) {
    // The leading dot limits the first rule to SXTreeView itself, not its subclasses; %1 takes the
    // border text.
    return QStringLiteral(".SXTreeView { background-color: rgb(155,155,155); %1 }")
               .arg(bordered ? QStringLiteral("border: 5px solid rgb(155,155,155);")
                             : QStringLiteral("border: none")) +
           QStringLiteral(
               "QTreeView::item { height: 25px; }"
               "QScrollBar:vertical { background: rgba(155,155,155,255); margin: 0px; border: none; "
               "padding: 0px 1px 0px 1px; width: 15px; }"
               "QScrollBar::handle:vertical:enabled { margin: 2px; border-radius: 4px; "
               "background: rgb(192,192,192); }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical, "
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

void SXTreeView::applyStyleSheet(QWidget* widget, bool bordered) {
    if (widget) widget->setStyleSheet(styleSheet(bordered));
}

void SXTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // QRect's bottom is inclusive: a 25-pixel row at y 0 goes from bottom 24 to 23, so 24 pixels
    // are painted.
    QStyleOptionViewItem o(option);
    o.rect.setBottom(o.rect.bottom() - 1); // a one-pixel gap between rows
    // Filled before the base call so the content lands on top; a selected row keeps the style's
    // highlight.
    if (!(o.state & QStyle::State_Selected))
        painter->fillRect(o.rect, index.parent() == rootIndex() ? kTopRow : kDeepRow);
    QTreeView::drawRow(painter, o, index);
}

SXItemViewDelegate::SXItemViewDelegate(QAbstractItemView* view) : QStyledItemDelegate(view) {}

void SXItemViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    o.rect.setBottom(o.rect.bottom() - 1);
    // Unlike drawRow, the shade follows children, not depth: a top-level row without children gets
    // kDeepRow.
    if (!(o.state & QStyle::State_Selected))
        painter->fillRect(o.rect, index.model() && index.model()->hasChildren(index) ? kTopRow : kDeepRow);
    QStyledItemDelegate::paint(painter, o, index);
}

#include "moc_sxtreeview.cpp"
