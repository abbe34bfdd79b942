#pragma once
// Building the catalog's change records from what a write did. Called by the
// service inside its transaction (the database reads) or after it (the
// record itself); nothing here delivers.

#include <QString>
#include <QStringList>

#include "vx/framework/VXExploreServiceChange.h"

class VXSQLiteDatabase;
struct VXExploreMetadataProperties;

// A record of a type for a key, with the key's text and type filled in.
VXExploreServiceChange VXExploreMakeChange(int32_t type, const VXExploreKey& key, uint32_t flags,
                                           const QString& context);
// The key of the folder or album holding an item; empty when it has none.
VXExploreKey VXExploreParentKey(VXSQLiteDatabase& db, const QString& guid);

// What an update of an item's metadata changes beyond the plain fields, read
// before the new values are written: whether the orientation differs from
// the stored one and the keywords (paths and plain keywords) that the
// master keyword list does not hold yet.
struct VXExploreMetadataDelta {
    bool orientationChanged = false;
    QStringList newKeywords;
};
VXExploreMetadataDelta VXExploreMetadataDeltaOf(VXSQLiteDatabase& db, const QString& guid,
                                                const VXExploreMetadataProperties& next);
