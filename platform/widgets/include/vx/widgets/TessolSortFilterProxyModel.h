#pragma once
// The widget library's sorting proxy: rows ordered by their display texts
// as a person reads them (VXWidgetsCompareStrings: case and accents do not
// count, digit runs compare as numbers), so every sorted list and tree of
// the frame orders names the same way.

#include <QSortFilterProxyModel>

class QAbstractItemView;

class TessolSortFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TessolSortFilterProxyModel(QObject* parent = nullptr);

    // Puts a new sorting proxy (a child of the view) between the view and
    // the model it shows, sorted on column 0 in ascending order, and
    // answers it; null when the view shows no model. The view's selection
    // model is replaced, as with any new model: connect to it afterwards.
    static TessolSortFilterProxyModel* setModelAndSort(QAbstractItemView* view);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
