/*
 * Draws view items with a badge and a label dot near the right edge, and handles presses and tool
 * tips on the badge. Painting, clicks and tool tips all go through layout, so the drawn badge and
 * the area that reacts to the mouse come from one calculation. layout takes its pixmaps from the
 * map that addIcons and setIcon fill; an id not held there gives a null pixmap. A separate proxy
 * style changes a tree's drop indicator and row panels.
 */
#include "SXStyledItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

SXStyledItemDelegate::SXStyledItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SXStyledItemDelegate::addIcons(const IconEntry* table) {
    for (const IconEntry* entry = table; entry && entry->path; ++entry) {
        const QImage image = VXWidgetsLoadImage(QString::fromUtf8(entry->path));
        if (image.isNull()) continue; // a missing icon draws no badge
        mIcons.insert(entry->id, VXWidgetsTintedPixmap(image, VXThemeColors::text()));
        // Id 7 fills 7 and 107, so ids in use must not lie exactly 100 apart or one icon replaces
        // the other's form.
        mIcons.insert(entry->id + kAccentIdOffset, VXWidgetsTintedPixmap(image, VXThemeColors::accent()));
    }
}

// Stores this one form only; a selected row looks under id + 100, which needs a call of its own.
void SXStyledItemDelegate::setIcon(int32_t id, const QPixmap& pixmap) {
    mIcons.insert(id, pixmap);
}

QColor SXStyledItemDelegate::colorForLabel(const QString& name) {
    static const QMap<QString, QColor> labels = {
        {QStringLiteral("red"), QColor(0xe5, 0x39, 0x35)},
        {QStringLiteral("orange"), QColor(0xfb, 0x8c, 0x00)},
        {QStringLiteral("yellow"), QColor(0xfd, 0xd8, 0x35)},
        {QStringLiteral("green"), QColor(0x43, 0xa0, 0x47)},
        {QStringLiteral("blue"), QColor(0x1e, 0x88, 0xe5)},
        {QStringLiteral("purple"), QColor(0x8e, 0x24, 0xaa)},
    };
    const QColor known = labels.value(name.trimmed().toLower());
    if (known.isValid()) return known;
    // Names outside the table go to Qt as given, neither trimmed nor lowercased, so "#ff8800"
    // works too.
    return QColor::isValidColor(name) ? QColor(name) : QColor();
}

SXStyledItemDelegate::Layout SXStyledItemDelegate::layout(const QStyleOptionViewItem& option,
                                                          const QModelIndex& index) const {
    Layout l;
    l.option = option;
    initStyleOption(&l.option, index);
    auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    auto* list = qobject_cast<const QListWidget*>(option.widget);
    auto role = [&](int r) -> QVariant {
        if (list) {
            QListWidgetItem* item = list->item(index.row());
            return item ? item->data(r) : QVariant();
        }
        return index.data(r);
    };
    l.badgeId = role(kBadgeIconRole).toInt();
    l.hasHover = role(kBadgeHasHoverRole).toBool();
    l.text =
        list && list->item(index.row()) ? list->item(index.row())->text() : role(Qt::DisplayRole).toString();
    l.colorLabel = role(kColorLabelRole).toString();
    if (l.hasHover && view) {
        const QModelIndex under = view->indexAt(view->viewport()->mapFromGlobal(QCursor::pos()));
        // Off any item the row under the cursor is -1, which matches no valid index.
        l.inHover = list ? under.row() == index.row() : under == index;
        if (l.inHover) l.hoverId = role(kBadgeHoverIconRole).toInt();
    }
    int32_t a = l.badgeId, b = l.hoverId;
    // With more than one pixmap held, a selected row's badge 3 is looked up as 103; badgeId itself
    // stays 3 for the later tests.
    if ((l.option.state & QStyle::State_Selected) && mIcons.size() > 1) {
        a += kAccentIdOffset;
        b += kAccentIdOffset;
    }
    l.badge = mIcons.value(a);
    l.hover = mIcons.value(b);

    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &l.option, widget);
    // Pixmap sizes are in device pixels, the item's rectangle in logical ones: 32 pixels at ratio
    // 2 take 16. The ratio is cut to a whole number, at least 1.
    const int ratio = std::max(1, int(VXWidgetsGetDevicePixelRatio(widget)));
    const int iconW = l.badge.width() / ratio, iconH = l.badge.height() / ratio;
    const QRect item = l.option.rect;
    int extra = 0;
    if (!l.colorLabel.isEmpty()) {
        l.dotRect = QRect(item.right() - 15, item.top() + (item.height() - 7) / 2, 7, 7);
        extra = 18;
    }
    // The text gives up room for the badge and the dot. With a 16-wide badge, a dot and a right
    // edge at 199, the text loses 24 + 18 = 42, the badge starts at int(199 - 38.8) = 160 and the
    // dot at 184, so the two do not overlap.
    l.option.text = l.option.fontMetrics.elidedText(l.text, Qt::ElideRight,
                                                    textRect.width() - (int(iconW * 1.5) + extra));
    l.badgeRect = QRect(int(item.right() - (iconW * 1.3 + extra)), item.top() + item.height() / 2 - iconH / 2,
                        iconW, iconH);
    return l;
}

void SXStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!qobject_cast<const QAbstractItemView*>(option.widget)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const Layout l = layout(option, index);
    if (!l.custom()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    // Draws from the layout's copy of the option, which holds the shortened text; the dot and
    // badge then go on top.
    style->drawControl(QStyle::CE_ItemViewItem, &l.option, painter, widget);
    if (!l.colorLabel.isEmpty()) {
        const QColor c = colorForLabel(l.colorLabel);
        if (c.isValid()) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            // Rebuilding the colour from red, green and blue alone drops any alpha, so the dot is
            // opaque.
            painter->setBrush(QColor(QStringLiteral("#%1%2%3")
                                         .arg(c.red(), 2, 16, QLatin1Char('0'))
                                         .arg(c.green(), 2, 16, QLatin1Char('0'))
                                         .arg(c.blue(), 2, 16, QLatin1Char('0'))));
            painter->drawEllipse(l.dotRect);
            painter->restore();
        }
    }
    // The hover form is drawn into the rectangle sized from the normal badge, so it is scaled if
    // its size differs.
    const QPixmap& shown = l.inHover ? l.hover : l.badge;
    if (!shown.isNull()) painter->drawPixmap(l.badgeRect, shown);
    painter->restore();
}

bool SXStyledItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            const Layout l = layout(option, index);
            if ((l.badgeId > 0 || l.hasHover) && l.badgeRect.contains(mouse->pos())) {
                emit badgeItemClicked(index, mouse->pos());
                // Reports the press as handled; the base delegate does not see it.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SXStyledItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const Layout l = layout(option, index);
    QString text;
    if ((l.badgeId > 0 || l.hasHover) && l.badgeRect.contains(event->pos()))
        text = index.data(kBadgeToolTipRole).toString();
    // An empty badge tip falls back to the item's own tip; if that is empty too, a tip still
    // showing from another item is hidden.
    if (text.isEmpty()) text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, view, view ? view->visualRect(index) : QRect());
    return true;
}

// Passes the style's name, not its pointer: QProxyStyle takes ownership of a style given by
// pointer, and the view's current one may be shared.
SXOverrideDropFrameStyle::SXOverrideDropFrameStyle(QTreeView* view)
    : QProxyStyle(view ? view->style()->objectName() : QString()), mView(view) {}

void SXOverrideDropFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                             QPainter* painter, const QWidget* widget) const {
    if (element == QStyle::PE_PanelItemViewRow) return;
    if (element == QStyle::PE_IndicatorItemViewItemDrop && mView && option) {
        const QModelIndex row = mView->indexAt(option->rect.topLeft());
        // Only the low four bits count: 0x24 matches, 0x25 does not.
        if (row.isValid() && (row.data(Qt::UserRole).toInt() & 0xF) == kFullWidthNodeType) {
            QStyleOption wide(*option);
            // The option is const, so a copy is widened; its right edge stays where it was.
            wide.rect.setLeft(0);
            QProxyStyle::drawPrimitive(element, &wide, painter, widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

#include "moc_SXStyledItemDelegate.cpp"
