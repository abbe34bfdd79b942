/*
 * Paints the rows of the folders tree and answers their tooltips. A section header is drawn
 * entirely by hand; for any other valid row the colours are worked out first, written into a copy
 * of the style option, and the shared delegate then draws the content with them. The expand
 * indicator comes last, on top, in the space left of the row. Its images are loaded and tinted
 * once, at construction, and each paint only picks among them. The tree view is asked for
 * expansion, visibility and pixel ratio, so row state is not kept here.
 */
#include "brfoldersviewdelegate.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

// The second value is the number a row's badge is picked by. Numbers 0 to 2 share one image, and
// the two animations hold eight frames each in order, 7 to 14 and 15 to 22. The entry with the
// null path closes the table, so new entries go before it.
const SXStyledItemDelegate::IconEntry BRFoldersViewDelegate::kBadgeIcons[] = {
    {":/VXWidgets/Browse/BrowseOrbis.png", 0},
    {":/VXWidgets/Browse/BrowseOrbis.png", 1},
    {":/VXWidgets/Browse/BrowseOrbis.png", 2},
    {":/VXWidgets/Browse/Unpublish.png", 3},
    {":/VXWidgets/Browse/BrowsePause.png", 4},
    {":/VXWidgets/Browse/BrowseMissing.png", 5},
    {":/VXWidgets/Browse/EjectDrive.png", 6},
    {":/VXWidgets/Browse/BrowseSpinner_0.png", 7},
    {":/VXWidgets/Browse/BrowseSpinner_1.png", 8},
    {":/VXWidgets/Browse/BrowseSpinner_2.png", 9},
    {":/VXWidgets/Browse/BrowseSpinner_3.png", 10},
    {":/VXWidgets/Browse/BrowseSpinner_4.png", 11},
    {":/VXWidgets/Browse/BrowseSpinner_5.png", 12},
    {":/VXWidgets/Browse/BrowseSpinner_6.png", 13},
    {":/VXWidgets/Browse/BrowseSpinner_7.png", 14},
    {":/VXWidgets/Browse/CatalogingProgress_0.png", 15},
    {":/VXWidgets/Browse/CatalogingProgress_1.png", 16},
    {":/VXWidgets/Browse/CatalogingProgress_2.png", 17},
    {":/VXWidgets/Browse/CatalogingProgress_3.png", 18},
    {":/VXWidgets/Browse/CatalogingProgress_4.png", 19},
    {":/VXWidgets/Browse/CatalogingProgress_5.png", 20},
    {":/VXWidgets/Browse/CatalogingProgress_6.png", 21},
    {":/VXWidgets/Browse/CatalogingProgress_7.png", 22},
    {nullptr, 0},
};

namespace {
// The theme's colours for the folders tree.
QColor paneBackground() {
    return VXTheme::PANE_BACKGROUND_COLOR;
}
QColor selectedBackground() {
    return VXThemeColors::headerBackground().lighter(140);
}
QColor hoverBackground() {
    return VXThemeColors::panelBackground().lighter(120);
}
QColor textColor() {
    return VXThemeColors::text();
}
QColor disabledText() {
    return VXThemeColors::dimText();
}
QColor headerText() {
    return VXThemeColors::dimText();
}
} // namespace

BRFoldersViewDelegate::BRFoldersViewDelegate(QTreeView* view, IBRFoldersSynchedMultiSelect* synched, int)
    : SXStyledItemDelegate(view), mView(view), mSynched(synched) {
    mCatalogingBadge = QPixmap::fromImage(
        VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/Browse/BrowseCatalogingInProgress.png")));
    const QImage open = VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/ToolButtons/DisclosureOpenSmall.png"));
    const QImage closed =
        VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/ToolButtons/DisclosureClosedSmall.png"));
    // One icon carries four pixmaps: the mode tells a plain row from a highlighted one, and the
    // state tells open (On) from closed (Off). indicatorFor asks with the same pairs, so both
    // places must change together.
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(open, headerText()), QIcon::Normal, QIcon::On);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(closed, headerText()), QIcon::Normal, QIcon::Off);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(open, VXTheme::SELECTED_ACCENT_IMAGE_COLOR), QIcon::Selected,
                          QIcon::On);
    mDisclosure.addPixmap(VXWidgetsTintedPixmap(closed, VXTheme::SELECTED_ACCENT_IMAGE_COLOR),
                          QIcon::Selected, QIcon::Off);
}

BRFoldersViewDelegate::RowColors BRFoldersViewDelegate::rowColors(const QStyleOptionViewItem& option,
                                                                  const QModelIndex& index) const {
    RowColors c;
    const bool selected = option.state & QStyle::State_Selected;
    // The three states exclude each other, selection before hover before the synchronised marker.
    // A marked row therefore shows the ordinary text colour while the mouse is over it, and
    // mSynched is not asked about selected or hovered rows.
    const bool hovered = !selected && (option.state & QStyle::State_MouseOver);
    const bool synched = !selected && !hovered && mSynched && mSynched->isSelected(index);
    c.background = selected ? selectedBackground() : hovered ? hoverBackground() : paneBackground();
    c.text = (selected || synched) ? VXTheme::ACCENT_COLOR : textColor();
    const uint32_t flags = index.data(BRFoldersPaneModel::kRoleNodeType).toUInt();
    // Comes after the choice above so that it wins: a row with this flag has dimmed text even when
    // selected. Its indicator still follows the selection.
    if (flags & BRFoldersPaneModel::kFlagCatalogPath) c.text = disabledText();
    c.indicatorSelected = selected || synched;
    return c;
}

// The box is written only once the row is known to have an arrow and to be accessible, so a caller
// must look at the pixmap before reading it.
QPixmap BRFoldersViewDelegate::indicatorFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                            QRect* box) const {
    auto* model = qobject_cast<const BRFoldersPaneModel*>(index.model());
    if (!model || !model->showsExpandArrow(index) || !model->isAccessible(index)) return QPixmap();
    // The box ends where the row's rectangle begins: with x at 40 and a decoration 16 wide it
    // covers 24 to 39.
    const int width = option.decorationSize.width();
    *box = QRect(option.rect.x() - width, option.rect.y(), width, option.rect.height());
    const QList<QSize> sizes = mDisclosure.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty()) return QPixmap();
    // The stored sizes are in image pixels and are brought down to the view's units: an image 18
    // wide is requested as 9 at a ratio of 2. The lower bound of 1 keeps a smaller ratio from
    // enlarging it.
    const qreal ratio = std::max<qreal>(1.0, VXWidgetsGetDevicePixelRatio(mView));
    const QSize size(int(sizes.first().width() / ratio), int(sizes.first().height() / ratio));
    const QStyleOptionViewItem& o = option;
    const bool selected = rowColors(o, index).indicatorSelected;
    const bool open = mView && mView->isExpanded(index);
    return mDisclosure.pixmap(size, selected ? QIcon::Selected : QIcon::Normal,
                              open ? QIcon::On : QIcon::Off);
}

void BRFoldersViewDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    painter->save();
    const QRect textRect = option.rect;
    QRect fill = option.rect;
    // Moves only the left edge, so the fill widens over the indentation while the right edge
    // stays.
    fill.setLeft(0);
    painter->fillRect(fill, paneBackground());
    // The top is measured in the view, so a header lying at the view's upper edge gets no rule.
    if (fill.top() > 0) {
        QPen pen(VXTheme::ACCENT_COLOR, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(pen);
        painter->drawLine(fill.topLeft(), fill.topRight());
    }
    painter->setFont(TessolFont::mainFont());
    painter->setPen(headerText());
    // Starts the title one decoration width further left, where other rows have their indicator.
    painter->drawText(textRect.adjusted(-option.decorationSize.width(), 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void BRFoldersViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!index.isValid() || !index.model()) {
        // Goes straight to Qt's delegate, past the shared one, because there is no model data to
        // colour the row by.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const int type =
        BRFoldersPaneModelNode::typeFromFlags(index.data(BRFoldersPaneModel::kRoleNodeType).toUInt());
    if (type == BRFoldersPaneModelNode::kTypeHeader) {
        paintHeader(painter, o, index);
        return;
    }
    const RowColors colors = rowColors(o, index);
    // Without the focus state the style draws no focus rectangle around the current row.
    o.state &= ~QStyle::State_HasFocus;
    painter->fillRect(o.rect, colors.background);
    // Plain and highlighted roles receive the same colours, so a style that switches roles for a
    // selected row still paints what rowColors chose.
    o.palette.setColor(QPalette::Text, colors.text);
    o.palette.setColor(QPalette::HighlightedText, colors.text);
    o.palette.setColor(QPalette::Highlight, colors.background);
    SXStyledItemDelegate::paint(painter, o, index);
    QRect box;
    const QPixmap indicator = indicatorFor(o, index, &box);
    if (!indicator.isNull()) {
        const QSize s = indicator.size() / indicator.devicePixelRatio();
        // Centres the pixmap with whole numbers. In a box from 24 to 39 the centre is 31; a width
        // of 10 gives 31 - 5 + 1 = 27, covering 27 to 36 with 3 free on each side. A width of 9
        // also starts at 27 and leaves the odd pixel on the right.
        const QPoint at(box.center().x() - (s.width() + 1) / 2 + 1,
                        box.center().y() - (s.height() + 1) / 2 + 1);
        painter->drawPixmap(at, indicator);
    }
}

QSize BRFoldersViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // An invalid size while the view is hidden spares measuring each row's text. helpEvent
    // compares against this hint, which has meaning only for a visible view.
    if (!mView || !mView->isVisible()) return QSize(-1, -1);
    return QStyledItemDelegate::sizeHint(option, index);
}

// Returning true ends the handling here; the other exits leave the tooltip to the shared delegate.
bool BRFoldersViewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return SXStyledItemDelegate::helpEvent(event, view, option, index);
    const QRect visual = view->visualRect(index);
    const QSize hint = sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString tip = index.data(Qt::ToolTipRole).toString();
    const uint32_t flags = index.data(BRFoldersPaneModel::kRoleNodeType).toUInt();
    const int type = BRFoldersPaneModelNode::typeFromFlags(flags);
    // Either source is enough: the flag in the node type or the row's own cataloging role.
    const bool cataloging = (flags & BRFoldersPaneModel::kFlagCatalogingBelow) ||
                            index.data(BRFoldersPaneModel::kRoleCataloging).toBool();
    BRFP_TRACE(1, QStringLiteral("%1-%2 %3").arg(hint.width()).arg(visual.width()).arg(text));
    if (type == 3 || type == 8) {
        const qreal ratio = std::max<qreal>(1.0, VXWidgetsGetDevicePixelRatio(view));
        const QSize s(int(mCatalogingBadge.width() / ratio), int(mCatalogingBadge.height() / ratio));
        // The badge's area is the row's right end, 2 below its top: for a row at x 40 that is 200
        // wide, a badge 12 wide covers 228 to 239. Over it the tip appears even when the row's
        // text fits, provided cataloging is under way.
        const QRect area(option.rect.x() + option.rect.width() - s.width(), option.rect.y() + 2, s.width(),
                         s.height());
        if (area.contains(event->pos()) && cataloging) {
            QToolTip::showText(event->globalPos(), tip, view, visual);
            return true;
        }
    }
    // For types other than 3 and 7 a tip is offered only when the row is cut off: 180 visible
    // against a hint of 150 hides it, against 220 passes it on. Type 8 reaches this test too when
    // the mouse is off its badge.
    if (type != 3 && type != 7 && (visual.width() >= hint.width() || tip.isEmpty())) {
        QToolTip::hideText();
        return true;
    }
    return SXStyledItemDelegate::helpEvent(event, view, option, index);
}

#include "moc_brfoldersviewdelegate.cpp"
