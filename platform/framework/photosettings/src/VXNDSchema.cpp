// The settings service's schema. Each migration brings the database from
// the version before it to its own number (user_version); released
// migrations never change, new ones are appended.

#include "VXNDSchema.h"

namespace {

// 1: photo settings per settings key, presets, the service's own values.
const char* const kV1 = R"SQL(
CREATE TABLE service_info (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE photo_settings (
    guid     TEXT NOT NULL,
    key      TEXT NOT NULL,
    archive  BLOB NOT NULL,
    modified TEXT NOT NULL,
    PRIMARY KEY (guid, key)
);
CREATE TABLE presets (
    id       TEXT PRIMARY KEY,
    name     TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT '',
    archive  BLOB NOT NULL,
    factory  INTEGER NOT NULL DEFAULT 0,
    modified TEXT NOT NULL
);
)SQL";

// 2: the settings sidecars written, so they can be found and removed again.
const char* const kV2 = R"SQL(
CREATE TABLE sidecars (
    guid TEXT PRIMARY KEY,
    path TEXT NOT NULL
);
)SQL";

// 3: the preset store of styles: each preset's usage, visibility and
// plug-ins, the categories (found by usage, type and plug-in) and which
// presets belong to which category. Plug-in lists are newline-separated.
const char* const kV3 = R"SQL(
ALTER TABLE presets ADD COLUMN usage INTEGER NOT NULL DEFAULT 0;
ALTER TABLE presets ADD COLUMN visible INTEGER NOT NULL DEFAULT 1;
ALTER TABLE presets ADD COLUMN plugins TEXT NOT NULL DEFAULT '';
CREATE TABLE preset_categories (
    id             TEXT PRIMARY KEY,
    usage          INTEGER NOT NULL,
    name           TEXT NOT NULL,
    type           TEXT NOT NULL,
    visible        INTEGER NOT NULL DEFAULT 1,
    plugins        TEXT NOT NULL DEFAULT '',
    default_preset TEXT NOT NULL DEFAULT '',
    modified       TEXT NOT NULL
);
CREATE TABLE preset_category_members (
    preset_id   TEXT NOT NULL,
    category_id TEXT NOT NULL,
    PRIMARY KEY (preset_id, category_id)
);
)SQL";

// 4: nested categories: each category's parent (empty at the top level)
// and the user's hidden mark; indexes for walking the tree and listing a
// category's members.
const char* const kV4 = R"SQL(
ALTER TABLE preset_categories ADD COLUMN parent TEXT NOT NULL DEFAULT '';
ALTER TABLE preset_categories ADD COLUMN user_hidden INTEGER NOT NULL DEFAULT 0;
CREATE INDEX preset_categories_by_parent ON preset_categories(parent, name);
CREATE INDEX preset_category_members_by_category ON preset_category_members(category_id);
)SQL";

} // namespace

const std::vector<VXSQLiteMigration>& VXNDSchemaMigrations() {
    static const std::vector<VXSQLiteMigration> migrations = {{1, kV1}, {2, kV2}, {3, kV3}, {4, kV4}};
    return migrations;
}
