#pragma once
// How the catalog stores the descriptive metadata fields: one JSON object in
// the metadata table's "details" column, a key per non-empty field.

#include <QByteArray>

#include "vx/framework/VXExploreItem.h"

QByteArray VXExploreMetadataDetailsToJson(const VXExploreMetadataProperties& properties);
// Fills the descriptive fields from a stored record (all of them: a field
// the record lacks is emptied).
void VXExploreMetadataDetailsFromJson(const QByteArray& json, VXExploreMetadataProperties* properties);
