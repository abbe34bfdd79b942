/*
 * Filters preset nodes by kind, then by class ID: only groups and bundles can be refused, apart
 * from null.
 */
#include "GXStackSettings.h"

#include "vx/framework/PCModel.h"

GXStackSettings::GXStackSettings(const QStringList& groupIDs)
    : mIncludeResizeGroup(groupIDs.contains(QString::fromLatin1(PCModel::kGroupResize), Qt::CaseSensitive)) {}

bool GXStackSettings::shouldCreateInfo(VXCoreStackNode* node) {
    if (!node) return false;
    // With the flag off, the resize group alone is dropped among groups.
    if (node->nodeKind() == kVXCoreStackNodeGroup)
        return node->classID() != QLatin1String(PCModel::kGroupResize) || mIncludeResizeGroup;
    if (node->nodeKind() == kVXCoreStackNodeBundle)
        return node->classID() != QLatin1String(PCModel::kBundleCrop);
    return true;
}
