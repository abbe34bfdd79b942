/*
 * Reads the datastore location held as a path or as non-empty text; anything else gives a default
 * path.
 */
#include "vx/framework/VXExploreParams.h"

VXQtPath VXExploreParams::datastoreLocation() const {
    const QVariant v = value(kDatastoreLocation);
    if (v.canConvert<VXQtPath>() && v.userType() == qMetaTypeId<VXQtPath>()) return v.value<VXQtPath>();
    if (v.userType() == QMetaType::QString && !v.toString().isEmpty()) return VXQtPath(v.toString(), true);
    return VXQtPath();
}
