#pragma once
// The parameters of one find-similar search, and the per-photo rules the
// search applies with them: the file-name levels of the duplicates mode
// (same name, same base name, similar names), the dimension rule and the
// location test. A plain value: the command keeps a copy and every job
// gets its own.
//
// The rules are pure functions of their arguments and safe on any thread.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreBaseItem;
class VXNDPresetWrapper;

struct BRFindSimilarParams {
    // Modes (`algorithm`).
    enum : int32_t { kFindDuplicates = 1, kSimilarAppearance = 2, kGroupByTime = 3, kGroupByLocation = 4 };
    // Sources (`source_type`).
    enum : int32_t { kSourcePhotos = 1, kSourceCatalog = 2, kSourceFolder = 3 };
    // Duplicates' file-name levels (`match_level` of mode 1).
    enum : int32_t { kSameFileName = 1, kSameBaseName = 2, kSimilarNames = 3 };

    int32_t loggin_level = 0; // above 0 the auto-mark scores, above 1 every pair and rule
    int32_t match_level = 0;  // approximate: mutual matches - 1 (0 off); duplicates: the name level
    int32_t time_gap = 1;     // seconds; approximate: at least 1 tests capture times
    int32_t gps_distance = 0; // metres; approximate: at least 1 tests locations
    int32_t algorithm = -1;   // 1 ... 4 above
    int32_t dimensions = 2;   // -1 none, 1 the same size, 2 the same aspect ratio
    int32_t source_type = -1; // 1 ... 3 above
    bool search_recursive = true;
    int32_t grid_columns = 5;   // the window's
    bool automark = false;      // the window's
    int32_t threadCount = 1;    // threads of each pool (not stored)
    int32_t keypointCount = 8;  // ORB features per photo (not stored)
    int32_t reject_mode = 2;    // the window's
    VXExploreKey parent_key;    // the folder of source 3
    QList<VXExploreKey> photos; // the photos of source 1

    // The JSON form: one member per stored field under its name (keys as
    // their settings text). Members that are missing or of another type
    // keep their defaults.
    QJsonObject toJson() const;
    static BRFindSimilarParams fromJson(const QJsonObject& object);

    // The preset form: toJson as indented JSON text.
    QByteArray toData() const;
    QByteArray toPresetData() const { return toData(); }
    // A new preset holding toData (usage 3, the user's, not a factory one,
    // no name or category yet); the caller releases it.
    VXResult createPreset(VXNDPresetWrapper** preset) const;
    // The record a preset holds (fromJson of its data); false, the record
    // unchanged, for a preset without data or with data that is not a JSON
    // object.
    bool readPreset(const VXNDPresetWrapper* preset);
    bool fromPreset(const VXNDPresetWrapper* preset) { return readPreset(preset); }

    // The file-name rule of `match_level` for two catalog items (their
    // paths read under their locks): 1 the same file name, 2 the same base
    // name (both exact and case-sensitive), 3 similar names; any other
    // level matches nothing. Similar names are tried in both orders.
    bool namesMatch(VXExploreBaseItem* photo1, VXExploreBaseItem* photo2) const;
    // The name rule on two base names, in the order given (R, S).
    static bool similarNames(const QString& r, const QString& s);
    static bool similarNames(const BRFindSimilarParams& params, VXExploreBaseItem* photo1,
                             VXExploreBaseItem* photo2);

    // The dimension rule of `dimensions` (1 equal sizes, 2 one aspect ratio
    // as far as whole pixels tell, so that a resize rounded to whole pixels
    // keeps its photo's shape; anything else passes). A side of 0 never
    // passes rule 2.
    static bool dimensionsMatch(int32_t rule, int32_t width1, int32_t height1, int32_t width2,
                                int32_t height2);
};

// A location text of the catalog (VXExploreMetadataProperties::gps) as
// signed degrees. It reads "48°51'24.0\"N 2°21'3.0\"E" (the catalog's form)
// and the same with a space before each hemisphere letter; anything else,
// decimal degrees included, does not parse.
bool BRFindSimilarParseLocation(const QString& text, double* latitude, double* longitude);
// The great-circle distance in metres (haversine, earth radius 6371 km).
double BRFindSimilarDistance(double latitude1, double longitude1, double latitude2, double longitude2);
// Both texts parse and the places lie at most `distance` metres apart.
bool locationsWithin(const QString& text1, const QString& text2, int32_t distance);
