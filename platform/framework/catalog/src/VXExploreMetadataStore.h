#pragma once
// How the catalog stores the descriptive metadata fields: one JSON object in
// the metadata table's "details" column, a key per non-empty field.

#include <QByteArray>

#include <string_view>

#include "vx/framework/VXExploreItem.h"

QByteArray VXExploreMetadataDetailsToJson(const VXExploreMetadataProperties& properties);
// Fills the descriptive fields from a stored record (all of them: a field
// the record lacks is emptied).
void VXExploreMetadataDetailsFromJson(const QByteArray& json, VXExploreMetadataProperties* properties);
// The same from the column's bytes as SQLite holds them.
void VXExploreMetadataDetailsFromJson(std::string_view json, VXExploreMetadataProperties* properties);
// Merges one more record into a merged one (VXExploreMetadataMerge, one
// step).
void VXExploreMetadataMergeInto(VXExploreMetadataProperties* merged,
                                const VXExploreMetadataProperties& record);
