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

// 5: searches compiled to SQL. Searched fields become columns: the file's
// size and the folder's favourite mark are stored; a name's stem and
// extension and the searched metadata fields are computed from the stored
// name and details, so nothing writes them twice. Full text lives in an
// FTS5 table keyed by the item's id, kept by triggers; its text is the
// name, the keywords, camera and lens, and every descriptive field.
const char* const kV5 = R"SQL(
ALTER TABLE items ADD COLUMN file_size INTEGER;
ALTER TABLE items ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN stem TEXT GENERATED ALWAYS AS (
    CASE WHEN instr(name, '.') = 0 THEN name
         ELSE substr(rtrim(name, replace(name, '.', '')), 1, length(rtrim(name, replace(name, '.', ''))) - 1) END
) VIRTUAL;
ALTER TABLE items ADD COLUMN ext TEXT GENERATED ALWAYS AS (
    CASE WHEN instr(name, '.') = 0 THEN ''
         ELSE lower(substr(name, length(rtrim(name, replace(name, '.', ''))) + 1)) END
) VIRTUAL;
CREATE INDEX items_parent_stem ON items(parent_guid, stem);
CREATE INDEX items_type_deleted ON items(type, deleted);

ALTER TABLE metadata ADD COLUMN rating INTEGER GENERATED ALWAYS AS (json_extract(details, '$.rating')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN label TEXT GENERATED ALWAYS AS (json_extract(details, '$.label')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN user_flag INTEGER GENERATED ALWAYS AS (json_extract(details, '$.userFlag')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN aperture TEXT GENERATED ALWAYS AS (json_extract(details, '$.aperture')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN iso TEXT GENERATED ALWAYS AS (json_extract(details, '$.iso')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN shutter_speed TEXT GENERATED ALWAYS AS (json_extract(details, '$.shutterSpeed')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN focal_length TEXT GENERATED ALWAYS AS (json_extract(details, '$.focalLength')) VIRTUAL;
ALTER TABLE metadata ADD COLUMN description TEXT GENERATED ALWAYS AS (json_extract(details, '$.description')) VIRTUAL;
CREATE INDEX metadata_rating ON metadata(rating);
CREATE INDEX metadata_label ON metadata(label);
CREATE INDEX metadata_capture ON metadata(capture_date);

CREATE VIRTUAL TABLE search_text USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');
CREATE VIEW search_text_source AS
SELECT i.id AS id, i.guid AS guid,
       i.name || ' ' || coalesce(replace(m.keywords, char(10), ' '), '') || ' ' ||
       coalesce(m.make, '') || ' ' || coalesce(m.model, '') || ' ' || coalesce(m.lens_model, '') || ' ' ||
       coalesce((SELECT group_concat(value, ' ') FROM json_each(m.details)), '') AS body
FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid;
INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source;
CREATE TRIGGER items_text_insert AFTER INSERT ON items BEGIN
    INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source WHERE guid = new.guid;
END;
CREATE TRIGGER items_text_name AFTER UPDATE OF name ON items BEGIN
    DELETE FROM search_text WHERE rowid = old.id;
    INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source WHERE guid = new.guid;
END;
CREATE TRIGGER items_text_delete AFTER DELETE ON items BEGIN
    DELETE FROM search_text WHERE rowid = old.id;
END;
CREATE TRIGGER metadata_text_insert AFTER INSERT ON metadata BEGIN
    DELETE FROM search_text WHERE rowid = (SELECT id FROM items WHERE guid = new.item_guid);
    INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source WHERE guid = new.item_guid;
END;
CREATE TRIGGER metadata_text_update AFTER UPDATE ON metadata BEGIN
    DELETE FROM search_text WHERE rowid = (SELECT id FROM items WHERE guid = new.item_guid);
    INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source WHERE guid = new.item_guid;
END;
CREATE TRIGGER metadata_text_delete AFTER DELETE ON metadata BEGIN
    DELETE FROM search_text WHERE rowid = (SELECT id FROM items WHERE guid = old.item_guid);
    INSERT INTO search_text(rowid, body) SELECT id, body FROM search_text_source WHERE guid = old.item_guid;
END;
)SQL";

// 6: what browsing shows of photos and folders. Photos: how far the
// catalog got with the file, its kind, raw tier and layer count, the
// sidecar-conflict mark. Every item: the cloud-sync state, policy, client
// and root mark. Folders: the catalog-root and watched-root flags with their
// counters, the preview-size policy and the preview photo. Folders that
// stood at the top before are the ones the user catalogued: they become
// catalog and watched roots, counted once.
const char* const kV6 = R"SQL(
ALTER TABLE items ADD COLUMN processing_state INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN photo_kind INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN raw_tier INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN layer_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN sidecar_conflict INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN nimbrel_state INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN nimbrel_policy INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN nimbrel_client TEXT;
ALTER TABLE items ADD COLUMN nimbrel_root INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN catalog_root INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN watched_root INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN catalog_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN watch_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN preview_policy INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN preview_photo_guid TEXT;
UPDATE items SET catalog_root = 1, watched_root = 1, catalog_count = 1, watch_count = 1
    WHERE type = 1 AND parent_guid IS NULL;
CREATE INDEX items_roots ON items(type, catalog_root, watched_root) WHERE catalog_root <> 0 OR watched_root <> 0;
CREATE INDEX items_processing ON items(processing_state) WHERE processing_state <> 2;
CREATE INDEX items_conflict ON items(sidecar_conflict) WHERE sidecar_conflict <> 0;
)SQL";

// 7: the user's own order of a folder's children (an album keeps its
// members' order in album_items).
const char* const kV7 = R"SQL(
CREATE TABLE child_order (
    parent_guid TEXT NOT NULL,
    item_guid   TEXT NOT NULL,
    position    INTEGER NOT NULL,
    PRIMARY KEY (parent_guid, item_guid)
);
CREATE INDEX child_order_item ON child_order(item_guid);
)SQL";

// 8: the histograms of photos' previews (one row per photo: the bin count
// and the planes' bins as little-endian 32-bit floats, plane after plane;
// the row goes with its photo).
const char* const kV8 = R"SQL(
CREATE TABLE photo_histograms (
    guid  TEXT PRIMARY KEY,
    bins  INTEGER NOT NULL,
    data  BLOB NOT NULL
);
CREATE TRIGGER photo_histograms_gone AFTER DELETE ON items BEGIN
    DELETE FROM photo_histograms WHERE guid = OLD.guid;
END;
)SQL";

// 9: a folder's display colour (a colour-label text; empty or NULL for
// none).
const char* const kV9 = R"SQL(
ALTER TABLE items ADD COLUMN display_color TEXT;
)SQL";

// 10: what albums keep beyond their members: the published mark (the album
// shares the preview photo column with folders); per item the mark of a
// file found missing by the last check and how many published albums hold
// a photo; the members by position, so a photo joins the end of a large
// album at once.
const char* const kV10 = R"SQL(
ALTER TABLE items ADD COLUMN missing INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN nimbrel_refs INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN album_published INTEGER NOT NULL DEFAULT 0;
CREATE INDEX album_items_position ON album_items(album_guid, position);
)SQL";

// 11: where an item was published to an outside photo-sharing service (0
// nowhere, 1 SmugMug), which the Published criterion reads.
const char* const kV11 = R"SQL(
ALTER TABLE items ADD COLUMN published_service INTEGER NOT NULL DEFAULT 0;
)SQL";

// 12: the master keyword list: every keyword path the catalog knows, photo
// or not (a keyword made in the keywords pane stands in it before any photo
// carries it). Seeded from the photos' hierarchical paths and from their
// flat keywords that are no level of one of the same photo's paths.
const char* const kV12 = R"SQL(
CREATE TABLE keyword_list (
    path TEXT PRIMARY KEY
);
INSERT OR IGNORE INTO keyword_list(path)
    SELECT DISTINCT trim(h.value, ' |') FROM metadata m,
        json_each(CASE WHEN json_valid(m.details) THEN m.details ELSE '{}' END, '$.hierarchicalKeywords') h
    WHERE trim(h.value, ' |') <> '';
INSERT OR IGNORE INTO keyword_list(path)
    WITH RECURSIVE split(guid, word, rest) AS (
        SELECT item_guid, '', coalesce(keywords, '') || char(10) FROM metadata
        UNION ALL
        SELECT guid, substr(rest, 1, instr(rest, char(10)) - 1), substr(rest, instr(rest, char(10)) + 1)
        FROM split WHERE rest <> '')
    SELECT DISTINCT trim(s.word, ' |') FROM split s
    WHERE trim(s.word, ' |') <> '' AND NOT EXISTS (
        SELECT 1 FROM metadata m2,
            json_each(CASE WHEN json_valid(m2.details) THEN m2.details ELSE '{}' END, '$.hierarchicalKeywords') h
        WHERE m2.item_guid = s.guid AND instr(s.word, '|') = 0 AND
              instr('|' || h.value || '|', '|' || trim(s.word) || '|') > 0);
)SQL";

// 13: the uploads of items to outside photo-sharing services, oldest
// first (the item's published_service is the service of its last); the
// rows go with their item.
const char* const kV13 = R"SQL(
CREATE TABLE publish_records (
    id           INTEGER PRIMARY KEY,
    item_guid    TEXT NOT NULL,
    service      INTEGER NOT NULL,
    remote_id    TEXT NOT NULL,
    web_address  TEXT,
    published_at TEXT
);
CREATE INDEX publish_records_item ON publish_records(item_guid);
CREATE TRIGGER publish_records_gone AFTER DELETE ON items BEGIN
    DELETE FROM publish_records WHERE item_guid = OLD.guid;
END;
)SQL";

// 14: how closely the conversion of a photo's handed-over develop settings
// matched the catalog application's rendering (score 0 ... 1, the tone
// matcher's generations; 0 for photos never converted).
const char* const kV14 = R"SQL(
ALTER TABLE items ADD COLUMN lr_match_score REAL NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN lr_match_generations INTEGER NOT NULL DEFAULT 0;
)SQL";

// 15: whether a photo's previews reach the size its catalogued folder asks
// for (0: the whole file is smaller, so no larger preview can be made).
const char* const kV15 = R"SQL(
ALTER TABLE items ADD COLUMN meets_catalog_size INTEGER NOT NULL DEFAULT 1;
)SQL";

} // namespace

const std::vector<VXSQLiteMigration>& VXExploreSchemaMigrations() {
    static const std::vector<VXSQLiteMigration> migrations = {
        {1, kV1}, {2, kV2},   {3, kV3},   {4, kV4},   {5, kV5},   {6, kV6},   {7, kV7},  {8, kV8},
        {9, kV9}, {10, kV10}, {11, kV11}, {12, kV12}, {13, kV13}, {14, kV14}, {15, kV15}};
    return migrations;
}
