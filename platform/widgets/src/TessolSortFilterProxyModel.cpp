/*
 * Sorts a view's rows by their first column, comparing strings with VXWidgetsCompareStrings and
 * leaving other types to Qt. setModelAndSort slips the proxy between a view and the model it
 * already has.
 */
#include "vx/widgets/TessolSortFilterProxyModel.h"

#include <QAbstractItemView>

#include "vx/widgets/TessolMenus.h"

TessolSortFilterProxyModel::TessolSortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
}

TessolSortFilterProxyModel* TessolSortFilterProxyModel::setModelAndSort(QAbstractItemView* view) {
    if (!view || !view->model()) return nullptr;
    // The view owns the proxy. From setModel on, the view's indexes belong to the proxy and need
    // mapToSource before use with the source model.
    auto* proxy = new TessolSortFilterProxyModel(view);
    proxy->setSourceModel(view->model());
    proxy->sort(0, Qt::AscendingOrder);
    view->setModel(proxy);
    return proxy;
}

bool TessolSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant l = left.data(sortRole());
    const QVariant r = right.data(sortRole());
    // Texts the way the frame sorts names; anything else as Qt orders it.
    if (l.type() == QVariant::String && r.type() == QVariant::String)
        return VXWidgetsCompareStrings(l.toString(), r.toString()) < 0;
    return QSortFilterProxyModel::lessThan(left, right);
}

#include "vx/widgets/moc_TessolSortFilterProxyModel.cpp"
