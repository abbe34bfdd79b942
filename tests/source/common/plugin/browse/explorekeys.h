#pragma once
// Explore keys for the browse tests: how a failure prints them, and short
// names for lists of them.
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

#include "vx/framework/VXExploreKey.h"

// Keys print as their text in failures.
inline void PrintTo(const VXExploreKey& key, std::ostream* os) {
    *os << key.show().toStdString();
}

namespace scalora_test {

// "p3" is a photo key, "f3" a folder key (the model calls folders
// containers by their item type).
inline VXExploreKey k(const QString& name) {
    return VXExploreKey(name, 0, name.startsWith('f') ? 1 : 2);
}
// The keys of a space-separated list of names.
inline QList<VXExploreKey> ks(const QString& names) {
    QList<VXExploreKey> out;
    for (const QString& n : names.split(' ', Qt::SkipEmptyParts))
        out << k(n);
    return out;
}
// The keys' values, space-separated.
inline QString names(const QList<VXExploreKey>& keys) {
    QStringList out;
    for (const VXExploreKey& key : keys)
        out << key.value();
    return out.join(' ');
}

} // namespace scalora_test
