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
// The record a file read stores when the catalog's record may have changed
// while the file was read: `base` is the record as it stood when the read
// began, `read` what the file gave, `now` the record as it stands at the
// write. A field the catalog changed since `base` (a rating, a turn, a
// title set meanwhile) keeps its new value; every other field takes the
// file's. Keywords are merged as sets: the file's additions and removals
// since `base` are applied to the catalog's lists. With `now` equal to
// `base` the answer is `read`.
VXExploreMetadataProperties VXExploreMetadataMergeFileRead(const VXExploreMetadataProperties& base,
                                                           const VXExploreMetadataProperties& read,
                                                           const VXExploreMetadataProperties& now);
