#pragma once
// Context a module hands along with the photos it opens in another module
// (values keyed by name), and the document context of each photo (by its
// key text; the map holds one reference to each). Reference counted;
// whoever receives one and keeps it retains it.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QMap>

#include "vx/core/CBaseCore.h"

class KMFDocContext;

class KMFDocContextMap : public CBaseCore {
public:
    KMFDocContextMap() = default;
    QVariant value(const QString& key) const { return mValues.value(key); }
    void setValue(const QString& key, const QVariant& value) { mValues.insert(key, value); }
    QVariantMap values() const { return mValues; }
    bool isEmpty() const { return mValues.isEmpty() && mContexts.isEmpty(); }

    // Holds the context for the key (a reference), in place of the one it
    // held; null removes the key's context.
    void setContext(const QString& key, KMFDocContext* context);
    // Borrowed; null when the key has none.
    KMFDocContext* context(const QString& key) const { return mContexts.value(key); }
    QStringList contextKeys() const { return mContexts.keys(); }

protected:
    ~KMFDocContextMap() override;

private:
    QVariantMap mValues;
    QMap<QString, KMFDocContext*> mContexts;
};
