// The catalog's schema. Each migration brings the database from the version
// before it to its own number (the file's user_version). Never change a
// migration once released: add the next one. Upgrades run all pending
// migrations in one transaction.

#include "VXExploreSchema.h"

namespace {

// 1: items (photos, videos, folders) and the catalog's own values.
const char* const kV1 = R"SQL(
CREATE TABLE catalog_info (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE items (
    id            INTEGER PRIMARY KEY,
    guid          TEXT NOT NULL UNIQUE,
    type          INTEGER NOT NULL,
    name          TEXT NOT NULL DEFAULT '',
    path          TEXT,
    parent_guid   TEXT,
    deleted       INTEGER NOT NULL DEFAULT 0,
    date_created  TEXT,
    date_modified TEXT,
    file_modified TEXT
);
CREATE UNIQUE INDEX items_path ON items(path) WHERE path IS NOT NULL;
CREATE INDEX items_parent ON items(parent_guid);
)SQL";

// 2: versions (a source photo per version) and albums (members in order,
// nesting through parent_guid, a query for smart albums).
const char* const kV2 = R"SQL(
ALTER TABLE items ADD COLUMN original_guid TEXT;
ALTER TABLE items ADD COLUMN album_query TEXT;
CREATE INDEX items_original ON items(original_guid);
CREATE INDEX items_type_name ON items(type, name);
CREATE TABLE album_items (
    album_guid TEXT NOT NULL,
    item_guid  TEXT NOT NULL,
    position   INTEGER NOT NULL,
    PRIMARY KEY (album_guid, item_guid)
);
CREATE INDEX album_items_item ON album_items(item_guid);
)SQL";

// 3: metadata properties, the edit-settings mask, blurhash, cloud-sync mark
// and the metadata files already read.
const char* const kV3 = R"SQL(
ALTER TABLE items ADD COLUMN nde_settings INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN blurhash TEXT;
ALTER TABLE items ADD COLUMN nimbrel INTEGER NOT NULL DEFAULT 0;
CREATE TABLE metadata (
    item_guid          TEXT PRIMARY KEY,
    orientation        INTEGER NOT NULL DEFAULT 0,
    camera_orientation INTEGER NOT NULL DEFAULT 0,
    make               TEXT,
    model              TEXT,
    lens_make          TEXT,
    lens_model         TEXT,
    width              INTEGER NOT NULL DEFAULT 0,
    height             INTEGER NOT NULL DEFAULT 0,
    color_profile      TEXT,
    color_profile_enum INTEGER NOT NULL DEFAULT 0,
    keywords           TEXT,
    capture_date       TEXT,
    changed_date       TEXT
);
CREATE TABLE metafiles (
    path     TEXT PRIMARY KEY,
    modified TEXT NOT NULL
);
)SQL";

// 4: the descriptive metadata fields (exposure, people, place, IPTC texts,
// rating, label, like flag) as one JSON object per photo; rows written
// before it read as "no details" until their file is read again.
const char* const kV4 = R"SQL(
ALTER TABLE metadata ADD COLUMN details TEXT;
)SQL";

} // namespace

const std::vector<VXSQLiteMigration>& VXExploreSchemaMigrations() {
    static const std::vector<VXSQLiteMigration> migrations = {{1, kV1}, {2, kV2}, {3, kV3}, {4, kV4}};
    return migrations;
}
