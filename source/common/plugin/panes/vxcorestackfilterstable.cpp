/*
 * Shows the registry's listed filters by name in a two-column table and reports the class id of a
 * pressed cell. loadFilters() builds a new model for each load, fills the left column and then the
 * right, and fits the view's height to the rows. The model keeps one list per column, so the right
 * one may be shorter and some cells have no item. A cell's class id is stored under a role of its
 * own, which the press handler reads back. The view does not scroll: its height follows the rows
 * and its columns share the width.
 */
#include "vxcorestackfilterstable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMap>
#include <QPainter>
#include <QStyle>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpanectrlr.h"

namespace {
constexpr int kClassIDRole = Qt::UserRole + 1;
}

VXCoreStackFiltersTableModel::VXCoreStackFiltersTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // The static makes the registration run once, with the first model. It lets the type be found
    // by name, as queued signals require.
    static const int registered =
        qRegisterMetaType<VXCoreStackFiltersTableModel::Item>("VXCoreStackFiltersTableModel::Item");
    (void)registered;
}

// The longer column decides: five filters split into 3 and 2 give three rows, and the cell at row
// 2, column 1 has no item. Cells have no children, so a valid parent gives 0.
int VXCoreStackFiltersTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(mColumns[0].size(), mColumns[1].size());
}

int VXCoreStackFiltersTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// Null stands for an invalid index as well as a cell past the end of its column. The pointer goes
// into the list and does not survive a later append to that column.
const VXCoreStackFiltersTableModel::Item*
VXCoreStackFiltersTableModel::itemAt(const QModelIndex& index) const {
    if (!index.isValid() || index.column() < 0 || index.column() > 1) return nullptr;
    const QList<Item>& column = mColumns[index.column()];
    return index.row() >= 0 && index.row() < column.size() ? &column[index.row()] : nullptr;
}

VXCoreStackFiltersTableModel::Item* VXCoreStackFiltersTableModel::itemAt(const QModelIndex& index) {
    // Reuses the const lookup; the cast takes back the const added for that call.
    return const_cast<Item*>(static_cast<const VXCoreStackFiltersTableModel*>(this)->itemAt(index));
}

QVariant VXCoreStackFiltersTableModel::data(const QModelIndex& index, int role) const {
    const Item* item = itemAt(index);
    if (!item) return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->text;
    case Qt::FontRole:
        return TessolFont::mainFont();
    case Qt::CheckStateRole:
        return item->checked ? Qt::Checked : Qt::Unchecked;
    case Qt::SizeHintRole: {
        // Measured from the text in the list's font, plus 4 in height. fitHeightToRows() gets its
        // row height through this hint.
        const QSize box = QFontMetrics(TessolFont::mainFont()).boundingRect(item->text).size();
        return QSize(box.width(), box.height() + 4);
    }
    case kClassIDRole:
        return item->userData;
    default:
        return {};
    }
}

bool VXCoreStackFiltersTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Item* item = itemAt(index);
    if (!item) return false;
    // A check state is accepted as the enum or as a number. Partially checked counts as unchecked.
    if (role == Qt::DisplayRole)
        item->text = value.toString();
    else if (role == Qt::CheckStateRole)
        item->checked = value.value<Qt::CheckState>() == Qt::Checked || value.toInt() == Qt::Checked;
    else if (role == kClassIDRole)
        item->userData = value;
    return false;
}

void VXCoreStackFiltersTableModel::appendItem(int column, const Item& item) {
    // Other columns have no list, so their items are dropped.
    if (column < 0 || column > 1) return;
    const int row = mColumns[column].size();
    beginInsertRows(QModelIndex(), row, row);
    mColumns[column].append(item);
    endInsertRows();
}

// The base class draws the cell first and the tick goes on top. The view's style sheet gives the
// indicator no image, so this tick is the visible mark of a checked item.
void VXCoreStackFiltersTableViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked) return;
    QStyleOptionViewItem opt = option;
    // Fills in the text and check state from the index. Without them the style could not tell
    // where the indicator and the text lie.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Moves the mark so that it ends just left of the text, whatever place the style gave the
    // indicator.
    check.moveRight(text.left() - 1);
    // The painter also draws the other cells, so its font and pen have to be restored.
    painter->save();
    if (widget) painter->setFont(widget->font());
    painter->setPen(VXThemeColors::text());
    painter->drawText(check, Qt::AlignCenter, QString(QChar(0x2714)));
    painter->restore();
}

VXCoreStackFiltersTableView::VXCoreStackFiltersTableView(QWidget* parent) : QTableView(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    // No scroll bars are needed, because fitHeightToRows() makes the view as high as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(false);
    // A press is reported through the pressed signal, which does not depend on a selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setIconSize(QSize(16, 16));
    setShowGrid(false);
    setGridStyle(Qt::NoPen);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setVisible(false);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setMinimumSectionSize(-1);
    verticalHeader()->setMinimumSectionSize(-1);
    horizontalHeader()->setStretchLastSection(true);
    // A view does not take ownership of its delegate; having the view as parent gets it deleted.
    setItemDelegate(new VXCoreStackFiltersTableViewDelegate(this));
    setFont(TessolFont::mainFont());
    connect(this, &QAbstractItemView::pressed, this, &VXCoreStackFiltersTableView::onItemPressed);
    setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "VXCoreStackFiltersTableView { background-color: transparent; }\n"
        "VXCoreStackFiltersTableView::item { border: none; margin: 0px; padding: 0px; color: "
        "THEME_TEXT_COLOR; }\n"
        "VXCoreStackFiltersTableView::item:hover { border: none; margin: 0px; padding: 0px; color: "
        "THEME_ACCENT_COLOR; }\n"
        "VXCoreStackFiltersTableView::indicator:checked, VXCoreStackFiltersTableView::indicator:unchecked "
        "{ image: none; }")));
}

VXCoreStackFiltersTableModel* VXCoreStackFiltersTableView::filtersModel() const {
    return qobject_cast<VXCoreStackFiltersTableModel*>(model());
}

// A null registry gives an empty table.
void VXCoreStackFiltersTableView::loadFilters(VXCoreStackPaneCtrlr* registry) {
    auto* fresh = new VXCoreStackFiltersTableModel(this);
    QAbstractItemModel* old = model();
    setModel(fresh);
    // setModel() does not delete the previous model. It is removed here if this view owns it, and
    // later rather than at once, in case it is still in use further up the call stack.
    if (old && old->parent() == this) old->deleteLater();
    // Keyed by name, so of two classes with the same name the one visited last is kept.
    QMap<QString, QString> byName;
    if (registry)
        for (const auto& [classID, info] : registry->paneInfos())
            if (info && !info->hidden && info->listed) byName.insert(info->name, classID);
    QStringList names = byName.keys();
    VXWidgetsSortStringList(names);
    // Rounds up, so an odd count puts the extra name on the left: 5 gives 3 and 2, 4 gives 2 and
    // 2, and 1 goes to the left column.
    const int half = int(names.size() * 0.5 + 0.5);
    for (int i = 0; i < names.size(); ++i) {
        VXCoreStackFiltersTableModel::Item item;
        item.text = names[i];
        item.userData = byName.value(names[i]);
        fresh->appendItem(i < half ? 0 : 1, item);
    }
    fitHeightToRows();
    // Asks for a second measurement at the next show, when Qt has applied the style sheet and font
    // to the view.
    mFitOnShow = true;
}

// A cell without an item sends an empty id, so receivers have to expect one.
void VXCoreStackFiltersTableView::onItemPressed(const QModelIndex& index) {
    emit pressedBundleClassID(index.data(kClassIDRole).toString());
}

// Goes the same way as a real press. A position outside the table gives an invalid index and so an
// empty id.
void VXCoreStackFiltersTableView::simulateItemPressed(int row, int column) {
    QAbstractItemModel* m = model();
    onItemPressed(m ? m->index(row, column) : QModelIndex());
}

// Sends the id as given, without checking that the table lists it.
void VXCoreStackFiltersTableView::simulateItemPressedByBundleID(const char* classID) {
    if (classID) emit pressedBundleClassID(QString::fromUtf8(classID));
}

void VXCoreStackFiltersTableView::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that the viewport has its new width when the columns are
    // divided.
    QTableView::resizeEvent(event);
    updateColumnWidths();
}

void VXCoreStackFiltersTableView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (mFitOnShow) {
        mFitOnShow = false;
        fitHeightToRows();
    }
    updateColumnWidths();
}

void VXCoreStackFiltersTableView::updateColumnWidths() {
    QAbstractItemModel* m = model();
    if (!m || m->columnCount() <= 0) return;
    // The division drops the remainder: a viewport of 301 gives two columns of 150, and the
    // stretched last one takes the odd pixel.
    const int width = viewport()->width() / m->columnCount();
    for (int c = 0; c < m->columnCount(); ++c)
        setColumnWidth(c, width);
    horizontalHeader()->setStretchLastSection(true);
}

// The first row stands for all of them: three rows of 20 give a height of 60. An empty table
// computes 0 and ends at the minimum of 30. A hint below zero is taken as 0.
void VXCoreStackFiltersTableView::fitHeightToRows() {
    QAbstractItemModel* m = model();
    if (!m) return;
    resizeRowsToContents();
    const int rowHeight = m->rowCount() > 0 ? sizeHintForRow(0) : 0;
    const int height = m->rowCount() * std::max(0, rowHeight);
    setGeometry(0, 0, width(), height);
    // The grid keeps its rows' height in the pane's layout (at least 30).
    setFixedHeight(std::max(30, height));
}

#include "moc_vxcorestackfilterstable.cpp"
