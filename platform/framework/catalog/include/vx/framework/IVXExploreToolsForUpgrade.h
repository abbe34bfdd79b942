#pragma once
// What the catalog's conversion may ask of the application while it brings
// an older database to the current schema: whether an item's edit settings
// still wait for their own conversion, and when a photo's settings last
// changed. The application implements it over its settings service.
//
// Called on the conversion's thread, under the catalog's lock: an answer
// must not call the catalog back.

#include <QDateTime>
#include <QString>

#include "vx/core/CBaseCore.h"

class VXExploreBaseItem;

class IVXExploreToolsForUpgrade : public CBaseCore {
public:
    virtual bool needsUpgrade(VXExploreBaseItem* item) const = 0;
    // Invalid when the photo has no settings.
    virtual QDateTime settingsModified(const QString& guid) const = 0;

protected:
    ~IVXExploreToolsForUpgrade() override = default;
};
