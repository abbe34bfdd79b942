/*
 * Shows assets as icons in a fully expanded tree and works out how tall that tree wants to be.
 * While a model is installed, the view expands the rows one by one and each expansion is measured
 * into a running height, which both size hints then report. The model answers size hints from icon
 * or text, the delegate frames the marked icon, and a change of the current cell is passed on as a
 * signal when that cell has an icon. A missing icon is what marks a header throughout.
 */
#include "vxassettreeview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/VXTheme.h"

namespace {

// THEME_TEXT_COLOR is a placeholder that the constructor has replaced before the sheet is applied.
// The transparent background lets the fill painted by the delegate show through; an opaque one
// would cover it.
const char* const kItemStyleSheet =
    "QTreeView::item, QTreeView::item:disabled, QTreeView::item:hover, QTreeView::item:selected {"
    " margin: 0px; margin-left: -2px; margin-top: 0.5px; padding-left: 2px; padding-top: 2px;"
    " padding-right: 6px; padding-bottom: 6px; }"
    "QTreeView::item:hover, QTreeView::branch:hover, QTreeView::item:selected, QTreeView::branch:selected {"
    " color: THEME_TEXT_COLOR; background-color: transparent; }";

QIcon iconOf(const QModelIndex& index) {
    return qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
}

QSize firstIconSize(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QSize() : sizes.first();
}

} // namespace

VXAssetTreeView::VXAssetTreeView(QWidget* parent) : TessolTreeView(parent) {
    // The factory answers null for a style it does not know; the view then keeps the style it has.
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("windows"))) {
        // A widget does not own the style it is given.
        windows->setParent(this);
        setStyle(windows);
    }
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setIconSize(QSize(64, 64));
    setIndentation(0);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four columns of 64 pixels fill the 256 pixels of kContentWidth, so this width, the icon size
    // and the model's column count have to change together.
    header()->setDefaultSectionSize(64);
    header()->setStretchLastSection(false);
    setItemDelegate(new VXAssetTreeViewItemDelegate(this));
    verticalScrollBar()->setStyleSheet(
        VXWidgetsGetThemedStyleSheet(QStringLiteral(":/VXWidgets/StyleSheets/TessolScrollArea.stylesheet")));
    // Appended, so that rules already set on the view stay in force.
    setStyleSheet(styleSheet() + VXWidgetsReplaceThemedProperties(QString::fromLatin1(kItemStyleSheet)));
}

void VXAssetTreeView::setModel(QAbstractItemModel* model) {
    TessolTreeView::setModel(model);
    if (!model) return;
    // Connected only while the rows are expanded below. A connection that stayed would add a row's
    // height again whenever the user collapsed and reopened it.
    const QMetaObject::Connection measuring =
        connect(this, &QTreeView::expanded, this, &VXAssetTreeView::measureExpandedItem);
    expandBelow(QModelIndex());
    disconnect(measuring);
}

void VXAssetTreeView::expandBelow(const QModelIndex& parent) {
    // Every row in display order, so the headers are counted as they come:
    // expand() announces each row once, leaves included.
    QAbstractItemModel* m = model();
    const int rows = m->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m->index(row, 0, parent);
        expand(index);
        if (m->hasChildren(index)) expandBelow(index);
    }
}

// Adds one row to the height, as long as it belongs to the first four headers. With six headers of
// 20 pixels, each followed by one 64 pixel icon row, the sum is 4 * 20 + 4 * 64 = 336; the fifth
// header raises the count to 5, which shuts out its own text and the rows after it. Only column 0
// arrives here, so a row of four icons counts once.
void VXAssetTreeView::measureExpandedItem(const QModelIndex& index) {
    const QIcon icon = iconOf(index);
    if (icon.isNull()) {
        if (!index.isValid()) return;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QVariant fontValue = index.data(Qt::FontRole);
        const QFont font = fontValue.isValid() ? qvariant_cast<QFont>(fontValue) : this->font();
        const QSize textSize = QFontMetrics(font).boundingRect(text).size();
        ++mHeaderCount;
        if (mHeaderCount <= kMaxMeasuredHeaders) mMeasuredHeight += textSize.height();
        // Without the span the header text would be confined to the first 64 pixel column. Headers
        // past the measuring limit need it as well.
        setFirstColumnSpanned(index.row(), index.parent(), true);
        return;
    }
    if (mHeaderCount <= kMaxMeasuredHeaders) mMeasuredHeight += firstIconSize(icon).height();
}

// A measured height of 336 in a main window 600 pixels high gives 300. Without an active main
// window the measured height stands uncapped.
QSize VXAssetTreeView::hintedSize() const {
    const int width = verticalScrollBar()->sizeHint().width() + kContentWidth;
    int height = mMeasuredHeight;
    if (TessolMainWindow* window = TessolMainWindow::activeWindow())
        height = qMin(height, window->height() / 2);
    return QSize(width, height);
}

QSize VXAssetTreeView::sizeHint() const {
    return hintedSize();
}

QSize VXAssetTreeView::minimumSizeHint() const {
    return hintedSize();
}

// In an empty model this index is invalid and nothing is announced; the same holds when the first
// row is a header, which has no icon.
void VXAssetTreeView::selectFirst() {
    if (!model()) return;
    setCurrentIndex(model()->index(0, 0, QModelIndex()));
}

void VXAssetTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    TessolTreeView::currentChanged(current, previous);
    if (!current.isValid()) return;
    const QString assetName = current.data(Qt::DisplayRole).toString();
    const QIcon icon = iconOf(current);
    const QVariant assetData = current.data(Qt::UserRole + 1);
    QString categoryName;
    bool userCategory = false;
    const QModelIndex parent = current.parent();
    if (parent.isValid()) {
        categoryName = parent.data(Qt::DisplayRole).toString();
        userCategory = parent.data(Qt::UserRole + 1).toBool();
    }
    if (!icon.isNull()) emit currentAssetChanged(categoryName, userCategory, assetName, icon, assetData);
}

void VXAssetTreeViewItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const bool marked = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    if (!index.isValid() || !marked || iconOf(index).isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The fill comes before the base painting, which draws the icon over it, and the frame comes
    // last so that the icon cannot cover it.
    painter->fillRect(option.rect, VXTheme::POPUP_BACKGROUND_COLOR);
    QStyledItemDelegate::paint(painter, option, index);
    const QPen pen(QBrush(VXTheme::ACCENT_COLOR, Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap,
                   Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A stroke is centred on its path. Moving the path in by half of the 2 pixel pen keeps the
    // whole line inside the cell: a 64 x 64 cell gets a 62 x 62 path.
    const qreal inset = pen.widthF() / 2;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 0, 0);
    painter->drawPath(frame);
    painter->restore();
}

VXAssetTreeViewModel::VXAssetTreeViewModel(QObject* parent) : QStandardItemModel(0, kColumnCount, parent) {
    QStringList labels;
    for (int column = 0; column < kColumnCount; ++column)
        labels << QStringLiteral("Icon%1").arg(column);
    setHorizontalHeaderLabels(labels);
}

// Only the size hint is computed. The reads of icon, font and text below come back into this
// method with other roles and leave at the first return.
QVariant VXAssetTreeViewModel::data(const QModelIndex& index, int role) const {
    const QVariant base = QStandardItemModel::data(index, role);
    if (!index.isValid() || role != Qt::SizeHintRole) return base;
    const QIcon icon = iconOf(index);
    if (icon.isNull()) {
        const QVariant fontValue = index.data(Qt::FontRole);
        const QFont font = fontValue.isValid() ? qvariant_cast<QFont>(fontValue) : QFont();
        QSize size = QFontMetrics(font).boundingRect(index.data(Qt::DisplayRole).toString()).size();
        // A fixed width keeps a long category name from asking for more than one icon column.
        size.setWidth(64);
        return size;
    }
    const QSize size = firstIconSize(icon);
    // An icon that lists no sizes yields an invalid size, so the item's own hint is used.
    return size.isValid() ? QVariant(size) : base;
}

#include "moc_vxassettreeview.cpp"
