#pragma once
// Context a module hands along with the photos it opens in another module
// (values keyed by name). Reference counted; whoever receives one and keeps
// it retains it.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "vx/core/CBaseCore.h"

class KMFDocContextMap : public CBaseCore {
public:
    QVariant value(const QString& key) const { return mValues.value(key); }
    void setValue(const QString& key, const QVariant& value) { mValues.insert(key, value); }
    QVariantMap values() const { return mValues; }
    bool isEmpty() const { return mValues.isEmpty(); }

protected:
    ~KMFDocContextMap() override = default;

private:
    QVariantMap mValues;
};
