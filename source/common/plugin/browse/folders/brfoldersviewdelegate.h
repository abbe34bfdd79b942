#pragma once
// The folders tree's item delegate: section headers painted by hand (a
// background reaching the view's left edge, a rule above every header but
// the first), rows coloured by selection, hover and the synchronised
// marker (the folder chosen under another source), the shared styled
// delegate for text, icon, badge and colour dot, and an open/closed
// indicator left of each row that can be expanded.

#include <QIcon>
#include <QPixmap>

#include "SXStyledItemDelegate.h"

class QTreeView;

// Whether a row shows the folder that is current under another source row.
class IBRFoldersSynchedMultiSelect {
public:
    virtual ~IBRFoldersSynchedMultiSelect() = default;
    virtual bool isSelected(const QModelIndex& index) = 0;
};

class BRFoldersViewDelegate : public SXStyledItemDelegate {
    Q_OBJECT
public:
    // The badge images the pane installs (addIcons): the model's badge role
    // picks one per row.
    static const IconEntry kBadgeIcons[];

    // flags: unused.
    BRFoldersViewDelegate(QTreeView* view, IBRFoldersSynchedMultiSelect* synched, int flags = 0);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The colours a row is painted with (tests read them).
    struct RowColors {
        QColor background;
        QColor text;
        bool indicatorSelected = false;
    };
    RowColors rowColors(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The indicator's rectangle and pixmap for a row; a null pixmap when the
    // row shows none.
    QPixmap indicatorFor(const QStyleOptionViewItem& option, const QModelIndex& index, QRect* box) const;

public slots:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QPixmap mCatalogingBadge;
    QTreeView* mView = nullptr;
    IBRFoldersSynchedMultiSelect* mSynched = nullptr;
    QIcon mDisclosure;
};
