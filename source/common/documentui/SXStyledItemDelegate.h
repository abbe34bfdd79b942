#pragma once
// The item delegate of the browse module's trees and lists: items are drawn
// as the style draws them, with room on the right for a small badge icon
// (sync or publish state, say) and an optional colour-label dot. Selected
// rows get the accent-coloured badge, a hovered badge its hover form; a left
// press on the badge is reported and the badge has a tool tip of its own.
//
// The item data roles it reads are below; the layout is computed afresh for
// every paint, click and tool-tip request, the coloured badge pixmaps once,
// when icons are added.

#include <QMap>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QTreeView;

class SXStyledItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role : int {
        kBadgeIconRole = 7225,      // int: badge icon id; 0 or less: none
        kBadgeToolTipRole = 7226,   // string
        kBadgeHasHoverRole = 7227,  // bool
        kBadgeHoverIconRole = 7228, // int
        kColorLabelRole = 7229,     // string: colour-label name; empty: none
    };
    // The ids of accent-coloured forms are the ids plus this.
    static constexpr int32_t kAccentIdOffset = 100;

    // An icon table entry; the table ends with an entry whose path is null.
    struct IconEntry {
        const char* path;
        int32_t id;
    };

    explicit SXStyledItemDelegate(QObject* parent = nullptr);

    // Loads each icon and keeps it in the theme's text colour under its id
    // and in the accent colour under id + 100 (an id already held is
    // replaced). Icons that cannot be loaded are skipped.
    void addIcons(const IconEntry* table);
    void setIcon(int32_t id, const QPixmap& pixmap);
    int iconCount() const { return mIcons.size(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The colour of a colour-label name (the label names of the catalog and
    // plain colour names); invalid for an unknown name.
    static QColor colorForLabel(const QString& name);

signals:
    void badgeItemClicked(const QModelIndex& index, const QPoint& position);

public slots:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

public:
    struct Layout {
        int32_t badgeId = 0;
        bool hasHover = false;
        bool inHover = false;
        int32_t hoverId = 0;
        QString text;
        QString colorLabel;
        QStyleOptionViewItem option;
        QPixmap badge;
        QPixmap hover;
        QRect badgeRect;
        QRect dotRect;
        bool custom() const { return badgeId > 0 || hasHover || !colorLabel.isEmpty(); }
    };
    // The layout of an item as paint, clicks and tool tips see it.
    Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    QMap<int32_t, QPixmap> mIcons;
};

// The folders pane tree's style: the drop indicator spans the whole row for
// the rows of one node kind, and row panels are not drawn.
class SXOverrideDropFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The node kind (low four bits of the rows' user-role value) whose drop
    // indicator spans the row.
    static constexpr int kFullWidthNodeType = 4;

    explicit SXOverrideDropFrameStyle(QTreeView* view);
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    QTreeView* mView = nullptr;
};
