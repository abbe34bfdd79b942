#pragma once
// A compact picker of extras shown as icons: top-level rows are category
// headers spanning the row, their child rows carry up to four asset icons.
// The view measures its first categories while the model is installed, so
// a pop-up holding it takes a sensible height (never more than half the
// active main window).
//
// Item data the view reads: display (0) the text, decoration (1) the icon,
// font (6), and user + 1 (257) the asset's data; on a header row user + 1
// holds a bool that marks a user category.

#include <QIcon>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVariant>

#include "vx/widgets/TessolTreeView.h"

class VXAssetTreeView : public TessolTreeView {
    Q_OBJECT
public:
    // Header rows whose height counts towards the size hints.
    static constexpr int kMaxMeasuredHeaders = 4;
    // The icon area's width beside the vertical scroll bar.
    static constexpr int kContentWidth = 256;

    explicit VXAssetTreeView(QWidget* parent = nullptr);

    // Installs the model, expands every item and measures it.
    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Makes the first entry of the root current.
    void selectFirst();

    int measuredHeaderCount() const { return mHeaderCount; }
    int measuredHeight() const { return mMeasuredHeight; }

signals:
    // An asset row became current: its category's name and user mark (an
    // empty name and false at the top level), the asset's text, icon and
    // data. Header rows, having no icon, send nothing.
    void currentAssetChanged(QString inCategoryName, bool inUserCategory, QString inAssetName,
                             const QIcon& inAssetIcon, QVariant inAssetData);

protected slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private slots:
    void measureExpandedItem(const QModelIndex& index);

private:
    void expandBelow(const QModelIndex& parent);
    QSize hintedSize() const;

    int mHeaderCount = 0;
    int mMeasuredHeight = 0;
};

// Paints a hovered or selected icon row on the pop-up colour with an accent
// frame; everything else as the base delegate does.
class VXAssetTreeViewItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Four icon columns ("Icon0" to "Icon3"); rows size to their icon, header
// rows to their text at the icon width.
class VXAssetTreeViewModel : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;
    explicit VXAssetTreeViewModel(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
