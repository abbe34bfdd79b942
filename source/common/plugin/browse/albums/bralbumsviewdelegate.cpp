/*
 * Paints one album row in theme colours and puts its disclosure arrow just outside the row's left
 * edge. The constructor prepares the arrow icon and tells the view whether the style still has to
 * draw arrows. For each row, paint settles the colours, lets the shared delegate draw the content,
 * then asks arrowFor for the arrow and its box. The box goes back to the view, which uses it
 * during drags.
 */
#include "bralbumsviewdelegate.h"

#include <QPainter>

#include <algorithm>

#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

// The header declares this array without a size, so code elsewhere cannot count its entries; the
// null path closes it. Values 1 and 2 share one picture, and 5 and 6 have no entry.
const SXStyledItemDelegate::IconEntry BRAlbumsViewDelegate::kBadgeIcons[] = {
    {":/VXWidgets/Browse/BrowseOrbis.png", 1},
    {":/VXWidgets/Browse/BrowseOrbis.png", 2},
    {":/VXWidgets/Browse/Unpublish.png", 3},
    {":/VXWidgets/Browse/BrowsePause.png", 4},
    {":/VXWidgets/Browse/BrowseSpinner_0.png", 7},
    {":/VXWidgets/Browse/BrowseSpinner_1.png", 8},
    {":/VXWidgets/Browse/BrowseSpinner_2.png", 9},
    {":/VXWidgets/Browse/BrowseSpinner_3.png", 10},
    {":/VXWidgets/Browse/BrowseSpinner_4.png", 11},
    {":/VXWidgets/Browse/BrowseSpinner_5.png", 12},
    {":/VXWidgets/Browse/BrowseSpinner_6.png", 13},
    {":/VXWidgets/Browse/BrowseSpinner_7.png", 14},
    {nullptr, 0},
};

BRAlbumsViewDelegate::BRAlbumsViewDelegate(BRAlbumsPaneTreeView* view, int)
    : SXStyledItemDelegate(view), mView(view) {
    const QImage open = VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/ToolButtons/DisclosureOpenSmall.png"));
    const QImage closed =
        VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/ToolButtons/DisclosureClosedSmall.png"));
    // The icon's On state holds the open arrow and Off the closed one, while its mode picks the
    // tint. arrowFor relies on this pairing.
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(open, VXThemeColors::dimText()), QIcon::Normal, QIcon::On);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(closed, VXThemeColors::dimText()), QIcon::Normal, QIcon::Off);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(open, VXTheme::ACCENT_COLOR), QIcon::Selected, QIcon::On);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(closed, VXTheme::ACCENT_COLOR), QIcon::Selected, QIcon::Off);
    // Both images must load before the view stops drawing branches; with one missing, the style's
    // arrows remain.
    if (view) view->setDelegateDrawsArrows(!open.isNull() && !closed.isNull());
}

BRAlbumsViewDelegate::RowColors BRAlbumsViewDelegate::rowColors(const QStyleOptionViewItem& option,
                                                                const QModelIndex& index) const {
    RowColors c;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection wins over hover, so a selected row does not change its background under the mouse.
    c.background = selected  ? VXThemeColors::headerBackground().lighter(140)
                   : hovered ? VXThemeColors::panelBackground().lighter(120)
                             : VXTheme::PANE_BACKGROUND_COLOR;
    const uint32_t flags = index.data(Qt::UserRole).toUInt();
    // The 0x40 bit wins over selection: a selected row with flags 0x41 still gets the dim text. A
    // missing role reads as 0 and leaves the bit clear.
    c.text = (flags & 0x40) ? VXThemeColors::dimText()
             : selected     ? VXTheme::ACCENT_COLOR
                            : VXThemeColors::text();
    return c;
}

QPixmap BRAlbumsViewDelegate::arrowFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                       QRect* box) const {
    // The box is filled before any early return, so the caller can use it even when no arrow comes
    // back. A row at x 40 with a decoration width of 16 gets a box from x 24 to 39.
    const int width = option.decorationSize.width();
    *box = QRect(option.rect.x() - width, option.rect.y(), width, option.rect.height());
    const int kind = index.data(BRAlbumsPaneModelNode::kRoleKind).toInt();
    const int children = index.data(BRAlbumsPaneModelNode::kRoleChildCount).toInt();
    if ((kind & 3) == 0 || children == 0) return QPixmap();
    const QList<QSize> sizes = mDisclosure.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty()) return QPixmap();
    // The ratio is cut to a whole number and kept at 1 or more, so the division below cannot be by
    // zero: 1.5 counts as 1. At ratio 2 a 24-pixel image is asked for as 12.
    const int ratio = std::max(1, int(VXWidgetsGetDevicePixelRatio(mView)));
    const QSize size(sizes.first().width() / ratio, sizes.first().height() / ratio);
    const bool selected = option.state & QStyle::State_Selected;
    const bool open = mView && mView->isExpanded(index);
    return mDisclosure.pixmap(size, selected ? QIcon::Selected : QIcon::Normal,
                              open ? QIcon::On : QIcon::Off);
}

void BRAlbumsViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!index.isValid() || !index.model()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    // Without the focus state the style draws no focus frame over the row.
    o.state &= ~QStyle::State_HasFocus;
    const RowColors colors = rowColors(o, index);
    painter->fillRect(o.rect, colors.background);
    o.palette.setColor(QPalette::Text, colors.text);
    // The highlight roles get the same colours as the plain ones, so a style that paints selected
    // rows from the palette does not undo the fill above.
    o.palette.setColor(QPalette::HighlightedText, colors.text);
    o.palette.setColor(QPalette::Highlight, colors.background);
    SXStyledItemDelegate::paint(painter, o, index);
    QRect box;
    const QPixmap arrow = arrowFor(o, index, &box);
    // Recorded before the null check, so a row without an arrow has its box stored as well.
    if (mView) mView->setDisclosureRect(index, box);
    if (arrow.isNull()) return;
    // Logical size, as the painter's coordinates are logical too. In a box 16 wide from x 24, the
    // centre is 31; a 12-wide arrow starts at 31 - 6 + 1 = 26 and ends at 37, leaving 2 pixels on
    // both sides.
    const QSize s = arrow.size() / arrow.devicePixelRatio();
    // Halves to the nearest integer, an exact half up.
    const QPoint at(box.center().x() - (s.width() + 1) / 2 + 1, box.center().y() - (s.height() + 1) / 2 + 1);
    painter->drawPixmap(at, arrow);
}

#include "moc_bralbumsviewdelegate.cpp"
