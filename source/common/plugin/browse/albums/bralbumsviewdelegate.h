#pragma once
// The albums tree's item delegate: the row's background from the browse
// theme (selected, hovered, plain), icon, text and publish badge through the
// shared styled delegate, and an open/closed arrow left of each album that
// has sub-albums. Each arrow's place is recorded in the view, whose drags
// open an album resting on it.

#include <QIcon>

#include "SXStyledItemDelegate.h"

class BRAlbumsPaneTreeView;

class BRAlbumsViewDelegate : public SXStyledItemDelegate {
    Q_OBJECT
public:
    // The publish badges the pane installs: the rows' badge role picks one.
    static const IconEntry kBadgeIcons[];

    // flags: unused.
    explicit BRAlbumsViewDelegate(BRAlbumsPaneTreeView* view, int flags = 0);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    struct RowColors {
        QColor background;
        QColor text;
    };
    RowColors rowColors(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The arrow's square left of the row and its pixmap; a null pixmap for
    // a row without sub-albums.
    QPixmap arrowFor(const QStyleOptionViewItem& option, const QModelIndex& index, QRect* box) const;

private:
    BRAlbumsPaneTreeView* mView = nullptr;
    QIcon mDisclosure;
};
