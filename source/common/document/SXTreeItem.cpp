/*
 * Builds a row's label, adding a translated suffix for smart items.
 */
#include "SXTreeItem.h"

#include <QCoreApplication>

QString SXTreeItem::displayText() const {
    if (!isSmart()) return name();
    return name() + QCoreApplication::translate("SXTreeItem", " - Smart Layer");
}
